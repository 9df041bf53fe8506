/*
 * Edits one index of a SQLite table: its key columns with collation and order, uniqueness and
 * WHERE condition. One of three loaders fills the controls from a CREATE statement, from a table
 * editor's data or from an automatic index that can only be viewed. From then on the controls hold
 * the state: Design() collects them into a plain record, from which both the displayed DDL and the
 * script to run are generated. Saving runs that script, or in virtual mode only closes the dialog,
 * after which EditTableIndex reads the result from the controls. The loaders raise fFilling so
 * that their own changes do not count as the user's.
 */
#include "dba/formeditindex.h"

#include "components/bksqlite3db.h"
#include "components/sqlitemonitor.h"
#include "db/dbnoderegistry.h"
#include "dba/editorsupport.h"
#include "editor/sqleditorframe.h"
#include "lib/messages.h"
#include "lib/utils.h"
#include "parser/parserutils.h"
#include "ui/colgrid.h"

#include <QAction>
#include <QCheckBox>
#include <QCollator>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <Qsci/qsciscintilla.h>

#include <algorithm>

namespace {

// Grid column numbers; 0 is the fixed column. They must agree with SetColCount(4) and with the
// order in which the constructor attaches the three columns.
enum TIndexCol { icField = 1, icCollate, icOrder };

// An SQL comment, so it adds no condition until the user removes the dashes.
const char* const kWhereTemplate = "--where 1=1";

// The default action gives the button its icon, tool tip and enabled state, so UpdateActions only
// has to switch the action.
QToolButton* ActionButton(QWidget* parent, QAction* action) {
    auto* button = new QToolButton(parent);
    button->setDefaultAction(action);
    return button;
}

QString OrderWord(schema::TSortOrder order) {
    // The word list has no entry for soNone, hence the shift by one; soNone itself becomes an
    // empty cell.
    return order == schema::soNone ? QString() : SortOrderWords().value(static_cast<int>(order) - 1);
}

// Compares whole texts and gives the first match, or -1 when there is none.
int IndexOfAscii(const QComboBox* box, const QString& text) {
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i).compare(text, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

} // namespace

TFormEditIndex::TFormEditIndex(QWidget* parent) : TFormEdit(parent) {
    setObjectName(QStringLiteral("FormEditIndex"));

    auto* header = new QGridLayout(jpEdit());
    header->setContentsMargins(4, 4, 4, 4);
    header->addWidget(new QLabel(TrNoop("Index Name:"), jpEdit()), 0, 0);
    fName = new QLineEdit(jpEdit());
    fName->setObjectName(QStringLiteral("edtName"));
    header->addWidget(fName, 0, 1);
    fUnique = new QCheckBox(TrNoop("Unique"), jpEdit());
    fUnique->setObjectName(QStringLiteral("chkUnique"));
    header->addWidget(fUnique, 0, 2);
    header->addWidget(new QLabel(TrNoop("Table Name:"), jpEdit()), 1, 0);
    fTable = new QComboBox(jpEdit());
    fTable->setObjectName(QStringLiteral("cbbTable"));
    header->addWidget(fTable, 1, 1);
    header->setColumnStretch(1, 1);

    // The two halves are created as children of the splitter; the addWidget calls further down
    // settle their order, columns above the condition.
    auto* split = new QSplitter(Qt::Vertical, jspEdit());
    auto* columns = new QWidget(split);
    auto* columnsLayout = new QHBoxLayout(columns);
    columnsLayout->setContentsMargins(0, 0, 0, 0);

    fGrid = new TColumnGrid(columns);
    fGrid->setObjectName(QStringLiteral("cgIndices"));
    fGrid->SetOptions({goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goColSizing, goEditing});
    // One fixed column plus field, collation and order.
    fGrid->SetColCount(4);
    auto* field = new TColGridEditColumn(fGrid);
    field->SetGrid(fGrid);
    field->SetCaption(TrNoop("Field"));
    fCollate = new TColGridComboboxColumn(fGrid);
    fCollate->SetGrid(fGrid);
    fCollate->SetCaption(TrNoop("Collate"));
    auto* order = new TColGridComboboxColumn(fGrid);
    order->SetGrid(fGrid);
    order->SetCaption(TrNoop("Order"));
    order->SetItems({QString(), QStringLiteral("ASC"), QStringLiteral("DESC")});
    order->SetStyle(csDropDownList);
    // The view's columns start after the grid's fixed one.
    fGrid->setColumnWidth(icField - 1, 180);
    fGrid->setColumnWidth(icCollate - 1, 120);
    fGrid->setColumnWidth(icOrder - 1, 80);
    fGrid->SetRowCount(1);
    columnsLayout->addWidget(fGrid, 3);

    auto* buttons = new QVBoxLayout();
    fLeft = new QAction(style()->standardIcon(QStyle::SP_ArrowLeft), QString(), this);
    fLeft->setObjectName(QStringLiteral("actLeft"));
    fLeft->setToolTip(TrNoop("Left"));
    fRight = new QAction(style()->standardIcon(QStyle::SP_ArrowRight), QString(), this);
    fRight->setObjectName(QStringLiteral("actRight"));
    fRight->setToolTip(TrNoop("Right"));
    buttons->addStretch(1);
    buttons->addWidget(ActionButton(columns, fLeft));
    buttons->addWidget(ActionButton(columns, fRight));
    buttons->addStretch(1);
    columnsLayout->addLayout(buttons);

    fFields = new QTreeWidget(columns);
    fFields->setObjectName(QStringLiteral("vstFields"));
    fFields->setColumnCount(1);
    fFields->setHeaderLabels({TrNoop("Available Fields")});
    fFields->setRootIsDecorated(false);
    fFields->header()->setSectionsClickable(true);
    columnsLayout->addWidget(fFields, 2);

    fWhere = new TSQLEditorFrame(split);
    fWhere->setObjectName(QStringLiteral("FrameWhere"));
    // Set before textChanged is connected, so the template does not mark a fresh editor as
    // modified.
    SetWhereOpt(QString::fromLatin1(kWhereTemplate));
    split->addWidget(columns);
    split->addWidget(fWhere);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    EditLayout()->addWidget(split, 1);

    // textEdited and clicked fire only for the user's input, not for setText or setChecked. The
    // condition's textChanged and the grid's OnCellChanged have no such distinction, which is why
    // MarkModified checks fFilling.
    connect(fName, &QLineEdit::textEdited, this, [this] { MarkModified(); });
    connect(fUnique, &QCheckBox::clicked, this, [this] { MarkModified(); });
    // In virtual mode the field list comes from the caller, so it must not be replaced by a query
    // of the database.
    connect(fTable, &QComboBox::currentIndexChanged, this, [this] {
        if (!fVirtualMode) TableChanged();
    });
    connect(fWhere->seSql(), &QsciScintilla::textChanged, this, [this] { MarkModified(); });
    fGrid->Model()->OnCellChanged = [this](int, int, const QString&) { MarkModified(); };
    connect(fLeft, &QAction::triggered, this, [this] {
        if (QTreeWidgetItem* item = fFields->currentItem(); item && !fIsView) AddField(item->text(0));
    });
    connect(fFields, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item && !fIsView) AddField(item->text(0));
    });
    // Shared by the Right action and the grid's double click. Only the field cell counts, so a
    // double click on a collation or order cell does not delete the row, and the header rows are
    // left out.
    auto removeCurrent = [this] {
        if (!fIsView && fGrid->Col() == icField && fGrid->Row() >= fGrid->FixedRows())
            RemoveRow(fGrid->Row());
    };
    connect(fRight, &QAction::triggered, this, removeCurrent);
    fGrid->OnDblClick = removeCurrent;
    connect(fFields->header(), &QHeaderView::sectionClicked, this, [this] { SortFields(); });

    SetCaption(TrNoop("New Index"));
    // Runs last, when all the controls with their untranslated captions exist.
    TranslateComponent(this);
}

