// Clause translator: drives the scanner over a program (or one line of
// INTERPRET text), classifies each clause and lays its cells. Expressions are
// laid in source order; precedence is the evaluator's business.
#include "translate/translator.h"
#include <cstring>
#include "context/context.h"
#include "storage/heap.h"
#include "errors/raise.h"
#include "translate/loader.h"
#include "translate/translator_internal.h"

// ---------------------------------------------------------------------------
// Tokens
// ---------------------------------------------------------------------------

void advance(InvocationContext *ctx, TranslationState *ts) {
    // ahead is a queue of at most two tokens, oldest first. A queued token is used before the
    // scanner is asked for another. ahead[1] moves down even when it holds nothing, since
    // haveAhead alone says how many entries count.
    if (ts->haveAhead) {
        ts->cur = ts->ahead[0];
        ts->ahead[0] = ts->ahead[1];
        ts->haveAhead--;
        return;
    }
    nextToken(ctx, &ts->scanner, &ts->cur);
}

// Shows the token after cur without consuming it. The reference points into ts->ahead, so the next
// advance or unread overwrites it; copy the token if it must outlive that call.
const Token &peek(InvocationContext *ctx, TranslationState *ts) {
    if (!ts->haveAhead) {
        // The end of the source is not read past: it stays the end.
        if (ts->cur.code == TK_EOF) {
            ts->ahead[0] = ts->cur;
        } else {
            nextToken(ctx, &ts->scanner, &ts->ahead[0]);
        }
        ts->haveAhead = 1;
    }
    return ts->ahead[0];
}

// Makes t current again and queues the old current token before those already read ahead. One
// peeked token plus one unread fills the queue: with cur "+" and "3" peeked, unreading x leaves
// cur x and ahead "+", "3". One more unread raises error 49 at once instead of losing a token.
void unread(InvocationContext *ctx, TranslationState *ts, const Token &t) {
    if (ts->haveAhead > 1) translateError(ctx, 49);
    ts->ahead[1] = ts->ahead[0];
    ts->ahead[0] = ts->cur;
    ts->haveAhead++;
    ts->cur = t;
}

void skipEmptyClauses(InvocationContext *ctx, TranslationState *ts) {
    while (ts->cur.code == TK_EOC) advance(ctx, ts);
}

// ---------------------------------------------------------------------------
// Deferred errors
// ---------------------------------------------------------------------------

void deferClauseError(InvocationContext *ctx, TranslationState *ts, int n) {
    // An error clause is a pair of CL_ERROR cells, the line first and the error number second.
    // insertClauseError writes the same pair by hand and branchTarget recognises it by this
    // layout, so all three must agree.
    emit(ctx, ts, CL_ERROR, ts->clauseLine);
    emit(ctx, ts, CL_ERROR, n);
}

// The same line and number pair in TK_ERROR cells, for a fault inside a clause: it is laid among
// the operands, at the point where the fault was met, and not as a clause of its own.
void deferError(InvocationContext *ctx, TranslationState *ts, int n) {
    emit(ctx, ts, TK_ERROR, ts->clauseLine);
    emit(ctx, ts, TK_ERROR, n);
}

// Opens a gap of two cells at index at and fills it with an error clause. With at 5 and last 7,
// cells 5 to 7 move to 7 to 9 and the pair takes 5 and 6. Cell values are moved unchanged, so a
// stored distance stays right only if its jump and its target lie on the same side of the gap.
void insertClauseError(InvocationContext *ctx, TranslationState *ts, int32_t at, int n) {
    ImageBuilder *b = &ts->builder;
    int32_t last = b->cellCount;
    // These two cells only make room at the end; the move below or the writes after it replace
    // their contents.
    emit(ctx, ts, 0, 0);
    emit(ctx, ts, 0, 0);
    if (last >= at)
        memmove(cellAt(b->tokens, at + 2), cellAt(b->tokens, at), (size_t)(last - at + 1) * CELL_BYTES);
    // A cell is six bytes, a four-byte value followed by a two-byte code, so the second cell of
    // the pair begins at c + 6.
    uint8_t *c = cellAt(b->tokens, at);
    writeI32(c, ts->clauseLine);
    writeU16(c + 4, CL_ERROR);
    writeI32(c + 6, n);
    writeU16(c + 10, CL_ERROR);
}

// ---------------------------------------------------------------------------
// Operands
// ---------------------------------------------------------------------------

