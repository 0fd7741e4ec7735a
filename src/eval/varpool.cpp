// The variable pool: entries, levels, stems and their tail trees.
#include "eval/varpool.h"
#include <cstring>
#include "context/context.h"
#include "arith/number_cache.h"
#include "eval/expression.h"
#include "eval/integer_plans.h"
#include "eval/pool_internal.h"
#include "eval/procedure_levels.h"
#include "eval/stem_tails.h"
#include "eval/trace_hooks.h"
#include "storage/small_integers.h"
#include "exec/conditions.h"
#include "translate/image.h"

namespace {

inline int16_t currentLevel(InvocationContext *ctx) { return (int16_t)ctx->r.procedureLevel; }

inline bool liveAt(const VariableEntry *e, int16_t level) {
    return e->ownerLevel != 0 && e->exposeDepth + e->ownerLevel == level;
}

inline void pushLevel(InvocationContext *ctx, VariableEntry *e) {
    e->next = ctx->p.levelVariables;
    e->listLevel = currentLevel(ctx);
    ctx->p.levelVariables = e;
}

int32_t slotCount(InvocationContext *ctx) {
    return ctx->p.variableNames ? poolEntryCount(ctx->p.variableNames) : 0;
}

bool isSlotEntry(InvocationContext *ctx, const VariableEntry *e) {
    const VariableEntry *s = ctx->p.variableSlots;
    return s && e >= s && e < s + slotCount(ctx);
}

// The name of an entry as stored (slot: the VariableBuffer spelling).
const char *entryName(InvocationContext *ctx, const VariableEntry *e, size_t *length) {
    if (isSlotEntry(ctx, e))
        return poolEntryText(ctx->p.variableNames, (int32_t)(e - ctx->p.variableSlots), length);
    *length = e->nameLength;
    return entryNameBytes(e);
}

StringRef upperCopy(InvocationContext *ctx, const char *p, size_t n) {
    StringRef r = stringAlloc(ctx, n);
    for (size_t i = 0; i < n; i++) r.start[i] = upperAscii(p[i]);
    return r;
}

bool equalFolded(const char *a, const char *b, size_t n) {
    for (size_t i = 0; i < n; i++)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

// ---- Saved headers -----------------------------------------------------------

[[gnu::noinline]] VariableEntry *newSpareHeader(InvocationContext *ctx) {
    VariableEntry *b = (VariableEntry *)contextAlloc(ctx, VARIABLE_HEADER_SIZE);
    if (!b) raiseError(ctx, 5);
    return b;
}

inline VariableEntry *takeSpareHeader(InvocationContext *ctx) {
    VariableEntry *b = ctx->spareEntries;
    if (!b) return newSpareHeader(ctx);
    ctx->spareEntries = b->next;
    ctx->spareEntryCount--;
    return b;
}

// Keep a copy of e's state as it is now (its older level's state).
inline void saveHeader(InvocationContext *ctx, VariableEntry *e) {
    VariableEntry *copy = takeSpareHeader(ctx);
    std::memcpy((void *)copy, (const void *)e, VARIABLE_LEVEL_STATE_SIZE);
    e->saved = copy;
}

// ---- Named entries -------------------------------------------------------------

// Named entries are kept in a hash index of the program keyed by the
// upper-cased name; an entry is found for the level list it is on (its
// listLevel), so a lookup costs the same however many variables exist.

inline uint32_t hashName(const char *name, size_t length) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < length; i++) h = (h ^ (uint8_t)upperAscii(name[i])) * 16777619u;
    return h;
}

// The named entry on the list of the given level, or null.
VariableEntry *findNamed(InvocationContext *ctx, const char *name, size_t length, int16_t level) {
    NamedIndex *index = ctx->p.namedIndex;
    if (!index) return nullptr;
    uint32_t h = hashName(name, length);
    for (VariableEntry *e = index->buckets[h & index->mask]; e; e = e->hashNext)
        if (e->nameHash == h && e->listLevel == level && e->nameLength == length &&
            equalFolded(entryNameBytes(e), name, length))
            return e;
    return nullptr;
}

inline VariableEntry *findOnLevel(InvocationContext *ctx, const char *name, size_t length) {
    return findNamed(ctx, name, length, currentLevel(ctx));
}

VariableEntry **allocBuckets(InvocationContext *ctx, uint32_t count) {
    VariableEntry **b = (VariableEntry **)contextAlloc(ctx, (size_t)count * sizeof(VariableEntry *));
    if (b) std::memset(b, 0, (size_t)count * sizeof(VariableEntry *));
    return b;
}

void indexInsert(InvocationContext *ctx, VariableEntry *e) {
    NamedIndex *index = ctx->p.namedIndex;
    if (!index) {
        index = (NamedIndex *)contextAlloc(ctx, sizeof(NamedIndex));
        if (!index) raiseError(ctx, 5);
        index->buckets = allocBuckets(ctx, 64);
        if (!index->buckets) {
            contextFree(ctx, index);
            raiseError(ctx, 5);
        }
        index->mask = 63;
        index->count = 0;
        ctx->p.namedIndex = index;
    }
    if (index->count > index->mask) {
        // Double the buckets; when that cannot be had the chains just grow.
        uint32_t n = (index->mask + 1) * 2;
        VariableEntry **b = n ? allocBuckets(ctx, n) : nullptr;
        if (b) {
            for (uint32_t i = 0; i <= index->mask; i++) {
                VariableEntry *x = index->buckets[i];
                while (x) {
                    VariableEntry *next = x->hashNext;
                    x->hashNext = b[x->nameHash & (n - 1)];
                    b[x->nameHash & (n - 1)] = x;
                    x = next;
                }
            }
            contextFree(ctx, index->buckets);
            index->buckets = b;
            index->mask = n - 1;
        }
    }
    VariableEntry **head = &index->buckets[e->nameHash & index->mask];
    e->hashNext = *head;
    *head = e;
    index->count++;
}

void indexRemove(InvocationContext *ctx, VariableEntry *e) {
    NamedIndex *index = ctx->p.namedIndex;
    for (VariableEntry **p = &index->buckets[e->nameHash & index->mask]; *p; p = &(*p)->hashNext) {
        if (*p == e) {
            *p = e->hashNext;
            index->count--;
            return;
        }
    }
}

VariableEntry *newNamedEntry(InvocationContext *ctx, const char *name, size_t length, int16_t owner) {
    VariableEntry *e = (VariableEntry *)contextAlloc(ctx, VARIABLE_HEADER_SIZE + length);
    if (!e) raiseError(ctx, 5);
    std::memset(e, 0, VARIABLE_HEADER_SIZE);
    e->value = noValue;
    e->ownerLevel = owner;
    e->listLevel = owner;
    e->nameLength = (uint16_t)length;
    e->nameHash = hashName(name, length);
    std::memcpy((char *)entryNameBytes(e), name, length);
    indexInsert(ctx, e);
    return e;
}

// Slot whose VariableBuffer name equals name (case-insensitive), or 0.
int32_t findSlotByName(InvocationContext *ctx, const char *name, size_t length) {
    if (!ctx->p.variableNames || !ctx->p.variableSlots) return 0;
    if (!ctx->p.variableIndex) ctx->p.variableIndex = buildPoolIndex(ctx, ctx->p.variableNames, true);
    return poolIndexFind(ctx->p.variableIndex, name, length);
}

