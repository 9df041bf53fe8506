/*
 * Draws the table boxes and the three-segment relations of a diagram and handles clicks, dragging,
 * link acceptance, copying and JSON storage for them. Drawing a table also measures it: the widest
 * text found while painting sets the box's width, and a changed width asks for another paint. At
 * very small text sizes the finished drawing is kept in the global pixmap cache and reused while
 * its recorded inputs stay the same. A relation takes its ends from the base link's rectangle and
 * adds a middle X, which update, hit testing, dragging and drawing share.
 */
#include "ertable.h"

#include "diagram/diagramcanvas.h"
#include "diagram/diagrams.h"
#include "diagram/diagramview.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHash>
#include <QJsonObject>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionButton>

#include <cmath>
#include <cstdlib>

namespace {
// Draws a 12 × 12 key: a ring as the bow, a shaft and two bits, on a light background.
QImage MakeKeyImage(const QColor& fill, const QColor& outline) {
    QImage image(12, 12, QImage::Format_ARGB32);
    image.fill(QColor(0xF8, 0xF8, 0xF0));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(outline, 1));
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(0.5, 0.5, 5.5, 5.5));
    painter.drawRect(QRectF(5.5, 2.5, 6, 1.5));
    painter.drawRect(QRectF(8.5, 4, 1.5, 2.5));
    painter.drawRect(QRectF(10, 4, 1.5, 3.5));
    // The hole is painted last, in the background colour, over the filled ring. Both circles are
    // centred on 3.25, 3.25 (0.5 + 5.5 / 2 and 2 + 2.5 / 2), so the bow keeps an even width.
    painter.setBrush(QColor(0xF8, 0xF8, 0xF0));
    painter.drawEllipse(QRectF(2, 2, 2.5, 2.5));
    return image;
}
} // namespace

const QImage& PrimaryKeyImage() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const QImage image = MakeKeyImage(QColor(0xF0, 0xC8, 0x20), QColor(0x80, 0x60, 0x00));
    return image;
}

const QImage& ForeignKeyImage() {
    static const QImage image = MakeKeyImage(QColor(0x40, 0x80, 0xE0), QColor(0x10, 0x30, 0x80));
    return image;
}

// ---- table ------------------------------------------------------------------

TDiagramERTable::TDiagramERTable() {
    Color = Qt::white;
    FrameColor = Qt::black;
    MinWidth = 65;
    MinHeight = 4 * ItemHeight;
}

TDiagramERTable::~TDiagramERTable() {
    // The pixmap cache is shared by the whole application and would otherwise keep the picture
    // after its table is gone.
    QPixmapCache::remove(fPicture.Key);
}

void TDiagramERTable::Add(const TFieldItem& item) {
    fItems.push_back({item, {}});
    // One title row plus the field rows: three fields at a height of 16 give 4 * 16 + 1 = 65. The
    // last row then ends at 64, inside the box, which DrawContent requires before it draws a row.
    // The ItemHeight in force at this call is the one that counts.
    MinHeight = (Count() + 1) * ItemHeight + 1;
}

