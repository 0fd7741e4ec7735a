// Building a program image while translating: growing cells, pools with
// hashed de-duplication, the label chain, the reference chain and its
// resolution, and the finishing into the final blocks.
#include "translate/image.h"
#include <cstdio>
#include "context/context.h"
#include "platform/output.h"
#include "builtins/table.h"
#include "errors/raise.h"
#include "host/system_functions.h"

namespace {

// Gives the builder's own fail hook the first chance to act, then raises the error itself. Control
// does not come back, so callers use results without a further check.
[[noreturn]] void buildFailed(InvocationContext *ctx, ImageBuilder *b, int error) {
    if (b->fail) b->fail(ctx, error);
    raiseError(ctx, error);
}

void *allocOrFail(InvocationContext *ctx, ImageBuilder *b, size_t n) {
    void *p = contextAlloc(ctx, n);
    if (!p) buildFailed(ctx, b, 5);
    return p;
}

// On failure control leaves before the caller's assignment, so the builder field still holds the
// old pointer.
void *reallocOrFail(InvocationContext *ctx, ImageBuilder *b, void *old, size_t n) {
    void *p = contextRealloc(ctx, old, n);
    if (!p) buildFailed(ctx, b, 5);
    return p;
}

inline uint8_t lowerAscii(uint8_t c) { return (c >= 'A' && c <= 'Z') ? (uint8_t)(c + 32) : c; }
inline uint8_t upperAscii(uint8_t c) { return (c >= 'a' && c <= 'z') ? (uint8_t)(c - 32) : c; }

// Bytes are hashed and compared eight at a time. Folding to lower case
// touches only A-Z: a byte gets 0x20 added when its low seven bits are in
// 'A'..'Z' and its high bit is clear.
inline uint64_t load64(const char *p) {
    // memcpy is used because the text may start at any address, where a direct 64-bit read would
    // be misaligned.
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// The last 1..7 bytes of a text as one word, without a variable-length copy:
// two overlapping 4-byte loads, or the first, middle and last byte. Every
// byte is in the word, so equal words mean equal bytes for a given length.
inline uint64_t loadTail(const char *p, size_t n) {
    // For n = 5 the two loads cover bytes 0-3 and 1-4. Below 4, n = 2 takes bytes 0, 1, 1 and n =
    // 1 takes byte 0 three times. n must not be 0, since p[n - 1] would then lie before the text.
    if (n >= 4) {
        uint32_t a, b;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, p + n - 4, 4);
        return a | (uint64_t)b << 32;
    }
    return (uint64_t)(uint8_t)p[0] | (uint64_t)(uint8_t)p[n / 2] << 8 | (uint64_t)(uint8_t)p[n - 1] << 16;
}

inline uint64_t foldWord(uint64_t w) {
    const uint64_t ones = 0x0101010101010101ull;
    // Clearing the high bits keeps the additions inside their bytes: the largest sum is 0x7F +
    // 0x3F = 0xBE, so nothing carries into a neighbour.
    uint64_t low = w & (0x7F * ones);
    uint64_t geA = low + (0x80 - 'A') * ones;        // high bit: byte >= 'A'
    uint64_t gtZ = low + (0x80 - 'Z' - 1) * ones;    // high bit: byte > 'Z'
    // The high bit survives where the byte is >= 'A' but not > 'Z'. For 'A' (0x41) geA is 0x80 and
    // gtZ is 0x66, so the bit is set; shifted right by two it becomes 0x20 and gives 0x61, 'a'.
    // For '[' (0x5B) the sums are 0x9A and 0x80, the bits cancel and the byte stays as it is.
    uint64_t upper = (geA ^ gtZ) & ~w & (0x80 * ones);
    return w | (upper >> 2);
}

// Seeding with the length separates texts whose tail words would be equal, such as "a" and "aa".
// With fold set, words are folded before mixing, so names differing only in ASCII case get the
// same hash, as sameText requires. The empty text hashes to 0, which is why a free slot is
// recognised by its index and not by its hash.
inline uint32_t hashText(const char *text, size_t length, bool fold) {
    const uint64_t k = 0x9E3779B97F4A7C15ull;
    uint64_t h = length * k;
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t w = load64(text + i);
        if (fold) w = foldWord(w);
        h = (h ^ w) * k;
        h ^= h >> 29;
    }
    if (i < length) {
        uint64_t w = loadTail(text + i, length - i);
        if (fold) w = foldWord(w);
        h = (h ^ w) * k;
    }
    h ^= h >> 32;
    return (uint32_t)h;
}

