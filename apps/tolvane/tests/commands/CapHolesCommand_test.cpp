// "capholes" through the controller: refused without a polygon model, the
// message when no round loop exists, the hole list beside its preview, and
// OK capping only the enabled holes into one cap object that "removecaps"
// takes away again; Cancel and a stop change nothing.
#include "commands/CCMDCapHoles.h"
#include "dialogs/dlgHoles.h"

#include "controller/Preferences.h"
#include "controller/Tolvane.h"
#include "relief/ReliefModel.h"
#include "view/Scene2.h"

#include "app/controller_fixture.h"
#include "app/long_work_watch.h"
#include "commands/command_fixtures.h"
#include "commands/hole_fixtures.h"
#include "gui/DialogAnswerer.h"

#include "camlib/ops/tlOpRough.h"
#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/MeshBuilder.h"
#include "tolvane/model/PolygonModel2.h"
#include "tolvane/model/PolygonObject.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/listctrl.h>
#include <wx/timer.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

using hole_fixtures::HolePlates;

const HoleFlow& Flow()
{
    return CCMDCapHoles::Instance()->GetHoleFlow();
}

class CapHolesCommandTest : public tl::test::ControllerTest
{
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        SetDisplayMM(*CTolvane::GetPreferences(), true);
    }

    // Loads `model` with one clean roughing operation in the job.
    CTolvaneDoc* Load(std::shared_ptr<CPolygonModel2> model)
    {
        CTolvaneDoc* doc = Controller().GetDoc();
        doc->SetGeometry(std::move(model));
        op = std::make_shared<tlOpRough>();
        EXPECT_TRUE(doc->GetJob()->AddMachineOp(op));
        op->ClearDirty();
        return doc;
    }

    using Step = std::function<void(dlgHoles&)>;

    // Runs "capholes" and each of `steps` with the open hole list, 100 ms
    // apart: each in a later pass of the command's polling loop than the
    // one before, so the command has handled what that one changed.
    bool RunWithDialog(std::vector<Step> steps)
    {
        StepTimer timer(std::move(steps));
        timer.StartOnce(100);
        const bool ok = Controller().RunCommand("capholes");
        EXPECT_EQ(timer.next, timer.steps.size()) << "every step ran with the hole list up";
        EXPECT_EQ(Flow().GetDialog(), nullptr);
        EXPECT_TRUE(Flow().GetPreviewHandles().empty());
        return ok;
    }

    std::shared_ptr<tlOpRough> op;

private:
    struct StepTimer : wxTimer
    {
        explicit StepTimer(std::vector<Step> s) : steps(std::move(s)) {}
        void Notify() override
        {
            dlgHoles* dialog = Flow().GetDialog();
            if (!dialog) {
                // Not started yet, still measuring, or already over: the
                // timer dies with the run, so asking again is always safe.
                if (next < steps.size()) StartOnce(100);
                return;
            }
            if (next >= steps.size()) return;
            if (dialog->changed && ++waits < 100) {
                // The command has not yet redrawn after the previous step; a
                // slow step can make this tick come within the same event
                // pass. After ten seconds the step runs anyway and fails.
                StartOnce(100);
                return;
            }
            waits = 0;
            steps[next++](*dialog);
            if (next < steps.size()) StartOnce(100);
        }
        std::vector<Step> steps;
        std::size_t next = 0;
        int waits = 0;
    };
};

TEST_F(CapHolesCommandTest, NeedsAPolygonModel)
{
    Controller().GetDoc()->SetGeometry(std::make_shared<tlReliefModel>());
    ExpectRefused("capholes", "Cap Holes requires a polygon model");
}

TEST_F(CapHolesCommandTest, NoRoundLoopShowsTheMessageAndSucceeds)
{
    const auto model = command_fixtures::BoxModel(10, 10, 10);
    Load(model);
    tl::test::DialogAnswerer answers;
    answers.Answer(wxID_OK);
    EXPECT_TRUE(Controller().RunCommand("capholes"));
    ASSERT_EQ(answers.seen().size(), 1u);
    EXPECT_EQ(answers.seen()[0].title, L"Tolvane") << "an information, not an error";
    EXPECT_EQ(answers.seen()[0].message, L"No holes were detected");
    EXPECT_EQ(model->GetObjectCount(), 1);
    EXPECT_FALSE(op->IsDirty());
}

