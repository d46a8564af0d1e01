#include "tolvane/model/ModelOutline.h"

#include "tl/core/Exception.h"
#include "tl/grid/OutlineTrace.h"
#include "tl/grid/TriangleRaster.h"
#include "tl/grid/ZData.h"

#include <algorithm>
#include <cmath>

namespace {

// Margin around the part so that its silhouette never touches the map edge.
constexpr double kMargin = 0.2;

} // namespace

std::vector<CPolyline2d> ComputeModelOutlines(const std::vector<std::shared_ptr<tlPolygonObject>>& objects,
                                              int resolution)
{
    tl::Bounds box;
    for (const auto& object : objects)
        if (object && !object->IsSupport()) box.ExtendBounds(object->GetBounds());
    if (!box.IsValid()) return {};
    box.InflateXY(kMargin);

    const Point min = box.GetMin();
    const Point size = box.GetSize();
    double cell = std::max(size.x, size.y) / resolution;
    if (!(cell > 0.0)) cell = 1.0;
    const int nx = tl::detail::ZDataToCellIndex(std::trunc(size.x / cell));
    const int ny = tl::detail::ZDataToCellIndex(std::trunc(size.y / cell));

    dimensioned_data_map<float> map;
    if (!map.Init(min.x, min.y, nx, ny, cell, static_cast<float>(min.z - 1.0))) return {};

    TriangleRasterizer rasterizer(&map);
    for (const auto& object : objects) {
        if (!object || object->IsSupport()) continue;
        object->ForEachTriangle([&rasterizer](const CFace2& face) {
            rasterizer.DrawTriangle(Point(face[0]), Point(face[1]), Point(face[2]));
            return true;
        });
    }

    // Halfway between the empty value and the lowest point of the part, so
    // that exactly the covered cells count as set.
    MapOutlineTracer tracer(&map, min.z - 0.5);
    try {
        tracer.Trace();
    } catch (const tl::Exception&) {
        return {};
    }
    std::vector<CPolyline2d> outlines = std::move(tracer.outlines);
    for (CPolyline2d& outline : outlines) outline.Simplify(1e-8);
    return outlines;
}
