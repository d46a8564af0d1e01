/*
 * Checks that values streamed into an in-memory archive produce an exact byte layout, and that
 * reading them back notices damage or missing bytes. Expected bytes are built by hand with
 * ByteString and LittleEndian32, so the layout is compared with literal bytes and not just with
 * what the reader accepts. writeSample and readSample must handle the same fields in the same
 * order, since the format stores no marks between them. The later tests cover short input, bad
 * string lengths, four-byte bools and repeated checksums.
 */
#include "tl/core/archive.h"
#include "tl/core/crc32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string ByteString(std::initializer_list<int> values)
{
    std::string out;
    // Taking ints lets callers list bytes above 127, such as 0xA5, and the cast keeps the low
    // eight bits.
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

std::string LittleEndian32(uint32_t v)
{
    return ByteString({int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), int(v >> 24)});
}

uint32_t Crc32Of(const std::string& data)
{
    uint32_t crc = 0;
    return crc32Update(crc, data.data(), data.size());
}

// The shape of what the geometry objects store: a count, then values.
struct Sample
{
    uint8_t flag = 0;
    uint32_t count = 0;
    int32_t offset = 0;
    float scale = 0;
    double z = 0;
    bool visible = false;
    std::string name;
    std::string label;
    char raw[3] = {};
};

void writeSample(tl::archive_out& ar, const Sample& s)
{
    ar << s.flag << s.count << s.offset << s.scale << s.z << s.visible << s.name;
    ar.write_string(s.label);
    // Raw bytes carry no length in front, unlike the two strings, so the reader has to ask for the
    // same three.
    ar.write_raw(sizeof s.raw, s.raw);
    ar.write_crc();
}

bool readSample(tl::archive_in& ar, Sample& s)
{
    ar >> s.flag >> s.count >> s.offset >> s.scale >> s.z >> s.visible >> s.name;
    ar.read_string(s.label);
    ar.read_raw(sizeof s.raw, s.raw);
    // The reads above are not checked one by one: once input runs short the archive stays not
    // good, so testing at the end is enough.
    return ar.check_crc() && ar.good();
}

Sample makeSample()
{
    Sample s;
    s.flag = 0xA5;
    s.count = 3;
    s.offset = -7;
    s.scale = 0.25f;
    s.z = -12.5;
    s.visible = true;
    s.name = "pocket";
    // The explicit length 3 keeps the zero byte; built from the literal alone, the string would
    // stop after "a".
    s.label = std::string("a\0b", 3);
    s.raw[0] = 'x';
    s.raw[1] = 'y';
    s.raw[2] = 'z';
    return s;
}

TEST(ArchiveTest, BufferRoundTripAndLayout)
{
    tl::archive_buffer_out out(64);
    EXPECT_TRUE(out.good());
    writeSample(out, makeSample());

    // -7 is stored as 0xFFFFFFF9, 0.25f as 0x3E800000 and -12.5 as 0xC029000000000000, each with
    // its low byte first. The fields sit without gaps: 1+4+4+4+8+4 bytes, then 4+6 and 4+3 for the
    // strings and 3 raw bytes, 45 in total before the checksum.
    const std::string body = ByteString({0xA5}) + LittleEndian32(3) + LittleEndian32(0xFFFFFFF9u) +
                             ByteString({0, 0, 0x80, 0x3E}) + ByteString({0, 0, 0, 0, 0, 0, 0x29, 0xC0}) +
                             LittleEndian32(1) + LittleEndian32(6) + "pocket" + LittleEndian32(3) +
                             std::string("a\0b", 3) + "xyz";
    ASSERT_EQ(out.buffer(), body + LittleEndian32(Crc32Of(body)));

    tl::archive_buffer_in in(out.buffer());
    Sample back;
    ASSERT_TRUE(readSample(in, back));
    const Sample s = makeSample();
    EXPECT_EQ(back.flag, s.flag);
    EXPECT_EQ(back.count, s.count);
    EXPECT_EQ(back.offset, s.offset);
    EXPECT_EQ(back.scale, s.scale);
    EXPECT_EQ(back.z, s.z);
    EXPECT_TRUE(back.visible);
    EXPECT_EQ(back.name, s.name);
    EXPECT_EQ(back.label, s.label);
    EXPECT_EQ(std::string(back.raw, 3), "xyz");

    tl::archive_buffer_in fromPointer(out.buffer().data(), out.buffer().size());
    Sample again;
    EXPECT_TRUE(readSample(fromPointer, again));
}

