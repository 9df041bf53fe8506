/*
 * Lets the user build a SELECT by dropping tables on a designer, choosing columns in a grid and
 * linking tables, then run it and hand its text back. TOQBuilderDialog::Execute opens the window
 * modally over an engine, which supplies the database, the statement parts and the result query.
 * GenerateSql collects the grid columns, shapes and links into the engine's parts and writes the
 * statement into the editor; RunSql and the final result use the editor's text, so manual edits
 * count. Grid columns and shapes are tied together by table alias, and removals on either side are
 * carried over to the other. While a statement runs, events are still handled, so the commands
 * that would disturb it test fRunning first.
 */
#include "dba/qrybuilderform.h"

#include "components/bksqlite3db.h"
#include "components/datasetmodel.h"
#include "components/sqlitedatasets.h"
#include "db/dbnode.h"
#include "dba/explorerframe.h"
#include "diagram/qrybuilderengine.h"
#include "editor/sqleditorframe.h"
#include "lib/exception.h"
#include "lib/gettext.h"
#include "lib/messages.h"
#include "ui/translate.h"

#include <Qsci/qsciscintilla.h>

#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Indexed by the grid's row constants, as are the cells written by Insert; a change in the order
// of the rows has to be made in both places.
const char* const kRowTitles[] = {TrNoop("Field"), TrNoop("Table"),    TrNoop("Alias"), TrNoop("Show"),
                                  TrNoop("Sort"),  TrNoop("Function"), TrNoop("Group")};

// The values the sort and function menu items write, by item (separators excluded).
const char* const kSortValues[] = {"", "Asc", "Desc"};
// Runs parallel to the captions of mnuFunc without the separator: "Maximum" is item 3 there and
// writes "Max" here. A caption added to the menu needs its value at the same place.
const char* const kFunctionValues[] = {"", "Avg", "Count", "Max", "Min", "Sum"};

// The program's own Exception carries its text as a QString, which is taken as it is; the bytes of
// what() from another exception are read as UTF-8.
QString MessageOf(const std::exception& error) {
    if (const auto* e = dynamic_cast<const Exception*>(&error)) return e->Message();
    return QString::fromUtf8(error.what());
}

// The menu's items without its separators.
QList<QAction*> Items(QMenu* menu) {
    QList<QAction*> items;
    // Leaving separators out makes an item's position equal to its index in the value tables:
    // "Ascending" is the third action of the sort menu, after "No Sort" and the line, but item 1
    // here, and kSortValues[1] is "Asc".
    for (QAction* action : menu->actions())
        if (!action->isSeparator()) items << action;
    return items;
}

} // namespace

// ---- the column grid ---------------------------------------------------------

TOQBGrid::TOQBGrid(QWidget* parent) : QTableWidget(7, 2, parent) {
    // Column 0 holds the row titles and the query's columns start at 1. The table never has fewer
    // than two columns, so an empty query is one blank column 1 together with fIsEmpty, and code
    // that reads cells has to test that flag.
    setObjectName(QStringLiteral("Grid"));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    for (int row = rowField; row <= rowGroup; ++row) {
        auto* title = new QTableWidgetItem(Tr(kRowTitles[row]));
        title->setFlags(Qt::ItemIsEnabled);
        title->setBackground(palette().button());
        setItem(row, 0, title);
        SetCell(1, row, QString());
    }
    resizeColumnToContents(0);
}

QMenu* TOQBGrid::mnuTbl() {
    // The menus are made at their first use and kept in their fields, because MenuPicked tells
    // them apart by comparing pointers.
    return fTbl ? fTbl : MakeMenu(fTbl, "mnuTbl", {TrNoop("Remove")}, false);
}

QMenu* TOQBGrid::mnuFunc() {
    return fFunc ? fFunc
                 : MakeMenu(fFunc, "mnuFunc",
                            {TrNoop("No function"), nullptr, TrNoop("Average"), TrNoop("Count"),
                             TrNoop("Maximum"), TrNoop("Minimum"), TrNoop("Sum")},
                            true);
}

QMenu* TOQBGrid::mnuGroup() {
    // A single checkable item outside an action group can be shown without its tick, which an
    // exclusive group would not let the user bring about by clicking.
    if (!fGroup) Items(MakeMenu(fGroup, "mnuGroup", {TrNoop("Group")}, false)).first()->setCheckable(true);
    return fGroup;
}

QMenu* TOQBGrid::mnuSort() {
    return fSort ? fSort
                 : MakeMenu(fSort, "mnuSort",
                            {TrNoop("No Sort"), nullptr, TrNoop("Ascending"), TrNoop("Descending")}, true);
}

QMenu* TOQBGrid::mnuShow() {
    if (!fShow) Items(MakeMenu(fShow, "mnuShow", {TrNoop("Show")}, false)).first()->setCheckable(true);
    return fShow;
}

// Builds a menu from captions in which a null entry stands for a separator, and stores it in the
// field passed by reference. With radio set, the items share an exclusive group, so that one
// choice replaces another. Every menu reports to MenuPicked.
QMenu* TOQBGrid::MakeMenu(QMenu*& made, const char* name, const QList<const char*>& captions, bool radio) {
    auto* menu = new QMenu(this);
    made = menu;
    menu->setObjectName(QString::fromLatin1(name));
    auto* group = radio ? new QActionGroup(menu) : nullptr;
    for (const char* caption : captions) {
        if (!caption) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(Tr(caption));
        if (group) {
            action->setCheckable(true);
            group->addAction(action);
        }
    }
    connect(menu, &QMenu::triggered, this, [this, menu](QAction* action) { MenuPicked(menu, action); });
    return menu;
}

