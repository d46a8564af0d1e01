// Drops on the bounding-volume target: building it from the object store a
// mesh model fills, and dropping a 6 mm ball, flat and bull-nose (1 mm corner)
// cutter on a 0.5 mm grid over a smooth organic surface of about 100,000 and
// about 1,000,000 triangles (both 100 by 100 mm), with one thread and with a
// pool of all hardware threads.
//
// One-thread runs drop one grid row per iteration (rows taken in a spread-out
// order that visits them all);
// all-thread runs drop the whole grid per iteration through tl::parallel_for,
// one task per row. "drops/s/core" is the drop rate per thread used. The build
// run reports "B/tri": the target's memory estimate per triangle (its copy of
// the mesh, the trees and the guess grid). Before the first all-thread run of
// a cutter on a surface the benchmark checks that every tenth row comes out
// the same as with one thread, bit for bit, and fails the run if not.
//
// The same drops also go through the bucketed target in its bucket-grid mode
// (BM_GridDrop...), built from the same triangles, so that both modes'
// figures can be set side by side.
//
// The 1,000,000-triangle surface is only made by the benchmarks that use it.
//
// Where the machine lets a process count retired instructions (Linux perf
// events; most virtual machines do not), the one-thread runs also report
// "instr/drop". Elsewhere count them under callgrind, which only measures
// inside the grid rows with --toggle-collect='*DropRow*'; the calls to
// DropRow in its output times the row length give the number of drops.

#include "camlib/dropcutter/BvhDropCutterTarget.h"
#include "camlib/dropcutter/CalcSettings.h"
#include "camlib/dropcutter/clGeometry.h"
#include "camlib/dropcutter/cl_object.h"
#include "camlib/dropcutter/cl_point.h"
#include "camlib/dropcutter/drop_cutter.h"
#include "tl/core/ThreadPool.h"
#include "tl/core/progress.h"

#include <benchmark/benchmark.h>

#ifdef __linux__
#include <linux/perf_event.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr double kSize = 100.0;
constexpr double kGridStep = 0.5;
constexpr int kGridSide = static_cast<int>(kSize / kGridStep) + 1;
constexpr double kStartZ = -100.0;

double Height(double x, double y)
{
    const double bump = std::exp(-((x - 40.0) * (x - 40.0) + (y - 60.0) * (y - 60.0)) / 300.0);
    return 6.0 * std::sin(x / 13.0) * std::cos(y / 17.0) + 4.0 * bump + 1.5 * std::sin((x + 2.0 * y) / 7.0) +
           0.05 * x;
}

// The objects a mesh model hands to the target: per triangle the facet, its
// three edges and its three corners, shared ones repeated as the model adds
// them. The surface has no vertical faces or edges, so every grid cell gives
// the same number of objects and the cells are filled in parallel.
std::unique_ptr<tl::cl_objects> MakeSurface(int n)
{
    std::vector<Point> grid(static_cast<std::size_t>(n) * n);
    const double step = kSize / (n - 1);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) grid[j * n + i] = Point(i * step, j * step, Height(i * step, j * step));
    const std::size_t cells = static_cast<std::size_t>(n - 1) * (n - 1);
    const Point up(0.0, 0.0, 1.0);
    auto objects = std::make_unique<tl::cl_objects>();
    objects->triangles.assign(2 * cells, tl::cl_triangle(Point(0, 0, 0), Point(1, 0, 0), Point(0, 1, 0)));
    objects->lines.assign(6 * cells, tl::cl_line(Point(0, 0, 0), Point(1, 0, 0), up, 1e-6));
    objects->points.assign(6 * cells, tl::cl_obj_point(Point(0, 0, 0), up));
    tl::parallel_for(
        n - 1,
        [&](std::int32_t b, std::int32_t e) {
            for (int j = b; j < e; ++j)
                for (int i = 0; i + 1 < n; ++i) {
                    const std::size_t cell = static_cast<std::size_t>(j) * (n - 1) + i;
                    const Point& p00 = grid[j * n + i];
                    const Point& p10 = grid[j * n + i + 1];
                    const Point& p01 = grid[(j + 1) * n + i];
                    const Point& p11 = grid[(j + 1) * n + i + 1];
                    const Point faces[2][3] = {{p00, p10, p11}, {p00, p11, p01}};
                    for (int f = 0; f < 2; ++f) {
                        const Point* t = faces[f];
                        const std::size_t k = 2 * cell + f;
                        objects->triangles[k] = tl::cl_triangle(t[0], t[1], t[2]);
                        const Point normal(objects->triangles[k].normal_);
                        for (int c = 0; c < 3; ++c) {
                            objects->lines[3 * k + c] = tl::cl_line(t[c], t[(c + 1) % 3], normal, 1e-6);
                            objects->points[3 * k + c] = tl::cl_obj_point(t[c], normal);
                        }
                    }
                }
        },
        -1);
    return objects;
}

