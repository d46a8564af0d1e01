/*
 * Approximates a height grid by a triangle mesh through greedy point insertion. The constructor
 * copies the heights; Build then alternates between rasterising the triangles changed by the last
 * insertion into m_pixels and scanning m_pixels against m_heights for the next point. The scan
 * sees the mesh only through m_pixels, so changed triangles must be rasterised before it runs.
 * GetWireframe and GetTriangles read the mesh afterwards and return empty lists when there is
 * none. WriteTriangleFile is independent of the class and writes any triangle list.
 */
#include "relief/ReliefTriangulator.h"

#include "relief/ReliefModel.h"

#include "tl/core/Exception.h"
#include "tl/geometry/Polyline.h"
#include "tl/mesh/FileWriter3d.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace {

// Pixel centres lie at k + 0.5: the first centre at or above v, and the last
// one strictly below it. Floor, not truncation, so that spans reaching left
// of the grid start at the right centre.
float CentreUp(float v)
{
    // 2.3 and 2.5 give 2.5, 2.7 gives 3.5, and -0.3 gives 0.5.
    const float a = std::floor(v) + 0.5f;
    return v > a ? a + 1.0f : a;
}

float CentreDown(float v)
{
    // 2.5 gives 1.5 and 2.7 gives 2.5. Including the start and excluding the end means a centre
    // exactly on an edge between two side-by-side triangles is filled by only one of them.
    const float a = std::floor(v) + 0.5f;
    return v <= a ? a - 1.0f : a;
}

// A triangle corner in pixel units for x and y, with z still a relief height.
struct GridCorner
{
    float x;
    float y;
    float z;
};

// One edge walked row by row: its x and z at the current row and their
// change per row.
struct EdgeWalk
{
    // The two corners must differ in y, or the steps divide by zero. The walk starts at the given
    // row, not at the corner: from (0.5, 0.5) to (2.5, 4.5), row 1.5 starts at x = 1.0 with a step
    // of 0.5.
    EdgeWalk(const GridCorner& from, const GridCorner& to, float row)
    {
        const float dy = to.y - from.y;
        xStep = (to.x - from.x) / dy;
        zStep = (to.z - from.z) / dy;
        x = from.x + (row - from.y) * xStep;
        z = from.z + (row - from.y) * zStep;
    }
    void Next()
    {
        x += xStep;
        z += zStep;
    }
    float x;
    float z;
    float xStep;
    float zStep;
};

} // namespace

ReliefTriangulator::ReliefTriangulator(const tlReliefModel& relief)
    : m_width(relief.GetGridWidth()), m_height(relief.GetGridHeight()), m_dx(relief.GetDx()),
      m_dy(relief.GetDy())
{
    const tl::Bounds bounds = relief.GetBounds(false);
    m_min = bounds.GetMin();
    m_max = bounds.GetMax();
    // Stored row by row: in a grid 5 wide, column 2 of row 3 is index 17. The cast comes first so
    // that the product is not computed in int.
    m_heights.resize(static_cast<std::size_t>(m_width) * m_height);
    for (int row = 0; row < m_height; ++row)
        for (int column = 0; column < m_width; ++column)
            m_heights[static_cast<std::size_t>(row) * m_width + column] = relief.GetHeight(column, row);
}

ReliefTriangulator::~ReliefTriangulator() = default;

// With the pixels gone as well, GetApproximation throws instead of returning heights of a dropped
// mesh.
void ReliefTriangulator::Clear()
{
    m_mesh.reset();
    m_pixels.clear();
}

ReliefTriangulator::Pixel& ReliefTriangulator::At(int column, int row)
{
    // Borrows the range checks of the const overload; casting const away is valid because this
    // object is not const.
    return const_cast<Pixel&>(std::as_const(*this).At(column, row));
}

const ReliefTriangulator::Pixel& ReliefTriangulator::At(int column, int row) const
{
    if (column < 0 || column >= m_width || m_pixels.empty())
        throw tl::Exception("CZData::GetData- x > Width or < 0");
    if (row < 0 || row >= m_height) throw tl::Exception("CZData::GetData- y > Height or < 0");
    return m_pixels[static_cast<std::size_t>(row) * m_width + column];
}

float ReliefTriangulator::GetApproximation(int column, int row) const
{
    return At(column, row).z;
}

Point ReliefTriangulator::GridPoint(int column, int row) const
{
    return Point(m_min.x + column * m_dx, m_min.y + row * m_dy,
                 m_heights[static_cast<std::size_t>(row) * m_width + column]);
}

