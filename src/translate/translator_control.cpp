// Control structures: IF, SELECT (with WHEN and OTHERWISE) and DO groups,
// with their jump distances and END matching.
#include "context/context.h"
#include "translate/translator.h"
#include "translate/translator_internal.h"

namespace {

// Distance from cell from to cell to.
inline void setDistance(TranslationState *ts, int32_t from, int32_t to) {
    // The distance counts from the jump cell itself: a jump at 10 that lands on 14 holds 4.
    patchCellValue(&ts->builder, from, to - from);
}

// The one clause governed by THEN or ELSE: clauses up to one that is not a
// label. The end of the source instead gives clause error 14.
void translateGovernedClause(InvocationContext *ctx, TranslationState *ts) {
    // Labels do not count as the governed clause, so in "then a: b: say 1" both are passed and SAY
    // is the one governed. Since the terminator is 0, a stop here can only mean the end of the
    // source.
    for (;;) {
        ClauseResult r = translateClause(ctx, ts, 0);
        if (r == CLAUSE_STOPPED) {
            deferClauseError(ctx, ts, 14);
            return;
        }
        if (r != CLAUSE_LABEL) return;
    }
}

// Where a branch's jump lands: after its end cell, or on a final clause
// error 14 (the source ended inside the branch).
int32_t branchTarget(const TranslationState *ts, int32_t endCell) {
    // Looks for the two-cell error clause just before the end cell. With endCell 20 and error 14
    // in cells 18 and 19, the jump lands on 18, so the error is met; otherwise it lands on 21.
    // Callers compare the result with endCell + 1 to learn whether the source ended inside the
    // branch.
    int32_t last = endCell - 1;
    if (last >= 2 && builtCellCode(&ts->builder, last) == CL_ERROR &&
        builtCellCode(&ts->builder, last - 1) == CL_ERROR && builtCellValue(&ts->builder, last) == 14)
        return last - 1;
    return endCell + 1;
}

// The clauses of an OTHERWISE (or after a stray clause in a SELECT) up to END.
void translateUntilEnd(InvocationContext *ctx, TranslationState *ts) {
    for (;;) {
        // Stops with END current but not consumed, so the caller can check it and lay it.
        ClauseResult r = translateClause(ctx, ts, KW_END);
        if (r != CLAUSE_STOPPED) continue;
        if (ts->cur.code == TK_EOF) return;
        // END followed by "=", "==" or ":" is an assignment or a label.
        if (isAssignOperator(peek(ctx, ts).code) || peek(ctx, ts).code == TK_COLON) {
            Token first = ts->cur;
            advance(ctx, ts);
            // Calling translateClause here would stop at the same END again and never get past it;
            // this entry skips the terminator test.
            translateClauseFrom(ctx, ts, first);
            continue;
        }
        return;
    }
}

// A body's clauses up to END; returns true when END (left current) was found.
bool translateBody(InvocationContext *ctx, TranslationState *ts) {
    translateUntilEnd(ctx, ts);
    return ts->cur.code != TK_EOF;
}

}  // namespace

