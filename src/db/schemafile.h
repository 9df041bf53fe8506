// The schema script of an explorer tree written into a file: each line is
// encoded and written as soon as it is made, so that neither the rows nor
// the script are ever held in memory, and the file is replaced only when the
// whole script was written.
#pragma once

#include <QString>

class TExplorerCore;

// "Default" (the ANSI code page, no byte-order mark), "UTF8", "UTF16"
// (little-endian) and "UTF16BE", the last three with their byte-order mark.
enum TScriptEncoding { sfAnsi, sfUtf8, sfUtf16, sfUtf16BE };

// Writes core's schema script (WriteSchema) into fileName, every line ended
// by CR LF. True when written; false when the progress handler aborted,
// and then the file is left as it was (or not made). Errors of the build or
// of the file raise, also leaving the file as it was.
bool WriteSchemaFile(TExplorerCore& core, const QString& fileName, TScriptEncoding encoding,
                     bool extractData);
