/*
 * Checks that an operation's settings can be saved into a preferences object and loaded into
 * another operation of the same kind. The entry sits at the top level under the operation's
 * defaults key. A load gives the operation a new id whether or not settings were found.
 */
#include "camlib/ops/OpDefaults.h"

#include "ops/machine_op_fixtures.h"

#include "camlib/tools/CTool.h"
#include "tl/core/json_value.h"

#include <gtest/gtest.h>

#include <string>

using op_fixtures::FixtureOp2D;
using op_fixtures::FixtureOp3D;

TEST(OpDefaultsTest, SavedSettingsLoadIntoANewOperationWithItsOwnId)
{
    json_value preferences;
    // The old entry is there to show that saving replaces it and does not merge into it.
    ASSERT_TRUE(
        preferences.parse(R"({"GLOBAL_PREFS": {"units": "mm"}, "fixture2dDefaults": {"old": true}})"));

    FixtureOp2D saved;
    saved.SetTool(CTool::MakeDefault());
    saved.SetStepdownMM(4.0);
    saved.SetTolerance(Dimension::FromMM(0.05));
    saved.SetFeedRateMM(777.0);
    saved.SetName(L"My pocket");
    EXPECT_TRUE(SaveOpDefaults(saved, preferences));

    // Replaced whole, beside the global settings and not inside them.
    EXPECT_FALSE(preferences.get("fixture2dDefaults").has_member("old"));
    EXPECT_TRUE(preferences.get("GLOBAL_PREFS").has_member("units"));
    EXPECT_FALSE(preferences.get("GLOBAL_PREFS").has_member("fixture2dDefaults"));

    FixtureOp2D loaded;
    // Taken before the load, so that the id can be shown to differ from this one as well as from
    // the saved operation's.
    const std::string freshId = loaded.GetUuid();
    EXPECT_TRUE(LoadOpDefaults(loaded, preferences));
    EXPECT_DOUBLE_EQ(loaded.GetStepdown().GetMM(), 4.0);
    EXPECT_DOUBLE_EQ(loaded.GetTolerance().GetMM(), 0.05);
    EXPECT_DOUBLE_EQ(loaded.GetFeedRate().GetMM(), 777.0);
    EXPECT_EQ(loaded.GetName(), L"My pocket");
    EXPECT_NE(loaded.GetUuid(), saved.GetUuid());
    EXPECT_NE(loaded.GetUuid(), freshId);
}

TEST(OpDefaultsTest, NothingStoredReadsAnUndefinedValueAndStillGivesAFreshId)
{
    struct Case
    {
        const char* name;
        std::shared_ptr<CMachineOp> op;
        bool result;
    };
    // The kinds differ only in what they report; the new id and the untouched tolerance are
    // expected of both.
    const std::vector<Case> cases = {
        {"strict kind reports the missing settings", std::make_shared<FixtureOp2D>(), false},
        {"lenient kind accepts them", std::make_shared<FixtureOp3D>(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json_value preferences;
        preferences.set_object();
        const std::string before = c.op->GetUuid();
        const double tolerance = c.op->GetTolerance().GetMM();
        EXPECT_EQ(LoadOpDefaults(*c.op, preferences), c.result);
        EXPECT_NE(c.op->GetUuid(), before);
        EXPECT_DOUBLE_EQ(c.op->GetTolerance().GetMM(), tolerance);
        // The load leaves a member under the key whose value is not valid, so has_member alone
        // does not tell whether settings are stored.
        EXPECT_TRUE(preferences.has_member(c.op->GetDefaultsKey()));
        EXPECT_FALSE(preferences.get(c.op->GetDefaultsKey()).is_valid());
    }
}
