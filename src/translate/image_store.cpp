// Stored images (four extended attributes of the source file) and the
// one-block in-store form handed to and taken from a caller.
//
// Both forms start with a MetaControl record. Its reserved bytes hold the
// full-precision modification time and a check sum over the record and the
// three pieces, so that a damaged image is recognised before it is parsed;
// every image is also validated completely before it is used.
#include "translate/image.h"
#include <sys/stat.h>
#include "context/context.h"
#include "platform/files.h"
#include "platform/xattr.h"
#include "errors/raise.h"

namespace {

// Keeps a translated image with its source file as extended attributes, or packs it into one
// memory block and reads it back. Both writers fill a control record, compute the check sum over
// record and pieces, and only then put the sum into the record. Both readers test tag and level,
// then the sum, then run validateImage. The attribute form is also bound to the source file's
// write time, which the in-store form is not. A loaded image owns one heap block, while a checked
// in-store image points into the caller's block. In this array the control record is entry 0 and
// the pieces follow in storage order.
const char *const ATTRIBUTE_NAMES[4] = {
    "REXX.METACONTROL",
    "REXX.LITERALPOOL",
    "REXX.VARIABLEBUF",
    "REXX.TOKENSIMAGE",
};
constexpr size_t ATTRIBUTE_LIST_LIMIT = 65536;

// 64-bit mixing hash over a run of bytes, continued across runs.
uint64_t hashBytes(uint64_t h, const uint8_t *p, size_t n) {
    // The multiplier is odd, so multiplying modulo 2^64 maps different states to different
    // results.
    const uint64_t k = 0x9E3779B97F4A7C15ull;
    while (n >= 8) {
        uint64_t w;
        // Copying avoids an unaligned read. The word is taken in the machine's byte order, so the
        // sum depends on that order.
        std::memcpy(&w, p, 8);
        h = (h ^ w) * k;
        h ^= h >> 29;
        p += 8;
        n -= 8;
    }
    // The last 0 to 7 bytes are padded with zeros. Mixing in their count keeps "ab" and "ab" plus
    // a zero byte apart, which would otherwise give the same word.
    uint64_t w = 0;
    std::memcpy(&w, p, n);
    h = (h ^ w ^ ((uint64_t)n << 56)) * k;
    h ^= h >> 32;
    return h;
}

// The record is hashed in two runs that leave out the check sum field, so the result is the same
// before and after writeChecksum. The pieces must be passed in the same order on writing and
// reading.
uint32_t imageChecksum(const uint8_t *meta, const uint8_t *lits, size_t litSize, const uint8_t *vars,
                       size_t varSize, const uint8_t *tokens, size_t tokSize) {
    uint64_t h = 0x243F6A8885A308D3ull;
    h = hashBytes(h, meta, META_CHECKSUM);
    h = hashBytes(h, meta + META_FILE_INFO, META_CONTROL_BYTES - META_FILE_INFO);
    h = hashBytes(h, lits, litSize);
    h = hashBytes(h, vars, varSize);
    h = hashBytes(h, tokens, tokSize);
    h ^= h >> 24;
    // Only 24 bits are kept, because the field in the record has three bytes.
    return (uint32_t)(h & 0xFFFFFF);
}

// Lowest byte first: 0x123456 is stored as 56 34 12.
void writeChecksum(uint8_t *meta, uint32_t sum) {
    meta[META_CHECKSUM] = (uint8_t)sum;
    meta[META_CHECKSUM + 1] = (uint8_t)(sum >> 8);
    meta[META_CHECKSUM + 2] = (uint8_t)(sum >> 16);
}

uint32_t readChecksum(const uint8_t *meta) {
    return meta[META_CHECKSUM] | (uint32_t)meta[META_CHECKSUM + 1] << 8 | (uint32_t)meta[META_CHECKSUM + 2] << 16;
}

// Clearing first gives unused bytes a fixed value, which the check sum needs. A null stamp leaves
// the time and file fields zero, as in the in-store form.
void fillMetaControl(uint8_t *meta, const SourceStamp *stamp) {
    std::memset(meta, 0, META_CONTROL_BYTES);
    writeU16(meta + META_TAG, IMAGE_TAG);
    writeU16(meta + META_LEVEL, IMAGE_LEVEL);
    std::memcpy(meta + META_SYSTEM, IMAGE_SYSTEM_FIELD, 9);
    std::memcpy(meta + META_VERSION, IMAGE_VERSION_TEXT, 24);
    if (stamp) {
        writeU32(meta + META_MTIME_FINE, stamp->mtimeFine);
        std::memcpy(meta + META_FILE_INFO, stamp->fileInfo, 24);
    }
}

bool sameCurrency(const uint8_t *meta, const SourceStamp &now) {
    return std::memcmp(meta + META_LAST_WRITE_DATE, now.fileInfo + (META_LAST_WRITE_DATE - META_FILE_INFO), 8) == 0 &&
           readU32(meta + META_MTIME_FINE) == now.mtimeFine;
}

// Bytes 8 to 15 are write date, write time and size, as laid out by readSourceStamp. The access
// time is left out because merely reading the file can change it.
bool sameStamp(const SourceStamp &a, const SourceStamp &b) {
    return std::memcmp(a.fileInfo + 8, b.fileInfo + 8, 8) == 0 && a.mtimeFine == b.mtimeFine;
}

// Open a regular file for reading (never a FIFO or device, which could block).
int openSource(const char *fileName) {
    PlatformFileInfo info;
    if (!platformFileInfoByName(fileName, &info) || !S_ISREG(info.mode)) return -1;
    return platformOpenFile(fileName, OPEN_READ);
}

}  // namespace

