// INTERPRET: the value is translated into a secondary image against the
// running program's pools and executed by a nested clause loop. Loops outside
// are not visible inside; RETURN comes back as EXIT_RETURN, EXIT, SIGNAL and
// errors unwind through.
#include "exec/interpret.h"
#include "context/context.h"
#include "platform/process.h"
#include "eval/expression.h"
#include "exec/conditions.h"
#include "exec/executor.h"
#include "exec/session.h"
#include "translate/image.h"
#include "translate/translator.h"
#include "trace/trace.h"

// The per-routine fields an INTERPRET changes.
struct InterpretSave {
    RunningImage image;
    int32_t traceIndent;
    int32_t nestingDepth;
    const uint8_t *currentCell;
    const uint8_t *currentClause;
    LoopRecord *loopStack;
    RecoveryPoint *recoveryPoint;
};

static void restoreSaved(InvocationContext *ctx, const InterpretSave *s) {
    ctx->r.image = s->image;
    ctx->r.traceIndent = s->traceIndent;
    ctx->r.nestingDepth = s->nestingDepth;
    ctx->r.currentCell = s->currentCell;
    ctx->r.currentClause = s->currentClause;
    ctx->r.loopStack = s->loopStack;
    ctx->r.recoveryPoint = s->recoveryPoint;
}

int executeInterpret(InvocationContext *ctx, bool traced) {
    StringRef text = evaluateClauseExpression(ctx);
    if (traced && (ctx->r.traceSetting & TRACE_INTERACTIVE) && pauseAfterClause(ctx)) {
        if (text.start && text.block->shareCount == 0) stringRelease(ctx, text.block);
        return 1;
    }
    // The translation reads the text in place: work on a private copy.
    if (text.start && text.block->shareCount != 0) text = stringCopy(ctx, text);
    if (!text.start) text = stringAlloc(ctx, 0);

    InterpretSave save = {ctx->r.image, ctx->r.traceIndent, ctx->r.nestingDepth, ctx->r.currentCell,
                          ctx->r.currentClause, ctx->r.loopStack, ctx->r.recoveryPoint};
    ctx->r.traceIndent++;
    if (nestingExhausted(ctx)) {
        ctx->r.traceIndent--;
        raiseError(ctx, 11);
    }
    ctx->r.nestingDepth++;
    const bool sessionLine = isSessionLine(ctx, save.image.tokens);
    if (sessionLine) sessionLineStarts(ctx);

    // Kept in the heap: the recovery path below must see what translation set.
    ProgramImage *image = (ProgramImage *)contextAlloc(ctx, sizeof(ProgramImage));
    if (!image) raiseError(ctx, 5);
    *image = ProgramImage{};
    RecoveryPoint point;
    ctx->r.recoveryPoint = &point;
    int v = setRecovery(point);
    if (v == 0) {
        // A translation error is shown with the INTERPRET clause only once.
        ctx->r.currentClause = nullptr;
        ProgramImage program = {};
        program.tokens = ctx->p.mainImage.tokens;
        program.literals = ctx->p.mainImage.literals;
        program.variables = ctx->p.variableNames;
        translateSecondary(ctx, text.data(), text.length(), ctx->r.clauseLine, &program, image);
        ctx->r.image.tokens = image->tokens;
        ctx->r.image.literals = image->literals;
        ctx->r.currentCell = ctx->r.currentClause = cellAt(image->tokens, 1);
        ctx->r.loopStack = nullptr;
        int r = executeClauses(ctx, INTERPRET_BODY);
        if (r != EXIT_INTERPRET_EOF && r != EXIT_RETURN) raiseError(ctx, 49);
        releaseProgramImage(ctx, image);
        contextFree(ctx, image);
        stringRelease(ctx, text.block);
        restoreSaved(ctx, &save);
        if (sessionLine) sessionLineEnds(ctx);
        return r == EXIT_RETURN ? r : 0;
    }
    // Unwinding through the INTERPRET: the loop records made inside belong to
    // abandoned frames and are simply forgotten; the outer state comes back
    // and the transfer goes on to the enclosing recovery point.
    releaseProgramImage(ctx, image);
    contextFree(ctx, image);
    ctx->r.image = save.image;
    ctx->r.loopStack = save.loopStack;
    ctx->r.recoveryPoint = save.recoveryPoint;
    if (sessionLine) sessionLineEnds(ctx);
    if (v == RECOVER_SIGNAL) ctx->r.traceIndent = save.traceIndent;
    if ((v == RECOVER_ERROR_REPORTED || v == RECOVER_ERROR_PASSED) && !ctx->debugInputActive) {
        // The INTERPRET clause joins the error's trace-back.
        ctx->r.traceIndent = save.traceIndent;
        ctx->r.currentClause = save.currentClause;
        if (save.currentClause) traceBack(ctx, save.currentClause);
    }
    transferToRecovery(ctx, v);
}
