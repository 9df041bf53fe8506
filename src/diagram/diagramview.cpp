/*
 * Shows a page of shapes in a scrolling, zoomable widget and turns mouse and key input into
 * changes of the shape collection. Event positions are client pixels; ScreenToVirtual turns them
 * into page units before shapes are tested or moved. The mouse handlers share fViewState: a left
 * press picks the state, the moves act on it, and the release finishes the job and returns to
 * dvsNone unless a template is being drawn. Edits that can be undone call Snapshot on the
 * collection before they change it. Diagrams are stored as JSON, and loading builds every shape
 * before it clears the view.
 */
#include "diagramview.h"

#include "diagram/diagramcanvas.h"
#include "lib/gettext.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSaveFile>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>
#include <cstdlib>

namespace {
// One wheel notch scrolls this many pixels per desktop scroll line.
constexpr int kWheelLinePixels = 20;
// Radius of the panning marker and the dead zone of the panning cursor.
constexpr int kPanningRadius = 16;
} // namespace

TCustomDiagramView::TCustomDiagramView(QWidget* parent)
    : QAbstractScrollArea(parent), fDiagrams(std::make_unique<TDiagrams>(this)) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The initialiser of the static runs once per process, so a second view does not register the
    // classes again.
    static const bool registered = [] {
        RegisterDiagramClass<TDiagramRectangle>();
        RegisterDiagramClass<TDiagramLine>();
        return true;
    }();
    Q_UNUSED(registered);
    // With this attribute Qt does not clear the viewport before painting, so PaintView has to fill
    // every pixel of it.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves would arrive only while a button is held, and the cursor could not
    // change over selection markers or with a drawing template.
    viewport()->setMouseTracking(true);
    horizontalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setSingleStep(1);
    // Panning reads the pointer through this function on each tick, since no move event comes
    // while the mouse is still.
    CursorPosition = [this] { return viewport()->mapFromGlobal(QCursor::pos()); };
    fPanningTimer.setInterval(10);
    connect(&fPanningTimer, &QTimer::timeout, this, &TCustomDiagramView::PanningTick);
    Reset();
}

TCustomDiagramView::~TCustomDiagramView() {
    fTemplate.reset();
    fDiagrams.reset();
}

// One accumulator serves all views of the process. It holds the wheel travel that has not scrolled
// anything yet.
int& TCustomDiagramView::WheelAccumulator() {
    static int accumulator = 0;
    return accumulator;
}

// ---- page size and zoom -----------------------------------------------------

QSize TCustomDiagramView::GetVirtualSize() const {
    // Width and height fall back separately: a stored size of 0 by 500 with fVirtualWidth at 800
    // gives 800 by 500.
    QSize size = fDiagrams->VirtualSize();
    if (size.width() == 0) size.setWidth(fVirtualWidth);
    if (size.height() == 0) size.setHeight(fVirtualHeight);
    return size;
}

void TCustomDiagramView::SetVirtualSize(QSize size) {
    if (size != GetVirtualSize()) {
        fDiagrams->SetVirtualSize(size);
        UpdateScrollRanges();
        viewport()->update();
    }
    SetModified(true);
}

void TCustomDiagramView::SetVirtualWidth(int value) {
    if (value == fVirtualWidth) return;
    fVirtualWidth = value;
    SetVirtualSize(QSize(value, GetVirtualSize().height()));
}

void TCustomDiagramView::SetVirtualHeight(int value) {
    if (value == fVirtualHeight) return;
    fVirtualHeight = value;
    SetVirtualSize(QSize(GetVirtualSize().width(), value));
}

void TCustomDiagramView::SetZoom(double value) {
    // The lower bound is the larger of fZoomMin and kZoomFloor, and it is tested first, so it wins
    // for values at or below it even when fZoomMax is smaller. A maximum of 0 or less means none.
    // With bounds of 0.5 and 4, a value of 0.2 gives 0.5 and 9 gives 4.
    const double least = std::max(fZoomMin, kZoomFloor);
    if (value <= least)
        fZoom = least;
    else
        fZoom = value > fZoomMax && fZoomMax > 0 ? fZoomMax : value;
    UpdateScrollRanges();
    viewport()->update();
    // Sent on every call, also when the zoom did not change.
    emit ZoomChanged();
}

// Returns the view to zoom 1 and the top left corner and ends whatever the mouse was doing.
// Shapes, snapshots and page size stay. The zoom is set directly, so ZoomChanged is not emitted.
void TCustomDiagramView::Reset() {
    fRubberBand = {};
    fViewState = TDiagramViewState::dvsNone;
    fZoom = 1.0;
    fGrabOffset = {};
    fAnchor = nullptr;
    fDrawing = false;
    StopPanning();
    fTemplate.reset();
    UpdateScrollRanges();
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

void TCustomDiagramView::Clear() {
    // Reset comes first because it drops the anchor, which may point at a shape that the next line
    // frees.
    Reset();
    fDiagrams->Clear();
    viewport()->update();
}

void TCustomDiagramView::UpdateScrollRanges() {
    const QSize size = GetVirtualSize();
    const int w = RoundInt(size.width() * fZoom);
    const int h = RoundInt(size.height() * fZoom);
    const int cw = viewport()->width();
    const int ch = viewport()->height();
    // A range 0..W with a page of cw pixels: the position goes up to W + 1 − cw.
    QScrollBar* hbar = horizontalScrollBar();
    hbar->setPageStep(std::max(cw, 1));
    // The extra 1 matches PaintView, which paints the page one pixel wider than its scaled width.
    // For a page of 1000 pixels in a viewport of 300, the last position is 701 and shows pixels
    // 701 to 1000. setRange also pulls the current position back into the new range.
    hbar->setRange(0, cw < w ? w + 1 - cw : 0);
    QScrollBar* vbar = verticalScrollBar();
    vbar->setPageStep(std::max(ch, 1));
    vbar->setRange(0, ch < h ? h + 1 - ch : 0);
}

void TCustomDiagramView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollRanges();
}

void TCustomDiagramView::scrollContentsBy(int, int) {
    // The whole viewport is repainted instead of shifting its pixels, because the rubber band and
    // the panning marker are drawn in client coordinates and must not travel with the page.
    viewport()->update();
}

// ---- coordinates ------------------------------------------------------------

int TCustomDiagramView::HorzPosition() const {
    return horizontalScrollBar()->maximum() > 0 ? horizontalScrollBar()->value() : 0;
}

int TCustomDiagramView::VertPosition() const {
    return verticalScrollBar()->maximum() > 0 ? verticalScrollBar()->value() : 0;
}

