// Cutter silhouettes and the cutter record: each shape's underside at a
// sample point, worked out by hand from the cutter geometry.

#include "tl/cutsim/SimCutter.h"
#include "tl/cutsim/cut_tool_pixel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Checks cutter records and cutter silhouettes against heights worked out from the geometry.
// Records are given a taper and their stored cone values compared. Silhouettes are asked about one
// cell at a time through Lowered, which turns an answer of false into NaN, so that a table can
// list "not cut" beside ordinary heights. Later tests compare a sweep with its reverse, try cones
// at the limits of their flank slope, and call the bull nose contact helper directly.
constexpr double kPi = 3.141592653589793;

TEST(SimCutter, TaperIsClampedAndStartsWhereTheFlankTouchesTheEnd)
{
    struct Case
    {
        std::string name;
        SimCutter cutter;
        double angle;
        double top;
        double storedAngle;
        double startRadius;
        double startHeight;
        double height;
    };
    SimCutter flat3, ball2, flat1;
    flat3.MakeFlat(3.0, 10.0);
    ball2.MakeBall(2.0, 10.0);
    flat1.MakeFlat(1.0, 10.0);
    // For the ball of radius 2 at 30 degrees, the flank touches the sphere at radius 2 * cos 30 =
    // 1.732 and height 2 - 2 * sin 30 = 1. The cone then widens from 1.732 to 4, which takes 2.268
    // / tan 30 = 3.93 of height. A flat end has no sphere to touch, so its cone starts at the full
    // radius and height 0.
    const std::vector<Case> cases = {
        {"negative angle is off", flat1, -5.0, 2.0, 0.0, 1.0, 0.0, 0.0},
        {"steep angle clamps to 89", flat1, 95.0, 2.0, 89.0, 1.0, 0.0, 1.0 / std::tan(89.0 * kPi / 180.0)},
        {"flat radius 3 at 10 degrees", flat3, 10.0, 4.0, 10.0, 3.0, 0.0, 1.0 / std::tan(10.0 * kPi / 180.0)},
        {"ball radius 2 at 30 degrees", ball2, 30.0, 4.0, 30.0, 2.0 * std::cos(kPi / 6.0), 1.0,
         (4.0 - 2.0 * std::cos(kPi / 6.0)) / std::tan(kPi / 6.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table entry is const and SetTaper changes the record, so each case works on a copy.
        SimCutter s = c.cutter;
        s.SetTaper(c.angle, c.top);
        EXPECT_DOUBLE_EQ(s.taperAngle, c.storedAngle);
        EXPECT_NEAR(s.taperStartRadius, c.startRadius, 1e-12);
        EXPECT_NEAR(s.taperStartHeight, c.startHeight, 1e-12);
        EXPECT_NEAR(s.taperHeight, c.height, 1e-9);
        EXPECT_DOUBLE_EQ(s.taperTopRadius, c.top);
    }
    // A new shape clears the taper.
    SimCutter s = ball2;
    // The taper is set first so that the zero angle checked below has to come from MakeFlat and
    // not from a fresh record.
    s.SetTaper(30.0, 4.0);
    s.MakeFlat(2.0, 5.0);
    EXPECT_EQ(s.taperAngle, 0.0);
    EXPECT_EQ(s.kind, 0);
}

// The height a silhouette gives a cell of height `z` at (x, y), or NaN when it
// answers false.
double Lowered(const cut_tool_pixel& s, double x, double y, double z)
{
    // LowerPoint writes the new height into the point it is given, so a local point carries the
    // cell in and the result out.
    Point p(x, y, z);
    return s.LowerPoint(p) ? p.z : std::nan("");
}

TEST(CutToolPixel, UndersidesMatchTheCutterGeometry)
{
    struct Case
    {
        std::string name;
        std::shared_ptr<cut_tool_pixel> shape;
        Point cell;
        double expected; // NaN: not cut
    };
    const double nan = std::nan("");
    const double r = 2.0;
    const Point a(0, 0, 1), b(10, 0, 3); // climbing 2 over 10
    // Cosine of the climb angle: the move runs 10 across and 2 up, so its length is sqrt(104) and
    // c is about 0.981. The climbing ball case divides r by it to get the drop below the centre
    // line measured vertically.
    const double c = 10.0 / std::sqrt(104.0);
    // On the inclined flat sweep the lowest disc over x = 5 is the one whose rim just reaches it,
    // centred at x = 3, where the tip is at 1 + 3 * 0.2 = 1.6. The bull nose with radius 3 and
    // corner 1 is flat out to 2, so a cell at 2.5 lies 0.5 into the corner and gets 2 - sqrt(0.75)
    // = 1.134. The cone widens from 1 to 3 over a height of 4, so at radius 2 it is halfway up, at
    // 2 + 2 = 4. A cell already at the tip height counts as cut for the flat end but not for the
    // bull nose.
    const std::vector<Case> cases = {
        {"flat end inside", std::make_shared<endmill>(Point(0, 0, 1), r), Point(1.5, 0, 5), 1.0},
        {"flat end outside", std::make_shared<endmill>(Point(0, 0, 1), r), Point(2.1, 0, 5), nan},
        {"flat end at equal height counts", std::make_shared<endmill>(Point(0, 0, 1), r), Point(1, 0, 1),
         1.0},
        {"ball end off axis", std::make_shared<ballmill>(Point(0, 0, 1), r), Point(1.2, 0, 5),
         1.0 + r - std::sqrt(r * r - 1.44)},
        {"level flat sweep", std::make_shared<endmill_segment>(Point(0, 0, 4), Point(10, 0, 4), r),
         Point(5, 1.9, 9), 4.0},
        {"level flat sweep end disc", std::make_shared<endmill_segment>(Point(0, 0, 4), Point(10, 0, 4), r),
         Point(11.5, 1.0, 9), 4.0},
        {"inclined flat sweep near lower end", std::make_shared<endmill_segment>(b, a, r), Point(0.5, 0.5, 9),
         1.0},
        {"inclined flat sweep midway on the line", std::make_shared<endmill_segment>(a, b, r), Point(5, 0, 9),
         1.0 + 0.5 * 2.0 - r * 0.2},
        {"ball climbing midway on the line", std::make_shared<ballmill_segment>(a, b, r), Point(5, 0, 9),
         1.0 + 1.0 - r / c + r},
        {"ball level sweep", std::make_shared<ballmill_segment>(Point(0, 0, 4), Point(10, 0, 4), r),
         Point(5, 1.0, 9), 4.0 + r - std::sqrt(3.0)},
        {"bull at the height of its tip is not cut",
         std::make_shared<bullmill_segment>(Point(0, 0, 1), Point(0, 0, 1), 3, 1), Point(0.5, 0, 1), nan},
        {"bull flat bottom", std::make_shared<bullmill_segment>(Point(0, 0, 1), Point(0, 0, 1), 3, 1),
         Point(1.5, 0, 5), 1.0},
        {"bull corner", std::make_shared<bullmill_segment>(Point(0, 0, 1), Point(0, 0, 1), 3, 1),
         Point(2.5, 0, 5), 1.0 + 1.0 - std::sqrt(1.0 - 0.25)},
        {"bull level sweep on the corner",
         std::make_shared<bullmill_segment>(Point(0, 0, 1), Point(10, 0, 1), 3, 1), Point(5, 2.5, 5),
         1.0 + 1.0 - std::sqrt(1.0 - 0.25)},
        {"cone inner disc", std::make_shared<taper_segment>(Point(0, 0, 0), Point(0, 0, 0), 1, 3, 2, 4),
         Point(0.5, 0, 9), 2.0},
        {"cone flank", std::make_shared<taper_segment>(Point(0, 0, 0), Point(0, 0, 0), 1, 3, 2, 4),
         Point(2, 0, 9), 2.0 + 4.0 * 0.5},
        {"cone flank at the candidate height is not cut",
         std::make_shared<taper_segment>(Point(0, 0, 0), Point(0, 0, 0), 1, 3, 2, 4), Point(2, 0, 4), nan},
        {"level cone sweep", std::make_shared<taper_segment>(Point(0, 0, 0), Point(10, 0, 0), 1, 3, 2, 4),
         Point(5, 2.5, 9), 2.0 + 4.0 * 0.75},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const double got = Lowered(*k.shape, k.cell.x, k.cell.y, k.cell.z);
        // NaN compares unequal to everything, itself included, so a cell that must stay uncut
        // needs its own check instead of EXPECT_NEAR.
        if (std::isnan(k.expected)) {
            EXPECT_TRUE(std::isnan(got)) << got;
        } else {
            EXPECT_NEAR(got, k.expected, 1e-9);
        }
    }
}

// Swapping the ends turns a climbing move into a descending one, yet the swept volume is the same,
// so both objects must answer alike over a grid of cells.
TEST(CutToolPixel, SweptShapesDoNotDependOnTheDirectionOfTheMove)
{
    // The ends differ in x, y and z, so the swap reverses the move along each axis.
    const Point a(1, 2, 3), b(7, 4, 5);
    std::vector<std::pair<std::shared_ptr<cut_tool_pixel>, std::shared_ptr<cut_tool_pixel>>> pairs = {
        {std::make_shared<endmill_segment>(a, b, 1.5), std::make_shared<endmill_segment>(b, a, 1.5)},
        {std::make_shared<ballmill_segment>(a, b, 1.5), std::make_shared<ballmill_segment>(b, a, 1.5)},
        {std::make_shared<bullmill_segment>(a, b, 1.5, 0.5),
         std::make_shared<bullmill_segment>(b, a, 1.5, 0.5)},
        {std::make_shared<taper_segment>(a, b, 1.0, 2.0, 0.5, 3.0),
         std::make_shared<taper_segment>(b, a, 1.0, 2.0, 0.5, 3.0)},
    };
    for (const auto& [f, r] : pairs) {
        // Exact equality leaves no room for rounding that depends on which end was given first.
        EXPECT_EQ(f->GetMinZ(), r->GetMinZ());
        int cut = 0;
        for (double x = -1; x <= 10; x += 0.37)
            for (double y = 0; y <= 7; y += 0.41) {
                // The starting height 20 is above what these shapes can return, for instance 5 +
                // 0.5 + 3 = 8.5 at the rim of the cone's higher end, so a cell within reach is not
                // refused for being too low already.
                const double u = Lowered(*f, x, y, 20.0), v = Lowered(*r, x, y, 20.0);
                EXPECT_TRUE((std::isnan(u) && std::isnan(v)) || u == v) << x << ", " << y;
                cut += std::isnan(u) ? 0 : 1;
            }
        // Two shapes that cut nothing would agree everywhere on NaN, so a minimum number of
        // lowered cells is required as well.
        EXPECT_GT(cut, 20);
    }
}

TEST(CutToolPixel, SteepConeCutsOnlyThroughItsEndsAndAStraightConeOnlyWithinItsRim)
{
    // Slope 2 is steeper than the flank h / (r1 - r0) = 1: a point between
    // the end cones beside the line of motion keeps its height.
    const taper_segment steep(Point(0, 0, 0), Point(5, 0, 10), 1.0, 3.0, 0.0, 2.0);
    // The cell is sqrt(2.5 * 2.5 + 2 * 2) = 3.2 from the lower end, just outside its rim of 3, and
    // the upper end's tip at 10 is far above the cell's height of 4.
    EXPECT_TRUE(std::isnan(Lowered(steep, 2.5, 2.0, 4.0)));
    // Half a unit from the lower end is inside the inner disc of radius 1, so the cell drops to
    // the tip height 0.
    EXPECT_NEAR(Lowered(steep, 0.5, 0.0, 4.0), 0.0, 1e-12);
    // r1 == r0: only the disc within r0 cuts; the flank formulas cut nothing.
    const taper_segment straight(Point(0, 0, 0), Point(10, 0, 0), 2.0, 2.0, 1.0, 3.0);
    // With equal radii the flank slope h / (r1 - r0) has no finite value. A sideways distance of
    // 1.5 is within the disc of radius 2, while 2.5 is outside it.
    EXPECT_NEAR(Lowered(straight, 5.0, 1.5, 9.0), 1.0, 1e-12);
    EXPECT_TRUE(std::isnan(Lowered(straight, 5.0, 2.5, 9.0)));
}

TEST(CutToolPixel, BullContactOnALevelMoveTendsToTheEdgeOfTheFlatBottom)
{
    double u = 0, w = 0;
    cutsim_detail::bullContactOffset(0.0, 2.0, 1.0, 1.0, 0.005, u, w);
    // The expected value is sqrt(2 * 2 - 1 * 1) = 1.732: at a sideways offset of 1, that is how
    // far along the move the edge of a flat of radius 2 lies.
    EXPECT_NEAR(u, std::sqrt(3.0), 1e-6);
    EXPECT_NEAR(w, 0.0, 1e-6);
}

} // namespace
