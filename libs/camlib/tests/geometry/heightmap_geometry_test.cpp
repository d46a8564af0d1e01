/*
 * Pins down heightmap_geometry by small grids whose results can be worked out by hand: node
 * positions, archives, translation, bounds, normals, outlines at a level and the feeding of a drop
 * target. MakeGrid fills a grid from a function of the node indices. For the drop target tests,
 * HeightmapRecorder supplies a factory whose builder only logs what BuildDropTarget sends it, and
 * the tests then read the specs and the ordered log. Two conventions run through the expected
 * values: extents and areas count a full cell per node, and node points include the origin's z
 * while bounds leave it out.
 */
#include "camlib/geometry/heightmap_geometry.h"

#include "tl/core/Exception.h"
#include "tl/core/archive.h"
#include "tl/geometry/Transform.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Records the drop-target protocol: every addition, then Finalize.
class HeightmapRecordingBuilder : public cam::DropTargetBuilder
{
public:
    // One record type for every kind of call keeps them in a single list, so the tests can check
    // the order across kinds, such as Finalize coming last. Kinds without a normal store a default
    // Point.
    struct Call
    {
        char kind;
        std::vector<Point> points;
        Point normal;
        bool support;
    };

    void AddTriangle(const Point& p0, const Point& p1, const Point& p2, bool support) override
    {
        calls.push_back({'t', {p0, p1, p2}, Point(), support});
    }
    void AddFacet(const Point& p0, const Point& p1, const Point& p2, bool support) override
    {
        calls.push_back({'f', {p0, p1, p2}, Point(), support});
    }
    bool AddPoint(const Point& p, const Point& normal, bool support, bool temporary) override
    {
        // Folds both flags into one, so a false support in the log means that neither support nor
        // temporary was set.
        calls.push_back({'p', {p}, normal, support || temporary});
        return true;
    }
    bool AddLine(const Point& p0, const Point& p1, const Point& normal, bool support, bool temporary) override
    {
        calls.push_back({'l', {p0, p1}, normal, support || temporary});
        return true;
    }
    bool Finalize(std::shared_ptr<tl::progress>) override
    {
        calls.push_back({'F', {}, Point(), false});
        return true;
    }

    int Count(char kind) const
    {
        int n = 0;
        for (const Call& call : calls) n += call.kind == kind ? 1 : 0;
        return n;
    }

    std::vector<Call> calls;
};

// Every target made through one recorder shares the same builder, so the calls of successive
// builds pile up in one log. Use a new recorder where counts matter.
struct HeightmapRecorder
{
    std::shared_ptr<HeightmapRecordingBuilder> builder = std::make_shared<HeightmapRecordingBuilder>();
    std::vector<cam::DropTargetSpec> specs;

    cam::DropTargetFactory Factory()
    {
        // The lambda holds a pointer to this recorder, which therefore has to outlive the factory.
        // The spec is copied into the list, so it can be read after the build has returned.
        return [this](const cam::DropTargetSpec& spec) {
            specs.push_back(spec);
            return builder;
        };
    }
};

// A grid whose height at node (x, y) is f(x, y).
heightmap_geometry MakeGrid(int width, int height, double cellX, double cellY, const Point& origin,
                            const std::function<double(int, int)>& f)
{
    heightmap_geometry grid(width, height, cellX, cellY, origin);
    // f gets node indices, not world coordinates; cell size and origin play no part in the stored
    // height.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) grid.SetHeight(x, y, f(x, y));
    return grid;
}

// Compares world points, so a difference in origin or cell size shows up as well as one in height.
// The size checks come first because an index outside either grid throws; a failed ASSERT leaves
// only this helper, not the calling test.
void ExpectSameGrid(const heightmap_geometry& a, const heightmap_geometry& b)
{
    ASSERT_EQ(a.GetWidth(), b.GetWidth());
    ASSERT_EQ(a.GetHeight(), b.GetHeight());
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x) EXPECT_EQ(a.GetNodePoint(x, y), b.GetNodePoint(x, y));
}

