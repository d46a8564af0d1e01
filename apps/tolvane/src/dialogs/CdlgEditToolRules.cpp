/*
 * Holds the tool editor's arithmetic and checks apart from any window. Values are read from a
 * tool, adjusted by the taper rule during editing, then checked and written back. The check uses
 * the same write function as the final save, on a copy of the tool, so it judges what would be
 * stored. The flute diameter leads: its unit becomes the tool's, and the other lengths of the
 * geometry are converted to it.
 */
#include "dialogs/CdlgEditToolRules.h"

#include "dialogs/EditToolDialogRules.h"
#include "gui/EntryHelpers.h"

#include "camlib/tools/CTool.h"
#include "camlib/tools/MachineDefinition.h"

CdlgEditToolValues CdlgEditToolValuesFromTool(const CTool& tool)
{
    const auto u = static_cast<Dimension::Units>(tool.GetUnits());
    CdlgEditToolValues v;
    v.overallLength = Dimension(u, tool.GetOverallLength());
    v.shaftDiameter = Dimension(u, tool.GetShaftDiameter());
    v.fluteDiameter = Dimension(u, tool.GetDiameter());
    v.fluteLength = Dimension(u, tool.GetFluteLength());
    v.cornerRadius = Dimension(u, tool.GetCornerRadius());
    v.taperAngle = tool.GetTaperAngle();
    v.rpm = static_cast<uint32_t>(tool.GetRPM());
    v.toolNumberText = std::to_wstring(tool.GetToolNumber());
    v.feedrate = tool.GetFeedrate();
    v.plungeRate = tool.GetPlungeRate();
    v.stepover = tool.GetStepover();
    v.depthPerPass = tool.GetDepthPerPass();
    // The ball test comes first, so a tool that passes both tests counts as a ball mill.
    v.toolType = tool.IsBallMill() ? kCdlgBallmill : tool.IsBullMill() ? kCdlgBullmill : kCdlgEndmill;
    return v;
}

bool RecomputeTaper(CdlgEditToolValues& v, TaperField field)
{
    const Dimension::Units u = v.fluteDiameter.GetUnits();
    // From here on R, c, S and L are in the flute diameter's unit; R and S are radii, so results
    // are doubled before they become diameters.
    const double R = v.fluteDiameter.GetVal() / 2;
    const double c = v.toolType == kCdlgBallmill ? R : v.cornerRadius.GetInUnitsOf(v.fluteDiameter);
    const double S = v.shaftDiameter.GetInUnitsOf(v.fluteDiameter) / 2;
    const double L = v.fluteLength.GetInUnitsOf(v.fluteDiameter);
    const double A = v.taperAngle;
    switch (field) {
    case TaperField::ShaftDiameter: {
        // Written as a negation so that a NaN length is refused too.
        if (!(L > 0)) return false;
        const double T = TaperRadiusAtHeight(c, R, A, L);
        // A shank of zero takes the taper's width at the flute's top: radius 0.2 gives diameter
        // 0.4. A wider shank lengthens the flute until the taper meets it, which needs a positive
        // angle.
        if (S == 0)
            v.shaftDiameter = Dimension(u, 2 * T);
        else if (T < S && A > 0)
            v.fluteLength = Dimension(u, TaperHeightAtRadius(c, R, A, S));
        return true;
    }
    case TaperField::FluteLength: {
        const double T = TaperRadiusAtHeight(c, R, A, L);
        // The shank is only widened here, never narrowed.
        if (!(T > S)) return false;
        v.shaftDiameter = Dimension(u, 2 * T);
        return true;
    }
    case TaperField::TaperAngle: {
        if (!(L > 0)) return false;
        const double T = TaperRadiusAtHeight(c, R, A, L);
        // The taper would outgrow the shank, so the flute is cut back to the height where both
        // radii agree.
        if (!(T > S && A > 0)) return false;
        v.fluteLength = Dimension(u, TaperHeightAtRadius(c, R, A, S));
        return true;
    }
    }
    return false;
}

std::optional<EditToolRefusal> CheckCdlgEditToolValues(const CdlgEditToolValues& values, const CTool& tool,
                                                       const MachineDefinition& machine)
{
    CTool written(tool);
    WriteCdlgEditToolValues(values, written);
    EditToolValues checked = EditToolValuesFromTool(written);
    // This dialog keeps the flute count as the tool has it, so the counts
    // the other editor's choice offers do not bind it.
    if (checked.fluteIndex < 0) checked.fluteIndex = 0;
    // The number field is the one field no validator reads: its text tells
    // text without a number, or a number with a fraction, from a number.
    return CheckEditToolValues(checked, EditToolLimitsOf(machine),
                               {{EditToolField::ToolNumber, values.toolNumberText}});
}

int32_t CdlgEditToolNumber(const std::wstring& text)
{
    int number = 0;
    tlGUI::ParseInt(text, number);
    return number;
}

void WriteCdlgEditToolValues(CdlgEditToolValues v, CTool& tool)
{
    // `v` is a copy, so forcing the corner radius leaves the caller's values alone. A ball mill
    // with flute diameter 0.5 gets 0.25.
    if (v.toolType == kCdlgEndmill) v.cornerRadius.SetVal(0);
    if (v.toolType == kCdlgBallmill) v.cornerRadius = v.fluteDiameter / 2;
    const Dimension& flute = v.fluteDiameter;
    tool.SetUnits(flute.GetUnits());
    // With a flute diameter in inches, an overall length of 50.8 mm is stored as 2.
    tool.SetOverallLength(v.overallLength.GetInUnitsOf(flute));
    tool.SetShaftDiameter(v.shaftDiameter.GetInUnitsOf(flute));
    tool.SetDiameter(flute.GetVal());
    tool.SetFluteLength(v.fluteLength.GetInUnitsOf(flute));
    tool.SetCornerRadius(v.cornerRadius.GetInUnitsOf(flute));
    tool.SetToolNumber(CdlgEditToolNumber(v.toolNumberText));
    tool.SetFeedrate(v.feedrate);
    tool.SetPlungeRate(v.plungeRate);
    tool.SetStepover(v.stepover);
    tool.SetDepthPerPass(v.depthPerPass);
    tool.SetTaperAngle(v.taperAngle);
    tool.SetRPM(static_cast<int32_t>(v.rpm));
}
