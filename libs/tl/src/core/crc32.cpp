/*
 * Computes a table-driven CRC-32 whose running value the caller holds in `crc`, so buffers, ints
 * and doubles can be chained into one checksum through their raw bytes.
 */
#include "tl/core/crc32.h"

#include <array>
#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "values are hashed as their little-endian bytes");

namespace {

constexpr std::array<uint32_t, 256> makeTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kTable = makeTable();

} // namespace

uint32_t crc32Update(uint32_t& crc, const void* bytes, size_t length)
{
    const auto* p = static_cast<const unsigned char*>(bytes);
    // The stored value is the inverted register; inverting it back lets a later call continue.
    // Starting from 0, hashing "ab" equals hashing "a" and then "b".
    uint32_t c = ~crc;
    for (size_t i = 0; i < length; ++i) c = (c >> 8) ^ kTable[(c ^ p[i]) & 0xFF];
    crc = ~c;
    return crc;
}

uint32_t crc32Update(uint32_t& crc, int32_t value)
{
    unsigned char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    return crc32Update(crc, bytes, sizeof bytes);
}

uint32_t crc32Update(uint32_t& crc, double value)
{
    // 0.0 and -0.0 compare equal but hash differently, because their bytes differ.
    unsigned char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    return crc32Update(crc, bytes, sizeof bytes);
}