// Entry for a name: slots first, then the current level list; with create a
// missing entry is made on the current level list.
VariableEntry *entryForName(InvocationContext *ctx, const char *name, size_t length, bool create) {
    int32_t slot = findSlotByName(ctx, name, length);
    if (slot) return &ctx->p.variableSlots[slot];
    VariableEntry *e = findOnLevel(ctx, name, length);
    if (!e && create) {
        e = newNamedEntry(ctx, name, length, currentLevel(ctx));
        pushLevel(ctx, e);
    }
    return e;
}

// ---- Compounds of a stem -----------------------------------------------------------

inline StringRef *compoundValue(InvocationContext *ctx, VariableEntry *stem, const char *key, size_t length,
                                bool create) {
    return stemTailValue(ctx, &stem->tails, key, length, create);
}

// Give every compound of the stem value v (noValue for DROP): nodes exposed
// to a caller keep their place with v, all others are freed. A stem that is
// assigned may keep its index for a refill; a dropped one gives it back.
void resetTailTree(InvocationContext *ctx, VariableEntry *stem, StringRef v, bool refill) {
    // A variable walk inside this stem goes on with the next entry.
    if (ctx->poolWalkActive && ctx->poolWalkEntry == stem && ctx->poolWalkNode) {
        ctx->poolWalkEntry = stem->next;
        ctx->poolWalkNode = nullptr;
    }
    stemTailsReset(ctx, &stem->tails, v, refill);
}

// ---- Derived names -----------------------------------------------------------------

struct DerivedName {
    char text[MAX_DERIVED_NAME + 8];
    size_t length;
    bool tracedTail;  // a tail component was a variable with a value
};

// Append one component (a period and its text); false when it does not fit.
inline bool appendComponent(DerivedName *d, const char *p, size_t n, bool upper) {
    if (d->length + 1 + n > (size_t)MAX_DERIVED_NAME) return false;
    d->text[d->length++] = '.';
    if (upper) {
        for (size_t i = 0; i < n; i++) d->text[d->length + i] = upperAscii(p[i]);
    } else if (n) {
        std::memcpy(d->text + d->length, p, n);
    }
    d->length += n;
    return true;
}

// Value of a simple variable at the current level (no NOVALUE), or null start.
StringRef simpleValueOf(InvocationContext *ctx, VariableEntry *e) {
    if (e && e->setLevel == currentLevel(ctx)) return e->value;
    return noValue;
}

// Text of a stem cell's name (with its final period).
const char *stemCellName(InvocationContext *ctx, const uint8_t *cell, size_t *length) {
    if (cellCodeAt(cell) == TK_STEM) return poolEntryText(ctx->p.variableNames, cellValueAt(cell), length);
    return poolEntryText(ctx->r.image.literals, cellValueAt(cell), length);
}

// The stem entry of a stem cell; named stems are found on the current list
// (and with create made there, with setLevel = L).
VariableEntry *stemEntryOfCell(InvocationContext *ctx, const uint8_t *cell, bool create) {
    if (cellCodeAt(cell) == TK_STEM) return &ctx->p.variableSlots[cellValueAt(cell)];
    size_t len;
    const char *name = poolEntryText(ctx->r.image.literals, cellValueAt(cell), &len);
    VariableEntry *e = findOnLevel(ctx, name, len);
    if (!e && create) {
        e = newNamedEntry(ctx, name, len, currentLevel(ctx));
        e->setLevel = currentLevel(ctx);
        pushLevel(ctx, e);
    }
    return e;
}

// Build the derived name of the compound symbol whose head is at head.
// Raises error 30 when it exceeds 250 characters.
void buildDerivedName(InvocationContext *ctx, const uint8_t *head, DerivedName *d) {
    const uint8_t *stemCell = head + CELL_BYTES;
    size_t len;
    const char *stem = stemCellName(ctx, stemCell, &len);
    if (len) len--;  // the final period
    if (len > (size_t)MAX_DERIVED_NAME) raiseError(ctx, 30);
    for (size_t i = 0; i < len; i++) d->text[i] = upperAscii(stem[i]);
    d->length = len;
    d->tracedTail = false;
    int32_t tails = cellValueAt(head) - 2;
    const uint8_t *c = stemCell + CELL_BYTES;
    for (int32_t i = 0; i < tails; i++, c += CELL_BYTES) {
        int code = cellCodeAt(c);
        const char *t;
        size_t tl;
        bool ok;
        if (code == TK_TAIL_CONST) {
            t = poolEntryText(ctx->p.mainImage.literals, cellValueAt(c), &tl);
            ok = appendComponent(d, t, tl, false);
        } else if (code == TK_TAIL_CONST + 1) {
            t = poolEntryText(ctx->r.image.literals, cellValueAt(c), &tl);
            ok = appendComponent(d, t, tl, false);
        } else {
            VariableEntry *e;
            if (code == TK_TAIL_VAR) {
                e = &ctx->p.variableSlots[cellValueAt(c)];
                t = poolEntryText(ctx->p.variableNames, cellValueAt(c), &tl);
            } else {
                t = poolEntryText(ctx->r.image.literals, cellValueAt(c), &tl);
                e = findOnLevel(ctx, t, tl);
            }
            StringRef v = simpleValueOf(ctx, e);
            if (v.start) {
                d->tracedTail = true;
                ok = appendComponent(d, v.data(), v.length(), false);
            } else {
                ok = appendComponent(d, t, tl, true);
            }
        }
        if (!ok) raiseError(ctx, 30);
    }
}

// The value of v in a compound written stem.v (cell a TK_COMPOUND), v a
// simple variable with a value, when the stem (its entry in *stem) has
// compounds, the derived name fits and nothing is traced: the compound is
// then found by that value with no derived name built. Otherwise null start.
inline StringRef valueTail(InvocationContext *ctx, const uint8_t *cell, VariableEntry **stem) {
    const uint8_t *s = cell + CELL_BYTES, *c = s + CELL_BYTES;
    if (cellValueAt(cell) != 3 || cellCodeAt(s) != TK_STEM || cellCodeAt(c) != TK_TAIL_VAR) return noValue;
    const VariableEntry *v = &ctx->p.variableSlots[cellValueAt(c)];
    VariableEntry *e = &ctx->p.variableSlots[cellValueAt(s)];
    if (v->setLevel != currentLevel(ctx) || !v->value.start || !e->tails ||
        e->tails->prefixLength + v->value.length() > (size_t)MAX_DERIVED_NAME || tracingIntermediates(ctx))
        return noValue;
    *stem = e;
    return v->value;
}

// ---- Level changes of single entries ---------------------------------------------

// Make a stem fresh at the current level (no default, no compounds) unless it
// already has a value here.
void makeStemFresh(InvocationContext *ctx, VariableEntry *e) {
    int16_t level = currentLevel(ctx);
    if (e->setLevel == level) return;
    if (liveAt(e, level)) {
        e->setLevel = level;
        return;
    }
    if (e->ownerLevel != 0) saveHeader(ctx, e);
    e->setLevel = e->ownerLevel = level;
    e->value = noValue;
    e->exposeDepth = 0;
    e->tails = nullptr;
    pushLevel(ctx, e);
}

