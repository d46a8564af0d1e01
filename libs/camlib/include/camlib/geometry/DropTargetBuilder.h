#pragma once
/// The building side of a drop target: what a geometry model feeds into the
/// surface a cutter is later dropped onto. The bucketed drop target
/// implements it; tests record the calls with a fake.
///
/// Protocol: a factory makes an empty target sized from a DropTargetSpec,
/// the model adds its objects, then Finalize runs once. One thread at a time.
/// Coordinates are in the calculation's frame and units (millimetres).

#include "tl/core/progress.h"
#include "tl/geometry/Bounds.h"
#include "tl/geometry/Point.h"

#include <functional>
#include <memory>

namespace cam {

class DropTargetBuilder
{
public:
    virtual ~DropTargetBuilder() = default;

    /// Adds a model face with its three edges and three corners. `support`
    /// marks the objects of support struts.
    virtual void AddTriangle(const Point& p0, const Point& p1, const Point& p2, bool support) = 0;
    /// Adds the face alone (the caller adds edges and corners itself).
    virtual void AddFacet(const Point& p0, const Point& p1, const Point& p2, bool support) = 0;
    /// Adds one vertex object; false when it was not added.
    virtual bool AddPoint(const Point& p, const Point& normal, bool support, bool temporary) = 0;
    /// Adds one edge object; an edge of zero length is skipped (false).
    virtual bool AddLine(const Point& p0, const Point& p1, const Point& normal, bool support,
                         bool temporary) = 0;
    /// Prepares the target for drops after the last addition; runs once and
    /// reports progress on `progress`.
    virtual bool Finalize(std::shared_ptr<tl::progress> progress) = 0;
};

/// How a new drop target is sized.
struct DropTargetSpec
{
    tl::Bounds bounds;          ///< box of everything that will be added
    int count = 0;              ///< expected number of objects (triangles or samples)
    double lineTolerance = 0.0; ///< calculation tolerance handed to every edge object
    double cellHint = 0.0;      ///< tool size that bounds the cell pitch; 0 or less: no limit
    bool isPolygonModel = true; ///< true from mesh models, false from height grids
};

/// Makes an empty drop target for a spec.
using DropTargetFactory = std::function<std::shared_ptr<DropTargetBuilder>(const DropTargetSpec&)>;

} // namespace cam
