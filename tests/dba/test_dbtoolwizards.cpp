// The import and extract wizards, offscreen, on files the shells made: the
// pages in their order, the objects moved between the trees, the work with
// its log, the SQL script's failing statement, an encrypted source's key, the
// masked ODBC password, a confirmed cancel, the extract's file, its failure
// without a file and the script window's database, and the lists of the
// wizards, which stay open while the person chooses. With
// CORVALE_SCREENSHOTS set to a folder every page is saved there as PNG.
#include "components/bksqlite3db.h"
#include "components/sqlitedatasets.h"
#include "db/dbnoderegistry.h"
#include "db/nodeservices.h"
#include "db/sqlinsertexport.h"
#include "dba/dblistframe.h"
#include "dba/explorerframe.h"
#include "dba/exportform.h"
#include "dba/extractform.h"
#include "dba/generatorform.h"
#include "dba/gensettingsframe.h"
#include "dba/importdbform.h"
#include "dba/objectpicker.h"
#include "dba/odbcform.h"
#include "listednode.h"
#include "support/testsupport.h"
#include "ui/fileframe.h"
#include "ui/hintedit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <memory>

using namespace testsupport;

namespace {

// Does nothing unless the environment variable names a folder, so a normal run writes no pictures.
void Shot(QWidget* window, const QString& name) {
    const QString folder = qEnvironmentVariable("CORVALE_SCREENSHOTS");
    if (folder.isEmpty()) return;
    // Lets pending layout and paint events run first, so the picture shows the page as it now is.
    QApplication::processEvents();
    window->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The node dialogs' answers that the wizards ask for.
class TDialogs : public TUnavailableNodeDialogs {
public:
    // Installs itself as the program's node dialogs and puts the previous ones back when
    // destroyed. Such objects must therefore be destroyed in the reverse order of their creation.
    TDialogs() { fOld = SetNodeDialogs(this); }
    ~TDialogs() override { SetNodeDialogs(fOld); }
    // Stands in for the key prompt. The prompt is recorded first, then Key is given as the answer;
    // an empty Key acts as a person pressing Cancel.
    int InputQueryEx(const QString& prompt, const QString&, bool, QString& input) override {
        Prompts << prompt;
        input = Key;
        return Key.isEmpty() ? mrCancel : mrOk;
    }
    // Only records its arguments, so a test can see which database and which text a query window
    // would have been given.
    void OpenQueryWindow(TBkSqlite3DB* database, const QString& sql) override {
        QueryDb = database;
        QuerySql = sql;
    }
    QString Key;
    QStringList Prompts;
    TBkSqlite3DB* QueryDb = nullptr;
    QString QuerySql;

private:
    INodeDialogs* fOld;
};

// Focuses the node with the caption in the frame's view.
bool Focus(TExplorerFrame* frame, const QString& caption) {
    // Walks the tree until the first match, where the callback returns false to end the walk. The
    // match is by prefix and case-sensitive: "t" passes over "Tables" and reaches the table t, and
    // a caption with more text after the name still matches. The result is false if nothing
    // matched, which the tests also use to prove that an object is absent.
    bool found = false;
    frame->Tree()->IterateNodes([&](TTreeNode* node) {
        if (node->Data() && node->Data()->GetCaption(0).startsWith(caption)) {
            frame->vstExplorer()->setCurrentIndex(frame->Model()->IndexOf(node));
            found = true;
            return false;
        }
        return true;
    });
    return found;
}

QStringList LogOf(const TImportDbForm& form) {
    QStringList lines;
    for (int i = 0; i < form.lstLog()->count(); ++i)
        lines << form.lstLog()->item(i)->text();
    return lines;
}

// The wizard refreshes its buttons from a timer. Without the immediate update Next could still be
// disabled, and Qt ignores click() on a disabled button.
void Next(TWizardForm& wizard) {
    wizard.UpdateNow();
    wizard.button(QWizard::NextButton)->click();
}

} // namespace

class TestDbToolWizards : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void importsChosenObjectsOfAFile();
    void scriptStopsAtItsFailingStatement();
    void encryptedSourceAsksForItsKey();
    void odbcPasswordIsNeverShown();
    void odbcDialogBuildsTheStringWithItsPasswordMasked();
    void confirmedCancelLeavesNoRowsAndNoTransaction();
    void extractsTheChosenDatabaseAndOpensItsScriptThere();
    void unreadableTableGivesErrorAndNoFile();
    void listStaysOpenUntilChosen_data();
    void listStaysOpenUntilChosen();

private:
    QString Path(const QString& name) const { return fDir->path() + QLatin1Char('/') + name; }
    // Runs the script with the shell, so the test's data is made independently of the code under
    // test, and returns the full path of the file.
    QString MakeDb(const QString& name, const QString& script) {
        int rc = 0;
        RunShell(Path(name), script, &rc);
        return Path(name);
    }
    // Opens a connection that fDbs owns. Only with an alias is a node registered for it, which the
    // extract wizard's database list needs; the import tests leave the alias out.
    TBkSqlite3DB* OpenDb(const QString& file, const QString& alias = QString()) {
        auto db = std::make_unique<TBkSqlite3DB>();
        db->SetDatabase(file);
        db->Open();
        if (!alias.isEmpty()) {
            fNodes.push_back(std::make_unique<TListedNode>(alias, db.get()));
            RegisterDbNode(fNodes.back().get());
        }
        fDbs.push_back(std::move(db));
        return fDbs.back().get();
    }

