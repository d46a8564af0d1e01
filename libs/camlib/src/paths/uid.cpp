/*
 * Makes text identifiers from SHA-256 digests. GenerateUid hashes the prefix, a process-wide
 * counter and the clock, so repeated calls give different ids; GenerateUidFrom hashes only its
 * arguments, so equal arguments give equal text.
 */
#include "camlib/paths/uid.h"

#include <nettle/sha2.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace {

std::atomic<int32_t> g_uidCounter{0};

std::string DigestText(const std::string& seed)
{
    sha256_ctx ctx;
    sha256_init(&ctx);
    sha256_update(&ctx, seed.size(), reinterpret_cast<const uint8_t*>(seed.data()));
    uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&ctx, SHA256_DIGEST_SIZE, digest);

    static const char hex[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * SHA256_DIGEST_SIZE);
    // Each byte gives two digits, high half first: 0x3F becomes "3f", and 32 bytes become 64
    // characters.
    for (uint8_t byte : digest) {
        text.push_back(hex[byte >> 4]);
        text.push_back(hex[byte & 0x0F]);
    }
    return text;
}

// "ab" becomes "ab-", while an empty prefix adds no dash. The prefix must not be null.
std::string SeedStart(const char* prefix)
{
    std::string seed(prefix);
    if (!seed.empty()) seed += '-';
    return seed;
}

} // namespace

std::string GenerateUid(const char* prefix)
{
    std::string seed = SeedStart(prefix);
    // fetch_add wraps like two's complement, so even a run that makes more
    // than 2^31 ids keeps each seed distinct from its neighbours.
    const int32_t count = g_uidCounter.fetch_add(1, std::memory_order_relaxed) + 1;
    seed += std::to_string(count);
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    seed += std::to_string(static_cast<int32_t>(seconds));

    const std::string digest = DigestText(seed);
    // Only the first 32 of the 64 digits are used, cut 8-4-4-4-12.
    std::string id(prefix);
    id += '-';
    id += digest.substr(0, 8);
    id += '-';
    id += digest.substr(8, 4);
    id += '-';
    id += digest.substr(12, 4);
    id += '-';
    id += digest.substr(16, 4);
    id += '-';
    id += digest.substr(20, 12);
    return id;
}

std::string MakeUid(const char* prefix)
{
    return GenerateUid(prefix);
}

// Returns the whole 64-digit digest, without prefix or dashes.
std::string GenerateUidFrom(const char* prefix, const char* text)
{
    return DigestText(SeedStart(prefix) + text);
}
