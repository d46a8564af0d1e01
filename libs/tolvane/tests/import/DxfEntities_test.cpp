/*
 * Checks the DXF entity readers and the curve helpers beneath them: bulge arcs, extrusion axes and
 * B-spline evaluation. A test lists an entity as (code, text) groups; run() turns them into a pair
 * queue, calls one reader method through a member pointer and hands back the entity, the unread
 * pairs and the logged texts. Readers must stop at the next code-0 pair, leave it queued, and add
 * no geometry for an entity they refuse. Tests of truncated input or a changed tolerance build
 * queue and reader themselves. Expected values come from closed formulas or from referenceBasis.
 */
#include "tolvane/import/DxfEntities.h"
#include "tolvane/import/DxfReader.h"

#include "import/dxf_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

using dxftest::Group;

// Two pi rounded to eleven decimals, about 4e-13 above the nearest double. Expected arc angles are
// built from it, and the tolerances below leave room for that difference once it is scaled by a
// radius or a number of turns.
constexpr double kFileTwoPi = 6.28318530718;

// True for an empty polyline as well, so a test that needs points has to check the size
// separately.
bool allFinite(const CPolyline& p)
{
    for (int i = 0; i < p.Size(); ++i)
        if (!std::isfinite(p[i].x) || !std::isfinite(p[i].y) || !std::isfinite(p[i].z)) return false;
    return true;
}

