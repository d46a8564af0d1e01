#pragma once
/// Translation of user-visible texts from below the GUI. The core knows no
/// toolkit: until the application installs its catalogue lookup, a text
/// translates to itself.

#include <functional>
#include <string>

/// Looks a text up in the installed catalogue: narrow UTF-8 in, wide out;
/// the text itself when there is no translation. Any thread may call it.
std::wstring GetTranslatedText(const std::string& text);

namespace tl {

using TranslationHook = std::function<std::wstring(const std::string&)>;

/// Installs the lookup (an empty function restores the identity). Called by
/// the application on the UI thread at start-up, before workers run.
void SetTranslationHook(TranslationHook hook);

} // namespace tl
