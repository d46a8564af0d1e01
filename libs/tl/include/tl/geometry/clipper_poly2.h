#pragma once
/// `clipper_poly2`, the plan-view polygon region: a list of closed integer
/// paths on which the Clipper library computes booleans, offsets, cleaning and
/// simplification, with the conversions between the system's polylines and
/// the library's paths.
///
/// Scale: 1000 integer units per model unit. A coordinate goes to the library
/// as value * 1000 truncated toward zero (0.0019 -> 1, -0.0019 -> -1) and
/// comes back as the integer / 1000. x, y and z all convert this way (z is 0
/// from a `CPolyline2d`). Areas are in square scaled units: divide by 1e6 for
/// square model units.
///
/// Orientation: an outer path has positive library orientation (signed area
/// at least 0, counter-clockwise with y up), a hole negative; a path of zero
/// area counts as outer. Booleans fill both operands even-odd, so paths that
/// overlap inside one region cancel where they overlap; results come back with
/// outer paths positive and holes negative. No z-fill callback is installed:
/// an input vertex keeps its z, a vertex created at an intersection gets z 0.
///
/// Thread rules: a value type holding no shared state; every operation makes
/// its own library objects, so distinct regions may be used on different
/// threads at once. One region must not change while another thread reads it.

#include "clipper.hpp"
#include "tl/geometry/Polyline.h"
#include "tl/geometry/Polyline2d.h"

#include <cstddef>
#include <iterator>
#include <vector>

class clipper_poly2
{
public:
    /// Iterates the path indices; dereferencing gives the path as a closed
    /// `CPolyline2d` (as `GetPolyline(i, CPolyline2d&)`).
    class const_iterator
    {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = CPolyline2d;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = CPolyline2d;

        const_iterator() = default;
        const_iterator(const clipper_poly2* region, int index) : m_region(region), m_index(index) {}
        CPolyline2d operator*() const;
        const_iterator& operator++()
        {
            ++m_index;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator old = *this;
            ++m_index;
            return old;
        }
        bool operator==(const const_iterator& other) const = default;

    private:
        const clipper_poly2* m_region = nullptr;
        int m_index = 0;
    };

    /// The empty region.
    clipper_poly2() = default;
    /// A region of the polyline as one outer path (see `Add`).
    clipper_poly2(const CPolyline& polyline);
    clipper_poly2(const CPolyline2d& polyline);
    /// A region of that one path, stored unchanged.
    explicit clipper_poly2(const ClipperLib::Path& path);

    void swap(clipper_poly2& other) noexcept { m_paths.swap(other.m_paths); }

    /// Converts every point by the scale rule, reverses the path when its
    /// orientation is not the wanted one (positive for an outer path,
    /// negative for a hole) and appends it. A closed polyline keeps its
    /// repeated closing vertex. A polyline with a coordinate beyond the
    /// region layer's range (twice `tl::kMaxCoordinateMM`) or not a number
    /// is appended as an empty path, with an error in the log. Always true.
    bool Add(const CPolyline& polyline, bool hole = false);
    bool Add(const CPolyline2d& polyline, bool hole = false);

