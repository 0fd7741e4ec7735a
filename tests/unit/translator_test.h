// Helpers for translation tests: translate a source text and show its cells
// compactly, one word per cell.
//
//   NAME"text"   a cell whose value indexes a pool (the text shown)
//   NAME->n      a distance or resolved label: the cell index it leads to
//   NAME=v       any other value (clause lines, error numbers, counts)
//   NAME         operators, parentheses and commas (value: the clause line)
#pragma once
#include <gtest/gtest.h>
#include <string>
#include "builtins/table.h"
#include "host/system_functions.h"
#include "test_context.h"
#include "translate/image.h"
#include "translate/loader.h"
#include "translate/translator.h"

namespace translator_test {

inline std::string poolString(const uint8_t *pool, int32_t k) {
    if (!pool || k < 1 || k > poolCount(pool)) return "?";
    uint32_t len;
    const char *t = poolText(pool, k, &len);
    return std::string(t, len);
}

enum CellTarget { PLAIN, LINE_ONLY, LITERAL, VARIABLE, OWN_LITERAL, DISTANCE };

inline CellTarget cellTarget(uint16_t code) {
    switch (code) {
    case TK_STEM: case TK_SYMBOL: case TK_TAIL_VAR:
        return VARIABLE;
    case TK_NUMBER: case TK_CONSTANT: case TK_PERIOD: case TK_INVALID: case TK_STRING:
    case TK_HEXSTRING: case TK_BINSTRING: case TK_TAIL_CONST:
        return LITERAL;
    case TK_STEM_BYNAME: case TK_SYMBOL_BYNAME: case TK_NUMBER_BYNAME: case TK_CONSTANT_BYNAME:
    case TK_INVALID_BYNAME: case TK_STRING_BYNAME: case TK_HEXSTRING_BYNAME: case TK_BINSTRING_BYNAME:
    case TK_TAIL_CONST_BYNAME: case TK_TAIL_VAR_BYNAME:
        return OWN_LITERAL;
    case CL_JUMP: case TK_COND_END:
        return DISTANCE;
    default:
        if ((code >= 61 && code <= 88) || code == TK_RPAREN || code == TK_COLON || code == TK_COMMA ||
            code == TK_CALL_SYMBOL || code == TK_CALL_STRING)
            return LINE_ONLY;
        return PLAIN;
    }
}

// The cells of an image (CL_EOF included), separated by blanks.
inline std::string cells(const ProgramImage &im, const ProgramImage *program = nullptr) {
    const uint8_t *t = im.tokens;
    bool secondary = im.variables == nullptr;
    const uint8_t *lits = secondary && program ? program->literals : im.literals;
    const uint8_t *vars = secondary && program ? program->variables : im.variables;
    std::string out;
    int32_t n = imageCellCount(t);
    bool labelName = false;
    for (int32_t i = 1; i <= n; i++) {
        uint16_t code = cellCode(t, i);
        int32_t v = cellValue(t, i);
        if (!out.empty()) out += ' ';
        out += cellCodeName(code);
        CellTarget k = labelName ? OWN_LITERAL : cellTarget(code);
        labelName = code == TK_LABEL_LINK;
        switch (k) {
        case VARIABLE: out += "\"" + poolString(vars, v) + "\""; break;
        case LITERAL: out += "\"" + poolString(lits, v) + "\""; break;
        case OWN_LITERAL: out += "\"" + poolString(im.literals, v) + "\""; break;
        case DISTANCE: out += "->" + std::to_string(i + v); break;
        case LINE_ONLY: break;
        case PLAIN:
            if (code == REF_LABEL) out += "->" + std::to_string(v);
            else if (code == REF_BUILTIN && v >= 0 && v < BUILTIN_COUNT)
                out += "=" + std::string(builtinTable[v].name, builtinTable[v].nameLength);
            else if (code == REF_SYSTEM_BUILTIN && v >= 0 && v < SYSTEM_FUNCTION_COUNT)
                out += "=" + std::string(systemFunctionTable[v].name, systemFunctionTable[v].nameLength);
            else if (code == TK_LABEL_LINK) out += v ? "->" + std::to_string(i - 1 + v) : "=0";
            else out += "=" + std::to_string(v);
            break;
        }
    }
    return out;
}

inline bool validates(const ProgramImage &im) {
    return validateImage(im.tokens, im.tokensSize, im.literals, im.literalsSize, im.variables, im.variablesSize);
}

// A translated program: its cells, or the error raised at once.
struct Translated {
    std::string cells;
    int error = 0;
    int errorLine = 0;
    bool valid = false;
    int32_t lines = 0;
};

inline Translated translateText(const std::string &source) {
    Translated out;
    InvocationContext *ctx = makeTestContext();
    SourceText src;
    ProgramImage im{};
    int v = runRecovering(ctx, [&] {
        sourceFromText(&src, source.data(), source.size(), false);
        translateProgram(ctx, &src, &im);
    });
    if (v) {
        out.error = ctx->errorNumber;
        out.errorLine = ctx->r.clauseLine;
    } else {
        out.cells = cells(im);
        out.valid = validates(im);
        out.lines = imageLineCount(im.tokens);
    }
    EXPECT_EQ(ctx->translation, nullptr);
    destroyTestContext(ctx);
    return out;
}

struct Case {
    const char *source;
    const char *cells;
};

// Check a table of programs against their expected cells (CL_EOF left out of
// the expectations).
inline void expectCells(const Case *cases, size_t n) {
    for (size_t i = 0; i < n; i++) {
        Translated t = translateText(cases[i].source);
        ASSERT_EQ(t.error, 0) << cases[i].source;
        std::string got = t.cells;
        size_t eof = got.rfind(" CL_EOF=");
        if (eof == std::string::npos) eof = got.rfind("CL_EOF=");
        if (eof != std::string::npos) got.erase(eof);
        EXPECT_EQ(got, cases[i].cells) << "source: " << cases[i].source;
        EXPECT_TRUE(t.valid) << "invalid image: " << cases[i].source;
    }
}

}  // namespace translator_test
