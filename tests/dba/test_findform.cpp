// The find-in-database window offscreen: when Search is possible, what a
// search shows (objects found by their own text, triggers found by their
// body, temporary and attached objects), texts that would break SQL, and the
// window's answer to databases closing.
#include "dba/findform.h"

#include "db/dbnode.h"
#include "dba/dblistframe.h"
#include "dba/explorerframe.h"
#include "dbtoolfixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <memory>

using testsupport::RunShellOk;

namespace {

// The captions of the visible object nodes (folders left out), in tree order.
QStringList VisibleObjects(TExplorerFrame* frame) {
    // Nodes without an object and nodes in the nsNodes state are skipped, so the result holds only
    // the names a user would see as hits.
    QStringList list;
    TNodeTree* tree = frame->Tree();
    tree->IterateNodes([&](TTreeNode* node) {
        TNodeObject* object = node->Data();
        if (object && tree->IsEffectivelyVisible(node) && !object->GetNodeStates().Contains(nsNodes))
            list << object->GetCaption(0);
        return true;
    });
    return list;
}

} // namespace

class TestFindForm : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs init() and cleanup() around each test function and around each data row, so no
    // search sees what an earlier one left behind.
    void init();
    void cleanup();

    void searchNeedsTextAndAKind();
    void searchShows_data();
    void searchShows();
    void closingTheDatabaseClosesTheWindow();
    void screenshot();

private:
    std::unique_ptr<dbtooltest::TDbToolFixture> fFixture;
    TDBNode* fShop = nullptr;
    TDBNode* fOther = nullptr;
};

void TestFindForm::init() {
    fFixture = std::make_unique<dbtooltest::TDbToolFixture>();
    const QString shop = fFixture->Path("shop.db");
    // The schema gives each search something definite to hit: "total" occurs in a table, a view
    // and an index, stamp_marker only in the trigger's body, and the last table has a quote in its
    // name and a percent sign in its default.
    QVERIFY(
        RunShellOk(shop, QStringLiteral("CREATE TABLE orders(id INTEGER PRIMARY KEY, total REAL, note TEXT);"
                                        "CREATE TABLE audit(id INTEGER PRIMARY KEY, what TEXT);"
                                        "CREATE TABLE customers(id INTEGER PRIMARY KEY, name TEXT);"
                                        "CREATE VIEW big_orders AS SELECT * FROM orders WHERE total > 100;"
                                        "CREATE INDEX orders_total ON orders(total);"
                                        "CREATE TRIGGER order_log AFTER INSERT ON orders BEGIN "
                                        "INSERT INTO audit(what) VALUES ('stamp_marker'); END;"
                                        "CREATE TABLE \"it's\"(a TEXT DEFAULT 'it''s 100%');")));
    const QString aux = fFixture->Path("aux.db");
    QVERIFY(RunShellOk(aux, QStringLiteral("CREATE TABLE archived_orders(id, total);")));
    fShop = fFixture->RegisterAndOpen(shop, QStringLiteral("Shop"));
    QVERIFY(fShop && fShop->Connected());
    // The attached file and the temporary table belong to this connection alone. The shell could
    // not prepare them, because both vanish when the connection that made them ends.
    TBkSqlite3DB* db = fShop->GetNodeDatabase();
    db->AttachDb(aux, QStringLiteral("aux"));
    db->SQLite3_ExecSQL(QStringLiteral("CREATE TEMP TABLE scratch_orders(id, total)"));
    const QString other = fFixture->Path("other.db");
    QVERIFY(RunShellOk(other, QStringLiteral("CREATE TABLE orders(a);")));
    // A second open database gives the window a choice. Its own orders table must not turn up in
    // the searches, which run on Shop.
    fOther = fFixture->RegisterAndOpen(other, QStringLiteral("Other"));
    QVERIFY(fOther && fOther->Connected());
}

void TestFindForm::cleanup() {
    fFixture.reset();
}

void TestFindForm::searchNeedsTextAndAKind() {
    TFormFindDb form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Find in Database"));
    // The form gets no database from the test and must settle on Shop, although Other was opened
    // last.
    QCOMPARE(form.Database(), fShop->GetNodeDatabase());
    struct Case {
        QString text;
        int ticked; // bits: tables, views, triggers, indexes
        bool can;
    };
    // Blanks, tabs and line breaks count as no text, while " x " is enough. The ticks add up as 1,
    // 2, 4 and 8, so 15 ticks all four kinds and 4 ticks triggers alone.
    const QList<Case> cases{
        {QString(), 15, false},
        {QStringLiteral("   "), 15, false},
        {QStringLiteral("\t\n "), 15, false},
        {QStringLiteral(" x "), 15, true},
        {QStringLiteral("x"), 0, false},
        {QStringLiteral("x"), 4, true},
        {QStringLiteral("x"), 8, true},
    };
    // The order here must match the bits: box i is ticked when bit i is set, so 8 reaches
    // boxes[3], the indexes.
    QCheckBox* boxes[] = {form.chkTables(), form.chkViews(), form.chkTriggers(), form.chkIndexes()};
    for (const Case& c : cases) {
        form.edtSearch()->setText(c.text);
        for (int i = 0; i < 4; ++i)
            boxes[i]->setChecked(c.ticked & (1 << i));
        QCOMPARE(form.CanSearch(), c.can);
        // No events are processed between the change and this check, so the button has to follow
        // the text and the boxes at once.
        QCOMPARE(form.btnSearch()->isEnabled(), c.can);
    }
}

