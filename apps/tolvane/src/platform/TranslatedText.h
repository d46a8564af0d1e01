#pragma once
/// Translated texts with values put into them. A translation is a file
/// someone else wrote: its "{}" places are counted against the original, and
/// a translation whose places differ is not used (the original English text
/// is), so a bad catalogue can neither drop a value nor read one that was
/// never passed. Nothing here reaches printf.
/// GUI thread (the translation lookup reads the toolkit's catalogues).

#include <string>
#include <vector>

namespace tlGUI {

/// The translation of `text` (UTF-8), or `text` itself when there is none.
std::wstring Translate(const char* text);

/// Fills each "{}" of `pattern` in turn with the next value; places past the
/// last value stay as they are and values past the last place are dropped.
std::wstring FillBraces(std::wstring pattern, const std::vector<std::wstring>& values);

/// The number of "{}" places in `pattern`.
std::size_t CountBraces(const std::wstring& pattern);

/// `text` translated and filled with `values`; the original is used when the
/// translation's "{}" places are not as many as the original's.
std::wstring FormatTranslated(const char* text, const std::vector<std::wstring>& values);

} // namespace tlGUI
