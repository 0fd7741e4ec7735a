// Translation: clause shapes, expressions, control structures and keyword
// instructions, compared cell by cell (see translator_test.h for the notation).
#include "translator_test.h"
#include <unistd.h>
#include "nrexx.h"

using namespace translator_test;

namespace {

// Translates REXX source texts and compares the resulting cells, printed as text, with expected
// strings. The table tests hand pairs of source and cells to expectCells; later ones call
// translateText, or translateProgram with a context of their own, and also look at the error, the
// line count and the validity. A fault in a clause usually becomes error cells inside the image,
// while a few errors stop the translation and arrive through runRecovering. The Secondary fixture
// translates a small program first and then further texts against its pools. The fuzz tests accept
// either outcome but nothing else.
TEST(Translator, ClausesAndExpressions) {
    // After a clause code the number is the source line; an arrow gives a cell position, counted
    // from 1. In the row with labels a, b and c the cells run label, link, name, label, link,
    // name, nop, label, so the links point to 4 and 8 and the last one holds 0. An error takes two
    // cells, first the line and then the error number. TK_COMPOUND counts its own cell: a.b.c is 4
    // cells, made of the compound, the stem and two tails.
    const Case cases[] = {
        {"say 'Hello' arg(1)",
         "KW_SAY=1 TK_STRING\"Hello\" TK_BLANK_CONCAT TK_CALL_SYMBOL TK_SYMBOL_BYNAME\"arg\" REF_BUILTIN=ARG TK_LPAREN TK_NUMBER\"1\" TK_RPAREN"},
        {"x = 1 + 2*3",
         "CL_ASSIGN=1 TK_SYMBOL\"x\" TK_NUMBER\"1\" TK_PLUS TK_NUMBER\"2\" TK_MULTIPLY TK_NUMBER\"3\""},
        {"x =",
         "CL_ASSIGN=1 TK_SYMBOL\"x\" TK_ERROR=1 TK_ERROR=33"},
        {"x == 1",
         "CL_ASSIGN=1 TK_SYMBOL\"x\" TK_ERROR=1 TK_ERROR=35 TK_STRICT_EQ TK_NUMBER\"1\""},
        {"3 = 4",
         "CL_ERROR=1 CL_ERROR=31 CL_ASSIGN=1 TK_NUMBER\"3\" TK_NUMBER\"4\""},
        {"say a(1)",
         "KW_SAY=1 TK_CALL_SYMBOL TK_SYMBOL_BYNAME\"a\" REF_EXTERNAL=0 TK_LPAREN TK_NUMBER\"1\" TK_RPAREN"},
        {"say a (1)",
         "KW_SAY=1 TK_SYMBOL\"a\" TK_BLANK_CONCAT TK_LPAREN TK_NUMBER\"1\" TK_RPAREN"},
        {"say f(1",
         "KW_SAY=1 TK_CALL_SYMBOL TK_SYMBOL_BYNAME\"f\" REF_EXTERNAL=0 TK_LPAREN TK_NUMBER\"1\" TK_BLANK_CONCAT TK_ERROR=1 TK_ERROR=36"},
        {"say 1)",
         "KW_SAY=1 TK_NUMBER\"1\" TK_ERROR=1 TK_ERROR=37 TK_RPAREN"},
        {"say a.b.c a..1 a.b.",
         "KW_SAY=1 TK_COMPOUND=4 TK_STEM\"a.\" TK_TAIL_VAR\"b\" TK_TAIL_VAR\"c\" TK_BLANK_CONCAT TK_COMPOUND=4 TK_STEM\"a.\" TK_TAIL_CONST\"\" TK_TAIL_CONST\"1\" TK_BLANK_CONCAT TK_COMPOUND=4 TK_STEM\"a.\" TK_TAIL_VAR\"b\" TK_TAIL_CONST\"\""},
        {"foo: nop",
         "CL_LABEL=1 TK_LABEL_LINK=0 TK_SYMBOL\"foo\" KW_NOP=1"},
        {"say = 1",
         "CL_ASSIGN=1 TK_SYMBOL\"say\" TK_NUMBER\"1\""},
        {"say: nop",
         "CL_LABEL=1 TK_LABEL_LINK=0 TK_SYMBOL\"say\" KW_NOP=1"},
        {"'ls' '-l'",
         "CL_COMMAND=1 TK_STRING\"ls\" TK_BLANK_CONCAT TK_STRING\"-l\""},
        {", a",
         "CL_COMMAND=1 TK_ERROR=1 TK_ERROR=37 TK_COMMA TK_SYMBOL\"a\""},
        {") a",
         "CL_COMMAND=1 TK_ERROR=1 TK_ERROR=35 TK_RPAREN TK_BLANK_CONCAT TK_SYMBOL\"a\""},
        {"a: b: nop; c:",
         "CL_LABEL=1 TK_LABEL_LINK->4 TK_SYMBOL\"a\" CL_LABEL=1 TK_LABEL_LINK->8 TK_SYMBOL\"b\" KW_NOP=1 CL_LABEL=1 TK_LABEL_LINK=0 TK_SYMBOL\"c\""},
        {"say 1E+X '41'x '4 1'x '0100 0001'b ''x",
         "KW_SAY=1 TK_CONSTANT\"1E\" TK_PLUS TK_SYMBOL\"X\" TK_BLANK_CONCAT TK_HEXSTRING\"41\" TK_HEXSTRING\"A\" TK_BLANK_CONCAT TK_ERROR=1 TK_ERROR=15 TK_HEXSTRING\"4 1\" TK_HEXSTRING\"\" TK_BLANK_CONCAT TK_BINSTRING\"0100 0001\" TK_BINSTRING\"A\" TK_BLANK_CONCAT TK_HEXSTRING\"\" TK_HEXSTRING\"\""},
        {"say 'ab'xyz 3.4.5",
         "KW_SAY=1 TK_STRING\"ab\" TK_ABUT TK_SYMBOL\"xyz\" TK_BLANK_CONCAT TK_CONSTANT\"3.4.5\""},
        {"x.1.a = 5",
         "CL_ASSIGN=1 TK_COMPOUND=4 TK_STEM\"x.\" TK_TAIL_CONST\"1\" TK_TAIL_VAR\"a\" TK_NUMBER\"5\""},
        {"say a,\n  b",
         "KW_SAY=1 TK_SYMBOL\"a\" TK_BLANK_CONCAT TK_SYMBOL\"b\""},
        {"say a,",
         "KW_SAY=1 TK_SYMBOL\"a\" TK_COMMA"},
        {"call foo,\n",
         "CL_CALL=1 TK_SYMBOL_BYNAME\"foo\" REF_EXTERNAL=0 TK_COMMA"},
        {"a = b\n\n\n",
         "CL_ASSIGN=1 TK_SYMBOL\"a\" TK_SYMBOL\"b\""},
        {"x = 'a' 'b'",
         "CL_ASSIGN=1 TK_SYMBOL\"x\" TK_STRING\"a\" TK_BLANK_CONCAT TK_STRING\"b\""},
        {"x = 'a''b'",
         "CL_ASSIGN=1 TK_SYMBOL\"x\" TK_STRING\"a'b\""},
        {"x = \"a\"'b'",
         "CL_ASSIGN=1 TK_SYMBOL\"x\" TK_STRING\"a\" TK_ABUT TK_STRING\"b\""},
        {"x=(1)(2)",
         "CL_ASSIGN=1 TK_SYMBOL\"x\" TK_LPAREN TK_NUMBER\"1\" TK_RPAREN TK_ABUT TK_LPAREN TK_NUMBER\"2\" TK_RPAREN"},
        {"x = (1) a",
         "CL_ASSIGN=1 TK_SYMBOL\"x\" TK_LPAREN TK_NUMBER\"1\" TK_RPAREN TK_BLANK_CONCAT TK_SYMBOL\"a\""},
        {"x = a.(b)",
         "CL_ASSIGN=1 TK_SYMBOL\"x\" TK_CALL_SYMBOL TK_STEM_BYNAME\"a.\" REF_EXTERNAL=0 TK_LPAREN TK_SYMBOL\"b\" TK_RPAREN"},
        {"say 1 2 +3",
         "KW_SAY=1 TK_NUMBER\"1\" TK_BLANK_CONCAT TK_NUMBER\"2\" TK_PLUS TK_NUMBER\"3\""},
        {"say - 1",
         "KW_SAY=1 TK_MINUS TK_NUMBER\"1\""},
        {"say \\ a",
         "KW_SAY=1 TK_NOT TK_SYMBOL\"a\""},
        {"say not(a)",
         "KW_SAY=1 TK_CALL_SYMBOL TK_SYMBOL_BYNAME\"not\" REF_EXTERNAL=0 TK_LPAREN TK_SYMBOL\"a\" TK_RPAREN"},
        {"say a || b c||d",
         "KW_SAY=1 TK_SYMBOL\"a\" TK_CONCAT TK_SYMBOL\"b\" TK_BLANK_CONCAT TK_SYMBOL\"c\" TK_CONCAT TK_SYMBOL\"d\""},
        {"signal on error; signal off error",
         "CL_SIGNAL_ON=1 TK_SYMBOL_BYNAME\"error\" REF_NOT_FOUND=0 CL_SIGNAL_OFF=1 TK_SYMBOL_BYNAME\"error\""},
        {"call on halt name h; h: exit",
         "CL_CALL_ON=1 TK_SYMBOL_BYNAME\"halt\" KW_NAME=1 TK_SYMBOL_BYNAME\"h\" REF_LABEL->6 CL_LABEL=1 TK_LABEL_LINK=0 TK_SYMBOL\"h\" KW_EXIT=1"},
        {"lab.1: say 1",
         "CL_LABEL=1 TK_LABEL_LINK=0 TK_SYMBOL\"lab.1\" KW_SAY=1 TK_NUMBER\"1\""},
        {"'abc': nop",
         "CL_COMMAND=1 TK_STRING\"abc\" TK_ERROR=1 TK_ERROR=35 TK_COLON TK_SYMBOL\"nop\""},
        {"x = a:b",
         "CL_ASSIGN=1 TK_SYMBOL\"x\" TK_SYMBOL\"a\" TK_ERROR=1 TK_ERROR=35 TK_COLON TK_SYMBOL\"b\""},

    };
    // The rows leave out the closing CL_EOF that the full strings in later tests spell out.
    // Operators keep their source order, so precedence is not settled in the cells: 1 + 2*3 stays
    // 1, plus, 2, multiply, 3. Spacing matters, as a(1) is a call and a (1) a concatenation. A
    // trailing comma joins the next line and leaves a blank operator, but stays a comma when no
    // text follows. Hex and binary strings take two cells, digits and value: '0100 0001'b is byte
    // 0x41, so its value is A.
    expectCells(cases, sizeof cases / sizeof cases[0]);
}

// Errors in these rows sit where control would meet them, so their position is as important as
// their number. A SELECT without OTHERWISE has error 7 just before END: a true WHEN jumps over it
// to END at 11, and a false one lands on it at 9. When THEN is missing, the jump of the IF goes to
// the very next cell, so error 18 is met whether the condition is true or false.
TEST(Translator, IfAndSelect) {
    const Case cases[] = {
        {"if a then say 1",
         "KW_IF=1 TK_SYMBOL\"a\" CL_JUMP->8 KW_THEN=1 KW_SAY=1 TK_NUMBER\"1\" CL_THEN_END=1"},
        {"if a then say 1; else say 2",
         "KW_IF=1 TK_SYMBOL\"a\" CL_JUMP->9 KW_THEN=1 KW_SAY=1 TK_NUMBER\"1\" CL_THEN_END=1 CL_JUMP->13 KW_ELSE=1 KW_SAY=1 TK_NUMBER\"2\" CL_ELSE_END=1"},
        {"if a\nthen\nsay 1\nelse\nsay 2",
         "KW_IF=1 TK_SYMBOL\"a\" CL_JUMP->9 KW_THEN=2 KW_SAY=3 TK_NUMBER\"1\" CL_THEN_END=1 CL_JUMP->13 KW_ELSE=4 KW_SAY=5 TK_NUMBER\"2\" CL_ELSE_END=1"},
        {"if a then",
         "KW_IF=1 TK_SYMBOL\"a\" CL_JUMP->5 KW_THEN=1 CL_ERROR=1 CL_ERROR=14 CL_THEN_END=1"},
        {"if a then else say x",
         "KW_IF=1 TK_SYMBOL\"a\" CL_JUMP->7 KW_THEN=1 CL_THEN_END=1 CL_JUMP->13 CL_ERROR=1 CL_ERROR=8 KW_ELSE=1 KW_SAY=1 TK_SYMBOL\"x\" CL_ELSE_END=1"},
        {"if a then; say x",
         "KW_IF=1 TK_SYMBOL\"a\" CL_JUMP->8 KW_THEN=1 KW_SAY=1 TK_SYMBOL\"x\" CL_THEN_END=1"},
        {"if a; say x",
         "KW_IF=1 TK_SYMBOL\"a\" CL_JUMP->4 CL_ERROR=1 CL_ERROR=18 KW_SAY=1 TK_SYMBOL\"x\""},
        {"if then say x",
         "KW_IF=1 TK_ERROR=1 TK_ERROR=34 CL_JUMP->9 KW_THEN=1 KW_SAY=1 TK_SYMBOL\"x\" CL_THEN_END=1"},
        {"if\nthen nop",
         "KW_IF=1 TK_ERROR=1 TK_ERROR=34 CL_JUMP->8 KW_THEN=2 KW_NOP=2 CL_THEN_END=1"},
        {"if a then l: say 1",
         "KW_IF=1 TK_SYMBOL\"a\" CL_JUMP->11 KW_THEN=1 CL_LABEL=1 TK_LABEL_LINK=0 TK_SYMBOL\"l\" KW_SAY=1 TK_NUMBER\"1\" CL_THEN_END=1"},
        {"if a then nop; else = 3",
         "KW_IF=1 TK_SYMBOL\"a\" CL_JUMP->7 KW_THEN=1 KW_NOP=1 CL_THEN_END=1 CL_ASSIGN=1 TK_SYMBOL\"else\" TK_NUMBER\"3\""},
        {"if a then do; say x",
         "KW_IF=1 TK_SYMBOL\"a\" CL_JUMP->8 KW_THEN=1 CL_DO_SIMPLE=1 KW_SAY=1 TK_SYMBOL\"x\" CL_ERROR=1 CL_ERROR=14 CL_THEN_END=1"},
        {"select; when a then nop; end",
         "KW_SELECT=1 KW_WHEN=1 TK_SYMBOL\"a\" CL_JUMP->9 KW_THEN=1 KW_NOP=1 CL_THEN_END=1 CL_JUMP->11 CL_ERROR=1 CL_ERROR=7 KW_END=1"},
        {"select; when a then say 1; when b then say 2; otherwise say 3; end",
         "KW_SELECT=1 KW_WHEN=1 TK_SYMBOL\"a\" CL_JUMP->10 KW_THEN=1 KW_SAY=1 TK_NUMBER\"1\" CL_THEN_END=1 CL_JUMP->21 KW_WHEN=1 TK_SYMBOL\"b\" CL_JUMP->18 KW_THEN=1 KW_SAY=1 TK_NUMBER\"2\" CL_THEN_END=1 CL_JUMP->21 KW_OTHERWISE=1 KW_SAY=1 TK_NUMBER\"3\" KW_END=1"},
        {"select; otherwise nop; end",
         "KW_SELECT=1 CL_ERROR=1 CL_ERROR=7 KW_OTHERWISE=1 KW_NOP=1 KW_END=1"},
        {"select; say 1; end",
         "KW_SELECT=1 CL_ERROR=1 CL_ERROR=7 TK_SYMBOL\"say\" TK_BLANK_CONCAT TK_NUMBER\"1\" KW_END=1"},
        {"select x; when a then nop; end",
         "CL_ERROR=1 CL_ERROR=21 KW_SELECT=1 TK_SYMBOL\"x\" CL_ERROR=1 CL_ERROR=9 KW_WHEN=1 TK_SYMBOL\"a\" CL_JUMP->13 KW_THEN=1 KW_NOP=1 CL_THEN_END=1 CL_ERROR=1 CL_ERROR=10 TK_SYMBOL\"end\""},
        {"select; when a then nop; end x",
         "KW_SELECT=1 KW_WHEN=1 TK_SYMBOL\"a\" CL_JUMP->9 KW_THEN=1 KW_NOP=1 CL_THEN_END=1 CL_JUMP->11 CL_ERROR=1 CL_ERROR=7 CL_ERROR=1 CL_ERROR=21 KW_END=1 TK_SYMBOL\"x\""},
        {"select; when a then nop",
         "KW_SELECT=1 KW_WHEN=1 TK_SYMBOL\"a\" CL_JUMP->9 KW_THEN=1 KW_NOP=1 CL_THEN_END=1 CL_JUMP->9 CL_ERROR=1 CL_ERROR=14"},
        {"select",
         "CL_ERROR=1 CL_ERROR=14 KW_SELECT=1"},
        {"otherwise nop",
         "CL_ERROR=1 CL_ERROR=9 TK_SYMBOL\"otherwise\" KW_NOP=1"},
        {"when a then nop",
         "CL_ERROR=1 CL_ERROR=9 KW_WHEN=1 TK_SYMBOL\"a\" CL_JUMP->9 KW_THEN=1 KW_NOP=1 CL_THEN_END=1"},
    };
    // Keywords are not reserved: else = 3 after a THEN part is an assignment, so the IF closes
    // before it as if no ELSE had come. Inside a SELECT a clause that is neither WHEN, OTHERWISE
    // nor END gets error 7 and is kept as plain tokens, so say appears there as a symbol.
    expectCells(cases, sizeof cases / sizeof cases[0]);
}

// The name after END is compared during translation. CL_END_NAMED=0 marks a match and 1 a
// mismatch, and the mismatch also changes where the loop exits. For do i = 1 to 3 with end j, END
// is cell 7 and the exit target is 8, the CL_END_NAMED cell itself, so leaving the loop meets the
// wrong name. With a matching name the target lies past the name cells. Compound names are
// compared with their tails: a.b does not match a.c.
TEST(Translator, DoGroups) {
    // The first TK_COND_END of a repetitive group points to where the loop is left, the one after
    // WHILE or UNTIL to the cell behind its condition. For do while a < 3 the cells are group 1,
    // exit 2, WHILE 3, condition end 4, a 5, less-than 6, number 7, END 8, which gives targets 9
    // and 8. A simple DO has no such cell. KW_WHILE holds 0 when it stands alone or follows
    // FOREVER, but 27 after a repeat count.
    const Case cases[] = {
        {"do; say x; end",
         "CL_DO_SIMPLE=1 KW_SAY=1 TK_SYMBOL\"x\" KW_END=1"},
        {"do 3; end",
         "CL_DO_COUNT=1 TK_COND_END->5 TK_NUMBER\"3\" KW_END=1"},
        {"do i = 1 to 10 by 2 for 3; end i",
         "CL_DO_CONTROLLED=1 TK_COND_END->14 TK_SYMBOL\"i\" TK_NUMBER\"1\" KW_TO=1 TK_NUMBER\"10\" KW_BY=1 TK_NUMBER\"2\" KW_FOR=1 TK_NUMBER\"3\" KW_END=1 CL_END_NAMED=0 TK_SYMBOL\"i\""},
        {"do i = 1 to 3; end j",
         "CL_DO_CONTROLLED=1 TK_COND_END->8 TK_SYMBOL\"i\" TK_NUMBER\"1\" KW_TO=1 TK_NUMBER\"3\" KW_END=1 CL_END_NAMED=1 TK_SYMBOL\"j\""},
        {"do i = 1; end i j",
         "CL_DO_CONTROLLED=1 TK_COND_END->6 TK_SYMBOL\"i\" TK_NUMBER\"1\" KW_END=1 TK_ERROR=1 TK_ERROR=21 TK_SYMBOL\"i\" TK_BLANK_CONCAT TK_SYMBOL\"j\""},
        {"do forever; end",
         "CL_DO_FOREVER=1 TK_COND_END->4 KW_END=1"},
        {"do while a < 3; end",
         "CL_DO_WHILE=1 TK_COND_END->9 KW_WHILE=0 TK_COND_END->8 TK_SYMBOL\"a\" TK_LT TK_NUMBER\"3\" KW_END=1"},
        {"do until a; end",
         "CL_DO_UNTIL=1 TK_COND_END->7 KW_UNTIL=0 TK_COND_END->6 TK_SYMBOL\"a\" KW_END=1"},
        {"do 3 while; end",
         "CL_DO_COUNT=1 TK_COND_END->7 TK_NUMBER\"3\" KW_WHILE=27 TK_COND_END->6 KW_END=1"},
        {"do 3 while a until b; end",
         "CL_DO_COUNT=1 TK_COND_END->12 TK_NUMBER\"3\" KW_WHILE=27 TK_COND_END->7 TK_SYMBOL\"a\" TK_ERROR=1 TK_ERROR=27 TK_SYMBOL\"until\" TK_BLANK_CONCAT TK_SYMBOL\"b\" CL_ERROR=1 CL_ERROR=10 TK_SYMBOL\"end\""},
        {"do i = 1 to 2 to 3; end",
         "CL_DO_CONTROLLED=1 TK_COND_END->13 TK_SYMBOL\"i\" TK_NUMBER\"1\" KW_TO=1 TK_NUMBER\"2\" TK_ERROR=1 TK_ERROR=27 TK_SYMBOL\"to\" TK_BLANK_CONCAT TK_NUMBER\"3\" KW_END=1"},
        {"do i = ; end",
         "CL_DO_CONTROLLED=1 TK_COND_END->7 TK_SYMBOL\"i\" TK_ERROR=1 TK_ERROR=27 KW_END=1"},
        {"do i == 1; end",
         "CL_DO_CONTROLLED=1 TK_COND_END->9 TK_SYMBOL\"i\" TK_ERROR=1 TK_ERROR=35 TK_STRICT_EQ TK_NUMBER\"1\" KW_END=1"},
        {"do 3 x y; end",
         "CL_DO_COUNT=1 TK_COND_END->9 TK_NUMBER\"3\" TK_BLANK_CONCAT TK_SYMBOL\"x\" TK_BLANK_CONCAT TK_SYMBOL\"y\" KW_END=1"},
        {"do 3; end x",
         "CL_DO_COUNT=1 TK_COND_END->5 TK_NUMBER\"3\" KW_END=1 TK_ERROR=1 TK_ERROR=10 TK_SYMBOL\"x\""},
        {"do i=1; end 5",
         "CL_DO_CONTROLLED=1 TK_COND_END->6 TK_SYMBOL\"i\" TK_NUMBER\"1\" KW_END=1 CL_END_NAMED=1 TK_NUMBER\"5\""},
        {"do i=1; end (x)",
         "CL_DO_CONTROLLED=1 TK_COND_END->6 TK_SYMBOL\"i\" TK_NUMBER\"1\" KW_END=1 TK_ERROR=1 TK_ERROR=20 TK_LPAREN TK_SYMBOL\"x\" TK_RPAREN"},
        {"do; end; end",
         "CL_DO_SIMPLE=1 KW_END=1 CL_ERROR=1 CL_ERROR=10 TK_SYMBOL\"end\""},
        {"do a.b = 1; end a.b",
         "CL_DO_CONTROLLED=1 TK_COND_END->12 TK_COMPOUND=3 TK_STEM\"a.\" TK_TAIL_VAR\"b\" TK_NUMBER\"1\" KW_END=1 CL_END_NAMED=0 TK_COMPOUND=3 TK_STEM\"a.\" TK_TAIL_VAR\"b\""},
        {"do a.b = 1; end a.c",
         "CL_DO_CONTROLLED=1 TK_COND_END->8 TK_COMPOUND=3 TK_STEM\"a.\" TK_TAIL_VAR\"b\" TK_NUMBER\"1\" KW_END=1 CL_END_NAMED=1 TK_COMPOUND=3 TK_STEM\"a.\" TK_TAIL_VAR\"c\""},
        {"do 1 = 2; end",
         "CL_ERROR=1 CL_ERROR=31 CL_DO_CONTROLLED=1 TK_COND_END->8 TK_NUMBER\"1\" TK_NUMBER\"2\" KW_END=1"},
        {"do",
         "CL_DO_SIMPLE=1 CL_ERROR=1 CL_ERROR=14"},
        {"do 3",
         "CL_DO_COUNT=1 TK_COND_END->6 TK_NUMBER\"3\" CL_ERROR=1 CL_ERROR=14"},
        {"do; end = 5; end",
         "CL_DO_SIMPLE=1 CL_ASSIGN=1 TK_SYMBOL\"end\" TK_NUMBER\"5\" KW_END=1"},
        {"do forever while x; end",
         "CL_DO_FOREVER=1 TK_COND_END->7 KW_WHILE=0 TK_COND_END->6 TK_SYMBOL\"x\" KW_END=1"},
    };
    // An unfinished DO carries error 14 behind its own cells, so the group is entered before the
    // error is met; the bare SELECT in the table above has it in front. As elsewhere, end = 5
    // inside a group is an assignment and does not close it.
    expectCells(cases, sizeof cases / sizeof cases[0]);
}

// A name that matches no label ends differently by instruction. CALL and function calls may still
// reach a builtin or an external routine, so they get REF_BUILTIN, REF_SYSTEM_BUILTIN or
// REF_EXTERNAL. SIGNAL can go to labels alone and gets REF_NOT_FOUND. The ON forms follow the same
// split, looking up the condition's own name when NAME is absent; the OFF forms have no target and
// so no reference cell.
TEST(Translator, CallAndSignal) {
    // The reference cell comes right after the name it belongs to. In call foo; foo: return the
    // cells are CALL 1, name 2, reference 3 and label 4, so a label further down is found and the
    // reference points to 4. Labels are matched without regard to case here, as the quoted FOO
    // finds the label foo. A clause with a CL_ERROR pair in front keeps its operands but has no
    // reference cell after the name.
    const Case cases[] = {
        {"call foo 1, 2",
         "CL_CALL=1 TK_SYMBOL_BYNAME\"foo\" REF_EXTERNAL=0 TK_NUMBER\"1\" TK_COMMA TK_NUMBER\"2\""},
        {"call 'Foo' x",
         "CL_CALL=1 TK_STRING_BYNAME\"Foo\" REF_EXTERNAL=0 TK_SYMBOL\"x\""},
        {"call length 'abc'",
         "CL_CALL=1 TK_SYMBOL_BYNAME\"length\" REF_BUILTIN=LENGTH TK_STRING\"abc\""},
        {"call directory",
         "CL_CALL=1 TK_SYMBOL_BYNAME\"directory\" REF_SYSTEM_BUILTIN=DIRECTORY"},
        {"call",
         "CL_ERROR=1 CL_ERROR=19 KW_CALL=1"},
        {"call +",
         "CL_ERROR=1 CL_ERROR=19 KW_CALL=1 TK_PLUS"},
        {"call #x",
         "CL_ERROR=1 CL_ERROR=13 CL_CALL=1 TK_INVALID\"#\" TK_ABUT TK_SYMBOL\"x\""},
        {"call on error name handler\nhandler: return",
         "CL_CALL_ON=1 TK_SYMBOL_BYNAME\"error\" KW_NAME=1 TK_SYMBOL_BYNAME\"handler\" REF_LABEL->6 CL_LABEL=2 TK_LABEL_LINK=0 TK_SYMBOL\"handler\" KW_RETURN=2"},
        {"call on error",
         "CL_CALL_ON=1 TK_SYMBOL_BYNAME\"error\" REF_EXTERNAL=0"},
        {"call on error name",
         "CL_ERROR=1 CL_ERROR=20 CL_CALL_ON=1 TK_SYMBOL_BYNAME\"error\" KW_NAME=1"},
        {"call on error name 'x'",
         "CL_ERROR=1 CL_ERROR=20 CL_CALL_ON=1 TK_SYMBOL_BYNAME\"error\" KW_NAME=1 TK_STRING\"x\""},
        {"call on error name h x",
         "CL_ERROR=1 CL_ERROR=21 CL_CALL_ON=1 TK_SYMBOL_BYNAME\"error\" KW_NAME=1 TK_SYMBOL_BYNAME\"h\" TK_SYMBOL\"x\""},
        {"call on error xx",
         "CL_ERROR=1 CL_ERROR=25 CL_CALL_ON=1 TK_SYMBOL_BYNAME\"error\" TK_SYMBOL\"xx\""},
        {"call on 'error'",
         "CL_ERROR=1 CL_ERROR=20 CL_CALL_ON=1 TK_STRING\"error\""},
        {"call off error",
         "CL_CALL_OFF=1 TK_SYMBOL_BYNAME\"error\""},
        {"call off error x",
         "CL_ERROR=1 CL_ERROR=21 CL_CALL_OFF=1 TK_SYMBOL_BYNAME\"error\" TK_SYMBOL\"x\""},
        {"call foo; foo: return",
         "CL_CALL=1 TK_SYMBOL_BYNAME\"foo\" REF_LABEL->4 CL_LABEL=1 TK_LABEL_LINK=0 TK_SYMBOL\"foo\" KW_RETURN=1"},
        {"signal foo; foo:",
         "CL_SIGNAL=1 TK_SYMBOL_BYNAME\"foo\" REF_LABEL->4 CL_LABEL=1 TK_LABEL_LINK=0 TK_SYMBOL\"foo\""},
        {"signal foo",
         "CL_SIGNAL=1 TK_SYMBOL_BYNAME\"foo\" REF_NOT_FOUND=0"},
        {"signal 'FOO'; foo:",
         "CL_SIGNAL=1 TK_STRING_BYNAME\"FOO\" REF_LABEL->4 CL_LABEL=1 TK_LABEL_LINK=0 TK_SYMBOL\"foo\""},
        {"signal foo x",
         "CL_ERROR=1 CL_ERROR=21 CL_SIGNAL=1 TK_SYMBOL_BYNAME\"foo\" TK_SYMBOL\"x\""},
        {"signal value 'a' || b",
         "CL_SIGNAL_VALUE=1 TK_STRING\"a\" TK_CONCAT TK_SYMBOL\"b\""},
        {"signal value",
         "CL_ERROR=1 CL_ERROR=33 CL_SIGNAL_VALUE=1"},
        {"signal",
         "CL_ERROR=1 CL_ERROR=19 CL_SIGNAL=1"},
        {"signal (x)",
         "CL_SIGNAL_EXPR=1 TK_LPAREN TK_SYMBOL\"x\" TK_RPAREN"},
        {"signal #",
         "CL_ERROR=1 CL_ERROR=13 CL_SIGNAL=1 TK_INVALID_BYNAME\"#\""},
        {"signal on syntax",
         "CL_SIGNAL_ON=1 TK_SYMBOL_BYNAME\"syntax\" REF_NOT_FOUND=0"},
        {"signal off halt",
         "CL_SIGNAL_OFF=1 TK_SYMBOL_BYNAME\"halt\""},
        {"signal on novalue name nv\nnv: exit",
         "CL_SIGNAL_ON=1 TK_SYMBOL_BYNAME\"novalue\" KW_NAME=1 TK_SYMBOL_BYNAME\"nv\" REF_LABEL->6 CL_LABEL=2 TK_LABEL_LINK=0 TK_SYMBOL\"nv\" KW_EXIT=2"},
        {"x = abs(-1) sysgetkey() 'foo'(1)",
         "CL_ASSIGN=1 TK_SYMBOL\"x\" TK_CALL_SYMBOL TK_SYMBOL_BYNAME\"abs\" REF_BUILTIN=ABS TK_LPAREN TK_MINUS TK_NUMBER\"1\" TK_RPAREN TK_BLANK_CONCAT TK_CALL_SYMBOL TK_SYMBOL_BYNAME\"sysgetkey\" REF_EXTERNAL=0 TK_LPAREN TK_RPAREN TK_BLANK_CONCAT TK_CALL_STRING TK_STRING_BYNAME\"foo\" REF_EXTERNAL=0 TK_LPAREN TK_NUMBER\"1\" TK_RPAREN"},
    };
    // A new row needs its positions worked out from the start of its own source text, since a row
    // is a complete program and not a continuation of the one before.
    expectCells(cases, sizeof cases / sizeof cases[0]);
}

// The sub-keyword is settled during translation and shows in the clause code. ADDRESS alone gives
// CL_ADDRESS_SWAP, a name CL_ADDRESS_SET, a name with an expression CL_ADDRESS_COMMAND, VALUE
// gives CL_ADDRESS_VALUE, and a parenthesis CL_ADDRESS_EXPR. NUMERIC DIGITS, FUZZ and FORM have
// separate _DEFAULT codes for a missing operand, which is not an error, whereas a missing
// expression after VALUE is error 33.
TEST(Translator, OtherInstructions) {
    // Templates and variable lists are not expressions, so the blanks between their items leave no
    // TK_BLANK_CONCAT. The expression between PARSE VALUE and WITH does keep them: x y gives x,
    // blank, y. For DROP the place of the error depends on the operand: drop 1 has CL_ERROR before
    // the clause, while drop a 1 has TK_ERROR after a, so the items ahead of the bad one stay in
    // front of the error. One template may hold several errors, as (5) shows with 31 and then 38.
    const Case cases[] = {
        {"parse arg a b . 1 c +2 d '.' e (f) g, h",
         "KW_PARSE=1 KW_ARG=1 TK_SYMBOL\"a\" TK_SYMBOL\"b\" TK_PERIOD\".\" TK_NUMBER\"1\" TK_SYMBOL\"c\" TK_PLUS TK_NUMBER\"2\" TK_SYMBOL\"d\" TK_STRING\".\" TK_SYMBOL\"e\" TK_LPAREN TK_SYMBOL\"f\" TK_RPAREN TK_SYMBOL\"g\" TK_COMMA TK_SYMBOL\"h\""},
        {"parse upper var x a b",
         "CL_PARSE_UPPER=1 KW_VAR=1 TK_SYMBOL\"x\" TK_SYMBOL\"a\" TK_SYMBOL\"b\""},
        {"parse value x y with a b",
         "KW_PARSE=1 KW_VALUE=1 TK_SYMBOL\"x\" TK_BLANK_CONCAT TK_SYMBOL\"y\" KW_WITH=1 TK_SYMBOL\"a\" TK_SYMBOL\"b\""},
        {"parse value x y",
         "KW_PARSE=1 KW_VALUE=1 TK_SYMBOL\"x\" TK_BLANK_CONCAT TK_SYMBOL\"y\" TK_ERROR=1 TK_ERROR=38"},
        {"parse var",
         "KW_PARSE=1 KW_VAR=1 TK_ERROR=1 TK_ERROR=20"},
        {"parse var 5 a",
         "KW_PARSE=1 KW_VAR=1 TK_ERROR=1 TK_ERROR=31 TK_NUMBER\"5\" TK_SYMBOL\"a\""},
        {"parse",
         "CL_ERROR=1 CL_ERROR=20 KW_PARSE=1"},
        {"parse upper",
         "CL_ERROR=1 CL_ERROR=20 CL_PARSE_UPPER=1"},
        {"parse linein a",
         "KW_PARSE=1 KW_LINEIN=1 TK_SYMBOL\"a\""},
        {"parse foo a",
         "KW_PARSE=1 TK_ERROR=1 TK_ERROR=25 TK_SYMBOL\"foo\" TK_SYMBOL\"a\""},
        {"parse 'x' a",
         "KW_PARSE=1 TK_ERROR=1 TK_ERROR=20 TK_STRING\"x\" TK_SYMBOL\"a\""},
        {"parse pull a (b c",
         "KW_PARSE=1 KW_PULL=1 TK_SYMBOL\"a\" TK_ERROR=1 TK_ERROR=46 TK_LPAREN TK_SYMBOL\"b\" TK_SYMBOL\"c\""},
        {"parse pull a (5) b",
         "KW_PARSE=1 KW_PULL=1 TK_SYMBOL\"a\" TK_ERROR=1 TK_ERROR=31 TK_LPAREN TK_NUMBER\"5\" TK_ERROR=1 TK_ERROR=38 TK_RPAREN TK_SYMBOL\"b\""},
        {"parse pull a (+) b",
         "KW_PARSE=1 KW_PULL=1 TK_SYMBOL\"a\" TK_ERROR=1 TK_ERROR=46 TK_LPAREN TK_PLUS TK_ERROR=1 TK_ERROR=38 TK_RPAREN TK_SYMBOL\"b\""},
        {"parse pull A B -1 c =2 d",
         "KW_PARSE=1 KW_PULL=1 TK_SYMBOL\"A\" TK_SYMBOL\"B\" TK_MINUS TK_NUMBER\"1\" TK_SYMBOL\"c\" TK_EQ TK_NUMBER\"2\" TK_SYMBOL\"d\""},
        {"pull a XY b 'x'x",
         "KW_PULL=1 TK_SYMBOL\"a\" TK_SYMBOL\"XY\" TK_SYMBOL\"b\" TK_ERROR=1 TK_ERROR=15 TK_HEXSTRING\"x\" TK_HEXSTRING\"\""},
        {"arg a, b",
         "KW_ARG=1 TK_SYMBOL\"a\" TK_COMMA TK_SYMBOL\"b\""},
        {"parse source a b c",
         "KW_PARSE=1 KW_SOURCE=1 TK_SYMBOL\"a\" TK_SYMBOL\"b\" TK_SYMBOL\"c\""},
        {"parse version v",
         "KW_PARSE=1 KW_VERSION=1 TK_SYMBOL\"v\""},
        {"drop a (b) c.",
         "KW_DROP=1 TK_SYMBOL\"a\" TK_LPAREN TK_SYMBOL\"b\" TK_RPAREN TK_STEM\"c.\""},
        {"drop 1",
         "CL_ERROR=1 CL_ERROR=31 KW_DROP=1 TK_NUMBER\"1\""},
        {"drop a 1",
         "KW_DROP=1 TK_SYMBOL\"a\" TK_ERROR=1 TK_ERROR=31 TK_NUMBER\"1\""},
        {"drop (a b)",
         "CL_ERROR=1 CL_ERROR=46 KW_DROP=1 TK_LPAREN TK_SYMBOL\"a\" TK_BLANK_CONCAT TK_SYMBOL\"b\" TK_RPAREN"},
        {"drop a )",
         "KW_DROP=1 TK_SYMBOL\"a\" TK_ERROR=1 TK_ERROR=37 TK_RPAREN"},
        {"drop a +",
         "KW_DROP=1 TK_SYMBOL\"a\" TK_ERROR=1 TK_ERROR=20 TK_PLUS"},
        {"procedure",
         "KW_PROCEDURE=1"},
        {"procedure expose a (b) c.",
         "KW_PROCEDURE=1 KW_EXPOSE=1 TK_SYMBOL\"a\" TK_LPAREN TK_SYMBOL\"b\" TK_RPAREN TK_STEM\"c.\""},
        {"procedure expose 1",
         "CL_ERROR=1 CL_ERROR=31 KW_PROCEDURE=1 KW_EXPOSE=1 TK_NUMBER\"1\""},
        {"procedure x",
         "CL_ERROR=1 CL_ERROR=25 KW_PROCEDURE=1 TK_SYMBOL\"x\""},
        {"trace ?r",
         "CL_TRACE_SETTING=1 TK_SYMBOL_BYNAME\"?r\""},
        {"trace value x",
         "CL_TRACE_VALUE=1 TK_SYMBOL\"x\""},
        {"trace",
         "KW_TRACE=1"},
        {"trace -5",
         "CL_TRACE_EXPR=1 TK_MINUS TK_NUMBER\"5\""},
        {"trace 'r'",
         "CL_TRACE_SETTING=1 TK_STRING_BYNAME\"r\""},
        {"trace r x",
         "CL_ERROR=1 CL_ERROR=21 CL_TRACE_SETTING=1 TK_SYMBOL_BYNAME\"r\" TK_SYMBOL\"x\""},
        {"trace value",
         "CL_ERROR=1 CL_ERROR=33 CL_TRACE_VALUE=1"},
        {"trace 5",
         "CL_TRACE_SETTING=1 TK_NUMBER_BYNAME\"5\""},
        {"numeric digits 10",
         "CL_DIGITS=1 TK_NUMBER\"10\""},
        {"numeric digits",
         "CL_DIGITS_DEFAULT=1"},
        {"numeric fuzz",
         "CL_FUZZ_DEFAULT=1"},
        {"numeric fuzz 2",
         "CL_FUZZ=1 TK_NUMBER\"2\""},
        {"numeric form",
         "CL_FORM_DEFAULT=1"},
        {"numeric form scientific",
         "CL_FORM_SCIENTIFIC=1"},
        {"numeric form engineering x",
         "CL_ERROR=1 CL_ERROR=21 CL_FORM_ENGINEERING=1 TK_SYMBOL\"x\""},
        {"numeric form value 'x'",
         "CL_FORM_VALUE=1 TK_STRING\"x\""},
        {"numeric form value",
         "CL_ERROR=1 CL_ERROR=33 CL_FORM_VALUE=1"},
        {"numeric form (x)",
         "CL_FORM_EXPR=1 TK_LPAREN TK_SYMBOL\"x\" TK_RPAREN"},
        {"numeric form xyz",
         "CL_ERROR=1 CL_ERROR=25 CL_FORM_EXPR=1 TK_SYMBOL\"xyz\""},
        {"numeric",
         "KW_NUMERIC=1"},
        {"numeric xyz",
         "CL_ERROR=1 CL_ERROR=25 KW_NUMERIC=1 TK_SYMBOL\"xyz\""},
        {"numeric (x)",
         "CL_ERROR=1 CL_ERROR=20 KW_NUMERIC=1 TK_LPAREN TK_SYMBOL\"x\" TK_RPAREN"},
        {"address",
         "CL_ADDRESS_SWAP=1"},
        {"address cmd",
         "CL_ADDRESS_SET=1 TK_SYMBOL_BYNAME\"cmd\""},
        {"address cmd 'dir'",
         "CL_ADDRESS_COMMAND=1 TK_SYMBOL_BYNAME\"cmd\" TK_STRING\"dir\""},
        {"address 'CMD' 'dir' x",
         "CL_ADDRESS_COMMAND=1 TK_STRING_BYNAME\"CMD\" TK_STRING\"dir\" TK_BLANK_CONCAT TK_SYMBOL\"x\""},
        {"address value 'x'",
         "CL_ADDRESS_VALUE=1 TK_STRING\"x\""},
        {"address value",
         "CL_ADDRESS_VALUE=1 TK_ERROR=1 TK_ERROR=33"},
        {"address (x)",
         "CL_ADDRESS_EXPR=1 TK_LPAREN TK_SYMBOL\"x\" TK_RPAREN"},
        {"options 'ETMODE'",
         "KW_OPTIONS=1 TK_STRING\"ETMODE\""},
        {"options 'NOETMODE'",
         "KW_OPTIONS=1 TK_STRING\"NOETMODE\""},
        {"options",
         "KW_OPTIONS=1 TK_ERROR=1 TK_ERROR=33"},
        {"options 'a' 'b'",
         "KW_OPTIONS=1 TK_STRING\"a\" TK_BLANK_CONCAT TK_STRING\"b\""},
        {"leave",
         "KW_LEAVE=1"},
        {"leave i",
         "KW_LEAVE=1 TK_SYMBOL\"i\""},
        {"leave i j",
         "CL_ERROR=1 CL_ERROR=21 KW_LEAVE=1 TK_SYMBOL\"i\" TK_SYMBOL\"j\""},
        {"leave 5",
         "CL_ERROR=1 CL_ERROR=28 KW_LEAVE=1 TK_NUMBER\"5\""},
        {"leave (",
         "CL_ERROR=1 CL_ERROR=20 KW_LEAVE=1 TK_LPAREN"},
        {"iterate j",
         "KW_ITERATE=1 TK_SYMBOL\"j\""},
        {"nop",
         "KW_NOP=1"},
        {"nop x",
         "CL_ERROR=1 CL_ERROR=21 KW_NOP=1 TK_SYMBOL\"x\""},
        {"end",
         "CL_ERROR=1 CL_ERROR=10 TK_SYMBOL\"end\""},
        {"else say",
         "CL_ERROR=1 CL_ERROR=8 TK_SYMBOL\"else\" TK_BLANK_CONCAT TK_SYMBOL\"say\""},
        {"then",
         "CL_ERROR=1 CL_ERROR=8 TK_SYMBOL\"then\""},
        {"return x+1",
         "KW_RETURN=1 TK_SYMBOL\"x\" TK_PLUS TK_NUMBER\"1\""},
        {"exit",
         "KW_EXIT=1"},
        {"interpret 'say 1'",
         "KW_INTERPRET=1 TK_STRING\"say 1\""},
        {"push 1; queue 2",
         "KW_PUSH=1 TK_NUMBER\"1\" KW_QUEUE=1 TK_NUMBER\"2\""},
    };
    // A lone END, ELSE or THEN is reported as an error clause whose words are kept as ordinary
    // symbols, so no group or branch is opened or closed by it.
    expectCells(cases, sizeof cases / sizeof cases[0]);
}

}  // namespace

