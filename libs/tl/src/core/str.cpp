/*
 * Converts text between UTF-8 and wide strings, trims and lowers it, formats numbers, shortens and
 * joins strings for messages and splits text into lines. The conversion overloads all end in
 * encodeUnits or decodeBytes and differ only in the range they hand over. Neither of the two
 * reports an error: a stray byte or an out-of-range unit becomes '?'. The number formatters share
 * helpers that ignore the sign of the decimal count and remove the minus from a rounded zero.
 */
#include "tl/core/str.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include <cctype>
#include <cstdlib>
#include <cwctype>
#include <istream>
#include <ostream>
#include <regex>

namespace {

// Writes each unit as one to four bytes, chosen by its size. For 0x20AC the three-byte branch
// gives 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C, which is E2 82 AC.
template <typename WideRange>
void encodeUnits(std::string& dst, const WideRange& src)
{
    dst.clear();
    for (wchar_t w : src) {
        // wchar_t is signed on Linux: a negative unit must land in the '?' branch.
        const uint32_t u = static_cast<uint32_t>(w);
        if (u <= 0x7F) {
            dst.push_back(static_cast<char>(u));
        } else if (u <= 0x7FF) {
            dst.push_back(static_cast<char>(0xC0 | (u >> 6)));
            dst.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        } else if (u <= 0xFFFF) {
            dst.push_back(static_cast<char>(0xE0 | (u >> 12)));
            dst.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
            dst.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        } else if (u <= 0x10FFFF) {
            dst.push_back(static_cast<char>(0xF0 | (u >> 18)));
            dst.push_back(static_cast<char>(0x80 | ((u >> 12) & 0x3F)));
            dst.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
            dst.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        } else {
            dst.push_back('?');
        }
    }
}

// acc gathers the payload bits and pending counts the continuation bytes still due. E2 82 AC
// starts with acc 2 and pending 2, moves to 0x82, then to 0x20AC, which is written when pending
// reaches 0.
template <typename ByteRange>
void decodeBytes(std::wstring& dst, const ByteRange& src)
{
    dst.clear();
    // 32 bits so that a four-byte sequence keeps its whole code point.
    uint32_t acc = 0;
    int pending = 0;
    for (char c : src) {
        const uint32_t b = static_cast<unsigned char>(c);
        if (b <= 0x7F) {
            // An ASCII byte cuts an unfinished sequence short but is itself kept: C3 41 decodes to
            // "?A".
            if (pending) {
                dst.push_back(L'?');
                pending = 0;
            }
            dst.push_back(static_cast<wchar_t>(b));
        } else if (b <= 0xBF) {
            if (pending) {
                acc = (acc << 6) | (b & 0x3F);
                if (--pending == 0) dst.push_back(static_cast<wchar_t>(acc));
            } else {
                // A continuation byte with no lead byte before it.
                dst.push_back(L'?');
            }
        } else if (b <= 0xDF) {
            acc = b & 0x1F;
            pending = 1;
        } else if (b <= 0xEF) {
            acc = b & 0x0F;
            pending = 2;
        } else if (b <= 0xF7) {
            acc = b & 0x07;
            pending = 3;
        } else {
            // Bytes from F8 up cannot start a sequence; any unfinished one is dropped along with
            // them.
            dst.push_back(L'?');
            pending = 0;
        }
    }
    // Text that ends inside a sequence gets one '?' for the missing rest.
    if (pending) dst.push_back(L'?');
}

// Zero-terminated arrays walked without a length pass.
template <typename Char>
struct CStringRange
{
    const Char* p;
    struct End
    {};
    struct Iter
    {
        const Char* p;
        Char operator*() const { return *p; }
        Iter& operator++()
        {
            ++p;
            return *this;
        }
        // The sentinel carries no data; the end is found by reading the terminator, so the array
        // must have one.
        bool operator!=(End) const { return *p != Char(0); }
    };
    Iter begin() const { return {p}; }
    End end() const { return {}; }
};

template <typename Char>
CStringRange<Char> cRange(const Char* p)
{
    // Stands in for a null pointer, which is therefore converted as empty text. It is static
    // because the returned range keeps pointing at it.
    static const Char empty[1] = {Char(0)};
    return {p ? p : empty};
}

bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Matches what the pattern "\-0.0+$" finds in a fixed-point text: a '-', a
// '0', any one character but a line end, then only zeros to the end. The
// formatter writes at most one '-' and only in front, so checking the start
// gives the same answer as searching the whole text.
template <typename String>
bool isNegativeZeroText(const String& s)
{
    // The shortest match has four characters, such as "-0.0".
    if (s.size() < 4 || s[0] != '-' || s[1] != '0' || s[2] == '\n' || s[2] == '\r') return false;
    for (size_t i = 3; i < s.size(); ++i)
        if (s[i] != '0') return false;
    return true;
}

int absDecimals(int32_t decimals)
{
    // Negating INT32_MIN would overflow. Other negative counts simply lose their sign, so -2
    // formats like 2.
    if (decimals == INT32_MIN) return INT32_MAX;
    return decimals < 0 ? -decimals : decimals;
}

} // namespace

