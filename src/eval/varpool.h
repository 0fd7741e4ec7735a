// The variable pool: simple variables, stems and compound variables of one
// invocation, with procedure levels.
//
// There is one VariableEntry per variable name for the whole invocation: one
// per VariableBuffer slot (ctx->p.variableSlots, indexed by slot number) and
// one per name met only at run time (created on demand, chained on the level
// lists, and found through an index keyed by the upper-cased name and the
// level of the list the entry is on). Each entry carries level stamps; PROCEDURE only raises the level,
// which hides every older entry at once. An entry changed at a new level has
// its older header saved in `saved` and put back when the level ends.
// Compound variables hang from their stem's entry (StemTails, stem_tails.h):
// values of whole-number tails in an array, other compounds in TailNodes
// keyed by the whole derived name and found through a hash index, all
// ordered by a balanced tree of TailNodes, built for the variable walk.
//
// Value ownership: the pool is a long-lived holder of every value it stores.
// The assigning operations take their own share (stringShare); callers never
// share before assigning. Fetched values are views of the stored value (no
// share taken): a caller that keeps one past the next pool change shares it.
#pragma once
#include <cstddef>
#include <cstdint>
#include "storage/strings.h"

struct InvocationContext;
struct TailNode;
struct StemTails;

constexpr int MAX_DERIVED_NAME = 250;

// Fixed VariableBuffer slots of the special variables.
constexpr int32_t SLOT_RC = 1;
constexpr int32_t SLOT_SIGL = 2;
constexpr int32_t SLOT_RESULT = 3;

struct VariableEntry {
    VariableEntry *next;     // link in a level list
    VariableEntry *saved;    // state as it was at an older level (the fields up to nameLength), or null
    StemTails *tails;        // the stem's compounds, or null
    StringRef value;         // value; for a stem its default value
    int16_t setLevel;        // level at which it has a value; 0 = none
    int16_t ownerLevel;      // level owning the entry; 0 = never used
    int16_t exposeDepth;     // levels above ownerLevel it is exposed into
    int16_t listLevel;       // level of the list the entry was last linked on
    // ---- The fields above are the entry's state at one level (what a
    // `saved` copy keeps); those below name it and link it in the name
    // index, and no change of level touches them.
    uint16_t nameLength;     // named entries: name bytes follow the header
    uint32_t nameHash;       // named entries: hash of the upper-cased name
    VariableEntry *hashNext; // named entries: next entry of the same index bucket
};

// Index of the named entries of a program: buckets chained through hashNext.
struct NamedIndex {
    VariableEntry **buckets;
    uint32_t mask;           // bucket count - 1 (a power of two)
    uint32_t count;          // entries in the index
};

// Size of the fixed part of a VariableEntry, and of its state at one level
// (the part a `saved` copy holds and a level's end puts back).
constexpr size_t VARIABLE_HEADER_SIZE = sizeof(VariableEntry);
constexpr size_t VARIABLE_LEVEL_STATE_SIZE = offsetof(VariableEntry, nameLength);

struct TailNode {
    TailNode *parent;
    TailNode *left;
    TailNode *right;
    TailNode *callerNode;    // exposed compound: the caller's node, else null
    uint16_t leftDepth;
    uint16_t rightDepth;
    uint16_t keyLength;      // key bytes follow: a stem's nodes hold the tail after the stem's
                             // name and period, a tree of tailFind the whole key
    StringRef value;         // null start = no value
};

inline const char *tailKey(const TailNode *n) { return (const char *)(n + 1); }
inline const char *entryNameBytes(const VariableEntry *e) { return (const char *)(e + 1); }

// Kinds returned by classifySymbol (0: not a symbol).
enum SymbolKind : int {
    SYMBOL_NONE = 0,
    SYMBOL_STEM = 1,
    SYMBOL_SIMPLE = 2,
    SYMBOL_COMPOUND = 3,
    SYMBOL_CONSTANT = 4,
};

// Result of lookupByName.
struct NameLookup {
    VariableEntry *entry;
    StringRef *node;         // compound names only: the compound's value (may be null without create)
    StringRef value;         // the value, or a new string of the name
    bool noValue;
};

// --- Program lifetime -------------------------------------------------------
// Allocate and zero the slot array (one entry per VariableBuffer entry) and
// the per-literal table for ctx->p.variableNames / ctx->p.mainImage.literals
// (both set by the caller first); empty the level lists and set
// procedureLevel to 1 (error 5 on exhaustion).
void poolStartProgram(InvocationContext *ctx);
// Release every variable of the program and free both tables.
void poolEndProgram(InvocationContext *ctx);

