// The invocation context: all state of one RexxStart call.
//
// Group 1 (RoutineState) is saved and restored around every internal routine
// call; group 2 (ProgramState) together with group 1 around a nested external
// program. The rest belongs to the invocation as a whole.
#pragma once
#include <cstddef>
#include <atomic>
#include <cstdint>
#include <type_traits>
#include <sys/types.h>
#include "nrexx.h"
#include "storage/heap.h"
#include "storage/strings.h"
#include "errors/raise.h"

struct ImageCell;
struct LoopRecord;
struct ArgumentBlock;
struct PendingCondition;
struct VariableEntry;
struct TailNode;
struct StreamRecord;
struct StreamIndex;
struct SetlocalSave;
struct ParseState;
struct SourceText;
struct TranslationState;
struct PoolIndex;
struct NamedIndex;
struct IntegerPlanTable;

// A clock reading as DATE and TIME use it.
struct DateTimeSnapshot {
    int16_t hours, minutes, seconds, hundredths;
    int32_t microseconds;         // hundredths * 10000
    int16_t day, month, year;     // month 1-12
    int16_t weekday;              // 0 Sunday
    int16_t dayOfYear;            // 1-366
    int16_t timezone;
};

// One condition trap of a routine (indexed by condition number 1..6).
struct TrapEntry {
    StringRef handlerName;    // external target name, else noValue
    int32_t handlerTarget;    // label cell index or built-in row
    uint16_t handlerKind;     // REF_* resolution code
    int32_t trapState;        // 0 OFF, 1 ON, 2 DELAY
    int32_t trapInstruction;  // 165 SIGNAL ON, 191 CALL ON
};

// The condition most recently trapped (read by CONDITION()).
struct ConditionInfo {
    StringRef description;
    int32_t condition;
    int32_t trapState;
    int32_t instruction;
};

// Pointers to a running image (a program or an INTERPRET's secondary image).
struct RunningImage {
    const uint8_t *tokens;        // TokensImage
    const uint8_t *literals;      // LiteralPool
};

// The per-routine state. A call saves the frame part (everything up to
// currentEnvironment; kept to a multiple of 16 bytes, it is copied twice a
// call) in the callee's activation record and puts it back on return. The
// settings part (ADDRESS environments, clock readings, condition traps and
// the current condition) is shared with the caller until the callee first
// changes it: every writer calls ownRoutineSettings first, which copies the
// caller's settings into the activation record (settingsShared then 0).
struct ActivationRecord;
struct RoutineState {
    // ---- Frame ----
    RunningImage image;
    const uint8_t *currentCell;
    const uint8_t *currentClause;
    LoopRecord *loopStack;
    RecoveryPoint *recoveryPoint;

    ArgumentBlock *activeArgumentBlocks;
    void *operandStackBase, *operandStackLimit;
    void *operatorStackBase, *operatorStackLimit;
    StringRef *operandStackTop;   // next free operand entry
    int32_t *operatorStackTop;    // next free operator slot
    StringRef *routineArguments;
    ArgumentBlock *spareArgumentBlock;
    VariableEntry *callerVariables;
    PendingCondition *pendingConditions;
    ActivationRecord *activation; // the running routine's record; null at the top level
    // While ADDRESS name command runs: the environment it stands in for
    // (with a share), put back if a SIGNAL leaves the clause; else noValue.
    StringRef oneShotSaved;

    // The clock reading of the current clause (DATE and TIME): the executor
    // sets clauseTimeStamp to 0 before each clause; the first reading in a
    // clause stores the instant (microseconds, never 0) and timeSnapshot.
    int64_t clauseTimeStamp;

    int32_t traceIndent;
    int32_t nestingDepth;
    int32_t routineArgumentCount;
    int32_t clauseLine;
    int32_t numericDigits;
    int32_t numericFuzz;
    int32_t procedureLevel;
    int32_t routineBaseIndent;
    uint16_t traceSetting;
    uint8_t numericForm;          // 0 SCIENTIFIC, 1 ENGINEERING
    uint8_t routineCallType;
    uint8_t etmode;
    uint8_t exmodeActive;
    uint8_t conditionDispatch;
    uint8_t settingsShared;       // the settings below are still the caller's

