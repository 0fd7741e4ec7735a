// The extended dialect switch.
#include "translate/dialect.h"
#include <cstring>
#include "context/context.h"
#include "platform/process.h"
#include "translate/image.h"

// Scans for a whole word between blanks or commas, so EXTENDEDX does not match.
bool hasExtendedWord(const char *text, int32_t length) {
    static const char word[] = "EXTENDED";
    int32_t i = 0;
    while (i < length) {
        while (i < length && (text[i] == ' ' || text[i] == ',')) i++;
        int32_t start = i;
        while (i < length && text[i] != ' ' && text[i] != ',') i++;
        // The length test also keeps the comparison below inside the text.
        if (i - start != 8) continue;
        // Clearing bit 0x20 folds case: 'e' (0x65) becomes 'E' (0x45).
        int32_t k = 0;
        while (k < 8 && (text[start + k] & ~0x20) == word[k]) k++;
        if (k == 8) return true;
    }
    return false;
}

bool extendedDialectRequested() {
    const char *options = platformGetEnvironment("NREXX_OPTIONS");
    // A null result counts as not requested.
    return options && hasExtendedWord(options, (int32_t)std::strlen(options));
}