    std::unique_ptr<QTemporaryDir> fDir;
    std::unique_ptr<TRecordingSink> fSink;
    std::vector<std::unique_ptr<TBkSqlite3DB>> fDbs;
    std::vector<std::unique_ptr<TListedNode>> fNodes;
};

void TestDbToolWizards::init() {
    fDir = std::make_unique<QTemporaryDir>();
    fSink = std::make_unique<TRecordingSink>();
}

void TestDbToolWizards::cleanup() {
    // The registry is told before the nodes are destroyed, so it does not keep pointers to dead
    // ones. The directory goes last, after the connections to its files.
    for (const auto& db : fDbs)
        UnregisterDbNode(db.get());
    fNodes.clear();
    fDbs.clear();
    fSink.reset();
    fDir.reset();
}

void TestDbToolWizards::importsChosenObjectsOfAFile() {
    // The values cover an integer, text, a real number and a blob with a zero byte, so a copy that
    // went through text would show. The destination already has a table named t, which forces a
    // name conflict.
    const QString source = MakeDb("source.db", "CREATE TABLE t(a, b);INSERT INTO t VALUES(1, 'x');"
                                               "INSERT INTO t VALUES(2.5, X'00FF');CREATE TABLE skipped(c);"
                                               "CREATE VIEW v AS SELECT a FROM t;");
    TBkSqlite3DB* dest = OpenDb(MakeDb("dest.db", "CREATE TABLE t(old);"));
    TImportDbForm form;
    form.SetSource(dest);
    form.show();
    QCOMPARE(form.windowTitle(), QStringLiteral("Import Database"));
    QCOMPARE(form.currentId(), form.wpDb());
    form.UpdateNow();
    // Without a source file there is nothing to import, so the first page must not be left.
    QVERIFY(!form.button(QWizard::NextButton)->isEnabled());
    QVERIFY(form.edtSQL()->isReadOnly());
    form.ffImport()->SetFileName(source);
    form.UpdateNow();
    QVERIFY(form.button(QWizard::NextButton)->isEnabled());
    QVERIFY(!form.edtAdo()->isEnabled());
    Shot(&form, QStringLiteral("import-1-database"));

    Next(form);
    QCOMPARE(form.currentId(), form.wpSelect());
    TObjectPicker* picker = form.Picker();
    form.UpdateNow();
    QVERIFY(!form.button(QWizard::NextButton)->isEnabled());
    // The view and one table go over; the other table stays.
    QVERIFY(Focus(picker->SrcExplorer(), QStringLiteral("Views")));
    QVERIFY(picker->actLeft()->isEnabled());
    picker->actLeft()->trigger();
    QVERIFY(Focus(picker->SrcExplorer(), QStringLiteral("t")));
    picker->actLeft()->trigger();
    // This table is moved over and then back again, so both directions of the picker are
    // exercised.
    QVERIFY(Focus(picker->SrcExplorer(), QStringLiteral("skipped")));
    picker->actLeft()->trigger();
    QVERIFY(Focus(picker->DesExplorer(), QStringLiteral("skipped")));
    picker->actRight()->trigger();
    // The view and table t are still on the chosen side, so taking one object back must not empty
    // the selection.
    QVERIFY(picker->HasSelection());
    QVERIFY(!Focus(picker->DesExplorer(), QStringLiteral("skipped")));
    QVERIFY(Focus(picker->SrcExplorer(), QStringLiteral("skipped")));
    form.UpdateNow();
    QVERIFY(form.button(QWizard::NextButton)->isEnabled());
    Shot(&form, QStringLiteral("import-2-objects"));

    Next(form);
    QCOMPARE(form.currentId(), form.pgSettings());
    QCOMPARE(form.cbbConflict()->currentText(), QStringLiteral("ABORT"));
    QVERIFY(form.chkTrans()->isChecked());
    // Renaming is the preset answer to a name conflict, and the result at the end depends on it.
    QVERIFY(form.rbRename()->isChecked());
    Shot(&form, QStringLiteral("import-3-settings"));

    Next(form);
    QCOMPARE(form.currentId(), form.pgProgress());
    // The work is waited for with the event loop running, for at most ten seconds, because it is
    // not finished when the page appears.
    QTRY_VERIFY_WITH_TIMEOUT(form.Page(form.pgProgress())->WorkDone(), 10000);
    Shot(&form, QStringLiteral("import-4-progress"));
    // The log follows the order in which the objects were moved over: the view first, then the
    // table.
    QCOMPARE(LogOf(form), QStringList({QStringLiteral("v:Importing was finished."),
                                       QStringLiteral("t:Importing was finished.")}));
    QVERIFY(form.button(QWizard::FinishButton)->isEnabled());
    QVERIFY(fSink->Said.isEmpty());
    form.button(QWizard::FinishButton)->click();
    QCOMPARE(form.result(), int(QDialog::Accepted));
    // The destination is closed before the shell opens the same file, so the result is read from
    // disk and not through the wizard's connection.
    dest->Close();
    // The query reads column a from t, which the old t(old) did not have. So the imported table
    // took the name t, and the existing one was renamed to t_1. typeof and quote show that the
    // storage types came through unchanged.
    QCOMPARE(RunSqlite3(Path("dest.db"),
                        "SELECT group_concat(name) FROM (SELECT name FROM sqlite_master ORDER BY "
                        "name);SELECT typeof(a), quote(b) FROM t;"),
             QStringLiteral("t,t_1,v\ninteger|'x'\nreal|X'00FF'"));
}

