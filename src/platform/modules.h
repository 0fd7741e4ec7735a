// Loading modules (shared libraries) by name.
#pragma once

// Load lib<name>.so, else <name>.so, else the name as given, along the usual
// library search path. Null if none loads.
void *platformLoadModule(const char *name);
// The address of an entry point of a loaded module, or null.
void *platformFindEntry(void *module, const char *entryName);
void platformFreeModule(void *module);