// A simple variable with no value at this level takes v there; the state
// it had at an older level is saved (the copy keeps that value's share).
[[gnu::always_inline]] static inline void bindAtLevel(InvocationContext *ctx, VariableEntry *e, StringRef v, int16_t level) {
    if (e->ownerLevel != 0) {
        saveHeader(ctx, e);
        e->exposeDepth = 0;
        e->tails = nullptr;
    }
    stringShare(v);
    setRef(&e->value, v);
    e->setLevel = e->ownerLevel = level;
    pushLevel(ctx, e);
}

void assignSimpleEntry(InvocationContext *ctx, VariableEntry *e, StringRef v) {
    int16_t level = currentLevel(ctx);
    if (e->setLevel == level) {
        storeValue(ctx, &e->value, v);
        return;
    }
    if (liveAt(e, level)) {
        storeValue(ctx, &e->value, v);
        e->setLevel = level;
        return;
    }
    bindAtLevel(ctx, e, v, level);
}

// A simple variable live at the current level takes v.
[[gnu::noinline]] static void storeSimpleValue(InvocationContext *ctx, VariableEntry *e, StringRef v, int16_t level) {
    storeValue(ctx, &e->value, v);
    e->setLevel = level;
}

void bindSimpleEntry(InvocationContext *ctx, VariableEntry *e, StringRef v);

// A binding that saves an older state when no spare block is at hand: one
// is made first (error 5 when it cannot be had).
[[gnu::noinline]] static void bindWithNewSpare(InvocationContext *ctx, VariableEntry *e, StringRef v) {
    giveSpareHeader(ctx, newSpareHeader(ctx));
    bindSimpleEntry(ctx, e, v);
}

// assignSimpleEntry for an entry that most likely has no value at the
// current level yet: the change in place and the making of a spare block are
// calls of their own, so that a new binding takes no more than it needs.
[[gnu::noinline]] void bindSimpleEntry(InvocationContext *ctx, VariableEntry *e, StringRef v) {
    const int16_t level = currentLevel(ctx);
    if (e->setLevel == level || liveAt(e, level)) return storeSimpleValue(ctx, e, v, level);
    if (e->ownerLevel != 0 && !ctx->spareEntries) [[unlikely]]
        return bindWithNewSpare(ctx, e, v);
    bindAtLevel(ctx, e, v, level);
}

void assignStemEntry(InvocationContext *ctx, VariableEntry *e, StringRef v) {
    int16_t level = currentLevel(ctx);
    if (e->setLevel != level && liveAt(e, level)) e->setLevel = level;
    if (e->setLevel == level) {
        // v may be the value of one of the compounds the reset releases.
        stringShare(v);
        resetTailTree(ctx, e, v, true);
        StringRef old = e->value;
        e->value = v;
        stringUnshare(ctx, old);
        return;
    }
    if (e->ownerLevel != 0) {
        saveHeader(ctx, e);
        e->exposeDepth = 0;
        e->tails = nullptr;
    }
    stringShare(v);
    e->value = v;
    e->setLevel = e->ownerLevel = level;
    pushLevel(ctx, e);
}

void assignCompound(InvocationContext *ctx, VariableEntry *stem, const DerivedName &d, StringRef v) {
    makeStemFresh(ctx, stem);
    storeValue(ctx, compoundValue(ctx, stem, d.text, d.length, true), v);
}

void dropSimpleEntry(InvocationContext *ctx, VariableEntry *e) {
    if (e->setLevel != currentLevel(ctx)) return;
    clearValue(ctx, &e->value);
    e->setLevel = 0;
}

void dropStemEntry(InvocationContext *ctx, VariableEntry *e) {
    if (e->setLevel != currentLevel(ctx)) return;
    clearValue(ctx, &e->value);
    resetTailTree(ctx, e, noValue, false);
    trimFreeStringBlocks(ctx);
}

// ---- NOVALUE and tracing ---------------------------------------------------------

StringRef noValueResult(InvocationContext *ctx, StringRef name, bool *hadValue) {
    *hadValue = false;
    if (tracingIntermediates(ctx)) traceIntermediate(ctx, ">L>", name);
    if (ctx->r.conditionTraps[COND_NOVALUE].trapState != 0) raiseCondition(ctx, COND_NOVALUE, name, 0);
    return name;
}

inline StringRef valueResult(InvocationContext *ctx, StringRef v, bool *hadValue) {
    *hadValue = true;
    if (tracingIntermediates(ctx)) traceIntermediate(ctx, ">V>", v);
    return v;
}

// Unlink e from the list starting at *head; false when it is not there.
bool unlinkFrom(VariableEntry **head, VariableEntry *e) {
    for (VariableEntry **p = head; *p; p = &(*p)->next) {
        if (*p == e) {
            *p = e->next;
            return true;
        }
    }
    return false;
}

}  // namespace

// ==== Program lifetime ================================================================

void poolStartProgram(InvocationContext *ctx) {
    int32_t slots = slotCount(ctx);
    ctx->p.variableSlots = nullptr;
    ctx->p.literalValues = nullptr;
    if (slots > 0) {
        size_t n = (size_t)slots * sizeof(VariableEntry);
        ctx->p.variableSlots = (VariableEntry *)contextAlloc(ctx, n);
        if (!ctx->p.variableSlots) raiseError(ctx, 5);
        std::memset(ctx->p.variableSlots, 0, n);
        for (int32_t i = 0; i < slots; i++) ctx->p.variableSlots[i].value = noValue;
    }
    int32_t literals = ctx->p.mainImage.literals ? poolEntryCount(ctx->p.mainImage.literals) : 0;
    if (literals > 0) {
        size_t n = (size_t)literals * sizeof(StringBlock);
        ctx->p.literalValues = (StringBlock *)contextAlloc(ctx, n);
        if (!ctx->p.literalValues) raiseError(ctx, 5);
        std::memset(ctx->p.literalValues, 0, n);
    }
    ctx->p.variableIndex = nullptr;
    ctx->p.namedIndex = nullptr;
    ctx->p.levelVariables = nullptr;
    ctx->r.callerVariables = nullptr;
    ctx->r.procedureLevel = 1;
    ctx->poolWalkActive = 0;
}

void poolEndProgram(InvocationContext *ctx) {
    // The level ends: every entry of the current list is released.
    ctx->r.callerVariables = nullptr;
    leaveProcedureLevel(ctx);
    ctx->r.procedureLevel = 1;
    if (ctx->p.variableSlots) contextFree(ctx, ctx->p.variableSlots);
    if (ctx->p.literalValues) contextFree(ctx, ctx->p.literalValues);
    if (ctx->p.variableIndex) {
        contextFree(ctx, ctx->p.variableIndex->slots);
        contextFree(ctx, ctx->p.variableIndex);
    }
    if (ctx->p.namedIndex) {
        contextFree(ctx, ctx->p.namedIndex->buckets);
        contextFree(ctx, ctx->p.namedIndex);
    }
    ctx->p.namedIndex = nullptr;
    ctx->p.variableIndex = nullptr;
    ctx->p.variableSlots = nullptr;
    ctx->p.literalValues = nullptr;
    ctx->p.levelVariables = nullptr;
    ctx->poolWalkActive = 0;
}

// ==== References in the image ===========================================================

bool isVariableReferenceCode(int code) { return code >= TK_STEM && code <= TK_COMPOUND_BYNAME; }

