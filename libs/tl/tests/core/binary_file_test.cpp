/*
 * Tests the CRC-32 helper first, then binary_file on memory and on disk, and last the
 * string-backed reader and writer. The CRC tests come from published check values and zlib, which
 * lets later tests use crcOf to compute expected trailers. writeEveryKind and readEveryKind form a
 * pair: the first writes a fixed sequence and returns the bytes it should produce, the second
 * reads that sequence in the same order, and both the memory and the file round trip use them. The
 * remaining tests deal with truncated data, odd string lengths, failed opens and closed streams.
 */
#include "core/test_temp.h"
#include "tl/core/binary_file.h"
#include "tl/core/crc32.h"
#include "tl/core/str.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

std::string le32(uint32_t v)
{
    return bytes({int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), int(v >> 24)});
}

uint32_t crcOf(const std::string& data)
{
    uint32_t crc = 0;
    return crc32Update(crc, data.data(), data.size());
}

std::filesystem::path tempPath(const std::string& name)
{
    return tl::test::TempPath(name);
}

std::string slurp(const std::filesystem::path& path)
{
    std::string out;
    FILE* f = std::fopen(path.c_str(), "rb");
    // A file that cannot be opened looks the same as an empty one, so callers compare the result
    // with content that is not empty.
    if (!f) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    return out;
}

void spit(const std::filesystem::path& path, const std::string& data)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    // The assertion needs a void function and returns from this helper only; the calling test goes
    // on and fails at its own checks.
    ASSERT_NE(f, nullptr);
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
}

// ---------------------------------------------------------------------------
// CRC-32

TEST(Crc32Test, MatchesStandardCheckValues)
{
    struct Case
    {
        const char* name;
        std::string data;
        uint32_t expected;
    };
    const std::vector<Case> cases = {
        {"empty", "", 0x00000000u},
        {"abc", "abc", 0x352441C2u},
        {"check string", "123456789", 0xCBF43926u},
        {"pangram", "The quick brown fox jumps over the lazy dog", 0x414FA339u},
        {"zero bytes", std::string(4, '\0'), 0x2144DF1Cu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t crc = 0;
        EXPECT_EQ(crc32Update(crc, c.data.data(), c.data.size()), c.expected);
        // The new value is both returned and left in the argument, and the tests below depend on
        // the second to chain calls.
        EXPECT_EQ(crc, c.expected) << "the running value is stored back";
    }
}

TEST(Crc32Test, UpdatingInPiecesEqualsOneUpdateAndAgreesWithZlib)
{
    std::string data;
    // The mixed pattern does not repeat in a short cycle, so bytes that are skipped or swapped at
    // a split are likely to change the result.
    for (int i = 0; i < 5000; ++i) data.push_back(static_cast<char>((i * 7919) ^ (i >> 3)));

    uint32_t whole = 0;
    crc32Update(whole, data.data(), data.size());
    EXPECT_EQ(whole, ::crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));

    // The splits include an empty first piece, an empty second piece and a single byte on either
    // side; a zero-length update must leave the running value alone.
    for (size_t split : {size_t{0}, size_t{1}, size_t{2500}, data.size() - 1, data.size()}) {
        SCOPED_TRACE(split);
        uint32_t crc = 0;
        crc32Update(crc, data.data(), split);
        crc32Update(crc, data.data() + split, data.size() - split);
        EXPECT_EQ(crc, whole);
    }

    uint32_t abc = 0;
    crc32Update(abc, "a", 1);
    crc32Update(abc, "bc", 2);
    EXPECT_EQ(abc, 0x352441C2u);
}

TEST(Crc32Test, IntegerAndDoubleFormsHashTheirLittleEndianBytes)
{
    // Starting from a nonzero value shows that the integer form continues a running checksum and
    // does not start a new one.
    uint32_t viaInt = 0x1234;
    crc32Update(viaInt, int32_t{-2});
    uint32_t viaBytes = 0x1234;
    const std::string minusTwo = bytes({0xFE, 0xFF, 0xFF, 0xFF});
    crc32Update(viaBytes, minusTwo.data(), minusTwo.size());
    EXPECT_EQ(viaInt, viaBytes);

    uint32_t viaDouble = 0;
    crc32Update(viaDouble, 1.0);
    // 1.0 is 0x3FF0000000000000, so its low-byte-first form is six zeros, then F0 and 3F.
    EXPECT_EQ(viaDouble, crcOf(bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F})));
}

