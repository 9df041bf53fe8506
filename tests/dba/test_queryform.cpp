// The SQL editor window offscreen on real database files, with the sqlcipher
// shell as the independent reader of what a run left on disk: the run of a
// script statement by statement, its log and result page, the parameter
// dialog, failures in the middle of a script under both transaction modes,
// Cancel Query during a long statement, a generated schema script of 150
// tables and 400 indexes that must create exactly what the shell creates, the
// engine's message for a statement it refuses, and the Chinook script, which
// must leave the rows the shell's .read leaves.
#include "components/bksqlite3db.h"
#include "components/datasetmodel.h"
#include "components/sqlitedatasets.h"
#include "db/dbnoderegistry.h"
#include "dba/dataframe.h"
#include "dba/dblistframe.h"
#include "dba/nodedialogs.h"
#include "dba/paramsform.h"
#include "dba/queryform.h"
#include "editor/sqleditorframe.h"
#include "parser/parserutils.h"
#include "ui/editorutils.h"
#include "ui/encodingdialog.h"
#include "ui/forms.h"

#include "support/fixtures.h"
#include "support/modaldialog.h"
#include "support/testsupport.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <memory>

using testsupport::OnModalDialog;
using testsupport::RunShell;
using testsupport::TConfigFolder;
using testsupport::TRecordingSink;

namespace {

// A registered database node that records the explorer refreshes it is asked for.
class TRecordingNode : public IRegistryDbNode {
public:
    // The node only borrows the database, so the TBkSqlite3DB must outlive it. The tests keep to
    // this by destroying the node first or by declaring it after the database.
    TRecordingNode(TBkSqlite3DB* db) : fDb(db) {}
    TBkSqlite3DB* GetNodeDatabase() const override { return fDb; }
    QString DBAlias() const override { return QStringLiteral("Shop"); }
    void RefreshChildren() override { Refreshes << QStringLiteral("all"); }
    // The mode is kept as the decimal text of its enum value, so a test looks for a folder with
    // QString::number(rmTable) and the like. Repeated requests stay in the list as duplicates,
    // which lets a test see a folder that was read twice.
    void RefreshNodes(TRefreshMode mode) override { Refreshes << QString::number(mode); }
    // Requests to select a node are dropped, so they never show up in Refreshes and cannot upset a
    // test that expects the list to be empty.
    void SelectDbNode(TRefreshMode, const QString&, const QString&) override {}
    QStringList Refreshes;

private:
    TBkSqlite3DB* fDb;
};

// The statements of the log, newest first (each entry starts with its time line).
QStringList LogEntries(const TQueryForm& form) {
    // An entry is found by its time line, which starts with "-- " and ends with " -- ", the
    // trailing blank included. A line such as "--2 row(s) affected --" has neither blank and so is
    // not taken for the start of an entry.
    const QStringList lines = form.LogFrame()->seSql()->text().split(u'\n');
    static const QRegularExpression header(QStringLiteral("^-- .* -- $"));
    QStringList entries;
    // The loop stops one line early because it reads the line after the header. Just that one line
    // is taken, so a statement written over several lines is represented by its first line.
    for (int i = 0; i + 1 < lines.size(); ++i)
        if (header.match(lines[i]).hasMatch()) entries << lines[i + 1];
    return entries;
}

QString LogText(const TQueryForm& form) {
    return form.LogFrame()->seSql()->text();
}

// The lines of the newest entry of the log.
QStringList NewestLogEntry(const TQueryForm& form) {
    const QString text = form.LogFrame()->seSql()->text();
    // Entries are separated by an empty line and the newest stands at the top. With a single entry
    // there may be no empty line: indexOf then gives -1, and left(-1) returns the whole text,
    // which is that entry. Item 0 of the result is the time line and item 1 the first line of the
    // statement.
    return text.left(text.indexOf(QLatin1String("\n\n"))).split(u'\n');
}

QString TimePanel(const TQueryForm& form) {
    // Panel 3 of the data frame's status bar is where a run leaves its "Execute Time(...)" text.
    return form.FrameData()->StatusText(3);
}

// The first message the sqlcipher shell prints for a script run into a new
// database, without the shell's own "Error: near line N: " before it.
QString ShellError(const QString& database, const QString& script) {
    QProcess shell;
    // With -bail the shell stops at the first statement that fails, so the first line of its error
    // output belongs to the same statement at which the window is expected to stop.
    shell.start(QStringLiteral("sqlcipher"), {QStringLiteral("-bail"), database});
    // A shell that cannot be started gives an empty string. The caller has to check for that,
    // because every text contains the empty string and a later contains() would pass.
    if (!shell.waitForStarted()) return QString();
    shell.write(script.toUtf8() + "\n");
    // Closing the input is what lets the shell see the end of the script and exit; without it
    // waitForFinished would sit until its timeout.
    shell.closeWriteChannel();
    shell.waitForFinished();
    const QString error = QString::fromUtf8(shell.readAllStandardError()).section(u'\n', 0, 0);
    static const QRegularExpression head(QStringLiteral("^Error: (near line \\d+: )?"));
    return QString(error).remove(head);
}

// The rows of every table of a database file as the shell writes them, one
// text per table: each row as an INSERT of its rowid and its values, in rowid
// order, so that a value's storage class shows as well as its value.
QMap<QString, QString> TableRows(const QString& database, int& tables) {
    // The work takes two shell runs: the first lists the tables, the second dumps them all with
    // one generated script. Each dump is preceded by a marker row, by which the single output is
    // cut up again into one text per table.
    const QStringList names =
        RunShell(database,
                 QStringLiteral("select name from sqlite_master where type = 'table' order by name;"))
            .split(u'\n', Qt::SkipEmptyParts);
    // The count comes from sqlite_master and not from the size of the map, because a table without
    // rows prints nothing but its marker and may get no key in the map.
    tables = static_cast<int>(names.size());
    QString script = QStringLiteral(".mode insert\n");
    for (const QString& name : names) {
        QString quoted = name;
        // Inside a double-quoted identifier a quote is written twice, so a table named a"b is
        // selected from as "a""b".
        quoted.replace(u'"', QStringLiteral("\"\""));
        // Both texts go into one arg call, which fills the places in a single pass. With two
        // chained calls a table name that itself contains "%2" would be filled in by the second
        // call.
        script += QStringLiteral("select '== %1';\nselect rowid, * from \"%2\" order by rowid;\n")
                      .arg(name, quoted);
    }
    QMap<QString, QString> rows;
    QString current;
    for (const QString& line : RunShell(database, script).split(u'\n')) {
        // In insert mode the shell prints the marker select as an INSERT as well, so a line such
        // as INSERT INTO table VALUES('== Album'); switches the current table to Album. Any other
        // line is added to the current table, which also keeps together a value that spans several
        // lines.
        static const QRegularExpression marker(QStringLiteral("^INSERT INTO table VALUES\\('== (.*)'\\);$"));
        if (const auto m = marker.match(line); m.hasMatch())
            current = m.captured(1);
        else
            rows[current] += line + u'\n';
    }
    return rows;
}

// The message of the editor's first error mark, empty when it has none.
QString FirstMark(const TSQLEditorFrame* frame) {
    // The hint list may be empty, and front() on an empty container is undefined, hence the test
    // before it.
    return frame->SynHints().empty() ? QString() : frame->SynHints().front()->Hint;
}

// Waits until the editor's background check has read its text as it is now.
bool CheckedAsItIs(TSQLEditorFrame* frame, int checksBefore) {
    // The caller must read ChecksRun() before it changes the text and pass that number in. The
    // result is false when the check does not catch up within qWaitFor's default timeout.
    return QTest::qWaitFor([&] {
        // Both conditions are needed. A higher count alone may come from a check that began on an
        // earlier text, and an unchanged source alone may just mean that the worker has not
        // noticed the new text yet.
        return frame->WorkerThread()->ChecksRun() > checksBefore && !frame->WorkerThread()->SourceChanged();
    });
}

} // namespace

