// The two concrete datasets: a query over an SQL text, and a table read with
// its rowid whose posted and deleted rows are written back by rowid.
#pragma once

#include "components/dataset.h"

#include <memory>
#include <vector>

// Runs the text of SQL; edits stay in memory.
class TASQLite3Query : public TSQLite3CustomDataset {
    Q_OBJECT
public:
    explicit TASQLite3Query(QObject* owner = nullptr);

    const QStringList& SQL() const { return fSQL; }
    // Closes the dataset, takes the lines, clears the parameters and prepares
    // the text at once (parameters and field definitions are then known). A
    // text without parameters stays prepared for the opening that follows;
    // Close, ExecSQL or another connection give the statement back.
    void SetSQL(const QStringList& lines);
    void SetSQL(const QString& text) { SetSQL(QStringList{text}); }

protected:
    // Empty text: ESQLiteError "no query specified".
    void InitSQL() override;
};

// Shows one table (or any table reference that can stand after FROM) with
// a filter, an order, a limit and an offset. Posted and deleted rows are
// written back by rowid, under the first of its names (rowid, _rowid_, oid)
// that no column of the table takes; the rows of a WITHOUT ROWID table, and
// of a table whose columns take all three names, by the values of its
// primary key. A table of the last kind without a primary key is shown
// read-only: its rows cannot be told apart.
class TASQLite3Table : public TSQLite3CustomDataset {
    Q_OBJECT
public:
    explicit TASQLite3Table(QObject* owner = nullptr);

    // Written into the SQL as given: callers quote it.
    QString TableName() const { return fTableName; }
    void SetTableName(const QString& value);
    QString OrderBy() const { return fOrderBy; }
    void SetOrderBy(const QString& value);
    // The first field is an integer primary key that the engine numbers.
    bool PrimaryAutoInc() const { return fPrimaryAutoInc; }
    void SetPrimaryAutoInc(bool value) { fPrimaryAutoInc = value; }
    // The primary-key columns that identify the rows of a WITHOUT ROWID
    // table; empty when rows are identified by their rowid.
    const QStringList& KeyColumns() const { return fKeyColumns; }
    // The name under which the rowid is read and rows are found.
    const QString& RowIdName() const { return fRowIdName; }
    // Why the table is shown read-only when its rows cannot be told apart;
    // empty otherwise.
    const QString& ReadOnlyReason() const { return fReadOnlyReason; }

protected:
    void InitSQL() override;
    void WritePost() override;
    void AfterPostInMemory() override;
    void WriteDelete() override;
    void AfterDeleteInMemory() override;

private:
    // Begins a transaction for one write when the connection is not in one.
    bool BeginWrite(bool useTransactionType);
    void EndWrite(bool began);
    std::int64_t RowIdForWrite() const;
    // Finds out how the table's rows are told apart: by the rowid under a
    // name no column takes, or by key columns, or not at all.
    void ResolveRowIdentity();
    void CheckRowIdentity() const;
    // The column that is the table's rowid under its own name (its INTEGER
    // PRIMARY KEY); empty when it has none. Looked up once per statement.
    const QString& RowIdAlias();
    // The condition that finds the current row ("rowid=:N", or each key
    // column "=:N"; where a key value is NULL, every column "IS :N"), with
    // its parameters appended to params: the values the row has in the
    // database, or the field values as they are written when written is
    // set. nullKey tells whether a key value is NULL.
    // With withValues, every other value of the row must also be the one
    // the row in memory holds (IS).
    QString RowCondition(TFieldList& params, std::vector<std::unique_ptr<TField>>& owned, bool written,
                         bool* nullKey = nullptr, bool withValues = false) const;
    // Raises why the write of the current row by condition changed nothing:
    // skipped, gone, or changed in the file since it was read (then the
    // rows are read again once the write is undone).
    [[noreturn]] void ExplainNothingChanged(const QString& condition, const TFieldList& params);
    void ReloadIfChangedUnderneath();
    // A write may change rows other than the one written (REPLACE conflict
    // clauses, triggers, enforced foreign keys) or move it.
    bool WritesMayTouchOtherRows();
    // Reads the posted row back as the database holds it.
    void RereadPostedRow();
    // Tells the current row among rows read again: by rowid, or key values.
    std::function<bool(TRowHandle)> CurrentRowMatcher() const;
    bool fReloadAfterWrite = false;
    bool fChangedUnderneath = false;
    // Why an UPDATE or DELETE of the current row changed nothing.
    QString NothingChanged() const;
    // The number of rows the condition finds.
    std::int64_t MatchingRows(const QString& condition, const TFieldList& params);
    // A key with NULL in it can be shared by several rows (the engine's
    // unique indexes let NULLs repeat): refuses a write that would reach
    // more than the one row.
    void CheckOneRow(const QString& condition, const TFieldList& params);

    // Takes the database's write lock inside the write transaction (a
    // statement that writes nothing), waiting on the busy timeout.
    void HoldWriteLock();
    // The engine's count of rows changed since the connection opened, rows
    // changed by triggers among them.
    std::int64_t TotalChanges();
    // The rows the write just run changed: those of the statement, or for a
    // view those its INSTEAD OF triggers changed (before: TotalChanges()
    // before it ran).
    std::int64_t ChangedRows(std::int64_t before);

    QString fTableName;
    QString fOrderBy;
    // TableName names a view: it is written through its INSTEAD OF triggers.
    bool fIsView = false;
    bool fPrimaryAutoInc = false;
    QStringList fKeyColumns;
    // The one key column of a table with rowid is its INTEGER PRIMARY KEY:
    // the rowid itself, under the column's name.
    bool fKeyIsRowId = false;
    // The table behind TableName, as the engine names it.
    QString fOriginDatabase;
    QString fOriginTable;
    bool fRowIdAliasKnown = false;
    QString fRowIdAlias;
    QString fRowIdName = QStringLiteral("rowid");
    QString fReadOnlyReason;
    // ReadOnly was set because the rows cannot be told apart.
    bool fReadOnlyForIdentity = false;
    // The current row's condition and parameters after a write, to read back
    // what the database made of it.
    QString fRereadCondition;
    std::vector<std::unique_ptr<TField>> fRereadParams;
    bool fRereadNullKey = false;
    // The new rowid of a row whose INTEGER PRIMARY KEY an edit changed.
    std::unique_ptr<TField> fRereadRowId;
    // Large BLOBs the last post wrote into the row in place, by field index:
    // the row read back takes these bytes instead of loading them again.
    std::vector<std::pair<int, QByteArray>> fWrittenInPlace;
    // Whether large BLOBs may be written into the stored row after the
    // statement: nothing reads the column's value while it runs.
    bool CanWriteBlobsInPlace();
    // Whether the table is the child or the parent of a foreign key (true
    // when the schema cannot be read).
    bool TakesPartInForeignKeys();
    // Large BLOBs of a plain table are fetched through the engine's BLOB
    // handle: the statement of lines leaves them out.
    void ReadLargeBlobsByHandle(const QStringList& lines);
    // The columns of the statement that reads large BLOBs through the
    // handle: the values, then the rowid and the rest. Empty when the table
    // reads them through its statement.
    QStringList fByHandleValues;
    QString fByHandleRest;
    void WriteBlobInPlace(std::int64_t rowId, const TField& field);
};
