// The diagram view with the mouse and the keyboard, on an offscreen window:
// selecting, rubber bands, moving, resizing, placing links, key moves, undo,
// scrolling, the wheel, panning and the context menu.
#include "diagram/diagramlink.h"
#include "diagram/diagramview.h"
#include "diagram/ertable.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <functional>
#include <memory>

namespace {
// Sends mouse, key and wheel events to a shown diagram view and checks the shapes, the selection,
// the view state, the undo count and the scroll bars afterwards. Shapes are added straight to the
// view's diagram list, without taking an undo snapshot, so the counts reflect what the events did.
// Coordinates in the tests are page units, which equal viewport pixels at zoom 1 with nothing
// scrolled; other zooms and scroll positions are worked out where they occur. The last tests
// compare rendered images, so that a table drawn small must look like one freshly built in the
// same state.
TCustomDiagram* Add(TCustomDiagramView& view, int l, int t, int r, int b) {
    auto shape = std::make_unique<TDiagramRectangle>();
    shape->SetRect(TDiagramRect{l, t, r, b});
    return view.Diagrams()->Add(std::move(shape));
}

// A table of key, checked and plain rows; checkable.
TDiagramERTable* AddTable(TCustomDiagramView& view, const QString& name, int left, int top) {
    auto table = std::make_unique<TDiagramERTable>();
    table->TableName = name;
    table->TableAlias = QStringLiteral("x");
    table->Checkable = true;
    // Row 0 is the key and row 3 is checked; the last flag is set on odd rows. The mix gives the
    // image tests different kinds of row to change.
    for (int f = 0; f < 12; ++f)
        table->Add(TFieldItem{QStringLiteral("%1_column%2").arg(name).arg(f), QStringLiteral("INTEGER"),
                              f == 0, f == 3, f % 2 == 1});
    // MinHeight is read after the rows are in, so that it can take them into account.
    table->SetRect(TDiagramRect{left, top, left + 100, top + table->MinHeight});
    // Ownership passes to the view's diagrams; the returned pointer is for looking at and changing
    // the table while the view lives.
    return static_cast<TDiagramERTable*>(view.Diagrams()->Add(std::move(table)));
}

// The viewport as the window shows it, after a first drawing has fitted the
// tables to their texts.
QImage Shown(TCustomDiagramView& view) {
    // repaint draws at once, where update would merely queue the drawing, so the grab that follows
    // starts from fitted tables.
    view.viewport()->repaint();
    return view.viewport()->grab().toImage();
}

// Comparing text makes a failed check print all four edges and not just that two rectangles
// differ.
QString RectText(const TDiagramRect& r) {
    return QStringLiteral("(%1, %2, %3, %4)").arg(r.Left).arg(r.Top).arg(r.Right).arg(r.Bottom);
}
} // namespace

#define COMPARE_RECT(actual, l, t, r, b) QCOMPARE(RectText(actual), RectText(TDiagramRect{l, t, r, b}))

class TestDiagramView : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void clickOnEmptyPageStartsARubberBandWithoutSnapshot();
    void clickOnTheLowerOfStackedShapesSelectsOnlyIt();
    void ctrlClickOnTheOnlySelectedShapeDeselectsIt();
    void pressOnAMultiSelectionMovesItWhole();
    void rubberBandWithoutMovingTakesOnePixelAround();
    void rubberBandSelectsWhatItMeets();
    void releaseSnapsTheMovedShapeToTheGrid();
    void resizeByAMarkerKeepsTheLimits();
    void dragOutsideScrollsTenPixelsAStep();
    void pageUpOnTheTopShapeChangesNothing();
    void arrowKeysAtZoomTwoRoundHalvesToEven();
    void shiftArrowResizesAndCanBeUndone();
    void deleteAndInsertFollowTheKeyOptions();
    void keypadZoomStepsAndStopsAtTheFloor();
    void linkIsPlacedWithTwoClicks();
    void linkRefusesToEndOnItsStartShape();
    void cancelledLinkAddsNothing();
    void rightClickOpensTheSelectedShapesMenu();
    void scrollRangeFollowsTheZoom();
    void wheelCollectsHalfNotches();
    void middleButtonPans();
    void tableFitsItsContentWhenDrawn();
    void smallTableShowsEveryChange_data();
    void smallTableShowsEveryChange();
    void smallTablesLookTheSameWhereverScrolled();

