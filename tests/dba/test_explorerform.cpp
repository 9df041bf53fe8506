// The explorer window offscreen: the tree of a registered Chinook database
// after opening it, sorting and the name and kind filters, the context menu
// with disabled verbs, and file drops.
#include "components/bksqlite3db.h"
#include "db/dbnode.h"
#include "db/foldernodes.h"
#include "db/nodeservices.h"
#include "dba/explorerform.h"
#include "dba/explorerframe.h"
#include "dba/nodedialogs.h"
#include "lib/configuration.h"
#include "lib/messages.h"
#include "support/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressDialog>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <memory>

namespace {

// The register dialog answers OK with what it was preset with.
class TRegisterDialogs : public TUnavailableNodeDialogs {
public:
    // Notes the type as a number, the path and the alias, separated by spaces, and returns false
    // without touching the values. A test can thus read what the caller had filled in before
    // asking.
    bool ShowDatabaseDialog(TSqliteDBDialogType type, TBkSqlite3DB*, TEdtDbValues& values) override {
        Calls << QStringLiteral("%1 %2 %3").arg(type).arg(values.DatabaseName, values.DBAlias);
        return false;
    }
    QStringList Calls;
};

} // namespace

// Each test gets its own home folder, configuration, message sink and window from init(). The
// helpers reach the tree through the window, so they work only while fForm exists.
class TestExplorerForm : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void chinookTreeAfterOpen();
    void nameFilterKeepsMatches();
    void kindFilterSurvivesRetranslation();
    void contextMenuShowsDisabledVerbs();
    void dropsOneFileOnly();
    void commandsNeedAVisibleWindow();
    void keysOpenAndCheckBoxesCount();
    void tenThousandTablesShowEveryTableIndexAndColumn();
    void readingProgressCanBeCancelled();
    void screenshotWithChinookOpen();

private:
    TTreeNode* DbNode(const QString& alias);
    // Null when no child fits, and null for a null node, so that calls can be nested.
    TTreeNode* Child(TTreeNode* node, const QString& caption);
    QStringList VisibleChildren(TTreeNode* node);
    void Focus(TTreeNode* node);

    // Members are destroyed from the last to the first, so even without cleanup() the window would
    // go before the dialogs, sink, configuration and folder declared above it.
    std::unique_ptr<QTemporaryDir> fHome;
    std::unique_ptr<TConfigurationScope> fConfig;
    std::unique_ptr<testsupport::TRecordingSink> fSink;
    std::unique_ptr<TRegisterDialogs> fDialogs;
    std::unique_ptr<TExplorerForm> fForm;
    QString fShop;
    // Empty when the Chinook script is not available; the tests that need the database check this
    // first.
    QString fChinook;
};

void TestExplorerForm::init() {
    fHome = std::make_unique<QTemporaryDir>();
    // Set before the configuration scope is created, so that settings are looked up in the
    // temporary folder and not in the user's own. The variable stays set after the test, and the
    // next init() replaces it.
    qputenv("XDG_CONFIG_HOME", fHome->path().toUtf8());
    fConfig = std::make_unique<TConfigurationScope>();
    fSink = std::make_unique<testsupport::TRecordingSink>();
    fDialogs = std::make_unique<TRegisterDialogs>();
    // Passes a bare pointer: fDialogs keeps the ownership, and cleanup() has to withdraw the
    // pointer before deleting the object.
    SetNodeDialogs(fDialogs.get());

    fShop = fHome->path() + QStringLiteral("/shop.db3");
    // AUTOINCREMENT makes SQLite add its own table sqlite_sequence, which the kind filter test
    // relies on. The names mix upper and lower case for the sorting and name filter tests.
    QVERIFY(testsupport::RunShellOk(fShop, "CREATE TABLE ORDERS(id INTEGER PRIMARY KEY AUTOINCREMENT);"
                                           "CREATE TABLE border_items(id);CREATE TABLE CUSTOMERS(id);"
                                           "INSERT INTO ORDERS VALUES(NULL);"));
    // Databases are entered before the window is built, and their order here is the order in the
    // tree: Shop, then Chinook.
    TDBItem* shop = Configuration()->Databases()->Add();
    shop->SetDatabaseName(fShop);
    shop->SetDbAlias(QStringLiteral("Shop"));

    // All tests share this object, so a path from the previous test, whose folder is deleted, must
    // not survive.
    fChinook.clear();
    if (!testsupport::Fixture(QStringLiteral("Chinook_Sqlite.sql")).isEmpty()) {
        fChinook = testsupport::BuildChinook(fHome->path());
        QVERIFY(!fChinook.isEmpty());
        TDBItem* item = Configuration()->Databases()->Add();
        item->SetDatabaseName(fChinook);
        item->SetDbAlias(QStringLiteral("Chinook"));
    }
    fForm = std::make_unique<TExplorerForm>();
    fForm->resize(240, 600);
    fForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(fForm.get()));
}

