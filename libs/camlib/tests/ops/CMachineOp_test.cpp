/*
 * Checks what CMachineOp gives to its operations, through two small fixture classes, one 2-D and
 * one 3-D. The tests cover the id and name, the dirty flag, the limits on tolerance, copying, the
 * writing of moves with progress and cancel, and the JSON form. Output is checked by recording the
 * calls as strings and comparing the whole list. The translation hook is state shared by the whole
 * program, so tests that set one do it through ScopedTranslation.
 */
#include "camlib/ops/CMachineOp.h"

#include "ops/machine_op_fixtures.h"
#include "paths/recording_output.h"

#include "camlib/paths/CMove.h"
#include "camlib/tools/CTool.h"
#include "tl/core/json_value.h"
#include "tl/core/progress.h"
#include "tl/core/translate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>
#include <string>
#include <vector>

using op_fixtures::FixtureOp2D;
using op_fixtures::FixtureOp3D;

namespace {

// Used with regex_match, which has to match the whole string, so text before or after the id fails
// too. The digits must be lower case.
const std::regex kIdPattern("MOP-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");

// Restores the identity translation when a test ends, also on failure.
struct ScopedTranslation
{
    explicit ScopedTranslation(tl::TranslationHook hook) { tl::SetTranslationHook(std::move(hook)); }
    // An empty hook brings back the untranslated text. Without this, the tests that run later
    // would see the names of this one.
    ~ScopedTranslation() { tl::SetTranslationHook({}); }
};

} // namespace

TEST(CMachineOpTest, NewOperationIsDirtyUnnamedAndHasAFreshId)
{
    FixtureOp3D a;
    FixtureOp3D b;
    EXPECT_TRUE(a.IsDirty());
    // No name was set, so this is the default name of the fixture class.
    EXPECT_EQ(a.GetName(), L"Fixture 3D");
    EXPECT_TRUE(std::regex_match(a.GetUuid(), kIdPattern)) << a.GetUuid();
    EXPECT_NE(a.GetUuid(), b.GetUuid());
}

TEST(CMachineOpTest, SetIdReplacesIdsShorterThanSixCharacters)
{
    struct Case
    {
        const char* name;
        std::string id;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"empty", "", false},
        {"five characters", "ABCDE", false},
        {"six characters", "ABCDEF", true},
        {"stored id", "MOP-0123abcd-0000-1111-2222-333344445555", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixtureOp2D op;
        // Saved to show that an id which is too short leads to a new one, not to the old one being
        // kept.
        const std::string before = op.GetUuid();
        op.SetId(c.id);
        if (c.kept) {
            EXPECT_EQ(op.GetUuid(), c.id);
        } else {
            EXPECT_TRUE(std::regex_match(op.GetUuid(), kIdPattern)) << op.GetUuid();
            EXPECT_NE(op.GetUuid(), before);
        }
    }

    FixtureOp2D op;
    // Seven characters, long enough for SetId to accept. The generated id found afterwards can
    // therefore only come from ResetId.
    op.SetId("KEPT-ID");
    op.ResetId();
    EXPECT_TRUE(std::regex_match(op.GetUuid(), kIdPattern));
}

TEST(CMachineOpTest, NameFallsBackToTheTranslatedDefaultName)
{
    // Translates one text and widens any other unchanged, so a name that comes out in German must
    // have passed through the hook.
    ScopedTranslation german([](const std::string& text) {
        return text == "Fixture 3D" ? std::wstring(L"Vorrichtung 3D")
                                    : std::wstring(text.begin(), text.end());
    });
    FixtureOp3D op;
    EXPECT_EQ(op.GetName(), L"Vorrichtung 3D");
    op.SetName(L"Schruppen außen");
    EXPECT_EQ(op.GetName(), L"Schruppen außen");
    // Setting an empty name does not make the name empty; it puts the default name back in use.
    op.SetName(L"");
    EXPECT_EQ(op.GetName(), L"Vorrichtung 3D");
}

