#pragma once
/// `CAMGeometry`: the setup calculation's own copy of the document geometry.
/// The calculation moves it into the program-zero frame once (`Transform`),
/// then only reads it: bounds, outline at a height and the drop target.
///
/// Held through shared pointers and deleted through them. No locks: the
/// thread that starts a setup calculation makes it and hands it over to the
/// calculation thread, which is then its only user.

#include "camlib/dropcutter/clGeometry.h"
#include "camlib/geometry/DropTargetBuilder.h"
#include "tl/core/json_value.h"
#include "tl/core/progress.h"
#include "tl/geometry/Bounds.h"
#include "tl/geometry/Polyline2d.h"

#include <memory>
#include <vector>

class CTransform;
namespace tl {
class archive_in;
class archive_out;
} // namespace tl

class CAMGeometry
{
public:
    CAMGeometry() = default;
    virtual ~CAMGeometry();

    /// Writes the implementation's archive form, ending in the archive's
    /// checksum. True when the archive is still good afterwards.
    virtual bool Write(tl::archive_out& ar) const = 0;
    /// Reads the archive form written by `Write`. False on a short archive or
    /// a checksum mismatch; the source may then hold what was read before.
    virtual bool Read(tl::archive_in& ar) = 0;
    /// A deep copy that shares nothing with this source.
    virtual std::shared_ptr<CAMGeometry> Clone() const = 0;
    /// Maps every vertex p to `t.Apply(p)` when `forward`, else to
    /// `t.ApplyInverse(p)`. The calculation passes its program-zero transform
    /// with `forward` false to move the geometry into that frame.
    virtual void Transform(const CTransform& t, bool forward) = 0;
    /// Extra archive data of the implementation, after `Write`/`Read`.
    virtual bool WriteExtra(tl::archive_out& ar) const = 0;
    virtual bool ReadExtra(tl::archive_in& ar) = 0;
    /// The box of the geometry in its current frame; with `skipFlagged`,
    /// objects that are not part of the model (support struts) are left out.
    virtual tl::Bounds GetBounds(bool skipFlagged) const = 0;
    /// Closed outlines of the geometry seen from +Z at height `z` (first point
    /// not repeated at the end), in the current frame. The base gives none.
    virtual std::vector<CPolyline2d> GetOutline(double z) const;
    /// Makes a drop target through `factory`, fills it and finalizes it.
    /// `maxToolSize`: the largest tool's larger diameter; `minFeature`: edges
    /// and triangles smaller than this may be left out; `tolerance`: the
    /// calculation tolerance (all in the geometry's unit, millimetres). Reports
    /// on `progress`, which the user interface may kill at any time; after a
    /// cancel the result is an empty pointer.
    virtual std::shared_ptr<cam::DropTargetBuilder>
    BuildDropTarget(const cam::DropTargetFactory& factory, double maxToolSize, double minFeature,
                    double tolerance, std::shared_ptr<tl::progress> progress) = 0;
    /// The same with the real drop target (`tl::cl_geometry::Factory`): the
    /// finalized target the calculation drops onto, or an empty pointer as
    /// above.
    std::shared_ptr<tl::cl_geometry> BuildDropTarget(double maxToolSize, double minFeature, double tolerance,
                                                     std::shared_ptr<tl::progress> progress);
    /// {"TYPE": the implementation's type name, "BOUNDS": GetBounds(false)}.
    virtual json_value ToJson() const = 0;

protected:
    CAMGeometry(const CAMGeometry&) = default;
    CAMGeometry& operator=(const CAMGeometry&) = default;
};

/// The JSON form shared by the implementations: {"TYPE": `type`, "BOUNDS":
/// `bounds` as {"min", "max"} of {"x", "y", "z"}}.
json_value CAMGeometryJson(const char* type, const tl::Bounds& bounds);
