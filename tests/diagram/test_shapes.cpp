// The shapes, links, table shapes and their collection, without windows on
// screen: hit tests, size limits, undo, clipboard, groups, link geometry and
// the view's geometry helpers.
#include "diagram/diagramlink.h"
#include "diagram/diagrams.h"
#include "diagram/diagramview.h"
#include "diagram/ertable.h"
#include "diagramtestutil.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

using diagramtest::AddRectangle;
using diagramtest::MakeRectangle;

// googletest finds a PrintTo overload through argument-dependent lookup when an assertion fails,
// so it has to sit in the namespace of the type it prints. The four edges appear in the same order
// as in the braced rectangles of the tests, which lets a failure be compared with the source
// directly.
void PrintTo(const TDiagramRect& r, std::ostream* os) {
    *os << "(" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << ")";
}

void PrintTo(THitCode code, std::ostream* os) {
    *os << "hit code " << static_cast<int>(code);
}

// Gives each test a call to EnsureApplication before its body runs. A derived fixture that
// overrides SetUp has to call this one first, as DiagramLinks does.
class DiagramShapes : public ::testing::Test {
protected:
    void SetUp() override { diagramtest::EnsureApplication(); }
};

// ---- hit tests -------------------------------------------------------------------

struct HitCase {
    // Streamed into the failure message, since the loop runs every case through the same
    // assertion.
    const char* name;
    TDiagramRect shape;
    QPoint point;
    THitCode expected;
};

// A marker covers its point minus 4 up to, but not including, its point plus 4, so a marker at x =
// 100 takes 96 to 103. Areas may overlap, and then the higher code wins: (198, 198) is in the body
// and in the bottom-right marker, and the marker is reported. In the shape 4 pixels wide, x = 98
// is in the top-left marker (96 to 103) and in the top-middle one centred on 102 (98 to 105), and
// top-middle wins.
TEST_F(DiagramShapes, HitTestReturnsTheHighestMatchingCode) {
    const HitCase cases[] = {
        {"left of the top-left marker", {100, 100, 200, 200}, {95, 100}, THitCode::htNone},
        {"first column of the top-left marker", {100, 100, 200, 200}, {96, 100}, THitCode::htTopLeft},
        {"last column of the top-left marker", {100, 100, 200, 200}, {103, 100}, THitCode::htTopLeft},
        {"past the top-left marker", {100, 100, 200, 200}, {104, 104}, THitCode::htBody},
        {"body and bottom-right marker", {100, 100, 200, 200}, {198, 198}, THitCode::htBottomRight},
        {"right edge excluded from the body", {100, 100, 200, 200}, {200, 150}, THitCode::htRightMiddle},
        {"just outside a corner of an unselected shape",
         {100, 100, 200, 200},
         {202, 202},
         THitCode::htBottomRight},
        {"narrow shape, top-left and top-middle", {100, 100, 104, 150}, {98, 100}, THitCode::htTopMiddle},
        {"far away", {100, 100, 200, 200}, {400, 400}, THitCode::htNone},
    };
    for (const HitCase& c : cases) {
        auto shape = MakeRectangle(c.shape.Left, c.shape.Top, c.shape.Right, c.shape.Bottom);
        EXPECT_EQ(shape->GetHitResult(c.point), c.expected) << c.name;
    }
}

TEST_F(DiagramShapes, InvertedShapeHasNoBodyButItsMarkersHit) {
    TDiagramRectangle shape;
    // Turns the minimum off. With the default minimum, SetRect would pull the right edge back past
    // the left one and the shape would not stay inverted.
    shape.MinWidth = -1;
    shape.SetRect(200.0, 100.0, 100.0, 200.0);
    EXPECT_EQ(shape.Left(), 200);
    EXPECT_EQ(shape.Right(), 100);
    // No x is both at least 200 and below 100, so the body is empty. The markers still follow the
    // stored edges: top-left is centred on Left, which is 200 here, and so covers 201.
    EXPECT_EQ(shape.GetHitResult({150, 150}), THitCode::htNone);
    EXPECT_EQ(shape.GetHitResult({201, 101}), THitCode::htTopLeft);
}

TEST_F(DiagramShapes, MarkerRectangleIsCentredOnItsPoint) {
    auto shape = MakeRectangle(100, 100, 200, 160);
    const TDiagramRect r = shape->GetRect();
    // Each marker is 8 pixels square, 4 to either side of its point. Middle markers use the mean
    // of two edges: right-middle is centred on (200, (100 + 160) / 2) = (200, 130), which gives
    // 196 to 204 by 126 to 134.
    EXPECT_EQ(shape->GetSelectionMarkerRect(THitCode::htTopLeft, r), (TDiagramRect{96, 96, 104, 104}));
    EXPECT_EQ(shape->GetSelectionMarkerRect(THitCode::htRightMiddle, r), (TDiagramRect{196, 126, 204, 134}));
    EXPECT_EQ(shape->GetSelectionMarkerRect(THitCode::htBottomMiddle, r), (TDiagramRect{146, 156, 154, 164}));
}

// ---- rectangles and limits ------------------------------------------------------

