// The database dialog offscreen, driven as a user drives it through the
// explorer: its enabled rules, registering (the stored defaults), creating
// a file whose settings the sqlite3 shell then reads back, the properties of
// an open database (only changed settings are written), an encrypted
// database whose key reaches no log, and a dropped file.
#include "components/bksqlite3db.h"
#include "components/sqlitemonitor.h"
#include "db/dbnode.h"
#include "db/foldernodes.h"
#include "dba/explorerform.h"
#include "dba/explorerframe.h"
#include "dba/nodedialogs.h"
#include "dba/regdbform.h"
#include "lib/configuration.h"
#include "lib/messages.h"
#include "ui/fileframe.h"
#include "ui/inputform.h"

#include "support/modaldialog.h"
#include "support/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <functional>
#include <memory>

using testsupport::OnModalDialog;
using testsupport::TRecordingSink;

namespace {

// What the shell prints for the script (trimmed), or FAILED and its errors.
QString Shell(const QString& program, const QString& database, const QString& script) {
    // The script goes in through standard input, so one call can run several statements against a
    // single connection. Scripts that print nothing give an empty string, which is why callers
    // compare a plain CREATE TABLE with QString(): an error would arrive as text starting with
    // FAILED and break the comparison.
    QProcess process;
    process.start(program, {QStringLiteral("-batch"), database});
    process.write(script.toUtf8());
    // The shell reads its input up to the end of the stream; without this close it would wait for
    // more statements and not exit.
    process.closeWriteChannel();
    process.waitForFinished(60000);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("FAILED: ") + QString::fromUtf8(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString Sqlite3(const QString& database, const QString& script) {
    return Shell(QStringLiteral("sqlite3"), database, script);
}

QString Sqlcipher(const QString& database, const QString& script) {
    return Shell(QStringLiteral("sqlcipher"), database, script);
}

// A file that can't be opened gives an empty array, which can't equal the 32-byte digest of one
// that was read, so a file that has vanished shows up as a change.
QByteArray FileHash(const QString& name) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// An unreadable file gives an empty result, so a caller that checks for the absence of some text
// must first check that text it expects is there.
QByteArray ConfigFileText() {
    QFile file(TConfiguration::GetConfigFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The statements that change something: every PRAGMA with a value, and
// anything that is not a PRAGMA read.
QStringList Writes(const QStringList& statements) {
    QStringList writes;
    for (const QString& s : statements)
        if (!s.startsWith(QLatin1String("PRAGMA"), Qt::CaseInsensitive) || s.contains(u'=')) writes << s;
    return writes;
}

// Returns null for another kind of dialog. The warning names the cause in the log, and the
// QVERIFY(form) that follows in the callers then ends the callback before the pointer is used.
TEdtDbForm* AsDbForm(QWidget* dialog) {
    auto* form = qobject_cast<TEdtDbForm*>(dialog);
    if (!form) qWarning("the modal dialog is not the database dialog");
    return form;
}

} // namespace

// QtTest runs init and cleanup around every test function and every data row, so each starts with
// an empty home directory, its own configuration and no recorded statements. Tests that need a
// registered database add it to the configuration first and call MakeExplorer afterwards, because
// the tree is filled from those entries. Modal dialogs are handled by a callback given to
// OnModalDialog before the call that opens the dialog.
class TestRegDbForm : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void okNeedsFileAndAlias_data();
    void okNeedsFileAndAlias();
    void enabledRulesFollowInputs();
    void typedFileNamesTheAlias_data();
    void typedFileNamesTheAlias();
    void registerStoresTheDefaults();
    void registerTwiceIsRefused();
    void createWithPageSizeWalAndUtf16();
    void createMemoryDatabase();
    void createOverExistingFileIsRefused();
    void failedCreateLeavesNoFile();
    void editWritesOnlyWhatChanged();
    void editClosedDatabaseChangesOnlyNames();
    void pageSizeOnlyOnEmptyFile();
    void encryptedDatabaseKeepsItsKeyToItself();
    void droppedFileIsRegisteredAndOpened();

private:
    void MakeExplorer();
    TTreeNode* Root() const;
    TTreeNode* DbNode(const QString& alias) const;
    TDBNode* DbNodeObject(const QString& alias) const;
    void Focus(TTreeNode* node);
    QStringList TableNames(TDBNode* node) const;

    // The temporary directory holds the databases of the test and the configuration, and is
    // deleted with this object, so it has to outlive the members below that may still use files in
    // it.
    std::unique_ptr<QTemporaryDir> fHome;
    std::unique_ptr<TConfigurationScope> fConfig;
    std::unique_ptr<TRecordingSink> fSink;
    std::unique_ptr<TNodeDialogsScope> fDialogs;
    std::unique_ptr<TExplorerForm> fForm;
    std::unique_ptr<TSQLiteMonitor> fMonitor;
    // Statements reported by the monitor, in the order they ran. Work done by the shell programs
    // is not among them, since those are separate processes.
    QStringList fStatements;
};

void TestRegDbForm::init() {
    fHome = std::make_unique<QTemporaryDir>();
    // Set before the configuration scope is built, so that looking up the configuration directory
    // leads to the temporary home and not to that of the person running the tests.
    qputenv("XDG_CONFIG_HOME", fHome->path().toUtf8());
    fConfig = std::make_unique<TConfigurationScope>();
    fSink = std::make_unique<TRecordingSink>();
    fDialogs = std::make_unique<TNodeDialogsScope>();
    fStatements.clear();
    fMonitor = std::make_unique<TSQLiteMonitor>();
    // The text arrives as a C string and is copied into a QString here, so the list does not
    // depend on the pointer after the callback returns. The callback captures this, which holds
    // because cleanup destroys the monitor while the test object still exists.
    fMonitor->SetOnProfile([this](TASQLite3DB*, const char* statement, std::uint64_t) {
        fStatements << QString::fromUtf8(statement);
    });
}

void TestRegDbForm::cleanup() {
    // The exact reverse of the order of creation: the form goes first, while the monitor, the
    // dialogs, the message sink and the configuration it may use are still there, and the
    // directory goes last.
    fForm.reset();
    fMonitor.reset();
    fDialogs.reset();
    fSink.reset();
    fConfig.reset();
    fHome.reset();
}

// Entries added to the configuration before this call appear as nodes under the root; a test that
// wants one in the tree has to add it first.
void TestRegDbForm::MakeExplorer() {
    fForm = std::make_unique<TExplorerForm>();
    fForm->resize(260, 600);
    fForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(fForm.get()));
}

TTreeNode* TestRegDbForm::Root() const {
    return fForm->DbExplorer()->Core().RootNode();
}

// Looks through the direct children of the root and returns the first whose caption equals the
// alias, compared with case. Null means that no database with that alias is in the tree, which is
// how a test sees that a rename or a registration did not arrive.
TTreeNode* TestRegDbForm::DbNode(const QString& alias) const {
    TTreeNode* root = Root();
    for (int i = 0; i < root->ChildCount(); ++i)
        if (root->Child(i)->Data()->GetCaption(0) == alias) return root->Child(i);
    return nullptr;
}

// Null both when the alias is missing and when the node is of another kind, so a single QVERIFY on
// the result covers the two.
TDBNode* TestRegDbForm::DbNodeObject(const QString& alias) const {
    TTreeNode* node = DbNode(alias);
    return node ? dynamic_cast<TDBNode*>(node->Data()) : nullptr;
}

// OpenDb and EditDb take no node and work on the current one in the tree, so a test has to focus
// its database before calling them.
void TestRegDbForm::Focus(TTreeNode* node) {
    fForm->DbExplorer()->vstExplorer()->setCurrentIndex(fForm->DbExplorer()->Model()->IndexOf(node));
}

// Reads the children the tree holds now, not the database, so a table created directly through the
// connection appears after RefreshChildren. A null node or one without a tables node gives an
// empty list.
QStringList TestRegDbForm::TableNames(TDBNode* node) const {
    QStringList names;
    TTablesNode* tables = node ? node->TablesNode() : nullptr;
    for (int i = 0; tables && i < tables->Node()->ChildCount(); ++i) {
        const QString name = tables->Node()->Child(i)->Data()->GetCaption(0);
        // The sqlite_ prefix is reserved for the engine's own tables, such as sqlite_sequence;
        // leaving them out keeps the expected lists to tables a script created.
        if (!name.startsWith(QLatin1String("sqlite_"))) names << name;
    }
    return names;
}

// ---- rules of the dialog --------------------------------------------------------------

void TestRegDbForm::okNeedsFileAndAlias_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("alias");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("both") << "/tmp/a.db"
                          << "A" << true;
    // A file name of two spaces counts as no file, and likewise the alias of one space below: the
    // rule looks for something other than blanks, not merely for a non-empty text.
    QTest::newRow("blank-file") << "  "
                                << "A" << false;
    QTest::newRow("blank-alias") << "/tmp/a.db"
                                 << " " << false;
    QTest::newRow("neither") << ""
                             << "" << false;
}

void TestRegDbForm::okNeedsFileAndAlias() {
    QFETCH(QString, file);
    QFETCH(QString, alias);
    QFETCH(bool, enabled);
    TEdtDbForm form;
    // Registering needs no connection, so no database is passed.
    form.Prepare(sdtRegister, nullptr);
    // Needed before the visibility checks below: a child of a window that has not been shown
    // reports itself as not visible, and those checks would then pass whatever the dialog did.
    form.show();
    form.edtDB()->Edit()->setText(file);
    form.jeAlias()->setText(alias);
    QCOMPARE(form.btnOK()->isEnabled(), enabled);
    QCOMPARE(form.windowTitle(), QStringLiteral("Register Database"));
    // Registering shows only the file and the alias.
    QVERIFY(!form.pages()->isVisible());
    QVERIFY(!form.btnHelp()->isVisible());
}

// A path typed into the file edit names the alias, as a file chosen in the
// dialog does, until the person writes an alias of their own.
void TestRegDbForm::typedFileNamesTheAlias_data() {
    // The dialog type travels as an int and is cast back in the test, so the enumeration needs no
    // registration with the meta type system.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("aliasFirst");
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("alias");
    QTest::newRow("register") << int(sdtRegister) << "" << QStringList{"/data/shop.db"} << "shop";
    // The second path must replace the alias taken from the first: "a" is set after the first path
    // and "b" after the second. An alias the dialog filled in by itself does not count as one the
    // person wrote.
    QTest::newRow("typed again") << int(sdtRegister) << "" << QStringList{"/data/a.db", "/data/b.sqlite"}
                                 << "b";
    // The last extension is dropped and the space is kept, so "/data/new base.db3" gives "new
    // base".
    QTest::newRow("create") << int(sdtCreate) << "" << QStringList{"/data/new base.db3"} << "new base";
    QTest::newRow("an alias of one's own")
        << int(sdtRegister) << "Mine" << QStringList{"/data/shop.db"} << "Mine";
}

void TestRegDbForm::typedFileNamesTheAlias() {
    QFETCH(int, kind);
    QFETCH(QString, aliasFirst);
    QFETCH(QStringList, typed);
    QFETCH(QString, alias);
    TEdtDbForm form;
    form.Prepare(TSqliteDBDialogType(kind), nullptr);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Real key presses, because the dialog has to tell an alias typed by a person from one it set
    // itself. In the rows where aliasFirst is empty no key is sent and the alias stays untouched.
    QTest::keyClicks(form.jeAlias(), aliasFirst);
    for (const QString& path : typed) {
        QLineEdit* edit = form.edtDB()->Edit();
        // Selects the old path so that the first key replaces it; without this the second path
        // would be appended to the first.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, path);
    }
    QCOMPARE(form.jeAlias()->text(), alias);
    QVERIFY(form.btnOK()->isEnabled());
}

void TestRegDbForm::enabledRulesFollowInputs() {
    TEdtDbForm form;
    form.Prepare(sdtCreate, nullptr);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.windowTitle(), QStringLiteral("Create Database"));
    QVERIFY(form.btnHelp()->isVisible());
    // The page is asked for by its index in the tab widget, since it is the tab that is hidden and
    // not just the page behind the current one.
    QVERIFY(!form.pages()->isTabVisible(form.pages()->indexOf(form.jspVersion())));
    QCOMPARE(form.pages()->currentWidget(), form.jspDatabase());
    // The defaults of a new database.
    QCOMPARE(form.cbbEncoding()->currentText(), QStringLiteral("UTF-8"));
    QCOMPARE(form.cbbJournalMode()->currentText(), QStringLiteral("DELETE"));
    QCOMPARE(form.cbbSync()->currentText(), QStringLiteral("NORMAL"));
    QCOMPARE(form.jsePageSize()->value(), 1024);

