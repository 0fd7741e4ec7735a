// Readable listing of a program image: the header, one line per cell with its
// index, code name and value (pool texts, targets and table rows resolved),
// then both pools.
#include "translate/image.h"
#include "builtins/table.h"
#include "host/system_functions.h"

namespace {

// Prints a program image as text so that a person can follow its cells and pools. A table filled
// at compile time from the code list gives names to cell codes, and a second classification says
// how a cell's value is to be read. The dump walks the cells in index order, resolves each value
// through a pool, a distance or a function table, and ends with the image's own two pools. It
// changes nothing in the image. Pool indexes and function rows are range-checked before use, but
// the walk itself relies on the cell count that the image gives.
struct CodeName { uint16_t code; const char *name; };

// The order of the entries is free, because NameTable files each name under its code. If one code
// stood here twice, the later name would win. A code left out is printed as "?".
const CodeName CODE_NAMES[] = {
    {KW_DO, "KW_DO"}, {KW_LEAVE, "KW_LEAVE"}, {KW_END, "KW_END"}, {KW_CALL, "KW_CALL"},
    {KW_RETURN, "KW_RETURN"}, {KW_PROCEDURE, "KW_PROCEDURE"}, {KW_IF, "KW_IF"}, {KW_ELSE, "KW_ELSE"},
    {KW_PARSE, "KW_PARSE"}, {KW_SAY, "KW_SAY"}, {KW_TRACE, "KW_TRACE"}, {KW_EXIT, "KW_EXIT"},
    {KW_DROP, "KW_DROP"}, {KW_PUSH, "KW_PUSH"}, {KW_PULL, "KW_PULL"}, {KW_QUEUE, "KW_QUEUE"},
    {KW_ITERATE, "KW_ITERATE"}, {KW_ARG, "KW_ARG"}, {KW_NOP, "KW_NOP"}, {KW_SELECT, "KW_SELECT"},
    {KW_WHEN, "KW_WHEN"}, {KW_OTHERWISE, "KW_OTHERWISE"}, {KW_SIGNAL, "KW_SIGNAL"},
    {KW_INTERPRET, "KW_INTERPRET"}, {KW_OPTIONS, "KW_OPTIONS"}, {KW_NUMERIC, "KW_NUMERIC"},
    {KW_ADDRESS, "KW_ADDRESS"}, {KW_VALUE, "KW_VALUE"}, {KW_VERSION, "KW_VERSION"},
    {KW_SOURCE, "KW_SOURCE"}, {KW_WITH, "KW_WITH"}, {KW_THEN, "KW_THEN"}, {KW_FOREVER, "KW_FOREVER"},
    {KW_EXPOSE, "KW_EXPOSE"}, {KW_TO, "KW_TO"}, {KW_BY, "KW_BY"}, {KW_VAR, "KW_VAR"},
    {KW_UPPER, "KW_UPPER"}, {KW_WHILE, "KW_WHILE"}, {KW_UNTIL, "KW_UNTIL"}, {KW_FOR, "KW_FOR"},
    {KW_LINEIN, "KW_LINEIN"}, {KW_ON, "KW_ON"}, {KW_OFF, "KW_OFF"}, {KW_SYNTAX, "KW_SYNTAX"},
    {KW_HALT, "KW_HALT"}, {KW_NOVALUE, "KW_NOVALUE"}, {KW_FAILURE, "KW_FAILURE"}, {KW_ERROR, "KW_ERROR"},
    {KW_DIGITS, "KW_DIGITS"}, {KW_FUZZ, "KW_FUZZ"}, {KW_FORM, "KW_FORM"}, {KW_SCIENTIFIC, "KW_SCIENTIFIC"},
    {KW_ENGINEERING, "KW_ENGINEERING"}, {KW_NAME, "KW_NAME"},
    {TK_FENCE, "TK_FENCE"}, {TK_CONCAT, "TK_CONCAT"}, {TK_BLANK_CONCAT, "TK_BLANK_CONCAT"},
    {TK_ABUT, "TK_ABUT"}, {TK_PLUS, "TK_PLUS"}, {TK_MINUS, "TK_MINUS"}, {TK_MULTIPLY, "TK_MULTIPLY"},
    {TK_INTDIV, "TK_INTDIV"}, {TK_REMAINDER, "TK_REMAINDER"}, {TK_STRICT_EQ, "TK_STRICT_EQ"},
    {TK_STRICT_NE, "TK_STRICT_NE"}, {TK_EQ, "TK_EQ"}, {TK_NE, "TK_NE"}, {TK_LT, "TK_LT"},
    {TK_LE, "TK_LE"}, {TK_GT, "TK_GT"}, {TK_GE, "TK_GE"}, {TK_OR, "TK_OR"}, {TK_AND, "TK_AND"},
    {TK_NOT, "TK_NOT"}, {TK_STRICT_GT, "TK_STRICT_GT"}, {TK_STRICT_LT, "TK_STRICT_LT"},
    {TK_STRICT_GE, "TK_STRICT_GE"}, {TK_STRICT_LE, "TK_STRICT_LE"}, {TK_XOR, "TK_XOR"},
    {TK_DIVIDE, "TK_DIVIDE"}, {TK_POWER, "TK_POWER"}, {TK_LPAREN, "TK_LPAREN"}, {TK_STEM, "TK_STEM"},
    {TK_STEM_BYNAME, "TK_STEM_BYNAME"}, {TK_SYMBOL, "TK_SYMBOL"}, {TK_SYMBOL_BYNAME, "TK_SYMBOL_BYNAME"},
    {TK_COMPOUND, "TK_COMPOUND"}, {TK_COMPOUND_BYNAME, "TK_COMPOUND_BYNAME"}, {TK_NUMBER, "TK_NUMBER"},
    {TK_NUMBER_BYNAME, "TK_NUMBER_BYNAME"}, {TK_CONSTANT, "TK_CONSTANT"},
    {TK_CONSTANT_BYNAME, "TK_CONSTANT_BYNAME"}, {TK_PERIOD, "TK_PERIOD"}, {TK_INVALID, "TK_INVALID"},
    {TK_INVALID_BYNAME, "TK_INVALID_BYNAME"}, {TK_STRING, "TK_STRING"}, {TK_STRING_BYNAME, "TK_STRING_BYNAME"},
    {TK_HEXSTRING, "TK_HEXSTRING"}, {TK_HEXSTRING_BYNAME, "TK_HEXSTRING_BYNAME"},
    {TK_BINSTRING, "TK_BINSTRING"}, {TK_BINSTRING_BYNAME, "TK_BINSTRING_BYNAME"},
    {TK_CALL_SYMBOL, "TK_CALL_SYMBOL"}, {TK_CALL_STRING, "TK_CALL_STRING"},
    {TK_TAIL_CONST, "TK_TAIL_CONST"}, {TK_TAIL_CONST_BYNAME, "TK_TAIL_CONST_BYNAME"},
    {TK_TAIL_VAR, "TK_TAIL_VAR"}, {TK_TAIL_VAR_BYNAME, "TK_TAIL_VAR_BYNAME"}, {TK_RPAREN, "TK_RPAREN"},
    {TK_COLON, "TK_COLON"}, {TK_EOC, "TK_EOC"}, {TK_COMMA, "TK_COMMA"},
    {CL_ASSIGN, "CL_ASSIGN"}, {CL_COMMAND, "CL_COMMAND"}, {CL_LABEL, "CL_LABEL"}, {CL_JUMP, "CL_JUMP"},
    {CL_DO_FOREVER, "CL_DO_FOREVER"}, {CL_DO_WHILE, "CL_DO_WHILE"}, {CL_DO_UNTIL, "CL_DO_UNTIL"},
    {CL_DO_CONTROLLED, "CL_DO_CONTROLLED"}, {CL_DO_COUNT, "CL_DO_COUNT"}, {CL_DO_SIMPLE, "CL_DO_SIMPLE"},
    {TK_ERROR, "TK_ERROR"}, {CL_PARSE_UPPER, "CL_PARSE_UPPER"}, {CL_SIGNAL_ON, "CL_SIGNAL_ON"},
    {CL_SIGNAL_OFF, "CL_SIGNAL_OFF"}, {CL_SIGNAL_VALUE, "CL_SIGNAL_VALUE"}, {CL_SIGNAL_EXPR, "CL_SIGNAL_EXPR"},
    {CL_SIGNAL, "CL_SIGNAL"}, {CL_TRACE_SETTING, "CL_TRACE_SETTING"}, {CL_TRACE_EXPR, "CL_TRACE_EXPR"},
    {CL_TRACE_VALUE, "CL_TRACE_VALUE"}, {CL_EOF, "CL_EOF"}, {TK_COND_END, "TK_COND_END"},
    {CL_DIGITS_DEFAULT, "CL_DIGITS_DEFAULT"}, {CL_DIGITS, "CL_DIGITS"}, {CL_FUZZ_DEFAULT, "CL_FUZZ_DEFAULT"},
    {CL_FUZZ, "CL_FUZZ"}, {CL_FORM_DEFAULT, "CL_FORM_DEFAULT"}, {CL_FORM_SCIENTIFIC, "CL_FORM_SCIENTIFIC"},
    {CL_FORM_ENGINEERING, "CL_FORM_ENGINEERING"}, {CL_FORM_VALUE, "CL_FORM_VALUE"},
    {CL_FORM_EXPR, "CL_FORM_EXPR"}, {CL_ADDRESS_SWAP, "CL_ADDRESS_SWAP"}, {CL_ADDRESS_VALUE, "CL_ADDRESS_VALUE"},
    {CL_ADDRESS_COMMAND, "CL_ADDRESS_COMMAND"}, {CL_ADDRESS_SET, "CL_ADDRESS_SET"},
    {CL_ADDRESS_EXPR, "CL_ADDRESS_EXPR"}, {CL_END_NAMED, "CL_END_NAMED"}, {CL_CALL, "CL_CALL"},
    {CL_CALL_ON, "CL_CALL_ON"}, {CL_CALL_OFF, "CL_CALL_OFF"}, {CELL_LINK, "CELL_LINK"},
    {TK_LABEL_LINK, "TK_LABEL_LINK"}, {REF_CALL_SYMBOL, "REF_CALL_SYMBOL"}, {REF_CALL_STRING, "REF_CALL_STRING"},
    {REF_SIGNAL_SYMBOL, "REF_SIGNAL_SYMBOL"}, {REF_SIGNAL_STRING, "REF_SIGNAL_STRING"},
    {REF_NOT_FOUND, "REF_NOT_FOUND"}, {REF_LABEL, "REF_LABEL"}, {REF_BUILTIN, "REF_BUILTIN"},
    {REF_SYSTEM_BUILTIN, "REF_SYSTEM_BUILTIN"}, {REF_EXTERNAL, "REF_EXTERNAL"}, {CL_ERROR, "CL_ERROR"},
    {CL_THEN_END, "CL_THEN_END"}, {CL_ELSE_END, "CL_ELSE_END"},
    {CL_PARSE_LOWER, "CL_PARSE_LOWER"}, {CL_PARSE_CASELESS, "CL_PARSE_CASELESS"},
    {CL_PARSE_UPPER_CASELESS, "CL_PARSE_UPPER_CASELESS"}, {CL_PARSE_LOWER_CASELESS, "CL_PARSE_LOWER_CASELESS"},
};

struct NameTable {
    // Slots without an entry stay null, which is what cellCodeName tests for.
    const char *names[CELL_CODE_LIMIT];
    constexpr NameTable() : names{} {
        // Runs during compilation, as nameTable is constexpr. An entry whose code reached
        // CELL_CODE_LIMIT would therefore stop the build instead of writing past the array.
        for (const CodeName &c : CODE_NAMES) names[c.code] = c.name;
    }
};
constexpr NameTable nameTable;

// Works by length, not by terminator, so a zero byte inside the text is shown as \x00 and does not
// end it.
void printText(FILE *out, const char *text, uint32_t length) {
    std::fputc('"', out);
    for (uint32_t i = 0; i < length; i++) {
        // Without the unsigned type, a byte such as 0xE9 could become a negative int and print as
        // \xFFFFFFE9.
        unsigned char c = (unsigned char)text[i];
        if (c == '"' || c == '\\') std::fprintf(out, "\\%c", c);
        else if (c >= 0x20 && c < 0x7F) std::fputc(c, out);
        else std::fprintf(out, "\\x%02X", c);
    }
    std::fputc('"', out);
}

void printPoolEntry(FILE *out, const uint8_t *pool, int32_t k) {
    // Pool entries count from 1. The null test must come first, since poolCount reads the pool; a
    // null pool arises when a secondary image is dumped without its program.
    if (!pool || k < 1 || k > poolCount(pool)) {
        std::fputs("?", out);
        return;
    }
    uint32_t len;
    const char *t = poolText(pool, k, &len);
    printText(out, t, len);
}

// LITERAL follows the pool chosen for the whole dump, which for a secondary image is the running
// program's. OWN_LITERAL stays with the literal pool of the image being dumped.
enum Target : uint8_t { NONE, LITERAL, VARIABLE, DISTANCE, OWN_LITERAL };

// NONE does not mean that the value is meaningless: label links and the REF_ codes are resolved
// separately by the second switch in dumpProgramImage.
Target targetOf(uint16_t code) {
    switch (code) {
    case TK_STEM: case TK_SYMBOL: case TK_TAIL_VAR:
        return VARIABLE;
    case TK_NUMBER: case TK_CONSTANT: case TK_PERIOD: case TK_INVALID: case TK_STRING:
    case TK_HEXSTRING: case TK_BINSTRING: case TK_TAIL_CONST:
        return LITERAL;
    case TK_STEM_BYNAME: case TK_SYMBOL_BYNAME: case TK_NUMBER_BYNAME: case TK_CONSTANT_BYNAME:
    case TK_INVALID_BYNAME: case TK_STRING_BYNAME: case TK_HEXSTRING_BYNAME: case TK_BINSTRING_BYNAME:
    case TK_TAIL_CONST_BYNAME: case TK_TAIL_VAR_BYNAME:
        return OWN_LITERAL;
    case CL_JUMP: case TK_COND_END:
        return DISTANCE;
    default:
        return NONE;
    }
}

void printPool(FILE *out, const char *title, const uint8_t *pool) {
    if (!pool) return;
    int32_t n = poolCount(pool);
    std::fprintf(out, "%s entries=%d size=%d\n", title, n, poolSize(pool));
    for (int32_t k = 1; k <= n; k++) {
        std::fprintf(out, "%6d ", k);
        printPoolEntry(out, pool, k);
        std::fputc('\n', out);
    }
}

}  // namespace