void TestDbToolWizards::scriptStopsAtItsFailingStatement() {
    QFile script(Path("script.sql"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("CREATE TABLE t(a);\n\nINSERT INTO t VALUES('\xC3\xA9');\nINSERT INTO nope VALUES(3);\n"
                 "INSERT INTO t VALUES(4);\n");
    script.close();
    TBkSqlite3DB* dest = OpenDb(Path("dest.db"));
    TImportDbForm form;
    form.SetSource(dest);
    form.show();
    form.rbSQL()->setChecked(true);
    form.SetSqlFile(script.fileName(), teUtf8);
    // The encoding is kept in a static value, so it can be read without the form.
    QCOMPARE(TImportDbForm::LastSqlEncoding(), teUtf8);
    form.UpdateNow();
    QVERIFY(!form.ffImport()->isEnabled());
    Next(form);
    // A script has no objects to choose, so the wizard goes from the first page directly to the
    // progress page.
    QCOMPARE(form.currentId(), form.pgProgress());
    QTRY_VERIFY_WITH_TIMEOUT(form.Page(form.pgProgress())->WorkDone(), 10000);
    Shot(&form, QStringLiteral("import-5-script-failed"));
    const QStringList log = LogOf(form);
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0], QStringLiteral("SQL:near line 4 INSERT INTO nope VALUES(3);:no such table: nope"));
    // The row before the failure is kept, and the value 4 from the statement after it is missing,
    // so the script stopped there and its earlier work was not undone.
    QCOMPARE(dest->GetStrResult(QStringLiteral("SELECT group_concat(a) FROM t")), QStringLiteral("é"));
}

