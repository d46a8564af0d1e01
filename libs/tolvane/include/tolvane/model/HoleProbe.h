#pragma once
/// Finding and measuring the drill holes of a polygon model. Candidates are
/// the circular edge loops of the mesh objects (`FindModelHoles`); each is
/// then probed by dropping a narrow and a wide flat cutter at its centre
/// from far below the model (`MeasureHoles`): a real hole lets the narrow
/// cutter sink deeper than the wide one, which rests on the rim.
///
/// Lengths are in the model's unit (millimetres in a job), in the model's
/// frame. Thread rules: the thread that owns the document; the drop target
/// is built and used inside one call.

#include "camlib/geometry/hole.h"
#include "tl/core/progress.h"

#include <memory>
#include <vector>

class CGeometry;
class CPolygonModel2;
namespace cam {
class DropCutterTarget;
} // namespace cam

/// The probe cutters and the drop target they are dropped onto. The two
/// cutters are flat cylinders of radius factor x hole diameter, with
/// `fluteLength`; the drop target is built with `maxToolSize`,
/// `minFeature` and `tolerance` (see `CGeometry::CreateClGeometry`).
struct HoleProbe
{
    double narrowRadiusFactor = 0.0;
    double wideRadiusFactor = 0.0;
    double maxToolSize = 0.0;
    double minFeature = 0.0;
    double tolerance = 0.0;
    double fluteLength = 0.0;

    /// The probe of hole capping: radii 0.95 and 1.05 times the hole's
    /// radius; the target's lengths 0.125, 0.002 and 0.002 times `s` and the
    /// flute length 10 x `s`, where `s` is 25.4 for a millimetre job, else 1.
    static HoleProbe ForCapping(double s);
    /// The probe of drilling: radii 0.45 and 0.55 times the hole's diameter,
    /// the target's lengths 3.175, 0.0508 and 0.0508, flute length 254.
    static HoleProbe ForDrilling();
};

/// Appends the holes of every mesh object of `model`, in object order, to
/// `holes` (`FindHoles` with `tolerance`, which also merges duplicates over
/// the whole list).
void FindModelHoles(const CPolygonModel2& model, std::vector<hole>& holes, double tolerance);

/// Probes every hole of `holes`, in order, on `target`, whose lowest model
/// height is `modelMinZ`: both cutters start at `modelMinZ` - 100000 at the
/// hole's centre. With zn and zw the single-precision heights where the
/// narrow and the wide cutter come to rest, a hole with zn + 1e-8 >= zw is no
/// hole and leaves the list; otherwise it becomes a through hole (type 2,
/// `zmin` = `modelMinZ`) when zn <= `modelMinZ`, else a blind one (type 1,
/// `zmin` = zn), and `zmax` = zw in both cases. Nothing else of a hole
/// changes.
void MeasureHoles(const cam::DropCutterTarget& target, double modelMinZ, std::vector<hole>& holes,
                  const HoleProbe& probe);

/// Builds `geometry`'s drop target once with `probe`'s lengths and a new
/// progress node, then measures `holes` on it as above with the geometry's
/// lowest Z. False, `holes` untouched, when the geometry has no extents or
/// no drop target can be built.
bool MeasureHoles(CGeometry& geometry, std::vector<hole>& holes, const HoleProbe& probe);
