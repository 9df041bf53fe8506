// The query builder window offscreen on a Chinook copy that the sqlcipher
// shell builds: tables dropped from the object tree, fields ticked on the
// designer, links drawn with the mouse, the column grid's menus, the SQL
// generated, checked by Syntaxer and run, its rows compared with a query
// written by hand and run by the shell. Also the window's own commands, a run
// stopped while it fetches a cross product, and the hand-off from and back
// to the SQL editor window.
#include "components/bksqlite3db.h"
#include "components/datasetmodel.h"
#include "components/sqlitedatasets.h"
#include "components/sqlitemonitor.h"
#include "db/dbnoderegistry.h"
#include "db/nodetree.h"
#include "dba/explorerframe.h"
#include "dba/qrybuilderform.h"
#include "dba/queryform.h"
#include "diagram/qrybuilderengine.h"
#include "editor/sqleditorframe.h"
#include "ui/editorutils.h"
#include "ui/translate.h"

#include "listednode.h"
#include "support/modaldialog.h"
#include "support/testsupport.h"

#include <Qsci/qsciscintilla.h>

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QSet>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <memory>

using testsupport::OnModalDialog;
using testsupport::RunShell;
using testsupport::TRecordingSink;

namespace {

// Rows as "a|b|c" texts, the shell's list mode.
QStringList ModelRows(const QAbstractItemModel* model) {
    // Every cell goes through toString(), so a NULL becomes an empty text, which is also what the
    // shell prints for it in list mode. Only the rows the model reports at the moment of the call
    // are read.
    QStringList rows;
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells << model->data(model->index(r, c)).toString();
        rows << cells.join(u'|');
    }
    return rows;
}

// Equal rows, numbers compared with a tolerance (the shell prints 15 digits).
bool SameRow(const QString& a, const QString& b) {
    // A text that contains the separator itself is cut in more pieces on both sides, so equal rows
    // still match. Different cell counts end the comparison before an index can run past the
    // shorter list.
    const QStringList x = a.split(u'|'), y = b.split(u'|');
    if (x.size() != y.size()) return false;
    for (int i = 0; i < x.size(); ++i) {
        if (x[i] == y[i]) continue;
        bool okX = false, okY = false;
        const double dx = x[i].toDouble(&okX), dy = y[i].toDouble(&okY);
        // The tolerance is relative above 1 and absolute below it. For 523.06 it is about 5.2e-7,
        // so 523.0600000000003 still matches; for 0.5 it is 1e-9, because std::max keeps the
        // factor at 1.
        if (!okX || !okY || std::abs(dx - dy) > 1e-9 * std::max(1.0, std::abs(dx))) return false;
    }
    return true;
}

// The lists come by value, so sorting leaves the caller's order alone. Pass true for sort where
// the statement leaves rows unordered or tied. The sort goes by the row's text, before the
// tolerance of SameRow is applied.
bool SameRows(QStringList a, QStringList b, bool sort) {
    if (sort) {
        a.sort();
        b.sort();
    }
    // Has to come before the loop, which indexes b with a's positions.
    if (a.size() != b.size()) return false;
    for (int i = 0; i < a.size(); ++i)
        if (!SameRow(a[i], b[i])) {
            qWarning() << "row" << i << a[i] << "differs from" << b[i];
            return false;
        }
    return true;
}

// Syntaxer's error count for the text.
int SyntaxErrors(const QString& sql) {
    // Called before the function pointers below are fetched and used. The UTF-8 text stays in a
    // local, since constData() points into it for the length of the check.
    LoadSyntaxerLibrary();
    const QByteArray text = sql.toUtf8();
    // Starts at -1, so a check that never writes its count cannot pass for a text with 0 errors:
    // Generate() compares the result with 0.
    int errorCount = -1, parenCount = 0, scopeCount = 0;
    SyntaxErrorInfo* errors = nullptr;
    ParenthesisInfo* parens = nullptr;
    AliasScopeInfo* scopes = nullptr;
    SyntaxerSyntaxCheck()(SYNTAXER_CHECK_SCRIPT, text.constData(), -1, -1, &errorCount, &errors, &parenCount,
                          &parens, &scopeCount, &scopes);
    // Each message is a separate block that belongs to this function. It is printed first and then
    // freed, and all of them go before the array, because their pointers are stored in its
    // elements.
    for (int i = 0; i < errorCount; ++i) {
        qWarning() << "syntax error:" << errors[i].Message;
        SyntaxerFreeAllocateMem()(reinterpret_cast<void**>(&errors[i].Message));
    }
    for (int i = 0; i < scopeCount; ++i)
        SyntaxerFreeAllocateMem()(reinterpret_cast<void**>(&scopes[i].AliasText));
    // The arrays go last, after the texts their elements point to. The free function takes the
    // address of the pointer, hence the list of void** instead of the plain pointers.
    for (void** block : {reinterpret_cast<void**>(&errors), reinterpret_cast<void**>(&parens),
                         reinterpret_cast<void**>(&scopes)})
        SyntaxerFreeAllocateMem()(block);
    return errorCount;
}

// The page point in the middle of a table row, away from its check box.
QPoint RowPoint(const TDiagramERTable* table, int row) {
    // 45 to the right of the row's left edge is well past the check box, which Tick() hits at 6. A
    // link must be drawn from here, as a click on the box would change the field's tick instead.
    const TDiagramRect r = table->GetItemRect(row);
    return {r.Left + 45, r.Top + table->ItemHeight / 2};
}

} // namespace

// A test usually goes OpenWindow, Drop, Tick, DrawLink, PickMenu, Generate, Run, and each helper
// relies on the state left by those before it. A QVERIFY or QCOMPARE that fails inside a helper
// returns from that helper only: the failure is recorded, but the test carries on, which is why
// Drop() returns a pointer for the test to check.
class TestQryBuilder : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void albumWithArtistByName();
    void customersGroupedByCountry();
    void artistLeftOuterAlbum_data();
    void artistLeftOuterAlbum();
    void employeeWithManager();
    void trackWithAlbumAndGenre();
    void attachedArtistIsNotMain();
    void oddNamesAreQuoted();
    void starColumnOffersOnlyRemove();
    void removingColumns();
    void closingATableTakesItsColumns();
    void deletingATableTakesItsColumns();
    void fullOuterOnlyWhereTheEngineRunsIt();
    void droppedViewShowsItsColumns();
    void newModelAndCommandStates();
    void failingStatementKeepsTheWindow();
    void stoppingACrossProduct();
    void queryWindowTakesTheStatement();
    void tableListHoldsEveryObject();
    void textsInTheUsersLanguage();
    void screenshot();

private:
    // A builder window over the connection, shown.
    void OpenWindow(TBkSqlite3DB* db);
    // Drops the table or view of the schema ("" for main) at a client point.
    TDiagramERTable* Drop(const QString& schema, const QString& name, QPoint at);
    void ClickPage(QPoint page);
    void Tick(TDiagramERTable* table, const QString& field);
    // Draws a link with the mouse and picks the join in the options dialog.
    void DrawLink(TDiagramERTable* from, const QString& fromField, TDiagramERTable* to,
                  const QString& toField, int linkType = qltInner);
    // Clicks a grid cell and picks the menu item.
    void PickMenu(int column, int row, QMenu* menu, int item);
    QString Generate();
    QStringList Run();

    // Declared from the used to the user: the directory holds the database file, the engine works
    // on the connection, the dialog on the engine, the window on the dialog. Members are destroyed
    // in reverse order, so the window goes first, the same sequence cleanup() follows.
    std::unique_ptr<QTemporaryDir> fDir;
    std::unique_ptr<testsupport::TConfigFolder> fConfig;
    std::unique_ptr<TRecordingSink> fSink;
    QString fChinook;
    std::unique_ptr<TBkSqlite3DB> fDb;
    std::unique_ptr<TOQBEngineSqlite> fEngine;
    std::unique_ptr<TOQBuilderDialog> fDialog;
    std::unique_ptr<TFormQryBuilder> fForm;
};

void TestQryBuilder::initTestCase() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

