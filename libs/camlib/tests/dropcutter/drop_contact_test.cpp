// Contact cases of the cutter against one vertex, one edge and one facet,
// each checked against an independent reference built from the cutter's
// profile alone, and the no-gouge property on three closed shapes.

#include "camlib/dropcutter/cl_object.h"
#include "camlib/dropcutter/drop_cutter.h"

#include "dropcutter/drop_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using droptest::CutterKind;
using droptest::kPi;

// Stands for "no contact". Minus infinity loses against any real height in a max, and it can be
// tested with ==.
constexpr double kNone = -std::numeric_limits<double>::infinity();

// ---- independent reference ------------------------------------------------------

// Largest value of f over [0, 1] with all its local maxima refined: dense
// samples, then golden section inside the bracket of every sampled peak.
template <typename F>
double Maximize(F f, int samples = 4000)
{
    std::vector<double> v(static_cast<std::size_t>(samples) + 1);
    for (int i = 0; i <= samples; ++i) v[static_cast<std::size_t>(i)] = f(double(i) / samples);
    double best = *std::max_element(v.begin(), v.end());
    // A sample counts as a peak when neither neighbour is higher. Ties qualify, so a level stretch
    // is refined too, and an end sample is compared with its one neighbour because the missing one
    // reads as kNone.
    for (int i = 0; i <= samples; ++i) {
        const double left = i > 0 ? v[static_cast<std::size_t>(i - 1)] : kNone;
        const double right = i < samples ? v[static_cast<std::size_t>(i + 1)] : kNone;
        const double mid = v[static_cast<std::size_t>(i)];
        if (mid == kNone || mid < left || mid < right) continue;
        // The peak lies between the two neighbouring samples, clamped to [0, 1]. With 4000
        // samples, the bracket of i = 0 is [0, 1/4000].
        double a = std::max(0.0, double(i - 1) / samples), b = std::min(1.0, double(i + 1) / samples);
        // At this ratio one of the two inner points of the shrunken bracket falls on an old one,
        // so each step needs a single new evaluation. Ninety steps scale the bracket by about
        // 1.5e-19, beyond what a double resolves.
        const double phi = 0.6180339887498949;
        double x1 = b - phi * (b - a), x2 = a + phi * (b - a);
        double f1 = f(x1), f2 = f(x2);
        for (int k = 0; k < 90; ++k) {
            if (f2 > f1) {
                a = x1;
                x1 = x2;
                f1 = f2;
                x2 = a + phi * (b - a);
                f2 = f(x2);
            } else {
                b = x2;
                x2 = x1;
                f2 = f1;
                x1 = b - phi * (b - a);
                f1 = f(x1);
            }
        }
        // The sampled maximum stays in the running, so refinement can't lower the result even
        // where f jumps to kNone inside the bracket.
        best = std::max({best, f1, f2});
    }
    return best;
}

// Works out by sampling how high the tip must stand for a cutter whose axis is at (x, y). It takes
// the profile and the maximum radius from the cutter but calls none of its drop methods, so an
// error in those can't hide in the expected value. At gives the height for one surface point; Edge
// and Triangle maximise it.
struct Reference
{
    tl::cutter_profile prof;
    double reach;
    double x, y;

    Reference(const tl::drop_cutter& cutter, double x_, double y_) : reach(cutter.MaxRadius()), x(x_), y(y_)
    {
        cutter.GetProfile(prof);
    }

    // Real tip height when the cutter rests on the surface point s.
    double At(const Point& s) const
    {
        // The tip stands below the touched point by the height of the cutter's surface at that
        // radius. A ball of radius 1 touching a point at z = 0, 0.5 from the axis, has h = 1 -
        // sqrt(0.75), about 0.134, so its tip is at -0.134. An infinite h becomes kNone.
        const double r = std::hypot(s.x - x, s.y - y);
        const double h = droptest::LowerSurfaceHeight(prof, r);
        return std::isinf(h) ? kNone : s.z - h + prof.offset_;
    }

    double Vertex(const Point& v) const { return At(v); }

    // The closed edge, ends included.
    double Edge(const Point& a, const Point& b) const
    {
        return Maximize([&](double t) { return At(a + (b - a) * t); });
    }

