/*
 * Runs three finishing operations, waterline, parallel and pencil, as if they were one. The
 * setters pass a setting on to the parts that use it and keep a copy here for the getters and for
 * saving. Calculate hands the same geometry, box and region to the parts in turn, each part keeps
 * its own moves, and Output writes those moves in the same order. A stepover, stepdown or angle
 * written to the fields here without its setter would therefore not reach the toolpath.
 */
#include "camlib/ops/tlOpFinish.h"

#include "camlib/ops/tlOpParallelFinish.h"
#include "camlib/ops/tlOpPencil.h"
#include "camlib/ops/tlOpWaterline.h"
#include "camlib/paths/COutput.h"
#include "camlib/tools/CTool.h"
#include "tl/core/assert.h"
#include "tl/core/log.h"
#include "tl/core/numeric.h"
#include "tl/core/progress.h"
#include "tl/core/translate.h"

#include <cmath>

tlOpFinish::tlOpFinish()
    : MachineOp3DCommon(CommonDefaults{Dimension(Dimension::INCH, 10.0), Dimension(Dimension::INCH, 10.0),
                                       Dimension(Dimension::INCH, 0.001), 5000, CTool::MakeDefault(),
                                       ToolRule::IgnoreEmpty}),
      m_waterline(std::make_unique<tlOpWaterline>()), m_parallel(std::make_unique<tlOpParallelFinish>()),
      m_pencil(std::make_unique<tlOpPencil>()), m_stepover(Dimension::INCH, 0.1),
      m_stepdown(Dimension::INCH, 0.1)
{
    // The parts are built with defaults of their own, which differ from the ones above. Sending
    // each value back through its setter makes the parts agree with this operation from the start.
    SetStepdown(m_stepdown);
    SetStepover(m_stepover);
    SetFeedRate(m_feedRate);
    SetPlungeRate(m_plungeRate);
    SetRPM(m_rpm);
    m_waterline->SetDepthFirst(true);
    m_waterline->SetEnableArcFit(false);
    SetFinishType(0);
    SetMaxAngle(45.0);
    m_pencil->SetCutoutOnly(false);
    m_pencil->SetEnableArcFit(false);
    SetTolerance(m_tolerance);
    SetDirection(0);
    m_pencil->SetEnabled(true);
    m_parallel->SetEnabled(true);
    m_waterline->SetEnabled(true);
}

tlOpFinish::~tlOpFinish()
{
    m_parallel.reset();
    m_waterline.reset();
    m_pencil.reset();
}

std::shared_ptr<CMachineOp> tlOpFinish::Create()
{
    return std::make_shared<tlOpFinish>();
}

// A hidden or disabled operation counts as success and writes nothing, so it does not stop the
// output of others. A part that fails or a cancel gives false, and by then the heading comment and
// the moves of earlier parts may already be in the output.
bool tlOpFinish::Output(COutput* out, const std::shared_ptr<tl::progress>& progress)
{
    TL_ASSERT(out && progress);
    if (!m_visible || !m_enabled) {
        progress->finish();
        return true;
    }
    progress->split(3);
    out->Comment("Finish Operation");
    const auto parts = Parts();
    for (int i = 0; i < 3; ++i)
        if (!parts[i]->Output(out, progress->child(i)) || progress->is_killed()) return false;
    progress->finish();
    return true;
}

// The pointers are borrowed: the parts stay owned by the unique_ptr members, so the array must not
// outlive this operation. The order of the array is the order in which Output writes the
// toolpaths.
std::array<CMachineOp*, 3> tlOpFinish::Parts() const
{
    return {m_waterline.get(), m_parallel.get(), m_pencil.get()};
}

std::wstring tlOpFinish::GetDefaultName() const
{
    switch (m_finishType) {
    case 0:
        return GetTranslatedText("3D Finish Operation");
    case 2:
        return GetTranslatedText("2.5D Finish Operation");
    default:
        return GetTranslatedText("2D Finish Operation");
    }
}

void tlOpFinish::ClearResults()
{
    m_waterline->ClearResults();
    m_parallel->ClearResults();
    m_pencil->ClearResults();
}