// Both texts must have this same length; callers compare the lengths first, because loadTail is
// unambiguous only for equal lengths.
inline bool sameText(const char *a, const char *b, size_t length, bool fold) {
    if (!fold) return std::memcmp(a, b, length) == 0;
    size_t i = 0;
    for (; i + 8 <= length; i += 8)
        if (foldWord(load64(a + i)) != foldWord(load64(b + i))) return false;
    return i == length || foldWord(loadTail(a + i, length - i)) == foldWord(loadTail(b + i, length - i));
}

void poolStart(InvocationContext *ctx, ImageBuilder *b, PoolBuilder *p, bool fold) {
    p->foldCase = fold;
    p->count = 0;
    p->capacity = 256;
    // Entries are numbered from 1, so one extra element is needed for the unused number 0.
    p->entries = (PoolBuildEntry *)allocOrFail(ctx, b, sizeof(PoolBuildEntry) * (size_t)(p->capacity + 1));
    // The mask is the slot count minus one, and the count stays a power of two (512 here), so that
    // "hash & mask" picks a slot.
    p->slotMask = 511;
    p->slots = (PoolBuildSlot *)allocOrFail(ctx, b, sizeof(PoolBuildSlot) * (p->slotMask + 1));
    // Index 0 marks a free slot, so the table must start zeroed.
    std::memset(p->slots, 0, sizeof(PoolBuildSlot) * (p->slotMask + 1));
    p->textCapacity = 4096;
    p->textUsed = 0;
    p->text = (char *)allocOrFail(ctx, b, p->textCapacity);
}

// Clearing the pointers makes a second call harmless, for example imageBuildDiscard after
// poolFinish has already discarded the pool.
void poolDiscard(InvocationContext *ctx, PoolBuilder *p) {
    if (p->entries) contextFree(ctx, p->entries);
    if (p->slots) contextFree(ctx, p->slots);
    if (p->text) contextFree(ctx, p->text);
    p->entries = nullptr;
    p->slots = nullptr;
    p->text = nullptr;
    p->count = 0;
}

void poolRehash(InvocationContext *ctx, ImageBuilder *b, PoolBuilder *p) {
    // Doubles the slot count: mask 511 becomes 1023.
    uint32_t mask = p->slotMask * 2 + 1;
    PoolBuildSlot *slots = (PoolBuildSlot *)allocOrFail(ctx, b, sizeof(PoolBuildSlot) * ((size_t)mask + 1));
    std::memset(slots, 0, sizeof(PoolBuildSlot) * ((size_t)mask + 1));
    for (uint32_t o = 0; o <= p->slotMask; o++) {
        if (!p->slots[o].index) continue;
        // The stored hash is enough to place an entry again. The entries are already distinct, so
        // no text is compared, only a free slot is sought.
        uint32_t s = p->slots[o].hash & mask;
        while (slots[s].index) s = (s + 1) & mask;
        slots[s] = p->slots[o];
    }
    contextFree(ctx, p->slots);
    p->slots = slots;
    p->slotMask = mask;
}

