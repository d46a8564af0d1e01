// The machine definition dialog on screen: what it shows, OK refused until
// every value is in range, and Cancel.
#include "dialogs/dlgMachineConfig.h"

#include "dialogs/dialog_registration.h"
#include "dialogs/dialog_window_helpers.h"
#include "gui/DialogAnswerer.h"

#include <gtest/gtest.h>

#include <wx/textctrl.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using tl::test::Click;
using tl::test::TextField;

// Runs dlgMachineConfig modally and works its fields from callbacks that a DialogAnswerer calls
// while ShowModal is waiting. The callbacks type into the entries by id and click OK; a refused OK
// leaves the dialog modal with the offending entry selected. What was accepted is read from the
// machine record after ShowModal has returned. Each test gets a new dialog, whose record starts
// with the default machine.
class MachineConfigWindowTest : public ::testing::Test
{
protected:
    void SetUp() override { dialog = std::make_unique<dlgMachineConfig>(nullptr); }
    // The window is deleted by Destroy, so unique_ptr has to give it up first.
    void TearDown() override { dialog.release()->Destroy(); }

    wxString Text(int id) const { return TextField(*dialog, id)->GetValue(); }
    // ChangeValue sets the text without sending a text event, unlike SetValue.
    void Type(int id, const char* text) { TextField(*dialog, id)->ChangeValue(text); }
    bool Selected(int id) const
    {
        long from = 0, to = 0;
        TextField(*dialog, id)->GetSelection(&from, &to);
        // The selection must cover the whole text. An empty entry has a selection from 0 to 0,
        // which would look complete, so it is ruled out by the last condition.
        return from == 0 && to == static_cast<long>(Text(id).length()) && to > 0;
    }

    std::unique_ptr<dlgMachineConfig> dialog;
};

TEST_F(MachineConfigWindowTest, RegisteredWithAnEmptyEventTable)
{
    tl::test::ExpectCreatableByName("dlgMachineConfig");
    tl::test::ExpectEventTable(*dialog, {});
}

TEST_F(MachineConfigWindowTest, ShowsTheRecordAndCancelKeepsIt)
{
    dialog->machine.machineName = "Bench";
    dialog->displayMM = false;
    // A copy, since the record itself is what Cancel might change.
    const MachineDefinition before = dialog->machine;
    tl::test::DialogAnswerer answers;
    // The checks run while the dialog is open; the answerer then ends it with wxID_CANCEL.
    answers.Answer(wxID_CANCEL, [&](wxDialog&) {
        EXPECT_EQ(Text(10001), "Bench");
        EXPECT_EQ(Text(10002), "750.000");
        EXPECT_EQ(Text(10003), "10000");
        // The record is in millimetres: the default feed of 1524 mm is 60.0000 in, and the Z
        // travel of 76.2 mm is 3.0000 in.
        EXPECT_EQ(Text(10006), "60.0000");
        EXPECT_EQ(Text(10009), "3.0000");
        // A value that would be refused and differs from the record, so reading the entries on
        // Cancel would be noticed.
        Type(10002, "0");
    });
    EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL);
    EXPECT_EQ(dialog->machine.spindlePowerWatts, before.spindlePowerWatts) << "Cancel reads nothing";
    EXPECT_EQ(dialog->machine.machineName, "Bench");
    EXPECT_EQ(answers.unexpected(), 0);
}

