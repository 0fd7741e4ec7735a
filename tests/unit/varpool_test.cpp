// Variable pool: tail trees, derived names, stems, procedure levels, names
// given as strings and the variable walk.
#include <algorithm>
#include <map>
#include <random>
#include <set>
#include "eval_fixture.h"

namespace {

using Pool = EvalFixture;

// Checks the search-tree order and parent links; returns the height.
int checkTree(const TailNode *n, const TailNode *parent, std::vector<std::string> *keys) {
    // An empty subtree counts as height 0, so a lone node has height 1. The recursion is as deep
    // as the tree.
    if (!n) return 0;
    EXPECT_EQ(n->parent, parent);
    // Left subtree, own key, right subtree: the keys are collected in tree order, so a caller can
    // compare the list with the order it expects.
    int l = checkTree(n->left, n, keys);
    keys->push_back(std::string(tailKey(n), n->keyLength));
    int r = checkTree(n->right, n, keys);
    return 1 + std::max(l, r);
}

// Length decides first and bytes only break ties, so "A.9" (3 characters) comes before "A.10" (4).
// Equal keys give false, as std::is_sorted requires of its comparison.
bool keyLess(const std::string &a, const std::string &b) {
    if (a.size() != b.size()) return a.size() < b.size();
    return std::memcmp(a.data(), b.data(), a.size()) < 0;
}

TEST_F(Pool, TailTreeStaysOrderedAndShallow) {
    finish();
    struct Case {
        const char *what;
        std::vector<std::string> keys;
        int maxHeight;
    };
    std::vector<Case> cases;
    std::vector<std::string> rising, falling, shuffled;
    // Starting at 100000 gives all keys the same length of 8, so byte order equals numeric order
    // and the list really is ascending.
    for (int i = 0; i < 20000; i++) rising.push_back("A." + std::to_string(100000 + i));
    falling.assign(rising.rbegin(), rising.rend());
    shuffled = rising;
    // The fixed seed repeats the same shuffle on each run of a given standard library.
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    // 20000 nodes need at least 15 levels (14 levels hold only 16383), so 17 leaves two to spare.
    // A tree that never rebalanced would grow one level per key here. The shuffled order gets a
    // looser bound.
    cases.push_back({"rising", rising, 17});
    cases.push_back({"falling", falling, 17});
    cases.push_back({"shuffled", shuffled, 30});
    for (auto &c : cases) {
        TailNode *root = nullptr;
        // The root is passed by address because insertion can change which node is on top; the
        // last argument true asks for a missing key to be added.
        for (auto &k : c.keys) ASSERT_NE(tailFind(ctx, &root, k.data(), k.size(), true), nullptr);
        // Every key is found, no duplicate is made.
        for (auto &k : c.keys) {
            TailNode *n = tailFind(ctx, &root, k.data(), k.size(), false);
            ASSERT_NE(n, nullptr) << c.what;
            EXPECT_EQ(std::string(tailKey(n), n->keyLength), k);
        }
        // A key that was never added must give null without being created; the size check below
        // would count an extra node.
        EXPECT_EQ(tailFind(ctx, &root, "A.0", 3, false), nullptr);
        std::vector<std::string> inorder;
        int height = checkTree(root, nullptr, &inorder);
        EXPECT_EQ(inorder.size(), c.keys.size()) << c.what;
        EXPECT_TRUE(std::is_sorted(inorder.begin(), inorder.end(), keyLess)) << c.what;
        EXPECT_LE(height, c.maxHeight) << c.what;
    }
}

TEST_F(Pool, TailKeysOrderShorterFirstThenBytes) {
    finish();
    TailNode *root = nullptr;
    for (const char *k : {"A.b", "A.10", "A.B", "A.9", "A.", "A.a"}) tailFind(ctx, &root, k, std::strlen(k), true);
    std::vector<std::string> inorder;
    checkTree(root, nullptr, &inorder);
    // "A." has 2 characters and comes first, "A.10" has 4 and comes last. The 3-character keys
    // between them follow byte values: '9', then 'B', then 'a' and 'b'.
    EXPECT_EQ(inorder, (std::vector<std::string>{"A.", "A.9", "A.B", "A.a", "A.b", "A.10"}));
}

TEST_F(Pool, SimpleVariablesAndNoValueNames) {
    // Two references that differ only in case must reach one variable, so the test writes through
    // one and reads through the other.
    int32_t x = simple("xyz");
    int32_t x2 = simple("XYZ");
    finish();
    bool had;
    // A variable without a value reads as its own name in upper case; only the flag tells this
    // apart from a variable that holds that text.
    EXPECT_EQ(fetch(x, &had), "XYZ");
    EXPECT_FALSE(had);
    assign(x, "hello");
    EXPECT_EQ(fetch(x2, &had), "hello");
    EXPECT_TRUE(had);
    assign(x2, "again");
    EXPECT_EQ(fetch(x), "again");
    drop(x);
    EXPECT_EQ(fetch(x, &had), "XYZ");
    EXPECT_FALSE(had);
}

TEST_F(Pool, ShortAssignmentsReuseTheFreeList) {
    int32_t x = simple("x");
    finish();
    assign(x, "warm");
    assign(x, "up");
    // Each replaced value goes back to the small-block list, which serves the
    // next value: two blocks take turns, nothing else is allocated.
    std::set<StringBlock *> blocks;
    for (int i = 0; i < 1000; i++) {
        assign(x, std::to_string(i));
        // The cell's value is the index of the variable's slot. The set keeps distinct block
        // addresses, so its size tells how many blocks served the 1000 assignments.
        blocks.insert(ctx->p.variableSlots[cellValueAt(at(x))].value.block);
    }
    EXPECT_EQ(fetch(x), "999");
    EXPECT_LE(blocks.size(), 2u);
}

TEST_F(Pool, StemDefaultsAndDroppedCompounds) {
    int32_t s = stem("a.");
    int32_t a1 = compound("a.", {"1"});
    int32_t a2 = compound("a.", {"2"});
    int32_t ai = compound("a.", {"i"});
    int32_t i = simple("i");
    finish();
    bool had;
    EXPECT_EQ(fetch(a1, &had), "A.1");
    EXPECT_FALSE(had);
    assign(s, "5");
    EXPECT_EQ(fetch(a1), "5");
    drop(a1);
    // The drop has to be remembered: if A.1 were merely forgotten, the stem's default "5" would
    // answer, as it still does for A.2 below.
    EXPECT_EQ(fetch(a1, &had), "A.1");
    EXPECT_FALSE(had);
    EXPECT_EQ(fetch(a2), "5");
    // A tail from an unset variable uses its name; then its value.
    assign(ai, "by name");
    // With i set to "2", a.i now means A.2, which still reads the default. The value stored under
    // A.I stays in place and shows again once i is dropped.
    assign(i, "2");
    EXPECT_EQ(fetch(ai), "5");
    assign(ai, "two");
    EXPECT_EQ(fetch(a2), "two");
    drop(i);
    EXPECT_EQ(fetch(ai), "by name");
    // Assigning the stem discards every compound.
    assign(s, "new");
    EXPECT_EQ(fetch(a2), "new");
    // A.1 was dropped earlier, but a new stem value covers it again, so the assignment also clears
    // the memory of single drops.
    EXPECT_EQ(fetch(a1), "new");
    // The stem takes the value of one of its own compounds.
    assign(a1, std::string(60, 'v'));
    // fetchVariable and assignVariable work on the variable at currentCell, so it must be set
    // before each call. Calling them directly passes on a reference to A.1's own text, which the
    // stem assignment is about to discard.
    ctx->r.currentCell = at(a1);
    StringRef own = fetchVariable(ctx, &had);
    ctx->r.currentCell = at(s);
    assignVariable(ctx, own);
    StringRef reuse = stringAlloc(ctx, 60);  // would reuse a block released too early
    // Had the old block been freed before its text was taken over, this fill would show up as X's
    // in the default read through A.2.
    std::memset(reuse.start, 'X', 60);
    EXPECT_EQ(fetch(a2), std::string(60, 'v'));
    assign(s, "new");
    // DROP of the stem removes default and compounds.
    drop(s);
    EXPECT_EQ(fetch(a2, &had), "A.2");
    EXPECT_EQ(fetch(s), "A.");
}

TEST_F(Pool, EmptyTailValueAndDerivedNameLimit) {
    int32_t ax = compound("a.", {"x"});
    int32_t x = simple("x");
    int32_t axy = compound("a.", {"x", "y"});
    int32_t y = simple("y");
    finish();
    assign(x, "");
    // An empty tail value leaves just the stem's own text as the derived name, which is still a
    // valid compound name.
    EXPECT_EQ(fetch(ax), "A.");
    // "A." + 248 characters: exactly 250.
    assign(x, std::string(248, 'q'));
    EXPECT_EQ(error([&] { assign(ax, "fits"); }), 0);
    EXPECT_EQ(fetch(ax), "fits");
    // 2 + 249 = 251 characters, one over the limit. Assigning, reading and dropping each derive
    // the name, so all three raise error 30.
    assign(x, std::string(249, 'q'));
    EXPECT_EQ(error([&] { assign(ax, "too long"); }), 30);
    EXPECT_EQ(error([&] { fetch(ax); }), 30);
    EXPECT_EQ(error([&] { drop(ax); }), 30);
    // Two components: A.<x>.<y> with 246 + 1 + 1 characters after "A.".
    assign(x, std::string(246, 'q'));
    assign(y, "z");
    EXPECT_EQ(error([&] { assign(axy, "fits"); }), 0);
    // The period between the tails counts too: 2 + 246 + 1 + 2 = 251.
    assign(y, "zz");
    EXPECT_EQ(error([&] { assign(axy, "long"); }), 30);
}

TEST_F(Pool, ProcedureHidesAndRestores) {
    int32_t x = simple("x");
    int32_t s = stem("s.");
    int32_t s1 = compound("s.", {"1"});
    finish();
    assign(x, "caller");
    assign(s, "d");
    assign(s1, "one");
    enterProcedureLevel(ctx);
    bool had;
    EXPECT_EQ(fetch(x, &had), "X");
    EXPECT_FALSE(had);
    // The caller's stem default "d" is hidden along with its compounds, so S.1 falls back to its
    // name.
    EXPECT_EQ(fetch(s1), "S.1");
    assign(x, "callee");
    assign(s1, "inner");
    EXPECT_EQ(fetch(x), "callee");
    EXPECT_EQ(fetch(s1), "inner");
    leaveProcedureLevel(ctx);
    EXPECT_EQ(fetch(x), "caller");
    EXPECT_EQ(fetch(s1), "one");
    EXPECT_EQ(fetch(s), "d");
}

TEST_F(Pool, ExposeSimpleAndDropThroughLevels) {
    int32_t x = simple("x");
    int32_t y = simple("y");
    int32_t z = simple("z");
    finish();
    assign(x, "1");
    assign(y, "2");
    enterProcedureLevel(ctx);
    expose(x);
    expose(x);  // twice is once
    expose(z);  // never set in the caller
    EXPECT_EQ(fetch(x), "1");
    assign(x, "changed");
    drop(y);  // not exposed: nothing to drop here
    // The exposure holds even though the caller had no value: what is set here must be visible
    // there after the level ends.
    assign(z, "new");
    // A nested level sees through the chain of exposures.
    enterProcedureLevel(ctx);
    expose(x);
    assign(x, "deep");
    leaveProcedureLevel(ctx);
    EXPECT_EQ(fetch(x), "deep");
    leaveProcedureLevel(ctx);
    EXPECT_EQ(fetch(x), "deep");
    // The drop inside the procedure met only the hidden level's y, so the caller's value survived.
    EXPECT_EQ(fetch(y), "2");
    EXPECT_EQ(fetch(z), "new");
    // DROP of an exposed variable drops the caller's.
    enterProcedureLevel(ctx);
    expose(x);
    drop(x);
    leaveProcedureLevel(ctx);
    bool had;
    EXPECT_EQ(fetch(x, &had), "X");
    EXPECT_FALSE(had);
    // Exposing a variable that was dropped must still link to the caller, so that a later
    // assignment arrives there.
    enterProcedureLevel(ctx);
    expose(x);
    assign(x, "set again");
    leaveProcedureLevel(ctx);
    EXPECT_EQ(fetch(x), "set again");
}

TEST_F(Pool, ExposeOneCompound) {
    int32_t s = stem("a.");
    int32_t a1 = compound("a.", {"1"});
    int32_t a2 = compound("a.", {"2"});
    int32_t b1 = compound("b.", {"1"});
    finish();
    assign(s, "def");
    assign(a2, "two");
    enterProcedureLevel(ctx);
    expose(a1);
    expose(a1);
    // The caller has never used the stem B., so there is nothing yet to link to; the value must
    // still reach it.
    expose(b1);
    EXPECT_EQ(fetch(a1), "def");  // the caller's default
    EXPECT_EQ(fetch(a2), "A.2");  // other compounds stay hidden
    assign(a1, "from callee");
    assign(a2, "local");
    assign(b1, "b from callee");
    leaveProcedureLevel(ctx);
    EXPECT_EQ(fetch(a1), "from callee");
    EXPECT_EQ(fetch(a2), "two");
    EXPECT_EQ(fetch(s), "def");
    EXPECT_EQ(fetch(b1), "b from callee");
}

TEST_F(Pool, StemAssignmentKeepsExposedCompounds) {
    int32_t s = stem("a.");
    int32_t a1 = compound("a.", {"1"});
    int32_t a2 = compound("a.", {"2"});
    finish();
    assign(a1, "old");
    assign(a2, "two");
    enterProcedureLevel(ctx);
    expose(a1);
    // Only A.1 is shared with the caller. The stem assignment must write through that link, while
    // the caller's A.2 keeps "two" because it belongs to a stem this level does not see.
    assign(s, "all");
    EXPECT_EQ(fetch(a1), "all");
    leaveProcedureLevel(ctx);
    EXPECT_EQ(fetch(a1), "all");
    EXPECT_EQ(fetch(a2), "two");
}

TEST_F(Pool, ExposeWholeStem) {
    int32_t s = stem("a.");
    int32_t a1 = compound("a.", {"1"});
    int32_t a2 = compound("a.", {"2"});
    finish();
    assign(a1, "one");
    enterProcedureLevel(ctx);
    expose(a2);  // a compound first, then the whole stem
    expose(s);
    // A.1 was not named in any exposure; it is visible because the whole stem is.
    EXPECT_EQ(fetch(a1), "one");
    assign(a2, "two");
    leaveProcedureLevel(ctx);
    EXPECT_EQ(fetch(a1), "one");
    EXPECT_EQ(fetch(a2), "two");
    EXPECT_EQ(fetch(s), "A.");
}

TEST_F(Pool, ClassifySymbol) {
    struct {
        const char *text;
        int kind;
    } cases[] = {
        {"", SYMBOL_NONE},        {"A", SYMBOL_SIMPLE},      {"a_b!?", SYMBOL_SIMPLE},
        {".", SYMBOL_CONSTANT},   {"1E+5", SYMBOL_CONSTANT}, {"1e-5", SYMBOL_CONSTANT},
        {"1E+", SYMBOL_NONE},     {"1E+5x", SYMBOL_NONE},    {"A+5", SYMBOL_NONE},
        {"A.", SYMBOL_STEM},      {"A.B", SYMBOL_COMPOUND},  {"A..", SYMBOL_COMPOUND},
        {"3abc", SYMBOL_CONSTANT}, {"a b", SYMBOL_NONE},     {".5", SYMBOL_CONSTANT},
    };
    // A sign is accepted only after the exponent letter of a number and needs digits up to the
    // end: "1E+5" passes, "1E+" and "A+5" do not. A single period at the end makes a stem,
    // anything after the first period a compound.
    for (auto &c : cases) EXPECT_EQ(classifySymbol(c.text, std::strlen(c.text)), c.kind) << c.text;
    std::string max(250, 'a'), over(251, 'a');
    EXPECT_EQ(classifySymbol(max.data(), max.size()), SYMBOL_SIMPLE);
    EXPECT_EQ(classifySymbol(over.data(), over.size()), SYMBOL_NONE);
}

TEST_F(Pool, NamesGivenAsStrings) {
    int32_t x = simple("x");
    int32_t ax = compound("a.", {"x"});
    finish();
    NameLookup r;
    // A name the program never uses gets an entry of its own.
    ASSERT_TRUE(lookupByName(ctx, "NEWVAR", 6, true, true, SYMBOL_SIMPLE, &r));
    EXPECT_TRUE(r.noValue);
    EXPECT_EQ(text(r.value), "NEWVAR");
    // The entry and node come from the lookup just before, so the two calls go in pairs.
    setByName(ctx, r.entry, r.node, str("v"), SYMBOL_SIMPLE);
    ASSERT_TRUE(lookupByName(ctx, "newvar", 6, false, true, SYMBOL_SIMPLE, &r));
    EXPECT_FALSE(r.noValue);
    EXPECT_EQ(text(r.value), "v");
    // A slot name found by its text.
    ASSERT_TRUE(lookupByName(ctx, "X", 1, true, true, SYMBOL_SIMPLE, &r));
    // This value matters below: with X holding "seven", the symbolic name a.x leads to A.seven.
    setByName(ctx, r.entry, r.node, str("seven"), SYMBOL_SIMPLE);
    EXPECT_EQ(fetch(x), "seven");
    // Symbolic compound: the tail X is resolved; direct mode takes it as given.
    ASSERT_TRUE(lookupByName(ctx, "a.x", 3, true, true, SYMBOL_COMPOUND, &r));
    setByName(ctx, r.entry, r.node, str("sym"), SYMBOL_COMPOUND);
    EXPECT_EQ(fetch(ax), "sym");
    ASSERT_TRUE(lookupByName(ctx, "A.seven", 7, false, false, SYMBOL_COMPOUND, &r));
    EXPECT_EQ(text(r.value), "sym");
    // Taken as given, the tail stays a lower-case x and names a different compound from A.seven,
    // one that has no value.
    ASSERT_TRUE(lookupByName(ctx, "A.x", 3, false, false, SYMBOL_COMPOUND, &r));
    EXPECT_TRUE(r.noValue);
    EXPECT_EQ(text(r.value), "A.x");
    // 2 + 249 = 251 characters: a name over the limit makes the lookup return false here, where
    // the cell-based calls raise error 30.
    std::string longName = "A." + std::string(249, 'z');
    EXPECT_FALSE(lookupByName(ctx, longName.data(), longName.size(), true, false, SYMBOL_COMPOUND, &r));
}

TEST_F(Pool, DropAndExposeLists) {
    int32_t x = simple("x");
    int32_t y = simple("y");
    int32_t a1 = compound("a.", {"1"});
    finish();
    assign(x, "1");
    assign(y, "2");
    assign(a1, "3");
    EXPECT_EQ(error([&] { dropNameList(ctx, str("  x   a.1 ")); }), 0);
    bool had;
    fetch(x, &had);
    EXPECT_FALSE(had);
    fetch(a1, &had);
    EXPECT_FALSE(had);
    EXPECT_EQ(fetch(y), "2");
    // A word that starts with a digit is a constant symbol and gives error 31; a word that is no
    // symbol at all gives error 20.
    EXPECT_EQ(error([&] { dropNameList(ctx, str("y 3x")); }), 31);
    EXPECT_EQ(error([&] { dropNameList(ctx, str("y a+b")); }), 20);
    // Names in a list have their tails resolved as well, so a.x becomes 251 characters long.
    assign(x, std::string(249, 'q'));
    EXPECT_EQ(error([&] { dropNameList(ctx, str("a.x")); }), 30);

    assign(x, "outer");
    assign(a1, "c1");
    enterProcedureLevel(ctx);
    EXPECT_EQ(error([&] { exposeNameList(ctx, str("x a.1 fresh")); }), 0);
    assign(x, "inner");
    assign(a1, "c2");
    NameLookup r;
    ASSERT_TRUE(lookupByName(ctx, "FRESH", 5, true, true, SYMBOL_SIMPLE, &r));
    setByName(ctx, r.entry, r.node, str("f"), SYMBOL_SIMPLE);
    leaveProcedureLevel(ctx);
    EXPECT_EQ(fetch(x), "inner");
    EXPECT_EQ(fetch(a1), "c2");
    ASSERT_TRUE(lookupByName(ctx, "FRESH", 5, false, true, SYMBOL_SIMPLE, &r));
    EXPECT_EQ(text(r.value), "f");
}

TEST_F(Pool, NextVariableWalksTheCurrentLevel) {
    int32_t x = simple("x");
    int32_t y = simple("y");
    int32_t s = stem("s.");
    int32_t s1 = compound("s.", {"1"});
    int32_t s2 = compound("s.", {"2"});
    finish();
    assign(x, "1");
    assign(y, "2");
    drop(y);
    assign(s, "d");
    assign(s1, "a");
    assign(s2, "b");
    std::map<std::string, std::string> seen;
    StringRef name, value;
    int steps = 0;
    while (nextVariable(ctx, &name, &value) && steps++ < 10) seen[text(name)] = text(value);
    // Y was dropped and the stem's default "d" is not a variable of its own, so neither is
    // reported. Comparing maps leaves the order of the walk open.
    EXPECT_EQ(seen, (std::map<std::string, std::string>{{"X", "1"}, {"S.1", "a"}, {"S.2", "b"}}));
    // The walk starts again after its end.
    EXPECT_TRUE(nextVariable(ctx, &name, &value));
    // Dropping the stem whose compounds are being walked ends that part of
    // the walk; the rest of the list is still visited.
    while (nextVariable(ctx, &name, &value)) {}
    seen.clear();
    bool dropped = false;
    while (nextVariable(ctx, &name, &value) && steps++ < 20) {
        std::string n = text(name);
        seen[n] = text(value);
        // Prefix test: the drop happens once, at the first compound of S., while the walk stands
        // inside that stem.
        if (n.rfind("S.", 0) == 0 && !dropped) {
            drop(s);
            dropped = true;
        }
    }
    // Makes sure the walk did reach a compound, otherwise the drop in mid-walk would not have been
    // tested.
    EXPECT_TRUE(dropped);
    EXPECT_EQ(seen.count("X"), 1u);
}

}  // namespace