QPoint TCustomDiagramView::ScreenToVirtual(QPoint client) const {
    // Client x 50 at scroll position 30 and zoom 2 is page x 40. Halves round to the even number,
    // so at zoom 2 the scaled positions 79, 80 and 81 all give 40. fZoom must not be 0 here.
    return {RoundInt((client.x() + HorzPosition()) / fZoom), RoundInt((client.y() + VertPosition()) / fZoom)};
}

TDiagramRect TCustomDiagramView::ScreenToVirtual(const TDiagramRect& client) const {
    // Normalising first makes a rectangle dragged up or to the left come out with its smaller
    // edges in Left and Top.
    const TDiagramRect r = client.Normalized();
    const QPoint a = ScreenToVirtual(QPoint(r.Left, r.Top));
    const QPoint b = ScreenToVirtual(QPoint(r.Right, r.Bottom));
    return {a.x(), a.y(), b.x(), b.y()};
}

TDiagramRect TCustomDiagramView::VirtualToScreen(const TDiagramRect& page) const {
    const TDiagramRect r = page.Normalized();
    const int sx = HorzPosition(), sy = VertPosition();
    return {RoundInt(r.Left * fZoom - sx), RoundInt(r.Top * fZoom - sy), RoundInt(r.Right * fZoom - sx),
            RoundInt(r.Bottom * fZoom - sy)};
}

QPoint TCustomDiagramView::VirtualToScreen(QPoint page) const {
    return {RoundInt(page.x() * fZoom), RoundInt(page.y() * fZoom)};
}

// ---- geometry helpers -------------------------------------------------------

int TCustomDiagramView::SnapX(double v) const {
    // Rounds to the nearest grid multiple, with ties going to the even multiple: on a grid of 8,
    // 13 gives 16, 12 gives 16 and 4 gives 0. With a grid width of 0 or less the value is only
    // rounded to a whole unit.
    return GridWidth > 0 ? RoundInt(v / GridWidth) * GridWidth : RoundInt(v);
}

int TCustomDiagramView::SnapY(double v) const {
    return GridHeight > 0 ? RoundInt(v / GridHeight) * GridHeight : RoundInt(v);
}

bool TCustomDiagramView::RestraintArea(double& x0, double& y0, double& x1, double& y1) const {
    const QSize size = GetVirtualSize();
    // The default branch leaves the outputs unset, so a caller may read them only after a result
    // of true.
    switch (Restraints) {
    case TDiagramRestraints::drVirtual:
        x0 = 0, y0 = 0, x1 = size.width(), y1 = size.height();
        return true;
    case TDiagramRestraints::drMargin:
        x0 = kLeftMargin, y0 = kTopMargin;
        x1 = size.width() - kRightMargin, y1 = size.height() - kBottomMargin;
        return true;
    default:
        return false;
    }
}

void TCustomDiagramView::RestrainRect(double& l, double& t, double& r, double& b) const {
    double x0, y0, x1, y1;
    if (!RestraintArea(x0, y0, x1, y1)) return;
    // The rectangle is moved, not cut: its size is kept, so −5 to 15 in an area from 0 to 100
    // becomes 0 to 20.
    const double d = std::abs(r - l), h = std::abs(b - t);
    if (l < x0) l = x0, r = x0 + d;
    if (t < y0) t = y0, b = y0 + h;
    // For a rectangle that is not inverted, the two steps above already bring r and b to at least
    // x0 and y0; these tests are for one whose right or bottom edge lies before its left or top.
    if (r < x0) r = x0, l = x0 + d;
    if (b < y0) b = y0, t = y0 + h;
    // The far edges are corrected after the near ones, so a rectangle larger than the area ends
    // flush with the right and bottom edges and sticks out at the left and top.
    if (r > x1) r = x1, l = x1 - d;
    if (b > y1) b = y1, t = y1 - h;
    if (l > x1) l = x1, r = x1 - d;
    if (t > y1) t = y1, b = y1 - h;
}

void TCustomDiagramView::RestrainPoint(double& x, double& y) const {
    double x0, y0, x1, y1;
    if (!RestraintArea(x0, y0, x1, y1)) return;
    if (x < x0) x = x0;
    if (x > x1) x = x1;
    if (y < y0) y = y0;
    if (y > y1) y = y1;
}

// Trims one shared delta against the box around all selected shapes, so a group stops as a whole
// at the edge and keeps its inner distances. With an area from 0 to 100, a leftmost edge at 5 and
// dx −8 give dx −5; a rightmost edge at 95 and dx 8 give 5.
void TCustomDiagramView::RestrainDelta(double& dx, double& dy) const {
    double x0, y0, x1, y1;
    if (!RestraintArea(x0, y0, x1, y1)) return;
    double minLeft = 4294967295.0, minTop = 4294967295.0, maxRight = 0, maxBottom = 0;
    for (int i = 0; i < fDiagrams->Count(); ++i) {
        const TCustomDiagram* d = fDiagrams->GetDiagram(i);
        if (!d->Selected()) continue;
        minLeft = std::min(minLeft, std::min(d->Left(), d->Right()) + dx);
        minTop = std::min(minTop, std::min(d->Top(), d->Bottom()) + dy);
        maxRight = std::max(maxRight, std::max(d->Left(), d->Right()) + dx);
        maxBottom = std::max(maxBottom, std::max(d->Top(), d->Bottom()) + dy);
    }
    if (minLeft < x0) dx += x0 - minLeft;
    if (minTop < y0) dy += y0 - minTop;
    if (maxRight > x1) dx = x1 - (maxRight - dx);
    if (maxBottom > y1) dy = y1 - (maxBottom - dy);
}

// Reports how far the bar really moved, since setValue stops at the end of the range: from 695
// with a maximum of 701, a delta of 10 gives 6. The rubber band relies on this to stay on its page
// position.
int TCustomDiagramView::ScrollHorz(int delta) {
    if (viewport()->width() >= GetVirtualSize().width()) return 0;
    QScrollBar* bar = horizontalScrollBar();
    const int before = bar->value();
    bar->setValue(before + delta);
    const int moved = bar->value() - before;
    if (moved != 0) viewport()->update();
    return moved;
}

int TCustomDiagramView::ScrollVert(int delta) {
    if (viewport()->height() >= GetVirtualSize().height()) return 0;
    QScrollBar* bar = verticalScrollBar();
    const int before = bar->value();
    bar->setValue(before + delta);
    const int moved = bar->value() - before;
    if (moved != 0) viewport()->update();
    return moved;
}

// ---- painting -----------------------------------------------------------------

void TCustomDiagramView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    PaintView(painter);
}

