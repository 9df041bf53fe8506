// The database schema report without windows: the schema of one connection
// collected into eleven tables of a private in-memory database, read back as
// the datasets of the RTF template, and the written report.
#pragma once

#include "lib/rtfmerge.h"

#include <QString>
#include <QStringList>

#include <memory>

class TASQLite3DB;
class TBkSqlite3DB;
class TBkSqliteMapper;

class TSchemaReportData {
public:
    // The eleven tables, in the order they are created.
    static const QStringList& CreateStatements();
    // The datasets handed to the template, in this order.
    static const QStringList& DatasetNames();

    // Creates and opens the in-memory database (Unicode text) and its
    // tables. Raises ESQLiteError when that fails.
    TSchemaReportData();
    ~TSchemaReportData();

    TASQLite3DB* MemDB() const { return fMemDB.get(); }

    // Fills the tables from the main schema of source: its settings, tables
    // with their columns, foreign keys, CHECK and UNIQUE constraints, views
    // with their columns, triggers, and indexes with their columns. A table
    // or index statement the parser gives no model for is described by the
    // engine's own rows alone. Engine errors raise ESQLiteError; a parsed
    // table whose columns differ from the engine's raises Exception.
    void Fill(TBkSqlite3DB& source);

    // The datasets over the filled tables (details linked by ParentID = ID)
    // and the variable DatabaseName.
    TRtfMergeData MergeData(const QString& databaseName) const;

private:
    void FillSettings(TBkSqlite3DB& source);
    void FillTables(TBkSqlite3DB& source);
    void FillViews(TBkSqlite3DB& source);
    void FillTriggers(TBkSqlite3DB& source);
    void FillIndexes(TBkSqlite3DB& source);

    std::unique_ptr<TBkSqliteMapper> fMapper;
    std::unique_ptr<TASQLite3DB> fMemDB;
};

// Merges the template file with the data and writes the report atomically.
// Raises Exception when the template cannot be read, does not merge, or the
// report cannot be written; a file already there is then left as it was.
void WriteSchemaReport(const QString& templatePath, const QString& reportPath, const TRtfMergeData& data);
