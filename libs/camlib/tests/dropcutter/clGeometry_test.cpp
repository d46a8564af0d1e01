/*
 * Checks cl_geometry, a drop target made of triangles, from sizing and filling through Finalize to
 * dropping cutters on it. Added faces are split into facets, edges and corners; Finalize then
 * sorts these into grid buckets or hands them to a hierarchy, and a drop raises a low start point
 * until the cutter rests on the model. Several tests run in both modes and expect the same
 * heights, with differences only in where the objects are kept. Temporary copies of vertical faces
 * are added after Finalize, change the drops and are cleared again.
 */
#include "camlib/dropcutter/clGeometry.h"
#include "dropcutter/drop_fixtures.h"

#include "camlib/dropcutter/BvhDropCutterTarget.h"
#include "camlib/dropcutter/CalcSettings.h"
#include "camlib/dropcutter/cl_point.h"
#include "camlib/dropcutter/drop_cutter.h"
#include "tl/core/progress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using tl::cl_geometry;

using droptest::ScopedUseBvh;

std::shared_ptr<cl_geometry> MakeTarget(bool useBvh, double size = 20)
{
    // The mode is passed straight to the constructor, while Create takes it from the ScopedUseBvh
    // setting in force. Eight pitches over a size of 20 put the grid nodes 2.5 apart.
    return std::make_shared<cl_geometry>(8, 8, 0, 0, size, size, 1e-6, useBvh);
}

// The square [x0, x1] x [y0, y1] at height z as two triangles.
void AddSquare(cl_geometry& target, double x0, double y0, double x1, double y1, double z, bool support)
{
    // Both triangles contain the diagonal from (x0, y0) to (x1, y1) and add their own copy of it
    // and of its two corners, so each square brings duplicates that Finalize has to cope with.
    target.AddTriangle(Point(x0, y0, z), Point(x1, y0, z), Point(x1, y1, z), support);
    target.AddTriangle(Point(x0, y0, z), Point(x1, y1, z), Point(x0, y1, z), support);
}

tl::cl_point Dropped(const cl_geometry& target, const tl::drop_cutter& cutter, double x, double y, bool skip,
                     bool* hit = nullptr)
{
    // -100 is below the models used here, so a result still at -100 means that nothing was
    // touched.
    tl::cl_point p(Point(x, y, -100));
    const bool raised = target.Drop(p, cutter, skip);
    if (hit) *hit = raised;
    return p;
}

// With radius 1 the cutter reaches only what lies within 1 of its axis, which decides below
// whether a corner or edge takes part in a drop.
const tl::drop_cutter kFlat(1, 1, 0, 5, 1, 0);

TEST(clGeometryTest, CreateSizesTheGridFromCountBoundsAndTool)
{
    struct Case
    {
        std::string name;
        bool useBvh;
        int count;
        double cellHint;
        int width;
        int height;
        double pitchX;
        double pitchY;
    };
    // Width and height count nodes, one more than the pitches: 30 pitches make 31 columns, and at
    // 100 / 30 each the side of 50 takes 15 pitches and 16 rows. A million objects alone ask for
    // 500 pitches; the 6.35 tool holds that to 78, while a tool of 1000 cannot push it under 30.
    // The hierarchy case has one pitch per axis in spite of its count and tool.
    const std::vector<Case> cases = {
        {"no objects: 30 pitches on the longer side", false, 0, 0, 31, 16, 100.0 / 30, 50.0 / 15},
        {"a million objects, clamped by a 6.35 tool", false, 1000000, 6.35, 79, 40, 100.0 / 78, 50.0 / 39},
        {"a million objects without a tool: 500 pitches", false, 1000000, 0, 501, 251, 0.2, 0.2},
        {"a huge tool still leaves 30 pitches", false, 1000000, 1000, 31, 16, 100.0 / 30, 50.0 / 15},
        {"hierarchy: 2 by 2 buckets over the whole box", true, 1000000, 6.35, 2, 2, 100, 50},
    };
    const tl::Bounds bounds(Point(-10, 5, 0), Point(90, 55, 3));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Create reads the mode while it runs, so the setting has to be in force before the call.
        const ScopedUseBvh mode(c.useBvh);
        const auto target = cl_geometry::Create(bounds, c.count, 0.01, c.cellHint, false);
        EXPECT_EQ(target->UsesBvh(), c.useBvh);
        EXPECT_FALSE(target->IsPolygonModel());
        EXPECT_EQ(target->GetBuckets().GetWidth(), c.width);
        EXPECT_EQ(target->GetBuckets().GetHeight(), c.height);
        EXPECT_NEAR(target->GetCellSizeX(), c.pitchX, 1e-12);
        EXPECT_NEAR(target->GetCellSizeY(), c.pitchY, 1e-12);
    }
}

