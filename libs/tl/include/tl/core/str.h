#pragma once
/// Text encoding between wide text and UTF-8, and small string helpers.
///
/// Wide text is std::wstring. On Linux wchar_t holds 32 bits, so a wide
/// unit may carry a whole code point; UTF-16 surrogate units are still
/// encoded one by one (three bytes each) so that text round-trips unit for
/// unit. None of these functions fails: malformed UTF-8 decodes to '?'.
/// All are pure functions over caller-owned strings; any thread may call them.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

/// Replaces `dst` with the UTF-8 form of `src`.
void utf8Encode(std::string& dst, const std::wstring& src);
void utf8Encode(std::string& dst, const wchar_t* src);
/// Replaces `dst` with the units decoded from the UTF-8 bytes of `src`.
void utf8Decode(std::wstring& dst, const std::string& src);
void utf8Decode(std::wstring& dst, const char* src);

std::string toNarrow(const std::wstring& text);
std::string toNarrow(const wchar_t* text);
/// The narrow text unchanged, so code written for either kind can call it.
std::string toNarrow(const std::string& text);
std::wstring toWide(const std::string& text);
std::wstring toWide(const char* text);
/// The wide text unchanged.
std::wstring toWide(const std::wstring& text);

/// Writes the UTF-8 bytes of `text`.
std::ostream& operator<<(std::ostream& out, const std::wstring& text);
/// Extracts one white-space delimited word and decodes it from UTF-8.
std::istream& operator>>(std::istream& in, std::wstring& text);

/// Removes leading and trailing ASCII white space in place; bytes from 0x80
/// up never count as white space.
void trim(std::string& text);
/// Removes leading and trailing white space (the wide classification) in place.
void trim(std::wstring& text);
std::string trimmed(const std::string& text);
std::wstring trimmed(const std::wstring& text);
/// Removes every occurrence of `c`, keeping the order of the rest.
void eraseChar(std::string& text, char c);
/// Lower-cases each byte or unit through the C library's mapping.
void toLower(std::string& text);
void toLower(std::wstring& text);
std::string intToString(int32_t value);
/// Fixed-point text with |decimals| digits after a '.' whatever the locale;
/// a negative zero such as "-0.00" comes out as "0.00".
std::string doubleToString(double value, int32_t decimals);
std::wstring doubleToWString(double value, int32_t decimals);
/// True when `text` is not empty and its last byte equals `c`.
bool endsWith(const std::string& text, char c);
/// How many characters of outside input a message quotes at most.
constexpr size_t kMessageExcerptLength = 80;
/// `text` as a message may quote it: unchanged when it holds at most
/// `limit` characters, else its first `limit` characters and "…" (U+2026),
/// so that a file's or a field's content cannot flood an error box or a log
/// line. Characters are UTF-8 sequences (a lead byte and up to three
/// continuation bytes; a stray continuation byte counts alone) or wide
/// units, a UTF-16 surrogate pair counting as one; the cut never splits one.
std::string excerptForMessage(std::string_view text, size_t limit = kMessageExcerptLength);
std::wstring excerptForMessage(std::wstring_view text, size_t limit = kMessageExcerptLength);
/// The first `listed` of `items` joined with `separator`, so that a message
/// listing what a file holds stays short however much the file holds; the
/// caller says in its own words how many more there are.
std::string joinFirst(const std::vector<std::string>& items, std::string_view separator, size_t listed);
std::wstring joinFirst(const std::vector<std::wstring>& items, std::wstring_view separator, size_t listed);
/// Splits at line feeds after dropping every carriage return; a final line
/// feed makes no empty last line.
std::vector<std::string> separateIntoLines(const std::string& text);
