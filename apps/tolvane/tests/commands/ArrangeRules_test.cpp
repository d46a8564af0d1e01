// The arrange command's rules without windows: which object a pick ray
// meets, what each key does, and how far an object moves to sit on the
// stock's bottom or under its top.
#include "commands/CCMDArrange.h"

#include "commands/command_fixtures.h"

#include "tolvane/model/MeshBuilder.h"
#include "tolvane/model/PolygonObject.h"

#include <gtest/gtest.h>

#include <wx/defs.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using command_fixtures::BoxObjectAt;

// Each axis limits the ray parameter t to the stretch between two faces, and the box is met when
// all three stretches overlap. The slanted hit has x and y inside for t 10 to 20 and z = 20 - t
// inside for the same span. Turning y's direction round moves its stretch to -20 to -10, which no
// longer meets x's. Where a direction component is zero, the origin itself must lie between that
// pair of faces.
TEST(ArrangeRules, RayMeetsABoxByTheSlabTest)
{
    const tl::Bounds box(Point(0, 0, 0), Point(10, 10, 10));
    struct Case
    {
        std::string name;
        Point origin;
        Point direction;
        // Negative t counts too: the case with the box behind the origin meets it at t -50 to -40,
        // so the ray acts as a full line.
        bool hit;
    };
    const std::vector<Case> cases = {
        {"straight down through the middle", {5, 5, 50}, {0, 0, -1}, true},
        {"straight down beside it", {15, 5, 50}, {0, 0, -1}, false},
        {"down just outside the edge", {10.001, 5, 50}, {0, 0, -1}, false},
        {"slanted through a corner region", {-10, -10, 20}, Point(1, 1, -1), true},
        {"slanted past it", {-10, -10, 20}, Point(1, -1, -1), false},
        {"the box behind the origin still counts", {5, 5, 50}, {0, 0, 1}, true},
        {"origin inside the box", {5, 5, 5}, {1, 0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RayHitsBox(c.origin, c.direction, box), c.hit);
    }
    // Kept out of the table because its rows share one box. The same ray meets the real box in the
    // first row, so only the emptiness can cause the miss.
    EXPECT_FALSE(RayHitsBox(Point(5, 5, 50), Point(0, 0, -1), tl::Bounds())) << "an empty box is never met";
}

// At (45, 45) the ray passes through both the plate and the block on it, and the smaller one wins,
// so a part lying on a larger one can still be picked.
TEST(ArrangeRules, TheSmallestBoxUnderTheRayIsPicked)
{
    // A plate with a small block standing on it, and a block of the same
    // size beside the plate.
    const std::vector<std::shared_ptr<tlPolygonObject>> objects = {
        BoxObjectAt(Point(0, 0, 0), 100, 100, 5),
        BoxObjectAt(Point(40, 40, 5), 10, 10, 10),
        BoxObjectAt(Point(200, 0, 0), 10, 10, 10),
        BoxObjectAt(Point(200, 0, 0), 10, 10, 10),
    };
    struct Case
    {
        std::string name;
        Point origin;
        // Index into the object list, or -1 when no box is met. Objects 2 and 3 are identical, so
        // a tie must keep the lower index.
        int picked;
    };
    const std::vector<Case> cases = {
        {"over the plate only", {10, 10, 100}, 0},
        {"over the block on the plate", {45, 45, 100}, 1},
        {"over two equal boxes: the first", {205, 5, 100}, 2},
        {"over nothing", {150, 50, 100}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ObjectUnderRay(objects, c.origin, Point(0, 0, -1)), c.picked);
    }
    // The box as stored counts, not where the placement puts the object.
    ObjectTransform moved;
    moved.AddTranslation(500, 0, 0);
    objects[1]->SetTransform(moved);
    // Were the placement applied, the block would lie 500 along x, out of the ray's way, and the
    // plate, index 0, would be picked instead.
    EXPECT_EQ(ObjectUnderRay(objects, Point(45, 45, 100), Point(0, 0, -1)), 1);
}

TEST(ArrangeRules, KeysMoveAndTurn)
{
    struct Case
    {
        std::string name;
        int code;
        int character;
        // The turn's sign follows this flag, not the letter's case: 'X' and 'y' without Shift both
        // give +45.
        bool shift;
        // Only the arrow step depends on the unit: 5 mm, or 0.25 x 25.4 = 6.35 mm. The move is in
        // millimetres either way, and turns stay at 45 degrees.
        bool mm;
        Point move;
        float rx, ry, rz;
    };
    const std::vector<Case> cases = {
        {"right, mm", WXK_RIGHT, 0, false, true, {5, 0, 0}, 0, 0, 0},
        {"left, mm", WXK_LEFT, 0, false, true, {-5, 0, 0}, 0, 0, 0},
        {"up, mm", WXK_UP, 0, false, true, {0, 5, 0}, 0, 0, 0},
        {"down, inch: a quarter inch", WXK_DOWN, 0, false, false, {0, -6.35, 0}, 0, 0, 0},
        {"x as the key reports it", 'X', 'X', false, true, {}, 45, 0, 0},
        {"Shift+X", 'X', 'X', true, true, {}, -45, 0, 0},
        {"y", 'Y', 'y', false, true, {}, 0, 45, 0},
        {"Shift+Y", 'Y', 'Y', true, true, {}, 0, -45, 0},
        {"z", 'Z', 'Z', false, false, {}, 0, 0, 45},
        {"Shift+Z", 'Z', 'Z', true, false, {}, 0, 0, -45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ArrangeKeyStep step = KeyToArrangeStep(c.code, c.character, c.shift, c.mm);
        EXPECT_NEAR(step.move.x, c.move.x, 1e-12);
        EXPECT_NEAR(step.move.y, c.move.y, 1e-12);
        EXPECT_EQ(step.move.z, 0.0);
        EXPECT_EQ(step.rotX, c.rx);
        EXPECT_EQ(step.rotY, c.ry);
        EXPECT_EQ(step.rotZ, c.rz);
        EXPECT_FALSE(step.IsNone());
    }
    // Codes below 128 are passed as their own character too, as for a typed key; F1 and Page Up
    // lie above that and go in with character 0.
    for (int other : {int('A'), int(WXK_F1), int(WXK_SPACE), int(WXK_PAGEUP)}) {
        SCOPED_TRACE(other);
        EXPECT_TRUE(KeyToArrangeStep(other, other < 128 ? other : 0, false, true).IsNone());
    }
}

// The bottom case moves the object's lowest z to the stock's lowest plus the offset: -20 + 2 - 5 =
// -23. The top case moves its highest z to the stock's highest minus the offset: 0 - 2 - 12 = -14.
// A positive offset therefore points into the stock from either face.
TEST(ArrangeRules, AlignPutsTheObjectOnTheChosenFace)
{
    const tl::Bounds stock(Point(0, 0, -20), Point(100, 100, 0));
    const tl::Bounds object(Point(10, 10, 5), Point(30, 30, 12));
    struct Case
    {
        std::string name;
        bool bottom;
        double offset;
        double dz;
    };
    const std::vector<Case> cases = {
        {"bottom, no offset", true, 0, -25},
        {"bottom, 2 above", true, 2, -23},
        {"top, no offset", false, 0, -12},
        {"top, 2 below", false, 2, -14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(AlignDeltaZ(stock, object, c.bottom, c.offset), c.dz);
    }
}

} // namespace