// --- References in the image (read at ctx->r.currentCell, advanced past) ----
// The value, or the name (upper case; the derived name for a compound) when
// the variable has none; then *hadValue is false and NOVALUE is raised when
// enabled. No share is taken of a value.
StringRef fetchVariable(InvocationContext *ctx, bool *hadValue);
// Assign (the pool takes its own share of value).
void assignVariable(InvocationContext *ctx, StringRef value);
void dropVariable(InvocationContext *ctx);
// PROCEDURE EXPOSE one reference; called right after enterProcedureLevel.
void exposeVariable(InvocationContext *ctx);
// The cell after the reference starting at cell.
const uint8_t *skipVariableReference(const uint8_t *cell);
// Same kind and slot or name index and, for compounds, equal tail items.
bool sameVariableReference(const uint8_t *a, const uint8_t *b);
// True for a cell code that starts a variable reference (stem, simple, compound).
bool isVariableReferenceCode(int code);

// --- Slot shortcuts (RC, SIGL, RESULT and other known slots) ----------------
void assignSlot(InvocationContext *ctx, int32_t slot, StringRef value);
// assignSlot for a variable that most likely has no value at the current
// level yet (a routine's arguments as it starts, SIGL as a call starts).
void bindSlot(InvocationContext *ctx, int32_t slot, StringRef value);
// The same for a routine's argument bound as the routine starts.
void bindArgumentSlot(InvocationContext *ctx, int32_t slot, StringRef value);
// assignSlot of the canonical text of v (|v| < 10^18).
void assignIntegerSlot(InvocationContext *ctx, int32_t slot, int64_t v);
// An assignment to a compound at ctx->r.currentCell whose expression is a
// whole number an integer plan gives (nothing traced): stem.v = stem.v + k
// (or - k, k a number or a simple variable, the two compounds written alike)
// finds the compound once; a value block only the compound holds takes the
// digits in place. On true the cell after the clause's expression is
// current; on false nothing changed.
bool assignCompoundInteger(InvocationContext *ctx);
// The value of the compound stem.v whose first cell is given, v a simple
// variable with a value, when the stem has compounds here and nothing is
// traced (the stem's default for a compound that does not exist); noValue
// otherwise or when it has none. No effect at all.
StringRef compoundPlanValue(InvocationContext *ctx, const uint8_t *cell);
// The same value when it is exactly 0 or 1: true with *bit set (IF of a lone
// compound); false when it is anything else or compoundPlanValue has none.
bool compoundTruthValue(InvocationContext *ctx, const uint8_t *cell, int *bit);
void dropSlot(InvocationContext *ctx, int32_t slot);
bool slotHasValue(InvocationContext *ctx, int32_t slot);
StringRef slotValue(InvocationContext *ctx, int32_t slot);  // noValue when unset

// --- Procedure levels -------------------------------------------------------
void enterProcedureLevel(InvocationContext *ctx);
void leaveProcedureLevel(InvocationContext *ctx);

// --- Names given as strings -------------------------------------------------
int classifySymbol(const char *name, size_t length);
// The same, with "@", "#" and "$" taken as letters when extended is set.
int classifySymbolIn(const char *name, size_t length, bool extended);
// False when the derived name is too long (the caller raises error 30 or
// reports it). kind is classifySymbol's result for the name.
bool lookupByName(InvocationContext *ctx, const char *name, size_t length, bool create,
                  bool symbolic, int kind, NameLookup *out);
// Assign through a lookupByName result made with create (the pool takes its
// own share of value).
void setByName(InvocationContext *ctx, VariableEntry *entry, StringRef *node, StringRef value, int kind);
// Drop the variable found by lookupByName (with create).
void dropByName(InvocationContext *ctx, VariableEntry *entry, StringRef *node, int kind);
// DROP (list) and PROCEDURE EXPOSE (list): blank-separated names (errors 20, 30, 31).
void dropNameList(InvocationContext *ctx, StringRef list);
void exposeNameList(InvocationContext *ctx, StringRef list);
// One step of the shared-variable walk: false at the end (the walk restarts
// on the next call).
bool nextVariable(InvocationContext *ctx, StringRef *name, StringRef *value);

// --- Internals exposed for tests ---------------------------------------------
// Find (and with create make) the node of key in the tail tree under *root
// alone (no index); rebalances.
TailNode *tailFind(InvocationContext *ctx, TailNode **root, const char *key, size_t length, bool create);