// Values that are too small, negative, unset or not a number become 0.001 mm, and the unit turns
// to mm with them. A valid value keeps its unit: 0.0001 inch is 0.00254 mm, above the limit, so it
// stays in inches. NaN has its own case because it compares false with any number, and a plain
// "less than the limit" test would let it pass.
TEST(CMachineOpTest, ToleranceIsNeverBelowOneMicron)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* name;
        Dimension given;
        double expectedMM;
        bool expectInch;
    };
    const std::vector<Case> cases = {
        {"below the limit in mm", Dimension(Dimension::MM, 0.0005), 0.001, false},
        {"exactly the limit", Dimension(Dimension::MM, 0.001), 0.001, false},
        {"above the limit in inch, unit kept", Dimension(Dimension::INCH, 0.0001), 0.00254, true},
        {"zero", Dimension(Dimension::MM, 0.0), 0.001, false},
        {"negative", Dimension(Dimension::INCH, -0.01), 0.001, false},
        {"not a number", Dimension(Dimension::MM, nan), 0.001, false},
        {"unset", Dimension(), 0.001, false},
        {"ordinary", Dimension(Dimension::MM, 0.05), 0.05, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixtureOp2D op;
        // A new operation starts dirty, so the flag has to be cleared first for the check at the
        // end to mean anything.
        op.ClearDirty();
        op.SetTolerance(c.given);
        EXPECT_NEAR(op.GetTolerance().GetMM(), c.expectedMM, 1e-12);
        EXPECT_EQ(op.GetTolerance().IsInch(), c.expectInch);
        // The flag is set even where the given value was replaced by the limit.
        EXPECT_TRUE(op.IsDirty());
    }
}

// These two setters differ from SetTolerance, which marks the operation dirty. Code that needs the
// flag after changing a rate this way cannot count on them to set it.
TEST(CMachineOpTest, RatesInMillimetresDoNotMarkDirty)
{
    FixtureOp3D op;
    op.ClearDirty();
    op.SetFeedRateMM(1000.0);
    op.SetPlungeRateMM(250.0);
    EXPECT_TRUE(op.GetFeedRate().IsMM());
    EXPECT_DOUBLE_EQ(op.GetFeedRate().GetVal(), 1000.0);
    EXPECT_TRUE(op.GetPlungeRate().IsMM());
    EXPECT_DOUBLE_EQ(op.GetPlungeRate().GetVal(), 250.0);
    EXPECT_FALSE(op.IsDirty());
}

TEST(CMachineOpTest, CopyAndAssignmentCarryIdNameAndDirtyFlag)
{
    FixtureOp2D source;
    source.SetName(L"Pocket A");
    // Clears the flag that a new object starts with, so a clean copy proves that the flag was
    // copied and not set afresh.
    source.ClearDirty();

    FixtureOp2D copy(source);
    EXPECT_EQ(copy.GetUuid(), source.GetUuid());
    EXPECT_EQ(copy.GetName(), L"Pocket A");
    EXPECT_FALSE(copy.IsDirty());

    FixtureOp2D target;
    // Assigning through the base reference runs the assignment of CMachineOp alone, so the
    // fixture's own operator cannot hide a member left out there.
    static_cast<CMachineOp&>(target) = source;
    EXPECT_EQ(target.GetUuid(), source.GetUuid());
    EXPECT_EQ(target.GetName(), L"Pocket A");
    EXPECT_FALSE(target.IsDirty());
}

// The toolpath writer reads the tool from its own thread: the const view
// must not repair (write) the tool the way the owner's getter may.
TEST(CMachineOpTest, ToolConstOnlyReadsTheStoredTool)
{
    FixtureOp3D op;
    const CMachineOp& view = op;
    // Asked twice, because a getter that created the tool on the first call would return it on the
    // second.
    EXPECT_FALSE(view.GetToolConst());
    EXPECT_FALSE(view.GetToolConst());
    // The owner's getter does create a tool when there is none and stores it, so from here on the
    // const view sees that same object.
    const std::shared_ptr<CTool> repaired = op.GetTool();
    ASSERT_TRUE(repaired);
    EXPECT_EQ(view.GetToolConst(), repaired);
}

TEST(CMachineOpTest, OutputWritesTheCommentAndEveryMoveOnlyWhenVisibleAndEnabled)
{
    const std::vector<std::string> allMoves = {"Comment 'Fixture Comment'", "Plunge -2", "Feed (1, 2, -2)",
                                               "Retract"};
    struct Case
    {
        const char* name;
        bool visible;
        bool enabled;
        bool withMoves;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"visible and enabled", true, true, true, allMoves},
        {"no moves writes the comment", true, true, false, {"Comment 'Fixture Comment'"}},
        {"hidden", false, true, true, {}},
        {"disabled", true, false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixtureOp2D op;
        op.SetVisible(c.visible);
        op.SetEnabled(c.enabled);
        if (c.withMoves)
            op.SetMoves({CPlungeMove::Make(-2.0), CMultiLinearMove::Make(Pointf(1.0f, 2.0f, -2.0f)),
                         CRetractMove::Make()});
        test_output::CommentingOutput out;
        auto progress = tl::make_progress();
        // A hidden or disabled operation writes nothing but still returns true; false is left for
        // an output that was stopped.
        EXPECT_TRUE(op.Output(&out, progress));
        EXPECT_EQ(out.calls, c.expected);
        tl::progress::name_ptr name;
        // The progress has to reach 1 in the skipped cases as well, or the total over several
        // operations would never be complete.
        EXPECT_DOUBLE_EQ(progress->fraction(name), 1.0);
    }
}

