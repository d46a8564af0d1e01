/*
 * Checks how high the bottom of a cutter part sits when the part, on a vertical axis at (x, y),
 * rests on a point, an edge or a triangle. The expected heights come from four independent
 * sources: values worked out by hand, simpler parts that a degenerate part must match, dense
 * sampling of the part's shape, and a fine search in long double for the bull nose. Most tests
 * hold the part in a variant and go through Contact, which picks the ContactHeight overload by the
 * number of points. Minus infinity stands for no contact throughout.
 */
#include "camlib/dropcutter/ContactHeight.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <variant>
#include <vector>

namespace {

// Being below any finite height, it can start a running maximum or be folded into one without a
// special case.
constexpr double kNoContact = -std::numeric_limits<double>::infinity();

using Part = std::variant<CylinderPart, TorusPart, ConePart>;

CylinderPart FlatEnd(double r)
{
    return {r, true, 0.0};
}
CylinderPart BallEnd(double r)
{
    return {r, false, 0.0};
}
// The major radius is the part's full radius, not that of the tube's centre circle. Torus(3, 1) is
// flat out to 2, and its tube curves up from there to the rim at 3.
TorusPart Torus(double major, double minor)
{
    return {major, minor, 0.0};
}
// Radius at the bottom, radius at the top, and the height between them. The side of Cone(1, 3, 2)
// climbs 2 over a width of 2, so it stands 1 high at distance 2.
ConePart Cone(double r0, double r1, double h)
{
    return {r0, r1, h, 0.0};
}

// Contact of any part with a primitive of one, two or three points.
double Contact(const Part& part, const std::vector<Point>& prim, double x, double y)
{
    return std::visit(
        [&](const auto& p) {
            // The count of points alone selects the primitive, and anything but one or two is read
            // as a triangle, so prim must then hold at least three points.
            if (prim.size() == 1) return ContactHeight(p, prim[0], x, y);
            if (prim.size() == 2) return ContactHeight(p, prim[0], prim[1], x, y);
            return ContactHeight(p, prim[0], prim[1], prim[2], x, y);
        },
        part);
}

// Height of a part's lower surface above its bottom at XY distance d, or
// NaN beyond its reach: the shape the formulas must agree with.
double Rise(const Part& part, double d)
{
    // std::max(a, NaN) keeps a, so a NaN passed as the second argument cannot disturb a running
    // maximum.
    const double none = std::numeric_limits<double>::quiet_NaN();
    if (const auto* c = std::get_if<CylinderPart>(&part)) {
        if (d > c->radius) return none;
        // On a ball of radius 1 a point at distance 0.6 lies under a surface 1 - 0.8 = 0.2 high,
        // which is why the hand-worked case expects -0.2 for a vertex at z = 0.
        return c->flat ? 0.0 : c->radius - std::sqrt(c->radius * c->radius - d * d);
    }
    if (const auto* t = std::get_if<TorusPart>(&part)) {
        if (d > t->majorRadius) return none;
        // h is how far d reaches past the rim of the flat, and 0 under the flat itself. For
        // Torus(3, 1) at d = 2.5, h is 0.5 and the rise 1 - sqrt(0.75). The clamp in the next line
        // keeps rounding at the rim from giving the root a negative argument.
        const double r = t->minorRadius, h = std::max(0.0, d - (t->majorRadius - r));
        return r - std::sqrt(std::max(0.0, r * r - h * h));
    }
    const auto& k = std::get<ConePart>(part);
    if (d > k.topRadius) return none;
    // The first branch also takes every d left when the top is no wider than the bottom, so the
    // division never sees a zero or negative width.
    return d <= k.bottomRadius ? 0.0 : (d - k.bottomRadius) * k.height / (k.topRadius - k.bottomRadius);
}

double Reach(const Part& part)
{
    // Inside the lambda p has its concrete type, so the overload for that type wins over
    // converting p back to a Part, which would call this function again without end.
    return std::visit([](const auto& p) { return Reach(p); }, part);
}

} // namespace