// A null tool keeps the current one, both here and in the parts, but the operation is marked dirty
// all the same.
void tlOpFinish::SetTool(std::shared_ptr<CTool> tool)
{
    if (tool) {
        m_tool = tool;
        for (CMachineOp* part : Parts()) part->SetTool(tool);
    }
    SetDirty();
}

void tlOpFinish::SetRPM(int32_t rpm)
{
    MachineOpCommon::SetRPM(rpm);
    for (CMachineOp* part : Parts()) part->SetRPM(rpm);
}

// The parts are copied by value into those the new object already owns, so the two operations
// share no part. Because the parts bring their settings with them, the fields here are assigned
// directly, without the setters. ClearResults comes last, since copying the parts can bring their
// finished moves along.
std::shared_ptr<CMachineOp> tlOpFinish::Clone() const
{
    auto copy = std::make_shared<tlOpFinish>();
    *copy->m_waterline = *m_waterline;
    *copy->m_parallel = *m_parallel;
    *copy->m_pencil = *m_pencil;
    copy->CMachineOp::operator=(*this);
    copy->CopyCommonSettings(*this);
    copy->m_visible = m_visible;
    copy->m_stepover = m_stepover;
    copy->m_stepdown = m_stepdown;
    copy->m_direction = m_direction;
    copy->m_finishType = m_finishType;
    copy->m_maxAngle = m_maxAngle;
    copy->m_dontMachineTop = m_dontMachineTop;
    copy->m_region = m_region;
    copy->ClearResults();
    return copy;
}

// The base class stores the rate first, and the parts are then given the stored m_feedRate, not
// the argument. If the base keeps something other than what was passed, the parts still match it.
// The plunge rate and tolerance below work the same way.
void tlOpFinish::SetFeedRate(Dimension rate)
{
    MachineOpCommon::SetFeedRate(rate);
    for (CMachineOp* part : Parts()) part->SetFeedRate(m_feedRate);
}

void tlOpFinish::SetPlungeRate(Dimension rate)
{
    MachineOpCommon::SetPlungeRate(rate);
    for (CMachineOp* part : Parts()) part->SetPlungeRate(m_plungeRate);
}

void tlOpFinish::SetTolerance(Dimension tolerance)
{
    MachineOpCommon::SetTolerance(tolerance);
    for (CMachineOp* part : Parts()) part->SetTolerance(m_tolerance);
}

void tlOpFinish::SetVisible(bool visible)
{
    MachineOpCommon::SetVisible(visible);
    for (CMachineOp* part : Parts()) part->SetVisible(visible);
}

json_value tlOpFinish::ToJson() const
{
    json_value value;
    value.set_object();
    WriteCommonJson(value, m_tool, EnabledForm::Bool, true);
    // Lengths are written in millimetres whatever unit they were entered in, and FromJson reads
    // them back with FromMM.
    value["stepover"].set_double(m_stepover.GetMM());
    value["stepdown"].set_double(m_stepdown.GetMM());
    value["finishType"].set_int(m_finishType);
    value["maxAngle"].set_double(m_maxAngle);
    value["dontMachineTop"].set_bool(m_dontMachineTop);
    // A direction outside 0 to 2 is saved as 0, the same value FromJson falls back to, so both
    // sides agree on what an unknown direction becomes.
    const bool known = m_direction >= 0 && m_direction <= 2;
    value["direction"].set_uint(known ? static_cast<uint32_t>(m_direction) : 0u);
    return value;
}

bool tlOpFinish::FromJson(const json_value& value)
{
    // The tool first: each part takes its spindle speed, which the stored
    // speed then replaces.
    SetTool(ReadStoredTool(value));
    ReadCommonMembers(value, CommonForm{true, true, true});
    double number = 0.0;
    // Each value goes through its setter so that the part which cuts with it follows. A member
    // that is absent or not a number leaves the present setting alone, while a direction that
    // cannot be read becomes 0 below.
    if (value.get("stepover").get_double(number, true)) SetStepover(Dimension::FromMM(number));
    if (value.get("stepdown").get_double(number, true)) SetStepdown(Dimension::FromMM(number));
    if (value.get("maxAngle").get_double(number, true)) SetMaxAngle(Clamp(number, 0.0, 90.0));
    bool flag = false;
    if (value.get("dontMachineTop").get_bool(flag, true)) SetDontMachineTop(flag);
    int32_t integer = 0;
    if (!value.get("direction").get_int(integer, true) || integer < 0 || integer > 2) integer = 0;
    SetDirection(integer);
    if (value.get("finishType").get_int(integer, true)) SetFinishType(integer);
    return true;
}