TEST(HeightmapGeometryTest, NodesAreWorldPointsAndOutsideIndicesThrow)
{
    heightmap_geometry grid(3, 2, 0.5, 0.25, Point(10, 20, 5));
    grid.SetHeight(2, 1, 1.5);
    EXPECT_EQ(grid.GetNodePoint(0, 0), Point(10, 20, 5));
    // x = 10 + 2 * 0.5, y = 20 + 1 * 0.25, z = 5 + 1.5: the origin's z is added to the stored
    // height.
    EXPECT_EQ(grid.GetNodePoint(2, 1), Point(11, 20.25, 6.5));

    // Valid indices are 0..2 in x and 0..1 in y. The four calls step just outside each of the four
    // sides, across the setter and both getters.
    EXPECT_THROW(grid.SetHeight(3, 0, 1.0), tl::Exception);
    EXPECT_THROW(grid.SetHeight(0, -1, 1.0), tl::Exception);
    EXPECT_THROW(grid.GetNodePoint(0, 2), tl::Exception);
    Point n;
    EXPECT_THROW(grid.GetNodeNormal(-1, 0, n), tl::Exception);

    // Sizes that cannot be allocated are refused before anything is made.
    EXPECT_THROW(heightmap_geometry(-1, 4, 1, 1, Point()), tl::Exception);
    // Each size is valid alone, but their product does not fit an int.
    EXPECT_THROW(heightmap_geometry(INT_MAX, INT_MAX, 1, 1, Point()), tl::Exception);
}

TEST(HeightmapGeometryTest, ArchiveRoundTripAndCopiesKeepEveryHeight)
{
    // The heights are multiples of 0.25, which a float holds exactly, so the round trip can be
    // compared without a tolerance. They also differ at every node, so mixed-up rows or columns
    // would be noticed.
    const heightmap_geometry grid =
        MakeGrid(4, 3, 0.5, 0.75, Point(-1, 2, 3), [](int x, int y) { return x * 0.25 - y * 1.5; });
    tl::archive_buffer_out out;
    ASSERT_TRUE(grid.Write(out));
    ASSERT_TRUE(grid.WriteExtra(out));
    // 5 doubles, 2 sizes, 12 floats, checksum.
    EXPECT_EQ(out.buffer().size(), 5u * 8 + 2 * 4 + 12 * 4 + 4);

    // Same size as the stored grid but another cell size and origin, so those values can only come
    // from the archive.
    heightmap_geometry read(4, 3, 1, 1, Point());
    tl::archive_buffer_in in(out.buffer());
    ASSERT_TRUE(read.Read(in));
    ASSERT_TRUE(read.ReadExtra(in));
    EXPECT_EQ(read.GetCellX(), 0.5);
    EXPECT_EQ(read.GetCellY(), 0.75);
    ExpectSameGrid(read, grid);

    const auto clone = std::dynamic_pointer_cast<heightmap_geometry>(grid.Clone());
    ASSERT_TRUE(clone);
    ExpectSameGrid(*clone, grid);
    // Changing the clone must not reach the source, whose node (0, 0) keeps z = 3 + 0.
    clone->SetHeight(0, 0, 99.0);
    EXPECT_EQ(grid.GetNodePoint(0, 0).z, 3.0);

    // A smaller stored grid fills the corner of a larger one.
    heightmap_geometry larger(6, 5, 1, 1, Point());
    tl::archive_buffer_in again(out.buffer());
    ASSERT_TRUE(larger.Read(again));
    EXPECT_EQ(larger.GetNodePoint(3, 2), grid.GetNodePoint(3, 2));
    // Node (5, 4) lies outside the stored 4 x 3 corner and keeps height 0; its z of 3 is the
    // origin read from the archive.
    EXPECT_EQ(larger.GetNodePoint(5, 4).z, 3.0);
}