TEST(ContactHeight, PaddedRadiusAndPointInTriangle)
{
    // The pad is proportional to |x| + |y| + r: 3 for the first line, 100 + 50 + 2 = 152 for the
    // second. A negative radius comes back unpadded, so it can't turn into a reach.
    EXPECT_DOUBLE_EQ(PaddedRadius(0.0, 0.0, 3.0), 3.0 + 3.0 * 3.552713678800501e-15);
    EXPECT_EQ(PaddedRadius(100.0, -50.0, 2.0), 2.0 + 152.0 * 3.552713678800501e-15);
    EXPECT_EQ(PaddedRadius(7.0, 7.0, -1.0), -1.0);

    // The corners differ in z to show that the answer depends on XY alone.
    const Point a(0, 0, 0), b(4, 0, 1), c(0, 4, 2);
    struct Case
    {
        std::string name;
        Point p0, p1, p2;
        double qx, qy;
        // The border counts as inside. So does any position tried against a triangle with no area
        // in XY, even (5, -3) when all corners lie at (1, 1).
        bool inside;
    };
    const std::vector<Case> cases = {
        {"interior", a, b, c, 1.0, 1.0, true},
        {"clockwise order", a, c, b, 1.0, 1.0, true},
        {"on an edge", a, b, c, 2.0, 0.0, true},
        {"at a corner", a, b, c, 4.0, 0.0, true},
        {"outside beyond the hypotenuse", a, b, c, 3.0, 3.0, false},
        {"outside below", a, b, c, 1.0, -0.1, false},
        {"degenerate: all corners in one place", Point(1, 1, 0), Point(1, 1, 3), Point(1, 1, 5), 5.0, -3.0,
         true},
        {"degenerate: on the line of collinear corners", a, Point(1, 1, 0), Point(2, 2, 0), 5.0, 5.0, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(PointInTriangleXY(k.p0, k.p1, k.p2, k.qx, k.qy), k.inside);
    }
}

// Values worked out by hand from the shapes (not from the formulas).
TEST(ContactHeight, HandWorkedContacts)
{
    const double s2 = std::sqrt(2.0);
    // A large triangle, tilted so that z = slope * x.
    auto tilted = [](double slope) {
        // The third corner has x = 0 and so z = 0, which keeps all three on the plane z = slope *
        // x. The triangle is far wider than the parts, so the contact falls well within it.
        return std::vector<Point>{Point(-50, -50, -50 * slope), Point(50, -50, 50 * slope), Point(0, 60, 0)};
    };
    const std::vector<Point> level = {Point(-5, -5, 2), Point(5, -5, 2), Point(0, 5, 2)};
    // The edge runs at y = 203 past an axis at y = 200, exactly 3 away, and climbs 100 within
    // 2^-10 of x. Its middle, at graze, is at z = 50. Powers of two make these coordinates exact
    // in doubles, so the distance is the reach itself and not a rounded neighbour of it.
    const std::vector<Point> grazing = {Point(100, 203, 0), Point(100 + 0x1p-10, 203, 100)};
    const double graze = 100 + 0x1p-11;
    struct Case
    {
        std::string name;
        Part part;
        std::vector<Point> prim;
        double x, y;
        double expected;
    };
    // Two worked rows: on the 45 degree plane the torus has its tube centre at distance 2 uphill,
    // where it must stand 2 + sqrt(2) high to touch, and the bottom is 1 lower, at 1 + sqrt(2). In
    // the last row the ball would touch the plane z = x at x = 0.707, y = 0, but at y = 0 the
    // triangle starts at x = 2.75, so the face gives no contact.
    const std::vector<Case> cases = {
        // Vertices.
        {"flat on a vertex inside", FlatEnd(3), {Point(1, 1, 4)}, 0, 0, 4.0},
        {"ball on a vertex at 0.6 of radius 1", BallEnd(1), {Point(0.6, 0, 0)}, 0, 0, -0.2},
        {"flat on a vertex just out of reach", FlatEnd(1), {Point(1.01, 0, 2)}, 0, 0, kNoContact},
        // 4.4 - 1.4 comes out above 3 in doubles: the padded reach still counts it.
        {"flat on a vertex exactly at the reach", FlatEnd(3), {Point(4.4, 0, 5)}, 1.4, 0, 5.0},
        {"ball on a vertex exactly at the reach", BallEnd(3), {Point(4.4, 0, 5)}, 1.4, 0, 2.0},
        {"cone: vertex on the bottom disc", Cone(1, 3, 2), {Point(0.5, 0, 1)}, 0, 0, 1.0},
        {"cone: vertex under the side", Cone(1, 3, 2), {Point(2, 0, 1)}, 0, 0, 0.0},
        {"torus: vertex under the flat", Torus(3, 1), {Point(1.5, 0, 1)}, 0, 0, 1.0},
        {"torus: vertex under the tube", Torus(3, 1), {Point(3, 0, 1)}, 0, 0, 0.0},
        // Edges.
        {"ball on a level edge passing at 1",
         BallEnd(3),
         {Point(-5, 1, 2), Point(5, 1, 2)},
         0,
         0,
         2 - 3 + std::sqrt(8.0)},
        {"flat on a sloped edge rests where it leaves the disc",
         FlatEnd(1),
         {Point(-5, 0, -5), Point(5, 0, 5)},
         0,
         0,
         1.0},
        {"level edge whose nearest point is past its end",
         BallEnd(3),
         {Point(1, 0, 2), Point(5, 0, 2)},
         -1,
         0,
         2 - 3 + std::sqrt(5.0)},
        {"vertical edge gives its higher end",
         BallEnd(3),
         {Point(1, 0, 0), Point(1, 0, 5)},
         0,
         0,
         2 + std::sqrt(8.0)},
        {"edge out of reach", BallEnd(1), {Point(-5, 2, 0), Point(5, 2, 0)}, 0, 0, kNoContact},
        // A steep edge exactly at the reach touches at its nearest point, z =
        // 50, not where it crosses the padded circle (some 1e-6 aside and
        // 0.26 higher).
        {"flat on a steep edge exactly at the reach", FlatEnd(3), grazing, graze, 200, 50.0},
        {"ball on a steep edge exactly at the reach", BallEnd(3), grazing, graze, 200, 47.0},
        {"torus on a steep edge exactly at the reach", Torus(3, 1), grazing, graze, 200, 49.0},
        {"cone on a steep edge exactly at the reach", Cone(1, 3, 2), grazing, graze, 200, 48.0},
        {"cone on a level edge over its side", Cone(1, 3, 2), {Point(-5, 2, 1), Point(5, 2, 1)}, 0, 0, 0.0},
        {"torus on a level edge over its flat",
         Torus(3, 1),
         {Point(-5, 1.5, 1), Point(5, 1.5, 1)},
         0,
         0,
         1.0},
        {"torus on a level edge under its tube",
         Torus(3, 1),
         {Point(-5, 2.5, 1), Point(5, 2.5, 1)},
         0,
         0,
         std::sqrt(0.75)},
        // Triangles.
        {"flat on a level triangle around the axis", FlatEnd(1), level, 0, 0, 2.0},
        {"flat: axis outside the level triangle", FlatEnd(1), level, 20, 0, kNoContact},
        {"flat on a tilted plane rests on its uphill rim", FlatEnd(1), tilted(0.5), 0, 0, 0.5},
        {"ball on a tilted plane", BallEnd(1), tilted(1.0), 0, 0, s2 - 1.0},
        {"cone on a plane steeper than its side: top rim", Cone(1, 3, 2), tilted(2.0), 0, 0, 4.0},
        {"cone on a flatter plane: bottom rim", Cone(1, 3, 2), tilted(0.5), 0, 0, 0.5},
        {"torus on a 45 degree plane", Torus(3, 1), tilted(1.0), 0, 0, 1.0 + s2},
        {"torus on a level triangle", Torus(3, 1), level, 0, 0, 2.0},
        {"vertical triangle",
         FlatEnd(1),
         {Point(-1, 0, 0), Point(1, 0, 0), Point(0, 0, 3)},
         0,
         0,
         kNoContact},
        {"contact point off the triangle",
         BallEnd(1),
         {Point(0.5, -5, 0.5), Point(5, -5, 5), Point(5, 5, 5)},
         0,
         0,
         kNoContact},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double h = Contact(c.part, c.prim, c.x, c.y);
        // Two equal infinities differ by NaN, which no tolerance covers, so a missing contact is
        // compared for equality.
        if (std::isinf(c.expected))
            EXPECT_EQ(h, c.expected);
        else
            EXPECT_NEAR(h, c.expected, 1e-12);
    }
}

// The degenerate parts fall back to the simpler part for every primitive.
TEST(ContactHeight, DegeneratePartsActAsTheSimplerPart)
{
    struct Case
    {
        std::string name;
        Part part;
        // The part whose contacts the degenerate one must reproduce.
        Part same;
    };
    // A tube radius acts as if limited to between 0 and the part's radius. A cone that doesn't
    // widen, or has no height, acts as a flat end of its larger radius: 2 in both rows. A negative
    // bottom radius counts as 0 while the height stays, so the side then starts from a tip.
    const std::vector<Case> cases = {
        {"torus with a tube as wide as the part", Torus(2, 2), BallEnd(2)},
        {"torus with a tube wider than the part", Torus(2, 5), BallEnd(2)},
        {"torus without a tube", Torus(2, 0), FlatEnd(2)},
        {"torus with a negative tube", Torus(2, -1), FlatEnd(2)},
        {"cone no wider at the top", Cone(2, 1.5, 3), FlatEnd(2)},
        {"cone of no height", Cone(1, 2, 0), FlatEnd(2)},
        {"cone with a negative bottom radius", Cone(-1, 2, 2), Cone(0, 2, 2)},
    };
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-2.5, 2.5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 300; ++i) {
            const std::vector<Point> prim = {Point(u(rng), u(rng), u(rng)), Point(u(rng), u(rng), u(rng)),
                                             Point(u(rng), u(rng), u(rng))};
            // Keeps the axis within 0.75 of the origin, near the middle of the random points, so
            // that many primitives come within reach.
            const double x = u(rng) * 0.3, y = u(rng) * 0.3;
            // The first one, two and three points of the same set serve as vertex, edge and
            // triangle, so each draw exercises all three overloads.
            for (std::size_t n = 1; n <= 3; ++n) {
                const std::vector<Point> sub(prim.begin(), prim.begin() + n);
                const double a = Contact(c.part, sub, x, y), b = Contact(c.same, sub, x, y);
                // Testing b alone is enough: if only a is infinite, the difference is infinite and
                // the other branch fails.
                if (std::isinf(b))
                    ASSERT_EQ(a, b) << n;
                else
                    ASSERT_NEAR(a, b, 1e-12) << n;
            }
        }
    }
    // A part of negative radius touches nothing, not even a point exactly on its axis or a
    // triangle around it.
    for (const Part& p : {Part(FlatEnd(-1)), Part(BallEnd(-1)), Part(Torus(-1, 0.5))}) {
        EXPECT_EQ(Contact(p, {Point(0, 0, 0)}, 0, 0), kNoContact);
        EXPECT_EQ(Contact(p, {Point(-1, 0, 0), Point(1, 0, 0)}, 0, 0), kNoContact);
        EXPECT_EQ(Contact(p, {Point(-1, -1, 0), Point(1, -1, 0), Point(0, 1, 0)}, 0, 0), kNoContact);
    }
}

