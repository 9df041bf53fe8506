/*
 * Edits a table's definition in grids and check boxes and saves it to the SQLite database. One
 * record, fDesign, holds the definition: Load fills it from the CREATE TABLE text, FillControls
 * shows it, and ReadControls gathers the controls back into it before DDL is built or a save runs.
 * Column records and their ids are kept in step with the grid rows on every edit, indices are
 * edited directly in the record, while constraints and foreign keys stay in their grids until they
 * are read. fFilling marks changes made by code, so that they do not count as edits by the user.
 */
#include "dba/formedittable.h"

#include "components/bksqlite3db.h"
#include "components/sqlitedatasets.h"
#include "components/sqlitemonitor.h"
#include "db/dbnoderegistry.h"
#include "db/tableddl.h"
#include "db/tablerebuild.h"
#include "dba/dataframe.h"
#include "dba/formeditindex.h"
#include "dba/frametriggers.h"
#include "editor/sqleditorframe.h"
#include "lib/messages.h"
#include "lib/utils.h"
#include "ui/colgrid.h"
#include "ui/colpopup.h"
#include "ui/forms.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Choices offered in the Data Type cell. Nothing here checks a type against the list;
// FieldCellChanged stores whatever trimmed text the cell holds.
const char* const kTypeNames[] = {"bigint",     "binary",   "bit",       "blob",          "char",
                                  "datetime",   "decimal",  "float",     "image",         "int",
                                  "integer",    "money",    "nchar",     "ntext",         "null",
                                  "numeric",    "nvarchar", "real",      "smalldatetime", "smallint",
                                  "smallmoney", "text",     "timestamp", "tinyint",       "varchar"};

// False becomes an empty text and not "0", because RowIsEmpty looks at the text of the cells: an
// unchecked box must not make a blank row count as filled.
QString CheckText(bool value) {
    return value ? QStringLiteral("1") : QString();
}

// The column has to be attached with SetGrid first, since the grid's column count is worked out
// from the attached columns and the width is set through the column's index. With one fixed
// column, attaching the third data column gives a count of 1 + 3 = 4.
template <class Column> Column* AddColumn(TColumnGrid* grid, const char* caption, int width) {
    auto* column = new Column(grid);
    column->SetGrid(grid);
    grid->SetColCount(grid->FixedCols() + grid->ColumnsCount());
    column->SetCaption(QString::fromUtf8(caption));
    grid->setColumnWidth(column->Index(), width);
    return column;
}

// A grid that starts with its caption row and one empty data row.
TColumnGrid* NewGrid(QWidget* parent, const char* name, bool editing) {
    auto* grid = new TColumnGrid(parent);
    grid->setObjectName(QString::fromLatin1(name));
    TColGridOptions options = {goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goColSizing};
    // Editable grids let the user type in cells and move with Tab; the others select a whole row,
    // which suits a list whose entries are edited in a dialog.
    if (editing) {
        options |= goEditing;
        options |= goTabs;
    } else {
        options |= goRowSelect;
    }
    grid->SetOptions(options);
    grid->SetRowCount(2);
    return grid;
}

// The leading empty entry stands for "not set". It shifts the rest by one, so item i of the list
// sits at index i + 1 of the combo box; FillControls relies on this.
QStringList WithEmpty(const QStringList& items) {
    return QStringList{QString()} + items;
}

QAction* AddToolAction(QToolBar* bar, const char* name, const char* caption) {
    QAction* action = bar->addAction(QString::fromUtf8(caption));
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

// Down arrow on the last row appends a row when allowed.
void AppendRowOnDown(TColumnGrid* grid, const std::function<bool()>& allowed,
                     const std::function<void()>& appended = nullptr) {
    // The handler outlives this call, so the grid pointer and both functions are captured by
    // value. Capturing the parameters by reference would leave it with dangling references.
    grid->OnKeyDown = [grid, allowed, appended](QKeyEvent* event, bool& handled) {
        // Row numbers include the caption row: in a grid with RowCount 4 the last row is 3, and
        // Down on rows 1 or 2 is left to the grid.
        if (event->key() != Qt::Key_Down || grid->Row() != grid->RowCount() - 1) return;
        // A null function means that a row may be appended without any condition.
        if (allowed && !allowed()) return;
        grid->HideEditor();
        grid->SetRowCount(grid->RowCount() + 1);
        // Runs before the new row is selected, so that the caller's record for the row exists by
        // the time the selection reaches it.
        if (appended) appended();
        grid->SetRow(grid->RowCount() - 1);
        handled = true;
    };
}

// Blanks count as empty, and the fixed columns are left out. Objects attached to a row are not
// looked at, so a row whose visible cells were all cleared counts as empty even if it still
// carries hidden details, and ReadControls drops it.
bool RowIsEmpty(TColumnGrid* grid, int row) {
    for (int col = grid->FixedCols(); col < grid->ColCount(); ++col)
        if (!grid->Cells(col, row).trimmed().isEmpty()) return false;
    return true;
}

} // namespace

TFormEditTable::TFormEditTable(QWidget* parent) : TFormEdit(parent) {
    setObjectName(QStringLiteral("FormEditTable"));
    BuildEditPage();
    AddPage(TrNoop("Constraints"), BuildConstraintsPage(), QStringLiteral("DDL"));
    AddPage(TrNoop("Indices"), BuildIndicesPage(), QStringLiteral("DDL"));
    // Must be built after the constraints page: it puts that page's move, insert and drop actions
    // into its own tool bar and would otherwise add null pointers.
    AddPage(TrNoop("Foreign Keys"), BuildForeignPage(), QStringLiteral("DDL"));
    fTriggers = new TFrameTriggers(this);
    AddPage(TrNoop("Triggers"), fTriggers, QStringLiteral("DDL"));
    fDataPage = new QWidget(this);
    auto* dataLayout = new QVBoxLayout(fDataPage);
    dataLayout->setContentsMargins(0, 0, 0, 0);
    fDataFrame = new TDataFrame(fDataPage);
    dataLayout->addWidget(fDataFrame);
    AddPage(TrNoop("Data"), fDataPage, QStringLiteral("Log"));
    // Hidden until there is a table to read from. FillControls and AfterSave show it for an
    // existing table that has a rowid.
    SetTabVisible(QStringLiteral("Data"), false);

    auto markModified = [this] {
        if (!fFilling) SetModified(true);
    };
    connect(fTriggers->actAddTrigger(), &QAction::triggered, this, [this, markModified] {
        // A trigger needs a table to refer to, so nothing happens without a name or a usable
        // database. The column names passed on come from the grid and include columns that are not
        // saved yet.
        if (fName->text().trimmed().isEmpty() || !DatabaseUsable()) return;
        if (fTriggers->AddTrigger(Database(), fName->text().trimmed(), false, ColumnNames())) markModified();
    });
    connect(fTriggers->actEdtTrigger(), &QAction::triggered, this, [this, markModified] {
        if (fTriggers->EditTrigger(Database(), fName->text().trimmed(), false, ColumnNames())) markModified();
    });
    fTriggers->OnChanged = markModified;
    fTriggers->cgTriggers()->Model()->OnCellChanged = [markModified](int, int, const QString&) {
        markModified();
    };

    SetCaption(TrNoop("New Table"));
    TranslateComponent(this);
}

