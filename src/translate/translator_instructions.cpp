// Keyword instructions other than the control structures: each checks its
// sub-keywords and the shape of the clause and lays the clause's cells. On
// entry the instruction keyword has been consumed and the current token is
// the one after it.
#include <cstring>
#include "context/context.h"
#include "translate/translator.h"
#include "translate/translator_internal.h"
#include "translate/dialect.h"

namespace {

// CALL ON / SIGNAL ON and OFF. The current token is ON or OFF.
void translateTrapSetting(InvocationContext *ctx, TranslationState *ts, bool signal) {
    // The caller has seen ON or OFF, so one test tells them apart; with signal it picks one of
    // four head codes.
    bool on = ts->cur.keyword == KW_ON;
    uint16_t head = signal ? (on ? CL_SIGNAL_ON : CL_SIGNAL_OFF) : (on ? CL_CALL_ON : CL_CALL_OFF);
    uint16_t refSymbol = signal ? REF_SIGNAL_SYMBOL : REF_CALL_SYMBOL;
    advance(ctx, ts);
    Token cond = ts->cur;
    // The condition must be a plain symbol. A quoted name gets 20, because string codes (103 to
    // 110) lie outside the range of isSymbolOrConstant. The error goes out before the head, and
    // the tokens of the bad clause are still laid.
    if (cond.code != TK_SYMBOL) {
        deferClauseError(ctx, ts, isSymbolOrConstant(cond.code) ? 25 : 20);
        emitHead(ctx, ts, head);
        layRest(ctx, ts);
        return;
    }
    // Taken before the head is laid, so this is the index the head will get. Faults found later
    // use it to put their error pair in front of a head already in the image.
    int32_t headCell = nextCellIndex(ts);
    if (!on) {
        // OFF takes one word, so a single peek settles the fault before the head is laid. ON may
        // go on with NAME and a label, which one peek cannot check, so its later faults are
        // inserted instead.
        if (!atClauseEnd(peek(ctx, ts))) deferClauseError(ctx, ts, 21);
        emitHead(ctx, ts, head);
        layName(ctx, ts, cond);
        advance(ctx, ts);
        layRest(ctx, ts);
        return;
    }
    emitHead(ctx, ts, head);
    layName(ctx, ts, cond);
    advance(ctx, ts);
    if (atClauseEnd(ts->cur)) {
        appendReference(ctx, &ts->builder, refSymbol);  // the trap routine is the condition's name
        return;
    }
    if (!isKeyword(ts->cur, KW_NAME)) {
        insertClauseError(ctx, ts, headCell, 25);
        layRest(ctx, ts);
        return;
    }
    emit(ctx, ts, KW_NAME, ts->clauseLine);
    advance(ctx, ts);
    Token label = ts->cur;
    // The label may be a symbol but not a string: codes 103 to 110 fall outside 90 to 102 and end
    // in error 20.
    if (!isSymbolOrConstant(label.code) || label.code == TK_INVALID) {
        insertClauseError(ctx, ts, headCell, 20);
        layRest(ctx, ts);
        return;
    }
    layName(ctx, ts, label);
    advance(ctx, ts);
    if (!atClauseEnd(ts->cur)) {
        insertClauseError(ctx, ts, headCell, 21);
        layRest(ctx, ts);
        return;
    }
    // Appended last, when no fault is left to find, because insertClauseError does not allow a
    // reference cell after the head. A clause that failed above therefore adds no reference.
    appendReference(ctx, &ts->builder, refSymbol);
}

// A name list of DROP or PROCEDURE EXPOSE. Faults at the first name become a
// clause error before the cell at headCell.
void translateNameList(InvocationContext *ctx, TranslationState *ts, int32_t headCell) {
    // Tells whether a name is in the image yet. Before that a fault concerns the whole clause and
    // goes in front of the head; afterwards it is deferred from the point reached. DROP 5 takes
    // the first way, DROP a 5 the second.
    bool laid = false;
    while (!atClauseEnd(ts->cur)) {
        Token t = ts->cur;
        int fault;
        if (isVariableSymbol(t.code)) {
            layOperand(ctx, ts, t);
            advance(ctx, ts);
            laid = true;
            continue;
        }
        if (t.code == TK_LPAREN) {
            advance(ctx, ts);
            // Both the name and the closing parenthesis are checked before a cell is laid, so this
            // branch lays exactly three cells: parenthesis, name, parenthesis.
            if (isVariableSymbol(ts->cur.code) && peek(ctx, ts).code == TK_RPAREN) {
                emit(ctx, ts, TK_LPAREN, ts->clauseLine);
                layOperand(ctx, ts, ts->cur);
                advance(ctx, ts);
                emit(ctx, ts, TK_RPAREN, ts->clauseLine);
                advance(ctx, ts);
                laid = true;
                continue;
            }
            if (laid) deferError(ctx, ts, 46);
            else insertClauseError(ctx, ts, headCell, 46);
            // The parenthesis has already been consumed, so it is emitted by hand; layRest starts
            // with the token after it.
            emit(ctx, ts, TK_LPAREN, ts->clauseLine);
            layRest(ctx, ts);
            return;
        }
        if (t.code >= TK_NUMBER && t.code <= TK_PERIOD) fault = 31;
        else if (t.code == TK_RPAREN) fault = 37;
        else fault = 20;
        if (laid) deferError(ctx, ts, fault);
        else insertClauseError(ctx, ts, headCell, fault);
        layRest(ctx, ts);
        return;
    }
}

}  // namespace

