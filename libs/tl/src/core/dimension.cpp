/*
 * Holds a length as a number plus its unit, inch or millimetre, and converts only when another
 * unit is asked for. Arithmetic brings the right operand into the left one's units and keeps those
 * units in any Dimension it returns. Text is read by a regular expression that splits number from
 * unit, after which the number goes through a locale-independent reader. A process-wide default
 * unit serves lengths built without a valid one. The self-checks at the end run the same
 * expectations over narrow and wide text.
 */
#include "tl/core/dimension.h"

#include "tl/core/assert.h"
#include "tl/core/c_number.h"
#include "tl/core/num_utils.h"
#include "tl/core/numeric.h"
#include "tl/core/str.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ostream>
#include <regex>

namespace {

constexpr double MM_PER_INCH = 25.4;
// A rounded reciprocal of 25.4, so a trip to the other unit and back may differ in the last
// digits.
constexpr double INCH_PER_MM = 0.03937007874015748;

// Written only during start-up; atomic so that constructors on other threads
// never race with it.
constinit std::atomic<int32_t> s_defaultUnits{Dimension::INCH};

Dimension::Units defaultUnits()
{
    return static_cast<Dimension::Units>(s_defaultUnits.load(std::memory_order_relaxed));
}

// Group 1 is the number, with either point or comma as decimal mark, and group 2 the optional
// unit. At most one plain space may stand between them, while any white space is accepted at both
// ends. Exponents do not match. Keep the wide pattern below identical.
const char* const PARSE_PATTERN =
    R"(^\s*([+-]?[0-9]+[\.,]?[0-9]*|[+-]?[\.,][0-9]+) ?(in|IN|In|iN|inch|Inch|mm|MM|Mm|mM)?\s*$)";
const wchar_t* const WIDE_PARSE_PATTERN =
    LR"(^\s*([+-]?[0-9]+[\.,]?[0-9]*|[+-]?[\.,][0-9]+) ?(in|IN|In|iN|inch|Inch|mm|MM|Mm|mM)?\s*$)";

const std::regex& parsePattern()
{
    // Built on first use, which C++ makes thread-safe. FromString makes that first call inside its
    // try block, so a throwing construction becomes a plain false.
    static const std::regex pattern(PARSE_PATTERN, std::regex::ECMAScript);
    return pattern;
}

const std::wregex& wideParsePattern()
{
    static const std::wregex pattern(WIDE_PARSE_PATTERN, std::regex::ECMAScript);
    return pattern;
}

const std::regex& containsPattern()
{
    // Stricter than the parse pattern: the unit is required, and neither a comma nor surrounding
    // white space matches.
    static const std::regex pattern(
        R"(([+-]?[0-9]+\.?[0-9]*|[+-]?\.[0-9]+) ?(in|IN|In|iN|inch|Inch|mm|MM|Mm|mM))",
        std::regex::ECMAScript);
    return pattern;
}

// std::regex matches by recursion, one level per character: a long enough
// text (a corrupt file, a pasted block) overflows the stack instead of
// throwing. Real lengths are a few dozen characters.
constexpr size_t MAX_DIMENSION_TEXT = 256;

bool isDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

// For a number std::from_chars found out of range: true when it is too
// large (so it becomes infinite), false when too small (it becomes zero).
// Out-of-range numbers are hundreds of decades away from 1, so the decade
// of the first significant digit decides.
bool magnitudeAboveOne(const char* p, const char* last)
{
    // Counts the digits before the decimal point from the first non-zero one, or goes below zero
    // for zeros right after the point: 12.3 gives 2, 0.5 gives 0 and 0.001 gives -2.
    int64_t decade = 0;
    bool significant = false;
    for (; p < last && isDecimalDigit(*p); ++p) {
        significant = significant || *p != '0';
        if (significant) ++decade;
    }
    if (p < last && *p == '.') {
        for (++p; p < last && isDecimalDigit(*p); ++p) {
            // Once a non-zero digit has been seen, further decimals cannot move the decade.
            if (significant) continue;
            if (*p == '0')
                --decade;
            else
                significant = true;
        }
    }
    if (p < last && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negative = false;
        if (p < last && (*p == '+' || *p == '-')) negative = *p++ == '-';
        int64_t exponent = 0;
        // The cap keeps a very long exponent from overflowing; it is still far beyond what a
        // double can hold.
        for (; p < last && isDecimalDigit(*p); ++p)
            exponent = std::min<int64_t>(exponent * 10 + (*p - '0'), 1 << 30);
        decade += negative ? -exponent : exponent;
    }
    // "1e400" gives 1 + 400 = 401, so too large; "0.001e-400" gives -2 - 400 = -402, so too small.
    return decade > 0;
}

// The unit named by a matched unit text; false when it names none.
bool unitFromText(const std::string& unit, Dimension::Units& units)
{
    // Inch is tested first, but the order does not matter for matched text: "in" and "inch"
    // contain no m, and "mm" contains neither i nor n.
    if (unit.find_first_of("iInN") != std::string::npos) {
        units = Dimension::INCH;
        return true;
    }
    if (unit.find_first_of("mM") != std::string::npos) {
        units = Dimension::MM;
        return true;
    }
    return false;
}

} // namespace

