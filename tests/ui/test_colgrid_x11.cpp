// The column grid's popups on a real X server (run under xvfb-run with the
// xcb platform): real clicks through xdotool, a second application's window
// taking the focus, and the screen's bottom edge. With the environment
// variable COLGRID_SCREENSHOT set to a file name, a grid with every column
// kind and an open check list is saved there as a PNG to be looked at.
#include "ui/colgrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QToolButton>

namespace {

// Checks how the drop-downs open, close and are placed when real X events reach them. A test shows
// a TWindow at a chosen place, opens a cell's popup through its DropDown, then acts from outside
// with xdotool or moves the window. Results come back only through the event loop, so the checks
// wait. The program can also run as a second application with nothing but a label window, which
// one test starts to take the focus away.
constexpr TColGridOptions kEditing = {goFixedVertLine, goFixedHorzLine,   goVertLine,  goHorzLine,
                                      goRangeSelect,   goColSizing,       goRowMoving, goEditing,
                                      goTabs,          goAlwaysShowEditor};

// Blocks until xdotool ends. A program that cannot be started gives a negative result, so it
// counts as a failure too. The events it causes are handled only when the test next runs the event
// loop.
bool XDoTool(const QStringList& arguments) {
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// Takes screen coordinates. Moving and clicking go into one call, so the pointer is in place
// before button 1, the left one, is pressed.
bool ClickAt(const QPoint& global) {
    return XDoTool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
}

// A grid with a check, a text, a combo, an SQL-text and a check-list column.
struct TWindow {
    QWidget window;
    // A child of the window and deleted with it. The columns are declared later, so they are
    // destroyed while the grid still exists.
    TColumnGrid* grid = new TColumnGrid(&window);
    TColGridCheckColumn key;
    TColGridEditColumn name;
    TColGridComboboxColumn type;
    TColGridSynEditColumn check;
    TColGridCheckListColumn columns;

    TWindow() {
        window.setWindowTitle(QStringLiteral("Column grid"));
        window.resize(620, 200);
        grid->setGeometry(0, 0, 620, 200);
        grid->SetOptions(kEditing);
        // Five columns plus the fixed one, and below it three data rows plus the caption row. Both
        // counts are set before the columns are attached.
        grid->SetColCount(6);
        grid->SetRowCount(4);
        grid->verticalHeader()->setFixedWidth(12);
        // Grid columns are numbered from 1 in this order, so in the tests column 4 is the SQL text
        // and column 5 the check list.
        for (TColGridColumn* column :
             std::initializer_list<TColGridColumn*>{&key, &name, &type, &check, &columns})
            column->SetGrid(grid);
        key.SetCaption(QStringLiteral("Key"));
        name.SetCaption(QStringLiteral("Column Name"));
        type.SetCaption(QStringLiteral("Data Type"));
        check.SetCaption(QStringLiteral("Check"));
        columns.SetCaption(QStringLiteral("Columns"));
        type.SetItems({QStringLiteral("integer"), QStringLiteral("text"), QStringLiteral("varchar")});
        columns.SetAllItems({QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("first name")});
        grid->horizontalHeader()->resizeSection(3, 150);
        grid->horizontalHeader()->resizeSection(4, 150);
        // rows[r][c] goes to cell (c + 1, r + 1): the 'id,name' in the second line ends up in
        // column 5, row 2.
        const QStringList rows[] = {{"1", "id", "integer", "id > 0", "id"},
                                    {"", "name", "varchar", "", "id,name"},
                                    {"", "first name", "text", "", ""}};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 5; ++c)
                grid->SetCells(c + 1, r + 1, rows[r][c]);
    }
    bool Show(const QPoint& at) {
        window.move(at);
        window.show();
        // Only being on screen is required for success; activation gets 100 ms below and is not
        // checked.
        if (!QTest::qWaitForWindowExposed(&window)) return false;
        window.activateWindow();
        QTest::qWait(100);
        grid->setFocus();
        return true;
    }
    // Makes the cell current and opens its drop-down.
    TGridInplaceEditList* DropDown(int col, int row) {
        grid->SetCol(col);
        grid->SetRow(row);
        // Lets the editor of the new cell open before it is asked for.
        QTest::qWait(50);
        auto* edit = qobject_cast<TGridInplaceEditList*>(grid->Editor());
        // No editor, or one without a drop-down, such as might be met in another column.
        if (!edit) return nullptr;
        edit->DropDown(true);
        QTest::qWait(150);
        // An editor is returned only when it reports an open popup and the popup is really
        // visible, so a QVERIFY on the pointer covers the whole opening.
        return edit->DroppedDown() && edit->Popup()->isVisible() ? edit : nullptr;
    }
};

} // namespace