namespace {

inline uint8_t upperAscii(uint8_t c) { return (c >= 'a' && c <= 'z') ? (uint8_t)(c - 32) : c; }

// Index of a variable name: in mode 1 the VariableBuffer; in mode 2 the
// running program's (code stays) or, when absent there, the secondary
// literal pool (code + 1).
void emitVariable(InvocationContext *ctx, TranslationState *ts, uint16_t code, const char *text, int32_t len) {
    if (ts->mode != TRANSLATE_SECONDARY) {
        emit(ctx, ts, code, addVariable(ctx, &ts->builder, text, (size_t)len));
        return;
    }
    // poolIndexFind gives 0 for a name that is not there, so 0 cannot stand for a real entry.
    // Without a program variable buffer every name takes the by-name route.
    int32_t k = ts->programVariables ? poolIndexFind(ts->programVariables, text, (size_t)len) : 0;
    if (k) emit(ctx, ts, code, k);
    else emit(ctx, ts, (uint16_t)(code + 1), addLiteral(ctx, &ts->builder, text, (size_t)len));
}

void emitLiteral(InvocationContext *ctx, TranslationState *ts, uint16_t code, const char *text, int32_t len) {
    if (ts->mode != TRANSLATE_SECONDARY) {
        emit(ctx, ts, code, addLiteral(ctx, &ts->builder, text, (size_t)len));
        return;
    }
    // A text the program already holds is laid with the program's index; only the others enter the
    // image's own pool. Indexes of the two pools overlap, so the code, plain or plus one, is all
    // that tells them apart.
    int32_t k = ts->programLiterals ? poolIndexFind(ts->programLiterals, text, (size_t)len) : 0;
    if (k) emit(ctx, ts, code, k);
    else emit(ctx, ts, (uint16_t)(code + 1), addLiteral(ctx, &ts->builder, text, (size_t)len));
}

// Lays a head cell, the stem with its period, then one cell for each tail part. "A.B.1" becomes
// the head, stem "A.", variable "B" and constant "1".
void layCompound(InvocationContext *ctx, TranslationState *ts, const Token &t) {
    int32_t head = emit(ctx, ts, ts->mode == TRANSLATE_SECONDARY ? TK_COMPOUND_BYNAME : TK_COMPOUND, 0);
    const char *p = t.text;
    int32_t n = t.length;
    // The search for the period is not bounded by the length, so t must be a token whose text
    // contains one.
    int32_t dot = 0;
    while (p[dot] != '.') dot++;
    emitVariable(ctx, ts, TK_STEM, p, dot + 1);
    int32_t parts = 0;
    int32_t i = dot + 1;
    for (;;) {
        int32_t start = i;
        while (i < n && p[i] != '.') i++;
        int32_t len = i - start;
        // An empty part or one that starts with a digit cannot name a variable, so it stands for
        // itself. It is put in upper case first, so that "a.1b" and "A.1B" give the same tail.
        if (len == 0 || (p[start] >= '0' && p[start] <= '9')) {
            char upper[MAX_TOKEN_TEXT];
            for (int32_t k = 0; k < len; k++) upper[k] = (char)upperAscii((uint8_t)p[start + k]);
            emitLiteral(ctx, ts, TK_TAIL_CONST, upper, len);
        } else {
            emitVariable(ctx, ts, TK_TAIL_VAR, p + start, len);
        }
        parts++;
        if (i >= n) break;
        i++;  // the period; a final period gives a last, empty part
    }
    // The head's value counts every cell of the compound, itself and the stem included: "A.B.1"
    // has two parts and gets 4, so head plus value is the cell after it.
    patchCellValue(&ts->builder, head, parts + 2);
}

// Hexadecimal or binary string: the text as written and the packed value.
void layPackedString(InvocationContext *ctx, TranslationState *ts, const Token &t, bool byName) {
    // checkHexOrBinary returns a negated error number for a malformed string. The error is laid
    // before the string's own cells, so it is met first.
    int group = t.code == TK_HEXSTRING ? 2 : 4;
    int32_t digits = checkHexOrBinary(t.text, t.length, group);
    if (digits < 0) deferError(ctx, ts, -digits);
    // Strings of this kind always take their texts from the image's own pool.
    uint16_t code = (uint16_t)(ts->mode == TRANSLATE_SECONDARY || byName ? t.code + 1 : t.code);
    emit(ctx, ts, code, addLiteral(ctx, &ts->builder, t.text, (size_t)t.length));
    if (digits < 0) {
        // The second cell is laid even after an error, because a string of this kind takes two
        // cells with the same code in every case.
        emit(ctx, ts, code, addLiteral(ctx, &ts->builder, "", 0));
        return;
    }
    char packed[MAX_TOKEN_TEXT + 2];
    int32_t len = group == 2 ? packHex(t.text, t.length, packed) : packBinary(t.text, t.length, packed);
    emit(ctx, ts, code, addLiteral(ctx, &ts->builder, packed, (size_t)len));
}

}  // namespace

