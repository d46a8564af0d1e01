#include "camlib/ops/tlOpPocket.h"

#include "camlib/paths/CMove.h"
#include "camlib/pocketing/OffsetPocket.h"
#include "camlib/tools/CTool.h"
#include "ops/Op2DHelpers.h"
#include "tl/core/progress.h"
#include "tl/core/translate.h"
#include "tl/geometry/Polyline2d.h"

#include <algorithm>
#include <cmath>
#include <utility>

tlOpPocket::tlOpPocket()
    : m_feedrate(Dimension::INCH, 1.0), m_plungerate(Dimension::INCH, 1.0),
      m_tolerance(Dimension::INCH, 0.001), m_stepover(Dimension::INCH, 0.1), m_tool(CTool::MakeDefault())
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

std::shared_ptr<CTool> tlOpPocket::GetTool()
{
    return m_tool;
}

void tlOpPocket::SetTool(std::shared_ptr<CTool> tool)
{
    if (tool) {
        m_tool = std::move(tool);
        SetRPM(m_tool->GetRPM());
    }
    SetDirty();
}

int32_t tlOpPocket::GetRPM() const
{
    return m_rpm;
}

void tlOpPocket::SetRPM(int32_t rpm)
{
    m_rpm = rpm;
}

std::shared_ptr<CMachineOp> tlOpPocket::Clone() const
{
    auto copy = std::make_shared<tlOpPocket>(*this);
    copy->ClearResults();
    return copy;
}

Dimension tlOpPocket::GetFeedRate() const
{
    return m_feedrate;
}

void tlOpPocket::SetFeedRate(Dimension rate)
{
    m_feedrate = rate;
}

Dimension tlOpPocket::GetPlungeRate() const
{
    return m_plungerate;
}

void tlOpPocket::SetPlungeRate(Dimension rate)
{
    m_plungerate = rate;
}

Dimension tlOpPocket::GetTolerance() const
{
    return m_tolerance;
}

void tlOpPocket::SetTolerance(Dimension tolerance)
{
    m_tolerance = ClampTolerance(tolerance);
    SetDirty();
}

bool tlOpPocket::IsEnabled() const
{
    return m_enabled;
}

void tlOpPocket::SetEnabled(bool enabled)
{
    m_enabled = enabled;
}

void tlOpPocket::SetVisible(bool visible)
{
    m_visible = visible;
}

bool tlOpPocket::IsVisible() const
{
    return m_visible;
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

bool tlOpPocket::FromJson(const json_value& value)
{
    double number = 0.0;
    if (value.get("tolerance").get_double(number, false)) SetTolerance(Dimension::FromMM(number));
    if (value.get("feedrate").get_double(number, false) && std::isfinite(number)) SetFeedRateMM(number);
    if (value.get("plungerate").get_double(number, false) && std::isfinite(number)) SetPlungeRateMM(number);
    if (value.get("stepdown").get_double(number, false)) SetStepdownMM(number);
    if (value.get("stepover").get_double(number, false)) SetStepoverMM(number);

    int32_t rpm = 0;
    if (value.get("rpm").get_int(rpm, true)) SetRPM(rpm);

    ReadUuid(value);
    ReadDescription(value);

    bool enabled = true;
    if (value.get("enabled").get_bool(enabled, true)) SetEnabled(enabled);
    if (value.get("entryAngle").get_double(number, true) && std::isfinite(number)) m_entryAngle = number;

    m_tool = op2d::ReadStoredTool(value);
    SetDirty();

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
    double floor = top;
    std::vector<CPolyline2d> outlines;
    for (const ContourRef& contour : m_contours) {
        CPolylinef outline = contour.m_path;
        outline.Translate(offset);
        outline.Simplify(0.004);
        outlines.emplace_back(CPolyline(outline));
        if (outline.Size() > 0) floor = std::min(floor, outline.GetBounds().GetMin().z);
    }
    if (floor < box.GetMin().z) floor = box.GetMin().z;

    OffsetPocket job(outlines);

    job.firstOffset = m_tool->GetDiameterMM() / 2.0;
    job.stepover = m_stepover.GetMM();
    job.tolerance = GetTolerance().GetMM();
    job.progress = progress;
    // A false run without a kill is a setting the clearing cannot use; either
    // way there is no complete toolpath to report.
    if (!job.Run() || progress->is_killed()) return false;

    const int passes = op2d::PassCount(top - floor, m_stepdown.GetMM());
    std::vector<std::shared_ptr<CMove>> moves;
    for (const std::vector<CPolyline2d>& group : job.paths) {
        for (const CPolyline2d& path : group)
            op2d::AppendFlatPasses(moves, CPolyline(path), top, floor, passes);
    }
    m_moves = std::move(moves);

    progress->finish();
    ClearDirty();
    return true;
}

void tlOpPocket::AddContour(const ContourRef& contour)
{
    m_contours.push_back(contour);
    SetDirty();
}

std::vector<ContourRef>* tlOpPocket::GetContours()
{
    return &m_contours;
}

void tlOpPocket::ClearContours()
{
    m_contours.clear();
    SetDirty();
}

void tlOpPocket::SetStepdown(Dimension stepdown)
{
    if (!stepdown.IsSet() || op2d::IsUsableStep(stepdown.GetMM())) m_stepdown = stepdown;
    SetDirty();
}

Dimension tlOpPocket::GetStepdown() const
{
    return m_stepdown;
}

void tlOpPocket::SetStepover(Dimension stepover)
{
    if (stepover.IsSet() && op2d::IsUsableStep(stepover.GetMM())) m_stepover = stepover;
    SetDirty();
}

Dimension tlOpPocket::GetStepover() const
{
    return m_stepover;
}
