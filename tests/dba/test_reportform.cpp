// The schema report wizard on the Chinook database: Finish writes the report
// and opens it through the installed opener; a report that cannot be written
// is reported and nothing is opened. With CORVALE_SCREENSHOTS set to a folder
// the wizard's page is saved there as PNG.
#include "components/bksqlite3db.h"
#include "db/dbnoderegistry.h"
#include "db/schemareport.h"
#include "dba/dblistframe.h"
#include "dba/reportform.h"
#include "listednode.h"
#include "support/testsupport.h"
#include "ui/fileframe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Drives the schema report wizard from its form down to the written file. A test opens a database
// built from the Chinook script and registers a node for it, and the wizard then offers that
// database in its list. Finish is enabled by a file name together with a database, and clicking it
// writes the report and passes the name to a document opener, which here records names in fOpened.
// Cleanup takes these pieces apart in the reverse order of their dependence.
class TestReportForm : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void finishWritesAndOpensTheReport();
    void finishNeedsFileAndDatabase();
    void reportThatCannotBeWrittenIsShown();

private:
    std::unique_ptr<QTemporaryDir> fDir;
    std::unique_ptr<TBkSqlite3DB> fDb;
    std::unique_ptr<TListedNode> fNode;
    QStringList fOpened;
};

void TestReportForm::init() {
    fDir = std::make_unique<QTemporaryDir>();
    fOpened.clear();
    // Replaces the opener with one that notes the name, so no desktop program starts during the
    // tests.
    TFormReport::SetDocumentOpener([this](const QString& fileName) { fOpened << fileName; });
}

void TestReportForm::cleanup() {
    // The installed lambda holds this test object, so it is removed before the object can go away.
    TFormReport::SetDocumentOpener(nullptr);
    // The registry drops the node before it is destroyed, and the node goes before the database it
    // was given. A test that skipped early has no node, hence the check.
    if (fNode) DbNodeRegistry().Forget(fNode.get());
    fNode.reset();
    fDb.reset();
    fDir.reset();
}

// A macro and not a function because a failed QVERIFY must return from the test itself. It leaves
// the names script and chinook in the test's scope and has to come before the form that is to list
// the database.
#define OPEN_CHINOOK()                                                                                       \
    QREQUIRE_FIXTURE(script, "Chinook_Sqlite.sql");                                                          \
    const QString chinook = testsupport::BuildChinook(fDir->path());                                         \
    QVERIFY(!chinook.isEmpty());                                                                             \
    fDb = std::make_unique<TBkSqlite3DB>();                                                                  \
    fDb->SetDatabase(chinook);                                                                               \
    fDb->SetConnected(true);                                                                                 \
    fNode = std::make_unique<TListedNode>(QStringLiteral("Chinook"), fDb.get());                             \
    RegisterDbNode(fNode.get())

void TestReportForm::finishWritesAndOpensTheReport() {
    OPEN_CHINOOK();
    TFormReport form;
    form.show();
    QCOMPARE(form.windowTitle(), QStringLiteral("Generate Database Schema Report"));
    QCOMPARE(form.FrameDbList()->SelectedDb(), fDb.get());
    const QString out = fDir->path() + "/chinook.rtf";
    // The blanks around the path must be gone by the time the file is written and the opener is
    // called.
    form.FileFrame()->SetFileName("  " + out + "  ");
    // Called before each look at Finish, so that the button reflects the values just set.
    form.UpdateNow();
    QVERIFY(form.button(QWizard::FinishButton)->isEnabled());
    const QString folder = qEnvironmentVariable("CORVALE_SCREENSHOTS");
    if (!folder.isEmpty()) {
        // Lets pending layout and paint events run before the picture is taken.
        QApplication::processEvents();
        form.grab().save(folder + "/report-wizard.png");
    }
    testsupport::TRecordingSink sink;
    form.button(QWizard::FinishButton)->click();
    QCOMPARE(sink.Said, QStringList());
    QCOMPARE(form.result(), int(QDialog::Accepted));
    // One entry means the opener ran once, with the trimmed path.
    QCOMPARE(fOpened, QStringList{out});
    QFile report(out);
    QVERIFY(report.open(QIODevice::ReadOnly));
    const QByteArray text = report.readAll();
    QVERIFY(text.startsWith("{\\rtf1"));
    // A table, an index and a column name besides the database name show that the report reaches
    // each of these levels.
    for (const char* name : {"Chinook", "InvoiceLine", "IFK_TrackMediaTypeId", "BillingPostalCode"})
        QVERIFY2(text.contains(name), name);
    // A finished wizard does not offer Finish again, although file name and database are still
    // there.
    form.UpdateNow();
    QVERIFY(!form.button(QWizard::FinishButton)->isEnabled());
}

void TestReportForm::finishNeedsFileAndDatabase() {
    {
        // No database open: nothing to report on.
        TFormReport form;
        form.show();
        QCOMPARE(form.FrameDbList()->jcbDatabase()->count(), 0);
        // A usable file name is given, so the missing database is the sole reason for the disabled
        // button.
        form.FileFrame()->SetFileName(fDir->path() + "/none.rtf");
        form.UpdateNow();
        QVERIFY(!form.button(QWizard::FinishButton)->isEnabled());
    }
    OPEN_CHINOOK();
    TFormReport form;
    form.show();
    // Now the database is present and the name is blank, which counts as no name.
    form.FileFrame()->SetFileName("   ");
    form.UpdateNow();
    QVERIFY(!form.button(QWizard::FinishButton)->isEnabled());
    QVERIFY(form.ReportData()->MemDB()->Connected());
}

void TestReportForm::reportThatCannotBeWrittenIsShown() {
    OPEN_CHINOOK();
    TFormReport form;
    form.show();
    // The parent folders do not exist, so the output file cannot be created.
    form.FileFrame()->SetFileName(fDir->path() + "/no/such/folder/out.rtf");
    form.UpdateNow();
    testsupport::TRecordingSink sink;
    form.button(QWizard::FinishButton)->click();
    QCOMPARE(sink.Errors.size(), 1);
    QVERIFY2(sink.Errors[0].startsWith("ERROR:"), qPrintable(sink.Errors[0]));
    QVERIFY(fOpened.isEmpty());
    // The failure leaves the wizard on screen, yet it counts as done, so Finish stays disabled and
    // this form cannot try again.
    QVERIFY(form.isVisible());
    QVERIFY(form.Done());
    form.UpdateNow();
    QVERIFY(!form.button(QWizard::FinishButton)->isEnabled());
}

QTEST_MAIN(TestReportForm)
#include "test_reportform.moc"
