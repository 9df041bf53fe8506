/*
 * Implements the shared behaviour of diagram shapes, with a rectangle and a line as concrete ones:
 * geometry, hit testing, resizing, drawing, cloning and JSON properties. Edges are kept as doubles
 * and rounded by GetRect() for drawing and most hit tests. Each edge setter calls UpdateLinks(),
 * which finds the links joined to the shape through its parent and lets them follow.
 * GetHitResult() turns a point into a hit code, which selects the cursor and the edges that
 * ResizeByHitCode() moves. A registry of class names creates shapes by name.
 */
#include "customdiagram.h"

#include "diagram/diagramcanvas.h"
#include "diagram/diagramlink.h"
#include "diagram/diagrams.h"
#include "diagram/diagramview.h"

#include <QJsonObject>
#include <QPainter>

#include <map>

#include <cstdlib>

namespace {
// The pixel size of a shape's font at zoom 1.0.
constexpr int kDefaultFontPixels = 11;
} // namespace

TCustomDiagram::TCustomDiagram() {
    fFont.setPixelSize(kDefaultFontPixels);
    Reset();
}

TCustomDiagram::~TCustomDiagram() = default;

// A limit of -1 means no limit, so by default a shape can grow freely but not shrink below 1. The
// edges are written directly, without updating links. Lock, group, zoom and colours keep their
// values.
void TCustomDiagram::Reset() {
    MaxWidth = -1;
    MaxHeight = -1;
    MinWidth = 1;
    MinHeight = 1;
    MarkerWidth = 8;
    MarkerHeight = 8;
    fLeft = fTop = fRight = fBottom = 0;
    fSelected = false;
    fParent = nullptr;
}

// The four edge setters test neither the lock nor the size limits; that is left to callers such as
// SetRect(). Each call updates the links, so they also see rectangles that are only partly
// changed.
void TCustomDiagram::SetLeft(double v) {
    fLeft = v;
    UpdateLinks();
}

void TCustomDiagram::SetTop(double v) {
    fTop = v;
    UpdateLinks();
}

void TCustomDiagram::SetRight(double v) {
    fRight = v;
    UpdateLinks();
}

void TCustomDiagram::SetBottom(double v) {
    fBottom = v;
    UpdateLinks();
}

void TCustomDiagram::UpdateLinks() {
    if (!fParent) return;
    for (int i = 0; i < fParent->Count(); ++i) {
        auto* link = qobject_cast<TCustomDiagramLink*>(fParent->GetDiagram(i));
        // A link is a shape too and gets here from its own setters, so it must not update itself.
        if (link && link != this && link->IsConnected(this)) link->UpdateRect();
    }
}

void TCustomDiagram::SetSelected(bool value) {
    // Only the step from unselected to selected reaches the group. fSelected is set before
    // SelectGroup() runs, so selecting this shape again from there does not start another round.
    const bool becomes = value && !fSelected;
    fSelected = value;
    if (becomes && GroupId != 0 && fParent) fParent->SelectGroup(this);
}

QFont TCustomDiagram::Font() const {
    QFont working;
    // A font set in points reports a pixel size of -1 and counts as 11 pixels here. At zoom 2.0
    // these become 22; at 0.02 the product rounds to 0 and is raised to 1, as Qt rejects a pixel
    // size of 0.
    const int pixels = fFont.pixelSize() > 0 ? fFont.pixelSize() : kDefaultFontPixels;
    working.setPixelSize(std::max(1, RoundInt(pixels * fZoom)));
    return working;
}

TDiagramRect TCustomDiagram::GetRect() const {
    return {RoundInt(fLeft), RoundInt(fTop), RoundInt(fRight), RoundInt(fBottom)};
}

// Takes the edges as given, then corrects the size by moving the right or bottom edge, so the top
// left corner stays put. With MinWidth 20, left 10 and right 15 are too narrow, and right becomes
// 30.
void TCustomDiagram::SetRect(double left, double top, double right, double bottom) {
    if (fLocked) return;
    SetLeft(left);
    SetRight(right);
    SetBottom(bottom);
    SetTop(top);
    // The limits are tested on the rounded rectangle, read again after each possible correction.
    // The maximum comes last and wins over a larger minimum.
    TDiagramRect r = GetRect();
    if (MinWidth != -1 && r.Width() < MinWidth) SetRight(fLeft + MinWidth);
    r = GetRect();
    if (MinHeight != -1 && r.Height() < MinHeight) SetBottom(fTop + MinHeight);
    r = GetRect();
    if (MaxWidth != -1 && r.Width() > MaxWidth) SetRight(fLeft + MaxWidth);
    r = GetRect();
    if (MaxHeight != -1 && r.Height() > MaxHeight) SetBottom(fTop + MaxHeight);
}

