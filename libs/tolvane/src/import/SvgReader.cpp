// NanoSVG's implementation expects the C library headers to be in scope
// before it is compiled, so they come first.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define NANOSVG_IMPLEMENTATION
#include "nanosvg.h"

#include "tolvane/import/SvgReader.h"

#include "model/model_limits.h"

#include "camlib/tools/GuiPlatform.h"
#include "tl/core/deflate.h"
#include "tl/core/file_utils.h"
#include "tl/core/log.h"
#include "tl/core/str.h"
#include "tl/geometry/SegmentGrid.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace {

constexpr double kPixelsToInches = 0.013888888888888888;

// The most text a compressed drawing (.svgz) may inflate to.
constexpr size_t kSvgInflateLimit = size_t{256} << 20;

struct ImageDeleter
{
    void operator()(NSVGimage* image) const { nsvgDelete(image); }
};

// NanoSVG keeps whatever it parsed before the text ran out, so a file cut
// short would pass as a smaller drawing. The root element's end tag is the
// last thing a complete document holds apart from comments and white space.
bool hasRootEndTag(const std::string& text)
{
    const size_t tag = text.rfind("</svg");
    if (tag == std::string::npos) return false;
    size_t i = tag + 5;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
    return i < text.size() && text[i] == '>';
}

bool isGzip(const std::string& text)
{
    return text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0x1f &&
           static_cast<unsigned char>(text[1]) == 0x8b;
}

// NanoSVG ends a comment at the first '>' inside it, so markup that was
// commented out would be drawn. Comments go before NanoSVG sees the text; an
// unterminated one runs to the end of the text.
std::string withoutComments(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    while (true) {
        const size_t open = text.find("<!--", at);
        if (open == std::string::npos) break;
        out.append(text, at, open - at);
        out.push_back(' ');
        const size_t close = text.find("-->", open + 4);
        if (close == std::string::npos) return out;
        at = close + 3;
    }
    out.append(text, at, std::string::npos);
    return out;
}

struct Attribute
{
    std::string_view name;
    std::string_view value;
};

// Calls `visit` (element name without namespace prefix, attributes) for every
// start tag of the text; declarations, processing instructions, CDATA and end
// tags are passed over.
template <typename Visit>
void forEachStartTag(std::string_view text, Visit visit)
{
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    auto isNameEnd = [&](char c) { return isSpace(c) || c == '>' || c == '/' || c == '='; };
    std::vector<Attribute> attributes;
    size_t i = 0;
    while ((i = text.find('<', i)) != std::string_view::npos) {
        ++i;
        if (i >= text.size()) return;
        if (text[i] == '/' || text[i] == '?' || text[i] == '!') continue;
        size_t end = i;
        while (end < text.size() && !isNameEnd(text[end])) ++end;
        std::string_view name = text.substr(i, end - i);
        const size_t colon = name.rfind(':');
        if (colon != std::string_view::npos) name.remove_prefix(colon + 1);
        attributes.clear();
        i = end;
        while (i < text.size() && text[i] != '>') {
            if (isSpace(text[i]) || text[i] == '/') {
                ++i;
                continue;
            }
            size_t nameEnd = i;
            while (nameEnd < text.size() && !isNameEnd(text[nameEnd])) ++nameEnd;
            const std::string_view attribute = text.substr(i, std::max<size_t>(nameEnd - i, 1));
            i = std::max(nameEnd, i + 1);
            while (i < text.size() && isSpace(text[i])) ++i;
            if (i >= text.size() || text[i] != '=') continue;
            ++i;
            while (i < text.size() && isSpace(text[i])) ++i;
            if (i >= text.size() || (text[i] != '"' && text[i] != '\'')) continue;
            const char quote = text[i];
            const size_t close = text.find(quote, i + 1);
            if (close == std::string_view::npos) return;
            attributes.push_back({attribute, text.substr(i + 1, close - i - 1)});
            i = close + 1;
        }
        visit(name, attributes);
    }
}

