/* A stand-in Syntaxer with both entry points the editors bind. SyntaxCheck
 * reports no records and returns the check mode plus 40, so a test can see
 * that the call reached it. */
#include <stddef.h>

int FreeAllocateMem(void** block) {
    if (block) *block = NULL;
    return 1;
}

int SyntaxCheck(int mode, const char* text, int line, int column, int* errorCount, void** errors,
                int* parenthesisCount, void** parentheses, int* scopeCount, void** scopes) {
    (void)text;
    (void)line;
    (void)column;
    *errorCount = 0;
    *errors = NULL;
    *parenthesisCount = 0;
    *parentheses = NULL;
    *scopeCount = 0;
    *scopes = NULL;
    return mode + 40;
}