    // Incremental vacuum only with auto vacuum.
    QVERIFY(!form.chkIncre()->isEnabled());
    // Switched on and off again, to show that the dependent box is also disabled when its
    // condition goes away and not just enabled when it is met.
    form.chkVacuum()->setChecked(true);
    QVERIFY(form.chkIncre()->isEnabled());
    form.chkVacuum()->setChecked(false);
    QVERIFY(!form.chkIncre()->isEnabled());

    // Checkpoint frames only with WAL; choosing WAL turns 0 into 1000.
    QVERIFY(!form.edtCheckpoint()->isEnabled());
    // Works although the box is disabled, as that stops user input and not setValue. It sets up
    // the zero that choosing WAL has to replace.
    form.edtCheckpoint()->setValue(0);
    form.cbbJournalMode()->setCurrentText(QStringLiteral("WAL"));
    QVERIFY(form.edtCheckpoint()->isEnabled());
    QCOMPARE(form.edtCheckpoint()->value(), 1000);
    // A value other than zero must survive leaving WAL and coming back. The detour through
    // TRUNCATE is needed because choosing the mode that is already selected changes nothing and
    // would not run the rule again.
    form.edtCheckpoint()->setValue(200);
    form.cbbJournalMode()->setCurrentText(QStringLiteral("TRUNCATE"));
    form.cbbJournalMode()->setCurrentText(QStringLiteral("WAL"));
    QCOMPARE(form.edtCheckpoint()->value(), 200);
    form.cbbJournalMode()->setCurrentText(QStringLiteral("MEMORY"));
    QVERIFY(!form.edtCheckpoint()->isEnabled());