TEST(clGeometryTest, CreateSurvivesEmptyAndFlatBounds)
{
    // Zero pitches, a negative count and a tiny tool must not break the
    // sizing or the cell lookup; objects outside an empty box find no bucket.
    struct Case
    {
        std::string name;
        tl::Bounds bounds;
        bool hit;
    };
    const std::vector<Case> cases = {
        {"empty box", tl::Bounds(), false},
        {"box without depth in y", tl::Bounds(Point(0, 0, 0), Point(10, 0, 1)), true},
    };
    const ScopedUseBvh mode(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto target = cl_geometry::Create(c.bounds, -5, 0.01, 1e-300, true);
        EXPECT_GE(target->GetBuckets().GetWidth(), 3);
        EXPECT_GE(target->GetBuckets().GetHeight(), 3);
        // The face stands in the plane y = 0, so it has no depth in y either. The drop at (5, 0.5)
        // passes 0.5 from the point added next, at z = 3, which is above the face's top at 2 and
        // so decides the height.
        target->AddTriangle(Point(0, 0, 1), Point(10, 0, 1), Point(5, 0, 2), false);
        target->AddPoint(Point(5, 0, 3), Point(0, 0, 1), false, false);
        EXPECT_TRUE(target->Finalize(tl::make_progress()));
        // Starts as the opposite of the expected result, so a value that was never written would
        // fail the check.
        bool hit = !c.hit;
        const tl::cl_point p = Dropped(*target, kFlat, 5, 0.5, false, &hit);
        EXPECT_EQ(hit, c.hit);
        if (c.hit) {
            EXPECT_FLOAT_EQ(p.z, 3);
        }
    }
}

TEST(clGeometryTest, MemoryUseOfEmptyTargets)
{
    const tl::Bounds square(Point(0, 0, 0), Point(30, 30, 1));
    {
        const ScopedUseBvh mode(true);
        // Both figures fit 280 bytes plus 72 for each bucket: 2 by 2 buckets give 280 + 288 = 568,
        // and 31 by 31 give 280 + 69192 = 69472. Adding a member to the target or to its buckets,
        // or building where a vector has another size, can therefore change these numbers.
        EXPECT_EQ(cl_geometry::Create(square, 0, 0.01, 0, true)->MemoryUse(), 568);
    }
    const ScopedUseBvh mode(false);
    EXPECT_EQ(cl_geometry::Create(square, 0, 0.01, 0, true)->MemoryUse(), 69472);
}

TEST(clGeometryTest, FactoryMakesRealTargets)
{
    const ScopedUseBvh mode(false);
    cam::DropTargetSpec spec;
    spec.bounds = tl::Bounds(Point(0, 0, 0), Point(100, 50, 1));
    spec.count = 0;
    spec.isPolygonModel = true;
    const auto built = cl_geometry::Factory()(spec);
    // The factory hands back a more general pointer type, so the cast proves the concrete class
    // before the flag and the bounds from the spec are checked.
    const auto target = std::dynamic_pointer_cast<cl_geometry>(built);
    ASSERT_TRUE(target);
    EXPECT_TRUE(target->IsPolygonModel());
    EXPECT_EQ(target->GetBuckets().GetWidth(), 31);
}