TEST(HeightmapGeometryTest, DamagedArchivesAreRefusedWithoutThrowing)
{
    const heightmap_geometry grid = MakeGrid(4, 3, 1, 1, Point(), [](int x, int y) { return x + y; });
    tl::archive_buffer_out out;
    ASSERT_TRUE(grid.Write(out));
    const std::string good = out.buffer();

    // Returns a copy of the good bytes with four of them overwritten. The five doubles take bytes
    // 0 to 39, so the width sits at 40 and the height at 44.
    auto withU32 = [&good](std::size_t offset, uint32_t value) {
        std::string bytes = good;
        std::memcpy(&bytes[offset], &value, sizeof value);
        return bytes;
    };
    std::string flipped = good;
    // The heights start at byte 48, so this is byte 55, the last one of the second height. The
    // sizes stay valid and the length is unchanged, which leaves only the checksum to notice the
    // damage.
    flipped[5 * 8 + 8 + 7] ^= 0x10;

    struct Case
    {
        std::string name;
        std::string bytes;
        int width;
        int height;
    };
    // The good archive has 100 bytes, so the cuts leave 20 (inside the third double), 90 (inside
    // the heights, which end at 96) and 96. The undamaged bytes are refused too when the receiving
    // grid is smaller in either direction. The two huge sizes would be negative if taken as signed
    // 32-bit numbers.
    const std::vector<Case> cases = {
        {"empty", "", 4, 3},
        {"cut in the header", good.substr(0, 20), 4, 3},
        {"cut in the heights", good.substr(0, good.size() - 10), 4, 3},
        {"no checksum", good.substr(0, good.size() - 4), 4, 3},
        {"a height changed", flipped, 4, 3},
        {"grid narrower than stored", good, 3, 3},
        {"grid lower than stored", good, 4, 2},
        {"huge stored width", withU32(5 * 8, 0xFFFFFFFFu), 4, 3},
        {"huge stored height", withU32(5 * 8 + 4, 0x80000000u), 4, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        heightmap_geometry read(c.width, c.height, 1, 1, Point());
        tl::archive_buffer_in in(c.bytes);
        // Starts as true so that a Read that throws, and so assigns nothing, fails the second
        // check as well.
        bool result = true;
        EXPECT_NO_THROW(result = read.Read(in));
        EXPECT_FALSE(result);
    }
}

TEST(HeightmapGeometryTest, TransformTranslatesTheOriginAndRefusesRotations)
{
    heightmap_geometry grid = MakeGrid(3, 3, 1, 1, Point(1, 2, 3), [](int x, int) { return x; });
    CTransform shift;
    shift.SetOrigin(Point(10, -20, 0.5));

    // With true the shift is added: (1 + 10, 2 - 20, 3 + 0.5). Node (2, 0) follows with x = 11 + 2
    // and z = 3.5 + 2, its stored height being unchanged.
    grid.Transform(shift, true);
    EXPECT_EQ(grid.GetOrigin(), Point(11, -18, 3.5));
    EXPECT_EQ(grid.GetNodePoint(2, 0), Point(13, -18, 5.5));
    // With false the inverse is applied, which brings the grid back to where it started.
    grid.Transform(shift, false);
    EXPECT_EQ(grid.GetOrigin(), Point(1, 2, 3));
    EXPECT_EQ(grid.GetNodePoint(2, 0), Point(3, 2, 5));

    CTransform rotation;
    rotation.SetRotation(Point(0, 0, 1), 0.1);
    // Caught by hand instead of with EXPECT_THROW, because the message is checked too.
    try {
        grid.Transform(rotation, false);
        ADD_FAILURE() << "a rotation was accepted";
    } catch (const tl::Exception& e) {
        EXPECT_EQ(e.message, "heightmap_geometry::Transform - only translations allowed");
    }
    // A refused transform leaves the grid as it was.
    EXPECT_EQ(grid.GetOrigin(), Point(1, 2, 3));
}

TEST(HeightmapGeometryTest, BoundsAndJsonUseStoredHeightsWithoutOriginZ)
{
    const heightmap_geometry grid = MakeGrid(3, 2, 0.5, 2.0, Point(1, 1, 5),
                                             [](int x, int y) { return x == 2 && y == 1 ? 2.0 : x * 0.5; });
    // The upper corner is origin plus node count times cell: x = 1 + 3 * 0.5 and y = 1 + 2 * 2,
    // one cell beyond the last node at (2, 3). z runs over the stored heights 0 to 2, without the
    // origin's 5.
    const tl::Bounds expected(Point(1, 1, 0), Point(2.5, 5, 2));
    EXPECT_EQ(grid.GetBounds(false), expected);
    EXPECT_EQ(grid.GetBounds(true), expected);

    const json_value json = grid.ToJson();
    EXPECT_EQ(json.member_count(), 2);
    std::string type;
    ASSERT_TRUE(json.get("TYPE").get_string(type));
    EXPECT_EQ(type, "heightmap");
    tl::Bounds bounds;
    ASSERT_TRUE(json.get("BOUNDS").get_bounds(bounds));
    EXPECT_EQ(bounds, expected);

    // Without nodes there are no bounds to give, and both calls throw instead of returning an
    // empty box.
    const heightmap_geometry empty(0, 0, 1, 1, Point());
    EXPECT_THROW(empty.GetBounds(false), tl::Exception);
    EXPECT_THROW(empty.ToJson(), tl::Exception);
}

TEST(HeightmapGeometryTest, NodeNormalsOfPlanes)
{
    struct Case
    {
        std::string name;
        std::function<double(int, int)> height; // per node index
        Point normal;                           // before normalising
    };
    // Cells 0.5 by 0.25: a slope s per unit length is s * cell per node.
    const double s = 0.75;
    // A plane z = s * x has the normal (-s, 0, 1). With s = 0.75 its length is 1.25, so the unit
    // normal is (-0.6, 0, 0.8). Because the cells are unequal, dividing a height step by the wrong
    // cell size would give a wrong slope.
    const std::vector<Case> cases = {
        {"flat", [](int, int) { return 2.0; }, Point(0, 0, 1)},
        {"rising in x", [s](int x, int) { return s * x * 0.5; }, Point(-s, 0, 1)},
        {"rising in y", [s](int, int y) { return s * y * 0.25; }, Point(0, -s, 1)},
        {"falling in x and y", [s](int x, int y) { return -s * (x * 0.5 + y * 0.25); }, Point(s, s, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const heightmap_geometry grid = MakeGrid(4, 3, 0.5, 0.25, Point(7, 8, 9), c.height);
        Point expected = c.normal;
        expected.Normalize();
        // Corners, edges and an inner node: any complete quadrant gives the
        // plane's normal.
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {3, 2}, {0, 2}, {2, 0}, {1, 1}}) {
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            Point n;
            grid.GetNodeNormal(x, y, n);
            EXPECT_NEAR(n.x, expected.x, 1e-6);
            EXPECT_NEAR(n.y, expected.y, 1e-6);
            EXPECT_NEAR(n.z, expected.z, 1e-6);
        }
    }

    // One node or one row: no complete quadrant, no normal.
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{1, 1}, {5, 1}, {1, 5}}) {
        const heightmap_geometry line(w, h, 1, 1, Point());
        // Starts as non-zero, so the zero vector expected below must have been written by the
        // call.
        Point n(1, 1, 1);
        line.GetNodeNormal(0, 0, n);
        EXPECT_EQ(n, Point());
    }
}

