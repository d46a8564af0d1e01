#pragma once
/// Incremental Delaunay triangulation in the XY plane on the quad-edge
/// structure of Guibas and Stolfi: every undirected edge is one `QuadEdge`
/// holding four directed edge records (the edge, its dual, the reversed edge,
/// the reversed dual), and the topology changes only through splices. Points
/// are inserted one at a time inside an enclosing outer triangle; each
/// insertion locates the triangle under the point, joins the point to its
/// corners and flips the edges that fail the in-circle test, and reports the
/// triangles it created or changed.
///
/// Only x and y take part in the geometry; z travels with every vertex.
/// Coordinates are in the caller's length unit. Triangles come out as three
/// `Point` corners.
///
/// Thread rules: a mesh belongs to one thread at a time. Each mesh draws the
/// small random moves of its point location from its own generator, seeded
/// the same for every mesh, so a sequence of insertions is reproducible.

#include "tl/geometry/Point.h"
#include "tl/geometry/Primitives.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

class QuadEdge;

/// One of the four directed edge records of a `QuadEdge`. Record 0 is the
/// edge, 1 its dual (from the right face to the left face), 2 the reversed
/// edge, 3 the reversed dual. Primal records (0 and 2) carry their origin
/// vertex; dual records carry none.
class DirectedEdge
{
public:
    DirectedEdge* Rot() { return num < 3 ? this + 1 : this - 3; }
    DirectedEdge* InvRot() { return num > 0 ? this - 1 : this + 3; }
    DirectedEdge* Sym() { return num < 2 ? this + 2 : this - 2; }
    /// The next record counter-clockwise around the same origin.
    DirectedEdge* Onext() { return next; }
    DirectedEdge* Oprev() { return Rot()->Onext()->Rot(); }
    DirectedEdge* Dprev() { return InvRot()->Onext()->InvRot(); }
    DirectedEdge* Lnext() { return InvRot()->Onext()->Rot(); }
    DirectedEdge* Lprev() { return Onext()->Sym(); }
    DirectedEdge* Rnext() { return Rot()->Onext()->InvRot(); }
    DirectedEdge* Rprev() { return Sym()->Onext(); }
    /// The origin vertex; empty on dual records.
    const std::shared_ptr<Point>& Org() const { return origin; }
    /// The origin of the reversed record.
    const std::shared_ptr<Point>& Dest() { return Sym()->origin; }
    QuadEdge* Quad() const { return quad; }

    std::int32_t num = 0;
    DirectedEdge* next = nullptr;
    std::shared_ptr<Point> origin;
    /// Set while `HalfEdgeMesh::GetTriangles` visits the face to the left.
    std::uint8_t leftFaceMark = 0;
    QuadEdge* quad = nullptr;
};

/// One undirected edge: four directed records and a deleted flag. A new
/// quad-edge has record 0 and record 2 each their own `Onext`, record 1 and
/// record 3 each other's, and no origins.
class QuadEdge
{
public:
    QuadEdge();
    QuadEdge(const QuadEdge&) = delete;
    QuadEdge& operator=(const QuadEdge&) = delete;

    std::array<DirectedEdge, 4> records;
    /// Set when the edge has been removed from the mesh; the quad-edge stays
    /// allocated until the mesh goes.
    std::uint8_t deleted = 0;
};

/// Twice the signed XY area of the triangle a, b, c: positive for counter-
/// clockwise corners.
double TriArea(const Point& a, const Point& b, const Point& c);
/// x lies strictly right of the primal record e (seen along it in XY).
bool RightOf(const Point& x, DirectedEdge* e);
/// x lies strictly left of the primal record e.
bool LeftOf(const Point& x, DirectedEdge* e);
/// x lies on the segment of e in XY: within 1e-8 of an end, or projecting
/// inside the segment at an XY distance below 1e-8.
bool OnEdge(const Point& x, DirectedEdge* e);
/// d lies strictly inside the circle through a, b and c (counter-clockwise)
/// in XY.
bool InCircle(const Point& a, const Point& b, const Point& c, const Point& d);
/// For two primal records that share a corner (ends within 1e-5), writes the
/// triangle (Org(a), Dest(a), c), where c is Org(b) when Org(b) is more than
/// 1e-5 from both ends of a, else Dest(b). False, with `triangle` unwritten,
/// when no end of a is within 1e-5 of an end of b.
bool SharedCornerTriangle(DirectedEdge* a, DirectedEdge* b, PointTriangle& triangle);

class HalfEdgeMesh
{
public:
    /// The mesh of one triangle a, b, c, which must be counter-clockwise in
    /// XY and enclose every point that will be inserted. The three corners
    /// are copied and become the outer vertices. A clockwise or flat outer
    /// triangle encloses nothing: every insertion then returns false.
    HalfEdgeMesh(const Point& a, const Point& b, const Point& c);
    HalfEdgeMesh(const HalfEdgeMesh&) = delete;
    HalfEdgeMesh& operator=(const HalfEdgeMesh&) = delete;
    ~HalfEdgeMesh();

    /// Inserts a copy of `point` as a new vertex and restores the Delaunay
    /// property in XY. The location moves `point` by at most 5e-6 in x and
    /// in y (to step off degenerate positions); `point` keeps the moved
    /// position, which is the stored vertex. When `triangles` is given, every
    /// triangle around the new vertex is appended (new vertex first, corners
    /// clockwise): exactly the triangles the insertion created or changed.
    ///
    /// Returns false, leaving the mesh unchanged, when the point is not inside
    /// the outer triangle by more than 1e-5 (or is not finite), when its moved
    /// position lies within 1e-5 of a corner of the triangle it falls in (an
    /// existing vertex; 3-D distance, so a point above a vertex at another
    /// height becomes a vertex of its own beside it), or when the location
    /// fails.
    bool InsertPoint(Point& point, std::vector<PointTriangle>* triangles = nullptr);

    /// Calls `sink(origin, destination)` once per direction of every live
    /// edge that has no end at an outer vertex.
    void GetEdges(const std::function<void(const Point&, const Point&)>& sink);

    /// Appends every face as a counter-clockwise triangle and returns the size
    /// of `triangles` afterwards. With `leaveOutOuter` false the region
    /// outside the outer triangle comes out as well, as the outer triangle
    /// clockwise; with it true every face with a corner at an outer vertex is
    /// left out.
    int GetTriangles(std::vector<PointTriangle>& triangles, bool leaveOutOuter);

    /// Inserts a point wherever the segment a-b crosses an edge in XY, at
    /// least 1e-4 from the segment's and the edge's ends; the point takes its
    /// z from the crossed edge. The segment is no constraint: the mesh stays
    /// Delaunay. Returns the number of crossings at which an insertion was
    /// tried, successful or not. `triangles` as for `InsertPoint`.
    std::int32_t InsertSegment(const Point& a, const Point& b,
                               std::vector<PointTriangle>* triangles = nullptr);

private:
    DirectedEdge* Locate(Point& x);
    DirectedEdge* MakeEdge();
    DirectedEdge* Connect(DirectedEdge* a, DirectedEdge* b);
    void DeleteEdge(DirectedEdge* e);
    void Swap(DirectedEdge* e);
    bool IsOuter(const std::shared_ptr<Point>& v) const;
    bool Encloses(const Point& x) const;
    double NextJitter();

    DirectedEdge* m_startingEdge = nullptr;
    std::vector<std::unique_ptr<QuadEdge>> m_quadEdges;
    std::array<std::shared_ptr<Point>, 3> m_outer;
    std::minstd_rand m_random;
};
