// Full-width (double-byte) equivalents of single-byte characters, one table
// of 256 entries for each double-byte code page: 932, 934, 936, 938, 942,
// 944, 946, 948. An entry is lead << 8 | second byte, 0 for none.
#include <cstdint>
#include "builtins/dbcs.h"

namespace {

struct Table {
    uint16_t e[256];
};

// Shift-JIS symbols for the printable ASCII punctuation, blank first.
struct Pair {
    unsigned char c;
    uint16_t d;
};
constexpr Pair japanesePunctuation[] = {
    {' ', 0x8140}, {'!', 0x8149}, {'"', 0x8168}, {'#', 0x8194}, {'$', 0x8190}, {'%', 0x8193},
    {'&', 0x8195}, {'\'', 0x8166}, {'(', 0x8169}, {')', 0x816A}, {'*', 0x8196}, {'+', 0x817B},
    {',', 0x8143}, {'-', 0x817C}, {'.', 0x8144}, {'/', 0x815E}, {':', 0x8146}, {';', 0x8147},
    {'<', 0x8183}, {'=', 0x8181}, {'>', 0x8184}, {'?', 0x8148}, {'@', 0x8197}, {'[', 0x816D},
    {'\\', 0x818F}, {']', 0x816E}, {'^', 0x814F}, {'_', 0x8151}, {'`', 0x814D}, {'{', 0x816F},
    {'|', 0x8162}, {'}', 0x8170}, {'~', 0x8150},
};

// Half-width katakana A1..DF and their full-width forms.
constexpr uint16_t katakana[63] = {
    0x8142, 0x8175, 0x8176, 0x8141, 0x8145, 0x8392, 0x8340, 0x8342, 0x8344, 0x8346, 0x8348, 0x8383,
    0x8385, 0x8387, 0x8362, 0x815B, 0x8341, 0x8343, 0x8345, 0x8347, 0x8349, 0x834A, 0x834C, 0x834E,
    0x8350, 0x8352, 0x8354, 0x8356, 0x8358, 0x835A, 0x835C, 0x835E, 0x8360, 0x8363, 0x8365, 0x8367,
    0x8369, 0x836A, 0x836B, 0x836C, 0x836D, 0x836E, 0x8371, 0x8374, 0x8377, 0x837A, 0x837D, 0x837E,
    0x8380, 0x8381, 0x8382, 0x8384, 0x8386, 0x8388, 0x8389, 0x838A, 0x838B, 0x838C, 0x838D, 0x838F,
    0x8393, 0x814A, 0x814B,
};

constexpr Table japanese(bool ibm) {
    Table t{};
    for (const Pair &p : japanesePunctuation) t.e[p.c] = p.d;
    for (int i = 0; i < 10; i++) t.e['0' + i] = (uint16_t)(0x824F + i);
    for (int i = 0; i < 26; i++) {
        t.e['A' + i] = (uint16_t)(0x8260 + i);
        t.e['a' + i] = (uint16_t)(0x8281 + i);
    }
    for (int i = 0; i < 63; i++) t.e[0xA1 + i] = katakana[i];
    if (ibm) {
        // The IBM code page also has single-byte cent, pound, not, a blank
        // and the reverse solidus at these positions.
        t.e[0x80] = 0x8191;
        t.e[0xA0] = 0x8140;
        t.e[0xFD] = 0x81CA;
        t.e[0xFE] = 0x8192;
        t.e[0xFF] = 0x815F;
    }
    return t;
}

// Korean: the 81 row holds the printable ASCII characters in order.
constexpr Table korean() {
    Table t{};
    t.e[' '] = 0x8140;
    for (int c = 0x21; c <= 0x7E; c++) t.e[c] = (uint16_t)(0x8100 + c + 0x7E);
    return t;
}

// Simplified Chinese: the A3 row, blank A1 A1.
constexpr Table simplifiedChinese() {
    Table t{};
    t.e[' '] = 0xA1A1;
    for (int c = 0x21; c <= 0x7E; c++) t.e[c] = (uint16_t)(0xA300 + c + 0x80);
    return t;
}

// Traditional Chinese: digits and letters in the A2/A3 rows, punctuation in
// the A1 and A2 rows.
constexpr Pair chinesePunctuation[] = {
    {' ', 0xA140}, {'!', 0xA149}, {'"', 0xA1A8}, {'#', 0xA1AD}, {'$', 0xA243}, {'%', 0xA248},
    {'&', 0xA1AE}, {'\'', 0xA1A6}, {'(', 0xA15D}, {')', 0xA15E}, {'*', 0xA1AF}, {'+', 0xA1CF},
    {',', 0xA141}, {'-', 0xA1D0}, {'.', 0xA144}, {'/', 0xA1FE}, {':', 0xA147}, {';', 0xA146},
    {'<', 0xA1D5}, {'=', 0xA1D7}, {'>', 0xA1D6}, {'?', 0xA148}, {'@', 0xA249}, {'[', 0xA165},
    {'\\', 0xA240}, {']', 0xA166}, {'^', 0xA173}, {'_', 0xA1C4}, {'`', 0xA1AB}, {'{', 0xA161},
    {'|', 0xA155}, {'}', 0xA162}, {'~', 0xA1E3},
};

constexpr Table traditionalChinese() {
    Table t{};
    for (const Pair &p : chinesePunctuation) t.e[p.c] = p.d;
    for (int i = 0; i < 10; i++) t.e['0' + i] = (uint16_t)(0xA2AF + i);
    for (int i = 0; i < 26; i++) t.e['A' + i] = (uint16_t)(0xA2CF + i);
    for (int i = 0; i < 26; i++) t.e['a' + i] = (uint16_t)(i < 22 ? 0xA2E9 + i : 0xA340 + (i - 22));
    return t;
}

constexpr Table tables[8] = {
    japanese(false), korean(), simplifiedChinese(), traditionalChinese(),
    japanese(true),  korean(), simplifiedChinese(), traditionalChinese(),
};
constexpr uint32_t tablePages[8] = {932, 934, 936, 938, 942, 944, 946, 948};

static_assert(tables[0].e[0x20] == 0x8140 && tables[0].e['0'] == 0x824F && tables[0].e['A'] == 0x8260);
static_assert(tables[0].e['a'] == 0x8281 && tables[0].e['~'] == 0x8150);
static_assert(tables[0].e[0xA1] == 0x8142 && tables[0].e[0xB1] == 0x8341);
static_assert(tables[1].e['A'] == 0x81BF);

}  // namespace

const uint16_t *sbcsToDbcsTable(uint32_t codePage) {
    for (int i = 0; i < 8; i++)
        if (tablePages[i] == codePage) return tables[i].e;
    return nullptr;
}
