// Positions within one line of text in the three units that meet in the SQL
// editor: Syntaxer's code points, QString's UTF-16 code units and the code
// editor's UTF-8 byte offsets. A tab is one unit of each; a character outside
// the basic multilingual plane is one code point, two UTF-16 units and four
// bytes. Counts run from 0 and are clamped to the line: no result ever passes
// its end, and a count that would split a character stops before it.
#pragma once

#include <QStringView>

namespace TextPositions {

// The code points in the first utf16Units units of the line.
int CodePointsBefore(QStringView line, int utf16Units);
// The UTF-16 units taken by the first codePoints code points of the line.
int Utf16UnitsOfCodePoints(QStringView line, int codePoints);
// The UTF-8 bytes taken by the first utf16Units units of the line.
int Utf8BytesBefore(QStringView line, int utf16Units);
// The UTF-16 units taken by the first utf8Bytes bytes of the line.
int Utf16UnitsOfUtf8Bytes(QStringView line, int utf8Bytes);

} // namespace TextPositions
