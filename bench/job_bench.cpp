// Calculating a whole job on a large part: a wavy surface of about 1,000,000
// triangles over 100 by 100 mm with a round boss (heights about -4 to +9
// mm), held by the document's mesh model, in a stock box 2 mm above its
// highest point, with a roughing (6 mm flat end mill) and a parallel
// finishing (6 mm ball end mill) operation. Every iteration is one whole
// `CJob::Calculate`: the CAM copy of the model, the shared drop target, the
// machining region and both operations. Run on one thread (TL_SERIAL=1,
// argument one_thread:1) and on all threads.
//
// The settings are coarse on purpose (0.25 mm tolerance, 4 mm step down,
// 3 mm step over, 2 mm finishing step over) so that the smoke run stays
// short.

#include "height_field_model.h"

#include "camlib/ops/tlOpParallelFinish.h"
#include "camlib/ops/tlOpRough.h"
#include "camlib/tools/Stock.h"
#include "tl/core/progress.h"
#include "tolvane/job/Job.h"
#include "tolvane/model/MeshBuilder.h"
#include "tolvane/model/PolygonModel2.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr double kSize = 100.0;
// 709 x 709 nodes give 1,002,528 triangles.
constexpr int kNodesPerSide = 709;

double Height(double x, double y)
{
    const double boss = std::hypot(x - 40.0, y - 55.0);
    return 2.0 * std::sin(x / 9.0) * std::sin(y / 13.0) + 7.0 * std::exp(-boss * boss / 120.0);
}

struct LargePart
{
    std::shared_ptr<CPolygonModel2> model;
    tl::Bounds bounds;
    std::size_t triangles = 0;
};

const LargePart& Part()
{
    static const LargePart part = [] {
        LargePart p;
        std::vector<CFace2> faces = bench_model::HeightFieldFaces(Height, kSize, kNodesPerSide, p.bounds);
        p.triangles = faces.size();
        p.model = std::make_shared<CPolygonModel2>();
        p.model->AddObject(MakeMeshObject(0, faces));
        return p;
    }();
    return part;
}

/// Sets TL_SERIAL for its lifetime when `serial`.
class SerialLoops
{
public:
    explicit SerialLoops(bool serial) : m_serial(serial)
    {
        if (m_serial) ::setenv("TL_SERIAL", "1", 1);
    }
    ~SerialLoops()
    {
        if (m_serial) ::unsetenv("TL_SERIAL");
    }

private:
    bool m_serial;
};

void BM_JobCalculate(benchmark::State& state)
{
    const LargePart& part = Part();
    const Point lo = part.bounds.GetMin();
    const Point hi = part.bounds.GetMax();
    const auto job = CJob::Create();
    job->SetStock(CRectStock::Make(Point(lo.x, lo.y, lo.z - 1.0), Point(hi.x, hi.y, hi.z + 2.0)));
    job->SetMaxDepth(hi.z - lo.z + 3.0);
    job->SetTolerance(0.25);
    job->SetWholeStock(true);

    auto rough = std::make_shared<tlOpRough>();
    rough->SetTool(bench_model::EndMillMM(6.0, false, 30.0));
    rough->SetStepdown(Dimension::FromMM(4.0));
    rough->SetStepover(Dimension::FromMM(3.0));
    rough->SetStockToLeave(Dimension::FromMM(0.3));
    auto finish = std::make_shared<tlOpParallelFinish>();
    finish->SetTool(bench_model::EndMillMM(6.0, true, 30.0));
    finish->SetStepover(Dimension::FromMM(2.0));
    job->AddMachineOp(rough);
    job->AddMachineOp(finish);

    const SerialLoops serial(state.range(0) != 0);
    for (auto _ : state) {
        std::wstring error;
        if (!job->Calculate(part.model, tl::make_progress(), error)) {
            state.SkipWithError("the job calculation failed");
            return;
        }
    }
    state.counters["triangles"] = static_cast<double>(part.triangles);
}

} // namespace

BENCHMARK(BM_JobCalculate)
    ->ArgName("one_thread")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
