#pragma once
/// The rules of the code-built tool editor (`CdlgEditTool`), without a
/// window: how a tapered tool's shank, flute length and taper angle follow
/// each other, the checks of OK (those of the tool editor, with the current
/// machine) and what OK writes into the tool.
///
/// Units: every length carries its own unit (`Dimension`); computations
/// take them in the unit of the flute diameter.
/// Thread rules: plain values; any thread (the messages use the translation
/// catalogue, which belongs to the user-interface thread).

#include "dialogs/EditToolDialogRules.h"

#include "tl/core/dimension.h"

#include <cstdint>
#include <optional>
#include <string>

class CTool;
class MachineDefinition;

/// Types of the code-built editor.
enum CdlgEditToolType : int
{
    kCdlgEndmill = 0,
    kCdlgBullmill = 1,
    kCdlgBallmill = 2,
};

/// The values the editor's fields are bound to.
struct CdlgEditToolValues
{
    Dimension overallLength;
    Dimension shaftDiameter;
    Dimension fluteDiameter;
    Dimension fluteLength;
    Dimension cornerRadius;
    double taperAngle = 0; ///< degrees
    std::wstring toolNumberText;
    uint32_t rpm = 0;
    Dimension feedrate;   ///< per minute
    Dimension plungeRate; ///< per minute
    Dimension stepover;
    Dimension depthPerPass;
    int toolType = kCdlgEndmill;
};

/// The tool's values in its own unit and its type (ball, else bull, else
/// end mill).
CdlgEditToolValues CdlgEditToolValuesFromTool(const CTool& tool);

/// Which field a tapered tool's recomputation ran for: the one the user just
/// left.
enum class TaperField
{
    ShaftDiameter,
    FluteLength,
    TaperAngle,
};

/// Recomputes the dependent dimension after the user left `field`: a shank
/// left at 0 takes the width of the flutes at their top; flutes wider than
/// the shank widen the shank (flute length edited) or end where the flank
/// meets it (taper angle edited); a shank wider than a tapered tool's
/// flutes lengthens them to where the flank meets it. True when a value
/// changed or the fields are to be rewritten.
bool RecomputeTaper(CdlgEditToolValues& values, TaperField field);

/// The checks of OK: the tool editor's one set of checks (`CheckEditToolValues`,
/// fixed ranges narrowed by `machine`) on `tool` as these values would write
/// it, so the fields this dialog does not show (flute count, automatic
/// cutting data) are checked as the tool holds them, and the tool number by
/// its text ("Tool Number must be a whole number" for 12.5, "Tool Number
/// must be a number" for text without one). The first refusal, naming its
/// field; `values` stay as typed.
std::optional<EditToolRefusal> CheckCdlgEditToolValues(const CdlgEditToolValues& values, const CTool& tool,
                                                       const MachineDefinition& machine);

/// The tool number of the number field: the whole number it holds, blanks
/// around it ignored (tlGUI::ReadWholeNumber); 0 for any other text, which
/// the checks of OK refuse before it is written.
int32_t CdlgEditToolNumber(const std::wstring& text);

/// Writes the values into `tool` in the flute diameter's unit: a flat end
/// mill gets corner radius 0 and a ball mill half its diameter; the flute
/// count, the automatic flag, the description and the id stay.
void WriteCdlgEditToolValues(CdlgEditToolValues values, CTool& tool);
