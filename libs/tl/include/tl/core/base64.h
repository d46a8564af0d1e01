#pragma once
/// Base64 of the standard alphabet (A-Z, a-z, 0-9, '+', '/') with '='
/// padding, used to keep binary data inside JSON text. Pure functions, safe
/// from any thread.

#include <cstdint>
#include <string>
#include <vector>

/// Encodes `count` bytes from `data` (which may be null when `count` is 0).
/// The text is padded with '=' to a multiple of four characters and has no
/// line breaks; no bytes give an empty text.
std::string base64Encode(const uint8_t* data, uint32_t count);

/// Decodes `text` up to its first '=' or first character outside the
/// alphabet (a space or line break included); the rest is ignored. A final
/// group of two or three characters gives one or two bytes, a single
/// leftover character nothing, so padded and unpadded texts decode alike.
/// Never fails.
std::vector<uint8_t> base64Decode(const std::string& text);
