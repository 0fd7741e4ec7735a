// The interactive pause after traced clauses: lines typed by the user run
// like INTERPRET text in the program's variables and environment; an empty
// line goes on, "=" executes the traced clause again.
#include <cstring>
#include "context/context.h"
#include "errors/raise.h"
#include "exec/executor.h"
#include "errors/raise.h"
#include "exec/terminal.h"
#include "trace/trace.h"
#include "translate/image.h"
#include "translate/translator.h"

namespace {

constexpr int BANNER_MESSAGE = 114;
// A typed line ended with an error that was reported: the pause goes on.
constexpr int REPORTED_AND_GOING_ON = -300;

void writeBanner(InvocationContext *ctx) {
    char text[256];
    size_t n;
    if (!getMessageText(BANNER_MESSAGE, text, sizeof text, &n)) return;
    char line[300];
    std::memcpy(line, "       +++   ", 13);
    std::memcpy(line + 13, text, n);
    writeTraceText(ctx, line, 13 + n);
}

// The fields a typed line changes, as INTERPRET saves them.
struct TypedLineSave {
    RunningImage image;
    int32_t traceIndent;
    int32_t nestingDepth;
    const uint8_t *currentCell;
    const uint8_t *currentClause;
    int32_t clauseLine;
    LoopRecord *loopStack;
    RecoveryPoint *recoveryPoint;
    int32_t errorNumber;
    int64_t clausesSinceEntry;
};

// Run one typed line. Returns 0 when it ended normally, else the recovery
// value it ended with (-3 for an error already reported).
int runTypedLine(InvocationContext *ctx, StringRef text) {
    TypedLineSave *save = (TypedLineSave *)contextAlloc(ctx, sizeof(TypedLineSave));
    if (!save) raiseError(ctx, 5);
    *save = TypedLineSave{ctx->r.image,        ctx->r.traceIndent, ctx->r.nestingDepth,  ctx->r.currentCell,
                          ctx->r.currentClause, ctx->r.clauseLine, ctx->r.loopStack,     ctx->r.recoveryPoint,
                          ctx->errorNumber,     ctx->clausesSinceEntry};
    ctx->clausesSinceEntry = 0;
    enterNesting(ctx);
    ctx->savedTraceSetting = ctx->r.traceSetting;
    ctx->r.traceSetting = 0;
    ProgramImage *image = (ProgramImage *)contextAlloc(ctx, sizeof(ProgramImage));
    if (!image) raiseError(ctx, 5);
    *image = ProgramImage{};
    RecoveryPoint point;
    ctx->r.recoveryPoint = &point;
    int v = setRecovery(point);
    if (v == 0) {
        ProgramImage program = {};
        program.tokens = ctx->p.mainImage.tokens;
        program.literals = ctx->p.mainImage.literals;
        program.variables = ctx->p.variableNames;
        ctx->r.currentClause = nullptr;
        translateSecondary(ctx, text.data(), text.length(), save->clauseLine, &program, image);
        ctx->r.image.tokens = image->tokens;
        ctx->r.image.literals = image->literals;
        ctx->r.currentCell = ctx->r.currentClause = cellAt(image->tokens, 1);
        ctx->r.loopStack = nullptr;
        int r = executeClauses(ctx, INTERPRET_BODY);
        if (r != EXIT_INTERPRET_EOF) raiseError(ctx, 49);
    }
    releaseProgramImage(ctx, image);
    contextFree(ctx, image);
    ctx->r.image = save->image;
    ctx->r.loopStack = save->loopStack;
    ctx->r.recoveryPoint = save->recoveryPoint;
    ctx->r.nestingDepth = save->nestingDepth;
    ctx->clausesSinceEntry = save->clausesSinceEntry;
    ctx->r.traceSetting = ctx->savedTraceSetting;
    // A SIGNAL typed at the pause keeps the label it set as the next cell.
    if (v != RECOVER_SIGNAL) {
        ctx->r.currentCell = save->currentCell;
        ctx->r.currentClause = save->currentClause;
        ctx->r.clauseLine = save->clauseLine;
        ctx->r.traceIndent = save->traceIndent;
    }
    if (v == RECOVER_ERROR_REPORTED || v == RECOVER_ERROR_PASSED) {
        // A reported error leaves the pause going; a halt ends the program.
        bool halted = ctx->errorNumber == 4;
        if (!halted) ctx->errorNumber = save->errorNumber;
        contextFree(ctx, save);
        return halted ? (int)RECOVER_ERROR_REPORTED : REPORTED_AND_GOING_ON;
    }
    contextFree(ctx, save);
    return v;
}

}  // namespace

int pauseAfterClause(InvocationContext *ctx) {
    if (!tracingInteractive(ctx)) return 0;
    ctx->reexecuteClause = 0;
    if (ctx->traceCount < 0) return 0;
    if (ctx->traceCount > 0) {
        ctx->traceCount--;
        if (ctx->traceCount != 0) return 0;
    }
    const uint8_t dispatch = ctx->r.conditionDispatch;
    const uint8_t outerInput = ctx->debugInputActive;
    const uint16_t outerSaved = ctx->savedTraceSetting;
    ctx->r.conditionDispatch = 0;
    ctx->debugInputActive = 1;
    if (!ctx->debugBannerShown) {
        writeBanner(ctx);
        ctx->debugBannerShown = 1;
    }
    int ending = 0;
    for (;;) {
        if (!tracingInteractive(ctx)) break;
        StringRef line = readTerminalLine(ctx, TERMINAL_TRACE);
        size_t n = line.length();
        if (n == 0) {
            ctx->traceCount = 1;
            break;
        }
        if (n == 1 && line.data()[0] == '=') {
            stringUnshare(ctx, line);
            ctx->reexecuteClause = 1;
            ctx->debugInputActive = outerInput;
            ctx->savedTraceSetting = outerSaved;
            ctx->lastTracedLine = 0;
            ctx->r.currentCell = ctx->r.currentClause;
            ctx->r.conditionDispatch = dispatch;
            return 1;
        }
        if (line.block->shareCount != 0) line = stringCopy(ctx, line);
        int v = runTypedLine(ctx, line);
        if (line.start && line.block->shareCount == 0) stringRelease(ctx, line.block);
        if (ctx->r.traceSetting == 0 || ctx->traceCount != 0) {
            if (v != 0 && v != REPORTED_AND_GOING_ON) ending = v;
            break;
        }
        if (v == 0 || v == REPORTED_AND_GOING_ON) continue;
        ending = v;
        break;
    }
    ctx->r.conditionDispatch = dispatch;
    ctx->debugInputActive = outerInput;
    ctx->savedTraceSetting = outerSaved;
    if (ending) transferToRecovery(ctx, ending);
    return 0;
}
