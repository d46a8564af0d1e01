#include "dialogs/StockPassDialogRules.h"

#include "dialogs/OperationDialogRules.h"
#include "gui/EntryHelpers.h"
#include "platform/TranslatedText.h"

#include "camlib/tools/CTool.h"
#include "camlib/tools/FeedsAndSpeeds.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cwchar>
#include <utility>

namespace {

constexpr int kMinRpm = 100;
constexpr int kMaxRpm = 100000;

// The integer a text begins with (blanks and a sign allowed, anything after
// it ignored: "12.5" gives 12); false when it begins with none or the number
// does not fit an int.
bool ReadLeadingInt(const std::wstring& text, int& value)
{
    const wchar_t* begin = text.c_str();
    wchar_t* end = nullptr;
    errno = 0;
    const long parsed = std::wcstol(begin, &end, 10);
    if (end == begin || errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX) return false;
    value = static_cast<int>(parsed);
    return true;
}

double ToolDiameterMM(const StockPassSettings& settings)
{
    return settings.tool ? settings.tool->GetDiameterMM() : 0.0;
}

} // namespace

double StockPassStepoverPercent(const StockPassSettings& settings)
{
    const double diameter = ToolDiameterMM(settings);
    if (!(diameter > 0.0) || !std::isfinite(settings.stepover)) return 50.0;
    return std::clamp(settings.stepover / diameter * 100.0, 1.0, 100.0);
}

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
    const bool rpmRead = ReadLeadingInt(texts[kPassRpm], settings.rpm);
    const double percent = tlGUI::ParseNumber(texts[kPassStepoverPercent]);
    if (settings.tool) settings.stepover = ToolDiameterMM(settings) * percent / 100.0;
    if (!report) return {};

    if (!rpmRead)
        return {kPassRpm, tlGUI::IntRangeMessage(kMinRpm - 1, kMinRpm, kMaxRpm, tlGUI::Translate("RPM"))};
    if (std::wstring m = tlGUI::IntRangeMessage(settings.rpm, kMinRpm, kMaxRpm, tlGUI::Translate("RPM"));
        !m.empty())
        return {kPassRpm, std::move(m)};
    if (std::wstring m = tlGUI::NumberEntryMessage(texts[kPassStepoverPercent], 1, 1.0, 100.0,
                                                   tlGUI::Translate("Stepover"));
        !m.empty())
        return {kPassStepoverPercent, std::move(m)};
    struct LengthCheck
    {
        StockPassField field;
        double minMM, maxMM, minIn, maxIn;
        const char* name;
    };
    const LengthCheck checks[] = {
        {kPassStepdown, 0.0, 50.0, 0.0, 2.0, "Step Down"},
        {kPassFeedrate, 1.0, 10000.0, 0.1, 1000.0, "Feedrate"},
        {kPassPlungeRate, 0.0, 10000.0, 0.0, 1000.0, "Plunge Rate"},
        {kPassDistance, 0.0, 200.0, 0.0, 8.0, distanceName},
        {kPassMaxDepth, 0.0, 75.0, 0.0, 3.0, "Max Depth"},
    };
    for (const LengthCheck& c : checks) {
        const std::wstring name = tlGUI::Translate(c.name);
        std::wstring m =
            tlGUI::LengthEntryMessage(texts[c.field], isMM, c.minMM, c.maxMM, c.minIn, c.maxIn, name);
        // The operation would keep its old step down in place of one its
        // rule refuses, without a word.
        if (m.empty() && c.field == kPassStepdown)
            m = OperationRules::RuleMessage(stepRule, settings.stepdown, name);
        if (!m.empty()) return {c.field, std::move(m)};
    }
    return {};
}

void ApplyStockPassFeedsAndSpeeds(const FeedsAndSpeeds& proposal, StockPassSettings& settings)
{
    settings.feedrate = proposal.feedrate;
    settings.plungerate = proposal.plungerate;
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
    settings.tool = std::move(tool);
    ApplyStockPassFeedsAndSpeeds(CalculateFeedsAndSpeedsForTool(machine, material, settings.tool, false),
                                 settings);
}
