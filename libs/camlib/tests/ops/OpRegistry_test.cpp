/*
 * Checks that machining operations can be created by type name, written to JSON and read back
 * unchanged. CMachineOp::Create builds an operation from a registered name, CreateFromJson picks
 * the kind from the object's type member, and SerializeMachineOp moves one array element in either
 * direction, writing when passed 0 and reading when passed 1. Two fixture kinds drive the tests: a
 * 3D one that accepts missing members and a 2D one that refuses them. No test registers fixture2d
 * or fixture3d itself, so both must be in the registry before the tests start.
 */
#include "camlib/ops/OpRegistry.h"

#include "core/test_locale.h"
#include "ops/machine_op_fixtures.h"

#include "camlib/ops/MachineOpBases.h"
#include "camlib/tools/CTool.h"
#include "tl/core/json_value.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using op_fixtures::FixtureOp2D;
using op_fixtures::FixtureOp3D;

namespace {

// Turns a JSON value into text so that two operations can be compared member by member with one
// string comparison, and a mismatch prints both forms.
std::string Compact(const json_value& value)
{
    std::string text;
    value.write_compact(text);
    return text;
}

// The element loop of the job file's operation array: stops at the first
// element that fails.
bool ReadOpArray(json_value& array, std::vector<std::shared_ptr<CMachineOp>>& ops)
{
    // Clearing first means that after a failure the list holds exactly the elements read before
    // the bad one, not leftovers from the caller.
    ops.clear();
    if (!array.is_array()) return false;
    for (int i = 0; i < array.size(); ++i) {
        // A fresh pointer for each element keeps an operation from being carried over into the
        // next read.
        std::shared_ptr<CMachineOp> op;
        if (!SerializeMachineOp(array.item(i), 1, op)) return false;
        ops.push_back(op);
    }
    return true;
}

// Builds a 3D operation whose tolerance and feed rate differ from what a bare fixture3d reads as
// (0.025 mm and 500 mm), so a member lost on the way through JSON shows up as a default.
std::shared_ptr<CMachineOp> MakeConfigured3D()
{
    auto op = std::make_shared<FixtureOp3D>();
    auto tool = CTool::MakeDefault();
    tool->SetRPM(16000);
    op->SetTool(tool);
    // Set in inches on purpose: 40 in times 25.4 is the 1016 mm that the round trip test expects.
    op->SetFeedRate(Dimension(Dimension::INCH, 40.0));
    op->SetPlungeRateMM(120.0);
    op->SetTolerance(Dimension::FromMM(0.0125));
    op->SetName(L"Rough the top");
    return op;
}

// Builds the 2D counterpart, switched off and carrying one contour, to cover a flag and a nested
// list.
std::shared_ptr<CMachineOp> MakeConfigured2D()
{
    auto op = std::make_shared<FixtureOp2D>();
    op->SetTool(CTool::MakeDefault());
    op->SetEnabled(false);
    op->SetStepdownMM(2.5);
    CPolylinef square;
    // The first corner is repeated at the end, which closes the square.
    for (const Pointf& p :
         {Pointf(0, 0, 0), Pointf(10, 0, 0), Pointf(10, 10, 0), Pointf(0, 10, 0), Pointf(0, 0, 0)})
        square.push_back(p);
    ContourRef contour(square);
    contour.m_uuid = "POLY-1234";
    contour.m_flip = true;
    op->AddContour(contour);
    return op;
}

} // namespace

