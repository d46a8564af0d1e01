#include "camlib/tools/StoredTool.h"

#include "camlib/tools/CTool.h"
#include "tl/core/json_value.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Whether a job's copy of a tool is the tool as it was: every stored field,
// whatever the file's rounding did to the numbers.
TEST(StoredTool, SameStoredTool)
{
    // 33.33 % of 3/16 in is 0.06249375 in; the file keeps it as 1.587341 mm
    // and reads it back as 0.0624937 in.
    const auto base = CTool::MakeInch(3, 3.0 / 16, 0.5, 3.0 / 16, 1.5, 2);
    base->SetStepoverPercent(33.33);
    base->SetFeedrate(Dimension(Dimension::INCH, 31.5));
    base->SetDepthPerPass(Dimension(Dimension::INCH, 0.047));
    base->SetAutomaticParameters(false);
    base->SetUserDescription(L"3/16 in finisher");
    struct Case
    {
        const char* name;
        void (*change)(CTool&);
        bool same;
    };
    const std::vector<Case> cases = {
        {"as it is", [](CTool&) {}, true},
        {"stepover off by 0.0004 mm",
         [](CTool& t) { t.SetStepover(Dimension::Millimetres(t.GetStepover().GetMM() + 0.0004)); }, true},
        {"stepover off by 0.0006 mm",
         [](CTool& t) { t.SetStepover(Dimension::Millimetres(t.GetStepover().GetMM() + 0.0006)); }, false},
        {"another cutter", [](CTool& t) { t.SetDiameter(0.25); }, false},
        {"tool number", [](CTool& t) { t.SetToolNumber(4); }, false},
        {"description", [](CTool& t) { t.SetUserDescription(L"roughing"); }, false},
        {"feed rate", [](CTool& t) { t.SetFeedrate(Dimension(Dimension::INCH, 31.6)); }, false},
        {"plunge rate", [](CTool& t) { t.SetPlungeRate(Dimension(Dimension::INCH, 6)); }, false},
        {"depth per pass", [](CTool& t) { t.SetDepthPerPass(Dimension(Dimension::INCH, 0.05)); }, false},
        {"spindle speed", [](CTool& t) { t.SetRPM(t.GetRPM() + 1); }, false},
        {"automatic parameters", [](CTool& t) { t.SetAutomaticParameters(true); }, false},
        {"unit", [](CTool& t) { t.SetUnits(1); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTool other = *base;
        c.change(other);
        EXPECT_EQ(IsSameStoredTool(*base, other), c.same);
        EXPECT_EQ(IsSameStoredTool(other, *base), c.same);
    }
    EXPECT_FALSE(IsSameStoredTool(*base, *CTool::MakeInch(3, 3.0 / 16, 0.5, 3.0 / 16, 1.5, 2)))
        << "another id";

    // Through the text of a file and back, twice, as a job saved, reopened
    // and saved again holds it.
    CTool read = *base;
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("file round " + std::to_string(round));
        std::string text;
        ASSERT_TRUE(read.ToJson().write_compact(text));
        json_value parsed;
        ASSERT_TRUE(parsed.parse(text));
        ASSERT_TRUE(read.FromJson(parsed));
        EXPECT_TRUE(IsSameStoredTool(read, *base));
        EXPECT_TRUE(IsSameStoredTool(*base, read));
    }
    EXPECT_NE(read.GetStepover().GetVal(), base->GetStepover().GetVal()) << "the file rounded the stepover";
}

} // namespace