// The order matters because the dataset is a member: members are destroyed before the QWidget base
// class deletes the child widgets, so without the explicit delete the frame would outlive its
// dataset.
TFormEditTable::~TFormEditTable() {
    // The data frame goes before the dataset it shows.
    delete fDataFrame;
}

void TFormEditTable::BuildEditPage() {
    auto* header = new QGridLayout(jpEdit());
    header->setContentsMargins(4, 4, 4, 4);
    auto* nameLabel = new QLabel(TrNoop("Table Name"), jpEdit());
    nameLabel->setObjectName(QStringLiteral("lblName"));
    fName = new QLineEdit(jpEdit());
    fName->setObjectName(QStringLiteral("edtName"));
    fTemp = new QCheckBox(TrNoop("Temporary"), jpEdit());
    fTemp->setObjectName(QStringLiteral("chkTemp"));
    auto* primaryLabel = new QLabel(TrNoop("Primary Keys"), jpEdit());
    fPrimary = new TDropDownCheckList(jpEdit());
    fPrimary->setObjectName(QStringLiteral("drpPrimary"));
    fKeyConflictLabel = new QLabel(TrNoop("Conflict Algorithm"), jpEdit());
    fKeyConflict = new QComboBox(jpEdit());
    fKeyConflict->setObjectName(QStringLiteral("cbbKeyConflict"));
    // The entries are SQL words that ReadControls takes back by their text, so they are marked to
    // be left out of translation. A translated word would end up in the design.
    fKeyConflict->setProperty("noTranslate", true);
    fKeyConflict->addItems(WithEmpty(ConflictWords()));
    fWithoutRowId = new QCheckBox(TrNoop("Without RowID"), jpEdit());
    fWithoutRowId->setObjectName(QStringLiteral("chkWithouRId"));
    header->addWidget(nameLabel, 0, 0);
    header->addWidget(fName, 0, 1);
    header->addWidget(fTemp, 0, 2);
    header->addWidget(fWithoutRowId, 0, 3);
    header->addWidget(primaryLabel, 1, 0);
    header->addWidget(fPrimary, 1, 1);
    header->addWidget(fKeyConflictLabel, 1, 2);
    header->addWidget(fKeyConflict, 1, 3);
    header->setColumnStretch(1, 1);

    auto* tools = new QToolBar(jspEdit());
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    fMoveUp = AddToolAction(tools, "actMoveUp", TrNoop("Move Up"));
    fMoveDown = AddToolAction(tools, "actMoveDown", TrNoop("Move Down"));
    fInsertField = AddToolAction(tools, "actInsertField", TrNoop("Insert Field"));
    fDropField = AddToolAction(tools, "actDropField", TrNoop("Drop Field"));
    EditLayout()->addWidget(tools);

    fFields = NewGrid(jspEdit(), "cgFields", true);
    // The order of these columns has to match the constants fcKey to fcCheck, by which the cells
    // are addressed. A column put in between without changing the constants would make later cells
    // be stored in the wrong field.
    AddColumn<TColGridCheckColumn>(fFields, TrNoop("Key"), 40);
    AddColumn<TColGridEditColumn>(fFields, TrNoop("Column Name"), 150);
    fTypeColumn = AddColumn<TColGridComboboxColumn>(fFields, TrNoop("Data Type"), 110);
    QStringList types;
    for (const char* type : kTypeNames)
        types << QString::fromLatin1(type);
    fTypeColumn->SetItems(types);
    AddColumn<TColGridEditColumn>(fFields, TrNoop("Length"), 60);
    AddColumn<TColGridEditColumn>(fFields, TrNoop("Precision"), 70);
    AddColumn<TColGridCheckColumn>(fFields, TrNoop("Unique"), 55);
    AddColumn<TColGridCheckColumn>(fFields, TrNoop("Not Null"), 65);
    AddColumn<TColGridEditColumn>(fFields, TrNoop("Default"), 90);
    fCollateColumn = AddColumn<TColGridComboboxColumn>(fFields, TrNoop("Collate"), 90);
    auto* check = AddColumn<TColGridSynEditColumn>(fFields, TrNoop("Check Constraints"), 150);
    check->SetDropWidth(360);
    EditLayout()->addWidget(fFields, 1);

    auto* detail = new QWidget(jspEdit());
    detail->setObjectName(QStringLiteral("jpDetail"));
    auto* detailLayout = new QHBoxLayout(detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    fAutoIncrement = new QCheckBox(TrNoop("Autoincrement"), detail);
    fAutoIncrement->setObjectName(QStringLiteral("chkAutoIncre"));
    fOrderLabel = new QLabel(TrNoop("Sort order:"), detail);
    fOrder = new QComboBox(detail);
    fOrder->setObjectName(QStringLiteral("jcbOrder"));
    fOrder->addItems(WithEmpty(SortOrderWords()));
    fConflictLabel = new QLabel(TrNoop("Conflict clause:"), detail);
    fConflict = new QComboBox(detail);
    fConflict->setObjectName(QStringLiteral("jcbConflict"));
    fConflict->setProperty("noTranslate", true);
    fConflict->addItems(WithEmpty(ConflictWords()));
    detailLayout->addWidget(fAutoIncrement);
    detailLayout->addWidget(fOrderLabel);
    detailLayout->addWidget(fOrder);
    detailLayout->addWidget(fConflictLabel);
    detailLayout->addWidget(fConflict);
    detailLayout->addStretch(1);
    EditLayout()->addWidget(detail);
    // These controls describe the current cell, and at first there is none being edited;
    // UpdateActions enables them when a checked Key, Unique or Not Null cell is current. The casts
    // give the list one element type, which the loop needs.
    for (QWidget* control : {static_cast<QWidget*>(fAutoIncrement), static_cast<QWidget*>(fOrderLabel),
                             static_cast<QWidget*>(fOrder), static_cast<QWidget*>(fConflictLabel),
                             static_cast<QWidget*>(fConflict)})
        control->setEnabled(false);

    auto markModified = [this] {
        if (!fFilling) SetModified(true);
    };
    // These signals are sent for actions of the user and not when code calls setText, setChecked
    // or setCurrentIndex, so filling the controls does not mark the table as modified.
    connect(fName, &QLineEdit::textEdited, this, markModified);
    connect(fTemp, &QCheckBox::clicked, this, markModified);
    connect(fWithoutRowId, &QCheckBox::clicked, this, markModified);
    connect(fKeyConflict, &QComboBox::activated, this, markModified);
    // The list is rebuilt each time it is opened, so that it offers the columns as they are at
    // that moment.
    fPrimary->OnClickBtn = [this] { FillPrimaryItems(); };
    fPrimary->OnChange = [this] { PrimaryChanged(); };
    connect(fMoveUp, &QAction::triggered, this, [this] { MoveField(-1); });
    connect(fMoveDown, &QAction::triggered, this, [this] { MoveField(1); });
    connect(fInsertField, &QAction::triggered, this, [this] { InsertField(); });
    connect(fDropField, &QAction::triggered, this, [this] { DropField(); });

    fFields->Model()->OnCellChanged = [this](int col, int row, const QString& value) {
        FieldCellChanged(col, row, value);
    };
    fFields->Model()->OnAfterMove = [this] { LoadDetail(); };
    // Keeps the records and ids in the order of the grid rows. Moving row 1 to row 3 gives from =
    // 0 and to = 2: A, B, C becomes B, C after the erase, and inserting at 2 gives B, C, A.
    fFields->Model()->OnRowMoved = [this](int fromIndex, int toIndex) {
        // Row 0 is the caption. Its index would be -1, which becomes a huge unsigned number and is
        // refused by the size check below; the same trick is used for the other grids.
        const std::size_t from = std::size_t(fromIndex - 1), to = std::size_t(toIndex - 1);
        if (from >= fDesign.Columns.size() || to >= fDesign.Columns.size()) return;
        // Copied before the erase, which destroys the element. The id moves along with the record
        // because the primary key list recognises a column by it.
        const TOldColumnDef column = fDesign.Columns[from];
        const quintptr id = fColumnIds[from];
        fDesign.Columns.erase(fDesign.Columns.begin() + std::ptrdiff_t(from));
        fColumnIds.erase(fColumnIds.begin() + std::ptrdiff_t(from));
        fDesign.Columns.insert(fDesign.Columns.begin() + std::ptrdiff_t(to), column);
        fColumnIds.insert(fColumnIds.begin() + std::ptrdiff_t(to), id);
    };
    AppendRowOnDown(
        fFields,
        [this] {
            // In the two combo box columns the Down key is left to the cell's list. A row without
            // a column name gets no successor, which keeps blank rows from piling up at the end.
            const int col = fFields->Col();
            return col != fcType && col != fcCollate &&
                   !fFields->Cells(fcName, fFields->Row()).trimmed().isEmpty();
        },
        [this] {
            // Each grid row needs a record and an id at the same position; adding one without the
            // other would shift the ids against the columns.
            fDesign.Columns.emplace_back();
            fColumnIds.push_back(fNextId++);
        });
    connect(fAutoIncrement, &QCheckBox::clicked, this, [this](bool checked) {
        const int row = fFields->Row();
        // The box belongs to the Key cell of a column, so a click while another cell is current
        // changes nothing in the record.
        if (fFields->Col() != fcKey || row < 1 || std::size_t(row - 1) >= fDesign.Columns.size()) return;
        fDesign.Columns[std::size_t(row - 1)].Constraint.bAutoIncrement = checked;
        // SQLite accepts AUTOINCREMENT on an INTEGER PRIMARY KEY and on no other type. Setting the
        // cell goes through FieldCellChanged, which stores the type in the record too.
        if (checked) fFields->SetCells(fcType, row, QStringLiteral("integer"));
    });
    connect(fOrder, &QComboBox::activated, this, [this] { DetailChanged(); });
    connect(fConflict, &QComboBox::activated, this, [this] { DetailChanged(); });
    // Read when the list opens, since collations belong to the connection. Without an open
    // connection the list is simply empty.
    fCollateColumn->OnDropDown = [this] {
        QStringList names;
        if (TBkSqlite3DB* db = Database(); db && db->Connected()) db->GetCollations(names, DatabaseName());
        for (QString& name : names)
            name = name.toUpper();
        fCollateColumn->SetItems(names);
    };
}

QWidget* TFormEditTable::BuildConstraintsPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* tools = new QToolBar(page);
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    fConMoveUp = AddToolAction(tools, "actConMoveUp", TrNoop("Move Up"));
    fConMoveDown = AddToolAction(tools, "actConMoveDown", TrNoop("Move Down"));
    fConInsert = AddToolAction(tools, "actInsertConstraint", TrNoop("Insert Constraint"));
    fConDrop = AddToolAction(tools, "actDropConstraint", TrNoop("Drop Constraint"));
    layout->addWidget(tools);
    layout->addWidget(new QLabel(TrNoop("Unique Constraints:"), page));
    fUnique = NewGrid(page, "cgUnique", true);
    AddColumn<TColGridEditColumn>(fUnique, TrNoop("Name"), 160);
    fUniqueColumns = AddColumn<TColGridCheckListColumn>(fUnique, TrNoop("Column list"), 260);
    auto* conflict = AddColumn<TColGridComboboxColumn>(fUnique, TrNoop("Conflict clause"), 120);
    // Upper case here matches FillControls, which writes the conflict word in upper case, so that
    // the cell's text is one of the entries of this fixed list.
    QStringList words;
    for (const QString& word : ConflictWords())
        words << word.toUpper();
    conflict->SetItems(WithEmpty(words));
    conflict->SetStyle(csDropDownList);
    fUniqueColumns->OnDropDown = [this] { fUniqueColumns->SetAllItems(ColumnNames()); };
    layout->addWidget(fUnique, 1);
    layout->addWidget(new QLabel(TrNoop("Check Constraints:"), page));
    fCheck = NewGrid(page, "cgCheck", true);
    AddColumn<TColGridEditColumn>(fCheck, TrNoop("Name"), 160);
    AddColumn<TColGridSynEditColumn>(fCheck, TrNoop("Expression"), 380);
    layout->addWidget(fCheck, 1);
    for (TColumnGrid* grid : {fUnique, fCheck}) {
        // No condition and no record to add: these rows exist in the grid alone until ReadControls
        // collects the ones that are not empty.
        AppendRowOnDown(grid, nullptr);
        grid->Model()->OnCellChanged = [this](int, int, const QString&) {
            if (!fFilling) SetModified(true);
        };
    }
    return page;
}

