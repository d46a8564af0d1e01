/*
 * Reads and writes binary values as their in-memory bytes. `binary_file` works on a disk file or a
 * memory buffer and keeps a running CRC of the bytes that pass through it. `binary_file_reader`
 * and `binary_file_writer` build the same typed calls, plus tags and hashed names, on `good` with
 * `read_bytes` or `write_bytes`, and the string-backed classes supply those over memory. Strings
 * and arrays end up in the raw read or write of their class, so readers must follow the writer's
 * order of types exactly.
 */
#include "tl/core/binary_file.h"

#include "tl/core/assert.h"
#include "tl/core/crc32.h"
#include "tl/core/file_utils.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "values are stored as their in-memory bytes");
static_assert(sizeof(float) == 4 && sizeof(double) == 8, "IEEE 754 single and double precision expected");

namespace {

// Strings are read in pieces of this size so that a corrupt stored length
// costs no more memory than the data that is really there.
constexpr size_t kPiece = 64 * 1024;

// Returned by `find_tag` and `find_name` in place of a list position, both for an unknown value
// and for a failed read.
constexpr uint32_t kNoMatch = 0xFFFFFFFFu;

// Characters above 0xFFFF become a surrogate pair: 0x1F600 leaves v = 0xF600, which gives 0xD83D
// and 0xDE00. Values beyond 0x10FFFF turn into the replacement character.
void encodeUtf16(const std::wstring& text, std::u16string& units)
{
    units.clear();
    units.reserve(text.size());
    for (wchar_t wc : text) {
        const auto c = static_cast<uint32_t>(wc);
        if (c <= 0xFFFF) {
            units.push_back(static_cast<char16_t>(c));
        } else if (c <= 0x10FFFF) {
            const uint32_t v = c - 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            units.push_back(u'\uFFFD');
        }
    }
}

void appendUtf16(const char16_t* units, size_t count, std::wstring& out)
{
    for (size_t i = 0; i < count; ++i) {
        const uint32_t u = units[i];
        // A high surrogate is joined only with a low one right behind it: 0xD83D, 0xDE00 gives
        // 0x10000 + 0xF400 + 0x200 = 0x1F600. An unpaired surrogate is passed on as it is, so bad
        // input loses no units.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            const uint32_t low = units[++i];
            out.push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00)));
        } else {
            out.push_back(static_cast<wchar_t>(u));
        }
    }
}

// Checked before each `count * sizeof` so that the byte count cannot wrap around to a small value
// and pass for a short transfer.
template <typename T>
bool countFits(size_t count)
{
    return count <= SIZE_MAX / sizeof(T);
}

} // namespace

