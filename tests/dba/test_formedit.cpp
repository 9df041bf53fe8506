// The object editor base offscreen on a copy of the Chinook database, with
// the sqlcipher shell as the oracle: running a script statement by statement
// (logged rows and time, the engine's message, the rollback), a script that
// does not split, the refusal inside an open transaction, the modified
// marker, the close question, the database-close broadcast, closing while a
// statement runs, the remembered placement and finding an open editor.
#include "components/bksqlite3db.h"
#include "components/sqlitemonitor.h"
#include "db/nodeservices.h"
#include "dba/formedit.h"
#include "editor/sqleditorframe.h"
#include "lib/configuration.h"
#include "lib/messages.h"
#include "ui/forms.h"

#include "databasecopy.h"
#include "support/testsupport.h"

#include <QAction>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using testsupport::TRecordingSink;

namespace {

// An editor whose script is whatever the test puts into it.
class TScriptEditor : public TFormEdit {
public:
    using TFormEdit::TFormEdit;
    QString Script;
    QString Name = QStringLiteral("t");
    // Counts the calls of GetDDL(), so a test can tell whether the DDL page asked for a new
    // script.
    int Generated = 0;
    QString GetDDL() override {
        ++Generated;
        return Script;
    }
    // Callers get the quoted form, while Name keeps the plain text the test assigned.
    QString GetSchemaName() const override { return QuoteIdentifier(Name, true); }
    void SetSchemaName(const QString& value) override { Name = value; }
    TObjectEditorKind EditorKind() const override { return oekTable; }
    int Saves = 0;

protected:
    void actSaveExecute() override {
        // Counted before the script runs, so Saves stays 0 only if the action never reached this
        // handler.
        ++Saves;
        ExecSql(true);
    }
    // Save depends on the marker alone here. When a test sets the marker and Save is still off,
    // the base class has turned it off.
    bool actSaveUpdate() override { return Modified(); }
};

} // namespace

class TestFormEdit : public QObject {
    Q_OBJECT
private:
    // The built database stays in fSource for the whole run, while fDir holds a fresh copy for
    // each test, so a test may change its copy freely.
    QTemporaryDir fSource;
    QString fChinook;
    std::unique_ptr<QTemporaryDir> fDir;
    QString fPath;
    std::unique_ptr<TBkSqlite3DB> fDb;
    std::unique_ptr<TRecordingSink> fSink;

    // The shell opens the file on its own and therefore sees only what has been committed, not
    // what is pending on fDb.
    QString Shell(const QString& script) { return testsupport::RunShell(fPath, script); }
    // The editor borrows fDb and does not own it. Tests that show it as a child release it from
    // the smart pointer, because the window area then takes it over.
    std::unique_ptr<TScriptEditor> NewEditor() {
        auto editor = std::make_unique<TScriptEditor>();
        editor->SetDatabase(fDb.get());
        editor->SetCaption(QStringLiteral("Edit Table MAIN.[t]"));
        return editor;
    }
    static QString Log(TFormEdit& editor) { return editor.LogFrame()->SQL(); }

private slots:
    void initTestCase() {
        fChinook = testsupport::BuildChinook(fSource.path());
        if (fChinook.isEmpty()) QMISSING_FIXTURE("Chinook_Sqlite.sql");
    }
    void init() {
        fDir = std::make_unique<QTemporaryDir>();
        fPath = fDir->path() + QStringLiteral("/chinook copy.db");
        fDb = OpenDatabaseCopy(fChinook, fPath);
        QVERIFY(fDb);
        fSink = std::make_unique<TRecordingSink>();
    }
    void cleanup() {
        // The connection goes first, because its file lies in the folder that is removed last.
        fDb.reset();
        fSink.reset();
        fDir.reset();
    }

