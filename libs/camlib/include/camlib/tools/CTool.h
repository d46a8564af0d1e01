#pragma once
/// The cutting tool: a flat, ball or bull-nose end mill, optionally with
/// tapered flanks, together with the cutting data that belong to it.
///
/// Lengths and rates are stored in the tool's own unit (`units`: 0 inch,
/// 1 millimetre); the getters and setters named ...MM work in millimetres.
/// The shape is never stored: it follows from the corner radius (ball mill
/// when it is half the diameter, flat end mill when it is 0, else bull mill,
/// tested in that order).
///
/// Thread rules: a plain value type without locks. Wherever a tool is shared
/// it is held through a std::shared_ptr; a calculation may read a tool on its
/// worker thread while nobody changes it.

#include "camlib/dropcutter/drop_cutter.h"
#include "tl/core/dimension.h"
#include "tl/core/json_value.h"

#include <cstdint>
#include <memory>
#include <string>

class CTool
{
public:
    /// A default tool (not valid: its diameter is 0) in inches, numbered 1,
    /// with 2 flutes, 5000 rpm, feed and plunge rate 5, stepover and depth
    /// per pass 0.01, automatic cutting data and a new id.
    CTool();
    /// Copies every field, the id and the description included.
    CTool(const CTool& other) = default;
    CTool& operator=(const CTool& other) = default;

    /// A new default tool in a shared pointer; it draws a new id.
    static std::shared_ptr<CTool> Create();
    /// A flat inch tool (lengths in inches) with a new id.
    static std::shared_ptr<CTool> MakeInch(int32_t number, double diameter, double fluteLength,
                                           double shaftDiameter, double overallLength, int32_t numFlutes);
    /// As MakeInch, with the corner radius half the diameter (a ball mill).
    static std::shared_ptr<CTool> MakeInchBall(int32_t number, double diameter, double fluteLength,
                                               double shaftDiameter, double overallLength, int32_t numFlutes);
    /// Tool 101: 1/8 inch flat, 1/2 inch flutes, 1 inch long, 2 flutes.
    static std::shared_ptr<CTool> MakeFacingDefault();
    /// Tool 101: 1/8 inch flat, 3/4 inch flutes, 1 inch long, 3 flutes.
    static std::shared_ptr<CTool> MakeFacingDefault3Flute();
    /// Tool 102: 1/8 inch flat, 1/2 inch flutes, 1.25 inch long, 2 flutes,
    /// automatic cutting data.
    static std::shared_ptr<CTool> MakeDefault();
    /// A new shared tool that is a full copy of this one, id included.
    std::shared_ptr<CTool> Clone() const;

    /// Corner radius equal to half the diameter (within 1e-8).
    bool IsBallMill() const;
    /// Corner radius 0 (within 1e-8).
    bool IsFlat() const;
    /// Neither ball nor flat.
    bool IsBullMill() const;
    /// The tool drills: a drilling operation's tool as the setup hands it to
    /// an output. A pointed drill is modelled as a taper from a tiny tip up
    /// to its diameter, which the shaft diameter holds; a flat one as a flat
    /// end mill. Only the description depends on it: it is not stored, takes
    /// no part in `Equals` and is copied with the tool.
    bool IsDrill() const { return drill; }
    void SetDrill(bool isDrill) { drill = isDrill; }
    /// The steepest taper angle in degrees a valid tool may have; the tool
    /// editor's range ends here too, so no tool it accepts is refused later.
    static constexpr double kMaxTaperAngle = 80.0;
    /// The highest tool number a tool read from a file keeps; a higher one
    /// is limited to it (ClampToFileLimits).
    static constexpr int32_t kMaxFileToolNumber = 10000;

    /// False when the diameter is 0 or below, the taper angle is outside
    /// [0, kMaxTaperAngle] degrees, the corner radius, overall length or
    /// shaft diameter is below 0, or any of these is not a finite number.
    bool IsValid() const;
    /// Same tool number, unit and flute count, and diameter, corner radius,
    /// flute length, overall length and taper angle each within 0.0005 (the
    /// stored numbers, without unit conversion). Shaft diameter, cutting data,
    /// id and description take no part.
    bool Equals(const CTool& other) const;
    /// Two lengths in millimetres this close are one size: wider than what
    /// a tool file's rounding does to a number (a few millionths of a
    /// millimetre), far narrower than any size a user types.
    static constexpr double kSameSizeMM = 0.0005;
    /// The same physical cutter, whatever unit each is kept in: diameter,
    /// corner radius, flute length, overall length and shaft diameter each
    /// within kSameSizeMM, taper angle within 0.0005 degrees and the same flute
    /// count. Tool number, unit, cutting data, id and description take no
    /// part. Two tools under one number must be the same cutter: the machine
    /// knows a tool by its number alone.
    bool IsSameCutter(const CTool& other) const;

