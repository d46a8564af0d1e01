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
    : MachineOp2DCommon(CommonDefaults{Dimension::FromMM(FaceSettings().feedrate),
                                       Dimension::FromMM(FaceSettings().plungerate),
                                       Dimension::FromMM(FaceSettings().tolerance), FaceSettings().rpm,
                                       CTool::MakeDefault(), ToolRule::IgnoreEmpty})
{
    const FaceSettings defaults;
    m_stepover = defaults.stepover;
    m_stepdown = defaults.stepdown;
    m_entryAngle = defaults.entryAngle;
    m_extraDistance = defaults.extraDistance;
    m_maxDepth = defaults.maxDepth;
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

std::shared_ptr<CMachineOp> tlOpFace::Clone() const
{
    auto copy = std::make_shared<tlOpFace>(*this);
    copy->ClearResults();
    return copy;
}

json_value tlOpFace::ToJson() const
{
    json_value value;
    value.set_object();
    WriteCommonJson(value, m_tool, EnabledForm::Number, true);
    value["stepdown"].set_double(m_stepdown);
    value["stepover"].set_double(m_stepover);
    value["entryAngle"].set_double(m_entryAngle);
    value["extraDistance"].set_double(m_extraDistance);
    value["maxDepth"].set_double(m_maxDepth);
    op2d::WriteContours(value, m_contours);
    return value;
}

bool tlOpFace::FromJson(const json_value& value)
{
    ReadCommonMembers(value, CommonForm{false, true, true});
    double number = 0.0;
    if (value.get("stepdown").get_double(number, false)) SetStepdownMM(number);
    if (value.get("stepover").get_double(number, false)) SetStepoverMM(number);
    if (value.get("extraDistance").get_double(number, false))
        StoreLengthMM(m_extraDistance, Dimension::FromMM(number), LengthRule::AnyLength());
    if (value.get("maxDepth").get_double(number, false)) SetMaxDepth(number);
    if (value.get("entryAngle").get_double(number, true) && std::isfinite(number)) m_entryAngle = number;

    bool read = false;
    auto tool = ReadStoredTool(value, &read);
    m_tool = read ? tool : CTool::MakeFacingDefault();

    op2d::ReadContours(*this, value);
    return true;
}

bool tlOpFace::Calculate(tl::Bounds box, Point, const std::shared_ptr<tl::progress>& progress)
{
    SetDirty();
    m_moves.clear();
    progress->split(1);

    if (!op2d::HasUsableTool(*this, m_tool)) return false;

    const Point lo = box.GetMin();
    const Point hi = box.GetMax();
    CPolyline outline;
    outline.Add(lo.x, lo.y, 0.0).Add(hi.x, lo.y, 0.0).Add(hi.x, hi.y, 0.0).Add(lo.x, hi.y, 0.0);

    FacePocketJob job({outline});
    job.settings.stepover = m_stepover;
    job.progress = progress;
    if (!job.Run()) {
        ClearResults();
        return false;
    }
    m_passes = job.paths;

    const double top = hi.z;
    double bottom = top - m_maxDepth;
    if (bottom < lo.z) bottom = lo.z;
    const int levels = op2d::PassCount(top - bottom, m_stepdown);

    std::vector<std::shared_ptr<CMove>> moves;
    for (const CPolyline& pass : m_passes) op2d::AppendFlatPasses(moves, pass, top, bottom, levels);
    m_moves = std::move(moves);

    progress->finish();
    ClearDirty();
    return true;
}

void tlOpFace::SetStepdown(Dimension stepdown)
{
    StoreLengthMM(m_stepdown, stepdown, LengthRule::Step());
    SetDirty();
}

void tlOpFace::SetStepover(Dimension stepover)
{
    StoreLengthMM(m_stepover, stepover, LengthRule::Step());
    SetDirty();
}

FaceSettings tlOpFace::GetSettings() const
{
    FaceSettings settings;
    settings.feedrate = m_feedRate.GetMM();
    settings.plungerate = m_plungeRate.GetMM();
    settings.tolerance = m_tolerance.GetMM();
    settings.rpm = m_rpm;
    settings.entryAngle = m_entryAngle;
    settings.stepover = m_stepover;
    settings.stepdown = m_stepdown;
    settings.extraDistance = m_extraDistance;
    settings.maxDepth = m_maxDepth;
    settings.tool = m_tool;
    return settings;
}

void tlOpFace::SetSettings(const FaceSettings& settings)
{
    m_tool = settings.tool;
    m_rpm = settings.rpm;
    SetTolerance(Dimension::FromMM(settings.tolerance));
    SetFeedRateMM(settings.feedrate);
    SetPlungeRateMM(settings.plungerate);
    StoreLengthMM(m_stepover, Dimension::FromMM(settings.stepover), LengthRule::Step());
    StoreLengthMM(m_stepdown, Dimension::FromMM(settings.stepdown), LengthRule::Step());
    StoreLengthMM(m_extraDistance, Dimension::FromMM(settings.extraDistance), LengthRule::AnyLength());
    if (std::isfinite(settings.maxDepth)) m_maxDepth = settings.maxDepth;
    if (std::isfinite(settings.entryAngle)) m_entryAngle = settings.entryAngle;
    SetDirty();
}

void tlOpFace::SetMaxDepth(double mm)
{
    if (!std::isfinite(mm) || mm == m_maxDepth) return;
    m_maxDepth = mm;
    SetDirty();
}

void tlOpFace::ApplyFeedsAndSpeedsForTool(const MachineDefinition& machine, const Material& material,
                                          const std::shared_ptr<CTool>& tool)
{
    op2d::ApplyFeedsAndSpeedsForTool(*this, machine, material, tool);
}

void tlOpFace::ApplyFeedsAndSpeeds(const MachineDefinition& machine, const Material& material)
{
    ApplyFeedsAndSpeedsForTool(machine, material, m_tool);
}
