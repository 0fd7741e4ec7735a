// Handlers of the built-in functions (convention in builtins/table.h).
#pragma once
#include "builtins/table.h"

// Strings and words.
NREXX_BUILTIN(builtinAbbrev);
NREXX_BUILTIN(builtinCenter);      // CENTER, CENTRE
NREXX_BUILTIN(builtinCompare);
NREXX_BUILTIN(builtinCopies);
NREXX_BUILTIN(builtinDelstr);
NREXX_BUILTIN(builtinDelword);
NREXX_BUILTIN(builtinInsert);
NREXX_BUILTIN(builtinPos);         // POS, LASTPOS
NREXX_BUILTIN(builtinLeftRight);   // LEFT, RIGHT
NREXX_BUILTIN(builtinLength);
NREXX_BUILTIN(builtinOverlay);
NREXX_BUILTIN(builtinReverse);
NREXX_BUILTIN(builtinSpace);
NREXX_BUILTIN(builtinStrip);
NREXX_BUILTIN(builtinSubstr);
NREXX_BUILTIN(builtinWord);        // WORD, SUBWORD
NREXX_BUILTIN(builtinTranslate);
NREXX_BUILTIN(builtinVerify);
NREXX_BUILTIN(builtinWordindex);   // WORDINDEX, WORDLENGTH
NREXX_BUILTIN(builtinWordpos);
NREXX_BUILTIN(builtinWords);
NREXX_BUILTIN(builtinXrange);

// Conversions.
NREXX_BUILTIN(builtinB2X);         // B2X, X2B
NREXX_BUILTIN(builtinC2X);         // C2X, X2C
NREXX_BUILTIN(builtinC2D);         // C2D, X2D
NREXX_BUILTIN(builtinD2C);         // D2C, D2X
NREXX_BUILTIN(builtinBit);         // BITAND, BITOR, BITXOR

// Program state.
NREXX_BUILTIN(builtinAddress);
NREXX_BUILTIN(builtinArg);
NREXX_BUILTIN(builtinCondition);
NREXX_BUILTIN(builtinSymbol);
NREXX_BUILTIN(builtinValue);

// Error messages.
NREXX_BUILTIN(builtinErrortext);

// Tracing (trace/).
NREXX_BUILTIN(builtinTrace);
NREXX_BUILTIN(builtinSourceline);

// Clock.
NREXX_BUILTIN(builtinDate);
NREXX_BUILTIN(builtinTime);

// Functions of the extended dialect.
NREXX_BUILTIN(builtinChangestr);
NREXX_BUILTIN(builtinCountstr);
NREXX_BUILTIN(builtinJustify);
NREXX_BUILTIN(builtinLinesize);
NREXX_BUILTIN(builtinLowerUpper);
NREXX_BUILTIN(builtinDateConversion);
NREXX_BUILTIN(builtinTimeConversion);
