// The query builder's engine: the tables and views the builder offers, the
// aliases it hands out, the statement parts the builder window fills and the
// statement made of them, and the result query that runs it. TOQBEngine is
// the part that knows no database; TOQBEngineSqlite reads an open connection.
#pragma once

#include "diagram/qrybuildersql.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

class TASQLite3Query;
class TBkSqlite3DB;
class TSQLite3CustomDataset;

class TOQBEngine : public QObject {
    Q_OBJECT
public:
    explicit TOQBEngine(QObject* parent = nullptr);
    ~TOQBEngine() override;

    // A table or view the builder offers: its database and its name as stored.
    struct TTableEntry {
        QString Schema;
        QString Name;
    };

    QString DatabaseName() const { return fDatabaseName; }
    // Forgets the table list and closes the result query.
    virtual void SetDatabaseName(const QString& name);
    // Stored for engines that log in; the SQLite engine never uses them.
    QString UserName;
    QString Password;
    bool ShowSystemTables = false;
    bool UseTableAliases = true;

    QList<TTableEntry> TableList;
    // The aliases handed out so far; they stay taken for the life of the engine.
    QStringList FAliasList;
    QStringList FieldList;
    // The statement parts and the statement's lines.
    TQBStatementParts Parts;
    QStringList FSQL;

    // The first code point of the table's name; when another alias (ignoring
    // case) already is that, the first free one of it followed by 2, 3, ...
    QString GenerateAlias(const QString& schema, const QString& name);
    // The statement of the statement parts, its lines ended by CR LF; FSQL
    // takes its lines.
    QString GenerateSQL();

    virtual void SetQuerySQL(const QString& text) = 0;
    virtual void ClearQuerySQL() = 0;
    // FieldList becomes "*" followed by the object's columns.
    virtual void ReadFieldList(const QString& schema, const QString& tableName) = 0;
    virtual void InitTableList() = 0;
    virtual bool SelectDatabase() = 0;
    virtual TSQLite3CustomDataset* ResultQuery() const = 0;
    virtual void OpenResultQuery() = 0;
    virtual void CloseResultQuery() = 0;
    // Whether the engine can run FULL OUTER JOIN.
    virtual bool SupportsFullOuterJoin() const { return false; }

private:
    QString fDatabaseName;
};

class TOQBEngineSqlite : public TOQBEngine {
    Q_OBJECT
public:
    explicit TOQBEngineSqlite(QObject* parent = nullptr);
    ~TOQBEngineSqlite() override;

    TBkSqlite3DB* Database() const;
    // Also the result query's connection; both are cleared when the
    // connection goes away.
    void SetDatabase(TBkSqlite3DB* database);

    void SetDatabaseName(const QString& name) override;
    void SetQuerySQL(const QString& text) override;
    void ClearQuerySQL() override;
    void ReadFieldList(const QString& schema, const QString& tableName) override;
    // Every table (system tables too) and then every view of each database of
    // the connection.
    void InitTableList() override;
    bool SelectDatabase() override { return true; }
    TSQLite3CustomDataset* ResultQuery() const override;
    void OpenResultQuery() override;
    void CloseResultQuery() override;
    // FULL OUTER JOIN needs engine version 3.39 or newer.
    bool SupportsFullOuterJoin() const override;

private:
    QPointer<TBkSqlite3DB> fDatabase;
    std::unique_ptr<TASQLite3Query> FResultQuery;
};

// Whether an engine version text ("3.15.2") is at least major.minor.
bool EngineVersionAtLeast(const QString& version, int major, int minor);
