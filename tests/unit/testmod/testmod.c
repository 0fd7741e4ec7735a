/* A small module for the module-loading tests. */
__attribute__((visibility("default"))) int nrexxTestTwice(int x) { return 2 * x; }