// `text` must be a null-terminated string. The sign is taken off by hand because std::from_chars
// does not accept a leading '+', and is put back at the end, so "-1e400" gives negative infinity.
// A second sign, as in "+-5", gives 0.
double leadingNumberC(const char* text)
{
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // std::from_chars takes a '-' of its own, which must not follow a sign.
    if (*p == '+' || *p == '-') return 0.0;
    const char* last = p + std::strlen(p);
    double value = 0.0;
    const auto [end, error] = std::from_chars(p, last, value);
    if (end == p) return 0.0;
    // std::from_chars leaves `value` untouched when the number is out of range, so the result has
    // to be chosen here.
    if (error == std::errc::result_out_of_range) value = magnitudeAboveOne(p, end) ? HUGE_VAL : 0.0;
    return negative ? -value : value;
}

double parseNumberC(const std::string& text)
{
    // Commas become points first because the reader stops at a comma: "1,5" would otherwise give 1
    // instead of 1.5.
    return leadingNumberC(commaToPoint(text).c_str());
}

Dimension::Dimension() : units_(defaultUnits()), val_(TL_UNSET_VALUE) {}

// A unit that is neither INCH nor MM, such as a cast integer, falls back to the default unit; the
// number is kept as given, not converted.
Dimension::Dimension(Units units, double val)
    : units_(units == INCH || units == MM ? units : defaultUnits()), val_(val)
{}

Dimension::Dimension(double val) : units_(defaultUnits()), val_(val) {}

Dimension Dimension::Zero()
{
    return Dimension(0.0);
}
Dimension Dimension::FromMM(double mm)
{
    return Dimension(MM, mm);
}
Dimension Dimension::Millimetres(double mm)
{
    return Dimension(MM, mm);
}
Dimension Dimension::FromInch(double inch)
{
    return Dimension(INCH, inch);
}

double Dimension::InchToMM(double inch)
{
    return inch * MM_PER_INCH;
}
double Dimension::MMToInch(double mm)
{
    return mm * INCH_PER_MM;
}

double Dimension::Convert(double x, Units from, Units to)
{
    if (from == to) return x;
    return from == MM ? MMToInch(x) : InchToMM(x);
}

// Affects only lengths built afterwards. Existing ones store their own unit and keep it.
void Dimension::SetDefaultUnits(bool inch)
{
    s_defaultUnits.store(inch ? INCH : MM, std::memory_order_relaxed);
}

double Dimension::GetMM() const
{
    // An unset length returns its marker unscaled. Multiplying it would give an ordinary-looking
    // number that no longer reads as unset.
    return units_ == INCH && IsSet() ? InchToMM(val_) : val_;
}
double Dimension::GetInch() const
{
    return units_ == MM && IsSet() ? MMToInch(val_) : val_;
}