// Returns the 1-based number of the text, either that of an equal entry or a new one. In a folding
// pool the spelling added first is the one kept. The text must not point into this pool's own
// buffer, because growing may move that buffer before the copy.
int32_t poolAdd(InvocationContext *ctx, ImageBuilder *b, PoolBuilder *p, const char *text, size_t length) {
    if (length > 0x7FFFFFF0u) buildFailed(ctx, b, 5);
    uint32_t h = hashText(text, length, p->foldCase);
    uint32_t s = h & p->slotMask;
    // Linear probing that ends at a free slot; s then remains the place for the new entry, as
    // growing the entries or the text below does not touch the slots. The full hash is checked
    // first to avoid most text comparisons.
    for (; p->slots[s].index; s = (s + 1) & p->slotMask) {
        if (p->slots[s].hash != h) continue;
        const PoolBuildEntry &e = p->entries[p->slots[s].index];
        if (e.length == length && sameText(p->text + e.offset, text, length, p->foldCase))
            return p->slots[s].index;
    }
    if (p->count >= p->capacity) {
        if (p->capacity >= 0x3FFFFFFF) buildFailed(ctx, b, 5);
        p->capacity *= 2;
        p->entries = (PoolBuildEntry *)reallocOrFail(ctx, b, p->entries,
                                                     sizeof(PoolBuildEntry) * (size_t)(p->capacity + 1));
    }
    // The sum is taken in 64 bits so that it cannot wrap before being compared with the capacity.
    if ((uint64_t)p->textUsed + length > p->textCapacity) {
        uint64_t cap = p->textCapacity;
        while (cap < (uint64_t)p->textUsed + length) cap *= 2;
        if (cap > 0x7FFFFFFFu) buildFailed(ctx, b, 5);
        p->text = (char *)reallocOrFail(ctx, b, p->text, (size_t)cap);
        p->textCapacity = (uint32_t)cap;
    }
    int32_t k = ++p->count;
    // The reference is taken after any reallocation, which could have moved the entries.
    PoolBuildEntry &e = p->entries[k];
    e.offset = p->textUsed;
    e.length = (uint32_t)length;
    e.hash = h;
    if (length) std::memcpy(p->text + p->textUsed, text, length);
    p->textUsed += (uint32_t)length;
    p->slots[s] = {k, h};
    // Keeps the table at most half full, so a probe always meets a free slot. With mask 511, the
    // 256th entry triggers the growth to 1024 slots. It comes after the slot is written so that
    // the new entry is carried over too.
    if ((uint32_t)p->count * 2 > p->slotMask) poolRehash(ctx, b, p);
    return k;
}

// Packs the pool into one block: an 8-byte header (count + 1, total size), one 8-byte entry
// (length, offset) per text, then the texts without terminators. The growing buffers are discarded
// afterwards, so the builder's pool cannot be used any more.
uint8_t *poolFinish(InvocationContext *ctx, ImageBuilder *b, PoolBuilder *p, uint32_t *size) {
    uint64_t table = 8ull * ((uint64_t)p->count + 1);
    uint64_t total = table + p->textUsed;
    if (total > 0x7FFFFFFFu) buildFailed(ctx, b, 5);
    uint8_t *pool = (uint8_t *)allocOrFail(ctx, b, (size_t)total);
    writeI32(pool, p->count + 1);
    writeI32(pool + 4, (int32_t)total);
    for (int32_t k = 1; k <= p->count; k++) {
        uint8_t *e = pool + 8 * (size_t)k;
        writeU32(e, p->entries[k].length);
        // The offset is relative to the entry itself, which keeps the block free of absolute
        // addresses. For the two texts "" and "." the table takes 24 bytes; entry 2 stands at byte
        // 16 and stores 8, leading to byte 24.
        writeI32(e + 4, (int32_t)(table + p->entries[k].offset - 8ull * (uint64_t)k));
    }
    if (p->textUsed) std::memcpy(pool + table, p->text, p->textUsed);
    *size = (uint32_t)total;
    poolDiscard(ctx, p);
    return pool;
}