bool readSourceStamp(int fd, SourceStamp *stamp) {
    std::memset(stamp, 0, sizeof(*stamp));
    PlatformFileInfo info;
    // The type is tested on the open descriptor, so it holds for the file really opened. Sizes
    // beyond 32 bits are refused because the stamp has only four bytes for them.
    if (!platformFileInfo(fd, &info) || !S_ISREG(info.mode) || info.fullSize > (int64_t)0xFFFFFFFF) return false;
    uint8_t *fi = stamp->fileInfo;
    writeU16(fi + 0, info.creationDate);
    writeU16(fi + 2, info.creationTime);
    writeU16(fi + 4, info.accessDate);
    writeU16(fi + 6, info.accessTime);
    writeU16(fi + 8, info.writeDate);
    writeU16(fi + 10, info.writeTime);
    writeU32(fi + 12, info.size);
    writeU32(fi + 16, info.allocatedSize);
    writeU32(fi + 20, info.attributes);
    // Nanoseconds stay below 2^30, so bit 30 is free for the parity of the second: an odd second
    // with 5 ns gives 0x40000005.
    stamp->mtimeFine = (uint32_t)info.writeNanoseconds | (uint32_t)(info.writeSeconds & 1) << 30;
    stamp->valid = 1;
    return true;
}

bool saveToAttributes(InvocationContext *ctx, const char *fileName, const ProgramImage *image,
                      const SourceStamp *atRead) {
    if (!fileName || !image->tokens || !image->literals || !image->variables) return false;
    // The attribute list of the stored form must fit in 64 KiB: a 4-byte
    // length, then per entry a 25-byte header and the value, each entry after
    // the first starting on a multiple of 4.
    const size_t sizes[4] = {META_CONTROL_BYTES, image->literalsSize, image->variablesSize, image->tokensSize};
    size_t listEnd = 4;
    for (int k = 0; k < 4; k++) {
        if (sizes[k] > 0xFFFF) return false;
        // Rounds up to a multiple of 4: after a first value of 100 bytes the list ends at 4 + 25 +
        // 100 = 129, so the next entry starts at 132.
        if (k) listEnd = (listEnd + 3) & ~(size_t)3;
        listEnd += 25 + sizes[k];
        if (listEnd > ATTRIBUTE_LIST_LIMIT) return false;
    }
    int fd = openSource(fileName);
    if (fd < 0) return false;
    SourceStamp now;
    // If the file changed after its text was read, the image belongs to the old text and must not
    // be stored under the new stamp. A null or invalid atRead skips this comparison.
    if (!readSourceStamp(fd, &now) || (atRead && atRead->valid && !sameStamp(now, *atRead))) {
        platformCloseFile(fd);
        return false;
    }
    uint8_t meta[META_CONTROL_BYTES];
    fillMetaControl(meta, &now);
    writeChecksum(meta, imageChecksum(meta, image->literals, image->literalsSize, image->variables,
                                      image->variablesSize, image->tokens, image->tokensSize));
    // The control record goes last, so that an interrupted save leaves no
    // record describing pieces that are not all there.
    const PlatformAttribute list[4] = {
        {ATTRIBUTE_NAMES[1], image->literals, image->literalsSize},
        {ATTRIBUTE_NAMES[2], image->variables, image->variablesSize},
        {ATTRIBUTE_NAMES[3], image->tokens, image->tokensSize},
        {ATTRIBUTE_NAMES[0], meta, META_CONTROL_BYTES},
    };
    // The old record goes first, so it cannot describe a mixture of old and new pieces while they
    // are being replaced.
    platformRemoveAttribute(fd, ATTRIBUTE_NAMES[0]);
    bool ok = platformWriteAttributes(fd, list, 4);
    // None may be left behind, older values of the same names included.
    if (!ok)
        for (const char *name : ATTRIBUTE_NAMES) platformRemoveAttribute(fd, name);
    platformCloseFile(fd);
    return ok;
}

