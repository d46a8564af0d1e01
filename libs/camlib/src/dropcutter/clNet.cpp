/*
 * Samples a drop cutter target on a regular grid of rows and columns and refines each line of
 * samples into a denser path. Build checks the request, reuses the present net if it already fits,
 * and otherwise runs two parallel passes. RefineRows drops each row, copies its grid nodes into
 * the columns and then refines the row; RefineColumns refines the columns from those copies, so it
 * must wait until all rows are done. The stored request serves as the reuse key and counts only
 * while m_complete is set.
 */
#include "camlib/dropcutter/clNet.h"

#include "camlib/dropcutter/DropCutterTarget.h"
#include "tl/core/ThreadPool.h"
#include "tl/core/assert.h"
#include "tl/core/log.h"
#include "tl/core/progress.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace tl {

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool IsFinite(const Point& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

std::size_t CountPoints(const std::vector<cl_net::point_list>& lists)
{
    std::size_t count = 0;
    for (const cl_net::point_list& list : lists) count += list.size();
    return count;
}

} // namespace

// The flat tolerance is set here and left alone by Reset, so it holds for every later Build.
cl_net::cl_net(double flatTolerance) : flatTolerance_(flatTolerance)
{
    Reset();
}

cl_net::~cl_net() = default;

// Assigning new vectors frees the point memory, which clear() would not. With m_complete false the
// default values can never match as a reuse key.
void cl_net::Reset()
{
    rows_ = std::vector<point_list>();
    columns_ = std::vector<point_list>();
    target_.reset();
    requestedBounds_ = tl::Bounds();
    gridBounds_ = tl::Bounds();
    step_ = 1.0;
    minStep_ = 0.0;
    cutter_ = tl::drop_cutter();
    floorZ_ = 0.0;
    tolerance_ = 0.0001;
    m_complete = false;
}

int cl_net::MemoryUse() const
{
    const std::uint64_t points = CountPoints(rows_) + CountPoints(columns_);
    const std::uint64_t bytes = sizeof(cl_net) + 16u * points;
    return bytes > static_cast<std::uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(bytes);
}

// A refused request also discards the net held so far. An exception during the passes empties the
// net too and is passed on to the caller.
bool cl_net::Build(std::shared_ptr<cam::DropCutterTarget> target, tl::Bounds bounds, double step,
                   double minStep, tl::drop_cutter cutter, double floorZ, double tolerance,
                   std::shared_ptr<tl::progress> progress)
{
    TL_ASSERT(target != nullptr);
    if (!progress) progress = tl::make_progress();

    // A bad step or corner would make the grid counts meaningless (or
    // undefined when converted to int), so such a request is refused.
    if (!(step > 0.0) || !std::isfinite(step)) {
        logError(fmt::format("cl_net::Build - refused: the step {} is not a positive number", step));
        Reset();
        return false;
    }
    if (!IsFinite(bounds.GetMin()) || !IsFinite(bounds.GetMax())) {
        logError("cl_net::Build - refused: the bounds are not finite");
        Reset();
        return false;
    }
    const Point size = bounds.GetSize();
    // For a size of 10 x 10 and step 3 there are 4 columns at 0, 3, 6 and 9, and 5 rows at 0, 3,
    // 6, 9 and 12.
    const double columnCount = std::floor(0.5 + size.x / step) + 1.0;
    const double rowCount = std::floor(0.5 + size.y / step) + 2.0;
    // Tested in double before the casts below, and as a sum because rows + columns is the number
    // of progress steps. The negated form refuses NaN as well.
    if (!(columnCount + rowCount <= static_cast<double>(INT_MAX))) {
        logError(fmt::format("cl_net::Build - refused: the step {} is too small for the bounds", step));
        Reset();
        return false;
    }

    // A looser tolerance can reuse a finer net: one built at 0.01 also serves a request for 0.05.
    // The bounds are compared with requestedBounds_, since gridBounds_ gets extended below.
    if (m_complete && target == target_ && bounds == requestedBounds_ && step == step_ && cutter == cutter_ &&
        floorZ == floorZ_ && tolerance >= tolerance_) {
        progress->mark_complete();
        return true;
    }

    const Clock::time_point started = Clock::now();
    target_ = std::move(target);
    requestedBounds_ = bounds;
    gridBounds_ = bounds;
    step_ = step;
    cutter_ = cutter;
    floorZ_ = floorZ;
    minStep_ = minStep;
    tolerance_ = tolerance;
    m_complete = false;
    rows_ = std::vector<point_list>();
    columns_ = std::vector<point_list>();

    const int columns = static_cast<int>(columnCount);
    const int rows = static_cast<int>(rowCount);
    // Extends the grid by whole steps. In the 10 x 10 example x now reaches 12, one step past the
    // last column at 9, so row segments run beyond the last node.
    gridBounds_.Extend(bounds.GetMin() + Point(step * columns, step * rows, 0.0));

    bool result = true;
    try {
        rows_.resize(static_cast<std::size_t>(rows));
        // Every column gets its full length up front, so row threads can each write their own slot
        // i without resizing or locking.
        columns_.assign(static_cast<std::size_t>(columns), point_list(static_cast<std::size_t>(rows)));
        progress->set_steps(rows + columns);

        const Clock::time_point rowsStarted = Clock::now();
        tl::parallel_for(
            rows,
            [&](std::int32_t begin, std::int32_t end) {
                // Build decides from the tree alone; each chunk keeps its own flag.
                bool ok = true;
                RefineRows(begin, end, progress, &ok);
            },
            -1);
        const double rowSeconds = SecondsSince(rowsStarted);

        // After a cancel some rows may never have filled their column slots, so the columns are
        // not refined.
        if (progress->is_killed()) {
            result = false;
        } else {
            const Clock::time_point columnsStarted = Clock::now();
            tl::parallel_for(
                columns, [&](std::int32_t begin, std::int32_t end) { RefineColumns(begin, end, progress); },
                -1);
            const double columnSeconds = SecondsSince(columnsStarted);

            // Multiplied as double, because the product of two ints could overflow.
            const double gridPoints = static_cast<double>(columns) * rows;
            const std::size_t rowPoints = CountPoints(rows_);
            const std::size_t columnPoints = CountPoints(columns_);
            logInfo("cl_net::Build - {} x {} grid ({:.0f} points), step {:.4f} to {:.4f} mm", columns, rows,
                    gridPoints, step, minStep);
            logInfo("cl_net::Build -   rows: dropped and refined in {:.3f} s, {} points ({:.1f}x the grid)",
                    rowSeconds, rowPoints, static_cast<double>(rowPoints) / std::max(1.0, gridPoints));
            logInfo("cl_net::Build -   columns: refined in {:.3f} s, {} points ({:.1f}x the grid)",
                    columnSeconds, columnPoints,
                    static_cast<double>(columnPoints) / std::max(1.0, gridPoints));
        }
        m_complete = !progress->is_killed();
    } catch (...) {
        // Never keep a reuse key for lists that were not filled.
        Reset();
        throw;
    }

    progress->mark_complete();
    fmt::print(stdout, "clNet memory use: {:g}MB\n", MemoryUse() / 1048576.0);
    fmt::print(stdout, "{}: {:.4f} seconds\n", "CLNet::Build", SecondsSince(started));
    std::fflush(stdout);
    return result;
}

