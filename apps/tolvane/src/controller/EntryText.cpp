/*
 * Turns numbers and lengths into field text and back, and builds the translated refusals for
 * entries out of range. Lengths are held in millimetres and converted only at the edges, where
 * isMM picks the unit for showing, parsing and comparing. Typed text is narrowed to ASCII and
 * handed to the shared number parser, while whole numbers are read by a stricter scanner of their
 * own. The checking functions return an empty text for an entry that passes.
 */
#include "controller/EntryText.h"

#include "platform/TranslatedText.h"

#include "tl/core/num_utils.h"

#include <fmt/format.h>

#include <algorithm>
#include <climits>
#include <regex>

namespace tlGUI {

namespace {

constexpr double kInchPerMM = 0.03937007874015748;

// Copies char by char without decoding, which is right only for ASCII such as the formatted
// numbers passed here.
std::wstring Widen(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

std::wstring RangeMessage(const std::wstring& name, const std::wstring& min, const std::wstring& max)
{
    return FormatTranslated("{} must be between '{}' and '{}'", {name, min, max});
}

std::wstring LengthLimitsMessage(bool isMM, double minMM, double maxMM, double minIn, double maxIn,
                                 const std::wstring& name)
{
    // The same decimals FormatLength uses by default, so a limit reads like the field's own value.
    const int decimals = isMM ? 3 : 4;
    return RangeMessage(name, FormatNumberW(isMM ? minMM : minIn, decimals),
                        FormatNumberW(isMM ? maxMM : maxIn, decimals));
}

// What may stand around the number in a field: what a paste brings along.
bool IsFieldBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\v' || c == L'\f';
}

// Numbers are ASCII; anything else ends the number as any other stray
// character does.
std::string NarrowNumberText(const std::wstring& text)
{
    std::string narrow;
    narrow.reserve(text.size());
    // One character in gives one character out, so a non-ASCII digit or sign becomes '?' and ends
    // the number where it stood.
    for (wchar_t c : text) narrow.push_back(c < 128 ? static_cast<char>(c) : '?');
    return narrow;
}

} // namespace

double SnapToZero(double x)
{
    return (x > -1e-5 && x < 1e-5) ? 0.0 : x;
}

std::string FormatNumber(double value, int decimals)
{
    static const std::regex negativeZero(R"(\-0.0+$)");
    const int n = decimals < 0 ? -decimals : decimals;
    std::string text = fmt::format("{:.{}f}", value, n);
    // Rounding can leave a sign on nothing: -0.0004 with 3 decimals prints as "-0.000", matches,
    // and is formatted again from 0.0. "-0.010" does not match, because a digit other than zero
    // follows.
    if (std::regex_search(text, negativeZero)) text = fmt::format("{:.{}f}", 0.0, n);
    return commaToPoint(std::move(text));
}

std::wstring FormatNumberW(double value, int decimals)
{
    return Widen(FormatNumber(value, decimals));
}

std::string FormatLength(double mm, bool isMM, int decimals)
{
    // Snapped while still in millimetres, so the threshold is the same length in both units; 12.7
    // mm then shows as "0.5000" in inches.
    const double x = SnapToZero(mm);
    const double factor = isMM ? 1.0 : kInchPerMM;
    if (decimals < 0) decimals = isMM ? 3 : 4;
    return FormatNumber(x * factor, decimals);
}

std::string FormatPlainNumber(double value, int decimals)
{
    if (decimals < 0) decimals = 3;
    return commaToPoint(fmt::format("{:.{}f}", SnapToZero(value), decimals));
}

double ParseNumber(const std::wstring& text)
{
    return parseDouble(NarrowNumberText(text));
}

bool HasLeadingNumber(const std::wstring& text)
{
    return hasLeadingNumber(NarrowNumberText(text));
}

double ParseLength(const std::wstring& text, bool isMM)
{
    const double value = ParseNumber(text);
    return isMM ? value : value * 25.4;
}

WholeNumberText ReadWholeNumber(const std::wstring& text, int& value)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsFieldBlank(text[begin])) ++begin;
    while (end > begin && IsFieldBlank(text[end - 1])) --end;
    std::size_t i = begin;
    const bool negative = i < end && text[i] == L'-';
    if (i < end && (text[i] == L'-' || text[i] == L'+')) ++i;
    const std::size_t digits = i;
    // Held as a magnitude one past INT_MAX at most, so that INT_MIN fits.
    constexpr long long kLimit = static_cast<long long>(INT_MAX) + 1;
    long long magnitude = 0;
    // However long the digits run, the cap at 2147483649 keeps the arithmetic inside long long and
    // still marks the number as too large.
    for (; i < end && text[i] >= L'0' && text[i] <= L'9'; ++i)
        magnitude = std::min(magnitude * 10 + (text[i] - L'0'), kLimit + 1);
    // Either there were no digits or something follows them. "12000,5" stops at the comma and is
    // NotWhole, since a number does lead the text; a lone "-" is NoNumber.
    if (i == digits || i != end)
        return HasLeadingNumber(text.substr(begin, end - begin)) ? WholeNumberText::NotWhole
                                                                 : WholeNumberText::NoNumber;
    // The negative side reaches one further: -2147483648 passes, 2147483648 is TooLarge.
    if (magnitude > (negative ? kLimit : kLimit - 1)) return WholeNumberText::TooLarge;
    value = static_cast<int>(negative ? -magnitude : magnitude);
    return WholeNumberText::Whole;
}