// The window goes first, while the dialogs, the sink and the configuration it may use still exist.
// The folder goes last, after everything that could have a file open in it.
void TestExplorerForm::cleanup() {
    fForm.reset();
    SetNodeDialogs(nullptr);
    fDialogs.reset();
    fSink.reset();
    fConfig.reset();
    fHome.reset();
}

// Compares only the beginning of the caption, because folders carry a count: "Tables" finds
// "Tables(10002)". The first match wins, so a name that also begins an earlier sibling's name
// would give that sibling.
TTreeNode* TestExplorerForm::Child(TTreeNode* node, const QString& caption) {
    for (int i = 0; node && i < node->ChildCount(); ++i)
        if (node->Child(i)->Data()->GetCaption(0).startsWith(caption)) return node->Child(i);
    return nullptr;
}

TTreeNode* TestExplorerForm::DbNode(const QString& alias) {
    return Child(fForm->DbExplorer()->Core().RootNode(), alias);
}

// The captions of the children that the view shows.
QStringList TestExplorerForm::VisibleChildren(TTreeNode* node) {
    // Hidden rows are a matter of the view, while the model keeps them all. The filter's effect is
    // therefore read by asking the view about every row of the model. It makes no difference
    // whether the parent is expanded.
    QStringList list;
    TExplorerTreeModel* model = fForm->DbExplorer()->Model();
    QTreeView* view = fForm->DbExplorer()->vstExplorer();
    const QModelIndex parent = model->IndexOf(node);
    for (int row = 0; row < model->rowCount(parent); ++row)
        if (!view->isRowHidden(row, parent))
            list << model->index(row, 0, parent).data(Qt::DisplayRole).toString();
    return list;
}

// What a click does: the node is on screen, its parents expanded.
void TestExplorerForm::Focus(TTreeNode* node) {
    QTreeView* view = fForm->DbExplorer()->vstExplorer();
    // Climbs from the parent upwards and stops short of the root, the one node without a parent,
    // which is not expanded here.
    for (TTreeNode* p = node->Parent(); p && p->Parent(); p = p->Parent())
        view->expand(fForm->DbExplorer()->Model()->IndexOf(p));
    // Makes the node both current and the only selected one. The commands of the window act on
    // this node, which is why the tests call Focus() before OpenDb() or CloseDb().
    view->selectionModel()->setCurrentIndex(fForm->DbExplorer()->Model()->IndexOf(node),
                                            QItemSelectionModel::ClearAndSelect);
}

void TestExplorerForm::chinookTreeAfterOpen() {
    if (fChinook.isEmpty()) QMISSING_FIXTURE("Chinook_Sqlite.sql");
    TTreeNode* root = fForm->DbExplorer()->Core().RootNode();
    QCOMPARE(root->Data()->GetCaption(0), QStringLiteral("Databases"));
    QCOMPARE(VisibleChildren(root), QStringList({"Shop", "Chinook"}));
    TTreeNode* chinook = DbNode(QStringLiteral("Chinook"));
    Focus(chinook);
    // A registered database that is not open can be opened but not closed, and does not yet count
    // as the current one.
    QVERIFY(fForm->CanOpenDb());
    QVERIFY(!fForm->CanCloseDb());
    QCOMPARE(fForm->CurrentDatabase(), nullptr);
    fForm->OpenDb();
    // Opening must not report anything; if it does, the collected messages become the text of the
    // failure.
    QVERIFY2(fSink->Said.isEmpty(), qPrintable(fSink->Said.join('\n')));
    QVERIFY(fForm->CurrentDatabase() != nullptr);
    QVERIFY(fForm->CanCloseDb());

    TTreeNode* tables = Child(chinook, QStringLiteral("Tables"));
    QVERIFY(tables);
    const QStringList names = VisibleChildren(tables);
    // Only the first eleven names are compared, so entries sorted behind Chinook's own tables do
    // not matter.
    QCOMPARE(names.mid(0, 11),
             QStringList({"Album", "Artist", "Customer", "Employee", "Genre", "Invoice", "InvoiceLine",
                          "MediaType", "Playlist", "PlaylistTrack", "Track"}));
    QVERIFY(VisibleChildren(chinook).size() >= 5);
    // Folders are expanded through the view, and the tree follows.
    QTreeView* view = fForm->DbExplorer()->vstExplorer();
    // Expanding happens in the view, but the node keeps a flag of its own, and the two must agree.
    view->expand(fForm->DbExplorer()->Model()->IndexOf(tables));
    QVERIFY(tables->Expanded());
    // Images come with the rows.
    const QModelIndex album = fForm->DbExplorer()->Model()->IndexOf(Child(tables, QStringLiteral("Album")));
    QVERIFY(!album.data(Qt::DecorationRole).value<QIcon>().isNull());
}