namespace {

// Compounds set and read in mixed orders (runs, strides, random jumps) agree
// with a plain map, across stem resets and drops.
TEST_F(Pool, CompoundLookupsAgreeWithAModel) {
    finish();
    std::map<std::string, std::string> model;
    std::string stemDefault;  // empty: none
    std::mt19937 rng(11);
    auto key = [](int i) { return "Q." + std::to_string(i); };
    auto set = [&](int i, const std::string &v) {
        NameLookup r;
        std::string k = key(i);
        // A failing ASSERT inside a lambda leaves only the lambda, not the test, and requires that
        // it returns void.
        ASSERT_TRUE(lookupByName(ctx, k.data(), k.size(), true, false, SYMBOL_COMPOUND, &r));
        setByName(ctx, r.entry, r.node, str(v), SYMBOL_COMPOUND);
        model[k] = v;
    };
    auto check = [&](int i) {
        NameLookup r;
        std::string k = key(i);
        ASSERT_TRUE(lookupByName(ctx, k.data(), k.size(), false, false, SYMBOL_COMPOUND, &r));
        auto it = model.find(k);
        // A compound's own value wins, then the stem's default, then its name. Q.5999, if never
        // set, reads "Q.5999" in round 0 and "d0" in round 1.
        std::string expect = it != model.end() ? it->second : (stemDefault.empty() ? k : stemDefault);
        ASSERT_EQ(text(r.value), expect) << k;
    };
    for (int round = 0; round < 3; round++) {
        for (int i = 0; i < 3000; i++) set(i, "run" + std::to_string(i));
        for (int i = 0; i < 3000; i += 7) set(i, "stride" + std::to_string(round));
        for (int n = 0; n < 4000; n++) {
            // The range is twice that of the run above, so about half of the jumps land on
            // compounds the run did not set.
            int i = (int)(rng() % 6000);
            if (rng() % 3 == 0) set(i, "rnd" + std::to_string(n));
            else check(i);
        }
        for (int i = 5999; i >= 0; i--) check(i);
        // Reset the stem: every compound goes, the default answers.
        NameLookup r;
        ASSERT_TRUE(lookupByName(ctx, "Q.", 2, true, true, SYMBOL_STEM, &r));
        stemDefault = "d" + std::to_string(round);
        setByName(ctx, r.entry, r.node, str(stemDefault), SYMBOL_STEM);
        // The model must forget its compounds together with the real stem; from here on the
        // default answers for them.
        model.clear();
        // The indexes go up to 99 * 13 = 1287, below 3000, so these compounds all had values in
        // this round and must have lost them.
        for (int i = 0; i < 100; i++) check(i * 13);
    }
}

}  // namespace
