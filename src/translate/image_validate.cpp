// Complete validation of an image that comes from outside the interpreter.
//
// The walk classifies every cell by its code, checks the value against what
// the code means (pool index, distance, table row, error number) and checks
// the shape of the multi-cell units, so that the executor can index pools,
// follow jumps and skip units without bounds checks of its own.
#include "translate/image.h"
#include <cstdlib>
#include <cstring>
#include "platform/memory.h"

namespace {

enum CellKind : uint8_t {
    K_BAD = 0,       // never valid in a finished image
    K_PLAIN,         // value is a line number or a count of no consequence
    K_LITERAL,       // value indexes the literal pool
    K_VARIABLE,      // value indexes the variable buffer
    K_COMPOUND,      // head of a compound symbol
    K_STRING_PAIR,   // hexadecimal or binary string: two cells of one code
    K_LABEL,         // CL_LABEL, TK_LABEL_LINK, TK_SYMBOL (literal)
    K_DISTANCE,      // forward distance to a cell in 1..N
    K_ERROR_PAIR,    // CL_ERROR / TK_ERROR pair
    K_CONDITION,     // KW_WHILE / KW_UNTIL: 0 or an error number
    K_REFERENCE,     // resolved reference, follows a name cell
    K_EOF,           // CL_EOF: cell N only
};

struct KindTable {
    uint8_t kind[CELL_CODE_LIMIT];
    constexpr KindTable() : kind{} {
        for (int c = 1; c <= KW_LAST; c++) kind[c] = K_PLAIN;
        kind[KW_WHILE] = K_CONDITION;
        kind[KW_UNTIL] = K_CONDITION;
        for (int c = TK_CONCAT; c <= TK_LPAREN; c++) kind[c] = K_PLAIN;
        kind[TK_STEM] = K_VARIABLE;
        kind[TK_STEM_BYNAME] = K_LITERAL;
        kind[TK_SYMBOL] = K_VARIABLE;
        kind[TK_SYMBOL_BYNAME] = K_LITERAL;
        kind[TK_COMPOUND] = K_COMPOUND;
        kind[TK_COMPOUND_BYNAME] = K_COMPOUND;
        for (int c = TK_NUMBER; c <= TK_STRING_BYNAME; c++) kind[c] = K_LITERAL;
        for (int c = TK_HEXSTRING; c <= TK_BINSTRING_BYNAME; c++) kind[c] = K_STRING_PAIR;
        kind[TK_CALL_SYMBOL] = K_PLAIN;
        kind[TK_CALL_STRING] = K_PLAIN;
        kind[TK_TAIL_CONST] = K_LITERAL;
        kind[TK_TAIL_CONST_BYNAME] = K_LITERAL;
        kind[TK_TAIL_VAR] = K_VARIABLE;
        kind[TK_TAIL_VAR_BYNAME] = K_LITERAL;
        kind[TK_RPAREN] = K_PLAIN;
        kind[TK_COLON] = K_PLAIN;
        kind[TK_COMMA] = K_PLAIN;
        kind[CL_ASSIGN] = K_PLAIN;
        kind[CL_COMMAND] = K_PLAIN;
        kind[CL_LABEL] = K_LABEL;
        kind[CL_JUMP] = K_DISTANCE;
        for (int c = CL_DO_FOREVER; c <= CL_DO_SIMPLE; c++) kind[c] = K_PLAIN;
        kind[TK_ERROR] = K_ERROR_PAIR;
        for (int c = CL_PARSE_UPPER; c <= CL_TRACE_VALUE; c++) kind[c] = K_PLAIN;
        kind[CL_EOF] = K_EOF;
        kind[TK_COND_END] = K_DISTANCE;
        for (int c = CL_DIGITS_DEFAULT; c <= CL_CALL_OFF; c++) kind[c] = K_PLAIN;
        for (int c = REF_NOT_FOUND; c <= REF_EXTERNAL; c++) kind[c] = K_REFERENCE;
        kind[CL_ERROR] = K_ERROR_PAIR;
        kind[CL_THEN_END] = K_PLAIN;
        kind[CL_ELSE_END] = K_PLAIN;
        for (int c = CL_PARSE_LOWER; c <= CL_PARSE_LOWER_CASELESS; c++) kind[c] = K_PLAIN;
    }
};
constexpr KindTable kinds;

inline uint8_t kindOf(uint16_t code) { return code < CELL_CODE_LIMIT ? kinds.kind[code] : (uint8_t)K_BAD; }

inline bool inRange(int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; }

// Cells that start a unit (jump targets must be such cells).
struct StartMap {
    uint8_t *bits;
    void set(int32_t i) { bits[i >> 3] |= (uint8_t)(1u << (i & 7)); }
    bool has(int32_t i) const { return bits[i >> 3] & (1u << (i & 7)); }
};

// Names laid as names (routine, label and condition names) take the codes
// one above the operand codes.
inline bool isNameCode(uint16_t code) {
    switch (code) {
    case TK_STEM_BYNAME: case TK_SYMBOL_BYNAME: case TK_NUMBER_BYNAME: case TK_CONSTANT_BYNAME:
    case TK_INVALID_BYNAME: case TK_STRING_BYNAME: case TK_HEXSTRING_BYNAME: case TK_BINSTRING_BYNAME:
        return true;
    default:
        return false;
    }
}

// Width of the operand unit starting at cell i (0 when none starts there);
// *name says whether it is laid as a name (a cell or a string pair). The
// width comes from the image and is not yet checked: callers compare it with
// the cells left, never add it first.
int32_t operandUnit(const uint8_t *tokens, int32_t i, bool *name) {
    const uint16_t code = cellCode(tokens, i);
    *name = isNameCode(code);
    switch (kindOf(code)) {
    case K_LITERAL: return 1;
    case K_STRING_PAIR: return 2;
    case K_VARIABLE: return 1;
    case K_COMPOUND: return cellValue(tokens, i) >= 3 ? cellValue(tokens, i) : 0;
    default: return 0;
    }
}

inline bool isReference(uint16_t code) { return code >= REF_NOT_FOUND && code <= REF_EXTERNAL; }

// A call or signal head, or a function-call marker, is followed by its name
// and the name's reference cell (a marker laid in the rest of a clause in
// error is followed by an ordinary operand and no reference), so that code reading them by position stays
// inside the image (cells up to N + 1 exist). Heads standing after a deferred
// clause error may carry anything, since the error is raised first. n is the
// cell count; the cells themselves are checked by the walk.
// Deferred errors of a name (a bad hexadecimal string) stand before it.
int32_t skipErrorPairs(const uint8_t *tokens, int32_t n, int32_t i) {
    while (i + 1 < n && cellCode(tokens, i) == TK_ERROR && cellCode(tokens, i + 1) == TK_ERROR) i += 2;
    return i;
}

bool callShapeOk(const uint8_t *tokens, int32_t n, int32_t i, uint16_t code, bool afterClauseError) {
    bool name;
    if (code == TK_CALL_SYMBOL || code == TK_CALL_STRING) {
        int32_t at = skipErrorPairs(tokens, n, i + 1);
        int32_t w = operandUnit(tokens, at, &name);
        if (w == 0 || w >= n - at) return false;
        return !name || isReference(cellCode(tokens, at + w));
    }
    // After a clause error anything may follow; a CALL's arguments are then
    // read from i + 3, which must still be a cell of the image.
    if (afterClauseError) return code != CL_CALL || i + 2 <= n;
    int32_t at = skipErrorPairs(tokens, n, i + 1);
    int32_t w = operandUnit(tokens, at, &name);
    if (!name || w >= n - at) return false;
    int32_t next = at + w;
    if ((code == CL_CALL_ON || code == CL_SIGNAL_ON) && cellCode(tokens, next) == KW_NAME) {
        at = skipErrorPairs(tokens, n, next + 1);
        w = operandUnit(tokens, at, &name);
        if (!name || w >= n - at) return false;
        next = at + w;
    }
    return isReference(cellCode(tokens, next));
}

}  // namespace