private:
    void Click(QPoint p, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    std::unique_ptr<TDiagramView> view;
};

// A fresh view for each test, with a fixed size so that pixel positions hold and without the grid.
// The wait is needed because events and drawing count on an exposed window.
void TestDiagramView::init() {
    view = std::make_unique<TDiagramView>();
    view->resize(600, 500);
    view->GridVisible = false;
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
}

void TestDiagramView::cleanup() {
    view.reset();
}

// Press and release at one point with no move between them, which the view may treat as a
// selection or as an empty rubber band.
void TestDiagramView::Click(QPoint p, Qt::KeyboardModifiers modifiers) {
    QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, p);
}

void TestDiagramView::clickOnEmptyPageStartsARubberBandWithoutSnapshot() {
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, QPoint(50, 50));
    // With no shapes on the page there is nothing to select, so the same press that starts a band
    // below leaves the state alone here.
    QCOMPARE(view->ViewState(), TDiagramViewState::dvsNone);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, QPoint(50, 50));

    for (int i = 0; i < 3; ++i)
        Add(*view, 200 + i * 60, 200, 240 + i * 60, 240);
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, QPoint(50, 50));
    QCOMPARE(view->ViewState(), TDiagramViewState::dvsRubberBanding);
    // Starting a band changes no shape, so it must not cost an undo step.
    QCOMPARE(view->Diagrams()->UndoCount(), 0);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, QPoint(50, 50));
    QCOMPARE(view->ViewState(), TDiagramViewState::dvsNone);
}

void TestDiagramView::clickOnTheLowerOfStackedShapesSelectsOnlyIt() {
    TCustomDiagram* lower = Add(*view, 100, 100, 300, 300);
    TCustomDiagram* upper = Add(*view, 250, 250, 400, 400);
    // This point lies in the lower shape alone, which ends at 300 while the upper begins at 250.
    Click({150, 150});
    QVERIFY(lower->Selected());
    QVERIFY(!upper->Selected());
    // Pressing on a shape takes a snapshot, unlike the press on the empty page above.
    QCOMPARE(view->Diagrams()->UndoCount(), 1);
    // Both shapes contain (260, 260); the one added later is in front and wins, and the other
    // loses its selection.
    Click({260, 260});
    QVERIFY(upper->Selected());
    QVERIFY(!lower->Selected());
}

void TestDiagramView::ctrlClickOnTheOnlySelectedShapeDeselectsIt() {
    TCustomDiagram* shape = Add(*view, 100, 100, 200, 200);
    Click({150, 150});
    QVERIFY(shape->Selected());
    // Ctrl removes the shape from the selection on the press already. With nothing left to move,
    // the same press goes on as a rubber band.
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::ControlModifier, QPoint(150, 150));
    QVERIFY(!shape->Selected());
    QCOMPARE(view->ViewState(), TDiagramViewState::dvsRubberBanding);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::ControlModifier, QPoint(150, 150));
}

void TestDiagramView::pressOnAMultiSelectionMovesItWhole() {
    TCustomDiagram* a = Add(*view, 50, 50, 100, 100);
    TCustomDiagram* b = Add(*view, 150, 50, 200, 100);
    TCustomDiagram* c = Add(*view, 250, 50, 300, 100);
    TCustomDiagram* outside = Add(*view, 50, 300, 100, 350);
    view->SelectAll();
    // Three of four shapes stay selected, so the drag can show both what moves and what does not.
    outside->SetSelected(false);
    // Pressing on b, which is already selected, must keep the others selected, or the drag would
    // move b alone.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, QPoint(160, 60));
    QCOMPARE(view->ViewState(), TDiagramViewState::dvsMoving);
    QVERIFY(a->Selected() && b->Selected() && c->Selected());
    QTest::mouseMove(view->viewport(), QPoint(180, 90));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, QPoint(180, 90));
    // The pointer went from (160, 60) to (180, 90), so each selected shape moves by (20, 30): a
    // goes from 50, 50 to 70, 80.
    COMPARE_RECT(a->GetRect(), 70, 80, 120, 130);
    COMPARE_RECT(b->GetRect(), 170, 80, 220, 130);
    COMPARE_RECT(c->GetRect(), 270, 80, 320, 130);
    COMPARE_RECT(outside->GetRect(), 50, 300, 100, 350);
    // One step covers the whole drag of three shapes.
    QCOMPARE(view->Diagrams()->UndoCount(), 1);
    QVERIFY(view->Modified());

    // A plain click on an unselected shape replaces the selection, leaving a count of one.
    Click({60, 310});
    QVERIFY(outside->Selected());
    QCOMPARE(view->SelectedCount(), 1);
}

