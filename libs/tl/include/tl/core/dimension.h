#pragma once
/// Lengths with units: a number together with the unit it is expressed in
/// (inch or millimetre), or the explicit state of not being set.
///
/// The persisted text form is ToWString(-1, true), such as "25.4000 mm",
/// read back with FromString(text, false).
///
/// Thread rules: a Dimension is a plain value; one owned by a thread needs no
/// lock. The process-wide default unit is written only at start-up, before
/// other threads construct lengths.

#include "tl/core/CTest.h"

#include <cstdint>
#include <iosfwd>
#include <string>

/// The value of an unset length. It is finite and is never scaled.
constexpr double TL_UNSET_VALUE = -1.23432101234321e308;

class Dimension
{
public:
    enum Units : int32_t
    {
        INCH = 0,
        MM = 1,
    };

    /// Unset, in the default unit.
    Dimension();
    /// A unit other than INCH or MM is replaced by the default unit.
    Dimension(Units units, double val);
    /// `val` in the default unit.
    explicit Dimension(double val);

    /// 0 in the default unit.
    static Dimension Zero();
    static Dimension FromMM(double mm);
    static Dimension Millimetres(double mm);
    static Dimension FromInch(double inch);

    /// inch × 25.4.
    static double InchToMM(double inch);
    /// mm × 0.03937007874015748 (a multiplication, so 25.4 mm gives 0.9999999999999999 in).
    static double MMToInch(double mm);
    /// `x` from one unit to another; unchanged when the units are equal.
    static double Convert(double x, Units from, Units to);

    /// Sets the unit of lengths made without one: inch when `inch`, else
    /// millimetre. Called only during start-up.
    static void SetDefaultUnits(bool inch);

    bool IsSet() const { return val_ != TL_UNSET_VALUE; }
    bool IsMM() const { return units_ == MM; }
    bool IsInch() const { return units_ == INCH; }
    Units GetUnits() const { return units_; }
    /// The value in its own unit (TL_UNSET_VALUE when unset).
    double GetVal() const { return val_; }
    /// The value in millimetres; an unset value comes back as TL_UNSET_VALUE.
    double GetMM() const;
    /// The value in inches; an unset value comes back as TL_UNSET_VALUE.
    double GetInch() const;
    double Get(bool mm) const { return mm ? GetMM() : GetInch(); }
    /// This length expressed in the unit of `other`.
    double GetInUnitsOf(const Dimension& other) const;

    /// Replaces the value, keeping the unit.
    void SetVal(double val) { val_ = val; }
    /// Replaces value and unit, without conversion.
    void SetMM(double mm);
    void SetInch(double inch);

    /// Keeps the length and changes the unit; an unset value stays unset.
    void ConvertToMM();
    void ConvertToInch();
    void ConvertTo(bool mm);
    void ConvertTo(const Dimension& other);
    /// The conversion when `doIt` is true; returns this object.
    Dimension& ConvertToMMIf(bool doIt);
    Dimension& ConvertToInchIf(bool doIt);

    // Arithmetic: the right operand is taken in the left operand's unit and
    // the result is in that unit. The left operand must be set.
    Dimension operator+(const Dimension& other) const;
    Dimension& operator+=(const Dimension& other);
    Dimension operator-(const Dimension& other) const;
    Dimension operator*(const Dimension& other) const;
    double operator/(const Dimension& other) const;
    Dimension operator*(double factor) const;
    Dimension operator/(double divisor) const;

    // Comparisons of the inch values, exact; an unset value takes part as
    // TL_UNSET_VALUE.
    bool operator==(const Dimension& other) const { return GetInch() == other.GetInch(); }
    bool operator!=(const Dimension& other) const { return GetInch() != other.GetInch(); }
    bool operator<(const Dimension& other) const { return GetInch() < other.GetInch(); }
    bool operator>(const Dimension& other) const { return GetInch() > other.GetInch(); }
    bool operator<=(const Dimension& other) const { return GetInch() <= other.GetInch(); }
    bool operator>=(const Dimension& other) const { return GetInch() >= other.GetInch(); }

    /// True when the two lengths differ by less than `tolerance` (in this
    /// object's unit, both bounds strict). Both must be set.
    bool ApproxEqual(const Dimension& other, double tolerance) const;

    /// The value in its own unit with `decimals` places, rounded half away
    /// from zero first; a negative count means four places without rounding.
    /// With `withUnit`, " mm" or " in" follows. The decimal mark is always
    /// '.'. The length must be set.
    std::string ToString(int decimals, bool withUnit) const;
    std::wstring ToWString(int decimals, bool withUnit) const;
    /// Reads a number with an optional unit ("1.5 mm", "-,25in", "2 inch").
    /// Without a unit the text is accepted only when `allowNoUnit`, keeping
    /// the current unit. False, with the object unchanged, on any failure;
    /// never throws.
    bool FromString(const std::string& text, bool allowNoUnit);
    bool FromString(const std::wstring& text, bool allowNoUnit);

private:
    Units units_;
    double val_;
};

/// Writes ToString(2, true).
std::ostream& operator<<(std::ostream& out, const Dimension& value);

/// True when the whole text is a number (point as decimal mark) and a unit
/// written as in, IN, In, iN, inch, Inch, mm, MM, Mm or mM, with at most one
/// space between them and no blanks around.
bool containsDimension(const std::string& text);

/// Every ',' becomes '.', then the leading number is read as in the "C"
/// locale; 0 when there is none.
double parseNumberC(const std::string& text);

/// Start-up self-check of the narrow text forms. Leaves the default unit at
/// millimetres.
class tDimensionTest : public tl::CTest
{
public:
    tDimensionTest();
    bool Run() override;
};

/// Start-up self-check of the wide text forms. Leaves the default unit at
/// millimetres.
class tWDimensionTest : public tl::CTest
{
public:
    tWDimensionTest();
    bool Run() override;
};