    // The temp directory: off at first when creating, then follows the temp
    // store (anything but MEMORY).
    QVERIFY(!form.jdeTempDir()->isEnabled());
    // MEMORY is chosen first and leaves the edit off; FILE then turns it on, and going back to
    // MEMORY turns it off again, so both directions of the rule are covered.
    form.cbbTempStore()->setCurrentText(QStringLiteral("MEMORY"));
    QVERIFY(!form.jdeTempDir()->isEnabled());
    form.cbbTempStore()->setCurrentText(QStringLiteral("FILE"));
    QVERIFY(form.jdeTempDir()->isEnabled());
    form.cbbTempStore()->setCurrentText(QStringLiteral("MEMORY"));
    QVERIFY(!form.jdeTempDir()->isEnabled());
}

// ---- register -------------------------------------------------------------------------

void TestRegDbForm::registerStoresTheDefaults() {
    const QString file = fHome->path() + QStringLiteral("/shop.db");
    QCOMPARE(Sqlite3(file, QStringLiteral("create table t(x);")), QString());
    MakeExplorer();
    // Handed over before RegisterDb, which runs the dialog modally and returns once it has closed;
    // a callback set afterwards would come too late to press OK.
    OnModalDialog([file](QWidget* dialog) {
        TEdtDbForm* form = AsDbForm(dialog);
        QVERIFY(form);
        QCOMPARE(form->DatabaseName(), QString());
        form->edtDB()->Edit()->setText(file);
        form->jeAlias()->setText(QStringLiteral("Shop"));
        QTest::mouseClick(form->btnOK(), Qt::LeftButton);
    });
    fForm->RegisterDb();
    // An empty sink means that no message was raised; if there was one, its text becomes the
    // failure message of the test.
    QVERIFY2(fSink->Said.isEmpty(), qPrintable(fSink->Said.join('\n')));
    TDBNode* node = DbNodeObject(QStringLiteral("Shop"));
    QVERIFY(node);
    // Registering adds the entry and the node but does not open the database, unlike creating one.
    QVERIFY(!node->Connected());

    // What Config.Xml keeps, read back into a fresh configuration.
    fForm.reset();
    // The old scope is released before the next one is made, so the values checked below come from
    // what was stored on disk and not from objects still in memory.
    fConfig.reset();
    fConfig = std::make_unique<TConfigurationScope>();
    QCOMPARE(Configuration()->Databases()->Count(), 1);
    const TDBItem& item = *Configuration()->Databases()->Items(0);
    QCOMPARE(item.DatabaseName(), file);
    QCOMPARE(item.DbAlias(), QStringLiteral("Shop"));
    QVERIFY(item.LegacyFileFormat());
    QVERIFY(item.AutoIndex());
    QVERIFY(item.ForeignKey());
    // Eight switches that have to be off after registering. The three checked above are on, so a
    // default swapped between the groups is noticed.
    for (bool off :
         {item.CountChanges(), item.EmptyResultCallbacks(), item.FullColumnNames(), item.SecureDelete(),
          item.RecursiveTriggers(), item.CaseSensitiveLike(), item.AutoVacuum(), item.IncreVacuum()})
        QVERIFY(!off);
    QCOMPARE(item.MaxPageCount(), 1073741823);
    QCOMPARE(item.AutoCheckpointFrames(), 1000);
    QCOMPARE(item.TempStore(), stsDefault);
    QCOMPARE(item.LockingMode(), slNormal);
    // Left empty, because registering shows no journal mode to choose; the entry gets one when a
    // database is created or its properties are saved.
    QCOMPARE(item.JournalMode(), QString());
    QCOMPARE(item.Encoding(), seAnsi);
    QCOMPARE(item.TempDir(), QString());
}