// Takes the column first, whereas QTableWidget::item takes the row first. A cell without an item
// reads as an empty string.
QString TOQBGrid::Cell(int column, int row) const {
    const QTableWidgetItem* cell = item(row, column);
    return cell ? cell->text() : QString();
}

void TOQBGrid::SetCell(int column, int row, const QString& text) {
    QTableWidgetItem* cell = item(row, column);
    // insertColumn adds cells without items, so the first write to such a cell has to make one.
    // Only ItemIsEnabled is set, which keeps the cell from being edited or selected.
    if (!cell) {
        cell = new QTableWidgetItem;
        cell->setFlags(Qt::ItemIsEnabled);
        setItem(row, column, cell);
    }
    cell->setText(text);
}

QList<TQBColumn> TOQBGrid::Columns() const {
    QList<TQBColumn> columns;
    // Without this test the blank placeholder column would reach the statement as a column with no
    // field name.
    if (fIsEmpty) return columns;
    for (int c = 1; c < columnCount(); ++c)
        columns << TQBColumn{Cell(c, rowField), Cell(c, rowTable),    Cell(c, rowAlias), Cell(c, rowShow),
                             Cell(c, rowSort),  Cell(c, rowFunction), Cell(c, rowGroup)};
    return columns;
}

int TOQBGrid::MaxSW(const QString& a, const QString& b) const {
    return std::max(fontMetrics().horizontalAdvance(a), fontMetrics().horizontalAdvance(b));
}

// Only the field and table names decide the width, plus 8 pixels of room. Columns outside the
// range, and the title column, are ignored, so Insert can pass its neighbours' indexes without
// testing them.
void TOQBGrid::FitColumn(int column) {
    if (column < 1 || column >= columnCount()) return;
    setColumnWidth(column, MaxSW(Cell(column, rowField), Cell(column, rowTable)) + 8);
}

// Puts a field into the grid as a shown column without sort, function or grouping. An empty grid
// fills its blank column 1 whatever position is asked for. Otherwise an index outside the table
// appends: with the titles and two columns present, -1 gives the new column index 3. An index
// inside inserts there, but 0 is moved to 1 to keep the titles first.
void TOQBGrid::Insert(int column, const QString& field, const QString& tableName, const QString& alias) {
    int target = 1;
    if (fIsEmpty) {
        fIsEmpty = false;
    } else if (column < 0 || column >= columnCount()) {
        insertColumn(columnCount());
        target = columnCount() - 1;
    } else {
        target = std::max(column, 1);
        insertColumn(target);
    }
    const QString cells[] = {field,     tableName, alias,    QStringLiteral("Show"),
                             QString(), QString(), QString()};
    for (int row = rowField; row <= rowGroup; ++row)
        SetCell(target, row, cells[row]);
    FitColumn(target - 1);
    FitColumn(target);
    FitColumn(target + 1);
    FitColumn(columnCount() - 1);
}

// Field and alias together identify a column, since the same table can be placed twice under
// different aliases. Gives the first match, or -1.
int TOQBGrid::FindColumn(const QString& field, const QString& alias) const {
    if (fIsEmpty) return -1;
    for (int c = 1; c < columnCount(); ++c)
        if (Cell(c, rowField) == field && Cell(c, rowAlias) == alias) return c;
    return -1;
}

// Tells whether the field of this column is in the grid a second time under the same alias.
// RemoveGridColumn asks this before it unticks the field in the shape.
bool TOQBGrid::FindSameColumn(int column) const {
    for (int c = 1; c < columnCount(); ++c)
        if (c != column && Cell(c, rowField) == Cell(column, rowField) &&
            Cell(c, rowAlias) == Cell(column, rowAlias))
            return true;
    return false;
}

void TOQBGrid::RemoveColumn(int column) {
    if (column < 1 || column >= columnCount() || fIsEmpty) return;
    // The count includes the titles, so 3 means at least two query columns. The last one is
    // blanked instead of removed, which keeps the two-column minimum that Insert builds on.
    if (columnCount() >= 3) {
        removeColumn(column);
    } else {
        for (int row = rowField; row <= rowGroup; ++row)
            SetCell(1, row, QString());
        fIsEmpty = true;
    }
    // The column of the last click may have been the one at the end; the remembered index is
    // pulled back into the table.
    if (fCurrCol >= columnCount()) fCurrCol = columnCount() - 1;
}

void TOQBGrid::RemoveColumn4Tbl(const QString& alias) {
    // Runs from the right because a removal shifts the columns after it. With columns 1 and 2 both
    // of this alias, 2 is removed, then 1 is blanked and fIsEmpty is set.
    for (int c = columnCount() - 1; c >= 1; --c)
        if (!fIsEmpty && Cell(c, rowAlias) == alias) RemoveColumn(c);
}

void TOQBGrid::Refresh() {
    viewport()->update();
}

void TOQBGrid::FitRows() {
    // Shares the visible height among the seven rows, less one pixel each for a grid line: 210
    // pixels give 30 - 1 = 29 per row. The lower bound of 1 holds when the tab is squeezed to
    // almost nothing.
    const int height = std::max(1, viewport()->height() / 7 - (showGrid() ? 1 : 0));
    for (int row = 0; row < rowCount(); ++row)
        setRowHeight(row, height);
}

void TOQBGrid::resizeEvent(QResizeEvent* event) {
    QTableWidget::resizeEvent(event);
    FitRows();
}