// Drives TQueryForm through its public methods, actions and widgets, and checks the outcome twice:
// in the window (log, result page, status panel, refreshes asked of the node) and on disk, where a
// separate shell process sees only what was committed. Qt Test calls init and cleanup around each
// test function and each data row, so every case starts from a new folder with table item holding
// (1,'pen') and (2,'ink').
class TestQueryForm : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void captionsCountWindows();
    void runShowsLastResultAndLogsEachStatement_data();
    void runShowsLastResultAndLogsEachStatement();
    void longRunLogsItsNewestStatements();
    void createThenSelectRefreshesOnceAfterTheRun();
    void dataStatementsChangeNoFolder();
    void secondRunResetsTheGridOnce();
    void scriptThatDoesNotParseRunsNothing();
    void commentsOnlyRunNothing();
    void failureStopsTheRunAsTheTransactionModeSays_data();
    void failureStopsTheRunAsTheTransactionModeSays();
    void parametersAreBoundNeverPasted_data();
    void parametersAreBoundNeverPasted();
    void cancellingTheParameterDialogStopsTheRun();
    void explainRunsTheSelectionOnly();
    void transactionCommandsFollowAutocommit();
    void cancelQueryInterruptsALongStatement_data();
    void cancelQueryInterruptsALongStatement();
    void explorerVerbOpensAWindowThatRuns();
    void closingItsDatabaseClosesTheWindow();
    void schemaScriptCreatesWhatTheShellCreates();
    void pastedScriptOfMultiRowValuesRuns();
    void refusedStatementShowsTheEnginesMessage_data();
    void refusedStatementShowsTheEnginesMessage();
    void scriptTheParserCannotSplitRunsAtTheEnginesEnds();
    void chinookRunsAsTheShellReadsIt();
    void logCountsTheRowsOfDataStatementsOnly();
    void keysTypedInTheWindowNeverShowInItsLog();

private:
    std::unique_ptr<TQueryForm> NewForm();

    // The order of these members matters. Destruction runs from the last to the first, so the node
    // goes before the database it points to, and the database before the folder its file lies in.
    // cleanup() resets them in the same order.
    std::unique_ptr<QTemporaryDir> fDir;
    std::unique_ptr<TRecordingSink> fSink;
    std::unique_ptr<TConfigFolder> fConfig;
    std::unique_ptr<TBkSqlite3DB> fDb;
    std::unique_ptr<TRecordingNode> fNode;
    QString fFile;
};

void TestQueryForm::initTestCase() {
    // The editor's background check runs as in the program.
    LoadSyntaxerLibrary();
    // A failure in initTestCase makes Qt Test skip all test functions, so a missing syntax library
    // shows as one clear error and not as timeouts in the tests that wait for the background
    // check.
    QVERIFY(SyntaxerLoaded());
}

void TestQueryForm::init() {
    fDir = std::make_unique<QTemporaryDir>();
    fSink = std::make_unique<TRecordingSink>();
    fConfig = std::make_unique<TConfigFolder>();
    fFile = fDir->path() + QStringLiteral("/shop.db");
    // The shell creates the file before the program's connection opens it. Many expected numbers
    // in the tests build on these two rows, for example 2 + 120 + 1 = 123 in the long run.
    QVERIFY(
        testsupport::RunShellOk(fFile, QStringLiteral("create table item(id integer primary key, name text);"
                                                      "insert into item values(1,'pen'),(2,'ink');")));
    fDb = std::make_unique<TBkSqlite3DB>();
    fDb->SetDatabase(fFile);
    fDb->SetConnected(true);
    fNode = std::make_unique<TRecordingNode>(fDb.get());
    // The node is registered after the database is connected and before any window exists, so a
    // new window finds it and shows its alias "Shop" in the database list.
    RegisterDbNode(fNode.get());
}

// The reset order is deliberate: the node borrows the database, and the database file lies in the
// temporary folder, which is removed last.
void TestQueryForm::cleanup() {
    fNode.reset();
    fDb.reset();
    fConfig.reset();
    fSink.reset();
    fDir.reset();
}

// The caller owns the window and must let it go before cleanup() destroys fDb, which a local
// variable in the test function does by itself. Tests that need another database call SetDatabase
// again on the returned window.
std::unique_ptr<TQueryForm> TestQueryForm::NewForm() {
    auto form = std::make_unique<TQueryForm>();
    form->SetDatabase(fDb.get());
    form->show();
    return form;
}

void TestQueryForm::captionsCountWindows() {
    // The counter belongs to the class and runs on through the whole program, so the test works
    // with differences to its present value and does not depend on which tests ran before.
    const int before = TQueryForm::WindowCount();
    {
        auto first = NewForm();
        QCOMPARE(first->windowTitle(), QStringLiteral("SQL Editor-%1").arg(before + 1));
        QCOMPARE(first->DbList()->DBAlias(), QStringLiteral("Shop"));
    }
    auto second = NewForm();
    // The first window is gone by now, yet the second gets before + 2: the number counts windows
    // opened, not windows open, so a caption is not handed out twice.
    QCOMPARE(second->windowTitle(), QStringLiteral("SQL Editor-%1").arg(before + 2));
    // A new window shows only its log page.
    QVERIFY(!second->ResultVisible());
    QCOMPARE(second->jpcResult()->currentWidget(), second->tsLogs());
    QVERIFY(!second->Action("actQuery")->isEnabled());
    // The query builder needs an open database only, no text.
    QVERIFY(second->Action("actQryBuilder")->isEnabled());
    second->SetSQL(QStringLiteral("select 1"));
    // SetSQL alone does not promise that the actions are up to date at once. The test calls the
    // update step itself so that it need not wait for the event loop.
    second->UpdateActions();
    QVERIFY(second->Action("actQuery")->isEnabled());
}

void TestQueryForm::runShowsLastResultAndLogsEachStatement_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("entries");
    QTest::addColumn<bool>("results");
    QTest::addColumn<int>("columns");
    QTest::newRow("two-selects-show-the-second")
        << "select 1 as a; select name, id, 3 from item;" << 2 << true << 3;
    QTest::newRow("pragma-with-rows") << "pragma table_info(item)" << 1 << true << 6;
    QTest::newRow("insert-last-shows-logs")
        << "select * from item; insert into item(name) values('cap')" << 2 << false << 0;
    QTest::newRow("insert-runs-once") << "insert into item(name) values('cap')" << 1 << false << 0;
    QTest::newRow("select-then-update") << "select 1; update item set name = upper(name)" << 2 << false << 0;
}

void TestQueryForm::runShowsLastResultAndLogsEachStatement() {
    QFETCH(QString, script);
    QFETCH(int, entries);
    QFETCH(bool, results);
    QFETCH(int, columns);
    auto form = NewForm();
    form->SetSQL(script);
    form->QueryData();
    QCOMPARE(LogEntries(*form).size(), entries);
    QCOMPARE(form->ResultVisible(), results);
    // The last statement alone decides the page. In "insert-last-shows-logs" the select does
    // produce rows, but the insert after it sends the window back to the log.
    QCOMPARE(form->jpcResult()->currentWidget(), results ? form->tsResult() : form->tsLogs());
    if (results) {
        QCOMPARE(form->qryExec()->FieldCount(), columns);
        QCOMPARE(form->FrameData()->Dataset(), form->qryExec());
        QVERIFY(form->FrameData()->Model()->columnCount() >= columns);
    }
    QVERIFY2(QRegularExpression(QStringLiteral("^Execute Time\\(\\d+\\.\\d{3} sec\\(s\\)\\)$"))
                 .match(TimePanel(*form))
                 .hasMatch(),
             qPrintable(TimePanel(*form)));
    QVERIFY(fSink->Said.isEmpty());
    // Every statement ran exactly once.
    const int added = script.count(QStringLiteral("insert"));
    // The expected count is derived from the script: each "insert" in these rows is in lower case
    // and adds one row. For "insert-runs-once" that makes 2 + 1 = 3, and a statement that was
    // executed twice, once to look at it and once to run it, would give 4.
    QCOMPARE(RunShell(fFile, QStringLiteral("select count(*) from item;")), QString::number(2 + added));
}