QWidget* TFormEditTable::BuildIndicesPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* tools = new QToolBar(page);
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    fAddIndex = AddToolAction(tools, "actAddIndex", TrNoop("Add Index"));
    fEditIndex = AddToolAction(tools, "actEditIndex", TrNoop("Edit Index"));
    fDeleteIndex = AddToolAction(tools, "actDeleteIndex", TrNoop("Delete Index"));
    layout->addWidget(tools);
    fIndices = NewGrid(page, "cgIndices", false);
    AddColumn<TColGridEditColumn>(fIndices, TrNoop("Name"), 200);
    AddColumn<TColGridEditColumn>(fIndices, TrNoop("On field"), 260);
    AddColumn<TColGridCheckColumn>(fIndices, TrNoop("Unique"), 60);
    layout->addWidget(fIndices, 1);

    auto editIndex = [this] {
        const std::size_t row = std::size_t(fIndices->Row() - 1);
        // An empty grid still has one blank row, so the row is checked against the records and not
        // against the grid.
        if (row >= fDesign.Indices.size() || fName->text().trimmed().isEmpty() || !DatabaseUsable()) return;
        TOldIndexDef& index = fDesign.Indices[row];
        // An index without a statement was made by SQLite itself for a constraint. It cannot be
        // edited, so it is shown read-only.
        if (index.szSql.trimmed().isEmpty()) {
            NodeDialogs().ShowSystemIndex(index.szIndexName, Database(), DatabaseName());
            return;
        }
        // The dialog works on copies. If it is cancelled, the record and the grid row stay as they
        // were.
        QString sql = index.szSql, where, name = index.szIndexName;
        QStringList columns;
        bool unique = false;
        if (!TFormEditIndex::EditTableIndex(sql, fName->text().trimmed(), Database(), where, name, columns,
                                            unique, ColumnNames(), DatabaseName()))
            return;
        index.szIndexName = name;
        index.szSql = sql;
        index.Columns = columns;
        index.bUnique = unique;
        // The record's index is counted from 0 and the grid row from 1, below the caption.
        FillIndexRow(int(row) + 1, index);
        SetModified(true);
    };
    connect(fAddIndex, &QAction::triggered, this, [this] {
        if (fName->text().trimmed().isEmpty() || !DatabaseUsable()) return;
        QString sql, where, name;
        QStringList columns;
        bool unique = false;
        if (!TFormEditIndex::EditTableIndex(sql, fName->text().trimmed(), Database(), where, name, columns,
                                            unique, ColumnNames(), DatabaseName()))
            return;
        TOldIndexDef index;
        index.szIndexName = name;
        index.szSql = sql;
        index.Columns = columns;
        index.bUnique = unique;
        fDesign.Indices.push_back(index);
        // The new size is also the new row. The first index gives row 1, which a grid of 2 rows
        // already has as its blank row, so that one is used. The second gives row 2, and the grid
        // grows to 3 rows.
        const int row = int(fDesign.Indices.size());
        if (fIndices->RowCount() <= row) {
            fIndices->SetRowCount(row + 1);
            fIndices->ClearRow(row);
        }
        FillIndexRow(row, index);
        fIndices->SetRow(row);
        SetModified(true);
    });
    connect(fEditIndex, &QAction::triggered, this, editIndex);
    fIndices->OnDblClick = editIndex;
    connect(fDeleteIndex, &QAction::triggered, this, [this] {
        const std::size_t row = std::size_t(fIndices->Row() - 1);
        // Indices without a statement belong to a constraint, and SQLite refuses to drop them on
        // their own; they go away with the constraint.
        if (row >= fDesign.Indices.size() || fDesign.Indices[row].szSql.trimmed().isEmpty()) return;
        fDesign.DelIndices.push_back(fDesign.Indices[row]);
        fDesign.Indices.erase(fDesign.Indices.begin() + std::ptrdiff_t(row));
        if (fIndices->RowCount() > 2)
            fIndices->DeleteRow(int(row) + 1);
        else
            fIndices->ClearRow(1);
    });
    fIndices->Model()->OnRowMoved = [this](int fromIndex, int toIndex) {
        const std::size_t from = std::size_t(fromIndex - 1), to = std::size_t(toIndex - 1);
        // Both positions must have a record, because the blank row of an empty list has none to
        // move.
        if (from >= fDesign.Indices.size() || to >= fDesign.Indices.size()) return;
        const TOldIndexDef index = fDesign.Indices[from];
        fDesign.Indices.erase(fDesign.Indices.begin() + std::ptrdiff_t(from));
        fDesign.Indices.insert(fDesign.Indices.begin() + std::ptrdiff_t(to), index);
    };
    return page;
}

