// nrexx-dump: translate a program file and list its image, one line per cell.
//   nrexx-dump FILE           translate FILE and list the new image
//   nrexx-dump --stored FILE  list the image stored with FILE, if current
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "context/context.h"
#include "translate/loader.h"
#include "translate/translator.h"

int main(int argc, char **argv) {
    bool stored = argc == 3 && std::strcmp(argv[1], "--stored") == 0;
    if (argc != 2 + (stored ? 1 : 0) || (argv[1][0] == '-' && !stored)) {
        std::fprintf(stderr, "usage: nrexx-dump [--stored] FILE\n");
        return 2;
    }
    const char *file = argv[argc - 1];
    InvocationContext *ctx = (InvocationContext *)std::calloc(1, sizeof(InvocationContext));
    heapInit(ctx);
    std::snprintf(ctx->programName, sizeof ctx->programName, "%s", file);
    ProgramImage image{};
    RecoveryPoint rp;
    ctx->r.recoveryPoint = &rp;
    if (setRecovery(rp) != 0) return 1;   // the error has been reported
    if (stored) {
        if (!loadFromAttributes(ctx, file, &image)) {
            std::fprintf(stderr, "nrexx-dump: no current stored image for %s\n", file);
            return 1;
        }
    } else {
        SourceText *source = (SourceText *)contextAlloc(ctx, sizeof(SourceText));
        readSource(ctx, file, source);
        ctx->activeSource = source;
        translateProgram(ctx, source, &image);
        releaseSource(ctx, source);
    }
    dumpProgramImage(stdout, &image);
    heapReleaseAll(ctx);
    std::free(ctx);
    return 0;
}
