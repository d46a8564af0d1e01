/*
 * Exercises polygon_geometry with small flat meshes whose results can be worked out by hand. The
 * drop target tests pass a factory from Recorder, so the geometry feeds a RecordingBuilder and the
 * tests compare the calls it logged, in order, with the expected ones; one test drops a cutter on
 * the default target instead. The remaining tests compare bounds, JSON, archive bytes, copies and
 * the outline with known numbers. The flag given to MakeMesh runs through all of this: it marks an
 * object as support, which changes bounds, outline and the support argument seen by the builder.
 */
#include "camlib/geometry/polygon_geometry.h"

#include "camlib/dropcutter/cl_point.h"
#include "camlib/dropcutter/drop_cutter.h"

#include "tl/core/archive.h"
#include "tl/geometry/Transform.h"
#include "tl/mesh/IndexedPolygonObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using IndexedMesh = std::shared_ptr<tlIndexedPolygonObject>;

// The squares all lie flat, so this one vector is both the normal given to their faces and the
// normal expected back for points and edges.
const Point kUp(0, 0, 1);

// The square [x0, x1] x [y0, y1] at height z as two triangles, (0, 1, 2) and
// (0, 2, 3), counter-clockwise seen from above.
void AddSquare(std::vector<CFace2>& faces, double x0, double y0, double x1, double y1, double z)
{
    // The corners go round counter-clockwise, so (b - a) x (c - a) points to +z and agrees with
    // the normal passed below.
    const Point a(x0, y0, z);
    const Point b(x1, y0, z);
    const Point c(x1, y1, z);
    const Point d(x0, y1, z);
    faces.emplace_back(a, b, c, kUp);
    // Sharing a and c with the first triangle makes the diagonal a common edge: six triangle
    // corners weld to 4 vertices, and six sides to 5 distinct edges.
    faces.emplace_back(a, c, d, kUp);
}

// The flag is what IsFlagged reports later and what arrives at the builder as its support
// argument.
IndexedMesh MakeMesh(const std::vector<CFace2>& faces, bool flag)
{
    return IndexedMesh(MakeIndexedPolygonObject(faces, flag));
}

// Two triangles making the square (0, 0)-(10, 10) at z = 1.
IndexedMesh TwoTriangles(bool flag = false)
{
    std::vector<CFace2> faces;
    AddSquare(faces, 0, 0, 10, 10, 1);
    return MakeMesh(faces, flag);
}

// A support-like flagged block beside the part, higher than it.
IndexedMesh Support()
{
    std::vector<CFace2> faces;
    // The block lies outside the part in x (20 to 22 against 0 to 10) and above it (5 against 1),
    // so including it by mistake shows in both the x and z of the bounds.
    AddSquare(faces, 20, 0, 22, 2, 5);
    return MakeMesh(faces, true);
}

// Records every call of the drop-target protocol in order.
class RecordingBuilder : public cam::DropTargetBuilder
{
public:
    // One shape serves all five kinds of call. Triangles and facets carry no normal and finalize
    // no points either, so those fields stay at their defaults and must not be compared for them.
    struct Call
    {
        std::string kind;
        std::vector<Point> points;
        Point normal;
        bool support = false;
        bool temporary = false;
    };

    void AddTriangle(const Point& p0, const Point& p1, const Point& p2, bool support) override
    {
        calls.push_back({"triangle", {p0, p1, p2}, Point(), support, false});
    }
    void AddFacet(const Point& p0, const Point& p1, const Point& p2, bool support) override
    {
        // The call is logged before the kill, so the facet that triggers the cancel still counts.
        calls.push_back({"facet", {p0, p1, p2}, Point(), support, false});
        if (killOnFacet) killOnFacet->kill();
    }
    bool AddPoint(const Point& p, const Point& normal, bool support, bool temporary) override
    {
        calls.push_back({"point", {p}, normal, support, temporary});
        return true;
    }
    bool AddLine(const Point& p0, const Point& p1, const Point& normal, bool support, bool temporary) override
    {
        calls.push_back({"line", {p0, p1}, normal, support, temporary});
        return true;
    }
    bool Finalize(std::shared_ptr<tl::progress> progress) override
    {
        calls.push_back({"finalize", {}, Point(), false, false});
        // Kept so that a test can check that the geometry passed a progress on to this last step.
        finalizeProgress = std::move(progress);
        return true;
    }

