// Conversion built-ins, called through the table.
#include <gtest/gtest.h>
#include "builtin_call.h"

namespace {

using Case = BuiltinCase;

// Each batch gets a context of its own, so variables and settings from one batch never reach the
// next. The digits value has to be set before the cases run, because it limits how large a decimal
// number the conversions accept or return.
void runCases(const std::vector<Case> &cases, int digits = 9) {
    InvocationContext *ctx = makeTestContext();
    ctx->r.numericDigits = digits;
    expectBuiltinCases(ctx, cases);
    destroyTestContext(ctx);
}

// Binary values go through hex text because a plain literal such as one starting with a zero byte
// would be cut short at that byte.
std::string H(const char *hex) { return hexBytes(hex); }

}  // namespace

// Blanks may only separate groups, and only the first group may be short. "11 0000" is read as
// 0011 0000 and gives 30, while "1 1" fails because its second group has one digit. For X2C, "4
// 16" is filled to 04 16, but "416 263" fails on the odd second group.
TEST(ConversionBuiltins, HexBinaryCharacter) {
    runCases({
        {"B2X", {"11 0000"}, "30", 0},
        {"B2X", {"1 1"}, "", 40},
        {"B2X", {" 1"}, "", 40},
        {"B2X", {"1 "}, "", 40},
        {"B2X", {"101"}, "5", 0},
        {"B2X", {"1 0000  1111"}, "10F", 0},
        {"B2X", {""}, "", 0},
        {"B2X", {"102"}, "", 40},
        {"X2B", {"0F"}, "00001111", 0},
        {"X2B", {"f"}, "1111", 0},
        {"X2B", {"1 AB"}, "000110101011", 0},
        {"X2B", {"G"}, "", 40},
        {"X2C", {"416 263"}, "", 40},
        {"X2C", {"4 16"}, H("0416"), 0},
        {"X2C", {"4 16 2A"}, H("04162A"), 0},
        {"X2C", {""}, "", 0},
        {"X2C", {"616263"}, "abc", 0},
        {"X2C", {std::string("6\0", 2) + "1"}, "", 40},
        {"C2X", {""}, "", 0},
        {"C2X", {"AB"}, "4142", 0},
        {"C2X", {H("00FF")}, "00FF", 0},
    });
}

// Without a length the input is unsigned. With one, the rightmost bytes (C2D) or hex digits (X2D)
// are taken as two's complement: FF in one byte is -1, but in two bytes it is 00FF, or 255. X2D of
// FFF0 with 3 keeps FF0, which is 4080 - 4096 = -16.
TEST(ConversionBuiltins, ToDecimal) {
    runCases({
        {"C2D", {H("FF")}, "255", 0},
        {"C2D", {H("FF"), "1"}, "-1", 0},
        {"C2D", {H("FF"), "2"}, "255", 0},
        {"C2D", {"", "4"}, "0", 0},
        {"C2D", {"a", "0"}, "0", 0},
        {"C2D", {"a"}, "97", 0},
        {"C2D", {H("FF80"), "2"}, "-128", 0},
        {"C2D", {H("0100"), "1"}, "0", 0},
        {"C2D", {H("FFFFFFFFFF")}, "", 40},
        {"C2D", {H("3B9AC9FF")}, "999999999", 0},
        {"C2D", {H("3B9ACA00")}, "", 40},
        {"C2D", {std::string(251, 'a')}, "", 40},
        {"C2D", {"a", "-1"}, "", 40},
        {"C2D", {"a", "1.5"}, "", 26},
        {"X2D", {"FFF"}, "4095", 0},
        {"X2D", {"81", "2"}, "-127", 0},
        {"X2D", {"F", "1"}, "-1", 0},
        {"X2D", {"F", "2"}, "15", 0},
        {"X2D", {"0F F0"}, "4080", 0},
        {"X2D", {"8", "1"}, "-8", 0},
        {"X2D", {"7", "1"}, "7", 0},
        {"X2D", {"F0", "3"}, "240", 0},
        {"X2D", {"FFF0", "3"}, "-16", 0},
        {"X2D", {""}, "0", 0},
        {"X2D", {"FG"}, "", 40},
    });
    // Beyond nine digits when DIGITS allows it.
    runCases({
        {"C2D", {H("FFFFFFFFFF")}, "1099511627775", 0},
        {"C2D", {H("FFFFFFFFFFFFFFFFFFFF")}, "1208925819614629174706175", 0},
        {"C2D", {H("80000000000000000000"), "10"}, "-604462909807314587353088", 0},
        {"X2D", {"FFFFFFFFFFFFFFFFFFFF", "20"}, "-1", 0},
    }, 30);
}