    // The closed triangle: its edges, and every local maximum of the
    // cutter on the triangle's plane that lies inside it (for a plane the
    // best contact at each radius lies straight uphill of the axis).
    double Triangle(const Point& a, const Point& b, const Point& c) const
    {
        double best = std::max({Edge(a, b), Edge(b, c), Edge(c, a)});
        Point n = (b - a).Cross(c - a);
        // Turned upward so that the corner order of the triangle doesn't matter to the slope and
        // uphill direction below.
        if (n.z < 0.0) n = n * -1.0;
        // A vertical face has no single height over the axis, and the divisions by n.z below would
        // blow up; its edges already give the answer.
        if (std::fabs(n.z) < 1e-12 * n.Length()) return best;
        // g is the rise per unit of horizontal distance and up the unit vector uphill, opposite to
        // the normal's XY part. For the plane z = x the normal is along (-1, 0, 1), so g = 1 and
        // up = (1, 0). A level plane has no uphill, and the zero vector avoids dividing by zero.
        const double g = std::hypot(n.x, n.y) / n.z;
        const Point2d up = g > 0.0 ? Point2d(n.x, n.y) * (-1.0 / std::hypot(n.x, n.y)) : Point2d(0.0, 0.0);
        const double axisZ = a.z - (n.x * (x - a.x) + n.y * (y - a.y)) / n.z;
        auto pointAt = [&](double r) { return Point(x + up.x * r, y + up.y * r, axisZ + g * r); };
        auto inside = [&](const Point& q) {
            // The point is inside unless the three cross products have mixed signs. Zeros are
            // allowed, so the boundary counts as inside, and either winding works.
            const double d1 = (b - a).CrossZ(q - a), d2 = (c - b).CrossZ(q - b), d3 = (a - c).CrossZ(q - c);
            return !((d1 < 0 || d2 < 0 || d3 < 0) && (d1 > 0 || d2 > 0 || d3 > 0));
        };
        const int samples = 4000;
        std::vector<double> v(samples + 1);
        for (int i = 0; i <= samples; ++i) v[static_cast<std::size_t>(i)] = At(pointAt(reach * i / samples));
        for (int i = 0; i <= samples; ++i) {
            const double left = i > 0 ? v[static_cast<std::size_t>(i - 1)] : kNone;
            const double right = i < samples ? v[static_cast<std::size_t>(i + 1)] : kNone;
            if (v[static_cast<std::size_t>(i)] == kNone || v[static_cast<std::size_t>(i)] < left ||
                v[static_cast<std::size_t>(i)] < right)
                continue;
            const double lo = reach * std::max(0, i - 1) / samples,
                         hi = reach * std::min(samples, i + 1) / samples;
            // Maximize returns just the height, but the inside test needs the place. The lambda
            // therefore records the radius of the best value it has seen as a side effect of the
            // search.
            double bestR = lo, bestV = kNone;
            Maximize(
                [&](double t) {
                    const double r = lo + (hi - lo) * t;
                    const double val = At(pointAt(r));
                    if (val > bestV) {
                        bestV = val;
                        bestR = r;
                    }
                    return val;
                },
                8);
            // A peak outside the triangle isn't a contact with it. The highest contact is then on
            // the boundary, which the edges in best already cover.
            if (inside(pointAt(bestR))) best = std::max(best, bestV);
        }
        return best;
    }
};

// What the drops on the objects of one face (facet, edges, corners) give.
double DropOnFace(const tl::drop_cutter& cutter, const droptest::Tri& t, double x, double y)
{
    // The start of -1e6 lies far below the test geometry, so an existing contact is above it and
    // raises the cutter.
    const tl::cl_objects objects = droptest::MakeObjects({t});
    const droptest::BruteDrop d = droptest::BruteForceDrop(objects, cutter, x, y, -1e6);
    return d.hit ? d.z : kNone;
}

double DropOnSegment(const tl::drop_cutter& cutter, const Point& a, const Point& b, double x, double y)
{
    // All three drops share p, and each can only raise it, so p.z ends as the highest contact of
    // the closed segment.
    Point p(x, y, -1e6);
    bool hit = cutter.DropOnVertex(p, a);
    // The call stands left of || so that it runs even after an earlier hit; the other way round, a
    // hit on a would skip b. The same holds for the line below.
    hit = cutter.DropOnVertex(p, b) || hit;
    // A zero-length segment has no direction to build a line from, and a vertical one is touched
    // at its upper end, which the vertex drops have handled.
    if (a != b) {
        const tl::cl_line line(a, b, Point(0, 0, 1), 0.0);
        if (!line.IsVertical()) hit = cutter.DropOnObject(p, line) != 0 || hit;
    }
    return hit ? p.z : kNone;
}

