// National language information of the current locale.
#pragma once
#include <cstdint>

// The code page and its double-byte lead-byte ranges as low/high pairs,
// ended by a zero low byte (ranges must hold at least 16 bytes).
uint32_t platformCodePage(uint8_t ranges[16]);
// The same for a codeset name as nl_langinfo(CODESET) gives it.
uint32_t platformCodePageOf(const char *codeset, uint8_t ranges[16]);
