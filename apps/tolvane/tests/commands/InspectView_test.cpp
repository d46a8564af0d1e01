// The inspection in the real program's window: a cut around the top edge of
// the stock is drawn green over the part where the camera puts the stock,
// its rapids red; clearing "Show Geometry" leaves the part out. The view and
// the whole main window are kept as pictures for a person to look at.
#include "app/mainframe_fixture.h"

#include "app/MainFrame.h"
#include "controller/Tolvane.h"
#include "view/GLView.h"
#include "view/gl_fixture.h"

#include "commands/inspect_fixtures.h"
#include "gui/DialogAnswerer.h"

#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"

#include "camlib/setup/cam_setup.h"
#include "camlib/tools/Stock.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/dcclient.h>

namespace {

bool IsRapidRed(const wxImage& image, int x, int y)
{
    return image.GetRed(x, y) > 160 && image.GetGreen(x, y) < 90 && image.GetBlue(x, y) < 90;
}

// The lit gold of the part.
bool IsPartPixel(const wxImage& image, int x, int y)
{
    const int r = image.GetRed(x, y), g = image.GetGreen(x, y), b = image.GetBlue(x, y);
    return r > 100 && r > b + 60 && g > b + 30 && r >= g;
}

void SaveMainWindow(const std::string& name)
{
    // From the screen, so the dialog standing over the window is in it.
    viewtest::SaveScreenOver(*CMainFrame::Get(), name);
}

using inspect_fixtures::SetCheck;
using inspect_fixtures::SetRow;

} // namespace

TEST(InspectView, DrawsTheFeedMovesGreenAroundThePart)
{
    ASSERT_TRUE(mainframe::PumpUntil(mainframe::PartLoaded));
    CMainFrame* frame = CMainFrame::Get();
    ASSERT_NE(frame, nullptr);
    const std::shared_ptr<CJob> job = GetController()->GetDoc()->GetJob();
    const std::shared_ptr<cam_setup> setup = job->GetSetup(0);
    ASSERT_NE(setup, nullptr);
    job->SetMargin(20.0);
    frame->ViewAbove();
    ASSERT_TRUE(mainframe::PumpUntilViewCaughtUp()) << "the view never handled the fit from above";

    // A loop a quarter of the way in from the stock's edges, just above its
    // top (nothing of the part hides it), in the setup's own frame.
    const tl::Bounds box = setup->GetStock()->GetBounds(setup->GetProgramZero().GetTransform());
    const Point size = box.GetSize();
    const Point lo = box.GetMin() + Point(size.x / 4, size.y / 4, 0);
    const Point hi = box.GetMax() - Point(size.x / 4, size.y / 4, 0);
    // Then across to the middle at the retract height, a red rapid.
    std::vector<std::shared_ptr<CMove>> moves = inspect_fixtures::Cuts(
        lo.x, lo.y, hi.z + 0.5, {{hi.x, lo.y}, {hi.x, hi.y}, {lo.x, hi.y}, {lo.x, lo.y}});
    const Pointf middle((lo + hi) / 2);
    moves.push_back(CXYRapidMove::Make(middle));
    job->AddMachineOp(inspect_fixtures::Op(L"Loop", 500, 100, moves));

    viewtest::Coverage part;
    viewtest::Coverage feeds;
    viewtest::Coverage rapids;
    viewtest::Coverage partHidden;
    inspect_fixtures::WhenInspecting inspect([&](InspectDialog& dialog) {
        ASSERT_TRUE(mainframe::PumpUntilViewCaughtUp()) << "the view never handled what it was asked";
        const wxImage shown = viewtest::CaptureView(frame->GetView());
        ASSERT_TRUE(shown.IsOk());
        viewtest::SaveArtifact(shown, "inspect_view");
        SaveMainWindow("inspect_main_window");
        part = viewtest::CoverageOf(shown, IsPartPixel);

        // The program-zero marker is green and red too: the toolpath's pixels
        // are those that go when its operation is hidden in the list.
        SetRow(dialog, 0, false);
        ASSERT_TRUE(mainframe::PumpUntilViewCaughtUp()) << "the view never handled what it was asked";
        const wxImage without = viewtest::CaptureView(frame->GetView());
        feeds = viewtest::CoverageOf(shown, [&without](const wxImage& image, int x, int y) {
            return viewtest::IsFeedGreen(image, x, y) && !viewtest::IsFeedGreen(without, x, y);
        });
        rapids = viewtest::CoverageOf(shown, [&without](const wxImage& image, int x, int y) {
            return IsRapidRed(image, x, y) && !IsRapidRed(without, x, y);
        });
        SetRow(dialog, 0, true);

        SetCheck(dialog, "idShowGeometry", false);
        ASSERT_TRUE(mainframe::PumpUntilViewCaughtUp()) << "the view never handled what it was asked";
        const wxImage hidden = viewtest::CaptureView(frame->GetView());
        viewtest::SaveArtifact(hidden, "inspect_view_no_part");
        partHidden = viewtest::CoverageOf(hidden, IsPartPixel);
    });
    EXPECT_TRUE(GetController()->RunCommand("InspectToolpath"));
    ASSERT_TRUE(inspect.ran());

    ASSERT_GT(part.count, 100) << "the part is drawn";
    ASSERT_GT(feeds.count, 100) << "the cut is drawn green";
    EXPECT_GT(rapids.count, 0) << "the rapids are drawn red";
    // The loop lies on the middle half of the part, which fills its stock:
    // placed by the setup's program zero, not at the world's origin.
    // (The view's perspective makes the loop, a little above the part, a
    // little larger.)
    EXPECT_NEAR(feeds.centreX(), part.centreX(), 4.0);
    EXPECT_NEAR(feeds.centreY(), part.centreY(), 4.0);
    EXPECT_NEAR(feeds.maxX - feeds.minX, (part.maxX - part.minX) / 2.0, 10.0);
    EXPECT_NEAR(feeds.maxY - feeds.minY, (part.maxY - part.minY) / 2.0, 10.0);
    // The rapid runs from the loop's corner to the part's middle.
    EXPECT_NEAR(rapids.maxX, part.centreX(), 4.0);
    EXPECT_NEAR(rapids.minX, feeds.minX, 4.0);
    EXPECT_LT(partHidden.count, part.count / 10) << "Show Geometry cleared leaves the part out";
    job->ClearMachineOps();
}