QWidget* TFormEditTable::BuildForeignPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* tools = new QToolBar(page);
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The constraint commands act on whichever constraint grid has the focus.
    tools->addAction(fConMoveUp);
    tools->addAction(fConMoveDown);
    tools->addAction(fConInsert);
    tools->addAction(fConDrop);
    layout->addWidget(tools);
    fForeign = NewGrid(page, "cgForeign", true);
    fForeignColumns = AddColumn<TColGridCheckListColumn>(fForeign, TrNoop("Column"), 160);
    fForeignTable = AddColumn<TColGridComboboxColumn>(fForeign, TrNoop("Foreign Table"), 140);
    fForeignTable->SetStyle(csDropDownList);
    fForeignKeys = AddColumn<TColGridCheckListColumn>(fForeign, TrNoop("Foreign Key"), 160);
    for (const char* caption : {TrNoop("On Delete"), TrNoop("On Update")}) {
        auto* action = AddColumn<TColGridComboboxColumn>(fForeign, caption, 100);
        action->SetItems(WithEmpty(ForeignKeyActions()));
        action->SetStyle(csDropDownList);
    }
    AddColumn<TColGridCheckColumn>(fForeign, TrNoop("Deferrable"), 80);
    layout->addWidget(fForeign, 1);
    fForeignColumns->OnDropDown = [this] { fForeignColumns->SetAllItems(ColumnNames()); };
    fForeignTable->OnDropDown = [this] {
        QStringList tables;
        if (TBkSqlite3DB* db = Database(); db && db->Connected())
            db->GetTableNames(tables, false, DatabaseName());
        // The current cell's value stays choosable even when it is not listed.
        const QString current = fForeign->Cells(2, fForeign->Row());
        if (!current.isEmpty() && !tables.contains(current)) tables.prepend(current);
        fForeignTable->SetItems(tables);
    };
    fForeignKeys->OnDropDown = [this] {
        QStringList fields;
        // The keys offered depend on the foreign table chosen in the same row. Without a table or
        // an open connection the list is empty.
        const QString table = fForeign->Cells(2, fForeign->Row()).trimmed();
        TBkSqlite3DB* db = Database();
        if (!table.isEmpty() && db && db->Connected()) {
            QStringList entries;
            db->GetFieldNames(DatabaseName(), table, entries);
            // Keeps what stands before the first "=": an entry "id=integer" gives "id", and an
            // entry without "=" is kept whole.
            for (const QString& entry : entries)
                fields << entry.section(u'=', 0, 0);
        }
        fForeignKeys->SetAllItems(fields);
    };
    AppendRowOnDown(fForeign, nullptr);
    fForeign->Model()->OnCellChanged = [this](int, int, const QString&) {
        if (!fFilling) SetModified(true);
    };

    // The step is also the command: -1 and 1 move the row up or down, 0 inserts a row and 2
    // removes the current one. The value 2 is tested before the move, so it is not taken for a
    // distance.
    auto acting = [this](int step) {
        TColumnGrid* grid = FocusedConstraintGrid();
        if (!grid) return;
        const int row = grid->Row();
        if (step == 0) {
            grid->InsertRow(row);
        } else if (step == 2) {
            // The last data row is cleared and not deleted, so that the grid keeps its caption and
            // one row to type in.
            if (grid->RowCount() <= 2)
                grid->ClearRow(row);
            else
                grid->DeleteRow(row);
        } else if (row + step >= 1 && row + step < grid->RowCount()) {
            // The target has been checked to lie below the caption and inside the grid: from row 1
            // a step of -1 gives 0 and does nothing. The selection follows the row, so that
            // repeated clicks keep moving the same one.
            grid->MoveRow(row, row + step);
            grid->SetRow(row + step);
        }
    };
    connect(fConMoveUp, &QAction::triggered, this, [acting] { acting(-1); });
    connect(fConMoveDown, &QAction::triggered, this, [acting] { acting(1); });
    connect(fConInsert, &QAction::triggered, this, [acting] { acting(0); });
    connect(fConDrop, &QAction::triggered, this, [acting] { acting(2); });
    return page;
}

TColumnGrid* TFormEditTable::FocusedConstraintGrid() const {
    // While a cell is being edited, the focus is in an editor inside the grid and not on the grid
    // itself, hence the test for an ancestor.
    for (TColumnGrid* grid : {fUnique, fCheck, fForeign})
        if (grid->hasFocus() || grid->isAncestorOf(QApplication::focusWidget())) return grid;
    // The grid last seen with the focus by UpdateActions, for the time when the focus is
    // elsewhere. It can be null if no constraint grid has had the focus yet, and callers check for
    // that.
    return fLastConstraintGrid;
}

