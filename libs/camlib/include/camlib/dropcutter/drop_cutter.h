#pragma once
/// The geometric model of a milling cutter that every drop uses: an axially
/// symmetric cutter standing on its tip, stacked from up to four parts along
/// its axis (flat bottom disk, corner arc of a bull nose or ball end, cone of
/// a tapered cutter, shank wider than the flutes).
///
/// Lengths are in the unit of the job (the tool class always passes
/// millimetres). Heights are measured up from the tip. The radii held are the
/// grown radii: a stock-to-leave amount is modelled by growing the tool by
/// `offset_` in every direction, and every contact height has `offset_` added
/// back so that it is the height of the real tool's tip.
///
/// Thread rules: a plain value type without virtual operations or shared
/// state; a constructed cutter is never changed by a drop, so any number of
/// threads may read one cutter (or their own copies) at once.

#include "tl/geometry/Point.h"

namespace tl {

class cl_object;
class cl_line;
class cl_triangle;

/// A copy of the cutter's shape in the order the bounding-volume target reads
/// it. Field meanings as in `drop_cutter`.
struct cutter_profile
{
    double flatRadius_ = 0.0;
    double cornerRadius_ = 0.0;
    double coneTangentRadius_ = 0.0;
    double cornerHeight_ = 0.0;
    double radius_ = 0.0; ///< flute radius at the top of the flutes
    double shankRadius_ = 0.0;
    double fluteLength_ = 0.0;
    double coneHeight_ = 0.0;
    double offset_ = 0.0;
    bool tapered_ = false;
    bool hasCorner_ = false;
};

/// Where the line of an edge comes closest to the cutter axis in XY; the edge
/// is given in the axis frame (the axis is the z axis).
struct closest_approach
{
    bool found = false; ///< false for a zero or vertical direction
    Point A;            ///< the closest point of the line; A.z is the line's height there
    double t = 0.0;     ///< parameter of A from the lower to the upper end
    double d = 10000.0; ///< XY distance of A from the axis
};

class drop_cutter
{
public:
    /// A placeholder with every length zero; owners overwrite it by
    /// assignment before any drop.
    drop_cutter();
    /// `radius`: radius at the top of the flutes; `tipRadius`: radius at the
    /// tip; `cornerRadius`: radius of the corner arc (the tip radius for a
    /// ball end); `fluteLength`: height of the top of the flutes; `shankRadius`:
    /// radius of the shank; `offset`: stock to leave, by which the radii have
    /// already been grown. Inconsistent radii are corrected silently (the top
    /// radius is at least the tip radius, the corner at most the tip radius,
    /// the shank at least the top radius). A tapered cutter needs a positive
    /// flute length: otherwise an assertion fails.
    drop_cutter(double radius, double tipRadius, double cornerRadius, double fluteLength, double shankRadius,
                double offset);

    /// Flute radius at the top of the flutes.
    double GetRadius() const { return radius_; }
    /// The larger of the flute and shank radii: the search radius around a point.
    double MaxRadius() const { return radius_ > shankRadius_ ? radius_ : shankRadius_; }
    /// The stock to leave added to every contact height.
    double GetOffset() const { return offset_; }
    /// Copies the shape into `profile`.
    void GetProfile(cutter_profile& profile) const;

    /// Stepover between neighbouring passes that leaves a scallop of height
    /// `h` (same unit as the cutter); h <= 0 counts as 0.001.
    double ScallopStep(double h) const;

    /// All ten lengths exactly equal and both flags equal.
    bool operator==(const drop_cutter& other) const;
    bool operator!=(const drop_cutter& other) const { return !(*this == other); }

    // ---- drops on single objects -------------------------------------------
    // `p` is the cutter position: x, y place the axis, z is the current tip
    // height and is raised in place when a contact is higher (strictly, unless
    // stated). `nOut`, when given, receives the normal of the object that
    // raised p: vertex and edge contacts keep the more upward of the old and
    // the new normal (an exactly zero `nOut` always takes the new one), facet
    // contacts overwrite it. All arithmetic is done in doubles. A vertex or
    // an edge exactly at the cutter's widest radius from the axis touches:
    // one that rounding puts beyond it by no more than PaddedRadius's pad
    // counts as lying on it, as in the bounding-volume target.

    /// Drops on any object of the `cl_object` family; returns the contact kind
    /// that raised p: 1 vertex, 2 edge, 3 facet, 0 none.
    int DropOnObject(Point& p, const cl_object& object, Pointf* nOut = nullptr) const;
    /// Drops on one vertex; true when p was raised.
    bool DropOnVertex(Point& p, const Point& v) const;
    /// Drops on the interior of an edge (its ends are vertices of their own);
    /// true when p was raised.
    bool DropOnEdge(Point& p, const cl_line& line, Pointf* nOut = nullptr) const;
    /// The ball corner of a cutter without a flat against an edge, exact in
    /// closed form; `approach` is the edge's closest approach to the axis in
    /// the axis frame. A contact exactly at p.z counts. True when p was raised.
    bool DropBallOnEdge(Point& p, const cl_line& line, const closest_approach& approach,
                        Pointf* nOut = nullptr) const;
    /// Drops on the interior of a facet (its edges and corners are objects of
    /// their own); true when p was raised.
    bool DropOnFacet(Point& p, const cl_triangle& triangle, Pointf* nOut = nullptr) const;

private:
    double shankRadius_ = 0.0;
    double radius_ = 0.0;
    double cornerRadius_ = 0.0;
    double cornerRadiusSq_ = 0.0;
    double fluteLength_ = 0.0;
    double offset_ = 0.0;
    double flatRadius_ = 0.0;
    double coneTangentRadius_ = 0.0;
    double coneHeight_ = 0.0;
    double cornerHeight_ = 0.0;
    bool tapered_ = false;
    bool hasCorner_ = false;
};

} // namespace tl

/// The point of the line through a0 and a1 (given in the axis frame) that
/// comes closest to the z axis in XY; not found for a vertical or zero
/// direction.
tl::closest_approach ClosestApproachXY(const Point& a0, const Point& a1);

/// Stepover for a scallop height `h` between passes of a round profile of
/// radius `r`: m = min(h, r); 0.5 sqrt(2 r m - m^2), or r when that is
/// negative.
double ScallopStepForRadius(double h, double r);
