/*
 * Checks a polygon region stored as integer paths, together with the free functions that convert
 * between those paths and polylines. Outlines are built in model units and enter through a
 * constructor or Add, which scale them by 1000. The tests then combine, offset, clean or clip the
 * region and read it back as path counts, signed areas or polylines. Areas come back in square
 * path units, so many checks divide by 1e6 to compare in square model units. Case tables run in
 * loops, with SCOPED_TRACE naming the row that failed.
 */
#include "tl/geometry/clipper_poly2.h"

#include "tl/geometry/coordinate_limits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

using ClipperLib::IntPoint;
using ClipperLib::Path;

namespace {

// Axis-aligned square with its lower-left corner at (x, y), counter-clockwise
// unless `cw`, not closed.
CPolyline Square(double x, double y, double size, bool cw = false, double z = 0.0)
{
    CPolyline p;
    p.Add(x, y, z).Add(x + size, y, z).Add(x + size, y + size, z).Add(x, y + size, z);
    // Reversal also changes the starting vertex: the clockwise square begins at (x, y + size), not
    // (x, y). Checks that index into a converted clockwise square depend on this.
    if (cw) p.Reverse();
    return p;
}

CPolyline2d Square2d(double x, double y, double size)
{
    return CPolyline2d(Square(x, y, size));
}

// The points are taken exactly as listed, so callers can pass repeated vertices, zero-width
// bridges and self-crossing outlines on purpose.
CPolyline Poly(const std::vector<Point2d>& pts)
{
    CPolyline p;
    for (const Point2d& q : pts) p.AddPoint(q.x, q.y, 0.0);
    return p;
}

// A star-shaped simple polygon about (cx, cy): n vertices at increasing angles
// with random radii in [rMin, rMax].
CPolyline RandomStar(std::mt19937& rng, int n, double rMin, double rMax)
{
    std::uniform_real_distribution<double> radius(rMin, rMax);
    CPolyline p;
    for (int i = 0; i < n; ++i) {
        // i / n stays below 1, so the angles rise strictly and never come back to the start. With
        // a positive rMin and n of at least 3, each edge keeps to its own wedge, which is why
        // random radii cannot make the outline cross itself.
        const double a = 2.0 * std::numbers::pi * i / n;
        const double r = radius(rng);
        p.AddPoint(50.0 + r * std::cos(a), 50.0 + r * std::sin(a), 0.0);
    }
    return p;
}

} // namespace

