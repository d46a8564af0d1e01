// The tolerance dialog of the triangulated relief export: its registration
// and event table, "Preview" enabled by the field's text, the limits that
// keep it open with a message, the codes it hides with, and a screenshot.
#include "dialogs/dlgTriangulate.h"

#include "dialogs/dialog_registration.h"
#include "dialogs/dialog_window_helpers.h"
#include "gui/DialogAnswerer.h"

#include <gtest/gtest.h>

#include <wx/button.h>

namespace {

using tl::test::Click;
using tl::test::Type;

// The dialog is driven here without a modal loop: it is shown with its limits, events go straight
// to its controls, and the outcome is read from its visibility, its return code and its value. The
// cases that show it use these limits and a starting value of 0.2 mm. Where a click may raise an
// error box, a DialogAnswerer has to exist before the click, because the box opens and closes
// within it.
const Dimension kLower = Dimension::FromMM(0.01);
const Dimension kUpper = Dimension::FromMM(10.0);

// Shows a fresh dialog when made and destroys it at the end of the scope, so one row's text and
// return code cannot reach the next, even when an ASSERT leaves the test early.
struct Shown
{
    Shown()
        : dialog(new dlgTriangulate(nullptr, 10058, "Save As 3D", wxDefaultPosition, wxSize(400, 300),
                                    wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX))
    {
        dialog->ShowWithLimits(kLower, kUpper, Dimension::FromMM(0.2));
    }
    // Destroy lets wxWidgets delete the window itself, so the dialog must be on the heap and must
    // not be deleted here as well.
    ~Shown() { dialog->Destroy(); }
    wxWindow* Preview() const { return dialog->FindWindow(dlgTriangulate::kPreviewId); }

    dlgTriangulate* dialog;
};

TEST(TriangulateDialog, RegisteredWithItsEventTable)
{
    tl::test::ExpectCreatableByName("dlgTriangulate");
    dlgTriangulate dialog;
    tl::test::ExpectEventTable(
        dialog,
        {{wxEVT_TEXT, 10060}, {wxEVT_BUTTON, 10063}, {wxEVT_BUTTON, wxID_OK}, {wxEVT_BUTTON, wxID_CANCEL}});
}

TEST(TriangulateDialog, ShowingWritesTheValueWhichEnablesPreview)
{
    Shown shown;
    EXPECT_TRUE(shown.dialog->IsShown());
    EXPECT_EQ(tl::test::TextOf(*shown.dialog, dlgTriangulate::kToleranceId), "0.200 mm");
    // Preview starts out disabled, as the last test shows, so its enabled state here comes from
    // showing the dialog with a value.
    EXPECT_TRUE(shown.Preview()->IsEnabled());
    tl::test::SaveScreenshot(*shown.dialog, "dlgTriangulate");
}

TEST(TriangulateDialog, AValueInsideTheLimitsHidesWithTheButtonsCode)
{
    struct Case
    {
        const char* name;
        const char* text;
        int button;
        double mm;
    };
    // Both limits are themselves accepted. A number without a unit is read in millimetres, while
    // "0.01 in" becomes 0.01 * 25.4 = 0.254 mm.
    const Case cases[] = {
        {"Preview at the upper limit", "10 mm", dlgTriangulate::kPreviewId, 10.0},
        {"Save at the lower limit", "0.01", wxID_OK, 0.01},
        {"Save in inches", "0.01 in", wxID_OK, 0.254},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Nothing is scripted: a box raised by mistake would be cancelled and recorded, so the
        // empty list at the end proves that there was none.
        tl::test::DialogAnswerer answerer;
        Shown shown;
        Type(*shown.dialog, dlgTriangulate::kToleranceId, c.text);
        Click(*shown.dialog, c.button);
        EXPECT_FALSE(shown.dialog->IsShown());
        // The dialog hides with the id of the pressed button, which is how its caller can tell
        // Preview from Save.
        EXPECT_EQ(shown.dialog->GetReturnCode(), c.button);
        EXPECT_NEAR(shown.dialog->value.GetMM(), c.mm, 1e-12);
        EXPECT_TRUE(answerer.seen().empty());
    }
}

TEST(TriangulateDialog, AValueOutsideTheLimitsIsRefusedAndTheDialogStays)
{
    struct Case
    {
        const char* name;
        const char* text;
        int button;
        const wchar_t* message;
    };
    const Case cases[] = {
        {"Preview above", "10.001", dlgTriangulate::kPreviewId, L"Tolerance must be less than 10.0000 mm"},
        {"Save above", "10.001", wxID_OK, L"Tolerance must be less than 10.0000 mm"},
        {"Save below", "0.005", wxID_OK, L"Tolerance must be greater than 0.0100 mm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tl::test::DialogAnswerer answerer;
        // Queued before the click, since the error box is raised and answered while the click is
        // being handled.
        answerer.Answer(wxID_OK);
        Shown shown;
        // Starting from a known 0 shows that the refusal set no return code; a dialog that ended
        // would carry the button's id.
        shown.dialog->SetReturnCode(0);
        Type(*shown.dialog, dlgTriangulate::kToleranceId, c.text);
        Click(*shown.dialog, c.button);
        EXPECT_TRUE(shown.dialog->IsShown());
        EXPECT_EQ(shown.dialog->GetReturnCode(), 0);
        ASSERT_EQ(answerer.seen().size(), 1u);
        EXPECT_EQ(answerer.seen()[0].title, L"Error");
        EXPECT_EQ(answerer.seen()[0].message, c.message);
    }
}

TEST(TriangulateDialog, CancelAndTheCloseBoxHideWithCancel)
{
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "Cancel");
        Shown shown;
        // 5 mm lies inside the limits, so the value can stay at 0.2 only because cancelling does
        // not read the text.
        Type(*shown.dialog, dlgTriangulate::kToleranceId, "5");
        if (closeBox)
            shown.dialog->Close();
        else
            Click(*shown.dialog, wxID_CANCEL);
        EXPECT_FALSE(shown.dialog->IsShown());
        EXPECT_EQ(shown.dialog->GetReturnCode(), wxID_CANCEL);
        EXPECT_NEAR(shown.dialog->value.GetMM(), 0.2, 1e-12) << "the text is not taken";
    }
}

TEST(TriangulateDialog, PreviewIsDisabledUntilTheFieldChanges)
{
    dlgTriangulate dialog(nullptr, 10058, "Save As 3D", wxDefaultPosition, wxSize(400, 300),
                          wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    wxWindow* preview = dialog.FindWindow(dlgTriangulate::kPreviewId);
    EXPECT_FALSE(preview->IsEnabled());
    auto* field = tl::test::TextField(dialog, dlgTriangulate::kToleranceId);
    // SetValue sends a text event, which the dialog's handler needs to enable the button;
    // ChangeValue would send none.
    field->SetValue("1 mm");
    EXPECT_TRUE(preview->IsEnabled());
}

} // namespace