void TCustomDiagramView::PaintView(QPainter& painter) {
    const QRect client = viewport()->rect();
    painter.fillRect(client, NonClientBkgndColor);
    const int sx = HorzPosition(), sy = VertPosition();
    const QSize size = GetVirtualSize();
    const int pageRight = RoundInt(size.width() * fZoom) + 1;
    const int pageBottom = RoundInt(size.height() * fZoom) + 1;
    painter.save();
    // From here to restore, coordinates count from the page's corner in scaled pixels, so drawing
    // code need not know the scroll position.
    painter.translate(-sx, -sy);
    painter.fillRect(QRect(0, 0, pageRight, pageBottom), Color);
    TDiagramCanvas device(painter, 1.0);
    if (GridVisible && GridWidth > 0 && GridHeight > 0) {
        painter.setPen(QPen(GridColor, 0, GridPenStyle));
        // Only the lines inside the visible part of the page.
        const int firstI = std::max(0, static_cast<int>(sx / (GridWidth * fZoom)));
        // One line more than fits is allowed for, and the page width caps it. At zoom 2 with a
        // grid of 10, scroll position 45 and a viewport of 100, firstI is 2 and lastI is 8, so
        // only seven lines of a large page are drawn.
        const int lastI = std::min(size.width() / GridWidth,
                                   static_cast<int>((sx + client.width()) / (GridWidth * fZoom)) + 1);
        for (int i = firstI; i <= lastI; ++i) {
            const int x = RoundInt(i * GridWidth * fZoom);
            device.DeviceLine(x, 0, x, pageBottom);
        }
        const int firstJ = std::max(0, static_cast<int>(sy / (GridHeight * fZoom)));
        const int lastJ = std::min(size.height() / GridHeight,
                                   static_cast<int>((sy + client.height()) / (GridHeight * fZoom)) + 1);
        for (int j = firstJ; j <= lastJ; ++j) {
            const int y = RoundInt(j * GridHeight * fZoom);
            device.DeviceLine(0, y, pageRight, y);
        }
    }
    if (MarginVisible) {
        painter.setPen(QPen(MarginColor, 0));
        const int l = RoundInt(kLeftMargin * fZoom), t = RoundInt(kTopMargin * fZoom);
        // pageRight holds the extra pixel of the page fill; the 1 taken off here puts the line at
        // the margin's distance from the scaled page width.
        const int r = pageRight - RoundInt(kRightMargin * fZoom) - 1;
        const int b = pageBottom - RoundInt(kBottomMargin * fZoom) - 1;
        device.DeviceLine(l, t, l, b);
        device.DeviceLine(r, t, r, b);
        device.DeviceLine(l, t, r, t);
        device.DeviceLine(l, b, r, b);
    }
    // List order is painting order: later shapes cover earlier ones, which is why the hit test for
    // a new selection in LeftPress runs from the end.
    for (int i = 0; i < fDiagrams->Count(); ++i)
        fDiagrams->GetDiagram(i)->DrawDiagram(painter, fZoom);
    painter.restore();
    if (fPanning) {
        painter.setPen(QPen(Qt::gray, 0));
        painter.setBrush(Qt::white);
        painter.drawEllipse(fPanningOrigin, kPanningRadius, kPanningRadius);
        painter.setBrush(QColor(0xC0, 0xC0, 0xC0));
        painter.drawEllipse(fPanningOrigin, kPanningRadius - 12, kPanningRadius - 12);
        painter.setPen(QPen(Qt::black, 0));
    }
    if (fViewState == TDiagramViewState::dvsRubberBanding) {
        const TDiagramRect r = fRubberBand.Normalized();
        if (r.Width() > 0 || r.Height() > 0) {
            painter.setPen(QPen(Qt::green, 0, Qt::DotLine));
            painter.setBrush(Qt::NoBrush);
            // QPainter outlines a QRect one pixel wider and higher than its size, hence the 1
            // taken off; the lower bound of 0 covers a band that extends along one axis only.
            painter.drawRect(QRect(r.Left, r.Top, std::max(r.Width() - 1, 0), std::max(r.Height() - 1, 0)));
        }
    }
}

// ---- templates and commands -------------------------------------------------

void TCustomDiagramView::StartDrawingDiagram(std::unique_ptr<TCustomDiagram> diagram) {
    // A null template ends drawing. Otherwise the view owns the template, and each left press asks
    // it to insert a shape.
    fTemplate = std::move(diagram);
    fDrawing = fTemplate != nullptr;
    fViewState = fDrawing ? TDiagramViewState::dvsDrawing : TDiagramViewState::dvsNone;
    ShowCursor(fDrawing ? DiagramCursor::crCross : DiagramCursor::crDefault);
}

void TCustomDiagramView::InsertDiagram(std::unique_ptr<TCustomDiagram> diagram, int x, int y) {
    fTemplate = std::move(diagram);
    if (!fTemplate) return;
    fTemplate->InsertAt(ScreenToVirtual(QPoint(x, y)), this);
    fViewState = TDiagramViewState::dvsNone;
    fHitCode = THitCode::htNone;
}

void TCustomDiagramView::UnSelectAll() {
    for (int i = 0; i < fDiagrams->Count(); ++i)
        fDiagrams->GetDiagram(i)->SetSelected(false);
    viewport()->update();
}

void TCustomDiagramView::SelectAll() {
    for (int i = 0; i < fDiagrams->Count(); ++i)
        fDiagrams->GetDiagram(i)->SetSelected(true);
    viewport()->update();
}

void TCustomDiagramView::DeleteAllSelected() {
    fDiagrams->Snapshot();
    fDiagrams->RemoveAllSelected();
    viewport()->update();
}

void TCustomDiagramView::Cut() {
    fDiagrams->Snapshot();
    fDiagrams->CopySelected();
    DeleteAllSelected();
}

void TCustomDiagramView::Copy() {
    fDiagrams->Snapshot();
    fDiagrams->CopySelected();
}

void TCustomDiagramView::Paste() {
    fDiagrams->Snapshot();
    UnSelectAll();
    fDiagrams->Paste();
    viewport()->update();
}

void TCustomDiagramView::Duplicate() {
    if (SelectedCount() != 1) return;
    fDiagrams->Snapshot();
    TCustomDiagram* source = GetSelectedDiagram();
    // The list may reallocate when the clone is added, but it holds pointers, so source still
    // points to the same shape afterwards.
    fDiagrams->Duplicate(source);
    source->SetSelected(false);
    viewport()->update();
}

void TCustomDiagramView::Undo() {
    fDiagrams->Undo();
    viewport()->update();
}

