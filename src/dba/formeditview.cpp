/*
 * Builds the editor form for one SQLite view: its name, temporary flag, column list and query,
 * with extra pages for its triggers and its rows. Load parses a CREATE VIEW statement into the
 * fields, or leaves them for a new view, and Design gathers them again for both the DDL text and
 * the save. SetIsNew switches between the two states: a view that exists has its triggers loaded
 * and its data page visible. The trigger actions first ask the database for the columns of the
 * query as it stands in the editor. User edits pass through MarkModified, which stays quiet while
 * Load fills the form.
 */
#include "dba/formeditview.h"

#include "components/bksqlite3db.h"
#include "components/sqlitedatasets.h"
#include "components/sqlitemonitor.h"
#include "db/dbnoderegistry.h"
#include "db/objectddl.h"
#include "dba/dataframe.h"
#include "dba/editorsupport.h"
#include "dba/frametriggers.h"
#include "editor/sqleditorframe.h"
#include "lib/messages.h"
#include "parser/parserutils.h"
#include "ui/colgrid.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <Qsci/qsciscintilla.h>

TFormEditView::TFormEditView(QWidget* parent) : TFormEdit(parent) {
    setObjectName(QStringLiteral("FormEditView"));

    auto* header = new QGridLayout(jpEdit());
    header->setContentsMargins(4, 4, 4, 4);
    header->addWidget(new QLabel(TrNoop("View Name:"), jpEdit()), 0, 0);
    fName = new QLineEdit(jpEdit());
    fName->setObjectName(QStringLiteral("edtName"));
    header->addWidget(fName, 0, 1);
    fTemp = new QCheckBox(TrNoop("Temporary View"), jpEdit());
    fTemp->setObjectName(QStringLiteral("chkTemp"));
    header->addWidget(fTemp, 0, 2);
    header->addWidget(new QLabel(TrNoop("Column Names"), jpEdit()), 1, 0);
    fColumns = new QLineEdit(jpEdit());
    fColumns->setObjectName(QStringLiteral("edtColumns"));
    header->addWidget(fColumns, 1, 1, 1, 2);
    header->setColumnStretch(1, 1);

    fEdit = new TSQLEditorFrame(jspEdit());
    fEdit->setObjectName(QStringLiteral("EditFrame"));
    EditLayout()->addWidget(fEdit, 1);

    fTriggers = new TFrameTriggers(this);
    AddPage(TrNoop("Triggers"), fTriggers, QStringLiteral("DDL"));
    fDataPage = new QWidget(this);
    auto* dataLayout = new QVBoxLayout(fDataPage);
    dataLayout->setContentsMargins(0, 0, 0, 0);
    fDataFrame = new TDataFrame(fDataPage);
    dataLayout->addWidget(fDataFrame);
    AddPage(TrNoop("Data"), fDataPage, QStringLiteral("Log"));
    fData = std::make_unique<TASQLite3Table>();

    // textEdited and clicked fire only for user input, so setText and setChecked pass unnoticed.
    // The SQL editor's textChanged also fires when code replaces the text, which is why
    // MarkModified tests fFilling.
    connect(fName, &QLineEdit::textEdited, this, [this] { MarkModified(); });
    connect(fColumns, &QLineEdit::textEdited, this, [this] { MarkModified(); });
    connect(fTemp, &QCheckBox::clicked, this, [this] { MarkModified(); });
    connect(fEdit->seSql(), &QsciScintilla::textChanged, this, [this] { MarkModified(); });
    connect(fTriggers->actAddTrigger(), &QAction::triggered, this, [this] { AddTrigger(); });
    connect(fTriggers->actEdtTrigger(), &QAction::triggered, this, [this] { EditTrigger(); });
    fTriggers->OnChanged = [this] { MarkModified(); };
    fTriggers->cgTriggers()->Model()->OnCellChanged = [this](int, int, const QString&) { MarkModified(); };

    SetCaption(TrNoop("New View"));
    // Comes after all pages and labels are built, so that the whole widget tree is there to be
    // translated.
    TranslateComponent(this);
    // There are no rows to show before the view exists; SetIsNew(false) brings the tab back.
    SetTabVisible(QStringLiteral("Data"), false);
}

// Members are destroyed before the QWidget base deletes the child widgets, so without the explicit
// delete the frame would outlive the dataset held by fData. Deleting a child also takes it off its
// parent's list, so it is not deleted twice.
TFormEditView::~TFormEditView() {
    // The data frame goes before the dataset it shows.
    delete fDataFrame;
}

// ---------------------------------------------------------------- opening

bool TFormEditView::ShowViewEditor(const QString& createSql, TBkSqlite3DB* database,
                                   const QString& databaseName) {
    return ShowObjectEditor<TFormEditView>(
        [&](TFormEditView& editor) { editor.Load(createSql, database, databaseName); });
}