// Lays a token as a value. Names and texts go through the pools, while operators, parentheses and
// other tokens become one cell holding the clause's line. The end tokens lay nothing.
void layOperand(InvocationContext *ctx, TranslationState *ts, const Token &t) {
    switch (t.code) {
    case TK_STEM:
    case TK_SYMBOL:
        emitVariable(ctx, ts, t.code, t.text, t.length);
        return;
    case TK_COMPOUND:
        layCompound(ctx, ts, t);
        return;
    case TK_HEXSTRING:
    case TK_BINSTRING:
        layPackedString(ctx, ts, t, false);
        return;
    case TK_NUMBER:
    case TK_CONSTANT:
    case TK_PERIOD:
    case TK_STRING:
    case TK_INVALID:
        emitLiteral(ctx, ts, t.code, t.text, t.length);
        return;
    case TK_EOC:
    case TK_EOF:
        return;
    default:
        emit(ctx, ts, t.code, ts->clauseLine);
        return;
    }
}

// Lays a token as a name to be called and not as a value to be fetched. The text goes into the
// image's own pool under the by-name code, usually the token's code plus one, with no lookup in
// the running program's pools. A compound is kept whole as a single symbol and is not split into
// stem and tail.
void layName(InvocationContext *ctx, TranslationState *ts, const Token &t) {
    uint16_t code;
    switch (t.code) {
    case TK_HEXSTRING:
    case TK_BINSTRING:
        layPackedString(ctx, ts, t, true);
        return;
    case TK_COMPOUND:
        code = TK_SYMBOL_BYNAME;
        break;
    case TK_PERIOD:
        // "." is a constant symbol; its code plus one would read as an
        // invalid-character run.
        code = TK_CONSTANT_BYNAME;
        break;
    default:
        code = (uint16_t)(t.code + 1);
        break;
    }
    emit(ctx, ts, code, addLiteral(ctx, &ts->builder, t.text, (size_t)t.length));
}

// ---------------------------------------------------------------------------
// Expressions
// ---------------------------------------------------------------------------

namespace {

// A keyword ends the expression only if its bit is in stopKeywords. With a mask of 0 the
// expression runs to the end of the clause, and words such as TO or THEN in it are ordinary
// symbols.
inline bool stopsExpression(const Token &t, uint64_t stopKeywords) {
    if (t.code == TK_EOC || t.code == TK_EOF) return true;
    return t.code == TK_SYMBOL && t.keyword && (stopKeywords & stopOn(t.keyword));
}

// Relies on the operators' token codes lying together in this range, so renumbering the tokens
// means changing it.
inline bool isOperator(uint8_t code) { return code >= 62 && code <= 87; }

// The blank flag belongs to the right-hand token: "a b" is joined with a blank, while "a'b'" is
// joined directly.
inline void impliedConcat(InvocationContext *ctx, TranslationState *ts, const Token &next) {
    emit(ctx, ts, next.blank ? TK_BLANK_CONCAT : TK_ABUT, ts->clauseLine);
}

}  // namespace

