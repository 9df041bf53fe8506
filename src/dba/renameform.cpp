/*
 * Prompts for an object's new name in a modal dialog and passes it back only on OK.
 */
#include "dba/renameform.h"

#include "ui/forms.h"
#include "ui/translate.h"

#include <QAction>

#include <memory>

TFormRename::TFormRename(QWidget* parent) : TFormInput(parent) {
    setObjectName(QStringLiteral("FormRename"));
    setWindowTitle(TrNoop("Rename Object"));
    TranslateComponent(this);
    actOkUpdate();
}

bool TFormRename::ShowRenameForm(const QString& prompt, const QString& oldName, QString& newName) {
    auto form = std::make_unique<TFormRename>(ApplicationMainWindow());
    form->SetPrompt(prompt);
    form->SetDefaultInput(oldName);
    if (form->exec() != QDialog::Accepted) return false;
    newName = form->Input();
    return true;
}

void TFormRename::actOkUpdate() {
    const QString input = Input();
    // The old name is trimmed too: old name " t1 " with input "t1" leaves OK disabled.
    actOk()->setEnabled(!input.isEmpty() && input != OldName().trimmed());
}
