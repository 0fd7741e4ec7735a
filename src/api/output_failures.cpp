// RexxQueryOutputFailure: output lost where no program could see it.
#include "nrexx.h"
#include "platform/output.h"
#include "streams/streams.h"

extern "C" NREXX_API int32_t RexxQueryOutputFailure(int32_t *lostStreams) {
    if (lostStreams) *lostStreams = streamsLostCount();
    platformFlushOutput();
    return platformOutputFailure();
}
