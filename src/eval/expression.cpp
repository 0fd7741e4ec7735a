// Expression evaluation: operator precedence over the flat cells of an
// expression, terms, binary operations and function calls.
#include "eval/expression.h"
#include <cstring>
#include "context/context.h"
#include "arith/arith.h"
#include "arith/number_cache.h"
#include "builtins/args.h"
#include "builtins/dbcs.h"
#include "builtins/slices.h"
#include "builtins/table.h"
#include "eval/integer_plans.h"
#include "eval/pool_internal.h"
#include "eval/trace_hooks.h"
#include "eval/varpool.h"
#include "host/external.h"
#include "errors/raise.h"
#include "exec/routines.h"
#include "host/system_functions.h"
#include "storage/small_integers.h"
#include "translate/image.h"

static_assert(sizeof(ArgumentBlock) <= sizeof(((InvocationContext *)nullptr)->spareArgumentArea),
              "the spare argument area holds one argument block");
static_assert(sizeof(ArgumentBlock) <= sizeof(((ActivationRecord *)nullptr)->spareArgumentArea),
              "an activation's spare argument area holds one argument block");
static_assert(OPERAND_STACK_ENTRIES * sizeof(StringRef) <= sizeof(((InvocationContext *)nullptr)->operandStackArea));
static_assert(OPERATOR_STACK_ENTRIES * sizeof(int32_t) <= sizeof(((InvocationContext *)nullptr)->operatorStackArea));

static StringBlock zeroBlock = {(char *)"0", (char *)"0" + 1, SHARE_STATIC, 1, 0, 1, 0, 1, NUMBER_INTEGER, 0};
static StringBlock oneBlock = {(char *)"1", (char *)"1" + 1, SHARE_STATIC, 1, 1, 1, 0, 1, NUMBER_INTEGER, 0};
const StringRef stringZero = {&zeroBlock, zeroBlock.dataStart};
const StringRef stringOne = {&oneBlock, oneBlock.dataStart};

namespace {

// Priority of each binary operator code; 0 for every other code (the fence
// included), which also serves as the "is a binary operator" test.
struct PriorityTable {
    uint8_t p[256];
    constexpr PriorityTable() : p() {
        p[TK_OR] = p[TK_XOR] = 1;
        p[TK_AND] = 2;
        p[TK_EQ] = p[TK_NE] = p[TK_LT] = p[TK_LE] = p[TK_GT] = p[TK_GE] = 3;
        p[TK_STRICT_EQ] = p[TK_STRICT_NE] = p[TK_STRICT_LT] = p[TK_STRICT_LE] = 3;
        p[TK_STRICT_GT] = p[TK_STRICT_GE] = 3;
        p[TK_CONCAT] = p[TK_BLANK_CONCAT] = p[TK_ABUT] = 4;
        p[TK_PLUS] = p[TK_MINUS] = 5;
        p[TK_MULTIPLY] = p[TK_DIVIDE] = p[TK_INTDIV] = p[TK_REMAINDER] = 6;
        p[TK_POWER] = 7;
    }
};
constexpr PriorityTable priorities;

inline uint8_t priorityOf(int code) { return priorities.p[code & 0xFF]; }

// The arithmetic operation of each operator code; 0 for every other code.
struct ArithmeticTable {
    uint8_t op[256];
    constexpr ArithmeticTable() : op() {
        op[TK_PLUS] = ARITH_ADD;
        op[TK_MINUS] = ARITH_SUBTRACT;
        op[TK_MULTIPLY] = ARITH_MULTIPLY;
        op[TK_DIVIDE] = ARITH_DIVIDE;
        op[TK_INTDIV] = ARITH_INTDIVIDE;
        op[TK_REMAINDER] = ARITH_REMAINDER;
        op[TK_POWER] = ARITH_POWER;
    }
};
constexpr ArithmeticTable arithmeticCodes;
inline bool isBinaryOperator(int code) { return code < 256 && priorityOf(code) != 0; }

inline void ensureAreas(InvocationContext *ctx) {
    if (!ctx->r.operatorStackTop)
        setEvaluationAreas(ctx, ctx->operandStackArea, ctx->operatorStackArea, ctx->spareArgumentArea);
}

[[noreturn]] void raiseDeferred(InvocationContext *ctx, const uint8_t *errorPair) {
    raiseError(ctx, cellValueAt(errorPair + CELL_BYTES));
}

// ---- Concatenation and comparison --------------------------------------------------

// Under OPTIONS EXMODE both operands of a concatenation or a text comparison
// must be valid mixed strings (error 23).
void requireMixedOperands(InvocationContext *ctx, StringRef left, StringRef right) {
    DbcsLeads leads;
    dbcsLoadLeads(ctx, &leads);
    if (classifyMixedString(&leads, left.data(), left.length()) == 'I' ||
        classifyMixedString(&leads, right.data(), right.length()) == 'I')
        raiseError(ctx, 23);
}

StringRef concatenate(InvocationContext *ctx, StringRef left, StringRef right, bool blank) {
    if (ctx->r.exmodeActive) requireMixedOperands(ctx, left, right);
    size_t ll = left.length(), rl = right.length();
    size_t n = ll + rl + (blank ? 1 : 0);
    // A left operand that is a temporary of this expression (nobody else
    // holds its block) with room after its text takes the right one in
    // place: a || b || c copies each piece once.
    StringBlock *lb = left.block;
    if (left.start && lb->shareCount == 0 && lb->dataStart == (char *)(lb + 1) &&
        (size_t)(lb->dataStart + lb->capacity - lb->dataEnd) >= n - ll) {
        char *p = lb->dataEnd;
        if (blank) *p++ = ' ';
        if (rl) std::memcpy(p, right.data(), rl);
        lb->dataEnd = p + rl;
        stringTextChanged(lb);
        return left;
    }
    StringRef r = stringAlloc(ctx, n);
    char *p = r.start;
    if (ll) std::memcpy(p, left.data(), ll);
    p += ll;
    if (blank) *p++ = ' ';
    if (rl) std::memcpy(p, right.data(), rl);
    return r;
}

int compareStrict(StringRef left, StringRef right) {
    size_t ll = left.length(), rl = right.length();
    size_t n = ll < rl ? ll : rl;
    int c = n ? std::memcmp(left.data(), right.data(), n) : 0;
    if (c) return c < 0 ? -1 : 1;
    if (ll == rl) return 0;
    return ll < rl ? -1 : 1;
}

// Leading blanks skipped; the shorter string is padded with blanks.
int compareNormalText(StringRef left, StringRef right) {
    const unsigned char *a = (const unsigned char *)left.data(), *ae = a + left.length();
    const unsigned char *b = (const unsigned char *)right.data(), *be = b + right.length();
    while (a < ae && *a == ' ') a++;
    while (b < be && *b == ' ') b++;
    while (a < ae && b < be) {
        if (*a != *b) return *a < *b ? -1 : 1;
        a++;
        b++;
    }
    // The rest of the longer string against blanks.
    for (; a < ae; a++)
        if (*a != ' ') return *a > ' ' ? 1 : -1;
    for (; b < be; b++)
        if (*b != ' ') return *b > ' ' ? -1 : 1;
    return 0;
}

int compareNormal(InvocationContext *ctx, StringRef left, StringRef right) {
    int c = compareNumbers(ctx, left, right);
    if (c != NOT_A_NUMBER) return c;
    if (ctx->r.exmodeActive) {
        if (ctx->dbcsRanges[0]) return compareMixedNormal(ctx, left, right);
        requireMixedOperands(ctx, left, right);
    }
    return compareNormalText(left, right);
}

// Under EXMODE both operands must be valid mixed strings.
static int compareStrictChecked(InvocationContext *ctx, StringRef left, StringRef right) {
    if (ctx->r.exmodeActive) requireMixedOperands(ctx, left, right);
    return compareStrict(left, right);
}

inline StringRef boolean(bool b) { return b ? stringOne : stringZero; }

int logicalOperand(InvocationContext *ctx, StringRef v) {
    int bit;
    if (!isBoolean(v, &bit)) raiseError(ctx, 34);
    return bit;
}

StringRef operate(InvocationContext *ctx, int op, StringRef left, StringRef right) {
    switch (op) {
    case TK_CONCAT:
    case TK_ABUT:
        return concatenate(ctx, left, right, false);
    case TK_BLANK_CONCAT:
        return concatenate(ctx, left, right, true);
    case TK_PLUS:
        return addNumbers(ctx, left, right);
    case TK_MINUS:
        return subtractNumbers(ctx, left, right);
    case TK_MULTIPLY:
        return multiplyNumbers(ctx, left, right);
    case TK_DIVIDE:
        return divideNumbers(ctx, left, right);
    case TK_INTDIV:
        return integerDivideNumbers(ctx, left, right);
    case TK_REMAINDER:
        return remainderNumbers(ctx, left, right);
    case TK_POWER:
        return powerNumbers(ctx, left, right);
    case TK_EQ:
        return boolean(compareNormal(ctx, left, right) == 0);
    case TK_NE:
        return boolean(compareNormal(ctx, left, right) != 0);
    case TK_LT:
        return boolean(compareNormal(ctx, left, right) < 0);
    case TK_LE:
        return boolean(compareNormal(ctx, left, right) <= 0);
    case TK_GT:
        return boolean(compareNormal(ctx, left, right) > 0);
    case TK_GE:
        return boolean(compareNormal(ctx, left, right) >= 0);
    case TK_STRICT_EQ:
        return boolean(compareStrictChecked(ctx, left, right) == 0);
    case TK_STRICT_NE:
        return boolean(compareStrictChecked(ctx, left, right) != 0);
    case TK_STRICT_LT:
        return boolean(compareStrictChecked(ctx, left, right) < 0);
    case TK_STRICT_LE:
        return boolean(compareStrictChecked(ctx, left, right) <= 0);
    case TK_STRICT_GT:
        return boolean(compareStrictChecked(ctx, left, right) > 0);
    case TK_STRICT_GE:
        return boolean(compareStrictChecked(ctx, left, right) >= 0);
    case TK_AND: {
        int a = logicalOperand(ctx, left), b = logicalOperand(ctx, right);
        return boolean(a & b);
    }
    case TK_OR: {
        int a = logicalOperand(ctx, left), b = logicalOperand(ctx, right);
        return boolean(a | b);
    }
    case TK_XOR: {
        int a = logicalOperand(ctx, left), b = logicalOperand(ctx, right);
        return boolean(a ^ b);
    }
    default:
        raiseError(ctx, 35);
    }
}

// An argument block for a call: the activation's spare one, else the one
// kept from an earlier call within arguments, else a new one.
inline ArgumentBlock *takeArgumentBlock(InvocationContext *ctx, bool *fromSpare) {
    ArgumentBlock *b = ctx->r.spareArgumentBlock;
    *fromSpare = b != nullptr;
    if (b) {
        ctx->r.spareArgumentBlock = nullptr;
        return b;
    }
    b = ctx->keptArgumentBlock;
    if (b) {
        ctx->keptArgumentBlock = nullptr;
        return b;
    }
    b = (ArgumentBlock *)contextAlloc(ctx, sizeof(ArgumentBlock));
    if (!b) raiseError(ctx, 5);
    return b;
}

inline void giveBackArgumentBlock(InvocationContext *ctx, ArgumentBlock *b, bool fromSpare) {
    if (fromSpare) ctx->r.spareArgumentBlock = b;
    else if (!ctx->keptArgumentBlock) ctx->keptArgumentBlock = b;
    else contextFree(ctx, b);
}

// Lower the shares that a call raised on the operand stack, without freeing:
// a value nobody else holds becomes a temporary of the expression again.
inline void lowerShares(StringRef *from, StringRef *to) {
    for (StringRef *p = from; p < to; p++)
        if (p->start && p->block->shareCount > 0) p->block->shareCount--;
}

}  // namespace