const uint8_t *skipVariableReference(const uint8_t *cell) {
    int code = cellCodeAt(cell);
    if (code == TK_COMPOUND || code == TK_COMPOUND_BYNAME) return cell + CELL_BYTES * (size_t)cellValueAt(cell);
    return cell + CELL_BYTES;
}

bool sameVariableReference(const uint8_t *a, const uint8_t *b) {
    int code = cellCodeAt(a);
    if (code != cellCodeAt(b) || cellValueAt(a) != cellValueAt(b)) return false;
    if (code != TK_COMPOUND && code != TK_COMPOUND_BYNAME) return true;
    int32_t cells = cellValueAt(a);
    for (int32_t i = 1; i < cells; i++) {
        const uint8_t *x = a + CELL_BYTES * i, *y = b + CELL_BYTES * i;
        if (cellCodeAt(x) != cellCodeAt(y) || cellValueAt(x) != cellValueAt(y)) return false;
    }
    return true;
}

StringRef fetchVariable(InvocationContext *ctx, bool *hadValue) {
    const uint8_t *cell = ctx->r.currentCell;
    int code = cellCodeAt(cell);
    int32_t v = cellValueAt(cell);
    int16_t level = currentLevel(ctx);
    switch (code) {
    case TK_SYMBOL: {
        ctx->r.currentCell = cell + CELL_BYTES;
        VariableEntry *e = &ctx->p.variableSlots[v];
        if (e->setLevel == level) return valueResult(ctx, e->value, hadValue);
        size_t len;
        const char *name = poolEntryText(ctx->p.variableNames, v, &len);
        return noValueResult(ctx, upperCopy(ctx, name, len), hadValue);
    }
    case TK_STEM: {
        ctx->r.currentCell = cell + CELL_BYTES;
        VariableEntry *e = &ctx->p.variableSlots[v];
        if (e->setLevel == level && e->value.start) return valueResult(ctx, e->value, hadValue);
        size_t len;
        const char *name = poolEntryText(ctx->p.variableNames, v, &len);
        return noValueResult(ctx, upperCopy(ctx, name, len), hadValue);
    }
    case TK_SYMBOL_BYNAME:
    case TK_STEM_BYNAME: {
        ctx->r.currentCell = cell + CELL_BYTES;
        size_t len;
        const char *name = poolEntryText(ctx->r.image.literals, v, &len);
        VariableEntry *e = findOnLevel(ctx, name, len);
        if (e && e->setLevel == level && e->value.start) return valueResult(ctx, e->value, hadValue);
        return noValueResult(ctx, upperCopy(ctx, name, len), hadValue);
    }
    case TK_COMPOUND: {
        VariableEntry *stem = nullptr;
        StringRef tail = valueTail(ctx, cell, &stem);
        if (tail.start && stem->setLevel == level) {
            if (StringRef *n = stemTailValueOf(ctx, stem->tails, tail, false)) {
                if (n->start) {
                    ctx->r.currentCell = cell + CELL_BYTES * (size_t)v;
                    *hadValue = true;
                    return *n;
                }
            } else if (stem->value.start) {
                ctx->r.currentCell = cell + CELL_BYTES * (size_t)v;
                *hadValue = true;
                return stem->value;
            }
        }
        [[fallthrough]];
    }
    case TK_COMPOUND_BYNAME: {
        DerivedName d;
        buildDerivedName(ctx, cell, &d);
        ctx->r.currentCell = cell + CELL_BYTES * (size_t)v;
        if (d.tracedTail && tracingIntermediates(ctx)) {
            StringRef t = stringFromBytes(ctx, d.text, d.length);
            traceIntermediate(ctx, ">C>", t);
            releaseTemp(ctx, t);
        }
        VariableEntry *stem = stemEntryOfCell(ctx, cell + CELL_BYTES, false);
        if (stem && stem->setLevel == level) {
            StringRef *n = compoundValue(ctx, stem, d.text, d.length, false);
            if (n) {
                if (n->start) return valueResult(ctx, *n, hadValue);
            } else if (stem->value.start) {
                return valueResult(ctx, stem->value, hadValue);
            }
        }
        return noValueResult(ctx, stringFromBytes(ctx, d.text, d.length), hadValue);
    }
    default:
        raiseError(ctx, 49);
    }
}

void assignVariable(InvocationContext *ctx, StringRef value) {
    const uint8_t *cell = ctx->r.currentCell;
    int code = cellCodeAt(cell);
    int32_t v = cellValueAt(cell);
    switch (code) {
    case TK_SYMBOL:
        ctx->r.currentCell = cell + CELL_BYTES;
        assignSimpleEntry(ctx, &ctx->p.variableSlots[v], value);
        return;
    case TK_STEM:
        ctx->r.currentCell = cell + CELL_BYTES;
        assignStemEntry(ctx, &ctx->p.variableSlots[v], value);
        return;
    case TK_SYMBOL_BYNAME:
    case TK_STEM_BYNAME: {
        ctx->r.currentCell = cell + CELL_BYTES;
        size_t len;
        const char *name = poolEntryText(ctx->r.image.literals, v, &len);
        VariableEntry *e = findOnLevel(ctx, name, len);
        if (!e) {
            e = newNamedEntry(ctx, name, len, currentLevel(ctx));
            pushLevel(ctx, e);
        }
        if (code == TK_SYMBOL_BYNAME) {
            assignSimpleEntry(ctx, e, value);
        } else {
            if (e->ownerLevel == currentLevel(ctx)) e->setLevel = e->ownerLevel;
            assignStemEntry(ctx, e, value);
        }
        return;
    }
    case TK_COMPOUND: {
        VariableEntry *stem = nullptr;
        StringRef tail = valueTail(ctx, cell, &stem);
        if (tail.start) {
            if (stem->setLevel != currentLevel(ctx)) makeStemFresh(ctx, stem);
            if (stem->tails) {  // not made fresh at a new level
                storeValue(ctx, stemTailValueOf(ctx, stem->tails, tail, true), value);
                ctx->r.currentCell = cell + CELL_BYTES * (size_t)v;
                return;
            }
        }
        [[fallthrough]];
    }
    case TK_COMPOUND_BYNAME: {
        DerivedName d;
        buildDerivedName(ctx, cell, &d);
        VariableEntry *stem = stemEntryOfCell(ctx, cell + CELL_BYTES, true);
        assignCompound(ctx, stem, d, value);
        ctx->r.currentCell = cell + CELL_BYTES * (size_t)v;
        return;
    }
    default:
        raiseError(ctx, 49);
    }
}

void dropVariable(InvocationContext *ctx) {
    const uint8_t *cell = ctx->r.currentCell;
    int code = cellCodeAt(cell);
    int32_t v = cellValueAt(cell);
    switch (code) {
    case TK_SYMBOL:
        ctx->r.currentCell = cell + CELL_BYTES;
        dropSimpleEntry(ctx, &ctx->p.variableSlots[v]);
        return;
    case TK_STEM:
        ctx->r.currentCell = cell + CELL_BYTES;
        dropStemEntry(ctx, &ctx->p.variableSlots[v]);
        return;
    case TK_SYMBOL_BYNAME:
    case TK_STEM_BYNAME: {
        ctx->r.currentCell = cell + CELL_BYTES;
        size_t len;
        const char *name = poolEntryText(ctx->r.image.literals, v, &len);
        VariableEntry *e = findOnLevel(ctx, name, len);
        if (!e) return;
        if (code == TK_SYMBOL_BYNAME) dropSimpleEntry(ctx, e);
        else dropStemEntry(ctx, e);
        return;
    }
    case TK_COMPOUND:
    case TK_COMPOUND_BYNAME: {
        DerivedName d;
        buildDerivedName(ctx, cell, &d);
        ctx->r.currentCell = cell + CELL_BYTES * (size_t)v;
        VariableEntry *stem = stemEntryOfCell(ctx, cell + CELL_BYTES, false);
        if (!stem || stem->setLevel != currentLevel(ctx)) return;
        clearValue(ctx, compoundValue(ctx, stem, d.text, d.length, true));
        return;
    }
    default:
        raiseError(ctx, 49);
    }
}

