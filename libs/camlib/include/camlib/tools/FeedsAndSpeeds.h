#pragma once
/// Feeds and speeds: proposes spindle speed, feed rate, plunge rate, stepover
/// and depth of cut for a tool on a machine in a material. The solve works in
/// inches, feet per minute and horsepower inside and hands its results out
/// in millimetres.
///
/// Thread rules: pure functions of their arguments; any thread.

#include "tl/core/dimension.h"
#include "tl/core/json_value.h"

#include <memory>

class CTool;
class MachineDefinition;
class Material;

/// The result of the calculation; every field 0 after construction.
struct FeedsAndSpeeds
{
    FeedsAndSpeeds() = default;

    double stepover = 0.0;   ///< mm between passes
    double stepdown = 0.0;   ///< mm depth of cut per pass
    double rpm = 0.0;        ///< spindle speed, a whole number
    double feedrate = 0.0;   ///< mm per minute
    double plungerate = 0.0; ///< mm per minute
    double force = 0.0;      ///< pounds-force of the last iteration
    double deflection = 0.0; ///< mm of tool bending of the last iteration
    double mrr = 0.0;        ///< material removal rate, cubic mm per minute
    double power = 0.0;      ///< watts needed
    double chipload = 0.0;   ///< mm per tooth

    /// A JSON object with every field but `force`, as doubles.
    json_value ToJson() const;
};

/// The solve. `diameter`, `fluteLength`, `width` (radial engagement) and
/// `depthLimit` (largest depth of cut) may be in either unit. Writes every
/// field of `result` and returns true. Returns false with `result` zeroed
/// when the inputs admit no solution: a diameter, flute count, spindle power,
/// material plunge constant or resulting spindle speed that is not above 0,
/// any input that is not a finite number, or a depth search that does not
/// settle (a numerically degenerate tool). A rounding step below 1 leaves
/// the speed unrounded.
bool CalculateFeedsAndSpeeds(FeedsAndSpeeds& result, const MachineDefinition& machine,
                             const Material& material, Dimension diameter, Dimension fluteLength,
                             double flutes, Dimension width, Dimension depthLimit);

// The wrappers: when the tool's automatic flag is set or `always` is true,
// the solve for the tool's diameter, flute length and flute count (a zeroed
// record when it fails); otherwise the tool's own cutting data in
// millimetres with its own spindle speed. `tool` must not be empty.

/// Finishing passes: width 0.75 D, depth limit 0.2 D, stepover 0.2 D.
FeedsAndSpeeds CalculateFinishFeedsAndSpeeds(const MachineDefinition& machine, const Material& material,
                                             std::shared_ptr<CTool> tool, bool always);
/// Roughing and general passes: width 1 D, depth limit 1.5 D, stepover 0.5 D.
FeedsAndSpeeds CalculateFeedsAndSpeedsForTool(const MachineDefinition& machine, const Material& material,
                                              std::shared_ptr<CTool> tool, bool always);
/// The same computation as CalculateFeedsAndSpeedsForTool.
FeedsAndSpeeds CalculateFeedsAndSpeedsWithParams(const MachineDefinition& machine, const Material& material,
                                                 std::shared_ptr<CTool> tool, bool always);
