// The designer frame on an offscreen window: field mappings drawn with the
// mouse and by Auto Link, the refusals, the zoom box, the query builder's
// check boxes and link options through stand-ins, and the key columns of a
// real database.
#include "components/bksqlite3db.h"
#include "diagram/framedesigner.h"
#include "lib/messages.h"
#include "support/testsupport.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
// The builder's column grid as a list of "field|table|alias" entries.
class FakeColumnGrid : public IQueryColumnGrid {
public:
    int ColCount() const override { return columns.size(); }
    void Insert(int position, const QString& field, const QString& tableName, const QString& alias) override {
        columns.insert(position, field + QLatin1Char('|') + tableName + QLatin1Char('|') + alias);
    }
    // Compares the first and third "|" parts only, so the table name plays no role and the case
    // must match. "AlbumId|Album|a" is found by field "AlbumId" and alias "a". The first match
    // wins, and -1 means the pair has no column.
    int FindColumn(const QString& field, const QString& alias) const override {
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i].section(QLatin1Char('|'), 0, 0) == field &&
                columns[i].section(QLatin1Char('|'), 2, 2) == alias)
                return i;
        return -1;
    }
    void RemoveColumn(int column) override { columns.removeAt(column); }
    // One alias may own several entries, so this drops each one whose third part equals it, not
    // just the first.
    void RemoveColumn4Tbl(const QString& alias) override {
        columns.removeIf([&](const QString& c) { return c.section(QLatin1Char('|'), 2, 2) == alias; });
    }
    void Refresh() override { ++refreshed; }
    QStringList columns;
    int refreshed = 0;
};

// Plays the part of the link options dialog: it notes who asked, then either declines or answers
// with fixed values that a test can recognize on the link.
class FakeLinkOptions : public ILinkOptionsEditor {
public:
    bool EditLinkOptions(const QString& t1, const QString& f1, const QString& t2, const QString& f2,
                         int& linkOpt, int& linkType) override {
        // Noted before the confirm check, so a declined question is on the list too. The four
        // names keep the order in which the link was drawn.
        asked << QStringList{t1, f1, t2, f2}.join(QLatin1Char(' '));
        // A cancel leaves linkOpt and linkType as the caller passed them.
        if (!confirm) return false;
        linkOpt = 3;
        linkType = 1;
        return true;
    }
    bool confirm = true;
    QStringList asked;
};

// Builds columns with an empty data type, for tests where only the names and the row order matter.
TTableColumns Columns(const QStringList& names) {
    TTableColumns columns;
    for (const QString& name : names)
        columns.append({name, QString()});
    return columns;
}

// The page point in the middle of a table row, away from its check box.
QPoint RowPoint(const TDiagramERTable* table, int row) {
    // The item rectangle is in page coordinates. The check boxes are clicked 6 units from the left
    // edge of a row, so 45 units lands well past them and the click counts as a click on the
    // field.
    const TDiagramRect r = table->GetItemRect(row);
    return {r.Left + 45, r.Top + table->ItemHeight / 2};
}
} // namespace

// QtTest runs init and cleanup around each test row, so no test sees the tables, links or messages
// of another. The tests steer the frame as a user would, with clicks, keys and menu actions, then
// read the result from the diagram list, the mapping lines and the recorded messages.
class TestFrameDesigner : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void autoLinkMapsEqualNamesIgnoringCase();
    void mappingDrawnEitherWayIsTheSameLine();
    void mappingRefusals();
    void mappingFromACopyOfTheSourceIsRefused();
    void deleteAndUndoDoNothingInTheFrame();
    void zoomBox_data();
    void zoomBox();
    void zoomBoxShowsTheViewsZoom();
    void rowCheckBoxesFeedTheColumnGrid();
    void queryLinksAskForTheirOptions();
    void closingATableTakesItsLinks();
    void tableKeysOfChinook();
    void screenshots();