// Lays tokens until the clause ends or a stop keyword is current, and leaves that token unread.
// The result is the number of tokens taken, not of cells laid, so 0 means there was no expression
// at all; translateDo relies on this to find missing values. Faults are laid as deferred errors
// and the scan goes on.
int32_t layExpression(InvocationContext *ctx, TranslationState *ts, uint64_t stopKeywords) {
    int32_t depth = 0, laid = 0;
    bool opened = false;
    while (!stopsExpression(ts->cur, stopKeywords)) {
        Token t = ts->cur;
        advance(ctx, ts);
        // next refers to ts->cur itself, so it is the token after t only until the following
        // advance.
        const Token &next = ts->cur;
        // A term or "(" after a term or ")" is an implied concatenation,
        // unless it ends the expression (a THEN after the condition).
        bool concatNext = (isTerm(next.code) || next.code == TK_LPAREN) && !stopsExpression(next, stopKeywords);
        laid++;
        uint8_t code = t.code;
        if (code == TK_LPAREN) {
            emit(ctx, ts, TK_LPAREN, ts->clauseLine);
            depth++;
            opened = true;
        } else if (code == TK_RPAREN) {
            // A ")" without its "(" gives error 37. The depth goes back to 0 so that later
            // parentheses are still matched correctly.
            if (--depth < 0) {
                deferError(ctx, ts, 37);
                depth = 0;
            }
            emit(ctx, ts, TK_RPAREN, ts->clauseLine);
            if (concatNext) impliedConcat(ctx, ts, next);
        } else if (isOperator(code)) {
            emit(ctx, ts, code, ts->clauseLine);
            // An operator with nothing to its right, as in "a +", gives error 35 after the
            // operator's cell.
            if (stopsExpression(next, stopKeywords)) deferError(ctx, ts, 35);
        } else if (code == TK_COLON) {
            deferError(ctx, ts, 35);
            emit(ctx, ts, TK_COLON, ts->clauseLine);
        } else if (isTerm(code)) {
            // Only a "(" that touches the term makes a call: "f(1)" calls f, while "f (1)" joins f
            // and 1 with a blank. The "(" is not consumed here; the next pass lays it and counts
            // its depth.
            if (next.code == TK_LPAREN && !next.blank) {
                bool isString = isStringToken(code);
                emit(ctx, ts, isString ? TK_CALL_STRING : TK_CALL_SYMBOL, ts->clauseLine);
                layName(ctx, ts, t);
                // Indexes start at 1, so cellCount is also the index of the last cell laid, here
                // the name. Its code decides whether the reference is recorded for a symbol or for
                // a string, so nothing may be laid between layName and this line.
                uint16_t nameCode = builtCellCode(&ts->builder, ts->builder.cellCount);
                appendReference(ctx, &ts->builder,
                                isSymbolOrConstant((uint8_t)nameCode) ? REF_CALL_SYMBOL : REF_CALL_STRING);
            } else {
                layOperand(ctx, ts, t);
                if (concatNext) impliedConcat(ctx, ts, next);
            }
        } else {
            layOperand(ctx, ts, t);
        }
    }
    // One "(" or more was left open; error 36 follows the cells already laid.
    if (depth != 0) {
        emit(ctx, ts, TK_BLANK_CONCAT, ts->clauseLine);
        if (opened) deferError(ctx, ts, 36);
    }
    return laid;
}

// Lays what remains of a clause without checking it. No keyword stops it, parentheses are not
// counted, and a call's name is laid as a plain operand with no reference recorded, so nothing
// here adds an error for unbalanced or incomplete text.
void layRest(InvocationContext *ctx, TranslationState *ts) {
    while (!atClauseEnd(ts->cur)) {
        Token t = ts->cur;
        advance(ctx, ts);
        const Token &next = ts->cur;
        if (isTerm(t.code) && next.code == TK_LPAREN && !next.blank) {
            emit(ctx, ts, isStringToken(t.code) ? TK_CALL_STRING : TK_CALL_SYMBOL, ts->clauseLine);
            layOperand(ctx, ts, t);
            continue;
        }
        layOperand(ctx, ts, t);
        if ((isTerm(t.code) || t.code == TK_RPAREN) && (isTerm(next.code) || next.code == TK_LPAREN))
            impliedConcat(ctx, ts, next);
    }
}

// ---------------------------------------------------------------------------
// Clauses
// ---------------------------------------------------------------------------

