#include "controller/ToolMessages.h"

#include "platform/TranslatedText.h"

#include "camlib/setup/C3AxisSetup.h"
#include "camlib/tools/CTool.h"
#include "camlib/tools/ToolLibrary.h"
#include "tl/core/dimension.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

namespace {

std::wstring Degrees(double angle)
{
    return fmt::format(L"{:.1f}", angle);
}

/// The cutter's name, with its lengths when `detailed`: two cutters that
/// differ only there would read alike.
std::wstring Describe(const CTool& tool, bool detailed)
{
    if (!detailed) return tool.GetCutterName();
    const auto unit = static_cast<Dimension::Units>(tool.GetUnits());
    return tlGUI::FormatTranslated("{} (flute length {}, overall length {}, shank {})",
                                   {tool.GetCutterName(),
                                    Dimension(unit, tool.GetFluteLength()).ToWString(3, true),
                                    Dimension(unit, tool.GetOverallLength()).ToWString(3, true),
                                    Dimension(unit, tool.GetShaftDiameter()).ToWString(3, true)});
}

} // namespace

std::wstring ToolRefusalMessage(const CTool& tool, const ToolRefusal& refusal)
{
    const std::wstring number = std::to_wstring(tool.GetToolNumber());
    if (refusal.reason == ToolRefusal::Reason::NumberTaken && refusal.holder) {
        const bool alike = refusal.holder->GetCutterName() == tool.GetCutterName();
        return tlGUI::FormatTranslated("Tool number {} is already used by {}. Give this tool another number.",
                                       {number, Describe(*refusal.holder, alike)});
    }
    const double taper = tool.GetTaperAngle();
    if (!(taper >= 0.0 && taper <= CTool::kMaxTaperAngle))
        return tlGUI::FormatTranslated(
            "Tool {} ({}) has a taper angle of {} degrees; a tool's taper angle must be between {} and {} "
            "degrees.",
            {number, tool.GetCutterName(), Degrees(taper), Degrees(0), Degrees(CTool::kMaxTaperAngle)});
    return tlGUI::FormatTranslated(
        "Tool {} ({}) is not a cutter the tool library can keep: its diameter must be above 0 and none of "
        "its lengths below 0.",
        {number, tool.GetCutterName()});
}

std::wstring ToolLoadReport(const std::vector<ToolLoadProblem>& problems)
{
    const std::wstring keptInFile =
        tlGUI::Translate("It was left out of the tool list and stays in the tool file as it was.");
    std::wstring report;
    for (const ToolLoadProblem& problem : problems) {
        if (!report.empty()) report += L"\n\n";
        if (!problem.tool) {
            // The entry's number, when it has one, is how the user finds it
            // in the file.
            const std::wstring entry = std::to_wstring(problem.position + 1);
            uint32_t number = 0;
            const std::wstring what =
                problem.entry.get("toolNumber").get_uint(number, true)
                    ? tlGUI::FormatTranslated("Entry {} of the tool file (tool number {})",
                                              {entry, std::to_wstring(static_cast<int32_t>(number))})
                    : tlGUI::FormatTranslated("Entry {} of the tool file", {entry});
            report += tlGUI::FormatTranslated("{} cannot be read as a tool: a value is missing or is no "
                                              "number, or the diameter is not above 0.",
                                              {what}) +
                      L" " + keptInFile;
        } else if (problem.refusal.reason == ToolRefusal::Reason::NumberTaken && problem.refusal.holder) {
            const bool alike = problem.refusal.holder->GetCutterName() == problem.tool->GetCutterName();
            report += tlGUI::FormatTranslated(
                "The tool file holds two different cutters under tool number {}: {} and {}. Both are kept; "
                "give one of them another number in the tool list.",
                {std::to_wstring(problem.tool->GetToolNumber()), Describe(*problem.refusal.holder, alike),
                 Describe(*problem.tool, alike)});
        } else {
            report += ToolRefusalMessage(*problem.tool, problem.refusal) + L" " + keptInFile;
        }
    }
    return report;
}

std::wstring UnreadableToolFileMessage(const std::wstring& file, const std::wstring& keptAs)
{
    const std::wstring unread = tlGUI::FormatTranslated(
        "The tool file \"{}\" could not be read as a list of tools, so the tool list starts without its "
        "tools.",
        {file});
    if (keptAs.empty())
        return unread + L" " +
               tlGUI::Translate("No copy of it could be written, so changes to the tool list are not saved "
                                "until Tolvane is started again, and the file stays as it is.");
    return unread + L" " + tlGUI::FormatTranslated("Its text was kept in \"{}\".", {keptAs});
}

std::wstring ToolNumberClashMessage(const ToolNumberClash& clash, const std::wstring& setup)
{
    bool alike = false;
    for (const ToolNumberClash::Use& a : clash.uses)
        for (const ToolNumberClash::Use& b : clash.uses)
            alike = alike || (a.tool && b.tool && !a.tool->IsSameCutter(*b.tool) &&
                              a.tool->GetCutterName() == b.tool->GetCutterName());
    std::wstring uses;
    for (const ToolNumberClash::Use& use : clash.uses)
        if (use.tool) uses += L"\n    \"" + use.operation + L"\": " + Describe(*use.tool, alike);
    return tlGUI::FormatTranslated(
        "Tool number {} is used for different cutters in \"{}\", so the machine would cut with the wrong "
        "one:{}\n\nGive each cutter its own tool number. No G-code was written.",
        {std::to_wstring(clash.number), setup, uses});
}