TEST(clGeometryTest, AddersStoreFacesEdgesAndCorners)
{
    struct Case
    {
        std::string name;
        bool facetOnly;
        Point p0, p1, p2;
        std::size_t triangles, lines, points, verticalFaces;
    };
    // A usable face gives one facet, three edges and three corners. A vertical face is recorded in
    // its own list instead of among the triangles, and an edge that stands upright is left out
    // although its two corners are stored. Collinear corners span no area and are recorded with
    // the vertical faces. One coordinate that is not finite refuses the whole triangle, including
    // the corners that are finite.
    const std::vector<Case> cases = {
        {"sloped face", false, Point(0, 0, 0), Point(4, 0, 1), Point(0, 4, 2), 1, 3, 3, 0},
        {"vertical face: edges and corners, its upright edge not stored", false, Point(0, 0, 0),
         Point(4, 0, 0), Point(0, 0, 5), 0, 2, 3, 1},
        {"vertical face with an obtuse top: all three edges", false, Point(0, 0, 0), Point(1, 0, 5),
         Point(2, 0, 6), 0, 3, 3, 1},
        {"facet alone", true, Point(0, 0, 0), Point(4, 0, 1), Point(0, 4, 2), 1, 0, 0, 0},
        {"vertical facet alone: only recorded", true, Point(0, 0, 0), Point(4, 0, 0), Point(0, 0, 5), 0, 0, 0,
         1},
        {"collinear corners: no facet, recorded", false, Point(0, 0, 0), Point(1, 1, 1), Point(2, 2, 2), 0, 3,
         3, 1},
        {"a coordinate that is not finite: nothing", false, Point(0, 0, 0), Point(1, 0, 0),
         Point(0, std::numeric_limits<double>::quiet_NaN(), 0), 0, 0, 0, 0},
    };
    for (const droptest::DropMode& m : droptest::kDropModes)
        for (const Case& c : cases) {
            SCOPED_TRACE(m.name + ": " + c.name);
            const auto target = MakeTarget(m.useBvh);
            if (c.facetOnly)
                target->AddFacet(c.p0, c.p1, c.p2, true);
            else
                target->AddTriangle(c.p0, c.p1, c.p2, true);
            // Read before Finalize, because in hierarchy mode that call takes the lines out of
            // this list.
            const auto& objects = target->GetObjects();
            EXPECT_EQ(objects.triangles.size(), c.triangles);
            EXPECT_EQ(objects.lines.size(), c.lines);
            EXPECT_EQ(objects.points.size(), c.points);
            EXPECT_EQ(target->GetVerticalFaces().size(), c.verticalFaces);
            for (const auto& line : objects.lines) {
                EXPECT_TRUE(line.IsSupport());
            }
            for (const auto& point : objects.points) {
                EXPECT_FALSE(point.IsTemporary());
            }
        }
}

TEST(clGeometryTest, NearVerticalFacesAreRecordedWithinThreeDegrees)
{
    // A face leaning by an angle a from vertical has |normal z| = sin(a).
    for (const double degrees : {2.9, 3.1}) {
        SCOPED_TRACE(degrees);
        // The top corner is 10 high and shifted sideways by 10 tan(a), which makes the face lean
        // by exactly a. The shift is about 0.507 for 2.9 degrees, which is recorded, and about
        // 0.542 for 3.1 degrees, which is not.
        const double lean = std::tan(degrees * 3.141592653589793 / 180) * 10;
        const auto target = MakeTarget(false);
        target->AddTriangle(Point(0, 0, 0), Point(10, 0, 0), Point(5, lean, 10), false);
        EXPECT_EQ(target->GetVerticalFaces().size(), degrees < 3 ? 1u : 0u);
    }
}

TEST(clGeometryTest, AddLineRefusesDegenerateEdges)
{
    const auto target = MakeTarget(false);
    const Point up(0, 0, 1);
    EXPECT_FALSE(target->AddLine(Point(1, 2, 3), Point(1, 2, 3), up, false, false));
    // True does not mean stored: a vertical edge is accepted, yet the list of lines is still empty
    // further down.
    EXPECT_TRUE(target->AddLine(Point(1, 2, 3), Point(1, 2, 7), up, false, false)) << "vertical";
    // Ends that differ but whose distance underflows to zero must not throw.
    EXPECT_FALSE(target->AddLine(Point(0, 0, 0), Point(1e-170, 0, 0), up, false, false));
    EXPECT_FALSE(target->AddPoint(Point(0, std::numeric_limits<double>::infinity(), 0), up, false, false));
    EXPECT_TRUE(target->GetObjects().lines.empty());
    EXPECT_TRUE(target->GetObjects().points.empty());
    // The last argument makes the line temporary, the kind that ClearTemporaryObjects removes.
    EXPECT_TRUE(target->AddLine(Point(1, 2, 3), Point(4, 2, 3), up, false, true));
    ASSERT_EQ(target->GetObjects().lines.size(), 1u);
    EXPECT_TRUE(target->GetObjects().lines[0].IsTemporary());
}

