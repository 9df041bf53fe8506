// The backup and restore wizards offscreen on real files: plain and encrypted
// copies checked with the shell, a restore seen by the explorer, the
// database list fixed or free, Next from the file, the percentage of an
// empty source, Cancel during the copy, and a refused copy.
#include "dba/backupform.h"

#include "db/dbnoderegistry.h"
#include "db/foldernodes.h"
#include "dba/dblistframe.h"
#include "dbtoolfixture.h"
#include "support/modaldialog.h"
#include "ui/fileframe.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QTest>

#include <memory>

using dbtooltest::Column;
using testsupport::OnModalDialog;
using testsupport::RunShell;
using testsupport::RunShellKeyed;
using testsupport::RunShellOk;

namespace {

// Runs the wizard on the file to its work page and lets the copy finish;
// returns whether the wizard closed by itself.
bool RunToEnd(TOnlineCopyForm& form, const QString& file) {
    form.show();
    form.FileFrame()->SetFileName(file);
    // Next is otherwise switched by a timer, as nextNeedsTheFile shows, so the state is brought up
    // to date here before the following line reads it.
    form.UpdateNow();
    if (!form.button(QWizard::NextButton)->isEnabled()) return false;
    form.button(QWizard::NextButton)->click();
    // qWaitFor keeps the event loop turning while it polls, so the copy and its signals can
    // proceed, for 20 seconds at most.
    if (!QTest::qWaitFor([&] { return form.Page(form.WorkPage())->WorkDone(); }, 20000)) return false;
    // A finished or refused copy leaves the wizard open and gives false; only a cancelled one
    // gives true. False also stands for a disabled Next or a timeout, so callers confirm the
    // outcome through the sink's messages.
    return !form.isVisible();
}

} // namespace

// Drives both wizards through their real buttons and checks the resulting files from outside with
// the shell. Qt Test runs the private slots in declared order, with init and cleanup around each
// test, so no database or message carries over from one to the next.
class TestBackupForm : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void percentOfTheCopy_data();
    void percentOfTheCopy();
    void databaseListFixedOrFree();
    void nextNeedsTheFile();
    void backupAndRestoreOfAPlainDatabase();
    void encryptedBackupKeepsTheKeyAndRestores();
    void backupOntoAnExistingFileReplacesIt();
    void cancelDuringTheCopyStopsIt();
    void refusedCopySaysWhy();
    void screenshots();

private:
    QString Path(const QString& name) const { return fFixture->Path(name); }
    QString Sample(const QString& name, int rows);

    // Owns the temporary folder, the configuration and the node tree. Wizards are locals of the
    // tests, so they are gone before cleanup destroys this.
    std::unique_ptr<dbtooltest::TDbToolFixture> fFixture;
    // Borrowed from fFixture, so it is valid only between init and cleanup.
    testsupport::TRecordingSink* fSink = nullptr;
};

void TestBackupForm::init() {
    fFixture = std::make_unique<dbtooltest::TDbToolFixture>();
    fSink = &fFixture->Sink();
}

// Destroying the fixture clears the tree first and removes the temporary folder last, because the
// folder is its first member. Database nodes are therefore gone before their files are.
void TestBackupForm::cleanup() {
    fFixture.reset();
}

// Builds table t with the shell, outside the application's connections. The recursion starts at 1
// and stops at the given number, so 10 gives ids 1 to 10. Random blobs of 40 bytes become 80 hex
// characters per row, which makes the file grow predictably with the row count.
QString TestBackupForm::Sample(const QString& name, int rows) {
    const QString file = Path(name);
    // arg replaces only %1, so the %d and %s of SQLite's printf pass through unchanged.
    RunShellOk(file, QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT); WITH RECURSIVE n(i) AS "
                                    "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) INSERT INTO t "
                                    "SELECT i, printf('row %d %s', i, hex(randomblob(40))) FROM n;")
                         .arg(rows));
    return file;
}

// The rows give pages still to copy, pages in total and the percentage expected; Qt Test pairs
// this function with percentOfTheCopy by the _data suffix.
void TestBackupForm::percentOfTheCopy_data() {
    QTest::addColumn<int>("remaining");
    QTest::addColumn<int>("pageCount");
    QTest::addColumn<int>("percent");
    QTest::newRow("start") << 100 << 100 << 0;
    // 133 of 200 pages are done, which is 66.5 percent and is rounded down to 66.
    QTest::newRow("part") << 67 << 200 << 66;
    QTest::newRow("done") << 0 << 37 << 100;
    QTest::newRow("closing call") << 0 << 100 << 100;
    // With no pages at all a plain division would be by zero; an empty source counts as finished.
    QTest::newRow("empty source") << 0 << 0 << 100;
    // One page is left, so 100 must not appear yet. Multiplying 1999999999 by 100 also exceeds a
    // 32-bit int, so the calculation needs a wider type.
    QTest::newRow("large") << 1 << 2000000000 << 99;
}