    int Count(const std::string& kind) const
    {
        int n = 0;
        for (const Call& call : calls) n += call.kind == kind ? 1 : 0;
        return n;
    }
    // Gives the order of calls as one letter each. Facet and finalize both become "f", so a
    // trailing "fff" can mean two facets and a finalize; Count tells the two apart.
    std::string Kinds() const
    {
        std::string kinds;
        for (const Call& call : calls) kinds += call.kind.substr(0, 1);
        return kinds;
    }

    std::vector<Call> calls;
    std::shared_ptr<tl::progress> finalizeProgress;
    // Null unless a test sets it, and then AddFacet cancels nothing. When set, the first facet
    // kills this progress.
    std::shared_ptr<tl::progress> killOnFacet;
};

// Owns the builder from the start, so a test can compare it with the returned target and still
// read its log when the build returned null.
struct Recorder
{
    std::shared_ptr<RecordingBuilder> builder = std::make_shared<RecordingBuilder>();
    std::vector<cam::DropTargetSpec> specs;

    cam::DropTargetFactory Factory()
    {
        // The lambda holds a pointer to this Recorder, which must therefore outlive the factory.
        // It returns the same builder whenever it is called, so a second build would add to the
        // same log.
        return [this](const cam::DropTargetSpec& spec) {
            specs.push_back(spec);
            return builder;
        };
    }
};

void ExpectPointNear(const Point& actual, const Point& expected, double tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Returns the stored float coordinates in index order, so comparing two results with == demands
// bit-equal positions as well as the same vertex order.
std::vector<Pointf> Vertices(const tlIndexedPolygonObject& object)
{
    std::vector<Pointf> vertices(object.GetVertexCount());
    for (int i = 0; i < static_cast<int>(vertices.size()); ++i)
        EXPECT_TRUE(object.GetVertex(i, vertices[static_cast<std::size_t>(i)]));
    return vertices;
}

TEST(PolygonGeometryTest, BuildDropTargetAddsVerticesEdgesAndFacetsThenFinalizes)
{
    polygon_geometry geometry;
    geometry.AddObject(TwoTriangles());
    Recorder recorder;
    auto progress = tl::make_progress();
    // The three numbers are the cell hint, the smallest feature to keep and the line tolerance. A
    // smallest feature of 0 drops nothing, so the full set of calls is expected.
    const auto target = geometry.BuildDropTarget(recorder.Factory(), 6.35, 0.0, 0.01, progress);

    ASSERT_EQ(target, recorder.builder);
    ASSERT_EQ(recorder.specs.size(), 1u);
    const cam::DropTargetSpec& spec = recorder.specs[0];
    EXPECT_EQ(spec.bounds, tl::Bounds(Point(0, 0, 1), Point(10, 10, 1)));
    // The count is in triangles: 2 here, although 11 points, edges and facets are added.
    EXPECT_EQ(spec.count, 2);
    EXPECT_EQ(spec.lineTolerance, 0.01);
    EXPECT_EQ(spec.cellHint, 6.35);
    EXPECT_TRUE(spec.isPolygonModel);

    // 4 welded vertices, 5 distinct edges, 2 facets, in that order, then one
    // finalize.
    const RecordingBuilder& rec = *recorder.builder;
    // Four points, five lines, then three "f": two facets and the finalize. The indices used below
    // follow from this: 0 to 3 are points, 4 to 8 lines, 9 and 10 facets, 11 the finalize.
    EXPECT_EQ(rec.Kinds(), "pppplllllfff");
    EXPECT_EQ(rec.Count("triangle"), 0);
    for (const auto& call : rec.calls) {
        EXPECT_FALSE(call.support) << call.kind;
        EXPECT_FALSE(call.temporary) << call.kind;
        // Facet and finalize records hold only a default normal, so they are left out of this
        // comparison.
        if (call.kind == "point" || call.kind == "line") ExpectPointNear(call.normal, kUp, 1e-12);
    }
    ExpectPointNear(rec.calls[0].points[0], Point(0, 0, 1), 1e-12);
    // The edges come in order of their vertex pair: (0,1), (0,2), (0,3), (1,2),
    // (2,3); the facets keep their corner order.
    ExpectPointNear(rec.calls[4].points[1], Point(10, 0, 1), 1e-12);
    // Call 5 is edge (0, 2), the diagonal, so its far end is vertex 2 at (10, 10).
    ExpectPointNear(rec.calls[5].points[1], Point(10, 10, 1), 1e-12);
    ExpectPointNear(rec.calls[6].points[1], Point(0, 10, 1), 1e-12);
    // Call 8 is the last edge, (2, 3), and starts at vertex 2. Checking its start rather than its
    // end shows that the lower index comes first.
    ExpectPointNear(rec.calls[8].points[0], Point(10, 10, 1), 1e-12);
    // The last corners tell the two facets apart: (0, 1, 2) ends at (10, 10) and (0, 2, 3) at (0,
    // 10).
    ExpectPointNear(rec.calls[9].points[2], Point(10, 10, 1), 1e-12);
    ExpectPointNear(rec.calls[10].points[2], Point(0, 10, 1), 1e-12);
    EXPECT_TRUE(rec.finalizeProgress != nullptr);
}

TEST(PolygonGeometryTest, MinFeatureDropsShortEdgesAndNarrowFacetsButNoVertex)
{
    struct Case
    {
        const char* name;
        double minFeature;
        int lines;
        int facets;
    };
    // The square's sides are 10 long, its diagonal 14.1; each triangle's XY
    // box is 10 x 10.
    const std::vector<Case> cases = {
        {"nothing dropped", 0.0, 5, 2},
        {"equal length is kept", 10.0, 5, 2},
        {"only the diagonal survives", 12.0, 1, 0},
        {"everything but vertices dropped", 20.0, 0, 0},
    };
    // A new geometry and Recorder for each case keep the counts from adding up across cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        polygon_geometry geometry;
        geometry.AddObject(TwoTriangles());
        Recorder recorder;
        ASSERT_TRUE(
            geometry.BuildDropTarget(recorder.Factory(), 6.0, c.minFeature, 0.01, tl::make_progress()));
        EXPECT_EQ(recorder.builder->Count("point"), 4);
        EXPECT_EQ(recorder.builder->Count("line"), c.lines);
        EXPECT_EQ(recorder.builder->Count("facet"), c.facets);
        EXPECT_EQ(recorder.builder->Count("finalize"), 1);
    }
}

