// Writing the G-code of a 1,000,000-move toolpath through the shipped
// millimetre LinuxCNC post into a file: a raster of short feed moves over a
// wavy surface, with a retract, a rapid and a plunge at the end of every row
// and one arc in every hundred moves. Every iteration renders and writes the
// whole program, from Open to Close.

#include "post/CPostOutput.h"

#include "camlib/tools/CTool.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr int kMoves = 1'000'000;
constexpr int kMovesPerRow = 1000;

void WriteToolpath(CPostOutput& out)
{
    out.SetUnits(Dimension::MM);
    out.SetRetractHeight(25.0);
    out.SetFeedrate(1200.0);
    out.SetPlungeRate(300.0);
    out.SetBounds(Point(0, 0, -10), Point(100, 100, 20));
    out.Begin();
    auto tool = std::make_shared<CTool>();
    tool->SetToolNumber(1);
    tool->SetRPM(18000);
    out.SetTool(tool);
    out.Retract();
    int written = 0;
    for (int row = 0; written < kMoves; ++row) {
        const double y = row * 0.1;
        out.Rapid(Point(0.0, y, 25.0));
        out.Plunge(-1.0);
        written += 2;
        for (int i = 1; i < kMovesPerRow && written < kMoves; ++i, ++written) {
            const double x = i * 0.1;
            if (i % 100 == 0)
                out.Arc(Point(x - 0.05, y, -1.0), Point(x - 0.1, y, -1.0), Point(x, y, -1.0), true);
            else
                out.Feed(Point(x, y, -1.0 + 0.5 * std::sin(x * 0.3) * std::cos(y * 0.2)));
        }
        out.Retract();
        ++written;
    }
    out.SetSpindleSpeed(0);
}

void BM_WriteGcodeMillionMoves(benchmark::State& state)
{
    const std::wstring path =
        (std::filesystem::temp_directory_path() / ("tolvane_bench_" + std::to_string(::getpid()) + ".ngc"))
            .wstring();
    std::uintmax_t bytes = 0;
    for (auto _ : state) {
        CPostOutput out(Dimension::FromMM(0.01));
        if (!out.LoadPost(TOLVANE_POST_FILE) || !out.Open(path)) {
            state.SkipWithError("the post or the output file could not be opened");
            break;
        }
        WriteToolpath(out);
        if (!out.Close()) state.SkipWithError("the G-code write failed");
        bytes = std::filesystem::file_size(path);
    }
    std::filesystem::remove(path);
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    state.SetItemsProcessed(state.iterations() * kMoves);
}
BENCHMARK(BM_WriteGcodeMillionMoves)->Unit(benchmark::kMillisecond);

} // namespace
