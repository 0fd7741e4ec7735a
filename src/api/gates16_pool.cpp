// RXVAR: the shared-variable interface for a 16-bit caller. Each block of
// the caller's chain is copied into a flat SHVBLOCK of its own and handed to
// RexxVariablePool alone; names, values, lengths and flags go back in far
// form.
#include <cstring>

#include "api/gates16.h"

namespace {

// A name or value back to the caller; new memory from the pool moves into
// the space. Answers RXSHV_MEMFL when that is not possible.
uint8_t farString(const TiledSpace &space, RXSTRING s, RXSTRING16 *out) {
    RXFARPTR far;
    if (flatToFar(space, s.strptr, &far)) {
        *out = {s.strlength, far};
        return RXSHV_OK;
    }
    if (moveIntoSpace(space, s.strptr, s.strlength, &far)) {
        *out = {s.strlength, far};
        return RXSHV_OK;
    }
    *out = {0, 0};
    return RXSHV_MEMFL;
}

bool flatString(const TiledSpace &space, RXSTRING16 s, RXSTRING *out) {
    void *p;
    if (!farToFlat(space, s.strptr, s.strlength, &p)) return false;
    out->strlength = s.strlength;
    out->strptr = (char *)p;
    return true;
}

}  // namespace

extern "C" NREXX_API uint16_t RXVAR(RXFARPTR request) {
    TiledSpace space = currentTiledSpace();
    uint32_t total = 0;
    // A chain longer than the blocks the space can hold runs in a circle.
    size_t limit = space.size / sizeof(SHVBLOCK16) + 1;
    for (RXFARPTR next = request; next != 0; limit--) {
        void *at;
        if (limit == 0 || !farToFlat(space, next, sizeof(SHVBLOCK16), &at)) {
            total |= RXSHV_BADF;
            break;
        }
        SHVBLOCK16 b16;
        std::memcpy(&b16, at, sizeof b16);
        next = b16.shvnext;

        SHVBLOCK b;
        std::memset((void *)&b, 0, sizeof b);
        b.shvnamelen = b16.shvnamelen;
        b.shvvaluelen = b16.shvvaluelen;
        b.shvcode = b16.shvcode;
        if (!flatString(space, b16.shvname, &b.shvname) || !flatString(space, b16.shvvalue, &b.shvvalue)) {
            b16.shvret = RXSHV_BADF;
            std::memcpy(at, &b16, sizeof b16);
            total |= RXSHV_BADF;
            continue;
        }
        uint32_t rc = RexxVariablePool(&b);
        // Unavailable: the block was not looked at (its flags stay clear).
        if (rc == RXSHV_NOAVL && b.shvret == 0) return (uint16_t)rc;
        b.shvret |= farString(space, b.shvname, &b16.shvname);
        b.shvret |= farString(space, b.shvvalue, &b16.shvvalue);
        b16.shvnamelen = b.shvnamelen;
        b16.shvvaluelen = b.shvvaluelen;
        b16.shvret = b.shvret;
        std::memcpy(at, &b16, sizeof b16);
        total |= b.shvret;
    }
    return (uint16_t)total;
}