// ---------------------------------------------------------------------------
// binary_file

// Writes one of every kind of value and returns the bytes expected for it.
std::string writeEveryKind(tl::binary_file& f)
{
    const int32_t ints[] = {1, -1};
    const float floats[] = {0.5f};
    const double doubles[] = {-2.0};
    // These are EXPECT checks because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(f.write(true));
    EXPECT_TRUE(f.write(false));
    EXPECT_TRUE(f.write(uint16_t{0xBEEF}));
    EXPECT_TRUE(f.write(int32_t{-2}));
    EXPECT_TRUE(f.write(uint32_t{0x01020304}));
    EXPECT_TRUE(f.write(1.5f));
    EXPECT_TRUE(f.write(0.1));
    EXPECT_TRUE(f.write(std::string("h\xC3\xA9")));
    // The second character lies outside the basic plane and takes two UTF-16 units, D83D and DE00,
    // so the stored length is 3.
    EXPECT_TRUE(f.write(std::wstring(L"A\U0001F600")));
    EXPECT_TRUE(f.write(2, ints));
    EXPECT_TRUE(f.write(1, floats));
    EXPECT_TRUE(f.write(1, doubles));
    EXPECT_TRUE(f.write(3, "raw"));

    // Bools take one byte here. Strings have a 32-bit count in front, in bytes for narrow ones and
    // in units for wide ones, but the arrays and raw bytes have none, so a reader must know their
    // size. The values come to 64 bytes.
    return bytes({1, 0}) + bytes({0xEF, 0xBE}) + bytes({0xFE, 0xFF, 0xFF, 0xFF}) + bytes({4, 3, 2, 1}) +
           bytes({0, 0, 0xC0, 0x3F}) + bytes({0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F}) + le32(3) +
           "h\xC3\xA9" + le32(3) + bytes({0x41, 0, 0x3D, 0xD8, 0x00, 0xDE}) + bytes({1, 0, 0, 0}) +
           bytes({0xFF, 0xFF, 0xFF, 0xFF}) + bytes({0, 0, 0, 0x3F}) + bytes({0, 0, 0, 0, 0, 0, 0, 0xC0}) +
           "raw";
}

void readEveryKind(tl::binary_file& f)
{
    // The bools start out as the opposite of what is stored, so a read that reports success
    // without storing anything is caught.
    bool t = false, fl = true;
    uint16_t u16 = 0;
    int32_t i32 = 0;
    uint32_t u32 = 0;
    float f32 = 0;
    double f64 = 0;
    std::string narrow;
    std::wstring wide;
    int32_t ints[2] = {};
    float floats[1] = {};
    double doubles[1] = {};
    char raw[3] = {};
    // The reads have to follow the order of writeEveryKind, and the chain stops at the first
    // failure, so no later read runs from a wrong position.
    ASSERT_TRUE(f.read(t) && f.read(fl) && f.read(u16) && f.read(i32) && f.read(u32) && f.read(f32) &&
                f.read(f64) && f.read(narrow) && f.read(wide) && f.read(2, ints) && f.read(1, floats) &&
                f.read(1, doubles) && f.read(3, raw));
    EXPECT_TRUE(t);
    EXPECT_FALSE(fl);
    EXPECT_EQ(u16, 0xBEEF);
    EXPECT_EQ(i32, -2);
    EXPECT_EQ(u32, 0x01020304u);
    EXPECT_EQ(f32, 1.5f);
    EXPECT_EQ(f64, 0.1);
    EXPECT_EQ(narrow, "h\xC3\xA9");
    EXPECT_EQ(wide, L"A\U0001F600");
    EXPECT_EQ(ints[0], 1);
    EXPECT_EQ(ints[1], -1);
    EXPECT_EQ(floats[0], 0.5f);
    EXPECT_EQ(doubles[0], -2.0);
    EXPECT_EQ(std::string(raw, 3), "raw");
}

