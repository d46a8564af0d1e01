/*
 * Holds the settings shared by stock passes and moves them between three outlets: the setters, a
 * StockPassSettings struct and JSON members. Step lengths and the maximum depth are kept as plain
 * doubles, while feeds and tolerance are read back through GetMM. Both step lengths go through
 * StoreLengthMM with the rule chosen at construction, so the setters and SetPassSettings accept
 * the same values.
 */
#include "camlib/ops/StockPassOp.h"

#include "camlib/tools/CTool.h"
#include "ops/Op2DHelpers.h"

#include <cmath>

StockPassOp::StockPassOp(const StockPassSettings& defaults, LengthRule stepRule)
    : MachineOp2DCommon(CommonDefaults{
          Dimension::FromMM(defaults.feedrate), Dimension::FromMM(defaults.plungerate),
          Dimension::FromMM(defaults.tolerance), defaults.rpm, CTool::MakeDefault(), ToolRule::IgnoreEmpty}),
      m_entryAngle(defaults.entryAngle), m_stepover(defaults.stepover), m_stepdown(defaults.stepdown),
      m_maxDepth(defaults.maxDepth), m_stepRule(stepRule)
{}

void StockPassOp::SetStepdown(Dimension stepdown)
{
    StoreLengthMM(m_stepdown, stepdown, m_stepRule);
    SetDirty();
}

void StockPassOp::SetStepover(Dimension stepover)
{
    StoreLengthMM(m_stepover, stepover, m_stepRule);
    SetDirty();
}

void StockPassOp::SetMaxDepth(double mm)
{
    // NaN would never compare equal to the stored depth and so would get past the second test; the
    // finite check stops it first. Setting the depth already held does not mark the operation
    // dirty.
    if (!std::isfinite(mm) || mm == m_maxDepth) return;
    m_maxDepth = mm;
    SetDirty();
}

void StockPassOp::ApplyFeedsAndSpeedsForTool(const MachineDefinition& machine, const Material& material,
                                             const std::shared_ptr<CTool>& tool)
{
    op2d::ApplyFeedsAndSpeedsForTool(*this, machine, material, tool);
}

void StockPassOp::ApplyFeedsAndSpeeds(const MachineDefinition& machine, const Material& material)
{
    ApplyFeedsAndSpeedsForTool(machine, material, m_tool);
}

void StockPassOp::GetPassSettings(StockPassSettings& settings) const
{
    settings.feedrate = m_feedRate.GetMM();
    settings.plungerate = m_plungeRate.GetMM();
    settings.tolerance = m_tolerance.GetMM();
    settings.rpm = m_rpm;
    settings.entryAngle = m_entryAngle;
    settings.stepover = m_stepover;
    settings.stepdown = m_stepdown;
    settings.maxDepth = m_maxDepth;
    settings.tool = m_tool;
}

void StockPassOp::SetPassSettings(const StockPassSettings& settings)
{
    m_tool = settings.tool;
    m_rpm = settings.rpm;
    SetTolerance(Dimension::FromMM(settings.tolerance));
    SetFeedRateMM(settings.feedrate);
    SetPlungeRateMM(settings.plungerate);
    StoreLengthMM(m_stepover, Dimension::FromMM(settings.stepover), m_stepRule);
    StoreLengthMM(m_stepdown, Dimension::FromMM(settings.stepdown), m_stepRule);
    // An entry angle or depth that is not finite leaves the stored one in place, while the other
    // settings of the same call still take effect.
    if (std::isfinite(settings.entryAngle)) m_entryAngle = settings.entryAngle;
    if (std::isfinite(settings.maxDepth)) m_maxDepth = settings.maxDepth;
    SetDirty();
}

json_value StockPassOp::WritePassMembers() const
{
    json_value value;
    value.set_object();
    WriteCommonJson(value, m_tool, EnabledForm::Number, true);
    value["stepdown"].set_double(m_stepdown);
    value["stepover"].set_double(m_stepover);
    value["entryAngle"].set_double(m_entryAngle);
    return value;
}

void StockPassOp::ReadPassMembers(const json_value& value)
{
    ReadCommonMembers(value, CommonForm{false, true, true});
    double number = 0.0;
    // A member that cannot be read as a number leaves its setting as it was. Both steps go in
    // through setters rather than straight into the fields.
    if (value.get("stepdown").get_double(number, false)) SetStepdownMM(number);
    if (value.get("stepover").get_double(number, false)) SetStepoverMM(number);
    if (value.get("entryAngle").get_double(number, true) && std::isfinite(number)) m_entryAngle = number;
    if (value.get("maxDepth").get_double(number, false)) SetMaxDepth(number);
}
