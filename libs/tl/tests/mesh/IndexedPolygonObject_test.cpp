/*
 * Exercises an indexed triangle mesh from construction to export. Faces are welded into shared
 * vertices and index triples, and the resulting object is then queried, transformed, cloned,
 * archived or handed to a writer. Two small meshes supply most of the data: a flat fan of four
 * triangles and a two-triangle corner with one shared edge. The expected indices rest on vertices
 * being numbered in the order in which the faces first mention them, so changing a corner in these
 * meshes shifts many later expectations.
 */
#include "core/test_temp.h"
#include "tl/mesh/IndexedPolygonObject.h"

#include "tl/core/archive.h"
#include "tl/geometry/Transform.h"
#include "tl/mesh/FileWriter3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace {

// The unit square split along both diagonals into four upward triangles.
std::vector<CFace2> SquareFan()
{
    const Point c(0.5, 0.5, 0), up(0, 0, 1);
    const Point corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    std::vector<CFace2> faces;
    // The modulo closes the fan: for i = 3 the edge runs from corner 3 back to corner 0. Twelve
    // face corners reduce to five vertices, because the centre is used four times and each outer
    // corner twice.
    for (int i = 0; i < 4; ++i) faces.emplace_back(corners[i], corners[(i + 1) % 4], c, up);
    return faces;
}

// A horizontal triangle and a vertical one sharing the edge (0,0,0)-(1,0,0).
std::vector<CFace2> Corner()
{
    // Numbering by first mention gives vertex 0 at the origin, 1 at (1,0,0), 2 at (0,1,0) and 3 at
    // (0,0,1). The tests below use these indices.
    return {CFace2(Point(0, 0, 0), Point(1, 0, 0), Point(0, 1, 0), Point(0, 0, 1)),
            CFace2(Point(1, 0, 0), Point(0, 0, 0), Point(0, 0, 1), Point(0, -1, 0))};
}

std::vector<Pointf> VerticesOf(const tlIndexedPolygonObject& o)
{
    std::vector<Pointf> out(o.GetVertexCount());
    for (uint32_t i = 0; i < o.GetVertexCount(); ++i) EXPECT_TRUE(o.GetVertex(static_cast<int>(i), out[i]));
    return out;
}

// Compares exactly, without tolerance, so it suits copies and archive round trips but not
// transformed meshes.
void ExpectSameMesh(const tlIndexedPolygonObject& a, const tlIndexedPolygonObject& b)
{
    EXPECT_EQ(a.IsFlagged(), b.IsFlagged());
    EXPECT_EQ(VerticesOf(a), VerticesOf(b));
    // Has to be fatal: with differing counts the loop could ask b for a triangle it does not have,
    // and GetTriangle ends the process on a bad index. It leaves only this helper, and the calling
    // test continues.
    ASSERT_EQ(a.GetTriangleCount(), b.GetTriangleCount());
    for (uint32_t t = 0; t < a.GetTriangleCount(); ++t) {
        const CFace2 fa = a.GetTriangle(static_cast<int>(t)), fb = b.GetTriangle(static_cast<int>(t));
        for (int k = 0; k < 3; ++k) EXPECT_EQ(fa[k], fb[k]);
        EXPECT_EQ(fa.Normal(), fb.Normal());
    }
}

std::string Record(const tlIndexedPolygonObject& o)
{
    tl::archive_buffer_out out;
    EXPECT_TRUE(o.Write(out));
    return out.buffer();
}

