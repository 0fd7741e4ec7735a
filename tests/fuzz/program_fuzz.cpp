// Program-level fuzzer: generates REXX programs (from a clause grammar, by
// mutating the programs of a corpus, and as token soup), and runs each in
// process through RexxStart with in-store source.
//
// A supervisor process forks a worker that runs the programs one after the
// other. Before each program the worker stores its text where the supervisor
// can read it; when the worker dies (crash, sanitizer report, hang) the
// supervisor keeps that program and its error output under the output
// directory and starts a new worker on the next program. A watchdog thread in
// the worker halts a program that runs too long; one that does not stop after
// the halt is a hang, reported by aborting the worker.
//
// Commands never reach the shell: the RXCMD exit takes every command.
// Programs run in a scratch directory, and text that could name files
// elsewhere or load code (absolute paths, DIRECTORY, RXFUNCADD) is scrubbed,
// and so is the QUEUE: stream, whose reads wait for lines from elsewhere;
// CALL ON HALT becomes SIGNAL ON HALT so that a halt always ends a program.
//
//   nrexx_fuzz [--seed N] [--count N] [--seconds S] [--corpus DIR]
//              [--out DIR] [--halt-ms MS] [--hang-ms MS] [--replay FILE]
//              [--print N]
// Exit status: 0 when nothing failed, 1 when a failure was kept.

#include "nrexx.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <signal.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Rng = std::mt19937_64;

// Settings filled by parseArgs over these defaults. Program indexes run from from up to but not
// including count, so count is an end index and not a number of programs: --from 200 --count 300
// runs programs 200 to 299.
struct Options {
    uint64_t seed = 1;
    long count = 1000;
    long from = 0;           // first program index
    double seconds = 0;      // 0: no time limit (count alone)
    std::string corpus;
    std::string out = "fuzz-out";
    int haltMs = 2000;
    int hangMs = 20000;
    std::string replay;
    long print = -1;         // print program N and stop
    int keepError = 0;       // keep programs that end with this error (49: the interpreter's own failure)
};

// ------------------------------------------------------------------------
// Generation
// ------------------------------------------------------------------------

unsigned pick(Rng &r, unsigned n) { return (unsigned)(r() % n); }
// Takes one draw from the generator whatever the outcome. Since a program is rebuilt from its seed
// and index, an added, removed or reordered draw changes what later choices give, and old seeds
// then produce different programs.
bool chance(Rng &r, unsigned percent) { return pick(r, 100) < percent; }
// The array length is deduced, so a table can grow or shrink without a count to keep in step. Such
// an edit still changes the programs that existing seeds give.
template <size_t N> const char *oneOf(Rng &r, const char *const (&a)[N]) { return a[pick(r, N)]; }

const char *const kBuiltins[] = {
    "ABBREV", "ABS", "ADDRESS", "ARG", "B2X", "BITAND", "BITOR", "BITXOR", "C2D", "C2X", "CENTER", "CENTRE",
    "CHARIN", "CHAROUT", "CHARS", "COMPARE", "CONDITION", "COPIES", "D2C", "D2X", "DATATYPE", "DATE",
    "DBADJUST", "DBBRACKET", "DBCENTER", "DBLEFT", "DBRIGHT", "DBRLEFT", "DBRRIGHT", "DBTODBCS", "DBTOSBCS",
    "DBUNBRACKET", "DBVALIDATE", "DBWIDTH", "DELSTR", "DELWORD", "DIGITS", "ERRORTEXT", "FORM", "FORMAT",
    "FUZZ", "INSERT", "LASTPOS", "LEFT", "LENGTH", "LINEIN", "LINEOUT", "LINES", "MAX", "MIN", "OVERLAY",
    "POS", "QUEUED", "RANDOM", "REVERSE", "RIGHT", "SIGN", "SOURCELINE", "SPACE", "STREAM", "STRIP",
    "SUBSTR", "SUBWORD", "SYMBOL", "TIME", "TRACE", "TRANSLATE", "TRUNC", "VALUE", "VERIFY", "WORD",
    "WORDINDEX", "WORDLENGTH", "WORDPOS", "WORDS", "X2B", "X2C", "X2D", "XRANGE", "FILESPEC", "RXQUEUE",
    "RXFUNCQUERY", "RXFUNCDROP", "SETLOCAL", "ENDLOCAL"};

// The entries are REXX source text, so string arguments carry their own quotes, and a few entries
// are calls. The numbers sit at edges: 2147483648 is one past the largest signed 32-bit value and
// -2147483649 one below the smallest, while 999999999 and 1000000000 lie on either side of nine
// digits.
const char *const kOddArgs[] = {
    "-1", "0", "1", "2", "999999999", "1000000000", "2147483648", "-2147483649", "1E9", "1.5", "''", "' '",
    "'abc'", "'X'", "'N'", "'E'", "'S'", "'B'", "'C'", "'I'", "'L'", "'T'", "'U'", "'W'", "'R'", "'A'", "'O'",
    "'F'", "'H'", "'D'", "'M'", "'Q'", "'V'", "'?'", "'ff'x", "'0e0f'x", "'1'b", "'z'", "'-'", "'1e999999999'",
    "'12345678901234567890'", "'0.00000000001'", "copies('x',1000)", "copies('ab ',300)", "'SYSTEM'",
    "'fz.tmp'", "'fz2.tmp'", "'SESSION'", "'.'", "'a.b.c'", "'S.'", "'a'", "'QUERY EXISTS'", "'OPEN'",
    "'CLOSE'", "'SEEK 1'", "'OPEN READ'", "'OPEN WRITE'", "'STATE'", "'DESCRIPTION'", "'0e'x", "'0e41420f'x"};

// Twenty nines need more than the nine digits REXX uses by default, so they bring rounding into
// play. The entries with exponents of 999999999 reach overflow or underflow after a further
// multiplication or division.
const char *const kNumbers[] = {
    "0", "1", "2", "3", "7", "10", "-1", "0.5", "1.0", "1E3", "1e-3", "123456789", "99999999999999999999",
    "1E999999999", "1E-999999999", "0.0000000000000000000001", "12.", ".5", "3.14159", "1E+5", "2**40"};

const char *const kStrings[] = {
    "''", "'abc'", "'hello world'", "' '", "'  a  b  c  '", "'41'x", "'0101'b", "'00'x", "'ff00ff'x",
    "'it''s'", "\"dq\"", "'SAY 1'", "'1 2 3 4 5'", "'a.b'", "'x=1'", "'0e41420f'x", "'NOP'", "'-'", "'.'"};

// These names are shared with the fixed lines of Gen::program, which set several of them first.
// RC, RESULT and SIGL are variables that REXX itself assigns, so generated assignments and drops
// collide with the interpreter's own.
const char *const kVars[] = {"a", "b", "c", "x", "y", "i", "j", "n", "s.i", "s.j", "s.a", "s.", "t.1", "t.x.y",
                             "res", "rc", "result", "sigl", "w"};

