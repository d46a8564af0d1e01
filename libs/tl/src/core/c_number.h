#pragma once
// Number reading shared by the JSON getters and lengths with units.

/// Reads the leading decimal number of `text` as the C library does in the
/// "C" locale (leading white space, optional sign, digits, '.', exponent),
/// whatever the process locale. 0 when the text starts with no number; out of
/// range magnitudes give an infinity or zero.
double leadingNumberC(const char* text);
