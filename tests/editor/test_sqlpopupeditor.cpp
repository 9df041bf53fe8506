// The column grid's SQL text popup with the program's editor installed:
// QScintilla takes the text, Enter makes a new line, Ctrl+Enter accepts the
// text trimmed and Escape leaves the cell alone.
#include "editor/sqlpopupeditor.h"
#include "ui/colgrid.h"

#include <Qsci/qsciscintilla.h>

#include <QMainWindow>
#include <QTest>

// Simulated key presses drive a real grid cell through its in-place editor into the drop-down SQL
// editor, and the cell's text is checked after each way of closing it. The editor factory is
// process-wide state, installed once before the test runs and cleared afterwards. The steps depend
// on their order: the second half reopens the popup on the text that the first half accepted.
class TestSqlPopupEditor : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { InstallSqlTextPopupEditor(); }
    void cleanupTestCase() { SetSqlTextEditorFactory(nullptr); }
    void keysOfTheInstalledEditor();
};

void TestSqlPopupEditor::keysOfTheInstalledEditor() {
    QMainWindow window;
    auto* grid = new TColumnGrid;
    window.setCentralWidget(grid);
    window.resize(640, 320);
    // With goAlwaysShowEditor the in-place editor is there as soon as the grid has focus, so
    // Editor() can be fetched without a key press.
    grid->SetOptions({goFixedVertLine, goFixedHorzLine, goEditing, goTabs, goAlwaysShowEditor});
    grid->SetRowCount(3);
    TColGridSynEditColumn column;
    grid->SetColCount(3);
    column.SetGrid(grid);
    column.SetCaption(QStringLiteral("Check Constraints"));
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    grid->setFocus();
    QCoreApplication::processEvents();

    auto* edit = qobject_cast<TGridInplaceSynEdit*>(grid->Editor());
    QVERIFY(edit);
    QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
    auto* popup = qobject_cast<TPopupSqlText*>(edit->Popup());
    QVERIFY(popup && popup->isVisible());
    auto* sql = qobject_cast<QsciScintilla*>(popup->Editor());
    QVERIFY(sql);
    QTest::keyClicks(sql, QStringLiteral("  x > 0"));
    QTest::keyClick(sql, Qt::Key_Return);
    QTest::keyClicks(sql, QStringLiteral("and x < 9 "));
    QVERIFY(edit->DroppedDown());
    QTest::keyClick(sql, Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(!edit->DroppedDown());
    // The two leading spaces and the trailing one are gone, while the line break inside stays.
    QCOMPARE(grid->Cells(1, 1), QStringLiteral("x > 0\nand x < 9"));

    QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
    // The pointer from the first opening is used again, so the popup must keep its editor and
    // refill it from the cell.
    QCOMPARE(sql->text(), QStringLiteral("x > 0\nand x < 9"));
    QTest::keyClicks(sql, QStringLiteral("zzz"));
    QTest::keyClick(sql, Qt::Key_Escape);
    QVERIFY(!edit->DroppedDown());
    QCOMPARE(grid->Cells(1, 1), QStringLiteral("x > 0\nand x < 9"));
}

QTEST_MAIN(TestSqlPopupEditor)
#include "test_sqlpopupeditor.moc"