// ==== Set-up ============================================================================

void setEvaluationAreas(InvocationContext *ctx, void *operandArea, void *operatorArea, void *spareArgumentArea) {
    ctx->r.operandStackBase = operandArea;
    ctx->r.operandStackLimit = (StringRef *)operandArea + OPERAND_STACK_ENTRIES;
    ctx->r.operandStackTop = (StringRef *)operandArea;
    ctx->r.operatorStackBase = operatorArea;
    ctx->r.operatorStackLimit = (int32_t *)operatorArea + (OPERATOR_STACK_ENTRIES - 1);
    ctx->r.operatorStackTop = (int32_t *)operatorArea;
    ctx->r.spareArgumentBlock = (ArgumentBlock *)spareArgumentArea;
    ctx->r.activeArgumentBlocks = nullptr;
}

// callState of a block: the operand-stack entries shared for the call, times
// 4, plus 2 when its arguments hold no shares (temporaries and values that
// nothing can change during the call), plus 1 when the block is the
// activation's spare one.
void releaseEvaluationState(InvocationContext *ctx) {
    StringRef *base = (StringRef *)ctx->r.operandStackBase;
    ArgumentBlock *b = ctx->r.activeArgumentBlocks;
    ctx->r.activeArgumentBlocks = nullptr;
    while (b) {
        ArgumentBlock *next = b->link;
        if (b->callState & 2) {
            for (int32_t i = 0; i < b->count; i++) releaseTemp(ctx, b->args[i]);
        } else {
            for (int32_t i = 0; i < b->count; i++) stringUnshare(ctx, b->args[i]);
        }
        b->count = 0;
        if (base) lowerShares(base, base + (b->callState >> 2));
        giveBackArgumentBlock(ctx, b, b->callState & 1);
        b = next;
    }
    if (ctx->r.operandStackTop) {
        for (StringRef *p = base; p < ctx->r.operandStackTop; p++) releaseTemp(ctx, *p);
        ctx->r.operandStackTop = base;
        ctx->r.operatorStackTop = (int32_t *)ctx->r.operatorStackBase;
    }
}

// ==== Literals ===========================================================================

StringRef literalValue(InvocationContext *ctx, int32_t index) {
    const uint8_t *pool = ctx->p.mainImage.literals;
    StringBlock *table = ctx->p.literalValues;
    if (!table) {
        size_t n;
        const char *t = poolEntryText(pool, index, &n);
        return stringFromBytes(ctx, t, n);
    }
    StringBlock *b = &table[index];
    if (!b->dataStart) {
        size_t n;
        const char *t = poolEntryText(pool, index, &n);
        b->dataStart = (char *)t;
        b->dataEnd = (char *)t + n;
        b->shareCount = SHARE_STATIC;
        b->capacity = (uint32_t)n;
        b->numberState = NUMBER_UNKNOWN;  // converted on first use
    }
    return StringRef{b, b->dataStart};
}

StringRef runningLiteralCopy(InvocationContext *ctx, int32_t index) {
    size_t n;
    const char *t = poolEntryText(ctx->r.image.literals, index, &n);
    return stringFromBytes(ctx, t, n);
}

// ==== Operations ==========================================================================

bool isBoolean(StringRef value, int *bit) {
    if (value.length() != 1) return false;
    char c = *value.data();
    if (c != '0' && c != '1') return false;
    *bit = c - '0';
    return true;
}

// ---- Integer intermediates -------------------------------------------------------
//
// An integer result that only feeds the next operator of the same expression
// is kept as a number, not as text: its StringRef names the static marker
// block below and carries the value (shifted left, low bit set) in place of
// a character pointer. Such a value never leaves evaluateExpression: it is
// given text before it is returned, traced, or handed to any operation other
// than the integer path. Sharing, lowering and releasing ignore the marker
// (a static block), so the operand stack may hold it across a function call.

static StringBlock pendingIntegerBlock = staticBlockOver((char *)"", 0);

static inline bool isPending(StringRef v) { return v.block == &pendingIntegerBlock; }
static inline int64_t pendingValue(StringRef v) { return (int64_t)(intptr_t)v.start >> 1; }

// The value of an operand as a plain integer of at most maxDigits digits.
static inline bool operandInteger(StringRef v, int32_t maxDigits, int64_t *out) {
    if (isPending(v)) {
        const int64_t i = pendingValue(v), limit = digitLimit(maxDigits);
        if (i > limit || i < -limit) return false;
        *out = i;
        return true;
    }
    return integerValue(v, maxDigits, out);
}

// Integer arguments of calls and integer results of expressions from 0 to
// 999 are the shared constants: no block to make and none to release.
static inline StringRef integerText(InvocationContext *ctx, int64_t v) {
    return isSmallInteger(v) ? smallIntegerText(v) : integerResult(ctx, v);
}

static inline StringRef withText(InvocationContext *ctx, StringRef v) {
    if (isPending(v)) return integerText(ctx, pendingValue(v));
    return v;
}

// Arithmetic and numeric comparison of two values that are small integers,
// as the arithmetic's own 64-bit path would do them; false when the
// operands or the result need the general path.
static inline bool integerOperator(InvocationContext *ctx, int op, StringRef left, StringRef right, StringRef *out) {
    const int32_t digits = ctx->r.numericDigits;
    int64_t a, b;
    if (int32_t aop = arithmeticCodes.op[op & 0xFF]) {
        const int32_t fast = digits < 18 ? digits : 18;
        int64_t r;
        if (!operandInteger(left, fast, &a) || !operandInteger(right, fast, &b) || !integerOperation(ctx, aop, a, b, &r))
            return false;
        if (r < ((int64_t)1 << 61) && r > -((int64_t)1 << 61) && !tracingIntermediates(ctx))
            *out = StringRef{&pendingIntegerBlock, (char *)(intptr_t)(((uint64_t)r << 1) | 1)};
        else
            *out = integerResult(ctx, r);
        return true;
    }
    if (op < TK_EQ || op > TK_GE) return false;
    const int32_t p = digits - ctx->r.numericFuzz;
    const int32_t fast = p < 18 ? p : 18;
    if (!operandInteger(left, fast, &a) || !operandInteger(right, fast, &b)) return false;
    bool t;
    switch (op) {
    case TK_EQ: t = a == b; break;
    case TK_NE: t = a != b; break;
    case TK_LT: t = a < b; break;
    case TK_LE: t = a <= b; break;
    case TK_GT: t = a > b; break;
    default: t = a >= b; break;
    }
    *out = boolean(t);
    return true;
}

