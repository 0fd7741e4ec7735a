// A small hand-built image for driving the variable pool and the evaluator.
#pragma once
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "eval/expression.h"
#include "eval/varpool.h"
#include "test_context.h"
#include "translate/image.h"

// Used in two phases. While the image is open, the cell helpers append to it and return cell
// indexes; after finish() those indexes go to fetch, assign, drop, expose and eval, each of which
// points currentCell at the cell before calling the pool or evaluator.
struct EvalFixture : ::testing::Test {
    InvocationContext *ctx = nullptr;
    ImageBuilder builder{};
    ProgramImage image{};

    void SetUp() override {
        ctx = makeTestContext();
        imageBuildStart(ctx, &builder, false);
        ctx->r.numericDigits = 9;
    }
    void TearDown() override { destroyTestContext(ctx); }

    int32_t var(const char *name) { return addVariable(ctx, &builder, name, std::strlen(name)); }
    int32_t lit(const std::string &text) { return addLiteral(ctx, &builder, text.data(), text.size()); }
    int32_t cell(uint16_t code, int32_t value) { return appendCell(ctx, &builder, code, value); }

    int32_t simple(const char *name) { return cell(TK_SYMBOL, var(name)); }
    int32_t stem(const char *name) { return cell(TK_STEM, var(name)); }
    int32_t string(const std::string &text) { return cell(TK_STRING, lit(text)); }
    // stem "A." with tails given as written: a leading digit or empty part is
    // constant, anything else a variable.
    int32_t compound(const char *stemName, std::vector<std::string> tails) {
        // The head cell counts itself, the stem and the tails: A.1.x has two tails, so its value
        // is 4. The stem and tail cells must follow directly, in the order written.
        int32_t head = cell(TK_COMPOUND, (int32_t)tails.size() + 2);
        cell(TK_STEM, var(stemName));
        for (auto &t : tails) {
            if (t.empty() || (t[0] >= '0' && t[0] <= '9')) cell(TK_TAIL_CONST, lit(t));
            else cell(TK_TAIL_VAR, var(t.c_str()));
        }
        return head;
    }

    // Close the image and start a program on it.
    void finish() {
        cell(CL_EOF, 1);
        // The image has to be finished before its token, literal and variable pointers are copied
        // into the context, and poolStartProgram comes last because it starts on the variable
        // names set just above.
        finishImage(ctx, &builder, 1, &image);
        ctx->p.mainImage.tokens = image.tokens;
        ctx->p.mainImage.literals = image.literals;
        ctx->r.image = ctx->p.mainImage;
        ctx->p.variableNames = image.variables;
        poolStartProgram(ctx);
    }

    const uint8_t *at(int32_t i) { return cellAt(image.tokens, i); }

    static std::string text(StringRef r) { return r.isNoValue() ? std::string("<none>") : std::string(r.data(), r.length()); }
    StringRef str(const std::string &s) { return stringFromBytes(ctx, s.data(), s.size()); }

    // Error number raised by body, 0 when none.
    template <typename F>
    int error(F body) {
        // Cleared before the run so that an older number is not reported, and again afterwards so
        // that the next check starts clean.
        ctx->errorNumber = 0;
        int v = runRecovering(ctx, body);
        int e = v ? ctx->errorNumber : 0;
        ctx->errorNumber = 0;
        return e;
    }

    std::string fetch(int32_t i, bool *had = nullptr) {
        bool h = false;
        // A test may call fetch without asking whether the variable had a value; had is written
        // only when a pointer is given.
        ctx->r.currentCell = at(i);
        std::string r = text(fetchVariable(ctx, &h));
        if (had) *had = h;
        return r;
    }
    void assign(int32_t i, const std::string &value) {
        ctx->r.currentCell = at(i);
        assignVariable(ctx, str(value));
    }
    void drop(int32_t i) {
        ctx->r.currentCell = at(i);
        dropVariable(ctx);
    }
    void expose(int32_t i) {
        ctx->r.currentCell = at(i);
        exposeVariable(ctx);
    }
    std::string eval(int32_t i) {
        ctx->r.currentCell = at(i);
        return text(evaluateExpression(ctx, false));
    }
};
