// Saving the macro space to a file and loading it back.
//
// File layout (integers little-endian):
//   "NREXXMAC"  8 bytes
//   version     u32 (1)
//   count       u32
//   count times: name length u16 (1..65535), position u16 (1 or 2),
//                image length u32 (1 or more), the name, the image
//   checksum    u32, CRC-32 of every byte before it
// A file is checked completely before anything is taken from it.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "apisupport/macrospace.h"
#include "nrexx.h"

namespace {

const char FILE_MAGIC[8] = {'N', 'R', 'E', 'X', 'X', 'M', 'A', 'C'};
constexpr uint32_t FILE_VERSION = 1;
// 8 bytes of magic, 4 of version and 4 of count; the count therefore sits at offset 12, where
// saving patches it and parsing reads it.
constexpr size_t HEADER_SIZE = 16;
constexpr size_t ENTRY_HEADER_SIZE = 8;
constexpr size_t MAX_FILE_SIZE = (size_t)1 << 32;

// Table-driven CRC-32, one lookup per byte. The table is filled by the initializer of a static
// local, which C++ runs once even when several threads arrive together.
uint32_t crc32(const uint8_t *p, size_t n) {
    static uint32_t table[256];
    static bool ready = [] {
        for (uint32_t i = 0; i < 256; i++) {
            uint32_t c = i;
            // Bits leave at the low end, and the polynomial is mixed in when a 1 drops out. For i
            // = 128, seven shifts give 1 and the eighth step gives 0xEDB88320.
            for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        return true;
    }();
    (void)ready;
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; i++) c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Low byte first whatever the host's byte order: 0x0102 is stored as 02 01, and get16 reads it
// back the same way.
void put16(ApiVector<uint8_t> &out, uint32_t v) {
    out.push_back((uint8_t)v);
    out.push_back((uint8_t)(v >> 8));
}
void put32(ApiVector<uint8_t> &out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
uint32_t get16(const uint8_t *p) { return (uint32_t)p[0] | ((uint32_t)p[1] << 8); }
uint32_t get32(const uint8_t *p) { return get16(p) | (get16(p + 2) << 16); }

// A single write may take only part of the data, so the loop moves on by what was accepted. An
// interrupted call is repeated; a result of 0 counts as failure, which keeps the loop from
// spinning.
bool writeAll(int fd, const uint8_t *p, size_t n) {
    while (n) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= (size_t)w;
    }
    return true;
}

bool readWholeFile(const char *file, ApiVector<uint8_t> &data) {
    int fd = open(file, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    // Only a regular file has a size that can be relied on to set up the buffer before reading.
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (uint64_t)st.st_size < MAX_FILE_SIZE;
    if (ok) {
        try {
            data.resize((size_t)st.st_size);
        } catch (const std::bad_alloc &) {
            // Nothing else owns the descriptor, so it has to be closed before the exception
            // travels on.
            close(fd);
            throw;
        }
        size_t got = 0;
        while (got < data.size()) {
            ssize_t r = read(fd, data.data() + got, data.size() - got);
            if (r < 0 && errno == EINTR) continue;
            // End of file before the expected size leaves got short, and the size test below then
            // reports failure.
            if (r <= 0) break;
            got += (size_t)r;
        }
        ok = got == data.size();
    }
    close(fd);
    return ok;
}

// The name is a copy, but the image is only an offset and length into the file data, so that
// buffer must outlive the entries.
struct FileEntry {
    ApiString name;
    uint16_t position;
    size_t offset;
    uint32_t length;
};

// Check the whole file and list its functions; false if it is not valid.
bool parseMacroFile(const ApiVector<uint8_t> &data, ApiVector<FileEntry> &entries) {
    size_t size = data.size();
    // The smallest file that can pass has 20 bytes: the header and the checksum, with a count of
    // 0.
    if (size < HEADER_SIZE + 4) return false;
    const uint8_t *p = data.data();
    if (memcmp(p, FILE_MAGIC, sizeof FILE_MAGIC) != 0 || get32(p + 8) != FILE_VERSION) return false;
    if (get32(p + size - 4) != crc32(p, size - 4)) return false;
    uint32_t count = get32(p + 12);
    // end leaves out the checksum. Throughout the loop at <= end holds, so end - at cannot wrap
    // around.
    size_t at = HEADER_SIZE, end = size - 4;
    ApiNameMap<int> seen;
    for (uint32_t i = 0; i < count; i++) {
        // count is not used to reserve memory: one that is too large simply fails here when the
        // bytes run out.
        if (end - at < ENTRY_HEADER_SIZE) return false;
        uint32_t nameLength = get16(p + at), position = get16(p + at + 2), imageLength = get32(p + at + 4);
        at += ENTRY_HEADER_SIZE;
        if (nameLength == 0 || imageLength == 0) return false;
        if (position != RXMACRO_SEARCH_BEFORE && position != RXMACRO_SEARCH_AFTER) return false;
        // Lengths are compared with what remains, not added to at. With 10 bytes left, a name of 4
        // and an image of 7, the first test passes and the second fails because 6 < 7. The second
        // subtraction relies on the first test.
        if (end - at < nameLength || end - at - nameLength < imageLength) return false;
        FileEntry e{ApiString((const char *)p + at, nameLength), (uint16_t)position, at + nameLength, imageLength};
        // The macro calls take names as C strings, so a name with a null byte inside could not be
        // asked for. A repeated name also makes the file invalid.
        if (memchr(e.name.data(), '\0', e.name.size()) || !seen.emplace(e.name, 0).second) return false;
        at += nameLength + imageLength;
        entries.push_back(std::move(e));
    }
    // Bytes left between the last entry and the checksum make the file invalid.
    return at == end;
}

// Builds the complete file in memory while holding the space's lock, then writes it with the lock
// released, so slow disk work does not hold up macro lookups. A count of 0 selects every macro;
// otherwise one unknown name fails the save before any file is created.
uint32_t saveMacroSpace(uint32_t count, const char **names, const char *file) {
    if (count && !names) return RXMACRO_NOT_FOUND;
    if (!nameGiven(file)) return RXMACRO_FILE_ERROR;
    ApiVector<uint8_t> out(FILE_MAGIC, FILE_MAGIC + sizeof FILE_MAGIC);
    put32(out, FILE_VERSION);
    // Placeholder for the count, filled in once the entries have been written.
    put32(out, 0);
    uint32_t written = 0;
    {
        MacroSpace &space = macroSpace();
        std::lock_guard<std::mutex> hold(space.lock);
        // These point into the table, so they may be used only while the lock is held.
        ApiVector<const MacroFunction *> chosen;
        if (count == 0) {
            for (auto &entry : space.byName) chosen.push_back(&entry.second);
        } else {
            for (uint32_t i = 0; i < count; i++) {
                if (!nameGiven(names[i])) return RXMACRO_NOT_FOUND;
                auto it = space.byName.find(std::string_view(names[i]));
                if (it == space.byName.end()) return RXMACRO_NOT_FOUND;
                bool listed = false;
                // A name asked for twice is written once; a repeated entry would make
                // parseMacroFile reject the file.
                for (const MacroFunction *f : chosen) listed = listed || f == &it->second;
                if (!listed) chosen.push_back(&it->second);
            }
        }
        if (chosen.empty()) return RXMACRO_NOT_FOUND;
        for (const MacroFunction *f : chosen) {
            put16(out, (uint32_t)f->name.size());
            put16(out, f->position);
            put32(out, f->image.length);
            out.insert(out.end(), f->name.begin(), f->name.end());
            out.insert(out.end(), f->image.bytes, f->image.bytes + f->image.length);
            written++;
        }
    }
    // The count must be in place before the checksum is taken, since the checksum covers it. A
    // count of 258 becomes 02 01 00 00.
    out[12] = (uint8_t)written;
    out[13] = (uint8_t)(written >> 8);
    out[14] = (uint8_t)(written >> 16);
    out[15] = (uint8_t)(written >> 24);
    put32(out, crc32(out.data(), out.size()));

    // Written beside the target and renamed over it, so a failed save leaves
    // an earlier file intact.
    static std::atomic<uint32_t> saveNumber{0};
    ApiString temporary(file);
    char suffix[64];
    // The process id separates processes and the counter separates saves within one. Adding to the
    // target's own path keeps both files in one directory, as the rename needs them on the same
    // file system.
    snprintf(suffix, sizeof suffix, ".tmp%d.%u", (int)getpid(), (unsigned)saveNumber.fetch_add(1));
    temporary += suffix;
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return RXMACRO_FILE_ERROR;
    bool ok = writeAll(fd, out.data(), out.size());
    // Some write errors show up only at close, so a failed close also stops the rename.
    if (close(fd) != 0) ok = false;
    if (ok) ok = rename(temporary.c_str(), file) == 0;
    if (!ok) {
        unlink(temporary.c_str());
        return RXMACRO_FILE_ERROR;
    }
    return RXMACRO_OK;
}

// The file is read, checked and searched before the lock is taken; the lock covers only the clash
// test and the insertion.
uint32_t loadMacroSpace(uint32_t count, const char **names, const char *file) {
    if (count && !names) return RXMACRO_NOT_FOUND;
    ApiVector<uint8_t> data;
    if (!nameGiven(file) || !readWholeFile(file, data)) return RXMACRO_FILE_ERROR;
    ApiVector<FileEntry> entries;
    if (!parseMacroFile(data, entries)) return RXMACRO_SIGNATURE_ERROR;

    ApiVector<const FileEntry *> chosen;
    if (count == 0) {
        for (const FileEntry &e : entries) chosen.push_back(&e);
    } else {
        for (uint32_t i = 0; i < count; i++) {
            if (!nameGiven(names[i])) return RXMACRO_NOT_FOUND;
            const FileEntry *found = nullptr;
            for (const FileEntry &e : entries)
                if (sameNameFolded(e.name, names[i])) found = &e;
            if (!found) return RXMACRO_NOT_FOUND;
            bool listed = false;
            for (const FileEntry *e : chosen) listed = listed || e == found;
            if (!listed) chosen.push_back(found);
        }
    }

    MacroSpace &space = macroSpace();
    std::lock_guard<std::mutex> hold(space.lock);
    // One name already in the space refuses the whole load. The lock stays held until the merge,
    // so the answer cannot go stale.
    for (const FileEntry *e : chosen)
        if (space.byName.count(std::string_view(e->name))) return RXMACRO_ALREADY_EXISTS;
    // All or nothing: the functions are staged in a table of their own, with
    // room made in the space's table, and then moved over without allocating.
    ApiNameMap<MacroFunction> staged;
    bool complete = true;
    try {
        space.byName.reserve(space.byName.size() + chosen.size());
        for (const FileEntry *e : chosen) {
            MacroImage image = {macroCopyBytes((const char *)data.data() + e->offset, e->length), e->length, false};
            if (!image.bytes) {
                complete = false;
                break;
            }
            // The map entry does not own the image bytes, so a failed insertion must free them
            // here before the outer handler takes over.
            try {
                staged.emplace(e->name, MacroFunction{e->name, e->position, image});
            } catch (const std::bad_alloc &) {
                free(image.bytes);
                throw;
            }
        }
    } catch (const std::bad_alloc &) {
        complete = false;
    }
    if (!complete) {
        // Destroying staged would drop only the pointers; the bytes have to be freed by hand.
        for (auto &entry : staged) free(entry.second.image.bytes);
        return RXMACRO_NO_STORAGE;
    }
    // Moves the nodes across without copying. None stays behind, since clashes were ruled out and
    // chosen holds no entry twice.
    space.byName.merge(staged);
    space.count.store((uint32_t)space.byName.size(), std::memory_order_release);
    return RXMACRO_OK;
}

}  // namespace

extern "C" {

NREXX_API uint32_t RexxSaveMacroSpace(uint32_t count, const char **names, const char *file) {
    try {
        // Running out of memory surfaces as std::bad_alloc from the containers; it is turned into
        // a code here so that no exception reaches a C caller.
        return saveMacroSpace(count, names, file);
    } catch (const std::bad_alloc &) {
        return RXMACRO_NO_STORAGE;
    }
}

NREXX_API uint32_t RexxLoadMacroSpace(uint32_t count, const char **names, const char *file) {
    try {
        return loadMacroSpace(count, names, file);
    } catch (const std::bad_alloc &) {
        return RXMACRO_NO_STORAGE;
    }
}

}  // extern "C"
