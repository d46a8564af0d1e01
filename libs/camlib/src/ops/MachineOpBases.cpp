/*
 * Holds the stored outline of a 2-D contour and the default behaviour that operations inherit. A
 * ContourRef keeps its source path apart from the offset result, so repeated Offset calls start
 * from the same outline, and ToJson writes the path, id and flip but not the offset. The 2-D step
 * functions here store nothing and report zero.
 */
#include "camlib/ops/MachineOpBases.h"

#include "camlib/dropcutter/clGeometry.h"
#include "tl/geometry/Transform.h"
#include "tl/geometry/clipper_poly2.h"
#include "tl/geometry/coordinate_limits.h"

#include <utility>

ContourRef::ContourRef(const CPolylinef& path) : m_path(path) {}

bool ContourRef::Offset(double d)
{
    // Each call replaces the previous result. A flipped contour offsets to the other side: d = 3
    // becomes -3.
    m_offset.clear();
    return clipper_poly2::OffsetPolyline(m_path, m_offset, m_flip ? -d : d);
}

json_value ContourRef::ToJson() const
{
    json_value value;
    value.set_object();
    value["path"] = json_value(m_path);
    value["uuid"].set_string(m_uuid);
    value["flip"].set_bool(m_flip);
    return value;
}

bool ContourRef::FromJson(const json_value& value)
{
    // A coordinate no part can have would overflow the integer coordinates
    // of the offsetting: the whole outline is refused.
    CPolylinef path;
    bool pathOk = value.get("path").get_points(path);
    for (int i = 0; pathOk && i < path.Size(); ++i)
        pathOk = tl::IsInCoordinateRange(path[i].x) && tl::IsInCoordinateRange(path[i].y) &&
                 tl::IsInCoordinateRange(path[i].z);
    if (pathOk) m_path = std::move(path);
    // The id and flip are read even when the path was refused, so a false result can still leave
    // some members updated.
    const bool uuidOk = value.get("uuid").get_string(m_uuid);
    const bool flipOk = value.get("flip").get_bool(m_flip, true);
    return pathOk && uuidOk && flipOk;
}

void MachiningContext::SetTarget(std::shared_ptr<tl::cl_geometry> target)
{
    m_target = std::move(target);
}

bool CMachineOp3D::CalculateInFrame(const std::shared_ptr<tl::cl_geometry>& geometry,
                                    const std::shared_ptr<tl::cl_net>& net, tl::Bounds box,
                                    const MachineRegion::Polylines& region, const CTransform& frame,
                                    const std::shared_ptr<tl::progress>& progress)
{
    // Only the origin of the frame reaches Calculate; its axes are not used here.
    return Calculate(geometry, net, box, region, frame.GetOrigin(), progress);
}

void CMachineOp2D::SetStepdown(Dimension) {}

void CMachineOp2D::SetStepdownMM(double mm)
{
    SetStepdown(Dimension::FromMM(mm));
}

Dimension CMachineOp2D::GetStepdown() const
{
    // A zero step counts as one full-depth pass in op2d::PassCount.
    return Dimension(Dimension::INCH, 0.0);
}

void CMachineOp2D::SetStepover(Dimension) {}

void CMachineOp2D::SetStepoverMM(double mm)
{
    SetStepover(Dimension::FromMM(mm));
}

Dimension CMachineOp2D::GetStepover() const
{
    return Dimension(Dimension::INCH, 0.0);
}
