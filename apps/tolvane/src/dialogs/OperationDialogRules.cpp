#include "dialogs/OperationDialogRules.h"

#include "gui/EntryHelpers.h"
#include "platform/TranslatedText.h"

#include "camlib/ops/CMachineOp.h"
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

RangeEntry RpmRange(const OperationValues& values)
{
    return {"idRPM", "RPM", RangeEntry::Kind::Int, static_cast<double>(values.rpm), 100, 100000};
}

RangeEntry FeedrateRange(const OperationValues& values)
{
    return {"idFeedrate", "Feedrate", RangeEntry::Kind::Length, values.feedrate, 1, 10000, 0.1, 1000};
}

RangeEntry PlungeRateRange(const OperationValues& values)
{
    return {"idPlungeRate", "Plunge Rate", RangeEntry::Kind::Length, values.plungerate, 0, 10000, 0, 1000};
}

RangeEntry StepoverRange(double stepoverPercent)
{
    return {"idStepover", "Stepover", RangeEntry::Kind::Number, stepoverPercent, 1, 100};
}

std::optional<RangeFailure> FirstRangeFailure(std::span<const RangeEntry> entries, bool isMM)
{
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const RangeEntry& entry = entries[i];
        const std::wstring name = tlGUI::Translate(entry.name);
        std::wstring message;
        switch (entry.kind) {
        case RangeEntry::Kind::Int:
            message = tlGUI::IntRangeMessage(static_cast<int>(entry.value), static_cast<int>(entry.min),
                                             static_cast<int>(entry.max), name);
            break;
        case RangeEntry::Kind::Length:
            message = tlGUI::LengthRangeMessage(entry.value, isMM, entry.min, entry.max, entry.minInch,
                                                entry.maxInch, name);
            break;
        case RangeEntry::Kind::Number:
            message = tlGUI::NumberRangeMessage(entry.value, entry.decimals, entry.min, entry.max, name);
            break;
        }
        if (!message.empty()) return RangeFailure{i, message};
    }
    return std::nullopt;
}

} // namespace OperationRules
