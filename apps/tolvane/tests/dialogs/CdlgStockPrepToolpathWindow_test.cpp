// The stock-edge preparation dialog on screen: its registration and event
// table, what it shows of a record in either unit, OK writing the one
// distance into both margins, Cancel, refusals, and a picked tool.
#include "dialogs/CdlgStockPrepToolpath.h"

#include "controller/Tolvane.h"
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

// Gives a marker text for an id that is missing or is not a static text, so the comparison fails
// readably.
wxString Label(wxWindow& dialog, int id)
{
    auto* label = dynamic_cast<wxStaticText*>(dialog.FindWindow(id));
    return label ? label->GetLabel() : wxString("<missing>");
}

// A flat end mill of 6 mm.
std::shared_ptr<CTool> SixMillimetreTool()
{
    // MakeInch takes inches, so the 6 mm diameter is divided by 25.4, which gives about 0.2362.
    auto tool = CTool::MakeInch(5, 6.0 / 25.4, 1, 0.25, 2.5, 2);
    tool->SetAutomaticParameters(false);
    return tool;
}

TEST(StockPrepWindow, IsCreatableByNameAndItsTableOnlyPassesEventsOn)
{
    ExpectCreatableByName("CdlgStockPrepToolpath");
    CdlgStockPrepToolpath dialog(nullptr, 11000, "Stock Prep Toolpath");
    ExpectEventTable(dialog, {{wxEVT_IDLE, wxID_ANY},
                              {wxEVT_BUTTON, CdlgStockPrepToolpath::ID_SELECT_TOOL},
                              {wxEVT_BUTTON, wxID_OK}});
    // The run below exists for the screenshot. The tool is set first so that the picture shows a
    // filled dialog, and the Cancel that ends it makes Run() return false.
    dialog.settings.tool = SixMillimetreTool();
    DialogAnswerer answers;
    answers.Answer(wxID_CANCEL, [&](wxDialog&) { SaveScreenshot(dialog, "CdlgStockPrepToolpath"); });
    EXPECT_FALSE(dialog.Run());
}