// ==== Slot shortcuts ======================================================================

void assignSlot(InvocationContext *ctx, int32_t slot, StringRef value) {
    assignSimpleEntry(ctx, &ctx->p.variableSlots[slot], value);
}

void bindSlot(InvocationContext *ctx, int32_t slot, StringRef v) {
    bindSimpleEntry(ctx, &ctx->p.variableSlots[slot], v);
}

// bindSimpleEntry for the entry of a slot, written to be inlined where a
// routine's arguments are bound as it starts; the uncommon cases go there.
void bindArgumentSlot(InvocationContext *ctx, int32_t slot, StringRef v) {
    VariableEntry *e = &ctx->p.variableSlots[slot];
    const int16_t level = currentLevel(ctx);
    if (e->setLevel == level || liveAt(e, level) || (e->ownerLevel != 0 && !ctx->spareEntries)) [[unlikely]]
        return bindSimpleEntry(ctx, e, v);
    bindAtLevel(ctx, e, v, level);
}

// assignIntegerSlot for a value that is not the last-digit step of the
// variable's own block.
[[gnu::noinline]] static void assignIntegerEntry(InvocationContext *ctx, VariableEntry *e, int64_t v) {
    const StringRef old = e->value;
    StringBlock *b = old.block;
    // A small block only this variable holds takes the whole new text in place.
    if (e->setLevel == currentLevel(ctx) && old.start && b->shareCount == 1 && old.start == b->dataStart &&
        b->dataStart == (char *)(b + 1) && b->capacity >= 20 && b->numberState != NUMBER_NEVER) {
        writeIntegerOver(b, v);
        return;
    }
    StringRef s = integerResult(ctx, v);
    assignSimpleEntry(ctx, e, s);
    releaseTemp(ctx, s);
}

void assignIntegerSlot(InvocationContext *ctx, int32_t slot, int64_t v) {
    VariableEntry *e = &ctx->p.variableSlots[slot];
    const StringRef old = e->value;
    // A block only this variable holds takes a step of its last digit in place.
    if (e->setLevel == currentLevel(ctx) && old.start && old.block->shareCount == 1 &&
        old.start == old.block->dataStart && stepLastDigit(old.block, v))
        return;
    assignIntegerEntry(ctx, e, v);
}

// The canonical text of v (|v| < 10^19) into the value at slot when it is a
// small block only that slot holds; false otherwise.
static inline bool overwriteOwnValue(StringRef *slot, int64_t v) {
    const StringRef old = *slot;
    StringBlock *b = old.block;
    if (!old.start || b->shareCount != 1 || old.start != b->dataStart || b->dataStart != (char *)(b + 1) ||
        b->capacity < 20 || b->numberState == NUMBER_NEVER)
        return false;
    overwriteWithInteger(b, v);
    return true;
}

// A value holding the canonical text of v, |v| < 10^18, for a compound: the
// shared constant of a small whole number, else a new tiny block (shareCount
// 0), so that a stem of many counters stays small.
static inline StringRef compoundIntegerValue(InvocationContext *ctx, int64_t v) {
    if (isSmallInteger(v)) return smallIntegerText(v);
    StringRef s = stringAllocTiny(ctx, 0);
    overwriteWithInteger(s.block, v);
    return s;
}

// integerValue, with a current integer record read here.
[[gnu::always_inline]] static inline bool recordedInteger(StringRef s, int32_t maxDigits, int64_t *v) {
    const StringBlock *b = s.block;
    if (s.start && b->numberState == NUMBER_INTEGER && s.start == b->dataStart &&
        b->numberLength == (uint32_t)(b->dataEnd - s.start) && b->numberCount <= maxDigits) {
        *v = b->numberMantissa;
        return true;
    }
    return integerValue(s, maxDigits, v);
}

// The shape assignCompoundStep takes, from the assignment's target cell:
// 1 for stem.v = stem.v + k, 2 for - k, 0 otherwise. The cells are read in
// an order that never passes the clause's end.
static inline uint8_t compoundStepShape(const uint8_t *cell) {
    auto at = [cell](int i) { return cell + CELL_BYTES * (size_t)i; };
    if (cellValueAt(cell) != 3 || cellCodeAt(at(3)) != TK_COMPOUND || cellCodeAt(at(1)) != TK_STEM ||
        cellCodeAt(at(2)) != TK_TAIL_VAR)
        return 0;
    for (int i = 0; i < 3; i++)
        if (cellCodeAt(at(3 + i)) != cellCodeAt(at(i)) || cellValueAt(at(3 + i)) != cellValueAt(at(i))) return 0;
    const int op = cellCodeAt(at(6)), k = cellCodeAt(at(7)), end = cellCodeAt(at(8));
    if ((op != TK_PLUS && op != TK_MINUS) || (k != TK_NUMBER && k != TK_SYMBOL)) return 0;
    // Anything after k but the clause's end is left to the evaluator.
    if ((end >= 60 && end <= TK_CALL_STRING) || end == TK_COMMA || end == TK_RPAREN || end == TK_ERROR) return 0;
    return op == TK_PLUS ? 1 : 2;
}

static bool assignCompoundStep(InvocationContext *ctx) {
    const uint8_t *cell = ctx->r.currentCell;
    const uint8_t shape = compoundStepShape(cell);
    if (!shape) return false;
    VariableEntry *stem = nullptr;
    StringRef tail = valueTail(ctx, cell, &stem);
    if (!tail.start || stem->setLevel != currentLevel(ctx)) return false;
    // A compound without a value of its own (the stem's default, NOVALUE)
    // takes the ordinary way.
    StringRef *n = stemTailValueOf(ctx, stem->tails, tail, false);
    if (!n || !n->start) return false;
    const uint8_t *k = cell + CELL_BYTES * 7;
    const StringRef step = cellCodeAt(k) == TK_NUMBER ? literalValue(ctx, cellValueAt(k)) : slotValue(ctx, cellValueAt(k));
    const int32_t digits = ctx->r.numericDigits, fast = digits < 18 ? digits : 18;
    int64_t a, b, r;
    const bool whole = recordedInteger(*n, fast, &a) && recordedInteger(step, fast, &b) &&
                       integerOperation(ctx, shape == 1 ? ARITH_ADD : ARITH_SUBTRACT, a, b, &r);
    releaseTemp(ctx, step);  // a literal made for the occasion
    if (!whole) return false;
    if (!overwriteOwnValue(n, r)) {
        StringRef s = compoundIntegerValue(ctx, r);
        storeValue(ctx, n, s);
        releaseTemp(ctx, s);
    }
    ctx->r.currentCell = cell + CELL_BYTES * 8;
    return true;
}

