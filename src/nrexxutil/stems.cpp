// Copying, deleting and inserting items of stems (stem.1 to stem.n, with
// stem.0 = n).
#include <vector>
#include "functions.h"

namespace {

// An item's value; an item without one is "unset".
struct Item {
    bool set;
    std::string value;
};

Item readItem(const std::string &stem, long i) {
    Item item;
    item.set = fetchVariable(stemItem(stem, i), item.value);
    return item;
}

void writeItem(const std::string &stem, long i, const Item &item) {
    if (item.set)
        setVariable(stemItem(stem, i), item.value);
    else
        dropVariable(stemItem(stem, i));
}

// Moves items first..last of stem by offset places.
void shiftItems(const std::string &stem, long first, long last, long offset) {
    if (offset > 0)
        for (long i = last; i >= first; i--) writeItem(stem, i + offset, readItem(stem, i));
    else
        for (long i = first; i <= last; i++) writeItem(stem, i + offset, readItem(stem, i));
}

}  // namespace

// SysStemCopy(from, to [, from_index [, to_index [, count [, how]]]]):
// copies count items of from (all from from_index on when omitted),
// starting at from_index (1), to to, starting at to_index (1). how R (the
// default) replaces items of to, I inserts them before to_index and moves
// the rest up. to.0 grows to cover the items copied. Answers 0.
void sysStemCopy(UtilCall &call) {
    argumentCount(call, 2, 6);
    std::string from = stemArgument(call, 0);
    std::string to = stemArgument(call, 1);
    long fromCount = stemCount(from);
    long fromIndex = wholeArgument(call, 2, 1, 1, fromCount + 1);
    long count = wholeArgument(call, 4, fromCount - fromIndex + 1, 0, fromCount - fromIndex + 1);
    bool insert = optionArgument(call, 5, "IR", 'R') == 'I';
    // A target without to.0 starts empty.
    std::string toCountText;
    long toCount = fetchVariable(to + "0", toCountText) ? stemCount(to) : 0;
    long toIndex = wholeArgument(call, 3, 1, 1, toCount + 1);
    std::vector<Item> items;
    items.reserve((size_t)count);
    for (long i = 0; i < count; i++) items.push_back(readItem(from, fromIndex + i));
    if (insert) {
        shiftItems(to, toIndex, toCount, count);
        toCount += count;
    } else if (toIndex + count - 1 > toCount) {
        toCount = toIndex + count - 1;
    }
    for (long i = 0; i < count; i++) writeItem(to, toIndex + i, items[(size_t)i]);
    setVariable(to + "0", std::to_string(toCount));
    answerNumber(call, 0);
}

// SysStemDelete(stem, start [, count]): removes count items (1) from start
// on and moves the later items down. Answers 0.
void sysStemDelete(UtilCall &call) {
    argumentCount(call, 2, 3);
    std::string stem = stemArgument(call, 0);
    long n = stemCount(stem);
    long start = wholeArgument(call, 1, 1, 1, n);
    long count = wholeArgument(call, 2, 1, 0, n - start + 1);
    shiftItems(stem, start + count, n, -count);
    for (long i = n - count + 1; i <= n; i++) dropVariable(stemItem(stem, i));
    setVariable(stem + "0", std::to_string(n - count));
    answerNumber(call, 0);
}

// SysStemInsert(stem, position, value): inserts value as item position
// (1 to stem.0 + 1), moving the later items up. Answers 0.
void sysStemInsert(UtilCall &call) {
    argumentCount(call, 3, 3);
    std::string stem = stemArgument(call, 0);
    long n = stemCount(stem);
    long position = wholeArgument(call, 1, 1, 1, n + 1);
    std::string_view value = requiredArgument(call, 2);
    shiftItems(stem, position, n, 1);
    setVariable(stemItem(stem, position), value);
    setVariable(stem + "0", std::to_string(n + 1));
    answerNumber(call, 0);
}
