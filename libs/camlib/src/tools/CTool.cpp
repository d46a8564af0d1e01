/*
 * Describes a cutter: its sizes, feeds and speeds, the names shown for it, its two JSON forms and
 * the shape used for dropping it onto a surface. Lengths and rates are stored in the tool's own
 * unit, and the members ending in MM convert on the way in or out. Both readers fill a copy, bring
 * it within the file limits and then assign it, so a refused file leaves the stored numbers alone.
 * The kind of mill is not stored but follows from corner radius and diameter. MakeDropCutter turns
 * the sizes into radii with the help of the taper functions at the end.
 */
#include "camlib/tools/CTool.h"

#include "camlib/paths/uid.h"
#include "tl/core/num_utils.h"
#include "tl/core/numeric.h"
#include "tl/core/str.h"
#include "tl/core/translate.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr double kDegToRad = 0.017453292519943295;

// A bare cast: the code must already be one of the Dimension units, as no check is made here.
Dimension::Units AsUnits(int32_t code)
{
    return static_cast<Dimension::Units>(code);
}

bool ReadDouble(const json_value& value, const char* key, double& out)
{
    return value.get(key).get_double(out, true);
}

// Spindle speeds are read as doubles and rounded up; the limits come first so
// that a huge or negative number never reaches the integer conversion.
int32_t RpmFromFile(double rpm)
{
    // 12000.2 becomes 12001, and -5 becomes 100. std::clamp lets NaN through and converting that
    // to an integer is undefined, so both readers refuse NaN before they call this.
    return static_cast<int32_t>(std::ceil(std::clamp(rpm, 100.0, 100000.0)));
}

// The tool number as the file says it; one the member cannot hold (above
// 2147483647, such as an unsigned 3000000000 or digits past 64 bits) as the
// largest it holds, which the file limits bring down as they do any above
// CTool::kMaxFileToolNumber, and one below its range as the smallest.
// Refused, it cost an operation its whole tool; wrapped, it was negative.
bool ReadToolNumber(const json_value& value, int32_t& out)
{
    const json_value& stored = value.get("toolNumber");
    if (stored.get_int(out, true)) return true;
    std::string digits;
    // A number of more than 64 bits is kept as text, so its sign is read from the first character.
    // The file limits later raise the smallest value to 1.
    if (stored.get_big_integer(digits) && digits.front() == '-') {
        out = INT32_MIN;
        return true;
    }
    if (!CTool::IsToolNumberBeyondRange(value)) return false;
    out = INT32_MAX;
    return true;
}

// An inch tool's numbers to seven decimals of an inch. The file keeps
// millimetres to six decimals, finer than a ten-millionth of an inch, so
// these are the numbers that were typed (converted as they stood, a 1/16 in
// flute came back a hair short and the list showed it as "0.062 in"), and a
// number so rounded reads back from the file as itself.
double RoundedInch(double inches)
{
    // 0.06249999 becomes 624999.9, is rounded to 625000 and comes back as 0.0625.
    return std::round(inches * 1e7) / 1e7;
}

} // namespace

CTool::CTool() : uuid(MakeUid("TOOL")) {}

std::shared_ptr<CTool> CTool::Create()
{
    return std::make_shared<CTool>();
}

// The numbers are stored as given, already in inches. The corner radius of 0 makes the tool a flat
// end mill.
std::shared_ptr<CTool> CTool::MakeInch(int32_t number, double diameter, double fluteLength,
                                       double shaftDiameter, double overallLength, int32_t numFlutes)
{
    auto tool = Create();
    tool->SetUnits(Dimension::INCH);
    tool->SetToolNumber(number);
    tool->SetDiameter(diameter);
    tool->SetCornerRadius(0.0);
    tool->SetFluteLength(fluteLength);
    tool->SetShaftDiameter(shaftDiameter);
    tool->SetOverallLength(overallLength);
    tool->SetNumFlutes(numFlutes);
    return tool;
}

std::shared_ptr<CTool> CTool::MakeInchBall(int32_t number, double diameter, double fluteLength,
                                           double shaftDiameter, double overallLength, int32_t numFlutes)
{
    auto tool = MakeInch(number, diameter, fluteLength, shaftDiameter, overallLength, numFlutes);
    // Half the diameter is exactly what IsBallMill looks for, so this one value changes the kind
    // of the tool.
    tool->SetCornerRadius(diameter / 2.0);
    return tool;
}