void TestDbToolWizards::encryptedSourceAsksForItsKey() {
    const QString source = Path("secret.db");
    int rc = 0;
    RunShell(source, "PRAGMA key='k3y';CREATE TABLE s(a);INSERT INTO s VALUES(7);", &rc);
    QCOMPARE(rc, 0);
    // Makes sure that the source really is encrypted; otherwise no key would be needed and the
    // cases would prove nothing.
    QVERIFY(!HasPlainHeader(source));
    TBkSqlite3DB* dest = OpenDb(Path("dest.db"));
    TDialogs dialogs;
    // The empty key makes the prompt report a cancel, the second key is wrong and the third is
    // right. The first two must leave the wizard on its first page.
    struct {
        const char* key;
        bool opens;
    } cases[] = {{"", false}, {"wrong", false}, {"k3y", true}};
    for (const auto& c : cases) {
        // Cleared in each round because the errors are compared as a whole list, and the previous
        // round may have left one.
        fSink->Clear();
        dialogs.Key = QString::fromUtf8(c.key);
        // A new wizard for each key, so a source opened or refused earlier cannot influence the
        // next round.
        TImportDbForm form;
        form.SetSource(dest);
        form.show();
        form.ffImport()->SetFileName(source);
        Next(form);
        QCOMPARE(form.currentId(), c.opens ? form.wpSelect() : form.wpDb());
        QCOMPARE(fSink->Errors,
                 c.opens ? QStringList() : QStringList{QStringLiteral("ERROR:Can not open Database!")});
        if (c.opens) QVERIFY(Focus(form.Picker()->SrcExplorer(), QStringLiteral("s")));
    }
    // One prompt for each round: after a cancel or a wrong key the wizard does not ask again by
    // itself.
    QCOMPARE(dialogs.Prompts.size(), 3);
    QCOMPARE(dialogs.Prompts[0], QStringLiteral("Input Database Key"));
}

void TestDbToolWizards::odbcPasswordIsNeverShown() {
    TImportDbForm form;
    form.show();
    form.rbAdo()->setChecked(true);
    // In an ODBC string braces enclose a value that contains a semicolon, and a closing brace
    // inside it is doubled, so the password here is p;w}d. Masking that stopped at the first
    // semicolon would leave its tail visible.
    form.SetOdbcConnectionString(
        QStringLiteral("DRIVER={NoSuchCorvaleDriver};Database=a.db;UID=me;PWD={p;w}}d}"));
    QCOMPARE(form.edtAdo()->text(),
             QStringLiteral("DRIVER={NoSuchCorvaleDriver};Database=a.db;UID=me;PWD=****"));
    // The mask affects only what is displayed; the string used to connect keeps the password.
    QVERIFY(form.OdbcConnectionString().endsWith(QStringLiteral("PWD={p;w}}d}")));
    form.UpdateNow();
    // A non-empty connection string is enough to enable Next. Whether the source can be opened is
    // found out only when the page is left.
    QVERIFY(form.button(QWizard::NextButton)->isEnabled());
    // A source that cannot be opened keeps the first page.
    Next(form);
    QCOMPARE(form.currentId(), form.wpDb());
    QCOMPARE(fSink->Errors, QStringList{QStringLiteral("ERROR:Can not open Database!")});
    // The messages are searched as well, because an error could quote the connection string.
    QVERIFY(!fSink->Said.join(u' ').contains(QStringLiteral("p;w")));
    Shot(&form, QStringLiteral("import-6-odbc"));
}

