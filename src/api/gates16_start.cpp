// REXXTEV: RexxStart for a 16-bit caller. The caller's records hold far
// pointers into its tiled space; the call works on flat copies of them and
// writes the answers back in far form. Nothing of the caller's is touched
// until every pointer it passed has been found inside the space.
#include <cstdlib>
#include <cstring>

#include "api/gates16.h"
#include "platform/memory.h"

namespace {

constexpr uint16_t GATE_REFUSED = (uint16_t)-3;
// Eleven exits and the terminator.
constexpr int EXIT_LIST_LIMIT = 12;

RXSTRING16 readString16(const void *at) {
    RXSTRING16 r;
    std::memcpy(&r, at, sizeof r);
    return r;
}

void writeString16(void *at, uint32_t length, RXFARPTR pointer) {
    RXSTRING16 r = {length, pointer};
    std::memcpy(at, &r, sizeof r);
}

// The flat form of a caller's RXSTRING16: its pointer must name its length.
bool flatString(const TiledSpace &space, RXSTRING16 s, RXSTRING *out) {
    void *p;
    if (!farToFlat(space, s.strptr, s.strlength, &p)) return false;
    out->strlength = s.strlength;
    out->strptr = (char *)p;
    return true;
}

// An RXSTRING back to the caller: a pointer into the space converts, new
// memory (from the call) moves into the space. False when new memory could
// not be moved (the string then becomes {0, 0}).
bool farString(const TiledSpace &space, RXSTRING s, RXSTRING16 *out) {
    RXFARPTR far;
    if (flatToFar(space, s.strptr, &far)) {
        *out = {s.strlength, far};
        return true;
    }
    if (moveIntoSpace(space, s.strptr, s.strlength, &far)) {
        *out = {s.strlength, far};
        return true;
    }
    *out = {0, 0};
    return false;
}

// Everything the call needs in flat form; argv is malloc memory.
struct StartCall {
    RXSTRING *argv;
    const char *name;
    void *instore16;
    RXSTRING instore[2];
    bool passInstore;
    const char *envname;
    RXSYSEXIT exits[EXIT_LIST_LIMIT];
    bool passExits;
    bool outOfMemory;
    void *retc16;
    void *result16;
};

bool convertArguments(const TiledSpace &space, int16_t argc, RXFARPTR argv, StartCall *c) {
    if (argc <= 0) return true;
    void *array;
    if (!farToFlat(space, argv, (size_t)argc * sizeof(RXSTRING16), &array)) return false;
    if (!array) return true;  // RexxStart refuses a missing array
    c->argv = (RXSTRING *)platformMalloc((size_t)argc * sizeof(RXSTRING));
    if (!c->argv) {
        c->outOfMemory = true;
        return false;
    }
    for (int i = 0; i < argc; i++)
        if (!flatString(space, readString16((uint8_t *)array + i * sizeof(RXSTRING16)), &c->argv[i])) return false;
    return true;
}

bool convertInstore(const TiledSpace &space, RXFARPTR instore, StartCall *c) {
    if (!farToFlat(space, instore, 2 * sizeof(RXSTRING16), &c->instore16)) return false;
    if (!c->instore16) return true;
    RXSTRING16 source = readString16(c->instore16);
    RXSTRING16 image = readString16((uint8_t *)c->instore16 + sizeof(RXSTRING16));
    // Two empty strings would name a macro-space program; a 16-bit caller
    // cannot ask for one, so its name is searched as a file.
    if (!source.strptr && !image.strptr) return true;
    c->passInstore = true;
    return flatString(space, source, &c->instore[0]) && flatString(space, image, &c->instore[1]);
}

bool convertExits(const TiledSpace &space, RXFARPTR exits, StartCall *c) {
    if (exits == 0) return true;
    void *entry;
    for (int i = 0; i < EXIT_LIST_LIMIT; i++) {
        if (!farToFlat(space, exits, (size_t)(i + 1) * sizeof(RXSYSEXIT16), &entry)) return false;
        RXSYSEXIT16 e;
        std::memcpy(&e, (uint8_t *)entry + i * sizeof(RXSYSEXIT16), sizeof e);
        c->exits[i].sysexit_code = e.sysexit_code;
        c->exits[i].sysexit_name = nullptr;
        if (e.sysexit_code == RXENDLST) {
            c->passExits = true;
            return true;
        }
        if (!farToText(space, e.sysexit_name, &c->exits[i].sysexit_name)) return false;
    }
    return false;  // more than eleven exits
}

}  // namespace

extern "C" NREXX_API uint16_t REXXTEV(int16_t argc, RXFARPTR argv, RXFARPTR name, RXFARPTR instore,
                                      RXFARPTR envname, int16_t calltype, RXFARPTR exits, RXFARPTR retc,
                                      RXFARPTR result) {
    TiledSpace space = currentTiledSpace();
    StartCall c;
    std::memset((void *)&c, 0, sizeof c);
    bool valid = convertArguments(space, argc, argv, &c) && farToText(space, name, &c.name) &&
                 convertInstore(space, instore, &c) && farToText(space, envname, &c.envname) &&
                 convertExits(space, exits, &c) && farToFlat(space, retc, sizeof(int16_t), &c.retc16) &&
                 farToFlat(space, result, sizeof(RXSTRING16), &c.result16);
    if (!valid) {
        std::free(c.argv);
        return c.outOfMemory ? 5 : GATE_REFUSED;
    }

    // retc may be unaligned in the caller's space: RexxStart writes a local
    // that starts as the caller's value (it is written only when a program ran).
    int16_t localRetc = 0;
    if (c.retc16) std::memcpy(&localRetc, c.retc16, sizeof localRetc);
    // The result always arrives in new memory, which then moves to the space.
    RXSTRING localResult = {0, nullptr};
    int32_t code = RexxStart(argc, c.argv, c.name, c.passInstore ? c.instore : nullptr, c.envname, calltype,
                             c.passExits ? c.exits : nullptr, c.retc16 ? &localRetc : nullptr,
                             c.result16 ? &localResult : nullptr);
    std::free(c.argv);
    if (c.retc16) std::memcpy(c.retc16, &localRetc, sizeof localRetc);

    if (c.result16) {
        if (code != 0 && localResult.strptr) {
            RexxFreeMemory(localResult.strptr);
            localResult = {0, nullptr};
        }
        RXSTRING16 r;
        farString(space, localResult, &r);
        writeString16(c.result16, r.strlength, r.strptr);
    }
    if (c.passInstore) {
        // instore[1] may now hold the image translation built.
        for (int i = 0; i < 2; i++) {
            RXSTRING16 s;
            farString(space, c.instore[i], &s);
            writeString16((uint8_t *)c.instore16 + i * sizeof(RXSTRING16), s.strlength, s.strptr);
        }
    }
    return (uint16_t)code;
}
