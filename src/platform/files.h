// File services: handles, standard file information, names and searches.
#pragma once
#include <cstddef>
#include <atomic>
#include <cstdint>

constexpr int PLATFORM_STDIN = 0;
constexpr int PLATFORM_STDOUT = 1;
constexpr int PLATFORM_STDERR = 2;

// Open modes (combine one access mode with one disposition).
enum : int {
    OPEN_READ = 0x01,
    OPEN_WRITE = 0x02,
    OPEN_READ_WRITE = 0x03,
    OPEN_FAIL_IF_ABSENT = 0x00,
    OPEN_CREATE = 0x10,        // open, creating the file if it does not exist
    OPEN_TRUNCATE = 0x20,      // replace the contents of an existing file
    OPEN_APPEND = 0x40,        // every write goes to the end
};

// Handle or -1. A directory is not opened (EISDIR).
int platformOpenFile(const char *name, int mode);
// Reads and writes wait in poll, so that a break or a termination signal
// (platform/interrupts.h) ends a wait on a pipe, FIFO or terminal; stop,
// when given, is a flag that ends the wait too (a program's halt request).
// An ended wait fails with errno EINTR.
// Bytes read, 0 at the end, -1 on failure.
long platformReadFile(int handle, void *buffer, size_t n, const std::atomic<uint8_t> *stop = nullptr);
// Bytes written (all of them unless the system refuses or the wait is
// ended; errno then says why), -1 when none could be.
long platformWriteFile(int handle, const void *buffer, size_t n, const std::atomic<uint8_t> *stop = nullptr);
// Reserve disk space for [offset, offset + length) without changing the
// file's size, so that writing there cannot fail for want of space. False
// when the space cannot be had or the file system cannot reserve.
bool platformReserveFileSpace(int handle, int64_t offset, int64_t length);
// Give back space reserved past the end of the file, up to end.
void platformReleaseFileSpace(int handle, int64_t end);
// Open /dev/null (for reading) on any of the handles 0, 1 and 2 that is
// closed, so that no file opened later takes its number: reads there find
// the end of the input, writes fail as they would on the closed handle.
void platformGuardStandardHandles();
// Whether name is a FIFO (a named pipe).
bool platformIsFifo(const char *name);
// Write n bytes and a line end with one call (a loop only after a partial
// write), so that a line is not split among other writers' output.
bool platformWriteLine(int handle, const char *text, size_t n);
// New position from the start, or -1. whence: 0 start, 1 current, 2 end.
int64_t platformSeekFile(int handle, int64_t offset, int whence);
bool platformCloseFile(int handle);

// Attribute bits of the standard file information.
enum : uint32_t {
    FILE_ATTR_READONLY = 0x01,
    FILE_ATTR_DIRECTORY = 0x10,
    FILE_ATTR_ARCHIVE = 0x20,
};

// Packed date word: day in bits 0-4, month in 5-8, year - 1980 in 9-15.
// Packed time word: seconds / 2 in bits 0-4, minutes in 5-10, hours in 11-15.
struct PlatformFileInfo {
    uint16_t creationDate, creationTime;
    uint16_t accessDate, accessTime;
    uint16_t writeDate, writeTime;
    uint32_t size;             // low 32 bits of fullSize, saturated
    uint32_t allocatedSize;
    uint32_t attributes;
    // Beyond the standard 24 bytes: exact values for currency checks.
    int64_t fullSize;
    int64_t writeSeconds;      // modification time, seconds since the epoch
    int32_t writeNanoseconds;
    uint32_t mode;             // st_mode
};

bool platformFileInfo(int handle, PlatformFileInfo *info);
bool platformFileInfoByName(const char *name, PlatformFileInfo *info);
// Set the access and write dates and times of an open file from the packed words.
bool platformSetFileInfo(int handle, const PlatformFileInfo *info);

uint16_t platformPackDate(int year, int month, int day);
uint16_t platformPackTime(int hours, int minutes, int seconds);

// The absolute form of name, against the current directory, with "." and
// ".." resolved textually; the file need not exist. False if it does not fit.
bool platformFullName(const char *name, char *out, size_t outSize);

// A name has a path when it contains a '/'.
bool platformNameHasPath(const char *name);
// Whether name exists as a file that is not a directory.
bool platformIsFile(const char *name);
// Look for a file (not a directory) of this name: a name with a path only as
// given, any other name in the current directory and then in each directory
// of PATH. Writes the full name found. False if not found or too long.
bool platformSearchFile(const char *name, char *out, size_t outSize);

enum PlatformHandleType : int {
    HANDLE_INVALID = -1,
    HANDLE_FILE = 0,
    HANDLE_DEVICE = 1,
    HANDLE_PIPE = 2,
};
PlatformHandleType platformHandleType(int handle);
bool platformIsTerminal(int handle);
// Columns of the terminal on handle, 0 when it is not a terminal.
int platformTerminalColumns(int handle);

bool platformDeleteFile(const char *name);
