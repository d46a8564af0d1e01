#include "tolvane/import/ObjModelReader.h"

#include "tolvane/model/PolygonModel2.h"
#include "tolvane/model/PolygonObject.h"

#include "tl/core/assert.h"
#include "tl/core/file_utils.h"
#include "tl/core/num_utils.h"
#include "tl/core/str.h"

#include <charconv>
#include <climits>
#include <sstream>
#include <string_view>
#include <system_error>

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The characters of a group name, a vertex coordinate and a face's vertex
// reference (a/vt/vn).
bool isGroupNameChar(char c)
{
    return isDigit(c) || isAsciiLetter(c) || c == '_' || c == '.' || c == '-' || c == '+' || c == ':';
}

bool isCoordinateChar(char c)
{
    return isDigit(c) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
}

bool isReferenceChar(char c)
{
    return isDigit(c) || c == '/';
}

// The lines are scanned by hand rather than matched with regular
// expressions: those recurse per character, so they could only be given a
// line of bounded length, and a longer line was skipped or cut unseen.
// Each scan reads its token from `at` and moves `at` past it.
template <typename Accepts>
std::string_view scanRun(std::string_view line, size_t& at, Accepts accepts)
{
    const size_t start = at;
    while (at < line.size() && accepts(line[at])) ++at;
    return line.substr(start, at - start);
}

// True when at least one white-space character was skipped.
bool skipSpaces(std::string_view line, size_t& at)
{
    return !scanRun(line, at, isSpace).empty();
}

// The leading number of the text, as the C library's string-to-double reads
// it but without its locale; false where that would have thrown (no number,
// or out of the double range).
bool toDouble(const std::string& text, double& value)
{
    const char* p = text.data();
    const char* end = p + text.size();
    while (p != end && isSpace(*p)) ++p;
    if (p != end && *p == '+') {
        ++p;
        if (p != end && (*p == '+' || *p == '-')) return false;
    }
    const auto result = std::from_chars(p, end, value);
    return result.ec == std::errc();
}

// The leading integer (optional sign, then digits), as the C library's
// string-to-int reads it; false where that would have thrown.
bool toInt(const std::string& text, int64_t& value)
{
    size_t i = 0;
    while (i < text.size() && isSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size() || !isDigit(text[i])) return false;
    int64_t v = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        v = v * 10 + (text[i] - '0');
        if (v > static_cast<int64_t>(INT_MAX) + 1) return false;
    }
    v = negative ? -v : v;
    if (v > INT_MAX || v < INT_MIN) return false;
    value = v;
    return true;
}

// A 1-based vertex number as a 0-based index into the vertices read so far.
bool toIndex(const std::string& text, size_t vertexCount, int32_t& index)
{
    int64_t number = 0;
    if (!toInt(text, number)) return false;
    const int64_t i = number - 1;
    if (i < 0 || i >= static_cast<int64_t>(vertexCount)) return false;
    index = static_cast<int32_t>(i);
    return true;
}

// The three runs of `accepts` that follow the line's first letter, each
// after white space; the third may be empty. False when the first two are
// not there; `at` ends past the third.
template <typename Accepts>
bool scanThreeRuns(std::string_view line, size_t& at, Accepts accepts, std::string (&runs)[3])
{
    at = 1;
    for (int k = 0; k < 3; ++k) {
        if (!skipSpaces(line, at)) return false;
        runs[k] = scanRun(line, at, accepts);
        if (k < 2 && runs[k].empty()) return false;
    }
    return true;
}

// "g name": one name of letters, digits and "_.-+:", nothing after it.
void parseGroup(ObjModel& model, ObjCurrentGroup& current, std::string_view line)
{
    size_t at = 1;
    if (!skipSpaces(line, at)) return;
    const std::string name(scanRun(line, at, isGroupNameChar));
    skipSpaces(line, at);
    if (name.empty() || at != line.size()) return;
    for (; current.groupsIndexed < model.groups.size(); ++current.groupsIndexed)
        current.indexByName.emplace(model.groups[current.groupsIndexed].name,
                                    static_cast<int>(current.groupsIndexed));
    const auto [found, added] = current.indexByName.emplace(name, static_cast<int>(model.groups.size()));
    if (added) {
        model.groups.push_back(ObjGroup{name, {}, {}});
        current.groupsIndexed = model.groups.size();
    }
    current.name = name;
    current.index = found->second;
}

// "v x y z": exactly three coordinates, nothing after them.
void parseVertex(ObjModel& model, std::string_view line)
{
    size_t at = 0;
    std::string coordinate[3];
    if (!scanThreeRuns(line, at, isCoordinateChar, coordinate)) return;
    skipSpaces(line, at);
    if (at != line.size()) return;
    Point p;
    if (!toDouble(coordinate[0], p.x) || !toDouble(coordinate[1], p.y) || !toDouble(coordinate[2], p.z))
        return;
    model.vertices.push_back(p);
}

