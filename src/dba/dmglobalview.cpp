/*
 * Paints the program's icons at run time and keeps the font and colour for grid content. The
 * constructor walks the image numbers: ImageOf turns each into a shape and a colour, MakeIcon has
 * DrawImage paint it at several sizes, and the icon lands in a list at the position of its number,
 * where ExtractImage looks it up. RefreshConfig derives the content style from the configuration
 * and announces it with ContentStyleChanged. It runs again whenever the data module that
 * FollowDataModule has connected to reports refreshed settings. dmGlobalView() hands out the
 * shared view, creating it on first use and checking for a new data module on every call.
 */
#include "dba/dmglobalview.h"

#include "db/dmglobal.h"
#include "db/nodetypes.h"
#include "lib/configuration.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <memory>

namespace {

// The shared view: set by the constructor, cleared by the destructor, so a later dmGlobalView()
// builds a new one instead of returning a dead pointer.
TdmGlobalView* gView = nullptr;

// The pictures are drawn, so that they stay sharp at any scale and need no
// files beside the program.
enum class TShape {
    None,
    Document,
    Query,
    Databases,
    Register,
    Database,
    CloseDb,
    OpenDb,
    Unregister,
    Table,
    Folder,
    View,
    Trigger,
    Key,
    CreateDb,
    Collation,
    Field,
    Memory
};

// One shape serves several image numbers and the colour tells them apart: a database is green for
// eiDatabase and grey for eiDatabaseClosed.
struct TImage {
    TShape shape;
    QColor colour;
};

const QColor kBlue(0x2f, 0x6f, 0xb7), kGreen(0x2e, 0x9b, 0x4f), kGrey(0x8a, 0x8a, 0x8a),
    kOrange(0xe0, 0x8a, 0x1e), kPurple(0x8e, 0x4c, 0xb8), kRed(0xc6, 0x3b, 0x3b), kGold(0xd9, 0xa4, 0x1a),
    kTeal(0x1f, 0x8f, 0x99);

// Image numbers as the node objects use them.
TImage ImageOf(TExplorerImage image) {
    switch (image) {
    case eiDocument:
        return {TShape::Document, kBlue};
    case eiQuery:
        return {TShape::Query, kGreen};
    case eiGreyDocument:
        return {TShape::Document, kGrey};
    case eiDatabases:
        return {TShape::Databases, kBlue};
    case eiRegisterDb:
        return {TShape::Register, kGreen};
    case eiDatabase:
        return {TShape::Database, kGreen};
    case eiDatabaseClosed:
        return {TShape::Database, kGrey};
    case eiOpenDb:
        return {TShape::OpenDb, kGreen};
    case eiUnregisterDb:
        return {TShape::Unregister, kRed};
    case eiTable:
        return {TShape::Table, kBlue};
    case eiFolder:
        return {TShape::Folder, kGold};
    case eiView:
        return {TShape::View, kTeal};
    case eiTempView:
        return {TShape::View, kOrange};
    case eiTempTable:
        return {TShape::Table, kOrange};
    case eiSystemTable:
        return {TShape::Table, kGrey};
    case eiTrigger:
        return {TShape::Trigger, kGold};
    case eiTempTrigger:
        return {TShape::Trigger, kOrange};
    case eiIndex:
        return {TShape::Key, kGold};
    case eiSystemIndex:
        return {TShape::Key, kGrey};
    case eiTempIndex:
        return {TShape::Key, kOrange};
    case eiCreateDb:
        return {TShape::CreateDb, kBlue};
    case eiVirtualTable:
        return {TShape::Table, kPurple};
    case eiCollation:
        return {TShape::Collation, kPurple};
    case eiField:
        return {TShape::Field, kBlue};
    case eiMemoryDb:
        return {TShape::Memory, kGreen};
    case eiMemoryDbClosed:
        return {TShape::Memory, kGrey};
    case eiKeyField:
        return {TShape::Key, kGold};
    // A number without a picture still yields an entry, an empty icon, so the numbers after it
    // keep their places in the list.
    default:
        return {TShape::None, kGrey};
    }
}

// The curved caps take a quarter of the height: with a height of 16 the cap is 4, and the straight
// sides start 2 below the top and end 2 above the bottom.
void DrawCylinder(QPainter& p, const QRectF& r, const QColor& c) {
    const qreal cap = r.height() / 4;
    QPainterPath body;
    body.moveTo(r.left(), r.top() + cap / 2);
    body.lineTo(r.left(), r.bottom() - cap / 2);
    // Starts at the left end of the lower ellipse and sweeps 180 degrees counterclockwise, which
    // in Qt runs through the bottom to the right side.
    body.arcTo(QRectF(r.left(), r.bottom() - cap, r.width(), cap), 180, 180);
    body.lineTo(r.right(), r.top() + cap / 2);
    p.setPen(QPen(c.darker(150), 1));
    p.setBrush(c);
    p.drawPath(body);
    // The lid goes on last, because it hides the open upper edge of the body.
    p.setBrush(c.lighter(140));
    p.drawEllipse(QRectF(r.left(), r.top(), r.width(), cap));
}

void DrawTable(QPainter& p, const QRectF& r, const QColor& c) {
    p.setPen(QPen(c.darker(140), 1));
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.fillRect(QRectF(r.left(), r.top(), r.width(), r.height() / 4), c);
    p.setPen(QPen(c.lighter(120), 1));
    // Starts at 2 because the header strip already ends at the first quarter: a height of 16 puts
    // the row lines at 8 and 12.
    for (int i = 2; i < 4; ++i) {
        const qreal y = r.top() + r.height() * i / 4;
        p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
    }
    p.drawLine(QPointF(r.center().x(), r.top() + r.height() / 4), QPointF(r.center().x(), r.bottom()));
}

void DrawKey(QPainter& p, const QRectF& r, const QColor& c) {
    p.setPen(QPen(c.darker(150), 1));
    p.setBrush(c);
    const qreal d = r.height() * 0.5;
    p.drawEllipse(QRectF(r.left(), r.center().y() - d / 2, d, d));
    // The hole is painted white over the head rather than cut out, so it must follow the head.
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(r.left() + d * 0.3, r.center().y() - d * 0.15, d * 0.3, d * 0.3));
    p.setBrush(c);
    // The shaft and teeth have fixed thicknesses in pixels; only the head and the shaft's length
    // follow the rectangle.
    p.drawRect(QRectF(r.left() + d, r.center().y() - 1.5, r.width() - d, 3));
    p.drawRect(QRectF(r.right() - 3, r.center().y(), 2, 4));
    p.drawRect(QRectF(r.right() - 6, r.center().y(), 2, 3));
}

