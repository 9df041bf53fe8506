/*
 * Edits one SQLite trigger through controls for its name, timing, event, target table or view,
 * columns and body. Loading fills the controls while fFilling is set, so that filling does not
 * count as an edit, and Design() later gathers them into the TTriggerDesign from which the DDL and
 * the saving SQL are built. As an editor of its own it runs the SQL on the connection and
 * refreshes the database tree; in virtual mode it writes nothing and hands the text back to its
 * caller. Timing and target type are tied together: INSTEAD OF goes with views, the other choices
 * with tables. The connection and schema name must be set before the target list is filled, and
 * the list before columns are ticked.
 */
#include "dba/formedittrigger.h"

#include "components/bksqlite3db.h"
#include "components/sqlitemonitor.h"
#include "db/dbnoderegistry.h"
#include "dba/editorsupport.h"
#include "editor/sqleditorframe.h"
#include "lib/messages.h"
#include "parser/parserutils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>
#include <Qsci/qsciscintilla.h>

namespace {

// The syntax check of the action frame: a trigger body.
constexpr int kTriggerBodyCheck = 1;

// The items of the "On" list carry the plain name and the schema of their
// table or view; an item of the virtual mode carries only its text.
constexpr int kTargetNameRole = Qt::UserRole;
constexpr int kTargetSchemaRole = Qt::UserRole + 1;

// The shown text is no substitute for the stored name: a table t of another schema aux is listed
// as "aux.t" but carries "t". The text is used just for an item without the name role, such as the
// single one of the virtual mode.
QString TargetNameOf(const QComboBox* box, int index) {
    const QVariant name = box->itemData(index, kTargetNameRole);
    return name.isValid() ? name.toString() : box->itemText(index);
}

// The first item for the name, in the list's order, which is the order in
// which the engine looks an unqualified name up; with a schema, only an item
// of that schema.
int IndexOfTarget(const QComboBox* box, const QString& name, const QString& schema) {
    for (int i = 0; i < box->count(); ++i) {
        if (!SameObjectName(TargetNameOf(box, i), name)) continue;
        // With an empty schema the first equal name wins: for items temp.t and main.t in that
        // order, a search for t gives index 0, while t with schema main gives index 1.
        if (schema.isEmpty() || SameObjectName(box->itemData(i, kTargetSchemaRole).toString(), schema))
            return i;
    }
    return -1;
}

// The positions matter: TriggerEvent() and SetTriggerEvent() cast between the list index and
// schema::TTriggerEvent, and InitVirtual takes the first three entries for a table. The empty
// first entry stands for a trigger without a timing keyword.
const QStringList& TriggerEventItems() {
    static const QStringList items{QString(), QStringLiteral("BEFORE"), QStringLiteral("AFTER"),
                                   QStringLiteral("INSTEAD OF")};
    return items;
}

} // namespace