// A left click opens the menu that belongs to the clicked row. popup returns at once, so the
// column is kept in fCurrCol for MenuPicked, which runs when an item is chosen. Table and alias
// rows have no menu.
void TOQBGrid::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QTableWidget::mousePressEvent(event);
        return;
    }
    const int column = columnAt(event->position().toPoint().x());
    const int row = rowAt(event->position().toPoint().y());
    // A click on the titles stores 0 here, an index that MenuPicked refuses.
    if (column >= 0) fCurrCol = column;
    if (column < 1 || row < 0 || fIsEmpty) return;
    // The all-columns column only offers to be removed.
    if (Cell(column, rowField) == u"*" && row != rowField) return;
    const QPoint at = event->globalPosition().toPoint();
    auto check = [](QMenu* menu, int index) {
        const QList<QAction*> items = Items(menu);
        for (int i = 0; i < items.size(); ++i)
            items[i]->setChecked(i == index);
    };
    // Finds the menu item for the cell's text. The search starts at 1, and an empty or unknown
    // text gives 0, the "No Sort" or "No function" item.
    auto indexOf = [this, column](int cellRow, const char* const* values, int count) {
        for (int i = 1; i < count; ++i)
            if (Cell(column, cellRow) == QLatin1String(values[i])) return i;
        return 0;
    };
    switch (row) {
    case rowField:
        mnuTbl()->popup(at);
        break;
    case rowShow:
        // The ticks are set from the cell before each popup, as the menu is shared by the columns.
        // Index -1 matches no item and so clears the tick.
        check(mnuShow(), Cell(column, rowShow) == u"Show" ? 0 : -1);
        mnuShow()->popup(at);
        break;
    case rowSort:
        check(mnuSort(), indexOf(rowSort, kSortValues, std::size(kSortValues)));
        mnuSort()->popup(at);
        break;
    case rowFunction:
        check(mnuFunc(), indexOf(rowFunction, kFunctionValues, std::size(kFunctionValues)));
        mnuFunc()->popup(at);
        break;
    case rowGroup:
        check(mnuGroup(), Cell(column, rowGroup) == u"Group" ? 0 : -1);
        mnuGroup()->popup(at);
        break;
    default:
        break;
    }
}

void TOQBGrid::MenuPicked(QMenu* menu, QAction* action) {
    const int column = fCurrCol;
    // The grid may have changed while the menu was open, so the remembered column is tested again
    // before it is used.
    if (column < 1 || column >= columnCount() || fIsEmpty) return;
    // The position without separators selects the value to write: "Descending" is item 2 and gives
    // "Desc".
    const int index = static_cast<int>(Items(menu).indexOf(action));
    if (menu == fTbl) {
        // The grid does not remove the column itself, because the field's tick in the designer has
        // to be dealt with as well; the window does both in RemoveGridColumn.
        if (OnRemove) OnRemove(column);
    } else if (menu == fShow) {
        // The new state comes from the cell's text and not from the action's tick, which Qt has
        // already flipped by the time the signal arrives.
        SetCell(column, rowShow, Cell(column, rowShow) == u"Show" ? QString() : QStringLiteral("Show"));
    } else if (menu == fGroup) {
        SetCell(column, rowGroup, Cell(column, rowGroup) == u"Group" ? QString() : QStringLiteral("Group"));
    } else if (menu == fSort) {
        SetCell(column, rowSort, QString::fromLatin1(kSortValues[index]));
    } else if (menu == fFunc) {
        SetCell(column, rowFunction, QString::fromLatin1(kFunctionValues[index]));
    }
    Refresh();
}

// ---- the link options dialog -------------------------------------------------

TFormQBLink::TFormQBLink(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormQBLink"));
    setWindowTitle(QString::fromUtf8(TrNoop("Link Options")));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    auto* layout = new QVBoxLayout(this);
    auto* texts = new QFormLayout;
    const char* const labels[] = {TrNoop("Table 1"), TrNoop("Table 2"), TrNoop("Column 1"),
                                  TrNoop("Column 2")};
    // The order of the labels fixes what each index means: 0 and 1 are the tables, 2 and 3 the
    // columns. The accessors below rely on it, and the object names count from 1, edt1 to edt4.
    for (int i = 0; i < 4; ++i) {
        fTexts[i] = new QLineEdit(this);
        fTexts[i]->setReadOnly(true);
        fTexts[i]->setObjectName(QStringLiteral("edt%1").arg(i + 1));
        auto* label = new QLabel(QString::fromUtf8(labels[i]), this);
        texts->addRow(label, fTexts[i]);
    }
    layout->addLayout(texts);
    // Makes a box of radio buttons whose button ids are their positions in the caption list. These
    // ids are what LinkOpt and LinkType hand out.
    auto makeGroup = [this, layout](const char* title, const char* name, const QList<const char*>& captions,
                                    bool translate) {
        auto* box = new QGroupBox(QString::fromUtf8(title), this);
        box->setObjectName(QString::fromLatin1(name));
        auto* boxLayout = new QHBoxLayout(box);
        auto* group = new QButtonGroup(box);
        for (int i = 0; i < captions.size(); ++i) {
            auto* button = new QRadioButton(QString::fromUtf8(captions[i]), box);
            // The operators are SQL and stay as they are.
            if (!translate) button->setProperty("noTranslate", true);
            group->addButton(button, i);
            boxLayout->addWidget(button);
        }
        // One button is checked from the start, so checkedId has an answer even if the caller sets
        // nothing.
        group->button(0)->setChecked(true);
        layout->addWidget(box);
        return group;
    };
    // The position is the operator's number: 0 is "=" and 5 is "<>". Reordering the list would
    // change the meaning of the numbers kept in the links.
    fOperators =
        makeGroup(TrNoop("Join Operator"), "rgJoinOperator", {"=", "<", ">", "<=", ">=", "<>"}, false);
    // The order has to agree with the qlt constants, since SetFullOuterAllowed looks buttons up by
    // them.
    fTypes =
        makeGroup(TrNoop("Join Type"), "rgJoinType",
                  {TrNoop("Inner"), TrNoop("Left Outer"), TrNoop("Right Outer"), TrNoop("Full Outer")}, true);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QString::fromUtf8(TrNoop("&Ok")), QDialogButtonBox::AcceptRole);
    buttons->addButton(QString::fromUtf8(TrNoop("&Cancel")), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    TranslateComponent(this);
    // Measured after the translation, because translated captions can be wider or narrower.
    setFixedSize(sizeHint());
}

