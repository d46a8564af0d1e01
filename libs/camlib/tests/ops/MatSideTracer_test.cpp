/*
 * Feeds loose points with side codes to MatSideTracer and checks how it chains them into contours.
 * The first tests use short hand-made lists, where the exact contours, their point order and the
 * return value can be written down. The last one slices nets over whole parts, whose many points
 * are judged by properties instead: links within the distance, ends that meet, no repeats, and
 * material on one side all along. Points are compared by position through the Key helpers, so the
 * side code takes no part in those comparisons.
 */
#include "camlib/ops/MatSideTracer.h"

#include "camlib/dropcutter/clNet.h"
#include "ops/setup_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using PointList = MatSideTracer::PointList;
using ContourList = MatSideTracer::ContourList;

// The side code travels in the point's kind, from where Votes reads it back. The codes 1 to 4
// stand for material towards +X, -X, +Y and -Y.
tl::cl_point P(double x, double y, double z, int side)
{
    tl::cl_point p(Point(x, y, z));
    p.SetKind(side);
    return p;
}

using Key = std::tuple<float, float, float>;

// Exact comparison without a tolerance works because the tracer is expected to hand points on
// unchanged, not to recompute them.
Key KeyOf(const tl::cl_point& p)
{
    return {p.x, p.y, p.z};
}

std::vector<Key> Keys(const PointList& contour)
{
    std::vector<Key> keys;
    for (const tl::cl_point& p : contour) keys.push_back(KeyOf(p));
    return keys;
}

// Keeps the order of the contours as well as of the points, so a comparison also fails when the
// right contours come out in another sequence.
std::vector<std::vector<Key>> Keys(const ContourList& contours)
{
    std::vector<std::vector<Key>> all;
    for (const PointList& c : contours) all.push_back(Keys(c));
    return all;
}

// The expected side follows the sign of the XY cross product of travel and side vector: positive
// is left, negative is right, and zero counts as left. For code 1 (+X) and travel (0, 1) it is 0*0
// - 1*1 = -1, so the material is on the right.
TEST(MatSideTracer, SideTestPerCode)
{
    struct Case
    {
        std::string name;
        int side;
        Point direction;
        bool left;
    };
    const std::vector<Case> cases = {
        {"+X right of travel along +Y", 1, Point(0, 1, 0), false},
        {"+X left of travel along -Y", 1, Point(0, -1, 0), true},
        {"+X along travel counts as left", 1, Point(1, 0, 0), true},
        {"-X left of travel along +Y", 2, Point(0, 1, 0), true},
        {"+Y left of travel along +X", 3, Point(1, 0, 0), true},
        {"+Y right of travel along -X", 3, Point(-1, 0, 0), false},
        {"-Y left of travel along -X", 4, Point(-1, 0, 0), true},
        {"-Y right of travel along +X", 4, Point(1, 0, 0), false},
        {"unknown code means -X", 7, Point(0, -1, 0), false},
        {"code 0 means -X", 0, Point(0, 1, 0), true},
        {"length does not matter", 3, Point(25, -3, 4), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MatSideTracer::MaterialOnLeft(c.side, c.direction), c.left);
    }
}

