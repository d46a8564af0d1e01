#pragma once
/// Numbers written as text and angles. Every function is locale-free: a
/// number is read with '.' or ',' and written with '.', whatever the process
/// locale (the toolkit sets LC_NUMERIC). Pure functions; any thread.

#include <cstddef>
#include <cstdint>
#include <string>

constexpr double TL_PI = 3.141592653589793;

/// Reads a leading decimal number with '.' or ',' as separator and an
/// optional exponent; 0 when the text holds no digits.
double parseDouble(const char* text);
double parseDouble(const std::string& text);
/// True when parseDouble finds digits at the start of the text (after blanks
/// and a sign), so its result is the text's number and not the 0 it gives
/// for text without one.
bool hasLeadingNumber(const std::string& text);
/// A copy with every ',' replaced by '.'.
std::string commaToPoint(std::string text);
std::wstring commaToPoint(std::wstring text);
/// Replaces every ',' by '.' in place.
void commaToPoint(char* text);
/// Fixed notation with `decimals` digits and '.' as separator.
std::string floatToString(float value, int32_t decimals);
/// Rounds half away from zero to `decimals` places (negative: tens, hundreds).
double roundTo(double value, int32_t decimals);
double radToDeg(double radians);
double degToRad(double degrees);
/// True for '0' to '9' only.
bool isDigit(int c);
/// Hexadecimal text to a value (wrapping to the last eight digits);
/// 0xFFFFFFFF on a character that is no hexadecimal digit.
uint32_t hexToInt(const char* text);
uint32_t hexToInt(const std::string& text);
/// The fewest upper-case hexadecimal digits that hold the value.
std::string intToHex(uint32_t value);
/// Two upper-case digits per byte, with `separator` between bytes when given.
std::string bytesToHex(const uint8_t* bytes, size_t count, const char* separator = nullptr);
/// Trims in place; an empty text is left alone.
void stripWhitespace(std::string& text);
void stripWhitespace(std::wstring& text);
