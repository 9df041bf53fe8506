// The main window's edit commands on a real SQL editor frame: each key is
// one action of the main window, which reaches the frame through IEditor
// exactly once; the code editor does not act on the key itself.
#include "app/mainform.h"
#include "editor/sqleditorframe.h"
#include "ui/searchdialogs.h"

#include "support/modaldialog.h"
#include "support/testsupport.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QTest>

class TestMainWindowEdit : public QObject {
    Q_OBJECT
private slots:
    void keysRunTheMainWindowsCommandsOnce();
};

void TestMainWindowEdit::keysRunTheMainWindowsCommandsOnce() {
    testsupport::TConfigFolder config;
    TSqliteForm window;
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* frame = new TSQLEditorFrame;
    window.MdiArea()->addSubWindow(frame)->show();
    QsciScintilla* e = frame->seSql();
    e->setFocus();
    QTRY_VERIFY(e->hasFocus());
    QCOMPARE(window.GetActiveEditor(), static_cast<IEditor*>(frame));
    // Qt reports a key that two actions claim, and then runs neither.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("[Aa]mbiguous")));

    int undos = 0;
    connect(window.FindAction(QStringLiteral("actUndo")), &QAction::triggered, [&] { ++undos; });
    // Two undo steps: typing at the end, then typing elsewhere.
    e->setText(QStringLiteral("abc"));
    e->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    e->setCursorPosition(0, 3);
    QTest::keyClicks(e, QStringLiteral("def"));
    e->setCursorPosition(0, 0);
    QTest::keyClicks(e, QStringLiteral("x"));
    QCOMPARE(e->text(), QStringLiteral("xabcdef"));
    window.UpdateActions();
    QTest::keyClick(e, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(e->text(), QStringLiteral("abcdef")); // one step undone, not two
    window.UpdateActions();
    QTest::keyClick(e, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(e->text(), QStringLiteral("xabcdef"));
    window.UpdateActions();
    QTest::keyClick(e, Qt::Key_Z, Qt::ControlModifier);
    window.UpdateActions();
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(e->selectedText(), QStringLiteral("abcdef"));
    window.UpdateActions();
    QApplication::clipboard()->clear();
    QTest::keyClick(e, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("abcdef"));
    window.UpdateActions();
    QTest::keyClick(e, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(e->text(), QString());
    QCOMPARE(undos, 2); // both undo keys went through the main window's command
    window.UpdateActions();
    QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(e->text(), QStringLiteral("abcdef")); // pasted once
    // Ctrl+F opens the frame's search dialog.
    bool searched = false;
    testsupport::OnModalDialog([&](QWidget* dialog) {
        searched = qobject_cast<TTextSearchDialog*>(dialog) != nullptr;
        qobject_cast<QDialog*>(dialog)->reject();
    });
    window.UpdateActions();
    QTest::keyClick(e, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(searched);
}

QTEST_MAIN(TestMainWindowEdit)
#include "test_mainwindowedit.moc"
