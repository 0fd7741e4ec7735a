// Program source selection, reading and line division, and obtaining a
// current image for a program about to run (or only to be translated).
#include "translate/loader.h"
#include <sys/stat.h>
#include "context/context.h"
#include "platform/files.h"
#include "errors/raise.h"
#include "translate/translator.h"

// Records in the context where a program comes from, then supplies a current image for it, either
// one already stored or a fresh translation. obtainImage and translateOnly both ask currentImage
// first and fall back on translateAndStore, which reads the text, translates it and keeps the
// result in the way that suits the source kind. The kind is held in ctx, so selectSource has to
// run before the calls that ask programSourceKind. A SourceText borrows in-store text but owns a
// buffer read from a file, and releaseSource tells the two apart by fromFile.
ProgramSourceKind selectSource(InvocationContext *ctx, const char *name, const RXSTRING *instore) {
    ctx->runningInStore = 0;
    ctx->runningFromMacroSpace = 0;
    ctx->inStoreSource = noValue;
    ctx->inStoreImage = noValue;
    if (!instore) return SOURCE_FILE;
    // A part counts only with both a pointer and a non-zero length, so a pair of empty strings
    // goes on to the macro space lookup.
    const bool haveSource = instore[0].strptr && instore[0].strlength;
    const bool haveImage = instore[1].strptr && instore[1].strlength;
    if (haveSource || haveImage) {
        ctx->runningInStore = 1;
        if (haveSource) ctx->inStoreSource = rxToRef(ctx, instore[0]);
        if (haveImage) ctx->inStoreImage = rxToRef(ctx, instore[1]);
        return SOURCE_IN_STORE;
    }
    uint16_t position = 0;
    if (!name || RexxQueryMacro(name, &position) != 0) return SOURCE_FILE;
    RXSTRING image{0, nullptr};
    // A macro that is listed but cannot be fetched falls back to the file kind, with
    // runningFromMacroSpace still 0.
    if (RexxExecuteMacroFunction(name, &image) != 0 || !image.strptr) return SOURCE_FILE;
    ctx->runningFromMacroSpace = 1;
    ctx->macroProgram = rxToRef(ctx, image);
    return SOURCE_MACRO_SPACE;
}

// ---------------------------------------------------------------------------
// Reading and dividing into lines
// ---------------------------------------------------------------------------

void sourceFromText(SourceText *source, const char *text, size_t length, bool singleLine) {
    std::memset(source, 0, sizeof(*source));
    source->start = text;
    // The length test keeps memchr away from a null text of length 0. For "say 1", a Ctrl-Z and
    // six more bytes, length becomes 5 instead of 12.
    const void *eot = length ? std::memchr(text, END_OF_TEXT, length) : nullptr;
    source->length = eot ? (size_t)((const char *)eot - text) : length;
    source->singleLine = singleLine;
}

// Null is accepted, so a recovery path can pass ctx->activeSource without testing it. When
// ownedRecord is set the record is freed too and must not be used afterwards.
void releaseSource(InvocationContext *ctx, SourceText *source) {
    if (!source) return;
    if (ctx->activeSource == source) ctx->activeSource = nullptr;
    if (source->fromFile && source->start) contextFree(ctx, (void *)source->start);
    source->start = nullptr;
    source->length = source->position = 0;
    source->fromFile = 0;
    if (source->ownedRecord) contextFree(ctx, source);
}

