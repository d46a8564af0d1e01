// NanoSVG's implementation expects the C library headers to be in scope
// before it is compiled, so they come first.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define NANOSVG_IMPLEMENTATION
#include "nanosvg.h"

#include "tolvane/import/SvgReader.h"

#include "tl/core/file_utils.h"
#include "tl/core/log.h"

#include <fmt/format.h>

#include <memory>
#include <string_view>

namespace {

constexpr double kPixelsToInches = 0.013888888888888888;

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
    std::vector<CPolyline> kept;
    for (CPolyline& candidate : polylines) {
        bool duplicate = false;
        for (const CPolyline& earlier : kept) {
            // The capped distance stops at the first point beyond the
            // tolerance and compares the same way as the full maximum.
            if (earlier.MaxDistanceToCapped(candidate, tolerance) < tolerance) {
                duplicate = true;
                break;
            }
        }
        if (!duplicate) kept.push_back(std::move(candidate));
    }
    polylines = std::move(kept);
    return true;
}

bool LoadSvgPolylines(const std::string& path, std::vector<CPolyline>& closed, std::vector<CPolyline>& open)
{
    std::string text;
    if (!readFile(path, text)) {
        std::fputs("Could not open SVG image.\n", stdout);
        return false;
    }
    if (!hasRootEndTag(text)) {
        logWarn(fmt::format("SVG file {} ends before the end of its <svg> element", path));
        std::fputs("Could not open SVG image.\n", stdout);
        return false;
    }
    const std::unique_ptr<NSVGimage, ImageDeleter> image(nsvgParseFromFile(path.c_str(), "px", 72.0f));
    if (!image) {
        std::fputs("Could not open SVG image.\n", stdout);
        return false;
    }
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
    return true;
}