// The blank and the empty entry are concatenations. Gen::expr puts a blank on both sides of the
// operator, so even the empty one gives two operands parted by blanks.
const char *const kBinOps[] = {"+", "-", "*", "/", "%", "//", "**", "||", " ", "", "=", "\\=", "==", "\\==",
                               ">", "<", ">=", "<=", ">>", "<<", ">>=", "<<=", "&", "|", "&&", "<>", "><"};

// Names and operators of the extended dialect.
const char *const kExtVars[] = {"#", "@", "$", "#n", "@.i", "$.#", "a$", "x@y", "@.1000", "#.j"};
const char *const kExtAssign[] = {"+=", "-=", "*=", "/=", "%=", "//=", "**=", "||="};
const char *const kExtBuiltins[] = {"CHANGESTR", "COUNTSTR", "JUSTIFY", "LOWER", "UPPER", "LINESIZE"};
const char *const kDateIn[] = {"'B'", "'D'", "'E'", "'N'", "'O'", "'S'", "'U'", "'X'", "''"};
// Valid dates are mixed with near misses: '13/01/99' has month 13 in month-first order, '99/366'
// names a day that 1999 did not have, and '00/00/00' has neither month nor day. Formats are drawn
// separately, so a value often does not match the format it is given with.
const char *const kDateVal[] = {"'12/25/26'", "'20261225'", "'25 Dec 2026'", "'02/29/00'", "'13/01/99'",
                                "'739000'", "'99/366'", "'00/00/00'", "'1/2/3'", "''", "'99999999'"};
const char *const kTimeIn[] = {"'C'", "'H'", "'L'", "'M'", "'N'", "'S'"};
// 86399 is the last second of a day and 1439 its last minute. '25:00:00' and '-1' fall outside the
// day.
const char *const kTimeVal[] = {"'12:00pm'", "'23:59:59'", "'25:00:00'", "'86399'", "'1439'", "'0'",
                                "'12:34:56.123456'", "'-1'", "''"};
// Tails that are whole numbers, nearly whole numbers, and large.
const char *const kTails[] = {"0", "1", "2", "7", "100", "1000", "65536", "999999", "1000000", "999999999",
                              "1000000000", "2147483648", "4294967296", "99999999999999999999", "01", "1.0",
                              "1e3", "' 1'", "'-1'", "'-0'", "'+1'", "''", "i", "j", "n", "i * 1000"};
const char *const kBigNums[] = {"copies('9', 1200)", "copies('7', 2500)", "('1'copies('0', 3000))", "7 ** 900",
                                "2 ** 4000", "'1.'copies('3', 2000)", "-copies('12345', 400)", "'1e2000'",
                                "('0.'copies('0', 1500)'1')", "3", "1", "0", "-1", "x", "'1e-3000'"};
const char *const kBigOps[] = {"*", "/", "%", "//", "+", "-", "**"};

// For each name here Gen::program emits a label of the same name, because a trap set without NAME
// jumps to that label. A condition added to this table needs its label there too.
const char *const kConditions[] = {"SYNTAX", "ERROR", "FAILURE", "NOVALUE", "HALT", "NOTREADY"};

// Builds REXX text by random descent. Methods such as expr, atom, call and templ return text,
// while clause, block, bigStem and bigNumeric append lines to out through line. Recursion ends
// because the nested calls pass a smaller depth. One object makes one program or fragment, as out
// and clauses are not reset.
struct Gen {
    explicit Gen(Rng &rng) : r(rng) {}
    Rng &r;
    // Number of generated loops open around the current clause. LEAVE and ITERATE are chosen only
    // while it is above zero; otherwise they would be errors that end the program early.
    int loopDepth = 0;
    // Counts calls of line, not REXX clauses: a line holding several clauses parted by semicolons
    // adds one. block reads it to limit program size.
    int clauses = 0;
    bool ext = false;  // extended dialect: OPTIONS 'EXTENDED' heads the program
    std::string out;