TEST(clGeometryTest, GridBucketsAreSortedAndSharedEdgesListedOnce)
{
    // Two faces share the edge (2, 2, 1)-(12, 2, 1): a steep one and a gentle
    // one; the edge must keep the gentle face's (more upward) normal.
    const auto target = MakeTarget(false);
    // This face rises 8 over 6, so its normal has z = 0.6; the next one rises 0.5 over 5, which
    // gives about 0.995. The steep face is added first, so simply keeping the first copy of the
    // shared edge would fail.
    target->AddTriangle(Point(2, 2, 1), Point(12, 2, 1), Point(7, 8, 9), false);
    target->AddTriangle(Point(2, 2, 1), Point(12, 2, 1), Point(7, -3, 1.5), false);
    AddSquare(*target, 0, 0, 20, 20, 0, false);
    target->Finalize(tl::make_progress());
    ASSERT_TRUE(target->IsFinalized());

    const auto& objects = target->GetObjects();
    const float gentle = std::max(objects.triangles[0].normal_.z, objects.triangles[1].normal_.z);
    const auto& buckets = target->GetBuckets();
    int listed = 0;
    for (int row = 0; row < buckets.GetHeight(); ++row)
        for (int column = 0; column < buckets.GetWidth(); ++column) {
            const auto& bucket = buckets.GetData(column, row);
            // The bucket lists hold indices into the object vectors, and the same check serves all
            // three kinds. Tops must fall or stay equal along a list, for which comparing
            // neighbours is enough, and no two neighbours may be the same object.
            auto check = [](const auto& vec, const std::vector<std::int32_t>& list) {
                for (std::size_t i = 1; i < list.size(); ++i) {
                    const auto& before = vec[static_cast<std::size_t>(list[i - 1])];
                    const auto& after = vec[static_cast<std::size_t>(list[i])];
                    EXPECT_GE(before.GetMaxZ(), after.GetMaxZ());
                    EXPECT_FALSE(before.IsSame(after));
                }
            };
            check(objects.points, bucket.points);
            check(objects.lines, bucket.lines);
            check(objects.triangles, bucket.triangles);
            int copies = 0;
            for (const std::int32_t j : bucket.lines) {
                const tl::cl_line& line = objects.lines[static_cast<std::size_t>(j)];
                // The shared edge is recognised by its end points, in the order in which both
                // faces were given them.
                if (line.p1_.IsNear(Pointf(2, 2, 1)) && line.p2_.IsNear(Pointf(12, 2, 1))) {
                    ++copies;
                    EXPECT_EQ(line.normal_.z, gentle);
                }
            }
            EXPECT_LE(copies, 1);
            listed += copies;
        }
    // Without this check the test could pass with the edge listed nowhere, because the checks on
    // its normal would never run.
    EXPECT_GT(listed, 0);
}

TEST(clGeometryTest, PointHalfWayBetweenNodesGoesToTheHigherNode)
{
    const auto target = std::make_shared<cl_geometry>(2, 2, 0, 0, 10, 10, 1e-6, false);
    // The pitch is 5, so 2.5 lies half way between nodes 0 and 1, and 7.5 half way between nodes 1
    // and 2. Both go up, to column 1 and row 2.
    target->AddPoint(Point(2.5, 7.5, 1), Point(0, 0, 1), false, false);
    target->AddPoint(Point(30, 0, 1), Point(0, 0, 1), false, false);
    target->Finalize(tl::make_progress());
    const auto& buckets = target->GetBuckets();
    int total = 0;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            total += static_cast<int>(buckets.GetData(column, row).points.size());
    EXPECT_EQ(total, 1) << "the point far outside the bounds enters no bucket";
    ASSERT_EQ(buckets.GetData(1, 2).points.size(), 1u);
    EXPECT_EQ(buckets.GetData(1, 2).points[0], 0);
}

