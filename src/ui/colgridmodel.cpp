/*
 * Stores a sparse grid of texts and objects in grid coordinates and shows the part beyond the
 * fixed cells as a Qt table model, with row 0 and column 0 as its headers. SetCells and SetObjects
 * store a value first and then notify through CellWritten, at once or, during an update, as one
 * summary when the outermost EndUpdate runs. Resizes and moves put their change between Qt's begin
 * and end calls and then correct the current cell. An editor's value arrives through setData and
 * SetEditText and ends in the same SetCells. The row and column views pass everything on to the
 * model.
 */
#include "ui/colgridmodel.h"

#include "lib/gettext.h"

#include <algorithm>

namespace {

[[noreturn]] void InvalidOp(const char* text) {
    throw EInvalidColGridOperation(Tr(text));
}

// Equal when the strings differ at most in the case of the letters a to z;
// the editors write a cell on every key, and a name retyped in another case
// is the same name to the engine.
bool SameAsciiText(const QString& a, const QString& b) {
    // Sizes count UTF-16 units. Folding adds 32 to A to Z only, so "Name" equals "NAME" while "É"
    // and "é" stay different.
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x >= u'A' && x <= u'Z') x += u'a' - u'A';
        if (y >= u'A' && y <= u'Z') y += u'a' - u'A';
        if (x != y) return false;
    }
    return true;
}

// Raises a counter for the life of a scope, also when the scope is left by an exception.
class TCounterScope {
public:
    explicit TCounterScope(int& counter) : fCounter(counter) { ++fCounter; }
    ~TCounterScope() { --fCounter; }
    // A copy would lower the counter a second time without having raised it.
    TCounterScope(const TCounterScope&) = delete;
    TCounterScope& operator=(const TCounterScope&) = delete;

private:
    int& fCounter;
};

} // namespace

// ---------------------------------------------------------------- views

int TColGridStrings::Count() const {
    // A column view runs down the rows, so its length is the row count; fixed cells are included.
    return fKind == TKind::Column ? fGrid.RowCount() : fGrid.ColCount();
}

QString TColGridStrings::Strings(int index) const {
    return fGrid.Cells(CellCol(index), CellRow(index));
}

void TColGridStrings::SetStrings(int index, const QString& value) {
    fGrid.SetCells(CellCol(index), CellRow(index), value);
}

QVariant TColGridStrings::Objects(int index) const {
    return fGrid.Objects(CellCol(index), CellRow(index));
}

void TColGridStrings::SetObjects(int index, const QVariant& value) {
    fGrid.SetObjects(CellCol(index), CellRow(index), value);
}

// Fills the first empty cell, counted from 0 with the fixed cells, instead of making the view
// longer; -1 means that none was empty. An empty text is stored as one space, so that the next Add
// sees the cell as taken and goes on to a later one.
int TColGridStrings::Add(const QString& text) {
    for (int i = 0; i < Count(); ++i) {
        if (!Strings(i).isEmpty()) continue;
        SetStrings(i, text.isEmpty() ? QStringLiteral(" ") : text);
        return i;
    }
    return -1;
}

