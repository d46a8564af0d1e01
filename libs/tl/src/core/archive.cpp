/*
 * Turns values into a flat byte stream and back. The stream operators forward to the `write_` and
 * `read_` functions, which the two buffer classes route through `write_raw` and `read_raw`, where
 * the bytes are moved and the running CRC is updated. Nothing in the stream describes types, so a
 * reader must ask for the same types in the same order as they were written. Reading past the end
 * clears `m_good`, and it stays cleared.
 */
#include "tl/core/archive.h"

#include "tl/core/assert.h"
#include "tl/core/crc32.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "values are stored as their in-memory bytes");

namespace tl {

archive_out& archive_out::operator<<(double value)
{
    write_double(value);
    return *this;
}

archive_out& archive_out::operator<<(float value)
{
    write_float(value);
    return *this;
}

archive_out& archive_out::operator<<(int32_t value)
{
    write_i32(value);
    return *this;
}

archive_out& archive_out::operator<<(uint32_t value)
{
    write_u32(value);
    return *this;
}

archive_out& archive_out::operator<<(uint8_t value)
{
    write_u8(value);
    return *this;
}

archive_out& archive_out::operator<<(bool value)
{
    // A bool takes four bytes in the stream, and the reader must fetch it as a uint32_t too.
    write_u32(value ? 1u : 0u);
    return *this;
}

archive_out& archive_out::operator<<(const std::string& value)
{
    // The limit matches `read_string`, which takes the length as signed.
    TL_ASSERT(value.size() <= INT32_MAX);
    write_u32(static_cast<uint32_t>(value.size()));
    // Length first, then the bytes with no terminator: "ab" takes 4 + 2 = 6 bytes. `write_string`
    // of the buffer class produces the same layout in one block.
    for (char c : value) write_u8(static_cast<uint8_t>(c));
    return *this;
}

archive_in& archive_in::operator>>(double& value)
{
    read_double(value);
    return *this;
}

archive_in& archive_in::operator>>(float& value)
{
    read_float(value);
    return *this;
}

archive_in& archive_in::operator>>(int32_t& value)
{
    read_i32(value);
    return *this;
}

archive_in& archive_in::operator>>(uint32_t& value)
{
    read_u32(value);
    return *this;
}

archive_in& archive_in::operator>>(uint8_t& value)
{
    read_u8(value);
    return *this;
}

archive_in& archive_in::operator>>(bool& value)
{
    uint32_t stored = 0;
    read_u32(stored);
    value = stored != 0;
    return *this;
}

archive_in& archive_in::operator>>(std::string& value)
{
    uint32_t length = 0;
    read_u32(length);
    // If the length could not be read, `value` keeps its old content.
    if (!good()) return *this;
    value.clear();
    for (uint32_t i = 0; i < length; ++i) {
        uint8_t byte = 0;
        // Stopping at the first failed byte keeps a corrupt length from looping on; the bytes read
        // so far stay in `value`.
        if (!read_u8(byte)) break;
        value.push_back(static_cast<char>(byte));
    }
    return *this;
}

archive_buffer_out::archive_buffer_out(size_t reserve)
{
    m_bytes.reserve(reserve);
}

bool archive_buffer_out::good()
{
    return true;
}

bool archive_buffer_out::write_u8(uint8_t value)
{
    return write_raw(sizeof value, &value);
}

bool archive_buffer_out::write_u32(uint32_t value)
{
    return write_raw(sizeof value, &value);
}

bool archive_buffer_out::write_i32(int32_t value)
{
    return write_raw(sizeof value, &value);
}

bool archive_buffer_out::write_float(float value)
{
    return write_raw(sizeof value, &value);
}

bool archive_buffer_out::write_double(double value)
{
    return write_raw(sizeof value, &value);
}

bool archive_buffer_out::write_string(const std::string& value)
{
    if (value.size() > INT32_MAX) return false;
    write_u32(static_cast<uint32_t>(value.size()));
    return write_raw(value.size(), value.data());
}

bool archive_buffer_out::write_raw(size_t length, const void* bytes)
{
    if (length == 0) return true;
    m_bytes.append(static_cast<const char*>(bytes), length);
    crc32Update(m_crc, bytes, length);
    return true;
}

// Stores the CRC of everything written so far. The four stored bytes then enter `m_crc`
// themselves, so a second checksum also covers the first one.
bool archive_buffer_out::write_crc()
{
    const uint32_t crc = m_crc;
    return write_u32(crc);
}

archive_buffer_in::archive_buffer_in(const void* bytes, size_t length)
    : m_bytes(static_cast<const char*>(bytes), length)
{}

archive_buffer_in::archive_buffer_in(const std::string& bytes) : m_bytes(bytes) {}

bool archive_buffer_in::good()
{
    return m_good;
}

// Copies as much as is there, even when that is less than asked: with 3 bytes left, a request for
// 4 copies 3, moves to the end and returns false.
bool archive_buffer_in::read_raw(size_t length, void* bytes)
{
    const uint64_t remaining = m_bytes.size() - m_position;
    const size_t count = static_cast<size_t>(std::min<uint64_t>(length, remaining));
    if (count > 0) {
        std::memcpy(bytes, m_bytes.data() + m_position, count);
        crc32Update(m_crc, bytes, count);
        m_position += count;
    }
    if (count < length) m_good = false;
    // Returns the lasting state and not just this call's outcome, so after one short read every
    // later read reports false.
    return m_good;
}

bool archive_buffer_in::read_u8(uint8_t& value)
{
    return read_raw(sizeof value, &value);
}

bool archive_buffer_in::read_u32(uint32_t& value)
{
    return read_raw(sizeof value, &value);
}

bool archive_buffer_in::read_i32(int32_t& value)
{
    return read_raw(sizeof value, &value);
}

bool archive_buffer_in::read_float(float& value)
{
    return read_raw(sizeof value, &value);
}

bool archive_buffer_in::read_double(double& value)
{
    return read_raw(sizeof value, &value);
}

bool archive_buffer_in::read_string(std::string& value)
{
    int32_t length = 0;
    if (!read_i32(length)) return false;
    value.clear();
    // A zero or negative length reads as an empty string and is no failure by itself.
    if (length <= 0) return good();
    // Only what is really there is copied, so a corrupt length cannot make
    // the string outgrow the input.
    const uint64_t remaining = m_bytes.size() - m_position;
    const size_t count = static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(length), remaining));
    value.resize(count);
    read_raw(count, value.data());
    // `read_raw` was asked only for the bytes present and so saw no shortage; the truncation has
    // to be recorded here.
    if (count < static_cast<size_t>(length)) m_good = false;
    return m_good;
}

bool archive_buffer_in::check_crc()
{
    // The expected value must be taken before the read, since reading the stored checksum changes
    // `m_crc`.
    const uint32_t expected = m_crc;
    uint32_t stored = 0;
    return read_u32(stored) && stored == expected;
}

} // namespace tl