    // Of ten draws two give an atom, three a binary operation, one a prefix operator, one
    // parentheses and three a call. Each nested expression gets depth - 1, and at zero only atoms
    // remain, so the text stays finite.
    std::string expr(int depth) {
        if (depth <= 0) return atom();
        switch (pick(r, 10)) {
        case 0: case 1: return atom();
        case 2: case 3: case 4: return expr(depth - 1) + " " + oneOf(r, kBinOps) + " " + expr(depth - 1);
        case 5: return std::string(chance(r, 50) ? "-" : chance(r, 50) ? "\\" : "+") + expr(depth - 1);
        case 6: return "(" + expr(depth - 1) + ")";
        default: return call(depth - 1);
        }
    }
    std::string atom() {
        if (ext && chance(r, 15)) return oneOf(r, kExtVars);
        switch (pick(r, 6)) {
        case 0: return oneOf(r, kNumbers);
        case 1: return oneOf(r, kStrings);
        case 2: return oneOf(r, kOddArgs);
        default: return oneOf(r, kVars);
        }
    }
    // The names fn and rec are labels that program writes. A draw of 2 usually falls through to
    // the ordinary built-ins in the base dialect, but one time in ten it still makes an extended
    // call, so those calls reach the interpreter without the option as well.
    std::string call(int depth) {
        std::string s;
        unsigned k = pick(r, 10);
        if (k == 0) s = "fn(";
        else if (k == 1) s = "rec(";
        else if (k == 2 && (ext || chance(r, 10))) return extCall(depth);
        else s = std::string(oneOf(r, kBuiltins)) + "(";
        unsigned n = pick(r, 5);
        for (unsigned i = 0; i < n; i++) {
            if (i) s += ",";
            // The comma is already written at this point, so skipping the argument leaves a gap,
            // as in SUBSTR(,1), and the argument count stays the same.
            if (chance(r, 10)) continue;  // omitted argument
            s += chance(r, 50) ? std::string(oneOf(r, kOddArgs)) : expr(depth);
        }
        return s + ")";
    }
    // Built-ins of the extended dialect, DATE and TIME conversions among them.
    std::string extCall(int depth) {
        switch (pick(r, 6)) {
        case 0: return "DATE(" + std::string(oneOf(r, kDateIn)) + ", " + oneOf(r, kDateVal) + ", " +
                       oneOf(r, kDateIn) + ")";
        case 1: return "TIME(" + std::string(oneOf(r, kTimeIn)) + ", " + oneOf(r, kTimeVal) + ", " +
                       oneOf(r, kTimeIn) + ")";
        case 2: return "DATE('S', " + std::string(oneOf(r, kDateVal)) + ", 'U')";
        default: break;
        }
        std::string s = std::string(oneOf(r, kExtBuiltins)) + "(";
        unsigned n = pick(r, 4);
        for (unsigned i = 0; i < n; i++) {
            if (i) s += ",";
            if (chance(r, 10)) continue;
            s += chance(r, 40) ? std::string(oneOf(r, kOddArgs)) : expr(depth);
        }
        return s + ")";
    }
    // Clauses only the extended dialect accepts.
    std::string extClause() {
        switch (pick(r, 8)) {
        case 0: case 1: return std::string(chance(r, 50) ? oneOf(r, kExtVars) : oneOf(r, kVars)) + " " + oneOf(r, kExtAssign) +
                               " " + expr(2);
        // With a chance of 30 percent nothing follows the equals sign, which gives an assignment
        // with an empty right side.
        case 2: return std::string(oneOf(r, kExtVars)) + " = " + (chance(r, 30) ? std::string() : expr(2));
        case 3: return "say " + expr(2) + " -- " + expr(1);
        case 4: return "upper " + std::string(oneOf(r, kVars)) + " " + oneOf(r, kExtVars) + " " + oneOf(r, kVars);
        case 5: return std::string("parse ") + oneOf(r, (const char *const[]){"lower ", "upper ", "", "lower caseless ",
                                                                           "upper caseless ", "caseless "}) +
                       (chance(r, 50) ? "value " + expr(2) + " with" : chance(r, 50) ? "var a" : "arg") + templ();
        case 6: return "parse caseless value " + expr(1) + " with " + oneOf(r, kVars) + " " + oneOf(r, kStrings) +
                       " " + oneOf(r, kExtVars);
        default: return "say " + extCall(2);
        }
    }
    // Stems with numeric tails: fills, resets, DROP, an exposing procedure.
    void bigStem(int indent) {
        switch (pick(r, 6)) {
        case 0: {
            static const char *const n[] = {"10", "1000", "20000", "100000"};
            const char *cnt = oneOf(r, n);
            // After the loop i is one past the limit, 1001 for a limit of 1000. It is set back to
            // 1 because later clauses use i as a tail and as an operand.
            line(indent, std::string(chance(r, 50) ? "s. = 0; " : "") + "do i = 1 to " + cnt + "; s.i = i; end; i = 1");
            break;
        }
        case 1: line(indent, std::string("s.") + oneOf(r, kTails) + " = " + expr(1)); break;
        case 2: line(indent, std::string("say s.") + oneOf(r, kTails) + " s." + oneOf(r, kTails)); break;
        case 3: line(indent, std::string(chance(r, 50) ? "drop s." : "drop t. s.") + oneOf(r, kTails) +
                                 (chance(r, 30) ? " s." : "")); break;
        case 4: line(indent, std::string(oneOf(r, (const char *const[]){"s. = 0", "s. = ''", "drop s.", "t. = s.1",
                                                                       "s. = s.2"})));
                break;
        default: line(indent, "res = stemp(" + std::string(oneOf(r, kTails)) + ")"); break;
        }
    }
    // Decimal arithmetic at thousands of digits.
    void bigNumeric(int indent) {
        // Half of the time the raised precision is left in force, so the clauses that follow also
        // compute with thousands of digits. Otherwise the closing NUMERIC DIGITS without a value
        // restores the default.
        static const char *const d[] = {"1000", "2000", "3000", "5000", "9999", "1001"};
        line(indent, std::string("numeric digits ") + oneOf(r, d) + "; x = " + oneOf(r, kBigNums) + " " +
                         oneOf(r, kBigOps) + " " + oneOf(r, kBigNums) + "; say length(x) left(x, 20)" +
                         (chance(r, 50) ? "; numeric digits" : ""));
    }
    // Makes one to six template items: a literal blank or comma, an absolute column, a step
    // forward or back, a pattern held in a variable, a dot placeholder, or a variable. Every item
    // starts with a blank, so the result can be put straight after WITH or a name.
    std::string templ() {
        std::string t;
        unsigned n = 1 + pick(r, 6);
        for (unsigned i = 0; i < n; i++) {
            switch (pick(r, 8)) {
            case 0: t += " '" + std::string(chance(r, 50) ? " " : ",") + "'"; break;
            case 1: t += " " + std::to_string((int)pick(r, 20)); break;
            case 2: t += " +" + std::to_string((int)pick(r, 5)); break;
            case 3: t += " -" + std::to_string((int)pick(r, 5)); break;
            case 4: t += " (" + std::string(oneOf(r, kVars)) + ")"; break;
            case 5: t += " ."; break;
            default: t += " " + std::string(oneOf(r, kVars)); break;
            }
        }
        return t;
    }
    // Text safe to place inside a '...' literal for INTERPRET.
    static std::string quoted(const std::string &s) {
        // Quotes are doubled and line ends become semicolons, since a REXX literal cannot span
        // lines. The text say 'a' becomes 'say ''a''', and a loop over several lines becomes one
        // line of clauses.
        std::string q = "'";
        for (char c : s) {
            if (c == '\n') { q += ";"; continue; }
            q += c;
            if (c == '\'') q += '\'';
        }
        return q + "'";
    }
    void line(int indent, const std::string &s) {
        out.append((size_t)indent * 2, ' ');
        out += s;
        out += '\n';
        clauses++;
    }
    // The limit is tested before each clause, not inside it, so a nested clause may carry the
    // count somewhat past 400. Once the limit is reached a block comes out empty, and the code
    // around it must still be valid REXX then.
    void block(int indent, int depth, int n) {
        for (int i = 0; i < n && clauses < 400; i++) clause(indent, depth);
    }
    // Cases 0 to 15 do not nest further clauses in the program, and at depth 0 the draw is held to
    // them, which ends the recursion. A new nesting case must therefore be numbered 16 or above,
    // and 35 raised with it. Draw 29 has no case of its own and takes the default.
    void clause(int indent, int depth) {
        unsigned k = pick(r, depth > 0 ? 35 : 16);
        switch (k) {
        case 0: case 1: case 2: line(indent, std::string(oneOf(r, kVars)) + " = " + expr(3)); break;
        case 3: line(indent, "say " + expr(3)); break;
        case 4: line(indent, "parse " + std::string(chance(r, 50) ? "value " + expr(2) + " with" :
                                                    chance(r, 50) ? "var a" : "arg") + templ()); break;
        case 5: {
            const char *what = oneOf(r, (const char *const[]){"digits", "fuzz", "form"});
            if (!std::strcmp(what, "form")) line(indent, chance(r, 50) ? "numeric form engineering" : "numeric form");
            else {
                static const char *const v[] = {"1", "2", "5", "9", "20", "50", "100", "0", "-1", "1000",
                                                "999999999", "'x'", "a", ""};
                line(indent, std::string("numeric ") + what + " " + oneOf(r, v));
            }
            break;
        }
        case 6: line(indent, std::string(chance(r, 50) ? "signal on " : "call on ") + oneOf(r, kConditions) +
                                 (chance(r, 50) ? " name h" + std::to_string((int)pick(r, 3)) : "")); break;
        case 7: line(indent, std::string(chance(r, 50) ? "push " : "queue ") + expr(2)); break;
        case 8: line(indent, chance(r, 50) ? "pull w" : "parse pull w"); break;
        case 9: line(indent, "drop " + std::string(oneOf(r, kVars))); break;
        case 10: line(indent, "call " + std::string(chance(r, 30) ? "fn" : chance(r, 50) ? "rec" : oneOf(r, kBuiltins)) +
                                  " " + expr(2) + ", " + expr(1)); break;
        case 11: line(indent, "interpret " + quoted(smallClause())); break;
        case 12: line(indent, std::string(chance(r, 50) ? "address fuzz " : "") + expr(2)); break;
        case 13: line(indent, std::string("trace ") + oneOf(r, (const char *const[]){"r", "i", "o", "n", "a", "c",
                                                                                 "e", "l", "f", "s", "-5", "+5", "0"})); break;
        case 14: line(indent, chance(r, 50) ? "nop" : "signal off " + std::string(oneOf(r, kConditions))); break;
        case 15: if (loopDepth) line(indent, chance(r, 50) ? "leave" : "iterate"); else line(indent, "nop"); break;
        case 16: case 17: case 18: {
            line(indent, "if " + expr(2) + " then");
            if (chance(r, 60)) { line(indent + 1, "do"); block(indent + 2, depth - 1, 1 + pick(r, 3)); line(indent + 1, "end"); }
            else clause(indent + 1, depth - 1);
            if (chance(r, 50)) { line(indent, "else"); clause(indent + 1, depth - 1); }
            break;
        }
        case 19: case 20: case 21: {
            std::string head;
            switch (pick(r, 6)) {
            case 0: head = "do " + std::to_string((int)pick(r, 5)); break;
            case 1: head = "do i = 1 to " + std::to_string((int)pick(r, 6)); break;
            case 2: head = "do j = 5 to 1 by -1"; break;
            case 3: head = "do k = 1 by 0.5 for 3"; break;
            case 4: head = "do while n < 3 + m; m = m + 1"; break;
            default: head = "do forever"; break;
            }
            std::string guard;
            // The WHILE head drawn above serves as a marker: it is replaced by a loop on m, with n
            // and m set to 0 on a line before it. The matching increment goes after the body,
            // where the same head text is tested again, so both places must use the identical
            // string.
            if (head.find("while") != std::string::npos) { line(indent, "n = 0; m = 0"); head = "do while m < 4"; }
            line(indent, head);
            loopDepth++;
            // The guard comes before the body so that an ITERATE in the body cannot skip it.
            // Starting from g = 0 the body runs for g = 1, 2 and 3, and the loop leaves at 4. No
            // loop resets g, so a later endless loop in the same scope may leave on its first
            // pass.
            if (head == "do forever") line(indent + 1, "g = g + 1; if g > 3 then leave");
            block(indent + 1, depth - 1, 1 + pick(r, 3));
            if (head == "do while m < 4") line(indent + 1, "m = m + 1");
            loopDepth--;
            line(indent, "end");
            break;
        }
        case 22: case 23: {
            line(indent, "select");
            unsigned n = 1 + pick(r, 3);
            for (unsigned i = 0; i < n; i++) { line(indent + 1, "when " + expr(2) + " then"); clause(indent + 2, depth - 1); }
            if (chance(r, 70)) { line(indent + 1, "otherwise"); block(indent + 2, depth - 1, pick(r, 3)); }
            line(indent, "end");
            break;
        }
        // The argument runs from 0 to 129, and rec calls itself once for each unit, so this sets
        // the depth of nested internal calls.
        case 24: line(indent, "res = rec(" + std::to_string((int)pick(r, 130)) + ")"); break;
        case 25: line(indent, "interpret " + quoted("do 1; " + smallClause() + "; end")); break;
        case 26: line(indent, "x = copies(" + expr(1) + ", " + oneOf(r, (const char *const[]){"10", "1000", "100000", "-1", "a"}) + ")"); break;
        case 27: line(indent, "signal h" + std::to_string((int)pick(r, 3))); break;
        case 28: line(indent, "call fn " + expr(2)); break;
        case 30: case 31: bigStem(indent); break;
        case 32: bigNumeric(indent); break;
        case 33: {
            // Recursion depths around 100 and far above it, combined with a second argument from 0
            // to 4 that picks the way deep returns.
            static const char *const d[] = {"5", "60", "99", "100", "101", "300", "2000", "100000"};
            line(indent, std::string("res = deep(") + oneOf(r, d) + ", " + std::to_string((int)pick(r, 5)) + ")");
            break;
        }
        case 34: if (ext || chance(r, 10)) line(indent, extClause()); else line(indent, "say " + extCall(2)); break;
        default: line(indent, "say " + call(2)); break;
        }
    }
    // Uses a fresh Gen on the same random stream, so the fragment has its own text and a loopDepth
    // of 0. A LEAVE inside INTERPRET cannot act on a loop outside the interpreted text, hence the
    // outer depth must not be passed on. Trailing line ends are removed so that quoted does not
    // turn them into empty clauses.
    std::string smallClause() {
        Gen g(r);
        g.ext = ext;
        g.clause(0, 1);
        std::string s = g.out;
        while (!s.empty() && s.back() == '\n') s.pop_back();
        return s;
    }
    // The random part is a main block and the body of fn; the rest is fixed, so that calls, SIGNAL
    // targets and condition traps find their labels. Both parts share the limit on clauses, so a
    // long main block can leave fn with no generated body.
    std::string program() {
        line(0, "/* generated */");
        if (ext) line(0, chance(r, 90) ? "options 'EXTENDED'" : "options 'extended' 'x'");
        // Gives the generated code usable starting values. The loop guards rely on g and m being
        // numbers, as g + 1 on a variable never set is a syntax error.
        line(0, "g = 0; n = 0; m = 0; i = 1; j = 2; a = 'a b c'; b = 3; s. = 0");
        block(0, 3, 3 + pick(r, 12));
        // Keeps the main block from running on into the handler labels below.
        line(0, "exit 0");
        line(0, "h0: say 'h0' condition('C') rc sigl; exit 1");
        line(0, "h1: say 'h1' condition('D'); return");
        line(0, "h2: nop");
        line(0, "syntax: say 'syntax' rc errortext(rc); exit rc");
        line(0, "error: return");
        line(0, "failure: return");
        line(0, "novalue: say 'novalue' condition('D'); exit 2");
        line(0, "notready: return");
        // The halt label must end the program. Were it to return to the loop or fall through, a
        // trapped halt from the watchdog would not stop a running program.
        line(0, "halt: exit 4");
        line(0, "fn: procedure expose s. a");
        line(0, "  parse arg p1, p2");
        block(1, 2, 1 + pick(r, 3));
        line(0, "  return p1");
        // Returns the number it was given through that many nested calls: rec(3) is 3. Values that
        // are not whole numbers, or not above zero, give 0 at once.
        line(0, "rec: procedure");
        line(0, "  parse arg d");
        line(0, "  if datatype(d, 'W') then if d > 0 then return rec(d - 1) + 1");
        line(0, "  return 0");
        // RETURN from inside DO, SELECT and INTERPRET at every level.
        line(0, "deep: procedure expose s.");
        line(0, "  parse arg d, how");
        line(0, "  if d <= 0 then return 0");
        line(0, "  select");
        line(0, "    when how = 1 then do i = 1 to 3; if i = 2 then return deep(d - 1, how) + 1; end");
        line(0, "    when how = 2 then interpret 'return deep(d - 1, how) + 1'");
        // An even d returns from inside DO and SELECT and adds 1, while an odd d returns from
        // inside a further INTERPRET and adds 2. So deep(5, 3) is 2 + 1 + 2 + 1 + 2 = 8.
        line(0, "    when how = 3 then do forever; select; when d // 2 = 0 then return deep(d - 1, how) + 1;"
                " otherwise interpret 'do 1; return deep(d - 1, how) + 2; end'; end; end");
        // The CALL form passes its value back through RESULT. Each level has its own d, while the
        // stem s. is shared, so s.d still holds this level's number after the call: deep(3, 4) is
        // 3 + 2 + 1 = 6.
        line(0, "    when how = 4 then do; s.d = d; call deep d - 1, how; return result + s.d; end");
        line(0, "    otherwise nop");
        line(0, "  end");
        line(0, "  return deep(d - 1, how) + 1");
        line(0, "stemp: procedure expose s.");
        line(0, "  parse arg k");
        // The step keeps the loop to a handful of passes for large k: for k = 100 it is 14 and i
        // takes the values 1, 15 and so on to 99. For k below 7 the division gives 0, and max
        // raises it to 1, since a step of 0 would never end.
        line(0, "  if datatype(k, 'W') then if k > 0 & k < 100000 then do i = 1 to k by max(1, k % 7); s.i = s.i + 1; end");
        // For k = 1 the DROP removes the tail that was just set, so the RETURN below reads an
        // unset element.
        line(0, "  s.k = k; drop s.1");
        line(0, "  return s.k");
        return out;
    }
};