// Outer outlines have orientation 1 and holes -1. Counting them keeps the test independent of the
// order in which GetOutline returns them.
int CountOrientation(const std::vector<CPolyline2d>& outlines, int orientation)
{
    int n = 0;
    for (const CPolyline2d& outline : outlines) n += outline.GetOrientation() == orientation ? 1 : 0;
    return n;
}

TEST(HeightmapGeometryTest, OutlinesEncloseTheNodesAboveTheLevel)
{
    // 10 x 8 nodes on a base of 0 with a plateau of 2 at x 2..6, y 2..5 and
    // a pit of -1 at (4, 3) inside it; the origin lifts everything by 5.
    const heightmap_geometry grid = MakeGrid(10, 8, 1, 1, Point(0, 0, 5), [](int x, int y) {
        if (x == 4 && y == 3) return -1.0;
        return x >= 2 && x <= 6 && y >= 2 && y <= 5 ? 2.0 : 0.0;
    });

    // Level 3 is -2 relative to the origin's z of 5, below even the pit, so every node is inside.
    // The area is 80, a full cell per node; measured between the outermost nodes it would be 9 * 7
    // = 63.
    const std::vector<CPolyline2d> all = grid.GetOutline(3.0);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].GetOrientation(), 1);
    EXPECT_NEAR(all[0].Area(), 10.0 * 8.0, 1e-9);

    // Relative level 1: the plateau with the pit as a hole.
    const std::vector<CPolyline2d> plateau = grid.GetOutline(6.0);
    ASSERT_EQ(plateau.size(), 2u);
    EXPECT_EQ(CountOrientation(plateau, 1), 1);
    EXPECT_EQ(CountOrientation(plateau, -1), 1);
    for (const CPolyline2d& outline : plateau) {
        const Bounds2d box = outline.GetBounds2d();
        if (outline.GetOrientation() == 1) {
            // Five nodes, x 2 to 6, give a width of 5, and the four rows 2 to 5 a height of 4.
            EXPECT_NEAR(box.GetMax().x - box.GetMin().x, 5.0, 1e-9);
            EXPECT_NEAR(box.GetMax().y - box.GetMin().y, 4.0, 1e-9);
        }
    }

    // Level 7 is exactly the plateau's height of 2 above the origin. Nodes at the level itself are
    // not enclosed, only those above it.
    EXPECT_TRUE(grid.GetOutline(7.0).empty());
    EXPECT_TRUE(grid.GetOutline(8.0).empty());
}