void readSource(InvocationContext *ctx, const char *fileName, SourceText *source) {
    std::memset(source, 0, sizeof(*source));
    ProgramSourceKind kind = programSourceKind(ctx);
    if (kind == SOURCE_IN_STORE) {
        if (ctx->inStoreSource.isNoValue() || ctx->inStoreSource.length() == 0) raiseError(ctx, 3);
        sourceFromText(source, ctx->inStoreSource.data(), ctx->inStoreSource.length(), false);
        return;
    }
    if (kind == SOURCE_MACRO_SPACE || !fileName) raiseError(ctx, 3);   // a macro has no source text
    // Only regular files are read (a FIFO or device could block or never end).
    PlatformFileInfo info;
    if (!platformFileInfoByName(fileName, &info) || !S_ISREG(info.mode) || info.fullSize <= 0) raiseError(ctx, 3);
    int fd = platformOpenFile(fileName, OPEN_READ);
    if (fd < 0) raiseError(ctx, 3);
    // The size is taken again from the open descriptor, because the file may have changed since it
    // was looked up by name.
    if (!platformFileInfo(fd, &info) || info.fullSize <= 0) {
        platformCloseFile(fd);
        raiseError(ctx, 3);
    }
    // Taken before the bytes are read, so a change during reading does not give the old text a
    // newer stamp.
    readSourceStamp(fd, &source->stamp);
    // A size of SIZE_MAX / 2 or more becomes 0, gets no buffer and ends in error 5, like a failed
    // allocation.
    size_t size = (uint64_t)info.fullSize < (uint64_t)SIZE_MAX / 2 ? (size_t)info.fullSize : 0;
    char *buffer = size ? (char *)contextAlloc(ctx, size) : nullptr;
    if (!buffer) {
        platformCloseFile(fd);
        raiseError(ctx, 5);
    }
    size_t total = 0;
    // A read may deliver less than asked, so total advances by what arrived. A file of 40000 bytes
    // is asked for as 32784 and then 7216.
    while (total < size) {
        size_t piece = size - total < SOURCE_READ_PIECE ? size - total : SOURCE_READ_PIECE;
        long got = platformReadFile(fd, buffer + total, piece);
        if (got < 0) {
            platformCloseFile(fd);
            contextFree(ctx, buffer);
            raiseError(ctx, 3);
        }
        if (got == 0) break;   // the file became shorter while being read
        total += (size_t)got;
    }
    platformCloseFile(fd);
    // sourceFromText clears the whole record, so the stamp is kept aside and put back, and
    // fromFile is set only after that call.
    SourceStamp stamp = source->stamp;
    sourceFromText(source, buffer, total, false);
    source->stamp = stamp;
    source->fromFile = 1;
}

// Lines are views into the text, not copies, and end with releaseSource. In "a", CR, LF, "b" the
// first call gives length 1 and moves position by 3.
bool nextLine(SourceText *source, const char **start, uint32_t *length) {
    if (source->position >= source->length) return false;
    const char *p = source->start + source->position;
    size_t left = source->length - source->position;
    if (source->singleLine) {
        *start = p;
        *length = (uint32_t)left;
        source->position = source->length;
        source->linesRead++;
        return true;
    }
    size_t i = 0;
    while (i < left && p[i] != '\r' && p[i] != '\n') i++;
    size_t next = i;
    if (i < left) {
        next = i + 1;
        // The bound keeps a CR in the last byte from reading past the text. LF followed by CR is
        // not a pair and counts as two line ends.
        if (p[i] == '\r' && next < left && p[next] == '\n') next++;
    }
    *start = p;
    *length = (uint32_t)i;
    // A first line "#!..." of a program file is read as an empty line.
    if (source->fromFile && source->position == 0 && i >= 2 && p[0] == '#' && p[1] == '!') *length = 0;
    source->position += next;
    source->linesRead++;
    return true;
}

// ---------------------------------------------------------------------------
// Obtaining an image
// ---------------------------------------------------------------------------

