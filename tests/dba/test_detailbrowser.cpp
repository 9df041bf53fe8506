// The master-detail browser on the Chinook database and on a small fixture:
// details follow their master's current row exactly as the shell answers,
// views are read-only, deleting nodes keeps or removes the levels, and the
// source dialogs enable Ok only for a usable choice. With CORVALE_SCREENSHOTS
// set to a folder a browser with two levels is saved there as PNG.
#include "components/bksqlite3db.h"
#include "components/dataset.h"
#include "db/attachednodes.h"
#include "db/dbnoderegistry.h"
#include "db/nodetree.h"
#include "dba/dataframe.h"
#include "dba/dblistframe.h"
#include "dba/detailbrowser.h"
#include "diagram/framedesigner.h"
#include "listednode.h"
#include "support/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <memory>

namespace {

// Reaches the dataset through the node's data source. The result is null when that source is no
// TDataSource, and the tests use it unchecked, so pass only nodes that AddMaster or AddDetail has
// really returned.
TSQLite3CustomDataset* DataSetOf(TMasterNode* node) {
    auto* source = qobject_cast<TDataSource*>(node->DataSource());
    return source ? source->DataSet() : nullptr;
}

// The values of one field over every row of the dataset, in order.
QStringList Column(TSQLite3CustomDataset* dataSet, const QString& field) {
    // Walking the rows moves the dataset's own cursor and leaves it at Eof. A caller that needs a
    // current row afterwards has to call First() again, as detailFollowsTheMastersRows does.
    QStringList values;
    for (dataSet->First(); !dataSet->Eof(); dataSet->Next())
        values << dataSet->FieldByName(field)->AsString();
    return values;
}

} // namespace

// Qt Test runs init() before and cleanup() after each of the other private slots, so every test
// starts with an empty folder and no databases left over from the test before.
class TestDetailBrowser : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void detailFollowsTheMastersRows();
    void detailLinkedTwiceMatchesBoth();
    void viewIsReadOnly();
    void deletingKeepsOrRemovesLevels();
    void droppedTableIsReportedAndAddsNothing();
    void masterDialogWithoutDatabase();
    void detailDialogLinksSameNames();
    void commandsFitTheToolBar();

private:
    // Returns a borrowed pointer; the object stays owned by fDbs until cleanup().
    TBkSqlite3DB* Open(const QString& path, const QString& alias);

    std::unique_ptr<QTemporaryDir> fDir;
    // Held by pointer, so the addresses given out by Open() stay valid when the vector grows.
    std::vector<std::unique_ptr<TBkSqlite3DB>> fDbs;
    // Each node was built with the raw pointer of a connection in fDbs, so the nodes have to go
    // before the connections.
    std::vector<std::unique_ptr<TListedNode>> fNodes;
};

void TestDetailBrowser::init() {
    fDir = std::make_unique<QTemporaryDir>();
}

// Takes things down against the order in which they were built: registry entries, nodes,
// connections, then the folder with the database files. The browsers are locals of the tests and
// are already gone by now.
void TestDetailBrowser::cleanup() {
    // The registry was given raw pointers, so each node is taken out of it while the node still
    // exists.
    for (auto& node : fNodes)
        DbNodeRegistry().Forget(node.get());
    fNodes.clear();
    fDbs.clear();
    fDir.reset();
}

// Connects to the file and registers a node for it under the alias, which is how the source
// dialogs come to list the database. The path has to be set before SetConnected(true).
TBkSqlite3DB* TestDetailBrowser::Open(const QString& path, const QString& alias) {
    auto db = std::make_unique<TBkSqlite3DB>();
    db->SetDatabase(path);
    db->SetConnected(true);
    fNodes.push_back(std::make_unique<TListedNode>(alias, db.get()));
    RegisterDbNode(fNodes.back().get());
    // Moving the unique_ptr does not move the object, so the pointer the node received two steps
    // earlier remains good.
    fDbs.push_back(std::move(db));
    return fDbs.back().get();
}

