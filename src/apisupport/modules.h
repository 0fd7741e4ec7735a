// Loading the modules that hold library-form handlers and functions.
#pragma once

// Open a module by name: lib<name>.so, then <name>.so, then the name as
// given (a name containing "/" is only tried as given). Modules are never
// unloaded: a handler may still be running when its registration goes.
// Returns the module handle or null; std::bad_alloc when memory runs out.
void *openModule(const char *module);

// The address of entry in an open module, or null.
void *findModuleEntry(void *handle, const char *entry);