void TestRegDbForm::registerTwiceIsRefused() {
    const QString file = fHome->path() + QStringLiteral("/shop.db");
    QCOMPARE(Sqlite3(file, QStringLiteral("create table t(x);")), QString());
    // Put into the configuration directly, before the explorer exists, so that a single dialog run
    // is enough to attempt the second registration.
    TDBItem* item = Configuration()->Databases()->Add();
    item->SetDatabaseName(file);
    item->SetDbAlias(QStringLiteral("Shop"));
    MakeExplorer();
    // The same file by another way of writing its path, under another alias.
    const QString sameFile = fHome->path() + QStringLiteral("/./shop.db");
    // The path and the alias passed to RegisterDb already fill the dialog, so the callback just
    // confirms it.
    OnModalDialog([](QWidget* dialog) {
        TEdtDbForm* form = AsDbForm(dialog);
        QVERIFY(form);
        QTest::mouseClick(form->btnOK(), Qt::LeftButton);
    });
    fForm->RegisterDb(sameFile, QStringLiteral("Again"));
    // The message quotes the path as it was given, with "/./" still in it, although the comparison
    // has recognised it as the registered shop.db.
    QCOMPARE(fSink->Said,
             QStringList{QStringLiteral("Error: ERROR:%1 has already been registered!").arg(sameFile)});
    // The tree and the configuration are checked separately, since a refused registration must
    // leave a trace in neither.
    QCOMPARE(Root()->ChildCount(), 1);
    QCOMPARE(Configuration()->Databases()->Count(), 1);
}

// ---- create ---------------------------------------------------------------------------

