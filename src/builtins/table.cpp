// The built-in function table, its lookup and the dispatch of a call.
#include "builtins/table.h"
#include <cstring>
#include "context/context.h"
#include "arith/numeric_builtins.h"
#include "builtins/dbcs_handlers.h"
#include "builtins/handlers.h"
#include "trace/trace.h"
#include "streams/stream_builtins.h"
#include "errors/raise.h"
#include "translate/image.h"

// Maps function names to handlers and argument bounds, for the standard functions and the extended
// dialect. findTableRow finds a name by binary search, so the rows have to stay in byte order, and
// findBuiltinIn joins both tables into one numbering that builtinRow takes apart again. A call
// passes the count check before its handler runs with the row's name, by which handlers shared by
// several rows tell them apart. A standard row that is added or moved has to be matched in
// BuiltinRowNumber, whose values are indexes into the table, and a new one in BUILTIN_COUNT as
// well.
#define ROW(handler, name, lo, hi) {handler, name, sizeof(name) - 1, lo, hi}

// Sorted by the bytes of the name; a name sorts before a longer one it begins.
const BuiltinRow builtinTable[BUILTIN_COUNT] = {
    ROW(builtinAbbrev, "ABBREV", 2, 3),
    ROW(builtinAbsSign, "ABS", 1, 1),
    ROW(builtinAddress, "ADDRESS", 0, 0),
    ROW(builtinArg, "ARG", 0, 2),
    ROW(builtinB2X, "B2X", 1, 1),
    ROW(builtinBit, "BITAND", 1, 3),
    ROW(builtinBit, "BITOR", 1, 3),
    ROW(builtinBit, "BITXOR", 1, 3),
    ROW(builtinC2D, "C2D", 1, 2),
    ROW(builtinC2X, "C2X", 1, 1),
    ROW(builtinCenter, "CENTER", 2, 3),
    ROW(builtinCenter, "CENTRE", 2, 3),
    ROW(builtinCharin, "CHARIN", 0, 3),
    ROW(builtinCharout, "CHAROUT", 0, 3),
    ROW(builtinChars, "CHARS", 0, 1),
    ROW(builtinCompare, "COMPARE", 2, 3),
    ROW(builtinCondition, "CONDITION", 0, 1),
    ROW(builtinCopies, "COPIES", 2, 2),
    ROW(builtinD2C, "D2C", 1, 2),
    ROW(builtinD2C, "D2X", 1, 2),
    ROW(builtinDatatype, "DATATYPE", 1, 2),
    ROW(builtinDate, "DATE", 0, 1),
    ROW(builtinDbadjust, "DBADJUST", 1, 2),     // double-byte
    ROW(builtinDbbracket, "DBBRACKET", 1, 1),
    ROW(builtinDbcenter, "DBCENTER", 2, 4),
    ROW(builtinDbleftRight, "DBLEFT", 2, 4),
    ROW(builtinDbleftRight, "DBRIGHT", 2, 4),
    ROW(builtinDbrleft, "DBRLEFT", 2, 3),
    ROW(builtinDbrright, "DBRRIGHT", 2, 3),
    ROW(builtinDbtodbcs, "DBTODBCS", 1, 1),
    ROW(builtinDbtosbcs, "DBTOSBCS", 1, 1),
    ROW(builtinDbbracket, "DBUNBRACKET", 1, 1),
    ROW(builtinDbvalidate, "DBVALIDATE", 1, 2),
    ROW(builtinDbwidth, "DBWIDTH", 1, 2),
    ROW(builtinDelstr, "DELSTR", 2, 3),
    ROW(builtinDelword, "DELWORD", 2, 3),
    ROW(builtinDigits, "DIGITS", 0, 0),
    ROW(builtinErrortext, "ERRORTEXT", 1, 1),
    ROW(builtinForm, "FORM", 0, 0),
    ROW(builtinFormat, "FORMAT", 1, 5),
    ROW(builtinFuzz, "FUZZ", 0, 0),
    ROW(builtinInsert, "INSERT", 2, 5),
    ROW(builtinPos, "LASTPOS", 2, 3),
    ROW(builtinLeftRight, "LEFT", 2, 3),
    ROW(builtinLength, "LENGTH", 1, 1),
    ROW(builtinLinein, "LINEIN", 0, 3),
    ROW(builtinLineout, "LINEOUT", 0, 3),
    ROW(builtinLines, "LINES", 0, 1),
    ROW(builtinMaxMin, "MAX", 1, 20),
    ROW(builtinMaxMin, "MIN", 1, 20),
    ROW(builtinOverlay, "OVERLAY", 2, 5),
    ROW(builtinPos, "POS", 2, 3),
    ROW(builtinQueued, "QUEUED", 0, 0),
    ROW(builtinRandom, "RANDOM", 0, 3),
    ROW(builtinReverse, "REVERSE", 1, 1),
    ROW(builtinLeftRight, "RIGHT", 2, 3),
    ROW(builtinAbsSign, "SIGN", 1, 1),
    ROW(builtinSourceline, "SOURCELINE", 0, 1),
    ROW(builtinSpace, "SPACE", 1, 3),
    ROW(builtinStream, "STREAM", 1, 3),
    ROW(builtinStrip, "STRIP", 1, 3),
    ROW(builtinSubstr, "SUBSTR", 2, 4),
    ROW(builtinWord, "SUBWORD", 2, 3),
    ROW(builtinSymbol, "SYMBOL", 1, 1),
    ROW(builtinTime, "TIME", 0, 1),
    ROW(builtinTrace, "TRACE", 0, 1),
    ROW(builtinTranslate, "TRANSLATE", 1, 4),
    ROW(builtinTrunc, "TRUNC", 1, 2),
    ROW(builtinValue, "VALUE", 1, 3),
    ROW(builtinVerify, "VERIFY", 2, 4),
    ROW(builtinWord, "WORD", 2, 2),
    ROW(builtinWordindex, "WORDINDEX", 2, 2),
    ROW(builtinWordindex, "WORDLENGTH", 2, 2),
    ROW(builtinWordpos, "WORDPOS", 2, 3),
    ROW(builtinWords, "WORDS", 1, 1),
    ROW(builtinB2X, "X2B", 1, 1),
    ROW(builtinC2X, "X2C", 1, 1),
    ROW(builtinC2D, "X2D", 1, 2),
    ROW(builtinXrange, "XRANGE", 0, 2),
};

