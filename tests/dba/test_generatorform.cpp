// The test-data generator wizard, offscreen, on a Chinook copy checked with
// the shell: rows with a sequence, random strings and a reference to another
// table; a sequence into a key that logs each collision and keeps the other
// rows; settings that give no value logged per row; the settings frame's
// pages and list; the refused tick and its message box, which keeps the
// modal wizard in front of the main window. With CORVALE_SCREENSHOTS set to a folder
// every page is saved there as PNG.
#include "components/bksqlite3db.h"
#include "components/sqlitedatasets.h"
#include "datagen/datagensettings.h"
#include "dba/generatorform.h"
#include "dba/gensettingsframe.h"
#include "editor/sqleditorframe.h"

#include "screenshot.h"
#include "support/modaldialog.h"
#include "support/testsupport.h"
#include "ui/forms.h"
#include "ui/messagebox.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include <memory>

using testsupport::TRecordingSink;

// A test connects a file, opens a wizard on a table with Wizard(), then for each column calls
// Pick() before Tick(), and starts with Run(). Faults of single rows end up in the wizard's own
// list, read by Log(), while errors of the whole run go to fSink, so both have to be checked.
class TestGeneratorForm : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> fDir;
    QString fPath;
    std::unique_ptr<TBkSqlite3DB> fDb;
    std::unique_ptr<TRecordingSink> fSink;
    std::unique_ptr<TASQLite3Table> fTable;
    // The form holds a plain pointer to the table, and the table one to the connection. They must
    // be released in the order form, table, connection, which is also the reverse of their
    // declaration.
    std::unique_ptr<TFormGenerator> fForm;

    // The shell reads the file apart from fDb, so a count taken here holds committed rows. Rows in
    // a transaction still open on fDb would not be in it.
    QString Shell(const QString& script) { return testsupport::RunSqlite3(fPath, script); }

    // The file may be one without tables yet: several tests connect first and create their table
    // through the shell before they open the wizard.
    void Connect(const QString& path) {
        fPath = path;
        fDb = std::make_unique<TBkSqlite3DB>();
        fDb->SetDatabase(fPath);
        fDb->SetConnected(true);
    }

    // A wizard on the table, shown, drawing from a fixed seed.
    TFormGenerator& Wizard(const QString& tableName) {
        // This replaces the table that an earlier form still points to. A test that opens a second
        // wizard therefore calls fForm.reset() first.
        fTable = std::make_unique<TASQLite3Table>();
        fTable->SetConnection(fDb.get());
        fTable->SetTableName(tableName);
        fTable->Open();
        fForm = std::make_unique<TFormGenerator>();
        fForm->SetTable(fTable.get(), QString(), tableName);
        // With the same seed each run draws the same values, so checks on random lengths and
        // references give the same answer every time.
        fForm->SetEngine(std::make_shared<std::mt19937_64>(42));
        fForm->show();
        return *fForm;
    }

    // Selects column i in the tree and picks the generator kind.
    void Pick(int column, TGeneratorType type) {
        // Selecting the column comes first, because the settings frame writes into the settings of
        // the current column. The generator kinds are numbered like the entries of the box, so the
        // type serves as its index. Picking the kind already shown changes nothing and keeps the
        // settings.
        fForm->FrameTable()->setCurrentItem(fForm->FrameTable()->topLevelItem(column));
        fForm->FrameSettings()->cbbGen()->setCurrentIndex(type);
    }

    // The wizard reacts to the change of the tick and takes it back when the column has no
    // generator, so Pick() has to come first.
    void Tick(int column) { fForm->FrameTable()->topLevelItem(column)->setCheckState(0, Qt::Checked); }

    // Sets the row count and runs the generator.
    bool Run(int rows, bool transaction = true) {
        // The state of the buttons is brought up to date at once, so that the next line reads
        // whether Next is allowed now. With no usable column ticked it is not, and the run is not
        // started.
        fForm->UpdateNow();
        if (!fForm->button(QWizard::NextButton)->isEnabled()) return false;
        fForm->next();
        fForm->edtRecordCnt()->setValue(rows);
        fForm->chkTransaction()->setChecked(transaction);
        fForm->next();
        // True means that the run has ended within a minute, not that it went well: it also
        // returns true for runs that were refused or rolled back.
        return QTest::qWaitFor([&] { return fForm->Page(fForm->pgGen())->WorkDone(); }, 60000);
    }

    QStringList Log() const {
        QStringList lines;
        for (int i = 0; i < fForm->lstLog()->count(); ++i)
            lines << fForm->lstLog()->item(i)->text();
        return lines;
    }

