#pragma once
// What the 2-D operations that cut their paths in equal passes from the top
// of the machining box down have in common: the pass count and heights, the
// step and tool checks, the pass moves, the stored tool and contour list, and
// taking over proposed feeds and speeds.

#include "camlib/ops/CMachineOp.h"
#include "camlib/ops/MachineOpBases.h"
#include "camlib/paths/CMove.h"
#include "camlib/tools/CTool.h"
#include "camlib/tools/FeedsAndSpeeds.h"
#include "tl/core/json_value.h"
#include "tl/core/log.h"
#include "tl/core/str.h"
#include "tl/geometry/Polyline.h"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace op2d {

// Number of equal passes over `range` (top minus bottom, mm), none deeper
// than `step`: ceil(range / step), taken as 1 when that is 0, and 0 when the
// bottom lies a whole step or more above the top. A step that is not a
// positive number (the unset step down) gives one pass, so a zero step can
// never divide the range.
inline int PassCount(double range, double step)
{
    if (!(step > 0.0) || !std::isfinite(step)) return 1;
    const double n = std::ceil(range / step);
    if (std::isnan(n) || n < 0.0) return 0;
    if (n == 0.0) return 1;
    constexpr double kMax = static_cast<double>(std::numeric_limits<int>::max());
    return n >= kMax ? std::numeric_limits<int>::max() : static_cast<int>(n);
}

// Height of pass i (1 to n) of n equal passes from `top` down to `bottom`,
// never below `bottom`.
inline double PassHeight(double top, double bottom, int i, int n)
{
    const double z = top - i * ((top - bottom) / n);
    return z < bottom ? bottom : z;
}

// A step over or step down the clearing and level loops can work with.
inline bool IsUsableStep(double mm)
{
    return std::isfinite(mm) && mm > 0.0;
}

// True when `tool` can cut. A missing tool, or one read without its
// dimensions (diameter 0), must not be computed with as if it had no size:
// the failure is logged under the operation's name.
inline bool HasUsableTool(const CMachineOp& op, const std::shared_ptr<CTool>& tool)
{
    if (tool && tool->IsValid()) return true;
    logError(fmt::format("{}: no usable tool; the toolpath was not calculated", toNarrow(op.GetName())));
    return false;
}

// One pass: an XY rapid to `start`, a plunge to `z`, `cut` as one feed
// move, a retract. Every pass is entered from the retract height.
inline void AppendPass(std::vector<std::shared_ptr<CMove>>& moves, const Pointf& start, double z,
                       const CPolyline& cut)
{
    moves.push_back(CXYRapidMove::Make(start));
    moves.push_back(CPlungeMove::Make(z));
    moves.push_back(CMultiLinearMove::MakeFromPolyline(cut));
    moves.push_back(CRetractMove::Make());
}

// `path` cut flat at each of `passes` equal levels from `top` down to
// `bottom`, all its levels before anything else; nothing for a path of
// fewer than 2 points.
inline void AppendFlatPasses(std::vector<std::shared_ptr<CMove>>& moves, const CPolyline& path, double top,
                             double bottom, int passes)
{
    if (path.Size() < 2) return;
    for (int i = 1; i <= passes; ++i) {
        const double z = PassHeight(top, bottom, i, passes);
        CPolyline cut = path;
        cut.SetZ(z);
        AppendPass(moves, Pointf(path.Front()), z, cut);
    }
}

// The stored tool. A missing or incomplete member leaves a blank tool,
// which `HasUsableTool` refuses, rather than one nobody chose.
inline std::shared_ptr<CTool> ReadStoredTool(const json_value& value)
{
    auto tool = std::make_shared<CTool>();
    tool->FromJson(value.get("tool"));
    return tool;
}

inline void WriteContours(json_value& value, const std::vector<ContourRef>& contours)
{
    json_value& list = value["contours"];
    list.set_array();
    for (const ContourRef& contour : contours) list.push_back(contour.ToJson());
}

// Appends every stored contour through `AddContour`; an item that reads
// only in part is kept with what it had.
inline void ReadContours(CMachineOp2D& op, const json_value& value)
{
    const json_value& contours = value.get("contours");
    if (!contours.is_array()) return;
    for (int i = 0; i < contours.size(); ++i) {
        ContourRef contour{CPolylinef()};
        contour.FromJson(contours.item(i));
        op.AddContour(contour);
    }
}

// The feeds and speeds proposed for `tool` become the operation's tool,
// rates, spindle speed, step over and step down. A proposal without a feed
// rate (the solve failed) is not applied: its zeros would write a toolpath
// at feed 0. An empty tool changes nothing.
inline void ApplyFeedsAndSpeedsForTool(CMachineOp2D& op, const MachineDefinition& machine,
                                       const Material& material, const std::shared_ptr<CTool>& tool)
{
    if (!tool) return;
    const FeedsAndSpeeds fs = CalculateFeedsAndSpeedsForTool(machine, material, tool, false);
    op.SetTool(tool);
    if (!(fs.feedrate > 0.0)) return;
    op.SetFeedRateMM(fs.feedrate);
    op.SetPlungeRateMM(fs.plungerate);
    op.SetRPM(static_cast<int32_t>(fs.rpm));
    op.SetStepoverMM(fs.stepover);
    op.SetStepdownMM(fs.stepdown);
}

} // namespace op2d
