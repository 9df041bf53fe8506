/*
 * Converts columns by walking the line from its start, one whole character at a time, so each call
 * costs time in proportion to the distance covered. CharUnits decides where characters end, and
 * all four conversions rely on it, which keeps them consistent with each other.
 */
#include "textpositions.h"

#include <algorithm>

namespace TextPositions {

namespace {

// The length in UTF-16 units of the character that starts at i.
int CharUnits(QStringView line, qsizetype i) {
    // A surrogate without its partner counts as a character of one unit, so the walks always
    // advance.
    return line[i].isHighSurrogate() && i + 1 < line.size() && line[i + 1].isLowSurrogate() ? 2 : 1;
}

int Utf8Bytes(QStringView line, qsizetype i, int units) {
    if (units == 2) return 4;
    const char16_t c = line[i].unicode();
    if (c < 0x80) return 1;
    if (c < 0x800) return 2;
    return 3; // also a lone surrogate, which UTF-8 writes as a replacement character
}

} // namespace

int CodePointsBefore(QStringView line, int utf16Units) {
    const qsizetype end = std::clamp<qsizetype>(utf16Units, 0, line.size());
    int points = 0;
    for (qsizetype i = 0; i < end;) {
        const int units = CharUnits(line, i);
        // For "a" followed by a surrogate pair, 2 units reach into the pair, so the result is 1
        // code point.
        if (i + units > end) break;
        i += units;
        ++points;
    }
    return points;
}

int Utf16UnitsOfCodePoints(QStringView line, int codePoints) {
    qsizetype i = 0;
    for (int n = 0; n < codePoints && i < line.size(); ++n)
        i += CharUnits(line, i);
    return static_cast<int>(i);
}

int Utf8BytesBefore(QStringView line, int utf16Units) {
    const qsizetype end = std::clamp<qsizetype>(utf16Units, 0, line.size());
    int bytes = 0;
    for (qsizetype i = 0; i < end;) {
        const int units = CharUnits(line, i);
        if (i + units > end) break;
        bytes += Utf8Bytes(line, i, units);
        i += units;
    }
    return bytes;
}

int Utf16UnitsOfUtf8Bytes(QStringView line, int utf8Bytes) {
    int bytes = 0;
    qsizetype i = 0;
    while (i < line.size()) {
        const int units = CharUnits(line, i);
        const int size = Utf8Bytes(line, i, units);
        // Given "é", which takes two bytes, a count of 1 yields 0 units. A negative count stops
        // here at once.
        if (bytes + size > utf8Bytes) break;
        bytes += size;
        i += units;
    }
    return static_cast<int>(i);
}

} // namespace TextPositions
