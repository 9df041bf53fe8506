// The column grid's rules in grid coordinates, without a view: counts,
// change detection, moves of the current cell, Enter's wrap, inserting,
// deleting and clearing rows, and the error texts.
#include "ui/colgridmodel.h"

#include <gtest/gtest.h>

namespace {

// A grid of 5 x 5 (one fixed row and column) whose events write to a log.
struct TGrid {
    // The handlers set in the constructor hold this, so a TGrid has to stay where it was built.
    TColGridModel m;
    // Events and the results a case adds itself go into one list, so the expected text also fixes
    // their order.
    QStringList log;
    TGrid() {
        m.OnCellChanged = [this](int c, int r, const QString& v) {
            log << QStringLiteral("changed %1,%2 '%3'").arg(c).arg(r).arg(v);
        };
        m.OnAfterMove = [this] { log << QStringLiteral("moved %1,%2").arg(m.Col()).arg(m.Row()); };
        m.OnRowMoved = [this](int from, int to) { log << QStringLiteral("row %1->%2").arg(from).arg(to); };
    }
    void State() {
        log << QStringLiteral("%1x%2 fixed %3,%4 at %5,%6")
                   .arg(m.ColCount())
                   .arg(m.RowCount())
                   .arg(m.FixedCols())
                   .arg(m.FixedRows())
                   .arg(m.Col())
                   .arg(m.Row());
    }
    // Column 1 of the data rows (and one row past them), '|'-joined.
    void Column1() {
        QStringList cells;
        // Rows run from 0 to RowCount() - 1, so the last one read lies outside the grid. It shows
        // text left behind there, and ends the line with '|' when empty.
        for (int r = 1; r <= m.RowCount(); ++r)
            cells << m.Cells(1, r);
        log << cells.join(u'|');
    }
    // The first value goes to row 1, below the caption. The log is emptied so that a case shows
    // only what follows the filling.
    void FillColumn1(const QStringList& values) {
        for (int i = 0; i < values.size(); ++i)
            m.SetCells(1, i + 1, values[i]);
        log.clear();
    }
    // Logs 'no error' as well, so an exception that fails to come shows up in the comparison.
    // Other exception types are not caught here.
    template <typename F> void Try(F&& f) {
        try {
            f();
            log << QStringLiteral("no error");
        } catch (const EInvalidColGridOperation& e) {
            log << QStringLiteral("error: ") + e.Message();
        }
    }
};

// One row of the table: act works on a new grid and expected is all that must have been logged by
// its end.
struct Case {
    const char* name;
    std::function<void(TGrid&)> act;
    const char* expected; // the log, "; "-joined
};

const Case cases[] = {
    // Counts.
    {"defaults", [](TGrid& g) { g.State(); }, "5x5 fixed 1,1 at 1,1"},
    {"caption row alone",
     [](TGrid& g) {
         // Only the caption row is left, yet the current cell stays at row 1. rowCount() counts
         // data rows and gives 0, while RowCount() gives 1. The gap in the expected text is the
         // empty cell.
         g.m.SetRowCount(1);
         g.State();
         g.log << g.m.Cells(1, 1) << QString::number(g.m.rowCount());
     },
     "moved 1,1; 5x1 fixed 1,1 at 1,1; ; 0"},
    {"negative row count", [](TGrid& g) { g.m.SetRowCount(-5), g.State(); },
     "moved 1,0; 5x0 fixed 1,0 at 1,0"},
    {"zero columns", [](TGrid& g) { g.m.SetColCount(0), g.State(); }, "moved 0,1; 1x5 fixed 0,1 at 0,1"},
    {"current cell pulled back",
     [](TGrid& g) {
         // From (4,4), three rows allow row 2 at most, then three columns allow column 2 at most:
         // two separate moves.
         g.m.SetCol(4), g.m.SetRow(4), g.log.clear();
         g.m.SetRowCount(3), g.m.SetColCount(3), g.State();
     },
     "moved 4,2; moved 2,2; 3x3 fixed 1,1 at 2,2"},
    // Change detection.
    {"letter case only",
     [](TGrid& g) {
         // A change of letter case alone is stored but not reported.
         g.m.SetCells(1, 1, "ABC"), g.m.SetCells(1, 1, "abc");
         g.log << g.m.Cells(1, 1);
     },
     "changed 1,1 'ABC'; abc"},
    {"empty into empty", [](TGrid& g) { g.m.SetCells(2, 2, ""), g.State(); }, "5x5 fixed 1,1 at 1,1"},
    {"cleared", [](TGrid& g) { g.m.SetCells(2, 2, "x"), g.m.SetCells(2, 2, ""); },
     "changed 2,2 'x'; changed 2,2 ''"},
    {"case beyond ASCII counts", [](TGrid& g) { g.m.SetCells(1, 1, "É"), g.m.SetCells(1, 1, "é"); },
     "changed 1,1 'É'; changed 1,1 'é'"},
    {"captions are cells", [](TGrid& g) { g.m.SetCells(1, 0, "Name"); }, "changed 1,0 'Name'"},
    {"objects stay with cells",
     [](TGrid& g) { g.m.SetObjects(2, 3, 42), g.log << g.m.Objects(2, 3).toString(); }, "42"},
    // Moves.
    {"row within fixed rows", [](TGrid& g) { g.m.SetCol(3), g.m.SetRow(0); }, "moved 3,1; moved 1,1"},
    {"row past the end ignored", [](TGrid& g) { g.m.SetRow(5), g.m.SetCol(-1), g.State(); },
     "5x5 fixed 1,1 at 1,1"},
    {"refused by OnSelectCell",
     [](TGrid& g) {
         // Refuses column 2 only. The first move leaves no trace in the log and the second, to
         // column 3, goes through.
         g.m.OnSelectCell = [](int c, int, bool& can) { can = c != 2; };
         g.m.SetCol(2), g.m.SetCol(3);
     },
     "moved 3,1"},
    {"enter moves to the next column", [](TGrid& g) { g.m.TabMove(true); }, "moved 2,1"},
    {"enter wraps to the next row", [](TGrid& g) { g.m.SetCol(4), g.m.TabMove(true); },
     "moved 4,1; moved 1,2"},
    {"enter wraps from the last cell", [](TGrid& g) { g.m.SetCol(4), g.m.SetRow(4), g.m.TabMove(true); },
     "moved 4,1; moved 4,4; moved 1,1"},
    {"shift+enter wraps back", [](TGrid& g) { g.m.TabMove(false); }, "moved 4,4"},
    {"enter without data rows",
     [](TGrid& g) { g.m.SetRowCount(1), g.log.clear(), g.m.TabMove(true), g.State(); },
     "5x1 fixed 1,1 at 1,1"},
    // Rows.
    {"insert at the current row",
     [](TGrid& g) {
         // The new row is appended as row 5 and then moved to 2. The current cell stays with 'b'
         // and so goes from row 2 to 3.
         g.FillColumn1({"a", "b", "c", "d"});
         g.m.SetRow(2), g.m.InsertRow(2), g.State(), g.Column1();
     },
     "moved 1,2; row 5->2; 5x6 fixed 1,1 at 1,3; a||b|c|d|"},
    {"insert at the end", [](TGrid& g) { g.FillColumn1({"a"}), g.m.InsertRow(5), g.State(); },
     "row 5->5; 5x6 fixed 1,1 at 1,1"},
    {"delete a middle row",
     [](TGrid& g) {
         // The row to delete is moved to the end, 3 to 4, and cleared there before the count
         // drops. The current cell goes along to 4, is pulled back to 3, and ends at 2, above the
         // deleted row. Growing to 5 again shows that 'c' is gone.
         g.FillColumn1({"a", "b", "c", "d"});
         g.m.SetRow(3), g.m.DeleteRow(3), g.State(), g.Column1();
         g.m.SetRowCount(5), g.Column1();
     },
     "moved 1,3; row 3->4; changed 1,4 ''; moved 1,3; moved 1,2; 5x4 fixed 1,1 at 1,2; a|b|d|; a|b|d||"},
    {"delete the only data row",
     [](TGrid& g) {
         // Deleting the last data row leaves the current cell at row 1, and a row inserted
         // afterwards comes up empty.
         g.m.SetRowCount(2), g.FillColumn1({"x"});
         g.m.DeleteRow(1), g.State();
         g.m.InsertRow(1), g.Column1();
     },
     "row 1->1; changed 1,1 ''; moved 1,1; moved 1,1; 5x1 fixed 1,1 at 1,1; row 1->1; |"},
    {"clear a row",
     [](TGrid& g) { g.m.SetCells(1, 2, "a"), g.m.SetCells(3, 2, "b"), g.log.clear(), g.m.ClearRow(2); },
     "changed 1,2 ''; changed 3,2 ''"},
    {"shrink then grow",
     [](TGrid& g) {
         // Unlike DeleteRow, a smaller row count clears nothing: the hidden texts are back when
         // the count grows.
         g.FillColumn1({"a", "b", "c", "d"});
         g.m.SetRowCount(2), g.m.SetRowCount(5), g.Column1();
     },
     "a|b|c|d|"},
    {"move a row down",
     [](TGrid& g) {
         // Row 1 goes to 3 and the rows between move up. The current cell follows it to row 3
         // without a move being reported.
         g.FillColumn1({"a", "b", "c", "d"}), g.m.MoveRow(1, 3), g.State(), g.Column1();
     },
     "row 1->3; 5x5 fixed 1,1 at 1,3; b|c|a|d|"},
    {"move a column",
     [](TGrid& g) {
         // The current cell goes with its column from 1 to 2, again without a reported move.
         g.m.SetCells(1, 1, "a"), g.m.SetCells(2, 1, "b"), g.log.clear();
         g.m.MoveColumn(1, 2), g.log << g.m.Cells(1, 1) + g.m.Cells(2, 1), g.State();
     },
     "ba; 5x5 fixed 1,1 at 2,1"},
    // Values from an editor.
    {"editor value into a data cell",
     [](TGrid& g) {
         g.m.OnSetEditText = [&g](int c, int r, const QString& v) {
             g.log << QStringLiteral("set %1,%2 '%3'").arg(c).arg(r).arg(v);
         };
         // OnSetEditText is called for both values, but the change from 'x' to 'X' is one of case
         // only, so OnCellChanged comes just once.
         g.m.SetEditText(1, 1, "x"), g.m.SetEditText(1, 1, "X"), g.log << g.m.Cells(1, 1);
     },
     "changed 1,1 'x'; set 1,1 'x'; set 1,1 'X'; X"},
    {"editor value past the last row dropped",
     [](TGrid& g) {
         // With the caption row alone there is no row 1 to write to. The row inserted next would
         // show the text if it had been kept.
         g.m.SetRowCount(1), g.log.clear();
         g.m.SetEditText(1, 1, "typed"), g.m.InsertRow(1), g.Column1();
     },
     "row 1->1; |"},
    // Row and column views.
    {"view add fills the first empty item",
     [](TGrid& g) {
         // Item 0 of the view is the caption, which is taken, so the text goes to item 1 and 1 is
         // returned. The empty text is stored as a single blank, which makes the item count as
         // filled.
         g.m.SetCells(1, 0, "cap"), g.log.clear();
         g.log << QString::number(g.m.Cols(1).Add("")) << QString::number(g.m.Cols(1).Count());
         g.Column1();
     },
     "changed 1,1 ' '; 1; 5;  ||||"},
    {"view assign and clear",
     [](TGrid& g) {
         // A row's view starts at column 0, so 'a' lands in the fixed column and 'b' in column 1.
         g.m.Rows(2).Assign({"a", "b"}), g.log << g.m.Cells(0, 2) + g.m.Cells(1, 2);
         g.log.clear(), g.m.Rows(2).Clear();
     },
     "changed 0,2 ''; changed 1,2 ''"},
    // Error texts.
    {"fixed rows at the row count", [](TGrid& g) { g.Try([&] { g.m.SetFixedRows(5); }); },
     "error: Fixed row count must be less than row count"},
    {"fixed columns at the column count", [](TGrid& g) { g.Try([&] { g.m.SetFixedCols(5); }); },
     "error: Fixed column count must be less than column count"},
    {"negative fixed count", [](TGrid& g) { g.Try([&] { g.m.SetFixedRows(-1); }); },
     "error: Grid index out of range"},
    {"move outside the rows", [](TGrid& g) { g.Try([&] { g.m.MoveRow(0, 9); }); },
     "error: Grid index out of range"},
    {"insert into a view", [](TGrid& g) { g.Try([&] { g.m.Cols(1).Insert(0, "x"); }); },
     "error: Cannot insert or delete rows from grid"},
    {"delete from a view", [](TGrid& g) { g.Try([&] { g.m.Rows(1).Delete(0); }); },
     "error: Cannot insert or delete rows from grid"},
    {"negative cell index", [](TGrid& g) { g.Try([&] { g.m.Cells(-1, 0); }); },
     "error: List index out of bounds (-1)"},
};

} // namespace

// Each case gets a new grid, so their order does not matter. EXPECT_EQ lets the remaining cases
// run after a failure, and the name tells which one failed.
TEST(ColGridModel, Cases) {
    for (const Case& c : cases) {
        TGrid grid;
        c.act(grid);
        EXPECT_EQ(grid.log.join(QStringLiteral("; ")).toStdString(), c.expected) << c.name;
    }
}