    /// Path i as a polyline (each vertex / 1000, with z), its first point
    /// appended again when it then has more than 2 points; `hole` is set to
    /// whether the path has negative orientation. False, with the polyline and
    /// the flag untouched, when i is not a path index.
    bool GetPolyline(int i, CPolyline& polyline, bool& hole) const;
    /// As above with z = 0 and no hole flag.
    bool GetPolyline(int i, CPolyline& polyline) const;
    /// The plan-view forms of the two above.
    bool GetPolyline(int i, CPolyline2d& polyline, bool& hole) const;
    bool GetPolyline(int i, CPolyline2d& polyline) const;

    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, Size()}; }

    /// The held paths, for code that hands them to the library itself.
    const ClipperLib::Paths& GetPaths() const { return m_paths; }

    void Clear() { m_paths.clear(); }
    int Size() const { return static_cast<int>(m_paths.size()); }
    bool IsEmpty() const { return m_paths.empty(); }

    /// Sum of the signed path areas (holes subtract), square scaled units.
    double Area() const;
    /// Signed area of path i, square scaled units; 0 for a bad index.
    double PathArea(int i) const;

    /// Booleans of this region (subject) with `other` (clip), both filled
    /// even-odd. Difference is this minus other.
    clipper_poly2 Union(const clipper_poly2& other) const;
    clipper_poly2 Intersection(const clipper_poly2& other) const;
    clipper_poly2 Difference(const clipper_poly2& other) const;
    clipper_poly2 Xor(const clipper_poly2& other) const;
    /// Each polyline made a region as one outer path, then the member form.
    static clipper_poly2 Intersection(const CPolyline& a, const CPolyline& b);
    static clipper_poly2 Intersection(const CPolyline2d& a, const CPolyline2d& b);
    static clipper_poly2 Union(const CPolyline& a, const CPolyline& b);
    static clipper_poly2 Union(const CPolyline2d& a, const CPolyline2d& b);
    static clipper_poly2 Xor(const CPolyline& a, const CPolyline& b);
    static clipper_poly2 Xor(const CPolyline2d& a, const CPolyline2d& b);

    /// True when `other` minus this region has no path (an empty `other` is
    /// always contained).
    bool Contains(const clipper_poly2& other) const;
    /// True when the intersection has at least one path.
    bool Intersects(const clipper_poly2& other) const;
    /// True when the symmetric difference has no path.
    bool IsEqual(const clipper_poly2& other) const;

    /// A copy with the library's polygon cleaning at distance 1.415 scaled
    /// units (near-duplicate and near-collinear vertices removed).
    clipper_poly2 Clean() const;
    /// Replaces the paths by the library's simple polygons of them under the
    /// even-odd rule.
    void Simplify();
    /// A region of the polyline, simplified.
    static clipper_poly2 MakeSimple(const CPolyline& polyline);
    static clipper_poly2 MakeSimple(const CPolyline2d& polyline);

    /// The outer paths only, each read back and added again (so a coordinate
    /// can come back one unit nearer zero, and the closing vertex is stored).
    clipper_poly2 GetOuters() const;

    /// The polyline cleaned and simplified; when that gives more than one
    /// path, the union of those paths (each taken as an outer path, z dropped)
    /// whose area in square model units is at least `minArea`.
    static clipper_poly2 CleanRegion(const CPolyline& polyline, double minArea);
    /// The polyline cleaned and simplified; when that gives more than one
    /// path, only the path of largest absolute area (the first on ties).
    static clipper_poly2 LargestPart(const CPolyline& polyline);
    static clipper_poly2 LargestPart(const CPolyline2d& polyline);

    /// The pieces of the open polyline inside this region, open and in
    /// model units. The polyline is first oriented like an outer path, so
    /// the pieces may run against the given point order.
    std::vector<CPolyline2d> ClipPolyline(const CPolyline2d& polyline) const;

    /// Round-joined offset by d model units (rounded to whole scaled units;
    /// miter limit 2, arc tolerance 0.25 scaled units). Positive d grows outer
    /// paths and shrinks holes. An offset beyond the region layer's range
    /// (or not a number) gives the empty region and an error in the log.
    clipper_poly2 Offset(double d) const;

    /// Offsets the closed polyline inward by d model units (outward for a
    /// negative d) with round joins whose arcs stay within 1/6000 model units
    /// of the true arc, after simplifying it at 1/3000. The resulting closed
    /// loops are appended to `out`, which is not cleared; the float form puts
    /// them at the lowest z of the input. True also when no loop remains;
    /// false, with an error logged and nothing appended, when `d` or a
    /// coordinate lies beyond the region layer's range (twice
    /// `tl::kMaxCoordinateMM`) or is not a number.
    static bool OffsetPolyline(const CPolylinef& polyline, std::vector<CPolylinef>& out, double d);
    static bool OffsetPolyline(const CPolyline2d& polyline, std::vector<CPolyline2d>& out, double d);

    /// Relation of two closed paths: 4 equal, 3 a contains b, 2 b contains a,
    /// 0 overlapping, 1 disjoint (also for an empty path or a path that
    /// crosses itself, whose pieces' areas are then logged).
    static int GetOrientation(ClipperLib::Path a, ClipperLib::Path b);
    /// The same for two polylines (converted with `ToClipperPath`); with
    /// `boxTest`, 1 at once when their boxes do not overlap or either box has
    /// no width or no height.
    static int GetOrientation(const CPolyline& a, const CPolyline& b, bool boxTest);
    static int GetOrientation(const CPolyline2d& a, const CPolyline2d& b, bool boxTest);

    /// False when any path of more than 2 vertices has three consecutive
    /// vertices (cyclically) of which two coincide or the middle one lies on
    /// the segment between the others.
    bool HasNoCollinearPoints() const;

private:
    static clipper_poly2 FromPaths(ClipperLib::Paths&& paths);
    clipper_poly2 Boolean(const clipper_poly2& other, ClipperLib::ClipType type) const;

    ClipperLib::Paths m_paths;
};

inline void swap(clipper_poly2& a, clipper_poly2& b) noexcept
{
    a.swap(b);
}

/// The polyline as a path by the scale rule, reversed when needed to positive
/// orientation (z = 0 from a `CPolyline2d`).
ClipperLib::Path ToClipperPath(const CPolyline& polyline);
ClipperLib::Path ToClipperPath(const CPolyline2d& polyline);
/// Oriented positive, or negative when `hole` is set.
ClipperLib::Path ToClipperPath(const CPolyline& polyline, bool hole);
ClipperLib::Path ToClipperPath(const CPolyline2d& polyline, bool hole);
/// Each coordinate times `scale`, truncated; the first point appended again
/// when the path has more than 2 points; orientation unchanged. Empty, with
/// an error in the log, for a polyline beyond the region layer's range.
ClipperLib::Path ToClipperPath(const CPolyline2d& polyline, double scale);
ClipperLib::Path ToClipperPath(const CPolylinef& polyline, double scale);

/// Every vertex / 1000 (with z for `ToPolyline`); the first point appended
/// again when `close` is set and there are more than 2 points.
CPolyline ToPolyline(const ClipperLib::Path& path, bool close);
CPolyline2d ToPolyline2d(const ClipperLib::Path& path, bool close);
/// Closed when more than 2 points; `*hole` set to whether the path has
/// negative orientation (must not be null).
CPolyline2d ToPolyline2d(const ClipperLib::Path& path, bool* hole);
/// Every vertex divided by `scale` (with z for `ToPolylinef`), closed when
/// more than 2 points.
CPolyline2d ToPolyline2d(const ClipperLib::Path& path, double scale);
CPolylinef ToPolylinef(const ClipperLib::Path& path, double scale);