// s is the side of the square picture in pixels. Coordinates are fractions of it, so the same code
// serves every size. Pen and brush carry over from one step to the next, so each case sets what it
// needs.
void DrawImage(QPainter& p, const TImage& image, qreal s) {
    const QColor& c = image.colour;
    const QRectF full(1, 1, s - 2, s - 2);
    switch (image.shape) {
    case TShape::None:
        break;
    case TShape::Document:
    case TShape::Query:
        p.setPen(QPen(c.darker(140), 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(s * 0.2, s * 0.08, s * 0.6, s * 0.84));
        p.setPen(QPen(c, 1));
        // The text lines fall at 0.27, 0.44, 0.61 and 0.78 of the side, inside the sheet, which
        // spans 0.08 to 0.92.
        for (int i = 1; i < 5; ++i)
            p.drawLine(QPointF(s * 0.3, s * (0.1 + 0.17 * i)), QPointF(s * 0.7, s * (0.1 + 0.17 * i)));
        if (image.shape == TShape::Query) {
            p.setBrush(c);
            QPolygonF play{QPointF(s * 0.55, s * 0.5), QPointF(s * 0.95, s * 0.72),
                           QPointF(s * 0.55, s * 0.94)};
            p.drawPolygon(play);
        }
        break;
    case TShape::Databases:
        // The rear cylinder is painted first and lighter, as the front one overlaps it between 0.4
        // and 0.6 of the width.
        DrawCylinder(p, QRectF(s * 0.05, s * 0.2, s * 0.55, s * 0.7), c.lighter(115));
        DrawCylinder(p, QRectF(s * 0.4, s * 0.08, s * 0.55, s * 0.7), c);
        break;
    case TShape::Database:
        DrawCylinder(p, QRectF(s * 0.15, s * 0.08, s * 0.7, s * 0.84), c);
        break;
    case TShape::Register:
    case TShape::CreateDb:
    case TShape::OpenDb:
    case TShape::CloseDb:
    // The braces are required: without them, jumps to the later cases would cross the
    // initialisation of m and a.
    case TShape::Unregister: {
        // The image's colour belongs to the sign beside the cylinder, which itself stays blue
        // except for CreateDb.
        DrawCylinder(p, QRectF(s * 0.05, s * 0.08, s * 0.62, s * 0.8),
                     image.shape == TShape::CreateDb ? c : kBlue);
        p.setPen(QPen(c.darker(130), s / 8));
        const QPointF m(s * 0.75, s * 0.72);
        const qreal a = s * 0.2;
        // These two get a diagonal cross, the other three a plus sign, both centred on m with arms
        // reaching a in each direction.
        if (image.shape == TShape::Unregister || image.shape == TShape::CloseDb) {
            p.drawLine(m - QPointF(a, a), m + QPointF(a, a));
            p.drawLine(m + QPointF(-a, a), m + QPointF(a, -a));
        } else {
            p.drawLine(m - QPointF(a, 0), m + QPointF(a, 0));
            p.drawLine(m - QPointF(0, a), m + QPointF(0, a));
        }
        break;
    }
    case TShape::Table:
        DrawTable(p, QRectF(s * 0.06, s * 0.15, s * 0.88, s * 0.7), c);
        break;
    case TShape::Folder: {
        p.setPen(QPen(c.darker(140), 1));
        p.setBrush(c.lighter(110));
        QPainterPath path;
        path.moveTo(s * 0.05, s * 0.25);
        path.lineTo(s * 0.4, s * 0.25);
        path.lineTo(s * 0.48, s * 0.35);
        path.lineTo(s * 0.95, s * 0.35);
        path.lineTo(s * 0.95, s * 0.85);
        path.lineTo(s * 0.05, s * 0.85);
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    case TShape::View:
        // The table behind is the same light blue for every view; only the two rings show the
        // image's colour.
        DrawTable(p, QRectF(s * 0.06, s * 0.1, s * 0.7, s * 0.55), kBlue.lighter(130));
        p.setPen(QPen(c.darker(130), s / 10));
        // DrawTable leaves a white brush behind, which would fill the rings and cover the table.
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(s * 0.3, s * 0.55, s * 0.3, s * 0.3));
        p.drawEllipse(QRectF(s * 0.64, s * 0.55, s * 0.3, s * 0.3));
        break;
    case TShape::Trigger: {
        p.setPen(QPen(c.darker(160), 1));
        p.setBrush(c);
        QPolygonF bolt{QPointF(s * 0.6, s * 0.04),  QPointF(s * 0.2, s * 0.55), QPointF(s * 0.47, s * 0.55),
                       QPointF(s * 0.35, s * 0.96), QPointF(s * 0.82, s * 0.4), QPointF(s * 0.53, s * 0.4)};
        p.drawPolygon(bolt);
        break;
    }
    case TShape::Key:
        DrawKey(p, QRectF(s * 0.04, s * 0.2, s * 0.92, s * 0.6), c);
        break;
    case TShape::Collation: {
        QFont font = QGuiApplication::font();
        // Sized in pixels, not points, so that the letters follow the picture: 9 at a side of 16,
        // 19 at 32.
        font.setPixelSize(static_cast<int>(s * 0.6));
        font.setBold(true);
        p.setFont(font);
        p.setPen(c);
        p.drawText(full, Qt::AlignCenter, QStringLiteral("Az"));
        break;
    }
    case TShape::Field:
        p.setPen(QPen(c.darker(140), 1));
        p.setBrush(c.lighter(150));
        p.drawRect(QRectF(s * 0.3, s * 0.1, s * 0.4, s * 0.8));
        p.fillRect(QRectF(s * 0.3, s * 0.1, s * 0.4, s * 0.2), c);
        break;
    case TShape::Memory:
        p.setPen(QPen(c.darker(150), 1));
        p.setBrush(c);
        p.drawRect(QRectF(s * 0.22, s * 0.22, s * 0.56, s * 0.56));
        for (int i = 0; i < 3; ++i) {
            // Three pins on each edge, at 0.3, 0.5 and 0.7 of the side, each ending where the
            // chip's body begins.
            const qreal t = s * (0.3 + 0.2 * i);
            p.drawLine(QPointF(t, s * 0.05), QPointF(t, s * 0.22));
            p.drawLine(QPointF(t, s * 0.78), QPointF(t, s * 0.95));
            p.drawLine(QPointF(s * 0.05, t), QPointF(s * 0.22, t));
            p.drawLine(QPointF(s * 0.78, t), QPointF(s * 0.95, t));
        }
        break;
    }
}

QIcon MakeIcon(const TImage& image) {
    QIcon icon;
    if (image.shape == TShape::None) return icon;
    for (int size : {16, 24, 32}) {
        QPixmap pixmap(size, size);
        // A new pixmap has undefined content, so it must be cleared before anything is painted.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        DrawImage(painter, image, size);
        // Painting has to be finished before the icon takes the pixmap.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

TdmGlobalView::TdmGlobalView(QObject* owner) : QObject(owner) {
    for (int i = 0; i <= eiLastImage; ++i)
        fExtract << MakeIcon(ImageOf(static_cast<TExplorerImage>(i)));
    // The SQL windows use the same pictures for now.
    fSql = fExtract;
    FollowDataModule();
    // With a module, FollowDataModule has already loaded the settings; without one they are loaded
    // here.
    if (!fModule) RefreshConfig();
    gView = this;
}

// Does nothing while there is no module or it is still the same one, so it can be called often.
void TdmGlobalView::FollowDataModule() {
    TdmGlobal* module = dmGlobal();
    if (!module || module == fModule) return;
    // Drops the earlier module's connections, so that only the current one triggers a refresh.
    if (fModule) disconnect(fModule, nullptr, this, nullptr);
    fModule = module;
    connect(module, &TdmGlobal::ConfigRefreshed, this, &TdmGlobalView::RefreshConfig);
    // Picks up settings that were loaded before the connection existed.
    RefreshConfig();
}

TdmGlobalView::~TdmGlobalView() {
    // Another view may have taken over as the shared one; then the pointer must stay.
    if (gView == this) gView = nullptr;
}

// An index outside the list, such as -1, gives an empty icon.
QIcon TdmGlobalView::ExtractImage(int index) {
    const QList<QIcon>& list = dmGlobalView()->ilExtract();
    return index >= 0 && index < list.size() ? list.at(index) : QIcon();
}

void TdmGlobalView::RefreshConfig() {
    // Starts again from the defaults, so nothing of the previous settings lingers; an empty name
    // or a size of 0 keeps the application's value.
    fContentFont = QGuiApplication::font();
    fContentColor = QColor(Qt::black);
    if (TConfiguration* config = Configuration()) {
        if (TFontData* font = config->GeneralOptions()->GridFont()) {
            if (!font->Name().isEmpty()) fContentFont.setFamily(font->Name());
            if (font->Size() > 0) fContentFont.setPointSize(font->Size());
            const TFontStyles style = font->Style();
            fContentFont.setBold(style.testFlag(fsBold));
            fContentFont.setItalic(style.testFlag(fsItalic));
            fContentFont.setUnderline(style.testFlag(fsUnderline));
            fContentFont.setStrikeOut(style.testFlag(fsStrikeOut));
            // Red sits in the lowest byte: 0x000000FF gives (255, 0, 0). A negative value keeps
            // black.
            const int colour = font->Color();
            // Stored as the platform's 0x00BBGGRR.
            if (colour >= 0)
                fContentColor = QColor(colour & 0xff, (colour >> 8) & 0xff, (colour >> 16) & 0xff);
        }
    }
    emit ContentStyleChanged();
}

TdmGlobalView* dmGlobalView() {
    if (!gView) {
        // Lives with the application when there is one.
        auto* view = new TdmGlobalView(QCoreApplication::instance());
        gView = view;
    }
    // The data module may appear or be replaced after the view was created, so each call checks
    // again.
    gView->FollowDataModule();
    return gView;
}
