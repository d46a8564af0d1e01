#pragma once
/// The built-in sample part shown at the first start of a run when no file
/// was named, kept as Base64 text of a binary STL in millimetres, and the
/// decoder for it.
///
/// Thread rules: any thread.

#include <string>
#include <string_view>

/// True for the 64 characters of the standard alphabet (letters, digits,
/// '+' and '/').
bool isBase64Char(unsigned char c);

/// Decodes standard Base64 up to the end, the first '=' or the first
/// character outside the alphabet; a final group of 2 or 3 characters gives
/// 1 or 2 bytes.
std::string base64Decode(std::string_view text);

/// The sample part's Base64 text.
std::string_view GetSampleModelBase64();
