// The dataset layer: a statement's rows in memory with typed fields, the
// current record, editing in memory, bookmarks, master/detail links and BLOB
// streams. TASQLite3Query and TASQLite3Table (sqlitedatasets.h) are the two
// concrete datasets; a QAbstractTableModel over any dataset is in
// datasetmodel.h.
//
// States follow the usual dataset protocol: closed (dsInactive), browsing,
// editing the current row, inserting a new row. Field values are read from
// the stored row of the current record (browsing) or from the record being
// edited; writing a field is allowed only while editing or inserting.
#pragma once

#include "components/asqlite3db.h"
#include "components/fields.h"
#include "components/recordset.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TSQLiteBlobStream;
class TSQLite3CustomDataset;

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

enum TBlobStreamMode { bmRead, bmWrite, bmReadWrite };

// What a result column becomes: a name, a field type and its size.
struct TFieldDef {
    QString Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;
    int Precision = 0;
    int FieldNo = 0; // from 1
};

// A statement parameter: its name (without the leading ":", "@" or "$") and value.
class TParam {
public:
    explicit TParam(QString name) : fName(std::move(name)) {}
    const QString& Name() const { return fName; }
    const TValue& Value() const { return fValue; }
    void SetValue(const TValue& value) { fValue = value.IsEmpty() ? TValue::Null() : value; }
    bool IsNull() const { return fValue.IsNull(); }
    void Clear() { fValue = TValue::Null(); }

private:
    QString fName;
    TValue fValue = TValue::Null();
};

class TParams {
public:
    int Count() const { return static_cast<int>(fItems.size()); }
    TParam& Items(int index) { return fItems.at(static_cast<std::size_t>(index)); }
    const TParam& Items(int index) const { return fItems.at(static_cast<std::size_t>(index)); }
    TParam& Add(const QString& name) { return fItems.emplace_back(name); }
    void Clear() { fItems.clear(); }
    // The first parameter of that name (without regard to case); nullptr when none.
    TParam* FindParam(const QString& name);
    // As FindParam; raises EDatabaseError "Parameter '%s' not found" when none.
    TParam& ParamByName(const QString& name);
    // Takes the values of the other collection's parameters of the same name.
    void AssignValues(const TParams& other);

private:
    std::vector<TParam> fItems;
};

// Links a dataset to what shows or follows it (grids, detail datasets).
class TDataSource : public QObject {
    Q_OBJECT
public:
    explicit TDataSource(QObject* owner = nullptr) : QObject(owner) {}
    TSQLite3CustomDataset* DataSet() const { return fDataSet; }
    void SetDataSet(TSQLite3CustomDataset* dataSet);

signals:
    void DataSetChanged();

private:
    QPointer<TSQLite3CustomDataset> fDataSet;
};

// A bookmark: the identity of a stored row; 0 is no bookmark.
using TBookmark = std::uint64_t;

class TSQLite3CustomDataset : public QObject, public IFieldValueSource {
    Q_OBJECT
public:
    explicit TSQLite3CustomDataset(QObject* owner = nullptr);
    ~TSQLite3CustomDataset() override;

