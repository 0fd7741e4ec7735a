// INTERPRET: translate a string at run time and execute it in place.
#pragma once

struct InvocationContext;

// KW_INTERPRET, with currentCell after the head.
void executeInterpret(InvocationContext *ctx);
