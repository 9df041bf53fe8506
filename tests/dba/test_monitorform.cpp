// The SQL log and the SQL monitor window: the log keeps the 100 newest
// entries and numbers them on; the window follows it, deletes and clears;
// statements run on real connections reach it through the program's monitor
// hook with their database's alias, and a key change never shows its key.
#include "components/bksqlite3db.h"
#include "db/dbnoderegistry.h"
#include "db/dmglobal.h"
#include "db/logcollection.h"
#include "dba/monitorform.h"
#include "dba/queryform.h"
#include "editor/sqleditorframe.h"
#include "listednode.h"

#include "support/testsupport.h"

#include <QAction>
#include <QDateTime>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <memory>

using testsupport::TConfigFolder;
using testsupport::TRecordingSink;

namespace {

// Index 0 is the oldest entry kept, so comparing the result with a Range checks order, gaps and
// count in one step.
QList<int> Numbers(const TLogCollection& log) {
    QList<int> numbers;
    for (int i = 0; i < log.Count(); ++i)
        numbers << log.Log(i).No;
    return numbers;
}

// The number stands as text in column 0. Text that is no number turns into 0 and so fails against
// the expected numbers, which begin at 1.
QList<int> RowNumbers(const TMonitorForm& form) {
    QList<int> numbers;
    for (int i = 0; i < form.jlvSql()->topLevelItemCount(); ++i)
        numbers << form.jlvSql()->topLevelItem(i)->text(0).toInt();
    return numbers;
}

// Both ends are included: Range(51, 150) holds 100 numbers. A last below first gives an empty
// list.
QList<int> Range(int first, int last) {
    QList<int> numbers;
    for (int n = first; n <= last; ++n)
        numbers << n;
    return numbers;
}

// The statement counter starts at 0 in every call, while entry numbers start at 1 in an empty log:
// entry n of a first batch holds "select n-1" and the clock time 1000 + n - 1.
void AddStatements(int count) {
    for (int i = 0; i < count; ++i)
        AddMonitorLog(QStringLiteral("Db"), QStringLiteral("select %1").arg(i), 1000 + i);
}

} // namespace

class TestMonitorForm : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void logKeepsTheNewestAndNumbersOn();
    void entriesCarryTheLocalTime();
    void deletingAndClearingRenumberOnlyWhenEmpty_data();
    void deletingAndClearingRenumberOnlyWhenEmpty();
    void windowFollowsTheLog();
    void windowDeleteAndClear();
    void statementsOfConnectionsReachTheMonitor();
    void keyChangeNeverShowsItsKey();

private:
    std::unique_ptr<TRecordingSink> fSink;
    std::unique_ptr<TConfigFolder> fConfig;
};

// Runs before every test and every data row. The log outlives a single test, so it is emptied here
// to make the numbering start at 1 again.
void TestMonitorForm::init() {
    fSink = std::make_unique<TRecordingSink>();
    fConfig = std::make_unique<TConfigFolder>();
    LogCollection().ClearAll();
}

// The helpers go in the reverse order of their making in init.
void TestMonitorForm::cleanup() {
    LogCollection().ClearAll();
    fConfig.reset();
    fSink.reset();
}

void TestMonitorForm::logKeepsTheNewestAndNumbersOn() {
    AddStatements(150);
    const TLogCollection& log = LogCollection();
    // Of 150 entries the first 50 have gone, so index 0 is number 51, logged with i = 50, and
    // index 99 is number 150 with the clock time 1000 + 149.
    QCOMPARE(Numbers(log), Range(51, 150));
    QCOMPARE(log.Log(0).Statement, QStringLiteral("select 50"));
    QCOMPARE(log.Log(99).ClockTime, std::uint64_t(1149));
    QCOMPARE(log.Log(99).Database, QStringLiteral("Db"));
    // CurrNo is the number the next entry will get, one past the newest.
    QCOMPARE(log.CurrNo(), 151);
    // A monitor opened now lists exactly those, with the raw clock time.
    TMonitorForm form;
    QCOMPARE(RowNumbers(form), Range(51, 150));
    QCOMPARE(form.jlvSql()->topLevelItem(99)->text(4), QStringLiteral("1149"));
    QCOMPARE(form.jlvSql()->topLevelItem(99)->text(3), QStringLiteral("select 149"));
}

