#include "camlib/pocketing/ParallelPocket.h"

#include "pocketing/zigzag_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

CPolyline Poly(const std::vector<Point>& points)
{
    CPolyline p;
    for (const Point& q : points) p.push_back(q);
    return p;
}

CPolyline Square(double x0, double y0, double x1, double y1)
{
    return Poly({{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}});
}

ParallelPocketData MakeData(const std::vector<CPolyline>& outers, const std::vector<CPolyline>& islands)
{
    ParallelPocketData data;
    for (const CPolyline& o : outers) AppendCounterClockwise(data.outlines, o);
    for (const CPolyline& i : islands) AppendClockwise(data.outlines, i);
    return data;
}

void ExpectPath(const CPolyline& actual, const std::vector<Point>& expected, double tol)
{
    ASSERT_EQ(actual.Size(), static_cast<int>(expected.size()));
    for (int i = 0; i < actual.Size(); ++i) {
        SCOPED_TRACE("point " + std::to_string(i));
        EXPECT_NEAR(actual[i].x, expected[static_cast<std::size_t>(i)].x, tol);
        EXPECT_NEAR(actual[i].y, expected[static_cast<std::size_t>(i)].y, tol);
        EXPECT_NEAR(actual[i].z, expected[static_cast<std::size_t>(i)].z, tol);
    }
}

// Horizontal scan lines at the pass heights of a square-ish pocket.
std::vector<CPolyline> HorizontalLines(double y0, double step, int count, double x0, double x1)
{
    std::vector<CPolyline> lines;
    for (int k = 0; k < count; ++k) lines.push_back(Poly({{x0, y0 + k * step, 0}, {x1, y0 + k * step, 0}}));
    return lines;
}

} // namespace

TEST(ParallelPocket, WorkedSquares)
{
    struct Case
    {
        std::string name;
        std::vector<CPolyline> outers;
        std::vector<CPolyline> islands;
        bool alongX;
        bool appendOutlines;
        std::vector<std::vector<Point>> expected;
    };
    const CPolyline square = Square(0, 0, 10, 10);
    const CPolyline island = Poly({{4, 4, 0}, {4, 6, 0}, {6, 6, 0}, {6, 4, 0}});
    const std::vector<Point> zigzagX = {{10, 1, 0}, {0, 1, 0}, {0, 3, 0},  {10, 3, 0}, {10, 5, 0},
                                        {0, 5, 0},  {0, 7, 0}, {10, 7, 0}, {10, 9, 0}, {0, 9, 0}};
    const std::vector<Case> cases = {
        {"square along X", {square}, {}, true, false, {zigzagX}},
        {"square along X with outline",
         {square},
         {},
         true,
         true,
         {zigzagX, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}}}},
        // Passes run -Y, +Y, ... and the outline is followed towards +X.
        {"square along Y",
         {square},
         {},
         false,
         false,
         {{{1, 0, 0},
           {1, 10, 0},
           {3, 10, 0},
           {3, 0, 0},
           {5, 0, 0},
           {5, 10, 0},
           {7, 10, 0},
           {7, 0, 0},
           {9, 0, 0},
           {9, 10, 0}}}},
        {"square with island",
         {square},
         {island},
         true,
         false,
         {{{10, 1, 0},
           {0, 1, 0},
           {0, 3, 0},
           {10, 3, 0},
           {10, 5, 0},
           {6, 5, 0},
           {6, 6, 0},
           {4, 6, 0},
           {4, 5, 0},
           {0, 5, 0},
           {0, 7, 0},
           {10, 7, 0},
           {10, 9, 0},
           {0, 9, 0}}}},
        // An island alone has nothing to clear, even with the outlines asked for.
        {"clockwise outline only", {}, {square}, true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParallelPocketData data = MakeData(c.outers, c.islands);
        data.paths.push_back(Square(50, 50, 60, 60));
        const unsigned count = ParallelPocket(data, 2.0, c.alongX, c.appendOutlines);
        EXPECT_EQ(count, c.expected.size());
        EXPECT_EQ(data.GetPathCount(), static_cast<int>(c.expected.size()));
        for (std::size_t i = 0; i < c.expected.size() && i < data.paths.size(); ++i) {
            SCOPED_TRACE("path " + std::to_string(i));
            ExpectPath(data.GetPath(static_cast<int>(i)), c.expected[i], 1e-9);
        }
    }
}