TFormEditIndex::~TFormEditIndex() = default;

// ---------------------------------------------------------------- opening

bool TFormEditIndex::ShowIndexEditor(const QString& createSql, TBkSqlite3DB* database,
                                     const QString& databaseName) {
    // The loader captures the parameters by reference, so it is valid only while this call runs.
    return ShowObjectEditor<TFormEditIndex>(
        [&](TFormEditIndex& editor) { editor.Load(createSql, database, databaseName); });
}

// The reference parameters are written only after the dialog was accepted and the DDL could be
// built; on false the caller's values are unchanged. An empty createSql starts a new index.
bool TFormEditIndex::EditTableIndex(QString& createSql, const QString& tableName, TBkSqlite3DB* database,
                                    QString& whereText, QString& indexName, QStringList& columns,
                                    bool& unique, const QStringList& fields, const QString& databaseName) {
    // May live on the stack, because a virtual editor is not freed on closing; its controls can
    // still be read after the dialog has ended.
    TFormEditIndex editor;
    try {
        editor.LoadForTable(createSql, tableName, database, indexName, fields, databaseName);
    } catch (const std::exception& e) {
        MsgError(QString::fromUtf8(e.what()));
        return false;
    }
    if (editor.ExecVirtual() != QDialog::Accepted) return false;
    try {
        // Comes before the other results because it can throw, and then none of them may have been
        // assigned.
        createSql = editor.GetDDL();
    } catch (const std::exception& e) {
        MsgError(QString::fromUtf8(e.what()));
        return false;
    }
    unique = editor.Unique();
    columns = editor.IndexedColumns();
    indexName = editor.fName->text().trimmed();
    whereText = editor.WhereOpt();
    return true;
}

