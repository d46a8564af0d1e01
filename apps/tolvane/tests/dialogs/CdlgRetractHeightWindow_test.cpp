// The retract height dialog driven through OK and Cancel: what the field
// shows, what OK gives back in the caller's unit, and what it refuses.
#include "dialogs/CdlgRetractHeight.h"

#include "dialogs/dialog_registration.h"
#include "dialogs/dialog_screenshot.h"
#include "gui/DialogAnswerer.h"

#include <gtest/gtest.h>

#include <wx/textctrl.h>

namespace {

using tl::test::DialogAnswerer;
using tl::test::kStillOpen;

TEST(RetractHeightDialog, HasItsOkHandlerAndNoRegisteredName)
{
    tl::test::ExpectNotRegistered("CdlgRetractHeight");
    // This dialog takes its height on construction, so there is no separate step to set it before
    // the field is filled.
    CdlgRetractHeight dialog(nullptr, Dimension::FromInch(0.1));
    tl::test::ExpectEventTable(dialog, {{wxEVT_BUTTON, wxID_OK}});
    dialog.TransferDataToWindow();
    EXPECT_FALSE(tl::test::SaveDialogScreenshot(dialog, "CdlgRetractHeight").empty());
}

TEST(RetractHeightDialog, OkGivesTheTypedHeightBackInTheCallersUnit)
{
    struct Case
    {
        const char* name;
        Dimension given;
        const char* shown;
        const char* typed;
        int result;
        // This is the unit of the given height in each case, whatever unit was typed.
        bool mm; // the unit of the result
        double value;
    };
    // A typed unit is converted into the given one: "5 mm" becomes 5 / 25.4, about 0.19685 in, and
    // "0,1in" becomes 2.54 mm. A bare number is not converted, so "0.25" over inches is 0.25 in.
    const Case cases[] = {
        {"millimetres typed, inches given", Dimension::FromInch(0.1), "0.1000 in", "5 mm", wxID_OK, false,
         5 / 25.4},
        {"a number takes the given unit", Dimension::FromInch(0.1), "0.1000 in", "0.25", wxID_OK, false,
         0.25},
        {"a comma as decimal mark", Dimension::FromInch(0.1), "0.1000 in", "0,25", wxID_OK, false, 0.25},
        {"inches typed, millimetres given", Dimension::FromMM(3), "3.000 mm", "0,1in", wxID_OK, true, 2.54},
        {"millimetres kept", Dimension::FromMM(3), "3.000 mm", "12.5", wxID_OK, true, 12.5},
        {"not a length", Dimension::FromMM(3), "3.000 mm", "abc", kStillOpen, true, 3},
        {"empty", Dimension::FromMM(3), "3.000 mm", "", kStillOpen, true, 3},
        {"zero", Dimension::FromInch(0.1), "0.1000 in", "0", kStillOpen, false, 0.1},
        {"below program zero", Dimension::FromInch(0.1), "0.1000 in", "-0.5", kStillOpen, false, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogAnswerer answerer;
        CdlgRetractHeight dialog(nullptr, c.given);
        wxString shown;
        // Reads the opening text before replacing it; the OK press follows once this returns.
        answerer.Press(wxID_OK, [&](wxDialog& d) {
            auto* field = dynamic_cast<wxTextCtrl*>(d.FindWindow(CdlgRetractHeight::ID_HEIGHT));
            shown = field->GetValue();
            field->SetValue(c.typed);
        });
        // Without this answer the message box of a refused height would count as unexpected or
        // hold up the run.
        if (c.result == kStillOpen) answerer.Answer(wxID_OK); // the validator's message
        EXPECT_EQ(dialog.ShowModal(), c.result);
        EXPECT_EQ(shown, c.shown);
        // For the refused cases this and the next check confirm that m_height still has the given
        // unit and number.
        EXPECT_EQ(dialog.m_height.IsMM(), c.mm);
        EXPECT_NEAR(dialog.m_height.GetVal(), c.value, 1e-9);
        EXPECT_EQ(answerer.unexpected(), 0);
        if (c.result == kStillOpen) {
            // The first entry is the dialog itself and the second the message it raised, so the
            // count is asserted before index 1 is read.
            ASSERT_EQ(answerer.seen().size(), 2u);
            EXPECT_EQ(answerer.seen()[1].title, L"Validation conflict");
        }
    }
}

TEST(RetractHeightDialog, CancelKeepsTheGivenHeight)
{
    DialogAnswerer answerer;
    CdlgRetractHeight dialog(nullptr, Dimension::FromInch(0.1));
    // 7 mm would come back as about 0.2756 in if Cancel took the text over, clearly apart from the
    // given 0.1 in.
    answerer.Press(wxID_CANCEL, [](wxDialog& d) {
        dynamic_cast<wxTextCtrl*>(d.FindWindow(CdlgRetractHeight::ID_HEIGHT))->SetValue("7 mm");
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    EXPECT_TRUE(dialog.m_height.IsInch());
    EXPECT_DOUBLE_EQ(dialog.m_height.GetVal(), 0.1);
}

} // namespace
