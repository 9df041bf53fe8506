// The column grid in a window: the cell editors of each column kind, Enter
// moving like Tab, committing on every change, the drop-down check lists and
// the SQL text popup.
#include "lib/exception.h"
#include "support/testsupport.h"
#include "support/typekeys.h"
#include "ui/colgrid.h"

#include <QAction>
#include <QHeaderView>
#include <QListWidget>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

// Drives a shown grid with key and mouse events and checks what ends up in its cells. A test
// builds a TWindow, adds its columns, presets cells and handlers, then calls Show. After that it
// sends events to the open editor and reads the result back through the grid. The set-up comes
// before Show because the options keep an editor open on the current cell, and that editor loads
// what the cell holds at that moment. Events that act through the event loop are awaited with the
// QTRY macros.
constexpr TColGridOptions kEditing = {goFixedVertLine, goFixedHorzLine,   goVertLine,  goHorzLine,
                                      goRangeSelect,   goColSizing,       goRowMoving, goEditing,
                                      goTabs,          goAlwaysShowEditor};

// A window with a toolbar and a grid of the designer's options: one fixed
// column and row, then one grid column per column object.
struct TWindow {
    // Declared first because the toolbar's initializer uses it. Members are destroyed in reverse
    // order, so the column objects go before the window and the grid it owns.
    QMainWindow window;
    // A raw pointer is enough: setCentralWidget in the constructor hands the grid to the window,
    // which deletes it.
    TColumnGrid* grid = new TColumnGrid;
    QToolBar* toolbar = window.addToolBar(QStringLiteral("tools"));
    // Owns the column objects. Growing the vector moves the unique_ptrs, not the columns, so
    // pointers returned by Add stay valid.
    std::vector<std::unique_ptr<TColGridColumn>> columns;
    // Also counts the cells a test fills itself, so a test that checks it sets it back to 0 after
    // its set-up.
    int changes = 0;

    // The caption row is included in rows: the default 5 gives data rows 1 to 4, and 1 gives a
    // grid with no data row at all.
    explicit TWindow(int rows = 5) {
        window.setCentralWidget(grid);
        window.resize(640, 320);
        grid->SetOptions(kEditing);
        grid->SetRowCount(rows);
        // The handler holds this. A test that installs its own OnCellChanged replaces it, and
        // changes then stands still.
        grid->Model()->OnCellChanged = [this](int, int, const QString&) { ++changes; };
    }
    // Appends a column of kind T and returns it for further set-up. The raw pointer is taken
    // before the unique_ptr is moved into the vector, which knows only the base type.
    template <typename T> T* Add(const QString& caption) {
        auto column = std::make_unique<T>();
        T* result = column.get();
        // One for the fixed column and one for the new column, on top of those already added: the
        // first Add makes 0 + 2 = 2 columns and fills column 1, the second makes 3 and fills
        // column 2. The count grows first so that the column exists when SetGrid and SetCaption
        // run.
        grid->SetColCount(static_cast<int>(columns.size()) + 2);
        column->SetGrid(grid);
        column->SetCaption(caption);
        columns.push_back(std::move(column));
        return result;
    }
    // Reports failure as a bool, to be wrapped in QVERIFY by the test, since only the test
    // function itself can be left by that macro.
    bool Show() {
        window.show();
        QApplication::setActiveWindow(&window);
        if (!QTest::qWaitForWindowActive(&window)) return false;
        grid->setFocus();
        // Handles the events that showing and focusing have queued, so a test can ask for the
        // editor straight away.
        QCoreApplication::processEvents();
        return true;
    }
    // visualRect answers in viewport coordinates, so a click at this point has to be sent to
    // grid->viewport(), not to the grid.
    QPoint CellCentre(int col, int row) const {
        return grid->visualRect(grid->Model()->IndexOf(col, row)).center();
    }
    // Null both when no editor is open and when the open one is of another class, so one QVERIFY
    // on the result checks both.
    template <typename T> T* Editor() const { return qobject_cast<T*>(grid->Editor()); }
};

} // namespace