namespace {

void translateCommand(InvocationContext *ctx, TranslationState *ts, const Token &first) {
    emitHead(ctx, ts, CL_COMMAND);
    // The first token was consumed to classify the clause, but it is part of the expression. It is
    // put back after the head, so the head still comes first in the cells.
    unread(ctx, ts, first);
    if (first.code == TK_COMMA) {
        deferError(ctx, ts, 37);
        // Only codes in this range are accepted as the start of an expression; other tokens give
        // error 35 and are laid as they stand.
        layRest(ctx, ts);
    } else if (first.code >= 60 && first.code <= 112) {
        layExpression(ctx, ts, 0);
    } else {
        deferError(ctx, ts, 35);
        layRest(ctx, ts);
    }
}

void translateAssignment(InvocationContext *ctx, TranslationState *ts, const Token &target) {
    // The error clause goes before the assignment's head, so execution reaches it before anything
    // is assigned. "1 = 2" gives error 31, an invalid token error 13.
    if (!isVariableSymbol(target.code)) deferClauseError(ctx, ts, target.code == TK_INVALID ? 13 : 31);
    emitHead(ctx, ts, CL_ASSIGN);
    layOperand(ctx, ts, target);
    // "==" counts as an assign operator when the clause is classified, so it arrives here and gets
    // error 35; it is not taken as "=".
    if (ts->cur.code == TK_STRICT_EQ) {
        deferError(ctx, ts, 35);
        layRest(ctx, ts);
        return;
    }
    advance(ctx, ts);  // the "="
    if (atClauseEnd(ts->cur)) {
        if (ts->scanner.extended) {
            // "var =" assigns the null string in the extended dialect.
            Token empty = ts->cur;
            // The copy keeps the position fields of the clause end and replaces only what makes it
            // a string of length zero.
            empty.code = TK_STRING;
            empty.text = "";
            empty.length = 0;
            layOperand(ctx, ts, empty);
            return;
        }
        deferError(ctx, ts, 33);
        return;
    }
    layExpression(ctx, ts, 0);
}

// The assignment operators of the extended dialect: "x op= expr" is laid as
// "x = x op (expr)".
bool isArithmeticAssignOperator(uint8_t code) {
    switch (code) {
    case TK_PLUS:
    case TK_MINUS:
    case TK_MULTIPLY:
    case TK_DIVIDE:
    case TK_INTDIV:
    case TK_REMAINDER:
    case TK_POWER:
    case TK_CONCAT:
        return true;
    default:
        return false;
    }
}

void translateOperatorAssignment(InvocationContext *ctx, TranslationState *ts, const Token &target) {
    if (!isVariableSymbol(target.code)) deferClauseError(ctx, ts, target.code == TK_INVALID ? 13 : 31);
    // The operator is saved now, since the two advances below replace ts->cur before its cell is
    // laid.
    const uint8_t op = ts->cur.code;
    emitHead(ctx, ts, CL_ASSIGN);
    layOperand(ctx, ts, target);
    advance(ctx, ts);  // the operator
    advance(ctx, ts);  // the "="
    layOperand(ctx, ts, target);
    emit(ctx, ts, op, ts->clauseLine);
    if (atClauseEnd(ts->cur)) {
        deferError(ctx, ts, 35);
        return;
    }
    // The parentheses make the whole right side one operand. With x at 3, "x *= 1 + 2" gives 3 *
    // (1 + 2) = 9; without them it would be 3 * 1 + 2 = 5.
    emit(ctx, ts, TK_LPAREN, ts->clauseLine);
    layExpression(ctx, ts, 0);
    emit(ctx, ts, TK_RPAREN, ts->clauseLine);
}

// UPPER name...: each variable named set to its value in upper case, laid
// as one PARSE UPPER VAR name name clause a name.
void translateUpper(InvocationContext *ctx, TranslationState *ts) {
    // With no names given there is nothing to change, so a NOP is laid.
    if (atClauseEnd(ts->cur)) {
        emitHead(ctx, ts, KW_NOP);
        return;
    }
    while (!atClauseEnd(ts->cur)) {
        Token v = ts->cur;
        // Each name is a clause of its own, so in "upper a 1 b" the variable a has been changed
        // before error 20 for the 1 is reached. The faulty token is still laid and passed over,
        // which keeps the loop moving.
        if (!isVariableSymbol(v.code)) deferClauseError(ctx, ts, v.code == TK_INVALID ? 13 : 20);
        emitHead(ctx, ts, CL_PARSE_UPPER);
        emit(ctx, ts, KW_VAR, ts->clauseLine);
        layOperand(ctx, ts, v);
        layOperand(ctx, ts, v);
        advance(ctx, ts);
    }
}

void translateLabel(InvocationContext *ctx, TranslationState *ts, const Token &name) {
    if (name.code == TK_INVALID) deferClauseError(ctx, ts, 13);
    // INTERPRET text may not hold labels. The error is deferred, so clauses before the label in
    // the same text still run.
    if (ts->mode == TRANSLATE_SECONDARY) deferClauseError(ctx, ts, 47);
    appendLabel(ctx, &ts->builder, ts->clauseLine, name.text, (size_t)name.length);
    advance(ctx, ts);  // the colon; what follows is the next clause
}

// An instruction keyword in the wrong place: the error, the keyword as an
// operand and the rest of the clause.
void misplacedKeyword(InvocationContext *ctx, TranslationState *ts, const Token &first, int n) {
    deferClauseError(ctx, ts, n);
    // The keyword was already consumed, so it is put back for layRest to lay it with the rest.
    unread(ctx, ts, first);
    layRest(ctx, ts);
}

void translateSimple(InvocationContext *ctx, TranslationState *ts, uint16_t head) {
    emitHead(ctx, ts, head);
    // The count is ignored, so a keyword with no expression, such as a bare SAY, is accepted and
    // lays only its head.
    layExpression(ctx, ts, 0);
}

}  // namespace