void TestRegDbForm::createWithPageSizeWalAndUtf16() {
    const QString file = fHome->path() + QStringLiteral("/new.db");
    MakeExplorer();
    OnModalDialog([file](QWidget* dialog) {
        TEdtDbForm* form = AsDbForm(dialog);
        QVERIFY(form);
        form->edtDB()->Edit()->setText(file);
        form->jeAlias()->setText(QStringLiteral("New"));
        // Differs from the 1024 the dialog offers for a new database. SQLite does not change the
        // page size of a database in WAL mode, so finding both 4096 and wal in the file also shows
        // that the size was applied before the journal mode.
        form->jsePageSize()->setValue(4096);
        form->cbbJournalMode()->setCurrentText(QStringLiteral("WAL"));
        form->cbbEncoding()->setCurrentText(QStringLiteral("UTF-16le"));
        QTest::mouseClick(form->btnOK(), Qt::LeftButton);
    });
    fForm->CreateDb();
    QVERIFY2(fSink->Said.isEmpty(), qPrintable(fSink->Said.join('\n')));
    TDBNode* node = DbNodeObject(QStringLiteral("New"));
    QVERIFY(node && node->Connected());
    // The entry keeps the choices as well as the file does, so they are looked up in both places.
    QCOMPARE(Configuration()->Databases()->Items(0)->Encoding(), seUtf16le);
    QCOMPARE(Configuration()->Databases()->Items(0)->JournalMode(), QStringLiteral("WAL"));
    // The header leaves the encoding open until the first table.
    node->GetNodeDatabase()->SQLite3_ExecSQL(
        QStringLiteral("create table t(x text); insert into t values('ä');"));
    // The table was created through the connection, past the tree, so the node has to load its
    // children again before the name can be found.
    node->RefreshChildren();
    QCOMPARE(TableNames(node), QStringList{QStringLiteral("t")});
    // The four statements print one line each: 4096, wal, UTF-16le and the stored letter. The
    // letter is outside ASCII, so it comes back right only if the text was converted properly on
    // its way in and out.
    QCOMPARE(Sqlite3(file, QStringLiteral(
                               "pragma page_size; pragma journal_mode; pragma encoding; select x from t;")),
             QStringLiteral("4096\nwal\nUTF-16le\nä"));
}

void TestRegDbForm::createMemoryDatabase() {
    MakeExplorer();
    // Filled in by the callback. It starts as false, so the check after the call fails if the
    // dialog never appeared.
    bool readOnly = false;
    OnModalDialog([&readOnly](QWidget* dialog) {
        TEdtDbForm* form = AsDbForm(dialog);
        QVERIFY(form);
        QCOMPARE(form->DatabaseName(), QStringLiteral(":memory:"));
        readOnly = form->edtDB()->IsReadOnly();
        form->jeAlias()->setText(QStringLiteral("Scratch"));
        QTest::mouseClick(form->btnOK(), Qt::LeftButton);
    });
    fForm->CreateMemDb();
    QVERIFY2(fSink->Said.isEmpty(), qPrintable(fSink->Said.join('\n')));
    QVERIFY(readOnly);
    TDBNode* node = DbNodeObject(QStringLiteral("Scratch"));
    QVERIFY(node && node->Connected() && node->IsMemoryDatabase());
    // As a relative name this would lie in the working directory; a file there would mean that the
    // special name had been taken for an ordinary path.
    QVERIFY(!QFileInfo::exists(QStringLiteral(":memory:")));
}

void TestRegDbForm::createOverExistingFileIsRefused() {
    const QString file = fHome->path() + QStringLiteral("/kept.db");
    // The row makes the content worth protecting, and the hash taken next records it byte for
    // byte.
    QCOMPARE(Sqlite3(file, QStringLiteral("create table keep(x); insert into keep values(1);")), QString());
    const QByteArray before = FileHash(file);
    MakeExplorer();
    QStringList saidWhileOpen;
    bool stayedOpen = false;
    OnModalDialog([&](QWidget* dialog) {
        TEdtDbForm* form = AsDbForm(dialog);
        QVERIFY(form);
        form->edtDB()->Edit()->setText(file);
        form->jeAlias()->setText(QStringLiteral("Kept"));
        // This page size and the WAL mode below would alter the file if the dialog applied them
        // before noticing that it exists, and the hash comparison would then fail.
        form->jsePageSize()->setValue(8192);
        form->cbbJournalMode()->setCurrentText(QStringLiteral("WAL"));
        QTest::mouseClick(form->btnOK(), Qt::LeftButton);
        // Message and visibility are copied between the two clicks, so they describe the dialog as
        // OK left it and not as Cancel did.
        saidWhileOpen = fSink->Said;
        stayedOpen = form->isVisible();
        // After the refusal the dialog is still running modally, and CreateDb returns only when it
        // is closed.
        QTest::mouseClick(form->btnCancel(), Qt::LeftButton);
    });
    fForm->CreateDb();
    QVERIFY(stayedOpen);
    QCOMPARE(saidWhileOpen,
             QStringList{QStringLiteral("Error: ERROR:Database already exists, can not create new db!")});
    QCOMPARE(FileHash(file), before);
    QVERIFY(!QFileInfo::exists(file + QStringLiteral("-wal")));
    QCOMPARE(Root()->ChildCount(), 0);
    QCOMPARE(Configuration()->Databases()->Count(), 0);
}