bool TFormEditIndex::ShowSystemIndex(const QString& indexName, TBkSqlite3DB* database,
                                     const QString& databaseName) {
    return ShowObjectEditor<TFormEditIndex>(
        [&](TFormEditIndex& editor) { editor.LoadSystemIndex(indexName, database, databaseName); });
}

void TFormEditIndex::Prepare(TBkSqlite3DB* database, const QString& databaseName) {
    // Checked before anything is stored, so a missing connection leaves the editor's properties as
    // they were.
    if (!database) throw Exception(QStringLiteral("Missing database property"));
    SetDatabase(database);
    SetDatabaseName(databaseName);
    SetOldDatabaseName(databaseName);
    // Must follow the setters above, as it reads the connection and the database name from them.
    FillCollations();
}

void TFormEditIndex::FillTables(const QStringList& tables) {
    // Adding items to an empty combo box selects the first one and would start TableChanged; with
    // the signal blocked, each loader decides when the fields are read.
    const QSignalBlocker block(fTable);
    fTable->clear();
    fTable->addItems(tables);
    fTable->setCurrentIndex(tables.isEmpty() ? -1 : 0);
}

void TFormEditIndex::FillCollations() {
    QStringList names;
    if (TBkSqlite3DB* db = Database(); db && db->Connected()) db->GetCollations(names, DatabaseName());
    // The empty first entry lets a key column go without a collation. With a closed connection it
    // is the only entry.
    fCollate->SetItems(QStringList{QString()} + names);
}

void TFormEditIndex::Load(const QString& createSql, TBkSqlite3DB* database, const QString& databaseName) {
    fFilling = true;
    Prepare(database, databaseName);
    QStringList tables;
    database->GetTableNames(tables, false, databaseName);
    if (tables.isEmpty())
        throw ETableDesignError(Tr("Because there is no table in database, you can not new a index!"));
    FillTables(tables);
    if (!createSql.trimmed().isEmpty()) {
        const auto index = ParseObjectDef(ParseIndexDef, createSql);
        fName->setText(index->IndexName());
        SetCaption(Tr("Edit Index %1").arg(QualifiedObjectName(index->IndexName(), databaseName)));
        // Design() passes this on as the old name, so that a later rename can be told from an
        // unchanged name.
        fOldName = index->IndexName();
        SetOldDDL(createSql);
        // Must come before SetColumns: it ends in TableChanged, which empties the grid.
        SetTableName(index->TableName());
        SetWhereOpt(index->Where());
        SetUnique(index->IsUnique());
        SetIsNew(false);
        SetColumns(*index);
    } else {
        SetIsNew(true);
        SetCaption(Tr("New Index"));
        // FillTables selected the first table silently, so its fields have to be read here.
        TableChanged();
    }
    fFilling = false;
    // Loading leaves an unmodified editor, so Save stays off and closing asks nothing until the
    // user changes something.
    SetModified(false);
}

