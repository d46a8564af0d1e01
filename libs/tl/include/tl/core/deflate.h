#pragma once
/// Whole-buffer compression and inflation in the zlib format (RFC 1950
/// framing around RFC 1951 deflate data with the Adler-32 trailer), level 9
/// unless stated. Inputs and outputs must each stay below 4 GiB; larger ones
/// give false. Every helper reports failure by returning false and never
/// throws. Each call owns its own state, so several threads may call them at
/// once on different buffers.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tl {
class progress;
}

/// The default bound on what inflateString may produce (1 GiB), so that a
/// small corrupt or hostile file cannot expand without limit.
constexpr size_t kDefaultInflateLimit = size_t{1} << 30;
/// The bound for the text of a job file (256 MiB): far above any real job,
/// low enough that a hostile file cannot exhaust memory while it inflates.
/// The job file reader passes it to inflateString.
constexpr size_t kJobFileInflateLimit = size_t{256} << 20;

/// Replaces `output` with the zlib stream of `input`. False when the stream
/// could not be completed (`output` is untouched when the compressor could
/// not even start).
bool compressString(const std::string& input, std::string& output);
/// As compressString, stepping `progress` once per 32 KiB of output against
/// ceil(input size / 32 KiB) steps and marking it complete on success. When
/// the node is killed it stops, empties `output` and returns false. Another
/// thread may kill the node meanwhile; `progress` must not be null.
bool compressStringProgress(const std::string& input, std::string& output,
                            const std::shared_ptr<tl::progress>& progress);
/// Replaces `output` with the bytes of the zlib stream in `input`; bytes
/// after the end of the stream are ignored. False for a corrupt or truncated
/// stream, or when the output would grow past `maxOutput` bytes; `output`
/// then holds a partial result.
/// The output never holds more than `maxOutput` bytes: the bound is checked
/// before each chunk is appended.
bool inflateString(const std::string& input, std::string& output, size_t maxOutput = kDefaultInflateLimit);
/// As inflateString for a gzip stream (RFC 1952, as in .gz and .svgz files)
/// instead of the zlib format; only the first member is inflated.
bool inflateGzipString(const std::string& input, std::string& output, size_t maxOutput);

/// Replaces `output` with the zlib stream of the `count` values' bytes
/// (little-endian) at level 9. The count is not stored.
bool compressArray(const uint32_t* values, size_t count, std::vector<uint8_t>& output);
/// The same at level 9 when `best`, else level 1.
bool compressArray(const uint32_t* values, size_t count, std::vector<uint8_t>& output, bool best);
bool compressArray(const uint16_t* values, size_t count, std::vector<uint8_t>& output, bool best);
/// Inflates `input` into `count` values at `values`; true only when the
/// stream ends after exactly that many bytes. On false `values` may hold a
/// partial result.
bool inflateArray(const std::vector<uint8_t>& input, uint32_t* values, size_t count);
bool inflateArray(const std::vector<uint8_t>& input, uint16_t* values, size_t count);