TEST(PolygonGeometryTest, SupportIsInTheDropTargetWithItsFlagButNotInTheBounds)
{
    polygon_geometry geometry;
    geometry.AddObject(TwoTriangles());
    geometry.AddObjectCopy(Support());

    // Passing true leaves flagged objects out, so the part alone decides the box; passing false
    // takes the support in and stretches it to x = 22 and z = 5.
    EXPECT_EQ(geometry.GetBounds(true), tl::Bounds(Point(0, 0, 1), Point(10, 10, 1)));
    EXPECT_EQ(geometry.GetBounds(false), tl::Bounds(Point(0, 0, 1), Point(22, 10, 5)));

    Recorder recorder;
    ASSERT_TRUE(geometry.BuildDropTarget(recorder.Factory(), 3.0, 0.0, 0.01, tl::make_progress()));
    // The target has to cover the support too, so it is given the larger box and all 4 triangles.
    EXPECT_EQ(recorder.specs[0].bounds, geometry.GetBounds(false));
    EXPECT_EQ(recorder.specs[0].count, 4);
    // Part objects first, then the support's, each carrying its flag.
    const RecordingBuilder& rec = *recorder.builder;
    EXPECT_EQ(rec.Kinds(), "pppplllllffpppplllllfff");
    // One object makes 4 + 5 + 2 = 11 calls, so the support starts at index 11. The loop stops one
    // short because the final call is the finalize, which is recorded with support false.
    for (std::size_t i = 0; i + 1 < rec.calls.size(); ++i)
        EXPECT_EQ(rec.calls[i].support, i >= 11) << "call " << i;
}