// A negative number needs a length, since its two's complement has no natural width. For -129 in
// two bytes the result is 65536 - 129 = 65407, or FF7F. A length also cuts on the left, so 4095 in
// two digits is FF.
TEST(ConversionBuiltins, FromDecimal) {
    runCases({
        {"D2X", {"255"}, "FF", 0},
        {"D2X", {"0"}, "0", 0},
        {"D2C", {"0"}, H("00"), 0},
        {"D2X", {"-1", "4"}, "FFFF", 0},
        {"D2X", {"-1"}, "", 40},
        {"D2X", {"4095", "2"}, "FF", 0},
        {"D2C", {"65", "3"}, H("000041"), 0},
        {"D2C", {"65"}, "A", 0},
        {"D2C", {"-128", "1"}, H("80"), 0},
        {"D2C", {"-129", "2"}, H("FF7F"), 0},
        {"D2X", {"-16777216", "8"}, "FF000000", 0},
        {"D2X", {"16777216"}, "1000000", 0},
        {"D2X", {"999999999"}, "3B9AC9FF", 0},
        {"D2X", {"007"}, "7", 0},
        {"D2X", {"-0"}, "0", 0},
        {"D2X", {"5", "0"}, "", 0},
        {"D2X", {""}, "", 40},
        {"D2X", {"5", ""}, "", 40},
        {"D2X", {"5", "-1"}, "", 40},
        {"D2X", {"1e3"}, "3E8", 0},
        {"D2X", {" 12 "}, "C", 0},
        {"D2X", {"3.0"}, "3", 0},
        {"D2X", {"-1.0E1", "2"}, "F6", 0},
        {"D2X", {"1.5"}, "", 26},
        {"D2X", {"abc"}, "", 26},
        {"D2X", {"1234567890"}, "", 26},
    });
    // These numbers have 13 to 25 digits and need the raised limit; at nine digits even 1234567890
    // is refused above.
    runCases({
        {"D2X", {"1208925819614629174706175"}, "FFFFFFFFFFFFFFFFFFFF", 0},
        {"D2X", {"-604462909807314587353088", "20"}, "80000000000000000000", 0},
        {"D2C", {"1099511627775"}, H("FFFFFFFFFF"), 0},
    }, 30);
}

// The strings are aligned at the left, and the tail of the longer one is combined with the pad, or
// kept as it is when no pad is given. In the fourth case 12 xor 3F is 2D, and the leftover 11 xor
// the pad 44 is 55.
TEST(ConversionBuiltins, BitFunctions) {
    runCases({
        {"BITAND", {H("73"), H("27")}, H("23"), 0},
        {"BITOR", {H("15"), H("24")}, H("35"), 0},
        {"BITXOR", {H("1211"), H("3F")}, H("2D11"), 0},
        {"BITXOR", {H("1211"), H("3F"), H("44")}, H("2D55"), 0},
        {"BITAND", {H("3F"), H("1211")}, H("1211"), 0},
        {"BITAND", {H("F0F0"), std::nullopt, H("0F")}, H("0000"), 0},
        {"BITOR", {"abc"}, "abc", 0},
        {"BITAND", {"a", "b", "xx"}, "", 40},
        {"BITAND", {std::nullopt, "b"}, "", 40},
    });
}