void TestFindForm::searchShows_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("ticked");
    QTest::addColumn<QStringList>("shown");
    // Tables whose own text matches, with the view built on them.
    QTest::newRow("tables and views")
        << "total" << 15
        << QStringList{"orders", "archived_orders", "scratch_orders", "big_orders", "orders_total"};
    // A trigger found by its body shows, with the table it belongs to.
    QTest::newRow("trigger body") << "STAMP_marker" << 4 << QStringList{"order_log"};
    QTest::newRow("temp only") << "scratch" << 1 << QStringList{"scratch_orders"};
    QTest::newRow("attached only") << "archived" << 1 << QStringList{"archived_orders"};
    // Quotes and wildcards are the engine's LIKE's business, never SQL.
    QTest::newRow("quote") << "it's" << 15 << QStringList{"it's"};
    // The percent sign matches any run of characters, so the view is found by its "total > 100"
    // along with the table that really holds "100%".
    QTest::newRow("percent") << "100%" << 15 << QStringList{"it's", "big_orders"};
    // An underscore matches any single character: the second one stands for the "o" in
    // orders_total.
    QTest::newRow("underscore") << "orders_t_tal" << 8 << QStringList{"orders_total"};
    QTest::newRow("nothing") << "no_such_text" << 15 << QStringList{};
}

void TestFindForm::searchShows() {
    QFETCH(QString, text);
    QFETCH(int, ticked);
    QFETCH(QStringList, shown);
    TFormFindDb form;
    QCheckBox* boxes[] = {form.chkTables(), form.chkViews(), form.chkTriggers(), form.chkIndexes()};
    for (int i = 0; i < 4; ++i)
        boxes[i]->setChecked(ticked & (1 << i));
    // The text is typed and Return pressed as a user would, so the search must start from the edit
    // field without the button or the action.
    QTest::keyClicks(form.edtSearch(), text);
    QTest::keyClick(form.edtSearch(), Qt::Key_Return);
    // Messages are checked before the tree, so a failing query reports its own text instead of
    // just a wrong list.
    QVERIFY2(fFixture->Sink().Said.isEmpty(), qPrintable(fFixture->Sink().Said.join(u'\n')));
    QStringList found = VisibleObjects(form.FindExplorer());
    // Both lists are sorted because the order of the tree is not part of this test.
    found.sort();
    shown.sort();
    QCOMPARE(found, shown);
    // The tree borrowed the connection and leaves it open.
    form.FindExplorer()->Tree()->Clear();
    QVERIFY(fShop->Connected());
}

void TestFindForm::closingTheDatabaseClosesTheWindow() {
    // The guarded pointer turns null when the window is deleted, which a plain pointer could not
    // show.
    QPointer<TFormFindDb> form = ShowFindDbForm();
    QCOMPARE(TFormFindDb::Newest(), form.data());
    form->edtSearch()->setText(QStringLiteral("orders"));
    // Searching first fills the tree with nodes of Shop, so the close below meets a window that is
    // in use.
    form->actSearch()->trigger();
    QVERIFY(!VisibleObjects(form->FindExplorer()).isEmpty());
    QCOMPARE(form->DbListFrame()->jcbDatabase()->count(), 2);
    // Closing the database that is not being searched only takes its entry out of the list.
    fOther->CloseDb();
    QCOMPARE(form->DbListFrame()->jcbDatabase()->count(), 1);
    QVERIFY(form->isVisible());
    fShop->CloseDb();
    // The window may be deleted later from the event loop, so the check keeps running events until
    // the pointer is null or time runs out.
    QTRY_VERIFY(form.isNull());
    QVERIFY(TFormFindDb::Newest() == nullptr);
}

void TestFindForm::screenshot() {
    // This makes a picture for people to look at and checks nothing; without the variable it is
    // skipped.
    const QString folder = qEnvironmentVariable("CORVALE_SCREENSHOTS");
    if (folder.isEmpty()) QSKIP("CORVALE_SCREENSHOTS names no folder");
    TFormFindDb form;
    form.show();
    QTest::keyClicks(form.edtSearch(), QStringLiteral("orders"));
    form.actSearch()->trigger();
    QTest::qWait(100);
    form.grab().save(folder + QStringLiteral("/find.png"));
}

// The class with Q_OBJECT is declared in this source file, so the generated moc code has to be
// included after it.
QTEST_MAIN(TestFindForm)
#include "test_findform.moc"
