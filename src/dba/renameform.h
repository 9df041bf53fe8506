// The "Rename Object" dialog: the input dialog preset with the object's old
// name; OK needs a new name that differs from it.
#pragma once

#include "ui/inputform.h"

class TFormRename : public TFormInput {
    Q_OBJECT
public:
    explicit TFormRename(QWidget* parent = nullptr);

    // Shows the dialog with the prompt and the old name in the input box. On
    // OK the new name (trimmed) goes to newName and the answer is true.
    static bool ShowRenameForm(const QString& prompt, const QString& oldName, QString& newName);

    QString OldName() const { return DefaultInput(); }

    // OK only for a non-blank name other than the old one; the comparison is
    // exact, so a change of letter case is a new name.
    void actOkUpdate() override;
};
