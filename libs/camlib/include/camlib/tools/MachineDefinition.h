#pragma once
/// The record of one CNC router or mill: travels, feed and spindle limits,
/// maker, name and id. Every length and rate is held in millimetres
/// (millimetres per minute for the feed), whatever the display unit.
///
/// Machine files are outside input: `FromJson` passes every number through
/// the clamping setters below, so a stored zero, negative or out-of-range
/// value never reaches the feeds-and-speeds calculation, and it refuses an id
/// that is not a plain id, so a file name built from `uuid` can never leave
/// the machines folder.
///
/// Thread rules: a plain value; one owned by a thread needs no lock. The
/// preset list is built once, thread-safely, by the first `GetMachinePresets`.

#include "tl/core/json_value.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tl {
class Bounds;
}

class MachineDefinition
{
public:
    // Limits applied by the setters. They accept every value the machine
    // dialog accepts in either display unit (its inch limits reach further
    // than its millimetre ones).
    static constexpr double kMinTravelMM = 10.0;
    static constexpr double kMaxTravelMM = 12700.0;
    static constexpr double kMinFeedrateMM = 10.0;
    static constexpr double kMaxFeedrateMM = 25400.0;
    static constexpr double kMinToolDiameterMM = 1.0;
    static constexpr double kMaxToolDiameterMM = 1000.0;
    static constexpr double kMinSpindlePowerWatts = 1.0;
    static constexpr double kMaxSpindlePowerWatts = 11250.0;
    static constexpr int32_t kMinMinRPM = 100;
    static constexpr int32_t kMaxMinRPM = 50000;
    static constexpr int32_t kMinMaxRPM = 100;
    static constexpr int32_t kMaxMaxRPM = 150000;
    static constexpr int32_t kMinRoundRPM = 1;
    static constexpr int32_t kMaxRoundRPM = 5000;

    /// A box larger than a travel by at most this much (inches) still fits,
    /// so that a box read back from single-precision corners or converted
    /// between units fits a machine of exactly its size.
    static constexpr double kFitToleranceInch = 1e-5;

    /// A record with the default values. An empty `seed` gives a new random
    /// id on every call; any other seed gives the same id on every run.
    explicit MachineDefinition(const std::string& seed = std::string());

    /// Always 1: the record holds millimetres.
    int GetUnits() const { return 1; }

    // Chained setters. Each clamps into the limits above; a NaN leaves the
    // field unchanged. The *Inch forms take inches (or inches per minute)
    // and store millimetres.

    /// Travels in millimetres.
    MachineDefinition& SetTravel(double xMM, double yMM, double zMM);
    MachineDefinition& SetTravelInch(double xInch, double yInch, double zInch);
    /// Millimetres per minute.
    MachineDefinition& SetMaxFeedrate(double mmPerMinute);
    MachineDefinition& SetMaxFeedrateInch(double inchPerMinute);
    /// Largest shaft diameter in millimetres.
    MachineDefinition& SetMaxToolDiameter(double mm);
    MachineDefinition& SetMaxToolDiameterInch(double inch);
    /// Watts.
    MachineDefinition& SetSpindlePower(double watts);
    /// Revolutions per minute. The minimum may exceed the maximum.
    MachineDefinition& SetMaxRPM(int32_t rpm);
    MachineDefinition& SetMinRPM(int32_t rpm);
    /// The step computed speeds are rounded to; always at least 1.
    MachineDefinition& SetRoundRPM(int32_t rpm);
    MachineDefinition& SetCompany(const std::string& company);
    MachineDefinition& SetName(const std::string& name);

    /// True when `box` fits the travels on all three axes. `units` is the
    /// unit of the box (0 inch, 1 millimetre). Lengths are compared in inches
    /// with `kFitToleranceInch`, so a box exactly as large as the travels
    /// fits.
    bool FitsTravel(tl::Bounds box, int units) const;

    /// The JSON object of the twelve stored fields (`isPreset` excluded).
    json_value ToJson() const;
    /// Reads the twelve keys, each of its exact JSON kind (doubles must hold
    /// a decimal point, integers none, texts strings). Numbers go through the
    /// setters; a missing or mistyped key, a NaN or an id that is not plain
    /// keeps the field as it was and makes the result false. Every key is
    /// read even after a failure. `isPreset` is never touched.
    bool FromJson(const json_value& json);

    /// True for a text that may name a machine file: 1 to 128 characters,
    /// each an ASCII letter, digit, '-' or '_'.
    static bool IsPlainId(const std::string& id);
    /// The file name of the machine with this id: the id and ".js". Empty
    /// when the id is not plain; never build a path from it then.
    static std::wstring FileNameFor(const std::string& id);
    /// `FileNameFor` of this record's `uuid`.
    std::wstring GetFileName() const { return FileNameFor(uuid); }

    double x = 406.4;               ///< X travel, mm
    double y = 406.4;               ///< Y travel, mm
    double z = 76.2;                ///< Z travel, mm
    double maxFeedrate = 1524.0;    ///< mm per minute
    double maxToolDiameter = 120.0; ///< largest shaft diameter, mm
    double spindlePowerWatts = 750.0;
    int32_t maxRPM = 30000;
    int32_t minRPM = 10000;
    int32_t roundRPM = 500;                  ///< speeds are rounded to multiples of this; > 0
    bool isPreset = false;                   ///< built-in entry; not part of the JSON form
    std::string machineCompany;              ///< UTF-8
    std::string machineName = "NEW MACHINE"; ///< UTF-8
    std::string uuid;
};

/// The built-in machines: 17 entries with reproducible ids, each with
/// `isPreset` set. Built on the first call (thread-safe) and kept until the
/// program ends; call it from the user-interface thread.
std::vector<MachineDefinition>& GetMachinePresets();