void TestQueryForm::longRunLogsItsNewestStatements() {
    auto form = NewForm();
    // This earlier entry has to be pushed off the log by the 120 that follow. If it were still
    // there, the comparison below would meet 'before' where it expects one of the numbered names.
    form->SetSQL(QStringLiteral("insert into item(name) values('before')"));
    form->QueryData();
    QString script;
    for (int i = 0; i < 120; ++i)
        script += QStringLiteral("insert into item(name) values('n%1');\n").arg(i);
    form->SetSQL(script);
    form->QueryData();
    // The page keeps its newest lines: the last statements, newest first, in
    // an unbroken row.
    const QStringList entries = LogEntries(*form);
    // An entry of a data statement takes at least four lines (time, statement, rows affected,
    // empty line), so 200 lines hold at most 50 of them. Asking for 40 leaves room for a page that
    // is cut in the middle of an entry.
    QVERIFY(entries.size() >= 40);
    for (int i = 0; i < entries.size(); ++i)
        QCOMPARE(entries[i], QStringLiteral("insert into item(name) values('n%1')").arg(119 - i));
    QVERIFY(LogText(*form).split(u'\n').size() <= 200);
    // The log is cut, the run is not: 2 rows from init, 1 from the first run and 120 from the
    // script are all in the file.
    QCOMPARE(RunShell(fFile, QStringLiteral("select count(*) from item;")), QStringLiteral("123"));
}

void TestQueryForm::createThenSelectRefreshesOnceAfterTheRun() {
    auto form = NewForm();
    form->SetSQL(QStringLiteral("create table note(id integer, body text, at real);\nselect * from note;"));
    form->QueryData();
    // Each folder the new table touches is read once, after the run.
    QVERIFY(fNode->Refreshes.contains(QString::number(rmTable)));
    // removeDuplicates returns how many items it took out, so 0 means that no folder was asked for
    // twice. It also changes the list, which is harmless here because nothing reads it for repeats
    // afterwards.
    QCOMPARE(fNode->Refreshes.removeDuplicates(), 0);
    // A select without rows still counts as a result: the page is shown with the three columns of
    // note and no record.
    QVERIFY(form->ResultVisible());
    QCOMPARE(form->qryExec()->FieldCount(), 3);
    QCOMPARE(form->qryExec()->RecordCount(), 0);
    QCOMPARE(RunShell(fFile, QStringLiteral("select count(*) from sqlite_master where name='note';")),
             QStringLiteral("1"));
}

void TestQueryForm::dataStatementsChangeNoFolder() {
    // Whatever the parser makes of a statement that begins with one of these
    // words, the explorer has nothing to read again for it and it shows no
    // result.
    const char* const statements[] = {
        "insert into item(name) values('a')",
        "INSERT OR REPLACE INTO item VALUES(9, 'b')",
        "replace into item values(8, 'c')",
        "update item set name = 'd' where id = 1",
        "Delete from item where id = 2",
        "insert into item select * from item where 0",
        "update item set name = (select 'create table x(a)')",
        "insert into item default values",
        "delete item",
        "insert into item values((",
    };
    // The list mixes valid statements with ones that cannot be parsed, such as "delete item" and
    // "insert into item values((", and one that carries "create table" inside a string. All must
    // be classed by how they begin, and the text is passed as the message so that a failure names
    // the statement.
    for (const char* text : statements) {
        const schema::TSQliteSqlType kind = GetStatementKind(QString::fromLatin1(text));
        QVERIFY2(GetRefreshModes(kind).IsEmpty(), text);
        QVERIFY2(kind != schema::sstSelect && kind != schema::sstPragma && kind != schema::sstExplain, text);
    }
    // In a script, the folders of the other statements are still read again.
    auto form = NewForm();
    // Traced through: the insert adds id 3, the update names all three rows 'b', the delete takes
    // id 1 away, and the replace adds (5,'e'). That leaves b, b and e, which the query at the end
    // reads through the new view.
    form->SetSQL(QStringLiteral("insert into item(name) values('a');\n  UPDATE item set name = 'b';\n"
                                "create view names as select name from item;\n"
                                "delete from item where id = 1;\nreplace into item values(5, 'e')"));
    form->QueryData();
    QCOMPARE(LogEntries(*form).size(), 5);
    // The view folder is asked for because of the one create view in the middle. The table folder
    // is not, although four of the five statements write to a table.
    QVERIFY(fNode->Refreshes.contains(QString::number(rmView)));
    QVERIFY(!fNode->Refreshes.contains(QString::number(rmTable)));
    QVERIFY(!form->ResultVisible());
    QCOMPARE(RunShell(fFile,
                      QStringLiteral("select group_concat(name) from (select name from names order by 1);")),
             QStringLiteral("b,b,e"));
}

void TestQueryForm::secondRunResetsTheGridOnce() {
    auto form = NewForm();
    form->SetSQL(QStringLiteral("select id, name from item order by id"));
    form->QueryData();
    QVERIFY(form->ResultVisible());
    QCOMPARE(form->FrameData()->Model()->rowCount(), 2);
    // A second run of many statements: the grid that shows the first result
    // hears of the run once, and then shows the new last result.
    QString script;
    for (int i = 0; i < 50; ++i)
        script += QStringLiteral("insert into item(name) values('n%1');\n").arg(i);
    // The inserted rows get the ids 3 to 52, so "id > 2" selects exactly the 50 new ones, and the
    // last row of the grid, index 49, is n49.
    script += QStringLiteral("select name, id, length(name) from item where id > 2 order by id");
    form->SetSQL(script);
    int resets = 0;
    // The model is the one already attached to the first result, so the counter catches each reset
    // that the coming run causes in a grid that is on display.
    connect(form->FrameData()->Model(), &QAbstractItemModel::modelReset, form.get(), [&] { ++resets; });
    form->QueryData();
    // A reset for each statement would give at least 51. The upper bound of 3 leaves room for
    // closing the old result and opening the new one without tying the test to an exact number.
    QVERIFY2(resets >= 1 && resets <= 3, qPrintable(QString::number(resets)));
    QVERIFY(form->ResultVisible());
    QCOMPARE(form->FrameData()->Dataset(), form->qryExec());
    QCOMPARE(form->FrameData()->Model()->columnCount(), 3);
    QCOMPARE(form->FrameData()->Model()->rowCount(), 50);
    QCOMPARE(form->FrameData()->Model()->data(form->FrameData()->Model()->index(49, 0)).toString(),
             QStringLiteral("n49"));
    // A run that fails leaves the grid consistent with its closed dataset.
    form->SetSQL(QStringLiteral("insert into item(name) values('x');\ninsert into nowhere values(1)"));
    form->QueryData();
    QVERIFY(!form->ResultVisible());
    // The test does not fix whether the dataset stays open after a failed run. It asks only that
    // the grid agrees with it: as many rows as the dataset has records, or none when it is closed.
    QCOMPARE(form->FrameData()->Model()->rowCount(),
             form->qryExec()->Active() ? form->qryExec()->RecordCount() : 0);
}