double Dimension::GetInUnitsOf(const Dimension& other) const
{
    // Equal units return the stored number exactly, with no rounding from a conversion.
    if (units_ == other.units_) return val_;
    return other.IsMM() ? GetMM() : GetInch();
}

// Replaces both number and unit. To express the present length in millimetres instead, use
// ConvertToMM.
void Dimension::SetMM(double mm)
{
    val_ = mm;
    units_ = MM;
}

void Dimension::SetInch(double inch)
{
    val_ = inch;
    units_ = INCH;
}

void Dimension::ConvertToMM()
{
    // The value must be converted before the unit changes, because GetMM looks at units_. In the
    // other order 1 inch would become 1 mm instead of 25.4 mm.
    val_ = GetMM();
    units_ = MM;
}

void Dimension::ConvertToInch()
{
    // As in ConvertToMM, the number has to be computed while units_ still names the old unit.
    val_ = GetInch();
    units_ = INCH;
}

void Dimension::ConvertTo(bool mm)
{
    if (mm)
        ConvertToMM();
    else
        ConvertToInch();
}

// Takes over only the unit of `other`; its value plays no part.
void Dimension::ConvertTo(const Dimension& other)
{
    ConvertTo(other.IsMM());
}

// Changes this object and returns a reference to it, not a converted copy, so calls can be
// chained.
Dimension& Dimension::ConvertToMMIf(bool doIt)
{
    if (doIt) ConvertToMM();
    return *this;
}

Dimension& Dimension::ConvertToInchIf(bool doIt)
{
    if (doIt) ConvertToInch();
    return *this;
}

// The result is in this operand's units: 1 in + 25.4 mm gives about 2 in, while 25.4 mm + 1 in
// gives 50.8 mm.
Dimension Dimension::operator+(const Dimension& other) const
{
    TL_ASSERT_MSG(val_ != TL_UNSET_VALUE, "val_ != TL_UNSET_VALUE");
    return Dimension(units_, val_ + other.GetInUnitsOf(*this));
}

Dimension& Dimension::operator+=(const Dimension& other)
{
    TL_ASSERT_MSG(val_ != TL_UNSET_VALUE, "val_ != TL_UNSET_VALUE");
    val_ += other.GetInUnitsOf(*this);
    return *this;
}

Dimension Dimension::operator-(const Dimension& other) const
{
    TL_ASSERT_MSG(val_ != TL_UNSET_VALUE, "val_ != TL_UNSET_VALUE");
    return Dimension(units_, val_ - other.GetInUnitsOf(*this));
}

// Multiplies the two numbers in this operand's units and labels the product with that same unit,
// not a squared one. The result therefore depends on the units: 2 in * 25.4 mm gives about 2 in,
// but 50.8 mm * 1 in gives 1290.32 mm.
Dimension Dimension::operator*(const Dimension& other) const
{
    TL_ASSERT_MSG(val_ != TL_UNSET_VALUE, "val_ != TL_UNSET_VALUE");
    return Dimension(units_, val_ * other.GetInUnitsOf(*this));
}

// A plain ratio without a unit: 50.8 mm / 1 in is 50.8 / 25.4 = 2.
double Dimension::operator/(const Dimension& other) const
{
    TL_ASSERT_MSG(val_ != TL_UNSET_VALUE, "val_ != TL_UNSET_VALUE");
    return val_ / other.GetInUnitsOf(*this);
}

Dimension Dimension::operator*(double factor) const
{
    TL_ASSERT_MSG(val_ != TL_UNSET_VALUE, "val_ != TL_UNSET_VALUE");
    return Dimension(units_, val_ * factor);
}

Dimension Dimension::operator/(double divisor) const
{
    TL_ASSERT_MSG(val_ != TL_UNSET_VALUE, "val_ != TL_UNSET_VALUE");
    return Dimension(units_, val_ / divisor);
}

