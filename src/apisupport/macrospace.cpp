/*
 * Keeps macro images in one process-wide table and answers calls to add, drop, clear, query,
 * reorder and execute them. Executing hands out a pointer to the stored bytes, not a copy, so an
 * image that has been handed out is retired instead of freed when its entry is replaced or
 * removed. Room for retiring is reserved before an entry is touched, which lets a call that runs
 * out of memory leave the table as it was. The table is read and changed under its mutex, while an
 * atomic count lets query and execute answer for an empty space without locking.
 */
#include "apisupport/macrospace.h"
#include <cstdlib>
#include <cstring>
#include "nrexx.h"

MacroSpace &macroSpace() {
    // Never destroyed: handed-out images must outlive every running program.
    // Built in place, so that no allocation can fail here.
    alignas(MacroSpace) static unsigned char storage[sizeof(MacroSpace)];
    static MacroSpace *space = new (storage) MacroSpace;
    return *space;
}

char *macroCopyBytes(const char *p, uint32_t length) {
    char *copy = (char *)apiSupportAllocate(length);
    if (copy && length) memcpy(copy, p, length);
    return copy;
}

// Call macroReserveRetired first: without spare room the push_back could throw halfway through a
// change.
void macroReleaseImage(MacroSpace &space, MacroImage &image) {
    if (image.handedOut) space.retired.push_back(image.bytes);
    else free(image.bytes);
    image.bytes = nullptr;
}

bool macroReserveRetired(MacroSpace &space, size_t n) {
    try {
        space.retired.reserve(space.retired.size() + n);
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

// A replacement keeps the stored name and changes only position and image, so the count needs no
// update on that path.
bool macroStore(MacroSpace &space, std::string_view name, uint16_t position, MacroImage image) {
    auto it = space.byName.find(name);
    if (it != space.byName.end()) {
        if (!macroReserveRetired(space, 1)) {
            free(image.bytes);
            return false;
        }
        // The old image must go first; assigning over it would lose the only pointer to its bytes.
        macroReleaseImage(space, it->second.image);
        it->second.position = position;
        it->second.image = image;
        return true;
    }
    try {
        ApiString key(name.data(), name.size());
        space.byName.emplace(key, MacroFunction{key, position, image});
    } catch (const std::bad_alloc &) {
        // A failed insertion adds no entry, so the image taken from the caller is still owned
        // here.
        free(image.bytes);
        return false;
    }
    space.count.store((uint32_t)space.byName.size(), std::memory_order_release);
    return true;
}

extern "C" {

NREXX_API uint32_t RexxAddMacroImage(const char *name, const RXSTRING *image, uint32_t position) {
    if (!validMacroName(name) || !image || !image->strptr || !image->strlength) return RXMACRO_NOT_FOUND;
    if (!validMacroPosition(position)) return RXMACRO_INVALID_POSITION;
    // Copied before the lock is taken, so a large image does not hold up other threads.
    MacroImage copy = {macroCopyBytes(image->strptr, image->strlength), image->strlength, false};
    if (!copy.bytes) return RXMACRO_NO_STORAGE;
    MacroSpace &space = macroSpace();
    std::lock_guard<std::mutex> hold(space.lock);
    return macroStore(space, name, (uint16_t)position, copy) ? RXMACRO_OK : RXMACRO_NO_STORAGE;
}

NREXX_API uint32_t RexxDropMacro(const char *name) {
    if (!nameGiven(name)) return RXMACRO_NOT_FOUND;
    MacroSpace &space = macroSpace();
    std::lock_guard<std::mutex> hold(space.lock);
    auto it = space.byName.find(std::string_view(name));
    if (it == space.byName.end()) return RXMACRO_NOT_FOUND;
    // Room is reserved even if the image was never handed out, so a drop can fail for lack of
    // memory; the macro then stays in place.
    if (!macroReserveRetired(space, 1)) return RXMACRO_NO_STORAGE;
    macroReleaseImage(space, it->second.image);
    space.byName.erase(it);
    space.count.store((uint32_t)space.byName.size(), std::memory_order_release);
    return RXMACRO_OK;
}

NREXX_API uint32_t RexxClearMacroSpace(void) {
    MacroSpace &space = macroSpace();
    std::lock_guard<std::mutex> hold(space.lock);
    if (space.byName.empty()) return RXMACRO_NOT_FOUND;
    // Reserving for all entries at once keeps the clear from stopping halfway: with 5 retired
    // images and 3 macros it asks for room for 8.
    if (!macroReserveRetired(space, space.byName.size())) return RXMACRO_NO_STORAGE;
    for (auto &entry : space.byName) macroReleaseImage(space, entry.second.image);
    space.byName.clear();
    space.count.store(0, std::memory_order_release);
    return RXMACRO_OK;
}

NREXX_API uint32_t RexxQueryMacro(const char *name, uint16_t *position) {
    MacroSpace &space = macroSpace();
    // A count of 0 settles the answer without the lock. Any other value is only a hint, and the
    // search under the lock decides.
    if (!nameGiven(name) || space.count.load(std::memory_order_acquire) == 0) return RXMACRO_NOT_FOUND;
    std::lock_guard<std::mutex> hold(space.lock);
    auto it = space.byName.find(std::string_view(name));
    if (it == space.byName.end()) return RXMACRO_NOT_FOUND;
    if (position) *position = it->second.position;
    return RXMACRO_OK;
}

NREXX_API uint32_t RexxReorderMacro(const char *name, uint32_t position) {
    if (!nameGiven(name)) return RXMACRO_NOT_FOUND;
    if (!validMacroPosition(position)) return RXMACRO_INVALID_POSITION;
    MacroSpace &space = macroSpace();
    std::lock_guard<std::mutex> hold(space.lock);
    auto it = space.byName.find(std::string_view(name));
    if (it == space.byName.end()) return RXMACRO_NOT_FOUND;
    it->second.position = (uint16_t)position;
    return RXMACRO_OK;
}

NREXX_API uint32_t RexxExecuteMacroFunction(const char *name, PRXSTRING image) {
    if (!image) return RXMACRO_NOT_FOUND;
    MacroSpace &space = macroSpace();
    if (!nameGiven(name) || space.count.load(std::memory_order_acquire) == 0) return RXMACRO_NOT_FOUND;
    std::lock_guard<std::mutex> hold(space.lock);
    auto it = space.byName.find(std::string_view(name));
    if (it == space.byName.end()) return RXMACRO_NOT_FOUND;
    // Set under the lock before the pointer leaves, so a later drop or replacement retires these
    // bytes. The flag is not cleared again for this image.
    it->second.image.handedOut = true;
    // The space still owns this memory: the caller may use it after the macro is dropped, but must
    // not free it.
    image->strptr = it->second.image.bytes;
    image->strlength = it->second.image.length;
    return RXMACRO_OK;
}

}  // extern "C"
