#include "dba/nodedialogs.h"

#include "dba/regdbform.h"
#include "dba/renameform.h"
#include "ui/forms.h"
#include "ui/inputform.h"

bool TWindowNodeDialogs::ShowDatabaseDialog(TSqliteDBDialogType type, TBkSqlite3DB* database,
                                            TEdtDbValues& values) {
    TEdtDbForm form(ApplicationMainWindow());
    form.SetDatabaseName(values.DatabaseName);
    form.SetDBAlias(values.DBAlias);
    if (form.ShowDialog(type, database) != QDialog::Accepted) return false;
    form.GetValues(values);
    return true;
}

int TWindowNodeDialogs::InputQueryEx(const QString& prompt, const QString& defaultText, bool isPassword,
                                     QString& input) {
    return ::InputQueryEx(prompt, defaultText, isPassword, input);
}

bool TWindowNodeDialogs::ShowRenameForm(const QString& prompt, const QString& oldName, QString& newName) {
    return TFormRename::ShowRenameForm(prompt, oldName, newName);
}

TNodeDialogsScope::TNodeDialogsScope() : fPrevious(SetNodeDialogs(&fDialogs)) {}

TNodeDialogsScope::~TNodeDialogsScope() {
    SetNodeDialogs(fPrevious);
}
