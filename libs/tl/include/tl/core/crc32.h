#pragma once
/// CRC-32 of IEEE 802.3 and zlib (reflected polynomial 0xEDB88320, register
/// preset to all ones, final complement). A running value of 0 stands for no
/// bytes yet, and updating in several calls equals one call over the joined
/// bytes. Pure functions over caller-owned data; any thread may call them.

#include <cstddef>
#include <cstdint>

/// Updates `crc` over `length` bytes at `bytes`, stores it back and returns it.
uint32_t crc32Update(uint32_t& crc, const void* bytes, size_t length);
/// Updates `crc` over the 4 little-endian bytes of `value`.
uint32_t crc32Update(uint32_t& crc, int32_t value);
/// Updates `crc` over the 8 little-endian bytes of the IEEE 754 `value`.
uint32_t crc32Update(uint32_t& crc, double value);