void translateLeaveIterate(InvocationContext *ctx, TranslationState *ts, uint16_t head) {
    // This is a reference, so after advance it shows the following token. The tests and layOperand
    // must come before advance.
    const Token &t = ts->cur;
    if (atClauseEnd(t)) {
        emitHead(ctx, ts, head);
        return;
    }
    if (isVariableSymbol(t.code)) {
        // Surplus text is looked for before the head is laid, since its error has to precede the
        // head. The name is laid either way, and layRest takes the surplus.
        bool more = !atClauseEnd(peek(ctx, ts));
        if (more) deferClauseError(ctx, ts, 21);
        emitHead(ctx, ts, head);
        layOperand(ctx, ts, t);
        advance(ctx, ts);
        if (more) layRest(ctx, ts);
        return;
    }
    deferClauseError(ctx, ts, (t.code >= TK_NUMBER && t.code <= TK_INVALID) ? 28 : 20);
    emitHead(ctx, ts, head);
    layRest(ctx, ts);
}

void translateCall(InvocationContext *ctx, TranslationState *ts) {
    Token name = ts->cur;
    // isKeyword accepts only symbols, so a quoted 'ON' is not taken for a trap setting and goes on
    // as a routine name.
    if (isKeyword(name, KW_ON) || isKeyword(name, KW_OFF)) {
        translateTrapSetting(ctx, ts, false);
        return;
    }
    // Must stay ahead of the isTerm test, which would otherwise decide the case and lose error 13.
    if (name.code == TK_INVALID) {
        deferClauseError(ctx, ts, 13);
        emitHead(ctx, ts, CL_CALL);
        layRest(ctx, ts);
        return;
    }
    if (!isTerm(name.code)) {
        deferClauseError(ctx, ts, 19);
        emitHead(ctx, ts, KW_CALL);
        layRest(ctx, ts);
        return;
    }
    emitHead(ctx, ts, CL_CALL);
    layName(ctx, ts, name);
    // The kind of reference follows the spelling: CALL 'sub' gives REF_CALL_STRING, CALL sub gives
    // REF_CALL_SYMBOL.
    appendReference(ctx, &ts->builder, isStringToken(name.code) ? REF_CALL_STRING : REF_CALL_SYMBOL);
    advance(ctx, ts);
    // There is no stop keyword, so everything up to the end of the clause is laid as the
    // arguments.
    layExpression(ctx, ts, 0);
}

