// Compound variables of a stem: the array of whole-number tails, tail nodes
// and their hash index, the creation order and the tail tree built from it.
#include "eval/stem_tails.h"
#include <cstring>
#include "context/context.h"
#include "storage/heap.h"
#include "errors/raise.h"

// A chunk of a stem's nodes.
struct TailChunk {
    TailChunk *next;
    char *end;     // end of the chunk
    char *used;    // end of its nodes
};

namespace {

// ---- Tail keys -------------------------------------------------------------------

inline uint64_t load64(const char *p) {
    uint64_t x;
    std::memcpy(&x, p, 8);
    return x;
}

inline uint32_t load32(const char *p) {
    uint32_t x;
    std::memcpy(&x, p, 4);
    return x;
}

// Unsigned byte order of two texts of length n, eight bytes at a time
// (tail keys are short and share their stem's prefix).
inline int compareBytes(const char *a, const char *b, size_t n) {
    while (n >= 8) {
        uint64_t x = load64(a), y = load64(b);
        if (x != y) return __builtin_bswap64(x) < __builtin_bswap64(y) ? -1 : 1;
        a += 8;
        b += 8;
        n -= 8;
    }
    if (n >= 4) {
        uint32_t x = load32(a), y = load32(b);
        if (x != y) return __builtin_bswap32(x) < __builtin_bswap32(y) ? -1 : 1;
        a += 4;
        b += 4;
        n -= 4;
    }
    for (; n; n--, a++, b++)
        if (*a != *b) return (unsigned char)*a < (unsigned char)*b ? -1 : 1;
    return 0;
}

// Tail order: a shorter key first, equal lengths byte by byte.
inline int compareKey(const char *a, size_t la, const char *b, size_t lb) {
    if (la != lb) return la < lb ? -1 : 1;
    return compareBytes(a, b, la);
}

inline bool equalBytes(const char *a, const char *b, size_t n) {
    while (n >= 8) {
        if (load64(a) != load64(b)) return false;
        a += 8;
        b += 8;
        n -= 8;
    }
    if (n >= 4) return load32(a) == load32(b) && load32(a + n - 4) == load32(b + n - 4);
    for (; n; n--, a++, b++)
        if (*a != *b) return false;
    return true;
}

// ---- Tail nodes ------------------------------------------------------------------

// A stem's nodes are carved, in creation order, from chunks of its own: the
// walk over them (a reset, the end of a level, hanging the waiting nodes,
// rehashing) reads memory in order, and a reset stem refilled to its old size
// reuses its chunks, so its nodes come out in the order they are made again.
// Chunks grow from a few nodes to 256 KiB, so that small stems stay small.

constexpr size_t FIRST_CHUNK_BYTES = 512;
constexpr size_t LAST_CHUNK_BYTES = 256 * 1024;

inline size_t tailNodeBytes(size_t keyLength) { return (sizeof(TailNode) + keyLength + 7) & ~(size_t)7; }
// Nodes start on a cache line, so that 64-byte nodes never straddle two.
inline char *chunkNodes(TailChunk *c) { return (char *)(((uintptr_t)(c + 1) + 63) & ~(uintptr_t)63); }

TailChunk *newChunk(InvocationContext *ctx, size_t bytes) {
    TailChunk *c = (TailChunk *)contextAlloc(ctx, bytes);
    if (!c) return nullptr;
    c->next = nullptr;
    c->end = (char *)c + bytes;
    c->used = chunkNodes(c);
    return c;
}

// Room for a node of the given size at the end of the stem's chunks (error 5
// on exhaustion).
TailNode *allocTailNode(InvocationContext *ctx, StemTails *t, size_t bytes) {
    TailChunk *c = t->current;
    if (c && (size_t)(c->end - c->used) >= bytes) {
        TailNode *n = (TailNode *)c->used;
        c->used += bytes;
        return n;
    }
    // Next chunk: one kept from before a reset, or a new one twice as large.
    // Every chunk holds the largest node.
    static_assert(FIRST_CHUNK_BYTES - sizeof(TailChunk) - 63 >= sizeof(TailNode) + MAX_DERIVED_NAME + 7);
    TailChunk *next = c ? c->next : t->chunks;
    if (!next) {
        size_t size = c ? (size_t)(c->end - (char *)c) * 2 : FIRST_CHUNK_BYTES;
        if (size > LAST_CHUNK_BYTES) size = LAST_CHUNK_BYTES;
        next = newChunk(ctx, size);
        if (!next) raiseError(ctx, 5);
        // Linked after the current chunk; later kept chunks follow it.
        if (c) {
            next->next = c->next;
            c->next = next;
        } else {
            next->next = t->chunks;
            t->chunks = next;
        }
    }
    next->used = chunkNodes(next);
    t->current = next;
    TailNode *n = (TailNode *)next->used;
    next->used += bytes;
    return n;
}

// Every node, in creation order; chunks kept past a reset hold no node until
// they are carved again.
template <typename Visit>
void forEachNode(StemTails *t, Visit visit) {
    if (!t->current) return;
    for (TailChunk *c = t->chunks;; c = c->next) {
        for (char *p = chunkNodes(c); p < c->used;) {
            TailNode *n = (TailNode *)p;
            p += tailNodeBytes(n->keyLength);
            visit(n);
        }
        if (c == t->current) return;
    }
}

void freeChunks(InvocationContext *ctx, TailChunk *c) {
    while (c) {
        TailChunk *next = c->next;
        contextFree(ctx, c);
        c = next;
    }
}

TailNode *newTailNode(InvocationContext *ctx, StemTails *t, const char *key, size_t length) {
    TailNode *n = allocTailNode(ctx, t, tailNodeBytes(length));
    std::memset(n, 0, sizeof(TailNode));
    n->value = noValue;
    n->keyLength = (uint16_t)length;
    std::memcpy((char *)tailKey(n), key, length);
    return n;
}

// ---- The tail tree ---------------------------------------------------------------

void rotateLeft(TailNode **root, TailNode *x) {
    TailNode *r = x->right;
    x->right = r->left;
    if (r->left) r->left->parent = x;
    x->rightDepth = r->leftDepth;
    r->left = x;
    r->leftDepth = (uint16_t)(r->leftDepth + 1);
    r->parent = x->parent;
    if (!x->parent) *root = r;
    else if (x->parent->left == x) x->parent->left = r;
    else x->parent->right = r;
    x->parent = r;
}

void rotateRight(TailNode **root, TailNode *x) {
    TailNode *l = x->left;
    x->left = l->right;
    if (l->right) l->right->parent = x;
    x->leftDepth = l->rightDepth;
    l->right = x;
    l->rightDepth = (uint16_t)(l->rightDepth + 1);
    l->parent = x->parent;
    if (!x->parent) *root = l;
    else if (x->parent->left == x) x->parent->left = l;
    else x->parent->right = l;
    x->parent = l;
}

// Rebalance after node was hung into the tree: the counters record the length
// of the insertion path; a side that grows two beyond the other is rotated.
void rebalance(TailNode **root, TailNode *node) {
    TailNode *child = node;
    TailNode *p = child->parent;
    uint16_t h = 1;
    while (p) {
        if (p->right == child) {
            p->rightDepth = h;
            if ((uint16_t)(p->leftDepth + 1) < h) {
                rotateLeft(root, p);
                p = p->parent;
                h = p->rightDepth;
            }
        } else {
            p->leftDepth = h;
            if ((uint16_t)(p->rightDepth + 1) < h) {
                rotateRight(root, p);
                p = p->parent;
                h = p->leftDepth;
            }
        }
        child = p;
        h = (uint16_t)(h + 1);
        p = child->parent;
    }
}

// Hang the detached node n (links and counters zero, its key not in the
// tree) below start, whose subtree's key range holds n's key.
void hangBelow(TailNode **root, TailNode *start, TailNode *n) {
    TailNode *at = start, *last = nullptr;
    int cmp = 0;
    while (at) {
        last = at;
        cmp = compareKey(tailKey(n), n->keyLength, tailKey(at), at->keyLength);
        at = cmp > 0 ? at->right : at->left;
    }
    n->parent = last;
    if (!last) {
        *root = n;
        return;
    }
    if (cmp > 0) last->right = n;
    else last->left = n;
    rebalance(root, n);
}

// Hang n starting from the node hung last (nodes are mostly made in key
// order, so the place is usually close by): climb from the hint to the
// smallest subtree whose key range holds the key, then descend. The climb is
// bounded; far keys start at the root. Where the descent starts does not
// change where the node goes.
void hangNode(StemTails *t, TailNode *n) {
    const char *key = tailKey(n);
    size_t length = n->keyLength;
    TailNode *start = t->root;
    if (TailNode *h = t->hint) {
        int c = compareKey(key, length, tailKey(h), h->keyLength);
        TailNode *x = h;
        for (int steps = 0;; steps++) {
            TailNode *p = x->parent;
            if (!p || steps == 8) {
                if (p) x = t->root;
                break;
            }
            if ((c > 0) == (p->left == x)) {
                int cp = compareKey(key, length, tailKey(p), p->keyLength);
                if ((cp < 0) == (c > 0)) break;  // the key lies inside x's range
            }
            x = p;
        }
        start = x;
    }
    hangBelow(&t->root, start, n);
    t->hint = n;
}

// Detach the leaves one by one, bottom-up, calling visit on each. visit may
// free the node or hang it elsewhere.
template <typename Visit>
void dismantleTree(TailNode *root, Visit visit) {
    TailNode *n = root;
    while (n) {
        if (n->left) {
            n = n->left;
            continue;
        }
        if (n->right) {
            n = n->right;
            continue;
        }
        TailNode *p = n->parent;
        if (p) {
            if (p->left == n) p->left = nullptr;
            else p->right = nullptr;
        }
        visit(n);
        n = p;
    }
}

// ---- The index -------------------------------------------------------------------

// Tails that are one whole number (digits without a leading zero, below
// 10^9) of a stem that holds enough of them live in an array by that number,
// as in a table's array part. Their value is kept in the array itself, with
// no node, until something needs a node (the tail tree, or PROCEDURE EXPOSE
// of the compound): a loop over them reads and writes the array in order.
// An array entry is all zero when the compound does not exist, noValue when
// it exists without a value, and the node mark when its node is in the slots.
// All other compounds are nodes found through the hash slots.
//
// A slot holds a node's address; the top 16 bits, which addresses of user
// memory leave clear, hold the top 16 bits of the key's hash, so a probe
// looks at a node only when those agree. An index that meets an address using
// those bits gives up its tags.
//
// The creation order, which the tail tree is made from, is logged for the
// compounds not yet hung into it: a node's address, or (number << 1) | 1 for
// an entry of the array.
constexpr uint64_t TAG_BITS = 0xFFFF000000000000ull;
constexpr uint32_t FIRST_SLOTS = 8;
constexpr int MAX_ARRAY_BITS = 30;

StringBlock nodeMarkBlock = staticBlockOver(nullptr, 0);
inline bool isNodeMark(const StringRef &e) { return e.block == &nodeMarkBlock; }
inline bool isAbsent(const StringRef &e) { return !e.block && !e.start; }
inline void setNodeMark(StringRef *e) {
    e->block = &nodeMarkBlock;
    e->start = nullptr;
}

// An array of `size` entries for `count` whole numbers below it is worth
// having (at most five entries per compound).
inline bool dense(uint64_t count, uint64_t size) { return count * 5 > size; }

inline TailNode *slotNode(const StemTails *t, uint64_t s) { return (TailNode *)(uintptr_t)(s & ~t->tagMask); }

// At most three quarters of the slots in use.
inline bool slotsFull(const StemTails *t, uint32_t count) {
    return (uint64_t)count * 4 > (uint64_t)(t->mask + 1) * 3;
}

inline const char *stemPrefix(const StemTails *t) { return (const char *)(t + 1); }

// The number of a node whose tail is one whole number, or -1.
inline int64_t wholeTailOf(const TailNode *n) { return wholeTailText(tailKey(n), n->keyLength); }
inline uint64_t nodeHash(const TailNode *n) { return hashTailKey(tailKey(n), n->keyLength); }

inline bool inArray(const StemTails *t, int64_t w) { return w >= 0 && w < (int64_t)t->arraySize; }

// The tail of array entry w (its digits); returns its length.
size_t arrayTail(int64_t w, char *tail) {
    char digits[12];
    int n = 0;
    do {
        digits[n++] = (char)('0' + w % 10);
        w /= 10;
    } while (w);
    size_t length = 0;
    while (n) tail[length++] = digits[--n];
    return length;
}

template <typename T>
T *allocZeroed(InvocationContext *ctx, uint64_t count) {
    if (count > ((size_t)UINT32_MAX - 64) / sizeof(T)) return nullptr;
    T *s = (T *)contextAlloc(ctx, (size_t)count * sizeof(T));
    if (s) std::memset((void *)s, 0, (size_t)count * sizeof(T));
    return s;
}

inline void putSlot(StemTails *t, TailNode *n, uint64_t h) {
    uint32_t i = (uint32_t)h & t->mask;
    while (t->slots[i]) i = (i + 1) & t->mask;
    t->slots[i] = (uint64_t)(uintptr_t)n | (h & t->tagMask);
    t->slotCount++;
}

// The node of the compound with the given tail (the key after the prefix).
TailNode *findInSlots(StemTails *t, const char *tail, size_t length) {
    // The same compound is often named again at once (x.k = x.k + 1).
    TailNode *last = t->last;
    if (last && last->keyLength == length && equalBytes(tailKey(last), tail, length)) return last;
    uint64_t h = hashTailKey(tail, length);
    uint64_t tag = h & t->tagMask;
    for (uint32_t i = (uint32_t)h & t->mask;; i = (i + 1) & t->mask) {
        uint64_t s = t->slots[i];
        if (!s) return nullptr;
        if ((s & t->tagMask) != tag) continue;
        TailNode *n = slotNode(t, s);
        if (n->keyLength == length && equalBytes(tailKey(n), tail, length)) return t->last = n;
    }
}


// Room in the order log for more compounds (error 5 on exhaustion).
[[gnu::noinline]] void growOrder(InvocationContext *ctx, StemTails *t, uint32_t more) {
    uint64_t capacity = t->orderCapacity ? t->orderCapacity : 16;
    while (capacity < t->orderCount + (uint64_t)more) capacity *= 2;
    uint64_t *order = allocZeroed<uint64_t>(ctx, capacity);
    if (!order) raiseError(ctx, 5);
    if (t->orderCount) std::memcpy(order, t->order, (size_t)t->orderCount * sizeof(uint64_t));
    if (t->order) contextFree(ctx, t->order);
    t->order = order;
    t->orderCapacity = (uint32_t)capacity;
}

inline void reserveOrder(InvocationContext *ctx, StemTails *t, uint32_t more) {
    if (t->orderCount + (uint64_t)more > t->orderCapacity) growOrder(ctx, t, more);
}

// Grow the array to size entries; false (nothing changed) when it cannot be had.
bool growArray(InvocationContext *ctx, StemTails *t, uint64_t size) {
    StringRef *values = allocZeroed<StringRef>(ctx, size);
    if (!values) return false;
    if (t->arraySize) {
        std::memcpy((void *)values, t->values, (size_t)t->arraySize * sizeof(StringRef));
        contextFree(ctx, t->values);
    }
    t->values = values;
    t->arraySize = (uint32_t)size;
    // Nodes of whole-number tails now in the array's range are marked there.
    if (t->wholeInSlots) {
        for (uint32_t i = 0; i <= t->mask; i++) {
            if (!t->slots[i]) continue;
            TailNode *n = slotNode(t, t->slots[i]);
            int64_t v = wholeTailOf(n);
            if (inArray(t, v) && isAbsent(t->values[v])) {
                setNodeMark(&t->values[v]);
                t->arrayCount++;
                t->wholeInSlots--;
            }
        }
    }
    return true;
}

// The slots are full (or must lose their tags): rebuild them, grown for the
// nodes they hold. When enough whole-number tails lie below a power of two,
// the array grows to it first; nodes of those tails stay nodes, marked in
// the array, and new compounds of that range go into the array. The keys are
// read ahead of their use, as the nodes are spread over memory. False
// (nothing changed) when the memory cannot be had.
bool rebuildIndex(InvocationContext *ctx, StemTails *t, uint64_t tagMask) {
    uint32_t oldSlots = t->mask + 1;
    uint64_t *old = t->slots;
    uint64_t oldTagMask = t->tagMask;
    constexpr uint32_t AHEAD = 8;
    auto each = [&](auto visit) {
        for (uint32_t i = 0; i < oldSlots; i++) {
            if (i + AHEAD < oldSlots && old[i + AHEAD])
                __builtin_prefetch((const void *)(uintptr_t)(old[i + AHEAD] & ~oldTagMask));
            if (old[i]) visit((TailNode *)(uintptr_t)(old[i] & ~oldTagMask));
        }
    };
    // Whole-number tails of the slots above the array, by bit length.
    uint32_t byBits[MAX_ARRAY_BITS + 1] = {};
    each([&](TailNode *n) {
        int64_t v = wholeTailOf(n);
        if (v >= (int64_t)t->arraySize) byBits[v ? 64 - __builtin_clzll((uint64_t)v) : 0]++;
    });
    uint64_t arraySize = t->arraySize;
    uint64_t below = t->arrayCount + byBits[0];
    for (int b = 1; b <= MAX_ARRAY_BITS; b++) {
        below += byBits[b];
        uint64_t size = (uint64_t)1 << b;
        if (size > arraySize && dense(below, size)) arraySize = size;
    }
    uint64_t slots = FIRST_SLOTS;
    while ((uint64_t)(t->slotCount + 1) * 2 > slots) slots *= 2;
    uint64_t *fresh = allocZeroed<uint64_t>(ctx, slots);
    if (!fresh) return false;
    if (arraySize != t->arraySize && !growArray(ctx, t, arraySize)) {
        contextFree(ctx, fresh);
        return false;
    }
    t->slots = fresh;
    t->mask = (uint32_t)(slots - 1);
    t->tagMask = tagMask;
    t->slotCount = 0;
    t->wholeInSlots = 0;
    each([&](TailNode *n) {
        putSlot(t, n, nodeHash(n));
        int64_t v = wholeTailOf(n);
        if (inArray(t, v)) {
            if (isAbsent(t->values[v])) {
                setNodeMark(&t->values[v]);
                t->arrayCount++;
            }
        } else if (v >= 0) {
            t->wholeInSlots++;
        }
    });
    contextFree(ctx, old);
    return true;
}

// Make a node for key, entered in the slots (and marked in the array when
// its tail is a whole number of the array's range); not yet in the order log.
TailNode *makeNode(InvocationContext *ctx, StemTails *t, const char *tail, size_t length) {
    // Rebuild before the node is made; slots that cannot be rebuilt take
    // the node while one is free.
    if (slotsFull(t, t->slotCount + 1) && !rebuildIndex(ctx, t, t->tagMask) && t->slotCount + 1 > t->mask)
        raiseError(ctx, 5);
    TailNode *n = newTailNode(ctx, t, tail, length);
    if (((uintptr_t)n & t->tagMask) && !rebuildIndex(ctx, t, 0)) {
        // Without room for untagged slots the node is given back.
        t->current->used = (char *)n;
        raiseError(ctx, 5);
    }
    putSlot(t, n, nodeHash(n));
    int64_t w = wholeTailText(tail, length);
    if (inArray(t, w)) setNodeMark(&t->values[w]);
    else if (w >= 0) t->wholeInSlots++;
    t->last = n;
    return n;
}

// Give array entry w (a compound without a node) a node; its value moves
// into the node.
TailNode *promote(InvocationContext *ctx, StemTails *t, int64_t w) {
    char tail[16];
    size_t length = arrayTail(w, tail);
    StringRef value = t->values[w];
    TailNode *n = makeNode(ctx, t, tail, length);
    n->value = value;  // the share moves with the value
    return n;
}

// Make the missing compound key: an entry of the array (grown first when
// enough whole numbers lie below the next power of two) unless a node is
// needed, else a node. Returns the node, or null with *entry set.
TailNode *makeCompound(InvocationContext *ctx, StemTails *t, const char *tail, size_t length, bool needNode,
                       StringRef **entry) {
    reserveOrder(ctx, t, 1);
    int64_t w = wholeTailText(tail, length);
    if (w >= (int64_t)t->arraySize && w < ((int64_t)1 << MAX_ARRAY_BITS)) {
        uint64_t size = 1;
        while ((int64_t)size <= w) size *= 2;
        if (dense(t->arrayCount + 1, size)) growArray(ctx, t, size);  // else a node
    }
    if (inArray(t, w) && !needNode) {
        StringRef *e = &t->values[w];
        *e = noValue;
        t->arrayCount++;
        t->count++;
        t->order[t->orderCount++] = ((uint64_t)w << 1) | 1;
        *entry = e;
        return nullptr;
    }
    TailNode *n = makeNode(ctx, t, tail, length);
    if (inArray(t, w)) t->arrayCount++;
    t->count++;
    t->order[t->orderCount++] = (uint64_t)(uintptr_t)n;
    return n;
}

StemTails *newStemTails(InvocationContext *ctx, const char *key, size_t length) {
    // Nodes hold the tail that follows the prefix (a key without a period
    // would be held whole).
    const char *period = (const char *)std::memchr(key, '.', length);
    size_t prefix = period ? (size_t)(period - key + 1) : 0;
    StemTails *t = (StemTails *)contextAlloc(ctx, sizeof(StemTails) + prefix);
    if (!t) raiseError(ctx, 5);
    std::memset(t, 0, sizeof(StemTails));
    t->slots = allocZeroed<uint64_t>(ctx, FIRST_SLOTS);
    if (!t->slots) {
        contextFree(ctx, t);
        raiseError(ctx, 5);
    }
    t->mask = FIRST_SLOTS - 1;
    t->tagMask = TAG_BITS;
    t->prefixLength = (uint32_t)prefix;
    std::memcpy((char *)stemPrefix(t), key, prefix);
    return t;
}

void freeStemTails(InvocationContext *ctx, StemTails *t) {
    freeChunks(ctx, t->chunks);
    contextFree(ctx, t->slots);
    if (t->values) contextFree(ctx, t->values);
    if (t->order) contextFree(ctx, t->order);
    contextFree(ctx, t);
}

// Empty the index, the order and the tree; the chunks are kept for new nodes.
void clearStemTails(StemTails *t) {
    std::memset(t->slots, 0, ((size_t)t->mask + 1) * sizeof(uint64_t));
    if (t->arraySize) std::memset((void *)t->values, 0, (size_t)t->arraySize * sizeof(StringRef));
    t->count = t->slotCount = t->arrayCount = t->wholeInSlots = 0;
    t->callerCount = 0;
    t->orderCount = t->orderHung = 0;
    t->root = t->hint = t->last = nullptr;
    t->current = nullptr;
}

// Release every value of the array.
void releaseArray(InvocationContext *ctx, StemTails *t) {
    for (uint32_t i = 0; i < t->arraySize; i++) stringUnshare(ctx, t->values[i]);
}

// Hang the compounds made since the tree was last asked for, oldest first;
// array entries get their nodes now.
void hangPending(InvocationContext *ctx, StemTails *t) {
    while (t->orderHung < t->orderCount) {
        uint64_t item = t->order[t->orderHung];
        TailNode *n;
        if (item & 1) {
            int64_t w = (int64_t)(item >> 1);
            if (isNodeMark(t->values[w])) {
                char tail[16];
                size_t length = arrayTail(w, tail);
                n = findInSlots(t, tail, length);
            } else {
                n = promote(ctx, t, w);
            }
        } else {
            n = (TailNode *)(uintptr_t)item;
        }
        hangNode(t, n);
        t->orderHung++;  // an error 5 in promote leaves the rest waiting
    }
    t->orderCount = t->orderHung = 0;
}

}  // namespace