// Translates one clause whose first token has been consumed, with ts->cur the token after it. It
// makes no test for a terminator, so a caller that knows END is a name here can pass it in as
// first.
ClauseResult translateClauseFrom(InvocationContext *ctx, TranslationState *ts, const Token &first) {
    ts->clauseLine = first.line;
    ts->clauseStart = nextCellIndex(ts);
    const Token &la = ts->cur;
    // This test comes before the keyword switch because keywords are not reserved: "say = 3"
    // assigns to SAY and "do:" is a label.
    if (isSymbolOrConstant(first.code)) {
        if (isAssignOperator(la.code)) {
            translateAssignment(ctx, ts, first);
            return CLAUSE_OTHER;
        }
        if (ts->scanner.extended && isArithmeticAssignOperator(la.code)) {
            const Token &after = peek(ctx, ts);
            // The "=" must touch the operator: "x += 1" is an assignment, while "x + = 1" goes on
            // as an ordinary clause.
            if (after.code == TK_EQ && !after.blank) {
                translateOperatorAssignment(ctx, ts, first);
                return CLAUSE_OTHER;
            }
        }
        if (la.code == TK_COLON) {
            translateLabel(ctx, ts, first);
            return CLAUSE_LABEL;
        }
    }
    int kw = first.code == TK_SYMBOL ? first.keyword : 0;
    // DO, IF and SELECT come back here for their inner clauses, so this bounds the recursion.
    // Error 11 is raised at once and not deferred. The returns above leave before the count goes
    // up, which keeps it in step with the decrement at the end.
    if (++ts->nesting > TRANSLATE_NESTING_LIMIT) translateError(ctx, 11);
    switch (kw) {
    case KW_DO: translateDo(ctx, ts); break;
    case KW_LEAVE: translateLeaveIterate(ctx, ts, KW_LEAVE); break;
    case KW_ITERATE: translateLeaveIterate(ctx, ts, KW_ITERATE); break;
    // A group asks translateClause to stop at its END, so an END that reaches this point closes
    // nothing, for instance one directly after THEN.
    case KW_END: misplacedKeyword(ctx, ts, first, 10); break;
    case KW_CALL: translateCall(ctx, ts); break;
    case KW_RETURN:
    case KW_SAY:
    case KW_EXIT:
    case KW_PUSH:
    case KW_QUEUE:
    case KW_INTERPRET: translateSimple(ctx, ts, (uint16_t)kw); break;
    case KW_PROCEDURE: translateProcedure(ctx, ts); break;
    case KW_IF: translateIf(ctx, ts, false); break;
    case KW_ELSE:
    case KW_THEN: misplacedKeyword(ctx, ts, first, 8); break;
    case KW_PARSE:
    case KW_PULL:
    case KW_ARG: translateParse(ctx, ts, kw); break;
    case KW_TRACE: translateTrace(ctx, ts); break;
    case KW_DROP: translateDrop(ctx, ts); break;
    case KW_NOP:
        if (!atClauseEnd(ts->cur)) {
            deferClauseError(ctx, ts, 21);
            emitHead(ctx, ts, KW_NOP);
            layRest(ctx, ts);
        } else {
            emitHead(ctx, ts, KW_NOP);
        }
        break;
    case KW_SELECT: translateSelect(ctx, ts); break;
    case KW_WHEN:
        // translateSelect takes its own WHEN clauses itself. One that arrives here is outside a
        // SELECT or after its OTHERWISE, so the error comes first and the clause is then laid like
        // an IF without an ELSE.
        deferClauseError(ctx, ts, 9);
        translateIf(ctx, ts, true);
        break;
    case KW_OTHERWISE:
        // The look-ahead, if not the clause end, starts the next clause.
        deferClauseError(ctx, ts, 9);
        layOperand(ctx, ts, first);
        break;
    case KW_SIGNAL: translateSignal(ctx, ts); break;
    case KW_OPTIONS: translateOptions(ctx, ts); break;
    case KW_NUMERIC: translateNumeric(ctx, ts); break;
    case KW_ADDRESS: translateAddress(ctx, ts); break;
    case KW_UPPER:
        // UPPER is an instruction only in the extended dialect; otherwise the clause is a command
        // that starts with the symbol UPPER.
        if (ts->scanner.extended) {
            translateUpper(ctx, ts);
            break;
        }
        translateCommand(ctx, ts, first);
        break;
    default: translateCommand(ctx, ts, first); break;
    }
    ts->nesting--;
    return CLAUSE_OTHER;
}

