/*
 * Draws triangles into a height map and can save that map as a greyscale PNG. DrawTriangle turns
 * the corners into cells, orders each side by row, and fills the area between the side with the
 * most rows and the other two, one horizontal span at a time. The three sides are then drawn as
 * lines, which covers rows the spans leave out. Heights reach the map through SetMax. The map is
 * borrowed and has to outlive the rasterizer.
 */
#include "tl/grid/TriangleRaster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

namespace {

// Cell indices of far-away corners may reach the int limits, so differences
// and loop bounds are taken in 64 bits and loops are clipped to the map; the
// cells skipped that way lie outside the map and would be ignored anyway.
int ToIndex(double value)
{
    return tl::detail::ZDataToCellIndex(value);
}

} // namespace

// The size is read once and used for clipping, so the map must not be resized while this object
// draws.
TriangleRasterizer::TriangleRasterizer(dimensioned_data_map<float>* map)
    : m_map(map), m_width(map->GetWidth()), m_height(map->GetHeight())
{}

TriangleRasterizer::Edge TriangleRasterizer::MakeEdge(int xa, int ya, float za, int xb, int yb, float zb)
{
    // The end points swap together with their heights. A flat side takes the second form, with
    // yLow equal to yHigh.
    if (ya < yb) return Edge{za, zb, xa, ya, xb, yb};
    return Edge{zb, za, xb, yb, xa, ya};
}

void TriangleRasterizer::DrawTriangle(const Point& p0, const Point& p1, const Point& p2)
{
    int x[3];
    int y[3];
    const Point* corners[3] = {&p0, &p1, &p2};
    float z[3];
    for (int i = 0; i < 3; ++i) {
        m_map->WorldToCell(corners[i]->x, corners[i]->y, x[i], y[i]);
        z[i] = static_cast<float>(corners[i]->z);
    }

    Edge edges[3];
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        edges[i] = MakeEdge(x[i], y[i], z[i], x[j], y[j], z[j]);
    }

    int longest = 0;
    int64_t longestDy = int64_t{edges[0].yHigh} - edges[0].yLow;
    for (int i = 1; i < 3; ++i) {
        const int64_t dy = int64_t{edges[i].yHigh} - edges[i].yLow;
        if (dy > longestDy) {
            longest = i;
            longestDy = dy;
        }
    }
    // Edge i joins corners i and i + 1, so these are the other two sides, whose row ranges meet at
    // the middle corner. Corners on rows 0, 10 and 4 make side 0 the longest; the fills cover rows
    // 4 to 9, then 0 to 3, and row 10 is left to DrawLine.
    FillBetween(edges[longest], edges[(longest + 1) % 3]);
    FillBetween(edges[longest], edges[(longest + 2) % 3]);

    DrawLine(p0, p1);
    DrawLine(p1, p2);
    DrawLine(p2, p0);
}

void TriangleRasterizer::FillBetween(const Edge& longEdge, const Edge& shortEdge)
{
    const int64_t dyLong = int64_t{longEdge.yHigh} - longEdge.yLow;
    const int64_t dyShort = int64_t{shortEdge.yHigh} - shortEdge.yLow;
    if (dyLong == 0 || dyShort == 0) return;
    const float dyE = static_cast<float>(dyLong);
    const float dyS = static_cast<float>(dyShort);
    const float dxE = static_cast<float>(int64_t{longEdge.xHigh} - longEdge.xLow);
    const float dxS = static_cast<float>(int64_t{shortEdge.xHigh} - shortEdge.xLow);

    // The row yHigh of the short edge is left to the other half and the sides.
    const int64_t yFirst = std::max<int64_t>(shortEdge.yLow, 0);
    const int64_t yEnd = std::min<int64_t>(shortEdge.yHigh, m_height);
    for (int64_t y = yFirst; y < yEnd; ++y) {
        const float tE = static_cast<float>(y - longEdge.yLow) / dyE;
        const float tS = static_cast<float>(y - shortEdge.yLow) / dyS;
        const int xE = ToIndex(static_cast<double>(longEdge.xLow) + std::trunc(dxE * tE));
        const int xS = ToIndex(static_cast<double>(shortEdge.xLow) + std::trunc(dxS * tS));
        const float zE = longEdge.zLow + (longEdge.zHigh - longEdge.zLow) * tE;
        const float zS = shortEdge.zLow + (shortEdge.zHigh - shortEdge.zLow) * tS;
        const Span span = xE < xS ? Span{zE, zS, xE, xS} : Span{zS, zE, xS, xE};
        DrawSpan(span, static_cast<int>(y));
    }
}