// Runs the overload without a factory and drops a cutter on its result, which shows that the
// support flag also works in a real target.
TEST(PolygonGeometryTest, DefaultDropTargetIsARealTargetWithTheSupport)
{
    polygon_geometry geometry;
    geometry.AddObject(TwoTriangles());
    geometry.AddObjectCopy(Support());
    const std::shared_ptr<tl::cl_geometry> target =
        geometry.BuildDropTarget(3.0, 0.0, 0.01, tl::make_progress());
    ASSERT_TRUE(target);
    EXPECT_TRUE(target->IsFinalized());
    const tl::drop_cutter flat(1, 1, 0, 4, 1, 0);
    struct Case
    {
        std::string name;
        double x, y;
        bool skipSupports;
        bool hit;
        float z;
        // Expected true after landing on the support and also after hitting nothing, so the mark
        // alone does not say whether there was a hit; the return value of Drop does.
        bool marked;
    };
    const std::vector<Case> cases = {
        {"the part", 5.2, 4.6, false, true, 1, false},
        {"the support beside it", 21, 1, false, true, 5, true},
        {"supports left out", 21, 1, true, false, -10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The point starts at z = -10, below both surfaces, so a z still at -10 afterwards means
        // that the drop found nothing.
        tl::cl_point p(Point(c.x, c.y, -10));
        EXPECT_EQ(target->Drop(p, flat, c.skipSupports), c.hit);
        EXPECT_EQ(p.z, c.z);
        EXPECT_EQ(p.IsMarked(), c.marked);
    }
}

TEST(PolygonGeometryTest, CancelWhileAddingGivesAnEmptyTargetAndNoFinalize)
{
    polygon_geometry geometry;
    geometry.AddObject(TwoTriangles());
    geometry.AddObject(TwoTriangles());
    Recorder recorder;
    auto progress = tl::make_progress();
    // The builder kills the very progress that the build is watching, at a known place: the first
    // facet of the first object.
    recorder.builder->killOnFacet = progress;
    EXPECT_EQ(geometry.BuildDropTarget(recorder.Factory(), 3.0, 0.0, 0.01, progress), nullptr);
    EXPECT_EQ(recorder.builder->Count("finalize"), 0);
    // The build stops between two facets of one object, not just between objects: the second
    // triangle never arrives.
    EXPECT_EQ(recorder.builder->Count("facet"), 1);
    // Four points belong to the first object; the second would have raised this to 8.
    EXPECT_EQ(recorder.builder->Count("point"), 4);
}

TEST(PolygonGeometryTest, EmptyGeometry)
{
    polygon_geometry geometry;
    // With no objects the box is invalid rather than a zero-sized box at the origin, so a caller
    // can tell the two apart.
    EXPECT_FALSE(geometry.GetBounds(false).IsValid());
    EXPECT_TRUE(geometry.GetOutline(0.0).empty());
    EXPECT_EQ(geometry.GetTriangleCount(), 0u);
    // Both members are written even without objects, so a reader need not treat the empty geometry
    // as a special case.
    const json_value json = geometry.ToJson();
    EXPECT_TRUE(json.has_member("TYPE"));
    EXPECT_TRUE(json.has_member("BOUNDS"));

    // Only flagged objects: nothing to outline either.
    geometry.AddObject(Support());
    EXPECT_TRUE(geometry.GetOutline(0.0).empty());
}

TEST(PolygonGeometryTest, JsonHasTheTypeAndTheBounds)
{
    polygon_geometry geometry;
    geometry.AddObject(TwoTriangles());
    geometry.AddObject(Support());
    const json_value json = geometry.ToJson();
    std::string type;
    ASSERT_TRUE(json.get("TYPE").get_string(type));
    EXPECT_EQ(type, "polygon");
    tl::Bounds bounds;
    ASSERT_TRUE(json.get("BOUNDS").get_bounds(bounds));
    // The stored box is the one that includes the support, the same as GetBounds(false).
    EXPECT_EQ(bounds, tl::Bounds(Point(0, 0, 1), Point(22, 10, 5)));
    double maxZ = 0.0;
    ASSERT_TRUE(json.get("BOUNDS").get("max").get("z").get_double(maxZ, false));
    EXPECT_EQ(maxZ, 5.0);
    // A new member in ToJson will fail here, which makes a change of the stored format a conscious
    // one.
    EXPECT_EQ(json.member_count(), 2);
}

TEST(PolygonGeometryTest, ArchiveRoundTripKeepsObjectsInOrder)
{
    polygon_geometry geometry;
    geometry.AddObject(TwoTriangles());
    geometry.AddObject(Support());
    tl::archive_buffer_out out;
    ASSERT_TRUE(geometry.Write(out));
    // WriteExtra appends to the same buffer, so ReadExtra has to come after Read, in the same
    // order, or it would start in the wrong place.
    ASSERT_TRUE(geometry.WriteExtra(out));

    tl::archive_buffer_in in(out.buffer());
    polygon_geometry read;
    ASSERT_TRUE(read.Read(in));
    ASSERT_TRUE(read.ReadExtra(in));
    ASSERT_EQ(read.GetObjectCount(), 2);
    EXPECT_EQ(read.GetTriangleCount(), 4u);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read.GetObject(i)->IsFlagged(), geometry.GetObject(i)->IsFlagged());
        // Compared exactly, without a tolerance: the archive must return the same floats in the
        // same order.
        EXPECT_EQ(Vertices(*read.GetObject(i)), Vertices(*geometry.GetObject(i)));
        for (int t = 0; t < 2; ++t) {
            const CFace2 a = read.GetObject(i)->GetTriangle(t);
            const CFace2 b = geometry.GetObject(i)->GetTriangle(t);
            // Checks the corners one by one, so a triangle whose corners were rotated would fail
            // although it covers the same area.
            for (int k = 0; k < 3; ++k) EXPECT_EQ(a[k], b[k]);
            EXPECT_EQ(a.Normal(), b.Normal());
        }
    }
    EXPECT_EQ(read.GetBounds(false), geometry.GetBounds(false));

    // The object count leads the archive as a little-endian u32.
    EXPECT_EQ(out.buffer().substr(0, 4), std::string("\x02\x00\x00\x00", 4));
}

