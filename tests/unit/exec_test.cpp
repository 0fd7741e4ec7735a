// The clause executor on hand-laid images: loops, IF, SELECT, calls, RETURN,
// EXIT, SIGNAL and the error numbers of the control structures.
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>
#include "platform/output.h"
#include "exec/routines.h"
#include "test_context.h"
#include "translate/image.h"

namespace {

// A program image built cell by cell. Variables and literals are named by
// text and get their pool indexes on first use.
struct Asm {
    // These three names take indexes 1, 2 and 3 ahead of any name a test adds, and the two
    // literals below take 1 and 2.
    std::vector<std::string> vars{"rc", "sigl", "result"};
    std::vector<std::string> lits{"", "."};
    std::vector<std::pair<uint16_t, int32_t>> cells;
    std::vector<uint8_t> tokens, literals, variables;
    int32_t firstLabel = 0, lastLabel = 0;

    // Indexes start at 1, and a name already present returns its old index, so repeated uses refer
    // to the same variable. lit does the same for literals.
    int32_t var(const std::string &n) {
        for (size_t i = 0; i < vars.size(); i++)
            if (vars[i] == n) return (int32_t)i + 1;
        vars.push_back(n);
        return (int32_t)vars.size();
    }
    int32_t lit(const std::string &t) {
        for (size_t i = 0; i < lits.size(); i++)
            if (lits[i] == t) return (int32_t)i + 1;
        lits.push_back(t);
        return (int32_t)lits.size();
    }
    int32_t here() const { return (int32_t)cells.size() + 1; }  // index of the next cell
    // Returns the index of the cell just added, counted from 1. Callers keep it to fill in a
    // distance later with set.
    int32_t cell(uint16_t code, int32_t value = 1) {
        cells.push_back({code, value});
        return (int32_t)cells.size();
    }
    void set(int32_t index, int32_t value) { cells[(size_t)index - 1].second = value; }
    // Operands.
    void sym(const std::string &n) { cell(TK_SYMBOL, var(n)); }
    void num(const std::string &t) { cell(TK_NUMBER, lit(t)); }
    void str(const std::string &t) { cell(TK_STRING, lit(t)); }
    void op(uint16_t code) { cell(code, 1); }
    // The value 3 counts the head, the stem and the one tail that follow each other here.
    void compound(const std::string &stem, const std::string &tail) {
        cell(TK_COMPOUND, 3);
        cell(TK_STEM, var(stem + "."));
        cell(TK_TAIL_VAR, var(tail));
    }
    // A label takes three cells: the clause, a link and the name. The link holds the distance to
    // the next label, or 0 on the last one. With labels at cells 10 and 16, adding the second
    // writes 6 into cell 11.
    void label(const std::string &name) {
        int32_t at = cell(CL_LABEL);
        int32_t link = cell(TK_LABEL_LINK, 0);
        cell(TK_SYMBOL, lit(name));
        if (lastLabel) set(lastLabel + 1, at - lastLabel);
        else firstLabel = at;
        lastLabel = at;
        (void)link;
    }
    int32_t labelIndex(const std::string &name) {
        for (int32_t i = firstLabel; i;) {
            // The vector counts from 0 and cell indexes from 1, so cells[i] is the link after
            // label i and cells[i + 1] is its name. A name not found gives 0.
            if (lits[(size_t)cells[(size_t)i + 1].second - 1] == name) return i;
            int32_t d = cells[(size_t)i].second;
            i = d ? i + d : 0;
        }
        return 0;
    }