void TestDbToolWizards::odbcDialogBuildsTheStringWithItsPasswordMasked() {
    TFormOdbcSource form;
    form.show();
    // The driver is added by hand, so the test does not depend on which ODBC drivers the machine
    // has.
    form.cbbDriver()->addItem(QStringLiteral("SQLite3 Test"));
    form.cbbDriver()->setCurrentText(QStringLiteral("SQLite3 Test"));
    form.rbDriver()->setChecked(true);
    form.edtDatabase()->setText(QStringLiteral("/data/my;db.sqlite"));
    form.edtUser()->setText(QStringLiteral("me"));
    form.edtPassword()->setText(QStringLiteral("s3;cret"));
    // The database and the password contain semicolons and are therefore put in braces, while the
    // plain user name is left bare.
    QCOMPARE(form.ConnectionString(),
             QStringLiteral("DRIVER={SQLite3 Test};Database={/data/my;db.sqlite};UID=me;PWD={s3;cret}"));
    QCOMPARE(form.edtPreview()->text(),
             QStringLiteral("DRIVER={SQLite3 Test};Database={/data/my;db.sqlite};UID=me;PWD=****"));
    QCOMPARE(form.edtPassword()->echoMode(), QLineEdit::Password);
    Shot(&form, QStringLiteral("import-7-odbc-dialog"));
}

void TestDbToolWizards::confirmedCancelLeavesNoRowsAndNoTransaction() {
    const QString source =
        MakeDb("big.db", "CREATE TABLE big(a);WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                         "SELECT i + 1 FROM n WHERE i < 300000) INSERT INTO big SELECT i FROM n;");
    TBkSqlite3DB* dest = OpenDb(Path("dest.db"));
    // The answer to the confirmation question is prepared in advance; true means that the person
    // confirms the cancel.
    fSink->Answers = {true};
    TImportDbForm form;
    form.SetSource(dest);
    form.show();
    form.ffImport()->SetFileName(source);
    Next(form);
    QVERIFY(Focus(form.Picker()->SrcExplorer(), QStringLiteral("Tables")));
    form.Picker()->actLeft()->trigger();
    Next(form);
    int rejected = 0;
    // Counts the signal, so closing the wizard twice would be noticed as well.
    connect(&form, &QDialog::rejected, [&] { ++rejected; });
    // Cancel is pressed while the rows are copied.
    QTimer::singleShot(50, &form, [&form] { form.button(QWizard::CancelButton)->click(); });
    Next(form);
    // Even after a cancel the page must report its work as done, and the test waits for that
    // before it looks at the destination.
    QTRY_VERIFY_WITH_TIMEOUT(form.Page(form.pgProgress())->WorkDone(), 20000);
    QCOMPARE(fSink->Warnings, QStringList{QStringLiteral("Do you want to cancel the data process?")});
    QCOMPARE(rejected, 1);
    QVERIFY(!form.isVisible());
    // No transaction is left open, and nothing of the table came over.
    dest->SQLite3_ExecSQL(QStringLiteral("BEGIN; COMMIT;"));
    // SQLite refuses BEGIN inside an open transaction, so the statement above would have failed
    // there. The empty schema table shows that even the creation of the table was undone.
    QCOMPARE(dest->GetIntResult(QStringLiteral("SELECT count(*) FROM sqlite_master")), 0);
}

