#include "qrybuilderengine.h"

#include "components/bksqlite3db.h"
#include "components/sqlitedatasets.h"
#include "components/sqlitemonitor.h"
#include "db/nodeobject.h"

#include <QVersionNumber>

TOQBEngine::TOQBEngine(QObject* parent) : QObject(parent) {}

TOQBEngine::~TOQBEngine() = default;

void TOQBEngine::SetDatabaseName(const QString& name) {
    TableList.clear();
    fDatabaseName = name;
}

QString TOQBEngine::GenerateAlias(const QString& schema, const QString& name) {
    // The stored spelling of the name, when the list holds the object.
    QString bare = name;
    for (const TTableEntry& entry : TableList)
        if (entry.Schema.compare(schema, Qt::CaseInsensitive) == 0 && entry.Name == name) {
            bare = entry.Name;
            break;
        }
    // A whole code point: a character outside the basic plane is two UTF-16
    // units, and half of it is no text at all.
    QString base;
    if (!bare.isEmpty())
        base =
            bare.left(bare.at(0).isHighSurrogate() && bare.size() > 1 && bare.at(1).isLowSurrogate() ? 2 : 1);
    auto taken = [this](const QString& alias) { return FAliasList.contains(alias, Qt::CaseInsensitive); };
    QString alias = base;
    for (int n = 2; alias.isEmpty() || taken(alias); ++n)
        alias = base + QString::number(n);
    FAliasList << alias;
    return alias;
}

QString TOQBEngine::GenerateSQL() {
    const QString text = GenerateQuerySql(Parts);
    FSQL = text.split(QStringLiteral("\r\n"));
    if (!FSQL.isEmpty() && FSQL.last().isEmpty()) FSQL.removeLast();
    return text;
}

// ---------------------------------------------------------------------------

TOQBEngineSqlite::TOQBEngineSqlite(QObject* parent)
    : TOQBEngine(parent), FResultQuery(std::make_unique<TASQLite3Query>()) {
    FResultQuery->SetReadOnly(true);
}

TOQBEngineSqlite::~TOQBEngineSqlite() = default;

TBkSqlite3DB* TOQBEngineSqlite::Database() const {
    return fDatabase;
}

void TOQBEngineSqlite::SetDatabase(TBkSqlite3DB* database) {
    if (fDatabase) disconnect(fDatabase, nullptr, this, nullptr);
    fDatabase = database;
    FResultQuery->Close();
    FResultQuery->SetConnection(database);
    if (database)
        connect(database, &QObject::destroyed, this, [this] {
            FResultQuery->Close();
            FResultQuery->SetConnection(nullptr);
        });
}

void TOQBEngineSqlite::SetDatabaseName(const QString& name) {
    TOQBEngine::SetDatabaseName(name);
    CloseResultQuery();
}

void TOQBEngineSqlite::SetQuerySQL(const QString& text) {
    FResultQuery->SetSQL(text);
}

void TOQBEngineSqlite::ClearQuerySQL() {
    // The query keeps the empty text and refuses it as "no query specified"
    // until it gets a new one.
    try {
        FResultQuery->SetSQL(QStringList());
    } catch (const ESQLiteError&) {
    }
}

void TOQBEngineSqlite::ReadFieldList(const QString& schema, const QString& tableName) {
    FieldList.clear();
    if (!fDatabase) return;
    QStringList names;
    fDatabase->GetFieldList(QualifiedObjectName(tableName, schema), names);
    FieldList << QStringLiteral("*") << names;
}

void TOQBEngineSqlite::InitTableList() {
    TableList.clear();
    if (!fDatabase) return;
    QStringList databases;
    fDatabase->GetDatabaseList(databases);
    for (const QString& database : databases) {
        // The tables, the engine's own included, and the views in one pass
        // over the schema, in its order: the list is looked up by name, never
        // shown, so nothing sorts it.
        const bool temp = TBkSqlite3DB::IsTempObj(database);
        const QString master = temp ? QStringLiteral("sqlite_temp_master")
                                    : DoubleQuoted(database) + QStringLiteral(".sqlite_master");
        QStringList names;
        fDatabase->GetDbNames(
            QStringLiteral("SELECT name FROM %1 WHERE type IN ('table','view')").arg(master), names);
        // The schema tables, which the schema does not list.
        if (!temp) names << QStringLiteral("sqlite_master");
        names << QStringLiteral("sqlite_temp_master");
        TableList.reserve(TableList.size() + names.size());
        for (const QString& name : std::as_const(names))
            TableList.push_back({database, name});
    }
}

TSQLite3CustomDataset* TOQBEngineSqlite::ResultQuery() const {
    return FResultQuery.get();
}

void TOQBEngineSqlite::OpenResultQuery() {
    FResultQuery->Open();
}

void TOQBEngineSqlite::CloseResultQuery() {
    FResultQuery->Close();
}

bool TOQBEngineSqlite::SupportsFullOuterJoin() const {
    return fDatabase && EngineVersionAtLeast(fDatabase->Version(), 3, 39);
}

bool EngineVersionAtLeast(const QString& version, int major, int minor) {
    const QVersionNumber number = QVersionNumber::fromString(version);
    return !number.isNull() && number >= QVersionNumber(major, minor);
}