// Counts accepted points only; a refusal goes back to Build, which may then try the runner-up.
bool ReliefTriangulator::Insert(int column, int row, std::vector<PointTriangle>& changed)
{
    Point p = GridPoint(column, row);
    const bool inserted = m_mesh->InsertPoint(p, &changed);
    if (inserted) ++m_inserted;
    return inserted;
}

bool ReliefTriangulator::Build(double threshold, const std::function<bool(int round)>& poll)
{
    Clear();
    m_largestError = 0.0;
    m_inserted = 0;
    // An enclosing equilateral-sided triangle a unit clear of the relief on
    // every side, counter-clockwise.
    const Point size = m_max - m_min;
    const double tan60 = std::tan(M_PI / 3.0);
    const double cx = m_min.x + size.x / 2.0;
    const double y0 = m_min.y - 1.0;
    const double h = size.y + 2.0;
    // At height h above the base the triangle is still size.x + 2 wide. For a 10 x 10 relief h is
    // 12, a is about 12.93, and the half-width up there is a - h / tan60 = 6.
    const double a = h / tan60 + (size.x + 2.0) / 2.0;
    m_mesh = std::make_unique<HalfEdgeMesh>(Point(cx - a, y0, 0), Point(cx + a, y0, 0),
                                            Point(cx, y0 + a * tan60, 0));
    m_pixels.assign(static_cast<std::size_t>(m_width) * m_height, Pixel{});

    std::vector<PointTriangle> changed;
    const int corners[4][2] = {{0, 0}, {0, m_height - 1}, {m_width - 1, 0}, {m_width - 1, m_height - 1}};
    for (const auto& corner : corners) {
        Insert(corner[0], corner[1], changed);
        At(corner[0], corner[1]).used = true;
    }

    // The unsigned product avoids signed overflow. A 200 x 100 grid gives 5000, so scans happen in
    // rounds 0 to 5000 at most.
    const int limit = static_cast<int>(static_cast<unsigned>(m_width) * static_cast<unsigned>(m_height) / 4u);
    bool completed = true;
    bool more = true;
    for (int round = 0;; ++round) {
        // Leaves the loop rather than the method, so the outline segments below still go in.
        if (poll && !poll(round)) {
            completed = false;
            break;
        }
        for (const PointTriangle& triangle : changed) Rasterise(triangle);
        changed.clear();
        // Tested after the rasterising, so that the triangles of the last insertion still reach
        // the pixel grid.
        if (!more || round > limit) break;
        more = false;

        // The runner-up is the record holder the worst point displaced in
        // scan order, tried when the worst point itself is refused.
        double largest = 0.0;
        int worst = -1, runnerUp = -1;
        for (int row = 0; row < m_height; ++row) {
            for (int column = 0; column < m_width; ++column) {
                const std::size_t index = static_cast<std::size_t>(row) * m_width + column;
                const Pixel& pixel = m_pixels[index];
                // Skips points already tried as the worst; a refused one would otherwise keep its
                // error and be picked again in every round.
                if (pixel.used) continue;
                const double error = std::fabs(m_heights[index] - pixel.z);
                if (error > threshold && error > largest) {
                    largest = error;
                    // With all errors above the threshold, the scan order 0.3, 0.5, 0.9 leaves 0.5
                    // as runner-up, while 0.9, 0.5 leaves none.
                    runnerUp = worst;
                    worst = static_cast<int>(index);
                }
            }
        }
        m_largestError = largest;
        // more is still false here, so the next round ends the loop.
        if (worst < 0) continue;
        if (!Insert(worst % m_width, worst / m_width, changed) && runnerUp >= 0) {
            if (Insert(runnerUp % m_width, runnerUp / m_width, changed))
                m_pixels[static_cast<std::size_t>(runnerUp)].used = true;
        }
        // Marked even when refused, so each such round retires at least one point. A refused
        // runner-up stays a candidate.
        m_pixels[static_cast<std::size_t>(worst)].used = true;
        more = true;
    }

    m_mesh->InsertSegment(Point(m_min.x, m_max.y, 0), Point(m_max.x, m_max.y, 0), nullptr);
    m_mesh->InsertSegment(Point(m_max.x, m_max.y, 0), Point(m_max.x, m_min.y, 0), nullptr);
    m_mesh->InsertSegment(Point(m_max.x, m_min.y, 0), Point(m_min.x, m_min.y, 0), nullptr);
    m_mesh->InsertSegment(Point(m_min.x, m_min.y, 0), Point(m_min.x, m_max.y, 0), nullptr);
    return completed;
}

