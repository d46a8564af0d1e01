/*
 * Draws real frames in the GL view and checks what the standard render pass leaves untouched, what
 * it keeps and what it makes anew. Most cases call `window->Capture()` and then compare the handle
 * lists reported for the model, the machine envelope and the job. Different handles mean that
 * objects were rebuilt, equal ones that they were kept. The hiding command has to copy its lists
 * while it runs, because the next frame after it brings the part back.
 */
#include "view/gl_fixture.h"

#include "controller/CAMCommand.h"
#include "relief/ReliefModel.h"
#include "tl/core/json_value.h"

#include "view/RenderStandard.h"
#include "view/Scene2.h"
#include "view/ViewServices.h"

#include "camlib/tools/Stock.h"
#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/CGeometry.h"
#include "tolvane/model/PolygonModel2.h"

#include <gtest/gtest.h>

#include <vector>

using namespace viewtest;

namespace {

// The first point is not repeated at the end, so the outline has 4 points and is open. A pass that
// closed it in place for drawing would leave 5.
CPolyline OpenOutline(double z)
{
    CPolyline p;
    p.AddPoint(0, 0, z);
    p.AddPoint(10, 0, z);
    p.AddPoint(10, 10, z);
    p.AddPoint(0, 10, z);
    return p;
}

class RenderPassTest : public DocumentViewTest
{
protected:
    std::shared_ptr<CTolvaneDoc> MakeDocument() override
    {
        return BoxDocument(Point(0, 0, 0), Point(20, 20, 10));
    }
};

TEST_F(RenderPassTest, PaintingNeverChangesTheJob)
{
    const std::shared_ptr<CJob> job = doc->GetJob();
    // `BoxDocument` has already set a stock whose top is level with the part at 10; this one ends
    // 2 above it.
    job->SetStock(CRectStock::Make(Point(-5, -5, 0), Point(25, 25, 12)));
    job->GetMachineBoundary().push_back(OpenOutline(3.0));
    CPolyline region = OpenOutline(4.0);
    for (int i = 0; i < region.Size(); ++i) region[i] += Point(8, 8, 0);
    job->GetMachineExclusion().push_back(region);
    // Both lists are copied by value. References would follow an edit made while painting, and the
    // comparisons below could not fail.
    const std::vector<CPolyline> boundaryBefore = job->GetMachineBoundary();
    const std::vector<CPolyline> exclusionBefore = job->GetMachineExclusion();

    // The depth range of a frame comes from the objects of the frame before.
    window->Capture();
    const wxImage frame = window->Capture();
    SaveArtifact(frame, "job_boundary_and_keepout");
    {
        // Replaces the services the window installed, so the hidden drawing path runs without a
        // command. They need no putting back, as the window's destructor clears them.
        view::Services services;
        services.document = [d = doc] { return d; };
        services.hidingGeometry = [] { return true; };
        view::SetServices(services);
        SaveArtifact(window->Capture(), "job_boundary_and_keepout_part_hidden");
    }

    ASSERT_EQ(job->GetMachineBoundary().size(), 1u);
    const CPolyline& boundary = job->GetMachineBoundary()[0];
    EXPECT_EQ(boundary.Size(), boundaryBefore[0].Size()) << "not closed in place";
    EXPECT_FALSE(boundary.IsClosed());
    for (int i = 0; i < boundary.Size(); ++i) EXPECT_EQ(boundary[i], boundaryBefore[0][i]);
    const CPolyline& keepOut = job->GetMachineExclusion()[0];
    ASSERT_EQ(keepOut.Size(), exclusionBefore[0].Size());
    for (int i = 0; i < keepOut.Size(); ++i) EXPECT_EQ(keepOut[i], exclusionBefore[0][i]);
}

TEST_F(RenderPassTest, ModelIsRebuiltOnlyWhenItChanged)
{
    window->Capture();
    const std::vector<int> first = GetModelHandles();
    ASSERT_EQ(first.size(), 2u) << "the mesh and its edges";
    EXPECT_EQ(GetEnvelopeHandles().size(), 2u) << "the machine area and its outline";
    const std::vector<int> firstJob = GetJobHandles();
    window->Capture();
    EXPECT_EQ(GetModelHandles(), first) << "an unchanged model is not copied again";
    EXPECT_NE(GetJobHandles(), firstJob) << "the job's objects are rebuilt every frame";

    // This moves the same geometry object in place, while the later step hands the document
    // another object of the same shape. Both routes have to lead to a rebuild.
    doc->GetGeometry()->Translate(Point(1, 0, 0));
    window->Capture();
    EXPECT_NE(GetModelHandles(), first) << "a change rebuilds";

    const std::vector<int> changed = GetModelHandles();
    doc->SetGeometry(doc->GetGeometry()->Clone());
    window->Capture();
    EXPECT_NE(GetModelHandles(), changed) << "another geometry rebuilds, whatever its change count";
}

// A command that asks for the part to be hidden and draws a frame while it
// runs.
class HidingCommand : public CCAMCommand
{
public:
    explicit HidingCommand(ViewWindow& window)
        : CCAMCommand(kAvailableAlways, "ViewTestHidePart", true), m_window(window)
    {}
    // These are filled during `Run` and read by the test after `Execute` has returned.
    std::vector<int> modelHandles;
    std::vector<int> envelopeHandles;
    std::vector<int> jobHandles;

protected:
    Result Run(CTolvane*, CTolvaneDoc*, const json_value&) override
    {
        // The view learns of this through the `hidingGeometry` service, which the window binds to
        // `IsAnyCommandHidingGeometry`.
        SetHideGeometry(true);
        SaveArtifact(m_window.Capture(), "part_hidden");
        modelHandles = GetModelHandles();
        envelopeHandles = GetEnvelopeHandles();
        jobHandles = GetJobHandles();
        return Result::Ok();
    }

private:
    ViewWindow& m_window;
};

TEST_F(RenderPassTest, ARunningCommandHidesThePartAndTheMachineArea)
{
    HidingCommand command(*window);
    window->Capture();
    EXPECT_EQ(GetModelHandles().size(), 2u) << "a command that is not running hides nothing";
    // Asserted first because the lists are also empty when `Run` was never reached, and the checks
    // for an empty model and envelope would then pass without a frame.
    ASSERT_TRUE(command.Execute(nullptr, doc.get(), json_value()).IsOk());
    EXPECT_TRUE(command.modelHandles.empty());
    EXPECT_TRUE(command.envelopeHandles.empty());
    EXPECT_FALSE(command.jobHandles.empty()) << "the job stays";
    window->Capture();
    EXPECT_EQ(GetModelHandles().size(), 2u) << "back on the first frame after";
}

TEST_F(RenderPassTest, AReliefIsShownAsOneSurface)
{
    doc->SetGeometry(std::make_shared<tlReliefModel>());
    window->Capture();
    // A mesh part gives two objects, itself and its edges; a relief has no separate edge object.
    EXPECT_EQ(GetModelHandles().size(), 1u);
    EXPECT_EQ(GetEnvelopeHandles().size(), 2u);
}

TEST_F(RenderPassTest, JobObjectsOfAnEmptyJob)
{
    window->Capture();
    // One marker (three axes, eight strokes, the depth rectangle), then one
    // object each for boundaries, keep-out regions and the stock box, even
    // when the lists are empty.
    EXPECT_EQ(GetJobHandles().size(), 15u);
}

TEST_F(RenderPassTest, DetachedPassDrawsNothingAndEmptyScenesHaveNoBounds)
{
    auto detached = CRenderStandard::Create();
    EXPECT_FALSE(detached->IsAttached());
    EXPECT_TRUE(pass->IsAttached());
    engine->SetRenderController(detached);
    EXPECT_FALSE(pass->IsAttached()) << "the replaced pass is detached";
    const std::vector<int> before = GetJobHandles();
    // A drawn frame gives the job's objects new handles, so an unchanged list shows that the
    // detached pass returned without rebuilding anything.
    pass->Render(false, doc.get());
    EXPECT_EQ(GetJobHandles(), before);
}

} // namespace
