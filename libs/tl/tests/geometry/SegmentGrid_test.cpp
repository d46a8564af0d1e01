/*
 * Checks a grid lookup of distances to a polyline, and the removal of duplicate polylines, against
 * slower direct computations. The first two tests take their inputs from shapes() and compare
 * SegmentGrid with the polyline's own distance methods, flat and in 3D. The last two run
 * RemoveDuplicatePolylines, first on long arcs that differ only slightly and then on a crowd of
 * short pieces, where removeByScan gives the expected list. Random inputs come from fixed seeds,
 * so a failure can be repeated.
 */
#include "tl/geometry/SegmentGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

struct Shape
{
    std::string name;
    CPolyline polyline;
};

std::vector<Shape> shapes()
{
    std::vector<Shape> out;
    CPolyline circle;
    // The last angle is 800 * 0.00785 = 6.28, just short of a full turn, so the ends come close
    // without meeting. Each segment is about 0.39 long.
    for (int i = 0; i <= 800; ++i) circle.AddPoint(50 * std::cos(i * 0.00785), 50 * std::sin(i * 0.00785), 0);
    out.push_back({"arc of many short segments", circle});

    CPolyline mixed;
    mixed.AddPoint(0, 0, 0);
    // z alternates between 0 and 0.1, so flat and 3D distances differ here. The two long segments
    // added afterwards span hundreds of units, against steps of a few hundredths.
    for (int i = 1; i < 200; ++i) mixed.AddPoint(0.01 * i, 0.02 * (i % 3), 0.1 * (i % 2));
    mixed.AddPoint(400, 300, 0);
    mixed.AddPoint(-100, 300, 5);
    out.push_back({"short steps then long diagonals", mixed});

    std::mt19937 random(7);
    std::uniform_real_distribution<double> step(-1.0, 1.0);
    CPolyline walk;
    Point p(0, 0, 0);
    for (int i = 0; i < 1000; ++i) {
        walk.AddPoint(p);
        p = p + Point(step(random), step(random), 0.1 * step(random));
    }
    out.push_back({"random walk crossing itself", walk});

    // A polyline with a point but no segment must still yield distances.
    CPolyline single;
    single.AddPoint(3, 4, 0);
    out.push_back({"one point", single});
    return out;
}

} // namespace

TEST(SegmentGridTest, DistancesWithinTheReachMatchThePolylines)
{
    std::mt19937 random(11);
    for (const Shape& s : shapes()) {
        SCOPED_TRACE(s.name);
        const tl::Bounds box = s.polyline.GetBounds();
        // The margin of 2 exceeds both reaches, so some random queries are out of reach. It also
        // gives the one-point shape, whose box has no width, a range to draw from.
        std::uniform_real_distribution<double> x(box.GetMin().x - 2, box.GetMax().x + 2);
        std::uniform_real_distribution<double> y(box.GetMin().y - 2, box.GetMax().y + 2);
        for (const double reach : {0.05, 0.7}) {
            const SegmentGrid grid(s.polyline, reach);
            int within = 0;
            for (int k = 0; k < 1000; ++k) {
                // Half the queries lie just off the polyline's own points.
                Point q(x(random), y(random), 0.0);
                // An offset of 0.9 * reach from a vertex guarantees a distance within the reach,
                // and the query takes over the vertex's z, so this holds in 3D as well.
                if (k % 2 == 0) q = s.polyline[k % s.polyline.Size()] + Point(reach * 0.9, 0, 0);
                for (const bool in3d : {false, true}) {
                    const double exact = in3d ? s.polyline.Distance(q) : s.polyline.DistanceXY(q);
                    const double d = grid.Distance(q, in3d);
                    if (exact <= reach) {
                        // Within the reach the grid must return the very same double, so there is
                        // no tolerance. Beyond it only the fact that the result exceeds the reach
                        // is promised.
                        EXPECT_EQ(d, exact) << q.x << " " << q.y;
                        ++within;
                    } else {
                        EXPECT_GT(d, reach) << q.x << " " << q.y;
                    }
                }
            }
            // Keeps the test from passing on out-of-reach queries alone.
            EXPECT_GT(within, 100);
        }
    }
}

TEST(SegmentGridTest, CappedMaximumMatchesThePolylines)
{
    const std::vector<Shape> all = shapes();
    for (const Shape& a : all) {
        for (const Shape& b : all) {
            SCOPED_TRACE(a.name + " against " + b.name);
            CPolyline shifted = b.polyline;
            // The shift of 0.01 stays below the cap of 0.03, so a shape against its own shifted
            // copy gives a small nonzero maximum, while distant shapes run into the cap.
            shifted.Translate(0.01, 0.0);
            // The cast gives both pointers one type, which the deduced initializer list requires.
            for (const CPolyline* points : {&b.polyline, static_cast<const CPolyline*>(&shifted)}) {
                const SegmentGrid grid(a.polyline, 0.03);
                EXPECT_EQ(grid.MaxDistanceCapped(*points, false),
                          points->MaxDistanceToCapped(a.polyline, 0.03));
                EXPECT_EQ(grid.MaxDistanceCapped(*points, true),
                          points->MaxDistanceToCapped3D(a.polyline, 0.03));
            }
        }
    }
    // With no points on either side there is no maximum, and -1 tells this apart from a real
    // distance.
    const CPolyline empty;
    EXPECT_EQ(SegmentGrid(empty, 1.0).MaxDistanceCapped(all[0].polyline, false), -1.0);
    EXPECT_EQ(SegmentGrid(all[0].polyline, 1.0).MaxDistanceCapped(empty, false), -1.0);
}

