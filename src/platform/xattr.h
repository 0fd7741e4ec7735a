// Extended attributes of open files, in the user namespace.
#pragma once
#include <cstddef>

// Size of the named attribute ("REXX.METACONTROL" is stored as
// "user.REXX.METACONTROL"), or -1 when absent or unsupported.
long platformAttributeSize(int handle, const char *name);
// Read an attribute into buffer; answers its length or -1.
long platformReadAttribute(int handle, const char *name, void *buffer, size_t size);

struct PlatformAttribute {
    const char *name;
    const void *value;
    size_t length;
};
// Write every attribute of the list, or none: on any failure the ones
// written are removed again. Does not change the file's modification time.
bool platformWriteAttributes(int handle, const PlatformAttribute *list, int count);
bool platformRemoveAttribute(int handle, const char *name);