TEST(CMachineOpTest, OutputStopsAtOnceWhenTheTreeIsKilled)
{
    // Cancels the whole tree while the second move is written, as the
    // progress dialog's button does from the user-interface thread.
    struct CancellingOutput : test_output::CommentingOutput
    {
        std::shared_ptr<tl::progress> root;
        void Plunge(double z) override
        {
            // The move is recorded before the kill, so "Plunge -2" is in the list and "Plunge -3"
            // must not be.
            CommentingOutput::Plunge(z);
            if (z == -2.0) root->kill();
        }
    };
    FixtureOp2D op;
    op.SetMoves({CPlungeMove::Make(-1.0), CPlungeMove::Make(-2.0), CPlungeMove::Make(-3.0)});
    CancellingOutput out;
    out.root = tl::make_progress();
    // The operation is given a child while the kill goes to the root, so the test passes only if
    // the cancel reaches down the tree.
    out.root->split(1);

    EXPECT_FALSE(op.Output(&out, out.root->child(0)));
    EXPECT_EQ(out.calls, (std::vector<std::string>{"Comment 'Fixture Comment'", "Plunge -1", "Plunge -2"}));
}

TEST(CMachineOpTest, OutputNamesItsProgressWithTheTranslatedLabel)
{
    // The brackets mark any text that went through the hook, so translated and untranslated text
    // can be told apart below.
    ScopedTranslation labels(
        [](const std::string& text) { return L"<" + std::wstring(text.begin(), text.end()) + L">"; });
    FixtureOp2D op;
    op.SetMoves({CPlungeMove::Make(-1.0)});
    auto progress = tl::make_progress();
    test_output::CommentingOutput out;
    ASSERT_TRUE(op.Output(&out, progress));
    tl::progress::name_ptr name;
    // The call also fills in name, which the next checks read.
    EXPECT_DOUBLE_EQ(progress->fraction(name), 1.0);
    ASSERT_TRUE(name);
    EXPECT_EQ(*name, L"<Fixture Progress>");
    // The comment is written untranslated.
    EXPECT_EQ(out.calls.front(), "Comment 'Fixture Comment'");
}

TEST(CMachineOpTest, CommonJsonMembersAreMillimetreNumbers)
{
    FixtureOp2D op;
    // Given in inches to show the conversion: 10 becomes 254 mm, 2 becomes 50.8 mm and 0.001
    // becomes 0.0254 mm.
    op.SetFeedRate(Dimension(Dimension::INCH, 10.0));
    op.SetPlungeRate(Dimension(Dimension::INCH, 2.0));
    op.SetTolerance(Dimension(Dimension::INCH, 0.001));
    op.SetRPM(18000);
    op.SetEnabled(false);
    const json_value j = op.ToJson();

    std::string type;
    EXPECT_TRUE(j.get("type").get_string(type));
    EXPECT_EQ(type, "fixture2d");
    double number = 0.0;
    ASSERT_TRUE(j.get("feedrate").get_double(number, false));
    EXPECT_DOUBLE_EQ(number, 254.0);
    ASSERT_TRUE(j.get("plungerate").get_double(number, false));
    EXPECT_DOUBLE_EQ(number, 50.8);
    ASSERT_TRUE(j.get("tolerance").get_double(number, false));
    EXPECT_DOUBLE_EQ(number, 0.0254);
    EXPECT_TRUE(j.get("rpm").is_uint());
    uint32_t rpm = 0;
    EXPECT_TRUE(j.get("rpm").get_uint(rpm, false));
    EXPECT_EQ(rpm, 18000u);
    // The 2-D fixture writes its flag as a number.
    EXPECT_TRUE(j.get("enabled").is_int());
    // Starts at -1 so that the 0 checked below must have been read from the JSON.
    int32_t enabled = -1;
    EXPECT_TRUE(j.get("enabled").get_int(enabled, false));
    EXPECT_EQ(enabled, 0);
    EXPECT_TRUE(j.get("tool").is_object());
    std::string uuid;
    EXPECT_TRUE(j.get("uuid").get_string(uuid));
    EXPECT_EQ(uuid, op.GetUuid());

    FixtureOp3D op3;
    const json_value j3 = op3.ToJson();
    // The form of this member depends on the class: true or false here, a number in the 2-D
    // fixture. A reader must be ready for both.
    EXPECT_TRUE(j3.get("enabled").is_bool());
    EXPECT_FALSE(j3.has_member("tool"));
}