// Qt Test runs each private slot as a test of its own, except that a slot ending in _data supplies
// the rows for the slot of the same name. The tests build their widgets locally, so no state
// passes from one to the next.
class TestColumnGrid : public QObject {
    Q_OBJECT
private slots:
    void checkCellLoadsAgainstThePriorState_data();
    void checkCellLoadsAgainstThePriorState();
    void clickOnACheckCellTogglesOnce();
    void letterOpensTheComboList();
    void listComboRefillsBeforeItLoads();
    void typingIntoAComboCell_data();
    void typingIntoAComboCell();
    void enterCommitsAndMovesWithTheNextEditorShown();
    void saveSeesTheHalfTypedText();
    void noDataRowStoresNothing();
    void deletingTheEditedRow();
    void rowHeaderDragMovesTheData();
    void handlerErrorsAreShownNotThrown();
    void checkListCell();
    void dropDownCheckListKeepsChecksByItem();
    void sqlPopupKeys();
    void buttonClosesAnOpenPopup();
};

// prior goes into row 1 and value into row 2. stored is what row 2 must hold once the editor has
// moved from the first to the second.
void TestColumnGrid::checkCellLoadsAgainstThePriorState_data() {
    QTest::addColumn<QString>("prior");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("stored");
    // The box goes from unchecked to checked on loading, and that change is written back: ' 1 '
    // becomes '1'.
    QTest::newRow("' 1 ' after unchecked") << ""
                                           << " 1 "
                                           << "1";
    // The box is checked before and after, so nothing changes and the cell keeps its blanks.
    QTest::newRow("' 1 ' after checked") << "1"
                                         << " 1 "
                                         << " 1 ";
    // 'yes' does not count as checked, so the box flips to unchecked and the cell is emptied.
    QTest::newRow("yes after checked") << "1"
                                       << "yes"
                                       << "";
    // Unchecked before and after: the foreign text survives.
    QTest::newRow("yes after unchecked") << ""
                                         << "yes"
                                         << "yes";
}

void TestColumnGrid::checkCellLoadsAgainstThePriorState() {
    QFETCH(QString, prior);
    QFETCH(QString, value);
    QFETCH(QString, stored);
    TWindow w;
    w.Add<TColGridCheckColumn>(QStringLiteral("Key"));
    w.grid->SetCells(1, 1, prior);
    w.grid->SetCells(1, 2, value);
    QVERIFY(w.Show());
    QVERIFY(w.Editor<TGridInplaceCheckBox>());
    QCOMPARE(w.Editor<TGridInplaceCheckBox>()->Checked(), prior == QLatin1String("1"));
    // Moves the same column's editing from row 1 to row 2. This is the load under test, made while
    // the box still shows the state of row 1.
    w.grid->SetRow(2);
    QCOMPARE(w.grid->Cells(1, 2), stored);
    // Blanks around the value do not matter for the check mark, even in the rows where they stay
    // in the cell.
    QCOMPARE(w.Editor<TGridInplaceCheckBox>()->Checked(), value.trimmed() == QLatin1String("1"));
}

void TestColumnGrid::clickOnACheckCellTogglesOnce() {
    TWindow w;
    w.Add<TColGridCheckColumn>(QStringLiteral("Key"));
    auto* unique = w.Add<TColGridCheckColumn>(QStringLiteral("Unique"));
    int toggles = 0;
    // Counts toggles apart from the cell text, since two toggles in a row would leave the text as
    // it was and go unnoticed.
    unique->OnChanged = [&] { ++toggles; };
    QVERIFY(w.Show());
    // The starting cell is in the other column, which makes the cell clicked next one that is not
    // current.
    QCOMPARE(w.grid->Col(), 1);
    // A cell that is not current: one click moves there and toggles it.
    QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, {}, w.CellCentre(2, 3));
    QCOMPARE(w.grid->Col(), 2);
    QCOMPARE(w.grid->Row(), 3);
    QCOMPARE(w.grid->Cells(2, 3), QStringLiteral("1"));
    QCOMPARE(toggles, 1);
    // The current cell, under its open editor: one click, one toggle.
    QVERIFY(w.Editor<TGridInplaceCheckBox>());
    // Sent to the editor widget, not the viewport, because the editor now covers the cell.
    QTest::mouseClick(w.Editor<TGridInplaceCheckBox>(), Qt::LeftButton);
    // Unchecked is stored as an empty text, not as '0'.
    QCOMPARE(w.grid->Cells(2, 3), QString());
    QCOMPARE(toggles, 2);
    // Space toggles too.
    QTest::keyClick(w.Editor<TGridInplaceCheckBox>(), Qt::Key_Space);
    QCOMPARE(w.grid->Cells(2, 3), QStringLiteral("1"));
}

