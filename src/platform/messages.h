// Message retrieval from the message file REX.MSG.
//
// The file is plain text, one message per line:  REXnnnnT text
// where the first nine characters (REX, four digits giving the message
// number, a type letter and a blank) are the message's identifier and the
// text runs to the end of the line, trailing blanks included. Lines that are
// empty or begin with '#' are comments. %1 to %9 in a text are replaced by
// the inserts (a missing insert becomes empty).
//
// The file is looked for next to the library file, then in ../share/nrexx
// from there, then in the installed data directory.
#pragma once
#include <cstddef>

// Fetch message number with inserts: the identifier, the text and a line
// feed, cut to size bytes (NUL-terminated when there is room). Answers 0 and
// the length, or non-zero when the file or the message cannot be found.
int platformGetMessage(const char *const *inserts, int insertCount, char *buffer, size_t size,
                       int number, const char *fileName, size_t *length);
// The text alone (no identifier, no line end) with empty inserts, cut to
// size - 1 bytes and NUL-terminated. False when it cannot be fetched.
bool platformGetMessageText(int number, char *buffer, size_t size, size_t *length);
// True when the message file could not be read for want of memory (it is
// tried again at the next fetch).
bool platformMessagesShortOfMemory();
// Write a message to a handle (standard output is flushed first).
bool platformWriteMessage(int handle, const char *text, size_t n);
// Where the message file was found (empty if it was not).
const char *platformMessageFilePath();
