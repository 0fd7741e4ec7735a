// The message file: found once, parsed into a table of lines by number.
#include "platform/messages.h"
#include "platform/memory.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include "platform/files.h"
#include "platform/output.h"

#ifndef NREXX_DATADIR
// Finds the message file on first use, keeps its whole text in memory and builds messages from it.
// messageTable guards the load with a lock; load tries the candidate paths in turn, and parse
// records where each message's line starts in the text. Once loaded, the table is not changed or
// freed, which is why platformGetMessage may read it after the lock is released.
// platformGetMessageText builds on platformGetMessage and strips the identifier and the line end.
#define NREXX_DATADIR "/usr/local/share/nrexx"
#endif

namespace {

constexpr int MESSAGE_LIMIT = 1000;
constexpr size_t IDENTIFIER_LENGTH = 9;

struct MessageTable {
    char path[4096];
    char *text;                       // the whole file
    // Points into text and is not NUL-terminated; length gives the end. Null marks a number
    // without a message.
    const char *line[MESSAGE_LIMIT];  // start of each message's line, identifier included
    size_t length[MESSAGE_LIMIT];
    bool loaded;
};

MessageTable table;
std::mutex tableLock;
bool tableSettled;   // loaded, or known to be missing (not merely short of memory)
bool memoryShort;    // the last attempt could not get memory for the file

bool readWhole(const char *path, char **out, size_t *outLen) {
    int h = platformOpenFile(path, OPEN_READ);
    if (h < 0) return false;
    PlatformFileInfo info;
    // Larger than 16 MiB is refused, which also bounds the allocation below.
    if (!platformFileInfo(h, &info) || (info.mode & 0170000) != 0100000 || info.fullSize > (1 << 24)) {
        platformCloseFile(h);
        return false;
    }
    size_t size = (size_t)info.fullSize;
    char *buf = (char *)platformMalloc(size + 1);
    if (!buf) memoryShort = true;
    size_t got = 0;
    // A read may deliver less than asked, so go on until the size is reached or nothing more
    // comes.
    while (buf && got < size) {
        long r = platformReadFile(h, buf + got, size - got);
        if (r <= 0) break;
        got += (size_t)r;
    }
    platformCloseFile(h);
    if (!buf) return false;
    buf[got] = 0;
    *out = buf;
    *outLen = got;
    return true;
}

void parse(char *text, size_t n) {
    char *p = text, *end = text + n;
    while (p < end) {
        char *eol = (char *)std::memchr(p, '\n', (size_t)(end - p));
        if (!eol) eol = end;
        size_t len = (size_t)(eol - p);
        if (len && p[len - 1] == '\r') len--;
        // Eight characters suffice, so a line whose trailing blank was lost still counts. The
        // length test comes first and keeps the reads of p[0] to p[6] inside the line.
        if (len >= IDENTIFIER_LENGTH - 1 && p[0] != '#' && std::memcmp(p, "REX", 3) == 0) {
            int number = 0;
            bool digits = true;
            for (int i = 3; i < 7; i++) {
                if (p[i] < '0' || p[i] > '9') digits = false;
                else number = number * 10 + (p[i] - '0');
            }
            // REX0006E gives 6. Numbers from 1000 up are skipped, and of two lines with the same
            // number the first wins.
            if (digits && number < MESSAGE_LIMIT && !table.line[number]) {
                table.line[number] = p;
                table.length[number] = len;
            }
        }
        p = eol + 1;
    }
}

void load() {
    const char *name = "REX.MSG";
    char candidates[3][4096];
    int count = 0;
    Dl_info info;
    // The address of a function in this library leads to the file it was loaded from. From
    // /opt/lib/x.so the candidates are /opt/lib/REX.MSG and /opt/lib/../share/nrexx/REX.MSG.
    if (dladdr((void *)&platformGetMessage, &info) && info.dli_fname) {
        const char *slash = std::strrchr(info.dli_fname, '/');
        int dirLen = slash ? (int)(slash - info.dli_fname) : 0;
        const char *dir = slash ? info.dli_fname : ".";
        // Without a slash the directory is ".", one character long.
        if (!slash) dirLen = 1;
        std::snprintf(candidates[count++], 4096, "%.*s/%s", dirLen, dir, name);
        std::snprintf(candidates[count++], 4096, "%.*s/../share/nrexx/%s", dirLen, dir, name);
    }
    std::snprintf(candidates[count++], 4096, "%s/%s", NREXX_DATADIR, name);
    for (int i = 0; i < count; i++) {
        char *text;
        size_t n;
        if (readWhole(candidates[i], &text, &n)) {
            table.text = text;
            std::memcpy(table.path, candidates[i], sizeof table.path);
            table.path[sizeof table.path - 1] = 0;
            parse(text, n);
            table.loaded = true;
            return;
        }
    }
}

// Loaded on first use. A load that failed for want of memory is tried again
// at the next message, so one short moment does not silence every later one.
MessageTable *messageTable() {
    std::lock_guard<std::mutex> hold(tableLock);
    if (!tableSettled) {
        memoryShort = false;
        load();
        // A file that is simply not there settles the matter too, and is not looked for again in
        // this process.
        tableSettled = table.loaded || !memoryShort;
    }
    return table.loaded ? &table : nullptr;
}

// Append with cutting; returns the new position.
size_t put(char *buffer, size_t size, size_t at, const char *p, size_t n) {
    // The position never passes size, so callers can chain calls without checking for a full
    // buffer.
    if (at >= size) return at;
    if (n > size - at) n = size - at;
    std::memcpy(buffer + at, p, n);
    return at + n;
}

}  // namespace

