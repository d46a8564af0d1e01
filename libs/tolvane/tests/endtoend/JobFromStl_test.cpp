// A whole job from a file to written moves: the pocket part goes through a
// binary STL file and the reader into the document, the job is prepared
// for it with a stock around the part, a roughing and a parallel finishing
// operation are added, and the setup is calculated through the threaded
// driver: once cancelled part way (reported as cancelled, nothing left
// marked clean), then in full. The setup is then written through the job's
// output, and every move of each operation is checked against the mesh.

#include "endtoend/job_fixture.h"
#include "ops/gouge_checker.h"
#include "ops/setup_fixture.h"

#include "camlib/ops/tlOpParallelFinish.h"
#include "camlib/ops/tlOpRough.h"
#include "camlib/setup/C3AxisSetup.h"
#include "camlib/setup/cam_setup.h"
#include "camlib/tools/CTool.h"
#include "camlib/tools/Stock.h"
#include "tl/core/progress.h"
#include "tl/core/str.h"
#include "tl/core/tlProgressBar.h"
#include "tl/mesh/FileWriter3d.h"
#include "tolvane/import/StlReader.h"
#include "tolvane/job/DocumentActions.h"
#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/MeshBuilder.h"
#include "tolvane/model/PolygonModel2.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using job_fixture::kStockToLeaveMM;
using job_fixture::kToleranceMM;

/// A display that records what it was shown and cancels when `cancelAt`
/// says so.
class Bar : public tlProgressBar
{
public:
    bool Update(int value) override
    {
        values.push_back(value);
        return !cancelAt(value);
    }
    void Finish() override {}
    void Start() override { ++starts; }
    void SetMessage(const std::wstring& message) override { messages.push_back(message); }
    void Configure(int, int maximum, const std::wstring&) override { this->maximum = maximum; }

    std::function<bool(int)> cancelAt = [](int) { return false; };
    std::vector<int> values;
    std::vector<std::wstring> messages;
    int maximum = 0;
    int starts = 0;
};

/// Tip motion, split where the writer changes the tool.
class ToolMotion : public setup_fixture::MotionRecorder
{
public:
    using MotionRecorder::MotionRecorder;
    bool SetTool(std::shared_ptr<CTool> tool) override
    {
        starts.push_back(segments.size());
        tools.push_back(std::move(tool));
        return true;
    }
    std::vector<setup_fixture::Segment> Of(std::size_t i) const
    {
        const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : segments.size();
        return {segments.begin() + static_cast<std::ptrdiff_t>(starts[i]),
                segments.begin() + static_cast<std::ptrdiff_t>(end)};
    }

    std::vector<std::size_t> starts;
    std::vector<std::shared_ptr<CTool>> tools;
};

TEST(JobFromStl, CancelledThenFullCalculationWritesMovesThatNeverCutThePart)
{
    job_fixture::PocketJob p;
    ASSERT_NO_FATAL_FAILURE(job_fixture::BuildPocketJob(p));
    const setup_fixture::Mesh& mesh = p.mesh;
    const auto doc = p.doc;
    const std::shared_ptr<CJob> job = p.job;
    const auto flat = p.flat;
    const auto ball = p.ball;
    const auto rough = p.rough;
    const auto finish = p.finish;
    const std::shared_ptr<cam_setup> setup = job->GetSetup(0);

    // Cancelled once the operations have begun: polled often, so that the
    // cancel lands inside the roughing.
    {
        const auto bar = std::make_shared<Bar>();
        bar->cancelAt = [](int value) { return value > 667; };
        std::wstring message = L"untouched";
        EXPECT_FALSE(C3AxisSetup::CalculateInThread(*setup, doc->GetGeometry()->CreateCAMGeometry(), bar,
                                                    message, std::chrono::milliseconds(1)));
        EXPECT_EQ(message, L"untouched");
        EXPECT_GT(bar->values.back(), 667);
        EXPECT_TRUE(rough->IsDirty());
        EXPECT_TRUE(finish->IsDirty());
    }

    // In full, through the job and its driver.
    const auto bar = std::make_shared<Bar>();
    std::wstring error;
    ASSERT_TRUE(job->CalculateWithDriver(doc->GetGeometry(), bar, error)) << toNarrow(error);
    EXPECT_EQ(bar->maximum, 1000);
    EXPECT_EQ(bar->starts, 1);
    EXPECT_EQ(bar->values.back(), 1000);
    EXPECT_FALSE(bar->messages.empty());
    EXPECT_FALSE(rough->IsDirty());
    EXPECT_FALSE(finish->IsDirty());

    ToolMotion out(30.0);
    ASSERT_TRUE(job->Output(0, &out, tl::make_progress()));
    EXPECT_DOUBLE_EQ(out.GetRetractHeight(), 22.0 + 5.0);
    ASSERT_EQ(out.tools.size(), 2u);

    // Roughing keeps the stock to leave within the tolerance, along every
    // move.
    const gouge::Report roughGouge =
        gouge::Checker(mesh, gouge::BodyOf(*flat, kStockToLeaveMM)).Walk(out.Of(0), kToleranceMM);
    EXPECT_GT(roughGouge.samples, 1000);
    EXPECT_LE(roughGouge.worst, kToleranceMM + 1e-6) << roughGouge.Describe();

    // Finishing touches the part within its tolerance and never enters it
    // further.
    const gouge::Report finishGouge =
        gouge::Checker(mesh, gouge::BodyOf(*ball)).Walk(out.Of(1), kToleranceMM);
    EXPECT_GT(finishGouge.samples, 1000);
    EXPECT_LE(finishGouge.worst, kToleranceMM + 1e-6) << finishGouge.Describe();
}

} // namespace
