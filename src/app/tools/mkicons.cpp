// Draws the program's own tool bar icons as PNG files: each icon once at
// 24x24 pixels ("<name>.png") and once at 48x48 for high-density screens
// ("<name>@2x.png"). The files are committed in src/app/icons and travel
// inside the program as Qt resources; regenerate them with
//   build/tools/mkicons src/app/icons
// (the target is not built by default: cmake --build build --target mkicons).
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Every icon is drawn on a 24-unit square; the painter scales it.
using TDraw = std::function<void(QPainter&)>;

const QColor kOutline(0x2b, 0x3a, 0x4a);
const QColor kDbBody(0x4f, 0x8f, 0xd8);
const QColor kDbTop(0x9c, 0xc6, 0xf2);
const QColor kGreen(0x2e, 0x9e, 0x44);
const QColor kRed(0xd2, 0x3c, 0x3c);
const QColor kYellow(0xf2, 0xc0, 0x2f);
const QColor kPaper(0xfc, 0xfc, 0xfa);

// The width is in icon units: 1.2 becomes 1.2 pixels at size 24 and 2.4 at size 48.
QPen Outline(qreal width = 1.2) {
    return QPen(kOutline, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A database cylinder in the left and upper part of the square.
void Database(QPainter& p, qreal x = 2.5, qreal y = 2, qreal w = 14, qreal h = 17) {
    // The height of the ellipses that close the cylinder. With the default arguments the straight
    // sides run from y 4.25 to 16.75, half a lid short of each end.
    const qreal lid = 4.5;
    QPainterPath body;
    body.moveTo(x, y + lid / 2);
    body.lineTo(x, y + h - lid / 2);
    // Qt counts angles counter-clockwise from three o'clock, so this runs from the left through
    // the bottom to the right and forms the rounded base.
    body.arcTo(QRectF(x, y + h - lid, w, lid), 180, 180);
    body.lineTo(x + w, y + lid / 2);
    // The negative sweep goes back from right to left along the lower half of the lid. The body is
    // therefore hollow at the top until the lid ellipse, drawn last, fills it.
    body.arcTo(QRectF(x, y, w, lid), 0, -180);
    p.setPen(Outline());
    p.setBrush(kDbBody);
    p.drawPath(body);
    // The rings between the platters.
    p.setBrush(Qt::NoBrush);
    // With a height of 17 the rings start about 5.7 and 11.3 units below y, dividing the body into
    // thirds.
    for (qreal ring : {h / 3, 2 * h / 3}) {
        QPainterPath arc;
        // arcTo draws a line from the current point to the start of the arc; starting at that very
        // point avoids a stray line from the origin.
        arc.moveTo(x, y + ring);
        arc.arcTo(QRectF(x, y + ring - lid / 2, w, lid), 180, 180);
        p.drawPath(arc);
    }
    p.setBrush(kDbTop);
    p.drawEllipse(QRectF(x, y, w, lid));
}

// A round badge in the lower right corner.
void Badge(QPainter& p, const QColor& color) {
    p.setPen(QPen(Qt::white, 1.2));
    p.setBrush(color);
    // The circle spans 12.5 to 23 in both directions, so its centre is 17.75, the point around
    // which the marks are laid out. The white rim separates it from the drawing below.
    p.drawEllipse(QRectF(12.5, 12.5, 10.5, 10.5));
}

// Call it after Badge, or the badge covers the mark. The brush is cleared because Badge leaves its
// own colour set on the painter.
void BadgeMark(QPainter& p, const QPainterPath& mark) {
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(mark);
}

// Two separate strokes of 5.5 units that cross at the badge centre; the second moveTo keeps them
// from being joined.
void Plus(QPainter& p) {
    QPainterPath mark;
    mark.moveTo(17.75, 15);
    mark.lineTo(17.75, 20.5);
    mark.moveTo(15, 17.75);
    mark.lineTo(20.5, 17.75);
    BadgeMark(p, mark);
}

void Minus(QPainter& p) {
    QPainterPath mark;
    mark.moveTo(15, 17.75);
    mark.lineTo(20.5, 17.75);
    BadgeMark(p, mark);
}

// Ten points, 36 degrees apart, alternate between the outer radius and 45 percent of it, which
// gives five tips. The angle starts at -90 degrees, which is up because y grows downwards. For
// centre (18, 17.5) and radius 6, the first tip is (18, 11.5) and the first inner corner about
// (19.6, 15.3).
void Star(QPainter& p, QPointF centre, qreal outer, const QColor& color) {
    QPainterPath star;
    for (int i = 0; i < 10; ++i) {
        const qreal radius = i % 2 ? outer * 0.45 : outer;
        const qreal angle = -M_PI / 2 + i * M_PI / 5;
        const QPointF point(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
        if (i == 0)
            star.moveTo(point);
        else
            star.lineTo(point);
    }
    // Closing the path gives the first tip a proper join instead of two loose line ends.
    star.closeSubpath();
    p.setPen(QPen(QColor(0x9a, 0x6b, 0x00), 0.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(color);
    p.drawPath(star);
}

// A sheet of paper with a folded corner.
void Sheet(QPainter& p, QRectF r) {
    const qreal fold = 3.5;
    QPainterPath sheet;
    sheet.moveTo(r.left(), r.top());
    sheet.lineTo(r.right() - fold, r.top());
    sheet.lineTo(r.right(), r.top() + fold);
    sheet.lineTo(r.right(), r.bottom());
    sheet.lineTo(r.left(), r.bottom());
    sheet.closeSubpath();
    p.setPen(Outline(1));
    p.setBrush(kPaper);
    p.drawPath(sheet);
    p.setPen(QPen(QColor(0x9a, 0xa8, 0xb8), 1));
    // The text lines begin below the fold and stop short of the lower edge. A sheet from y 2.5 to
    // 16.5 gets lines at 7.5, 10.5 and 13.5.
    for (qreal y = r.top() + 5; y < r.bottom() - 2; y += 3)
        p.drawLine(QPointF(r.left() + 2.5, y), QPointF(r.right() - 2.5, y));
}

// A curved arrow; mirrored for redo.
void CurvedArrow(QPainter& p, bool mirrored) {
    // The saved state keeps the mirroring, pen and brush from reaching whatever is drawn next.
    p.save();
    if (mirrored) {
        // Together the two calls map x to 24 - x, so the arrow tip moves from 2.5 to 21.5. In the
        // opposite order the drawing would land at negative x, outside the image.
        p.translate(24, 0);
        p.scale(-1, 1);
    }
    QPainterPath arc;
    arc.moveTo(7, 9);
    arc.cubicTo(QPointF(14, 5), QPointF(22, 8), QPointF(20, 15));
    arc.cubicTo(QPointF(19, 18), QPointF(16, 20), QPointF(12, 20));
    p.setPen(QPen(QColor(0x2f, 0x6f, 0xb8), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arc);
    QPainterPath head;
    // The shaft starts at (7, 9), inside this triangle, so the head drawn over it hides the
    // rounded line end.
    head.moveTo(2.5, 9.5);
    head.lineTo(9.5, 3.5);
    head.lineTo(10, 14);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2f, 0x6f, 0xb8));
    p.drawPath(head);
    p.restore();
}

// The name is the file name without suffix and is read as Latin-1. The function receives a painter
// already scaled to the 24-unit square.
struct TIcon {
    const char* name;
    TDraw draw;
};

// Within an icon, later shapes cover earlier ones, so the order of calls matters. The helpers
// leave their pen and brush set, so each shape drawn after them has to choose its own.
std::vector<TIcon> Icons() {
    return {
        {"register-database",
         [](QPainter& p) {
             Database(p);
             Badge(p, kGreen);
             Plus(p);
         }},
        {"unregister-database",
         [](QPainter& p) {
             Database(p);
             Badge(p, kRed);
             Minus(p);
         }},
        {"open-database",
         [](QPainter& p) {
             Database(p);
             Badge(p, kGreen);
             QPainterPath play;
             // The triangle's centre of gravity is at about x 17.7, so it looks centred in the
             // badge although its bounding box is not.
             play.moveTo(16.3, 15);
             play.lineTo(20.5, 17.75);
             play.lineTo(16.3, 20.5);
             play.closeSubpath();
             p.setPen(QPen(Qt::white, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.setBrush(Qt::white);
             p.drawPath(play);
         }},
        {"close-database",
         [](QPainter& p) {
             Database(p);
             Badge(p, QColor(0x6b, 0x75, 0x80));
             p.setPen(Qt::NoPen);
             p.setBrush(Qt::white);
             p.drawRect(QRectF(15.5, 15.5, 4.5, 4.5));
         }},
        {"create-database",
         [](QPainter& p) {
             Database(p);
             Star(p, QPointF(18, 17.5), 6, kYellow);
         }},
        {"create-memory-database",
         [](QPainter& p) {
             // A memory chip with its pins.
             p.setPen(QPen(kOutline, 1.4, Qt::SolidLine, Qt::FlatCap));
             // Gives pins at 5, 8.3, 11.6 and 14.9. The limit of 15 leaves room for rounding in
             // the repeated addition. The chip body is painted afterwards and its outline covers
             // the inner ends.
             for (qreal x = 5; x <= 15; x += 3.3) {
                 p.drawLine(QPointF(x, 2.5), QPointF(x, 5.5));
                 p.drawLine(QPointF(x, 17.5), QPointF(x, 20.5));
             }
             p.setPen(Outline());
             p.setBrush(QColor(0x3f, 0x7d, 0x58));
             p.drawRoundedRect(QRectF(2.5, 5.5, 15, 12), 1.5, 1.5);
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(0xc8, 0xe6, 0xd0));
             p.drawEllipse(QRectF(4.5, 7.5, 2.5, 2.5));
             Star(p, QPointF(18, 17.5), 6, kYellow);
         }},
        {"cut",
         [](QPainter& p) {
             p.setPen(QPen(QColor(0x6b, 0x75, 0x80), 1.8, Qt::SolidLine, Qt::RoundCap));
             // The blades mirror each other around x 12, and each ends at the ring on the opposite
             // side.
             p.drawLine(QPointF(8, 3), QPointF(15.5, 15));
             p.drawLine(QPointF(16, 3), QPointF(8.5, 15));
             p.setPen(QPen(kRed, 2));
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QRectF(3.5, 14.5, 6, 6));
             p.drawEllipse(QRectF(14.5, 14.5, 6, 6));
         }},
        {"copy",
         [](QPainter& p) {
             Sheet(p, QRectF(3.5, 2.5, 11, 14));
             // The second sheet lies 6 units right and 5 down; its opaque paper hides part of the
             // first.
             Sheet(p, QRectF(9.5, 7.5, 11, 14));
         }},
        {"paste",
         [](QPainter& p) {
             p.setPen(Outline());
             p.setBrush(QColor(0xb5, 0x85, 0x4b));
             p.drawRoundedRect(QRectF(3, 4, 14, 17), 1.5, 1.5);
             p.setBrush(QColor(0x9a, 0xa8, 0xb8));
             p.drawRoundedRect(QRectF(6.5, 2, 7, 4), 1, 1);
             Sheet(p, QRectF(10.5, 9.5, 10.5, 12.5));
         }},
        {"delete",
         [](QPainter& p) {
             p.setPen(QPen(kRed, 3.4, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(6, 6), QPointF(18, 18));
             p.drawLine(QPointF(18, 6), QPointF(6, 18));
         }},
        {"undo", [](QPainter& p) { CurvedArrow(p, false); }},
        {"redo", [](QPainter& p) { CurvedArrow(p, true); }},
        {"help",
         [](QPainter& p) {
             p.setPen(QPen(QColor(0x1f, 0x5a, 0x9e), 1.2));
             p.setBrush(QColor(0x3d, 0x84, 0xd4));
             p.drawEllipse(QRectF(2.5, 2.5, 19, 19));
             QPainterPath mark;
             // The hook ends at y 14.5, and the dot is a separate circle around y 18, which leaves
             // a small gap between them.
             mark.moveTo(9, 9.5);
             mark.cubicTo(QPointF(9, 5.5), QPointF(15, 5.5), QPointF(15, 9.5));
             mark.cubicTo(QPointF(15, 12), QPointF(12, 12), QPointF(12, 14.5));
             p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.setBrush(Qt::NoBrush);
             p.drawPath(mark);
             p.setPen(Qt::NoPen);
             p.setBrush(Qt::white);
             p.drawEllipse(QPointF(12, 18), 1.5, 1.5);
         }},
        {"homepage",
         [](QPainter& p) {
             p.setPen(Outline());
             p.setBrush(kPaper);
             p.drawRect(QRectF(5, 11, 14, 10));
             p.setBrush(QColor(0x2f, 0x6f, 0xb8));
             p.drawRect(QRectF(10, 14.5, 4, 6.5));
             QPainterPath roof;
             roof.moveTo(2.5, 12.5);
             roof.lineTo(12, 3);
             roof.lineTo(21.5, 12.5);
             roof.closeSubpath();
             // The roof comes last and covers the upper edge of the wall, which starts at y 11,
             // above the roof's base at 12.5.
             p.setBrush(kRed);
             p.drawPath(roof);
         }},
        {"exit",
         [](QPainter& p) {
             // The power sign.
             QPainterPath ring;
             ring.arcMoveTo(QRectF(4, 4.5, 16, 16), 60);
             ring.arcTo(QRectF(4, 4.5, 16, 16), 60, 420 - 60 - 60);
             p.setPen(QPen(kRed, 2.6, Qt::SolidLine, Qt::RoundCap));
             p.setBrush(Qt::NoBrush);
             p.drawPath(ring);
             p.drawLine(QPointF(12, 2.5), QPointF(12, 11));
         }},
    };
}

// Renders one icon at one size. An existing file is replaced, but a missing folder is not created
// and makes the save fail.
bool Write(const TIcon& icon, const QString& folder, int size, const char* suffix) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so the background has to be cleared first.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Size 24 gives a factor of 1 and size 48 a factor of 2, so one drawing serves both files.
    painter.scale(size / 24.0, size / 24.0);
    icon.draw(painter);
    // Painting has to be finished before the image is saved.
    painter.end();
    const QString file = QDir(folder).filePath(QString::fromLatin1(icon.name) + QLatin1String(suffix));
    if (image.save(file, "PNG")) return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    return false;
}

} // namespace

int main(int argc, char** argv) {
    // Must be set before the application object exists, since that loads the platform plugin. It
    // lets the tool run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Checked after the application object is built, because Qt removes its own options from argc
    // and argv.
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkicons <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // The first failure ends the run with 1; files written until then stay.
    for (const TIcon& icon : Icons())
        if (!Write(icon, folder, 24, ".png") || !Write(icon, folder, 48, "@2x.png")) return 1;
    return 0;
}
