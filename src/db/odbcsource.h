// Outside data sources reached through ODBC (unixODBC), for importing their
// tables. The driver manager is loaded at run time with its symbols kept
// local, and so are the drivers it loads: a driver that brings its own SQLite
// library (the SQLite ODBC driver does) cannot take the place of the engine
// the program's connections use, nor the other way round.
#pragma once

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

private:
    struct TPrivate;
    std::unique_ptr<TPrivate> d;
    QString fConnectionString;
};

// The field type of an ODBC SQL data type.
TFieldType OdbcTypeToFieldType(int sqlType);