// The limit is tested before the table is indexed, and the result is never null, so it can go
// straight to a %s format.
const char *cellCodeName(uint16_t code) {
    const char *name = code < CELL_CODE_LIMIT ? nameTable.names[code] : nullptr;
    return name ? name : "?";
}

// program matters only for a secondary image. If it is null there, values that index its pools are
// shown as "?".
void dumpProgramImage(FILE *out, const ProgramImage *image, const ProgramImage *program) {
    const uint8_t *t = image->tokens;
    const int32_t n = imageCellCount(t);
    // The absent variable buffer is the only mark by which a secondary image is recognised here.
    const bool secondary = image->variables == nullptr;
    // In a secondary image the primary codes index the running program's pools.
    const uint8_t *lits = secondary ? (program ? program->literals : nullptr) : image->literals;
    const uint8_t *vars = secondary ? (program ? program->variables : nullptr) : image->variables;
    std::fprintf(out, "TokensImage cells=%d lines=%d firstLabel=%d\n", n, imageLineCount(t), imageFirstLabel(t));
    bool labelName = false;
    // Goes one past the count on purpose, to show the closing cell N + 1, which in a valid image
    // is a CELL_LINK with value 0.
    for (int32_t i = 1; i <= n + 1; i++) {
        const uint16_t code = cellCode(t, i);
        const int32_t value = cellValue(t, i);
        std::fprintf(out, "%6d %-20s %d", i, cellCodeName(code), value);
        Target target = targetOf(code);
        // The name cell carries TK_SYMBOL, which targetOf would look up among the variables,
        // although its value indexes the literal pool here.
        if (labelName) target = OWN_LITERAL;   // the name cell of a label clause
        // Cleared before the switch on code below can set it again, so the override reaches
        // exactly one cell.
        labelName = false;
        switch (target) {
        case VARIABLE: std::fputc(' ', out); printPoolEntry(out, vars, value); break;
        case LITERAL: std::fputc(' ', out); printPoolEntry(out, lits, value); break;
        case OWN_LITERAL: std::fputc(' ', out); printPoolEntry(out, image->literals, value); break;
        // Distances count from the cell that holds them: value 5 in cell 10 prints "-> 15".
        case DISTANCE: std::fprintf(out, " -> %d", i + value); break;
        case NONE: break;
        }
        switch (code) {
        case TK_LABEL_LINK:
            labelName = true;
            // The distance counts from the CL_LABEL cell just before this one, hence i - 1: a link
            // in cell 11 with value 20 leads to the label in cell 30. Zero ends the chain.
            if (value) std::fprintf(out, " -> %d", i - 1 + value);
            break;
        // Here the value is already a cell index, not a distance.
        case REF_LABEL: std::fprintf(out, " -> %d", value); break;
        case REF_BUILTIN:
            // Extended functions continue the row numbering of the standard ones, so the upper
            // limit is the sum of both counts.
            if (value >= 0 && value < BUILTIN_COUNT + EXTENDED_BUILTIN_COUNT)
                std::fprintf(out, " %.*s", (int)builtinRow(value).nameLength, builtinRow(value).name);
            break;
        case REF_SYSTEM_BUILTIN:
            if (value >= 0 && value < SYSTEM_FUNCTION_COUNT)
                std::fprintf(out, " %.*s", (int)systemFunctionTable[value].nameLength,
                             systemFunctionTable[value].name);
            break;
        default: break;
        }
        std::fputc('\n', out);
    }
    // These are the image's own pools, even where cells above were resolved through the running
    // program's. A secondary image gets no variable listing.
    printPool(out, "LiteralPool", image->literals);
    printPool(out, "VariableBuffer", image->variables);
}