// QtTest calls this before every test function and before every data row, so each starts with a
// newly built database. Views, attached files and temp tables made by one test cannot show up in
// the next.
void TestQryBuilder::init() {
    fDir = std::make_unique<QTemporaryDir>();
    fConfig = std::make_unique<testsupport::TConfigFolder>();
    fSink = std::make_unique<TRecordingSink>();
    fChinook = testsupport::BuildChinook(fDir->path());
    if (fChinook.isEmpty()) {
        // In CI a missing script is a failure, so the suite cannot go green without having run.
        // Elsewhere the test is only skipped.
        if (testsupport::InCI()) QFAIL("Chinook_Sqlite.sql is not available");
        QSKIP("Chinook_Sqlite.sql is not available (set CORVALE_FIXTURES)");
    }
    fDb = std::make_unique<TBkSqlite3DB>();
    fDb->SetDatabase(fChinook);
    fDb->SetConnected(true);
}

// Resets each object before the one it points to: window, dialog, engine, connection. The
// connection closes before the temporary directory is removed, because an open file would keep the
// directory from being deleted on some platforms. A test that opened no window leaves null
// pointers here, and reset() accepts those.
void TestQryBuilder::cleanup() {
    fForm.reset();
    fDialog.reset();
    fEngine.reset();
    fDb.reset();
    fSink.reset();
    fConfig.reset();
    fDir.reset();
}

// Builds the chain from connection to engine to dialog to window and keeps all the parts in
// members for the helpers. The tests create their views, attached databases and temp tables before
// this call, so that OpenDatabase() finds them when it reads the schema.
void TestQryBuilder::OpenWindow(TBkSqlite3DB* db) {
    fEngine = std::make_unique<TOQBEngineSqlite>();
    fEngine->SetDatabase(db);
    fDialog = std::make_unique<TOQBuilderDialog>();
    fDialog->SetOQBEngine(fEngine.get());
    fForm = std::make_unique<TFormQryBuilder>(fDialog.get());
    fForm->OpenDatabase();
    fForm->resize(1000, 700);
    fForm->show();
    // Mouse and paint helpers need a window that is really on the (offscreen) screen, so the test
    // does not go on before it is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(fForm.get()));
}

TDiagramERTable* TestQryBuilder::Drop(const QString& schema, const QString& name, QPoint at) {
    // The drag's data comes from the tree's own model, for the node of the object.
    TExplorerTreeModel* model = fForm->ExplorerFrame->Model();
    // An invalid index means "not found yet". Both the loop condition and the final check use it,
    // so the first match ends the search on every level of the recursion.
    QModelIndex found;
    // A std::function, because a lambda held in auto could not call itself. The walk is depth
    // first: a node that matches is kept, and any other one, draggable or not, is searched for
    // children.
    std::function<void(const QModelIndex&)> search = [&](const QModelIndex& parent) {
        for (int r = 0; r < model->rowCount(parent) && !found.isValid(); ++r) {
            const QModelIndex index = model->index(r, 0, parent);
            std::unique_ptr<QMimeData> data(model->mimeData({index}));
            // The payload is decoded only for nodes the tree allows to be dragged. Names must
            // match exactly, schemas without regard to case, and an empty schema stands for main,
            // so "Artist" with "aux" does not find main's Artist.
            TDraggedObject object;
            if ((model->flags(index) & Qt::ItemIsDragEnabled) && DecodeDraggedObject(data.get(), object) &&
                object.Name == name && object.Schema.compare(schema, Qt::CaseInsensitive) == 0)
                found = index;
            else
                search(index);
        }
    };
    search(QModelIndex());
    if (!found.isValid()) {
        qWarning() << "no node for" << schema << name;
        return nullptr;
    }
    // The drag events only borrow this object. It has to outlive both the enter and the drop
    // event, so it is a local of the whole function.
    std::unique_ptr<QMimeData> data(model->mimeData({found}));
    QWidget* viewport = fForm->FrameDesigner->dvDesigner->viewport();
    // A real drag enters before it drops, and the view may refuse it at that point. A refused drag
    // ends here with null and no drop is sent.
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    if (!enter.isAccepted()) return nullptr;
    // Taken before the drop, so the arrival of the new shape can be told by a changed count. The
    // shape need not exist when sendEvent() returns: the loop below runs the event loop in steps
    // of 10 ms, for 2 seconds at most.
    const int before = fForm->FrameDesigner->dvDesigner->Diagrams()->Count();
    QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    QElapsedTimer clock;
    clock.start();
    while (fForm->FrameDesigner->dvDesigner->Diagrams()->Count() == before && clock.elapsed() < 2000)
        QTest::qWait(10);
    if (fForm->FrameDesigner->dvDesigner->Diagrams()->Count() == before) return nullptr;
    // The newest shape is the last in the list. The cast gives null if it is something other than
    // a table, and callers treat that like a failed drop.
    auto* table = qobject_cast<TDiagramERTable*>(fForm->FrameDesigner->dvDesigner->Diagrams()->Last());
    // Paints at once instead of on a later turn of the event loop, so the table has been drawn
    // before the caller asks for its row rectangles and clicks in them.
    viewport->repaint();
    return table;
}

void TestQryBuilder::ClickPage(QPoint page) {
    // Rectangles of tables are in page coordinates while QTest wants a point of the viewport, so
    // every click on the designer is converted here.
    QTest::mouseClick(fForm->FrameDesigner->dvDesigner->viewport(), Qt::LeftButton, {},
                      fForm->FrameDesigner->dvDesigner->VirtualToScreen(page));
}

// A click toggles, so calling this twice for one field removes the tick again. Each field ticked
// adds the next column to the grid: the first Tick() of a test fills column 1, the second column
// 2, and PickMenu() is called with these numbers.
void TestQryBuilder::Tick(TDiagramERTable* table, const QString& field) {
    const int row = table->IndexOf(field);
    QVERIFY2(row >= 0, qPrintable(field));
    // Read before the click, because the check at the end is that the state flipped, not that it
    // is on.
    const bool was = table->GetItems(row)->Checked;
    const TDiagramRect r = table->GetItemRect(row);
    ClickPage(QPoint(r.Left + 6, r.Top + 6));
    QCOMPARE(table->GetItems(row)->Checked, !was);
}

// The order of the ends matters: the first click becomes FieldName1 and the second FieldName2, and
// left or right outer is meant from that direction. Album to Artist as right outer therefore keeps
// all artists, just as Artist to Album does as left outer.
void TestQryBuilder::DrawLink(TDiagramERTable* from, const QString& fromField, TDiagramERTable* to,
                              const QString& toField, int linkType) {
    bool shown = false;
    // Installed before the clicks, since the options dialog is modal and nothing after the second
    // click would run until it is answered. A dialog of another class is left alone, and then
    // shown stays false.
    OnModalDialog([&shown, linkType](QWidget* dialog) {
        auto* link = qobject_cast<TFormQBLink*>(dialog);
        if (!link) return;
        shown = true;
        link->SetLinkType(linkType);
        link->accept();
    });
    // Tables and links share one list. With two tables on the page this is 2, and the finished
    // link makes it 3.
    const int links = fForm->FrameDesigner->dvDesigner->Diagrams()->Count();
    // Turns the next two clicks into the ends of a link, so no other click may come between this
    // and the second ClickPage().
    fForm->FrameDesigner->actLink->trigger();
    ClickPage(RowPoint(from, from->IndexOf(fromField)));
    ClickPage(RowPoint(to, to->IndexOf(toField)));
    // The dialog may open after the click has returned, so both this check and the count below
    // keep the event loop running while they wait.
    QTRY_VERIFY(shown);
    QTRY_COMPARE(fForm->FrameDesigner->dvDesigner->Diagrams()->Count(), links + 1);
    auto* link = qobject_cast<TDiagramMappingLink*>(fForm->FrameDesigner->dvDesigner->Diagrams()->Last());
    QVERIFY(link);
    QCOMPARE(link->FieldName1, fromField);
    QCOMPARE(link->FieldName2, toField);
    QCOMPARE(link->LinkType, linkType);
}