TEST(MakeIndexedPolygonObject, WeldsSharedCornersAndDropsCollapsedFaces)
{
    struct Case
    {
        std::string name;
        std::vector<CFace2> faces;
        uint32_t vertices;
        uint32_t triangles;
    };
    const Point n(0, 0, 1);
    // Welding goes by grid node, not by distance: 0 and 0.00004 become one vertex, while 0.00004
    // and 0.00006 stay apart although they are closer together. A face that loses a corner this
    // way is dropped, but its usable corners remain, which is why a case can expect 2 vertices and
    // 0 triangles.
    const std::vector<Case> cases = {
        {"square split along both diagonals", SquareFan(), 5, 4},
        {"corners 0.00004 apart on one grid node",
         {CFace2(Point(0, 0, 0), Point(0.00004, 0, 0), Point(0, 1, 0), n)},
         2,
         0},
        {"corners 0.00004 apart across a grid node boundary",
         {CFace2(Point(0.00004, 0, 0), Point(0.00006, 0, 0), Point(0, 1, 0), n)},
         3,
         1},
        {"a face with a NaN corner is dropped and the corner not kept",
         {CFace2(Point(0, 0, 0), Point(std::numeric_limits<double>::quiet_NaN(), 0, 0), Point(0, 1, 0), n),
          CFace2(Point(0, 0, 0), Point(1, 0, 0), Point(0, 1, 0), n)},
         3,
         1},
        {"a face beyond the grid range is dropped",
         {CFace2(Point(0, 0, 0), Point(3e5, 0, 0), Point(0, 1, 0), n)},
         2,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto object = MakeIndexedPolygonObject(c.faces, true);
        EXPECT_TRUE(object->IsFlagged());
        // Holds even for the cases without triangles, since vertices alone make the object
        // non-empty.
        EXPECT_FALSE(object->IsEmpty());
        EXPECT_EQ(object->GetVertexCount(), c.vertices);
        EXPECT_EQ(object->GetTriangleCount(), c.triangles);
        for (const Pointf& v : VerticesOf(*object)) EXPECT_TRUE(std::isfinite(v.x));
        // Bounds come from triangles, so leftover vertices that no triangle uses do not make them
        // valid.
        if (c.triangles == 0) {
            EXPECT_FALSE(object->GetBounds(CTransform()).IsValid());
        }
    }
}

TEST(MakeIndexedPolygonObject, KeepsCornerOrderAndTheGivenNormal)
{
    // The corner order would give a normal along (1,-1,0). The one supplied points elsewhere, so a
    // normal recomputed from the corners would fail the comparison.
    const std::vector<CFace2> faces = {
        CFace2(Point(1, 2, 3), Point(4, 5, 6), Point(7, 8, 10), Point(0.1, 0.2, 0.3))};
    const auto object = MakeIndexedPolygonObject(faces, false);
    ASSERT_EQ(object->GetTriangleCount(), 1u);
    const CFace2 t = object->GetTriangle(0);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(t[k], faces[0][k]);
    EXPECT_EQ(t.Normal(), faces[0].Normal());
    EXPECT_FALSE(object->IsFlagged());
}

TEST(IndexedPolygonObjectArchive, RoundTripsRecordsOneAfterAnother)
{
    const auto fan = MakeIndexedPolygonObject(SquareFan(), true);
    const auto corner = MakeIndexedPolygonObject(Corner(), false);
    tl::archive_buffer_out out;
    ASSERT_TRUE(fan->Write(out));
    ASSERT_TRUE(corner->Write(out));
    // The trailing word shows that each read consumed exactly its own record. One byte too many or
    // too few would spoil this value even if both meshes looked right.
    out << uint32_t{0xABCD};

    tl::archive_buffer_in in(out.buffer());
    const auto fanBack = tlIndexedPolygonObject::ReadNew(in);
    ASSERT_TRUE(fanBack);
    tlIndexedPolygonObject cornerBack;
    ASSERT_TRUE(cornerBack.Read(in));
    uint32_t trailer = 0;
    in >> trailer;
    EXPECT_EQ(trailer, 0xABCDu);
    ExpectSameMesh(*fanBack, *fan);
    ExpectSameMesh(cornerBack, *corner);
}

TEST(IndexedPolygonObjectArchive, RecordLayout)
{
    // Two vertices used by no triangle: flag, vertex count, coordinates,
    // triangle count, checksum.
    const auto object = MakeIndexedPolygonObject(
        {CFace2(Point(0, 0, 0), Point(0.00001, 0, 0), Point(2, 3, 4), Point(0, 0, 1))}, true);
    ASSERT_EQ(object->GetVertexCount(), 2u);
    const std::string bytes = Record(*object);
    ASSERT_EQ(bytes.size(), 4u + 4u + 24u + 4u + 4u);
    uint32_t word = 0;
    std::memcpy(&word, bytes.data(), 4);
    EXPECT_EQ(word, 1u) << "the flag is a 32-bit 1";
    std::memcpy(&word, bytes.data() + 4, 4);
    EXPECT_EQ(word, 2u);
    float z = 0;
    // Coordinates start at offset 8 and take 12 bytes per vertex, so the z of the second vertex
    // lies 12 + 8 = 20 bytes further on.
    std::memcpy(&z, bytes.data() + 8 + 20, 4);
    EXPECT_EQ(z, 4.0f);
    std::memcpy(&word, bytes.data() + 32, 4);
    EXPECT_EQ(word, 0u) << "triangle count";

    tl::archive_buffer_in in(bytes);
    tlIndexedPolygonObject back;
    ASSERT_TRUE(back.Read(in));
    ExpectSameMesh(back, *object);

    const auto fan = MakeIndexedPolygonObject(SquareFan(), false);
    // The 16 bytes are the flag, the two counts and the checksum. A triangle takes 36: three
    // 4-byte indices and a normal of three doubles. The fan therefore needs 16 + 60 + 144 = 220
    // bytes.
    EXPECT_EQ(Record(*fan).size(), 16u + 12u * 5u + 36u * 4u);
}

TEST(IndexedPolygonObjectArchive, DamagedRecordsAreRefusedAndLeaveTheObjectCleared)
{
    const std::string good = Record(*MakeIndexedPolygonObject(SquareFan(), true));

    std::vector<std::pair<std::string, std::string>> damaged;
    // Cuts the record at each length from 0 to 219, so the data ends once inside or just before
    // every field.
    for (size_t n = 0; n < good.size(); ++n)
        damaged.push_back({"truncated to " + std::to_string(n), good.substr(0, n)});
    // One bit is flipped in each part of the 220-byte record: the flag (0), the vertex count (5),
    // a coordinate (20), the triangle count (70) and the first triangle's normal (100).
    for (size_t i : {0u, 5u, 20u, 70u, 100u}) {
        std::string bad = good;
        bad[i] = static_cast<char>(bad[i] ^ 0x10);
        damaged.push_back({"byte " + std::to_string(i) + " changed", bad});
    }
    {
        tl::archive_buffer_out out;
        // At 12 bytes per vertex this count would call for about 48 GiB, while only one float
        // follows. The reader has to refuse it and not fail in the allocation.
        out << true << uint32_t{0xFFFFFFFF} << 1.0f;
        damaged.push_back({"vertex count far beyond the data", out.buffer()});
    }
    {
        tl::archive_buffer_out out;
        out << false << uint32_t{0} << uint32_t{0xFFFFFFFF} << uint32_t{0};
        damaged.push_back({"triangle count far beyond the data", out.buffer()});
    }
    {
        tl::archive_buffer_out out;
        out << false << uint32_t{3};
        for (int i = 0; i < 9; ++i) out << float(i);
        // With three vertices the valid indices are 0 to 2, so 3 is the first bad one. Since
        // write_crc adds a matching checksum, only a check of the index itself can reject this
        // record.
        out << uint32_t{1} << uint32_t{0} << uint32_t{1} << uint32_t{3} << 0.0 << 0.0 << 1.0;
        out.write_crc();
        damaged.push_back({"index at the vertex count, checksum correct", out.buffer()});
    }

    for (const auto& [name, bytes] : damaged) {
        SCOPED_TRACE(name);
        tl::archive_buffer_in in(bytes);
        // Starts from a filled object, because a failed Read must also discard the mesh that was
        // there before.
        auto object = MakeIndexedPolygonObject(Corner(), true);
        EXPECT_FALSE(object->Read(in));
        EXPECT_TRUE(object->IsEmpty());
        EXPECT_EQ(object->GetVertexCount(), 0u);
        EXPECT_EQ(object->GetTriangleCount(), 0u);

        // The first attempt has already advanced its input, so ReadNew gets a fresh one over the
        // same bytes. It reports failure with a null result.
        tl::archive_buffer_in again(bytes);
        EXPECT_FALSE(tlIndexedPolygonObject::ReadNew(again));
    }
}

TEST(IndexedPolygonObject, CloneIsDeep)
{
    const auto original = MakeIndexedPolygonObject(SquareFan(), true);
    const auto copy = original->Clone();
    ExpectSameMesh(*copy, *original);
    // Moves the copy only. If the two shared their vertex storage, vertex 0 of the original would
    // move to (5,0,0).
    copy->Translate(5, 0, 0);
    Pointf v;
    ASSERT_TRUE(original->GetVertex(0, v));
    EXPECT_EQ(v, Pointf(0, 0, 0));
}

TEST(IndexedPolygonObject, TransformMovesVerticesOnlyAndBoundsMapBack)
{
    const auto object = MakeIndexedPolygonObject(Corner(), false);
    const std::vector<Pointf> before = VerticesOf(*object);
    CTransform t;
    t.SetRotation(Point(1, 2, 3), 0.7);
    t.SetOrigin(Point(10, -20, 5));

    // The return value is the number of vertices moved. GetBounds(t) then measures in the frame of
    // t, which undoes the move and gives back the original 0 to 1 range within float rounding.
    EXPECT_EQ(object->Transform(t, true), 4u);
    const tl::Bounds mapped = object->GetBounds(t);
    EXPECT_NEAR(mapped.GetMin().x, 0.0, 1e-5);
    EXPECT_NEAR(mapped.GetMax().y, 1.0, 1e-5);
    EXPECT_NEAR(mapped.GetMax().z, 1.0, 1e-5);
    // The normal is still exactly the one given, although the vertices have been rotated by 0.7.
    EXPECT_EQ(object->GetTriangle(1).Normal(), Pointf(0, -1, 0));

    object->Transform(t, false);
    const std::vector<Pointf> after = VerticesOf(*object);
    for (size_t i = 0; i < before.size(); ++i) EXPECT_LT(after[i].Distance(before[i]), 1e-5);
    EXPECT_EQ(object->GetTriangle(0).Normal(), Pointf(0, 0, 1));
}

TEST(IndexedPolygonObject, VertexFramesTakeTheNormalOfLargestZ)
{
    // Vertices 0, 1: both triangles; 2: horizontal only; 3: vertical only.
    const auto object = MakeIndexedPolygonObject(Corner(), false);
    // Seven entries are too many on purpose: the call must size the vector to the four vertices.
    std::vector<VertexFrame> frames(7);
    object->GetVertexFrames(frames);
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0].position, Pointf(0, 0, 0));
    EXPECT_EQ(frames[0].normal, Pointf(0, 0, 1));
    EXPECT_EQ(frames[1].normal, Pointf(0, 0, 1));
    EXPECT_EQ(frames[2].normal, Pointf(0, 0, 1));
    EXPECT_EQ(frames[3].position, Pointf(0, 0, 1));
    // Vertex 3 belongs only to the vertical face, whose normal has z = 0. The frame is expected to
    // hold (1,0,0) here and not that face's (0,-1,0).
    EXPECT_EQ(frames[3].normal, Pointf(1, 0, 0));
}

