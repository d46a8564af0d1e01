#pragma once
/// The primitive objects a drop target breaks a model into: vertices
/// (`cl_obj_point`), edges (`cl_line`) and facets (`cl_triangle`), and the
/// object store `cl_objects` that holds them by value.
///
/// A facet is only touched in its interior: every contact on a facet's
/// boundary is found through the facet's edges and vertices, which a target
/// holds as separate objects. Coordinates are stored in floats and every
/// computation on them is done in doubles after widening.
///
/// Thread rules: objects are immutable once a target is finalized; all their
/// const operations and the cutter's drops on them may run on any number of
/// threads at once.

#include "camlib/dropcutter/drop_cutter.h"
#include "tl/geometry/Point.h"

#include <cstdint>
#include <vector>

namespace tl {

class cl_triangle;
class cl_line;
class cl_obj_point;

class cl_object
{
public:
    /// Bits of `flags_`.
    static constexpr std::uint32_t SUPPORT = 1u;    ///< belongs to a support strut
    static constexpr std::uint32_t HORIZONTAL = 2u; ///< horizontal within the tolerance
    static constexpr std::uint32_t VERTICAL = 4u;   ///< vertical within the tolerance
    static constexpr std::uint32_t TEMPORARY = 8u;  ///< added for one calculation step only

    /// Stores `normal` as floats; no flag set.
    explicit cl_object(const Point& normal);
    /// Copies the flags and the normal.
    cl_object(const cl_object& other) = default;
    cl_object& operator=(const cl_object& other) = default;
    virtual ~cl_object() = default;

    /// Lowest z of the object.
    virtual float GetMinZ() const = 0;
    /// Highest z of the object; bucket lists are sorted by it.
    virtual float GetMaxZ() const = 0;
    /// Same kind and the same points in stored order, each pair within 1e-5.
    virtual bool IsSame(const cl_object& other) const = 0;
    /// Storage size of the concrete object in bytes, for memory estimates.
    virtual int GetSize() const = 0;
    virtual const cl_triangle* AsTriangle() const { return nullptr; }
    virtual const cl_line* AsLine() const { return nullptr; }
    virtual const cl_obj_point* AsPoint() const { return nullptr; }
    /// True when the object comes within `r` of `c` in XY (a facet also when
    /// it contains c). A tiny r counts as a floor: 1e-4 for vertices and
    /// facets, 1e-8 for edges.
    virtual bool IsWithinXY(const Point2d& c, double r) const = 0;
    /// True when the object may overlap the XY box [boxMin, boxMax], bounds
    /// included.
    virtual bool OverlapsBoxXY(const Point2d& boxMin, const Point2d& boxMax) const = 0;

    void SetSupport(bool support) { SetFlag(SUPPORT, support); }
    bool IsSupport() const { return (flags_ & SUPPORT) != 0; }
    void SetTemporary(bool temporary) { SetFlag(TEMPORARY, temporary); }
    bool IsTemporary() const { return (flags_ & TEMPORARY) != 0; }
    bool IsHorizontal() const { return (flags_ & HORIZONTAL) != 0; }
    bool IsVertical() const { return (flags_ & VERTICAL) != 0; }
    const Pointf& GetNormal() const { return normal_; }
    /// Both objects end with the normal that has the larger z (the other's on
    /// a tie), so that a vertex or edge shared by several facets keeps the
    /// most upward-facing one.
    void MergeNormal(cl_object& other);

    std::uint32_t flags_ = 0;
    /// A facet's own unit normal (upward); for vertices and edges the normal
    /// of the facet they were taken from.
    Pointf normal_;

protected:
    void SetFlag(std::uint32_t bit, bool on) { flags_ = on ? (flags_ | bit) : (flags_ & ~bit); }
};

class cl_obj_point : public cl_object
{
public:
    cl_obj_point(const Point& p, const Point& normal);

    float GetMinZ() const override { return point_.z; }
    float GetMaxZ() const override { return point_.z; }
    bool IsSame(const cl_object& other) const override;
    int GetSize() const override { return static_cast<int>(sizeof(cl_obj_point)); }
    const cl_obj_point* AsPoint() const override { return this; }
    bool IsWithinXY(const Point2d& c, double r) const override;
    bool OverlapsBoxXY(const Point2d& boxMin, const Point2d& boxMax) const override;

    Pointf point_;
};

class cl_line : public cl_object
{
public:
    /// Stores the ends as floats, the lower one first. `tolerance` classifies
    /// the line: horizontal when |dir.z| <= tolerance, vertical when |dir.x|
    /// and |dir.y| are both <= tolerance. Throws the character string
    /// "tl::cl_line::cl_line() length is zero" for ends at the same place.
    cl_line(const Point& a, const Point& b, const Point& normal, double tolerance);

