/*
 * Finds round holes in a model and measures how deep they go by comparing where two flat cutters
 * come to rest at the hole's centre, one slightly narrower than the hole and one slightly wider.
 * FindModelHoles collects the candidates; MeasureHoles then sets type, zmin and zmax, or drops the
 * candidate. The HoleProbe presets supply the cutter factors and the settings for building the
 * drop target.
 */
#include "tolvane/model/HoleProbe.h"

#include "camlib/dropcutter/DropCutterTarget.h"
#include "camlib/dropcutter/cl_point.h"
#include "camlib/dropcutter/drop_cutter.h"
#include "tolvane/model/CGeometry.h"
#include "tolvane/model/MeshBuilder.h"
#include "tolvane/model/PolygonModel2.h"

namespace {

// Far enough below any model that the probes always start clear of it.
constexpr double kStartDepth = 100000.0;

tl::drop_cutter FlatCutter(double radius, double fluteLength)
{
    return tl::drop_cutter(radius, radius, 0.0, fluteLength, radius, 0.0);
}

float DropAt(const cam::DropCutterTarget& target, const tl::drop_cutter& cutter, const hole& h, double startZ)
{
    tl::cl_point point(Point(h.p.x, h.p.y, startZ));
    target.Drop(point, cutter, false);
    return point.z;
}

} // namespace

// The first two factors turn a diameter into a cutter radius: for a hole of diameter 10 they give
// 4.75 and 5.25. The remaining values are lengths and grow with s.
HoleProbe HoleProbe::ForCapping(double s)
{
    return HoleProbe{0.475, 0.525, 0.125 * s, 0.002 * s, 0.002 * s, 10.0 * s};
}

// The lengths equal those of ForCapping with s = 25.4, while the radius factors lie further from
// one half.
HoleProbe HoleProbe::ForDrilling()
{
    return HoleProbe{0.45, 0.55, 3.175, 0.0508, 0.0508, 254.0};
}

// FindHoles merges duplicates over the whole list after each object, so holes already in the list
// on entry take part as well.
void FindModelHoles(const CPolygonModel2& model, std::vector<hole>& holes, double tolerance)
{
    for (int i = 0; i < model.GetObjectCount(); ++i) FindHoles(model.GetObject(i), holes, 0.0, tolerance);
}

void MeasureHoles(const cam::DropCutterTarget& target, double modelMinZ, std::vector<hole>& holes,
                  const HoleProbe& probe)
{
    const double startZ = modelMinZ - kStartDepth;
    for (std::size_t i = 0; i < holes.size();) {
        hole& h = holes[i];
        const tl::drop_cutter narrow = FlatCutter(probe.narrowRadiusFactor * h.diameter, probe.fluteLength);
        const tl::drop_cutter wide = FlatCutter(probe.wideRadiusFactor * h.diameter, probe.fluteLength);
        const float zn = DropAt(target, narrow, h, startZ);
        const float zw = DropAt(target, wide, h, startZ);
        // A real hole lets the narrow cutter sink deeper than the wide one. On a round boss both
        // rest on the top, say at 20, and the candidate goes. The index stays put because the next
        // hole moves into this slot.
        if (static_cast<double>(zn) + 1e-8 >= static_cast<double>(zw)) {
            holes.erase(holes.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // A narrow cutter at or below the model's bottom met no floor, so the hole goes through.
        // With the bottom at 0, a floor at 5 and a rim at 20, the result is type 1 from 5 to 20.
        if (zn <= modelMinZ) {
            h.type = 2;
            h.zmin = modelMinZ;
        } else {
            h.type = 1;
            h.zmin = zn;
        }
        h.zmax = zw;
        ++i;
    }
}

bool MeasureHoles(CGeometry& geometry, std::vector<hole>& holes, const HoleProbe& probe)
{
    Point min;
    Point max;
    if (geometry.IsEmpty() || !geometry.GetMinMax(min, max)) return false;
    const std::shared_ptr<tl::cl_geometry> target =
        geometry.CreateClGeometry(probe.maxToolSize, probe.minFeature, probe.tolerance, tl::make_progress());
    if (!target) return false;
    MeasureHoles(*target, min.z, holes, probe);
    return true;
}
