#pragma once
/// The text side of the entry helpers: how every number and length field
/// shows and reads its text, and the messages refusing a value out of its
/// range. Lengths are kept in millimetres and shown and typed in the display
/// unit (`isMM`: millimetres, else inches); numbers are written with '.'
/// whatever the locale and read with '.' or ','. The controls that use them
/// are in "gui/EntryHelpers.h".
///
/// Pure functions; any thread.

#include <string>

namespace tlGUI {

/// 0 when -1e-5 < x < 1e-5, else x.
double SnapToZero(double x);
/// `value` with abs(`decimals`) decimals and '.' as the mark; a negative
/// zero such as "-0.000" becomes "0.000" (with 0 decimals "-0" stays).
std::string FormatNumber(double value, int decimals);
std::wstring FormatNumberW(double value, int decimals);
/// The text of a length of `mm` millimetres in the display unit, snapped to
/// zero; a negative `decimals` means 3 in millimetres and 4 in inches.
std::string FormatLength(double mm, bool isMM, int decimals);
/// The text of a plain number, snapped to zero, with `decimals` (3 when
/// negative); unlike FormatNumber a negative zero stays.
std::string FormatPlainNumber(double value, int decimals);
/// A length typed in the display unit, in millimetres; text without digits
/// reads as 0.
double ParseLength(const std::wstring& text, bool isMM);
/// A number, '.' or ',' as decimal mark; text without digits reads as 0.
double ParseNumber(const std::wstring& text);
/// What the text of a whole-number field (a spindle speed) holds. Blanks
/// around the number are ignored; inside it nothing but a sign and base-10
/// digits is, so no decimal mark, exponent or unit turns into a different
/// whole number (12000,5 is neither 12000 nor 120005).
enum class WholeNumberText
{
    Whole,    ///< a whole number that fits an int
    TooLarge, ///< a whole number beyond the int range
    NotWhole, ///< a number written otherwise: "12000.5", "12000,5", "1e3", "12000abc"
    NoNumber, ///< no number at the start: empty, blanks, letters, a sign alone
};
/// Reads a whole-number field's text; `value` takes the number only when the
/// answer is `Whole` and is left alone otherwise.
WholeNumberText ReadWholeNumber(const std::wstring& text, int& value);
/// True when ReadWholeNumber reads the text as a whole number; `value` as
/// there.
bool ParseInt(const std::wstring& text, int& value);

/// The message for a length outside its limits (compared in the display
/// unit: millimetres, or `mm` / 25.4 against the inch limits), or an empty
/// text when it is within them (a limit itself passes). `name` is the
/// field's translated name.
std::wstring LengthRangeMessage(double mm, bool isMM, double minMM, double maxMM, double minIn, double maxIn,
                                const std::wstring& name);
/// As LengthRangeMessage for a plain number, the limits shown with `decimals`.
std::wstring NumberRangeMessage(double value, int decimals, double min, double max, const std::wstring& name);
std::wstring IntRangeMessage(int value, int min, int max, const std::wstring& name);
/// True when the text begins with a number (after blanks and a sign), so
/// that ParseNumber reads that number and not the 0 of text without one.
bool HasLeadingNumber(const std::wstring& text);
/// The message for the text of a length field in the display unit, or an
/// empty text when it passes: text without a leading number is refused with
/// "{} must be a number" (it would read as 0, which many ranges hold, and
/// the range would name a fault the text does not have), a number by
/// LengthRangeMessage.
std::wstring LengthEntryMessage(const std::wstring& text, bool isMM, double minMM, double maxMM, double minIn,
                                double maxIn, const std::wstring& name);
/// The message for the text of a whole-number field, or an empty text when
/// it passes: "{} must be a number" for text without one, "{} must be a
/// whole number" for a number written otherwise (ReadWholeNumber), the range
/// message for a whole number outside [`min`, `max`] (one beyond the int
/// range included).
std::wstring IntEntryMessage(const std::wstring& text, int min, int max, const std::wstring& name);
/// "{} must be a number": the refusal of text that holds no number.
std::wstring NotANumberMessage(const std::wstring& name);
/// The message for a length that is not greater than zero, else empty.
std::wstring PositiveLengthMessage(double mm, const std::wstring& name);
/// "{} must be greater than zero and at most '{}'", the limit in the display
/// unit (3 decimals in millimetres, 4 in inches): the range of a length
/// whose lower limit is zero but which must be greater than zero.
std::wstring PositiveLengthLimitMessage(bool isMM, double maxMM, double maxIn, const std::wstring& name);

} // namespace tlGUI
