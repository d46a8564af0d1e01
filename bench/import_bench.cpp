// Drawings read the way the 2-D extrusion reads them, on inputs that once
// took minutes: arcs of 90,123,456 degrees (radius 10 and 9e6, drawn twice)
// and an arc of radius 1e300, each read and joined; and the duplicate
// removal after an SVG read over 10,000 distinct rectangles; and older
// model files naming 10,000, 20,000 and 40,000 groups, whose read should
// grow with the file, not with the square of its groups.

#include "tolvane/import/DxfReader.h"
#include "tolvane/import/ObjModelReader.h"
#include "tolvane/import/PolylineJoin.h"
#include "tolvane/import/SvgReader.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string arcs(const char* radius, const char* endAngle, int copies)
{
    std::string text = "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < copies; ++i)
        text += std::string("0\nARC\n10\n0\n20\n0\n40\n") + radius + "\n50\n0\n51\n" + endAngle + "\n";
    return text + "0\nENDSEC\n0\nEOF\n";
}

void readAndJoin(benchmark::State& state, const std::string& text)
{
    for (auto _ : state) {
        DxfReader reader(true);
        reader.ReadText(text);
        size_t outlines = 0;
        for (const DxfEntity& layer : reader.Layers()) {
            std::vector<CPolyline> open = layer.polylines, closed;
            for (CPolyline& p : open) p.Simplify(reader.Tolerance() / 5.0);
            JoinPolylines(open, closed, 0.001);
            outlines += open.size() + closed.size();
        }
        benchmark::DoNotOptimize(outlines);
    }
}

void BM_DxfArcsOfManyTurns(benchmark::State& state)
{
    readAndJoin(state, arcs("10", "90123456", 2));
}
BENCHMARK(BM_DxfArcsOfManyTurns)->Unit(benchmark::kMillisecond);

void BM_DxfArcsOfManyTurnsAtTheCoordinateLimit(benchmark::State& state)
{
    readAndJoin(state, arcs("9e6", "90123456", 2));
}
BENCHMARK(BM_DxfArcsOfManyTurnsAtTheCoordinateLimit)->Unit(benchmark::kMillisecond);

void BM_DxfArcOfHugeRadius(benchmark::State& state)
{
    readAndJoin(state, arcs("1e300", "90", 1));
}
BENCHMARK(BM_DxfArcOfHugeRadius)->Unit(benchmark::kMillisecond);

// Lines that all start on one edge share the lowest x of their boxes.
void BM_DxfLinesFromOneEdge(benchmark::State& state)
{
    std::string text = "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < state.range(0); ++i)
        text += "0\nLINE\n10\n0\n20\n" + std::to_string(i) + "\n11\n1\n21\n" + std::to_string(i) + ".5\n";
    readAndJoin(state, text + "0\nENDSEC\n0\nEOF\n");
}
BENCHMARK(BM_DxfLinesFromOneEdge)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

void BM_SvgDuplicatesOfDistinctRectangles(benchmark::State& state)
{
    std::vector<CPolyline> rectangles;
    for (int i = 0; i < 100; ++i) {
        for (int j = 0; j < 100; ++j) {
            CPolyline r;
            const double x = i * 0.5, y = j * 0.5;
            for (const Point& p : {Point(x, y, 0), Point(x + 0.3, y, 0), Point(x + 0.3, y + 0.2, 0),
                                   Point(x, y + 0.2, 0), Point(x, y, 0)})
                r.AddPoint(p);
            rectangles.push_back(r);
        }
    }
    for (auto _ : state) {
        std::vector<CPolyline> list = rectangles;
        RemoveDuplicateSvgPolylines(list, 0.02);
        benchmark::DoNotOptimize(list.size());
    }
}
BENCHMARK(BM_SvgDuplicatesOfDistinctRectangles)->Unit(benchmark::kMillisecond);

// The whole read of a drawing of 10,000 rectangles: the checks before
// parsing, NanoSVG, flattening and the duplicate removal.
void BM_SvgFileOfManyRectangles(benchmark::State& state)
{
    std::string text = R"(<svg xmlns="http://www.w3.org/2000/svg" width="3600" height="3600">)";
    for (int i = 0; i < 10000; ++i)
        text += "<rect x=\"" + std::to_string((i % 100) * 36) + "\" y=\"" + std::to_string((i / 100) * 36) +
                "\" width=\"20\" height=\"14\"/>\n";
    text += "</svg>\n";
    const std::string path =
        (std::filesystem::temp_directory_path() / "import_bench_rectangles.svg").string();
    std::ofstream(path, std::ios::binary) << text;
    for (auto _ : state) {
        std::vector<CPolyline> closed, open;
        LoadSvgPolylines(path, closed, open);
        benchmark::DoNotOptimize(closed.size());
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_SvgFileOfManyRectangles)->Unit(benchmark::kMillisecond);

// A CAD export with one named object per group, each a single face.
void BM_ObjModelOfManyGroups(benchmark::State& state)
{
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    for (int64_t i = 0; i < state.range(0); ++i) text += "g part" + std::to_string(i) + "\nf 1 2 3\n";
    const std::string path = (std::filesystem::temp_directory_path() / "import_bench_groups.tlq").string();
    std::ofstream(path, std::ios::binary) << text;
    for (auto _ : state) {
        ObjModel model;
        ReadObjModel(model, path);
        benchmark::DoNotOptimize(model.groups.size());
    }
    std::filesystem::remove(path);
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ObjModelOfManyGroups)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

} // namespace