    int32_t GetToolNumber() const { return toolNumber; }
    double GetDiameter() const { return diameter; }
    double GetCornerRadius() const { return cornerRadius; }
    double GetFluteLength() const { return fluteLength; }
    double GetOverallLength() const { return overallLength; }
    double GetShaftDiameter() const { return shaftDiameter; }
    /// Degrees between flank and axis; 0 for a straight tool.
    double GetTaperAngle() const { return taperAngle; }
    int32_t GetNumFlutes() const { return numFlutes; }
    int32_t GetRPM() const { return rpm; }
    /// 0 inch, 1 millimetre.
    int32_t GetUnits() const { return units; }
    bool GetAutomaticParameters() const { return automaticParameters; }
    std::string GetUuid() const { return uuid; }
    /// The user's free text.
    std::wstring GetUserDescription() const { return description; }

    // The lengths in millimetres (times 25.4 for an inch tool).
    double GetDiameterMM() const;
    double GetCornerRadiusMM() const;
    double GetFluteLengthMM() const;
    double GetOverallLengthMM() const;
    double GetShaftDiameterMM() const;
    /// The diameter in `unit` (0 inch, 1 millimetre).
    double GetDiameterIn(int32_t unit) const;

    // Cutting data as lengths in the tool's unit (rates per minute).
    Dimension GetFeedrate() const;
    Dimension GetPlungeRate() const;
    Dimension GetStepover() const;
    Dimension GetDepthPerPass() const;
    /// Stepover as a percentage of the diameter; 0 while the diameter is 0.
    double GetStepoverPercent() const;

    // Store the number as given in the tool's unit; always true.
    bool SetDiameter(double value);
    bool SetCornerRadius(double value);
    bool SetFluteLength(double value);
    bool SetOverallLength(double value);
    bool SetShaftDiameter(double value);
    bool SetTaperAngle(double degrees);
    void SetNumFlutes(int32_t flutes) { numFlutes = flutes; }
    void SetAutomaticParameters(bool automatic) { automaticParameters = automatic; }
    void SetUserDescription(const std::wstring& text) { description = text; }
    /// Changes the unit code only: the stored numbers are read in the new
    /// unit from then on, not converted.
    void SetUnits(int32_t unitCode) { units = unitCode; }
    /// SetUnits(1) when `metric`, else SetUnits(0).
    void SetMetric(bool metric) { SetUnits(metric ? 1 : 0); }
    /// Stores max(n, 0).
    void SetToolNumber(int32_t n);
    /// Stores max(n, 0).
    void SetRPM(int32_t n);

    // Store a millimetre value in the tool's unit.
    void SetDiameterMM(double mm);
    void SetCornerRadiusMM(double mm);
    void SetFluteLengthMM(double mm);
    void SetOverallLengthMM(double mm);
    void SetShaftDiameterMM(double mm);

    // Store a length or rate of any unit in the tool's unit.
    void SetFeedrate(const Dimension& value);
    void SetPlungeRate(const Dimension& value);
    void SetStepover(const Dimension& value);
    void SetDepthPerPass(const Dimension& value);
    /// Stepover = diameter × p / 100 with p limited to [0.1, 100] (a value
    /// that is not a number counts as 0.1).
    void SetStepoverPercent(double percent);

    /// The tool-change text of the post-processor output, never translated,
    /// with every length in `unit` (0 inch, 1 millimetre: the program's, so
    /// that it reads in the unit the program's numbers are in) and no unit
    /// written, such as "End Mill Diameter=0.125, Length=1.250, Index=102".
    /// A drill reads "Drill Diameter=8.000, Point Angle=118, Length=...,
    /// Index=..." with the larger of diameter and shaft diameter and twice
    /// the taper angle (180 for a flat drill). The refusal of a program
    /// whose tool numbers clash describes its cutters by the same text.
    std::wstring GetDescription(int32_t unit) const;
    /// The label of dialogs and commands: the translated "Ball", "End" or
    /// "Bull", the diameter with its unit (and the corner radius of a bull
    /// mill), then ", #" and the tool number.
    std::wstring GetShortName() const;
    /// The translated "Ball Mill", "End Mill" or "Bull Mill".
    std::wstring GetTypeName() const;
    /// The type name and the diameter in the tool's own unit with 3 decimals,
    /// as the tool list shows them ("End Mill 6.000 mm"), followed by the
    /// taper angle for a tapered tool; messages tell cutters apart by it.
    std::wstring GetCutterName() const;
    /// The cutter-location line "TOOL/MILL,D,R,L,A" in `unit` (0 inch,
    /// 1 millimetre) with '.' as decimal mark whatever the locale.
    std::string GetCLRecord(int32_t unit) const;