TEST(ArchiveTest, ChangingAnyByteFailsTheCheck)
{
    tl::archive_buffer_out out;
    writeSample(out, makeSample());
    const std::string good = out.buffer();
    for (size_t i = 0; i < good.size(); ++i) {
        SCOPED_TRACE(i);
        std::string bad = good;
        // Flipping one bit also hits the length fields and the stored CRC. The name length 6
        // becomes 0x16, or 22, which takes in bytes of later fields, so readSample must fail
        // through either the checksum or the short input.
        bad[i] = static_cast<char>(bad[i] ^ 0x10);
        tl::archive_buffer_in in(bad);
        Sample s;
        EXPECT_FALSE(readSample(in, s));
    }
}

TEST(ArchiveTest, ShortInputLeavesTheArchiveNotGood)
{
    tl::archive_buffer_in empty(std::string{});
    // Having no input is not an error in itself; the state changes only when a read asks for more
    // than there is.
    EXPECT_TRUE(empty.good());
    uint8_t b = 0x5A;
    EXPECT_FALSE(empty.read_u8(b));
    EXPECT_FALSE(empty.good());

    tl::archive_buffer_in shortInput(ByteString({1, 2}));
    uint32_t v = 0;
    EXPECT_FALSE(shortInput.read_u32(v));
    EXPECT_FALSE(shortInput.good());
    EXPECT_FALSE(shortInput.read_raw(0, &v)) << "once short, always short";

    // The bytes that were there count towards the CRC; none beyond the input is read.
    tl::archive_buffer_in in(ByteString({1, 2, 3}));
    // The nines are a marker: the fourth byte must still be 9 after the read, which shows that
    // only the three available bytes were copied.
    char dest[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_FALSE(in.read_raw(8, dest));
    EXPECT_EQ(std::string(dest, 4), ByteString({1, 2, 3, 9}));
}

TEST(ArchiveTest, CorruptStringLengthsStopAtTheEndOfTheInput)
{
    struct Case
    {
        const char* name;
        std::string data;
        bool viaOperator;
        bool good;
        std::string text;
    };
    // The two ways of reading a string treat a length with its top bit set differently:
    // read_string accepts it as an empty string, while the operator takes what is left and ends
    // not good.
    const std::vector<Case> cases = {
        {"read_string, longer than the rest", LittleEndian32(10) + "abc", false, false, "abc"},
        {"read_string, huge", LittleEndian32(0x7FFFFFFF) + "abc", false, false, "abc"},
        {"read_string, negative", LittleEndian32(0xFFFFFFFFu) + "abc", false, true, ""},
        {"read_string, length cut short", ByteString({1, 0}), false, false, "untouched"},
        {"operator, longer than the rest", LittleEndian32(10) + "abc", true, false, "abc"},
        {"operator, all ones", LittleEndian32(0xFFFFFFFFu) + "abc", true, false, "abc"},
        {"operator, length cut short", ByteString({1, 0}), true, false, "untouched"},
        {"operator, exact", LittleEndian32(3) + "abc", true, true, "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tl::archive_buffer_in in(c.data);
        // A preset text tells a string that was never assigned from one that was set to empty.
        std::string s = "untouched";
        if (c.viaOperator) {
            in >> s;
        } else {
            EXPECT_EQ(in.read_string(s), c.good);
        }
        EXPECT_EQ(in.good(), c.good);
        EXPECT_EQ(s, c.text);
    }
}

TEST(ArchiveTest, BoolsTakeFourBytesAndAnyNonZeroIsTrue)
{
    tl::archive_buffer_out out;
    out << true << false;
    EXPECT_EQ(out.buffer(), LittleEndian32(1) + LittleEndian32(0));

    tl::archive_buffer_in in(LittleEndian32(2) + LittleEndian32(0));
    bool a = false, b = true;
    in >> a >> b;
    EXPECT_TRUE(in.good());
    EXPECT_TRUE(a);
    EXPECT_FALSE(b);
}

TEST(ArchiveTest, ChecksumCoversEverythingBeforeIt)
{
    tl::archive_buffer_out out;
    out << int32_t{1};
    out.write_crc();
    out << int32_t{2};
    out.write_crc();
    const std::string first = LittleEndian32(1);
    // The second checksum also covers the first one: it runs over 12 bytes, made of the value 1,
    // its CRC and the value 2.
    const std::string second = first + LittleEndian32(Crc32Of(first)) + LittleEndian32(2);
    EXPECT_EQ(out.buffer(), second + LittleEndian32(Crc32Of(second)));

    tl::archive_buffer_in in(out.buffer());
    int32_t v = 0;
    in >> v;
    EXPECT_TRUE(in.check_crc());
    in >> v;
    EXPECT_TRUE(in.check_crc());
    EXPECT_TRUE(in.good());
    EXPECT_FALSE(in.check_crc()) << "nothing left to compare with";
    EXPECT_FALSE(in.good());
}

} // namespace