private:
    void UseMappingMode();
    void ClickPage(QPoint page, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void DrawLink(const TDiagramERTable* from, int fromRow, const TDiagramERTable* to, int toRow);
    void CloseLink(TDiagramMappingLink* link);
    TDiagramMappingLink* LinkAt(int index) const;

    std::unique_ptr<TFrameDesigner> frame;
    std::unique_ptr<testsupport::TRecordingSink> recorder;
    // Raw pointers to tables in the current frame. They are not reset between tests, so a test
    // must insert its own tables before using them.
    TDiagramERTable* source = nullptr;
    TDiagramERTable* destination = nullptr;
};

void TestFrameDesigner::init() {
    // The sink is created before the frame and dropped after it, so it is in place for the whole
    // life of the frame.
    recorder = std::make_unique<testsupport::TRecordingSink>();
    frame = std::make_unique<TFrameDesigner>();
    frame->resize(900, 600);
    frame->show();
    // Mouse and key events need a window that is really shown. If this fails, QtTest skips the
    // test body and goes on to cleanup.
    QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
}

void TestFrameDesigner::cleanup() {
    // The frame goes first, while the sink still exists to take a message from its teardown.
    frame.reset();
    recorder.reset();
}

// Sets up the pair of tables for the mapping tests: six source rows and four destination rows,
// placed far enough apart that a click can't hit the wrong table. Tests refer to the fields by
// row, so adding or moving a name here changes what their row numbers mean.
void TestFrameDesigner::UseMappingMode() {
    frame->SetIsLink(false);
    source = frame->InsertTable(true, QStringLiteral("people.csv"),
                                Columns({"id", "Name", "x", "a", "b", "c"}), 20, 40);
    destination =
        frame->InsertTable(false, QStringLiteral("person"), Columns({"NAME", "ID", "e", "f"}), 400, 40);
    QVERIFY(source && destination);
    // repaint() draws at once, where update() would only queue it, so the tables have been painted
    // before the first click.
    frame->dvDesigner->viewport()->repaint();
}

void TestFrameDesigner::ClickPage(QPoint page, Qt::KeyboardModifiers modifiers) {
    // Callers give page coordinates, and the view converts them to viewport pixels, so they
    // needn't know about zoom or scrolling. The click goes to the viewport because that is the
    // widget that receives the mouse in a scroll area.
    const QPoint client = frame->dvDesigner->VirtualToScreen(page);
    QTest::mouseClick(frame->dvDesigner->viewport(), Qt::LeftButton, modifiers, client);
}

// Draws a link as a user does: switch on the link tool, click the starting row, click the ending
// row. The order of the arguments matters, since the link remembers which table it started from.
// Nothing is checked here, so a refused link shows only in the messages and the diagram count.
void TestFrameDesigner::DrawLink(const TDiagramERTable* from, int fromRow, const TDiagramERTable* to,
                                 int toRow) {
    frame->actLink->trigger();
    ClickPage(RowPoint(from, fromRow));
    ClickPage(RowPoint(to, toRow));
}

void TestFrameDesigner::CloseLink(TDiagramMappingLink* link) {
    // The menu action works on the shape its popup menu belongs to. Setting that shape directly
    // avoids opening a menu, which would wait for input.
    SetPopupComponent(frame->pbLink(), link);
    frame->actCloseLink->trigger();
}

TDiagramMappingLink* TestFrameDesigner::LinkAt(int index) const {
    // Tables and links share one list in order of insertion, so with two tables the first link has
    // index 2. The cast gives null when the shape at that index is not a link.
    return qobject_cast<TDiagramMappingLink*>(frame->dvDesigner->Diagrams()->GetDiagram(index));
}