TEST(CMachineOpTest, StoredUuidAndDescriptionFollowTheirRules)
{
    struct Case
    {
        const char* name;
        // A stored id is kept if it is a string of at least six characters; "MOP-1" has five and
        // is replaced. The name changes only for a string that is not empty, and neither rule
        // depends on the other.
        const char* text;
        bool keepsId;
        std::wstring name2;
    };
    // name2: what GetName gives afterwards for an operation named "Before".
    const std::vector<Case> cases = {
        {"both present", R"({"uuid": "MOP-stored-id", "description": "Stored"})", true, L"Stored"},
        {"no uuid", R"({"description": "Stored"})", false, L"Stored"},
        {"short uuid", R"({"uuid": "MOP-1"})", false, L"Before"},
        {"uuid not a string", R"({"uuid": 123456789})", false, L"Before"},
        {"empty description keeps the name", R"({"description": ""})", false, L"Before"},
        {"description not a string", R"({"description": 5})", false, L"Before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json_value j;
        ASSERT_TRUE(j.parse(c.text));
        FixtureOp3D op;
        op.SetName(L"Before");
        const std::string before = op.GetUuid();
        // Returns true even when the id or the description is missing or unusable; those members
        // are passed over and do not fail the read.
        EXPECT_TRUE(op.FromJson(j));
        if (c.keepsId) {
            EXPECT_EQ(op.GetUuid(), "MOP-stored-id");
        } else {
            EXPECT_TRUE(std::regex_match(op.GetUuid(), kIdPattern)) << op.GetUuid();
            // Without a usable stored id the operation does not keep the one it had but gets a new
            // one.
            EXPECT_NE(op.GetUuid(), before);
        }
        EXPECT_EQ(op.GetName(), c.name2);
    }
}

TEST(CMachineOpTest, UnnamedOperationStoresItsDefaultNameInTheLanguageOfTheMoment)
{
    json_value stored;
    {
        ScopedTranslation german([](const std::string& text) {
            return text == "Fixture 2D" ? std::wstring(L"Vorrichtung 2D")
                                        : std::wstring(text.begin(), text.end());
        });
        FixtureOp2D op;
        // Written while the hook is in place, so the translated default goes into the JSON as
        // plain text.
        stored = op.ToJson();
    }
    FixtureOp2D read;
    read.FromJson(stored);
    // The hook is gone by now, yet the German text remains: reading turned the default into a set
    // name, which no longer follows the language.
    EXPECT_EQ(read.GetName(), L"Vorrichtung 2D");
}

TEST(CMachineOpTest, StoredNonsenseNeverReachesTheToleranceOrCrashes)
{
    struct Case
    {
        const char* name;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"zero tolerance", R"({"tolerance": 0})"},
        {"negative tolerance", R"({"tolerance": -3.5})"},
        {"tolerance as text", R"({"tolerance": "0"})"},
        {"tolerance as not-a-number text", R"({"tolerance": "nan"})"},
        {"wrong kinds everywhere",
         R"({"tolerance": [], "feedrate": {}, "rpm": "fast", "enabled": null, "tool": 7, "uuid": []})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json_value j;
        ASSERT_TRUE(j.parse(c.text));
        FixtureOp2D op;
        // The return value is not checked here; what counts is that the call comes back and leaves
        // a usable tolerance.
        op.FromJson(j);
        EXPECT_GE(op.GetTolerance().GetMM(), CMachineOp::kMinToleranceMM);
    }

    FixtureOp2D op;
    // A value that is not a JSON object is refused outright, unlike an object with wrong members.
    EXPECT_FALSE(op.FromJson(json_value()));
    EXPECT_FALSE(op.FromJson(json_value(5.0)));
}
