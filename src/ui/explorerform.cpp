/*
 * Holds one program-wide explorer pointer, which is neither owned nor freed here.
 */
#include "explorerform.h"

namespace {
IExplorerForm* gExplorerForm = nullptr;
} // namespace

IExplorerForm* ExplorerForm() {
    return gExplorerForm;
}

void SetExplorerForm(IExplorerForm* explorer) {
    gExplorerForm = explorer;
}
