// SysStemSort: sorting the items of a stem in place.
#include <algorithm>
#include <cstring>
#include <vector>
#include "functions.h"

namespace {

struct SortKey {
    bool descending;
    bool ignoreCase;
    size_t firstColumn;  // from 0
    size_t width;        // characters compared from firstColumn
};

std::string_view keyPart(const SortKey &k, const std::string &value) {
    if (k.firstColumn >= value.size()) return {};
    return std::string_view(value).substr(k.firstColumn, k.width);
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c; }

// Byte order; a string sorts before the longer ones it begins.
int compare(const SortKey &k, std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; i++) {
        unsigned char x = (unsigned char)(k.ignoreCase ? lower(a[i]) : a[i]);
        unsigned char y = (unsigned char)(k.ignoreCase ? lower(b[i]) : b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

}  // namespace

// SysStemSort(stem [, order [, type [, start [, end [, firstcol [, lastcol]]]]]]):
// sorts items start (1) to end (stem.0) of stem, order A ascending (the
// default) or D descending, type C comparing case exactly (the default) or
// I ignoring the case of A-Z, on the characters of columns firstcol (1) to
// lastcol (the end). Items that compare equal keep their order. Answers 0.
void sysStemSort(UtilCall &call) {
    argumentCount(call, 1, 7);
    std::string stem = stemArgument(call, 0);
    SortKey key;
    key.descending = optionArgument(call, 1, "AD", 'A') == 'D';
    key.ignoreCase = optionArgument(call, 2, "CI", 'C') == 'I';
    long n = stemCount(stem);
    long start = wholeArgument(call, 3, 1, 1, std::max(n, 1L));
    long end = wholeArgument(call, 4, n, 0, n);
    long firstColumn = wholeArgument(call, 5, 1, 1, 999999999);
    long lastColumn = wholeArgument(call, 6, 999999999, firstColumn, 999999999);
    key.firstColumn = (size_t)firstColumn - 1;
    key.width = (size_t)(lastColumn - firstColumn + 1);
    if (end <= start) {
        answerNumber(call, 0);
        return;
    }
    std::vector<std::string> values((size_t)(end - start + 1));
    for (long i = start; i <= end; i++) fetchVariable(stemItem(stem, i), values[(size_t)(i - start)]);
    std::vector<size_t> order(values.size());
    for (size_t i = 0; i < order.size(); i++) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        int c = compare(key, keyPart(key, values[a]), keyPart(key, values[b]));
        return key.descending ? c > 0 : c < 0;
    });
    for (size_t i = 0; i < order.size(); i++)
        if (order[i] != i) setVariable(stemItem(stem, start + (long)i), values[order[i]]);
    answerNumber(call, 0);
}
