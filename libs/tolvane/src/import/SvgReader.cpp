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
#include "tl/geometry/Bounds.h"
#include "tl/geometry/SegmentGrid.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

constexpr double kPixelsToInches = 0.013888888888888888;

// The most text a compressed drawing (.svgz) may inflate to.
constexpr size_t kSvgInflateLimit = size_t{256} << 20;

// How many kinds of element a report of what is not imported names.
constexpr size_t kListedKinds = 5;

struct ImageDeleter
{
    void operator()(NSVGimage* image) const { nsvgDelete(image); }
};

// NanoSVG keeps whatever it parsed before the text ran out, so a file cut
// short would pass as a smaller drawing. The root element's end tag is the
// last thing a complete document holds apart from comments and white space;
// an empty drawing may instead close its root start tag itself (<svg .../>).
bool isComplete(const std::string& text)
{
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    auto onlySpaceFrom = [&](size_t i) {
        while (i < text.size() && isSpace(text[i])) ++i;
        return i == text.size();
    };
    const size_t tag = text.rfind("</svg");
    if (tag != std::string::npos) {
        size_t i = tag + 5;
        while (i < text.size() && isSpace(text[i])) ++i;
        return i < text.size() && text[i] == '>';
    }
    // The root is the first element; declarations and processing
    // instructions before it are passed over. NanoSVG ends a tag at its
    // first '>'.
    size_t open = 0;
    while ((open = text.find('<', open)) != std::string::npos) {
        if (open + 1 < text.size() && text[open + 1] != '?' && text[open + 1] != '!') break;
        ++open;
    }
    if (open == std::string::npos) return false;
    size_t nameEnd = open + 1;
    while (nameEnd < text.size() && !isSpace(text[nameEnd]) && text[nameEnd] != '/' && text[nameEnd] != '>')
        ++nameEnd;
    const std::string_view name = std::string_view(text).substr(open + 1, nameEnd - open - 1);
    if (name != "svg" && !(name.size() > 4 && name.substr(name.size() - 4) == ":svg")) return false;
    const size_t close = text.find('>', open);
    return close != std::string::npos && text[close - 1] == '/' && onlySpaceFrom(close + 1);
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

// Calls `visit` (element name, attributes) for every start tag of the text,
// found by NanoSVG's own tokenizer on a copy of the text, so that the checks
// see each element and attribute exactly as the parser will: a tag ends at
// its first '>', an attribute's value starts at the first quote after its
// name, and so on.
template <typename Visit>
void forEachStartTag(const std::string& text, Visit visit)
{
    struct Context
    {
        Visit& visit;
        std::vector<Attribute> attributes;
    } context{visit, {}};
    std::string copy = text;
    const auto start = [](void* ud, const char* el, const char** attr) {
        Context& c = *static_cast<Context*>(ud);
        c.attributes.clear();
        for (int i = 0; attr[i] != nullptr; i += 2) c.attributes.push_back({attr[i], attr[i + 1]});
        c.visit(std::string_view(el), c.attributes);
    };
    nsvg__parseXML(copy.data(), start, nullptr, nullptr, &context);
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

// The largest magnitude of the numbers in `value`, each read by NanoSVG's
// own number reader (which keeps 63 characters of a number); infinity when
// one reads as not a number.
double largestNumber(std::string_view value)
{
    const std::string text(value);
    double largest = 0.0;
    char item[64];
    for (const char* s = text.c_str(); *s != '\0';) {
        if (*s != '-' && *s != '+' && *s != '.' && !nsvg__isdigit(*s)) {
            ++s;
            continue;
        }
        const char* end = nsvg__parseNumber(s, item, 64);
        const double number = std::fabs(nsvg__atof(item));
        if (std::isnan(number)) return std::numeric_limits<double>::infinity();
        largest = std::max(largest, number);
        s = end > s ? end : s + 1;
    }
    return largest;
}

// Calls `visit(name, value)` for each declaration of a style attribute as
// NanoSVG splits it: at ';', white space trimmed, empty ones passed over,
// name and value each cut to 511 characters, the value past any run of ':'
// and white space. A declaration named "style" is read as a style again, as
// NanoSVG does.
template <typename Visit>
void forEachStyleDeclaration(const std::string& style, Visit& visit)
{
    auto isSpace = [](char c) { return nsvg__isspace(c) != 0; };
    const char* str = style.c_str();
    while (*str != '\0') {
        while (*str != '\0' && isSpace(*str)) ++str;
        const char* start = str;
        while (*str != '\0' && *str != ';') ++str;
        if (str == start) {
            if (*str != '\0') ++str;
            continue;
        }
        // The trims read the character at the end, as NanoSVG's do; the
        // terminating NUL counts as white space there.
        const char* end = str;
        while (end > start && (*end == ';' || isSpace(*end))) --end;
        ++end;
        const char* colon = start;
        while (colon < end && *colon != ':') ++colon;
        const char* val = colon;
        const char* nameEnd = colon;
        while (nameEnd > start && (*nameEnd == ':' || isSpace(*nameEnd))) --nameEnd;
        ++nameEnd;
        while (val < end && (*val == ':' || isSpace(*val))) ++val;
        const std::string name(start, std::min<size_t>(static_cast<size_t>(nameEnd - start), 511));
        const std::string value(
            val, std::min<size_t>(static_cast<size_t>(std::max(end - val, ptrdiff_t{0})), 511));
        if (name == "style")
            forEachStyleDeclaration(value, visit);
        else
            visit(name, value);
        if (*str != '\0') ++str;
    }
}

// The largest number NanoSVG would read into geometry, in the attributes
// above and in the same properties of style attributes.
double largestGeometricNumber(const std::string& text)
{
    double largest = 0.0;
    auto declaration = [&](const std::string& name, const std::string& value) {
        if (isGeometric(name)) largest = std::max(largest, largestNumber(value));
    };
    forEachStartTag(text, [&](std::string_view, const std::vector<Attribute>& attributes) {
        for (const Attribute& a : attributes) {
            if (a.name == "style")
                forEachStyleDeclaration(std::string(a.value), declaration);
            else if (isGeometric(a.name))
                largest = std::max(largest, largestNumber(a.value));
        }
    });
    return largest;
}

// NanoSVG turns an arc's sweep angle into an integer. An arc whose ellipse
// must grow enormously to reach its end (radii far apart and ends far apart)
// overflows NanoSVG's float arithmetic first, and the angle is NaN: with the
// radius ratio times the square of half the sum of the end-point offsets at
// 1e21 that happens, below 1e19 it was never seen; 1e17 is the bound.
bool arcIsDrawable(float x1, float y1, float rx, float ry, float x2, float y2)
{
    const double dx = static_cast<double>(x1) - x2, dy = static_cast<double>(y1) - y2;
    const double large = std::max(std::fabs(rx), std::fabs(ry)),
                 small = std::min(std::fabs(rx), std::fabs(ry));
    // NanoSVG draws a line instead.
    if (small == 0.0 || (dx == 0.0 && dy == 0.0)) return true;
    const double half = (std::fabs(dx) + std::fabs(dy)) / 2.0;
    return large / small * half * half < 1e17;
}

// Follows a path's current point the way NanoSVG's path reader does (its own
// tokenizer, its argument counts, relative and absolute commands, a closing
// command returning to the subpath's start) and tests every arc. False when
// an arc is not drawable or the current point leaves the coordinate limit.
bool pathIsDrawable(const std::string& d)
{
    float cx = 0.0f, cy = 0.0f, startX = 0.0f, startY = 0.0f;
    bool moved = false;
    bool subpathStarted = false;
    char cmd = '\0';
    int argCount = 0;
    int nargs = 0;
    float args[10] = {};
    char item[64];
    for (const char* s = d.c_str(); *s != '\0';) {
        s = nsvg__getNextPathItem(s, item);
        if (item[0] == '\0') break;
        if (cmd != '\0' && nsvg__isCoordinate(item)) {
            if (nargs < 10) args[nargs++] = static_cast<float>(nsvg__atof(item));
            if (nargs < argCount) continue;
            const bool relative = cmd >= 'a' && cmd <= 'z';
            const float ox = relative ? cx : 0.0f, oy = relative ? cy : 0.0f;
            switch (cmd) {
            case 'm':
            case 'M':
                cx = ox + args[0];
                cy = oy + args[1];
                startX = cx;
                startY = cy;
                subpathStarted = moved = true;
                cmd = relative ? 'l' : 'L';
                argCount = nsvg__getArgsPerElement(cmd);
                break;
            case 'l':
            case 'L':
            case 't':
            case 'T':
                cx = ox + args[0];
                cy = oy + args[1];
                break;
            case 'h':
            case 'H':
                cx = ox + args[0];
                break;
            case 'v':
            case 'V':
                cy = oy + args[0];
                break;
            case 'c':
            case 'C':
                cx = ox + args[4];
                cy = oy + args[5];
                break;
            case 's':
            case 'S':
            case 'q':
            case 'Q':
                cx = ox + args[2];
                cy = oy + args[3];
                break;
            case 'a':
            case 'A': {
                const float x2 = ox + args[5], y2 = oy + args[6];
                if (!arcIsDrawable(cx, cy, args[0], args[1], x2, y2)) return false;
                cx = x2;
                cy = y2;
                break;
            }
            default:
                if (nargs >= 2) {
                    cx = args[nargs - 2];
                    cy = args[nargs - 1];
                }
                break;
            }
            nargs = 0;
            if (!(std::fabs(cx) <= kMaxModelCoordinate && std::fabs(cy) <= kMaxModelCoordinate)) return false;
        } else {
            cmd = item[0];
            if (cmd == 'M' || cmd == 'm') {
                subpathStarted = false;
                nargs = 0;
            } else if (!moved) {
                cmd = '\0';
            }
            if (cmd == 'Z' || cmd == 'z') {
                if (subpathStarted) {
                    cx = startX;
                    cy = startY;
                }
                startX = cx;
                startY = cy;
                subpathStarted = true;
                nargs = 0;
            }
            argCount = nsvg__getArgsPerElement(cmd);
            if (argCount == -1) {
                cmd = '\0';
                argCount = 0;
            }
        }
    }
    return true;
}

// Every "d" attribute of the text passes pathIsDrawable.
bool pathsAreDrawable(const std::string& text)
{
    bool drawable = true;
    forEachStartTag(text, [&](std::string_view, const std::vector<Attribute>& attributes) {
        for (const Attribute& a : attributes)
            if (drawable && a.name == "d") drawable = pathIsDrawable(std::string(a.value));
    });
    return drawable;
}

// A transform list with a transform of a count of numbers its kind does not
// take, as "rotate(90, 36)" or "scale", is invalid: NanoSVG ignores it, as
// browsers do.
bool isValidTransform(std::string_view value)
{
    const std::string list(value);
    float xform[6];
    return nsvg__parseTransform(xform, list.c_str()) != 0;
}

// NanoSVG expands no clones (<use>), draws no text or images, and applies
// transforms only on <svg> elements, groups and shapes; the children of other
// elements with a transform are drawn untransformed. It ignores an invalid
// transform of those, in an attribute or a style. The elements so passed
// over, by name, with their counts.
std::string unsupportedElements(const std::string& text)
{
    static constexpr std::string_view kTransformed[] = {"svg",     "g",    "path",     "rect",   "circle",
                                                        "ellipse", "line", "polyline", "polygon"};
    static constexpr std::string_view kNotDrawn[] = {"text", "image", "flowRoot"};
    std::map<std::string, int> clones, notDrawn, transformed, invalid;
    forEachStartTag(text, [&](std::string_view name, const std::vector<Attribute>& attributes) {
        const size_t colon = name.rfind(':');
        if (colon != std::string_view::npos) name.remove_prefix(colon + 1);
        // A clone is not drawn at all, so its transform loses nothing more.
        if (name == "use") {
            ++clones[std::string(name)];
            return;
        }
        if (std::find(std::begin(kNotDrawn), std::end(kNotDrawn), name) != std::end(kNotDrawn)) {
            ++notDrawn[std::string(name)];
            return;
        }
        if (std::find(std::begin(kTransformed), std::end(kTransformed), name) != std::end(kTransformed)) {
            bool valid = true;
            auto declaration = [&](const std::string& property, const std::string& value) {
                if (property == "transform" && !isValidTransform(value)) valid = false;
            };
            for (const Attribute& a : attributes) {
                if (a.name == "style")
                    forEachStyleDeclaration(std::string(a.value), declaration);
                else if (a.name == "transform" && !isValidTransform(a.value))
                    valid = false;
            }
            if (!valid) ++invalid[std::string(name)];
            return;
        }
        for (const Attribute& a : attributes)
            if (a.name == "transform") ++transformed[std::string(name)];
    });
    // A drawing may hold thousands of differently named elements, each name
    // as long as the file: the message names a few, each cut short.
    std::vector<std::string> kinds;
    for (const auto& [name, count] : clones)
        kinds.push_back(fmt::format("{} <{}> (clones, not drawn)", count, excerptForMessage(name)));
    for (const auto& [name, count] : notDrawn)
        kinds.push_back(fmt::format("{} <{}> (left out)", count, excerptForMessage(name)));
    for (const auto& [name, count] : transformed)
        kinds.push_back(
            fmt::format("{} <{}> with a transform (drawn untransformed)", count, excerptForMessage(name)));
    for (const auto& [name, count] : invalid)
        kinds.push_back(fmt::format("{} <{}> with an invalid transform (drawn without it)", count,
                                    excerptForMessage(name)));
    std::string report = joinFirst(kinds, ", ", kListedKinds);
    if (kinds.size() > kListedKinds) report += fmt::format(", and {} more", kinds.size() - kListedKinds);
    return report;
}

// NanoSVG's shapes hold their points with every transform applied.
bool withinLimit(const float* points, int count)
{
    for (int i = 0; i < 2 * count; ++i)
        if (!(std::fabs(points[i]) <= kMaxModelCoordinate)) return false;
    return true;
}

// An SVG's y grows down the page; a part's grows away from the machinist.
// The drawing is mirrored about the middle of its own box, so that it reads
// as every viewer shows it and covers the same box as drawn. Mirroring
// turns each outline's sense, so the closed ones are walked backwards to
// wind as they did before, and the slab's walls face out as they did. Only
// the polylines from `firstClosed` and `firstOpen` on are this drawing's.
void turnUpright(std::vector<CPolyline>& closed, size_t firstClosed, std::vector<CPolyline>& open,
                 size_t firstOpen)
{
    tl::Bounds box;
    for (size_t i = firstClosed; i < closed.size(); ++i) box.ExtendBounds(closed[i].GetBounds());
    for (size_t i = firstOpen; i < open.size(); ++i) box.ExtendBounds(open[i].GetBounds());
    if (!box.IsValid()) return;
    const double mirror = box.GetMin().y + box.GetMax().y;
    auto flip = [mirror](CPolyline& polyline) {
        for (int k = 0; k < polyline.Size(); ++k) polyline[k].y = mirror - polyline[k].y;
    };
    for (size_t i = firstClosed; i < closed.size(); ++i) {
        flip(closed[i]);
        closed[i].Reverse();
    }
    for (size_t i = firstOpen; i < open.size(); ++i) flip(open[i]);
}

bool isVisible(const NSVGshape& shape)
{
    return (shape.flags & NSVG_FLAGS_VISIBLE) != 0;
}

// The family of the unit after the number of `value`, as NanoSVG reads it:
// case-sensitive, right after the number, and knowing no "Q".
SvgDrawingUnit unitFamily(std::string_view value)
{
    const std::string text(value);
    switch (nsvg__parseCoordinateRaw(text.c_str()).units) {
    case NSVG_UNITS_MM:
    case NSVG_UNITS_CM:
        return SvgDrawingUnit::Metric;
    case NSVG_UNITS_IN:
    case NSVG_UNITS_PT:
    case NSVG_UNITS_PC:
        return SvgDrawingUnit::Inch;
    default:
        return SvgDrawingUnit::Undeclared;
    }
}

// NanoSVG's own reading of a root element's size, viewBox and aspect ratio:
// width and height in pixels (0 where not given or a percentage), the
// viewBox's width and height in user units (NaN where it gives none).
struct RootReading
{
    float width = 0.0f, height = 0.0f;
    float viewWidth = std::numeric_limits<float>::quiet_NaN();
    float viewHeight = std::numeric_limits<float>::quiet_NaN();
    int alignType = NSVG_ALIGN_MEET;
};

RootReading readRoot(const std::vector<Attribute>& attributes)
{
    std::vector<std::string> texts;
    for (const Attribute& a : attributes) {
        texts.emplace_back(a.name);
        texts.emplace_back(a.value);
    }
    std::vector<const char*> attr;
    for (const std::string& t : texts) attr.push_back(t.c_str());
    attr.push_back(nullptr);
    RootReading reading;
    const std::unique_ptr<NSVGparser, void (*)(NSVGparser*)> parser(nsvg__createParser(), nsvg__deleteParser);
    if (!parser) return reading;
    parser->dpi = 72.0f;
    parser->viewWidth = reading.viewWidth;
    parser->viewHeight = reading.viewHeight;
    nsvg__parseSVG(parser.get(), attr.data());
    reading.width = parser->image->width;
    reading.height = parser->image->height;
    reading.viewWidth = parser->viewWidth;
    reading.viewHeight = parser->viewHeight;
    reading.alignType = parser->alignType;
    return reading;
}

// Calls `visit(attributes)` for the root <svg> element of the text, the
// first element NanoSVG reads as one.
template <typename Visit>
void forRootElement(const std::string& text, Visit visit)
{
    bool seenRoot = false;
    forEachStartTag(text, [&](std::string_view name, const std::vector<Attribute>& attributes) {
        if (seenRoot || name != "svg") return;
        seenRoot = true;
        visit(attributes);
    });
}

struct RootSizeFault
{
    std::string why;
    bool drawsNothing; // a size of zero, else a negative one
};

// SVG calls a negative width, height or viewBox size of the root an error;
// NanoSVG would draw the drawing mirrored. A size of zero draws nothing in
// any viewer; NanoSVG would take it as not given and draw the drawing at the
// size of the rest. Width and height are judged by their number as written,
// whatever its unit; a value that starts with no number is no size of zero.
// Of several faults the first error is named, else the first zero size.
std::optional<RootSizeFault> rootSizeFault(const std::vector<Attribute>& attributes)
{
    const std::string_view kEmpty = "so the drawing shows nothing and nothing is imported";
    const std::string_view kError = "which is no drawing size";
    std::vector<RootSizeFault> faults;
    std::string_view width, height, viewBox;
    for (const Attribute& a : attributes) {
        if (a.name == "width") width = a.value;
        if (a.name == "height") height = a.value;
        if (a.name == "viewBox") viewBox = a.value;
    }
    for (const auto& [name, value] : {std::pair{"width", width}, std::pair{"height", height}}) {
        const std::string text(value);
        if (!nsvg__isCoordinate(text.c_str())) continue;
        const float size = nsvg__parseCoordinateRaw(text.c_str()).value;
        if (size < 0.0f || size == 0.0f)
            faults.push_back(
                {fmt::format("the <svg> element's {}, \"{}\", is {}, {}", name, excerptForMessage(value),
                             size < 0.0f ? "negative" : "zero", size < 0.0f ? kError : kEmpty),
                 size == 0.0f});
    }
    const RootReading reading = readRoot(attributes);
    for (const auto& [name, size] :
         {std::pair{"width", reading.viewWidth}, std::pair{"height", reading.viewHeight}}) {
        if (size < 0.0f)
            faults.push_back({fmt::format("the <svg> element's viewBox, \"{}\", gives a negative {}, {}",
                                          excerptForMessage(viewBox), name, kError),
                              false});
        else if (size == 0.0f)
            faults.push_back({fmt::format("the <svg> element's viewBox, \"{}\", gives a {} of zero, {}",
                                          excerptForMessage(viewBox), name, kEmpty),
                              true});
    }
    const auto error =
        std::find_if(faults.begin(), faults.end(), [](const RootSizeFault& f) { return !f.drawsNothing; });
    if (error != faults.end()) return *error;
    if (!faults.empty()) return faults.front();
    return std::nullopt;
}

// The family of the unit of length with which NanoSVG scales a drawing whose
// root element has `attributes`. The root's width maps the viewBox's width
// onto itself only when both are above zero, and so for the height; where
// it does not, the user units stay pixels. With meet (also where the root
// names no preserveAspectRatio) or slice both directions take the smaller or
// the larger of the two scales.
// A unit counts only when it scales both directions; of two, the one given
// first names the family.
SvgDrawingUnit scalingUnit(const std::vector<Attribute>& attributes)
{
    SvgDrawingUnit widthUnit = SvgDrawingUnit::Undeclared, heightUnit = SvgDrawingUnit::Undeclared;
    bool seenWidth = false, heightFirst = false;
    for (const Attribute& a : attributes) {
        if (a.name == "width") {
            widthUnit = unitFamily(a.value);
            seenWidth = true;
        } else if (a.name == "height") {
            heightUnit = unitFamily(a.value);
            heightFirst = !seenWidth;
        }
    }
    const RootReading root = readRoot(attributes);
    struct Scale
    {
        SvgDrawingUnit unit;
        float factor;
    };
    auto scale = [](float size, float view, SvgDrawingUnit unit) {
        return size > 0.0f && view > 0.0f ? Scale{unit, size / view}
                                          : Scale{SvgDrawingUnit::Undeclared, 1.0f};
    };
    Scale x = scale(root.width, root.viewWidth, widthUnit);
    Scale y = scale(root.height, root.viewHeight, heightUnit);
    if (root.alignType == NSVG_ALIGN_MEET || root.alignType == NSVG_ALIGN_SLICE) {
        const bool smallerX = x.factor <= y.factor;
        const Scale kept = smallerX == (root.alignType == NSVG_ALIGN_MEET) ? x : y;
        x = y = kept;
    }
    if (x.unit == SvgDrawingUnit::Undeclared || y.unit == SvgDrawingUnit::Undeclared)
        return SvgDrawingUnit::Undeclared;
    return heightFirst ? y.unit : x.unit;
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

SvgDrawingUnit SvgRootDeclaredUnit(std::string_view text)
{
    SvgDrawingUnit declared = SvgDrawingUnit::Undeclared;
    forRootElement(std::string(text),
                   [&](const std::vector<Attribute>& attributes) { declared = scalingUnit(attributes); });
    return declared;
}

bool LoadSvgPolylines(const std::string& path, std::vector<CPolyline>& closed, std::vector<CPolyline>& open,
                      SvgDrawingUnit* declaredUnit)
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
    if (!isComplete(text)) return refuse("the file ends before the end of its <svg> element");
    if (!(largestGeometricNumber(text) <= kMaxModelCoordinate))
        return refuse(fmt::format("the drawing holds numbers beyond {:g}, which is no drawing size",
                                  kMaxModelCoordinate));

    std::optional<RootSizeFault> sizeFault;
    forRootElement(text,
                   [&](const std::vector<Attribute>& attributes) { sizeFault = rootSizeFault(attributes); });
    if (sizeFault && !sizeFault->drawsNothing) return refuse(sizeFault->why);
    if (sizeFault) {
        logWarn(fmt::format("SVG file {}: {}", path, sizeFault->why));
        GuiPlatform::Get().Warning(toWide(fmt::format("{}: {}", path, sizeFault->why)));
        if (declaredUnit) *declaredUnit = SvgDrawingUnit::Undeclared;
        return true;
    }

    if (!pathsAreDrawable(text))
        return refuse(fmt::format("a path of the drawing runs beyond {:g} or bends an arc out of all "
                                  "proportion, which is no drawing size",
                                  kMaxModelCoordinate));
    const std::string notDrawn = unsupportedElements(text);
    const SvgDrawingUnit declared = SvgRootDeclaredUnit(text);

    // NanoSVG parses in place; the text is not needed after it.
    const std::unique_ptr<NSVGimage, ImageDeleter> image(nsvgParse(text.data(), "px", 72.0f));
    if (!image) return refuse("");
    // Shapes hidden with display:none are no part of the drawing.
    for (const NSVGshape* shape = image->shapes; shape != nullptr; shape = shape->next) {
        if (!isVisible(*shape)) continue;
        for (const NSVGpath* p = shape->paths; p != nullptr; p = p->next)
            if (!withinLimit(p->pts, p->npts))
                return refuse(fmt::format("once its units and transforms are applied, the drawing's outlines "
                                          "reach beyond {:g}, which is no drawing size",
                                          kMaxModelCoordinate));
    }
    if (!notDrawn.empty()) {
        logWarn(fmt::format("SVG file {} holds elements that are not imported as drawn: {}", path, notDrawn));
        GuiPlatform::Get().Warning(
            toWide(fmt::format("Parts of {} are not imported as drawn: {}", path, notDrawn)));
    }
    const size_t firstClosed = closed.size(), firstOpen = open.size();
    for (const NSVGshape* shape = image->shapes; shape != nullptr; shape = shape->next) {
        if (!isVisible(*shape)) continue;
        for (const NSVGpath* p = shape->paths; p != nullptr; p = p->next) {
            CPolyline polyline = FlattenSvgPath(p->pts, p->npts, p->closed != 0, 0.01f);
            if (polyline.Size() < 1) continue;
            polyline.Scale(kPixelsToInches);
            if (p->closed)
                closed.push_back(std::move(polyline));
            else
                open.push_back(std::move(polyline));
        }
    }
    turnUpright(closed, firstClosed, open, firstOpen);
    RemoveDuplicateSvgPolylines(closed, static_cast<double>(0.02f));
    if (declaredUnit) *declaredUnit = declared;
    return true;
}
