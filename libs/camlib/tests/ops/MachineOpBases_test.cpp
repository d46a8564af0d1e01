/*
 * Checks the shared parts that machining operations build on: step and region accessors, the
 * reference to a contour, and the context handed to the linkers. Small fixture operations stand in
 * for real ones, and their dirty flag is cleared before a call so that the call alone can set it.
 * Contour references are written to JSON, read back from complete and damaged text, and offset to
 * either side. The last test passes a context with a target straight to two link methods.
 */
#include "camlib/ops/MachineOpBases.h"

#include "ops/machine_op_fixtures.h"

#include "camlib/dropcutter/clGeometry.h"
#include "camlib/paths/LinkMethod.h"
#include "camlib/paths/MachineRegion.h"
#include "tl/core/json_value.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using op_fixtures::FixtureOp2D;
using op_fixtures::FixtureOp3D;

namespace {

// Closed by repeating the first corner and run counter-clockwise, which decides the side that a
// positive offset goes to.
CPolylinef Square(float lo, float hi)
{
    CPolylinef square;
    for (const Pointf& p :
         {Pointf(lo, lo, 0), Pointf(hi, lo, 0), Pointf(hi, hi, 0), Pointf(lo, hi, 0), Pointf(lo, lo, 0)})
        square.push_back(p);
    return square;
}

bool SamePoints(const CPolylinef& a, const CPolylinef& b)
{
    if (a.Size() != b.Size()) return false;
    for (int i = 0; i < a.Size(); ++i)
        if (!(a[i] == b[i])) return false;
    return true;
}

} // namespace

TEST(MachineOpBasesTest, StepAccessorsOfTheTwoDimensionalBase)
{
    // The fixture stores a step down but keeps the base's step over, as the
    // contour operation does.
    FixtureOp2D op;
    op.ClearDirty();
    // The base's setter stores nothing, so the flag stays clear and the step over still reads as 0
    // inches.
    op.SetStepoverMM(3.0);
    EXPECT_FALSE(op.IsDirty());
    EXPECT_TRUE(op.GetStepover().IsInch());
    EXPECT_EQ(op.GetStepover().GetVal(), 0.0);

    op.SetStepdownMM(2.5);
    EXPECT_TRUE(op.IsDirty());
    EXPECT_TRUE(op.GetStepdown().IsMM());
    EXPECT_DOUBLE_EQ(op.GetStepdown().GetVal(), 2.5);

    EXPECT_FALSE(op.Is3D());
    EXPECT_TRUE(FixtureOp3D().Is3D());
}

TEST(MachineOpBasesTest, RegionWithoutOutersMarksDirtyAndRestrictsNothing)
{
    FixtureOp3D op;
    op.ClearDirty();
    // An inner loop alone is accepted and marks the operation dirty, although without outers there
    // is no area to restrict to.
    const MachineRegion::Polylines onlyInner({}, {Square(0, 5)});
    EXPECT_TRUE(op.SetRegion(onlyInner));
    EXPECT_TRUE(op.IsDirty());
    EXPECT_FALSE(op.GetRegion().HasOuters());
    op.ClearDirty();
    op.ClearRegion();
    EXPECT_TRUE(op.IsDirty());
    EXPECT_TRUE(op.GetRegion().inner.empty());
}

TEST(MachineOpBasesTest, ContourReferenceRoundTripsWithoutItsOffsetLoops)
{
    ContourRef contour(Square(0, 10));
    contour.m_uuid = "POLY-abc";
    contour.m_flip = true;
    // Gives the contour offset loops to leave out; after reading, they are empty and must be
    // computed again with Offset.
    ASSERT_TRUE(contour.Offset(1.0));
    ASSERT_FALSE(contour.m_offset.empty());

    const json_value j = contour.ToJson();
    EXPECT_EQ(j.member_count(), 3);
    EXPECT_TRUE(j.get("flip").is_bool());

    // Braces are needed: with parentheses this line would declare a function.
    ContourRef read{CPolylinef()};
    ASSERT_TRUE(read.FromJson(j));
    EXPECT_TRUE(SamePoints(read.m_path, contour.m_path));
    EXPECT_EQ(read.m_uuid, "POLY-abc");
    EXPECT_TRUE(read.m_flip);
    EXPECT_TRUE(read.m_offset.empty());
}

