// The smoothness dialog: its registration and event table, the level moved
// into the slider and back only on OK, the number beside the slider that
// follows it on the update events, and a screenshot.
#include "dialogs/CdlgSmoothBitmap.h"

#include "dialogs/dialog_registration.h"
#include "dialogs/dialog_window_helpers.h"
#include "gui/DialogAnswerer.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/slider.h>
#include <wx/stattext.h>

namespace {

// The dialog is created on the heap because its callers end it with Destroy(), the wxWidgets way
// to delete a top-level window. Each test that calls this has to do so itself.
CdlgSmoothBitmap* MakeDialog()
{
    return new CdlgSmoothBitmap(nullptr, 10041, "Smooth Bitmap", wxDefaultPosition, wxSize(400, 300),
                                wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
}

// Gives null when the id is absent or belongs to another kind of control, so the first user
// asserts on it before reading the range.
wxSlider* Slider(wxWindow& dialog)
{
    return dynamic_cast<wxSlider*>(dialog.FindWindow(CdlgSmoothBitmap::kSliderId));
}

// A missing label comes back as a marker text, so a comparison fails with a readable message
// instead of following a null pointer.
wxString LevelText(wxWindow& dialog)
{
    auto* label = dynamic_cast<wxStaticText*>(wxWindow::FindWindowByName("levelText", &dialog));
    return label ? label->GetLabel() : wxString("<missing>");
}

// Stands in for the idle-time update events that wxWidgets sends by itself in a running program.
// The event starts at the static child and, being a command event, climbs to the dialog, whose
// table handles wxEVT_UPDATE_UI for wxID_STATIC.
void SendUpdateUI(wxWindow& dialog)
{
    for (wxWindow* child : dialog.GetChildren()) {
        if (child->GetId() != wxID_STATIC) continue;
        wxUpdateUIEvent update(wxID_STATIC);
        update.SetEventObject(child);
        child->GetEventHandler()->ProcessEvent(update);
    }
}

TEST(SmoothBitmapDialog, RegisteredWithItsEventTable)
{
    tl::test::ExpectCreatableByName("CdlgSmoothBitmap");
    CdlgSmoothBitmap dialog;
    tl::test::ExpectEventTable(dialog, {{wxEVT_UPDATE_UI, wxID_STATIC}});
}

TEST(SmoothBitmapDialog, TheLabelFollowsTheSliderFromItsFirstUpdate)
{
    CdlgSmoothBitmap* dialog = MakeDialog();
    wxSlider* slider = Slider(*dialog);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetMin(), 1);
    EXPECT_EQ(slider->GetMax(), 100);
    EXPECT_EQ(LevelText(*dialog), "000");
    dialog->level = 37;
    dialog->TransferDataToWindow();
    EXPECT_EQ(slider->GetValue(), 37);
    EXPECT_EQ(LevelText(*dialog), "000") << "until the first update event";
    SendUpdateUI(*dialog);
    // The number is written without padding, so the three-digit "000" seen before the first update
    // gives way to a plain "37".
    EXPECT_EQ(LevelText(*dialog), "37");
    slider->SetValue(100);
    SendUpdateUI(*dialog);
    EXPECT_EQ(LevelText(*dialog), "100");
    tl::test::SaveScreenshot(*dialog, "CdlgSmoothBitmap");
    dialog->Destroy();
}

TEST(SmoothBitmapDialog, OkTakesTheSliderAndCancelLeavesTheLevel)
{
    for (const int button : {wxID_OK, wxID_CANCEL}) {
        SCOPED_TRACE(button == wxID_OK ? "OK" : "Cancel");
        CdlgSmoothBitmap* dialog = MakeDialog();
        dialog->level = 20;
        tl::test::DialogAnswerer answerer;
        // The slider is moved while the dialog is shown and before the button is pressed. With 20
        // going in and 80 on the slider, OK has to give 80 and Cancel has to leave 20.
        answerer.Press(button, [](wxDialog& shown) { Slider(shown)->SetValue(80); });
        EXPECT_EQ(dialog->ShowModal(), button);
        EXPECT_EQ(dialog->level, button == wxID_OK ? 80 : 20);
        dialog->Destroy();
    }
}

} // namespace