void writeLinkCell(uint8_t *tokens, int32_t index) {
    writeI32(cellAt(tokens, index), 0);
    writeU16(cellAt(tokens, index) + 4, CELL_LINK);
}

// Table of label names for resolving references: upper-cased name → first
// label of that name in program order.
struct LabelTable {
    // A cell of 0 marks a free slot, as label cells are numbered above 0. The name is borrowed
    // from a literal pool, so that pool must not grow or be freed while the table is in use.
    struct Slot { int32_t cell; uint32_t hash; const char *name; uint32_t length; };
    Slot *slots;
    uint32_t mask;
};

// Only the label's name is upper-cased; wanted is compared as given. A wanted text containing
// lower-case ASCII letters therefore matches no label.
bool labelNameEquals(const char *labelName, uint32_t labelLength, const char *wanted, size_t length) {
    if (labelLength != length) return false;
    for (size_t i = 0; i < length; i++)
        if (upperAscii((uint8_t)labelName[i]) != (uint8_t)wanted[i]) return false;
    return true;
}

// Must stay in step with the hash in labelTableFind, which does the same steps without
// upper-casing; otherwise labels would be missed.
uint32_t hashUpper(const char *text, size_t length) {
    uint32_t h = 2166136261u ^ (uint32_t)length;
    for (size_t i = 0; i < length; i++) h = (h ^ upperAscii((uint8_t)text[i])) * 16777619u;
    return h ^ (h >> 15);
}

// Relies on labels being inserted in program order, and on the table having a free slot to end the
// probe.
void labelTableInsert(LabelTable *t, int32_t cell, const char *name, uint32_t length) {
    uint32_t h = hashUpper(name, length);
    uint32_t s = h & t->mask;
    for (; t->slots[s].cell; s = (s + 1) & t->mask) {
        const LabelTable::Slot &o = t->slots[s];
        if (o.hash == h && o.length == length) {
            bool same = true;
            for (uint32_t i = 0; i < length && same; i++)
                same = upperAscii((uint8_t)o.name[i]) == upperAscii((uint8_t)name[i]);
            if (same) return;   // an earlier label of the same name wins
        }
    }
    t->slots[s] = {cell, h, name, length};
}

// wanted is already in its final form (upper case for symbols).
int32_t labelTableFind(const LabelTable *t, const char *wanted, size_t length) {
    // No table is allocated when there are no labels, so every search then finds nothing.
    if (!t->slots) return 0;
    uint32_t h = 2166136261u ^ (uint32_t)length;
    for (size_t i = 0; i < length; i++) h = (h ^ (uint8_t)wanted[i]) * 16777619u;
    h ^= h >> 15;
    for (uint32_t s = h & t->mask; t->slots[s].cell; s = (s + 1) & t->mask) {
        const LabelTable::Slot &o = t->slots[s];
        if (o.hash == h && labelNameEquals(o.name, o.length, wanted, length)) return o.cell;
    }
    return 0;
}

}  // namespace

// ---------------------------------------------------------------------------

void imageBuildStart(InvocationContext *ctx, ImageBuilder *b, bool secondary) {
    const ProgramImage *labelImage = b->labelImage;
    void (*fail)(InvocationContext *, int) = b->fail;
    std::memset(b, 0, sizeof(*b));
    b->labelImage = labelImage;
    b->fail = fail;
    b->secondary = secondary;
    b->blockCount = 1;
    b->tokens = (uint8_t *)allocOrFail(ctx, b, TOKENS_BLOCK_BYTES);
    std::memset(b->tokens, 0, TOKENS_BLOCK_BYTES);
    writeU16(b->tokens + 4, CELL_LINK);
    // The last cell that fits in the block is reserved for the link cell written next.
    b->cellLimit = (int32_t)((TOKENS_BLOCK_BYTES - TOKENS_HEADER_BYTES) / CELL_BYTES);
    writeLinkCell(b->tokens, b->cellLimit);
    poolStart(ctx, b, &b->literals, false);
    // The order fixes the numbers: "" is literal 1 and "." is literal 2. Likewise "rc", "sigl" and
    // "result" below become variables 1, 2 and 3.
    poolAdd(ctx, b, &b->literals, "", 0);
    poolAdd(ctx, b, &b->literals, ".", 1);
    if (!secondary) {
        poolStart(ctx, b, &b->variables, true);
        poolAdd(ctx, b, &b->variables, "rc", 2);
        poolAdd(ctx, b, &b->variables, "sigl", 4);
        poolAdd(ctx, b, &b->variables, "result", 6);
    }
}