// Column 0 holds the row titles, so fields count from 1. The item number counts from 0 and leaves
// out separators: in the sort menu 0 is No Sort, 1 Ascending and 2 Descending, although Descending
// is action 3 of the menu.
void TestQryBuilder::PickMenu(int column, int row, QMenu* menu, int item) {
    TOQBGrid* grid = fForm->Grid;
    // Generate() leaves the SQL page in front and Run() may leave the results there, so the grid's
    // page is brought forward before its cells are clicked.
    fForm->Pages->setCurrentWidget(fForm->TabColumns);
    const QPoint at(grid->columnViewportPosition(column) + 3, grid->rowViewportPosition(row) + 3);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    // Proves that a click on this cell offers this menu. The action is then triggered directly
    // after the menu is hidden, which avoids aiming at a popup's item.
    QTRY_VERIFY(menu->isVisible());
    QList<QAction*> items;
    for (QAction* action : menu->actions())
        if (!action->isSeparator()) items << action;
    menu->hide();
    items.at(item)->trigger();
}

// Presses the window's own button and returns the editor's text. An empty result means that
// nothing was generated, and then the page and the syntax are not checked.
QString TestQryBuilder::Generate() {
    fForm->btnSQL->trigger();
    const QString sql = fForm->SQL();
    if (!sql.isEmpty()) {
        // QCOMPARE leaves a failing function with a plain return, which does not compile in one
        // that returns a QString. Inside a void lambda it does; the failure is recorded and
        // Generate() still returns its text.
        [&] { QCOMPARE(fForm->Pages->currentWidget(), fForm->TabSQL); }();
        [&] { QCOMPARE(SyntaxErrors(sql), 0); }();
    }
    return sql;
}

QStringList TestQryBuilder::Run() {
    // Brings the enabled states up to date with the editor's text. Without it actRun could still
    // be disabled from before, and trigger() on a disabled action does nothing.
    fForm->UpdateActions();
    [&] { QVERIFY(fForm->actRun->isEnabled()); }();
    // Comes back when the run is over, although events are handled meanwhile, so the rows can be
    // read on the next line.
    fForm->actRun->trigger();
    return ModelRows(fForm->ResDataSource);
}

// ---- statements --------------------------------------------------------------------

void TestQryBuilder::albumWithArtistByName() {
    OpenWindow(fDb.get());
    TDiagramERTable* album = Drop(QString(), QStringLiteral("Album"), QPoint(20, 20));
    TDiagramERTable* artist = Drop(QString(), QStringLiteral("Artist"), QPoint(260, 20));
    QVERIFY(album && artist);
    // An alias is the first letter of the name, with a number when that letter is taken: Album
    // gets A, so Artist gets A2. The second Employee of a self join becomes E2 by the same rule.
    QCOMPARE(album->TableAlias, QStringLiteral("A"));
    QCOMPARE(artist->TableAlias, QStringLiteral("A2"));
    QVERIFY(album->GetItems(album->IndexOf(QStringLiteral("AlbumId")))->IsPk);
    QVERIFY(album->GetItems(album->IndexOf(QStringLiteral("ArtistId")))->IsFk);
    Tick(album, QStringLiteral("Title"));
    Tick(artist, QStringLiteral("Name"));
    DrawLink(album, QStringLiteral("ArtistId"), artist, QStringLiteral("ArtistId"));
    PickMenu(2, TOQBGrid::rowSort, fForm->Grid->mnuSort(), 1);
    QCOMPARE(fForm->Grid->Cell(2, TOQBGrid::rowSort), QStringLiteral("Asc"));
    // An inner link becomes a condition in WHERE and leaves a comma list in FROM; only outer links
    // are written as JOIN ... ON. The text must match to the blank and the CR LF.
    QCOMPARE(Generate(), QStringLiteral("SELECT  [A].[Title], [A2].[Name]\r\n"
                                        "FROM  MAIN.[Album] [A], MAIN.[Artist] [A2]\r\n"
                                        "WHERE  [A].[ArtistId]=[A2].[ArtistId]\r\n"
                                        "ORDER BY  [A2].[Name]"));
    const QStringList rows = Run();
    QCOMPARE(fForm->Pages->currentWidget(), fForm->TabResults);
    // The page shows the rows in its grid, made on the way.
    QVERIFY(fForm->ResDBGrid && fForm->ResDBGrid->isVisible());
    QCOMPARE(fForm->ResDBGrid->model(), fForm->ResDataSource);
    QCOMPARE(fForm->ResDBGrid->model()->rowCount(), 347);
    const QStringList expected =
        RunShell(fChinook, QStringLiteral("select a.Title, r.Name from Album a join "
                                          "Artist r using(ArtistId) order by r.Name;"))
            .split(u'\n');
    // Each of the 347 albums has exactly one artist, so the join neither drops nor doubles an
    // album.
    QCOMPARE(rows.size(), 347);
    // Compared after sorting, because ORDER BY names the artist only and two albums of one artist
    // may come in either order. The artist names alone are then compared unsorted, which is what
    // checks the ORDER BY.
    QVERIFY(SameRows(rows, expected, true));
    // The order of the names is the shell's.
    auto names = [](const QStringList& list) {
        QStringList result;
        for (const QString& row : list)
            result << row.section(u'|', 1);
        return result;
    };
    QCOMPARE(names(rows), names(expected));
}

void TestQryBuilder::customersGroupedByCountry() {
    OpenWindow(fDb.get());
    TDiagramERTable* customer = Drop(QString(), QStringLiteral("Customer"), QPoint(20, 20));
    TDiagramERTable* invoice = Drop(QString(), QStringLiteral("Invoice"), QPoint(260, 20));
    QVERIFY(customer && invoice);
    Tick(customer, QStringLiteral("Country"));
    Tick(invoice, QStringLiteral("InvoiceId"));
    Tick(invoice, QStringLiteral("Total"));
    DrawLink(customer, QStringLiteral("CustomerId"), invoice, QStringLiteral("CustomerId"));
    // Columns follow the ticks: 1 is Country, 2 InvoiceId, 3 Total. The picks below set Group on
    // 1, Count (item 2) on 2, and Sum (item 5) with Descending (item 2) on 3.
    TOQBGrid* grid = fForm->Grid;
    PickMenu(1, TOQBGrid::rowGroup, grid->mnuGroup(), 0);
    PickMenu(2, TOQBGrid::rowFunction, grid->mnuFunc(), 2);
    PickMenu(3, TOQBGrid::rowFunction, grid->mnuFunc(), 5);
    PickMenu(3, TOQBGrid::rowSort, grid->mnuSort(), 2);
    QCOMPARE(grid->Cell(1, TOQBGrid::rowGroup), QStringLiteral("Group"));
    QCOMPARE(grid->Cell(2, TOQBGrid::rowFunction), QStringLiteral("Count"));
    QCOMPARE(grid->Cell(3, TOQBGrid::rowFunction), QStringLiteral("Sum"));
    QCOMPARE(grid->Cell(3, TOQBGrid::rowSort), QStringLiteral("Desc"));
    // Picking the checked item again changes nothing; Group toggles.
    PickMenu(3, TOQBGrid::rowSort, grid->mnuSort(), 2);
    QCOMPARE(grid->Cell(3, TOQBGrid::rowSort), QStringLiteral("Desc"));
    // Index 3 and not 2, because actions() also counts the separator that PickMenu() skips.
    QVERIFY(grid->mnuSort()->actions().at(3)->isChecked());
    // A shown aggregate is sorted by its position in the select list, here 3, while a plain column
    // such as the artist's name is sorted by its own name.
    QCOMPARE(Generate(), QStringLiteral("SELECT  [C].[Country], COUNT([I].[InvoiceId]), SUM([I].[Total])\r\n"
                                        "FROM  MAIN.[Customer] [C], MAIN.[Invoice] [I]\r\n"
                                        "WHERE  [C].[CustomerId]=[I].[CustomerId]\r\n"
                                        "GROUP BY  [C].[Country]\r\n"
                                        "ORDER BY  3 DESC"));
    const QStringList rows = Run();
    const QStringList expected =
        RunShell(fChinook,
                 QStringLiteral("select c.Country, count(i.InvoiceId), sum(i.Total) from Customer c, "
                                "Invoice i where c.CustomerId = i.CustomerId group by c.Country "
                                "order by 3 desc;"))
            .split(u'\n');
    QCOMPARE(rows.size(), 24);
    QVERIFY(SameRows(rows, expected, true));
    // The comparison above ignores order, so the first row is checked by itself: it must be the
    // country with the largest sum.
    QVERIFY(SameRow(rows.first(), expected.first()));
    // A hidden sorted aggregate orders by its expression.
    PickMenu(3, TOQBGrid::rowShow, grid->mnuShow(), 0);
    // Show is a toggle, and an empty cell means hidden. The column stays in the grid with its
    // function and sort, but it no longer has a position in the select list that ORDER BY could
    // use.
    QCOMPARE(grid->Cell(3, TOQBGrid::rowShow), QString());
    QCOMPARE(Generate(), QStringLiteral("SELECT  [C].[Country], COUNT([I].[InvoiceId])\r\n"
                                        "FROM  MAIN.[Customer] [C], MAIN.[Invoice] [I]\r\n"
                                        "WHERE  [C].[CustomerId]=[I].[CustomerId]\r\n"
                                        "GROUP BY  [C].[Country]\r\n"
                                        "ORDER BY  SUM([I].[Total]) DESC"));
    // count(*) in the handwritten query gives the same numbers as COUNT over InvoiceId, since that
    // is the primary key and never NULL.
    QVERIFY(SameRows(Run(),
                     RunShell(fChinook, QStringLiteral("select c.Country, count(*) from Customer c join "
                                                       "Invoice i using(CustomerId) group by 1 order by "
                                                       "sum(i.Total) desc;"))
                         .split(u'\n'),
                     true));
}

