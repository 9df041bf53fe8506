// The diagram view: a scrolling window that shows a collection of shapes on
// a page of fixed virtual size, zoomed, with an optional grid and a margin
// frame, and edits them with the mouse and the keyboard.
//
// The view paints with QPainter on a plain scroll area rather than through a
// graphics scene: page and window coordinates convert by integer rounding,
// scroll ranges and steps are whole pixels, and selection, moving, z-order and
// undo are the collection's own.
#pragma once

#include "diagram/diagrams.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QFlags>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class QMenu;

enum class TDiagramViewState { dvsNone, dvsDrawing, dvsMoving, dvsResizing, dvsRubberBanding, dvsLink };

enum TDiagramKeyOption : unsigned {
    dkoDeleteEnabled = 1u << 0,
    dkoInsertEnabled = 1u << 1,
    dkoZoomEnabled = 1u << 2,
    dkoCancelMultiDraw = 1u << 3,
    dkoPage = 1u << 4,
    dkoCopy = 1u << 5,
    dkoEdit = 1u << 6,
    dkoArrowEnabled = 1u << 7,
};
Q_DECLARE_FLAGS(TDiagramKeyOptions, TDiagramKeyOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TDiagramKeyOptions)
inline constexpr TDiagramKeyOptions kAllDiagramKeyOptions = TDiagramKeyOptions(0xFFu);

// Where shapes may go: anywhere, within the page, or within its margins.
enum class TDiagramRestraints { drNone, drVirtual, drMargin };

class TCustomDiagramView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // The fixed margins of the page, page units.
    static constexpr int kLeftMargin = 8;
    static constexpr int kTopMargin = 8;
    static constexpr int kRightMargin = 8;
    static constexpr int kBottomMargin = 16;
    // The least zoom: the conversions divide by it.
    static constexpr double kZoomFloor = 0.01;

    explicit TCustomDiagramView(QWidget* parent = nullptr);
    ~TCustomDiagramView() override;

    TDiagrams* Diagrams() const { return fDiagrams.get(); }

    // ---- page and appearance (stored; shown at the next repaint) ----------
    QColor Color = Qt::white;
    QColor MarginColor = Qt::red;
    bool MarginVisible = true;
    bool GridVisible = true;
    QColor GridColor = QColor(0xCA, 0xCA, 0xCA);
    int GridWidth = 16;
    int GridHeight = 8;
    Qt::PenStyle GridPenStyle = Qt::SolidLine;
    int MarkerWidth = 8;
    int MarkerHeight = 8;
    double ZoomFactor = 0.01;
    QColor NonClientBkgndColor = Qt::black;
    TDiagramKeyOptions KeyOptions = kAllDiagramKeyOptions;
    TDiagramRestraints Restraints = TDiagramRestraints::drNone;
    bool SnapToGrid = false;
    // Ctrl+Z with dkoEdit undoes the last edit; owners whose own state the
    // snapshots do not hold turn this off.
    bool UndoEnabled = true;
    // The view's own context menu (not owned).
    QPointer<QMenu> PopupMenu;

    int VirtualWidth() const { return fVirtualWidth; }
    int VirtualHeight() const { return fVirtualHeight; }
    void SetVirtualWidth(int value);
    void SetVirtualHeight(int value);
    QSize GetVirtualSize() const;
    void SetVirtualSize(QSize size);

    double Zoom() const { return fZoom; }
    // Clamped to ZoomMin (never below kZoomFloor) and ZoomMax; announced by ZoomChanged.
    void SetZoom(double value);
    double ZoomMin() const { return fZoomMin; }
    double ZoomMax() const { return fZoomMax; }
    void SetZoomMin(double value) { fZoomMin = value <= 0 ? 0 : value; }
    void SetZoomMax(double value) { fZoomMax = value <= 0 ? 0 : value; }

    bool Modified() const { return fDiagrams->Modified(); }
    void SetModified(bool value) { fDiagrams->SetModified(value); }

    // State back to rest: zoom 1.0 without announcement, no template, no panning.
    void Reset();
    // Reset, then every shape and snapshot gone.
    void Clear();

    // ---- coordinates ------------------------------------------------------
    QPoint ScreenToVirtual(QPoint client) const;
    TDiagramRect ScreenToVirtual(const TDiagramRect& client) const;
    TDiagramRect VirtualToScreen(const TDiagramRect& page) const;
    // Scaled only, without the scroll positions.
    QPoint VirtualToScreen(QPoint page) const;
    int HorzPosition() const;
    int VertPosition() const;

    // ---- geometry helpers ---------------------------------------------------
    int SnapX(double v) const;
    int SnapY(double v) const;
    void RestrainRect(double& left, double& top, double& right, double& bottom) const;
    void RestrainPoint(double& x, double& y) const;
    void RestrainDelta(double& dx, double& dy) const;
    // Scroll by a delta; the distance actually scrolled.
    int ScrollHorz(int delta);
    int ScrollVert(int delta);
    void UpdateScrollRanges();

    // ---- editing ------------------------------------------------------------
    TDiagramViewState ViewState() const { return fViewState; }
    void SetViewState(TDiagramViewState state) { fViewState = state; }
    THitCode HitCode() const { return fHitCode; }
    void SetHitCode(THitCode code) { fHitCode = code; }
    bool Drawing() const { return fDrawing; }
    bool Panning() const { return fPanning; }
    QPoint PanningOrigin() const { return fPanningOrigin; }
    TCustomDiagram* DrawingTemplate() const { return fTemplate.get(); }

    // Takes the template (none ends drawing) that the next clicks place.
    void StartDrawingDiagram(std::unique_ptr<TCustomDiagram> diagram);
    // Places a copy of the template at a client point without the mouse; the
    // template stays with the view.
    void InsertDiagram(std::unique_ptr<TCustomDiagram> diagram, int x, int y);

    void UnSelectAll();
    void SelectAll();
    void DeleteAllSelected();
    void Cut();
    void Copy();
    void Paste();
    void Duplicate();
    void Undo();
    void Group();
    void UnGroup();
    void Lock();
    void UnLock();
    void Up();
    void Down();
    void GoTop();
    void GoBottom();
    void ShowProperties() {}

    // The last selected shape in list order, or none.
    TCustomDiagram* GetSelectedDiagram() const;
    int SelectedCount() const { return fDiagrams->SelectedCount(); }

    // Shows a cursor over the page at once.
    void ShowCursor(Qt::CursorShape shape);
    Qt::CursorShape CurrentCursor() const;

    // Where finished mouse moves and key moves put a shape.
    virtual void ApplyDiagramRect(TCustomDiagram* diagram, const TDiagramRect& rect);

    // The cursor position in client pixels, read by each panning tick.
    std::function<QPoint()> CursorPosition;

    // The wheel-delta accumulator shared by every view.
    static int& WheelAccumulator();

    // Writes the view's properties and every shape to a diagram file (JSON),
    // replacing the file only when all of it was written.
    bool SaveToFile(const QString& fileName, QString* error = nullptr) const;
    // Reads a whole diagram file; only when it holds nothing but registered
    // shape classes is the view cleared and filled from it.
    bool LoadFromFile(const QString& fileName, QString* error = nullptr);

    // Paints the whole client area: background, page, grid, margins, shapes,
    // panning marker and rubber band.
    void PaintView(QPainter& painter);