// Throws without a database, and a parse error also leaves through the exception. Blank createSql
// means a new view. The name must be in its field before BindData and SetIsNew(false), since both
// read it from there.
void TFormEditView::Load(const QString& createSql, TBkSqlite3DB* database, const QString& databaseName) {
    if (!database) throw Exception(QStringLiteral("Missing database property"));
    fFilling = true;
    SetDatabase(database);
    SetDatabaseName(databaseName);
    SetOldDatabaseName(databaseName);
    fTriggers->SetDatabaseName(databaseName);
    fTemp->setChecked(TBkSqlite3DB::IsTempObj(databaseName));
    // The temporary flag can be chosen only while no schema is named; a view opened from a named
    // schema keeps the flag that schema implies.
    fTemp->setEnabled(databaseName.isEmpty());
    if (!createSql.trimmed().isEmpty()) {
        const auto view = ParseObjectDef(ParseViewDef, createSql);
        fName->setText(view->ViewName());
        SetCaption(Tr("Edit View %1").arg(QualifiedObjectName(view->ViewName(), databaseName)));
        fOldName = view->ViewName();
        SetOldDDL(createSql);
        // ColNames is null when the statement has no column list, which gives an empty list here.
        SetColNames(ViewColNamesText(view->ColNames() ? *view->ColNames() : QStringList()));
        // The query as written, with the comments around it.
        const QString query = ViewQueryText(createSql);
        // The parsed query is the fallback for when no query text could be cut out of the
        // statement.
        SetSelectSql(query.isEmpty() ? view->SelectSql() : query);
        BindData();
        // 8192 applies when there is no configuration or it has no SQL editor options.
        database->SetMaxStringSize(Configuration() && Configuration()->SQLEditorOptions()
                                       ? Configuration()->SQLEditorOptions()->MaxDataSize()
                                       : 8192);
        SetIsNew(false);
    } else {
        SetIsNew(true);
        SetCaption(Tr("New View"));
    }
    fFilling = false;
    SetModified(false);
}

void TFormEditView::SetIsNew(bool value) {
    TFormEdit::SetIsNew(value);
    // Until the trigger page exists, only the base class state changes.
    if (!fTriggers) return;
    if (!value && Database()) fTriggers->LoadTriggers(Database(), fName->text().trimmed());
    SetTabVisible(QStringLiteral("Data"), !value);
}

void TFormEditView::SetDatabase(TBkSqlite3DB* value) {
    TFormEdit::SetDatabase(value);
    fEdit->SetDatabase(value);
}

// Points the closed dataset at the view under its current name and schema. Opening is left to
// PageChanged and to the save, so a form whose data page is never visited does not open it.
void TFormEditView::BindData() {
    fData->Close();
    fData->SetConnection(Database());
    // A view the engine cannot read stays open for editing: the data page
    // says why when it is shown, and saving says so at once.
    try {
        fData->SetTableName(QualifiedObjectName(fName->text().trimmed(), DatabaseName()));
    } catch (const std::exception&) {
    }
}

// ---------------------------------------------------------------- properties

bool TFormEditView::IsTemp() const {
    return fTemp->isChecked();
}

QString TFormEditView::SelectSql() const {
    return fEdit->SQL().trimmed();
}

void TFormEditView::SetSelectSql(const QString& value) {
    fEdit->SetSQL(value.trimmed());
    fEdit->seSql()->setCursorPosition(0, 0);
}

QString TFormEditView::ColNames() const {
    return fColumns->text().trimmed();
}

void TFormEditView::SetColNames(const QString& value) {
    fColumns->setText(value.trimmed());
}

// ---------------------------------------------------------------- editing

void TFormEditView::MarkModified() {
    if (!fFilling) SetModified(true);
}

// Replaces fFields with the columns of the query now in the editor, saved or not. On an error it
// shows the query, keeps the previous fFields and returns false, which stops the trigger dialog
// from opening.
bool TFormEditView::ReadFields() {
    QStringList fields;
    try {
        // A query that ends in a line comment is closed on a line of its own.
        if (TBkSqlite3DB* db = Database()) db->GetFieldListFromSql(SelectSql() + u'\n', fields);
    } catch (const std::exception&) {
        MsgError(Tr("Invalid Sql:") + u'\n' + SelectSql());
        return false;
    }
    fFields = fields;
    return true;
}

// The frame receives the unsaved name and the fresh column list, so a trigger can be written for a
// view that does not exist yet. False means a precondition failed or the frame added nothing, and
// the form is then not marked.
bool TFormEditView::AddTrigger() {
    if (fName->text().trimmed().isEmpty() || !DatabaseUsable() || !ReadFields()) return false;
    if (!fTriggers->AddTrigger(Database(), fName->text().trimmed(), true, fFields)) return false;
    MarkModified();
    return true;
}

bool TFormEditView::EditTrigger() {
    if (fName->text().trimmed().isEmpty() || !fTriggers->HasSelected() || !DatabaseUsable() || !ReadFields())
        return false;
    if (!fTriggers->EditTrigger(Database(), fName->text().trimmed(), true, fFields)) return false;
    MarkModified();
    return true;
}