// Two ways to draw the same join. Both rows run the same test body and have to end in the same
// FROM clause and the same result.
void TestQryBuilder::artistLeftOuterAlbum_data() {
    QTest::addColumn<bool>("fromAlbum");
    QTest::newRow("left outer from Artist") << false;
    QTest::newRow("right outer from Album") << true;
}

void TestQryBuilder::artistLeftOuterAlbum() {
    QFETCH(bool, fromAlbum);
    OpenWindow(fDb.get());
    TDiagramERTable* artist = Drop(QString(), QStringLiteral("Artist"), QPoint(20, 20));
    TDiagramERTable* album = Drop(QString(), QStringLiteral("Album"), QPoint(260, 20));
    QVERIFY(artist && album);
    Tick(artist, QStringLiteral("Name"));
    Tick(album, QStringLiteral("Title"));
    if (fromAlbum)
        DrawLink(album, QStringLiteral("ArtistId"), artist, QStringLiteral("ArtistId"), qltRightOuter);
    else
        DrawLink(artist, QStringLiteral("ArtistId"), album, QStringLiteral("ArtistId"), qltLeftOuter);
    const QString sql = Generate();
    // A right outer link drawn from Album is turned round into a left outer join that starts at
    // Artist. The comparison stops at ON because the condition names its sides in the order they
    // were drawn, which differs between the two data rows.
    QVERIFY2(sql.contains(QStringLiteral("FROM  MAIN.[Artist] [A] LEFT OUTER JOIN MAIN.[Album] [A2] ON ")),
             qPrintable(sql));
    const QStringList rows = Run();
    // 347 rows come from albums and the other 71 from artists without one, whose title is NULL. An
    // inner join would give 347, so the number shows that the outer side was kept.
    QCOMPARE(rows.size(), 418);
    QVERIFY(SameRows(
        rows,
        RunShell(fChinook, QStringLiteral("select r.Name, a.Title from Artist r left join Album a on "
                                          "a.ArtistId = r.ArtistId;"))
            .split(u'\n'),
        true));
}

void TestQryBuilder::employeeWithManager() {
    OpenWindow(fDb.get());
    TDiagramERTable* employee = Drop(QString(), QStringLiteral("Employee"), QPoint(20, 20));
    TDiagramERTable* manager = Drop(QString(), QStringLiteral("Employee"), QPoint(300, 20));
    QVERIFY(employee && manager);
    QCOMPARE(employee->TableAlias, QStringLiteral("E"));
    QCOMPARE(manager->TableAlias, QStringLiteral("E2"));
    Tick(employee, QStringLiteral("LastName"));
    Tick(manager, QStringLiteral("LastName"));
    DrawLink(employee, QStringLiteral("ReportsTo"), manager, QStringLiteral("EmployeeId"), qltLeftOuter);
    QCOMPARE(Generate(), QStringLiteral("SELECT  [E].[LastName], [E2].[LastName]\r\n"
                                        "FROM  MAIN.[Employee] [E] LEFT OUTER JOIN MAIN.[Employee] [E2] ON "
                                        "[E].[ReportsTo]=[E2].[EmployeeId]"));
    const QStringList rows = Run();
    // All 8 employees, including one who reports to nobody; an inner join would lose that row.
    QCOMPARE(rows.size(), 8);
    QVERIFY(
        SameRows(rows,
                 RunShell(fChinook, QStringLiteral("select e.LastName, m.LastName from Employee e left join "
                                                   "Employee m on e.ReportsTo = m.EmployeeId;"))
                     .split(u'\n'),
                 true));
    // Removing the manager's column unticks the manager's row, not the employee's.
    PickMenu(2, TOQBGrid::rowField, fForm->Grid->mnuTbl(), 0);
    // Both columns have the same table and field name, so a lookup by those two alone would untick
    // the employee's row.
    QVERIFY(!manager->GetItems(manager->IndexOf(QStringLiteral("LastName")))->Checked);
    QVERIFY(employee->GetItems(employee->IndexOf(QStringLiteral("LastName")))->Checked);
}

void TestQryBuilder::trackWithAlbumAndGenre() {
    OpenWindow(fDb.get());
    TDiagramERTable* track = Drop(QString(), QStringLiteral("Track"), QPoint(20, 20));
    TDiagramERTable* album = Drop(QString(), QStringLiteral("Album"), QPoint(300, 20));
    TDiagramERTable* genre = Drop(QString(), QStringLiteral("Genre"), QPoint(300, 200));
    QVERIFY(track && album && genre);
    Tick(track, QStringLiteral("Name"));
    Tick(album, QStringLiteral("Title"));
    Tick(genre, QStringLiteral("Name"));
    // Track is the side to keep in both links, once as the first end of a left outer link and once
    // as the second end of a right outer one. The generated text starts at Track and chains two
    // left joins, so a track lacking an album or genre would still be listed.
    DrawLink(track, QStringLiteral("AlbumId"), album, QStringLiteral("AlbumId"), qltLeftOuter);
    DrawLink(genre, QStringLiteral("GenreId"), track, QStringLiteral("GenreId"), qltRightOuter);
    const QString sql = Generate();
    QVERIFY2(
        sql.startsWith(QStringLiteral("SELECT  [T].[Name], [A].[Title], [G].[Name]\r\nFROM  MAIN.[Track] [T] "
                                      "LEFT OUTER JOIN MAIN.[Album] [A] ON [T].[AlbumId]=[A].[AlbumId] "
                                      "LEFT OUTER JOIN MAIN.[Genre] [G] ON [G].[GenreId]=[T].[GenreId]")),
        qPrintable(sql));
    const QStringList rows = Run();
    QCOMPARE(rows.size(), 3503);
    QVERIFY(SameRows(
        rows,
        RunShell(fChinook, QStringLiteral("select t.Name, a.Title, g.Name from Track t left join "
                                          "Album a using(AlbumId) left join Genre g using(GenreId);"))
            .split(u'\n'),
        true));
}

void TestQryBuilder::attachedArtistIsNotMain() {
    // The same table name as in main but with other rows. If the schema were lost on the way from
    // the tree to the SQL, the result would be main's artists instead of these two.
    const QString copy = fDir->path() + QStringLiteral("/aux.db");
    QVERIFY(
        testsupport::RunShellOk(copy, QStringLiteral("create table Artist(ArtistId integer primary key, "
                                                     "Name text); insert into Artist values(1,'Elsewhere'),"
                                                     "(2,'Nobody');")));
    // Attached before the window opens, so the tree has a node for it. QuotedStr makes the path an
    // SQL string literal, whatever characters the temporary folder has in its name.
    fDb->SQLite3_ExecSQL(QStringLiteral("attach %1 as aux").arg(QuotedStr(copy)));
    OpenWindow(fDb.get());
    TDiagramERTable* artist = Drop(QStringLiteral("aux"), QStringLiteral("Artist"), QPoint(20, 20));
    QVERIFY(artist);
    Tick(artist, QStringLiteral("Name"));
    QCOMPARE(Generate(), QStringLiteral("SELECT  [A].[Name]\r\nFROM  aux.[Artist] [A]"));
    QCOMPARE(Run(), (QStringList{"Elsewhere", "Nobody"}));
}