TEST(BinaryFileTest, MemoryLayoutIsLittleEndianWithoutGapsAndRoundTrips)
{
    tl::binary_file out;
    // More than 16 bytes are written, so the argument must not act as a limit on the content.
    out.create_memory(16);
    const std::string expected = writeEveryKind(out);
    ASSERT_TRUE(out.write_crc());
    ASSERT_EQ(out.buffer(), expected + le32(crcOf(expected)));

    tl::binary_file in;
    in.open_memory(out.buffer());
    readEveryKind(in);
    EXPECT_TRUE(in.check_crc());
    EXPECT_FALSE(in.can_read(1));
}

TEST(BinaryFileTest, FileRoundTripThroughWideAndNarrowPaths)
{
    // The same file by its UTF-8 name and by its wide name.
    const auto path = tempPath("binary_file_\xC3\xBC.bin");
    const std::string narrow = path.string();
    std::wstring widePath;
    utf8Decode(widePath, narrow);
    std::string expected;
    {
        // The inner scope matters: out is never closed by hand, and its destruction has to push
        // buffered bytes to disk before slurp reads the file.
        tl::binary_file out;
        ASSERT_TRUE(out.open(widePath, true));
        expected = writeEveryKind(out);
        ASSERT_TRUE(out.write_crc());
    }
    EXPECT_EQ(slurp(path), expected + le32(crcOf(expected)));

    tl::binary_file in;
    ASSERT_TRUE(in.open(path.string(), false));
    EXPECT_TRUE(in.is_open());
    readEveryKind(in);
    EXPECT_TRUE(in.check_crc());
    uint8_t extra = 0;
    // The checksum was the last thing in the file, so not even one more byte can be read.
    EXPECT_FALSE(in.read(1, &extra));
    in.close();
    EXPECT_FALSE(in.is_open());
    std::filesystem::remove(path);
}

TEST(BinaryFileTest, ChangingAnyByteFailsTheTrailingCheck)
{
    tl::binary_file out;
    out.create_memory(0);
    out.write(int32_t{42});
    out.write(std::string("abc"));
    out.write(2.5);
    out.write_crc();
    const std::string good = out.buffer();

    for (size_t i = 0; i < good.size(); ++i) {
        SCOPED_TRACE(i);
        std::string bad = good;
        // Damage to the string length need not make a read fail: 3 becomes 2, the string reads as
        // "ab", and the double is taken one byte early. Only the checksum notices that.
        bad[i] = static_cast<char>(bad[i] ^ 0x01);
        tl::binary_file in;
        in.open_memory(bad);
        int32_t v = 0;
        std::string s;
        double d = 0;
        const bool readAll = in.read(v) && in.read(s) && in.read(d);
        // A failed read counts as detection just like a failed check, because a length that has
        // grown runs past the end before the checksum is reached.
        EXPECT_FALSE(readAll && in.check_crc());
    }

    // The unchanged bytes must pass, or the loop above would prove nothing.
    tl::binary_file in;
    in.open_memory(good);
    int32_t v = 0;
    std::string s;
    double d = 0;
    ASSERT_TRUE(in.read(v) && in.read(s) && in.read(d));
    EXPECT_TRUE(in.check_crc());
}

TEST(BinaryFileTest, CheckFailsWhenTheStoredValueIsCutShort)
{
    tl::binary_file out;
    out.create_memory(0);
    out.write(int32_t{7});
    out.write_crc();
    // Drops the last byte, which leaves the full value and three of the four checksum bytes.
    const std::string data = out.buffer().substr(0, out.buffer().size() - 1);

    tl::binary_file in;
    in.open_memory(data);
    int32_t v = 0;
    ASSERT_TRUE(in.read(v));
    EXPECT_FALSE(in.check_crc());
}

TEST(BinaryFileTest, ReadingAtTheEndOfMemory)
{
    tl::binary_file f;
    f.open_memory("ab");
    char c = 0;
    ASSERT_TRUE(f.read(1, &c));
    char two[2] = {};
    // Unlike a string read, which keeps the part it got, a fixed-size read from memory is all or
    // nothing and does not move the position.
    EXPECT_FALSE(f.read(2, two)) << "only one byte is left";
    ASSERT_TRUE(f.read(1, &c)) << "a failed read consumes nothing";
    EXPECT_EQ(c, 'b');
    EXPECT_TRUE(f.read(0, &c)) << "nothing asked for, nothing missing";
    EXPECT_FALSE(f.read(1, &c));
}

