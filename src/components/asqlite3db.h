// The connection to one SQLite database: loads the engine library at run
// time, opens plain and encrypted files, installs the progress and profile
// hooks, runs statements with numbered parameters and transactions, and
// answers the schema queries. Engine failures are raised as ESQLiteError.
#pragma once

#include "components/datetimeformat.h"
#include "components/esqliteerror.h"
#include "components/fields.h"
#include "components/sqliteengine.h"
#include "components/sqlitemapper.h"
#include "lib/fieldtype.h"
#include "lib/mapitems.h"
#include "lib/pragmatypes.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TASQLite3DB;
class TRowBuilder;
class TSQLite3CustomDataset;

using TASQLite3NotifyEvent = std::function<void(TASQLite3DB* sender)>;
// Called while a statement runs; setting abort to a non-zero value interrupts it.
using TASQLite3ProgressEvent = std::function<void(TASQLite3DB* sender, int& abort)>;

// One column pair of a foreign key: the local column, the referenced table
// and the referenced column.
class TForeignKey {
public:
    QString ForeignTable() const { return fForeignTable; }
    void SetForeignTable(const QString& value) { fForeignTable = value; }
    QString Keys() const { return fKeys; }
    void SetKeys(const QString& value) { fKeys = value; }
    QString Column() const { return fColumn; }
    void SetColumn(const QString& value) { fColumn = value; }

private:
    QString fForeignTable;
    QString fKeys;
    QString fColumn;
};

class TASQLite3DB : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString TransactionType READ TransactionType WRITE SetTransactionType)
    Q_PROPERTY(QString Database READ Database WRITE SetDatabase)
    Q_PROPERTY(QString DefaultExt READ DefaultExt WRITE SetDefaultExt)
    Q_PROPERTY(QString DefaultDir READ DefaultDir WRITE SetDefaultDir)
    Q_PROPERTY(QString DriverDLL READ DriverDLL WRITE SetDriverDLL)
    Q_PROPERTY(bool Connected READ Connected WRITE SetConnected)
    Q_PROPERTY(bool MustExist READ MustExist WRITE SetMustExist)
    Q_PROPERTY(int ProgressCallbackSteps READ ProgressCallbackSteps WRITE SetProgressCallbackSteps)
    Q_PROPERTY(int MaxStringSize READ MaxStringSize WRITE SetMaxStringSize)
    Q_PROPERTY(bool HexPassword READ HexPassword WRITE SetHexPassword)