TEST_F(DiagramShapes, SizeLimitsApplyMinimumBeforeMaximum) {
    TDiagramRectangle inverted;
    inverted.SetRect(10.0, 10.0, 5.0, 50.0);
    EXPECT_EQ(inverted.Right(), 11) << "an inverted width is pulled to Left + MinWidth";

    TDiagramLine line;
    line.SetRect(10.0, 10.0, 5.0, 50.0);
    EXPECT_EQ(line.Right(), 5) << "a line has no minimum and keeps its direction";

    TDiagramRectangle both;
    // The two limits contradict each other on purpose to reveal their order. The width 5 is first
    // raised to 20 and then cut to 10; applied the other way round, the result would be 20.
    both.MinWidth = 20;
    both.MaxWidth = 10;
    both.SetRect(0.0, 0.0, 5.0, 5.0);
    EXPECT_EQ(both.Right() - both.Left(), 10);
}

TEST_F(DiagramShapes, LockedShapeIgnoresEveryRectangleChange) {
    auto shape = MakeRectangle(10, 10, 50, 50);
    shape->SetLocked(true);
    // Both SetRect overloads and both ways of moving are tried, because each is a separate entry
    // point that has to respect the lock.
    shape->SetRect(TDiagramRect{0, 0, 5, 5});
    shape->SetRect(0.0, 0.0, 5.0, 5.0);
    shape->MoveRect(7, 7);
    shape->Move(7, 7);
    EXPECT_EQ(shape->GetRect(), (TDiagramRect{10, 10, 50, 50}));
    // A locked shape cannot be resized, so none of its markers may offer a resize cursor.
    for (THitCode code : kMarkerCodes)
        EXPECT_EQ(shape->GetHitCursor(code), DiagramCursor::crDefault);
}

TEST_F(DiagramShapes, ResizeByHitCodeKeepsTheLimits) {
    auto shape = MakeRectangle(100, 100, 200, 200);
    shape->MinWidth = 30;
    shape->MaxHeight = 150;
    // The limits push back the dragged edges and leave the opposite corner in place. The request
    // is (190, 0, 200, 200): width 10 is below 30, so Left becomes 200 - 30 = 170, and height 200
    // is above 150, so Top becomes 200 - 150 = 50.
    shape->ResizeByHitCode(THitCode::htTopLeft, 190, 0);
    EXPECT_EQ(shape->GetRect(), (TDiagramRect{170, 50, 200, 200}));
    // A side marker moves one edge only, so the y of 999 has no effect.
    shape->ResizeByHitCode(THitCode::htRightMiddle, 500, 999);
    EXPECT_EQ(shape->GetRect(), (TDiagramRect{170, 50, 500, 200}));
}

TEST_F(DiagramShapes, AssignKeepsTheTargetsClickHandler) {
    int clicks = 0;
    auto source = MakeRectangle(1, 2, 30, 40);
    // Adds 100 where the target's handler adds 1, so the total tells which of them ran after
    // Assign.
    source->OnClick = [&](TCustomDiagram*, int, int) { clicks += 100; };
    source->GroupId = 4;
    TDiagramRectangle target;
    target.OnClick = [&](TCustomDiagram*, int, int) { ++clicks; };
    target.Assign(*source);
    target.ShapeClick({0, 0});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(target.GetRect(), (TDiagramRect{1, 2, 30, 40}));
    EXPECT_EQ(target.GroupId, 4);
}

TEST_F(DiagramShapes, WorkingFontScalesWithTheZoomAndKeepsOnePixel) {
    TDiagramRectangle shape;
    shape.SetZoom(2.0);
    // 22 pixels at zoom 2 means a base size of 11 pixels.
    EXPECT_EQ(shape.Font().pixelSize(), 22);
    // 11 * 0.01 is far below one pixel, and Qt does not accept a pixel size of zero or less, so
    // the size stops at 1.
    shape.SetZoom(0.01);
    EXPECT_EQ(shape.Font().pixelSize(), 1);
}

// ---- lines ----------------------------------------------------------------------

TEST_F(DiagramShapes, LineHitsNearItsPixelsAndAtItsEnds) {
    TDiagramLine line;
    // The line falls one pixel for every two across, so at x = 50 it passes through y = 25. A
    // point one pixel below still counts as the body, a point three pixels below does not.
    line.SetRect(0.0, 0.0, 100.0, 50.0);
    EXPECT_EQ(line.GetHitResult({0, 0}), THitCode::htTopLeft);
    EXPECT_EQ(line.GetHitResult({100, 50}), THitCode::htBottomRight);
    EXPECT_EQ(line.GetHitResult({50, 25}), THitCode::htBody);
    EXPECT_EQ(line.GetHitResult({50, 26}), THitCode::htBody);
    EXPECT_EQ(line.GetHitResult({50, 28}), THitCode::htNone);
    EXPECT_TRUE(line.BodyInRect({40, 10, 60, 30}));
    // This rectangle overlaps the line's bounding box but not the line, which is already at y = 30
    // when x = 60. The test is therefore against the line itself, not its box.
    EXPECT_FALSE(line.BodyInRect({60, 0, 100, 20}));
}

