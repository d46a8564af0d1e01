#pragma once
/// Typed binary archives through which geometry objects serialise
/// themselves, and their in-memory implementations.
///
/// Byte layout as in tl/binary_file.h (little-endian, no gaps or markers),
/// except that the stream operators carry a bool as a 4-byte value. The
/// usual pattern: write the values, then `write_crc`, and report `good`;
/// read them back in the same order, test `good` after each count before
/// allocating, then accept the object only when `check_crc` and `good` are
/// both true. Nothing throws or logs. An archive is used by one thread at a
/// time.

#include <cstddef>
#include <cstdint>
#include <string>

namespace tl {

/// Abstract typed output archive.
class archive_out
{
public:
    virtual ~archive_out() = default;
    /// The archive can still be written.
    virtual bool good() = 0;
    virtual bool write_u8(uint8_t value) = 0;
    virtual bool write_u32(uint32_t value) = 0;
    virtual bool write_i32(int32_t value) = 0;
    virtual bool write_float(float value) = 0;
    virtual bool write_double(double value) = 0;
    /// A 4-byte length, then the bytes.
    virtual bool write_string(const std::string& value) = 0;
    virtual bool write_raw(size_t length, const void* bytes) = 0;
    /// Writes the CRC-32 of everything written before it.
    virtual bool write_crc() = 0;

    // The operators drop the results; test `good` afterwards.
    archive_out& operator<<(double value);
    archive_out& operator<<(float value);
    archive_out& operator<<(int32_t value);
    archive_out& operator<<(uint32_t value);
    archive_out& operator<<(uint8_t value);
    /// 4 bytes: 1 for true, 0 for false.
    archive_out& operator<<(bool value);
    /// A 4-byte length, then the bytes one by one. The length must fit in 31 bits.
    archive_out& operator<<(const std::string& value);
    /// A literal would otherwise silently become a bool.
    archive_out& operator<<(const char*) = delete;
};

/// Abstract typed input archive; each read fills a caller's destination,
/// whose content is unspecified when the read fails.
class archive_in
{
public:
    virtual ~archive_in() = default;
    /// Every read so far found its bytes.
    virtual bool good() = 0;
    virtual bool read_u8(uint8_t& value) = 0;
    virtual bool read_u32(uint32_t& value) = 0;
    virtual bool read_i32(int32_t& value) = 0;
    virtual bool read_float(float& value) = 0;
    virtual bool read_double(double& value) = 0;
    virtual bool read_string(std::string& value) = 0;
    virtual bool read_raw(size_t length, void* bytes) = 0;
    /// Reads a stored CRC-32 and compares it with that of everything read before it.
    virtual bool check_crc() = 0;

    archive_in& operator>>(double& value);
    archive_in& operator>>(float& value);
    archive_in& operator>>(int32_t& value);
    archive_in& operator>>(uint32_t& value);
    archive_in& operator>>(uint8_t& value);
    /// 4 bytes; true when non-zero.
    archive_in& operator>>(bool& value);
    /// A 4-byte length, then the bytes one by one, stopping at the first
    /// failed read, so the string never outgrows the data that is there.
    archive_in& operator>>(std::string& value);
};

/// Output archive that appends to a byte string it owns.
class archive_buffer_out : public archive_out
{
public:
    archive_buffer_out() = default;
    /// Reserves `reserve` bytes in advance.
    explicit archive_buffer_out(size_t reserve);

    /// The bytes written so far.
    const std::string& buffer() const { return m_bytes; }

    /// Always true.
    bool good() override;
    bool write_u8(uint8_t value) override;
    bool write_u32(uint32_t value) override;
    bool write_i32(int32_t value) override;
    bool write_float(float value) override;
    bool write_double(double value) override;
    /// False, writing nothing, when the length does not fit in 31 bits (the
    /// reader takes it as signed).
    bool write_string(const std::string& value) override;
    bool write_raw(size_t length, const void* bytes) override;
    bool write_crc() override;

private:
    std::string m_bytes;
    uint32_t m_crc = 0;
};

/// Input archive over its own copy of a byte string. Once a read asks for
/// more bytes than remain it copies those that do and stays not good.
class archive_buffer_in : public archive_in
{
public:
    archive_buffer_in(const void* bytes, size_t length);
    explicit archive_buffer_in(const std::string& bytes);

    bool good() override;
    bool read_u8(uint8_t& value) override;
    bool read_u32(uint32_t& value) override;
    bool read_i32(int32_t& value) override;
    bool read_float(float& value) override;
    bool read_double(double& value) override;
    /// A 4-byte signed length (0 or less gives an empty string), then the
    /// bytes. A length beyond the remaining input takes what is there and
    /// leaves the archive not good; nothing is allocated beyond the input.
    bool read_string(std::string& value) override;
    bool read_raw(size_t length, void* bytes) override;
    bool check_crc() override;

private:
    std::string m_bytes;
    uint64_t m_position = 0;
    uint32_t m_crc = 0;
    bool m_good = true;
};

} // namespace tl