std::shared_ptr<CTool> CTool::MakeFacingDefault()
{
    return MakeInch(101, 0.125, 0.5, 0.125, 1.0, 2);
}

std::shared_ptr<CTool> CTool::MakeFacingDefault3Flute()
{
    return MakeInch(101, 0.125, 0.75, 0.125, 1.0, 3);
}

std::shared_ptr<CTool> CTool::MakeDefault()
{
    auto tool = MakeInch(102, 0.125, 0.5, 0.125, 1.25, 2);
    tool->SetAutomaticParameters(true);
    return tool;
}

std::shared_ptr<CTool> CTool::Clone() const
{
    return std::make_shared<CTool>(*this);
}

// With a diameter and corner radius of 0 both this and IsFlat hold. The naming functions test for
// a ball first, so such a tool is called a ball mill.
bool CTool::IsBallMill() const
{
    return DOUBLE_EQ(cornerRadius, diameter / 2.0);
}

bool CTool::IsFlat() const
{
    return DOUBLE_EQ(cornerRadius, 0.0);
}

// What is left when the corner is rounded but does not reach half the diameter.
bool CTool::IsBullMill() const
{
    return !IsBallMill() && !IsFlat();
}

// A tool needs a diameter above zero; the other sizes may be zero. The flute length is not tested,
// and a length of 0 is replaced in MakeDropCutter.
bool CTool::IsValid() const
{
    // NaN passes every ordered comparison below, so it is refused first.
    if (!std::isfinite(diameter) || !std::isfinite(taperAngle) || !std::isfinite(cornerRadius) ||
        !std::isfinite(overallLength) || !std::isfinite(shaftDiameter))
        return false;
    if (diameter < 0.0 || DOUBLE_EQ(diameter, 0.0)) return false;
    if (taperAngle < 0.0 || taperAngle > kMaxTaperAngle) return false;
    if (cornerRadius < 0.0 || overallLength < 0.0 || shaftDiameter < 0.0) return false;
    return true;
}

// Compares the stored numbers without converting them, so the units must match too: a 1 inch tool
// and a 25.4 mm tool are different here.
bool CTool::Equals(const CTool& other) const
{
    auto near = [](double a, double b) { return std::fabs(a - b) <= 0.0005; };
    return toolNumber == other.toolNumber && near(diameter, other.diameter) &&
           near(cornerRadius, other.cornerRadius) && near(fluteLength, other.fluteLength) &&
           near(overallLength, other.overallLength) && near(taperAngle, other.taperAngle) &&
           units == other.units && numFlutes == other.numFlutes;
}

// Asks whether two tools cut alike. Sizes are compared in millimetres, so 1 inch and 25.4 mm
// agree, and neither the unit nor the tool number counts.
bool CTool::IsSameCutter(const CTool& other) const
{
    auto near = [](double a, double b) { return std::fabs(a - b) <= kSameSizeMM; };
    return near(GetDiameterMM(), other.GetDiameterMM()) &&
           near(GetCornerRadiusMM(), other.GetCornerRadiusMM()) &&
           near(GetFluteLengthMM(), other.GetFluteLengthMM()) &&
           near(GetOverallLengthMM(), other.GetOverallLengthMM()) &&
           near(GetShaftDiameterMM(), other.GetShaftDiameterMM()) && near(taperAngle, other.taperAngle) &&
           numFlutes == other.numFlutes;
}

double CTool::GetDiameterMM() const
{
    return Dimension(Unit(), diameter).GetMM();
}

double CTool::GetCornerRadiusMM() const
{
    return Dimension(Unit(), cornerRadius).GetMM();
}

double CTool::GetFluteLengthMM() const
{
    return Dimension(Unit(), fluteLength).GetMM();
}

double CTool::GetOverallLengthMM() const
{
    return Dimension(Unit(), overallLength).GetMM();
}

double CTool::GetShaftDiameterMM() const
{
    return Dimension(Unit(), shaftDiameter).GetMM();
}

