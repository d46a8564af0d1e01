/*
 * Implements what machining operations have in common: identity, name, rates in millimetres,
 * tolerance limits, move output and the shared JSON fields. Specific operations supply the type
 * name, default name and rates that these methods draw on. WriteCommonJson stores the fields,
 * while ReadUuid and ReadDescription take back the id and the name.
 */
#include "camlib/ops/CMachineOp.h"

#include "camlib/paths/CMove.h"
#include "camlib/paths/COutput.h"
#include "camlib/paths/uid.h"
#include "camlib/tools/CTool.h"
#include "tl/core/assert.h"
#include "tl/core/progress.h"
#include "tl/core/translate.h"

#include <cmath>

namespace {

constexpr const char* kIdPrefix = "MOP";
constexpr std::size_t kMinIdLength = 6;

} // namespace

CMachineOp::CMachineOp() : m_id(MakeUid(kIdPrefix)) {}

CMachineOp::CMachineOp(const CMachineOp& other)
    : m_id(other.m_id), m_name(other.m_name), m_dirty(other.IsDirty())
{}

CMachineOp& CMachineOp::operator=(const CMachineOp& other)
{
    if (this != &other) {
        m_id = other.m_id;
        m_name = other.m_name;
        // The flag is stored last with release order: a thread that reads it with acquire order
        // and sees this value also sees the id and name set before it.
        m_dirty.store(other.IsDirty(), std::memory_order_release);
    }
    return *this;
}

void CMachineOp::SetFeedRateMM(double mmPerMinute)
{
    SetFeedRate(Dimension::FromMM(mmPerMinute));
}

void CMachineOp::SetPlungeRateMM(double mmPerMinute)
{
    SetPlungeRate(Dimension::FromMM(mmPerMinute));
}

void CMachineOp::SetId(const std::string& id)
{
    // Ids under six characters are replaced by a new one, so an empty or cut-off id never sticks.
    m_id = id.size() < kMinIdLength ? MakeUid(kIdPrefix) : id;
}

std::wstring CMachineOp::GetName() const
{
    return m_name.empty() ? GetDefaultName() : m_name;
}

Dimension CMachineOp::ClampTolerance(const Dimension& tolerance)
{
    const double mm = tolerance.GetMM();
    // NaN compares false with everything, so it is caught explicitly: a NaN
    // tolerance would make every step count of a calculation undefined.
    if (!tolerance.IsSet() || std::isnan(mm) || mm < kMinToleranceMM)
        return Dimension::FromMM(kMinToleranceMM);
    return tolerance;
}

bool CMachineOp::OutputMoves(COutput* out, const std::shared_ptr<tl::progress>& progress,
                             const std::vector<std::shared_ptr<CMove>>& moves, const char* progressLabel,
                             const char* comment) const
{
    TL_ASSERT(progress);
    // A hidden or disabled operation counts as done: nothing is written, the progress is finished
    // and the result is true.
    if (!IsVisible() || !IsEnabled()) {
        progress->finish();
        return true;
    }
    progress->set_steps(static_cast<int>(moves.size()), GetTranslatedText(progressLabel));
    out->Comment(comment);
    for (const auto& move : moves) {
        move->Output(out);
        // False means the progress asked to stop; moves already written stay in the output, so the
        // caller has to treat it as incomplete.
        if (!progress->step()) return false;
    }
    progress->finish();
    return true;
}

void CMachineOp::WriteCommonJson(json_value& value, const std::shared_ptr<CTool>& tool,
                                 EnabledForm enabledForm, bool withFeedRate) const
{
    value["type"].set_string(GetTypeName());
    value["tolerance"].set_double(GetTolerance().GetMM());
    if (withFeedRate) value["feedrate"].set_double(GetFeedRate().GetMM());
    value["plungerate"].set_double(GetPlungeRate().GetMM());
    value["rpm"].set_uint(static_cast<uint32_t>(GetRPM()));
    // The caller picks the form, since the flag can be stored either as a boolean or as 1 and 0.
    if (enabledForm == EnabledForm::Bool)
        value["enabled"].set_bool(IsEnabled());
    else
        value["enabled"].set_int(IsEnabled() ? 1 : 0);
    if (tool) value["tool"] = tool->ToJson();
    value["uuid"].set_string(m_id);
    // GetName is used rather than m_name, so an unnamed operation is stored under its default
    // name.
    value["description"].set_wstring(GetName());
}

bool CMachineOp::ReadUuid(const json_value& value)
{
    std::string id;
    const bool ok = value.get("uuid").get_string(id);
    // SetId runs even if reading failed; an id left empty then gets a fresh value, and the result
    // still tells the caller that none was read.
    SetId(id);
    return ok;
}

bool CMachineOp::ReadDescription(const json_value& value)
{
    std::wstring name;
    if (!value.get("description").get_wstring(name)) return false;
    // An empty description is valid but leaves the present name in place.
    if (!name.empty()) SetName(name);
    return true;
}