TEST(PolygonGeometryTest, DamagedArchivesAreRefused)
{
    polygon_geometry geometry;
    geometry.AddObject(TwoTriangles());
    geometry.AddObject(Support());
    tl::archive_buffer_out out;
    // Without WriteExtra the buffer ends with the checksum of Write itself, which the cases below
    // cut off or alter.
    ASSERT_TRUE(geometry.Write(out));
    const std::string good = out.buffer();

    struct Case
    {
        const char* name;
        std::string bytes;
        // A failed Read can leave objects behind. Damage at the very end still leaves the 2
        // objects read before it, while a wrong count or a damaged first object leaves none, so
        // callers must go by the return value and not by the object count.
        int objectsKept;
    };
    std::string badChecksum = good;
    // Flipping the lowest bit is the smallest change possible, and it keeps the length as it was.
    badChecksum.back() = static_cast<char>(badChecksum.back() ^ 0x01);
    std::string moreObjects = good;
    // Byte 0 is the low byte of the little-endian count, so this turns 2 objects into 3 without
    // touching the object data.
    moreObjects[0] = 3;
    std::string badVertex = good;
    // Offset 12 skips the 4 bytes of the count and 8 more, which lands in the data of the first
    // object.
    badVertex[4 + 8] = static_cast<char>(badVertex[4 + 8] ^ 0x40);
    const std::vector<Case> cases = {
        {"empty", "", 0},
        {"count cut short", good.substr(0, 2), 0},
        {"cut in the first object", good.substr(0, 40), 0},
        {"cut before the checksum", good.substr(0, good.size() - 4), 2},
        {"final checksum differs", badChecksum, 2},
        {"object count changed", moreObjects, 0},
        {"vertex bytes changed", badVertex, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tl::archive_buffer_in in(c.bytes);
        polygon_geometry read;
        EXPECT_FALSE(read.Read(in));
        EXPECT_EQ(read.GetObjectCount(), c.objectsKept);
    }
}

TEST(PolygonGeometryTest, TransformRoundTripAndDeepCopies)
{
    CTransform t;
    // A turn together with a shift makes the result depend on the order of the two, so an inverse
    // that undoes them in the wrong order would not restore the vertices.
    t.SetRotation(Point(0, 0, 1), 0.7);
    t.SetOrigin(Point(3, -2, 5));

    polygon_geometry geometry;
    const IndexedMesh shared = TwoTriangles();
    geometry.AddObject(shared);
    geometry.AddObjectCopy(Support());
    // Taken before anything moves; the later checks compare both the source and the restored clone
    // with these.
    const auto before0 = Vertices(*geometry.GetObject(0));
    const auto before1 = Vertices(*geometry.GetObject(1));

    // AddObject shares the object with the caller.
    EXPECT_EQ(geometry.GetObject(0), shared);

    // A clone and a copy never share objects with their source.
    const std::shared_ptr<CAMGeometry> clone = geometry.Clone();
    // The flag picks the direction. The clone is moved with false here and with true further down,
    // and the two must cancel out.
    clone->Transform(t, false);
    polygon_geometry copy(geometry);
    copy.Transform(t, true);
    EXPECT_EQ(Vertices(*geometry.GetObject(0)), before0);
    // The caller's mesh is the same object as the one in the source, so it would show at once if a
    // clone or copy had moved shared vertices.
    EXPECT_EQ(Vertices(*shared), before0);
    EXPECT_NE(copy.GetObject(0), shared);

    // Inverse then forward restores the vertices to float precision.
    clone->Transform(t, true);
    // Clone returns the base type. The cast to a reference throws std::bad_cast if the clone is of
    // another class, which fails the test.
    const auto& restored = dynamic_cast<const polygon_geometry&>(*clone);
    // Vertices are floats and go through two transforms, so this comparison needs a tolerance,
    // unlike the exact ones above.
    for (int i = 0; i < 2; ++i) {
        const auto after = Vertices(*restored.GetObject(i));
        const auto& before = i == 0 ? before0 : before1;
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t k = 0; k < after.size(); ++k)
            ExpectPointNear(Point(after[k]), Point(before[k]), 1e-5);
    }
    // A real move changed the bounds of the copy.
    EXPECT_FALSE(copy.GetBounds(false) == geometry.GetBounds(false));

    // Removing the part moves the support from index 1 down to 0, so indices held by a caller are
    // no longer valid after this.
    copy.RemoveObject(0);
    ASSERT_EQ(copy.GetObjectCount(), 1);
    EXPECT_TRUE(copy.GetObject(0)->IsFlagged());
}

