#pragma once
/// The machining boundary around the part's outline: the area the outline
/// polylines enclose in XY, grown outward by the machining margin (or shrunk
/// inward for a negative margin), as closed polylines and as regions of an
/// outer contour with the holes directly inside it.
///
/// Polygon work runs at 1000 integer units per model unit (truncated toward
/// zero), z 0. Outlines are expected within 20,000 model units of the origin
/// in x and y; a result whose first point lies 10,000 model units or more from
/// the origin in x is dropped.
///
/// Thread rules: one object belongs to one thread (the setup calculation).

#include "tl/geometry/Polyline.h"
#include "tl/geometry/Polyline2d.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tl {
class progress;
}

class GeometryBoundary
{
public:
    /// An outer contour and the contours directly inside it, each closed.
    struct Region
    {
        CPolyline contour;
        std::vector<CPolyline> holes;
    };

    /// `tolerance` in model units: results are simplified at tolerance / 3
    /// and offset arcs stay within tolerance / 6.
    explicit GeometryBoundary(double tolerance);
    ~GeometryBoundary();

    /// Appends a copy of a closed outline (model units).
    void AddOutline(const CPolyline2d& outline);
    void ClearOutlines();
    int GetOutlineCount() const;
    /// Outline i; i must be a valid index (assertion).
    const CPolyline2d& GetOutline(int i) const;
    /// Mitred joins instead of round ones in the offsets.
    void SetSharpCorners(bool sharp);

    /// Cleans the outlines, combines them even-odd and offsets the result by
    /// `offset` model units (outward for 0 or more, inward when negative),
    /// replacing the polylines and dropping the regions. Grown outlines and
    /// islands come out counter-clockwise and shrunk holes clockwise (the
    /// reverse for a negative offset); each polyline starts at its point
    /// nearest the lower-left corner of its box and repeats it at the end.
    /// Adds three children to `progress` (may be null) and finishes it; it
    /// does not stop when the tree is killed. Always true.
    bool Build(double offset, std::shared_ptr<tl::progress> progress);

    /// The regions of the last build: its polylines combined even-odd, each
    /// outer contour (counter-clockwise) with the holes (clockwise) directly
    /// inside it, for both signs of the offset. Computed on the first request
    /// after a build.
    const std::vector<Region>& GetRegions();
    /// The closed polylines of the last build.
    const std::vector<CPolyline>& GetPolylines() const { return polylines; }

private:
    void ClearResults();
    void OffsetRegion(const CPolyline& contour, const std::vector<CPolyline>& holes);

    std::int32_t sign = -1;
    double offset = 1.0;
    double tolerance = 0.0;
    bool sharpCorners = false;
    std::vector<CPolyline2d> outlines;
    std::vector<Region> regions;
    std::vector<CPolyline> polylines;
};

/// Offsets one closed outline inward by `offset` model units (outward when
/// negative) with round joins, at `tolerance` as for `GeometryBoundary`, and
/// appends the closed result loops to `results` (outer loops clockwise,
/// holes counter-clockwise). Nothing for fewer than two points.
void OffsetOutline2d(double offset, double tolerance, CPolyline2d outline, std::vector<CPolyline2d>& results);