// Against the shape itself: over random triangles the highest of the
// triangle's, its edges' and its corners' contacts is at least as high as
// any sampled point of the triangle lifts the part (no gouge), and no higher
// than the best sample allows (the part does rest on something); an edge
// alone is checked the same way against samples along it.
TEST(ContactHeight, PrimitivesAgreeWithSampledShapes)
{
    const std::vector<std::pair<std::string, Part>> parts = {
        {"flat", FlatEnd(1.5)},
        {"ball", BallEnd(1.5)},
        {"torus", Torus(1.5, 0.5)},
        {"cone", Cone(0.5, 1.5, 1.0)},
        {"steep cone", Cone(0, 1.2, 3.0)},
    };
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-1.5, 1.5);
    for (const auto& [name, part] : parts) {
        SCOPED_TRACE(name);
        const double reach = Reach(part);
        for (int c = 0; c < 40; ++c) {
            SCOPED_TRACE(c);
            const Point p0(u(rng), u(rng), u(rng)), p1(u(rng), u(rng), u(rng)), p2(u(rng), u(rng), u(rng));
            const double x = u(rng) * 0.5, y = u(rng) * 0.5;
            // Where the part's bottom would be if the part rested on p alone. For the ball of 1.5,
            // a point at z = 1 and distance 0.9 lies under a rise of 1.5 - 1.2 = 0.3 and lifts the
            // bottom to 0.7.
            auto lift = [&](const Point& p) {
                const double d = std::hypot(p.x - x, p.y - y);
                return d <= reach ? p.z - Rise(part, d) : kNoContact;
            };

            double edgeBest = kNoContact, edgeSampled = kNoContact;
            edgeBest = Contact(part, {p0, p1}, x, y);
            for (int i = 0; i <= 20000; ++i)
                edgeSampled = std::max(edgeSampled, lift(p0 + (p1 - p0) * (i / 20000.0)));
            // An edge can cut the rim between two samples, so a contact is allowed here. It must
            // then be no higher than the edge's higher end, since the part's bottom is never above
            // the point it touches.
            if (std::isinf(edgeSampled)) {
                EXPECT_TRUE(std::isinf(edgeBest) || edgeBest < p0.z + 1e-9 || edgeBest < p1.z + 1e-9);
            } else {
                // The two sides have different tolerances. A sample is a real point of the edge,
                // so falling below it is a gouge and only rounding is forgiven. The true top may
                // lie between samples, up to 2.6e-4 apart here, so the contact may exceed the best
                // one a little.
                EXPECT_GE(edgeBest, edgeSampled - 1e-9);
                EXPECT_LE(edgeBest, edgeSampled + 2e-3);
            }

            double best = Contact(part, {p0, p1, p2}, x, y);
            // The triangle overload gives no contact when the touching point falls off the face,
            // so the edges must be added. They answer for the corners too, as an edge's contact
            // may lie at its end.
            for (const auto& e : {std::pair{p0, p1}, std::pair{p1, p2}, std::pair{p2, p0}})
                best = std::max(best, Contact(part, {e.first, e.second}, x, y));
            double sampled = kNoContact;
            const int n = 300;
            // i + j <= n keeps the weights of the three corners from going negative, so the 45451
            // samples cover the triangle and nothing outside it.
            for (int i = 0; i <= n; ++i)
                for (int j = 0; i + j <= n; ++j)
                    sampled = std::max(sampled,
                                       lift(p0 + (p1 - p0) * (double(i) / n) + (p2 - p0) * (double(j) / n)));
            // With no sample in reach there is nothing to compare with, though the part may still
            // touch a sliver between samples.
            if (std::isinf(sampled)) continue;
            EXPECT_GE(best, sampled - 1e-9);
            // Looser than for the edge because the grid is coarser: neighbouring samples can be up
            // to 0.017 apart.
            EXPECT_LE(best, sampled + 3e-2);
        }
    }
}

