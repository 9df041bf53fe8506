// The shapes of a diagram: the base class every shape derives from, and the
// two simple shapes, a rectangle and a straight line.
//
// A shape keeps its rectangle in page units (pixels at zoom 1.0) as four
// doubles that need not be normalised, draws itself through a zoom canvas,
// answers hit tests with a hit code, resizes itself by hit code and clones
// itself for undo, duplication and the internal clipboard. Shapes live in a
// collection (TDiagrams), which owns them; the collection belongs to a view.
#pragma once

#include "diagram/diagramtypes.h"

#include <QColor>
#include <QFont>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QJsonObject;
class QPainter;
class TCustomDiagram;
class TCustomDiagramView;
class TDiagramCanvas;
class TDiagrams;

using TDiagramNotifyEvent = std::function<void(TCustomDiagram* sender)>;
// A plain left click at a page point.
using TDiagramClickEvent = std::function<void(TCustomDiagram* sender, int x, int y)>;
// Fired when a shape has been placed; setting cancel takes the placement back.
using TOnAfterInsertEvent = std::function<void(TCustomDiagram* sender, bool& cancel)>;

class TCustomDiagram : public QObject {
    Q_OBJECT
public:
    TCustomDiagram();
    ~TCustomDiagram() override;

    // Size limits (−1: none), marker size, coordinates 0, not selected, no parent.
    void Reset();

    double Left() const { return fLeft; }
    double Top() const { return fTop; }
    double Right() const { return fRight; }
    double Bottom() const { return fBottom; }
    // Each write moves the links attached to the shape.
    void SetLeft(double v);
    void SetTop(double v);
    void SetRight(double v);
    void SetBottom(double v);

    bool Selected() const { return fSelected; }
    // A shape of a group that becomes selected selects its whole group.
    void SetSelected(bool value);

    double Zoom() const { return fZoom; }
    void SetZoom(double value) { fZoom = value; }

    int MinWidth = 1;
    int MaxWidth = -1;
    int MinHeight = 1;
    int MaxHeight = -1;
    int MarkerWidth = 8;
    int MarkerHeight = 8;
    QString Text;
    int GroupId = 0;

    QColor Color = Qt::black;
    QColor FrameColor = Qt::black;
    QColor SelectedFrameColor = Qt::blue;
    QColor MarkerColor = Qt::black;
    QColor LockedMarkerColor = Qt::gray;

    // The shape's context menu; cleared when the menu is destroyed.
    QMenu* PopupMenu() const { return fPopupMenu; }
    void SetPopupMenu(QMenu* menu) { fPopupMenu = menu; }

    TDiagrams* Parent() const { return fParent; }
    void SetParent(TDiagrams* parent) { fParent = parent; }

    // The working font: the font's pixel size times the zoom (at least one
    // pixel) on an otherwise default font.
    QFont Font() const;
    QFont BaseFont() const { return fFont; }
    void SetFont(const QFont& font) { fFont = font; }

    bool Locked() const { return fLocked; }
    virtual void SetLocked(bool value) { fLocked = value; }

    TDiagramNotifyEvent OnDblClick;
    TDiagramClickEvent OnClick;
    TOnAfterInsertEvent OnAfterInsert;
    TDiagramNotifyEvent OnDestroy;

    // The four coordinates, each rounded; not normalised.
    TDiagramRect GetRect() const;
    // The real form: edges written Left, Right, Bottom, Top, then the size
    // limits applied, minimum before maximum. Nothing when locked.
    void SetRect(double left, double top, double right, double bottom);
    void MoveRect(double x, double y) { SetRect(fLeft + x, fTop + y, fRight + x, fBottom + y); }
    // Shifts all four edges without size limits. Nothing when locked.
    void Move(double dx, double dy);
    TDiagramRect GetSelectionMarkerRect(THitCode code, const TDiagramRect& r) const;

