// RexxVariablePool: the shared-variable interface for handlers called by a
// running program (subcommand handlers, external functions, exits).
#include <cstdio>
#include <cstring>

#include "context/context.h"
#include "api/invocation.h"
#include "platform/version.h"
#include "eval/varpool.h"
#include "errors/raise.h"
#include "host/queue_access.h"
#include "nrexx.h"

namespace {

// Lower-case letters are left out on purpose: symbolic names must arrive in upper case.
bool isSymbolChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '!' || c == '?' || c == '_' ||
           c == '@' || c == '#' || c == '$';
}

// Kind of a symbolic name: letters before the first period must already be
// upper case. SYMBOL_NONE when the name is not acceptable.
int symbolicKind(const RXSTRING &name) {
    if (!name.strptr || name.strlength == 0) return SYMBOL_NONE;
    const char *p = name.strptr;
    size_t n = name.strlength;
    size_t firstPeriod = n;
    for (size_t i = 0; i < n; i++) {
        if (p[i] == '.') {
            firstPeriod = i;
            break;
        }
        if (!isSymbolChar(p[i])) return SYMBOL_NONE;
    }
    if ((p[0] >= '0' && p[0] <= '9') || p[0] == '.') return SYMBOL_CONSTANT;
    // firstPeriod still equals n when the name has no period.
    if (firstPeriod == n) return SYMBOL_SIMPLE;
    if (firstPeriod == n - 1) return SYMBOL_STEM;
    return SYMBOL_COMPOUND;
}

int directKind(const RXSTRING &name) {
    if (!name.strptr || name.strlength == 0) return SYMBOL_NONE;
    return classifySymbol(name.strptr, name.strlength);
}

bool isVariableKind(int kind) { return kind == SYMBOL_SIMPLE || kind == SYMBOL_STEM || kind == SYMBOL_COMPOUND; }

// Deliver value into a caller's RXSTRING: new memory when its pointer is
// null, else into its buffer (truncated to its length). Answers flags.
uint8_t deliver(InvocationContext *ctx, StringRef value, RXSTRING &r, uint32_t &fullLength) {
    if (value.isNoValue()) value = emptyString;
    size_t n = value.length();
    fullLength = (uint32_t)n;
    if (!r.strptr) {
        // The extra byte holds the terminator and gives an empty value a real, non-null pointer.
        char *p = (char *)RexxAllocateMemory(n + 1);
        if (!p) return RXSHV_MEMFL;
        if (n) std::memcpy(p, value.data(), n);
        p[n] = 0;
        r.strptr = p;
        r.strlength = (uint32_t)n;
        return RXSHV_OK;
    }
    if (n > r.strlength) {
        if (r.strlength) std::memcpy(r.strptr, value.data(), r.strlength);
        return RXSHV_TRUNC;
    }
    if (n) std::memcpy(r.strptr, value.data(), n);
    if (n < r.strlength) r.strptr[n] = 0;
    return RXSHV_OK;
}

// A null pointer means no value at all, as opposed to a zero-length string with a pointer.
StringRef valueOf(InvocationContext *ctx, const RXSTRING &r) {
    if (!r.strptr) return noValue;
    return stringFromBytes(ctx, r.strptr, r.strlength);
}

// The upper-cased copy of a direct constant's name.
StringRef upperName(InvocationContext *ctx, const RXSTRING &r) {
    StringRef s = stringFromBytes(ctx, r.strptr, r.strlength);
    // The copy is newly made for this call, so it can be changed in place without touching the
    // caller's name.
    for (char *p = s.start; p < s.block->dataEnd; p++)
        if (*p >= 'a' && *p <= 'z') *p = (char)(*p - 32);
    return s;
}

// Comparison is exact, so the private names must be given in upper case.
bool nameIs(const RXSTRING &r, const char *text) {
    size_t n = std::strlen(text);
    return r.strlength == n && std::memcmp(r.strptr, text, n) == 0;
}

StringRef decimal(InvocationContext *ctx, long v) {
    char text[24];
    int n = std::snprintf(text, sizeof text, "%ld", v);
    return stringFromBytes(ctx, text, (size_t)n);
}

// Hands out the array itself, not a copy; entries may be noValue and have to be tested before use.
void programArguments(InvocationContext *ctx, StringRef **args, int32_t *count) {
    if (ctx->p.argumentArray || ctx->p.argumentCount) {
        *args = ctx->p.argumentArray;
        *count = ctx->p.argumentCount;
    } else {
        *args = ctx->arguments;
        *count = ctx->argumentCount;
    }
}

