// Placing support struts in the real program's view: mouse records at the
// pixels where the main view's camera, which the command puts above the
// part, shows chosen points; and a view with no point under the pointer.
#include "app/mainframe_fixture.h"

#include "app/MainFrame.h"
#include "controller/Preferences.h"
#include "controller/Tolvane.h"
#include "view/GLEngine.h"
#include "view/gl_fixture.h"

#include "commands/command_fixtures.h"
#include "commands/supports_fixtures.h"
#include "gui/DialogAnswerer.h"

#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/PolygonModel2.h"

#include "camlib/ops/tlOpRough.h"
#include "camlib/tools/Stock.h"

#include <gtest/gtest.h>

#include <wx/textctrl.h>

#include <cmath>

namespace {

using command_fixtures::ExpectPointNear;

// The window position (y downward) where the main view shows `world`.
wxRealPoint PixelOf(const Point& world)
{
    CGLEngine* engine = CMainFrame::Get()->GetGLEngine();
    tlGL::Camera camera = engine->GetCamera();
    const Pointf window = camera.Project(Pointf(world));
    int w = 0, h = 0;
    camera.GetViewportSize(w, h);
    return {window.x, h - window.y};
}

// World length of one pixel of the main view.
double PixelSize()
{
    int w = 0, h = 0;
    CGLEngine* engine = CMainFrame::Get()->GetGLEngine();
    engine->GetViewportSize(w, h);
    return 2 * engine->GetCamera().GetZoom() / h;
}

UIMouseInfo Press(const wxRealPoint& at, bool left)
{
    return UIMouseInfo{at.x, at.y, left, !left, left, !left};
}

UIMouseInfo Move(const wxRealPoint& at)
{
    return UIMouseInfo{at.x, at.y, false, false, false, false};
}

} // namespace

