// The macro space: translated REXX functions held in the process under a
// name and a search position.
#pragma once
#include <atomic>
#include <cstring>
#include <cstdint>
#include <mutex>
#include "apisupport/api_memory.h"

struct MacroImage {
    char *bytes;          // malloc'd copy of the program image
    uint32_t length;
    bool handedOut;       // given to a caller: kept for the life of the process
};

struct MacroFunction {
    ApiString name;       // as first added
    uint16_t position;    // RXMACRO_SEARCH_BEFORE or RXMACRO_SEARCH_AFTER
    MacroImage image;
};

struct MacroSpace {
    std::mutex lock;
    ApiNameMap<MacroFunction> byName;
    ApiVector<char *> retired;       // images dropped after being handed out
    std::atomic<uint32_t> count{0};  // lets lookups skip the lock when empty
};

MacroSpace &macroSpace();

// A name that can be held and saved: 1 to 65535 characters.
inline bool validMacroName(const char *name) { return nameGiven(name) && strlen(name) <= 65535; }
inline bool validMacroPosition(uint32_t position) { return position == 1 || position == 2; }

// Store a function, replacing one of the same name; takes the image. Lock
// held. False when memory runs out: the space is unchanged and the image
// freed.
bool macroStore(MacroSpace &space, std::string_view name, uint16_t position, MacroImage image);
// Room for n more retired images, so that releasing images cannot fail. Lock held.
bool macroReserveRetired(MacroSpace &space, size_t n);
// Give up an image that leaves the macro space. Lock held.
void macroReleaseImage(MacroSpace &space, MacroImage &image);
// Copy of length bytes (length 0 gives a 1-byte block), or null.
char *macroCopyBytes(const char *p, uint32_t length);
