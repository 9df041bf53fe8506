// The about box: the program's file version, the engine's own version and the
// range of years that ends with this year.
#include "app/aboutform.h"
#include "lib/versioninfo.h"

#include <QDate>
#include <QTest>

// Checks the text both through a real form and through the static AboutLines(), which takes
// versions and year as arguments.
class TestAboutForm : public QObject {
    Q_OBJECT
private slots:
    void showsTheVersions();
    void linesForAnUnknownEngine();
};

void TestAboutForm::showsTheVersions() {
    TAboutForm about;
    QCOMPARE(about.windowTitle(), QStringLiteral("About..."));
    // The expected engine version is fixed here and again in the fourth line below, so both must
    // change together with the SQLite library.
    QCOMPARE(TAboutForm::GetSqliteLibVersion(), QStringLiteral("3.15.2"));
    const QList<TAboutLine>& lines = about.ScrollText()->Lines();
    // QVERIFY leaves the test on failure, which keeps the indexes below, up to 11, inside the
    // list.
    QVERIFY(lines.size() >= 13);
    QCOMPARE(lines[0].Text, QStringLiteral("Corvale"));
    QCOMPARE(lines[0].Style, TAboutLine::lsTitle);
    QCOMPARE(lines[1].Text, QStringLiteral("Version %1 ").arg(GetFileVersion()));
    QVERIFY(!GetFileVersion().isEmpty());
    QCOMPARE(lines[2].Text, QStringLiteral("SQLite Library"));
    QCOMPARE(lines[3].Text, QStringLiteral("Version 3.15.2 "));
    QVERIFY(lines[5].Text.endsWith(QStringLiteral("-%1 Brannock").arg(QDate::currentDate().year())));
    QCOMPARE(lines[11].Text, QStringLiteral("Credits:"));
    QCOMPARE(lines[11].Style, TAboutLine::lsHeading);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
}

// Passing the year 2031 makes the result independent of the clock, and "Unknown" shows that the
// version text is inserted as given.
void TestAboutForm::linesForAnUnknownEngine() {
    const QList<TAboutLine> lines =
        TAboutForm::AboutLines(QStringLiteral("0.1.0.0"), QStringLiteral("Unknown"), 2031);
    QCOMPARE(lines[1].Text, QStringLiteral("Version 0.1.0.0 "));
    QCOMPARE(lines[3].Text, QStringLiteral("Version Unknown "));
    QVERIFY(lines[5].Text.contains(QStringLiteral("-2031 ")));
}

QTEST_MAIN(TestAboutForm)
#include "test_aboutform.moc"
