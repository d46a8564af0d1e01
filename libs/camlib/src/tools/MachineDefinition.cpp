/*
 * Holds a machine's limits and identity, moves them to and from JSON, and supplies a built-in list
 * of machines. Lengths are stored in millimetres; the inch setters convert and then call the
 * metric ones, so numbers from JSON and from the preset tables pass through the same clamping.
 * BuildPresets makes base machines from one table and derives variants from another, and
 * GetMachinePresets keeps the finished list for later calls.
 */
#include "camlib/tools/MachineDefinition.h"

#include "camlib/paths/uid.h"
#include "tl/core/dimension.h"
#include "tl/core/str.h"
#include "tl/geometry/Bounds.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

constexpr double kInch = 25.4;

void SetClamped(double& field, double value, double low, double high)
{
    // NaN would pass straight through the comparisons in std::clamp, so it is dropped and the
    // field keeps its old value. Infinities end up at one of the bounds.
    if (std::isnan(value)) return;
    field = std::clamp(value, low, high);
}

void SetClamped(int32_t& field, int32_t value, int32_t low, int32_t high)
{
    field = std::clamp(value, low, high);
}

bool ReadDouble(const json_value& json, const char* key, double& value)
{
    // Reading into a local leaves value untouched on failure, which FromJson relies on for the
    // travels.
    double read = 0.0;
    if (!json.get(key).get_double(read, false)) return false;
    if (std::isnan(read)) return false;
    value = read;
    return true;
}

bool ReadInt(const json_value& json, const char* key, int32_t& value)
{
    return json.get(key).get_int(value, false);
}

} // namespace

MachineDefinition::MachineDefinition(const std::string& seed)
    : uuid(seed.empty() ? MakeUid("") : GenerateUidFrom("", seed.c_str()))
{}

MachineDefinition& MachineDefinition::SetTravel(double xMM, double yMM, double zMM)
{
    SetClamped(x, xMM, kMinTravelMM, kMaxTravelMM);
    SetClamped(y, yMM, kMinTravelMM, kMaxTravelMM);
    SetClamped(z, zMM, kMinTravelMM, kMaxTravelMM);
    return *this;
}

MachineDefinition& MachineDefinition::SetTravelInch(double xInch, double yInch, double zInch)
{
    // Conversion comes before clamping because the limits are in millimetres: 16 inches becomes
    // 406.4 mm and is then clamped.
    return SetTravel(xInch * kInch, yInch * kInch, zInch * kInch);
}

MachineDefinition& MachineDefinition::SetMaxFeedrate(double mmPerMinute)
{
    SetClamped(maxFeedrate, mmPerMinute, kMinFeedrateMM, kMaxFeedrateMM);
    return *this;
}

MachineDefinition& MachineDefinition::SetMaxFeedrateInch(double inchPerMinute)
{
    return SetMaxFeedrate(inchPerMinute * kInch);
}

MachineDefinition& MachineDefinition::SetMaxToolDiameter(double mm)
{
    SetClamped(maxToolDiameter, mm, kMinToolDiameterMM, kMaxToolDiameterMM);
    return *this;
}

MachineDefinition& MachineDefinition::SetMaxToolDiameterInch(double inch)
{
    return SetMaxToolDiameter(inch * kInch);
}

MachineDefinition& MachineDefinition::SetSpindlePower(double watts)
{
    SetClamped(spindlePowerWatts, watts, kMinSpindlePowerWatts, kMaxSpindlePowerWatts);
    return *this;
}

MachineDefinition& MachineDefinition::SetMaxRPM(int32_t rpm)
{
    SetClamped(maxRPM, rpm, kMinMaxRPM, kMaxMaxRPM);
    return *this;
}

MachineDefinition& MachineDefinition::SetMinRPM(int32_t rpm)
{
    SetClamped(minRPM, rpm, kMinMinRPM, kMaxMinRPM);
    return *this;
}

MachineDefinition& MachineDefinition::SetRoundRPM(int32_t rpm)
{
    SetClamped(roundRPM, rpm, kMinRoundRPM, kMaxRoundRPM);
    return *this;
}

MachineDefinition& MachineDefinition::SetCompany(const std::string& company)
{
    machineCompany = company;
    return *this;
}

MachineDefinition& MachineDefinition::SetName(const std::string& name)
{
    machineName = name;
    return *this;
}

bool MachineDefinition::FitsTravel(tl::Bounds box, int units) const
{
    // Only the size counts, axis by axis and without turning the part: a box from X 100 to 500 mm
    // needs 400 mm of travel wherever it sits.
    const Point size = box.GetSize();
    // The cast does not check its input, so units must already be a valid Dimension::Units value.
    const auto boxUnits = static_cast<Dimension::Units>(units);
    const Dimension extent[3] = {Dimension(boxUnits, size.x), Dimension(boxUnits, size.y),
                                 Dimension(boxUnits, size.z)};
    const Dimension travel[3] = {Dimension(Dimension::MM, x), Dimension(Dimension::MM, y),
                                 Dimension(Dimension::MM, z)};
    for (int axis = 0; axis < 3; ++axis) {
        // A NaN extent compares false and so never fits.
        if (!(travel[axis].GetInch() + kFitToleranceInch >= extent[axis].GetInch())) return false;
    }
    return true;
}

