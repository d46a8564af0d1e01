#pragma once
/// `CGeometry`: the part model the document owns, either a polygon-mesh model
/// or a relief. Code that does not care which kind it holds reaches the part
/// only through the virtual operations below and the notify wrappers.
///
/// Units and frame: lengths are in the job's unit, in the model's own
/// coordinates; angles handed to the rotations are degrees, and a positive
/// angle turns the geometry clockwise seen from the positive end of the axis
/// (90 degrees about Z takes (1, 0, 0) to (0, -1, 0)).
///
/// Ownership: held through std::shared_ptr; copies are made with `Clone`.
/// Thread rules: no member is guarded; a geometry is used by the thread that
/// owns the document. Calculation threads work on the drop target or CAM
/// geometry source built from it beforehand.

#include "camlib/dropcutter/clGeometry.h"
#include "camlib/geometry/DropTargetBuilder.h"
#include "tl/core/changecount.h"
#include "tl/core/json_value.h"
#include "tl/core/progress.h"
#include "tl/geometry/Bounds.h"
#include "tl/geometry/Point.h"

#include <memory>
#include <string>

class CTransform;
class CAMGeometry;

class CGeometry
{
public:
    /// Change count 0 with a serial of its own, unlocked, and a new id made
    /// from the prefix "GEOM".
    CGeometry();
    virtual ~CGeometry();

    /// A copy must start a counter and an id of its own: subclasses build
    /// their copies on the default constructor.
    CGeometry(const CGeometry&) = delete;
    CGeometry& operator=(const CGeometry&) = delete;

    /// True when the model was built from 2-D drawings.
    virtual bool Is2D() const = 0;
    /// Edit: maps every point through `t` (forward) or its inverse. A geometry
    /// that cannot take rotations throws tl::Exception for a `t` whose matrix
    /// is not the identity.
    virtual void Transform(const CTransform& t, bool forward) = 0;
    /// A deep copy sharing no mutable data; its counter restarts at 0 with a
    /// new serial and it has a new id.
    virtual std::shared_ptr<CGeometry> Clone() const = 0;
    /// True for the polygon-mesh model.
    virtual bool IsPoly() const = 0;
    /// Box in the geometry's own coordinates; with `excludeSupports` support
    /// struts and support solids are left out. Empty for an empty geometry.
    virtual tl::Bounds GetBounds(bool excludeSupports) const = 0;
    /// The same box computed from every point mapped into the frame of `t`
    /// (`CTransform::ApplyInverseF`). Nothing is cached.
    virtual tl::Bounds GetBounds(const CTransform& t, bool excludeSupports) const = 0;
    /// Builds the drop target of the whole geometry, supports included: made
    /// by `factory` from the box of `GetBounds` under the identity, the
    /// expected object count, `tolerance` and `maxToolSize`, filled, then
    /// finalized with a child of `progress`. Triangles narrower than
    /// `minFeature` in X and Y enter as points. Returns an empty pointer when
    /// `progress` is killed part way, the factory gives none or the
    /// target cannot be finalized. `progress` must not be null.
    virtual std::shared_ptr<cam::DropTargetBuilder>
    CreateClGeometry(const cam::DropTargetFactory& factory, double maxToolSize, double minFeature,
                     double tolerance, std::shared_ptr<tl::progress> progress) = 0;
    /// The same with the real drop target (`tl::cl_geometry::Factory`): the
    /// finalized target the calculation drops onto, or an empty pointer as
    /// above.
    std::shared_ptr<tl::cl_geometry> CreateClGeometry(double maxToolSize, double minFeature, double tolerance,
                                                      std::shared_ptr<tl::progress> progress);
    /// The calculation's own copy of the geometry, made on the thread that
    /// owns the document before a calculation thread starts.
    virtual std::shared_ptr<CAMGeometry> CreateCAMGeometry() = 0;
    /// True when there is nothing to machine.
    virtual bool IsEmpty() const = 0;
    /// JSON object with at least "type", "model", "edges" and
    /// "check_surfaces"; vertices are multiplied by `scale`.
    virtual json_value GetDisplayJson(double scale) = 0;
    /// Writes the corners of the geometry without supports; false when there
    /// are no corners to give. May cache the corners until the next edit.
    virtual bool CalcMinMax(Point& min, Point& max) = 0;
    /// Edit: moves the geometry by `offset`. True when the edit was made.
    virtual bool Translate(const Point& offset) = 0;
    /// Edit: rotates about the X-parallel axis through `centre` by `degrees`.
    virtual bool RotateX(const Point& centre, double degrees) = 0;
    /// Edit: rotation about the Y-parallel axis, in the same sense.
    virtual bool RotateY(const Point& centre, double degrees) = 0;
    /// Edit: rotation about the Z-parallel axis, in the same sense.
    virtual bool RotateZ(const Point& centre, double degrees) = 0;
    /// Edit: scales by sx, sy, sz along X, Y and Z.
    virtual bool Scale(double sx, double sy, double sz) = 0;

    /// `CalcMinMax`.
    bool GetMinMax(Point& min, Point& max);
    /// Marks a change, then recomputes the corners (result dropped).
    void UpdateExtents();

    /// The edit, then `CEventWatcher::PostGeometryChanged` in the calling
    /// thread when the edit returned true; returns the edit's result.
    /// Exceptions of the edit pass through and post nothing.
    bool TranslateAndNotify(const Point& offset);
    bool RotateXAndNotify(const Point& centre, double degrees);
    bool RotateYAndNotify(const Point& centre, double degrees);
    bool RotateZAndNotify(const Point& centre, double degrees);
    bool ScaleAndNotify(double sx, double sy, double sz);

    /// A locked copy of the change counter: keep it and compare it with a
    /// later copy to learn whether the geometry changed.
    ChangeCount GetChangeCount() const;
    /// Counts one change. Every successful edit calls it.
    void MarkChanged();
    /// The id made at construction ("GEOM-" and a unique id).
    std::string GetId() const;

private:
    ChangeCount m_changeCount;
    std::string m_id;
};