void TCustomDiagramView::Group() {
    fDiagrams->Snapshot();
    fDiagrams->Group();
    viewport()->update();
}

void TCustomDiagramView::UnGroup() {
    fDiagrams->Snapshot();
    fDiagrams->UnGroup();
    viewport()->update();
}

void TCustomDiagramView::Lock() {
    fDiagrams->Lock();
    viewport()->update();
}

void TCustomDiagramView::UnLock() {
    fDiagrams->UnLock();
    viewport()->update();
}

void TCustomDiagramView::Up() {
    if (SelectedCount() == 1) fDiagrams->Up(GetSelectedDiagram());
    viewport()->update();
}

void TCustomDiagramView::Down() {
    if (SelectedCount() == 1) fDiagrams->Down(GetSelectedDiagram());
    viewport()->update();
}

void TCustomDiagramView::GoTop() {
    if (SelectedCount() == 1) fDiagrams->BringToFront(GetSelectedDiagram());
    viewport()->update();
}

void TCustomDiagramView::GoBottom() {
    if (SelectedCount() == 1) fDiagrams->SentToBack(GetSelectedDiagram());
    viewport()->update();
}

TCustomDiagram* TCustomDiagramView::GetSelectedDiagram() const {
    // Walks from the top, so with several selected shapes the uppermost is returned. Callers that
    // have checked for a SelectedCount of 1 use the result without a null test.
    for (int i = fDiagrams->Count() - 1; i >= 0; --i)
        if (fDiagrams->GetDiagram(i)->Selected()) return fDiagrams->GetDiagram(i);
    return nullptr;
}

void TCustomDiagramView::ShowCursor(Qt::CursorShape shape) {
    viewport()->setCursor(shape);
}

Qt::CursorShape TCustomDiagramView::CurrentCursor() const {
    return viewport()->cursor().shape();
}

// Finished moves, from a mouse release or an arrow key, set their rectangle through this method;
// the steps during a drag call SetRect or MoveRect directly.
void TCustomDiagramView::ApplyDiagramRect(TCustomDiagram* diagram, const TDiagramRect& rect) {
    diagram->SetRect(rect);
}

// ---- mouse ------------------------------------------------------------------

QPoint TCustomDiagramView::GrabOffset(QPoint s, const TCustomDiagram* diagram) const {
    // The distance in client pixels from the shape's corner to the press; mouseMoveEvent divides
    // it by the zoom to keep the grabbed point under the pointer. A Left of 100 at zoom 2 and
    // scroll position 50 puts the corner at 150, so a press at 170 gives 20, or 10 page units.
    const TDiagramRect r = diagram->GetRect();
    const QPoint corner(RoundInt(r.Left * fZoom - HorzPosition()), RoundInt(r.Top * fZoom - VertPosition()));
    return s - corner;
}

void TCustomDiagramView::mousePressEvent(QMouseEvent* event) {
    const QPoint s = event->position().toPoint();
    switch (event->button()) {
    case Qt::LeftButton:
        LeftPress(s, event->modifiers().testFlag(Qt::ControlModifier));
        break;
    case Qt::RightButton:
        RightPress(s);
        break;
    case Qt::MiddleButton:
        MiddlePress(s);
        break;
    default:
        break;
    }
    event->accept();
}

void TCustomDiagramView::LeftPress(QPoint s, bool ctrl) {
    StopPanning();
    QPoint p = ScreenToVirtual(s);
    setFocus(Qt::MouseFocusReason);
    if (fViewState != TDiagramViewState::dvsDrawing) {
        fViewState = TDiagramViewState::dvsNone;
        fHitCode = THitCode::htNone;
    }
    fAnchor = nullptr;

    // A press on one shape of a multi-selection moves them all.
    if (SelectedCount() > 1 && !ctrl && fViewState == TDiagramViewState::dvsNone) {
        // The loop has no break, so the uppermost selected shape under the pointer becomes the
        // anchor. The others follow its movement.
        for (int i = 0; i < fDiagrams->Count(); ++i) {
            TCustomDiagram* d = fDiagrams->GetDiagram(i);
            if (d->Selected() && d->GetHitResult(p) == THitCode::htBody) {
                fViewState = TDiagramViewState::dvsMoving;
                fAnchor = d;
                fGrabOffset = GrabOffset(s, d);
            }
        }
        if (fViewState == TDiagramViewState::dvsMoving) {
            ShowCursor(fAnchor->GetHitCursor(THitCode::htBody));
            // Taken before the first move, so Undo returns to the positions before the drag.
            fDiagrams->Snapshot();
        }
    }

    if (fViewState == TDiagramViewState::dvsDrawing && fTemplate) {
        if (SnapToGrid) p = QPoint(SnapX(p.x()), SnapY(p.y()));
        // Drawing ends only when the template accepts the place and InsertAt then returns false. A
        // refused place or a result of true keeps the template ready for the next press.
        if (fTemplate->CanInsertAt(p, this) && !fTemplate->InsertAt(p, this)) {
            fViewState = TDiagramViewState::dvsNone;
            fHitCode = THitCode::htNone;
            fDrawing = false;
            return;
        }
    }

    if (fViewState == TDiagramViewState::dvsNone) {
        if (!ctrl) UnSelectAll();
        TCustomDiagram* hit = nullptr;
        THitCode h = THitCode::htNone;
        for (int i = fDiagrams->Count() - 1; i >= 0; --i) {
            TCustomDiagram* d = fDiagrams->GetDiagram(i);
            h = d->GetHitResult(p);
            if (h != THitCode::htNone) {
                hit = d;
                break;
            }
        }
        if (hit) {
            if (!ctrl) {
                UnSelectAll();
                hit->SetSelected(true);
                // ShapeClick may lead to code that frees the shape. The QPointer turns null when
                // that happens, and hit must not be used after it.
                QPointer<TCustomDiagram> guard(hit);
                hit->ShapeClick(p);
                if (!guard) hit = nullptr;
            } else {
                hit->SetSelected(!hit->Selected());
            }
        }
        if (hit && !ctrl) {
            if (h == THitCode::htBody) {
                ShowCursor(hit->GetHitCursor(THitCode::htBody));
                fViewState = TDiagramViewState::dvsMoving;
                fGrabOffset = GrabOffset(s, hit);
                // Only hit was selected before ShapeClick, so a higher count means that the click
                // selected more shapes, for example a whole group. The anchor makes the drag move
                // all of them.
                if (SelectedCount() > 1) fAnchor = hit;
            } else {
                fViewState = TDiagramViewState::dvsResizing;
                fHitCode = h;
            }
            fDiagrams->Snapshot();
        }
        // A Ctrl press on empty space keeps the selection, so with shapes still selected no rubber
        // band starts.
        if (fDiagrams->Count() > 0 && fViewState == TDiagramViewState::dvsNone && SelectedCount() == 0) {
            fRubberBand = {s.x(), s.y(), s.x(), s.y()};
            fViewState = TDiagramViewState::dvsRubberBanding;
        }
    }

    if (fViewState != TDiagramViewState::dvsNone) {
        if (fViewState == TDiagramViewState::dvsLink) fViewState = TDiagramViewState::dvsNone;
        viewport()->update();
    }
}