// In these cases the result is false as soon as a point ends up alone in a new contour, and true
// otherwise, the empty list included. A pair comes back with its starting point last.
TEST(MatSideTracer, SmallLists)
{
    struct Case
    {
        std::string name;
        std::vector<tl::cl_point> input;
        double maxDistance;
        std::vector<std::vector<tl::cl_point>> expected;
        bool result;
    };
    // b lies exactly at the maximum distance of 1.0 and c only 0.0001 past it, so together they
    // pin the limit as inclusive with next to no slack.
    const tl::cl_point a = P(0, 0, 0, 1), near = P(0.5, 0, 0, 1), b = P(1, 0, 0, 1), c = P(1.0001, 0, 0, 1);
    const std::vector<Case> cases = {
        {"empty list", {}, 1.0, {}, true},
        {"single point", {a}, 1.0, {{a}}, false},
        {"two neighbours come back reversed", {a, near}, 1.0, {{near, a}}, true},
        {"exactly at the maximum distance", {a, b}, 1.0, {{b, a}}, true},
        {"a little beyond it", {a, c}, 1.0, {{a}, {c}}, false},
        {"range is tested in XY only", {a, P(1, 0, 50, 1)}, 1.0, {{P(1, 0, 50, 1), a}}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Trace empties the list it is given, so each case works on a copy of its input.
        PointList points(k.input.begin(), k.input.end());
        ContourList contours;
        MatSideTracer tracer;
        EXPECT_EQ(tracer.Trace(points, contours, k.maxDistance), k.result);
        // Holds for a false result too: points that found no neighbour move into contours of their
        // own instead of staying in the input.
        EXPECT_TRUE(points.empty());
        std::vector<std::vector<Key>> expected;
        for (const auto& e : k.expected) expected.push_back(Keys(PointList(e.begin(), e.end())));
        EXPECT_EQ(Keys(contours), expected);
    }
}

// The contour already in the list lies far outside the distance of 1.0. It must stay first and
// keep its single point, and being that short it does not turn the result false.
TEST(MatSideTracer, AppendsToTheCallersContoursAndKeepsTheirAccess)
{
    ContourList contours(1, PointList{P(9, 9, 9, 1)});
    PointList points = {P(0, 0, 0, 1), P(0.5, 0, 0, 1)};
    MatSideTracer tracer;
    ContourList copy;
    // Before the first Trace there is nothing to hand out, which the return value reports.
    // Afterwards the same call gives the caller's whole list, the earlier contour included.
    EXPECT_FALSE(tracer.GetContours(copy));
    EXPECT_TRUE(tracer.Trace(points, contours, 1.0));
    ASSERT_EQ(contours.size(), 2u);
    EXPECT_EQ(contours.front().size(), 1u);
    ASSERT_TRUE(tracer.GetContours(copy));
    EXPECT_EQ(Keys(copy), Keys(contours));
}

// The choices of one step: A -> B is the first link (pass direction +X, all
// points carry +Y, so the material is on the left throughout).
TEST(MatSideTracer, StepChoices)
{
    struct Case
    {
        std::string name;
        std::vector<tl::cl_point> input;
        double maxDistance;
        std::vector<std::vector<tl::cl_point>> expected;
        bool result;
    };
    // Apart from steep and onTop, the other points lie farther from A than the distance of their
    // case, so they cannot compete for the first link. ahead, for example, is 1.51 from A with a
    // limit of 1.2.
    const tl::cl_point A = P(0, 0, 0, 3), B = P(1, 0, 0, 3);
    const tl::cl_point climbing = P(2, 0, 0.1, 3); // best aligned, rises 5.7 degrees
    const tl::cl_point level = P(2, 0.3, 0, 3);    // level, less well aligned
    const tl::cl_point ahead = P(1.5, 0.2, 0, 3);  // between B and its successor
    // It is 0.91 from B but 1.27 from A, so with a limit of 1.2 it cannot be picked up from A's
    // end either and is left as a contour of its own.
    const tl::cl_point behind = P(0.9, 0.9, 0, 3); // near B, but behind it
    const tl::cl_point next = P(2, 0, 0, 3);
    // It is 0.1 from B in XY but 1.0 higher. It is also 0.9 from A, within the limit of 1.21,
    // which is how it joins at A's end once no other candidate is left there.
    const tl::cl_point steep = P(0.9, 0, 1.0, 3); // nearly above B
    const tl::cl_point far = P(2.2, 0, 0, 3);
    const tl::cl_point disagreeing = P(2.15, 0, 0, 4); // -Y: material on the right of +X
    // The step from B is (0.3, 0.9), about 72 degrees off the pass direction, yet +Y is still on
    // its left. From here disagreeing is 1.24 away, over the limit of 1.2, so it remains alone.
    const tl::cl_point agreeing = P(1.3, 0.9, 0, 3);
    const tl::cl_point onTop = P(1, 0, 0, 3); // at B's very position
    // Points passed over, such as climbing, ahead and onTop, appear in no expected contour and do
    // not make the result false. Only a point left on its own does.
    const std::vector<Case> cases = {
        {"a level candidate wins over a better aligned climbing one, which is passed over",
         {A, B, climbing, level},
         1.2,
         {{level, B, A}},
         true},
        {"a point ahead is passed over, one behind stays",
         {A, B, ahead, behind, next},
         1.2,
         {{next, B, A}, {behind}},
         false},
        {"a steep candidate is skipped while another exists, but taken as the only one",
         {A, B, steep, far},
         1.21,
         {{far, B, A, steep}},
         true},
        {"a candidate that keeps the side wins over a better aligned one that flips it",
         {A, B, disagreeing, agreeing},
         1.2,
         {{agreeing, B, A}, {disagreeing}},
         false},
        {"a point on the current point is passed over when another is chosen",
         {A, B, onTop, next},
         1.2,
         {{next, B, A}},
         true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        PointList points(k.input.begin(), k.input.end());
        ContourList contours;
        MatSideTracer tracer;
        EXPECT_EQ(tracer.Trace(points, contours, k.maxDistance), k.result);
        EXPECT_TRUE(points.empty());
        std::vector<std::vector<Key>> expected;
        for (const auto& e : k.expected) expected.push_back(Keys(PointList(e.begin(), e.end())));
        EXPECT_EQ(Keys(contours), expected);
    }
}

// A net over a part, sliced at one height: the crossings with their side
// codes, as the waterline operation hands them to the tracer.
struct SlicedNet
{
    PointList points;
    double step = 0.0;
};

SlicedNet Slice(const droptest::Mesh& mesh, const tl::Bounds& stock, double toolDiameter, double z,
                double step)
{
    auto tool = setup_fixture::BallEndMillMM(toolDiameter);
    setup_fixture::Setup s = setup_fixture::MakeSetup(mesh, stock, *tool, 0.01);
    const tl::drop_cutter cutter = tool->MakeDropCutter(1, 0.0);
    // A failed build is only recorded here, because the fatal gtest assertions cannot be used in a
    // function that returns a value. The net has to be built before it can be sliced.
    EXPECT_TRUE(s.net->Build(s.geometry, s.box, step, step / 4.0, cutter, s.box.GetMin().z, 0.01,
                             tl::make_progress()));
    SlicedNet sliced;
    sliced.step = step;
    s.net->SliceAtZ(sliced.points, z);
    return sliced;
}

// Shoelace orientation of a contour taken as closed: +1 counter-clockwise.
int Orientation(const PointList& contour)
{
    double area = 0.0;
    // Starting from the last point adds the closing edge to the sum. The contour must not be
    // empty. The sum is twice the area, but only its sign is used.
    const tl::cl_point* prev = &contour.back();
    for (const tl::cl_point& p : contour) {
        area += double(prev->x) * p.y - double(p.x) * prev->y;
        prev = &p;
    }
    return area > 0 ? 1 : (area < 0 ? -1 : 0);
}

// Material-side agreement along a contour: for every step whose direction is
// well away from the side axis of the point it reaches, whether that point's
// side vector lies to the left of the step.
struct SideVotes
{
    int left = 0;
    int right = 0;
};

// The contour needs at least one point, as the walk starts at the second position. A single point
// gives no votes.
SideVotes Votes(const PointList& contour)
{
    SideVotes v;
    for (auto it = std::next(contour.begin()); it != contour.end(); ++it) {
        const tl::cl_point& a = *std::prev(it);
        const tl::cl_point& b = *it;
        Point d(double(b.x) - a.x, double(b.y) - a.y, 0.0);
        // Two points above each other have no XY direction and cannot vote.
        if (!d.Normalize()) continue;
        const Point s = MatSideTracer::SideVector(static_cast<int>(b.flags.kind));
        const double cross = d.x * s.y - d.y * s.x;
        // With both vectors of length one this is the sine of the angle between them, so steps
        // within about 11.5 degrees of the side axis are left out. There a small deviation could
        // flip the sign.
        if (std::abs(cross) < 0.2) continue;
        (cross > 0 ? v.left : v.right) += 1;
    }
    return v;
}

TEST(MatSideTracer, SlicedNetsGiveClosedLoopsWithTheMaterialOnOneSide)
{
    const setup_fixture::PocketPart part;
    struct Case
    {
        std::string name;
        droptest::Mesh mesh;
        tl::Bounds stock;
        double z;
        // Loops expected, each with the material inside (true) or outside.
        std::vector<bool> materialInside;
    };
    // The pocket wall gives a loop with the material outside and the island one with the material
    // inside, hence two entries. Their order does not matter, as both lists are sorted before the
    // comparison.
    const std::vector<Case> cases = {
        {"sphere",
         droptest::SphereMesh(Point(0, 0, 0), 10.0, 24, 48),
         tl::Bounds(Point(-15, -15, 0), Point(15, 15, 10)),
         5.0,
         {true}},
        {"cone",
         droptest::ConeMesh(Point(0, 0, 0), 10.0, 12.0, 48),
         tl::Bounds(Point(-15, -15, 0), Point(15, 15, 12)),
         4.0,
         {true}},
        {"box",
         droptest::BoxMesh(Point(-8, -5, 0), Point(8, 5, 6)),
         tl::Bounds(Point(-14, -11, 0), Point(14, 11, 6)),
         3.0,
         {true}},
        {"pocket with an island", setup_fixture::PocketIslandMesh(part), part.block, 11.0, {false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SlicedNet sliced = Slice(c.mesh, c.stock, 3.0, c.z, 0.4);
        // The count and the positions must be taken before Trace, which empties the list.
        const std::size_t inputCount = sliced.points.size();
        ASSERT_GT(inputCount, 50u);
        std::set<Key> input;
        for (const tl::cl_point& p : sliced.points) input.insert(KeyOf(p));

        // The link distance is the diagonal of a square with the net's step as its side, plus ten
        // percent: for a step of 0.4 the diagonal is 0.566 and J about 0.622.
        const double J = 1.1 * std::sqrt(2.0) * sliced.step + 1e-8;
        ContourList contours;
        MatSideTracer tracer;
        // The result is not checked, since a few stray points may stay alone on a real slice.
        tracer.Trace(sliced.points, contours, J);
        EXPECT_TRUE(sliced.points.empty());

        // Every output point is an input point and none comes out twice.
        std::set<Key> output;
        std::size_t outputCount = 0;
        for (const PointList& contour : contours)
            for (const tl::cl_point& p : contour) {
                EXPECT_TRUE(input.count(KeyOf(p)));
                // The insertion fails for a position that is already in the set, which exposes a
                // point put out twice.
                EXPECT_TRUE(output.insert(KeyOf(p)).second);
                ++outputCount;
            }
        EXPECT_GE(outputCount, inputCount * 8 / 10) << "most points are traced, few passed over";

        // Contours under 20 points are not counted as loops, though the checks above cover them.
        // The pointers refer into contours, which must stay unchanged from here on.
        std::vector<const PointList*> loops;
        for (const PointList& contour : contours)
            if (contour.size() >= 20) loops.push_back(&contour);
        ASSERT_EQ(loops.size(), c.materialInside.size());
        std::vector<bool> inside;
        for (const PointList* loop : loops) {
            // Neighbours within the distance, the ends meet again, no repeat.
            for (auto it = std::next(loop->begin()); it != loop->end(); ++it) {
                const double dx = double(it->x) - std::prev(it)->x, dy = double(it->y) - std::prev(it)->y;
                EXPECT_LE(dx * dx + dy * dy, J * J * (1 + 1e-6));
            }
            // The gap between the ends may be wider than one link, up to 3 * J or about 1.87, but
            // the first point must not be repeated at the end.
            EXPECT_LT(Point(loop->front()).DistanceXY(Point(loop->back())), 3 * J);
            EXPECT_TRUE(Point(loop->front()).Differs(Point(loop->back())));

            const SideVotes v = Votes(*loop);
            // Votes on both sides would mean that the contour changed over to the other side of
            // the material on its way.
            EXPECT_TRUE(v.left == 0 || v.right == 0) << v.left << " left, " << v.right << " right";
            // A clockwise loop with the material on its right has it inside as well: both sides of
            // the comparison below are then false, hence equal.
            const bool left = v.left > v.right;
            // Material on the left of a counter-clockwise loop lies inside it.
            inside.push_back(left == (Orientation(*loop) > 0));
        }
        std::vector<bool> expected = c.materialInside;
        std::sort(expected.begin(), expected.end());
        std::sort(inside.begin(), inside.end());
        EXPECT_EQ(inside, expected);
    }
}

} // namespace
