/*
 * Writes triangles to a file as binary STL or as text DXF, with CreateFileWriter3d picking the
 * writer by file extension. The order of calls is Open, AddTriangle for each facet, then Close,
 * which completes the file: the STL writer goes back to fill in its header, the DXF writer appends
 * the end markers. A failed write is remembered in m_writeFailed, so Close reports it even when
 * the caller ignored the result of AddTriangle. The destructors call Close too, but its result is
 * lost there.
 */
#include "tl/mesh/FileWriter3d.h"

#include "tl/core/file_utils.h"
#include "tl/core/num_utils.h"
#include "tl/core/str.h"

#include <fmt/format.h>

#include <array>
#include <bit>
#include <cstring>
#include <iterator>
#include <vector>

static_assert(std::endian::native == std::endian::little, "STL values are written as their in-memory bytes");

namespace tl {

namespace {

constexpr size_t kStlHeaderSize = 80;
constexpr size_t kStlFacetSize = 50;
constexpr char kStlTitle[] = "Tolvane Solid";

bool WriteAll(std::FILE* file, const void* bytes, size_t length)
{
    return std::fwrite(bytes, 1, length, file) == length;
}

bool WriteText(std::FILE* file, const std::string& text)
{
    return WriteAll(file, text.data(), text.size());
}

// Lines ended by CR LF whatever the platform's text mode does.
void AppendLines(std::string& out, std::initializer_list<const char*> lines)
{
    for (const char* line : lines) {
        out += line;
        out += "\r\n";
    }
}

// A DXF group code here is the axis digit followed by the corner index, so index 2 writes x, y and
// z under 12, 22 and 32.
void AppendCorner(std::string& out, int index, const Point& p)
{
    fmt::format_to(std::back_inserter(out), " 1{}\r\n{:.6f}\r\n 2{}\r\n{:.6f}\r\n 3{}\r\n{:.6f}\r\n", index,
                   p.x, index, p.y, index, p.z);
}

} // namespace

STLWriter::~STLWriter()
{
    Close();
}

bool STLWriter::Open(const std::wstring& path)
{
    // Finishes a file still in progress; overwriting m_file without this would lose its handle.
    if (m_file != nullptr) Close();
    m_file = openFile(path, "wb");
    m_facetCount = 0;
    m_writeFailed = false;
    if (m_file == nullptr) return false;
    // Holds the place of the 84 bytes (header and facet count) that Close overwrites, since the
    // count is known only then.
    const std::array<unsigned char, kStlHeaderSize + 4> placeholder{};
    // Open still returns true when this write fails; the failure shows up in the result of Close.
    m_writeFailed = !WriteAll(m_file, placeholder.data(), placeholder.size());
    return true;
}

bool STLWriter::AddTriangle(const Point& first, const Point& second, const Point& third, const Point& normal)
{
    if (m_file == nullptr) return false;
    // The loop below fills 4 vectors of 12 bytes, 48 in all; the last 2 of the 50 bytes keep this
    // zero fill.
    std::array<unsigned char, kStlFacetSize> facet{};
    unsigned char* out = facet.data();
    // STL stores the normal ahead of the corners, although it is the last parameter.
    for (const Point* p : {&normal, &first, &second, &third}) {
        const float xyz[3] = {static_cast<float>(p->x), static_cast<float>(p->y), static_cast<float>(p->z)};
        std::memcpy(out, xyz, sizeof(xyz));
        out += sizeof(xyz);
    }
    ++m_facetCount;
    if (!WriteAll(m_file, facet.data(), facet.size())) {
        m_writeFailed = true;
        return false;
    }
    return true;
}

bool STLWriter::Close()
{
    if (m_file == nullptr) return false;
    std::array<unsigned char, kStlHeaderSize + 4> header{};
    std::memcpy(header.data(), kStlTitle, sizeof(kStlTitle) - 1);
    const auto count = static_cast<uint32_t>(m_facetCount);
    std::memcpy(header.data() + kStlHeaderSize, &count, sizeof(count));
    bool ok = !m_writeFailed;
    // Each call stands to the left of "&& ok" so that it runs even after an earlier failure.
    // Turned round, a failed write would skip fclose and leak the handle.
    ok = std::fseek(m_file, 0, SEEK_SET) == 0 && ok;
    ok = WriteAll(m_file, header.data(), header.size()) && ok;
    ok = std::fclose(m_file) == 0 && ok;
    // Makes a second Close, such as the one from the destructor, return false without touching the
    // closed file.
    m_file = nullptr;
    return ok;
}

DXFWriter::~DXFWriter()
{
    Close();
}

bool DXFWriter::Open(const std::wstring& path)
{
    if (m_file != nullptr) Close();
    m_writeFailed = false;
    // Binary mode with explicit CR LF, so the file is the same on every platform.
    m_file = openFile(path, "wb");
    if (m_file == nullptr) return false;

    std::string text;
    AppendLines(text, {"999", "DXF created by Tolvane"});
    AppendLines(text, {"0", "SECTION", "2", "HEADER"});
    AppendLines(text, {"9", "$ACADVER", "1", "AC1006"});
    AppendLines(text, {"9", "$INSBASE", "10", "0.0", "20", "0.0", "30", "0.0"});
    AppendLines(text, {"9", "$EXTMIN", "10", "0.0", "20", "0.0"});
    AppendLines(text, {"9", "$EXTMAX", "10", "1000.0", "20", "1000.0"});
    AppendLines(text, {"0", "ENDSEC"});
    AppendLines(text, {"0", "SECTION", "2", "TABLES"});
    AppendLines(text, {"0", "TABLE", "2", "LTYPE", "70", "1"});
    AppendLines(text, {"0", "LTYPE", "2", "CONTINUOUS", "70", "64", "3", "Solid line", "72", "65", "73", "0",
                       "40", "0.000000"});
    AppendLines(text, {"0", "ENDTAB"});
    AppendLines(text, {"0", "TABLE", "2", "LAYER", "70", "6"});
    AppendLines(text, {"0", "LAYER", "2", "1", "70", "64", "62", "7", "6", "CONTINUOUS"});
    AppendLines(text, {"0", "LAYER", "2", "2", "70", "64", "62", "7", "6", "CONTINUOUS"});
    AppendLines(text, {"0", "ENDTAB"});
    AppendLines(text, {"0", "TABLE", "2", "STYLE", "70", "0"});
    AppendLines(text, {"0", "ENDTAB"});
    AppendLines(text, {"0", "ENDSEC"});
    AppendLines(text, {"0", "SECTION", "2", "BLOCKS", "0", "ENDSEC"});
    AppendLines(text, {"0", "SECTION", "2", "ENTITIES"});
    m_writeFailed = !WriteText(m_file, text);
    return true;
}

// The normal is ignored, as the record written here holds corners only.
bool DXFWriter::AddTriangle(const Point& first, const Point& second, const Point& third, const Point&)
{
    if (m_file == nullptr) return false;
    std::string text;
    // Group 8 names the layer; "2" is one of the layers declared by Open.
    AppendLines(text, {" 0", "3DFACE", " 8", "2"});
    AppendCorner(text, 0, first);
    AppendCorner(text, 1, second);
    AppendCorner(text, 2, third);
    // A 3DFACE has four corners, and repeating the third makes it a triangle.
    AppendCorner(text, 3, third);
    if (!WriteText(m_file, text)) {
        m_writeFailed = true;
        return false;
    }
    return true;
}

bool DXFWriter::Close()
{
    if (m_file == nullptr) return false;
    std::string text;
    // Ends the ENTITIES section that Open left open for the triangles.
    AppendLines(text, {"0", "ENDSEC", "0", "EOF"});
    bool ok = !m_writeFailed;
    ok = WriteText(m_file, text) && ok;
    ok = std::fclose(m_file) == 0 && ok;
    m_file = nullptr;
    return ok;
}

// Only creates the writer; the caller still has to call Open. An unknown extension gives an empty
// pointer.
std::shared_ptr<FileWriter3d> CreateFileWriter3d(const std::wstring& path)
{
    std::wstring name = path;
    stripWhitespace(name);
    // The shortest name with a dot and a three-letter extension has four characters, as in ".stl".
    if (name.size() < 4) return {};

    std::wstring extension;
    size_t start = 0;
    // Keeps the last non-empty piece between dots: "part.v2.STL" gives "STL", and "part.stl."
    // still gives "stl". A name without a dot is taken whole.
    while (start <= name.size()) {
        const size_t dot = name.find(L'.', start);
        const size_t end = dot == std::wstring::npos ? name.size() : dot;
        if (end > start) extension = name.substr(start, end - start);
        if (dot == std::wstring::npos) break;
        start = dot + 1;
    }
    if (extension.empty()) return {};
    toLower(extension);
    if (extension == L"stl") return std::make_shared<STLWriter>();
    if (extension == L"dxf") return std::make_shared<DXFWriter>();
    return {};
}

} // namespace tl
