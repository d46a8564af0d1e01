/*
 * Formats the text a prompt starts with and reads typed text back into numbers, falling back to
 * the value shown when nothing can be read. Both readers go through NumberPrefix, which brings the
 * text into the form from_chars accepts; LengthPrompt adds the unit's decimals, suffix and bounds.
 * The intended order is For, InitialText, Refusal on the typed text, then Answer, which clamps
 * without telling the user.
 */
#include "controller/PromptText.h"

#include "controller/EntryText.h"
#include "platform/TranslatedText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cwctype>
#include <limits>

#include <fmt/format.h>

namespace {

// The leading run of characters a number may hold, narrowed, with a ','
// taken as the decimal mark and a leading '+' dropped (from_chars refuses
// it).
std::string NumberPrefix(const std::wstring& text)
{
    std::size_t i = 0;
    while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i]))) ++i;
    if (i < text.size() && text[i] == L'+') ++i;
    std::string narrow;
    for (; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c >= 128) break;
        // The text " +2,5 mm" becomes "2.5 mm" here; from_chars then stops at the space and gives
        // 2.5, so trailing characters need no removal.
        narrow.push_back(c == L',' ? '.' : static_cast<char>(c));
    }
    return narrow;
}

} // namespace

std::wstring FormatPromptNumber(double value, int decimals)
{
    const std::string text = fmt::format("{:.{}f}", value, decimals);
    return std::wstring(text.begin(), text.end());
}

double ReadPromptDouble(const std::wstring& text, double shown)
{
    const std::string prefix = NumberPrefix(text);
    double value = 0;
    const auto [end, error] = std::from_chars(prefix.data(), prefix.data() + prefix.size(), value);
    if (error != std::errc() || end == prefix.data()) return shown;
    return value;
}

int32_t ReadPromptLong(const std::wstring& text, int32_t shown)
{
    const std::string prefix = NumberPrefix(text);
    int32_t value = 0;
    const auto [end, error] = std::from_chars(prefix.data(), prefix.data() + prefix.size(), value, 10);
    // Base 10 reading stops at a decimal mark, so "12,7" gives 12. A number such as 3000000000
    // sets the out-of-range error and gives `shown`.
    if (error != std::errc() || end == prefix.data()) return shown;
    return value;
}

LengthPrompt LengthPrompt::For(bool mm, double minMM, double maxMM, double minInch, double maxInch)
{
    LengthPrompt prompt;
    prompt.mm = mm;
    prompt.decimals = mm ? 3 : 4;
    prompt.suffix = mm ? L" (mm)" : L" (in)";
    prompt.lower = mm ? minMM : minInch;
    prompt.upper = mm ? maxMM : maxInch;
    return prompt;
}

double LengthPrompt::Clamp(double value) const
{
    return std::max(std::min(value, upper), lower);
}

std::wstring LengthPrompt::InitialText(double value) const
{
    return FormatPromptNumber(Clamp(value), decimals);
}

double LengthPrompt::Answer(const std::wstring& text, double shown) const
{
    const double read = ReadPromptDouble(text, shown);
    // Equal bounds mean that there is no limit; clamping then would turn every answer into that
    // one value.
    return lower == upper ? read : Clamp(read);
}

std::wstring LengthPrompt::Refusal(const std::wstring& text, const std::wstring& name) const
{
    // Read as the value shown, text without a number would be answered with
    // a range that may well hold it.
    if (!tlGUI::HasLeadingNumber(text)) return tlGUI::NotANumberMessage(name);
    const double value = tlGUI::ParseNumber(text);
    if (lower == upper || !(value < lower || value > upper)) return {};
    // Each bound with the decimals it needs: 0.00025 is not "0.000".
    const auto bound = [this](double value) {
        int places = decimals;
        // With four decimals 0.00025 reads back 0.00005 away from itself, so a fifth place is
        // tried and matches. The cap of six ends the loop for bounds that no short decimal can
        // hold.
        while (places < 6 &&
               std::fabs(tlGUI::ParseNumber(tlGUI::FormatNumberW(value, places)) - value) > 1e-12)
            ++places;
        return tlGUI::FormatNumberW(value, places);
    };
    return tlGUI::FormatTranslated("{} must be between '{}' and '{}'", {name, bound(lower), bound(upper)});
}

std::wstring PromptFieldName(const std::wstring& prompt)
{
    static const std::wstring kEnter = L"Enter ";
    // A search limited to position 0 is a prefix test: "Enter depth" gives "depth", while an
    // "Enter " further on is left alone.
    return prompt.rfind(kEnter, 0) == 0 ? prompt.substr(kEnter.size()) : prompt;
}
