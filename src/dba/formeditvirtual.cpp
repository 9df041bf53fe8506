/*
 * Turns a table name, a module name and an argument text into a new virtual table, or lays an
 * existing one out in the same fields for reading only. Load picks the mode from the text it gets:
 * a blank one opens an empty form, any other is parsed into the fields. SetIsNew turns that choice
 * into widget states, and the save methods test it again before anything runs. GetDDL builds its
 * statement from the current fields, not from the text that was loaded.
 */
#include "dba/formeditvirtual.h"

#include "components/bksqlite3db.h"
#include "components/sqlitemonitor.h"
#include "db/dbnoderegistry.h"
#include "db/objectddl.h"
#include "dba/editorsupport.h"
#include "editor/sqleditorframe.h"
#include "lib/messages.h"
#include "parser/parserutils.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>
#include <Qsci/qsciscintilla.h>

TFormEditVirtual::TFormEditVirtual(QWidget* parent) : TFormEdit(parent) {
    setObjectName(QStringLiteral("FormEditVirtual"));
    auto* header = new QGridLayout(jpEdit());
    header->setContentsMargins(4, 4, 4, 4);
    header->addWidget(new QLabel(TrNoop("Virtual Table Name:"), jpEdit()), 0, 0);
    fName = new QLineEdit(jpEdit());
    fName->setObjectName(QStringLiteral("edtName"));
    header->addWidget(fName, 0, 1);
    header->addWidget(new QLabel(TrNoop("Module Name:"), jpEdit()), 1, 0);
    fModule = new QComboBox(jpEdit());
    fModule->setObjectName(QStringLiteral("cbbModule"));
    fModule->setEditable(true);
    header->addWidget(fModule, 1, 1);
    header->setColumnStretch(1, 1);

    fEdit = new TSQLEditorFrame(jspEdit());
    fEdit->setObjectName(QStringLiteral("EditFrame"));
    fEdit->SetCodeInsightEnabled(false);
    EditLayout()->addWidget(fEdit, 1);

    // textEdited reports typing alone, but the combo box and the editor also signal changes made
    // by code. Load therefore has to hold fFilling while it fills them, or merely opening a table
    // would mark it modified.
    connect(fName, &QLineEdit::textEdited, this, [this] { MarkModified(); });
    connect(fModule, &QComboBox::currentTextChanged, this, [this] { MarkModified(); });
    connect(fEdit->seSql(), &QsciScintilla::textChanged, this, [this] { MarkModified(); });

    SetCaption(TrNoop("New Virtual Table"));
    TranslateComponent(this);
}

TFormEditVirtual::~TFormEditVirtual() = default;

bool TFormEditVirtual::ShowVirtualTableEditor(const QString& createSql, TBkSqlite3DB* database,
                                              const QString& databaseName) {
    return ShowObjectEditor<TFormEditVirtual>(
        [&](TFormEditVirtual& editor) { editor.Load(createSql, database, databaseName); });
}

void TFormEditVirtual::Load(const QString& createSql, TBkSqlite3DB* database, const QString& databaseName) {
    // Checked before any member changes, so a call without a database leaves the form as it was.
    if (!database) throw Exception(QStringLiteral("Missing database property"));
    fFilling = true;
    SetDatabase(database);
    SetDatabaseName(databaseName);
    SetOldDatabaseName(databaseName);
    QStringList modules;
    database->GetModules(modules, databaseName);
    // The list is filled before the module name is set, because clearing a combo box also wipes
    // its edit text.
    fModule->clear();
    fModule->addItems(modules);
    if (!createSql.trimmed().isEmpty()) {
        const auto table = ParseObjectDef(ParseVirtualDef, createSql);
        fName->setText(table->VirtualName());
        SetCaption(Tr("View Virtual Table %1").arg(QualifiedObjectName(table->VirtualName(), databaseName)));
        SetDDL(createSql);
        SetModuleName(table->Extension());
        SetSelectSql(VirtualArgumentsText(table->VtabList()));
        SetIsNew(false);
    } else {
        // Adding items to an empty combo box makes the first one current, so the choice is taken
        // back here and a new table starts with no module.
        fModule->setCurrentIndex(-1);
        fModule->setEditText(QString());
        SetIsNew(true);
        SetCaption(Tr("New Virtual Table"));
    }
    fFilling = false;
    // Comes last, once every field has its starting value.
    SetModified(false);
}

void TFormEditVirtual::SetIsNew(bool value) {
    TFormEdit::SetIsNew(value);
    // Before the fields exist there is nothing to switch, and the base class part is enough.
    if (!fName) return;
    // An existing virtual table is only looked at.
    jpcDdl()->setTabVisible(1, false);
    // The log shows failed saves, and an existing table is never saved from here.
    SetTabVisible(QStringLiteral("Log"), value);
    fName->setReadOnly(!value);
    fModule->setEnabled(value);
    fEdit->SetReadOnly(!value);
    actSave()->setVisible(value);
}

QString TFormEditVirtual::ModuleName() const {
    return fModule->currentText().trimmed();
}

void TFormEditVirtual::SetModuleName(const QString& value) {
    // Sets the edit text rather than an index, so a module that is not in the list still shows.
    fModule->setEditText(value);
}

QString TFormEditVirtual::SelectSql() const {
    return fEdit->SQL().trimmed();
}

void TFormEditVirtual::SetSelectSql(const QString& value) {
    fEdit->SetSQL(value.trimmed());
    fEdit->seSql()->setCursorPosition(0, 0);
}

void TFormEditVirtual::MarkModified() {
    if (!fFilling) SetModified(true);
}

QString TFormEditVirtual::GetDDL() {
    return GetVirtualDDL({fName->text().trimmed(), ModuleName(), SelectSql(), DatabaseName()});
}

QString TFormEditVirtual::GetSchemaName() const {
    return QuoteIdentifier(fName->text(), true);
}

void TFormEditVirtual::SetSchemaName(const QString& value) {
    fName->setText(value);
}

bool TFormEditVirtual::actSaveUpdate() {
    // Blanks do not count: a name of two spaces keeps saving disabled, and so does an empty
    // argument text.
    return IsNew() && Modified() && !fName->text().trimmed().isEmpty() && !SelectSql().isEmpty() &&
           !ModuleName().isEmpty();
}

void TFormEditVirtual::actSaveExecute() {
    if (!IsNew()) return;
    try {
        // A false result leaves the editor open without a log entry from here; an exception is
        // logged and the log page brought forward. In both cases the fields keep their input for
        // another try.
        if (!ExecSql(true)) return;
    } catch (const std::exception& e) {
        LogFrame()->AddLog(QString(), 0, 0, QString::fromUtf8(e.what()));
        SwapToLog();
        return;
    }
    if (TBkSqlite3DB* db = Database()) SelectDbObjectNode(db, rmTable, fName->text(), DatabaseName());
    CloseEditor(true);
}

void TFormEditVirtual::showEvent(QShowEvent* event) {
    TFormEdit::showEvent(event);
    if (fShownOnce) return;
    fShownOnce = true;
    // Show events recur whenever the form reappears, so fShownOnce limits this to the first, and
    // to existing tables.
    if (!IsNew()) RestoreForm();
}

void TFormEditVirtual::RefreshConfig(TConfigurationChangeType changeType) {
    TFormEdit::RefreshConfig(changeType);
    if (changeType == cctAll) fEdit->RefreshConfig();
}