// ---- collection -------------------------------------------------------------------

TEST_F(DiagramShapes, UndoLimitKeepsTheNewestSnapshotsAndTheirVirtualSize) {
    TDiagrams diagrams(nullptr);
    diagrams.SetUndoLimit(3);
    for (int i = 0; i < 4; ++i) {
        diagrams.SetVirtualSize(QSize(100 * (i + 1), 50));
        // Taken before the shape is added, so the four snapshots hold 0, 1, 2 and 3 shapes with
        // widths 100, 200, 300 and 400. The limit of 3 drops the oldest one, with no shapes and
        // width 100.
        diagrams.Snapshot();
        AddRectangle(diagrams, i * 10, 0, i * 10 + 5, 5);
    }
    EXPECT_EQ(diagrams.UndoCount(), 3);
    // Changes the size after the last snapshot, so the first undo has to bring 400 back instead of
    // finding it still set.
    diagrams.SetVirtualSize(QSize(999, 999));
    const int expectedCounts[] = {3, 2, 1, 1};
    const int expectedWidths[] = {400, 300, 200, 200};
    // Three undos use up the snapshots. The fourth finds none left and must change nothing, which
    // is why the last two expected values are equal.
    for (int i = 0; i < 4; ++i) {
        diagrams.Undo();
        EXPECT_EQ(diagrams.Count(), expectedCounts[i]) << "undo " << i + 1;
        EXPECT_EQ(diagrams.VirtualSize().width(), expectedWidths[i]) << "undo " << i + 1;
    }
}

TEST_F(DiagramShapes, UndoLimitZeroOrNegativeKeepsEverySnapshot) {
    // Zero and negative values both mean no limit, not an empty history.
    for (int limit : {0, -1}) {
        TDiagrams diagrams(nullptr);
        diagrams.SetUndoLimit(limit);
        for (int i = 0; i < 5; ++i)
            diagrams.Snapshot();
        EXPECT_EQ(diagrams.UndoCount(), 5) << "limit " << limit;
    }
}

TEST_F(DiagramShapes, ZOrderMovesAtTheEndsChangeNothing) {
    TDiagrams diagrams(nullptr);
    TCustomDiagram* a = AddRectangle(diagrams, 0, 0, 5, 5);
    TCustomDiagram* b = AddRectangle(diagrams, 0, 0, 5, 5);
    TCustomDiagram* c = AddRectangle(diagrams, 0, 0, 5, 5);
    // Index 0 is the back of the stack and the last index the front. Moving the back shape down,
    // the front shape up, or a shape that is not in the list must all be ignored without wrapping
    // round or failing.
    diagrams.Down(a);
    diagrams.Up(c);
    TDiagramRectangle stranger;
    diagrams.Up(&stranger);
    EXPECT_EQ(diagrams.GetDiagram(0), a);
    EXPECT_EQ(diagrams.GetDiagram(2), c);
    // From here the order runs a, b, c to b, a, c, then c, b, a after SentToBack, and b, a, c
    // again after BringToFront.
    diagrams.Up(a);
    EXPECT_EQ(diagrams.GetDiagram(1), a);
    diagrams.SentToBack(c);
    EXPECT_EQ(diagrams.GetDiagram(0), c);
    diagrams.BringToFront(c);
    EXPECT_EQ(diagrams.GetDiagram(2), c);
    EXPECT_EQ(diagrams.GetDiagram(0), b);
}

TEST_F(DiagramShapes, DuplicateOfALockedShapeStaysInPlace) {
    TDiagrams diagrams(nullptr);
    TCustomDiagram* locked = AddRectangle(diagrams, 10, 10, 40, 40);
    locked->SetLocked(true);
    // A copy is normally shifted by 10 in both directions, as the unlocked shape below shows. For
    // a locked shape the shift does not take effect and the copy covers the original.
    diagrams.Duplicate(locked);
    EXPECT_EQ(diagrams.GetDiagram(1)->GetRect(), (TDiagramRect{10, 10, 40, 40}));
    TCustomDiagram* free = AddRectangle(diagrams, 10, 10, 40, 40);
    diagrams.Duplicate(free);
    EXPECT_EQ(diagrams.Last()->GetRect(), (TDiagramRect{20, 20, 50, 50}));
}