void translateIf(InvocationContext *ctx, TranslationState *ts, bool when, bool inSelect) {
    // Kept because the nested clauses below change ts->clauseLine, and both end cells carry the
    // line of the IF.
    int32_t ifLine = ts->clauseLine;
    emitHead(ctx, ts, when ? KW_WHEN : KW_IF);
    if (atClauseEnd(ts->cur)) {
        deferError(ctx, ts, 34);
        skipEmptyClauses(ctx, ts);
    } else if (isKeyword(ts->cur, KW_THEN)) {
        deferError(ctx, ts, 34);
    } else {
        layExpression(ctx, ts, stopOn(KW_THEN));
        // THEN may stand on a later line, so the clause ends between it and the condition are
        // passed over.
        skipEmptyClauses(ctx, ts);
    }
    // Taken when the condition is false; its distance is filled in once the end of the THEN branch
    // is known.
    int32_t falseJump = emit(ctx, ts, CL_JUMP, 0);
    if (ts->cur.code == TK_EOF) {
        // With no THEN the jump leads to the very next cell, so the error clause laid there is
        // reached whether the condition is true or false.
        setDistance(ts, falseJump, falseJump + 1);
        deferClauseError(ctx, ts, 14);
        return;
    }
    if (!isKeyword(ts->cur, KW_THEN)) {
        setDistance(ts, falseJump, falseJump + 1);
        deferClauseError(ctx, ts, 18);
        return;  // the token starts the next clause
    }
    ts->clauseLine = ts->cur.line;
    emit(ctx, ts, KW_THEN, ts->clauseLine);
    advance(ctx, ts);
    skipEmptyClauses(ctx, ts);
    bool thenEmpty = isKeyword(ts->cur, KW_ELSE);
    if (!thenEmpty) translateGovernedClause(ctx, ts);
    int32_t thenEnd = emit(ctx, ts, CL_THEN_END, ifLine);
    int32_t falseTarget = branchTarget(ts, thenEnd);
    setDistance(ts, falseJump, falseTarget);
    // A WHEN has no ELSE and finishes here. With the end cell at 14, translateSelect lays its jump
    // at 15, so a false condition must land on 16 to try the next WHEN.
    if (when) {
        // Step over the jump to the SELECT's END that follows.
        if (inSelect && falseTarget == thenEnd + 1)
            patchCellValue(&ts->builder, falseJump, builtCellValue(&ts->builder, falseJump) + 1);
        return;
    }
    if (falseTarget != thenEnd + 1) return;  // the source ended inside THEN
    skipEmptyClauses(ctx, ts);
    if (!isKeyword(ts->cur, KW_ELSE)) return;
    const Token &la = peek(ctx, ts);
    if (isAssignOperator(la.code) || la.code == TK_COLON) return;  // ELSE is a variable or label name
    // Met at the end of the THEN branch, this jump carries execution past the ELSE. It takes the
    // cell on which the false jump landed until now.
    int32_t elseJump = emit(ctx, ts, CL_JUMP, 0);
    ts->clauseLine = ts->cur.line;
    if (thenEmpty) deferClauseError(ctx, ts, 8);
    emit(ctx, ts, KW_ELSE, ts->clauseLine);
    // With the false jump at 10 and the THEN end at 14, its distance was 5, which is now the ELSE
    // jump at 15. One more makes it land on 16, the start of the ELSE part, where error 8 stands
    // first if THEN had no clause.
    patchCellValue(&ts->builder, falseJump, builtCellValue(&ts->builder, falseJump) + 1);
    advance(ctx, ts);
    skipEmptyClauses(ctx, ts);
    translateGovernedClause(ctx, ts);
    int32_t elseEnd = emit(ctx, ts, CL_ELSE_END, ifLine);
    setDistance(ts, elseJump, branchTarget(ts, elseEnd));
}

void translateSelect(InvocationContext *ctx, TranslationState *ts) {
    // Text after SELECT gives error 21 and no group is opened, so the clauses that follow are
    // translated as ordinary ones.
    if (!atClauseEnd(ts->cur)) {
        deferClauseError(ctx, ts, 21);
        emitHead(ctx, ts, KW_SELECT);
        layRest(ctx, ts);
        return;
    }
    skipEmptyClauses(ctx, ts);
    if (ts->cur.code == TK_EOF) {
        deferClauseError(ctx, ts, 14);
        emitHead(ctx, ts, KW_SELECT);
        return;
    }
    emitHead(ctx, ts, KW_SELECT);
    // Jumps from the WHEN clauses to the END, chained through their values
    // until the END's position is known.
    int32_t lastJump = 0;
    bool sawWhen = false, sawOtherwise = false, sawEnd = false;
    for (;;) {
        skipEmptyClauses(ctx, ts);
        if (ts->cur.code == TK_EOF) break;
        Token first = ts->cur;
        int kw = first.code == TK_SYMBOL ? first.keyword : 0;
        if (kw == KW_END) {
            const Token &la = peek(ctx, ts);
            // END used as a variable or label name does not close the group.
            if (isAssignOperator(la.code) || la.code == TK_COLON) kw = 0;
        }
        // These clauses are taken directly and do not pass through translateClauseFrom, so its
        // line and start position are set here.
        ts->clauseLine = first.line;
        ts->clauseStart = nextCellIndex(ts);
        if (kw == KW_WHEN && !sawOtherwise) {
            advance(ctx, ts);
            translateIf(ctx, ts, true, true);
            // Each jump holds the index of the one before, and 0 ends the chain. Jumps at 20 and
            // 35 hold 0 and 20 for now.
            int32_t j = emit(ctx, ts, CL_JUMP, lastJump);
            lastJump = j;
            sawWhen = true;
            continue;
        }
        if (kw == KW_OTHERWISE && !sawOtherwise) {
            if (!sawWhen) deferClauseError(ctx, ts, 7);
            emitHead(ctx, ts, KW_OTHERWISE);
            advance(ctx, ts);
            sawOtherwise = true;
            // Returns at END or at the end of the source, and the next pass of the loop deals with
            // either.
            translateUntilEnd(ctx, ts);
            continue;
        }
        if (kw == KW_END) {
            // Without an OTHERWISE, execution that matched no WHEN falls into this error 7.
            if (!sawOtherwise) deferClauseError(ctx, ts, 7);
            sawEnd = true;
            break;
        }
        // Any other clause: an error where execution would fall into it,
        // then the clauses up to END as for OTHERWISE.
        deferClauseError(ctx, ts, 7);
        layRest(ctx, ts);
        sawOtherwise = true;
        translateUntilEnd(ctx, ts);
    }
    // Taken after any error 7 laid above, so a WHEN whose clause has run jumps over it. If END is
    // missing, this is the index of the error 14 laid below.
    int32_t endCell = nextCellIndex(ts);
    for (int32_t j = lastJump; j;) {
        // The link is read before the distance overwrites it. With endCell 50, the jumps at 35 and
        // 20 end up with 15 and 30.
        int32_t prev = builtCellValue(&ts->builder, j);
        setDistance(ts, j, endCell);
        j = prev;
    }
    if (!sawEnd) {
        deferClauseError(ctx, ts, 14);
        return;
    }
    ts->clauseLine = ts->cur.line;
    advance(ctx, ts);
    if (atClauseEnd(ts->cur)) {
        emitHead(ctx, ts, KW_END);
        return;
    }
    deferClauseError(ctx, ts, 21);
    emitHead(ctx, ts, KW_END);
    layRest(ctx, ts);
}

