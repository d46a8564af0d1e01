// A whole job from a file to written moves: the pocket part goes through a
// binary STL file and the reader into the document, the job is prepared
// for it with a stock around the part, a roughing and a parallel finishing
// operation are added, and the setup is calculated through the threaded
// driver: once cancelled part way (reported as cancelled, nothing left
// marked clean), then in full. The setup is then written through the job's
// output, and every move of each operation is checked against the mesh.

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

constexpr double kToleranceMM = 0.02;
constexpr double kStockToLeaveMM = 0.25;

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

std::shared_ptr<CPolygonModel2> ReadThroughStl(const setup_fixture::Mesh& mesh)
{
    const std::vector<CFace2> written = setup_fixture::ToFaces(mesh);
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("tolvane_job_part_" + std::to_string(::getpid()) + ".stl");
    const std::wstring widePath = toWide(path.string());
    {
        tl::STLWriter writer;
        EXPECT_TRUE(writer.Open(widePath));
        for (const CFace2& f : written)
            writer.AddTriangle(Point(f[0]), Point(f[1]), Point(f[2]), Point(f.Normal()));
        EXPECT_TRUE(writer.Close());
    }
    std::vector<CFace2> faces;
    const StlReadResult read = ReadBinaryStl(widePath, faces, 10'000'000);
    std::filesystem::remove(path);
    EXPECT_EQ(read.success, 1) << toNarrow(read.message);
    EXPECT_EQ(faces.size(), written.size());
    auto model = std::make_shared<CPolygonModel2>();
    model->AddObject(MakeMeshObject(0, faces));
    return model;
}

TEST(JobFromStl, CancelledThenFullCalculationWritesMovesThatNeverCutThePart)
{
    const setup_fixture::PocketPart part;
    const setup_fixture::Mesh mesh = setup_fixture::PocketIslandMesh(part);

    // The document and its job, with the part in a stock 5 mm wider all round
    // and 2 mm higher, program zero at the world origin.
    const auto doc = std::make_shared<CTolvaneDoc>();
    document_actions::SetGeometry(doc, ReadThroughStl(mesh));
    ASSERT_TRUE(document_actions::PrepareJobForGeometry(doc, Dimension::FromMM(5.0)));
    document_actions::SetStock(doc, CRectStock::Make(Point(-5, -5, 0), Point(65, 45, 22)));
    const std::shared_ptr<CJob> job = doc->GetJob();
    job->SetMaxDepth(22.0);
    job->SetProgramZero(Point(0, 0, 0));
    job->SetTolerance(kToleranceMM);

    const auto flat = setup_fixture::FlatEndMillMM(6.0);
    const auto ball = setup_fixture::BallEndMillMM(6.0);
    auto rough = std::make_shared<tlOpRough>();
    rough->SetTool(flat);
    rough->SetStepdown(Dimension::FromMM(3.0));
    rough->SetStepover(Dimension::FromMM(2.4));
    rough->SetStockToLeave(Dimension::FromMM(kStockToLeaveMM));
    rough->SetFeedRateMM(1200);
    auto finish = std::make_shared<tlOpParallelFinish>();
    finish->SetTool(ball);
    finish->SetStepover(Dimension::FromMM(1.0));
    finish->SetFeedRateMM(900);
    ASSERT_TRUE(job->AddMachineOp(rough));
    ASSERT_TRUE(job->AddMachineOp(finish));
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

    // Roughing keeps the stock to leave; sideways the traced outline may
    // come up to two tolerances closer to a wall.
    const auto roughMoves = out.Of(0);
    const auto roughGouge = setup_fixture::MeasureGouge(
        mesh, flat->MakeDropCutter(1, kStockToLeaveMM - 2.0 * kToleranceMM), roughMoves, 0.2);
    EXPECT_GT(roughGouge.samples, 1000);
    EXPECT_LE(roughGouge.worst, 0.0) << roughGouge.worst << " mm deep at " << roughGouge.where.x << ", "
                                     << roughGouge.where.y << ", " << roughGouge.where.z;

    // Finishing touches the part within its tolerance and never enters it.
    const auto finishMoves = out.Of(1);
    const auto finishGouge =
        setup_fixture::MeasureGouge(mesh, setup_fixture::ShrunkCutter(*ball, kToleranceMM), finishMoves, 0.2);
    EXPECT_GT(finishGouge.samples, 1000);
    EXPECT_LE(finishGouge.worst, 1e-3) << finishGouge.worst << " mm deep at " << finishGouge.where.x << ", "
                                       << finishGouge.where.y << ", " << finishGouge.where.z;
}

} // namespace