signals:
    void ZoomChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void LeftPress(QPoint s, bool ctrl);
    void RightPress(QPoint s);
    void MiddlePress(QPoint s);
    void StopPanning();
    void PanningTick();
    QPoint DragAutoScroll(QPoint s);
    QPoint GrabOffset(QPoint s, const TCustomDiagram* diagram) const;
    void UpdateCursor(QPoint s);
    Qt::CursorShape PanningCursor(QPoint s) const;
    void KeyMove(double dx, double dy);
    void KeyResize(double dx, double dy);
    // The area that restraints keep shapes in; false for drNone.
    bool RestraintArea(double& x0, double& y0, double& x1, double& y1) const;

    std::unique_ptr<TDiagrams> fDiagrams;
    int fVirtualWidth = 2000;
    int fVirtualHeight = 1000;
    double fZoom = 1.0;
    double fZoomMin = 0.0;
    double fZoomMax = 10.0;

    TDiagramViewState fViewState = TDiagramViewState::dvsNone;
    THitCode fHitCode = THitCode::htNone;
    bool fDrawing = false;
    std::unique_ptr<TCustomDiagram> fTemplate;
    QPointer<TCustomDiagram> fAnchor;
    QPoint fGrabOffset;
    TDiagramRect fRubberBand;

    bool fPanning = false;
    QPoint fPanningOrigin;
    QTimer fPanningTimer;
};

// The view with the page colour aqua and a size of 300 × 400.
class TDiagramView : public TCustomDiagramView {
    Q_OBJECT
public:
    explicit TDiagramView(QWidget* parent = nullptr);
};