int TDiagramERTable::IndexOf(const QString& field) const {
    for (int i = 0; i < Count(); ++i)
        if (fItems[i].Item.Field.compare(field, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

int TDiagramERTable::GetItemAt(QPoint p) const {
    // Keeps the division below from dividing by zero.
    if (ItemHeight <= 0) return -1;
    // Row 0 of the division is the title, so fields start at 1. With Top 100 and ItemHeight 16, y
    // = 140 gives 40 / 16 = 2, which is field 1. Division truncates towards zero, so a point just
    // above the box also gives 0 and is rejected with the title.
    const int r = (p.y() - RoundInt(Top())) / ItemHeight;
    if (r <= 0 || r - 1 > Count() - 1) return -1;
    return r - 1;
}

TDiagramRect TDiagramERTable::GetItemRect(int index) const {
    const TDiagramRect r = GetRect();
    // Skips the title row: with Top 100 and ItemHeight 16, index 0 spans 116 to 132. The index is
    // not checked against Count().
    return {r.Left, r.Top + (index + 1) * ItemHeight, r.Right, r.Top + (index + 2) * ItemHeight};
}

void TDiagramERTable::UnlinkAll() {
    TDiagrams* diagrams = Parent();
    if (!diagrams) return;
    // Taken once before the loop, so a single snapshot holds the state with all the relations
    // still present.
    diagrams->Snapshot();
    // Runs backwards so that a deletion does not shift the entries still to be visited. The check
    // inside the loop covers a list that has shrunk by more than one entry.
    for (int i = diagrams->Count() - 1; i >= 0; --i) {
        if (i >= diagrams->Count()) continue;
        auto* relation = qobject_cast<TDiagramERRelation*>(diagrams->GetDiagram(i));
        if (relation && relation->IsConnected(this)) diagrams->Delete(i);
    }
}

bool TDiagramERTable::AcceptLink(TCustomDiagram* link, QPoint p) const {
    auto* relation = qobject_cast<TDiagramERRelation*>(link);
    if (!relation || link == this) return false;
    // A relation with both ends attached has no free end left to take.
    if (relation->StartLink()->Diagram() && relation->EndLink()->Diagram()) return false;
    // With AllowLinkToSelf off, a relation that already has one end here may not bring its other
    // end to the same table.
    if (!AllowLinkToSelf && relation->IsConnected(this)) return false;
    // GetItemAt looks at Y alone, so the horizontal test has to be made here.
    if (p.x() < RoundInt(Left()) || p.x() > RoundInt(Right())) return false;
    const int row = GetItemAt(p);
    // The title gives −1 and is refused, and so is a row whose field is the "*" entry.
    return row >= 0 && fItems[row].Item.Field != QLatin1String("*");
}

void TDiagramERTable::ShapeClick(QPoint p) {
    TCustomDiagram::ShapeClick(p);
    if (!Checkable) return;
    const int row = GetItemAt(p);
    if (row < 0) return;
    const TDiagramRect ir = GetItemRect(row);
    // The clickable area is in page units: for a row at Left 50 spanning 116 to 132 with Offset 2
    // it is 52 to 65 across and 118 to 130 down.
    const TDiagramRect box{ir.Left + Offset, ir.Top + Offset, ir.Left + Offset + 13, ir.Bottom - Offset};
    if (!box.Contains(p)) return;
    // Toggled before the callback, so the handler sees the new state. Checked is part of the item
    // comparison in PictureMatches, so a kept picture with the old state no longer matches.
    fItems[row].Item.Checked = !fItems[row].Item.Checked;
    if (OnCheckClicked) OnCheckClicked(this, row);
}

int TDiagramERTable::DrawText(QPainter& painter, TTextCache& cache, const QString& text, const QRect& box,
                              bool centred, bool paint) {
    const QFont font = painter.font();
    // Layout is the costly part, so it is repeated only when the text, pixel size, boldness or
    // available width differs from the cached one. The font is read from the painter, so callers
    // must set it before calling.
    if (cache.PixelSize != font.pixelSize() || cache.Bold != font.bold() || cache.Available != box.width() ||
        cache.Text != text) {
        const QFontMetrics metrics(font);
        cache.Text = text;
        cache.PixelSize = font.pixelSize();
        cache.Bold = font.bold();
        cache.Available = box.width();
        cache.Width = metrics.horizontalAdvance(text);
        cache.Height = metrics.height();
        // A negative width, possible when the box is narrower than its offsets, is raised to 0 for
        // the eliding.
        cache.Laid.setText(cache.Width > box.width()
                               ? metrics.elidedText(text, Qt::ElideRight, std::max(box.width(), 0))
                               : text);
        // Without this, QStaticText would guess the format, and a name containing markup
        // characters could be rendered as rich text.
        cache.Laid.setTextFormat(Qt::PlainText);
        cache.Laid.prepare(QTransform(), font);
    }
    // The elided text fits the box's width; a box lower than the font at
    // small zooms lets the text overlap the row lines, as it would on paper.
    if (paint && box.width() > 0 && box.height() > 0) {
        // Centring uses the width of the text as laid out, which is smaller than cache.Width once
        // it has been elided.
        const int shown = static_cast<int>(cache.Laid.size().width());
        const int x = centred ? box.left() + (box.width() - shown) / 2 : box.left();
        const int y = box.top() + (box.height() - cache.Height) / 2;
        painter.drawStaticText(x, y, cache.Laid);
    }
    // The full width, not the elided one, lets DrawContent widen a box that is too narrow. It does
    // not depend on the box's current width, so the fitting settles instead of chasing itself.
    return cache.Width;
}

namespace {
// The system's check box at a size, drawn once.
const QPixmap& CheckBoxPixmap(int side, bool checked) {
    static QHash<int, QPixmap> cache;
    // Packs size and state into one number: side 13 gives 26 unchecked and 27 checked, so no two
    // combinations collide.
    const int key = side * 2 + (checked ? 1 : 0);
    auto found = cache.find(key);
    if (found != cache.end()) return *found;
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QStyleOptionButton option;
    option.rect = QRect(0, 0, side, side);
    option.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
    QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter);
    // Painting must end before the pixmap is copied into the cache.
    painter.end();
    // The reference points into the hash, where a later insertion may move entries, so it should
    // be used at once, as DrawContent does.
    return *cache.insert(key, pixmap);
}
} // namespace

namespace {
// Text this many pixels high and smaller shows no legible letters.
constexpr int kIllegibleTextPixels = 4;

// Whether a rectangle of the painter's coordinates meets the area it paints.
bool Shows(const QPainter& painter, const QRect& rect) {
    const QRect onDevice = painter.transform().mapRect(rect);
    // The clip bounds come in the painter's logical coordinates and are mapped like the rectangle,
    // so that both are compared in the same space. Without a clip the whole device counts as
    // painted.
    const QRect painted = painter.hasClipping()
                              ? painter.transform().mapRect(painter.clipBoundingRect()).toAlignedRect()
                              : QRect(0, 0, painter.device()->width(), painter.device()->height());
    return onDevice.intersects(painted);
}

// Whether a picture drawn into an image and copied onto the painter gives
// the pixels that drawing there directly would: a raster painter that only
// moves by whole device pixels and blends plainly.
bool CopiesExactly(QPainter& painter) {
    const QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster) return false;
    if (painter.opacity() != 1.0 || painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    const QTransform transform = painter.deviceTransform();
    // Any scaling or rotation fails the type test, and a shift of 10.5 pixels fails the rounding
    // test, since the copied pixels would then have to be resampled.
    return transform.type() <= QTransform::TxTranslate && transform.dx() == std::round(transform.dx()) &&
           transform.dy() == std::round(transform.dy());
}
} // namespace

void TDiagramERTable::DrawShape(TDiagramCanvas& canvas, const TDiagramRect& r) {
    // DrawPicture returns true when it has dealt with the table completely; false leaves both
    // drawing and measuring to DrawContent.
    if (!DrawPicture(canvas, r)) DrawContent(canvas, r);
}

bool TDiagramERTable::PictureMatches(double zoom, const TDiagramRect& r, const QPainter& painter,
                                     const QFont& font) const {
    const TPictureKey& k = fPicture;
    // An empty key has zoom 0, which no real zoom equals, so a table without a picture fails at
    // the first test. The sizes are compared before the loop, which makes indexing k.Items by
    // fItems' positions valid.
    if (k.Zoom != zoom || k.Rect != r || k.Pen != painter.pen() || k.Brush != painter.brush() ||
        k.Font != font || k.TableName != TableName || k.TableAlias != TableAlias ||
        k.ItemHeight != ItemHeight || k.Offset != Offset || k.Checkable != Checkable ||
        k.Items.size() != fItems.size())
        return false;
    for (size_t i = 0; i < fItems.size(); ++i)
        if (!(k.Items[i] == fItems[i].Item)) return false;
    return true;
}

bool TDiagramERTable::DrawPicture(TDiagramCanvas& canvas, const TDiagramRect& r) {
    QPainter& painter = canvas.Painter();
    const QFont font = Font();
    // Only text too small to read may be drawn into an image: on a window
    // whose fonts are drawn with sub-pixel colours, an image gets grey ones.
    // The box and its frame must cover what lies below them.
    if (font.pixelSize() > kIllegibleTextPixels || painter.brush().style() != Qt::SolidPattern ||
        !painter.brush().isOpaque() || !painter.pen().color().isValid() ||
        painter.pen().color().alpha() != 255 || FrameColor.alpha() != 255 || !CopiesExactly(painter)) {
        // A zoom other than 0 marks a kept picture. It is dropped as soon as the table is to be
        // drawn directly, which frees its space in the shared cache.
        if (fPicture.Zoom != 0) {
            QPixmapCache::remove(fPicture.Key);
            fPicture = {};
        }
        return false;
    }
    const double zoom = canvas.Zoom();
    TDiagramRect scaled = r;
    canvas.AdjustRect(scaled);
    scaled = scaled.Normalized();
    // Texts higher than their rows reach a little beyond the box.
    const int margin = font.pixelSize() + 2;
    // The picture covers the box in device pixels plus the margin on each side: at a pixel size of
    // 4 the margin is 6, so an 80 by 40 box needs 92 by 52.
    const QRect area = QRect(scaled.Left, scaled.Top, scaled.Width(), scaled.Height())
                           .adjusted(-margin, -margin, margin, margin);
    QPixmap picture;
    // Matching inputs are not enough, because QPixmapCache may discard entries when it is full. A
    // failed find leads to a fresh drawing below.
    if (PictureMatches(zoom, r, painter, font) && QPixmapCache::find(fPicture.Key, &picture)) {
        // Unchanged content needs no new measuring, so a matching table outside the painted area
        // is finished without any drawing.
        if (Shows(painter, area)) painter.drawPixmap(area.topLeft(), picture);
        return true;
    }
    // A box outside the painted area is measured the usual way.
    if (!Shows(painter, area)) return false;
    QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
    // The margin has to stay transparent, or copying the picture would paint over the
    // neighbourhood of the box.
    image.fill(Qt::transparent);
    const QPen pen = painter.pen();
    const QBrush brush = painter.brush();
    {
        // The inner scope ends this painter before the image is moved into a pixmap.
        QPainter onImage(&image);
        onImage.setRenderHints(painter.renderHints());
        // Moves the area's corner to the image's origin, so DrawContent can work with the same
        // page rectangle and zoom as on the real canvas.
        onImage.translate(-area.left(), -area.top());
        // DrawContent fills and frames the box with whatever pen and brush the painter already
        // has, so they must be carried over to the image.
        onImage.setPen(pen);
        onImage.setBrush(brush);
        TDiagramCanvas imageCanvas(onImage, zoom);
        DrawContent(imageCanvas, r);
    }
    picture = QPixmap::fromImage(std::move(image), Qt::NoOpaqueDetection);
    painter.drawPixmap(area.topLeft(), picture);
    // The old entry has to be removed while its key is still known; the next line clears it.
    QPixmapCache::remove(fPicture.Key);
    fPicture = {};
    // A box that has just been fitted to its texts is drawn again at its new size.
    if (GetRect() != r) return true;
    fPicture.Key = QPixmapCache::insert(picture);
    fPicture.Zoom = zoom;
    fPicture.Rect = r;
    fPicture.Pen = pen;
    fPicture.Brush = brush;
    fPicture.Font = font;
    fPicture.TableName = TableName;
    fPicture.TableAlias = TableAlias;
    fPicture.ItemHeight = ItemHeight;
    fPicture.Offset = Offset;
    fPicture.Checkable = Checkable;
    fPicture.Items.reserve(fItems.size());
    for (const TRow& row : fItems)
        fPicture.Items.push_back(row.Item);
    return true;
}

void TDiagramERTable::DrawContent(TDiagramCanvas& canvas, const TDiagramRect& r) {
    QPainter& painter = canvas.Painter();
    // Must come before the pens are changed below, because it uses the caller's pen and brush.
    canvas.Rectangle(r);
    const double zoom = canvas.Zoom();
    // A box outside the painted area is only measured: its width still
    // follows its content, but nothing is drawn.
    TDiagramRect scaled = r;
    canvas.AdjustRect(scaled);
    scaled = scaled.Normalized();
    const bool visible = Shows(painter, QRect(scaled.Left, scaled.Top, scaled.Width(), scaled.Height()));
    QFont font = Font();
    painter.setFont(font);
    const QPen framePen(FrameColor, 0);
    const QPen textPen(Qt::black, 0);
    // The widest row so far, in device pixels, including the space beside its text.
    int tracker = 0;
    // Turns a box in page units into a device rectangle, since DrawText measures and places text
    // in device pixels.
    auto device = [&](TDiagramRect box) {
        canvas.AdjustRect(box);
        box = box.Normalized();
        return QRect(box.Left, box.Top, box.Width(), box.Height());
    };

    // A box too low for the title row shows no title and does not count it in the width.
    if (r.Top + ItemHeight <= r.Bottom) {
        painter.setPen(framePen);
        canvas.MoveTo(r.Left, r.Top + ItemHeight);
        canvas.LineTo(r.Right, r.Top + ItemHeight);
        const QString title = QStringLiteral("%1:%2").arg(TableName, TableAlias);
        painter.setPen(textPen);
        const QRect box =
            device({r.Left + Offset, r.Top + Offset, r.Right - Offset, r.Top + ItemHeight - Offset});
        const int width =
            DrawText(painter, fTitleCache, title, box, true, visible) + RoundInt(2 * Offset * zoom);
        tracker = std::max(tracker, width);
    }

    for (int i = 0; i < Count(); ++i) {
        TRow& row = fItems[i];
        const TDiagramRect ir = GetItemRect(i);
        // A row reaching below the box is neither drawn nor measured.
        if (ir.Bottom > r.Bottom) continue;
        if (Checkable && visible) {
            const QRect area = device({ir.Left + Offset, ir.Top + Offset, ir.Left + 13, ir.Bottom});
            // Takes the largest square that fits: at zoom 1 with Offset 2 and ItemHeight 16 the
            // area is 11 by 14, so the side is 11 and it sits 1 pixel down. At tiny zooms the side
            // can reach 0, and nothing is drawn.
            const int side = std::min(area.width(), area.height());
            if (side > 0)
                painter.drawPixmap(area.left(), area.top() + (area.height() - side) / 2,
                                   CheckBoxPixmap(side, row.Item.Checked));
        }
        // Check box, primary key and foreign key have fixed columns 13 units wide, kept free when
        // unused so that the texts line up. With Left 50, Offset 2 and check boxes on, the keys
        // start at 65 and 78 and the text at 91.
        const int keyLeft = ir.Left + Offset + (Checkable ? 13 : 0);
        if (row.Item.IsPk && visible)
            canvas.StretchDraw({keyLeft, ir.Top + Offset, keyLeft + 13, ir.Bottom - Offset},
                               PrimaryKeyImage());
        if (row.Item.IsFk && visible)
            canvas.StretchDraw({keyLeft + 13, ir.Top + Offset, keyLeft + 26, ir.Bottom - Offset},
                               ForeignKeyImage());
        QString text = QLatin1Char(' ') + row.Item.Field;
        if (!row.Item.DataType.isEmpty()) text = QStringLiteral("%1  %2").arg(text, row.Item.DataType);
        if (visible) {
            painter.setPen(framePen);
            canvas.MoveTo(ir.Left, ir.Bottom);
            canvas.LineTo(ir.Right, ir.Bottom);
        }
        const int textLeft = ir.Left + Offset + (Checkable ? 39 : 26);
        // Set before DrawText, which measures with the painter's font: key fields are bold and
        // therefore wider.
        font.setBold(row.Item.IsPk || row.Item.IsFk);
        painter.setFont(font);
        painter.setPen(textPen);
        const QRect box = device({textLeft, ir.Top + Offset, ir.Right - Offset, ir.Bottom - Offset});
        // The 39 units for three icon columns are counted even without check boxes. At zoom 1 and
        // Offset 2, a text of 80 pixels gives 80 + 43 = 123.
        const int width =
            DrawText(painter, row.Cache, text, box, false, visible) + RoundInt((2 * Offset + 39) * zoom);
        tracker = std::max(tracker, width);
    }
    // The font is shared by the loop, so the boldness of the last row is taken off before the
    // painter is handed back.
    font.setBold(false);
    painter.setFont(font);

    // The box fits its content: width from the widest text, height from the rows.
    const int width = RoundInt((tracker + 10) / zoom);
    // Repainting is requested only on a change. The next paint at the same zoom measures the same
    // width and stops here, which keeps painting from triggering itself endlessly.
    if (width != MinWidth) {
        MinWidth = width;
        SetRect(Left(), Top(), Left() + MinWidth, Top() + MinHeight);
        if (Parent() && Parent()->View()) Parent()->View()->viewport()->update();
    }
}

void TDiagramERTable::Assign(const TCustomDiagram& source) {
    TCustomDiagram::Assign(source);
    if (auto* table = qobject_cast<const TDiagramERTable*>(&source)) {
        TableName = table->TableName;
        TableAlias = table->TableAlias;
        Checkable = table->Checkable;
        AllowLinkToSelf = table->AllowLinkToSelf;
        // Going through Add gives each copied row an empty text cache and raises MinHeight along
        // with the rows. Clone calls this on a new table, whose list is still empty.
        for (const TRow& row : table->fItems)
            Add(row.Item);
    }
}

std::unique_ptr<TCustomDiagram> TDiagramERTable::Clone() const {
    auto clone = std::make_unique<TDiagramERTable>();
    clone->Assign(*this);
    // Assign leaves the callback alone, so a clone needs it copied separately.
    clone->OnCheckClicked = OnCheckClicked;
    return clone;
}

// ---- relation ---------------------------------------------------------------

TDiagramERRelation::TDiagramERRelation() = default;

void TDiagramERRelation::CalcMidPoint() {
    const TDiagramRect r = GetRect();
    // −1 means not yet placed. The first call with both ends attached centres the segment, for
    // example at 200 between 100 and 300; later calls keep a position the user has dragged. The Y
    // values follow the ends every time.
    if (fX1 == -1 && StartLink()->Diagram() && EndLink()->Diagram())
        SetMiddleX(r.Left + RoundInt((r.Right - r.Left) / 2.0));
    fY1 = r.Top;
    fY2 = r.Bottom;
}

void TDiagramERRelation::UpdateRect() {
    if (fUpdating) return;
    // The base class goes first, because CalcMidPoint reads the rectangle it sets.
    TCustomDiagramLink::UpdateRect();
    CalcMidPoint();
    if (!StartLink()->Diagram() || !EndLink()->Diagram()) return;
    // An end on the side of its shape that faces away from the middle segment
    // changes sides; the change shows at the next update.
    auto rechoose = [this](TLinkTerminator* terminator, double p) {
        const TCustomDiagram* shape = terminator->Diagram();
        // Factor 0 is the shape's left edge and 1 its right edge. For a shape from 100 to 180
        // attached at its left edge with the middle at 150, the end moves to the right edge and
        // the middle to 180 + 10 = 190.
        if (terminator->OffsetXFactor() == 0 && fX1 > p) {
            terminator->StoreOffsetXFactor(1);
            SetMiddleX(RoundInt(shape->Right() + MinMidWidth));
        } else if (terminator->OffsetXFactor() == 1 && fX1 < p) {
            terminator->StoreOffsetXFactor(0);
            SetMiddleX(RoundInt(shape->Left() - MinMidWidth));
        }
    };
    rechoose(StartLink(), Left());
    // The start may just have moved the middle, so the end is judged against the new position.
    rechoose(EndLink(), Right());
}

int TDiagramERRelation::WalkSegments(const std::function<bool(QPoint)>& visit) const {
    const QPoint start(static_cast<int>(Left()), static_cast<int>(Top()));
    const QPoint end(static_cast<int>(Right()), static_cast<int>(Bottom()));
    // The segments run from start to end and the first match wins, so a point on a corner belongs
    // to the earlier segment.
    if (WalkLine(start, QPoint(fX1, start.y()), visit)) return 0;
    if (WalkLine(QPoint(fX1, fY1), QPoint(fX2, fY2), visit)) return 1;
    if (WalkLine(QPoint(fX2, end.y()), end, visit)) return 2;
    return -1;
}

THitCode TDiagramERRelation::GetHitResult(QPoint p) const {
    // Accepts a point within one pixel of the line in either direction, which makes a thin line
    // easier to grab. The hit codes serve as names for the segments: top is the start's, right the
    // middle one and bottom the end's, as ResizeByHitCode expects.
    const int segment =
        WalkSegments([&](QPoint q) { return std::abs(q.x() - p.x()) <= 1 && std::abs(q.y() - p.y()) <= 1; });
    switch (segment) {
    case 0:
        return THitCode::htTopMiddle;
    case 1:
        return THitCode::htRightMiddle;
    case 2:
        return THitCode::htBottomMiddle;
    default:
        return THitCode::htNone;
    }
}

bool TDiagramERRelation::BodyInRect(const TDiagramRect& r) const {
    return WalkSegments([&](QPoint q) { return r.Contains(q); }) >= 0;
}

Qt::CursorShape TDiagramERRelation::GetHitCursor(THitCode code) const {
    if (Locked()) return DiagramCursor::crNo;
    switch (code) {
    // The outer segments are horizontal and slide up and down, while the middle one is vertical
    // and moves sideways.
    case THitCode::htTopMiddle:
    case THitCode::htBottomMiddle:
        return DiagramCursor::crSizeNS;
    case THitCode::htRightMiddle:
        return DiagramCursor::crSizeWE;
    default:
        return DiagramCursor::crNo;
    }
}

Qt::CursorShape TDiagramERRelation::GetDrawCursor(QPoint p, TCustomDiagramView* view) {
    if ((StartLink()->Diagram() && EndLink()->Diagram()) || !CanInsertAt(p, view)) return DiagramCursor::crNo;
    return DiagramCursor::crCross;
}

void TDiagramERRelation::ResizeByHitCode(THitCode code, double x, double y) {
    // Moves an end along its shape's edge by storing its height as a fraction: on a shape from 100
    // to 200, y = 150 gives 0.5 and y = 250 is clamped to 1. Min and max allow for a shape whose
    // top and bottom are swapped, and a height of 0 gives fraction 0. An unattached end stays put.
    auto slide = [&](TLinkTerminator* terminator) {
        const TCustomDiagram* shape = terminator->Diagram();
        if (!shape) return;
        y = std::clamp(y, std::min(shape->Top(), shape->Bottom()), std::max(shape->Top(), shape->Bottom()));
        const double h = shape->Bottom() - shape->Top();
        terminator->SetOffsetYFactor(h != 0 ? (y - shape->Top()) / h : 0);
    };
    switch (code) {
    case THitCode::htBottomMiddle:
        slide(EndLink());
        break;
    case THitCode::htTopMiddle:
        slide(StartLink());
        break;
    case THitCode::htRightMiddle:
        // A MinMidWidth of −1 switches the limits off. Otherwise the middle stays on its present
        // side of each end, at least that far away: with ends at 100 and 200, the middle at 150
        // and a minimum of 10, dragging to 95 gives 110 and dragging to 250 gives 190.
        if (MinMidWidth != -1) {
            x = fX1 > Left() ? std::max(x, Left() + MinMidWidth) : std::min(x, Left() - MinMidWidth);
            x = fX1 < Right() ? std::min(x, Right() - MinMidWidth) : std::max(x, Right() + MinMidWidth);
        }
        SetMiddleX(RoundInt(x));
        break;
    default:
        break;
    }
}

void TDiagramERRelation::DrawShape(TDiagramCanvas& canvas, const TDiagramRect& r) {
    QPainter& painter = canvas.Painter();
    painter.setBrush(Qt::NoBrush);
    // Width 0 is Qt's cosmetic pen, one pixel wide at any zoom; thicker lines are adjusted by the
    // canvas.
    painter.setPen(QPen(Selected() ? SelectedFrameColor : Color,
                        LineWidth <= 1 ? 0 : canvas.Adjust(LineWidth), PenStyle));
    canvas.MoveTo(r.Left, r.Top);
    canvas.LineTo(fX1, fY1);
    canvas.LineTo(fX2, fY2);
    canvas.LineTo(r.Right, r.Bottom);
    // The marks come after the lines because they replace the pen. They are virtual, and the
    // mapping link overrides them with empty bodies, so it shows the bare line.
    DrawStartMark(canvas, r);
    DrawEndMark(canvas, r);
}

namespace {
QString CardinalityText(int cardinality) {
    return cardinality == -1 ? QStringLiteral("n") : QString::number(cardinality);
}
} // namespace

void TDiagramERRelation::DrawStartMark(TDiagramCanvas& canvas, const TDiagramRect& r) {
    QPainter& painter = canvas.Painter();
    painter.setFont(Font());
    painter.setPen(QPen(Qt::black, 0));
    const int w = MinMidWidth, h = w / 2;
    const int x1 = r.Left, y1 = r.Top;
    // The text sits at the end of the line on the side where the middle segment lies. For an end
    // at 100, 50 with the middle to its right and MinMidWidth 10, the box spans 100 to 110 across
    // and 45 to 55 down.
    TDiagramRect box =
        x1 < fX1 ? TDiagramRect{x1, y1 - h, x1 + w, y1 + h} : TDiagramRect{x1 - w, y1 - h, x1, y1 + h};
    canvas.TextRect(box, CardinalityText(StartCardinality),
                    Qt::AlignVCenter | (x1 < fX1 ? Qt::AlignLeft : Qt::AlignRight));
}

void TDiagramERRelation::DrawEndMark(TDiagramCanvas& canvas, const TDiagramRect& r) {
    QPainter& painter = canvas.Painter();
    painter.setFont(Font());
    painter.setPen(QPen(Qt::black, 0));
    const int w = MinMidWidth, h = w / 2;
    const int x2 = r.Right, y2 = r.Bottom;
    // An end exactly at the middle X has its box on the right, whereas DrawStartMark puts it on
    // the left in that case.
    TDiagramRect box =
        x2 <= fX1 ? TDiagramRect{x2, y2, x2 + w, y2 + w} : TDiagramRect{x2 - w, y2 - h, x2, y2 + h};
    canvas.TextRect(box, CardinalityText(EndCardinality),
                    Qt::AlignVCenter | (x2 <= fX1 ? Qt::AlignLeft : Qt::AlignRight));
}

void TDiagramERRelation::CopyMiddle(const TDiagramERRelation& source) {
    fX1 = source.fX1;
    fY1 = source.fY1;
    fX2 = source.fX2;
    fY2 = source.fY2;
}

std::unique_ptr<TCustomDiagram> TDiagramERRelation::Clone() const {
    auto clone = std::make_unique<TDiagramERRelation>();
    clone->Assign(*this);
    // Runs after Assign so that a dragged middle position survives in the clone instead of being
    // centred again.
    clone->CopyMiddle(*this);
    return clone;
}

// ---- mapping link -------------------------------------------------------------

THitCode TDiagramMappingLink::GetHitResult(QPoint p) const {
    const THitCode code = TDiagramERRelation::GetHitResult(p);
    // The outer segments report no hit, so the ends of a mapping link are not offered for sliding
    // along their tables.
    return code == THitCode::htRightMiddle ? code : THitCode::htNone;
}

void TDiagramMappingLink::Assign(const TCustomDiagram& source) {
    TDiagramERRelation::Assign(source);
    // A source of another kind contributes just the part handled by the base classes.
    if (auto* link = qobject_cast<const TDiagramMappingLink*>(&source)) {
        TableName1 = link->TableName1;
        TableName2 = link->TableName2;
        FieldName1 = link->FieldName1;
        FieldName2 = link->FieldName2;
        LinkType = link->LinkType;
        LinkOpt = link->LinkOpt;
    }
}

std::unique_ptr<TCustomDiagram> TDiagramMappingLink::Clone() const {
    auto clone = std::make_unique<TDiagramMappingLink>();
    clone->Assign(*this);
    clone->CopyMiddle(*this);
    return clone;
}

// ---- diagram files -------------------------------------------------------------
// The rows of a table and the middle segment of a relation are not stored.

void TDiagramERTable::SaveProperties(QJsonObject& o,
                                     const std::function<int(const TCustomDiagram*)>& indexOf) const {
    TCustomDiagram::SaveProperties(o, indexOf);
    o[QLatin1String("TableName")] = TableName;
    o[QLatin1String("TableAlias")] = TableAlias;
    o[QLatin1String("ItemHeight")] = ItemHeight;
    o[QLatin1String("Offset")] = Offset;
    o[QLatin1String("Checkable")] = Checkable;
    o[QLatin1String("AllowLinkToSelf")] = AllowLinkToSelf;
}

void TDiagramERTable::LoadProperties(const QJsonObject& o,
                                     const std::function<TCustomDiagram*(int)>& shapeAt) {
    TCustomDiagram::LoadProperties(o, shapeAt);
    // The current value is the fallback, so a key that is absent or of the wrong type leaves the
    // property unchanged.
    TableName = o.value(QLatin1String("TableName")).toString(TableName);
    TableAlias = o.value(QLatin1String("TableAlias")).toString(TableAlias);
    const int itemHeight = o.value(QLatin1String("ItemHeight")).toInt(ItemHeight);
    // Zero or negative heights are ignored, since the row layout and GetItemAt need a positive
    // one.
    if (itemHeight > 0) ItemHeight = itemHeight;
    Offset = o.value(QLatin1String("Offset")).toInt(Offset);
    Checkable = o.value(QLatin1String("Checkable")).toBool(Checkable);
    AllowLinkToSelf = o.value(QLatin1String("AllowLinkToSelf")).toBool(AllowLinkToSelf);
}

void TDiagramERRelation::SaveProperties(QJsonObject& o,
                                        const std::function<int(const TCustomDiagram*)>& indexOf) const {
    TCustomDiagramLink::SaveProperties(o, indexOf);
    o[QLatin1String("MinMidWidth")] = MinMidWidth;
    o[QLatin1String("StartCardinality")] = StartCardinality;
    o[QLatin1String("EndCardinality")] = EndCardinality;
}

void TDiagramERRelation::LoadProperties(const QJsonObject& o,
                                        const std::function<TCustomDiagram*(int)>& shapeAt) {
    TCustomDiagramLink::LoadProperties(o, shapeAt);
    // The middle X is not read here. On a new relation it is still −1, so CalcMidPoint centres it
    // once both ends are attached.
    MinMidWidth = o.value(QLatin1String("MinMidWidth")).toInt(MinMidWidth);
    StartCardinality = o.value(QLatin1String("StartCardinality")).toInt(StartCardinality);
    EndCardinality = o.value(QLatin1String("EndCardinality")).toInt(EndCardinality);
}

void TDiagramMappingLink::SaveProperties(QJsonObject& o,
                                         const std::function<int(const TCustomDiagram*)>& indexOf) const {
    TDiagramERRelation::SaveProperties(o, indexOf);
    o[QLatin1String("TableName1")] = TableName1;
    o[QLatin1String("FieldName1")] = FieldName1;
    o[QLatin1String("TableName2")] = TableName2;
    o[QLatin1String("FieldName2")] = FieldName2;
    o[QLatin1String("LinkType")] = LinkType;
    o[QLatin1String("LinkOpt")] = LinkOpt;
}

void TDiagramMappingLink::LoadProperties(const QJsonObject& o,
                                         const std::function<TCustomDiagram*(int)>& shapeAt) {
    TDiagramERRelation::LoadProperties(o, shapeAt);
    // Unlike the table's properties, a missing key here resets the value to an empty string or 0
    // and does not keep the current one.
    TableName1 = o.value(QLatin1String("TableName1")).toString();
    FieldName1 = o.value(QLatin1String("FieldName1")).toString();
    TableName2 = o.value(QLatin1String("TableName2")).toString();
    FieldName2 = o.value(QLatin1String("FieldName2")).toString();
    LinkType = o.value(QLatin1String("LinkType")).toInt();
    LinkOpt = o.value(QLatin1String("LinkOpt")).toInt();
}