// A unit code other than Dimension::MM gives inches.
double CTool::GetDiameterIn(int32_t unit) const
{
    return Dimension(Unit(), diameter).Get(unit == Dimension::MM);
}

Dimension CTool::GetFeedrate() const
{
    return Dimension(Unit(), feedrate);
}

Dimension CTool::GetPlungeRate() const
{
    return Dimension(Unit(), plungerate);
}

Dimension CTool::GetStepover() const
{
    return Dimension(Unit(), stepover);
}

Dimension CTool::GetDepthPerPass() const
{
    return Dimension(Unit(), depthPerPass);
}

// The inverse of SetStepoverPercent: a stepover of 2.4 on a diameter of 6 is 40.
double CTool::GetStepoverPercent() const
{
    // A new tool has no diameter yet; the editors show 0 % rather than inf.
    if (DOUBLE_EQ(diameter, 0.0)) return 0.0;
    return stepover / diameter * 100.0;
}

// Takes the tool's own unit, checks nothing and answers true. The corner radius does not follow: a
// ball mill of diameter 6 and radius 3 that is given diameter 8 compares 3 with 4 and is no longer
// a ball mill.
bool CTool::SetDiameter(double value)
{
    diameter = value;
    return true;
}

bool CTool::SetCornerRadius(double value)
{
    cornerRadius = value;
    return true;
}

bool CTool::SetFluteLength(double value)
{
    fluteLength = value;
    return true;
}

bool CTool::SetOverallLength(double value)
{
    overallLength = value;
    return true;
}

bool CTool::SetShaftDiameter(double value)
{
    shaftDiameter = value;
    return true;
}

bool CTool::SetTaperAngle(double degrees)
{
    taperAngle = degrees;
    return true;
}

void CTool::SetToolNumber(int32_t n)
{
    // Negative numbers become 0. The writers cast this member to unsigned, where a negative one
    // would turn into a huge number.
    toolNumber = std::max(n, 0);
}

void CTool::SetRPM(int32_t n)
{
    rpm = std::max(n, 0);
}

// Converts into the tool's own unit, so the unit must be set first; SetUnits decides what the
// stored number means.
void CTool::SetDiameterMM(double mm)
{
    diameter = Dimension::Convert(mm, Dimension::MM, Unit());
}

void CTool::SetCornerRadiusMM(double mm)
{
    cornerRadius = Dimension::Convert(mm, Dimension::MM, Unit());
}

void CTool::SetFluteLengthMM(double mm)
{
    fluteLength = Dimension::Convert(mm, Dimension::MM, Unit());
}

void CTool::SetOverallLengthMM(double mm)
{
    overallLength = Dimension::Convert(mm, Dimension::MM, Unit());
}

void CTool::SetShaftDiameterMM(double mm)
{
    shaftDiameter = Dimension::Convert(mm, Dimension::MM, Unit());
}

// The rate may come in either unit and is stored in that of the tool, like the lengths.
void CTool::SetFeedrate(const Dimension& value)
{
    feedrate = value.Get(units == Dimension::MM);
}

void CTool::SetPlungeRate(const Dimension& value)
{
    plungerate = value.Get(units == Dimension::MM);
}

void CTool::SetStepover(const Dimension& value)
{
    stepover = value.Get(units == Dimension::MM);
}

void CTool::SetDepthPerPass(const Dimension& value)
{
    depthPerPass = value.Get(units == Dimension::MM);
}

void CTool::SetStepoverPercent(double percent)
{
    // Needed before the limits: std::min and std::max with NaN as the first argument give NaN
    // back, and it would end up in the stepover.
    if (std::isnan(percent)) percent = 0.1;
    percent = std::min(percent, 100.0);
    percent = std::max(percent, 0.1);
    // 40 percent of a diameter of 6 stores 2.4. The length is stored, not the percentage, so set
    // the diameter first; changing it later leaves the stepover as it is.
    stepover = diameter * percent / 100.0;
}