void privateValue(InvocationContext *ctx, SHVBLOCK *b) {
    const RXSTRING &name = b->shvname;
    if (!name.strptr || name.strlength == 0) {
        b->shvret |= RXSHV_BADN;
        return;
    }
    StringRef value;
    StringRef *args;
    int32_t count;
    programArguments(ctx, &args, &count);
    if (nameIs(name, "VERSION")) {
        value = stringFromText(ctx, nrexxVersionText);
    } else if (nameIs(name, "SOURCE")) {
        value = ctx->p.sourceString;
    } else if (nameIs(name, "QUENAME")) {
        value = stringFromText(ctx, activeQueueName(ctx));
    } else if (nameIs(name, "PARM")) {
        // PARM alone answers the number of arguments; PARM.n answers the nth one.
        value = decimal(ctx, count);
    } else if (name.strlength > 5 && std::memcmp(name.strptr, "PARM.", 5) == 0) {
        long n = 0;
        for (uint32_t i = 5; i < name.strlength; i++) {
            char c = name.strptr[i];
            // The bound is tested before each multiplication, so n cannot pass 1000000009 and fits
            // a 32-bit long.
            if (c < '0' || c > '9' || n > 100000000) {
                b->shvret |= RXSHV_BADN;
                return;
            }
            n = n * 10 + (c - '0');
        }
        if (n < 1) {
            b->shvret |= RXSHV_BADN;
            return;
        }
        // Numbers count from 1, so PARM.2 reads args[1]. A number beyond the count, or an omitted
        // argument, gives an empty string and no error flag; PARM.0 was refused above.
        value = n <= count && !args[n - 1].isNoValue() ? args[n - 1] : emptyString;
    } else {
        b->shvret |= RXSHV_BADN;
        return;
    }
    b->shvret |= deliver(ctx, value, b->shvvalue, b->shvvaluelen);
}

// Handles one request block and reports by adding flags to shvret, which runChain has cleared.
void processBlock(InvocationContext *ctx, SHVBLOCK *b) {
    uint8_t code = b->shvcode;
    // When poolAccess is anything but 1, setting an exit value is the only request accepted.
    if (code > RXSHV_EXIT || (code != RXSHV_EXIT && ctx->poolAccess != 1)) {
        b->shvret |= RXSHV_BADF;
        return;
    }
    switch (code) {
    case RXSHV_SET:
    case RXSHV_SYSET:
    case RXSHV_FETCH:
    case RXSHV_SYFET:
    case RXSHV_DROPV:
    case RXSHV_SYDRO: {
        // Relies on the numeric order of the codes: the symbolic set, fetch and drop must come
        // before their direct counterparts.
        bool symbolic = code <= RXSHV_DROPV;
        int kind = symbolic ? symbolicKind(b->shvname) : directKind(b->shvname);
        if (kind == SYMBOL_NONE) {
            b->shvret |= RXSHV_BADN;
            return;
        }
        bool fetch = code == RXSHV_FETCH || code == RXSHV_SYFET;
        // A constant's value is its own name, so fetching "12" gives "12" without a lookup. A
        // direct name is upper-cased first. Setting or dropping a constant ends in RXSHV_BADN
        // below.
        if (fetch && kind == SYMBOL_CONSTANT) {
            StringRef v = symbolic ? stringFromBytes(ctx, b->shvname.strptr, b->shvname.strlength)
                                   : upperName(ctx, b->shvname);
            b->shvret |= deliver(ctx, v, b->shvvalue, b->shvvaluelen);
            return;
        }
        if (!isVariableKind(kind)) {
            b->shvret |= RXSHV_BADN;
            return;
        }
        NameLookup found;
        if (!lookupByName(ctx, b->shvname.strptr, b->shvname.strlength, !fetch, symbolic, kind, &found)) {
            b->shvret |= RXSHV_BADN;
            return;
        }
        // This is information, not a failure: the operation goes on and its own flags are added.
        if (found.noValue) b->shvret |= RXSHV_NEWV;
        if (fetch) {
            b->shvret |= deliver(ctx, found.value, b->shvvalue, b->shvvaluelen);
        } else if (code == RXSHV_SET || code == RXSHV_SYSET) {
            setByName(ctx, found.entry, found.node, valueOf(ctx, b->shvvalue), kind);
        } else {
            dropByName(ctx, found.entry, found.node, kind);
        }
        return;
    }
    case RXSHV_NEXTV: {
        StringRef name, value;
        if (!nextVariable(ctx, &name, &value)) {
            // At the end of the walk the caller still gets a name and a value, both empty,
            // together with the flag.
            b->shvret |= RXSHV_LVAR;
            name = emptyString;
            value = emptyString;
        }
        b->shvret |= deliver(ctx, name, b->shvname, b->shvnamelen);
        // The stem part of the name is upper case.
        uint32_t shown = b->shvnamelen < b->shvname.strlength ? b->shvnamelen : b->shvname.strlength;
        // Stops at the first period, so "abc.xY" becomes "ABC.xY" and the tail keeps its case.
        for (uint32_t i = 0; i < shown && b->shvname.strptr[i] != '.'; i++) {
            char c = b->shvname.strptr[i];
            if (c >= 'a' && c <= 'z') b->shvname.strptr[i] = (char)(c - 32);
        }
        b->shvret |= deliver(ctx, value, b->shvvalue, b->shvvaluelen);
        return;
    }
    case RXSHV_PRIV:
        privateValue(ctx, b);
        return;
    case RXSHV_EXIT:
        // An exit value is accepted once, and only while exitValueAllowed is set.
        if (!ctx->exitValueAllowed || ctx->exitValueSet) {
            b->shvret |= RXSHV_BADF;
            return;
        }
        // The value is copied before the flag is set, so an error while copying does not leave the
        // flag claiming a value.
        ctx->resultValue = valueOf(ctx, b->shvvalue);
        ctx->exitValueSet = 1;
        return;
    }
}

