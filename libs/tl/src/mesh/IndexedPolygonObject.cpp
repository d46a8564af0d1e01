/*
 * Holds a triangle mesh in flat arrays: three floats per vertex, and three indices plus three
 * normal components per triangle. A mesh is built from loose triangles by
 * MakeIndexedPolygonObject, which merges corners through VertexHash, or loaded from an archive by
 * Read, which checks the indices on the way in. Queries then go from a triangle through indices to
 * vertices, while the rotate and translate calls pass through Transform, which changes vertices in
 * place. The arrays must stay in step with vertexCount and triangleCount, since much of the code
 * indexes by those counts.
 */
#include "tl/mesh/IndexedPolygonObject.h"

#include "tl/core/archive.h"
#include "tl/core/assert.h"
#include "tl/geometry/Transform.h"
#include "tl/geometry/intersections.h"
#include "tl/mesh/FileWriter3d.h"
#include "tl/mesh/VertexHash.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace {

// Counts in an archive are not trusted: arrays grow only with the values that
// were really read, from a first reservation of at most this many.
constexpr size_t kInitialReserve = 1 << 16;

// Widened from a float, so this is the float nearest to 0.0001 and differs slightly from the
// double literal.
const double kWeldTolerance = static_cast<double>(0.0001f);
constexpr int kWeldBuckets = 50000;

} // namespace

tlIndexedPolygonObject::~tlIndexedPolygonObject() = default;