TEST(clGeometryTest, ObjectsOnBucketBordersAreNotLost)
{
    // Pitch 0.4 from 4: points every 0.1 lie on nodes and on borders, where
    // the nearest-node lookup and the node box round differently.
    const auto target = std::make_shared<cl_geometry>(30, 30, 4, 4, 16, 16, 1e-6, false);
    int added = 0;
    // 121 values of i by 18 values of j (0, 7, ... 119) make 2178 points, no two of them alike, so
    // none may be dropped as a duplicate.
    for (int i = 0; i <= 120; ++i)
        for (int j = 0; j <= 120; j += 7) {
            target->AddPoint(Point(4 + i * 0.1, 4 + j * 0.1, 1), Point(0, 0, 1), false, false);
            ++added;
        }
    for (int i = 0; i < 120; ++i)
        target->AddLine(Point(4, 4 + i * 0.1, 2), Point(16, 4 + i * 0.1, 2), Point(0, 0, 1), false, false);
    target->Finalize(tl::make_progress());
    int bucketed = 0;
    std::vector<int> lineRows(120, 0);
    const auto& buckets = target->GetBuckets();
    for (int row = 0; row < buckets.GetHeight(); ++row)
        for (int column = 0; column < buckets.GetWidth(); ++column) {
            bucketed += static_cast<int>(buckets.GetData(column, row).points.size());
            // Each line runs across the full width, so it has to show up in the middle column
            // whatever its row. A line may be listed in more than one row, hence at least once
            // below, where a point is expected exactly once.
            if (column == 15) {
                for (const std::int32_t j : buckets.GetData(column, row).lines)
                    ++lineRows[static_cast<std::size_t>(j)];
            }
        }
    EXPECT_EQ(bucketed, added) << "every point in exactly one bucket";
    for (int i = 0; i < 120; ++i) {
        EXPECT_GE(lineRows[static_cast<std::size_t>(i)], 1) << "line " << i;
    }
}

TEST(clGeometryTest, FinalizeTwiceChangesNothing)
{
    for (const droptest::DropMode& m : droptest::kDropModes) {
        SCOPED_TRACE(m.name);
        const auto target = MakeTarget(m.useBvh);
        AddSquare(*target, 0, 0, 20, 20, 2, false);
        EXPECT_TRUE(target->Finalize(tl::make_progress()));
        // Memory is compared to catch a second call that fills the buckets again or adds to the
        // hierarchy.
        const int memory = target->MemoryUse();
        EXPECT_TRUE(target->Finalize(tl::make_progress()));
        EXPECT_EQ(target->MemoryUse(), memory);
        EXPECT_EQ(target->GetBvh() != nullptr, m.useBvh);
        if (m.useBvh) {
            EXPECT_TRUE(target->GetObjects().lines.empty()) << "released to the hierarchy";
        }
        EXPECT_FLOAT_EQ(Dropped(*target, kFlat, 10, 10, false).z, 2);
    }
}

TEST(clGeometryTest, DropRecordsContactKindAndSupportMark)
{
    // The model: a square at z = 0; a support strut: a higher square at
    // z = 1 over the right half.
    struct Case
    {
        std::string name;
        double x, y;
        bool skipSupports;
        bool hit;
        float z;
        // Kept per mode because the two settle equal heights by different rules, although the
        // cases below happen to agree.
        int contact[2]; // grid, hierarchy
        bool marked;
    };
    // Equal heights: the grid accepts a horizontal facet at the current height
    // after the vertex, the hierarchy keeps the first contact found, and a
    // triangle tries its facet before the corners it keeps.
    const std::vector<Case> cases = {
        {"interior of a model facet", 4.3, 9.2, false, true, 0, {3, 3}, false},
        {"a model vertex at the facet's height", 0.5, 0.5, false, true, 0, {3, 3}, false},
        {"a support strut above the model", 18, 5, false, true, 1, {3, 3}, true},
        {"struts left out", 18, 5, true, true, 0, {3, 3}, false},
        {"nothing under the cutter", 40, 40, false, false, -100, {0, 0}, true},
    };
    for (const droptest::DropMode& m : droptest::kDropModes) {
        const auto target = MakeTarget(m.useBvh);
        AddSquare(*target, 0, 0, 20, 20, 0, false);
        AddSquare(*target, 12, 0, 20, 20, 1, true);
        target->Finalize(tl::make_progress());
        for (const Case& c : cases) {
            SCOPED_TRACE(m.name + ": " + c.name);
            bool hit = false;
            const tl::cl_point p = Dropped(*target, kFlat, c.x, c.y, c.skipSupports, &hit);
            EXPECT_EQ(hit, c.hit);
            EXPECT_EQ(p.z, c.z);
            EXPECT_EQ(static_cast<int>(p.flags.contact), c.contact[m.useBvh ? 1 : 0]);
            // A miss leaves the point marked, so the mark tells a support from the model only
            // after a hit.
            EXPECT_EQ(p.IsMarked(), c.marked);
            EXPECT_EQ(p.IsHeightUnset(), !c.hit);
            // Read only after a hit, since a miss leaves the height unset. The hits in the table
            // are all on horizontal facets, so one value serves them all.
            if (c.hit) {
                EXPECT_DOUBLE_EQ(p.GetHeight(), 1.0);
            }
        }
    }
}