void TestQueryForm::scriptThatDoesNotParseRunsNothing() {
    auto form = NewForm();
    // The first two statements are valid and only the third is not. This shows that the script is
    // examined as a whole before its first statement is executed.
    form->SetSQL(QStringLiteral("create table a(x);\ncreate table b(y);\nselec x from a;"));
    form->QueryData();
    const QString log = LogText(*form);
    // The engine's own message for the statement it refuses.
    QVERIFY2(log.contains(QStringLiteral("SQL script is wrong \r\nnear \"selec\": syntax error")),
             qPrintable(log));
    // The refusal itself is the one entry; the two create statements must not be logged, since
    // they did not run.
    QCOMPARE(LogEntries(*form).size(), 1);
    QVERIFY(!form->ResultVisible());
    QCOMPARE(form->jpcResult()->currentWidget(), form->tsLogs());
    // Here the window differs from the shell, which would have created a and b before it reached
    // the third line. In the window neither table may exist.
    QCOMPARE(RunShell(fFile, QStringLiteral("select count(*) from sqlite_master where name in ('a','b');")),
             QStringLiteral("0"));
    QVERIFY(fNode->Refreshes.isEmpty());
}

void TestQueryForm::commentsOnlyRunNothing() {
    auto form = NewForm();
    form->SetSQL(QStringLiteral("-- nothing to run\n/* at all */"));
    form->UpdateActions();
    form->QueryData();
    QCOMPARE(LogText(*form), QString());
    QCOMPARE(form->jpcResult()->currentWidget(), form->tsLogs());
    // The time is written even when there was nothing to execute. The prefix "0.0" accepts
    // anything under a tenth of a second.
    QVERIFY(TimePanel(*form).startsWith(QStringLiteral("Execute Time(0.0")));
}

void TestQueryForm::failureStopsTheRunAsTheTransactionModeSays_data() {
    // committedAfterRun is what another process sees in the file. In autocommit mode 'cap' is
    // committed on its own before the second statement fails; inside the user's transaction it is
    // written but not visible from outside.
    QTest::addColumn<bool>("userTransaction");
    QTest::addColumn<QString>("committedAfterRun");
    QTest::newRow("autocommit-keeps-the-first") << false << "pen,ink,cap";
    QTest::newRow("user-transaction-commits-nothing") << true << "pen,ink";
}

void TestQueryForm::failureStopsTheRunAsTheTransactionModeSays() {
    QFETCH(bool, userTransaction);
    QFETCH(QString, committedAfterRun);
    auto form = NewForm();
    if (userTransaction) {
        form->Action("actBeginTrans")->trigger();
        // AutoCommit() gives 0 while a transaction is open and 1 when there is none.
        QCOMPARE(fDb->AutoCommit(), 0);
    }
    form->SetSQL(QStringLiteral("insert into item(name) values('cap');\n"
                                "insert into missing values(1);\n"
                                "insert into item(name) values('box');"));
    form->QueryData();
    const QStringList entries = LogEntries(*form);
    // The newest entry must be the failing statement. The third insert, 'box', would stand above
    // it if the run had gone on.
    QCOMPARE(entries.first(), QStringLiteral("insert into missing values(1)"));
    QCOMPARE(entries.size(), userTransaction ? 3 : 2); // Begin is logged too
    QVERIFY2(LogText(*form).contains(QStringLiteral("/* Error message: no such table: missing */")),
             qPrintable(LogText(*form)));
    QCOMPARE(form->jpcResult()->currentWidget(), form->tsLogs());
    auto names = [this] {
        // The inner select sorts the names before group_concat joins them, so the text can be
        // compared as a whole.
        return RunShell(
            fFile, QStringLiteral("select group_concat(name) from (select name from item order by id);"));
    };
    QCOMPARE(names(), committedAfterRun);
    // The user's transaction is still open with the first statement's row in it.
    QCOMPARE(fDb->AutoCommit(), userTransaction ? 0 : 1);
    if (userTransaction) {
        // The same count asked through the window's own connection gives 3 (pen, ink, cap) while
        // the shell still sees 2. The failed statement therefore neither ended the transaction nor
        // undid the insert before it.
        QCOMPARE(fDb->GetStrResult(QStringLiteral("select count(*) from item")), QStringLiteral("3"));
        form->UpdateActions();
        QVERIFY(form->Action("actRollback")->isEnabled());
        form->Action("actRollback")->trigger();
        QCOMPARE(fDb->AutoCommit(), 1);
        QCOMPARE(names(), QStringLiteral("pen,ink"));
    }
}

// The label list also fixes how often a parameter is asked for: ":v" stands twice in the last
// statement but has one row in the dialog. In that row the typed text x' or '1'='1 would, if
// pasted between quotes, make the condition true for both items and count 2; as a bound value it
// matches no name and counts 0.
void TestQueryForm::parametersAreBoundNeverPasted_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QStringList>("typed"); // "<null>" ticks Null
    QTest::addColumn<QString>("row");
    QTest::newRow("named") << "select :a || '|' || coalesce(:b, 'null')" << QStringList{"a", "b"}
                           << QStringList{"x", "<null>"} << "x|null";
    QTest::newRow("unnamed-by-position")
        << "select ? || '|' || ?" << QStringList{"Param1", "Param2"} << QStringList{"1", "2"} << "1|2";
    QTest::newRow("quote-stays-a-value")
        << "select count(*) || '|' || :v from item where name = :v" << QStringList{"v"}
        << QStringList{"x' or '1'='1"} << "0|x' or '1'='1";
}

void TestQueryForm::parametersAreBoundNeverPasted() {
    QFETCH(QString, sql);
    QFETCH(QStringList, labels);
    QFETCH(QStringList, typed);
    QFETCH(QString, row);
    auto form = NewForm();
    QStringList seen;
    // The handler has to be in place before QueryData, because the dialog opens inside that call
    // and QueryData does not go on until the dialog is closed.
    OnModalDialog([&](QWidget* dialog) {
        auto* params = qobject_cast<TFormInputParam*>(dialog);
        QVERIFY(params);
        QCOMPARE(params->windowTitle(), QStringLiteral("Params"));
        for (int i = 0; i < static_cast<int>(params->Rows().size()); ++i) {
            TFrameParam* frame = params->Rows()[i];
            seen << frame->lblParam()->text();
            if (typed.value(i) == QLatin1String("<null>")) {
                frame->chkNull()->setChecked(true);
                // Ticking Null must lock the edit box, so that it is plain which of the two
                // applies.
                QVERIFY(!frame->edtParam()->isEnabled());
            } else {
                frame->edtParam()->setText(typed.value(i));
            }
        }
        QTest::mouseClick(params->btnOk(), Qt::LeftButton);
    });
    form->SetSQL(sql);
    form->QueryData();
    // A failed QVERIFY in the handler only leaves the handler, and a dialog that was never opened
    // would not run it at all. This comparison catches the second case, since seen would then be
    // empty.
    QCOMPARE(seen, labels);
    QVERIFY(form->ResultVisible());
    QCOMPARE(form->qryExec()->RecordCount(), 1);
    QCOMPARE(form->qryExec()->Fields(0)->AsString(), row);
    // The log holds the statement as written.
    QCOMPARE(LogEntries(*form), QStringList{sql});
}

