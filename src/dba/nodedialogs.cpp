/*
 * Connects the node commands' dialog interface to the real windows. Most methods pass their
 * arguments straight to a form's static method or to a free function of the same name and return
 * its answer unchanged, with further results coming back through reference parameters. The
 * database dialog, the query window, the search for an open editor and the read progress need some
 * work of their own. TNodeDialogsScope makes an instance the current one through SetNodeDialogs
 * and later reinstates the one before.
 */
#include "dba/nodedialogs.h"

#include "dba/backupform.h"
#include "dba/dbtooldialogs.h"
#include "dba/formedit.h"
#include "dba/formeditindex.h"
#include "dba/formedittable.h"
#include "dba/formedittrigger.h"
#include "dba/formeditview.h"
#include "dba/formeditvirtual.h"
#include "dba/importdbform.h"
#include "dba/queryform.h"
#include "dba/regdbform.h"
#include "dba/renameform.h"
#include "lib/gettext.h"
#include "ui/forms.h"
#include "ui/inputform.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressDialog>

namespace {

// Lets a long read report its progress and learn of a cancel through IReadProgress, without
// knowing about widgets.
class TReadProgressDialog : public IReadProgress {
public:
    // The range 0 to 0 shows a busy bar until the first Step with another maximum.
    explicit TReadProgressDialog(const QString& text)
        : fDialog(text, Tr("Cancel"), 0, 0, ApplicationMainWindow()) {
        // Step processes events in the middle of the read; the modality keeps the user from
        // working in other windows meanwhile.
        fDialog.setWindowModality(Qt::ApplicationModal);
        fDialog.setMinimumDuration(500);
        // Otherwise reaching the maximum would reset the dialog, which also forgets a cancel. It
        // stays up until the object is destroyed.
        fDialog.setAutoReset(false);
        fDialog.setAutoClose(false);
    }
    bool Step(int position, int max) override {
        // The maximum goes first, because a position beyond the old one would be out of range: 50
        // of 200 does not fit a bar that still ends at 10.
        if (fDialog.maximum() != max) fDialog.setMaximum(max);
        fDialog.setValue(position);
        // The reading code does not return to the event loop, so a click on Cancel is delivered
        // here. After it, Step answers false, and the caller is expected to stop.
        QCoreApplication::processEvents();
        return !fDialog.wasCanceled();
    }

private:
    QProgressDialog fDialog;
};

} // namespace

// Only the name and the alias of values are shown beforehand. They are overwritten on acceptance
// alone, so a cancel leaves the caller's values as they were.
bool TWindowNodeDialogs::ShowDatabaseDialog(TSqliteDBDialogType type, TBkSqlite3DB* database,
                                            TEdtDbValues& values) {
    TEdtDbForm form(ApplicationMainWindow());
    form.SetDatabaseName(values.DatabaseName);
    form.SetDBAlias(values.DBAlias);
    if (form.ShowDialog(type, database) != QDialog::Accepted) return false;
    form.GetValues(values);
    return true;
}

// InputQueryEx returns the iq codes as they are to callers that compare them with the mr codes.
// Should the two sets ever differ, the build stops here.
static_assert(iqOk == mrOk && iqCancel == mrCancel && iqOkHex == mrOkHex,
              "the input dialog answers with the node dialogs' results");

int TWindowNodeDialogs::InputQueryEx(const QString& prompt, const QString& defaultText, bool isPassword,
                                     QString& input) {
    // The leading :: selects the free function; without it the method would call itself without
    // end. The same holds for the other methods that forward to their own name.
    return ::InputQueryEx(prompt, defaultText, isPassword, input);
}

void TWindowNodeDialogs::OpenQueryWindow(TBkSqlite3DB* database, const QString& sql) {
    TQueryForm* form = ShowFormModeless<TQueryForm>();
    form->SetDatabase(database);
    form->SetSQL(sql);
    // Runs last, since the query needs both the database and the text set before it.
    form->QueryData();
}

bool TWindowNodeDialogs::ShowRenameForm(const QString& prompt, const QString& oldName, QString& newName) {
    return TFormRename::ShowRenameForm(prompt, oldName, newName);
}