TEST_F(DiagramShapes, PasteGivesEachCopiedGroupOneNewNumber) {
    TDiagrams diagrams(nullptr);
    // Two shapes share group 7, one is alone in group 9 and one has no group, which is 0. The
    // copies must keep that pattern under new numbers, with 0 staying 0.
    const int groups[] = {7, 9, 0, 7};
    for (int group : groups) {
        TCustomDiagram* shape = AddRectangle(diagrams, 0, 0, 10, 10);
        shape->GroupId = group;
        shape->SetSelected(true);
    }
    diagrams.CopySelected();
    EXPECT_EQ(diagrams.Clipboard().ObjectsInPaste(), 4);
    for (int round = 0; round < 2; ++round) {
        // The factory is static and its counter is shared by the whole process, so expectations
        // are relative to its value just before each paste. A second paste has to get new numbers
        // again, or the two sets of copies would form one group.
        const int before = TDiagramGroupFactory::GetGroupId();
        diagrams.Paste();
        // Pasted shapes go to the end of the list in the order they were copied, so the last four
        // are this round's.
        const int first = diagrams.Count() - 4;
        EXPECT_EQ(diagrams.GetDiagram(first)->GroupId, before + 1);
        EXPECT_EQ(diagrams.GetDiagram(first + 1)->GroupId, before + 2);
        EXPECT_EQ(diagrams.GetDiagram(first + 2)->GroupId, 0);
        EXPECT_EQ(diagrams.GetDiagram(first + 3)->GroupId, before + 1);
        // The shift is 10 in both rounds: it is measured from the copied shapes, not from the
        // previous paste.
        EXPECT_EQ(diagrams.GetDiagram(first)->GetRect(), (TDiagramRect{10, 10, 20, 20}));
        EXPECT_TRUE(diagrams.GetDiagram(first)->Selected());
    }
}

TEST_F(DiagramShapes, SelectingOneMemberSelectsTheGroup) {
    TDiagrams diagrams(nullptr);
    TCustomDiagram* a = AddRectangle(diagrams, 0, 0, 10, 10);
    TCustomDiagram* b = AddRectangle(diagrams, 0, 0, 10, 10);
    TCustomDiagram* other = AddRectangle(diagrams, 0, 0, 10, 10);
    a->SetSelected(true);
    b->SetSelected(true);
    diagrams.Group();
    // Both members are deselected first, so that b can only become selected again through its
    // group when a is selected.
    diagrams.GetDiagram(0)->SetSelected(false);
    b->SetSelected(false);
    a->SetSelected(true);
    EXPECT_TRUE(b->Selected());
    EXPECT_FALSE(other->Selected());
}

TEST_F(DiagramShapes, RemoveAllSelectedSurvivesHandlersThatRemoveOtherShapes) {
    TDiagrams diagrams(nullptr);
    // The list will hold a selected shape at 0, links at 1 and 2, an unselected shape at 3 and the
    // selected table at 4. Removing the table also takes away both links, so a position or count
    // remembered from before its handler ran no longer fits the list.
    TCustomDiagram* lowSelected = AddRectangle(diagrams, 0, 0, 10, 10);
    lowSelected->SetSelected(true);
    auto* link1 = static_cast<TCustomDiagramLink*>(diagrams.Add(std::make_unique<TCustomDiagramLink>()));
    auto* link2 = static_cast<TCustomDiagramLink*>(diagrams.Add(std::make_unique<TCustomDiagramLink>()));
    TCustomDiagram* unselected = AddRectangle(diagrams, 0, 0, 10, 10);
    TCustomDiagram* table = AddRectangle(diagrams, 50, 0, 90, 10);
    link1->StartLink()->SetDiagram(table);
    link2->EndLink()->SetDiagram(table);
    table->SetSelected(true);
    int destroyed = 0;
    // Runs in the middle of RemoveAllSelected and changes the same list. It walks from the end
    // because Delete(i) moves later entries down, and those have already been visited.
    table->OnDestroy = [&](TCustomDiagram* sender) {
        ++destroyed;
        for (int i = diagrams.Count() - 1; i >= 0; --i) {
            auto* link = qobject_cast<TCustomDiagramLink*>(diagrams.GetDiagram(i));
            if (link && link->IsConnected(sender)) diagrams.Delete(i);
        }
    };
    diagrams.RemoveAllSelected();
    EXPECT_EQ(destroyed, 1);
    // The links were never selected and go only through the handler. Of five shapes, just the
    // unselected one remains.
    ASSERT_EQ(diagrams.Count(), 1);
    EXPECT_EQ(diagrams.GetDiagram(0), unselected);
}

TEST_F(DiagramShapes, DeleteOfAShapeOutsideTheListDoesNotFreeIt) {
    TDiagrams diagrams(nullptr);
    AddRectangle(diagrams, 0, 0, 10, 10);
    auto outside = MakeRectangle(0, 0, 5, 5);
    int fired = 0;
    outside->OnDestroy = [&](TCustomDiagram*) { ++fired; };
    // The unique_ptr still owns this shape, so deleting it here would free it twice. Reading its
    // rectangle at the end relies on it being alive.
    diagrams.Delete(outside.get());
    // Positions past the end and below zero are ignored.
    diagrams.Delete(5);
    diagrams.Delete(-1);
    EXPECT_EQ(diagrams.Count(), 1);
    EXPECT_EQ(outside->GetRect(), (TDiagramRect{0, 0, 5, 5}));
}

// ---- links ------------------------------------------------------------------------

