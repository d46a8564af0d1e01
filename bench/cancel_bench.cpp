// How soon a calculation stops after the user's Cancel: each operation kind
// is calculated alone on the program's sample part (samplerhino.stl, about
// 3,500 triangles) at a fine tolerance, on a worker as the program does it;
// once the calculation has run a while the progress tree is killed, as the
// progress window's Cancel does, and the time from the kill to the end of
// `CJob::Calculate` is what each iteration reports (manual time).
//
// Counters: "finished_first", iterations whose calculation ended before the
// kill (no latency measured; the settings are then too coarse); "worst_ms",
// the longest Cancel-to-end of the run, which is what a user waits for at
// worst (the time column is the mean). The run times before Cancel land the
// kill in the different stretches of each calculation.

#include "height_field_model.h"

#include "camlib/ops/tlOpFinish.h"
#include "camlib/ops/tlOpParallelFinish.h"
#include "camlib/ops/tlOpPencil.h"
#include "camlib/ops/tlOpRough.h"
#include "camlib/ops/tlOpWaterline.h"
#include "camlib/setup/cam_setup.h"
#include "camlib/tools/Stock.h"
#include "tl/core/progress.h"
#include "tolvane/import/StlReader.h"
#include "tolvane/job/Job.h"
#include "tolvane/model/MeshBuilder.h"
#include "tolvane/model/PolygonModel2.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

struct SamplePart
{
    std::shared_ptr<CPolygonModel2> model;
    tl::Bounds bounds;
};

const SamplePart& Part()
{
    static const SamplePart part = [] {
        SamplePart p;
        std::vector<CFace2> faces;
        if (!ReadBinaryStl(std::wstring(TOLVANE_SAMPLE_STL), faces, 10'000'000).success) return p;
        p.bounds = GetFacesBounds(faces);
        p.model = std::make_shared<CPolygonModel2>();
        p.model->AddObject(MakeMeshObject(0, std::move(faces)));
        return p;
    }();
    return part;
}

std::shared_ptr<CMachineOp> MakeOp(int kind)
{
    switch (kind) {
    case 0: {
        auto op = std::make_shared<tlOpRough>();
        op->SetTool(bench_model::EndMillMM(3.0, false, 30.0));
        op->SetStepdown(Dimension::FromMM(0.5));
        op->SetStepover(Dimension::FromMM(0.3));
        return op;
    }
    case 1: {
        auto op = std::make_shared<tlOpParallelFinish>();
        op->SetTool(bench_model::EndMillMM(3.0, true, 30.0));
        op->SetStepover(Dimension::FromMM(0.05));
        return op;
    }
    case 2: {
        auto op = std::make_shared<tlOpWaterline>();
        op->SetTool(bench_model::EndMillMM(3.0, true, 30.0));
        op->SetStepdown(Dimension::FromMM(0.05));
        return op;
    }
    case 3: {
        auto op = std::make_shared<tlOpPencil>();
        op->SetTool(bench_model::EndMillMM(3.0, true, 30.0));
        return op;
    }
    default: {
        auto op = std::make_shared<tlOpFinish>();
        op->SetTool(bench_model::EndMillMM(3.0, true, 30.0));
        op->SetStepover(Dimension::FromMM(0.05));
        op->SetStepdown(Dimension::FromMM(0.1));
        return op;
    }
    }
}

void BM_CancelToEnd(benchmark::State& state)
{
    const SamplePart& part = Part();
    if (!part.model) {
        state.SkipWithError("the sample part did not load");
        return;
    }
    const Point lo = part.bounds.GetMin();
    const Point hi = part.bounds.GetMax();
    const auto job = CJob::Create();
    job->SetStock(CRectStock::Make(Point(lo.x - 5, lo.y - 5, lo.z), Point(hi.x + 5, hi.y + 5, hi.z + 1.0)));
    job->SetMaxDepth(hi.z - lo.z + 1.0);
    job->SetTolerance(0.005);
    job->SetWholeStock(true);
    job->AddMachineOp(MakeOp(static_cast<int>(state.range(0))));
    const auto runFor = std::chrono::milliseconds(state.range(1));

    int finishedFirst = 0;
    double worst = 0.0;
    for (auto _ : state) {
        for (const auto& op : job->GetSetup(0)->GetMachineOps()) op->SetDirty();
        const std::shared_ptr<tl::progress> progress = tl::make_progress();
        std::atomic<bool> done{false};
        std::chrono::steady_clock::time_point ended;
        std::thread worker([&] {
            std::wstring error;
            job->Calculate(part.model, progress, error);
            ended = std::chrono::steady_clock::now();
            done.store(true);
        });
        const auto start = std::chrono::steady_clock::now();
        while (!done.load() && std::chrono::steady_clock::now() - start < runFor)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto cancelled = std::chrono::steady_clock::now();
        const bool early = done.load();
        progress->kill();
        worker.join();
        if (early) {
            ++finishedFirst;
            state.SetIterationTime(0);
            continue;
        }
        const double seconds = std::chrono::duration<double>(ended - cancelled).count();
        worst = std::max(worst, seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["finished_first"] = finishedFirst;
    state.counters["worst_ms"] = worst * 1000.0;
}

} // namespace

// Arguments: the operation (0 roughing, 1 parallel, 2 waterline, 3 pencil,
// 4 3-D finishing) and how long it runs before Cancel, in milliseconds.
BENCHMARK(BM_CancelToEnd)
    ->ArgNames({"op", "run_ms"})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {300, 1000, 2000, 4000}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