TEST(HeightmapGeometryTest, OutlineFollowsRowsOfUnequalCells)
{
    // Rows 3 apart, columns 0.5 apart: the outline of the whole grid spans
    // the grid's own extent in both directions.
    const heightmap_geometry grid(6, 4, 0.5, 3.0, Point(1, 2, 0));
    const std::vector<CPolyline2d> outlines = grid.GetOutline(-1.0);
    ASSERT_EQ(outlines.size(), 1u);
    const Bounds2d box = outlines[0].GetBounds2d();
    EXPECT_NEAR(box.GetMax().x - box.GetMin().x, 6 * 0.5, 1e-9);
    EXPECT_NEAR(box.GetMax().y - box.GetMin().y, 4 * 3.0, 1e-9);
    // An area equal to that of the 3 by 12 box shows that the outline is the full rectangle,
    // without notches.
    EXPECT_NEAR(outlines[0].Area(), 3.0 * 12.0, 1e-9);
}

TEST(HeightmapGeometryTest, SmallGridsEnterTheDropTargetAsTriangles)
{
    // Gives each node a height of its own, 0 to 2 in the first row and 10 to 12 in the second, so
    // a wrong corner in a triangle cannot go unnoticed.
    heightmap_geometry grid =
        MakeGrid(3, 2, 0.5, 0.25, Point(1, 1, 1), [](int x, int y) { return x + 10.0 * y; });
    HeightmapRecorder recorder;
    const auto target = grid.BuildDropTarget(recorder.Factory(), 6.0, 0.3, 0.01, tl::make_progress());
    ASSERT_EQ(target, recorder.builder);

    ASSERT_EQ(recorder.specs.size(), 1u);
    const cam::DropTargetSpec& spec = recorder.specs[0];
    EXPECT_EQ(spec.bounds, grid.GetBounds(false));
    // The number of nodes, 3 * 2, not that of the four triangles.
    EXPECT_EQ(spec.count, 6);
    EXPECT_EQ(spec.lineTolerance, 0.01);
    EXPECT_EQ(spec.cellHint, 6.0);
    EXPECT_FALSE(spec.isPolygonModel);

    const auto& calls = recorder.builder->calls;
    // Two cells of two triangles each, then Finalize.
    ASSERT_EQ(calls.size(), 5u);
    auto P = [&grid](int x, int y) { return grid.GetNodePoint(x, y); };
    // The two triangles of a cell share the diagonal from its (1, 0) to its (0, 1) corner. The
    // comparison includes the order of the corners as well as that of the cells.
    const std::vector<std::vector<Point>> expected = {
        {P(0, 0), P(1, 0), P(0, 1)},
        {P(1, 1), P(0, 1), P(1, 0)},
        {P(1, 0), P(2, 0), P(1, 1)},
        {P(2, 1), P(1, 1), P(2, 0)},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i].kind, 't');
        EXPECT_EQ(calls[i].points, expected[i]);
        EXPECT_FALSE(calls[i].support);
        // Counter-clockwise seen from above.
        EXPECT_GT((calls[i].points[1] - calls[i].points[0]).CrossZ(calls[i].points[2] - calls[i].points[0]),
                  0.0);
    }
    EXPECT_EQ(calls.back().kind, 'F');
}

