// Expression evaluation over hand-built cells: precedence, comparisons,
// logical operators, errors, literals and function-call argument lists.
#include "builtins/table.h"
#include "eval_fixture.h"

namespace {

struct Expr : EvalFixture {
    // Lays an expression from a compact description: a quoted item is a
    // string literal, anything else an operator name from the table below.
    int32_t lay(std::initializer_list<const char *> items, bool end = true) {
        int32_t first = 0;
        for (const char *it : items) {
            int32_t c;
            std::string s(it);
            if (s.size() >= 2 && s.front() == '\'') c = string(s.substr(1, s.size() - 2));
            else c = cell(opCode(s), 1);
            if (!first) first = c;
        }
        if (end) cell(CL_EOF, 1);
        return first;
    }
    static uint16_t opCode(const std::string &s) {
        static const std::pair<const char *, uint16_t> ops[] = {
            {"||", TK_CONCAT}, {"_", TK_BLANK_CONCAT}, {"+", TK_PLUS}, {"-", TK_MINUS}, {"*", TK_MULTIPLY},
            {"/", TK_DIVIDE}, {"%", TK_INTDIV}, {"//", TK_REMAINDER}, {"**", TK_POWER}, {"=", TK_EQ},
            {"\\=", TK_NE}, {"<", TK_LT}, {"<=", TK_LE}, {">", TK_GT}, {">=", TK_GE}, {"==", TK_STRICT_EQ},
            {"\\==", TK_STRICT_NE}, {"<<", TK_STRICT_LT}, {"<<=", TK_STRICT_LE}, {">>", TK_STRICT_GT},
            {">>=", TK_STRICT_GE}, {"&", TK_AND}, {"|", TK_OR}, {"&&", TK_XOR}, {"\\", TK_NOT},
            {"(", TK_LPAREN}, {")", TK_RPAREN}, {",", TK_COMMA}, {"abut", TK_ABUT},
        };
        for (auto &o : ops)
            if (s == o.first) return o.second;
        ADD_FAILURE() << "unknown operator " << s;
        return 0;
    }
    // A call of a built-in: name cell, resolution cell, then the argument
    // items as for lay (parentheses included by the caller).
    int32_t call(const char *name, std::initializer_list<const char *> args) {
        int32_t head = cell(TK_CALL_SYMBOL, 1);
        cell(TK_SYMBOL_BYNAME, lit(name));
        cell(REF_BUILTIN, findBuiltin(name, std::strlen(name)));
        lay(args, false);
        return head;
    }
    // Result text, or "error N" (after the clean-up an unwound routine does).
    std::string run(int32_t first) {
        std::string out;
        int e = error([&] {
            ctx->r.currentCell = at(first);
            out = text(evaluateClauseExpression(ctx));
        });
        if (e) releaseEvaluationState(ctx);
        return e ? "error " + std::to_string(e) : out;
    }
};

TEST_F(Expr, ComparisonsAndConcatenation) {
    struct Case {
        std::initializer_list<const char *> items;
        const char *expect;
    };
    std::vector<std::pair<int32_t, const char *>> laid;
    Case cases[] = {
        {{"'abc '", "=", "'  abc'"}, "1"},
        {{"'abc '", "==", "'abc'"}, "0"},
        {{"'ab'", "<<", "'abc'"}, "1"},
        {{"'abc'", ">>=", "'abc'"}, "1"},
        {{"'b'", ">", "'abc'"}, "1"},
        {{"'ab'", "<", "'ab '"}, "0"},       // trailing blanks do not count
        {{"'ab'", "<", "'ab!'"}, "1"},
        {{"'ab'", ">", "'ab'", "\\=", "'x'"}, "1"},  // comparisons associate left: (0) \= 'x'
        {{"'a'", "||", "'b'", "_", "'c'"}, "ab c"},
        {{"'a'", "abut", "'b'", "=", "'ab'"}, "1"},  // concatenation binds tighter
        {{"'1'", "|", "'0'", "&", "'0'"}, "1"},      // & before |
        {{"'1'", "&&", "'1'"}, "0"},
        {{"\\", "'0'", "&", "'1'"}, "1"},
        {{"\\", "\\", "'1'"}, "1"},
        {{"'x'", "=", "'x'", "&", "'y'", "\\==", "'z'"}, "1"},
        {{"(", "'a'", "_", "'b'", ")", "||", "'c'"}, "a bc"},
        {{}, ""},  // empty expression
    };
    for (auto &c : cases) laid.push_back({lay(c.items), c.expect});
    finish();
    for (auto &l : laid) EXPECT_EQ(run(l.first), l.second) << "case at cell " << l.first;
}

TEST_F(Expr, ArithmeticPrecedence) {
    struct Case {
        std::initializer_list<const char *> items;
        const char *expect;
    };
    Case cases[] = {
        {{"'2'", "**", "'3'", "**", "'2'"}, "64"},   // left to right
        {{"-", "'2'", "**", "'2'"}, "4"},            // the prefix binds to its term
        {{"'1'", "+", "'2'", "*", "'3'"}, "7"},
        {{"'7'", "-", "'2'", "-", "'1'"}, "4"},
        {{"'2'", "*", "(", "'1'", "+", "'2'", ")", "**", "'2'"}, "18"},
        {{"'1'", "+", "'1'", "_", "'2'", "*", "'2'"}, "2 4"},
        {{"'1.0'", "=", "'1'"}, "1"},
        {{"'1.0'", "==", "'1'"}, "0"},
        {{"'01'", "\\=", "'1'"}, "0"},
        {{"' 2 '", "<", "'10'"}, "1"},               // numeric, not textual
        {{"'10'", "//", "'3'", "+", "'17'", "%", "'5'"}, "4"},
        {{"-", "-", "'3'"}, "3"},
        {{"+", "'  5'"}, "5"},
        {{"-", "'x'"}, "error 41"},
        {{"'1'", "+", "'a'"}, "error 41"},
        {{"'1'", "/", "'0'"}, "error 42"},
    };
    std::vector<std::pair<int32_t, const char *>> laid;
    for (auto &c : cases) laid.push_back({lay(c.items), c.expect});
    finish();
    for (auto &l : laid) EXPECT_EQ(run(l.first), l.second) << "case at cell " << l.first;
}

TEST_F(Expr, Errors) {
    struct Case {
        std::initializer_list<const char *> items;
        const char *expect;
    };
    Case cases[] = {
        {{"' 1'", "&", "'1'"}, "error 34"},
        {{"'2'", "|", "'1'"}, "error 34"},
        {{"\\", "'01'"}, "error 34"},
        {{"'a'", "="}, "error 35"},
        {{"'a'", "=", "*", "'b'"}, "error 35"},
        {{"(", ")"}, "error 35"},
        {{"\\"}, "error 35"},
        {{"'a'", ",", "'b'"}, "error 37"},
        {{"'a'", ")"}, "error 37"},
    };
    std::vector<std::pair<int32_t, const char *>> laid;
    for (auto &c : cases) laid.push_back({lay(c.items), c.expect});
    finish();
    for (auto &l : laid) EXPECT_EQ(run(l.first), l.second) << "case at cell " << l.first;
}

TEST_F(Expr, OperatorStackHoldsTwentySixEntries) {
    // The clause's start marker plus 25 open parentheses fill the stack.
    auto nest = [&](int depth) {
        int32_t first = 0;
        for (int i = 0; i < depth; i++) {
            int32_t c = cell(TK_LPAREN, 1);
            if (!first) first = c;
        }
        string("x");
        for (int i = 0; i < depth; i++) cell(TK_RPAREN, 1);
        cell(CL_EOF, 1);
        return first;
    };
    int32_t fits = nest(25), over = nest(26);
    finish();
    EXPECT_EQ(run(fits), "x");
    EXPECT_EQ(run(over), "error 39");
    // The clean-up after the failure left the stacks at their base.
    EXPECT_EQ(ctx->r.operatorStackTop, (int32_t *)ctx->r.operatorStackBase);
}

TEST_F(Expr, LiteralsAreNotCopied) {
    int32_t first = lay({"'hello'"});
    finish();
    ctx->r.currentCell = at(first);
    StringRef a = evaluateExpression(ctx, false);
    ctx->r.currentCell = at(first);
    StringRef b = evaluateExpression(ctx, false);
    EXPECT_EQ(text(a), "hello");
    EXPECT_EQ(a.start, b.start);
    EXPECT_EQ(a.block, b.block);
    EXPECT_EQ(a.block->shareCount, SHARE_STATIC);
}

TEST_F(Expr, ArgumentLists) {
    int32_t rev = call("REVERSE", {"(", "'abc'", ")"});
    cell(CL_EOF, 1);
    // An error inside the argument list of a call inside an expression.
    int32_t failing = string("x");
    cell(TK_CONCAT, 1);
    call("REVERSE", {"(", "'a'", "&", "'b'", ")"});
    cell(CL_EOF, 1);
    int32_t trailing = call("REVERSE", {"(", "'abc'", ",", ")"});
    cell(CL_EOF, 1);
    int32_t inner = call("REVERSE", {"(", "','", ")"});
    cell(CL_EOF, 1);
    int32_t leading = call("REVERSE", {"(", ",", "'abc'", ")"});
    cell(CL_EOF, 1);
    int32_t substr2 = call("SUBSTR", {"(", "'abc'", ",", "'2'", ",", ")"});
    cell(CL_EOF, 1);
    int32_t substrShort = call("SUBSTR", {"(", "'abc'", ",", ",", ")"});
    cell(CL_EOF, 1);
    int32_t tooMany = call("COPIES", {"(", "'a'", ",", "'2'", ",", "'3'", ")"});
    cell(CL_EOF, 1);
    // Twenty-one positions.
    int32_t head21 = cell(TK_CALL_SYMBOL, 1);
    cell(TK_SYMBOL_BYNAME, lit("MAX"));
    cell(REF_BUILTIN, BIF_MAX);
    cell(TK_LPAREN, 1);
    for (int i = 0; i < 20; i++) cell(TK_COMMA, 1);
    string("1");
    cell(TK_RPAREN, 1);
    cell(CL_EOF, 1);
    // Nested call inside an expression: 'x' || REVERSE('ab') || 'y'.
    int32_t nested = string("x");
    cell(TK_CONCAT, 1);
    call("REVERSE", {"(", "'ab'", ")"});
    cell(TK_CONCAT, 1);
    string("y");
    cell(CL_EOF, 1);
    finish();
    EXPECT_EQ(run(rev), "cba");
    EXPECT_EQ(run(failing), "error 34");
    EXPECT_EQ(run(trailing), "cba");   // a trailing omitted argument is not counted
    EXPECT_EQ(run(inner), ",");
    EXPECT_EQ(run(leading), "error 40");  // an inner omitted one is
    EXPECT_EQ(run(substr2), "bc");
    EXPECT_EQ(run(substrShort), "error 40");
    EXPECT_EQ(run(tooMany), "error 40");
    EXPECT_EQ(run(head21), "error 40");
    EXPECT_EQ(run(nested), "xbay");
    // The spare block is back after calls, and the list of calls is empty.
    EXPECT_NE(ctx->r.spareArgumentBlock, nullptr);
    releaseEvaluationState(ctx);
    EXPECT_EQ(ctx->r.activeArgumentBlocks, nullptr);
    EXPECT_NE(ctx->r.spareArgumentBlock, nullptr);
}

TEST_F(Expr, VariablesInExpressions) {
    int32_t x = simple("x");
    cell(CL_EOF, 1);
    int32_t e1 = simple("x");
    cell(TK_BLANK_CONCAT, 1);
    simple("y");
    cell(CL_EOF, 1);
    finish();
    assign(x, "hello");
    EXPECT_EQ(run(e1), "hello Y");
}

}  // namespace

namespace {

TEST_F(Expr, ExmodeOperandsMustBeValidMixedStrings) {
    int32_t whole = lay({"'a'", "||", "'\x81\x40'"});
    int32_t cut = lay({"'a'", "||", "'\x40\x81'"});
    int32_t compareCut = lay({"'b'", "<", "'\x81'"});
    finish();
    ctx->dbcsRanges[0] = 0x81;
    ctx->dbcsRanges[1] = 0x9F;
    EXPECT_EQ(run(cut), "a\x40\x81");  // without EXMODE bytes are bytes
    ctx->r.exmodeActive = 1;
    EXPECT_EQ(run(whole), "a\x81\x40");
    EXPECT_EQ(run(cut), "error 23");
    EXPECT_EQ(run(compareCut), "error 23");
}

}  // namespace