    float GetMinZ() const override { return p1_.z; }
    float GetMaxZ() const override { return p2_.z; }
    bool IsSame(const cl_object& other) const override;
    int GetSize() const override { return static_cast<int>(sizeof(cl_line)); }
    const cl_line* AsLine() const override { return this; }
    bool IsWithinXY(const Point2d& c, double r) const override;
    bool OverlapsBoxXY(const Point2d& boxMin, const Point2d& boxMax) const override;

    Pointf p1_;  ///< lower end
    Pointf p2_;  ///< upper end
    Pointf dir_; ///< unit direction from p1_ to p2_
    float length_ = 0.0f;
    /// Rise per unit of XY length; 100000 for a vertical line.
    float slope_ = 100000.0f;
};

class cl_triangle : public cl_object
{
public:
    /// Stores the corners as floats sorted by z (v0_ lowest) and computes the
    /// upward unit normal; a zero-area facet keeps a zero normal and is
    /// flagged vertical, which no facet drop ever touches.
    cl_triangle(const Point& a, const Point& b, const Point& c);

    float GetMinZ() const override { return v0_.z; }
    float GetMaxZ() const override { return v2_.z; }
    bool IsSame(const cl_object& other) const override;
    int GetSize() const override { return static_cast<int>(sizeof(cl_triangle)); }
    const cl_triangle* AsTriangle() const override { return this; }
    bool IsWithinXY(const Point2d& c, double r) const override;
    bool OverlapsBoxXY(const Point2d& boxMin, const Point2d& boxMax) const override;

    Pointf v0_;
    Pointf v1_;
    Pointf v2_;
};

/// The object store of the drop targets: each object held by value, its
/// position in its vector being its identity.
struct cl_objects
{
    std::vector<cl_obj_point> points;
    std::vector<cl_line> lines;
    std::vector<cl_triangle> triangles;
};

} // namespace tl

// ---- facet contacts (the cutter position p is raised in place) --------------

/// A torus (ring radius `ringRadius` from the axis to the tube centre, tube
/// radius `tubeRadius`; a flat disk when the tube is 0) against the interior of
/// a facet. `heightOffset` is added to the tip height. On a horizontal facet a
/// contact exactly at p.z counts. True when p was raised; the facet's normal
/// then overwrites `nOut`.
bool DropTorusOnFacet(Point& p, const tl::cl_triangle& triangle, double ringRadius, double tubeRadius,
                      double heightOffset, Pointf* nOut);
/// A ball of radius `ballRadius` against the interior of a facet, touching only
/// within `limitRadius` of the axis. A contact exactly at p.z counts. True
/// when p was raised; the facet's normal then overwrites `nOut`.
bool DropBallOnFacet(Point& p, const tl::cl_triangle& triangle, double ballRadius, double limitRadius,
                     double heightOffset, Pointf* nOut);

/// Takes `n` into `nOut` when `nOut` is exactly (0, 0, 0) or its z is below n.z.
void KeepUpperNormal(Pointf& nOut, const Pointf& n);

// ---- XY tests of the objects --------------------------------------------------

/// Point q inside the triangle a, b, c in XY (boundary inside); float corners.
bool PointInTriangleXYf(const Pointf& a, const Pointf& b, const Pointf& c, const Point2d& q);
/// Segments p0-p1 and q0-q1 cross in XY: both parameters in [0, 1]; parallel
/// segments never cross.
bool SegmentsCrossXY(const Point2d& p0, const Point2d& p1, const Point2d& q0, const Point2d& q1);
/// p inside the box in XY, bounds included.
bool PointInBoxXY(const Point2d& boxMin, const Point2d& boxMax, const Point2d& p);
/// The segment p-q crosses an edge of the box or has an end inside it.
bool SegmentOverlapsBoxXY(const Point2d& boxMin, const Point2d& boxMax, const Point2d& p, const Point2d& q);
/// Region of p in the 3 x 3 partition of the plane by the box: bottom row 1,
/// 2, 4 (left, middle, right), middle row 8, 16, 32 (16 inside, bounds
/// included), top row 64, 128, 256.
int BoxRegionCode(const Point2d& boxMin, const Point2d& boxMax, const Point2d& p);
/// The triangle a, b, c may overlap the box in XY.
bool TriangleOverlapsBoxXY(const Point2d& boxMin, const Point2d& boxMax, const Point2d& a, const Point2d& b,
                           const Point2d& c);