    // ---- Settings ----
    StringRef currentEnvironment;
    StringRef previousEnvironment;
    DateTimeSnapshot timeSnapshot;
    DateTimeSnapshot elapsedClockStart;  // year 0: the elapsed clock is not started
    DateTimeSnapshot elapsedClockView;   // the start as it was at this clause's reading

    ConditionInfo currentCondition;
    TrapEntry conditionTraps[7];  // index 1..6
};

// What a call of an internal routine remembers of its first clauses (see
// exec/calls.cpp): the label's cell, the first cell of the template of a
// PARSE ARG after PROCEDURE (null: the routine starts otherwise) and whether
// that PARSE upper-cases.
struct RoutineShape {
    const uint8_t *label;
    const uint8_t *argumentTemplate;
    bool upper;
};

// Whether the expression of a RETURN clause (its head cell) can read SIGL
// (see exec/calls.cpp).
struct ReturnShape {
    const uint8_t *clause;
    bool readsNoSigl;
};

struct ProgramState {
    SetlocalSave *setlocalSaved;
    uint8_t pollExits;
    RunningImage mainImage;       // imageBase and its literal pool
    StringRef programNameRef;
    StringRef sourceString;       // PARSE SOURCE text
    const uint8_t *variableNames; // VariableBuffer
    VariableEntry *variableSlots;  // one entry per VariableBuffer slot
    StringBlock *literalValues;   // per-literal permanent block headers, built on first use
    StringRef *argumentArray;
    int32_t argumentCount;
    VariableEntry *levelVariables;
    PoolIndex *variableIndex;     // name lookup in the VariableBuffer, built on first use
    NamedIndex *namedIndex;       // named (run-time) variable entries, built on first use
    uint8_t extendedDialect;      // the program was translated in the extended dialect
    IntegerPlanTable *integerPlans; // decoded whole-number expressions of mainImage, made on first use
    RoutineShape routineShapes[4];  // by label cell address / 2 & 3; emptied when a program starts
    ReturnShape returnShapes[4];    // by clause cell address / 2 & 3; emptied alike
};

struct InvocationContext {
    StorageState storage;         // first: storage reaches it through storageOf
    RoutineState r;
    ProgramState p;

    // Invocation state.
    char *queueName;              // active queue, NUL-terminated; null until first needed
    uint8_t poolAccess;           // 0 closed, 1 full, 2 restricted
    uint8_t exitValueAllowed;
    uint8_t externalCallActive;
    uint8_t exitValueSet;

    StringRef inStoreSource;
    StringRef inStoreImage;
    uint8_t runningInStore;
    uint8_t imageBuilt;
    uint8_t notGraphicalProcess;
    uint8_t runningFromMacroSpace;
    uint8_t sessionDriver;        // the program is nrexx's interactive session driver
    uint16_t sessionTraceSetting; // the session's trace setting between its lines
    StringRef macroProgram;
    StringRef defaultExtension;   // of the main program's name, else "CMD"
    SourceText *activeSource;     // text being translated (freed by the error routine)

    void *exceptionRecord;
    int32_t signalFocusCount;
    // Requests from other threads and from the break handler: atomic, since
    // the executor reads them once per clause without the library lock.
    std::atomic<uint8_t> pendingTraceChange;  // 1 start interactive trace, 2 stop

    StreamRecord *streams;
    StreamIndex *streamIndex;     // streams by name, built with the table
    char *streamReadBuffer;

    StringRef defaultEnvironment;
    uint8_t translateOnly;
    StringRef *arguments;
    int32_t argumentCount;
    const char *callerEnvironmentName;
    StringRef initialEnvironment;


    pid_t processId;
    pid_t threadId;
    InvocationContext *nextContext;
    RecoveryPoint *externalCallRecovery;
    InvocationContext *breakPrevious;   // next older context with break handling
    InvocationContext *threadBreakPrevious;  // the same, on this context's thread
    volatile uint8_t poolCallActive;    // inside RexxVariablePool (holds the library lock)

    char programName[272];

    const char *exitNames[11];    // index 1..10
    uint16_t exitFailed;          // bit per exit code: its error is being reported
    uint8_t exitPoolAccess[11];
    uint8_t externalTraceState;