private slots:
    void init() {
        fDir = std::make_unique<QTemporaryDir>();
        fSink = std::make_unique<TRecordingSink>();
    }
    // The form goes first and the folder last, so nothing points to a released object and the file
    // is closed before it is removed.
    void cleanup() {
        fForm.reset();
        fTable.reset();
        fDb.reset();
        fSink.reset();
        fDir.reset();
    }

    void thousandAlbumsWithKeysTitlesAndArtists() {
        const QString chinook = testsupport::BuildChinook(fDir->path());
        if (chinook.isEmpty()) QMISSING_FIXTURE("Chinook_Sqlite.sql");
        Connect(chinook);
        TFormGenerator& form = Wizard("Album");
        QCOMPARE(form.FrameTable()->topLevelItemCount(), 3);
        QCOMPARE(form.FrameTable()->topLevelItem(0)->text(0), QStringLiteral("AlbumId"));
        QVERIFY(form.FrameTable()->topLevelItem(0)->font(0).bold()); // the key
        TFrameGenSettings* frame = form.FrameSettings();
        Pick(0, gtSequence);
        QCOMPARE(frame->plSettings()->currentWidget()->objectName(), QStringLiteral("pgSequence"));
        // The default upper end is the largest 32-bit integer, which leaves room for the thousand
        // numbers from 1000 on.
        QCOMPARE(frame->edtSeqMax()->text(), QStringLiteral("2147483647"));
        frame->edtSeqMin()->setText("1000");
        Tick(0);
        Pick(1, gtRandom);
        frame->edtStrMin()->setValue(5);
        frame->edtStrMax()->setValue(10);
        QCOMPARE(frame->edtStrMax()->maximum(), 57);
        Tick(1);
        Pick(2, gtReference);
        // The values for ArtistId are drawn from the result of this query. As they are ids that
        // exist, the new rows cannot break the foreign key, which is checked at the end.
        frame->FrameSql()->SetSQL("SELECT ArtistId FROM Artist");
        Tick(2);
        QCOMPARE(form.FrameTable()->topLevelItem(2)->text(1), QStringLiteral("Reference Value"));
        form.UpdateNow();
        Shot(&form, "generator-1-data");
        // Back on the first column its settings show again.
        Pick(0, gtSequence);
        form.FrameTable()->setCurrentItem(form.FrameTable()->topLevelItem(0));
        QCOMPARE(frame->edtSeqMin()->text(), QStringLiteral("1000"));
        form.UpdateNow();
        form.next();
        Shot(&form, "generator-2-settings");
        // A thousand rows and one transaction are the defaults of the settings page; they are used
        // as they are, so the figures below rest on them.
        QCOMPARE(form.edtRecordCnt()->value(), 1000);
        QVERIFY(form.chkTransaction()->isChecked());
        form.next();
        QVERIFY(QTest::qWaitFor([&] { return form.Page(form.pgGen())->WorkDone(); }, 60000));
        Shot(&form, "generator-3-run");
        QCOMPARE(Log(), QStringList());
        QCOMPARE(fSink->Errors, QStringList());
        // A thousand numbers from 1000 end at 1999. The distinct count equals the row count, so no
        // number was given twice.
        QCOMPARE(Shell("SELECT count(*), min(AlbumId), max(AlbumId), count(DISTINCT AlbumId) FROM Album "
                       "WHERE AlbumId >= 1000;"),
                 QStringLiteral("1000|1000|1999|1000"));
        // The 347 albums of the original data are still there beside the 1000 new ones.
        QCOMPARE(Shell("SELECT count(*) FROM Album;"), QStringLiteral("1347"));
        // Both ends of the length range are used, 5 and 10 included. More than 100 different
        // artists show that the reference is drawn for each row instead of once for the run.
        QCOMPARE(
            Shell("SELECT min(length(Title)), max(length(Title)), count(DISTINCT ArtistId) > 100 FROM Album "
                  "WHERE AlbumId >= 1000;"),
            QStringLiteral("5|10|1"));
        QCOMPARE(Shell("PRAGMA foreign_key_check;"), QString());
        QVERIFY(form.button(QWizard::FinishButton)->isEnabled());
    }

    void aSequenceIntoTheKeyLogsEachCollision() {
        const QString chinook = testsupport::BuildChinook(fDir->path());
        if (chinook.isEmpty()) QMISSING_FIXTURE("Chinook_Sqlite.sql");
        Connect(chinook);
        Wizard("Artist");
        Pick(0, gtSequence);
        // Artist already holds the ids 1 to 275, so a sequence from 1 meets a taken key in each of
        // its first 275 rows.
        fForm->FrameSettings()->edtSeqMin()->setText("1");
        Tick(0);
        Pick(1, gtConst);
        fForm->FrameSettings()->edtString()->setText("generated");
        Tick(1);
        QVERIFY(Run(300));
        Shot(fForm.get(), "generator-4-log");
        const QStringList log = Log();
        QCOMPARE(log.size(), 275);
        // The count of this message equals the size of the log, so there is no other message in
        // it.
        QCOMPARE(log.count(QStringLiteral("UNIQUE constraint failed: Artist.ArtistId")), 275);
        // Of 300 rows, 275 are refused and 25 stay, with the ids 276 to 300. A refused row uses up
        // its number; otherwise the sequence would stick at 1.
        QCOMPARE(Shell("SELECT count(*), min(ArtistId), max(ArtistId) FROM Artist WHERE Name = 'generated';"),
                 QStringLiteral("25|276|300"));
    }

    void settingsWithoutAValueAreLoggedPerRow() {
        Connect(fDir->filePath("faults.db"));
        QCOMPARE(Shell("CREATE TABLE t(a, b, c, d, e);"), QString());
        Wizard("t");
        TFrameGenSettings* frame = fForm->FrameSettings();
        Pick(0, gtList); // no values
        Tick(0);
        Pick(1, gtReference);
        // The query is valid but returns no row, so there is no value to draw from.
        frame->FrameSql()->SetSQL("SELECT 1 WHERE 0");
        Tick(1);
        Pick(2, gtRandom);
        frame->rbRandInteger()->setChecked(true);
        // The lower end is above the upper one, so the range holds no number at all.
        frame->edtIntMin()->setText("8");
        frame->edtIntMax()->setText("7");
        Tick(2);
        Pick(3, gtSequence);
        frame->edtSeqMin()->setText("9223372036854775806");
        frame->edtSeqMax()->setText("9223372036854775807");
        Tick(3);
        QVERIFY(Run(3));
        // Three of the ticked columns have a fault, yet each row logs one message, that of the
        // first column. A row is given up at its first fault and not stored.
        QCOMPARE(Log(), QStringList(3, QStringLiteral("The value list is empty.")));
        QCOMPARE(Shell("SELECT count(*) FROM t;"), QStringLiteral("0"));

        // One at a time, each fault is logged for every row.
        struct {
            int column;
            QString message;
        } faults[] = {{1, "The reference query returned no rows."},
                      {2, "Max value should be large than min value."}};
        for (const auto& f : faults) {
            // Each fault gets a wizard of its own, with the one column ticked, so that no earlier
            // column can hide its message. The old form must go before Wizard() replaces its
            // table.
            fForm.reset();
            Wizard("t");
            Pick(f.column, f.column == 1 ? gtReference : gtRandom);
            if (f.column == 1) {
                fForm->FrameSettings()->FrameSql()->SetSQL("SELECT 1 WHERE 0");
            } else {
                fForm->FrameSettings()->rbRandInteger()->setChecked(true);
                fForm->FrameSettings()->edtIntMin()->setText("8");
                fForm->FrameSettings()->edtIntMax()->setText("7");
            }
            Tick(f.column);
            QVERIFY(Run(2));
            QCOMPARE(Log(), QStringList(2, f.message));
        }
        // The largest sequence wraps to its minimum.
        fForm.reset();
        Wizard("t");
        Pick(3, gtSequence);
        // The range holds two numbers, the last of them the largest 64-bit integer. The third row
        // would need one more than that, so the sequence has to see the end before it adds, or the
        // number would overflow.
        fForm->FrameSettings()->edtSeqMin()->setText("9223372036854775806");
        fForm->FrameSettings()->edtSeqMax()->setText("9223372036854775807");
        Tick(3);
        QVERIFY(Run(3));
        QCOMPARE(Log(), QStringList());
        // The earlier runs stored nothing, so the table holds just these three rows. The third has
        // the minimum again.
        QCOMPARE(Shell("SELECT group_concat(d) FROM t;"),
                 QStringLiteral("9223372036854775806,9223372036854775807,9223372036854775806"));
    }

    // A deferred key is checked only at the commit: the refused commit is
    // shown and rolled back, and the connection is left outside any
    // transaction.
    void aRefusedCommitLeavesTheTable() {
        Connect(fDir->filePath("commit.db"));
        // The parent table holds the id 1 alone. With a deferred reference, a row in c that points
        // elsewhere is accepted by the insert and refused at the commit.
        QCOMPARE(
            Shell("CREATE TABLE p(id INTEGER PRIMARY KEY); INSERT INTO p VALUES (1);"
                  "CREATE TABLE c(id INTEGER, pid INTEGER REFERENCES p(id) DEFERRABLE INITIALLY DEFERRED);"),
            QString());
        // SQLite keeps this setting for each connection, and by default it is usually off. Without
        // it the commit would succeed and there would be nothing to test.
        fDb->SQLite3_ExecSQL(QStringLiteral("PRAGMA foreign_keys = ON"));
        Wizard("c");
        Pick(0, gtSequence);
        Tick(0);
        Pick(1, gtConst);
        fForm->FrameSettings()->rbConstInteger()->setChecked(true);
        // No parent has the id 5, so all ten rows break the key.
        fForm->FrameSettings()->edtInteger()->setText("5");
        Tick(1);
        QVERIFY(Run(10));
        // The rows themselves were accepted, so the log stays empty. The one error belongs to the
        // commit and is reported as a message.
        QCOMPARE(Log(), QStringList());
        QCOMPARE(fSink->Errors, QStringList{"FOREIGN KEY constraint failed"});
        // The engine being back in autocommit shows that the failed commit was followed by a
        // rollback; SQLite leaves the transaction open when a deferred key refuses the commit.
        QCOMPARE(fDb->AutoCommit(), 1);
        QVERIFY(!fDb->InTransaction());
        QCOMPARE(fTable->RecordCount(), 0);
        QCOMPARE(Shell("SELECT count(*) FROM c;"), QStringLiteral("0"));
        QVERIFY(fForm->button(QWizard::FinishButton)->isEnabled());
    }

    // A row that the engine refuses with ROLLBACK ends the transaction: the
    // run stops at that row with the engine's message and keeps nothing of
    // the run, or, row by row, the rows before it; a transaction the user
    // had opened goes with everything it held, and the message says so.
    // Other refusals are logged and the run goes on, in both modes.
    void aRowRefusedWithRollbackStopsTheRun_data() {
        QTest::addColumn<QString>("schema");
        QTest::addColumn<bool>("transaction");
        QTest::addColumn<bool>("begun"); // a transaction was open before the run
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("logged");
        QTest::addColumn<QString>("error");
        // With ON CONFLICT ROLLBACK a collision ends the whole transaction, while the plain UNIQUE
        // below undoes just the statement that failed.
        const QString rollback =
            QStringLiteral("CREATE TABLE t(id INTEGER, v INTEGER UNIQUE ON CONFLICT ROLLBACK);");
        const QString abort = QStringLiteral("CREATE TABLE t(id INTEGER, v INTEGER UNIQUE);");
        const QString stopped =
            QStringLiteral("The engine refused row 4 and rolled back the transaction: no row of this run was "
                           "kept.\nUNIQUE constraint failed: t.v");
        // Rows 1 to 3 were inserted in the same transaction, so they go with row 4. An empty table
        // gives "0|", because group_concat over no rows is null and prints as nothing.
        QTest::newRow("rollback-in-the-run's-transaction")
            << rollback << true << false << "0|" << 1 << stopped;
        // The rollback also takes the row the user added before the run.
        QTest::newRow("rollback-row-by-row-in-an-open-transaction-takes-its-earlier-changes")
            << rollback << false << true << "0|" << 1
            << "The engine refused row 4 and rolled back the transaction that was open before the run: no "
               "row "
               "of this run was kept, and the changes made in that transaction before the run, not yet "
               "committed, are gone too.\nUNIQUE constraint failed: t.v";
        // Here each row has a transaction of its own, so rows 1 to 3 are committed before row 4 is
        // refused and the rollback cannot reach them.
        QTest::newRow("rollback-row-by-row")
            << rollback << false << false << "3|1,2,3" << 1
            << "The engine refused row 4 and rolled back its transaction: the run stopped there and kept the "
               "rows before it.\nUNIQUE constraint failed: t.v";
        // The values 1 to 3 are taken after three rows, so rows 4 to 10 are all refused: seven
        // lines in the log and no message, since the run reaches its end.
        QTest::newRow("abort-in-the-run's-transaction") << abort << true << false << "3|1,2,3" << 7 << "";
        QTest::newRow("abort-row-by-row") << abort << false << false << "3|1,2,3" << 7 << "";
        // A deferred key refuses each row at its own commit.
        QTest::newRow("deferred-key-row-by-row")
            << "CREATE TABLE p(id INTEGER PRIMARY KEY);"
               "CREATE TABLE t(id INTEGER, v INTEGER REFERENCES p(id) DEFERRABLE INITIALLY DEFERRED);"
            << false << false << "0|" << 10 << "";
    }

    void aRowRefusedWithRollbackStopsTheRun() {
        QFETCH(QString, schema);
        QFETCH(bool, transaction);
        QFETCH(bool, begun);
        QFETCH(QString, stored);
        QFETCH(int, logged);
        QFETCH(QString, error);
        Connect(fDir->filePath("rollback.db"));
        QCOMPARE(Shell(schema), QString());
        // Needed for the case with the deferred key; the other tables have no references, so it
        // changes nothing for them.
        fDb->SQLite3_ExecSQL(QStringLiteral("PRAGMA foreign_keys = ON"));
        Wizard("t");
        // v runs 1, 2, 3, 1, 2, ...: row 4 is the first that collides.
        Pick(1, gtSequence);
        fForm->FrameSettings()->edtSeqMin()->setText("1");
        fForm->FrameSettings()->edtSeqMax()->setText("3");
        Tick(1);
        // The transaction is opened after the wizard and before the run. The value 100 lies
        // outside 1 to 3, so the user's row does not collide and its loss can come only from the
        // rollback.
        if (begun) fDb->SQLite3_ExecSQL(QStringLiteral("BEGIN; INSERT INTO t VALUES (0, 100)"));
        QVERIFY(Run(10, transaction));
        QCOMPARE(Log().size(), logged);
        QCOMPARE(fSink->Errors, error.isEmpty() ? QStringList() : QStringList{error});
        // The inner query puts the values in the order of insertion before they are joined, so the
        // text can be compared as a whole.
        QCOMPARE(Shell("SELECT count(*), group_concat(v) FROM (SELECT v FROM t ORDER BY rowid);"), stored);
        QCOMPARE(Shell("PRAGMA foreign_key_check;"), QString());
        // Each case must end outside a transaction, also the one where the user's own was open at
        // the start.
        QCOMPARE(fDb->AutoCommit(), 1);
        // The dataset has to show the same number of rows as the file, so after a rollback it may
        // not go on showing rows that are gone.
        QCOMPARE(fTable->RecordCount(), Shell("SELECT count(*) FROM t;").toInt());
        QVERIFY(fForm->button(QWizard::FinishButton)->isEnabled());
    }

    void cancelAsksBeforeTheRunStops() {
        Connect(fDir->filePath("cancel.db"));
        QCOMPARE(Shell("CREATE TABLE t(a);"), QString());
        for (bool stop : {false, true}) {
            fSink->Clear();
            // The recording sink gives this answer when the wizard asks: first no, so the run goes
            // on, then yes, so it stops.
            fSink->Answers = {stop};
            // Takes away the rows of the pass before, so the count below belongs to this run.
            QCOMPARE(Shell("DELETE FROM t;"), QString());
            fForm.reset();
            Wizard("t");
            Pick(0, gtSequence);
            Tick(0);
            fForm->UpdateNow();
            fForm->next();
            // Enough rows for the run to be still at work when the cancel arrives.
            fForm->edtRecordCnt()->setValue(100000);
            fForm->next();
            // Pressed while the rows go in.
            QTimer::singleShot(0, fForm.get(), [this] { fForm->reject(); });
            QVERIFY(QTest::qWaitFor([&] { return fForm->Page(fForm->pgGen())->WorkDone(); }, 60000));
            QCOMPARE(fSink->Warnings, QStringList{"Are you sure to stop process?"});
            // After a no, all 100000 rows must be there. After a yes, the count lies between the
            // two ends, as the exact place of the stop depends on timing.
            const int rows = Shell("SELECT count(*) FROM t;").toInt();
            // The rows written before the stop are committed.
            if (stop)
                QVERIFY(rows > 0 && rows < 100000);
            else
                QCOMPARE(rows, 100000);
            // A cancel during the run stops the rows at most; it does not close the wizard, which
            // then offers Finish.
            QVERIFY(fForm->isVisible());
            QVERIFY(fForm->button(QWizard::FinishButton)->isEnabled());
        }
    }

    void aColumnWithoutGeneratorCannotBeTicked() {
        Connect(fDir->filePath("tick.db"));
        QCOMPARE(Shell("CREATE TABLE t(a, b);"), QString());
        TFormGenerator& form = Wizard("t");
        // No generator has been picked for this column, so the tick is refused with a message and
        // taken back.
        Tick(1);
        QCOMPARE(fSink->Errors, QStringList{"Please specify the generator type!"});
        QCOMPARE(form.FrameTable()->topLevelItem(1)->checkState(0), Qt::Unchecked);
        form.UpdateNow();
        // With no column ticked there is nothing to generate, and the wizard does not let the user
        // go on.
        QVERIFY(!form.button(QWizard::NextButton)->isEnabled());
        Pick(1, gtConst);
        Tick(1);
        // The map holds the columns that are ticked: the tick adds the entry and removing the tick
        // takes it out again.
        QCOMPARE(form.SettingMap().size(), size_t(1));
        form.UpdateNow();
        QVERIFY(form.button(QWizard::NextButton)->isEnabled());
        form.FrameTable()->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
        QVERIFY(form.SettingMap().empty());
    }

    // The refusal is a real message box over the modal wizard: the wizard is
    // its parent, the window the window system keeps it over and returns to
    // when it closes, in front of the main window.
    void refusalBoxKeepsTheWizardInFront() {
        Connect(fDir->filePath("box.db"));
        QCOMPARE(Shell("CREATE TABLE t(a, b);"), QString());
        // The recording sink would swallow the message. It is released first, and a sink that
        // opens real boxes takes its place until the end of the test.
        fSink.reset();
        TMessageBoxSink boxes;
        IMessageSink* old = SetMessageSink(&boxes);
        QMainWindow main;
        SetApplicationMainWindow(&main);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        TFormGenerator& form = Wizard("t");
        // Qt applies a change of modality when a window is shown, so the visible form is hidden
        // first and then shown again.
        form.hide();
        form.setWindowModality(Qt::ApplicationModal);
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTreeWidget* tree = form.FrameTable();
        tree->setFocus();
        tree->setCurrentItem(tree->topLevelItem(1));
        QTRY_VERIFY(tree->hasFocus());
        QWidget* boxParent = nullptr;
        QWindow* over = nullptr;
        QString text;
        // Set up before the key press, because the box runs its own event loop and the press does
        // not return until the box is closed. The handler notes what it needs while the box exists
        // and then closes it with Return.
        testsupport::OnModalDialog([&](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            if (!box) return;
            boxParent = box->parentWidget();
            // The parent widget is Qt's side of the relation; the transient parent is what the
            // window system is told, and it decides which window stays below the box. Both must be
            // the wizard.
            over = box->windowHandle() ? box->windowHandle()->transientParent() : nullptr;
            text = box->text();
            QTest::keyClick(box, Qt::Key_Return);
        });
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Space); // ticks the column
        QTRY_COMPARE(text, QStringLiteral("Please specify the generator type!"));
        QCOMPARE(boxParent, static_cast<QWidget*>(&form));
        QCOMPARE(over, form.windowHandle());
        QCOMPARE(tree->topLevelItem(1)->checkState(0), Qt::Unchecked);
        // The former sink is put back while the local one still exists, so no pointer to a
        // destroyed object stays registered.
        SetMessageSink(old);
        SetApplicationMainWindow(nullptr);
    }

    void theFrameWritesEachPageIntoTheSettings() {
        Connect(fDir->filePath("frame.db"));
        QCOMPARE(Shell("CREATE TABLE t(a);"), QString());
        Wizard("t");
        TFrameGenSettings* frame = fForm->FrameSettings();
        // Taken once, before a generator is picked. The same object is read through the whole
        // test, so changing the kind must keep it and write into it.
        TDataGenSettings* settings = fForm->Settings(0);
        Pick(0, gtConst);
        QCOMPARE(settings->GeneratorType(), gtConst);
        QCOMPARE(settings->ConstValue(), QVariant(QString()));
        frame->rbConstInteger()->setChecked(true);
        QVERIFY(!frame->edtString()->isEnabled());
        QVERIFY(frame->edtInteger()->isEnabled());
        // The number does not fit into 32 bits, so a narrower conversion on the way would change
        // it.
        frame->edtInteger()->setText("-9000000000");
        QCOMPARE(settings->DataType(), dtInteger);
        QCOMPARE(settings->ConstValue(), QVariant(qint64(-9000000000LL)));
        frame->rbConstFloat()->setChecked(true);
        frame->edtFloat()->setText("2.5");
        QCOMPARE(settings->ConstValue(), QVariant(2.5));
        QCOMPARE(fForm->FrameTable()->topLevelItem(0)->text(1), QStringLiteral("Fixed Value"));

        Pick(0, gtList);
        QVERIFY(!frame->ListButton("Save...")->isEnabled());
        // The third value is empty. It must be refused with a message and leave the list as it
        // was.
        for (const char* value : {"one", "two", ""}) {
            // AddListValue opens a modal dialog and waits for it, so the handler that fills in the
            // value and accepts it is set up before each call.
            testsupport::OnModalDialog([value](QWidget* dialog) {
                dialog->findChild<QLineEdit*>()->setText(value);
                qobject_cast<QDialog*>(dialog)->accept();
            });
            frame->AddListValue();
        }
        QCOMPARE(fSink->Errors, QStringList{"List Value can not be empty"});
        QCOMPARE(settings->ValueList(), QVariantList({"one", "two"}));
        // Row 1 is the last of two, so the value can move up but not down.
        frame->lstList()->setCurrentRow(1);
        QVERIFY(frame->ListButton("Up")->isEnabled());
        QVERIFY(!frame->ListButton("Down")->isEnabled());
        frame->MoveListValue(-1);
        QCOMPARE(settings->ValueList(), QVariantList({"two", "one"}));
        const QString file = fDir->filePath("list.txt");
        frame->SaveList(file);
        // The selection has followed the moved value "two" to the top, so that is the one removed
        // and "one" is left.
        frame->RemoveListValue();
        QCOMPARE(settings->ValueList(), QVariantList({"one"}));
        frame->LoadList(file);
        // Loading replaces the list. If it added to it, the result would be "one", "two", "one".
        QCOMPARE(settings->ValueList(), QVariantList({"two", "one"}));

        Pick(0, gtRandom);
        QCOMPARE(settings->RandDataType(), dtString);
        QCOMPARE(settings->RandStrMin(), 1);
        QCOMPARE(settings->RandStrMax(), 20);
        // A random generator starts with strings, so the fields for integers are disabled until
        // that type is chosen.
        QVERIFY(!frame->edtIntMin()->parentWidget()->isEnabled());
        frame->rbRandInteger()->setChecked(true);
        frame->edtIntMax()->setText("9223372036854775807");
        // The largest 64-bit integer must come through exactly; passed through a floating-point
        // number it would be rounded.
        QCOMPARE(settings->RandIntMax(), std::int64_t(9223372036854775807LL));
        QCOMPARE(settings->RandDataType(), dtInteger);

        Pick(0, gtNone);
        // Going back to no generator clears the text in the tree and shows the empty page.
        QCOMPARE(fForm->FrameTable()->topLevelItem(0)->text(1), QString());
        QCOMPARE(frame->plSettings()->currentWidget()->objectName(), QStringLiteral("pgNone"));
    }
};

QTEST_MAIN(TestGeneratorForm)
#include "test_generatorform.moc"