void TriangleRasterizer::DrawSpan(const Span& span, int y)
{
    if (span.x0 == span.x1) return;
    const float dx = static_cast<float>(int64_t{span.x1} - span.x0);
    const int64_t xFirst = std::max<int64_t>(span.x0, 0);
    const int64_t xLast = std::min<int64_t>(span.x1, int64_t{m_width} - 1);
    for (int64_t x = xFirst; x <= xLast; ++x) {
        // t is measured from the unclipped x0, so clipping does not shift heights. With x0 -5 and
        // x1 5 the loop starts at x 0 with t 0.5.
        const float t = static_cast<float>(x - span.x0) / dx;
        m_map->SetMax(static_cast<int>(x), y, span.z0 + (span.z1 - span.z0) * t);
    }
}

void TriangleRasterizer::DrawLine(const Point& p, const Point& q)
{
    int cx0 = 0;
    int cy0 = 0;
    int cx1 = 0;
    int cy1 = 0;
    m_map->WorldToCell(p.x, p.y, cx0, cy0);
    m_map->WorldToCell(q.x, q.y, cx1, cy1);
    const int64_t dx = int64_t{cx1} - cx0;
    const int64_t dy = int64_t{cy1} - cy0;
    if (dx == 0 && dy == 0) {
        // DrawTriangle passes every corner once as p, so a triangle inside a single cell still
        // offers all three heights.
        m_map->SetMax(cx0, cy0, static_cast<float>(p.z));
        return;
    }
    // Stepping along the longer axis leaves no gaps between cells. A tie goes to the row branch,
    // where dy cannot be 0.
    if (std::llabs(dx) > std::llabs(dy)) {
        const int64_t tFirst = std::max<int64_t>(std::min(cx0, cx1), 0);
        const int64_t tLast = std::min<int64_t>(std::max(cx0, cx1), int64_t{m_width} - 1);
        for (int64_t t = tFirst; t <= tLast; ++t) {
            // along and dx share their sign, so a line drawn from right to left works too: from 8
            // to 4, t 6 gives -2 / -4 = 0.5.
            const double along = static_cast<double>(t - cx0);
            const int cy =
                ToIndex(std::trunc(cy0 + along * static_cast<double>(dy) / static_cast<double>(dx)));
            const double z = p.z + (q.z - p.z) * along / static_cast<double>(dx);
            m_map->SetMax(static_cast<int>(t), cy, static_cast<float>(z));
        }
    } else {
        const int64_t tFirst = std::max<int64_t>(std::min(cy0, cy1), 0);
        const int64_t tLast = std::min<int64_t>(std::max(cy0, cy1), int64_t{m_height} - 1);
        for (int64_t t = tFirst; t <= tLast; ++t) {
            const double along = static_cast<double>(t - cy0);
            const int cx =
                ToIndex(std::trunc(cx0 + along * static_cast<double>(dx) / static_cast<double>(dy)));
            const double z = p.z + (q.z - p.z) * along / static_cast<double>(dy);
            m_map->SetMax(cx, static_cast<int>(t), static_cast<float>(z));
        }
    }
}

bool TriangleRasterizer::WriteHeightImage(const std::string& path) const
{
    const CZData<float>& grid = m_map->GetGrid();
    const int width = grid.GetWidth();
    const int height = grid.GetHeight();
    if (width == 0 || height == 0) return false;

    double zmin = 100000.0;
    double zmax = -100000.0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double value = grid.GetValue(x, y);
            // With this argument order std::min and std::max keep the old limit when value is NaN.
            zmin = std::min(zmin, value);
            zmax = std::max(zmax, value);
        }
    }
    // A flat map would divide by zero. With limits 2 and 12 the scale is 25.5, so a height of 7
    // becomes 127.
    const double scale = zmax == zmin ? 1.0 : 255.0 / (zmax - zmin);

    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    std::size_t i = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double level = std::trunc((grid.GetValue(x, y) - zmin) * scale);
            // NaN cells and values beyond the scanned range would not fit a byte.
            pixels[i++] = static_cast<unsigned char>(level >= 0.0 ? std::min(level, 255.0) : 0.0);
        }
    }
    // PNG rows run from top to bottom; the flip puts row 0 at the bottom of the image.
    stbi_flip_vertically_on_write(1);
    return stbi_write_png(path.c_str(), width, height, 1, pixels.data(), width) != 0;
}