TEST(OpRegistryTest, CreateLooksNamesUpCaseSensitively)
{
    struct Case
    {
        const char* name;
        std::string type;
        bool found;
    };
    const std::vector<Case> cases = {
        {"registered", "fixture2d", true},
        {"capitalised", "Fixture2d", false},
        {"empty", "", false},
        {"unknown", "engrave", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto op = CMachineOp::Create(c.type);
        // A fatal check, so the dereferences below are reached only with an operation in hand.
        ASSERT_EQ(op != nullptr, c.found);
        if (c.found) {
            EXPECT_EQ(op->GetTypeName(), c.type);
            EXPECT_TRUE(op->IsDirty());
        }
    }
}

// Uses a name of its own so that replacing the entry leaves the fixture kinds used by the other
// tests alone. Is3D tells which of the two creators answered.
TEST(OpRegistryTest, SecondRegistrationReplacesTheFirst)
{
    CMachineOp::RegisterType("fixtureReplaced", &FixtureOp3D::Create);
    EXPECT_TRUE(CMachineOp::Create("fixtureReplaced")->Is3D());
    CMachineOp::RegisterType("fixtureReplaced", &FixtureOp2D::Create);
    EXPECT_FALSE(CMachineOp::Create("fixtureReplaced")->Is3D());
}

TEST(OpRegistryTest, CreateFromJsonNeedsAKnownTypeAndASuccessfulRead)
{
    struct Case
    {
        const char* name;
        const char* text;
        bool made;
    };
    const std::vector<Case> cases = {
        {"type is a number", R"({"type": 5})", false},
        {"no type", R"({"tolerance": 0.1})", false},
        {"unknown type", R"({"type": "engrave"})", false},
        {"not an object", R"([1, 2, 3])", false},
        // The strict kind reports the missing members and is dropped.
        {"strict kind with members missing", R"({"type": "fixture2d"})", false},
        // The lenient kind accepts missing members.
        {"lenient kind with only a type", R"({"type": "fixture3d"})", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json_value j;
        // The text itself must parse, so that a null result can only come from CreateFromJson
        // refusing the content.
        ASSERT_TRUE(j.parse(c.text));
        const auto op = CMachineOp::CreateFromJson(j);
        EXPECT_EQ(op != nullptr, c.made);
    }

    // Neither the text nor the shared JSON value holds a uuid, so each read has to supply a new
    // one; the missing feed rate and tolerance fall back to defaults.
    json_value j;
    ASSERT_TRUE(j.parse(R"({"type": "fixture3d"})"));
    const auto a = CMachineOp::CreateFromJson(j);
    const auto b = CMachineOp::CreateFromJson(j);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->GetUuid(), b->GetUuid());
    EXPECT_DOUBLE_EQ(a->GetFeedRate().GetMM(), 500.0);
    EXPECT_DOUBLE_EQ(a->GetTolerance().GetMM(), 0.025);
}

TEST(OpRegistryTest, WrittenArrayReadsBackAsTheSameOperations)
{
    std::vector<std::shared_ptr<CMachineOp>> ops = {MakeConfigured3D(), MakeConfigured2D()};
    json_value array;
    array.set_array();
    for (auto& op : ops) {
        // The sources are made clean before writing, so the dirty state expected after reading
        // cannot simply mirror theirs.
        op->ClearDirty();
        json_value element;
        ASSERT_TRUE(SerializeMachineOp(element, 0, op));
        array.push_back(element);
    }

    // Through the file's text, under a locale with a decimal comma.
    tl::test::ScopedCommaLocale guard;
    // Without this check the test would still pass where the comma locale could not be set, and
    // prove nothing about decimal points. The guard lives to the end of the test, so the reading
    // and the comparisons run under it too.
    ASSERT_TRUE(guard.active());
    std::string text;
    ASSERT_TRUE(array.write(text));
    json_value reread;
    ASSERT_TRUE(reread.parse(text));

    std::vector<std::shared_ptr<CMachineOp>> read;
    ASSERT_TRUE(ReadOpArray(reread, read));
    ASSERT_EQ(read.size(), 2u);
    // The order of the array is kept and each element comes back as its own concrete class.
    EXPECT_NE(dynamic_cast<FixtureOp3D*>(read[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<FixtureOp2D*>(read[1].get()), nullptr);
    for (std::size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read[i]->GetUuid(), ops[i]->GetUuid());
        EXPECT_EQ(Compact(read[i]->ToJson()), Compact(ops[i]->ToJson()));
        EXPECT_TRUE(read[i]->IsDirty());
    }
    // Literal values are checked as well because comparing texts misses a member that is never
    // written: both sides would lack it and still agree.
    EXPECT_DOUBLE_EQ(read[0]->GetTolerance().GetMM(), 0.0125);
    EXPECT_DOUBLE_EQ(read[0]->GetFeedRate().GetMM(), 1016.0);
    EXPECT_EQ(read[0]->GetRPM(), 16000);
    EXPECT_EQ(read[0]->GetName(), L"Rough the top");
    EXPECT_FALSE(read[1]->IsEnabled());
    EXPECT_TRUE(static_cast<FixtureOp2D*>(read[1].get())->GetMoves().empty());
    const auto* contours = AsMachineOp2D(read[1].get())->GetContours();
    // Must hold before the first contour is indexed.
    ASSERT_EQ(contours->size(), 1u);
    EXPECT_EQ((*contours)[0].m_uuid, "POLY-1234");
    EXPECT_TRUE((*contours)[0].m_flip);
}

TEST(OpRegistryTest, ReadingStopsAtTheFirstElementThatFails)
{
    json_value array;
    array.set_array();
    auto first = MakeConfigured3D();
    json_value element;
    ASSERT_TRUE(SerializeMachineOp(element, 0, first));
    array.push_back(element);
    json_value unknown;
    ASSERT_TRUE(unknown.parse(R"({"type": "engrave", "uuid": "MOP-unknown-kind"})"));
    array.push_back(unknown);
    // A valid element after the bad one tells stopping from skipping: a loop that skipped would
    // end with two operations, while stopping leaves one.
    array.push_back(element);

    std::vector<std::shared_ptr<CMachineOp>> read;
    EXPECT_FALSE(ReadOpArray(array, read));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0]->GetUuid(), first->GetUuid());
}

