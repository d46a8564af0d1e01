/*
 * Keeps the settings shared by 2-D and 3-D operations and decides which new values are accepted.
 * Setters leave the old value in place when they refuse a new one, and reading from JSON goes
 * through the same setters, so stored data meets the same checks. Changes to the tool, tolerance,
 * contours or region also mark the operation dirty.
 */
#include "camlib/ops/MachineOpCommon.h"

#include "camlib/tools/CTool.h"

#include <climits>
#include <cmath>
#include <utility>

template <class Kind>
MachineOpCommon<Kind>::MachineOpCommon(const CommonDefaults& defaults)
    : m_tool(defaults.tool), m_feedRate(defaults.feedRate), m_plungeRate(defaults.plungeRate),
      m_tolerance(defaults.tolerance), m_rpm(defaults.rpm), m_toolRule(defaults.toolRule)
{}

template <class Kind>
void MachineOpCommon<Kind>::SetTool(std::shared_ptr<CTool> tool)
{
    // The rule decides what an empty or invalid tool does: keep the current one, put in a default,
    // or be stored as it is. Whenever a tool is stored, its spindle speed replaces the
    // operation's.
    switch (m_toolRule) {
    case ToolRule::IgnoreEmpty:
        if (tool) {
            m_tool = std::move(tool);
            SetRPM(m_tool->GetRPM());
        }
        break;
    case ToolRule::DefaultForInvalid:
        if (!tool || !tool->IsValid()) tool = CTool::MakeDefault();
        m_tool = std::move(tool);
        // The parameter was moved from, so the speed is read through m_tool.
        SetRPM(m_tool->GetRPM());
        break;
    case ToolRule::StoreAny:
        m_tool = std::move(tool);
        if (m_tool) SetRPM(m_tool->GetRPM());
        break;
    }
    this->SetDirty();
}

namespace {

// A rate the G-code can carry: set and finite.
bool IsUsableRate(const Dimension& rate)
{
    return rate.IsSet() && std::isfinite(rate.GetMM());
}

} // namespace

template <class Kind>
void MachineOpCommon<Kind>::SetFeedRate(Dimension rate)
{
    // An unusable rate leaves the old one, and neither rate setter marks the operation dirty.
    if (IsUsableRate(rate)) m_feedRate = rate;
}

template <class Kind>
void MachineOpCommon<Kind>::SetPlungeRate(Dimension rate)
{
    if (IsUsableRate(rate)) m_plungeRate = rate;
}

template <class Kind>
void MachineOpCommon<Kind>::SetTolerance(Dimension tolerance)
{
    // Unset, NaN and too small are clamped up; a tolerance too large for any
    // part (or infinite) would make every step of a calculation meaningless.
    const double mm = tolerance.GetMM();
    if (!tolerance.IsSet() || std::isnan(mm) || mm <= tl::kMaxCoordinateMM)
        m_tolerance = CMachineOp::ClampTolerance(tolerance);
    this->SetDirty();
}

bool LengthRule::Keeps(const Dimension& value) const
{
    // An unset length passes only under PositiveOrUnset; Any still demands a set value within the
    // coordinate range.
    if (!value.IsSet()) return kind == PositiveOrUnset;
    const double mm = value.GetMM();
    if (!tl::IsInCoordinateRange(mm)) return false;
    return kind == Any || mm > 0.0;
}

template <class Kind>
bool MachineOpCommon<Kind>::StoreLength(Dimension& field, const Dimension& value, LengthRule rule)
{
    if (!rule.Keeps(value)) return false;
    if (!value.IsSet()) {
        field = value;
        return true;
    }
    const double mm = value.GetMM();
    // Without raiseAll only positive values are lifted to the minimum. With kind Any and minMM
    // 0.1, 0.05 becomes 0.1 while 0 and -3 stay; with raiseAll all three become 0.1.
    if (mm < rule.minMM && (rule.raiseAll || mm > 0.0)) {
        field = Dimension::FromMM(rule.minMM);
        return true;
    }
    field = value;
    return true;
}

template <class Kind>
bool MachineOpCommon<Kind>::StoreLengthMM(double& field, const Dimension& value, LengthRule rule)
{
    // Starts from the current value and writes back only on success, so a refused value leaves the
    // field alone.
    Dimension stored = Dimension::FromMM(field);
    if (!StoreLength(stored, value, rule)) return false;
    field = stored.GetMM();
    return true;
}

template <class Kind>
bool MachineOpCommon<Kind>::ReadCommonMembers(const json_value& value, CommonForm form)
{
    // A member that cannot be read clears ok but does not stop the rest, so a false result means
    // partly updated settings.
    bool ok = true;
    double number = 0.0;
    const auto readRate = [&](const char* key, void (CMachineOp::*set)(double)) {
        if (value.get(key).get_double(number, form.convertNumbers))
            (this->*set)(number);
        else
            ok = false;
    };
    if (value.get("tolerance").get_double(number, form.convertNumbers))
        SetTolerance(Dimension::FromMM(number));
    else
        ok = false;
    if (form.withFeedRate) readRate("feedrate", &CMachineOp::SetFeedRateMM);
    readRate("plungerate", &CMachineOp::SetPlungeRateMM);

    // Read unsigned: a stored negative speed comes back beyond INT32_MAX and
    // is kept out with the other speeds no spindle has.
    uint32_t rpm = 0;
    // An out-of-range speed is skipped without clearing ok: a stored -1000 reads as 4294966296 and
    // the old speed stays.
    if (!value.get("rpm").get_uint(rpm, true))
        ok = false;
    else if (rpm <= static_cast<uint32_t>(INT32_MAX))
        SetRPM(static_cast<int32_t>(rpm));

    bool enabled = true;
    if (value.get("enabled").get_bool(enabled, form.convertEnabled))
        SetEnabled(enabled);
    else
        ok = false;

    this->ReadUuid(value);
    this->ReadDescription(value);
    return ok;
}

template <class Kind>
std::shared_ptr<CTool> MachineOpCommon<Kind>::ReadStoredTool(const json_value& value, bool* read)
{
    // The tool is returned even when reading failed, so callers that care pass `read`, which may
    // be null.
    auto tool = std::make_shared<CTool>();
    const bool ok = tool->FromJson(value.get("tool"));
    if (read) *read = ok;
    return tool;
}

template <class Kind>
void MachineOpCommon<Kind>::CopyCommonSettings(const MachineOpCommon& other)
{
    // Both operations then share one tool object. The tool rule is not copied, and the dirty flag
    // is not touched.
    m_tool = other.m_tool;
    m_rpm = other.m_rpm;
    m_feedRate = other.m_feedRate;
    m_plungeRate = other.m_plungeRate;
    m_tolerance = other.m_tolerance;
    m_enabled = other.m_enabled;
}

// The member templates are defined in this source file, so other sources can link only against the
// two instantiations made here.
template class MachineOpCommon<CMachineOp2D>;
template class MachineOpCommon<CMachineOp3D>;

void MachineOp2DCommon::AddContour(const ContourRef& contour)
{
    m_contours.push_back(contour);
    SetDirty();
}

void MachineOp2DCommon::ClearContours()
{
    m_contours.clear();
    SetDirty();
}

bool MachineOp3DCommon::SetRegion(const MachineRegion::Polylines& region)
{
    m_region = region;
    SetDirty();
    return true;
}

void MachineOp3DCommon::ClearRegion()
{
    m_region.Clear();
    SetDirty();
}