// Sorts the corners by row and splits the triangle at the middle one: A-B and A-C bound the lower
// part, B-C and A-C the upper. FillSpan writes the heights between the two edges of each row.
void ReliefTriangulator::Rasterise(const PointTriangle& triangle)
{
    std::array<GridCorner, 3> c;
    for (int i = 0; i < 3; ++i) {
        const Point& p = triangle[static_cast<std::size_t>(i)];
        // Rounds to the nearest grid index, then moves to the pixel centre: an offset of 13.9999
        // cells becomes 14.5, so rounding noise cannot shift a corner by a column.
        c[static_cast<std::size_t>(i)] = {static_cast<float>(std::floor((p.x - m_min.x) / m_dx + 0.5) + 0.5),
                                          static_cast<float>(std::floor((p.y - m_min.y) / m_dy + 0.5) + 0.5),
                                          static_cast<float>(p.z)};
    }
    std::sort(c.begin(), c.end(), [](const GridCorner& l, const GridCorner& r) { return l.y < r.y; });
    const GridCorner& A = c[0];
    const GridCorner& B = c[1];
    const GridCorner& C = c[2];
    // Corners at rows 0.5, 2.5 and 5.5 give rows 0 and 1 to the lower part and rows 2 to 4 to the
    // upper; row 5 is left out.
    const float ys = CentreUp(A.y), ym = CentreUp(B.y), ye = CentreDown(C.y);

    // Each part is walked only when it has a row, so a flat edge never
    // divides by its zero height.
    if (ys <= ym - 1.0f) {
        EdgeWalk ab(A, B, ys), ac(A, C, ys);
        const bool abLeft = ac.xStep > ab.xStep;
        for (float y = ys; y <= ym - 1.0f; y += 1.0f) {
            const EdgeWalk& l = abLeft ? ab : ac;
            const EdgeWalk& r = abLeft ? ac : ab;
            FillSpan(static_cast<int>(std::floor(y)), l.x, l.z, r.x, r.z);
            ab.Next();
            ac.Next();
        }
    }
    if (ym <= ye) {
        EdgeWalk bc(B, C, ym), ac(A, C, ym);
        // The edges meet at C instead of parting at A, so the test is reversed: the edge with the
        // larger x step is the left one.
        const bool bcLeft = bc.xStep > ac.xStep;
        for (float y = ym; y <= ye; y += 1.0f) {
            const EdgeWalk& l = bcLeft ? bc : ac;
            const EdgeWalk& r = bcLeft ? ac : bc;
            FillSpan(static_cast<int>(std::floor(y)), l.x, l.z, r.x, r.z);
            bc.Next();
            ac.Next();
        }
    }
}

void ReliefTriangulator::FillSpan(int row, float xl, float zl, float xr, float zr)
{
    if (row < 0 || row >= m_height) return;
    const float cs = CentreUp(xl), ce = CentreDown(xr);
    // Also catches a span of zero width, so the divisions below always have xr greater than xl.
    if (cs > ce) return;
    const float step = (zr - zl) / (xr - xl);
    float z = zl + (zr - zl) * (cs - xl) / (xr - xl);
    const int last = static_cast<int>(std::floor(ce));
    for (int k = static_cast<int>(std::floor(cs)); k <= last && k < m_width; ++k) {
        // Columns left of the grid are not written, but z still advances over them, so column 0
        // gets its proper height. A span from x 0.5, z 0 to x 4.5, z 8 writes 0, 2, 4, 6 into
        // columns 0 to 3.
        if (k >= 0) m_pixels[static_cast<std::size_t>(row) * m_width + k].z = z;
        z += step;
    }
}

std::vector<CPolylinef> ReliefTriangulator::GetWireframe() const
{
    std::vector<CPolylinef> lines;
    lines.reserve(10000);
    if (m_mesh)
        m_mesh->GetEdges(
            [&lines](const Point& a, const Point& b) { lines.emplace_back(Pointf(a), Pointf(b)); });
    return lines;
}

std::vector<PointTriangle> ReliefTriangulator::GetTriangles() const
{
    std::vector<PointTriangle> triangles;
    if (m_mesh) m_mesh->GetTriangles(triangles, true);
    return triangles;
}

TriangleFileResult WriteTriangleFile(const std::wstring& path, const std::vector<PointTriangle>& triangles)
{
    const std::shared_ptr<tl::FileWriter3d> writer = tl::CreateFileWriter3d(path);
    if (!writer) return TriangleFileResult::BadExtension;
    if (!writer->Open(path)) return TriangleFileResult::CannotOpen;
    for (const PointTriangle& t : triangles) {
        // The corner order is used as given, so the caller's winding decides which way the facet
        // faces.
        Point normal = (t[1] - t[0]).Cross(t[2] - t[0]);
        normal.Normalize();
        writer->AddTriangle(t[0], t[1], t[2], normal);
    }
    return writer->Close() ? TriangleFileResult::Written : TriangleFileResult::WriteFailed;
}