void TestDbToolWizards::extractsTheChosenDatabaseAndOpensItsScriptThere() {
    // Both databases get an alias and so appear in the form's list; by registration order Second
    // is at index 1.
    TBkSqlite3DB* first = OpenDb(MakeDb("first.db", "CREATE TABLE f(a);"), QStringLiteral("First"));
    TBkSqlite3DB* second = OpenDb(
        MakeDb("second.db", "CREATE TABLE parent(id INTEGER PRIMARY KEY);CREATE TABLE child(p REFERENCES "
                            "parent);INSERT INTO parent VALUES(1);INSERT INTO child VALUES(1);"),
        QStringLiteral("Second"));
    // Declared before the form, so these dialogs stay installed for as long as the form exists.
    TDialogs dialogs;
    TFormExtract form;
    form.SetDb(first);
    form.show();
    QCOMPARE(form.windowTitle(), QStringLiteral("Extract Database Schema and Data"));
    QVERIFY(Focus(form.Picker()->SrcExplorer(), QStringLiteral("f")));
    form.Picker()->actLeft()->trigger();
    QVERIFY(form.Picker()->HasSelection());
    // Another database: the selection is discarded.
    form.DbList()->jcbDatabase()->setCurrentIndex(1);
    // Called by hand because setting the index from code does not count as a pick by the user.
    form.DbList()->jcbDatabaseChange();
    QCOMPARE(form.Db(), second);
    QVERIFY(!form.Picker()->HasSelection());
    // The surrounding blanks must not become part of the filter.
    form.edtFilter()->setText(QStringLiteral("  chi "));
    QCOMPARE(form.Picker()->SrcExplorer()->FilterText(), QStringLiteral("chi"));
    // The filter is removed before the tables are moved, so that it does not narrow what is taken
    // over.
    form.edtFilter()->clear();
    QVERIFY(Focus(form.Picker()->SrcExplorer(), QStringLiteral("Tables")));
    form.Picker()->actLeft()->trigger();
    Shot(&form, QStringLiteral("extract-1-objects"));

    Next(form);
    QCOMPARE(form.currentId(), form.pgExtractSettings());
    QCOMPARE(form.cbbEncoding()->currentText(), QStringLiteral("UTF16"));
    QVERIFY(form.chkTrans()->isChecked() && form.chkDrop()->isChecked() && !form.chkExists()->isChecked() &&
            form.cbData()->isChecked());
    // The settings page has no file name yet, so Next must stay disabled until one is given.
    form.UpdateNow();
    QVERIFY(!form.button(QWizard::NextButton)->isEnabled());
    const QString file = Path("out.sql");
    form.FileFrame()->SetFileName(file);
    Shot(&form, QStringLiteral("extract-2-settings"));

    Next(form);
    QTRY_VERIFY_WITH_TIMEOUT(form.Page(form.pgExtract())->WorkDone(), 10000);
    Shot(&form, QStringLiteral("extract-3-done"));
    QVERIFY(fSink->Said.isEmpty());
    QVERIFY(form.cbOpenFile()->isVisible());
    QCOMPARE(form.cbOpenFile()->text(), QStringLiteral("Open Sql File %1").arg(file));
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // These two bytes are the byte order mark of little-endian UTF-16, matching the preset
    // encoding.
    QVERIFY(written.read(2) == QByteArray("\xFF\xFE"));
    form.button(QWizard::FinishButton)->click();
    QVERIFY(form.OpenFile());
    form.OpenWrittenScript();
    // The script must open on the database picked later in the list, not on the one that the form
    // was first given.
    QCOMPARE(dialogs.QueryDb, second);
    QVERIFY(dialogs.QuerySql.startsWith(QStringLiteral("Pragma foreign_keys=false;")));
    // The parent table comes before the child that refers to it, so the script creates them in the
    // order of their dependency.
    QVERIFY(dialogs.QuerySql.indexOf(QStringLiteral("CREATE TABLE parent")) <
            dialogs.QuerySql.indexOf(QStringLiteral("CREATE TABLE child")));
}

void TestDbToolWizards::unreadableTableGivesErrorAndNoFile() {
    const QString source = Path("fts.db");
    int rc = 0;
    // Made with the sqlite3 shell, which has the fts5 module. The extract is expected to fail on
    // this table with a message that names the module.
    RunSqlite3(source, "CREATE VIRTUAL TABLE docs USING fts5(body);INSERT INTO docs VALUES('x');", &rc);
    QCOMPARE(rc, 0);
    TBkSqlite3DB* db = OpenDb(source, QStringLiteral("Fts"));
    TFormExtract form;
    form.SetDb(db);
    form.show();
    QVERIFY(Focus(form.Picker()->SrcExplorer(), QStringLiteral("Tables")));
    form.Picker()->actLeft()->trigger();
    Next(form);
    const QString file = Path("out.sql");
    form.FileFrame()->SetFileName(file);
    Next(form);
    QTRY_VERIFY_WITH_TIMEOUT(form.Page(form.pgExtract())->WorkDone(), 10000);
    QCOMPARE(fSink->Errors.size(), 1);
    QVERIFY(fSink->Errors[0].startsWith(QStringLiteral("ERROR:")));
    QVERIFY(fSink->Errors[0].contains(QStringLiteral("fts5")));
    // A failed extract must not leave a partial script behind that could be taken for a complete
    // one.
    QVERIFY(!QFile::exists(file));
    QVERIFY(!form.cbOpenFile()->isVisible());
    form.button(QWizard::FinishButton)->click();
    // Finishing after a failure must not ask for the script to be opened, as there is no file.
    QVERIFY(!form.OpenFile());
}

