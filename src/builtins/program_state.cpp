// Program-state built-ins: ARG, CONDITION, ADDRESS, SYMBOL and VALUE.
#include <cstring>
#include "context/context.h"
#include "builtins/args.h"
#include "builtins/handlers.h"
#include "builtins/system_builtins.h"
#include "eval/varpool.h"
#include "errors/raise.h"

// Answers a program's questions about its own state: the arguments of the current routine, the
// condition being handled, the current environment, and what a symbol named at run time stands
// for. ARG, CONDITION and ADDRESS read the fields of ctx->r and pass strings taken from there
// through copyOf. SYMBOL and VALUE share one path: classify the text of the name, upper-case it
// into a temporary buffer, look it up in the variable pool, then free the buffer. VALUE may also
// assign, using the entry and node which that lookup filled in.
NREXX_CONST_WORD(wordSignal, "SIGNAL");
NREXX_CONST_WORD(wordCall, "CALL");
NREXX_CONST_WORD(wordOn, "ON");
NREXX_CONST_WORD(wordOff, "OFF");
NREXX_CONST_WORD(wordDelay, "DELAY");
NREXX_CONST_WORD(wordBad, "BAD");
NREXX_CONST_WORD(wordVar, "VAR");
NREXX_CONST_WORD(wordLit, "LIT");
NREXX_CONST_WORD(wordError, "ERROR");
NREXX_CONST_WORD(wordFailure, "FAILURE");
NREXX_CONST_WORD(wordHalt, "HALT");
NREXX_CONST_WORD(wordNovalue, "NOVALUE");
NREXX_CONST_WORD(wordNotready, "NOTREADY");
NREXX_CONST_WORD(wordSyntax, "SYNTAX");

// Instructions that trapped a condition.
constexpr int32_t TRAPPED_BY_SIGNAL = 165;
constexpr int32_t TRAPPED_BY_CALL = 191;

// A field without a value comes back as the empty string, so callers can hand the result straight
// to the program.
static StringRef copyOf(InvocationContext *ctx, StringRef s) {
    if (s.isNoValue()) return emptyString;
    return copyResult(ctx, s.start, s.length());
}

NREXX_BUILTIN(builtinArg) {
    int32_t count = ctx->r.routineArgumentCount;
    // A negative argument count is reported as 0.
    if (argCount == 0) {
        *result = countResult(ctx, (uint64_t)(count < 0 ? 0 : count));
        return;
    }
    int32_t n = requiredCountArg(ctx, argCount, args, 0, 1);
    // The range test comes first because routineArguments may be indexed only up to count - 1. An
    // argument inside the range can still be omitted, which is what isNoValue detects.
    bool present = n <= count && !ctx->r.routineArguments[n - 1].isNoValue();
    if (argCount < 2) {
        *result = present ? copyOf(ctx, ctx->r.routineArguments[n - 1]) : emptyString;
        return;
    }
    char option = optionArg(ctx, argCount, args, 1, 0);
    // Both options share one test: ARG(2,'O') with a single argument has present false and option
    // == 'E' false, and since the two are equal the answer is 1.
    if (option != 'E' && option != 'O') optionError(ctx);
    *result = (present == (option == 'E')) ? constOne : constZero;
}

