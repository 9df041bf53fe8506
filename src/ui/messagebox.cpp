#include "messagebox.h"

#include "forms.h"
#include "translate.h"

#include <QCoreApplication>
#include <QMessageBox>

void TMessageBoxSink::Error(const QString& text) {
    QMessageBox::critical(ApplicationMainWindow(), Tr("Error"), text);
}

void TMessageBoxSink::Information(const QString& text) {
    QMessageBox::information(ApplicationMainWindow(), Tr("Information"), text);
}

bool TMessageBoxSink::WarningYesNo(const QString& text, TDefaultAnswer defaultAnswer) {
    QMessageBox box(QMessageBox::Question, Tr("Warning"), text, QMessageBox::Yes | QMessageBox::No,
                    ApplicationMainWindow());
    box.setDefaultButton(defaultAnswer == daYes ? QMessageBox::Yes : QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}