void TFormEditIndex::LoadForTable(const QString& createSql, const QString& tableName, TBkSqlite3DB* database,
                                  const QString& indexName, const QStringList& fields,
                                  const QString& databaseName) {
    fFilling = true;
    Prepare(database, databaseName);
    FillTables({tableName.trimmed()});
    SetWhereOpt(QString::fromLatin1(kWhereTemplate));
    std::shared_ptr<schema::TIndexDef> index;
    if (!createSql.trimmed().isEmpty()) {
        index = ParseObjectDef(ParseIndexDef, createSql);
        // The name comes from the caller, not from the parsed statement, and must be set before
        // SchemaName() is used for the caption.
        fName->setText(indexName.trimmed());
        SetCaption(Tr("Edit Index %1").arg(SchemaName()));
        SetOldDDL(createSql);
    }
    // From here on a table change no longer reads the database, and Save only closes the dialog.
    // The table is fixed to the single entry filled in above.
    fVirtualMode = true;
    fTable->setEnabled(false);
    FillFields(fields);
    if (index) SetUnique(index->IsUnique());
    // The old DDL was set only if a statement was given, so an empty one means a new index.
    SetIsNew(OldDDL().isEmpty());
    if (index) {
        SetColumns(*index, fields);
        SetWhereOpt(index->Where());
    } else {
        SetCaption(Tr("New Index"));
    }
    fFilling = false;
    SetModified(false);
}

void TFormEditIndex::LoadSystemIndex(const QString& indexName, TBkSqlite3DB* database,
                                     const QString& databaseName) {
    fFilling = true;
    Prepare(database, databaseName);
    QStringList tables;
    database->GetTableNames(tables, false, databaseName);
    FillTables(tables);
    QString tableName;
    QStringList columns;
    if (!database->GetInformationOfSysIndex(indexName, tableName, columns, databaseName))
        throw ETableDesignError(Tr("ERROR:can not find index %1").arg(indexName));
    // Locks the controls for the user only; the setters below still fill them.
    SetIsView(true);
    fName->setText(indexName.trimmed());
    SetCaption(Tr("View Index %1").arg(SchemaName()));
    // The name as the schema gives it: no trip through a code page.
    SetTableName(tableName);
    // SQLite makes automatic indexes only for UNIQUE and PRIMARY KEY constraints, so they are
    // unique without a query.
    SetUnique(true);
    SetIsNew(false);
    // After SetTableName, which clears the grid.
    SetColumns(columns);
    fFilling = false;
    SetModified(false);
}

// ---------------------------------------------------------------- properties

bool TFormEditIndex::Unique() const {
    return fUnique->isChecked();
}

void TFormEditIndex::SetUnique(bool value) {
    fUnique->setChecked(value);
}

QString TFormEditIndex::TableName() const {
    return fTable->currentIndex() >= 0 ? fTable->currentText() : QString();
}

void TFormEditIndex::SetTableName(const QString& value) {
    const int index = IndexOfAscii(fTable, value);
    {
        // Blocked so that TableChanged runs exactly once, below, whether or not the selection
        // changes. A name that is not in the list keeps the current selection.
        const QSignalBlocker block(fTable);
        if (index >= 0) fTable->setCurrentIndex(index);
    }
    if (!fVirtualMode) TableChanged();
}

