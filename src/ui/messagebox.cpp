#include "messagebox.h"

#include "forms.h"
#include "translate.h"

#include <QApplication>
#include <QMessageBox>

namespace {

// The window a message box belongs to: the modal window the person is
// working in (a wizard, a dialog), which then stays in front of the main
// window when the box closes; else the main window.
QWidget* BoxParent() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return ApplicationMainWindow();
}

} // namespace

void TMessageBoxSink::Error(const QString& text) {
    QMessageBox::critical(BoxParent(), Tr("Error"), text);
}

void TMessageBoxSink::Information(const QString& text) {
    QMessageBox::information(BoxParent(), Tr("Information"), text);
}

bool TMessageBoxSink::WarningYesNo(const QString& text, TDefaultAnswer defaultAnswer) {
    QMessageBox box(QMessageBox::Question, Tr("Warning"), text, QMessageBox::Yes | QMessageBox::No,
                    BoxParent());
    box.setDefaultButton(defaultAnswer == daYes ? QMessageBox::Yes : QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}
