// The rename dialog offscreen, and renaming a table through the explorer:
// a parent table renamed while foreign keys are off still leaves its
// children referencing it by the new name.
#include "components/bksqlite3db.h"
#include "db/dbnode.h"
#include "db/foldernodes.h"
#include "dba/explorerform.h"
#include "dba/explorerframe.h"
#include "dba/nodedialogs.h"
#include "dba/renameform.h"
#include "lib/configuration.h"
#include "lib/messages.h"

#include "support/modaldialog.h"
#include "support/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <memory>

using testsupport::OnModalDialog;
using testsupport::TRecordingSink;

namespace {

// Checks the rename dialog and table renames, reading the resulting database files back through a
// separate sqlcipher process instead of the code under test. Each test starts with a temporary
// home folder, a small database in which orders references customer, and a sink that records
// messages. The tests go from the dialog alone, through its modal call, to a rename on a bare
// connection and one started from a node of the explorer tree. A modal dialog blocks its caller,
// so the code that answers it is queued before the call that opens it.
QString Shell(const QString& database, const QString& script) {
    QProcess process;
    process.start(QStringLiteral("sqlcipher"), {QStringLiteral("-batch"), database});
    process.write(script.toUtf8());
    // End of input makes the shell quit once the script has run; with the channel left open it
    // would wait for more statements until the timeout.
    process.closeWriteChannel();
    process.waitForFinished(60000);
    // A failure is returned as text, so the caller's QCOMPARE fails and prints the shell's error
    // output. A script that prints nothing gives an empty string, which callers compare with
    // QString() to mean success.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("FAILED: ") + QString::fromUtf8(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The referenced tables of the table's foreign keys, as the engine lists them
// (the third column of each row).
QString ReferencedTables(const QString& database, const QString& table) {
    const QString rows = Shell(database, QStringLiteral("pragma foreign_key_list(\"%1\");").arg(table));
    QStringList tables;
    // A row such as 0|0|customer|customer_id|id|... yields customer, the field with index 2.
    for (const QString& row : rows.split(u'\n', Qt::SkipEmptyParts))
        tables << row.section(u'|', 2, 2);
    tables.removeDuplicates();
    return tables.join(u',');
}

} // namespace

class TestRenameForm : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void okRules_data();
    void okRules();
    void showRenameFormAnswers();
    void renameKeepsChildReferences_data();
    void renameKeepsChildReferences();
    void renameParentThroughExplorer();

private:
    std::unique_ptr<QTemporaryDir> fHome;
    std::unique_ptr<TRecordingSink> fSink;
    QString fShop;
};

void TestRenameForm::init() {
    fHome = std::make_unique<QTemporaryDir>();
    // Set before a test creates a configuration, so that settings are looked up under the
    // temporary folder and not in the user's own.
    qputenv("XDG_CONFIG_HOME", fHome->path().toUtf8());
    fSink = std::make_unique<TRecordingSink>();
    fShop = fHome->path() + QStringLiteral("/shop.db");
    QCOMPARE(Shell(fShop, QStringLiteral("CREATE TABLE customer(id INTEGER PRIMARY KEY);"
                                         "CREATE TABLE orders(id INTEGER PRIMARY KEY, "
                                         "customer_id REFERENCES customer(id));"
                                         "INSERT INTO customer VALUES(1);INSERT INTO orders VALUES(1,1);")),
             QString());
}

void TestRenameForm::cleanup() {
    // The sink goes before the folder; deleting fHome also removes shop.db and whatever else the
    // test wrote there.
    fSink.reset();
    fHome.reset();
}

// The rows are judged against the default name Album. Blanks at the ends do not count as a change,
// but letter case does, so "  Album " keeps OK disabled while "album" enables it.
void TestRenameForm::okRules_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("unchanged") << "Album" << false;
    QTest::newRow("blanks-around-unchanged") << "  Album " << false;
    QTest::newRow("only-case-changed") << "album" << true;
    QTest::newRow("blank") << "   " << false;
    QTest::newRow("new-name") << "Albums" << true;
}

void TestRenameForm::okRules() {
    QFETCH(QString, typed);
    QFETCH(bool, enabled);
    TFormRename form;
    form.SetPrompt(QStringLiteral("Enter new name for Table Album"));
    form.SetDefaultInput(QStringLiteral("Album"));
    form.show();
    QCOMPARE(form.windowTitle(), QStringLiteral("Rename Object"));
    QCOMPARE(form.edtInput()->text(), QStringLiteral("Album"));
    // The dialog opens with the old name filled in, which is not yet a rename.
    QVERIFY(!form.btnOk()->isEnabled());
    form.edtInput()->setText(typed);
    // The action and the button are checked separately because either can start the rename.
    QCOMPARE(form.actOk()->isEnabled(), enabled);
    QCOMPARE(form.btnOk()->isEnabled(), enabled);
}

void TestRenameForm::showRenameFormAnswers() {
    // Queued first: ShowRenameForm does not return until its dialog is closed, so nothing after
    // that call could click a button.
    OnModalDialog([](QWidget* dialog) {
        auto* form = qobject_cast<TFormRename*>(dialog);
        QVERIFY(form);
        QCOMPARE(form->lblPrompt()->text(), QStringLiteral("Enter new name for Table t"));
        form->edtInput()->setText(QStringLiteral("  t2  "));
        QTest::mouseClick(form->btnOk(), Qt::LeftButton);
    });
    // A starting value that differs from both the old and the typed name shows that the call
    // really wrote its result.
    QString newName = QStringLiteral("unchanged");
    QVERIFY(TFormRename::ShowRenameForm(QStringLiteral("Enter new name for Table t"), QStringLiteral("t"),
                                        newName));
    // The typed "  t2  " comes back without its blanks.
    QCOMPARE(newName, QStringLiteral("t2"));

    OnModalDialog([](QWidget* dialog) {
        auto* form = qobject_cast<TFormRename*>(dialog);
        QVERIFY(form);
        form->edtInput()->setText(QStringLiteral("t3"));
        QTest::mouseClick(form->btnCancel(), Qt::LeftButton);
    });
    QVERIFY(!TFormRename::ShowRenameForm(QStringLiteral("p"), QStringLiteral("t"), newName));
    // Cancel leaves the caller's variable alone, so it still holds t2 from the first call and not
    // the typed t3.
    QCOMPARE(newName, QStringLiteral("t2"));
}

