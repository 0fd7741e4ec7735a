// The tiled address space registered by a 16-bit host: far pointer
// selector:offset names base + (selector >> 3) * 65536 + offset.
#include "api/gates16.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// Translates between a 16-bit caller's far pointers and flat addresses within one registered
// block, refusing whatever falls outside it. Registration changes the shared record under a lock,
// and currentTiledSpace copies it out, so the conversions need no lock and a gate call keeps one
// view throughout.
constexpr size_t TILE_SIZE = 65536;
// A 16-bit selector shifted right by 3 leaves 13 bits, hence 8192 tiles.
constexpr size_t TILE_LIMIT = 8192;

std::mutex spaceLock;
TiledSpace registered = {nullptr, 0, nullptr};

// Offset of the far pointer's target from the base, or false for a null
// selector or a target outside the space.
bool spaceOffset(const TiledSpace &space, RXFARPTR far, size_t *offset) {
    uint16_t selector = RXFARSELECTOR(far);
    // Selectors 0 to 3 count as null; 4 to 7 already name tile 0.
    if (!space.base || selector < 4) return false;
    // Selector 15 with offset 16 gives 1 * 65536 + 16 = 65552.
    size_t at = (size_t)(selector >> 3) * TILE_SIZE + RXFAROFFSET(far);
    if (at >= space.size) return false;
    *offset = at;
    return true;
}

}  // namespace

TiledSpace currentTiledSpace() {
    std::lock_guard<std::mutex> hold(spaceLock);
    return registered;
}

bool farToFlat(const TiledSpace &space, RXFARPTR far, size_t length, void **flat) {
    *flat = nullptr;
    if (far == 0) return true;
    size_t at;
    // spaceOffset has ensured at < size, so the subtraction cannot wrap, whereas at + length
    // could.
    if (!spaceOffset(space, far, &at) || length > space.size - at) return false;
    *flat = space.base + at;
    return true;
}

bool farToText(const TiledSpace &space, RXFARPTR far, const char **text) {
    *text = nullptr;
    if (far == 0) return true;
    size_t at;
    if (!spaceOffset(space, far, &at)) return false;
    if (!std::memchr(space.base + at, 0, space.size - at)) return false;
    *text = (const char *)(space.base + at);
    return true;
}

bool flatToFar(const TiledSpace &space, const void *flat, RXFARPTR *far) {
    *far = 0;
    if (!flat) return true;
    const uint8_t *p = (const uint8_t *)flat;
    if (!space.base || p < space.base || p >= space.base + space.size) return false;
    // The reverse of spaceOffset: 65552 becomes selector 1 * 8 + 7 = 15, offset 16. Adding 7 keeps
    // tile 0 from yielding a null selector.
    size_t at = (size_t)(p - space.base);
    *far = MAKERXFARPTR((at / TILE_SIZE) * 8 + 7, at % TILE_SIZE);
    return true;
}

bool moveIntoSpace(const TiledSpace &space, char *memory, size_t length, RXFARPTR *far) {
    *far = 0;
    if (!memory) return true;
    void *copy = space.allocate ? space.allocate(length + 1) : nullptr;
    void *check;
    // flatToFar tests just the first byte, so converting back with the full length proves that the
    // text and its NUL fit too.
    bool ok = copy && flatToFar(space, copy, far) && farToFlat(space, *far, length + 1, &check);
    if (ok) {
        std::memcpy(copy, memory, length);
        ((char *)copy)[length] = 0;
    } else {
        *far = 0;
    }
    RexxFreeMemory(memory);
    return ok;
}

extern "C" NREXX_API int32_t RexxRegisterTiledSpace(void *base, size_t size) {
    if (!base || size == 0 || size > TILE_LIMIT * TILE_SIZE) return 1;
    std::lock_guard<std::mutex> hold(spaceLock);
    registered.base = (uint8_t *)base;
    registered.size = size;
    return 0;
}

extern "C" NREXX_API int32_t RexxRegisterTiledAllocator(RexxTiledAllocator *allocate) {
    std::lock_guard<std::mutex> hold(spaceLock);
    registered.allocate = allocate;
    return 0;
}