void TestQueryForm::cancellingTheParameterDialogStopsTheRun() {
    auto form = NewForm();
    // The parameters are asked for when the run reaches the statement that needs them, not at its
    // start. At this point "create table first" has already been executed.
    OnModalDialog([](QWidget* dialog) {
        auto* params = qobject_cast<TFormInputParam*>(dialog);
        QVERIFY(params);
        QTest::mouseClick(params->btnCancel(), Qt::LeftButton);
    });
    form->SetSQL(
        QStringLiteral("create table first(a);\ninsert into first values(:x);\ncreate table never(a);"));
    form->QueryData();
    // The cancelled insert is not logged, as it was not executed, and the statement after it is
    // not reached either.
    QCOMPARE(LogEntries(*form), QStringList{QStringLiteral("create table first(a)")});
    QCOMPARE(RunShell(fFile, QStringLiteral("select group_concat(name) from sqlite_master where name in "
                                            "('first','never');")),
             QStringLiteral("first"));
    QCOMPARE(RunShell(fFile, QStringLiteral("select count(*) from first;")), QStringLiteral("0"));
    // A run that was cut short still refreshes the explorer for the statements that did run,
    // otherwise the new table would stay unseen.
    QVERIFY(fNode->Refreshes.contains(QString::number(rmTable)));
}

void TestQueryForm::explainRunsTheSelectionOnly() {
    auto form = NewForm();
    form->SetSQL(QStringLiteral("select name from item;\ndelete from item;"));
    QsciScintilla* edit = form->EditorFrame()->seSql();
    // "select name from item" is 21 characters long (6 + 1 + 4 + 1 + 4 + 1 + 4), so the selection
    // ends just before the semicolon and leaves out the delete on the next line.
    edit->setSelection(0, 0, 0, 21);
    QCOMPARE(form->CurrentSql(), QStringLiteral("select name from item"));
    form->UpdateActions();
    form->Action("actExplain")->trigger();
    QCOMPARE(LogEntries(*form), QStringList{QStringLiteral("Explain select name from item")});
    QVERIFY(form->ResultVisible());
    // The column names tell the two commands apart: "opcode" comes with Explain and "detail" with
    // Explain Query Plan.
    QVERIFY(form->qryExec()->FindField(QStringLiteral("opcode")));
    form->Action("actQryPlan")->trigger();
    QCOMPARE(LogEntries(*form).first(), QStringLiteral("Explain Query Plan select name from item"));
    QVERIFY(form->qryExec()->FindField(QStringLiteral("detail")));
    // Both rows are still there, so neither command touched the delete outside the selection.
    QCOMPARE(RunShell(fFile, QStringLiteral("select count(*) from item;")), QStringLiteral("2"));
}

void TestQueryForm::transactionCommandsFollowAutocommit() {
    auto form = NewForm();
    // Gives the enabled state of Begin, Commit and Rollback as three digits: "100" means that a
    // transaction can only be begun, "011" that one is open and can be ended either way.
    auto states = [&] {
        form->UpdateActions();
        return QString::fromLatin1("%1%2%3")
            .arg(int(form->Action("actBeginTrans")->isEnabled()))
            .arg(int(form->Action("actCommit")->isEnabled()))
            .arg(int(form->Action("actRollback")->isEnabled()));
    };
    QCOMPARE(states(), QStringLiteral("100"));
    struct Step {
        const char* action;
        const char* states;
        const char* logged;
    };
    // Each begin is followed by its commit or rollback, so each step starts from the state the one
    // before it left, and the table must be run in this order.
    const Step steps[] = {
        {"actBeginTrans", "011", "Begin DEFERRED Transaction"}, {"actCommit", "100", "Commit"},
        {"mniImmediate", "011", "Begin IMMEDIATE Transaction"}, {"actRollback", "100", "Rollback"},
        {"mniExclusive", "011", "Begin EXCLUSIVE Transaction"}, {"actCommit", "100", "Commit"},
    };
    for (const Step& step : steps) {
        form->Action(step.action)->trigger();
        QCOMPARE(states(), QString::fromLatin1(step.states));
        QCOMPARE(LogEntries(*form).first(), QString::fromLatin1(step.logged));
    }
    // A failing command is logged with the engine's message.
    form->Action("actBeginTrans")->trigger();
    fSink->Clear();
    // The menu item is switched on by hand because trigger() does nothing on a disabled action,
    // and the command has to reach the engine to be refused there.
    form->findChild<QAction*>(QStringLiteral("mniDefered"))->setEnabled(true);
    form->Action("mniDefered")->trigger();
    QVERIFY2(LogText(*form).contains(QStringLiteral("within a transaction")), qPrintable(LogText(*form)));
    form->Action("actRollback")->trigger();
    QCOMPARE(states(), QStringLiteral("100"));
}

void TestQueryForm::cancelQueryInterruptsALongStatement_data() {
    QTest::addColumn<bool>("userTransaction");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("message");
    // The recursive query counts to a billion, which takes far longer than the 300 ms after which
    // the test cancels it. It needs no table, so the select and the insert can share it.
    const QString rows = QStringLiteral("with recursive c(x) as (select 1 union all select x + 1 from c "
                                        "where x < 1000000000) ");
    QTest::newRow("select-in-autocommit")
        << false << rows + QStringLiteral("select count(*) from c") << "/* Error message: interrupted */";
    // The engine rolls the user's transaction back when it interrupts a write.
    QTest::newRow("insert-in-user-transaction")
        << true << QStringLiteral("insert into item(name) ") + rows + QStringLiteral("select 'n' || x from c")
        << "/* Error message: interrupted\nThe transaction was rolled back. */";
}

void TestQueryForm::cancelQueryInterruptsALongStatement() {
    QFETCH(bool, userTransaction);
    QFETCH(QString, statement);
    QFETCH(QString, message);
    auto form = NewForm();
    if (userTransaction) {
        // The transaction is begun by the script here and not by the action, and 'cap' is a row
        // that the rollback has to take away again.
        form->SetSQL(QStringLiteral("begin; insert into item(name) values('cap')"));
        form->QueryData();
        QCOMPARE(fDb->AutoCommit(), 0);
    }
    form->SetSQL(statement);
    form->UpdateActions();
    bool sawRunning = false, closeRefused = false, queryDisabled = false;
    // The timer can fire only if QueryData keeps handling events while the statement runs. The
    // lambda notes what it sees in flags, and the test checks them after the run, which also
    // catches a timer that did not fire.
    QTimer::singleShot(300, form.get(), [&] {
        sawRunning = form->Running();
        form->UpdateActions();
        queryDisabled = !form->Action("actQuery")->isEnabled() && !form->DbList()->isEnabled();
        // While a statement runs the window must refuse to close and stay visible, since QueryData
        // is still at work further up the call stack.
        closeRefused = !form->close() && form->isVisible();
        QVERIFY(form->Action("actInterrupt")->isEnabled());
        form->Action("actInterrupt")->trigger();
    });
    QElapsedTimer clock;
    clock.start();
    form->QueryData();
    // The run is told to stop after 0.3 seconds, so a minute is a wide bound that holds on a slow
    // machine too.
    QVERIFY(clock.elapsed() < 60000);
    QVERIFY(sawRunning);
    QVERIFY(queryDisabled);
    QVERIFY(closeRefused);
    QVERIFY(!form->Running());
    QVERIFY2(LogText(*form).contains(message), qPrintable(LogText(*form)));
    QVERIFY(!form->ResultVisible());
    // Both data rows end outside a transaction: the select never had one, and the interrupted
    // insert has lost the user's. The count of 2 below then shows that 'cap' went with it.
    QCOMPARE(fDb->AutoCommit(), 1);
    QCOMPARE(RunShell(fFile, QStringLiteral("select count(*) from item;")), QStringLiteral("2"));
    // The window works on after the interruption, and closes now.
    form->SetSQL(QStringLiteral("select 7"));
    form->QueryData();
    QCOMPARE(form->qryExec()->Fields(0)->AsString(), QStringLiteral("7"));
    QVERIFY(form->close());
}