void TCustomDiagramView::RightPress(QPoint s) {
    StopPanning();
    const QPoint p = ScreenToVirtual(s);
    // Each unselected shape under the pointer takes over the selection in turn, so the uppermost
    // one ends up selected alone. If all shapes hit are already selected, the selection stays as
    // it is.
    for (int i = 0; i < fDiagrams->Count(); ++i) {
        TCustomDiagram* d = fDiagrams->GetDiagram(i);
        if (d->GetHitResult(p) == THitCode::htBody && !d->Selected()) {
            UnSelectAll();
            d->SetSelected(true);
        }
    }
    viewport()->update();
    fViewState = TDiagramViewState::dvsNone;
    fDrawing = false;
}

void TCustomDiagramView::MiddlePress(QPoint s) {
    if (fPanning) {
        StopPanning();
    } else if (horizontalScrollBar()->maximum() > 0 || verticalScrollBar()->maximum() > 0) {
        fPanningOrigin = s;
        fPanning = true;
        fPanningTimer.start();
    }
    viewport()->update();
}

void TCustomDiagramView::StopPanning() {
    if (!fPanning) return;
    fPanning = false;
    fPanningTimer.stop();
    viewport()->update();
}

void TCustomDiagramView::PanningTick() {
    // The speed grows with the distance from the origin. Integer division drops the remainder: up
    // to 15 pixels away nothing moves, and 40 pixels away scrolls 2 pixels per tick.
    const QPoint c = CursorPosition();
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + (c.x() - fPanningOrigin.x()) / 16);
    verticalScrollBar()->setValue(verticalScrollBar()->value() + (c.y() - fPanningOrigin.y()) / 16);
    viewport()->update();
}

QPoint TCustomDiagramView::DragAutoScroll(QPoint s) {
    int dx = 0, dy = 0;
    const int cw = viewport()->width(), ch = viewport()->height();
    if (s.x() > cw)
        dx = ScrollHorz(10);
    else if (s.x() < 0)
        dx = ScrollHorz(-10);
    if (s.y() > ch)
        dy = ScrollVert(10);
    else if (s.y() < 0)
        dy = ScrollVert(-10);
    return {dx, dy};
}

void TCustomDiagramView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint s = event->position().toPoint();
    QPoint p = ScreenToVirtual(s);
    switch (fViewState) {
    case TDiagramViewState::dvsDrawing:
        if (fTemplate) ShowCursor(fTemplate->GetDrawCursor(p, this));
        break;
    case TDiagramViewState::dvsMoving: {
        const double gx = RoundInt(fGrabOffset.x() / fZoom), gy = RoundInt(fGrabOffset.y() / fZoom);
        double cx = p.x() - gx, cy = p.y() - gy;
        if (SnapToGrid) {
            cx = SnapX(std::trunc(cx));
            cy = SnapY(std::trunc(cy));
        }
        if (fAnchor) {
            // The delta is measured from where the anchor stands now, not from the last event, so
            // a step that was trimmed or snapped is made up for later.
            double dx = cx - fAnchor->Left(), dy = cy - fAnchor->Top();
            RestrainDelta(dx, dy);
            TCustomDiagram* anchor = fAnchor;
            if (anchor->CanMoveShape())
                anchor->SetRect(anchor->Left() + dx, anchor->Top() + dy, anchor->Right() + dx,
                                anchor->Bottom() + dy);
            for (int i = 0; i < fDiagrams->Count(); ++i) {
                TCustomDiagram* d = fDiagrams->GetDiagram(i);
                // The anchor has had its step already, and moving it again would double it.
                if (d != anchor && d->Selected() && d->CanMoveShape()) d->MoveRect(dx, dy);
            }
        } else if (TCustomDiagram* d = GetSelectedDiagram()) {
            const double w = d->Right() - d->Left(), h = d->Bottom() - d->Top();
            double l = cx, t = cy, r = cx + w, b = cy + h;
            RestrainRect(l, t, r, b);
            if (d->CanMoveShape()) d->SetRect(l, t, r, b);
        }
        DragAutoScroll(s);
        viewport()->update();
        break;
    }
    case TDiagramViewState::dvsResizing: {
        if (SnapToGrid) p = QPoint(SnapX(p.x()), SnapY(p.y()));
        TCustomDiagram* d = GetSelectedDiagram();
        if (d && d->CanResizeShape()) d->ResizeByHitCode(fHitCode, p.x(), p.y());
        DragAutoScroll(s);
        viewport()->update();
        break;
    }
    case TDiagramViewState::dvsRubberBanding: {
        const QPoint scrolled = DragAutoScroll(s);
        // The band is kept in client pixels, so its starting corner has to travel against the
        // scroll to stay on the same page position: after 10 pixels to the right, a start at 100
        // becomes 90. The other corner then follows the pointer.
        fRubberBand = fRubberBand.Offset(-scrolled.x(), -scrolled.y());
        fRubberBand.Right = s.x();
        fRubberBand.Bottom = s.y();
        viewport()->update();
        break;
    }
    default:
        UpdateCursor(s);
        break;
    }
}

