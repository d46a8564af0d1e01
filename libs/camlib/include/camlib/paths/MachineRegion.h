#pragma once
/// Machining regions: where in the XY plane toolpaths may run.
///
/// A region is a set of closed single-precision polylines: outer polylines
/// enclose the area to machine, inner polylines cut areas out of it. The
/// region is built once per calculation from the stock, the part's outline
/// and the setup's boundary and keep-out polylines; operations and link
/// methods test path points against it. Coordinates are in the setup's
/// program frame.
///
/// Thread rules: Inside, HasOuters, GetBounds and GetName only read, so one
/// region may be tested from several threads at once; every other operation
/// needs exclusive use.

#include "tl/geometry/Bounds.h"
#include "tl/geometry/Point.h"
#include "tl/geometry/Polyline.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace MachineRegion {

class Polylines
{
public:
    /// The empty region: it contains no point.
    Polylines() = default;
    /// Copies both lists and turns every outer polyline counter-clockwise and
    /// every inner polyline clockwise (seen from +z). An outer polyline with
    /// no orientation (fewer than 3 points, or degenerate) is reversed, an
    /// inner one left alone; either way it encloses nothing.
    Polylines(std::vector<CPolylinef> outerList, std::vector<CPolylinef> innerList);
    /// The same with no inner polylines.
    explicit Polylines(std::vector<CPolylinef> outerList);

    /// A new region made by the two-list constructor.
    static std::shared_ptr<Polylines> Create(std::vector<CPolylinef> outerList,
                                             std::vector<CPolylinef> innerList);

    /// Whether p lies in the region, in XY only, tested at single precision:
    /// the winding numbers about all outer and inner polylines add up to more
    /// than 0. On a boundary, the left and bottom sides of an outer polyline
    /// belong to it and the right and top sides do not (for a hole, the
    /// reverse).
    bool Inside(const Point& p) const;
    /// True when there is at least one outer polyline.
    bool HasOuters() const { return !outer.empty(); }
    /// Empties both lists.
    void Clear();
    /// Moves every polyline by the offset (rounded to float), z included.
    void Translate(const Point& offset);
    /// The box of every point of every polyline; the empty box for an empty
    /// region.
    tl::Bounds GetBounds() const;
    /// "Polyline Region".
    std::string GetName() const;

    /// Closed polylines whose inside belongs to the region.
    std::vector<CPolylinef> outer;
    /// Closed polylines whose inside is taken out of the region.
    std::vector<CPolylinef> inner;
};

} // namespace MachineRegion

/// An entry of a setup's boundary or keep-out list: one closed polyline with
/// an id, a display name and a flag. Copies keep the id (a copy is the same
/// entry); every entry made from a polyline gets a new id.
class NamedPolyline
{
public:
    /// A new "BOUNDARY" id, an empty name and flag 0.
    explicit NamedPolyline(const CPolyline& polyline);
    NamedPolyline(const CPolyline& polyline, std::wstring name);

    CPolyline& GetPolyline() { return polyline; }
    const CPolyline& GetPolyline() const { return polyline; }
    void SetPolyline(const CPolyline& p) { polyline = p; }
    const std::string& GetUid() const { return uid; }
    const std::wstring& GetName() const { return name; }
    void SetName(const std::wstring& n) { name = n; }
    int32_t GetFlag() const { return flag; }
    void SetFlag(int32_t f) { flag = f; }

private:
    CPolyline polyline;
    std::string uid;
    std::wstring name;
    int32_t flag = 0;
};
