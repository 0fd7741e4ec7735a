// Temporary bodies until the stored-image, validation, dump and loader code lands.
#include "translate/image.h"
#include "translate/loader.h"
#include "api/context.h"
#include "exec/conditions.h"

// Gives the image and loader functions bodies that do no work, so that callers link and take their
// failure paths. Those with a bool result return false, so nothing validates, loads or saves. The
// two that must deliver a source text or an image raise error 3.
bool validateImage(const uint8_t *, size_t, const uint8_t *, size_t, const uint8_t *, size_t) { return false; }
bool validatePool(const uint8_t *, size_t, bool) { return false; }
bool readSourceStamp(int, SourceStamp *) { return false; }
bool saveToAttributes(InvocationContext *, const char *, const ProgramImage *, const SourceStamp *) { return false; }
bool loadFromAttributes(InvocationContext *, const char *, ProgramImage *) { return false; }
bool hasCurrentStoredImage(InvocationContext *, const char *) { return false; }
// The length is not set, so a caller must test the pointer first.
char *buildInStoreImage(InvocationContext *, const ProgramImage *, size_t *) { return nullptr; }
bool checkInStoreImage(InvocationContext *, const char *, size_t, bool, ProgramImage *) { return false; }
void dumpProgramImage(FILE *, const ProgramImage *, const ProgramImage *) {}
const char *cellCodeName(uint16_t) { return "?"; }
ProgramSourceKind programSourceKind(const InvocationContext *) { return SOURCE_FILE; }
ProgramSourceKind selectSource(InvocationContext *, const char *, const RXSTRING *) { return SOURCE_FILE; }
// Returns the name itself with length 0, which amounts to an empty extension.
const char *defaultExtension(InvocationContext *, const char *name, size_t *length) { *length = 0; return name; }
void setDefaultExtension(InvocationContext *, const char *) {}
bool findProgramFile(InvocationContext *, const char *, int, char *) { return false; }
bool resolveProgramName(InvocationContext *, const char *) { return false; }
// With no result to report failure, raising the error is the only signal; the SourceText stays
// untouched.
void readSource(InvocationContext *ctx, const char *, SourceText *) { raiseError(ctx, 3); }
void sourceFromText(SourceText *, const char *, size_t, bool) {}
void releaseSource(InvocationContext *, SourceText *) {}
// Ends a reading loop at once, leaving both outputs unset.
bool nextLine(SourceText *, const char **, uint32_t *) { return false; }
void obtainImage(InvocationContext *ctx, const char *, ProgramImage *) { raiseError(ctx, 3); }
int translateOnly(InvocationContext *, const char *) { return -3; }