namespace {

bool storedImage(InvocationContext *ctx, ProgramSourceKind kind, const char *fileName, bool use,
                 ProgramImage *image) {
    switch (kind) {
    case SOURCE_IN_STORE:
        return !ctx->inStoreImage.isNoValue() &&
               checkInStoreImage(ctx, ctx->inStoreImage.data(), ctx->inStoreImage.length(), use, image);
    case SOURCE_MACRO_SPACE:
        return !ctx->macroProgram.isNoValue() &&
               checkInStoreImage(ctx, ctx->macroProgram.data(), ctx->macroProgram.length(), use, image);
    case SOURCE_FILE:
        return use ? loadFromAttributes(ctx, fileName, image) : hasCurrentStoredImage(ctx, fileName);
    }
    return false;
}

// A translated image serves only under the dialect setting it was made
// under; otherwise the program is translated again.
bool currentImage(InvocationContext *ctx, ProgramSourceKind kind, const char *fileName, bool use,
                  ProgramImage *image) {
    ProgramImage local;
    std::memset(&local, 0, sizeof local);
    ProgramImage *target = image ? image : &local;
    // The image is loaded even when the caller only asks whether one exists, since the dialect
    // bits have to be read from its tokens.
    if (!storedImage(ctx, kind, fileName, true, target)) return false;
    const bool requested = (imageDialect(target->tokens) & IMAGE_DIALECT_REQUESTED) != 0;
    // Reached for a wrong dialect or for a mere check. The image is given up and zeroed either
    // way, and true is returned only when the dialect agreed.
    if (requested != (ctx->dialectRequested != 0) || !use) {
        releaseProgramImage(ctx, target);
        std::memset(target, 0, sizeof *target);
        return requested == (ctx->dialectRequested != 0);
    }
    return true;
}

void translateAndStore(InvocationContext *ctx, ProgramSourceKind kind, const char *fileName, ProgramImage *image) {
    // The record lives in the heap so that the translate-time error routine
    // can still release it through ctx->activeSource after a transfer.
    SourceText *source = (SourceText *)contextAlloc(ctx, sizeof(SourceText));
    if (!source) raiseError(ctx, 5);
    readSource(ctx, fileName, source);
    // Set after readSource, which clears the record. From here on releaseSource frees the record
    // as well as the buffer.
    source->ownedRecord = 1;
    ctx->activeSource = source;
    translateProgram(ctx, source, image);
    // Copied out because the release frees the record, while the file branch still needs the
    // stamp.
    SourceStamp stamp = source->stamp;
    releaseSource(ctx, source);
    if (kind == SOURCE_IN_STORE) {
        size_t length;
        char *block = buildInStoreImage(ctx, image, &length);
        if (!block) raiseError(ctx, 5);
        RXSTRING built = {(uint32_t)length, block};
        uint8_t saved = ctx->storage.apiMemoryForCaller;
        StringRef ref = bytesToRefOrNone(ctx, block, length);
        // Without a reference nothing would own the block, so it is freed before the error is
        // raised. The flag is 1 only around apiFree and is then restored.
        if (ref.isNoValue()) {
            ctx->storage.apiMemoryForCaller = 1;
            apiFree(ctx, built);
            ctx->storage.apiMemoryForCaller = saved;
            raiseError(ctx, 5);
        }
        if (ctx->imageBuilt) {   // an image built earlier in this invocation is replaced
            // Only an image built here is freed. One that the caller passed in is borrowed and is
            // left alone.
            RXSTRING earlier = refToRxView(ctx->inStoreImage);
            ctx->storage.apiMemoryForCaller = 1;
            apiFree(ctx, earlier);
            ctx->storage.apiMemoryForCaller = saved;
        }
        ctx->inStoreImage = ref;
        ctx->imageBuilt = 1;
    } else if (kind == SOURCE_FILE) {
        saveToAttributes(ctx, fileName, image, &stamp);
    }
}

}  // namespace

void obtainImageOfKind(InvocationContext *ctx, ProgramSourceKind kind, const char *fileName, ProgramImage *image) {
    std::memset(image, 0, sizeof(*image));
    if (!currentImage(ctx, kind, fileName, true, image)) translateAndStore(ctx, kind, fileName, image);
    ctx->p.mainImage.tokens = image->tokens;
    ctx->p.mainImage.literals = image->literals;
    ctx->p.extendedDialect = (imageDialect(image->tokens) & IMAGE_DIALECT_EXTENDED) != 0;
    ctx->p.variableNames = image->variables;
}

void obtainImage(InvocationContext *ctx, const char *fileName, ProgramImage *image) {
    obtainImageOfKind(ctx, programSourceKind(ctx), fileName, image);
}

// Errors raised while translating come back to the recovery point set here: error 5 gives -5,
// others give -3. Without an error the result is ctx->errorNumber.
int translateOnly(InvocationContext *ctx, const char *fileName) {
    const ProgramSourceKind kind = programSourceKind(ctx);
    if (currentImage(ctx, kind, fileName, false, nullptr)) return 0;
    RecoveryPoint rp;
    // Put back on both paths, because rp lives in this stack frame and is gone after the return.
    RecoveryPoint *saved = ctx->r.recoveryPoint;
    ctx->r.recoveryPoint = &rp;
    // Volatile so that its value is still defined when control comes back through setRecovery a
    // second time.
    volatile int rc = -3;
    if (setRecovery(rp) == 0) {
        ProgramImage image;
        translateAndStore(ctx, kind, fileName, &image);
        releaseProgramImage(ctx, &image);
        rc = ctx->errorNumber;
    } else {
        releaseSource(ctx, ctx->activeSource);
        // Running out of memory is error 5, not a fault of the program.
        if (ctx->errorNumber == 5) rc = -5;
    }
    ctx->r.recoveryPoint = saved;
    return rc;
}