void TFormEditIndex::SetIsView(bool value) {
    fIsView = value;
    for (QWidget* control : {static_cast<QWidget*>(fTable), static_cast<QWidget*>(fFields),
                             static_cast<QWidget*>(fUnique), static_cast<QWidget*>(fName)})
        control->setEnabled(!value);
    TColGridOptions options = {goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goColSizing};
    // A viewed index selects whole rows; an editable one allows typing in the cells. The two
    // options exclude each other here.
    options |= value ? goRowSelect : goEditing;
    fGrid->SetOptions(options);
    fWhere->SetReadOnly(value);
    // A viewed index has no script to show or run, so both pages are hidden.
    SetTabVisible(QStringLiteral("DDL"), !value);
    SetTabVisible(QStringLiteral("Log"), !value);
}

QString TFormEditIndex::WhereOpt() const {
    // Passes the text through IndexWhereOpt, whereas Design() hands over the editor's raw text.
    return IndexWhereOpt(fWhere->SQL());
}

void TFormEditIndex::SetWhereOpt(const QString& value) {
    fWhere->SetSQL(value);
    // Shown from its start, also where it was set before the frame had its width.
    QsciScintilla* edit = fWhere->seSql();
    edit->setCursorPosition(0, 0);
    // The cast picks the integer overload of SendScintilla; a plain 0 would convert to a pointer
    // as well.
    edit->SendScintilla(QsciScintillaBase::SCI_SETXOFFSET, (unsigned long)0);
}

// Keeps blank rows, unlike IndexedColumns: for the rows a, blank, b this joins three entries,
// while IndexedColumns gives a and b.
QString TFormEditIndex::GetOnField() const {
    QStringList fields;
    for (int row = fGrid->FixedRows(); row < fGrid->RowCount(); ++row)
        fields << fGrid->Cells(icField, row).trimmed();
    return JoinLines(fields, u',');
}

QStringList TFormEditIndex::IndexedColumns() const {
    QStringList fields;
    for (int row = fGrid->FixedRows(); row < fGrid->RowCount(); ++row)
        if (!fGrid->Cells(icField, row).trimmed().isEmpty()) fields << fGrid->Cells(icField, row).trimmed();
    return fields;
}

void TFormEditIndex::SetGridRow(int row, const QString& field, const QString& collate,
                                schema::TSortOrder order) {
    fGrid->SetCells(icField, row, field);
    fGrid->SetCells(icCollate, row, collate);
    fGrid->SetCells(icOrder, row, OrderWord(order));
}

// Fills one row from a parsed key. lower(name) DESC gives the cells "lower(name)", "" and "DESC"
// plus the expression mark; Name COLLATE NOCASE with the field name gives "name", "NOCASE" and an
// empty order.
void TFormEditIndex::SetKeyRow(int row, const schema::TColumnNameDef& key, const QString& field) {
    if (key.IsExpression()) {
        // The expression's text holds its collation.
        SetGridRow(row, key.Expression(), QString(), key.Order());
        // The mark travels through IsExpressionRow into Design(), so the generator can tell an
        // expression from a column name.
        fGrid->SetObjects(icField, row, true);
    } else {
        SetGridRow(row, field, key.Collate(), key.Order());
    }
}

bool TFormEditIndex::IsExpressionRow(int row) const {
    // A cell without the mark reads as false, so it counts as a column name.
    return fGrid->Objects(icField, row).toBool();
}

void TFormEditIndex::SetColumns(const schema::TIndexDef& index) {
    ClearGrid();
    for (int i = 0; i < index.ColCount(); ++i) {
        const auto column = index.Column(i);
        fGrid->SetRowCount(fGrid->RowCount() + 1);
        SetKeyRow(fGrid->RowCount() - 1, *column, column->Column());
    }
}