static StringRef finishOperator(InvocationContext *ctx, StringRef r, StringRef left, StringRef right) {
    if (tracingIntermediates(ctx)) traceIntermediate(ctx, ">O>", r);
    // A concatenation may answer its left operand, grown.
    if (left.block != r.block) releaseTemp(ctx, left);
    releaseTemp(ctx, right);
    return r;
}

// The general path, apart so that the integer path keeps its operands in
// registers.
[[gnu::noinline]] static StringRef generalOperator(InvocationContext *ctx, int op, StringRef left, StringRef right) {
    StringRef a = withText(ctx, left), b = withText(ctx, right);
    return finishOperator(ctx, operate(ctx, op, a, b), a, b);
}

StringRef applyOperator(InvocationContext *ctx, int op, StringRef left, StringRef right) {
    StringRef r;
    if (!integerOperator(ctx, op, left, right, &r)) return generalOperator(ctx, op, left, right);
    return finishOperator(ctx, r, left, right);
}

static StringRef callFunctionInParentheses(InvocationContext *ctx, const uint8_t *nameCell, const uint8_t *refCell,
                                           bool symbolName, int32_t callType);
static StringRef labelCallTerm(InvocationContext *ctx, const uint8_t *nameCell, const uint8_t *refCell,
                               bool symbolName);

[[gnu::noinline]] static void raiseRecordedCallError(InvocationContext *ctx, StringRef result);

// The most arguments a call of a computing built-in takes without an
// argument block.
constexpr int32_t PLAIN_CALL_ARGUMENTS = 4;

// An argument at cell that an integer plan serves, ended by a comma or the
// closing parenthesis: its value (noValue for any other argument) and the
// cell after it. A value that needs a block of its own is pushed on the
// operand stack.
struct PlannedArgument {
    StringRef value;
    const uint8_t *end;
};

[[gnu::noinline]] static PlannedArgument planArgument(InvocationContext *ctx, const uint8_t *cell) {
    const uint8_t *here = ctx->r.currentCell;
    ctx->r.currentCell = cell;
    int64_t r;
    bool comparison;
    const bool planned = evaluateIntegerPlan(ctx, &r, &comparison);
    const uint8_t *end = ctx->r.currentCell;
    ctx->r.currentCell = here;
    const int next = cellCodeAt(end);
    PlannedArgument a = {noValue, end};
    if (!planned || (next != TK_COMMA && next != TK_RPAREN)) return a;
    if (comparison) {
        a.value = boolean(r != 0);
    } else if (isSmallInteger(r)) {
        a.value = smallIntegerText(r);
    } else if (ctx->r.operandStackTop < (StringRef *)ctx->r.operandStackLimit) {
        a.value = integerResult(ctx, r);
        setRef(ctx->r.operandStackTop++, a.value);
    }
    return a;
}

// The arguments of a call (cell at its opening parenthesis) when all are
// simple variables with a value here, literals already made, omitted, or
// (with plans set) expressions an integer plan serves, at most
// PLAIN_CALL_ARGUMENTS positions, and intermediates are not traced: the
// cell after the closing parenthesis, with the values in args and the count
// of positions up to the last one given. A plan's value that needs a block
// of its own is pushed on the operand stack as well, which lets it go if
// the call raises an error. Null, with nothing left changed, for any other
// list.
template <bool plans>
[[gnu::always_inline]] static inline const uint8_t *plainArguments(InvocationContext *ctx, const uint8_t *cell,
                                                                   StringRef *args, int32_t *countOut) {
    if (cellCodeAt(cell) == TK_LPAREN) cell += CELL_BYTES;
    const StringBlock *literals = ctx->p.literalValues;
    if (tracingIntermediates(ctx) || !literals) return nullptr;
    [[maybe_unused]] StringRef *const top = ctx->r.operandStackTop;
    int32_t positions = 0, count = 0;
    for (;;) {
        int code = cellCodeAt(cell);
        if (code == TK_RPAREN) break;
        if (positions == PLAIN_CALL_ARGUMENTS) goto fail;
        if (code == TK_COMMA) {
            args[positions++] = noValue;
            cell += CELL_BYTES;
            continue;
        }
        const int next = cellCodeAt(cell + CELL_BYTES);
        if (next != TK_COMMA && next != TK_RPAREN) {
            if constexpr (plans) {
                const PlannedArgument a = planArgument(ctx, cell);
                if (!a.value.start) goto fail;
                setRef(&args[positions++], a.value);
                count = positions;
                cell = a.end + (cellCodeAt(a.end) == TK_COMMA ? CELL_BYTES : 0);
                continue;
            }
            goto fail;
        }
        StringRef v;
        if (code == TK_SYMBOL) {
            const VariableEntry *e = &ctx->p.variableSlots[cellValueAt(cell)];
            if (e->setLevel != ctx->r.procedureLevel) goto fail;
            v = e->value;
        } else if (code == TK_STRING || code == TK_NUMBER || code == TK_CONSTANT || code == TK_PERIOD) {
            const StringBlock *b = &literals[cellValueAt(cell)];
            v = b->dataStart ? StringRef{(StringBlock *)b, b->dataStart} : literalValue(ctx, cellValueAt(cell));
        } else {
            goto fail;
        }
        if (!v.start) goto fail;
        setRef(&args[positions++], v);
        count = positions;
        cell += next == TK_COMMA ? 2 * CELL_BYTES : CELL_BYTES;
    }
    *countOut = count;
    return cell + CELL_BYTES;
fail:
    // The blocks of plans' values made so far go again.
    if constexpr (plans)
        while (ctx->r.operandStackTop > top) releaseTemp(ctx, *--ctx->r.operandStackTop);
    return nullptr;
}

// A call of a built-in that only computes whose arguments plainArguments
// takes. Such arguments are not shared, and the handler runs no code, so
// they need no argument block: a temporary among them is on the operand
// stack, which lets it go when the handler raises an error. False, with
// nothing done, for any other list.
[[gnu::always_inline]] static inline bool callBuiltinOnPlainArguments(InvocationContext *ctx, int32_t target,
                                                                      StringRef *out) {
    StringRef args[PLAIN_CALL_ARGUMENTS];
    int32_t count;
    StringRef *const top = ctx->r.operandStackTop;
    const uint8_t *after = plainArguments<true>(ctx, ctx->r.currentCell, args, &count);
    if (!after) return false;
    ctx->r.currentCell = after;
    StringRef result = noValue;
    dispatchBuiltin(ctx, target, count, args, &result);
    // A result that is a view into a temporary's block keeps that block.
    for (StringRef *p = ctx->r.operandStackTop; p > top;) {
        --p;
        if (p->block != result.block) releaseTemp(ctx, *p);
    }
    ctx->r.operandStackTop = top;
    if (ctx->errorNumber != 0) raiseRecordedCallError(ctx, result);
    *out = result;
    return true;
}

// A function call term (TK_CALL_SYMBOL or TK_CALL_STRING at cell): its own
// routine, so that a call costs none of the other terms' set-up.
[[gnu::noinline]] static StringRef functionCallTerm(InvocationContext *ctx, const uint8_t *cell, int code) {
    const uint8_t *nameCell = cell + CELL_BYTES;
    int nc = cellCodeAt(nameCell);
    if (nc >= TK_HEXSTRING && nc <= TK_BINSTRING_BYNAME) nameCell += CELL_BYTES;
    const uint8_t *refCell = nameCell + CELL_BYTES;
    ctx->r.currentCell = refCell + CELL_BYTES;
    const int refCode = cellCodeAt(refCell);
    if (refCode == REF_LABEL) return labelCallTerm(ctx, nameCell, refCell, code == TK_CALL_SYMBOL);
    const int32_t target = cellValueAt(refCell);
    StringRef r;
    if (refCode != REF_BUILTIN || (uint32_t)target >= (uint32_t)(BUILTIN_COUNT + EXTENDED_BUILTIN_COUNT) ||
        !builtinComputesOnly.rows[target] || !callBuiltinOnPlainArguments(ctx, target, &r))
        r = callFunctionInParentheses(ctx, nameCell, refCell, code == TK_CALL_SYMBOL, CALLTYPE_FUNCTION);
    if (!r.start) raiseError(ctx, 44);
    if (tracingIntermediates(ctx)) traceIntermediate(ctx, ">F>", r);
    return r;
}