void TCustomDiagramView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    switch (fViewState) {
    case TDiagramViewState::dvsMoving:
        for (int i = 0; i < fDiagrams->Count(); ++i) {
            TCustomDiagram* d = fDiagrams->GetDiagram(i);
            if (!d->Selected()) continue;
            TDiagramRect r = d->GetRect();
            if (SnapToGrid) {
                // The size is read before snapping and put back after it, so snapping does not
                // change it: on a grid of 10, 13 to 43 becomes 10 to 40.
                const int w = r.Width(), h = r.Height();
                r.Left = SnapX(r.Left);
                r.Top = SnapY(r.Top);
                r.Right = r.Left + w;
                r.Bottom = r.Top + h;
            }
            ApplyDiagramRect(d, r);
        }
        SetModified(true);
        break;
    case TDiagramViewState::dvsResizing:
        if (SnapToGrid) {
            for (int i = 0; i < fDiagrams->Count(); ++i) {
                TCustomDiagram* d = fDiagrams->GetDiagram(i);
                if (!d->Selected()) continue;
                TDiagramRect r = d->GetRect();
                // Only the edges that belong to the dragged marker take their snapped value; the
                // opposite edges keep theirs even when they are off the grid.
                const TDiagramRect snapped{SnapX(r.Left), SnapY(r.Top), SnapX(r.Right), SnapY(r.Bottom)};
                const THitCode h = fHitCode;
                if (h == THitCode::htTopLeft || h == THitCode::htBottomLeft || h == THitCode::htLeftMiddle)
                    r.Left = snapped.Left;
                if (h == THitCode::htTopLeft || h == THitCode::htTopMiddle || h == THitCode::htTopRight)
                    r.Top = snapped.Top;
                if (h == THitCode::htTopRight || h == THitCode::htBottomRight || h == THitCode::htRightMiddle)
                    r.Right = snapped.Right;
                if (h == THitCode::htBottomLeft || h == THitCode::htBottomMiddle ||
                    h == THitCode::htBottomRight)
                    r.Bottom = snapped.Bottom;
                d->SetRect(r);
            }
        }
        SetModified(true);
        break;
    case TDiagramViewState::dvsRubberBanding: {
        for (int i = 0; i < fDiagrams->Count(); ++i)
            fDiagrams->GetDiagram(i)->SetSelected(false);
        TDiagramRect r = ScreenToVirtual(fRubberBand);
        // A click without a drag leaves a band without area, which under the half-open test
        // contains no point. Widening it by 1 on each side gives 49 to 51 for a click at 50.
        if (r.Left == r.Right && r.Top == r.Bottom) r = r.Inflated(1, 1);
        for (int i = 0; i < fDiagrams->Count(); ++i)
            if (fDiagrams->GetDiagram(i)->BodyInRect(r)) fDiagrams->GetDiagram(i)->SetSelected(true);
        break;
    }
    default:
        break;
    }
    viewport()->update();
    // Drawing mode outlasts the release, so one template can be placed several times.
    if (fViewState != TDiagramViewState::dvsDrawing) {
        fDrawing = false;
        fViewState = TDiagramViewState::dvsNone;
    }
    fHitCode = THitCode::htNone;
    UpdateCursor(event->position().toPoint());
}

void TCustomDiagramView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && SelectedCount() == 1) {
        const QPoint p = ScreenToVirtual(event->position().toPoint());
        TCustomDiagram* d = GetSelectedDiagram();
        if (d->GetHitResult(p) != THitCode::htNone && d->OnDblClick) {
            d->OnDblClick(d);
            return;
        }
    }
    // Otherwise the second click is a press like the first.
    mousePressEvent(event);
}

Qt::CursorShape TCustomDiagramView::PanningCursor(QPoint s) const {
    using namespace DiagramCursor;
    // Outside the radius on both axes gives a diagonal: right and below is the NWSE cursor, right
    // and above the NESW one, as y grows downwards. The vertical cursor is also the answer inside
    // the radius.
    const QPoint o = fPanningOrigin;
    if (s.x() > o.x() + kPanningRadius) {
        if (s.y() > o.y() + kPanningRadius) return crSizeNWSE;
        if (s.y() < o.y() - kPanningRadius) return crSizeNESW;
        return crSizeWE;
    }
    if (s.x() < o.x() - kPanningRadius) {
        if (s.y() > o.y() + kPanningRadius) return crSizeNESW;
        if (s.y() < o.y() - kPanningRadius) return crSizeNWSE;
        return crSizeWE;
    }
    return crSizeNS;
}

void TCustomDiagramView::UpdateCursor(QPoint s) {
    if (fPanning) {
        ShowCursor(PanningCursor(s));
        return;
    }
    if (fViewState == TDiagramViewState::dvsDrawing) {
        if (fTemplate) ShowCursor(fTemplate->GetDrawCursor(ScreenToVirtual(s), this));
        return;
    }
    const QPoint p = ScreenToVirtual(s);
    for (int i = fDiagrams->Count() - 1; i >= 0; --i) {
        const TCustomDiagram* d = fDiagrams->GetDiagram(i);
        if (!d->Selected()) continue;
        const THitCode h = d->GetHitResult(p);
        if (IsMarker(h)) {
            ShowCursor(d->GetHitCursor(h));
            return;
        }
    }
    ShowCursor(DiagramCursor::crDefault);
}

void TCustomDiagramView::wheelEvent(QWheelEvent* event) {
    // Qt counts 120 units per wheel notch, and fine wheels send less at a time. Two events of 60
    // give 0 notches, then 1, because the sum is kept between events. At 3 lines per notch, one
    // notch scrolls 60 pixels, and a positive delta scrolls towards the top.
    int& accumulator = WheelAccumulator();
    accumulator += event->angleDelta().y();
    const int notches = accumulator / 120;
    if (verticalScrollBar()->maximum() != 0) {
        QScrollBar* bar = verticalScrollBar();
        bar->setValue(bar->value() - notches * QApplication::wheelScrollLines() * kWheelLinePixels);
        accumulator -= notches * 120;
        viewport()->update();
    }
    event->accept();
}

void TCustomDiagramView::contextMenuEvent(QContextMenuEvent* event) {
    // A single selected shape may show its own menu; if it has none or does not show it, the
    // view's menu follows.
    if (SelectedCount() == 1) {
        TCustomDiagram* d = GetSelectedDiagram();
        if (d->PopupMenu() && d->PopupContextMenu(event->globalPos())) {
            event->accept();
            return;
        }
    }
    if (PopupMenu) {
        SetPopupComponent(PopupMenu, nullptr);
        PopupMenu->popup(event->globalPos());
        event->accept();
    }
}

void TCustomDiagramView::focusOutEvent(QFocusEvent* event) {
    StopPanning();
    QAbstractScrollArea::focusOutEvent(event);
}

// ---- keyboard -------------------------------------------------------------------

void TCustomDiagramView::KeyMove(double dx, double dy) {
    // Each shape is moved, snapped and restrained on its own, unlike in a drag of several shapes,
    // where one trimmed delta serves them all.
    for (int i = 0; i < fDiagrams->Count(); ++i) {
        TCustomDiagram* d = fDiagrams->GetDiagram(i);
        if (!d->Selected()) continue;
        double l = d->Left() + dx, t = d->Top() + dy;
        if (SnapToGrid) {
            l = SnapX(std::trunc(l));
            t = SnapY(std::trunc(t));
        }
        // The far edges follow from the snapped corner, so the size is carried along: on a grid of
        // 10, a left edge at 23 with a step of 10 goes to 33 and snaps to 30.
        double r = l + (d->Right() - d->Left()), b = t + (d->Bottom() - d->Top());
        RestrainRect(l, t, r, b);
        ApplyDiagramRect(d, {RoundInt(l), RoundInt(t), RoundInt(r), RoundInt(b)});
        SetModified(true);
    }
}