// State kept across a transfer to the interface's recovery point.
struct PoolCall {
    InvocationContext *ctx;
    SHVBLOCK *first;
    uint16_t savedTrace;
    uint8_t savedDispatch;
    uint8_t savedPoolCall;
    int32_t savedError;
    RecoveryPoint *savedRecovery;
    uint32_t result;
};

// A failed block does not stop the chain; each block has its own flags and the result combines
// them all. Only an error that transfers to the recovery point cuts the walk short.
void runChain(PoolCall *call) {
    for (SHVBLOCK *b = call->first; b; b = b->shvnext) {
        b->shvret = 0;
        processBlock(call->ctx, b);
        call->result |= b->shvret;
    }
}

}  // namespace

// The library lock is held from the context search to the end of the chain, so each way out has to
// release it.
extern "C" NREXX_API uint32_t RexxVariablePool(PSHVBLOCK request) {
    if (!lockLibrary()) return RXSHV_NOAVL;
    InvocationContext *ctx = findContextLocked(0, 0);
    if (!ctx || ctx->poolAccess == 0 || !ctx->contextActive) {
        unlockLibrary();
        return RXSHV_NOAVL;
    }
    PoolCall call;
    call.ctx = ctx;
    call.first = request;
    // The calling program goes on after this request, so everything changed below is saved here
    // and put back on both paths.
    call.savedTrace = ctx->r.traceSetting;
    call.savedDispatch = ctx->r.conditionDispatch;
    call.savedPoolCall = ctx->poolCallActive;
    call.savedError = ctx->errorNumber;
    call.savedRecovery = ctx->r.recoveryPoint;
    call.result = 0;
    // Pool operations are never traced and raise no conditions: an error
    // comes back to this call's own recovery point.
    ctx->r.traceSetting = 0;
    ctx->r.conditionDispatch = 0;
    ctx->poolCallActive = 1;
    RecoveryPoint point;
    ctx->r.recoveryPoint = &point;
    if (setRecovery(point) != 0) {
        // An error inside a pool operation ends the call.
        if (call.first) {
            // The flag goes on the first block, whichever one was being processed, and the result
            // is then taken from that block alone.
            call.first->shvret |= RXSHV_MEMFL;
            call.result = call.first->shvret;
        }
    } else {
        runChain(&call);
    }
    ctx->r.traceSetting = call.savedTrace;
    ctx->r.conditionDispatch = call.savedDispatch;
    ctx->poolCallActive = call.savedPoolCall;
    // point lives in this frame, so the program's own recovery point must be back in place before
    // returning.
    ctx->r.recoveryPoint = call.savedRecovery;
    // Hides an error raised inside the pool operation from the running program.
    ctx->errorNumber = call.savedError;
    unlockLibrary();
    return call.result;
}
