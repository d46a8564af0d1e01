// The quick-flip operation dialog on screen: its registration, a run
// through OK and Cancel, a picked tool keeping what was typed, and its OK
// button refusing a missing tool.
#include "dialogs/dlgFlipOp2.h"

#include "core/test_locale.h"
#include "dialogs/dialog_registration.h"
#include "dialogs/dialog_window_helpers.h"
#include "gui/DialogAnswerer.h"

#include "camlib/tools/CTool.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/stattext.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace tl::test;

// False stands for an unticked box, and also for an id that is missing or is no checkbox.
bool Ticked(wxWindow& dialog, int id)
{
    auto* box = dynamic_cast<wxCheckBox*>(dialog.FindWindow(id));
    return box && box->GetValue();
}

// The labels of the dialog, for the tool names it shows.
std::vector<wxString> Labels(wxWindow& window)
{
    std::vector<wxString> labels;
    for (wxWindow* child : window.GetChildren()) {
        if (auto* label = dynamic_cast<wxStaticText*>(child)) labels.push_back(label->GetLabel());
        // Recurses because labels may sit inside panels or other nested windows; a parent's label
        // comes before those of its children.
        for (const wxString& inner : Labels(*child)) labels.push_back(inner);
    }
    return labels;
}

int Count(const std::vector<wxString>& labels, const wxString& text)
{
    // Whole labels are compared, so a tool name inside a longer text does not count.
    return static_cast<int>(std::count(labels.begin(), labels.end(), text));
}

// The values a command gives a job just turned into a quick-flip job.
void FillNewJob(dlgFlipOp2& dialog, bool isMM)
{
    dialog.displayMM = isMM;
    // These fields are in millimetres whatever the display unit. The inch defaults are round in
    // inches: 2.032 mm is 0.08 in, and 9.525 mm is 0.375 in.
    dialog.bottomOffset = dialog.facingDepth = dialog.edgeDistance = isMM ? 2.0 : 2.032;
    dialog.edgeDepth = isMM ? 8.0 : 9.525;
    dialog.faceEnabled = dialog.edgeEnabled = true;
}

TEST(FlipOpWindow, IsCreatableByNameWithAnEmptyEventTable)
{
    ExpectCreatableByName("dlgFlipOp2");
    dlgFlipOp2 dialog(nullptr, 10000, "Quick Flip Setup");
    ExpectEventTable(dialog, {});
    FillNewJob(dialog, true);
    dialog.facingTool = CTool::MakeInch(1, 0.25, 1, 0.25, 2, 2);
    DialogAnswerer answers;
    // The callback runs while Run has the dialog on screen, so the picture shows the filled
    // controls; the Cancel that follows makes Run return false.
    answers.Answer(wxID_CANCEL, [&](wxDialog&) { SaveScreenshot(dialog, "dlgFlipOp2"); });
    EXPECT_FALSE(dialog.Run());
}