TFormEditTrigger::TFormEditTrigger(QWidget* parent) : TFormEdit(parent) {
    setObjectName(QStringLiteral("FormEditTrigger"));

    auto* header = new QGridLayout(jpEdit());
    header->setContentsMargins(4, 4, 4, 4);
    header->addWidget(new QLabel(TrNoop("Trigger Name:"), jpEdit()), 0, 0);
    fName = new QLineEdit(jpEdit());
    fName->setObjectName(QStringLiteral("edtName"));
    header->addWidget(fName, 0, 1, 1, 3);
    fTemp = new QCheckBox(TrNoop("Temporary Trigger"), jpEdit());
    fTemp->setObjectName(QStringLiteral("chkTemp"));
    header->addWidget(fTemp, 0, 4);
    fFor = new QCheckBox(TrNoop("For Each Row"), jpEdit());
    fFor->setObjectName(QStringLiteral("chkFor"));
    header->addWidget(fFor, 0, 5);
    header->addWidget(new QLabel(TrNoop("Trigger Event:"), jpEdit()), 1, 0);
    fTriggerEvent = new QComboBox(jpEdit());
    fTriggerEvent->setObjectName(QStringLiteral("cbbTriggerEvent"));
    // The entries are SQL keywords and must keep their spelling, since TriggerEventChanged
    // compares the current text with "INSTEAD OF".
    fTriggerEvent->setProperty("noTranslate", true);
    fTriggerEvent->addItems(TriggerEventItems());
    header->addWidget(fTriggerEvent, 1, 1);
    header->addWidget(new QLabel(TrNoop("Database Event:"), jpEdit()), 1, 2);
    fDbEvent = new QComboBox(jpEdit());
    fDbEvent->setObjectName(QStringLiteral("cbbDbEvent"));
    fDbEvent->setProperty("noTranslate", true);
    fDbEvent->addItems({QStringLiteral("DELETE"), QStringLiteral("INSERT"), QStringLiteral("UPDATE"),
                        QStringLiteral("UPDATE OF")});
    header->addWidget(fDbEvent, 1, 3);
    header->addWidget(new QLabel(TrNoop("On"), jpEdit()), 1, 4);
    fTarget = new QComboBox(jpEdit());
    fTarget->setObjectName(QStringLiteral("cbbTarget"));
    header->addWidget(fTarget, 1, 5);
    header->setColumnStretch(1, 1);
    header->setColumnStretch(3, 1);
    header->setColumnStretch(5, 2);

    fColumnsLabel = new QLabel(TrNoop("Column List:"), jspEdit());
    EditLayout()->addWidget(fColumnsLabel);
    fColumns = new QListWidget(jspEdit());
    fColumns->setObjectName(QStringLiteral("jclbColumns"));
    fColumns->setFlow(QListView::LeftToRight);
    fColumns->setWrapping(true);
    fColumns->setResizeMode(QListView::Adjust);
    fColumns->setMaximumHeight(110);
    // The resize events go to the viewport, not to the list itself, so the filter that lays out
    // the three columns has to sit there.
    fColumns->viewport()->installEventFilter(this);
    EditLayout()->addWidget(fColumns);

    fEdit = new TSQLEditorFrame(jspEdit());
    fEdit->setObjectName(QStringLiteral("EditFrame"));
    fEdit->SetCheckType(kTriggerBodyCheck);
    EditLayout()->addWidget(fEdit, 1);

    // The handlers are connected after the boxes got their items, so adding those does not reach
    // them. textEdited and clicked report user input alone, but the index, item and text change
    // signals below also fire when code sets a value; MarkModified therefore checks fFilling.
    connect(fName, &QLineEdit::textEdited, this, [this] { MarkModified(); });
    connect(fTemp, &QCheckBox::clicked, this, [this] { MarkModified(); });
    connect(fFor, &QCheckBox::clicked, this, [this] { MarkModified(); });
    connect(fDbEvent, &QComboBox::currentIndexChanged, this, [this] {
        UpdateActions();
        MarkModified();
    });
    connect(fTriggerEvent, &QComboBox::currentIndexChanged, this, [this] { TriggerEventChanged(); });
    // In virtual mode the target is one fixed item and its columns came from the caller, so they
    // must not be read again from the database, where the table may not exist yet.
    connect(fTarget, &QComboBox::currentIndexChanged, this, [this] {
        if (!fVirtualMode) TargetChanged();
    });
    connect(fColumns, &QListWidget::itemChanged, this, [this] { MarkModified(); });
    connect(fEdit->seSql(), &QsciScintilla::textChanged, this, [this] { MarkModified(); });
    fDbEvent->setCurrentIndex(schema::deDelete);

    SetCaption(TrNoop("New Trigger"));
    TranslateComponent(this);
    UpdateActions();
}

TFormEditTrigger::~TFormEditTrigger() {
    // The child widgets are still alive here; they are deleted later, by the base class
    // destructor.
    fColumns->viewport()->removeEventFilter(this);
}

// ---------------------------------------------------------------- opening

bool TFormEditTrigger::ShowTriggerEditor(const QString& createSql, TBkSqlite3DB* database,
                                         const QString& databaseName) {
    return ShowObjectEditor<TFormEditTrigger>(
        [&](TFormEditTrigger& editor) { editor.Load(createSql, database, databaseName); });
}