void TestBackupForm::percentOfTheCopy() {
    QFETCH(int, remaining);
    QFETCH(int, pageCount);
    QFETCH(int, percent);
    QCOMPARE(TOnlineCopyForm::Percent(remaining, pageCount), percent);
}

void TestBackupForm::databaseListFixedOrFree() {
    TDBNode* first = fFixture->RegisterAndOpen(Sample("a.db", 10), QStringLiteral("Alpha"));
    TDBNode* second = fFixture->RegisterAndOpen(Sample("b.db", 10), QStringLiteral("Beta"));
    QVERIFY(first && second && first->Connected() && second->Connected());
    {
        // Without SetDB the list stays enabled and the wizard starts on the first registered
        // database.
        TFormBackup free;
        QCOMPARE(free.windowTitle(), QStringLiteral("Backup Database"));
        QVERIFY(free.DbList()->jcbDatabase()->isEnabled());
        QCOMPARE(free.DB(), first->GetNodeDatabase());
        QCOMPARE(free.DbList()->lblDatabase()->text(), QStringLiteral("Source Databases:"));
        QCOMPARE(free.FileFrame()->lbl1()->text(), QStringLiteral("Destination File:"));
        QCOMPARE(free.findChild<QLabel*>(QStringLiteral("lblWork"))->text(), QStringLiteral("Backing up..."));
    }
    TFormRestore fixed;
    // SetDB picks the database and locks the list. Beta is the second entry, so the result cannot
    // be mistaken for the default choice.
    fixed.SetDB(second->GetNodeDatabase());
    QVERIFY(!fixed.DbList()->jcbDatabase()->isEnabled());
    QCOMPARE(fixed.DB(), second->GetNodeDatabase());
    QCOMPARE(fixed.DbList()->DBAlias(), QStringLiteral("Beta"));
    QCOMPARE(fixed.DbList()->lblDatabase()->text(), QStringLiteral("Destination Databases:"));
    QCOMPARE(fixed.FileFrame()->lbl1()->text(), QStringLiteral("Source File:"));
}

void TestBackupForm::nextNeedsTheFile() {
    TDBNode* node = fFixture->RegisterAndOpen(Sample("a.db", 10), QStringLiteral("Alpha"));
    QVERIFY(node && node->Connected());
    const QString existing = Sample("other.db", 1);
    struct Case {
        bool restore;
        QString file;
        bool next;
    };
    // A backup accepts a name that does not exist yet but not a blank one. A restore needs an
    // existing file: Path with an empty name is the temporary folder itself, which exists but is
    // refused, while a leading space before a good name is ignored.
    const QList<Case> cases{
        {false, QString(), false},      {false, QStringLiteral("   "), false},
        {false, Path("new.db"), true},  {true, Path("missing.db"), false},
        {true, Path(QString()), false}, {true, QStringLiteral(" ") + existing, true},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TOnlineCopyForm> form;
        if (c.restore)
            form = std::make_unique<TFormRestore>();
        else
            form = std::make_unique<TFormBackup>();
        form->show();
        form->FileFrame()->SetFileName(c.file);
        // The timer decides.
        QTRY_COMPARE_WITH_TIMEOUT(form->button(QWizard::NextButton)->isEnabled(), c.next, 2000);
    }
}

