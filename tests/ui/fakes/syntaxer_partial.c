/* A stand-in Syntaxer that lacks SyntaxCheck. */
#include <stddef.h>

int FreeAllocateMem(void** block) {
    if (block) *block = NULL;
    return 1;
}