    // ---- properties -------------------------------------------------------
    TASQLite3DB* Connection() const { return fConnection; }
    void SetConnection(TASQLite3DB* value) {
        if (value != fConnection) FinalizePrepared();
        fConnection = value;
    }
    bool AutoCommit() const { return fAutoCommit; }
    void SetAutoCommit(bool value) { fAutoCommit = value; }
    QString TransactionType() const { return fTransactionType; }
    void SetTransactionType(const QString& value) { fTransactionType = value; }
    bool TypeLess() const { return fTypeLess; }
    void SetTypeLess(bool value) { fTypeLess = value; }
    bool SQLiteDateFormat() const { return fSQLiteDateFormat; }
    void SetSQLiteDateFormat(bool value) { fSQLiteDateFormat = value; }
    QString TableDateFormat() const { return fTableDateFormat; }
    void SetTableDateFormat(const QString& value) { fTableDateFormat = value; }
    bool SQLCursor() const { return fSQLCursor; }
    void SetSQLCursor(bool value) { fSQLCursor = value; }
    bool ReadOnly() const { return fReadOnly; }
    void SetReadOnly(bool value) { fReadOnly = value; }
    // Rows per table fetch (0: all) and rows skipped; used by the table dataset.
    int RecordLimit() const { return fRecordLimit; }
    void SetRecordLimit(int value) { fRecordLimit = value; }
    int RecordOffset() const { return fRecordOffset; }
    void SetRecordOffset(int value) { fRecordOffset = value; }
    // Every result column comes from the same table, DbTableName ("main.Track").
    bool Editable() const { return fEditable; }
    void SetEditable(bool value) { fEditable = value; }
    QString DbTableName() const { return fDbTableName; }
    // An SQL condition; the table dataset puts it in its WHERE clause. Setting
    // it on an open dataset reopens it.
    QString Filter() const { return fFilter; }
    void SetFilter(const QString& value);
    bool Filtered() const { return fFiltered; }
    void SetFiltered(bool value) { fFiltered = value; }
    TParams& Params() { return fParams; }
    void SetParams(const TParams& value) { fParams.AssignValues(value); }
    // The statement that was prepared last.
    QString PreparedSQL() const { return fPrepared; }
    // The statement lines (the query's SQL; the table builds its own).
    const QStringList& SQL() const { return fSQL; }

    // ---- master and detail ------------------------------------------------
    TDataSource* MasterSource() const { return fMasterSource; }
    virtual void SetMasterSource(TDataSource* source);
    // Master field names separated by ";".
    QString MasterFields() const { return fMasterFields.join(u';'); }
    void SetMasterFields(const QString& value);
    QString DetailFields() const { return fDetailFields; }
    void SetDetailFields(const QString& value);
    int DetailFieldCount() const { return static_cast<int>(fDetailFieldList.size()); }
    // A master source with an open dataset and master fields.
    bool MasterLinkActive() const;

    // ---- opening and closing ----------------------------------------------
    bool Active() const { return fState != dsInactive; }
    void SetActive(bool value);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    // Reads every row again (closes and opens an open dataset).
    void Refresh();
    TDataSetState State() const { return fState; }

    // ---- fields -----------------------------------------------------------
    const std::vector<TFieldDef>& FieldDefs() const { return fFieldDefs; }
    int FieldCount() const { return static_cast<int>(fFields.size()); }
    TField* Fields(int index) const { return fFields.at(static_cast<std::size_t>(index)).get(); }
    TField* FindField(const QString& name) const;
    // As FindField; raises EDatabaseError "Field '%s' not found" when none.
    TField* FieldByName(const QString& name) const;
    // The fields in field order, for statements whose ":N" select field N.
    TFieldList FieldList() const;

    // ---- navigation -------------------------------------------------------
    void First();
    void Last();
    void Next();
    void Prior();
    bool Bof() const { return fBof; }
    bool Eof() const { return fEof; }
    bool IsEmpty() const { return RecordCount() == 0 && fState != dsInsert; }
    int RecordCount() const;
    // The current record's position from 0; -1 with no current record or
    // while inserting. Writing moves to that record.
    int RecNo() const;
    void SetRecNo(int value);

    // ---- bookmarks --------------------------------------------------------
    TBookmark GetBookmark() const;
    // Raises EDatabaseError "Bookmark not found" when the row is gone.
    void GotoBookmark(TBookmark bookmark);
    bool BookmarkValid(TBookmark bookmark);
    int CompareBookmarks(TBookmark a, TBookmark b) const;

    // ---- editing ----------------------------------------------------------
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    // Posts a pending edit or insert.
    void CheckBrowseMode();
    // The fields written since the edit or insert began.
    const std::vector<TField*>& ModifiedFields() const { return fModifiedFields; }
    bool Modified() const { return !fModifiedFields.empty(); }