void TestFrameDesigner::autoLinkMapsEqualNamesIgnoringCase() {
    frame->SetIsLink(false);
    source = frame->InsertTable(true, QStringLiteral("s"), Columns({"id", "Name", "x"}), 20, 40);
    destination = frame->InsertTable(false, QStringLiteral("d"), Columns({"NAME", "ID"}), 400, 40);
    QCOMPARE(source->TableAlias, QStringLiteral("Source"));
    QCOMPARE(destination->TableAlias, QStringLiteral("Destination"));
    QVERIFY(!frame->HasLink());
    // The second round proves that Auto Link can be repeated: fields already linked get no second
    // link, so the count stays at two tables plus two links.
    for (int round = 0; round < 2; ++round) {
        frame->LinkAll();
        // Each line reads destination row = source row. Source "id" is row 0 and matches
        // destination "ID" in row 1, giving "1=0"; "Name" in row 1 matches "NAME" in row 0, giving
        // "0=1". The lines follow the source rows, and "x" has no partner.
        QCOMPARE(frame->MappingLines(), (QStringList{"1=0", "0=1"}));
        QCOMPARE(frame->dvDesigner->Diagrams()->Count(), 4);
    }
    // The argument is a destination row and the result its source row. Row 2 doesn't exist in the
    // destination, and it gives -1 just like a row without a link.
    QCOMPARE(frame->FindMappingIndex(0), 1);
    QCOMPARE(frame->FindMappingIndex(1), 0);
    QCOMPARE(frame->FindMappingIndex(2), -1);
    QVERIFY(frame->HasLink());
    TDiagramMappingLink* first = LinkAt(2);
    QCOMPARE(first->StartLink()->Diagram(), source);
    QCOMPARE(first->FieldName1, QStringLiteral("id"));
    QCOMPARE(first->FieldName2, QStringLiteral("ID"));
    // The ends sit in the middle of the two rows, on the facing sides.
    QCOMPARE(qRound(first->Top()), source->GetItemRect(0).Top + 8);
    // This link runs from the source to the destination, so Top and Left belong to its source end
    // and Bottom to its destination end.
    QCOMPARE(qRound(first->Bottom()), destination->GetItemRect(1).Top + 8);
    QCOMPARE(qRound(first->Left()), qRound(source->Right()));

    frame->UnlinkAll();
    QVERIFY(!frame->HasLink());
    for (int row = 0; row < 2; ++row)
        QCOMPARE(frame->FindMappingIndex(row), -1);
    QVERIFY(recorder->Errors.isEmpty());

    // UnlinkAll took away only the links; this call takes the tables as well, so source and
    // destination must not be used after it.
    frame->ClearMappings();
    QCOMPARE(frame->dvDesigner->Diagrams()->Count(), 0);
    QVERIFY(!frame->SourceTable());
}

// A mapping line names the destination row first whichever way the link was drawn. Destination row
// 2 and source row 5 give "2=5" in both directions.
void TestFrameDesigner::mappingDrawnEitherWayIsTheSameLine() {
    UseMappingMode();
    DrawLink(destination, 2, source, 5);
    QCOMPARE(frame->MappingLines(), QStringList{"2=5"});
    QCOMPARE(frame->FindMappingIndex(2), 5);
    TDiagramMappingLink* link = LinkAt(2);
    QVERIFY(link);
    // The link itself still keeps the drawn direction, so code that reads its ends can't assume
    // that the start is the source.
    QCOMPARE(link->StartLink()->Diagram(), destination);
    CloseLink(link);
    QVERIFY(frame->MappingLines().isEmpty());
    QCOMPARE(frame->dvDesigner->Diagrams()->Count(), 2);

    DrawLink(source, 5, destination, 2);
    QCOMPARE(frame->MappingLines(), QStringList{"2=5"});
    CloseLink(LinkAt(2));
    QVERIFY(frame->MappingLines().isEmpty());
    QVERIFY(recorder->Errors.isEmpty());
}