void imageBuildDiscard(InvocationContext *ctx, ImageBuilder *b) {
    if (b->tokens) contextFree(ctx, b->tokens);
    b->tokens = nullptr;
    b->cellCount = 0;
    poolDiscard(ctx, &b->literals);
    poolDiscard(ctx, &b->variables);
}

// The image grows in whole 0xC000-byte blocks, doubling the number of blocks
// each time (so that a long program is copied only a few times), up to 256
// blocks.
void growTokensImage(InvocationContext *ctx, ImageBuilder *b) {
    if (b->blockCount >= (int32_t)TOKENS_MAX_BLOCKS) {
        // Error 5 says only "not enough memory": name the limit that was hit.
        char note[160];
        int n = std::snprintf(note, sizeof note,
                              "nrexx: the translated program exceeds its size limit of %u bytes (%u blocks of %u)\n",
                              TOKENS_MAX_BLOCKS * TOKENS_BLOCK_BYTES, TOKENS_MAX_BLOCKS, TOKENS_BLOCK_BYTES);
        if (n > 0) platformWriteError(note, (size_t)n);
        buildFailed(ctx, b, 5);
    }
    int32_t blocks = b->blockCount * 2;
    if (blocks > (int32_t)TOKENS_MAX_BLOCKS) blocks = (int32_t)TOKENS_MAX_BLOCKS;
    size_t oldBytes = (size_t)b->blockCount * TOKENS_BLOCK_BYTES;
    size_t newBytes = (size_t)blocks * TOKENS_BLOCK_BYTES;
    // The block may move here, so pointers obtained from cellAt before an append must not be used
    // after it.
    b->tokens = (uint8_t *)reallocOrFail(ctx, b, b->tokens, newBytes);
    std::memset(b->tokens + oldBytes, 0, newBytes - oldBytes);
    // The old link cell now lies in the middle of the image and must become an ordinary empty
    // cell. This has to happen before cellLimit changes, since that still tells where it is.
    writeI32(cellAt(b->tokens, b->cellLimit), 0);
    writeU16(cellAt(b->tokens, b->cellLimit) + 4, 0);
    b->blockCount = blocks;
    b->cellLimit = (int32_t)((newBytes - TOKENS_HEADER_BYTES) / CELL_BYTES);
    writeLinkCell(b->tokens, b->cellLimit);
}

int32_t addLiteral(InvocationContext *ctx, ImageBuilder *b, const char *text, size_t length) {
    return poolAdd(ctx, b, &b->literals, text, length);
}

int32_t addVariable(InvocationContext *ctx, ImageBuilder *b, const char *name, size_t length) {
    return poolAdd(ctx, b, &b->variables, name, length);
}

// The text has no terminator, and the pointer holds only until the next addition to this pool,
// which may move the buffer. k must be an existing number, as it is not checked.
const char *builtPoolText(const PoolBuilder *p, int32_t k, uint32_t *length) {
    *length = p->entries[k].length;
    return p->text + p->entries[k].offset;
}

