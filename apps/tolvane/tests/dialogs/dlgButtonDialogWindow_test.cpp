// The button dialog: its registration, buttons that end it with their own
// ids modally and modelessly, handlers that run after the click, the text
// line that hides when empty, and a screenshot of a question.
#include "dialogs/dlgButtonDialog.h"

#include "dialogs/dialog_registration.h"
#include "dialogs/dialog_screenshot.h"
#include "gui/DialogAnswerer.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/stattext.h>

namespace {

// FindWindow gives null for an unknown id and the callers dereference the result directly, so pass
// only ids that AddButton returned for this same dialog.
wxWindow* Button(wxDialog& dialog, int id)
{
    return dialog.FindWindow(id);
}

TEST(ButtonDialog, RegisteredWithAnEmptyEventTable)
{
    tl::test::ExpectCreatableByName("dlgButtonDialog");
    dlgButtonDialog dialog;
    EXPECT_EQ(dialog.GetId(), dlgButtonDialog::kDefaultId);
    EXPECT_EQ(dialog.GetTitle(), "Generic Dialog");
    // With nothing in the static table, button clicks have to reach the dialog by another route.
    tl::test::ExpectEventTable(dialog, {});
}

TEST(ButtonDialog, EachButtonEndsTheModalRunWithItsOwnId)
{
    for (int pressed = 0; pressed < 3; ++pressed) {
        SCOPED_TRACE(pressed);
        // Each pass builds a new dialog, so one button's result cannot leak into the next.
        dlgButtonDialog dialog(nullptr, dlgButtonDialog::kDefaultId, "Generic Dialog");
        dialog.SetText("Save Project", "Save changes before closing?");
        const int ids[] = {dialog.AddButton("Yes"), dialog.AddButton("No"), dialog.AddButton("Cancel")};
        EXPECT_NE(ids[0], ids[1]);
        EXPECT_NE(ids[1], ids[2]);
        // Left to right in the order added.
        EXPECT_LT(Button(dialog, ids[0])->GetPosition().x, Button(dialog, ids[1])->GetPosition().x);
        EXPECT_LT(Button(dialog, ids[1])->GetPosition().x, Button(dialog, ids[2])->GetPosition().x);
        tl::test::DialogAnswerer answerer;
        // The press is arranged in advance because ShowModal does not return until the dialog has
        // ended.
        answerer.Press(ids[pressed]);
        EXPECT_EQ(dialog.ShowModal(), ids[pressed]);
        EXPECT_FALSE(dialog.IsShown());
    }
}

TEST(ButtonDialog, AModelessClickHidesSetsTheCodeAndThenRunsTheHandler)
{
    // Made on the heap because it is released through Destroy(), as wxWidgets expects for a
    // top-level window that has been shown.
    auto* dialog = new dlgButtonDialog(nullptr, dlgButtonDialog::kDefaultId, "Generic Dialog");
    dialog->SetText("Create Region", "Click the corners of the region.");
    int runs = 0;
    bool shownWhenRun = true;
    // The handler captures locals by reference, so it must run before this test returns;
    // processing the pending events below makes sure of that.
    const int stop = dialog->AddButton(wxString("Cancel"), [&] {
        ++runs;
        shownWhenRun = dialog->IsShown();
    });
    dialog->Show();
    tl::test::Click(*dialog, stop);
    EXPECT_EQ(runs, 0) << "the handler runs after the click, not inside it";
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_EQ(dialog->GetReturnCode(), stop);
    // Delivers the queued handler. Up to here the click has only hidden the dialog and set its
    // return code, so the handler finds the dialog already hidden.
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(shownWhenRun);
    dialog->Destroy();
}

TEST(ButtonDialog, AHandlerOfADestroyedDialogNeverRuns)
{
    auto* dialog = new dlgButtonDialog(nullptr, dlgButtonDialog::kDefaultId, "Generic Dialog");
    int runs = 0;
    const int id = dialog->AddButton(wxString("Stop"), [&] { ++runs; });
    tl::test::Click(*dialog, id);
    // Deleted directly and not through Destroy(), so the dialog is gone while its handler is still
    // queued. The call must vanish with it, or it would run for a dead dialog.
    delete dialog;
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(runs, 0);
}

TEST(ButtonDialog, AnEmptyMessageHidesTheLineAndShrinksTheDialog)
{
    dlgButtonDialog dialog(nullptr, dlgButtonDialog::kDefaultId, "Generic Dialog");
    dialog.AddButton("OK");
    dialog.SetText("Notice", "A message on a line of its own above the buttons");
    // The control is looked up once and this pointer serves the whole test, so emptying the
    // message must hide the control and not delete it.
    auto* text = dynamic_cast<wxStaticText*>(dialog.FindWindow("staticText"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->IsShown());
    EXPECT_EQ(text->GetLabel(), "A message on a line of its own above the buttons");
    // The message is much wider than the single OK button, so hiding it has to reduce the width as
    // well as the height.
    const wxSize withText = dialog.GetClientSize();

    dialog.SetText(wxString());
    EXPECT_FALSE(text->IsShown());
    // SetText with one argument replaces the message only; the title from the earlier call stays.
    EXPECT_EQ(dialog.GetTitle(), "Notice");
    EXPECT_LT(dialog.GetClientSize().y, withText.y);
    EXPECT_LT(dialog.GetClientSize().x, withText.x);

    dialog.SetText(wxString("Back again"));
    EXPECT_TRUE(text->IsShown());
}

TEST(ButtonDialog, TheCloseBoxCanBeRemovedAndRestored)
{
    dlgButtonDialog dialog(nullptr, dlgButtonDialog::kDefaultId, "Generic Dialog");
    EXPECT_TRUE(dialog.HasFlag(wxCLOSE_BOX));
    dialog.EnableCloseBox(false);
    EXPECT_FALSE(dialog.HasFlag(wxCLOSE_BOX));
    // Removing the close box must clear that one flag and leave the title bar in place.
    EXPECT_TRUE(dialog.HasFlag(wxCAPTION));
    dialog.EnableCloseBox(true);
    EXPECT_TRUE(dialog.HasFlag(wxCLOSE_BOX));
}

TEST(ButtonDialog, Screenshot)
{
    dlgButtonDialog dialog(nullptr, dlgButtonDialog::kDefaultId, "Generic Dialog");
    dialog.SetText("Tolvane", "Would you like to check for program updates?");
    dialog.AddButton("Yes");
    dialog.AddButton("No");
    const wxString path = tl::test::SaveDialogScreenshot(dialog, "button_dialog");
    // Reading the file back proves that a decodable image was written, which a returned path alone
    // would not.
    EXPECT_TRUE(wxImage(path).IsOk());
}

} // namespace
