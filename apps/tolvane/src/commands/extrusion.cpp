/*
 * Fills closed loops with triangles through GLU and builds extruded meshes from them. Each contour
 * is cleaned and copied into heap records that GLU refers to until the polygon ends; the callbacks
 * then collect finished triangles in the shared list. Both extrusion functions take their caps
 * from that list and add walls straight from the loops. The GLU object, the list and the winding
 * rule are shared by all users, so polygons must not be interleaved.
 */
#include "commands/extrusion.h"

#include "tl/core/assert.h"
#include "tl/geometry/Primitives.h"
#include "tolvane/model/MeshBuilder.h"

#include <GL/glu.h>

#include <cmath>
#include <utility>

namespace {

constexpr double kCleanTolerance = 1e-4;

GLUtesselator* g_tess = nullptr;

bool IsFinite(const Point& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// GLU cannot make a face from fewer than three distinct corners; handing it
// such a contour only feeds degenerate edges into its sweep.
bool HasThreeDistinctPoints(const std::vector<Point>& points)
{
    // Needs a non-empty list; the caller's size test comes first.
    const Point& a = points.front();
    const Point* b = nullptr;
    for (const Point& p : points) {
        if (!b) {
            // Holds the first point that differs from the start; a later point must differ from
            // both. A, A, B, A, B therefore fails, while three distinct points on one line pass.
            if (p.Differs(a)) b = &p;
        } else if (p.Differs(a) && p.Differs(*b)) {
            return true;
        }
    }
    return false;
}

double SignedAreaXY(const PolygonTessellator::Triangle& t)
{
    // Positive for counter-clockwise corners seen from +Z: (0,0), (2,0), (0,2) give 0.5 * 4 = 2.
    return 0.5 * (t[1] - t[0]).CrossZ(t[2] - t[0]);
}

} // namespace

// GLU takes plain functions, so the callbacks reach their state through the process-wide
// tessellator. They run inside C code, which an exception must not unwind through; hence noexcept
// on those that allocate.
struct TessellatorCallbacks
{
    static void GLAPIENTRY Begin(GLenum type)
    {
        GetTessellator()->m_primitiveType = static_cast<int32_t>(type);
    }

    // Merely having this callback registered makes GLU deliver separate triangles instead of fans
    // and strips, which the vertex callback relies on. Do not remove it because the stored flag
    // seems unimportant.
    static void GLAPIENTRY EdgeFlag(GLboolean flag) { GetTessellator()->m_edgeFlag = flag ? 1 : 0; }

    static void GLAPIENTRY Vertex(void* data) noexcept
    {
        PolygonTessellator* tess = GetTessellator();
        TL_ASSERT_MSG(tess->m_primitiveType == GL_TRIANGLES, "0");
        const auto* record = static_cast<const PolygonTessellator::VertexRecord*>(data);
        tess->m_pending.emplace_back(record->coords[0], record->coords[1], record->coords[2]);
        // Vertices arrive one at a time; every third completes a triangle, so six calls give two.
        if (tess->m_pending.size() == 3) {
            tess->triangles.push_back({tess->m_pending[0], tess->m_pending[1], tess->m_pending[2]});
            tess->m_pending.clear();
        }
    }

