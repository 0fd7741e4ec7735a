// Version texts of the interpreter.
#include "platform/version.h"

const char nrexxVersionText[] = "REXXTEV 4.00 24 Oct 1997";
// The running operating system, first word of PARSE SOURCE.
const char nrexxSystemName[] = "LINUX";
