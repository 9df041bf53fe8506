#include "diagramcanvas.h"

#include <QFontMetrics>
#include <QImage>

#include <cmath>

void TDiagramCanvas::AdjustXY(int& y, int& x) const {
    y = Adjust(y);
    x = Adjust(x);
}

void TDiagramCanvas::AdjustRect(TDiagramRect& rect) const {
    rect = {Adjust(rect.Left), Adjust(rect.Top), Adjust(rect.Right), Adjust(rect.Bottom)};
}

void TDiagramCanvas::MoveTo(int x, int y) {
    fPenPos = {Adjust(x), Adjust(y)};
}

void TDiagramCanvas::LineTo(int x, int y) {
    const QPoint to(Adjust(x), Adjust(y));
    DeviceLine(fPenPos.x(), fPenPos.y(), to.x(), to.y());
    fPenPos = to;
}

void TDiagramCanvas::DeviceLine(int x1, int y1, int x2, int y2) {
    if (x1 == x2 && y1 == y2) return;
    // The end pixel is not part of the line; for the horizontal and vertical
    // lines of boxes and grids this keeps joins and edges where they belong.
    if (y1 == y2)
        x2 += x2 > x1 ? -1 : 1;
    else if (x1 == x2)
        y2 += y2 > y1 ? -1 : 1;
    if ((x1 == x2 || y1 == y2) && SolidPixelPen()) {
        // The same pixels as the one-pixel line, filled as a rectangle: the
        // grid alone draws hundreds of these on every repaint.
        fPainter.fillRect(
            QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2), std::max(y1, y2))),
            fPainter.pen().brush());
        return;
    }
    fPainter.drawLine(x1, y1, x2, y2);
}

bool TDiagramCanvas::SolidPixelPen() const {
    // A solid, aliased pen one pixel wide whose line covers both end points,
    // under a transform that only moves by whole pixels.
    const QPen& pen = fPainter.pen();
    if (pen.style() != Qt::SolidLine || (pen.widthF() != 0 && pen.widthF() != 1) ||
        pen.capStyle() == Qt::FlatCap || pen.brush().style() != Qt::SolidPattern ||
        fPainter.testRenderHint(QPainter::Antialiasing))
        return false;
    const QTransform& transform = fPainter.transform();
    return transform.type() <= QTransform::TxTranslate && transform.dx() == std::round(transform.dx()) &&
           transform.dy() == std::round(transform.dy());
}

void TDiagramCanvas::Rectangle(int x1, int y1, int x2, int y2) {
    DeviceRectangle(Adjust(x1), Adjust(y1), Adjust(x2), Adjust(y2));
}

void TDiagramCanvas::DeviceRectangle(int x1, int y1, int x2, int y2) {
    const TDiagramRect r = TDiagramRect{x1, y1, x2, y2}.Normalized();
    if (r.Width() <= 0 || r.Height() <= 0) return;
    if (fPainter.pen().style() == Qt::NoPen) {
        fPainter.fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), fPainter.brush());
        return;
    }
    // A one-pixel pen covers (x, y) to (x + w, y + h): the outline then lies on
    // the left and top edges and one pixel inside the right and bottom ones.
    fPainter.drawRect(QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1));
}

void TDiagramCanvas::FillRect(const TDiagramRect& rect) {
    TDiagramRect r = rect;
    AdjustRect(r);
    r = r.Normalized();
    fPainter.fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), fPainter.brush());
}

void TDiagramCanvas::FrameRect(const TDiagramRect& rect) {
    TDiagramRect r = rect;
    AdjustRect(r);
    r = r.Normalized();
    if (r.Width() <= 0 || r.Height() <= 0) return;
    fPainter.save();
    fPainter.setPen(QPen(fPainter.brush().color(), 1));
    fPainter.setBrush(Qt::NoBrush);
    fPainter.drawRect(QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1));
    fPainter.restore();
}

void TDiagramCanvas::Polygon(const QPolygon& points) {
    QPolygon scaled;
    scaled.reserve(points.size());
    for (const QPoint& p : points)
        scaled << AdjustPoint(p);
    fPainter.drawPolygon(scaled);
}

void TDiagramCanvas::StretchDraw(const TDiagramRect& rect, const QImage& image) {
    TDiagramRect r = rect;
    AdjustRect(r);
    r = r.Normalized();
    if (r.Width() <= 0 || r.Height() <= 0) return;
    fPainter.drawImage(QRect(r.Left, r.Top, r.Width(), r.Height()), image);
}

void TDiagramCanvas::TextRect(TDiagramRect& rect, const QString& text, int flags) {
    AdjustRect(rect);
    const TDiagramRect r = rect.Normalized();
    fPainter.drawText(QRect(r.Left, r.Top, r.Width(), r.Height()), flags, text);
}

int TDiagramCanvas::TextWidth(const QString& text) const {
    return fPainter.fontMetrics().horizontalAdvance(text);
}