void TestQryBuilder::oddNamesAreQuoted() {
    // The names hold what breaks simple quoting or parsing: a closing bracket, blanks, keywords,
    // an equals sign, a leading digit, letters outside ASCII and a character that takes two UTF-16
    // units.
    const QString file = fDir->path() + QStringLiteral("/odd.db");
    QVERIFY(testsupport::RunShellOk(
        file, QString::fromUtf8("create table \"a]b\"(\"first\" text, \"first name\" text);"
                                "insert into \"a]b\" values('one', 'one full');"
                                "create table \"Order Details\"(\"Group\" text, \"a=b\" int);"
                                "insert into \"Order Details\" values('g', 1);"
                                "create table \"1st\"(\"\xC3\x84name\" text, \"a=b\" int);"
                                "insert into \"1st\" values('umlaut', 1);"
                                "create table \"\xF0\x9F\x98\x80smile\"(id int);"
                                "insert into \"\xF0\x9F\x98\x80smile\" values(1);"
                                "create table \"\xC3\x84name\"(x int);")));
    TBkSqlite3DB db;
    db.SetDatabase(file);
    db.SetConnected(true);
    OpenWindow(&db);
    struct TDropped {
        const char* name;
        const char* alias;
        QPoint at;
    };
    // An alias is the first whole code point, not the first QChar. The smiley takes two QChars,
    // and half of it would be an invalid text.
    const TDropped dropped[] = {{"a]b", "a", {10, 10}},
                                {"Order Details", "O", {220, 10}},
                                {"1st", "1", {430, 10}},
                                {"\xF0\x9F\x98\x80smile", "\xF0\x9F\x98\x80", {10, 200}}};
    QList<TDiagramERTable*> tables;
    for (const TDropped& d : dropped) {
        TDiagramERTable* table = Drop(QString(), QString::fromUtf8(d.name), d.at);
        QVERIFY(table);
        QCOMPARE(table->TableAlias, QString::fromUtf8(d.alias));
        // Names the table the popup's commands work on, as a right click would. actSelectAll then
        // ticks that table's fields but not its star, as the expected select list shows.
        SetPopupComponent(fForm->FrameDesigner->pbTable(), table);
        fForm->FrameDesigner->actSelectAll->trigger();
        tables << table;
    }
    // "a=b" keeps its whole name; the first field of "1st" is "Äname".
    QCOMPARE(tables[1]->GetItems(2)->Field, QStringLiteral("a=b"));
    QCOMPARE(tables[2]->GetItems(1)->Field, QString::fromUtf8("\xC3\x84name"));
    DrawLink(tables[1], QStringLiteral("a=b"), tables[2], QStringLiteral("a=b"));
    const QString sql = Generate();
    // Brackets cannot hold a closing bracket, so the table a]b is the one written in double
    // quotes; the other names and all aliases stay in brackets.
    QCOMPARE(sql,
             QString::fromUtf8(
                 "SELECT  [a].[first], [a].[first name], [O].[Group], [O].[a=b], [1].[\xC3\x84name], \r\n"
                 "  [1].[a=b], [\xF0\x9F\x98\x80].[id]\r\n"
                 "FROM  MAIN.\"a]b\" [a], MAIN.[Order Details] [O], MAIN.[1st] [1], "
                 "MAIN.[\xF0\x9F\x98\x80smile] [\xF0\x9F\x98\x80]\r\n"
                 "WHERE  [O].[a=b]=[1].[a=b]"));
    const QStringList rows = Run();
    QCOMPARE(fSink->Errors, QStringList());
    // One row, because each table holds a single row: the linked pair matches on 1=1 and the two
    // unlinked tables multiply it by 1.
    QCOMPARE(rows, QStringList{QString::fromUtf8("one|one full|g|1|umlaut|1|1")});
    QCOMPARE(fForm->ResDataSource->headerData(1, Qt::Horizontal).toString(), QStringLiteral("first name"));
    // The table named like a column starts with a whole code point too.
    TDiagramERTable* umlaut = Drop(QString(), QString::fromUtf8("\xC3\x84name"), QPoint(220, 200));
    QVERIFY(umlaut);
    QCOMPARE(umlaut->TableAlias, QString::fromUtf8("\xC3\x84"));
}

// ---- the window's commands -----------------------------------------------------------

void TestQryBuilder::starColumnOffersOnlyRemove() {
    OpenWindow(fDb.get());
    TDiagramERTable* genre = Drop(QString(), QStringLiteral("Genre"), QPoint(20, 20));
    QVERIFY(genre);
    QCOMPARE(genre->GetItems(0)->Field, QStringLiteral("*"));
    Tick(genre, QStringLiteral("*"));
    TOQBGrid* grid = fForm->Grid;
    // A star has nothing to sort, group, aggregate or hide, so clicks on these four cells must
    // open no menu at all.
    for (int row : {int(TOQBGrid::rowShow), int(TOQBGrid::rowSort), int(TOQBGrid::rowFunction),
                    int(TOQBGrid::rowGroup)}) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          QPoint(grid->columnViewportPosition(1) + 3, grid->rowViewportPosition(row) + 3));
        // That something does not appear cannot be waited for with QTRY, so a menu gets 20 ms to
        // open before all five are checked.
        QTest::qWait(20);
        for (QMenu* menu :
             {grid->mnuShow(), grid->mnuSort(), grid->mnuFunc(), grid->mnuGroup(), grid->mnuTbl()})
            QVERIFY(!menu->isVisible());
    }
    QCOMPARE(Generate(), QStringLiteral("SELECT  [G].*\r\nFROM  MAIN.[Genre] [G]"));
    QCOMPARE(Run().size(), 25);
    // The field cell still offers Remove. Taking the column away must also clear the star's tick
    // in the table, or the designer and the grid would disagree.
    PickMenu(1, TOQBGrid::rowField, grid->mnuTbl(), 0);
    QVERIFY(grid->IsEmpty());
    QVERIFY(!genre->GetItems(0)->Checked);
}

void TestQryBuilder::removingColumns() {
    OpenWindow(fDb.get());
    TDiagramERTable* genre = Drop(QString(), QStringLiteral("Genre"), QPoint(20, 20));
    QVERIFY(genre);
    TOQBGrid* grid = fForm->Grid;
    QVERIFY(grid->IsEmpty());
    // The title column and one empty column: the grid never goes below these two, so IsEmpty() and
    // not the count tells whether a field was chosen.
    QCOMPARE(grid->columnCount(), 2);
    // Cleared first, so the comparison sees only the message of this click.
    fSink->Clear();
    fForm->btnSQL->trigger();
    QCOMPARE(fSink->Infos, QStringList{"Columns are not selected."});

    // The only column: the grid keeps two empty columns and fills column 1 again.
    Tick(genre, QStringLiteral("Name"));
    PickMenu(1, TOQBGrid::rowField, grid->mnuTbl(), 0);
    QVERIFY(grid->IsEmpty());
    QCOMPARE(grid->columnCount(), 2);
    QCOMPARE(grid->Cell(1, TOQBGrid::rowField), QString());
    QVERIFY(!genre->GetItems(genre->IndexOf(QStringLiteral("Name")))->Checked);
    Tick(genre, QStringLiteral("GenreId"));
    QCOMPARE(grid->columnCount(), 2);
    QCOMPARE(grid->Cell(1, TOQBGrid::rowField), QStringLiteral("GenreId"));

    // One of two equal columns: the field stays ticked.
    grid->Insert(-1, QStringLiteral("GenreId"), QStringLiteral("Genre"), QStringLiteral("G"));
    // Titles plus two columns for the same field. The insertion goes straight to the grid, since a
    // second click on the field would untick it.
    QCOMPARE(grid->columnCount(), 3);
    PickMenu(2, TOQBGrid::rowField, grid->mnuTbl(), 0);
    QCOMPARE(grid->columnCount(), 2);
    // A tick stands for at least one column that uses the field, so it may go only with the last
    // of them. Column 1 still holds GenreId here.
    QVERIFY(genre->GetItems(genre->IndexOf(QStringLiteral("GenreId")))->Checked);

    // Nothing shown: refused as well.
    PickMenu(1, TOQBGrid::rowShow, grid->mnuShow(), 0);
    // A column exists this time but is hidden, and a select list without shown columns is refused
    // with the same message as an empty grid.
    fSink->Clear();
    fForm->btnSQL->trigger();
    QCOMPARE(fSink->Infos, QStringList{"Columns are not selected."});
}