public:
    explicit TASQLite3DB(QObject* owner = nullptr);
    // Owners close first (with the events); a handle still open is closed
    // silently. The engine library stays loaded for the life of the process.
    ~TASQLite3DB() override;

    // ---- properties -------------------------------------------------------
    QString TransactionType() const { return fTransactionType; }
    void SetTransactionType(const QString& value) { fTransactionType = value; }
    QString Database() const { return fDatabase; }
    // Stores the name trimmed of blanks; a name without extension (other than
    // ":memory:") gets the stored default extension appended.
    void SetDatabase(const QString& value);
    // ".sqb" when empty (and keeps that value from then on).
    QString DefaultExt() const;
    void SetDefaultExt(const QString& value) { fDefaultExt = value; }
    QString DefaultDir() const { return fDefaultDir; }
    void SetDefaultDir(const QString& value) { fDefaultDir = value; }
    // "libsqlcipher.so.0" when empty (and keeps that value from then on).
    QString DriverDLL() const;
    void SetDriverDLL(const QString& value) { fDriverDll = value; }
    bool Connected() const { return fConnected; }
    void SetConnected(bool value);
    bool MustExist() const { return fMustExist; }
    void SetMustExist(bool value) { fMustExist = value; }
    int ProgressCallbackSteps() const { return fProgressCallbackSteps; }
    void SetProgressCallbackSteps(int value) { fProgressCallbackSteps = value; }
    int MaxStringSize() const { return fMaxStringSize; }
    void SetMaxStringSize(int value) { fMaxStringSize = value; }
    // The key of an encrypted database, as typed; applied at the next open.
    // Held in memory only.
    QString Password() const { return fPassword; }
    void SetPassword(const QString& value) { fPassword = value; }
    // The key is a hexadecimal text of the key bytes.
    bool HexPassword() const { return fHexPassword; }
    void SetHexPassword(bool value) { fHexPassword = value; }
    // The mapper chosen by the user of the connection (not owned); the
    // connection's own default mapper when none is set.
    TBkSqliteMapper* Mapper() const;
    void SetMapper(TBkSqliteMapper* mapper) { fMapper = mapper; }
    // The engine's version text while a library is loaded.
    // The engine library's version text; empty while no library is loaded.
    QString Version() const;
    // The engine's connection handle; nullptr while closed.
    sqlite3* DBHandle() const { return fDBHandle; }

    TASQLite3NotifyEvent AfterConnect, BeforeConnect, AfterDisconnect, BeforeDisconnect;
    TASQLite3ProgressEvent OnProgress;

    // ---- opening and closing ----------------------------------------------
    // Connected := true, back to false when no library is loaded afterwards.
    void Open();
    // Forgets the password, then closes.
    void Close();
    // Loads the engine library named by DriverDLL and binds its entry points;
    // false when the library does not load.
    bool LoadLibs();
    // The path the database is opened at.
    QString DatabasePath() const;

    // ---- statements -------------------------------------------------------
    // Runs every statement of the text in turn; ":N" parameters take the value
    // of entry N of fields. Raises ESQLiteError on the first failing statement
    // (statements before it stay executed). Returns 0.
    int SQLite3_ExecSQL(const QString& statement, const TFieldList* fields = nullptr);
    // Raises ESQLiteError with the engine's last message and code.
    [[noreturn]] void ShowError();
    // Rows changed by the last statement; -1 when not connected.
    int RowsAffected() const;
    // Interrupts the running statement (the only call allowed while one runs).
    void Interrupt();
    // The first cell of the statement's result (connecting first when
    // needed); empty when the statement fails or yields nothing.
    QString GetStrResult(const QString& sql);
    // The engine's date(), time(), datetime() and julianday() of the text.
    QString GetDateString(const QString& timeString);
    QString GetTimeString(const QString& timeString);
    QString GetDateTimeString(const QString& timeString);
    QString GetJulianDay(const QString& timeString);
    // The value in one of the engine's time-string shapes.
    QString SQLiteFormatDateTime(TOutputDateFormat outputFormat, const QDateTime& value,
                                 const TFormatSettings& settings);
    // Declared column type ("DECIMAL(10,2)") to field type, length and decimals.
    void GetFieldInfo(const QString& fieldInfo, TFieldType& fieldType, int& fieldLen, int& fieldDec) const;
    // Texts to and from engine bytes: the ANSI code page in ANSI mode, else UTF-8.
    QByteArray ConvertString(const QString& text) const;
    QString ConvertString(const char* bytes, qsizetype length = -1) const;
    bool IsAnsi() const;
    // True while one of the connection's statements is running.
    bool Running() const { return fRunning > 0; }
    // How many times work began on the engine handle (a statement prepared,
    // stepped or run): a statement prepared earlier is known to be current
    // while this has not changed.
    std::uint64_t RunCount() const { return fRunCount; }
    // Marks the connection's statement as running for the duration of an
    // engine call that can execute statements (and so reach the hooks), or of
    // work on its engine handle that must not meet other calls (an online copy).
    // Raises ESQLiteError when a statement is running already.
    class TRunScope {
    public:
        explicit TRunScope(const TASQLite3DB& db);
        ~TRunScope();
        TRunScope(const TRunScope&) = delete;
        TRunScope& operator=(const TRunScope&) = delete;

    private:
        const TASQLite3DB& fDb;
    };

    // ---- transactions -----------------------------------------------------
    void StartTransaction();
    void StartDeferredTransaction();
    void StartImmediateTransaction();
    void StartExclusiveTransaction();
    void Commit();
    void RollBack();
    // Rolls back the transaction that the engine still holds; one the engine
    // already ended by itself (a conflict clause of ROLLBACK, a full disk) is
    // no error. The connection is outside any transaction afterwards.
    void RollBackIfActive();
    // Empty: TransactionType; then "DEFERRED", "IMMEDIATE", "EXCLUSIVE" (any
    // case) start that kind, anything else a plain transaction.
    void ExecStartTransaction(const QString& transType);
    bool InTransaction() const { return fInTransaction; }

    // ---- keys and encoding ------------------------------------------------
    // Gives the open database the key (hexadecimal when HexPassword is set):
    // an encrypted file is re-encrypted; a plain file is encrypted. Stores the
    // key as Password.
    void SetKey(const QString& newKey);
    // Decrypts an encrypted database, then forgets the password.
    void ClearKey();
    // The file on disk is encrypted (its header is not a plain SQLite header).
    bool IsEncryptedFile() const;
    TSqliteEncoding Encoding() const;
    void SetEncoding(TSqliteEncoding value);

    // ---- schema queries ---------------------------------------------------
    void GetTableNames(QStringList& list, bool systemTables = false, const QString& databaseName = QString());
    void GetVirtualTables(QStringList& list, const QString& databaseName = QString());
    void GetIndexNames(QStringList& list, bool systemIndexes = false);
    void GetIndexFieldNames(const QString& indexName, QStringList& list);
    void GetTableIndexNames(const QString& tableName, const QString& databaseName, QStringList& list);
    void GetFieldNames(const QString& databaseName, const QString& tableName, QStringList& list);
    void GetPrimaryKeys(const QString& databaseName, const QString& tableName, QStringList& list);
    // The columns of a table or view (the table_info PRAGMA, one statement) in
    // column order, and those of them that belong to the primary key. False,
    // with the engine's message in error, when the PRAGMA fails (a view over
    // a table that is gone, a virtual table whose module is not loaded).
    bool GetColumns(const QString& databaseName, const QString& tableName, QStringList& names,
                    QStringList& keys, QString& error);
    // One row of a schema's master table.
    struct TSchemaEntry {
        QString Name;
        QString Sql;         // empty for an automatic index
        qint64 RootPage = 0; // 0 for a virtual table
    };
    // Every object of the type ("table", "index", ...) in the schema's master
    // table (sqlite_temp_master for "Temp"), in one statement; empty on an
    // engine error.
    void GetSchemaEntries(const QString& type, const QString& databaseName,
                          std::vector<TSchemaEntry>& entries);
    // The columns of a WITHOUT ROWID table's primary key, in key order (read
    // through pragma index_xinfo of its primary-key index); empty for a table
    // with a rowid, and for anything that is not a table.
    QStringList GetWithoutRowIdKey(const QString& databaseName, const QString& tableName);
    void GetForeignKeys(const QString& databaseName, const QString& tableName, QStringList& list);
    void GetForeignKeys(const QString& databaseName, const QString& tableName,
                        std::vector<std::unique_ptr<TForeignKey>>& list);
    std::int64_t GetUserVersion(const QString& databaseName = QString());
    void SetUserVersion(int version, const QString& databaseName = QString());

    // ---- dataset services -------------------------------------------------
    // Prepares the first statement of the text (UTF-8, or ANSI in ANSI mode);
    // the engine's result code. A text of only blanks gives no statement.
    int PrepareStatement(const QString& text, sqlite3_stmt*& statement);
    // Resets and finalizes; a failure raises "SQLiteExecute error: N" (-1).
    void FinalizeStatement(sqlite3_stmt*& statement);
    QString GetColumnName(sqlite3_stmt* statement, int column) const;
    // "database.table" of the column's origin; empty for expressions and the
    // engine's own tables.
    QString GetColumnOrigin(sqlite3_stmt* statement, int column) const;
    // Binds every parameter of the dataset that is not null, by position.
    void BindDatasetParams(sqlite3_stmt* statement, TSQLite3CustomDataset& dataset);
    // Binds the dataset's parameters, reads every row of its prepared
    // statement into its row store and finalizes the statement. Returns 0.
    int SQLite3_Execute(TSQLite3CustomDataset& dataset);
    // Large BLOBs that a table's statement leaves out of its rows, to be read
    // through the engine's BLOB handle straight into the row store: the
    // statement would otherwise hold a copy of each while the row takes one.
    struct TLargeBlobColumns {
        QByteArray Database; // the table's schema and name, UTF-8
        QByteArray Table;
        int Values = 0; // value columns, before the rowid column
        struct TColumn {
            int Value;       // the value's column in the statement
            QByteArray Name; // the table's column, UTF-8
            int Left;        // the statement's column that is not 0 when the value was left out
        };
        std::vector<TColumn> Columns;
    };
    // Reads the current row of a stepped statement: every column except the
    // rowid column (its value goes to rowId), with the engine's storage class.
    // With large, the values are the first large->Values columns, and those
    // it left out are read by the row's rowid.
    void ReadRow(sqlite3_stmt* statement, TRowBuilder& row, int rowIdColumn, std::int64_t& rowId,
                 const TLargeBlobColumns* large = nullptr) const;