// Translates the next clause, or returns CLAUSE_STOPPED with the source's end or the terminator
// still current. A terminator of 0 stops only at the end. The test looks at the keyword alone, so
// "end = 3" also stops, and translateUntilEnd has to sort that out.
ClauseResult translateClause(InvocationContext *ctx, TranslationState *ts, int terminator) {
    skipEmptyClauses(ctx, ts);
    if (ts->cur.code == TK_EOF) return CLAUSE_STOPPED;
    if (terminator && isKeyword(ts->cur, terminator)) return CLAUSE_STOPPED;
    // Tested for each clause, so a halt breaks into a long translation as well.
    if (ctx->haltPending) translateError(ctx, 4);
    // A copy is needed, since advance overwrites ts->cur.
    Token first = ts->cur;
    advance(ctx, ts);
    return translateClauseFrom(ctx, ts, first);
}

// ---------------------------------------------------------------------------
// Entry points and the error routine
// ---------------------------------------------------------------------------

namespace {

bool sourceLine(void *state, const char **start, int32_t *length) {
    uint32_t n = 0;
    if (!nextLine((SourceText *)state, start, &n)) return false;
    *length = (int32_t)n;
    return true;
}

// Reader state for secondary text. The text is borrowed, and done makes the second request report
// the end of the source.
struct SingleLine {
    const char *text;
    int32_t length;
    uint8_t done;
};

bool singleLine(void *state, const char **start, int32_t *length) {
    SingleLine *s = (SingleLine *)state;
    if (s->done) return false;
    s->done = 1;
    *start = s->text;
    *length = s->length;
    return true;
}

// Failures inside the image builder go through translateError, so the partial image, scanner
// buffers and state are released before the error is raised.
void buildFailed(InvocationContext *ctx, int n) { translateError(ctx, n); }

TranslationState *beginTranslation(InvocationContext *ctx, uint8_t mode) {
    TranslationState *ts = (TranslationState *)contextAlloc(ctx, sizeof(TranslationState));
    if (!ts) raiseError(ctx, 5);
    // Zeroing also sets the look-ahead count, nesting depth, source and program pools to empty,
    // and later code depends on that.
    memset(ts, 0, sizeof *ts);
    ts->mode = mode;
    ts->builder.fail = buildFailed;
    // From here on translateError can find the state and free it. Until then it would only raise
    // the error.
    ctx->translation = ts;
    ctx->translationPhase = mode;
    return ts;
}

void endTranslation(InvocationContext *ctx, TranslationState *ts) {
    scannerRelease(ctx, &ts->scanner);
    ctx->translation = nullptr;
    ctx->translationPhase = 0;
    contextFree(ctx, ts);
}

void translateAll(InvocationContext *ctx, TranslationState *ts, ProgramImage *image) {
    // Loads the first token, since translateClause expects ts->cur to be filled.
    advance(ctx, ts);
    while (translateClause(ctx, ts, 0) != CLAUSE_STOPPED) {
    }
    emit(ctx, ts, CL_EOF, ts->clauseLine);
    // Read after the last clause, because an OPTIONS clause may have switched the scanner to the
    // extended dialect along the way.
    ts->builder.dialect = (uint16_t)((ts->scanner.extended ? IMAGE_DIALECT_EXTENDED : 0) |
                                     (ctx->dialectRequested ? IMAGE_DIALECT_REQUESTED : 0));
    finishImage(ctx, &ts->builder, ts->scanner.lineCounter, image);
}

// Lookup index of a running program's pool, kept between secondary
// translations while the pool stays the same.
const PoolIndex *programPoolIndex(InvocationContext *ctx, const uint8_t *pool, bool fold) {
    if (!pool) return nullptr;
    PoolIndex **slot = &ctx->secondaryIndex[fold];
    PoolIndex *ix = *slot;
    // The address alone does not show that the pool is unchanged, so its entry count and size must
    // match too.
    if (ix && ix->pool == pool && ctx->secondaryIndexCount[fold] == poolCount(pool) &&
        ctx->secondaryIndexSize[fold] == poolSize(pool))
        return ix;
    // The slot is cleared before the new index is built, so a failure while building leaves no
    // pointer to freed memory. The index belongs to the context, and callers must not free it.
    if (ix) {
        contextFree(ctx, ix->slots);
        contextFree(ctx, ix);
        *slot = nullptr;
    }
    ix = buildPoolIndex(ctx, pool, fold);
    *slot = ix;
    ctx->secondaryIndexCount[fold] = poolCount(pool);
    ctx->secondaryIndexSize[fold] = poolSize(pool);
    return ix;
}

}  // namespace

