// "capholes" in the real program's window: the preview is drawn over the
// part beside the hole list (kept as a picture for a person to look at),
// and hiding the main window ends the list without capping.
#include "app/mainframe_fixture.h"

#include "app/MainFrame.h"
#include "commands/CCMDCapHoles.h"
#include "controller/Tolvane.h"
#include "dialogs/dlgHoles.h"
#include "view/GLView.h"
#include "view/gl_fixture.h"

#include "commands/hole_fixtures.h"

#include "tolvane/job/DocumentActions.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/PolygonModel2.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/timer.h>

TEST(CapHolesView, PreviewBesideTheListAndAHiddenMainWindowEndsWithoutCapping)
{
    ASSERT_TRUE(mainframe::PumpUntil(mainframe::PartLoaded));
    CMainFrame* frame = CMainFrame::Get();
    ASSERT_NE(frame, nullptr);
    CTolvaneDoc* doc = GetController()->GetDoc();
    const auto model = hole_fixtures::HolePlates();
    doc->SetGeometry(model);
    document_actions::FitStockToGeometry(doc->shared_from_this());
    frame->ViewAbove();
    frame->FitToWindow();
    ASSERT_TRUE(mainframe::PumpUntilViewCaughtUp()) << "the view never handled the fit from above";

    // The list comes up only after the holes were found behind the busy
    // window, whose own loop runs first: a timer asks until it is there.
    bool reached = false;
    wxTimer poll;
    poll.Bind(wxEVT_TIMER, [&reached, &poll, frame](wxTimerEvent&) {
        dlgHoles* dialog = CCMDCapHoles::Instance()->GetHoleFlow().GetDialog();
        if (reached || !dialog) return;
        reached = true;
        poll.Stop();
        EXPECT_TRUE(mainframe::PumpUntilViewCaughtUp()) << "the view never handled what it was asked";
        const wxImage shown = viewtest::CaptureView(frame->GetView());
        ASSERT_TRUE(shown.IsOk());
        viewtest::SaveArtifact(shown, "capholes_view");
        // The pale cylinders stand in both holes.
        EXPECT_EQ(CCMDCapHoles::Instance()->GetHoleFlow().GetPreviewHandles().size(), 2u);
        frame->Hide();
    });
    poll.Start(20);
    EXPECT_TRUE(GetController()->RunCommand("capholes"));
    poll.Stop();
    EXPECT_TRUE(reached);
    frame->Show();
    EXPECT_EQ(model->GetObjectCount(), 2) << "nothing was capped";
    EXPECT_EQ(CCMDCapHoles::Instance()->GetHoleFlow().GetDialog(), nullptr);
    EXPECT_TRUE(CCMDCapHoles::Instance()->GetHoleFlow().GetPreviewHandles().empty());
}