// Attributes and style properties whose numbers NanoSVG turns into geometry.
bool isGeometric(std::string_view name)
{
    // clang-format off
    static constexpr std::string_view kNames[] = {
        "d", "points", "x", "y", "x1", "y1", "x2", "y2", "cx", "cy", "r", "rx", "ry", "fx", "fy",
        "width", "height", "viewBox", "transform", "gradientTransform", "font-size",
        "stroke-width", "stroke-dasharray", "stroke-dashoffset", "stroke-miterlimit"};
    // clang-format on
    return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

// The largest magnitude of the numbers in `value`; infinity for a number
// too large for a double, 0 for one too small.
double largestNumber(std::string_view value)
{
    double largest = 0.0;
    size_t i = 0;
    while (i < value.size()) {
        const char c = value[i];
        const bool digit = c >= '0' && c <= '9';
        const bool dotDigit = c == '.' && i + 1 < value.size() && value[i + 1] >= '0' && value[i + 1] <= '9';
        if (!digit && !dotDigit) {
            ++i;
            continue;
        }
        double number = 0.0;
        const auto [end, error] = std::from_chars(value.data() + i, value.data() + value.size(), number);
        if (error == std::errc::result_out_of_range) {
            // Out of range is too large, unless the exponent is negative.
            const std::string_view token = value.substr(i, static_cast<size_t>(end - (value.data() + i)));
            const size_t exponent = token.find_first_of("eE");
            const bool tiny = exponent != std::string_view::npos && exponent + 1 < token.size() &&
                              token[exponent + 1] == '-';
            number = tiny ? 0.0 : std::numeric_limits<double>::infinity();
        }
        largest = std::max(largest, std::fabs(number));
        i = std::max(static_cast<size_t>(end - value.data()), i + 1);
    }
    return largest;
}

// The largest number NanoSVG would read into geometry, in the attributes
// above and in the same properties of style attributes.
double largestGeometricNumber(std::string_view text)
{
    double largest = 0.0;
    forEachStartTag(text, [&](std::string_view, const std::vector<Attribute>& attributes) {
        for (const Attribute& a : attributes) {
            if (isGeometric(a.name)) {
                largest = std::max(largest, largestNumber(a.value));
            } else if (a.name == "style") {
                for (std::string_view rest = a.value; !rest.empty();) {
                    const size_t semicolon = std::min(rest.find(';'), rest.size());
                    const std::string_view declaration = rest.substr(0, semicolon);
                    rest.remove_prefix(std::min(semicolon + 1, rest.size()));
                    const size_t colon = declaration.find(':');
                    if (colon == std::string_view::npos) continue;
                    std::string_view property = declaration.substr(0, colon);
                    while (!property.empty() && property.front() == ' ') property.remove_prefix(1);
                    while (!property.empty() && property.back() == ' ') property.remove_suffix(1);
                    if (isGeometric(property))
                        largest = std::max(largest, largestNumber(declaration.substr(colon + 1)));
                }
            }
        }
    });
    return largest;
}

// NanoSVG expands no clones (<use>) and applies transforms only on groups
// and shapes. The elements it would pass over, by name, with their counts.
std::string unsupportedElements(std::string_view text)
{
    static constexpr std::string_view kTransformed[] = {"g",       "path", "rect",     "circle",
                                                        "ellipse", "line", "polyline", "polygon"};
    std::map<std::string, int> clones, transformed;
    forEachStartTag(text, [&](std::string_view name, const std::vector<Attribute>& attributes) {
        if (name == "use") ++clones[std::string(name)];
        if (std::find(std::begin(kTransformed), std::end(kTransformed), name) != std::end(kTransformed))
            return;
        for (const Attribute& a : attributes)
            if (a.name == "transform") ++transformed[std::string(name)];
    });
    std::string report;
    for (const auto& [name, count] : clones)
        report += fmt::format("{} <{}> (clones, not drawn)", count, name);
    for (const auto& [name, count] : transformed) {
        if (!report.empty()) report += ", ";
        report += fmt::format("{} <{}> with a transform (drawn untransformed)", count, name);
    }
    return report;
}

bool allFinite(const float* points, int count)
{
    for (int i = 0; i < 2 * count; ++i)
        if (!std::isfinite(points[i])) return false;
    return true;
}

} // namespace

