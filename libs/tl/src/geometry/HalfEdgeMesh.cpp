/*
 * Builds an incremental Delaunay triangulation inside a fixed outer triangle, stored as
 * quad-edges. Splice is the only operation that relinks edges, and Connect, DeleteEdge and Swap
 * are made from it. InsertPoint checks the point with Encloses, finds its triangle with Locate,
 * joins it to the surrounding corners and swaps edges until the circle test holds. InsertSegment
 * adds vertices where a segment crosses mesh edges. Each walk starts from m_startingEdge, which
 * must therefore refer to a live edge. Deleted edges stay in m_quadEdges with a mark, so scans
 * have to skip them.
 */
#include "tl/geometry/HalfEdgeMesh.h"

#include "tl/geometry/intersections.h"

#include <cmath>
#include <cstddef>

namespace {

constexpr double kOnEdgeEps = 1e-8;
// Crossings nearer than this to an end of the segment or of the mesh edge are not inserted.
constexpr double kSegmentTol = 1e-4;
constexpr int kLocateWalks = 11;

// Inserted points keep this distance from the outer triangle's sides, more
// than the location's random move, so that a moved point is never taken for
// a point on an outer edge.
constexpr double kOuterMargin = TL_POINT_NEAR;

// Exchanges the Onext links of a and b, and those of the two dual edges next to them. This joins
// two separate origin rings or splits a shared one, and a second identical call undoes the first.
// All links are read before any is written, since the dual edges are found through the old ones.
void Splice(DirectedEdge* a, DirectedEdge* b)
{
    DirectedEdge* alpha = a->Onext()->Rot();
    DirectedEdge* beta = b->Onext()->Rot();
    DirectedEdge* aNext = a->Onext();
    DirectedEdge* bNext = b->Onext();
    DirectedEdge* alphaNext = alpha->Onext();
    DirectedEdge* betaNext = beta->Onext();
    a->next = bNext;
    b->next = aNext;
    alpha->next = betaNext;
    beta->next = alphaNext;
}

void EndPoints(DirectedEdge* e, const std::shared_ptr<Point>& o, const std::shared_ptr<Point>& d)
{
    e->origin = o;
    e->Sym()->origin = d;
}

} // namespace

// Sets up one isolated edge. Records 0 and 2 are its two directions, each alone in its origin
// ring; records 1 and 3 are the dual directions and point at each other, because the same face
// lies on both sides. The records keep the address of this object, so it must not move in memory.
QuadEdge::QuadEdge()
{
    for (std::int32_t i = 0; i < 4; ++i) {
        records[static_cast<std::size_t>(i)].num = i;
        records[static_cast<std::size_t>(i)].quad = this;
    }
    records[0].next = &records[0];
    records[1].next = &records[3];
    records[2].next = &records[2];
    records[3].next = &records[1];
}

