// The clause translator's entry points used by program loading.
#pragma once
#include <cstdint>

struct InvocationContext;
struct SourceText;
struct ProgramImage;

// Translate a whole program whose lines come from nextLine(source) (numbered
// from 1) into *image. Errors that leave the source unreadable are raised.
void translateProgram(InvocationContext *ctx, SourceText *source, ProgramImage *image);