void TestQueryForm::explorerVerbOpensAWindowThatRuns() {
    TNodeDialogsScope dialogs;
    NodeDialogs().OpenQueryWindow(fDb.get(), QStringLiteral("Select * From [item] Limit 1000"));
    // The window is owned elsewhere and deletes itself when closed, so the test holds it by
    // QPointer, which turns null at that moment and makes the deletion visible.
    QPointer<TQueryForm> form = FindForm<TQueryForm>();
    QVERIFY(form);
    QVERIFY(form->isVisible());
    QCOMPARE(form->Database(), fDb.get());
    // The test does not call QueryData: a window opened this way runs the text it was given by
    // itself.
    QVERIFY(form->ResultVisible());
    QCOMPARE(form->qryExec()->RecordCount(), 2);
    QVERIFY(form->close());
    // The deletion comes after close() has returned, through the event loop, so the check has to
    // be repeated for a while.
    QTRY_VERIFY(!form);
}

void TestQueryForm::closingItsDatabaseClosesTheWindow() {
    auto other = std::make_unique<TBkSqlite3DB>();
    other->SetDatabase(fDir->path() + QStringLiteral("/other.db"));
    other->SetConnected(true);
    TRecordingNode otherNode(other.get());
    RegisterDbNode(&otherNode);
    auto form = NewForm();
    form->OnOpenDb(other.get());
    QCOMPARE(form->DbList()->jcbDatabase()->count(), 2);
    // The database is disconnected before the window is told of it. fDb, further down, is reported
    // as closed while it is still connected, so the window has to act on the call itself.
    other->SetConnected(false);
    form->OnCloseDB(other.get());
    QCOMPARE(form->DbList()->jcbDatabase()->count(), 1);
    // A window may close through the event loop, a little later than the call. The short wait
    // gives a wrong close time to happen before the check that the window is still there.
    QTest::qWait(20);
    QVERIFY(form->isVisible());
    form->OnCloseDB(fDb.get());
    QTRY_VERIFY(!form->isVisible());
}

void TestQueryForm::schemaScriptCreatesWhatTheShellCreates() {
    QString script;
    // Each table refers to the one before it: t1 to t0, t149 to t148. t0 has none before it and
    // refers to itself.
    for (int t = 0; t < 150; ++t) {
        script +=
            QStringLiteral("CREATE TABLE [t%1] (id INTEGER PRIMARY KEY, a%1 TEXT NOT NULL DEFAULT 'x', "
                           "b INTEGER CHECK (b >= 0), c REAL, d BLOB, ref INTEGER REFERENCES [t%2](id));\n")
                .arg(t)
                .arg(t == 0 ? 0 : t - 1);
    }
    for (int i = 0; i < 400; ++i) {
        const int t = i % 150;
        const char* columns[] = {"b", "c, b", "a%1 COLLATE NOCASE", "ref DESC"};
        // The index into columns stays in range: for the last i, 399, it is 399 / 150 + 399 % 2 =
        // 2 + 1 = 3. For i = 151 it is 1 + 1 = 2 on table t1, which gives "a1 COLLATE NOCASE".
        // Every seventh index is unique, and only the third kind has a place for the table number;
        // arg leaves the others as they are.
        script += QStringLiteral("CREATE %1INDEX [ix%2] ON [t%3] (%4);\n")
                      .arg(i % 7 == 0 ? QStringLiteral("UNIQUE ") : QString())
                      .arg(i)
                      .arg(t)
                      .arg(QString::fromLatin1(columns[i / 150 + (i % 2)]).arg(t));
    }
    // The view and the trigger complete the four kinds of object. The trigger body has a semicolon
    // of its own, at which the script must not be cut.
    script += QStringLiteral("CREATE VIEW v0 AS SELECT id, b FROM t0 WHERE b > 1;\n"
                             "CREATE TRIGGER tr0 AFTER INSERT ON t1 BEGIN UPDATE t0 SET b = b + 1; END;\n");
    const QString shellFile = fDir->path() + QStringLiteral("/shell.db");
    QVERIFY(testsupport::RunShellOk(shellFile, script));

    auto target = std::make_unique<TBkSqlite3DB>();
    target->SetDatabase(fDir->path() + QStringLiteral("/window.db"));
    target->SetConnected(true);
    TRecordingNode node(target.get());
    RegisterDbNode(&node);
    auto form = NewForm();
    form->SetDatabase(target.get());
    form->SetSQL(script);
    form->QueryData();
    QVERIFY2(!LogText(*form).contains(QStringLiteral("Error message")),
             qPrintable(LogText(*form).left(2000)));
    // Each kind of folder is read once, after the run.
    for (TRefreshMode mode : {rmTable, rmView, rmTrigger, rmIndex})
        QVERIFY(node.Refreshes.contains(QString::number(mode)));
    QCOMPARE(node.Refreshes.removeDuplicates(), 0);
    target.reset();

    // The sql column holds the text of each create statement as the engine stored it, so equal
    // output means equal definitions and not just equal names.
    const QString master =
        QStringLiteral("select type, name, tbl_name, sql from sqlite_master order by name;");
    const QString fromShell = RunShell(shellFile, master);
    QCOMPARE(RunShell(fDir->path() + QStringLiteral("/window.db"), master), fromShell);
    // The types sort as index, table, trigger, view, hence 400, 150, 1 and 1. This guards against
    // a script that went wrong in the same way in both files.
    QCOMPARE(RunShell(shellFile,
                      QStringLiteral("select count(*) from sqlite_master group by type order by type;")),
             QStringLiteral("400\n150\n1\n1"));
}

void TestQueryForm::pastedScriptOfMultiRowValuesRuns() {
    const QString script = QStringLiteral("create table tt(a,b); insert into tt values (1,2),(3,4);");
    auto form = NewForm();
    QsciScintilla* editor = form->EditorFrame()->seSql();
    QVERIFY(!form->Action("actQuery")->isEnabled());
    // The number of checks is read before the paste; read afterwards, it might already include the
    // check that the test is going to wait for.
    const int checks = form->EditorFrame()->WorkerThread()->ChecksRun();
    QGuiApplication::clipboard()->setText(script);
    // Pasted with the editor's own Paste command (its context menu; Ctrl+V
    // belongs to the main window's command, which calls the same).
    QAction* paste = form->EditorFrame()->findChild<QAction*>(QStringLiteral("actPaste"));
    QVERIFY(paste);
    paste->trigger();
    QCOMPARE(editor->text(), script);
    // The background check marks nothing in it, and the window's own update
    // step enables Query.
    QVERIFY(CheckedAsItIs(form->EditorFrame(), checks));
    QCOMPARE(FirstMark(form->EditorFrame()), QString());
    // The click goes to the toolbar button that belongs to the action, so the test passes only if
    // the button is enabled and connected as it is for a user.
    QWidget* query = form->tlbQuery()->widgetForAction(form->Action("actQuery"));
    QVERIFY(query);
    QTRY_VERIFY(query->isEnabled());
    QTest::mouseClick(query, Qt::LeftButton);
    const QString log = LogText(*form);
    QVERIFY2(!log.contains(QStringLiteral("SQL script is wrong")), qPrintable(log));
    QVERIFY2(!log.contains(QStringLiteral("Error message")), qPrintable(log));
    // The values list with two rows is one statement, so there are two entries: the create and the
    // insert.
    QCOMPARE(LogEntries(*form).size(), 2);
    QCOMPARE(RunShell(fFile, QStringLiteral("select count(*) from tt;")), QStringLiteral("2"));
    QCOMPARE(RunShell(fFile, QStringLiteral("select a, b from tt order by a;")), QStringLiteral("1|2\n3|4"));
    QVERIFY(fNode->Refreshes.contains(QString::number(rmTable)));
}

