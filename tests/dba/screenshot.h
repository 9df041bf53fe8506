// Saves a window as "<name>.png" in the folder that CORVALE_SCREENSHOTS names
// (nothing without it), after the pending events have been drawn.
#pragma once

#include <QApplication>
#include <QPixmap>
#include <QWidget>

inline void Shot(QWidget* window, const QString& name) {
    const QString folder = qEnvironmentVariable("CORVALE_SCREENSHOTS");
    if (folder.isEmpty()) return;
    QApplication::processEvents();
    window->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}
