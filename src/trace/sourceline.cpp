// SOURCELINE([n]): the number of lines of the program, or line n read again
// from the program's source.
#include "context/context.h"
#include "builtins/args.h"
#include "builtins/handlers.h"
#include "errors/raise.h"
#include "translate/image.h"
#include "translate/loader.h"

NREXX_BUILTIN(builtinSourceline) {
    int32_t lines = imageLineCount(ctx->p.mainImage.tokens);
    if (!argGiven(argCount, args, 0)) {
        *result = countResult(ctx, (uint64_t)(lines < 0 ? 0 : lines));
        return;
    }
    int32_t n = wholeNumberArg(ctx, args[0]);
    if (n < 1 || n > lines) raiseError(ctx, 40);
    SourceText source;
    readSource(ctx, ctx->programName, &source);
    const char *start = nullptr;
    uint32_t length = 0;
    bool found = true;
    for (int32_t i = 0; i < n && found; i++) found = nextLine(&source, &start, &length);
    *result = found ? copyResult(ctx, start, length) : emptyString;
    releaseSource(ctx, &source);
}
