/*
 * Keeps a line's two ends tied to other shapes. Each end holds a shape and two factors, and
 * UpdateRect turns them into coordinates and writes them to the line's own rectangle, which
 * drawing then uses. Interactive placing runs through InsertAt on a template link: one click
 * attaches the start, a later one the end, and then a clone enters the collection. Saving writes
 * attached shapes as collection positions, and loading turns these back into pointers.
 */
#include "diagramlink.h"

#include "diagram/diagramcanvas.h"
#include "diagram/diagrams.h"
#include "diagram/diagramview.h"

#include <QJsonObject>
#include <QPolygon>

#include <cmath>

void TLinkTerminator::SetOffsetXFactor(double value) {
    if (value == fOffsetX) return;
    fOffsetX = value;
    fLink->UpdateRect();
}

void TLinkTerminator::SetOffsetYFactor(double value) {
    if (value == fOffsetY) return;
    fOffsetY = value;
    fLink->UpdateRect();
}

// The owning link is not copied, so a terminator filled from another link still updates its own.
void TLinkTerminator::Assign(const TLinkTerminator& source) {
    fDiagram = source.fDiagram;
    fOffsetX = source.fOffsetX;
    fOffsetY = source.fOffsetY;
}

// The caller must check that a shape is attached. Width and height are signed, so a shape with
// Left 300 and Right 100 gives x = 250 for a factor of 0.25.
QPointF TLinkTerminator::AttachmentPoint() const {
    const TCustomDiagram* d = fDiagram;
    return {d->Left() + (d->Right() - d->Left()) * fOffsetX, d->Top() + (d->Bottom() - d->Top()) * fOffsetY};
}

TCustomDiagramLink::TCustomDiagramLink()
    : fStart(std::make_unique<TLinkTerminator>(this)), fEnd(std::make_unique<TLinkTerminator>(this)) {}

TCustomDiagramLink::~TCustomDiagramLink() = default;

// The null test keeps a free end from counting as connected to a null shape.
bool TCustomDiagramLink::IsConnected(const TCustomDiagram* diagram) const {
    return diagram && (fStart->Diagram() == diagram || fEnd->Diagram() == diagram);
}

// Only stores the ends; the line keeps its old coordinates until UpdateRect runs.
void TCustomDiagramLink::SetLinks(const TLinkTerminator& start, const TLinkTerminator& end) {
    fStart->Assign(start);
    fEnd->Assign(end);
}

void TCustomDiagramLink::UpdateRect() {
    if (fUpdating) return;
    fUpdating = true;
    // A free end keeps the coordinate the line already has.
    const QPointF s = fStart->Diagram() ? fStart->AttachmentPoint() : QPointF(Left(), Top());
    const QPointF e = fEnd->Diagram() ? fEnd->AttachmentPoint() : QPointF(Right(), Bottom());
    TCustomDiagram::SetRect(s.x(), s.y(), e.x(), e.y());
    fUpdating = false;
}

// Unlocking is not passed on: the attached shapes stay locked.
void TCustomDiagramLink::SetLocked(bool value) {
    TDiagramLine::SetLocked(value);
    if (!value) return;
    if (fStart->Diagram()) fStart->Diagram()->SetLocked(true);
    if (fEnd->Diagram()) fEnd->Diagram()->SetLocked(true);
}

// An attached end gets its position from its shape, so the next UpdateRect would undo a move made
// by hand.
bool TCustomDiagramLink::CanMoveShape() const {
    return !fStart->Diagram() && !fEnd->Diagram();
}

bool TCustomDiagramLink::CanResizeShape() const {
    return CanMoveShape();
}

TCustomDiagram* TCustomDiagramLink::FindAcceptingShape(QPoint p, TCustomDiagramView* view) {
    TDiagrams* diagrams = view->Diagrams();
    for (int i = 0; i < diagrams->Count(); ++i)
        if (diagrams->GetDiagram(i)->AcceptLink(this, p)) return diagrams->GetDiagram(i);
    return nullptr;
}

