// Shared state and helpers of the clause translator and the keyword
// instruction translators.
#pragma once
#include <cstdint>
#include "translate/image.h"
#include "translate/scanner.h"

struct InvocationContext;
struct SourceText;
struct PoolIndex;

enum TranslationMode : uint8_t {
    TRANSLATE_NONE = 0,
    TRANSLATE_PROGRAM = 1,
    TRANSLATE_SECONDARY = 2,
};

// What translateClause did.
enum ClauseResult : uint8_t {
    CLAUSE_STOPPED = 0,  // end of source, or the terminator keyword (left current)
    CLAUSE_LABEL = 1,
    CLAUSE_OTHER = 2,
};

// Deepest nesting of IF, DO and SELECT the translator follows.
constexpr int32_t TRANSLATE_NESTING_LIMIT = 250;

struct TranslationState {
    ScannerState scanner;
    ImageBuilder builder;
    Token cur;                 // the current token, not yet consumed
    // Look-ahead: ahead[0] comes next, then ahead[1]. A peek takes one; a
    // token given back after a peek (the extended dialect peeks past the
    // operator of "x op= e" before the clause is known) takes the second.
    Token ahead[2];
    uint8_t haveAhead;         // tokens held in ahead, 0 to 2
    uint8_t mode;              // TranslationMode
    int32_t clauseLine;
    int32_t clauseStart;       // index of the clause's first cell
    int32_t nesting;
    SourceText *source;        // released by the error routine (mode 1)
    // Mode 2: the running program whose pools primary codes index.
    const ProgramImage *program;
    const PoolIndex *programVariables;
    const PoolIndex *programLiterals;
};

// Tokens.
void advance(InvocationContext *ctx, TranslationState *ts);
const Token &peek(InvocationContext *ctx, TranslationState *ts);
void unread(InvocationContext *ctx, TranslationState *ts, const Token &t);
void skipEmptyClauses(InvocationContext *ctx, TranslationState *ts);

inline bool atClauseEnd(const Token &t) { return t.code == TK_EOC || t.code == TK_EOF; }
inline bool isKeyword(const Token &t, int kw) { return t.code == TK_SYMBOL && t.keyword == kw; }
inline bool isSymbolOrConstant(uint8_t code) { return code >= 90 && code <= 102; }
inline bool isVariableSymbol(uint8_t code) { return code >= 90 && code <= 95; }
inline bool isStringToken(uint8_t code) { return code >= 103 && code <= 110; }
inline bool isTerm(uint8_t code) { return code >= 90 && code <= 110; }
inline bool isAssignOperator(uint8_t code) { return code == TK_EQ || code == TK_STRICT_EQ; }

// Cells.
inline int32_t emit(InvocationContext *ctx, TranslationState *ts, uint16_t code, int32_t value) {
    return appendCell(ctx, &ts->builder, code, value);
}
inline int32_t emitHead(InvocationContext *ctx, TranslationState *ts, uint16_t code) {
    return appendCell(ctx, &ts->builder, code, ts->clauseLine);
}
inline int32_t nextCellIndex(const TranslationState *ts) { return ts->builder.cellCount + 1; }
void deferClauseError(InvocationContext *ctx, TranslationState *ts, int n);
void deferError(InvocationContext *ctx, TranslationState *ts, int n);
// Put a CL_ERROR pair in front of the cell at index at (no reference cell may
// follow that cell yet).
void insertClauseError(InvocationContext *ctx, TranslationState *ts, int32_t at, int n);

// Operands.
void layOperand(InvocationContext *ctx, TranslationState *ts, const Token &t);
void layName(InvocationContext *ctx, TranslationState *ts, const Token &t);

// Stop sets for layExpression: bits of keyword numbers that end it.
constexpr uint64_t stopOn(int kw) { return 1ull << kw; }
// Lay an expression starting with the current token; stops at the clause end
// or a symbol whose keyword is in stopKeywords (left current). Returns the
// number of tokens laid.
int32_t layExpression(InvocationContext *ctx, TranslationState *ts, uint64_t stopKeywords);
// Lay the rest of a clause after an error (for trace display).
void layRest(InvocationContext *ctx, TranslationState *ts);

// Clauses.
ClauseResult translateClause(InvocationContext *ctx, TranslationState *ts, int terminator);
// Translate a clause whose first token has been consumed (the current token
// is its look-ahead).
ClauseResult translateClauseFrom(InvocationContext *ctx, TranslationState *ts, const Token &first);

// Keyword instructions (the first token consumed, the current token follows it).
void translateDo(InvocationContext *ctx, TranslationState *ts);
void translateLeaveIterate(InvocationContext *ctx, TranslationState *ts, uint16_t head);
void translateCall(InvocationContext *ctx, TranslationState *ts);
void translateSignal(InvocationContext *ctx, TranslationState *ts);
void translateProcedure(InvocationContext *ctx, TranslationState *ts);
// IF, or WHEN (inSelect: a jump to the SELECT's END follows the clause).
void translateIf(InvocationContext *ctx, TranslationState *ts, bool when, bool inSelect = false);
void translateParse(InvocationContext *ctx, TranslationState *ts, int keyword);
void translateTrace(InvocationContext *ctx, TranslationState *ts);
void translateDrop(InvocationContext *ctx, TranslationState *ts);
void translateSelect(InvocationContext *ctx, TranslationState *ts);
void translateOptions(InvocationContext *ctx, TranslationState *ts);
void translateNumeric(InvocationContext *ctx, TranslationState *ts);
void translateAddress(InvocationContext *ctx, TranslationState *ts);