// The unit is the one to show the lengths in and may differ from the tool's own. A drill is tested
// for first, since its corner radius would otherwise name it as a mill.
std::wstring CTool::GetDescription(int32_t unit) const
{
    const auto length = [this, unit](double value) {
        return commaToPoint(fmt::format("{:2.3f}", Dimension::Convert(value, Unit(), AsUnits(unit))));
    };
    const std::string d = length(diameter);
    const std::string o = length(overallLength);
    std::string text;
    if (drill) {
        // The operator fits a drill by its size and point, not by the tip
        // the cutter model needs.
        const std::string size = length(std::max(diameter, shaftDiameter));
        // The taper angle is half of the point angle: 59 is shown as 118. No taper means a flat
        // tip, shown as 180.
        const double pointAngle = taperAngle > 0.0 ? roundTo(2.0 * taperAngle, 1) : 180.0;
        text = fmt::format("Drill Diameter={}, Point Angle={}, Length={}, Index={}", size, pointAngle, o,
                           toolNumber);
    } else if (IsBallMill())
        text = fmt::format("Ball End Diameter={}, Length={}, Index={}", d, o, toolNumber);
    else if (IsFlat())
        text = fmt::format("End Mill Diameter={}, Length={}, Index={}", d, o, toolNumber);
    else
        text = fmt::format("Bull Mill Diameter={}, Corner Rad={}, Length={}, Index={}", d,
                           length(cornerRadius), o, toolNumber);
    return toWide(text);
}

std::wstring CTool::GetShortName() const
{
    std::wstring text;
    if (IsBallMill())
        text = GetTranslatedText("Ball");
    else if (IsFlat())
        text = GetTranslatedText("End");
    else
        text = GetTranslatedText("Bull");
    text += L" " + Dimension(Unit(), diameter).ToWString(3, true);
    // For ball and flat mills the corner radius follows from the name and the diameter, so it is
    // shown just for bull mills.
    if (IsBullMill()) text += L", " + Dimension(Unit(), cornerRadius).ToWString(3, true);
    if (toolNumber >= 0) text += toWide(fmt::format(", #{}", toolNumber));
    return text;
}

std::wstring CTool::GetTypeName() const
{
    if (IsBallMill()) return GetTranslatedText("Ball Mill");
    if (IsFlat()) return GetTranslatedText("End Mill");
    return GetTranslatedText("Bull Mill");
}

std::wstring CTool::GetCutterName() const
{
    std::wstring text = GetTypeName() + L" " + Dimension(Unit(), diameter).ToWString(3, true);
    if (IsBullMill()) text += L", " + Dimension(Unit(), cornerRadius).ToWString(3, true);
    if (taperAngle > 0.0) text += L", " + toWide(fmt::format("{:.1f}", taperAngle)) + L"\u00b0";
    return text;
}

// Builds one TOOL/MILL line of diameter, corner radius, flute length and taper angle. In
// millimetres, a 6 mm ball mill with 20 mm flutes and no taper gives
// "TOOL/MILL,6.0000,3.0000,20.0000,0.0".
std::string CTool::GetCLRecord(int32_t unit) const
{
    const double d = Dimension::Convert(diameter, Unit(), AsUnits(unit));
    double l = Dimension::Convert(fluteLength, Unit(), AsUnits(unit));
    const double cr = Dimension::Convert(cornerRadius, Unit(), AsUnits(unit));
    // A flute length of zero is written as 1 in the requested unit, so that the record does not
    // describe a cutter without length.
    if (DOUBLE_EQ(l, 0.0)) l = 1.0;
    // Ball and flat mills use the exact value of their kind, because their stored radius need only
    // be near it.
    const double second = IsBallMill() ? d / 2.0 : (IsFlat() ? 0.0 : cr);
    auto number = [](const char* format, double v) {
        return commaToPoint(fmt::format(fmt::runtime(format), v));
    };
    return "TOOL/MILL," + number("{:2.4f}", d) + "," + number("{:2.4f}", second) + "," +
           number("{:2.4f}", l) + "," + number("{:2.1f}", taperAngle);
}

