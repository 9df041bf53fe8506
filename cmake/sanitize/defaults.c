/* The sanitizers' defaults for every program of a sanitized build
 * (CORVALE_SANITIZE), whether ctest or a developer starts it; options in
 * ASAN_OPTIONS, LSAN_OPTIONS and UBSAN_OPTIONS still override them one by one.
 *
 * Allocation stacks are taken with the quick unwinder, which follows frame
 * pointers: Qt, the engine and the other system libraries are built without
 * them, so a block allocated inside one of them shows only the function that
 * called malloc. The unwinder that reads the unwind tables walks through them,
 * but at every allocation, which makes the sanitized tests 15 to 25 times
 * slower. Set ASAN_OPTIONS=fast_unwind_on_malloc=0:malloc_context_size=64 to
 * see whole allocation stacks; scripts/test reruns a failed sanitized test so.
 * Stacks of the errors themselves are always whole. */

const char* __asan_default_options(void);
const char* __ubsan_default_options(void);

const char* __asan_default_options(void) {
    return "detect_leaks=1";
}

const char* __ubsan_default_options(void) {
    return "print_stacktrace=1";
}
