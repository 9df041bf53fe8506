// The SQL text popup of the column grids (src/ui) edits with QScintilla and
// the SQL highlighting of the editor frame once this is installed.
#pragma once

// Installs the factory for the whole run; the grids' plain text edit serves
// where it is not installed (the grids' own tests).
void InstallSqlTextPopupEditor();