    static void GLAPIENTRY Combine(GLdouble coords[3], void* vertex_data[4], GLfloat[4], void** out) noexcept
    {
        TL_ASSERT(vertex_data);
        // GLU calls this where edges cross or vertices merge and needs a new vertex that outlives
        // the call. The record joins the polygon's others and is freed with them; the tag -1 marks
        // it as belonging to no input contour.
        PolygonTessellator::VertexRecord* vertex =
            GetTessellator()->NewRecord(coords[0], coords[1], coords[2], -1);
        TL_ASSERT(vertex);
        *out = vertex;
    }
};

namespace {

// Made on first use and again after Release().
GLUtesselator* Tess()
{
    if (g_tess) return g_tess;
    g_tess = gluNewTess();
    TL_ASSERT(g_tess);
    gluTessCallback(g_tess, GLU_TESS_VERTEX, reinterpret_cast<_GLUfuncptr>(&TessellatorCallbacks::Vertex));
    gluTessCallback(g_tess, GLU_TESS_BEGIN, reinterpret_cast<_GLUfuncptr>(&TessellatorCallbacks::Begin));
    gluTessCallback(g_tess, GLU_TESS_COMBINE, reinterpret_cast<_GLUfuncptr>(&TessellatorCallbacks::Combine));
    gluTessCallback(g_tess, GLU_TESS_EDGE_FLAG,
                    reinterpret_cast<_GLUfuncptr>(&TessellatorCallbacks::EdgeFlag));
    gluTessProperty(g_tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    return g_tess;
}

} // namespace

PolygonTessellator* GetTessellator()
{
    static PolygonTessellator instance;
    // Called every time, not just on creation, so that the GLU object exists again after a
    // release.
    Tess();
    return &instance;
}

// The rule lives in the GLU object: it carries over to later polygons, but a release discards it
// and the next object starts with the odd rule.
bool PolygonTessellator::SetWindingRule(int rule)
{
    gluTessProperty(Tess(), GLU_TESS_WINDING_RULE, static_cast<GLdouble>(rule));
    return true;
}

bool PolygonTessellator::BeginPolygon()
{
    m_primitiveType = -1;
    gluTessBeginPolygon(Tess(), nullptr);
    // GLU has dropped any unfinished polygon by now, so nothing refers to
    // records it left behind.
    FreeRecords();
    m_pending.clear();
    return true;
}

bool PolygonTessellator::AddContour(CPolyline contour)
{
    const int32_t tag = ++m_contourCount;
    // Must come before the cleaning, since comparisons with NaN are false and distance tests would
    // not catch it.
    for (int i = 0; i < contour.Size(); ++i)
        if (!IsFinite(contour[i])) return false;
    contour.Simplify(kCleanTolerance);
    if (contour.Size() < 3) return false;
    // GLU closes contours itself, so a square given as five points goes on as four. This can also
    // leave only two points, which is why the size is tested again later.
    if (contour.Front().IsNear(contour.Back())) contour.Trim(contour.Size() - 1);

    std::vector<Point> points;
    points.reserve(static_cast<std::size_t>(contour.Size()));
    for (int i = 0; i < contour.Size(); ++i) points.push_back(contour[i]);
    return AddCleanContour(points, tag);
}

bool PolygonTessellator::AddContour(CPolylinef contour)
{
    // Cleaning is done in the contour's own float precision; the points are widened to double only
    // for GLU.
    const int32_t tag = ++m_contourCountF;
    for (int i = 0; i < contour.Size(); ++i)
        if (!IsFinite(Point(contour[i]))) return false;
    contour.Simplify(kCleanTolerance);
    if (contour.Size() < 3) return false;
    if (contour.Front().IsNear(contour.Back())) contour.Trim(contour.Size() - 1);

    std::vector<Point> points;
    points.reserve(static_cast<std::size_t>(contour.Size()));
    for (int i = 0; i < contour.Size(); ++i) points.emplace_back(contour[i]);
    return AddCleanContour(points, tag);
}

bool PolygonTessellator::AddCleanContour(const std::vector<Point>& points, int32_t tag)
{
    // Rejecting here, before the contour is opened, keeps GLU from seeing an empty one.
    if (points.size() < 3 || !HasThreeDistinctPoints(points)) return false;
    m_records.reserve(m_records.size() + points.size());
    gluTessBeginContour(Tess());
    for (const Point& p : points) {
        VertexRecord* record = NewRecord(p.x, p.y, p.z, tag);
        if (!record) break;
        // GLU keeps the last argument and hands it back to the vertex callback, so the record must
        // live until the polygon has ended.
        gluTessVertex(Tess(), record->coords, record);
    }
    gluTessEndContour(Tess());
    return true;
}

// The returned pointer is borrowed: the record list owns the memory. Each record has its own
// allocation, so the pointers GLU holds stay valid when the list grows, even in the middle of a
// tessellation.
PolygonTessellator::VertexRecord* PolygonTessellator::NewRecord(double x, double y, double z, int32_t tag)
{
    RecordPtr record(static_cast<VertexRecord*>(std::malloc(sizeof(VertexRecord))));
    if (!record) return nullptr;
    record->coords[0] = x;
    record->coords[1] = y;
    record->coords[2] = z;
    record->contourTag = tag;
    VertexRecord* raw = record.get();
    m_records.push_back(std::move(record));
    return raw;
}

bool PolygonTessellator::EndPolygon()
{
    // Delivers the triangles through the callbacks, which read the records; freeing them any
    // earlier would leave GLU with dangling pointers.
    gluTessEndPolygon(Tess());
    m_pending.clear();
    m_primitiveType = -1;
    FreeRecords();
    return true;
}

// The collected triangles are kept. Do not call it between beginning and ending a polygon, as the
// contours added so far go with the GLU object.
void PolygonTessellator::Release()
{
    if (g_tess) gluDeleteTess(g_tess);
    g_tess = nullptr;
    FreeRecords();
    m_pending.clear();
    m_primitiveType = -1;
}

void PolygonTessellator::FreeRecords()
{
    m_records.clear();
    m_records.shrink_to_fit();
}

namespace {

// The filled area of `loops` under the odd rule; the shared triangle list is
// left empty for the next user.
std::vector<PolygonTessellator::Triangle> TessellateOdd(const std::vector<CPolyline>& loops)
{
    PolygonTessellator* tess = GetTessellator();
    tess->triangles.clear();
    // Set each time because another user may have left a different rule.
    tess->SetWindingRule(GLU_TESS_WINDING_ODD);
    tess->BeginPolygon();
    // The result is ignored on purpose here: a rejected loop adds nothing to the caps and the
    // others still count.
    for (const CPolyline& loop : loops) tess->AddContour(loop);
    tess->EndPolygon();
    std::vector<PolygonTessellator::Triangle> triangles = std::move(tess->triangles);
    // A moved-from vector has no guaranteed content, so it is cleared explicitly.
    tess->triangles.clear();
    return triangles;
}

// Two faces per loop edge between the heights `z0` and `z1`, the normal to
// the right of the loop's direction (outward for a counter-clockwise loop
// rising from z0 to z1); loops are not re-oriented. An edge of no length (a
// loop that repeats its first point, as SVG outlines do) would only give two
// faces of no area without a normal, so it makes none.
void AppendWalls(const std::vector<CPolyline>& loops, double z0, double z1, std::vector<CFace2>& faces)
{
    const Point up(0, 0, 1);
    for (const CPolyline& loop : loops) {
        const int n = loop.Size();
        if (n < 3) continue;
        for (int k = 0; k < n; ++k) {
            const Point p = loop[k];
            // The modulo joins the last point to the first, which closes the loop.
            const Point q = loop[(k + 1) % n];
            if (p.IsNear(q)) continue;
            const Point a(p.x, p.y, z0);
            const Point b(q.x, q.y, z0);
            const Point a1(p.x, p.y, z1);
            const Point b1(q.x, q.y, z1);
            // An edge along +X gives (0, -1, 0), its right side. The heights play no part, so the
            // normal is the same whether z1 lies above or below z0.
            Point normal = (b - a).Cross(up);
            normal.Normalize();
            CFace2 f1(a, b, a1, normal);
            CFace2 f2(b, b1, a1, normal);
            // With z1 below z0 the corners as listed run clockwise about the normal, so the order
            // has to be settled from the normal.
            f1.FixOrder();
            f2.FixOrder();
            faces.push_back(f1);
            faces.push_back(f2);
        }
    }
}

} // namespace

std::shared_ptr<tlPolygonObject> ExtrudeLoops(const std::vector<CPolyline>& loops, float topZ, float bottomZ)
{
    const std::vector<PolygonTessellator::Triangle> caps = TessellateOdd(loops);

    const double top = topZ;
    const double bottom = bottomZ;
    const Point up(0, 0, 1);
    const Point down(0, 0, -1);
    // GLU emits zero-area triangles at collinear corners to keep its
    // triangulation edge to edge; FixOrder cannot orient those, so they take
    // the sense shared by all triangles of the polygon instead, which keeps
    // the solid's surface consistently oriented.
    double totalArea = 0.0;
    for (const PolygonTessellator::Triangle& t : caps) totalArea += SignedAreaXY(t);

    std::vector<CFace2> faces;
    faces.reserve(caps.size() * 2);
    for (const PolygonTessellator::Triangle& t : caps) {
        const double area = SignedAreaXY(t);
        // With areas 2, 2 and 0 the sum is 4, so the flat triangle counts as counter-clockwise;
        // with -2, -2 and 0 it is swapped like its neighbours.
        const bool ccw = area != 0.0 ? area > 0.0 : totalArea >= 0.0;
        const Point& p0 = ccw ? t[0] : t[1];
        const Point& p1 = ccw ? t[1] : t[0];
        const Point& p2 = t[2];
        faces.emplace_back(Point(p0.x, p0.y, top), Point(p1.x, p1.y, top), Point(p2.x, p2.y, top), up);
        // The same corners with the first two exchanged, so that the lower cap runs
        // counter-clockwise seen from below.
        faces.emplace_back(Point(p1.x, p1.y, bottom), Point(p0.x, p0.y, bottom), Point(p2.x, p2.y, bottom),
                           down);
    }
    // The walls run from the top down here. A square gives 2 triangles per cap and 2 per edge, 12
    // faces in all.
    AppendWalls(loops, top, bottom, faces);
    return MakeMeshObject(tlPolygonObject::TYPE_NORMAL, std::move(faces));
}

void ExtrudeClosedCurves(const std::vector<CPolyline>& curves, std::vector<CFace2>& faces, double thickness)
{
    const std::vector<PolygonTessellator::Triangle> caps = TessellateOdd(curves);
    const Point up(0, 0, 1);
    const Point down(0, 0, -1);
    // Existing faces are kept, so several drawings can be gathered in one list.
    faces.reserve(faces.size() + caps.size() * 2);
    for (const PolygonTessellator::Triangle& t : caps) {
        CFace2 bottom(Point(t[0].x, t[0].y, 0.0), Point(t[1].x, t[1].y, 0.0), Point(t[2].x, t[2].y, 0.0), up);
        CFace2 top(Point(t[0].x, t[0].y, thickness), Point(t[1].x, t[1].y, thickness),
                   Point(t[2].x, t[2].y, thickness), down);
        // Both caps are built from the same corner order but have opposite normals, so each has to
        // be ordered by its own.
        bottom.FixOrder();
        top.FixOrder();
        faces.push_back(bottom);
        faces.push_back(top);
    }
    AppendWalls(curves, 0.0, thickness, faces);
}
