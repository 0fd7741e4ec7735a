// nrexx: run a REXX program from the command line.
#include <cstdio>
#include "nrexx.h"

int main(int argc, char **argv) {
    std::fprintf(stderr, "nrexx: not yet able to run programs\n");
    return 2;
}