void TCustomDiagramView::KeyResize(double dx, double dy) {
    fDiagrams->Snapshot();
    RestrainDelta(dx, dy);
    for (int i = 0; i < fDiagrams->Count(); ++i) {
        TCustomDiagram* d = fDiagrams->GetDiagram(i);
        if (!d->Selected()) continue;
        // Only the right and bottom edges take the delta, and each is snapped by itself: 47 plus
        // 10 on a grid of 10 gives 60.
        double r = d->Right() + dx, b = d->Bottom() + dy;
        if (SnapToGrid) {
            r = SnapX(std::trunc(r));
            b = SnapY(std::trunc(b));
        }
        d->SetRect(d->Left(), d->Top(), r, b);
        SetModified(true);
    }
}

void TCustomDiagramView::keyPressEvent(QKeyEvent* event) {
    StopPanning();
    // With no key option set, the key goes to QWidget and not to QAbstractScrollArea, whose
    // handler would scroll on arrow and page keys.
    if (KeyOptions == TDiagramKeyOptions()) {
        QWidget::keyPressEvent(event);
        return;
    }
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    const bool keypad = event->modifiers().testFlag(Qt::KeypadModifier);
    // Without the grid one step is one screen pixel: at zoom 2 that is 0.5 page units.
    const double stepX = SnapToGrid ? GridWidth / fZoom : 1 / fZoom;
    const double stepY = SnapToGrid ? GridHeight / fZoom : 1 / fZoom;
    const bool arrows = KeyOptions.testFlag(dkoArrowEnabled);
    bool acted = true;
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up:
    case Qt::Key_Left:
    case Qt::Key_Right: {
        if (!arrows) {
            acted = false;
            break;
        }
        double dx = 0, dy = 0;
        if (event->key() == Qt::Key_Down) dy = stepY;
        if (event->key() == Qt::Key_Up) dy = -stepY;
        if (event->key() == Qt::Key_Left) dx = -stepX;
        if (event->key() == Qt::Key_Right) dx = stepX;
        if (shift)
            KeyResize(dx, dy);
        else
            KeyMove(dx, dy);
        break;
    }
    case Qt::Key_Delete:
        if (!KeyOptions.testFlag(dkoDeleteEnabled))
            acted = false;
        else if (shift)
            Cut();
        else
            DeleteAllSelected();
        break;
    case Qt::Key_Insert:
        if (!KeyOptions.testFlag(dkoInsertEnabled))
            acted = false;
        else if (shift)
            Paste();
        else
            Duplicate();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (ctrl && KeyOptions.testFlag(dkoEdit) && !keypad)
            ShowProperties();
        else
            acted = false;
        break;
    case Qt::Key_A:
        if (ctrl && KeyOptions.testFlag(dkoEdit))
            SelectAll();
        else
            acted = false;
        break;
    case Qt::Key_X:
        if (ctrl && KeyOptions.testFlag(dkoCopy))
            Cut();
        else
            acted = false;
        break;
    case Qt::Key_V:
        if (ctrl && KeyOptions.testFlag(dkoCopy))
            Paste();
        else
            acted = false;
        break;
    case Qt::Key_C:
        if (ctrl && KeyOptions.testFlag(dkoCopy))
            Copy();
        else
            acted = false;
        break;
    case Qt::Key_Z:
        if (ctrl && KeyOptions.testFlag(dkoEdit)) {
            // Ctrl+Z counts as handled even when UndoEnabled is off, so the parent does not get
            // it.
            if (UndoEnabled) Undo();
        } else {
            acted = false;
        }
        break;
    case Qt::Key_PageDown:
        if (!KeyOptions.testFlag(dkoPage))
            acted = false;
        else if (ctrl)
            GoBottom();
        else
            Down();
        break;
    case Qt::Key_PageUp:
        if (!KeyOptions.testFlag(dkoPage))
            acted = false;
        else if (ctrl)
            GoTop();
        else
            Up();
        break;
    default:
        acted = false;
        break;
    }
    if (acted) viewport()->update();

    // These keys fall into the default branch above, which cleared acted, so each case sets it
    // again. Escape leaves the template in place, but presses no longer insert it.
    if (event->key() == Qt::Key_Escape && KeyOptions.testFlag(dkoCancelMultiDraw)) {
        fViewState = TDiagramViewState::dvsNone;
        fDrawing = false;
        acted = true;
    } else if (keypad && event->key() == Qt::Key_Plus && KeyOptions.testFlag(dkoZoomEnabled)) {
        SetZoom(fZoom + ZoomFactor);
        acted = true;
    } else if (keypad && event->key() == Qt::Key_Minus && KeyOptions.testFlag(dkoZoomEnabled)) {
        SetZoom(fZoom - ZoomFactor);
        acted = true;
    }
    if (acted)
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

// ---- diagram files ------------------------------------------------------------------

namespace {
// LoadFromFile compares this text exactly; changing it would make files saved earlier unreadable.
const QLatin1String kFormat("Corvale diagram");

void SetError(QString* error, const QString& text) {
    if (error) *error = text;
}
} // namespace