void utf8Encode(std::string& dst, const std::wstring& src)
{
    encodeUnits(dst, src);
}

void utf8Encode(std::string& dst, const wchar_t* src)
{
    encodeUnits(dst, cRange(src));
}

void utf8Decode(std::wstring& dst, const std::string& src)
{
    decodeBytes(dst, src);
}

void utf8Decode(std::wstring& dst, const char* src)
{
    decodeBytes(dst, cRange(src));
}

std::string toNarrow(const std::wstring& text)
{
    std::string out;
    utf8Encode(out, text);
    return out;
}

std::string toNarrow(const wchar_t* text)
{
    std::string out;
    utf8Encode(out, text);
    return out;
}

std::string toNarrow(const std::string& text)
{
    return text;
}

std::wstring toWide(const std::string& text)
{
    std::wstring out;
    utf8Decode(out, text);
    return out;
}

std::wstring toWide(const char* text)
{
    std::wstring out;
    utf8Decode(out, text);
    return out;
}

std::wstring toWide(const std::wstring& text)
{
    return text;
}

std::ostream& operator<<(std::ostream& out, const std::wstring& text)
{
    return out << toNarrow(text);
}

// Reads one whitespace-delimited word as UTF-8. A failed read empties the text and leaves the
// stream's error state for the caller to test.
std::istream& operator>>(std::istream& in, std::wstring& text)
{
    std::string word;
    if (in >> word)
        utf8Decode(text, word);
    else
        text.clear();
    return in;
}

// Removes ASCII white space only. Bytes of multi-byte UTF-8 characters never match it, so no
// character is cut apart.
void trim(std::string& text)
{
    if (text.empty()) return;
    size_t first = 0;
    while (first < text.size() && isAsciiSpace(text[first])) ++first;
    text.erase(0, first);
    size_t last = text.size();
    while (last > 0 && isAsciiSpace(text[last - 1])) --last;
    text.erase(last);
}

// Unlike the narrow overload, \s follows the locale's classification, so it may remove more than
// the six ASCII characters.
void trim(std::wstring& text)
{
    if (text.empty()) return;
    const std::wregex leading(L"^[\\s\\t]+", std::regex::ECMAScript);
    const std::wregex trailing(L"[\\s\\t]+$", std::regex::ECMAScript);
    text = std::regex_replace(text, leading, L"");
    text = std::regex_replace(text, trailing, L"");
}

std::string trimmed(const std::string& text)
{
    std::string copy = text;
    trim(copy);
    return copy;
}

std::wstring trimmed(const std::wstring& text)
{
    std::wstring copy = text;
    trim(copy);
    return copy;
}

void eraseChar(std::string& text, char c)
{
    std::erase(text, c);
}

