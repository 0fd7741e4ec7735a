// Compounds of a stem: lookups through the index and the array of
// whole-number tails, and the order of the variable walk, which must be the
// pre-order (node, right, left) of the tail tree made by hanging the nodes
// in creation order, whatever the index does.
#include <algorithm>
#include <map>
#include <random>
#include "eval/pool_internal.h"
#include "eval/stem_tails.h"
#include "eval_fixture.h"

namespace {

struct StemTailsTest : EvalFixture {
    // The tree the walk must follow, made with the tree-only search.
    TailNode *reference = nullptr;
    std::map<std::string, std::string> values;  // keys with a value

    void setKey(const std::string &key, const std::string &value) {
        NameLookup r;
        ASSERT_TRUE(lookupByName(ctx, key.data(), key.size(), true, false, SYMBOL_COMPOUND, &r));
        ASSERT_NE(r.node, nullptr);
        setByName(ctx, r.entry, r.node, str(value), SYMBOL_COMPOUND);
        tailFind(ctx, &reference, key.data(), key.size(), true);
        values[key] = value;
    }
    void dropKey(const std::string &key) {
        NameLookup r;
        ASSERT_TRUE(lookupByName(ctx, key.data(), key.size(), true, false, SYMBOL_COMPOUND, &r));
        if (r.noValue) releaseTemp(ctx, r.value);
        dropByName(ctx, r.entry, r.node, SYMBOL_COMPOUND);
        tailFind(ctx, &reference, key.data(), key.size(), true);
        values.erase(key);
    }
    void setStem(const std::string &name, const std::string &value) {
        NameLookup r;
        ASSERT_TRUE(lookupByName(ctx, name.data(), name.size(), true, false, SYMBOL_STEM, &r));
        if (r.noValue) releaseTemp(ctx, r.value);
        setByName(ctx, r.entry, r.node, str(value), SYMBOL_STEM);
    }
    std::string get(const std::string &key) {
        NameLookup r;
        EXPECT_TRUE(lookupByName(ctx, key.data(), key.size(), false, false, SYMBOL_COMPOUND, &r));
        std::string v = text(r.value);
        if (r.noValue) releaseTemp(ctx, r.value);
        return v;
    }

