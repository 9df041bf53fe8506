/*
 * Couples a line edit with a browse button, and places a label above that pair to form a frame.
 * The edit's text is the only copy of the file name: the dialog takes its start folder and
 * preselected name from it and writes the chosen name back. Kind, filter, title and default suffix
 * are read when the dialog is opened, so they must be set before browsing.
 */
#include "fileframe.h"

#include "lib/gettext.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

TFileNameEdit::TFileNameEdit(QWidget* parent) : QWidget(parent) {
    fEdit = new QLineEdit(this);
    fEdit->setObjectName(QStringLiteral("edtFileName"));
    fButton = new QToolButton(this);
    fButton->setObjectName(QStringLiteral("btnBrowse"));
    fButton->setText(QStringLiteral("..."));
    fButton->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    fButton->setToolTip(TrNoop("Browse"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(fEdit, 1);
    layout->addWidget(fButton);
    setFocusProxy(fEdit);
    // Forwards changes made by code as well as typing, so SetFileName() also notifies listeners
    // when the text differs.
    connect(fEdit, &QLineEdit::textChanged, this, &TFileNameEdit::textChanged);
    connect(fButton, &QToolButton::clicked, this, &TFileNameEdit::Browse);
}

QString TFileNameEdit::FileName() const {
    return fEdit->text();
}

void TFileNameEdit::SetFileName(const QString& value) {
    fEdit->setText(value);
}

void TFileNameEdit::SetReadOnly(bool value) {
    fEdit->setReadOnly(value);
    fButton->setEnabled(!value);
}

bool TFileNameEdit::IsReadOnly() const {
    return fEdit->isReadOnly();
}

QString TFileNameEdit::StartFolder() const {
    const QString name = FileName().trimmed();
    if (name.isEmpty()) return QString(); // the dialog then opens the folder last visited
    const QFileInfo info(name);
    // An existing folder is opened itself in folder mode; otherwise the parent is used.
    // "/data/a.db" starts in "/data", and so does the folder name "/data/new" while it does not
    // exist. If the parent is missing too, the result is empty.
    if (fKind == dkFolder && info.isDir()) return info.absoluteFilePath();
    const QString folder = info.absolutePath();
    return QFileInfo(folder).isDir() ? folder : QString();
}

void TFileNameEdit::Browse() {
    // Browse() is public, so the disabled button alone would not keep a read-only edit from being
    // changed.
    if (IsReadOnly()) return;
    QFileDialog dialog(window(), fTitle, StartFolder(), fFilter);
    dialog.setObjectName(QStringLiteral("dlgFileName"));
    switch (fKind) {
    case dkOpen:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        break;
    case dkSave:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // The caller decides what an existing file means.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        break;
    case dkFolder:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    if (!fDefaultExt.isEmpty()) dialog.setDefaultSuffix(fDefaultExt);
    const QString current = FileName().trimmed();
    // Only the bare file name is preselected, because the dialog has already been given the
    // folder. In folder mode the start folder does this work.
    if (!current.isEmpty() && fKind != dkFolder) dialog.selectFile(QFileInfo(current).fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString chosen = QDir::toNativeSeparators(dialog.selectedFiles().first());
    // The text is replaced before the signal goes out, so a fileChosen handler that reads the edit
    // sees the new name. Choosing the name already shown emits fileChosen but no textChanged.
    SetFileName(chosen);
    emit fileChosen(chosen);
}

// ---- TFileFrame ----------------------------------------------------------------

TFileFrame::TFileFrame(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FileFrame"));
    fLabel = new QLabel(TrNoop("Export File:"), this);
    fLabel->setObjectName(QStringLiteral("lbl1"));
    fFile = new TFileNameEdit(this);
    fFile->setObjectName(QStringLiteral("jfeFile"));
    // The buddy is the inner line edit, so a shortcut in the label puts the cursor straight into
    // the text.
    fLabel->setBuddy(fFile->Edit());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(fLabel);
    layout->addWidget(fFile);
    resize(546, 33);
}

QString TFileFrame::FileName() const {
    // Trims on reading only: the edit keeps its blanks, and jfeFile()->FileName() still returns
    // them.
    return fFile->FileName().trimmed();
}

void TFileFrame::SetFileName(const QString& value) {
    fFile->SetFileName(value);
}