// Tokens for soup: REXX fragments and odd bytes.
const char *const kSoup[] = {
    "do", "end", "if", "then", "else", "select", "when", "otherwise", "say", "call", "signal", "return", "exit",
    "interpret", "parse", "var", "value", "with", "arg", "pull", "push", "queue", "numeric", "digits", "fuzz",
    "form", "procedure", "expose", "drop", "address", "trace", "nop", "leave", "iterate", "forever", "to", "by",
    "for", "while", "until", "on", "off", "name", "upper", "source", "version", "linein", "external",
    ";", "\n", ",", "(", ")", "=", "+", "-", "*", "/", "%", "//", "**", "||", "\\", "&", "|", "&&", "<", ">",
    ":", ".", "'", "\"", "/*", "*/", "'abc'", "'41'x", "'01'b", "x", "y.", "y.z", "1", "0", "1e5", "9999999999",
    "label:", "rec", "fn", "abs", "substr", "copies", "'", " ", "\t", "\x01", "\xff", "\x0e", "\x0f", "#", "@",
    "$", "!", "?", "_", "syntax", "novalue", "error", "halt", "result", "rc", "sigl", "scan", "'SAY 1'"};

// Joins 5 to 204 fragments. Three times in ten no blank follows, so neighbouring fragments can
// fuse into new tokens, such as an operator made of two or a name running into a quote.
std::string soup(Rng &r) {
    std::string s;
    unsigned n = 5 + pick(r, 200);
    for (unsigned i = 0; i < n; i++) {
        s += oneOf(r, kSoup);
        if (chance(r, 70)) s += ' ';
    }
    return s;
}