void TCustomDiagram::SetRect(const TDiagramRect& rect) {
    if (fLocked) return;
    // This overload normalizes the rectangle but applies no size limits, unlike the one that takes
    // doubles.
    const TDiagramRect r = rect.Normalized();
    SetLeft(r.Left);
    SetRight(r.Right);
    SetTop(r.Top);
    SetBottom(r.Bottom);
}

void TCustomDiagram::Move(double dx, double dy) {
    if (fLocked) return;
    SetLeft(fLeft + dx);
    SetRight(fRight + dx);
    SetTop(fTop + dy);
    SetBottom(fBottom + dy);
}

TDiagramRect TCustomDiagram::GetSelectionMarkerRect(THitCode code, const TDiagramRect& r) const {
    // Integer halves: a marker of size 8 centred on (100, 50) spans 96 to 104 across and 46 to 54
    // down. An odd size loses one, so 7 gives the same marker as 6.
    const int mw = MarkerWidth / 2;
    const int mh = MarkerHeight / 2;
    const int midX = r.Left + r.Width() / 2;
    const int midY = r.Top + r.Height() / 2;
    QPoint c;
    switch (code) {
    case THitCode::htTopLeft:
        c = {r.Left, r.Top};
        break;
    case THitCode::htTopMiddle:
        c = {midX, r.Top};
        break;
    case THitCode::htTopRight:
        c = {r.Right, r.Top};
        break;
    case THitCode::htBottomLeft:
        c = {r.Left, r.Bottom};
        break;
    case THitCode::htBottomMiddle:
        c = {midX, r.Bottom};
        break;
    case THitCode::htBottomRight:
        c = {r.Right, r.Bottom};
        break;
    case THitCode::htLeftMiddle:
        c = {r.Left, midY};
        break;
    case THitCode::htRightMiddle:
        c = {r.Right, midY};
        break;
    default:
        return {};
    }
    return {c.x() - mw, c.y() - mh, c.x() + mw, c.y() + mh};
}

THitCode TCustomDiagram::GetHitResult(QPoint p) const {
    const TDiagramRect r = GetRect();
    THitCode result = r.Contains(p) ? THitCode::htBody : THitCode::htNone;
    // Where markers overlap each other or the body, the greatest code wins, so the order of the
    // THitCode values is part of the behaviour.
    for (THitCode code : kMarkerCodes)
        if (GetSelectionMarkerRect(code, r).Contains(p)) result = std::max(result, code);
    return result;
}

bool TCustomDiagram::BodyInRect(const TDiagramRect& rect) const {
    // Partial overlap is enough, and normalizing both sides allows for a selection dragged up or
    // to the left.
    return !rect.Normalized().Intersected(GetRect().Normalized()).IsEmpty();
}

Qt::CursorShape TCustomDiagram::GetHitCursor(THitCode code) const {
    using namespace DiagramCursor;
    if (fLocked) return crDefault;
    switch (code) {
    case THitCode::htBody:
        return crSizeAll;
    case THitCode::htTopLeft:
    case THitCode::htBottomRight:
        return crSizeNWSE;
    case THitCode::htTopMiddle:
    case THitCode::htBottomMiddle:
        return crSizeNS;
    case THitCode::htTopRight:
    case THitCode::htBottomLeft:
        return crSizeNESW;
    case THitCode::htLeftMiddle:
    case THitCode::htRightMiddle:
        return crSizeWE;
    default:
        return crDefault;
    }
}

Qt::CursorShape TCustomDiagram::GetDrawCursor(QPoint, TCustomDiagramView*) {
    return DiagramCursor::crCross;
}