StringRef evaluateTerm(InvocationContext *ctx) {
    const uint8_t *cell = ctx->r.currentCell;
    int code = cellCodeAt(cell);
    switch (code) {
    case TK_SYMBOL: {
        // The common case inline: a simple variable with a value here.
        const VariableEntry *e = &ctx->p.variableSlots[cellValueAt(cell)];
        if (e->setLevel == ctx->r.procedureLevel && !tracingIntermediates(ctx)) {
            ctx->r.currentCell = cell + CELL_BYTES;
            return e->value;
        }
        bool had;
        return fetchVariable(ctx, &had);
    }
    case TK_STEM:
    case TK_STEM_BYNAME:
    case TK_SYMBOL_BYNAME:
    case TK_COMPOUND:
    case TK_COMPOUND_BYNAME: {
        bool had;
        return fetchVariable(ctx, &had);
    }
    case TK_NUMBER:
    case TK_CONSTANT:
    case TK_PERIOD:
    case TK_STRING: {
        ctx->r.currentCell = cell + CELL_BYTES;
        StringRef v = literalValue(ctx, cellValueAt(cell));
        if (tracingIntermediates(ctx)) traceIntermediate(ctx, ">L>", v);
        return v;
    }
    case TK_HEXSTRING:
    case TK_BINSTRING: {
        ctx->r.currentCell = cell + 2 * CELL_BYTES;
        StringRef v = literalValue(ctx, cellValueAt(cell + CELL_BYTES));
        if (tracingIntermediates(ctx)) traceIntermediate(ctx, ">L>", v);
        return v;
    }
    case TK_NUMBER_BYNAME:
    case TK_CONSTANT_BYNAME:
    case TK_STRING_BYNAME: {
        ctx->r.currentCell = cell + CELL_BYTES;
        StringRef v = runningLiteralCopy(ctx, cellValueAt(cell));
        if (tracingIntermediates(ctx)) traceIntermediate(ctx, ">L>", v);
        return v;
    }
    case TK_HEXSTRING_BYNAME:
    case TK_BINSTRING_BYNAME: {
        ctx->r.currentCell = cell + 2 * CELL_BYTES;
        StringRef v = runningLiteralCopy(ctx, cellValueAt(cell + CELL_BYTES));
        if (tracingIntermediates(ctx)) traceIntermediate(ctx, ">L>", v);
        return v;
    }
    case TK_LPAREN: {
        const uint8_t *next = cell + CELL_BYTES;
        if (cellCodeAt(next) == TK_RPAREN) raiseError(ctx, 35);
        ctx->r.currentCell = next;
        StringRef v = evaluateExpression(ctx, false);
        const uint8_t *close = ctx->r.currentCell;
        int c = cellCodeAt(close);
        if (c == TK_ERROR) raiseDeferred(ctx, close);
        if (c != TK_RPAREN) raiseError(ctx, 36);
        ctx->r.currentCell = close + CELL_BYTES;
        return v;
    }
    case TK_PLUS:
    case TK_MINUS:
    case TK_NOT: {
        // A run of prefix operators is applied innermost first by walking
        // back over its cells, so any number of them needs no C stack.
        const uint8_t *last = cell;
        for (;;) {
            int c = cellCodeAt(last + CELL_BYTES);
            if (c != TK_PLUS && c != TK_MINUS && c != TK_NOT) break;
            last += CELL_BYTES;
        }
        ctx->r.currentCell = last + CELL_BYTES;
        StringRef t = evaluateTerm(ctx);
        if (!t.start) raiseError(ctx, 35);
        for (const uint8_t *op = last;; op -= CELL_BYTES) {
            int c = cellCodeAt(op);
            StringRef r;
            if (c == TK_NOT) {
                int bit;
                if (!isBoolean(t, &bit)) {
                    releaseTemp(ctx, t);
                    raiseError(ctx, 34);
                }
                r = bit ? stringZero : stringOne;
            } else {
                r = c == TK_PLUS ? prefixPlus(ctx, t) : prefixMinus(ctx, t);
            }
            if (tracingIntermediates(ctx)) traceIntermediate(ctx, ">P>", r);
            releaseTemp(ctx, t);
            t = r;
            if (op == cell) break;
        }
        return t;
    }
    case TK_CALL_SYMBOL:
    case TK_CALL_STRING:
        return functionCallTerm(ctx, cell, code);
    case TK_ERROR:
        raiseDeferred(ctx, cell);
    case TK_INVALID:
    case TK_INVALID_BYNAME:
        raiseError(ctx, 13);
    default:
        if (code >= TK_FENCE && code <= TK_LPAREN) raiseError(ctx, 35);
        return noValue;
    }
}

// The commonest terms inline (a simple variable with a value here, a
// literal already made), everything else through evaluateTerm.
static inline StringRef nextTerm(InvocationContext *ctx) {
    const uint8_t *cell = ctx->r.currentCell;
    const int code = cellCodeAt(cell);
    if (!tracingIntermediates(ctx)) {
        if (code == TK_SYMBOL) {
            const VariableEntry *e = &ctx->p.variableSlots[cellValueAt(cell)];
            if (e->setLevel == ctx->r.procedureLevel) {
                ctx->r.currentCell = cell + CELL_BYTES;
                return e->value;
            }
        } else if (code == TK_NUMBER && ctx->p.literalValues) {
            StringBlock *b = &ctx->p.literalValues[cellValueAt(cell)];
            if (b->dataStart) {
                ctx->r.currentCell = cell + CELL_BYTES;
                return StringRef{b, b->dataStart};
            }
        }
    }
    if (code == TK_CALL_SYMBOL) return functionCallTerm(ctx, cell, code);
    return evaluateTerm(ctx);
}

static StringRef evaluateOperators(InvocationContext *ctx, bool argumentList);

StringRef evaluateExpression(InvocationContext *ctx, bool argumentList) {
    {
        const uint8_t *start = ctx->r.currentCell;
        int64_t r;
        bool comparison;
        if (evaluateIntegerPlan(ctx, &r, &comparison)) {
            // A comma outside an argument list is left to the evaluation below.
            if (argumentList || cellCodeAt(ctx->r.currentCell) != TK_COMMA)
                return comparison ? boolean(r != 0) : integerResult(ctx, r);
            ctx->r.currentCell = start;
        }
    }
    return evaluateOperators(ctx, argumentList);
}

// The evaluation by the operator and operand stacks; with a fence given,
// from the state of the loop after a term (value) on: the fence at `fence`,
// the operators and operands before the term on the stacks.
static StringRef evaluateOperatorsFrom(InvocationContext *ctx, bool argumentList, int32_t *fence, StringRef value) {
    if (!fence) {
        ensureAreas(ctx);
        fence = ctx->r.operatorStackTop;
        if (fence >= (int32_t *)ctx->r.operatorStackLimit) raiseError(ctx, 39);
        *fence = TK_FENCE;
        ctx->r.operatorStackTop = fence + 1;
        value = nextTerm(ctx);
    }
    int code = cellCodeAt(ctx->r.currentCell);
    while (isBinaryOperator(code)) {
        if (!value.start) raiseError(ctx, 35);
        uint8_t prio = priorityOf(code);
        int32_t *top = ctx->r.operatorStackTop;
        while (priorityOf(top[-1]) >= prio) {
            int op = *--top;
            StringRef left = *--ctx->r.operandStackTop;
            ctx->r.operatorStackTop = top;
            value = applyOperator(ctx, op, left, value);
        }
        if (top >= (int32_t *)ctx->r.operatorStackLimit) raiseError(ctx, 39);
        setRef(ctx->r.operandStackTop++, value);
        *top = code;
        ctx->r.operatorStackTop = top + 1;
        ctx->r.currentCell += CELL_BYTES;
        value = nextTerm(ctx);
        code = cellCodeAt(ctx->r.currentCell);
    }
    if (code == TK_COMMA && !argumentList) raiseError(ctx, 37);
    // "\" is only a prefix operator: after a complete term it is misplaced.
    if (code == TK_NOT) raiseError(ctx, 35);
    int32_t *top = ctx->r.operatorStackTop;
    while (top - 1 > fence) {
        if (!value.start) raiseError(ctx, 35);
        int op = *--top;
        StringRef left = *--ctx->r.operandStackTop;
        ctx->r.operatorStackTop = top;
        value = applyOperator(ctx, op, left, value);
    }
    ctx->r.operatorStackTop = fence;
    if (!value.start) return emptyString;
    return withText(ctx, value);
}

static inline StringRef evaluateOperators(InvocationContext *ctx, bool argumentList) {
    return evaluateOperatorsFrom(ctx, argumentList, nullptr, noValue);
}

// A value whose block remembers it as a whole number of at most maxDigits
// digits (integerValue's commonest case).
[[gnu::always_inline]] static inline bool recordedWithin(StringRef v, int32_t maxDigits) {
    const StringBlock *b = v.block;
    return v.start && b->numberState == NUMBER_INTEGER && v.start == b->dataStart &&
           b->numberLength == (uint32_t)(b->dataEnd - v.start) && b->numberCount <= maxDigits;
}

