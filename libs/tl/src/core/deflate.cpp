/*
 * Compresses strings and integer arrays with zlib and expands them again. Compression goes through
 * deflateBuffer, which collects output chunk by chunk and can report progress or be stopped.
 * Expansion has two routes: arrays are decoded in one call straight into the caller's storage,
 * which must match the stream's size exactly, while strings grow in chunks up to a caller-given
 * bound. Each run owns its own z_stream, and nothing is shared between calls.
 */
#include "tl/core/deflate.h"

#include "tl/core/assert.h"
#include "tl/core/progress.h"

#include <bit>
#include <climits>
#include <zlib.h>

static_assert(std::endian::native == std::endian::little,
              "arrays are compressed as their little-endian bytes");

namespace {

constexpr uInt kChunk = 0x8000;

// zlib counts in 32-bit sizes.
bool fitsZlib(size_t size)
{
    // Larger sizes would be cut short by the casts to uInt, so callers check this before filling
    // in a stream.
    return size <= UINT_MAX;
}

template <typename Out>
void appendBytes(Out& out, const unsigned char* bytes, size_t count)
{
    out.insert(out.end(), bytes, bytes + count);
}

// Calls `step` (one library call on `stream`) with a fresh 32 KiB chunk as
// its output space until it reports anything but plain progress, and hands
// the bytes of each call to `take`. A false from `take` stops the run with
// Z_ERRNO. Returns the last call's report.
template <typename Step, typename Take>
int runInChunks(z_stream& stream, Step step, Take take)
{
    unsigned char chunk[kChunk];
    int ret = Z_OK;
    do {
        stream.next_out = chunk;
        stream.avail_out = kChunk;
        ret = step();
        // `take` runs before `ret` is looked at, because the call that reports Z_STREAM_END
        // usually delivers the last bytes too.
        if (!take(chunk, size_t{kChunk - stream.avail_out})) return Z_ERRNO;
    } while (ret == Z_OK);
    return ret;
}

template <typename Out>
bool deflateBuffer(const void* data, size_t size, int level, Out& output, tl::progress* progress)
{
    if (!fitsZlib(size)) return false;
    z_stream stream{};
    if (deflateInit(&stream, level) != Z_OK) return false;
    // zlib declares its input pointer non-const but does not write through it.
    stream.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    stream.avail_in = static_cast<uInt>(size);
    // Cleared only once zlib is set up, so the failures above leave the caller's old output in
    // place.
    output.clear();

    // All input is offered at once, so Z_FINISH is right from the first call: deflate returns Z_OK
    // while it needs more output room and Z_STREAM_END when done.
    const int ret = runInChunks(
        stream, [&] { return deflate(&stream, Z_FINISH); },
        [&](const unsigned char* bytes, size_t count) {
            appendBytes(output, bytes, count);
            if (!progress) return true;
            progress->step();
            return !progress->is_killed();
        });
    deflateEnd(&stream);
    // Z_ERRNO can only come from a killed progress here; the partial stream is dropped.
    if (ret == Z_ERRNO) output.clear();
    return ret == Z_STREAM_END;
}

template <typename T>
bool inflateValues(const std::vector<uint8_t>& input, T* values, size_t count)
{
    // Guards the multiplication below against wrapping to a small size that would pass the later
    // checks.
    if (count > SIZE_MAX / sizeof(T)) return false;
    const size_t expected = count * sizeof(T);
    if (!fitsZlib(expected) || !fitsZlib(input.size())) return false;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return false;
    stream.next_in = const_cast<Bytef*>(input.data());
    stream.avail_in = static_cast<uInt>(input.size());
    // zlib refuses a null output pointer even when no room is offered.
    Bytef none = 0;
    stream.next_out = expected > 0 ? reinterpret_cast<Bytef*>(values) : &none;
    stream.avail_out = static_cast<uInt>(expected);
    const int ret = inflate(&stream, Z_FINISH);
    // A longer stream runs out of room and never reaches Z_STREAM_END; a shorter one ends with
    // total_out below `expected`. Both fail, and `values` may already be partly overwritten.
    const bool ok = ret == Z_STREAM_END && stream.total_out == expected;
    inflateEnd(&stream);
    return ok;
}

// windowBits as zlib takes them: 15 for the zlib format, 15 + 16 for gzip.
bool inflateToString(const std::string& input, std::string& output, size_t maxOutput, int windowBits)
{
    if (!fitsZlib(input.size())) return false;
    z_stream stream{};
    if (inflateInit2(&stream, windowBits) != Z_OK) return false;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = static_cast<uInt>(input.size());
    output.clear();

    // Truncated input ends the loop with Z_BUF_ERROR, since inflate can make no more progress, and
    // so gives false. Text decoded before a failure stays in `output`. Appends never pass
    // `maxOutput`, so the subtraction in the bound check cannot wrap.
    const int ret = runInChunks(
        stream, [&] { return inflate(&stream, Z_NO_FLUSH); },
        [&](const unsigned char* bytes, size_t count) {
            // Checked before appending, so that a hostile stream cannot make
            // the string reserve far beyond the bound before it is refused.
            if (count > maxOutput - output.size()) return false;
            appendBytes(output, bytes, count);
            return true;
        });
    inflateEnd(&stream);
    return ret == Z_STREAM_END;
}

} // namespace

bool compressString(const std::string& input, std::string& output)
{
    return deflateBuffer(input.data(), input.size(), 9, output, nullptr);
}

bool compressStringProgress(const std::string& input, std::string& output,
                            const std::shared_ptr<tl::progress>& progress)
{
    TL_ASSERT(progress != nullptr);
    if (!fitsZlib(input.size())) return false;
    // Steps are estimated from the input size, rounded up: 100000 bytes give (100000 + 32767) /
    // 32768 = 4. deflateBuffer steps once per output chunk, so well-compressed input takes fewer.
    progress->set_steps(static_cast<int>((input.size() + kChunk - 1) / kChunk));
    if (!deflateBuffer(input.data(), input.size(), 9, output, progress.get())) return false;
    progress->mark_complete();
    return true;
}

bool inflateString(const std::string& input, std::string& output, size_t maxOutput)
{
    return inflateToString(input, output, maxOutput, MAX_WBITS);
}

bool inflateGzipString(const std::string& input, std::string& output, size_t maxOutput)
{
    return inflateToString(input, output, maxOutput, MAX_WBITS + 16);
}

bool compressArray(const uint32_t* values, size_t count, std::vector<uint8_t>& output)
{
    return compressArray(values, count, output, true);
}

bool compressArray(const uint32_t* values, size_t count, std::vector<uint8_t>& output, bool best)
{
    // `count` is in elements, so the byte size is checked for wrapping before it is formed.
    if (count > SIZE_MAX / sizeof *values) return false;
    return deflateBuffer(values, count * sizeof *values, best ? 9 : 1, output, nullptr);
}

bool compressArray(const uint16_t* values, size_t count, std::vector<uint8_t>& output, bool best)
{
    if (count > SIZE_MAX / sizeof *values) return false;
    return deflateBuffer(values, count * sizeof *values, best ? 9 : 1, output, nullptr);
}

// The stream does not tell its element count here; the caller must pass the same `count` that was
// compressed.
bool inflateArray(const std::vector<uint8_t>& input, uint32_t* values, size_t count)
{
    return inflateValues(input, values, count);
}

bool inflateArray(const std::vector<uint8_t>& input, uint16_t* values, size_t count)
{
    return inflateValues(input, values, count);
}
