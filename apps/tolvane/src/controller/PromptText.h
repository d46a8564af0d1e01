#pragma once
/// The text side of the controller's prompts: what a number, length or
/// integer prompt shows and how the typed answer is read. Numbers are shown
/// with '.' and read with '.' or ',' whatever the process locale, like every
/// other number field of the program; a leading number is taken even when
/// other characters follow it, and text with no leading number (or one out
/// of range) keeps the value shown.
///
/// Pure functions; any thread.

#include <cstdint>
#include <string>

/// `value` with `decimals` decimals.
std::wstring FormatPromptNumber(double value, int decimals);
/// The leading number of `text`, or `shown` when there is none.
double ReadPromptDouble(const std::wstring& text, double shown);
/// The leading base-10 integer of `text`, or `shown` when there is none or
/// it does not fit 32 bits.
int32_t ReadPromptLong(const std::wstring& text, int32_t shown);

/// A length prompt in the display unit: the decimals, the suffix added to
/// the prompt and the bounds of that unit.
struct LengthPrompt
{
    bool mm = true;
    int decimals = 3;
    std::wstring suffix;
    double lower = 0;
    double upper = 0;

    /// The prompt for the display unit (`mm`: millimetres, else inches).
    static LengthPrompt For(bool mm, double minMM, double maxMM, double minInch, double maxInch);
    /// `value` (in the display unit) clamped into the bounds: first at most
    /// the upper, then at least the lower bound, also when they are equal.
    double Clamp(double value) const;
    /// The text first shown for a value in the display unit.
    std::wstring InitialText(double value) const;
    /// The answer in the display unit: the number read from `text` (else
    /// `shown`), clamped unless the bounds are equal.
    double Answer(const std::wstring& text, double shown) const;
    /// The message refusing `text` typed at a prompt for the field `name`:
    /// text without a leading number with "{} must be a number", a number
    /// outside the bounds (unless they are equal) with the field's name and
    /// range; empty when the text is acceptable.
    std::wstring Refusal(const std::wstring& text, const std::wstring& name) const;
};

/// The field a prompt asks for, to name it in a refusal: the prompt without
/// a leading "Enter ".
std::wstring PromptFieldName(const std::wstring& prompt);
