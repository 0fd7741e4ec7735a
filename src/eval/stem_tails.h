// The compound variables of one stem: an array for tails that are whole
// numbers, nodes found through a hash index by their derived name, and the
// tail tree that orders them.
//
// Every compound is in the index, so finding one costs the same however
// many the stem holds. The tail tree gives the order of the variable walk
// and of a stem reset that keeps exposed compounds; it is built only when one
// of those reads it. New compounds are logged in creation order and hung
// into the tree, in that order, the next time the tree is asked for: the same
// insertions in the same order make the same tree as hanging every node
// when it was made.
#pragma once
#include <cstddef>
#include <cstdint>
#include "storage/strings.h"
#include "eval/varpool.h"

struct TailChunk;

struct StemTails {
    uint64_t *slots;        // node address, tagged with hash bits (tagMask); 0 = empty
    uint64_t tagMask;       // bits of a slot that hold the tag (0: untagged)
    uint32_t mask;          // slot count - 1 (a power of two)
    uint32_t slotCount;     // nodes in the slots
    StringRef *values;      // the array: compounds of whole-number tails below arraySize
    uint32_t arraySize;     // 0 or a power of two
    uint32_t arrayCount;    // entries of the array in use (with or without a node)
    uint32_t wholeInSlots;  // nodes of whole-number tails beyond the array
    uint32_t count;         // all compounds
    uint32_t callerCount;   // nodes with a caller node (exposed compounds)
    uint32_t prefixLength;  // the stem name and its period, which begin every key (they follow the record)
    uint64_t *order;        // compounds not yet in the tree, in creation order
    uint32_t orderCount;
    uint32_t orderCapacity;
    uint32_t orderHung;     // entries of order already hung
    TailNode *root;         // tail tree of the compounds hung so far
    TailNode *hint;         // node hung last (where the next descent starts)
    TailNode *last;         // node of the slots found last, or null
    TailChunk *chunks;      // the nodes, in creation order
    TailChunk *current;     // chunk new nodes are carved from (null: none yet)
};

// The value of compound key (a place the caller may read, store into or
// clear until the stem next changes), or null when the compound does not
// exist; with create a missing compound is made without a value (*tails is
// made on the first creation). Error 5 on exhaustion.
StringRef *stemTailValue(InvocationContext *ctx, StemTails **tails, const char *key, size_t length, bool create);
// The number of a tail text that is one whole number of at most nine
// digits without leading zeros, or -1.
inline int64_t wholeTailText(const char *p, size_t n) {
    if (n - 1 > 8 || (p[0] == '0' && n > 1)) return -1;
    int64_t v = 0;
    for (size_t i = 0; i < n; i++) {
        unsigned d = (unsigned)(uint8_t)p[i] - '0';
        if (d > 9) return -1;
        v = v * 10 + d;
    }
    return v;
}

// The number of tail, a value, as wholeTailText gives it. A value that
// remembers being a whole number of as many digits as its text has is
// written without sign, blanks or leading zeros, so the record serves.
inline int64_t wholeTailValue(StringRef tail) {
    const StringBlock *b = tail.block;
    size_t n = tail.length();
    if (b->numberState == NUMBER_INTEGER && tail.start == b->dataStart && b->numberLength == n &&
        b->numberCount == n && b->numberMantissa >= 0)
        return b->numberMantissa;
    return wholeTailText(tail.start, n);
}

// stemTailValueOf past the array; w = wholeTailValue(tail).
StringRef *stemTailValueOfTail(InvocationContext *ctx, StemTails *tails, StringRef tail, int64_t w, bool create);
// Make the absent array entry e (of number w) a compound without a value.
StringRef *stemMakeArrayEntry(InvocationContext *ctx, StemTails *tails, StringRef *e, uint32_t w);

// The same as stemTailValue for the compound whose one tail component is
// the text of value tail, without making its derived name unless a node is
// made: tails exists and the derived name fits. An array entry with a value
// (neither absent, nor without a value, nor the mark of a node) has a start.
// An absent entry is all zero; the mark of a node has a block.
inline StringRef *stemTailValueOf(InvocationContext *ctx, StemTails *tails, StringRef tail, bool create) {
    int64_t w = wholeTailValue(tail);
    if ((uint64_t)w < tails->arraySize) {
        StringRef *e = &tails->values[w];
        if (e->start) return e;
        if (!e->block) return create ? stemMakeArrayEntry(ctx, tails, e, (uint32_t)w) : nullptr;
    }
    return stemTailValueOfTail(ctx, tails, tail, w, create);
}
// The same for the compound stem.number, a tail that is a whole number
// known without its text (a cached number of a loop index, say): the array
// answers when the number lies in its range and the compound has no node;
// otherwise *byName is set and the caller looks the compound up by its
// derived name. No text is made here.
StringRef *stemTailValueAt(InvocationContext *ctx, StemTails *tails, uint32_t number, bool create, bool *byName);
// The node of compound key, made without a value when missing (*made then
// true): PROCEDURE EXPOSE links nodes.
TailNode *stemTailNode(InvocationContext *ctx, StemTails **tails, const char *key, size_t length, bool *made);
// Give node (of tails) the caller's node that receives its value at return.
void stemTailSetCaller(StemTails *tails, TailNode *node, TailNode *callerNode);
// Give every compound value v (noValue for DROP): nodes with a caller node
// stay, in the order of the old tree, with v; the others go. *tails becomes
// null when nothing stays, unless a refill is expected (a stem assignment)
// and the index was well used: then it is kept, emptied, for the refill.
void stemTailsReset(InvocationContext *ctx, StemTails **tails, StringRef v, bool refill);
// Free every compound and the index (*tails becomes null); nodes with a
// caller node hand their value to it. True when any node had one.
bool stemTailsRelease(InvocationContext *ctx, StemTails **tails);
// Root of the tail tree with every compound hung, or null when there is none.
TailNode *stemTailTree(InvocationContext *ctx, StemTails *tails);
// The derived name of node n of tails (a new string; error 5 on exhaustion).
StringRef stemTailName(InvocationContext *ctx, const StemTails *tails, const TailNode *n);
// The node after n in the walk order (n, then its right subtree, then its left).
TailNode *tailPreorderNext(TailNode *n);
// Hash of a tail (a key after its stem's prefix).
uint64_t hashTailKey(const char *key, size_t length);