protected:
    friend class TSQLite3CustomDataset;
    // A result table of sqlite3_get_table: the header row, then the data rows.
    struct TResultTable {
        int rows = 0;
        int columns = 0;
        std::vector<QString> cells; // (rows + 1) * columns, header first
        const QString& Cell(int row, int column) const { return cells[(row + 1) * columns + column]; }
        int ColumnIndex(const QString& name) const;
    };
    // Connects when closed; false when the connection is still closed.
    bool EnsureConnected();
    // Runs the statement with sqlite3_get_table; false on an engine error,
    // whose message goes to error when it is given.
    bool GetTable(const QString& sql, TResultTable& table, QString* error = nullptr);
    // Prepares the statement and hands each row to row, straight from the
    // engine; false on an engine error, whose message goes to error. Cheaper
    // than GetTable where a few cells of many rows are needed.
    bool StepRows(const QString& sql, const std::function<void(sqlite3_stmt*)>& row, QString& error);
    // The text of a column of the current row, converted like every text of this connection.
    QString ColumnText(sqlite3_stmt* statement, int column) const;
    // Refuses every call while a statement of this connection is running.
    void CheckIdle() const;
    // The key bytes of a key text, as the engine's key and hexkey PRAGMAs take them.
    QByteArray KeyBytes(const QString& key, bool hex) const;
    // Called after the connection was reopened by a key change.
    virtual void Reopened() {}