void TestQueryForm::refusedStatementShowsTheEnginesMessage_data() {
    QTest::addColumn<QString>("script");
    // The line of the refused statement, where the editor's caret is put when
    // the window refuses the script before it runs anything (0: the engine
    // refuses it only when it runs).
    QTest::addColumn<int>("markedLine");
    // These scripts are arranged so that table a must not exist afterwards in either case. Where a
    // line is marked, the create stands first but the whole script is refused before it runs.
    // Where the mark is 0, the statement refused is the first one, so nothing before it could have
    // created the table.
    QTest::newRow("misspelt-word") << "create table a(x);\ninsert into a values (1);\nselec x from a;" << 3;
    QTest::newRow("unknown-character") << "create table a(x);\nselect x # 1 from a;" << 2;
    QTest::newRow("clause-left-empty")
        << "create table a(x);\nselect x from a where group by x;\ninsert into a values (1);" << 2;
    QTest::newRow("after-stacked-signs")
        << "create table a(x);\nselect - - 2 as y, x from a;\nselect x from a group x;" << 3;
    QTest::newRow("on-without-a-join") << "select name from item on 1;\ncreate table a(x);" << 0;
    QTest::newRow("unknown-table-option") << "create table a(x) without b;\ninsert into a values (1);" << 0;
}

// The window shows the engine's own message for the statement it refuses, as
// the shell gives it, and the statements after it do not run.
void TestQueryForm::refusedStatementShowsTheEnginesMessage() {
    QFETCH(QString, script);
    QFETCH(int, markedLine);
    // The shell works on a file of its own. It executes the statements before the refused one, so
    // its file may get table a, and that must not disturb the check on the window's file.
    const QString message = ShellError(fDir->path() + QStringLiteral("/shell.db"), script);
    // An empty message would make the contains() below true for any log.
    QVERIFY(!message.isEmpty());
    auto form = NewForm();
    form->SetSQL(script);
    form->QueryData();
    const QString log = LogText(*form);
    QVERIFY2(log.contains(message), qPrintable(message + QStringLiteral("\n--\n") + log));
    QCOMPARE(form->jpcResult()->currentWidget(), form->tsLogs());
    QCOMPARE(RunShell(fFile, QStringLiteral("select count(*) from sqlite_master where name = 'a';")),
             QStringLiteral("0"));
    if (markedLine > 0) {
        QVERIFY2(log.contains(QStringLiteral("SQL script is wrong")), qPrintable(log));
        int line = -1, index = -1;
        form->EditorFrame()->seSql()->getCursorPosition(&line, &index);
        QCOMPARE(line + 1, markedLine);
    }
}

void TestQueryForm::scriptTheParserCannotSplitRunsAtTheEnginesEnds() {
    // Forms the engine runs; the test needs one that the parser cannot read.
    const QString candidates[] = {QStringLiteral("select 2 as x /* a comment the engine lets end the text"),
                                  QStringLiteral("select - - 2 as x"), QStringLiteral("select 1 in () as x"),
                                  QStringLiteral("select (1, 2) = (1, 2) as x"),
                                  QStringLiteral("select 2 is 2 as x")};
    QString unreadable;
    for (const QString& candidate : candidates) {
        int col = -1, row = -1;
        QString hint;
        schema::TStringListRef statements;
        // The first form that the parser fails on is used. If the parser learns to read one of
        // them, the test moves on to the next, and it is skipped once all are readable.
        if (!SplitSqlScript(candidate, col, row, hint, statements)) {
            unreadable = candidate;
            break;
        }
    }
    if (unreadable.isEmpty()) QSKIP("the parser reads every form the engine runs that this test knows");
    // Semicolons in a string, a comment and a trigger body stay inside their
    // statements; the unreadable statement comes last, as its result shows.
    auto form = NewForm();
    // The unreadable form is put last for another reason too: the first candidate opens a comment
    // that is never closed and would swallow whatever followed it.
    form->SetSQL(QStringLiteral("create table log(t text);\n"
                                "create trigger item_log after insert on item begin\n"
                                "  insert into log values ('new;' || new.name); end;\n"
                                "-- one; more\n"
                                "insert into item(name) values ('a;b');\n") +
                 unreadable);
    form->QueryData();
    const QString log = LogText(*form);
    QVERIFY2(!log.contains(QStringLiteral("SQL script is wrong")), qPrintable(log));
    QVERIFY2(!log.contains(QStringLiteral("Error message")), qPrintable(log));
    // The four entries are the table, the trigger with its inner semicolons, the insert and the
    // unreadable statement.
    QCOMPARE(LogEntries(*form).size(), 4);
    // The trigger wrote 'new;' followed by the inserted name 'a;b', so the text also proves that
    // the string was not cut at its semicolon.
    QCOMPARE(RunShell(fFile, QStringLiteral("select t from log;")), QStringLiteral("new;a;b"));
    // A statement the parser cannot read still shows its result, and the
    // explorer reads the schema again.
    QVERIFY(form->ResultVisible());
    // Each candidate yields one column named x, so the count holds whichever was chosen.
    QCOMPARE(form->qryExec()->FieldCount(), 1);
    QVERIFY(fNode->Refreshes.contains(QString::number(rmTrigger)));

    // A runtime failure in such a script stops it with the engine's message.
    form->SetSQL(QStringLiteral("insert into item(name) values ('c');\ninsert into nowhere values (1);\n") +
                 unreadable);
    form->QueryData();
    QVERIFY2(LogText(*form).contains(QStringLiteral("no such table: nowhere")), qPrintable(LogText(*form)));
    QCOMPARE(RunShell(fFile, QStringLiteral("select count(*) from item where name = 'c';")),
             QStringLiteral("1"));
}

void TestQueryForm::chinookRunsAsTheShellReadsIt() {
    QREQUIRE_FIXTURE(path, "Chinook_Sqlite.sql");
    const QString shellFile = fDir->path() + QStringLiteral("/chinook-shell.db");
    // Starting at -1 makes the check below fail if the shell does not report an exit code.
    int exitCode = -1;
    RunShell(shellFile, QStringLiteral(".read '%1'\n").arg(path), &exitCode);
    QCOMPARE(exitCode, 0);

    // The script loaded as "Load SQL File" loads it, checked in the
    // background without a mark, and run with Query.
    const QString windowFile = fDir->path() + QStringLiteral("/chinook-window.db");
    auto target = std::make_unique<TBkSqlite3DB>();
    target->SetDatabase(windowFile);
    target->SetConnected(true);
    TRecordingNode node(target.get());
    RegisterDbNode(&node);
    auto form = NewForm();
    form->SetDatabase(target.get());
    // Taken before LoadSQL, since loading is the change of text whose check is awaited.
    const int checks = form->EditorFrame()->WorkerThread()->ChecksRun();
    form->LoadSQL(path, teUtf8);
    QVERIFY(CheckedAsItIs(form->EditorFrame(), checks));
    QCOMPARE(FirstMark(form->EditorFrame()), QString());
    QWidget* query = form->tlbQuery()->widgetForAction(form->Action("actQuery"));
    QVERIFY(query);
    QTRY_VERIFY(query->isEnabled());
    QTest::mouseClick(query, Qt::LeftButton);
    const QString log = LogText(*form);
    QVERIFY2(!log.contains(QStringLiteral("SQL script is wrong")), qPrintable(log.left(2000)));
    QVERIFY2(!log.contains(QStringLiteral("Error message")), qPrintable(log.left(2000)));
    // The window is destroyed before the connection it works on, and both are gone before the
    // shell reads the file.
    form.reset();
    target.reset();

    // Every table holds the same rows, table by table, row by row.
    int shellTables = 0, windowTables = 0;
    const QMap<QString, QString> fromShell = TableRows(shellFile, shellTables);
    const QMap<QString, QString> fromWindow = TableRows(windowFile, windowTables);
    // The fixed number 11 keeps the comparison from passing on two files that are equally
    // incomplete.
    QCOMPARE(shellTables, 11);
    QCOMPARE(windowTables, shellTables);
    QCOMPARE(fromWindow.keys(), fromShell.keys());
    for (auto it = fromShell.cbegin(); it != fromShell.cend(); ++it) {
        // Asks for at least one row in each table compared, so that equal but empty texts do not
        // pass.
        QVERIFY2(it.value().count(QStringLiteral("INSERT INTO")) > 0, qPrintable(it.key()));
        // Written as a condition with the table's name as its message, because a table's whole
        // text would be a poor report of a difference.
        QVERIFY2(fromWindow.value(it.key()) == it.value(), qPrintable(it.key()));
    }
    const QString schema =
        QStringLiteral("select type, name, tbl_name, sql from sqlite_master order by name;");
    QCOMPARE(RunShell(windowFile, schema), RunShell(shellFile, schema));
}