namespace tl {

// ---------------------------------------------------------------------------
// binary_file

binary_file::binary_file() = default;

binary_file::~binary_file()
{
    // The result of closing is lost here; a writer that needs to know whether the last buffered
    // bytes reached the file must call `close` itself.
    close();
}

bool binary_file::open(const std::wstring& path, bool write)
{
    reset_for_file(write);
    m_file = openFile(path, write ? "wb" : "rb");
    return m_file != nullptr;
}

bool binary_file::open(const std::string& path, bool write)
{
    reset_for_file(write);
    m_file = openFile(path, write ? "wb" : "rb");
    return m_file != nullptr;
}

// Brings a used object back to a fresh state before a file is opened. Memory mode has to be
// switched off, because reads and writes test it before they look at the file.
void binary_file::reset_for_file(bool write)
{
    close();
    m_memory = false;
    m_writing = write;
    m_crc = 0;
    m_position = 0;
    m_buffer.clear();
}

void binary_file::open_memory(const std::string& bytes)
{
    close();
    m_crc = 0;
    // Works on a copy, so the caller's string may change or go away afterwards.
    m_buffer = bytes;
    m_memory = true;
    m_position = 0;
}

void binary_file::create_memory(int32_t count)
{
    close();
    // A fresh CRC and buffer: a checksum written later must cover only what
    // is written from here on, even when the object was used before.
    m_crc = 0;
    m_buffer.clear();
    // `count` only reserves room; the buffer starts empty and may grow past it.
    if (count > 0) m_buffer.reserve(static_cast<size_t>(count));
    m_memory = true;
    m_position = 0;
}

// Closes a disk file if there is one and otherwise reports success. Memory mode is left on and its
// buffer untouched. False means that closing failed, which for a written file can be the first
// sign of data that could not be flushed.
bool binary_file::close()
{
    if (!m_file) return true;
    const bool ok = std::fclose(m_file) == 0;
    m_file = nullptr;
    return ok;
}

bool binary_file::is_open() const
{
    return m_memory || m_file != nullptr;
}

bool binary_file::can_read(size_t length) const
{
    // The position is tested first so that the subtraction cannot wrap. For a disk file the length
    // is not checked at all; a short file shows only when the read comes back short.
    if (m_memory) return m_position <= m_buffer.size() && length <= m_buffer.size() - m_position;
    return m_file != nullptr;
}

size_t binary_file::read_some(size_t length, void* dest)
{
    size_t got = 0;
    if (m_memory) {
        got = m_position < m_buffer.size() ? std::min(length, m_buffer.size() - m_position) : 0;
        if (got > 0) std::memcpy(dest, m_buffer.data() + m_position, got);
        m_position += got;
    } else if (m_file && length > 0) {
        got = std::fread(dest, 1, length, m_file);
    }
    // The CRC takes in just the bytes really delivered, also when the read was short.
    update_crc(got, dest);
    return got;
}

// Grows `out` piece by piece: 150000 bytes are read as 65536, 65536 and 18928. On a short read
// `out` is cut back to what arrived and the result is false.
bool binary_file::read_appending(size_t count, std::string& out)
{
    while (count > 0) {
        const size_t piece = std::min(count, kPiece);
        const size_t old = out.size();
        out.resize(old + piece);
        const size_t got = read_some(piece, out.data() + old);
        out.resize(old + got);
        if (got < piece) return false;
        count -= piece;
    }
    return true;
}

bool binary_file::read(size_t length, void* dest)
{
    // In memory mode a request that is too long fails here without consuming anything, whereas a
    // disk file may already have moved forward when the read turns out short.
    if (!can_read(length)) return false;
    return read_some(length, dest) == length;
}

// Memory mode appends at the end of the buffer and succeeds; a disk file must have been opened for
// writing. The CRC covers the bytes actually written, even when `fwrite` took only some of them.
bool binary_file::write(size_t length, const void* src)
{
    if (m_memory) {
        m_buffer.append(static_cast<const char*>(src), length);
        m_position += length;
        update_crc(length, src);
        return true;
    }
    if (!m_file || !m_writing) return false;
    // A zero length skips `fwrite` and counts as success on a file open for writing.
    const size_t written = length > 0 ? std::fwrite(src, 1, length, m_file) : 0;
    update_crc(written, src);
    return written == length;
}

bool binary_file::read(bool& value)
{
    uint8_t byte = 0;
    if (!read(1, &byte)) return false;
    // Stored as one byte; any nonzero value reads as true.
    value = byte != 0;
    return true;
}

bool binary_file::read(uint16_t& value)
{
    return read(sizeof value, static_cast<void*>(&value));
}

bool binary_file::read(int32_t& value)
{
    // The cast selects the raw byte overload. A plain int32_t pointer would match the array
    // overload, which would take the size 4 as a count of elements and read 16 bytes into one
    // value.
    return read(sizeof value, static_cast<void*>(&value));
}

bool binary_file::read(uint32_t& value)
{
    return read(sizeof value, static_cast<void*>(&value));
}

bool binary_file::read(float& value)
{
    return read(sizeof value, static_cast<void*>(&value));
}

bool binary_file::read(double& value)
{
    return read(sizeof value, static_cast<void*>(&value));
}

// A zero or negative stored length gives an empty string and true. If the data ends early the
// result is false and `value` holds the part that was there.
bool binary_file::read(std::string& value)
{
    int32_t length = 0;
    if (!read(length)) return false;
    value.clear();
    if (length <= 0) return true;
    return read_appending(static_cast<size_t>(length), value);
}

bool binary_file::read(std::wstring& value)
{
    int32_t length = 0;
    if (!read(length)) return false;
    value.clear();
    if (length <= 0) return true;
    std::string bytes;
    // The stored length counts UTF-16 units and not characters, hence two bytes for each.
    const bool complete = read_appending(static_cast<size_t>(length) * 2, bytes);
    // After a short read the whole units that arrived are still converted, and an odd last byte is
    // dropped.
    std::u16string units(bytes.size() / 2, u'\0');
    if (!units.empty()) std::memcpy(units.data(), bytes.data(), units.size() * 2);
    appendUtf16(units.data(), units.size(), value);
    return complete;
}

bool binary_file::read(size_t count, int32_t* values)
{
    // `count` is in elements; the product handed to the raw read is in bytes.
    return countFits<int32_t>(count) && read(count * sizeof *values, static_cast<void*>(values));
}

bool binary_file::read(size_t count, uint32_t* values)
{
    return countFits<uint32_t>(count) && read(count * sizeof *values, static_cast<void*>(values));
}

bool binary_file::read(size_t count, float* values)
{
    return countFits<float>(count) && read(count * sizeof *values, static_cast<void*>(values));
}

bool binary_file::read(size_t count, double* values)
{
    return countFits<double>(count) && read(count * sizeof *values, static_cast<void*>(values));
}

bool binary_file::write(bool value)
{
    const uint8_t byte = value ? 1 : 0;
    return write(1, &byte);
}

bool binary_file::write(uint16_t value)
{
    return write(sizeof value, static_cast<const void*>(&value));
}

bool binary_file::write(int32_t value)
{
    // As in the reads, the cast avoids the array overload, which would write four elements
    // starting at a single value.
    return write(sizeof value, static_cast<const void*>(&value));
}

bool binary_file::write(uint32_t value)
{
    return write(sizeof value, static_cast<const void*>(&value));
}

bool binary_file::write(float value)
{
    return write(sizeof value, static_cast<const void*>(&value));
}

bool binary_file::write(double value)
{
    return write(sizeof value, static_cast<const void*>(&value));
}

bool binary_file::write(const std::string& value)
{
    // Readers take the stored length as signed; a longer string would read back empty.
    if (value.size() > INT32_MAX) return false;
    // The cast to uint32_t picks the four-byte overload, so the length prefix has the same size on
    // every platform.
    return write(static_cast<uint32_t>(value.size())) && write(value.size(), value.data());
}

bool binary_file::write(const std::wstring& value)
{
    std::u16string units;
    encodeUtf16(value, units);
    // The limit applies to the encoded units, which can outnumber the characters because of
    // surrogate pairs.
    if (units.size() > INT32_MAX) return false;
    return write(static_cast<uint32_t>(units.size())) && write(units.size() * 2, units.data());
}

bool binary_file::write(size_t count, const int32_t* values)
{
    return countFits<int32_t>(count) && write(count * sizeof *values, static_cast<const void*>(values));
}

bool binary_file::write(size_t count, const uint32_t* values)
{
    return countFits<uint32_t>(count) && write(count * sizeof *values, static_cast<const void*>(values));
}

bool binary_file::write(size_t count, const float* values)
{
    return countFits<float>(count) && write(count * sizeof *values, static_cast<const void*>(values));
}

bool binary_file::write(size_t count, const double* values)
{
    return countFits<double>(count) && write(count * sizeof *values, static_cast<const void*>(values));
}

// Writes the CRC of all bytes that passed since the object was opened. The checksum's own bytes
// then join the running value, so `check_crc` must be called at the same place in the stream.
bool binary_file::write_crc()
{
    const uint32_t crc = m_crc;
    return write(crc);
}

bool binary_file::check_crc()
{
    // Saved first, because reading the stored checksum moves `m_crc` on.
    const uint32_t expected = m_crc;
    uint32_t stored = 0;
    return read(stored) && stored == expected;
}

void binary_file::update_crc(size_t length, const void* bytes)
{
    crc32Update(m_crc, bytes, length);
}

// ---------------------------------------------------------------------------
// binary_file_reader

bool binary_file_reader::read(size_t length, void* dest)
{
    // A read succeeds only if the source is still good beforehand and delivers the full length.
    return good() && read_bytes(length, dest) == length;
}

bool binary_file_reader::read(bool& value)
{
    uint8_t byte = 0;
    if (!read(1, &byte)) return false;
    value = byte != 0;
    return true;
}

bool binary_file_reader::read(uint16_t& value)
{
    return read(sizeof value, static_cast<void*>(&value));
}

bool binary_file_reader::read(int32_t& value)
{
    // The void pointer is needed here too, to stay clear of the array overloads.
    return read(sizeof value, static_cast<void*>(&value));
}

bool binary_file_reader::read(uint32_t& value)
{
    return read(sizeof value, static_cast<void*>(&value));
}

bool binary_file_reader::read(float& value)
{
    return read(sizeof value, static_cast<void*>(&value));
}

bool binary_file_reader::read(double& value)
{
    return read(sizeof value, static_cast<void*>(&value));
}

bool binary_file_reader::read(std::string& value)
{
    uint32_t length = 0;
    if (!read(length)) return false;
    // A length above INT32_MAX is refused and `value` keeps its content, whereas `binary_file`
    // takes such a length as negative and returns an empty string.
    if (length > INT32_MAX) return false;
    value.clear();
    size_t remaining = length;
    while (remaining > 0) {
        const size_t piece = std::min(remaining, kPiece);
        const size_t old = value.size();
        value.resize(old + piece);
        if (!read(piece, value.data() + old)) {
            // Removes the piece that failed; complete pieces read before it remain in `value`
            // although the result is false.
            value.resize(old);
            return false;
        }
        remaining -= piece;
    }
    return true;
}

bool binary_file_reader::read(size_t count, int32_t* values)
{
    return countFits<int32_t>(count) && read(count * sizeof *values, static_cast<void*>(values));
}

bool binary_file_reader::read(size_t count, uint32_t* values)
{
    return countFits<uint32_t>(count) && read(count * sizeof *values, static_cast<void*>(values));
}

bool binary_file_reader::read(size_t count, float* values)
{
    return countFits<float>(count) && read(count * sizeof *values, static_cast<void*>(values));
}

bool binary_file_reader::read(size_t count, double* values)
{
    return countFits<double>(count) && read(count * sizeof *values, static_cast<void*>(values));
}

// Consumes the four bytes whether or not they match, so a failed test cannot be repeated with
// another tag; `find_tag` tests several candidates in one read.
bool binary_file_reader::expect_tag(uint32_t tag)
{
    uint32_t value = 0;
    return read(value) && value == tag;
}

bool binary_file_reader::expect_name(const char* name)
{
    TL_ASSERT(name != nullptr);
    uint32_t crc = 0;
    // A name is stored as the CRC of its characters, started from zero and without the terminator,
    // exactly as `write_name` computes it.
    return expect_tag(crc32Update(crc, name, std::strlen(name)));
}

uint32_t binary_file_reader::find_tag(const std::vector<uint32_t>& tags)
{
    uint32_t value = 0;
    if (!read(value)) return kNoMatch;
    const auto it = std::find(tags.begin(), tags.end(), value);
    // With duplicates the first position counts: a stored 9 looked up in {7, 9, 9} gives 1.
    return it == tags.end() ? kNoMatch : static_cast<uint32_t>(it - tags.begin());
}

uint32_t binary_file_reader::find_name(const std::vector<const char*>& names)
{
    uint32_t value = 0;
    if (!read(value)) return kNoMatch;
    for (size_t i = 0; i < names.size(); ++i) {
        TL_ASSERT(names[i] != nullptr);
        uint32_t crc = 0;
        // Each candidate needs a CRC started anew from zero, or it would include the names before
        // it.
        if (crc32Update(crc, names[i], std::strlen(names[i])) == value) return static_cast<uint32_t>(i);
    }
    return kNoMatch;
}

// ---------------------------------------------------------------------------
// binary_file_writer

bool binary_file_writer::write(size_t length, const void* src)
{
    // A closed writer fails here before any byte is passed on.
    return good() && write_bytes(length, src) == length;
}

bool binary_file_writer::write(bool value)
{
    const uint8_t byte = value ? 1 : 0;
    return write(1, &byte);
}

bool binary_file_writer::write(uint16_t value)
{
    return write(sizeof value, static_cast<const void*>(&value));
}

bool binary_file_writer::write(int32_t value)
{
    return write(sizeof value, static_cast<const void*>(&value));
}

bool binary_file_writer::write(uint32_t value)
{
    return write(sizeof value, static_cast<const void*>(&value));
}

bool binary_file_writer::write(float value)
{
    return write(sizeof value, static_cast<const void*>(&value));
}

bool binary_file_writer::write(double value)
{
    return write(sizeof value, static_cast<const void*>(&value));
}

bool binary_file_writer::write(const std::string& value)
{
    // Keeps to the same limit that the reader enforces on the stored length.
    if (value.size() > INT32_MAX) return false;
    return write(static_cast<uint32_t>(value.size())) && write(value.size(), value.data());
}

bool binary_file_writer::write(size_t count, const int32_t* values)
{
    return countFits<int32_t>(count) && write(count * sizeof *values, static_cast<const void*>(values));
}

bool binary_file_writer::write(size_t count, const uint32_t* values)
{
    return countFits<uint32_t>(count) && write(count * sizeof *values, static_cast<const void*>(values));
}

bool binary_file_writer::write(size_t count, const float* values)
{
    return countFits<float>(count) && write(count * sizeof *values, static_cast<const void*>(values));
}

bool binary_file_writer::write(size_t count, const double* values)
{
    return countFits<double>(count) && write(count * sizeof *values, static_cast<const void*>(values));
}

bool binary_file_writer::write_tag(uint32_t tag)
{
    return write(tag);
}

// Takes four bytes whatever the length of the name; the text itself is not stored, so a reader can
// only compare it with names it already knows.
bool binary_file_writer::write_name(const char* name)
{
    TL_ASSERT(name != nullptr);
    uint32_t crc = 0;
    return write_tag(crc32Update(crc, name, std::strlen(name)));
}

// ---------------------------------------------------------------------------
// string-backed reader and writer

binary_file_reader_string::binary_file_reader_string(std::vector<uint8_t>&& bytes) : m_bytes(std::move(bytes))
{
    // Guarantees that the caller's vector is empty after its content was taken over.
    bytes.clear();
}

binary_file_reader_string::binary_file_reader_string(const std::string& bytes)
    : m_bytes(bytes.begin(), bytes.end())
{}

void binary_file_reader_string::close()
{
    m_closed = true;
}

bool binary_file_reader_string::good()
{
    // Having used up all bytes also counts as not good, so this turns false after the last byte
    // even though no read has failed.
    return !m_closed && m_position < m_bytes.size();
}

size_t binary_file_reader_string::read_bytes(size_t length, void* dest)
{
    const size_t remaining = m_position < m_bytes.size() ? m_bytes.size() - m_position : 0;
    const size_t count = std::min(length, remaining);
    if (count > 0) std::memcpy(dest, m_bytes.data() + m_position, count);
    m_position += count;
    // A short read hands over what was left and closes the reader, so later reads fail at once.
    if (count < length) m_closed = true;
    return count;
}

void binary_file_writer_string::close()
{
    m_closed = true;
}

bool binary_file_writer_string::good()
{
    return !m_closed;
}

// Accepts the full length without looking at `m_closed`; that test is made by the `write` that
// calls it.
size_t binary_file_writer_string::write_bytes(size_t length, const void* src)
{
    m_text.append(static_cast<const char*>(src), length);
    return length;
}

} // namespace tl
