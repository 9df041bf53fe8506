// A table model over any dataset, for the grids: one row per stored row (plus
// the new record while inserting), one column per field.
//
// Display: the dataset's display text. Edit: the value (an invalid QVariant
// for NULL). RawValueRole: the value as stored; StorageClassRole: the engine's
// storage class (TStorageClass); IsNullRole: whether the value is NULL.
// setData puts the dataset in edit (or insert) state and writes the field;
// submit() posts the record, revert() cancels it, as views do when the
// current row changes. Errors are never thrown into the event loop: the call
// returns false and ErrorOccurred carries the message.
#pragma once

#include "components/dataset.h"

#include <QAbstractTableModel>
#include <QPointer>

class TDatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Roles { RawValueRole = Qt::UserRole + 1, StorageClassRole, IsNullRole };

    explicit TDatasetModel(TSQLite3CustomDataset* dataSet = nullptr, QObject* parent = nullptr);
    ~TDatasetModel() override;

    TSQLite3CustomDataset* DataSet() const { return fDataSet; }
    void SetDataSet(TSQLite3CustomDataset* dataSet);
    QString LastError() const { return fLastError; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // One row: Insert before the row, or Append at the end.
    bool insertRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

public slots:
    bool submit() override;
    void revert() override;

signals:
    void ErrorOccurred(const QString& message);

private:
    template <class F> bool Guarded(F action);
    bool IsCell(const QModelIndex& index) const;
    void Disconnect();

    QPointer<TSQLite3CustomDataset> fDataSet;
    std::vector<QMetaObject::Connection> fConnections;
    QString fLastError;
    bool fResetting = false;
};
