// The contour and pocket dialog's rules without windows: the stepover shown
// (clamped to 10..100 when opened, 1..100 after Select Tool), the step down
// floor, what OK writes back, the preview distance while picking, and the
// order and forms of the range checks.
#include "dialogs/ContourDialogRules.h"

#include "ops/op2d_fixtures.h"

#include "camlib/ops/tlOpContour.h"
#include "camlib/ops/tlOpPocket.h"
#include "camlib/tools/CTool.h"
#include "camlib/tools/FeedsAndSpeeds.h"
#include "tl/core/dimension.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using op2d_test::MakeMMTool;
using OperationRules::FirstRangeFailure;

// Every row stores a stepover length on a pocket or contour operation and lets Fill turn it into a
// percentage of the tool diameter. With the 6 mm tool, 2.4 mm is 40 %, 0.3 mm is 5 % and is raised
// to 10, and 9 mm is 150 % and is cut to 100. A diameter of 0 cannot be divided by, so 50 is
// shown.
TEST(ContourDialogRules, OpeningShowsTheStepoverClampedToTenAndTheStepDownFloor)
{
    struct Case
    {
        const char* name;
        bool pocket;
        std::shared_ptr<CTool> tool;
        double stepoverMM;
        double stepdownMM;
        double percent;
        double stepdown;
    };
    const Case cases[] = {
        {"pocket at 40 % of a 6 mm tool", true, MakeMMTool(6), 2.4, 1.5, 40.0, 1.5},
        {"pocket at 5 % shows 10", true, MakeMMTool(6), 0.3, 1.0, 10.0, 1.0},
        {"pocket beyond the diameter shows 100", true, MakeMMTool(6), 9.0, 1.0, 100.0, 1.0},
        {"contour: no stepover, its hidden field holds 10", false, MakeMMTool(6), 0.0, 2.0, 10.0, 2.0},
        {"a tool of diameter 0: 50", true, MakeMMTool(0), 2.0, 1.0, 50.0, 1.0},
        {"step down 0 shows 0.01", true, MakeMMTool(6), 2.4, 0.0, 40.0, 0.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<CMachineOp2D> op;
        if (c.pocket)
            op = std::make_shared<tlOpPocket>();
        else
            op = std::make_shared<tlOpContour>();
        op->SetTool(c.tool);
        op->SetStepoverMM(c.stepoverMM);
        // A row with step down 0 skips the setter, so the operation keeps the step down it was
        // constructed with, and Fill has to show that one as 0.01.
        if (c.stepdownMM > 0) op->SetStepdownMM(c.stepdownMM);
        ContourValues values;
        ContourRules::Fill(*op, values);
        EXPECT_NEAR(values.stepoverPercent, c.percent, 1e-9);
        EXPECT_NEAR(values.stepdown, c.stepdown, 1e-9);
        // Comparing shared pointers compares addresses, so a copy of the tool with equal numbers
        // would fail here.
        EXPECT_EQ(values.tool, c.tool) << "the very tool the operation holds";
    }
}

// Fill shows 5 % as 10 %, and Apply writes that back as 10 % of 6 mm, so confirming without typing
// moves the stored stepover from 0.3 to 0.6 mm. The step down is not set here, so the 0.01 floor
// is what gets stored.
TEST(ContourDialogRules, ConfirmingUnchangedStoresTheClampedValuesAndTheContoursInOrder)
{
    tlOpPocket op;
    op.SetTool(MakeMMTool(6));
    op.SetStepoverMM(0.3);
    // This contour must be gone after Apply. The expected list holds just the three new ids, which
    // shows that the contours are replaced and not appended to.
    op.AddContour(ContourRef(CPolylinef()));
    ContourValues values;
    ContourRules::Fill(op, values);
    values.rpm = 12000;
    std::vector<ContourRef> contours;
    // Descending ids make a sorted result visible, since sorting would give A, B, C.
    for (const char* id : {"C", "B", "A"}) {
        contours.emplace_back(CPolylinef());
        contours.back().m_uuid = id;
    }
    ContourRules::Apply(values, contours, op);
    EXPECT_NEAR(op.GetStepover().GetMM(), 0.6, 1e-9) << "10 % of the diameter";
    EXPECT_NEAR(op.GetStepdown().GetMM(), 0.01, 1e-9);
    EXPECT_EQ(op.GetRPM(), 12000) << "the dialog's rpm, not the tool's";
    std::vector<std::string> ids;
    for (const ContourRef& c : *op.GetContours()) ids.push_back(c.m_uuid);
    EXPECT_EQ(ids, (std::vector<std::string>{"C", "B", "A"}));
}

TEST(ContourDialogRules, PreviewDistanceIsTheToolRadiusWithFallbacks)
{
    struct Case
    {
        const char* name;
        std::shared_ptr<CTool> tool;
        double distance;
    };
    const Case cases[] = {
        {"no tool: 3 mm", nullptr, 3.0},
        {"6 mm tool: 3 mm", MakeMMTool(6), 3.0},
        {"0.05 mm tool: 0.025 is kept", MakeMMTool(0.05), 0.025},
        {"0.03 mm tool: 1 mm", MakeMMTool(0.03), 1.0},
        {"diameter 0: 1 mm", MakeMMTool(0), 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(ContourRules::PickDistance(c.tool.get()), c.distance, 1e-9);
    }
}

// The calculation delivers the stepover as a length, which becomes a percentage of the tool
// already in the values: 3 of 6 mm is 50 %, and 0.001 mm is about 0.017 %, raised to 1.
TEST(ContourDialogRules, SelectToolTakesTheCalculationWithTheStepoverClampedToOne)
{
    struct Case
    {
        const char* name;
        double stepover;
        double percent;
    };
    const Case cases[] = {
        {"tiny: 1, not 10", 0.001, 1.0}, {"beyond the tool: 100", 9.0, 100.0}, {"half", 3.0, 50.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContourValues values;
        // The tool has to be in place before the call, because its diameter is what the percentage
        // is taken of.
        values.tool = MakeMMTool(6);
        FeedsAndSpeeds calculated;
        calculated.stepover = c.stepover;
        calculated.stepdown = 1.25;
        calculated.feedrate = 900;
        calculated.plungerate = 300;
        // The fraction is cut off, not rounded: 15999.9 must arrive as 15999.
        calculated.rpm = 15999.9;
        ContourRules::TakeSelectedToolValues(calculated, values);
        EXPECT_NEAR(values.stepoverPercent, c.percent, 1e-9);
        EXPECT_EQ(values.stepdown, 1.25);
        EXPECT_EQ(values.feedrate, 900);
        EXPECT_EQ(values.plungerate, 300);
        EXPECT_EQ(values.rpm, 15999);
    }
}

TEST(ContourDialogRules, RangeChecksRunInOrderAndTheContourFormSkipsTheStepover)
{
    auto good = [](bool pocket) {
        ContourValues v;
        v.isPocket = pocket;
        v.rpm = 10000;
        v.stepoverPercent = 40;
        v.stepdown = 1;
        v.feedrate = 500;
        v.plungerate = 100;
        return v;
    };
    struct Case
    {
        const char* name;
        bool isMM;
        ContourValues values;
        const char* control; // null: everything passes
        std::wstring message;
    };
    // Each change is applied to a fresh set of good values, so a row is wrong only in what its
    // lambda touches.
    auto with = [&](bool pocket, auto change) {
        ContourValues v = good(pocket);
        change(v);
        return v;
    };
    // Lengths stay in millimetres even for inch display, where the limits are separate ones. A
    // feed of 0.05 in is 1.27 mm, which would pass the metric minimum of 1 but is below 0.1 in.
    // Likewise 2.5 in is 63.5 mm and is refused against 2 in.
    const Case cases[] = {
        {"pocket: all good", true, good(true), nullptr, L""},
        {"RPM 50 and Step Down 60: only the RPM", true,
         with(true,
              [](ContourValues& v) {
                  v.rpm = 50;
                  v.stepdown = 60;
              }),
         "idRPM", L"RPM must be between '100' and '100000'"},
        {"pocket: stepover 0.5", true, with(true, [](ContourValues& v) { v.stepoverPercent = 0.5; }),
         "idStepover", L"Stepover must be between '1.0' and '100.0'"},
        {"contour: stepover 0.5 is not checked", true,
         with(false, [](ContourValues& v) { v.stepoverPercent = 0.5; }), nullptr, L""},
        {"Step Down 50 mm is the limit", true, with(true, [](ContourValues& v) { v.stepdown = 50; }), nullptr,
         L""},
        {"Step Down 2.5 in", false, with(true, [](ContourValues& v) { v.stepdown = 2.5 * 25.4; }),
         "idDepthPerPass", L"Step Down must be greater than zero and at most '2.0000'"},
        {"inch display: feed rate 0.05", false,
         with(true, [](ContourValues& v) { v.feedrate = 0.05 * 25.4; }), "idFeedrate",
         L"Feedrate must be between '0.1000' and '1000.0000'"},
        {"millimetre display: feed rate 0.5", true, with(true, [](ContourValues& v) { v.feedrate = 0.5; }),
         "idFeedrate", L"Feedrate must be between '1.000' and '10000.000'"},
        {"plunge rate 10001", true, with(true, [](ContourValues& v) { v.plungerate = 10001; }),
         "idPlungeRate", L"Plunge Rate must be between '0.000' and '10000.000'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The contour form leaves the stepover entry out, so positions in this list differ between
        // the two forms and a failure's index has meaning only together with the list it came
        // from.
        const auto entries = ContourRules::RangeEntries(c.values);
        const auto failure = FirstRangeFailure(entries, c.isMM);
        if (!c.control) {
            EXPECT_FALSE(failure.has_value());
            continue;
        }
        ASSERT_TRUE(failure.has_value());
        EXPECT_STREQ(entries[failure->index].control, c.control);
        EXPECT_EQ(failure->message, c.message);
    }
}

} // namespace