// Runs the editor in virtual mode for a trigger of the table or view being designed. The reference
// arguments are inputs first and are overwritten just when the dialog is accepted; after a load
// error or a cancel they keep their values and the result is false.
bool TFormEditTrigger::EditTableTrigger(QString& createSql, TBkSqlite3DB* database, const QString& tableName,
                                        QString& triggerName, bool& isTemp, bool isView,
                                        const QStringList& fields, const QString& databaseName) {
    TFormEditTrigger editor;
    try {
        editor.LoadForTable(createSql, database, tableName, triggerName, isTemp, isView, fields,
                            databaseName);
    } catch (const std::exception& e) {
        MsgError(QString::fromUtf8(e.what()));
        return false;
    }
    if (editor.ExecVirtual() != QDialog::Accepted) return false;
    // The results are read from the controls, which is possible because the editor lives until
    // this function returns.
    createSql = editor.GetDDL();
    isTemp = editor.IsTemp();
    triggerName = editor.fName->text().trimmed();
    return true;
}

// Has to run before the target list is filled, since SetTargetType and TargetChanged read the
// connection and schema from here. The schema is kept twice: saving may change the current name to
// "Temp", and the old name is what a trigger that is not temporary goes back to.
void TFormEditTrigger::Prepare(TBkSqlite3DB* database, const QString& databaseName) {
    if (!database) throw Exception(QStringLiteral("Missing database property"));
    SetDatabase(database);
    SetDatabaseName(databaseName);
    SetOldDatabaseName(databaseName);
}

// Resets timing, event and body for a trigger that has no statement yet. The name and the target
// are left to the caller.
void TFormEditTrigger::StartNew() {
    SetIsNew(true);
    SetCaption(Tr("New Trigger"));
    SetTriggerEvent(schema::teNone);
    SetDatabaseEvent(schema::deDelete);
    SetStatement(NewTriggerStatement());
}

// Copies the parsed parts that both loading paths share. Setting the timing can replace the target
// list: INSTEAD OF makes SetTriggerEvent switch from tables to views. A target must therefore be
// selected after this call, or the selection would be lost.
void TFormEditTrigger::LoadParsed(const schema::TTriggerDef& trigger) {
    // The name from the statement is kept apart from the name field, so that saving still knows
    // the existing trigger after the user renames it.
    fOldName = trigger.TriggerName();
    SetStatement(trigger.TriggerAction());
    SetIsNew(false);
    SetTriggerEvent(trigger.TriggerEvent());
    SetDatabaseEvent(trigger.DatabaseEvent());
    SetForEachRow(trigger.ForEachRow());
}

void TFormEditTrigger::Load(const QString& createSql, TBkSqlite3DB* database, const QString& databaseName) {
    fFilling = true;
    Prepare(database, databaseName);
    // A trigger opened from the temp schema is temporary whatever its text says, so the tick
    // follows the schema name.
    SetIsTemp(TBkSqlite3DB::IsTempObj(databaseName));
    SetTargetType(ttTable);
    QStringList columns;
    if (!createSql.trimmed().isEmpty()) {
        const auto trigger = ParseObjectDef(ParseTriggerDef, createSql);
        fName->setText(trigger->TriggerName());
        SetCaption(Tr("Edit Trigger %1").arg(QualifiedObjectName(trigger->TriggerName(), databaseName)));
        SetOldDDL(createSql);
        LoadParsed(*trigger);
        // The table as the statement names it, with its schema.
        QString schema, table;
        // Tries the table exactly as written, with its schema, which tells apart equal names in
        // several schemas. If the split fails or no item matches, the parser's table name is tried
        // instead.
        if (!SplitTriggerTable(createSql, schema, table) || !SelectTarget(schema, table))
            SetTarget(trigger->TableViewName());
        for (int i = 0; i < trigger->ColCount(); ++i)
            columns << trigger->Column(i);
    } else {
        StartNew();
    }
    // Reads the columns of the target finally chosen. This rebuilds the column items without
    // ticks, so SetColumnList has to follow it.
    TargetChanged();
    SetColumnList(columns);
    // The temporary box can be changed just when the editor was opened without a schema name; a
    // given schema already decides where the trigger lives.
    fTemp->setEnabled(DatabaseName().isEmpty());
    fFilling = false;
    SetModified(false);
}