void translateSignal(InvocationContext *ctx, TranslationState *ts) {
    Token t = ts->cur;
    if (isKeyword(t, KW_ON) || isKeyword(t, KW_OFF)) {
        translateTrapSetting(ctx, ts, true);
        return;
    }
    // Tested before the label case; otherwise SIGNAL VALUE x would be read as a jump to the label
    // VALUE with surplus text.
    if (isKeyword(t, KW_VALUE)) {
        advance(ctx, ts);
        if (atClauseEnd(ts->cur)) deferClauseError(ctx, ts, 33);
        emitHead(ctx, ts, CL_SIGNAL_VALUE);
        layExpression(ctx, ts, 0);
        return;
    }
    if (atClauseEnd(t)) {
        deferClauseError(ctx, ts, 19);
        emitHead(ctx, ts, CL_SIGNAL);
        return;
    }
    if (t.code == TK_INVALID) {
        deferClauseError(ctx, ts, 13);
        emitHead(ctx, ts, CL_SIGNAL);
        layName(ctx, ts, t);
        advance(ctx, ts);
        layRest(ctx, ts);
        return;
    }
    // Something that cannot be a label starts an expression without the word VALUE. It stays
    // current because it is the first token of that expression.
    if (!isTerm(t.code)) {
        emitHead(ctx, ts, CL_SIGNAL_EXPR);
        layExpression(ctx, ts, 0);
        return;
    }
    bool more = !atClauseEnd(peek(ctx, ts));
    if (more) deferClauseError(ctx, ts, 21);
    emitHead(ctx, ts, CL_SIGNAL);
    layName(ctx, ts, t);
    advance(ctx, ts);
    // With surplus text the label is laid for display but gets no reference.
    if (more) {
        layRest(ctx, ts);
        return;
    }
    appendReference(ctx, &ts->builder, isStringToken(t.code) ? REF_SIGNAL_STRING : REF_SIGNAL_SYMBOL);
}

void translateProcedure(InvocationContext *ctx, TranslationState *ts) {
    if (atClauseEnd(ts->cur)) {
        emitHead(ctx, ts, KW_PROCEDURE);
        return;
    }
    if (isKeyword(ts->cur, KW_EXPOSE)) {
        // Index of the PROCEDURE cell, not of EXPOSE, so an error at the first name lands in front
        // of both cells.
        int32_t headCell = emitHead(ctx, ts, KW_PROCEDURE);
        emit(ctx, ts, KW_EXPOSE, ts->clauseLine);
        advance(ctx, ts);
        translateNameList(ctx, ts, headCell);
        return;
    }
    deferClauseError(ctx, ts, 25);
    emitHead(ctx, ts, KW_PROCEDURE);
    layRest(ctx, ts);
}

void translateDrop(InvocationContext *ctx, TranslationState *ts) {
    int32_t headCell = emitHead(ctx, ts, KW_DROP);
    translateNameList(ctx, ts, headCell);
}

// A plain symbol spelt as the given upper-case word (any case).
static bool isWord(const Token &t, const char *word) {
    size_t n = strlen(word);
    // Equal lengths are required first, which also keeps the loop below inside the token's text.
    if (t.code != TK_SYMBOL || (size_t)t.length != n) return false;
    // Clearing bit 0x20 folds a lower-case letter to upper case: 'l' (0x6C) becomes 'L' (0x4C).
    // This is why word must be given in upper case.
    for (size_t i = 0; i < n; i++)
        if ((t.text[i] & ~0x20) != word[i]) return false;
    return true;
}

