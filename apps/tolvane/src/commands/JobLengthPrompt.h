#pragma once
/// The one-length prompts of the job value commands: the toolpath
/// tolerance and the distance machined around the geometry. Each has its own
/// range per display unit; the two ranges of one prompt are not conversions
/// of each other, and a typed value outside the display unit's range is
/// clamped to its nearest end, not refused.
///
/// Thread rules: `AskJobLength` runs on the user-interface thread; the
/// tables are constant.

#include "controller/Result.h"

#include <functional>

class CTolvane;
class CTolvaneDoc;

struct JobLengthPrompt
{
    const char* message; ///< untranslated prompt text
    double minMM;
    double maxMM;
    double minInch;
    double maxInch;
};

inline constexpr JobLengthPrompt kTolerancePrompt{"Enter Toolpath Tolerance", 0.00025, 0.15, 0.0001, 0.005};
inline constexpr JobLengthPrompt kMarginPrompt{"Enter Distance Around Geometry", 0.002, 50, 0.0001, 2};

/// Refuses with `noFileError` when the document has no geometry; otherwise
/// asks for the length `get` returns (millimetres) in the display unit with
/// `prompt`, and on OK hands the answer in millimetres to `set`, marks every
/// operation for recalculation and redraws the view. Cancelled when the
/// prompt was cancelled.
Result AskJobLength(CTolvane& controller, CTolvaneDoc& doc, const JobLengthPrompt& prompt,
                    const char* noFileError, const std::function<double()>& get,
                    const std::function<void(double)>& set);