// The tests need a real X server and xdotool, which initTestCase looks for. Each test has its own
// window, placed where its popup has the room, or the lack of it, that it needs.
class TestColumnGridX11 : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void outsideClickClosesWithoutAccepting();
    void buttonClickClosesAnOpenPopupForGood();
    void anotherApplicationTakingTheFocusClosesThePopup();
    void opensAboveNearTheBottom();
    void screenshot();
};

// A skip in initTestCase skips the whole run, so elsewhere these tests are passed over and do not
// fail.
void TestColumnGridX11::initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) QSKIP("needs an X server (xvfb-run)");
    // Asking for the version has no effect on the screen and fails when the program is missing.
    if (!XDoTool({QStringLiteral("version")})) QSKIP("needs xdotool (scripts/setup installs it)");
}

void TestColumnGridX11::outsideClickClosesWithoutAccepting() {
    TWindow w;
    QVERIFY(w.Show(QPoint(40, 40)));
    TGridInplaceEditList* edit = w.DropDown(5, 2);
    QVERIFY(edit);
    auto* popup = qobject_cast<TPopupCheckList*>(edit->Popup());
    // Checks 'first name' without accepting, so that a popup which wrongly accepted on closing
    // would change the cell.
    popup->List()->item(2)->setCheckState(Qt::Checked);
    // A click on the caption row, outside the popup.
    const QRect header = w.grid->horizontalHeader()->geometry();
    QVERIFY(ClickAt(w.grid->mapToGlobal(QPoint(header.left() + 30, header.center().y()))));
    QTRY_VERIFY(!edit->DroppedDown());
    QVERIFY(!popup->isVisible());
    QCOMPARE(w.grid->Cells(5, 2), QStringLiteral("id,name"));
}

void TestColumnGridX11::buttonClickClosesAnOpenPopupForGood() {
    TWindow w;
    QVERIFY(w.Show(QPoint(40, 40)));
    TGridInplaceEditList* edit = w.DropDown(4, 1);
    QVERIFY(edit);
    QToolButton* button = edit->Button();
    // The press lands outside the popup, on the button that toggles it. If the button received it
    // as well, the popup would close and open again.
    QVERIFY(ClickAt(button->mapToGlobal(button->rect().center())));
    QTRY_VERIFY(!edit->DroppedDown());
    // The closing click is not replayed to the button: it stays closed.
    QTest::qWait(300);
    QVERIFY(!edit->DroppedDown());
    QVERIFY(!QApplication::activePopupWidget());
    // The next click opens it again.
    QVERIFY(ClickAt(button->mapToGlobal(button->rect().center())));
    QTRY_VERIFY(edit->DroppedDown());
    // false closes the popup without accepting.
    edit->ClosePopup(false);
}

