// The bull nose's whole-triangle and small-box bounds, against the contact
// formulas they stand in for: whatever they rule out must hold no contact
// above the height they were asked about.
#include "dropcutter/ContactHeightKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>

namespace {

using contact_kernel::TorusKernel;

// The triangle's highest contact by the formulas the drop search uses: its
// face, its edges and its corners.
double TriangleContact(const TorusKernel& k, const Pointf& a, const Pointf& b, const Pointf& c, double x,
                       double y)
{
    const Point p[3] = {Point(a), Point(b), Point(c)};
    double best = k.Triangle(p[0], p[1], p[2], x, y);
    for (int i = 0; i < 3; ++i) best = std::max(best, k.Edge(p[i], p[(i + 1) % 3], x, y));
    return best;
}

// The whole-triangle tests for two triangles at once, as the search takes
// them: the float normal as stored, the highest corner as the top. True
// lanes are the triangles ruled out.
std::array<bool, 2> PairRuledOut(const TorusKernel& k, const std::array<std::array<Pointf, 3>, 2>& t,
                                 double x, double y, double result)
{
    contact_kernel::Double2 ux, uy, top;
    for (int i = 0; i < 2; ++i) {
        contact_kernel::Plane pl;
        const bool touchable =
            contact_kernel::TrianglePlane(Point(t[i][0]), Point(t[i][1]), Point(t[i][2]), pl);
        ux[i] = touchable ? static_cast<float>(pl.ux) : std::numeric_limits<float>::quiet_NaN();
        uy[i] = touchable ? static_cast<float>(pl.uy) : std::numeric_limits<float>::quiet_NaN();
        top[i] = std::max({t[i][0].z, t[i][1].z, t[i][2].z});
    }
    const Pointf* const a[2] = {&t[0][0], &t[1][0]};
    const Pointf* const b[2] = {&t[0][1], &t[1][1]};
    const Pointf* const c[2] = {&t[0][2], &t[1][2]};
    const auto out = k.TrianglesCannotBeat(a, b, c, ux, uy, top, x, y, result);
    return {out[0] != 0, out[1] != 0};
}

// A 6 mm bull nose with a 1 mm corner, and uniform numbers in [-1, 1] from
// a generator each test seeds for itself.
class TorusBounds : public ::testing::Test
{
protected:
    double U() { return unit(rng); }