void TestColumnGrid::letterOpensTheComboList() {
    TWindow w;
    auto* types = w.Add<TColGridComboboxColumn>(QStringLiteral("Data Type"));
    // Two items only. The third comes from the handler, so the count checked below tells whether
    // it ran.
    types->SetItems({QStringLiteral("integer"), QStringLiteral("text")});
    int dropDowns = 0;
    types->OnDropDown = [&] {
        ++dropDowns;
        types->SetItems({QStringLiteral("integer"), QStringLiteral("text"), QStringLiteral("varchar")});
    };
    QVERIFY(w.Show());
    auto* combo = w.Editor<TGridInplaceCombo>();
    QVERIFY(combo);
    // The letter does two jobs: it is typed into the cell and it opens the list.
    QTest::keyClick(combo, Qt::Key_V);
    QTRY_VERIFY(combo->view()->isVisible());
    QCOMPARE(dropDowns, 1);
    QCOMPARE(combo->count(), 3); // refilled by the handler before the list opened
    // Typing goes on into the cell while the list is open.
    QTest::keyClick(combo->view(), Qt::Key_X);
    // The key went to the list's view but arrived in the cell, after the 'v'. The text is what was
    // typed, although 'varchar' in the list begins with the same letter.
    QCOMPARE(w.grid->Cells(1, 1), QStringLiteral("vx"));
    combo->hidePopup();
}

void TestColumnGrid::listComboRefillsBeforeItLoads() {
    TWindow w;
    auto* actions = w.Add<TColGridComboboxColumn>(QStringLiteral("On Delete"));
    actions->SetStyle(csDropDownList);
    // The handler is the only source of items here. A combo that is not editable can show only a
    // text it has an item for, so CASCADE can appear only if the refill comes before the load.
    actions->OnDropDown = [&] {
        actions->SetItems({QString(), QStringLiteral("NO ACTION"), QStringLiteral("CASCADE")});
    };
    w.grid->SetCells(1, 1, QStringLiteral("CASCADE"));
    QVERIFY(w.Show());
    auto* combo = w.Editor<TGridInplaceCombo>();
    QVERIFY(combo);
    QVERIFY(!combo->isEditable());
    // Nothing has opened the list yet, so the three items come from loading the editor alone.
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->currentText(), QStringLiteral("CASCADE"));
    // Choosing an item commits it at once.
    combo->setCurrentIndex(1);
    // Read while the editor is still open on the cell, so no leaving of the cell is involved.
    QCOMPARE(w.grid->Cells(1, 1), QStringLiteral("NO ACTION"));
}