// An expression that ends a clause and starts with a call of a function by
// its symbol (cell first), while intermediates are not traced: the steps of
// the operator loop for a call alone or "call op term" taken in order
// without its general tests, with the first call's value on the operand
// stack during the rest as there. Anything else (another operator after the
// term, tracing switched on by a call, no value) goes on in the loop from
// the same state. (No integer plan starts with a call, so none is looked
// for.)
[[gnu::noinline]] static StringRef callOperation(InvocationContext *ctx, const uint8_t *first) {
    ensureAreas(ctx);
    int32_t *fence = ctx->r.operatorStackTop;
    // Without room for the fence and one operator the loop reports error 39
    // where it runs out.
    if (fence + 1 >= (int32_t *)ctx->r.operatorStackLimit) return evaluateOperators(ctx, false);
    *fence = TK_FENCE;
    ctx->r.operatorStackTop = fence + 1;
    StringRef value = functionCallTerm(ctx, first, TK_CALL_SYMBOL);
    const uint8_t *opCell = ctx->r.currentCell;
    const int op = cellCodeAt(opCell);
    if (!isBinaryOperator(op) || tracingIntermediates(ctx)) {
        // The call alone is the value (the loop would only check the end).
        if (isBinaryOperator(op) || op == TK_COMMA || op == TK_NOT)
            return evaluateOperatorsFrom(ctx, false, fence, value);
        ctx->r.operatorStackTop = fence;
        return value;
    }
    setRef(ctx->r.operandStackTop++, value);
    fence[1] = op;
    ctx->r.operatorStackTop = fence + 2;
    ctx->r.currentCell = opCell + CELL_BYTES;
    const StringRef right = nextTerm(ctx);
    const int code = cellCodeAt(ctx->r.currentCell);
    if (!right.start || isBinaryOperator(code) || code == TK_COMMA || code == TK_NOT || tracingIntermediates(ctx))
        return evaluateOperatorsFrom(ctx, false, fence, right);
    // An operation other than arithmetic: the loop's end.
    const int32_t aop = arithmeticCodes.op[op];
    if (!aop) return evaluateOperatorsFrom(ctx, false, fence, right);
    const StringRef left = *--ctx->r.operandStackTop;
    ctx->r.operatorStackTop = fence + 1;
    // applyOperator's integer path, the result made as the loop makes it.
    const int32_t digits = ctx->r.numericDigits, fast = digits < 18 ? digits : 18;
    // (Values whose address is taken only on the way through memory, so that
    // the others stay in registers.)
    int64_t a, b, r;
    StringRef result;
    bool integer = true;
    if (recordedWithin(left, fast) && recordedWithin(right, fast)) {
        a = left.block->numberMantissa;
        b = right.block->numberMantissa;
    } else {
        int64_t x, y;
        integer = integerValue(left, fast, &x) && integerValue(right, fast, &y);
        a = x;
        b = y;
    }
    if (integer) {
        // Sums, differences and products of operands of at most 18 digits
        // here, as integerOperation makes them; other operations there.
        if (aop == ARITH_ADD) {
            integer = fitsDigits(ctx, r = a + b);
        } else if (aop == ARITH_SUBTRACT) {
            integer = fitsDigits(ctx, r = a - b);
        } else if (aop == ARITH_MULTIPLY) {
            integer = !__builtin_mul_overflow(a, b, &r) && fitsDigits(ctx, r);
        } else {
            int64_t q;
            integer = integerOperation(ctx, aop, a, b, &q);
            r = q;
        }
    }
    if (integer) {
        if (r < ((int64_t)1 << 61) && r > -((int64_t)1 << 61)) {
            releaseTemp(ctx, left);
            releaseTemp(ctx, right);
            result = integerText(ctx, r);
        } else {
            result = integerResult(ctx, r);
            releaseTemp(ctx, left);
            releaseTemp(ctx, right);
        }
    } else {
        result = generalOperator(ctx, op, left, right);
    }
    ctx->r.operatorStackTop = fence;
    if (!result.start) return emptyString;
    return result;
}

// Whether the expression from cell to the end of the clause is a run of
// terms joined by operators that bind at least as tightly as concatenation
// (outside parentheses and argument lists), with no call of TRACE(), so
// that "x || rest" is x followed by the value of rest: TAIL_CALL when rest
// is one function call, TAIL_TERMS for any other such run, 0 otherwise.
// Only cells whose layout is known here are stepped over; anything else
// answers 0.
enum : uint8_t { TAIL_TERMS = 1, TAIL_CALL = 2 };

static uint8_t concatenationTail(const uint8_t *cell) {
    static const int32_t traceRow = findBuiltin("TRACE", 5);
    const int firstCode = cellCodeAt(cell);
    int depth = 0;
    bool term = false;  // a complete term ends just before cell
    bool operators = false;  // an operator outside parentheses seen
    for (;;) {
        int c = cellCodeAt(cell);
        if (isVariableReferenceCode(c)) {
            cell = skipVariableReference(cell);
            term = true;
            continue;
        }
        switch (c) {
        case TK_NUMBER: case TK_NUMBER_BYNAME: case TK_CONSTANT: case TK_CONSTANT_BYNAME:
        case TK_PERIOD: case TK_STRING: case TK_STRING_BYNAME:
            cell += CELL_BYTES;
            term = true;
            continue;
        case TK_HEXSTRING: case TK_HEXSTRING_BYNAME: case TK_BINSTRING: case TK_BINSTRING_BYNAME:
            cell += 2 * CELL_BYTES;
            term = true;
            continue;
        case TK_CALL_SYMBOL: case TK_CALL_STRING: {
            const uint8_t *nameCell = cell + CELL_BYTES;
            int nc = cellCodeAt(nameCell);
            if (nc >= TK_HEXSTRING && nc <= TK_BINSTRING_BYNAME) nameCell += CELL_BYTES;
            const uint8_t *refCell = nameCell + CELL_BYTES;
            if (cellCodeAt(refCell) == REF_BUILTIN && cellValueAt(refCell) == traceRow) return 0;
            cell = refCell + CELL_BYTES;
            if (cellCodeAt(cell) != TK_LPAREN) return 0;
            term = false;
            continue;
        }
        case TK_LPAREN:
            depth++;
            term = false;
            cell += CELL_BYTES;
            continue;
        case TK_RPAREN:
            if (depth == 0) return 0;
            depth--;
            term = true;
            cell += CELL_BYTES;
            continue;
        case TK_COMMA:
            if (depth == 0) return 0;
            term = false;
            cell += CELL_BYTES;
            continue;
        case TK_NOT:
            term = false;
            cell += CELL_BYTES;
            continue;
        default:
            break;
        }
        if (isBinaryOperator(c)) {
            if (depth == 0 && priorityOf(c) < priorityOf(TK_CONCAT)) return 0;
            if (depth == 0) operators = true;
            term = false;
            cell += CELL_BYTES;
            continue;
        }
        // The next clause begins: a keyword or a clause head.
        bool clauseHead = (c >= KW_DO && c <= KW_LAST) || (c >= CL_ASSIGN && c != TK_ERROR);
        if (depth != 0 || !term || !clauseHead) return 0;
        return !operators && (firstCode == TK_CALL_SYMBOL || firstCode == TK_CALL_STRING) ? TAIL_CALL : TAIL_TERMS;
    }
}

// A call of SUBSTR, LEFT or RIGHT (call term at cell) whose arguments
// plainArguments takes: the call made as functionCallTerm makes it, its
// value given as the slice it takes instead of a new string, and the cell
// after the call; null, with nothing done, for any other call.
static inline const uint8_t *callSlice(InvocationContext *ctx, const uint8_t *cell, TextSlice *t) {
    const uint8_t *nameCell = cell + CELL_BYTES;
    int nc = cellCodeAt(nameCell);
    if (nc >= TK_HEXSTRING && nc <= TK_BINSTRING_BYNAME) nameCell += CELL_BYTES;
    const uint8_t *refCell = nameCell + CELL_BYTES;
    const int32_t row = cellValueAt(refCell);
    if (cellCodeAt(refCell) != REF_BUILTIN || !isSliceRow(row)) return nullptr;
    StringRef args[PLAIN_CALL_ARGUMENTS];
    int32_t count;
    const uint8_t *after = plainArguments<true>(ctx, refCell + CELL_BYTES, args, &count);
    if (!after) return nullptr;
    ctx->r.currentCell = after;
    const BuiltinRow &entry = builtinTable[row];  // a row of the standard table
    if (count < entry.minArgs || count > entry.maxArgs) builtinCountError(ctx);
    sliceOfCall(ctx, row, count, args, t);
    if (ctx->errorNumber != 0) raiseRecordedCallError(ctx, noValue);
    return after;
}

// The most pieces an append writes straight into its target.
constexpr int APPEND_PIECES = 4;

// The text an append adds: its pieces in order, each after a blank where
// blank says so.
struct AppendPieces {
    TextSlice piece[APPEND_PIECES];
    bool blank[APPEND_PIECES];
    int count;
};

