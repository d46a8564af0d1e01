#pragma once
/// Typed little-endian binary streams with a running CRC-32.
///
/// Layout shared by every stream here: values follow each other with no
/// gaps or markers; a bool is 1 byte (1/0 written, any non-zero reads true),
/// 16-bit units 2 bytes, 32-bit integers 4 bytes (two's complement), floats
/// and doubles their IEEE 754 bits in 4 and 8 bytes, arrays their values back
/// to back with no count, a narrow string a 4-byte byte count then the bytes,
/// a wide string a 4-byte count of UTF-16 units then each unit in 2 bytes.
/// A trailing check is the CRC-32 of every byte before it.
///
/// Nothing here throws; failures are reported by the result. None of these
/// objects may be shared between threads.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tl {

/// Reads or writes a file, or an in-memory byte string, keeping the CRC-32 of
/// every byte transferred since the last open. Owns its file handle.
class binary_file
{
public:
    /// Closed, file mode, empty buffer, CRC 0.
    binary_file();
    /// Closes the file.
    virtual ~binary_file();
    binary_file(const binary_file&) = delete;
    binary_file& operator=(const binary_file&) = delete;

    /// Opens `path` (wide, or narrow UTF-8) for writing ("wb", truncating) or
    /// reading ("rb"), closing any file open before. Resets the CRC and
    /// empties the buffer. False, and closed, when the file cannot be opened.
    bool open(const std::wstring& path, bool write);
    bool open(const std::string& path, bool write);
    /// Reads from a copy of `bytes` from position 0 on; resets the CRC.
    void open_memory(const std::string& bytes);
    /// Writes to an empty buffer (with `count` bytes reserved); resets the CRC.
    void create_memory(int32_t count);
    /// The bytes of memory mode (what was written after create_memory).
    const std::string& buffer() const { return m_buffer; }
    /// Closes the file when one is open; memory mode stays as it is. False
    /// when buffered bytes could not be written out (a full disk), which
    /// the writes themselves may not have seen.
    bool close();
    /// Memory mode, or a file is open.
    bool is_open() const;
    /// Memory mode: `length` more bytes are there; file mode: a file is open.
    bool can_read(size_t length) const;

    /// Reads exactly `length` bytes; false when they are not all there (in
    /// memory mode nothing is consumed then). After a failed read the running
    /// CRC is meaningless.
    bool read(size_t length, void* dest);
    /// Writes `length` bytes: appended in memory mode; false in file mode when
    /// no file is open, it was opened for reading, or the write fell short.
    bool write(size_t length, const void* src);

    bool read(bool& value);
    bool read(uint16_t& value);
    bool read(int32_t& value);
    bool read(uint32_t& value);
    bool read(float& value);
    bool read(double& value);
    /// Reads the stored length and then the bytes, never allocating more than
    /// the data that is really there. A short input leaves the bytes that
    /// arrived and gives false; a stored length of 0x80000000 or more gives an
    /// empty string and true.
    bool read(std::string& value);
    /// As the narrow form, counting UTF-16 units; surrogate pairs become one
    /// code point (wchar_t holds 32 bits here).
    bool read(std::wstring& value);
    /// Arrays: `count` values (not bytes) in one transfer.
    bool read(size_t count, int32_t* values);
    bool read(size_t count, uint32_t* values);
    bool read(size_t count, float* values);
    bool read(size_t count, double* values);

    bool write(bool value);
    bool write(uint16_t value);
    bool write(int32_t value);
    bool write(uint32_t value);
    bool write(float value);
    bool write(double value);
    /// False, writing nothing, when the length does not fit in 32 bits.
    bool write(const std::string& value);
    /// Writes UTF-16 units: code points above U+FFFF as surrogate pairs,
    /// values that are no code point as U+FFFD.
    bool write(const std::wstring& value);
    /// Arrays: `count` values (not bytes) in one transfer.
    bool write(size_t count, const int32_t* values);
    bool write(size_t count, const uint32_t* values);
    bool write(size_t count, const float* values);
    bool write(size_t count, const double* values);
    /// A literal would otherwise silently become a bool.
    bool write(const char*) = delete;
    bool write(const wchar_t*) = delete;

    /// Writes the running CRC as 4 bytes (which then enter the CRC too).
    bool write_crc();
    /// Reads 4 bytes and compares them with the CRC of everything before them.
    bool check_crc();
    /// Updates the running CRC over `length` bytes.
    void update_crc(size_t length, const void* bytes);

private:
    void reset_for_file(bool write);
    size_t read_some(size_t length, void* dest);
    bool read_appending(size_t count, std::string& out);

