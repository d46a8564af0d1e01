/*
 * Reads text and binary STL into lists of triangles. For text, ParseAsciiStl pulls tokens from
 * NextStlToken, which matches patterns against the current line of a StlLexer and asks it for the
 * next line when that one is used up; LoadAsciiStl turns the finished list into a model object.
 * For binary data, two ReadBinaryStl overloads, one for a file and one for bytes in memory, share
 * decodeFacet and test the facet count from the header before they reserve memory for it. Errors
 * come back as return values with a message.
 */
#include "tolvane/import/StlReader.h"

#include "tolvane/model/MeshBuilder.h"
#include "tolvane/model/PolygonModel2.h"

#include "tl/core/file_utils.h"
#include "tl/core/memory_hints.h"
#include "tl/core/str.h"
#include "tl/core/translate.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <regex>
#include <utility>

#include <sys/stat.h>

namespace {

// ---------------------------------------------------------------------------
// ASCII lexer

bool isBlank(char c)
{
    // A fixed set instead of std::isspace, which depends on the locale and is undefined for
    // negative char values.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// These are the characters a number pattern can begin with. A leading plus is not among them, and
// std::from_chars does not take one either.
bool startsNumber(char c)
{
    return c == '-' || c == '.' || (c >= '0' && c <= '9');
}

struct TokenPattern
{
    StlTokenKind kind;
    // Lower-case first letter of a keyword, so that patterns which cannot
    // match are skipped without running the expression; 0 for the others.
    char first;
    std::regex expression;
};

// The first pattern that matches wins, so the order matters. "end" would match the start of
// "endloop" and must come after the longer keywords; the integer pattern would take just the 1 of
// "1.5e3" and must come after the other two number patterns; the word pattern would swallow
// keywords and numbers alike and comes last. The table is built once, on first use.
const std::vector<TokenPattern>& tokenPatterns()
{
    static const std::vector<TokenPattern> patterns = [] {
        constexpr auto flags = std::regex::ECMAScript | std::regex::icase | std::regex::optimize;
        struct Source
        {
            StlTokenKind kind;
            char first;
            const char* text;
        };
        const Source sources[] = {
            {StlTokenKind::Solid, 's', "^solid"},
            {StlTokenKind::Facet, 'f', "^facet"},
            {StlTokenKind::Normal, 'n', "^normal"},
            {StlTokenKind::OuterLoop, 'o', "^outer[ \\t]loop"},
            {StlTokenKind::Vertex, 'v', "^vertex"},
            {StlTokenKind::EndLoop, 'e', "^endloop"},
            {StlTokenKind::EndFacet, 'e', "^endfacet"},
            {StlTokenKind::EndSolid, 'e', "^endsolid"},
            {StlTokenKind::End, 'e', "^end"},
            {StlTokenKind::Number, 0, "^-?[0-9]*\\.[0-9]+[eE][+\\-]?[0-9]+"},
            {StlTokenKind::Number, 0, "^-?[0-9]*\\.[0-9]+"},
            {StlTokenKind::Number, 0, "^-?[0-9]+"},
            {StlTokenKind::Word, 0, "^[a-zA-Z_0-9\\+=/\\.\\\\-]+"},
        };
        std::vector<TokenPattern> out;
        for (const Source& s : sources) out.push_back({s.kind, s.first, std::regex(s.text, flags)});
        return out;
    }();
    return patterns;
}

// std::regex recurses once per matched character, so it only ever sees this
// many characters of a line; a number about as long is a lexing error and a
// longer word is matched window by window.
constexpr size_t kMatchWindow = 256;

// Returns the length of the match at `begin`, or 0 for none. No pattern can match an empty string,
// so 0 is unambiguous. The match object is kept per thread so that its storage is reused between
// calls.
size_t matchAt(const TokenPattern& pattern, const char* begin, const char* end)
{
    thread_local std::cmatch m;
    if (!std::regex_search(begin, end, m, pattern.expression, std::regex_constants::match_continuous))
        return 0;
    return static_cast<size_t>(m.length(0));
}

// ---------------------------------------------------------------------------
// Binary reader

constexpr size_t kHeaderSize = 84;
// Twelve floats of four bytes, the normal and three corners, make 48; the last two bytes are
// skipped over by the readers.
constexpr size_t kFacetSize = 50;
constexpr size_t kFacetsPerChunk = 4096;

// Puts the number together from its lowest byte up, so neither the byte order of the machine nor
// the alignment of `p` matters: bytes 1, 2, 0, 0 give 1 + 2 * 256 = 513. The casts come before the
// shifts because a byte promoted to int could overflow when shifted by 24.
uint32_t readU32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

Pointf readPointf(const unsigned char* p)
{
    return {std::bit_cast<float>(readU32(p)), std::bit_cast<float>(readU32(p + 4)),
            std::bit_cast<float>(readU32(p + 8))};
}

bool inRange(const Pointf& p)
{
    // Written so that NaN fails too.
    return std::fabs(p.x) <= kStlMaxCoordinate && std::fabs(p.y) <= kStlMaxCoordinate &&
           std::fabs(p.z) <= kStlMaxCoordinate;
}

bool isFinite(const Pointf& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Makes a stored normal unit length in single precision. A normal whose float
// squares would overflow or underflow is measured in double instead, so that a
// huge or tiny normal keeps its direction rather than collapsing to zero.
// False when the normal gives no direction (zero or not finite).
bool makeStoredNormalUnit(Pointf& n)
{
    if (!isFinite(n) || n == Pointf()) return false;
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (std::isfinite(length) && length >= 1e-18f) {
        n = Pointf(n.x / length, n.y / length, n.z / length);
        return true;
    }
    // For a normal of (1e-30, 0, 0) the float square underflows to 0, so the length above is
    // useless. In double the square is 1e-60, the length 1e-30 and the result (1, 0, 0).
    const double x = n.x, y = n.y, z = n.z;
    const double dlength = std::sqrt(x * x + y * y + z * z);
    n = Pointf(static_cast<float>(x / dlength), static_cast<float>(y / dlength),
               static_cast<float>(z / dlength));
    return true;
}

// Dropped costs one triangle and reading goes on without a report; OutOfRange makes both binary
// readers give up the whole import.
enum class FacetOutcome
{
    Kept,
    Dropped,
    OutOfRange,
};

// Expects 48 readable bytes at `p`: the normal at 0 and the corners at 12, 24 and 36. The range
// check covers the corners but not the stored normal, which merely has to give a direction.
FacetOutcome decodeFacet(const unsigned char* p, std::vector<CFace2>& faces)
{
    Pointf normal = readPointf(p);
    const Pointf a = readPointf(p + 12);
    const Pointf b = readPointf(p + 24);
    const Pointf c = readPointf(p + 36);
    if (!inRange(a) || !inRange(b) || !inRange(c)) return FacetOutcome::OutOfRange;

    CFace2 face{Point(a), Point(b), Point(c), Point(normal)};
    if (!face.IsValid()) return FacetOutcome::Dropped;

    if (!makeStoredNormalUnit(normal)) {
        // The stored normal gives no direction, so it is worked out from the corners,
        // counter-clockwise seen from outside. Corners (0,0,0), (1,0,0), (0,1,0) give (-1,1,0) x
        // (-1,0,0) = (0,0,1).
        const Pointf cross = (c - b).Cross(a - b);
        const double x = cross.x, y = cross.y, z = cross.z;
        const double length = std::sqrt(x * x + y * y + z * z);
        // Written as a negation so that a NaN length is dropped as well as a zero one.
        if (!(length > 0.0)) return FacetOutcome::Dropped;
        normal = Pointf(static_cast<float>(x / length), static_cast<float>(y / length),
                        static_cast<float>(z / length));
        if (!(normal.Length() > 1e-5)) return FacetOutcome::Dropped;
    }
    // The face was built with the normal as stored; the unit normal replaces it here.
    face.Normal() = normal;
    faces.push_back(face);
    return FacetOutcome::Kept;
}

// Takes the untranslated text, since the translation is looked up here.
StlReadResult failure(const char* message)
{
    StlReadResult result;
    result.message = GetTranslatedText(message);
    result.success = 0;
    return result;
}

StlReadResult success()
{
    StlReadResult result;
    result.success = 1;
    return result;
}

const char* const kHeaderError = "Error in STL header.";
const char* const kTooManyFaces = "Too many faces in file.";
const char* const kFaceDataError = "Error reading face data.";
const char* const kOutOfRange = "Coordinate out of range in face data.";
const char* const kTruncated = "The file ends before the last of the faces its header counts.";

// A facet count at or above the limit: a binary STL that large when the
// bytes hold every counted facet, else no STL at all (four bytes of text
// read as a count give well over a hundred million).
StlReadResult tooManyFaces(uint64_t count, uint64_t size)
{
    // The first test keeps the unsigned subtraction from wrapping. For a count of 1000, a file of
    // 50084 bytes holds (50084 - 84) / 50 = 1000 facets and is reported as too large; one byte
    // less holds 999 and is reported as no STL.
    if (size >= kHeaderSize && (size - kHeaderSize) / kFacetSize >= count) return failure(kTooManyFaces);
    StlReadResult result = failure(kNotAnStlFile);
    result.notStl = true;
    return result;
}

} // namespace

// ---------------------------------------------------------------------------
// StlLexer

StlLexer::~StlLexer()
{
    Close();
}

// A lexer can be opened again: the previous file is closed and the whole reading state reset,
// while the buffer keeps its memory.
bool StlLexer::Open(const std::wstring& path)
{
    Close();
    m_file = openFile(path, "rb");
    if (!m_file) return false;
    m_line.clear();
    m_pos = 0;
    m_lineCount = 0;
    m_eof = false;
    m_readFailed = false;
    m_bufferPos = 0;
    m_bufferEnd = 0;
    return true;
}

// Call this only when the buffer is used up, as its content is overwritten. End of file and a read
// error both set m_eof; m_readFailed tells them apart.
bool StlLexer::FillBuffer()
{
    if (m_buffer.empty()) m_buffer.resize(1 << 16);
    m_bufferPos = 0;
    m_bufferEnd = std::fread(m_buffer.data(), 1, m_buffer.size(), m_file);
    if (m_bufferEnd > 0) return true;
    m_eof = true;
    if (std::ferror(m_file)) m_readFailed = true;
    return false;
}

// Puts the next line together, from several buffer fills if need be. m_eof is set when a read
// brings nothing, so a last line without a line feed still counts: for "a", line feed, "b" the
// second call appends "b", finds the end and returns true, and the third returns false.
bool StlLexer::ReadLine()
{
    if (!m_file || m_eof) return false;
    m_line.clear();
    m_pos = 0;
    for (;;) {
        if (m_bufferPos == m_bufferEnd && !FillBuffer()) break;
        const char* const start = m_buffer.data() + m_bufferPos;
        const size_t length = m_bufferEnd - m_bufferPos;
        const auto* feed = static_cast<const char*>(std::memchr(start, '\n', length));
        if (feed) {
            m_line.append(start, feed);
            m_bufferPos += static_cast<size_t>(feed - start) + 1;
            break;
        }
        m_line.append(start, length);
        m_bufferPos = m_bufferEnd;
    }
    // What was gathered before a read error may be part of a line, so it is not handed out as one.
    if (m_readFailed) return false;
    if (m_lineCount < INT_MAX) ++m_lineCount;
    eraseChar(m_line, '\r');
    while (!m_line.empty() && isBlank(m_line.back())) m_line.pop_back();
    return true;
}

// Both halves are needed: m_eof can already be set while the last line still has unread
// characters.
bool StlLexer::AtEnd() const
{
    return (!m_file || m_eof) && m_pos >= m_line.size();
}

void StlLexer::Close()
{
    if (m_file) std::fclose(m_file);
    // Cleared so that a second Close, such as the destructor's after an explicit one, does
    // nothing.
    m_file = nullptr;
}

// False means that no token is left, either at the end or after a read error, so the caller has to
// ask ReadFailed. A lexing error returns true with kind None and the message in `text`; the
// position does not move, so another call would meet the same characters again.
bool NextStlToken(StlLexer& lexer, StlToken& token)
{
    token.kind = StlTokenKind::None;
    token.value = 0.0;
    token.text.clear();

    auto trimBuffer = [&lexer] {
        while (lexer.m_pos < lexer.m_line.size() && isBlank(lexer.m_line[lexer.m_pos])) ++lexer.m_pos;
        while (lexer.m_pos < lexer.m_line.size() && isBlank(lexer.m_line.back())) lexer.m_line.pop_back();
    };
    trimBuffer();
    // Passes over blank lines. The patterns see one line at a time, so a token cannot run across a
    // line break.
    while (lexer.m_pos >= lexer.m_line.size()) {
        if (!lexer.ReadLine()) return false;
        trimBuffer();
        if (lexer.m_pos < lexer.m_line.size()) break;
        if (lexer.AtEnd()) return false;
    }

    const char* const begin = lexer.m_line.data() + lexer.m_pos;
    const char* const end = lexer.m_line.data() + lexer.m_line.size();
    const size_t available = static_cast<size_t>(end - begin);
    const char first = asciiLower(*begin);

    for (const TokenPattern& pattern : tokenPatterns()) {
        if (pattern.first != 0 && pattern.first != first) continue;
        if (pattern.kind == StlTokenKind::Number && !startsNumber(first)) continue;

        if (pattern.kind == StlTokenKind::Number) {
            // A number cut by the window could go on past it (more digits or
            // an exponent), so a match reaching near the cut is refused.
            const size_t window = std::min(available, kMatchWindow);
            const size_t length = matchAt(pattern, begin, begin + window);
            if (length == 0) continue;
            // The two spare characters allow for an exponent cut in the middle: with "e+" at the
            // end of the 256, the shorter pattern still matches 254. The break leaves the pattern
            // loop and ends in the lexing error.
            if (window < available && length + 2 >= window) break;
            double value = 0.0;
            const auto [ptr, ec] = std::from_chars(begin, begin + length, value);
            if (ec == std::errc::result_out_of_range) {
                // std::from_chars leaves `value` untouched when the number does not fit, so
                // infinity takes its place and the range check in ParseAsciiStl decides.
                value = *begin == '-' ? -std::numeric_limits<double>::infinity()
                                      : std::numeric_limits<double>::infinity();
            } else if (ec != std::errc() || ptr != begin + length) {
                break;
            }
            token.kind = StlTokenKind::Number;
            token.value = value;
            lexer.m_pos += length;
            return true;
        }

        if (pattern.kind == StlTokenKind::Word) {
            size_t length = 0;
            for (;;) {
                // A word of 600 characters ending the line is matched as 256, 256 and 88. The last
                // part fills its window, so one more round runs with an empty window, matches 0
                // and stops the loop.
                const size_t window = std::min(available - length, kMatchWindow);
                const size_t part = matchAt(pattern, begin + length, begin + length + window);
                length += part;
                if (part < window || part == 0) break;
            }
            if (length == 0) continue;
            token.kind = StlTokenKind::Word;
            token.text.assign(begin + length, end);
            // The rest of the line goes with the word, so keywords or numbers after it give no
            // tokens.
            lexer.m_pos = lexer.m_line.size();
            return true;
        }

        const size_t length = matchAt(pattern, begin, begin + std::min(available, kMatchWindow));
        if (length == 0) continue;
        token.kind = pattern.kind;
        // What follows "solid" is free text that may itself contain keywords or numbers, so it is
        // taken whole instead of being split into tokens.
        if (pattern.kind == StlTokenKind::Solid) {
            token.text.assign(begin + length, end);
            lexer.m_pos = lexer.m_line.size();
        } else {
            lexer.m_pos += length;
        }
        return true;
    }

    token.kind = StlTokenKind::None;
    token.text = "Lexing error";
    return true;
}

// ---------------------------------------------------------------------------
// ParseAsciiStl

bool ParseAsciiStl(const std::wstring& path, std::vector<CFace2>& faces, std::wstring& error)
{
    // Works as a small state machine: keywords select a slot, numbers fill its x, y and z in turn,
    // and "endfacet" turns the slots into a face. On failure `faces` may keep the facets read so
    // far, so the caller has to discard them, as LoadAsciiStl does with its local list.
    StlLexer lexer;
    if (!lexer.Open(path)) {
        error = L"Cannot open file for read.";
        return false;
    }
    auto fail = [&](const std::string& message) {
        error = L"ASCII STL Error on line:" + std::to_wstring(lexer.GetLineCount()) + L"\n" + toWide(message);
        return false;
    };

    // Slots 0 to 3 take vertices, slot 4 the normal; -1 selects none.
    Point slots[5];
    // In a usual facet this goes to -1 at "facet", 4 at "normal", back to -1 at "outer loop", then
    // 0, 1 and 2 at the three vertices.
    int slot = 0;
    int coordinate = 0;
    // A file cut short inside a facet is not the part its author made.
    bool inFacet = false;
    StlToken token;
    while (NextStlToken(lexer, token)) {
        switch (token.kind) {
        case StlTokenKind::Facet:
            slot = -1;
            coordinate = 0;
            inFacet = true;
            break;
        case StlTokenKind::Normal:
            slot = 4;
            coordinate = 0;
            break;
        case StlTokenKind::OuterLoop:
            slot = -1;
            break;
        case StlTokenKind::Vertex:
            // A vertex straight after the normal, without an outer loop between, would select slot
            // 5, past the end of the array.
            if (slot + 1 > 4) return fail("Too many VERTEX entries");
            ++slot;
            coordinate = 0;
            break;
        case StlTokenKind::EndFacet:
            faces.emplace_back(slots[0], slots[1], slots[2], slots[4]);
            inFacet = false;
            break;
        case StlTokenKind::Number:
            // The count runs even while no slot is selected, so a fourth number straight after
            // "facet" fails too.
            if (coordinate > 2) return fail("Too many numbers defined");
            // A number while no slot is selected (straight after a facet or
            // outer-loop keyword) belongs to nothing and is skipped.
            if (slot >= 0) {
                // The limit applies to normals as well as vertices, unlike in decodeFacet.
                if (!(std::fabs(token.value) <= kStlMaxCoordinate)) return fail("Number out of range");
                double* const target[3] = {&slots[slot].x, &slots[slot].y, &slots[slot].z};
                *target[coordinate] = token.value;
            }
            ++coordinate;
            break;
        case StlTokenKind::None:
            return fail(token.text);
        // These carry no geometry. Several solids in one file therefore end up in one list, and a
        // missing "endsolid" is no error.
        case StlTokenKind::Solid:
        case StlTokenKind::EndLoop:
        case StlTokenKind::EndSolid:
        case StlTokenKind::End:
        case StlTokenKind::Word:
            break;
        }
    }
    // Asked before `inFacet`, since a read error inside a facet would otherwise be reported as a
    // file cut short.
    if (lexer.ReadFailed()) return fail("Error reading file.");
    if (inFacet) return fail("The file ends inside a facet");
    return true;
}

// Looks at the first word alone, after leading blanks and in either case. It is a hint and no
// proof, because the free text at the start of a binary STL may begin with "solid" too.
bool OpensAsAsciiStl(const std::wstring& path)
{
    std::FILE* file = openFile(path, "rb");
    if (!file) return false;
    int c = 0;
    while ((c = std::fgetc(file)) != EOF && isBlank(static_cast<char>(c))) {}
    bool solid = true;
    for (const char expected : std::string_view("solid")) {
        // EOF is tested before the cast, which would turn it into an ordinary character.
        if (c == EOF || asciiLower(static_cast<char>(c)) != expected) {
            solid = false;
            break;
        }
        c = std::fgetc(file);
    }
    std::fclose(file);
    return solid;
}

// The model is touched only after the whole file has been parsed.
bool LoadAsciiStl(const std::wstring& path, CPolygonModel2& model, std::wstring& error)
{
    std::vector<CFace2> faces;
    if (!ParseAsciiStl(path, faces, error)) return false;
    model.AddObject(MakeMeshObject(tlPolygonObject::TYPE_NORMAL, std::move(faces)));
    return true;
}

// ---------------------------------------------------------------------------
// ReadBinaryStl

StlReadResult ReadBinaryStl(const std::wstring& path, std::vector<CFace2>& faces, uint32_t faceLimit)
{
    // This overload replaces the content of `faces`, and a failed read leaves it empty; the one
    // for bytes in memory appends.
    faces.clear();
    std::FILE* file = openFile(path, "rb");
    if (!file) return failure("Cannot open file for read.");
    // Closes the file on every return below.
    struct Closer
    {
        std::FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{file};

    unsigned char header[kHeaderSize];
    if (std::fread(header, 1, kHeaderSize, file) != kHeaderSize) return failure(kHeaderError);
    const uint32_t count = readU32(header + 80);
    struct stat st;
    // The size is trusted for regular files alone; a pipe, for example, has no length to compare
    // with.
    const bool sized = fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0;
    const uint64_t size = sized ? static_cast<uint64_t>(st.st_size) : 0;
    // A stream of unknown length is judged by its count alone.
    if (count >= faceLimit) return sized ? tooManyFaces(count, size) : failure(kTooManyFaces);

    // The count comes from the file: reserve no more than the file can hold.
    uint64_t reserve = count;
    if (sized) {
        // A header that counts 1000000 facets in a file of 1084 bytes gets room for (1084 - 84) /
        // 50 = 20.
        const uint64_t present = size > kHeaderSize ? (size - kHeaderSize) / kFacetSize : 0;
        reserve = std::min<uint64_t>(reserve, present);
    } else {
        reserve = std::min<uint64_t>(reserve, kFacetsPerChunk);
    }
    faces.reserve(static_cast<size_t>(reserve));
    tl::AdviseLargePages(faces.data(), faces.capacity() * sizeof(CFace2));

    std::vector<unsigned char> buffer(kFacetsPerChunk * kFacetSize);
    uint32_t done = 0;
    while (done < count) {
        // With 5000 facets the first round asks for 4096 and the second for 904. Bytes after the
        // last counted facet are not read.
        const size_t want = std::min<size_t>(kFacetsPerChunk, count - done);
        const size_t got = std::fread(buffer.data(), 1, want * kFacetSize, file);
        if (std::ferror(file)) {
            faces.clear();
            return failure(kFaceDataError);
        }
        // The read counts bytes, so it may stop inside a facet; the division leaves out such a
        // partial one.
        const size_t complete = got / kFacetSize;
        for (size_t i = 0; i < complete; ++i) {
            if (decodeFacet(buffer.data() + i * kFacetSize, faces) == FacetOutcome::OutOfRange) {
                faces.clear();
                return failure(kOutOfRange);
            }
        }
        done += static_cast<uint32_t>(complete);
        if (complete < want) {
            // A file cut short is not the part its author made: opening the
            // facets that came through would machine an incomplete part.
            faces.clear();
            // `done` already includes this chunk, so 0 means that not one whole facet was read.
            return failure(done == 0 ? kFaceDataError : kTruncated);
        }
    }
    return success();
}

// Appends to `faces`, and a coordinate out of range takes the list back to its former size. All
// bytes are at hand, so a count they cannot hold is refused before anything is reserved or
// decoded.
StlReadResult ReadBinaryStl(std::string_view bytes, std::vector<CFace2>& faces, uint32_t faceLimit)
{
    if (bytes.size() < kHeaderSize) return failure(kHeaderError);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const uint32_t count = readU32(data + 80);
    if (count >= faceLimit) return tooManyFaces(count, bytes.size());
    if ((bytes.size() - kHeaderSize) / kFacetSize < count) return failure(kFaceDataError);

    const size_t before = faces.size();
    faces.reserve(before + count);
    tl::AdviseLargePages(faces.data() + before, size_t(count) * sizeof(CFace2));
    for (uint32_t i = 0; i < count; ++i) {
        if (decodeFacet(data + kHeaderSize + size_t(i) * kFacetSize, faces) == FacetOutcome::OutOfRange) {
            faces.resize(before);
            return failure(kOutOfRange);
        }
    }
    return success();
}
