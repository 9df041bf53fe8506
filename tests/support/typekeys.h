#pragma once

// Types into the windows as a person does: every key goes through the window
// system to whichever window has the keyboard (an open list's popup
// included), and the event loop runs between keys.

#include <QGuiApplication>
#include <QString>
#include <QTest>
#include <QWindow>

namespace testsupport {

// In keys, "\t" is Tab, "^" is Ctrl+A, "\n" is Enter, "\b" Backspace, "\x1"
// Down, "\x4" F4 and "~" Alt+Down; any other character is typed as it is.
inline void TypeKeys(const QString& keys) {
    for (const QChar c : keys) {
        QWindow* window = QGuiApplication::focusWindow();
        QVERIFY2(window, "no window has the keyboard");
        if (c == u'\t')
            QTest::keyClick(window, Qt::Key_Tab);
        else if (c == u'^')
            QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        else if (c == u'\n')
            QTest::keyClick(window, Qt::Key_Return);
        else if (c == u'\b')
            QTest::keyClick(window, Qt::Key_Backspace);
        else if (c == u'\x1')
            QTest::keyClick(window, Qt::Key_Down);
        else if (c == u'\x4')
            QTest::keyClick(window, Qt::Key_F4);
        else if (c == u'~')
            QTest::keyClick(window, Qt::Key_Down, Qt::AltModifier);
        else
            QTest::keyClick(window, c.toLatin1(), c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
        QTest::qWait(5);
    }
}

} // namespace testsupport