json_value MachineDefinition::ToJson() const
{
    // The keys must match those FromJson reads, or a saved machine will not load completely.
    // isPreset is not written.
    json_value json(json_value::object_tag{});
    json["maxToolDiameter"].set_double(maxToolDiameter);
    json["maxFeedrate"].set_double(maxFeedrate);
    json["x"].set_double(x);
    json["y"].set_double(y);
    json["z"].set_double(z);
    json["spindlePowerWatts"].set_double(spindlePowerWatts);
    json["maxRPM"].set_int(maxRPM);
    json["minRPM"].set_int(minRPM);
    json["roundRPM"].set_int(roundRPM);
    json["machineCompany"].set_string(machineCompany);
    json["machineName"].set_string(machineName);
    json["uuid"].set_string(uuid);
    return json;
}

bool MachineDefinition::FromJson(const json_value& json)
{
    // One bad field does not stop the load: the others are still applied, and false means at least
    // one was missing or rejected. An out-of-range number is clamped and still counts as read. A
    // caller that needs all or nothing must load into a copy.
    bool ok = true;

    double value = 0.0;
    if (ReadDouble(json, "maxToolDiameter", value))
        SetMaxToolDiameter(value);
    else
        ok = false;
    if (ReadDouble(json, "maxFeedrate", value))
        SetMaxFeedrate(value);
    else
        ok = false;

    // Starting from the current travels lets a missing axis keep its value when all three are set
    // together.
    double travel[3] = {x, y, z};
    // Filling an array makes all three reads run; chained with &&, the first failure would skip
    // the rest.
    const bool travelRead[3] = {ReadDouble(json, "x", travel[0]), ReadDouble(json, "y", travel[1]),
                                ReadDouble(json, "z", travel[2])};
    SetTravel(travel[0], travel[1], travel[2]);
    ok = ok && travelRead[0] && travelRead[1] && travelRead[2];

    if (ReadDouble(json, "spindlePowerWatts", value))
        SetSpindlePower(value);
    else
        ok = false;

    int32_t rpm = 0;
    if (ReadInt(json, "maxRPM", rpm))
        SetMaxRPM(rpm);
    else
        ok = false;
    if (ReadInt(json, "minRPM", rpm))
        SetMinRPM(rpm);
    else
        ok = false;
    if (ReadInt(json, "roundRPM", rpm))
        SetRoundRPM(rpm);
    else
        ok = false;

    if (!json.get("machineCompany").get_string(machineCompany)) ok = false;
    if (!json.get("machineName").get_string(machineName)) ok = false;

    // The id goes through a local so that one refused by IsPlainId leaves uuid as it was.
    std::string id;
    if (json.get("uuid").get_string(id) && IsPlainId(id))
        uuid = id;
    else
        ok = false;

    return ok;
}

bool MachineDefinition::IsPlainId(const std::string& id)
{
    // FileNameFor turns the id into a file name, so dots, slashes and spaces are refused along
    // with empty and overlong ids.
    if (id.empty() || id.size() > 128) return false;
    // Explicit ranges keep the test independent of the locale, unlike std::isalnum.
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '_';
    });
}

std::wstring MachineDefinition::FileNameFor(const std::string& id)
{
    // An empty name signals a refused id, so callers must check for it; "abc-1" gives "abc-1.js".
    if (!IsPlainId(id)) return std::wstring();
    return toWide(id) + L".js";
}

