// Tone and keyboard peek on a terminal.
#include "platform/devices.h"
#include <poll.h>
#include "platform/files.h"
#include "platform/output.h"
#include "platform/process.h"

// Rings the bell through standard error and answers keyboard peeks with a zero-timeout poll.
void platformTone(uint32_t frequency, uint32_t milliseconds) {
    if (platformIsTerminal(PLATFORM_STDERR)) platformWriteError("\a", 1);
    platformSleep(milliseconds);
}

bool platformKeyboardPeek() {
    if (!platformIsTerminal(PLATFORM_STDIN)) return false;
    return platformHandleReady(PLATFORM_STDIN);
}

bool platformHandleReady(int handle) {
    struct pollfd p = {handle, POLLIN, 0};
    // A hang-up or error alone also makes poll return above 0, hence the POLLIN test.
    return poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}
