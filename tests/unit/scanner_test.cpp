// Scanner: token kinds, texts, blanks, continuations, comments and the
// errors raised at once.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "test_context.h"
#include "translate/image.h"
#include "translate/scanner.h"

namespace {

// Feeds source text to the scanner and compares the tokens of each case as one string. splitLines
// cuts the text into Lines, readLines hands these out through the LineReader callback, and scan
// calls nextToken until TK_EOF. It does so inside runRecovering, so a raised error comes back as a
// number and a clause line. The last tests need no context and call the keyword lookup, the hex
// and binary checks and the class table directly.
struct Lines {
    std::vector<std::string> lines;
    size_t next = 0;
};

// Hands out pointers into the strings of Lines, not copies, so the vector must stay unchanged
// while the scanner runs. False means there are no more lines.
bool readLines(void *state, const char **start, int32_t *length) {
    Lines *l = (Lines *)state;
    if (l->next >= l->lines.size()) return false;
    const std::string &s = l->lines[l->next++];
    *start = s.data();
    *length = (int32_t)s.size();
    return true;
}

// Gives one line more than there are newlines. "say a,\n" becomes "say a," and an empty line, so
// its comma has a line to continue on, while in "say a," it has none.
Lines splitLines(const std::string &text) {
    Lines l;
    size_t p = 0;
    for (;;) {
        size_t e = text.find('\n', p);
        if (e == std::string::npos) {
            l.lines.push_back(text.substr(p));
            break;
        }
        l.lines.push_back(text.substr(p, e - p));
        p = e + 1;
    }
    return l;
}

// Null for a code not listed tells scan to print the bare text, as it does for operators and the
// comma.
const char *kindName(uint8_t code) {
    switch (code) {
    case TK_SYMBOL: return "sym";
    case TK_STEM: return "stem";
    case TK_COMPOUND: return "cmp";
    case TK_NUMBER: return "num";
    case TK_CONSTANT: return "const";
    case TK_PERIOD: return "period";
    case TK_INVALID: return "inv";
    case TK_STRING: return "str";
    case TK_HEXSTRING: return "hex";
    case TK_BINSTRING: return "bin";
    case TK_EOC: return "eoc";
    case TK_EOF: return "eof";
    default: return nullptr;
    }
}

// Tokens of a source as "kind:text" words; a "_" prefix marks a token that had
// blanks before it. Operators are shown by their text.
struct Scan {
    std::string tokens;
    int error = 0;
    int errorLine = 0;
};

Scan scan(const std::string &text, bool etmode = false) {
    InvocationContext *ctx = makeTestContext();
    Lines l = splitLines(text);
    // Made outside the recovered block, since the release and the delete below must also run after
    // an error.
    ScannerState *s = new ScannerState;
    Scan out;
    int v = runRecovering(ctx, [&] {
        scannerInit(ctx, s, LineReader{readLines, &l}, 0);
        s->etmode = etmode;
        // Static because the scanner state holds only the pointer and is still in use after this
        // block, in scannerRelease.
        static const uint8_t ranges[] = {0x81, 0x9F, 0, 0};
        s->dbcsRanges = ranges;
        // Bounds a scan that never reaches TK_EOF: it stops after 1000 tokens, and the missing eof
        // shows in the compared text.
        for (int guard = 0; guard < 1000; guard++) {
            Token t;
            nextToken(ctx, s, &t);
            if (!out.tokens.empty()) out.tokens += ' ';
            if (t.blank) out.tokens += '_';
            const char *k = kindName(t.code);
            if (k) {
                out.tokens += k;
                if (t.code != TK_EOC && t.code != TK_EOF) {
                    out.tokens += ':';
                    out.tokens.append(t.text, (size_t)t.length);
                }
            } else {
                out.tokens.append(t.text, (size_t)t.length);
            }
            if (t.code == TK_EOF) break;
        }
    });
    // Nonzero means an error ended the loop early; tokens then holds only what came before it. The
    // error fields are copied now because the context is destroyed below.
    if (v) {
        out.error = ctx->errorNumber;
        out.errorLine = ctx->r.clauseLine;
    }
    scannerRelease(ctx, s);
    delete s;
    destroyTestContext(ctx);
    return out;
}

struct Case {
    const char *source;
    const char *tokens;
};

// Numbers and constants come out in upper case (12abc gives 12ABC), while symbols, stems and
// compounds keep their letters. A sign joins an exponent only when a digit follows: 1e+5 is one
// number, but 1E+X splits into 1E, + and X. A quote followed by x or b makes a hex or binary
// string only if that letter stands alone, so 'ab'xyz is a string and a symbol.
TEST(Scanner, TokenKinds) {
    const Case cases[] = {
        {"say a.b c. d", "sym:say _cmp:a.b _stem:c. _sym:d eoc eof"},
        {"1E5 .5e-3 1e", "num:1E5 _num:.5E-3 _const:1E eoc eof"},
        {"12abc 3.4.5 1E+X", "const:12ABC _const:3.4.5 _const:1E + sym:X eoc eof"},
        {"1E+ a", "const:1E + _sym:a eoc eof"},
        {"x=1e+5;y=1ae+3", "sym:x = num:1E+5 eoc sym:y = const:1AE+3 eoc eof"},
        {". .. .a+5 .5a", "period:. _const:.. _const:.A+5 _const:.5A eoc eof"},
        {"'ab'x 'ab'xyz \"0101\"b 'a'B.", "hex:ab _str:ab sym:xyz _bin:0101 _str:a stem:B. eoc eof"},
        {"'it''s' \"\"\"\"", "str:it's _str:\" eoc eof"},
        {"a#$b c", "sym:a inv:#$ sym:b _sym:c eoc eof"},
        {"a/* c */b a /* c */ b", "sym:a sym:b _sym:a _sym:b eoc eof"},
        {"/* a /* nested */ still */ x", "_sym:x eoc eof"},
        {"a; b;", "sym:a eoc _sym:b eoc eof"},
        {"", "eoc eof"},
        {"a\n\nb", "sym:a eoc eoc sym:b eoc eof"},
        {"!x ?y _z", "sym:!x _sym:?y _sym:_z eoc eof"},
    };
    for (const Case &c : cases) EXPECT_EQ(scan(c.source).tokens, c.tokens) << c.source;
}

// Blanks, comments and a continued line end between the characters of an operator disappear, so "a
// > = b" gives >=. A negated comparison turns into its opposite, as \< into >= and \>> into <<=,
// and >< into <>. Characters that form no operator stay apart, as = and - do.
TEST(Scanner, CompoundOperators) {
    const Case cases[] = {
        {"a > = b", "sym:a _>= _sym:b eoc eof"},
        {"a >,\n= b", "sym:a _>= _sym:b eoc eof"},
        {"a < > b", "sym:a _<> _sym:b eoc eof"},
        {"a >/* c */= b", "sym:a _>= _sym:b eoc eof"},
        {"a \\ = = b", "sym:a _\\== _sym:b eoc eof"},
        {"a ** b // c || d && e", "sym:a _** _sym:b _// _sym:c _|| _sym:d _&& _sym:e eoc eof"},
        {"a >>= b <<= c >< d", "sym:a _>>= _sym:b _<<= _sym:c _<> _sym:d eoc eof"},
        {"a \\< b \\<< c \\> d \\>> e", "sym:a _>= _sym:b _>>= _sym:c _<= _sym:d _<<= _sym:e eoc eof"},
        {"\xAA= a", "<> _sym:a eoc eof"},
        {"a = -b", "sym:a _= _- sym:b eoc eof"},
        {"a > , b", "sym:a _> _, _sym:b eoc eof"},
        {"a > b", "sym:a _> _sym:b eoc eof"},
        {"a / b", "sym:a _/ _sym:b eoc eof"},
    };
    for (const Case &c : cases) EXPECT_EQ(scan(c.source).tokens, c.tokens) << c.source;
}

// A comma continues the clause only if nothing but blanks and comments follows it on its line and
// another line exists. It then counts as a blank, hence the _ before b in the second case. Of the
// two commas in "call f a,,\nb" only the last one goes. A comment that spans lines does not end
// the clause.
TEST(Scanner, Continuations) {
    const Case cases[] = {
        {"say a,\n b", "sym:say _sym:a _sym:b eoc eof"},
        {"say a, /* c */\nb", "sym:say _sym:a _sym:b eoc eof"},
        {"say a,", "sym:say _sym:a , eoc eof"},
        {"say a,\n", "sym:say _sym:a _eoc eof"},
        {"say a, b", "sym:say _sym:a , _sym:b eoc eof"},
        {"say a,\n\nb", "sym:say _sym:a _eoc sym:b eoc eof"},
        {"say /* spans\n lines */ x", "sym:say _sym:x eoc eof"},
        {"say x /* spans\n lines */\ny", "sym:say _sym:x eoc sym:y eoc eof"},
        {"call f a,,\nb", "sym:call _sym:f _sym:a , _sym:b eoc eof"},
    };
    for (const Case &c : cases) EXPECT_EQ(scan(c.source).tokens, c.tokens) << c.source;
}

TEST(Scanner, EtmodeStringsAndComments) {
    // 0x81 is a lead byte: the byte after it neither closes nor doubles.
    EXPECT_EQ(scan("'a\x81'b' c", true).tokens, "str:a\x81'b _sym:c eoc eof");
    // Without etmode the quote after 0x81 closes the string, b is a symbol, and the last quote
    // opens a string that never closes.
    EXPECT_EQ(scan("'a\x81'b' c", false).error, 6);
    EXPECT_EQ(scan("/* \x81*/ */ y", true).tokens, "_sym:y eoc eof");
    EXPECT_EQ(scan("'\x81'' x'", false).tokens, "str:\x81' x eoc eof");
    EXPECT_EQ(scan("/* \x81*/ y", false).tokens, "_sym:y eoc eof");
}

TEST(Scanner, ErrorsRaisedAtOnce) {
    struct E {
        const char *source;
        int error;
        int line;
    };
    // A string of 250 characters passes and one of 251 fails. The cases keep c_str pointers into
    // these strings, which must therefore outlive the loop.
    std::string longSymbol(251, 'a');
    std::string longString = "'" + std::string(251, 'x') + "'";
    std::string okString = "'" + std::string(250, 'x') + "'";
    std::string longHex = "'" + std::string(600, '1') + "'x";
    const E cases[] = {
        {"say 'abc", 6, 1},
        {"a\nsay \"x' \ny", 6, 2},
        {"a\n/* open\n\n more", 6, 2},
        {"a\n/* a /* b */\n", 6, 2},
        {longSymbol.c_str(), 30, 1},
        {longString.c_str(), 30, 1},
    };
    for (const E &c : cases) {
        Scan s = scan(c.source);
        EXPECT_EQ(s.error, c.error) << c.source;
        EXPECT_EQ(s.errorLine, c.line) << c.source;
    }
    EXPECT_EQ(scan(okString).error, 0);
    EXPECT_EQ(scan(longHex).error, 0);  // checked later, as a deferred error
}

TEST(Scanner, Keywords) {
    const char *all[] = {"Do", "Leave", "End", "Call", "Return", "Procedure", "If", "Else", "Parse", "Say",
                         "Trace", "Exit", "Drop", "Push", "Pull", "Queue", "Iterate", "Arg", "Nop", "Select",
                         "When", "Otherwise", "Signal", "Interpret", "Options", "Numeric", "Address", "Value",
                         "Version", "Source", "With", "Then", "Forever", "Expose", "To", "By", "Var", "Upper",
                         "While", "Until", "For", "Linein", "On", "Off", "Syntax", "Halt", "Novalue", "Failure",
                         "Error", "Digits", "Fuzz", "Form", "Scientific", "Engineering", "Name"};
    // The list stands in the order of the keyword numbers, which start at 1, so its order is part
    // of the test. 0 is kept for words that are no keyword.
    for (int n = 1; n <= 55; n++) {
        std::string upper = all[n - 1], lower = all[n - 1];
        for (char &c : upper) c = (char)toupper((unsigned char)c);
        for (char &c : lower) c = (char)tolower((unsigned char)c);
        EXPECT_EQ(keywordNumber(upper.data(), (int32_t)upper.size()), n) << upper;
        EXPECT_EQ(keywordNumber(lower.data(), (int32_t)lower.size()), n) << lower;
        int32_t len;
        EXPECT_EQ(std::string(keywordText(n, &len)), all[n - 1]);
    }
    // Near misses must not match: Fo begins For and Form, Wit begins With, and Ends is End with a
    // letter added.
    for (const char *w : {"D", "Dox", "Fo", "Forevers", "Ends", "Xyz", "Engineerings", "Wit"})
        EXPECT_EQ(keywordNumber(w, (int32_t)strlen(w)), 0) << w;
}

// The result is the number of digits without blanks, or a negative value for bad text. Only the
// first group may be short: "1 0100 0001" has 9 digits and packs, filled with zeros on the left,
// to 01 41, while "0101 1" fails on its last group. Blanks at either end fail too.
TEST(Scanner, HexAndBinaryChecks) {
    struct H {
        const char *text;
        int group;
        int32_t result;
        const char *packed;
    };
    const H cases[] = {
        {"", 2, 0, ""},
        {"1 23", 2, 3, "\x01\x23"},
        {"12 3", 2, -15, nullptr},
        {" 1", 2, -15, nullptr},
        {"1 ", 2, -15, nullptr},
        {"4g", 2, -15, nullptr},
        {"aBcD", 2, 4, "\xAB\xCD"},
        {"0101 1", 4, -15, nullptr},
        {"1 0100 0001", 4, 9, "\x01\x41"},
        {"01000001", 4, 8, "A"},
        {"102", 4, -15, nullptr},
    };
    for (const H &c : cases) {
        int32_t r = checkHexOrBinary(c.text, (int32_t)strlen(c.text), c.group);
        EXPECT_EQ(r, c.result) << c.text;
        // Packing is tried only on text that passed the check.
        if (r >= 0) {
            char out[16];
            int32_t n = c.group == 2 ? packHex(c.text, (int32_t)strlen(c.text), out)
                                     : packBinary(c.text, (int32_t)strlen(c.text), out);
            // The expected value is read as a C string, so a case cannot expect a zero byte.
            EXPECT_EQ(std::string(out, (size_t)n), std::string(c.packed)) << c.text;
        }
    }
    std::string hex501(501, 'a'), bin801(801, '1');
    EXPECT_EQ(checkHexOrBinary(hex501.data(), 501, 2), -30);
    EXPECT_EQ(checkHexOrBinary(bin801.data(), 801, 4), -30);
    // 500 hex digits pack to 250 bytes, the same length at which a plain string still passes.
    EXPECT_EQ(checkHexOrBinary(hex501.data(), 500, 2), 500);
}

// An entry joins a class with high flag bits, and both are compared at once. E carries the bit
// 0x20, which a lacks and which 7 and the period have too. The slash is in the class of blanks,
// although it scans as an operator in "a / b".
TEST(Scanner, ClassTable) {
    EXPECT_EQ(charClassTable[(uint8_t)'a'], CC_SYMBOL | 0xC0);
    EXPECT_EQ(charClassTable[(uint8_t)'E'], CC_SYMBOL | 0xE0);
    EXPECT_EQ(charClassTable[(uint8_t)'7'], CC_DIGIT | 0x60);
    EXPECT_EQ(charClassTable[(uint8_t)'.'], CC_PERIOD | 0x60);
    EXPECT_EQ(charClassTable[(uint8_t)'/'], CC_BLANK);
    EXPECT_EQ(charClassTable[0xAA], CC_OPERATOR);
    EXPECT_EQ(charClassTable[(uint8_t)'#'], CC_INVALID);
    EXPECT_EQ(charClassTable[0x0A], CC_INVALID);
}

}  // namespace