// Lengths and rates are written in millimetres whatever the tool's unit: a 0.25 inch diameter is
// written as 6.35. The displayInch flag tells FromJson which unit to go back to. The taper angle
// is in degrees and is not scaled.
json_value CTool::ToJson() const
{
    const double f = JsonFactor();
    json_value json(json_value::object_tag{});
    json["displayInch"].set_bool(units == Dimension::INCH);
    json["diameter"].set_double(diameter * f);
    json["cornerRadius"].set_double(cornerRadius * f);
    json["taperAngle"].set_double(taperAngle);
    json["numFlutes"].set_int(numFlutes);
    json["fluteLength"].set_double(fluteLength * f);
    json["shaftDiameter"].set_double(shaftDiameter * f);
    json["overallLength"].set_double(overallLength * f);
    json["toolNumber"].set_uint(static_cast<uint32_t>(toolNumber));
    json["feedrate"].set_double(feedrate * f);
    json["plungerate"].set_double(plungerate * f);
    json["stepover"].set_double(stepover * f);
    json["depthPerPass"].set_double(depthPerPass * f);
    json["rpm"].set_uint(static_cast<uint32_t>(rpm));
    json["uuid"].set_string(uuid);
    json["automaticParameters"].set_bool(automaticParameters);
    json["description"].set_wstring(description);
    return json;
}

// Without a readable displayInch nothing else is read, since the unit decides how the numbers are
// stored. The other required fields are all read before the result is judged.
bool CTool::FromJson(const json_value& value)
{
    bool inch = false;
    if (!value.get("displayInch").get_bool(inch, true)) return false;

    double d = 0, cr = 0, ta = 0, fl = 0, sd = 0, ol = 0, fr = 0, pr = 0, so = 0, dpp = 0, r = 0;
    int32_t nf = 0;
    int32_t tn = 0;
    std::string id;
    bool ok = ReadDouble(value, "diameter", d);
    // The read stands left of the && so that it runs even when an earlier field has failed.
    ok = ReadDouble(value, "cornerRadius", cr) && ok;
    ok = ReadDouble(value, "taperAngle", ta) && ok;
    ok = value.get("numFlutes").get_int(nf, true) && ok;
    ok = ReadDouble(value, "fluteLength", fl) && ok;
    ok = ReadDouble(value, "shaftDiameter", sd) && ok;
    ok = ReadDouble(value, "overallLength", ol) && ok;
    ok = ReadToolNumber(value, tn) && ok;
    ok = ReadDouble(value, "feedrate", fr) && ok;
    ok = ReadDouble(value, "plungerate", pr) && ok;
    ok = ReadDouble(value, "stepover", so) && ok;
    ok = ReadDouble(value, "depthPerPass", dpp) && ok;
    ok = ReadDouble(value, "rpm", r) && ok;
    ok = value.get("uuid").get_string(id) && ok;

    std::wstring text;
    if (value.get("description").get_wstring(text)) description = text;
    bool automatic = false;
    // Optional: when it is missing the flag becomes false and the file is still accepted.
    value.get("automaticParameters").get_bool(automatic, true);

    if (!ok || std::isnan(r)) return false;

    // Starting from a copy of this tool keeps the members that the file does not carry, and lets
    // the checks below refuse the file before the stored numbers change.
    CTool tool(*this);
    tool.units = inch ? Dimension::INCH : Dimension::MM;
    // The file is in millimetres, so an inch tool's 6.35 becomes 0.25 again.
    const auto fromFile = [inch](double v) { return inch ? v / 25.4 : v; };
    tool.diameter = fromFile(d);
    tool.cornerRadius = fromFile(cr);
    tool.fluteLength = fromFile(fl);
    tool.shaftDiameter = fromFile(sd);
    tool.overallLength = fromFile(ol);
    tool.feedrate = fromFile(fr);
    tool.plungerate = fromFile(pr);
    tool.depthPerPass = fromFile(dpp);
    tool.stepover = fromFile(so);
    tool.taperAngle = ta;
    tool.numFlutes = nf;
    tool.toolNumber = tn;
    tool.rpm = RpmFromFile(r);
    tool.automaticParameters = automatic;
    // A uuid of four characters or fewer is ignored and the tool keeps the one it has.
    if (id.size() > 4) tool.uuid = id;
    if (!tool.ClampToFileLimits()) return false;
    // Rounded after the limits, so that a limited or derived number is one
    // the next read gives back: a flute limited to 200 mm was written as
    // 200.000000 and read back as 199.999999.
    if (inch)
        for (double* v :
             {&tool.diameter, &tool.cornerRadius, &tool.fluteLength, &tool.shaftDiameter, &tool.overallLength,
              &tool.feedrate, &tool.plungerate, &tool.depthPerPass, &tool.stepover})
            *v = RoundedInch(*v);
    // A ball mill's corner radius is written to the file's six decimals,
    // which may miss half the diameter by more than the test of a ball mill
    // allows (always for an inch diameter whose seventh decimal is odd): a
    // corner radius the file cannot tell from half the diameter is one.
    constexpr double kFileResolutionMM = 0.501e-6;
    // Flat is tested first so that a zero radius stays zero. For a diameter of 0.1234567 inch,
    // half is 1.56790009 mm but the file holds 1.567900. That is above 1.56790009 less the
    // resolution, so the tool is a ball mill and gets the exact half.
    if (tool.IsFlat())
        tool.cornerRadius = 0.0;
    else if (tool.IsBallMill() || cr >= tool.diameter * tool.JsonFactor() / 2.0 - kFileResolutionMM)
        tool.cornerRadius = tool.diameter / 2.0;
    *this = tool;
    return true;
}

