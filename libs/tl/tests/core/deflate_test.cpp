/*
 * Checks the zlib and gzip helpers by round trips and by crossing them with zlib itself in both
 * directions, so that an error shared by the packing and the unpacking side cannot hide. Generated
 * text and noise supply inputs that shrink well or hardly at all, with sizes on both sides of the
 * 32768-byte chunk. Further tests damage streams, set limits on the output size and ask for wrong
 * element counts. The last two read the progress node that the compressor steps, and cancel a run
 * through it from a second thread.
 */
#include "tl/core/deflate.h"
#include "tl/core/progress.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Deterministic bytes that deflate barely shrinks.
std::string noise(size_t size, uint32_t seed = 1)
{
    std::string out(size, '\0');
    uint32_t x = seed;
    for (auto& c : out) {
        // Unsigned arithmetic wraps modulo 2^32, so a given seed yields the same bytes on every
        // platform.
        x = x * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods, which deflate could exploit.
        c = static_cast<char>(x >> 24);
    }
    return out;
}

std::string text(size_t size)
{
    const std::string line = "G1 X12.500 Y-3.250 Z-1.000 F1200\n";
    std::string out;
    while (out.size() < size) out += line;
    // The lines are 33 bytes long, so text(100000) appends 3031 of them, 100023 bytes, and then
    // cuts the last one short.
    out.resize(size);
    return out;
}

std::string zlibCompress(const std::string& data, int level)
{
    // compressBound gives the worst case for this input, so compress2 cannot run out of room. It
    // reads size as the room offered and sets it to the bytes written, hence the resize
    // afterwards.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                        reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()), level),
              Z_OK);
    out.resize(size);
    return out;
}

std::string gzipCompress(const std::string& data)
{
    z_stream stream{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
    // framing.
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, MAX_WBITS + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // The bound depends on the settings of the stream, so it is asked for after deflateInit2. With
    // that much room a single deflate call with Z_FINISH reaches the end of the stream.
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

bool zlibUncompress(const std::string& stream, size_t expectedSize, std::string& out)
{
    uLongf size = static_cast<uLongf>(expectedSize);
    out.assign(expectedSize + 1, '\0');
    const int ret =
        uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(stream.data()),
                   static_cast<uLong>(stream.size()));
    out.resize(size);
    return ret == Z_OK;
}

struct Payload
{
    const char* name;
    std::string data;
};

std::vector<Payload> payloads()
{
    return {
        {"empty", ""},
        {"one byte", "x"},
        {"text over 32 KiB", text(100000)},
        {"noise compressing to over 32 KiB", noise(200000)},
        {"exactly one chunk", noise(32768, 7)},
    };
}

TEST(DeflateTest, StringsRoundTripAndInteroperateWithZlib)
{
    for (const auto& p : payloads()) {
        SCOPED_TRACE(p.name);
        // The old content must vanish: the helper replaces its output and does not append to it.
        std::string packed = "stale";
        ASSERT_TRUE(compressString(p.data, packed));
        ASSERT_GE(packed.size(), 2u);
        // The low digit 8 is the deflate method; the high digit 7 gives a window of 2^(7+8) =
        // 32768 bytes.
        EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x78) << "zlib header, 32 KiB window";

        std::string back = "stale";
        ASSERT_TRUE(inflateString(packed, back));
        EXPECT_EQ(back, p.data);

        std::string viaZlib;
        ASSERT_TRUE(zlibUncompress(packed, p.data.size(), viaZlib));
        EXPECT_EQ(viaZlib, p.data);

        // Level 0 stores the data without compressing it, so the inflater also meets stored
        // blocks.
        for (int level : {0, 1, 6, 9}) {
            SCOPED_TRACE(level);
            std::string fromZlib;
            ASSERT_TRUE(inflateString(zlibCompress(p.data, level), fromZlib));
            EXPECT_EQ(fromZlib, p.data);
        }
    }
}