TEST(clGeometryTest, DropNeverLowersAPoint)
{
    for (const droptest::DropMode& m : droptest::kDropModes) {
        SCOPED_TRACE(m.name);
        const auto target = MakeTarget(m.useBvh);
        AddSquare(*target, 0, 0, 20, 20, 2, false);
        target->Finalize(tl::make_progress());
        // 5 is above the square at 2, so the drop must change nothing. Contact 2 and height 0.25
        // differ from the 3 and 1.0 that a hit on a horizontal facet leaves, so a partial
        // overwrite would show even if z stayed.
        tl::cl_point p(Point(10, 10, 5));
        p.SetContactKind(2);
        p.SetHeight(0.25);
        p.SetMarked(false);
        EXPECT_FALSE(target->Drop(p, kFlat, false));
        EXPECT_EQ(p.z, 5.0f);
        EXPECT_EQ(static_cast<int>(p.flags.contact), 2);
        EXPECT_DOUBLE_EQ(p.GetHeight(), 0.25);
        EXPECT_FALSE(p.IsMarked());
    }
}

TEST(clGeometryTest, VerticalSurfaceObjectsKeepTheCutterAwayFromWallsInBothModes)
{
    // A wall in the plane x = 0 with its top corner at (0, 0, 10).
    for (const droptest::DropMode& m : droptest::kDropModes) {
        SCOPED_TRACE(m.name);
        const auto target = MakeTarget(m.useBvh, 30);
        target->AddTriangle(Point(0, 0, 0), Point(0, 10, 0), Point(0, 0, 10), false);
        // These corners lie on one line. The face is recorded with the vertical ones but has no
        // direction in which a copy could be moved.
        target->AddTriangle(Point(20, 20, 0), Point(21, 21, 1), Point(22, 22, 2), false);
        target->Finalize(tl::make_progress());
        // Sizes are taken after Finalize, so the later checks count just what is added on top,
        // also in hierarchy mode, where objects have left these lists.
        const std::size_t points = target->GetObjects().points.size();
        const std::size_t lines = target->GetObjects().lines.size();
        // Copies of the buckets, row by row. The comparison after clearing steps k through them in
        // the same order, so the two loops must stay alike.
        std::vector<cl_geometry::bucket_t> before;
        for (int row = 0; row < target->GetBuckets().GetHeight(); ++row)
            for (int column = 0; column < target->GetBuckets().GetWidth(); ++column)
                before.push_back(target->GetBuckets().GetData(column, row));

        const tl::drop_cutter flat(1.5, 1.5, 0, 5, 1.5, 0);
        bool hit = true;
        Dropped(*target, flat, 2, 1, false, &hit);
        EXPECT_FALSE(hit) << "the wall is 2 away, beyond the radius";

        const auto progress = tl::make_progress();
        // The copies lie 1.0 to either side of the wall, at x = 1 and x = -1. Three corners on two
        // sides make the 6 points, and the two edges that are not upright make the 4 lines.
        EXPECT_TRUE(target->AddVerticalSurfaceObjects(1.0, progress));
        // The target stays finalized, so the copies take part in drops at once, without another
        // Finalize.
        EXPECT_TRUE(target->IsFinalized());
        const auto& objects = target->GetObjects();
        // Six points per usable face (the collinear one adds none), four
        // lines (the copies of the upright edge are vertical).
        ASSERT_EQ(objects.points.size(), points + 6);
        EXPECT_EQ(objects.lines.size(), lines + 4);
        for (std::size_t i = points; i < objects.points.size(); ++i) {
            const tl::cl_obj_point& q = objects.points[i];
            EXPECT_TRUE(q.IsTemporary());
            EXPECT_NEAR(std::abs(q.point_.x), 1.0, 1e-6);
        }
        // The same drop that missed before: the copied top corner (1, 0, 10) is about 1.41 from
        // the axis at (2, 1), inside the radius of 1.5, so the cutter rests on it at 10.
        const tl::cl_point p = Dropped(*target, flat, 2, 1, false, &hit);
        EXPECT_TRUE(hit);
        EXPECT_NEAR(p.z, 10.0, 1e-5);
        EXPECT_FALSE(p.IsMarked());

        target->ClearTemporaryObjects();
        EXPECT_TRUE(target->IsFinalized());
        if (!m.useBvh) {
            EXPECT_EQ(target->GetObjects().points.size(), points);
            EXPECT_EQ(target->GetObjects().lines.size(), lines);
            std::size_t k = 0;
            for (int row = 0; row < target->GetBuckets().GetHeight(); ++row)
                for (int column = 0; column < target->GetBuckets().GetWidth(); ++column, ++k) {
                    const auto& bucket = target->GetBuckets().GetData(column, row);
                    // Compares the index lists themselves, so clearing has to restore the order
                    // too and not just the sizes.
                    EXPECT_EQ(bucket.points, before[k].points);
                    EXPECT_EQ(bucket.lines, before[k].lines);
                    EXPECT_EQ(bucket.triangles, before[k].triangles);
                }
        }
        Dropped(*target, flat, 2, 1, false, &hit);
        EXPECT_FALSE(hit);
        // Both recorded faces outlast the clearing; only the copies made from them go.
        EXPECT_EQ(target->GetVerticalFaces().size(), 2u);
    }
}