void TestDiagramView::rubberBandWithoutMovingTakesOnePixelAround() {
    TCustomDiagram* near = Add(*view, 100, 100, 150, 150);
    TCustomDiagram* beyond = Add(*view, 152, 100, 200, 150);
    // A band without movement reaches one pixel to each side, here from 149 to 151. That meets the
    // first shape, which ends at 150, and misses the second, which starts at 152.
    Click({150, 110});
    QVERIFY(near->Selected());
    QVERIFY(!beyond->Selected());
}

void TestDiagramView::rubberBandSelectsWhatItMeets() {
    TCustomDiagram* a = Add(*view, 100, 100, 150, 150);
    TCustomDiagram* b = Add(*view, 300, 300, 350, 350);
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    // The band ends inside the first shape at (120, 120); touching part of a shape is enough, it
    // need not be enclosed.
    QTest::mouseMove(view->viewport(), QPoint(120, 120));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, QPoint(120, 120));
    QVERIFY(a->Selected());
    QVERIFY(!b->Selected());
}

void TestDiagramView::releaseSnapsTheMovedShapeToTheGrid() {
    view->SnapToGrid = true;
    TCustomDiagram* shape = Add(*view, 0, 0, 40, 40);
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(view->viewport(), QPoint(33, 23));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, QPoint(33, 23));
    // The drag of (23, 13) would put the corner at (23, 13). On release it goes to (16, 16), the
    // nearest multiples of 16, and the size of 40 is kept.
    COMPARE_RECT(shape->GetRect(), 16, 16, 56, 56);
}

void TestDiagramView::resizeByAMarkerKeepsTheLimits() {
    TCustomDiagram* shape = Add(*view, 100, 100, 200, 200);
    shape->MinWidth = 50;
    shape->MaxHeight = 120;
    // The shape is selected first so that the press on its corner takes a marker and resizes
    // instead of moving.
    Click({150, 150});
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, QPoint(200, 200));
    QCOMPARE(view->ViewState(), TDiagramViewState::dvsResizing);
    QCOMPARE(view->HitCode(), THitCode::htBottomRight);
    QTest::mouseMove(view->viewport(), QPoint(120, 400));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, QPoint(120, 400));
    // The pointer asks for a width of 20 and a height of 300. The limits turn these into 50 and
    // 120, giving a right edge of 150 and a bottom of 220 while the top left corner stays.
    COMPARE_RECT(shape->GetRect(), 100, 100, 150, 220);
    // One step from the selecting click and one from the resize.
    QCOMPARE(view->Diagrams()->UndoCount(), 2);
}

void TestDiagramView::dragOutsideScrollsTenPixelsAStep() {
    TCustomDiagram* shape = Add(*view, 100, 100, 150, 150);
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, QPoint(110, 110));
    const int width = view->viewport()->width();
    // Each move outside the viewport scrolls by 10 pixels, however far outside the pointer is.
    QTest::mouseMove(view->viewport(), QPoint(width + 30, 110));
    QCOMPARE(view->horizontalScrollBar()->value(), 10);
    QTest::mouseMove(view->viewport(), QPoint(width + 31, 110));
    QCOMPARE(view->horizontalScrollBar()->value(), 20);
    QCOMPARE(view->verticalScrollBar()->value(), 0);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, QPoint(width + 31, 110));
    // The shape was gripped 10 pixels from its left edge, hence the -10. The +10 is the scrolling
    // already done when the second move was handled; the scroll to 20 that this move causes is not
    // part of the position.
    QCOMPARE(shape->Left(), width + 31 - 10 + 10.0);
}