// SQLite's handling of child references in a rename can depend on the foreign key setting, so both
// states are run and must give the same result.
void TestRenameForm::renameKeepsChildReferences_data() {
    QTest::addColumn<bool>("foreignKeys");
    QTest::newRow("foreign-keys-off") << false;
    QTest::newRow("foreign-keys-on") << true;
}

void TestRenameForm::renameKeepsChildReferences() {
    QFETCH(bool, foreignKeys);
    TBkSqlite3DB db;
    db.SetDatabase(fShop);
    db.Open();
    db.SetForeignKey(foreignKeys);
    // The old name is passed qualified and bracketed, the new one bare.
    db.RenameTable(QStringLiteral("MAIN.[customer]"), QStringLiteral("client"));
    // The connection's own setting is as it was.
    QCOMPARE(db.ForeignKey(), foreignKeys);
    // Closed before the shell opens the same file, so the checks see what was stored and not the
    // state of this connection.
    db.Close();
    QCOMPARE(ReferencedTables(fShop, QStringLiteral("orders")), QStringLiteral("client"));
    // The single order still finds its customer under the new table name, so the rows survived
    // along with the reference.
    QCOMPARE(
        Shell(fShop, QStringLiteral("select count(*) from client join orders on client.id=customer_id;")),
        QStringLiteral("1"));
}

void TestRenameForm::renameParentThroughExplorer() {
    const QString fixtures = qEnvironmentVariable("CORVALE_FIXTURES");
    QFile script(fixtures + QStringLiteral("/Chinook_Sqlite.sql"));
    // A missing script skips the test instead of failing it, since the fixtures are supplied from
    // outside.
    if (fixtures.isEmpty() || !script.open(QIODevice::ReadOnly)) QSKIP("CORVALE_FIXTURES is not set");
    const QString chinook = fHome->path() + QStringLiteral("/chinook.db");
    QCOMPARE(Shell(chinook, QString::fromUtf8(script.readAll())), QString());
    QCOMPARE(ReferencedTables(chinook, QStringLiteral("Album")), QStringLiteral("Artist"));

    TConfigurationScope config;
    TDBItem* item = Configuration()->Databases()->Add();
    item->SetDatabaseName(chinook);
    item->SetDbAlias(QStringLiteral("Chinook"));
    // With foreign keys off, a rename could leave Album pointing to Artist; this is the case the
    // test is about.
    item->SetForeignKey(false);
    TNodeDialogsScope dialogs;
    TExplorerForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TExplorerFrame* frame = form.DbExplorer();
    TTreeNode* db = frame->Core().RootNode()->Child(0);
    // The node is made current first because OpenDb takes no argument saying which database to
    // open.
    frame->vstExplorer()->setCurrentIndex(frame->Model()->IndexOf(db));
    form.OpenDb();
    QVERIFY2(fSink->Said.isEmpty(), qPrintable(fSink->Said.join('\n')));
    auto* dbNode = dynamic_cast<TDBNode*>(db->Data());
    QVERIFY(dbNode && !dbNode->GetNodeDatabase()->ForeignKey());
    TTreeNode* artist = nullptr;
    TTreeNode* tables = dbNode->TablesNode()->Node();
    // Found by caption, so the test does not depend on the order of the tables in the tree.
    for (int i = 0; i < tables->ChildCount(); ++i)
        if (tables->Child(i)->Data()->GetCaption(0) == QLatin1String("Artist")) artist = tables->Child(i);
    QVERIFY(artist);
    frame->vstExplorer()->setCurrentIndex(frame->Model()->IndexOf(artist));

    QString prompt;
    // The prompt is copied out and compared later, in the test itself; a failed check inside the
    // lambda returns from the lambda alone.
    OnModalDialog([&prompt](QWidget* dialog) {
        auto* rename = qobject_cast<TFormRename*>(dialog);
        QVERIFY(rename);
        prompt = rename->lblPrompt()->text();
        rename->edtInput()->setText(QStringLiteral("Performer"));
        QTest::mouseClick(rename->btnOk(), Qt::LeftButton);
    });
    artist->Data()->ExecuteVerb(Verb(Verbs::RenameTable));
    QVERIFY2(fSink->Said.isEmpty(), qPrintable(fSink->Said.join('\n')));
    QCOMPARE(prompt, QStringLiteral("Enter new name for Table Artist"));
    // The same node is asked again, so the rename must update the tree node in place.
    QCOMPARE(artist->Data()->GetCaption(0), QStringLiteral("Performer"));
    QVERIFY(!dbNode->GetNodeDatabase()->ForeignKey());
    QCOMPARE(ReferencedTables(chinook, QStringLiteral("Album")), QStringLiteral("Performer"));
    QCOMPARE(Shell(chinook, QStringLiteral("pragma foreign_key_check;")), QString());
}

QTEST_MAIN(TestRenameForm)
#include "test_renameform.moc"