    uint8_t terminalBroken;
    uint8_t contextActive;        // changed under the library lock
    uint8_t dialectRequested;     // NREXX_OPTIONS asks for the extended dialect

    // Arithmetic work fields.
    int32_t arithmeticOperation;
    void *operandA;
    void *operandB;
    int32_t parsePrecision;
    void *workBuffers;

    // Numeric built-ins: the formatting request of FORMAT and TRUNC, and the
    // random generator.
    int32_t formatBefore;         // 0 not given, -1 given as 0, else the width
    int32_t formatAfter;          // 0 not given, -1 given as 0, else the places
    int32_t formatExpp;           // 0 not given, -1 given as 0, else the digits
    int32_t formatExpt;
    uint8_t formatTruncate;
    uint8_t randomSeeded;
    uint32_t randomSeed;

    int64_t clausesSinceEntry;
    ActivationRecord *spareActivations;  // freed activation records, kept for the next calls
    ArgumentBlock *keptArgumentBlock;    // a freed argument block of a call within another's arguments
    uintptr_t stackCheckedDown;   // C stack addresses from here up are known not to be near the end
    // Text of the line numbers calls set SIGL to, by line & 7 (each holds a share).
    int32_t lineTextLine[8];
    // Routines (their first cells, by cell address / 2 & 7) that a SIGNAL has
    // reached by unwinding: their next calls run under a jump buffer.
    const uint8_t *signalledRoutines[8];
    StringRef lineText[8];
    uint8_t debugInputActive;

    // Trace state shared by all routines of the invocation (the setting
    // itself is per routine).
    int32_t traceCount;           // > 0 pauses to skip + 1; < 0 clauses still to hide
    uint8_t traceCountLastStep;   // the count stands at -1 and has hidden one clause
    uint8_t debugBannerShown;
    uint8_t reexecuteClause;
    uint16_t savedTraceSetting;   // the program's setting while a typed line runs
    int32_t lastTracedLine;
    int32_t debugInputDepth;      // typed lines running (nested pauses)
    StringRef resultValue;

    std::atomic<uint8_t> haltPending;
    // Set whenever haltPending, pendingTraceChange or p.pollExits is set, so
    // that the executor tests one byte before each clause; the executor
    // clears it (keeping it while exits are polled) before acting on them.
    std::atomic<uint8_t> clauseAttention;
    int32_t errorNumber;
    uint8_t streamsReady;
    uint8_t dbcsRanges[16];       // lead-byte ranges: low/high pairs ended by 0
    uint32_t dbcsCodePage;        // the code page those ranges belong to

    uint8_t poolWalkActive;
    VariableEntry *poolWalkEntry;
    TailNode *poolWalkNode;
    void *tailNodeSlab;           // chunks and free lists of tail nodes
    uint8_t storageErrorSeen;
    ParseState *parseState;

    VariableEntry *spareEntries;
    int32_t spareEntryCount;
    uint8_t translationPhase;

    // The translation in progress, and the lookup indexes of the running
    // program's pools ([0] literal pool, [1] variable buffer) kept between
    // secondary translations while those pools stay the same.
    TranslationState *translation;
    PoolIndex *secondaryIndex[2];
    int32_t secondaryIndexCount[2];
    int32_t secondaryIndexSize[2];

    // Work areas of the top-level program (a called routine gets its own).
    // Sizes: an argument block (link, count, 20 values), 27 operand values,
    // 27 operator codes.
    alignas(8) uint8_t spareArgumentArea[16 + 20 * sizeof(StringRef)];
    alignas(8) uint8_t operandStackArea[27 * sizeof(StringRef)];
    alignas(8) uint8_t operatorStackArea[27 * sizeof(int32_t)];
};

// Before a routine changes its settings (see RoutineState): the caller's are
// saved in the activation record the first time.
void saveCallerSettings(InvocationContext *ctx);
inline void ownRoutineSettings(InvocationContext *ctx) {
    if (ctx->r.settingsShared) saveCallerSettings(ctx);
}

// Whether the running program was translated in the extended dialect.
inline bool extendedDialect(const InvocationContext *ctx) { return ctx->p.extendedDialect != 0; }

// Storage finds its group at the start of the context.
static_assert(std::is_standard_layout_v<InvocationContext> && offsetof(InvocationContext, storage) == 0);
