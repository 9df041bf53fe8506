// SQL text files in the encodings of the open and save dialogs: "ANSI" (the
// legacy code page of the interface language), UTF-16 little- and big-endian
// with a byte-order mark, and UTF-8.
#pragma once

#include "ui/encodingdialog.h"

#include <QString>

namespace SqlFiles {

// The file's text. A byte-order mark of the encoding is dropped. Raises
// Exception when the file cannot be read or is not valid text in the
// encoding: a text that would not be written back byte for byte is never
// handed out.
QString ReadText(const QString& fileName, TDlgEncoding encoding);

// Writes the text in the encoding (UTF-16 with its byte-order mark) through a
// temporary file that replaces the file only once it is complete. Raises
// Exception when that fails, or when the ANSI code page cannot hold every
// character; the file is then left as it was.
void WriteText(const QString& fileName, TDlgEncoding encoding, const QString& text);

// The encoding the charset detector guesses for the file.
TDlgEncoding DetectEncoding(const QString& fileName);

} // namespace SqlFiles