// Typed text is the value of an editable drop-down cell, whatever the open
// list shows; an entry of the list is taken only when it is chosen. Tab
// leaves the cell also while the list is open.
void TestColumnGrid::typingIntoAComboCell_data() {
    // keys holds the typed text with special keys as control characters; the row names tell which
    // is which, as in \x4 for F4, \x1 for Down and ~ for Alt+Down. A hex escape swallows every hex
    // digit after it, so a letter from a to f must not directly follow \x1 in a new row. col is
    // the column expected afterwards: 1 when still in the combo cell, 2 when moved on.
    QTest::addColumn<bool>("editable");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("col");
    // The list has 'text', yet the cell keeps the capitals that were typed.
    QTest::newRow("upper case") << true << ""
                                << "TEXT"
                                << "TEXT" << 1;
    // The first letter fits image, int and integer, none of which may replace the typed word.
    QTest::newRow("first letter names an item") << true << ""
                                                << "INTEGER"
                                                << "INTEGER" << 1;
    // Ctrl+A selects 'real', so the typing replaces it and is not added to it.
    QTest::newRow("over a value after Ctrl+A") << true << "real"
                                               << "^TEXT"
                                               << "TEXT" << 1;
    QTest::newRow("Tab with the list open") << true << ""
                                            << "TEXT\t"
                                            << "TEXT" << 2;
    // Enter is used up by the open list: the column stays 1 and the unfinished text stays as it
    // is.
    QTest::newRow("Enter with nothing chosen") << true << ""
                                               << "TE\n"
                                               << "TE" << 1;
    QTest::newRow("a word of no item") << true << ""
                                       << "numeric(10)\t"
                                       << "numeric(10)" << 2;
    // 'tex' is completed to 'text' in the cell, and Tab takes the completed word.
    QTest::newRow("completed inline") << true << ""
                                      << "tex\t"
                                      << "text" << 2;
    // 'te' has been completed to 'text'; Backspace removes only the completed part, so 'te' is
    // left and not 't'.
    QTest::newRow("Backspace drops the completion") << true << ""
                                                    << "te\b\t"
                                                    << "te" << 2;
    // 'i' is completed to image, the first item that fits. Down steps from there to int, and Enter
    // takes it.
    QTest::newRow("Down goes on from the completed item") << true << ""
                                                          << "i\x1\n"
                                                          << "int" << 1;
    // With an empty cell no item is current, so the first Down lands on the first item, image.
    QTest::newRow("F4, Down, Enter") << true << ""
                                     << "\x4\x1\n"
                                     << "image" << 1;
    QTest::newRow("Alt+Down, Down, Enter") << true << ""
                                           << "~\x1\n"
                                           << "image" << 1;
    // REPLACE and ROLLBACK share their first letter, so the later letters have to narrow the
    // search.
    QTest::newRow("list cell: letters find an item") << false << ""
                                                     << "REP\n"
                                                     << "REPLACE" << 1;
    QTest::newRow("list cell: Tab keeps the value") << false << "ABORT"
                                                    << "\t"
                                                    << "ABORT" << 2;
}

void TestColumnGrid::typingIntoAComboCell() {
    QFETCH(bool, editable);
    QFETCH(QString, before);
    QFETCH(QString, keys);
    QFETCH(QString, after);
    QFETCH(int, col);
    TWindow w;
    auto* combo = w.Add<TColGridComboboxColumn>(QStringLiteral("Data Type"));
    if (editable) {
        combo->SetItems({QStringLiteral("image"), QStringLiteral("int"), QStringLiteral("integer"),
                         QStringLiteral("real"), QStringLiteral("text")});
    } else {
        combo->SetStyle(csDropDownList);
        combo->SetItems(
            {QString(), QStringLiteral("ABORT"), QStringLiteral("REPLACE"), QStringLiteral("ROLLBACK")});
    }
    // Gives Tab a place to go in the same row. With a single column it would wrap to column 1 of
    // the next row and Col() would not show the move.
    w.Add<TColGridEditColumn>(QStringLiteral("Default"));
    w.grid->SetCells(1, 1, before);
    QVERIFY(w.Show());
    QTRY_VERIFY(w.Editor<TGridInplaceCombo>());
    // TypeKeys is given no target widget, so the combo must hold the focus before the keys are
    // sent.
    QTRY_VERIFY(w.Editor<TGridInplaceCombo>()->hasFocus());
    testsupport::TypeKeys(keys);
    QCOMPARE(w.grid->Cells(1, 1), after);
    QTRY_COMPARE(w.grid->Col(), col);
    // Rows that end in the combo cell are also left by Tab, to catch an editor that changes the
    // value only on leaving.
    if (col == 1) {
        // The cell keeps its value when it is left.
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Tab);
        QTRY_COMPARE(w.grid->Col(), 2);
        QCOMPARE(w.grid->Cells(1, 1), after);
    }
    // Whichever way the cell was left, no list may stay open behind it.
    QVERIFY(!QApplication::activePopupWidget());
}