void TestColumnGridX11::anotherApplicationTakingTheFocusClosesThePopup() {
    TWindow w;
    QVERIFY(w.Show(QPoint(40, 40)));
    // The other application: this program in its window-only mode.
    QProcess other;
    // main looks for this argument before it starts any test.
    other.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--other-window")});
    QVERIFY(other.waitForReadyRead(5000)); // it prints its window id once shown
    const QString windowId = QString::fromLatin1(other.readLine()).trimmed();
    TGridInplaceEditList* edit = w.DropDown(4, 1);
    QVERIFY(edit);
    // Waits until the focus has really changed, so the time allowed below is all for the popup.
    QVERIFY(XDoTool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), windowId}));
    QTRY_VERIFY_WITH_TIMEOUT(!edit->DroppedDown(), 3000);
    QCOMPARE(w.grid->Cells(4, 1), QStringLiteral("id > 0"));
    // The other program stays in its event loop until it is killed. If a check above fails first,
    // the destructor of QProcess kills it.
    other.kill();
    other.waitForFinished();
}

void TestColumnGridX11::opensAboveNearTheBottom() {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    TWindow w;
    // The window is 200 high and starts 150 above the bottom edge, so its lower part hangs off the
    // screen.
    QVERIFY(w.Show(QPoint(40, screen.bottom() - 150)));
    TGridInplaceEditList* edit = w.DropDown(5, 3);
    QVERIFY(edit);
    const QPoint origin = edit->mapToGlobal(QPoint(0, 0));
    // Makes sure the case is the intended one: the popup would not fit below the editor.
    QVERIFY(origin.y() + edit->height() + edit->DropHeight() > screen.bottom());
    // QRect::bottom() is the last row inside the rectangle, so the popup ends just above the
    // editor's first row, without a gap or an overlap.
    QCOMPARE(edit->Popup()->geometry().bottom(), origin.y() - 1);
    edit->ClosePopup(false);
    // Away from the bottom it opens below.
    w.window.move(40, 40);
    QTest::qWait(200);
    edit = w.DropDown(5, 1);
    QVERIFY(edit);
    QCOMPARE(edit->Popup()->geometry().top(), edit->mapToGlobal(QPoint(0, edit->height())).y());
    edit->ClosePopup(false);
    // A popup wider than the room to the right stays inside the screen.
    w.columns.SetDropWidth(400);
    // Leaves row 1, so that DropDown(5, 1) below enters its cell afresh, with the new width.
    w.grid->SetRow(2);
    // The window is 620 wide and starts 600 left of the edge, so the last column is at the right
    // border and 400 do not fit beside it.
    w.window.move(screen.right() - 600, 40);
    QTest::qWait(200);
    edit = w.DropDown(5, 1);
    QVERIFY(edit);
    QCOMPARE(edit->Popup()->width(), 400);
    QCOMPARE(edit->Popup()->geometry().right(), screen.right());
    edit->ClosePopup(false);
}

void TestColumnGridX11::screenshot() {
    const QString path = qEnvironmentVariable("COLGRID_SCREENSHOT");
    if (path.isEmpty()) QSKIP("COLGRID_SCREENSHOT names no file");
    TWindow w;
    QVERIFY(w.Show(QPoint(20, 20)));
    TGridInplaceEditList* edit = w.DropDown(5, 2);
    QVERIFY(edit);
    QTest::qWait(200);
    // Window 0 stands for the whole screen. The popup is a window of its own and would be absent
    // from a picture of the grid's window.
    QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, 700, 420).save(path));
    edit->ClosePopup(false);
}

int main(int argc, char** argv) {
    // Tested before QTest::qExec sees the arguments, as that would not know this one.
    if (argc > 1 && QByteArray(argv[1]) == "--other-window") {
        QApplication app(argc, argv);
        QLabel label(QStringLiteral("another application"));
        label.resize(200, 60);
        label.move(500, 500);
        label.show();
        // Ends without printing, so the waiting test fails on its read.
        if (!QTest::qWaitForWindowExposed(&label)) return 1;
        printf("%llu\n", static_cast<unsigned long long>(label.winId()));
        // Output to a pipe is buffered, and exec does not return while the window is open. Without
        // the flush the test would wait in vain for the id.
        fflush(stdout);
        return app.exec();
    }
    QApplication app(argc, argv);
    TestColumnGridX11 test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_colgrid_x11.moc"