TEST(clGeometryTest, DropsOfACreatedTargetSeeTemporaryWallsAboveTheModel)
{
    // A support floor and a 10 high wall at x = 10, made the way a setup makes
    // its target. A drop 2 from the wall misses it with a 1.5 radius but meets
    // its temporary copy 1 off the wall; the final contact is then no longer
    // a support strut.
    for (const droptest::DropMode& m : droptest::kDropModes) {
        SCOPED_TRACE(m.name);
        const ScopedUseBvh mode(m.useBvh);
        const auto target =
            cl_geometry::Create(tl::Bounds(Point(0, 0, 0), Point(20, 20, 10)), 6, 1e-6, 3.0, true);
        AddSquare(*target, 0, 0, 20, 20, 0, true);
        // The two triangles form a wall from y = 5 to 15. It belongs to the model while the floor
        // is a support, so the mark tells which of them the cutter rests on.
        target->AddTriangle(Point(10, 5, 0), Point(10, 15, 0), Point(10, 15, 10), false);
        target->AddTriangle(Point(10, 5, 0), Point(10, 15, 10), Point(10, 5, 10), false);
        target->Finalize(tl::make_progress());
        const tl::drop_cutter flat(1.5, 1.5, 0, 5, 1.5, 0);

        ASSERT_TRUE(target->AddVerticalSurfaceObjects(1.0, tl::make_progress()));
        bool hit = false;
        // The copy at x = 11 is 1 from the axis, and its top edge at z = 10 is higher than the
        // floor.
        tl::cl_point p = Dropped(*target, flat, 12, 10, false, &hit);
        EXPECT_TRUE(hit);
        EXPECT_NEAR(p.z, 10.0, 1e-5);
        EXPECT_FALSE(p.IsMarked());
        // From x = 18 the nearest copy is 7 away, so the floor alone decides and the support mark
        // stays.
        p = Dropped(*target, flat, 18, 10, false, &hit);
        EXPECT_TRUE(hit);
        EXPECT_NEAR(p.z, 0.0, 1e-6);
        EXPECT_TRUE(p.IsMarked());

        target->ClearTemporaryObjects();
        // With the copies gone the real wall, 2 away, is out of reach again, and the drop that
        // gave 10 now lands on the floor.
        p = Dropped(*target, flat, 12, 10, false, &hit);
        EXPECT_TRUE(hit);
        EXPECT_NEAR(p.z, 0.0, 1e-6);
        EXPECT_TRUE(p.IsMarked());
    }
}

} // namespace