void TCustomDiagram::ResizeByHitCode(THitCode code, double x, double y) {
    bool moveLeft = false, moveTop = false, moveRight = false, moveBottom = false;
    switch (code) {
    case THitCode::htTopLeft:
        moveLeft = moveTop = true;
        break;
    case THitCode::htTopMiddle:
        moveTop = true;
        break;
    case THitCode::htTopRight:
        moveTop = moveRight = true;
        break;
    case THitCode::htBottomLeft:
        moveLeft = moveBottom = true;
        break;
    case THitCode::htBottomMiddle:
        moveBottom = true;
        break;
    case THitCode::htBottomRight:
        moveRight = moveBottom = true;
        break;
    case THitCode::htLeftMiddle:
        moveLeft = true;
        break;
    case THitCode::htRightMiddle:
        moveRight = true;
        break;
    default:
        return;
    }
    if (moveTop) {
        // The opposite edge is the anchor: with fBottom 100 and MinHeight 20, a top dragged to 95
        // would leave a height of 5, so y becomes 80.
        if (MinHeight != -1 && fBottom - y < MinHeight) y = fBottom - MinHeight;
        if (MaxHeight != -1 && fBottom - y > MaxHeight) y = fBottom - MaxHeight;
    }
    if (moveBottom) {
        if (MinHeight != -1 && y - fTop < MinHeight) y = fTop + MinHeight;
        if (MaxHeight != -1 && y - fTop > MaxHeight) y = fTop + MaxHeight;
    }
    if (moveLeft) {
        if (MinWidth != -1 && fRight - x < MinWidth) x = fRight - MinWidth;
        if (MaxWidth != -1 && fRight - x > MaxWidth) x = fRight - MaxWidth;
    }
    if (moveRight) {
        if (MinWidth != -1 && x - fLeft < MinWidth) x = fLeft + MinWidth;
        if (MaxWidth != -1 && x - fLeft > MaxWidth) x = fLeft + MaxWidth;
    }
    // The view may still shift the point after the limits were applied; SetRect() then tests the
    // limits again and refuses a locked shape.
    if (fParent && fParent->View()) fParent->View()->RestrainPoint(x, y);
    SetRect(moveLeft ? x : fLeft, moveTop ? y : fTop, moveRight ? x : fRight, moveBottom ? y : fBottom);
}

bool TCustomDiagram::CanInsertAt(QPoint, TCustomDiagramView*) {
    return true;
}

// Starts the insertion of a shape by mouse. This object is the template; its clone goes into the
// diagram at p as the selected shape. The view is left in the resizing state with the bottom right
// corner held, so that the following drag can size the clone.
bool TCustomDiagram::InsertAt(QPoint p, TCustomDiagramView* view) {
    // Taken first, so that it precedes the changes to the selection and the list.
    view->Diagrams()->Snapshot();
    view->UnSelectAll();
    std::unique_ptr<TCustomDiagram> clone = Clone();
    // With minimums of 1, a click at (30, 40) puts the opposite corner at (31, 41); a line has
    // minimums of -1 and starts as a single point.
    double right = MinWidth > 0 ? p.x() + MinWidth : p.x();
    double bottom = MinHeight > 0 ? p.y() + MinHeight : p.y();
    view->RestrainPoint(right, bottom);
    clone->SetRect(p.x(), p.y(), right, bottom);
    clone->SetSelected(true);
    view->viewport()->update();
    // Ownership passes to the collection and clone is null afterwards, so its set-up must be
    // finished by here.
    view->Diagrams()->Add(std::move(clone));
    view->SetViewState(TDiagramViewState::dvsResizing);
    view->SetHitCode(THitCode::htBottomRight);
    return true;
}

void TCustomDiagram::ShapeClick(QPoint p) {
    if (OnClick) OnClick(this, p.x(), p.y());
}

bool TCustomDiagram::PopupContextMenu(QPoint screenPoint) {
    if (!fPopupMenu) return false;
    // Recorded before the menu opens, because popup() returns without waiting and the menu's
    // handlers run later.
    SetPopupComponent(fPopupMenu, this);
    fPopupMenu->popup(screenPoint);
    return true;
}

void TCustomDiagram::DrawDiagram(QPainter& painter, double zoom) {
    // Stored before DrawShape(), since Font() scales by it.
    fZoom = zoom;
    const TDiagramRect r = GetRect();
    painter.setBrush(Color);
    painter.setPen(QPen(FrameColor, 0));
    TDiagramCanvas canvas(painter, zoom);
    DrawShape(canvas, r);
    if (fSelected) {
        painter.setBrush(fLocked ? LockedMarkerColor : MarkerColor);
        DrawSelectionMarkers(canvas, r);
    }
}

