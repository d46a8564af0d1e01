/*
 * Clears the area inside the stored contours with flat passes at stepped depths. Calculate shifts
 * the contours, takes the floor from their lowest point, lets OffsetPocket lay out the paths and
 * repeats each path at every depth, leaving the result in m_moves for Output to write. Loading and
 * the setters mark the operation dirty, and only a Calculate that runs to its end clears that
 * mark.
 */
#include "camlib/ops/tlOpPocket.h"

#include "camlib/paths/CMove.h"
#include "camlib/pocketing/OffsetPocket.h"
#include "camlib/tools/CTool.h"
#include "ops/CutStepover.h"
#include "ops/Op2DHelpers.h"
#include "tl/core/progress.h"
#include "tl/core/translate.h"
#include "tl/geometry/Polyline2d.h"

#include <algorithm>
#include <cmath>
#include <utility>

tlOpPocket::tlOpPocket()
    : MachineOp2DCommon(CommonDefaults{Dimension(Dimension::INCH, 1.0), Dimension(Dimension::INCH, 1.0),
                                       Dimension(Dimension::INCH, 0.001), 1000, CTool::MakeDefault(),
                                       ToolRule::IgnoreEmpty}),
      m_stepover(Dimension::INCH, 0.1)
{}

std::shared_ptr<CMachineOp> tlOpPocket::Create()
{
    return std::make_shared<tlOpPocket>();
}

bool tlOpPocket::Output(COutput* out, const std::shared_ptr<tl::progress>& progress)
{
    return OutputMoves(out, progress, m_moves, "Pocket", "pocket");
}

std::wstring tlOpPocket::GetDefaultName() const
{
    return GetTranslatedText("Pocket");
}

void tlOpPocket::ClearResults()
{
    m_moves.clear();
}

std::shared_ptr<CMachineOp> tlOpPocket::Clone() const
{
    auto copy = std::make_shared<tlOpPocket>(*this);
    copy->ClearResults();
    return copy;
}

json_value tlOpPocket::ToJson() const
{
    json_value value;
    value.set_object();
    WriteCommonJson(value, m_tool, EnabledForm::Number, true);
    value["enabled"].set_double(m_enabled ? 1.0 : 0.0);
    value["stepdown"].set_double(m_stepdown.GetMM());
    value["stepover"].set_double(m_stepover.GetMM());
    value["entryAngle"].set_double(m_entryAngle);
    op2d::WriteContours(value, m_contours);
    return value;
}

// A number that is missing or unreadable keeps its current value and the result is still true. The
// tool is different: it is replaced by whatever ReadStoredTool returns.
bool tlOpPocket::FromJson(const json_value& value)
{
    ReadCommonMembers(value, CommonForm{false, true, true});
    double number = 0.0;
    if (value.get("stepdown").get_double(number, false)) SetStepdownMM(number);
    if (value.get("stepover").get_double(number, false)) SetStepoverMM(number);
    if (value.get("entryAngle").get_double(number, true) && std::isfinite(number)) m_entryAngle = number;

    m_tool = ReadStoredTool(value);
    SetDirty();

    // Clearing first keeps contours from an earlier load from mixing with the ones read next.
    ClearContours();
    op2d::ReadContours(*this, value);
    return true;
}

bool tlOpPocket::Calculate(tl::Bounds box, Point zero, const std::shared_ptr<tl::progress>& progress)
{
    SetDirty();
    m_moves.clear();
    m_box = box;
    progress->split(1);

    const Pointf offset(zero * -1.0);
    if (!op2d::HasUsableTool(*this, m_tool)) return false;

    const double top = box.GetMax().z;
    // All contours share one floor, that of the deepest. With the top at 0 and contours reaching
    // -5 and -12 the floor is -12; a contour at -30 in a box ending at -20 is held at -20 below.
    double floor = top;
    std::vector<CPolyline2d> outlines;
    for (const ContourRef& contour : m_contours) {
        CPolylinef outline = contour.m_path;
        outline.Translate(offset);
        outline.Simplify(0.004);
        outlines.emplace_back(CPolyline(outline));
        // An empty outline has no points to take a height from, so it must not touch the floor.
        if (outline.Size() > 0) floor = std::min(floor, outline.GetBounds().GetMin().z);
    }
    if (floor < box.GetMin().z) floor = box.GetMin().z;

    OffsetPocket job(outlines);

    // The first path runs one tool radius from the outline, so a 6 mm cutter starts 3 mm in and
    // its edge just reaches the contour.
    job.firstOffset = m_tool->GetDiameterMM() / 2.0;
    job.stepover = CutStepoverMM(m_stepover.GetMM(), *m_tool);
    job.tolerance = GetTolerance().GetMM();
    job.progress = progress;
    // A false run without a kill is a setting the clearing cannot use; either
    // way there is no complete toolpath to report.
    if (!job.Run() || progress->is_killed()) return false;

    const int passes = op2d::PassCount(top - floor, m_stepdown.GetMM());
    std::vector<std::shared_ptr<CMove>> moves;
    // Each path gets its passes from top to floor before the next path begins, so the cutter
    // finishes one path's depth at a time.
    for (const std::vector<CPolyline2d>& group : job.paths) {
        for (const CPolyline2d& path : group)
            op2d::AppendFlatPasses(moves, CPolyline(path), top, floor, passes);
    }
    m_moves = std::move(moves);

    progress->finish();
    ClearDirty();
    return true;
}

void tlOpPocket::SetStepdown(Dimension stepdown)
{
    StoreLength(m_stepdown, stepdown, kStepdownRule);
    SetDirty();
}

void tlOpPocket::SetStepover(Dimension stepover)
{
    StoreLength(m_stepover, stepover, LengthRule::Step());
    SetDirty();
}