bool TCustomDiagramLink::CanInsertAt(QPoint p, TCustomDiagramView* view) {
    return FindAcceptingShape(p, view) != nullptr;
}

Qt::CursorShape TCustomDiagramLink::GetDrawCursor(QPoint p, TCustomDiagramView* view) {
    return CanInsertAt(p, view) ? DiagramCursor::crCross : DiagramCursor::crNo;
}

namespace {
void AttachAt(TLinkTerminator* terminator, TCustomDiagram* shape, QPoint p) {
    terminator->SetDiagram(shape);
    const double w = shape->Right() - shape->Left();
    const double h = shape->Bottom() - shape->Top();
    // The click becomes a fraction of the size: x = 150 on a shape from 100 to 300 stores 0.25,
    // and a zero width stores 0 instead of dividing. X is stored silently so that the Y setter
    // moves the link with both factors in place.
    terminator->StoreOffsetXFactor(w != 0 ? (p.x() - shape->Left()) / w : 0);
    terminator->SetOffsetYFactor(h != 0 ? (p.y() - shape->Top()) / h : 0);
}
} // namespace

// Returns false only when OnAfterInsert cancels; a click that hits no accepting shape returns true
// and leaves that end free for another try.
bool TCustomDiagramLink::InsertAt(QPoint p, TCustomDiagramView* view) {
    if (!fStart->Diagram()) {
        if (TCustomDiagram* shape = FindAcceptingShape(p, view)) AttachAt(fStart.get(), shape, p);
        return true;
    }
    if (!fEnd->Diagram()) {
        TCustomDiagram* shape = FindAcceptingShape(p, view);
        if (!shape) return true;
        AttachAt(fEnd.get(), shape, p);
    }
    UpdateRect();
    // Moves the ends from the clicked x to the shapes' sides, keeping the clicked height. With
    // shapes at 0 to 100 and 200 to 300 clicked at 50 and 250, the line then runs from 100 to 200.
    // The direction is tested once, beforehand, because each setter already changes Left or Right.
    if (Left() < Right()) {
        fStart->SetOffsetXFactor(1);
        fEnd->SetOffsetXFactor(0);
    } else {
        fStart->SetOffsetXFactor(0);
        fEnd->SetOffsetXFactor(1);
    }
    if (OnAfterInsert) {
        bool cancel = false;
        OnAfterInsert(this, cancel);
        if (cancel) {
            // Frees both ends, so the next click chooses a start again.
            fStart->SetDiagram(nullptr);
            fEnd->SetDiagram(nullptr);
            return false;
        }
    }
    // Snapshot comes before the collection changes, and the old selection is cleared before the
    // selected clone joins. The collection owns the clone, not this template.
    view->Diagrams()->Snapshot();
    view->UnSelectAll();
    std::unique_ptr<TCustomDiagram> clone = Clone();
    clone->SetSelected(true);
    view->Diagrams()->Add(std::move(clone));
    view->SetViewState(TDiagramViewState::dvsLink);
    view->SetHitCode(THitCode::htNone);
    view->ShowCursor(DiagramCursor::crDefault);
    return true;
}

void TCustomDiagramLink::DrawShape(TDiagramCanvas& canvas, const TDiagramRect& r) {
    QPainter& painter = canvas.Painter();
    painter.setBrush(Qt::NoBrush);
    // Width 0 is Qt's cosmetic pen, one pixel wide at any zoom.
    painter.setPen(QPen(Selected() ? SelectedFrameColor : Color, 0, PenStyle));
    canvas.MoveTo(r.Left, r.Top);
    canvas.LineTo(r.Right, r.Bottom);
    DrawStartMark(canvas, r);
    DrawEndMark(canvas, r);
}