// Each part must succeed before the next one starts. The dirty flag is set before the work and
// cleared only at the end, so a failure or a cancel in between leaves the operation marked for
// another calculation.
bool tlOpFinish::Calculate(const std::shared_ptr<tl::cl_geometry>& geometry,
                           const std::shared_ptr<tl::cl_net>& net, tl::Bounds box,
                           const MachineRegion::Polylines& region, Point zero,
                           const std::shared_ptr<tl::progress>& progress)
{
    TL_ASSERT(progress);
    if (!m_enabled) {
        progress->finish();
        return true;
    }
    SetDirty();
    if (!m_tool || !m_tool->IsValid()) {
        logError("Finish Operation: the operation has no valid tool; no toolpath was calculated");
        progress->finish();
        return false;
    }
    progress->split(3);

    if (!m_waterline->Calculate(geometry, net, box, region, zero, progress->child(0)) ||
        progress->is_killed())
        return false;
    // Type 1 goes without the parallel passes; the waterline and pencil parts run for every type.
    if (m_finishType != 1) {
        if (!m_parallel->Calculate(geometry, net, box, region, zero, progress->child(1)) ||
            progress->is_killed())
            return false;
    } else {
        // Without this a change of finish type alone, which does not ask for
        // a new calculation, could leave earlier parallel passes to be output.
        m_parallel->ClearResults();
    }
    progress->child(1)->finish();
    if (!m_pencil->Calculate(geometry, net, box, region, zero, progress->child(2)) || progress->is_killed())
        return false;

    progress->mark_complete();
    ClearDirty();
    return true;
}

Dimension tlOpFinish::GetStepover() const
{
    return m_stepover;
}

// The part decides what it stores, and the value is read back from it, so that the getter and the
// saved file show the stepover that is really cut. SetStepdown does the same with the waterline
// part.
void tlOpFinish::SetStepover(Dimension stepover)
{
    m_parallel->SetStepover(stepover);
    m_stepover = m_parallel->GetStepover();
    SetDirty();
}

Dimension tlOpFinish::GetStepdown() const
{
    return m_stepdown;
}

void tlOpFinish::SetStepdown(Dimension stepdown)
{
    m_waterline->SetStepdown(stepdown);
    m_stepdown = m_waterline->GetStepdown();
    SetDirty();
}

double tlOpFinish::GetMaxAngle() const
{
    return m_maxAngle;
}

// The one angle is the limit shown here and the minimum angle of the waterline part: with 45 the
// waterline is told to start at 45. NaN is ignored, so the last usable angle stays in both places.
void tlOpFinish::SetMaxAngle(double degrees)
{
    if (!std::isnan(degrees)) {
        m_maxAngle = degrees;
        m_waterline->SetMinAngle(degrees);
    }
    SetDirty();
}

int32_t tlOpFinish::GetDirection() const
{
    return m_direction;
}

void tlOpFinish::SetDirection(int32_t direction)
{
    m_direction = direction;
    m_parallel->SetDirection(direction);
    SetDirty();
}

bool tlOpFinish::GetDontMachineTop() const
{
    return m_dontMachineTop;
}

void tlOpFinish::SetDontMachineTop(bool dontMachineTop)
{
    m_dontMachineTop = dontMachineTop;
    m_parallel->SetDontMachineTop(dontMachineTop);
    SetDirty();
}

int32_t tlOpFinish::GetFinishType() const
{
    return m_finishType;
}

// Unlike the setters above, this one neither forwards the value nor marks the operation dirty. The
// type is read by Calculate and GetDefaultName.
void tlOpFinish::SetFinishType(int32_t finishType)
{
    m_finishType = finishType;
}