float DistancePointSegmentSquared(float x, float y, float px, float py, float qx, float qy)
{
    const float pqx = qx - px;
    const float pqy = qy - py;
    const float d = pqx * pqx + pqy * pqy;
    float t = pqx * (x - px) + pqy * (y - py);
    if (d > 0) t /= d;
    if (t < 0)
        t = 0;
    else if (t > 1)
        t = 1;
    const float dx = px + t * pqx - x;
    const float dy = py + t * pqy - y;
    return dx * dx + dy * dy;
}

void FlattenCubicBezier(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                        float tolerance, int depth, CPolyline& polyline)
{
    if (depth > 12) return;
    const float x12 = (x1 + x2) * 0.5f, y12 = (y1 + y2) * 0.5f;
    const float x23 = (x2 + x3) * 0.5f, y23 = (y2 + y3) * 0.5f;
    const float x34 = (x3 + x4) * 0.5f, y34 = (y3 + y4) * 0.5f;
    const float x123 = (x12 + x23) * 0.5f, y123 = (y12 + y23) * 0.5f;
    const float x234 = (x23 + x34) * 0.5f, y234 = (y23 + y34) * 0.5f;
    const float x1234 = (x123 + x234) * 0.5f, y1234 = (y123 + y234) * 0.5f;
    const float d = DistancePointSegmentSquared(x1234, y1234, x1, y1, x4, y4);
    if (d > tolerance * tolerance) {
        FlattenCubicBezier(x1, y1, x12, y12, x123, y123, x1234, y1234, tolerance, depth + 1, polyline);
        FlattenCubicBezier(x1234, y1234, x234, y234, x34, y34, x4, y4, tolerance, depth + 1, polyline);
    } else {
        polyline.AddPoint(x4, y4, 0.0);
    }
}

CPolyline FlattenSvgPath(const float* points, int count, bool closed, float tolerance)
{
    CPolyline polyline;
    if (points == nullptr || count < 1) return polyline;
    polyline.AddPoint(points[0], points[1], 0.0);
    for (int i = 0; i + 3 < count; i += 3) {
        const float* p = points + 2 * i;
        FlattenCubicBezier(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], tolerance, 0, polyline);
    }
    if (closed) polyline.AddPoint(points[0], points[1], 0.0);
    return polyline;
}

bool RemoveDuplicateSvgPolylines(std::vector<CPolyline>& polylines, double tolerance)
{
    // A true duplicate's box corners lie within the tolerance of the
    // original's, so the kept outlines are found by the grid cell of their
    // lower corner, cells as wide as the tolerance.
    const double cell = tolerance > 0.0 && std::isfinite(tolerance) ? tolerance : 0.0;
    auto cellOf = [cell](double v) -> int64_t {
        if (cell <= 0.0) return 0;
        return static_cast<int64_t>(std::clamp(std::floor(v / cell), -1e15, 1e15));
    };
    std::map<std::pair<int64_t, int64_t>, std::vector<size_t>> cells;
    std::vector<CPolyline> kept;
    std::vector<tl::Bounds> boxes;
    for (CPolyline& candidate : polylines) {
        const tl::Bounds box = candidate.GetBounds();
        const Point lo = box.GetMin(), hi = box.GetMax();
        const int64_t cx = cellOf(lo.x), cy = cellOf(lo.y);
        const int reach = cell > 0.0 ? 1 : 0;
        bool duplicate = false;
        for (int64_t x = cx - reach; x <= cx + reach && !duplicate; ++x) {
            for (int64_t y = cy - reach; y <= cy + reach && !duplicate; ++y) {
                const auto found = cells.find({x, y});
                if (found == cells.end()) continue;
                for (const size_t k : found->second) {
                    const Point klo = boxes[k].GetMin(), khi = boxes[k].GetMax();
                    if (std::fabs(klo.x - lo.x) > tolerance || std::fabs(klo.y - lo.y) > tolerance ||
                        std::fabs(khi.x - hi.x) > tolerance || std::fabs(khi.y - hi.y) > tolerance)
                        continue;
                    // Every point of each within the tolerance of the other.
                    if (MaxDistanceCappedIndexed(kept[k], candidate, tolerance, false) < tolerance &&
                        MaxDistanceCappedIndexed(candidate, kept[k], tolerance, false) < tolerance) {
                        duplicate = true;
                        break;
                    }
                }
            }
        }
        if (duplicate) continue;
        cells[{cx, cy}].push_back(kept.size());
        boxes.push_back(box);
        kept.push_back(std::move(candidate));
    }
    polylines = std::move(kept);
    return true;
}