// Works byte by byte; in the default C locale only A to Z change.
void toLower(std::string& text)
{
    // Passed as unsigned char: tolower of a negative value other than EOF is undefined.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

void toLower(std::wstring& text)
{
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
}

std::string intToString(int32_t value)
{
    return fmt::format("{}", value);
}

std::string doubleToString(double value, int32_t decimals)
{
    const int p = absDecimals(decimals);
    std::string text = fmt::format("{:.{}f}", value, p);
    // A small negative value can round to zero and keep its sign: -0.004 with 2 decimals gives
    // "-0.00", which is formatted again as "0.00".
    if (isNegativeZeroText(text)) text = fmt::format("{:.{}f}", 0.0, p);
    return text;
}

std::wstring doubleToWString(double value, int32_t decimals)
{
    const int p = absDecimals(decimals);
    std::wstring text = fmt::format(L"{:.{}f}", value, p);
    if (isNegativeZeroText(text)) text = fmt::format(L"{:.{}f}", 0.0, p);
    return text;
}

bool endsWith(const std::string& text, char c)
{
    return !text.empty() && text.back() == c;
}

// The limit counts characters, not bytes, and the ellipsis is added only if text is left over:
// "abcd" is cut after "abc" at limit 3 and returned unchanged at limit 4.
std::string excerptForMessage(std::string_view text, size_t limit)
{
    const auto continuation = [&text](size_t i) {
        return i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
    };
    size_t end = 0;
    for (size_t count = 0; end < text.size(); ++count) {
        if (count == limit) return std::string(text.substr(0, end)) + "\xE2\x80\xA6";
        const unsigned char lead = static_cast<unsigned char>(text[end++]);
        // ASCII and stray continuation bytes count as one character each.
        if (lead < 0xC0) continue;
        // Takes the continuation bytes along with their lead byte, so the cut does not fall inside
        // a valid character. The bound of three matches the longest sequence.
        for (int k = 0; k < 3 && continuation(end); ++k) ++end;
    }
    return std::string(text);
}

std::wstring excerptForMessage(std::wstring_view text, size_t limit)
{
    const auto isHighSurrogate = [](wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; };
    const auto isLowSurrogate = [](wchar_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; };
    size_t end = 0;
    for (size_t count = 0; end < text.size(); ++count) {
        if (count == limit) return std::wstring(text.substr(0, end)) + L"\u2026";
        const wchar_t unit = text[end++];
        // A surrogate pair counts as one character and is kept whole. An unpaired high surrogate
        // counts alone.
        if (isHighSurrogate(unit) && end < text.size() && isLowSurrogate(text[end])) ++end;
    }
    return std::wstring(text);
}

namespace {

// Joins at most the first listed items: "a", "b", "c" with ", " and listed 2 give "a, b". Nothing
// in the result shows that items were left out, and no items or a listed of 0 give empty text.
template <typename Text>
Text joinFirstOf(const std::vector<Text>& items, std::basic_string_view<typename Text::value_type> separator,
                 size_t listed)
{
    Text joined;
    for (size_t i = 0; i < items.size() && i < listed; ++i) {
        if (i > 0) joined += separator;
        joined += items[i];
    }
    return joined;
}

} // namespace

std::string joinFirst(const std::vector<std::string>& items, std::string_view separator, size_t listed)
{
    return joinFirstOf(items, separator, listed);
}

std::wstring joinFirst(const std::vector<std::wstring>& items, std::wstring_view separator, size_t listed)
{
    return joinFirstOf(items, separator, listed);
}

std::vector<std::string> separateIntoLines(const std::string& text)
{
    std::string s = text;
    // Removes every carriage return, so CRLF counts as LF and a lone one vanishes without
    // splitting the line.
    eraseChar(s, '\r');
    std::vector<std::string> lines;
    size_t pos = 0;
    for (;;) {
        const size_t lf = s.find('\n', pos);
        if (lf == std::string::npos) break;
        lines.push_back(s.substr(pos, lf - pos));
        pos = lf + 1;
    }
    // Text after the last line feed is a line only if there is any: "a\n\nb\n" gives "a", "" and
    // "b", with no empty line at the end.
    if (pos < s.size()) lines.push_back(s.substr(pos));
    return lines;
}