void translateDo(InvocationContext *ctx, TranslationState *ts) {
    constexpr uint64_t stopCondition = stopOn(KW_WHILE) | stopOn(KW_UNTIL);
    constexpr uint64_t stopHeader = stopCondition | stopOn(KW_TO) | stopOn(KW_BY) | stopOn(KW_FOR);
    if (ts->cur.code == TK_EOF) {
        deferClauseError(ctx, ts, 14);
        emitHead(ctx, ts, CL_DO_SIMPLE);
        return;
    }
    int32_t condEnd = 0;       // the header's TK_COND_END (0 for a simple DO)
    int32_t controlFirst = 0;  // cells of the control variable
    int32_t controlCount = 0;
    bool closed = false;       // the header's faults close the group at once
    if (atClauseEnd(ts->cur)) {
        emitHead(ctx, ts, CL_DO_SIMPLE);
    } else {
        // t refers to ts->cur and changes with it, so the control variable is copied below before
        // anything advances.
        const Token &t = ts->cur;
        if (isKeyword(t, KW_FOREVER)) {
            emitHead(ctx, ts, CL_DO_FOREVER);
            // Laid right after the head, before the control variable or any header expression. Its
            // value becomes the distance to the cell where execution goes on when the loop is
            // over.
            condEnd = emit(ctx, ts, TK_COND_END, 0);
            advance(ctx, ts);
        } else if (isSymbolOrConstant(t.code) && isAssignOperator(peek(ctx, ts).code)) {
            Token var = t;
            if (!isVariableSymbol(var.code)) deferClauseError(ctx, ts, 31);
            emitHead(ctx, ts, CL_DO_CONTROLLED);
            condEnd = emit(ctx, ts, TK_COND_END, 0);
            // A compound control variable takes several cells, so the first index and the count
            // are both kept for comparison with the name after END.
            controlFirst = nextCellIndex(ts);
            layOperand(ctx, ts, var);
            controlCount = nextCellIndex(ts) - controlFirst;
            advance(ctx, ts);
            if (ts->cur.code == TK_STRICT_EQ) {
                deferError(ctx, ts, 35);
                layRest(ctx, ts);
            } else {
                advance(ctx, ts);
                if (layExpression(ctx, ts, stopHeader) == 0) deferError(ctx, ts, 27);
                // TO, BY and FOR may come in any order but once each; "do i = 1 to 3 to 4" gives
                // error 27.
                bool seen[3] = {false, false, false};
                while (isKeyword(ts->cur, KW_TO) || isKeyword(ts->cur, KW_BY) || isKeyword(ts->cur, KW_FOR)) {
                    int kw = ts->cur.keyword;
                    int slot = kw == KW_TO ? 0 : kw == KW_BY ? 1 : 2;
                    if (seen[slot]) {
                        deferError(ctx, ts, 27);
                        layRest(ctx, ts);
                        break;
                    }
                    seen[slot] = true;
                    emit(ctx, ts, (uint16_t)kw, ts->clauseLine);
                    advance(ctx, ts);
                    if (layExpression(ctx, ts, stopHeader) == 0) deferError(ctx, ts, 27);
                }
            }
        } else if (isKeyword(t, KW_WHILE) || isKeyword(t, KW_UNTIL)) {
            // The keyword is not consumed, so the common code below lays the condition for this
            // form too.
            emitHead(ctx, ts, t.keyword == KW_WHILE ? CL_DO_WHILE : CL_DO_UNTIL);
            condEnd = emit(ctx, ts, TK_COND_END, 0);
        } else {
            emitHead(ctx, ts, CL_DO_COUNT);
            condEnd = emit(ctx, ts, TK_COND_END, 0);
            layExpression(ctx, ts, stopCondition);
        }
        if (isKeyword(ts->cur, KW_WHILE) || isKeyword(ts->cur, KW_UNTIL)) {
            // The value 0 means a sound condition. It is patched to 27 if the condition is missing
            // or if a second WHILE or UNTIL follows.
            int32_t kwCell = emit(ctx, ts, ts->cur.keyword, 0);
            int32_t ce = emit(ctx, ts, TK_COND_END, 0);
            advance(ctx, ts);
            if (layExpression(ctx, ts, stopCondition) == 0) patchCellValue(&ts->builder, kwCell, 27);
            // This cell's distance covers only the condition, leading to the cell just after it.
            setDistance(ts, ce, nextCellIndex(ts));
            if (isKeyword(ts->cur, KW_WHILE) || isKeyword(ts->cur, KW_UNTIL)) {
                patchCellValue(&ts->builder, kwCell, 27);
                deferError(ctx, ts, 27);
                layRest(ctx, ts);
                closed = true;
            }
        }
        if (!closed) {
            if (ts->cur.code == TK_EOF) {
                deferClauseError(ctx, ts, 14);
                closed = true;
            } else if (!atClauseEnd(ts->cur)) {
                // Something is left over that no form of the header takes, as in "do forever x".
                deferError(ctx, ts, 27);
                layRest(ctx, ts);
                closed = true;
            }
        }
    }
    if (closed) {
        // No body is collected after a faulty header. The loop's exit leads just past the cells
        // laid so far, and the following clauses do not belong to the group.
        if (condEnd) setDistance(ts, condEnd, nextCellIndex(ts));
        return;
    }
    if (!translateBody(ctx, ts)) {
        deferClauseError(ctx, ts, 14);
        if (condEnd) setDistance(ts, condEnd, nextCellIndex(ts));
        return;
    }
    // END
    ts->clauseLine = ts->cur.line;
    emitHead(ctx, ts, KW_END);
    // The exit lands after the END cell. Anything wrong after END is laid from that cell on, so it
    // is met when the loop finishes.
    if (condEnd) setDistance(ts, condEnd, nextCellIndex(ts));
    advance(ctx, ts);
    const Token &t = ts->cur;
    if (atClauseEnd(t)) return;
    bool controlled = controlCount > 0;
    if (!isSymbolOrConstant(t.code)) {
        // A controlled loop expects a name after END, so another kind of token gives error 20; for
        // other groups it is surplus text, error 21.
        deferError(ctx, ts, controlled ? 20 : 21);
        layRest(ctx, ts);
        return;
    }
    if (!controlled || isKeyword(t, KW_END)) {
        deferError(ctx, ts, 10);
        layRest(ctx, ts);
        return;
    }
    if (!atClauseEnd(peek(ctx, ts))) {
        deferError(ctx, ts, 21);
        layRest(ctx, ts);
        return;
    }
    int32_t named = emitHead(ctx, ts, CL_END_NAMED);
    int32_t nameFirst = nextCellIndex(ts);
    layOperand(ctx, ts, t);
    advance(ctx, ts);
    int32_t nameCount = nextCellIndex(ts) - nameFirst;
    // The names are compared by the codes and values of their cells, not by text, so a compound
    // must match in its stem and in each tail part.
    bool same = nameCount == controlCount;
    for (int32_t i = 0; same && i < nameCount; i++)
        same = builtCellCode(&ts->builder, nameFirst + i) == builtCellCode(&ts->builder, controlFirst + i) &&
               builtCellValue(&ts->builder, nameFirst + i) == builtCellValue(&ts->builder, controlFirst + i);
    if (same) {
        // A value of 0 marks the name as matching, and the exit moves past the name's cells. When
        // the names differ the exit stays in front of this clause, so leaving the loop runs into
        // it.
        patchCellValue(&ts->builder, named, 0);
        setDistance(ts, condEnd, nextCellIndex(ts));
    }
}
