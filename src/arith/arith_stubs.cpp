// Placeholder bodies until the decimal arithmetic lands.
#include "arith/arith.h"
#include "api/context.h"

// Gives each arithmetic entry point a fixed answer that does not depend on its operands. Only
// setNumericDigits changes the context, storing the precision that formatForBuiltin later reads
// and rounds to. The functions that answer a StringRef return emptyString without allocating, the
// predicates answer false, and the int-returning parse, compare and conversion checks answer a
// constant nonzero code.
void setNumericDigits(InvocationContext *ctx, int32_t n) { ctx->r.numericDigits = n; }
// The DecimalOperand is left unwritten, so a caller must test the returned code before reading any
// digits from it.
int parseNumber(InvocationContext *, StringRef, int32_t, DecimalOperand *, int) { return 41; }
bool isNumber(InvocationContext *, StringRef) { return false; }
// As the answer is false, the int64_t behind the pointer is not written and holds whatever the
// caller put there.
bool smallInteger(InvocationContext *, StringRef, int64_t *) { return false; }
StringRef addNumbers(InvocationContext *, StringRef, StringRef) { return emptyString; }
StringRef subtractNumbers(InvocationContext *, StringRef, StringRef) { return emptyString; }
StringRef multiplyNumbers(InvocationContext *, StringRef, StringRef) { return emptyString; }
StringRef divideNumbers(InvocationContext *, StringRef, StringRef) { return emptyString; }
StringRef integerDivideNumbers(InvocationContext *, StringRef, StringRef) { return emptyString; }
StringRef remainderNumbers(InvocationContext *, StringRef, StringRef) { return emptyString; }
StringRef powerNumbers(InvocationContext *, StringRef, StringRef) { return emptyString; }
StringRef arithmeticOperator(InvocationContext *, int32_t, StringRef, StringRef) { return emptyString; }
StringRef prefixPlus(InvocationContext *, StringRef) { return emptyString; }
StringRef prefixMinus(InvocationContext *, StringRef) { return emptyString; }
StringRef addInt(InvocationContext *, StringRef, int64_t) { return emptyString; }
StringRef arithmeticOperatorInt(InvocationContext *, int32_t, int64_t, int64_t) { return emptyString; }
int compareNumbers(InvocationContext *, StringRef, StringRef) { return 41; }
int compareNumbersAt(InvocationContext *, StringRef, StringRef, int32_t) { return 41; }
// formatForBuiltin returns this result directly in mode 1 for integers that already fit the
// precision.
StringRef formatNumber(InvocationContext *, DecimalOperand *) { return emptyString; }
StringRef wholeNumberToString(InvocationContext *, int64_t) { return emptyString; }
StringRef unsignedToString(InvocationContext *, uint64_t) { return emptyString; }
StringRef integerToNumber(InvocationContext *, int64_t) { return emptyString; }
// *out is set even though the code is nonzero, so a caller that reads it finds 0, not an
// indeterminate value.
int toWholeNumber(InvocationContext *, StringRef, int32_t, int32_t *out) { *out = 0; return 26; }
int32_t requireWholeNumber(InvocationContext *, StringRef) { return 0; }
int32_t requireWholeNumberAt(InvocationContext *, StringRef, int32_t) { return 0; }
int checkWholeNumber(InvocationContext *, StringRef, int32_t) { return 26; }
