/*
 * Runs Drop on tool positions, starting each one from a given height z, so that Drop sets where
 * the point ends up. The two DropPath overloads treat existing points in place and in parallel,
 * and look for cancellation once per chunk. DropPolyline first adds points along long segments,
 * then hands the denser polyline to DropPath. DropLine and DropSegment create their own samples on
 * a straight XY line and append them one after another, with different rules for spacing and for
 * the end point.
 */
#include "camlib/dropcutter/DropCutterTarget.h"

#include "camlib/dropcutter/CalcSettings.h"
#include "camlib/dropcutter/cl_point.h"
#include "camlib/dropcutter/drop_cutter.h"
#include "tl/core/ArenaAllocator.h"
#include "tl/core/ThreadPool.h"
#include "tl/core/progress.h"
#include "tl/geometry/Polyline.h"

#include <climits>
#include <cmath>
#include <cstdint>

namespace cam {

namespace {

// Both the grain passed to parallel_for and the spacing of the saved chunk starts, so the two uses
// must stay equal.
constexpr std::int32_t kDropChunk = 1000;

// A loop count derived from a length and a step, kept inside int range so
// that an absurdly small step cannot overflow the conversion.
std::int32_t ClampedCount(double value)
{
    // Written as a negated test so that NaN also gives 0; fractions are later cut off, so 3.9
    // gives 3.
    if (!(value > 0.0)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<std::int32_t>(value);
}

} // namespace

// The angle setting is read once here and converted from degrees to radians. cosSteepAngle_ is
// computed from steepAngle_, so steepAngle_ must stay declared before it in the class.
DropCutterTarget::DropCutterTarget()
    : steepAngle_(CalcSettings::GetSteepAngle() * 3.141592653589793 / 180.0),
      cosSteepAngle_(std::cos(steepAngle_))
{}

DropCutterTarget::~DropCutterTarget() = default;

// Points are changed through the pointers in the list, and the list itself stays as it is. The
// result is true even after a cancel, when chunks that had not begun keep their old z, so callers
// must ask progress.
bool DropCutterTarget::DropPath(PointList& path, const tl::drop_cutter& cutter, double z,
                                const std::shared_ptr<tl::progress>& progress) const
{
    const std::int32_t n = ClampedCount(static_cast<double>(path.size()));
    // One walk of the list finds the start of every chunk, so a task does
    // not have to walk from the head to its range.
    std::vector<PointList::iterator> chunkStarts;
    // With 2500 points the starts are items 0, 1000 and 2000, which is 2500 / 1000 + 1 = 3
    // entries.
    chunkStarts.reserve(static_cast<std::size_t>(n / kDropChunk) + 1);
    std::int32_t index = 0;
    for (auto it = path.begin(); index < n; ++it, ++index)
        if (index % kDropChunk == 0) chunkStarts.push_back(it);

    const float zf = static_cast<float>(z);
    tl::parallel_for(
        n,
        [&](std::int32_t begin, std::int32_t end) {
            if (progress && progress->is_killed()) return;
            // Correct only when begin is a multiple of kDropChunk; any other begin would start the
            // walk at the wrong point.
            auto it = chunkStarts[static_cast<std::size_t>(begin / kDropChunk)];
            for (std::int32_t i = begin; i < end; ++i, ++it) {
                tl::cl_point& point = **it;
                point.z = zf;
                Drop(point, cutter, false);
            }
            if (progress) progress->step(end - begin);
        },
        kDropChunk);
    if (progress) progress->finish();
    return true;
}

bool DropCutterTarget::DropPath(CPolyline& path, const tl::drop_cutter& cutter, double z,
                                const std::shared_ptr<tl::progress>& progress) const
{
    const std::int32_t n = path.Size();
    if (progress) progress->set_steps(n);
    tl::parallel_for(
        n,
        [&](std::int32_t begin, std::int32_t end) {
            if (progress && progress->is_killed()) return;
            for (std::int32_t i = begin; i < end; ++i) {
                // Drop works on a cl_point, so each vertex is converted, dropped and written back
                // to its own index; no two tasks write the same element.
                tl::cl_point point(path[i]);
                point.z = static_cast<float>(z);
                Drop(point, cutter, false);
                path[i] = Point(point);
            }
            if (progress) progress->step(end - begin);
        },
        kDropChunk);
    if (progress) progress->finish();
    return true;
}

// Original vertices are all kept. The z interpolated for added points does not matter, because
// DropPath overwrites it with the start height.
bool DropCutterTarget::DropPolyline(CPolyline& polyline, const tl::drop_cutter& cutter, double z, double step,
                                    const std::shared_ptr<tl::progress>& progress) const
{
    CPolyline dense;
    dense.Reserve(polyline.Size() * 3);
    for (int i = 0; i < polyline.Size(); ++i) {
        const Point& a = polyline[i];
        dense.AddPoint(a);
        // The last vertex has no segment after it, and a zero, negative or NaN step adds no
        // points.
        if (i + 1 >= polyline.Size() || !(step > 0.0)) continue;
        const Point& b = polyline[i + 1];
        const double length = a.DistanceXY(b);
        if (!(length > step)) continue;
        // Rounds to the nearest number of parts. With step 1, length 3.4 gives 3 parts and two
        // added points, while length 1.4 gives 1 part and none, so gaps can reach nearly 1.5
        // steps.
        const std::int32_t parts = ClampedCount(std::floor(0.5 + length / step));
        for (std::int32_t k = 1; k < parts; ++k)
            dense.AddPoint(a + (b - a) * (static_cast<double>(k) / parts));
    }
    const bool result = DropPath(dense, cutter, z, progress);
    polyline = std::move(dense);
    if (progress) progress->mark_complete();
    return result;
}

// Samples both ends and keeps the spacing below step: length 2.5 with step 1 gives n = 4, hence
// five samples 0.625 apart. n is at least 1, so i / n is defined even for a zero-length line,
// which yields two equal samples.
void DropCutterTarget::DropLine(ArenaAllocator& arena, PointList& path, const Point& start, const Point& end,
                                double step, const tl::drop_cutter& cutter, double z) const
{
    const double dx = end.x - start.x;
    const double dy = end.y - start.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    const double n = step > 0.0 ? std::ceil(1.0 + length / step) : 1.0;
    for (double i = 0.0; i <= n; i += 1.0) {
        const double f = i / n;
        tl::cl_point sample(Point(start.x + dx * f, start.y + dy * f, z));
        Drop(sample, cutter, false);
        path.push_back(NewClPoint(arena, sample));
    }
}

// Walks from start in exact steps, so the end is reached only when the length is a whole multiple
// of step. Length 2.5 with step 1 samples 0, 1 and 2; a step of zero or less samples just the
// start.
void DropCutterTarget::DropSegment(std::vector<tl::cl_point>& points, const Point& start, const Point& end,
                                   double step, const tl::drop_cutter& cutter, double z) const
{
    Point direction(end.x - start.x, end.y - start.y, 0.0);
    const double length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    const std::int32_t n = step > 0.0 ? ClampedCount(1.0 + length / step) : 1;
    // After this, direction is one step long; a zero-length segment keeps its zero vector and
    // avoids the division.
    if (length > 0.0) direction = direction * (step / length);
    points.reserve(points.size() + static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        tl::cl_point sample(Point(start.x + direction.x * i, start.y + direction.y * i, z));
        Drop(sample, cutter, false);
        points.push_back(sample);
    }
}

} // namespace cam