StringRef compoundPlanValue(InvocationContext *ctx, const uint8_t *cell) {
    VariableEntry *stem = nullptr;
    StringRef tail = valueTail(ctx, cell, &stem);
    if (!tail.start || stem->setLevel != currentLevel(ctx)) return noValue;
    if (StringRef *n = stemTailValueOf(ctx, stem->tails, tail, false)) return *n;
    return stem->value;
}

bool compoundTruthValue(InvocationContext *ctx, const uint8_t *cell, int *bit) {
    VariableEntry *stem = nullptr;
    StringRef tail = valueTail(ctx, cell, &stem);
    if (!tail.start || stem->setLevel != currentLevel(ctx)) return false;
    const StringRef *n = stemTailValueOf(ctx, stem->tails, tail, false);
    const StringRef v = n ? *n : stem->value;
    // Exactly one character, 0 or 1.
    if (!v.start || v.block->dataEnd - v.start != 1 || (unsigned)(v.start[0] - '0') > 1) return false;
    *bit = v.start[0] - '0';
    return true;
}

// The canonical text of v (|v| < 10^18) into the compound stem.v at
// ctx->r.currentCell, as assignVariable of it would store it.
static void assignIntegerCompound(InvocationContext *ctx, int64_t v) {
    const uint8_t *cell = ctx->r.currentCell;
    VariableEntry *stem = nullptr;
    StringRef tail = valueTail(ctx, cell, &stem);
    if (tail.start && stem->setLevel == currentLevel(ctx)) {
        StringRef *n = stemTailValueOf(ctx, stem->tails, tail, false);
        if (!n || !overwriteOwnValue(n, v)) {
            // The value is made before a missing compound, as assignVariable has it.
            StringRef s = compoundIntegerValue(ctx, v);
            if (!n) n = stemTailValueOf(ctx, stem->tails, tail, true);
            storeValue(ctx, n, s);
            releaseTemp(ctx, s);
        }
        ctx->r.currentCell = cell + CELL_BYTES * 3;
        return;
    }
    StringRef s = integerResult(ctx, v);
    assignVariable(ctx, s);
    releaseTemp(ctx, s);
}

[[gnu::noinline]] bool assignCompoundInteger(InvocationContext *ctx) {
    const uint8_t *target = ctx->r.currentCell;
    if (cellCodeAt(target + CELL_BYTES * 3) == TK_COMPOUND && assignCompoundStep(ctx)) return true;
    ctx->r.currentCell = skipVariableReference(target);
    int64_t r;
    const bool compound = cellCodeAt(ctx->r.currentCell) == TK_COMPOUND;
    if (!(compound ? evaluateCompoundClausePlan(ctx, &r, false) : evaluateClausePlan(ctx, &r, false))) {
        ctx->r.currentCell = target;
        return false;
    }
    const uint8_t *after = ctx->r.currentCell;
    ctx->r.currentCell = target;
    assignIntegerCompound(ctx, r);
    ctx->r.currentCell = after;
    return true;
}

void dropSlot(InvocationContext *ctx, int32_t slot) { dropSimpleEntry(ctx, &ctx->p.variableSlots[slot]); }

bool slotHasValue(InvocationContext *ctx, int32_t slot) {
    return ctx->p.variableSlots[slot].setLevel == currentLevel(ctx);
}

StringRef slotValue(InvocationContext *ctx, int32_t slot) {
    VariableEntry *e = &ctx->p.variableSlots[slot];
    return e->setLevel == currentLevel(ctx) ? e->value : noValue;
}

// ==== Procedure levels =======================================================================

void enterProcedureLevel(InvocationContext *ctx) {
    ctx->r.callerVariables = ctx->p.levelVariables;
    ctx->p.levelVariables = nullptr;
    ctx->r.procedureLevel++;
    ctx->poolWalkActive = 0;
}

// The end of an entry of the level being left, other than a simple
// variable set there over an older one; entries that go on live are linked
// on the caller's list (now current).
[[gnu::noinline]] void leaveLevelEntry(InvocationContext *ctx, VariableEntry *e) {
    if (e->exposeDepth != 0) {
        e->exposeDepth--;
        if (e->setLevel != 0) e->setLevel--;
        pushLevel(ctx, e);
        return;
    }
    bool anyCaller = e->tails && stemTailsRelease(ctx, &e->tails);
    clearValue(ctx, &e->value);
    if (e->saved) {
        restoreHeader(ctx, e);
        if (anyCaller) pushLevel(ctx, e);
    } else if (isSlotEntry(ctx, e)) {
        std::memset(e, 0, VARIABLE_HEADER_SIZE);
        e->value = noValue;
    } else {
        indexRemove(ctx, e);
        contextFree(ctx, e);
    }
}

// The value a variable had at the level being left goes.
[[gnu::noinline]] void releaseLevelValue(InvocationContext *ctx, StringBlock *b) { stringRelease(ctx, b); }

void leaveProcedureLevel(InvocationContext *ctx) { endProcedureLevel(ctx); }

// ==== EXPOSE ====================================================================================

