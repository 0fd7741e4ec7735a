// The clause translator's entry points used by program loading.
#pragma once
#include <cstddef>
#include <cstdint>

struct InvocationContext;
struct SourceText;
struct ProgramImage;

// Translate a whole program whose lines come from nextLine(source) (numbered
// from 1) into *image. Errors that leave the source unreadable are raised.
void translateProgram(InvocationContext *ctx, SourceText *source, ProgramImage *image);

// Secondary translation (INTERPRET text, a line typed at an interactive-trace
// pause): text is one line numbered line, translated against the running
// program's pools (program: its tokens, literal pool and variable buffer,
// whose labels references are resolved to). *image receives the cells and a
// literal pool of its own (variables null). Syntax errors are deferred as in
// a program; a label gives error 47 when executed.
void translateSecondary(InvocationContext *ctx, const char *text, size_t length, int32_t line,
                        const ProgramImage *program, ProgramImage *image);

// The translate-time error routine: frees everything the translation in
// progress holds (partial image, pools, token buffers, the source) and raises
// error n at the scanner's current line. Outside a translation it raises n.
[[noreturn]] void translateError(InvocationContext *ctx, int n);

// Switch ETMODE scanning (DBCS strings and comments) for the rest of the
// translation in progress.
void setTranslationEtmode(InvocationContext *ctx, bool on);
// OPTIONS 'EXTENDED' seen: the extended dialect holds for the rest of the
// program when that clause is the program's first.
void setTranslationExtended(InvocationContext *ctx);
