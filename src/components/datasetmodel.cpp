/*
 * Presents a dataset's rows and fields as a flat Qt table model and turns the model's editing
 * calls into dataset navigation and editing. The dataset holds the values and the pending record;
 * the model keeps only its connections, a reset flag and the last error text. Changes come back
 * through the dataset's signals, which become the matching begin/end calls, so the editing methods
 * never announce rows themselves. Editing runs through a guard that turns exceptions into a false
 * result and an error signal.
 */
#include "components/datasetmodel.h"

#include "lib/exception.h"

TDatasetModel::TDatasetModel(TSQLite3CustomDataset* dataSet, QObject* parent) : QAbstractTableModel(parent) {
    SetDataSet(dataSet);
}

TDatasetModel::~TDatasetModel() {
    Disconnect();
}

void TDatasetModel::Disconnect() {
    for (const auto& c : fConnections)
        disconnect(c);
    fConnections.clear();
}

void TDatasetModel::SetDataSet(TSQLite3CustomDataset* dataSet) {
    // The reset begins before the old connections go and ends once the new ones stand, so views
    // drop every index taken from the previous dataset.
    beginResetModel();
    Disconnect();
    fDataSet = dataSet;
    if (dataSet) {
        using DS = TSQLite3CustomDataset;
        fConnections.push_back(connect(dataSet, &DS::DataAboutToReset, this, [this] {
            // The flag pairs the calls: a second announcement before DataReset starts no nested
            // reset, and a DataReset without an announcement ends none.
            if (!fResetting) {
                fResetting = true;
                beginResetModel();
            }
        }));
        fConnections.push_back(connect(dataSet, &DS::DataReset, this, [this] {
            if (fResetting) {
                fResetting = false;
                endResetModel();
            }
        }));
        fConnections.push_back(connect(dataSet, &DS::RowAboutToBeInserted, this,
                                       [this](int row) { beginInsertRows(QModelIndex(), row, row); }));
        fConnections.push_back(connect(dataSet, &DS::RowInserted, this, [this] { endInsertRows(); }));
        fConnections.push_back(connect(dataSet, &DS::RowAboutToBeRemoved, this,
                                       [this](int row) { beginRemoveRows(QModelIndex(), row, row); }));
        fConnections.push_back(connect(dataSet, &DS::RowRemoved, this, [this] { endRemoveRows(); }));
        fConnections.push_back(connect(dataSet, &DS::RowChanged, this, [this](int row) {
            // Without columns the last index would be column -1, which is no valid cell.
            if (row >= 0 && row < rowCount() && columnCount() > 0)
                emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        }));
        fConnections.push_back(connect(dataSet, &QObject::destroyed, this, [this] {
            beginResetModel();
            Disconnect();
            // Cleared so that a dataset set later can start its own reset.
            fResetting = false;
            endResetModel();
        }));
    }
    endResetModel();
}

// Also turns down indexes that were valid before rows went, since the bounds are read from the
// dataset on each call.
bool TDatasetModel::IsCell(const QModelIndex& index) const {
    return index.isValid() && index.model() == this && !index.parent().isValid() &&
           index.row() < rowCount() && index.column() < columnCount();
}

int TDatasetModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !fDataSet || !fDataSet->Active()) return 0;
    // The record being inserted is not stored yet but takes a row: 5 stored rows show as 6 until
    // it is posted or cancelled.
    return fDataSet->RecordCount() + (fDataSet->State() == dsInsert ? 1 : 0);
}

int TDatasetModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid() || !fDataSet || !fDataSet->Active()) return 0;
    return fDataSet->FieldCount();
}

QVariant TDatasetModel::data(const QModelIndex& index, int role) const {
    if (!IsCell(index) || !fDataSet) return QVariant();
    const TField& field = *fDataSet->Fields(index.column());
    const TValue value = fDataSet->RowValue(index.row(), field);
    switch (role) {
    case Qt::DisplayRole:
        return fDataSet->DisplayText(field, value);
    case Qt::EditRole:
    case RawValueRole:
        // NULL gives an invalid QVariant here; IsNullRole asks for it directly.
        return value.IsNull() ? QVariant() : value.Data();
    case StorageClassRole:
        return int(value.StorageClass());
    case IsNullRole:
        return value.IsNull();
    case Qt::TextAlignmentRole:
        switch (field.DataType()) {
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftLargeint:
        case ftFloat:
        case ftCurrency:
        case ftBCD:
        case ftFMTBcd:
        case ftAutoInc:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        default:
            return QVariant();
        }
    default:
        return QVariant();
    }
}

