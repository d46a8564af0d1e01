// The quick-flip operation dialog's reading and checking of what was typed
// and ticked, without a window.
#include "dialogs/dlgFlipOp2.h"

#include "core/test_locale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs ReadFlipOp on plain texts and flags and checks all it gives back: the values, the failing
// field and the message. The order is facing tool, edge tool, then the lengths from bottom offset
// to edge depth, and only the first failure is reported.
TEST(FlipOpRules, ChecksToolsFirstThenTheLengthsOfTheEnabledCuts)
{
    tl::test::ScopedCommaLocale locale;
    struct Case
    {
        const char* name;
        FlipOpTexts texts; // offset, facing depth, edge distance, edge depth
        // Filled by position in the table, so keep this order: the two ticks, whether each tool is
        // present, the unit, and whether to report failures.
        bool face, edge, facingTool, edgeTool, isMM, report;
        std::array<double, 4> read; // mm; the previous values when not read
        // -1 means that no field is to blame. This covers success and also a missing tool, and
        // only the message tells the two apart.
        int field;
        std::wstring message;
    };
    const std::wstring mm = L" must be between '0.000' and '200.000'";
    // The inch limit is 8 in, or 203.2 mm, and not the 200 mm limit converted. Hence 8 passes,
    // while 8.0001 gives 203.20254 mm and is refused.
    const std::wstring in = L" must be between '0.0000' and '8.0000'";
    // No case types -7, so finding it afterwards proves that the length was not read.
    const std::array<double, 4> before = {-7, -7, -7, -7};
    // A failing length does not stop the reading: with 201 in both edge fields both are stored,
    // though only the distance is reported. Text without a number is stored as 0 and still
    // refused. Without report, missing tools no longer block the reading, and "abc", -1 and 999
    // arrive as 0, -1 and 999 with no message.
    const std::vector<Case> cases = {
        {"all enabled, in range",
         {L"2", L"1,5", L"3", L"8"},
         true,
         true,
         true,
         true,
         true,
         true,
         {2, 1.5, 3, 8},
         -1,
         L""},
        {"both tools missing: facing reported, nothing read",
         {L"2", L"2", L"2", L"2"},
         true,
         true,
         false,
         false,
         true,
         true,
         before,
         -1,
         L"No facing tool selected"},
        {"edge tool missing",
         {L"2", L"2", L"2", L"2"},
         true,
         true,
         true,
         false,
         true,
         true,
         before,
         -1,
         L"No edge tool selected"},
        {"both mm limits",
         {L"0", L"200", L"0", L"200"},
         true,
         true,
         true,
         true,
         true,
         true,
         {0, 200, 0, 200},
         -1,
         L""},
        {"8 in accepted",
         {L"8", L"0", L"8", L"0"},
         true,
         true,
         true,
         true,
         false,
         true,
         {203.2, 0, 203.2, 0},
         -1,
         L""},
        {"bottom offset above the inch limit",
         {L"8.0001", L"0", L"0", L"0"},
         false,
         false,
         false,
         false,
         false,
         true,
         {203.20254, 0, 0, 0},
         kFlipBottomOffset,
         L"Bottom Offset" + in},
        {"facing disabled: its tool and depth untested",
         {L"1", L"500", L"1", L"1"},
         false,
         true,
         false,
         true,
         true,
         true,
         {1, 500, 1, 1},
         -1,
         L""},
        {"edge disabled: distance and depth untested",
         {L"1", L"1", L"-3", L"900"},
         true,
         false,
         true,
         false,
         true,
         true,
         {1, 1, -3, 900},
         -1,
         L""},
        {"both disabled: offset still tested",
         {L"-1", L"1", L"1", L"1"},
         false,
         false,
         false,
         false,
         true,
         true,
         {-1, 1, 1, 1},
         kFlipBottomOffset,
         L"Bottom Offset" + mm},
        {"negative facing depth",
         {L"1", L"-0.1", L"1", L"1"},
         true,
         true,
         true,
         true,
         true,
         true,
         {1, -0.1, 1, 1},
         kFlipFacingDepth,
         L"Facing Depth" + mm},
        {"edge distance before edge depth",
         {L"1", L"1", L"201", L"201"},
         true,
         true,
         true,
         true,
         true,
         true,
         {1, 1, 201, 201},
         kFlipEdgeDistance,
         L"Edge Distance" + mm},
        {"edge depth",
         {L"1", L"1", L"1", L"200.5"},
         true,
         true,
         true,
         true,
         true,
         true,
         {1, 1, 1, 200.5},
         kFlipEdgeDepth,
         L"Edge Depth" + mm},
        {"text without digits refused, not read as 0 that passes",
         {L"-", L"1", L"1", L"1"},
         false,
         false,
         false,
         false,
         true,
         true,
         {0, 1, 1, 1},
         kFlipBottomOffset,
         L"Bottom Offset must be a number"},
        {"empty edge depth refused",
         {L"1", L"1", L"1", L""},
         false,
         true,
         false,
         true,
         false,
         true,
         {25.4, 25.4, 25.4, 0},
         kFlipEdgeDepth,
         L"Edge Depth must be a number"},
        {"without report: no tool or range test",
         {L"abc", L"-1", L"999", L"1"},
         true,
         true,
         false,
         false,
         true,
         false,
         {0, -1, 999, 1},
         -1,
         L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The ticks start as the opposite of what the case passes in, so they can only match
        // afterwards if ReadFlipOp wrote them.
        FlipOpValues values{before[0], before[1], before[2], before[3], !c.face, !c.edge};
        const EntryFailure failure =
            ReadFlipOp(c.texts, c.face, c.edge, c.facingTool, c.edgeTool, c.isMM, c.report, values);
        EXPECT_EQ(values.faceEnabled, c.face) << "the ticks are taken whatever else fails";
        EXPECT_EQ(values.edgeEnabled, c.edge);
        // Lengths typed in inches are converted in floating point, so an exact comparison would be
        // too strict.
        EXPECT_NEAR(values.bottomOffset, c.read[0], 1e-9);
        EXPECT_NEAR(values.facingDepth, c.read[1], 1e-9);
        EXPECT_NEAR(values.edgeDistance, c.read[2], 1e-9);
        EXPECT_NEAR(values.edgeDepth, c.read[3], 1e-9);
        EXPECT_EQ(failure.field, c.field);
        EXPECT_EQ(failure.message, c.message);
    }
}

} // namespace