// The sign of a path's area records its role: positive for an outer boundary, negative for a hole.
// Add reverses a path whose winding disagrees with the hole flag, so the input's direction does
// not matter.
TEST(ClipperPoly2, AddOrientsOuterPathsPositiveAndHolesNegative)
{
    struct Case
    {
        std::string name;
        CPolyline polyline;
        bool hole;
        double area;
    };
    // A side of 10 becomes 10000 path units, hence 10000 * 10000 = 1e8. These values are whole
    // numbers that a double holds exactly, so the areas are compared without a tolerance.
    const std::vector<Case> cases = {
        {"clockwise outer is reversed", Square(0, 0, 10, true), false, 1e8},
        {"counter-clockwise outer is kept", Square(0, 0, 10), false, 1e8},
        {"counter-clockwise hole is reversed", Square(0, 0, 10), true, -1e8},
        {"clockwise hole is kept", Square(0, 0, 10, true), true, -1e8},
        {"a line has no area and counts as outer", Poly({{0, 0}, {5, 0}}), false, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clipper_poly2 region;
        EXPECT_TRUE(region.Add(c.polyline, c.hole));
        EXPECT_EQ(region.Size(), 1);
        EXPECT_EQ(region.Area(), c.area);
        EXPECT_EQ(region.PathArea(0), c.area);
        CPolyline back;
        // Primed with the opposite of the expected value, so the check below passes only if
        // GetPolyline really writes the flag.
        bool hole = !c.hole;
        ASSERT_TRUE(region.GetPolyline(0, back, hole));
        EXPECT_EQ(hole, c.hole);
    }
    // Without a hole argument the 2-D overload adds an outer path, so the clockwise square is
    // flipped and its area comes out positive.
    clipper_poly2 twoD;
    twoD.Add(CPolyline2d(Square(0, 0, 10, true)));
    EXPECT_EQ(twoD.Area(), 1e8);
}

TEST(ClipperPoly2, CoordinatesAreTruncatedTowardZero)
{
    struct Case
    {
        std::string name;
        double value;
        ClipperLib::cInt scaled;
    };
    // After scaling, 0.0019 is 1.9 and becomes 1, while -0.0019 is -1.9 and becomes -1; rounding
    // down would give -2. Likewise 2.0005 is 2000.5 and becomes 2000.
    const std::vector<Case> cases = {
        {"small positive", 0.0019, 1},
        {"small negative", -0.0019, -1},
        {"half a unit is not rounded up", 2.0005, 2000},
        {"negative half unit", -2.0005, -2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPolyline p;
        p.AddPoint(c.value, c.value, c.value);
        const Path path = ToClipperPath(p);
        ASSERT_EQ(path.size(), 1u);
        EXPECT_EQ(path[0].X, c.scaled);
        EXPECT_EQ(path[0].Y, c.scaled);
        EXPECT_EQ(path[0].Z, c.scaled);
        // The expected value passes through float before it is scaled, because the float nearest
        // to 0.0019 is a different number from the double.
        const Path scaled = ToClipperPath(CPolylinef(p), 1000.0);
        EXPECT_EQ(scaled[0].X,
                  static_cast<ClipperLib::cInt>(static_cast<double>(static_cast<float>(c.value)) * 1000.0));
    }

    // Reading back and adding again can lose one unit: 4.095 * 1000 is just
    // below 4095 in double arithmetic.
    const clipper_poly2 region(Path{{4095, 0, 0}, {8000, 0, 0}, {8000, 4095, 0}});
    // GetOuters shows the loss: the stored 4095 is read as 4.095, scaled to slightly under 4095
    // and cut to 4094. The path is already counter-clockwise, so its vertices keep their order and
    // indices 0 and 2 below still name the same corners.
    const clipper_poly2 outers = region.GetOuters();
    ASSERT_EQ(outers.Size(), 1);
    EXPECT_EQ(outers.GetPaths()[0][0].X, 4094);
    EXPECT_EQ(outers.GetPaths()[0][2].Y, 4094);
}

TEST(ClipperPoly2, GetPolylineClosesAndReportsBadIndices)
{
    CPolyline closed = Square(0, 0, 10);
    closed.Close();
    // A closing vertex in the input is stored like any other, giving five points here, and
    // GetPolyline appends another without looking for one already present.
    const clipper_poly2 stored(closed);
    CPolyline out;
    ASSERT_TRUE(stored.GetPolyline(0, out));
    EXPECT_EQ(out.Size(), 6) << "the stored closing vertex plus the appended one";

    // A boolean operation rebuilds the paths and drops the duplicate end point, leaving four
    // vertices plus the one appended on reading.
    const clipper_poly2 united = clipper_poly2().Union(stored);
    ASSERT_EQ(united.Size(), 1);
    ASSERT_TRUE(united.GetPolyline(0, out));
    EXPECT_EQ(out.Size(), 5);
    EXPECT_EQ(out.Front(), out.Back());

    CPolyline2d out2;
    // Closing needs at least three points: the two-point path comes back as 2 points, the triangle
    // as 3 + 1 = 4.
    ASSERT_TRUE(clipper_poly2(Path{{0, 0}, {1000, 0}}).GetPolyline(0, out2));
    EXPECT_EQ(out2.Size(), 2);
    ASSERT_TRUE(clipper_poly2(Path{{0, 0}, {1000, 0}, {0, 1000}}).GetPolyline(0, out2));
    EXPECT_EQ(out2.Size(), 4);
    EXPECT_EQ(out2[1], Point2d(1, 0));

    // A bad index returns false and leaves both the polyline and the hole flag as they were,
    // whether it is one past the end or negative. PathArea has no such result and answers 0
    // instead.
    CPolyline untouched = Square(5, 5, 1);
    bool hole = true;
    EXPECT_FALSE(stored.GetPolyline(1, untouched, hole));
    EXPECT_FALSE(stored.GetPolyline(-1, untouched));
    EXPECT_EQ(untouched.Size(), 4);
    EXPECT_TRUE(hole);
    EXPECT_EQ(stored.PathArea(3), 0.0);

    int count = 0;
    // Iterating the region yields closed 2-D polylines, the same five points that GetPolyline
    // gives.
    for (const CPolyline2d& p : united) {
        EXPECT_EQ(p.Size(), 5);
        ++count;
    }
    EXPECT_EQ(count, 1);
}

TEST(ClipperPoly2, InputVerticesKeepZAndIntersectionsGetZero)
{
    clipper_poly2 region;
    region = region.Union(clipper_poly2(Square(0, 0, 10, false, 2.5)));
    region = region.Union(clipper_poly2(Square(5, 5, 10, false, 2.5)));
    ASSERT_EQ(region.Size(), 1);
    CPolyline out;
    bool hole = true;
    ASSERT_TRUE(region.GetPolyline(0, out, hole));
    EXPECT_FALSE(hole);
    int crossings = 0;
    // Stops before the closing vertex, which repeats the first one and could otherwise count a
    // crossing twice.
    for (int i = 0; i + 1 < out.Size(); ++i) {
        const Point p = out[i];
        // The squares span 0..10 and 5..15 on both axes, so their outlines cross at (10, 5) and
        // (5, 10). Both points lie on whole path units, which makes the exact comparison valid.
        const bool crossing = (p.x == 10 && p.y == 5) || (p.x == 5 && p.y == 10);
        SCOPED_TRACE(i);
        EXPECT_EQ(p.z, crossing ? 0.0 : 2.5);
        crossings += crossing ? 1 : 0;
    }
    EXPECT_EQ(crossings, 2);

    // The overload without a hole flag does not carry heights over: the same path now reads back
    // with z = 0 throughout.
    ASSERT_TRUE(region.GetPolyline(0, out));
    for (int i = 0; i < out.Size(); ++i) EXPECT_EQ(out[i].z, 0.0);
}

TEST(ClipperPoly2, Booleans)
{
    const clipper_poly2 a(Square(0, 0, 10));
    const clipper_poly2 b(Square(5, 0, 10));
    const clipper_poly2 empty;
    struct Case
    {
        std::string name;
        clipper_poly2 result;
        int paths;
        double area; // square model units
    };
    // a covers x from 0 to 10 and b from 5 to 15, both 10 high: the overlap is 5 * 10 = 50, the
    // union 15 * 10 = 150, and xor leaves two strips of 50. Cutting the 2 x 2 hole gives 100 - 4 =
    // 96 in two paths, because the hole's area is negative. In the last row the two squares sit in
    // one region, where the area covered twice counts as outside, so a union with nothing gives
    // the xor result.
    const std::vector<Case> cases = {
        {"union", a.Union(b), 1, 150},
        {"intersection", a.Intersection(b), 1, 50},
        {"difference", a.Difference(b), 1, 50},
        {"xor", a.Xor(b), 2, 100},
        {"static union of polylines", clipper_poly2::Union(Square(0, 0, 10), Square(5, 0, 10)), 1, 150},
        {"static intersection 2-D", clipper_poly2::Intersection(Square2d(0, 0, 10), Square2d(5, 0, 10)), 1,
         50},
        {"union into an empty region", empty.Union(a), 1, 100},
        {"intersection with an empty region", a.Intersection(empty), 0, 0},
        {"a hole cut by difference", a.Difference(clipper_poly2(Square(2, 2, 2))), 2, 96},
        {"paths of one region cancel even-odd",
         [] {
             clipper_poly2 r(Square(0, 0, 10));
             r.Add(Square(5, 0, 10));
             return r.Union(clipper_poly2());
         }(),
         2, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result.Size(), c.paths);
        EXPECT_NEAR(c.result.Area() / 1e6, c.area, 1e-9);
    }
}

TEST(ClipperPoly2, ContainmentTests)
{
    const clipper_poly2 big(Square(0, 0, 10));
    const clipper_poly2 inner(Square(2, 2, 3));
    // Spans 8..13 on both axes, sharing only a 2 x 2 corner with the big square: enough for
    // Intersects, too little for Contains.
    const clipper_poly2 overlapping(Square(8, 8, 5));
    const clipper_poly2 apart(Square(20, 0, 5));
    const clipper_poly2 empty;

    EXPECT_TRUE(big.Contains(big));
    EXPECT_TRUE(big.Contains(inner));
    EXPECT_FALSE(inner.Contains(big));
    EXPECT_FALSE(big.Contains(overlapping));
    // An empty region is contained in any region, itself included, yet intersects none, so
    // Contains being true does not imply Intersects.
    EXPECT_TRUE(big.Contains(empty));
    EXPECT_TRUE(empty.Contains(empty));
    EXPECT_FALSE(empty.Contains(inner));

    EXPECT_TRUE(big.Intersects(overlapping));
    EXPECT_TRUE(big.Intersects(inner));
    EXPECT_FALSE(big.Intersects(apart));
    EXPECT_FALSE(empty.Intersects(big));
    EXPECT_FALSE(big.Intersects(empty));

    // The constructor turns the clockwise square around, so both operands describe the same
    // region.
    EXPECT_TRUE(big.IsEqual(clipper_poly2(Square(0, 0, 10, true))));
    EXPECT_FALSE(big.IsEqual(inner));
}

TEST(ClipperPoly2, RelationCodesOfTwoOutlines)
{
    struct Case
    {
        std::string name;
        CPolyline a;
        CPolyline b;
        bool boxTest;
        int code;
    };
    // An empty outline gives 1, disjoint, and not 3, although Contains accepts an empty region.
    // The flat outline lies inside the square, but its box has no height at y = 5, so the box test
    // reports 1. The self-crossing outline's two lobes have opposite signs and sum to zero area;
    // it still gets a code.
    const std::vector<Case> cases = {
        {"identical", Square(0, 0, 10), Square(0, 0, 10, true), false, 4},
        {"a contains b", Square(0, 0, 10), Square(2, 2, 3), false, 3},
        {"b contains a", Square(2, 2, 3), Square(0, 0, 10), false, 2},
        {"overlapping", Square(0, 0, 10), Square(5, 5, 10), false, 0},
        {"disjoint", Square(0, 0, 10), Square(20, 0, 10), false, 1},
        {"disjoint with the box test", Square(0, 0, 10), Square(20, 0, 10), true, 1},
        {"nested with the box test", Square(0, 0, 10), Square(2, 2, 3), true, 3},
        {"flat box never overlaps", Square(0, 0, 10), Poly({{1, 5}, {8, 5}, {4, 5}}), true, 1},
        {"empty", Square(0, 0, 10), CPolyline(), false, 1},
        {"self-crossing outline", Poly({{0, 0}, {10, 10}, {10, 0}, {0, 10}}), Square(20, 20, 1), false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(clipper_poly2::GetOrientation(c.a, c.b, c.boxTest), c.code);
        EXPECT_EQ(clipper_poly2::GetOrientation(CPolyline2d(c.a), CPolyline2d(c.b), c.boxTest), c.code);
    }
    EXPECT_EQ(clipper_poly2::GetOrientation(Path{}, ToClipperPath(Square(0, 0, 1))), 1);
}

TEST(ClipperPoly2, OffsetOfASquare)
{
    const clipper_poly2 square(Square(0, 0, 10));
    struct Case
    {
        std::string name;
        double d;
        int paths;
        double area; // square model units
        double tolerance;
    };
    // Growing by 1 gives a 12 x 12 square of 144; each 1 x 1 corner is replaced by a quarter
    // circle, so 4 is taken off and pi added, about 139.14. The arcs are made of chords, hence the
    // wider tolerance of 0.01.
    const double roundedCorners = 144.0 - 4.0 + std::numbers::pi;
    // For -0.9995 the distance is -999.5 path units and becomes -999, so the side is 10000 - 2 *
    // 999 = 8002, or 8.002. Rounding to -1000 would give 64 instead. The -5.5 row passes the half
    // width of 5, and nothing remains.
    const std::vector<Case> cases = {
        {"inward keeps square corners", -1.0, 1, 64.0, 1e-9},
        {"outward rounds the corners", 1.0, 1, roundedCorners, 0.01},
        {"inward past the centre leaves nothing", -5.5, 0, 0.0, 1e-9},
        {"half a unit rounds up", -0.9995, 1, 8.002 * 8.002, 1e-9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const clipper_poly2 r = square.Offset(c.d);
        EXPECT_EQ(r.Size(), c.paths);
        EXPECT_NEAR(r.Area() / 1e6, c.area, c.tolerance);
    }

    // A hole shrinks when the region grows.
    clipper_poly2 ring(Square(0, 0, 10));
    ring.Add(Square(3, 3, 4), true);
    // The 4 x 4 hole loses 1 on each side and ends as 2 x 2, an area of -4.
    const clipper_poly2 grown = ring.Offset(1.0);
    ASSERT_EQ(grown.Size(), 2);
    // The order of the resulting paths is not relied on; the hole is found by its negative area.
    const double holeArea = grown.PathArea(0) < 0 ? grown.PathArea(0) : grown.PathArea(1);
    EXPECT_NEAR(holeArea / 1e6, -4.0, 1e-9);
}

// The sign convention is the reverse of Offset's: here a positive distance shrinks the outline and
// a negative one grows it.
TEST(ClipperPoly2, OffsetPolylineMovesInwardForPositiveDistances)
{
    CPolylinef square;
    square.AddPoint(0, 0, 3);
    square.AddPoint(10, 0, 2);
    square.AddPoint(10, 10, 4);
    square.AddPoint(0, 10, 3);
    square.AddPoint(0, 0, 3);

    std::vector<CPolylinef> loops(1);
    EXPECT_TRUE(clipper_poly2::OffsetPolyline(square, loops, 1.0));
    ASSERT_EQ(loops.size(), 2u) << "the output list is appended to";
    const CPolylinef& in = loops[1];
    ASSERT_EQ(in.Size(), 5);
    EXPECT_EQ(in.Front(), in.Back());
    const tl::Bounds box = in.GetBounds();
    // The corners have heights 3, 2 and 4, yet the result is flat at z = 2, the lowest of them.
    EXPECT_EQ(box.GetMin(), Point(1, 1, 2));
    EXPECT_EQ(box.GetMax(), Point(9, 9, 2));

    // An offset deeper than the half width of 5 is a success with no loops, so callers must look
    // at the list as well as the return value.
    std::vector<CPolylinef> none;
    EXPECT_TRUE(clipper_poly2::OffsetPolyline(square, none, 6.0));
    EXPECT_TRUE(none.empty());

    // Outward: every vertex of a rounded corner lies on the arc of radius 1
    // about the square's corner, within the arc tolerance plus the integer
    // resolution, and chord midpoints sag no more than that.
    std::vector<CPolyline2d> out;
    EXPECT_TRUE(clipper_poly2::OffsetPolyline(CPolyline2d(CPolyline(square)), out, -1.0));
    ASSERT_EQ(out.size(), 1u);
    const CPolyline2d& grown = out[0];
    EXPECT_EQ(grown.GetBounds2d(), Bounds2d(Point2d(-1, -1), Point2d(11, 11)));
    const double tolerance = 1.0 / 6000.0 + 0.001;
    int cornerPoints = 0;
    for (int i = 0; i + 1 < grown.Size(); ++i) {
        const Point2d p = grown[i], q = grown[i + 1];
        // Clamping gives the square's nearest point, so one check serves corners and straight
        // sides: (-0.6, -0.8) clamps to (0, 0) and (5, -1) to (5, 0), both at distance 1.
        const Point2d corner(std::clamp(p.x, 0.0, 10.0), std::clamp(p.y, 0.0, 10.0));
        EXPECT_NEAR(p.Distance(corner), 1.0, tolerance) << "vertex " << i;
        const Point2d mid = (p + q) / 2.0;
        const Point2d midCorner(std::clamp(mid.x, 0.0, 10.0), std::clamp(mid.y, 0.0, 10.0));
        EXPECT_NEAR(mid.Distance(midCorner), 1.0, tolerance) << "segment " << i;
        // With a radius of 1000 path units, a sag of 1/6 unit allows a step of about 0.0365
        // radians, or roughly 43 chords per quarter circle. The bound of 20 below leaves ample
        // room.
        if (p.x < 0 && p.y < 0) ++cornerPoints;
    }
    EXPECT_GT(cornerPoints, 20) << "an arc tolerance of 1/6 unit needs many corner vertices";
}

TEST(ClipperPoly2, InwardOffsetOfRandomPolygonsStaysInside)
{
    std::mt19937 rng(5);
    for (int trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE(trial);
        // The vertex count runs from 8 to 37, and the fixed seed makes a failing trial repeatable.
        const CPolyline outline = RandomStar(rng, 8 + trial % 30, 5.0, 30.0);
        const clipper_poly2 region(outline);
        // Distances run from 0.25 to 3.25 in steps of 0.5, below the smallest radius of 5.
        const double d = 0.25 + 0.5 * (trial % 7);

        // Both calls move inward, with opposite signs: Offset takes -d here and OffsetPolyline
        // takes d below.
        const clipper_poly2 shrunk = region.Offset(-d);
        EXPECT_TRUE(region.Contains(shrunk));
        EXPECT_LT(std::fabs(shrunk.Area()), std::fabs(region.Area()));

        std::vector<CPolyline2d> loops;
        clipper_poly2::OffsetPolyline(CPolyline2d(outline), loops, d);
        // A narrow spike can pinch off or vanish, so the number of loops is left open and each one
        // is checked by itself.
        for (const CPolyline2d& loop : loops) {
            EXPECT_TRUE(region.Contains(clipper_poly2(loop)));
            // The 0.002 is an allowance of two path units for vertices that had to land on the
            // integer grid.
            for (int i = 0; i < loop.Size(); ++i)
                EXPECT_GE(CPolyline2d(outline).Distance(loop[i]) + 0.002, d) << "vertex " << i;
        }
    }
}

TEST(ClipperPoly2, CleaningKeepsPartsByArea)
{
    // One outline around a 1 x 1 and a 3 x 1 rectangle joined by a bridge of
    // no width: cleaning and simplifying splits it into the two rectangles.
    const CPolyline twoParts =
        Poly({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {5, 0}, {8, 0}, {8, 1}, {5, 1}, {5, 0}});
    struct Case
    {
        std::string name;
        double minArea;
        int paths;
        double area;
    };
    // The parts measure 1 and 3 square units. A minimum of 1.0 keeps both for a total of 4, 1.5
    // leaves only the 3, and 5.0 rejects both and returns an empty region.
    const std::vector<Case> cases = {
        {"a part equal to the minimum is kept", 1.0, 2, 4.0},
        {"a smaller part is dropped", 1.5, 1, 3.0},
        {"all parts below the minimum", 5.0, 0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const clipper_poly2 r = clipper_poly2::CleanRegion(twoParts, c.minArea);
        EXPECT_EQ(r.Size(), c.paths);
        EXPECT_NEAR(r.Area() / 1e6, c.area, 1e-9);
    }
    // The area limit applies only when there are several parts: this square of 4 survives a
    // minimum of 100.
    const clipper_poly2 single = clipper_poly2::CleanRegion(Square(0, 0, 2), 100.0);
    EXPECT_EQ(single.Size(), 1) << "one part is returned whatever its area";

    const clipper_poly2 largest = clipper_poly2::LargestPart(twoParts);
    ASSERT_EQ(largest.Size(), 1);
    EXPECT_NEAR(largest.Area() / 1e6, 3.0, 1e-9);
}

TEST(ClipperPoly2, LargestPartOfAFigureEight)
{
    // Crossing at (2, 4/3): a left lobe of 2 and a right lobe of 8 square units.
    const CPolyline eight = Poly({{0, 0}, {6, 4}, {6, 0}, {0, 2}});
    // The crossing's y is 1333.33 path units and must land on an integer, so the lobe area below
    // is compared within 0.01.
    const clipper_poly2 simple = clipper_poly2::MakeSimple(eight);
    EXPECT_EQ(simple.Size(), 2);
    for (const clipper_poly2& r :
         {clipper_poly2::LargestPart(eight), clipper_poly2::LargestPart(CPolyline2d(eight))}) {
        ASSERT_EQ(r.Size(), 1);
        EXPECT_NEAR(r.Area() / 1e6, 8.0, 0.01);
    }

    // Equal lobes: the first path of the simplified result wins.
    const CPolyline even = Poly({{0, 0}, {6, 4}, {6, 0}, {0, 4}});
    // Repeats the cleaning and simplifying to learn which lobe comes first. Clean's result is its
    // return value, while Simplify changes the region in place.
    clipper_poly2 lobes = clipper_poly2(even).Clean();
    lobes.Simplify();
    ASSERT_EQ(lobes.Size(), 2);
    const clipper_poly2 first = clipper_poly2::LargestPart(even);
    ASSERT_EQ(first.Size(), 1);
    EXPECT_TRUE(first.IsEqual(clipper_poly2(lobes.GetPaths()[0])));
}

TEST(ClipperPoly2, ClipPolylineKeepsThePiecesInside)
{
    clipper_poly2 ring(Square(0, 0, 10));
    // The hole covers x 4..6 and y 0..2, so the line at y = 5 passes above it and the one at y = 1
    // runs through it.
    ring.Add(Square(4, 0, 2), true);
    CPolyline2d line;
    line.Add(-5, 5).Add(15, 5);
    std::vector<CPolyline2d> pieces = ring.ClipPolyline(line);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].Size(), 2);

    // Even-odd: the hole cuts the line in two.
    CPolyline2d low;
    low.Add(-5, 1).Add(15, 1);
    pieces = ring.ClipPolyline(low);
    ASSERT_EQ(pieces.size(), 2u);
    // The pieces cover x 0..4 and 6..10, so 4 + 4 = 8. Summing the lengths avoids depending on
    // their order.
    double length = 0.0;
    for (const CPolyline2d& p : pieces) {
        EXPECT_EQ(p.Size(), 2) << "pieces are not closed";
        length += p.Length();
    }
    EXPECT_NEAR(length, 8.0, 1e-9);
    EXPECT_TRUE(clipper_poly2().ClipPolyline(line).empty());
}

TEST(ClipperPoly2, CollinearAndDuplicateVertices)
{
    struct Case
    {
        std::string name;
        Path path;
        bool clean;
    };
    // Coordinates are raw path units here. The check wraps around, so a first vertex lying between
    // the last and second ones is caught. A spike passes although its three points share a line,
    // because the path turns back at (10, 0) instead of going on through it.
    const std::vector<Case> cases = {
        {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true},
        {"point on an edge", {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}, false},
        {"on the closing edge", {{5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, false},
        {"repeated vertex", {{0, 0}, {10, 0}, {10, 0}, {10, 10}}, false},
        {"closing vertex stored", {{0, 0}, {10, 0}, {10, 10}, {0, 0}}, false},
        {"spike back along an edge", {{0, 0}, {10, 0}, {5, 0}, {5, 10}}, true},
        {"two points are never checked", {{0, 0}, {0, 0}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(clipper_poly2(c.path).HasNoCollinearPoints(), c.clean);
    }
}

TEST(ClipperPoly2, ValueSemantics)
{
    clipper_poly2 a(Square(0, 0, 1));
    clipper_poly2 b;
    b.Add(Square(0, 0, 2));
    b.Add(Square(5, 5, 1));
    // Copied before the swap, so a's first value is still at hand to compare with b.
    clipper_poly2 c(a);
    swap(a, b);
    EXPECT_EQ(a.Size(), 2);
    EXPECT_EQ(b.Size(), 1);
    EXPECT_TRUE(b.IsEqual(c));
    a.Clear();
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(a.Area(), 0.0);
}

TEST(ClipperPoly2, PathConversions)
{
    const Path path{{1000, 2000, 3000}, {4000, 2000, 500}, {4000, 6000, 0}};
    const CPolyline open = ToPolyline(path, false);
    // The z coordinate is scaled like x and y: 500 becomes 0.5.
    ASSERT_EQ(open.Size(), 3);
    EXPECT_EQ(open[1], Point(4, 2, 0.5));
    EXPECT_EQ(ToPolyline(path, true).Size(), 4);
    // Asking for a closed result has no effect on two points, which stay a plain segment.
    EXPECT_EQ(ToPolyline(Path(path.begin(), path.begin() + 2), true).Size(), 2);

    bool hole = true;
    // The flag comes from the winding: this triangle is counter-clockwise and so no hole, while
    // its reversal is one.
    const CPolyline2d closed = ToPolyline2d(path, &hole);
    EXPECT_FALSE(hole);
    EXPECT_EQ(closed.Size(), 4);
    Path reversed = path;
    ClipperLib::ReversePath(reversed);
    ToPolyline2d(reversed, &hole);
    EXPECT_TRUE(hole);

    // A number as second argument is the divisor: (4000, 6000) over 2000 gives (2, 3).
    const CPolyline2d halves = ToPolyline2d(path, 2000.0);
    EXPECT_EQ(halves.Size(), 4);
    EXPECT_EQ(halves[2], Point2d(2, 3));
    const CPolylinef f = ToPolylinef(path, 1000.0);
    EXPECT_EQ(f[0], Pointf(1, 2, 3));
    EXPECT_EQ(f.Size(), 4);

    // The type of the second argument matters: true asks for a hole and fixes the winding to
    // match, whereas 10.0 in the call below is a scale factor that leaves the winding alone.
    const Path holePath = ToClipperPath(Square2d(0, 0, 1), true);
    EXPECT_FALSE(ClipperLib::Orientation(holePath));
    const Path asIs = ToClipperPath(CPolyline2d(Square(0, 0, 1, true)), 10.0);
    EXPECT_EQ(asIs.size(), 5u) << "closing point appended";
    EXPECT_FALSE(ClipperLib::Orientation(asIs)) << "orientation unchanged";
    // The clockwise square starts at (0, 10), so index 1 is (10, 10); had it been reoriented, a
    // different corner would be here.
    EXPECT_EQ(asIs[1], IntPoint(10, 10));
}

// Coordinates and offsets beyond what the integer paths hold used to reach an
// undefined float-to-integer conversion or make the library throw; the
// region layer refuses them instead.
TEST(ClipperPoly2, RefusesCoordinatesAndOffsetsBeyondItsRange)
{
    struct Case
    {
        std::string name;
        double value;
    };
    // 9.3e15 is finite, but times 1000 it is 9.3e18, above the 64-bit maximum of about 9.22e18.
    const std::vector<Case> cases = {
        {"huge", 1e300},
        {"huge negative", -1e300},
        {"infinite", std::numeric_limits<double>::infinity()},
        {"not a number", std::numeric_limits<double>::quiet_NaN()},
        {"beyond 64-bit units", 9.3e15},
        {"beyond the range", 2.0 * tl::kMaxCoordinateMM + 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPolyline outline = Square(0, 0, 10);
        // One bad vertex is enough to drop the whole outline, so the union below equals the other
        // square alone.
        outline[2].x = c.value;
        clipper_poly2 region;
        EXPECT_NO_THROW(region = clipper_poly2(outline).Union(clipper_poly2(Square(5, 5, 10))));
        EXPECT_DOUBLE_EQ(region.Area(), clipper_poly2(Square(5, 5, 10)).Area());
        EXPECT_TRUE(ToClipperPath(CPolyline2d(outline), 1000.0).empty());

        // A refused distance yields an empty region with no error flag, which looks the same as an
        // offset that consumed the shape.
        EXPECT_NO_THROW(region = clipper_poly2(Square(0, 0, 10)).Offset(c.value));
        EXPECT_TRUE(region.IsEmpty());

        std::vector<CPolyline2d> loops;
        // OffsetPolyline does tell the two apart: false for a refused distance or outline, true
        // with no loops for an offset that is merely too deep.
        EXPECT_FALSE(clipper_poly2::OffsetPolyline(CPolyline2d(Square(0, 0, 10)), loops, c.value));
        EXPECT_FALSE(clipper_poly2::OffsetPolyline(CPolyline2d(outline), loops, 1.0));
        EXPECT_TRUE(loops.empty());
    }
    // The largest part, with room around it, still fits.
    const double edge = tl::kMaxCoordinateMM;
    const clipper_poly2 big(Square(-edge, -edge, 2.0 * edge));
    // The expected ratio treats the grown shape as a full square. The rounded corners take away (4
    // - pi) * 100, about 86 square units, which is tolerable only because the square is so large.
    EXPECT_NEAR(big.Offset(10.0).Area() / big.Area(), std::pow((2.0 * edge + 20.0) / (2.0 * edge), 2), 1e-9);
}
