#pragma once

// Drives modal dialogs from window tests: the step runs on the modal dialog
// that the next call opens, as soon as it is shown.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace testsupport {

inline void OnModalDialog(std::function<void(QWidget*)> step) {
    QTimer::singleShot(0, [step] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog) {
            QTimer::singleShot(10, [step] { OnModalDialog(step); });
            return;
        }
        step(dialog);
    });
}

} // namespace testsupport
