/*
 * Represents a part surface as a regular grid of heights above an origin, and feeds it to outline
 * tracing, archives and drop target building. Heights are stored relative to origin.z, so a
 * translation moves only the origin and leaves the grid alone. GetNodePoint and GetNodeNormal turn
 * grid entries into the points and normals that BuildDropTarget hands to the builder. The grid
 * size is fixed at construction, and Read fills an existing grid.
 */
#include "camlib/geometry/heightmap_geometry.h"

#include "tl/core/Exception.h"
#include "tl/core/archive.h"
#include "tl/core/dimension.h"
#include "tl/geometry/Transform.h"
#include "tl/grid/OutlineTrace.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

// From this many nodes on both sides, one point per node is cheaper for the
// drop target than two triangles per cell.
constexpr int kPointModeMinNodes = 300;

} // namespace

heightmap_geometry::heightmap_geometry(int width, int height, double cellX_, double cellY_,
                                       const Point& origin_)
    : cellX(cellX_), cellY(cellY_), origin(origin_), heights(width, height, 0.0f)
{}

heightmap_geometry::heightmap_geometry(const heightmap_geometry& other) = default;

heightmap_geometry::~heightmap_geometry() = default;

void heightmap_geometry::SetHeight(int x, int y, double h)
{
    // Heights are kept as float, so a double loses precision here; GetNodePoint later adds
    // origin.z in double.
    heights.SetData(x, y, static_cast<float>(h));
}

Point heightmap_geometry::GetNodePoint(int x, int y) const
{
    const double h = heights.GetData(x, y);
    return Point(origin.x + x * cellX, origin.y + y * cellY, origin.z + h);
}

// Sums the cross products of the edges to neighbouring nodes over the up to four cells around the
// node, then normalizes. Border nodes use just the cells that exist. On unit cells with heights
// rising 1 per column, an inner node sums to (-4, 0, 4), which points along (-1, 0, 1).
void heightmap_geometry::GetNodeNormal(int x, int y, Point& n) const
{
    const double h = heights.GetData(x, y);
    const bool hasLeft = x > 0;
    const bool hasDown = y > 0;
    const bool hasRight = x < GetWidth() - 1;
    const bool hasUp = y < GetHeight() - 1;
    // The unset value is a mere placeholder: each sum below needs both of its neighbours to exist,
    // so it never enters the normal.
    const double dl = hasLeft ? heights.GetData(x - 1, y) - h : TL_UNSET_VALUE;
    const double dd = hasDown ? heights.GetData(x, y - 1) - h : TL_UNSET_VALUE;
    const double dr = hasRight ? heights.GetData(x + 1, y) - h : TL_UNSET_VALUE;
    const double du = hasUp ? heights.GetData(x, y + 1) - h : TL_UNSET_VALUE;

    const double area = cellX * cellY;
    n = Point();
    if (hasRight && hasUp) n += Point(-dr * cellY, -cellX * du, area);
    if (hasUp && hasLeft) n += Point(cellY * dl, -cellX * du, area);
    if (hasLeft && hasDown) n += Point(cellY * dl, cellX * dd, area);
    if (hasDown && hasRight) n += Point(-cellY * dr, cellX * dd, area);
    n.Normalize();
}

bool heightmap_geometry::Write(tl::archive_out& ar) const
{
    // Read takes the fields in this same order, with heights row by row and the checksum last; a
    // change here needs the same change there.
    ar << origin.x << origin.y << origin.z << cellX << cellY;
    ar << static_cast<uint32_t>(GetWidth()) << static_cast<uint32_t>(GetHeight());
    for (int y = 0; y < GetHeight(); ++y)
        for (int x = 0; x < GetWidth(); ++x) ar << heights.GetValue(x, y);
    ar.write_crc();
    return ar.good();
}

bool heightmap_geometry::Read(tl::archive_in& ar)
{
    uint32_t width = 0;
    uint32_t height = 0;
    // Origin and cell sizes are overwritten before anything is verified, so a false result can
    // leave this object partly changed.
    ar >> origin.x >> origin.y >> origin.z >> cellX >> cellY;
    ar >> width >> height;
    if (!ar.good()) return false;
    // The grid is never resized from the archive: a stored size beyond it is
    // a damaged or foreign archive, refused before any height is read.
    if (width > static_cast<uint32_t>(GetWidth()) || height > static_cast<uint32_t>(GetHeight()))
        return false;
    // A smaller stored grid fills the nodes from (0, 0) up to its own size; the others keep their
    // heights.
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            float h = 0.0f;
            ar >> h;
            if (!ar.good()) return false;
            heights.SetData(static_cast<int>(x), static_cast<int>(y), h);
        }
    }
    if (!ar.check_crc()) return false;
    return ar.good();
}

std::shared_ptr<CAMGeometry> heightmap_geometry::Clone() const
{
    return std::make_shared<heightmap_geometry>(*this);
}

void heightmap_geometry::Transform(const CTransform& t, bool forward)
{
    if (!t.IsIdentity()) throw tl::Exception("heightmap_geometry::Transform - only translations allowed");
    // Backward subtracts the same offset that forward adds, so the two calls cancel out apart from
    // rounding.
    if (forward)
        origin += t.GetOrigin();
    else
        origin -= t.GetOrigin();
}