NREXX_BUILTIN(builtinCondition) {
    const ConditionInfo &c = ctx->r.currentCondition;
    // Unless SIGNAL or CALL trapped a condition, every option that is accepted answers with the
    // empty string.
    bool handled = c.instruction == TRAPPED_BY_SIGNAL || c.instruction == TRAPPED_BY_CALL;
    char option = optionArg(ctx, argCount, args, 0, 'I');
    switch (option) {
    case 'I':
        *result = c.instruction == TRAPPED_BY_SIGNAL ? wordSignal
                  : c.instruction == TRAPPED_BY_CALL ? wordCall
                                                     : emptyString;
        return;
    case 'C': {
        // Slot 0 is null, so the range test on c.condition must stay ahead of the dereference.
        static const StringRef *names[7] = {nullptr, &wordError, &wordFailure, &wordHalt,
                                            &wordNovalue, &wordNotready, &wordSyntax};
        *result = handled && c.condition >= 1 && c.condition <= 6 ? *names[c.condition] : emptyString;
        return;
    }
    case 'D':
        *result = handled ? copyOf(ctx, c.description) : emptyString;
        return;
    case 'S':
        if (!handled || c.condition < 1 || c.condition > 6) {
            *result = emptyString;
            return;
        }
        // This is the state of the trap at the time of the call, read from the trap table and not
        // from currentCondition.
        switch (ctx->r.conditionTraps[c.condition].trapState) {
        case 1: *result = wordOn; return;
        case 2: *result = wordDelay; return;
        default: *result = wordOff; return;
        }
    default:
        optionError(ctx);
    }
}

NREXX_BUILTIN(builtinAddress) { *result = copyOf(ctx, ctx->r.currentEnvironment); }

// The name upper-cased in a private copy (the pool looks names up that way).
static char *upperName(InvocationContext *ctx, StringRef name) {
    size_t n = name.length();
    // At least one byte is requested, so a null pointer here means that memory ran out, even for
    // an empty name. The caller releases the buffer with contextFree.
    char *p = (char *)contextAlloc(ctx, n ? n : 1);
    if (!p) raiseError(ctx, 5);
    std::memcpy(p, name.start, n);
    upperInPlace(p, n);
    return p;
}

NREXX_BUILTIN(builtinSymbol) {
    StringRef name = requiredArg(ctx, argCount, args, 0);
    size_t n = name.length();
    int kind = classifySymbolIn(name.start, n, extendedDialect(ctx));
    if (kind == SYMBOL_NONE) {
        *result = wordBad;
        return;
    }
    // A constant symbol cannot name a variable, so it is answered without a lookup in the pool.
    if (kind == SYMBOL_CONSTANT) {
        *result = wordLit;
        return;
    }
    char *upper = upperName(ctx, name);
    NameLookup found;
    if (!lookupByName(ctx, upper, n, false, true, kind, &found)) raiseError(ctx, 30);
    contextFree(ctx, upper);
    *result = found.noValue ? wordLit : wordVar;
}

NREXX_BUILTIN(builtinValue) {
    // A third argument sends the whole call to valueInEnvironment, even if the symbol checks below
    // would reject its name.
    if (argCount >= 3) {
        valueInEnvironment(ctx, argCount, args, result);
        return;
    }
    StringRef name = requiredArg(ctx, argCount, args, 0);
    size_t n = name.length();
    if (n == 0) raiseError(ctx, 40);
    int kind = classifySymbolIn(name.start, n, extendedDialect(ctx));
    if (kind == SYMBOL_NONE) raiseError(ctx, 40);
    bool assign = argGiven(argCount, args, 1);
    char *upper = upperName(ctx, name);
    // The value of a constant symbol is its own upper-cased text, and giving it a new value raises
    // error 40.
    if (kind == SYMBOL_CONSTANT) {
        if (assign) raiseError(ctx, 40);
        StringRef r = newResult(ctx, n);
        std::memcpy(r.start, upper, n);
        contextFree(ctx, upper);
        *result = r;
        return;
    }
    NameLookup found;
    if (!lookupByName(ctx, upper, n, assign, true, kind, &found)) raiseError(ctx, 30);
    // The value, or without one the name: a value the pool holds is copied,
    // since the assignment below may release it.
    StringRef old = found.value;
    if (old.isNoValue()) old = copyResult(ctx, upper, n);
    else if (old.block->shareCount != 0) old = copyResult(ctx, old.start, old.length());
    // The buffer may go only now, because the copy made for a variable without a value reads from
    // it.
    contextFree(ctx, upper);
    // The assignment comes last: by now old no longer depends on storage that setByName may
    // release.
    if (assign) setByName(ctx, found.entry, found.node, args[1], kind);
    *result = old;
}