namespace {

// The highest point of a bull nose resting on an edge, found without the
// formulas' solve: the edge's stretch within reach sampled finely, then the
// best sample's neighbourhood narrowed by golden sections, all in long
// double. Along that stretch the contact is concave, so the narrowing keeps
// the largest value.
double FineTorusEdge(const TorusPart& part, const Point& p0, const Point& p1, double x, double y)
{
    using ld = long double;
    // rc is the radius of the circle the tube's centre runs on, which is also the radius of the
    // flat.
    const ld R = part.majorRadius, r = part.minorRadius, rc = R - r;
    // Converting before subtracting keeps the difference from being rounded to double first.
    const ld dx = ld(p1.x) - p0.x, dy = ld(p1.y) - p0.y, dz = ld(p1.z) - p0.z;
    const ld ex = ld(p0.x) - x, ey = ld(p0.y) - y;
    // The bottom's height when resting on the edge at parameter t. Under the flat h is 0, the root
    // gives r, and the result is just the edge's z.
    auto lift = [&](ld t) {
        const ld d = std::sqrt((ex + dx * t) * (ex + dx * t) + (ey + dy * t) * (ey + dy * t));
        const ld h = std::max(ld(0), d - rc);
        return ld(p0.z) + dz * t - r + std::sqrt(std::max(ld(0), r * r - h * h));
    };
    // A t^2 + B t + C is the squared distance from the axis less R^2, so the edge is within reach
    // where it is not positive. For an edge from (-4, 0) to (4, 0) with R = 3, A = 64, B = -64 and
    // C = 7 give t = 0.125 and 0.875, which are x = -3 and 3.
    const ld A = dx * dx + dy * dy, B = 2 * (dx * ex + dy * ey), C = ex * ex + ey * ey - R * R;
    ld lo = 0, hi = 1;
    if (A > 0) {
        const ld disc = B * B - 4 * A * C;
        // No real root: even the endless line through the edge stays outside the circle.
        if (disc < 0) return kNoContact;
        lo = std::max(lo, (-B - std::sqrt(disc)) / (2 * A));
        hi = std::min(hi, (-B + std::sqrt(disc)) / (2 * A));
        // The line crosses the circle, but the edge itself ends before it or starts after it.
        if (lo > hi) return kNoContact;
    } else if (C > 0) {
        // The edge is vertical, so its distance is the same all along: either it is out of reach
        // here, or the full range 0 to 1 stays.
        return kNoContact;
    }
    const int n = 4000;
    int bestI = 0;
    ld best = lift(lo);
    for (int i = 1; i <= n; ++i) {
        const ld v = lift(lo + (hi - lo) * i / n);
        if (v > best) {
            best = v;
            bestI = i;
        }
    }
    // With a concave contact the top lies between the neighbours of the best sample. Limiting the
    // indices to 0 and n keeps the bracket within reach when the best sample is an end.
    ld a = lo + (hi - lo) * std::max(0, bestI - 1) / n, b = lo + (hi - lo) * std::min(n, bestI + 1) / n;
    const ld phi = (std::sqrt(ld(5)) - 1) / 2;
    for (int k = 0; k < 200; ++k) {
        // Each pass keeps about 0.618 of the bracket, so 200 of them shrink it to the limit of
        // rounding. If u is lower than v, the top cannot lie left of u; otherwise it cannot lie
        // right of v.
        const ld u = b - phi * (b - a), v = a + phi * (b - a);
        if (lift(u) < lift(v))
            a = u;
        else
            b = v;
    }
    // The best sample stays in the running, so rounding during the narrowing can't make the answer
    // worse than the sampling.
    return static_cast<double>(std::max(best, lift((a + b) / 2)));
}

} // namespace