void TCustomDiagram::DrawSelectionMarkers(TDiagramCanvas& canvas, const TDiagramRect& r) {
    for (THitCode code : {THitCode::htTopLeft, THitCode::htTopMiddle, THitCode::htTopRight,
                          THitCode::htBottomLeft, THitCode::htBottomMiddle, THitCode::htBottomRight,
                          THitCode::htRightMiddle, THitCode::htLeftMiddle}) {
        // These are the rectangles that GetHitResult() tests, so the drawn markers and the active
        // spots agree.
        canvas.Rectangle(GetSelectionMarkerRect(code, r));
    }
}

bool TCustomDiagram::AcceptLink(TCustomDiagram* link, QPoint p) const {
    auto* l = qobject_cast<TCustomDiagramLink*>(link);
    // A link can attach here only if it is not this shape itself, is not joined to it yet, still
    // has a free end, and p lies inside the rectangle.
    if (!l || l == this) return false;
    if (l->IsConnected(const_cast<TCustomDiagram*>(this))) return false;
    if (l->StartLink()->Diagram() && l->EndLink()->Diagram()) return false;
    return GetRect().Contains(p);
}

void TCustomDiagram::Assign(const TCustomDiagram& source) {
    SetTop(source.fTop);
    SetBottom(source.fBottom);
    SetLeft(source.fLeft);
    SetRight(source.fRight);
    MinWidth = source.MinWidth;
    MinHeight = source.MinHeight;
    MaxWidth = source.MaxWidth;
    MaxHeight = source.MaxHeight;
    MarkerWidth = source.MarkerWidth;
    MarkerHeight = source.MarkerHeight;
    fFont = source.fFont;
    Text = source.Text;
    fZoom = source.fZoom;
    // Assigned directly, because SetSelected() would select the whole group when a selected shape
    // is copied.
    fSelected = source.fSelected;
    fPopupMenu = source.fPopupMenu;
    fParent = source.fParent;
    GroupId = source.GroupId;
    Color = source.Color;
    FrameColor = source.FrameColor;
    SetLocked(source.fLocked);
    MarkerColor = source.MarkerColor;
    LockedMarkerColor = source.LockedMarkerColor;
    OnDblClick = source.OnDblClick;
    OnAfterInsert = source.OnAfterInsert;
    OnDestroy = source.OnDestroy;
}

// ---- rectangle ------------------------------------------------------------

TDiagramRectangle::TDiagramRectangle() {
    Color = Qt::white;
    FrameColor = Qt::black;
}

void TDiagramRectangle::DrawShape(TDiagramCanvas& canvas, const TDiagramRect& r) {
    canvas.Rectangle(r);
}

std::unique_ptr<TCustomDiagram> TDiagramRectangle::Clone() const {
    // A derived class needs its own Clone(), or its copies would be plain rectangles.
    auto clone = std::make_unique<TDiagramRectangle>();
    clone->Assign(*this);
    return clone;
}

// ---- line -----------------------------------------------------------------