    // ---- values -----------------------------------------------------------
    TValue GetFieldValue(const TField& field) const override;
    void SetFieldValue(TField& field, const TValue& value) override;
    // The value of a field in any stored row, without moving the current record.
    TValue RowValue(int row, const TField& field) const;
    // The same value as the engine stored it, before it is read as a date or
    // time; a value written in the record being edited or inserted as it was set.
    TValue StoredRowValue(int row, const TField& field) const;
    // The rowid of a stored row.
    std::int64_t RowIdOf(int row) const;
    // How a grid shows the value: dates in the mapper's patterns, numbers
    // plainly, BLOBs as "(BLOB)", a date text that does not read as itself.
    QString DisplayText(const TField& field, const TValue& value) const;
    // The stored row's rowid of the current record (0 when none).
    std::int64_t CurrentRowId() const;

    // A stream over a BLOB or memo field (see TSQLiteBlobStream).
    std::unique_ptr<TSQLiteBlobStream> CreateBlobStream(TField* field, TBlobStreamMode mode);

    // ---- statements and transactions --------------------------------------
    // Runs the text of SQL with sqlite3_exec (no rows). Returns 0.
    int ExecSQL();
    void StartTransaction();
    void StartDeferredTransaction();
    void StartImmediateTransaction();
    void StartExclusiveTransaction();
    void Commit();
    void RollBack();

    // Called before a post and when a new record starts; exceptions stop the action.
    std::function<void(TSQLite3CustomDataset*)> BeforePost;
    std::function<void(TSQLite3CustomDataset*)> OnNewRecord;

    // While inserting: the row index at which the new record shows; -1 otherwise.
    int InsertRow() const { return fState == dsInsert ? fInsertAt : -1; }

signals:
    // The rows are about to be (re)read or dropped, and were: open, close,
    // refresh, reopen by a master.
    void DataAboutToReset();
    void DataReset();
    void StateChanged();
    // The current record moved.
    void AfterScroll();
    void FieldChanged(TField* field);
    // The shown row changed (a post, or a field of the record being edited).
    void RowChanged(int row);
    // A new record is about to show at row, and does (Insert, Append).
    void RowAboutToBeInserted(int row);
    void RowInserted(int row);
    // A row is about to go, and went (Delete, or Cancel of an insert).
    void RowAboutToBeRemoved(int row);
    void RowRemoved(int row);
    void AfterPost();
    void AfterDelete();

protected:
    // Prepares the dataset's statement (empty here; the query and the table
    // build their own text and call PrepareDataset).
    virtual void InitSQL() {}
    // Writes a posted row (the table writes it to the database); called in
    // edit or insert state before the row in memory changes. An exception
    // leaves the record and the row in memory as they were.
    virtual void WritePost() {}
    // Called after the posted row was stored in memory and is the current record.
    virtual void AfterPostInMemory() {}
    // Deletes the current row from the database (the table does).
    virtual void WriteDelete() {}
    // Called after the deleted row left the rows in memory.
    virtual void AfterDeleteInMemory() {}
    virtual void MasterChanged();
    virtual void MasterDisabled() {}
    // Prepares fPrepared: parameters, field definitions, rowid column, editability.
    void PrepareDataset();
    // Drops the prepared statement, if any.
    void FinalizePrepared();
    // The statement PrepareDataset prepared (its field definitions are the
    // dataset's), while it is there.
    sqlite3_stmt* PreparedStatement() const { return fStatement; }
    // Fetches the rows with sql instead: the same rows, whose first columns
    // are the values of the prepared statement, then the rowid column, but
    // whose large BLOBs in the given columns are read through the engine's
    // BLOB handle. Keeps the prepared statement when sql does not prepare or
    // does not fit (false). Until the dataset is prepared again.
    bool FetchLargeBlobsByHandle(const QString& sql, TASQLite3DB::TLargeBlobColumns columns);
    // Keeps the statement just prepared for the next opening, which then
    // takes it instead of preparing the same text again.
    void KeepPrepared();
    // True once when a kept statement is there to be taken: nothing else ran
    // on the connection since it was prepared.
    bool TakeKeptPrepared();
    // Rebuilds the detail filter from the master's current record; true when it changed.
    bool BuildDetailFilter();
    // Replaces the stored current row by the one the statement selects: the
    // table's columns, then its rowid when withRowId (which the row takes
    // from then on); the ":N" parameters
    // take entry N of params. Nothing changes when no row comes back.
    // Columns in kept take those bytes, whatever the statement gives for them.
    // With largeBlobsByHandle, the statement has the columns of the one given
    // to FetchLargeBlobsByHandle, whose large BLOBs are read the same way.
    void RereadCurrentRow(const QString& sql, const TFieldList& params, bool withRowId,
                          const std::vector<std::pair<int, QByteArray>>& kept = {},
                          bool largeBlobsByHandle = false);
    // The number in the first cell of the statement's first row (a count),
    // the ":N" parameters taking entry N of params; -1 when no row comes
    // back. An engine error raises ESQLiteError.
    std::int64_t CountRows(const QString& sql, const TFieldList& params);
    // The value stored for the field in the current row, as the engine gave it.
    TValue StoredValue(const TField& field) const;
    // The same, a text as the engine's bytes (a byte array of the text class).
    TValue StoredBytes(const TField& field) const;
    // Reads every row again with the dataset's statement, keeping its fields,
    // and goes to the first row for which isCurrent holds, else to the same
    // position. A record being edited keeps its changed values; the others
    // are read anew. Nothing changes when the statement's columns are no
    // longer the fields' or the rows cannot be read.
    void ReloadRows(const std::function<bool(TRowHandle)>& isCurrent);
    // The values of the record being edited or inserted, by field index.
    const std::vector<TValue>& WorkValues() const { return fWork; }
    void SetSQLLines(const QStringList& lines) { fSQL = lines; }
    void SetPrepared(const QString& text) { fPrepared = text; }
    void SetFilterText(const QString& text) { fFilter = text; }
    std::int64_t PostedRowId() const { return fPostedRowId; }
    void SetPostedRowId(std::int64_t value) { fPostedRowId = value; }
    TSQLiteRecordset* Recordset() const { return fRecordset.get(); }
    TRowTextCodec Codec() const;
    // The master dataset has no current record, or is inserting one.
    bool MasterWithoutRecord() const;
    QStringList fSQL;

private:
    friend class TASQLite3DB;
    friend class TSQLiteBlobStream;
    void DoOpen();
    void DoClose();
    void SetState(TDataSetState state);
    void CreateFields();
    void CheckActive() const;
    void CheckEditing(const TField& field) const;
    TValue ConvertForField(const TField& field, TValue raw) const;
    void StartNewRecord(bool append);
    void ConnectMaster();
    void Scrolled();

