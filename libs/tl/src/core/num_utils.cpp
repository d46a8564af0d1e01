/*
 * Converts between numbers and text and offers small helpers for rounding, angles and hex. The
 * parseDouble overloads and hasLeadingNumber share one range parser that accepts a point or a
 * comma as decimal mark and ignores whatever follows the number. The hexToInt overloads likewise
 * share hexRange.
 */
#include "tl/core/num_utils.h"

#include "tl/core/str.h"

#include <fmt/format.h>

#include <climits>
#include <cmath>

namespace {

// A signed 64-bit run holds 18 digits without overflow; further integer
// digits go on in double so that long texts stay defined and close.
constexpr int kExactDigits = 18;

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Wider than the blanks allowed before a number, which are only space and tab: "1e\n3" reads as
// 1000, but "\n5" has no leading number.
bool isExponentSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads sign, digits, fraction and exponent in that order and stops at the first character that
// does not fit: "1,5mm" gives 1.5, and "1,234.5" gives 1.234. The foundDigits flag tells a real
// zero from text without a number.
double parseDoubleRange(const char* p, const char* end, bool* foundDigits = nullptr)
{
    if (foundDigits) *foundDigits = false;
    if (p == end) return 0.0;
    while (p != end && (*p == ' ' || *p == '\t')) ++p;

    double sign = 1.0;
    if (p != end && (*p == '+' || *p == '-')) {
        if (*p == '-') sign = -1.0;
        ++p;
    }

    bool found = false;
    double value = 0.0;
    if (p != end && isAsciiDigit(*p)) {
        found = true;
        int64_t exact = 0;
        int count = 0;
        double extra = 0.0;
        bool overflowed = false;
        for (; p != end && isAsciiDigit(*p); ++p) {
            if (!overflowed && count < kExactDigits) {
                exact = exact * 10 + (*p - '0');
                ++count;
            } else {
                if (!overflowed) {
                    extra = static_cast<double>(exact);
                    overflowed = true;
                }
                extra = extra * 10.0 + (*p - '0');
            }
        }
        value = overflowed ? extra : static_cast<double>(exact);
    }

    if (p != end && (*p == '.' || *p == ',')) {
        ++p;
        if (p != end && isAsciiDigit(*p)) {
            found = true;
            // Digits past the 18th add less than 1e-18 and are skipped.
            int64_t fraction = 0;
            int k = 0;
            for (; p != end && isAsciiDigit(*p); ++p) {
                if (k < kExactDigits) {
                    fraction = fraction * 10 + (*p - '0');
                    ++k;
                }
            }
            // Dividing by the count of digits read keeps leading zeros: ",05" has fraction 5 and k
            // 2, which adds 0.05.
            value += static_cast<double>(fraction) / std::pow(10.0, k);
        }
    }

    if (foundDigits) *foundDigits = found;
    if (!found) return 0.0;

    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        while (p != end && isExponentSpace(*p)) ++p;
        int expSign = 1;
        if (p != end && (*p == '+' || *p == '-')) {
            if (*p == '-') expSign = -1;
            ++p;
        }
        // An exponent mark without digits is ignored, so "2em" still gives 2.
        if (p != end && isAsciiDigit(*p)) {
            int64_t exponent = 0;
            for (; p != end && isAsciiDigit(*p); ++p) {
                // Growth stops once the exponent passes INT32_MAX, so it reaches at most
                // 21474836479 and cannot overflow before the clamp.
                if (exponent <= INT32_MAX) exponent = exponent * 10 + (*p - '0');
            }
            if (exponent > INT32_MAX) exponent = INT32_MAX;
            // 0 times an overflowing power would be NaN; zero stays zero.
            if (value != 0.0) value *= std::pow(10.0, static_cast<double>(expSign * exponent));
        }
    }
    return value * sign;
}

} // namespace

double parseDouble(const char* text)
{
    if (!text) return 0.0;
    const char* end = text;
    while (*end) ++end;
    return parseDoubleRange(text, end);
}

double parseDouble(const std::string& text)
{
    return parseDoubleRange(text.data(), text.data() + text.size());
}

// Needed because parseDouble returns 0.0 both for "0" and for "abc".
bool hasLeadingNumber(const std::string& text)
{
    bool found = false;
    parseDoubleRange(text.data(), text.data() + text.size(), &found);
    return found;
}

// Replaces every comma, including any used for grouping: "1,234,5" becomes "1.234.5".
std::string commaToPoint(std::string text)
{
    for (char& c : text)
        if (c == ',') c = '.';
    return text;
}

std::wstring commaToPoint(std::wstring text)
{
    for (wchar_t& c : text)
        if (c == L',') c = L'.';
    return text;
}

void commaToPoint(char* text)
{
    if (!text) return;
    for (; *text; ++text)
        if (*text == ',') *text = '.';
}

std::string floatToString(float value, int32_t decimals)
{
    // A negative count means the stream's default precision.
    const int p = decimals < 0 ? 6 : decimals;
    return commaToPoint(fmt::format("{:.{}f}", value, p));
}

// Rounds halves away from zero. It scales to one digit more than wanted, adds 5 in the direction
// of the sign and cuts that digit off: 1.25 with one decimal goes 125, 130, 13, then 1.3.
double roundTo(double value, int32_t decimals)
{
    const double s = std::pow(10.0, static_cast<double>(decimals) + 1.0);
    double v = value < 0 ? value * s - 5.0 : value * s + 5.0;
    v = v / 10.0;
    return std::trunc(v) / std::pow(10.0, static_cast<double>(decimals));
}

double radToDeg(double radians)
{
    return (radians * 180.0) / TL_PI;
}

double degToRad(double degrees)
{
    return (degrees * TL_PI) / 180.0;
}

bool isDigit(int c)
{
    const unsigned char b = static_cast<unsigned char>(c);
    return b >= '0' && b <= '9';
}

namespace {

// Adds digits from the right with place values 1, 16, 256: "1F" gives 15 + 16 = 31. Any other
// character, including the x of a 0x prefix, returns 0xFFFFFFFF, the same result as for
// "FFFFFFFF". Empty text gives 0. After eight digits the place wraps to 0, so further digits add
// nothing.
uint32_t hexRange(const char* begin, const char* end)
{
    uint32_t sum = 0;
    uint32_t place = 1;
    for (const char* p = end; p != begin;) {
        --p;
        char c = *p;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<uint32_t>(c - '0');
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<uint32_t>(c - 'A' + 10);
        else
            return 0xFFFFFFFFu;
        sum += digit * place;
        place *= 16;
    }
    return sum;
}

} // namespace

uint32_t hexToInt(const char* text)
{
    if (!text) return 0;
    const char* end = text;
    while (*end) ++end;
    return hexRange(text, end);
}

uint32_t hexToInt(const std::string& text)
{
    return hexRange(text.data(), text.data() + text.size());
}

// Upper case without padding: 10 gives "A" and 0 gives "0".
std::string intToHex(uint32_t value)
{
    return fmt::format("{:X}", value);
}

// Two digits per byte, with the separator only between bytes: 0x0A and 0xFF with ":" give "0A:FF".
// A null separator joins them directly.
std::string bytesToHex(const uint8_t* bytes, size_t count, const char* separator)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        if (i > 0 && separator) out += separator;
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 0x0F]);
    }
    return out;
}

void stripWhitespace(std::string& text)
{
    if (!text.empty()) trim(text);
}

void stripWhitespace(std::wstring& text)
{
    if (!text.empty()) trim(text);
}