TEST(IndexedPolygonObject, EdgeAdjacencyListsEachEdgeOnceInVertexPairOrder)
{
    const auto single = MakeIndexedPolygonObject({Corner()[0]}, false);
    std::vector<IndexedEdge> edges;
    single->GetEdgeAdjacency(edges);
    // The order is by vertex pair, lower index first: (0,1), (0,2), (1,2).
    ASSERT_EQ(edges.size(), 3u);
    EXPECT_EQ(edges[0].start, Pointf(0, 0, 0));
    EXPECT_EQ(edges[0].end, Pointf(1, 0, 0));
    EXPECT_EQ(edges[1].end, Pointf(0, 1, 0));
    EXPECT_EQ(edges[2].start, Pointf(1, 0, 0));
    EXPECT_EQ(edges[2].end, Pointf(0, 1, 0));

    const auto corner = MakeIndexedPolygonObject(Corner(), false);
    corner->GetEdgeAdjacency(edges);
    // Two triangles have six sides and share one, which leaves (0,1), (0,2), (0,3), (1,2), (1,3).
    // The vector still held three edges from the call above, so a count of 5 also shows that it is
    // replaced and not appended to. Entry 4 is a side of the vertical face.
    ASSERT_EQ(edges.size(), 5u);
    EXPECT_EQ(edges[0].end, Pointf(1, 0, 0));
    EXPECT_EQ(edges[0].normal, Pointf(0, 0, 1)) << "the shared edge carries the horizontal normal";
    EXPECT_EQ(edges[4].normal, Pointf(0, -1, 0));
}