// A label takes three cells in a row: the label with its line, the link, and the name's literal
// number. The link holds the distance from its label cell to the next label cell: with labels at
// cells 1 and 10, cell 2 gets 9. The first label's number goes into the header at byte 18.
int32_t appendLabel(InvocationContext *ctx, ImageBuilder *b, int32_t line, const char *name, size_t length) {
    int32_t label = appendCell(ctx, b, CL_LABEL, line);
    appendCell(ctx, b, TK_LABEL_LINK, 0);
    appendCell(ctx, b, TK_SYMBOL, addLiteral(ctx, b, name, length));
    if (b->lastLabel == 0)
        writeI32(b->tokens + 18, label);
    else
        patchCellValue(b, b->lastLabel + 1, label - b->lastLabel);
    b->lastLabel = label;
    return label;
}

// Until resolved, the cell's value holds the distance to the next reference. The cell just before
// it must hold the literal number of the name, because resolveReferences reads it from there.
int32_t appendReference(InvocationContext *ctx, ImageBuilder *b, uint16_t code) {
    int32_t i = appendCell(ctx, b, code, 0);
    if (b->lastReference == 0)
        b->firstReference = i;
    else
        patchCellValue(b, b->lastReference, i - b->lastReference);
    b->lastReference = i;
    return i;
}

void resolveReferences(InvocationContext *ctx, ImageBuilder *b) {
    if (b->firstReference == 0) return;
    // Ends both chains with a distance of 0 before they are walked.
    if (b->lastLabel) patchCellValue(b, b->lastLabel + 1, 0);
    patchCellValue(b, b->lastReference, 0);

    // Label names of the image whose labels count: this one, or for a
    // secondary translation the running program's.
    LabelTable labels{nullptr, 0};
    const uint8_t *labelTokens = b->secondary ? (b->labelImage ? b->labelImage->tokens : nullptr) : b->tokens;
    int32_t labelCount = 0;
    if (labelTokens) {
        int32_t n = b->secondary ? imageCellCount(labelTokens) : b->cellCount;
        // i + 2 <= n makes sure that all three cells of the label exist. This first walk only
        // counts, to size the table; the second one fills it.
        for (int32_t i = imageFirstLabel(labelTokens); i > 0 && i + 2 <= n;) {
            labelCount++;
            int32_t d = cellValue(labelTokens, i + 1);
            if (d <= 0) break;
            i += d;
        }
    }
    if (labelCount) {
        // At least twice as many slots as labels guarantees a free one: 9 labels get 32 slots.
        uint32_t size = 16;
        while (size < (uint32_t)labelCount * 2) size *= 2;
        labels.mask = size - 1;
        labels.slots = (LabelTable::Slot *)allocOrFail(ctx, b, sizeof(LabelTable::Slot) * size);
        std::memset(labels.slots, 0, sizeof(LabelTable::Slot) * size);
        int32_t n = b->secondary ? imageCellCount(labelTokens) : b->cellCount;
        for (int32_t i = imageFirstLabel(labelTokens); i > 0 && i + 2 <= n;) {
            int32_t lit = cellValue(labelTokens, i + 2);
            uint32_t len;
            const char *name = b->secondary ? poolText(b->labelImage->literals, lit, &len)
                                            : builtPoolText(&b->literals, lit, &len);
            labelTableInsert(&labels, i, name, len);
            int32_t d = cellValue(labelTokens, i + 1);
            if (d <= 0) break;
            i += d;
        }
    }

    char upper[VARIABLE_NAME_MAX + 1];
    for (int32_t i = b->firstReference; i > 0;) {
        uint16_t code = builtCellCode(b, i);
        // The distance must be read before the cell is patched, as the result overwrites it.
        int32_t next = builtCellValue(b, i);
        // A link leading backwards or past the last cell, a missing name cell or an unexpected
        // code means the image is inconsistent, and the build stops with error 49.
        if (next < 0 || (next > 0 && i + next > b->cellCount) || i < 2 ||
            code < REF_CALL_SYMBOL || code > REF_SIGNAL_STRING)
            buildFailed(ctx, b, 49);
        uint32_t len;
        const char *name = builtPoolText(&b->literals, builtCellValue(b, i - 1), &len);
        bool symbol = code == REF_CALL_SYMBOL || code == REF_SIGNAL_SYMBOL;
        // A name too long for the buffer is not looked up at all: a call becomes external and a
        // signal becomes not found.
        bool fits = len <= VARIABLE_NAME_MAX;
        if (fits) {
            // Symbols are upper-cased, while strings keep their case and so must match exactly.
            for (uint32_t k = 0; k < len; k++) upper[k] = symbol ? (char)upperAscii((uint8_t)name[k]) : name[k];
            name = upper;
        }
        uint16_t resolved;
        int32_t value = 0;
        if (code == REF_SIGNAL_SYMBOL || code == REF_SIGNAL_STRING) {
            // Signals look at labels alone. In a secondary build the number found is a cell of
            // labelImage, not of the image being built.
            value = fits ? labelTableFind(&labels, name, len) : 0;
            resolved = value ? REF_LABEL : REF_NOT_FOUND;
        } else {
            int32_t row;
            // Calls try labels, builtins and system functions in that order, so a label hides a
            // builtin of the same name. A name given as a string skips the labels.
            if (symbol && fits && (value = labelTableFind(&labels, name, len)) != 0) {
                resolved = REF_LABEL;
            } else if (fits && (row = findBuiltinIn(name, len, b->dialect & IMAGE_DIALECT_EXTENDED)) >= 0) {
                resolved = REF_BUILTIN;
                value = row;
            } else if (fits && (row = findSystemFunction(name, len)) >= 0) {
                resolved = REF_SYSTEM_BUILTIN;
                value = row;
            } else {
                resolved = REF_EXTERNAL;
                value = 0;
            }
        }
        patchCellCode(b, i, resolved);
        patchCellValue(b, i, value);
        i = next ? i + next : 0;
    }
    if (labels.slots) contextFree(ctx, labels.slots);
    // With the chain heads cleared, a repeated call returns at once instead of reading results as
    // distances.
    b->firstReference = b->lastReference = 0;
}

