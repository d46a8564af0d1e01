#pragma once
/// Locale-independent reading of the leading number of a text, shared by the
/// JSON getters, lengths with units and the post-processor reader.

#include <cstdint>

/// Reads the leading decimal number of `text` as the C library does in the
/// "C" locale (leading white space, optional sign, digits, '.', exponent),
/// whatever the process locale. 0 when the text starts with no number; out of
/// range magnitudes give an infinity or zero.
double leadingNumberC(const char* text);

/// Reads the leading decimal integer of `text` as the C library's atol does
/// (leading white space, optional sign, digits), saturating at the 32-bit
/// limits. 0 when the text starts with no digits.
int32_t leadingInt32(const char* text);