private:
    void DoConnect();
    void DoDisconnect();
    // Exports the open database into a new file with the given key (empty: no
    // key), puts that file in place of the database and reopens it.
    void ReplaceByExport(const QByteArray& newKey, const QString& newPassword, bool newHex);
    // Re-encrypts the encrypted file with the key; raises ESQLiteError, with
    // the old key still in use, unless the file opens with the new key.
    void RekeyInPlace(const QByteArray& key);
    // Empty when a new connection reads the file with the key, else why not.
    QString OpensWithKey(const QByteArray& key) const;
    // Deletes what an interrupted key change left beside the database.
    static void RemoveKeyChangeLeftovers(const QString& path);
    // Binds the ":N" parameters; BLOB and text bytes are bound without a copy
    // and held in held, which must outlive the statement's execution.
    void BindParameters(sqlite3_stmt* statement, const TFieldList* fields, std::vector<QByteArray>& held);
    void BindField(sqlite3_stmt* statement, int index, const TField& field, std::vector<QByteArray>& held);
    void DropKeptStatement();
    static int ProgressCallback(void* userData);
    static void ProfileCallback(void* userData, const char* statement, sqlite3_uint64 clockTime);
    friend class TSQLiteMonitor;
    // Puts the profile hook on every open connection while a monitor
    // listens, and takes it off when none does.
    static void SyncProfileHooks();

    TSqliteEncoding fEncoding = seAnsi;
    int fProgressCallbackSteps = 100;
    QPointer<TBkSqliteMapper> fMapper;
    std::unique_ptr<TBkSqliteMapper> fDefaultMapper;
    int fMaxStringSize = 8192;
    QString fPassword;
    bool fHexPassword = false;
    // How the key in use was given (HexPassword when it was applied).
    bool fKeyHex = false;
    QString fDatabase;
    QString fTransactionType;
    bool fInTransaction = false;
    mutable QString fDefaultExt;
    QString fDefaultDir;
    mutable QString fDriverDll;
    bool fConnected = false;
    bool fMustExist = false;
    sqlite3* fDBHandle = nullptr;
    mutable int fRunning = 0;
    mutable std::uint64_t fRunCount = 0;
    // The progress hook hands control to OnProgress at most every 30 ms.
    std::int64_t fLastProgressMs = 0;
    bool fProfiling = false; // the profile hook is on
    // The last single statement with parameters that SQLite3_ExecSQL ran,
    // prepared, with its text: run again when the same text comes next.
    sqlite3_stmt* fKeptStatement = nullptr;
    QByteArray fKeptText;
};

// Reads a database's schema in one read transaction: the file is locked once
// for the whole reading instead of once per statement. Nothing happens when
// the connection is closed or a transaction is open already. The transaction
// only reads, so ending it cannot lose anything; an error there is ignored.
class TSchemaReadScope {
public:
    explicit TSchemaReadScope(TASQLite3DB* database);
    ~TSchemaReadScope();
    TSchemaReadScope(const TSchemaReadScope&) = delete;
    TSchemaReadScope& operator=(const TSchemaReadScope&) = delete;

private:
    TASQLite3DB* fDatabase = nullptr;
};
