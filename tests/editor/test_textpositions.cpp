// The converter between Syntaxer's code points, QString's UTF-16 units and the
// code editor's UTF-8 bytes, checked against Qt's own encoders.
#include "editor/textpositions.h"

#include <gtest/gtest.h>

#include <QList>
#include <QString>

using namespace TextPositions;

namespace {

const QString kLines[] = {
    QString(),
    QStringLiteral("select 1"),
    QStringLiteral("\tselect\t*"),
    QStringLiteral("select '日本語' from 表"),
    QStringLiteral("select '😀' || x"),
    QStringLiteral("😀😀a\t中"),
    QStringLiteral("é ß ∑ 𝄞 z"),
};

TEST(TextPositions, AgreeWithQtAtEveryCharacterBoundary) {
    for (const QString& line : kLines) {
        int points = 0;
        for (int units = 0; units <= line.size(); ++units) {
            if (units > 0 && line[units - 1].isHighSurrogate()) continue; // inside a pair
            const QString before = line.left(units);
            EXPECT_EQ(CodePointsBefore(line, units), before.toUcs4().size()) << line.toStdString() << units;
            EXPECT_EQ(Utf16UnitsOfCodePoints(line, points), units) << line.toStdString() << points;
            EXPECT_EQ(Utf8BytesBefore(line, units), before.toUtf8().size()) << line.toStdString() << units;
            EXPECT_EQ(Utf16UnitsOfUtf8Bytes(line, before.toUtf8().size()), units) << line.toStdString();
            ++points;
        }
    }
}

TEST(TextPositions, ClampAndNeverSplitACharacter) {
    const QString line = QStringLiteral("a😀b");
    EXPECT_EQ(Utf16UnitsOfCodePoints(line, 99), 4);
    EXPECT_EQ(Utf16UnitsOfCodePoints(line, -3), 0);
    EXPECT_EQ(CodePointsBefore(line, 99), 3);
    EXPECT_EQ(CodePointsBefore(line, 2), 1); // the middle of the pair counts nothing of it
    EXPECT_EQ(Utf8BytesBefore(line, 2), 1);
    EXPECT_EQ(Utf8BytesBefore(line, -1), 0);
    EXPECT_EQ(Utf16UnitsOfUtf8Bytes(line, 3), 1); // a byte count inside the emoji stops before it
    EXPECT_EQ(Utf16UnitsOfUtf8Bytes(line, 99), 4);
    // A column past the end of a CJK line stops at the line's end.
    EXPECT_EQ(Utf16UnitsOfCodePoints(QStringLiteral("日本"), 5), 2);
}

} // namespace