namespace {

// A program and a secondary translation against its pools.
struct Secondary : ::testing::Test {
    InvocationContext *ctx = nullptr;
    SourceText src;
    // The secondary images hold indexes into this program's pools, so it has to stay alive and
    // unchanged while they are printed.
    ProgramImage program{};
    void SetUp() override {
        ctx = makeTestContext();
        // These two lines provide what the tests look for: the variables x and a.b, the literals
        // lit, 1 and 5, and the label lab. The cells before the label are assignment, x, 1, SAY,
        // lit, blank, compound, stem and tail, nine in all, which puts lab at cell 10. Changing
        // the text shifts that position in the reference test.
        static const char text[] = "x = 1; say 'lit' a.b\nlab: return 5\n";
        ASSERT_EQ(runRecovering(ctx, [&] {
            sourceFromText(&src, text, sizeof text - 1, false);
            translateProgram(ctx, &src, &program);
        }), 0);
    }
    void TearDown() override { destroyTestContext(ctx); }
    std::string secondary(const std::string &text, int32_t line = 7) {
        ProgramImage im{};
        int v = runRecovering(ctx, [&] { translateSecondary(ctx, text.data(), text.size(), line, &program, &im); });
        if (v) return "error " + std::to_string(ctx->errorNumber) + " line " + std::to_string(ctx->r.clauseLine);
        // A secondary image brings no variable pool of its own.
        EXPECT_EQ(im.variables, nullptr);
        // The printer needs both images: codes without BYNAME index the program's pools, the
        // BYNAME ones the secondary pool.
        return cells(im, &program);
    }
};

TEST_F(Secondary, LooksUpTheProgramsPools) {
    // Known names and literals keep their primary codes (program indexes);
    // others go by name into the secondary pool.
    EXPECT_EQ(secondary("say x 'lit' y 'new' 5 1 9"),
              "KW_SAY=7 TK_SYMBOL\"x\" TK_BLANK_CONCAT TK_STRING\"lit\" TK_BLANK_CONCAT TK_SYMBOL_BYNAME\"y\" "
              "TK_BLANK_CONCAT TK_STRING_BYNAME\"new\" TK_BLANK_CONCAT TK_NUMBER\"5\" TK_BLANK_CONCAT "
              "TK_NUMBER\"1\" TK_BLANK_CONCAT TK_NUMBER_BYNAME\"9\" CL_EOF=7");
    // X finds the program's x despite its case and prints in the first spelling. The compounds
    // take TK_COMPOUND_BYNAME here, even a.b, whose stem and tail are both known. Inside them the
    // pieces are looked up one by one: c and q. are unknown and go by name, while the tail 1 is
    // found because the program has that literal.
    EXPECT_EQ(secondary("X = a.b a.c q.1 '41'x"),
              "CL_ASSIGN=7 TK_SYMBOL\"x\" TK_COMPOUND_BYNAME=3 TK_STEM\"a.\" TK_TAIL_VAR\"b\" TK_BLANK_CONCAT "
              "TK_COMPOUND_BYNAME=3 TK_STEM\"a.\" TK_TAIL_VAR_BYNAME\"c\" TK_BLANK_CONCAT TK_COMPOUND_BYNAME=3 "
              "TK_STEM_BYNAME\"q.\" TK_TAIL_CONST\"1\" TK_BLANK_CONCAT TK_HEXSTRING_BYNAME\"41\" "
              "TK_HEXSTRING_BYNAME\"A\" CL_EOF=7");
}

TEST_F(Secondary, ReferencesResolveToTheProgramsLabels) {
    // The target 10 is a cell of the program, not of the secondary image, so whoever follows a
    // label reference from here has to continue in the program's cells. The unknown names divide
    // as in a primary translation: external for CALL, not found for SIGNAL.
    EXPECT_EQ(secondary("call lab; signal lab; call nolab; signal nolab"),
              "CL_CALL=7 TK_SYMBOL_BYNAME\"lab\" REF_LABEL->10 CL_SIGNAL=7 TK_SYMBOL_BYNAME\"lab\" REF_LABEL->10 "
              "CL_CALL=7 TK_SYMBOL_BYNAME\"nolab\" REF_EXTERNAL=0 CL_SIGNAL=7 TK_SYMBOL_BYNAME\"nolab\" "
              "REF_NOT_FOUND=0 CL_EOF=7");
}

TEST_F(Secondary, LabelsAreDeferredErrors) {
    // The error pair stands ahead of the label, and the clauses behind it are translated as usual.
    // The link stays 0, so the label is not joined to the program's chain.
    EXPECT_EQ(secondary("here: say 1"),
              "CL_ERROR=7 CL_ERROR=47 CL_LABEL=7 TK_LABEL_LINK=0 TK_SYMBOL\"here\" KW_SAY=7 TK_NUMBER\"1\" CL_EOF=7");
}

TEST_F(Secondary, ErrorsRaisedAtOnceReportTheClauseLine) {
    // The line is the one handed in by the caller, not a count within the text, which would give
    // 1.
    EXPECT_EQ(secondary("say 'unclosed", 12), "error 6 line 12");
    // The raise jumps out of translateSecondary, so this pointer has to be cleared on the error
    // path too and not just on a normal return. A stale one would outlive the translation it
    // belonged to, and the next call below uses the same context.
    EXPECT_EQ(ctx->translation, nullptr);
    // The program's pools are untouched and a later translation works.
    EXPECT_EQ(secondary("say x", 3), "KW_SAY=3 TK_SYMBOL\"x\" CL_EOF=3");
}

TEST(TranslatorErrors, RaisedAtOnceWithTheirLine) {
    struct E {
        std::string source;
        int error;
        int line;
    };
    const E cases[] = {
        {"say 1\nsay 'abc\nsay 3", 6, 2},
        {"say 1\n/* open\n\nsay 2", 6, 2},
        {"x = 1\ny = " + std::string(251, 'a'), 30, 2},
        {"say '" + std::string(251, 'a') + "'", 30, 1},
    };
    for (const E &c : cases) {
        Translated t = translateText(c.source);
        EXPECT_EQ(t.error, c.error) << c.source;
        EXPECT_EQ(t.errorLine, c.line) << c.source;
    }
    // Deferred, not raised: the clause carries them.
    Translated t = translateText("if 0 then say '12 3'x '" + std::string(600, '1') + "'x");
    // Here the same error 30 does not stop the translation, because it concerns the converted
    // value and not the scanned token: 600 hex digits pack into 300 bytes. The badly grouped '12
    // 3'x is kept as error 15 in the same way. Both stand under IF 0, so running the program would
    // not meet them.
    EXPECT_EQ(t.error, 0);
    EXPECT_NE(t.cells.find("TK_ERROR=15"), std::string::npos);
    EXPECT_NE(t.cells.find("TK_ERROR=30"), std::string::npos);
}

TEST(TranslatorErrors, HaltRaisesError4) {
    InvocationContext *ctx = makeTestContext();
    // Set before the translation starts, so the translator has to look at the flag itself; one
    // short clause must be enough for it to notice.
    ctx->haltPending = 1;
    SourceText src;
    ProgramImage im{};
    int v = runRecovering(ctx, [&] {
        sourceFromText(&src, "say 1", 5, false);
        translateProgram(ctx, &src, &im);
    });
    // The recovery value need only be nonzero; which error it was is read from the context.
    EXPECT_NE(v, 0);
    EXPECT_EQ(ctx->errorNumber, 4);
    destroyTestContext(ctx);
}

TEST(TranslatorErrors, DeepNestingIsAnErrorNotACrash) {
    std::string src;
    // Five thousand open THEN branches must end in error 11 before the nesting can exhaust the
    // native stack.
    for (int i = 0; i < 5000; i++) src += "if a then ";
    src += "nop";
    Translated t = translateText(src);
    EXPECT_EQ(t.error, 11);
    std::string dos;
    // The counterpart: a hundred nested DO groups are still within the limit, so a tighter bound
    // would break this half of the test.
    for (int i = 0; i < 100; i++) dos += "do\n";
    for (int i = 0; i < 100; i++) dos += "end\n";
    EXPECT_EQ(translateText(dos).error, 0);
}

TEST(TranslatorImage, LargeProgramsGrowTheCellsAndCountLines) {
    std::string src;
    for (int i = 0; i < 5000; i++) src += "say i 'x' + 1\n";
    Translated t = translateText(src);
    ASSERT_EQ(t.error, 0);
    EXPECT_TRUE(t.valid);
    EXPECT_EQ(t.lines, 5000);
    // Five cells a clause and CL_EOF: beyond the first 0xC000-byte block.
    size_t count = 0;
    // The p++ steps off the match just found; without it find would return the same position
    // without end.
    for (size_t p = 0; (p = t.cells.find("KW_SAY=", p)) != std::string::npos; p++) count++;
    EXPECT_EQ(count, 5000u);
    // The blank after 5000 closes the number, so the search is for the clause on the last line
    // exactly. It shows that line numbers held up while the cell storage grew.
    EXPECT_NE(t.cells.find("KW_SAY=5000 "), std::string::npos);
}

TEST(TranslatorImage, EmptyProgramsEndAtLineOne) {
    EXPECT_EQ(translateText("").cells, "CL_EOF=1");
    EXPECT_EQ(translateText("/* only\n a comment */").cells, "CL_EOF=1");
}

TEST(TranslatorImage, PoolsAreSharedAndFirstSpellingKept) {
    Translated t = translateText("Abc = 'abc'; ABC = 'abc' ABC; say abc");
    ASSERT_EQ(t.error, 0);
    // Symbols are matched without regard to case, so ABC and abc reuse the entry of Abc and print
    // in that spelling. The literal 'abc' is kept apart from the symbol although the letters
    // agree.
    EXPECT_EQ(t.cells,
              "CL_ASSIGN=1 TK_SYMBOL\"Abc\" TK_STRING\"abc\" CL_ASSIGN=1 TK_SYMBOL\"Abc\" TK_STRING\"abc\" "
              "TK_BLANK_CONCAT TK_SYMBOL\"Abc\" KW_SAY=1 TK_SYMBOL\"Abc\" CL_EOF=1");
}

TEST(TranslatorImage, EtmodeSwitchesStringScanning) {
    InvocationContext *ctx = makeTestContext();
    // The first pair of entries is a range of lead bytes, 0x81 to 0x9F, both of which the scanner
    // consults under ETMODE. The byte 0x81 used in the text lies inside it.
    ctx->dbcsRanges[0] = 0x81;
    ctx->dbcsRanges[1] = 0x9F;
    // Under ETMODE the quote after the lead byte belongs to the character.
    static const char text[] = "options 'ETMODE'\nsay 'a\x81'b'\noptions 'NOETMODE'\nsay 'a\x81' b";
    SourceText src;
    ProgramImage im{};
    ASSERT_EQ(runRecovering(ctx, [&] {
        sourceFromText(&src, text, sizeof text - 1, false);
        translateProgram(ctx, &src, &im);
    }), 0);
    EXPECT_EQ(cells(im), "KW_OPTIONS=1 TK_STRING\"ETMODE\" KW_SAY=2 TK_STRING\"a\x81'b\" KW_OPTIONS=3 "
                         "TK_STRING\"NOETMODE\" KW_SAY=4 TK_STRING\"a\x81\" TK_BLANK_CONCAT TK_SYMBOL\"b\" CL_EOF=4");
    destroyTestContext(ctx);
}

TEST(TranslatorImage, UnexecutedBadClausesTranslate) {
    Translated t = translateText("say 'ok'\nexit\n3 = 4\nx ==\ncall\ndo 1 2 3 while until\nsay (((\nend end");
    EXPECT_EQ(t.error, 0);
    EXPECT_TRUE(t.valid);
}

}  // namespace