// A mapping is one to one: neither a source field nor a destination field may take part in two
// links. With "1=0" in place, each attempt below touches destination row 1, source row 0 or both,
// and must leave that single line unchanged.
void TestFrameDesigner::mappingRefusals() {
    UseMappingMode();
    DrawLink(source, 0, destination, 1);
    QCOMPARE(frame->MappingLines(), QStringList{"1=0"});

    struct Refusal {
        const char* name;
        TDiagramERTable* from;
        int fromRow;
        TDiagramERTable* to;
        int toRow;
        QString message;
    };
    const Refusal refusals[] = {
        {"same fields", source, 0, destination, 1, QStringLiteral("These tables are already linked.")},
        {"same fields reversed", destination, 1, source, 0,
         QStringLiteral("These tables are already linked.")},
        {"destination in use", source, 3, destination, 1,
         QStringLiteral("The target field is already linked.")},
        {"source in use", destination, 3, source, 0, QStringLiteral("The target field is already linked.")},
    };
    for (const Refusal& r : refusals) {
        // The whole error list is compared below, so the message of the previous attempt has to go
        // first.
        recorder->Clear();
        DrawLink(r.from, r.fromRow, r.to, r.toRow);
        QCOMPARE(recorder->Errors, QStringList{r.message});
        QCOMPARE(frame->MappingLines(), QStringList{"1=0"});
        // Two tables and the first link: the refused link must not stay behind in the diagram.
        QCOMPARE(frame->dvDesigner->Diagrams()->Count(), 3);
        // A refusal ends the drawing, so the next click doesn't continue a link that was turned
        // down.
        QVERIFY2(!frame->dvDesigner->Drawing(), r.name);
    }

    // A table never takes both ends of a mapping link.
    recorder->Clear();
    frame->actLink->trigger();
    ClickPage(RowPoint(source, 1));
    ClickPage(RowPoint(source, 2));
    // A second click in the same table is not treated as an error. The link stays unfinished,
    // waiting for a click on the other table, and the count still holds only the two tables and
    // the first link.
    QVERIFY(frame->dvDesigner->Drawing());
    QCOMPARE(frame->dvDesigner->Diagrams()->Count(), 3);
    QVERIFY(recorder->Errors.isEmpty());
}

void TestFrameDesigner::mappingFromACopyOfTheSourceIsRefused() {
    UseMappingMode();
    // Clicks near the top left corner, above the rows, to select the table. The Insert key pressed
    // next duplicates the selection, so it would have nothing to copy without this.
    ClickPage(QPoint(qRound(source->Left()) + 10, qRound(source->Top()) + 5));
    QVERIFY(source->Selected());
    QTest::keyClick(frame->dvDesigner, Qt::Key_Insert);
    QCOMPARE(frame->dvDesigner->Diagrams()->Count(), 3);
    auto* copy = qobject_cast<TDiagramERTable*>(frame->dvDesigner->Diagrams()->GetDiagram(2));
    QVERIFY(copy);
    // Move the copy clear of the original.
    copy->MoveRect(0, 200);
    frame->dvDesigner->viewport()->repaint();
    // The copy has the same name and columns as the source, but a mapping may only join the two
    // tables the frame was given. The link is refused with its own message and leaves no mapping
    // behind.
    DrawLink(destination, 2, copy, 5);
    QCOMPARE(recorder->Errors, QStringList{QStringLiteral(
                                   "Link a field of the source table to a field of the destination table.")});
    QVERIFY(frame->MappingLines().isEmpty());
    QVERIFY(!frame->HasLink());
}

