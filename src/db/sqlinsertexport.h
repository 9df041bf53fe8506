// The INSERT-statement writer: the rows of a data set as SQLite INSERT
// statements, one statement a row, which the explorer puts into schema
// scripts and runs against other databases. Every value is written as a
// literal of the storage class the engine reported for it (integer, real,
// text, BLOB, NULL), so running the statements gives back the same values
// with the same types; every name is quoted as an identifier.
#pragma once

#include "components/fields.h"
#include "db/gridexport.h"
#include "lib/exception.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TASQLite3DB;
typedef struct sqlite3_stmt sqlite3_stmt;

// The conflict clause of the statements.
enum TConflictOption { coRollback, coAbort, coFail, coIgnore, coReplace };

// "Or ROLLBACK", "" (coAbort), "Or FAIL", "Or IGNORE", "Or REPLACE".
QString ConflictClause(TConflictOption option);

// Every row of one table (or any reference that can stand after FROM), read
// at Open with each value as the engine stores it. A text whose bytes a
// string would not give back is kept as a QByteArray of the text class.
class TTableRows : public IExportDataSet {
public:
    TTableRows() = default;
    ~TTableRows() override;

    // The reference goes into "SELECT * FROM %s" unchanged: callers quote it
    // (QualifiedObjectName).
    void Open(TASQLite3DB* connection, const QString& tableReference);
    void Close();

    bool Active() const override { return fActive; }
    int FieldCount() const override { return static_cast<int>(fNames.size()); }
    QString FieldName(int index) const override { return fNames.at(index); }
    int RecordCount() const override { return static_cast<int>(fRows.size()); }
    TValue Value(int row, int field) const override;

private:
    bool fActive = false;
    QStringList fNames;
    std::vector<std::vector<TValue>> fRows;
};

// Every row of one table read forward from a running query, one row at a
// time, so that no table is ever held in memory. The connection must not be
// used for other statements until Close (or the end of the rows). Errors of
// the engine (a table that cannot be read) are raised by Open and Next.
class TTableCursor : public IExportDataSet {
public:
    TTableCursor() = default;
    ~TTableCursor() override;
    TTableCursor(const TTableCursor&) = delete;
    TTableCursor& operator=(const TTableCursor&) = delete;

    // The reference goes into "SELECT * FROM %s" unchanged: callers quote it.
    void Open(TASQLite3DB* connection, const QString& tableReference);
    void Close();

    bool Active() const override { return fStatement != nullptr || fAtEnd; }
    int FieldCount() const override { return static_cast<int>(fNames.size()); }
    QString FieldName(int index) const override { return fNames.at(index); }
    int RecordCount() const override { return -1; }
    // Only the current row can be read: row is ignored.
    TValue Value(int, int field) const override { return CurrentValue(field); }

    // The query runs once: Rewind after the first Next raises.
    void Rewind() override;
    bool Next() override;
    TValue CurrentValue(int field) const override;

private:
    TASQLite3DB* fConnection = nullptr;
    sqlite3_stmt* fStatement = nullptr;
    QStringList fNames;
    bool fStarted = false;
    bool fAtEnd = false;
};

// A value as an SQL literal of its storage class: NULL, an integer, a real
// that reads back as the same double (always with a "." or an exponent, so
// it stays REAL), a text in single quotes with inner quotes doubled, a BLOB
// as X'..' with two upper-case hexadecimal digits a byte. A text held as
// bytes (TTableRows keeps text that is not valid in the connection's
// encoding so), or holding a NUL or a CR, is written as CAST(X'..' AS TEXT)
// to keep every byte. Values without a storage class (set in memory) are written by
// their variant type, dates as the texts ExportValueText gives.
QString SqlValueLiteral(const TValue& value);
// Any value as a BLOB literal: BLOBs and texts held as bytes as they are,
// texts by their UTF-8 bytes, numbers by their text.
QString SqlBlobLiteral(const TValue& value);

// Writes one INSERT statement a row: to a file (ExportGrid, the export
// wizard, over the chosen columns), to a list (ExportData) or to a callback
// (ExportRows), both over every field of DataSet.
class TBkDBGridSQLExport : public TJvCustomDBGridTextExport {
public:
    // (min, max, position, text, in-out continue flag that starts true).
    using TProgressEvent = TExportProgressEvent;
    // Asked for the table name when it is blank; false when cancelled. An
    // export without a table name (no question, cancelled, or answered
    // blank) writes nothing and returns false.
    using TTableNameQuery = std::function<bool(QString& tableName)>;

    TBkDBGridSQLExport();

    QString TableName() const { return fTableName; }
    void SetTableName(const QString& value) { fTableName = value; }
    TConflictOption ConflictOption() const { return fConflictOption; }
    void SetConflictOption(TConflictOption value) { fConflictOption = value; }
    bool ForceBlob() const { return fForceBlob; }
    void SetForceBlob(bool value) { fForceBlob = value; }

    TTableNameQuery OnQueryTableName;

    // Builds one statement a row of DataSet and, only when every row was
    // written, appends them to data. False (nothing appended) when the
    // progress handler stopped the export or a value failed. Raises
    // EExportDataSetError "Dataset or DataSource unassigned" without an open
    // data set.
    bool ExportData(QStringList& data);
    // Builds one statement a row and hands each to write as soon as it is
    // made, keeping none. False when the progress handler stopped the export
    // (no more rows are read) or a value failed (the rows after it are still
    // written; LastExceptionMessage tells why). Errors of the data set and of
    // write propagate.
    bool ExportRows(const std::function<void(const QString& statement)>& write);
    // The statements of the last export to a list.
    const QStringList& SqlLines() const { return fSqlLines; }

protected:
    // The statements over the visible, exportable columns, one a line.
    bool BuildDocument() override;

private:
    // Over the given columns; all fields when columns is null.
    bool Build(const std::vector<TRecordColumn>* columns, const std::function<void(const QString&)>& write);

    QString fTableName;
    TConflictOption fConflictOption = coAbort;
    bool fForceBlob = false;
    QStringList fSqlLines;
};
