// The end of a procedure level, inline for the return of a call that made
// one: every entry of the level's list gets its older state back (see
// eval/varpool.h); the caller's list becomes current again.
#pragma once
#include <cstdint>
#include <cstring>
#include "context/context.h"
#include "eval/varpool.h"
#include "storage/heap.h"
#include "storage/strings.h"

// Enough spare blocks for the saved states of a recursion some levels deep.
constexpr int32_t SPARE_HEADERS_KEPT = 128;

// A block that held a saved state goes back to the spares.
inline void giveSpareHeader(InvocationContext *ctx, VariableEntry *b) {
    if (ctx->spareEntryCount < SPARE_HEADERS_KEPT) {
        b->next = ctx->spareEntries;
        ctx->spareEntries = b;
        ctx->spareEntryCount++;
    } else {
        contextFree(ctx, b);
    }
}

// Put the saved state back over e (the name and its index links are not
// part of it).
inline void restoreHeader(InvocationContext *ctx, VariableEntry *e) {
    VariableEntry *copy = e->saved;
    std::memcpy((void *)e, (const void *)copy, VARIABLE_LEVEL_STATE_SIZE);
    giveSpareHeader(ctx, copy);
}

// The end of an entry of the level being left other than a simple variable
// set there over an older one, and the release of a value set at that level.
void leaveLevelEntry(InvocationContext *ctx, VariableEntry *e);
void releaseLevelValue(InvocationContext *ctx, StringBlock *b);

inline void endProcedureLevel(InvocationContext *ctx) {
    VariableEntry *e = ctx->p.levelVariables;
    ctx->p.levelVariables = ctx->r.callerVariables;
    ctx->r.callerVariables = nullptr;
    ctx->r.procedureLevel--;
    while (e) {
        VariableEntry *next = e->next;
        if (e->exposeDepth == 0 && !e->tails && e->saved) {
            // The common case: a simple variable set here over an older one.
            StringRef old = e->value;
            restoreHeader(ctx, e);
            if (old.start && old.block->shareCount >= 0) {
                StringBlock *b = old.block;
                if (b->shareCount > 1) b->shareCount--;
                else releaseLevelValue(ctx, b);
            }
        } else {
            leaveLevelEntry(ctx, e);
        }
        e = next;
    }
    ctx->poolWalkActive = 0;
}