namespace {

// Read the stored image of fd; on success one heap block holds the three
// pieces (literal pool, variable buffer, tokens image, in that order).
bool readStoredImage(InvocationContext *ctx, int fd, ProgramImage *image) {
    SourceStamp now;
    if (!readSourceStamp(fd, &now)) return false;
    // The spare byte gives room to notice an attribute longer than a control record.
    uint8_t meta[META_CONTROL_BYTES + 1];
    if (platformReadAttribute(fd, ATTRIBUTE_NAMES[0], meta, sizeof meta) != (long)META_CONTROL_BYTES) return false;
    if (readU16(meta + META_TAG) != IMAGE_TAG || readU16(meta + META_LEVEL) != IMAGE_LEVEL) return false;
    // Tested before any piece is read, so a stale image costs neither the allocation nor the
    // hashing.
    if (!sameCurrency(meta, now)) return false;
    long sizes[3];
    size_t total = 0;
    for (int k = 0; k < 3; k++) {
        sizes[k] = platformAttributeSize(fd, ATTRIBUTE_NAMES[k + 1]);
        // Same upper limit as on saving; it also keeps the sum of the three sizes far from
        // overflow.
        if (sizes[k] <= 0 || sizes[k] > 0xFFFF) return false;
        total += (size_t)sizes[k];
    }
    uint8_t *block = (uint8_t *)contextAlloc(ctx, total);
    if (!block) return false;
    uint8_t *piece[3];
    size_t at = 0;
    for (int k = 0; k < 3; k++) {
        piece[k] = block + at;
        if (platformReadAttribute(fd, ATTRIBUTE_NAMES[k + 1], piece[k], (size_t)sizes[k]) != sizes[k]) {
            contextFree(ctx, block);
            return false;
        }
        at += (size_t)sizes[k];
    }
    if (readChecksum(meta) != imageChecksum(meta, piece[0], (size_t)sizes[0], piece[1], (size_t)sizes[1],
                                            piece[2], (size_t)sizes[2]) ||
        !validateImage(piece[2], (size_t)sizes[2], piece[0], (size_t)sizes[0], piece[1], (size_t)sizes[1])) {
        contextFree(ctx, block);
        return false;
    }
    // The caller's structure is first touched here, so it is unchanged after every failure above.
    std::memset(image, 0, sizeof(*image));
    image->literals = piece[0];
    image->literalsSize = (uint32_t)sizes[0];
    image->variables = piece[1];
    image->variablesSize = (uint32_t)sizes[1];
    image->tokens = piece[2];
    image->tokensSize = (uint32_t)sizes[2];
    // All three pieces lie inside this block, so it is recorded once and the piece pointers must
    // not be freed singly.
    image->storage[0] = block;
    return true;
}

}  // namespace