void TestExplorerForm::nameFilterKeepsMatches() {
    TTreeNode* shop = DbNode(QStringLiteral("Shop"));
    Focus(shop);
    fForm->OpenDb();
    TTreeNode* tables = Child(shop, QStringLiteral("Tables"));
    QVERIFY(tables);
    // Sorting ignores case: by character code the capitals of CUSTOMERS and ORDERS would come
    // before the small b.
    QCOMPARE(VisibleChildren(tables).mid(0, 3), QStringList({"border_items", "CUSTOMERS", "ORDERS"}));

    // The leading blank and the case must not count. "ord" is found in b-ord-er_items and in
    // ORDERS, but not in CUSTOMERS. The keys arrive one by one, so the filter also sees the
    // shorter texts on the way.
    QTest::keyClicks(fForm->edtFilter(), QStringLiteral(" ord"));
    QCOMPARE(VisibleChildren(tables), QStringList({"border_items", "ORDERS"}));
    // The first match has the focus, in the view as well.
    QCOMPARE(fForm->GetCurrNodeObject()->GetCaption(0), QStringLiteral("border_items"));
    // Before typing the focus was on Shop. The window's node and the view's current index are
    // checked separately, since they could drift apart.
    QCOMPARE(fForm->DbExplorer()->vstExplorer()->currentIndex().data().toString(),
             QStringLiteral("border_items"));
    // The folders' captions do not contain the text themselves, yet hiding them would hide the
    // matches too.
    QVERIFY2(VisibleChildren(shop).size() >= 2, "folders stay");

    // Clearing the text brings back the rows in their sorted order.
    fForm->edtFilter()->clear();
    QCOMPARE(VisibleChildren(tables).mid(0, 3), QStringList({"border_items", "CUSTOMERS", "ORDERS"}));
}

void TestExplorerForm::kindFilterSurvivesRetranslation() {
    TTreeNode* shop = DbNode(QStringLiteral("Shop"));
    Focus(shop);
    fForm->OpenDb();
    TTreeNode* tables = Child(shop, QStringLiteral("Tables"));
    // Proves that the table is there at first; otherwise its absence after filtering would say
    // nothing.
    QVERIFY(VisibleChildren(tables).contains(QStringLiteral("sqlite_sequence")));
    // The second entry hides SQLite's own tables and keeps the user's.
    fForm->cbbFilter()->setCurrentIndex(1);
    QVERIFY(!VisibleChildren(tables).contains(QStringLiteral("sqlite_sequence")));

    // Goes to another language and back, so the captions end as they began and the rest can be
    // compared directly.
    UseLanguage(QStringLiteral("zh"));
    fForm->Retranslate();
    UseLanguage(QStringLiteral("en"));
    fForm->Retranslate();
    // Translating the entries anew must neither lose the choice nor add the entries a second time:
    // still index 1, still four of them.
    QCOMPARE(fForm->cbbFilter()->currentIndex(), 1);
    QCOMPARE(fForm->cbbFilter()->count(), 4);
    // The filter itself has to be in force as well, not only the right entry shown in the box.
    QVERIFY(!VisibleChildren(tables).contains(QStringLiteral("sqlite_sequence")));
    QCOMPARE(VisibleChildren(tables), QStringList({"border_items", "CUSTOMERS", "ORDERS"}));
}