// Uses non-fatal checks, so one bad point reports all its wrong coordinates and the test goes on.
// A failure is located in this helper; SCOPED_TRACE in the callers tells which case it was.
void expectNear(const Point& actual, const Point& expected, double tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Runs one entity reader on the groups followed by a (0, "NEXT") pair.
struct EntityRun
{
    bool result = false;
    DxfEntity entity;
    // The pairs still unread after the call. Its front shows where the reader stopped: at NEXT for
    // most entities, at SEQEND for a polyline built from VERTEX entities.
    DxfPairQueue rest;
    // Errors accompany a refused entity or vertex; messages report something skipped on purpose,
    // as with polyface meshes. Both are copied out because the reader does not outlive run().
    std::vector<std::wstring> errors;
    std::vector<std::wstring> messages;
    // Line number of the code of the NEXT pair, which is the line that the refusal messages name.
    int nextLine = 0;
};

using ReaderFn = bool (DxfReader::*)(DxfPairQueue&, DxfEntity&);

// Takes the groups by value so that adding NEXT leaves the caller's list alone, which lets a test
// run the same list twice. With segment true, curves become sampled polylines; with false, circles
// and arcs are kept as records.
EntityRun run(ReaderFn fn, std::vector<Group> groups, bool segment = true)
{
    // The code-0 pair marks the end of the entity. Without it a reader runs out of pairs and
    // reports failure, which the tests of truncated files rely on by not using this helper.
    groups.push_back({0, "NEXT"});
    EntityRun out;
    out.nextLine = 2 * static_cast<int>(groups.size()) - 1;
    out.rest = dxftest::Queue(groups);
    DxfReader reader(segment);
    out.result = (reader.*fn)(out.rest, out.entity);
    out.errors = reader.Errors();
    out.messages = reader.Messages();
    return out;
}

// Builds a clamped cubic with controls + 4 knots: four zeros, the integers 1 to controls - 4, then
// controls - 3 four times. For 10 control points that is 4 + 6 + 4 = 14 knots running from 0 to 7.
// The control points zigzag, with x rising by 10 and y alternating between 0 and 5. The
// closed-spline test replaces the second group, so the code 70 pair has to stay at index 1.
std::vector<Group> clampedSpline(int controls)
{
    std::vector<Group> g = {{100, "AcDbSpline"},
                            {70, "8"},
                            {71, "3"},
                            {72, std::to_string(controls + 4)},
                            {73, std::to_string(controls)},
                            {74, "0"}};
    for (int i = 0; i < 4; ++i) g.push_back({40, "0"});
    for (int i = 1; i < controls - 3; ++i) g.push_back({40, std::to_string(i)});
    for (int i = 0; i < 4; ++i) g.push_back({40, std::to_string(controls - 3)});
    for (int i = 0; i < controls; ++i) {
        g.push_back({10, std::to_string(i * 10)});
        g.push_back({20, std::to_string((i % 2) * 5)});
        g.push_back({30, "0"});
    }
    return g;
}

// The Cox-de Boor recursion written out plainly.
std::vector<double> referenceBasis(double t, int p, const std::vector<double>& k)
{
    // The result has one entry per knot, not one per basis function. Degree p has n - p - 1
    // functions, and the entries after those stay zero. The recursion ends at degree 0, so p must
    // not be negative.
    const int n = static_cast<int>(k.size());
    std::vector<double> out(k.size(), 0.0);
    if (p == 0) {
        // The spans are half-open, so at the last knot no span contains t and the whole basis is
        // zero. The tests of undefined spline ends depend on this.
        for (int i = 0; i <= n - 2; ++i) out[i] = (k[i] <= t && t < k[i + 1]) ? 1.0 : 0.0;
        return out;
    }
    const std::vector<double> q = referenceBasis(t, p - 1, k);
    // A repeated knot gives a zero denominator, and such a term counts as 0 by convention.
    // Dividing instead would put NaN or infinity into the higher degrees.
    auto ratio = [](double num, double den) { return (num == 0.0 || den == 0.0) ? 0.0 : num / den; };
    // The bound keeps the highest knot index used, j + p + 1, at n - 1.
    for (int j = 0; j <= n - p - 2; ++j)
        out[j] = ratio(t - k[j], k[j + p] - k[j]) * q[j] +
                 ratio(k[j + p + 1] - t, k[j + p + 1] - k[j + 1]) * q[j + 1];
    return out;
}

TEST(DxfEntitiesTest, CircleBecomesTwoHundredPointsOrARecord)
{
    const std::vector<Group> circle = {{8, "C"}, {10, "0"}, {20, "0"}, {30, "0"}, {40, "1"}};
    const EntityRun seg = run(&DxfReader::ReadCircle, circle);
    ASSERT_TRUE(seg.result);
    EXPECT_EQ(seg.entity.layer, "C");
    ASSERT_EQ(seg.entity.polylines.size(), 1u);
    const CPolyline& p = seg.entity.polylines[0];
    ASSERT_EQ(p.Size(), 200);
    EXPECT_EQ(p[0], Point(1, 0, 0));
    // The 200 points include both ends of the turn, so the last repeats the first up to rounding.
    // The circle is thus cut into 199 steps, not 200.
    expectNear(p.Back(), p.Front(), 1e-11);
    for (int i = 0; i < p.Size(); ++i) EXPECT_NEAR(std::hypot(p[i].x, p[i].y), 1.0, 1e-12);
    // One pair left means that the reader consumed the whole circle and nothing of the next
    // entity.
    ASSERT_EQ(seg.rest.size(), 1u);
    EXPECT_EQ(seg.rest.front().text, "NEXT");

    const EntityRun rec = run(&DxfReader::ReadCircle, circle, false);
    ASSERT_TRUE(rec.result);
    EXPECT_TRUE(rec.entity.polylines.empty());
    ASSERT_EQ(rec.entity.circles.size(), 1u);
    EXPECT_EQ(rec.entity.circles[0].radius, 1.0);
}

TEST(DxfEntitiesTest, ArcsSweepCounterClockwiseWithEnoughPoints)
{
    {
        SCOPED_TRACE("350 to 10 degrees wraps through 0");
        const EntityRun r =
            run(&DxfReader::ReadArc, {{10, "0"}, {20, "0"}, {30, "0"}, {40, "1"}, {50, "350"}, {51, "10"}});
        ASSERT_TRUE(r.result);
        const CPolyline& p = r.entity.polylines.at(0);
        ASSERT_EQ(p.Size(), 200);
        // The end angle lies below the start, so one turn is added to it: 10 becomes 370 and the
        // sweep is 20 degrees, not -340.
        const double a0 = 350 * kFileTwoPi / 360, a1 = 370 * kFileTwoPi / 360;
        expectNear(p.Front(), Point(std::cos(a0), std::sin(a0), 0), 1e-12);
        expectNear(p.Back(), Point(std::cos(a1), std::sin(a1), 0), 1e-12);
        // From -10 to +10 degrees y rises at every step. A sweep the long way round would have to
        // fall somewhere.
        for (int i = 1; i < p.Size(); ++i) EXPECT_GT(p[i].y, p[i - 1].y);
    }
    {
        SCOPED_TRACE("radius below the tolerance adds nothing");
        const EntityRun r = run(&DxfReader::ReadArc,
                                {{10, "0"}, {20, "0"}, {30, "0"}, {40, "0.0005"}, {50, "0"}, {51, "90"}});
        // Such an arc is no error: the reader succeeds and logs nothing, so the rest of the
        // drawing is not disturbed by a speck.
        EXPECT_TRUE(r.result);
        EXPECT_TRUE(r.entity.polylines.empty());
        EXPECT_TRUE(r.errors.empty());
    }
    {
        SCOPED_TRACE("large radius needs more than 200 points");
        const EntityRun r =
            run(&DxfReader::ReadArc, {{10, "0"}, {20, "0"}, {30, "5"}, {40, "1000"}, {50, "0"}, {51, "180"}});
        ASSERT_TRUE(r.result);
        const CPolyline& p = r.entity.polylines.at(0);
        // The step angle is acos(1 - tolerance / radius) = acos(1 - 0.000001), about 0.0014142
        // radians. Half a turn divided by that is 2221.44, which rounds to 2221. The floor of 200
        // points no longer decides here.
        EXPECT_EQ(p.Size(), 2221);
        const double end = 180 * kFileTwoPi / 360;
        // The center was given with z = 5, yet the sampled points are expected at z = 0.
        expectNear(p.Back(), Point(1000 * std::cos(end), 1000 * std::sin(end), 0), 1e-9);
        // Chord error: the sagitta of each step stays within the tolerance.
        const double step = p[0].Distance(p[1]);
        // For a chord of length s the sagitta is r - sqrt(r * r - s * s / 4). With 2220 steps it
        // comes to about 0.00025, a quarter of the tolerance.
        EXPECT_LE(1000 - std::sqrt(1000.0 * 1000.0 - step * step / 4), 0.001 + 1e-9);
    }
    {
        SCOPED_TRACE("extrusion (0, 0, -1) mirrors x");
        const EntityRun r = run(&DxfReader::ReadArc, {{10, "2"},
                                                      {20, "3"},
                                                      {30, "0"},
                                                      {40, "1"},
                                                      {50, "0"},
                                                      {51, "90"},
                                                      {210, "0"},
                                                      {220, "0"},
                                                      {230, "-1"}});
        ASSERT_TRUE(r.result);
        const CPolyline& p = r.entity.polylines.at(0);
        ASSERT_EQ(p.Size(), 200);
        // Takes every 33rd point, 0 to 198. Point i lies at i / 199 of the sweep because 200
        // points make 199 steps. The center is mirrored along with the arc, so x is -(2 + cos)
        // rather than 2 - cos.
        for (int i = 0; i < p.Size(); i += 33) {
            const double th = 90 * kFileTwoPi / 360 * i / 199;
            expectNear(p[i], Point(-(2 + std::cos(th)), 3 + std::sin(th), 0), 1e-12);
        }
    }
    {
        SCOPED_TRACE("record keeps the file's angles");
        const EntityRun r =
            run(&DxfReader::ReadArc,
                {{10, "0"}, {20, "0"}, {30, "0"}, {40, "0.0001"}, {50, "350"}, {51, "10"}}, false);
        ASSERT_TRUE(r.result);
        // The radius of 0.0001 is below the tolerance, yet the record is kept: the size test
        // belongs to sampling. The angles stay in degrees, without the added turn, and a missing
        // extrusion reads as (0, 0, 1).
        ASSERT_EQ(r.entity.arcs.size(), 1u);
        EXPECT_EQ(r.entity.arcs[0].startAngle, 350.0);
        EXPECT_EQ(r.entity.arcs[0].endAngle, 10.0);
        EXPECT_EQ(r.entity.arcs[0].extrusion, Point(0, 0, 1));
    }
}

TEST(DxfEntitiesTest, ArcPointCountStaysBoundedForDegenerateTolerances)
{
    DxfReader reader(true);
    // With tolerance 0 the step angle acos(1 - 0) is 0 and the point count would be infinite. The
    // reader has to cap it before converting to int or reserving memory.
    reader.SetTolerance(0.0);
    DxfPairQueue q = dxftest::Queue({{10, "0"}, {20, "0"}, {30, "0"}, {40, "1e6"}, {50, "0"}, {51, "359"}});
    DxfEntity e;
    ASSERT_TRUE(reader.ReadArc(q, e));
    ASSERT_EQ(e.polylines.size(), 1u);
    EXPECT_EQ(e.polylines[0].Size(), kDxfMaxCurvePoints);
    EXPECT_TRUE(allFinite(e.polylines[0]));

    // The same reader still has tolerance 0, so a radius of 0 is not below it and the arc is
    // sampled. Tolerance / radius is then 0 / 0, and the count must fall back to 200 instead of
    // following a NaN.
    DxfPairQueue zero = dxftest::Queue({{10, "0"}, {20, "0"}, {30, "0"}, {40, "0"}, {50, "0"}, {51, "90"}});
    DxfEntity z;
    ASSERT_TRUE(reader.ReadArc(zero, z));
    ASSERT_EQ(z.polylines.size(), 1u);
    EXPECT_EQ(z.polylines[0].Size(), 200);
    EXPECT_TRUE(allFinite(z.polylines[0]));
}

TEST(DxfEntitiesTest, EllipseSamplesItsParameterRange)
{
    const EntityRun r = run(&DxfReader::ReadEllipse, {{10, "1"},
                                                      {20, "1"},
                                                      {30, "7"},
                                                      {11, "0"},
                                                      {21, "2"},
                                                      {40, "0.5"},
                                                      {41, "0"},
                                                      {42, "6.283185307179586"}});
    ASSERT_TRUE(r.result);
    const CPolyline& p = r.entity.polylines.at(0);
    ASSERT_EQ(p.Size(), 200);
    // The major axis is stored relative to the center, so parameter 0 lies at (1, 1) + (0, 2) =
    // (1, 3). The center's z of 7 is not carried over.
    expectNear(p.Front(), Point(1, 3, 0), 1e-12);
    expectNear(p.Back(), Point(1, 3, 0), 1e-12);
    // Major axis along y (length 2), minor along x (length 1).
    for (int i = 0; i < p.Size(); ++i) {
        const double u = (p[i].y - 1) / 2, v = (p[i].x - 1) / 1;
        EXPECT_NEAR(u * u + v * v, 1.0, 1e-12);
    }
}

TEST(DxfEntitiesTest, LightweightPolylineBulgeGivesAHalfCircleBelowTheChord)
{
    const EntityRun r = run(&DxfReader::ReadPolyline, {{100, "AcDbEntity"},
                                                       {8, "L"},
                                                       {100, "AcDbPolyline"},
                                                       {90, "2"},
                                                       {70, "0"},
                                                       {10, "0"},
                                                       {20, "0"},
                                                       {42, "1"},
                                                       {10, "10"},
                                                       {20, "0"}});
    ASSERT_TRUE(r.result);
    EXPECT_EQ(r.entity.layer, "L");
    const CPolyline& p = r.entity.polylines.at(0);
    // Two vertices and 157 points between them. The radius is 5 and acos(1 - 0.001 / 5) is about
    // 0.02, so half a turn gives 157.08, rounded to 157.
    ASSERT_EQ(p.Size(), 159);
    // The vertices are compared exactly because they are taken from the input; the arc supplies
    // only the points between them, which carry rounding.
    EXPECT_EQ(p.Front(), Point(0, 0, 0));
    EXPECT_EQ(p.Back(), Point(10, 0, 0));
    // The 157 inner points have indices 1 to 157, so 79 is the middle one. A positive bulge turns
    // counter-clockwise, and going from (0, 0) to (10, 0) that way passes below the chord.
    expectNear(p[79], Point(5, -5, 0), 1e-12);
    for (int i = 1; i < 158; ++i) {
        EXPECT_LT(p[i].y, 0.0);
        EXPECT_NEAR(p[i].DistanceXY(Point(5, 0, 0)), 5.0, 1e-12);
    }
    EXPECT_EQ(r.rest.front().text, "NEXT");
}

TEST(DxfEntitiesTest, ClosedLightweightPolylineGetsItsClosingArc)
{
    // The bulge of a vertex belongs to the segment that leaves it. Here it follows the fourth
    // vertex, so it shapes the closing segment from (0, 10) back to (0, 0).
    const EntityRun r = run(&DxfReader::ReadPolyline, {{100, "AcDbPolyline"},
                                                       {90, "4"},
                                                       {70, "1"},
                                                       {10, "0"},
                                                       {20, "0"},
                                                       {10, "10"},
                                                       {20, "0"},
                                                       {10, "10"},
                                                       {20, "10"},
                                                       {10, "0"},
                                                       {20, "10"},
                                                       {42, "1"}});
    ASSERT_TRUE(r.result);
    const CPolyline& p = r.entity.polylines.at(0);
    ASSERT_GT(p.Size(), 6);
    // Indices 0 to 3 are the given corners; the closing arc starts at 4 and the first vertex is
    // repeated at the end. Travelling down with a counter-clockwise turn puts the arc at negative
    // x, around (0, 5).
    EXPECT_EQ(p[3], Point(0, 10, 0));
    EXPECT_EQ(p.Back(), Point(0, 0, 0));
    for (int i = 4; i < p.Size() - 1; ++i) {
        EXPECT_LT(p[i].x, 0.0);
        EXPECT_NEAR(p[i].DistanceXY(Point(0, 5, 0)), 5.0, 1e-12);
    }
}

TEST(DxfEntitiesTest, PolylineVertexOf123456CountsAsNotGiven)
{
    const EntityRun r =
        run(&DxfReader::ReadPolyline,
            {{90, "3"}, {10, "0"}, {20, "0"}, {10, "123456"}, {20, "7"}, {10, "3"}, {20, "4"}});
    ASSERT_TRUE(r.result);
    const CPolyline& p = r.entity.polylines.at(0);
    ASSERT_EQ(p.Size(), 2);
    // The x of 123456 is treated as missing, but the y of 7 that follows is kept. The next x, 3,
    // completes the vertex as (3, 7), and the last y of 4 finds no partner. The stated count of 3
    // does not make this an error.
    EXPECT_EQ(p[1], Point(3, 7, 0));
}

TEST(DxfEntitiesTest, ClassicPolylineReadsVertexEntitiesAndLeavesSeqend)
{
    std::vector<Group> g = {{8, "P"}, {66, "1"}, {70, "1"}};
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {4, 0}, {4, 3}}) {
        g.push_back({0, "VERTEX"});
        g.push_back({8, "P"});
        g.push_back({10, std::to_string(x)});
        g.push_back({20, std::to_string(y)});
        g.push_back({30, "0"});
    }
    g.push_back({0, "SEQEND"});
    g.push_back({8, "P"});
    const EntityRun r = run(&DxfReader::ReadPolyline, g);
    ASSERT_TRUE(r.result);
    EXPECT_EQ(r.entity.layer, "P");
    ASSERT_EQ(r.entity.polylines.size(), 1u);
    const CPolyline& p = r.entity.polylines[0];
    // Three vertices plus the first one repeated, since bit 1 of code 70 closes the polyline.
    ASSERT_EQ(p.Size(), 4);
    EXPECT_EQ(p.Back(), Point(0, 0, 0));
    ASSERT_FALSE(r.rest.empty());
    // SEQEND stays in the queue for the caller, so whoever reads the next entity must be ready to
    // meet it.
    EXPECT_TRUE(dxf::Matches(r.rest.front(), 0, "SEQEND"));

    // 3-D polylines keep their z values; a vertex without x or y is refused.
    const EntityRun r3 = run(&DxfReader::ReadPolyline, {{100, "AcDb3dPolyline"},
                                                        {66, "1"},
                                                        {0, "VERTEX"},
                                                        {10, "1"},
                                                        {20, "2"},
                                                        {30, "3"},
                                                        {0, "VERTEX"},
                                                        {20, "9"},
                                                        {0, "VERTEX"},
                                                        {10, "4"},
                                                        {20, "5"},
                                                        {30, "6"},
                                                        {0, "SEQEND"}});
    // The second vertex has only a y. It is dropped with one error while the vertices around it
    // survive, so the entity as a whole still counts as read.
    ASSERT_TRUE(r3.result);
    const CPolyline& p3 = r3.entity.polylines.at(0);
    ASSERT_EQ(p3.Size(), 2);
    EXPECT_EQ(p3[0], Point(1, 2, 3));
    EXPECT_EQ(p3[1], Point(4, 5, 6));
    ASSERT_EQ(r3.errors.size(), 1u);
    EXPECT_NE(r3.errors[0].find(L"Polyline vertex error"), std::wstring::npos);
}