// A macro and not a function because QVERIFY returns from the function it stands in, which must be
// the test itself. It also leaves chinookPath in the test's scope, where the shell queries need
// it. The caller supplies the last semicolon.
#define OPEN_CHINOOK(var)                                                                                    \
    QREQUIRE_FIXTURE(script, "Chinook_Sqlite.sql");                                                          \
    const QString chinookPath = testsupport::BuildChinook(fDir->path());                                     \
    QVERIFY(!chinookPath.isEmpty());                                                                         \
    TBkSqlite3DB* var = Open(chinookPath, QStringLiteral("Chinook"))

void TestDetailBrowser::detailFollowsTheMastersRows() {
    OPEN_CHINOOK(db);
    TFormDetailBrowser browser;
    browser.show();
    // An empty browser offers only a new master, and once there is one the two commands swap: a
    // second master is refused and details become possible.
    QVERIFY(browser.actNewMaster()->isEnabled());
    QVERIFY(!browser.actNewDetail()->isEnabled());
    TMasterNode* master = browser.AddMaster(db, QStringLiteral("Customer"), false);
    QVERIFY(master);
    QVERIFY(!browser.actNewMaster()->isEnabled());
    QVERIFY(browser.actNewDetail()->isEnabled());
    // A link reads detail field, equals sign, master field. Here both sides have the same name;
    // deletingKeepsOrRemovesLevels has a pair that differs.
    TMasterNode* detail = browser.AddDetail(master, db, QStringLiteral("Invoice"), false,
                                            {QStringLiteral("CustomerId=CustomerId")});
    QVERIFY(detail);
    // Pages stand for levels and not for nodes: the master is on page 0, its details are tabs of
    // page 1. Asking for a level past the last one gives null.
    QCOMPARE(browser.PageCount(), 2);
    QCOMPARE(browser.GetPage(0)->pgcData()->tabText(0), QStringLiteral("Master:Customer"));
    QCOMPARE(browser.GetPage(1)->pgcData()->tabText(0), QStringLiteral("Detail:Invoice"));
    QVERIFY(!browser.GetPage(2));
    QVERIFY(!DataSetOf(master)->ReadOnly());

    const QString folder = qEnvironmentVariable("CORVALE_SCREENSHOTS");
    if (!folder.isEmpty()) {
        browser.resize(1000, 700);
        // Lets the new size take effect in the layout before the picture is taken.
        QApplication::processEvents();
        browser.grab().save(folder + "/detail-browser.png");
    }

    TSQLite3CustomDataset* customers = DataSetOf(master);
    TSQLite3CustomDataset* invoices = DataSetOf(detail);
    // The key values are collected first because the loop below needs the master's cursor for
    // itself. Column() leaves it at Eof, hence the First() that follows.
    const QStringList ids = Column(customers, QStringLiteral("CustomerId"));
    QCOMPARE(ids.size(), 59);
    customers->First();
    for (const QString& id : ids) {
        // Shows that the master is still on the expected row after the previous round has walked
        // through all of its details.
        QCOMPARE(customers->FieldByName(QStringLiteral("CustomerId"))->AsString(), id);
        // The shell prints one id per line in rowid order, so the joined list must agree in
        // content and in order. A customer without invoices would compare as two empty strings.
        const QString expected = testsupport::RunShell(
            chinookPath, "SELECT InvoiceId FROM Invoice WHERE CustomerId = " + id + " ORDER BY rowid;");
        QStringList shown;
        for (invoices->First(); !invoices->Eof(); invoices->Next())
            shown << invoices->FieldByName(QStringLiteral("InvoiceId"))->AsString();
        QCOMPARE(shown.join(u'\n'), expected);
        // Moving the master is all that is done to change the detail; the next round reads
        // whatever the detail then holds.
        customers->Next();
    }
}