void TestRegDbForm::failedCreateLeavesNoFile() {
    const QString file = fHome->path() + QStringLiteral("/retry.db");
    // Shown directly and not modally, so the test can run the OK action, look at the result and
    // run it again in a straight line.
    TEdtDbForm form;
    form.Prepare(sdtCreate, nullptr);
    form.show();
    form.SetDatabaseName(file);
    form.SetDBAlias(QStringLiteral("Retry"));
    form.cbbJournalMode()->setCurrentText(QStringLiteral("WAL"));
    // The engine refuses a temp folder that does not exist.
    form.jdeTempDir()->SetFileName(fHome->path() + QStringLiteral("/no/such/folder"));
    form.actOkExecute();
    // Exactly one message: the engine's refusal is reported once, with no second one from clearing
    // up.
    QCOMPARE(fSink->Said.size(), 1);
    QVERIFY2(fSink->Said.first().startsWith(QStringLiteral("Error: ERROR:")),
             qPrintable(fSink->Said.first()));
    QVERIFY(form.isVisible());
    QVERIFY(form.result() != QDialog::Accepted);
    // The failed attempt has to remove what it began. A leftover file would make the second
    // attempt below stop at the check for an existing database.
    QVERIFY(!QFileInfo::exists(file));
    // Corrected, the same dialog creates it.
    form.jdeTempDir()->SetFileName(QString());
    form.actOkExecute();
    QCOMPARE(form.result(), int(QDialog::Accepted));
    // WAL is recorded in the file itself, so a new process sees it. The mode was chosen before the
    // failed attempt, so this also shows that the dialog kept its inputs.
    QCOMPARE(Sqlite3(file, QStringLiteral("pragma journal_mode;")), QStringLiteral("wal"));
}

// ---- properties -----------------------------------------------------------------------

void TestRegDbForm::editWritesOnlyWhatChanged() {
    const QString file = fHome->path() + QStringLiteral("/shop.db");
    // Setting the journal mode prints the resulting mode, so the expected output is "wal" and not
    // an empty string.
    QCOMPARE(Sqlite3(file, QStringLiteral("create table t(x); pragma journal_mode=wal;")),
             QStringLiteral("wal"));
    TDBItem* item = Configuration()->Databases()->Add();
    item->SetDatabaseName(file);
    item->SetDbAlias(QStringLiteral("Shop"));
    MakeExplorer();
    Focus(DbNode(QStringLiteral("Shop")));
    fForm->OpenDb();
    QVERIFY2(fSink->Said.isEmpty(), qPrintable(fSink->Said.join('\n')));

    QString journalShown;
    // Starts with the value the test does not want, so a callback that never ran can't pass for a
    // disabled encoding box.
    bool encodingEnabled = true;
    QString pageCount;
    OnModalDialog([&](QWidget* dialog) {
        TEdtDbForm* form = AsDbForm(dialog);
        QVERIFY(form);
        journalShown = form->cbbJournalMode()->currentText();
        encodingEnabled = form->cbbEncoding()->isEnabled();
        const auto rows = form->lvInfo()->findItems(QStringLiteral("Page Count"), Qt::MatchExactly);
        if (!rows.isEmpty()) pageCount = rows.first()->text(1);
        // Emptied after the dialog has loaded its values and before OK, so opening the database
        // and reading its settings are not counted with what OK writes.
        fStatements.clear();
        form->chkForeignKey()->setChecked(false);
        form->jveUserVer()->setValue(7);
        QTest::mouseClick(form->btnOK(), Qt::LeftButton);
    });
    fForm->EditDb();
    QVERIFY2(fSink->Said.isEmpty(), qPrintable(fSink->Said.join('\n')));
    // The entry was given no journal mode, so WAL can only have been read from the open database.
    QCOMPARE(journalShown, QStringLiteral("WAL"));
    QVERIFY(!encodingEnabled);
    QCOMPARE(pageCount, Sqlite3(file, QStringLiteral("pragma page_count;")));
    // Two settings were changed, yet three statements are expected. SQLite offers no way to read
    // case_sensitive_like back, so there is no current value to compare with and it is written
    // regardless. The comparison includes the order of the statements.
    QCOMPARE(Writes(fStatements), (QStringList{QStringLiteral("PRAGMA foreign_keys = 0"),
                                               QStringLiteral("PRAGMA case_sensitive_like = 0"),
                                               QStringLiteral("PRAGMA user_version = 7")}));
    // The entry takes the settings; the file its user version.
    QVERIFY(!Configuration()->Databases()->Items(0)->ForeignKey());
    // Not touched in the dialog, but OK stores what the dialog showed, so the entry now carries
    // the mode of the file.
    QCOMPARE(Configuration()->Databases()->Items(0)->JournalMode(), QStringLiteral("WAL"));
    QCOMPARE(Sqlite3(file, QStringLiteral("pragma user_version;")), QStringLiteral("7"));
}