    static TailNode *preorderNext(TailNode *n) {
        if (n->right) return n->right;
        if (n->left) return n->left;
        for (; n->parent; n = n->parent)
            if (n->parent->right == n && n->parent->left) return n->parent->left;
        return nullptr;
    }
    // The reference walk from after `from` (null: from the root), keys with
    // values only, at most `steps` of them.
    std::vector<std::string> referenceWalk(TailNode **from, size_t steps) {
        std::vector<std::string> out;
        TailNode *n = *from ? preorderNext(*from) : reference;
        for (; n && out.size() < steps; n = preorderNext(n)) {
            std::string k(tailKey(n), n->keyLength);
            if (values.count(k)) {
                out.push_back(k);
                *from = n;
            }
        }
        if (out.size() < steps) *from = nullptr;
        return out;
    }
    // The pool's walk: names of compounds, at most `steps`.
    std::vector<std::string> poolWalk(size_t steps) {
        std::vector<std::string> out;
        StringRef name, value;
        while (out.size() < steps && nextVariable(ctx, &name, &value)) {
            std::string k = text(name);
            EXPECT_EQ(text(value), values[k]) << k;
            out.push_back(k);
            releaseTemp(ctx, name);
        }
        return out;
    }
    // Walk half, make more compounds, walk the rest: both walks agree.
    template <typename More>
    void checkWalk(const char *what, More more) {
        TailNode *at = nullptr;
        size_t half = values.size() / 2;
        std::vector<std::string> expect = referenceWalk(&at, half);
        ASSERT_EQ(poolWalk(half), expect) << what;
        more();
        // To the end, which the pool's walk reports.
        expect = referenceWalk(&at, values.size() + 1);
        ASSERT_EQ(poolWalk(values.size() + 1), expect) << what;
    }
};

std::vector<std::string> numbered(const char *stem, std::vector<long> ns) {
    std::vector<std::string> keys;
    for (long n : ns) keys.push_back(std::string(stem) + std::to_string(n));
    return keys;
}

TEST_F(StemTailsTest, WalkFollowsTheTreeOfTheCreationOrder) {
    finish();
    std::mt19937 rng(5);
    std::vector<long> rising, sieve, sparse, mixed;
    for (long i = 1; i <= 3000; i++) rising.push_back(i);
    for (long p = 2; p * p <= 4000; p++)
        for (long j = p * p; j <= 4000; j += p) sieve.push_back(j);
    for (int i = 0; i < 2000; i++) sparse.push_back((long)(rng() % 1000000000));
    struct Case {
        const char *what;
        std::vector<std::string> keys;
    };
    std::vector<Case> cases = {
        {"rising numbers", numbered("A.", rising)},
        {"falling numbers", numbered("A.", std::vector<long>(rising.rbegin(), rising.rend()))},
        {"sieve strides", numbered("A.", sieve)},
        {"sparse numbers", numbered("A.", sparse)},
    };
    // Whole numbers and their look-alikes, words and several components.
    std::vector<std::string> odd;
    for (long i = 0; i < 1500; i++) {
        odd.push_back("B." + std::to_string(i));
        odd.push_back("B.0" + std::to_string(i));
        odd.push_back("B.x" + std::to_string(i));
        odd.push_back("B." + std::to_string(i) + "." + std::to_string(i % 7));
    }
    for (const char *k : {"B.", "B..", "B.-1", "B.1e3", "B.999999999", "B.1000000000", "B.4294967296", "B. 7"})
        odd.push_back(k);
    std::shuffle(odd.begin(), odd.end(), rng);
    cases.push_back({"mixed shapes", odd});
    for (auto &c : cases) {
        // Each case at a level of its own, which the walk covers alone.
        enterProcedureLevel(ctx);
        reference = nullptr;
        values.clear();
        std::string stemName = c.keys[0].substr(0, c.keys[0].find('.') + 1);
        size_t first = c.keys.size() * 2 / 3;
        for (size_t i = 0; i < first; i++) setKey(c.keys[i], "v" + std::to_string(i));
        for (size_t i = 0; i < first; i += 5) dropKey(c.keys[i]);
        checkWalk(c.what, [&] {
            for (size_t i = first; i < c.keys.size(); i++) setKey(c.keys[i], "w" + std::to_string(i));
        });
        for (auto &kv : values) ASSERT_EQ(get(kv.first), kv.second) << c.what;
        EXPECT_EQ(get(stemName + "nothing"), stemName + "nothing") << c.what;
        // Reset and refilled in another order, the stem walks its new tree.
        setStem(stemName, "d");
        reference = nullptr;
        values.clear();
        std::vector<std::string> again(c.keys.begin(), c.keys.begin() + (long)first);
        std::shuffle(again.begin(), again.end(), rng);
        for (size_t i = 0; i < again.size(); i++) setKey(again[i], "r" + std::to_string(i));
        checkWalk(c.what, [&] {
            for (size_t i = 0; i < again.size(); i += 3) dropKey(again[i]);
        });
        // Dropped compounds have no value, the stem's default notwithstanding.
        for (auto &k : again) ASSERT_EQ(get(k), values.count(k) ? values[k] : k) << c.what;
        EXPECT_EQ(get(stemName + "zz"), "d") << c.what;
        leaveProcedureLevel(ctx);
    }
}

// Post-order (left, right, node): the order in which a reset gives the nodes up.
void postorder(TailNode *n, std::vector<std::string> *out) {
    if (!n) return;
    postorder(n->left, out);
    postorder(n->right, out);
    out->push_back(std::string(tailKey(n), n->keyLength));
}

TEST_F(StemTailsTest, ResetKeepsExposedCompoundsInTheOrderOfTheOldTree) {
    finish();
    std::mt19937 rng(9);
    std::vector<std::string> callerKeys;
    for (int i = 0; i < 300; i++) callerKeys.push_back("S." + std::to_string(rng() % 500));
    for (size_t i = 0; i < callerKeys.size(); i++) setKey(callerKeys[i], "c" + std::to_string(i));
    std::map<std::string, std::string> callerValues = values;
    enterProcedureLevel(ctx);
    reference = nullptr;
    values.clear();
    std::vector<std::string> exposed;
    for (int i = 0; i < 40; i++) exposed.push_back("S." + std::to_string(rng() % 700));
    std::string list;
    for (auto &k : exposed) list += k + " ";
    ASSERT_EQ(error([&] { exposeNameList(ctx, str(list)); }), 0);
    for (auto &k : exposed) {
        tailFind(ctx, &reference, k.data(), k.size(), true);
        if (callerValues.count(k)) values[k] = callerValues[k];
    }
    for (int i = 0; i < 200; i++) setKey("S." + std::to_string(1000 + rng() % 3000), "n" + std::to_string(i));
    // The reset: exposed nodes hung again, in post-order of the old tree.
    std::vector<std::string> order;
    postorder(reference, &order);
    setStem("S.", "all");
    reference = nullptr;
    values.clear();
    for (auto &k : order) {
        if (std::find(exposed.begin(), exposed.end(), k) == exposed.end()) continue;
        tailFind(ctx, &reference, k.data(), k.size(), true);
        values[k] = "all";
    }
    checkWalk("after the reset", [&] {
        for (int i = 0; i < 100; i++) setKey("S." + std::to_string(rng() % 2000), "m" + std::to_string(i));
    });
    std::map<std::string, std::string> calleeValues = values;
    leaveProcedureLevel(ctx);
    // The caller's compounds: exposed ones hold the callee's last values.
    for (auto &k : exposed) EXPECT_EQ(get(k), calleeValues.count(k) ? calleeValues[k] : k) << k;
    for (auto &kv : callerValues) {
        if (std::find(exposed.begin(), exposed.end(), kv.first) == exposed.end()) {
            EXPECT_EQ(get(kv.first), kv.second) << kv.first;
        }
    }
}

// Whole-number tails move into the array as the stem fills; look-alikes
// (leading zeros, signs, ten digits, more components) stay apart from them.
TEST_F(StemTailsTest, WholeNumberTailsAndLookAlikesStayDistinct) {
    finish();
    std::vector<std::string> keys;
    for (int i = 0; i < 20000; i++) keys.push_back("N." + std::to_string(i));
    for (const char *k : {"N.00", "N.01", "N.007", "N.+7", "N.-7", "N.7.", "N.7.0", "N.1000000000", "N.999999999",
                          "N.0999999999", "N.", "N.7 ", "N. 7", "N.1E3"})
        keys.push_back(k);
    std::vector<std::string> order = keys;
    std::shuffle(order.begin(), order.end(), std::mt19937(3));
    for (size_t i = 0; i < order.size(); i++) setKey(order[i], "k" + order[i]);
    for (auto &k : keys) ASSERT_EQ(get(k), "k" + k);
    for (const char *k : {"N.20000", "N.000", "N.08", "N.123456789", "N.4294967296"}) EXPECT_EQ(get(k), k);
    NameLookup r;
    ASSERT_TRUE(lookupByName(ctx, "N.", 2, false, false, SYMBOL_STEM, &r));
    ASSERT_NE(r.entry->tails, nullptr);
    EXPECT_GE(r.entry->tails->arraySize, 16384u);
    releaseTemp(ctx, r.value);
}

}  // namespace