// From (0,0) to (100,0) the base is (80,0), the notch (88,0) and oy 7, giving (100,0), (80,7),
// (88,0), (80,-7). On a line shorter than 20 the head reaches back past the start.
QPolygon ArrowHeadPolygon(QPoint start, QPoint end) {
    const int dx = end.x() - start.x(), dy = end.y() - start.y();
    const int length = RoundInt(std::sqrt(double(dx) * dx + double(dy) * dy));
    if (length == 0) return {};
    const QPoint base(end.x() - dx * 20 / length, end.y() - dy * 20 / length);
    const QPoint notch(end.x() - dx * 12 / length, end.y() - dy * 12 / length);
    const int ox = dy * 7 / length, oy = dx * 7 / length;
    return QPolygon({end, QPoint(base.x() - ox, base.y() + oy), notch, QPoint(base.x() + ox, base.y() - oy)});
}

void TCustomDiagramLink::DrawStartMark(TDiagramCanvas& canvas, const TDiagramRect& r) {
    const QPolygon arrow = ArrowHeadPolygon(QPoint(r.Left, r.Top), QPoint(r.Right, r.Bottom));
    if (arrow.isEmpty()) return;
    // The outline uses the pen set by DrawShape. The points are in page units, so the head grows
    // with the zoom.
    canvas.Painter().setBrush(Qt::black);
    canvas.Polygon(arrow);
}

void TCustomDiagramLink::DrawEndMark(TDiagramCanvas&, const TDiagramRect&) {}

void TCustomDiagramLink::Assign(const TCustomDiagram& source) {
    TDiagramLine::Assign(source);
    if (auto* link = qobject_cast<const TCustomDiagramLink*>(&source)) {
        fEnd->Assign(*link->fEnd);
        fStart->Assign(*link->fStart);
    }
}

// The clone is attached to the same shapes, not to copies. A derived class needs its own override,
// or its clones become plain links.
std::unique_ptr<TCustomDiagram> TCustomDiagramLink::Clone() const {
    auto clone = std::make_unique<TCustomDiagramLink>();
    clone->Assign(*this);
    return clone;
}

namespace {
QJsonObject SaveTerminator(const TLinkTerminator& t,
                           const std::function<int(const TCustomDiagram*)>& indexOf) {
    QJsonObject o;
    o[QLatin1String("Diagram")] = t.Diagram() ? indexOf(t.Diagram()) : -1;
    o[QLatin1String("OffsetXFactor")] = t.OffsetXFactor();
    o[QLatin1String("OffsetYFactor")] = t.OffsetYFactor();
    return o;
}

void LoadTerminator(TLinkTerminator& t, const QJsonObject& o,
                    const std::function<TCustomDiagram*(int)>& shapeAt, const TCustomDiagram* link) {
    // A missing entry reads as -1, the value saved for a free end, so shapeAt must answer none for
    // it.
    TCustomDiagram* shape = shapeAt(o.value(QLatin1String("Diagram")).toInt(-1));
    // An end on the link itself would take its position from the very rectangle it defines.
    t.SetDiagram(shape != link ? shape : nullptr);
    // The factors are stored without moving the link: its coordinates are in the file.
    t.StoreOffsetXFactor(o.value(QLatin1String("OffsetXFactor")).toDouble(0));
    t.StoreOffsetYFactor(o.value(QLatin1String("OffsetYFactor")).toDouble(0));
}
} // namespace

void TCustomDiagramLink::SaveProperties(QJsonObject& o,
                                        const std::function<int(const TCustomDiagram*)>& indexOf) const {
    TDiagramLine::SaveProperties(o, indexOf);
    o[QLatin1String("StartLink")] = SaveTerminator(*fStart, indexOf);
    o[QLatin1String("EndLink")] = SaveTerminator(*fEnd, indexOf);
}

void TCustomDiagramLink::LoadProperties(const QJsonObject& o,
                                        const std::function<TCustomDiagram*(int)>& shapeAt) {
    TDiagramLine::LoadProperties(o, shapeAt);
    LoadTerminator(*fStart, o.value(QLatin1String("StartLink")).toObject(), shapeAt, this);
    LoadTerminator(*fEnd, o.value(QLatin1String("EndLink")).toObject(), shapeAt, this);
}