void TestExplorerForm::contextMenuShowsDisabledVerbs() {
    TTreeNode* shop = DbNode(QStringLiteral("Shop"));
    Focus(shop);
    fForm->RebuildContextMenu();
    QMap<QString, bool> enabled;
    // The texts are compared with their ampersands, the mnemonic marks, so changing a shortcut
    // letter changes the key in this map.
    for (QAction* action : fForm->pbDatabase()->actions())
        if (!action->isSeparator()) enabled[action->text()] = action->isEnabled();
    QVERIFY(enabled.contains(QStringLiteral("&Open Database")));
    QVERIFY(enabled.value(QStringLiteral("&Open Database")));
    // Needed before the next check: value() answers false for a missing key too, so an absent verb
    // would pass as a disabled one.
    QVERIFY(enabled.contains(QStringLiteral("&Close Database")));
    QVERIFY(!enabled.value(QStringLiteral("&Close Database")));

    // A folder shows its own verbs only; the menu is rebuilt each time.
    fForm->OpenDb();
    TTreeNode* tables = Child(shop, QStringLiteral("Tables"));
    Focus(tables);
    fForm->RebuildContextMenu();
    QStringList texts;
    for (QAction* action : fForm->pbDatabase()->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    // Compares the whole menu with the node's verbs, in order, with "-" standing for a separator
    // in both lists.
    QCOMPARE(texts, tables->Data()->GetVerbs());
    QVERIFY(!texts.contains(QStringLiteral("&Close Database")));

    // Running a verb from the menu reaches the node.
    Focus(shop);
    fForm->RebuildContextMenu();
    for (QAction* action : fForm->pbDatabase()->actions())
        if (action->text() == QStringLiteral("&Close Database")) action->trigger();
    QVERIFY(!static_cast<TDBNode*>(shop->Data())->Connected());
}

void TestExplorerForm::dropsOneFileOnly() {
    QTreeView* view = fForm->DbExplorer()->vstExplorer();
    // Sends the event to the viewport, where a scroll area such as QTreeView receives its drag
    // events. An accepted event may still carry IgnoreAction, so both have to be right for a yes.
    auto dragEnter = [&](const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent event(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data,
                              Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &event);
        return event.isAccepted() && event.dropAction() != Qt::IgnoreAction;
    };
    // No such file is created; the test is only about the path that travels with the drop.
    const QUrl one = QUrl::fromLocalFile(fHome->path() + QStringLiteral("/data/shop.db3"));
    const QUrl two = QUrl::fromLocalFile(fHome->path() + QStringLiteral("/other.db3"));
    QVERIFY(!dragEnter({one, two}));
    QVERIFY(dragEnter({one}));

    QMimeData data;
    data.setUrls({one});
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &drop);
    // Keeps the event loop running until the call arrives, so the dialog may also be asked for
    // after the drop event has returned.
    QTRY_COMPARE(fDialogs->Calls.size(), 1);
    // The path is handed on unchanged, and the alias is the file name without folder and
    // extension: /data/shop.db3 becomes shop.
    QCOMPARE(
        fDialogs->Calls.first(),
        QStringLiteral("%1 %2 shop").arg(sdtRegister).arg(fHome->path() + QStringLiteral("/data/shop.db3")));
}

void TestExplorerForm::commandsNeedAVisibleWindow() {
    Focus(DbNode(QStringLiteral("Shop")));
    QVERIFY(fForm->CanOpenDb());
    QVERIFY(fForm->CanUnregisterDb());
    // The focused node stays the same, so the changed answers come from the window being hidden.
    fForm->hide();
    QVERIFY(!fForm->CanOpenDb());
    QVERIFY(!fForm->CanUnregisterDb());
}

