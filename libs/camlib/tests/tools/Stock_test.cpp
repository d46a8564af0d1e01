/*
 * Checks a rectangular stock block from its two corners to the forms other code takes from it:
 * triangles, bounds, a CL record line and JSON. Make sorts the corners, and a frame passed to a
 * query gives the result in that frame's coordinates without moving the block. Moving and scaling
 * return new blocks, whereas SetCenter changes the block it is called on. Unit arguments are 0 for
 * inches and 1 for millimetres. Many tests compare blocks through Equals, so they rely on its
 * tolerance, which has a test of its own.
 */
#include "camlib/tools/Stock.h"

#include "tl/core/Exception.h"

#include "core/test_locale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// A tolerance of 0.0 demands equal coordinates.
void ExpectNear(const Point& actual, const Point& expected, double tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

Point Centroid(const CFace2& f)
{
    return (Point(f[0]) + Point(f[1]) + Point(f[2])) / 3.0;
}

TEST(StockTest, BlockHasTwelveOutwardTrianglesTopFirst)
{
    // The larger corner comes first on purpose: the bounds checked at the end must still run from
    // 0 to 20.
    const auto stock = CRectStock::Make(Point(20, 20, 20), Point(0, 0, 0));
    const std::vector<CFace2> faces = stock->GetTriangles(CTransform());
    ASSERT_EQ(faces.size(), 12u);
    // The two triangles of the top side must stay first in the list.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        for (int v = 0; v < 3; ++v) EXPECT_EQ(faces[i][v].z, 20.0f);
        ExpectNear(Point(faces[i].Normal()), Point(0, 0, 1), 0.0);
    }

    // Every face of the cube: a unit normal pointing away from the centre,
    // agreeing with the vertex order, with the triangle on the cube's surface.
    const Point centre(10, 10, 10);
    // The summed area shows that the triangles cover the cube once: a missing or doubled one would
    // shift the total by 200.
    double area = 0.0;
    for (size_t i = 0; i < faces.size(); ++i) {
        SCOPED_TRACE(i);
        const Point n(faces[i].Normal());
        EXPECT_NEAR(n.Length(), 1.0, 1e-6);
        // Projected on the unit normal, the way from the centre to the triangle is the distance to
        // its plane: 10, half of the edge of 20. An inward normal would give -10.
        EXPECT_NEAR((Centroid(faces[i]) - centre).Dot(n), 10.0, 1e-4);
        EXPECT_TRUE(faces[i].CheckOrder());
        // The cross product's length is twice the triangle's area, here 400 / 2 = 200, and twelve
        // of these make 2400.
        area += (Point(faces[i][1]) - Point(faces[i][0]))
                    .Cross(Point(faces[i][2]) - Point(faces[i][0]))
                    .Length() /
                2;
    }
    EXPECT_NEAR(area, 6 * 20 * 20, 1e-6);

    const tl::Bounds box = stock->GetBounds();
    ASSERT_TRUE(box.IsValid());
    ExpectNear(box.GetMin(), Point(0, 0, 0), 0.0);
    ExpectNear(box.GetMax(), Point(20, 20, 20), 0.0);
}

TEST(StockTest, TrianglesAndBoundsInAFrame)
{
    CTransform frame;
    frame.SetRotation(Point(0, 0, 1), M_PI / 2);
    frame.SetOrigin(Point(5, -3, 2));
    const auto stock = CRectStock::Make(Point(0, 0, 0), Point(4, 2, 1));

    tl::Bounds expected;
    for (int corner = 0; corner < 8; ++corner) {
        // Each bit of the counter picks the low or high end of one axis: corner 5 is binary 101
        // and gives (4, 0, 1). ApplyInverse takes the point from world into frame coordinates,
        // which is what GetBounds(frame) must match.
        const Point p((corner & 1) ? 4 : 0, (corner & 2) ? 2 : 0, (corner & 4) ? 1 : 0);
        expected.Extend(frame.ApplyInverse(p));
    }
    const tl::Bounds box = stock->GetBounds(frame);
    ASSERT_TRUE(box.IsValid());
    ExpectNear(box.GetMin(), expected.GetMin(), 1e-5);
    ExpectNear(box.GetMax(), expected.GetMax(), 1e-5);

    // A rigid frame keeps the triangles outward facing.
    const Point centre = (expected.GetMin() + expected.GetMax()) / 2.0;
    // The block is convex, so an outward normal has a positive product with the way from the
    // centre to its triangle. Only the sign is tested, since the distance differs from side to
    // side.
    for (const CFace2& f : stock->GetTriangles(frame))
        EXPECT_GT((Centroid(f) - centre).Dot(Point(f.Normal())), 0.0);
}