void TestRegDbForm::editClosedDatabaseChangesOnlyNames() {
    const QString file = fHome->path() + QStringLiteral("/shop.db");
    QCOMPARE(Sqlite3(file, QStringLiteral("create table t(x);")), QString());
    TDBItem* item = Configuration()->Databases()->Add();
    item->SetDatabaseName(file);
    item->SetDbAlias(QStringLiteral("Shop"));
    // Registering would store true here. With false, the check at the end can tell whether
    // confirming a dialog with hidden pages overwrote the stored settings with defaults.
    item->SetForeignKey(false);
    MakeExplorer();
    Focus(DbNode(QStringLiteral("Shop")));
    bool pagesShown = true;
    OnModalDialog([&pagesShown](QWidget* dialog) {
        TEdtDbForm* form = AsDbForm(dialog);
        QVERIFY(form);
        pagesShown = form->pages()->isVisible();
        QCOMPARE(form->windowTitle(), QStringLiteral("Database Information"));
        form->jeAlias()->setText(QStringLiteral("Store"));
        QTest::mouseClick(form->btnOK(), Qt::LeftButton);
    });
    fForm->EditDb();
    QVERIFY(!pagesShown);
    QVERIFY(DbNode(QStringLiteral("Store")));
    QCOMPARE(Configuration()->Databases()->Items(0)->DbAlias(), QStringLiteral("Store"));
    QVERIFY(!Configuration()->Databases()->Items(0)->ForeignKey());
    // Covers the whole test, since the list has not been cleared since init: renaming a closed
    // database sends no changing statement to the engine.
    QVERIFY(Writes(fStatements).isEmpty());
}

void TestRegDbForm::pageSizeOnlyOnEmptyFile() {
    struct TCase {
        const char* name;
        const char* script;
        bool empty;
    };
    // A null script means that the shell makes no file, so opening the connection starts from an
    // empty database. The other file already holds a table, and with it a fixed page size and
    // vacuum mode.
    for (const TCase& c : {TCase{"full.db", "create table t(x);", false}, TCase{"empty.db", nullptr, true}}) {
        const QString file = fHome->path() + u'/' + QLatin1String(c.name);
        if (c.script) QCOMPARE(Sqlite3(file, QString::fromLatin1(c.script)), QString());
        TBkSqlite3DB db;
        db.SetDatabase(file);
        db.Open();
        TEdtDbForm form;
        form.SetDatabaseName(file);
        form.SetDBAlias(QStringLiteral("Db"));
        // The form works on this open connection. It is declared after the connection and so is
        // destroyed before it at the end of each round.
        form.Prepare(sdtEdit, &db);
        form.show();
        QVERIFY(form.edtDB()->IsReadOnly());
        QCOMPARE(form.jsePageSize()->isEnabled(), c.empty);
        QCOMPARE(form.chkVacuum()->isEnabled(), c.empty);
        // Stays off in both rounds, unlike the page size: even an empty database does not offer
        // its encoding here.
        QVERIFY(!form.cbbEncoding()->isEnabled());
        if (c.empty) {
            form.jsePageSize()->setValue(8192);
            form.chkVacuum()->setChecked(true);
            // Comes after auto vacuum, as that is what enables this box.
            form.chkIncre()->setChecked(true);
            form.actOkExecute();
            QCOMPARE(form.result(), int(QDialog::Accepted));
            // On an empty database the page size and the vacuum mode are pending settings of this
            // connection and reach the file with the first thing written, so a table is created
            // before the shell looks.
            db.SQLite3_ExecSQL(QStringLiteral("create table t(x)"));
            db.Close();
            // The 2 stands for incremental vacuum; auto vacuum alone would give 1 and none 0. Both
            // boxes therefore have to have had their effect.
            QCOMPARE(Sqlite3(file, QStringLiteral("pragma page_size; pragma auto_vacuum;")),
                     QStringLiteral("8192\n2"));
        }
    }
    QVERIFY2(fSink->Said.isEmpty(), qPrintable(fSink->Said.join('\n')));
}

void TestRegDbForm::encryptedDatabaseKeepsItsKeyToItself() {
    const QString file = fHome->path() + QStringLiteral("/secret.db");
    const QString key = QStringLiteral("Zebra-Key-4711");
    QCOMPARE(
        Sqlcipher(
            file,
            QStringLiteral("pragma key='%1'; create table vault(x); insert into vault values(1);").arg(key)),
        QString());
    TDBItem* item = Configuration()->Databases()->Add();
    item->SetDatabaseName(file);
    item->SetDbAlias(QStringLiteral("Secret"));
    MakeExplorer();
    TDBNode* node = DbNodeObject(QStringLiteral("Secret"));
    QVERIFY(node);
    // EditDb further down works on the current node and relies on this.
    Focus(node->Node());

    // Opening an encrypted database asks for the key in the input dialog, not in the database
    // dialog, hence the other cast.
    OnModalDialog([key](QWidget* dialog) {
        auto* input = qobject_cast<TFormInput*>(dialog);
        QVERIFY(input);
        QVERIFY(input->chkHex()->isVisible());
        QTest::keyClicks(input->edtInput(), key);
        QTest::mouseClick(input->btnOk(), Qt::LeftButton);
    });
    node->ExecuteVerb(Verb(Verbs::OpenEncryptedDatabase));
    QVERIFY2(fSink->Said.isEmpty(), qPrintable(fSink->Said.join('\n')));
    QVERIFY(node->Connected());
    // Listing the table needs the schema to be read, which fails under a wrong key, so this shows
    // more than that the connection was opened.
    QCOMPARE(TableNames(node), QStringList{QStringLiteral("vault")});

    OnModalDialog([](QWidget* dialog) {
        TEdtDbForm* form = AsDbForm(dialog);
        QVERIFY(form);
        form->jveUserVer()->setValue(42);
        // Unlike WAL, TRUNCATE is not recorded in the database file. That is why the mode is
        // looked up in the configuration below and the user version in the file.
        form->cbbJournalMode()->setCurrentText(QStringLiteral("TRUNCATE"));
        QTest::mouseClick(form->btnOK(), Qt::LeftButton);
    });
    fForm->EditDb();
    QVERIFY2(fSink->Said.isEmpty(), qPrintable(fSink->Said.join('\n')));
    // The change reached the encrypted file through the keyed connection.
    QCOMPARE(Sqlcipher(file, QStringLiteral("pragma key='%1'; pragma user_version;").arg(key)),
             QStringLiteral("42"));
    QCOMPARE(Configuration()->Databases()->Items(0)->JournalMode(), QStringLiteral("TRUNCATE"));
    // Nowhere in the monitor, the messages or the configuration file.
    QVERIFY(!fStatements.isEmpty());
    // The list covers opening the database and saving its properties, as nothing has emptied it in
    // between.
    for (const QString& statement : fStatements)
        QVERIFY2(!statement.contains(key), qPrintable(statement));
    const QByteArray config = ConfigFileText();
    // Checked first: the alias proves that the file was read and holds this entry, otherwise an
    // empty result would satisfy the search for the key as well.
    QVERIFY(config.contains("Secret"));
    QVERIFY(!config.contains(key.toUtf8()));
}