class DiagramLinks : public DiagramShapes {
protected:
    // Shape A (0, 0, 100, 40), shape B (200, 0, 300, 40) and a link from the
    // middle of A's right edge to the middle of B's left edge.
    void SetUp() override {
        // The base SetUp comes first, before shapes are added.
        DiagramShapes::SetUp();
        a = AddRectangle(diagrams, 0, 0, 100, 40);
        b = AddRectangle(diagrams, 200, 0, 300, 40);
        // Added after both shapes, which puts the link at index 2. The undo test relies on the
        // order A, B, link.
        link = static_cast<TCustomDiagramLink*>(diagrams.Add(std::make_unique<TCustomDiagramLink>()));
        link->StartLink()->SetDiagram(a);
        // Offset factors are fractions of the shape's width and height: 1 and 0.5 on A give (0 +
        // 100 * 1, 0 + 40 * 0.5) = (100, 20). The end's x factor keeps its default, which lies on
        // B's left edge at x = 200.
        link->StartLink()->SetOffsetXFactor(1);
        link->StartLink()->SetOffsetYFactor(0.5);
        link->EndLink()->SetDiagram(b);
        link->EndLink()->SetOffsetYFactor(0.5);
    }
    // Owns the shapes; the pointers below only refer to them. After Undo the tests fetch shapes
    // from the list again instead of using these pointers.
    TDiagrams diagrams{nullptr};
    TCustomDiagram* a = nullptr;
    TCustomDiagram* b = nullptr;
    TCustomDiagramLink* link = nullptr;
};

TEST_F(DiagramLinks, EndsFollowTheirShapes) {
    EXPECT_EQ(link->GetRect(), (TDiagramRect{100, 20, 200, 20}));
    a->MoveRect(10, 10);
    EXPECT_EQ(link->Left(), 110);
    EXPECT_EQ(link->Top(), 30);
    // Both ends take their position from a shape, so the link cannot be moved on its own.
    EXPECT_FALSE(link->CanMoveShape());
}

TEST_F(DiagramLinks, LockedLinkStaysWhenItsShapesMove) {
    link->SetLocked(true);
    EXPECT_TRUE(a->Locked()) << "locking a link locks its shapes";
    // Locking the link locked A too. Without this line MoveRect would be ignored and the test
    // would say nothing about the link.
    a->SetLocked(false);
    a->MoveRect(10, 10);
    EXPECT_EQ(link->GetRect(), (TDiagramRect{100, 20, 200, 20}));
    link->SetLocked(false);
    EXPECT_TRUE(b->Locked()) << "unlocking a link leaves its shapes locked";
}

TEST_F(DiagramLinks, DestroyedShapeLeavesTheEndUnattached) {
    diagrams.Delete(b);
    EXPECT_EQ(link->EndLink()->Diagram(), nullptr);
    EXPECT_EQ(link->StartLink()->Diagram(), a);
    a->MoveRect(0, 10);
    // The attached start still follows A, from y = 20 to 30, while the loose end stays where B
    // last held it. Top may exceed Bottom, because a link's rectangle stores its start and end
    // points and is not put in order.
    EXPECT_EQ(link->GetRect(), (TDiagramRect{100, 30, 200, 20}));
}

TEST_F(DiagramLinks, UndoAttachesRestoredLinksToTheRestoredShapes) {
    diagrams.Snapshot();
    a->MoveRect(50, 50);
    diagrams.Undo();
    ASSERT_EQ(diagrams.Count(), 3);
    auto* restored = qobject_cast<TCustomDiagramLink*>(diagrams.GetDiagram(2));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->StartLink()->Diagram(), diagrams.GetDiagram(0));
    EXPECT_EQ(restored->EndLink()->Diagram(), diagrams.GetDiagram(1));
    EXPECT_EQ(restored->GetRect(), (TDiagramRect{100, 20, 200, 20}));
    // Equal positions alone would not prove an attachment, so the restored shape is moved and the
    // restored link has to follow.
    diagrams.GetDiagram(0)->MoveRect(10, 10);
    EXPECT_EQ(restored->GetRect(), (TDiagramRect{110, 30, 200, 20}));
}

TEST_F(DiagramLinks, ArrowHeadPointsAtTheEnd) {
    // The tip is the second point. The two rear corners lie 20 behind it and 7 to either side, and
    // the notch between them lies 12 behind, hence x = 80 and x = 88 for a tip at 100.
    EXPECT_EQ(ArrowHeadPolygon({0, 0}, {100, 0}), QPolygon({{100, 0}, {80, 7}, {88, 0}, {80, -7}}));
    EXPECT_EQ(ArrowHeadPolygon({0, 100}, {0, 0}), QPolygon({{0, 0}, {7, 20}, {0, 12}, {-7, 20}}));
    // Two equal points give no direction, so there is no arrow head to draw.
    EXPECT_TRUE(ArrowHeadPolygon({5, 5}, {5, 5}).isEmpty());
}

TEST_F(DiagramLinks, CloneIsAttachedToTheSameShapes) {
    std::unique_ptr<TCustomDiagram> clone = link->Clone();
    auto* copy = qobject_cast<TCustomDiagramLink*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->StartLink()->Diagram(), a);
    EXPECT_EQ(copy->EndLink()->Diagram(), b);
    EXPECT_EQ(copy->StartLink()->OffsetXFactor(), 1);
}

// ---- table shapes and relations ------------------------------------------------------

