// Code page and DBCS ranges from the locale's codeset.
#include "platform/nls.h"
#include <cctype>
#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <mutex>

namespace {

// Maps the name of a locale codeset to a code page number and its lead-byte ranges.
// platformCodePage asks currentCodeset for the name and passes it to platformCodePageOf, which
// searches the table by any of a row's names. Only the environment's codeset is cached; the host's
// locale is asked at each call.
struct CodesetRow {
    const char *names[4];
    uint32_t codePage;
    uint8_t ranges[5];
};

// Unused name slots are null. Each row holds up to two low/high pairs and the closing zero.
const CodesetRow codesetRows[] = {
    {{"SHIFT_JIS", "SJIS", "CP932", "WINDOWS-31J"}, 932, {0x81, 0x9f, 0xe0, 0xfc, 0}},
    {{"GBK", "GB2312", "CP936", "EUC-CN"}, 936, {0x81, 0xfe, 0, 0, 0}},
    {{"BIG5", "BIG5-HKSCS", "CP950", nullptr}, 938, {0x81, 0xfe, 0, 0, 0}},
    {{"EUC-KR", "CP949", "UHC", nullptr}, 934, {0x81, 0xfe, 0, 0, 0}},
};

bool sameName(const char *a, const char *b) {
    for (; *a && *b; a++, b++)
        if (std::toupper((unsigned char)*a) != std::toupper((unsigned char)*b)) return false;
    // Equal only if both ended together, so a mere prefix such as BIG5 does not match BIG5-HKSCS.
    return *a == *b;
}

std::once_flag localeOnce;
char environmentCodeset[64];

// The codeset of the host's locale; when the host never chose one (the "C"
// locale), that of the locale the environment names. The process locale is
// never changed.
const char *currentCodeset() {
    const char *current = setlocale(LC_CTYPE, nullptr);
    if (current && std::strcmp(current, "C") != 0) return nl_langinfo(CODESET);
    std::call_once(localeOnce, [] {
        locale_t loc = newlocale(LC_CTYPE_MASK, "", (locale_t)0);
        if (!loc) return;
        const char *cs = nl_langinfo_l(CODESET, loc);
        if (cs) {
            // Copied because cs belongs to loc and may not be used after freelocale. The buffer
            // starts zeroed and its last byte is left alone, so it stays terminated.
            std::strncpy(environmentCodeset, cs, sizeof environmentCodeset - 1);
        }
        freelocale(loc);
    });
    return environmentCodeset[0] ? environmentCodeset : nl_langinfo(CODESET);
}

}  // namespace

uint32_t platformCodePage(uint8_t ranges[16]) {
    return platformCodePageOf(currentCodeset(), ranges);
}

uint32_t platformCodePageOf(const char *codeset, uint8_t ranges[16]) {
    std::memset(ranges, 0, 16);
    if (codeset) {
        for (const CodesetRow &row : codesetRows) {
            for (const char *name : row.names) {
                if (name && sameName(name, codeset)) {
                    std::memcpy(ranges, row.ranges, sizeof row.ranges);
                    return row.codePage;
                }
            }
        }
        if (sameName(codeset, "UTF-8")) return 1208;
    }
    // Also the answer for a null or unknown codeset, with the ranges all zero.
    return 850;
}