void TestQueryForm::logCountsTheRowsOfDataStatementsOnly() {
    auto form = NewForm();
    form->activateWindow();
    // Key events go to the widget with the focus, and a widget gets the focus only in an active
    // window, so the test waits for both before it types.
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QsciScintilla* editor = form->EditorFrame()->seSql();
    editor->setFocus();
    QTRY_VERIFY(editor->hasFocus());
    // Typed as a person types, run with Ctrl+Enter.
    const auto run = [&](const QString& sql) {
        editor->clear();
        QTest::keyClicks(editor, sql, Qt::NoModifier, 5);
        // Shows that the editor added nothing of its own while the text was typed, such as a
        // completion or an indent.
        QCOMPARE(editor->text(), sql);
        // The window's action update step enables Query again after a run;
        // a person presses the keys once it is enabled.
        QTRY_VERIFY(form->Action("actQuery")->isEnabled());
        QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
        // The log shows the statement without its final semicolon, which chopped(1) takes off.
        // Successive statements differ, so the comparison cannot be satisfied by the entry of the
        // run before; value(1) gives an empty string while the log is still too short.
        QTRY_COMPARE(NewestLogEntry(*form).value(1), sql.chopped(1));
    };
    const QRegularExpression rows(QStringLiteral("^--\\d+ row\\(s\\) affected --$"));
    struct TCase {
        const char* sql;
        const char* rows; // the entry's rows line, or nothing
    };
    // The order of the cases is part of the test. SQLite keeps its count of changed rows until the
    // next data statement, so a select right after the update would show "2" if the window simply
    // asked for the count. The delete begins with "with", so the first word does not settle the
    // kind either.
    const TCase cases[] = {
        {"update item set name = name;", "--2 row(s) affected --"},
        {"select * from item;", nullptr},
        {"with k(v) as (select 1) delete from item where id in (select v from k);", "--1 row(s) affected --"},
        {"select count(*) from item;", nullptr},
        {"create table note(x);", nullptr},
    };
    for (const TCase& c : cases) {
        run(QString::fromLatin1(c.sql));
        const QStringList entry = NewestLogEntry(*form);
        const QStringList rowLines = entry.filter(rows);
        QCOMPARE(rowLines, c.rows ? QStringList{QString::fromLatin1(c.rows)} : QStringList());
    }
    // The log is not a script: nothing in it is marked, however long it rests.
    QTest::qWait(300);
    QVERIFY(form->LogFrame()->SynHints().empty());
    QVERIFY(fSink->Said.isEmpty());
}

// Key statements run in the window take effect on the encrypted file, and the
// log shows neither their keys nor the keys the engine's messages repeat.
void TestQueryForm::keysTypedInTheWindowNeverShowInItsLog() {
    const QString file = fDir->path() + QStringLiteral("/secret.db");
    const QString other = fDir->path() + QStringLiteral("/other.db");
    QVERIFY(testsupport::RunShellOk(file, QStringLiteral("PRAGMA key='first key'; create table t(a); "
                                                         "insert into t values (1);")));
    QVERIFY(testsupport::RunShellOk(other, QStringLiteral("PRAGMA key='attach key'; create table o(b);")));
    auto db = std::make_unique<TBkSqlite3DB>();
    db->SetDatabase(file);
    // The password is set before the connection is opened, as the file cannot be read without it.
    db->SetPassword(QStringLiteral("first key"));
    db->SetConnected(true);
    TRecordingNode node(db.get());
    RegisterDbNode(&node);
    auto form = NewForm();
    form->SetDatabase(db.get());
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QsciScintilla* editor = form->EditorFrame()->seSql();
    editor->setFocus();
    QTRY_VERIFY(editor->hasFocus());
    struct TCase {
        QString sql;
        QString logged;  // the statement as the log shows it
        QString key;     // what the log must not show
        QString fileKey; // the key the file has afterwards
    };
    const TCase cases[] = {
        {QStringLiteral("PRAGMA rekey='second key';"), QStringLiteral("PRAGMA rekey = '********'"),
         QStringLiteral("second key"), QStringLiteral("second key")},
        {QStringLiteral("EXPLAIN PRAGMA rekey = 'third key';"),
         QStringLiteral("EXPLAIN PRAGMA rekey = '********'"), QStringLiteral("third key"),
         QStringLiteral("third key")},
        {QStringLiteral("ATTACH '%1' AS o KEY 'attach key';").arg(other),
         QStringLiteral("AS o KEY '********'"), QStringLiteral("attach key"), QStringLiteral("third key")},
        // Refused by the engine, which repeats the key in its message.
        {QStringLiteral("PRAGMA rekey='never ended key"), QStringLiteral("PRAGMA rekey = '********'"),
         QStringLiteral("never ended"), QStringLiteral("third key")},
    };
    for (const TCase& c : cases) {
        editor->clear();
        QTest::keyClicks(editor, c.sql, Qt::NoModifier, 5);
        QCOMPARE(editor->text(), c.sql);
        QTRY_VERIFY(form->Action("actQuery")->isEnabled());
        const QString before = LogText(*form);
        QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
        // The new log is recognised by any change to its text, because the logged form differs
        // from what was typed and so cannot be compared with it directly.
        QTRY_VERIFY(LogText(*form) != before);
        const QString log = LogText(*form);
        QVERIFY2(NewestLogEntry(*form).join(u'\n').contains(c.logged), qPrintable(log));
        // The whole log is searched, not just the newest entry, so a key that was written anywhere
        // on the page is found.
        QVERIFY2(!log.contains(c.key), qPrintable(log));
        // The shell opens the file in its own process with the expected key. It can count the one
        // row of t only if the file on disk is encrypted with that key.
        QCOMPARE(RunShell(file, QStringLiteral("PRAGMA key='%1';\nselect count(*) from t;").arg(c.fileKey)),
                 QStringLiteral("1"));
    }
    // The last case must still show the engine's complaint: hiding the key may not drop the
    // message that quotes it.
    QVERIFY2(NewestLogEntry(*form).join(u'\n').contains(QStringLiteral("unrecognized token")),
             qPrintable(LogText(*form)));
    form.reset();
}

// Widgets need a QApplication, which this macro creates before it runs the tests. The moc output
// is included below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestQueryForm)
#include "test_queryform.moc"