namespace {

// A stem reset keeps its index and chunks for a refill; a second reset, a
// DROP or the end of the level must not release the old values again.
TEST_F(StemTailsTest, ValuesAreReleasedOnceAcrossKeptResets) {
    finish();
    enterProcedureLevel(ctx);
    for (int i = 0; i < 100; i++) setKey("K." + std::to_string(i), "value " + std::to_string(i));
    for (int i = 0; i < 100; i++) setKey("K.w" + std::to_string(i), "word " + std::to_string(i));
    setStem("K.", "a");
    ASSERT_NE(ctx->storage.freeStringBlocks, nullptr);
    // Each later step releases nothing of the old values; a cycle or a
    // longer list shows a second release.
    auto freeCount = [&] {
        int n = 0;
        for (StringBlock *b = ctx->storage.freeStringBlocks; b && n < 100000; b = (StringBlock *)b->dataEnd) n++;
        return n;
    };
    int before = freeCount();
    setStem("K.", "b");
    EXPECT_EQ(freeCount(), before);
    NameLookup r;
    ASSERT_TRUE(lookupByName(ctx, "K.", 2, true, true, SYMBOL_STEM, &r));
    dropByName(ctx, r.entry, r.node, SYMBOL_STEM);
    leaveProcedureLevel(ctx);
    EXPECT_LE(freeCount(), before);
}

}  // namespace

namespace {

// Lookups by number (no text) agree with lookups by derived name, and hand
// over to them where the array does not answer.
TEST_F(StemTailsTest, LookupsByNumberAgreeWithLookupsByName) {
    finish();
    for (int i = 0; i < 1000; i += 2) setKey("N." + std::to_string(i), "e" + std::to_string(i));
    NameLookup r;
    ASSERT_TRUE(lookupByName(ctx, "N.", 2, false, false, SYMBOL_STEM, &r));
    releaseTemp(ctx, r.value);
    StemTails *t = r.entry->tails;
    ASSERT_NE(t, nullptr);
    ASSERT_GE(t->arraySize, 1000u);
    bool byName;
    for (uint32_t i = 0; i < 1000; i++) {
        StringRef *v = stemTailValueAt(ctx, t, i, false, &byName);
        ASSERT_FALSE(byName) << i;
        if (i % 2) ASSERT_EQ(v, nullptr) << i;
        else ASSERT_EQ(text(*v), "e" + std::to_string(i));
    }
    // Made by number, found by name, walked in its place.
    StringRef *v = stemTailValueAt(ctx, t, 7, true, &byName);
    ASSERT_NE(v, nullptr);
    storeValue(ctx, v, str("seven"));
    tailFind(ctx, &reference, "N.7", 3, true);
    values["N.7"] = "seven";
    EXPECT_EQ(get("N.7"), "seven");
    TailNode *at = nullptr;
    std::vector<std::string> expect = referenceWalk(&at, values.size() + 1);
    EXPECT_EQ(poolWalk(values.size() + 1), expect);
    // The walk gave every compound a node: lookups go by name now, as they
    // do beyond the array.
    EXPECT_EQ(stemTailValueAt(ctx, t, 8, false, &byName), nullptr);
    EXPECT_TRUE(byName);
    EXPECT_EQ(stemTailValueAt(ctx, t, t->arraySize, false, &byName), nullptr);
    EXPECT_TRUE(byName);
}

}  // namespace