TEST(StockPrepWindow, ShowsTheDefaultRecordInEitherUnit)
{
    struct Case
    {
        const char* name;
        bool isMM;
        bool withTool;
        wxString feed, plunge, stepdown, distance, maxDepth, stepover, units;
    };
    const std::vector<Case> cases = {
        {"millimetres", true, true, "1000.0", "300.0", "2.000", "2.000", "2.000", "50.0", "All units are mm"},
        {"inches", false, true, "39.4", "11.8", "0.0787", "0.0787", "0.0787", "50.0",
         "All units are in inches"},
        {"no tool", true, false, "1000.0", "300.0", "2.000", "2.000", "2.000", "50.0", "All units are mm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CdlgStockPrepToolpath dialog(nullptr);
        dialog.displayMM = c.isMM;
        if (c.withTool) dialog.settings.tool = SixMillimetreTool();
        // Fills the controls directly, so the texts can be read without running the dialog
        // modally. The unit and the tool have to be set before this call.
        dialog.FillControls();
        EXPECT_EQ(TextOf(dialog, CdlgStockPrepToolpath::ID_FEEDRATE), c.feed);
        EXPECT_EQ(TextOf(dialog, CdlgStockPrepToolpath::ID_PLUNGE_RATE), c.plunge);
        EXPECT_EQ(TextOf(dialog, CdlgStockPrepToolpath::ID_RPM), "10000");
        EXPECT_EQ(TextOf(dialog, CdlgStockPrepToolpath::ID_STEPOVER), c.stepover);
        EXPECT_EQ(TextOf(dialog, CdlgStockPrepToolpath::ID_STEPDOWN), c.stepdown);
        EXPECT_EQ(TextOf(dialog, CdlgStockPrepToolpath::ID_DISTANCE), c.distance);
        EXPECT_EQ(TextOf(dialog, CdlgStockPrepToolpath::ID_MAX_DEPTH), c.maxDepth);
        EXPECT_EQ(Label(dialog, CdlgStockPrepToolpath::ID_UNITS), c.units);
        // The tool's name is asked for only in the cases that set a tool, since the pointer would
        // otherwise be followed without one.
        EXPECT_EQ(Label(dialog, CdlgStockPrepToolpath::ID_TOOL_LABEL),
                  c.withTool ? wxString(dialog.settings.tool->GetShortName()) : wxString("No Tool Selected"));
    }
}

// The record starts with two different margins, 3 and 4 mm. That shows which of them feeds the
// single distance field, and after Cancel it shows that neither was overwritten. In the inch case
// 0.5 in is stored as 0.5 * 25.4 = 12.7 mm, because the record stays in millimetres whatever the
// display unit.
TEST(StockPrepWindow, OkWritesTheDistanceIntoBothMarginsAndCancelKeepsTheRecord)
{
    struct Case
    {
        const char* name;
        bool isMM;
        int button;
        wxString distance;
        bool result;
        double xMargin, yMargin;
    };
    const std::vector<Case> cases = {
        {"OK in millimetres", true, wxID_OK, "7.5", true, 7.5, 7.5},
        {"OK in inches", false, wxID_OK, "0.5", true, 12.7, 12.7},
        {"Cancel", true, wxID_CANCEL, "9", false, 3.0, 4.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CdlgStockPrepToolpath dialog(nullptr, 11000, "Stock Prep Toolpath");
        dialog.displayMM = c.isMM;
        dialog.settings.tool = SixMillimetreTool();
        dialog.settings.xMargin = 3.0;
        dialog.settings.yMargin = 4.0;
        // The entry angle and the tolerance have no control here. Giving them values of their own
        // shows that OK changes the caller's record in place and does not rebuild it from the
        // fields.
        dialog.settings.entryAngle = 12.0;
        dialog.settings.tolerance = 0.05;
        DialogAnswerer answers;
        answers.Press(c.button, [&](wxDialog& shown) {
            // Read before the new distance is typed. The X margin of 3 mm shows as 3 / 25.4 =
            // 0.1181 in inches; had the Y margin been the source, the millimetre cases would read
            // 4.000.
            EXPECT_EQ(TextOf(shown, CdlgStockPrepToolpath::ID_DISTANCE), c.isMM ? "3.000" : "0.1181")
                << "shown from the X margin";
            Type(shown, CdlgStockPrepToolpath::ID_DISTANCE, c.distance);
        });
        EXPECT_EQ(dialog.Run(), c.result);
        EXPECT_EQ(answers.unexpected(), 0);
        EXPECT_NEAR(dialog.settings.xMargin, c.xMargin, 1e-9);
        EXPECT_NEAR(dialog.settings.yMargin, c.yMargin, 1e-9);
        EXPECT_EQ(dialog.settings.entryAngle, 12.0) << "not shown, passed through";
        EXPECT_EQ(dialog.settings.tolerance, 0.05);
    }
}

// One modal run takes four OK clicks: no tool, a step down too large, a distance too large, and
// finally one that is accepted. Each refusal has to leave the dialog modal with the typed values
// in place, because the next step mends just one field.
TEST(StockPrepWindow, OkRefusesWithoutAToolAndOutOfRangeKeepingTheDialogOpen)
{
    RecordingPlatform& platform = RecordedErrors();
    // The recorder is held by reference and may already contain messages, while the first refusal
    // below is compared with the whole list. Clearing it keeps that comparison exact.
    platform.errors.clear();
    CdlgStockPrepToolpath dialog(nullptr);
    // In inches the limits in the messages are inches too, while the accepted values end up in the
    // record as millimetres.
    dialog.displayMM = false;
    dialog.settings.xMargin = 3.0;
    dialog.settings.yMargin = 4.0;
    DialogAnswerer answerer;
    // The steps are handed over before Run() is called further down, because Run() does not return
    // until the modal loop ends. They drive the outer dialog object directly, so the unnamed
    // parameter is not needed.
    answerer.Within([&](wxDialog&) {
        Click(dialog, wxID_OK);
        EXPECT_TRUE(dialog.IsModal());
        EXPECT_EQ(platform.errors, std::vector<std::wstring>{L"No tool selected"});
        // The distance field was filled from the X margin of 3 mm, and an accepted OK writes it
        // into both margins. A Y margin still at 4 therefore shows that the refusal came before
        // the fields were read into the record.
        EXPECT_EQ(dialog.settings.yMargin, 4.0) << "nothing is read without a tool";
        dialog.settings.tool = SixMillimetreTool();
        Type(dialog, CdlgStockPrepToolpath::ID_STEPDOWN, "2.5");
        Click(dialog, wxID_OK);
        EXPECT_TRUE(dialog.IsModal());
        EXPECT_EQ(platform.errors.back(), L"Step Down must be between '0.0000' and '2.0000'");
        // Exactly 2 is accepted, so the upper limit belongs to the range. With the step down
        // mended, the next refusal can come from the distance alone. The same holds there: 8.1 is
        // refused and 8 passes.
        Type(dialog, CdlgStockPrepToolpath::ID_STEPDOWN, "2");
        Type(dialog, CdlgStockPrepToolpath::ID_DISTANCE, "8.1");
        Click(dialog, wxID_OK);
        EXPECT_EQ(platform.errors.back(), L"Distance to Remove must be between '0.0000' and '8.0000'");
        Type(dialog, CdlgStockPrepToolpath::ID_DISTANCE, "8");
        Click(dialog, wxID_OK);
        EXPECT_FALSE(dialog.IsModal()) << "a mended OK ends the dialog";
    });
    EXPECT_TRUE(dialog.Run());
    // The accepted inch values in millimetres: 2 * 25.4 = 50.8 for the step down and 8 * 25.4 =
    // 203.2 for both margins.
    EXPECT_NEAR(dialog.settings.stepdown, 50.8, 1e-9);
    EXPECT_NEAR(dialog.settings.xMargin, 203.2, 1e-9);
    EXPECT_NEAR(dialog.settings.yMargin, 203.2, 1e-9);
}

// TakeTool is called directly with a tool, machine and material, so no tool selection window is
// involved. The distance, depth and feed rate are typed first, to tell the fields that survive a
// change of tool from those that are recalculated.
TEST(StockPrepWindow, APickedToolReplacesTheCuttingDataAndKeepsTheTypedDistanceAndDepth)
{
    CdlgStockPrepToolpath dialog(nullptr);
    auto tool = SixMillimetreTool();
    dialog.settings.tool = tool;
    dialog.FillControls();
    Type(dialog, CdlgStockPrepToolpath::ID_DISTANCE, "5");
    Type(dialog, CdlgStockPrepToolpath::ID_MAX_DEPTH, "4");
    Type(dialog, CdlgStockPrepToolpath::ID_FEEDRATE, "123");

    const MachineDefinition machine;
    const Material material = MachineStore::GetMaterials().front();
    // A null tool stands for a selection that was given up. It has to return without
    // recalculating, so the typed feed rate of 123 stays.
    dialog.TakeTool(nullptr, machine, material);
    EXPECT_EQ(TextOf(dialog, CdlgStockPrepToolpath::ID_FEEDRATE), "123") << "no tool chosen: nothing changes";

    // The same tool again still replaces what was typed over its data.
    const FeedsAndSpeeds own = CalculateFeedsAndSpeedsForTool(machine, material, tool, false);
    dialog.TakeTool(tool, machine, material);
    // The expected text is computed by the same function and formatter that the program offers, so
    // this checks that the result reaches the field and does not pin the cutting formula itself.
    EXPECT_EQ(TextOf(dialog, CdlgStockPrepToolpath::ID_FEEDRATE), tlGUI::FormatLength(own.feedrate, true, 1));
    EXPECT_EQ(TextOf(dialog, CdlgStockPrepToolpath::ID_DISTANCE), "5.000");
    EXPECT_EQ(TextOf(dialog, CdlgStockPrepToolpath::ID_MAX_DEPTH), "4.000");
    // The typed distance has reached both margins of the record although OK was never pressed, so
    // TakeTool reads the fields before it fills them again.
    EXPECT_EQ(dialog.settings.xMargin, 5.0);
    EXPECT_EQ(dialog.settings.yMargin, 5.0);

    auto automatic = CTool::MakeInch(4, 0.25, 1, 0.25, 2.5, 2);
    automatic->SetAutomaticParameters(true);
    const FeedsAndSpeeds expected = CalculateFeedsAndSpeedsForTool(machine, material, automatic, false);
    // Guards the comparisons that follow: if the calculation gave nothing for this tool, matching
    // texts would prove little.
    ASSERT_GT(expected.feedrate, 0.0);
    dialog.TakeTool(automatic, machine, material);
    EXPECT_EQ(Label(dialog, CdlgStockPrepToolpath::ID_TOOL_LABEL), wxString(automatic->GetShortName()));
    EXPECT_EQ(TextOf(dialog, CdlgStockPrepToolpath::ID_STEPOVER), "50.0");
    // The speed is cut to a whole number, not rounded, so the expected text uses the same int
    // conversion.
    EXPECT_EQ(TextOf(dialog, CdlgStockPrepToolpath::ID_RPM), wxString::Format("%d", int(expected.rpm)));
    EXPECT_EQ(TextOf(dialog, CdlgStockPrepToolpath::ID_STEPDOWN),
              tlGUI::FormatLength(expected.stepdown, true, -1));
}

} // namespace