void TFormEditTrigger::LoadForTable(const QString& createSql, TBkSqlite3DB* database,
                                    const QString& tableName, const QString& triggerName, bool isTemp,
                                    bool isView, const QStringList& fields, const QString& databaseName) {
    fFilling = true;
    // Must come before SetTargetType, which then records the type and returns without listing the
    // database's tables. InitVirtual supplies the target and columns instead.
    SetVirtualMode(true);
    Prepare(database, databaseName);
    SetTargetType(isView ? ttView : ttTable);
    InitVirtual(tableName, fields, isView);
    if (!createSql.trimmed().isEmpty()) {
        const auto trigger = ParseObjectDef(ParseTriggerDef, createSql);
        // The name and the temporary flag are taken from the caller's arguments rather than from
        // the statement, while fOldName gets the statement's name in LoadParsed.
        fName->setText(triggerName.trimmed());
        SetCaption(Tr("Edit Trigger %1").arg(SchemaName()));
        SetOldDDL(createSql);
        LoadParsed(*trigger);
        SetIsTemp(isTemp);
        // A table the statement names with its schema stays that table when
        // the trigger is made again, as a temporary one too.
        QString schema, name;
        if (SplitTriggerTable(createSql, schema, name) && !schema.isEmpty())
            fTarget->setItemData(0, schema, kTargetSchemaRole);
        QStringList columns;
        for (int i = 0; i < trigger->ColCount(); ++i)
            columns << trigger->Column(i);
        SetColumnList(columns);
    } else {
        StartNew();
    }
    fTemp->setEnabled(DatabaseName().isEmpty());
    fFilling = false;
    SetModified(false);
}

// Replaces the lists by what the caller's table or view allows. The target item gets its text
// alone, without the name and schema roles.
void TFormEditTrigger::InitVirtual(const QString& tableName, const QStringList& fields, bool isView) {
    {
        const QSignalBlocker block(fTarget);
        fTarget->clear();
        fTarget->addItem(tableName.trimmed());
        fTarget->setCurrentIndex(0);
    }
    SetColumnItems(fields);
    // Without the block, clearing the list would run TriggerEventChanged with an empty text and
    // turn a view's target type into a table for the moment.
    const QSignalBlocker block(fTriggerEvent);
    fTriggerEvent->clear();
    if (isView)
        fTriggerEvent->addItem(QStringLiteral("INSTEAD OF"));
    else
        fTriggerEvent->addItems(TriggerEventItems().mid(0, 3));
    fTriggerEvent->setCurrentIndex(0);
}

// ---------------------------------------------------------------- properties

bool TFormEditTrigger::IsTemp() const {
    return fTemp->isChecked();
}

void TFormEditTrigger::SetIsTemp(bool value) {
    fTemp->setChecked(value);
}

QString TFormEditTrigger::Statement() const {
    return fEdit->SQL().trimmed();
}

void TFormEditTrigger::SetStatement(const QString& value) {
    fEdit->SetSQL(value.trimmed());
    fEdit->seSql()->setCursorPosition(0, 0);
}

schema::TTriggerEvent TFormEditTrigger::TriggerEvent() const {
    // The index cannot be used for a view: in virtual mode its list holds INSTEAD OF at position
    // 0, which the cast below would read as the empty timing.
    if (fTargetType == ttView) return schema::teInstead;
    return static_cast<schema::TTriggerEvent>(std::max(0, fTriggerEvent->currentIndex()));
}

void TFormEditTrigger::SetTriggerEvent(schema::TTriggerEvent value) {
    const int index = static_cast<int>(value);
    // A value past the end of a shortened list is not applied. INSTEAD OF has position 3 in the
    // full list, but a view's virtual list has one entry, so 3 < 1 fails and that entry stays
    // selected.
    if (index < fTriggerEvent->count()) {
        // The signal is blocked and the handler called directly below, so it runs exactly once,
        // also when the index does not change.
        const QSignalBlocker block(fTriggerEvent);
        fTriggerEvent->setCurrentIndex(index);
    }
    TriggerEventChanged();
}