TEST(IndexedPolygonObject, IntersectLineOrdersHitsAlongTheLine)
{
    std::vector<CFace2> faces = SquareFan();
    // Adds a second layer one unit higher, so a line through the square has two hits whose z tells
    // them apart.
    for (const CFace2& f : SquareFan()) {
        faces.emplace_back(Point(f[0]) + Point(0, 0, 1), Point(f[1]) + Point(0, 0, 1),
                           Point(f[2]) + Point(0, 0, 1), Point(0, 0, 1));
    }
    const auto object = MakeIndexedPolygonObject(faces, false);
    struct Case
    {
        std::string name;
        Point a, b;
        double firstZ, lastZ;
    };
    // The points a and b define an endless line, and only its direction decides which hit is
    // first: from z = 5 towards 4 both hits lie beyond b, and the upper layer comes first. The
    // slanted line crosses at (0.2,0.2,0) and (0.3,0.3,1), on an edge shared by two triangles,
    // which must still count as a hit.
    const std::vector<Case> cases = {
        {"from above", {0.3, 0.6, 5}, {0.3, 0.6, 4}, 1, 0},
        {"from below", {0.3, 0.6, -3}, {0.3, 0.6, -2}, 0, 1},
        {"between the layers, hits on both sides of a", {0.3, 0.6, 0.5}, {0.3, 0.6, 0.7}, 0, 1},
        {"slanted", {0.1, 0.1, -1}, {0.2, 0.2, 0}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point first, last;
        ASSERT_TRUE(object->IntersectLine(c.a, c.b, first, last));
        EXPECT_NEAR(first.z, c.firstZ, 1e-9);
        EXPECT_NEAR(last.z, c.lastZ, 1e-9);
    }
    // The values are sentinels: a miss must return false and leave first as it was.
    Point first(9, 9, 9), last(9, 9, 9);
    EXPECT_FALSE(object->IntersectLine(Point(5, 5, 0), Point(5, 5, 1), first, last));
    EXPECT_EQ(first, Point(9, 9, 9));
}

TEST(IndexedPolygonObject, EditsAndQueries)
{
    const auto object = MakeIndexedPolygonObject(Corner(), false);
    double x0, y0, z0, x1, y1, z1;
    ASSERT_TRUE(object->GetExtents(x0, y0, z0, x1, y1, z1));
    EXPECT_EQ(std::vector<double>({x0, y0, z0, x1, y1, z1}), std::vector<double>({0, 0, 0, 1, 1, 1}));
    // 12 bytes per vertex and 36 per triangle plus a fixed 48 give 168.
    EXPECT_EQ(object->GetMemorySize(), 12u * 4u + 36u * 2u + 48u);

    Pointf v;
    // Valid indices are 0 to 3. Unlike GetTriangle, which ends the process, GetVertex answers a
    // bad index with false.
    EXPECT_FALSE(object->GetVertex(-1, v));
    EXPECT_FALSE(object->GetVertex(4, v));

    // The order shows in the result: vertex 3 goes from (0,0,1) to (0,0,4) and then (1,0,4).
    // Moving first would have given (2,0,4).
    object->Scale(2, 3, 4);
    object->Translate(1, 0, 0);
    ASSERT_TRUE(object->GetVertex(3, v));
    EXPECT_EQ(v, Pointf(1, 0, 4));
    // The angle is in degrees. Vertex 1 stands at (3,0,0) after the scale and the move, and ends
    // at (0,-3,0).
    EXPECT_EQ(object->RotateZ(90), 4u);
    ASSERT_TRUE(object->GetVertex(1, v)) << "(3, 0, 0) turns clockwise seen from +Z";
    EXPECT_NEAR(v.x, 0, 1e-6);
    EXPECT_NEAR(v.y, -3, 1e-6);

    object->Clear();
    EXPECT_TRUE(object->IsEmpty());
    EXPECT_FALSE(object->GetExtents(x0, y0, z0, x1, y1, z1));
    EXPECT_FALSE(tlIndexedPolygonObject().GetExtents(x0, y0, z0, x1, y1, z1));
    EXPECT_TRUE(tlIndexedPolygonObject().IsEmpty());
}

TEST(IndexedPolygonObject, WriteTrianglesHandsEveryTriangleToTheWriter)
{
    const auto object = MakeIndexedPolygonObject(SquareFan(), false);
    const std::wstring path = tl::test::TempPath("indexed_fan.stl").wstring();
    tl::STLWriter writer;
    ASSERT_TRUE(writer.Open(path));
    EXPECT_EQ(object->WriteTriangles(writer), 4u);
    ASSERT_TRUE(writer.Close());
    EXPECT_EQ(std::filesystem::file_size(path), 84u + 50u * 4u);
    std::filesystem::remove(path);
}

TEST(IndexedPolygonObject, TriangleIndexOutOfRangeIsAnInvariantFailure)
{
    const auto object = MakeIndexedPolygonObject(Corner(), false);
    // The mesh has triangles 0 and 1, so 2 is the first index out of range. EXPECT_DEATH runs the
    // call in a child process and looks for the text in its error output.
    EXPECT_DEATH(object->GetTriangle(2), "Assertion failed");
}

} // namespace