int platformGetMessage(const char *const *inserts, int insertCount, char *buffer, size_t size,
                       int number, const char *fileName, size_t *length) {
    if (length) *length = 0;
    MessageTable *t = messageTable();
    if (!t || number < 0 || number >= MESSAGE_LIMIT || !t->line[number] || !buffer || size == 0) return 1;
    const char *p = t->line[number];
    size_t n = t->length[number];
    size_t at = 0;
    for (size_t i = 0; i < n; i++) {
        // Only % with a digit from 1 to 9 is replaced; a % at the end or before anything else is
        // copied as it is. The inserted text is not scanned again.
        if (p[i] == '%' && i + 1 < n && p[i + 1] >= '1' && p[i + 1] <= '9') {
            int k = p[i + 1] - '1';
            if (k < insertCount && inserts && inserts[k]) at = put(buffer, size, at, inserts[k], std::strlen(inserts[k]));
            i++;
        } else {
            at = put(buffer, size, at, p + i, 1);
        }
    }
    // A line shorter than its identifier still gets the identifier's blank.
    while (at < IDENTIFIER_LENGTH && at < size) buffer[at++] = ' ';
    at = put(buffer, size, at, "\n", 1);
    // A message that fills the buffer exactly has no NUL, so callers must go by *length, which
    // does not count the NUL. Cutting is not reported as an error.
    if (at < size) buffer[at] = 0;
    if (length) *length = at;
    return 0;
}

bool platformGetMessageText(int number, char *buffer, size_t size, size_t *length) {
    if (length) *length = 0;
    if (!buffer || size == 0) return false;
    char full[512];
    size_t n;
    const char *empty[2] = {"", ""};
    if (platformGetMessage(empty, 2, full, sizeof full, number, "REX.MSG", &n) != 0) return false;
    // The line feed is missing when the message was cut to fill full, so it is checked for and not
    // assumed.
    if (n && full[n - 1] == '\n') n--;
    size_t textLen = n > IDENTIFIER_LENGTH ? n - IDENTIFIER_LENGTH : 0;
    if (textLen > size - 1) textLen = size - 1;
    std::memcpy(buffer, full + IDENTIFIER_LENGTH, textLen);
    buffer[textLen] = 0;
    if (length) *length = textLen;
    return true;
}

bool platformWriteMessage(int handle, const char *text, size_t n) {
    if (n == 0) return true;
    platformFlushOutput();
    // A partial write counts as failure.
    return platformWriteFile(handle, text, n) == (long)n;
}

bool platformMessagesShortOfMemory() {
    std::lock_guard<std::mutex> hold(tableLock);
    // Only reports the last attempt; unlike platformMessageFilePath it does not start a load.
    return !table.loaded && memoryShort;
}

const char *platformMessageFilePath() {
    MessageTable *t = messageTable();
    return t ? t->path : "";
}