// Takes the spelling of the caller's field list: a key on ID with the field Id shows Id. A column
// that matches no field leaves its row blank, so the rows keep the positions of the keys.
void TFormEditIndex::SetColumns(const schema::TIndexDef& index, const QStringList& fields) {
    ClearGrid();
    for (int i = 0; i < index.ColCount(); ++i) {
        const auto column = index.Column(i);
        fGrid->SetRowCount(fGrid->RowCount() + 1);
        const int row = fGrid->RowCount() - 1;
        fGrid->ClearRow(row);
        if (column->IsExpression()) {
            SetKeyRow(row, *column, QString());
            continue;
        }
        // The column as the table names it; the engine matches names without
        // regard to the case of their ASCII letters.
        for (const QString& field : fields)
            if (SameObjectName(field, column->Column())) {
                SetKeyRow(row, *column, field);
                break;
            }
    }
}

// Only names are known here, so collation and order stay empty.
void TFormEditIndex::SetColumns(const QStringList& columns) {
    ClearGrid();
    for (const QString& column : columns) {
        fGrid->SetRowCount(fGrid->RowCount() + 1);
        fGrid->ClearRow(fGrid->RowCount() - 1);
        fGrid->SetCells(icField, fGrid->RowCount() - 1, column);
    }
}

// Gives the names in displayed order, which SortFields changes; fFieldList keeps the order they
// were supplied in.
QStringList TFormEditIndex::FieldList() const {
    QStringList names;
    for (int i = 0; i < fFields->topLevelItemCount(); ++i)
        names << fFields->topLevelItem(i)->text(0);
    return names;
}

// A snapshot of the controls, taken anew for each DDL or script. Blank grid rows are included, and
// OldName is empty for an index that was never loaded or saved.
TIndexDesign TFormEditIndex::Design() const {
    TIndexDesign design;
    design.Name = fName->text().trimmed();
    design.TableName = TableName();
    design.Unique = Unique();
    for (int row = fGrid->FixedRows(); row < fGrid->RowCount(); ++row)
        design.Columns.push_back({fGrid->Cells(icField, row).trimmed(),
                                  fGrid->Cells(icCollate, row).trimmed(),
                                  fGrid->Cells(icOrder, row).trimmed(), IsExpressionRow(row)});
    design.Where = fWhere->SQL();
    design.DatabaseName = DatabaseName();
    design.OldName = fOldName;
    design.IsNew = IsNew();
    design.VirtualMode = fVirtualMode;
    return design;
}

// ---------------------------------------------------------------- editing

void TFormEditIndex::MarkModified() {
    if (!fFilling) SetModified(true);
}

void TFormEditIndex::ClearGrid() {
    // The cell editor is closed first, since the row it belongs to is about to go.
    fGrid->HideEditor();
    while (fGrid->RowCount() > fGrid->FixedRows())
        fGrid->DeleteRow(fGrid->RowCount() - 1);
}

void TFormEditIndex::FillFields(const QStringList& fields) {
    fFieldList = fields;
    fFields->clear();
    for (const QString& name : fields)
        fFields->addTopLevelItem(new QTreeWidgetItem(QStringList{name}));
    // Preselects a field so that the Left action has something to add at once.
    if (fFields->topLevelItemCount() > 0) fFields->setCurrentItem(fFields->topLevelItem(0));
}

// The keys belong to the previous table, so the grid is emptied along with the new field list.
// Without a table or an open connection the list ends up empty too.
void TFormEditIndex::TableChanged() {
    QStringList fields;
    const QString table = TableName().trimmed();
    if (TBkSqlite3DB* db = Database(); db && db->Connected() && !table.isEmpty())
        db->GetFieldList(QualifiedObjectName(table, DatabaseName()), fields);
    FillFields(fields);
    ClearGrid();
    MarkModified();
}

// Copies the name into a new last row; the field stays in the available list. Making that row
// current lets the Right action take it back directly.
void TFormEditIndex::AddField(const QString& field) {
    fGrid->HideEditor();
    fGrid->SetRowCount(fGrid->RowCount() + 1);
    const int row = fGrid->RowCount() - 1;
    fGrid->ClearRow(row);
    fGrid->SetCells(icField, row, field);
    fGrid->SetRow(row);
    fGrid->setFocus();
    MarkModified();
}

