// Memory handed across the API: results, images and fetched values.
#include <cstdlib>
#include "nrexx.h"
#include "platform/memory.h"

extern "C" NREXX_API void *RexxAllocateMemory(size_t size) {
    return platformMalloc(size);
}

extern "C" NREXX_API int32_t RexxFreeMemory(void *ptr) {
    std::free(ptr);
    return 0;
}