QVariant TDatasetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || !fDataSet || !fDataSet->Active()) return QVariant();
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < fDataSet->FieldCount() ? fDataSet->Fields(section)->DisplayName()
                                                                : QVariant();
    // Row headers count from 1, so section 0 shows 1.
    return section + 1;
}

Qt::ItemFlags TDatasetModel::flags(const QModelIndex& index) const {
    if (!IsCell(index) || !fDataSet) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    if (!fDataSet->ReadOnly() && !fDataSet->Fields(index.column())->ReadOnly()) flags |= Qt::ItemIsEditable;
    return flags;
}

// Runs the action and clears the last error on success. On an exception it stores the text, emits
// ErrorOccurred and returns false, so nothing derived from these two types passes into the calling
// view.
template <class F> bool TDatasetModel::Guarded(F action) {
    try {
        action();
        fLastError.clear();
        return true;
    } catch (const Exception& e) {
        fLastError = e.Message();
    } catch (const std::exception& e) {
        fLastError = QString::fromUtf8(e.what());
    }
    emit ErrorOccurred(fLastError);
    return false;
}

// Writes into the dataset's pending record without posting it; submit() or a write to another row
// does that. With row 2 in edit, a write to row 5 posts row 2, moves to row 5, starts its edit and
// sets the field. A write to the row being inserted goes straight to the new record.
bool TDatasetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !IsCell(index) || !fDataSet || !(flags(index) & Qt::ItemIsEditable))
        return false;
    return Guarded([&] {
        TSQLite3CustomDataset& ds = *fDataSet;
        if (ds.State() == dsInsert && index.row() != ds.InsertRow()) ds.Post();
        if (ds.State() != dsInsert) {
            if (ds.State() == dsEdit && ds.RecNo() != index.row()) ds.Post();
            ds.SetRecNo(index.row());
            ds.Edit();
        }
        // An invalid QVariant stores NULL.
        ds.Fields(index.column())->SetValue(value.isValid() ? TValue(value) : TValue::Null());
    });
}

// Takes one row at a time, as the dataset has a single pending record. A row equal to rowCount()
// is allowed and appends.
bool TDatasetModel::insertRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || count != 1 || !fDataSet || !fDataSet->Active() || row < 0 || row > rowCount())
        return false;
    return Guarded([&] {
        TSQLite3CustomDataset& ds = *fDataSet;
        // Posts pending work first, so that RecordCount() below counts that record too.
        ds.CheckBrowseMode();
        if (row >= ds.RecordCount()) {
            ds.Append();
        } else {
            ds.SetRecNo(row);
            ds.Insert();
        }
    });
}

bool TDatasetModel::removeRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || count < 1 || !fDataSet || !fDataSet->Active() || row < 0 ||
        row + count > rowCount())
        return false;
    return Guarded([&] {
        TSQLite3CustomDataset& ds = *fDataSet;
        // The row index stays the same because later rows move up after each removal: row 4 with
        // count 3 deletes at row 4 three times. A pending insert at that row is cancelled instead,
        // and counts as one of them.
        for (int i = 0; i < count; ++i) {
            if (ds.State() == dsInsert && ds.InsertRow() == row) {
                ds.Cancel();
                continue;
            }
            ds.CheckBrowseMode();
            ds.SetRecNo(row);
            ds.Delete();
        }
    });
}

// Posts the pending record; false means the post raised an exception. With no open dataset there
// is nothing to post, which counts as success.
bool TDatasetModel::submit() {
    if (!fDataSet || !fDataSet->Active()) return true;
    return Guarded([&] { fDataSet->CheckBrowseMode(); });
}

void TDatasetModel::revert() {
    if (fDataSet && fDataSet->Active()) Guarded([&] { fDataSet->Cancel(); });
}