uint64_t hashTailKey(const char *key, size_t length) {
    constexpr uint64_t M1 = 0x9E3779B97F4A7C15ull, M2 = 0xBF58476D1CE4E5B9ull, M3 = 0x94D049BB133111EBull;
    uint64_t h = (uint64_t)length * M1;
    const char *p = key;
    size_t n = length;
    while (n >= 8) {
        h = (h ^ load64(p)) * M2;
        h ^= h >> 31;
        p += 8;
        n -= 8;
    }
    uint64_t w;
    if (n >= 4) w = (uint64_t)load32(p) | (uint64_t)load32(p + n - 4) << 32;
    else if (n) w = (uint64_t)(uint8_t)p[0] | (uint64_t)(uint8_t)p[n / 2] << 8 | (uint64_t)(uint8_t)p[n - 1] << 16;
    else w = 0;
    h = (h ^ w) * M3;
    h ^= h >> 29;
    h *= M2;
    h ^= h >> 32;
    return h;
}

StringRef *stemTailValueAt(InvocationContext *ctx, StemTails *tails, uint32_t number, bool create, bool *byName) {
    *byName = true;
    if (!tails || !inArray(tails, number) || isNodeMark(tails->values[number])) return nullptr;
    *byName = false;
    StringRef *e = &tails->values[number];
    if (!isAbsent(*e)) return e;
    if (!create) return nullptr;
    return stemMakeArrayEntry(ctx, tails, e, number);
}