TEST_F(DiagramShapes, TableRowsUnderAPoint) {
    TDiagramERTable table;
    for (const char* name : {"a", "b", "c"})
        table.Add(TFieldItem{QString::fromLatin1(name), {}, false, false, false});
    // The title and each row take 16 pixels, plus one more at the bottom: 16 + 3 * 16 + 1 = 65.
    EXPECT_EQ(table.MinHeight, 65);
    table.SetRect(0.0, 100.0, 80.0, 165.0);
    // Row i starts at Top + 16 * (i + 1). An offset of 16 is the first pixel of row 0, 63 the last
    // of row 2, and 64 is past the rows. The title and points above the table give -1. The x of
    // 500 used below is far outside the table, so only the height counts.
    const std::pair<int, int> cases[] = {{16, 0}, {63, 2}, {64, -1}, {5, -1}, {-5, -1}, {32, 1}};
    for (const auto& [dy, row] : cases)
        EXPECT_EQ(table.GetItemAt({500, 100 + dy}), row) << "Top + " << dy;
    EXPECT_EQ(table.GetItemRect(1), (TDiagramRect{0, 132, 80, 148}));
    // Names are compared without regard to case: the field was added as "b".
    EXPECT_EQ(table.IndexOf(QStringLiteral("B")), 1);
}

TEST_F(DiagramShapes, TableAcceptsLinksOnlyOnNamedRows) {
    TDiagrams diagrams(nullptr);
    auto* table = static_cast<TDiagramERTable*>(diagrams.Add(std::make_unique<TDiagramERTable>()));
    table->Add(TFieldItem{QStringLiteral("*"), {}, false, false, false});
    table->Add(TFieldItem{QStringLiteral("id"), {}, false, false, false});
    // 49 is 3 * 16 + 1: the title takes y 0 to 15, the "*" row 16 to 31 and the "id" row 32 to 47,
    // so y = 40 is on "id".
    table->SetRect(0.0, 0.0, 100.0, 49.0);
    TDiagramMappingLink relation;
    TCustomDiagramLink plain;
    EXPECT_TRUE(table->AcceptLink(&relation, {50, 40}));
    EXPECT_TRUE(table->AcceptLink(&relation, {100, 40})) << "both side edges are included";
    EXPECT_FALSE(table->AcceptLink(&relation, {101, 40}));
    EXPECT_FALSE(table->AcceptLink(&relation, {50, 20})) << "the all-columns row";
    EXPECT_FALSE(table->AcceptLink(&relation, {50, 5})) << "the title row";
    EXPECT_FALSE(table->AcceptLink(&plain, {50, 40})) << "only relations";
    relation.StartLink()->SetDiagram(table);
    EXPECT_TRUE(table->AcceptLink(&relation, {50, 40})) << "a link may end on its own table";
    // The point and the link are those just accepted, so the refusal comes from this switch alone.
    table->AllowLinkToSelf = false;
    EXPECT_FALSE(table->AcceptLink(&relation, {50, 40}));
}

TEST_F(DiagramShapes, MiddleSegmentKeepsItsDistanceFromTheEnds) {
    TDiagramMappingLink link;
    link.SetRect(100.0, 50.0, 300.0, 80.0);
    link.CalcMidPoint();
    link.SetMiddleX(200);
    // The middle segment has to stay 10 away from both ends, so for a link from 100 to 300 it may
    // lie between 110 and 290. A drag to 105 or 295 stops at the nearer bound, and 150 is taken as
    // it is.
    struct {
        double to;
        int expected;
    } cases[] = {{105, 110}, {295, 290}, {150, 150}};
    for (const auto& c : cases) {
        // Puts the segment back so that no case starts from the result of the one before.
        link.SetMiddleX(200);
        link.ResizeByHitCode(THitCode::htRightMiddle, c.to, 60);
        EXPECT_EQ(link.MiddleX(), c.expected) << "dragged to " << c.to;
    }
}

TEST_F(DiagramShapes, MappingLinkCanBeGrabbedOnlyByItsMiddleSegment) {
    TDiagramERRelation relation;
    TDiagramMappingLink mapping;
    // The elements of a braced list in a range-for need one common type, hence the cast to the
    // base class. Both links get the same path: along y = 50 to x = 200, down to y = 80, then
    // along to x = 300.
    for (TDiagramERRelation* link : {&relation, static_cast<TDiagramERRelation*>(&mapping)}) {
        link->SetRect(100.0, 50.0, 300.0, 80.0);
        link->CalcMidPoint();
        link->SetMiddleX(200);
    }
    // The three segments answer with three different codes, first, middle and last. A mapping link
    // given the same points answers on the vertical one only.
    EXPECT_EQ(relation.GetHitResult({150, 50}), THitCode::htTopMiddle);
    EXPECT_EQ(relation.GetHitResult({200, 65}), THitCode::htRightMiddle);
    EXPECT_EQ(relation.GetHitResult({250, 81}), THitCode::htBottomMiddle);
    EXPECT_EQ(mapping.GetHitResult({150, 50}), THitCode::htNone);
    EXPECT_EQ(mapping.GetHitResult({200, 65}), THitCode::htRightMiddle);
    EXPECT_EQ(mapping.GetHitResult({250, 81}), THitCode::htNone);
}