// ---------------------------------------------------------------- opening

bool TFormEditTable::ShowTableEditor(const QString& createSql, TBkSqlite3DB* database,
                                     const QString& databaseName) {
    // Held by the smart pointer while loading, so that an editor whose Load throws is deleted on
    // the way out.
    auto editor = std::make_unique<TFormEditTable>();
    try {
        editor->Load(createSql, database, databaseName);
    } catch (const std::exception& e) {
        MsgError(QString::fromUtf8(e.what()));
        return false;
    }
    // From here on the loaded editor lives as a child window, and the smart pointer must not
    // delete it when the function returns.
    TFormEditTable* shown = editor.release();
    shown->ShowAsChild();
    return true;
}

void TFormEditTable::Load(const QString& createSql, TBkSqlite3DB* database, const QString& databaseName) {
    // Raised before anything is changed; ShowTableEditor turns it into a message.
    if (!database) throw Exception(QStringLiteral("Missing database property"));
    SetDatabase(database);
    SetDatabaseName(databaseName);
    SetOldDatabaseName(databaseName);
    fTriggers->SetDatabaseName(databaseName);
    database->SetMaxStringSize(Configuration() && Configuration()->SQLEditorOptions()
                                   ? Configuration()->SQLEditorOptions()->MaxDataSize()
                                   : 8192);
    fDesign = LoadTableDesign(createSql, *database, databaseName);
    // A new table opened under the temporary database becomes a temporary table, although no
    // statement says so yet.
    if (fDesign.IsNew && TBkSqlite3DB::IsTempObj(databaseName)) fDesign.IsTemp = true;
    SetIsNew(fDesign.IsNew);
    if (!fDesign.IsNew) {
        SetOldDDL(fDesign.OldDDL);
        SetCaption(Tr("Edit Table %1").arg(QualifiedObjectName(fDesign.TableName, databaseName)));
    } else {
        SetCaption(Tr("New Table"));
    }
    FillControls();
    // Comes after the filling: a freshly loaded table has nothing to save, and actSaveUpdate keeps
    // Save disabled until something changes.
    SetModified(false);
}

// Setting a cell reports back to FieldCellChanged, which writes to the record at row - 1. That
// record must therefore exist, and fFilling must be set; otherwise a Key cell would clear the
// other keys and the primary key list.
void TFormEditTable::FillFieldRow(int row, const TOldColumnDef& column) {
    fFields->SetCells(fcKey, row, CheckText(column.Constraint.bPrimaryKey));
    fFields->SetCells(fcName, row, column.szColName);
    fFields->SetCells(fcType, row, column.szType);
    fFields->SetCells(fcLength, row, column.szLength);
    fFields->SetCells(fcPrecision, row, column.szPrecision);
    fFields->SetCells(fcUnique, row, CheckText(column.Constraint.bUnique));
    fFields->SetCells(fcNotNull, row, CheckText(column.Constraint.bNotNull));
    fFields->SetCells(fcDefault, row, column.Constraint.DefaultValue);
    fFields->SetCells(fcCollate, row, column.Constraint.CollateName);
    fFields->SetCells(fcCheck, row, column.Constraint.CheckExpr);
}

void TFormEditTable::FillControls() {
    // The earlier value is put back at the end and not simply false, so that a caller that is
    // itself filling stays protected.
    const bool wasFilling = fFilling;
    fFilling = true;
    fName->setText(fDesign.TableName);
    fTemp->setChecked(fDesign.IsTemp);
    fWithoutRowId->setChecked(fDesign.WithoutRowId);
    const bool existing = !fDesign.IsNew;
    // The name and the temporary flag can be chosen for a new table alone. The flag is also locked
    // when the editor was opened for a named database, which already decides where the table goes.
    fName->setEnabled(!existing);
    fTemp->setEnabled(!existing && DatabaseName().isEmpty());

    // Columns: one row per column and one empty row after them.
    if (fDesign.Columns.empty() || !fDesign.Columns.back().szColName.trimmed().isEmpty())
        fDesign.Columns.emplace_back();
    // Every filling hands out new ids. They must be complete before the rows are filled, because
    // setting a name cell refreshes the primary key list, which pairs each column with its id.
    fColumnIds.clear();
    for (std::size_t i = 0; i < fDesign.Columns.size(); ++i)
        fColumnIds.push_back(fNextId++);
    // One more than the records, for the caption. Three named columns give four records with the
    // blank one, and so five grid rows.
    fFields->SetRowCount(int(fDesign.Columns.size()) + 1);
    for (std::size_t i = 0; i < fDesign.Columns.size(); ++i)
        FillFieldRow(int(i) + 1, fDesign.Columns[i]);

    // The list must hold the current columns before any can be checked. Names are compared without
    // regard to case, as SQLite does with column names.
    FillPrimaryItems();
    for (int i = 0; i < fPrimary->AllItems().size(); ++i)
        fPrimary->SetChecked(i,
                             fDesign.PrimaryKeys.contains(fPrimary->AllItems()[i].text, Qt::CaseInsensitive));
    fPrimary->setText(fPrimary->CheckedText());
    // Starts from the empty entry, which stays if the design has no conflict word or an unlisted
    // one. A match at i is entry i + 1 because of that empty entry.
    fKeyConflict->setCurrentIndex(0);
    for (int i = 0; i < ConflictWords().size(); ++i)
        if (ConflictWords()[i].compare(fDesign.PkConflict, Qt::CaseInsensitive) == 0)
            fKeyConflict->setCurrentIndex(i + 1);

    // The caption and a spare blank row are added, so two constraints make four rows. The checks
    // and foreign keys below are sized in the same way.
    fUnique->SetRowCount(int(fDesign.Uniques.size()) + 2);
    for (std::size_t i = 0; i < fDesign.Uniques.size(); ++i) {
        const TUniqueConstraintDef& unique = fDesign.Uniques[i];
        fUnique->SetCells(1, int(i) + 1, unique.Name);
        fUnique->SetCells(2, int(i) + 1, WriteCommaText(unique.Columns));
        fUnique->SetCells(3, int(i) + 1, unique.Conflict.toUpper());
        // The keys' collations and orders travel with the row.
        QVariantList keys;
        for (const TKeyDetail& key : unique.Keys)
            keys << QStringList{key.Column, key.Collate, key.Order};
        fUnique->SetObjects(0, int(i) + 1, keys);
    }
    fCheck->SetRowCount(int(fDesign.Checks.size()) + 2);
    for (std::size_t i = 0; i < fDesign.Checks.size(); ++i) {
        fCheck->SetCells(1, int(i) + 1, fDesign.Checks[i].Name);
        fCheck->SetCells(2, int(i) + 1, fDesign.Checks[i].Expression);
    }
    fForeign->SetRowCount(int(fDesign.ForeignKeys.size()) + 2);
    for (std::size_t i = 0; i < fDesign.ForeignKeys.size(); ++i) {
        const TForeignKeyRow& key = fDesign.ForeignKeys[i];
        const int row = int(i) + 1;
        fForeign->SetCells(1, row, WriteCommaText(key.Columns));
        fForeign->SetCells(2, row, key.ForeignTable);
        fForeign->SetCells(3, row, WriteCommaText(key.ForeignKeys));
        // NO ACTION is what SQLite does when the clause is left out, so the cell shows it in place
        // of a blank. ReadControls then takes it over as a written action.
        fForeign->SetCells(4, row, key.OnDelete.isEmpty() ? QStringLiteral("NO ACTION") : key.OnDelete);
        fForeign->SetCells(5, row, key.OnUpdate.isEmpty() ? QStringLiteral("NO ACTION") : key.OnUpdate);
        fForeign->SetCells(6, row, CheckText(key.Deferrable));
        // What the grid does not show travels with the row.
        fForeign->SetObjects(0, row, QVariantList{key.Name, key.TableConstraint});
    }
    // At least the caption and one row. There is no spare row after the indices, since new ones
    // come from the dialog and not from typing in the grid.
    fIndices->SetRowCount(std::max(2, int(fDesign.Indices.size()) + 1));
    // Without indices nothing below writes to row 1, so an entry from an earlier filling would
    // remain there.
    fIndices->ClearRow(1);
    for (std::size_t i = 0; i < fDesign.Indices.size(); ++i)
        FillIndexRow(int(i) + 1, fDesign.Indices[i]);
    fTriggers->SetTriggers(fDesign.Triggers);
    SetTabVisible(QStringLiteral("Data"), existing && !fDesign.WithoutRowId);
    fFilling = wasFilling;
}