    void execScript_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("ok");
        // Lines the log must hold, separated by "|".
        QTest::addColumn<QString>("logged");
        // The log must not hold this text.
        QTest::addColumn<QString>("notLogged");
        // The shell's answer about the tables a and b afterwards.
        QTest::addColumn<QString>("tables");
        // Table a is created and logged, then the INSERT fails. The run stops there, so b is never
        // logged, and the rollback takes a away again, leaving the shell with neither name.
        QTest::newRow("second fails, all rolled back")
            << "Begin Transaction; CREATE TABLE a(x); INSERT INTO nosuch VALUES(1); CREATE TABLE b(y); "
               "Commit Transaction;"
            << false << "CREATE TABLE a(x)|Execute Time(|INSERT INTO nosuch VALUES(1)|no such table: nosuch"
            << "CREATE TABLE b(y)"
            << "";
        // The row count in the log comes from the copied artists, 275 of them, and the script's
        // own Commit makes a visible to the shell.
        QTest::newRow("all succeed")
            << "Begin Transaction; CREATE TABLE a(x); INSERT INTO a SELECT ArtistId FROM Artist; "
               "Commit Transaction;"
            << true << "CREATE TABLE a(x)|INSERT INTO a SELECT ArtistId FROM Artist|--275 row(s) affected --"
            << "Error message"
            << "a";
        // Without a transaction of its own the failing statement keeps the
        // engine's message and what ran before it stays.
        QTest::newRow("no transaction")
            << "CREATE TABLE a(x); INSERT INTO nosuch VALUES(1); CREATE TABLE b(y);" << false
            << "no such table: nosuch"
            << "no transaction is active"
            << "a";
        // The script is checked as a whole before anything runs. The first statement is valid, yet
        // table a does not exist afterwards and no time is logged.
        QTest::newRow("does not split")
            << "CREATE TABLE a(x); CREATE TABL b(y);" << false << "SQL script is wrong|CREATE TABL b(y)"
            << "Execute Time("
            << "";
    }
    void execScript() {
        QFETCH(QString, script);
        QFETCH(bool, ok);
        QFETCH(QString, logged);
        QFETCH(QString, notLogged);
        QFETCH(QString, tables);
        auto editor = NewEditor();
        editor->Script = script;
        // The marker is set beforehand so that the check below can tell a successful run, which
        // clears it, from a failed one, which keeps it.
        editor->SetModified(true);
        QCOMPARE(editor->ExecSql(true), ok);
        const QString log = Log(*editor);
        for (const QString& line : logged.split(u'|'))
            QVERIFY2(log.contains(line), qPrintable(line + QStringLiteral(" not in:\n") + log));
        QVERIFY2(!log.contains(notLogged), qPrintable(log));
        // Success leads back to the Edit page, while a failure leaves the user on the Log page,
        // where the message is.
        QCOMPARE(editor->CurrentTabName(), ok ? QStringLiteral("Edit") : QStringLiteral("Log"));
        QCOMPARE(editor->Modified(), !ok);
        QCOMPARE(Shell(QStringLiteral("select name from sqlite_master where name in ('a','b') order by 1;")),
                 tables);
        // SQLite reports 1 when no transaction is open. It must hold after a failure as well, or
        // the next script would be refused.
        QCOMPARE(fDb->AutoCommit(), 1);
    }

    // The user's own open transaction: nothing runs, the pending row stays.
    void refusesInsideOpenTransaction() {
        // The transaction is opened on the same connection the editor uses, since an open
        // transaction belongs to its connection.
        fDb->StartTransaction();
        fDb->SQLite3_ExecSQL(QStringLiteral("INSERT INTO Genre(GenreId, Name) VALUES (900, 'pending')"));
        auto editor = NewEditor();
        editor->Script = QStringLiteral("Begin Transaction; CREATE TABLE a(x); Commit Transaction;");
        QVERIFY(!editor->ExecSql(true));
        QVERIFY(Log(*editor).contains(QStringLiteral("A transaction is open")));
        QCOMPARE(editor->CurrentTabName(), QStringLiteral("Log"));
        // A result of 0 means the user's transaction is still open: the refusal has neither
        // committed it nor rolled it back.
        QCOMPARE(fDb->AutoCommit(), 0);
        // The row is read through fDb because the shell cannot see it before the commit.
        QCOMPARE(fDb->GetStrResult(QStringLiteral("SELECT Name FROM Genre WHERE GenreId = 900")),
                 QStringLiteral("pending"));
        fDb->Commit();
        // After the commit the shell sees the pending row, and the count of 0 shows that nothing
        // of the refused script ran.
        QCOMPARE(Shell(QStringLiteral("select Name from Genre where GenreId = 900; "
                                      "select count(*) from sqlite_master where name = 'a';")),
                 QStringLiteral("pending\n0"));
    }

    void modifiedMarker_data() {
        // Each character is one call of SetModified(): "1" sets the marker and "0" clears it.
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("caption");
        QTest::newRow("set twice") << "11"
                                   << "Edit Table MAIN.[t]*";
        QTest::newRow("set and cleared") << "10"
                                         << "Edit Table MAIN.[t]";
        // The second clearing meets a caption without an asterisk and must not cut off the bracket
        // at its end.
        QTest::newRow("cleared twice") << "100"
                                       << "Edit Table MAIN.[t]";
    }
    void modifiedMarker() {
        QFETCH(QString, steps);
        QFETCH(QString, caption);
        auto editor = NewEditor();
        for (QChar step : steps)
            editor->SetModified(step == u'1');
        QCOMPARE(editor->windowTitle(), caption);
    }

    // The page is filled anew each time it is selected, so it shows the script as it is at that
    // moment and not a stored text.
    void ddlPageRegenerates() {
        auto editor = NewEditor();
        editor->Script = QStringLiteral("CREATE TABLE one(x);");
        editor->SelectTab(QStringLiteral("DDL"));
        QCOMPARE(editor->DdlFrame()->SQL(), QStringLiteral("CREATE TABLE one(x);"));
        // Leaving the page makes the later selection a real change of page.
        editor->SelectTab(QStringLiteral("Edit"));
        editor->Script = QStringLiteral("CREATE TABLE two(y);");
        // The lower-case name also shows that pages are found whatever the case of their letters.
        editor->SelectTab(QStringLiteral("ddl"));
        QCOMPARE(editor->DdlFrame()->SQL(), QStringLiteral("CREATE TABLE two(y);"));
    }

    void closeQuestion_data() {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<int>("questions");
        QTest::newRow("unchanged closes without asking") << false << false << true << 0;
        // The answer No must leave the window visible, and the question may come only once.
        QTest::newRow("changed, No keeps it") << true << false << false << 1;
        QTest::newRow("changed, Yes closes") << true << true << true << 1;
    }
    void closeQuestion() {
        QFETCH(bool, modified);
        QFETCH(bool, answer);
        QFETCH(bool, closed);
        QFETCH(int, questions);
        auto editor = NewEditor();
        editor->show();
        editor->SetModified(modified);
        // The answer is queued before closing, because the question is asked inside CloseEditor().
        // In the first row it stays unused.
        fSink->Answers.push_back(answer);
        editor->CloseEditor();
        QCOMPARE(!editor->isVisible(), closed);
        QCOMPARE(fSink->Warnings.size(), questions);
        if (questions) {
            QCOMPARE(fSink->Warnings.first(), QStringLiteral("Close without saving changes?"));
            // No is the default answer, so confirming without reading keeps the changes.
            QCOMPARE(fSink->Defaults.front(), daNo);
        }
    }

    void closeBroadcast() {
        // This connection is never opened; it only has to be a different object from the one the
        // editor works on.
        TBkSqlite3DB other;
        auto editor = NewEditor();
        editor->show();
        // The test does not register the editor anywhere, so it is reached only if it has entered
        // itself among the listeners.
        for (INotify* listener : NotifyListeners())
            listener->OnCloseDB(&other);
        QVERIFY(editor->isVisible());
        for (INotify* listener : NotifyListeners())
            listener->OnCloseDB(fDb.get());
        QVERIFY(!editor->isVisible());
    }

    // "No" to the question when the database goes away: the editor stays on
    // a connection that is then freed; Save and the DDL page do nothing.
    void keptAfterConnectionFreed() {
        auto editor = NewEditor();
        editor->show();
        editor->Script = QStringLiteral("CREATE TABLE a(x);");
        editor->SetModified(true);
        fSink->Answers.push_back(false);
        for (INotify* listener : NotifyListeners())
            listener->OnCloseDB(fDb.get());
        QVERIFY(editor->isVisible());
        fDb.reset();
        // The editor has to notice that the connection is gone and give null instead of a pointer
        // to freed memory.
        QCOMPARE(editor->Database(), nullptr);
        // The marker is still set, so only the missing connection can keep Save from reaching its
        // handler.
        editor->actSave()->trigger();
        QCOMPARE(editor->Saves, 0);
        QVERIFY(!editor->ExecSql(true));
        // The count is taken just before the page is selected, so any earlier call does not
        // disturb the comparison.
        const int generated = editor->Generated;
        editor->SelectTab(QStringLiteral("DDL"));
        QCOMPARE(editor->Generated, generated);
        QTest::qWait(200);
        QVERIFY(!editor->actSave()->isEnabled());
        // The shell works from the file path and so can still look into the database after fDb is
        // gone.
        QCOMPARE(Shell(QStringLiteral("select count(*) from sqlite_master where name = 'a';")),
                 QStringLiteral("0"));
    }

    // The progress hook runs events while a statement runs: closing is
    // refused and Save is off until the script ends.
    void busyWhileRunning() {
        auto editor = NewEditor();
        editor->show();
        editor->SetModified(true);
        // Counting to three million keeps the engine busy long enough for the progress hook to be
        // called within this one statement.
        editor->Script = QStringLiteral(
            "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 3000000) "
            "SELECT count(*) FROM c;");
        int calls = 0;
        bool closed = false, saveEnabled = false;
        fDb->OnProgress = [&](TASQLite3DB*, int&) {
            // Only the first call acts. The counter is raised before the wait below, so a later or
            // nested call returns at once.
            if (calls++ > 0) return;
            closed = editor->close();
            QTest::qWait(200); // let the update step run
            // The editor is marked as modified, so Save would be on here if the running script did
            // not hold it off.
            saveEnabled = editor->actSave()->isEnabled();
        };
        QVERIFY(editor->ExecSql(false));
        // The hook refers to local variables of this test and must be taken off before they go out
        // of scope.
        fDb->OnProgress = nullptr;
        // Without this check a hook that never ran would leave both flags false and the test would
        // pass for nothing.
        QVERIFY(calls > 0);
        QVERIFY(!closed);
        QVERIFY(!saveEnabled);
        // Closing is refused outright, without the question about unsaved changes, although the
        // marker is set.
        QVERIFY(fSink->Warnings.isEmpty());
        QVERIFY(editor->isVisible());
    }

    void placement() {
        testsupport::TConfigFolder config;
        QMdiArea area;
        area.resize(900, 700);
        area.show();
        SetApplicationMdiArea(&area);
        const QRect placed(30, 40, 500, 300);
        {
            // The window area takes over the editor, so the smart pointer gives it up and
            // CloseEditor() ends its life.
            auto* editor = NewEditor().release();
            editor->ShowAsChild();
            // As a child, the editor sits in a subwindow, and it is the frame of that subwindow
            // that is stored and restored.
            qobject_cast<QMdiSubWindow*>(editor->parentWidget())->setGeometry(placed);
            editor->CloseEditor();
        }
        // The first editor must be gone before a second one for the same object is shown.
        QTRY_VERIFY(area.subWindowList().isEmpty());
        auto* editor = NewEditor().release();
        editor->ShowAsChild();
        editor->RestoreForm();
        QCOMPARE(editor->parentWidget()->geometry(), placed);
        editor->CloseEditor();

        // Stored too large and too far: brought inside the visible area.
        QSettings settings(TFormEdit::PlacementFile(), QSettings::IniFormat);
        settings.beginGroup(editor->StoredPath());
        // A width of 2000 cannot fit an area of 900, so moving the window is not enough; it has to
        // be made smaller too.
        settings.setValue(QStringLiteral("Geometry"), QRect(5000, 5000, 2000, 200));
        settings.endGroup();
        // The values are written out before the next editor reads them.
        settings.sync();
        editor = NewEditor().release();
        editor->ShowAsChild();
        editor->RestoreForm();
        // Subwindow positions are relative to the viewport, so its rectangle is the one to compare
        // with.
        const QRect inside = area.viewport()->rect();
        QVERIFY(inside.contains(editor->parentWidget()->geometry()));
        editor->CloseEditor();
        // The area is a local variable, so the application must let go of it before it is
        // destroyed.
        SetApplicationMdiArea(nullptr);
    }

    void notRememberForm() {
        testsupport::TConfigFolder config;
        config.Config().GeneralOptions()->SetNotRememberForm(true);
        auto editor = NewEditor();
        editor->show();
        editor->setGeometry(10, 20, 400, 300);
        editor->SaveForm();
        QVERIFY(!QFile::exists(TFormEdit::PlacementFile()));
        // The geometry differs from the one at the time of SaveForm(), so a restore that did
        // anything would show.
        editor->setGeometry(50, 60, 450, 350);
        editor->RestoreForm();
        QCOMPARE(editor->geometry(), QRect(50, 60, 450, 350));
    }

    // Every file and object has its own key, whatever characters they hold.
    void distinctPlacementKeys() {
        testsupport::TConfigFolder config;
        // The pairs are picked to collide under careless encoding. Joined with a slash, "/data/a"
        // with "b.db/t" gives the same string as "/data/a/b.db" with "t"; others differ only in
        // case, in "%20" for a blank, or in characters that mean something in an INI file.
        const QList<QPair<QString, QString>> objects = {
            {QStringLiteral("/data/a b.db"), QStringLiteral("t")},
            {QStringLiteral("/data/a%20b.db"), QStringLiteral("t")},
            {QStringLiteral("/data/a/b.db"), QStringLiteral("t")},
            {QStringLiteral("/data/a_b.db"), QStringLiteral("t")},
            {QStringLiteral("/data/数据 ü.db"), QStringLiteral("t")},
            {QStringLiteral("/data/a"), QStringLiteral("b.db/t")},
            {QStringLiteral("/data/a b.db"), QStringLiteral("T")},
            {QStringLiteral("/data/a b.db"), QStringLiteral("x/y")},
            {QStringLiteral("/data/a b.db"), QStringLiteral("x=y;z")},
        };
        QStringList paths;
        // Each object stores its own width, from 500 for the first to 508 for the ninth, which
        // makes every entry recognisable.
        int width = 500;
        for (const auto& [file, name] : objects) {
            TBkSqlite3DB db;
            db.SetDatabase(file);
            TScriptEditor editor;
            editor.SetDatabase(&db);
            editor.Name = name;
            paths << editor.StoredPath();
            editor.show();
            editor.setGeometry(10, 10, width++, 200);
            editor.SaveForm();
        }
        paths.removeDuplicates();
        // Equal keys would be merged by removeDuplicates(), so a smaller count means that two
        // objects share a key.
        QCOMPARE(paths.size(), objects.size());
        width = 500;
        // The second pass uses new editors in the same order. If the first two objects shared an
        // entry, the first would read 501 instead of 500.
        for (const auto& [file, name] : objects) {
            TBkSqlite3DB db;
            db.SetDatabase(file);
            TScriptEditor editor;
            editor.SetDatabase(&db);
            editor.Name = name;
            editor.show();
            editor.RestoreForm();
            QCOMPARE(editor.width(), width++);
        }
    }

    void findOpenEditor_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("schema");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("sameDb");
        QTest::addColumn<bool>("found");
        QTest::newRow("same") << "Album"
                              << "" << int(oekTable) << true << true;
        // Names match regardless of case, as table names do in SQLite, so a second editor for the
        // same table is not opened.
        QTest::newRow("other case") << "ALBUM"
                                    << "" << int(oekTable) << true << true;
        QTest::newRow("other name") << "Albums"
                                    << "" << int(oekTable) << true << false;
        // The editor was opened without a schema, so a table of that name in temp counts as a
        // different object.
        QTest::newRow("other schema") << "Album"
                                      << "temp" << int(oekTable) << true << false;
        QTest::newRow("other kind") << "Album"
                                    << "" << int(oekView) << true << false;
        QTest::newRow("other connection") << "Album"
                                          << "" << int(oekTable) << false << false;
    }
    void findOpenEditor() {
        QFETCH(QString, name);
        QFETCH(QString, schema);
        QFETCH(int, kind);
        QFETCH(bool, sameDb);
        QFETCH(bool, found);
        QMdiArea area;
        area.show();
        SetApplicationMdiArea(&area);
        auto* editor = NewEditor().release();
        editor->Name = QStringLiteral("Album");
        editor->ShowAsChild();
        TBkSqlite3DB other;
        TBkSqlite3DB* db = sameDb ? fDb.get() : &other;
        // Comparing with the editor itself covers both outcomes: a null result and a wrong editor
        // equally count as not found.
        QCOMPARE(FindObjectEditor(db, TObjectEditorKind(kind), name, schema) == editor, found);
        editor->CloseEditor();
        // As in placement(), the application forgets the area before the local variable ends.
        SetApplicationMdiArea(nullptr);
    }
};

QTEST_MAIN(TestFormEdit)
#include "test_formedit.moc"
