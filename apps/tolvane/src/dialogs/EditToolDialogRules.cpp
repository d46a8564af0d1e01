#include "dialogs/EditToolDialogRules.h"

#include "gui/EntryHelpers.h"
#include "platform/TranslatedText.h"

#include "camlib/tools/CTool.h"
#include "camlib/tools/MachineDefinition.h"

#include <algorithm>
#include <cmath>

namespace {

// A ball's corner radius read back through millimetres differs from half
// the diameter by rounding only.
constexpr double kBallToleranceMM = 1e-6;

// How far a stepover taken to a percentage of the diameter and back can
// drift, as a fraction of the diameter.
constexpr double kRatioRounding = 1e-12;

std::optional<EditToolRefusal> Refuse(EditToolField field, std::wstring message)
{
    if (message.empty()) return std::nullopt;
    return EditToolRefusal{field, std::move(message)};
}

// The refusal of a field holding a number: "{} must be a number" when its
// text is given and holds none (read as 0, or as no stepover, it would be
// answered with a range as if a number had been typed), else what `range`
// makes of the translated name.
template <typename Range>
std::optional<EditToolRefusal> RefuseNumber(const EditToolTexts& texts, EditToolField field,
                                            const char* label, const Range& range)
{
    const std::wstring name = tlGUI::Translate(label);
    const auto text = texts.find(field);
    if (text != texts.end() && !tlGUI::HasLeadingNumber(text->second))
        return Refuse(field, tlGUI::NotANumberMessage(name));
    return Refuse(field, range(name));
}

// The refusal of a whole-number field: by its text when given, so that
// 12000.5 is not taken for 12000, else by its value.
std::optional<EditToolRefusal> RefuseWholeNumber(const EditToolTexts& texts, EditToolField field,
                                                 const char* label, int value, int min, int max)
{
    const std::wstring name = tlGUI::Translate(label);
    const auto text = texts.find(field);
    if (text != texts.end()) return Refuse(field, tlGUI::IntEntryMessage(text->second, min, max, name));
    return Refuse(field, tlGUI::IntRangeMessage(value, min, max, name));
}

} // namespace

EditToolValues EditToolValuesFromTool(const CTool& tool)
{
    EditToolValues v;
    v.description = tool.GetUserDescription();
    v.toolNumber = tool.GetToolNumber();
    v.overallLength = tool.GetOverallLengthMM();
    v.shaftDiameter = tool.GetShaftDiameterMM();
    v.fluteDiameter = tool.GetDiameterMM();
    v.fluteLength = tool.GetFluteLengthMM();
    v.cornerRadius = tool.GetCornerRadiusMM();
    v.taperAngle = tool.GetTaperAngle();
    const int flutes = tool.GetNumFlutes();
    v.fluteIndex = flutes >= 1 && flutes <= 5 ? flutes - 1 : -1;
    v.feedrate = tool.GetFeedrate().GetMM();
    v.plungeRate = tool.GetPlungeRate().GetMM();
    v.rpm = tool.GetRPM();
    if (tool.GetDiameter() > 0) v.stepover = tool.GetStepoverPercent();
    v.stepDown = tool.GetDepthPerPass().GetMM();
    v.automatic = tool.GetAutomaticParameters();
    v.metric = tool.GetUnits() == 1;
    v.toolType = EditToolTypeOf(v);
    return v;
}

int EditToolTypeOf(const EditToolValues& values)
{
    const bool ball =
        values.cornerRadius > 0 && values.cornerRadius >= values.fluteDiameter / 2 - kBallToleranceMM;
    const bool tapered = values.taperAngle > 0;
    if (ball) return tapered ? kEditTaperedBallMill : kEditBallMill;
    return tapered ? kEditTaperedEndmill : kEditEndmill;
}

bool EditToolTypeHasCornerRadius(int type)
{
    return type == kEditEndmill || type == kEditTaperedEndmill;
}

bool EditToolTypeIsTapered(int type)
{
    return type == kEditTaperedEndmill || type == kEditTaperedBallMill;
}

const char* EditToolTypeImage(int type)
{
    switch (type) {
    case kEditBallMill:
        return "tool_edit_ball.png";
    case kEditTaperedEndmill:
        return "tool_edit_tapered_flat.png";
    case kEditTaperedBallMill:
        return "tool_edit_tapered_ball.png";
    default:
        return "tool_edit_flat.png";
    }
}

void ChooseEditToolType(EditToolValues& values, int type)
{
    values.toolType = type;
    if (EditToolTypeHasCornerRadius(type)) values.cornerRadius = 0;
}

EditToolMachineLimits EditToolLimitsOf(const MachineDefinition& machine)
{
    return EditToolMachineLimits{machine.maxToolDiameter, machine.maxRPM};
}