TEST(ParallelPocket, PathsStayInsideAndCutEveryPass)
{
    struct Case
    {
        std::string name;
        CPolyline outer;
        std::vector<CPolyline> islands;
    };
    const std::vector<Case> cases = {
        {"L shape", Poly({{0, 0, 0}, {30, 0, 0}, {30, 10, 0}, {10, 10, 0}, {10, 30, 0}, {0, 30, 0}}), {}},
        {"U shape",
         Poly({{0, 0, 0},
               {30, 0, 0},
               {30, 30, 0},
               {20, 30, 0},
               {20, 10, 0},
               {10, 10, 0},
               {10, 30, 0},
               {0, 30, 0}}),
         {}},
        {"two islands", Square(0, 0, 30, 20), {Square(4, 4, 10, 16), Square(18, 3, 26, 9)}},
        {"slanted",
         Poly({{0, 0, 0}, {25, 5, 0}, {30, 28, 0}, {3, 22, 0}}),
         {Poly({{10, 10, 0}, {15, 18, 0}, {18, 9, 0}})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParallelPocketData data = MakeData({c.outer}, c.islands);
        EXPECT_GT(ParallelPocket(data, 1.5, true, false), 0u);
        const tl::Bounds box = c.outer.GetBounds();
        const auto lines = HorizontalLines(box.GetMin().y - 1, 1.5, 40, -100, 100);
        EXPECT_EQ(zigzag_test::CheckInsidePocket(data.paths, c.outer, c.islands), "");
        EXPECT_EQ(zigzag_test::CheckPassesCut(data.paths, c.outer, c.islands, lines), "");
    }
}

// Outlines whose vertices or edges lie exactly on scan lines. Each run of
// vertices on a line must cross it once or not at all; a crossing at both
// ends of an edge along the line upsets the in-out order of the crossings.
// Every walk that ends after one point must leave the rest of the graph to
// later walks.
TEST(ParallelPocket, OutlinesMeetingScanLinesAtVertices)
{
    struct Case
    {
        std::string name;
        std::vector<CPolyline> outers;
        double stepover;
        bool alongX;
    };
    const std::vector<Case> cases = {
        // The tab's edge x = 10 lies on a pass that also runs along the edge
        // of the lower pocket; the pass must not bridge the gap y 4..6.
        {"tab edge on a pass above a second pocket",
         {Poly({{12, 14, 0},
                {10, 14, 0},
                {10, 17, 0},
                {9, 17, 0},
                {9, 14, 0},
                {6, 14, 0},
                {6, 6, 0},
                {12, 6, 0}}),
          Square(10, 0, 13, 4)},
         0.5,
         false},
        // The step of the L lies on the pass y = 5.
        {"L step on a pass",
         {Poly({{0, 0, 0}, {10, 0, 0}, {10, 5, 0}, {5, 5, 0}, {5, 10, 0}, {0, 10, 0}})},
         2.0,
         true},
        // A tab pinched onto a rectangle at (9,5), which the pass x = 9 meets
        // twice; the first walk there ends at once.
        {"pinched outline",
         {Poly({{5, 6, 0}, {5, 5, 0}, {9, 5, 0}, {9, 1, 0}, {20, 1, 0}, {20, 5, 0}, {9, 5, 0}, {9, 6, 0}})},
         2.5,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParallelPocketData data = MakeData(c.outers, {});
        EXPECT_GT(ParallelPocket(data, c.stepover, c.alongX, false), 0u);
        tl::Bounds box;
        for (const CPolyline& o : c.outers) box.ExtendBounds(o.GetBounds());
        std::vector<CPolyline> lines;
        const double first = (c.alongX ? box.GetMin().y : box.GetMin().x) - 1;
        for (int k = 0; k < 60; ++k) {
            const double v = first + k * c.stepover;
            lines.push_back(c.alongX ? Poly({{-100, v, 0}, {100, v, 0}}) : Poly({{v, -100, 0}, {v, 100, 0}}));
        }
        for (const CPolyline& outer : c.outers)
            EXPECT_EQ(zigzag_test::CheckPassesCut(data.paths, outer, {}, lines), "");
        int owned = 0;
        for (const CPolyline& path : data.paths) {
            for (const CPolyline& outer : c.outers) {
                if (zigzag_test::CheckInsidePocket({path}, outer, {}).empty()) {
                    ++owned;
                    break;
                }
            }
        }
        EXPECT_EQ(owned, data.GetPathCount()) << "a path runs outside every pocket";
    }
}

TEST(ParallelPocket, AppendOrientsAndSimplifies)
{
    // Counter-clockwise square with a redundant midpoint on its first edge.
    const CPolyline ccw = Poly({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    CPolyline cw = ccw;
    cw.Reverse();
    std::vector<CPolyline> list;
    AppendCounterClockwise(list, cw);
    AppendClockwise(list, ccw);
    AppendOriented(list, ccw, false);
    AppendOriented(list, cw, true);
    ASSERT_EQ(list.size(), 4u);
    const int expected[] = {1, -1, 1, -1};
    for (std::size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list[i].GetOrientation(), expected[i]);
        EXPECT_EQ(list[i].Size(), 4);
    }
}

TEST(ParallelPocket, CrossingsAtVertices)
{
    struct Case
    {
        std::string name;
        CPolyline outline;
        double lineY;
        std::vector<Point> crossings; // in order along the line (+X)
        int outlineGrowth;            // nodes added to the outline
    };
    const std::vector<Case> cases = {
        // The line passes through (2,0) and (-2,0), where the outline goes
        // from one side to the other: one crossing each, at the vertex.
        {"pass through vertices",
         Poly({{0, -1, 0}, {2, 0, 0}, {0, 1, 0}, {-2, 0, 0}}),
         0.0,
         {{-2, 0, 0}, {2, 0, 0}},
         0},
        // Both neighbours of (0,0) lie below the line: a touch, no crossing.
        {"touching vertex", Poly({{-2, -2, 0}, {2, -2, 0}, {0, 0, 0}}), 0.0, {}, 0},
        // Plain edge crossings, with z interpolated along each edge.
        {"edge crossings",
         Poly({{0, -1, 0}, {4, -1, 0}, {4, 1, 2}, {0, 1, 4}}),
         0.0,
         {{0, 0, 2}, {4, 0, 1}},
         2},
        // Runs of vertices on the line cross it once, at their first vertex,
        // when the outline goes on to the other side, and else not at all.
        {"edge along the line, passing",
         Poly({{0, -2, 0}, {10, -2, 0}, {10, 0, 0}, {5, 0, 0}, {5, 2, 0}, {0, 2, 0}}),
         0.0,
         {{0, 0, 0}, {10, 0, 0}},
         1},
        {"edge along the line, touching", Poly({{0, -2, 0}, {10, -2, 0}, {10, 0, 0}, {0, 0, 0}}), 0.0, {}, 0},
        {"closing point on the line",
         Poly({{0, 0, 0}, {0, -2, 0}, {10, -2, 0}, {10, 2, 0}, {0, 2, 0}, {0, 0, 0}}),
         0.0,
         {{0, 0, 0}, {10, 0, 0}},
         1},
        {"line misses", Poly({{0, -1, 0}, {4, -1, 0}, {4, 1, 0}, {0, 1, 0}}), 5.0, {}, 0},
        {"two points only", Poly({{0, -1, 0}, {0, 1, 0}}), 0.0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        path_point_list outline;
        for (int i = 0; i < c.outline.Size(); ++i) {
            auto node = std::make_shared<path_point>();
            node->position = c.outline[i];
            outline.push_back(node);
        }
        path_point_list line;
        for (const Point& p : {Point(-10, c.lineY, 0), Point(10, c.lineY, 0)}) {
            auto node = std::make_shared<path_point>();
            node->position = p;
            line.push_back(node);
        }
        NumberPoints(outline);
        NumberPoints(line);
        ScanLine scan;
        scan.start = line.front()->position;
        scan.end = line.back()->position;
        const int count = InsertCrossings(outline, line, scan);
        EXPECT_EQ(count, static_cast<int>(c.crossings.size()));
        EXPECT_EQ(static_cast<int>(outline.size()), c.outline.Size() + c.outlineGrowth);
        EXPECT_EQ(line.size(), c.crossings.size() + 2);
        if (line.size() != c.crossings.size() + 2) continue;
        std::vector<std::shared_ptr<path_point>> found(std::next(line.begin()), std::prev(line.end()));
        std::sort(found.begin(), found.end(),
                  [](const auto& a, const auto& b) { return a->param < b->param; });
        for (std::size_t i = 0; i < found.size(); ++i) {
            SCOPED_TRACE("crossing " + std::to_string(i));
            const path_point& node = *found[i];
            EXPECT_TRUE(node.crossing);
            EXPECT_NEAR(node.position.x, c.crossings[i].x, 1e-12);
            EXPECT_NEAR(node.position.y, c.crossings[i].y, 1e-12);
            EXPECT_NEAR(node.position.z, c.crossings[i].z, 1e-12);
            EXPECT_NEAR(node.param, (node.position.x + 10) / 20, 1e-12);
            EXPECT_NE(node.partner, nullptr);
            if (!node.partner) continue;
            EXPECT_EQ(node.partner->partner, &node);
            EXPECT_EQ(node.partner->position, node.position);
            EXPECT_EQ(node.partner->owner, &outline);
            EXPECT_EQ(node.owner, &line);
        }
    }
}

TEST(ParallelPocket, ScanLinesComeInPairs)
{
    // Box 0..12 in y at stepover 5: the limit is tested once per pair, so the
    // second line of the last pair lies beyond the box.
    const tl::Bounds box(Point(0, 0, 0), Point(20, 12, 0));
    const auto lines = MakeScanLines(box, 5.0, true);
    ASSERT_EQ(lines.size(), 4u);
    const double ys[] = {0, 5, 10, 15};
    for (std::size_t j = 0; j < lines.size(); ++j) {
        SCOPED_TRACE(j);
        ASSERT_EQ(lines[j].size(), 2u);
        const Point a = lines[j].front()->position, b = lines[j].back()->position;
        EXPECT_EQ(a.y, ys[j]);
        EXPECT_EQ(b.y, ys[j]);
        EXPECT_EQ(a.x, j % 2 == 0 ? 0.0 : 20.0);
        EXPECT_EQ(b.x, j % 2 == 0 ? 20.0 : 0.0);
    }
    const auto columns = MakeScanLines(box, 5.0, false);
    ASSERT_EQ(columns.size(), 4u);
    for (std::size_t j = 0; j < columns.size(); ++j) {
        SCOPED_TRACE(j);
        const Point a = columns[j].front()->position, b = columns[j].back()->position;
        EXPECT_EQ(a.x, 5.0 * static_cast<double>(j));
        EXPECT_EQ(a.y, j % 2 == 0 ? 12.0 : 0.0);
        EXPECT_EQ(b.y, j % 2 == 0 ? 0.0 : 12.0);
    }
}

TEST(ParallelPocket, RefusesStepoverThatCannotAdvance)
{
    // Such a step would lay scan lines forever; the run returns nothing.
    // Nor may a step so small that the lines alone would exhaust the memory.
    for (double step : {0.0, -2.0, std::numeric_limits<double>::quiet_NaN(), 1e-6, 1e-300}) {
        SCOPED_TRACE(step);
        ParallelPocketData data = MakeData({Square(0, 0, 10, 10)}, {});
        data.paths.push_back(Square(0, 0, 1, 1));
        EXPECT_EQ(ParallelPocket(data, step, true, true), 0u);
        EXPECT_EQ(data.GetPathCount(), 0);
        EXPECT_EQ(data.outlines.size(), 1u);
    }
}