    const TorusKernel k{3.0, 1.0};
    std::mt19937 rng;
    std::uniform_real_distribution<double> unit{-1.0, 1.0};
};

// Beside a hilltop the plane of a face next to the contact passes above the
// part, so the plane test cannot rule the face out; the test through the
// nearest corner must. Neither may rule out a triangle that reaches above
// the height asked about, in either lane.
TEST_F(TorusBounds, RuledOutTrianglesHoldNoContactAboveTheHeightAsked)
{
    // Faces of a dome z = 20 - (x^2 + y^2) / 24 about (0, 0).
    auto dome = [](double x, double y) {
        return Pointf(static_cast<float>(x), static_cast<float>(y),
                      static_cast<float>(20.0 - (x * x + y * y) / 24.0));
    };
    const double x = 0.1, y = -0.2;
    const Pointf a = dome(2.4, 0.3), b = dome(2.9, 0.3), c = dome(2.4, 0.8);
    double onDome = -1e9; // the part on the whole dome, sampled finely
    for (double u = -4.0; u <= 4.0; u += 0.01)
        for (double v = -4.0; v <= 4.0; v += 0.01) {
            const Pointf p = dome(u, v);
            onDome = std::max(onDome, k.Vertex(Point(p), x, y));
        }
    contact_kernel::Plane pl;
    ASSERT_TRUE(contact_kernel::TrianglePlane(Point(a), Point(b), Point(c), pl));
    EXPECT_LT(TriangleContact(k, a, b, c, x, y), onDome - 0.01);
    EXPECT_GT(k.PlaneContact(pl, Point(a), x, y), onDome + 0.01)
        << "the face's plane must pass above the part";
    // Asked just below the contact of the face under the axis, which must
    // stay, in either lane.
    const Pointf d = dome(-0.2, -0.5), e = dome(0.4, -0.5), f = dome(0.1, 0.2);
    const double underAxis = TriangleContact(k, d, e, f, x, y);
    ASSERT_GT(underAxis, onDome - 0.01);
    for (int swap = 0; swap < 2; ++swap) {
        std::array<std::array<Pointf, 3>, 2> pair = {{{a, b, c}, {d, e, f}}};
        if (swap) std::swap(pair[0], pair[1]);
        const std::array<bool, 2> out = PairRuledOut(k, pair, x, y, underAxis - 1e-3);
        EXPECT_EQ(out[swap], true);
        EXPECT_EQ(out[1 - swap], false);
    }

    rng.seed(5);
    int ruledOut = 0;
    for (int i = 0; i < 20000; ++i) {
        std::array<std::array<Pointf, 3>, 2> pair;
        std::array<double, 2> contact;
        for (int lane = 0; lane < 2; ++lane) {
            const double s = 0.2 + 0.8 * (U() + 1.0);
            const double cx = 3.0 * U(), cy = 3.0 * U();
            for (Pointf& p : pair[lane])
                p = Pointf(static_cast<float>(cx + s * U()), static_cast<float>(cy + s * U()),
                           static_cast<float>(U()));
            contact[lane] = TriangleContact(k, pair[lane][0], pair[lane][1], pair[lane][2], 0.0, 0.0);
        }
        if (!std::isfinite(contact[0])) continue;
        const double result = contact[0] + 0.05 * U();
        const std::array<bool, 2> out = PairRuledOut(k, pair, 0.0, 0.0, result);
        for (int lane = 0; lane < 2; ++lane) {
            if (!out[lane]) continue;
            ++ruledOut;
            ASSERT_LE(contact[lane], result) << "case " << i << " lane " << lane;
        }
    }
    EXPECT_GT(ruledOut, 1000);
}

// Given a floor, the edge's solve first bounds the edge and stops where the
// bound cannot beat the floor: an edge whose contact is above the floor,
// however little, must still give it. The reference is the contact along
// the edge sampled densely, each sample the contact of a point.
TEST_F(TorusBounds, EdgeAboveItsFloorIsNeverCutShort)
{
    rng.seed(8);
    int solved = 0;
    for (int i = 0; i < 3000; ++i) {
        // Edges across the reach at every distance from the axis, level to
        // steep.
        const double angle = 3.2 * U(), offset = 3.1 * U(), half = 1.0 + 3.0 * (U() + 1.0);
        const double cx = -offset * std::sin(angle) + 0.5 * U(), cy = offset * std::cos(angle);
        const Point p0(cx - half * std::cos(angle), cy - half * std::sin(angle), 4.0 * U());
        const Point p1(cx + half * std::cos(angle), cy + half * std::sin(angle), 4.0 * U());
        double sampled = -std::numeric_limits<double>::infinity();
        for (int j = 1; j < 20000; ++j) {
            const double t = j / 20000.0;
            sampled = std::max(sampled, k.Vertex(p0 + (p1 - p0) * t, 0.0, 0.0));
        }
        if (!std::isfinite(sampled)) continue;
        const double full = k.Edge(p0, p1, 0.0, 0.0);
        ASSERT_GE(full, sampled - 1e-9) << "case " << i;
        for (const double below : {1e-2, 1e-5, 1e-8}) {
            ++solved;
            ASSERT_GE(k.Edge(p0, p1, 0.0, 0.0, sampled - below), sampled - 1e-9)
                << "case " << i << " floor " << below << " below";
        }
    }
    EXPECT_GT(solved, 3000);
}

// The bound on what lies under a plane within a small box: sampled densely,
// no point of the plane within the box lifts the part above it, and the
// bound is never looser than the whole plane's, in whose place the search
// takes it. Every tenth plane is level, every seventh box large enough to
// hold the axis and reach past the rim.
TEST_F(TorusBounds, BoxPlaneBoundHoldsOverEveryPointOfTheBox)
{
    rng.seed(9);
    int tighter = 0;
    for (int i = 0; i < 3000; ++i) {
        const double x = 0.5 * U(), y = 0.5 * U();
        const double slope = i % 10 == 0 ? 0.0 : 1.5;
        const double gx = slope * U(), gy = slope * U(), pa = U();
        const double s = std::sqrt(1.0 + gx * gx + gy * gy);
        const double size = i % 7 == 0 ? 4.0 : 1.0;
        const double xmin = 3.0 * U(), ymin = 3.0 * U();
        const double xmax = xmin + 0.1 + size * std::fabs(U()), ymax = ymin + 0.1 + size * std::fabs(U());
        const double bound = k.BoxPlaneBound(pa, gx / s, gy / s, s - 1.0, xmin, ymin, xmax, ymax, x, y);
        const double whole = k.PlaneBound(pa, gx / s, gy / s, s - 1.0, xmin, ymin, xmax, ymax, x, y);
        ASSERT_LE(bound, whole + 1e-9) << "case " << i;
        if (bound < whole - 0.01) ++tighter;
        for (int j = 0; j <= 40; ++j)
            for (int m = 0; m <= 40; ++m) {
                const double px = xmin + (xmax - xmin) * j / 40.0, py = ymin + (ymax - ymin) * m / 40.0;
                const double h = k.Vertex(Point(px, py, pa + gx * (px - x) + gy * (py - y)), x, y);
                ASSERT_LE(h, bound + 1e-9) << "case " << i << " at " << px << ", " << py;
            }
    }
    EXPECT_GT(tighter, 300);
}

} // namespace
