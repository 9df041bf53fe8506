// The zoom canvas: a painter whose drawing operations take page units and
// scale every coordinate by the zoom, rounding each one. It follows the
// drawing rules shapes are written for: a rectangle covers its left and top
// edges but not its right and bottom ones, and a straight line leaves out its
// last pixel.
#pragma once

#include "diagram/diagramtypes.h"

#include <QPainter>
#include <QPolygon>

class QImage;

class TDiagramCanvas {
public:
    TDiagramCanvas(QPainter& painter, double zoom) : fPainter(painter), fZoom(zoom) {}

    QPainter& Painter() { return fPainter; }
    double Zoom() const { return fZoom; }

    // The scaling helpers.
    int Adjust(double v) const { return RoundInt(v * fZoom); }
    void AdjustXY(int& y, int& x) const;
    void AdjustRect(TDiagramRect& rect) const;
    QPoint AdjustPoint(QPoint p) const { return {Adjust(p.x()), Adjust(p.y())}; }

    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    // Outline in the pen, inside filled with the brush; right and bottom edges excluded.
    void Rectangle(int x1, int y1, int x2, int y2);
    void Rectangle(const TDiagramRect& rect) { Rectangle(rect.Left, rect.Top, rect.Right, rect.Bottom); }
    void FillRect(const TDiagramRect& rect);
    void FrameRect(const TDiagramRect& rect);
    void Polygon(const QPolygon& points);
    void StretchDraw(const TDiagramRect& rect, const QImage& image);
    // Scales the rectangle in place and draws the text into it with Qt's
    // alignment flags.
    void TextRect(TDiagramRect& rect, const QString& text, int flags);
    // The painter's own measure, not scaled.
    int TextWidth(const QString& text) const;

    // The pen position, unscaled on reading, scaled on writing.
    QPoint PenPos() const { return fPenPos; }
    void SetPenPos(QPoint p) { fPenPos = AdjustPoint(p); }

    // Drawing in device pixels, for operations that were already scaled.
    void DeviceRectangle(int x1, int y1, int x2, int y2);
    void DeviceLine(int x1, int y1, int x2, int y2);

private:
    // Whether a horizontal or vertical line of the current pen covers
    // exactly the rectangle between its end points.
    bool SolidPixelPen() const;

    QPainter& fPainter;
    double fZoom;
    QPoint fPenPos;
};