void TFormEditView::PageChanged(QWidget* page) {
    TFormEdit::PageChanged(page);
    if (page != fDataPage || fDataShown || !DatabaseUsable()) return;
    // Set before the attempt, so a view that cannot be read reports its error on the first visit
    // and not on each return to the page. An unusable database returns earlier and leaves the flag
    // clear for a later visit.
    fDataShown = true;
    try {
        fData->Open();
        fDataFrame->InitQueryFrame(fData.get());
    } catch (const std::exception& e) {
        MsgError(QString::fromUtf8(e.what()));
    }
}

// ---------------------------------------------------------------- DDL and saving

TViewDesign TFormEditView::Design() const {
    TViewDesign design;
    design.Name = fName->text().trimmed();
    design.IsTemp = IsTemp();
    design.ColNames = ColNames();
    design.SelectSql = SelectSql();
    design.DatabaseName = DatabaseName();
    design.OldName = fOldName;
    design.IsNew = IsNew();
    return design;
}

QString TFormEditView::GetDDL() {
    TViewDesign design = Design();
    // A temporary view's triggers live in temp, also before its first save.
    design.TriggersSql =
        IsTemp() ? GetTriggerItemsSql(fTriggers->Triggers(), QStringLiteral("temp")) : fTriggers->GetDDL();
    return GetViewDDL(design);
}

QString TFormEditView::GetSchemaName() const {
    return QuoteIdentifier(fName->text(), true);
}

void TFormEditView::SetSchemaName(const QString& value) {
    fName->setText(value);
}

bool TFormEditView::actSaveUpdate() {
    return Modified() && !fName->text().trimmed().isEmpty() && !SelectSql().isEmpty();
}

void TFormEditView::actSaveExecute() {
    QString create;
    // A failed or refused save returns here, before the old name, old DDL or modified state
    // change, so the form still describes the view as it was.
    if (!ExecCreate(*this, create, [this] { return GetViewCreateSql(Design()); })) return;
    TBkSqlite3DB* db = Database();
    if (db) {
        RefreshDbNodes(db, rmView);
        RefreshDbNodes(db, rmTrigger);
        RefreshDbNodes(db, rmAttach);
        SelectDbObjectNode(db, rmView, fName->text(), IsTemp() ? QStringLiteral("TEMP") : DatabaseName());
    }
    fOldName = fName->text().trimmed();
    SetOldDDL(create);
    // From here on the form belongs to the schema just saved to. With the temporary box ticked on
    // a view without a schema, the name becomes "Temp" and the box is then locked. The trigger
    // frame, BindData and ReadError depend on this name, so it is set before them.
    SetDatabaseName(IsTemp() ? QStringLiteral("Temp") : OldDatabaseName());
    fTriggers->SetDatabaseName(DatabaseName());
    fTemp->setEnabled(DatabaseName().isEmpty());
    // Only a first save needs this: it loads the triggers under the saved name and reveals the
    // data page.
    if (IsNew()) SetIsNew(false);
    SetCaption(Tr("Edit View %1").arg(SchemaName()));
    BindData();
    SetModified(false);
    // The engine takes a view whose query names what does not exist and
    // refuses only to read it: the view is saved all the same.
    const QString unreadable = ReadError();
    if (!unreadable.isEmpty()) {
        MsgError(Tr("The view %1 was saved, but it cannot be read: %2").arg(SchemaName(), unreadable));
        return;
    }
    // BindData has closed the dataset, so a data page already visited must be opened again;
    // PageChanged would not do it, as fDataShown is set.
    if (fDataShown) {
        try {
            fData->Open();
            fDataFrame->InitQueryFrame(fData.get());
        } catch (const std::exception& e) {
            MsgError(QString::fromUtf8(e.what()));
        }
    }
}

// Asks for the columns of a SELECT over the saved view, which makes the engine resolve its query.
// SQLite accepts CREATE VIEW v AS SELECT x FROM missing, but reading v fails, and that message is
// returned. An empty result means the view can be read or there is no database.
QString TFormEditView::ReadError() {
    TBkSqlite3DB* db = Database();
    if (!db) return QString();
    try {
        QStringList fields;
        db->GetFieldListFromSql(QStringLiteral("SELECT * FROM %1")
                                    .arg(QualifiedObjectName(fName->text().trimmed(), DatabaseName())),
                                fields);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

void TFormEditView::UpdateActions() {
    const bool named = !fName->text().trimmed().isEmpty();
    fTriggers->actAddTrigger()->setEnabled(named);
    fTriggers->actEdtTrigger()->setEnabled(named && fTriggers->HasSelected());
}

void TFormEditView::showEvent(QShowEvent* event) {
    TFormEdit::showEvent(event);
    if (fShownOnce) return;
    fShownOnce = true;
    // The form is restored on the first showing only, and only for a view that already exists.
    if (!IsNew()) RestoreForm();
}

void TFormEditView::RefreshConfig(TConfigurationChangeType changeType) {
    TFormEdit::RefreshConfig(changeType);
    if (changeType == cctAll) fEdit->RefreshConfig();
}