// `tolerance` is in this operand's units, so swapping operands of different units changes how
// strict the test is: 0.01 means 0.01 in on an inch length but 0.01 mm on a millimetre one. Both
// limits are exclusive, so a tolerance of 0 rejects even equal lengths.
bool Dimension::ApproxEqual(const Dimension& other, double tolerance) const
{
    TL_ASSERT_MSG(val_ != TL_UNSET_VALUE, "val_ != TL_UNSET_VALUE");
    TL_ASSERT_MSG(other.val_ != TL_UNSET_VALUE, "other.val_ != TL_UNSET_VALUE");
    const double d = val_ - other.GetInUnitsOf(*this);
    return -tolerance < d && d < tolerance;
}

std::string Dimension::ToString(int decimals, bool withUnit) const
{
    TL_ASSERT_MSG(val_ != TL_UNSET_VALUE, "val_ != TL_UNSET_VALUE");
    // A negative `decimals` skips this rounding and prints four decimals.
    double v = decimals >= 0 ? roundTo(val_, decimals) : val_;
    // Turns -0.0 into 0.0, since the two compare equal: -0.0001 at two decimals rounds to -0.0 and
    // would otherwise print with a minus sign.
    if (v == 0.0) v = 0.0;
    std::string text = doubleToString(v, decimals >= 0 ? decimals : 4);
    if (withUnit) text += units_ == MM ? " mm" : " in";
    // Gives a decimal point even if the number was formatted with a comma.
    return commaToPoint(text);
}

std::wstring Dimension::ToWString(int decimals, bool withUnit) const
{
    TL_ASSERT_MSG(val_ != TL_UNSET_VALUE, "val_ != TL_UNSET_VALUE");
    double v = decimals >= 0 ? roundTo(val_, decimals) : val_;
    if (v == 0.0) v = 0.0;
    std::wstring text = doubleToWString(v, decimals >= 0 ? decimals : 4);
    if (withUnit) text += units_ == MM ? L" mm" : L" in";
    return commaToPoint(text);
}

// Members are written only after every check has passed, so a false return leaves the old length
// intact. A number without a unit is accepted only with `allowNoUnit`, and then keeps the present
// unit: "1.023" read into a millimetre length is 1.023 mm.
bool Dimension::FromString(const std::string& text, bool allowNoUnit)
{
    if (text.size() > MAX_DIMENSION_TEXT) return false;
    try {
        std::string lower(text);
        // The pattern lists only some mixed-case spellings; lower-casing is what lets "INch"
        // match.
        toLower(lower);
        std::smatch match;
        if (!std::regex_match(lower, match, parsePattern())) return false;
        const double number = parseNumberC(match[1].str());
        std::string unit = match[2].str();
        trim(unit);
        if (unit.empty() && allowNoUnit) {
            val_ = number;
            return true;
        }
        Units units = units_;
        // This also refuses a missing unit when `allowNoUnit` is false, because an empty text
        // names no unit.
        if (!unitFromText(unit, units)) return false;
        units_ = units;
        val_ = number;
        return true;
    } catch (...) {
        return false;
    }
}

// Follows the same steps and rules as the narrow overload; keep the two in step.
bool Dimension::FromString(const std::wstring& text, bool allowNoUnit)
{
    if (text.size() > MAX_DIMENSION_TEXT) return false;
    try {
        std::wstring lower(text);
        toLower(lower);
        std::wsmatch match;
        if (!std::regex_match(lower, match, wideParsePattern())) return false;
        // The pattern admits only ASCII signs, digits and decimal marks in this group, so
        // narrowing loses nothing.
        const double number = parseNumberC(toNarrow(match[1].str()));
        std::wstring unit = match[2].str();
        trim(unit);
        if (unit.empty() && allowNoUnit) {
            val_ = number;
            return true;
        }
        Units units = units_;
        if (!unitFromText(toNarrow(unit), units)) return false;
        units_ = units;
        val_ = number;
        return true;
    } catch (...) {
        return false;
    }
}

