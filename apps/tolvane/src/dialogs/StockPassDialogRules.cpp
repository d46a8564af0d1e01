/*
 * Converts between the texts typed into a stock pass dialog and the millimetre record behind it,
 * and checks them on request. The record holds the stepover as a length while the user sees a
 * percentage, so showing, reading and taking a proposal all depend on the diameter of the record's
 * own tool.
 */
#include "dialogs/StockPassDialogRules.h"

#include "dialogs/OperationDialogRules.h"
#include "gui/EntryHelpers.h"
#include "platform/TranslatedText.h"

#include "camlib/tools/CTool.h"
#include "camlib/tools/FeedsAndSpeeds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <tuple>

namespace {

double ToolDiameterMM(const StockPassSettings& settings)
{
    return settings.tool ? settings.tool->GetDiameterMM() : 0.0;
}

} // namespace

double StockPassStepoverPercent(const StockPassSettings& settings)
{
    const double diameter = ToolDiameterMM(settings);
    // The negated comparison also sends a NaN diameter to the 50 % fallback. Otherwise 3 mm on a 6
    // mm tool gives 50, and 0.03 mm gives 0.5, which is raised to 1.
    if (!(diameter > 0.0) || !std::isfinite(settings.stepover)) return 50.0;
    return std::clamp(settings.stepover / diameter * 100.0, 1.0, 100.0);
}

// Values are stored before they are checked, so a range refusal leaves `settings` and `distance`
// already changed.
EntryFailure ReadStockPassEntries(const StockPassTexts& texts, bool isMM, bool report,
                                  const char* distanceName, const LengthRule& stepRule,
                                  StockPassSettings& settings, double& distance)
{
    if (report && !settings.tool) return {-1, tlGUI::Translate("No tool selected")};
    settings.stepdown = tlGUI::ParseLength(texts[kPassStepdown], isMM);
    settings.feedrate = tlGUI::ParseLength(texts[kPassFeedrate], isMM);
    settings.plungerate = tlGUI::ParseLength(texts[kPassPlungeRate], isMM);
    distance = tlGUI::ParseLength(texts[kPassDistance], isMM);
    settings.maxDepth = tlGUI::ParseLength(texts[kPassMaxDepth], isMM);
    tlGUI::ParseInt(texts[kPassRpm], settings.rpm);
    const double percent = tlGUI::ParseNumber(texts[kPassStepoverPercent]);
    // Not limited here: 150 % on a 6 mm tool stores 9 mm, and with `report` the range check then
    // judges the percentage as typed.
    if (settings.tool) settings.stepover = ToolDiameterMM(settings) * percent / 100.0;
    if (!report) return {};

    using OperationRules::RangeEntry;
    const RangeEntry entries[] = {
        OperationRules::RpmRange(settings.rpm),
        OperationRules::StepoverRange(percent),
        OperationRules::StepdownRange(settings.stepdown, stepRule),
        OperationRules::FeedrateRange(settings.feedrate),
        OperationRules::PlungeRateRange(settings.plungerate),
        {nullptr, distanceName, RangeEntry::Kind::Length, distance, 0.0, 200.0, 0.0, 8.0},
        {nullptr, "Max Depth", RangeEntry::Kind::Length, settings.maxDepth, 0.0, 75.0, 0.0, 3.0},
    };
    // Must keep the order of `entries`, because a failure's index is looked up here: index 2 is
    // Step Down and yields kPassStepdown. The assertion guards only the count, not the order.
    constexpr StockPassField fields[] = {kPassRpm,        kPassStepoverPercent, kPassStepdown, kPassFeedrate,
                                         kPassPlungeRate, kPassDistance,        kPassMaxDepth};
    static_assert(std::size(fields) == std::tuple_size_v<StockPassTexts>);
    std::array<std::wstring, std::size(fields)> checked;
    // `texts` follows the enum, which starts with the feedrate, so it is reordered to match
    // `entries`: checked[0] is texts[kPassRpm].
    for (std::size_t i = 0; i < std::size(fields); ++i) checked[i] = texts[fields[i]];
    const auto failure = OperationRules::FirstRangeFailure(entries, isMM, checked);
    if (!failure) return {};
    return {fields[failure->index], failure->message};
}

void ApplyStockPassFeedsAndSpeeds(const FeedsAndSpeeds& proposal, StockPassSettings& settings)
{
    settings.feedrate = proposal.feedrate;
    settings.plungerate = proposal.plungerate;
    // NaN or infinity becomes 0, and clamping first keeps the cast within int32_t, since
    // converting an out-of-range double is undefined.
    settings.rpm = std::isfinite(proposal.rpm)
                       ? static_cast<int32_t>(std::clamp(proposal.rpm, 0.0, static_cast<double>(INT32_MAX)))
                       : 0;
    settings.stepdown = proposal.stepdown;
    const double diameter = ToolDiameterMM(settings);
    settings.stepover = std::clamp(proposal.stepover, diameter * 0.01, diameter);
}

void TakeStockPassTool(StockPassSettings& settings, std::shared_ptr<CTool> tool,
                       const MachineDefinition& machine, const Material& material)
{
    // Stored first because the stepover limits below come from the diameter of `settings.tool`;
    // after the move `tool` is empty and must not be used.
    settings.tool = std::move(tool);
    ApplyStockPassFeedsAndSpeeds(CalculateFeedsAndSpeedsForTool(machine, material, settings.tool, false),
                                 settings);
}