    /// The tool as a JSON object; lengths in millimetres, rates in
    /// millimetres per minute, "displayInch" for the tool's unit.
    json_value ToJson() const;
    /// Fills the tool from the form of ToJson. False, leaving the numbers,
    /// unit, flag and id unchanged, when a required member is missing or
    /// unreadable, a number is not finite or the diameter is not above 0.
    /// Values outside the ranges of a tool file are clamped into them (see
    /// ClampToFileLimits; a tool number beyond 2147483647, which the member
    /// cannot hold, is limited as any above kMaxFileToolNumber), then an inch
    /// tool's numbers are rounded to seven decimals of an inch, so that the
    /// tool writes the same file again. A corner radius within the file's
    /// six decimals of half the diameter makes a ball mill. "description" is
    /// taken whenever present.
    bool FromJson(const json_value& value);
    /// Whether the "toolNumber" of the stored form `value` is a number
    /// beyond 2147483647, which FromJson limits.
    static bool IsToolNumberBeyondRange(const json_value& value);
    /// The older form: lengths and rates in the tool's unit, "isInch", no
    /// flute count and no id.
    json_value ToLegacyJson() const;
    /// Reads the older form, with the same checks and limits as FromJson;
    /// the flute count and the id are kept.
    bool FromLegacyJson(const json_value& value);

    /// Brings a tool read from a file into the ranges a tool file may hold,
    /// compared in millimetres: diameter 0.01 to 100, corner radius 0 to half
    /// the diameter, taper angle 0 to 89.9 degrees, 1 to 5 flutes, flute and
    /// overall length 0 to 200, tool number 1 to 10000, feed and plunge rate
    /// 1 to 10000 per minute, depth per pass 0.01 to 100, stepover 0.1 % to
    /// 100 % of the diameter, 100 to 100000 rpm. Values inside keep their
    /// exact bits. False, changing nothing, when a number is not finite or
    /// the diameter is not above 0: such a tool cannot be repaired.
    bool ClampToFileLimits();

    /// The drop-cutter model of this tool in `unit` (0 inch, 1 millimetre),
    /// grown by `offset` (stock to leave, in `unit`). Heights from the tip.
    tl::drop_cutter MakeDropCutter(int32_t unit, double offset) const;

private:
    Dimension::Units Unit() const { return static_cast<Dimension::Units>(units); }
    /// Millimetres per unit of the stored values (25.4 or 1), by the JSON rule.
    double JsonFactor() const { return units == Dimension::INCH ? 25.4 : 1.0; }

    int32_t toolNumber = 1;
    double diameter = 0.0;
    double cornerRadius = 0.0;
    double fluteLength = 0.0;
    double overallLength = 0.0;
    double shaftDiameter = 0.0;
    double taperAngle = 0.0;
    int32_t numFlutes = 2;
    int32_t rpm = 5000;
    double feedrate = 5.0;
    double plungerate = 5.0;
    double stepover = 0.01;
    double depthPerPass = 0.01;
    bool automaticParameters = true;
    bool drill = false;
    int32_t units = Dimension::INCH;
    std::string uuid;
    std::wstring description;
};

/// Radius of a flank tapered by `angle` degrees above a corner of radius `c`
/// on a point tip, at height `h` above the tip; 0 unless 0 <= angle < 90.
double PointTaperRadiusAtHeight(double c, double angle, double h);
/// Inverse of PointTaperRadiusAtHeight: the height where the radius is `R`.
double PointTaperHeightAtRadius(double c, double angle, double R);
/// r0 + h tan(angle); 0 unless 0 < angle < 90.
double StraightTaperRadiusAtHeight(double r0, double angle, double h);
/// Height at which a straight flank starting at radius r0 reaches radius R;
/// 0 unless 0 <= angle < 90.
double TaperInsetAtHeight(double r0, double angle, double R);
/// Radius of the flank of a tool with tip radius `r` and corner radius `c`
/// at height `h`; 0 unless 0 <= angle < 90.
double TaperRadiusAtHeight(double c, double r, double angle, double h);
/// Inverse of TaperRadiusAtHeight: the height where the flank has radius
/// `R`; 0 unless 0 <= angle < 90. Divides by tan(angle): callers pass an
/// angle above 0.
double TaperHeightAtRadius(double c, double r, double angle, double R);
/// Grows flute radius `T`, tip radius `R` and corner radius `C` in place by
/// the stock to leave `o` (a flat cutter gains the corner radius `o`).
/// Always true.
bool OffsetCutterRadii(double& T, double& R, double& C, double o);
