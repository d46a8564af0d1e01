/*
 * Looks up translations and fills their "{}" places by plain text replacement. FormatTranslated
 * compares place counts before filling, and the fill follows the order of places, so a translation
 * cannot reorder the values.
 */
#include "platform/TranslatedText.h"

#include <wx/intl.h>
#include <wx/string.h>

namespace tlGUI {

std::wstring Translate(const char* text)
{
    return wxGetTranslation(wxString::FromUTF8(text)).ToStdWstring();
}

std::wstring FillBraces(std::wstring pattern, const std::vector<std::wstring>& values)
{
    std::size_t from = 0;
    for (const std::wstring& value : values) {
        const std::size_t at = pattern.find(L"{}", from);
        if (at == std::wstring::npos) break;
        pattern.replace(at, 2, value);
        // Searching resumes behind the inserted value, so braces inside a value are not filled:
        // "{} of {}" with "{}" and "5" gives "{} of 5".
        from = at + value.size();
    }
    return pattern;
}

std::size_t CountBraces(const std::wstring& pattern)
{
    std::size_t count = 0;
    for (std::size_t at = pattern.find(L"{}"); at != std::wstring::npos; at = pattern.find(L"{}", at + 2))
        ++count;
    return count;
}

std::wstring FormatTranslated(const char* text, const std::vector<std::wstring>& values)
{
    const std::wstring original = wxString::FromUTF8(text).ToStdWstring();
    std::wstring translated = Translate(text);
    if (CountBraces(translated) != CountBraces(original)) translated = original;
    return FillBraces(std::move(translated), values);
}

} // namespace tlGUI