// The rest of "x = x op rest" (cell at its first term) when it is a run of
// at most APPEND_PIECES pieces joined by concatenations and ended by the
// clause, each piece a simple variable with a value here, a literal already
// made, or a call that callSlice makes: the pieces (values of plans among
// the calls' arguments wait on the operand stack) and the cell after the
// run. None of it runs any code, so x is as it was. Null, with nothing left
// changed, for any other rest.
[[gnu::noinline]] static const uint8_t *appendedPieces(InvocationContext *ctx, const uint8_t *cell, int op,
                                                       AppendPieces *out) {
    StringRef *const top = ctx->r.operandStackTop;
    const StringBlock *literals = ctx->p.literalValues;
    if (!literals) return nullptr;
    int n = 0;
    for (;;) {
        if (n == APPEND_PIECES) goto fail;
        out->blank[n] = op == TK_BLANK_CONCAT;
        {
            const int code = cellCodeAt(cell);
            if (code == TK_CALL_SYMBOL || code == TK_CALL_STRING) {
                cell = callSlice(ctx, cell, &out->piece[n]);
                if (!cell) goto fail;
            } else {
                StringRef v = noValue;
                if (code == TK_SYMBOL) {
                    const VariableEntry *e = &ctx->p.variableSlots[cellValueAt(cell)];
                    if (e->setLevel == ctx->r.procedureLevel) v = e->value;
                } else if (code == TK_STRING || code == TK_NUMBER || code == TK_CONSTANT || code == TK_PERIOD) {
                    const StringBlock *b = &literals[cellValueAt(cell)];
                    v = b->dataStart ? StringRef{(StringBlock *)b, b->dataStart} : literalValue(ctx, cellValueAt(cell));
                }
                if (!v.start) goto fail;
                out->piece[n] = TextSlice{v.data(), v.length(), 0, 0, ' '};
                cell += CELL_BYTES;
            }
        }
        n++;
        op = cellCodeAt(cell);
        if (op != TK_CONCAT && op != TK_ABUT && op != TK_BLANK_CONCAT) break;
        cell += CELL_BYTES;
    }
    if (isBinaryOperator(op) || op == TK_NOT || op == TK_COMMA || op == TK_RPAREN || op == TK_ERROR) goto fail;
    out->count = n;
    return cell;
fail:
    while (ctx->r.operandStackTop > top) releaseTemp(ctx, *--ctx->r.operandStackTop);
    return nullptr;
}

static inline void writeSlice(char *p, const TextSlice &t) {
    if (t.before) std::memset(p, t.pad, t.before);
    copyBytes(p + t.before, t.from, t.n);
    if (t.after) std::memset(p + t.before + t.n, t.pad, t.after);
}

// Write the pieces from p on.
static inline void writePieces(char *p, const AppendPieces &a) {
    for (int i = 0; i < a.count; i++) {
        if (a.blank[i]) *p++ = ' ';
        writeSlice(p, a.piece[i]);
        p += a.piece[i].before + a.piece[i].n + a.piece[i].after;
    }
}

bool appendAssignment(InvocationContext *ctx) {
    const uint8_t *target = ctx->r.currentCell;
    const uint8_t *first = target + CELL_BYTES;
    if (cellCodeAt(target) != TK_SYMBOL || cellCodeAt(first) != TK_SYMBOL ||
        cellValueAt(first) != cellValueAt(target))
        return false;
    int op = cellCodeAt(first + CELL_BYTES);
    if (op != TK_CONCAT && op != TK_ABUT && op != TK_BLANK_CONCAT) return false;
    const uint8_t *term = first + 2 * CELL_BYTES;
    int tc = cellCodeAt(term);
    const uint8_t *after = term + CELL_BYTES;
    int ac = cellCodeAt(after);
    if (tracingResults(ctx) || ctx->r.exmodeActive) return false;
    VariableEntry *e = &ctx->p.variableSlots[cellValueAt(target)];
    int16_t level = (int16_t)ctx->r.procedureLevel;
    StringRef v = e->value;
    if (e->setLevel != level || !v.start) return false;
    StringBlock *b = v.block;
    // Only a block that x alone holds may grow under it.
    if (b->shareCount != 1 || b->dataStart != (char *)(b + 1)) return false;
    StringRef r = noValue;
    const bool single = tc != TK_CALL_SYMBOL && tc != TK_CALL_STRING &&
                        !(isBinaryOperator(ac) || ac == TK_COMMA || ac == TK_NOT || ac == TK_RPAREN || ac == TK_ERROR);
    if (single && tc == TK_SYMBOL) {
        const VariableEntry *w = &ctx->p.variableSlots[cellValueAt(term)];
        if (w->setLevel == level && w->value.start) r = w->value;
    } else if (single && (tc == TK_STRING || tc == TK_NUMBER || tc == TK_CONSTANT || tc == TK_PERIOD)) {
        r = literalValue(ctx, cellValueAt(term));
    }
    AppendPieces pieces;
    bool direct = false;
    uint8_t tail = 0;
    StringRef *const stackTop = ctx->r.operandStackTop;
    if (!r.start) {
        // x = x || rest: rest is evaluated on its own, with x's value on the
        // operand stack as the left operand would be, so that calls in rest
        // keep it alive. x grows in place only if rest left it as it was.
        if (ctx->r.operandStackTop >= (StringRef *)ctx->r.operandStackLimit) return false;
        // Pieces that run no code are written straight into x.
        const uint8_t *end = appendedPieces(ctx, term, op, &pieces);
        if (end) {
            direct = true;
            after = end;
        } else {
            tail = rememberedCellTest(ctx, term, concatenationTail);
            if (!tail) return false;
        }
    }
    if (!r.start && !direct) {
        const char *end = b->dataEnd;
        *ctx->r.operandStackTop++ = v;
        ctx->r.currentCell = term;
        // One call is its own value (the evaluator would only wrap it).
        if (tail == TAIL_CALL && ctx->r.operatorStackTop < (int32_t *)ctx->r.operatorStackLimit)
            r = functionCallTerm(ctx, term, tc);
        else
            r = evaluateExpression(ctx, false);
        after = ctx->r.currentCell;
        ac = cellCodeAt(after);
        if (ac == TK_RPAREN || ac == TK_COMMA) raiseError(ctx, 37);
        if (ac == TK_ERROR) raiseDeferred(ctx, after);
        --ctx->r.operandStackTop;
        e = &ctx->p.variableSlots[cellValueAt(target)];
        level = (int16_t)ctx->r.procedureLevel;
        if (e->setLevel != level || e->value.block != b || e->value.start != v.start || b->dataEnd != end ||
            b->shareCount != 1 || tracingResults(ctx)) {
            StringRef g = concatenate(ctx, v, r, op == TK_BLANK_CONCAT);
            if (g.block != v.block) releaseTemp(ctx, v);
            releaseTemp(ctx, r);
            if (tracingResults(ctx)) traceIntermediate(ctx, ">>>", g);
            ctx->r.currentCell = target;
            assignVariable(ctx, g);
            releaseTemp(ctx, g);
            ctx->r.currentCell = after;
            return true;
        }
    }
    if (!direct) {
        pieces.count = 1;
        pieces.blank[0] = op == TK_BLANK_CONCAT;
        pieces.piece[0] = TextSlice{r.data(), r.length(), 0, 0, ' '};
    }
    size_t ll = v.length(), add = 0;
    for (int i = 0; i < pieces.count; i++)
        add += pieces.blank[i] + pieces.piece[i].before + pieces.piece[i].n + pieces.piece[i].after;
    size_t room = (size_t)(b->dataStart + b->capacity - b->dataEnd);
    if (room >= add) {
        // The text added may be x's own: it ends where the new text starts.
        if (pieces.count == 1 && !pieces.blank[0]) writeSlice(b->dataEnd, pieces.piece[0]);
        else writePieces(b->dataEnd, pieces);
        b->dataEnd += add;
        stringTextChanged(b);
    } else {
        size_t n = ll + add;
        size_t limit = (size_t)UINT32_MAX - 128;
        size_t cap = n <= limit / 2 ? n + n / 2 + 16 : n;
        StringRef g = stringAlloc(ctx, cap);
        g.block->dataEnd = g.block->dataStart + n;
        std::memcpy(g.start, v.data(), ll);
        writePieces(g.start + ll, pieces);
        // Before the store: when the term is x itself, the store frees it.
        releaseTemp(ctx, r);
        while (ctx->r.operandStackTop > stackTop) releaseTemp(ctx, *--ctx->r.operandStackTop);
        storeValue(ctx, &e->value, g);
        ctx->r.currentCell = after;
        return true;
    }
    releaseTemp(ctx, r);
    while (ctx->r.operandStackTop > stackTop) releaseTemp(ctx, *--ctx->r.operandStackTop);
    ctx->r.currentCell = after;
    return true;
}

// The value of a term that is one simple variable with a value here or one
// literal; noValue for any other term.
static inline StringRef plainTermValue(InvocationContext *ctx, const uint8_t *cell, int code) {
    if (code == TK_SYMBOL) {
        const VariableEntry *e = &ctx->p.variableSlots[cellValueAt(cell)];
        return e->setLevel == ctx->r.procedureLevel ? e->value : noValue;
    }
    if (code == TK_STRING || code == TK_NUMBER || code == TK_CONSTANT || code == TK_PERIOD)
        return literalValue(ctx, cellValueAt(cell));
    return noValue;
}