bool loadFromAttributes(InvocationContext *ctx, const char *fileName, ProgramImage *image) {
    if (!fileName) return false;
    int fd = openSource(fileName);
    if (fd < 0) return false;
    bool ok = readStoredImage(ctx, fd, image);
    platformCloseFile(fd);
    return ok;
}

// Performs a complete load and drops the result, so true also means that check sum and validation
// passed.
bool hasCurrentStoredImage(InvocationContext *ctx, const char *fileName) {
    ProgramImage image;
    if (!loadFromAttributes(ctx, fileName, &image)) return false;
    releaseProgramImage(ctx, &image);
    return true;
}

char *buildInStoreImage(InvocationContext *ctx, const ProgramImage *image, size_t *length) {
    *length = 0;
    if (!image->tokens || !image->literals || !image->variables) return nullptr;
    size_t total = META_CONTROL_BYTES + (size_t)image->literalsSize + image->variablesSize + image->tokensSize;
    if (total > 0xFFFFFFFFu) return nullptr;
    // The flag is restored straight after the one allocation, before the result is tested, so the
    // failure path resets it too.
    uint8_t saved = ctx->storage.apiMemoryForCaller;
    ctx->storage.apiMemoryForCaller = 1;   // the block belongs to the caller
    uint8_t *block = (uint8_t *)apiAlloc(ctx, total);
    ctx->storage.apiMemoryForCaller = saved;
    if (!block) return nullptr;
    fillMetaControl(block, nullptr);
    uint8_t *p = block + META_CONTROL_BYTES;
    std::memcpy(p, image->literals, image->literalsSize);
    p += image->literalsSize;
    std::memcpy(p, image->variables, image->variablesSize);
    p += image->variablesSize;
    std::memcpy(p, image->tokens, image->tokensSize);
    writeChecksum(block, imageChecksum(block, image->literals, image->literalsSize, image->variables,
                                       image->variablesSize, image->tokens, image->tokensSize));
    *length = total;
    return (char *)block;
}

// With use false the block is only checked and image is not touched. With use true nothing is
// copied and no storage is recorded, so the block must outlive the image.
bool checkInStoreImage(InvocationContext *ctx, const char *block, size_t length, bool use, ProgramImage *image) {
    const uint8_t *b = (const uint8_t *)block;
    // The extra 8 bytes cover the literal pool's header, whose size field is read below before
    // anything else is known about the pool.
    if (!b || length < META_CONTROL_BYTES + 8 || length > 0xFFFFFFFFu) return false;
    if (readU16(b + META_TAG) != IMAGE_TAG || readU16(b + META_LEVEL) != IMAGE_LEVEL) return false;
    const uint8_t *lits = b + META_CONTROL_BYTES;
    int32_t litSize = readI32(lits + 4);
    // Leaves at least 8 bytes after the literal pool, so that the variable buffer's size field can
    // be read as well.
    if (litSize < 8 || (size_t)litSize > length - META_CONTROL_BYTES - 8) return false;
    const uint8_t *vars = lits + litSize;
    int32_t varSize = readI32(vars + 4);
    size_t rest = length - META_CONTROL_BYTES - (size_t)litSize;
    // The tokens image has no size of its own here: it is whatever remains, and at least one byte
    // must.
    if (varSize < 8 || (size_t)varSize >= rest) return false;
    const uint8_t *tokens = vars + varSize;
    size_t tokSize = rest - (size_t)varSize;
    if (readChecksum(b) != imageChecksum(b, lits, (size_t)litSize, vars, (size_t)varSize, tokens, tokSize)) return false;
    bool noMemory = false;
    // A lack of memory says nothing about the block, so it is raised as error 5, while a bad block
    // just returns false.
    if (!validateImage(tokens, tokSize, lits, (size_t)litSize, vars, (size_t)varSize, &noMemory)) {
        if (noMemory) raiseError(ctx, 5);
        return false;
    }
    if (use) {
        std::memset(image, 0, sizeof(*image));
        image->literals = lits;
        image->literalsSize = (uint32_t)litSize;
        image->variables = vars;
        image->variablesSize = (uint32_t)varSize;
        image->tokens = tokens;
        image->tokensSize = (uint32_t)tokSize;
    }
    return true;
}