void TestBackupForm::backupAndRestoreOfAPlainDatabase() {
    QREQUIRE_FIXTURE(script, "Chinook_Sqlite.sql");
    const QString chinook = testsupport::BuildChinook(Path(QString()));
    QVERIFY(!chinook.isEmpty());
    TDBNode* node = fFixture->RegisterAndOpen(chinook, QStringLiteral("Chinook"));
    QVERIFY(node && node->Connected());
    TBkSqlite3DB* db = node->GetNodeDatabase();
    const QString copy = Path("copy/chinook-backup.db");
    // SQLite creates a missing file but not a missing folder, so the folder is made beforehand.
    QVERIFY(QDir().mkpath(Path("copy")));
    {
        TFormBackup form;
        form.SetDB(db);
        QVERIFY(!RunToEnd(form, copy));
        QCOMPARE(form.pbProgress()->value(), 100);
        QCOMPARE(fSink->Said, QStringList{QStringLiteral("Information: Database Backup success!")});
        QVERIFY(form.button(QWizard::FinishButton)->isEnabled());
        QVERIFY(!form.button(QWizard::CancelButton)->isEnabled());
    }
    QVERIFY(testsupport::HasPlainHeader(copy));
    // Dumps are compared instead of bytes, so the test asks for equal schema and rows, not for an
    // identical file layout.
    const QString dump = RunShell(chinook, QStringLiteral(".dump"));
    QCOMPARE(RunShell(copy, QStringLiteral(".dump")), dump);

    // Changed, then restored from the copy: the rows and the explorer come back.
    db->SQLite3_ExecSQL(QStringLiteral("UPDATE Track SET Name = 'changed'; CREATE TABLE extra(a);"));
    TNodeObject* tables = node->TablesNode();
    QVERIFY(tables);
    // The new table has to be in the tree before the restore, or its absence afterwards would
    // prove nothing.
    tables->RefreshChildren();
    // Captures tables by reference, so after the later reassignment it lists the children of the
    // new node.
    auto captions = [&] {
        QStringList list;
        for (int i = 0; i < tables->Node()->ChildCount(); ++i)
            list << tables->Node()->Child(i)->Data()->GetCaption(0);
        return list;
    };
    QVERIFY(captions().contains(QStringLiteral("extra")));
    // Said accumulates, so it is emptied to let the next comparison see the restore's message
    // alone.
    fSink->Clear();
    {
        TFormRestore form;
        form.SetDB(db);
        QVERIFY(!RunToEnd(form, copy));
        QCOMPARE(fSink->Said, QStringList{QStringLiteral("Information: Database Restore success!")});
    }
    // The shell reads the file on disk, while the next check goes through the connection that
    // stayed registered during the restore; both must show the old rows.
    QCOMPARE(RunShell(chinook, QStringLiteral(".dump")), dump);
    QCOMPARE(Column(db, QStringLiteral("SELECT count(*) FROM Track WHERE Name = 'changed'")),
             QStringList{QStringLiteral("0")});
    // The node is looked up again instead of trusting the pointer taken before the restore. The
    // test itself requests no refresh here, so the captions show what the restore did to the tree.
    tables = node->TablesNode();
    QVERIFY(tables);
    QVERIFY(!captions().contains(QStringLiteral("extra")));
    QVERIFY(captions().contains(QStringLiteral("Track")));
}

void TestBackupForm::encryptedBackupKeepsTheKeyAndRestores() {
    const QString file = Path("secret.db");
    QVERIFY(RunShellKeyed(file, QStringLiteral("PRAGMA key='s3cret';"),
                          QStringLiteral("CREATE TABLE t(a); INSERT INTO t VALUES('one'),('two');"))
                .isEmpty());
    TDBNode* node = fFixture->RegisterAndOpen(file, QStringLiteral("Secret"), QStringLiteral("s3cret"));
    QVERIFY(node && node->Connected());
    TBkSqlite3DB* db = node->GetNodeDatabase();
    const QString copy = Path("secret-backup.db");
    {
        TFormBackup form;
        form.SetDB(db);
        QVERIFY(!RunToEnd(form, copy));
    }
    QCOMPARE(fSink->Said, QStringList{QStringLiteral("Information: Database Backup success!")});
    // No plain header, no plain text; it reads with the key only.
    QVERIFY(!testsupport::HasPlainHeader(copy));
    QFile raw(copy);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    QVERIFY(!bytes.contains("CREATE TABLE") && !bytes.contains("two"));
    const QString key = QStringLiteral("PRAGMA key='s3cret';");
    QCOMPARE(RunShellKeyed(copy, key, QStringLiteral("PRAGMA integrity_check; SELECT a FROM t;")),
             QStringLiteral("ok\none\ntwo"));
    // Without the key the shell must fail, which shows in its exit code.
    int rc = 0;
    RunShell(copy, QStringLiteral("SELECT count(*) FROM t;"), &rc);
    QVERIFY(rc != 0);

    // Empties the table so that the two rows can only come back from the copy.
    db->SQLite3_ExecSQL(QStringLiteral("DELETE FROM t"));
    fSink->Clear();
    {
        TFormRestore form;
        form.SetDB(db);
        QVERIFY(!RunToEnd(form, copy));
    }
    QCOMPARE(fSink->Said, QStringList{QStringLiteral("Information: Database Restore success!")});
    QCOMPARE(Column(db, QStringLiteral("SELECT a FROM t")), (QStringList{"one", "two"}));
    // The restored file must still be encrypted and open with the same key.
    QVERIFY(!testsupport::HasPlainHeader(file));
    QCOMPARE(RunShellKeyed(file, key, QStringLiteral("SELECT count(*) FROM t;")), QStringLiteral("2"));
}