TEST(StockTest, FlatOrCollapsedBlocksHaveNoTriangles)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* name;
        Point a;
        Point b;
    };
    // Floats near 1000 are about 6e-5 apart and near 5000 about 5e-4, so the extra 1e-7 and 1e-6
    // round away although both exceed 1e-8.
    const std::vector<Case> cases = {
        {"zero height", {0, 0, 5}, {10, 10, 5}},
        {"zero width", {3, 0, 0}, {3, 10, 10}},
        {"height below 1e-8", {0, 0, 0}, {10, 10, 5e-9}},
        // Sizes the double test lets through that vanish in single precision.
        {"height below float resolution", {0, 0, 1000}, {10, 10, 1000 + 1e-7}},
        {"width below float resolution", {5000, 0, 0}, {5000 + 1e-6, 10, 10}},
        {"NaN corner", {0, 0, 0}, {10, nan, 10}},
        {"infinite corner", {0, 0, 0}, {10, 10, std::numeric_limits<double>::infinity()}},
    };
    CProgramZero zero;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto stock = CRectStock::Make(c.a, c.b);
        EXPECT_TRUE(stock->GetTriangles(CTransform()).empty());
        EXPECT_FALSE(stock->GetBounds().IsValid());
        // With no triangles there is no vertex that could reach the level, so the answer is true
        // even for a level far under the block's corners.
        EXPECT_TRUE(stock->IsBelow(-1e9, zero));
    }

    // An invalid box gives the block at the origin with no size.
    const CRectStock fromEmpty{tl::Bounds()};
    EXPECT_TRUE(fromEmpty.GetTriangles(CTransform()).empty());
    EXPECT_TRUE(fromEmpty.Equals(CRectStock::Make(Point(), Point())));
}