// Gives twice the signed area in XY, positive when a, b, c run counterclockwise: (0,0), (1,0),
// (0,1) give 1. Collinear points give 0, so such a point is neither RightOf nor LeftOf an edge.
double TriArea(const Point& a, const Point& b, const Point& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

bool RightOf(const Point& x, DirectedEdge* e)
{
    return TriArea(x, *e->Dest(), *e->Org()) > 0.0;
}

bool LeftOf(const Point& x, DirectedEdge* e)
{
    return TriArea(x, *e->Org(), *e->Dest()) > 0.0;
}

bool OnEdge(const Point& x, DirectedEdge* e)
{
    const Point& org = *e->Org();
    const Point& dest = *e->Dest();
    const double t1 = x.DistanceXY(org);
    const double t2 = x.DistanceXY(dest);
    if (t1 < kOnEdgeEps || t2 < kOnEdgeEps) return true;
    const double length = org.DistanceXY(dest);
    // This also keeps a zero-length edge from the division below: t1 is at least kOnEdgeEps here
    // and so exceeds a length of 0.
    if (t1 > length || t2 > length) return false;
    const double dx = dest.x - org.x, dy = dest.y - org.y;
    const double u = ((x.x - org.x) * dx + (x.y - org.y) * dy) / (length * length);
    if (u < 0.0 || u > 1.0) return false;
    const Point foot(org.x + u * dx, org.y + u * dy, 0.0);
    return x.DistanceXY(foot) < kOnEdgeEps;
}

// Needs a, b, c counterclockwise, otherwise the sign turns round. For (1,0), (0,1), (-1,0) and d
// at the origin the determinant is 2, so d is inside. A point exactly on the circle gives 0 and
// counts as outside.
bool InCircle(const Point& a, const Point& b, const Point& c, const Point& d)
{
    // The determinant taken about d: the same sign as the form about the
    // origin, without the cancellation of large squared coordinates.
    const double adx = a.x - d.x, ady = a.y - d.y;
    const double bdx = b.x - d.x, bdy = b.y - d.y;
    const double cdx = c.x - d.x, cdy = c.y - d.y;
    const double ad = adx * adx + ady * ady;
    const double bd = bdx * bdx + bdy * bdy;
    const double cd = cdx * cdx + cdy * cdy;
    const double det =
        adx * (bdy * cd - bd * cdy) - ady * (bdx * cd - bd * cdx) + ad * (bdx * cdy - bdy * cdx);
    return det > 0.0;
}

bool SharedCornerTriangle(DirectedEdge* a, DirectedEdge* b, PointTriangle& triangle)
{
    const Point& ao = *a->Org();
    const Point& ad = *a->Dest();
    const Point& bo = *b->Org();
    const Point& bd = *b->Dest();
    if (!ao.IsNear(bo) && !ao.IsNear(bd) && !ad.IsNear(bo) && !ad.IsNear(bd)) return false;
    // Picks the end of b that is not shared. With a from P to Q and b from Q to R, bo matches ad,
    // so c is R and the triangle is P, Q, R.
    const Point& c = (ao.Differs(bo) && ad.Differs(bo)) ? bo : bd;
    triangle = {ao, ad, c};
    return true;
}

// Closes three edges into a ring, the last Splice joining ec back to ea. The corners must run
// counterclockwise, because Encloses accepts only points left of all three sides. The shared
// pointers are kept since IsOuter recognises outer vertices by pointer, not by coordinates.
HalfEdgeMesh::HalfEdgeMesh(const Point& a, const Point& b, const Point& c)
{
    m_outer = {std::make_shared<Point>(a), std::make_shared<Point>(b), std::make_shared<Point>(c)};
    DirectedEdge* ea = MakeEdge();
    EndPoints(ea, m_outer[0], m_outer[1]);
    DirectedEdge* eb = MakeEdge();
    Splice(ea->Sym(), eb);
    EndPoints(eb, m_outer[1], m_outer[2]);
    DirectedEdge* ec = MakeEdge();
    Splice(eb->Sym(), ec);
    EndPoints(ec, m_outer[2], m_outer[0]);
    Splice(ec->Sym(), ea);
    m_startingEdge = ea;
}

HalfEdgeMesh::~HalfEdgeMesh() = default;

DirectedEdge* HalfEdgeMesh::MakeEdge()
{
    // Each quad-edge has its own allocation, so DirectedEdge pointers stay valid when the vector
    // grows.
    m_quadEdges.push_back(std::make_unique<QuadEdge>());
    return &m_quadEdges.back()->records[0];
}

// Adds an edge from the end of a to the start of b. Both must border the same left face, which the
// new edge divides in two.
DirectedEdge* HalfEdgeMesh::Connect(DirectedEdge* a, DirectedEdge* b)
{
    DirectedEdge* e = MakeEdge();
    Splice(e, a->Lnext());
    Splice(e->Sym(), b);
    EndPoints(e, a->Dest(), b->Org());
    return e;
}

// Splicing with Oprev takes each end out of its origin ring. The record is only marked, so
// pointers to it remain usable, and m_startingEdge is not adjusted here.
void HalfEdgeMesh::DeleteEdge(DirectedEdge* e)
{
    Splice(e, e->Oprev());
    Splice(e->Sym(), e->Sym()->Oprev());
    e->Quad()->deleted = 1;
}

// Turns e into the other diagonal of the quadrilateral formed by its two triangles: it is detached
// at both ends, then attached to the two opposite corners. It needs a triangle on each side.
void HalfEdgeMesh::Swap(DirectedEdge* e)
{
    DirectedEdge* a = e->Oprev();
    DirectedEdge* b = e->Sym()->Oprev();
    Splice(e, a);
    Splice(e->Sym(), b);
    Splice(e, a->Lnext());
    Splice(e->Sym(), b->Lnext());
    EndPoints(e, a->Dest(), b->Dest());
}

bool HalfEdgeMesh::IsOuter(const std::shared_ptr<Point>& v) const
{
    return v == m_outer[0] || v == m_outer[1] || v == m_outer[2];
}

bool HalfEdgeMesh::Encloses(const Point& x) const
{
    for (std::size_t i = 0; i < 3; ++i) {
        const Point& a = *m_outer[i];
        const Point& b = *m_outer[(i + 1) % 3];
        // TriArea equals the side length times the distance from the side, so scaling the margin
        // by the length compares distances.
        const double length = a.DistanceXY(b);
        // Also false for NaN coordinates.
        if (!(TriArea(a, b, x) > kOuterMargin * length)) return false;
    }
    return std::isfinite(x.x) && std::isfinite(x.y) && std::isfinite(x.z);
}

double HalfEdgeMesh::NextJitter()
{
    const double r = static_cast<double>(m_random() - std::minstd_rand::min()) /
                     static_cast<double>(std::minstd_rand::max() - std::minstd_rand::min());
    // Maps 0..1 to -5e-6..5e-6; a draw of 0.5 gives no move.
    return r * 1e-5 - 5e-6;
}

// Walks from m_startingEdge towards x and returns an edge that has x near one end or in its left
// triangle. Each walk moves x by a fresh random offset from its original place, so offsets do not
// add up, and x keeps the last one on return. A walk that exceeds the step limit is dropped, and
// nullptr means that all of them were.
DirectedEdge* HalfEdgeMesh::Locate(Point& x)
{
    const double x0 = x.x, y0 = x.y;
    const std::size_t limit = 4 * m_quadEdges.size() + 10;
    for (int walk = 0; walk < kLocateWalks; ++walk) {
        x.x = x0 + NextJitter();
        x.y = y0 + NextJitter();
        DirectedEdge* e = m_startingEdge;
        for (std::size_t steps = 0; steps <= limit; ++steps) {
            if (x.IsNear(*e->Org()) || x.IsNear(*e->Dest())) return e;
            if (RightOf(x, e)) {
                e = e->Sym();
            } else if (RightOf(x, e->Onext())) {
                // The point is not right of e, but is right of Onext and Dprev, the other two
                // sides directed towards and away from the third corner. That places it in the
                // left triangle.
                if (RightOf(x, e->Dprev())) return e;
                e = e->Dprev();
            } else {
                e = e->Onext();
            }
        }
    }
    return nullptr;
}

bool HalfEdgeMesh::InsertPoint(Point& x, std::vector<PointTriangle>* triangles)
{
    if (!Encloses(x)) return false;
    DirectedEdge* e = Locate(x);
    if (!e || x.IsNear(*e->Org()) || x.IsNear(*e->Dest())) return false;
    // The walk can stop in a triangle whose third corner is the point
    // already; the point is then no new vertex either.
    if (x.IsNear(*e->Lnext()->Dest())) return false;

    if (OnEdge(x, e)) {
        if (x.IsNear(*e->Sym()->Lnext()->Dest())) return false;
        // A point on an edge needs spokes to all four corners around it, so the edge is removed
        // first. Stepping to Oprev leaves e on a surviving edge, whose Onext is the one to delete.
        e = e->Oprev();
        DeleteEdge(e->Onext());
    }

    DirectedEdge* base = MakeEdge();
    // The vertex stored is x as moved by Locate, not the position first passed in.
    EndPoints(base, e->Org(), std::make_shared<Point>(x));
    Splice(base, e);
    m_startingEdge = base;
    // Adds one spoke per remaining corner of the enclosing face, going round until the first spoke
    // is reached again.
    do {
        base = Connect(e, base->Sym());
        e = base->Oprev();
    } while (e->Lnext() != m_startingEdge);

    for (;;) {
        DirectedEdge* t = e->Oprev();
        // The far corner beyond e must lie right of it, which gives InCircle its counterclockwise
        // order and keeps the sides of the outer triangle from being swapped. After a swap, Oprev
        // leads to an edge newly opposite x that has to be tested as well.
        if (RightOf(*t->Dest(), e) && InCircle(*e->Org(), *t->Dest(), *e->Dest(), x)) {
            Swap(e);
            e = e->Oprev();
        } else if (e->Onext() == m_startingEdge) {
            break;
        } else {
            e = e->Onext()->Lprev();
        }
    }

    if (triangles) {
        // The first spoke reversed starts at x. Following Oprev visits the triangles around x
        // once, and the last one is appended before the loop ends.
        DirectedEdge* const first = m_startingEdge->Sym();
        for (DirectedEdge* around = first;;) {
            DirectedEdge* s = around->Oprev();
            triangles->push_back({*around->Org(), *around->Dest(), *s->Dest()});
            if (s == first) break;
            around = s;
        }
    }
    return true;
}

void HalfEdgeMesh::GetEdges(const std::function<void(const Point&, const Point&)>& sink)
{
    for (const auto& q : m_quadEdges) {
        if (q->deleted) continue;
        // Records 0 and 2 are the two directions, so the sink gets each edge twice, with its ends
        // exchanged the second time.
        for (std::size_t r = 0; r < 4; r += 2) {
            DirectedEdge* e = &q->records[r];
            if (IsOuter(e->Org()) || IsOuter(e->Dest())) continue;
            sink(*e->Org(), *e->Dest());
        }
    }
}

int HalfEdgeMesh::GetTriangles(std::vector<PointTriangle>& triangles, bool leaveOutOuter)
{
    for (const auto& q : m_quadEdges) {
        if (q->deleted) continue;
        for (DirectedEdge& r : q->records) r.leftFaceMark = 0;
    }
    for (const auto& q : m_quadEdges) {
        if (q->deleted) continue;
        for (std::size_t r = 0; r < 4; r += 2) {
            DirectedEdge* e = &q->records[r];
            DirectedEdge* next = e->Lnext();
            DirectedEdge* prev = e->Lprev();
            // Marking all three sides of a face when it is first met keeps it from being reported
            // again from its other sides.
            if (!e->leftFaceMark && !next->leftFaceMark && !prev->leftFaceMark &&
                (!leaveOutOuter || !(IsOuter(e->Org()) || IsOuter(e->Dest()) || IsOuter(next->Dest())))) {
                triangles.push_back({*e->Org(), *e->Dest(), *next->Dest()});
            }
            e->leftFaceMark = 1;
            next->leftFaceMark = 1;
            prev->leftFaceMark = 1;
        }
    }
    // Entries already in the vector before the call are part of this number.
    return static_cast<int>(triangles.size());
}

std::int32_t HalfEdgeMesh::InsertSegment(const Point& a, const Point& b,
                                         std::vector<PointTriangle>* triangles)
{
    const Point p(a.x, a.y, 0.0);
    const Point q(b.x, b.y, 0.0);
    std::int32_t count = 0;
    // An index is used because InsertPoint appends to m_quadEdges; edges created during the scan
    // are visited later in the same loop.
    for (std::size_t i = 0; i < m_quadEdges.size(); ++i) {
        for (std::size_t r = 0; r < 4; r += 2) {
            // Read per record: an insertion may have deleted or swapped this
            // edge since the other direction was seen.
            if (m_quadEdges[i]->deleted) break;
            DirectedEdge* e = &m_quadEdges[i]->records[r];
            const Point o = *e->Org();
            const Point d = *e->Dest();
            const Point o2(o.x, o.y, 0.0);
            const Point d2(d.x, d.y, 0.0);
            double t = 0.0, s = 0.0;
            Point cross;
            if (!ClosestPointsLines3d(p, q, o2, d2, t, s, cross)) continue;
            if (!(t > 0.0 && t < 1.0 && s > 0.0 && s < 1.0)) continue;
            if (cross.Distance(p) < kSegmentTol || cross.Distance(q) < kSegmentTol ||
                cross.Distance(o2) < kSegmentTol || cross.Distance(d2) < kSegmentTol)
                continue;
            // The crossing was found at z = 0, so u is worked out along the edge to recover its
            // height. With ends (0,0,10) and (4,0,20) and a crossing at x = 1, u is 0.25 and z
            // becomes 12.5. The start value of -1 rejects an edge whose ends coincide in XY.
            double u = -1.0;
            if (o.x != d.x)
                u = (cross.x - o.x) / (d.x - o.x);
            else if (o.y != d.y)
                u = (cross.y - o.y) / (d.y - o.y);
            if (!(u > 0.0 && u < 1.0)) continue;
            Point inserted = o + (d - o) * u;
            InsertPoint(inserted, triangles);
            ++count;
        }
    }
    return count;
}