// "f a b c ...": the first three vertex references make the triangle; the
// rest of the line, whatever it holds, is not read.
void parseFace(ObjModel& model, const ObjCurrentGroup& current, std::string_view line)
{
    size_t at = 0;
    std::string reference[3];
    if (!scanThreeRuns(line, at, isReferenceChar, reference)) return;
    if (line.find_first_of("\r\n", at) != std::string_view::npos) return;
    int32_t index[3];
    for (int k = 0; k < 3; ++k) {
        const size_t slash = reference[k].find('/');
        if (slash != std::string::npos) reference[k].erase(slash);
        if (!toIndex(reference[k], model.vertices.size(), index[k])) return;
    }
    TL_ASSERT(current.index >= 0 && static_cast<size_t>(current.index) < model.groups.size());
    model.groups[static_cast<size_t>(current.index)].triangles.emplace_back(index[0], index[1], index[2]);
}

void parsePolyline(ObjModel& model, const ObjCurrentGroup& current, const std::string& line)
{
    std::vector<int32_t> indices;
    size_t i = 1;
    while (i < line.size()) {
        while (i < line.size() && isSpace(line[i])) ++i;
        const size_t start = i;
        while (i < line.size() && !isSpace(line[i])) ++i;
        if (i == start) continue;
        int32_t index = 0;
        if (toIndex(line.substr(start, i - start), model.vertices.size(), index)) indices.push_back(index);
    }
    if (indices.empty()) return;
    TL_ASSERT(current.index >= 0 && static_cast<size_t>(current.index) < model.groups.size());
    model.groups[static_cast<size_t>(current.index)].polylines.push_back(std::move(indices));
}

} // namespace

bool ReadObjLine(std::istream& in, std::string& line)
{
    using traits = std::istream::traits_type;
    line.clear();
    std::streambuf* buffer = in.rdbuf();
    if (buffer == nullptr) return false;
    int c = buffer->sbumpc();
    if (traits::eq_int_type(c, traits::eof())) {
        in.setstate(std::ios::eofbit);
        return false;
    }
    while (!traits::eq_int_type(c, traits::eof())) {
        if (c == '\n') return true;
        if (c == '\r') {
            if (buffer->sgetc() == '\n') buffer->sbumpc();
            return true;
        }
        line.push_back(traits::to_char_type(c));
        c = buffer->sbumpc();
    }
    in.setstate(std::ios::eofbit);
    return true;
}

void ParseObjLine(ObjModel& model, ObjCurrentGroup& current, std::string line)
{
    stripWhitespace(line);
    if (line.empty()) return;
    switch (line[0]) {
    case '#':
        return;
    case 'g':
    case 'G':
        parseGroup(model, current, line);
        return;
    case 'v':
    case 'V':
        parseVertex(model, line);
        return;
    case 'f':
    case 'F':
        parseFace(model, current, line);
        return;
    case 'l':
    case 'L':
        parsePolyline(model, current, line);
        return;
    default:
        return;
    }
}

bool ReadObjModel(ObjModel& model, const std::string& path)
{
    model.vertices.clear();
    model.groups.clear();
    std::string text;
    if (!readFile(path, text)) return false;
    std::istringstream in(std::move(text));
    model.groups.push_back(ObjGroup{"DEFAULT", {}, {}});
    ObjCurrentGroup current;
    std::string line;
    while (ReadObjLine(in, line)) ParseObjLine(model, current, line);
    return true;
}

std::shared_ptr<CPolygonModel2> BuildObjPolygonModel(const ObjModel& model)
{
    std::shared_ptr<CPolygonModel2> result;
    const auto vertex = [&model](int32_t index) { return model.vertices[static_cast<size_t>(index)]; };
    const auto valid = [&model](int32_t index) {
        return index >= 0 && static_cast<size_t>(index) < model.vertices.size();
    };
    for (const ObjGroup& group : model.groups) {
        std::vector<CFace2> triangles;
        triangles.reserve(group.triangles.size());
        for (const IndexTriangle& t : group.triangles) {
            if (!valid(t.a) || !valid(t.b) || !valid(t.c)) continue;
            const Point p0 = vertex(t.a);
            const Point p1 = vertex(t.b);
            const Point p2 = vertex(t.c);
            Point normal = (p2 - p1).Cross(p0 - p1);
            if (normal.Length() != 0.0) normal.Normalize();
            triangles.emplace_back(p0, p1, p2, normal);
        }
        if (triangles.empty()) continue;
        std::vector<CPolylinef> open;
        std::vector<CPolylinef> closed;
        for (const std::vector<int32_t>& indices : group.polylines) {
            if (indices.empty()) continue;
            CPolyline polyline;
            for (const int32_t index : indices)
                if (valid(index)) polyline.AddPoint(vertex(index));
            if (polyline.Size() == 0) continue;
            (indices.front() == indices.back() ? closed : open).emplace_back(polyline);
        }
        if (!result) result = std::make_shared<CPolygonModel2>();
        result->AddObject(std::make_shared<tlPolygonObject>(
            tlPolygonObject::TYPE_NORMAL, std::move(triangles), std::move(open), std::move(closed)));
    }
    return result;
}
