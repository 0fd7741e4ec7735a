// The tiled address space of a 16-bit host and the conversions between its
// far pointers and flat addresses, shared by the 16-bit gates.
#pragma once
#include <cstddef>
#include <cstdint>
#include "nrexx.h"

// A snapshot of the registration, taken once per gate call.
struct TiledSpace {
    uint8_t *base;                  // null: nothing registered
    size_t size;
    RexxTiledAllocator *allocate;   // memory for the caller, or null
};

TiledSpace currentTiledSpace();

// The flat address of the length bytes far names; a null far pointer gives
// null. False when far is not null and the bytes do not all lie in the space.
bool farToFlat(const TiledSpace &space, RXFARPTR far, size_t length, void **flat);
// The same for a NUL-terminated text: the NUL must lie in the space.
bool farToText(const TiledSpace &space, RXFARPTR far, const char **text);
// The far pointer of a flat address in the space (null gives 0). False when
// the address lies outside.
bool flatToFar(const TiledSpace &space, const void *flat, RXFARPTR *far);

// Memory the library handed out (malloc, length bytes and a NUL) moved into
// the space for the caller: the far pointer of the copy, the original freed.
// When the copy cannot be made the original is freed too and the answer is
// false (*far 0).
bool moveIntoSpace(const TiledSpace &space, char *memory, size_t length, RXFARPTR *far);