// ---- view geometry ---------------------------------------------------------------------

TEST_F(DiagramShapes, ZoomIsClampedAndNeverReachesZero) {
    TDiagramView view;
    int announced = 0;
    QObject::connect(&view, &TCustomDiagramView::ZoomChanged, [&] { ++announced; });
    // 10 is the upper limit for the zoom.
    view.SetZoom(25);
    EXPECT_EQ(view.Zoom(), 10.0);
    view.SetZoomMin(0.25);
    view.SetZoom(0.1);
    EXPECT_EQ(view.Zoom(), 0.25);
    // A minimum of 0 removes the configurable limit, but kZoomFloor still applies. Stepping down
    // or asking for zero or less ends there, which keeps conversions that divide by the zoom from
    // dividing by zero.
    view.SetZoomMin(0);
    view.SetZoom(1.0);
    for (int i = 0; i < 100; ++i)
        view.SetZoom(view.Zoom() - view.ZoomFactor);
    EXPECT_DOUBLE_EQ(view.Zoom(), TCustomDiagramView::kZoomFloor);
    for (double bad : {0.0, -5.0}) {
        view.SetZoom(bad);
        EXPECT_EQ(view.Zoom(), TCustomDiagramView::kZoomFloor) << bad;
    }
    view.SetZoomMin(-3);
    EXPECT_EQ(view.ZoomMin(), 0);
    // Read after all the SetZoom calls, so that a difference could only come from Reset.
    const int before = announced;
    view.Reset();
    EXPECT_EQ(view.Zoom(), 1.0);
    EXPECT_EQ(announced, before) << "Reset does not announce the zoom";
}

TEST_F(DiagramShapes, SnapRoundsToTheGrid) {
    TDiagramView view;
    // The grid step is 16 by default: 23 / 16 = 1.44 rounds to 1 and gives 16, and 13 / 16 = 0.81
    // also rounds to 1. Exact halves go to the even multiple, as the next two cases show.
    EXPECT_EQ(view.SnapX(23), 16);
    EXPECT_EQ(view.SnapY(13), 16);
    EXPECT_EQ(view.SnapX(24), 32) << "1.5 rounds to 2";
    EXPECT_EQ(view.SnapX(8), 0) << "0.5 rounds to 0";
}

TEST_F(DiagramShapes, RestraintsKeepShapesOnThePage) {
    TDiagramView view;
    view.SetVirtualWidth(1000);
    view.SetVirtualHeight(500);
    double l = -50, t = 10, r = -20, b = 40;
    view.RestrainRect(l, t, r, b);
    EXPECT_EQ(l, -50) << "drNone leaves everything";
    view.Restraints = TDiagramRestraints::drVirtual;
    view.RestrainRect(l, t, r, b);
    // The rectangle is shifted, not cut: its left edge moves from -50 to 0 and the right edge
    // moves by the same 50, from -20 to 30, so the width stays 30.
    EXPECT_EQ((std::array<double, 4>{l, t, r, b}), (std::array<double, 4>{0, 10, 30, 40}));
    double x = 1200, y = -3;
    view.RestrainPoint(x, y);
    EXPECT_EQ(x, 1000);
    EXPECT_EQ(y, 0);

    view.Restraints = TDiagramRestraints::drMargin;
    // RestrainDelta looks at the outline of everything selected. The left edge comes from the
    // first shape (20) and the bottom edge from the second (240), so neither shape alone gives
    // both results.
    TCustomDiagram* first = AddRectangle(*view.Diagrams(), 20, 100, 60, 140);
    TCustomDiagram* second = AddRectangle(*view.Diagrams(), 40, 200, 90, 240);
    first->SetSelected(true);
    second->SetSelected(true);
    double dx = -30, dy = 400;
    view.RestrainDelta(dx, dy);
    // The left edge may go from 20 to 8, so -30 is cut to -12. The bottom edge may go from 240 to
    // 484, so 400 is cut to 244.
    EXPECT_EQ(dx, -12) << "the group's left edge stops at the margin";
    EXPECT_EQ(dy, 484 - 240) << "the group's bottom edge stops at the bottom margin";
}

TEST_F(DiagramShapes, ConversionsRoundHalfToEven) {
    TDiagramView view;
    view.SetZoom(2.0);
    // 201 / 2 = 100.5 goes down to 100 and 5 / 2 = 2.5 to 2, while 101.5 and 3.5 in the next case
    // go up to 102 and 4.
    EXPECT_EQ(view.ScreenToVirtual(QPoint(201, 5)), QPoint(100, 2));
    EXPECT_EQ(view.ScreenToVirtual(QPoint(203, 7)), QPoint(102, 4));
    EXPECT_EQ(view.VirtualToScreen(QPoint(50, 7)), QPoint(100, 14));
    view.SetZoom(0.5);
    // The input has Left 5 and Right 1, and the result is put in order: 1 * 0.5 rounds to 0 and
    // becomes Left, 5 * 0.5 rounds to 2 and becomes Right. Top and Bottom are 1.5 and 3.5, rounded
    // to 2 and 4.
    EXPECT_EQ(view.VirtualToScreen(TDiagramRect{5, 3, 1, 7}), (TDiagramRect{0, 2, 2, 4}));
}