StringRef evaluateClauseExpression(InvocationContext *ctx) {
    StringRef v = noValue;
    const uint8_t *first = ctx->r.currentCell;
    const int code = cellCodeAt(first);
    if (code == TK_CALL_SYMBOL && !tracingIntermediates(ctx)) {
        v = callOperation(ctx, first);
    } else {
        // One simple variable with a value here or one literal, alone: the
        // clause ends after it, so there is nothing to check, and nothing to
        // trace unless results are.
        const int next = cellCodeAt(first + CELL_BYTES);
        if ((next < 60 || next > TK_CALL_STRING) && next != TK_COMMA && next != TK_RPAREN && next != TK_ERROR &&
            !tracingIntermediates(ctx)) {
            v = plainTermValue(ctx, first, code);
            if (v.start) {
                ctx->r.currentCell = first + CELL_BYTES;
                if (!tracingResults(ctx)) return v;
            }
        }
    }
    if (!v.start) v = evaluateExpression(ctx, false);
    const uint8_t *cell = ctx->r.currentCell;
    const int end = cellCodeAt(cell);
    if (end == TK_RPAREN || end == TK_COMMA) raiseError(ctx, 37);
    if (end == TK_ERROR) raiseDeferred(ctx, cell);
    if (tracingResults(ctx)) traceIntermediate(ctx, ">>>", v);
    return v;
}

// ==== Function calls ===========================================================================

// An error recorded while a function ran, but not raised through to its
// call: an incorrect call, except that running out of memory stays error 5.
[[gnu::noinline]] static void raiseRecordedCallError(InvocationContext *ctx, StringRef result) {
    int recorded = ctx->errorNumber;
    releaseTemp(ctx, result);
    ctx->errorNumber = 0;
    raiseError(ctx, recorded == 5 ? 5 : 40);
}

// An argument that is one simple variable with a value here or one literal,
// ended by a comma or the closing parenthesis, without the evaluator (its
// value is the same); noValue for every other argument.
static inline StringRef simpleArgument(InvocationContext *ctx, const uint8_t *cell, int code, bool parenthesised) {
    const int next = cellCodeAt(cell + CELL_BYTES);
    if (next != TK_COMMA && (next != TK_RPAREN || !parenthesised)) return noValue;
    if (tracingIntermediates(ctx)) return noValue;
    StringRef v = plainTermValue(ctx, cell, code);
    if (v.start) ctx->r.currentCell = cell + CELL_BYTES;
    return v;
}

// The value of an integer plan's result.
static inline StringRef planValue(InvocationContext *ctx, int64_t r, bool comparison) {
    return comparison ? boolean(r != 0) : integerText(ctx, r);
}

// The value of the argument at currentCell (cell, of that code): a simple
// value, an integer plan's result, else the evaluator's.
[[gnu::always_inline]] static inline StringRef argumentValue(InvocationContext *ctx, const uint8_t *cell, int code,
                                                             bool parenthesised) {
    StringRef v = simpleArgument(ctx, cell, code, parenthesised);
    if (v.start) return v;
    int64_t r;
    bool comparison;
    if (evaluateIntegerPlan(ctx, &r, &comparison)) return planValue(ctx, r, comparison);
    return evaluateOperators(ctx, true);
}

// The shares of args[0..count) given back after a call; a result that is
// a view into an argument's block keeps that block alive as a temporary.
[[gnu::always_inline]] static inline void releaseArguments(InvocationContext *ctx, StringRef *args, int32_t count,
                                                           StringRef result) {
    const bool hold = result.start && result.block->shareCount >= 0;
    if (hold) result.block->shareCount++;
    for (int32_t i = 0; i < count; i++) stringUnshare(ctx, args[i]);
    if (hold) result.block->shareCount--;
}

// A call of a built-in that only computes. Arguments that are simple
// values or integer plans run no code, and neither does the handler, so
// nothing can change a variable before the call ends: such arguments are
// used without shares. The first argument that needs the evaluator (which
// may call routines) makes the call take shares on the arguments from then
// on, those already made included.
static StringRef callComputingBuiltin(InvocationContext *ctx, int32_t target) {
    bool fromSpare;
    ArgumentBlock *block = takeArgumentBlock(ctx, &fromSpare);
    block->count = 0;
    block->callState = 2 + (fromSpare ? 1 : 0);
    block->link = ctx->r.activeArgumentBlocks;
    ctx->r.activeArgumentBlocks = block;

    const uint8_t *cell = ctx->r.currentCell;
    if (cellCodeAt(cell) == TK_LPAREN) cell += CELL_BYTES;
    bool shared = false;
    int32_t count = 0;
    StringRef *args = block->args;
    for (int32_t positions = 0;;) {
        const int code = cellCodeAt(cell);
        if (code == TK_COMMA) {
            if (positions >= MAX_ARGUMENTS) raiseError(ctx, 40);
            args[positions++] = noValue;
            cell += CELL_BYTES;
            continue;
        }
        if (code == TK_RPAREN) {
            cell += CELL_BYTES;
            break;
        }
        if (code < 60 || code > TK_CALL_STRING) {
            ctx->r.currentCell = cell;
            if (code == TK_ERROR) raiseDeferred(ctx, cell);
            raiseError(ctx, 35);
        }
        if (positions >= MAX_ARGUMENTS) raiseError(ctx, 40);
        ctx->r.currentCell = cell;
        StringRef v = simpleArgument(ctx, cell, code, true);
        if (!v.start) {
            int64_t r;
            bool comparison;
            if (evaluateIntegerPlan(ctx, &r, &comparison)) {
                v = planValue(ctx, r, comparison);
            } else {
                if (!shared) {
                    for (int32_t i = 0; i < count; i++) stringShare(args[i]);
                    shared = true;
                    block->callState &= ~2;
                }
                v = evaluateOperators(ctx, true);
            }
        }
        if (shared) stringShare(v);
        setRef(&args[positions++], v);
        block->count = count = positions;
        cell = ctx->r.currentCell;
        if (cellCodeAt(cell) == TK_COMMA) cell += CELL_BYTES;
    }
    ctx->r.currentCell = cell;

    StringRef result = noValue;
    dispatchBuiltin(ctx, target, count, args, &result);

    // A result that is a view into an argument's block keeps that block
    // alive as a temporary.
    ctx->r.activeArgumentBlocks = block->link;
    if (shared) {
        releaseArguments(ctx, args, count, result);
    } else {
        for (int32_t i = 0; i < count; i++)
            if (args[i].block != result.block) releaseTemp(ctx, args[i]);
    }
    giveBackArgumentBlock(ctx, block, fromSpare);
    if (ctx->errorNumber != 0) raiseRecordedCallError(ctx, result);
    return result;
}

