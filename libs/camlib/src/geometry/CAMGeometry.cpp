/*
 * Supplies what the geometry kinds share: a typed wrapper around the factory-driven drop target
 * build, an empty default outline and the common JSON header with type and bounds.
 */
#include "camlib/geometry/CAMGeometry.h"

#include <utility>

CAMGeometry::~CAMGeometry() = default;

std::shared_ptr<tl::cl_geometry> CAMGeometry::BuildDropTarget(double maxToolSize, double minFeature,
                                                              double tolerance,
                                                              std::shared_ptr<tl::progress> progress)
{
    // The result is null both when the build returns null and when the factory's builder is not a
    // cl_geometry, so callers must test it.
    return std::dynamic_pointer_cast<tl::cl_geometry>(
        BuildDropTarget(tl::cl_geometry::Factory(), maxToolSize, minFeature, tolerance, std::move(progress)));
}

std::vector<CPolyline2d> CAMGeometry::GetOutline(double) const
{
    return {};
}

json_value CAMGeometryJson(const char* type, const tl::Bounds& bounds)
{
    json_value json;
    json["TYPE"] = json_value(type);
    json["BOUNDS"] = json_value(bounds);
    return json;
}