bool validatePool(const uint8_t *pool, size_t size, bool variableBuffer) {
    if (!pool || size < 8 || size > 0x7FFFFFFF) return false;
    int32_t entries = readI32(pool);
    if (entries < 1 || readI32(pool + 4) != (int32_t)size) return false;
    uint64_t table = 8ull * (uint64_t)entries;
    if (table > size) return false;
    for (int32_t k = 1; k < entries; k++) {
        const uint8_t *e = pool + 8 * (size_t)k;
        uint32_t length = readU32(e);
        int64_t start = 8ll * k + readI32(e + 4);
        if (start < (int64_t)table || (uint64_t)start + length > size) return false;
        if (variableBuffer && (length < 1 || length > (uint32_t)VARIABLE_NAME_MAX)) return false;
    }
    uint32_t len;
    const char *t;
    if (variableBuffer) {
        if (entries - 1 < 3) return false;
        t = poolText(pool, VARIABLE_RC, &len);
        if (len != 2 || std::memcmp(t, "rc", 2)) return false;
        t = poolText(pool, VARIABLE_SIGL, &len);
        if (len != 4 || std::memcmp(t, "sigl", 4)) return false;
        t = poolText(pool, VARIABLE_RESULT, &len);
        if (len != 6 || std::memcmp(t, "result", 6)) return false;
    } else {
        if (entries - 1 < 2) return false;
        if (poolTextLength(pool, LITERAL_EMPTY) != 0) return false;
        t = poolText(pool, LITERAL_PERIOD, &len);
        if (len != 1 || t[0] != '.') return false;
    }
    return true;
}

