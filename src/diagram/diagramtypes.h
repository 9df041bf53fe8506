// The small value types of the diagram engine: page rectangles with a
// half-open containment test, the hit codes of shapes, the cursors they ask
// for, and the rounding rule every conversion uses.
#pragma once

#include <QPoint>
#include <QRect>
#include <Qt>

#include <algorithm>
#include <cmath>

// Round half to even (2.5 gives 2, 3.5 gives 4), as every page conversion
// rounds. qRound would round 100.5 up, which moves shapes by a key step that
// should leave them where they are.
inline int RoundInt(double value) {
    return static_cast<int>(std::rint(value));
}

// A rectangle by its four edges. Unlike QRect, Right and Bottom are the edges
// themselves, a rectangle may be inverted, and Contains excludes the right and
// bottom edges without normalising.
struct TDiagramRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    bool Contains(QPoint p) const { return Left <= p.x() && p.x() < Right && Top <= p.y() && p.y() < Bottom; }
    bool Contains(int x, int y) const { return Contains(QPoint(x, y)); }
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    TDiagramRect Normalized() const {
        return {std::min(Left, Right), std::min(Top, Bottom), std::max(Left, Right), std::max(Top, Bottom)};
    }
    TDiagramRect Offset(int dx, int dy) const { return {Left + dx, Top + dy, Right + dx, Bottom + dy}; }
    TDiagramRect Inflated(int dx, int dy) const { return {Left - dx, Top - dy, Right + dx, Bottom + dy}; }
    // The intersection of two normalised rectangles; empty when they do not meet.
    TDiagramRect Intersected(const TDiagramRect& other) const {
        return {std::max(Left, other.Left), std::max(Top, other.Top), std::min(Right, other.Right),
                std::min(Bottom, other.Bottom)};
    }
    bool operator==(const TDiagramRect&) const = default;
};

// What a point hits on a shape. The order matters: a hit test returns the
// highest code among those that match.
enum class THitCode {
    htNone,
    htBody,
    htTopLeft,
    htTopMiddle,
    htTopRight,
    htBottomLeft,
    htBottomMiddle,
    htBottomRight,
    htLeftMiddle,
    htRightMiddle
};

// The eight selection markers, in hit-code order.
inline constexpr THitCode kMarkerCodes[] = {
    THitCode::htTopLeft,      THitCode::htTopMiddle,   THitCode::htTopRight,   THitCode::htBottomLeft,
    THitCode::htBottomMiddle, THitCode::htBottomRight, THitCode::htLeftMiddle, THitCode::htRightMiddle};

inline bool IsMarker(THitCode code) {
    return code != THitCode::htNone && code != THitCode::htBody;
}

// The cursors shapes and the view ask for.
namespace DiagramCursor {
inline constexpr Qt::CursorShape crDefault = Qt::ArrowCursor;
inline constexpr Qt::CursorShape crCross = Qt::CrossCursor;
inline constexpr Qt::CursorShape crNo = Qt::ForbiddenCursor;
inline constexpr Qt::CursorShape crSizeAll = Qt::SizeAllCursor;
inline constexpr Qt::CursorShape crSizeNS = Qt::SizeVerCursor;
inline constexpr Qt::CursorShape crSizeWE = Qt::SizeHorCursor;
inline constexpr Qt::CursorShape crSizeNWSE = Qt::SizeFDiagCursor;
inline constexpr Qt::CursorShape crSizeNESW = Qt::SizeBDiagCursor;
} // namespace DiagramCursor