schema::TDatabaseEvent TFormEditTrigger::DatabaseEvent() const {
    return static_cast<schema::TDatabaseEvent>(std::max(0, fDbEvent->currentIndex()));
}

void TFormEditTrigger::SetDatabaseEvent(schema::TDatabaseEvent value) {
    fDbEvent->setCurrentIndex(static_cast<int>(value));
}

bool TFormEditTrigger::ForEachRow() const {
    return fFor->isChecked();
}

void TFormEditTrigger::SetForEachRow(bool value) {
    fFor->setChecked(value);
}

QString TFormEditTrigger::Target() const {
    return fTarget->currentIndex() >= 0 ? TargetNameOf(fTarget, fTarget->currentIndex()) : QString();
}

QString TFormEditTrigger::TargetSchema() const {
    return fTarget->currentIndex() >= 0 ? fTarget->currentData(kTargetSchemaRole).toString() : QString();
}

// Takes a plain or a qualified name. "main.t" is looked up as t in main; if that finds nothing,
// the whole text is tried as one name, which covers a name that itself contains a dot. With no
// match at all the selection stays as it was.
void TFormEditTrigger::SetTarget(const QString& value) {
    QString schema, name;
    if (!SplitObjectName(value, schema, name)) name = value;
    if (!SelectTarget(schema, name) && !schema.isEmpty()) SelectTarget(QString(), value);
}

bool TFormEditTrigger::SelectTarget(const QString& schema, const QString& name) {
    const int index = IndexOfTarget(fTarget, name, schema);
    if (index >= 0) fTarget->setCurrentIndex(index);
    return index >= 0;
}

// Refills the target list with tables or views and then loads the columns of the first one. The
// previous target and the column ticks are lost, so callers restore them afterwards.
void TFormEditTrigger::SetTargetType(TTargetType value) {
    fTargetType = value;
    if (fVirtualMode) return;
    // A trigger in temp may belong to a table of any schema: those of temp
    // come first, then the others in the engine's order of lookup, named with
    // their schema.
    QStringList schemas{DatabaseName().isEmpty() ? QStringLiteral("main") : DatabaseName()};
    TBkSqlite3DB* db = Database();
    const bool connected = db && db->Connected();
    if (connected && TBkSqlite3DB::IsTempObj(DatabaseName())) {
        QStringList others;
        db->GetDatabaseList(others);
        for (const QString& schema : others)
            if (!TBkSqlite3DB::IsTempObj(schema)) schemas << schema;
    }
    {
        // Each clear and insertion could otherwise fire TargetChanged and query the columns of a
        // passing selection; the call after the block does it once.
        const QSignalBlocker block(fTarget);
        fTarget->clear();
        for (const QString& schema : schemas) {
            QStringList names;
            if (!connected) break;
            if (value == ttView)
                db->GetViewNames(names, schema);
            else
                db->GetTableNames(names, false, schema);
            // For a trigger in temp with main attached, temp's table a is shown as "a" and main's
            // table b as "main.b". Both carry their plain name and schema as item data, which is
            // what the lookup and the DDL use.
            const bool own = schema == schemas.front();
            for (const QString& name : names) {
                fTarget->addItem(own ? name : schema + u'.' + name);
                fTarget->setItemData(fTarget->count() - 1, name, kTargetNameRole);
                fTarget->setItemData(fTarget->count() - 1, schema, kTargetSchemaRole);
            }
        }
        // An empty list has no selection, Target() is then empty and saving stays disabled.
        fTarget->setCurrentIndex(fTarget->count() == 0 ? -1 : 0);
    }
    TargetChanged();
}