std::ostream& operator<<(std::ostream& out, const Dimension& value)
{
    // Rounded to two decimals, so streaming a length and reading it back can change it.
    return out << value.ToString(2, true);
}

// True only when the whole text is one number with its unit: "1 mm" passes, while "1", " 1 mm" and
// "about 1 mm" do not. The text is not lower-cased, so only the spellings listed in the pattern
// count.
bool containsDimension(const std::string& text)
{
    if (text.size() > MAX_DIMENSION_TEXT) return false;
    try {
        return std::regex_match(text, containsPattern());
    } catch (...) {
        return false;
    }
}

namespace {

// The unnamed pointer only selects the overload for the wanted text type; its value is never read.
std::string checkText(const char* text, std::string*)
{
    return text;
}
std::wstring checkText(const char* text, std::wstring*)
{
    return toWide(text);
}

// Both self-checks run the same expectations over narrow or wide text. A
// failed expectation is an assertion naming it, so reaching the end means
// every expectation held.
template <class Text>
bool runDimensionChecks(bool withCommaAfterSign)
{
    const auto T = [](const char* text) { return checkText(text, static_cast<Text*>(nullptr)); };
    const auto out = [](const Dimension& d, int decimals, bool withUnit) {
        if constexpr (std::is_same_v<Text, std::string>)
            return d.ToString(decimals, withUnit);
        else
            return d.ToWString(decimals, withUnit);
    };
    const auto parses = [](const Text& text, bool allowNoUnit, double value, Dimension::Units units) {
        // Starts from 0 mm, so a text without a unit is expected to come out in MM.
        Dimension d(Dimension::MM, 0.0);
        return d.FromString(text, allowNoUnit) && DOUBLE_EQ(d.GetVal(), value) && d.GetUnits() == units;
    };
    const auto rejects = [](const Text& text) {
        // Starts from 5 mm to show that a refused text changes neither value nor unit, with or
        // without `allowNoUnit`.
        Dimension d(Dimension::MM, 5.0);
        return !d.FromString(text, true) && !d.FromString(text, false) && d.GetVal() == 5.0 && d.IsMM();
    };

    TL_ASSERT(Dimension::InchToMM(1.0) == 25.4);
    TL_ASSERT(DOUBLE_EQ(Dimension::MMToInch(25.4), 1.0));
    // The same length in two units need not compare equal after conversion: the inch is expected
    // to come out greater, yet within the tolerance on the next line.
    TL_ASSERT(Dimension::FromInch(1.0) > Dimension::FromMM(25.4));
    TL_ASSERT(Dimension::FromInch(1.0).ApproxEqual(Dimension::FromMM(25.4), 1e-8));

    Dimension unset;
    TL_ASSERT(!unset.IsSet());
    const Dimension::Units before = unset.GetUnits();
    // SetVal is expected to replace the number and leave the unit alone.
    unset.SetVal(1.0);
    TL_ASSERT(unset.IsSet() && unset.GetUnits() == before);

    Dimension d(Dimension::INCH, 1.0);
    TL_ASSERT(d.GetInch() == 1.0 && d.GetMM() == 25.4 && d.GetVal() == 1.0);
    TL_ASSERT(out(d, 0, true) == T("1 in"));
    TL_ASSERT(out(d, 3, false) == T("1.000"));
    d.ConvertToMM();
    TL_ASSERT(DOUBLE_EQ(d.GetInch(), 1.0) && d.GetMM() == 25.4 && d.GetVal() == 25.4 && d.IsMM());
    TL_ASSERT(out(d, 3, true) == T("25.400 mm"));
    TL_ASSERT(out(d, 0, true) == T("25 mm"));
    TL_ASSERT(out(d, 3, false) == T("25.400"));
    // Negative `decimals` falls back to four places.
    TL_ASSERT(out(d, -1, true) == T("25.4000 mm"));
    TL_ASSERT(out(Dimension(Dimension::MM, -0.0001), 2, false) == T("0.00"));

    // These calls change the process-wide default, and it stays at millimetres when the checks
    // end.
    Dimension::SetDefaultUnits(true);
    TL_ASSERT(Dimension().IsInch() && Dimension(static_cast<Dimension::Units>(7), 1.0).IsInch());
    Dimension::SetDefaultUnits(false);
    TL_ASSERT(Dimension().IsMM() && Dimension(static_cast<Dimension::Units>(7), 1.0).IsMM());

    TL_ASSERT(parses(T("1.0 IN "), false, 1.0, Dimension::INCH));
    TL_ASSERT(parses(T("1.023 INch "), false, 1.023, Dimension::INCH));
    TL_ASSERT(parses(T("  1.023mm "), false, 1.023, Dimension::MM));
    TL_ASSERT(parses(T("  -1.023mm "), false, -1.023, Dimension::MM));
    TL_ASSERT(parses(T("  .023mm "), false, 0.023, Dimension::MM));
    TL_ASSERT(parses(T("  -1mm "), false, -1.0, Dimension::MM));
    TL_ASSERT(parses(T("0.250000 in"), false, 0.25, Dimension::INCH));
    TL_ASSERT(parses(T("+0.250000 in"), false, 0.25, Dimension::INCH));
    TL_ASSERT(parses(T("+.250000 in"), false, 0.25, Dimension::INCH));
    TL_ASSERT(parses(T("-.250000 in"), false, -0.25, Dimension::INCH));
    // Only the narrow run asks for these two cases.
    if (withCommaAfterSign) {
        TL_ASSERT(parses(T("+,250000 in"), false, 0.25, Dimension::INCH));
        TL_ASSERT(parses(T("-,250000 in"), false, -0.25, Dimension::INCH));
    }
    TL_ASSERT(parses(T("1,023mm"), false, 1.023, Dimension::MM));
    TL_ASSERT(parses(T("1. mm"), false, 1.0, Dimension::MM));
    TL_ASSERT(parses(T("1 mm\t"), false, 1.0, Dimension::MM));
    TL_ASSERT(!parses(T("1.023"), false, 1.023, Dimension::MM));
    TL_ASSERT(parses(T("1.023"), true, 1.023, Dimension::MM));
    TL_ASSERT(parses(T("198789"), true, 198789.0, Dimension::MM));
    TL_ASSERT(parses(T("  198789  "), true, 198789.0, Dimension::MM));
    TL_ASSERT(rejects(T("1.023 2mm")));
    TL_ASSERT(rejects(T("1..023 2mm")));
    TL_ASSERT(rejects(T("1.023 mn")));
    TL_ASSERT(rejects(T(" - 1.023mm")));
    // Two spaces or a tab before the unit are refused, as the pattern allows a single plain space
    // there.
    TL_ASSERT(rejects(T("1.023  mm")));
    TL_ASSERT(rejects(T("1.023\tmm")));
    // leadingNumberC could read this exponent, but the pattern refuses the text first.
    TL_ASSERT(rejects(T("1e3 mm")));
    TL_ASSERT(rejects(T("1 inches")));
    TL_ASSERT(rejects(T("mm")));
    TL_ASSERT(rejects(T("")));
    return true;
}

} // namespace

tDimensionTest::tDimensionTest() : tl::CTest("tDimensionTest") {}

bool tDimensionTest::Run()
{
    return runDimensionChecks<std::string>(true);
}

tWDimensionTest::tWDimensionTest() : tl::CTest("tDimensionTest Wide") {}

bool tWDimensionTest::Run()
{
    return runDimensionChecks<std::wstring>(false);
}

// Constructed during start-up, when each passes its test name to tl::CTest; nothing else here uses
// them by name.
static tDimensionTest s_dimensionTest;
static tWDimensionTest s_wideDimensionTest;