StringRef *stemMakeArrayEntry(InvocationContext *ctx, StemTails *tails, StringRef *e, uint32_t number) {
    reserveOrder(ctx, tails, 1);
    *e = noValue;
    tails->arrayCount++;
    tails->count++;
    tails->order[tails->orderCount++] = ((uint64_t)number << 1) | 1;
    return e;
}

StringRef *stemTailValue(InvocationContext *ctx, StemTails **tails, const char *key, size_t length, bool create) {
    StemTails *t = *tails;
    if (t) {
        const char *tail = key + t->prefixLength;
        size_t n = length - t->prefixLength;
        int64_t w = wholeTailText(tail, n);
        if (inArray(t, w) && !isNodeMark(t->values[w])) {
            bool byName;
            StringRef *e = stemTailValueAt(ctx, t, (uint32_t)w, create, &byName);
            if (e || !create) return e;
        } else if (TailNode *node = findInSlots(t, tail, n)) {
            return &node->value;
        }
    }
    if (!create) return nullptr;
    if (!t) t = *tails = newStemTails(ctx, key, length);
    StringRef *entry = nullptr;
    TailNode *node = makeCompound(ctx, t, key + t->prefixLength, length - t->prefixLength, false, &entry);
    return node ? &node->value : entry;
}

StringRef *stemTailValueOfTail(InvocationContext *ctx, StemTails *t, StringRef tail, int64_t w, bool create) {
    const char *p = tail.data();
    size_t n = tail.length();
    if (inArray(t, w) && !isNodeMark(t->values[w])) {
        bool byName;
        StringRef *e = stemTailValueAt(ctx, t, (uint32_t)w, create, &byName);
        if (e || !create) return e;
    } else if (TailNode *node = findInSlots(t, p, n)) {
        return &node->value;
    }
    if (!create) return nullptr;
    StringRef *entry = nullptr;
    TailNode *node = makeCompound(ctx, t, p, n, false, &entry);
    return node ? &node->value : entry;
}

