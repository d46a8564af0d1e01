// Delaunay triangulation of random points in a square, by the sweep over a
// point list (Triangulate, 100,000 points) and by incremental insertion into
// a quad-edge mesh (HalfEdgeMesh), the engine of the relief exports. Each
// insertion walks from the previous one, so random order costs about n^1.5
// steps: the mesh takes 20,000 points (about 8 s for 100,000 on the
// development machine). The points are made once; each iteration copies or
// builds its own state, with the timer paused where that is not the work.

#include "tl/geometry/Delaunay.h"
#include "tl/geometry/HalfEdgeMesh.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr int kPoints = 100000;

const std::vector<Point>& RandomPoints()
{
    static const std::vector<Point> points = [] {
        std::mt19937 rng(1);
        std::uniform_real_distribution<double> u(0.0, 100.0);
        std::vector<Point> p;
        p.reserve(kPoints);
        for (int i = 0; i < kPoints; ++i) p.emplace_back(u(rng), u(rng), u(rng));
        return p;
    }();
    return points;
}

void TriangulateRandom(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<Point>& points = RandomPoints();
    std::int32_t count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CPolyline list;
        list.Reserve(n + 3);
        for (int i = 0; i < n; ++i) list.AddPoint(points[static_cast<std::size_t>(i)]);
        std::vector<DelaunayTriangle> triangles;
        std::vector<DelaunayEdge> edges;
        state.ResumeTiming();
        const int status = Triangulate(list, triangles, count, &edges);
        benchmark::DoNotOptimize(status);
        if (status != DELAUNAY_OK) state.SkipWithError("Triangulate failed");
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["triangles"] = count;
}

void HalfEdgeMeshRandom(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<Point>& points = RandomPoints();
    int triangles = 0;
    for (auto _ : state) {
        HalfEdgeMesh mesh(Point(-1000, -1000, 0), Point(2000, -1000, 0), Point(-1000, 2000, 0));
        for (int i = 0; i < n; ++i) {
            Point p = points[static_cast<std::size_t>(i)];
            mesh.InsertPoint(p);
        }
        state.PauseTiming();
        std::vector<PointTriangle> out;
        triangles = mesh.GetTriangles(out, true);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["triangles"] = triangles;
}

} // namespace

BENCHMARK(TriangulateRandom)->Arg(kPoints)->Unit(benchmark::kMillisecond);
BENCHMARK(HalfEdgeMeshRandom)->Arg(20000)->Unit(benchmark::kMillisecond);