// ---- tables of single contacts ---------------------------------------------------------

tl::drop_cutter Flat(double r, double offset = 0.0, double shank = 0.0, double flute = 10.0)
{
    // A shank of 0 means "as wide as the cutter", since the larger of the two radii is passed on.
    return tl::drop_cutter(r, r, 0.0, flute, std::max(shank, r), offset);
}
tl::drop_cutter Ball(double r)
{
    return tl::drop_cutter(r, r, r, 4.0 * r, r, 0.0);
}
tl::drop_cutter VBit45(double r)
{
    // The tip radius is 0 and the flutes are as high as the cutter's radius, so the side climbs
    // one unit per unit of radius, which makes 45 degrees.
    return tl::drop_cutter(r, 0.0, 0.0, r, r, 0.0);
}

TEST(DropOnVertex, Cases)
{
    struct Case
    {
        std::string name;
        tl::drop_cutter cutter;
        Point vertex;
        double startZ;
        bool raised;
        double z;
    };
    // Expected heights follow from the profile. The bull nose has its corner centred at radius 2,
    // so at 2.5 its surface is 1 - sqrt(0.75) above the tip, and a vertex at z = 1 puts the tip at
    // sqrt(0.75). The shank starts 5 above the tip, so a vertex at z = 3 under it gives -2.
    const std::vector<Case> cases = {
        {"flat over its flat", Flat(1), {0.5, 0, 2}, 0, true, 2},
        {"flat at its rim", Flat(1), {1.0, 0, 2}, 0, true, 2},
        {"flat just beyond its rim", Flat(1), {1.01, 0, 2}, 0, false, 0},
        {"ball on its corner", Ball(1), {0.5, 0, 0}, -10, true, -(1 - std::sqrt(0.75))},
        {"bull nose on its corner",
         tl::drop_cutter(3, 3, 1, 12, 3, 0),
         {0, 2.5, 1},
         -10,
         true,
         std::sqrt(0.75)},
        {"stock offset is added", Flat(1, 0.25), {0.5, 0, 2}, 0, true, 2.25},
        {"a contact at the current height does not count", Flat(1), {0.5, 0, 2}, 2, false, 2},
        {"v-bit side", VBit45(5), {0, -2, 0}, -10, true, -2},
        {"shank wider than the flutes", Flat(1, 0.0, 2.0, 5.0), {1.5, 0, 3}, -10, true, -2},
        {"beyond the shank", Flat(1, 0.0, 2.0, 5.0), {2.5, 0, 3}, -10, false, -10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point p(0, 0, c.startZ);
        const tl::cl_obj_point v(c.vertex, Point(0, 0.6, 0.8));
        Pointf n;
        // DropOnObject reports what kind of object raised the point: 1 for a vertex, 2 for an
        // edge, 3 for a facet, and 0 when p stays put. The last two checks hold it to that: on 0,
        // both p.z and the normal are left as they were.
        EXPECT_EQ(c.cutter.DropOnObject(p, v, &n), c.raised ? 1 : 0);
        EXPECT_NEAR(p.z, c.z, 1e-12);
        EXPECT_EQ(n.z, c.raised ? 0.8f : 0.0f);
    }
}

TEST(DropOnEdge, Cases)
{
    struct Case
    {
        std::string name;
        tl::drop_cutter cutter;
        Point a, b;
        double startZ;
        bool raised;
        double z;
        // Handed to cl_line as its tolerance. Just the last row sets it, to cover an edge that is
        // treated as horizontal although it climbs by 0.0625.
        double tolerance = 0.0;
    };
    // A ball of radius 1 at XY distance 0.5 from an edge with dz/|d| = 1/sqrt(5):
    // centre sqrt(0.75 / 0.8) above the edge's height at its closest point.
    const double ballOnSlope = 1.5 + std::sqrt(0.9375) - 1.0;
    // The edge is tested alone, so contacts at its ends give no hit here. On the flat's rim, the
    // edge at y = 0.5 is met at x = sqrt(0.75), where it has climbed 0.5 * sqrt(0.75) above its
    // 1.5 at the axis. On the v-bit, the edge at y = 1 meets the radius 5 rim at x = sqrt(24);
    // with slope 3 from -17, less the 5 of flute height, that gives the listed value.
    const std::vector<Case> cases = {
        {"horizontal edge under the flat", Flat(1), {-2, 0.5, 1}, {2, 0.5, 1}, 0, true, 1},
        {"horizontal edge under the ball",
         Ball(1),
         {-2, 0.5, 0},
         {2, 0.5, 0},
         -10,
         true,
         -(1 - std::sqrt(0.75))},
        {"horizontal edge whose closest point lies beyond it",
         Flat(1),
         {0.5, 0.3, 1},
         {3, 0.3, 1},
         0,
         false,
         0},
        {"sloped edge on the flat's rim",
         Flat(1),
         {-3, 0.5, 0},
         {3, 0.5, 3},
         0,
         true,
         1.5 + 0.5 * std::sqrt(0.75)},
        {"sloped edge on the ball", Ball(1), {-3, 0.5, 0}, {3, 0.5, 3}, 0, true, ballOnSlope},
        {"ball contact at the current height counts",
         Ball(1),
         {-3, 0.5, 0},
         {3, 0.5, 3},
         ballOnSlope,
         true,
         ballOnSlope},
        {"flat contact at the current height does not count",
         Flat(1),
         {-3, 0.5, 0},
         {3, 0.5, 3},
         1.5 + 0.5 * std::sqrt(0.75),
         false,
         1.5 + 0.5 * std::sqrt(0.75)},
        {"contact exactly at the upper end is left to the vertex",
         Flat(1),
         {-4, 0, 0},
         {1, 0, 5},
         0,
         false,
         0},
        {"contact exactly at the lower end is left to the vertex",
         Flat(1),
         {1, 0, 0},
         {5, 0, 4},
         -10,
         false,
         -10},
        {"vertical edge", Flat(1), {0.5, 0, 0}, {0.5, 0, 5}, -10, false, -10},
        {"edge top below the start height", Flat(1), {-2, 0.5, 1}, {2, 0.5, 1.5}, 1.6, false, 1.6},
        {"steep edge on the top rim of a v-bit",
         VBit45(5),
         {-1, 1, -20},
         {9, 1, 10},
         -100,
         true,
         -17 + 3 * std::sqrt(24.0) - 5},
        {"edge under the shank", Flat(1, 0.0, 3.0, 4.0), {-5, 2, 0}, {5, 2, 0}, -10, true, -4},
        {"edge flagged horizontal by its tolerance still rises to the rim",
         Flat(1),
         {-4, 0.5, 0},
         {4, 0.5, 0.0625},
         -10,
         true,
         0.03125 + 0.0078125 * std::sqrt(0.75),
         0.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point p(0, 0, c.startZ);
        const tl::cl_line line(c.a, c.b, Point(0.6, 0, 0.8), c.tolerance);
        Pointf n;
        EXPECT_EQ(c.cutter.DropOnObject(p, line, &n), c.raised ? 2 : 0);
        EXPECT_NEAR(p.z, c.z, 1e-12);
        EXPECT_EQ(n.z, c.raised ? 0.8f : 0.0f);
    }
}

TEST(DropOnFacet, Cases)
{
    struct Case
    {
        std::string name;
        tl::drop_cutter cutter;
        Point a, b, c;
        double startZ;
        bool raised;
        double z;
    };
    const double s2 = std::sqrt(2.0);
    // On a slope the contact moves uphill from the axis. For the ball on z = x the centre is 1
    // from the plane, measured along the normal, so sqrt(2) above it at the axis, and the tip is 1
    // lower. For the shank on a plane of slope 4, the rim at radius 2 meets it at 8, and the shank
    // starts 3 above the tip, leaving 5.
    const std::vector<Case> cases = {
        {"horizontal facet under the flat", Flat(1), {-5, -5, 2}, {5, -5, 2}, {0, 5, 2}, 0, true, 2},
        {"horizontal facet at the current height counts",
         Flat(1),
         {-5, -5, 2},
         {5, -5, 2},
         {0, 5, 2},
         2,
         true,
         2},
        {"horizontal facet beside the axis is left to its edges",
         Flat(1),
         {0.5, -5, 2},
         {5, -5, 2},
         {5, 5, 2},
         0,
         false,
         0},
        {"v-bit point on a horizontal facet", VBit45(3), {-5, -5, 2}, {5, -5, 2}, {0, 5, 2}, 0, true, 2},
        {"v-bit point on a gentle slope", VBit45(3), {-10, -10, 0}, {10, -10, 0}, {0, 10, 5}, -10, true, 2.5},
        // z = x: the flat's rim touches 1 uphill of the axis.
        {"flat on a 45 degree plane", Flat(1), {-10, -10, -10}, {10, -10, 10}, {0, 10, 0}, -20, true, 1},
        {"flat at the current height on a slope does not count",
         Flat(1),
         {-10, -10, -10},
         {10, -10, 10},
         {0, 10, 0},
         1,
         false,
         1},
        {"ball on a 45 degree plane", Ball(1), {-10, -10, -10}, {10, -10, 10}, {0, 10, 0}, -20, true, s2 - 1},
        {"ball at the current height counts",
         Ball(1),
         {-10, -10, -10},
         {10, -10, 10},
         {0, 10, 0},
         s2 - 1,
         true,
         s2 - 1},
        {"touching point outside the facet",
         Flat(1),
         {-10, -10, -10},
         {0.5, -10, 0.5},
         {0.5, 10, 0.5},
         -20,
         false,
         -20},
        {"vertical facet", Flat(1), {-1, 0, 0}, {1, 0, 0}, {0, 0, 5}, -10, false, -10},
        // Its float normal rounds to (0, 0, 1), yet the rim stands 2^-13 higher uphill.
        {"nearly horizontal facet",
         Flat(1),
         {-8, -8, 0},
         {8, -8, 0.001953125},
         {0, 8, 0.0009765625},
         -10,
         true,
         0.0009765625 + 0.0001220703125},
        {"horizontal facet a hair beside the axis",
         VBit45(3),
         {0.00000762939453125, -5, 2},
         {5, -5, 2},
         {5, 5, 2},
         0,
         false,
         0},
        {"shank rim on a steep plane",
         Flat(1, 0.0, 2.0, 3.0),
         {-10, -10, -40},
         {10, -10, 40},
         {0, 10, 0},
         -100,
         true,
         8 - 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point p(0, 0, c.startZ);
        const tl::cl_triangle tri(c.a, c.b, c.c);
        Pointf n(0, 0, 1);
        EXPECT_EQ(c.cutter.DropOnObject(p, tri, &n), c.raised ? 3 : 0);
        EXPECT_NEAR(p.z, c.z, 1e-12);
        // The reported normal must equal the triangle's own exactly, float for float, not merely
        // point the same way.
        if (c.raised) {
            EXPECT_EQ(n.x, tri.normal_.x);
            EXPECT_EQ(n.z, tri.normal_.z);
        }
    }
}

TEST(DropOnVertex, UpperNormalIsKept)
{
    const tl::drop_cutter cutter = Flat(1);
    Point p(0, 0, -10);
    Pointf n;
    ASSERT_EQ(cutter.DropOnObject(p, tl::cl_obj_point(Point(0.5, 0, 1), Point(0, 0.6, 0.8)), &n), 1);
    ASSERT_EQ(cutter.DropOnObject(p, tl::cl_obj_point(Point(0.2, 0, 2), Point(0, 0.8, 0.6)), &n), 1);
    EXPECT_EQ(n.z, 0.8f);
    EXPECT_EQ(n.y, 0.6f);
}

// ---- random single objects against the reference ----------------------------------------

// Both missing (no contact) or equal within 1e-9.
void ExpectHeight(double got, double want, const char* what)
{
    // Minus infinity is compared with ==, because the difference of two infinities is NaN and fits
    // no tolerance. If just one side is missing, either branch fails, as it should.
    if (want == kNone)
        EXPECT_EQ(got, kNone) << what;
    else
        EXPECT_NEAR(got, want, 1e-9) << what;
}

class DropReference : public ::testing::TestWithParam<CutterKind>
{};

TEST_P(DropReference, VertexEdgeAndFaceMatchTheProfile)
{
    // A fixed seed per cutter kind keeps a failing case number repeatable and gives each kind its
    // own sequence.
    std::mt19937 rng(1000 + static_cast<unsigned>(GetParam()));
    std::uniform_real_distribution<double> unit(-1.0, 1.0), pick(0.0, 1.0);
    int contacts = 0;
    for (int i = 0; i < 150; ++i) {
        const tl::drop_cutter cutter = droptest::RandomCutter(rng, GetParam());
        const double reach = cutter.MaxRadius();
        const double x = unit(rng) * 5.0, y = unit(rng) * 5.0;
        const Reference ref(cutter, x, y);
        auto onFloats = droptest::FloatRounded;
        auto near = [&] {
            // Points spread to 1.2 times the reach on either side of the axis, so some fall
            // outside the cutter and the no-contact result is exercised as well.
            return onFloats(Point(x + unit(rng) * reach * 1.2, y + unit(rng) * reach * 1.2, unit(rng) * 3.0));
        };
        const Point a = near(), b = near();
        Point c = near();
        if (pick(rng) < 0.15) c.z = a.z; // some horizontal edges
        // Puts c within 0.1 of the middle of a and b in plan but up to 20 away in height, which
        // makes the face nearly vertical.
        if (pick(rng) < 0.2)
            c = onFloats(a + (b - a) * 0.5 +
                         Point(unit(rng) * 0.1, unit(rng) * 0.1, unit(rng) * 20.0)); // steep faces
        SCOPED_TRACE(droptest::CutterKindName(GetParam()) + " case " + std::to_string(i));

        // Each comparison starts from its own far-below point, so a vertex contact can't mask a
        // wrong edge or face height.
        Point pv(x, y, -1e6);
        ExpectHeight(cutter.DropOnVertex(pv, a) ? pv.z : kNone, ref.Vertex(a), "vertex");
        ExpectHeight(DropOnSegment(cutter, a, b, x, y), ref.Edge(a, b), "edge");
        const double fRef = ref.Triangle(a, b, c);
        ExpectHeight(DropOnFace(cutter, {a, b, c}, x, y), fRef, "face");
        contacts += fRef != kNone;
    }
    // Guards against an empty success: if nearly every case missed, the comparisons would just
    // match kNone with kNone.
    EXPECT_GT(contacts, 50);
}

INSTANTIATE_TEST_SUITE_P(AllCutters, DropReference, ::testing::ValuesIn(droptest::AllCutterKinds()),
                         [](const ::testing::TestParamInfo<CutterKind>& info) {
                             // GoogleTest accepts only letters, digits and underscores in
                             // parameterised test names, so spaces and hyphens are replaced.
                             std::string name = droptest::CutterKindName(info.param);
                             std::replace(name.begin(), name.end(), ' ', '_');
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// ---- no gouge on closed shapes ---------------------------------------------------------------

TEST(DropNoGouge, SphereConeAndSharpBox)
{
    struct Shape
    {
        std::string name;
        droptest::Mesh mesh;
    };
    const std::vector<Shape> shapes = {
        {"sphere", droptest::SphereMesh(Point(0, 0, 0), 8.0, 16, 32)},
        {"cone", droptest::ConeMesh(Point(0, 0, 0), 8.0, 10.0, 32)},
        {"sharp box", droptest::BoxMesh(Point(-6, -4, 0), Point(6, 4, 5))},
    };
    // One generator runs through all shapes and kinds, so adding or reordering either changes the
    // cutters that later combinations get.
    std::mt19937 rng(99);
    for (const Shape& shape : shapes) {
        const tl::cl_objects objects = droptest::MakeObjects(shape.mesh);
        for (const CutterKind kind : droptest::AllCutterKinds()) {
            const tl::drop_cutter cutter = droptest::RandomCutter(rng, kind);
            SCOPED_TRACE(shape.name + ", " + droptest::CutterKindName(kind));
            // The grid runs past the shapes, whose outlines stay within 8 of the origin, so drops
            // over the rim and beside the shape are covered. The unequal steps keep it from lining
            // up the same way in x and y.
            for (double x = -11.0; x <= 11.0; x += 1.1)
                for (double y = -11.0; y <= 11.0; y += 1.7) {
                    const droptest::BruteDrop d = droptest::BruteForceDrop(objects, cutter, x, y, -100.0);
                    const double worst = droptest::MaxPenetration(shape.mesh, cutter, x, y, d.z, 6);
                    ASSERT_LE(worst, 1e-9) << "at " << x << ", " << y;
                    // A result of kNone passes the bound above by itself, and nothing is then
                    // asked of the drop. Any finite result means the mesh lies within the cutter's
                    // reach, so the drop must have reported a hit.
                    if (worst != kNone) {
                        ASSERT_TRUE(d.hit) << "at " << x << ", " << y;
                    }
                }
        }
    }
}

} // namespace