// Each row names the wizard to build and the entry to choose from its list, so the same steps run
// on three different forms.
void TestDbToolWizards::listStaysOpenUntilChosen_data() {
    QTest::addColumn<QString>("wizard");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("export, Encoding") << "export"
                                      << "UTF16";
    QTest::newRow("import database, On Conflict") << "import"
                                                  << "FAIL";
    QTest::newRow("test data generator, Generator") << "generator"
                                                    << "Sequence Value";
}

// A click opens the list; it stays open while the wizard's timer runs again
// and again, until the person chooses with the keys.
void TestDbToolWizards::listStaysOpenUntilChosen() {
    QFETCH(QString, wizard);
    QFETCH(QString, chosen);
    const QString file = MakeDb("lists.db", "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT);"
                                            "INSERT INTO t VALUES(1, 'a');");
    TBkSqlite3DB* db = OpenDb(file);
    // The rows and the table are declared before the form because the export and generator forms
    // receive pointers to them and must be destroyed first.
    TTableRows rows;
    TASQLite3Table table;
    std::unique_ptr<TWizardForm> form;
    QComboBox* list = nullptr;
    if (wizard == QLatin1String("export")) {
        rows.Open(db, QStringLiteral("t"));
        auto* exporter = new TFormExport(&rows, TExportFont(), QStringLiteral("t"));
        form.reset(exporter);
        list = exporter->cbbEncoding();
    } else if (wizard == QLatin1String("import")) {
        auto* importer = new TImportDbForm;
        // Ownership is taken at once, since a failing check returns from the function and would
        // otherwise leak the form.
        form.reset(importer);
        importer->SetSource(OpenDb(MakeDb("dest.db", "CREATE TABLE d(x);")));
        importer->show();
        importer->ffImport()->SetFileName(file);
        Next(*importer);
        QVERIFY(Focus(importer->Picker()->SrcExplorer(), QStringLiteral("t")));
        importer->Picker()->actLeft()->trigger();
        // The conflict list is on the settings page, so the import wizard first needs a source and
        // a chosen object to get there.
        Next(*importer);
        QCOMPARE(importer->currentId(), importer->pgSettings());
        list = importer->cbbConflict();
    } else {
        table.SetConnection(db);
        table.SetTableName(QStringLiteral("t"));
        table.Open();
        auto* generator = new TFormGenerator;
        form.reset(generator);
        generator->SetTable(&table, QString(), QStringLiteral("t"));
        list = generator->FrameSettings()->cbbGen();
    }
    form->show();
    // The popup and its keys depend on the window being active, so the test asks for that and
    // waits until it has happened.
    QApplication::setActiveWindow(form.get());
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QTRY_VERIFY(list->isVisible() && list->isEnabled());
    QTest::mouseClick(list, Qt::LeftButton);
    QTRY_VERIFY(list->view()->isVisible());
    int runs = 0;
    // Counting begins only once the list is open, so the four runs awaited below all take place
    // while it is showing. The form is the connection's context, so the connection ends with it.
    connect(form->tmrUpdate(), &QTimer::timeout, form.get(), [&] { ++runs; });
    QTRY_VERIFY_WITH_TIMEOUT(runs >= 4, 10000);
    // A timer run that refilled the list or changed its enabled state could close the popup; it
    // must still be there.
    QVERIFY(list->view()->isVisible());
    const int row = list->findText(chosen);
    QVERIFY(row >= 0);
    // This moves the highlight in the popup only. The box takes the entry over when Return is
    // pressed.
    list->view()->setCurrentIndex(list->model()->index(row, 0));
    // The key goes to the window that has the focus, because the open popup takes the keyboard
    // instead of the box.
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Return);
    QTRY_VERIFY(!list->view()->isVisible());
    QCOMPARE(list->currentText(), chosen);
    // The form is destroyed here, while the connection, the rows and the table it may use still
    // exist.
    form.reset();
}

QTEST_MAIN(TestDbToolWizards)
#include "test_dbtoolwizards.moc"
