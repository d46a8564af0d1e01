#pragma once
/// The rules the facing and stock-edge preparation dialogs share, without a
/// window: the stepover shown as a percentage of the tool diameter, the
/// reading and checking of the typed values, and the cutting data taken for
/// a picked tool. Both dialogs edit a `StockPassSettings` (millimetres and
/// millimetres per minute) plus one distance of their own.
///
/// Thread rules: plain functions; any thread.

#include "dialogs/EntryFailure.h"

#include "camlib/ops/StockPassOp.h"

#include <array>
#include <memory>
#include <string>

struct FeedsAndSpeeds;
class CTool;
class MachineDefinition;
class Material;

/// The entry fields, in the order of `StockPassTexts`.
enum StockPassField
{
    kPassFeedrate,
    kPassPlungeRate,
    kPassRpm,
    kPassStepoverPercent,
    kPassStepdown,
    kPassDistance,
    kPassMaxDepth
};
using StockPassTexts = std::array<std::wstring, 7>;

/// The stepover as the dialogs show it: percent of the tool diameter,
/// limited to 1..100; 50 without a tool (or with a tool of no diameter).
double StockPassStepoverPercent(const StockPassSettings& settings);

/// Reads the typed texts into `settings` and the dialog's own distance into
/// `distance` (mm). With `report` and no tool: "No tool selected" (no field)
/// and nothing read. Otherwise lengths and rates go from the display unit
/// to mm; the RPM is read as a whole number (tlGUI::ReadWholeNumber: text
/// that is not one leaves `rpm` as it was); the stepover is the tool
/// diameter times the percentage / 100 (kept as it was without a tool).
/// With `report` the texts and values are then checked as the operation
/// dialogs check theirs (OperationRules::FirstRangeFailure), in the order
/// RPM 100..100000, Stepover 1..100 %, Step Down 0..50 mm (0..2 in) under
/// `stepRule` (the operation's rule for its steps), Feedrate 1..10000
/// mm/min (0.1..1000 in/min), Plunge Rate 0..10000 mm/min (0..1000 in/min),
/// the distance 0..200 mm (0..8 in) under `distanceName` (untranslated),
/// Max Depth 0..75 mm (0..3 in). The first refusal is returned.
EntryFailure ReadStockPassEntries(const StockPassTexts& texts, bool isMM, bool report,
                                  const char* distanceName, const LengthRule& stepRule,
                                  StockPassSettings& settings, double& distance);

/// Takes the proposal for a newly picked tool: rates, spindle speed
/// (truncated), step down, and the stepover limited to 1..100 % of the
/// tool's diameter. The tool is `settings.tool`, which must be set.
void ApplyStockPassFeedsAndSpeeds(const FeedsAndSpeeds& proposal, StockPassSettings& settings);
/// What Select Tool gives: `tool` (not empty) becomes `settings.tool`, and
/// the roughing proposal for it on `machine` in `material` is taken
/// (`ApplyStockPassFeedsAndSpeeds`).
void TakeStockPassTool(StockPassSettings& settings, std::shared_ptr<CTool> tool,
                       const MachineDefinition& machine, const Material& material);