bool TCustomDiagramView::SaveToFile(const QString& fileName, QString* error) const {
    QJsonObject view;
    view[QLatin1String("VirtualWidth")] = fVirtualWidth;
    view[QLatin1String("VirtualHeight")] = fVirtualHeight;
    view[QLatin1String("StoredWidth")] = fDiagrams->VirtualSize().width();
    view[QLatin1String("StoredHeight")] = fDiagrams->VirtualSize().height();
    view[QLatin1String("Color")] = Color.name(QColor::HexArgb);
    view[QLatin1String("MarginColor")] = MarginColor.name(QColor::HexArgb);
    view[QLatin1String("MarginVisible")] = MarginVisible;
    view[QLatin1String("GridVisible")] = GridVisible;
    view[QLatin1String("GridColor")] = GridColor.name(QColor::HexArgb);
    view[QLatin1String("GridWidth")] = GridWidth;
    view[QLatin1String("GridHeight")] = GridHeight;
    view[QLatin1String("GridPenStyle")] = static_cast<int>(GridPenStyle);
    view[QLatin1String("MarkerWidth")] = MarkerWidth;
    view[QLatin1String("MarkerHeight")] = MarkerHeight;
    view[QLatin1String("Zoom")] = fZoom;
    view[QLatin1String("ZoomFactor")] = ZoomFactor;
    view[QLatin1String("ZoomMax")] = fZoomMax;
    view[QLatin1String("ZoomMin")] = fZoomMin;
    view[QLatin1String("NonClientBkgndColor")] = NonClientBkgndColor.name(QColor::HexArgb);
    view[QLatin1String("KeyOptions")] = static_cast<int>(KeyOptions.toInt());
    view[QLatin1String("Restraints")] = static_cast<int>(Restraints);
    view[QLatin1String("SnapToGrid")] = SnapToGrid;
    view[QLatin1String("UndoLimit")] = fDiagrams->UndoLimit();
    QJsonArray shapes;
    // Lets a shape write a reference to another shape as a list position; LoadFromFile turns such
    // positions back into pointers with shapeAt.
    const auto indexOf = [this](const TCustomDiagram* d) { return fDiagrams->IndexOf(d); };
    for (int i = 0; i < fDiagrams->Count(); ++i) {
        const TCustomDiagram* shape = fDiagrams->GetDiagram(i);
        QJsonObject object;
        // The class name is what CreateDiagram is given to make the shape again, so a renamed
        // class no longer matches older files.
        object[QLatin1String("Class")] = QString::fromLatin1(shape->metaObject()->className());
        shape->SaveProperties(object, indexOf);
        shapes.append(object);
    }
    QJsonObject root;
    root[QLatin1String("Format")] = kFormat;
    root[QLatin1String("View")] = view;
    root[QLatin1String("Shapes")] = shapes;

    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed
    // save leaves the old file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(root).toJson()) < 0 || !file.commit()) {
        SetError(error, file.errorString());
        return false;
    }
    return true;
}

bool TCustomDiagramView::LoadFromFile(const QString& fileName, QString* error) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        SetError(error, file.errorString());
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    const QJsonObject root = document.object();
    if (document.isNull() || root.value(QLatin1String("Format")).toString() != kFormat) {
        SetError(error, Tr("%1 is not a diagram file").arg(fileName));
        return false;
    }
    // Every shape is made before anything of the view changes.
    const QJsonArray array = root.value(QLatin1String("Shapes")).toArray();
    std::vector<std::unique_ptr<TCustomDiagram>> shapes;
    for (const QJsonValue& value : array) {
        const QString className = value.toObject().value(QLatin1String("Class")).toString();
        std::unique_ptr<TCustomDiagram> shape = CreateDiagram(className);
        if (!shape) {
            SetError(error, Tr("Class %1 not found").arg(className));
            return false;
        }
        shapes.push_back(std::move(shape));
    }
    // Used only after all shapes exist, since a shape may refer to one that comes later in the
    // file. A position outside the list gives null.
    const auto shapeAt = [&shapes](int index) {
        return index >= 0 && index < static_cast<int>(shapes.size()) ? shapes[index].get() : nullptr;
    };
    for (int i = 0; i < static_cast<int>(shapes.size()); ++i)
        shapes[i]->LoadProperties(array[i].toObject(), shapeAt);

    // No error is returned from here on. The new shapes are still held in the local list, so
    // clearing frees only the old ones.
    Clear();
    const QJsonObject view = root.value(QLatin1String("View")).toObject();
    // A missing or unusable value keeps what the view has now.
    auto integer = [&](const char* key, int fallback) {
        return view.value(QLatin1String(key)).toInt(fallback);
    };
    auto color = [&](const char* key, const QColor& fallback) {
        const QColor c = QColor::fromString(view.value(QLatin1String(key)).toString());
        return c.isValid() ? c : fallback;
    };
    fVirtualWidth = integer("VirtualWidth", fVirtualWidth);
    fVirtualHeight = integer("VirtualHeight", fVirtualHeight);
    fDiagrams->SetVirtualSize(QSize(integer("StoredWidth", 0), integer("StoredHeight", 0)));
    Color = color("Color", Color);
    MarginColor = color("MarginColor", MarginColor);
    MarginVisible = view.value(QLatin1String("MarginVisible")).toBool(MarginVisible);
    GridVisible = view.value(QLatin1String("GridVisible")).toBool(GridVisible);
    GridColor = color("GridColor", GridColor);
    GridWidth = integer("GridWidth", GridWidth);
    GridHeight = integer("GridHeight", GridHeight);
    const int gridStyle = integer("GridPenStyle", static_cast<int>(GridPenStyle));
    if (gridStyle >= Qt::NoPen && gridStyle <= Qt::DashDotDotLine)
        GridPenStyle = static_cast<Qt::PenStyle>(gridStyle);
    MarkerWidth = integer("MarkerWidth", MarkerWidth);
    MarkerHeight = integer("MarkerHeight", MarkerHeight);
    ZoomFactor = view.value(QLatin1String("ZoomFactor")).toDouble(ZoomFactor);
    SetZoomMax(view.value(QLatin1String("ZoomMax")).toDouble(fZoomMax));
    SetZoomMin(view.value(QLatin1String("ZoomMin")).toDouble(fZoomMin));
    NonClientBkgndColor = color("NonClientBkgndColor", NonClientBkgndColor);
    KeyOptions = TDiagramKeyOptions::fromInt(integer("KeyOptions", KeyOptions.toInt()) &
                                             kAllDiagramKeyOptions.toInt());
    const int restraints = integer("Restraints", static_cast<int>(Restraints));
    if (restraints >= 0 && restraints <= static_cast<int>(TDiagramRestraints::drMargin))
        Restraints = static_cast<TDiagramRestraints>(restraints);
    SnapToGrid = view.value(QLatin1String("SnapToGrid")).toBool(SnapToGrid);
    fDiagrams->SetUndoLimit(integer("UndoLimit", fDiagrams->UndoLimit()));
    // Added in file order, which keeps both the stacking order and the positions by which shapes
    // refer to each other.
    for (auto& shape : shapes)
        fDiagrams->Add(std::move(shape));
    // Add has marked the collection as modified; a diagram just loaded counts as unmodified.
    fDiagrams->SetModified(false);
    // Set last, when the page size and the zoom bounds of the file are in place: SetZoom clamps to
    // those bounds and computes the scroll ranges from that size.
    SetZoom(view.value(QLatin1String("Zoom")).toDouble(1.0));
    viewport()->update();
    return true;
}

// ---- the published view -----------------------------------------------------------

TDiagramView::TDiagramView(QWidget* parent) : TCustomDiagramView(parent) {
    // A default only: a loaded file with a valid colour replaces it.
    Color = Qt::cyan;
    resize(300, 400);
}