// Tells a number that is too large from one that is missing or malformed, for which it answers
// false: 2147483648 is beyond range, 2147483647 is not.
bool CTool::IsToolNumberBeyondRange(const json_value& value)
{
    const json_value& stored = value.get("toolNumber");
    // Past 64 bits the file's digits are kept as written: the number is
    // beyond range whenever it is not negative.
    std::string digits;
    if (stored.get_big_integer(digits)) return digits.front() != '-';
    double number = 0.0;
    return stored.get_double(number, true) && number > static_cast<double>(INT32_MAX);
}

// Unlike ToJson this writes the numbers in the tool's own unit, with isInch to say which. The
// flute count and the uuid are not written.
json_value CTool::ToLegacyJson() const
{
    json_value json(json_value::object_tag{});
    json["isInch"].set_bool(units == Dimension::INCH);
    json["diameter"].set_double(diameter);
    json["cornerRadius"].set_double(cornerRadius);
    json["taperAngle"].set_double(taperAngle);
    json["fluteLength"].set_double(fluteLength);
    json["shaftDiameter"].set_double(shaftDiameter);
    json["overallLength"].set_double(overallLength);
    json["toolNumber"].set_uint(static_cast<uint32_t>(toolNumber));
    json["feedrate"].set_double(feedrate);
    json["plungerate"].set_double(plungerate);
    json["stepover"].set_double(stepover);
    json["depthPerPass"].set_double(depthPerPass);
    json["rpm"].set_uint(static_cast<uint32_t>(rpm));
    json["automaticParameters"].set_bool(automaticParameters);
    json["description"].set_wstring(description);
    return json;
}

// The numbers are taken in the unit they were written in, so there is no conversion and no
// rounding as in FromJson. Flute count and uuid stay as they are in this tool, except that the
// file limits also apply to the flute count.
bool CTool::FromLegacyJson(const json_value& value)
{
    bool inch = false;
    bool ok = value.get("isInch").get_bool(inch, true);
    double d = 0, cr = 0, ta = 0, fl = 0, sd = 0, ol = 0, fr = 0, pr = 0, so = 0, dpp = 0, r = 0;
    int32_t tn = 0;
    ok = ReadDouble(value, "diameter", d) && ok;
    ok = ReadDouble(value, "cornerRadius", cr) && ok;
    ok = ReadDouble(value, "taperAngle", ta) && ok;
    ok = ReadDouble(value, "fluteLength", fl) && ok;
    ok = ReadDouble(value, "shaftDiameter", sd) && ok;
    ok = ReadDouble(value, "overallLength", ol) && ok;
    ok = ReadToolNumber(value, tn) && ok;
    ok = ReadDouble(value, "feedrate", fr) && ok;
    ok = ReadDouble(value, "plungerate", pr) && ok;
    ok = ReadDouble(value, "stepover", so) && ok;
    ok = ReadDouble(value, "depthPerPass", dpp) && ok;
    ok = ReadDouble(value, "rpm", r) && ok;

    std::wstring text;
    if (value.get("description").get_wstring(text)) description = text;
    bool automatic = false;
    value.get("automaticParameters").get_bool(automatic, true);

    if (!ok || std::isnan(r)) return false;

    CTool tool(*this);
    tool.units = inch ? Dimension::INCH : Dimension::MM;
    tool.diameter = d;
    tool.cornerRadius = cr;
    tool.taperAngle = ta;
    tool.fluteLength = fl;
    tool.shaftDiameter = sd;
    tool.overallLength = ol;
    tool.toolNumber = tn;
    tool.feedrate = fr;
    tool.plungerate = pr;
    tool.stepover = so;
    tool.depthPerPass = dpp;
    tool.rpm = RpmFromFile(r);
    tool.automaticParameters = automatic;
    if (!tool.ClampToFileLimits()) return false;
    // Snaps a nearly flat or nearly ball shaped corner to the exact value, so that later tests of
    // the kind do not depend on the last digits.
    if (tool.IsFlat())
        tool.cornerRadius = 0.0;
    else if (tool.IsBallMill())
        tool.cornerRadius = tool.diameter / 2.0;
    *this = tool;
    return true;
}