// A failed write must also leave the target as it was, which the member put there beforehand
// shows.
TEST(OpRegistryTest, WritingWithoutAnOperationWritesNothing)
{
    json_value j;
    ASSERT_TRUE(j.parse(R"({"keep": 1})"));
    std::shared_ptr<CMachineOp> none;
    EXPECT_FALSE(SerializeMachineOp(j, 0, none));
    EXPECT_TRUE(j.has_member("keep"));
}

TEST(OpRegistryTest, CastsTellTheKindsApart)
{
    FixtureOp3D op3;
    FixtureOp2D op2;
    CMachineOp* p3 = &op3;
    CMachineOp* p2 = &op2;
    const CMachineOp* c3 = &op3;
    const CMachineOp* c2 = &op2;
    EXPECT_EQ(AsMachineOp3D(p3), &op3);
    EXPECT_EQ(AsMachineOp2D(p3), nullptr);
    EXPECT_EQ(AsMachineOp2D(p2), &op2);
    EXPECT_EQ(AsMachineOp3D(p2), nullptr);
    EXPECT_EQ(AsMachineOp3D(c3), &op3);
    EXPECT_EQ(AsMachineOp2D(c2), &op2);
    // The casts give the null a pointer type, so that both the const and the non-const form are
    // exercised.
    EXPECT_EQ(AsMachineOp3D(static_cast<CMachineOp*>(nullptr)), nullptr);
    EXPECT_EQ(AsMachineOp2D(static_cast<const CMachineOp*>(nullptr)), nullptr);
}

// Every kind of the stored form that is linked into this program: its
// names must match the files' keys, and its default form must survive a
// write and a read unchanged. Kinds not yet linked are skipped.
TEST(OpRegistryTest, EveryRegisteredKindKeepsItsNamesAndRoundTrips)
{
    struct Case
    {
        const char* name;
        // Listed separately since it does not follow from the type name: parallelrough goes with
        // roughDefaults, and twod with twoDFinishDefaults.
        const char* defaultsKey;
        bool is3D;
    };
    const std::vector<Case> cases = {
        {"twod", "twoDFinishDefaults", true},
        {"drilling", "drillingDefaults", true},
        {"face", "faceDefaults", false},
        {"compositefinish", "compositeFinishDefaults", true},
        {"parallelfinish", "parallelFinishDefaults", true},
        {"pencil", "pencilFinishDefaults", true},
        {"stockEdgePrep", "stockEdgePrepDefaults", false},
        {"parallelrough", "roughDefaults", true},
        {"contour", "contourDefaults", false},
        {"pocket", "pocketDefaults", false},
        {"waterline", "waterlineFinishDefaults", true},
        {"fixture3d", "fixture3dDefaults", true},
        {"fixture2d", "fixture2dDefaults", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto op = CMachineOp::Create(c.name);
        ASSERT_TRUE(op) << "not registered";
        EXPECT_STREQ(op->GetTypeName(), c.name);
        EXPECT_STREQ(op->GetDefaultsKey(), c.defaultsKey);
        EXPECT_EQ(op->Is3D(), c.is3D);
        // Together with the next check this demands that exactly one of the two casts succeeds,
        // and that it agrees with Is3D.
        EXPECT_EQ(AsMachineOp3D(op.get()) != nullptr, c.is3D);
        EXPECT_EQ(AsMachineOp2D(op.get()) != nullptr, !c.is3D);
        EXPECT_TRUE(op->IsDirty());

        const json_value written = op->ToJson();
        std::string type;
        EXPECT_TRUE(written.get("type").get_string(type));
        EXPECT_EQ(type, c.name);
        const auto read = CMachineOp::CreateFromJson(written);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->GetUuid(), op->GetUuid());
        EXPECT_EQ(Compact(read->ToJson()), Compact(written));
        EXPECT_TRUE(read->IsDirty());
    }
}