    QPointer<TASQLite3DB> fConnection;
    TDataSetState fState = dsInactive;
    bool fAutoCommit = true;
    QString fTransactionType;
    bool fTypeLess = true;
    bool fSQLiteDateFormat = false;
    QString fTableDateFormat;
    bool fSQLCursor = true;
    bool fReadOnly = false;
    int fRecordLimit = 0;
    int fRecordOffset = 0;
    bool fEditable = false;
    QString fDbTableName;
    QString fFilter;
    bool fFiltered = false;
    TParams fParams;
    QString fPrepared;
    sqlite3_stmt* fStatement = nullptr;
    bool fKeptPrepared = false;
    std::uint64_t fKeptRunCount = 0;
    int fRowIdCol = -1;
    std::unique_ptr<TASQLite3DB::TLargeBlobColumns> fLargeBlobs;

    std::vector<TFieldDef> fFieldDefs;
    std::vector<std::unique_ptr<TField>> fFields;
    std::unique_ptr<TSQLiteRecordset> fRecordset;
    bool fBof = true;
    bool fEof = true;

    // The record being edited or inserted.
    std::vector<TValue> fWork;
    std::vector<TField*> fModifiedFields;
    int fInsertAt = -1; // row index where an insert goes; RecordCount() appends
    std::int64_t fPostedRowId = 0;

    QPointer<TDataSource> fMasterSource;
    QStringList fMasterFields;
    QString fDetailFields;
    QStringList fDetailFieldList;
    QString fDetailFilter;
    bool fMasterChanged = false;
    std::vector<QMetaObject::Connection> fMasterConnections;
};