TEST_F(CapHolesCommandTest, OkCapsOnlyTheEnabledHolesIntoOneCapObject)
{
    const auto model = HolePlates();
    CTolvaneDoc* doc = Load(model);
    doc->ClearModified();
    const std::size_t undoBefore = doc->GetUndoList().size();
    const int sceneBefore = scene2::registry::Get().GetCount();

    tl::test::LongWorkSeen work;
    ASSERT_TRUE(RunWithDialog({[sceneBefore](dlgHoles& dialog) {
                                   ASSERT_TRUE(dialog.IsShown());
                                   ASSERT_EQ(dialog.holes.size(), 2u);
                                   EXPECT_EQ(dialog.holes[0].type, 2);
                                   EXPECT_EQ(dialog.holes[1].type, 1);
                                   EXPECT_DOUBLE_EQ(dialog.diameterTolerance, 0.005);
                                   EXPECT_DOUBLE_EQ(dialog.topZ, 10.0);
                                   EXPECT_EQ(dialog.GetTitle(), "Hole Locations");
                                   EXPECT_EQ(dialog.listCtrl->GetItemCount(), 2);
                                   // The lines and the pale cylinders of both holes.
                                   EXPECT_EQ(Flow().GetPreviewHandles().size(), 2u);
                                   EXPECT_EQ(scene2::registry::Get().GetCount(), sceneBefore + 2);

                                   // Double-clicking the pocket's row leaves only the bore enabled.
                                   wxListEvent activate(wxEVT_LIST_ITEM_ACTIVATED, 10192);
                                   activate.SetEventObject(dialog.listCtrl);
                                   activate.m_itemIndex = 1;
                                   dialog.listCtrl->GetEventHandler()->ProcessEvent(activate);
                                   EXPECT_TRUE(dialog.changed);
                               },
                               [sceneBefore](dlgHoles& dialog) {
                                   EXPECT_FALSE(dialog.changed) << "the command took the change";
                                   EXPECT_EQ(scene2::registry::Get().GetCount(), sceneBefore + 2);
                                   tl::test::Click(dialog, wxID_OK);
                               }}));
    EXPECT_EQ(work.texts, std::vector<std::wstring>{L"Analyzing Geometry"})
        << "the holes are found and measured on a worker behind the busy window";
    EXPECT_EQ(work.notWorking, 0);

    ASSERT_EQ(model->GetObjectCount(), 3);
    const std::shared_ptr<tlPolygonObject> caps = model->GetObject(2);
    EXPECT_EQ(caps->GetType(), kCapObjectType);
    // Both rims of the bore are filled, the pocket not at all.
    EXPECT_GT(caps->GetTriangleCount(), 2 * 40);
    const tl::Bounds box = caps->GetBounds();
    EXPECT_NEAR(box.GetMin().x, -5.0, 1e-3);
    EXPECT_NEAR(box.GetMax().x, 5.0, 1e-3);
    EXPECT_NEAR(box.GetMin().z, 0.0, 1e-4);
    EXPECT_NEAR(box.GetMax().z, 10.0, 1e-4);
    double area = 0.0;
    for (const CFace2& face : caps->GetTriangles()) {
        EXPECT_GT(face.Normal().z, 0.999f) << "caps face up";
        const Point a = face[0];
        const Point b = face[1];
        const Point c = face[2];
        area += 0.5 * (b - a).Cross(c - a).Length();
    }
    // Two discs of radius 5 (as 48-gons).
    const double disc = 0.5 * 48 * 25.0 * std::sin(2 * 3.141592653589793 / 48);
    EXPECT_NEAR(area, 2 * disc, 1e-2);

    EXPECT_TRUE(op->IsDirty()) << "operations go stale";
    EXPECT_TRUE(doc->IsModified()) << "the job file stores the caps";
    EXPECT_EQ(doc->GetUndoList().size(), undoBefore) << "no undo step";
    EXPECT_EQ(scene2::registry::Get().GetCount(), sceneBefore) << "the preview is gone";

    EXPECT_TRUE(Controller().RunCommand("removecaps"));
    EXPECT_EQ(model->GetObjectCount(), 2);
}

TEST_F(CapHolesCommandTest, CancelChangesNothingAndRemovesThePreview)
{
    const auto model = HolePlates();
    Load(model);
    SetDisplayMM(*CTolvane::GetPreferences(), false);
    const int sceneBefore = scene2::registry::Get().GetCount();
    ASSERT_TRUE(RunWithDialog({[](dlgHoles& dialog) {
        // The list follows the display unit.
        EXPECT_FALSE(dialog.displayMM);
        EXPECT_EQ(dialog.listCtrl->GetItemText(0, 1), "0.394");
        tl::test::Click(dialog, wxID_CANCEL);
    }}));
    EXPECT_EQ(model->GetObjectCount(), 2);
    EXPECT_FALSE(op->IsDirty());
    EXPECT_EQ(scene2::registry::Get().GetCount(), sceneBefore);
}

TEST_F(CapHolesCommandTest, OkWithEveryHoleDisabledAddsNothing)
{
    const auto model = HolePlates();
    Load(model);
    ASSERT_TRUE(RunWithDialog({[](dlgHoles& dialog) {
                                   wxCommandEvent disableAll(wxEVT_MENU, kHoleMenuDisableAll);
                                   dialog.GetEventHandler()->ProcessEvent(disableAll);
                               },
                               [](dlgHoles& dialog) {
                                   // Only the selected row would be previewed now, and there is none:
                                   // the empty line set is all that is left.
                                   EXPECT_EQ(Flow().GetPreviewHandles().size(), 1u);
                                   tl::test::Click(dialog, wxID_OK);
                               }}));
    EXPECT_EQ(model->GetObjectCount(), 2);
}

TEST_F(CapHolesCommandTest, AStopEndsTheListWithoutCapping)
{
    const auto model = HolePlates();
    Load(model);
    ASSERT_TRUE(RunWithDialog({[](dlgHoles&) { CCMDCapHoles::Instance()->Stop(); }}));
    EXPECT_EQ(model->GetObjectCount(), 2);
    EXPECT_FALSE(op->IsDirty());
}

TEST_F(CapHolesCommandTest, OnlyBossesOpenAnEmptyList)
{
    auto model = std::make_shared<CPolygonModel2>();
    model->AddObject(MakeMeshObject(0, meshfix::BossPlate(20, 5, 5, 5)));
    Load(model);
    ASSERT_TRUE(RunWithDialog({[](dlgHoles& dialog) {
        EXPECT_TRUE(dialog.holes.empty());
        EXPECT_EQ(dialog.countLabel->GetLabel(), "0 of 0 Holes Selected");
        tl::test::Click(dialog, wxID_OK);
    }}));
    EXPECT_EQ(model->GetObjectCount(), 1);
}

} // namespace