TEST(SegmentGridTest, DuplicateRemovalOfLongOutlinesKeepsOnlyTrueRepeats)
{
    // Two copies of one arc of 20,000 points, and a third arc of the same box
    // that bulges 0.01 further out halfway.
    CPolyline arc;
    CPolyline bulged;
    for (int i = 0; i <= 20000; ++i) {
        // The angle runs from 0 to 2, so the bulge is zero at both ends and peaks at 0.01 for i =
        // 10000. That is ten times the tolerance used below, so the bulged arc has to survive.
        const double a = i * 1e-4;
        arc.AddPoint(100 * std::cos(a), 100 * std::sin(a), 0);
        const double r = 100 + 0.01 * std::sin(a * 3.14159265 / 2.0);
        bulged.AddPoint(r * std::cos(a), r * std::sin(a), 0);
    }
    bulged[0] = arc[0];
    bulged[bulged.Size() - 1] = arc[arc.Size() - 1];
    std::vector<CPolyline> list = {arc, bulged, arc};
    RemoveDuplicatePolylines(list, 0.001);
    EXPECT_EQ(list.size(), 2u);
}

namespace {

// The rule duplicate removal follows, as a plain scan over all pairs.
std::vector<CPolyline> removeByScan(std::vector<CPolyline> list, double tolerance, bool in3d)
{
    // The sort has to be stable: the earlier of two matching polylines is the one kept, so ties in
    // the smallest x must stay in input order.
    std::stable_sort(list.begin(), list.end(), [](const CPolyline& a, const CPolyline& b) {
        return a.GetBounds().GetMin().x < b.GetBounds().GetMin().x;
    });
    const auto distance = [in3d](const Point& a, const Point& b) {
        return in3d ? a.Distance(b) : a.DistanceXY(b);
    };
    bool removed = false;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].Size() == 0) continue;
        const tl::Bounds bi = list[i].GetBounds();
        for (size_t j = i + 1; j < list.size(); ++j) {
            if (list[j].Size() == 0) continue;
            const tl::Bounds bj = list[j].GetBounds();
            if (distance(bi.GetMin(), bj.GetMin()) > tolerance ||
                distance(bi.GetMax(), bj.GetMax()) > tolerance)
                continue;
            // The distance runs from the points of list[j] to list[i]. The cap lies above the
            // tolerance, so it does not affect the comparison below.
            const double d = in3d ? list[j].MaxDistanceToCapped3D(list[i], 1.5 * tolerance)
                                  : list[j].MaxDistanceToCapped(list[i], 1.5 * tolerance);
            if (d < tolerance) {
                // Clearing instead of erasing keeps the indices valid during the scan. The size
                // checks above then skip the emptied entry.
                list[j].Clear();
                removed = true;
                // Each polyline removes at most one other. Of three identical ones the first
                // clears the second, which is then skipped, and the third stays.
                break;
            }
        }
    }
    // Polylines that were empty on input are dropped only if the scan removed something.
    if (removed) std::erase_if(list, [](const CPolyline& p) { return p.Size() == 0; });
    return list;
}

} // namespace

TEST(SegmentGridTest, DuplicateRemovalThroughCellsMatchesAPlainScan)
{
    // Short pieces crowded into a small area, many of them repeated with
    // small offsets, so that corners fall on both sides of cell edges.
    std::mt19937 random(5);
    std::uniform_real_distribution<double> at(0.0, 0.05);
    // A copy moves by at most 0.0012 per axis, about 0.0017 in total. Every copy is thus within
    // 0.002 of its original, but some are farther off than 0.001, so the two tolerances give
    // different cases.
    std::uniform_real_distribution<double> jitter(-0.0012, 0.0012);
    std::vector<CPolyline> list;
    for (int i = 0; i < 600; ++i) {
        CPolyline p;
        const Point start(at(random), at(random), 0.0);
        for (int k = 0; k < 4; ++k) p.AddPoint(start + Point(0.004 * k, 0.003 * (k % 2), 0.001 * k));
        list.push_back(p);
        for (int copies = i % 3; copies > 0; --copies) {
            CPolyline q = p;
            q.Translate(jitter(random), jitter(random));
            list.push_back(q);
        }
    }
    std::shuffle(list.begin(), list.end(), random);
    for (const double tolerance : {0.001, 0.002}) {
        SCOPED_TRACE(tolerance);
        std::vector<CPolyline> byCells = list;
        RemoveDuplicatePolylines(byCells, tolerance);
        const std::vector<CPolyline> byScan = removeByScan(list, tolerance, false);
        ASSERT_EQ(byCells.size(), byScan.size());
        EXPECT_LT(byCells.size(), list.size());
        // Comparing by position also checks the output order and which of two repeats was kept.
        for (size_t i = 0; i < byCells.size(); ++i) {
            ASSERT_EQ(byCells[i].Size(), byScan[i].Size());
            for (int k = 0; k < byCells[i].Size(); ++k) EXPECT_EQ(byCells[i][k], byScan[i][k]);
        }
    }
}