TEST(MachineOpBasesTest, ContourReferenceReadsWhatItCanAndReportsTheRest)
{
    struct Case
    {
        const char* name;
        const char* text;
        bool result;
        int points;       // path size afterwards (it starts with 2 points)
        std::string uuid; // starts as "OLD"
        bool flip;        // starts false
    };
    // Fields are read independently: without a uuid the call returns false, yet path and flip are
    // taken over. A flip of 1 counts as true, while "yes" fails and leaves the old value. Among
    // the path entries, 7 and "a" are dropped without failing the read, and [4,5,6] counts as a
    // point, which gives 2.
    const std::vector<Case> cases = {
        {"complete", R"({"path": [{"x":1,"y":2,"z":0}], "uuid": "U", "flip": true})", true, 1, "U", true},
        {"no uuid", R"({"path": [{"x":1,"y":2,"z":0}], "flip": true})", false, 1, "OLD", true},
        {"flip as a number", R"({"path": [], "uuid": "U", "flip": 1})", true, 0, "U", true},
        {"flip as text", R"({"path": [], "uuid": "U", "flip": "yes"})", false, 0, "U", false},
        {"path not an array", R"({"path": {"x": 1}, "uuid": "U", "flip": false})", false, 2, "U", false},
        {"non-points skipped",
         R"({"path": [{"x":1,"y":2,"z":3}, 7, "a", [4,5,6]], "uuid": "U", "flip": false})", true, 2, "U",
         false},
        {"not an object", R"(42)", false, 2, "OLD", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json_value j;
        ASSERT_TRUE(j.parse(c.text));
        CPolylinef start;
        start.push_back(Pointf(9, 9, 9));
        start.push_back(Pointf(8, 8, 8));
        ContourRef contour(start);
        contour.m_uuid = "OLD";
        EXPECT_EQ(contour.FromJson(j), c.result);
        EXPECT_EQ(contour.m_path.Size(), c.points);
        EXPECT_EQ(contour.m_uuid, c.uuid);
        EXPECT_EQ(contour.m_flip, c.flip);
    }
}

TEST(MachineOpBasesTest, FlippedContourOffsetsToTheOtherSide)
{
    struct Case
    {
        const char* name;
        double d;
        bool flip;
        double lo;
        double hi;
    };
    // A 10 mm square, counter-clockwise: a positive distance moves it inward.
    const std::vector<Case> cases = {
        {"inward", 1.0, false, 1.0, 9.0},
        {"flipped goes outward", 1.0, true, -1.0, 11.0},
        {"negative flipped goes inward", -1.0, true, 1.0, 9.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContourRef contour(Square(0, 10));
        contour.m_flip = c.flip;
        // A leftover loop far away at 50..60 shows that Offset replaces earlier results; adding to
        // them would give two loops.
        contour.m_offset.push_back(Square(50, 60));
        ASSERT_TRUE(contour.Offset(c.d));
        ASSERT_EQ(contour.m_offset.size(), 1u);
        const tl::Bounds box = contour.m_offset[0].GetBounds();
        EXPECT_NEAR(box.GetMin().x, c.lo, 1e-3);
        EXPECT_NEAR(box.GetMin().y, c.lo, 1e-3);
        EXPECT_NEAR(box.GetMax().x, c.hi, 1e-3);
        EXPECT_NEAR(box.GetMax().y, c.hi, 1e-3);
    }
}

TEST(MachineOpBasesTest, MachiningContextIsTheLinkersContext)
{
    MachiningContext context;
    EXPECT_FALSE(context.m_target);
    EXPECT_EQ(context.m_region, nullptr);
    EXPECT_EQ(context.m_point.x, 0.0);
    EXPECT_EQ(context.m_point.y, 0.0);
    EXPECT_EQ(context.m_point.z, 0.0);
    EXPECT_DOUBLE_EQ(context.m_length, 0.01);

    auto geometry = std::make_shared<tl::cl_geometry>(2, 2, 0, 0, 10, 10, 1e-6, false);
    context.SetTarget(geometry);
    EXPECT_EQ(context.m_target.get(), static_cast<cam::DropCutterTarget*>(geometry.get()));
    // One owner is the local pointer and the other the context, so the geometry lives on as long
    // as the context holds it.
    EXPECT_EQ(geometry.use_count(), 2);

    // The record passes straight to the surface-following link methods.
    EXPECT_TRUE(ClearanceLinker::Make(&context, 1.0));
    // Both linkers can be made although the context has no region.
    EXPECT_TRUE(ParallelPathLinker::Make(&context, 1.0, 1.0));
}