TailNode *stemTailNode(InvocationContext *ctx, StemTails **tails, const char *key, size_t length, bool *made) {
    *made = false;
    StemTails *t = *tails;
    if (t) {
        const char *tail = key + t->prefixLength;
        size_t n = length - t->prefixLength;
        int64_t w = wholeTailText(tail, n);
        if (inArray(t, w) && !isNodeMark(t->values[w])) {
            if (!isAbsent(t->values[w])) return promote(ctx, t, w);
        } else if (TailNode *node = findInSlots(t, tail, n)) {
            return node;
        }
    }
    if (!t) t = *tails = newStemTails(ctx, key, length);
    *made = true;
    StringRef *entry;
    return makeCompound(ctx, t, key + t->prefixLength, length - t->prefixLength, true, &entry);
}

void stemTailSetCaller(StemTails *tails, TailNode *node, TailNode *callerNode) {
    if (!node->callerNode) tails->callerCount++;
    node->callerNode = callerNode;
}

void stemTailsReset(InvocationContext *ctx, StemTails **tails, StringRef v, bool refill) {
    StemTails *t = *tails;
    if (!t) return;
    if (t->callerCount == 0) {
        releaseArray(ctx, t);
        forEachNode(t, [&](TailNode *n) { stringUnshare(ctx, n->value); });
        // A stem that filled at least a quarter of its index keeps the index
        // and the chunks: a stem refilled after each reset grows neither anew.
        uint64_t capacity = (uint64_t)t->mask + 1 + t->arraySize;
        if (refill && capacity > FIRST_SLOTS && (uint64_t)t->count * 4 >= capacity) {
            clearStemTails(t);
        } else {
            freeStemTails(ctx, t);
            *tails = nullptr;
        }
        return;
    }
    // Exposed nodes stay: copied to new chunks in the order the old tree
    // gives them up, they make the new tree in that order. Their caller nodes
    // belong to older levels and do not move.
    hangPending(ctx, t);
    size_t keep = 0;
    forEachNode(t, [&](TailNode *n) {
        if (n->callerNode) keep += tailNodeBytes(n->keyLength);
    });
    reserveOrder(ctx, t, t->callerCount);
    size_t bytes = sizeof(TailChunk) + 64 + keep;
    TailChunk *fresh = newChunk(ctx, bytes < FIRST_CHUNK_BYTES ? FIRST_CHUNK_BYTES : bytes);
    if (!fresh) raiseError(ctx, 5);
    TailNode *old = t->root;
    TailChunk *oldChunks = t->chunks;
    clearStemTails(t);  // every compound is a node now: the array held none
    t->chunks = fresh;
    dismantleTree(old, [&](TailNode *n) {
        stringUnshare(ctx, n->value);
        if (!n->callerNode) return;
        size_t size = tailNodeBytes(n->keyLength);
        TailNode *copy = allocTailNode(ctx, t, size);
        std::memcpy(copy, n, size);
        copy->parent = copy->left = copy->right = nullptr;
        copy->leftDepth = copy->rightDepth = 0;
        stringShare(v);
        copy->value = v;
        putSlot(t, copy, nodeHash(copy));
        int64_t w = wholeTailOf(copy);
        if (inArray(t, w)) {
            setNodeMark(&t->values[w]);
            t->arrayCount++;
        } else if (w >= 0) {
            t->wholeInSlots++;
        }
        t->order[t->orderCount++] = (uint64_t)(uintptr_t)copy;
        t->count++;
        t->callerCount++;
    });
    freeChunks(ctx, oldChunks);
}

