// SIGNAL label and SIGNAL VALUE.
#include "exec/signal.h"
#include "context/context.h"
#include "arith/arith.h"
#include "eval/expression.h"
#include "eval/varpool.h"
#include "translate/image.h"
#include "exec/conditions.h"
#include "exec/control.h"
#include "exec/executor.h"

// Both SIGNAL forms find a label cell and hand it to signalToLabel, which resets the routine's
// trace indent and loops and makes that cell current. The label form reads the cell index stored
// in its clause, while the value form evaluates an expression and searches the image's chain of
// labels. An error over the label is raised before SIGL or the loops are touched.
constexpr ptrdiff_t CELL = CELL_BYTES;
constexpr size_t MAX_SIGNAL_NAME = 250;

int signalToLabel(InvocationContext *ctx, const uint8_t *labelCell) {
    assignSlot(ctx, SLOT_SIGL, wholeNumberToString(ctx, ctx->r.clauseLine));
    ctx->r.traceIndent = ctx->r.routineBaseIndent;
    ctx->r.currentCell = labelCell;
    discardLoops(ctx);
    // In an internal routine's own clauses the clause loops carry the SIGNAL
    // out as an exit code, which costs less than unwinding.
    if (isRoutineBody(ctx->r.recoveryPoint)) return EXIT_SIGNAL;
    transferToRecovery(ctx, RECOVER_SIGNAL);
}

int executeSignalLabel(InvocationContext *ctx) {
    const uint8_t *name = ctx->r.currentCell;
    int code = cellCodeAt(name);
    // Names with these codes take one cell more, so the reference lies one cell further on.
    if (code >= TK_HEXSTRING && code <= TK_BINSTRING + 1) name += CELL;
    const uint8_t *ref = name + CELL;
    if (cellCodeAt(ref) != REF_LABEL) raiseError(ctx, 16);
    return signalToLabel(ctx, cellAt(ctx->p.mainImage.tokens, cellValueAt(ref)));
}

// The first label, in program order, whose upper-cased name equals name.
static const uint8_t *findLabelByName(InvocationContext *ctx, const char *name, size_t length) {
    const uint8_t *tokens = ctx->p.mainImage.tokens;
    const uint8_t *pool = ctx->p.mainImage.literals;
    int32_t index = imageFirstLabel(tokens);
    if (index == 0) return nullptr;
    const uint8_t *label = cellAt(tokens, index);
    for (;;) {
        uint32_t n;
        const char *text = poolText(pool, cellValueAt(label + 2 * CELL), &n);
        if (n == length) {
            size_t i = 0;
            for (; i < n; i++) {
                char c = text[i];
                if (c >= 'a' && c <= 'z') c = (char)(c - 32);
                // Only the label's letters are folded, so abc in name never matches a label ABC.
                if (c != name[i]) break;
            }
            if (i == n) return label;
        }
        // The link counts cells from this label, not from the image start; 0 ends the chain.
        int32_t link = cellValueAt(label + CELL);
        if (link == 0) return nullptr;
        label += link * CELL;
    }
}

int executeSignalValue(InvocationContext *ctx) {
    StringRef v = evaluateClauseExpression(ctx);
    size_t n = v.length();
    if (n > MAX_SIGNAL_NAME) raiseError(ctx, 30);
    const uint8_t *label = findLabelByName(ctx, v.data(), n);
    // Freed after the search has read its text but before the error, which does not come back
    // here.
    if (v.start && v.block->shareCount == 0) stringRelease(ctx, v.block);
    if (!label) raiseError(ctx, 16);
    return signalToLabel(ctx, label);
}