// Builds an indexed mesh in which corners that weld together share one vertex. Dropping a triangle
// does not remove its corners: those that were welded stay in the vertex array even if no other
// triangle uses them.
std::unique_ptr<tlIndexedPolygonObject> MakeIndexedPolygonObject(const std::vector<CFace2>& triangles,
                                                                 bool flag)
{
    auto object = std::make_unique<tlIndexedPolygonObject>();
    object->flag = flag;
    object->m_hasArrays = true;
    object->indices.reserve(triangles.size() * 3);
    object->normals.reserve(triangles.size() * 3);

    VertexHash hash(kWeldTolerance, kWeldBuckets);
    for (const CFace2& face : triangles) {
        const int a = hash.FindOrAdd(Point(face[0]));
        const int b = hash.FindOrAdd(Point(face[1]));
        const int c = hash.FindOrAdd(Point(face[2]));
        // Two corners in the same weld cell leave a triangle without area.
        if (a == b || b == c || a == c) continue;
        if (!hash.IsWelded(a) || !hash.IsWelded(b) || !hash.IsWelded(c)) continue;
        object->indices.insert(object->indices.end(), {static_cast<uint32_t>(a), static_cast<uint32_t>(b),
                                                       static_cast<uint32_t>(c)});
        // The normal is taken over from the face, not worked out again from the welded corners.
        const Pointf& n = face.Normal();
        object->normals.insert(object->normals.end(), {static_cast<double>(n.x), static_cast<double>(n.y),
                                                       static_cast<double>(n.z)});
        ++object->triangleCount;
    }

    // Points the hash could not weld are left out, so no NaN or out-of-range
    // vertex reaches the calculation; the others keep their order.
    std::vector<uint32_t> renumber(hash.points.size());
    // Example: of hash points 0, 1 and 2, point 1 is unwelded. Then renumber becomes {0, 0, 1} and
    // kept ends at 2. The 0 left for point 1 is never read, because triangles using such a point
    // were skipped above.
    uint32_t kept = 0;
    object->vertices.reserve((hash.points.size() - static_cast<size_t>(hash.unwelded)) * 3);
    for (size_t i = 0; i < hash.points.size(); ++i) {
        if (!hash.IsWelded(static_cast<int>(i))) continue;
        const Point& p = hash.points[i];
        object->vertices.insert(object->vertices.end(),
                                {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
        renumber[i] = kept++;
    }
    object->vertexCount = kept;
    // With no point left out, every vertex kept its number and the indices are already right.
    if (hash.unwelded > 0) {
        for (uint32_t& index : object->indices) index = renumber[index];
    }
    return object;
}

// The order is a contract with Read: flag, vertex count, coordinates, triangle count, then three
// indices and three normal components for each triangle, and the CRC last.
bool tlIndexedPolygonObject::Write(tl::archive_out& ar) const
{
    ar << flag << vertexCount;
    for (float v : vertices) ar << v;
    if (!ar.good()) return false;

    ar << triangleCount;
    for (size_t t = 0; t < triangleCount; ++t) {
        ar << indices[t * 3] << indices[t * 3 + 1] << indices[t * 3 + 2];
        ar << normals[t * 3] << normals[t * 3 + 1] << normals[t * 3 + 2];
    }
    ar.write_crc();
    return ar.good();
}

// Loads what Write stored. The flag and the counts are set only after the CRC and the stream state
// have passed. A failure leaves an empty mesh, but flag keeps the value it had before the call,
// because Clear does not touch it.
bool tlIndexedPolygonObject::Read(tl::archive_in& ar)
{
    Clear();
    auto fail = [this]() {
        Clear();
        return false;
    };

    uint32_t flagValue = 0;
    uint32_t newVertexCount = 0;
    if (!ar.read_u32(flagValue) || !ar.read_u32(newVertexCount) || !ar.good()) return fail();

    // Widened before multiplying: three times a count above 1431655765 no longer fits in 32 bits.
    const size_t coordinateCount = static_cast<size_t>(newVertexCount) * 3;
    vertices.reserve(std::min(coordinateCount, kInitialReserve));
    for (size_t i = 0; i < coordinateCount; ++i) {
        float v = 0.0f;
        if (!ar.read_float(v)) return fail();
        vertices.push_back(v);
    }
    if (!ar.good()) return fail();

    uint32_t newTriangleCount = 0;
    if (!ar.read_u32(newTriangleCount)) return fail();
    const size_t valueCount = static_cast<size_t>(newTriangleCount) * 3;
    indices.reserve(std::min(valueCount, kInitialReserve));
    normals.reserve(std::min(valueCount, kInitialReserve));
    for (size_t t = 0; t < newTriangleCount; ++t) {
        uint32_t abc[3] = {};
        double n[3] = {};
        if (!ar.read_u32(abc[0]) || !ar.read_u32(abc[1]) || !ar.read_u32(abc[2])) return fail();
        if (!ar.read_double(n[0]) || !ar.read_double(n[1]) || !ar.read_double(n[2])) return fail();
        for (uint32_t index : abc) {
            // The other methods address vertices by these indices without a test, so a bad one
            // must be refused here. With zero vertices, any triangle fails.
            if (index >= newVertexCount) return fail();
        }
        indices.insert(indices.end(), std::begin(abc), std::end(abc));
        normals.insert(normals.end(), std::begin(n), std::end(n));
    }

    if (!ar.check_crc() || !ar.good()) return fail();
    flag = flagValue != 0;
    vertexCount = newVertexCount;
    triangleCount = newTriangleCount;
    m_hasArrays = true;
    return true;
}

// Returns null on failure, so a caller never receives a partly loaded object.
std::unique_ptr<tlIndexedPolygonObject> tlIndexedPolygonObject::ReadNew(tl::archive_in& ar)
{
    auto object = std::make_unique<tlIndexedPolygonObject>();
    if (!object->Read(ar) || !ar.good()) return nullptr;
    return object;
}

// The arrays are copied element by element, so later changes to the clone do not reach this
// object.
std::shared_ptr<tlIndexedPolygonObject> tlIndexedPolygonObject::Clone() const
{
    auto copy = std::make_shared<tlIndexedPolygonObject>();
    copy->flag = flag;
    copy->vertexCount = vertexCount;
    copy->triangleCount = triangleCount;
    copy->vertices.assign(vertices.begin(), vertices.end());
    copy->indices.assign(indices.begin(), indices.end());
    copy->normals.assign(normals.begin(), normals.end());
    copy->m_hasArrays = m_hasArrays;
    return copy;
}

// Moves the vertices in place, by the transform or, with forward false, by its inverse. The result
// is rounded to float on each call, so many small moves add up more rounding error than one
// combined move. The return value is the vertex count, not a status.
uint32_t tlIndexedPolygonObject::Transform(const CTransform& t, bool forward)
{
    for (size_t i = 0; i < vertices.size(); i += 3) {
        const Point p(vertices[i], vertices[i + 1], vertices[i + 2]);
        const Point q = forward ? t.Apply(p) : t.ApplyInverse(p);
        vertices[i] = static_cast<float>(q.x);
        vertices[i + 1] = static_cast<float>(q.y);
        vertices[i + 2] = static_cast<float>(q.z);
    }
    return vertexCount;
}

tl::Bounds tlIndexedPolygonObject::GetBounds(const CTransform& t) const
{
    tl::Bounds bounds;
    // Walks the indices instead of the vertex array, so vertices that no triangle uses do not
    // widen the box. Shared vertices are simply visited more than once.
    for (uint32_t index : indices) {
        const float* v = &vertices[static_cast<size_t>(index) * 3];
        bounds.Extend(Point(t.ApplyInverseF(Pointf(v[0], v[1], v[2]))));
    }
    return bounds;
}

CFace2 tlIndexedPolygonObject::GetTriangle(int i) const
{
    // The index must lie in 0 .. triangleCount - 1; GetVertex, by contrast, answers a bad index
    // with false.
    TL_ASSERT(i >= 0 && static_cast<uint32_t>(i) < triangleCount);
    const size_t base = static_cast<size_t>(i) * 3;
    CFace2 face;
    for (int k = 0; k < 3; ++k) {
        const float* v = &vertices[static_cast<size_t>(indices[base + static_cast<size_t>(k)]) * 3];
        face[k] = Pointf(v[0], v[1], v[2]);
    }
    face.Normal() = Pointf(static_cast<float>(normals[base]), static_cast<float>(normals[base + 1]),
                           static_cast<float>(normals[base + 2]));
    return face;
}

// Gives one frame per vertex, in vertex order, holding its position and one normal chosen from the
// triangles that use it.
void tlIndexedPolygonObject::GetVertexFrames(std::vector<VertexFrame>& frames) const
{
    frames.clear();
    frames.reserve(vertexCount);
    for (size_t i = 0; i < vertices.size(); i += 3) {
        // The starting normal has z = 0, so any triangle normal with a non-zero z replaces it. A
        // vertex with only horizontal normals, or with no triangle, keeps (1, 0, 0).
        frames.push_back({Pointf(vertices[i], vertices[i + 1], vertices[i + 2]), Pointf(1.0f, 0.0f, 0.0f)});
    }
    for (size_t t = 0; t < triangleCount; ++t) {
        const Pointf n(static_cast<float>(normals[t * 3]), static_cast<float>(normals[t * 3 + 1]),
                       static_cast<float>(normals[t * 3 + 2]));
        for (size_t k = 0; k < 3; ++k) {
            Pointf& frameNormal = frames[indices[t * 3 + k]].normal;
            // The normal closest to vertical wins, up or down, and the strict comparison keeps the
            // earlier one on a tie: z values 0.2, -0.9, 0.9 leave the normal with -0.9.
            if (std::fabs(n.z) > std::fabs(frameNormal.z)) frameNormal = n;
        }
    }
}

// Lists every distinct triangle edge once, with its end points and one normal. The map keeps the
// edges sorted, so the output runs by lower vertex index, then by higher, whatever the triangle
// order.
void tlIndexedPolygonObject::GetEdgeAdjacency(std::vector<IndexedEdge>& edges) const
{
    edges.clear();
    std::map<std::pair<uint32_t, uint32_t>, Pointf> edgeNormals;
    for (size_t t = 0; t < triangleCount; ++t) {
        const Pointf n(static_cast<float>(normals[t * 3]), static_cast<float>(normals[t * 3 + 1]),
                       static_cast<float>(normals[t * 3 + 2]));
        const uint32_t* abc = &indices[t * 3];
        const std::pair<uint32_t, uint32_t> sides[3] = {{abc[0], abc[1]}, {abc[1], abc[2]}, {abc[2], abc[0]}};
        for (const auto& [p, q] : sides) {
            // Putting the smaller index first makes 7-3 and 3-7 the same key, so neighbouring
            // triangles meet at one entry. try_emplace leaves an existing entry alone, and the
            // next line replaces its normal only if the new one has the larger |z|.
            const auto [it, inserted] = edgeNormals.try_emplace({std::min(p, q), std::max(p, q)}, n);
            if (!inserted && std::fabs(n.z) > std::fabs(it->second.z)) it->second = n;
        }
    }
    edges.reserve(edgeNormals.size());
    for (const auto& [pair, n] : edgeNormals) {
        const float* s = &vertices[static_cast<size_t>(pair.first) * 3];
        const float* e = &vertices[static_cast<size_t>(pair.second) * 3];
        edges.push_back({Pointf(s[0], s[1], s[2]), Pointf(e[0], e[1], e[2]), n});
    }
}

uint32_t tlIndexedPolygonObject::Scale(float sx, float sy, float sz)
{
    for (size_t i = 0; i < vertices.size(); i += 3) {
        vertices[i] *= sx;
        vertices[i + 1] *= sy;
        vertices[i + 2] *= sz;
    }
    return vertexCount;
}

namespace {

CTransform RotationAbout(const Point& axis, double degrees)
{
    CTransform t;
    // SetRotation is given radians: 90 degrees become about 1.5708.
    t.SetRotation(axis, degrees * 3.141592653589793 / 180.0);
    return t;
}

} // namespace

uint32_t tlIndexedPolygonObject::RotateX(double degrees)
{
    return Transform(RotationAbout(Point(1, 0, 0), degrees), true);
}

uint32_t tlIndexedPolygonObject::RotateY(double degrees)
{
    return Transform(RotationAbout(Point(0, 1, 0), degrees), true);
}

uint32_t tlIndexedPolygonObject::RotateZ(double degrees)
{
    return Transform(RotationAbout(Point(0, 0, 1), degrees), true);
}

uint32_t tlIndexedPolygonObject::Translate(double dx, double dy, double dz)
{
    CTransform t;
    t.SetOrigin(Point(dx, dy, dz));
    return Transform(t, true);
}

bool tlIndexedPolygonObject::GetExtents(double& minX, double& minY, double& minZ, double& maxX, double& maxY,
                                        double& maxZ) const
{
    const tl::Bounds bounds = GetBounds(CTransform());
    // Without valid bounds the six outputs are left as the caller set them.
    if (!bounds.IsValid()) return false;
    const Point lo = bounds.GetMin();
    const Point hi = bounds.GetMax();
    minX = lo.x;
    minY = lo.y;
    minZ = lo.z;
    maxX = hi.x;
    maxY = hi.y;
    maxZ = hi.z;
    return true;
}

bool tlIndexedPolygonObject::GetVertex(int i, Pointf& out) const
{
    if (i < 0 || static_cast<uint32_t>(i) >= vertexCount) return false;
    const float* v = &vertices[static_cast<size_t>(i) * 3];
    out = Pointf(v[0], v[1], v[2]);
    return true;
}

size_t tlIndexedPolygonObject::GetMemorySize() const
{
    // A vertex takes 12 bytes (three floats), a triangle 36 (three 4-byte indices and three 8-byte
    // normal components). 100 vertices and 200 triangles give 1200 + 7200 + 48 = 8448. Spare
    // vector capacity is not counted.
    return 12 * static_cast<size_t>(vertexCount) + 36 * static_cast<size_t>(triangleCount) + 48;
}

// The caller opens and closes the writer. The result of AddTriangle is not looked at, so the
// returned count is the number of triangles handed over; a failed write has to be learned from the
// writer's Close.
uint32_t tlIndexedPolygonObject::WriteTriangles(tl::FileWriter3d& writer) const
{
    for (uint32_t t = 0; t < triangleCount; ++t) {
        const CFace2 face = GetTriangle(static_cast<int>(t));
        writer.AddTriangle(Point(face[0]), Point(face[1]), Point(face[2]), Point(face.Normal()));
    }
    return triangleCount;
}

// Finds the outermost two hits on the line through a and b, ordered in the direction from a to b.
// A single hit is returned in both outputs; without a hit they stay unchanged.
bool tlIndexedPolygonObject::IntersectLine(const Point& a, const Point& b, Point& first, Point& last) const
{
    const double length = (b - a).Length();
    bool found = false;
    double tMin = 0.0;
    double tMax = 0.0;
    for (uint32_t t = 0; t < triangleCount; ++t) {
        const CFace2 face = GetTriangle(static_cast<int>(t));
        Point hit;
        if (!IntersectLineTriangle(Point(face[0]), Point(face[1]), Point(face[2]), a, b, hit)) continue;
        const double e = (hit - a).Length();
        const double f = (hit - b).Length();
        double param = e / length;
        // The parameter is 0 at a and 1 at b, but distances carry no sign. A hit lies behind a
        // when it is farther from b than the whole length and farther from b than from a. With a
        // at 0 and b at 10, a hit at -5 has e = 5 and f = 15 and gets -0.5; a hit at 15 has e = 15
        // and f = 5 and stays 1.5.
        if (f > length && f > e) param = -param;
        if (!found) {
            first = last = hit;
            tMin = tMax = param;
            found = true;
        } else if (param < tMin) {
            first = hit;
            tMin = param;
        } else if (param > tMax) {
            last = hit;
            tMax = param;
        }
    }
    return found;
}

void tlIndexedPolygonObject::Clear()
{
    vertexCount = 0;
    triangleCount = 0;
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    std::vector<float>().swap(vertices);
    std::vector<uint32_t>().swap(indices);
    std::vector<double>().swap(normals);
    m_hasArrays = false;
}
