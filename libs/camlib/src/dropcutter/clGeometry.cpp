/*
 * Finds how high a cutter comes to rest on a model of points, lines and triangles, keeping those
 * objects in a 2D grid of buckets so that a query looks only at the ones nearby. Objects are added
 * first, then Finalize either lists them in the buckets or hands them to a bounding volume
 * hierarchy and frees the lists, and Drop answers queries after that. Buckets store indexes into
 * the shared object lists, so removing objects means rebuilding the buckets. Temporary objects
 * beside steep walls can be added later and cleared again; they use the buckets even when the
 * hierarchy holds the model.
 */
#include "camlib/dropcutter/clGeometry.h"

#include "camlib/dropcutter/BvhDropCutterTarget.h"
#include "camlib/dropcutter/CalcSettings.h"
#include "camlib/dropcutter/cl_point.h"
#include "camlib/dropcutter/drop_cutter.h"
#include "tl/core/ThreadPool.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

namespace tl {

namespace {

// sin(3 degrees): faces whose normal is at most this far from horizontal are
// near-vertical walls.
const double kVerticalNormalZ = std::sin(0.05235987755982988);

// Progress of the bucketing stages is stepped in batches, not per object.
constexpr int kStepBatch = 4096;

bool IsFinite(const Point& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Converting an out-of-range double to int is undefined, so both ends are clamped first. The
// negated test also sends NaN to 0: 7.9 gives 7, -3 gives 0 and 3e9 gives INT_MAX.
int ToIndex(double v)
{
    if (!(v > 0.0)) return 0;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(v);
}

// The index of the node nearest to v on an axis of `count` nodes, clamped to
// the grid; a zero pitch sends everything to the first or last node.
int NearestNode(double v, double origin, double pitch, int count)
{
    // With origin 0 and pitch 2, v = 2.9 gives floor(1.95) = node 1 and v = 3.0 gives node 2. A
    // zero pitch yields an infinity or NaN here, which the next two lines turn into a valid index.
    const double f = std::floor((v - origin) / pitch + 0.5);
    if (!(f > 0.0)) return 0;
    return std::min(ToIndex(f), count - 1);
}

// Steps only when done is a multiple of the batch size, so a stage with fewer objects than one
// batch shows nothing until its finish() call.
void StepStage(const std::shared_ptr<tl::progress>& stage, std::size_t done)
{
    if (done % kStepBatch == 0) stage->set_step(static_cast<int>(std::min<std::size_t>(done, INT_MAX)));
}

// Orders by top height, lowest first. At equal height temporary objects come first, then the
// smaller normal z, so once the list is reversed the permanent objects with the most upward
// normals lead their height.
template <class Object>
bool SortBefore(const Object& a, const Object& b)
{
    const float za = a.GetMaxZ();
    const float zb = b.GetMaxZ();
    if (za != zb) return za < zb;
    if (a.IsTemporary() != b.IsTemporary()) return a.IsTemporary();
    return a.normal_.z < b.normal_.z;
}

// Sorts a bucket list lowest first; reads the objects only.
template <class Object>
void SortList(const std::vector<Object>& objects, std::vector<std::int32_t>& list)
{
    std::sort(list.begin(), list.end(), [&](std::int32_t a, std::int32_t b) {
        return SortBefore(objects[static_cast<std::size_t>(a)], objects[static_cast<std::size_t>(b)]);
    });
}

// Neighbouring copies of one object share the more upward normal. This writes
// objects that other buckets list too, so it runs on one thread.
template <class Object>
void MergeNeighbourNormals(std::vector<Object>& objects, const std::vector<std::int32_t>& list)
{
    for (std::size_t i = 1; i < list.size(); ++i) {
        Object& first = objects[static_cast<std::size_t>(list[i - 1])];
        Object& second = objects[static_cast<std::size_t>(list[i])];
        if (first.IsSame(second)) first.MergeNormal(second);
    }
}

// Drops consecutive copies of one object and leaves the list highest first.
template <class Object>
void UniqueAndReverse(const std::vector<Object>& objects, std::vector<std::int32_t>& list)
{
    // std::unique compares neighbours only, so the list must already be sorted for copies to meet.
    // The final reverse gives the descending order that lets DropOnList stop early.
    const auto end = std::unique(list.begin(), list.end(), [&](std::int32_t kept, std::int32_t next) {
        return objects[static_cast<std::size_t>(kept)].IsSame(objects[static_cast<std::size_t>(next)]);
    });
    list.erase(end, list.end());
    list.shrink_to_fit();
    std::reverse(list.begin(), list.end());
}

// Scans one height-sorted bucket list from the top and stops at the first
// object that cannot reach the point's current height.
template <class Object>
bool DropOnList(const std::vector<Object>& objects, const std::vector<std::int32_t>& list, cl_point& point,
                const drop_cutter& cutter, bool skipSupports, bool& lastSupport)
{
    // The cutter offset is added to an object's top to get the greatest height at which that
    // object still matters to the point.
    const float offset = static_cast<float>(cutter.GetOffset());
    Pointf normal(0.0f, 0.0f, 0.0f);
    // The contact is worked out on a double precision copy; the caller's point changes only when
    // an object is really hit.
    Point p(point);
    float z = static_cast<float>(p.z);
    bool hit = false;
    for (const std::int32_t index : list) {
        const Object& object = objects[static_cast<std::size_t>(index)];
        if (skipSupports && object.IsSupport()) continue;
        const float top = object.GetMaxZ() + offset;
        // Tops descend along the list, so once one is too low all later ones are too. With offset
        // 0, z = 5 and tops 9, 6, 4 the scan ends at 4; if the hit on 9 moves the point to 7, it
        // already ends at 6.
        if (z > top) break;
        const int kind = cutter.DropOnObject(p, object, &normal);
        if (kind == 0) continue;
        point.x = static_cast<float>(p.x);
        point.y = static_cast<float>(p.y);
        point.z = static_cast<float>(p.z);
        hit = true;
        // Written only on a hit, so across lists and buckets it keeps describing the last object
        // that moved the point.
        lastSupport = object.IsSupport();
        z = static_cast<float>(p.z);
        point.SetContactKind(kind);
        point.SetHeightFromNormal(normal);
    }
    return hit;
}

// Erasing shifts the objects behind the gap, which makes every index held in a bucket stale. The
// buckets have to be emptied before and filled again afterwards.
template <class Object>
void RemoveTemporary(std::vector<Object>& objects)
{
    objects.erase(
        std::remove_if(objects.begin(), objects.end(), [](const Object& o) { return o.IsTemporary(); }),
        objects.end());
}

// Swapping with an empty vector gives the memory back, whereas clear() would keep the capacity.
template <class T>
void Release(std::vector<T>& v)
{
    std::vector<T>().swap(v);
}

} // namespace

// Chooses the grid so that the longer side gets about sqrt(count) cells and the shorter side a
// proportional share, within the limits from CalcSettings. For 10000 objects on a 200 x 50 box, n
// is 100 and the grid 100 x 25 cells, provided the limits allow it.
std::shared_ptr<cl_geometry> cl_geometry::Create(tl::Bounds bounds, int count, double lineTolerance,
                                                 double cellHint, bool isPolygonModel)
{
    const Point size = bounds.GetSize();
    int n = count > 0 ? static_cast<int>(std::sqrt(static_cast<double>(count))) : 0;
    n = std::min(n, CalcSettings::GetMaxBucketCells());
    n = std::max(n, CalcSettings::GetMinBucketCells());
    if (cellHint > 0.0) {
        // The hint caps n so that cells on the longer side are no smaller than a fifth of it: a
        // hint of 10 gives s = 2, and a 200 long side gets at most 100 cells. The minimum is
        // applied again afterwards and wins over this cap.
        const double s = cellHint / 5.0;
        const double m = std::max(size.x / s, size.y / s);
        n = std::min(n, ToIndex(m));
        n = std::max(n, CalcSettings::GetMinBucketCells());
    }
    const double longer = std::max(size.x, size.y);
    const bool useBvh = CalcSettings::GetUseBvh();
    int nx = 1;
    int ny = 1;
    // With the hierarchy the grid stays at one cell, that is 2 x 2 nodes, because its buckets then
    // serve temporary objects only.
    if (!useBvh) {
        // An empty or degenerate box has no longer side to share out.
        const double fx = longer > 0.0 ? size.x / longer : 0.0;
        const double fy = longer > 0.0 ? size.y / longer : 0.0;
        nx = std::max(2, ToIndex(fx * n));
        ny = std::max(2, ToIndex(fy * n));
    }
    const Point min = bounds.GetMin();
    const Point max = bounds.GetMax();
    auto target = std::make_shared<cl_geometry>(nx, ny, min.x, min.y, max.x, max.y, lineTolerance, useBvh);
    target->isPolygonModel_ = isPolygonModel;
    return target;
}

cam::DropTargetFactory cl_geometry::Factory()
{
    return [](const cam::DropTargetSpec& spec) -> std::shared_ptr<cam::DropTargetBuilder> {
        return Create(spec.bounds, spec.count, spec.lineTolerance, spec.cellHint, spec.isPolygonModel);
    };
}

// Buckets belong to grid nodes, not to cells, hence one more than the cell count on each axis: 5
// cells from 0 to 10 have pitch 2 and nodes at 0, 2, 4, 6, 8 and 10. Both nx and ny must be at
// least 1, since the pitch divides by them.
cl_geometry::cl_geometry(int nx, int ny, double minX, double minY, double maxX, double maxY,
                         double lineTolerance, bool useBvh)
    : buckets_(nx + 1, ny + 1, bucket_t{}), originX_(minX), originY_(minY), cellSizeX_((maxX - minX) / nx),
      cellSizeY_((maxY - minY) / ny), lineTolerance_(lineTolerance), useBvh_(useBvh)
{}

cl_geometry::~cl_geometry() = default;

// Splits a face into the objects a cutter can touch: the triangle itself and, on request, its
// edges and corners, all with the face normal. One non-finite corner rejects the whole face.
void cl_geometry::AddFace(const Point& p0, const Point& p1, const Point& p2, bool support, bool withEdges)
{
    if (!IsFinite(p0) || !IsFinite(p1) || !IsFinite(p2)) return;
    try {
        cl_triangle triangle(p0, p1, p2);
        triangle.SetSupport(support);
        const Point n(triangle.normal_.x, triangle.normal_.y, triangle.normal_.z);
        // A vertical triangle is not stored as a surface; its edges and corners stand in for it
        // when withEdges is set.
        if (!triangle.IsVertical()) objects_.triangles.push_back(triangle);
        if (withEdges) {
            // A vertical face keeps all three edges too: when its highest
            // corner lies at one end of the wall, the edge between the two
            // lower corners can be the top of the wall over part of its
            // length. Vertical edges are not stored.
            AddLine(p0, p1, n, support, false);
            AddLine(p1, p2, n, support, false);
            AddLine(p2, p0, n, support, false);
            AddPoint(p0, n, support, false);
            AddPoint(p1, n, support, false);
            AddPoint(p2, n, support, false);
        }
        // Kept apart from the object lists, so the walls are still available to
        // AddVerticalSurfaceObjects after Finalize has released those lists. A normal z of 0.05
        // qualifies, 0.06 does not, since sin(3 degrees) is about 0.0523.
        if (std::abs(static_cast<double>(triangle.normal_.z)) <= kVerticalNormalZ)
            verticalFaces_.push_back({p0, p1, p2});
    } catch (const std::bad_alloc&) {}
}

// Neighbouring faces each add their shared edge and corners, so copies are expected here; Sort
// merges their normals and drops the repeats from each bucket.
void cl_geometry::AddTriangle(const Point& p0, const Point& p1, const Point& p2, bool support)
{
    AddFace(p0, p1, p2, support, true);
}

// Stores the surface alone, without adding lines or points for its edges and corners.
void cl_geometry::AddFacet(const Point& p0, const Point& p1, const Point& p2, bool support)
{
    AddFace(p0, p1, p2, support, false);
}

// Only appends to the list. The point has no effect on bucket queries until BucketPoint has listed
// its index and Sort has run.
bool cl_geometry::AddPoint(const Point& p, const Point& normal, bool support, bool temporary)
{
    if (!IsFinite(p)) return false;
    try {
        cl_obj_point point(p, normal);
        point.SetSupport(support);
        point.SetTemporary(temporary);
        objects_.points.push_back(point);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// True means the line was accepted, not that it was stored: a vertical line returns true but is
// left out of the list. Coincident or non-finite ends return false.
bool cl_geometry::AddLine(const Point& p0, const Point& p1, const Point& normal, bool support, bool temporary)
{
    if (p0 == p1 || !IsFinite(p0) || !IsFinite(p1)) return false;
    try {
        cl_line line(p0, p1, normal, lineTolerance_);
        line.SetSupport(support);
        line.SetTemporary(temporary);
        if (!line.IsVertical()) objects_.lines.push_back(line);
    } catch (const char*) {
        // Ends so close that their distance underflows to zero make no edge.
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void cl_geometry::GetCell(double x, double y, int& column, int& row) const
{
    column = NearestNode(x, originX_, cellSizeX_, buckets_.GetWidth());
    row = NearestNode(y, originY_, cellSizeY_, buckets_.GetHeight());
}

// Both ends of the range are inclusive. With origin 0 and pitch 2, x from 2.9 to 5.1 gives columns
// 1 to 3, whose boxes together span 1 to 7.
cl_geometry::CellRange cl_geometry::GetCellRange(double minX, double minY, double maxX, double maxY) const
{
    CellRange range{};
    GetCell(minX, minY, range.col0, range.row0);
    GetCell(maxX, maxY, range.col1, range.row1);
    return range;
}

// The box is centred on its node and reaches half a pitch each way: with origin 0 and pitch 2,
// node 2 covers 3 to 5.
void cl_geometry::NodeBox(int column, int row, Point2d& boxMin, Point2d& boxMax) const
{
    const double x = originX_ + column * cellSizeX_;
    const double y = originY_ + row * cellSizeY_;
    // A hair wider than half a pitch: GetCell and this box round differently,
    // and an object exactly on the border of two boxes must not miss both.
    const double hx = cellSizeX_ * 0.5 + 1e-9 * (cellSizeX_ + std::abs(x));
    // The margin grows with the coordinate because rounding error does too: at y = 1000 with pitch
    // 2 it is about 1e-6.
    const double hy = cellSizeY_ * 0.5 + 1e-9 * (cellSizeY_ + std::abs(y));
    boxMin = Point2d(x - hx, y - hy);
    boxMax = Point2d(x + hx, y + hy);
}

// A point goes into one bucket at most. GetCell clamps a point far off the grid to a border node,
// and the overlap test then leaves it out.
void cl_geometry::BucketPoint(std::int32_t i)
{
    const cl_obj_point& point = objects_.points[static_cast<std::size_t>(i)];
    int column = 0;
    int row = 0;
    GetCell(point.point_.x, point.point_.y, column, row);
    Point2d boxMin;
    Point2d boxMax;
    NodeBox(column, row, boxMin, boxMax);
    if (point.OverlapsBoxXY(boxMin, boxMax)) buckets_.GetData(column, row).points.push_back(i);
}

// The bounding rectangle only picks candidates; the overlap test keeps the boxes the line really
// crosses. A diagonal over 10 x 10 nodes is tested 100 times but listed only near the diagonal.
void cl_geometry::BucketLine(std::int32_t j)
{
    const cl_line& line = objects_.lines[static_cast<std::size_t>(j)];
    const CellRange range = GetCellRange(std::min(line.p1_.x, line.p2_.x), std::min(line.p1_.y, line.p2_.y),
                                         std::max(line.p1_.x, line.p2_.x), std::max(line.p1_.y, line.p2_.y));
    Point2d boxMin;
    Point2d boxMax;
    for (int row = range.row0; row <= range.row1; ++row)
        for (int column = range.col0; column <= range.col1; ++column) {
            NodeBox(column, row, boxMin, boxMax);
            if (line.OverlapsBoxXY(boxMin, boxMax)) buckets_.GetData(column, row).lines.push_back(j);
        }
}

void cl_geometry::BucketTriangle(std::int32_t k)
{
    if (useBvh_) return;
    const cl_triangle& t = objects_.triangles[static_cast<std::size_t>(k)];
    const CellRange range =
        GetCellRange(std::min({t.v0_.x, t.v1_.x, t.v2_.x}), std::min({t.v0_.y, t.v1_.y, t.v2_.y}),
                     std::max({t.v0_.x, t.v1_.x, t.v2_.x}), std::max({t.v0_.y, t.v1_.y, t.v2_.y}));
    Point2d boxMin;
    Point2d boxMax;
    for (int row = range.row0; row <= range.row1; ++row)
        for (int column = range.col0; column <= range.col1; ++column) {
            NodeBox(column, row, boxMin, boxMax);
            if (t.OverlapsBoxXY(boxMin, boxMax)) buckets_.GetData(column, row).triangles.push_back(k);
        }
}

// Makes the added objects ready for Drop. A repeated call returns at once until ClearBuckets
// resets finalized_.
bool cl_geometry::Finalize(std::shared_ptr<tl::progress> progress)
{
    if (!progress) progress = tl::make_progress();
    if (finalized_) return true;
    if (useBvh_) {
        // An existing hierarchy is kept when ClearTemporaryObjects comes back here: the model
        // lists it was built from are gone by then, and a rebuild would find no model objects.
        if (!bvh_) bvh_ = std::make_unique<cam::BvhDropCutterTarget>(objects_);
        Release(objects_.points);
        Release(objects_.lines);
        Release(objects_.triangles);
        finalized_ = true;
        progress->finish();
        return true;
    }

    // Starting from empty buckets keeps an index from being listed twice.
    ClearBuckets();
    // Three parts cover the bucketing of points, lines and triangles; the fourth covers the
    // sorting, which needs complete buckets.
    progress->split(4);
    const auto points = progress->child(0);
    const auto lines = progress->child(1);
    const auto triangles = progress->child(2);

    points->set_steps(static_cast<int>(std::min<std::size_t>(objects_.points.size(), INT_MAX)));
    for (std::size_t i = 0; i < objects_.points.size(); ++i) {
        BucketPoint(static_cast<std::int32_t>(i));
        StepStage(points, i + 1);
    }
    points->finish();

    lines->set_steps(static_cast<int>(std::min<std::size_t>(objects_.lines.size(), INT_MAX)));
    for (std::size_t j = 0; j < objects_.lines.size(); ++j) {
        BucketLine(static_cast<std::int32_t>(j));
        StepStage(lines, j + 1);
    }
    lines->finish();

    triangles->set_steps(static_cast<int>(std::min<std::size_t>(objects_.triangles.size(), INT_MAX)));
    for (std::size_t k = 0; k < objects_.triangles.size(); ++k) {
        BucketTriangle(static_cast<std::int32_t>(k));
        StepStage(triangles, k + 1);
    }
    triangles->finish();

    Sort(progress->child(3));
    progress->finish();
    return true;
}

// Works in three passes: sort each list, merge the normals of neighbouring copies, then drop the
// copies and reverse. Merging has to come between the others, as it needs copies side by side and
// still present. Lists finished by an earlier call may be passed in again, because the first pass
// restores the ascending order.
void cl_geometry::Sort(const std::shared_ptr<tl::progress>& progress)
{
    const int width = buckets_.GetWidth();
    const int height = buckets_.GetHeight();
    progress->set_steps(height);
    // Rows sorted before a cancel are finished; the others stay as they were.
    std::vector<char> sorted(static_cast<std::size_t>(height), 0);
    tl::parallel_for(
        height,
        [&](std::int32_t begin, std::int32_t end) {
            for (std::int32_t row = begin; row < end; ++row) {
                if (progress->is_killed()) return;
                for (int column = 0; column < width; ++column) {
                    bucket_t& bucket = buckets_.GetData(column, row);
                    // Each thread changes only the buckets of its own rows and merely reads the
                    // shared objects, so no lock is needed.
                    SortList(objects_.points, bucket.points);
                    SortList(objects_.lines, bucket.lines);
                    SortList(objects_.triangles, bucket.triangles);
                }
                // One char per row lets threads set flags side by side; the packed bits of a
                // vector<bool> would share bytes and race.
                sorted[static_cast<std::size_t>(row)] = 1;
            }
        },
        -1);

    // A shared edge or vertex is listed in buckets of several rows, so the
    // normals are merged on this thread only, between the two parallel passes.
    for (int row = 0; row < height; ++row) {
        if (!sorted[static_cast<std::size_t>(row)]) continue;
        for (int column = 0; column < width; ++column) {
            const bucket_t& bucket = buckets_.GetData(column, row);
            MergeNeighbourNormals(objects_.points, bucket.points);
            MergeNeighbourNormals(objects_.lines, bucket.lines);
            MergeNeighbourNormals(objects_.triangles, bucket.triangles);
        }
    }

    tl::parallel_for(
        height,
        [&](std::int32_t begin, std::int32_t end) {
            for (std::int32_t row = begin; row < end; ++row) {
                // An unsorted row may have its copies scattered, so removing neighbours and
                // reversing would make no sense there.
                if (!sorted[static_cast<std::size_t>(row)]) continue;
                for (int column = 0; column < width; ++column) {
                    bucket_t& bucket = buckets_.GetData(column, row);
                    UniqueAndReverse(objects_.points, bucket.points);
                    UniqueAndReverse(objects_.lines, bucket.lines);
                    UniqueAndReverse(objects_.triangles, bucket.triangles);
                }
                progress->step();
            }
        },
        -1);
    progress->finish();
    finalized_ = true;
}

// Moves the point onto whatever the cutter touches and returns whether anything was hit. The
// height reached in one list carries over to the next, so later scans can stop sooner.
bool cl_geometry::Drop(cl_point& point, const drop_cutter& cutter, bool skipSupports) const
{
    bool modelHit = false;
    if (bvh_) {
        modelHit = bvh_->Drop(point, cutter, skipSupports);
        // The hierarchy holds the model only. Once it is built the object
        // lists hold nothing but temporary objects, which live in the
        // buckets.
        if (objects_.points.empty() && objects_.lines.empty() && objects_.triangles.empty()) return modelHit;
    }

    const double x = point.x;
    const double y = point.y;
    const double r = cutter.MaxRadius();
    const CellRange range = GetCellRange(x - r, y - r, x + r, y + r);
    // One full pitch is added to the radius because a bucket box extends at most about 0.71 of the
    // larger pitch from its node to a corner. With r = 3 and pitch 1 the limit is 16: a node 3
    // across and 3 up has 18 and is skipped, its nearest corner being 3.54 away.
    const double reach = r + std::max(cellSizeX_, cellSizeY_);
    const double limit = reach * reach + 1e-8;
    bool hit = false;
    bool lastSupport = false;
    for (int row = range.row0; row <= range.row1; ++row) {
        const double dy = originY_ + row * cellSizeY_ - y;
        for (int column = range.col0; column <= range.col1; ++column) {
            const double dx = originX_ + column * cellSizeX_ - x;
            if (dx * dx + dy * dy > limit) continue;
            const bucket_t& bucket = buckets_.GetData(column, row);
            // The call stands left of ||, so it runs even after an earlier hit; the other way
            // round, the first hit would suppress all later lists.
            hit = DropOnList(objects_.points, bucket.points, point, cutter, skipSupports, lastSupport) || hit;
            hit = DropOnList(objects_.lines, bucket.lines, point, cutter, skipSupports, lastSupport) || hit;
            hit =
                DropOnList(objects_.triangles, bucket.triangles, point, cutter, skipSupports, lastSupport) ||
                hit;
        }
    }
    // The mark changes only when a bucket object was hit, so a result from the hierarchy alone
    // keeps what it set.
    if (hit) point.SetMarked(lastSupport);
    return hit || modelHit;
}

// An estimate from fixed sizes per object; the indexes inside the buckets are not counted. The sum
// is 64-bit and capped at INT_MAX before the conversion.
int cl_geometry::MemoryUse() const
{
    const std::int64_t buckets = static_cast<std::int64_t>(buckets_.GetWidth()) * buckets_.GetHeight();
    std::int64_t bytes = 272 + 72 * static_cast<std::int64_t>(verticalFaces_.size()) +
                         48 * static_cast<std::int64_t>(objects_.points.size()) +
                         80 * static_cast<std::int64_t>(objects_.lines.size()) +
                         72 * static_cast<std::int64_t>(objects_.triangles.size()) + 72 * buckets + 8;
    if (bvh_) bytes += bvh_->MemoryUse();
    return static_cast<int>(std::min<std::int64_t>(bytes, INT_MAX));
}

// Puts a temporary outline of each near-vertical face on both sides of it, shifted horizontally by
// distance, and lists these outlines in the buckets. ClearTemporaryObjects removes them again.
bool cl_geometry::AddVerticalSurfaceObjects(double distance, std::shared_ptr<tl::progress> progress)
{
    if (!progress) progress = tl::make_progress();
    progress->split(2);
    const auto finding = progress->named_child(0, L"Finding Vertical Surfaces");
    finding->set_steps(static_cast<int>(std::min<std::size_t>(verticalFaces_.size(), INT_MAX)));
    // Remembers where the new objects start, so that only they are bucketed below; the earlier
    // ones are listed already.
    const std::size_t firstPoint = objects_.points.size();
    const std::size_t firstLine = objects_.lines.size();
    const Point e(0.0, 0.0, 1e-8);

    for (const vertical_face_t& face : verticalFaces_) {
        // Leaving here skips the bucketing, so outlines added so far sit in the object lists but
        // in no bucket.
        if (!finding->step()) return false;
        Point n = (face.p0 - face.p1).Cross(face.p2 - face.p1);
        // A face without area has no usable normal and is skipped.
        if (!n.Normalize()) continue;
        // Dropping z and normalizing again makes the shift purely horizontal and exactly distance
        // long. For a normal of (0.6, 0.8, 0) and distance 5, h is (3, 4, 0), so a corner at (10,
        // 10) gets copies at (13, 14) and (7, 6).
        Point h(n.x, n.y, 0.0);
        h.Normalize();
        h = h * distance;
        const Point a0 = face.p0 + h - e, b0 = face.p0 - h - e;
        const Point a1 = face.p1 + h - e, b1 = face.p1 - h - e;
        const Point a2 = face.p2 + h - e, b2 = face.p2 - h - e;
        for (const Point& q : {a0, b0, a1, b1, a2, b2}) AddPoint(q, n, false, true);
        AddLine(a0, a1, n, false, true);
        AddLine(a1, a2, n, false, true);
        AddLine(a0, a2, n, false, true);
        AddLine(b0, b1, n, false, true);
        AddLine(b1, b2, n, false, true);
        AddLine(b0, b2, n, false, true);
    }
    finding->finish();

    for (std::size_t i = firstPoint; i < objects_.points.size(); ++i)
        BucketPoint(static_cast<std::int32_t>(i));
    for (std::size_t j = firstLine; j < objects_.lines.size(); ++j) BucketLine(static_cast<std::int32_t>(j));
    // The new indexes were appended behind finished lists, so all buckets are sorted again to
    // restore the descending order.
    Sort(progress->child(1));
    progress->finish();
    return true;
}

// The buckets go first because removal shifts the indexes they hold; Finalize then lists the
// remaining objects afresh, or leaves the buckets empty when the hierarchy holds the model.
void cl_geometry::ClearTemporaryObjects()
{
    ClearBuckets();
    RemoveTemporary(objects_.points);
    RemoveTemporary(objects_.lines);
    RemoveTemporary(objects_.triangles);
    finalized_ = false;
    Finalize(tl::make_progress());
}

// clear() keeps each list's capacity for the refill. Resetting finalized_ is what makes the next
// Finalize do its work.
void cl_geometry::ClearBuckets()
{
    for (int row = 0; row < buckets_.GetHeight(); ++row)
        for (int column = 0; column < buckets_.GetWidth(); ++column) {
            bucket_t& bucket = buckets_.GetData(column, row);
            bucket.points.clear();
            bucket.lines.clear();
            bucket.triangles.clear();
        }
    finalized_ = false;
}

} // namespace tl