TEST(DeflateTest, BadStreamsFailToInflate)
{
    const std::string good = zlibCompress(text(50000), 9);
    struct Case
    {
        const char* name;
        std::string stream;
    };
    std::string badHeader = good;
    // The first two bytes, read as one big-endian number, must be a multiple of 31. Level 9 starts
    // with 0x78DA = 31 * 998; flipping the lowest bit gives 0x78DB, which is not a multiple.
    badHeader[1] = static_cast<char>(badHeader[1] ^ 0x01);
    std::string badAdler = good;
    // A zlib stream ends with the Adler-32 sum of the unpacked data, so here the data itself still
    // decodes and just the final comparison can fail.
    badAdler.back() = static_cast<char>(badAdler.back() ^ 0x01);
    const std::vector<Case> cases = {
        {"empty", ""},
        {"truncated", good.substr(0, good.size() / 2)},
        {"missing trailer byte", good.substr(0, good.size() - 1)},
        {"header check fails", badHeader},
        {"not zlib at all", "PK\x03\x04 definitely not a zlib stream"},
        {"checksum wrong", badAdler},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        EXPECT_FALSE(inflateString(c.stream, out));
    }

    std::string trailing;
    // Bytes after the end of the stream are ignored and do not count as an error.
    EXPECT_TRUE(inflateString(good + "junk after the stream", trailing));
    EXPECT_EQ(trailing, text(50000));
}

TEST(DeflateTest, InflatedSizeIsBounded)
{
    // 1 MiB of zeros packs into about a kilobyte.
    const std::string bomb = zlibCompress(std::string(1 << 20, '\0'), 9);
    ASSERT_LT(bomb.size(), 4096u);

    std::string out;
    EXPECT_FALSE(inflateString(bomb, out, 100000));
    EXPECT_LE(out.size(), 100000u) << "the limit is checked before a chunk is appended";

    EXPECT_TRUE(inflateString(bomb, out, 1 << 20)) << "exactly at the limit is allowed";
    // Whatever the failed call left in out must be gone, or the size would not be exactly 1048576.
    EXPECT_EQ(out.size(), size_t{1} << 20);
    EXPECT_FALSE(inflateString(bomb, out, (1 << 20) - 1));
}

TEST(DeflateTest, GzipStreamsInflateWithinTheirBound)
{
    const std::string data = text(100000);
    const std::string gz = gzipCompress(data);
    std::string out;
    ASSERT_TRUE(inflateGzipString(gz, out, data.size()));
    EXPECT_EQ(out, data);
    EXPECT_FALSE(inflateGzipString(gz, out, data.size() - 1));
    EXPECT_LE(out.size(), data.size() - 1);
    // The limit is the full size here, so the cut alone must cause the failure.
    EXPECT_FALSE(inflateGzipString(gz.substr(0, gz.size() / 2), out, data.size())) << "truncated";
    EXPECT_FALSE(inflateGzipString(zlibCompress(data, 9), out, data.size())) << "zlib framing is not gzip";
    EXPECT_FALSE(inflateString(gz, out, data.size())) << "gzip framing is not zlib";
}

