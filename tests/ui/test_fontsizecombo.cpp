// The font size box: the standard sizes of a scalable font, the sizes of a
// bitmap font, and the text as the size.
#include "lib/exception.h"
#include "ui/fontsizecombo.h"

#include <QFontDatabase>
#include <QTest>

class TestFontSizeCombo : public QObject {
    Q_OBJECT
private slots:
    void startsWithZero();
    void scalableFontListsStandardSizes();
    void missingFontTakesTheSubstitute();
    void bitmapFontListsItsOwnSizes();
    void fontSizeIsTheText();
};

// Collects the entries in list order, so comparing with kStandard checks the order as well as the
// values.
static QStringList Items(const QComboBox& box) {
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
        items << box.itemText(i);
    return items;
}

static const QStringList kStandard{"8",  "9",  "10", "11", "12", "14", "16", "18",
                                   "20", "22", "24", "26", "28", "36", "48", "72"};

void TestFontSizeCombo::startsWithZero() {
    // Before a font is named the list is empty, but the text is already "0", so FontSize() has a
    // number to return.
    TBkFontSizeCombo box;
    QVERIFY(box.isEditable());
    QCOMPARE(box.currentText(), QStringLiteral("0"));
    QCOMPARE(box.FontSize(), 0);
    QCOMPARE(box.count(), 0);
}

void TestFontSizeCombo::scalableFontListsStandardSizes() {
    TBkFontSizeCombo box;
    // Naming a font fills the list and also selects its first entry, which is why the size becomes
    // 8.
    box.SetFontName(QStringLiteral("DejaVu Sans"));
    QCOMPARE(Items(box), kStandard);
    QCOMPARE(box.currentText(), QStringLiteral("8"));
    QCOMPARE(box.FontSize(), 8);
    // Writing the name again rebuilds the list without duplicates.
    box.SetFontSize(20);
    box.SetFontName(QStringLiteral("DejaVu Sans"));
    QCOMPARE(Items(box), kStandard);
    QCOMPARE(box.currentText(), QStringLiteral("8"));
}

void TestFontSizeCombo::missingFontTakesTheSubstitute() {
    TBkFontSizeCombo box;
    box.SetFontName(QStringLiteral("No Such Font Family 4711"));
    // The system substitutes an installed scalable font.
    QCOMPARE(Items(box), kStandard);
}

void TestFontSizeCombo::bitmapFontListsItsOwnSizes() {
    QString bitmapFamily;
    // Looks for a family that cannot be scaled smoothly and reports at least one size; which one
    // it finds depends on the machine.
    for (const QString& family : QFontDatabase::families())
        if (!QFontDatabase::isSmoothlyScalable(family) && !QFontDatabase::pointSizes(family).isEmpty()) {
            bitmapFamily = family;
            break;
        }
    if (bitmapFamily.isEmpty()) QSKIP("no bitmap font is installed");
    TBkFontSizeCombo box;
    box.SetFontName(bitmapFamily);
    // The entries are compared as numbers, because as text "10" would sort before "8".
    QList<int> sizes;
    for (const QString& item : Items(box))
        sizes << item.toInt();
    QVERIFY(!sizes.isEmpty());
    QVERIFY(std::is_sorted(sizes.begin(), sizes.end()));
    // A set drops duplicates, so equal counts mean that no size is listed twice.
    QCOMPARE(QSet<int>(sizes.begin(), sizes.end()).size(), sizes.size());
}

void TestFontSizeCombo::fontSizeIsTheText() {
    TBkFontSizeCombo box;
    box.SetFontName(QStringLiteral("DejaVu Sans"));
    box.SetFontSize(13); // not in the list
    QCOMPARE(box.currentText(), QStringLiteral("13"));
    QCOMPARE(box.FontSize(), 13);
    // Setting such a text is accepted; the exception comes only when FontSize() has to turn it
    // into a number.
    box.setEditText(QStringLiteral("big"));
    QVERIFY_THROWS_EXCEPTION(Exception, box.FontSize());
}

QTEST_MAIN(TestFontSizeCombo)
#include "test_fontsizecombo.moc"