// Handles rows begin to end - 1. A cancel is looked for before the drop and again before the
// refinement, the two costly steps.
void cl_net::RefineRows(int begin, int end, std::shared_ptr<tl::progress> progress, bool* ok)
{
    const Point gridMin = gridBounds_.GetMin();
    const Point gridMax = gridBounds_.GetMax();
    for (int i = begin; i < end; ++i) {
        // Asked before the row's drops, which take tens of milliseconds: a
        // chunk started after a cancel must not drop a row first, or the
        // chunks still queued add up to seconds.
        if (progress->is_killed()) {
            *ok = false;
            return;
        }
        point_list& row = rows_[static_cast<std::size_t>(i)];
        const double y = gridMin.y + i * step_;
        target_->DropSegment(row, Point(gridMin.x, y, gridMin.z), Point(gridMax.x, y, gridMin.z), step_,
                             cutter_, floorZ_);
        // Flagged before the copy so that the column entries carry the mark too.
        for (cl_point& p : row) p.SetNetSample(true);
        // The copy has to precede RefinePath: once points are inserted, row[j] need no longer be
        // grid node j. The smaller of the two sizes guards against a row that is longer or shorter
        // than the column count.
        const std::size_t nodes = std::min(row.size(), columns_.size());
        for (std::size_t j = 0; j < nodes; ++j) columns_[j][static_cast<std::size_t>(i)] = row[j];

        if (progress->is_killed()) {
            *ok = false;
            return;
        }
        // The refinement gets a progress object of its own, because the shared one counts a single
        // step per row.
        target_->RefinePath(row, minStep_, cutter_, floorZ_, tolerance_, flatTolerance_, tl::make_progress());
        if (!progress->step()) {
            *ok = false;
            return;
        }
    }
}

// Each column is refined in place and belongs to one chunk only, so threads do not share any point
// list.
void cl_net::RefineColumns(int begin, int end, std::shared_ptr<tl::progress> progress)
{
    for (int j = begin; j < end; ++j) {
        if (progress->is_killed()) return;
        target_->RefinePath(columns_[static_cast<std::size_t>(j)], minStep_, cutter_, floorZ_, tolerance_,
                            flatTolerance_, tl::make_progress());
        if (!progress->step()) return;
    }
}

} // namespace tl