bool SvgRootDeclaresUnit(std::string_view text)
{
    bool seenRoot = false;
    bool declared = false;
    forEachStartTag(text, [&](std::string_view name, const std::vector<Attribute>& attributes) {
        if (seenRoot || name != "svg") return;
        seenRoot = true;
        for (const Attribute& a : attributes) {
            if (a.name != "width" && a.name != "height") continue;
            std::string_view value = a.value;
            while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
            size_t unit = value.size();
            while (unit > 0 && std::isalpha(static_cast<unsigned char>(value[unit - 1]))) --unit;
            std::string suffix(value.substr(unit));
            for (char& c : suffix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (suffix == "mm" || suffix == "cm" || suffix == "in" || suffix == "pt" || suffix == "pc" ||
                suffix == "q")
                declared = true;
        }
    });
    return declared;
}

bool LoadSvgPolylines(const std::string& path, std::vector<CPolyline>& closed, std::vector<CPolyline>& open,
                      bool* declaresUnit)
{
    auto refuse = [&](const std::string& why) {
        if (!why.empty()) {
            logWarn(fmt::format("SVG file {}: {}", path, why));
            GuiPlatform::Get().Error(toWide(fmt::format("{}: {}", path, why)));
        }
        std::fputs("Could not open SVG image.\n", stdout);
        return false;
    };
    std::string text;
    if (!readFile(path, text)) return refuse("");
    if (isGzip(text)) {
        std::string inflated;
        if (!inflateGzipString(text, inflated, kSvgInflateLimit))
            return refuse("the compressed drawing is damaged or inflates beyond 256 MB");
        text = std::move(inflated);
    }
    text = withoutComments(text);
    if (!hasRootEndTag(text)) return refuse("the file ends before the end of its <svg> element");
    if (!(largestGeometricNumber(text) <= kMaxModelCoordinate))
        return refuse(fmt::format("the drawing holds numbers beyond {:g}, which is no drawing size",
                                  kMaxModelCoordinate));

    const std::string notDrawn = unsupportedElements(text);
    if (!notDrawn.empty()) {
        logWarn(fmt::format("SVG file {} holds elements that are not imported: {}", path, notDrawn));
        GuiPlatform::Get().Warning(toWide(fmt::format("Parts of {} are not imported: {}", path, notDrawn)));
    }

    // Read before NanoSVG, which parses the text in place.
    const bool declared = SvgRootDeclaresUnit(text);
    // NanoSVG parses in place, so it gets its own copy of the text.
    const std::unique_ptr<NSVGimage, ImageDeleter> image(nsvgParse(text.data(), "px", 72.0f));
    if (!image) return refuse("");
    for (NSVGshape* shape = image->shapes; shape != nullptr; shape = shape->next) {
        for (NSVGpath* p = shape->paths; p != nullptr; p = p->next) {
            if (!allFinite(p->pts, p->npts)) {
                logWarn("SVG path with coordinates out of range skipped");
                continue;
            }
            CPolyline polyline = FlattenSvgPath(p->pts, p->npts, p->closed != 0, 0.01f);
            if (polyline.Size() < 1) continue;
            polyline.Scale(kPixelsToInches);
            if (p->closed)
                closed.push_back(std::move(polyline));
            else
                open.push_back(std::move(polyline));
        }
    }
    RemoveDuplicateSvgPolylines(closed, static_cast<double>(0.02f));
    if (declaresUnit) *declaresUnit = declared;
    return true;
}