void TFormEditTable::FillIndexRow(int row, const TOldIndexDef& index) {
    fIndices->SetCells(1, row, index.szIndexName);
    fIndices->SetCells(2, row, index.Columns.join(u','));
    fIndices->SetCells(3, row, CheckText(index.bUnique));
}

// ---------------------------------------------------------------- editing

QStringList TFormEditTable::ColumnNames() const {
    // Taken from the cells and not from the records, because the grid does not report a change of
    // letter case. Columns without a name are left out, so a position in the result need not match
    // a grid row.
    QStringList names;
    for (int row = 1; row < fFields->RowCount(); ++row) {
        const QString name = fFields->Cells(fcName, row).trimmed();
        if (!name.isEmpty()) names << name;
    }
    return names;
}

void TFormEditTable::FillPrimaryItems() {
    QList<TCheckListItem> items;
    for (std::size_t i = 0; i < fDesign.Columns.size() && i < fColumnIds.size(); ++i) {
        const QString name = fDesign.Columns[i].szColName.trimmed();
        // The id travels in the pointer field of the item as a plain number and is not an address
        // to read from. It lets a renamed column be found again, which its name could not do.
        if (!name.isEmpty()) items.append({name, reinterpret_cast<const void*>(fColumnIds[i])});
    }
    fPrimary->SetAllItems(items);
}

void TFormEditTable::PrimaryChanged() {
    // Checks set by FillControls arrive here too, and must not clear the Key cells being loaded.
    if (fFilling) return;
    if (!fPrimary->text().trimmed().isEmpty()) {
        // A table-level and a column-level primary key exclude each other.
        for (int row = 1; row < fFields->RowCount(); ++row)
            if (IsTrueText(fFields->Cells(fcKey, row))) {
                // This calls FieldCellChanged with an empty value, which resets the flag in the
                // record. An empty value does not touch the primary key list, so the two handlers
                // do not undo each other. One hit is enough, as at most one Key cell is checked.
                fFields->SetCells(fcKey, row, QString());
                break;
            }
    } else {
        // The conflict word belongs to the table-level key and has no place in the statement
        // without one.
        fKeyConflict->setCurrentIndex(0);
    }
    SetModified(true);
}

void TFormEditTable::FieldCellChanged(int col, int row, const QString& value) {
    const std::size_t index = std::size_t(row - 1);
    if (row < 1 || index >= fDesign.Columns.size()) return;
    TOldColumnDef& column = fDesign.Columns[index];
    const QString text = value.trimmed();
    switch (col) {
    case fcKey:
        column.Constraint.bPrimaryKey = IsTrueText(text);
        // Applies when the user checks a key, not when one is cleared or loaded. With a key on row
        // 2, checking row 4 clears row 2, unchecks the table-level key columns and resets their
        // conflict word.
        if (column.Constraint.bPrimaryKey && !fFilling) {
            // One column at most carries a column-level primary key.
            for (int other = 1; other < fFields->RowCount(); ++other)
                if (other != row && IsTrueText(fFields->Cells(fcKey, other))) {
                    // Calls this method again for the other row, this time with an empty value, so
                    // it ends there and does not come back to this row.
                    fFields->SetCells(fcKey, other, QString());
                    break;
                }
            for (int i = 0; i < fPrimary->AllItems().size(); ++i)
                fPrimary->SetChecked(i, false);
            fPrimary->setText(QString());
            fKeyConflict->setCurrentIndex(0);
        }
        break;
    case fcName:
        column.szColName = text;
        if (index < fColumnIds.size()) {
            // The list is rebuilt with the new name first; then the text of the primary key box is
            // updated through the column's id, so that a renamed key column stays in the key.
            FillPrimaryItems();
            fPrimary->UpdateText(text, reinterpret_cast<const void*>(fColumnIds[index]), false);
        }
        break;
    case fcType:
        column.szType = text;
        break;
    case fcLength:
        column.szLength = text;
        break;
    case fcPrecision:
        column.szPrecision = text;
        break;
    case fcUnique:
        column.Constraint.bUnique = IsTrueText(text);
        break;
    case fcNotNull:
        column.Constraint.bNotNull = IsTrueText(text);
        break;
    case fcDefault:
        column.Constraint.DefaultValue = text;
        break;
    case fcCollate:
        column.Constraint.CollateName = text;
        break;
    case fcCheck:
        column.Constraint.CheckExpr = text;
        break;
    default:
        // Other columns of the grid carry no data of the record, so they do not mark the table as
        // modified.
        return;
    }
    if (!fFilling) SetModified(true);
}

void TFormEditTable::LoadDetail() {
    const std::size_t index = std::size_t(fFields->Row() - 1);
    // Also covers the caption row, whose index wraps to a huge number.
    if (index >= fDesign.Columns.size()) return;
    const TColumnConstraintInfo& info = fDesign.Columns[index].Constraint;
    fAutoIncrement->setChecked(info.bAutoIncrement);
    // The search ignores case. A word that is not found gives -1, which is raised to 0, the empty
    // entry.
    fOrder->setCurrentIndex(std::max(0, fOrder->findText(info.PkOrder, Qt::MatchFixedString)));
    // A column has up to three conflict words, one for each of these constraints, but there is a
    // single box. The current cell decides which one is shown, and DetailChanged stores it back by
    // the same rule.
    QString conflict;
    if (fFields->Col() == fcKey) conflict = info.PkConflict;
    if (fFields->Col() == fcUnique) conflict = info.UniqueConflict;
    if (fFields->Col() == fcNotNull) conflict = info.NotNullConflict;
    fConflict->setCurrentIndex(std::max(0, fConflict->findText(conflict, Qt::MatchFixedString)));
}

void TFormEditTable::DetailChanged() {
    const std::size_t index = std::size_t(fFields->Row() - 1);
    if (index >= fDesign.Columns.size()) return;
    TColumnConstraintInfo& info = fDesign.Columns[index].Constraint;
    const QString conflict = fConflict->currentText().trimmed();
    switch (fFields->Col()) {
    case fcKey:
        info.PkOrder = fOrder->currentText();
        info.PkConflict = conflict;
        break;
    case fcUnique:
        info.UniqueConflict = conflict;
        break;
    case fcNotNull:
        info.NotNullConflict = conflict;
        break;
    default:
        break;
    }
}