QString TFormQBLink::TableName1() const {
    return fTexts[0]->text();
}
void TFormQBLink::SetTableName1(const QString& value) {
    fTexts[0]->setText(value);
}
QString TFormQBLink::TableName2() const {
    return fTexts[1]->text();
}
void TFormQBLink::SetTableName2(const QString& value) {
    fTexts[1]->setText(value);
}
QString TFormQBLink::FieldName1() const {
    return fTexts[2]->text();
}
void TFormQBLink::SetFieldName1(const QString& value) {
    fTexts[2]->setText(value);
}
QString TFormQBLink::FieldName2() const {
    return fTexts[3]->text();
}
void TFormQBLink::SetFieldName2(const QString& value) {
    fTexts[3]->setText(value);
}
int TFormQBLink::LinkOpt() const {
    return fOperators->checkedId();
}
void TFormQBLink::SetLinkOpt(int value) {
    // A number without a button leaves the present choice alone.
    if (QAbstractButton* button = fOperators->button(value)) button->setChecked(true);
}
int TFormQBLink::LinkType() const {
    return fTypes->checkedId();
}
void TFormQBLink::SetLinkType(int value) {
    QAbstractButton* button = fTypes->button(value);
    // isVisibleTo asks whether the button would show once the dialog does; isVisible would be
    // false for every button before exec. A hidden Full Outer is thereby refused.
    if (button && button->isVisibleTo(this)) button->setChecked(true);
}
// Has to be called before SetLinkType, which goes by the button's visibility. If Full Outer is
// checked when it is withdrawn, the choice falls back to Inner, so that no hidden button stays
// selected.
void TFormQBLink::SetFullOuterAllowed(bool value) {
    QAbstractButton* full = fTypes->button(qltFullOuter);
    full->setVisible(value);
    if (!value && full->isChecked()) fTypes->button(qltInner)->setChecked(true);
}

// ---- the window --------------------------------------------------------------