struct Surface
{
    std::unique_ptr<tl::cl_objects> objects;
    std::size_t triangles = 0;
    std::unique_ptr<cam::BvhDropCutterTarget> target;
    bool checked[3] = {false, false, false}; // per cutter: threaded heights compared
};

// Counts the instructions the calling thread retires in user space, where
// the machine allows it.
class InstructionCounter
{
public:
    InstructionCounter()
    {
#ifdef __linux__
        perf_event_attr attr{};
        attr.type = PERF_TYPE_HARDWARE;
        attr.size = sizeof attr;
        attr.config = PERF_COUNT_HW_INSTRUCTIONS;
        attr.exclude_kernel = 1;
        attr.exclude_hv = 1;
        m_fd = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
#endif
    }
    ~InstructionCounter()
    {
#ifdef __linux__
        if (m_fd >= 0) close(m_fd);
#endif
    }
    InstructionCounter(const InstructionCounter&) = delete;
    InstructionCounter& operator=(const InstructionCounter&) = delete;

    bool Available() const
    {
        return m_fd >= 0;
    }
    std::uint64_t Read() const
    {
        std::uint64_t v = 0;
#ifdef __linux__
        if (m_fd >= 0 && read(m_fd, &v, sizeof v) != static_cast<ssize_t>(sizeof v)) v = 0;
#endif
        return v;
    }

private:
    int m_fd = -1;
};

// 225 x 225 nodes give 100,352 triangles; 709 x 709 give 1,002,528.
int NodesPerSide(int surface)
{
    return surface == 0 ? 225 : 709;
}

Surface& GetSurface(int surface, bool withTarget)
{
    static Surface surfaces[2];
    Surface& s = surfaces[surface];
    if (!s.target && !s.objects) {
        s.objects = MakeSurface(NodesPerSide(surface));
        s.triangles = s.objects->triangles.size();
    }
    if (withTarget && !s.target) {
        s.target = std::make_unique<cam::BvhDropCutterTarget>(*s.objects);
        s.objects.reset();
    }
    return s;
}

tl::drop_cutter MakeCutter(int kind)
{
    switch (kind) {
    case 0:
        return tl::drop_cutter(3.0, 3.0, 3.0, 20.0, 3.0, 0.0); // ball
    case 1:
        return tl::drop_cutter(3.0, 3.0, 0.0, 20.0, 3.0, 0.0); // flat
    default:
        return tl::drop_cutter(3.0, 3.0, 1.0, 20.0, 3.0, 0.0); // bull nose
    }
}

void DropRow(const cam::DropCutterTarget& target, const tl::drop_cutter& cutter, int row, tl::cl_point* out)
{
    for (int i = 0; i < kGridSide; ++i) {
        tl::cl_point p(Point(i * kGridStep, row * kGridStep, kStartZ));
        target.Drop(p, cutter, false);
        out[i] = p;
    }
}

