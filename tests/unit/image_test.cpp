// Program image: building, finishing, resolution, validation, in-store form, dump.
#include <gtest/gtest.h>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <tuple>
#include <vector>
#include "builtins/table.h"
#include "host/system_functions.h"
#include "test_context.h"
#include "translate/image.h"

namespace {

// Pool texts are packed end to end with no terminating NUL, so the string is built from the length
// the pool reports.
std::string text(const uint8_t *pool, int32_t k) {
    uint32_t len;
    const char *t = poolText(pool, k, &len);
    return std::string(t, len);
}

// Hands over the three pieces separately, each with its own size, just as the damage tests do with
// their altered copies.
bool validates(const ProgramImage &im) {
    return validateImage(im.tokens, im.tokensSize, im.literals, im.literalsSize, im.variables, im.variablesSize);
}

// An image built with start(true) has no variable pool of its own, and its label references hold
// cell indexes of the running program; that program is passed on here.
std::string dump(const ProgramImage &im, const ProgramImage *program = nullptr) {
    char *buf = nullptr;
    size_t len = 0;
    // open_memstream sets buf and len only on a flush or close, so the string may be built only
    // after fclose. The buffer then belongs to the caller and goes back with free.
    FILE *f = open_memstream(&buf, &len);
    dumpProgramImage(f, &im, program);
    std::fclose(f);
    std::string s(buf, len);
    std::free(buf);
    return s;
}

// Every test gets a new context and a zeroed builder. The order is start, append cells ending with
// CL_EOF, then finish; the same builder may be started again after that. runRecovering gives 0
// when nothing was raised inside its lambda, and the helpers check for that.
struct ImageBuild : ::testing::Test {
    InvocationContext *ctx = nullptr;
    ImageBuilder b{};
    void SetUp() override { ctx = makeTestContext(); }
    void TearDown() override { destroyTestContext(ctx); }
    // ASSERT_EQ needs a function that returns void. When it fails it leaves only start, and the
    // calling test runs on.
    void start(bool secondary = false) {
        ASSERT_EQ(runRecovering(ctx, [&] { imageBuildStart(ctx, &b, secondary); }), 0);
    }
    // Returns a value, so only the non-fatal EXPECT_EQ can be used; after an error the caller
    // still gets an image, which began as all zeros. lines comes back through imageLineCount.
    ProgramImage finish(int32_t lines = 1) {
        ProgramImage im{};
        EXPECT_EQ(runRecovering(ctx, [&] { finishImage(ctx, &b, lines, &im); }), 0);
        return im;
    }
    // say x; call name (symbol or string); eof
    void callTo(const char *name, uint16_t nameCode, uint16_t refCode) {
        // Appends exactly three cells: the clause, the name and the reference. The reference is
        // therefore the current cell when callTo returns, and cell 3 on a newly started builder.
        // refCode stays in that cell until finishing replaces it with the resolved kind.
        appendCell(ctx, &b, CL_CALL, 1);
        appendCell(ctx, &b, nameCode, addLiteral(ctx, &b, name, std::strlen(name)));
        appendReference(ctx, &b, refCode);
    }
};

TEST_F(ImageBuild, EmptyProgramHasFixedEntriesOnly) {
    start();
    appendCell(ctx, &b, CL_EOF, 0);
    ProgramImage im = finish(0);
    // A cell takes 6 bytes: a 4-byte value, then a 2-byte code. The 36 bytes are a 24-byte header,
    // the CL_EOF cell and the terminating CELL_LINK cell.
    EXPECT_EQ(im.tokensSize, 36u);
    EXPECT_EQ(imageCellCount(im.tokens), 1);
    EXPECT_EQ(readU16(im.tokens + 4), CELL_LINK);
    EXPECT_EQ(cellCode(im.tokens, 1), CL_EOF);
    EXPECT_EQ(cellCode(im.tokens, 2), CELL_LINK);
    // The terminating cell is not part of the cell count: the count is 1, yet cell 2 exists and
    // has the value 0.
    EXPECT_EQ(cellValue(im.tokens, 2), 0);
    EXPECT_EQ(imageFirstLabel(im.tokens), 0);
    // These entries exist before anything is appended, so the first new literal gets index 3 and
    // the first new variable index 4.
    ASSERT_EQ(poolCount(im.literals), 2);
    EXPECT_EQ(text(im.literals, 1), "");
    EXPECT_EQ(text(im.literals, 2), ".");
    ASSERT_EQ(poolCount(im.variables), 3);
    EXPECT_EQ(text(im.variables, 1), "rc");
    EXPECT_EQ(text(im.variables, 2), "sigl");
    EXPECT_EQ(text(im.variables, 3), "result");
    // Entry 0: count n+1 and total size; offsets are relative to each entry.
    EXPECT_EQ(readI32(im.variables), 4);
    // Four entries of 8 bytes make 32, and the texts "rc", "sigl" and "result" add 2 + 4 + 6 = 12,
    // so the total is 44 with no room for NULs.
    EXPECT_EQ(readI32(im.variables + 4), 8 * 4 + 12);
    // Entry 1 begins at byte 8 with its length, and its offset follows at byte 12. The offset is
    // 32 - 8 = 24: counted from the entry's own start, 8 + 24 = 32 is the first byte after the
    // table.
    EXPECT_EQ(readI32(im.variables + 8 + 4), 8 * 4 - 8);
    EXPECT_TRUE(validates(im));
}

TEST_F(ImageBuild, PoolsDeduplicateInOrderOfFirstAppearance) {
    start();
    int32_t abc = addLiteral(ctx, &b, "abc", 3);
    EXPECT_EQ(abc, 3);
    EXPECT_EQ(addLiteral(ctx, &b, "ABC", 3), 4);   // literals are exact
    EXPECT_EQ(addLiteral(ctx, &b, "abc", 3), abc);
    EXPECT_EQ(addLiteral(ctx, &b, "", 0), LITERAL_EMPTY);
    EXPECT_EQ(addLiteral(ctx, &b, ".", 1), LITERAL_PERIOD);
    int32_t v = addVariable(ctx, &b, "Abc", 3);
    EXPECT_EQ(v, 4);
    // Variables fold case where literals do not, so every spelling of a name leads to one index.
    EXPECT_EQ(addVariable(ctx, &b, "ABC", 3), v);
    EXPECT_EQ(addVariable(ctx, &b, "aBC", 3), v);
    EXPECT_EQ(addVariable(ctx, &b, "RC", 2), VARIABLE_RC);
    EXPECT_EQ(addVariable(ctx, &b, "Result", 6), VARIABLE_RESULT);
    // The trailing period is part of the name, so the stem gets an entry apart from the simple
    // variable.
    EXPECT_EQ(addVariable(ctx, &b, "abc.", 4), 5);
    // Only A-Z fold: bytes above 127 and other punctuation compare exactly.
    EXPECT_NE(addVariable(ctx, &b, "\xC0", 1), addVariable(ctx, &b, "\xE0", 1));
    // '@' (0x40) and '`' (0x60) differ only in bit 0x20, just as 'A' and 'a' do, as do 0xC0 and
    // 0xE0. Folding by that bit alone, without a range test, would merge them.
    EXPECT_NE(addVariable(ctx, &b, "@", 1), addVariable(ctx, &b, "`", 1));
    // Many entries: the hash index grows and every one stays findable.
    std::vector<int32_t> idx;
    for (int k = 0; k < 20000; k++) {
        std::string s = "name" + std::to_string(k);
        idx.push_back(addVariable(ctx, &b, s.data(), s.size()));
    }
    for (int k = 0; k < 20000; k++) {
        std::string s = "NAME" + std::to_string(k);
        // A lookup that missed would append a new entry and return a different index, so equality
        // shows that the grown index still finds the old one.
        ASSERT_EQ(addVariable(ctx, &b, s.data(), s.size()), idx[k]);
        // Nine entries come first: three fixed, "Abc", "abc." and the four single-byte names
        // above. Name 0 is therefore entry 10.
        ASSERT_EQ(idx[k], 10 + k);
    }
    appendCell(ctx, &b, CL_EOF, 0);
    ProgramImage im = finish();
    // The pool keeps the spelling that came first, although "ABC" and "aBC" were added later under
    // the same index.
    EXPECT_EQ(text(im.variables, v), "Abc");
    EXPECT_EQ(text(im.literals, 4), "ABC");
    EXPECT_EQ(text(im.variables, 10 + 19999), "name19999");
    EXPECT_EQ(poolCount(im.variables), 9 + 20000);
    EXPECT_TRUE(validates(im));
}

TEST_F(ImageBuild, CellsGrowPastBlocksAndTakeBack) {
    start();
    // This is 24593 cells, 17 more than three times 8192, so three blocks are not enough and
    // doubling goes on to four.
    const int32_t count = 3 * 8192 + 17;
    // Indexes start at 1. Storing each index as the cell's own value lets the loop after finish
    // notice a cell that moved or was lost when the storage grew.
    for (int32_t i = 1; i <= count; i++) ASSERT_EQ(appendCell(ctx, &b, CL_COMMAND, i), i);
    EXPECT_EQ(b.blockCount, 4);   // 1, 2, 4 blocks
    // Taking a cell back frees its index. The CL_EOF appended below gets that same index, so the
    // finished image still has count cells.
    CellContent last = takeBackCell(&b);
    EXPECT_EQ(last.code, CL_COMMAND);
    EXPECT_EQ(last.value, count);
    EXPECT_EQ(currentCellIndex(&b), count - 1);
    appendCell(ctx, &b, CL_EOF, 7);
    ProgramImage im = finish(7);
    ASSERT_EQ(imageCellCount(im.tokens), count);
    // Stops before count, because that cell now holds CL_EOF with the value 7.
    for (int32_t i = 1; i < count; i++) ASSERT_EQ(cellValue(im.tokens, i), i);
    EXPECT_EQ(im.tokensSize, 6u * count + 30);
    EXPECT_EQ(imageLineCount(im.tokens), 7);
    EXPECT_TRUE(validates(im));
}

TEST_F(ImageBuild, TooManyCellsRaiseError5) {
    start();
    // The raised error leaves the lambda in the middle of the loop, and runRecovering turns it
    // into a nonzero return.
    int v = runRecovering(ctx, [&] {
        for (int32_t i = 0; i < 2200000; i++) appendCell(ctx, &b, KW_NOP, 1);
    });
    EXPECT_NE(v, 0);
    EXPECT_EQ(ctx->errorNumber, 5);
    // At 8192 cells a block, 256 blocks hold 2097152 cells. The loop asks for 2200000, so it has
    // to run into this limit.
    EXPECT_EQ(b.blockCount, 256);
}

TEST_F(ImageBuild, ReferencesResolveToLabelsBuiltinsSystemOrExternal) {
    start();
    // A value of -1 stands for the index of label Foo and -2 for that of label length; neither is
    // known until the labels have been appended.
    struct Case { const char *name; uint16_t nameCode, refCode; uint16_t code; int32_t value; };
    // Labels Foo (twice: the first counts) and LENGTH are laid below; their
    // CL_LABEL cell indexes are known after they are appended.
    std::vector<Case> cases = {
        {"foo", TK_SYMBOL_BYNAME, REF_CALL_SYMBOL, REF_LABEL, -1},
        {"length", TK_SYMBOL_BYNAME, REF_CALL_SYMBOL, REF_LABEL, -2},     // a label before the built-in
        {"LENGTH", TK_STRING_BYNAME, REF_CALL_STRING, REF_BUILTIN, BIF_LENGTH},  // strings skip labels
        {"length", TK_STRING_BYNAME, REF_CALL_STRING, REF_EXTERNAL, 0},   // exact: no built-in
        {"substr", TK_SYMBOL_BYNAME, REF_CALL_SYMBOL, REF_BUILTIN, BIF_SUBSTR},
        {"directory", TK_SYMBOL_BYNAME, REF_CALL_SYMBOL, REF_SYSTEM_BUILTIN, SYS_DIRECTORY},
        {"nosuch", TK_SYMBOL_BYNAME, REF_CALL_SYMBOL, REF_EXTERNAL, 0},
        {"Foo", TK_SYMBOL_BYNAME, REF_SIGNAL_SYMBOL, REF_LABEL, -1},
        {"FOO", TK_STRING_BYNAME, REF_SIGNAL_STRING, REF_LABEL, -1},
        {"foo", TK_STRING_BYNAME, REF_SIGNAL_STRING, REF_NOT_FOUND, 0},   // label names are upper-cased
        {"substr", TK_SYMBOL_BYNAME, REF_SIGNAL_SYMBOL, REF_NOT_FOUND, 0}, // SIGNAL: labels only
    };
    std::vector<int32_t> refCells;
    for (const Case &c : cases) {
        callTo(c.name, c.nameCode, c.refCode);
        // Each row adds three cells, so the references are cells 3, 6, 9 and so on up to 33.
        refCells.push_back(currentCellIndex(&b));
    }
    // The labels come after all the calls, so every reference points forward and can be resolved
    // only when the whole image is known. With 33 cells before it, foo is 34.
    int32_t foo = appendLabel(ctx, &b, 2, "Foo", 3);
    appendCell(ctx, &b, KW_NOP, 2);
    int32_t length = appendLabel(ctx, &b, 3, "length", 6);
    appendLabel(ctx, &b, 4, "FOO", 3);
    appendCell(ctx, &b, CL_EOF, 4);
    ProgramImage im = finish(4);
    for (size_t k = 0; k < cases.size(); k++) {
        int32_t want = cases[k].value == -1 ? foo : cases[k].value == -2 ? length : cases[k].value;
        EXPECT_EQ(cellCode(im.tokens, refCells[k]), cases[k].code) << k;
        EXPECT_EQ(cellValue(im.tokens, refCells[k]), want) << k;
    }
    // Label chain: header → Foo → length → FOO → end.
    EXPECT_EQ(imageFirstLabel(im.tokens), foo);
    // A link cell holds the distance from its own CL_LABEL to the next one. Foo takes cells 34 to
    // 36 and KW_NOP cell 37, so length is 38 and the link 4. The second FOO follows length
    // directly, giving 3, and 0 ends the chain.
    EXPECT_EQ(cellValue(im.tokens, foo + 1), length - foo);
    EXPECT_EQ(cellValue(im.tokens, length + 1), 3);
    EXPECT_EQ(cellValue(im.tokens, length + 4), 0);
    EXPECT_EQ(findLabel(&im, "FOO", 3), foo);
    EXPECT_EQ(findLabel(&im, "LENGTH", 6), length);
    // Label names are held in upper case and findLabel compares exactly, so the caller has to pass
    // an upper-cased name; 0 means not found.
    EXPECT_EQ(findLabel(&im, "foo", 3), 0);
    EXPECT_TRUE(validates(im));
}

TEST_F(ImageBuild, SecondaryReferencesSearchTheRunningProgramsLabels) {
    start();
    int32_t label = appendLabel(ctx, &b, 1, "Here", 4);
    appendCell(ctx, &b, CL_EOF, 1);
    ProgramImage program = finish();
    // Set ahead of start(true), so starting again must leave this pointer alone. program has to
    // stay alive until the second finish, which searches its labels.
    b.labelImage = &program;
    start(true);
    callTo("here", TK_SYMBOL_BYNAME, REF_SIGNAL_SYMBOL);
    appendCell(ctx, &b, CL_EOF, 1);
    ProgramImage second = finish();
    EXPECT_EQ(second.variables, nullptr);
    EXPECT_EQ(cellCode(second.tokens, 3), REF_LABEL);
    // The value is a cell index in program, not in second, where cell 1 is the CL_CALL.
    EXPECT_EQ(cellValue(second.tokens, 3), label);
    std::string d = dump(second, &program);
    EXPECT_NE(d.find("TK_SYMBOL_BYNAME"), std::string::npos);
    EXPECT_NE(d.find("\"here\""), std::string::npos);
}

TEST_F(ImageBuild, FinishedPoolIndexFindsTexts) {
    start();
    addVariable(ctx, &b, "Alpha", 5);
    addLiteral(ctx, &b, "Beta", 4);
    appendCell(ctx, &b, CL_EOF, 0);
    ProgramImage im = finish();
    // The last argument turns case folding on. It is true for variables and false for literals,
    // matching how addVariable and addLiteral told entries apart during the build.
    PoolIndex *vars = buildPoolIndex(ctx, im.variables, true);
    PoolIndex *lits = buildPoolIndex(ctx, im.literals, false);
    EXPECT_EQ(poolIndexFind(vars, "ALPHA", 5), 4);
    EXPECT_EQ(poolIndexFind(vars, "SIGL", 4), VARIABLE_SIGL);
    // A miss gives 0. That cannot be mistaken for a text, since entry 0 holds the pool's count and
    // size.
    EXPECT_EQ(poolIndexFind(vars, "gamma", 5), 0);
    EXPECT_EQ(poolIndexFind(lits, "Beta", 4), 3);
    EXPECT_EQ(poolIndexFind(lits, "BETA", 4), 0);
    EXPECT_EQ(poolIndexFind(lits, "", 0), LITERAL_EMPTY);
}

// A small image using most unit shapes, for validation and dump tests.
ProgramImage sampleImage(ImageBuild &f) {
    // The dump and damage tests name these cells by number, so adding, removing or moving a cell
    // here means renumbering their tables as well. The cells run from 1 to 26, with the
    // terminating cell at 27.
    InvocationContext *ctx = f.ctx;
    ImageBuilder &b = f.b;
    f.start();
    int32_t label = 0;
    runRecovering(ctx, [&] {
        appendCell(ctx, &b, KW_SAY, 1);                                    // say 'Hi' a.b.1 f(x)
        appendCell(ctx, &b, TK_STRING, addLiteral(ctx, &b, "Hi", 2));
        appendCell(ctx, &b, TK_BLANK_CONCAT, 1);
        // The value 4 counts this cell and the three parts behind it: the compound covers cells 4
        // to 7.
        appendCell(ctx, &b, TK_COMPOUND, 4);
        appendCell(ctx, &b, TK_STEM, addVariable(ctx, &b, "a.", 2));
        appendCell(ctx, &b, TK_TAIL_VAR, addVariable(ctx, &b, "b", 1));
        appendCell(ctx, &b, TK_TAIL_CONST, addLiteral(ctx, &b, "1", 1));
        appendCell(ctx, &b, TK_BLANK_CONCAT, 1);
        appendCell(ctx, &b, TK_CALL_SYMBOL, 1);
        // The lower-case "f" still reaches label F, because a symbol reference is upper-cased for
        // the label search. Cell 11 ends up as REF_LABEL with the value 19.
        appendCell(ctx, &b, TK_SYMBOL_BYNAME, addLiteral(ctx, &b, "f", 1));
        appendReference(ctx, &b, REF_CALL_SYMBOL);
        appendCell(ctx, &b, TK_LPAREN, 1);
        // A hex string takes two cells: the digits as written, then the text they stand for. Hex
        // 41 is "A" in ASCII.
        appendCell(ctx, &b, TK_HEXSTRING, addLiteral(ctx, &b, "41", 2));
        appendCell(ctx, &b, TK_HEXSTRING, addLiteral(ctx, &b, "A", 1));
        appendCell(ctx, &b, TK_RPAREN, 1);
        // The target is not known yet, so the jump gets 0 for now and is patched once the cells it
        // skips are in place.
        int32_t jump = appendCell(ctx, &b, CL_JUMP, 0);                   // if-style jump
        appendCell(ctx, &b, CL_ERROR, 2);
        appendCell(ctx, &b, CL_ERROR, 14);
        // Jumps are relative to their own cell. The jump is cell 16 and the current cell is 18, so
        // the value is 18 + 1 - 16 = 3, which leads to cell 19, the label appended next.
        patchCellValue(&b, jump, currentCellIndex(&b) + 1 - jump);
        label = appendLabel(ctx, &b, 3, "F", 1);
        appendCell(ctx, &b, KW_RETURN, 4);
        appendCell(ctx, &b, CL_SIGNAL, 5);
        appendCell(ctx, &b, TK_SYMBOL_BYNAME, addLiteral(ctx, &b, "F", 1));
        appendReference(ctx, &b, REF_SIGNAL_SYMBOL);
        appendCell(ctx, &b, CL_EOF, 5);
    });
    return f.finish(5);
}

TEST_F(ImageBuild, DumpShowsCellsWithTextsAndTargets) {
    ProgramImage im = sampleImage(*this);
    // The dump follows the indexes and links in the image, so the image has to be valid before it
    // is dumped.
    ASSERT_TRUE(validates(im));
    std::string d = dump(im);
    const char *expected[] = {
        "TokensImage cells=26 lines=5 firstLabel=19\n",
        "     1 KW_SAY               1\n",
        "     2 TK_STRING            3 \"Hi\"\n",
        "     5 TK_STEM              4 \"a.\"\n",
        "     6 TK_TAIL_VAR          5 \"b\"\n",
        "    11 REF_LABEL            19 -> 19\n",
        "    16 CL_JUMP              3 -> 19\n",
        "    20 TK_LABEL_LINK        0\n",
        "    21 TK_SYMBOL            8 \"F\"\n",
        "    26 CL_EOF               5\n",
        "    27 CELL_LINK            0\n",
        "LiteralPool entries=8",
        "VariableBuffer entries=5",
    };
    for (const char *line : expected) EXPECT_NE(d.find(line), std::string::npos) << line << "\n" << d;
}

// Corruptions of a valid image that validation must refuse.
TEST_F(ImageBuild, ValidationRefusesEachKindOfDamage) {
    ProgramImage im = sampleImage(*this);
    ASSERT_TRUE(validates(im));
    std::vector<uint8_t> t(im.tokens, im.tokens + im.tokensSize);
    std::vector<uint8_t> l(im.literals, im.literals + im.literalsSize);
    std::vector<uint8_t> v(im.variables, im.variables + im.variablesSize);
    // A code of -1 changes only the value and keeps the cell's code.
    auto setCell = [](std::vector<uint8_t> &x, int32_t i, int32_t value, int code) {
        writeI32(cellAt(x.data(), i), value);
        if (code >= 0) writeU16(cellAt(x.data(), i) + 4, (uint16_t)code);
    };
    // Each change gets all three pieces by reference and edits the ones it needs, so a row can
    // damage cells, literals or variables.
    struct Damage { const char *what; std::function<void(std::vector<uint8_t> &, std::vector<uint8_t> &, std::vector<uint8_t> &)> apply; };
    // Cell numbers are those of sampleImage. For the jump in cell 16, a value of 11 leads to 27,
    // the terminating cell, and 2 leads to 18, the second half of the CL_ERROR pair. Rows that
    // write at a byte offset hit the header: the cell count at 6 and the first label at 18.
    const Damage damages[] = {
        {"literal index too big", [&](auto &t, auto &, auto &) { setCell(t, 2, 99, -1); }},
        {"literal index 0", [&](auto &t, auto &, auto &) { setCell(t, 2, 0, -1); }},
        {"variable index too big", [&](auto &t, auto &, auto &) { setCell(t, 5, 6, -1); }},
        {"compound too long", [&](auto &t, auto &, auto &) { setCell(t, 4, 30, -1); }},
        {"compound tail code", [&](auto &t, auto &, auto &) { setCell(t, 7, 1, TK_SYMBOL); }},
        {"jump past the end", [&](auto &t, auto &, auto &) { setCell(t, 16, 11, -1); }},
        {"jump into a pair", [&](auto &t, auto &, auto &) { setCell(t, 16, 2, -1); }},
        {"jump of 0", [&](auto &t, auto &, auto &) { setCell(t, 16, 0, -1); }},
        {"error pair broken", [&](auto &t, auto &, auto &) { setCell(t, 18, 14, KW_NOP); }},
        {"error number out of range", [&](auto &t, auto &, auto &) { setCell(t, 18, 500, -1); }},
        {"hex pair broken", [&](auto &t, auto &, auto &) { setCell(t, 14, 3, TK_STRING); }},
        {"reference unresolved", [&](auto &t, auto &, auto &) { setCell(t, 11, 0, REF_CALL_SYMBOL); }},
        {"reference to a non-label", [&](auto &t, auto &, auto &) { setCell(t, 11, 21, -1); }},
        {"built-in row too big", [&](auto &t, auto &, auto &) { setCell(t, 11, 79, REF_BUILTIN); }},
        {"reference after no name", [&](auto &t, auto &, auto &) { setCell(t, 10, 1, TK_LPAREN); }},
        {"label chain start", [&](auto &t, auto &, auto &) { writeI32(t.data() + 18, 21); }},
        {"label link bad", [&](auto &t, auto &, auto &) { setCell(t, 20, 2, -1); }},
        // Values near the largest number: refused without overflowing.
        {"label link huge", [&](auto &t, auto &, auto &) { setCell(t, 20, INT32_MAX, -1); }},
        {"call name a huge compound", [&](auto &t, auto &, auto &) { setCell(t, 10, INT32_MAX, TK_COMPOUND_BYNAME); }},
        {"signal name a huge compound", [&](auto &t, auto &, auto &) { setCell(t, 24, INT32_MAX, TK_COMPOUND_BYNAME); }},
        {"label name code", [&](auto &t, auto &, auto &) { setCell(t, 21, 8, TK_STRING); }},
        {"unknown code", [&](auto &t, auto &, auto &) { setCell(t, 3, 1, 89); }},
        {"fence code", [&](auto &t, auto &, auto &) { setCell(t, 3, 1, TK_FENCE); }},
        {"link cell inside", [&](auto &t, auto &, auto &) { setCell(t, 3, 0, CELL_LINK); }},
        {"no CL_EOF last", [&](auto &t, auto &, auto &) { setCell(t, 26, 5, KW_NOP); }},
        {"early CL_EOF", [&](auto &t, auto &, auto &) { setCell(t, 1, 1, CL_EOF); }},
        {"terminating cell", [&](auto &t, auto &, auto &) { setCell(t, 27, 0, KW_NOP); }},
        {"cell count", [&](auto &t, auto &, auto &) { writeI32(t.data() + 6, 25); }},
        {"header link", [&](auto &t, auto &, auto &) { writeU16(t.data() + 4, 0); }},
        {"header padding", [&](auto &t, auto &, auto &) { writeU16(t.data() + 10, 4); }},
        {"size not whole cells", [&](auto &t, auto &, auto &) { t.push_back(0); }},
        {"loop head without its distance cell", [&](auto &t, auto &, auto &) { setCell(t, 1, 1, CL_DO_COUNT); }},
        {"condition without its distance cell", [&](auto &t, auto &, auto &) { setCell(t, 1, 0, KW_WHILE); }},
        {"literal entry count", [&](auto &, auto &l, auto &) { writeI32(l.data(), 1000); }},
        {"literal total size", [&](auto &, auto &l, auto &) { writeI32(l.data() + 4, 3); }},
        {"literal text outside", [&](auto &, auto &l, auto &) { writeU32(l.data() + 8 * 3, 1000); }},
        {"literal offset into table", [&](auto &, auto &l, auto &) { writeI32(l.data() + 8 * 3 + 4, -8); }},
        {"first literal not empty", [&](auto &, auto &l, auto &) { writeU32(l.data() + 8, 1); }},
        {"variable name empty", [&](auto &, auto &, auto &v) { writeU32(v.data() + 8 * 4, 0); }},
        {"fixed variable renamed", [&](auto &, auto &, auto &v) {
             // "Rc" would equal "rc" if case were folded, so this row shows that the fixed names
             // are compared exactly. p points into the copied pool, so the write lands in v.
             uint32_t len; char *p = (char *)poolText(v.data(), 1, &len); p[0] = 'R'; }},
    };
    for (const Damage &d : damages) {
        // Every row starts from untouched copies, so a refusal comes from that row's damage alone.
        auto t2 = t, l2 = l, v2 = v;
        d.apply(t2, l2, v2);
        EXPECT_FALSE(validateImage(t2.data(), t2.size(), l2.data(), l2.size(), v2.data(), v2.size())) << d.what;
    }
}

TEST_F(ImageBuild, InStoreImageRoundTripsAndRefusesDamage) {
    ProgramImage im = sampleImage(*this);
    size_t length = 0;
    char *block = buildInStoreImage(ctx, &im, &length);
    ASSERT_NE(block, nullptr);
    // A 68-byte header comes first, then the three pieces with nothing between them.
    EXPECT_EQ(length, 68 + im.literalsSize + im.variablesSize + im.tokensSize);
    EXPECT_EQ(readU16((uint8_t *)block), 60000);
    EXPECT_EQ(readU16((uint8_t *)block + 2), 12);
    EXPECT_EQ(std::string(block + 4, 9), "NURV     ");
    // The nine bytes from 4 end at 12, so this text starts at 13 and runs to 36. Bytes 44 to 67
    // are zero.
    EXPECT_EQ(std::string(block + 13, 24), "REXXTEV 4.00 24 Oct 1997");
    for (int k = 44; k < 68; k++) EXPECT_EQ(block[k], 0) << k;
    ProgramImage got{};
    ASSERT_TRUE(checkInStoreImage(ctx, block, length, true, &got));
    EXPECT_EQ(got.tokensSize, im.tokensSize);
    EXPECT_EQ(std::memcmp(got.tokens, im.tokens, im.tokensSize), 0);
    EXPECT_EQ((const char *)got.literals, block + 68);
    // got points into block and owns no storage, so block must stay allocated for as long as got
    // is in use.
    EXPECT_EQ(got.storage[0], nullptr);   // borrowed
    // 67 is one byte short of the header alone.
    EXPECT_FALSE(checkInStoreImage(ctx, block, 67, false, nullptr));
    EXPECT_FALSE(checkInStoreImage(ctx, block, length - 1, false, nullptr));
    EXPECT_FALSE(checkInStoreImage(ctx, nullptr, 0, false, nullptr));

    // Every single-byte change is refused; so are random multi-byte changes.
    std::vector<char> copy(block, block + length);
    for (size_t at = 0; at < length; at++) {
        for (uint8_t mask : {0x01, 0x80, 0xFF}) {
            copy[at] ^= (char)mask;
            ASSERT_FALSE(checkInStoreImage(ctx, copy.data(), length, false, nullptr)) << at;
            // A second XOR with the same mask restores the byte. Each check therefore sees one
            // changed byte, and copy equals the block again when the loops end.
            copy[at] ^= (char)mask;
        }
    }
    // Damage under a check sum that matches: the validator refuses it, with
    // no arithmetic on the values overflowing.
    for (auto [cell, value, code] : {std::tuple{20, INT32_MAX, -1}, {10, INT32_MAX, (int)TK_COMPOUND_BYNAME},
                                     {24, INT32_MAX - 1, (int)TK_COMPOUND_BYNAME}, {16, INT32_MAX, -1}}) {
        std::vector<uint8_t> tokens(im.tokens, im.tokens + im.tokensSize);
        writeI32(cellAt(tokens.data(), cell), value);
        if (code >= 0) writeU16(cellAt(tokens.data(), cell) + 4, (uint16_t)code);
        ProgramImage crafted = im;
        crafted.tokens = tokens.data();
        size_t craftedLength = 0;
        // The block is built from the damaged cells, so its check sum fits them and only the
        // validator is left to refuse it.
        char *craftedBlock = buildInStoreImage(ctx, &crafted, &craftedLength);
        ASSERT_NE(craftedBlock, nullptr);
        EXPECT_FALSE(checkInStoreImage(ctx, craftedBlock, craftedLength, false, nullptr)) << cell;
        std::free(craftedBlock);
    }

    // The fixed seed gives the same changes on every run, so a failing round can be repeated.
    std::mt19937 rng(12345);
    for (int round = 0; round < 20000; round++) {
        std::vector<char> c(block, block + length);
        int flips = 1 + (int)(rng() % 4);
        for (int k = 0; k < flips; k++) c[rng() % length] ^= (char)(1 + rng() % 255);
        // Each XOR value lies in 1 to 255 and changes its byte, but two changes to the same byte
        // can cancel out. Such a round equals the original block and would rightly be accepted.
        if (c == copy) continue;
        ASSERT_FALSE(checkInStoreImage(ctx, c.data(), c.size(), true, &got)) << round;
    }
    std::free(block);
}

// Structural fuzz below the check sum: whatever validation accepts must be
// walkable (the dump reads every cell and every text it names).
TEST_F(ImageBuild, ValidationFuzzNeverAcceptsWhatCannotBeWalked) {
    ProgramImage im = sampleImage(*this);
    std::mt19937 rng(777);
    // The dump's text is not looked at; it is made only for the reads it takes.
    FILE *null = std::fopen("/dev/null", "w");
    int accepted = 0;
    for (int round = 0; round < 50000; round++) {
        std::vector<uint8_t> t(im.tokens, im.tokens + im.tokensSize);
        std::vector<uint8_t> l(im.literals, im.literals + im.literalsSize);
        std::vector<uint8_t> v(im.variables, im.variables + im.variablesSize);
        std::vector<uint8_t> *pieces[3] = {&t, &l, &v};
        int flips = 1 + (int)(rng() % 3);
        for (int k = 0; k < flips; k++) {
            // Chooses the piece first and the byte second, so the small pools are hit as often as
            // the longer token image.
            std::vector<uint8_t> &p = *pieces[rng() % 3];
            size_t at = rng() % p.size();
            switch (rng() % 3) {
            case 0: p[at] ^= (uint8_t)(1u << (rng() % 8)); break;
            case 1: p[at] = (uint8_t)rng(); break;
            default: p[at] = (uint8_t)(rng() % 8); break;   // small values look like indexes
            }
        }
        // Removes exactly one cell. The size is still a whole number of cells, so the size test
        // alone does not catch it.
        if (rng() % 16 == 0) t.resize(t.size() - 6);
        if (validateImage(t.data(), t.size(), l.data(), l.size(), v.data(), v.size())) {
            accepted++;
            ProgramImage x{t.data(), l.data(), v.data(), (uint32_t)t.size(), (uint32_t)l.size(),
                           (uint32_t)v.size(), {}};
            // There is no expectation here: an accepted image that leads outside its pieces would
            // show up as a crash or a sanitizer report.
            dumpProgramImage(null, &x);
            findLabel(&x, "F", 1);
        }
    }
    std::fclose(null);
    // A validator that refused everything would pass the loop without a single walk, so at least
    // one image has to be accepted.
    EXPECT_GT(accepted, 0);   // line numbers and the like may change freely
}

}  // namespace