// With two links a detail row must agree in both fields. For the master row (1, 'x') the rows
// 'one-x' and 'one-x again' qualify, while 'one-y' shares only a and 'two-x' only b. The row
// 'two-y' has no master and must not turn up under any of the three.
void TestDetailBrowser::detailLinkedTwiceMatchesBoth() {
    const QString path = fDir->path() + "/md.db";
    QVERIFY(testsupport::RunShellOk(path, "CREATE TABLE m(a, b);"
                                          "INSERT INTO m VALUES (1, 'x'), (1, 'y'), (2, 'x');"
                                          "CREATE TABLE d(a, b, v);"
                                          "INSERT INTO d VALUES (1, 'x', 'one-x'), (1, 'y', 'one-y'),"
                                          " (2, 'x', 'two-x'), (1, 'x', 'one-x again'), (2, 'y', 'two-y');"));
    TBkSqlite3DB* db = Open(path, QStringLiteral("md"));
    TFormDetailBrowser browser;
    TMasterNode* master = browser.AddMaster(db, QStringLiteral("m"), false);
    TMasterNode* detail = browser.AddDetail(master, db, QStringLiteral("d"), false,
                                            {QStringLiteral("a=a"), QStringLiteral("b=b")});
    QVERIFY(master && detail);
    TSQLite3CustomDataset* m = DataSetOf(master);
    TSQLite3CustomDataset* d = DataSetOf(detail);
    // One list for each row of m, in the order of insertion. Whole lists are compared, so an
    // extra, missing or misplaced detail row fails.
    const QStringList expected[] = {{"one-x", "one-x again"}, {"one-y"}, {"two-x"}};
    m->First();
    for (const QStringList& rows : expected) {
        QStringList shown;
        for (d->First(); !d->Eof(); d->Next())
            shown << d->FieldByName(QStringLiteral("v"))->AsString();
        QCOMPARE(shown, rows);
        m->Next();
    }
}

void TestDetailBrowser::viewIsReadOnly() {
    const QString path = fDir->path() + "/v.db";
    QVERIFY(testsupport::RunShellOk(path, "CREATE TABLE t(k, v); INSERT INTO t VALUES (1, 'a'), (2, 'b');"
                                          "CREATE VIEW tv AS SELECT k, v FROM t;"));
    TBkSqlite3DB* db = Open(path, QStringLiteral("v"));
    TFormDetailBrowser browser;
    // The last argument says that the name is a view; the tests with tables pass false.
    TMasterNode* master = browser.AddMaster(db, QStringLiteral("tv"), true);
    QVERIFY(master);
    QVERIFY(DataSetOf(master)->ReadOnly());
    QCOMPARE(DataSetOf(master)->RecordCount(), 2);
    // The view is linked to itself by k. The master stands on its first row, k = 1, so the detail
    // shows one of the view's two rows.
    TMasterNode* detail = browser.AddDetail(master, db, QStringLiteral("tv"), true, {QStringLiteral("k=k")});
    QVERIFY(detail);
    QVERIFY(DataSetOf(detail)->ReadOnly());
    QCOMPARE(DataSetOf(detail)->RecordCount(), 1);
}

void TestDetailBrowser::deletingKeepsOrRemovesLevels() {
    OPEN_CHINOOK(db);
    TFormDetailBrowser browser;
    browser.show();
    TMasterNode* master = browser.AddMaster(db, QStringLiteral("Customer"), false);
    TMasterNode* invoices = browser.AddDetail(master, db, QStringLiteral("Invoice"), false,
                                              {QStringLiteral("CustomerId=CustomerId")});
    TMasterNode* lines = browser.AddDetail(invoices, db, QStringLiteral("InvoiceLine"), false,
                                           {QStringLiteral("InvoiceId=InvoiceId")});
    // The names differ here, which shows the direction of a link: EmployeeId belongs to the detail
    // Employee, SupportRepId to the master Customer.
    TMasterNode* employees = browser.AddDetail(master, db, QStringLiteral("Employee"), false,
                                               {QStringLiteral("EmployeeId=SupportRepId")});
    QVERIFY(lines && employees);
    // Four nodes on three levels: Customer, then Invoice and Employee side by side, then
    // InvoiceLine below Invoice.
    QCOMPARE(browser.PageCount(), 3);
    QCOMPARE(browser.GetPage(1)->pgcData()->count(), 2);

    // One of two details of level 1 goes, with its own detail: level 1 keeps
    // the other tab, level 2 has none left and goes.
    browser.SelectNode(invoices);
    browser.actDelete()->trigger();
    QCOMPARE(browser.PageCount(), 2);
    QCOMPARE(browser.GetPage(1)->pgcData()->count(), 1);
    QCOMPARE(browser.GetPage(1)->pgcData()->tabText(0), QStringLiteral("Detail:Employee"));
    // The splitter holds one widget per level, so its count has to fall together with PageCount().
    QCOMPARE(browser.LevelSplitter()->count(), 2);

    // The master takes everything with it.
    browser.SelectNode(master);
    QVERIFY(!browser.actNewMaster()->isEnabled());
    browser.actDelete()->trigger();
    QCOMPARE(browser.PageCount(), 0);
    QCOMPARE(browser.LevelSplitter()->count(), 0);
    // The tree's root node stays when everything is deleted; only its children are gone.
    QCOMPARE(browser.Tree()->RootNode()->ChildCount(), 0);
    QVERIFY(browser.actNewMaster()->isEnabled());
    QVERIFY(!browser.actDelete()->isEnabled());
    // The emptied browser must be usable again, starting from level 0.
    QVERIFY(browser.AddMaster(db, QStringLiteral("Artist"), false));
    QCOMPARE(browser.PageCount(), 1);
}