void compactImage(InvocationContext *ctx, ImageBuilder *b, int32_t lineCount, ProgramImage *image) {
    // Repeated here because resolveReferences returns early, leaving the chain as it is, when
    // there are no references.
    if (b->lastLabel) patchCellValue(b, b->lastLabel + 1, 0);
    uint32_t size = tokensImageSize(b->cellCount);
    uint8_t *t = (uint8_t *)allocOrFail(ctx, b, size);
    // Copies the header too, which carries over the first label's number at byte 18; the other
    // header fields are written below.
    std::memcpy(t, b->tokens, TOKENS_HEADER_BYTES + CELL_BYTES * (size_t)b->cellCount);
    writeI32(t, 0);
    writeU16(t + 4, CELL_LINK);
    writeI32(t + 6, b->cellCount);
    writeU16(t + 10, b->dialect);
    writeI32(t + 12, lineCount);
    writeU16(t + 16, 0);
    writeU16(t + 22, 0);
    // The closing link cell follows the last used cell directly, replacing the one at the end of
    // the growing image.
    writeLinkCell(t, b->cellCount + 1);
    contextFree(ctx, b->tokens);
    // Cleared so that a later imageBuildDiscard does not free the block again.
    b->tokens = nullptr;
    image->tokens = t;
    image->tokensSize = size;
    image->storage[0] = t;
}

void finishPools(InvocationContext *ctx, ImageBuilder *b, ProgramImage *image) {
    uint8_t *lits = poolFinish(ctx, b, &b->literals, &image->literalsSize);
    image->literals = lits;
    // The storage array is what releaseProgramImage frees; literals is a second pointer to the
    // same block.
    image->storage[1] = lits;
    if (!b->secondary) {
        uint8_t *vars = poolFinish(ctx, b, &b->variables, &image->variablesSize);
        image->variables = vars;
        image->storage[2] = vars;
    } else {
        image->variables = nullptr;
        image->variablesSize = 0;
        image->storage[2] = nullptr;
    }
}