TEST(DxfEntitiesTest, PolylineCutByTheEndOfTheFileAddsNothing)
{
    // Three ways to run out of pairs: inside a lightweight vertex list, after a VERTEX with no
    // SEQEND, and straight after the layer. The queue is built without NEXT, and even complete
    // vertices read before the cut must not reach the entity.
    for (const std::vector<Group>& g :
         {std::vector<Group>{{8, "A"}, {90, "2"}, {10, "0"}, {20, "0"}, {10, "1"}},
          std::vector<Group>{{66, "1"}, {0, "VERTEX"}, {10, "0"}, {20, "0"}}, std::vector<Group>{{8, "A"}}}) {
        DxfPairQueue q = dxftest::Queue(g);
        DxfReader reader(true);
        DxfEntity e;
        EXPECT_FALSE(reader.ReadPolyline(q, e));
        EXPECT_TRUE(e.polylines.empty());
    }
}

TEST(DxfEntitiesTest, SplinesAreSampledAndClamped)
{
    for (int controls : {10, 20}) {
        SCOPED_TRACE(controls);
        const EntityRun r = run(&DxfReader::ReadSpline, clampedSpline(controls));
        ASSERT_TRUE(r.result);
        ASSERT_EQ(r.entity.polylines.size(), 1u);
        const CPolyline& p = r.entity.polylines[0];
        // For 10 control points, parameters 0 to 350 of 350 steps are tried. The last lies on the
        // final knot, where the basis is zero, and is dropped; the last control point takes its
        // place, giving 350 + 1. With 20 control points there are 400 steps.
        EXPECT_EQ(p.Size(), controls == 10 ? 351 : 401);
        EXPECT_EQ(p.Front(), Point(0, 0, 0));
        EXPECT_EQ(p.Back(), Point((controls - 1) * 10, ((controls - 1) % 2) * 5, 0));
        EXPECT_TRUE(allFinite(p));
        EXPECT_EQ(r.rest.front().text, "NEXT");
    }
}