void TestExplorerForm::keysOpenAndCheckBoxesCount() {
    TTreeNode* shop = DbNode(QStringLiteral("Shop"));
    Focus(shop);
    QTreeView* view = fForm->DbExplorer()->vstExplorer();
    // Key presses are meant for the tree, which should therefore have the keyboard focus as it
    // would for a user.
    view->setFocus();
    // Enter opens a closed database node.
    QTest::keyClick(view, Qt::Key_Return);
    QVERIFY(static_cast<TDBNode*>(shop->Data())->Connected());
    QVERIFY2(fSink->Said.isEmpty(), qPrintable(fSink->Said.join('\n')));
    // Delete on a database node asks nothing of the user and deletes nothing.
    QTest::keyClick(view, Qt::Key_Delete);
    QVERIFY(DbNode(QStringLiteral("Shop")));

    // The tool windows' check boxes: checked nodes are counted and forgotten
    // with their node.
    TExplorerTreeModel* model = fForm->DbExplorer()->Model();
    // Switched on for this window's model only; the next test builds a new window.
    model->SetCheckBoxes(true);
    TTreeNode* tables = Child(shop, QStringLiteral("Tables"));
    // An index holds only as long as the rows beneath it do. It is not used any more after
    // CloseDb() below.
    const QModelIndex orders = model->IndexOf(Child(tables, QStringLiteral("ORDERS")));
    QCOMPARE(orders.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QVERIFY(model->setData(orders, Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(model->CheckedCount(), 1);
    QCOMPARE(orders.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    Focus(shop);
    // Closing takes the table nodes away. A count still at 1 afterwards would mean that the model
    // remembers a node that no longer exists.
    fForm->CloseDb();
    QCOMPARE(model->CheckedCount(), 0);
}

// A generated schema of 10,000 tables (every second one with an index):
// the window shows each table with its columns, the key column marked, and
// each index.
void TestExplorerForm::tenThousandTablesShowEveryTableIndexAndColumn() {
    constexpr int kTables = 10000;
    const QString file = fHome->path() + QStringLiteral("/many.db");
    // One transaction around the whole script; otherwise SQLite would commit each of the roughly
    // 15,000 statements separately, which takes far longer.
    QString script = QStringLiteral("BEGIN;");
    for (int i = 0; i < kTables; ++i) {
        script += QStringLiteral("CREATE TABLE t%1(id INTEGER PRIMARY KEY, name TEXT, value REAL);").arg(i);
        // Both places of %1 take the same number, so i4 is the index on t4. Even numbers only,
        // which makes 5,000 indices.
        if (i % 2 == 0) script += QStringLiteral("CREATE INDEX i%1 ON t%1(name);").arg(i);
    }
    script += QStringLiteral("CREATE VIEW v AS SELECT id FROM t0;"
                             "CREATE TRIGGER r AFTER INSERT ON t1 BEGIN SELECT 1; END; COMMIT;");
    QVERIFY(testsupport::RunShellOk(file, script));
    // The window is closed and built again around the new entry, so that it starts with the
    // database already in the configuration.
    fForm.reset();
    TDBItem* item = Configuration()->Databases()->Add();
    item->SetDatabaseName(file);
    item->SetDbAlias(QStringLiteral("Many"));
    fForm = std::make_unique<TExplorerForm>();
    fForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(fForm.get()));

    TTreeNode* many = DbNode(QStringLiteral("Many"));
    QVERIFY(many);
    Focus(many);
    fForm->OpenDb();
    QVERIFY2(fSink->Said.isEmpty(), qPrintable(fSink->Said.join('\n')));

    // Read through the model, as the view shows it.
    TExplorerTreeModel* model = fForm->DbExplorer()->Model();
    const QModelIndex tables = model->IndexOf(Child(many, QStringLiteral("Tables")));
    QVERIFY(tables.isValid());
    // The caption counts two entries more than were generated: "Tables(10002)". Names beginning
    // with sqlite_ are passed over in the loop, and every other row must have exactly the three
    // columns.
    QCOMPARE(tables.data(Qt::DisplayRole).toString(), QStringLiteral("Tables(%1)").arg(kTables + 2));
    QSet<QString> seen;
    for (int row = 0; row < model->rowCount(tables); ++row) {
        const QModelIndex table = model->index(row, 0, tables);
        const QString name = table.data(Qt::DisplayRole).toString();
        if (name.startsWith(QLatin1String("sqlite_"))) continue;
        seen.insert(name);
        QStringList columns;
        // The columns are read without expanding the table in the view, so the model has to supply
        // them by itself.
        for (int c = 0; c < model->rowCount(table); ++c)
            columns << model->index(c, 0, table).data(Qt::DisplayRole).toString();
        QCOMPARE(columns, QStringList({"id", "name", "value"}));
        // The first column is id, the primary key. The cast gives null if the row is not a field
        // node, hence the check before IsPK().
        auto* id = dynamic_cast<TFieldNode*>(model->NodeOf(model->index(0, 0, table))->Data());
        QVERIFY(id && id->IsPK());
    }
    // Together with the loop below this makes the set exactly t0 to t9999: the size rules out
    // strangers, the lookups rule out gaps.
    QCOMPARE(seen.size(), kTables);
    for (int i = 0; i < kTables; ++i)
        QVERIFY2(seen.contains(QStringLiteral("t%1").arg(i)), qPrintable(QString::number(i)));

    const QModelIndex indices = model->IndexOf(Child(many, QStringLiteral("Indices")));
    QSet<QString> indexNames;
    for (int row = 0; row < model->rowCount(indices); ++row)
        indexNames.insert(model->index(row, 0, indices).data(Qt::DisplayRole).toString());
    QCOMPARE(indexNames.size(), kTables / 2);
    for (int i = 0; i < kTables; i += 2)
        QVERIFY(indexNames.contains(QStringLiteral("i%1").arg(i)));
    QCOMPARE(model->IndexOf(Child(many, QStringLiteral("Views"))).data(Qt::DisplayRole).toString(),
             QStringLiteral("Views(1)"));
    QCOMPARE(model->IndexOf(Child(many, QStringLiteral("Triggers"))).data(Qt::DisplayRole).toString(),
             QStringLiteral("Triggers(1)"));
    // The view scrolls through the opened folder.
    QTreeView* view = fForm->DbExplorer()->vstExplorer();
    view->expand(tables);
    // Nothing is compared after this. The wait gives the view time to lay out and paint the far
    // end of the opened folder.
    view->scrollToBottom();
    QTest::qWait(50);
}

// The windows' progress of a long reading: modal, and Cancel ends it.
void TestExplorerForm::readingProgressCanBeCancelled() {
    // The real dialogs, used directly here and not through SetNodeDialogs(), so the recording ones
    // stay installed for the window.
    TWindowNodeDialogs dialogs;
    std::unique_ptr<IReadProgress> progress = dialogs.StartReadProgress(QStringLiteral("Reading"));
    // True means go on reading; the first argument is the position and the second the total.
    QVERIFY(progress->Step(1, 10));
    QProgressDialog* window = nullptr;
    // The progress object does not hand out its window, so it is looked up among the application's
    // top-level widgets.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QProgressDialog*>(widget)) window = dialog;
    QVERIFY(window);
    QCOMPARE(window->labelText(), QStringLiteral("Reading"));
    QCOMPARE(window->windowModality(), Qt::ApplicationModal);
    QCOMPARE(window->value(), 1);
    window->cancel();
    // Cancelling is learned from the next Step(), whose false tells the reader to stop.
    QVERIFY(!progress->Step(2, 10));
}

// Not a check: with CORVALE_SCREENSHOT set to a PNG path (and a real
// display, such as xvfb-run), leaves a picture of the window with Chinook
// open for a person to look at.
void TestExplorerForm::screenshotWithChinookOpen() {
    const QString path = qEnvironmentVariable("CORVALE_SCREENSHOT");
    if (path.isEmpty()) QSKIP("CORVALE_SCREENSHOT is not set");
    if (fChinook.isEmpty()) QMISSING_FIXTURE("Chinook_Sqlite.sql");
    TTreeNode* chinook = DbNode(QStringLiteral("Chinook"));
    Focus(chinook);
    fForm->OpenDb();
    QTreeView* view = fForm->DbExplorer()->vstExplorer();
    view->expand(fForm->DbExplorer()->Model()->IndexOf(chinook));
    // Parents are expanded before their children, and the focus is set last so that Album is the
    // selected row in the picture.
    view->expand(fForm->DbExplorer()->Model()->IndexOf(Child(chinook, QStringLiteral("Tables"))));
    view->expand(fForm->DbExplorer()->Model()->IndexOf(Child(chinook, QStringLiteral("Indices"))));
    Focus(Child(Child(chinook, QStringLiteral("Tables")), QStringLiteral("Album")));
    fForm->resize(260, 720);
    // Time for the resized window to be laid out and painted before it is grabbed.
    QTest::qWait(300);
    QVERIFY(fForm->grab().save(path));
}

QTEST_MAIN(TestExplorerForm)
#include "test_explorerform.moc"
