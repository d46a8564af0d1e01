#include "camlib/ops/tlOpFace.h"

#include "camlib/paths/CMove.h"
#include "camlib/pocketing/FacingPocket.h"
#include "camlib/tools/CTool.h"
#include "ops/Op2DHelpers.h"
#include "tl/core/progress.h"
#include "tl/core/translate.h"

#include <cmath>
#include <utility>

tlOpFace::tlOpFace()
{
    m_settings.tool = CTool::MakeDefault();
}

std::shared_ptr<CMachineOp> tlOpFace::Create()
{
    return std::make_shared<tlOpFace>();
}

bool tlOpFace::Output(COutput* out, const std::shared_ptr<tl::progress>& progress)
{
    return OutputMoves(out, progress, m_moves, "Facing", "Facing");
}

std::wstring tlOpFace::GetDefaultName() const
{
    return GetTranslatedText("Face");
}

void tlOpFace::ClearResults()
{
    m_moves.clear();
}

std::shared_ptr<CTool> tlOpFace::GetTool()
{
    return m_settings.tool;
}

void tlOpFace::SetTool(std::shared_ptr<CTool> tool)
{
    if (tool) {
        m_settings.tool = std::move(tool);
        SetRPM(m_settings.tool->GetRPM());
    }
    SetDirty();
}

int32_t tlOpFace::GetRPM() const
{
    return m_settings.rpm;
}

void tlOpFace::SetRPM(int32_t rpm)
{
    m_settings.rpm = rpm;
}

std::shared_ptr<CMachineOp> tlOpFace::Clone() const
{
    auto copy = std::make_shared<tlOpFace>(*this);
    copy->ClearResults();
    return copy;
}

Dimension tlOpFace::GetFeedRate() const
{
    return Dimension::FromMM(m_settings.feedrate);
}

void tlOpFace::SetFeedRate(Dimension rate)
{
    m_settings.feedrate = rate.GetMM();
}

Dimension tlOpFace::GetPlungeRate() const
{
    return Dimension::FromMM(m_settings.plungerate);
}

void tlOpFace::SetPlungeRate(Dimension rate)
{
    m_settings.plungerate = rate.GetMM();
}

Dimension tlOpFace::GetTolerance() const
{
    return Dimension::FromMM(m_settings.tolerance);
}

void tlOpFace::SetTolerance(Dimension tolerance)
{
    m_settings.tolerance = ClampTolerance(tolerance).GetMM();
    SetDirty();
}

bool tlOpFace::IsEnabled() const
{
    return m_enabled;
}

void tlOpFace::SetEnabled(bool enabled)
{
    m_enabled = enabled;
}

void tlOpFace::SetVisible(bool visible)
{
    m_visible = visible;
}

bool tlOpFace::IsVisible() const
{
    return m_visible;
}

json_value tlOpFace::ToJson() const
{
    json_value value;
    value.set_object();
    WriteCommonJson(value, m_settings.tool, EnabledForm::Number, true);
    value["stepdown"].set_double(m_settings.stepdown);
    value["stepover"].set_double(m_settings.stepover);
    value["entryAngle"].set_double(m_settings.entryAngle);
    value["extraDistance"].set_double(m_settings.extraDistance);
    value["maxDepth"].set_double(m_settings.maxDepth);
    op2d::WriteContours(value, m_contours);
    return value;
}

bool tlOpFace::FromJson(const json_value& value)
{
    double number = 0.0;
    if (value.get("tolerance").get_double(number, false)) SetTolerance(Dimension::FromMM(number));
    if (value.get("feedrate").get_double(number, false)) SetFeedRateMM(number);
    if (value.get("plungerate").get_double(number, false)) SetPlungeRateMM(number);
    if (value.get("stepdown").get_double(number, false)) SetStepdownMM(number);
    if (value.get("stepover").get_double(number, false)) SetStepoverMM(number);
    if (value.get("extraDistance").get_double(number, false) && std::isfinite(number))
        m_settings.extraDistance = number;
    if (value.get("maxDepth").get_double(number, false)) SetMaxDepth(number);

    int32_t rpm = 0;
    if (value.get("rpm").get_int(rpm, true)) SetRPM(rpm);

    ReadUuid(value);
    ReadDescription(value);

    bool enabled = true;
    if (value.get("enabled").get_bool(enabled, true)) SetEnabled(enabled);
    if (value.get("entryAngle").get_double(number, true) && std::isfinite(number))
        m_settings.entryAngle = number;

    auto tool = std::make_shared<CTool>();
    m_settings.tool = tool->FromJson(value.get("tool")) ? tool : CTool::MakeFacingDefault();

    op2d::ReadContours(*this, value);
    return true;
}