// Refuses what no limit can repair, which is a number that is not finite or a diameter that is not
// above zero, and moves the rest into range. Members may already be changed when it is called, so
// the readers run it on a copy.
bool CTool::ClampToFileLimits()
{
    for (double v : {diameter, cornerRadius, fluteLength, overallLength, shaftDiameter, taperAngle, feedrate,
                     plungerate, stepover, depthPerPass})
        if (!std::isfinite(v)) return false;
    if (diameter < 0.0 || DOUBLE_EQ(diameter, 0.0)) return false;

    // Limits are millimetres; a value inside them is left untouched so that
    // an inch tool keeps its exact numbers.
    const double f = JsonFactor();
    // Compares in millimetres but stores in the tool's unit: a 5 inch diameter is 127 mm, above
    // 100, and becomes 100 / 25.4, about 3.937 inches.
    auto limitMM = [f](double& v, double lo, double hi) {
        if (v * f < lo)
            v = lo / f;
        else if (v * f > hi)
            v = hi / f;
    };
    limitMM(diameter, 0.01, 100.0);
    // Must follow the limit on the diameter. A ball mill cut down from 5 to 3.937 inches has its
    // radius cut from 2.5 to half the new diameter and so stays a ball mill.
    cornerRadius = std::clamp(cornerRadius, 0.0, diameter / 2.0);
    // Stops short of 90 degrees, where the tangent has no value and the taper functions answer 0.
    taperAngle = std::clamp(taperAngle, 0.0, 89.9);
    numFlutes = std::clamp(numFlutes, 1, 5);
    limitMM(fluteLength, 0.0, 200.0);
    limitMM(overallLength, 0.0, 200.0);
    // The file limits start at 1, although SetToolNumber accepts 0.
    toolNumber = std::clamp(toolNumber, 1, kMaxFileToolNumber);
    limitMM(feedrate, 1.0, 10000.0);
    limitMM(plungerate, 1.0, 10000.0);
    limitMM(depthPerPass, 0.01, 100.0);
    // Allowed from 0.1 to 100 percent of the diameter; a value in between is not recomputed and
    // keeps its digits. With diameter 10, a stepover of 12 is 120 percent and becomes 10.
    if (stepover < diameter * 0.001 || stepover > diameter) SetStepoverPercent(stepover / diameter * 100.0);
    rpm = std::clamp(rpm, 100, 100000);
    return true;
}

// Converts the sizes to the requested unit and halves the diameters, then passes on the radius at
// the top of the flutes, the cutter radius, the corner radius, the flute length, the shaft radius
// and the offset.
tl::drop_cutter CTool::MakeDropCutter(int32_t unit, double offset) const
{
    const Dimension::Units to = AsUnits(unit);
    double L = Dimension::Convert(fluteLength, Unit(), to);
    double R = Dimension::Convert(diameter, Unit(), to) / 2.0;
    double S = Dimension::Convert(shaftDiameter, Unit(), to) / 2.0;
    double C = Dimension::Convert(cornerRadius, Unit(), to);
    // The shaft is taken to be at least as wide as the cutter, which also covers a tool whose
    // shaft diameter is 0.
    if (R > S) S = R;
    if (IsBallMill()) C = R;
    double T = TaperRadiusAtHeight(C, R, taperAngle, L);
    // The taper ends where it meets the shaft. A flat cutter of radius 3 with a 10 degree taper
    // and 20 of flute would reach 6.53; with a shaft radius of 5 the length becomes 2 / tan(10),
    // about 11.34. Without a taper the radius stays at that of the cutter, which is not above the
    // shaft, so the division by a zero tangent is not reached.
    if (T > S) {
        L = TaperHeightAtRadius(C, R, taperAngle, S);
        T = S;
    }
    // Applied after the taper is worked out, since the taper belongs to the real cutter and not to
    // the enlarged one.
    if (offset != 0.0) OffsetCutterRadii(T, R, C, offset);
    // A cutter needs some height; without a flute length it gets its own diameter, offset
    // included.
    if (L <= 0.0) L = 2.0 * R;
    return tl::drop_cutter(T, R, C, L, S, offset);
}

