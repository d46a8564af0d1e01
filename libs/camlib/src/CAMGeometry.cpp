/*
 * Gives geometry a default outline and builds the JSON object holding its type and bounds.
 */
#include "camlib/CAMGeometry.h"

#include <utility>

CAMGeometry::~CAMGeometry() = default;

std::vector<CPolyline2d> CAMGeometry::GetOutline(double) const
{
    // Empty whatever the argument.
    return {};
}

json_value CAMGeometryJson(const char* type, const tl::Bounds& bounds)
{
    json_value json;
    json["TYPE"] = json_value(type);
    json["BOUNDS"] = json_value(bounds);
    return json;
}