void TestDetailBrowser::droppedTableIsReportedAndAddsNothing() {
    const QString path = fDir->path() + "/gone.db";
    QVERIFY(testsupport::RunShellOk(path, "CREATE TABLE m(a); CREATE TABLE d(a); INSERT INTO m VALUES (1);"));
    TBkSqlite3DB* db = Open(path, QStringLiteral("gone"));
    TFormDetailBrowser browser;
    TMasterNode* master = browser.AddMaster(db, QStringLiteral("m"), false);
    QVERIFY(master);
    // Dropped over the same connection after the master is open, so the failure first comes up
    // inside AddDetail.
    db->SQLite3_ExecSQL(QStringLiteral("DROP TABLE d"));
    // Created after the setup, so the exact count below covers AddDetail alone.
    testsupport::TRecordingSink sink;
    QVERIFY(!browser.AddDetail(master, db, QStringLiteral("d"), false, {QStringLiteral("a=a")}));
    QCOMPARE(sink.Errors.size(), 1);
    QVERIFY2(sink.Errors[0].contains("no such table"), qPrintable(sink.Errors[0]));
    // A failed AddDetail must leave neither a page nor a tree node behind.
    QCOMPARE(browser.PageCount(), 1);
    QCOMPARE(browser.Tree()->RootNode()->Child(0)->ChildCount(), 0);

    // A detail whose table goes while it is shown: the next master row says so.
    db->SQLite3_ExecSQL(QStringLiteral("CREATE TABLE d2(a); INSERT INTO m VALUES (2);"));
    // The master was opened when m had a single row. Reading it again brings in the second, which
    // Next() needs below to have somewhere to go.
    DataSetOf(master)->Refresh();
    QVERIFY(browser.AddDetail(master, db, QStringLiteral("d2"), false, {QStringLiteral("a=a")}));
    db->SQLite3_ExecSQL(QStringLiteral("DROP TABLE d2"));
    // Forgets the message about d, so that Errors[0] is one about d2.
    sink.Clear();
    DataSetOf(master)->First();
    DataSetOf(master)->Next();
    QVERIFY(!sink.Errors.isEmpty());
    QVERIFY2(sink.Errors[0].contains("no such table"), qPrintable(sink.Errors[0]));
    // The level stays in place although its rows can no longer be read.
    QCOMPARE(browser.PageCount(), 2);
}