TEST(BinaryFileTest, StringLengthsBeyondTheData)
{
    struct Case
    {
        const char* name;
        std::string data;
        bool result;
        std::string text;
    };
    // A count larger than the data gives the text that is there and reports failure. With the top
    // bit set the count is taken as no text at all, and the read succeeds. If the count itself is
    // incomplete, the string is not touched.
    const std::vector<Case> cases = {
        {"longer than the rest", le32(10) + "abc", false, "abc"},
        {"huge length never allocates it", le32(0x7FFFFFFF) + "xyz", false, "xyz"},
        {"length with its top bit set", le32(0x80000000u) + "xyz", true, ""},
        {"length field cut short", bytes({3, 0}), false, "untouched"},
        {"exact", le32(3) + "abc", true, "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tl::binary_file f;
        f.open_memory(c.data);
        std::string s = "untouched";
        EXPECT_EQ(f.read(s), c.result);
        EXPECT_EQ(s, c.text);
    }

    // The same rule has to hold on disk, where a count of nearly 2 GB must give just the five
    // bytes present.
    const auto path = tempPath("binary_file_short_string.bin");
    spit(path, le32(0x7FFFFFF0) + "hello");
    tl::binary_file f;
    ASSERT_TRUE(f.open(path.string(), false));
    std::string s;
    EXPECT_FALSE(f.read(s));
    EXPECT_EQ(s, "hello");
    f.close();
    std::filesystem::remove(path);
}

TEST(BinaryFileTest, WideStringsAreUtf16Units)
{
    struct Case
    {
        const char* name;
        std::wstring written;
        std::string units;
        std::wstring readBack;
    };
    // The round trip is not always exact. A pair given as two separate wide characters comes back
    // as one, and a value above 0x10FFFF is written as the replacement character FFFD. U+10FFFF
    // itself becomes DBFF DFFF, while a lone surrogate goes through unchanged.
    const std::vector<Case> cases = {
        {"empty", L"", "", L""},
        {"basic plane", L"\u00E9\u4E2D", bytes({0xE9, 0, 0x2D, 0x4E}), L"\u00E9\u4E2D"},
        {"supplementary plane as a pair", L"\U0010FFFF", bytes({0xFF, 0xDB, 0xFF, 0xDF}), L"\U0010FFFF"},
        {"lone surrogate kept", std::wstring(1, wchar_t(0xD800)) + L"x", bytes({0x00, 0xD8, 'x', 0}),
         std::wstring(1, wchar_t(0xD800)) + L"x"},
        {"pair already split into units",
         {wchar_t(0xD83D), wchar_t(0xDE00)},
         bytes({0x3D, 0xD8, 0x00, 0xDE}),
         L"\U0001F600"},
        {"no code point", std::wstring(1, wchar_t(0x110000)), bytes({0xFD, 0xFF}), L"\uFFFD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tl::binary_file out;
        out.create_memory(0);
        ASSERT_TRUE(out.write(c.written));
        // The count is in 16-bit units, so it is half the number of bytes.
        EXPECT_EQ(out.buffer(), le32(static_cast<uint32_t>(c.units.size() / 2)) + c.units);

        tl::binary_file in;
        in.open_memory(out.buffer());
        std::wstring back;
        EXPECT_TRUE(in.read(back));
        EXPECT_EQ(back, c.readBack);
    }

    tl::binary_file in;
    // Five units are promised but five bytes follow: two whole units and half of a third, which is
    // dropped.
    in.open_memory(le32(5) + bytes({'a', 0, 'b', 0, 'c'}));
    std::wstring partial;
    EXPECT_FALSE(in.read(partial));
    EXPECT_EQ(partial, L"ab");
}

TEST(BinaryFileTest, WritingNeedsAFileOpenedForWriting)
{
    const auto path = tempPath("binary_file_readonly.bin");
    spit(path, "keep");

    tl::binary_file f;
    EXPECT_FALSE(f.write(int32_t{1})) << "nothing is open";
    ASSERT_TRUE(f.open(path.string(), false));
    EXPECT_FALSE(f.write(int32_t{1}));
    EXPECT_FALSE(f.write_crc());
    f.close();
    // Shows that the refused writes left the file as it was, neither truncated nor appended to.
    EXPECT_EQ(slurp(path), "keep");
    std::filesystem::remove(path);

    // The directory does not exist, so opening for writing fails, and the object must stay closed
    // and refuse reads.
    EXPECT_FALSE(f.open(tempPath("no_such_dir/x.bin").string(), true));
    EXPECT_FALSE(f.is_open());
    uint8_t b = 0;
    EXPECT_FALSE(f.read(1, &b));
}

TEST(BinaryFileTest, CloseReportsBytesThatNeverReachedTheDisk)
{
    tl::binary_file f;
    // On Linux this device accepts an open but fails writes with "no space left". Four bytes fit
    // in the stream's buffer, so the error first shows when close flushes them; code that needs to
    // know its data was stored must check the result of close.
    ASSERT_TRUE(f.open(std::string("/dev/full"), true));
    EXPECT_TRUE(f.write(int32_t{1})) << "still in the stream's buffer";
    EXPECT_FALSE(f.close());
    EXPECT_FALSE(f.is_open());
    EXPECT_TRUE(f.close()) << "nothing left to close";
}

TEST(BinaryFileTest, MemoryStartsAFreshChecksum)
{
    tl::binary_file f;
    f.open_memory("something read before");
    char skip[9];
    // Reading nine bytes moves the running checksum. If create_memory kept that value, the trailer
    // below would not match a CRC over the new four bytes alone.
    ASSERT_TRUE(f.read(9, skip));
    f.create_memory(0);
    f.write(int32_t{5});
    f.write_crc();
    EXPECT_EQ(f.buffer(), le32(5) + le32(crcOf(le32(5))));
}

// ---------------------------------------------------------------------------
// binary_file_reader and binary_file_writer

TEST(BinaryReaderWriterTest, StringBackedRoundTripWithTags)
{
    tl::binary_file_writer_string out;
    const uint32_t values[] = {7, 8};
    ASSERT_TRUE(out.write_name("header"));
    ASSERT_TRUE(out.write(true));
    ASSERT_TRUE(out.write(uint16_t{300}));
    ASSERT_TRUE(out.write(int32_t{-5}));
    ASSERT_TRUE(out.write(2.25f));
    ASSERT_TRUE(out.write(-0.75));
    ASSERT_TRUE(out.write(std::string("text")));
    ASSERT_TRUE(out.write(std::string()));
    ASSERT_TRUE(out.write(2, values));
    ASSERT_TRUE(out.write_tag(0xCAFEF00D));
    // A name is stored as the CRC of its text, not as the text itself, so it always takes four
    // bytes.
    EXPECT_EQ(out.text().substr(0, 4), le32(crcOf("header")));

    tl::binary_file_reader_string in(out.text());
    bool b = false;
    uint16_t u16 = 0;
    int32_t i32 = 0;
    float f32 = 0;
    double f64 = 0;
    // Starts nonempty, so that reading the stored empty string has to clear it.
    std::string s, empty = "x";
    uint32_t back[2] = {};
    ASSERT_TRUE(in.expect_name("header"));
    ASSERT_TRUE(in.read(b) && in.read(u16) && in.read(i32) && in.read(f32) && in.read(f64) && in.read(s) &&
                in.read(empty) && in.read(2, back));
    EXPECT_TRUE(b);
    EXPECT_EQ(u16, 300);
    EXPECT_EQ(i32, -5);
    EXPECT_EQ(f32, 2.25f);
    EXPECT_EQ(f64, -0.75);
    EXPECT_EQ(s, "text");
    EXPECT_EQ(empty, "");
    EXPECT_EQ(back[1], 8u);
    EXPECT_TRUE(in.expect_tag(0xCAFEF00D));
    // The tag used up the last bytes, and this reader stops being good as soon as nothing is left,
    // even though no read has failed. binary_file differs: there, a read of zero bytes at the end
    // still succeeds.
    EXPECT_FALSE(in.good());
    EXPECT_FALSE(in.read(0, &b)) << "a reader with nothing left is not good";
}

TEST(BinaryReaderWriterTest, FindNameAndFindTag)
{
    uint32_t alpha = 0, beta = 0;
    crc32Update(alpha, "alpha", 5);
    crc32Update(beta, "beta", 4);
    struct Case
    {
        const char* name;
        std::string data;
        uint32_t expected;
    };
    // The result is the position in the list of candidates, or 0xFFFFFFFF when none matches or
    // fewer than four bytes are left. Since a name is stored as its CRC, looking it up by name or
    // by tag must give the same answer.
    const std::vector<Case> cases = {
        {"alpha", le32(alpha), 0},
        {"beta", le32(beta), 1},
        {"other", le32(alpha ^ 1), 0xFFFFFFFFu},
        {"cut short", "ab", 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tl::binary_file_reader_string byName(c.data);
        EXPECT_EQ(byName.find_name({"alpha", "beta"}), c.expected);
        tl::binary_file_reader_string byTag(c.data);
        EXPECT_EQ(byTag.find_tag({alpha, beta}), c.expected);
    }
    tl::binary_file_reader_string wrong(le32(beta));
    EXPECT_FALSE(wrong.expect_name("alpha"));
}

TEST(BinaryReaderWriterTest, StoredBoolTwoReadsTrueEverywhere)
{
    // Any nonzero byte counts as true. Both classes have to agree on this, since either may read
    // data that the other kind of writer produced.
    const std::string data = bytes({2});
    tl::binary_file f;
    f.open_memory(data);
    bool viaFile = false;
    EXPECT_TRUE(f.read(viaFile));
    EXPECT_TRUE(viaFile);

    std::vector<uint8_t> owned = {2};
    tl::binary_file_reader_string r(std::move(owned));
    bool viaReader = false;
    EXPECT_TRUE(r.read(viaReader));
    EXPECT_TRUE(viaReader);
}

TEST(BinaryReaderWriterTest, CorruptStringLengthsAreRefused)
{
    struct Case
    {
        const char* name;
        std::string data;
    };
    // Stricter than binary_file, which accepts a count with its top bit set as an empty string;
    // here all of these must fail.
    const std::vector<Case> cases = {
        {"longer than the rest", le32(10) + "abc"},
        {"huge", le32(0x7FFFFFFF) + "abc"},
        {"top bit set", le32(0x80000000u) + "abc"},
        {"all ones", le32(0xFFFFFFFFu) + "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tl::binary_file_reader_string in(c.data);
        std::string s;
        EXPECT_FALSE(in.read(s));
        // What the string holds after a failure is left open, but it must not have grown to the
        // false length.
        EXPECT_LE(s.size(), 3u);
    }
}

TEST(BinaryReaderWriterTest, StringReaderEndsAtAShortRead)
{
    std::vector<uint8_t> data = {1, 2, 3};
    tl::binary_file_reader_string in(std::move(data));
    EXPECT_TRUE(data.empty()) << "the bytes were taken over";

    uint8_t buf[4] = {};
    // read_bytes returns how many bytes it delivered. The second call asks for 4 and gets the 1
    // that remains, written to the start of the buffer, and that shortfall ends the reader.
    EXPECT_EQ(in.read_bytes(2, buf), 2u);
    EXPECT_TRUE(in.good());
    EXPECT_EQ(in.read_bytes(4, buf), 1u);
    EXPECT_EQ(buf[0], 3);
    EXPECT_FALSE(in.good());

    tl::binary_file_reader_string closed(std::string("abcd"));
    // Closing makes the reader unusable even though all four bytes are still unread.
    closed.close();
    EXPECT_FALSE(closed.good());
    uint32_t v = 0;
    EXPECT_FALSE(closed.read(v));
}

TEST(BinaryReaderWriterTest, ClosedWriterRefusesTypedWrites)
{
    tl::binary_file_writer_string out;
    ASSERT_TRUE(out.write(int32_t{1}));
    out.close();
    EXPECT_FALSE(out.good());
    EXPECT_FALSE(out.write(int32_t{2}));
    EXPECT_FALSE(out.write_name("x"));
    // The text written before close stays available, and the refused writes add nothing to it.
    EXPECT_EQ(out.text(), le32(1));
}

} // namespace
