#pragma once
/// What every operation dialog built from a layout shares, without a window:
/// the values the command and the dialog exchange (lengths in millimetres,
/// rates in millimetres per minute, whatever the display unit), the stepover
/// shown as a percentage of the tool diameter, and the ordered range checks
/// run when OK is pressed. A check refuses what the operation's setter would
/// leave unstored as well, and text that holds no number, so that OK never
/// closes the dialog over a value the operation silently drops.
///
/// Thread rules: plain values and functions; any thread (the messages are
/// translated, so build them on the user-interface thread).

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class CMachineOp;
class CTool;
struct FeedsAndSpeeds;
struct LengthRule;

/// The values every operation dialog shows.
struct OperationValues
{
    /// The tool while the dialog is open; empty means none.
    std::shared_ptr<CTool> tool;
    double feedrate = 0.0;   ///< mm per minute
    double plungerate = 0.0; ///< mm per minute
    int rpm = 0;             ///< revolutions per minute
    /// Lengths are shown in millimetres (else inches).
    bool displayMM = true;
};

namespace OperationRules {

/// The stepover shown: `stepoverMM` as a percentage of the diameter of
/// `tool`, clamped to [`minPercent`, 100]; `defaultPercent` when there is no
/// tool or its diameter is not above zero.
double StepoverPercent(double stepoverMM, const std::shared_ptr<CTool>& tool, double defaultPercent,
                       double minPercent = 1.0);
/// The stepover stored: the diameter of `tool` in mm times `percent` / 100.
double StepoverFromPercent(const CTool& tool, double percent);

/// The tool, rates and rpm of `op` (rates in mm per minute).
void FillCommon(CMachineOp& op, OperationValues& values);
/// Applies the tool, then the feed rate, plunge rate and rpm: setting the
/// tool copies the tool's own rpm, which the dialog's rpm then replaces.
void ApplyCommon(const OperationValues& values, CMachineOp& op);
/// A calculation's feed rate, plunge rate and rpm (truncated toward zero).
void TakeCalculatedRates(const FeedsAndSpeeds& calculated, OperationValues& values);
void TakeCalculatedRates(const FeedsAndSpeeds& calculated, CMachineOp& op);

/// One range check of the OK button.
struct RangeEntry
{
    enum class Kind
    {
        Int,    ///< compared as an integer
        Length, ///< a length or rate in mm, compared in the display unit
        Number, ///< a plain number, the limits shown with `decimals`
    };
    /// The name of the field in the layout; the shared checks carry the
    /// operation dialogs' names, which a dialog finding its fields by
    /// another key ignores.
    const char* control;
    const char* name; ///< the field's name in the message, untranslated
    Kind kind;
    double value; ///< mm for lengths
    double min;   ///< mm for lengths
    double max;
    double minInch = 0.0; ///< lengths only
    double maxInch = 0.0;
    int decimals = 1; ///< plain numbers only
    /// Lengths only: the rule of the operation's setter the value goes to
    /// (a static member of the operation's class); null when the range is
    /// all the setter asks.
    const LengthRule* rule = nullptr;
};

/// The checks every kind shares, with their limits (rates in mm per minute).
RangeEntry RpmRange(int rpm);
RangeEntry RpmRange(const OperationValues& values);
RangeEntry FeedrateRange(double feedrate);
RangeEntry FeedrateRange(const OperationValues& values);
RangeEntry PlungeRateRange(double plungerate);
RangeEntry PlungeRateRange(const OperationValues& values);
RangeEntry StepoverRange(double stepoverPercent);
/// The "Step Down" field ("idDepthPerPass", 0 to 50 mm or 0 to 2 in) whose
/// value goes to a setter storing under `rule`.
RangeEntry StepdownRange(double stepdown, const LengthRule& rule);

/// The refusal of a length `rule` does not keep, "{} must be greater than
/// zero" (what a rule refuses within a dialog's range); empty when kept.
std::wstring RuleMessage(const LengthRule& rule, double mm, const std::wstring& name);

/// The first failing check of `entries` in order, as its index and its
/// message; nothing when all pass. Limits are inclusive. Each entry's checks,
/// in order: its field's text, when `texts` (one per entry) is given, must
/// hold a number, else "{} must be a number"; for `Kind::Int` the text must
/// be a whole number (tlGUI::IntEntryMessage: "{} must be a whole number");
/// the value must be within the range, else the range message, except for a
/// length whose lower limit its `rule` refuses (a step down from 0 where the
/// step must be above zero): "{} must be greater than zero" at or below the
/// limit and "{} must be greater than zero and at most '{}'" above the
/// upper one; a length must be one its `rule` keeps, else "{} must be
/// greater than zero".
struct RangeFailure
{
    std::size_t index;
    std::wstring message;
};
std::optional<RangeFailure> FirstRangeFailure(std::span<const RangeEntry> entries, bool isMM,
                                              std::span<const std::wstring> texts = {});

} // namespace OperationRules
