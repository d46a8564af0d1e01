/*
 * Converts bytes to padded Base64 text and back. Encoding packs three bytes into a 24-bit group
 * and cuts it into four 6-bit alphabet positions; decoding collects four such positions and takes
 * the three bytes out again.
 */
#include "tl/core/base64.h"

#include "core/base64_detail.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// -1 for characters outside the alphabet. Explicit ranges, not isalnum: the
// locale must not widen the alphabet.
int sextet(char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

} // namespace

std::string base64EncodeBytes(const uint8_t* data, size_t count)
{
    std::string out;
    if (count == 0) return out;
    // Exact output length, with a partial group rounded up: 4 bytes give 6 / 3 * 4 = 8 characters.
    out.reserve((count + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= count; i += 3) {
        const uint32_t group = uint32_t(data[i]) << 16 | uint32_t(data[i + 1]) << 8 | data[i + 2];
        out += kAlphabet[group >> 18 & 63];
        out += kAlphabet[group >> 12 & 63];
        out += kAlphabet[group >> 6 & 63];
        out += kAlphabet[group & 63];
    }
    const size_t rest = count - i;
    if (rest == 1) {
        // One byte left fills two characters, the missing low bits being zero: 77 gives 19 and 16,
        // hence "TQ==".
        const uint32_t group = uint32_t(data[i]) << 16;
        out += kAlphabet[group >> 18 & 63];
        out += kAlphabet[group >> 12 & 63];
        out += "==";
    } else if (rest == 2) {
        const uint32_t group = uint32_t(data[i]) << 16 | uint32_t(data[i + 1]) << 8;
        out += kAlphabet[group >> 18 & 63];
        out += kAlphabet[group >> 12 & 63];
        out += kAlphabet[group >> 6 & 63];
        out += '=';
    }
    return out;
}

std::string base64Encode(const uint8_t* data, uint32_t count)
{
    return base64EncodeBytes(data, count);
}

std::vector<uint8_t> base64Decode(const std::string& text)
{
    std::vector<uint8_t> out;
    out.reserve(text.size() / 4 * 3 + 2);
    uint32_t group = 0;
    int pending = 0;
    for (const char c : text) {
        const int bits = sextet(c);
        // Decoding ends at the first character outside the alphabet, be it padding, a line break
        // or anything else; what came before is kept.
        if (bits < 0) break;
        group = group << 6 | uint32_t(bits);
        if (++pending == 4) {
            out.push_back(uint8_t(group >> 16));
            out.push_back(uint8_t(group >> 8));
            out.push_back(uint8_t(group));
            group = 0;
            pending = 0;
        }
    }
    // Two characters carry 12 bits, of which the top 8 are a byte: "TQ" gives 19 * 64 + 16 = 1232,
    // and 1232 >> 4 = 77. Three characters carry 18 bits and give two bytes. A single leftover
    // character holds too few bits and is dropped.
    if (pending == 2) {
        out.push_back(uint8_t(group >> 4));
    } else if (pending == 3) {
        out.push_back(uint8_t(group >> 10));
        out.push_back(uint8_t(group >> 2));
    }
    return out;
}