void TestBackupForm::backupOntoAnExistingFileReplacesIt() {
    TDBNode* node = fFixture->RegisterAndOpen(Sample("a.db", 50), QStringLiteral("Alpha"));
    QVERIFY(node && node->Connected());
    const QString old = Path("old.db");
    QVERIFY(RunShellOk(old, QStringLiteral("CREATE TABLE gone(a); INSERT INTO gone VALUES(1);")));
    TFormBackup form;
    QVERIFY(!RunToEnd(form, old));
    // Only t is listed, so the old table gone was replaced, not merged with the backup.
    QCOMPARE(RunShell(old, QStringLiteral("SELECT name FROM sqlite_master; SELECT count(*) FROM t;")),
             QStringLiteral("t\n50"));
}

void TestBackupForm::cancelDuringTheCopyStopsIt() {
    // 60000 rows hold at least 4.8 million characters of hex text, enough for the copy to report
    // values between 0 and 100.
    TDBNode* node = fFixture->RegisterAndOpen(Sample("big.db", 60000), QStringLiteral("Big"));
    QVERIFY(node && node->Connected());
    TBkSqlite3DB* db = node->GetNodeDatabase();
    const QString copy = Path("big-copy.db");
    TFormBackup form;
    bool runningDuringCopy = false;
    int rejected = 0;
    connect(&form, &QDialog::rejected, [&] { ++rejected; });
    // Cancel as soon as the first step is shown.
    connect(form.pbProgress(), &QProgressBar::valueChanged, &form, [&](int value) {
        // Skips the start and end values so the click lands in mid-copy, and the last two
        // conditions keep it from being repeated.
        if (value <= 0 || value >= 100 || rejected || form.Cancelled()) return;
        // Read before the click, while the copy is still under way.
        runningDuringCopy = db->Running();
        form.button(QWizard::CancelButton)->click();
    });
    // The one test where the wizard is expected to close by itself.
    QVERIFY(RunToEnd(form, copy));
    QVERIFY(runningDuringCopy);
    QVERIFY(!db->Running());
    QCOMPARE(rejected, 1);
    QCOMPARE(fSink->Said, QStringList{QStringLiteral("Information: Database Backup was canceld!")});
    // Cancelling must leave no partial copy behind.
    QVERIFY(!QFileInfo::exists(copy));
}

void TestBackupForm::refusedCopySaysWhy() {
    const QString file = Sample("self.db", 5);
    TDBNode* node = fFixture->RegisterAndOpen(file, QStringLiteral("Self"));
    QVERIFY(node && node->Connected());
    const QString before = RunShell(file, QStringLiteral(".dump"));
    TFormBackup form;
    // Source and destination are the same file, which the backup has to refuse.
    QVERIFY(!RunToEnd(form, file));
    // Checked first because the lines below index the first error.
    QCOMPARE(fSink->Errors.size(), 1);
    QVERIFY2(fSink->Errors[0].startsWith(QStringLiteral("Database Backup Failed!\n")),
             qPrintable(fSink->Errors[0]));
    QVERIFY(fSink->Errors[0].contains(file));
    QCOMPARE(RunShell(file, QStringLiteral(".dump")), before);
}

void TestBackupForm::screenshots() {
    // Pictures of the pages for a look; the test passes without a folder.
    const QString folder = qEnvironmentVariable("CORVALE_SCREENSHOTS");
    if (folder.isEmpty()) QSKIP("CORVALE_SCREENSHOTS names no folder");
    TDBNode* node = fFixture->RegisterAndOpen(Sample("shop.db", 200), QStringLiteral("Shop"));
    QVERIFY(node && node->Connected());
    // Backup runs first because the restore then reads the file it wrote.
    for (bool restore : {false, true}) {
        std::unique_ptr<TOnlineCopyForm> form;
        if (restore)
            form = std::make_unique<TFormRestore>();
        else
            form = std::make_unique<TFormBackup>();
        const QString name = restore ? QStringLiteral("restore") : QStringLiteral("backup");
        form->show();
        form->FileFrame()->SetFileName(restore ? Path("shop-copy.db") : Path("shop-copy.db"));
        form->UpdateNow();
        // Gives the window time to paint before it is grabbed.
        QTest::qWait(50);
        form->grab().save(folder + QStringLiteral("/%1-settings.png").arg(name));
        form->button(QWizard::NextButton)->click();
        QVERIFY(QTest::qWaitFor([&] { return form->Page(form->WorkPage())->WorkDone(); }, 20000));
        QTest::qWait(50);
        form->grab().save(folder + QStringLiteral("/%1-done.png").arg(name));
    }
}

// Supplies main with a QApplication. The moc output is included below because the Q_OBJECT class
// is declared in this source file.
QTEST_MAIN(TestBackupForm)
#include "test_backupform.moc"