// Sorted as builtinTable.
const BuiltinRow extendedBuiltinTable[EXTENDED_BUILTIN_COUNT] = {
    ROW(builtinChangestr, "CHANGESTR", 3, 3),
    ROW(builtinCountstr, "COUNTSTR", 2, 2),
    ROW(builtinDateConversion, "DATE", 0, 3),
    ROW(builtinJustify, "JUSTIFY", 2, 3),
    ROW(builtinLinesize, "LINESIZE", 0, 0),
    ROW(builtinLowerUpper, "LOWER", 1, 3),
    ROW(builtinTimeConversion, "TIME", 0, 3),
    ROW(builtinLowerUpper, "UPPER", 1, 3),
};
// Stops the build when the extended table outgrows IMAGE_EXTENDED_ROWS.
static_assert(EXTENDED_BUILTIN_COUNT <= IMAGE_EXTENDED_ROWS);

// Binary search: first bytes decide, then the common prefix, then the length.
int32_t findTableRow(const BuiltinRow *table, int32_t count, const char *name, size_t length) {
    // An empty name has no first byte, so it is turned away before name[0] is read.
    if (length == 0) return -1;
    int32_t lo = 0, hi = count - 1;
    // Compared as unsigned, as memcmp does, so that both comparisons follow the same order for
    // bytes above 127 too.
    const unsigned char first = (unsigned char)name[0];
    while (lo <= hi) {
        int32_t mid = (lo + hi) / 2;
        const BuiltinRow &row = table[mid];
        const unsigned char rowFirst = (unsigned char)row.name[0];
        int cmp;
        if (first != rowFirst) {
            cmp = first < rowFirst ? -1 : 1;
        } else {
            // Comparing only the shorter length keeps memcmp inside both strings. A lookup of FORM
            // in the standard table probes row 39, FORMAT, first: four bytes agree, 4 is less than
            // 6, and the search goes on below, to end at row 38.
            size_t n = length < row.nameLength ? length : row.nameLength;
            cmp = std::memcmp(name, row.name, n);
            if (cmp == 0) {
                if (length == row.nameLength) return mid;
                cmp = length < row.nameLength ? -1 : 1;
            }
        }
        if (cmp < 0) hi = mid - 1;
        else lo = mid + 1;
    }
    return -1;
}

// Standard rows are numbered from 0, so the index found is also the row number.
int32_t findBuiltin(const char *name, size_t length) { return findTableRow(builtinTable, BUILTIN_COUNT, name, length); }

// The extended table is searched first, so its DATE and TIME hide the standard ones: DATE gives 79
// + 2 = 81 rather than 21. A name it lacks falls through to the standard table.
int32_t findBuiltinIn(const char *name, size_t length, bool extended) {
    if (extended) {
        int32_t row = findTableRow(extendedBuiltinTable, EXTENDED_BUILTIN_COUNT, name, length);
        if (row >= 0) return BUILTIN_COUNT + row;
    }
    return findBuiltin(name, length);
}

// Serves dispatchBuiltin, which repeats the check of callTableRow inline. It is declared noreturn,
// so it depends on raiseError not returning.
void builtinCountError(InvocationContext *ctx) { raiseError(ctx, 40); }

void callTableRow(InvocationContext *ctx, const BuiltinRow &r, int32_t argCount, StringRef *args, StringRef *result) {
    // The bounds are inclusive: SUBSTR, with 2 and 4, fails for 1 or 5 arguments. The count runs
    // up to the last argument given, so one omitted in the middle passes here and is left to the
    // handler.
    if (argCount < r.minArgs || argCount > r.maxArgs) raiseError(ctx, 40);
    r.handler(ctx, r.name, argCount, args, result);
}

// row has to come from a successful lookup: builtinRow indexes without a check, and the -1 of an
// unknown name would read before the table.
void callBuiltin(InvocationContext *ctx, int32_t row, int32_t argCount, StringRef *args, StringRef *result) {
    callTableRow(ctx, builtinRow(row), argCount, args, result);
}

