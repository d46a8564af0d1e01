/*
 * Turns the outcome of tool checks, of loading the tool file and of a tool number clash into
 * translated text. Nothing here is stored or shown: each public function builds a string from its
 * arguments and returns it. The load report words its first problems through `ProblemParagraph`,
 * which hands refusals it has no words for to `ToolRefusalMessage`. The clash message wraps the
 * lines of `ToolUseLines`, so both describe an operation's cutter in the same way.
 */
#include "controller/ToolMessages.h"

#include "platform/TranslatedText.h"

#include "camlib/setup/C3AxisSetup.h"
#include "camlib/tools/CTool.h"
#include "camlib/tools/ToolLibrary.h"
#include "tl/core/dimension.h"
#include "tl/core/str.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include <algorithm>
#include <functional>

namespace {

// How many problems of the tool file the report describes one by one.
constexpr size_t kListedProblems = 5;

// One decimal for the tool's angle and for both limits, so that the three read alike in one
// sentence: 0 becomes "0.0".
std::wstring Degrees(double angle)
{
    return fmt::format(L"{:.1f}", angle);
}

/// The cutter's name, with its lengths when `detailed`: two cutters that
/// differ only there would read alike.
std::wstring Describe(const CTool& tool, bool detailed)
{
    if (!detailed) return tool.GetCutterName();
    // The lengths are labelled with the tool's own unit and not converted, so two cutters
    // described side by side may show different units.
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
        // The lengths are added only when both names match. Without them the user would read that
        // the number is used by what looks like the very tool being entered.
        const bool alike = refusal.holder->GetCutterName() == tool.GetCutterName();
        return tlGUI::FormatTranslated("Tool number {} is already used by {}. Give this tool another number.",
                                       {number, Describe(*refusal.holder, alike)});
    }
    const double taper = tool.GetTaperAngle();
    // Written as a negated range so that an angle that is not a number lands here too: every
    // comparison with NaN is false, so a test for below 0 or above the limit would let it through
    // to the diameter message. The tool's angle decides, not `refusal.reason`.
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

namespace {

// True for the one kind of problem whose tool stays in the list. It also guarantees that tool and
// holder are both set, which `ProblemParagraph` relies on when it dereferences them, and it
// decides which of the two counts in `ToolLoadReport` a problem joins.
bool IsSharedNumber(const ToolLoadProblem& problem)
{
    return problem.tool && problem.refusal.reason == ToolRefusal::Reason::NumberTaken &&
           problem.refusal.holder;
}

// The number as the file spells it, of either sign; empty when it is no
// number.
std::wstring StoredToolNumber(const json_value& stored)
{
    // The readings go from narrow to wide and the first that succeeds gives the text. 3000000000,
    // for instance, is above the largest `int32_t` (2147483647) but fits a `uint32_t`. The
    // floating-point reading comes after the integer ones, so whole numbers they accept are
    // printed as plain integers.
    int32_t number = 0;
    if (stored.get_int(number, true)) return std::to_wstring(number);
    uint32_t large = 0;
    if (stored.get_uint(large, true)) return std::to_wstring(large);
    double wide = 0.0;
    if (stored.get_double(wide, true)) return fmt::format(L"{}", wide);
    std::string digits;
    if (stored.get_big_integer(digits)) return std::wstring(digits.begin(), digits.end());
    return std::wstring();
}

std::wstring ProblemParagraph(const ToolLoadProblem& problem)
{
    const std::wstring keptInFile =
        tlGUI::Translate("It was left out of the tool list and stays in the tool file as it was.");
    if (!problem.tool) {
        // The entry's number, when it has one, is how the user finds it in
        // the file.
        const std::wstring entry = std::to_wstring(problem.position + 1);
        // Read from the stored entry, since there is no tool object to ask in this branch. An
        // empty result selects the wording without a number.
        const std::wstring number = StoredToolNumber(problem.entry.get("toolNumber"));
        const std::wstring what =
            number.empty()
                ? tlGUI::FormatTranslated("Entry {} of the tool file", {entry})
                : tlGUI::FormatTranslated("Entry {} of the tool file (tool number {})", {entry, number});
        return tlGUI::FormatTranslated(
                   "{} cannot be read as a tool: a value is missing or is no number, or the "
                   "diameter is not above 0.",
                   {what}) +
               L" " + keptInFile;
    }
    // Must come before the fallback at the end: `ToolRefusalMessage` has no wording for this
    // reason and would blame the taper angle or the diameter. The number is quoted from the stored
    // entry, as the file has it.
    if (problem.tool && problem.refusal.reason == ToolRefusal::Reason::NumberBeyondRange)
        return tlGUI::FormatTranslated("Entry {} of the tool file ({}): tool number {} is above {}.",
                                       {std::to_wstring(problem.position + 1), problem.tool->GetCutterName(),
                                        StoredToolNumber(problem.entry.get("toolNumber")),
                                        std::to_wstring(CTool::kMaxFileToolNumber)}) +
               L" " + keptInFile;
    // Both cutters get their lengths or neither does, so the two can be compared. `keptInFile` is
    // not added, because this tool was not left out.
    if (IsSharedNumber(problem)) {
        const bool alike = problem.refusal.holder->GetCutterName() == problem.tool->GetCutterName();
        return tlGUI::FormatTranslated(
            "The tool file holds two different cutters under tool number {}: {} and {}. Both are kept; give "
            "one of them another number in the tool list.",
            {std::to_wstring(problem.tool->GetToolNumber()), Describe(*problem.refusal.holder, alike),
             Describe(*problem.tool, alike)});
    }
    // A taken number with a known holder was answered above, so what `ToolRefusalMessage` says
    // here concerns the taper angle or the cutter's measures.
    return ToolRefusalMessage(*problem.tool, problem.refusal) + L" " + keptInFile;
}

} // namespace

std::wstring ToolLoadReport(const std::vector<ToolLoadProblem>& problems)
{
    // A tool file may hold thousands of entries the list cannot take: the
    // report names the first few and counts the rest.
    std::vector<std::wstring> paragraphs;
    size_t moreLeftOut = 0;
    size_t moreShared = 0;
    for (size_t i = 0; i < problems.size(); ++i) {
        // With eight problems, the first five get a paragraph and the other three are only
        // counted, for example two as left out and one as sharing a number.
        if (i < kListedProblems)
            paragraphs.push_back(ProblemParagraph(problems[i]));
        else
            ++(IsSharedNumber(problems[i]) ? moreShared : moreLeftOut);
    }
    std::wstring report = joinFirst(paragraphs, L"\n\n", kListedProblems);
    if (moreLeftOut > 0)
        report +=
            L"\n\n" + tlGUI::FormatTranslated("And {} more entries of the tool file were left out of the "
                                              "tool list; they stay in the tool file as they were.",
                                              {std::to_wstring(moreLeftOut)});
    // Follows the left-out count in the same paragraph when there is one, otherwise starts a
    // paragraph of its own.
    if (moreShared > 0)
        report += (moreLeftOut > 0 ? L" " : L"\n\n") +
                  tlGUI::FormatTranslated("And {} more tools of the tool file carry a tool number another "
                                          "cutter of the file carries; all are kept in the tool list.",
                                          {std::to_wstring(moreShared)});
    return report;
}

std::wstring UnreadableToolFileMessage(const std::wstring& file, const std::wstring& keptAs,
                                       bool defaultTools)
{
    const std::wstring unread =
        defaultTools
            ? tlGUI::FormatTranslated("The tool file \"{}\" could not be read as a list of tools, so "
                                      "the tool list starts with the default tools.",
                                      {file})
            : tlGUI::FormatTranslated("The tool file \"{}\" could not be read as a list of tools, so "
                                      "the tool list starts without its tools.",
                                      {file});
    // Only the wording is chosen here. The caller must pass an empty `keptAs` only when saving the
    // tool list is really held off, or the message is untrue.
    if (keptAs.empty())
        return unread + L" " +
               tlGUI::Translate("No copy of it could be written, so changes to the tool list are not saved "
                                "until Tolvane is started again, and the file stays as it is.");
    return unread + L" " + tlGUI::FormatTranslated("Its text was kept in \"{}\".", {keptAs});
}

std::wstring ToolUseLines(const std::vector<ToolUse>& uses, int unit, const std::vector<std::wstring>& setups)
{
    const auto as = static_cast<Dimension::Units>(unit);
    // Converts from the tool's own unit to the requested one, unlike `Describe`: 25.4 mm is given
    // as 1 inch.
    const auto length = [as](const CTool& tool, double value) {
        return Dimension(as, Dimension::Convert(value, static_cast<Dimension::Units>(tool.GetUnits()), as))
            .ToWString(3, true);
    };
    // Two different cutters that read alike get the lengths the description
    // leaves out.
    bool alike = false;
    // One pair that reads alike turns the lengths on for every line, not just for that pair. Uses
    // without a tool take no part.
    for (const ToolUse& a : uses)
        for (const ToolUse& b : uses)
            alike = alike || (a.tool && b.tool && !a.tool->IsSameCutter(*b.tool) &&
                              a.tool->GetDescription(unit) == b.tool->GetDescription(unit));
    // A flip job's operations have one name in both setups.
    const bool namedBySetup =
        setups.size() == uses.size() &&
        std::adjacent_find(setups.begin(), setups.end(), std::not_equal_to<>()) != setups.end();
    std::wstring lines;
    for (std::size_t i = 0; i < uses.size(); ++i) {
        const ToolUse& use = uses[i];
        // Skipped inside the loop rather than filtered out beforehand, because `i` also indexes
        // `setups` and the two lists must stay in step.
        if (!use.tool) continue;
        lines += L"\n    ";
        // Indexing is within bounds because `namedBySetup` requires equal sizes. Comparing
        // neighbours is enough to find a difference: Top, Top, Bottom differs at its second pair,
        // while Top, Top gives no setup names.
        if (namedBySetup) lines += L"\"" + setups[i] + L"\" > ";
        lines += L"\"" + use.operation + L"\": " + use.tool->GetDescription(unit);
        if (alike)
            lines += L" " + tlGUI::FormatTranslated("(flute length {}, shank {})",
                                                    {length(*use.tool, use.tool->GetFluteLength()),
                                                     length(*use.tool, use.tool->GetShaftDiameter())});
    }
    return lines;
}

std::wstring ToolNumberClashMessage(const ToolNumberClash& clash, int unit)
{
    // Each setup once, in order of first appearance: Top, Bottom, Top becomes Top, Bottom. The
    // full `clash.setups` still goes to `ToolUseLines`, which needs one entry per use.
    std::vector<std::wstring> setups;
    for (const std::wstring& setup : clash.setups)
        if (std::find(setups.begin(), setups.end(), setup) == setups.end()) setups.push_back(setup);
    std::wstring named;
    for (std::size_t k = 0; k < setups.size(); ++k) {
        // Three setups read "A", "B" and "C": a comma before the second, the translated "and"
        // before the last. A single setup gets no separator.
        if (k > 0) named += k + 1 == setups.size() ? L" " + tlGUI::Translate("and") + L" " : L", ";
        named += L"\"" + setups[k] + L"\"";
    }
    // Independent flags, so a clash between a drill and a milling tool gets both pieces of advice.
    bool drill = false;
    bool mill = false;
    for (const ToolNumberClash::Use& use : clash.uses) {
        if (!use.tool) continue;
        (use.tool->IsDrill() ? drill : mill) = true;
    }
    std::wstring where;
    if (mill)
        where += L"\n" + tlGUI::Translate("A milling operation's tool number is set in its tool: open the "
                                          "operation, press Select Tool and edit the tool.");
    if (drill)
        where += L"\n" + tlGUI::Translate("A drill's tool number is set in the Select Drills list of "
                                          "Toolpaths > Drilling: delete the drilling operations and run "
                                          "Drilling again.");
    // The operation lines and the advice each begin with their own line break, so their
    // placeholders follow the punctuation directly. Any `unit` other than `Dimension::MM` is
    // labelled as inches.
    return tlGUI::FormatTranslated(
        "Tool number {} is used for different cutters in {}, so the machine would cut with the wrong "
        "one (lengths in {}):{}\n\nGive each cutter its own tool number.{}\n\nNo G-code was written.",
        {std::to_wstring(clash.number), named, std::wstring(unit == Dimension::MM ? L"mm" : L"in"),
         ToolUseLines(clash.uses, unit, clash.setups), where});
}
