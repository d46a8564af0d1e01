// The rotate objects dialog: an empty axis choice, and OK and Cancel that
// end it with their own ids whatever the angle field holds.
#include "dialogs/dlgRotateObjects.h"

#include "dialogs/dialog_registration.h"
#include "dialogs/dialog_screenshot.h"
#include "gui/DialogAnswerer.h"

#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/textctrl.h>

namespace {

// Looks at a default-constructed dialog for its registration and event table, and at fully
// constructed ones for their controls, modal result and screenshot. Each modal pass builds a fresh
// dialog, finds the controls by numeric id and arms the button press before it enters ShowModal.
TEST(dlgRotateObjectsWindow, IsCreatableByNameAndPassesItsButtonsOn)
{
    tl::test::ExpectCreatableByName("dlgRotateObjects");
    dlgRotateObjects dialog;
    tl::test::ExpectEventTable(dialog, {{wxEVT_BUTTON, wxID_OK}, {wxEVT_BUTTON, wxID_CANCEL}});
}

TEST(dlgRotateObjectsWindow, EndsWithTheIdOfTheButtonPressed)
{
    for (const int button : {wxID_OK, wxID_CANCEL}) {
        SCOPED_TRACE(button);
        dlgRotateObjects dialog(nullptr, 10000, "Rotate Objects", wxDefaultPosition, wxDefaultSize,
                                wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
        auto* axis = dynamic_cast<wxChoice*>(dialog.FindWindow(10001));
        ASSERT_NE(axis, nullptr);
        // The axis choice opens with no items, so nothing can be picked until the code that uses
        // the dialog fills it.
        EXPECT_EQ(axis->GetCount(), 0u);
        EXPECT_EQ(axis->GetSelection(), wxNOT_FOUND);
        auto* angle = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(10002));
        ASSERT_NE(angle, nullptr);
        EXPECT_EQ(angle->GetValue(), "");
        tl::test::DialogAnswerer answerer;
        // OK still ends the dialog with this text in the field, so a caller cannot take wxID_OK as
        // proof that the angle is a number.
        answerer.Press(button, [&](wxDialog&) { angle->SetValue("not an angle"); });
        EXPECT_EQ(dialog.ShowModal(), button);
    }
}

TEST(dlgRotateObjectsWindow, Screenshot)
{
    dlgRotateObjects dialog(nullptr, 10000, "Rotate Objects", wxDefaultPosition, wxDefaultSize,
                            wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    EXPECT_FALSE(tl::test::SaveDialogScreenshot(dialog, "dlgRotateObjects").empty());
}

} // namespace