void TFormEditIndex::RemoveRow(int row) {
    // Repeats the callers' checks, so a row number outside the key rows does nothing.
    if (fIsView || row < fGrid->FixedRows() || row >= fGrid->RowCount()) return;
    fGrid->HideEditor();
    fGrid->DeleteRow(row);
    MarkModified();
}

void TFormEditIndex::SortFields() {
    // The first click sorts descending, every further one reverses.
    fSortAscending = !fSortAscending;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseSensitive);
    QList<QTreeWidgetItem*> items;
    // Taking an item out hands its ownership to this method, so every one must go back through
    // addTopLevelItems.
    while (fFields->topLevelItemCount() > 0)
        items << fFields->takeTopLevelItem(0);
    std::stable_sort(items.begin(), items.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        const int order = collator.compare(a->text(0), b->text(0));
        // Descending swaps the comparison instead of negating it: equal names must give false both
        // ways, or the sort has no valid ordering. They keep their relative order.
        return fSortAscending ? order < 0 : order > 0;
    });
    fFields->addTopLevelItems(items);
    fFields->header()->setSortIndicatorShown(true);
    fFields->header()->setSortIndicator(0, fSortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// ---------------------------------------------------------------- DDL and saving

QString TFormEditIndex::GetDDL() {
    // Generated from the controls on each call, not read from the DDL page as in the base. It can
    // throw, which EditTableIndex catches.
    return GetIndexDDL(Design());
}

QString TFormEditIndex::GetSchemaName() const {
    return QuoteIdentifier(fName->text(), true);
}

void TFormEditIndex::SetSchemaName(const QString& value) {
    fName->setText(value.trimmed());
}

// Save needs a change, a name, a table and at least one key row that is not blank.
bool TFormEditIndex::actSaveUpdate() {
    if (fIsView || !Modified() || fName->text().trimmed().isEmpty() || TableName().trimmed().isEmpty())
        return false;
    return !IndexedColumns().isEmpty();
}

void TFormEditIndex::actSaveExecute() {
    fGrid->HideEditor();
    if (fVirtualMode) {
        // Nothing is run here; the caller takes the values over. The marker is cleared first,
        // because CloseEditor would otherwise ask about unsaved changes.
        SetModified(false);
        CloseEditor(true);
        return;
    }
    QString create;
    // On failure the editor keeps its old name, old DDL and modified marker, so the user can
    // correct the input and save again.
    if (!ExecCreate(*this, create, [&] { return GetIndexCreateSql(Design()); })) return;
    // The connection may be gone by now, in which case Database() gives nullptr. The nodes are
    // refreshed before the selection so that a new index has a node to select.
    if (TBkSqlite3DB* db = Database()) {
        RefreshDbNodes(db, rmIndex);
        RefreshDbNodes(db, rmAttach);
        SelectDbObjectNode(db, rmIndex, fName->text(), DatabaseName());
    }
    // The saved state becomes the new starting point. After creating idx1, a rename to idx2 is
    // saved with OldName idx1 and IsNew false.
    fOldName = fName->text().trimmed();
    SetOldDDL(create);
    if (IsNew()) SetIsNew(false);
    SetCaption(Tr("Edit Index %1").arg(SchemaName()));
    SetModified(false);
}

void TFormEditIndex::UpdateActions() {
    // Mirrors the conditions in the actions' handlers, so a button is enabled only when it would
    // do something.
    fLeft->setEnabled(!fIsView && fFields->currentItem() != nullptr);
    fRight->setEnabled(!fIsView && fGrid->Col() == icField && fGrid->Row() >= fGrid->FixedRows() &&
                       fGrid->Row() < fGrid->RowCount());
}

void TFormEditIndex::showEvent(QShowEvent* event) {
    TFormEdit::showEvent(event);
    // A window can receive show events repeatedly, for instance after being minimized; restoring
    // each time would undo the user's moves.
    if (fShownOnce) return;
    fShownOnce = true;
    // The placement is stored under the object's name, which a new index does not have yet; in
    // virtual mode the window belongs to the dialog.
    if (!IsNew() && !fVirtualMode) RestoreForm();
}
