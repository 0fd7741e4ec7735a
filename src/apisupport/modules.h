// Loading the modules that hold library-form handlers and functions.
#pragma once

// Open a module by name, after the user's aliases in NREXX_MODULE_ALIAS
// ("name=module,..."): lib<name>.so, then <name>.so, along the library
// search path, then both in this library's own directory, then the name as
// given (a name containing "/" is only tried as given). Modules are never
// unloaded: a handler may still be running when its registration goes.
// Returns the module handle or null; std::bad_alloc when memory runs out.
void *openModule(const char *module);

// The address of entry in an open module, or null.
void *findModuleEntry(void *handle, const char *entry);