TFormQryBuilder::TFormQryBuilder(TOQBuilderDialog* dialog, QWidget* parent)
    : QDialog(parent), fDialog(dialog) {
    setObjectName(QStringLiteral("FormQryBuilder"));
    // The window lives only while it is shown modally, so no language switch
    // reaches it: its texts are looked up once, as they are made.
    setWindowTitle(Tr("Query Builder"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    resize(900, 640);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The tool bar is a row of flat tool buttons, spaced as the style spaces
    // a tool bar's: the window never gets narrower than its commands, so a
    // QToolBar's overflow menu would never show, and the style decodes that
    // menu's picture anew for every QToolBar made.
    QBBar = new QWidget(this);
    QBBar->setObjectName(QStringLiteral("QBBar"));
    auto* barLayout = new QHBoxLayout(QBBar);
    const int barMargin = style()->pixelMetric(QStyle::PM_ToolBarFrameWidth) +
                          style()->pixelMetric(QStyle::PM_ToolBarItemMargin);
    barLayout->setContentsMargins(barMargin, barMargin, barMargin, barMargin);
    barLayout->setSpacing(style()->pixelMetric(QStyle::PM_ToolBarItemSpacing));
    // Makes an action and its button together. The button follows the action's enabled and checked
    // state, so the rest of the window deals with actions only. Its object name has "Button"
    // added, as in btnNewButton, to stay distinct from the action's.
    auto add = [this, barLayout](const char* name, const char* caption) {
        auto* action = new QAction(Tr(caption), this);
        action->setObjectName(QString::fromLatin1(name));
        // The button shows the action's text, and as its hint too.
        auto* button = new QToolButton(QBBar);
        button->setObjectName(QString::fromLatin1(name) + QLatin1String("Button"));
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setDefaultAction(action);
        barLayout->addWidget(button);
        return action;
    };
    btnNew = add("btnNew", TrNoop("New Model"));
    btnPages = add("btnPages", TrNoop("Show Pages"));
    btnTables = add("btnTables", TrNoop("Show Tables"));
    btnSQL = add("btnSQL", TrNoop("Generate SQL"));
    actRun = add("actRun", TrNoop("Run Current SQL"));
    actStop = add("actStop", TrNoop("Cancel Query"));
    actOk = add("actOk", TrNoop("OK"));
    btnCancel = add("btnCancel", TrNoop("Cancel"));
    // Both toggles start checked to match the visible parts. This happens before their signals are
    // connected, so ShowPart is not run for it.
    btnPages->setCheckable(true);
    btnPages->setChecked(true);
    btnTables->setCheckable(true);
    btnTables->setChecked(true);
    barLayout->addStretch(1);
    layout->addWidget(QBBar);

    VSplitter = new QSplitter(Qt::Horizontal, this);
    VSplitter->setObjectName(QStringLiteral("VSplitter"));
    // Neither side can be dragged down to nothing; hiding a part is left to the toggle buttons.
    VSplitter->setChildrenCollapsible(false);
    ExplorerFrame = new TExplorerFrame(VSplitter);
    ExplorerFrame->SetDragObjects(true);
    HSplitter = new QSplitter(Qt::Vertical, VSplitter);
    HSplitter->setObjectName(QStringLiteral("HSplitter"));
    HSplitter->setChildrenCollapsible(false);
    FrameDesigner = new TFrameDesigner(HSplitter);
    Pages = new QTabWidget(HSplitter);
    Pages->setObjectName(QStringLiteral("Pages"));
    TabColumns = new QWidget(Pages);
    TabColumns->setObjectName(QStringLiteral("TabColumns"));
    TabSQL = new QWidget(Pages);
    TabSQL->setObjectName(QStringLiteral("TabSQL"));
    TabResults = new QWidget(Pages);
    TabResults->setObjectName(QStringLiteral("TabResults"));
    Pages->addTab(TabColumns, Tr("Columns"));
    Pages->addTab(TabSQL, Tr("SQL"));
    Pages->addTab(TabResults, Tr("Results"));
    // Extra width goes to the designer side, while the tree keeps its own.
    VSplitter->setStretchFactor(0, 0);
    VSplitter->setStretchFactor(1, 1);
    VSplitter->setSizes({200, 700});
    HSplitter->setSizes({400, 200});
    layout->addWidget(VSplitter, 1);

    Grid = new TOQBGrid(TabColumns);
    auto* columnsLayout = new QVBoxLayout(TabColumns);
    columnsLayout->setContentsMargins(0, 0, 0, 0);
    columnsLayout->addWidget(Grid);
    Grid->OnRemove = [this](int column) { RemoveGridColumn(column); };

    // The SQL editor is made when it is first needed: most of the window's
    // opening time would otherwise go to an editor nobody has looked at yet.
    auto* sqlLayout = new QVBoxLayout(TabSQL);
    sqlLayout->setContentsMargins(0, 0, 0, 0);
    // So is the results grid: the model it shows is there from the start.
    connect(Pages, &QTabWidget::currentChanged, this, [this] {
        if (Pages->currentWidget() == TabSQL) Editor();
        if (Pages->currentWidget() == TabResults) ResultsGrid();
    });
    // Starts without a dataset; OpenDatabase attaches the engine's result query.
    ResDataSource = new TDatasetModel(nullptr, this);
    auto* resultsLayout = new QVBoxLayout(TabResults);
    resultsLayout->setContentsMargins(0, 0, 0, 0);

    // The designer reaches the grid and the link dialog through these two pointers, and the
    // destructor has to clear them again.
    FrameDesigner->ColumnGrid = Grid;
    FrameDesigner->LinkOptionsEditor = this;
    // In a scroll area, drag and drop events arrive at the viewport and not at the view, so both
    // the permission and the filter go there.
    FrameDesigner->dvDesigner->viewport()->setAcceptDrops(true);
    FrameDesigner->dvDesigner->viewport()->installEventFilter(this);
    Pages->setCurrentWidget(TabColumns);

    connect(btnNew, &QAction::triggered, this, &TFormQryBuilder::ClearAll);
    connect(btnPages, &QAction::toggled, this, [this](bool on) { ShowPart(HSplitter, Pages, on); });
    connect(btnTables, &QAction::toggled, this, [this](bool on) { ShowPart(VSplitter, ExplorerFrame, on); });
    connect(btnSQL, &QAction::triggered, this, &TFormQryBuilder::GenerateSql);
    connect(actRun, &QAction::triggered, this, &TFormQryBuilder::RunSql);
    connect(actStop, &QAction::triggered, this, [this] {
        auto* engine = qobject_cast<TOQBEngineSqlite*>(Engine());
        // This click can arrive during a run because RunSql's progress hook handles events.
        // fStopped is set before the interrupt, so that RunSql knows the resulting error was asked
        // for and shows no message.
        if (fRunning && engine && engine->Database()) {
            fStopped = true;
            engine->Database()->Interrupt();
        }
    });
    connect(actOk, &QAction::triggered, this, &QDialog::accept);
    connect(btnCancel, &QAction::triggered, this, &QDialog::reject);
    // Whether there is a statement depends on text typed into the editor, so the buttons are
    // brought up to date ten times a second instead of after each change.
    auto* updateTimer = new QTimer(this);
    updateTimer->setInterval(100);
    connect(updateTimer, &QTimer::timeout, this, &TFormQryBuilder::UpdateActions);
    updateTimer->start();
    UpdateActions();
}

TFormQryBuilder::~TFormQryBuilder() {
    // The designer's shapes call back into the grid while they go.
    FrameDesigner->ColumnGrid = nullptr;
    FrameDesigner->LinkOptionsEditor = nullptr;
    // The result query is the engine's and is not destroyed with the window, so the model lets go
    // of it before it is destroyed itself.
    ResDataSource->SetDataSet(nullptr);
}

// Looked up at each call and null when there is no dialog or engine, so callers test it before
// use.
TOQBEngine* TFormQryBuilder::Engine() const {
    return fDialog ? fDialog->OQBEngine() : nullptr;
}

// Reads the editor only if it exists. Going through Editor() here would create it at once, since
// UpdateActions asks for the text on every timer tick.
QString TFormQryBuilder::SQL() const {
    return SQLEditorFrame ? SQLEditorFrame->seSql()->text() : QString();
}

QTableView* TFormQryBuilder::ResultsGrid() {
    if (!ResDBGrid) {
        ResDBGrid = new QTableView(TabResults);
        ResDBGrid->setObjectName(QStringLiteral("ResDBGrid"));
        ResDBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        ResDBGrid->setModel(ResDataSource);
        TabResults->layout()->addWidget(ResDBGrid);
    }
    return ResDBGrid;
}

TSQLEditorFrame* TFormQryBuilder::Editor() {
    if (!SQLEditorFrame) {
        SQLEditorFrame = new TSQLEditorFrame(TabSQL);
        TabSQL->layout()->addWidget(SQLEditorFrame);
        // The frame is made after the window has looked up its own texts, so it needs a
        // translation of its own.
        TranslateComponent(SQLEditorFrame);
    }
    return SQLEditorFrame;
}

// Keeps the commands in step with the statement and the running state. btnCancel stays enabled
// throughout, because done turns it into a stop while a statement runs.
void TFormQryBuilder::UpdateActions() {
    const bool hasSql = !SQL().trimmed().isEmpty();
    actRun->setEnabled(hasSql && !fRunning);
    actOk->setEnabled(hasSql && !fRunning);
    actStop->setEnabled(fRunning);
    btnNew->setEnabled(!fRunning);
    btnSQL->setEnabled(!fRunning);
}

// Fills the table tree and connects the results model. Without an engine nothing happens. An
// exception skips the remaining steps and shows no message, so the window still opens.
void TFormQryBuilder::OpenDatabase() {
    TOQBEngine* engine = Engine();
    if (!engine) return;
    try {
        engine->InitTableList();
        auto* sqlite = qobject_cast<TOQBEngineSqlite*>(engine);
        if (sqlite && sqlite->Database()) {
            auto node = std::make_unique<TDBNode>();
            node->SetNodeDatabase(sqlite->Database());
            // The database belongs to the engine and is still needed after the tree node has gone.
            node->SetCloseDbOnFree(false);
            node->SetDBAlias(QStringLiteral("Database"));
            node->SetHideStates({nsTrigger, nsIndex, nsCollation, nsFields});
            // The unique_ptr is empty once the node has moved into the tree, so a plain pointer is
            // kept for the refresh that follows.
            TDBNode* raw = node.get();
            ExplorerFrame->AddNode(std::move(node), nullptr);
            raw->RefreshChildren();
            ExplorerFrame->Tree()->FullExpand();
            FrameDesigner->Database = sqlite->Database();
        }
        // Outside the branch above, since an engine that is not the SQLite one has a result query
        // too.
        ResDataSource->SetDataSet(engine->ResultQuery());
    } catch (const std::exception&) {
        // The tree stays empty.
    }
    setWindowTitle(Tr("Query Builder"));
}

// Handles drags over the designer. Returning true ends the event here, so the view's own drop
// handling does not see it; other events go on to QDialog.
bool TFormQryBuilder::eventFilter(QObject* watched, QEvent* event) {
    if (watched != FrameDesigner->dvDesigner->viewport()) return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Enter and move events derive from QDropEvent in Qt, so one cast serves both cases.
        auto* drag = static_cast<QDropEvent*>(event);
        TDraggedObject object;
        if (!fRunning && DecodeDraggedObject(drag->mimeData(), object)) {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        TDraggedObject object;
        if (fRunning || !DecodeDraggedObject(drop->mimeData(), object)) return true;
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // Not inside the drag's own event loop: the drop may show messages.
        const QPoint at = drop->position().toPoint();
        // The lambda holds copies of the names and the position because the event is gone when it
        // runs. With the window as context object, the call is dropped if the window is destroyed
        // first.
        QTimer::singleShot(0, this, [this, object, at] { DropObject(object.Schema, object.Name, at); });
        return true;
    }
    default:
        return QDialog::eventFilter(watched, event);
    }
}

// Places a table on the designer and gives its shape, or null when that fails. An exception is
// reported here and does not reach the caller. fRunning is tested again because the call comes
// later than the drop.
TDiagramERTable* TFormQryBuilder::DropObject(const QString& schema, const QString& name, QPoint at) {
    auto* engine = qobject_cast<TOQBEngineSqlite*>(Engine());
    if (!engine || !engine->Database() || fRunning) return nullptr;
    TBkSqlite3DB* db = engine->Database();
    try {
        FrameDesigner->Database = db;
        // An empty schema counts as "main" for the alias only. The map and the column queries get
        // the schema as it came, and CollectModel later reads it from the map by alias.
        const QString alias = engine->GenerateAlias(schema.isEmpty() ? QStringLiteral("main") : schema, name);
        fSchemaOfAlias.insert(alias, schema);
        // The names from the columns' own list, the types from the typed list
        // of the same PRAGMA ("name=type": a name may hold "=" itself).
        QStringList names, keys, typed;
        QString error;
        if (!db->GetColumns(schema, name, names, keys, error)) throw Exception(error);
        db->GetFieldNames(schema, name, typed);
        // The shape's first row is the all-columns entry, which has no type.
        TTableColumns fields{{QStringLiteral("*"), QString()}};
        for (int i = 0; i < names.size(); ++i) {
            // The whole name plus "=" must match, not just the text up to the first "=". A column
            // "a=b" with the entry "a=b=INTEGER" has the prefix of 4 characters cut off, leaving
            // "INTEGER". If the lists do not line up, the type stays empty.
            const QString type = i < typed.size() && typed[i].startsWith(names[i] + u'=')
                                     ? typed[i].mid(names[i].size() + 1)
                                     : QString();
            fields.append({names[i], type});
        }
        TDiagramERTable* table = FrameDesigner->InsertTable(name, alias, fields, at.x(), at.y());
        if (!table) return nullptr;
        // A table that goes takes its grid columns along, unless another
        // shape of the same alias stays (a duplicate).
        const auto removeLinks = table->OnDestroy;
        // The handler can run when the grid or the designer has already gone; these pointers turn
        // null then, and it stops after the earlier handler has run.
        QPointer<TOQBGrid> grid = Grid;
        QPointer<TFrameDesigner> designer = FrameDesigner;
        // Wraps the handler the shape already had, which is called first so that its work is not
        // lost. The alias is captured by value, so the check for a duplicate does not read it from
        // the shape being destroyed.
        table->OnDestroy = [removeLinks, grid, designer, alias](TCustomDiagram* sender) {
            if (removeLinks) removeLinks(sender);
            if (!grid || !designer) return;
            TDiagrams* diagrams = designer->dvDesigner->Diagrams();
            for (int i = 0; i < diagrams->Count(); ++i) {
                auto* other = qobject_cast<TDiagramERTable*>(diagrams->GetDiagram(i));
                if (other && other != sender && other->TableAlias == alias) return;
            }
            grid->RemoveColumn4Tbl(alias);
            grid->Refresh();
        };
        FrameDesigner->SetTableKeys(table, schema, name);
        FrameDesigner->dvDesigner->viewport()->update();
        return table;
    } catch (const std::exception& e) {
        MsgError(MessageOf(e));
        return nullptr;
    }
}

// Takes a column out of the grid and unticks its field in the designer. The tick stays if the same
// field and alias are in the grid a second time, because that other column still stands for it.
void TFormQryBuilder::RemoveGridColumn(int column) {
    if (!Grid->FindSameColumn(column)) {
        // Untick the field in the shape of the column's own alias: a table
        // placed twice has one shape per alias.
        const QString alias = Grid->Cell(column, TOQBGrid::rowAlias);
        const QString field = Grid->Cell(column, TOQBGrid::rowField);
        TDiagrams* diagrams = FrameDesigner->dvDesigner->Diagrams();
        for (int i = diagrams->Count() - 1; i >= 0; --i) {
            auto* table = qobject_cast<TDiagramERTable*>(diagrams->GetDiagram(i));
            if (!table || table->TableAlias != alias) continue;
            for (int row = 0; row < table->Count(); ++row)
                if (table->GetItems(row)->Field == field) table->GetItems(row)->Checked = false;
        }
        FrameDesigner->dvDesigner->viewport()->update();
    }
    // Comes last, because the alias and the field above are read from this very column.
    Grid->RemoveColumn(column);
    Grid->Refresh();
}

void TFormQryBuilder::ClearAll() {
    // The result query must not be closed while RunSql is opening it.
    if (fRunning) return;
    TDiagrams* diagrams = FrameDesigner->dvDesigner->Diagrams();
    // The grid is cleared by the aliases of the shapes, so this has to come before the designer
    // drops them.
    for (int i = diagrams->Count() - 1; i >= 0; --i)
        if (auto* table = qobject_cast<TDiagramERTable*>(diagrams->GetDiagram(i)))
            Grid->RemoveColumn4Tbl(table->TableAlias);
    FrameDesigner->dvDesigner->Clear();
    FrameDesigner->dvDesigner->viewport()->update();
    Grid->Refresh();
    // An editor that was never made has no text to clear and is not created for it.
    if (SQLEditorFrame) SQLEditorFrame->SetSQL(QString());
    if (TOQBEngine* engine = Engine()) {
        engine->CloseResultQuery();
        engine->ClearQuerySQL();
    }
    Pages->setCurrentWidget(TabColumns);
}

// Turns the designer's shapes into plain lists for the statement. Links refer to tables by their
// position in the table list, so a link between the first and second table becomes 0 and 1.
void TFormQryBuilder::CollectModel(QList<TQBTable>& tables, QList<TQBLink>& links) const {
    TDiagrams* diagrams = FrameDesigner->dvDesigner->Diagrams();
    QList<const TCustomDiagram*> shapes;
    for (int i = 0; i < diagrams->Count(); ++i) {
        auto* table = qobject_cast<TDiagramERTable*>(diagrams->GetDiagram(i));
        if (!table) continue;
        tables << TQBTable{fSchemaOfAlias.value(table->TableAlias), table->TableName, table->TableAlias};
        shapes << table;
    }
    // A second pass, because a link may stand before its tables in the diagram list. shapes was
    // filled in step with tables, so an index found in it is valid for both; an end that is not
    // among them gives -1.
    for (int i = 0; i < diagrams->Count(); ++i) {
        auto* link = qobject_cast<TDiagramMappingLink*>(diagrams->GetDiagram(i));
        if (!link) continue;
        links << TQBLink{static_cast<int>(shapes.indexOf(link->StartLink()->Diagram())),
                         static_cast<int>(shapes.indexOf(link->EndLink()->Diagram())),
                         link->FieldName1,
                         link->FieldName2,
                         link->LinkType,
                         link->LinkOpt};
    }
}

void TFormQryBuilder::GenerateSql() {
    TOQBEngine* engine = Engine();
    if (!engine || fRunning) return;
    QList<TQBTable> tables;
    QList<TQBLink> links;
    CollectModel(tables, links);
    // The parts go into the engine, from which GenerateSQL builds the text below. On either
    // failure the function returns with a message, and the editor keeps its previous statement.
    switch (AssembleQueryParts(Grid->Columns(), tables, links, engine->UseTableAliases, engine->Parts)) {
    case TQBAssembleResult::NoColumns:
        MsgInformation(Tr("Columns are not selected."));
        return;
    case TQBAssembleResult::OuterLinksUnordered:
        MsgError(Tr("The outer links cannot be written as one chain of joins."));
        return;
    case TQBAssembleResult::Ok:
        break;
    }
    // Editor() creates the frame if needed, so the direct uses of SQLEditorFrame after it have an
    // object. The text replaces whatever was typed before.
    Editor()->SetSQL(engine->GenerateSQL());
    // The statement is read from its start.
    SQLEditorFrame->seSql()->setCursorPosition(0, 0);
    // Moving the cursor does not ensure that the view is scrolled fully to the left, so the
    // horizontal offset is reset too.
    SQLEditorFrame->seSql()->SendScintilla(QsciScintilla::SCI_SETXOFFSET, static_cast<unsigned long>(0));
    Pages->setCurrentWidget(TabSQL);
    UpdateActions();
}

// Runs the editor's text, which may differ from the model, and shows the rows in the results tab.
// A failed statement leaves the current tab in front.
void TFormQryBuilder::RunSql() {
    auto* engine = qobject_cast<TOQBEngineSqlite*>(Engine());
    if (!engine || !engine->Database() || fRunning || SQL().trimmed().isEmpty()) return;
    TBkSqlite3DB* db = engine->Database();
    // Set before the statement starts, because the hook below handles user events in the middle of
    // it; the flag keeps a second run, a drop or a clear from starting then. UpdateActions must
    // follow, since the stop action is disabled until it sees the flag.
    fRunning = true;
    fStopped = false;
    UpdateActions();
    // While the statement runs the engine's progress hook keeps the window
    // alive (at most every 30 ms), so that it can be stopped.
    const auto previous = db->OnProgress;
    QElapsedTimer clock;
    clock.start();
    // Calls that come less than 30 ms after the last round of events return at once, so frequent
    // progress calls do not slow the statement much.
    db->OnProgress = [&clock](TASQLite3DB*, int&) {
        if (clock.elapsed() < 30) return;
        clock.restart();
        QCoreApplication::processEvents();
    };
    try {
        // The old result is closed before the query gets its new text.
        engine->CloseResultQuery();
        engine->SetQuerySQL(SQL());
        engine->OpenResultQuery();
    } catch (const std::exception& e) {
        // An interrupt that the user asked for also ends in an exception, and that one is not
        // reported.
        if (!fStopped) MsgError(MessageOf(e));
    }
    // The hook refers to the local clock, so it must be replaced before this function returns. The
    // catch above lets a failed statement reach this line as well.
    db->OnProgress = previous;
    fRunning = false;
    TSQLite3CustomDataset* result = engine->ResultQuery();
    if (result->Active()) {
        for (int i = 0; i < result->FieldCount(); ++i) {
            const TField* field = result->Fields(i);
            const TFieldType type = field->DataType();
            const bool wide =
                type == ftString || type == ftBlob || type == ftWideString || type == ftWideMemo;
            // Long text and blob columns start at 150 pixels: a text field of size 200 is set to
            // that width, while one of size 40 keeps the view's default.
            if (wide && field->Size() > 150) ResultsGrid()->setColumnWidth(i, 150);
        }
        Pages->setCurrentWidget(TabResults);
    }
    UpdateActions();
}

void TFormQryBuilder::ShowPart(QSplitter* splitter, QWidget* part, bool visible) {
    if (!visible) {
        // The sizes are taken before the part is hidden, while it still has its share of the
        // space. Each splitter has its own entry, so the two toggles do not overwrite each other's
        // values.
        fSplitterSizes.insert(splitter, splitter->sizes());
        part->hide();
    } else {
        part->show();
        if (fSplitterSizes.contains(splitter)) splitter->setSizes(fSplitterSizes.value(splitter));
    }
}

// Lets the user edit a link. linkOpt and linkType are both input and output, and they keep their
// values when the dialog is cancelled.
bool TFormQryBuilder::EditLinkOptions(const QString& tableName1, const QString& fieldName1,
                                      const QString& tableName2, const QString& fieldName2, int& linkOpt,
                                      int& linkType) {
    TFormQBLink dialog(this);
    // Comes before SetLinkType, which refuses a hidden choice: a link stored as full outer opens
    // as Inner when the engine does not support that join.
    dialog.SetFullOuterAllowed(Engine() && Engine()->SupportsFullOuterJoin());
    dialog.SetTableName1(tableName1);
    dialog.SetFieldName1(fieldName1);
    dialog.SetTableName2(tableName2);
    dialog.SetFieldName2(fieldName2);
    dialog.SetLinkOpt(linkOpt);
    dialog.SetLinkType(linkType);
    if (dialog.exec() != QDialog::Accepted) return false;
    linkOpt = dialog.LinkOpt();
    linkType = dialog.LinkType();
    return true;
}

void TFormQryBuilder::done(int result) {
    // A running statement is stopped first; the window closes once it ended.
    if (fRunning) {
        // trigger has no effect on a disabled action, so this depends on RunSql having enabled the
        // stop action at its start.
        actStop->trigger();
        return;
    }
    QDialog::done(result);
}

// ---- the dialog component -----------------------------------------------------

TOQBuilderDialog::TOQBuilderDialog(QObject* parent) : QObject(parent) {}

TOQBuilderDialog::~TOQBuilderDialog() {
    delete fForm;
}

// Only the pointer is kept, and the destructor does not delete the engine, so its lifetime is the
// caller's concern.
void TOQBuilderDialog::SetOQBEngine(TOQBEngine* engine) {
    fEngine = engine;
}

bool TOQBuilderDialog::Execute(QWidget* parent) {
    // One window at a time: a nested call, or one without an engine, gives false just as a
    // cancelled dialog does.
    if (fForm || !fEngine) return false;
    auto form = std::make_unique<TFormQryBuilder>(this, parent);
    fForm = form.get();
    form->ExplorerFrame->SetIsExplorer(false);
    // Done before exec, so that the window appears with its tree already filled.
    form->OpenDatabase();
    const bool confirmed = form->exec() == QDialog::Accepted;
    // SQL is assigned only after OK; a cancelled dialog leaves the previous lines in place.
    if (confirmed) {
        // Lines as a string list holds them: a last line end starts no line.
        SQL = form->SQL().split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
        // "\r\n" stands first in the pattern, so the pair counts as one break. The text "a\r\nb\n"
        // splits into "a", "b" and an empty last entry, which is dropped here, leaving two lines.
        if (!SQL.isEmpty() && SQL.last().isEmpty()) SQL.removeLast();
    }
    // Tested again because the engine could have been replaced or cleared while the dialog's event
    // loop ran.
    if (fEngine) fEngine->CloseResultQuery();
    form.reset();
    return confirmed;
}