void TFormEditTable::MoveField(int step) {
    const int row = fFields->Row();
    // Row 0 is the caption and cannot be a target. In a grid of 5 rows the last row is 4, so
    // moving it down would give 5 and is refused.
    if (row + step < 1 || row + step >= fFields->RowCount()) return;
    fFields->HideEditor();
    fFields->MoveRow(row, row + step); // OnRowMoved moves the record
    fFields->SetRow(row + step);
}

void TFormEditTable::InsertField() {
    // The new row goes above the current one. With the caption or nothing selected it becomes the
    // first data row, which also keeps row - 1 from being negative.
    const int row = std::max(1, fFields->Row());
    fFields->HideEditor();
    // The record and its id go in before the grid row, so that cell changes reported during the
    // insert meet the right records.
    fDesign.Columns.insert(fDesign.Columns.begin() + (row - 1), TOldColumnDef());
    fColumnIds.insert(fColumnIds.begin() + (row - 1), fNextId++);
    const bool wasFilling = fFilling;
    fFilling = true;
    fFields->InsertRow(row);
    fFilling = wasFilling;
}

void TFormEditTable::DropField() {
    const int row = fFields->Row();
    const std::size_t index = std::size_t(row - 1);
    if (row < 1 || index >= fDesign.Columns.size()) return;
    fFields->HideEditor();
    // Two rows are the caption and one data row. That row stays, so that there is still a place to
    // enter a column.
    if (fFields->RowCount() < 3) {
        // The only row: its cells are emptied, which empties what they carry.
        for (int col = fcKey; col <= fcCheck; ++col)
            fFields->SetCells(col, row, QString());
        return;
    }
    // Takes the column out of the primary key text. It has to run while the id is still in the
    // list, before the erase below.
    fPrimary->UpdateText(QString(), reinterpret_cast<const void*>(fColumnIds[index]), true);
    fDesign.Columns.erase(fDesign.Columns.begin() + std::ptrdiff_t(index));
    fColumnIds.erase(fColumnIds.begin() + std::ptrdiff_t(index));
    const bool wasFilling = fFilling;
    fFilling = true;
    fFields->DeleteRow(row);
    fFilling = wasFilling;
    // Rebuilt after the record is gone, so that the dropped column is no longer offered as a key.
    FillPrimaryItems();
    fFields->ShowEditor();
}

void TFormEditTable::ReadControls() {
    // Every data row of the columns grid has its record.
    while (fDesign.Columns.size() < std::size_t(std::max(0, fFields->RowCount() - 1))) {
        fDesign.Columns.emplace_back();
        fColumnIds.push_back(fNextId++);
    }
    // The cells are the truth for what they show: the grid reports no change
    // that differs only in letter case.
    for (std::size_t i = 0; i < fDesign.Columns.size(); ++i) {
        const int row = int(i) + 1;
        // A record beyond the grid has no cells to read and keeps what it holds.
        if (row >= fFields->RowCount()) break;
        TOldColumnDef& column = fDesign.Columns[i];
        column.szColName = fFields->Cells(fcName, row).trimmed();
        column.szType = fFields->Cells(fcType, row).trimmed();
        column.szLength = fFields->Cells(fcLength, row).trimmed();
        column.szPrecision = fFields->Cells(fcPrecision, row).trimmed();
        column.Constraint.bPrimaryKey = IsTrueText(fFields->Cells(fcKey, row).trimmed());
        column.Constraint.bUnique = IsTrueText(fFields->Cells(fcUnique, row).trimmed());
        column.Constraint.bNotNull = IsTrueText(fFields->Cells(fcNotNull, row).trimmed());
        column.Constraint.DefaultValue = fFields->Cells(fcDefault, row).trimmed();
        column.Constraint.CollateName = fFields->Cells(fcCollate, row).trimmed();
        column.Constraint.CheckExpr = fFields->Cells(fcCheck, row).trimmed();
    }
    fDesign.TableName = fName->text().trimmed();
    fDesign.IsTemp = fTemp->isChecked();
    fDesign.WithoutRowId = fWithoutRowId->isChecked();
    // Rebuilt from the checked items, so the key columns come in the order of the list, which is
    // the order of the table's columns.
    fDesign.PrimaryKeys.clear();
    for (int i = 0; i < fPrimary->AllItems().size(); ++i)
        if (fPrimary->Checked(i)) fDesign.PrimaryKeys << fPrimary->AllItems()[i].text;
    fDesign.PkConflict = fKeyConflict->currentText().trimmed();
    fDesign.Uniques.clear();
    for (int row = 1; row < fUnique->RowCount(); ++row) {
        // Skips the spare row at the end and rows whose cells were cleared; clearing a row is thus
        // a way to remove its constraint.
        if (RowIsEmpty(fUnique, row)) continue;
        std::vector<TKeyDetail> keys;
        // Rows typed in by the user carry no key details, so the list is empty for them. value()
        // gives an empty text for a part that is missing.
        for (const QVariant& key : fUnique->Objects(0, row).toList()) {
            const QStringList parts = key.toStringList();
            keys.push_back({parts.value(0), parts.value(1), parts.value(2)});
        }
        fDesign.Uniques.push_back({fUnique->Cells(1, row).trimmed(), ReadCommaText(fUnique->Cells(2, row)),
                                   fUnique->Cells(3, row).trimmed(), keys});
    }
    fDesign.Checks.clear();
    for (int row = 1; row < fCheck->RowCount(); ++row) {
        if (RowIsEmpty(fCheck, row)) continue;
        fDesign.Checks.push_back({fCheck->Cells(1, row).trimmed(), fCheck->Cells(2, row).trimmed()});
    }
    fDesign.ForeignKeys.clear();
    for (int row = 1; row < fForeign->RowCount(); ++row) {
        if (RowIsEmpty(fForeign, row)) continue;
        TForeignKeyRow key;
        key.Columns = ReadCommaText(fForeign->Cells(1, row));
        key.ForeignTable = fForeign->Cells(2, row).trimmed();
        key.ForeignKeys = ReadCommaText(fForeign->Cells(3, row));
        key.OnDelete = fForeign->Cells(4, row).trimmed();
        key.OnUpdate = fForeign->Cells(5, row).trimmed();
        key.Deferrable = fForeign->Cells(6, row).trimmed() == QLatin1String("1");
        const QVariantList hidden = fForeign->Objects(0, row).toList();
        // For a row added in the grid the hidden list is empty, so the name becomes empty and the
        // flag false.
        key.Name = hidden.value(0).toString();
        key.TableConstraint = hidden.value(1).toBool();
        fDesign.ForeignKeys.push_back(key);
    }
    fDesign.Triggers = fTriggers->Triggers();
}

// Reads the controls first, so the result matches the screen at the time of the call. It refers to
// the editor's own record, which later edits change.
const TTableDesign& TFormEditTable::Design() {
    ReadControls();
    return fDesign;
}

// ---------------------------------------------------------------- DDL and saving