bool ParseInt(const std::wstring& text, int& value)
{
    return ReadWholeNumber(text, value) == WholeNumberText::Whole;
}

std::wstring LengthRangeMessage(double mm, bool isMM, double minMM, double maxMM, double minIn, double maxIn,
                                const std::wstring& name)
{
    const double min = isMM ? minMM : minIn;
    const double max = isMM ? maxMM : maxIn;
    // The value is converted but the limits are not: each unit has its own pair, so the inch
    // limits need not be exact conversions of the metric ones.
    const double v = isMM ? mm : mm / 25.4;
    if (!(min > v || v > max)) return {};
    return LengthLimitsMessage(isMM, minMM, maxMM, minIn, maxIn, name);
}

std::wstring LengthEntryMessage(const std::wstring& text, bool isMM, double minMM, double maxMM, double minIn,
                                double maxIn, const std::wstring& name)
{
    if (!HasLeadingNumber(text)) return NotANumberMessage(name);
    return LengthRangeMessage(ParseLength(text, isMM), isMM, minMM, maxMM, minIn, maxIn, name);
}

std::wstring NumberRangeMessage(double value, int decimals, double min, double max, const std::wstring& name)
{
    if (!(value < min || value > max)) return {};
    return RangeMessage(name, FormatNumberW(min, decimals), FormatNumberW(max, decimals));
}

std::wstring IntRangeMessage(int value, int min, int max, const std::wstring& name)
{
    if (!(value < min || value > max)) return {};
    return RangeMessage(name, std::to_wstring(min), std::to_wstring(max));
}

std::wstring IntEntryMessage(const std::wstring& text, int min, int max, const std::wstring& name)
{
    int value = 0;
    switch (ReadWholeNumber(text, value)) {
    case WholeNumberText::Whole:
        return IntRangeMessage(value, min, max, name);
    case WholeNumberText::TooLarge:
        // ReadWholeNumber left `value` at 0 here, and testing that 0 against the range could let
        // the entry pass, so the range is named directly.
        return RangeMessage(name, std::to_wstring(min), std::to_wstring(max));
    case WholeNumberText::NotWhole:
        return FormatTranslated("{} must be a whole number", {name});
    case WholeNumberText::NoNumber:
        break;
    }
    return NotANumberMessage(name);
}

std::wstring NotANumberMessage(const std::wstring& name)
{
    return FormatTranslated("{} must be a number", {name});
}

std::wstring PositiveLengthMessage(double mm, const std::wstring& name)
{
    // Asked as "greater than zero", so NaN is refused along with zero and negative lengths.
    if (mm > 0) return {};
    return FormatTranslated("{} must be greater than zero", {name});
}

std::wstring PositiveLengthLimitMessage(bool isMM, double maxMM, double maxIn, const std::wstring& name)
{
    return FormatTranslated("{} must be greater than zero and at most '{}'",
                            {name, FormatNumberW(isMM ? maxMM : maxIn, isMM ? 3 : 4)});
}

} // namespace tlGUI
