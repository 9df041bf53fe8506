// Links: line shapes whose two ends can be attached to other shapes and
// follow them when they move or resize. Each end is a terminator that names
// the attached shape and the relative attachment point inside its rectangle.
#pragma once

#include "diagram/customdiagram.h"

#include <QPointer>
#include <QPolygon>

class TCustomDiagramLink;

class TLinkTerminator {
public:
    explicit TLinkTerminator(TCustomDiagramLink* link) : fLink(link) {}

    // The attached shape; none once that shape is destroyed.
    TCustomDiagram* Diagram() const { return fDiagram; }
    void SetDiagram(TCustomDiagram* diagram) { fDiagram = diagram; }
    TCustomDiagramLink* Link() const { return fLink; }

    // The attachment point is (Left + width × X factor, Top + height × Y factor).
    double OffsetXFactor() const { return fOffsetX; }
    double OffsetYFactor() const { return fOffsetY; }
    // A changed factor moves the link's end at once.
    void SetOffsetXFactor(double value);
    void SetOffsetYFactor(double value);
    // Stores a factor without moving the link.
    void StoreOffsetXFactor(double value) { fOffsetX = value; }
    void StoreOffsetYFactor(double value) { fOffsetY = value; }

    // The shape and both factors, without moving the link.
    void Assign(const TLinkTerminator& source);
    // The attachment point on the attached shape's current rectangle.
    QPointF AttachmentPoint() const;

private:
    TCustomDiagramLink* fLink;
    QPointer<TCustomDiagram> fDiagram;
    double fOffsetX = 0;
    double fOffsetY = 0;
};

class TCustomDiagramLink : public TDiagramLine {
    Q_OBJECT
public:
    TCustomDiagramLink();
    ~TCustomDiagramLink() override;

    TLinkTerminator* StartLink() const { return fStart.get(); }
    TLinkTerminator* EndLink() const { return fEnd.get(); }

    bool IsConnected(const TCustomDiagram* diagram) const;
    void SetLinks(const TLinkTerminator& start, const TLinkTerminator& end);

    // Draws an arrow head at the end point (the plain link's start mark).
    virtual void DrawStartMark(TDiagramCanvas& canvas, const TDiagramRect& r);
    virtual void DrawEndMark(TDiagramCanvas& canvas, const TDiagramRect& r);
    // Recomputes both ends from the attached shapes.
    virtual void UpdateRect();

    void DrawShape(TDiagramCanvas& canvas, const TDiagramRect& r) override;
    Qt::CursorShape GetDrawCursor(QPoint p, TCustomDiagramView* view) override;
    // Locking a link also locks its shapes.
    void SetLocked(bool value) override;
    bool CanMoveShape() const override;
    bool CanResizeShape() const override;
    bool CanInsertAt(QPoint p, TCustomDiagramView* view) override;
    bool InsertAt(QPoint p, TCustomDiagramView* view) override;
    void DrawSelectionMarkers(TDiagramCanvas&, const TDiagramRect&) override {}
    void Assign(const TCustomDiagram& source) override;
    std::unique_ptr<TCustomDiagram> Clone() const override;
    void SaveProperties(QJsonObject& object,
                        const std::function<int(const TCustomDiagram*)>& indexOf) const override;
    void LoadProperties(const QJsonObject& object,
                        const std::function<TCustomDiagram*(int)>& shapeAt) override;

protected:
    // The first shape of the view's collection that accepts this link at p.
    TCustomDiagram* FindAcceptingShape(QPoint p, TCustomDiagramView* view);
    // Guards against links that end on each other moving each other forever.
    bool fUpdating = false;

private:
    std::unique_ptr<TLinkTerminator> fStart;
    std::unique_ptr<TLinkTerminator> fEnd;
};

// The arrow head at the end of a line from start to end, in page units: 20
// long, 14 wide, its back notched to 12; empty when the two points coincide.
QPolygon ArrowHeadPolygon(QPoint start, QPoint end);