namespace {

inline void pushCaller(InvocationContext *ctx, VariableEntry *e) {
    e->next = ctx->r.callerVariables;
    e->listLevel = (int16_t)(currentLevel(ctx) - 1);
    ctx->r.callerVariables = e;
}

// Expose one simple variable or stem entry into the current level.
void exposeEntry(InvocationContext *ctx, VariableEntry *e, bool stem) {
    int16_t level = currentLevel(ctx);
    int16_t caller = (int16_t)(level - 1);
    if (stem && e->setLevel == level) {
        if (e->exposeDepth != 0) return;
        // Made fresh here by an earlier compound of the list: give the
        // compounds back and return the stem to the caller first.
        stemTailsRelease(ctx, &e->tails);
        clearValue(ctx, &e->value);
        unlinkFrom(&ctx->p.levelVariables, e);
        if (e->saved) {
            restoreHeader(ctx, e);
        } else {
            e->ownerLevel = e->setLevel = caller;
            e->exposeDepth = 0;
        }
        pushCaller(ctx, e);
    }
    if (e->ownerLevel != 0 && e->exposeDepth + e->ownerLevel == level) return;
    if (e->ownerLevel != 0 && e->exposeDepth + e->ownerLevel == caller) {
        if (e->setLevel != 0) e->setLevel = level;
        e->exposeDepth++;
        unlinkFrom(&ctx->r.callerVariables, e);
        pushLevel(ctx, e);
    } else if (e->ownerLevel == 0) {
        e->exposeDepth++;
        e->ownerLevel = caller;
        pushLevel(ctx, e);
    } else {
        saveHeader(ctx, e);
        e->setLevel = 0;
        e->exposeDepth = 1;
        e->ownerLevel = caller;
        e->tails = nullptr;
        e->value = noValue;
        pushLevel(ctx, e);
    }
    if (stem) e->setLevel = level;
}

// Expose one compound variable (key = its derived name) of stem.
void exposeCompoundEntry(InvocationContext *ctx, VariableEntry *stem, const char *key, size_t length) {
    int16_t level = currentLevel(ctx);
    int16_t caller = (int16_t)(level - 1);
    if (stem->exposeDepth != 0 && liveAt(stem, level)) return;  // the whole stem is exposed
    bool fresh = stem->setLevel == level && stem->ownerLevel == level && stem->exposeDepth == 0;
    if (!fresh) {
        // Make the stem live in the caller ...
        if (stem->ownerLevel == 0) {
            stem->ownerLevel = stem->setLevel = caller;
            pushCaller(ctx, stem);
        } else if (!liveAt(stem, caller)) {
            saveHeader(ctx, stem);
            stem->setLevel = stem->ownerLevel = caller;
            stem->value = noValue;
            stem->exposeDepth = 0;
            stem->tails = nullptr;
            pushCaller(ctx, stem);
        } else if (stem->setLevel != caller) {
            stem->setLevel = caller;
        }
        // ... then fresh for the callee, keeping the caller's header.
        saveHeader(ctx, stem);
        stem->setLevel = stem->ownerLevel = level;
        stem->value = noValue;
        stem->exposeDepth = 0;
        stem->tails = nullptr;
        unlinkFrom(&ctx->r.callerVariables, stem);
        pushLevel(ctx, stem);
    }
    VariableEntry *callerStem = stem->saved;
    if (!callerStem) return;
    bool made;
    TailNode *cnode = stemTailNode(ctx, &callerStem->tails, key, length, &made);
    if (made) {
        if (callerStem->value.start) {
            stringShare(callerStem->value);
            cnode->value = callerStem->value;
        }
    }
    TailNode *node = stemTailNode(ctx, &stem->tails, key, length, &made);
    if (node->callerNode == cnode) return;  // named twice in the list
    clearValue(ctx, &node->value);
    // The value's share moves to the callee's node and comes back at return.
    node->value = cnode->value;
    cnode->value = noValue;
    stemTailSetCaller(stem->tails, node, cnode);
}

// Entry of a named simple variable or stem for EXPOSE: the current list
// (exposed earlier), the caller's list, or a new entry on the caller's list.
VariableEntry *exposeTargetByName(InvocationContext *ctx, const char *name, size_t length, bool stem) {
    VariableEntry *e = findOnLevel(ctx, name, length);
    if (e) return e;
    e = findNamed(ctx, name, length, (int16_t)(currentLevel(ctx) - 1));
    if (e) return e;
    int16_t caller = (int16_t)(currentLevel(ctx) - 1);
    e = newNamedEntry(ctx, name, length, caller);
    if (stem) e->setLevel = caller;
    pushCaller(ctx, e);
    return e;
}

}  // namespace

void exposeVariable(InvocationContext *ctx) {
    const uint8_t *cell = ctx->r.currentCell;
    int code = cellCodeAt(cell);
    int32_t v = cellValueAt(cell);
    switch (code) {
    case TK_SYMBOL:
    case TK_STEM:
        ctx->r.currentCell = cell + CELL_BYTES;
        exposeEntry(ctx, &ctx->p.variableSlots[v], code == TK_STEM);
        return;
    case TK_SYMBOL_BYNAME:
    case TK_STEM_BYNAME: {
        ctx->r.currentCell = cell + CELL_BYTES;
        size_t len;
        const char *name = poolEntryText(ctx->r.image.literals, v, &len);
        exposeEntry(ctx, exposeTargetByName(ctx, name, len, code == TK_STEM_BYNAME), code == TK_STEM_BYNAME);
        return;
    }
    case TK_COMPOUND:
    case TK_COMPOUND_BYNAME: {
        DerivedName d;
        buildDerivedName(ctx, cell, &d);
        ctx->r.currentCell = cell + CELL_BYTES * (size_t)v;
        const uint8_t *stemCell = cell + CELL_BYTES;
        VariableEntry *stem;
        if (cellCodeAt(stemCell) == TK_STEM) {
            stem = &ctx->p.variableSlots[cellValueAt(stemCell)];
        } else {
            size_t len;
            const char *name = poolEntryText(ctx->r.image.literals, cellValueAt(stemCell), &len);
            stem = exposeTargetByName(ctx, name, len, true);
        }
        exposeCompoundEntry(ctx, stem, d.text, d.length);
        return;
    }
    default:
        raiseError(ctx, 49);
    }
}

// ==== Names given as strings =========================================================================

int classifySymbol(const char *name, size_t length) { return classifySymbolIn(name, length, false); }

int classifySymbolIn(const char *name, size_t length, bool extended) {
    if (length == 0 || length > (size_t)MAX_DERIVED_NAME) return SYMBOL_NONE;
    auto symbolChar = [extended](unsigned char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
               c == '!' || c == '?' || c == '_' || (extended && (c == '@' || c == '#' || c == '$'));
    };
    size_t i = 0;
    int periods = 0;
    while (i < length && symbolChar((unsigned char)name[i])) {
        if (name[i] == '.') periods++;
        i++;
    }
    bool numericStart = (name[0] >= '0' && name[0] <= '9') || name[0] == '.';
    if (i < length) {
        // An exponent sign inside a constant: 1E+5, .5e-3.
        if ((name[i] == '+' || name[i] == '-') && i + 1 < length && numericStart && i > 0 &&
            (name[i - 1] == 'E' || name[i - 1] == 'e')) {
            for (size_t j = i + 1; j < length; j++)
                if (name[j] < '0' || name[j] > '9') return SYMBOL_NONE;
            i = length;
        } else {
            return SYMBOL_NONE;
        }
    }
    if (numericStart) return SYMBOL_CONSTANT;
    if (periods == 0) return SYMBOL_SIMPLE;
    if (periods == 1 && name[length - 1] == '.') return SYMBOL_STEM;
    return SYMBOL_COMPOUND;
}

namespace {

// Value of a variable named by a tail component of a string name.
StringRef componentValue(InvocationContext *ctx, const char *name, size_t length) {
    VariableEntry *e = entryForName(ctx, name, length, false);
    return simpleValueOf(ctx, e);
}

}  // namespace

bool lookupByName(InvocationContext *ctx, const char *name, size_t length, bool create, bool symbolic, int kind,
                  NameLookup *out) {
    int16_t level = currentLevel(ctx);
    out->entry = nullptr;
    out->node = nullptr;
    out->noValue = true;
    out->value = noValue;
    if (kind == SYMBOL_SIMPLE || kind == SYMBOL_STEM) {
        VariableEntry *e = entryForName(ctx, name, length, create);
        if (e && kind == SYMBOL_STEM && create && !isSlotEntry(ctx, e) && e->ownerLevel == level)
            e->setLevel = level;
        out->entry = e;
        if (e && e->setLevel == level && e->value.start) {
            out->value = e->value;
            out->noValue = false;
        } else {
            out->value = upperCopy(ctx, name, length);
        }
        return true;
    }
    // Compound: the stem is the part up to and including the first period.
    size_t stemLength = 0;
    while (stemLength < length && name[stemLength] != '.') stemLength++;
    stemLength++;
    if (stemLength > length) stemLength = length;
    if (stemLength - 1 >= (size_t)MAX_DERIVED_NAME) return false;
    DerivedName d;
    for (size_t i = 0; i + 1 < stemLength; i++) d.text[i] = upperAscii(name[i]);
    d.length = stemLength - 1;
    if (symbolic) {
        size_t i = stemLength;
        for (;;) {
            size_t j = i;
            while (j < length && name[j] != '.') j++;
            const char *c = name + i;
            size_t cl = j - i;
            bool ok;
            if (cl == 0 || (c[0] >= '0' && c[0] <= '9')) {
                ok = appendComponent(&d, c, cl, true);
            } else {
                StringRef v = componentValue(ctx, c, cl);
                ok = v.start ? appendComponent(&d, v.data(), v.length(), false) : appendComponent(&d, c, cl, true);
            }
            if (!ok) return false;
            if (j >= length) break;
            i = j + 1;
        }
    } else {
        size_t tail = length - stemLength;
        if (d.length + 1 + tail > (size_t)MAX_DERIVED_NAME) return false;
        d.text[d.length++] = '.';
        std::memcpy(d.text + d.length, name + stemLength, tail);
        d.length += tail;
    }
    VariableEntry *stem = entryForName(ctx, name, stemLength, false);
    if (!stem && create) {
        stem = newNamedEntry(ctx, name, stemLength, level);
        stem->setLevel = level;
        pushLevel(ctx, stem);
    }
    if (stem && create) makeStemFresh(ctx, stem);
    out->entry = stem;
    if (stem && stem->setLevel == level) {
        StringRef *n = compoundValue(ctx, stem, d.text, d.length, false);
        bool existed = n != nullptr;
        if (!n && create) n = compoundValue(ctx, stem, d.text, d.length, true);
        out->node = n;
        StringRef v = existed ? *n : stem->value;
        if (v.start) {
            out->value = v;
            out->noValue = false;
            return true;
        }
    }
    out->value = stringFromBytes(ctx, d.text, d.length);
    return true;
}

