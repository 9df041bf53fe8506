// The cell store and the behaviour of the column grid in grid coordinates:
// counts, fixed rows and columns, the current cell, cell strings and
// objects, row and column moves and the change notifications. Row 0 is the
// caption row and column 0 the narrow fixed column; the view shows them as
// its headers and the rest as its cells. Nothing here needs a window, so the
// grid's rules are tested without one.
#pragma once

#include "lib/exception.h"

#include <QAbstractTableModel>
#include <QFlags>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <vector>

// An operation the grid cannot do (an index outside a list, a fixed count
// at or above its count, an insert into a row or column view).
class EInvalidColGridOperation : public Exception {
public:
    using Exception::Exception;
};

enum TColGridOption {
    goFixedVertLine = 0x0001,
    goFixedHorzLine = 0x0002,
    goVertLine = 0x0004,
    goHorzLine = 0x0008,
    goRangeSelect = 0x0010,
    goDrawFocusSelected = 0x0020,
    goRowSizing = 0x0040,
    goColSizing = 0x0080,
    goRowMoving = 0x0100,
    goColMoving = 0x0200,
    goEditing = 0x0400,
    goTabs = 0x0800,
    goRowSelect = 0x1000,
    goAlwaysShowEditor = 0x2000,
    goThumbTracking = 0x4000,
};
Q_DECLARE_FLAGS(TColGridOptions, TColGridOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TColGridOptions)

class TColGridModel;

// The strings of one column (its count is RowCount) or one row (ColCount):
// reading or writing an item reads or writes the cell and its object.
class TColGridStrings {
public:
    enum class TKind { Column, Row };
    TColGridStrings(TColGridModel& grid, TKind kind, int index) : fGrid(grid), fKind(kind), fIndex(index) {}

    int Count() const;
    QString Strings(int index) const;
    void SetStrings(int index, const QString& value);
    QVariant Objects(int index) const;
    void SetObjects(int index, const QVariant& value);
    // Writes the text (a single blank for an empty one) into the first empty
    // item and returns its index; -1 when no item is empty.
    int Add(const QString& text);
    // Empties every item's string and object.
    void Clear();
    // Copies as many items as both have, with their objects, in one update.
    void Assign(const QStringList& strings, const QList<QVariant>& objects = {});
    // A view has a fixed length: these raise EInvalidColGridOperation.
    [[noreturn]] void Insert(int index, const QString& text);
    [[noreturn]] void Delete(int index);
    // Cell repaints wait until the outermost EndUpdate.
    void BeginUpdate();
    void EndUpdate();

private:
    int CellCol(int index) const { return fKind == TKind::Column ? fIndex : index; }
    int CellRow(int index) const { return fKind == TKind::Column ? index : fIndex; }
    TColGridModel& fGrid;
    TKind fKind;
    int fIndex;
};

class TColGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TColGridModel(QObject* parent = nullptr);
    ~TColGridModel() override;

    // Counts. Setting RowCount below 0 gives 0 and ColCount below 1 gives 1;
    // a fixed count above the new count follows it down, so a grid may hold
    // the caption row alone. A current cell outside the new counts is pulled
    // back to the last column or row.
    int ColCount() const { return fColCount; }
    int RowCount() const { return fRowCount; }
    void SetColCount(int value);
    void SetRowCount(int value);
    int FixedCols() const { return fFixedCols; }
    int FixedRows() const { return fFixedRows; }
    void SetFixedCols(int value);
    void SetFixedRows(int value);
    TColGridOptions Options() const { return fOptions; }
    void SetOptions(TColGridOptions options);

    // Cells in grid coordinates. A cell never written reads as the empty
    // string and no object; rows kept past RowCount show again when it grows.
    // A negative index raises "List index out of bounds (%d)".
    QString Cells(int col, int row) const;
    void SetCells(int col, int row, const QString& value);
    QVariant Objects(int col, int row) const;
    void SetObjects(int col, int row, const QVariant& value);
    TColGridStrings& Cols(int index);
    TColGridStrings& Rows(int index);

    // The current cell. A move outside the counts or one that OnSelectCell
    // refuses is ignored; a row within the fixed rows gives the first data cell.
    int Col() const { return fCol; }
    int Row() const { return fRow; }
    void SetCol(int value) { MoveCurrent(value, fRow); }
    void SetRow(int value) { MoveCurrent(fCol, value); }
    void MoveCurrent(int col, int row);
    // The cell that Tab (forward) or Shift+Tab moves to: the next column,
    // wrapping to the first data column of the next row and from the last
    // row to the first data row; false when there is no data cell.
    bool TabTarget(bool forward, int& col, int& row) const;
    // Moves as Tab or Shift+Tab does; Enter and Shift+Enter do the same.
    void TabMove(bool forward);

    // Rows: InsertRow grows RowCount and moves the new last row to atPos;
    // DeleteRow moves the row to the end, clears it, shrinks RowCount and
    // makes the row above current; ClearRow empties every cell of the row.
    void InsertRow(int atPos);
    void DeleteRow(int row);
    void ClearRow(int row);
    // Moves the data (strings and objects) with the current cell.
    void MoveRow(int fromIndex, int toIndex);
    void MoveColumn(int fromIndex, int toIndex);

    // The value an editor loads and the write of the value it holds: written
    // only into an existing data cell, only when it differs exactly, and
    // without reloading the editor that sent it.
    QString GetEditText(int col, int row) const;
    void SetEditText(int col, int row, const QString& value);
    // True while a value coming from an editor is written.
    bool EditUpdating() const { return fEditUpdate > 0; }
    // True while counts or rows change, when the view's own current-cell
    // bookkeeping must not move the grid's current cell.
    bool ChangingStructure() const { return fStructure > 0; }

    // Events.
    std::function<void(int col, int row, const QString& value)> OnCellChanged;
    std::function<void()> OnAfterMove;
    std::function<void(int col, int row, bool& canSelect)> OnSelectCell;
    std::function<void(int col, int row, const QString& value)> OnSetEditText;
    std::function<void(int col, int row, QString& value)> OnGetEditText;
    std::function<void(int fromIndex, int toIndex)> OnRowMoved;
    std::function<void(int fromIndex, int toIndex)> OnColumnMoved;

    // Grid coordinates of a model index and back.
    int GridCol(const QModelIndex& index) const { return index.column() + fFixedCols; }
    int GridRow(const QModelIndex& index) const { return index.row() + fFixedRows; }
    QModelIndex IndexOf(int col, int row) const;

    // QAbstractTableModel over the data cells; the headers are row 0 and column 0.
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // The current cell moved; the view follows.
    void CurrentMoved();
    // Editor mode is to be turned off (rows deleted, moves without goAlwaysShowEditor).
    void EditorModeOff();

private:
    friend class TColGridStrings;
    struct TCell {
        QString text;
        QVariant object;
    };
    using TRowCells = std::vector<TCell>;

    void CheckIndex(int index) const;
    const TCell* Find(int col, int row) const;
    TCell& Ensure(int col, int row);
    void CellWritten(int col, int row);
    void ChangeSize(int colCount, int rowCount);
    void BeginUpdate() { ++fUpdate; }
    void EndUpdate();

    int fColCount = 5;
    int fRowCount = 5;
    int fFixedCols = 1;
    int fFixedRows = 1;
    int fCol = 1;
    int fRow = 1;
    TColGridOptions fOptions = {goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect};
    // Rows by grid row; a row holds cells up to its last written column.
    // Both may reach past the counts.
    std::vector<std::unique_ptr<TRowCells>> fRows;
    std::map<int, std::unique_ptr<TColGridStrings>> fColViews;
    std::map<int, std::unique_ptr<TColGridStrings>> fRowViews;
    int fEditUpdate = 0;
    int fStructure = 0;
    int fUpdate = 0;
    bool fUpdatePending = false;
};
