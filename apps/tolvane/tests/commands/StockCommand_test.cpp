// The stock command with its dialog answered as a user would: fields typed
// and confirmed with Enter, the machine warning, Cancel, and undo.
#include "dialogs/StockDialog.h"

#include "controller/Preferences.h"
#include "controller/Tolvane.h"

#include "app/controller_fixture.h"
#include "commands/command_fixtures.h"
#include "dialogs/dialog_screenshot.h"
#include "dialogs/dialog_window_helpers.h"
#include "gui/DialogAnswerer.h"

#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/MeshBuilder.h"
#include "tolvane/model/PolygonModel2.h"

#include "camlib/tools/Stock.h"
#include "tl/core/json_value.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include <vector>

namespace {

using command_fixtures::BoxModel;

// Types `text` into the field named `name` and confirms it with Enter.
void Enter(wxDialog& dialog, const char* name, const wxString& text)
{
    // A missing field, or one that is no text control, gives null. The assertion then leaves only
    // this helper, and the calling test goes on with a recorded failure.
    auto* field = dynamic_cast<wxTextCtrl*>(tl::test::DialogAnswerer::Find(dialog, name));
    ASSERT_NE(field, nullptr) << name;
    field->SetValue(text);
    // SetValue sends a text change but no Enter event, so the confirmation is built by hand with
    // the field's id.
    wxCommandEvent enter(wxEVT_TEXT_ENTER, field->GetId());
    enter.SetEventObject(field);
    // ProcessEvent runs the handlers before it returns, so the other fields can be read straight
    // after this helper.
    field->GetEventHandler()->ProcessEvent(enter);
}

wxString Text(wxDialog& dialog, const char* name)
{
    // The name must belong to a text control of this dialog; the result is used directly.
    return dynamic_cast<wxTextCtrl*>(tl::test::DialogAnswerer::Find(dialog, name))->GetValue();
}

// The tests compare the job's stock before and after the command. Stock() asks the job again on
// each call, so it shows the block as it stands at that moment.
class StockCommandTest : public tl::test::ControllerTest
{
protected:
    CTolvaneDoc* Doc() { return Controller().GetDoc(); }
    void LoadBox()
    {
        Doc()->SetGeometry(BoxModel(100, 50, 20));
        // The block reaches 10 mm past the part on all sides: 100 + 10 + 10 = 120 in x, 70 in y
        // and 40 in z. The expected texts and limits below follow from these sizes.
        Doc()->GetJob()->SetStock(CRectStock::Make(Point(-10, -10, -10), Point(110, 60, 30)));
    }
    tl::Bounds Stock() { return Doc()->GetJob()->GetStock()->GetBounds(); }
};

TEST_F(StockCommandTest, AnEmptyDocumentHasNoStockToDefine)
{
    // No answer is prepared, and the empty list of seen dialogs at the end shows that the refusal
    // comes before any dialog.
    tl::test::DialogAnswerer answerer;
    EXPECT_FALSE(Controller().RunCommand("definestock2"));
    ASSERT_EQ(shell.errors.size(), 1u);
    EXPECT_EQ(shell.errors[0], "No file loaded.");
    EXPECT_TRUE(answerer.seen().empty());
}

TEST_F(StockCommandTest, TheDialogShowsMarginsAndAppliesTypedValues)
{
    // The field texts depend on the display unit, so it is set before the dialog opens: three
    // decimals in millimetres, four in inches.
    SetDisplayMM(*CTolvane::GetPreferences(), true);
    LoadBox();
    tl::test::DialogAnswerer answerer;
    // The function runs while the dialog is up, and OK follows it, so both edits are applied
    // together.
    answerer.Answer(wxID_OK, [](wxDialog& dialog) {
        EXPECT_EQ(Text(dialog, "idLeftMargin"), "10.000");
        EXPECT_EQ(Text(dialog, "idXSize"), "120.000");
        tl::test::SaveDialogScreenshot(dialog, "stock_dialog");
        // Not fixed: the left side moves out, the size follows.
        Enter(dialog, "idLeftMargin", "15");
        // The right margin of 10 is kept, so the size becomes 15 + 100 + 10 = 125.
        EXPECT_EQ(Text(dialog, "idXSize"), "125.000");
        // A decimal comma is read as a point.
        Enter(dialog, "idZSize", "42,5");
        // A typed size is shared out evenly: 42.5 - 20 leaves 22.5, so 11.25 goes below the part
        // and 11.25 above it. That gives z from -11.25 to 31.25.
        EXPECT_EQ(Text(dialog, "idTopMargin"), "11.250");
    });
    ASSERT_TRUE(Controller().RunCommand("definestock2"));
    EXPECT_TRUE(answerer.done());
    EXPECT_NEAR(Stock().GetMin().x, -15, 1e-9);
    EXPECT_NEAR(Stock().GetMax().x, 110, 1e-9);
    EXPECT_NEAR(Stock().GetMin().z, -11.25, 1e-9);
    EXPECT_NEAR(Stock().GetMax().z, 31.25, 1e-9);
    EXPECT_TRUE(Doc()->IsModified());

    // One undo step gives the previous block back.
    ASSERT_TRUE(Doc()->Undo());
    EXPECT_NEAR(Stock().GetMin().x, -10, 1e-9);
    // Both x and z were edited, and the single undo brings both back.
    EXPECT_NEAR(Stock().GetMin().z, -10, 1e-9);
}

TEST_F(StockCommandTest, InchesAndTheFixedSizeMoveTheBlock)
{
    SetDisplayMM(*CTolvane::GetPreferences(), false);
    LoadBox();
    tl::test::DialogAnswerer answerer;
    answerer.Answer(wxID_OK, [](wxDialog& dialog) {
        // The 10 mm margin shown in inches: 10 / 25.4 = 0.3937.
        EXPECT_EQ(Text(dialog, "idLeftMargin"), "0.3937");
        // Setting the box from code sends no checkbox event, unlike a click by the user.
        dynamic_cast<wxCheckBox*>(tl::test::DialogAnswerer::Find(dialog, "idFixedStock"))->SetValue(true);
        // One inch on the left: the block slides, its size stays.
        Enter(dialog, "idLeftMargin", "1");
    });
    ASSERT_TRUE(Controller().RunCommand("definestock2"));
    // One inch is 25.4 mm, so the block now runs from -25.4 to 94.6 and is still 120 long.
    EXPECT_NEAR(Stock().GetMin().x, -25.4, 1e-5);
    EXPECT_NEAR(Stock().GetSize().x, 120, 1e-5);
}

TEST_F(StockCommandTest, CancelAndTheMachineWarningKeepTheStock)
{
    LoadBox();
    tl::test::DialogAnswerer answerer;
    // Far larger than any machine: the warning answered No shows the
    // dialog again with the stock as it was; Cancel then changes nothing.
    answerer.Answer(wxID_OK, [](wxDialog& dialog) { Enter(dialog, "idXSize", "100000"); });
    answerer.Answer(wxID_NO);
    // 120 mm is 4.7244 in, so the refused 100000 has not survived into the second showing.
    answerer.Answer(wxID_CANCEL, [](wxDialog& dialog) { EXPECT_EQ(Text(dialog, "idXSize"), "4.7244"); });
    // The functions above run only inside the command, so setting inches here is early enough for
    // the typed 100000 to count as inches.
    SetDisplayMM(*CTolvane::GetPreferences(), false);
    ASSERT_TRUE(Controller().RunCommand("definestock2"));
    EXPECT_TRUE(answerer.done());
    // The three are the dialog, the warning and the dialog again.
    ASSERT_EQ(answerer.seen().size(), 3u);
    EXPECT_EQ(answerer.seen()[1].message, L"The stock is larger than your machine.  Continue?");
    EXPECT_NEAR(Stock().GetMin().x, -10, 1e-9);
    EXPECT_NEAR(Stock().GetMax().x, 110, 1e-9);
    // Neither loading the box nor the cancelled command may leave an undo entry.
    EXPECT_FALSE(Doc()->CanUndo());

    // Answered Yes, the oversized block is set.
    answerer.Answer(wxID_OK, [](wxDialog& dialog) { Enter(dialog, "idXSize", "4000"); });
    answerer.Answer(wxID_YES);
    ASSERT_TRUE(Controller().RunCommand("definestock2"));
    // The stock is held in millimetres, so 4000 inches become 101600.
    EXPECT_NEAR(Stock().GetSize().x, 4000 * 25.4, 1e-6);
    EXPECT_EQ(answerer.unexpected(), 0);
}

TEST_F(StockCommandTest, ARefusedSizeKeepsWhatWasTypedAndSaysWhatIsWrongWithIt)
{
    // The recorder is shared and outlives this test, so its list is emptied before each step that
    // counts messages.
    tl::test::RecordingPlatform& reports = tl::test::RecordedErrors();
    StockDialog dialog;
    dialog.displayMM = true;
    dialog.values = StockRules::FromBoxes(tl::Bounds(Point(0, 0, 0), Point(100, 50, 20)),
                                          tl::Bounds(Point(-10, -10, -10), Point(110, 60, 30)));
    // The unit and the values must be set first, since this call fills the fields from them.
    dialog.UpdateControls();
    struct Case
    {
        const char* typed;
        const wchar_t* message;
    };
    // The order matters after the loop: "-3" is the text left in the field when OK is checked.
    for (const Case& c : {Case{"abc", L"X must be a number"}, Case{"0", L"X must be greater than zero"},
                          Case{"-3", L"X must be greater than zero"}}) {
        SCOPED_TRACE(c.typed);
        reports.errors.clear();
        Enter(dialog, "idXSize", c.typed);
        ASSERT_EQ(reports.errors.size(), 1u);
        EXPECT_EQ(reports.errors[0], c.message);
        EXPECT_EQ(Text(dialog, "idXSize"), c.typed) << "the field shows what the message speaks of";
        EXPECT_EQ(Text(dialog, "idLeftMargin"), "10.000");
        // A refused text stays in the field only; the size behind it is still the 120 from the
        // start.
        EXPECT_DOUBLE_EQ(dialog.values.size[0], 120);
    }
    // OK says the same of the text still there.
    reports.errors.clear();
    // The stored size of 120 would pass, so this refusal shows that the check reads the field
    // itself.
    EXPECT_FALSE(dialog.ValidateValues());
    ASSERT_EQ(reports.errors.size(), 1u);
    EXPECT_EQ(reports.errors[0], L"X must be greater than zero");

    reports.errors.clear();
    Enter(dialog, "idXSize", "130");
    EXPECT_TRUE(reports.errors.empty());
    // 130 - 100 leaves 30, split into 15 on each side, so the refused entries have not disturbed
    // the margins.
    EXPECT_EQ(Text(dialog, "idLeftMargin"), "15.000");
    dialog.Destroy();
}

TEST_F(StockCommandTest, ASizeOfZeroIsRefusedAtOk)
{
    tl::test::RecordingPlatform& reports = tl::test::RecordedErrors();
    reports.errors.clear();
    StockDialog dialog;
    dialog.displayMM = true;
    dialog.values = StockRules::FromBoxes(tl::Bounds(Point(0, 0, 0), Point(100, 50, 20)),
                                          tl::Bounds(Point(0, 0, 0), Point(100, 50, 20)));
    dialog.UpdateControls();
    // The text is set without Enter, so no field handler for Enter has seen the zero and only the
    // check at OK can refuse it.
    dynamic_cast<wxTextCtrl*>(tl::test::DialogAnswerer::Find(dialog, "idYSize"))->SetValue("0");
    EXPECT_FALSE(dialog.ValidateValues());
    ASSERT_EQ(reports.errors.size(), 1u);
    EXPECT_EQ(reports.errors[0], L"Y must be greater than zero");
    dialog.Destroy();
}

} // namespace