TEST_F(MachineConfigWindowTest, OKStaysOpenUntilEveryValueIsInRange)
{
    dialog->displayMM = false;
    const std::string uuid = dialog->machine.uuid;
    // Filled inside the callback and compared after ShowModal, one element for each refused OK.
    std::vector<bool> openAfterOK;
    tl::test::DialogAnswerer answerer;
    answerer.Within([&](wxDialog&) {
        tl::test::SaveScreenshot(*dialog, "machine_config_dialog_inch");
        Type(10001, "Shop router");
        // Both this power, below 1 W, and the Z travel of 600 in, above 500, are out of range.
        // Only the first in checking order is reported at each OK.
        Type(10002, "0,9");
        Type(10009, "600");
        Click(*dialog, wxID_OK);
        openAfterOK.push_back(dialog->IsModal());
        EXPECT_TRUE(Selected(10002)) << "the power is reported first";
        Type(10002, "2200,5");
        Click(*dialog, wxID_OK);
        openAfterOK.push_back(dialog->IsModal());
        EXPECT_TRUE(Selected(10009)) << "then the Z travel";
        // Exactly on the limit, which still passes: 500 in is 12700 mm. The feed of 1000 in/min is
        // on its limit too and becomes 25400.
        Type(10009, "500");
        Type(10006, "1000");
        // Everything is in range now, so this third click ends the modal loop.
        Click(*dialog, wxID_OK);
    });
    EXPECT_EQ(dialog->ShowModal(), wxID_OK);
    EXPECT_EQ(openAfterOK, (std::vector<bool>{true, true}));
    EXPECT_EQ(dialog->machine.machineName, "Shop router");
    EXPECT_DOUBLE_EQ(dialog->machine.spindlePowerWatts, 2200.5);
    EXPECT_NEAR(dialog->machine.z, 12700, 1e-9);
    EXPECT_NEAR(dialog->machine.maxFeedrate, 25400, 1e-9);
    // Editing must not give the machine a new identity.
    EXPECT_EQ(dialog->machine.uuid, uuid);
}

// A speed is a whole number and every entry needs a number: OK names what
// is wrong with the text, where before it took 24000.5 as 24000 and answered
// text without a number with the range.
TEST_F(MachineConfigWindowTest, OKRefusesTextThatIsNoNumberOrNoWholeSpeedKeepingIt)
{
    tl::test::RecordingPlatform& platform = tl::test::RecordedErrors();
    struct Case
    {
        const char* name;
        int entry;
        const char* typed;
        std::wstring message;
        // A valid text for the same entry. One dialog serves the whole table, so each case has to
        // end with a record that the next one can start from.
        const char* mended;
    };
    const std::vector<Case> cases = {
        {"a speed with a decimal point", 10004, "24000.5", L"Maximum RPM must be a whole number", "24000"},
        {"a speed with a decimal comma", 10004, "24000,5", L"Maximum RPM must be a whole number", "24000"},
        {"a speed without a number", 10003, "slow", L"Minimum RPM must be a number", "10000"},
        {"an emptied power", 10002, "", L"Spindle Power must be a number", "750"},
        {"letters for a travel", 10008, "wide", L"Y Travel must be a number", "406.4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder outlives a single case, so old messages are dropped before each one.
        platform.errors.clear();
        tl::test::DialogAnswerer answerer;
        answerer.Within([&](wxDialog&) {
            Type(c.entry, c.typed);
            Click(*dialog, wxID_OK);
            ASSERT_TRUE(dialog->IsModal()) << "the dialog stays open";
            EXPECT_EQ(platform.errors, std::vector<std::wstring>{c.message});
            // The refused text is left as typed for the user to correct, not replaced by the
            // number read from it.
            EXPECT_EQ(Text(c.entry), c.typed);
            Type(c.entry, c.mended);
            // Typed in every case, also over a mended maximum, so the check for 24000 after the
            // dialog closes covers blanks around a speed each time.
            Type(10004, " 24000 ");
            Click(*dialog, wxID_OK);
        });
        EXPECT_EQ(dialog->ShowModal(), wxID_OK) << "a mended OK ends the dialog";
        EXPECT_EQ(dialog->machine.maxRPM, 24000) << "blanks pasted around a speed are no fault";
        // Still the single message from the first OK: the second one reported nothing.
        EXPECT_EQ(platform.errors.size(), 1u);
    }
}

} // namespace