TEST(StockTest, CLRecordUsesPointWhateverTheLocale)
{
    // Commas separate the record's fields, so a decimal comma would split each number in two.
    tl::test::ScopedCommaLocale guard;
    ASSERT_TRUE(guard.active());

    CTransform shifted;
    shifted.SetOrigin(Point(5, 5, 0));
    struct Case
    {
        const char* name;
        Point a;
        Point b;
        CTransform frame;
        // Unit of the block's corners, then the unit wanted in the record.
        int from;
        int to;
        std::string line;
    };
    // After the name come the three sizes and then the negated minimum corner. For the inch block
    // from -10 to 10 in x that is 20 * 25.4 = 508 and 10 * 25.4 = 254. Negating a minimum of 0.0
    // gives a negative zero, printed as -0.000. In the shifted frame the minimum x is 0 - 5, hence
    // 5.000.
    const std::vector<Case> cases = {
        {"millimetres, zero minimum written negative",
         {0, 0, 0},
         {20, 10, 5},
         CTransform(),
         1,
         1,
         "STOCK/BLOCK, 20.000, 10.000, 5.000, -0.000, -0.000, -0.000"},
        {"inch to millimetre",
         {-10, -5, -2},
         {10, 5, 0},
         CTransform(),
         0,
         1,
         "STOCK/BLOCK, 508.000, 254.000, 50.800, 254.000, 127.000, 50.800"},
        {"millimetre to inch",
         {0, 0, -12.7},
         {25.4, 50.8, 0},
         CTransform(),
         1,
         0,
         "STOCK/BLOCK, 1.000, 2.000, 0.500, -0.000, -0.000, 0.500"},
        {"in a shifted frame",
         {0, 0, 0},
         {20, 10, 5},
         shifted,
         1,
         1,
         "STOCK/BLOCK, 20.000, 10.000, 5.000, 5.000, 5.000, -0.000"},
        {"rounded to three decimals",
         {0, 0, 0},
         {1.23456, 0.0005, 1234.5678},
         CTransform(),
         1,
         1,
         "STOCK/BLOCK, 1.235, 0.001, 1234.568, -0.000, -0.000, -0.000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CRectStock::Make(c.a, c.b)->GetCLRecord(c.frame, c.from, c.to), c.line);
    }
}

TEST(StockTest, JsonFormHoldsMillimetreCorners)
{
    const auto stock = CRectStock::Make(Point(0, 0, 0), Point(1, 1, 1));
    struct Case
    {
        const char* name;
        int unit;
        double max;
        bool mm;
    };
    // The corners are scaled to millimetres in an inch job too, so 1 becomes 25.4; UNITS_MM tells
    // the job's unit, not the unit of the corners.
    const std::vector<Case> cases = {
        {"inch job", 0, 25.4, false},
        {"millimetre job", 1, 1.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const json_value json = stock->ToJson(c.unit);
        EXPECT_EQ(json.member_count(), 3);
        Point max;
        ASSERT_TRUE(json.get("MAX").get_point(max));
        ExpectNear(max, Point(c.max, c.max, c.max), 0.0);
        // Starts as the opposite of the expected value, so a read that leaves it untouched fails
        // the test.
        bool mm = !c.mm;
        ASSERT_TRUE(json.get("UNITS_MM").get_bool(mm, false));
        EXPECT_EQ(mm, c.mm);
    }
}

TEST(StockTest, JsonRoundTripsUnderCommaLocale)
{
    tl::test::ScopedCommaLocale guard;
    ASSERT_TRUE(guard.active());
    const auto stock = CRectStock::Make(Point(-0.1, 2.5, -3.25), Point(120.7, 80.3, 0.1));

    // The description object's form, back through text, in an inch job.
    std::string text;
    ASSERT_TRUE(stock->ToJson(0).write(text));
    json_value parsed;
    ASSERT_TRUE(parsed.parse(text)) << text;
    Point min;
    Point max;
    bool mm = true;
    ASSERT_TRUE(parsed.get("MIN").get_point(min));
    ASSERT_TRUE(parsed.get("MAX").get_point(max));
    ASSERT_TRUE(parsed.get("UNITS_MM").get_bool(mm, false));
    EXPECT_FALSE(mm);
    // The corners come back in millimetres whatever the flag says, so an inch job has to divide by
    // 25.4 before rebuilding the block.
    EXPECT_TRUE(stock->CreateFromBox(tl::Bounds(min / 25.4, max / 25.4))->Equals(stock));

    // The job file's form: the stock's box, rebuilt with CreateFromBox.
    json_value node;
    // Unlike ToJson, this form applies no unit factor, so the box read back is used as it is.
    tl::Bounds box = stock->GetBounds();
    node.serialize(0, box);
    std::string boxText;
    ASSERT_TRUE(node.write(boxText));
    json_value boxParsed;
    ASSERT_TRUE(boxParsed.parse(boxText));
    tl::Bounds read;
    ASSERT_TRUE(boxParsed.serialize(1, read));
    EXPECT_TRUE(stock->CreateFromBox(read)->Equals(stock));
}

TEST(StockTest, EqualsWithinTheNearTolerance)
{
    const auto base = CRectStock::Make(Point(0, 0, 0), Point(10, 20, 30));
    struct Case
    {
        const char* name;
        Point min;
        Point max;
        bool equal;
    };
    // The cases place the tolerance between 1e-6, still equal, and 1e-4, already different.
    const std::vector<Case> cases = {
        {"same", {0, 0, 0}, {10, 20, 30}, true},
        {"corners given swapped", {10, 20, 30}, {0, 0, 0}, true},
        {"1e-6 off on one axis", {0, 0, 1e-6}, {10, 20, 30}, true},
        {"1e-4 off on one axis", {0, 0, 0}, {10, 20.0001, 30}, false},
        {"moved", {1, 0, 0}, {11, 20, 30}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(base->Equals(CRectStock::Make(c.min, c.max)), c.equal);
    }
    EXPECT_FALSE(base->Equals(nullptr));
}

TEST(StockTest, MovingAndScalingGiveNewBlocks)
{
    const auto stock = CRectStock::Make(Point(0, 0, 5), Point(10, 4, 8));
    const tl::Bounds part(Point(100, 100, 0), Point(120, 140, 10));
    struct Case
    {
        const char* name;
        std::shared_ptr<CStock> result;
        Point min;
        Point max;
    };
    // The block's centre is (5, 2, 6.5). Doubling x about it widens the half size from 5 to 10,
    // giving -5 to 15, and scaling z by -1 about the origin turns 5 to 8 into -8 to -5. Centring
    // on the part moves the centre to (110, 120, 5) with the size kept. Placing below a box
    // changes z alone: the bottom lands at -2, 2 under the box's bottom, and the height of 3 puts
    // the top at 1.
    const std::vector<Case> cases = {
        {"translate", stock->Translate(Point(1, -2, 3)), {1, -2, 8}, {11, 2, 11}},
        {"scale about the centre", stock->ScaleAboutCenter(2, 0.5, 1), {-5, 1, 5}, {15, 3, 8}},
        {"mirroring scale keeps the corners sorted",
         stock->ScaleAboutCenter(-1, 1, 1),
         {0, 0, 5},
         {10, 4, 8}},
        {"scale about the origin", stock->Scale(2, 3, -1), {0, 0, -8}, {20, 12, -5}},
        {"centre on a box", stock->CenterOn(part), {105, 118, 3.5}, {115, 122, 6.5}},
        {"place below a box",
         stock->PlaceBelow(tl::Bounds(Point(50, 50, 0), Point(60, 60, 1)), 2),
         {0, 0, -2},
         {10, 4, 1}},
        {"fill a box", stock->CreateFromBox(part), {100, 100, 0}, {120, 140, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.result->Equals(CRectStock::Make(c.min, c.max)));
    }
    // The original never changes.
    EXPECT_TRUE(stock->Equals(CRectStock::Make(Point(0, 0, 5), Point(10, 4, 8))));
}

TEST(StockTest, IsBelowTestsEveryVertexInTheProgramZeroFrame)
{
    const CProgramZero identity;
    // The comparison is strict: a top exactly at the level is not below it.
    EXPECT_FALSE(CRectStock::Make(Point(0, 0, 0), Point(10, 10, 5))->IsBelow(5, identity));
    EXPECT_TRUE(CRectStock::Make(Point(0, 0, 0), Point(10, 10, 4.999))->IsBelow(5, identity));

    // With program zero on the block's top, its top is at z 0 in that frame.
    const CProgramZero onTop = CProgramZero::FromOrigin(Point(0, 0, 5));
    const auto block = CRectStock::Make(Point(0, 0, 0), Point(10, 10, 5));
    EXPECT_TRUE(block->IsBelow(0.001, onTop));
    EXPECT_FALSE(block->IsBelow(0, onTop));
}

TEST(StockTest, RectangleHelpers)
{
    CRectStock block(tl::Bounds(Point(0, 0, 0), Point(10, 4, 2)));
    EXPECT_EQ(block.GetSizeX(), 10.0);
    EXPECT_EQ(block.GetSizeY(), 4.0);
    EXPECT_EQ(block.GetSizeZ(), 2.0);

    struct Case
    {
        const char* name;
        double x;
        double y;
        double z;
    };
    // Points on the edge count as inside and give the top, 2. Outside, the result is 0, which is
    // also this block's bottom.
    const std::vector<Case> cases = {
        {"inside", 5, 2, 2},
        {"on the edge", 10, 0, 2},
        {"outside in x", 10.001, 2, 0},
        {"outside in y", 5, -0.001, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(block.GetTopZ(c.x, c.y), c.z);
    }

    // The size stays and only the position changes: half sizes 5, 2 and 1 around (100, 50, -1)
    // give the corners below.
    block.SetCenter(Point(100, 50, -1));
    EXPECT_TRUE(block.Equals(CRectStock::Make(Point(95, 48, -2), Point(105, 52, 0))));
    ExpectNear(block.GetCenter(), Point(100, 50, -1), 0.0);
}

TEST(StockTest, DescriptionIsNotImplemented)
{
    const auto stock = CRectStock::Make(Point(0, 0, 0), Point(1, 1, 1));
    // Caught by hand because the message is checked as well as the type.
    try {
        (void)stock->Description();
        // Reached only when Description returns normally.
        FAIL() << "no exception";
    } catch (const tl::Exception& e) {
        EXPECT_EQ(e.message, "CStock::Description Not Implemented");
    }
}

} // namespace
