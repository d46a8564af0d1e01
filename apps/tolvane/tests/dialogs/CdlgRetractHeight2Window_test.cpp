// The retract-height command's dialog driven through OK and Cancel.
#include "dialogs/CdlgRetractHeight2.h"

#include "dialogs/dialog_registration.h"
#include "dialogs/dialog_screenshot.h"
#include "gui/DialogAnswerer.h"

#include <gtest/gtest.h>

#include <wx/textctrl.h>

namespace {

using tl::test::DialogAnswerer;
using tl::test::kStillOpen;

TEST(RetractHeight2Dialog, IsRegisteredWithAnEmptyEventTable)
{
    tl::test::ExpectCreatableByName("CdlgRetractHeight2");
    // Never shown; it only serves the lookup of the event table, which is expected to hold no
    // handlers of its own.
    CdlgRetractHeight2 dialog;
    tl::test::ExpectEventTable(dialog, {});

    CdlgRetractHeight2 shown(nullptr);
    // The height has to be set first, because TransferDataToWindow is what copies it into the
    // field.
    shown.m_height = Dimension::FromInch(0.1);
    shown.TransferDataToWindow();
    EXPECT_FALSE(tl::test::SaveDialogScreenshot(shown, "CdlgRetractHeight2").empty());
}

TEST(RetractHeight2Dialog, OkKeepsTheTypedHeightWithItsUnit)
{
    struct Case
    {
        const char* name;
        Dimension given; // in the display unit
        const char* shown;
        // Null differs from an empty text: with null the script does not touch the field, so OK
        // reads back what the dialog wrote itself.
        const char* typed; // null: left as shown
        int result;
        // The unit follows the typed text: "5mm" over a field in inches leaves 5 in millimetres,
        // not 0.19685 in inches.
        bool mm;
        double value;
    };
    const Case cases[] = {
        {"unchanged, inches", Dimension::FromInch(0.1), "0.1000 in", nullptr, wxID_OK, false, 0.1},
        {"unchanged, millimetres", Dimension::FromMM(2.54), "2.540 mm", nullptr, wxID_OK, true, 2.54},
        {"millimetres typed while inches are shown", Dimension::FromInch(0.1), "0.1000 in", "5mm", wxID_OK,
         true, 5},
        {"a comma as decimal mark", Dimension::FromMM(2.54), "2.540 mm", "7,5", wxID_OK, true, 7.5},
        {"zero refused", Dimension::FromInch(0.1), "0.1000 in", "0", kStillOpen, false, 0.1},
        {"negative refused", Dimension::FromMM(2.54), "2.540 mm", "-3", kStillOpen, true, 2.54},
        {"not a length", Dimension::FromMM(2.54), "2.540 mm", "high", kStillOpen, true, 2.54},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogAnswerer answerer;
        CdlgRetractHeight2 dialog(nullptr);
        wxString shown;
        // Runs before OK is pressed, so it catches the text as first shown and only then
        // overwrites it.
        answerer.Press(wxID_OK, [&](wxDialog& d) {
            auto* field = dynamic_cast<wxTextCtrl*>(d.FindWindow(CdlgRetractHeight2::ID_HEIGHT));
            shown = field->GetValue();
            if (c.typed) field->SetValue(c.typed);
        });
        // Queued only for refused input, since accepted input brings up no second window.
        if (c.result == kStillOpen) answerer.Answer(wxID_OK); // the validator's message
        EXPECT_EQ(dialog.Run(c.given), c.result);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(dialog.m_height.IsMM(), c.mm);
        // After a refusal this is still the given height, so a rejected text must not leave a
        // partial change behind.
        EXPECT_NEAR(dialog.m_height.GetVal(), c.value, 1e-9);
        EXPECT_EQ(answerer.unexpected(), 0);
    }
}

TEST(RetractHeight2Dialog, CancelLeavesTheHeightAsGiven)
{
    DialogAnswerer answerer;
    CdlgRetractHeight2 dialog(nullptr);
    // The typed 9 mm is valid and would be taken by OK, so only Cancel can account for the height
    // staying at 0.2 in.
    answerer.Press(wxID_CANCEL, [](wxDialog& d) {
        dynamic_cast<wxTextCtrl*>(d.FindWindow(CdlgRetractHeight2::ID_HEIGHT))->SetValue("9 mm");
    });
    EXPECT_EQ(dialog.Run(Dimension::FromInch(0.2)), wxID_CANCEL);
    EXPECT_TRUE(dialog.m_height.IsInch());
    EXPECT_DOUBLE_EQ(dialog.m_height.GetVal(), 0.2);
}

} // namespace
