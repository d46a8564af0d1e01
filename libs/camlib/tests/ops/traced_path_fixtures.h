#pragma once
// Shared by the tests of the operations that cut along traced net contours:
// a translation hook that lets a test cancel a run when a given progress
// label is looked up.

#include "tl/core/translate.h"

#include <string>
#include <utility>

namespace traced_path_fixtures {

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