void TWindowNodeDialogs::ShowTableEditor(const QString& createSql, TBkSqlite3DB* database,
                                         const QString& schema) {
    TFormEditTable::ShowTableEditor(createSql, database, schema);
}

void TWindowNodeDialogs::ShowViewEditor(const QString& createSql, TBkSqlite3DB* database,
                                        const QString& schema) {
    TFormEditView::ShowViewEditor(createSql, database, schema);
}

void TWindowNodeDialogs::ShowTriggerEditor(const QString& createSql, TBkSqlite3DB* database,
                                           const QString& schema) {
    TFormEditTrigger::ShowTriggerEditor(createSql, database, schema);
}

void TWindowNodeDialogs::ShowIndexEditor(const QString& createSql, TBkSqlite3DB* database,
                                         const QString& schema) {
    TFormEditIndex::ShowIndexEditor(createSql, database, schema);
}

void TWindowNodeDialogs::ShowVirtualTableEditor(const QString& createSql, TBkSqlite3DB* database,
                                                const QString& schema) {
    TFormEditVirtual::ShowVirtualTableEditor(createSql, database, schema);
}

// Takes the index's name instead of its SQL, because SQLite stores no CREATE statement for an
// automatic index.
void TWindowNodeDialogs::ShowSystemIndex(const QString& indexName, TBkSqlite3DB* database,
                                         const QString& schema) {
    TFormEditIndex::ShowSystemIndex(indexName, database, schema);
}

// Brings an editor already open for the object to the front; false tells the caller that there is
// none. The numbers passed as kind must agree with the values of TObjectEditorKind, as the cast
// does not check them.
bool TWindowNodeDialogs::FindOpenObjectEditor(TBkSqlite3DB* database, int kind, const QString& objectName,
                                              const QString& schema) {
    TFormEdit* editor = FindObjectEditor(database, static_cast<TObjectEditorKind>(kind), objectName, schema);
    if (!editor) return false;
    // An editor inside the MDI area is wrapped in a subwindow, and the area has to activate that
    // one. An editor with a window of its own is raised directly.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(editor->parentWidget()); sub && sub->mdiArea()) {
        sub->mdiArea()->setActiveSubWindow(sub);
    } else {
        editor->raise();
        editor->activateWindow();
    }
    return true;
}

int TWindowNodeDialogs::InputDatabaseKey(QString& key) {
    return ::InputDatabaseKey(key);
}

bool TWindowNodeDialogs::AskIntegrityCheckMode(bool& quick) {
    return ::AskIntegrityCheckMode(quick);
}

bool TWindowNodeDialogs::AskCheckpointMode(int& itemIndex) {
    return ::AskCheckpointMode(itemIndex);
}

bool TWindowNodeDialogs::AskAttachDatabase(QString& databaseFile, QString& alias, bool& autoload) {
    return ::AskAttachDatabase(databaseFile, alias, autoload);
}

bool TWindowNodeDialogs::ShowNewCollation(TBkSqlite3DB* database) {
    return ::ShowNewCollation(database);
}

void TWindowNodeDialogs::ShowBackupWizard(TBkSqlite3DB* database) {
    ::ShowBackupWizard(database);
}

void TWindowNodeDialogs::ShowRestoreWizard(TBkSqlite3DB* database) {
    ::ShowRestoreWizard(database);
}

// The caller owns the result and must keep it for as long as it reads; destroying it takes the
// dialog away.
std::unique_ptr<IReadProgress> TWindowNodeDialogs::StartReadProgress(const QString& text) {
    return std::make_unique<TReadProgressDialog>(text);
}

void TWindowNodeDialogs::ShowImportDbWizard(TBkSqlite3DB* database) {
    TImportDbForm::ShowImportDbWizard(database);
}

// fDialogs is declared before fPrevious and is therefore constructed by the time its address is
// handed out.
TNodeDialogsScope::TNodeDialogsScope() : fPrevious(SetNodeDialogs(&fDialogs)) {}

// The body runs before the members are destroyed, so the former dialogs are back before fDialogs
// ends. Nested scopes must end in reverse order, or an inner one would reinstate dialogs that are
// already gone.
TNodeDialogsScope::~TNodeDialogsScope() {
    SetNodeDialogs(fPrevious);
}