bool validateImage(const uint8_t *tokens, size_t tokensSize, const uint8_t *literals, size_t literalsSize,
                   const uint8_t *variables, size_t variablesSize, bool *noMemory) {
    if (!tokens || !validatePool(literals, literalsSize, false) || !validatePool(variables, variablesSize, true))
        return false;
    if (tokensSize < tokensImageSize(1) || tokensSize > tokensImageSize(0x7FFFFFF0 / 6)) return false;
    if ((tokensSize - TOKENS_EMPTY_BYTES) % CELL_BYTES) return false;
    const int32_t n = (int32_t)((tokensSize - TOKENS_EMPTY_BYTES) / CELL_BYTES);
    if (readI32(tokens) != 0 || readU16(tokens + 4) != CELL_LINK || readI32(tokens + 6) != n ||
        readU16(tokens + 10) > (IMAGE_DIALECT_EXTENDED | IMAGE_DIALECT_REQUESTED) || readI32(tokens + 12) < 0 || readU16(tokens + 16) != 0 ||
        readU16(tokens + 22) != 0)
        return false;
    if (cellValue(tokens, n + 1) != 0 || cellCode(tokens, n + 1) != CELL_LINK) return false;
    if (cellCode(tokens, n) != CL_EOF) return false;

    const int32_t nLit = poolCount(literals);
    const int32_t nVar = poolCount(variables);
    int32_t expectedLabel = imageFirstLabel(tokens);
    if (!inRange(expectedLabel, 0, n)) return false;

    const size_t mapBytes = (size_t)n / 8 + 2;
    uint8_t localMap[4096];
    StartMap starts{mapBytes <= sizeof localMap ? localMap : (uint8_t *)platformMalloc(mapBytes)};
    if (!starts.bits) {
        if (noMemory) *noMemory = true;
        return false;
    }
    std::memset(starts.bits, 0, mapBytes);
    bool ok = true;
    bool previousIsName = false;   // the cell before is a literal-indexed name cell
    bool previousIsClauseError = false;   // the unit before is a CL_ERROR pair
    int32_t i = 1;
    while (ok && i <= n) {
        const uint16_t code = cellCode(tokens, i);
        const int32_t value = cellValue(tokens, i);
        starts.set(i);
        bool isName = false;
        int32_t width = 1;
        switch (kindOf(code)) {
        case K_PLAIN:
            // Every loop head but a plain DO is followed by its distance cell.
            if (code >= CL_DO_FOREVER && code <= CL_DO_COUNT) ok = cellCode(tokens, i + 1) == TK_COND_END;
            else if (code == TK_CALL_SYMBOL || code == TK_CALL_STRING || code == CL_CALL || code == CL_SIGNAL ||
                     code == CL_CALL_ON || code == CL_SIGNAL_ON)
                ok = callShapeOk(tokens, n, i, code, previousIsClauseError);
            break;
        case K_LITERAL:
            ok = inRange(value, 1, nLit);
            isName = true;
            break;
        case K_VARIABLE:
            ok = inRange(value, 1, nVar);
            break;
        case K_COMPOUND: {
            // head, stem, then value - 2 tail parts
            ok = value >= 3 && value <= n - i;
            if (!ok) break;
            const uint16_t stem = cellCode(tokens, i + 1);
            const int32_t sv = cellValue(tokens, i + 1);
            if (stem == TK_STEM) ok = inRange(sv, 1, nVar);
            else ok = code == TK_COMPOUND_BYNAME && stem == TK_STEM_BYNAME && inRange(sv, 1, nLit);
            for (int32_t k = i + 2; ok && k < i + value; k++) {
                const uint16_t tc = cellCode(tokens, k);
                const int32_t tv = cellValue(tokens, k);
                if (tc == TK_TAIL_VAR) ok = inRange(tv, 1, nVar);
                else if (tc == TK_TAIL_CONST || tc == TK_TAIL_CONST_BYNAME || tc == TK_TAIL_VAR_BYNAME)
                    ok = inRange(tv, 1, nLit);
                else ok = false;
            }
            width = value;
            break;
        }
        case K_STRING_PAIR:
            ok = i + 1 < n && cellCode(tokens, i + 1) == code && inRange(value, 1, nLit) &&
                 inRange(cellValue(tokens, i + 1), 1, nLit);
            isName = true;
            width = 2;
            break;
        case K_LABEL: {
            ok = i == expectedLabel && i + 2 < n && cellCode(tokens, i + 1) == TK_LABEL_LINK &&
                 cellCode(tokens, i + 2) == TK_SYMBOL && inRange(cellValue(tokens, i + 2), 1, nLit);
            if (!ok) break;
            const int32_t d = cellValue(tokens, i + 1);
            ok = d == 0 || (d >= 3 && d <= n - i);
            if (ok) expectedLabel = d ? i + d : 0;   // d is known to be in range
            width = 3;
            break;
        }
        case K_DISTANCE:
            ok = value >= 1 && value <= n - i;
            break;
        case K_ERROR_PAIR:
            ok = i + 1 < n && cellCode(tokens, i + 1) == code && inRange(cellValue(tokens, i + 1), 1, 99);
            width = 2;
            break;
        case K_CONDITION:   // WHILE / UNTIL of a DO header, then the condition's distance cell
            ok = inRange(value, 0, 99) && cellCode(tokens, i + 1) == TK_COND_END;
            break;
        case K_REFERENCE:
            ok = previousIsName;
            if (!ok) break;
            switch (code) {
            case REF_LABEL: ok = inRange(value, 1, n); break;   // target checked below
            case REF_BUILTIN:
                ok = inRange(value, 0, IMAGE_BUILTIN_ROWS - 1 +
                                           ((imageDialect(tokens) & IMAGE_DIALECT_EXTENDED) ? IMAGE_EXTENDED_ROWS : 0));
                break;
            case REF_SYSTEM_BUILTIN: ok = inRange(value, 0, IMAGE_SYSTEM_ROWS - 1); break;
            default: ok = value == 0; break;
            }
            break;
        case K_EOF:
            ok = i == n;
            break;
        default:
            ok = false;
            break;
        }
        previousIsName = isName;
        previousIsClauseError = code == CL_ERROR;
        i += width;
    }
    ok = ok && i == n + 1 && expectedLabel == 0;

    // Second pass: targets of distances and label references.
    for (i = 1; ok && i <= n; i++) {
        if (!starts.has(i)) continue;
        const uint16_t code = cellCode(tokens, i);
        const uint8_t kind = kindOf(code);
        if (kind == K_DISTANCE) ok = starts.has(i + cellValue(tokens, i));
        else if (code == REF_LABEL) ok = cellCode(tokens, cellValue(tokens, i)) == CL_LABEL &&
                                         starts.has(cellValue(tokens, i));
    }
    if (starts.bits != localMap) std::free(starts.bits);
    return ok;
}
