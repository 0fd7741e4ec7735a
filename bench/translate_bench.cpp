// Translation speed: a generated program of 50,000 lines (assignments,
// expressions with calls, IF/ELSE, DO loops, SELECT, PARSE, strings and
// comments) translated repeatedly; prints lines per second.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "context/context.h"
#include "translate/image.h"
#include "translate/loader.h"
#include "translate/translator.h"

// Builds one synthetic source text, translates it a number of rounds in a single context, and
// reports the fastest round. The text is made once, before the rounds, so building it never counts
// as translation time. Each round produces a fresh image, takes its cell and line counts and
// releases it before the next. A negative time from a round ends the run with exit status 1.
static std::string generate(int lines) {
    std::string s;
    s.reserve((size_t)lines * 40);
    int n = 0;
    while (n < lines) {
        int i = n;
        s += "/* block " + std::to_string(i) + " */ total.i = total.i + value" + std::to_string(i % 97) + " * 2\n";
        s += "if length(name" + std::to_string(i % 13) + ") > 3 then say 'long' name; else say \"short\"\n";
        s += "do j = 1 to 10 by 2\n";
        s += "  parse var line" + std::to_string(i % 7) + " first rest '(' inner ')' .\n";
        s += "  call helper j, first || rest, substr(line, 2, 3)\n";
        s += "end j\n";
        s += "select; when x = 1 then nop; when x == 'abc'x then x = x + 1; otherwise x = 0; end\n";
        // The label stays unique because i grows by 8 with each block; a repeated name would
        // change what is measured.
        s += "label" + std::to_string(i) + ": return (a + b) // c - d ** 2\n";
        // Each block appends eight lines, so the total rounds up: a request for 10 gives 16, plus
        // the helper line.
        n += 8;
    }
    s += "helper: return\n";
    return s;
}

// One translation; returns its time in seconds, or a negative value on error.
static double translateOnce(InvocationContext *ctx, const std::string &text, int32_t *cells, int32_t *lines) {
    RecoveryPoint rp;
    ctx->r.recoveryPoint = &rp;
    // An error during translation comes back here with a non-zero value, so the recovery point
    // must be set first.
    if (setRecovery(rp) != 0) return -1;
    SourceText src;
    ProgramImage image{};
    sourceFromText(&src, text.data(), text.size(), false);
    auto t0 = std::chrono::steady_clock::now();
    translateProgram(ctx, &src, &image);
    auto t1 = std::chrono::steady_clock::now();
    *cells = imageCellCount(image.tokens);
    *lines = imageLineCount(image.tokens);
    // The counts are read from image.tokens, so they must be taken before this release.
    releaseProgramImage(ctx, &image);
    return std::chrono::duration<double>(t1 - t0).count();
}

int main(int argc, char **argv) {
    int lines = argc > 1 ? std::atoi(argv[1]) : 50000;
    int rounds = argc > 2 ? std::atoi(argv[2]) : 10;
    std::string text = generate(lines);
    InvocationContext *ctx = (InvocationContext *)std::calloc(1, sizeof(InvocationContext));
    heapInit(ctx);
    double best = 1e30;
    int32_t cells = 0, linesRead = 0;
    for (int r = 0; r < rounds; r++) {
        double t = translateOnce(ctx, text, &cells, &linesRead);
        if (t < 0) {
            std::fprintf(stderr, "translation failed: error %d\n", ctx->errorNumber);
            return 1;
        }
        // The minimum is kept because other load on the machine can only lengthen a round.
        if (t < best) best = t;
    }
    std::printf("translated %d lines (%d cells) in %.3f ms: %.0f lines per second\n", linesRead, cells,
                best * 1000, linesRead / best);
    // The heap is released through ctx, so this must come before ctx is freed.
    heapReleaseAll(ctx);
    std::free(ctx);
    return 0;
}
