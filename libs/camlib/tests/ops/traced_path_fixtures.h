#pragma once
// Shared by the tests of the operations that cut along traced net contours:
// a narrowed cutter for the gouge check, and a translation hook that lets a
// test cancel a run when a given progress label is looked up.

#include "camlib/dropcutter/drop_cutter.h"
#include "camlib/tools/CTool.h"
#include "tl/core/translate.h"

#include <algorithm>
#include <string>
#include <utility>

namespace traced_path_fixtures {

/// The cutter of `tool` narrowed by `tolerance` all round, sharing its tip.
/// Its resting height on a vertical wall tells a cut into the wall by more
/// than the tolerance, where the tool's own cutter would report any overlap,
/// however small, as the wall's full height. Millimetres.
inline tl::drop_cutter CheckCutter(const CTool& tool, double tolerance)
{
    CTool narrow(tool);
    const double d = tool.GetDiameterMM() - 2.0 * tolerance;
    narrow.SetDiameter(d);
    narrow.SetShaftDiameter(std::max(tool.GetShaftDiameterMM() - 2.0 * tolerance, d));
    if (tool.IsBallMill()) narrow.SetCornerRadius(d / 2.0);
    return narrow.MakeDropCutter(1, 0.0);
}

/// Installs a translation hook for the life of the object; the identity
/// translation comes back when the test ends, also on failure.
struct ScopedTranslation
{
    explicit ScopedTranslation(tl::TranslationHook hook) { tl::SetTranslationHook(std::move(hook)); }
    ~ScopedTranslation() { tl::SetTranslationHook({}); }
    ScopedTranslation(const ScopedTranslation&) = delete;
    ScopedTranslation& operator=(const ScopedTranslation&) = delete;
};

} // namespace traced_path_fixtures