void TestDiagramView::pageUpOnTheTopShapeChangesNothing() {
    TCustomDiagram* a = Add(*view, 10, 10, 50, 50);
    TCustomDiagram* b = Add(*view, 100, 10, 150, 50);
    TCustomDiagram* top = Add(*view, 200, 10, 250, 50);
    Click({220, 20});
    QTest::keyClick(view.get(), Qt::Key_PageUp);
    // A higher index is further in front, and index 2 is already the last of three.
    QCOMPARE(view->Diagrams()->GetDiagram(2), top);
    QTest::keyClick(view.get(), Qt::Key_PageDown);
    // A plain PageDown goes back one place, changing places with b.
    QCOMPARE(view->Diagrams()->GetDiagram(1), top);
    QTest::keyClick(view.get(), Qt::Key_PageDown, Qt::ControlModifier);
    // With Ctrl the shape goes to the very back, and a and b keep their order to each other.
    QCOMPARE(view->Diagrams()->GetDiagram(0), top);
    QCOMPARE(view->Diagrams()->GetDiagram(1), a);
    QCOMPARE(view->Diagrams()->GetDiagram(2), b);
}

void TestDiagramView::arrowKeysAtZoomTwoRoundHalvesToEven() {
    view->SetZoom(2.0);
    TCustomDiagram* even = Add(*view, 100, 100, 120, 120);
    TCustomDiagram* odd = Add(*view, 101, 200, 121, 220);
    view->SelectAll();
    view->setFocus();
    // At zoom 2 one screen pixel is half a page unit, so the targets are 100.5 and 101.5. Halves
    // go to the even neighbour: the first falls back to 100 and the second goes on to 102.
    QTest::keyClick(view.get(), Qt::Key_Right);
    QCOMPARE(even->Left(), 100.0);
    QCOMPARE(odd->Left(), 102.0);
    // Key moves leave no undo step, yet they mark the view as modified.
    QCOMPARE(view->Diagrams()->UndoCount(), 0);
    QVERIFY(view->Modified());
}