// ---- a dropped file, as a new user would ------------------------------------------------

void TestRegDbForm::droppedFileIsRegisteredAndOpened() {
    const QString fixtures = qEnvironmentVariable("CORVALE_FIXTURES");
    QFile script(fixtures + QStringLiteral("/Chinook_Sqlite.sql"));
    // The test is skipped when the variable is empty or the script can't be read. The open call in
    // this condition also leaves the file ready for readAll below.
    if (fixtures.isEmpty() || !script.open(QIODevice::ReadOnly)) QSKIP("CORVALE_FIXTURES is not set");
    const QString chinook = fHome->path() + QStringLiteral("/Chinook.sqlite");
    QCOMPARE(Sqlcipher(chinook, QString::fromUtf8(script.readAll())), QString());
    MakeExplorer();
    // Optional: with the variable unset no picture is saved, and the checks are the same either
    // way.
    const QString shots = qEnvironmentVariable("CORVALE_SCREENSHOT_DIR");

    QString preset;
    OnModalDialog([&](QWidget* dialog) {
        TEdtDbForm* form = AsDbForm(dialog);
        QVERIFY(form);
        // File and alias are joined into one string, so a single comparison checks both, for
        // example a path ending in "Chinook.sqlite" followed by "|Chinook". It also serves as
        // failure text if the node never appears.
        preset = form->DatabaseName() + u'|' + form->DBAlias();
        if (!shots.isEmpty()) form->grab().save(shots + QStringLiteral("/register-dialog.png"));
        QTest::mouseClick(form->btnOK(), Qt::LeftButton);
    });
    // The drop as the tree's viewport receives it.
    QMimeData data;
    // A local file URL, the form in which file managers hand over a dragged file.
    data.setUrls({QUrl::fromLocalFile(chinook)});
    // In a scrolling view the drag events go to the viewport, not to the view around it.
    QWidget* viewport = fForm->DbExplorer()->vstExplorer()->viewport();
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    // Qt delivers a drop only to a widget that accepted the drag before it. Sending the events by
    // hand skips that rule, so it is checked here.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    // Tried again while the event loop runs, so it also holds when the dialog is opened and
    // confirmed after the drop event has returned.
    QTRY_VERIFY2(DbNode(QStringLiteral("Chinook")), qPrintable(preset + fSink->Said.join('\n')));
    QCOMPARE(preset, chinook + QStringLiteral("|Chinook"));

    // A double click opens it and lists its tables.
    TTreeNode* node = DbNode(QStringLiteral("Chinook"));
    Focus(node);
    // The key goes to the view itself and opens its current node, which is why the node is focused
    // first.
    QTest::keyClick(fForm->DbExplorer()->vstExplorer(), Qt::Key_Return);
    QVERIFY2(fSink->Said.isEmpty(), qPrintable(fSink->Said.join('\n')));
    TDBNode* db = DbNodeObject(QStringLiteral("Chinook"));
    QVERIFY(db->Connected());
    // Three names in alphabetical order are enough to show that the tables were loaded, without
    // tying the test to the full list of the fixture.
    QCOMPARE(TableNames(db).mid(0, 3), (QStringList{"Album", "Artist", "Customer"}));
    QCOMPARE(Configuration()->Databases()->Items(0)->DatabaseName(), chinook);
    if (!shots.isEmpty()) {
        QTreeView* view = fForm->DbExplorer()->vstExplorer();
        view->expand(fForm->DbExplorer()->Model()->IndexOf(db->TablesNode()->Node()));
        // Lets the event loop run for 50 milliseconds, so that the expanded tree is laid out and
        // painted before the picture is taken.
        QTest::qWait(50);
        fForm->grab().save(shots + QStringLiteral("/explorer-after-drop.png"));
    }
}

// Supplies a main function with a QApplication, which the widgets need. The moc file is included
// below it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestRegDbForm)
#include "test_regdbform.moc"
