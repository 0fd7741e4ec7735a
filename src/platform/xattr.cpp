// Extended attributes on fgetxattr/fsetxattr.
#include "platform/xattr.h"
#include <cstdio>
#include <cstring>
#include <sys/xattr.h>

// The Linux name of an attribute: "user." + name; false if too long.
static bool linuxName(const char *name, char *out, size_t size) {
    // snprintf answers the length the whole name would have had, so a result of size or more means
    // it was cut. In 256 bytes, names of up to 250 characters fit beside the prefix and the NUL.
    int n = std::snprintf(out, size, "user.%s", name);
    return n > 0 && (size_t)n < size;
}

long platformAttributeSize(int handle, const char *name) {
    char full[256];
    if (!linuxName(name, full, sizeof full)) return -1;
    // Size 0 makes fgetxattr answer the value's length without copying anything.
    ssize_t n = fgetxattr(handle, full, nullptr, 0);
    return n < 0 ? -1 : (long)n;
}

long platformReadAttribute(int handle, const char *name, void *buffer, size_t size) {
    char full[256];
    if (!linuxName(name, full, sizeof full)) return -1;
    // A nonzero size smaller than the value gives -1, not a cut value.
    ssize_t n = fgetxattr(handle, full, buffer, size);
    return n < 0 ? -1 : (long)n;
}

bool platformRemoveAttribute(int handle, const char *name) {
    char full[256];
    if (!linuxName(name, full, sizeof full)) return false;
    return fremovexattr(handle, full) == 0;
}

bool platformWriteAttributes(int handle, const PlatformAttribute *list, int count) {
    char full[256];
    for (int i = 0; i < count; i++) {
        // Flags 0 creates the attribute or replaces one that is already there.
        if (!linuxName(list[i].name, full, sizeof full) ||
            fsetxattr(handle, full, list[i].value, list[i].length, 0) != 0) {
            for (int j = 0; j < i; j++) platformRemoveAttribute(handle, list[j].name);
            // An attribute that failed to be replaced may hold an old value.
            if (i < count) platformRemoveAttribute(handle, list[i].name);
            return false;
        }
    }
    return true;
}
