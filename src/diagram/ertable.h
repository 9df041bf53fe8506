// The shapes of the designers: a table box with a title row and one row per
// column (check boxes and key icons), the three-segment relation whose middle
// segment can be dragged, and the field-to-field link that records the two
// table and field names.
#pragma once

#include "diagram/diagramlink.h"

#include <QBrush>
#include <QImage>
#include <QPen>
#include <QPixmapCache>
#include <QStaticText>

#include <vector>

class TDiagramERTable;

// The 12 × 12 key icons of the field rows.
const QImage& PrimaryKeyImage();
const QImage& ForeignKeyImage();

class TFieldItem {
public:
    QString Field;
    QString DataType;
    bool IsPk = false;
    bool IsFk = false;
    bool Checked = false;

    void Assign(const TFieldItem& source) { *this = source; }
    bool operator==(const TFieldItem&) const = default;
};

// Sender and the position of the row whose check box was clicked.
using TERTableCheckClickedEvent = std::function<void(TDiagramERTable* sender, int itemIndex)>;

class TDiagramERTable : public TCustomDiagram {
    Q_OBJECT
public:
    TDiagramERTable();
    ~TDiagramERTable() override;

    QString TableName;
    QString TableAlias;
    int ItemHeight = 16;
    int Offset = 2;
    bool Checkable = false;
    bool AllowLinkToSelf = true;
    TERTableCheckClickedEvent OnCheckClicked;

    // Appends a row; the box grows to hold every row under the title.
    void Add(const TFieldItem& item);
    int Count() const { return static_cast<int>(fItems.size()); }
    TFieldItem* GetItems(int index) { return &fItems.at(index).Item; }
    const TFieldItem* GetItems(int index) const { return &fItems.at(index).Item; }
    // The first row whose Field equals the name ignoring case, or −1.
    int IndexOf(const QString& field) const;
    // The row under a page point (X is not tested), or −1 for the title and outside.
    int GetItemAt(QPoint p) const;
    TDiagramRect GetItemRect(int index) const;
    // Deletes every relation that starts or ends here, after an undo snapshot.
    void UnlinkAll();

    bool AcceptLink(TCustomDiagram* link, QPoint p) const override;
    void ShapeClick(QPoint p) override;
    void DrawShape(TDiagramCanvas& canvas, const TDiagramRect& r) override;
    Qt::CursorShape GetDrawCursor(QPoint, TCustomDiagramView*) override { return DiagramCursor::crCross; }
    void Assign(const TCustomDiagram& source) override;
    std::unique_ptr<TCustomDiagram> Clone() const override;
    void SaveProperties(QJsonObject& object,
                        const std::function<int(const TCustomDiagram*)>& indexOf) const override;
    void LoadProperties(const QJsonObject& object,
                        const std::function<TCustomDiagram*(int)>& shapeAt) override;

private:
    // A text laid out once for a font and an available width.
    struct TTextCache {
        QString Text;
        int PixelSize = -1;
        bool Bold = false;
        int Available = -1;
        int Width = 0;
        int Height = 0;
        QStaticText Laid;
    };
    struct TRow {
        TFieldItem Item;
        TTextCache Cache;
    };
    // Draws the text into the device rectangle, left-aligned or centred, with
    // an ellipsis at the end when it does not fit; returns its full width.
    // Only measures when paint is false.
    static int DrawText(QPainter& painter, TTextCache& cache, const QString& text, const QRect& box,
                        bool centred, bool paint);
    // Draws the box, its rows and texts, and fits the box to them.
    void DrawContent(TDiagramCanvas& canvas, const TDiagramRect& r);
    // Where the text is too small to read, the drawing is kept as a picture
    // and shown again while nothing it depends on changes; false where it is
    // to be drawn as usual.
    bool DrawPicture(TDiagramCanvas& canvas, const TDiagramRect& r);
    // What a kept picture was drawn from.
    struct TPictureKey {
        QPixmapCache::Key Key;
        double Zoom = 0;
        TDiagramRect Rect;
        QPen Pen;
        QBrush Brush;
        QFont Font;
        QString TableName;
        QString TableAlias;
        int ItemHeight = 0;
        int Offset = 0;
        bool Checkable = false;
        std::vector<TFieldItem> Items;
    };
    bool PictureMatches(double zoom, const TDiagramRect& r, const QPainter& painter, const QFont& font) const;

    std::vector<TRow> fItems;
    TTextCache fTitleCache;
    TPictureKey fPicture;
};

class TDiagramERRelation : public TCustomDiagramLink {
    Q_OBJECT
public:
    TDiagramERRelation();

    int MinMidWidth = 10;
    int StartCardinality = 1;
    int EndCardinality = 1;

    // The middle segment: x1 = x2 = the middle X (−1 until placed).
    int MiddleX() const { return fX1; }
    void SetMiddleX(int x) { fX1 = fX2 = x; }
    int MiddleY1() const { return fY1; }
    int MiddleY2() const { return fY2; }

    void CalcMidPoint();
    void UpdateRect() override;
    THitCode GetHitResult(QPoint p) const override;
    bool BodyInRect(const TDiagramRect& r) const override;
    Qt::CursorShape GetHitCursor(THitCode code) const override;
    bool CanResizeShape() const override { return true; }
    Qt::CursorShape GetDrawCursor(QPoint p, TCustomDiagramView* view) override;
    void ResizeByHitCode(THitCode code, double x, double y) override;
    void DrawShape(TDiagramCanvas& canvas, const TDiagramRect& r) override;
    void DrawStartMark(TDiagramCanvas& canvas, const TDiagramRect& r) override;
    void DrawEndMark(TDiagramCanvas& canvas, const TDiagramRect& r) override;
    std::unique_ptr<TCustomDiagram> Clone() const override;
    void SaveProperties(QJsonObject& object,
                        const std::function<int(const TCustomDiagram*)>& indexOf) const override;
    void LoadProperties(const QJsonObject& object,
                        const std::function<TCustomDiagram*(int)>& shapeAt) override;

protected:
    void CopyMiddle(const TDiagramERRelation& source);
    // Calls visit for every pixel of the three segments, in order; the index
    // of the segment that visit stopped on, or −1.
    int WalkSegments(const std::function<bool(QPoint)>& visit) const;

private:
    int fX1 = -1, fY1 = -1, fX2 = -1, fY2 = -1;
};

class TDiagramMappingLink : public TDiagramERRelation {
    Q_OBJECT
public:
    QString TableName1;
    QString FieldName1;
    QString TableName2;
    QString FieldName2;
    int LinkType = 0;
    int LinkOpt = 0;

    // Only the middle segment can be grabbed.
    THitCode GetHitResult(QPoint p) const override;
    void DrawStartMark(TDiagramCanvas&, const TDiagramRect&) override {}
    void DrawEndMark(TDiagramCanvas&, const TDiagramRect&) override {}
    void Assign(const TCustomDiagram& source) override;
    std::unique_ptr<TCustomDiagram> Clone() const override;
    void SaveProperties(QJsonObject& object,
                        const std::function<int(const TCustomDiagram*)>& indexOf) const override;
    void LoadProperties(const QJsonObject& object,
                        const std::function<TCustomDiagram*(int)>& shapeAt) override;
};
