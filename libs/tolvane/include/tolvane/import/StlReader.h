#pragma once
/// Readers of the two STL forms: the ASCII text form (a lexer cutting lines
/// into tokens and a lax, token-driven parser) and the binary form (an
/// 80-byte header, a facet count and 50-byte facets, little-endian).
///
/// Both produce a plain list of `CFace2` triangles in the file's own length
/// unit; welding and edge finding happen afterwards in `MakeMeshObject`.
/// Files are untrusted input: every failure comes back as a result with a
/// message the caller can show, never as an exception or a crash.
///
/// Thread rules: the readers touch only their arguments and the file they
/// read, so different threads may read different files at the same time.
/// The compiled token patterns are shared and only read.

#include "tl/geometry/Primitives.h"
#include "tl/geometry/coordinate_limits.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

class CPolygonModel2;

/// The largest coordinate magnitude either reader accepts (file units). The
/// welding grid of the mesh builder holds coordinates up to about 5.3e6 in
/// 32-bit keys; this bound keeps a file read in inches inside that range
/// after its conversion to millimetres. Larger, infinite or NaN coordinates
/// make the read fail.
constexpr double kStlMaxCoordinate = tl::kMaxCoordinateMM;

// ---------------------------------------------------------------------------
// ASCII STL

/// The kinds of token the ASCII lexer produces.
enum class StlTokenKind
{
    None, ///< nothing matched: a lexing error
    Solid,
    Facet,
    Normal,
    OuterLoop,
    Vertex,
    EndLoop,
    EndFacet,
    EndSolid,
    End,
    Number,
    Word,
};

/// One token of an ASCII STL file.
struct StlToken
{
    StlTokenKind kind = StlTokenKind::None;
    /// The number's value for `Number` (an overflowing number is +/-infinity),
    /// 0.0 otherwise.
    double value = 0.0;
    /// The solid's name for `Solid`, the rest of the line after the word for
    /// `Word`, "Lexing error" for `None`; empty otherwise.
    std::string text;
};

/// Reads an ASCII STL file line by line and holds the part of the current
/// line that is not yet cut into tokens. Owns its file handle; not copyable.
class StlLexer
{
public:
    StlLexer() = default;
    ~StlLexer();
    StlLexer(const StlLexer&) = delete;
    StlLexer& operator=(const StlLexer&) = delete;

    /// Opens the file for reading (shared with other readers) and resets the
    /// line count; false when it does not open.
    bool Open(const std::wstring& path);
    /// Replaces the line buffer with the next line (line feed dropped, every
    /// carriage return removed) and counts it. False at the end of the file,
    /// after a read error and when no file is open.
    bool ReadLine();
    /// No more lines and nothing left in the line buffer.
    bool AtEnd() const;
    /// Closes the file; the destructor does so too.
    void Close();

    /// Lines read since `Open`; the line of the last token cut.
    int GetLineCount() const { return m_lineCount; }
    /// True once reading the file failed (other than by reaching its end).
    bool ReadFailed() const { return m_readFailed; }
    /// The unconsumed rest of the current line.
    std::string_view Remaining() const { return std::string_view(m_line).substr(m_pos); }

private:
    friend bool NextStlToken(StlLexer& lexer, StlToken& token);

    bool FillBuffer();

    std::FILE* m_file = nullptr;
    std::vector<char> m_buffer;
    size_t m_bufferPos = 0;
    size_t m_bufferEnd = 0;
    std::string m_line;
    size_t m_pos = 0;
    int m_lineCount = 0;
    bool m_eof = false;
    bool m_readFailed = false;
};

/// Cuts the next token from the lexer into `token`; false at the end of the
/// input. A text that matches no token pattern gives kind `None` with the
/// text "Lexing error" and leaves the line buffer as it was.
bool NextStlToken(StlLexer& lexer, StlToken& token);

/// Reads the ASCII STL file at `path` (UTF-8 on Linux) and appends one
/// triangle per end-of-facet keyword to `faces`, vertices and normal exactly
/// as read (file units; nothing is normalised or dropped). Returns true when
/// the end of the file was reached without an error. On false `error` holds
/// "ASCII STL Error on line:<n>", a line feed and the message ("Lexing
/// error", "Too many VERTEX entries", "Too many numbers defined", "Number out
/// of range", "Error reading file." or "The file ends inside a facet"), or
/// "Cannot open file for read.", and
/// the triangles appended before the error stay in `faces`.
bool ParseAsciiStl(const std::wstring& path, std::vector<CFace2>& faces, std::wstring& error);

/// True when the file at `path` opens, past white space, with the keyword
/// "solid" (any case), as an ASCII STL does; false when it does not or
/// cannot be read.
bool OpensAsAsciiStl(const std::wstring& path);

/// Parses the file as `ParseAsciiStl` does and, on success, appends one
/// welded mesh object of type 0 (`MakeMeshObject`) to `model`, also when the
/// file holds no facet. On failure returns false with `error` set and leaves
/// `model` untouched. Call on the thread that owns the model.
bool LoadAsciiStl(const std::wstring& path, CPolygonModel2& model, std::wstring& error);

// ---------------------------------------------------------------------------
// Binary STL

/// Outcome of a binary STL read.
struct StlReadResult
{
    /// Empty on success; otherwise the translated failure text.
    std::wstring message;
    /// 1 on success, 0 on failure.
    int success = 0;
    /// True on the failure of bytes that are no STL at all (`kNotAnStlFile`).
    bool notStl = false;
};

/// The failure text of bytes that are no binary STL: a facet count at or
/// above the limit that the bytes could not hold, as four bytes of text read
/// as a count always are.
inline constexpr char kNotAnStlFile[] = "The file is not an STL file.";

/// Reads the binary STL file at `path` into `faces`, which is emptied first
/// and is empty again after any failure. Facets that are degenerate
/// (`CFace2::IsValid` false) are dropped; every kept normal is made unit,
/// recomputed from the vertex order when the stored one is zero or not
/// finite. `faceLimit` bounds the facet count (a count equal to or above it
/// fails at once). A file that holds fewer complete facets than its count
/// promises fails: "Error reading face data." when not even the first facet
/// is complete, else "The file ends before the last of the faces its header
/// counts.". A count at or above the limit fails with "Too many faces in
/// file." when the file is long enough to hold that many facets, else with
/// `kNotAnStlFile`. Other failure messages: "Cannot open file for read.",
/// "Error in STL header.", "Coordinate out of range in face data.".
StlReadResult ReadBinaryStl(const std::wstring& path, std::vector<CFace2>& faces, uint32_t faceLimit);

/// The same for a whole binary STL held in memory, appending to `faces`.
/// Here every counted facet must be present ("Error reading face data."
/// otherwise). On failure `faces` is left as it was before the call.
StlReadResult ReadBinaryStl(std::string_view bytes, std::vector<CFace2>& faces, uint32_t faceLimit);