void TestMonitorForm::entriesCarryTheLocalTime() {
    // In a zone half an hour off the hour, the entries of one second and of
    // the next carry the local time of the moment they were logged; the
    // window shows that time.
    const QByteArray oldZone = qgetenv("TZ");
    // In this notation the sign counts westwards, so -5:30 lies east of UTC and the expected
    // offset is positive.
    qputenv("TZ", "XYZ-5:30");
    QTest::qWait(1001); // the offset read in an earlier second is not used
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    AddStatements(3);
    QTest::qWait(1001);
    AddStatements(2);
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    // The window fills its rows while the test zone is still in force. The old zone comes back
    // before the first check, because a failing check returns at once and would leave the zone set
    // for the tests that follow.
    TMonitorForm form;
    if (oldZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldZone);
    // 5 * 3600 + 1800 = 19800 seconds.
    constexpr int kOffset = 5 * 3600 + 1800;
    const TLogCollection& log = LogCollection();
    QCOMPARE(log.Count(), 5);
    for (int i = 0; i < log.Count(); ++i) {
        const QDateTime time = log.Log(i).Time;
        QCOMPARE(time.offsetFromUtc(), kOffset);
        const qint64 at = time.toMSecsSinceEpoch();
        QVERIFY(before <= at && at <= after);
        QVERIFY(i == 0 || log.Log(i - 1).Time.toMSecsSinceEpoch() <= at);
        // The zone's wall clock, as the window shows it.
        const QDateTime wall = QDateTime::fromMSecsSinceEpoch(at, Qt::UTC).addSecs(kOffset);
        // The expected wall time is counted in UTC and shifted by the offset, so it does not
        // depend on the zone now in force.
        QCOMPARE(time.date(), wall.date());
        QCOMPARE(time.time(), wall.time());
        QCOMPARE(form.jlvSql()->topLevelItem(i)->text(1), QLocale().toString(wall, QLocale::ShortFormat));
    }
}

void TestMonitorForm::deletingAndClearingRenumberOnlyWhenEmpty_data() {
    QTest::addColumn<int>("added");
    QTest::addColumn<QList<int>>("deleted"); // 0: clear all
    QTest::addColumn<QList<int>>("left");
    QTest::addColumn<int>("next");
    // Numbers 1 to 10 lose the 7 and keep their gap; the next entry is 11, not the freed number.
    QTest::newRow("delete-seven") << 10 << QList<int>{7} << (Range(1, 6) + Range(8, 10)) << 11;
    QTest::newRow("delete-newest") << 3 << QList<int>{3} << Range(1, 2) << 4;
    QTest::newRow("unknown-number") << 3 << QList<int>{42} << Range(1, 3) << 4;
    // Removing the last entry left empties the log, and the next number is 1 again, as after
    // clearing.
    QTest::newRow("delete-the-only-one") << 1 << QList<int>{1} << QList<int>{} << 1;
    QTest::newRow("delete-all-one-by-one") << 2 << QList<int>{2, 1} << QList<int>{} << 1;
    QTest::newRow("clear-all") << 20 << QList<int>{0} << QList<int>{} << 1;
}

void TestMonitorForm::deletingAndClearingRenumberOnlyWhenEmpty() {
    QFETCH(int, added);
    QFETCH(QList<int>, deleted);
    QFETCH(QList<int>, left);
    QFETCH(int, next);
    AddStatements(added);
    // Zero can stand for clearing because no entry has that number.
    for (int no : deleted) {
        if (no == 0)
            LogCollection().ClearAll();
        else
            LogCollection().DeleteLog(no);
    }
    QCOMPARE(Numbers(LogCollection()), left);
    // The number to come is seen by adding one more entry and reading the last one.
    AddStatements(1);
    QCOMPARE(LogCollection().Log(LogCollection().Count() - 1).No, next);
}

void TestMonitorForm::windowFollowsTheLog() {
    AddStatements(2);
    {
        // The block ends the window's life, so that the check after it can see Current() go back
        // to null.
        TMonitorForm form;
        form.show();
        QCOMPARE(TMonitorForm::Current(), &form);
        QCOMPARE(form.windowTitle(), QStringLiteral("SQL Monitor"));
        QCOMPARE(form.jlvSql()->headerItem()->text(1), QStringLiteral("TimeStamp"));
        AddStatements(120);
        // 2 + 120 = 122 entries were logged, and the 100 newest of them are 23 to 122.
        QCOMPARE(RowNumbers(form), Range(23, 122));
        form.jlvSql()->setCurrentItem(form.jlvSql()->topLevelItem(0));
        // The first row is number 23, the 21st entry of the second batch, which was logged with i
        // = 20.
        QCOMPARE(form.SQLEditorFrame()->SQL(), QStringLiteral("select 20"));
    }
    QCOMPARE(TMonitorForm::Current(), nullptr);
    // The log goes on without a window.
    AddStatements(1);
    QCOMPARE(LogCollection().Log(LogCollection().Count() - 1).No, 123);
}