TEST(FlipOpWindow, OkReturnsWhatWasTypedAndCancelLeavesTheValuesUnchanged)
{
    ScopedCommaLocale locale;
    struct Case
    {
        const char* name;
        bool isMM;
        int button;
        // Typed in the display unit of the case, while the expected values below are always
        // millimetres.
        std::array<wxString, 4> typed; // offset, facing depth, edge distance, edge depth
        bool face, edge;
        wxString offsetShown;
        bool result;
        std::array<double, 4> values;
    };
    // The inch case types a facing depth of 9, which is 228.6 mm and above the 8 in limit. It
    // passes because facing is unticked, and the value is still stored. The Cancel case expects
    // the starting 2, 2, 2 and 8 back.
    const std::vector<Case> cases = {
        {"OK in millimetres",
         true,
         wxID_OK,
         {"3", "1,5", "4", "10"},
         true,
         false,
         "2.000",
         true,
         {3, 1.5, 4, 10}},
        {"OK in inches, facing off",
         false,
         wxID_OK,
         {"0.1", "9", "0.2", "0.5"},
         false,
         true,
         "0.0800",
         true,
         {2.54, 228.6, 5.08, 12.7}},
        {"Cancel", true, wxID_CANCEL, {"9", "9", "9", "9"}, false, false, "2.000", false, {2, 2, 2, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dlgFlipOp2 dialog(nullptr, 10000, "Quick Flip Setup");
        FillNewJob(dialog, c.isMM);
        auto facing = CTool::MakeInch(1, 0.25, 1, 0.25, 2, 2);
        // The two tools differ so that their short names differ too; with equal names each count
        // below would be 2.
        auto edge = CTool::MakeInch(2, 0.125, 0.5, 0.125, 1.5, 2);
        dialog.facingTool = facing;
        dialog.edgeTool = edge;
        DialogAnswerer answers;
        answers.Answer(c.button, [&](wxDialog& shown) {
            // Checked before anything is typed, so this is the stored value as formatted by the
            // dialog: 2.032 mm appears as "0.0800" in inches.
            EXPECT_EQ(TextOf(shown, dlgFlipOp2::ID_BOTTOM_OFFSET), c.offsetShown);
            EXPECT_TRUE(Ticked(shown, dlgFlipOp2::ID_FACE_ENABLE));
            const std::vector<wxString> labels = Labels(shown);
            EXPECT_EQ(Count(labels, wxString(facing->GetShortName())), 1);
            EXPECT_EQ(Count(labels, wxString(edge->GetShortName())), 1);
            Type(shown, dlgFlipOp2::ID_BOTTOM_OFFSET, c.typed[0]);
            Type(shown, dlgFlipOp2::ID_FACING_DEPTH, c.typed[1]);
            Type(shown, dlgFlipOp2::ID_EDGE_DISTANCE, c.typed[2]);
            Type(shown, dlgFlipOp2::ID_EDGE_DEPTH, c.typed[3]);
            Tick(shown, dlgFlipOp2::ID_FACE_ENABLE, c.face);
            Tick(shown, dlgFlipOp2::ID_EDGE_ENABLE, c.edge);
            EXPECT_TRUE(shown.FindWindow(dlgFlipOp2::ID_FACING_DEPTH)->IsEnabled())
                << "ticks grey out nothing";
            // Only the OK cases validate here. The Cancel case must leave with its typed 9s
            // unread.
            if (c.button == wxID_OK) {
                EXPECT_TRUE(dialog.ValidateValues(true));
            }
        });
        // The callback above and the button press both happen inside this call, so the fields are
        // examined only after it returns.
        EXPECT_EQ(dialog.Run(), c.result);
        EXPECT_EQ(answers.unexpected(), 0);
        const std::array<double, 4> values = {dialog.bottomOffset, dialog.facingDepth, dialog.edgeDistance,
                                              dialog.edgeDepth};
        for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(values[i], c.values[i], 1e-9) << "value " << i;
        // The Cancel case unticks both boxes on screen, yet the flags must keep the true that
        // FillNewJob gave them.
        EXPECT_EQ(dialog.faceEnabled, c.result ? c.face : true);
        EXPECT_EQ(dialog.edgeEnabled, c.result ? c.edge : true);
        // Compares the pointers: the dialog must hand back the very tool it was given.
        EXPECT_EQ(dialog.facingTool, facing);
        EXPECT_EQ(dialog.edgeTool, edge);
    }
}

TEST(FlipOpWindow, APickedToolKeepsWhatWasTypedAndTicked)
{
    dlgFlipOp2 dialog(nullptr);
    FillNewJob(dialog, true);
    // The dialog is not run in this test, so the controls are filled from the values by hand
    // before anything is typed over them.
    dialog.UpdateControls();
    Type(dialog, dlgFlipOp2::ID_EDGE_DISTANCE, "3.5");
    Tick(dialog, dlgFlipOp2::ID_EDGE_ENABLE, false);

    dialog.TakeFacingTool(nullptr);
    // The missing decimals are the evidence: a rewrite of the controls would have turned "3.5"
    // into "3.500".
    EXPECT_EQ(TextOf(dialog, dlgFlipOp2::ID_EDGE_DISTANCE), "3.5") << "no tool chosen: nothing is rewritten";
    EXPECT_EQ(dialog.facingTool, nullptr);

    auto tool = CTool::MakeInch(7, 0.25, 1, 0.25, 2, 2);
    // Showing the new tool rewrites the controls, so what they hold must be read first. Otherwise
    // the distance would return to 2.000 and the edge box to ticked.
    dialog.TakeFacingTool(tool);
    EXPECT_EQ(dialog.facingTool, tool);
    EXPECT_EQ(TextOf(dialog, dlgFlipOp2::ID_EDGE_DISTANCE), "3.500") << "typed value kept, reformatted";
    EXPECT_FALSE(Ticked(dialog, dlgFlipOp2::ID_EDGE_ENABLE));
    EXPECT_EQ(Count(Labels(dialog), wxString(tool->GetShortName())), 1);
    EXPECT_EQ(Count(Labels(dialog), "No Tool Selected"), 1) << "the edge tool is still missing";
}

TEST(FlipOpWindow, OkRefusesAMissingFacingToolBeforeAnythingElse)
{
    RecordingPlatform& platform = RecordedErrors();
    platform.errors.clear();
    dlgFlipOp2 dialog(nullptr);
    FillNewJob(dialog, true);
    DialogAnswerer answerer;
    // Unlike Answer, Within names no closing button: the callback does the clicking itself and
    // must end the dialog, or Run would not return.
    answerer.Within([&](wxDialog&) {
        // A second mistake next to the missing tool, to show which is reported first.
        Type(dialog, dlgFlipOp2::ID_BOTTOM_OFFSET, "-1");
        Click(dialog, wxID_OK);
        EXPECT_TRUE(dialog.IsModal());
        EXPECT_EQ(platform.errors, std::vector<std::wstring>{L"No facing tool selected"});
        EXPECT_EQ(dialog.bottomOffset, 2.0) << "the lengths are not read on that attempt";
        // With both cuts off neither tool is required, so the next OK gets as far as the lengths
        // and meets the -1.
        Tick(dialog, dlgFlipOp2::ID_FACE_ENABLE, false);
        Tick(dialog, dlgFlipOp2::ID_EDGE_ENABLE, false);
        Click(dialog, wxID_OK);
        // Only the last entry is compared, because the tool message of the first attempt is still
        // in the list.
        EXPECT_EQ(platform.errors.back(), L"Bottom Offset must be between '0.000' and '200.000'");
        // Zero is the lower limit and is itself allowed.
        Type(dialog, dlgFlipOp2::ID_BOTTOM_OFFSET, "0");
        Click(dialog, wxID_OK);
        EXPECT_FALSE(dialog.IsModal()) << "a mended OK ends the dialog";
    });
    EXPECT_TRUE(dialog.Run());
    EXPECT_EQ(dialog.bottomOffset, 0.0);
    EXPECT_FALSE(dialog.faceEnabled);
    EXPECT_EQ(dialog.facingTool, nullptr) << "a disabled facing may stay without a tool";
}

// A length field holding no number is refused by name, where before OK
// answered it with the range, which holds the 0 it would have read as.
TEST(FlipOpWindow, OkRefusesALengthWithoutANumberKeepingTheText)
{
    RecordingPlatform& platform = RecordedErrors();
    struct Case
    {
        const char* name;
        int field;
        wxString typed;
        std::wstring message;
    };
    const std::vector<Case> cases = {
        {"letters in the bottom offset", dlgFlipOp2::ID_BOTTOM_OFFSET, "abc",
         L"Bottom Offset must be a number"},
        {"an emptied facing depth", dlgFlipOp2::ID_FACING_DEPTH, "", L"Facing Depth must be a number"},
        {"a sign alone in the edge depth", dlgFlipOp2::ID_EDGE_DEPTH, "-", L"Edge Depth must be a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform.errors.clear();
        dlgFlipOp2 dialog(nullptr);
        FillNewJob(dialog, true);
        // Both cuts are enabled and tools are checked before lengths, so without these two the
        // refusal would be about a tool and not about the text.
        dialog.facingTool = CTool::MakeInch(1, 0.25, 1, 0.25, 2, 2);
        dialog.edgeTool = CTool::MakeInch(2, 0.125, 1, 0.125, 2, 2);
        DialogAnswerer answerer;
        answerer.Within([&](wxDialog&) {
            Type(dialog, c.field, c.typed);
            Click(dialog, wxID_OK);
            ASSERT_TRUE(dialog.IsModal()) << "the dialog stays open";
            EXPECT_EQ(platform.errors, std::vector<std::wstring>{c.message});
            // The refused text must stay exactly as typed, neither cleared nor reformatted.
            EXPECT_EQ(TextOf(dialog, c.field), c.typed);
            // 1.5 mm lies within the range of each of the three fields, so one repair serves all
            // cases.
            Type(dialog, c.field, "1.5");
            Click(dialog, wxID_OK);
            EXPECT_FALSE(dialog.IsModal()) << "a mended OK ends the dialog";
        });
        EXPECT_TRUE(dialog.Run());
        // Still one message: the second OK succeeded without adding another.
        EXPECT_EQ(platform.errors.size(), 1u);
    }
}

} // namespace