void setByName(InvocationContext *ctx, VariableEntry *entry, StringRef *node, StringRef value, int kind) {
    if (kind == SYMBOL_COMPOUND) {
        if (node) storeValue(ctx, node, value);
        return;
    }
    if (!entry) return;
    if (kind == SYMBOL_STEM) assignStemEntry(ctx, entry, value);
    else assignSimpleEntry(ctx, entry, value);
}

void dropByName(InvocationContext *ctx, VariableEntry *entry, StringRef *node, int kind) {
    if (kind == SYMBOL_COMPOUND) {
        if (node) clearValue(ctx, node);
        return;
    }
    if (!entry) return;
    if (kind == SYMBOL_STEM) dropStemEntry(ctx, entry);
    else dropSimpleEntry(ctx, entry);
}

namespace {

// Kind of one word of a DROP or EXPOSE list (errors 20 and 31).
int listWordKind(InvocationContext *ctx, StringRef list, const char *w, size_t n) {
    int kind = classifySymbolIn(w, n, extendedDialect(ctx));
    if (kind == SYMBOL_NONE) {
        releaseTemp(ctx, list);
        raiseError(ctx, 20);
    }
    if (kind == SYMBOL_CONSTANT) {
        releaseTemp(ctx, list);
        raiseError(ctx, 31);
    }
    return kind;
}

template <typename Each>
void forEachWord(StringRef list, Each each) {
    const char *p = list.data(), *end = p + list.length();
    while (p < end) {
        while (p < end && *p == ' ') p++;
        const char *w = p;
        while (p < end && *p != ' ') p++;
        if (p > w) each(w, (size_t)(p - w));
    }
}

}  // namespace

void dropNameList(InvocationContext *ctx, StringRef list) {
    if (!list.start) return;
    forEachWord(list, [&](const char *w, size_t n) {
        int kind = listWordKind(ctx, list, w, n);
        NameLookup r;
        if (kind == SYMBOL_COMPOUND) {
            if (!lookupByName(ctx, w, n, true, true, kind, &r)) {
                releaseTemp(ctx, list);
                raiseError(ctx, 30);
            }
            if (r.noValue) releaseTemp(ctx, r.value);
            if (r.node) clearValue(ctx, r.node);
            return;
        }
        VariableEntry *e = entryForName(ctx, w, n, false);
        if (!e) return;
        if (kind == SYMBOL_STEM) dropStemEntry(ctx, e);
        else dropSimpleEntry(ctx, e);
    });
}

void exposeNameList(InvocationContext *ctx, StringRef list) {
    if (!list.start) return;
    forEachWord(list, [&](const char *w, size_t n) {
        int kind = listWordKind(ctx, list, w, n);
        if (kind == SYMBOL_COMPOUND) {
            size_t stemLength = 0;
            while (stemLength < n && w[stemLength] != '.') stemLength++;
            stemLength++;
            // The derived name, built at the new level.
            DerivedName d;
            if (stemLength - 1 >= (size_t)MAX_DERIVED_NAME) {
                releaseTemp(ctx, list);
                raiseError(ctx, 30);
            }
            for (size_t i = 0; i + 1 < stemLength; i++) d.text[i] = upperAscii(w[i]);
            d.length = stemLength - 1;
            size_t i = stemLength;
            for (;;) {
                size_t j = i;
                while (j < n && w[j] != '.') j++;
                const char *c = w + i;
                size_t cl = j - i;
                bool ok;
                if (cl == 0 || (c[0] >= '0' && c[0] <= '9')) {
                    ok = appendComponent(&d, c, cl, true);
                } else {
                    StringRef v = componentValue(ctx, c, cl);
                    ok = v.start ? appendComponent(&d, v.data(), v.length(), false)
                                 : appendComponent(&d, c, cl, true);
                }
                if (!ok) {
                    releaseTemp(ctx, list);
                    raiseError(ctx, 30);
                }
                if (j >= n) break;
                i = j + 1;
            }
            int32_t slot = findSlotByName(ctx, w, stemLength);
            VariableEntry *stem = slot ? &ctx->p.variableSlots[slot] : exposeTargetByName(ctx, w, stemLength, true);
            exposeCompoundEntry(ctx, stem, d.text, d.length);
            return;
        }
        int32_t slot = findSlotByName(ctx, w, n);
        VariableEntry *e = slot ? &ctx->p.variableSlots[slot] : exposeTargetByName(ctx, w, n, kind == SYMBOL_STEM);
        exposeEntry(ctx, e, kind == SYMBOL_STEM);
    });
}

// ==== The next-variable walk ================================================================================

bool nextVariable(InvocationContext *ctx, StringRef *name, StringRef *value) {
    if (!ctx->poolWalkActive) {
        ctx->poolWalkActive = 1;
        ctx->poolWalkEntry = ctx->p.levelVariables;
        ctx->poolWalkNode = nullptr;
    }
    int16_t level = currentLevel(ctx);
    while (VariableEntry *e = ctx->poolWalkEntry) {
        if (e->tails) {
            TailNode *root = stemTailTree(ctx, e->tails);
            TailNode *n = ctx->poolWalkNode ? tailPreorderNext(ctx->poolWalkNode) : root;
            while (n && !n->value.start) n = tailPreorderNext(n);
            if (n) {
                ctx->poolWalkNode = n;
                *name = stemTailName(ctx, e->tails, n);
                *value = n->value;
                return true;
            }
            ctx->poolWalkNode = nullptr;
            ctx->poolWalkEntry = e->next;
            continue;
        }
        ctx->poolWalkEntry = e->next;
        ctx->poolWalkNode = nullptr;
        size_t len;
        const char *t = entryName(ctx, e, &len);
        if (e->setLevel == level && len && t[len - 1] != '.' && e->value.start) {
            *name = upperCopy(ctx, t, len);
            *value = e->value;
            return true;
        }
    }
    ctx->poolWalkActive = 0;
    return false;
}
