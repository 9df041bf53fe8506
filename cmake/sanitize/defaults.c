/* The sanitizers' defaults for every program of a sanitized build
 * (CORVALE_SANITIZE), whether ctest or a developer starts it; options in
 * ASAN_OPTIONS, LSAN_OPTIONS and UBSAN_OPTIONS still override them one by one.
 *
 * Every report names its callers. Qt and the other system libraries are built
 * without frame pointers, so the quick unwinder stops at the first of their
 * frames: a leak or a freed block allocated inside Qt would show only the Qt
 * function that called malloc. The unwinder that reads the unwind tables
 * walks through them instead, at every allocation (which costs time), and up
 * to 64 frames, enough to get from deep inside Qt's event delivery back to
 * our own code. */

const char* __asan_default_options(void);
const char* __ubsan_default_options(void);

const char* __asan_default_options(void) {
    return "detect_leaks=1:fast_unwind_on_malloc=0:malloc_context_size=64";
}

const char* __ubsan_default_options(void) {
    return "print_stacktrace=1";
}