void translateParse(InvocationContext *ctx, TranslationState *ts, int keyword) {
    if (keyword == KW_PARSE) {
        uint16_t head = KW_PARSE;
        if (isKeyword(ts->cur, KW_UPPER)) {
            head = CL_PARSE_UPPER;
            advance(ctx, ts);
        } else if (ts->scanner.extended && isWord(ts->cur, "LOWER")) {
            head = CL_PARSE_LOWER;
            advance(ctx, ts);
        }
        // The order is fixed: CASELESS is looked for only after UPPER or LOWER. PARSE UPPER
        // CASELESS ends with CL_PARSE_UPPER_CASELESS, while in PARSE CASELESS UPPER the second
        // word is taken as the source and falls to the default case below.
        if (ts->scanner.extended && isWord(ts->cur, "CASELESS")) {
            head = head == CL_PARSE_UPPER ? CL_PARSE_UPPER_CASELESS
                   : head == CL_PARSE_LOWER ? CL_PARSE_LOWER_CASELESS : CL_PARSE_CASELESS;
            advance(ctx, ts);
        }
        if (atClauseEnd(ts->cur)) {
            deferClauseError(ctx, ts, 20);
            emitHead(ctx, ts, head);
            return;
        }
        // The modifiers had to be read first because they choose the head. From here on faults go
        // through deferError, as the head is already laid.
        emitHead(ctx, ts, head);
        Token src = ts->cur;
        // Anything but a symbol counts as keyword 0, so a quoted 'PULL' is not a source.
        int kw = src.code == TK_SYMBOL ? src.keyword : 0;
        switch (kw) {
        case KW_PULL:
        case KW_ARG:
        case KW_VERSION:
        case KW_SOURCE:
        case KW_LINEIN:
            emit(ctx, ts, (uint16_t)kw, ts->clauseLine);
            advance(ctx, ts);
            break;
        case KW_VALUE:
            emit(ctx, ts, KW_VALUE, ts->clauseLine);
            advance(ctx, ts);
            // stopOn shifts a 64-bit one, so the keyword number has to be below 64. The expression
            // ends at WITH or at the clause end; if WITH is not current afterwards, the clause has
            // run out and there is no template to read.
            layExpression(ctx, ts, stopOn(KW_WITH));
            if (!isKeyword(ts->cur, KW_WITH)) {
                deferError(ctx, ts, 38);
                return;
            }
            emit(ctx, ts, KW_WITH, ts->clauseLine);
            advance(ctx, ts);
            break;
        case KW_VAR: {
            emit(ctx, ts, KW_VAR, ts->clauseLine);
            advance(ctx, ts);
            const Token &v = ts->cur;
            if (atClauseEnd(v)) {
                deferError(ctx, ts, 20);
                return;
            }
            // The fault does not end the clause: the wrong token is still laid and consumed, and
            // what follows is read as the template.
            if (!isVariableSymbol(v.code)) deferError(ctx, ts, (v.code >= TK_NUMBER && v.code <= TK_PERIOD) ? 31 : 20);
            layOperand(ctx, ts, v);
            advance(ctx, ts);
            break;
        }
        default:
            deferError(ctx, ts, isSymbolOrConstant(src.code) ? 25 : 20);
            layOperand(ctx, ts, src);
            advance(ctx, ts);
            break;
        }
    } else {
        // The short forms carry their source in the head, so only the template remains.
        emitHead(ctx, ts, (uint16_t)keyword);
    }

    // The template.
    while (!atClauseEnd(ts->cur)) {
        // Copied before advance: in the switch t is the token just consumed and ts->cur the one
        // after it. Each pass consumes at least t, so the loop comes to an end.
        Token t = ts->cur;
        advance(ctx, ts);
        switch (t.code) {
        case TK_PLUS:
        case TK_MINUS:
        case TK_EQ:
        case TK_COMMA:
            // Only the sign or comma is laid here. In +5 the number is laid by the next pass, and
            // in +(v) the parenthesised name is.
            emit(ctx, ts, t.code, ts->clauseLine);
            break;
        case TK_LPAREN: {
            Token v = ts->cur;
            if (isVariableSymbol(v.code)) {
                if (peek(ctx, ts).code == TK_RPAREN) {
                    emit(ctx, ts, TK_LPAREN, ts->clauseLine);
                    layOperand(ctx, ts, v);
                    advance(ctx, ts);
                    emit(ctx, ts, TK_RPAREN, ts->clauseLine);
                    advance(ctx, ts);
                    break;
                }
                // Recovery takes up to two tokens after the parenthesis and then resumes the
                // template. For (a b) it reports 46 and lays the parenthesis, a and b; the right
                // parenthesis then comes up in the next pass and gets 38.
                deferError(ctx, ts, 46);
                emit(ctx, ts, TK_LPAREN, ts->clauseLine);
                layOperand(ctx, ts, v);
                advance(ctx, ts);
                if (!atClauseEnd(ts->cur)) {
                    layOperand(ctx, ts, ts->cur);
                    advance(ctx, ts);
                }
                break;
            }
            deferError(ctx, ts, (v.code >= TK_NUMBER && v.code <= TK_PERIOD) ? 31 : 46);
            emit(ctx, ts, TK_LPAREN, ts->clauseLine);
            // The end token is neither laid nor consumed, since the loop needs it to stop.
            if (!atClauseEnd(v)) {
                layOperand(ctx, ts, v);
                advance(ctx, ts);
            }
            break;
        }
        case TK_STEM:
        case TK_SYMBOL:
        case TK_COMPOUND:
        case TK_NUMBER:
        case TK_PERIOD:
        case TK_STRING:
        case TK_HEXSTRING:
        case TK_BINSTRING:
            layOperand(ctx, ts, t);
            break;
        case TK_CONSTANT:
            deferError(ctx, ts, 31);
            layOperand(ctx, ts, t);
            break;
        default:
            deferError(ctx, ts, 38);
            layOperand(ctx, ts, t);
            break;
        }
    }
}

