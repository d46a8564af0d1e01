#pragma once
// Base64 encoding without the 32-bit limit of the public interface, for the
// archive steps whose byte strings are not bounded by it.

#include <cstddef>
#include <cstdint>
#include <string>

std::string base64EncodeBytes(const uint8_t* data, size_t count);