// A final line end yields an empty last element: "a\nb\n" gives "a", "b" and "". Empty input gives
// one empty line, so the result is never empty.
std::vector<std::string> splitLines(const std::string &s) {
    std::vector<std::string> v;
    size_t p = 0;
    while (p <= s.size()) {
        size_t e = s.find('\n', p);
        if (e == std::string::npos) { v.push_back(s.substr(p)); break; }
        v.push_back(s.substr(p, e - p));
        p = e + 1;
    }
    return v;
}

std::string joinLines(const std::vector<std::string> &v) {
    std::string s;
    for (auto &l : v) { s += l; s += '\n'; }
    return s;
}

// Applies one to four edits at random lines, stopping early if the deletions leave none. The
// corpus must hold at least one program, because the splice draws an index modulo its size. With
// no real corpus the caller passes a list with the base program itself.
std::string mutate(Rng &r, const std::string &base, const std::vector<std::string> &corpus) {
    std::vector<std::string> lines = splitLines(base);
    unsigned changes = 1 + pick(r, 4);
    for (unsigned c = 0; c < changes && !lines.empty(); c++) {
        size_t at = pick(r, (unsigned)lines.size());
        switch (pick(r, 9)) {
        case 0: lines.erase(lines.begin() + (long)at); break;
        case 1: lines.insert(lines.begin() + (long)at, lines[pick(r, (unsigned)lines.size())]); break;
        case 2: std::swap(lines[at], lines[pick(r, (unsigned)lines.size())]); break;
        case 3: { Gen g(r); g.clause(0, 2); lines.insert(lines.begin() + (long)at, g.out); break; }
        // The replacement starts at a random position and ends at the next delimiter, so often
        // just the tail of a word goes: position 5 in "say abc" keeps "say a" and puts the
        // fragment after it. On a delimiter the range is empty and the fragment is inserted.
        case 4: {  // replace a word of the line
            std::string &l = lines[at];
            if (l.empty()) break;
            size_t p = pick(r, (unsigned)l.size());
            size_t e = l.find_first_of(" (),;", p);
            l.replace(p, (e == std::string::npos ? l.size() : e) - p, oneOf(r, kSoup));
            break;
        }
        case 5: {  // flip bytes
            std::string &l = lines[at];
            if (l.empty()) break;
            l[pick(r, (unsigned)l.size())] = (char)pick(r, 256);
            break;
        }
        case 6: {  // splice a line from another program
            const std::string &other = corpus[pick(r, (unsigned)corpus.size())];
            auto ol = splitLines(other);
            if (!ol.empty()) lines.insert(lines.begin() + (long)at, ol[pick(r, (unsigned)ol.size())]);
            break;
        }
        // Since at is a valid index, at + 1 is at most the present size, so this shortens the
        // program or leaves it as it is. The chosen line becomes the last one.
        case 7: lines.resize(at + 1); break;  // truncate
        default: lines[at] = "interpret " + Gen::quoted(lines[at]); break;
        }
    }
    return joinLines(lines);
}

