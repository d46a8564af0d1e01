// The facing dialog on screen: its registration and event table, a run
// through OK and Cancel, the stepover's round trip through its percentage,
// a picked tool's cutting data, and OK without a tool.
#include "dialogs/CdlgFacingToolpath.h"

#include "controller/Tolvane.h"
#include "core/test_locale.h"
#include "dialogs/dialog_registration.h"
#include "dialogs/dialog_window_helpers.h"
#include "gui/DialogAnswerer.h"
#include "gui/EntryHelpers.h"

#include "camlib/tools/CTool.h"
#include "camlib/tools/FeedsAndSpeeds.h"
#include "camlib/tools/MachineDefinition.h"

#include <gtest/gtest.h>

#include <wx/stattext.h>

#include <string>
#include <vector>

namespace {

using namespace tl::test;

// A missing window and one that is not a static text both give "<missing>", so a wrong id shows up
// as a failed comparison and not as a crash on a null pointer.
wxString Label(wxWindow& dialog, int id)
{
    auto* label = dynamic_cast<wxStaticText*>(dialog.FindWindow(id));
    return label ? label->GetLabel() : wxString("<missing>");
}

TEST(FacingWindow, IsCreatableByNameAndItsTableOnlyPassesEventsOn)
{
    ExpectCreatableByName("CdlgFacingToolpath");
    CdlgFacingToolpath dialog(nullptr, 11000, "Facing Toolpath");
    // The idle handler is listed for any id, the two buttons each for their own.
    ExpectEventTable(dialog, {{wxEVT_IDLE, wxID_ANY},
                              {wxEVT_BUTTON, CdlgFacingToolpath::ID_SELECT_TOOL},
                              {wxEVT_BUTTON, wxID_OK}});
    dialog.settings.tool = CTool::MakeInch(3, 0.25, 1, 0.25, 2.5, 2);
    DialogAnswerer answers;
    // The screenshot is taken from inside the modal run, while the dialog is on screen. Cancel
    // then ends it, and Run reports that with false.
    answers.Answer(wxID_CANCEL, [&](wxDialog&) { SaveScreenshot(dialog, "CdlgFacingToolpath"); });
    EXPECT_FALSE(dialog.Run());
}

TEST(FacingWindow, OkStoresWhatWasTypedAndCancelLeavesTheSettingsUnchanged)
{
    // With a decimal comma in force the fields must still be filled with points ("1000.0"), while
    // a typed "3,5" has to be read as 3.5.
    ScopedCommaLocale locale;
    struct Case
    {
        const char* name;
        bool isMM;
        int button;
        int field;
        wxString typed;
        // Shown before typing: feed rate, step down, units.
        wxString feedShown, stepdownShown, unitsShown;
        bool result;
        // Settings are in millimetres whatever the dialog displays.
        double feedrate, stepdown, maxDepth;
    };
    // In inches the fields nobody touched are read back from their rounded text as well: 1 mm is
    // shown as 0.0394 and returns as 0.0394 * 25.4 = 1.00076, and 2 mm as 0.0787 returns as
    // 1.99898. The typed feed of 40 gives 40 * 25.4 = 1016. The Cancel row types letters to show
    // that Cancel neither reads nor refuses them.
    const std::vector<Case> cases = {
        {"OK in millimetres", true, wxID_OK, CdlgFacingToolpath::ID_MAX_DEPTH, "3,5", "1000.0", "1.000",
         "All units are mm", true, 1000, 1, 3.5},
        {"OK in inches", false, wxID_OK, CdlgFacingToolpath::ID_FEEDRATE, "40", "39.4", "0.0394",
         "All units are in inches", true, 1016, 1.00076, 1.99898},
        {"Cancel", true, wxID_CANCEL, CdlgFacingToolpath::ID_STEPDOWN, "abc", "1000.0", "1.000",
         "All units are mm", false, 1000, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CdlgFacingToolpath dialog(nullptr, 11000, "Facing Toolpath");
        dialog.displayMM = c.isMM;
        auto tool = CTool::MakeInch(3, 0.25, 1, 0.25, 2.5, 2);
        dialog.settings.tool = tool;
        // 3 mm of the 6.35 mm tool is 47.24 percent, shown as "47.2" in either unit. OK turns that
        // into 6.35 * 0.472 = 2.9972 mm, while Cancel leaves the exact 3.0.
        dialog.settings.stepover = 3.0;
        DialogAnswerer answers;
        answers.Answer(c.button, [&](wxDialog& shown) {
            EXPECT_EQ(TextOf(shown, CdlgFacingToolpath::ID_FEEDRATE), c.feedShown);
            EXPECT_EQ(TextOf(shown, CdlgFacingToolpath::ID_STEPDOWN), c.stepdownShown);
            EXPECT_EQ(TextOf(shown, CdlgFacingToolpath::ID_RPM), "10000");
            EXPECT_EQ(TextOf(shown, CdlgFacingToolpath::ID_STEPOVER), "47.2");
            EXPECT_EQ(Label(shown, CdlgFacingToolpath::ID_UNITS), c.unitsShown);
            EXPECT_EQ(Label(shown, CdlgFacingToolpath::ID_TOOL_LABEL), wxString(tool->GetShortName()));
            Type(shown, c.field, c.typed);
            // The Cancel row has "abc" in a field at this point, so a valid result can be expected
            // for the OK rows alone.
            if (c.button == wxID_OK) {
                EXPECT_TRUE(dialog.ValidateValues(true));
            }
        });
        EXPECT_EQ(dialog.Run(), c.result);
        EXPECT_EQ(answers.unexpected(), 0);
        EXPECT_NEAR(dialog.settings.feedrate, c.feedrate, 1e-9);
        EXPECT_NEAR(dialog.settings.stepdown, c.stepdown, 1e-9);
        EXPECT_NEAR(dialog.settings.maxDepth, c.maxDepth, 1e-9);
        // The percentage is read back from its one-decimal text.
        EXPECT_NEAR(dialog.settings.stepover, c.result ? 6.35 * 0.472 : 3.0, 1e-9);
        // Compares pointers: the settings must still hold the same tool object, not an equal copy.
        EXPECT_EQ(dialog.settings.tool, tool);
    }
}

TEST(FacingWindow, APickedToolBringsItsCuttingDataAndKeepsTheTypedDistanceAndDepth)
{
    CdlgFacingToolpath dialog(nullptr);
    // The dialog is not run in this test, so its fields are filled by calling UpdateControls
    // directly. Without a tool the stepover shows 50 percent.
    dialog.UpdateControls();
    EXPECT_EQ(Label(dialog, CdlgFacingToolpath::ID_TOOL_LABEL), "No Tool Selected");
    EXPECT_EQ(TextOf(dialog, CdlgFacingToolpath::ID_STEPOVER), "50.0");
    Type(dialog, CdlgFacingToolpath::ID_DISTANCE, "5");
    Type(dialog, CdlgFacingToolpath::ID_MAX_DEPTH, "4");
    // Differs from the calculated feed, so it shows whether TakeTool has replaced the field: it
    // must stay for a null tool and go for a real one.
    Type(dialog, CdlgFacingToolpath::ID_FEEDRATE, "123");

    const MachineDefinition machine;
    const Material material = MachineStore::GetMaterials().front();
    dialog.TakeTool(nullptr, machine, material);
    EXPECT_EQ(TextOf(dialog, CdlgFacingToolpath::ID_FEEDRATE), "123") << "no tool chosen: nothing changes";

    auto tool = CTool::MakeInch(4, 0.25, 1, 0.25, 2.5, 2);
    tool->SetAutomaticParameters(true);
    // The expected figures come from the same calculation with the same machine, material and
    // tool, so the test does not depend on the contents of the material list.
    const FeedsAndSpeeds expected = CalculateFeedsAndSpeedsForTool(machine, material, tool, false);
    // With a calculated feed of 0 the comparisons below would say little about the data having
    // arrived.
    ASSERT_GT(expected.feedrate, 0.0);
    dialog.TakeTool(tool, machine, material);
    EXPECT_EQ(Label(dialog, CdlgFacingToolpath::ID_TOOL_LABEL), wxString(tool->GetShortName()));
    // "5" comes back as "5.000": the typed value was read into the settings first and then shown
    // again. Were the fields refreshed without that reading, the typed distance and depth would be
    // lost.
    EXPECT_EQ(TextOf(dialog, CdlgFacingToolpath::ID_DISTANCE), "5.000");
    EXPECT_EQ(TextOf(dialog, CdlgFacingToolpath::ID_MAX_DEPTH), "4.000");
    EXPECT_EQ(TextOf(dialog, CdlgFacingToolpath::ID_FEEDRATE),
              tlGUI::FormatLength(expected.feedrate, true, 1));
    // The speed is shown as a whole number with its decimals cut off, not rounded.
    EXPECT_EQ(TextOf(dialog, CdlgFacingToolpath::ID_RPM), wxString::Format("%d", int(expected.rpm)));
    EXPECT_EQ(TextOf(dialog, CdlgFacingToolpath::ID_STEPDOWN),
              tlGUI::FormatLength(expected.stepdown, true, -1));
}

TEST(FacingWindow, OkWithoutAToolIsRefusedBeforeAnyRangeCheck)
{
    // The recorder is shared between tests, so errors left by an earlier one are cleared before
    // exact lists are compared.
    RecordingPlatform& platform = RecordedErrors();
    platform.errors.clear();
    CdlgFacingToolpath dialog(nullptr);
    DialogAnswerer answerer;
    answerer.Within([&](wxDialog&) {
        // Out of range on purpose. The first OK must still complain about the tool alone; the
        // speed is named once a tool is there.
        Type(dialog, CdlgFacingToolpath::ID_RPM, "5");
        Click(dialog, wxID_OK);
        EXPECT_TRUE(dialog.IsModal());
        EXPECT_EQ(platform.errors, std::vector<std::wstring>{L"No tool selected"});
        // Set directly while the dialog is open, so the next OK gets past the tool check and
        // reaches the ranges.
        dialog.settings.tool = CTool::MakeInch(3, 0.25, 1, 0.25, 2.5, 2);
        Click(dialog, wxID_OK);
        // The list has not been cleared since the first refusal, so the newest message is its last
        // entry.
        EXPECT_EQ(platform.errors.back(), L"RPM must be between '100' and '100000'");
        Type(dialog, CdlgFacingToolpath::ID_RPM, "12000");
        Click(dialog, wxID_OK);
        EXPECT_FALSE(dialog.IsModal()) << "a mended OK ends the dialog";
    });
    EXPECT_TRUE(dialog.Run());
    EXPECT_EQ(dialog.settings.rpm, 12000);
}

// Facing keeps its old step down in place of 0, so OK refuses it, and text
// without a number, which reads as 0, where before both closed the dialog.
// The spindle speed is a whole number: a decimal in either mark is refused
// by name, where before Facing took 12000.5 as 12000, and blanks pasted
// around a good number are no fault.
TEST(FacingWindow, OkRefusesWhatFacingCannotTakeKeepingTheText)
{
    RecordingPlatform& platform = RecordedErrors();
    struct Case
    {
        const char* name;
        int field;
        wxString typed;
        std::wstring message;
    };
    const int stepdown = CdlgFacingToolpath::ID_STEPDOWN;
    const int rpm = CdlgFacingToolpath::ID_RPM;
    // For the step down the message depends on the case: 0 and negative values are told it must be
    // greater than zero, 51 is also told the limit of 50, and text without a number gets its own
    // message. The speed separates a decimal, no number and a value out of range in the same way.
    const std::vector<Case> cases = {
        {"step down zero", stepdown, "0", L"Step Down must be greater than zero"},
        {"step down zero with a unit's decimals", stepdown, "0.0000", L"Step Down must be greater than zero"},
        {"step down letters", stepdown, "abc", L"Step Down must be a number"},
        {"step down empty", stepdown, "", L"Step Down must be a number"},
        {"step down negative", stepdown, "-1", L"Step Down must be greater than zero"},
        {"step down above the limit", stepdown, "51",
         L"Step Down must be greater than zero and at most '50.000'"},
        {"RPM with a decimal point", rpm, "12000.5", L"RPM must be a whole number"},
        {"RPM with a decimal comma", rpm, "12000,5", L"RPM must be a whole number"},
        {"RPM letters", rpm, "fast", L"RPM must be a number"},
        {"RPM emptied", rpm, "", L"RPM must be a number"},
        {"RPM beyond the limit", rpm, "100001", L"RPM must be between '100' and '100000'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The exact comparison below allows one message, so those of the previous row have to go.
        platform.errors.clear();
        CdlgFacingToolpath dialog(nullptr);
        dialog.settings.tool = CTool::MakeInch(3, 0.25, 1, 0.25, 2.5, 2);
        DialogAnswerer answerer;
        answerer.Within([&](wxDialog&) {
            Type(dialog, c.field, c.typed);
            Click(dialog, wxID_OK);
            // A failed assertion leaves this lambda and not the whole test; the clicks below are
            // then skipped, as they need an open dialog.
            ASSERT_TRUE(dialog.IsModal()) << "the dialog stays open";
            EXPECT_EQ(platform.errors, std::vector<std::wstring>{c.message});
            // The text must stay exactly as typed, so "0.0000" may not be reformatted or replaced
            // by the old value.
            EXPECT_EQ(TextOf(dialog, c.field), c.typed);
            // Both fields are mended in each row, whichever of them was wrong. The blanks around
            // 12500 also check that they are accepted.
            Type(dialog, stepdown, "0.5");
            Type(dialog, rpm, " 12500 ");
            Click(dialog, wxID_OK);
            EXPECT_FALSE(dialog.IsModal()) << "a mended OK ends the dialog";
        });
        EXPECT_TRUE(dialog.Run());
        EXPECT_NEAR(dialog.settings.stepdown, 0.5, 1e-9);
        EXPECT_EQ(dialog.settings.rpm, 12500);
    }
}

} // namespace
