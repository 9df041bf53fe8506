// Outside data sources reached through ODBC (unixODBC), for importing their
// tables. The driver manager is loaded at run time with its symbols kept
// local, and so are the drivers it loads: a driver that brings its own SQLite
// library (the SQLite ODBC driver does) cannot take the place of the engine
// the program's connections use, nor the other way round.
#pragma once

#include "db/sqlinsertexport.h"
#include "lib/exception.h"
#include "lib/fieldtype.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class EOdbcError : public Exception {
public:
    using Exception::Exception;
};

// One column of a source table as the driver describes it.
struct TOdbcColumn {
    QString Name;
    int SqlType = 0; // SQL_INTEGER, SQL_VARCHAR, ...
    QString TypeName;
    int Size = 0;
    int Decimals = 0;
};

// One index of a source table: its columns in key order.
struct TOdbcIndex {
    QString Name;
    bool Unique = false;
    QStringList Columns;
};

class TOdbcConnection : public QObject {
    Q_OBJECT
public:
    explicit TOdbcConnection(QObject* owner = nullptr);
    ~TOdbcConnection() override;

    // True when the driver manager library can be loaded.
    static bool Available();
    // The data source names the driver manager knows (SQLDataSources), and
    // the installed drivers (SQLDrivers). Raise EOdbcError.
    static QStringList DataSources();
    static QStringList Drivers();

    // The ODBC connection string ("DSN=...;" or "DRIVER={...};...").
    QString ConnectionString() const { return fConnectionString; }
    void SetConnectionString(const QString& value) { fConnectionString = value; }
    bool Connected() const;
    // Raises EOdbcError with the driver's diagnostics when it fails.
    void Open();
    void Close();

    // The source's table names in the driver's order (system tables left out
    // unless asked for). Raises EOdbcError.
    void GetTableNames(QStringList& list, bool systemTables = false);
    std::vector<TOdbcColumn> GetColumns(const QString& table);
    // The primary key's columns in key order; empty when there is none.
    QStringList GetPrimaryKey(const QString& table);
    std::vector<TOdbcIndex> GetIndexes(const QString& table);

    // The text that quotes a name in the source's SQL (SQL_IDENTIFIER_QUOTE_CHAR);
    // empty when the source quotes none.
    QString IdentifierQuote();
    // The name as the source's SQL quotes it: in the quote text, with the
    // quote doubled inside. Raises EOdbcError for a name that holds a quote
    // or a control character when the source has no quote.
    QString QuoteName(const QString& name);

private:
    friend class TOdbcRows;
    struct TPrivate;
    std::unique_ptr<TPrivate> d;
    QString fConnectionString;
};

// Every row of one source table, read forward one row at a time. Each
// column is read by its SQL type: integers as 64-bit integers, approximate
// numbers as doubles, binary columns as bytes, exact numbers (NUMERIC,
// DECIMAL) as the source's text with every digit, everything else as UTF-16
// text, so the values keep their storage class on the way into SQLite.
// Errors of the source raise EOdbcError.
class TOdbcRows : public IExportDataSet {
public:
    TOdbcRows();
    ~TOdbcRows() override;
    TOdbcRows(const TOdbcRows&) = delete;
    TOdbcRows& operator=(const TOdbcRows&) = delete;

    // Runs "SELECT * FROM" the quoted table on the connection.
    void Open(TOdbcConnection* connection, const QString& table);
    void Close();

    bool Active() const override;
    int FieldCount() const override { return static_cast<int>(fNames.size()); }
    QString FieldName(int index) const override { return fNames.at(index); }
    int RecordCount() const override { return -1; }
    // Only the current row can be read: row is ignored.
    TValue Value(int, int field) const override { return CurrentValue(field); }
    void Rewind() override;
    bool Next() override;
    TValue CurrentValue(int field) const override;

private:
    struct TPrivate;
    std::unique_ptr<TPrivate> d;
    QStringList fNames;
    std::vector<int> fTypes;
    std::vector<TValue> fRow;
};

// One attribute of a connection string, "KEY=value": a value holding ";",
// "{" or "}" or blanks at its ends is braced (inner "}" doubled), so that it
// cannot end the attribute and add others.
QString OdbcAttribute(const QString& key, const QString& value);
// The connection string with the values of its PWD and PASSWORD attributes
// replaced by "****", for showing it.
QString MaskOdbcPassword(const QString& connectionString);

// The field type of an ODBC SQL data type.
TFieldType OdbcTypeToFieldType(int sqlType);