// "CALL ON HALT" (any case and blanks) becomes "SIGNAL ON HALT".
std::string callOnHaltToSignal(const std::string &s) {
    // Returns the length of the word when it stands at p in any case, and 0 otherwise. A following
    // letter, digit, dot or underscore means that it is part of a longer name, so "halted" does
    // not match "halt".
    auto word = [&](size_t p, const char *w) {
        size_t n = std::strlen(w);
        if (p + n > s.size() || strncasecmp(s.c_str() + p, w, n) != 0) return (size_t)0;
        if (p + n < s.size() && (std::isalnum((unsigned char)s[p + n]) || s[p + n] == '.' || s[p + n] == '_'))
            return (size_t)0;
        return n;
    };
    auto blanks = [&](size_t p) { while (p < s.size() && (s[p] == ' ' || s[p] == '\t')) p++; return p; };
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
        bool start = i == 0 || !(std::isalnum((unsigned char)s[i - 1]) || s[i - 1] == '.' || s[i - 1] == '_');
        size_t n = start ? word(i, "call") : 0;
        if (n) {
            size_t p = blanks(i + n);
            size_t m = p > i + n ? word(p, "on") : 0;
            size_t q = m ? blanks(p + m) : 0;
            // At least one blank is required between the words. Only "call" is replaced; i moves
            // over its length less one, and the loop's own step covers the last letter, so "call
            // on halt name h1" becomes "signal on halt name h1". Quotes are not considered, so
            // text inside INTERPRET strings is changed as well.
            if (m && q > p + m && word(q, "halt")) {
                out += "signal";
                i += n - 1;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// Keep generated programs inside the scratch directory and away from code
// loading: drop '/' from literal strings and neutralise DIRECTORY and
// RXFUNCADD, which would change the directory or load arbitrary libraries.
std::string scrub(std::string s) {
    // Slashes are changed only inside quotes, because outside them they are division and comment
    // marks. Changes are made in place while scanning: 'a/../b' becomes 'a__._b', where the second
    // dot stays since no dot follows it. A doubled quote closes and reopens the literal, which
    // leaves the state right.
    bool inQuote = false;
    char q = 0;
    for (size_t i = 0; i < s.size(); i++) {
        char c = s[i];
        if (inQuote) {
            if (c == q) inQuote = false;
            else if (c == '/' || c == '~') s[i] = '_';
            else if (c == '.' && i + 1 < s.size() && s[i + 1] == '.') s[i] = '_';
        } else if (c == '\'' || c == '"') {
            inQuote = true;
            q = c;
        }
    }
    // A halt trapped by CALL ON HALT lets a looping program go on, so the
    // watchdog could not stop it: such traps become SIGNAL ON HALT.
    s = callOnHaltToSignal(s);
    // This copy is used to search without regard to case, and its offsets are applied to s. It
    // must be taken after the HALT rewrite, which changes the length of the text.
    std::string upper = s;
    for (auto &c : upper) c = (char)std::toupper((unsigned char)c);
    // LINEIN('QUEUE:') on an empty queue waits for another process to add
    // a line, as designed, and a halt does not end that wait.
    for (const char *bad : {"DIRECTORY", "RXFUNCADD", "COMSPEC", "QUEUE:"}) {
        size_t p = 0, n = std::strlen(bad);
        while ((p = upper.find(bad, p)) != std::string::npos) {
            // One letter is overwritten, so DIRECTORY becomes ZIRECTORY. The length stays the
            // same, which keeps the offsets of both strings in step for the following searches.
            s[p] = 'Z';
            upper[p] = 'Z';
            p += n;
        }
    }
    return s;
}

// The generator is seeded from the seed and the index together, so program N can be rebuilt
// without making the ones before it. The result also depends on the contents and order of the
// corpus, so a rerun needs the same one.
std::string programFor(uint64_t seed, long index, const std::vector<std::string> &corpus) {
    Rng r(seed * 0x9E3779B97F4A7C15ull + (uint64_t)index);
    // Half of the programs come from the grammar, four in ten are mutated corpus programs and one
    // in ten is soup. Without a corpus all of them come from the grammar.
    unsigned kind = pick(r, 10);
    std::string p;
    if (kind < 5 || corpus.empty()) {
        Gen g(r);
        g.ext = chance(r, 25);
        p = g.program();
        if (!corpus.empty() && chance(r, 20)) p = mutate(r, p, corpus);
        else if (chance(r, 20)) { std::vector<std::string> none{p}; p = mutate(r, p, none); }
    } else if (kind < 9) {
        p = mutate(r, corpus[pick(r, (unsigned)corpus.size())], corpus);
    } else {
        p = soup(r);
    }
    // Some mutated programs and soup run in the extended dialect too.
    if (kind >= 5 && !corpus.empty() && chance(r, 15)) p = "options 'EXTENDED'\n" + p;
    // The scrub comes last because mutation and soup can put together a name or path that no
    // single table entry holds.
    return scrub(p);
}

// ------------------------------------------------------------------------
// Running
// ------------------------------------------------------------------------

void writeFile(const std::string &path, const char *data, size_t n);

// Stands in for the command environment. The return code is a one-character string, '1' for a
// command starting with "fail" or "err" and '0' otherwise, written into the buffer passed in when
// it has room for one byte. Other exit codes are handed back as not handled.
int32_t commandExit(int32_t code, int32_t sub, PEXIT parm) {
    if (code != RXCMD) return RXEXIT_NOT_HANDLED;
    auto *p = (RXCMDHST_PARM *)parm;
    // Commands whose text starts with "fail" or "err" raise those conditions.
    const char *t = p->rxcmd_command.strptr ? p->rxcmd_command.strptr : "";
    bool fail = !strncasecmp(t, "fail", 4), err = !strncasecmp(t, "err", 3);
    p->rxcmd_flags.rxfcfail = fail;
    p->rxcmd_flags.rxfcerr = err;
    if (p->rxcmd_retc.strptr && p->rxcmd_retc.strlength >= 1) {
        p->rxcmd_retc.strptr[0] = fail || err ? '1' : '0';
        p->rxcmd_retc.strlength = 1;
    }
    return RXEXIT_HANDLED;
}

// Lives in memory shared by the supervisor and its workers, so its contents outlast a worker that
// dies. The supervisor resets index, hang and done before each worker, while ended adds up over
// the whole run. For a failed program, text and length hold exactly what was run.
struct Shared {
    std::atomic<long> index;     // program being run, -1 between programs
    std::atomic<int> hang;       // the watchdog saw a hang
    std::atomic<long> done;      // programs finished
    std::atomic<long> ended[101];  // programs ended by error n (0: ran to the end)
    uint32_t length;
    char text[1 << 20];
};

// Index of the program now inside runOne, or -1. The watchdog takes a change of this value as the
// start of a new time span, so it has to be set right before a run and put back right after it.
std::atomic<long> gRunning{-1};
std::atomic<bool> gStop{false};

// Polls every 5 ms. With the defaults the first halt is sent at 2000 ms, further ones follow at
// least 500 ms apart, and the process aborts at 20000 ms. If a short gap between programs falls
// between two polls, the new index still differs from the old one and restarts the clock.
void watchdog(int haltMs, int hangMs, Shared *sh, int32_t tid) {
    long seen = -1;
    auto since = std::chrono::steady_clock::now();
    long nextHalt = haltMs;
    while (!gStop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        long now = gRunning.load();
        auto t = std::chrono::steady_clock::now();
        if (now != seen) { seen = now; since = t; nextHalt = haltMs; continue; }
        if (now < 0) continue;
        long ms = (long)std::chrono::duration_cast<std::chrono::milliseconds>(t - since).count();
        // Halted again and again: a program may trap a halt (SIGNAL ON HALT)
        // and go on; only one that outlasts all of them hangs.
        if (ms >= nextHalt) { RexxSetHalt((int32_t)getpid(), tid); nextHalt = ms + 500; }
        // The flag goes into shared memory before the abort; it is how the supervisor tells a hang
        // from a crash, since both end in a failed worker.
        if (ms >= hangMs) {
            sh->hang = 1;
            std::fprintf(stderr, "\nnrexx_fuzz: program %ld still running %d ms after it was halted\n", now,
                         hangMs - haltMs);
            std::fflush(stderr);
            abort();
        }
    }
}

// The source goes in through instore[0]. The second slot starts empty, and whatever the
// interpreter leaves there is released with RexxFreeMemory, like the result string, whose null
// pointer asks RexxStart to allocate it. The return value is 0 or the negated number of the error
// that ended the program.
int32_t runOne(const std::string &text) {
    RXSTRING instore[2];
    MAKERXSTRING(instore[0], text.data(), text.size());
    MAKERXSTRING(instore[1], nullptr, 0);
    RXSYSEXIT exits[2] = {{"FUZZCMD", RXCMD}, {nullptr, RXENDLST}};
    RXSTRING result{0, nullptr};
    int16_t retc = 0;
    char arg[] = "fuzz arg";
    RXSTRING argv[1];
    MAKERXSTRING(argv[0], arg, sizeof arg - 1);
    int32_t rc = RexxStart(1, argv, "FUZZ.REXX", instore, "FUZZ", RXCOMMAND, exits, &retc, &result);
    if (result.strptr) RexxFreeMemory(result.strptr);
    if (instore[1].strptr) RexxFreeMemory(instore[1].strptr);
    return rc;
}

// Runs in the child after the fork. Program input and output go to /dev/null, while error output
// goes to a file that the supervisor reads once the worker is dead. The exit handler must be
// registered before the first runOne, which refers to it by name.
void workerSetup(const std::string &errPath) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    close(null);
    int err = open(errPath.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    dup2(err, 2);
    close(err);
    RexxRegisterExitExe("FUZZCMD", commandExit, nullptr);
}

// Deletes whatever is not a directory in the current directory, so it may be called only after
// main has changed to the scratch directory. lstat looks at a symbolic link itself, so the link is
// removed and not judged by its target.
void clearScratch() {
    DIR *d = opendir(".");
    if (!d) return;
    while (dirent *e = readdir(d)) {
        struct stat st;
        if (lstat(e->d_name, &st) == 0 && !S_ISDIR(st.st_mode)) unlink(e->d_name);
    }
    closedir(d);
}

// Does not return to the supervisor's loop: it leaves through exit, or dies with the program it
// runs. Programs run on this thread, and its id goes to the watchdog because halts are addressed
// to one thread.
[[noreturn]] void worker(const Options &o, const std::vector<std::string> &corpus, Shared *sh, long from,
                         std::chrono::steady_clock::time_point deadline) {
    workerSetup(o.out + "/worker.err");
    int32_t tid = (int32_t)syscall(SYS_gettid);
    std::thread dog(watchdog, o.haltMs, o.hangMs, sh, tid);
    for (long i = from; i < o.count; i++) {
        if (o.seconds > 0 && std::chrono::steady_clock::now() > deadline) break;
        // Files left by earlier programs (they may be called as external
        // routines) are cleared every 100 programs, so a failure at program
        // N is replayed by running from N - N % 100.
        if (i == from || i % 100 == 0) clearScratch();
        std::string p = programFor(o.seed, i, corpus);
        // The text is cut before it is run, so the copy in shared memory and the program executed
        // stay identical even when a program is too large for the buffer.
        if (p.size() >= sizeof sh->text) p.resize(sizeof sh->text - 1);
        std::memcpy(sh->text, p.data(), p.size());
        sh->length = (uint32_t)p.size();
        // The index is stored after text and length. A worker dying earlier in the loop's first
        // pass therefore still shows -1, and the supervisor does not save a half-copied program
        // under the new number.
        sh->index = i;
        // Each program's error output replaces the previous one's.
        ftruncate(2, 0);
        // Truncating does not move the file offset. Without the seek the next message would land
        // at the old position and leave a run of zero bytes before it.
        lseek(2, 0, SEEK_SET);
        gRunning = i;
        int32_t rc = runOne(p);
        gRunning = -1;
        // Errors come back negated, so -49 is counted in ended[49] and 0 in ended[0]. Results
        // outside 0 to -100 are not counted, which keeps the index within the array.
        if (rc <= 0 && rc >= -100) sh->ended[-rc]++;
        // Programs that end with the chosen error (49, the interpreter's own
        // failure, with --keep49) are kept for a look.
        if (o.keepError && rc == -o.keepError)
            writeFile(o.out + "/err" + std::to_string(o.keepError) + "-" + std::to_string(o.seed) + "-" + std::to_string(i) + ".rexx", p.data(), p.size());
        RexxResetTrace((int32_t)getpid(), tid);
        sh->done++;
    }
    // From here on a failure belongs to no program. The supervisor sees -1 and files it as a
    // failure at exit.
    sh->index = -1;
    // The watchdog is stopped and joined first, so that it is not still running while exit tears
    // down static objects and the leak check looks at memory.
    gStop = true;
    dog.join();
    std::fflush(nullptr);
    exit(0);  // leak checking runs here
}

// Walks subdirectories as well and appends the contents of files ending in .rexx. Entries that
// cannot be opened or examined are skipped. The order is that of readdir, and programFor picks
// corpus programs by position in this list.
void readCorpus(const std::string &dir, std::vector<std::string> &out) {
    DIR *d = opendir(dir.c_str());
    if (!d) return;
    while (dirent *e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        std::string path = dir + "/" + name;
        struct stat st;
        if (stat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) { readCorpus(path, out); continue; }
        if (name.size() < 5 || name.compare(name.size() - 5, 5, ".rexx") != 0) continue;
        FILE *f = std::fopen(path.c_str(), "rb");
        if (!f) continue;
        std::string s;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
        std::fclose(f);
        out.push_back(s);
    }
    closedir(d);
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string readFile(const std::string &path) {
    std::string s;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return s;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
    return s;
}

void writeFile(const std::string &path, const char *data, size_t n) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(data, 1, n, f);
    std::fclose(f);
}

bool parseArgs(int argc, char **argv, Options &o) {
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        // Steps over the value it returns. An option at the end of the line without its value gets
        // an empty string, which the number conversions read as 0.
        auto next = [&]() -> const char * { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--seed") o.seed = std::strtoull(next(), nullptr, 10);
        else if (a == "--count") o.count = std::atol(next());
        else if (a == "--from") o.from = std::atol(next());
        else if (a == "--seconds") o.seconds = std::atof(next());
        else if (a == "--corpus") o.corpus = next();
        else if (a == "--out") o.out = next();
        else if (a == "--halt-ms") o.haltMs = std::atoi(next());
        else if (a == "--hang-ms") o.hangMs = std::atoi(next());
        else if (a == "--replay") o.replay = next();
        else if (a == "--keep49") o.keepError = 49;
        else if (a == "--keep-error") o.keepError = std::atoi(next());
        else if (a == "--print") o.print = std::atol(next());
        else { std::fprintf(stderr, "nrexx_fuzz: unknown option %s\n", a.c_str()); return false; }
    }
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    Options o;
    if (!parseArgs(argc, argv, o)) return 2;
    std::vector<std::string> corpus;
    if (!o.corpus.empty()) readCorpus(o.corpus, corpus);
    // Printing comes before any directory is made or process started, so it has no side effects.
    // The text shown has been through scrub, as it would be for a run.
    if (o.print >= 0) {
        std::string p = programFor(o.seed, o.print, corpus);
        std::fwrite(p.data(), 1, p.size(), stdout);
        return 0;
    }
    // The file is run as it stands, in the current directory, with no second scrub; programs saved
    // by the supervisor were scrubbed before they were stored.
    if (!o.replay.empty()) {
        // Run one saved program in this process, output visible.
        std::string p = readFile(o.replay);
        RexxRegisterExitExe("FUZZCMD", commandExit, nullptr);
        int32_t tid = (int32_t)syscall(SYS_gettid);
        // Static because the structure holds a text buffer of a megabyte, which is a lot for a
        // stack. The watchdog needs it for its hang flag.
        static Shared replayShared;
        Shared *sh = &replayShared;
        std::thread dog(watchdog, o.haltMs, o.hangMs, sh, tid);
        // Any index that is not negative starts the watchdog's clock; a replayed program has no
        // number of its own.
        gRunning = 0;
        int32_t rc = runOne(p);
        gRunning = -1;
        gStop = true;
        dog.join();
        std::printf("\nnrexx_fuzz: RexxStart returned %d\n", rc);
        return 0;
    }
    mkdir(o.out.c_str(), 0755);
    char real[4096];
    // The path is made absolute before the chdir below, since a relative one would afterwards
    // point inside the scratch directory. This also catches a directory that could not be made, as
    // the result of mkdir is not tested.
    if (!realpath(o.out.c_str(), real)) { std::perror(o.out.c_str()); return 2; }
    o.out = real;
    std::string scratch = o.out + "/scratch";
    mkdir(scratch.c_str(), 0755);
    if (chdir(scratch.c_str()) != 0) { std::perror(scratch.c_str()); return 2; }
    // External routine searches look only in the scratch directory.
    setenv("PATH", scratch.c_str(), 1);
    setenv("REXX_PATH", scratch.c_str(), 1);
    setenv("COMSPEC", "/bin/true", 1);

    // The mapping is shared and made before the first fork, so workers write into the same pages
    // the supervisor reads. Anonymous memory starts zeroed, which gives the ended counters their
    // starting value.
    auto *sh = (Shared *)mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    auto start = std::chrono::steady_clock::now();
    auto deadline = start + std::chrono::milliseconds((long)(o.seconds * 1000));
    long next = o.from;
    int failures = 0;
    while (next < o.count) {
        // Set before the fork, so a worker that dies during its setup is not blamed on the program
        // of the worker before it.
        sh->index = -1;
        sh->hang = 0;
        sh->done = 0;
        // Buffered output would otherwise be copied into the child and written twice.
        std::fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) worker(o, corpus, sh, next, deadline);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        long failed = sh->index.load();
        bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        // A worker exits with 0 when it reached the last program or the deadline, so nothing is
        // left to run.
        if (clean) break;
        failures++;
        std::string err = readFile(o.out + "/worker.err");
        if (failed < 0) {
            // Failed after the last program: a leak report at exit.
            writeFile(o.out + "/exit.err", err.data(), err.size());
            std::fprintf(stderr, "nrexx_fuzz: worker failed at exit (status %d), see %s/exit.err\n", status,
                         o.out.c_str());
            break;
        }
        std::string base = o.out + "/fail-" + std::to_string(o.seed) + "-" + std::to_string(failed);
        writeFile(base + ".rexx", sh->text, sh->length);
        writeFile(base + ".err", err.data(), err.size());
        // The range printed starts at the last clearing of the scratch directory, so files left by
        // earlier programs exist again. For a failure at 357 it is --from 300 --count 358, the
        // count being an end index.
        std::fprintf(stderr, "nrexx_fuzz: program %ld %s (status %d): %s.rexx (again: --seed %llu --from %ld --count %ld)\n",
                     failed, sh->hang ? "hung" : "crashed", status, base.c_str(), (unsigned long long)o.seed,
                     failed - failed % 100, failed + 1);
        // The next worker starts after the failed program, so one bad program costs one restart
        // and cannot stall the run.
        next = failed + 1;
        if (o.seconds > 0 && std::chrono::steady_clock::now() > deadline) break;
    }
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    long total = 0;
    // Programs that crashed or hung never reached the counting step in the worker, so this total
    // leaves them out; they appear in the number of failures.
    for (int k = 0; k <= 100; k++) total += sh->ended[k];
    std::printf("nrexx_fuzz: %ld programs ran, %ld to the end; errors:", total, sh->ended[0].load());
    for (int k = 1; k <= 100; k++)
        if (sh->ended[k]) std::printf(" %d:%ld", k, sh->ended[k].load());
    std::printf("\n");
    std::printf("nrexx_fuzz: seed %llu, %.1f s, %d failure(s)\n", (unsigned long long)o.seed, secs, failures);
    return failures ? 1 : 0;
}
