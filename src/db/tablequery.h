// Single statements on a connection's handle with bound values, for the
// table designer's loading and saving: every value goes in as a parameter,
// every engine error comes back as an exception with the engine's message.
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <vector>

class TBkSqlite3DB;

struct TStatementResult {
    std::vector<QVariantList> Rows; // NULL as a null QVariant, integers as qint64
    int Changes = 0;                // rows changed (0 for statements that change none)
};

// Prepares, binds (QString as text, integral types as integers, double as
// real, QByteArray as blob, null as NULL), steps to the end and finalizes one
// statement. Raises ETableDesignError with the engine's message when the
// connection is closed or busy or the statement fails.
TStatementResult RunStatement(TBkSqlite3DB& database, const QString& sql, const QVariantList& params = {});

// The master table of the schema as SQL: "sqlite_temp_master" for temp,
// "[x].sqlite_master" for another schema, "main.sqlite_master" for none.
QString MasterTableSql(const QString& databaseName);
// The schema prefix of a PRAGMA: "" for none, else the quoted name and ".".
QString PragmaSchemaSql(const QString& databaseName);