void TestQryBuilder::closingATableTakesItsColumns() {
    OpenWindow(fDb.get());
    TDiagramERTable* album = Drop(QString(), QStringLiteral("Album"), QPoint(20, 20));
    TDiagramERTable* artist = Drop(QString(), QStringLiteral("Artist"), QPoint(260, 20));
    QVERIFY(album && artist);
    Tick(album, QStringLiteral("Title"));
    Tick(artist, QStringLiteral("Name"));
    DrawLink(album, QStringLiteral("ArtistId"), artist, QStringLiteral("ArtistId"));
    // Closes the table through the popup's command, so the target has to be set first. The link
    // goes with the table: the text generated below has neither a second table nor a WHERE.
    SetPopupComponent(fForm->FrameDesigner->pbTable(), artist);
    fForm->FrameDesigner->actCloseTable->trigger();
    QCOMPARE(fForm->Grid->Columns().size(), 1);
    QCOMPARE(fForm->Grid->Cell(1, TOQBGrid::rowAlias), QStringLiteral("A"));
    QCOMPARE(Generate(), QStringLiteral("SELECT  [A].[Title]\r\nFROM  MAIN.[Album] [A]"));
    QCOMPARE(Run().size(), 347);
}

void TestQryBuilder::deletingATableTakesItsColumns() {
    OpenWindow(fDb.get());
    TDiagramERTable* album = Drop(QString(), QStringLiteral("Album"), QPoint(20, 20));
    TDiagramERTable* artist = Drop(QString(), QStringLiteral("Artist"), QPoint(260, 20));
    QVERIFY(album && artist);
    Tick(album, QStringLiteral("Title"));
    Tick(artist, QStringLiteral("Name"));
    DrawLink(album, QStringLiteral("ArtistId"), artist, QStringLiteral("ArtistId"), qltLeftOuter);
    // A click on the title selects the shape; the Delete key removes it and its link.
    TCustomDiagramView* view = fForm->FrameDesigner->dvDesigner;
    // Delete removes whatever is selected, and the steps before may have left a shape selected.
    // Starting from nothing makes the count of 1 after the click mean the artist alone.
    view->UnSelectAll();
    ClickPage(QPoint(int(artist->Left()) + 30, int(artist->Top()) + 6));
    QVERIFY(artist->Selected());
    QCOMPARE(view->SelectedCount(), 1);
    // Key events go to the view here, so it takes the focus that the click on its viewport or an
    // earlier dialog may have left elsewhere.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Delete);
    // Three shapes before, two tables and their link; only Album is left, because a link cannot
    // stay with one end missing.
    QCOMPARE(view->Diagrams()->Count(), 1);
    QCOMPARE(fForm->Grid->Columns().size(), 1);
    QCOMPARE(fForm->Grid->Cell(1, TOQBGrid::rowAlias), QStringLiteral("A"));
    QCOMPARE(Generate(), QStringLiteral("SELECT  [A].[Title]\r\nFROM  MAIN.[Album] [A]"));
    QCOMPARE(Run().size(), 347);
}

void TestQryBuilder::fullOuterOnlyWhereTheEngineRunsIt() {
    struct TCase {
        const char* version;
        bool atLeast339;
    };
    // The major number decides first: 4.0.0 passes although its minor is 0, and 2.99 fails
    // although 99 is above 39. A missing third part is accepted, and a text that is no version
    // counts as too old. SQLite runs FULL OUTER JOIN from 3.39 on.
    const TCase cases[] = {{"3.15.2", false}, {"3.38.5", false}, {"3.39.0", true},
                           {"3.39", true},    {"3.45.1", true},  {"4.0.0", true},
                           {"2.99", false},   {"", false},       {"garbage", false}};
    for (const TCase& c : cases)
        QVERIFY2(EngineVersionAtLeast(QString::fromLatin1(c.version), 3, 39) == c.atLeast339, c.version);

    // The dialog hides "Full Outer" when it is not allowed and leaves no hidden choice checked.
    TFormQBLink dialog;
    QAbstractButton* full = dialog.JoinType()->button(qltFullOuter);
    dialog.SetFullOuterAllowed(true);
    dialog.SetLinkType(qltFullOuter);
    // isVisibleTo() asks whether the button would show if the dialog did. The dialog is never
    // shown here, so isVisible() would be false in either case.
    QVERIFY(full->isVisibleTo(&dialog));
    QCOMPARE(dialog.LinkType(), int(qltFullOuter));
    // Withdrawing the choice while it is checked falls back to Inner, and setting it again while
    // it is not allowed gives Inner too. Otherwise the dialog could return a join type the user
    // cannot see.
    dialog.SetFullOuterAllowed(false);
    QVERIFY(!full->isVisibleTo(&dialog));
    QCOMPARE(dialog.LinkType(), int(qltInner));
    dialog.SetLinkType(qltFullOuter);
    QCOMPARE(dialog.LinkType(), int(qltInner));

    // Drawing a link offers it as the loaded engine allows.
    OpenWindow(fDb.get());
    // Taken from the engine that is loaded, so the test holds for an older library as well as a
    // newer one.
    const bool supported = EngineVersionAtLeast(fDb->Version(), 3, 39);
    QCOMPARE(fEngine->SupportsFullOuterJoin(), supported);
    TDiagramERTable* artist = Drop(QString(), QStringLiteral("Artist"), QPoint(20, 20));
    TDiagramERTable* album = Drop(QString(), QStringLiteral("Album"), QPoint(260, 20));
    QVERIFY(artist && album);
    // -1 means the dialog has not been seen, 0 that the choice was hidden and 1 that it was
    // offered. The wait below ends on either answer.
    int offered = -1;
    OnModalDialog([&offered](QWidget* shown) {
        auto* link = qobject_cast<TFormQBLink*>(shown);
        if (!link) return;
        offered = link->JoinType()->button(qltFullOuter)->isVisibleTo(link) ? 1 : 0;
        // Only the offer is of interest, so the dialog is cancelled, which also ends the modal
        // loop.
        link->reject();
    });
    fForm->FrameDesigner->actLink->trigger();
    ClickPage(RowPoint(artist, artist->IndexOf(QStringLiteral("ArtistId"))));
    ClickPage(RowPoint(album, album->IndexOf(QStringLiteral("ArtistId"))));
    QTRY_VERIFY(offered >= 0);
    QCOMPARE(offered == 1, supported);
}

void TestQryBuilder::droppedViewShowsItsColumns() {
    // Made before the window opens, so the tree lists it. The blank in its name also has to
    // survive the drag and the quoting.
    fDb->SQLite3_ExecSQL(
        QStringLiteral("create view \"Long Tracks\" as select TrackId, Name, Milliseconds from "
                       "Track where Milliseconds > 1000000"));
    OpenWindow(fDb.get());
    TDiagramERTable* view = Drop(QString(), QStringLiteral("Long Tracks"), QPoint(20, 20));
    QVERIFY(view);
    QCOMPARE(view->TableName, QStringLiteral("Long Tracks"));
    QStringList fields;
    for (int i = 0; i < view->Count(); ++i)
        fields << view->GetItems(i)->Field;
    // A view has no keys to show, but it gets the same star row on top as a table, followed by its
    // own three columns and not those of Track.
    QCOMPARE(fields, (QStringList{"*", "TrackId", "Name", "Milliseconds"}));
    Tick(view, QStringLiteral("Name"));
    QCOMPARE(Generate(), QStringLiteral("SELECT  [L].[Name]\r\nFROM  MAIN.[Long Tracks] [L]"));
    QVERIFY(
        SameRows(Run(),
                 RunShell(fChinook, QStringLiteral("select Name from Track where Milliseconds > 1000000;"))
                     .split(u'\n'),
                 true));
}