bool WalkLine(QPoint a, QPoint b, const std::function<bool(QPoint)>& visit) {
    // Bresenham's algorithm in integers, for any direction; it ends early with true once visit
    // does. From (0,0) to (3,1), dx is 3, dy is -1 and err starts at 2; the points visited are
    // (0,0), (1,0), (2,1) and (3,1).
    int x = a.x(), y = a.y();
    const int dx = std::abs(b.x() - x), dy = -std::abs(b.y() - y);
    const int sx = x < b.x() ? 1 : -1, sy = y < b.y() ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        // Visiting before the end test includes the last point, and a line of zero length is
        // visited once.
        if (visit({x, y})) return true;
        if (x == b.x() && y == b.y()) return false;
        // Taken once, so both tests see the same error; when both pass, the step is diagonal.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

TDiagramLine::TDiagramLine() {
    // Lifts the minimum of 1 set by Reset(), which would keep SetRect() from making a line exactly
    // horizontal or vertical.
    MinWidth = -1;
    MinHeight = -1;
}

void TDiagramLine::DrawShape(TDiagramCanvas& canvas, const TDiagramRect& r) {
    canvas.Painter().setPen(QPen(Color, LineWidth <= 1 ? 0 : canvas.Adjust(LineWidth), PenStyle));
    canvas.MoveTo(r.Left, r.Top);
    canvas.LineTo(r.Right, r.Bottom);
}

void TDiagramLine::DrawSelectionMarkers(TDiagramCanvas& canvas, const TDiagramRect& r) {
    // Only these two corners are end points of the line; the other markers would lie off it.
    for (THitCode code : {THitCode::htTopLeft, THitCode::htBottomRight})
        canvas.Rectangle(GetSelectionMarkerRect(code, r));
}

THitCode TDiagramLine::GetHitResult(QPoint p) const {
    const TDiagramRect r = GetRect();
    // The markers go before the body and the end before the start: on a line of zero length both
    // coincide, and the end is the one to drag.
    if (GetSelectionMarkerRect(THitCode::htBottomRight, r).Contains(p)) return THitCode::htBottomRight;
    if (GetSelectionMarkerRect(THitCode::htTopLeft, r).Contains(p)) return THitCode::htTopLeft;
    const QPoint a(static_cast<int>(Left()), static_cast<int>(Top()));
    const QPoint b(static_cast<int>(Right()), static_cast<int>(Bottom()));
    // Each point of the line counts with its eight neighbours, so a click one pixel off still
    // hits.
    const bool near = WalkLine(
        a, b, [&](QPoint q) { return std::abs(q.x() - p.x()) <= 1 && std::abs(q.y() - p.y()) <= 1; });
    return near ? THitCode::htBody : THitCode::htNone;
}

bool TDiagramLine::BodyInRect(const TDiagramRect& rect) const {
    const QPoint a(static_cast<int>(Left()), static_cast<int>(Top()));
    const QPoint b(static_cast<int>(Right()), static_cast<int>(Bottom()));
    // Testing the points themselves leaves out a diagonal line whose bounding box alone overlaps
    // the rectangle.
    return WalkLine(a, b, [&](QPoint q) { return rect.Contains(q); });
}

Qt::CursorShape TDiagramLine::GetHitCursor(THitCode code) const {
    switch (code) {
    case THitCode::htBody:
    case THitCode::htTopLeft:
    case THitCode::htBottomRight:
        return DiagramCursor::crSizeAll;
    default:
        return DiagramCursor::crDefault;
    }
}

void TDiagramLine::SetRect(const TDiagramRect& r) {
    // The edges are not normalized, as swapping them would change the line: from (50, 10) to (0,
    // 40), Left stays 50 and Right stays 0.
    SetLeft(r.Left);
    SetRight(r.Right);
    SetTop(r.Top);
    SetBottom(r.Bottom);
}

std::unique_ptr<TCustomDiagram> TDiagramLine::Clone() const {
    auto clone = std::make_unique<TDiagramLine>();
    clone->Assign(*this);
    return clone;
}

void TDiagramLine::Assign(const TCustomDiagram& source) {
    TCustomDiagram::Assign(source);
    if (auto* line = qobject_cast<const TDiagramLine*>(&source)) {
        LineWidth = line->LineWidth;
        PenStyle = line->PenStyle;
    }
}

// ---- diagram files -----------------------------------------------------------

namespace {
std::map<QString, TDiagramFactory>& DiagramClasses() {
    // Created on first use, so static initializers in other source files can register classes
    // whatever their order.
    static std::map<QString, TDiagramFactory> classes;
    return classes;
}

QString ColorText(const QColor& color) {
    return color.name(QColor::HexArgb);
}

QColor ReadColor(const QJsonObject& object, const char* key, const QColor& fallback) {
    const QColor color = QColor::fromString(object.value(QLatin1String(key)).toString());
    // A missing or unreadable entry gives an invalid colour, and the fallback stays.
    return color.isValid() ? color : fallback;
}
} // namespace

void RegisterDiagramClass(const QString& className, TDiagramFactory factory) {
    // Registering a name again replaces the earlier factory.
    DiagramClasses()[className] = std::move(factory);
}

std::unique_ptr<TCustomDiagram> CreateDiagram(const QString& className) {
    const auto found = DiagramClasses().find(className);
    // An unknown class name gives null, which the caller has to check.
    return found == DiagramClasses().end() ? nullptr : found->second();
}

void TCustomDiagram::SaveProperties(QJsonObject& o, const std::function<int(const TCustomDiagram*)>&) const {
    o[QLatin1String("Left")] = fLeft;
    o[QLatin1String("Top")] = fTop;
    o[QLatin1String("Right")] = fRight;
    o[QLatin1String("Bottom")] = fBottom;
    o[QLatin1String("MinWidth")] = MinWidth;
    o[QLatin1String("MaxWidth")] = MaxWidth;
    o[QLatin1String("MinHeight")] = MinHeight;
    o[QLatin1String("MaxHeight")] = MaxHeight;
    o[QLatin1String("MarkerWidth")] = MarkerWidth;
    o[QLatin1String("MarkerHeight")] = MarkerHeight;
    o[QLatin1String("Text")] = Text;
    o[QLatin1String("GroupId")] = GroupId;
    o[QLatin1String("Selected")] = fSelected;
    o[QLatin1String("Locked")] = fLocked;
    o[QLatin1String("FontPixels")] = fFont.pixelSize();
    o[QLatin1String("Color")] = ColorText(Color);
    o[QLatin1String("FrameColor")] = ColorText(FrameColor);
    o[QLatin1String("SelectedFrameColor")] = ColorText(SelectedFrameColor);
    o[QLatin1String("MarkerColor")] = ColorText(MarkerColor);
    o[QLatin1String("LockedMarkerColor")] = ColorText(LockedMarkerColor);
}

void TCustomDiagram::LoadProperties(const QJsonObject& o, const std::function<TCustomDiagram*(int)>&) {
    // Each entry is optional: a missing key or a value of another JSON type keeps the current
    // value.
    auto number = [&](const char* key, double fallback) {
        return o.value(QLatin1String(key)).toDouble(fallback);
    };
    auto integer = [&](const char* key, int fallback) { return o.value(QLatin1String(key)).toInt(fallback); };
    // The fields are written directly, so loading neither updates links nor selects a group.
    fLeft = number("Left", fLeft);
    fTop = number("Top", fTop);
    fRight = number("Right", fRight);
    fBottom = number("Bottom", fBottom);
    MinWidth = integer("MinWidth", MinWidth);
    MaxWidth = integer("MaxWidth", MaxWidth);
    MinHeight = integer("MinHeight", MinHeight);
    MaxHeight = integer("MaxHeight", MaxHeight);
    MarkerWidth = integer("MarkerWidth", MarkerWidth);
    MarkerHeight = integer("MarkerHeight", MarkerHeight);
    Text = o.value(QLatin1String("Text")).toString(Text);
    GroupId = integer("GroupId", GroupId);
    fSelected = o.value(QLatin1String("Selected")).toBool(fSelected);
    const int pixels = integer("FontPixels", fFont.pixelSize());
    if (pixels > 0) fFont.setPixelSize(pixels);
    Color = ReadColor(o, "Color", Color);
    FrameColor = ReadColor(o, "FrameColor", FrameColor);
    SelectedFrameColor = ReadColor(o, "SelectedFrameColor", SelectedFrameColor);
    MarkerColor = ReadColor(o, "MarkerColor", MarkerColor);
    LockedMarkerColor = ReadColor(o, "LockedMarkerColor", LockedMarkerColor);
    // Last: a locked shape keeps its rectangle.
    fLocked = o.value(QLatin1String("Locked")).toBool(fLocked);
}

void TDiagramLine::SaveProperties(QJsonObject& o,
                                  const std::function<int(const TCustomDiagram*)>& indexOf) const {
    TCustomDiagram::SaveProperties(o, indexOf);
    o[QLatin1String("LineWidth")] = LineWidth;
    o[QLatin1String("PenStyle")] = static_cast<int>(PenStyle);
}

void TDiagramLine::LoadProperties(const QJsonObject& o, const std::function<TCustomDiagram*(int)>& shapeAt) {
    TCustomDiagram::LoadProperties(o, shapeAt);
    LineWidth = o.value(QLatin1String("LineWidth")).toInt(LineWidth);
    const int style = o.value(QLatin1String("PenStyle")).toInt(static_cast<int>(PenStyle));
    // Only the values 0 to 5 are taken over; a custom dash style, 6, would need a pattern that is
    // not stored.
    if (style >= Qt::NoPen && style <= Qt::DashDotDotLine) PenStyle = static_cast<Qt::PenStyle>(style);
}

void SetPopupComponent(QMenu* menu, const TCustomDiagram* shape) {
    // The property holds the bare address as a number. It does not own the shape or notice its
    // destruction, so PopupComponent() is valid only while the shape lives.
    menu->setProperty("popupComponent", QVariant::fromValue(reinterpret_cast<quintptr>(shape)));
}

const TCustomDiagram* PopupComponent(const QMenu* menu) {
    // On a menu that has had no shape recorded, the value is 0 and the answer is null.
    return reinterpret_cast<const TCustomDiagram*>(menu->property("popupComponent").value<quintptr>());
}