// Radius at height h of a cone that continues a round tip of radius c. The tip turns into the cone
// at radius c sin(a) and height c (1 - cos(a)), and from there the radius grows by tan(a) per unit
// of height. With c 2, 30 degrees and h 5 that is 1 + 4.732 * 0.577, about 3.73.
double PointTaperRadiusAtHeight(double c, double angle, double h)
{
    if (angle < 0.0 || angle >= 90.0) return 0.0;
    const double a = angle * kDegToRad;
    return c * std::sin(a) + (h - c * (1.0 - std::cos(a))) * std::tan(a);
}

// Solves PointTaperRadiusAtHeight for the height: c 2, 30 degrees and a radius of 3.732 lead back
// to 5.
double PointTaperHeightAtRadius(double c, double angle, double R)
{
    if (angle < 0.0 || angle >= 90.0) return 0.0;
    const double a = angle * kDegToRad;
    return (R - c * std::sin(a)) / std::tan(a) + c * (1.0 - std::cos(a));
}

// A cone without a rounded tip: starting radius 1, 45 degrees and height 4 give 5.
double StraightTaperRadiusAtHeight(double r0, double angle, double h)
{
    if (angle <= 0.0 || angle >= 90.0) return 0.0;
    return r0 + h * std::tan(angle * kDegToRad);
}

// Gives the height at which the straight cone reaches radius R, the reverse of
// StraightTaperRadiusAtHeight: from 1 to 5 at 45 degrees takes 4.
double TaperInsetAtHeight(double r0, double angle, double R)
{
    if (angle < 0.0 || angle >= 90.0) return 0.0;
    return (R - r0) / std::tan(angle * kDegToRad);
}

// The round tip formula with r added. At angle 0 the sine and tangent terms vanish and r remains,
// which is how a cutter without taper gets equal radii at top and bottom.
double TaperRadiusAtHeight(double c, double r, double angle, double h)
{
    if (angle < 0.0 || angle >= 90.0) return 0.0;
    const double a = angle * kDegToRad;
    return r + c * std::sin(a) + (h - c * (1.0 - std::cos(a))) * std::tan(a);
}

// The reverse of TaperRadiusAtHeight: r and the tip's share are taken off before the rest is
// divided by the slope.
double TaperHeightAtRadius(double c, double r, double angle, double R)
{
    if (angle < 0.0 || angle >= 90.0) return 0.0;
    const double a = angle * kDegToRad;
    return (R - r - c * std::sin(a)) / std::tan(a) + c * (1.0 - std::cos(a));
}

// Grows the cutter by o in place and keeps its kind. With radii 3 and o 1, a ball of corner 3 gets
// 4 and corner 4, and a bull mill of corner 1 gets 4 and corner 2. A flat mill gets 4 and corner
// 1, because the offset of a sharp edge is an arc.
bool OffsetCutterRadii(double& T, double& R, double& C, double o)
{
    // The three tests are made before anything is changed; after the additions the old shape could
    // no longer be told from the numbers.
    const bool straight = DOUBLE_EQ(R, T);
    const bool ball = DOUBLE_EQ(C, R);
    const bool flat = DOUBLE_EQ(C, 0.0);
    T += o;
    // Copied from the top radius instead of added to, so that a straight cutter ends with two
    // identical radii.
    R = straight ? T : R + o;
    if (ball)
        C = R;
    else if (flat)
        C = o;
    else
        C += o;
    return true;
}