bool tlOpFace::Calculate(tl::Bounds box, Point, const std::shared_ptr<tl::progress>& progress)
{
    SetDirty();
    m_moves.clear();
    progress->split(1);

    if (!op2d::HasUsableTool(*this, m_settings.tool)) return false;

    const Point lo = box.GetMin();
    const Point hi = box.GetMax();
    CPolyline outline;
    outline.Add(lo.x, lo.y, 0.0).Add(hi.x, lo.y, 0.0).Add(hi.x, hi.y, 0.0).Add(lo.x, hi.y, 0.0);

    FacePocketJob job({outline});
    job.settings.stepover = m_settings.stepover;
    job.progress = progress;
    if (!job.Run()) {
        ClearResults();
        return false;
    }
    m_passes = job.paths;

    const double top = hi.z;
    double bottom = top - m_settings.maxDepth;
    if (bottom < lo.z) bottom = lo.z;
    const int levels = op2d::PassCount(top - bottom, m_settings.stepdown);

    std::vector<std::shared_ptr<CMove>> moves;
    for (const CPolyline& pass : m_passes) op2d::AppendFlatPasses(moves, pass, top, bottom, levels);
    m_moves = std::move(moves);

    progress->finish();
    ClearDirty();
    return true;
}

void tlOpFace::AddContour(const ContourRef& contour)
{
    m_contours.push_back(contour);
    SetDirty();
}

std::vector<ContourRef>* tlOpFace::GetContours()
{
    return &m_contours;
}

void tlOpFace::ClearContours()
{
    m_contours.clear();
    SetDirty();
}

void tlOpFace::SetStepdown(Dimension stepdown)
{
    const double mm = stepdown.GetMM();
    if (stepdown.IsSet() && op2d::IsUsableStep(mm)) m_settings.stepdown = mm;
    SetDirty();
}

Dimension tlOpFace::GetStepdown() const
{
    return Dimension::FromMM(m_settings.stepdown);
}

void tlOpFace::SetStepover(Dimension stepover)
{
    const double mm = stepover.GetMM();
    if (stepover.IsSet() && op2d::IsUsableStep(mm)) m_settings.stepover = mm;
    SetDirty();
}

Dimension tlOpFace::GetStepover() const
{
    return Dimension::FromMM(m_settings.stepover);
}

void tlOpFace::SetSettings(const FaceSettings& settings)
{
    const FaceSettings previous = m_settings;
    m_settings = settings;
    m_settings.tolerance = ClampTolerance(Dimension::FromMM(settings.tolerance)).GetMM();
    if (!op2d::IsUsableStep(settings.stepover)) m_settings.stepover = previous.stepover;
    if (!op2d::IsUsableStep(settings.stepdown)) m_settings.stepdown = previous.stepdown;
    if (!std::isfinite(settings.maxDepth)) m_settings.maxDepth = previous.maxDepth;
    if (!std::isfinite(settings.feedrate)) m_settings.feedrate = previous.feedrate;
    if (!std::isfinite(settings.plungerate)) m_settings.plungerate = previous.plungerate;
    if (!std::isfinite(settings.entryAngle)) m_settings.entryAngle = previous.entryAngle;
    if (!std::isfinite(settings.extraDistance)) m_settings.extraDistance = previous.extraDistance;
    SetDirty();
}

void tlOpFace::SetMaxDepth(double mm)
{
    if (!std::isfinite(mm) || mm == m_settings.maxDepth) return;
    m_settings.maxDepth = mm;
    SetDirty();
}

void tlOpFace::ApplyFeedsAndSpeedsForTool(const MachineDefinition& machine, const Material& material,
                                          const std::shared_ptr<CTool>& tool)
{
    op2d::ApplyFeedsAndSpeedsForTool(*this, machine, material, tool);
}

void tlOpFace::ApplyFeedsAndSpeeds(const MachineDefinition& machine, const Material& material)
{
    ApplyFeedsAndSpeedsForTool(machine, material, m_settings.tool);
}