TEST(PolygonGeometryTest, OutlineIsTheSilhouetteOfThePartWithoutSupports)
{
    // A 10 x 10 frame around a 4 x 4 hole, built from four rectangles, plus a
    // flagged support that must not show.
    std::vector<CFace2> faces;
    // The bottom and top bars span the full width, and the left and right ones fill y from 3 to 7
    // between them. Their areas are 30 + 30 + 12 + 12 = 84, which is 100 less the 16 of the hole.
    AddSquare(faces, 0, 0, 10, 3, 2);
    AddSquare(faces, 0, 7, 10, 10, 2);
    AddSquare(faces, 0, 3, 3, 7, 2);
    AddSquare(faces, 7, 3, 10, 7, 2);
    polygon_geometry geometry;
    geometry.AddObject(MakeMesh(faces, false));
    geometry.AddObject(Support());

    const auto outlines = geometry.GetOutline(0.0);
    // Four touching rectangles must merge into one outer loop and one hole. Seams left between
    // them, or the support, would add loops.
    ASSERT_EQ(outlines.size(), 2u);
    // Cells are (10 + 0.4) / 8000 wide; the traced corners sit within about a
    // cell of the true edges.
    const double cell = 10.4 / 8000.0;
    // Two cells are about 0.0026.
    const double tolerance = 2.0 * cell;
    const CPolyline2d& outer = outlines[0];
    const CPolyline2d& inner = outlines[1];
    // The outer loop comes first and turns the other way from the hole; the sign is how a caller
    // tells them apart, since Area is positive for both.
    EXPECT_EQ(outer.GetOrientation(), 1);
    EXPECT_EQ(inner.GetOrientation(), -1);
    // If the sides shift by the tolerance, the area changes by about perimeter times tolerance.
    // The perimeters are 40 and 16, which allows about 0.104 here and 0.042 for the hole.
    EXPECT_NEAR(outer.Area(), 100.0, 40.0 * tolerance);
    EXPECT_NEAR(inner.Area(), 16.0, 16.0 * tolerance);
    const Bounds2d outerBox = outer.GetBounds2d();
    EXPECT_NEAR(outerBox.GetMin().x, 0.0, tolerance);
    EXPECT_NEAR(outerBox.GetMax().x, 10.0, tolerance);
    EXPECT_NEAR(outerBox.GetMax().y, 10.0, tolerance);
    const Bounds2d innerBox = inner.GetBounds2d();
    EXPECT_NEAR(innerBox.GetMin().x, 3.0, tolerance);
    EXPECT_NEAR(innerBox.GetMax().y, 7.0, tolerance);
    // Straight sides collapse to their corners.
    EXPECT_LE(outer.Size(), 6);
    // A clean square needs 4 points; the limit leaves room for two extra ones but not for the
    // staircase of cells along a side.
    EXPECT_LE(inner.Size(), 6);
}

} // namespace
