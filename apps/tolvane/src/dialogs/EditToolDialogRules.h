#pragma once
/// The rules of the tool editor (`EditTool`), without a window: the working
/// copy a tool is edited in, the tool kind it opens as, the checks of OK
/// (fixed ranges, narrowed by the current machine's limits) and what OK
/// writes back into the tool. Adding, editing and copying a tool in the tool
/// list all go through these one set of checks.
///
/// Units: the working copy keeps lengths in millimetres and rates in
/// millimetres per minute whatever the dialog shows; `metric` only decides
/// how values are shown, typed and compared with their limits.
/// Thread rules: plain values; any thread (the messages use the translation
/// catalogue, which belongs to the user-interface thread).

#include <limits>
#include <map>
#include <optional>
#include <string>

class CTool;
class MachineDefinition;

/// Items of the editor's tool-type choice.
enum EditToolType : int
{
    kEditEndmill = 0,
    kEditBallMill = 1,
    kEditTaperedEndmill = 2,
    kEditTaperedBallMill = 3,
};

/// The tool being edited.
struct EditToolValues
{
    std::wstring description;
    int toolNumber = 1;
    double overallLength = 0; ///< mm
    double shaftDiameter = 0; ///< mm
    double fluteDiameter = 0; ///< mm, the tool's diameter
    double fluteLength = 0;   ///< mm
    double cornerRadius = 0;  ///< mm
    double taperAngle = 0;    ///< degrees
    int fluteIndex = 1;       ///< number of flutes minus 1; -1 when the choice has no item for it
    double feedrate = 0;      ///< mm/min
    double plungeRate = 0;    ///< mm/min
    int rpm = 0;
    /// Percent of the diameter; none while the tool has no diameter, since a
    /// percentage of 0 is not defined.
    std::optional<double> stepover;
    double stepDown = 0; ///< mm
    bool automatic = true;
    int toolType = kEditEndmill;
    bool metric = true;
};

/// The fields a check can refuse, so the dialog can focus the right one.
enum class EditToolField
{
    ToolNumber,
    FluteDiameter,
    FluteLength,
    ShaftDiameter,
    OverallLength,
    TaperAngle,
    CornerRadius,
    NumFlutes,
    Feedrate,
    PlungeRate,
    RPM,
    Stepover,
    StepDown,
};

struct EditToolRefusal
{
    EditToolField field;
    std::wstring message; ///< translated, ready to show
};

/// The texts of typed fields as OK found them, by field; a field without one
/// here (the flute choice, or every field for a caller with values only) is
/// checked by its value alone.
using EditToolTexts = std::map<EditToolField, std::wstring>;

/// The working copy of `tool`. A flute count outside 1 to 5 gives the
/// index -1 (no item); a tool without a diameter has no stepover percentage.
EditToolValues EditToolValuesFromTool(const CTool& tool);

/// The kind the editor opens `values` as: a ball type when the corner
/// radius is half the diameter (within 1e-6 mm) or more, else an end mill
/// type, which also holds bull-nose tools with their corner radius; tapered
/// when the taper angle is above 0.
int EditToolTypeOf(const EditToolValues& values);

/// True for the types whose corner radius field is typed (the end mills).
bool EditToolTypeHasCornerRadius(int type);
/// True for the tapered types.
bool EditToolTypeIsTapered(int type);
/// The embedded picture of a type, such as "tool_edit_flat.png"; the end
/// mill's for an unknown type.
const char* EditToolTypeImage(int type);

/// Applies the type the user chose: an end mill type starts with a corner
/// radius of 0 (a bull nose is then typed in).
void ChooseEditToolType(EditToolValues& values, int type);

/// What a machine adds to the fixed ranges of the checks: the widest tool
/// it holds and its highest spindle speed. The defaults add nothing.
struct EditToolMachineLimits
{
    double maxToolDiameterMM = std::numeric_limits<double>::infinity();
    int maxRPM = std::numeric_limits<int>::max();
};

/// The limits of `machine` (`maxToolDiameter`, `maxRPM`).
EditToolMachineLimits EditToolLimitsOf(const MachineDefinition& machine);

/// The checks of OK, in the editor's fixed order; the first refusal is
/// returned. Passing checks also settle the values they decide: the overall
/// length grows to the flute length, a straight type has taper angle 0, a
/// ball type the corner radius of half the diameter. With `automatic` set
/// the cutting data are not checked (the spindle speed is then computed
/// within the machine's range, so a stored one out of it harms nothing).
/// `machine` lowers the upper limits of the flute and shaft diameters and of
/// the spindle speed where it is the stricter; the message then names its
/// limit as the range's end. A field whose text `texts` holds is checked by
/// that text first: text without a number is refused with "{} must be a
/// number" (an emptied stepover among them), and the tool number and RPM
/// must be whole numbers (tlGUI::IntEntryMessage: "{} must be a whole
/// number"), so that no such text is answered with a range it may well hold.
std::optional<EditToolRefusal> CheckEditToolValues(EditToolValues& values,
                                                   const EditToolMachineLimits& machine = {},
                                                   const EditToolTexts& texts = {});

/// Writes checked values into `tool`: the unit first, so every millimetre
/// value lands in the tool's new unit, then the rest; the stepover
/// percentage after the new diameter, and only when there is one. In an
/// unchanged unit a length, rate or stepover equal to the tool's own keeps
/// the tool's number exactly (no conversion through millimetres).
void WriteEditToolValues(const EditToolValues& values, CTool& tool);