// The order matters: resolving needs the growing cells and literals, compacting frees the cells,
// and finishing the pools frees the literals. The image is overwritten without releasing anything,
// so it must not still own blocks.
void finishImage(InvocationContext *ctx, ImageBuilder *b, int32_t lineCount, ProgramImage *image) {
    std::memset(image, 0, sizeof(*image));
    resolveReferences(ctx, b);
    compactImage(ctx, b, lineCount, image);
    finishPools(ctx, b, image);
}

// Safe to repeat, since the storage pointers are cleared as they are freed. An image must have
// been zeroed or finished before it comes here.
void releaseProgramImage(InvocationContext *ctx, ProgramImage *image) {
    for (void *&p : image->storage) {
        if (p) contextFree(ctx, p);
        p = nullptr;
    }
    image->tokens = image->literals = image->variables = nullptr;
}

// Walks the chain in program order, so the first of several equal labels is returned, or 0 if
// there is none. The name must already be upper case for symbols, as in labelNameEquals.
int32_t findLabel(const ProgramImage *image, const char *name, size_t length) {
    const uint8_t *t = image->tokens;
    int32_t n = imageCellCount(t);
    for (int32_t i = imageFirstLabel(t); i > 0 && i + 2 <= n;) {
        uint32_t len;
        const char *text = poolText(image->literals, cellValue(t, i + 2), &len);
        if (labelNameEquals(text, len, name, length)) return i;
        int32_t d = cellValue(t, i + 1);
        if (d <= 0) break;
        i += d;
    }
    return 0;
}

// Builds a search table over a finished pool. The index refers to the pool without copying it, so
// the pool must outlive the index.
PoolIndex *buildPoolIndex(InvocationContext *ctx, const uint8_t *pool, bool foldCase) {
    int32_t n = poolCount(pool);
    uint32_t size = 16;
    while (size < (uint32_t)n * 2 + 2) size *= 2;
    PoolIndex *index = (PoolIndex *)contextAlloc(ctx, sizeof(PoolIndex));
    int32_t *slots = (int32_t *)contextAlloc(ctx, sizeof(int32_t) * size);
    if (!index || !slots) raiseError(ctx, 5);
    std::memset(slots, 0, sizeof(int32_t) * size);
    index->pool = pool;
    index->slots = slots;
    index->slotMask = size - 1;
    index->foldCase = foldCase;
    for (int32_t k = 1; k <= n; k++) {
        uint32_t len;
        const char *text = poolText(pool, k, &len);
        uint32_t s = hashText(text, len, foldCase) & index->slotMask;
        // Entries distinct in the pool can become equal when the index folds case and the pool did
        // not; the lowest number is then kept.
        bool duplicate = false;
        for (int32_t o; (o = slots[s]) != 0; s = (s + 1) & index->slotMask) {
            uint32_t olen;
            const char *otext = poolText(pool, o, &olen);
            if (olen == len && sameText(otext, text, len, foldCase)) { duplicate = true; break; }
        }
        if (!duplicate) slots[s] = k;
    }
    return index;
}

// Returns the entry number or 0. Slots hold no hash, so candidates are checked by length and text,
// using the same folding the index was built with.
int32_t poolIndexFind(const PoolIndex *index, const char *text, size_t length) {
    uint32_t s = hashText(text, length, index->foldCase) & index->slotMask;
    for (int32_t k; (k = index->slots[s]) != 0; s = (s + 1) & index->slotMask) {
        uint32_t len;
        const char *t = poolText(index->pool, k, &len);
        if (len == length && sameText(t, text, length, index->foldCase)) return k;
    }
    return 0;
}
