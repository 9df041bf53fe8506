#include "dba/nodedialogs.h"

#include "dba/regdbform.h"
#include "dba/renameform.h"
#include "lib/gettext.h"
#include "ui/forms.h"
#include "ui/inputform.h"

#include <QCoreApplication>
#include <QProgressDialog>

namespace {

class TReadProgressDialog : public IReadProgress {
public:
    explicit TReadProgressDialog(const QString& text)
        : fDialog(text, Tr("Cancel"), 0, 0, ApplicationMainWindow()) {
        fDialog.setWindowModality(Qt::ApplicationModal);
        fDialog.setMinimumDuration(500);
        fDialog.setAutoReset(false);
        fDialog.setAutoClose(false);
    }
    bool Step(int position, int max) override {
        if (fDialog.maximum() != max) fDialog.setMaximum(max);
        fDialog.setValue(position);
        QCoreApplication::processEvents();
        return !fDialog.wasCanceled();
    }

private:
    QProgressDialog fDialog;
};

} // namespace

bool TWindowNodeDialogs::ShowDatabaseDialog(TSqliteDBDialogType type, TBkSqlite3DB* database,
                                            TEdtDbValues& values) {
    TEdtDbForm form(ApplicationMainWindow());
    form.SetDatabaseName(values.DatabaseName);
    form.SetDBAlias(values.DBAlias);
    if (form.ShowDialog(type, database) != QDialog::Accepted) return false;
    form.GetValues(values);
    return true;
}

static_assert(iqOk == mrOk && iqCancel == mrCancel && iqOkHex == mrOkHex,
              "the input dialog answers with the node dialogs' results");

int TWindowNodeDialogs::InputQueryEx(const QString& prompt, const QString& defaultText, bool isPassword,
                                     QString& input) {
    return ::InputQueryEx(prompt, defaultText, isPassword, input);
}

bool TWindowNodeDialogs::ShowRenameForm(const QString& prompt, const QString& oldName, QString& newName) {
    return TFormRename::ShowRenameForm(prompt, oldName, newName);
}

std::unique_ptr<IReadProgress> TWindowNodeDialogs::StartReadProgress(const QString& text) {
    return std::make_unique<TReadProgressDialog>(text);
}

TNodeDialogsScope::TNodeDialogsScope() : fPrevious(SetNodeDialogs(&fDialogs)) {}

TNodeDialogsScope::~TNodeDialogsScope() {
    SetNodeDialogs(fPrevious);
}