TEST(DxfEntitiesTest, SplineSamplesMatchTheBasisEvaluation)
{
    // Unclamped uniform quadratic with weights: every sample the reader keeps
    // lies where EvaluateSpline puts it, and the undefined end is dropped.
    std::vector<Group> g = {{8, "S"}, {100, "AcDbSpline"}, {71, "2"}, {72, "8"}, {73, "5"}};
    const std::vector<double> knots = {0, 1, 2, 3, 4, 5, 6, 7};
    const std::vector<double> weights = {1, 2, 0.5, 1, 3};
    const std::vector<double> xs = {0, 1, 3, 4, 6}, ys = {0, 2, -1, 2, 0};
    // std::to_string writes six decimals. Knots, weights and coordinates here are short enough to
    // survive that, so the reader works with the same numbers as the direct evaluation below.
    for (double k : knots) g.push_back({40, std::to_string(k)});
    for (int i = 0; i < 5; ++i) {
        g.push_back({10, std::to_string(xs[i])});
        g.push_back({20, std::to_string(ys[i])});
        g.push_back({41, std::to_string(weights[i])});
    }
    const EntityRun r = run(&DxfReader::ReadSpline, g);
    ASSERT_TRUE(r.result);
    EXPECT_EQ(r.entity.layer, "S");
    const CPolyline& p = r.entity.polylines.at(0);
    // Counts kept samples separately from the parameter index i, because undefined samples leave
    // no gap in the polyline.
    int k = 0;
    for (int i = 0; i <= 350; ++i) {
        const Point2d e = EvaluateSpline(7.0 * i / 350, 2, knots, weights, xs, ys);
        if (!std::isfinite(e.x)) continue;
        // Guards the index below: if the reader dropped a defined sample, k would run past the
        // end.
        ASSERT_LT(k, p.Size());
        EXPECT_NEAR(p[k].x, e.x, 1e-12);
        EXPECT_NEAR(p[k].y, e.y, 1e-12);
        ++k;
    }
    EXPECT_EQ(k, p.Size());
    EXPECT_EQ(p.Size(), 349); // neither end of an unclamped spline is defined
}