QString TFormEditTable::GetDDL() {
    ReadControls();
    // The leading :: picks the free function that builds the statement from a design. Without it
    // the name would mean this method.
    return ::GetDDL(fDesign);
}

QString TFormEditTable::GetSchemaName() const {
    return QuoteIdentifier(fName->text(), true);
}

void TFormEditTable::SetSchemaName(const QString& value) {
    fName->setText(value.trimmed());
}

bool TFormEditTable::actSaveUpdate() {
    return !fName->text().trimmed().isEmpty() && Modified();
}

void TFormEditTable::actSaveExecute() {
    Save();
}

bool TFormEditTable::Save() {
    // Closed before the reading, since ReadControls looks at the cells and not at an open editor.
    fFields->HideEditor();
    ReadControls();
    QString message;
    bool saved = false;
    const bool ran = RunExclusive([&] {
        TBkSqlite3DB* db = Database();
        saved = SaveTableDesign(
            *db, fDesign,
            [this](const QString& sql, int rows, std::int64_t msecs, const QString& error) {
                // Seconds in the log: 1500 milliseconds become 1.5. A failed statement is logged
                // with zero time and zero rows next to its error.
                LogFrame()->AddLog(sql, error.isEmpty() ? double(msecs) / 1000.0 : 0,
                                   error.isEmpty() ? rows : 0, error);
            },
            message);
        return saved;
    });
    if (!ran) return false;
    if (!saved) {
        // Some failures have no message of their own here; the log page is shown in either case,
        // with the statements that ran.
        if (!message.isEmpty()) LogFrame()->AddLog(QString(), 0, 0, message);
        SwapToLog();
        return false;
    }
    // The editor is brought up to date before the explorer, because the node is selected below by
    // the database name that AfterSave may change.
    AfterSave();
    if (!message.isEmpty()) {
        // Saved, with a setting of the connection that could not be set back.
        LogFrame()->AddLog(QString(), 0, 0, message);
        SwapToLog();
    }
    if (TBkSqlite3DB* db = Database()) {
        // The tree is refreshed before the selection, as a newly created table has no node to
        // select until then.
        RefreshDbNodes(db, rmDb);
        SelectDbObjectNode(db, rmTable, fName->text().trimmed(),
                           fTemp->isChecked() ? QStringLiteral("TEMP") : DatabaseName());
    }
    return true;
}

void TFormEditTable::AfterSave() {
    SetOldDDL(fDesign.OldDDL);
    if (IsNew()) {
        SetIsNew(false);
        // From now on the editor works on an existing table, so the name and the temporary flag
        // are locked as FillControls does for a loaded one.
        fName->setEnabled(false);
        fTemp->setEnabled(false);
    }
    SetCaption(Tr("Edit Table %1").arg(QualifiedObjectName(fDesign.TableName, fDesign.DatabaseName)));
    // A temporary table lives in SQLite's temp database whatever database the editor was opened
    // for; any other stays in the one it was opened with.
    SetDatabaseName(fDesign.IsTemp ? QStringLiteral("Temp") : OldDatabaseName());
    fTriggers->SetDatabaseName(DatabaseName());
    SetTabVisible(QStringLiteral("Data"), !fDesign.WithoutRowId);
    // If the data has been shown before, it is loaded again, since the save may have changed the
    // table's columns. An error here is reported but does not undo the save, which is already
    // done.
    if (fDataShown && fDataSet) {
        try {
            fDataFrame->InitDataFrame(fDataSet.get(), DatabaseName(), fDesign.TableName);
        } catch (const std::exception& e) {
            MsgError(QString::fromUtf8(e.what()));
        }
    }
    SetModified(false);
}

// ---------------------------------------------------------------- pages

void TFormEditTable::PageChanged(QWidget* page) {
    TFormEdit::PageChanged(page);
    // The data is read when its page is first opened, so editing a definition does not cost a
    // query on the table.
    if (page == fDataPage) ShowData();
}

void TFormEditTable::ShowData() {
    if (fDataShown || !DatabaseUsable()) return;
    fDataSet = std::make_unique<TASQLite3Table>();
    fDataSet->SetConnection(Database());
    // Set before the loading, so that a failure gives one message and is not repeated each time
    // the page is opened. A later save tries again.
    fDataShown = true;
    try {
        fDataFrame->InitDataFrame(fDataSet.get(), DatabaseName(), fDesign.TableName);
    } catch (const std::exception& e) {
        MsgError(QString::fromUtf8(e.what()));
    }
}

void TFormEditTable::UpdateActions() {
    // Stays set once the columns grid has had the focus. The detail controls take the focus when
    // they are used, and would disable themselves if the focus were tested directly.
    if (fFields->hasFocus()) fIsEditing = true;
    // Remembers the grid for FocusedConstraintGrid, which the move, insert and drop commands use
    // to find their target.
    for (TColumnGrid* grid : {fUnique, fCheck, fForeign})
        if (grid->hasFocus()) fLastConstraintGrid = grid;
    const int row = fFields->Row();
    fMoveUp->setEnabled(row > 1);
    fMoveDown->setEnabled(row < fFields->RowCount() - 1);
    const int col = fFields->Col();
    const bool checked = IsTrueText(fFields->Cells(col, row));
    // Sort order and autoincrement are parts of a column-level primary key, so they need a checked
    // Key cell; the conflict clause also goes with Unique and Not Null.
    const bool onKey = fIsEditing && col == fcKey && checked;
    const bool onConstraint = fIsEditing && checked && (col == fcKey || col == fcUnique || col == fcNotNull);
    fAutoIncrement->setEnabled(onKey);
    fOrder->setEnabled(onKey);
    fOrderLabel->setEnabled(onKey);
    fConflict->setEnabled(onConstraint);
    fConflictLabel->setEnabled(onConstraint);
    const bool hasKey = !fPrimary->text().trimmed().isEmpty();
    fKeyConflict->setEnabled(hasKey);
    fKeyConflictLabel->setEnabled(hasKey);
    TColumnGrid* grid = FocusedConstraintGrid();
    fConMoveUp->setEnabled(grid && grid->Row() > 1);
    fConMoveDown->setEnabled(grid && grid->Row() < grid->RowCount() - 1);
    fConInsert->setEnabled(grid != nullptr);
    fConDrop->setEnabled(grid != nullptr);
    const bool named = !fName->text().trimmed().isEmpty();
    // Without a selected data row the index wraps and fails the size checks below, which also
    // protect the access to fDesign.Indices.
    const std::size_t index = std::size_t(fIndices->Row() - 1);
    fAddIndex->setEnabled(named);
    fEditIndex->setEnabled(named && index < fDesign.Indices.size());
    fDeleteIndex->setEnabled(index < fDesign.Indices.size() &&
                             !fDesign.Indices[index].szSql.trimmed().isEmpty());
    fTriggers->actAddTrigger()->setEnabled(named);
    fTriggers->actEdtTrigger()->setEnabled(named && fTriggers->HasSelected());
}

void TFormEditTable::showEvent(QShowEvent* event) {
    TFormEdit::showEvent(event);
    if (fShownOnce) return;
    // A window can be shown again after being hidden; the saved form state and the focus are to be
    // set at the first showing alone.
    fShownOnce = true;
    if (!IsNew()) {
        RestoreForm();
        fPrimary->setFocus();
    }
}