TEST(DeflateTest, ArraysRoundTripOnlyWithTheirExactCount)
{
    std::vector<uint32_t> words(10000);
    for (size_t i = 0; i < words.size(); ++i) words[i] = static_cast<uint32_t>(i * 2654435761u);
    std::vector<uint16_t> halves(777);
    // The largest value is 776 * 31 = 24056, so the cast to 16 bits loses nothing.
    for (size_t i = 0; i < halves.size(); ++i) halves[i] = static_cast<uint16_t>(i * 31);

    for (bool best : {true, false}) {
        SCOPED_TRACE(best ? "level 9" : "level 1");
        std::vector<uint8_t> packed = {1, 2, 3};
        ASSERT_TRUE(compressArray(words.data(), words.size(), packed, best));

        std::string viaZlib;
        ASSERT_TRUE(zlibUncompress(std::string(packed.begin(), packed.end()), words.size() * 4, viaZlib));
        ASSERT_EQ(viaZlib.size(), words.size() * 4);
        EXPECT_EQ(std::memcmp(viaZlib.data(), words.data(), viaZlib.size()), 0);

        // One spare element gives the call below that asks for 10001 elements a buffer of that
        // size.
        std::vector<uint32_t> back(words.size() + 1);
        EXPECT_TRUE(inflateArray(packed, back.data(), words.size()));
        EXPECT_TRUE(std::equal(words.begin(), words.end(), back.begin()));
        EXPECT_FALSE(inflateArray(packed, back.data(), words.size() + 1));
        // A count that is too small fails as well; the caller does not get a silent prefix of the
        // data.
        EXPECT_FALSE(inflateArray(packed, back.data(), words.size() - 1));

        ASSERT_TRUE(compressArray(halves.data(), halves.size(), packed, best));
        std::vector<uint16_t> backHalves(halves.size() + 1);
        EXPECT_TRUE(inflateArray(packed, backHalves.data(), halves.size()));
        EXPECT_TRUE(std::equal(halves.begin(), halves.end(), backHalves.begin()));
        EXPECT_FALSE(inflateArray(packed, backHalves.data(), halves.size() + 1));
        EXPECT_FALSE(inflateArray(packed, backHalves.data(), halves.size() - 1));
    }

    std::vector<uint8_t> defaultLevel;
    ASSERT_TRUE(compressArray(words.data(), words.size(), defaultLevel));
    std::vector<uint8_t> best;
    ASSERT_TRUE(compressArray(words.data(), words.size(), best, true));
    // Leaving out the last argument must give the same bytes as passing true.
    EXPECT_EQ(defaultLevel, best);

    std::vector<uint8_t> none;
    // An empty array may come with a null pointer. The packed result unpacks for a count of 0 and
    // is refused for a count of 1.
    ASSERT_TRUE(compressArray(static_cast<const uint32_t*>(nullptr), 0, none, true));
    EXPECT_TRUE(inflateArray(none, static_cast<uint32_t*>(nullptr), 0));
    uint32_t one = 0;
    EXPECT_FALSE(inflateArray(none, &one, 1));
    // 0x789C passes the header check, being 31 * 996. The low bits of 0xFF then announce block
    // type 3, which deflate reserves, so the failure comes from the body.
    EXPECT_FALSE(inflateArray(std::vector<uint8_t>{0x78, 0x9C, 0xFF}, &one, 1));
}

TEST(DeflateTest, ProgressCountsChunksOfTheInputAndCompletes)
{
    struct Case
    {
        const char* name;
        size_t size;
        // This is 1 divided by the number of chunks, rounded up: 32769 bytes need two chunks of
        // 32768, which gives 0.5.
        double fractionAfterOneStep;
    };
    // Stepping once more on top of the compressor's own steps shows how many
    // steps it set: one step out of n reads as 1/n.
    const std::vector<Case> cases = {
        {"one byte", 1, 1.0},
        {"exactly one chunk", 32768, 1.0},
        {"one byte over", 32769, 0.5},
        {"four chunks", 4 * 32768, 0.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto node = tl::make_progress();
        const std::string data = text(c.size);
        std::string packed;
        ASSERT_TRUE(compressStringProgress(data, packed, node));
        tl::progress::name_ptr name;
        EXPECT_DOUBLE_EQ(node->fraction(name), 1.0);
        std::string back;
        ASSERT_TRUE(inflateString(packed, back));
        EXPECT_EQ(back, data);

        node->set_step(1);
        EXPECT_DOUBLE_EQ(node->fraction(name), c.fractionAfterOneStep);
    }
}

TEST(DeflateTest, KillingTheProgressCancelsCompression)
{
    // Noise keeps the compressor busy for hundreds of chunks, far longer than
    // the killer needs to notice the first step.
    const std::string data = noise(8 << 20, 3);
    auto node = tl::make_progress();
    // Ends the killer's loop should compression return before any progress shows; without it the
    // join could wait for ever.
    std::atomic<bool> stop{false};
    std::thread killer([&] {
        tl::progress::name_ptr name;
        while (!stop.load() && node->fraction(name) <= 0.0) std::this_thread::yield();
        // Killing only after some progress is visible makes the cancel hit a run that is under
        // way.
        node->kill();
    });
    std::string packed = "stale";
    const bool ok = compressStringProgress(data, packed, node);
    // Must come before the join, since the killer may still be looping on this flag.
    stop = true;
    killer.join();
    EXPECT_FALSE(ok);
    // The stale text is gone too: a cancelled run leaves no partial stream behind.
    EXPECT_TRUE(packed.empty());
    tl::progress::name_ptr name;
    EXPECT_LT(node->fraction(name), 1.0) << "a cancelled run is not marked complete";
}

} // namespace