TEST(DxfEntitiesTest, MalformedSplinesAreRefusedWithTheirMessage)
{
    struct Case
    {
        const char* name;
        std::vector<Group> groups;
        std::wstring message;
    };
    // Appends to a copy of the base. A repeated single value such as code 71 replaces the earlier
    // one, while repeated list values such as code 40 add an entry.
    auto with = [](std::vector<Group> g, std::initializer_list<Group> extra) {
        g.insert(g.end(), extra);
        return g;
    };
    // A linear spline with matching counts: 4 knots for 2 control points of degree 1, as 2 + 1 + 1
    // = 4. A case adds points and breaks one rule. Degree 3, for example, leaves 4 - 3 - 1 = 0
    // basis functions, and one more knot makes 5 against the stated 4.
    const std::vector<Group> base = {{100, "AcDbSpline"}, {71, "1"}, {72, "4"}, {73, "2"},
                                     {40, "0"},           {40, "0"}, {40, "1"}, {40, "1"}};
    const std::vector<Case> cases = {
        {"x and y counts differ", with(base, {{10, "0"}, {20, "0"}, {10, "1"}}),
         L"Number of X and Y values differ"},
        {"fit point count", with(base, {{74, "1"}, {10, "0"}, {20, "0"}, {10, "1"}, {20, "1"}}),
         L"Incorrect number of fit points"},
        {"knot count", with(base, {{40, "2"}, {10, "0"}, {20, "0"}, {10, "1"}, {20, "1"}}),
         L"Incorrect number of knot points"},
        {"control count", with(base, {{10, "0"}, {20, "0"}, {10, "1"}, {20, "1"}, {10, "2"}, {20, "2"}}),
         L"Incorrect number of control points"},
        {"huge degree", with(base, {{71, "100000"}, {10, "0"}, {20, "0"}, {10, "1"}, {20, "1"}}),
         L"Incorrect spline degree"},
        {"negative degree", with(base, {{71, "-1"}, {10, "0"}, {20, "0"}, {10, "1"}, {20, "1"}}),
         L"Incorrect spline degree"},
        {"degree leaves no basis", with(base, {{71, "3"}, {10, "0"}, {20, "0"}, {10, "1"}, {20, "1"}}),
         L"Incorrect spline degree"},
        {"decreasing knots",
         {{100, "AcDbSpline"},
          {71, "1"},
          {72, "4"},
          {73, "2"},
          {40, "0"},
          {40, "2"},
          {40, "1"},
          {40, "3"},
          {10, "0"},
          {20, "0"},
          {10, "1"},
          {20, "1"}},
         L"Incorrect knot values"},
        {"overflowing knot",
         {{100, "AcDbSpline"},
          {71, "1"},
          {72, "4"},
          {73, "2"},
          {40, "0"},
          {40, "0"},
          {40, "1"},
          {40, "1e999"},
          {10, "0"},
          {20, "0"},
          {10, "1"},
          {20, "1"}},
         L"Incorrect knot values"},
        {"overflowing control point", with(base, {{10, "0"}, {20, "0"}, {10, "1e999"}, {20, "1"}}),
         L"Spline error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EntityRun r = run(&DxfReader::ReadSpline, c.groups);
        EXPECT_FALSE(r.result);
        EXPECT_TRUE(r.entity.polylines.empty());
        ASSERT_EQ(r.errors.size(), 1u);
        EXPECT_EQ(r.errors[0], L"LINE " + std::to_wstring(r.nextLine) + L": " + c.message);
        ASSERT_EQ(r.rest.size(), 1u);
        EXPECT_EQ(r.rest.front().text, "NEXT");
    }
}

TEST(DxfEntitiesTest, SplineWithFewerKnotsThanControlPointsStaysInItsLists)
{
    // The stated counts match the lists, so the count checks pass, but 10 control points of degree
    // 1 would need 12 knots. With 4 knots there are 4 - 1 - 1 = 2 basis functions, and evaluation
    // must stay within those. The range check below leaves out the last point, since a clamped
    // spline ends on its last control point.
    std::vector<Group> g = {{100, "AcDbSpline"}, {71, "1"}, {72, "4"}, {73, "10"},
                            {40, "0"},           {40, "0"}, {40, "1"}, {40, "1"}};
    for (int i = 0; i < 10; ++i) {
        g.push_back({10, std::to_string(i)});
        g.push_back({20, std::to_string(i * i)});
    }
    const EntityRun r = run(&DxfReader::ReadSpline, g);
    ASSERT_TRUE(r.result);
    const CPolyline& p = r.entity.polylines.at(0);
    EXPECT_TRUE(allFinite(p));
    // Only the first two control points have basis functions.
    for (int i = 0; i < p.Size() - 1; ++i) {
        EXPECT_GE(p[i].x, 0.0);
        EXPECT_LE(p[i].x, 1.0);
    }
}

TEST(DxfEntitiesTest, EmptyOrClosedSplines)
{
    const EntityRun none = run(&DxfReader::ReadSpline, {{8, "S"}, {100, "AcDbSpline"}, {71, "3"}});
    // No knots and no points is an empty entity, not a malformed one: success, no polyline and no
    // error.
    EXPECT_TRUE(none.result);
    EXPECT_TRUE(none.entity.polylines.empty());
    EXPECT_TRUE(none.errors.empty());

    // Without a subclass marker the entity ends at the next code-0 pair.
    const EntityRun bare = run(&DxfReader::ReadSpline, {{8, "S"}, {71, "3"}});
    EXPECT_TRUE(bare.result);
    EXPECT_EQ(bare.entity.layer, "S");
    EXPECT_EQ(bare.rest.front().text, "NEXT");

    std::vector<Group> closed = clampedSpline(10);
    // 9 is the 8 of the helper plus bit 1, which marks the spline as closed. One point is added to
    // the 351 of the open spline to return to the start.
    closed[1] = {70, "9"};
    const EntityRun r = run(&DxfReader::ReadSpline, closed);
    ASSERT_TRUE(r.result);
    const CPolyline& p = r.entity.polylines.at(0);
    EXPECT_EQ(p.Size(), 352);
    EXPECT_EQ(p.Back(), p.Front());

    // Built without NEXT, so the reader meets the end of the input inside the knot list and must
    // fail.
    DxfPairQueue cut = dxftest::Queue({{100, "AcDbSpline"}, {71, "3"}, {40, "0"}});
    DxfReader reader(true);
    DxfEntity e;
    EXPECT_FALSE(reader.ReadSpline(cut, e));
    EXPECT_TRUE(e.polylines.empty());
}

TEST(DxfEntitiesTest, IncompleteOrOverflowingEntitiesAreRefused)
{
    struct Case
    {
        const char* name;
        ReaderFn fn;
        std::vector<Group> groups;
        std::wstring message;
    };
    // A required value is missing, or it overflows: 1e999 and 1e400 are beyond the range of a
    // double. Both end in the same message per entity type. Unlike a faulty VERTEX entity, one
    // overflowing lightweight vertex refuses the whole polyline.
    const std::vector<Case> cases = {
        {"line without end y", &DxfReader::ReadLine, {{10, "0"}, {20, "0"}, {11, "1"}}, L"Line error"},
        {"line out of range",
         &DxfReader::ReadLine,
         {{10, "1e999"}, {20, "0"}, {11, "1"}, {21, "1"}},
         L"Line error"},
        {"circle without radius", &DxfReader::ReadCircle, {{10, "0"}, {20, "0"}, {30, "0"}}, L"Circle error"},
        {"circle radius out of range",
         &DxfReader::ReadCircle,
         {{10, "0"}, {20, "0"}, {30, "0"}, {40, "-1e999"}},
         L"Circle error"},
        {"arc without end angle",
         &DxfReader::ReadArc,
         {{10, "0"}, {20, "0"}, {30, "0"}, {40, "1"}, {50, "0"}},
         L"Arc error"},
        {"arc angle out of range",
         &DxfReader::ReadArc,
         {{10, "0"}, {20, "0"}, {30, "0"}, {40, "1"}, {50, "0"}, {51, "1e400"}},
         L"Arc error"},
        {"ellipse without end parameter",
         &DxfReader::ReadEllipse,
         {{10, "0"}, {20, "0"}, {30, "0"}, {11, "1"}, {21, "0"}, {40, "1"}, {41, "0"}},
         L"Ellipse error"},
        {"point without y", &DxfReader::ReadPoint, {{10, "0"}, {30, "0"}}, L"Point error"},
        {"circle without center y",
         &DxfReader::ReadCircle,
         {{10, "0"}, {30, "0"}, {40, "1"}},
         L"Circle error"},
        {"insert without name",
         &DxfReader::ReadInsert,
         {{10, "0"}, {20, "0"}, {30, "0"}},
         L"Insert Block Error"},
        {"polyline vertex out of range",
         &DxfReader::ReadPolyline,
         {{90, "2"}, {10, "0"}, {20, "0"}, {10, "1e999"}, {20, "1"}},
         L"Polyline error"},
    };
    const std::wstring beyond = L"Entity beyond the coordinate limit";
    // These values are finite and parse normally, so the checks above let them through. The circle
    // shows that the extent counts: its rim reaches 9e6 + 2e6 = 1.1e7, farther out than its
    // center.
    const std::vector<Case> beyondLimit = {
        {"arc of radius 1e300",
         &DxfReader::ReadArc,
         {{10, "0"}, {20, "0"}, {40, "1e300"}, {50, "0"}, {51, "90"}},
         beyond},
        {"circle reaching past the limit",
         &DxfReader::ReadCircle,
         {{10, "9e6"}, {20, "0"}, {40, "2e6"}},
         beyond},
        {"ellipse with a huge axis",
         &DxfReader::ReadEllipse,
         {{10, "0"}, {20, "0"}, {11, "1e200"}, {21, "0"}, {40, "0.5"}, {41, "0"}, {42, "1"}},
         beyond},
        {"point far away", &DxfReader::ReadPoint, {{10, "0"}, {20, "-2e7"}}, beyond},
        {"line far away", &DxfReader::ReadLine, {{10, "0"}, {20, "0"}, {11, "1e8"}, {21, "0"}}, beyond},
        {"polyline vertex far away",
         &DxfReader::ReadPolyline,
         {{90, "2"}, {10, "0"}, {20, "0"}, {10, "1e30"}, {20, "1"}},
         beyond},
    };
    std::vector<Case> all = cases;
    all.insert(all.end(), beyondLimit.begin(), beyondLimit.end());
    for (const Case& c : all) {
        SCOPED_TRACE(c.name);
        const EntityRun r = run(c.fn, c.groups);
        EXPECT_FALSE(r.result);
        EXPECT_TRUE(r.entity.polylines.empty());
        EXPECT_TRUE(r.entity.points.empty());
        // Fatal on purpose, because errors[0] is read next. It also proves that a refusal logs
        // once, not once per bad value.
        ASSERT_EQ(r.errors.size(), 1u);
        EXPECT_EQ(r.errors[0], L"LINE " + std::to_wstring(r.nextLine) + L": " + c.message);
        EXPECT_EQ(r.rest.front().text, "NEXT");
    }
}

TEST(DxfEntitiesTest, EntitiesWithoutZLieAtZeroZ)
{
    // Programs that write 2-D drawings leave code 30 out.
    const EntityRun circle = run(&DxfReader::ReadCircle, {{10, "1"}, {20, "2"}, {40, "3"}});
    ASSERT_TRUE(circle.result);
    ASSERT_EQ(circle.entity.polylines.size(), 1u);
    EXPECT_EQ(circle.entity.polylines[0].Size(), 200);
    // Parameter 0 lies one radius along x from the center: (1 + 3, 2).
    expectNear(circle.entity.polylines[0][0], Point(4, 2, 0), 1e-12);

    const EntityRun arc = run(&DxfReader::ReadArc, {{10, "1"}, {20, "2"}, {40, "3"}, {50, "0"}, {51, "90"}});
    ASSERT_TRUE(arc.result);
    ASSERT_EQ(arc.entity.polylines.size(), 1u);
    // 90 degrees lies one radius along y from the center: (1, 2 + 3).
    expectNear(arc.entity.polylines[0].Back(), Point(1, 5, 0), 1e-9);

    const EntityRun ellipse =
        run(&DxfReader::ReadEllipse,
            {{10, "1"}, {20, "2"}, {11, "3"}, {21, "0"}, {40, "0.5"}, {41, "0"}, {42, "6.283185307179586"}});
    ASSERT_TRUE(ellipse.result);
    ASSERT_EQ(ellipse.entity.polylines.size(), 1u);
    expectNear(ellipse.entity.polylines[0].Front(), Point(4, 2, 0), 1e-12);

    const EntityRun point = run(&DxfReader::ReadPoint, {{10, "1"}, {20, "2"}});
    ASSERT_TRUE(point.result);
    ASSERT_EQ(point.entity.points.size(), 1u);
    EXPECT_EQ(point.entity.points[0], Point(1, 2, 0));

    const EntityRun record = run(&DxfReader::ReadCircle, {{10, "1"}, {20, "2"}, {40, "3"}}, false);
    ASSERT_EQ(record.entity.circles.size(), 1u);
    EXPECT_EQ(record.entity.circles[0].center, Point(1, 2, 0));
    // A missing code 30 must not be reported either, as it would flood the log for a flat drawing.
    for (const EntityRun* r : {&circle, &arc, &ellipse, &point, &record}) EXPECT_TRUE(r->errors.empty());
}

TEST(DxfEntitiesTest, EllipseWithEndBelowStartRunsCounterClockwiseThroughZero)
{
    // From 270 degrees of parameter through 0 to 90: the right half only.
    const EntityRun r = run(&DxfReader::ReadEllipse, {{10, "0"},
                                                      {20, "0"},
                                                      {11, "2"},
                                                      {21, "0"},
                                                      {40, "0.5"},
                                                      {41, "4.71238898038469"},
                                                      {42, "1.5707963267948966"}});
    ASSERT_TRUE(r.result);
    const CPolyline& p = r.entity.polylines.at(0);
    ASSERT_EQ(p.Size(), 200);
    // The end parameter is below the start, so a turn is added and the sweep is pi. At 270 degrees
    // the point is the negative end of the minor axis, which has length 2 * 0.5 = 1.
    expectNear(p.Front(), Point(0, -1, 0), 1e-9);
    // The step is pi / 199, so point 99 lies at 3 pi / 2 + 99 pi / 199, which is pi / 398 short of
    // a full turn. Points 99 and 100 straddle the tip of the major axis, and none falls on it.
    expectNear(p[99], Point(2 * std::cos(std::numbers::pi / 398), -std::sin(std::numbers::pi / 398), 0),
               1e-9);
    expectNear(p.Back(), Point(0, 1, 0), 1e-9);
    // The two loops together fix the path: x not negative keeps it on the right half, and rising y
    // excludes a backward or doubled run.
    for (int i = 0; i < p.Size(); ++i) EXPECT_GE(p[i].x, -1e-9) << i;
    for (int i = 1; i < p.Size(); ++i) EXPECT_GT(p[i].y, p[i - 1].y) << i;
}

TEST(DxfEntitiesTest, SweepsOfManyTurnsAreBroughtIntoOneTurn)
{
    struct Case
    {
        const char* name;
        const char* start;
        const char* end;
        // Sweep after whole turns are removed, in the range above 0 up to 360. From 1000 to 0 it
        // is -1000 + 3 * 360 = 80. A difference of exactly whole turns, as from 0 to 720, counts
        // as one full circle, not as nothing.
        double sweepDegrees;
    };
    const std::vector<Case> cases = {
        // 90,123,456 = 250,342 turns and 336 degrees.
        {"end angle of 90,123,456 degrees", "0", "90123456", 336.0},
        {"start far below the end", "-3600", "10", 10.0},
        {"start far above the end", "1000", "0", 80.0},
        {"whole number of turns", "0", "720", 360.0},
        {"start of many turns", "720010", "720030", 20.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EntityRun r =
            run(&DxfReader::ReadArc, {{10, "0"}, {20, "0"}, {40, "10"}, {50, c.start}, {51, c.end}});
        ASSERT_TRUE(r.result);
        const CPolyline& p = r.entity.polylines.at(0);
        const double sweep = c.sweepDegrees * kFileTwoPi / 360.0;
        // The same rule as for the large arc, with radius 10 and tolerance 0.001. A full turn
        // gives 444 points and 336 degrees give 415; the shorter sweeps fall back to the minimum
        // of 200.
        const int expected =
            std::max(200, static_cast<int>(std::floor(sweep / std::acos(1.0 - 0.001 / 10.0) + 0.5)));
        EXPECT_EQ(p.Size(), expected);
        const double startAngle = std::atan2(p.Front().y, p.Front().x);
        const double endAngle = std::atan2(p.Back().y, p.Back().x);
        // Compares the ends modulo a turn, so this alone cannot tell 360 degrees from 0; the point
        // count above does that. An error of 4e-13 per turn adds up to about 1e-7 over 250,342
        // turns, which the limit of 1e-6 allows.
        double turned = std::remainder(endAngle - startAngle - sweep, kFileTwoPi);
        EXPECT_NEAR(turned, 0.0, 1e-6);
    }
}

TEST(DxfEntitiesTest, PolyfaceMeshesAreSkippedWithAMessage)
{
    // Two vertices and a face record that lists them, all at the origin.
    const EntityRun r =
        run(&DxfReader::ReadPolyline,
            {{8, "M"},  {66, "1"},     {10, "0"}, {20, "0"},   {30, "0"},     {70, "64"},  {71, "2"},
             {72, "1"}, {0, "VERTEX"}, {10, "5"}, {20, "5"},   {30, "0"},     {70, "192"}, {0, "VERTEX"},
             {10, "7"}, {20, "5"},     {30, "0"}, {70, "192"}, {0, "VERTEX"}, {10, "0"},   {20, "0"},
             {30, "0"}, {70, "128"},   {71, "1"}, {72, "2"},   {0, "SEQEND"}});
    EXPECT_TRUE(r.result);
    EXPECT_TRUE(r.entity.polylines.empty());
    EXPECT_TRUE(r.errors.empty());
    EXPECT_EQ(r.messages, std::vector<std::wstring>{L"LINE 1: Polyface mesh skipped"});
    EXPECT_EQ(r.rest.front().text, "SEQEND");
}

TEST(DxfEntitiesTest, LineAndPointKeepTheirZ)
{
    const EntityRun line = run(&DxfReader::ReadLine,
                               {{8, ""}, {10, "1"}, {20, "2"}, {30, "3"}, {11, "4"}, {21, "5"}, {31, "6"}});
    ASSERT_TRUE(line.result);
    EXPECT_EQ(line.entity.layer, ""); // an empty layer name does not replace the record's
    EXPECT_EQ(line.entity.polylines.at(0).Front(), Point(1, 2, 3));
    EXPECT_EQ(line.entity.polylines.at(0).Back(), Point(4, 5, 6));

    // Segmenting is off here, yet the line still arrives as a polyline: the flag matters for
    // curves. Its missing z values read as 0.
    const EntityRun flat = run(&DxfReader::ReadLine, {{10, "1"}, {20, "2"}, {11, "4"}, {21, "5"}}, false);
    ASSERT_TRUE(flat.result);
    EXPECT_EQ(flat.entity.polylines.at(0).Back(), Point(4, 5, 0));

    const EntityRun point = run(&DxfReader::ReadPoint, {{8, "M"}, {10, "-1"}, {20, "2.5"}, {30, "7"}});
    ASSERT_TRUE(point.result);
    EXPECT_EQ(point.entity.layer, "M");
    EXPECT_EQ(point.entity.points, (std::vector<Point>{{-1, 2.5, 7}}));
}

TEST(DxfEntitiesTest, BulgeArcCases)
{
    struct Case
    {
        const char* name;
        Point p1, p2;
        double bulge;
        double tolerance;
        // Counts the points between the vertices, since AddBulgeArc adds neither p1 nor p2.
        int expectedCount; // -1: some points, checked by the properties below
        double side;       // sign of y expected for interior points, 0: not checked
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A count of 0 leaves a straight segment for the caller. That covers a bulge close to 0, a
    // radius above the limit (100000 / 2 = 50000), vertices that coincide in plan view even when z
    // differs, and input that is not finite. A radius within the tolerance still gets 20 points
    // here, whereas ReadArc adds nothing for one.
    const std::vector<Case> cases = {
        {"zero bulge", {0, 0, 0}, {10, 0, 0}, 0.0, 0.001, 0, 0},
        {"nearly straight", {0, 0, 0}, {10, 0, 0}, 0.0007, 0.001, 0, 0},
        {"radius above 10000", {0, 0, 0}, {100000, 0, 0}, 1.0, 0.001, 0, 0},
        {"coincident vertices", {3, 4, 0}, {3, 4, 0}, 1.0, 0.001, 0, 0},
        {"coincident in plan view", {3, 4, 0}, {3, 4, 2}, -0.5, 0.001, 0, 0},
        {"vertex not finite", {0, 0, 0}, {nan, 0, 0}, 1.0, 0.001, 0, 0},
        {"radius within the tolerance", {0, 0, 0}, {0.001, 0, 0}, 1.0, 0.001, 20, -1},
        {"counter-clockwise half circle", {0, 0, 0}, {10, 0, 0}, 1.0, 0.001, 157, -1},
        {"clockwise half circle", {0, 0, 0}, {10, 0, 0}, -1.0, 0.001, 157, 1},
        {"more than half a circle", {0, 0, 0}, {10, 0, 0}, 2.0, 0.01, -1, 0},
        {"less than half a circle", {0, 0, 5}, {10, 0, 5}, 0.3, 0.01, -1, -1},
        {"tolerance zero", {0, 0, 0}, {10, 0, 0}, 1.0, 0.0, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPolyline p;
        AddBulgeArc(c.p1, c.p2, c.bulge, p, c.tolerance);
        if (c.expectedCount >= 0) {
            EXPECT_EQ(p.Size(), c.expectedCount);
        } else {
            EXPECT_GT(p.Size(), 0);
        }
        EXPECT_LE(p.Size(), kDxfMaxCurvePoints);
        EXPECT_TRUE(allFinite(p));
        // Without points there is no third point to define a circle, and the formulas below would
        // read outside the polyline.
        if (p.Size() == 0) continue;
        // Every interior point lies on one circle through both vertices.
        const Point a = c.p1, b = c.p2, m = p[p.Size() / 2];
        // Circumcenter of both vertices and the middle arc point. The divisor d is four times the
        // signed area of their triangle, so it would be 0 if they lay on one line. The middle
        // point is used because it stands farthest from the chord and keeps d large.
        const double d = 2 * (a.x * (b.y - m.y) + b.x * (m.y - a.y) + m.x * (a.y - b.y));
        const double ux = ((a.x * a.x + a.y * a.y) * (b.y - m.y) + (b.x * b.x + b.y * b.y) * (m.y - a.y) +
                           (m.x * m.x + m.y * m.y) * (a.y - b.y)) /
                          d;
        const double uy = ((a.x * a.x + a.y * a.y) * (m.x - b.x) + (b.x * b.x + b.y * b.y) * (a.x - m.x) +
                           (m.x * m.x + m.y * m.y) * (b.x - a.x)) /
                          d;
        const Point center(ux, uy, 0);
        const double r = a.DistanceXY(center);
        // The allowed error grows with the radius but does not shrink below 1e-9 for small arcs.
        EXPECT_NEAR(b.DistanceXY(center), r, 1e-9 * std::max(1.0, r));
        for (int i = 0; i < p.Size(); ++i) {
            EXPECT_NEAR(p[i].DistanceXY(center), r, 1e-9 * std::max(1.0, r));
            EXPECT_EQ(p[i].z, c.p1.z);
            if (c.side != 0) {
                EXPECT_GT(p[i].y * c.side, 0.0);
            }
        }
        // Included angle 4 atan(bulge): more than half a turn for |bulge| > 1.
        const double sweep = std::fabs(4 * std::atan(c.bulge));
        const Point u = a - center, v = p[0] - center;
        // atan2 of cross and dot product gives the unsigned angle between the two radii, so both
        // turning directions compare with the absolute sweep.
        const double firstStep = std::atan2(std::fabs(u.CrossZ(v)), u.x * v.x + u.y * v.y);
        // n inner points cut the arc into n + 1 equal steps. For the half circle of bulge 1 that
        // is 158 steps of pi / 158.
        EXPECT_NEAR(firstStep * (p.Size() + 1), sweep, 1e-6);
    }
}

TEST(DxfEntitiesTest, ArbitraryAxisFollowsTheExtrusion)
{
    struct Case
    {
        const char* name;
        Point normal, x, y;
    };
    const double s = std::sqrt(0.5);
    // Near the z axis the x axis is world Y cross the normal, otherwise world Z cross the normal;
    // y is then the normal cross x. For the downward normal this gives x = (-1, 0, 0), the
    // mirroring seen in the arc test. The vector of length 5 shows that the results have unit
    // length.
    const std::vector<Case> cases = {
        {"up", {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},      {"down", {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
        {"along x", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {"long up vector", {0, 0, 5}, {1, 0, 0}, {0, 1, 0}},
        {"tilted", {s, 0, s}, {0, 1, 0}, {-s, 0, s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point x, y;
        ArbitraryAxis(c.normal, x, y);
        expectNear(x, c.x, 1e-12);
        expectNear(y, c.y, 1e-12);
    }
}

TEST(DxfEntitiesTest, SplineBasisKnownValues)
{
    struct Case
    {
        const char* name;
        double t;
        int degree;
        std::vector<double> knots;
        std::vector<double> expected;
    };
    // The expected lists have one value per knot, padded with zeros. In the linear case the values
    // at 0.25 are 1 - 0.25 and 0.25. A degree that leaves no basis function must return zeros at
    // once; a loop or recursion over a degree of 1000000000 would hang or exhaust the stack.
    const std::vector<Case> cases = {
        {"linear", 0.25, 1, {0, 0, 1, 1}, {0.75, 0.25, 0, 0}},
        {"quadratic Bezier", 0.5, 2, {0, 0, 0, 1, 1, 1}, {0.25, 0.5, 0.25, 0, 0, 0}},
        {"at the last knot", 1.0, 2, {0, 0, 0, 1, 1, 1}, {0, 0, 0, 0, 0, 0}},
        {"before the first knot", -1.0, 1, {0, 0, 1, 1}, {0, 0, 0, 0}},
        {"degree equal to the knot count", 0.5, 4, {0, 0, 1, 1}, {0, 0, 0, 0}},
        {"huge degree", 0.5, 1000000000, {0, 0, 1, 1}, {0, 0, 0, 0}},
        {"negative degree", 0.5, -3, {0, 0, 1, 1}, {0, 0, 0, 0}},
        {"no knots", 0.5, 2, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> n = SplineBasis(c.t, c.degree, c.knots);
        ASSERT_EQ(n.size(), c.expected.size());
        for (size_t i = 0; i < n.size(); ++i) EXPECT_NEAR(n[i], c.expected[i], 1e-15);
    }

    const Point2d plain = EvaluateSpline(0.25, 1, {0, 0, 1, 1}, {1, 1}, {0, 4}, {0, 8});
    EXPECT_NEAR(plain.x, 1.0, 1e-15);
    EXPECT_NEAR(plain.y, 2.0, 1e-15);
    const Point2d weighted = EvaluateSpline(0.5, 1, {0, 0, 1, 1}, {1, 2}, {0, 4}, {0, 8});
    // Both basis values are 0.5, so the weights 1 and 2 give (0.5 * 0 + 1 * 4) / (0.5 + 1) = 8 /
    // 3.
    EXPECT_NEAR(weighted.x, 8.0 / 3.0, 1e-15);
    // At the last knot the basis is zero, so the weight sum is 0 and the result is NaN. ReadSpline
    // drops such samples.
    const Point2d undefined = EvaluateSpline(1.0, 1, {0, 0, 1, 1}, {1, 1}, {0, 4}, {0, 8});
    EXPECT_TRUE(std::isnan(undefined.x));
    // More control points than basis values: the extra points take no part.
    const Point2d shortKnots =
        EvaluateSpline(0.5, 1, {0, 0, 1, 1}, {1, 1, 1, 1, 1, 1}, {0, 4, 9, 9, 9, 9}, {0, 8, 9, 9, 9, 9});
    EXPECT_NEAR(shortKnots.x, 2.0, 1e-15);
}

TEST(DxfEntitiesTest, SplineBasisAgreesWithTheRecursion)
{
    // The fixed seed repeats the same trials on every run with a given standard library.
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int trial = 0; trial < 300; ++trial) {
        // Between 2 and 13 knots against degrees 0 to 5, so some trials have a degree too high for
        // their knots.
        const int count = 2 + static_cast<int>(rng() % 12);
        std::vector<double> knots(static_cast<size_t>(count));
        double k = 0;
        for (double& v : knots) {
            // A third of the knots repeat the previous one outright, and a step of 0 adds more.
            // Steps are multiples of 0.5, which a double holds exactly, so repeated knots are
            // truly equal.
            if (rng() % 3 != 0) k += std::floor(unit(rng) * 4) / 2; // repeated knots are common
            v = k;
        }
        if (trial % 5 == 0) std::shuffle(knots.begin(), knots.end(), rng); // junk order too
        const int degree = static_cast<int>(rng() % 6);
        // For ordered knots t reaches half a unit beyond both ends, so parameters outside the knot
        // range are tried too.
        const double t = knots.front() - 0.5 + unit(rng) * (knots.back() - knots.front() + 1.0);
        SCOPED_TRACE(trial);
        const std::vector<double> expected = referenceBasis(t, degree, knots);
        const std::vector<double> actual = SplineBasis(t, degree, knots);
        ASSERT_EQ(actual.size(), expected.size());
        // Exact equality, not a tolerance. SplineBasis has to do the same floating-point
        // operations as the recursion, so rearranging its arithmetic can fail this test even if
        // the result is just as accurate.
        for (size_t i = 0; i < actual.size(); ++i) EXPECT_EQ(actual[i], expected[i]) << i;
    }
}

} // namespace
