// Finding program files, reading their text, dividing it into lines and
// obtaining a current program image (stored, in-store, macro space, or a
// fresh translation that is then stored back).
#pragma once
#include <cstddef>
#include <cstdint>
#include "nrexx.h"
#include "storage/strings.h"
#include "translate/image.h"

struct InvocationContext;

constexpr size_t PROGRAM_NAME_MAX = 270;
constexpr size_t SOURCE_READ_PIECE = 32784;
constexpr char END_OF_TEXT = 26;   // Ctrl-Z ends a program's text

// Where the program comes from (from ctx->runningInStore / runningFromMacroSpace).
enum ProgramSourceKind : uint8_t {
    SOURCE_FILE = 0,
    SOURCE_IN_STORE = 1,
    SOURCE_MACRO_SPACE = 2,
};

// A program's text and the line reader's position in it.
struct SourceText {
    const char *start;
    size_t length;          // up to (not including) the first Ctrl-Z
    size_t position;        // read position; length - position bytes are left
    int32_t linesRead;
    uint8_t fromFile;       // the buffer was read from a file (and is freed after translation)
    uint8_t singleLine;     // deliver the whole text as one line (INTERPRET, trace input)
    uint8_t ownedRecord;    // this record was allocated by the loader (released with the buffer)
    SourceStamp stamp;      // file stamp at the time of reading (stored-image currency)
};

// Decide the source kind for a RexxStart call: no in-store pair → file; a pair
// with a non-empty source or image → in-store (the two parts kept, borrowed);
// both empty → the macro space when it holds the name, else file. Sets
// ctx->runningInStore, inStoreSource, inStoreImage,
// runningFromMacroSpace and macroProgram. Returns the kind.
ProgramSourceKind programSourceKind(const InvocationContext *ctx);
ProgramSourceKind selectSource(InvocationContext *ctx, const char *name, const RXSTRING *instore);

// Extension of the file-name part of name (after its last period) when it
// holds anything other than periods and blanks; else empty (caller uses "CMD").
// The result is a view into name: *length 0 means none.
const char *defaultExtension(InvocationContext *ctx, const char *name, size_t *length);
// Record the main program's default extension (or "CMD") in the context.
void setDefaultExtension(InvocationContext *ctx, const char *name);

// Program search. attempt 1: candidates name.<default extension> (or the
// name itself when it has an extension), then the name; attempt 2 uses "CMD"
// (second try for an external routine). A name with a '/' is looked up as
// given; others in the current directory, then along PATH. Each candidate not
// found as spelled is tried once more with its file-name part in lower case.
// Directories never count. For the in-store and macro-space kinds the name is
// copied unchanged. fullName receives at most 270 characters and a NUL
// (room for 272). False when not found or the name is empty or too long.
bool findProgramFile(InvocationContext *ctx, const char *name, int attempt, char *fullName);

// Resolve the main program's name into ctx->programName (RexxStart).
bool resolveProgramName(InvocationContext *ctx, const char *name);

// Read the program's text (file kind: fileName; in-store kind: the caller's
// source in place). Raises error 3 when it cannot be read or is empty, 5 when
// storage fails. The text ends at the first Ctrl-Z.
void readSource(InvocationContext *ctx, const char *fileName, SourceText *source);
// Set up a reader over text in memory (fromFile 0).
void sourceFromText(SourceText *source, const char *text, size_t length, bool singleLine);
// Free a buffer read from a file and, when the loader allocated it, the
// record itself; clears ctx->activeSource when it names this record. The
// translate-time error routine calls releaseSource(ctx, ctx->activeSource).
void releaseSource(InvocationContext *ctx, SourceText *source);

// Next line: lines end at CR LF, LF or CR; a text ending in a line end has no
// empty line after it. The first line of a file that begins with "#!" is
// delivered as an empty line. False at the end.
bool nextLine(SourceText *source, const char **start, uint32_t *length);

// Obtain a current image for a program that is about to run: the in-store or
// macro-space image when it checks, a current stored image, else read and
// translate the source and store the new image (in-store: handed back to the
// caller through ctx->inStoreImage with ctx->imageBuilt set; file: into the
// file's extended attributes, silently). Raises translation errors. Also sets
// ctx->p.mainImage and ctx->p.variableNames.
void obtainImage(InvocationContext *ctx, const char *fileName, ProgramImage *image);
// The same for an explicit kind (an external routine's file while the main
// program is in-store, for instance).
void obtainImageOfKind(InvocationContext *ctx, ProgramSourceKind kind, const char *fileName, ProgramImage *image);

// The //T path: make sure a current image exists (translating and storing
// when needed) without running. Returns 0, or -3 when an error was raised
// during translation.
int translateOnly(InvocationContext *ctx, const char *fileName);
