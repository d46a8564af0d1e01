#include "dialogs/OperationDialogRules.h"

#include "gui/EntryHelpers.h"
#include "platform/TranslatedText.h"

#include "camlib/ops/CMachineOp.h"
#include "camlib/ops/MachineOpCommon.h"
#include "camlib/tools/CTool.h"
#include "camlib/tools/FeedsAndSpeeds.h"
#include "tl/core/dimension.h"

#include <algorithm>
#include <cmath>

namespace OperationRules {

double StepoverPercent(double stepoverMM, const std::shared_ptr<CTool>& tool, double defaultPercent,
                       double minPercent)
{
    if (!tool) return defaultPercent;
    const double diameter = tool->GetDiameterMM();
    // A tool without a usable diameter (an invalid tool kept by an edited
    // operation) would give infinity or NaN here.
    if (!(diameter > 0.0) || !std::isfinite(stepoverMM)) return defaultPercent;
    return std::clamp(stepoverMM / diameter * 100.0, minPercent, 100.0);
}

double StepoverFromPercent(const CTool& tool, double percent)
{
    return tool.GetDiameterMM() * percent / 100.0;
}

void FillCommon(CMachineOp& op, OperationValues& values)
{
    values.tool = op.GetTool();
    values.feedrate = op.GetFeedRate().GetMM();
    values.plungerate = op.GetPlungeRate().GetMM();
    values.rpm = op.GetRPM();
}

void ApplyCommon(const OperationValues& values, CMachineOp& op)
{
    op.SetTool(values.tool);
    op.SetFeedRateMM(values.feedrate);
    op.SetPlungeRateMM(values.plungerate);
    op.SetRPM(values.rpm);
}

void TakeCalculatedRates(const FeedsAndSpeeds& calculated, OperationValues& values)
{
    values.feedrate = calculated.feedrate;
    values.plungerate = calculated.plungerate;
    values.rpm = static_cast<int>(calculated.rpm);
}

void TakeCalculatedRates(const FeedsAndSpeeds& calculated, CMachineOp& op)
{
    op.SetFeedRateMM(calculated.feedrate);
    op.SetPlungeRateMM(calculated.plungerate);
    op.SetRPM(static_cast<int>(calculated.rpm));
}

RangeEntry RpmRange(int rpm)
{
    return {"idRPM", "RPM", RangeEntry::Kind::Int, static_cast<double>(rpm), 100, 100000};
}

RangeEntry RpmRange(const OperationValues& values)
{
    return RpmRange(values.rpm);
}

RangeEntry FeedrateRange(double feedrate)
{
    return {"idFeedrate", "Feedrate", RangeEntry::Kind::Length, feedrate, 1, 10000, 0.1, 1000};
}

RangeEntry FeedrateRange(const OperationValues& values)
{
    return FeedrateRange(values.feedrate);
}

RangeEntry PlungeRateRange(double plungerate)
{
    return {"idPlungeRate", "Plunge Rate", RangeEntry::Kind::Length, plungerate, 0, 10000, 0, 1000};
}

RangeEntry PlungeRateRange(const OperationValues& values)
{
    return PlungeRateRange(values.plungerate);
}

RangeEntry StepoverRange(double stepoverPercent)
{
    return {"idStepover", "Stepover", RangeEntry::Kind::Number, stepoverPercent, 1, 100};
}

RangeEntry StepdownRange(double stepdown, const LengthRule& rule)
{
    RangeEntry entry{"idDepthPerPass", "Step Down", RangeEntry::Kind::Length, stepdown, 0, 50, 0, 2};
    entry.rule = &rule;
    return entry;
}

std::wstring RuleMessage(const LengthRule& rule, double mm, const std::wstring& name)
{
    if (rule.Keeps(Dimension::FromMM(mm))) return {};
    // Within a dialog's range a rule refuses only lengths of zero and below.
    return tlGUI::PositiveLengthMessage(std::min(mm, 0.0), name);
}

namespace {

// The message refusing a length the range refuses. A range whose lower limit
// the setter's rule refuses itself (a step down from 0) would offer that
// limit to the user; such a length is told it must be above zero instead.
std::wstring LengthOutOfRangeMessage(const RangeEntry& entry, bool isMM, const std::wstring& name)
{
    const double lowestMM = isMM ? entry.min : entry.minInch * 25.4;
    if (!entry.rule || entry.rule->Keeps(Dimension::FromMM(lowestMM)))
        return tlGUI::LengthRangeMessage(entry.value, isMM, entry.min, entry.max, entry.minInch,
                                         entry.maxInch, name);
    // Below a lower limit the rule refuses lies nothing above zero.
    if (entry.value > 0) return tlGUI::PositiveLengthLimitMessage(isMM, entry.max, entry.maxInch, name);
    return tlGUI::PositiveLengthMessage(entry.value, name);
}

// The message refusing the entry's value, or an empty text. `text` is the
// field's text, or null when only the value is checked: the value was read
// from that text, or from the value the field was filled with while it still
// shows it, so text without a number (read as 0, or left unread) is told
// apart here.
std::wstring EntryMessage(const RangeEntry& entry, bool isMM, const std::wstring* text)
{
    const std::wstring name = tlGUI::Translate(entry.name);
    switch (entry.kind) {
    case RangeEntry::Kind::Int:
        if (text)
            return tlGUI::IntEntryMessage(*text, static_cast<int>(entry.min), static_cast<int>(entry.max),
                                          name);
        return tlGUI::IntRangeMessage(static_cast<int>(entry.value), static_cast<int>(entry.min),
                                      static_cast<int>(entry.max), name);
    case RangeEntry::Kind::Number:
        if (text && !tlGUI::HasLeadingNumber(*text)) return tlGUI::NotANumberMessage(name);
        return tlGUI::NumberRangeMessage(entry.value, entry.decimals, entry.min, entry.max, name);
    case RangeEntry::Kind::Length:
        break;
    }
    if (text && !tlGUI::HasLeadingNumber(*text)) return tlGUI::NotANumberMessage(name);
    if (tlGUI::LengthRangeMessage(entry.value, isMM, entry.min, entry.max, entry.minInch, entry.maxInch, name)
            .empty()) {
        // Within the range the setter may still refuse the length (a step of
        // zero); it would then keep its old one without a word.
        return entry.rule ? RuleMessage(*entry.rule, entry.value, name) : std::wstring();
    }
    return LengthOutOfRangeMessage(entry, isMM, name);
}

} // namespace

std::optional<RangeFailure> FirstRangeFailure(std::span<const RangeEntry> entries, bool isMM,
                                              std::span<const std::wstring> texts)
{
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::wstring* text = i < texts.size() ? &texts[i] : nullptr;
        std::wstring message = EntryMessage(entries[i], isMM, text);
        if (!message.empty()) return RangeFailure{i, std::move(message)};
    }
    return std::nullopt;
}

} // namespace OperationRules
