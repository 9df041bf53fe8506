#include "messagebox.h"

#include "forms.h"

#include <QCoreApplication>
#include <QMessageBox>

void TMessageBoxSink::Error(const QString& text) {
    QMessageBox::critical(ApplicationMainWindow(), QCoreApplication::translate("messages", "Error"), text);
}

void TMessageBoxSink::Information(const QString& text) {
    QMessageBox::information(ApplicationMainWindow(), QCoreApplication::translate("messages", "Information"),
                             text);
}

bool TMessageBoxSink::WarningYesNo(const QString& text) {
    QMessageBox box(QMessageBox::Question, QCoreApplication::translate("messages", "Warning"), text,
                    QMessageBox::Yes | QMessageBox::No, ApplicationMainWindow());
    return box.exec() == QMessageBox::Yes;
}