// The call, made for each kind of argument list (in parentheses for a
// function, a CALL instruction's list otherwise).
// A call of an internal label (label set) has a copy of its own, without
// the other kinds of targets.
template <bool parenthesised, bool label = false>
[[gnu::always_inline]] static inline StringRef callFunctionWith(InvocationContext *ctx, const uint8_t *nameCell,
                                                                const uint8_t *refCell, bool symbolName,
                                                                int32_t callType) {
    ensureAreas(ctx);
    const int refCode = label ? (int)REF_LABEL : (int)cellCodeAt(refCell);
    const int32_t target = cellValueAt(refCell);
    // A built-in that only computes cannot touch the enclosing operands.
    if (!label && parenthesised && refCode == REF_BUILTIN &&
        (uint32_t)target < (uint32_t)(BUILTIN_COUNT + EXTENDED_BUILTIN_COUNT) && builtinComputesOnly.rows[target])
        return callComputingBuiltin(ctx, target);
    StringRef *stackBase = (StringRef *)ctx->r.operandStackBase;
    StringRef *stackTop = ctx->r.operandStackTop;
    const int32_t sharedDepth = (int32_t)(stackTop - stackBase);

    // 1. An argument block: the activation's spare one, else a new one.
    bool fromSpare;
    ArgumentBlock *block = takeArgumentBlock(ctx, &fromSpare);
    block->count = 0;
    block->callState = sharedDepth * 4 + (fromSpare ? 1 : 0);
    block->link = ctx->r.activeArgumentBlocks;
    ctx->r.activeArgumentBlocks = block;

    // 2. Keep the enclosing expression's operands alive during the call.
    for (StringRef *p = stackBase; p < stackTop; p++) stringShare(*p);

    // 3. The arguments.
    const uint8_t *cell = ctx->r.currentCell;
    if (parenthesised && cellCodeAt(cell) == TK_LPAREN) cell += CELL_BYTES;
    int32_t positions = 0, count = 0;
    for (;;) {
        int code = cellCodeAt(cell);
        if (code == TK_COMMA) {
            if (positions >= MAX_ARGUMENTS) raiseError(ctx, 40);
            block->args[positions++] = noValue;
            cell += CELL_BYTES;
            continue;
        }
        if (parenthesised && code == TK_RPAREN) {
            cell += CELL_BYTES;
            break;
        }
        if ((code >= 60 && code <= TK_CALL_STRING) || (!parenthesised && code == TK_RPAREN)) {
            if (positions >= MAX_ARGUMENTS) raiseError(ctx, 40);
            ctx->r.currentCell = cell;
            StringRef v = argumentValue(ctx, cell, code, parenthesised);
            stringShare(v);
            setRef(&block->args[positions++], v);
            block->count = count = positions;
            cell = ctx->r.currentCell;
            int next = cellCodeAt(cell);
            if (next == TK_COMMA) cell += CELL_BYTES;
            else if (!parenthesised && next == TK_RPAREN) raiseError(ctx, 37);
            continue;
        }
        ctx->r.currentCell = cell;
        if (code == TK_ERROR) raiseDeferred(ctx, cell);
        if (parenthesised) raiseError(ctx, 35);
        break;
    }
    ctx->r.currentCell = cell;
    // Omitted positions beyond the last given argument are not counted.

    // 4. Run the function.
    StringRef result = noValue;
    if constexpr (label) {
        callInternalRoutine(ctx, target, callType, count, block->args, &result);
    } else {
        switch (refCode) {
        case REF_LABEL:
            callInternalRoutine(ctx, target, callType, count, block->args, &result);
            break;
        case REF_BUILTIN:
            if (target < 0 || target >= BUILTIN_COUNT + EXTENDED_BUILTIN_COUNT) raiseError(ctx, 43);
            callBuiltin(ctx, target, count, block->args, &result);
            break;
        case REF_SYSTEM_BUILTIN:
            if (target < 0 || target >= SYSTEM_FUNCTION_COUNT) raiseError(ctx, 43);
            callSystemFunction(ctx, target, count, block->args, &result);
            break;
        case REF_EXTERNAL:
            callExternalAtCell(ctx, nameCell, symbolName, callType, count, block->args, &result);
            break;
        default:
            raiseError(ctx, 43);
        }
    }

    // 5. Let the arguments go; a result that is a view into an argument's
    // block keeps that block alive as a temporary.
    ctx->r.activeArgumentBlocks = block->link;
    releaseArguments(ctx, block->args, count, result);
    giveBackArgumentBlock(ctx, block, fromSpare);

    // 6. Give back the shares taken in step 2.
    lowerShares(stackBase, stackTop);

    // 7. An error recorded while the routine ran.
    if (ctx->errorNumber != 0) raiseRecordedCallError(ctx, result);
    return result;
}

// The set-up of a call of an internal label in the activation's spare
// block, with v, found without the evaluator, its first argument: the
// enclosing operands kept alive, as in callFunctionWith.
static inline void beginLabelCall(InvocationContext *ctx, ArgumentBlock *block, StringRef v) {
    StringRef *stackBase = (StringRef *)ctx->r.operandStackBase;
    StringRef *stackTop = ctx->r.operandStackTop;
    ctx->r.spareArgumentBlock = nullptr;
    block->count = 1;
    block->callState = (int32_t)(stackTop - stackBase) * 4 + 1;
    block->link = ctx->r.activeArgumentBlocks;
    ctx->r.activeArgumentBlocks = block;
    for (StringRef *p = stackBase; p < stackTop; p++) stringShare(*p);
    stringShare(v);
    setRef(&block->args[0], v);
}

// The call and the end of callFunctionWith for such a block of count
// arguments; stackTop is the top of the operand stack when the call began.
[[gnu::always_inline]] static inline StringRef runLabelCall(InvocationContext *ctx, const uint8_t *refCell,
                                                            ArgumentBlock *block, int32_t count,
                                                            StringRef *stackTop) {
    StringRef *stackBase = (StringRef *)ctx->r.operandStackBase;
    StringRef out = noValue;
    callInternalRoutine(ctx, cellValueAt(refCell), CALLTYPE_FUNCTION, count, block->args, &out);

    ctx->r.activeArgumentBlocks = block->link;
    releaseArguments(ctx, block->args, count, out);
    ctx->r.spareArgumentBlock = block;
    lowerShares(stackBase, stackTop);
    if (ctx->errorNumber != 0) raiseRecordedCallError(ctx, out);
    return out;
}

// The other arguments of such a call (cell is the comma after the first),
// as callFunctionWith takes them, and the call.
[[gnu::noinline]] static StringRef callLabelWithMore(InvocationContext *ctx, const uint8_t *refCell,
                                                     ArgumentBlock *block, StringRef first, const uint8_t *cell) {
    StringRef *stackTop = ctx->r.operandStackTop;
    beginLabelCall(ctx, block, first);
    int32_t count = 1;
    cell += CELL_BYTES;
    for (int32_t positions = 1;;) {
        const int code = cellCodeAt(cell);
        if (code == TK_COMMA) {
            if (positions >= MAX_ARGUMENTS) raiseError(ctx, 40);
            block->args[positions++] = noValue;
            cell += CELL_BYTES;
            continue;
        }
        if (code == TK_RPAREN) break;
        if (code >= 60 && code <= TK_CALL_STRING) {
            if (positions >= MAX_ARGUMENTS) raiseError(ctx, 40);
            ctx->r.currentCell = cell;
            StringRef v = argumentValue(ctx, cell, code, true);
            stringShare(v);
            setRef(&block->args[positions++], v);
            block->count = count = positions;
            cell = ctx->r.currentCell;
            if (cellCodeAt(cell) == TK_COMMA) cell += CELL_BYTES;
            continue;
        }
        ctx->r.currentCell = cell;
        if (code == TK_ERROR) raiseDeferred(ctx, cell);
        raiseError(ctx, 35);
    }
    ctx->r.currentCell = cell + CELL_BYTES;
    return runLabelCall(ctx, refCell, block, count, stackTop);
}

// A call of an internal label whose first argument is a simple value or an
// integer plan, found before anything is set up (nothing runs to find it):
// the call of callFunctionWith in the activation's spare block, with the
// same shares and lifetimes, and without its loop over the arguments for a
// call with that one. Answers false, with currentCell back at the list, for
// every other call.
static inline bool callLabelFromFirst(InvocationContext *ctx, const uint8_t *refCell, StringRef *result) {
    const uint8_t *list = ctx->r.currentCell;
    ArgumentBlock *block = ctx->r.spareArgumentBlock;
    if (!block || cellCodeAt(list) != TK_LPAREN) return false;
    const uint8_t *cell = list + CELL_BYTES;
    const int code = cellCodeAt(cell);
    if (code < 60 || code > TK_CALL_STRING) return false;
    ctx->r.currentCell = cell;
    StringRef v = noValue;
    int64_t r = 0;
    bool comparison = false, planned = false;
    if (cellCodeAt(cell + CELL_BYTES) == TK_RPAREN) v = simpleArgument(ctx, cell, code, true);
    if (!v.start) planned = evaluateIntegerPlan(ctx, &r, &comparison);
    cell = ctx->r.currentCell;
    if ((!v.start && !planned) || cellCodeAt(cell) != TK_RPAREN) {
        if (planned && cellCodeAt(cell) == TK_COMMA) {
            *result = callLabelWithMore(ctx, refCell, block, planValue(ctx, r, comparison), cell);
            return true;
        }
        ctx->r.currentCell = list;
        return false;
    }
    ctx->r.currentCell = cell + CELL_BYTES;
    if (planned) v = planValue(ctx, r, comparison);

    StringRef *stackTop = ctx->r.operandStackTop;
    beginLabelCall(ctx, block, v);
    *result = runLabelCall(ctx, refCell, block, 1, stackTop);
    return true;
}

// A function call term of an internal label: functionCallTerm's checks of
// the result with the call, so that the term passes the call on.
[[gnu::noinline]] static StringRef labelCallTerm(InvocationContext *ctx, const uint8_t *nameCell,
                                                 const uint8_t *refCell, bool symbolName) {
    ensureAreas(ctx);
    StringRef r;
    if (!callLabelFromFirst(ctx, refCell, &r))
        r = callFunctionWith<true, true>(ctx, nameCell, refCell, symbolName, CALLTYPE_FUNCTION);
    if (!r.start) raiseError(ctx, 44);
    if (tracingIntermediates(ctx)) traceIntermediate(ctx, ">F>", r);
    return r;
}

[[gnu::noinline]] static StringRef callFunctionInParentheses(InvocationContext *ctx, const uint8_t *nameCell,
                                                             const uint8_t *refCell, bool symbolName,
                                                             int32_t callType) {
    return callFunctionWith<true>(ctx, nameCell, refCell, symbolName, callType);
}

StringRef callFunction(InvocationContext *ctx, const uint8_t *nameCell, const uint8_t *refCell, bool parenthesised,
                       bool symbolName, int32_t callType) {
    if (parenthesised) return callFunctionInParentheses(ctx, nameCell, refCell, symbolName, callType);
    return callFunctionWith<false>(ctx, nameCell, refCell, symbolName, callType);
}