void DropGrid(const cam::DropCutterTarget& target, const tl::drop_cutter& cutter, tl::ThreadPool& pool,
              std::vector<tl::cl_point>& out)
{
    out.resize(static_cast<std::size_t>(kGridSide) * kGridSide);
    tl::parallel_for(
        pool, kGridSide,
        [&](std::int32_t b, std::int32_t e) {
            for (std::int32_t r = b; r < e; ++r) DropRow(target, cutter, r, out.data() + r * kGridSide);
        },
        1);
}

// Whether every tenth row of a grid dropped in parallel equals the same row
// dropped on this thread, bit for bit.
bool SameAsOneThread(const cam::DropCutterTarget& target, const tl::drop_cutter& cutter,
                     const std::vector<tl::cl_point>& grid)
{
    std::vector<tl::cl_point> row(kGridSide);
    for (int r = 0; r < kGridSide; r += 10) {
        DropRow(target, cutter, r, row.data());
        if (std::memcmp(row.data(), grid.data() + r * kGridSide, kGridSide * sizeof(tl::cl_point)) != 0)
            return false;
    }
    return true;
}

// The surface's triangles in a bucketed target in bucket-grid mode, one per
// surface, made on first use.
const cam::DropCutterTarget& GetGridTarget(int surface)
{
    static std::shared_ptr<tl::cl_geometry> targets[2];
    std::shared_ptr<tl::cl_geometry>& target = targets[surface];
    if (!target) {
        const int n = NodesPerSide(surface);
        const double step = kSize / (n - 1);
        auto at = [&](int i, int j) { return Point(i * step, j * step, Height(i * step, j * step)); };
        tl::Bounds bounds;
        bounds.Extend(Point(0.0, 0.0, -20.0));
        bounds.Extend(Point(kSize, kSize, 20.0));
        const bool saved = CalcSettings::GetUseBvh();
        CalcSettings::SetUseBvh(false);
        target = tl::cl_geometry::Create(bounds, 2 * (n - 1) * (n - 1), 1e-6, 6.0, true);
        CalcSettings::SetUseBvh(saved);
        for (int j = 0; j + 1 < n; ++j)
            for (int i = 0; i + 1 < n; ++i) {
                target->AddTriangle(at(i, j), at(i + 1, j), at(i + 1, j + 1), false);
                target->AddTriangle(at(i, j), at(i + 1, j + 1), at(i, j + 1), false);
            }
        target->Finalize(tl::make_progress());
    }
    return *target;
}

// Times the construction alone; the object store is made before timing. The
// last target built is kept for the drop benchmarks.
void BM_Build(benchmark::State& state)
{
    const int surface = static_cast<int>(state.range(0));
    Surface& s = GetSurface(surface, false);
    if (!s.objects) {
        s.objects = MakeSurface(NodesPerSide(surface));
        s.triangles = s.objects->triangles.size();
    }
    std::unique_ptr<cam::BvhDropCutterTarget> target;
    for (auto _ : state) {
        target.reset();
        target = std::make_unique<cam::BvhDropCutterTarget>(*s.objects);
        benchmark::DoNotOptimize(target.get());
    }
    const double triangles = static_cast<double>(s.triangles);
    state.counters["triangles"] = triangles;
    state.counters["B/tri"] = static_cast<double>(target->MemoryUse()) / triangles;
    state.counters["tri/s"] = benchmark::Counter(triangles, benchmark::Counter::kIsIterationInvariantRate);
    s.target = std::move(target);
    s.objects.reset();
}

