#include "camlib/ops/tlOpStockEdgePrep.h"

#include "camlib/paths/CMove.h"
#include "camlib/tools/CTool.h"
#include "ops/Op2DHelpers.h"
#include "tl/core/progress.h"
#include "tl/core/translate.h"

#include <cmath>
#include <utility>

tlOpStockEdgePrep::tlOpStockEdgePrep()
{
    m_settings.tool = CTool::MakeDefault();
}

std::shared_ptr<CMachineOp> tlOpStockEdgePrep::Create()
{
    return std::make_shared<tlOpStockEdgePrep>();
}

bool tlOpStockEdgePrep::Output(COutput* out, const std::shared_ptr<tl::progress>& progress)
{
    return OutputMoves(out, progress, m_moves, "Stock Edge Prep", "Stock Edge Prep");
}

std::wstring tlOpStockEdgePrep::GetDefaultName() const
{
    return GetTranslatedText("Stock Edge Prep");
}

void tlOpStockEdgePrep::ClearResults()
{
    m_moves.clear();
}

std::shared_ptr<CTool> tlOpStockEdgePrep::GetTool()
{
    return m_settings.tool;
}

void tlOpStockEdgePrep::SetTool(std::shared_ptr<CTool> tool)
{
    if (tool) {
        m_settings.tool = std::move(tool);
        SetRPM(m_settings.tool->GetRPM());
    }
    SetDirty();
}

int32_t tlOpStockEdgePrep::GetRPM() const
{
    return m_settings.rpm;
}

void tlOpStockEdgePrep::SetRPM(int32_t rpm)
{
    m_settings.rpm = rpm;
}

std::shared_ptr<CMachineOp> tlOpStockEdgePrep::Clone() const
{
    auto copy = std::make_shared<tlOpStockEdgePrep>(*this);
    copy->ClearResults();
    return copy;
}

Dimension tlOpStockEdgePrep::GetFeedRate() const
{
    return Dimension::FromMM(m_settings.feedrate);
}

void tlOpStockEdgePrep::SetFeedRate(Dimension rate)
{
    m_settings.feedrate = rate.GetMM();
}

Dimension tlOpStockEdgePrep::GetPlungeRate() const
{
    return Dimension::FromMM(m_settings.plungerate);
}

void tlOpStockEdgePrep::SetPlungeRate(Dimension rate)
{
    m_settings.plungerate = rate.GetMM();
}

Dimension tlOpStockEdgePrep::GetTolerance() const
{
    return Dimension::FromMM(m_settings.tolerance);
}

void tlOpStockEdgePrep::SetTolerance(Dimension tolerance)
{
    m_settings.tolerance = ClampTolerance(tolerance).GetMM();
    SetDirty();
}

bool tlOpStockEdgePrep::IsEnabled() const
{
    return m_enabled;
}

void tlOpStockEdgePrep::SetEnabled(bool enabled)
{
    m_enabled = enabled;
}

void tlOpStockEdgePrep::SetVisible(bool visible)
{
    m_visible = visible;
}

bool tlOpStockEdgePrep::IsVisible() const
{
    return m_visible;
}

json_value tlOpStockEdgePrep::ToJson() const
{
    json_value value;
    value.set_object();
    WriteCommonJson(value, m_settings.tool, EnabledForm::Number, true);
    value["stepdown"].set_double(m_settings.stepdown);
    value["stepover"].set_double(m_settings.stepover);
    value["entryAngle"].set_double(m_settings.entryAngle);
    value["xMargin"].set_double(m_settings.xMargin);
    value["yMargin"].set_double(m_settings.yMargin);
    value["maxDepth"].set_double(m_settings.maxDepth);
    op2d::WriteContours(value, m_contours);
    return value;
}

bool tlOpStockEdgePrep::FromJson(const json_value& value)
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
    if (value.get("entryAngle").get_double(number, true)) SetEntryAngle(number);

    double x = m_settings.xMargin;
    double y = m_settings.yMargin;
    value.get("xMargin").get_double(x, false);
    value.get("yMargin").get_double(y, false);
    SetMargins(x, y);
    if (value.get("maxDepth").get_double(number, false)) SetMaxDepth(number);

    m_settings.tool = op2d::ReadStoredTool(value);
    SetDirty();

    op2d::ReadContours(*this, value);
    return true;
}

