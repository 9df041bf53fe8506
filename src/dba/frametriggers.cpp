/*
 * Holds a list of triggers in memory and mirrors it in a grid; adding, editing, deleting and
 * moving change the list, and GetDDL turns it into statements for the host to run. The list leads
 * and FillGrid redraws the grid from it, except after a row move, where the grid has moved first
 * and the list follows. A grid row minus the fixed rows is the list index. The schema name has to
 * be set before LoadTriggers and GetDDL, which both use it.
 */
#include "dba/frametriggers.h"

#include "components/bksqlite3db.h"
#include "db/objectddl.h"
#include "dba/formedittrigger.h"
#include "ui/colgrid.h"
#include "ui/translate.h"

#include <QAction>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

TFrameTriggers::TFrameTriggers(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrameTriggers"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    fToolBar = new QToolBar(this);
    fToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Add and Edit get no handler here: AddTrigger and EditTrigger need the table name and its
    // columns, which the host supplies. Delete needs neither and is handled below.
    fAdd = fToolBar->addAction(TrNoop("Add Trigger"));
    fAdd->setObjectName(QStringLiteral("actAddTrigger"));
    fEdit = fToolBar->addAction(TrNoop("Edit Trigger"));
    fEdit->setObjectName(QStringLiteral("actEdtTrigger"));
    fDelete = fToolBar->addAction(TrNoop("Delete Trigger"));
    fDelete->setObjectName(QStringLiteral("actDelTrigger"));
    layout->addWidget(fToolBar);

    fGrid = new TColumnGrid(this);
    fGrid->setObjectName(QStringLiteral("cgTriggers"));
    fGrid->SetOptions(
        {goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRowSelect, goRowMoving, goColSizing});
    fGrid->SetColCount(3);
    auto* name = new TColGridEditColumn(fGrid);
    name->SetGrid(fGrid);
    name->SetCaption(TrNoop("Name"));
    auto* temp = new TColGridCheckColumn(fGrid);
    temp->SetGrid(fGrid);
    temp->SetCaption(TrNoop("Temporary"));
    fGrid->setColumnWidth(0, 240);
    layout->addWidget(fGrid);
    FillGrid();

    fGrid->Model()->OnRowMoved = [this](int fromIndex, int toIndex) {
        // With one fixed row and the list A, B, C, moving grid row 1 to row 3 gives from 0 and to
        // 2: A is taken out, leaving B, C, and goes in at the end as B, C, A. The target index
        // counts positions after the removal, so it needs no correction.
        const int from = fromIndex - fGrid->FixedRows(), to = toIndex - fGrid->FixedRows();
        if (from < 0 || to < 0 || from >= Count() || to >= Count()) return;
        // A copy, since the erase destroys the element.
        TTriggerItem item = fTriggers[std::size_t(from)];
        fTriggers.erase(fTriggers.begin() + from);
        fTriggers.insert(fTriggers.begin() + to, item);
        if (OnChanged) OnChanged();
    };
    fGrid->OnDblClick = [this] {
        // Goes through the action, so a double click runs the same handler as the button.
        if (HasSelected()) fEdit->trigger();
    };
    connect(fDelete, &QAction::triggered, this, [this] {
        if (!HasSelected()) return;
        const int row = fGrid->Row();
        fTriggers.erase(fTriggers.begin() + (row - fGrid->FixedRows()));
        FillGrid();
        if (OnChanged) OnChanged();
    });
    auto* timer = new QTimer(this);
    // The buttons follow the current row by polling, up to 150 ms late, which is why the handlers
    // test HasSelected themselves.
    timer->setInterval(150);
    connect(timer, &QTimer::timeout, this, &TFrameTriggers::UpdateActions);
    timer->start();
    UpdateActions();
}

TFrameTriggers::~TFrameTriggers() = default;

void TFrameTriggers::FillGrid() {
    // One header row and at least one data row: no triggers give 2 rows, three give 4.
    fGrid->SetRowCount(std::max(2, Count() + 1));
    for (int i = 0; i < Count(); ++i) {
        fGrid->SetCells(1, i + 1, fTriggers[std::size_t(i)].Name);
        fGrid->SetCells(2, i + 1, fTriggers[std::size_t(i)].IsTemp ? QStringLiteral("1") : QString());
    }
    // The spare row may still show a trigger that was just deleted.
    if (Count() == 0) fGrid->ClearRow(1);
}

void TFrameTriggers::LoadTriggers(TBkSqlite3DB* database, const QString& tableName) {
    if (!database) return;
    // The :: picks the free function over this method. If it raises, the old list stays in place.
    SetTriggers(::LoadTriggers(*database, fDatabaseName, tableName));
}

void TFrameTriggers::SetTriggers(const std::vector<TTriggerItem>& triggers) {
    fTriggers = triggers;
    FillGrid();
}

bool TFrameTriggers::AddTrigger(TBkSqlite3DB* database, const QString& tableName, bool isView,
                                const QStringList& fields) {
    QString sql, name;
    bool temp = false;
    if (!TFormEditTrigger::EditTableTrigger(sql, database, tableName, name, temp, isView, fields,
                                            fDatabaseName))
        return false;
    fTriggers.push_back({name, sql, temp});
    FillGrid();
    // The new trigger has index Count() - 1 and so sits in row Count(). OnChanged is not called;
    // the result tells the caller.
    fGrid->SetRow(Count());
    return true;
}

bool TFrameTriggers::EditTrigger(TBkSqlite3DB* database, const QString& tableName, bool isView,
                                 const QStringList& fields) {
    if (!HasSelected()) return false;
    const int row = fGrid->Row();
    TTriggerItem& item = fTriggers[std::size_t(row - fGrid->FixedRows())];
    // The dialog works on copies, so cancelling it leaves the list entry untouched.
    QString sql = item.Sql, name = item.Name;
    bool temp = item.IsTemp;
    if (!TFormEditTrigger::EditTableTrigger(sql, database, tableName, name, temp, isView, fields,
                                            fDatabaseName))
        return false;
    item = {name, sql, temp};
    FillGrid();
    fGrid->SetRow(row);
    return true;
}

QString TFrameTriggers::GetDDL() const {
    return GetTriggerItemsSql(fTriggers, fDatabaseName);
}

bool TFrameTriggers::HasSelected() const {
    const int row = fGrid->Row();
    // The spare row of an empty list is no selection: row 1 gives index 0, which is not below a
    // count of 0.
    return Count() > 0 && row >= fGrid->FixedRows() && row - fGrid->FixedRows() < Count();
}

void TFrameTriggers::UpdateActions() {
    fEdit->setEnabled(HasSelected());
    fDelete->setEnabled(HasSelected());
}