void TestQryBuilder::newModelAndCommandStates() {
    OpenWindow(fDb.get());
    fForm->UpdateActions();
    // Nothing to run or hand over yet: both commands depend on the editor holding a statement.
    QVERIFY(!fForm->actRun->isEnabled());
    QVERIFY(!fForm->actOk->isEnabled());
    TDiagramERTable* genre = Drop(QString(), QStringLiteral("Genre"), QPoint(20, 20));
    QVERIFY(genre);
    Tick(genre, QStringLiteral("Name"));
    Generate();
    fForm->UpdateActions();
    QVERIFY(fForm->actRun->isEnabled());
    QVERIFY(fForm->actOk->isEnabled());
    Run();
    QVERIFY(fEngine->ResultQuery()->Active());
    // Blanks and line breaks alone count as no statement, so both commands go off again although
    // the text is not empty.
    fForm->Editor()->SetSQL(QStringLiteral("   \n  "));
    fForm->UpdateActions();
    QVERIFY(!fForm->actRun->isEnabled());
    QVERIFY(!fForm->actOk->isEnabled());

    // A new model clears all the parts together: shapes, grid, text and the open result. A result
    // left active would show rows of a statement that is gone.
    fForm->btnNew->trigger();
    QCOMPARE(fForm->FrameDesigner->dvDesigner->Diagrams()->Count(), 0);
    QVERIFY(fForm->Grid->IsEmpty());
    QCOMPARE(fForm->SQL(), QString());
    QVERIFY(!fEngine->ResultQuery()->Active());
    QCOMPARE(fForm->Pages->currentWidget(), fForm->TabColumns);
    // Aliases stay taken for the life of the engine.
    TDiagramERTable* again = Drop(QString(), QStringLiteral("Genre"), QPoint(20, 20));
    QVERIFY(again);
    QCOMPARE(again->TableAlias, QStringLiteral("G2"));

    // Show Tables and Show Pages hide and show their parts.
    fForm->btnTables->trigger();
    QVERIFY(!fForm->ExplorerFrame->isVisible());
    fForm->btnTables->trigger();
    QVERIFY(fForm->ExplorerFrame->isVisible());
    fForm->btnPages->trigger();
    QVERIFY(!fForm->Pages->isVisible());
    fForm->btnPages->trigger();
    QVERIFY(fForm->Pages->isVisible());
}

void TestQryBuilder::failingStatementKeepsTheWindow() {
    OpenWindow(fDb.get());
    fForm->Editor()->SetSQL(QStringLiteral("select NoSuchColumn from Genre"));
    Run();
    // The engine's error is reported once through the sink and does not leave the window as an
    // exception, so Run() returns normally.
    QCOMPARE(fSink->Errors.size(), 1);
    QVERIFY2(fSink->Errors.first().contains(QStringLiteral("no such column")),
             qPrintable(fSink->Errors.first()));
    QVERIFY(fForm->isVisible());
    // The running state must be cleared on the error path too, or actRun would stay disabled and
    // the second statement could not start.
    QVERIFY(!fForm->Running());
    fForm->Editor()->SetSQL(QStringLiteral("select Name from Genre"));
    QCOMPARE(Run().size(), 25);
}

void TestQryBuilder::stoppingACrossProduct() {
    OpenWindow(fDb.get());
    TDiagramERTable* track = Drop(QString(), QStringLiteral("Track"), QPoint(20, 20));
    TDiagramERTable* line = Drop(QString(), QStringLiteral("InvoiceLine"), QPoint(300, 20));
    QVERIFY(track && line);
    Tick(track, QStringLiteral("Name"));
    Tick(line, QStringLiteral("Quantity"));
    QCOMPARE(Generate(), QStringLiteral("SELECT  [T].[Name], [I].[Quantity]\r\n"
                                        "FROM  MAIN.[Track] [T], MAIN.[InvoiceLine] [I]"));
    // 3503 tracks times 2240 invoice lines. Without a link there is no condition, so the run has
    // to fetch almost 8 million rows, long enough to be caught in the middle.
    QCOMPARE(RunShell(fChinook, QStringLiteral("select count(*) from Track, InvoiceLine;")),
             QStringLiteral("7846720"));
    bool sawRunning = false;
    // Set before the run starts, because trigger() below does not return until the run ends. The
    // timer can fire only if the fetch lets events through, so it also proves that the window
    // stays responsive.
    QTimer::singleShot(300, this, [this, &sawRunning] {
        sawRunning = fForm->Running() && fForm->actStop->isEnabled() && !fForm->actRun->isEnabled();
        // Closing the window while it runs stops the run first.
        fForm->reject();
    });
    QElapsedTimer clock;
    clock.start();
    fForm->actRun->trigger();
    // False if the run finished, or never handled events, before the timer fired. The checks below
    // would mean nothing then.
    QVERIFY(sawRunning);
    QVERIFY2(clock.elapsed() < 20000, "the run did not stop");
    QVERIFY(!fForm->Running());
    QVERIFY(!fEngine->ResultQuery()->Active());
    // A stop asked for by the user is no error and must not be reported as one. The rejected close
    // only ended the run, so the window is still visible and can run the next statement.
    QCOMPARE(fSink->Errors, QStringList());
    QVERIFY(fForm->isVisible());
    fForm->Editor()->SetSQL(QStringLiteral("select count(*) from Genre"));
    QCOMPARE(Run(), QStringList{"25"});
}

void TestQryBuilder::queryWindowTakesTheStatement() {
    // Registered for longer than the form lives: the inner block destroys the form before the node
    // is taken out again.
    TListedNode node(QStringLiteral("Chinook"), fDb.get());
    RegisterDbNode(&node);
    {
        TQueryForm form;
        form.SetDatabase(fDb.get());
        form.show();
        // Left open on purpose. Other connections cannot see the inserted row, so finding it in
        // the builder's result shows that the builder runs on the editor's own connection.
        fDb->StartTransaction();
        fDb->SQLite3_ExecSQL(QStringLiteral("insert into Genre(Name) values('Uncommitted')"));
        QsciScintilla* editor = form.EditorFrame()->seSql();
        // The builder writes CR LF. With Unix line ends set here, the text read back from the
        // editor is expected with LF only.
        editor->setEolMode(QsciScintilla::EolUnix);
        const QString original = QStringLiteral("select 1;\nselect 2;");
        form.SetSQL(original);
        // Selects the nine characters of "select 2;" on the second line, so only that statement
        // may be replaced.
        editor->setSelection(1, 0, 1, 9);
        form.UpdateActions();
        QVERIFY(form.Action("actQryBuilder")->isEnabled());
        // Must be in place before the action is triggered, since the builder is modal and the
        // trigger returns only once it is closed.
        OnModalDialog([this](QWidget* dialog) {
            auto* builder = qobject_cast<TFormQryBuilder*>(dialog);
            if (!builder) return;
            fForm.reset(builder); // borrowed for the helpers; released below
            TDiagramERTable* genre = Drop(QString(), QStringLiteral("Genre"), QPoint(20, 20));
            if (genre) Tick(genre, QStringLiteral("Name"));
            Generate();
            // The uncommitted row is there for the builder's run too.
            const QStringList rows = Run();
            // In its own lambda, so that a failure does not leave the handler: the release and the
            // OK below must still happen, or fForm would delete a window it does not own.
            [&] { QVERIFY(rows.contains(QStringLiteral("Uncommitted"))); }();
            (void)fForm.release();
            // After the release, as OK closes the window and the member must not hold it by then.
            builder->actOk->trigger();
        });
        form.Action("actQryBuilder")->trigger();
        // The first statement is untouched and the selection is replaced by the generated text,
        // which ends in a line break.
        QCOMPARE(editor->text(), QStringLiteral("select 1;\nSELECT  [G].[Name]\nFROM  MAIN.[Genre] [G]\n"));
        // A single undo brings both statements back, so the replacement has to be one step in the
        // editor's history.
        editor->undo();
        QCOMPARE(editor->text(), original);
        // Neither opening, running nor closing the builder may commit or roll back the user's
        // transaction, and the row is still there.
        QVERIFY(fDb->InTransaction());
        QCOMPARE(fDb->GetStrResult(QStringLiteral("select count(*) from Genre where Name='Uncommitted'")),
                 QStringLiteral("1"));
        fDb->RollBack();
    }
    UnregisterDbNode(fDb.get());
}