std::optional<EditToolRefusal> CheckEditToolValues(EditToolValues& v, const EditToolMachineLimits& machine,
                                                   const EditToolTexts& texts)
{
    using F = EditToolField;
    using tlGUI::LengthRangeMessage;
    using tlGUI::NumberRangeMessage;
    const bool mm = v.metric;
    // A length's range in the display unit, for RefuseNumber.
    const auto length = [mm](double value, double minMM, double maxMM, double minIn, double maxIn) {
        return [=](const std::wstring& name) {
            return LengthRangeMessage(value, mm, minMM, maxMM, minIn, maxIn, name);
        };
    };
    if (auto r = RefuseWholeNumber(texts, F::ToolNumber, "Tool Number", v.toolNumber, 1, 10000)) return r;
    // A diameter range ends at the machine's widest tool where that is the
    // smaller, in either display unit.
    const double widestMM = machine.maxToolDiameterMM;
    const double widestIn = widestMM / 25.4;
    if (auto r = RefuseNumber(
            texts, F::FluteDiameter, "Flute Diameter",
            length(v.fluteDiameter, 0.01, std::min(100.0, widestMM), 0.001, std::min(4.0, widestIn))))
        return r;
    if (auto r =
            RefuseNumber(texts, F::FluteLength, "Flute Length", length(v.fluteLength, 0.1, 200, 0.005, 8)))
        return r;
    if (auto r =
            RefuseNumber(texts, F::ShaftDiameter, "Shaft Diameter",
                         length(v.shaftDiameter, 1, std::min(40.0, widestMM), 0.05, std::min(2.0, widestIn))))
        return r;
    // A shorter overall length grows to the flute length; text without a
    // number is refused all the same, not taken for the flute length.
    if (v.fluteLength > v.overallLength) v.overallLength = v.fluteLength;
    if (auto r = RefuseNumber(texts, F::OverallLength, "Overall Length",
                              length(v.overallLength, 0.1, 200, 0.005, 8)))
        return r;
    if (EditToolTypeIsTapered(v.toolType)) {
        if (auto r = RefuseNumber(texts, F::TaperAngle, "Taper Angle", [&v](const std::wstring& name) {
                return NumberRangeMessage(v.taperAngle, 1, 0, CTool::kMaxTaperAngle, name);
            }))
            return r;
    } else {
        v.taperAngle = 0;
    }
    if (EditToolTypeHasCornerRadius(v.toolType)) {
        // A corner radius beyond the tool's radius describes no cutter.
        const double radius = v.fluteDiameter / 2;
        if (auto r = RefuseNumber(texts, F::CornerRadius, "Corner Radius",
                                  length(v.cornerRadius, 0, radius, 0, radius / 25.4)))
            return r;
    } else {
        v.cornerRadius = v.fluteDiameter / 2;
    }
    // The choice offers 1 to 5 flutes; a tool with another count must be
    // given one of them rather than be stored with none.
    if (auto r = Refuse(F::NumFlutes,
                        tlGUI::IntRangeMessage(v.fluteIndex + 1, 1, 5, tlGUI::Translate("Number of Flutes"))))
        return r;
    if (v.automatic) return std::nullopt;
    if (auto r = RefuseNumber(texts, F::Feedrate, "Feedrate", length(v.feedrate, 1, 10000, 0.1, 1000)))
        return r;
    if (auto r = RefuseNumber(texts, F::PlungeRate, "Plunge Rate", length(v.plungeRate, 0, 10000, 0, 1000)))
        return r;
    if (auto r = RefuseWholeNumber(texts, F::RPM, "RPM", v.rpm, 100, std::min(100000, machine.maxRPM)))
        return r;
    // No percentage (none shown for a tool without a diameter, and nothing
    // typed) is below the range.
    if (auto r = RefuseNumber(texts, F::Stepover, "Stepover", [&v](const std::wstring& name) {
            return NumberRangeMessage(v.stepover.value_or(0), 1, 1, 100, name);
        }))
        return r;
    if (auto r = RefuseNumber(texts, F::StepDown, "Step down", length(v.stepDown, 0, 50, 0, 2))) return r;
    return std::nullopt;
}

void WriteEditToolValues(const EditToolValues& v, CTool& tool)
{
    // The working copy holds millimetres, and an inch value does not always
    // come back from them as it was (1/16 in returns as 0.06249999 in, which
    // the list shows as 0.062): a value the edit left as the tool holds it
    // keeps the tool's own number. A new unit restates every value in it.
    const int units = v.metric ? 1 : 0;
    const bool restate = tool.GetUnits() != units;
    tool.SetUnits(units);
    const auto changed = [restate](double held, double edited) { return restate || edited != held; };
    tool.SetToolNumber(v.toolNumber);
    tool.SetUserDescription(v.description);
    if (changed(tool.GetOverallLengthMM(), v.overallLength)) tool.SetOverallLengthMM(v.overallLength);
    if (changed(tool.GetShaftDiameterMM(), v.shaftDiameter)) tool.SetShaftDiameterMM(v.shaftDiameter);
    if (changed(tool.GetDiameterMM(), v.fluteDiameter)) tool.SetDiameterMM(v.fluteDiameter);
    if (changed(tool.GetFluteLengthMM(), v.fluteLength)) tool.SetFluteLengthMM(v.fluteLength);
    if (changed(tool.GetCornerRadiusMM(), v.cornerRadius)) tool.SetCornerRadiusMM(v.cornerRadius);
    tool.SetTaperAngle(v.taperAngle);
    if (v.fluteIndex >= 0 && v.fluteIndex <= 4) tool.SetNumFlutes(v.fluteIndex + 1);
    if (changed(tool.GetFeedrate().GetMM(), v.feedrate)) tool.SetFeedrate(Dimension::FromMM(v.feedrate));
    if (changed(tool.GetPlungeRate().GetMM(), v.plungeRate))
        tool.SetPlungeRate(Dimension::FromMM(v.plungeRate));
    tool.SetRPM(v.rpm);
    if (v.stepover && tool.GetDiameter() > 0) {
        // The percentage is a ratio, so the tool's own percentage gives its
        // stepover back only to within a rounding; where it gives that
        // stepover, the tool keeps its own.
        CTool given(tool);
        given.SetStepoverPercent(*v.stepover);
        const double shift = std::abs(given.GetStepover().GetVal() - tool.GetStepover().GetVal());
        if (restate || shift > kRatioRounding * tool.GetDiameter()) tool.SetStepover(given.GetStepover());
    }
    if (changed(tool.GetDepthPerPass().GetMM(), v.stepDown))
        tool.SetDepthPerPass(Dimension::FromMM(v.stepDown));
    tool.SetAutomaticParameters(v.automatic);
}