// Walks (1,1), (2,1), (1,2) and back to (2,1), with data rows 1 to 4 and two columns.
void TestColumnGrid::enterCommitsAndMovesWithTheNextEditorShown() {
    TWindow w;
    w.Add<TColGridEditColumn>(QStringLiteral("Column Name"));
    w.Add<TColGridEditColumn>(QStringLiteral("Default"));
    QVERIFY(w.Show());
    auto* edit = w.Editor<TGridInplaceEdit>();
    QVERIFY(edit);
    QTest::keyClicks(edit, QStringLiteral("id"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(w.grid->Cells(1, 1), QStringLiteral("id"));
    QCOMPARE(w.grid->Col(), 2);
    // The old editor may still be the current one for a moment, hence the comparison with it as
    // well as the test for null.
    QTRY_VERIFY(w.Editor<TGridInplaceEdit>() && w.Editor<TGridInplaceEdit>() != edit);
    QCOMPARE(w.grid->Editor()->geometry(), w.grid->visualRect(w.grid->Model()->IndexOf(2, 1)));
    // From the last column Enter wraps to the next row, Shift+Enter back.
    QTest::keyClick(w.grid->Editor(), Qt::Key_Enter);
    QCOMPARE(w.grid->Col(), 1);
    QCOMPARE(w.grid->Row(), 2);
    // The next line sends a key to the editor, so there must be one; it is not there until the
    // grid has opened it for the new cell.
    QTRY_VERIFY(w.grid->Editor());
    QTest::keyClick(w.grid->Editor(), Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(w.grid->Col(), 2);
    QCOMPARE(w.grid->Row(), 1);
}

void TestColumnGrid::saveSeesTheHalfTypedText() {
    TWindow w;
    w.Add<TColGridEditColumn>(QStringLiteral("Column Name"));
    QStringList saved;
    QAction* save = w.toolbar->addAction(QStringLiteral("Save"));
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    // Notes what the cell holds at the moment of saving, while the editor is still open.
    QObject::connect(save, &QAction::triggered, [&] { saved << w.grid->Cells(1, 1); });
    QVERIFY(w.Show());
    auto* edit = w.Editor<TGridInplaceEdit>();
    QVERIFY(edit);
    QTest::keyClicks(edit, QStringLiteral("na"));
    // The shortcut fires with the focus still in the editor, so the text can reach the cell only
    // if each change is committed as it is typed.
    QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClicks(edit, QStringLiteral("me"));
    auto* button = qobject_cast<QToolButton*>(w.toolbar->widgetForAction(save));
    QVERIFY(button);
    // A click does not give a tool button the focus, so the editor gets no focus loss to commit
    // on.
    QTest::mouseClick(button, Qt::LeftButton);
    // The second entry is 'name' and not 'me': the first save left the text and the cursor alone.
    QCOMPARE(saved, QStringList({QStringLiteral("na"), QStringLiteral("name")}));
    QCOMPARE(w.grid->Editor(), edit); // the editor stays open
}

void TestColumnGrid::noDataRowStoresNothing() {
    TWindow w(1);
    w.Add<TColGridEditColumn>(QStringLiteral("Column"));
    // Drops whatever the set-up of the column has counted.
    w.changes = 0;
    QVERIFY(w.Show());
    QVERIFY(!w.grid->Editor());
    QTest::keyClicks(w.grid, QStringLiteral("typed"));
    QVERIFY(!w.grid->Editor());
    // Row 1 lies past the last row here. Its cell can still be read, which would reveal text
    // stored for a row that does not exist.
    QCOMPARE(w.grid->Cells(1, 1), QString());
    QCOMPARE(w.changes, 0);
    // Makes row 1 real. Text kept from the typing above would now turn up in it.
    w.grid->InsertRow(1);
    QCOMPARE(w.grid->Cells(1, 1), QString());
    QTRY_VERIFY(w.Editor<TGridInplaceEdit>());
    QCOMPARE(w.Editor<TGridInplaceEdit>()->text(), QString());
}

void TestColumnGrid::deletingTheEditedRow() {
    TWindow w;
    w.Add<TColGridEditColumn>(QStringLiteral("Name"));
    w.grid->SetCells(1, 3, QStringLiteral("next"));
    QVERIFY(w.Show());
    w.grid->SetRow(2);
    QTRY_VERIFY(w.Editor<TGridInplaceEdit>());
    QTest::keyClicks(w.grid->Editor(), QStringLiteral("gone"));
    // The editor is open on this row with 'gone' in it. That text must not be written into the row
    // that moves up into its place.
    w.grid->DeleteRow(2);
    QCOMPARE(w.grid->RowCount(), 4);
    // The current cell goes to the row above the deleted one, 2 - 1 = 1.
    QCOMPARE(w.grid->Row(), 1);
    QCOMPARE(w.grid->Cells(1, 2), QStringLiteral("next"));
    w.grid->ShowEditor();
    QTRY_VERIFY(w.Editor<TGridInplaceEdit>());
    QCOMPARE(w.grid->Editor()->geometry(), w.grid->visualRect(w.grid->Model()->IndexOf(1, 1)));
    // Growing the grid again brings back row 4, the place a deleted row is moved to before the
    // count drops.
    w.grid->SetRowCount(5); // the dropped row was cleared
    QCOMPARE(w.grid->Cells(1, 4), QString());
}

void TestColumnGrid::rowHeaderDragMovesTheData() {
    TWindow w;
    w.Add<TColGridEditColumn>(QStringLiteral("Name"));
    const QStringList names{"a", "b", "c", "d"};
    for (int i = 0; i < names.size(); ++i)
        w.grid->SetCells(1, i + 1, names[i]);
    QList<QPair<int, int>> moved;
    w.grid->Model()->OnRowMoved = [&](int from, int to) { moved.append({from, to}); };
    QVERIFY(w.Show());
    // Does by call what dragging a row header does. The header counts data rows from 0, so 0 to 2
    // is grid row 1 to grid row 3, and a, b, c becomes b, c, a.
    w.grid->verticalHeader()->moveSection(0, 2);
    QCOMPARE(w.grid->Cells(1, 1) + w.grid->Cells(1, 2) + w.grid->Cells(1, 3), QStringLiteral("bca"));
    QCOMPARE(moved, (QList<QPair<int, int>>{{1, 3}}));
    // The header's own order is put back after the data has moved; otherwise the row would appear
    // moved twice.
    QCOMPARE(w.grid->verticalHeader()->visualIndex(0), 0);
    QCOMPARE(w.grid->Row(), 3); // the current cell went with its row
}

void TestColumnGrid::handlerErrorsAreShownNotThrown() {
    // Declared before the window so that it outlives it and can take errors to the end.
    testsupport::TRecordingSink sink;
    TWindow w;
    w.Add<TColGridEditColumn>(QStringLiteral("Name"));
    // Throws on each reported change, so already for the letter typed below. Exceptions must not
    // pass through Qt's event handling, which is why the grid has to catch this one.
    w.grid->Model()->OnCellChanged = [](int, int, const QString&) {
        throw Exception(QStringLiteral("refused"));
    };
    QVERIFY(w.Show());
    QVERIFY(w.Editor<TGridInplaceEdit>());
    QTest::keyClick(w.grid->Editor(), Qt::Key_X);
    QTest::keyClick(w.grid->Editor(), Qt::Key_Return);
    QCOMPARE(sink.Errors.value(0), QStringLiteral("refused"));
    // With one column Enter goes to the same column of the next row. The failed handler has not
    // held it back.
    QCOMPARE(w.grid->Col(), 1);
    QCOMPARE(w.grid->Row(), 2);
}

void TestColumnGrid::checkListCell() {
    TWindow w;
    auto* list = w.Add<TColGridCheckListColumn>(QStringLiteral("Column list"));
    int dropDowns = 0;
    list->OnDropDown = [&] {
        ++dropDowns;
        list->SetAllItems(
            {QStringLiteral("a"), QStringLiteral("  "), QStringLiteral("b"), QStringLiteral("first name")});
    };
    // The space and the capital B differ from the items the handler supplies, yet both a and b
    // must come up checked.
    w.grid->SetCells(1, 1, QStringLiteral("a, B"));
    w.changes = 0;
    QVERIFY(w.Show());
    auto* edit = w.Editor<TGridInplaceCheckList>();
    QVERIFY(edit);
    QTest::keyClicks(edit, QStringLiteral("zz")); // read-only
    QCOMPARE(w.grid->Cells(1, 1), QStringLiteral("a, B"));
    QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
    QVERIFY(edit->DroppedDown());
    // Loading the editor has not run the handler; only opening the list has.
    QCOMPARE(dropDowns, 1);
    auto* popup = qobject_cast<TPopupCheckList*>(edit->Popup());
    QVERIFY(popup && popup->isVisible());
    QListWidget* items = popup->List();
    QCOMPARE(items->count(), 3); // the blank item is not listed
    QStringList checked;
    for (int i = 0; i < items->count(); ++i)
        checked << items->item(i)->text() + (items->item(i)->checkState() == Qt::Checked ? "+" : "-");
    QCOMPARE(checked.join(u' '), QStringLiteral("a+ b+ first name-"));
    // Index 2 in the popup is 'first name', which is number 3 in SetAllItems, because the blank
    // item is left out of the popup.
    items->item(2)->setCheckState(Qt::Checked);
    QTest::mouseClick(popup->AcceptButton(), Qt::LeftButton);
    QVERIFY(!edit->DroppedDown());
    // Accepting rewrites the whole text from the items: their own spelling, commas without spaces,
    // and quotes around the name that contains a blank.
    QCOMPARE(w.grid->Cells(1, 1), QStringLiteral("a,b,\"first name\""));
    QCOMPARE(w.changes, 1);
    // Accepting unchanged writes nothing; Enter in the list accepts.
    QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
    // popup still points to the list of the first opening; the same object is used each time.
    QTest::keyClick(popup->List(), Qt::Key_Return);
    QVERIFY(!edit->DroppedDown());
    QCOMPARE(w.changes, 1);
    // Escape cancels.
    QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
    popup->List()->item(0)->setCheckState(Qt::Unchecked);
    QTest::keyClick(popup->List(), Qt::Key_Escape);
    QCOMPARE(w.grid->Cells(1, 1), QStringLiteral("a,b,\"first name\""));
}

void TestColumnGrid::dropDownCheckListKeepsChecksByItem() {
    QWidget host;
    auto* box = new TDropDownCheckList(&host);
    box->setGeometry(10, 10, 200, 24);
    // Only the addresses matter. They are the identity of the items, so the equal values do no
    // harm.
    const int first = 0, second = 0, blank = 0;
    box->SetAllItems(
        {{QStringLiteral("x"), &first}, {QStringLiteral("y"), &second}, {QStringLiteral(" "), &blank}});
    int changes = 0;
    box->OnChange = [&] { ++changes; };
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // The handler is already set, so a change reported for the blank item would spoil the count of
    // 1 below.
    box->SetChecked(2, true); // a blank item is never written
    QCOMPARE(box->text(), QString());
    box->DropDown(true);
    auto* popup = qobject_cast<TPopupCheckList*>(box->Popup());
    QVERIFY(popup);
    QCOMPARE(popup->List()->count(), 2);
    popup->List()->item(0)->setCheckState(Qt::Checked);
    QTest::mouseClick(popup->AcceptButton(), Qt::LeftButton);
    QCOMPARE(box->text(), QStringLiteral("x"));
    QCOMPARE(changes, 1);
    // Refilled in another order under new names: the check stays with its item.
    box->SetAllItems({{QStringLiteral("y"), &second}, {QStringLiteral("new x"), &first}});
    // The index follows the new order: 0 is now y and 1 is the renamed x, so the check has moved
    // from index 0 to 1 with its pointer.
    QVERIFY(!box->Checked(0));
    QVERIFY(box->Checked(1));
    box->DropDown(true);
    QCOMPARE(popup->List()->item(1)->checkState(), Qt::Checked);
    QTest::keyClick(popup->List(), Qt::Key_Return);
    // The new name is written only on accepting, with quotes because of the blank in it.
    QCOMPARE(box->text(), QStringLiteral("\"new x\""));
    // Renaming and removing an item rewrite the text.
    box->UpdateText(QStringLiteral("z"), &first, false);
    QCOMPARE(box->text(), QStringLiteral("z"));
    // With true as the last argument the item is taken out, and since it was the only one checked,
    // nothing is left.
    box->UpdateText(QString(), &first, true);
    QCOMPARE(box->text(), QString());
}

void TestColumnGrid::sqlPopupKeys() {
    TWindow w;
    w.Add<TColGridSynEditColumn>(QStringLiteral("Check Constraints"));
    QVERIFY(w.Show());
    auto* edit = w.Editor<TGridInplaceSynEdit>();
    QVERIFY(edit);
    QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
    auto* popup = qobject_cast<TPopupSqlText*>(edit->Popup());
    QVERIFY(popup && popup->isVisible());
    auto* text = qobject_cast<QPlainTextEdit*>(popup->Editor());
    QVERIFY(text);
    // The blanks in front here and at the end of the second line are typed on purpose; accepting
    // trims both ends and keeps the line break.
    QTest::keyClicks(text, QStringLiteral("  x > 0"));
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClicks(text, QStringLiteral("and x < 9 "));
    QVERIFY(edit->DroppedDown()); // Enter made a new line
    QTest::keyClick(text, Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(!edit->DroppedDown());
    QCOMPARE(w.grid->Cells(1, 1), QStringLiteral("x > 0\nand x < 9"));
    // Escape leaves the cell alone.
    QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
    // On reopening, the popup is loaded from the cell, so the text is the trimmed one.
    QCOMPARE(text->toPlainText(), QStringLiteral("x > 0\nand x < 9"));
    QTest::keyClicks(text, QStringLiteral("zzz"));
    QTest::keyClick(text, Qt::Key_Escape);
    QVERIFY(!edit->DroppedDown());
    QCOMPARE(w.grid->Cells(1, 1), QStringLiteral("x > 0\nand x < 9"));
    // Text typed into the cell is stored as typed.
    QTest::keyClick(edit, Qt::Key_End);
    // Unlike the popup, the cell's own line keeps a blank at the end. The line break in the value
    // must also survive this edit.
    QTest::keyClicks(edit, QStringLiteral(" "));
    QCOMPARE(w.grid->Cells(1, 1), QStringLiteral("x > 0\nand x < 9 "));
}

void TestColumnGrid::buttonClosesAnOpenPopup() {
    TWindow w;
    w.Add<TColGridSynEditColumn>(QStringLiteral("Check"));
    QVERIFY(w.Show());
    auto* edit = w.Editor<TGridInplaceSynEdit>();
    QVERIFY(edit);
    QToolButton* button = edit->Button();
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(edit->DroppedDown());
    QTRY_VERIFY(edit->Popup()->isVisible());
    QCOMPARE(QApplication::activePopupWidget(), edit->Popup());
    // A press that reaches the button itself closes an open popup.
    QTest::mouseClick(button, Qt::LeftButton);
    // Gives a delayed reopening the time to show itself before the check.
    QTest::qWait(20);
    QVERIFY(!edit->DroppedDown());
    QVERIFY(!QApplication::activePopupWidget());
    // Through the window system the open popup takes the press and closes.
    // (The X11 run checks the same with real clicks.)
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(edit->Popup()->isVisible());
    // The click may end the editor along with its popup, so the pointer is guarded and either
    // outcome passes below.
    QPointer<TGridInplaceSynEdit> alive(edit);
    // The click goes to the window and not to a widget, so the point is given in window
    // coordinates.
    const QPoint onButton = button->mapTo(&w.window, button->rect().center());
    QTest::mouseClick(w.window.windowHandle(), Qt::LeftButton, {}, onButton);
    QTest::qWait(50);
    QVERIFY(!QApplication::activePopupWidget());
    QVERIFY(!alive || !alive->DroppedDown());
}

// Supplies main with a QApplication. The moc file is included after it because the Q_OBJECT class
// is defined in this source file.
QTEST_MAIN(TestColumnGrid)
#include "test_colgrid.moc"