    virtual void ResizeByHitCode(THitCode code, double x, double y);
    virtual void DrawShape(TDiagramCanvas& canvas, const TDiagramRect& r) = 0;
    virtual bool PopupContextMenu(QPoint screenPoint);
    virtual Qt::CursorShape GetHitCursor(THitCode code) const;
    virtual Qt::CursorShape GetDrawCursor(QPoint p, TCustomDiagramView* view);
    virtual bool CanMoveShape() const { return true; }
    virtual bool CanResizeShape() const { return true; }
    virtual bool CanInsertAt(QPoint p, TCustomDiagramView* view);
    // The drawing template places a copy of itself at the page point.
    virtual bool InsertAt(QPoint p, TCustomDiagramView* view);
    virtual void ShapeClick(QPoint p);
    virtual void DrawDiagram(QPainter& painter, double zoom);
    virtual void DrawSelectionMarkers(TDiagramCanvas& canvas, const TDiagramRect& r);
    // The rubber-band test: the normalised rectangles meet.
    virtual bool BodyInRect(const TDiagramRect& r) const;
    virtual THitCode GetHitResult(QPoint p) const;
    // The integer form: normalised, no size limits. Nothing when locked.
    virtual void SetRect(const TDiagramRect& r);
    virtual std::unique_ptr<TCustomDiagram> Clone() const = 0;
    virtual bool AcceptLink(TCustomDiagram* link, QPoint p) const;
    virtual void Assign(const TCustomDiagram& source);

    // The stored properties of the shape for a diagram file; other shapes are
    // named by their position in the collection.
    virtual void SaveProperties(QJsonObject& object,
                                const std::function<int(const TCustomDiagram*)>& indexOf) const;
    virtual void LoadProperties(const QJsonObject& object,
                                const std::function<TCustomDiagram*(int)>& shapeAt);

protected:
    // Moves the links of the parent collection attached to this shape.
    void UpdateLinks();

private:
    double fLeft = 0;
    double fTop = 0;
    double fRight = 0;
    double fBottom = 0;
    bool fSelected = false;
    double fZoom = 0;
    bool fLocked = false;
    QFont fFont;
    QPointer<QMenu> fPopupMenu;
    TDiagrams* fParent = nullptr;
};

class TDiagramRectangle : public TCustomDiagram {
    Q_OBJECT
public:
    TDiagramRectangle();
    void DrawShape(TDiagramCanvas& canvas, const TDiagramRect& r) override;
    std::unique_ptr<TCustomDiagram> Clone() const override;
};

// A straight line from (Left, Top) to (Right, Bottom), in any direction.
class TDiagramLine : public TCustomDiagram {
    Q_OBJECT
public:
    TDiagramLine();

    int LineWidth = 1;
    Qt::PenStyle PenStyle = Qt::SolidLine;

    void DrawShape(TDiagramCanvas& canvas, const TDiagramRect& r) override;
    void DrawSelectionMarkers(TDiagramCanvas& canvas, const TDiagramRect& r) override;
    THitCode GetHitResult(QPoint p) const override;
    bool BodyInRect(const TDiagramRect& r) const override;
    Qt::CursorShape GetHitCursor(THitCode code) const override;
    // Writes the four edges as given: no normalising, also when locked.
    void SetRect(const TDiagramRect& r) override;
    using TCustomDiagram::SetRect;
    std::unique_ptr<TCustomDiagram> Clone() const override;
    void Assign(const TCustomDiagram& source) override;
    void SaveProperties(QJsonObject& object,
                        const std::function<int(const TCustomDiagram*)>& indexOf) const override;
    void LoadProperties(const QJsonObject& object,
                        const std::function<TCustomDiagram*(int)>& shapeAt) override;
};

// The shape a context menu was opened for. The menu keeps only the address:
// the shape may be gone by the time an action runs, so callers look it up in
// their collection before they use it.
void SetPopupComponent(QMenu* menu, const TCustomDiagram* shape);
const TCustomDiagram* PopupComponent(const QMenu* menu);

// The shape classes a diagram file may name, by class name.
using TDiagramFactory = std::function<std::unique_ptr<TCustomDiagram>()>;
void RegisterDiagramClass(const QString& className, TDiagramFactory factory);
template <class T> void RegisterDiagramClass() {
    RegisterDiagramClass(QString::fromLatin1(T::staticMetaObject.className()),
                         [] { return std::unique_ptr<TCustomDiagram>(new T); });
}
// A new shape of a registered class, or none.
std::unique_ptr<TCustomDiagram> CreateDiagram(const QString& className);

// Calls visit for each pixel of the line from a to b (Bresenham's walk);
// stops early when visit returns true and reports whether it did.
bool WalkLine(QPoint a, QPoint b, const std::function<bool(QPoint)>& visit);