TEST(SupportsPlacing, ClicksAddStrutsToTheOutlineAndRightClicksTakeThemAway)
{
    ASSERT_TRUE(mainframe::PumpUntil(mainframe::PartLoaded));
    CMainFrame* frame = CMainFrame::Get();
    CTolvaneDoc* doc = GetController()->GetDoc();
    const std::shared_ptr<CJob> job = doc->GetJob();
    // A 40 x 20 x 10 box in a stock 20 mm wider on every side.
    const auto model = command_fixtures::BoxModel(40, 20, 10);
    doc->SetGeometry(model);
    job->SetStock(CRectStock::Make(Point(-20, -20, -2), Point(60, 40, 12)));
    auto op = std::make_shared<tlOpRough>();
    ASSERT_TRUE(job->AddMachineOp(op));
    const std::size_t undo = doc->GetUndoList().size();

    Preferences* prefs = CTolvane::GetPreferences();
    SetDisplayMM(*prefs, true);
    prefs->SetInt("SupportAlignment", 3);
    tl::test::DialogAnswerer answerer;
    answerer.Answer(wxID_OK, [](wxDialog& d) {
        dynamic_cast<wxTextCtrl*>(d.FindWindow(10019))->SetValue("4 mm");
        dynamic_cast<wxTextCtrl*>(d.FindWindow(10020))->SetValue("3 mm");
        dynamic_cast<wxTextCtrl*>(d.FindWindow(10133))->SetValue("6 mm");
    });

    const double z = 6.0;
    double tol = 0;
    std::vector<PolygonSupport> added;
    int afterRightClick = -1;
    bool callbackInstalled = false;
    supports_fixtures::WhenPlacing placing([&](CCMDMoveSupports& command) {
        CGLEngine* engine = frame->GetGLEngine();
        callbackInstalled = engine->GetUICallback() == &command;
        ASSERT_TRUE(mainframe::PumpUntilViewCaughtUp()) << "the view never handled the fit from above";
        tol = 2 * PixelSize();
        const double plane = command.GetPlacementPlane().P.z;
        EXPECT_DOUBLE_EQ(plane, 5.0) << "half-way up the stock";
        EXPECT_NEAR(command.GetPlacementPlane().N.z, 1.0, 1e-12);

        // Beside the left face: the strut runs to that face, level at 6 mm.
        op->ClearDirty();
        EXPECT_TRUE(engine->GetUICallback()->OnMouse(Press(PixelOf(Point(-8, 10, plane)), true)));
        ASSERT_EQ(model->GetSupportCount(), 1);
        EXPECT_TRUE(op->IsDirty());
        added.push_back(model->GetSupport(0));

        // Beyond the stock's corner: the start comes back to the stock's
        // border along the line to the part's corner.
        op->ClearDirty();
        EXPECT_TRUE(command.OnMouse(Press(PixelOf(Point(-35, -30, plane)), true)));
        ASSERT_EQ(model->GetSupportCount(), 2);
        EXPECT_TRUE(op->IsDirty());
        added.push_back(model->GetSupport(1));

        // A move draws the guide line and is left to the camera.
        EXPECT_FALSE(command.OnMouse(Move(PixelOf(Point(50, 10, plane)))));
        const tl::scene_object* guide = command.GetPreview();
        EXPECT_NE(guide, nullptr);

        // A view of no size (a minimised window) has no point under the
        // pointer: nothing may be placed at a made-up point, and the guide
        // line stays where it was.
        tlGL::Camera& camera = engine->GetCamera();
        int w = 0, h = 0;
        camera.GetViewportSize(w, h);
        camera.Resize(0, 0);
        const wxRealPoint middle(w / 2.0, h / 2.0);
        Point hit(-1e9, -1e9, -1e9);
        const bool meets = engine->PickOnPlane(w / 2, h / 2, command.GetPlacementPlane(), hit);
        EXPECT_TRUE(!meets || !std::isfinite(hit.x))
            << "the ray meets the plane at " << hit.x << ", " << hit.y;
        EXPECT_TRUE(command.OnMouse(Press(middle, true))) << "the click is used up";
        EXPECT_EQ(model->GetSupportCount(), 2) << "no strut from nowhere";
        EXPECT_FALSE(command.OnMouse(Move(middle)));
        EXPECT_EQ(command.GetPreview(), guide) << "the guide line does not jump";

        // A right click needs no point: the newest strut goes.
        op->ClearDirty();
        EXPECT_TRUE(command.OnMouse(Press(middle, false)));
        afterRightClick = model->GetSupportCount();
        EXPECT_TRUE(op->IsDirty());
        camera.Resize(w, h);
    });
    ASSERT_TRUE(GetController()->RunCommand("MoveSupports"));
    ASSERT_TRUE(placing.ran());
    EXPECT_TRUE(callbackInstalled);
    EXPECT_EQ(answerer.unexpected(), 0);

    ASSERT_EQ(added.size(), 2u);
    // The first strut: from the clicked point to the nearest point of the
    // left face, 3 mm wide and 4 mm high, level at the chosen height.
    const double outlineTol = 40.4 / 8000 * 2;
    ExpectPointNear(added[0].GetStart(), Point(-8, 10, z), tol, "first start");
    ExpectPointNear(added[0].GetEnd(), Point(0, added[0].GetStart().y, z), outlineTol + 1e-9, "first end");
    EXPECT_TRUE(added[0].IsFixed());
    EXPECT_DOUBLE_EQ(added[0].GetWidth(), 3);
    EXPECT_DOUBLE_EQ(added[0].GetHeight(), 4);
    EXPECT_TRUE(added[0].HasTriangles());
    const tl::Bounds solid = added[0].GetBounds();
    EXPECT_NEAR(solid.GetMin().z, z - 2, 0.05);
    EXPECT_NEAR(solid.GetMax().z, z + 2, 0.05);

    // The second: its end at the part's corner, its start on the stock's
    // border and on the line from that corner to the clicked point.
    const Point start = added[1].GetStart();
    const Point end = added[1].GetEnd();
    ExpectPointNear(end, Point(0, 0, z), outlineTol, "second end");
    EXPECT_NEAR(start.z, z, 1e-12);
    EXPECT_GE(start.x, -20 - 1e-9);
    EXPECT_GE(start.y, -20 - 1e-9);
    EXPECT_TRUE(std::abs(start.x + 20) < 1e-9 || std::abs(start.y + 20) < 1e-9) << start.x << ", " << start.y;
    const double cross = (start.x - end.x) * (-30 - end.y) - (start.y - end.y) * (-35 - end.x);
    EXPECT_NEAR(cross / std::hypot(35, 30), 0, tol + outlineTol) << "on the line to the clicked point";

    EXPECT_EQ(afterRightClick, 1);
    EXPECT_EQ(model->GetSupportCount(), 1);
    ExpectPointNear(model->GetSupport(0).GetStart(), added[0].GetStart(), 1e-12, "the first strut stays");
    EXPECT_EQ(doc->GetUndoList().size(), undo) << "struts keep no undo entry";

    // Done: the view is the camera's again and the guide line is gone.
    EXPECT_EQ(frame->GetGLEngine()->GetUICallback(), nullptr);
    EXPECT_EQ(CCMDMoveSupports::Instance()->GetPreview(), nullptr);
    EXPECT_EQ(CCMDMoveSupports::Instance()->GetPrompt(), nullptr);
    std::string stored;
    EXPECT_TRUE(prefs->GetUtf8String("SupportZ", stored));
    EXPECT_EQ(stored, "6.0000 mm");
}