    bool m_writing = false;
    FILE* m_file = nullptr;
    std::string m_buffer;
    size_t m_position = 0;
    bool m_memory = false;
    uint32_t m_crc = 0;
};

/// Abstract byte source with typed helpers.
class binary_file_reader
{
public:
    virtual ~binary_file_reader() = default;
    /// Ends reading; does nothing here.
    virtual void close() {}
    /// More bytes can be read.
    virtual bool good() = 0;
    /// Copies up to `length` bytes; returns how many were delivered.
    virtual size_t read_bytes(size_t length, void* dest) = 0;

    /// `good`, and exactly `length` bytes delivered.
    bool read(size_t length, void* dest);
    bool read(bool& value);
    bool read(uint16_t& value);
    bool read(int32_t& value);
    bool read(uint32_t& value);
    bool read(float& value);
    bool read(double& value);
    /// Reads the stored length and then the bytes in bounded pieces, so a
    /// corrupt length allocates no more than the data that arrives. False for
    /// a stored length of 0x80000000 or more, or when fewer bytes arrive (the
    /// string then holds at most the bytes that did).
    bool read(std::string& value);
    /// Arrays: `count` values (not bytes).
    bool read(size_t count, int32_t* values);
    bool read(size_t count, uint32_t* values);
    bool read(size_t count, float* values);
    bool read(size_t count, double* values);

    /// Reads 4 bytes; true when they equal `tag`.
    bool expect_tag(uint32_t tag);
    /// expect_tag of the CRC-32 of the bytes of `name` (no terminator).
    bool expect_name(const char* name);
    /// Reads 4 bytes; the index of the first equal tag, else 0xFFFFFFFF.
    uint32_t find_tag(const std::vector<uint32_t>& tags);
    /// Reads 4 bytes; the index of the first name whose CRC-32 equals them,
    /// else 0xFFFFFFFF.
    uint32_t find_name(const std::vector<const char*>& names);
};

/// Abstract byte sink with typed helpers.
class binary_file_writer
{
public:
    virtual ~binary_file_writer() = default;
    /// Ends writing; does nothing here.
    virtual void close() {}
    /// More bytes can be written.
    virtual bool good() = 0;
    /// Takes up to `length` bytes; returns how many were accepted.
    virtual size_t write_bytes(size_t length, const void* src) = 0;

    /// `good`, and exactly `length` bytes accepted.
    bool write(size_t length, const void* src);
    bool write(bool value);
    bool write(uint16_t value);
    bool write(int32_t value);
    bool write(uint32_t value);
    bool write(float value);
    bool write(double value);
    /// False, writing nothing, when the length does not fit in 32 bits.
    bool write(const std::string& value);
    /// Arrays: `count` values (not bytes).
    bool write(size_t count, const int32_t* values);
    bool write(size_t count, const uint32_t* values);
    bool write(size_t count, const float* values);
    bool write(size_t count, const double* values);
    /// A literal would otherwise silently become a bool.
    bool write(const char*) = delete;

    /// Writes `tag` as 4 bytes.
    bool write_tag(uint32_t tag);
    /// Writes the CRC-32 of the bytes of `name` as a tag.
    bool write_name(const char* name);
};

/// Reads from a byte vector it owns.
class binary_file_reader_string : public binary_file_reader
{
public:
    /// Takes the bytes over; `bytes` is left empty.
    explicit binary_file_reader_string(std::vector<uint8_t>&& bytes);
    /// Copies the bytes.
    explicit binary_file_reader_string(const std::string& bytes);

    /// `good` is false from then on.
    void close() override;
    /// Not closed and bytes remain.
    bool good() override;
    /// Copies what remains up to `length`; asking for more than remains also
    /// closes the reader.
    size_t read_bytes(size_t length, void* dest) override;

private:
    std::vector<uint8_t> m_bytes;
    size_t m_position = 0;
    bool m_closed = false;
};

/// Collects written bytes in a string.
class binary_file_writer_string : public binary_file_writer
{
public:
    binary_file_writer_string() = default;

    void close() override;
    /// Not closed.
    bool good() override;
    /// Appends the bytes and returns `length`.
    size_t write_bytes(size_t length, const void* src) override;
    /// The bytes written so far.
    const std::string& text() const { return m_text; }

private:
    std::string m_text;
    bool m_closed = false;
};

} // namespace tl