bool tlOpStockEdgePrep::Calculate(tl::Bounds box, Point, const std::shared_ptr<tl::progress>& progress)
{
    SetDirty();
    m_moves.clear();
    if (!op2d::HasUsableTool(*this, m_settings.tool)) return false;

    const double r = m_settings.tool->GetDiameterMM() / 2.0;
    const Point lo = box.GetMin();
    const Point hi = box.GetMax();
    const double x0 = lo.x + m_settings.xMargin - r;
    const double y0 = lo.y + m_settings.yMargin - r;
    const double x1 = hi.x - m_settings.xMargin + r;
    const double y1 = hi.y - m_settings.yMargin + r;
    m_rectangle.Clear();
    m_rectangle.Add(x0, y0, 0.0).Add(x1, y0, 0.0).Add(x1, y1, 0.0).Add(x0, y1, 0.0).Add(x0, y0, 0.0);

    const double top = hi.z;
    double bottom = top - m_settings.maxDepth;
    if (bottom < lo.z) bottom = lo.z;
    const double step = m_settings.stepdown > 0.0 ? m_settings.stepdown : 1.0;
    const int passes = op2d::PassCount(top - bottom, step);

    std::vector<std::shared_ptr<CMove>> moves;
    op2d::AppendFlatPasses(moves, m_rectangle, top, bottom, passes);
    // Nothing here stops midway, but a run the user cancelled must not be
    // reported as done.
    if (progress->is_killed()) return false;
    m_moves = std::move(moves);

    progress->finish();
    ClearDirty();
    return true;
}

void tlOpStockEdgePrep::AddContour(const ContourRef& contour)
{
    m_contours.push_back(contour);
    SetDirty();
}

std::vector<ContourRef>* tlOpStockEdgePrep::GetContours()
{
    return &m_contours;
}

void tlOpStockEdgePrep::ClearContours()
{
    m_contours.clear();
    SetDirty();
}

void tlOpStockEdgePrep::SetStepdown(Dimension stepdown)
{
    const double mm = stepdown.GetMM();
    if (stepdown.IsSet() && std::isfinite(mm)) m_settings.stepdown = mm;
    SetDirty();
}

Dimension tlOpStockEdgePrep::GetStepdown() const
{
    return Dimension::FromMM(m_settings.stepdown);
}

void tlOpStockEdgePrep::SetStepover(Dimension stepover)
{
    const double mm = stepover.GetMM();
    if (stepover.IsSet() && std::isfinite(mm)) m_settings.stepover = mm;
    SetDirty();
}

Dimension tlOpStockEdgePrep::GetStepover() const
{
    return Dimension::FromMM(m_settings.stepover);
}

void tlOpStockEdgePrep::SetMaxDepth(double mm)
{
    if (!std::isfinite(mm) || mm == m_settings.maxDepth) return;
    m_settings.maxDepth = mm;
    SetDirty();
}

void tlOpStockEdgePrep::SetMargins(double x, double y)
{
    if (std::isfinite(x)) m_settings.xMargin = x;
    if (std::isfinite(y)) m_settings.yMargin = y;
    SetDirty();
}

void tlOpStockEdgePrep::SetSettings(const StockEdgePrepSettings& settings)
{
    const StockEdgePrepSettings previous = m_settings;
    m_settings = settings;
    m_settings.tolerance = ClampTolerance(Dimension::FromMM(settings.tolerance)).GetMM();
    const auto keepFinite = [](double& field, double fallback) {
        if (!std::isfinite(field)) field = fallback;
    };
    keepFinite(m_settings.feedrate, previous.feedrate);
    keepFinite(m_settings.plungerate, previous.plungerate);
    keepFinite(m_settings.entryAngle, previous.entryAngle);
    keepFinite(m_settings.stepover, previous.stepover);
    keepFinite(m_settings.stepdown, previous.stepdown);
    keepFinite(m_settings.maxDepth, previous.maxDepth);
    keepFinite(m_settings.xMargin, previous.xMargin);
    keepFinite(m_settings.yMargin, previous.yMargin);
    SetDirty();
}

void tlOpStockEdgePrep::SetEntryAngle(double degrees)
{
    if (!std::isfinite(degrees)) return;
    m_settings.entryAngle = degrees;
    SetDirty();
}

void tlOpStockEdgePrep::ApplyFeedsAndSpeedsForTool(const MachineDefinition& machine, const Material& material,
                                                   const std::shared_ptr<CTool>& tool)
{
    op2d::ApplyFeedsAndSpeedsForTool(*this, machine, material, tool);
}

void tlOpStockEdgePrep::ApplyFeedsAndSpeeds(const MachineDefinition& machine, const Material& material)
{
    ApplyFeedsAndSpeedsForTool(machine, material, m_settings.tool);
}