void TestQryBuilder::tableListHoldsEveryObject() {
    const QString other = fDir->path() + QStringLiteral("/other.db");
    QVERIFY(testsupport::RunShellOk(other,
                                    QStringLiteral("create table \"Odd]\"(x); create view V as select 1;")));
    fDb->SQLite3_ExecSQL(QStringLiteral("create view AlbumTitles as select Title from Album"));
    fDb->SQLite3_ExecSQL(QStringLiteral("create temp table Scratch(x)"));
    // An alias with a double quote in it still names the attached schema.
    fDb->SQLite3_ExecSQL(QStringLiteral("attach %1 as \"o\"\"dd\"").arg(QuotedStr(other)));
    OpenWindow(fDb.get());
    // A set drops duplicates, so comparing its size with the list's further down shows whether an
    // object was listed twice. Entries are keyed by schema and name, because the same name may
    // occur in several databases.
    QSet<QString> listed;
    for (const TOQBEngine::TTableEntry& entry : std::as_const(fEngine->TableList))
        listed << entry.Schema + u'|' + entry.Name;
    const QStringList tables = RunShell(fChinook, QStringLiteral("select name from sqlite_master "
                                                                 "where type='table';"))
                                   .split(u'\n');
    QCOMPARE(tables.size(), 11);
    for (const QString& table : tables)
        QVERIFY2(listed.contains(QStringLiteral("main|") + table), qPrintable(table));
    for (const char* entry :
         {"main|AlbumTitles", "main|sqlite_master", "main|sqlite_temp_master", "temp|Scratch",
          "temp|sqlite_temp_master", "o\"dd|Odd]", "o\"dd|V", "o\"dd|sqlite_master"})
        QVERIFY2(listed.contains(QString::fromUtf8(entry)), entry);
    // Temp has its own master table under another name, so sqlite_master must not be listed for
    // it.
    QVERIFY(!listed.contains(QStringLiteral("temp|sqlite_master")));
    // Every object once, in every database the connection has.
    QCOMPARE(fEngine->TableList.size(), listed.size());
    // Makes 20: the 11 tables of main, the view AlbumTitles, 2 master entries of main, Scratch
    // with temp's master table, the 2 objects of the attached file and its 2 master entries.
    QCOMPARE(listed.size(), tables.size() + 1 + 2 + 2 + 2 + 2);
    QCOMPARE(fEngine->GenerateAlias(QStringLiteral("o\"dd"), QStringLiteral("Odd]")), QStringLiteral("O"));
}

// The window's texts, the grid's titles and menus, the tool bar's hints and
// the designer's commands in the language of the user's catalogue.
void TestQryBuilder::textsInTheUsersLanguage() {
    // Catalogues are a product of the build. Without the Japanese one the texts would stay English
    // and the last check would fail for no fault of the window.
    if (!QFileInfo::exists(QStringLiteral(PROGRAM_LOCALE "/ja/LC_MESSAGES/default.mo")))
        QSKIP("the program's catalogues are not built");
    InitTranslation(QStringLiteral(PROGRAM_LOCALE));
    UseLanguage(QStringLiteral("ja"));
    // Restores English in its destructor, so a check that fails and returns early does not leave
    // the following tests in Japanese.
    struct TEnglishAgain {
        ~TEnglishAgain() { UseLanguage(QStringLiteral("en")); }
    } englishAgain;
    // Opened after the language was chosen, so the window's texts are made in it.
    OpenWindow(fDb.get());
    // Pairs of the text on screen and its English original. They are collected first and compared
    // in one loop at the end.
    QList<QPair<QString, const char*>> texts{{fForm->windowTitle(), "Query Builder"}};
    const QList<QPair<QAction*, const char*>> commands{{fForm->btnNew, "New Model"},
                                                       {fForm->btnPages, "Show Pages"},
                                                       {fForm->btnTables, "Show Tables"},
                                                       {fForm->btnSQL, "Generate SQL"},
                                                       {fForm->actRun, "Run Current SQL"},
                                                       {fForm->actStop, "Cancel Query"},
                                                       {fForm->actOk, "OK"},
                                                       {fForm->btnCancel, "Cancel"}};
    for (const auto& [action, english] : commands) {
        texts << qMakePair(action->text(), english);
        // The button's hint says the same.
        QToolButton* button = nullptr;
        // The tool bar creates its own buttons, so the one for an action is found by its default
        // action.
        for (QToolButton* candidate : fForm->QBBar->findChildren<QToolButton*>())
            if (candidate->defaultAction() == action) button = candidate;
        QVERIFY(button);
        texts << qMakePair(button->toolTip(), english);
    }
    const char* const pages[] = {"Columns", "SQL", "Results"};
    for (int i = 0; i < 3; ++i)
        texts << qMakePair(fForm->Pages->tabText(i), pages[i]);
    const char* const rows[] = {"Field", "Table", "Alias", "Show", "Sort", "Function", "Group"};
    // Column 0 of the grid holds the titles, in the order of the row constants.
    for (int row = 0; row < 7; ++row)
        texts << qMakePair(fForm->Grid->Cell(0, row), rows[row]);
    // The order of the captions is also the numbering PickMenu() uses: in the function menu 2 is
    // Count and 5 is Sum. Moving an item changes what the other tests pick.
    const QList<QPair<QMenu*, QList<const char*>>> menus{
        {fForm->Grid->mnuTbl(), {"Remove"}},
        {fForm->Grid->mnuFunc(), {"No function", "Average", "Count", "Maximum", "Minimum", "Sum"}},
        {fForm->Grid->mnuGroup(), {"Group"}},
        {fForm->Grid->mnuSort(), {"No Sort", "Ascending", "Descending"}},
        {fForm->Grid->mnuShow(), {"Show"}}};
    for (const auto& [menu, captions] : menus) {
        QList<QAction*> items;
        for (QAction* action : menu->actions())
            if (!action->isSeparator()) items << action;
        // Checked before the loop, which indexes captions with the positions of items.
        QCOMPARE(items.size(), captions.size());
        for (int i = 0; i < items.size(); ++i)
            texts << qMakePair(items[i]->text(), captions[i]);
    }
    texts << qMakePair(fForm->FrameDesigner->actLink->text(), "Link")
          << qMakePair(fForm->FrameDesigner->cbbZooming->toolTip(), "Zooming")
          << qMakePair(fForm->FrameDesigner->actCloseTable->text(), "Close");
    for (const auto& [shown, english] : texts) {
        // Equality with Tr() alone would also pass for a text missing from the catalogue, since
        // that comes back in English. The second check therefore asks for a text that differs from
        // the original.
        QCOMPARE(shown, Tr(english));
        // Names of SQL read the same in every language.
        if (qstrcmp(english, "OK") != 0 && qstrcmp(english, "SQL") != 0)
            QVERIFY2(shown != QLatin1String(english), english);
    }
}

void TestQryBuilder::screenshot() {
    const QString folder = qEnvironmentVariable("CORVALE_SCREENSHOTS");
    // Runs only on request, when the variable names a folder for the picture.
    if (folder.isEmpty()) QSKIP("CORVALE_SCREENSHOTS names no folder");
    OpenWindow(fDb.get());
    TDiagramERTable* customer = Drop(QString(), QStringLiteral("Customer"), QPoint(10, 10));
    TDiagramERTable* invoice = Drop(QString(), QStringLiteral("Invoice"), QPoint(290, 150));
    TDiagramERTable* employee = Drop(QString(), QStringLiteral("Employee"), QPoint(570, 10));
    QVERIFY(customer && invoice && employee);
    Tick(customer, QStringLiteral("Country"));
    Tick(invoice, QStringLiteral("Total"));
    Tick(employee, QStringLiteral("LastName"));
    // One inner and one outer link, so the picture shows both kinds between three tables.
    DrawLink(customer, QStringLiteral("CustomerId"), invoice, QStringLiteral("CustomerId"));
    DrawLink(customer, QStringLiteral("SupportRepId"), employee, QStringLiteral("EmployeeId"), qltLeftOuter);
    Generate();
    // Gives pending paints and layout 100 ms to finish. grab() renders the widget itself, so it
    // works offscreen as well.
    QTest::qWait(100);
    fForm->grab().save(folder + QStringLiteral("/qrybuilder.png"));
}

// Creates the application object the widgets need and runs the private slots. The moc file is
// included after it because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestQryBuilder)
#include "test_qrybuilder.moc"
