// The table of built-in functions and the handler calling convention.
//
// The translator resolves a function name once with findBuiltin and records
// the row number; at run time the evaluator checks the argument count against
// the row (callBuiltin does both steps) and calls the row's handler directly.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include "storage/strings.h"

struct InvocationContext;

// A handler receives the name of the row it was called through (upper case,
// not terminated; handlers shared by several names tell them apart by a
// letter of it), the argument count (positions up to the last argument
// given, already checked against the row's bounds), the 20 argument
// positions (entry i is argument i + 1; an omitted argument is noValue) and
// the result to fill.
//
// The result is one of:
//   - a new string (shareCount 0, owned by the caller from now on);
//   - a shared constant (static block, shareCount -1);
//   - a view into an argument's block (result.block == args[i].block), used
//     when the result is an unchanged tail of that argument. The caller must
//     then keep that block alive when it releases the arguments.
// A handler never releases its arguments. It reports errors with raiseError.
using BuiltinHandler = void (*)(InvocationContext *ctx, const char *name, int32_t argCount,
                                StringRef *args, StringRef *result);

// Declares or defines a handler with the standard parameter names.
#define NREXX_BUILTIN(name) \
    void name(InvocationContext *ctx, const char *fn, int32_t argCount, StringRef *args, StringRef *result)

struct BuiltinRow {
    BuiltinHandler handler;
    const char *name;      // upper case, not terminated
    uint32_t nameLength;
    uint8_t minArgs;
    uint8_t maxArgs;
};

constexpr int32_t BUILTIN_COUNT = 79;
constexpr int32_t MAX_CALL_ARGUMENTS = 20;

extern const BuiltinRow builtinTable[BUILTIN_COUNT];

// Functions of the extended dialect: rows BUILTIN_COUNT and on. DATE and
// TIME appear again with the conversion forms and take the place of the
// standard rows in that dialect.
constexpr int32_t EXTENDED_BUILTIN_COUNT = 8;
extern const BuiltinRow extendedBuiltinTable[EXTENDED_BUILTIN_COUNT];

// Row number of the built-in with exactly this name (bytes compared as given,
// so a lower-case name never matches), or -1.
int32_t findBuiltin(const char *name, size_t length);
// The same, with the extended dialect's functions when extended is set.
int32_t findBuiltinIn(const char *name, size_t length, bool extended);
// The row of a row number of either table.
inline const BuiltinRow &builtinRow(int32_t row) {
    return row < BUILTIN_COUNT ? builtinTable[row] : extendedBuiltinTable[row - BUILTIN_COUNT];
}

inline int32_t builtinLookup(const char *name, size_t length) { return findBuiltin(name, length); }

// Row of a name in a sorted table of rows (this one or the system
// functions'), or -1.
int32_t findTableRow(const BuiltinRow *table, int32_t count, const char *name, size_t length);
// Error 40 when the count is outside the row's bounds, else the row's handler runs.
void callTableRow(InvocationContext *ctx, const BuiltinRow &row, int32_t argCount, StringRef *args, StringRef *result);

// Dispatch of a resolved built-in call: error 40 when the count is outside
// the row's bounds, otherwise the row's handler runs.
void callBuiltin(InvocationContext *ctx, int32_t row, int32_t argCount, StringRef *args, StringRef *result);
// The same, inline for the evaluator's calls.
[[noreturn, gnu::cold]] void builtinCountError(InvocationContext *ctx);
inline void dispatchBuiltin(InvocationContext *ctx, int32_t row, int32_t argCount, StringRef *args,
                            StringRef *result) {
    const BuiltinRow &r = builtinRow(row);
    if (argCount < r.minArgs || argCount > r.maxArgs) builtinCountError(ctx);
    r.handler(ctx, r.name, argCount, args, result);
}

// Row numbers used by other parts of the interpreter.
enum BuiltinRowNumber : int32_t {
    BIF_ABBREV = 0, BIF_ABS, BIF_ADDRESS, BIF_ARG, BIF_B2X, BIF_BITAND, BIF_BITOR, BIF_BITXOR,
    BIF_C2D, BIF_C2X, BIF_CENTER, BIF_CENTRE, BIF_CHARIN, BIF_CHAROUT, BIF_CHARS, BIF_COMPARE,
    BIF_CONDITION, BIF_COPIES, BIF_D2C, BIF_D2X, BIF_DATATYPE, BIF_DATE, BIF_DBADJUST,
    BIF_DBBRACKET, BIF_DBCENTER, BIF_DBLEFT, BIF_DBRIGHT, BIF_DBRLEFT, BIF_DBRRIGHT,
    BIF_DBTODBCS, BIF_DBTOSBCS, BIF_DBUNBRACKET, BIF_DBVALIDATE, BIF_DBWIDTH, BIF_DELSTR,
    BIF_DELWORD, BIF_DIGITS, BIF_ERRORTEXT, BIF_FORM, BIF_FORMAT, BIF_FUZZ, BIF_INSERT,
    BIF_LASTPOS, BIF_LEFT, BIF_LENGTH, BIF_LINEIN, BIF_LINEOUT, BIF_LINES, BIF_MAX, BIF_MIN,
    BIF_OVERLAY, BIF_POS, BIF_QUEUED, BIF_RANDOM, BIF_REVERSE, BIF_RIGHT, BIF_SIGN,
    BIF_SOURCELINE, BIF_SPACE, BIF_STREAM, BIF_STRIP, BIF_SUBSTR, BIF_SUBWORD, BIF_SYMBOL,
    BIF_TIME, BIF_TRACE, BIF_TRANSLATE, BIF_TRUNC, BIF_VALUE, BIF_VERIFY, BIF_WORD,
    BIF_WORDINDEX, BIF_WORDLENGTH, BIF_WORDPOS, BIF_WORDS, BIF_X2B, BIF_X2C, BIF_X2D, BIF_XRANGE,
};
static_assert(BIF_XRANGE == BUILTIN_COUNT - 1);

// Rows whose handlers only compute a value from their arguments and the
// settings: they run no REXX code, no exit and no host code, and change no
// variable, so the values of the expression around their call need no
// protection while they run. The rows left out read or change the program's
// state, streams, the queue or the clock, or may call exits.
struct ComputesOnlyTable {
    uint8_t rows[BUILTIN_COUNT + EXTENDED_BUILTIN_COUNT];
    constexpr ComputesOnlyTable() : rows() {
        for (auto &r : rows) r = 1;
        for (int32_t r : {BIF_ADDRESS, BIF_ARG, BIF_CHARIN, BIF_CHAROUT, BIF_CHARS, BIF_CONDITION, BIF_DATE,
                          BIF_LINEIN, BIF_LINEOUT, BIF_LINES, BIF_QUEUED, BIF_RANDOM, BIF_SOURCELINE, BIF_STREAM,
                          BIF_SYMBOL, BIF_TIME, BIF_TRACE, BIF_VALUE})
            rows[r] = 0;
        // The extended dialect's DATE, LINESIZE and TIME.
        rows[BUILTIN_COUNT + 2] = rows[BUILTIN_COUNT + 4] = rows[BUILTIN_COUNT + 6] = 0;
    }
};
inline constexpr ComputesOnlyTable builtinComputesOnly{};