namespace {

// Random token soup: every translation either raises one of the errors that
// stop a translation at once or yields an image that passes validation.
TEST(TranslatorFuzz, TokenSoupAlwaysGivesAValidImageOrAnError) {
    // Most pieces end in a blank and stay separate words; those without one, such as 1e+, f( and
    // the operators, can fuse with the next piece into new tokens. The newline is listed twice,
    // which doubles its share, so clauses end more often.
    static const char *pieces[] = {
        "do ", "end ", "if ", "then ", "else ", "select ", "when ", "otherwise ", "call ", "signal ", "on ",
        "off ", "name ", "error ", "parse ", "arg ", "pull ", "var ", "value ", "with ", "upper ", "trace ",
        "numeric ", "digits ", "form ", "fuzz ", "address ", "drop ", "procedure ", "expose ", "leave ",
        "iterate ", "nop ", "say ", "return ", "exit ", "interpret ", "options ", "to ", "by ", "for ",
        "while ", "until ", "forever ", "x ", "y.z ", "s. ", "a.1.b ", "1 ", "1e+", "2.5 ", ". ", "'s' ",
        "'41'x ", "'1 0'b ", "'4 1'x ", "\"q\"", "# ", "( ", ")", ",", ";", ":", "=", "==", "+", "-", "*",
        "**", "/", "//", "%", "||", "&", "|", "\\", "<", ">", "<=", ">=", "\n", "\n", ",\n", "/* c */",
        "f(", "lab: ", "then\n", "end x ", "end end ",
    };
    const int n = sizeof pieces / sizeof pieces[0];
    uint32_t seed = 12345;
    // The unsigned arithmetic wraps at 32 bits, which is well defined. The shift drops the low
    // bits, which repeat with short periods in this kind of generator, and leaves 0 to 32767. With
    // the fixed seed a failing round comes up again on the next run.
    auto rnd = [&] { seed = seed * 1103515245u + 12345u; return (seed >> 16) & 0x7FFF; };
    for (int round = 0; round < 3000; round++) {
        std::string src;
        int len = 1 + rnd() % 40;
        for (int i = 0; i < len; i++) src += pieces[rnd() % n];
        Translated t = translateText(src);
        if (t.error) {
            // Other error numbers would mean that a fault meant to be deferred was raised. Error 4
            // is left out because no halt is pending here.
            EXPECT_TRUE(t.error == 6 || t.error == 11 || t.error == 30) << t.error << " for: " << src;
        } else {
            EXPECT_TRUE(t.valid) << src;
        }
    }
}

}  // namespace