void TColGridStrings::Clear() {
    BeginUpdate();
    try {
        for (int i = 0; i < Count(); ++i) {
            SetStrings(i, QString());
            SetObjects(i, QVariant());
        }
    } catch (...) {
        // A handler called by the setters may throw. Without this call the update counter would
        // stay raised and CellWritten would go on holding back its signals.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// Writes only as many cells as both sides have: three strings for a row of five set cells 0 to 2
// and leave 3 and 4 as they were. A written cell without a matching object loses the one it had.
void TColGridStrings::Assign(const QStringList& strings, const QList<QVariant>& objects) {
    BeginUpdate();
    try {
        const int n = std::min<int>(Count(), static_cast<int>(strings.size()));
        for (int i = 0; i < n; ++i) {
            SetStrings(i, strings[i]);
            SetObjects(i, i < objects.size() ? objects[i] : QVariant());
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TColGridStrings::Insert(int, const QString&) {
    InvalidOp(TrNoop("Cannot insert or delete rows from grid"));
}

void TColGridStrings::Delete(int) {
    InvalidOp(TrNoop("Cannot insert or delete rows from grid"));
}

void TColGridStrings::BeginUpdate() {
    fGrid.BeginUpdate();
}

void TColGridStrings::EndUpdate() {
    fGrid.EndUpdate();
}

// ---------------------------------------------------------------- model

TColGridModel::TColGridModel(QObject* parent) : QAbstractTableModel(parent) {}

TColGridModel::~TColGridModel() = default;

// Checks the lower bound only. An index past the counts is accepted: reading there gives an empty
// value, and writing enlarges the storage but not the grid.
void TColGridModel::CheckIndex(int index) const {
    if (index < 0) throw EInvalidColGridOperation(Tr("List index out of bounds (%1)").arg(index));
}

// Null stands for a cell never stored, which readers treat as empty. Indexes must already be
// checked against negatives, and the pointer holds only until the storage grows or moves.
const TColGridModel::TCell* TColGridModel::Find(int col, int row) const {
    if (row >= static_cast<int>(fRows.size()) || !fRows[row]) return nullptr;
    const TRowCells& cells = *fRows[row];
    return col < static_cast<int>(cells.size()) ? &cells[col] : nullptr;
}

// Grows the storage just far enough: column 3, row 5 in an empty store makes six row slots, the
// first five still null, and four cells in the last. The reference is good only until the next
// growth.
TColGridModel::TCell& TColGridModel::Ensure(int col, int row) {
    if (row >= static_cast<int>(fRows.size())) fRows.resize(row + 1);
    if (!fRows[row]) fRows[row] = std::make_unique<TRowCells>();
    TRowCells& cells = *fRows[row];
    if (col >= static_cast<int>(cells.size())) cells.resize(col + 1);
    return cells[col];
}

QString TColGridModel::Cells(int col, int row) const {
    CheckIndex(col);
    CheckIndex(row);
    const TCell* cell = Find(col, row);
    return cell ? cell->text : QString();
}

void TColGridModel::SetCells(int col, int row, const QString& value) {
    CheckIndex(col);
    CheckIndex(row);
    TCell& cell = Ensure(col, row);
    // Compared before the old text is overwritten. Retyping "name" as "NAME" is stored and
    // redrawn, but OnCellChanged is not called.
    const bool changed = !SameAsciiText(cell.text, value);
    cell.text = value;
    CellWritten(col, row);
    if (changed && OnCellChanged) OnCellChanged(col, row, value);
}

QVariant TColGridModel::Objects(int col, int row) const {
    CheckIndex(col);
    CheckIndex(row);
    const TCell* cell = Find(col, row);
    return cell ? cell->object : QVariant();
}

void TColGridModel::SetObjects(int col, int row, const QVariant& value) {
    CheckIndex(col);
    CheckIndex(row);
    Ensure(col, row).object = value;
    CellWritten(col, row);
}

// The view is made on first request and kept, so later calls with the same index return the same
// object.
TColGridStrings& TColGridModel::Cols(int index) {
    CheckIndex(index);
    auto& view = fColViews[index];
    if (!view) view = std::make_unique<TColGridStrings>(*this, TColGridStrings::TKind::Column, index);
    return *view;
}

TColGridStrings& TColGridModel::Rows(int index) {
    CheckIndex(index);
    auto& view = fRowViews[index];
    if (!view) view = std::make_unique<TColGridStrings>(*this, TColGridStrings::TKind::Row, index);
    return *view;
}

void TColGridModel::CellWritten(int col, int row) {
    // During an update only the fact of a write is kept, not its place, so EndUpdate has to
    // announce the whole grid.
    if (fUpdate > 0) {
        fUpdatePending = true;
        return;
    }
    // Sections and model indexes count from the first data cell. With one fixed row and column,
    // grid cell (3, 0) is horizontal section 2, (0, 4) is vertical section 3, and (3, 4) is model
    // row 3, column 2. The corner and cells past the counts signal nothing.
    if (row == 0 && fFixedRows > 0 && col >= fFixedCols && col < fColCount)
        emit headerDataChanged(Qt::Horizontal, col - fFixedCols, col - fFixedCols);
    else if (col == 0 && fFixedCols > 0 && row >= fFixedRows && row < fRowCount)
        emit headerDataChanged(Qt::Vertical, row - fFixedRows, row - fFixedRows);
    else if (const QModelIndex index = IndexOf(col, row); index.isValid())
        emit dataChanged(index, index);
}

void TColGridModel::EndUpdate() {
    if (--fUpdate > 0 || !fUpdatePending) return;
    // Cleared before the signals, so that a listener that starts an update of its own begins with
    // a clean flag.
    fUpdatePending = false;
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    if (columnCount() > 0) emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    if (rowCount() > 0) emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
}

// ---------------------------------------------------------------- counts

void TColGridModel::SetColCount(int value) {
    // One column is the minimum, whereas the row count may fall to 0.
    if (value < 1) value = 1;
    if (value == fColCount) return;
    ChangeSize(value, fRowCount);
}

void TColGridModel::SetRowCount(int value) {
    if (value < 0) value = 0;
    if (value == fRowCount) return;
    ChangeSize(fColCount, value);
}

void TColGridModel::ChangeSize(int colCount, int rowCount) {
    TCounterScope structure(fStructure);
    // At least one data column always remains, but all rows may be fixed. Stored cells are not
    // trimmed here: values cut off by shrinking return when the grid grows again.
    const int fixedCols = std::min(fFixedCols, colCount - 1);
    const int fixedRows = std::min(fFixedRows, rowCount);
    // A new fixed count shifts every model coordinate, which insert and remove signals cannot
    // express, hence the reset.
    if (fixedCols != fFixedCols || fixedRows != fFixedRows) {
        beginResetModel();
        fColCount = colCount;
        fRowCount = rowCount;
        fFixedCols = fixedCols;
        fFixedRows = fixedRows;
        endResetModel();
    } else {
        // Rows are added and removed at the end. With one fixed row, going from 3 to 5 rows
        // announces model rows 2 to 3 as inserted, and going back announces the same two as
        // removed. The count must change between the begin and end calls, because rowCount() is
        // computed from it.
        const int oldRows = fRowCount - fFixedRows;
        const int newRows = rowCount - fFixedRows;
        if (newRows > oldRows) {
            beginInsertRows({}, oldRows, newRows - 1);
            fRowCount = rowCount;
            endInsertRows();
        } else if (newRows < oldRows) {
            beginRemoveRows({}, newRows, oldRows - 1);
            fRowCount = rowCount;
            endRemoveRows();
        }
        const int oldCols = fColCount - fFixedCols;
        const int newCols = colCount - fFixedCols;
        if (newCols > oldCols) {
            beginInsertColumns({}, oldCols, newCols - 1);
            fColCount = colCount;
            endInsertColumns();
        } else if (newCols < oldCols) {
            beginRemoveColumns({}, newCols, oldCols - 1);
            fColCount = colCount;
            endRemoveColumns();
        }
    }
    if (fCol >= fColCount || fRow >= fRowCount) {
        fCol = std::min(fCol, fColCount - 1);
        fRow = std::min(fRow, fRowCount - 1);
        // With one fixed row and no data rows left, the current cell becomes (fFixedCols, 1), one
        // row past the last. The next row added then lies under it without a further move.
        if (fRow < fFixedRows) {
            fCol = fFixedCols;
            fRow = fFixedRows;
        }
        emit CurrentMoved();
        if (OnAfterMove) OnAfterMove();
    }
}

void TColGridModel::SetFixedCols(int value) {
    if (value < 0) InvalidOp(TrNoop("Grid index out of range"));
    if (value >= fColCount) InvalidOp(TrNoop("Fixed column count must be less than column count"));
    if (value == fFixedCols) return;
    TCounterScope structure(fStructure);
    beginResetModel();
    fFixedCols = value;
    if (fCol < fFixedCols) fCol = fFixedCols;
    endResetModel();
    // Sent even when fCol stayed the same, because a model reset makes an attached view drop its
    // current index.
    emit CurrentMoved();
}

void TColGridModel::SetFixedRows(int value) {
    if (value < 0) InvalidOp(TrNoop("Grid index out of range"));
    if (value >= fRowCount) InvalidOp(TrNoop("Fixed row count must be less than row count"));
    if (value == fFixedRows) return;
    TCounterScope structure(fStructure);
    beginResetModel();
    fFixedRows = value;
    // Unlike SetFixedCols, this also returns the column to the first data column.
    if (fRow < fFixedRows) {
        fCol = fFixedCols;
        fRow = fFixedRows;
    }
    endResetModel();
    emit CurrentMoved();
}

void TColGridModel::SetOptions(TColGridOptions options) {
    if (options == fOptions) return;
    // Taken before fOptions is replaced. Only a change in editability alters flags(), so other
    // options cause no signal.
    const bool editable = (fOptions & goEditing) && !(fOptions & goRowSelect);
    fOptions = options;
    if (editable != ((fOptions & goEditing) && !(fOptions & goRowSelect)) && rowCount() > 0 &&
        columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// ---------------------------------------------------------------- current cell

void TColGridModel::MoveCurrent(int col, int row) {
    // A target outside the grid is ignored silently, where the row and column operations throw.
    if (col < 0 || row < 0 || col >= fColCount || row >= fRowCount) return;
    // The handler is asked about the requested cell, before a fixed row is redirected, and a
    // refusal leaves everything unchanged.
    if (OnSelectCell) {
        bool canSelect = true;
        OnSelectCell(col, row, canSelect);
        if (!canSelect) return;
    }
    // With one fixed row and column, a request for the caption cell (2, 0) ends on (1, 1).
    if (row < fFixedRows) {
        col = fFixedCols;
        row = fFixedRows;
    }
    fCol = col;
    fRow = row;
    if (!(fOptions & goAlwaysShowEditor)) emit EditorModeOff();
    emit CurrentMoved();
    if (OnAfterMove) OnAfterMove();
}

// Steps through the data cells row by row and wraps at both ends. In a grid of 4 columns and 3
// rows with one fixed each, forward from (3, 2) gives (1, 1), and backward from (1, 1) gives (3,
// 2). False means that there is no data cell.
bool TColGridModel::TabTarget(bool forward, int& col, int& row) const {
    if (fRowCount <= fFixedRows || fColCount <= fFixedCols) return false;
    col = fCol;
    row = std::clamp(fRow, fFixedRows, fRowCount - 1);
    if (forward) {
        if (++col >= fColCount) {
            col = fFixedCols;
            if (++row >= fRowCount) row = fFixedRows;
        }
    } else {
        if (--col < fFixedCols) {
            col = fColCount - 1;
            if (--row < fFixedRows) row = fRowCount - 1;
        }
    }
    return true;
}

void TColGridModel::TabMove(bool forward) {
    int col = 0;
    int row = 0;
    // OnSelectCell may still refuse the target; the current cell then stays, and no further cell
    // is tried.
    if (TabTarget(forward, col, row)) MoveCurrent(col, row);
}

// ---------------------------------------------------------------- rows and columns

void TColGridModel::InsertRow(int atPos) {
    // The new row is added at the end and moved into place: inserting at 2 in a grid of 4 rows
    // makes 5 and moves row 4 to 2. A position equal to the row count appends.
    if (atPos < 0 || atPos > fRowCount) InvalidOp(TrNoop("Grid index out of range"));
    SetRowCount(fRowCount + 1);
    MoveRow(fRowCount - 1, atPos);
}

void TColGridModel::DeleteRow(int row) {
    if (row < 0 || row >= fRowCount) InvalidOp(TrNoop("Grid index out of range"));
    // The row is moved to the end, emptied and cut off. Clearing comes before the cut because the
    // storage outlives it, and the old texts would reappear in the next row added. Handlers
    // therefore see a row move and cell changes in the last row.
    MoveRow(row, fRowCount - 1);
    ClearRow(fRowCount - 1);
    SetRowCount(fRowCount - 1);
    if (row - 1 >= 0) SetRow(row - 1);
    emit EditorModeOff();
}

void TColGridModel::ClearRow(int row) {
    for (int col = 0; col < fColCount; ++col) {
        SetCells(col, row, QString());
        // What a row carries beside its texts goes with them.
        if (Objects(col, row).isValid()) SetObjects(col, row, QVariant());
    }
}

namespace {
// Moves the entry at from to to, shifting those between by one.
template <typename T> void MoveEntry(std::vector<T>& entries, int from, int to) {
    // Both indexes must lie inside the vector. For A B C D, moving 0 to 2 gives B C A D, and
    // moving 2 to 0 gives C A B D.
    if (from < to)
        std::rotate(entries.begin() + from, entries.begin() + from + 1, entries.begin() + to + 1);
    else
        std::rotate(entries.begin() + to, entries.begin() + from, entries.begin() + from + 1);
}

// The new position of index when the entry at from moves to to.
int Follow(int index, int from, int to) {
    // Must agree with MoveEntry: for a move from 0 to 2, index 0 becomes 2, 1 becomes 0, 2 becomes
    // 1, and 3 stays.
    if (index == from) return to;
    if (from < to && index > from && index <= to) return index - 1;
    if (to < from && index >= to && index < from) return index + 1;
    return index;
}
} // namespace

void TColGridModel::MoveRow(int fromIndex, int toIndex) {
    if (fromIndex < 0 || toIndex < 0 || fromIndex >= fRowCount || toIndex >= fRowCount)
        InvalidOp(TrNoop("Grid index out of range"));
    if (fromIndex != toIndex) {
        TCounterScope structure(fStructure);
        // A move that touches a fixed row changes header contents, which a row move signal cannot
        // describe, so it resets the model.
        const bool shown = fromIndex >= fFixedRows && toIndex >= fFixedRows;
        if (shown) {
            const int from = fromIndex - fFixedRows;
            const int to = toIndex - fFixedRows;
            // Qt counts the destination as the row to insert before, in the order before the move:
            // moving 1 to 3 passes 4, moving 3 to 1 passes 1.
            beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
        } else {
            beginResetModel();
        }
        // Rows get storage only when written, so the vector may be shorter than the grid.
        const size_t needed = static_cast<size_t>(std::max(fromIndex, toIndex)) + 1;
        if (fRows.size() < needed) fRows.resize(needed);
        MoveEntry(fRows, fromIndex, toIndex);
        // Worked out before the end call, whose listeners may change fRow while it runs.
        const int row = Follow(fRow, fromIndex, toIndex);
        if (shown)
            endMoveRows();
        else
            endResetModel();
        if (row != fRow) {
            fRow = row;
            emit CurrentMoved();
        }
    }
    // Also called when both indexes are equal, so a row appended by InsertRow is reported too.
    if (OnRowMoved) OnRowMoved(fromIndex, toIndex);
}

void TColGridModel::MoveColumn(int fromIndex, int toIndex) {
    if (fromIndex < 0 || toIndex < 0 || fromIndex >= fColCount || toIndex >= fColCount)
        InvalidOp(TrNoop("Grid index out of range"));
    if (fromIndex != toIndex) {
        TCounterScope structure(fStructure);
        const bool shown = fromIndex >= fFixedCols && toIndex >= fFixedCols;
        if (shown) {
            const int from = fromIndex - fFixedCols;
            const int to = toIndex - fFixedCols;
            beginMoveColumns({}, from, from, {}, to > from ? to + 1 : to);
        } else {
            beginResetModel();
        }
        const size_t needed = static_cast<size_t>(std::max(fromIndex, toIndex)) + 1;
        for (auto& cells : fRows) {
            // A row whose storage ends before both positions has nothing to move. For a move from
            // 1 to 3, a row with one cell is skipped, and a row with two grows to four so that
            // cell 1 can reach 3.
            if (!cells || cells->size() <= static_cast<size_t>(std::min(fromIndex, toIndex))) continue;
            if (cells->size() < needed) cells->resize(needed);
            MoveEntry(*cells, fromIndex, toIndex);
        }
        const int col = Follow(fCol, fromIndex, toIndex);
        if (shown)
            endMoveColumns();
        else
            endResetModel();
        if (col != fCol) {
            fCol = col;
            emit CurrentMoved();
        }
    }
    if (OnColumnMoved) OnColumnMoved(fromIndex, toIndex);
}

// ---------------------------------------------------------------- editor values

QString TColGridModel::GetEditText(int col, int row) const {
    QString value = Cells(col, row);
    // The handler may replace the text given to the editor; the stored cell keeps its own.
    if (OnGetEditText) OnGetEditText(col, row, value);
    return value;
}

void TColGridModel::SetEditText(int col, int row, const QString& value) {
    // Only a data cell takes an editor's value: a grid without data rows
    // has its current cell one row past the last, and a value stored there
    // would come back in the next row inserted.
    if (col < fFixedCols || col >= fColCount || row < fFixedRows || row >= fRowCount) return;
    {
        TCounterScope editing(fEditUpdate);
        // An exact comparison, so a change of case alone is still stored. OnSetEditText below is
        // called even when nothing differed.
        if (Cells(col, row) != value) SetCells(col, row, value);
    }
    if (OnSetEditText) OnSetEditText(col, row, value);
}

// ---------------------------------------------------------------- item model

QModelIndex TColGridModel::IndexOf(int col, int row) const {
    // Fixed cells and cells outside the grid give an invalid index, which CellWritten relies on to
    // stay silent for them.
    if (col < fFixedCols || row < fFixedRows || col >= fColCount || row >= fRowCount) return {};
    return index(row - fFixedRows, col - fFixedCols);
}

int TColGridModel::rowCount(const QModelIndex& parent) const {
    // A table has no child rows, so a valid parent gives 0.
    return parent.isValid() ? 0 : fRowCount - fFixedRows;
}

int TColGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : fColCount - fFixedCols;
}

QVariant TColGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    return Cells(GridCol(index), GridRow(index));
}

bool TColGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole) return false;
    SetEditText(GridCol(index), GridRow(index), value.toString());
    return true;
}

QVariant TColGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || section < 0) return {};
    // Only grid row 0 and column 0 supply headers, even when more are fixed. Without fixed ones
    // the header is an empty string, not the section number that Qt's base model would give.
    if (orientation == Qt::Horizontal) return fFixedRows > 0 ? Cells(fFixedCols + section, 0) : QString();
    return fFixedCols > 0 ? Cells(0, fFixedRows + section) : QString();
}

Qt::ItemFlags TColGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Row selection overrides editing, and the answer is the same for every data cell.
    if ((fOptions & goEditing) && !(fOptions & goRowSelect)) result |= Qt::ItemIsEditable;
    return result;
}