void TFormEditTrigger::SetColumnItems(const QStringList& names) {
    // Setting flags and check states emits itemChanged, which would mark the trigger as modified
    // for a mere refill.
    const QSignalBlocker block(fColumns);
    fColumns->clear();
    for (const QString& name : names) {
        auto* item = new QListWidgetItem(name, fColumns);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

// Adds ticks and never removes one, so it expects freshly built items. A name that matches no item
// is dropped without a message.
void TFormEditTrigger::SetColumnList(const QStringList& columns) {
    for (int i = 0; i < fColumns->count(); ++i)
        for (const QString& column : columns)
            if (SameObjectName(column, fColumns->item(i)->text()))
                fColumns->item(i)->setCheckState(Qt::Checked);
}

// The names come in the list's order, not in that of the original statement: with columns a, b, c
// a trigger on UPDATE OF c, a yields a, c.
QStringList TFormEditTrigger::CheckedColumns() const {
    QStringList names;
    for (int i = 0; i < fColumns->count(); ++i)
        if (fColumns->item(i)->checkState() == Qt::Checked) names << fColumns->item(i)->text();
    return names;
}

void TFormEditTrigger::SetVirtualMode(bool value) {
    fVirtualMode = value;
    fTarget->setEnabled(!value);
}

// Takes a snapshot of the controls and the saved identity; later edits do not reach it. Columns
// holds the ticked names whatever the event is, even while the list is disabled.
TTriggerDesign TFormEditTrigger::Design() const {
    TTriggerDesign design;
    design.Name = fName->text().trimmed();
    design.IsTemp = IsTemp();
    design.TriggerEvent = TriggerEvent();
    design.DatabaseEvent = DatabaseEvent();
    design.Columns = CheckedColumns();
    design.Target = Target();
    design.TargetSchema = TargetSchema();
    design.TargetIsView = fTargetType == ttView;
    design.ForEachRow = ForEachRow();
    design.Statement = Statement();
    design.DatabaseName = DatabaseName();
    design.OldName = fOldName;
    design.IsNew = IsNew();
    design.VirtualMode = fVirtualMode;
    return design;
}

// The SQL frame keeps its own connection, so both must be changed together.
void TFormEditTrigger::SetDatabase(TBkSqlite3DB* value) {
    TFormEdit::SetDatabase(value);
    fEdit->SetDatabase(value);
}

// ---------------------------------------------------------------- editing

void TFormEditTrigger::MarkModified() {
    if (!fFilling) SetModified(true);
}

// Keeps the target type in step with the timing. A switch between BEFORE and AFTER leaves the
// target list alone, while going to or from INSTEAD OF refills it. SetTargetType does not touch
// the timing box, so the two cannot call each other endlessly.
void TFormEditTrigger::TriggerEventChanged() {
    const bool instead = fTriggerEvent->currentText() == QLatin1String("INSTEAD OF");
    if (fVirtualMode) {
        // The virtual target is fixed by the caller, so the type alone changes and no list is
        // loaded.
        fTargetType = instead ? ttView : ttTable;
    } else if (instead && fTargetType == ttTable) {
        SetTargetType(ttView);
    } else if (!instead && fTargetType == ttView) {
        SetTargetType(ttTable);
    }
    MarkModified();
}

// Rebuilds the column list for the current target with all ticks cleared. Without a target or an
// open connection the list becomes empty.
void TFormEditTrigger::TargetChanged() {
    QStringList fields;
    const QString target = Target().trimmed();
    const QString schema = TargetSchema();
    TBkSqlite3DB* db = Database();
    if (!target.isEmpty() && db && db->Connected()) {
        try {
            // The item's own schema comes first, since a temp trigger may point to a table in
            // main; the editor's schema is used when the item has none.
            db->GetFieldList(QualifiedObjectName(target, schema.isEmpty() ? DatabaseName() : schema), fields);
        } catch (const std::exception& e) {
            // A failed read is reported and leaves an empty list rather than a partial one, and
            // the editor stays usable.
            fields.clear();
            MsgError(Tr("ERROR:Get %1 Fields failed(%2)").arg(target, QString::fromUtf8(e.what())));
        }
    }
    SetColumnItems(fields);
    MarkModified();
}

bool TFormEditTrigger::eventFilter(QObject* watched, QEvent* event) {
    // The column list shows its names in three columns.
    if (watched == fColumns->viewport() && event->type() == QEvent::Resize) {
        // A third of the width less 8 pixels, but at least 40: a viewport of 324 gives 100, while
        // one of 90 would give 22 and is raised to 40.
        const int width = std::max(40, fColumns->viewport()->width() / 3 - 8);
        fColumns->setGridSize(QSize(width, fColumns->fontMetrics().height() + 6));
    }
    return TFormEdit::eventFilter(watched, event);
}

// ---------------------------------------------------------------- DDL and saving

QString TFormEditTrigger::GetDDL() {
    return GetTriggerDDL(Design());
}

QString TFormEditTrigger::GetSchemaName() const {
    return QuoteIdentifier(fName->text(), true);
}

void TFormEditTrigger::SetSchemaName(const QString& value) {
    fName->setText(value);
}

// Decides whether Save is available: there must be a change, a name, a body and a target.
bool TFormEditTrigger::actSaveUpdate() {
    if (!Modified() || fName->text().trimmed().isEmpty() || Statement().isEmpty() ||
        Target().trimmed().isEmpty())
        return false;
    // UPDATE OF without a column would not be valid SQL, so that event needs at least one tick;
    // the other events do not look at the ticks.
    return DatabaseEvent() != schema::deUpdateOf || !CheckedColumns().isEmpty();
}

void TFormEditTrigger::actSaveExecute() {
    // Nothing is executed here: the dialog closes as accepted and EditTableTrigger then reads the
    // DDL, name and flag.
    if (fVirtualMode) {
        SetModified(false);
        CloseEditor(true);
        return;
    }
    QString create;
    // When the creation does not succeed the method leaves before any state changes, so the edits
    // and the modified flag remain for another try.
    if (!ExecCreate(*this, create, [&] { return GetTriggerCreateSql(Design()); })) return;
    if (TBkSqlite3DB* db = Database()) {
        // The tree is refreshed first so that a new or renamed trigger has a node to select.
        RefreshDbNodes(db, rmTrigger);
        RefreshDbNodes(db, rmAttach);
        SelectDbObjectNode(db, rmTrigger, fName->text(), IsTemp() ? QStringLiteral("TEMP") : DatabaseName());
    }
    // From here on the saved trigger is the existing one: the next save must refer to it by this
    // name and compare with this DDL.
    fOldName = fName->text().trimmed();
    SetOldDDL(create);
    if (IsNew()) SetIsNew(false);
    SetCaption(Tr("Edit Trigger %1").arg(SchemaName()));
    // An editor opened without a schema moves to "Temp" once a temporary trigger is saved, and the
    // box below is then disabled because the name is no longer empty. If the box is not ticked,
    // the old empty name returns and it stays enabled.
    SetDatabaseName(IsTemp() ? QStringLiteral("Temp") : OldDatabaseName());
    fTemp->setEnabled(DatabaseName().isEmpty());
    SetModified(false);
}

// The column list matters for UPDATE OF alone; for other events it is disabled but keeps its
// ticks, so switching back restores the choice.
void TFormEditTrigger::UpdateActions() {
    const bool updateOf = DatabaseEvent() == schema::deUpdateOf;
    fColumns->setEnabled(updateOf);
    fColumnsLabel->setEnabled(updateOf);
}

void TFormEditTrigger::showEvent(QShowEvent* event) {
    TFormEdit::showEvent(event);
    // A window can be shown repeatedly, but its stored layout is applied on the first show alone,
    // and not for a new trigger or in virtual mode.
    if (fShownOnce) return;
    fShownOnce = true;
    if (!IsNew() && !fVirtualMode) RestoreForm();
}

void TFormEditTrigger::RefreshConfig(TConfigurationChangeType changeType) {
    TFormEdit::RefreshConfig(changeType);
    // The SQL frame rereads its settings just for a change of the whole configuration; narrower
    // changes are left to the base class.
    if (changeType == cctAll) fEdit->RefreshConfig();
}