void translateTrace(InvocationContext *ctx, TranslationState *ts) {
    Token t = ts->cur;
    if (atClauseEnd(t)) {
        emitHead(ctx, ts, KW_TRACE);
        return;
    }
    if (isKeyword(t, KW_VALUE)) {
        advance(ctx, ts);
        if (atClauseEnd(ts->cur)) deferClauseError(ctx, ts, 33);
        emitHead(ctx, ts, CL_TRACE_VALUE);
        layExpression(ctx, ts, 0);
        return;
    }
    // A single symbol, number or string is the setting as written and is laid as a name.
    // Evaluating a variable takes TRACE VALUE.
    if (isTerm(t.code)) {
        bool more = !atClauseEnd(peek(ctx, ts));
        if (more) deferClauseError(ctx, ts, 21);
        emitHead(ctx, ts, CL_TRACE_SETTING);
        layName(ctx, ts, t);
        advance(ctx, ts);
        if (more) layRest(ctx, ts);
        return;
    }
    emitHead(ctx, ts, CL_TRACE_EXPR);
    layExpression(ctx, ts, 0);
}

void translateOptions(InvocationContext *ctx, TranslationState *ts) {
    emitHead(ctx, ts, KW_OPTIONS);
    const Token &t = ts->cur;
    if (atClauseEnd(t)) {
        deferError(ctx, ts, 33);
        return;
    }
    // Only a lone string has a value known during translation, so only then can the options act on
    // the translation itself. Other forms are laid as an expression.
    if (t.code == TK_STRING && atClauseEnd(peek(ctx, ts))) {
        // The length is compared before the bytes and the match is exact: 'ETMODE' switches the
        // mode, 'etmode' does not.
        if (t.length == 6 && memcmp(t.text, "ETMODE", 6) == 0) setTranslationEtmode(ctx, true);
        else if (t.length == 8 && memcmp(t.text, "NOETMODE", 8) == 0) setTranslationEtmode(ctx, false);
        // Checked apart from the two words above; this branch can switch the extended dialect on
        // but not off.
        if (hasExtendedWord(t.text, t.length)) setTranslationExtended(ctx);
        layOperand(ctx, ts, t);
        advance(ctx, ts);
        return;
    }
    layExpression(ctx, ts, 0);
}