bool heightmap_geometry::WriteExtra(tl::archive_out& ar) const
{
    return ar.good();
}

bool heightmap_geometry::ReadExtra(tl::archive_in& ar)
{
    return ar.good();
}

tl::Bounds heightmap_geometry::GetBounds(bool) const
{
    // The search starts from a real node rather than from zero, so a surface lying wholly above or
    // below zero gets its true range. It needs a grid of at least one node.
    float hmin = heights.GetValue(0, 0);
    float hmax = hmin;
    for (int y = 0; y < GetHeight(); ++y) {
        for (int x = 0; x < GetWidth(); ++x) {
            const float h = heights.GetValue(x, y);
            hmin = std::min(hmin, h);
            hmax = std::max(hmax, h);
        }
    }
    tl::Bounds bounds;
    bounds.Extend(Point(origin.x, origin.y, hmin));
    bounds.Extend(Point(origin.x + GetWidth() * cellX, origin.y + GetHeight() * cellY, hmax));
    return bounds;
}

std::vector<CPolyline2d> heightmap_geometry::GetOutline(double z) const
{
    const tl::Bounds bounds = GetBounds(true);
    const Point min = bounds.GetMin();
    dimensioned_data_map<float> map;
    // The last argument lies 1 below the lowest stored height, which keeps it apart from every
    // real node.
    if (!map.Init(min.x, min.y, GetWidth(), GetHeight(), cellX, static_cast<float>(min.z - 1.0))) return {};
    for (int y = 0; y < GetHeight(); ++y)
        for (int x = 0; x < GetWidth(); ++x) map.SetData(x, y, heights.GetValue(x, y));

    // The map holds heights without origin.z, so the level is brought into the same frame: z = 12
    // with origin.z = 10 traces at 2.
    MapOutlineTracer tracer(&map, z - origin.z);
    try {
        tracer.Trace();
    } catch (const tl::Exception&) {
        // A failed trace is reported as no outline at all, not passed on to the caller.
        return {};
    }
    std::vector<CPolyline2d> outlines = std::move(tracer.outlines);
    // The tracing map has square cells of cellX; rows are cellY apart.
    if (cellY != cellX && cellX != 0.0) {
        const double scale = cellY / cellX;
        // Rows are stretched about min.y, which stays fixed. With cellX = 1, cellY = 2 and min.y =
        // 10, a traced y of 13 becomes 16.
        for (CPolyline2d& outline : outlines)
            for (Point2d& p : outline.GetPoints()) p.y = min.y + (p.y - min.y) * scale;
    }
    return outlines;
}

std::shared_ptr<cam::DropTargetBuilder>
heightmap_geometry::BuildDropTarget(const cam::DropTargetFactory& factory, double maxToolSize, double,
                                    double tolerance, std::shared_ptr<tl::progress> progress)
{
    const int width = GetWidth();
    const int height = GetHeight();

    cam::DropTargetSpec spec;
    spec.bounds = GetBounds(false);
    // The product is formed in 64 bits and then capped, since 100000 by 100000 nodes would
    // overflow an int.
    spec.count = static_cast<int>(std::min<int64_t>(int64_t{width} * height, INT_MAX));
    spec.lineTolerance = tolerance;
    spec.cellHint = maxToolSize;
    spec.isPolygonModel = false;

    // The code below uses progress without testing it, so a caller that passes none gets a private
    // one.
    if (!progress) progress = tl::make_progress();
    progress->split(2);
    const std::shared_ptr<tl::progress> rowsNode = progress->child(0);
    const std::shared_ptr<tl::progress> finalizeNode = progress->child(1);
    rowsNode->set_steps(height);

    std::shared_ptr<cam::DropTargetBuilder> target = factory(spec);
    // Both sides must reach the limit: 300 by 300 nodes go in as points, 300 by 299 as triangles.
    const bool pointMode = std::min(width, height) >= kPointModeMinNodes;
    for (int y = 0; y < height && target; ++y) {
        for (int x = 0; x < width; ++x) {
            if (pointMode) {
                Point normal;
                GetNodeNormal(x, y, normal);
                target->AddPoint(GetNodePoint(x, y), normal, false, false);
            } else if (x < width - 1 && y < height - 1) {
                const Point p00 = GetNodePoint(x, y);
                const Point p10 = GetNodePoint(x + 1, y);
                const Point p01 = GetNodePoint(x, y + 1);
                const Point p11 = GetNodePoint(x + 1, y + 1);
                target->AddTriangle(p00, p10, p01, false);
                // Both triangles share the diagonal from p10 to p01 and, for positive cell sizes,
                // run counterclockwise seen from above, so their facing agrees.
                target->AddTriangle(p11, p01, p10, false);
            }
        }
        // Cancelling is noticed once per row; the half-filled target is dropped and the caller
        // gets null.
        if (!rowsNode->step() || progress->is_killed()) return nullptr;
    }
    if (target) target->Finalize(finalizeNode);
    if (progress->is_killed()) return nullptr;
    return target;
}

json_value heightmap_geometry::ToJson() const
{
    return CAMGeometryJson("heightmap", GetBounds(false));
}