namespace {

// Rows are filled by position, so the field order must match kBases. roundRPM has no column and
// keeps the value the constructor leaves.
struct PresetRow
{
    const char* seed;
    const char* company;
    const char* name;
    double xInch, yInch, zInch;
    double toolDiameterInch;
    double feedInchPerMinute;
    double watts;
    int32_t maxRPM;
    int32_t minRPM;
};

// A variant copies the entry `baseIndex` rows above it in the list and
// replaces the travels (all three when zInch > 0, else X and Y), and when
// maxRPM > 0 also the speed and power (and the feed when it is > 0).
struct VariantRow
{
    // Index into kBases, counted from 0, so 4 means the Panel Router 4x8. Inserting or moving a
    // base row means renumbering these.
    int baseIndex;
    // Joined to the base's uuid to derive the variant's own, so two variants of one base need
    // different suffixes.
    const char* suffix;
    const char* name;
    double xInch, yInch, zInch;
    int32_t maxRPM;
    double watts;
    double feedInchPerMinute;
};

MachineDefinition MakeBase(const PresetRow& row)
{
    MachineDefinition machine(row.seed);
    machine.SetTravelInch(row.xInch, row.yInch, row.zInch)
        .SetMaxToolDiameterInch(row.toolDiameterInch)
        .SetMaxFeedrateInch(row.feedInchPerMinute)
        .SetSpindlePower(row.watts)
        .SetMaxRPM(row.maxRPM)
        .SetMinRPM(row.minRPM)
        .SetCompany(row.company)
        .SetName(row.name);
    return machine;
}

MachineDefinition MakeVariant(const MachineDefinition& base, const VariantRow& row)
{
    // Whatever the row leaves out, such as shank size, minimum speed and company, comes from the
    // base through this copy.
    MachineDefinition machine(base);
    // The copy still carries the base's uuid, and without a new one both entries would share it.
    machine.uuid = GenerateUidFrom("", (base.uuid + row.suffix).c_str());
    machine.SetName(row.name);
    // machine.z is already in millimetres, so the second case converts only X and Y: the 16x32 row
    // asks for 406.4 by 812.8 mm and keeps the base's Z.
    if (row.zInch > 0.0)
        machine.SetTravelInch(row.xInch, row.yInch, row.zInch);
    else
        machine.SetTravel(row.xInch * kInch, row.yInch * kInch, machine.z);
    if (row.maxRPM > 0) {
        machine.SetMaxRPM(row.maxRPM).SetSpindlePower(row.watts);
        // The Mini Mill Plus has 0 here, so it takes 12000 rpm and 500 W but keeps the base's feed
        // of 40 in/min.
        if (row.feedInchPerMinute > 0.0) machine.SetMaxFeedrateInch(row.feedInchPerMinute);
    }
    return machine;
}

std::vector<MachineDefinition> BuildPresets()
{
    std::vector<MachineDefinition> list;
    // seed, company, name, X, Y, Z (in), shank (in), feed (in/min), W, max, min rpm
    static const PresetRow kBases[] = {
        {"preset-generic-router-16", "Generic", "Desktop Router 16x16", 16, 16, 3, 0.5, 60, 750, 30000,
         10000},
        {"preset-generic-router-24", "Generic", "Desktop Router 24x24", 24, 24, 3.5, 0.5, 100, 800, 30000,
         10000},
        {"preset-generic-router-32", "Generic", "Hobby Router 32x32", 32, 32, 4, 0.5, 150, 1000, 24000, 8000},
        {"preset-generic-router-48", "Generic", "Workshop Router 48x48", 48, 48, 5, 1, 250, 2200, 24000,
         6000},
        {"preset-generic-router-4x8", "Generic", "Panel Router 4x8", 50, 98, 6, 1, 400, 3700, 24000, 6000},
        {"preset-generic-mini-mill", "Generic", "Mini Mill", 8, 4, 4, 0.375, 40, 300, 10000, 1000},
        {"preset-generic-bench-mill", "Generic", "Benchtop Mill", 16, 8, 10, 0.75, 100, 1500, 10000, 200},
        {"preset-generic-engraver", "Generic", "Engraver 12x8", 12, 8, 2, 0.25, 80, 300, 24000, 5000},
        {"preset-generic-gantry-mill", "Generic", "Gantry Mill 24x36", 24, 36, 6, 0.75, 200, 2200, 24000,
         6000},
        {"preset-generic-hobby-mill", "Generic", "Hobby Mill 12x12", 12, 12, 4, 0.5, 60, 500, 12000, 2000},
        {"preset-generic-trim-router", "Generic", "Trim Router Kit", 30, 30, 3, 0.25, 120, 710, 30000, 16000},
    };
    static const VariantRow kVariants[] = {
        {0, "-xl", "Desktop Router 16x32", 16, 32, 0, 0, 0, 0},
        {1, "-spindle", "Desktop Router 24x24 Spindle", 24, 24, 4, 24000, 1500, 150},
        {2, "-xl", "Hobby Router 32x48", 32, 48, 0, 0, 0, 0},
        {4, "-spindle", "Panel Router 5x10", 62, 122, 7, 24000, 5500, 600},
        {5, "-plus", "Mini Mill Plus", 12, 6, 5, 12000, 500, 0},
        {9, "-xl", "Hobby Mill 12x24", 12, 24, 0, 0, 0, 0},
    };

    // Each variant is placed right after its base entry.
    for (int i = 0; i < static_cast<int>(std::size(kBases)); ++i) {
        list.push_back(MakeBase(kBases[i]));
        // A copy rather than a reference, since push_back below may reallocate the list and leave
        // a reference dangling.
        const MachineDefinition base = list.back();
        for (const VariantRow& variant : kVariants) {
            // Scanning the whole table lets a base have several variants or none. The 11 bases and
            // 6 variants give 17 entries, starting 16x16, 16x32, 24x24.
            if (variant.baseIndex == i) list.push_back(MakeVariant(base, variant));
        }
    }
    return list;
}

} // namespace

std::vector<MachineDefinition>& GetMachinePresets()
{
    // Built on first use and handed out by reference, so changes a caller makes are still there on
    // the next call.
    static std::vector<MachineDefinition> presets = BuildPresets();
    // A list that a caller has emptied is filled again.
    if (presets.empty()) presets = BuildPresets();
    // Runs on each call, so entries added by callers since the last one are marked as presets too.
    for (MachineDefinition& machine : presets) machine.isPreset = true;
    return presets;
}