TEST(HeightmapGeometryTest, DropTargetModeFollowsTheGridSize)
{
    struct Case
    {
        std::string name;
        int width;
        int height;
        int triangles;
        int points;
    };
    // The switch depends on the node count: 300 * 299 = 89700 nodes still become triangles, 90000
    // become points. A triangulated grid gives 2 * (width - 1) * (height - 1) triangles, so a
    // single row or column gives none; it still yields a finalized target and does not fall back
    // to points.
    const std::vector<Case> cases = {
        {"300 x 299 is triangulated", 300, 299, 2 * 299 * 298, 0},
        {"299 x 300 is triangulated", 299, 300, 2 * 298 * 299, 0},
        {"300 x 300 is points", 300, 300, 0, 300 * 300},
        {"one row", 7, 1, 0, 0},
        {"one column", 1, 7, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        heightmap_geometry grid(c.width, c.height, 1, 1, Point());
        HeightmapRecorder recorder;
        ASSERT_TRUE(grid.BuildDropTarget(recorder.Factory(), 6.0, 0.0, 0.01, tl::make_progress()));
        EXPECT_EQ(recorder.builder->Count('t'), c.triangles);
        EXPECT_EQ(recorder.builder->Count('p'), c.points);
        EXPECT_EQ(recorder.builder->Count('F'), 1);
        EXPECT_EQ(recorder.builder->calls.back().kind, 'F');
    }

    // In point mode each node carries its own normal: a slope in x.
    heightmap_geometry slope = MakeGrid(300, 300, 1, 1, Point(), [](int x, int) { return 0.5 * x; });
    HeightmapRecorder recorder;
    ASSERT_TRUE(slope.BuildDropTarget(recorder.Factory(), 6.0, 0.0, 0.01, nullptr));
    // Points arrive row by row with x running fastest and nothing logged before them, so call 300
    // * 5 + 7 is node (7, 5), with height 0.5 * 7 = 3.5.
    const HeightmapRecordingBuilder::Call& call = recorder.builder->calls[300 * 5 + 7];
    ASSERT_EQ(call.kind, 'p');
    EXPECT_EQ(call.points[0], Point(7, 5, 3.5));
    Point expected(-0.5, 0, 1);
    expected.Normalize();
    EXPECT_NEAR(call.normal.x, expected.x, 1e-9);
    EXPECT_NEAR(call.normal.z, expected.z, 1e-9);
    EXPECT_FALSE(call.support);
}

TEST(HeightmapGeometryTest, CancelledBuildGivesNoTarget)
{
    heightmap_geometry grid(20, 20, 1, 1, Point());
    HeightmapRecorder recorder;
    auto progress = tl::make_progress();
    progress->kill();
    // A cancelled build returns null and never reaches Finalize, so no half-filled target is
    // handed out.
    EXPECT_FALSE(grid.BuildDropTarget(recorder.Factory(), 6.0, 0.0, 0.01, progress));
    EXPECT_EQ(recorder.builder->Count('F'), 0);

    // A grid without nodes throws, which sets it apart from the null result of a cancelled build.
    heightmap_geometry empty(0, 3, 1, 1, Point());
    EXPECT_THROW(empty.BuildDropTarget(recorder.Factory(), 6.0, 0.0, 0.01, tl::make_progress()),
                 tl::Exception);
}

} // namespace