bool stemTailsRelease(InvocationContext *ctx, StemTails **tails) {
    StemTails *t = *tails;
    if (!t) return false;
    *tails = nullptr;
    bool any = t->callerCount != 0;
    releaseArray(ctx, t);
    forEachNode(t, [&](TailNode *n) {
        if (n->callerNode) {
            TailNode *c = n->callerNode;
            StringRef old = c->value;
            c->value = n->value;  // the share moves with the value
            stringUnshare(ctx, old);
        } else {
            stringUnshare(ctx, n->value);
        }
    });
    freeStemTails(ctx, t);
    return any;
}

TailNode *stemTailTree(InvocationContext *ctx, StemTails *tails) {
    if (!tails) return nullptr;
    hangPending(ctx, tails);
    return tails->root;
}

StringRef stemTailName(InvocationContext *ctx, const StemTails *tails, const TailNode *n) {
    char name[MAX_DERIVED_NAME + 16];
    std::memcpy(name, stemPrefix(tails), tails->prefixLength);
    std::memcpy(name + tails->prefixLength, tailKey(n), n->keyLength);
    return stringFromBytes(ctx, name, tails->prefixLength + n->keyLength);
}

TailNode *tailPreorderNext(TailNode *n) {
    if (n->right) return n->right;
    if (n->left) return n->left;
    while (n->parent) {
        TailNode *p = n->parent;
        if (p->right == n && p->left) return p->left;
        n = p;
    }
    return nullptr;
}

TailNode *tailFind(InvocationContext *ctx, TailNode **root, const char *key, size_t length, bool create) {
    TailNode *at = *root;
    while (at) {
        int cmp = compareKey(key, length, tailKey(at), at->keyLength);
        if (cmp == 0) return at;
        at = cmp > 0 ? at->right : at->left;
    }
    if (!create) return nullptr;
    TailNode *n = (TailNode *)contextAlloc(ctx, tailNodeBytes(length));
    if (!n) raiseError(ctx, 5);
    std::memset(n, 0, sizeof(TailNode));
    n->value = noValue;
    n->keyLength = (uint16_t)length;
    std::memcpy((char *)tailKey(n), key, length);
    hangBelow(root, *root, n);
    return n;
}
