#pragma once
/// `TriangleRasterizer`: scan-converts 3-D triangles into a float height map,
/// keeping in every cell the largest height drawn into it (the height field
/// of a mesh seen from above). Every write raises a cell only and ignores
/// cells outside the map, so triangles may reach beyond it.
///
/// Thread rules: one thread at a time per map.

#include "tl/geometry/Point.h"
#include "tl/grid/ZData.h"

#include <string>

class TriangleRasterizer
{
public:
    /// Draws into `map` (not owned; it must outlive the rasteriser and keep
    /// its size).
    explicit TriangleRasterizer(dimensioned_data_map<float>* map);

    /// Fills the triangle with world corners p0, p1, p2 (the map's units),
    /// interpolating z linearly, then draws its three sides. Each corner is
    /// snapped to its nearest cell.
    void DrawTriangle(const Point& p0, const Point& p1, const Point& p2);

    /// Writes the map as an 8-bit grey PNG at `path` (row 0 at the bottom of
    /// the image), the lowest value black and the highest white. A debugging
    /// aid. True when the file was written.
    bool WriteHeightImage(const std::string& path) const;

private:
    struct Edge
    {
        float zLow;
        float zHigh;
        int xLow;
        int yLow;
        int xHigh;
        int yHigh;
    };
    struct Span
    {
        float z0;
        float z1;
        int x0;
        int x1;
    };

    static Edge MakeEdge(int xa, int ya, float za, int xb, int yb, float zb);
    void FillBetween(const Edge& longEdge, const Edge& shortEdge);
    void DrawSpan(const Span& span, int y);
    void DrawLine(const Point& p, const Point& q);

    dimensioned_data_map<float>* m_map;
    int m_width;
    int m_height;
};