// On success the source stays with the caller, as endTranslation does not release it; on an error
// translateError does, through ts->source.
void translateProgram(InvocationContext *ctx, SourceText *source, ProgramImage *image) {
    TranslationState *ts = beginTranslation(ctx, TRANSLATE_PROGRAM);
    ts->source = source;
    LineReader reader{sourceLine, source};
    scannerInit(ctx, &ts->scanner, reader, 0);
    scannerSetExtended(&ts->scanner, ctx->dialectRequested);
    ts->clauseLine = 1;
    imageBuildStart(ctx, &ts->builder, false);
    translateAll(ctx, ts, image);
    endTranslation(ctx, ts);
}

void translateSecondary(InvocationContext *ctx, const char *text, size_t length, int32_t line,
                        const ProgramImage *program, ProgramImage *image) {
    // Both indexes are fetched before the translation state exists, so an error raised here leaves
    // no half-built image behind.
    const PoolIndex *vars = program ? programPoolIndex(ctx, program->variables, true)
                                    : nullptr;
    const PoolIndex *lits = program ? programPoolIndex(ctx, program->literals, false)
                                    : nullptr;
    TranslationState *ts = beginTranslation(ctx, TRANSLATE_SECONDARY);
    ts->program = program;
    ts->programVariables = vars;
    ts->programLiterals = lits;
    // The length is cut to fit the scanner's signed 32-bit count. The struct lives on this stack
    // frame, which lasts as long as the scanner reads from it.
    SingleLine one{text, (int32_t)(length > 0x7FFFFFF0 ? 0x7FFFFFF0 : length), 0};
    LineReader reader{singleLine, &one};
    scannerInit(ctx, &ts->scanner, reader, line - 1);
    ts->clauseLine = line;
    ts->scanner.etmode = ctx->r.etmode;
    // The running program's own dialect decides how the text is read; the requested one is used
    // only when there are no program tokens.
    scannerSetExtended(&ts->scanner, program && program->tokens ? (imageDialect(program->tokens) & IMAGE_DIALECT_EXTENDED) != 0
                                                                 : ctx->dialectRequested);
    ts->builder.labelImage = program;
    imageBuildStart(ctx, &ts->builder, true);
    translateAll(ctx, ts, image);
    endTranslation(ctx, ts);
}

void setTranslationExtended(InvocationContext *ctx) {
    TranslationState *ts = ctx->translation;
    // clauseStart is 1 only while no earlier clause has laid a cell, so after "say 1" the option
    // no longer changes the scanner. In secondary text it has no effect either.
    if (ts && ts->mode == TRANSLATE_PROGRAM && ts->clauseStart == 1) scannerSetExtended(&ts->scanner, true);
}

void setTranslationEtmode(InvocationContext *ctx, bool on) {
    if (ctx->translation) ctx->translation->scanner.etmode = on;
}

void translateError(InvocationContext *ctx, int n) {
    TranslationState *ts = ctx->translation;
    if (!ts || ts->mode == TRANSLATE_NONE) raiseError(ctx, n);
    // Taken before the scanner's state is freed.
    int32_t line = ts->scanner.lineNumber;
    imageBuildDiscard(ctx, &ts->builder);
    if (ts->source) releaseSource(ctx, ts->source);
    scannerRelease(ctx, &ts->scanner);
    // Cleared before the state is freed, so nothing that runs while the error is raised can find
    // it through the context.
    ctx->translation = nullptr;
    contextFree(ctx, ts);
    ctx->r.clauseLine = line;
    ctx->r.currentClause = nullptr;
    raiseError(ctx, n);
}