void BM_DropOneThread(benchmark::State& state)
{
    const Surface& s = GetSurface(static_cast<int>(state.range(0)), true);
    const tl::drop_cutter cutter = MakeCutter(static_cast<int>(state.range(1)));
    std::vector<tl::cl_point> row(kGridSide);
    int r = 0;
    const InstructionCounter counter;
    const std::uint64_t before = counter.Read();
    for (auto _ : state) {
        DropRow(*s.target, cutter, r, row.data());
        benchmark::DoNotOptimize(row.data());
        r = (r + 37) % kGridSide; // coprime with the row count: every row, spread out
    }
    const double drops = static_cast<double>(state.iterations()) * kGridSide;
    state.SetItemsProcessed(state.iterations() * kGridSide);
    state.counters["drops/s/core"] = benchmark::Counter(drops, benchmark::Counter::kIsRate);
    if (counter.Available())
        state.counters["instr/drop"] = static_cast<double>(counter.Read() - before) / drops;
}

void BM_DropAllThreads(benchmark::State& state)
{
    Surface& s = GetSurface(static_cast<int>(state.range(0)), true);
    const int kind = static_cast<int>(state.range(1));
    const tl::drop_cutter cutter = MakeCutter(kind);
    tl::ThreadPool pool;
    std::vector<tl::cl_point> grid;
    if (!s.checked[kind]) {
        DropGrid(*s.target, cutter, pool, grid);
        if (!SameAsOneThread(*s.target, cutter, grid)) {
            state.SkipWithError("heights differ between one and all threads");
            return;
        }
        s.checked[kind] = true;
    }
    for (auto _ : state) {
        DropGrid(*s.target, cutter, pool, grid);
        benchmark::DoNotOptimize(grid.data());
    }
    const double drops = static_cast<double>(state.iterations()) * kGridSide * kGridSide;
    state.SetItemsProcessed(static_cast<std::int64_t>(drops));
    state.counters["threads"] = pool.Size();
    state.counters["drops/s/core"] = benchmark::Counter(drops / pool.Size(), benchmark::Counter::kIsRate);
}

void BM_GridDropOneThread(benchmark::State& state)
{
    const cam::DropCutterTarget& target = GetGridTarget(static_cast<int>(state.range(0)));
    const tl::drop_cutter cutter = MakeCutter(static_cast<int>(state.range(1)));
    std::vector<tl::cl_point> row(kGridSide);
    int r = 0;
    for (auto _ : state) {
        DropRow(target, cutter, r, row.data());
        benchmark::DoNotOptimize(row.data());
        r = (r + 37) % kGridSide;
    }
    state.SetItemsProcessed(state.iterations() * kGridSide);
    state.counters["drops/s/core"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kGridSide, benchmark::Counter::kIsRate);
}

void BM_GridDropAllThreads(benchmark::State& state)
{
    const cam::DropCutterTarget& target = GetGridTarget(static_cast<int>(state.range(0)));
    const tl::drop_cutter cutter = MakeCutter(static_cast<int>(state.range(1)));
    tl::ThreadPool pool;
    std::vector<tl::cl_point> grid;
    for (auto _ : state) {
        DropGrid(target, cutter, pool, grid);
        benchmark::DoNotOptimize(grid.data());
    }
    const double drops = static_cast<double>(state.iterations()) * kGridSide * kGridSide;
    state.SetItemsProcessed(static_cast<std::int64_t>(drops));
    state.counters["threads"] = pool.Size();
    state.counters["drops/s/core"] = benchmark::Counter(drops / pool.Size(), benchmark::Counter::kIsRate);
}

void DropArgs(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"surface", "cutter"});
    for (int surface : {0, 1})
        for (int cutter : {0, 1, 2}) b->Args({surface, cutter});
}

// The bucket grid is timed on the smaller surface only: on the large one a
// single all-thread iteration takes seconds, too long for the smoke run.
void GridDropArgs(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"surface", "cutter"});
    for (int cutter : {0, 1, 2}) b->Args({0, cutter});
}

} // namespace

BENCHMARK(BM_Build)->ArgName("surface")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DropOneThread)->Apply(DropArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DropAllThreads)->Apply(DropArgs)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridDropOneThread)->Apply(GridDropArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridDropAllThreads)->Apply(GridDropArgs)->UseRealTime()->Unit(benchmark::kMillisecond);