void TestDiagramView::shiftArrowResizesAndCanBeUndone() {
    view->SetZoom(2.0);
    Add(*view, 100, 100, 120, 120);
    view->SelectAll();
    view->setFocus();
    QTest::keyClick(view.get(), Qt::Key_Right, Qt::ShiftModifier);
    // The same half unit is kept as it is when resizing, with no rounding: 120 + 0.5. The shape is
    // looked up by index each time, so the test holds no pointer across the undo.
    QCOMPARE(view->Diagrams()->GetDiagram(0)->Right(), 120.5);
    QCOMPARE(view->Diagrams()->UndoCount(), 1);
    QTest::keyClick(view.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(view->Diagrams()->GetDiagram(0)->Right(), 120.0);

    view->UndoEnabled = false;
    // The shape is selected again after the undo, as the resize works on the selection.
    view->SelectAll();
    QTest::keyClick(view.get(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(view.get(), Qt::Key_Z, Qt::ControlModifier);
    // With undo off, the resize still happens but Ctrl+Z has nothing to take back.
    QCOMPARE(view->Diagrams()->GetDiagram(0)->Bottom(), 120.5);
}

void TestDiagramView::deleteAndInsertFollowTheKeyOptions() {
    Add(*view, 10, 10, 50, 50);
    Click({20, 20});
    // Insert duplicates the selected shape 10 units to the right and down. The copy becomes the
    // selection, so the Delete further down removes the copy and not the original.
    QTest::keyClick(view.get(), Qt::Key_Insert);
    QCOMPARE(view->Diagrams()->Count(), 2);
    COMPARE_RECT(view->Diagrams()->GetDiagram(1)->GetRect(), 20, 20, 60, 60);
    QVERIFY(!view->Diagrams()->GetDiagram(0)->Selected());
    // Clearing this one flag makes Delete do nothing; the other key options stay as they were.
    view->KeyOptions &= ~TDiagramKeyOptions(dkoDeleteEnabled);
    QTest::keyClick(view.get(), Qt::Key_Delete);
    QCOMPARE(view->Diagrams()->Count(), 2);
    view->KeyOptions |= dkoDeleteEnabled;
    QTest::keyClick(view.get(), Qt::Key_Delete);
    QCOMPARE(view->Diagrams()->Count(), 1);
    QTest::keyClick(view.get(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(view->SelectedCount(), 1);
}

void TestDiagramView::keypadZoomStepsAndStopsAtTheFloor() {
    view->setFocus();
    QTest::keyClick(view.get(), Qt::Key_Plus, Qt::KeypadModifier);
    QCOMPARE(view->Zoom(), 1.01);
    // Steps are 0.01, so 110 of them from 1.01 would end below zero; the zoom has to stop at its
    // floor.
    for (int i = 0; i < 110; ++i)
        QTest::keyClick(view.get(), Qt::Key_Minus, Qt::KeypadModifier);
    QCOMPARE(view->Zoom(), TCustomDiagramView::kZoomFloor);
    Add(*view, 10, 10, 50, 50);
    // The conversions still work at the floor.
    QCOMPARE(view->ScreenToVirtual(QPoint(1, 1)), QPoint(100, 100));
}

void TestDiagramView::linkIsPlacedWithTwoClicks() {
    TCustomDiagram* a = Add(*view, 20, 20, 120, 80);
    TCustomDiagram* b = Add(*view, 300, 20, 400, 80);
    view->StartDrawingDiagram(std::make_unique<TCustomDiagramLink>());
    QCOMPARE(view->ViewState(), TDiagramViewState::dvsDrawing);
    Click({50, 50});
    // The first click fixes just the start; the link is still the view's template and not yet
    // among the diagrams.
    QCOMPARE(view->ViewState(), TDiagramViewState::dvsDrawing);
    QCOMPARE(view->Diagrams()->Count(), 2);
    Click({350, 40});
    QCOMPARE(view->ViewState(), TDiagramViewState::dvsNone);
    QVERIFY(!view->Drawing());
    QCOMPARE(view->Diagrams()->Count(), 3);
    auto* link = qobject_cast<TCustomDiagramLink*>(view->Diagrams()->GetDiagram(2));
    QVERIFY(link);
    QCOMPARE(link->StartLink()->Diagram(), a);
    QCOMPARE(link->EndLink()->Diagram(), b);
    // The factor is a share of the shape's width: the link leaves a at its right edge, x 120, and
    // meets b at its left edge, x 300.
    QCOMPARE(link->StartLink()->OffsetXFactor(), 1.0);
    QCOMPARE(link->EndLink()->OffsetXFactor(), 0.0);
    // The rectangle runs from start point to end point and is not put in order, so its bottom of
    // 40 lies above its top of 50.
    COMPARE_RECT(link->GetRect(), 120, 50, 300, 40);
    QVERIFY(link->Selected());
    QCOMPARE(view->Diagrams()->UndoCount(), 1);
}

void TestDiagramView::linkRefusesToEndOnItsStartShape() {
    Add(*view, 20, 20, 120, 80);
    Add(*view, 300, 20, 400, 80);
    view->StartDrawingDiagram(std::make_unique<TCustomDiagramLink>());
    // This point is between the two shapes, where a link has nothing to attach to.
    QTest::mouseMove(view->viewport(), QPoint(200, 50));
    QCOMPARE(view->CurrentCursor(), DiagramCursor::crNo);
    Click({50, 50});
    QTest::mouseMove(view->viewport(), QPoint(60, 60));
    QCOMPARE(view->CurrentCursor(), DiagramCursor::crNo);
    // Refused, but the drawing goes on: the cursor over the other shape still offers a place to
    // end.
    Click({60, 60});
    QCOMPARE(view->Diagrams()->Count(), 2);
    QTest::mouseMove(view->viewport(), QPoint(350, 50));
    QCOMPARE(view->CurrentCursor(), DiagramCursor::crCross);
}

void TestDiagramView::cancelledLinkAddsNothing() {
    Add(*view, 20, 20, 120, 80);
    Add(*view, 300, 20, 400, 80);
    auto link = std::make_unique<TCustomDiagramLink>();
    int asked = 0;
    // Called once the second click has placed the link; setting cancel takes it out again, with no
    // undo step left behind.
    link->OnAfterInsert = [&](TCustomDiagram*, bool& cancel) {
        ++asked;
        cancel = true;
    };
    view->StartDrawingDiagram(std::move(link));
    Click({50, 50});
    Click({350, 50});
    QCOMPARE(asked, 1);
    QCOMPARE(view->Diagrams()->Count(), 2);
    QCOMPARE(view->Diagrams()->UndoCount(), 0);
    QVERIFY(!view->Drawing());
    QCOMPARE(view->ViewState(), TDiagramViewState::dvsNone);
    // The template outlives the cancelled insert with both ends unlinked, so it holds no pointer
    // to a shape.
    auto* templ = qobject_cast<TCustomDiagramLink*>(view->DrawingTemplate());
    QVERIFY(templ);
    QVERIFY(!templ->StartLink()->Diagram());
    QVERIFY(!templ->EndLink()->Diagram());
}

void TestDiagramView::rightClickOpensTheSelectedShapesMenu() {
    QMenu tableMenu, viewMenu;
    tableMenu.addAction(QStringLiteral("Close"));
    viewMenu.addAction(QStringLiteral("Select All"));
    view->PopupMenu = &viewMenu;
    auto table = std::make_unique<TDiagramERTable>();
    table->Add(TFieldItem{QStringLiteral("id"), {}, false, false, false});
    table->SetPopupMenu(&tableMenu);
    table->SetRect(100.0, 100.0, 200.0, 140.0);
    TCustomDiagram* placed = view->Diagrams()->Add(std::move(table));
    Click({150, 110});
    QVERIFY(placed->Selected());

    // Far away from the table on purpose: the menu depends on what is selected, not on what lies
    // under the pointer.
    const QPoint far(450, 400);
    QTest::mousePress(view->viewport(), Qt::RightButton, {}, far);
    // QTest's mouse press sends no context menu event, so it is built and sent by hand. The same
    // event is used again below with nothing selected.
    QContextMenuEvent event(QContextMenuEvent::Mouse, far, view->viewport()->mapToGlobal(far));
    QApplication::sendEvent(view->viewport(), &event);
    QTRY_VERIFY(tableMenu.isVisible());
    QVERIFY(!viewMenu.isVisible());
    // A menu can be shared, so its actions need to learn which shape it was opened for.
    QCOMPARE(PopupComponent(&tableMenu), placed);
    tableMenu.hide();

    view->UnSelectAll();
    QApplication::sendEvent(view->viewport(), &event);
    QTRY_VERIFY(viewMenu.isVisible());
    viewMenu.hide();
}

void TestDiagramView::scrollRangeFollowsTheZoom() {
    view->SetVirtualWidth(6400);
    view->SetVirtualHeight(4800);
    // The scroll bar's width is added so that the viewport itself becomes 451 pixels wide.
    view->resize(451 + view->verticalScrollBar()->sizeHint().width(), 300);
    QTRY_COMPARE(view->viewport()->width(), 451);
    QCOMPARE(view->horizontalScrollBar()->minimum(), 0);
    // 6400 - 451 + 1 = 5950. The extra pixel lets the last viewport column, 450, reach page
    // position 6400 at the end of the range.
    QCOMPARE(view->horizontalScrollBar()->maximum(), 5950);
    QCOMPARE(view->horizontalScrollBar()->pageStep(), 451);
    QCOMPARE(view->horizontalScrollBar()->singleStep(), 1);
    view->horizontalScrollBar()->setValue(5950);
    QCOMPARE(view->ScreenToVirtual(QPoint(450, 0)).x(), 6400);
    view->SetZoom(0.05);
    // At 0.05 the page is 320 pixels wide and fits into 451, so there is nothing to scroll. Pixel
    // 10 then stands for 10 / 0.05 = 200.
    QCOMPARE(view->horizontalScrollBar()->maximum(), 0);
    QTRY_VERIFY(!view->horizontalScrollBar()->isVisible());
    QCOMPARE(view->ScreenToVirtual(QPoint(10, 0)).x(), 200);
}

void TestDiagramView::wheelCollectsHalfNotches() {
    view->SetVirtualHeight(4800);
    view->verticalScrollBar()->setValue(500);
    // The accumulator is static and shared by the views, so it is cleared before and after to keep
    // tests independent.
    TCustomDiagramView::WheelAccumulator() = 0;
    const QPoint at(100, 100);
    const int step = QApplication::wheelScrollLines() * 20;
    // A full notch is 120 and each event brings 60. The first is collected, the second completes a
    // notch and scrolls one step, and the third is collected again, leaving 60.
    const int expected[] = {500, 500 - step, 500 - step};
    for (int i = 0; i < 3; ++i) {
        QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 60), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &wheel);
        QCOMPARE(view->verticalScrollBar()->value(), expected[i]);
    }
    QCOMPARE(TCustomDiagramView::WheelAccumulator(), 60);
    TCustomDiagramView::WheelAccumulator() = 0;
}

void TestDiagramView::middleButtonPans() {
    QPoint cursor(164, 100);
    // Panning asks this function for the pointer, so the test needs no real cursor. It reports 64
    // pixels to the right of the press and none below it.
    view->CursorPosition = [&] { return cursor; };
    QTest::mousePress(view->viewport(), Qt::MiddleButton, {}, QPoint(100, 100));
    QVERIFY(view->Panning());
    QCOMPARE(view->PanningOrigin(), QPoint(100, 100));
    // The scrolling runs on its own while the pointer rests, so the test waits for it. It goes in
    // multiples of 4 and stays level.
    QTRY_VERIFY(view->horizontalScrollBar()->value() >= 8);
    QCOMPARE(view->horizontalScrollBar()->value() % 4, 0);
    QCOMPARE(view->verticalScrollBar()->value(), 0);
    QTest::mouseMove(view->viewport(), QPoint(200, 100));
    QCOMPARE(view->CurrentCursor(), DiagramCursor::crSizeWE);
    // Now the pointer is 10 to the left and 100 below the origin; the larger distance decides the
    // cursor.
    QTest::mouseMove(view->viewport(), QPoint(90, 200));
    QCOMPARE(view->CurrentCursor(), DiagramCursor::crSizeNS);
    QTest::keyClick(view.get(), Qt::Key_Shift);
    QVERIFY(!view->Panning());
    const int stopped = view->horizontalScrollBar()->value();
    // Time for further scrolling, had the key press not ended it.
    QTest::qWait(40);
    QCOMPARE(view->horizontalScrollBar()->value(), stopped);

    QTest::mousePress(view->viewport(), Qt::MiddleButton, {}, QPoint(100, 100));
    QVERIFY(view->Panning());
    // A second middle press ends panning instead of starting it anew.
    QTest::mousePress(view->viewport(), Qt::MiddleButton, {}, QPoint(100, 100));
    QVERIFY(!view->Panning());
}

void TestDiagramView::tableFitsItsContentWhenDrawn() {
    auto table = std::make_unique<TDiagramERTable>();
    table->TableName = QStringLiteral("t");
    table->TableAlias = QStringLiteral("a");
    const QString name = QStringLiteral("a_rather_long_column_name_for_a_small_box");
    table->Add(TFieldItem{QStringLiteral("id"), QString(), true, false, false});
    table->Add(TFieldItem{name, QString(), false, false, false});
    // Too narrow for the long name and too tall for two rows, so the drawing has to correct both
    // sizes.
    table->SetRect(TDiagramRect{100, 100, 120, 300});
    auto* placed = static_cast<TDiagramERTable*>(view->Diagrams()->Add(std::move(table)));
    view->viewport()->repaint();
    // The font is measured at zoom 1, since the expected width is in page units.
    placed->SetZoom(1.0);
    const int text = QFontMetrics(placed->Font()).horizontalAdvance(QLatin1Char(' ') + name);
    QCOMPARE(placed->MinWidth, text + 2 * placed->Offset + 39 + 10);
    // The title and two columns take three rows of 16 plus one closing line, 49 in height. The top
    // left corner does not move.
    COMPARE_RECT(placed->GetRect(), 100, 100, 100 + placed->MinWidth, 100 + 3 * 16 + 1);
}

using TTableChange = std::function<void(TDiagramERTable*)>;

// A change is a function so that the same one can be applied to a table already drawn and to a new
// one. The last two rows change nothing themselves: the table is already unselected and the zoom
// makes the difference.
void TestDiagramView::smallTableShowsEveryChange_data() {
    QTest::addColumn<TTableChange>("change");
    QTest::addColumn<double>("zoom");
    QTest::newRow("row checked") << TTableChange([](TDiagramERTable* t) { t->GetItems(2)->Checked = true; })
                                 << 0.25;
    QTest::newRow("column renamed") << TTableChange([](TDiagramERTable* t) {
        t->GetItems(5)->Field = QStringLiteral("renamed_and_longer");
    }) << 0.25;
    QTest::newRow("key dropped") << TTableChange([](TDiagramERTable* t) { t->GetItems(0)->IsPk = false; })
                                 << 0.25;
    QTest::newRow("table renamed") << TTableChange([](TDiagramERTable* t) {
        t->TableName = QStringLiteral("n");
    }) << 0.25;
    QTest::newRow("type changed") << TTableChange([](TDiagramERTable* t) {
        t->GetItems(7)->DataType = QStringLiteral("TEXT");
    }) << 0.25;
    QTest::newRow("colours") << TTableChange([](TDiagramERTable* t) {
        t->Color = Qt::yellow;
        t->FrameColor = Qt::red;
    }) << 0.25;
    // At zoom 0.25 this is a quarter of a pixel, small enough to be missed by a test for
    // whole-pixel moves.
    QTest::newRow("moved a page unit") << TTableChange([](TDiagramERTable* t) { t->Move(1, 1); }) << 0.25;
    QTest::newRow("selected") << TTableChange([](TDiagramERTable* t) { t->SetSelected(true); }) << 0.25;
    QTest::newRow("zoom 0.2") << TTableChange([](TDiagramERTable* t) { t->SetSelected(false); }) << 0.2;
    QTest::newRow("readable again") << TTableChange([](TDiagramERTable* t) { t->SetSelected(false); }) << 1.0;
}

// A table drawn small shows a change as a table that had it from the start.
void TestDiagramView::smallTableShowsEveryChange() {
    QFETCH(TTableChange, change);
    QFETCH(double, zoom);
    view->SetZoom(0.25);
    TDiagramERTable* table = AddTable(*view, QStringLiteral("orders"), 41, 37);
    // The unchanged table is drawn completely before the change, so anything carried over from
    // that drawing would show up in the comparison.
    Shown(*view);
    Shown(*view);
    change(table);
    view->SetZoom(zoom);
    Shown(*view);
    const QImage changed = Shown(*view);

    TDiagramView fresh;
    fresh.resize(view->size());
    fresh.GridVisible = false;
    fresh.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fresh));
    fresh.SetZoom(zoom);
    // The change is made before the first drawing, so this view has not drawn the old state. Size,
    // grid and zoom match the other view, which an image comparison needs.
    change(AddTable(fresh, QStringLiteral("orders"), 41, 37));
    Shown(fresh);
    QCOMPARE(changed, Shown(fresh));
}

// Tables cut by the window's edges, or whose last row line lies just
// outside it, show the same pixels as when they lie inside.
void TestDiagramView::smallTablesLookTheSameWhereverScrolled() {
    view->GridVisible = true;
    view->SetVirtualSize(QSize(6400, 4800));
    view->SetZoom(0.25);
    // Neighbours in a row are 334 units apart, 83.5 pixels at this zoom, and each top is 3 units
    // lower than the one before. The tables thus start at different fractions of a pixel.
    for (int t = 0; t < 12; ++t)
        AddTable(*view, QStringLiteral("t%1").arg(t), 400 + (t % 4) * 333 + t, 400 + (t / 4) * 301 + 3 * t);
    Shown(*view);
    const QImage whole = Shown(*view);
    for (const QPoint scroll : {QPoint(101, 0), QPoint(0, 97), QPoint(130, 173), QPoint(223, 211)}) {
        view->horizontalScrollBar()->setValue(scroll.x());
        view->verticalScrollBar()->setValue(scroll.y());
        const QImage moved = Shown(*view);
        // The area both pictures share. After scrolling by (130, 173), pixel (0, 0) shows what was
        // at (130, 173), so the shared size is the whole less the scroll offset.
        const QRect common(QPoint(0, 0), whole.size() - QSize(scroll.x(), scroll.y()));
        QCOMPARE(moved.copy(common), whole.copy(common.translated(scroll)));
    }
}

QTEST_MAIN(TestDiagramView)
#include "test_diagramview.moc"