void TestDetailBrowser::masterDialogWithoutDatabase() {
    {
        // Lives in its own block, so it is gone before a database is registered. The second form
        // is built after Open() and therefore finds one.
        TFormEditMaster form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Edit Master Datasource"));
        QCOMPARE(form.FrameTables()->FrameDbList()->jcbDatabase()->count(), 0);
        QCOMPARE(form.FrameTables()->cbbTables()->count(), 0);
        QVERIFY(!form.btnOk()->isEnabled());
    }
    const QString path = fDir->path() + "/tv.db";
    QVERIFY(testsupport::RunShellOk(path,
                                    "CREATE TABLE zeta(a); CREATE TABLE alpha(a);"
                                    "CREATE VIEW zv AS SELECT * FROM zeta; CREATE VIEW av AS SELECT 1;"));
    Open(path, QStringLiteral("tv"));
    TFormEditMaster form;
    QComboBox* tables = form.FrameTables()->cbbTables();
    QStringList entries;
    for (int i = 0; i < tables->count(); ++i)
        entries << tables->itemText(i);
    // Tables come before views, each group sorted by name; the script creates them in another
    // order on purpose of this check.
    QCOMPARE(entries, (QStringList{"alpha", "zeta", "av", "zv"}));
    // A filled list is not enough for Ok: nothing has been chosen yet.
    QVERIFY(!form.btnOk()->isEnabled());
    form.FrameTables()->SetSelectedTable(QStringLiteral("zv"));
    QVERIFY(form.btnOk()->isEnabled());
    QVERIFY(form.FrameTables()->IsView());
    form.FrameTables()->SetSelectedTable(QStringLiteral("zeta"));
    QVERIFY(!form.FrameTables()->IsView());
}

void TestDetailBrowser::detailDialogLinksSameNames() {
    OPEN_CHINOOK(db);
    TFormEditDetail form;
    // The master is given from outside, so its frame only displays the choice and is disabled.
    form.SetMaster(db, QStringLiteral("Customer"));
    QVERIFY(!form.FrameMaster()->isEnabled());
    QCOMPARE(form.FrameMaster()->SelectedTable(), QStringLiteral("Customer"));
    QVERIFY(!form.btnOk()->isEnabled());
    form.FrameDetail()->SetSelectedTable(QStringLiteral("Invoice"));
    // Choosing the detail table links the fields whose names occur on both sides. Customer and
    // Invoice share CustomerId and nothing else, since the address fields of Invoice are named
    // differently.
    QCOMPARE(form.Mappings(), QStringList{QStringLiteral("CustomerId=CustomerId")});
    QVERIFY(form.btnOk()->isEnabled());
    const QString folder = qEnvironmentVariable("CORVALE_SCREENSHOTS");
    if (!folder.isEmpty()) {
        form.show();
        QApplication::processEvents();
        form.grab().save(folder + "/detail-datasource.png");
    }
    // Another detail replaces the first one and its links.
    form.FrameDetail()->SetSelectedTable(QStringLiteral("Employee"));
    // Employee has no CustomerId, so a link left over from Invoice would show up here. It shares
    // several other names with Customer, of which Address is taken as the sample.
    QVERIFY(form.Mappings().contains(QStringLiteral("Address=Address")));
    QVERIFY(!form.Mappings().contains(QStringLiteral("CustomerId=CustomerId")));
    QVERIFY(form.FrameMapping()->HasLink());
}

// The four commands have their own buttons at the window's first size, none
// of them hidden in the tool bar's overflow menu.
void TestDetailBrowser::commandsFitTheToolBar() {
    TFormDetailBrowser browser;
    browser.show();
    // Visibility and geometry mean something only after the window has been laid out and shown.
    QVERIFY(QTest::qWaitForWindowExposed(&browser));
    // Found by its object name, so renaming the tool bar in the browser breaks this test.
    auto* toolBar = browser.findChild<QToolBar*>(QStringLiteral("tlbBrowser"));
    QVERIFY(toolBar);
    for (QAction* action :
         {browser.actNewMaster(), browser.actNewDetail(), browser.actDelete(), browser.actHelp()}) {
        QWidget* button = toolBar->widgetForAction(action);
        // A button that does not fit is hidden by the tool bar, which makes isVisible() tell the
        // two cases apart.
        QVERIFY2(button && button->isVisible(), qPrintable(action->text()));
        // The button's geometry is in the coordinates of its parent, the same ones that rect()
        // uses, so no mapping is needed.
        QVERIFY(toolBar->rect().contains(button->geometry()));
        QCOMPARE(button->toolTip(), action->text());
    }
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestDetailBrowser)
#include "test_detailbrowser.moc"