namespace {

TEST(TranslatorFuzz, RandomBytesNeverCrash) {
    uint32_t seed = 777;
    auto rnd = [&] { seed = seed * 1103515245u + 12345u; return (seed >> 16) & 0x7FFF; };
    static const char common[] = " \t\n\r'\"/*,;:()=<>\\|&abcXxBb019.E+-";
    for (int round = 0; round < 2000; round++) {
        std::string src;
        int len = rnd() % 60;
        // About three bytes in four come from the characters that matter to the scanner, the rest
        // from the full range 0 to 255, including zero bytes. The -1 leaves out the terminating
        // null of the array. A length of 0 can occur as well and tests an empty source.
        for (int i = 0; i < len; i++)
            src += (rnd() % 4) ? common[rnd() % (sizeof common - 1)] : (char)(rnd() & 0xFF);
        Translated t = translateText(src);
        // The else belongs to if (t.error): the gtest macro is built as a complete statement and
        // does not capture it.
        if (t.error) EXPECT_TRUE(t.error == 6 || t.error == 11 || t.error == 30) << t.error;
        else EXPECT_TRUE(t.valid);
    }
}

}  // namespace

namespace {

// A macro added from a source file is translated by this library (RexxStart
// with the translate-only option) and then runs from the macro space.
TEST(TranslatorMacro, AddedFromSourceRuns) {
    char dir[] = "/tmp/nrexx_macro_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string file = std::string(dir) + "/twice.rexx";
    FILE *f = fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // The second line holds a deferred error in a branch that is not taken, so adding the macro
    // succeeds and the run gets past it to RETURN.
    fputs("/* doubles its argument */\nif 0 then 3 = 4\nreturn arg(1) * 2\n", f);
    fclose(f);
    ASSERT_EQ(RexxAddMacro("NREXXTWICE", file.c_str(), RXMACRO_SEARCH_BEFORE), (uint32_t)RXMACRO_OK);
    // Two null strings tell RexxStart to look up the name in the macro space instead of running a
    // source or image passed in memory.
    RXSTRING empty[2] = {{0, nullptr}, {0, nullptr}};
    char arg[] = "21";
    RXSTRING args[1] = {{2, arg}};
    char buf[32];
    RXSTRING result = {sizeof buf, buf};
    int16_t retc = 0;
    // As a function call the program sees one argument, 21, and RETURN hands back 21 * 2, so the
    // result buffer receives 42.
    EXPECT_EQ(RexxStart(1, args, "NREXXTWICE", empty, nullptr, RXFUNCTION, nullptr, &retc, &result), 0);
    // The length is passed explicitly because an RXSTRING need not end in a null byte.
    EXPECT_EQ(std::string(result.strptr, result.strlength), "42");
    // Macros belong to the macro space and not to a context, so this one is removed before it can
    // affect other tests.
    RexxDropMacro("NREXXTWICE");
    // A source that cannot be translated adds nothing.
    f = fopen(file.c_str(), "w");
    // An unclosed string is among the errors that stop a translation at once, unlike the
    // assignment to 3 above, so it does make the add fail.
    fputs("say 'unclosed\n", f);
    fclose(f);
    EXPECT_EQ(RexxAddMacro("NREXXBAD", file.c_str(), RXMACRO_SEARCH_BEFORE), (uint32_t)RXMACRO_TRANSLATION_ERROR);
    // Confirms that the failed add left no entry under the name.
    EXPECT_EQ(RexxQueryMacro("NREXXBAD", nullptr), (uint32_t)RXMACRO_NOT_FOUND);
    unlink(file.c_str());
    rmdir(dir);
}

}  // namespace

namespace {

TEST(TranslatorImage, ClauseLinesFollowTheSource) {
    Translated t = translateText("/* line 1\n line 2 */ say 1\nsay 2,\n  3\n\n\nx = 1; y = (2,\n)\n");
    ASSERT_EQ(t.error, 0);
    // The comma after the first 2 leaves a blank operator before 3, but the one before the closing
    // parenthesis leaves no cell. CL_EOF takes the line of the last clause, 7, and not the last
    // line of the text.
    EXPECT_EQ(t.cells,
              "KW_SAY=2 TK_NUMBER\"1\" KW_SAY=3 TK_NUMBER\"2\" TK_BLANK_CONCAT TK_NUMBER\"3\" CL_ASSIGN=7 "
              "TK_SYMBOL\"x\" TK_NUMBER\"1\" CL_ASSIGN=7 TK_SYMBOL\"y\" TK_LPAREN TK_NUMBER\"2\" TK_RPAREN CL_EOF=7");
    // This counts the physical lines, so it is one more than the line in CL_EOF.
    EXPECT_EQ(t.lines, 8);
}

}  // namespace