void TestMonitorForm::windowDeleteAndClear() {
    AddStatements(10);
    TMonitorForm form;
    form.show();
    // Delete needs a current row, Clear just a log that is not empty.
    QVERIFY(!form.actDelete()->isEnabled());
    QVERIFY(form.actClear()->isEnabled());
    // Row 6 holds number 7.
    form.jlvSql()->setCurrentItem(form.jlvSql()->topLevelItem(6));
    QVERIFY(form.actDelete()->isEnabled());
    form.actDelete()->trigger();
    QCOMPARE(RowNumbers(form), Range(1, 6) + Range(8, 10));
    QCOMPARE(Numbers(LogCollection()), Range(1, 6) + Range(8, 10));
    // The statement on show goes together with its entry.
    QCOMPARE(form.SQLEditorFrame()->SQL(), QString());
    AddStatements(1);
    QCOMPARE(RowNumbers(form).last(), 11);
    form.actClear()->trigger();
    QCOMPARE(form.jlvSql()->topLevelItemCount(), 0);
    QVERIFY(!form.actClear()->isEnabled());
    AddStatements(1);
    QCOMPARE(RowNumbers(form), QList<int>{1});
}

void TestMonitorForm::statementsOfConnectionsReachTheMonitor() {
    QTemporaryDir dir;
    TdmGlobal dataModule;
    // The earlier hook is kept and put back before the checks, since a failing check would leave
    // the function with the hook still changed.
    ISqlLog* old = SetSqlLog(&LogCollection());
    TBkSqlite3DB db;
    db.SetDatabase(dir.path() + QStringLiteral("/shop.db"));
    db.SetConnected(true);
    // Ties the alias to the connection; the monitor shows "Shop" in column 2, not the file name.
    // The node is declared after the connection and so goes before it.
    TListedNode node(QStringLiteral("Shop"), &db);
    RegisterDbNode(&node);
    TMonitorForm monitor;
    LogCollection().ClearAll();
    monitor.actClear()->trigger();
    {
        TQueryForm form;
        form.SetDatabase(&db);
        // The expected rows carry neither semicolons nor line breaks: the script reaches the
        // monitor as separate statements.
        form.SetSQL(QStringLiteral("create table t(a);\ninsert into t values(1);\nselect a from t;"));
        form.QueryData();
    }
    QStringList rows;
    for (int i = 0; i < monitor.jlvSql()->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = monitor.jlvSql()->topLevelItem(i);
        rows << item->text(2) + QLatin1Char(':') + item->text(3);
    }
    SetSqlLog(old);
    // Opening the window reads the engine's functions for completion first;
    // the script's three statements follow, each once.
    QCOMPARE(rows.mid(rows.size() - 3), QStringList({QStringLiteral("Shop:create table t(a)"),
                                                     QStringLiteral("Shop:insert into t values(1)"),
                                                     QStringLiteral("Shop:select a from t")}));
}

void TestMonitorForm::keyChangeNeverShowsItsKey() {
    QTemporaryDir dir;
    TdmGlobal dataModule;
    ISqlLog* old = SetSqlLog(&LogCollection());
    const QString file = dir.path() + QStringLiteral("/secret.db");
    {
        // The block closes the connection before the file is examined from outside.
        TBkSqlite3DB db;
        db.SetDatabase(file);
        db.SetConnected(true);
        TListedNode node(QStringLiteral("Vault"), &db);
        RegisterDbNode(&node);
        db.SQLite3_ExecSQL(QStringLiteral("create table t(a); insert into t values('plain');"));
        db.SetKey(QStringLiteral("Sesame-1st"));
        db.SetKey(QStringLiteral("Sesame-2nd"));
        db.SQLite3_ExecSQL(QStringLiteral("pragma rekey = 'Sesame-3rd'"));
        db.SQLite3_ExecSQL(QStringLiteral("select count(*) from t"));
    }
    SetSqlLog(old);
    QVERIFY(!testsupport::HasPlainHeader(file));
    TMonitorForm monitor;
    // Without this check an empty list would let the loop below pass without testing anything.
    QVERIFY(monitor.jlvSql()->topLevelItemCount() > 0);
    for (int i = 0; i < monitor.jlvSql()->topLevelItemCount(); ++i)
        for (int column = 0; column < 5; ++column)
            QVERIFY2(!monitor.jlvSql()->topLevelItem(i)->text(column).contains(QStringLiteral("Sesame")),
                     qPrintable(monitor.jlvSql()->topLevelItem(i)->text(column)));
    // Opening the file with the third key and reading the old row shows that the key changes
    // really took effect and kept the data.
    QCOMPARE(testsupport::RunShellKeyed(file, QStringLiteral("pragma key = 'Sesame-3rd';"),
                                        QStringLiteral("select a from t;")),
             QStringLiteral("plain"));
}

QTEST_MAIN(TestMonitorForm)
#include "test_monitorform.moc"