    // Lays out a pool as 8-byte entries followed by the joined texts. Entry 0 holds the entry
    // count, itself included, and the total size; entry k holds the length of text k and its
    // offset, measured from that entry. For the texts "" and "." the entries take 24 bytes, and
    // entry 2 at byte 16 gets offset 8, which leads to byte 24.
    static std::vector<uint8_t> pool(const std::vector<std::string> &texts) {
        size_t n = texts.size();
        std::vector<uint8_t> out(8 * (n + 1));
        std::string area;
        for (size_t k = 1; k <= n; k++) {
            uint32_t len = (uint32_t)texts[k - 1].size();
            int32_t off = (int32_t)(8 * (n + 1) + area.size() - 8 * k);
            std::memcpy(&out[8 * k], &len, 4);
            std::memcpy(&out[8 * k + 4], &off, 4);
            area += texts[k - 1];
        }
        out.insert(out.end(), area.begin(), area.end());
        int32_t count = (int32_t)n + 1, size = (int32_t)out.size();
        std::memcpy(&out[0], &count, 4);
        std::memcpy(&out[4], &size, 4);
        return out;
    }
    // Cell i has its value at byte 18 + 6i and its code at 22 + 6i, so cell 1 starts at byte 24.
    // The value slot of cell 0, at byte 18, holds the first label, and a CELL_LINK cell with value
    // 0 closes the block. All cells and patched distances must be in place before this runs.
    void finish() {
        int32_t n = (int32_t)cells.size();
        tokens.assign(24 + 6 * (size_t)n + 6, 0);
        uint16_t link = CELL_LINK;
        std::memcpy(&tokens[4], &link, 2);
        std::memcpy(&tokens[6], &n, 4);
        std::memcpy(&tokens[18], &firstLabel, 4);
        for (int32_t i = 1; i <= n; i++) {
            std::memcpy(&tokens[18 + 6 * (size_t)i], &cells[(size_t)i - 1].second, 4);
            std::memcpy(&tokens[22 + 6 * (size_t)i], &cells[(size_t)i - 1].first, 2);
        }
        // This is the code slot of cell n + 1, directly after the last real cell.
        std::memcpy(&tokens[24 + 6 * (size_t)n + 4], &link, 2);
        literals = pool(lits);
        variables = pool(vars);
    }
};

struct Outcome {
    std::string out;
    int error;
    std::string result;
};

// Runs the program with descriptor 1 redirected to a temporary file and returns what it wrote, the
// error number and the result. The context points into the vectors of the Asm, so they must stay
// unchanged during the run.
Outcome run(Asm &a) {
    a.finish();
    InvocationContext *ctx = makeTestContext();
    std::snprintf(ctx->programName, sizeof ctx->programName, "test");
    ctx->p.mainImage = RunningImage{a.tokens.data(), a.literals.data()};
    ctx->p.variableNames = a.variables.data();
    ctx->initialEnvironment = stringFromText(ctx, "CMD");
    // Text still buffered by stdio must go out to the real standard output first, or it could end
    // up in the captured file.
    std::fflush(stdout);
    char path[] = "/tmp/nrexx_exec_XXXXXX";
    int fd = mkstemp(path);
    int saved = dup(1);
    dup2(fd, 1);
    StringRef result = noValue;
    int v = runRecovering(ctx, [&] { runPreparedProgram(ctx, 0, nullptr, &result, 0); });
    // Flushes the program's own output while descriptor 1 still points at the file; after the next
    // line it would miss the capture.
    platformFlushOutput();
    dup2(saved, 1);
    close(saved);
    Outcome o;
    // An error that unwinds as far as runRecovering shows up as -1. The error numbers the tests
    // expect therefore come from runs in which runPreparedProgram returned normally.
    o.error = v ? -1 : ctx->errorNumber;
    // Copied into a string here because the context is destroyed before returning.
    o.result = result.start ? std::string(result.data(), result.length()) : "<none>";
    // Opening the file again by name reads from its beginning, while fd stands where the writing
    // ended. At most 4096 bytes are kept.
    FILE *f = std::fopen(path, "r");
    char buf[4096];
    size_t n = std::fread(buf, 1, sizeof buf, f);
    std::fclose(f);
    close(fd);
    unlink(path);
    o.out.assign(buf, n);
    destroyTestContext(ctx);
    return o;
}

// say <symbol>
void say(Asm &a, const std::string &name) {
    a.cell(KW_SAY);
    a.sym(name);
}

// do name = from to limit [by step] ... end, around body()
template <typename F>
void controlled(Asm &a, const std::string &name, const std::string &from, const std::string &to, const char *by,
                F body) {
    a.cell(CL_DO_CONTROLLED);
    int32_t dist = a.cell(TK_COND_END, 0);
    a.sym(name);
    a.num(from);
    a.cell(KW_TO);
    a.num(to);
    if (by) {
        a.cell(KW_BY);
        a.num(by);
    }
    body();
    a.cell(KW_END);
    // The distance runs from the TK_COND_END cell to the cell after END. It is filled in last
    // because the length of the body is unknown until then: with the distance in cell 2 and END in
    // cell 11, the value is 10.
    a.set(dist, a.here() - dist);
}

// The control variable is stepped before the limit is tested, so it ends at 11, the first value
// past 10.
TEST(Executor, ControlledLoopSumsAndLeavesControlVariablePastLimit) {
    Asm a;
    a.cell(CL_ASSIGN);
    a.sym("s");
    a.num("0");
    controlled(a, "i", "1", "10", nullptr, [&] {
        a.cell(CL_ASSIGN);
        a.sym("s");
        a.sym("s");
        a.op(TK_PLUS);
        a.sym("i");
    });
    say(a, "s");
    say(a, "i");
    a.cell(CL_EOF);
    Outcome o = run(a);
    EXPECT_EQ(o.error, 0);
    EXPECT_EQ(o.out, "55\n11\n");
}

TEST(Executor, NegativeStepAndNoPass) {
    Asm a;
    controlled(a, "i", "1", "-1", "-1", [&] { say(a, "i"); });
    // Starts above its limit, so the body never runs, yet j has been assigned: the SAY after the
    // loop prints 3.
    controlled(a, "j", "3", "1", nullptr, [&] { say(a, "j"); });
    say(a, "j");
    a.cell(CL_EOF);
    EXPECT_EQ(run(a).out, "1\n0\n-1\n3\n");
}

TEST(Executor, CountLoopIfElseAndLeave) {
    // n = 0; do 5; n = n + 1; if n = 3 then leave; else say n; end; say n
    Asm a;
    a.cell(CL_ASSIGN);
    a.sym("n");
    a.num("0");
    a.cell(CL_DO_COUNT);
    int32_t dist = a.cell(TK_COND_END, 0);
    a.num("5");
    a.cell(CL_ASSIGN);
    a.sym("n");
    a.sym("n");
    a.op(TK_PLUS);
    a.num("1");
    a.cell(KW_IF);
    a.sym("n");
    a.op(TK_EQ);
    a.num("3");
    // Taken when the condition is false. Its distance is set below to reach the ELSE cell, while
    // j2 carries the THEN branch past the ELSE part.
    int32_t j1 = a.cell(CL_JUMP, 0);
    a.cell(KW_THEN);
    a.cell(KW_LEAVE);
    a.cell(CL_THEN_END);
    int32_t j2 = a.cell(CL_JUMP, 0);
    a.set(j1, a.here() - j1);
    a.cell(KW_ELSE);
    say(a, "n");
    a.cell(CL_ELSE_END);
    a.set(j2, a.here() - j2);
    a.cell(KW_END);
    a.set(dist, a.here() - dist);
    say(a, "n");
    a.cell(CL_EOF);
    Outcome o = run(a);
    EXPECT_EQ(o.error, 0);
    // The 1 and 2 come from the ELSE branch. LEAVE ends the loop on the third pass, and the final
    // SAY prints the 3.
    EXPECT_EQ(o.out, "1\n2\n3\n");
}

TEST(Executor, ErrorNumbers) {
    struct Case {
        const char *what;
        int error;
        void (*build)(Asm &);
    } cases[] = {
        {"if 2", 34, [](Asm &a) {
             a.cell(KW_IF);
             a.num("2");
             // Distances are written by hand in these short programs: this jump is cell 3, so 4
             // leads to cell 7, the CL_EOF added by the loop below.
             a.cell(CL_JUMP, 4);
             a.cell(KW_THEN);
             a.cell(KW_NOP);
             a.cell(CL_THEN_END);
         }},
        {"do -1", 26, [](Asm &a) {
             a.cell(CL_DO_COUNT);
             a.cell(TK_COND_END, 3);
             a.op(TK_MINUS);
             a.num("1");
             a.cell(KW_END);
         }},
        {"leave outside a loop", 28, [](Asm &a) { a.cell(KW_LEAVE); }},
        {"end outside a group", 10, [](Asm &a) { a.cell(KW_END); }},
        {"select falling through", 7, [](Asm &a) {
             a.cell(KW_SELECT);
             a.cell(KW_WHEN);
             a.num("0");
             // Cell 4 plus 5 is cell 9, the CL_ERROR clause behind the last WHEN. The jump in cell
             // 8 takes a successful WHEN past it to END in cell 11.
             a.cell(CL_JUMP, 5);
             a.cell(KW_THEN);
             a.cell(KW_NOP);
             a.cell(CL_THEN_END);
             a.cell(CL_JUMP, 3);
             a.cell(CL_ERROR);
             a.cell(CL_ERROR, 7);
             a.cell(KW_END);
         }},
        {"numeric digits 0", 33, [](Asm &a) {
             a.cell(CL_DIGITS);
             a.num("0");
         }},
        {"numeric form value lower case", 33, [](Asm &a) {
             a.cell(CL_FORM_VALUE);
             a.str("scientific");
         }},
        {"exit followed by a comma", 37, [](Asm &a) {
             a.cell(KW_EXIT);
             a.op(TK_COMMA);
         }},
        {"bare numeric", 20, [](Asm &a) { a.cell(KW_NUMERIC); }},
        {"address name too long", 29, [](Asm &a) {
             a.cell(CL_ADDRESS_VALUE);
             a.str(std::string(251, 'x'));
         }},
        {"unknown clause code", 49, [](Asm &a) { a.cell(60); }},
    };
    for (const Case &c : cases) {
        // A fresh Asm for each case keeps the cell numbers starting at 1, which the fixed
        // distances depend on.
        Asm a;
        c.build(a);
        a.cell(CL_EOF);
        EXPECT_EQ(run(a).error, c.error) << c.what;
    }
}

TEST(Executor, NestingLimitCountsGroupsLoopsAndTheProgram) {
    // The main program counts one level: a loop and 99 groups inside it
    // reach the limit of 101; one group more raises error 11.
    for (int depth : {99, 100}) {
        Asm a;
        a.cell(CL_DO_COUNT);
        int32_t dist = a.cell(TK_COND_END, 0);
        a.num("1");
        for (int i = 0; i < depth; i++) a.cell(CL_DO_SIMPLE);
        // The variable x is never assigned, so SAY prints its name in upper case. Seeing X proves
        // that the innermost group was reached.
        say(a, "x");
        for (int i = 0; i < depth; i++) a.cell(KW_END);
        a.cell(KW_END);
        a.set(dist, a.here() - dist);
        a.cell(CL_EOF);
        Outcome o = run(a);
        EXPECT_EQ(o.error, depth == 99 ? 0 : 11) << depth;
        if (depth == 99) {
            EXPECT_EQ(o.out, "X\n");
        }
    }
}

TEST(Executor, InternalCallsReturnAndExit) {
    // call sub; say result; x = f(); say x; exit 'done'
    // sub: return 'one'     f: return 2
    Asm a;
    a.cell(CL_CALL);
    a.cell(TK_SYMBOL_BYNAME, a.lit("SUB"));
    // The labels are laid down further on, so both references start as 0 and are filled in through
    // labelIndex once all the cells exist.
    int32_t r1 = a.cell(REF_LABEL, 0);
    say(a, "result");
    a.cell(CL_ASSIGN);
    a.sym("x");
    a.cell(TK_CALL_SYMBOL);
    a.cell(TK_SYMBOL_BYNAME, a.lit("F"));
    int32_t r2 = a.cell(REF_LABEL, 0);
    a.op(TK_LPAREN);
    a.op(TK_RPAREN);
    say(a, "x");
    a.cell(KW_EXIT);
    a.str("done");
    a.label("SUB");
    a.cell(KW_RETURN);
    a.str("one");
    a.label("F");
    a.cell(KW_RETURN);
    a.num("2");
    a.cell(CL_EOF);
    a.set(r1, a.labelIndex("SUB"));
    a.set(r2, a.labelIndex("F"));
    Outcome o = run(a);
    EXPECT_EQ(o.error, 0);
    EXPECT_EQ(o.out, "one\n2\n");
    EXPECT_EQ(o.result, "done");
}

TEST(Executor, MillionCallsUnwindCheaply) {
    // do i = 1 to 1000000; x = f(); end; say x    f: return 7
    Asm a;
    controlled(a, "i", "1", "1000000", nullptr, [&] {
        a.cell(CL_ASSIGN);
        a.sym("x");
        a.cell(TK_CALL_SYMBOL);
        a.cell(TK_SYMBOL_BYNAME, a.lit("F"));
        a.cell(REF_LABEL, 0);
        a.op(TK_LPAREN);
        a.op(TK_RPAREN);
    });
    say(a, "x");
    a.cell(KW_EXIT);
    a.label("F");
    a.cell(KW_RETURN);
    a.num("7");
    a.cell(CL_EOF);
    // The call is built inside the loop body, before the label F exists, so its reference is found
    // by scanning the cells. Patching every REF_LABEL alike works because F is the only label.
    for (auto &c : a.cells)
        if (c.first == REF_LABEL) c.second = a.labelIndex("F");
    Outcome o = run(a);
    EXPECT_EQ(o.error, 0);
    EXPECT_EQ(o.out, "7\n");
}

TEST(Executor, SignalToLabelLeavesLoops) {
    // do forever; signal out; end; out: say sigl
    Asm a;
    a.cell(CL_DO_FOREVER, 2);
    int32_t dist = a.cell(TK_COND_END, 0);
    a.cell(CL_SIGNAL, 3);
    a.cell(TK_SYMBOL_BYNAME, a.lit("OUT"));
    int32_t ref = a.cell(REF_LABEL, 0);
    // SIGNAL has already left the loop, so this END is never reached in the run; it only completes
    // the group and gives the distance its target.
    a.cell(KW_END);
    a.set(dist, a.here() - dist);
    a.label("OUT");
    say(a, "sigl");
    // Raises an error only if no loop is active any more, which shows that the jump ended the loop
    // and did not just move past it.
    a.cell(KW_LEAVE);
    a.cell(CL_EOF);
    a.set(ref, a.labelIndex("OUT"));
    Outcome o = run(a);
    EXPECT_EQ(o.out, "3\n");
    EXPECT_EQ(o.error, 28);  // the loop was discarded by SIGNAL
}

}  // namespace