void translateNumeric(InvocationContext *ctx, TranslationState *ts) {
    Token t = ts->cur;
    if (atClauseEnd(t)) {
        emitHead(ctx, ts, KW_NUMERIC);
        return;
    }
    int kw = t.code == TK_SYMBOL ? t.keyword : 0;
    if (kw == KW_DIGITS || kw == KW_FUZZ) {
        advance(ctx, ts);
        // The token after DIGITS or FUZZ chooses the head, so it is read first. NUMERIC DIGITS
        // alone gives CL_DIGITS_DEFAULT with no expression behind it.
        bool dflt = atClauseEnd(ts->cur);
        if (kw == KW_DIGITS) emitHead(ctx, ts, dflt ? CL_DIGITS_DEFAULT : CL_DIGITS);
        else emitHead(ctx, ts, dflt ? CL_FUZZ_DEFAULT : CL_FUZZ);
        if (!dflt) layExpression(ctx, ts, 0);
        return;
    }
    if (kw == KW_FORM) {
        advance(ctx, ts);
        Token f = ts->cur;
        if (atClauseEnd(f)) {
            emitHead(ctx, ts, CL_FORM_DEFAULT);
            return;
        }
        if (isKeyword(f, KW_SCIENTIFIC) || isKeyword(f, KW_ENGINEERING)) {
            bool more = !atClauseEnd(peek(ctx, ts));
            if (more) deferClauseError(ctx, ts, 21);
            // The head itself states the form, so the word is consumed without a cell of its own.
            emitHead(ctx, ts, f.keyword == KW_SCIENTIFIC ? CL_FORM_SCIENTIFIC : CL_FORM_ENGINEERING);
            advance(ctx, ts);
            if (more) layRest(ctx, ts);
            return;
        }
        if (isKeyword(f, KW_VALUE)) {
            advance(ctx, ts);
            if (atClauseEnd(ts->cur)) deferClauseError(ctx, ts, 33);
            emitHead(ctx, ts, CL_FORM_VALUE);
            layExpression(ctx, ts, 0);
            return;
        }
        if (!isTerm(f.code)) {
            emitHead(ctx, ts, CL_FORM_EXPR);
            layExpression(ctx, ts, 0);
            return;
        }
        // A term that is none of the three keywords is an error, not an expression: NUMERIC FORM x
        // needs VALUE before x.
        deferClauseError(ctx, ts, 25);
        emitHead(ctx, ts, CL_FORM_EXPR);
        layRest(ctx, ts);
        return;
    }
    deferClauseError(ctx, ts, isSymbolOrConstant(t.code) ? 25 : 20);
    emitHead(ctx, ts, KW_NUMERIC);
    layRest(ctx, ts);
}

void translateAddress(InvocationContext *ctx, TranslationState *ts) {
    Token t = ts->cur;
    if (atClauseEnd(t)) {
        emitHead(ctx, ts, CL_ADDRESS_SWAP);
        return;
    }
    if (isKeyword(t, KW_VALUE)) {
        // Here the head is laid before the expression is looked for, so a missing one is reported
        // with deferError, unlike SIGNAL VALUE and TRACE VALUE.
        emitHead(ctx, ts, CL_ADDRESS_VALUE);
        advance(ctx, ts);
        if (atClauseEnd(ts->cur)) deferError(ctx, ts, 33);
        else layExpression(ctx, ts, 0);
        return;
    }
    if (!isTerm(t.code)) {
        emitHead(ctx, ts, CL_ADDRESS_EXPR);
        layExpression(ctx, ts, 0);
        return;
    }
    // The token after the environment decides the head: ADDRESS env alone sets it, ADDRESS env
    // 'cmd' lays the rest as a command expression.
    bool command = !atClauseEnd(peek(ctx, ts));
    emitHead(ctx, ts, command ? CL_ADDRESS_COMMAND : CL_ADDRESS_SET);
    layName(ctx, ts, t);
    advance(ctx, ts);
    if (command) layExpression(ctx, ts, 0);
}