// The bull nose's edge contact is solved iteratively; it must land within
// the drops' 1e-9 mm of the exact contact on the edges that stress such a
// solve, and on random edges crossing the tube, some near its rim. (A steep
// edge grazing the rim far more closely than these puts its contact where
// the tube is nearly upright, and there the rounding of the edge's distance
// from the axis alone moves the height by more.)
TEST(ContactHeight, BullNoseEdgeMatchesAFineSearch)
{
    struct Case
    {
        std::string name;
        TorusPart part;
        Point p0, p1;
        // The axis defaults to the origin, so only the row far from it has to give a position.
        double x = 0, y = 0;
    };
    const double pi = 3.141592653589793;
    // The first row shows the strain: passing 1e-9 inside a reach of 3, the edge is under the part
    // only for about 7.7e-5 either side of its middle, while its height climbs 10 per unit of x.
    const std::vector<Case> cases = {
        {"steep edge a hair inside the reach", Torus(3, 1), Point(-5, 3 - 1e-9, -40), Point(5, 3 - 1e-9, 60)},
        {"level edge a hair inside the reach", Torus(3, 1), Point(-5, 3 - 1e-7, 2), Point(5, 3 - 1e-7, 2)},
        {"sloped edge nearly tangent to the reach", Torus(3, 1), Point(-5, 2.999, 0), Point(5, 2.999, 4)},
        {"edge nearly parallel to the axis", Torus(3, 1), Point(2.5, 0.5, 0), Point(2.5 + 1e-7, 0.5, 50)},
        {"edge nearly parallel to the axis, under the flat", Torus(3, 1), Point(1, 0.5, 0),
         Point(1 + 1e-9, 0.5 + 1e-9, 100)},
        {"vertical edge under the tube", Torus(3, 1), Point(2.5, 0.5, 0), Point(2.5, 0.5, 5)},
        {"vertical edge under the flat", Torus(3, 1), Point(1, 1, 0), Point(1, 1, 5)},
        {"sloped edge through the hole", Torus(3, 1), Point(-5, 0.5, 0), Point(5, 0.5, 3)},
        {"level edge through the hole", Torus(3, 1), Point(-5, 1.2, 1), Point(5, 1.2, 1)},
        {"edge through the axis", Torus(3, 1), Point(-4, 0, 0), Point(4, 0, 4)},
        {"edge just touching the flat's rim", Torus(3, 1), Point(-5, 2, 0), Point(5, 2, 7)},
        {"steep edge under the tube only", Torus(3, 1), Point(-5, 2.7, -100), Point(5, 2.7, 100)},
        {"very short edge under the tube", Torus(3, 1), Point(2.2, 0.3, 1),
         Point(2.2 + 1e-6, 0.3 + 1e-6, 1 + 1e-6)},
        {"very short edge across the rim of the flat", Torus(3, 1), Point(2 - 1e-7, 0, 1),
         Point(2 + 1e-7, 1e-7, 1 + 1e-6)},
        {"thin tube, steep edge", Torus(3, 0.05), Point(-1, 2.97, -30), Point(1, 2.97, 30)},
        {"tube nearly the whole radius", Torus(3, 2.95), Point(-4, 1, -2), Point(4, 2, 9)},
        {"large part, edge far from the origin", Torus(25, 5), Point(1000, 1020, 300), Point(1060, 1030, 360),
         1030, 1010},
    };
    auto check = [](const std::string& name, const TorusPart& part, const Point& p0, const Point& p1,
                    double x, double y) {
        SCOPED_TRACE(name);
        const double expected = FineTorusEdge(part, p0, p1, x, y);
        const double h = ContactHeight(part, p0, p1, x, y);
        // Both must agree on whether there is a contact at all: a finite height against a missing
        // one fails in either branch.
        if (std::isinf(expected))
            EXPECT_EQ(h, expected);
        else
            EXPECT_NEAR(h, expected, 1e-9);
    };
    for (const Case& c : cases) check(c.name, c.part, c.p0, c.p1, c.x, c.y);
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int i = 0; i < 3000; ++i) {
        // Parts of radius 1 to 6, with a tube from 5 to 95 percent of it, so none is degenerate.
        const double R = 1 + 5 * u(rng), r = R * (0.05 + 0.9 * u(rng));
        // Lines passing the axis anywhere from its middle out to a hair
        // inside the reach, at any slope.
        const double pass = i % 3 == 0 ? R * (1 - std::pow(10.0, -2 - 5 * u(rng))) : R * u(rng);
        const double dir = 2 * pi * u(rng);
        // This offset is at right angles to dir, so pass is exactly the line's distance from the
        // axis. Every third edge has it short of R by a fraction between 1e-2 and 1e-7.
        const double cx = -std::sin(dir) * pass, cy = std::cos(dir) * pass;
        // along slides the edge's middle by up to R either way, so some edges end under the part
        // instead of crossing it.
        const double half = R * (0.05 + 2 * u(rng)), along = R * (2 * u(rng) - 1);
        // The factor 0.999 holds the slope angle just short of upright, where the tangent would
        // run off to infinity; its size stays below about 637.
        const double z0 = 10 * u(rng) - 5, rise = std::tan(pi * (u(rng) - 0.5) * 0.999) * 2 * half;
        const Point p0(cx + std::cos(dir) * (along - half), cy + std::sin(dir) * (along - half), z0);
        const Point p1(cx + std::cos(dir) * (along + half), cy + std::sin(dir) * (along + half), z0 + rise);
        check("random " + std::to_string(i), Torus(R, r), p0, p1, 0, 0);
    }
}