// ---- diagram files ------------------------------------------------------------------

TEST_F(DiagramShapes, DiagramFileKeepsShapesLinksAndTheView) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("diagram.json"));
    TDiagramView source;
    source.SetVirtualWidth(3000);
    source.GridWidth = 20;
    source.Restraints = TDiagramRestraints::drMargin;
    source.SetZoom(1.5);
    TCustomDiagram* a = AddRectangle(*source.Diagrams(), 0, 0, 100, 40);
    // The accented letters check that text survives the file's encoding.
    a->Text = QStringLiteral("first ünïcode");
    a->Color = QColor(0x12, 0x34, 0x56);
    TCustomDiagram* b = AddRectangle(*source.Diagrams(), 200, 0, 300, 40);
    b->SetLocked(true);
    auto* link =
        static_cast<TCustomDiagramLink*>(source.Diagrams()->Add(std::make_unique<TCustomDiagramLink>()));
    link->StartLink()->SetDiagram(a);
    link->StartLink()->SetOffsetXFactor(1);
    link->StartLink()->SetOffsetYFactor(0.5);
    link->EndLink()->SetDiagram(b);
    link->EndLink()->SetOffsetYFactor(0.25);
    auto* table = static_cast<TDiagramERTable*>(source.Diagrams()->Add(std::make_unique<TDiagramERTable>()));
    table->TableName = QStringLiteral("Album");
    table->SetRect(TDiagramRect{400, 0, 480, 80});
    QString error;
    ASSERT_TRUE(source.SaveToFile(path, &error)) << error.toStdString();

    TDiagramView target;
    // Gives the view something to lose, so that a failed load which cleared it would be noticed.
    AddRectangle(*target.Diagrams(), 1, 1, 2, 2);
    // Has to come before the registrations below, and needs the link class to be unregistered in
    // the whole process, because registration is not tied to a view. The link is named because it
    // comes before the table in the file.
    EXPECT_FALSE(target.LoadFromFile(path, &error));
    EXPECT_EQ(error, QStringLiteral("Class TCustomDiagramLink not found"));
    EXPECT_EQ(target.Diagrams()->Count(), 1) << "a file that cannot be read leaves the view as it was";
    EXPECT_FALSE(target.LoadFromFile(dir.filePath(QStringLiteral("missing.json")), &error));
    EXPECT_EQ(target.Diagrams()->Count(), 1);

    RegisterDiagramClass<TCustomDiagramLink>();
    RegisterDiagramClass<TDiagramERTable>();
    ASSERT_TRUE(target.LoadFromFile(path, &error)) << error.toStdString();
    EXPECT_EQ(target.VirtualWidth(), 3000);
    EXPECT_EQ(target.GridWidth, 20);
    EXPECT_EQ(target.Restraints, TDiagramRestraints::drMargin);
    EXPECT_EQ(target.Zoom(), 1.5);
    EXPECT_FALSE(target.Modified());
    // Four and not five: a successful load replaces the shape that was there.
    ASSERT_EQ(target.Diagrams()->Count(), 4);
    TCustomDiagram* a2 = target.Diagrams()->GetDiagram(0);
    EXPECT_EQ(a2->Text, a->Text);
    EXPECT_EQ(a2->Color, a->Color);
    EXPECT_TRUE(target.Diagrams()->GetDiagram(1)->Locked());
    auto* link2 = qobject_cast<TCustomDiagramLink*>(target.Diagrams()->GetDiagram(2));
    ASSERT_NE(link2, nullptr);
    EXPECT_EQ(link2->StartLink()->Diagram(), a2);
    EXPECT_EQ(link2->EndLink()->Diagram(), target.Diagrams()->GetDiagram(1));
    EXPECT_EQ(link2->EndLink()->OffsetYFactor(), 0.25);
    EXPECT_EQ(link2->GetRect(), link->GetRect());
    // Moving the loaded shape shows that the link is really attached to it and not merely drawn in
    // the right place.
    a2->MoveRect(10, 10);
    EXPECT_EQ(link2->Left(), 110);
    auto* table2 = qobject_cast<TDiagramERTable*>(target.Diagrams()->GetDiagram(3));
    ASSERT_NE(table2, nullptr);
    EXPECT_EQ(table2->TableName, QStringLiteral("Album"));
    EXPECT_EQ(table2->GetRect(), (TDiagramRect{400, 0, 480, 80}));

    QFile broken(path);
    // WriteOnly empties the existing file, so only the broken text remains.
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{ not json");
    // Writes out the buffered text before the file is read again.
    broken.close();
    EXPECT_FALSE(target.LoadFromFile(path, &error));
    // The text cannot be parsed, and the four shapes loaded earlier have to stay.
    EXPECT_EQ(target.Diagrams()->Count(), 4);
}