// Undo and copy by keyboard change nothing in either mode. Delete does depend on the mode: it
// removes the selected table when linking query tables, and nothing when mapping fields. Ctrl+A
// selects whatever is left in both.
void TestFrameDesigner::deleteAndUndoDoNothingInTheFrame() {
    for (bool linkMode : {true, false}) {
        // Each mode starts with a fresh frame in place of the one from init, so the shapes and
        // undo steps of the first pass don't reach the second.
        frame = std::make_unique<TFrameDesigner>();
        frame->resize(900, 600);
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        frame->SetIsLink(linkMode);
        TDiagramERTable* table =
            frame->InsertTable(QStringLiteral("t"), QStringLiteral("t"), Columns({"a", "b"}), 20, 40);
        frame->InsertTable(QStringLiteral("u"), QStringLiteral("u"), Columns({"a", "b"}), 300, 40);
        // Inserting tables does leave undo steps. Without this check, Ctrl+Z could appear to be
        // ignored merely because there was nothing to undo.
        QVERIFY(frame->dvDesigner->Diagrams()->UndoCount() > 0);
        // Selects the first table, so that the copy and delete keys have something to work on.
        ClickPage(QPoint(qRound(table->Left()) + 30, qRound(table->Top()) + 5));
        QTest::keyClick(frame->dvDesigner, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(frame->dvDesigner->Diagrams()->Count(), 2);
        QTest::keyClick(frame->dvDesigner, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(frame->dvDesigner->Diagrams()->Clipboard().ObjectsInPaste(), 0);
        QTest::keyClick(frame->dvDesigner, Qt::Key_Delete);
        QCOMPARE(frame->dvDesigner->Diagrams()->Count(), linkMode ? 1 : 2);
        QTest::keyClick(frame->dvDesigner, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(frame->dvDesigner->SelectedCount(), frame->dvDesigner->Diagrams()->Count());
    }
}

// An empty "shown" marks text that must be refused, and the zoom then stays at its starting value
// of 1.0.
void TestFrameDesigner::zoomBox_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QString>("shown");
    QTest::newRow("percent") << "250" << 2.5 << "250%";
    QTest::newRow("with sign and blanks") << " 75% " << 0.75 << "75%";
    // 5000% would be a factor of 50; it is cut to the maximum of 10 without an error, and the box
    // shows the value really used.
    QTest::newRow("above the maximum") << "5000" << 10.0 << "1000%";
    QTest::newRow("zero") << "0" << 1.0 << "";
    QTest::newRow("negative") << "-5" << 1.0 << "";
    QTest::newRow("letters") << "abc" << 1.0 << "";
    // Only whole percents are accepted, so this is refused rather than rounded to 12 or 13.
    QTest::newRow("fraction") << "12.5" << 1.0 << "";
}

void TestFrameDesigner::zoomBox() {
    QFETCH(QString, text);
    QFETCH(double, zoom);
    QFETCH(QString, shown);
    frame->cbbZooming->setEditText(text);
    // Setting the text alone doesn't apply it. The frame acts on Return, so the signal is sent by
    // hand.
    emit frame->cbbZooming->lineEdit()->returnPressed();
    QCOMPARE(frame->dvDesigner->Zoom(), zoom);
    if (shown.isEmpty()) {
        QCOMPARE(recorder->Errors, QStringList{QStringLiteral("Invalid Percent Value!")});
    } else {
        QVERIFY(recorder->Errors.isEmpty());
        QCOMPARE(frame->cbbZooming->currentText(), shown);
    }
}

void TestFrameDesigner::zoomBoxShowsTheViewsZoom() {
    frame->dvDesigner->SetZoom(1.01);
    QCOMPARE(frame->cbbZooming->currentText(), QStringLiteral("101%"));
    frame->cbbZooming->setCurrentIndex(5);
    // Qt sends activated() only for a choice made by the user, not for setCurrentIndex(), so the
    // test has to emit it. Entry 5 of the list is 150%.
    emit frame->cbbZooming->activated(5);
    QCOMPARE(frame->dvDesigner->Zoom(), 1.5);
    QCOMPARE(frame->cbbZooming->currentText(), QStringLiteral("150%"));
    // Clearing the diagram also puts the zoom back to 100%.
    frame->ClearMappings();
    QCOMPARE(frame->dvDesigner->Zoom(), 1.0);
}

// Without a call to SetIsLink, tables get check boxes, and each box stands for a column of the
// query. The test follows the effect of checking in both directions, with single clicks first and
// then with the table menu.
void TestFrameDesigner::rowCheckBoxesFeedTheColumnGrid() {
    FakeColumnGrid grid;
    frame->ColumnGrid = &grid;
    TDiagramERTable* album = frame->InsertTable(
        QStringLiteral("Album"), QStringLiteral("a"),
        {{"*", ""}, {"AlbumId", "INTEGER"}, {"Title", "NVARCHAR(160)"}, {"a=b", "TEXT"}}, 20, 40);
    QVERIFY(album->Checkable);
    // An equals sign in a field name must survive, although mapping lines use the same sign as
    // their separator.
    QCOMPARE(album->GetItems(3)->Field, QStringLiteral("a=b"));
    QCOMPARE(album->GetItems(1)->DataType, QStringLiteral("INTEGER"));
    frame->dvDesigner->viewport()->repaint();
    const TDiagramRect row = album->GetItemRect(1);
    // 6 units in from the corner of the row hits the check box itself. The same click a second
    // time clears it and takes the column back out.
    ClickPage(QPoint(row.Left + 6, row.Top + 6));
    QVERIFY(album->GetItems(1)->Checked);
    QCOMPARE(grid.columns, QStringList{"AlbumId|Album|a"});
    ClickPage(QPoint(row.Left + 6, row.Top + 6));
    QVERIFY(!album->GetItems(1)->Checked);
    QVERIFY(grid.columns.isEmpty());

    SetPopupComponent(frame->pbTable(), album);
    frame->actSelectAll->trigger();
    // Select All passes over the "*" row, since it would repeat the fields chosen one by one. The
    // others arrive in row order.
    QCOMPARE(grid.columns, (QStringList{"AlbumId|Album|a", "Title|Album|a", "a=b|Album|a"}));
    QVERIFY(!album->GetItems(0)->Checked);
    // RemoveField takes the table name, not the alias, and ignores case: "ALBUM" and "title" clear
    // the box of Title in row 2.
    frame->RemoveField(QStringLiteral("ALBUM"), QStringLiteral("title"));
    QVERIFY(!album->GetItems(2)->Checked);
    frame->actUnSelect->trigger();
    QVERIFY(grid.columns.isEmpty());
    QVERIFY(!album->GetItems(1)->Checked);
}

void TestFrameDesigner::queryLinksAskForTheirOptions() {
    FakeLinkOptions options;
    frame->LinkOptionsEditor = &options;
    TDiagramERTable* album = frame->InsertTable(QStringLiteral("Album"), QStringLiteral("a"),
                                                Columns({"*", "AlbumId", "Title"}), 20, 40);
    TDiagramERTable* track = frame->InsertTable(QStringLiteral("Track"), QStringLiteral("t"),
                                                Columns({"*", "TrackId", "AlbumId"}), 400, 40);
    frame->dvDesigner->viewport()->repaint();

    DrawLink(track, 2, album, 1);
    QCOMPARE(options.asked, QStringList{"Track AlbumId Album AlbumId"});
    TDiagramMappingLink* link = LinkAt(2);
    QVERIFY(link);
    QCOMPARE(link->LinkOpt, 3);
    QCOMPARE(link->LinkType, 1);
    QCOMPARE(link->StartLink()->Diagram(), track);

    // The same two fields drawn the other way count as the same link.
    DrawLink(album, 1, track, 2);
    QCOMPARE(recorder->Errors, QStringList{QStringLiteral("These tables are already linked.")});
    recorder->Clear();
    DrawLink(album, 1, album, 1);
    QCOMPARE(recorder->Errors, QStringList{QStringLiteral("Can not link one field to it self.")});
    // Unlike a field mapping, a query link may join two different fields of one table. That makes
    // two tables and two links.
    DrawLink(album, 1, album, 2);
    QCOMPARE(frame->dvDesigner->Diagrams()->Count(), 4); // two fields of one table

    // Cancelling the options drops the new link. The count stays at 4, and the one recorded error
    // is still the self link from above, so a cancel is not reported as an error.
    options.confirm = false;
    DrawLink(track, 1, album, 2);
    QCOMPARE(frame->dvDesigner->Diagrams()->Count(), 4);
    QCOMPARE(recorder->Errors.size(), 1);

    // A double click on a link edits its options; a cancel leaves them.
    options.confirm = true;
    link->LinkOpt = 0;
    frame->dvDesigner->UnSelectAll();
    link->SetSelected(true);
    // The middle of the line is a point away from both tables, so the double click meets the link
    // and not a row.
    const QPoint middle(link->MiddleX(), (link->MiddleY1() + link->MiddleY2()) / 2);
    QTest::mouseDClick(frame->dvDesigner->viewport(), Qt::LeftButton, {},
                       frame->dvDesigner->VirtualToScreen(middle));
    QCOMPARE(link->LinkOpt, 3);
}

void TestFrameDesigner::closingATableTakesItsLinks() {
    FakeLinkOptions options;
    frame->LinkOptionsEditor = &options;
    TDiagramERTable* album = frame->InsertTable(QStringLiteral("Album"), QStringLiteral("a"),
                                                Columns({"*", "AlbumId", "Title"}), 20, 40);
    TDiagramERTable* track = frame->InsertTable(QStringLiteral("Track"), QStringLiteral("t"),
                                                Columns({"*", "TrackId", "AlbumId"}), 400, 40);
    TDiagramERTable* other =
        frame->InsertTable(QStringLiteral("Genre"), QStringLiteral("g"), Columns({"*", "GenreId"}), 20, 300);
    frame->dvDesigner->viewport()->repaint();
    DrawLink(track, 2, album, 1);
    // A second link between the same two tables is allowed because it joins other fields; only a
    // repeated pair of fields is refused. Three tables and two links make 5.
    DrawLink(album, 2, track, 1);
    QCOMPARE(frame->dvDesigner->Diagrams()->Count(), 5);
    SetPopupComponent(frame->pbTable(), album);
    frame->actCloseTable->trigger();
    // Both links touch Album and go with it, which leaves Track and Genre in their former order.
    QCOMPARE(frame->dvDesigner->Diagrams()->Count(), 2);
    QCOMPARE(frame->dvDesigner->Diagrams()->GetDiagram(0), track);
    QCOMPARE(frame->dvDesigner->Diagrams()->GetDiagram(1), other);
    // The menu's shape is gone: its actions do nothing.
    frame->actCloseTable->trigger();
    QCOMPARE(frame->dvDesigner->Diagrams()->Count(), 2);
}

// Compares the key marks set by the frame with what the sqlite shell reports for the same file, so
// the expected keys aren't written into the test.
void TestFrameDesigner::tableKeysOfChinook() {
    QTemporaryDir dir;
    const QString path = testsupport::BuildChinook(dir.path());
    if (path.isEmpty()) QMISSING_FIXTURE("Chinook_Sqlite.sql");
    auto shell = [&](const QString& script) {
        return testsupport::RunShell(path, script).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };
    // pragma table_info: cid|name|type|notnull|dflt_value|pk; foreign_key_list: id|seq|table|from|...
    QStringList columns, primary, foreign;
    for (const QString& line : shell(QStringLiteral("pragma table_info('InvoiceLine');"))) {
        columns << line.section(QLatin1Char('|'), 1, 1);
        // The pk field is 0 for an ordinary column and the position within the key otherwise, so
        // anything but "0" counts as a key column.
        if (line.section(QLatin1Char('|'), 5, 5) != QLatin1String("0")) primary << columns.last();
    }
    for (const QString& line : shell(QStringLiteral("pragma foreign_key_list('InvoiceLine');")))
        foreign << line.section(QLatin1Char('|'), 3, 3);
    // Guards the comparison below: if the shell gave no output, both lists would be empty and a
    // table without marks would pass.
    QCOMPARE(primary.size(), 1);
    QCOMPARE(foreign.size(), 2);

    // Declared after the temporary folder and therefore destroyed before it, so the connection is
    // gone when the folder is removed.
    TBkSqlite3DB db;
    db.SetDatabase(path);
    frame->Database = &db;
    // The "*" row comes first, so the real columns start at row 1, where the loop below starts
    // too.
    TDiagramERTable* table = frame->InsertTable(QStringLiteral("InvoiceLine"), QStringLiteral("il"),
                                                Columns(QStringList{"*"} + columns), 20, 40);
    table->GetItems(5)->IsPk = true; // a flag already set stays
    frame->SetTableKeys(table, QString(), QStringLiteral("InvoiceLine"));
    QVERIFY(recorder->Errors.isEmpty());
    for (int i = 1; i < table->Count(); ++i) {
        const TFieldItem* item = table->GetItems(i);
        QCOMPARE(item->IsPk, primary.contains(item->Field) || i == 5);
        QCOMPARE(item->IsFk, foreign.contains(item->Field));
    }
    QVERIFY(!table->GetItems(0)->IsPk);
}

// Both modes at 50% and 150%. With CORVALE_DIAGRAM_SHOTS set, the pictures
// are written there for a look.
void TestFrameDesigner::screenshots() {
    const QString folder = qEnvironmentVariable("CORVALE_DIAGRAM_SHOTS");
    FakeLinkOptions options;
    for (bool linkMode : {true, false}) {
        for (double zoom : {0.5, 1.5}) {
            // Four fresh frames, one for each mode and zoom, so each picture starts from an empty
            // diagram at 100%.
            frame = std::make_unique<TFrameDesigner>();
            frame->resize(900, 560);
            frame->show();
            QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
            frame->SetIsLink(linkMode);
            frame->LinkOptionsEditor = &options;
            if (linkMode) {
                TDiagramERTable* album = frame->InsertTable(
                    QStringLiteral("Album"), QStringLiteral("a"),
                    {{"*", ""}, {"AlbumId", "INTEGER"}, {"Title", "NVARCHAR(160)"}, {"ArtistId", "INTEGER"}},
                    20, 40);
                TDiagramERTable* track = frame->InsertTable(QStringLiteral("Track"), QStringLiteral("t"),
                                                            {{"*", ""},
                                                             {"TrackId", "INTEGER"},
                                                             {"Name", "NVARCHAR(200)"},
                                                             {"AlbumId", "INTEGER"},
                                                             {"Milliseconds", "INTEGER"}},
                                                            330, 90);
                // No database is attached here, so the key marks and the check mark are set by
                // hand to get them into the picture.
                album->GetItems(1)->IsPk = true;
                album->GetItems(3)->IsFk = true;
                album->GetItems(2)->Checked = true;
                track->GetItems(1)->IsPk = true;
                track->GetItems(3)->IsFk = true;
                frame->dvDesigner->viewport()->repaint();
                DrawLink(album, 1, track, 3);
            } else {
                source = frame->InsertTable(true, QStringLiteral("people.csv"), Columns({"id", "Name", "x"}),
                                            20, 40);
                destination = frame->InsertTable(false, QStringLiteral("person"),
                                                 Columns({"NAME", "ID", "born"}), 330, 60);
                frame->LinkAll();
            }
            // Zooms only after the link is drawn, so the clicks were made at 100% and the picture
            // tests the drawing alone.
            frame->dvDesigner->SetZoom(zoom);
            frame->dvDesigner->UnSelectAll();
            frame->dvDesigner->viewport()->repaint();
            QCOMPARE(frame->cbbZooming->currentText(),
                     zoom == 0.5 ? QStringLiteral("50%") : QStringLiteral("150%"));
            QVERIFY(frame->HasLink());
            const QImage picture = frame->grab().toImage();
            // The page is aqua, the area outside it black, the tables white.
            const QPoint tableCorner =
                frame->dvDesigner->mapTo(frame.get(), frame->dvDesigner->VirtualToScreen(QPoint(23, 43)));
            // Both modes place a table at (20, 40). The point (23, 43) lies 3 units inside it,
            // which is still inside at 50%, where that is only one and a half pixels.
            QCOMPARE(picture.pixelColor(tableCorner), QColor(Qt::white));
            if (!folder.isEmpty()) {
                // Gives names such as frame-link-50.png and frame-mapping-150.png, so the four
                // pictures don't overwrite each other.
                const QString name =
                    QStringLiteral("%1/frame-%2-%3.png")
                        .arg(folder, linkMode ? QStringLiteral("link") : QStringLiteral("mapping"))
                        .arg(qRound(zoom * 100));
                QVERIFY(picture.save(name));
                QTest::qWait(linkMode ? 300 : 300);
            }
        }
    }
}

QTEST_MAIN(TestFrameDesigner)
#include "test_framedesigner.moc"
