// The schema operations and object lists of TBkSqlite3DB: drop, rename,
// empty, analyze, reindex, vacuum, attach and detach; extensions and ICU
// collations; the lists of databases, tables, views, triggers, indexes and
// collations that the explorer builds its branches from.
//
// Two kinds of name arrive here. An object reference is already valid SQL,
// built by the caller (the explorer writes MAIN.[orders]), and is inserted
// unchanged. A plain name (schema, stored object name, alias) is written in
// double quotes with inner double quotes doubled; values (paths, locales,
// names compared with stored names) are string literals.
//
// An object reference is checked before it is used: it must be one name, or
// a schema name, a dot and a name, each bare or quoted, so that nothing but
// a name can reach the statement through it.
//
// Names are compared with only the ASCII letters folded: the engine itself
// treats "É" and "é" as different names, so a case-insensitive compare that
// knew Unicode would find objects the engine says do not exist.
#include "components/bksqlite3db.h"

#include "components/esqliteerror.h"
#include "components/sqlitemonitor.h"
#include "lib/gettext.h"

#include <QFileInfo>

#include <unicode/ucol.h>

namespace {

QChar AsciiUpper(QChar c) {
    return c >= u'a' && c <= u'z' ? QChar(c.unicode() - 32) : c;
}

QChar AsciiLower(QChar c) {
    return c >= u'A' && c <= u'Z' ? QChar(c.unicode() + 32) : c;
}

QString AsciiUpper(QString text) {
    for (QChar& c : text)
        c = AsciiUpper(c);
    return text;
}

QString AsciiLower(QString text) {
    for (QChar& c : text)
        c = AsciiLower(c);
    return text;
}

bool SameTextAscii(const QString& a, const QString& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

qsizetype IndexOfAscii(const QStringList& list, const QString& name) {
    for (qsizetype i = 0; i < list.size(); ++i)
        if (SameTextAscii(list[i], name)) return i;
    return -1;
}

// A character the engine takes inside a bare name: ASCII letters, digits,
// "_", "$" and every character beyond ASCII.
bool IsNameChar(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
           c == u'$' || c.unicode() >= 0x80;
}

// Moves i past one name at i (bare, or in [], "" or `` with the closing
// quote doubled inside); false when there is none.
bool SkipName(const QString& text, qsizetype& i) {
    const qsizetype n = text.size();
    if (i >= n) return false;
    const QChar open = text[i];
    if (open == u'[' || open == u'"' || open == u'`') {
        const QChar close = open == u'[' ? QChar(u']') : open;
        for (qsizetype j = i + 1; j < n; ++j) {
            if (text[j] != close) continue;
            if (close != u']' && j + 1 < n && text[j + 1] == close) {
                ++j;
                continue;
            }
            if (j == i + 1) return false; // an empty name
            i = j + 1;
            return true;
        }
        return false;
    }
    if (!IsNameChar(open) || (open >= u'0' && open <= u'9')) return false;
    while (i < n && IsNameChar(text[i]))
        ++i;
    return true;
}

void SkipBlanks(const QString& text, qsizetype& i) {
    while (i < text.size() && text[i].isSpace())
        ++i;
}

// The reference when it is one, else ESQLiteError.
const QString& CheckedReference(const QString& reference) {
    if (!TBkSqlite3DB::IsObjectReference(reference))
        throw ESQLiteError(Tr("%1 is not the name of an object.").arg(reference), -1);
    return reference;
}

// The schema table of the main database (no name), of the temp schema or of
// an attached database.
QString MasterTable(const QString& databaseName) {
    if (TBkSqlite3DB::IsTempObj(databaseName)) return QStringLiteral("sqlite_temp_master");
    if (!databaseName.isEmpty()) return DoubleQuoted(databaseName) + QStringLiteral(".sqlite_master");
    return QStringLiteral("sqlite_master");
}

// "pragma name" or "pragma "schema".name".
QString SchemaPragma(const char* pragma, const QString& databaseName) {
    if (databaseName.isEmpty()) return QStringLiteral("pragma %1").arg(QLatin1String(pragma));
    return QStringLiteral("pragma %1.%2").arg(DoubleQuoted(databaseName), QLatin1String(pragma));
}

// The engine's compare routine of a collation registered by NewCollation: the
// texts arrive in UTF-16, as the collation was registered.
int IcuCompare(void* collator, int leftBytes, const void* left, int rightBytes, const void* right) {
    const UCollationResult result =
        ucol_strcoll(static_cast<UCollator*>(collator), static_cast<const UChar*>(left), leftBytes / 2,
                     static_cast<const UChar*>(right), rightBytes / 2);
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Schema statements
// ---------------------------------------------------------------------------

void TBkSqlite3DB::DropTable(const QString& table) {
    SQLite3_ExecSQL(QStringLiteral("DROP TABLE %1").arg(CheckedReference(table)));
}

void TBkSqlite3DB::DropView(const QString& view) {
    SQLite3_ExecSQL(QStringLiteral("DROP View %1").arg(CheckedReference(view)));
}

void TBkSqlite3DB::DropTrigger(const QString& trigger) {
    SQLite3_ExecSQL(QStringLiteral("DROP Trigger %1").arg(CheckedReference(trigger)));
}

void TBkSqlite3DB::DropIndex(const QString& index) {
    SQLite3_ExecSQL(QStringLiteral("DROP Index %1").arg(CheckedReference(index)));
}

void TBkSqlite3DB::EmptyTable(const QString& table) {
    SQLite3_ExecSQL(QStringLiteral("Delete from %1").arg(CheckedReference(table)));
}

void TBkSqlite3DB::AnalyzeTable(const QString& table) {
    SQLite3_ExecSQL(QStringLiteral("ANALYZE %1").arg(CheckedReference(table)));
}

void TBkSqlite3DB::AnalyzeDb() {
    SQLite3_ExecSQL(QStringLiteral("ANALYZE"));
}

void TBkSqlite3DB::ReIndex(const QString& indexName) {
    SQLite3_ExecSQL(QStringLiteral("Reindex %1").arg(CheckedReference(indexName)));
}

void TBkSqlite3DB::ReindexDb() {
    SQLite3_ExecSQL(QStringLiteral("Reindex"));
}

void TBkSqlite3DB::Vacuum() {
    SQLite3_ExecSQL(QStringLiteral("VACUUM"));
}

// The engine rewrites the REFERENCES clauses of the child tables only while
// foreign keys are on; with them off the children would keep naming the old
// table. The setting can change only outside a transaction, so there the
// rename switches it on for the statement and back off afterwards.
void TBkSqlite3DB::RenameTable(const QString& oldName, const QString& newName) {
    const QString sql =
        QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(CheckedReference(oldName), DoubleQuoted(newName));
    const bool switchForeignKeys = Connected() && AutoCommit() != 0 && !ForeignKey();
    if (!switchForeignKeys) {
        SQLite3_ExecSQL(sql);
        return;
    }
    SetForeignKey(true);
    try {
        SQLite3_ExecSQL(sql);
    } catch (...) {
        try {
            SetForeignKey(false);
        } catch (...) {
            // The rename's own error is the one to report.
        }
        throw;
    }
    SetForeignKey(false);
}

void TBkSqlite3DB::AttachDb(const QString& fileName, const QString& alias) {
    SQLite3_ExecSQL(QStringLiteral("ATTACH DATABASE %1 AS %2").arg(QuotedStr(fileName), DoubleQuoted(alias)));
}

void TBkSqlite3DB::DetachDb(const QString& alias) {
    SQLite3_ExecSQL(QStringLiteral("DETACH DATABASE %1").arg(DoubleQuoted(alias)));
}

void TBkSqlite3DB::LoadExtension(const QString& extension) {
    if (!QFileInfo(extension).isFile()) return;
    try {
        if (!EnsureConnected()) return;
        // The C interface, not the SQL function: load_extension() stays
        // unavailable to the SQL of opened files.
        const QByteArray path = extension.toUtf8();
        char* error = nullptr;
        {
            TRunScope running(*this);
            Engine().sqlite3_load_extension(DBHandle(), path.constData(), nullptr, &error);
        }
        if (error) Engine().sqlite3_free(error);
    } catch (const std::exception&) {
    }
}

bool TBkSqlite3DB::NewCollation(const QString& locale, const QString& collation) {
    try {
        CheckIdle();
        if (!EnsureConnected()) return false;
        // Collators of a closed connection's handle are no longer called.
        if (fCollatorHandle != DBHandle()) {
            fCollators.clear();
            fCollatorHandle = DBHandle();
        }
        UErrorCode status = U_ZERO_ERROR;
        UCollator* collator = ucol_open(locale.toUtf8().constData(), &status);
        if (U_FAILURE(status) || !collator) return false;
        std::shared_ptr<void> holder(collator, [](void* c) { ucol_close(static_cast<UCollator*>(c)); });
        const QByteArray name = collation.toUtf8();
        const int rc = Engine().sqlite3_create_collation(DBHandle(), name.constData(), SQLITE_UTF16, collator,
                                                         &IcuCompare);
        if (rc != SQLITE_OK) return false;
        fCollators.push_back(std::move(holder));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// ---------------------------------------------------------------------------
// Object lists
// ---------------------------------------------------------------------------

void TBkSqlite3DB::GetDbNames(const QString& sql, QStringList& nameList, int /*rowSize*/, int rowIndex,
                              TSQLiteCharCase charCase) {
    CheckIdle();
    if (!EnsureConnected()) return;
    TResultTable table;
    const bool ok = GetTable(sql, table);
    nameList.clear();
    if (!ok || rowIndex < 0 || rowIndex >= table.columns) return;
    for (int r = 0; r < table.rows; ++r) {
        const QString& name = table.Cell(r, rowIndex);
        nameList.append(charCase == scUpper   ? AsciiUpper(name)
                        : charCase == scLower ? AsciiLower(name)
                                              : name);
    }
}

void TBkSqlite3DB::GetDbNames(const QString& sql, QStringList& nameList) {
    CheckIdle();
    if (!EnsureConnected()) return;
    TResultTable table;
    if (!GetTable(sql, table) || table.columns < 1) return;
    for (int r = 0; r < table.rows; ++r)
        nameList.append(table.Cell(r, 0));
}

void TBkSqlite3DB::GetDatabaseList(QStringList& list, bool excludeMain) {
    GetDbNames(QStringLiteral("pragma database_list"), list, 3, 1, scNone);
    if (excludeMain && !list.isEmpty()) list.removeFirst();
}

QString TBkSqlite3DB::GetAttachedDbFile(const QString& dbAlias) {
    QStringList names, files;
    GetDatabaseList(names);
    GetDbNames(QStringLiteral("pragma database_list"), files, 3, 2, scNone);
    const qsizetype index = IndexOfAscii(names, dbAlias);
    return index >= 0 && index < files.size() ? files[index] : QString();
}

bool TBkSqlite3DB::ExistsDb(const QString& db) {
    QStringList names;
    GetDatabaseList(names);
    return IndexOfAscii(names, db) >= 0;
}

void TBkSqlite3DB::GetCollations(QStringList& list, const QString& databaseName) {
    GetDbNames(SchemaPragma("collation_list", databaseName), list, 2, 1, scUpper);
}

void TBkSqlite3DB::GetFunctions(QStringList& list, const QString& databaseName) {
    GetDbNames(SchemaPragma("function_list", databaseName), list, 2, 0, scLower);
}

void TBkSqlite3DB::GetModules(QStringList& list, const QString& databaseName) {
    GetDbNames(SchemaPragma("module_list", databaseName), list, 1, 0, scLower);
    if (!list.isEmpty()) return;
    // An engine without the PRAGMA: the modules built into it, by its compile options.
    struct TBuiltIn {
        const char* option;
        std::initializer_list<const char*> modules;
    };
    const TBuiltIn builtIns[] = {{"ENABLE_FTS3", {"fts3", "fts4"}},
                                 {"ENABLE_FTS5", {"fts5"}},
                                 {"ENABLE_RTREE", {"rtree"}},
                                 {"ENABLE_DBSTAT_VTAB", {"dbstat"}}};
    for (const TBuiltIn& b : builtIns) {
        QString used;
        try {
            used = GetStrResult(
                QStringLiteral("select sqlite_compileoption_used('%1')").arg(QLatin1String(b.option)));
        } catch (const std::exception&) {
            continue;
        }
        if (used == QLatin1String("1"))
            for (const char* module : b.modules)
                list.append(QLatin1String(module));
    }
}

void TBkSqlite3DB::GetViewNames(QStringList& list, const QString& databaseName) {
    GetDbNames(QStringLiteral("SELECT name FROM %1 WHERE type=\"view\" ").arg(MasterTable(databaseName)),
               list);
}

void TBkSqlite3DB::GetTriggerNames(QStringList& list, const QString& databaseName) {
    GetDbNames(QStringLiteral("SELECT name FROM %1 WHERE type=\"trigger\"").arg(MasterTable(databaseName)),
               list);
}

void TBkSqlite3DB::GetAllTables(QStringList& list, bool systemTables, const QString& databaseName) {
    GetTableNames(list, systemTables, databaseName);
}

void TBkSqlite3DB::GetAllIndexes(QStringList& list, bool systemIndices, const QString& databaseName) {
    const QString sql = systemIndices
                            ? QStringLiteral("SELECT name FROM %1 WHERE type=\"index\"")
                            : QStringLiteral("SELECT name FROM %1 WHERE type=\"index\" and sql<>\"\"");
    GetDbNames(sql.arg(MasterTable(databaseName)), list);
}

void TBkSqlite3DB::GetAllDbObjects(QStringList& list, const QString& type, bool includeSystemObj,
                                   const QString& alias) {
    QStringList databases;
    GetDatabaseList(databases);
    list.clear();
    QStringList scratch;
    for (const QString& database : databases) {
        if (!alias.isEmpty() && !SameTextAscii(database, alias)) continue;
        if (SameTextAscii(type, QStringLiteral("table")))
            GetAllTables(scratch, includeSystemObj, database);
        else if (SameTextAscii(type, QStringLiteral("view")))
            GetViewNames(scratch, database);
        else if (SameTextAscii(type, QStringLiteral("trigger")))
            GetTriggerNames(scratch, database);
        else if (SameTextAscii(type, QStringLiteral("index")))
            GetAllIndexes(scratch, includeSystemObj, database);
        for (const QString& name : std::as_const(scratch))
            if (IndexOfAscii(list, name) < 0) list.append(name);
    }
}

QString TBkSqlite3DB::GetSQL(const QString& dbObjName, const QString& dbType, const QString& databaseName) {
    CheckIdle();
    if (!EnsureConnected()) return QString();
    const QString master = MasterTable(databaseName);
    const QString sql =
        dbType.trimmed().isEmpty()
            ? QStringLiteral("SELECT sql FROM %1 WHERE name=%2").arg(master, QuotedStr(dbObjName))
            : QStringLiteral("SELECT sql FROM %1 WHERE type=%2 AND name=%3")
                  .arg(master, QuotedStr(dbType), QuotedStr(dbObjName));
    TResultTable table;
    if (!GetTable(sql, table) || table.rows < 1 || table.columns < 1) return QString();
    return table.Cell(0, 0);
}

bool TBkSqlite3DB::GetInformationOfSysIndex(const QString& indexName, QString& tableName,
                                            QStringList& columns, const QString& databaseName) {
    CheckIdle();
    if (!EnsureConnected()) return false;
    TResultTable table;
    tableName.clear();
    if (GetTable(QStringLiteral("SELECT tbl_name FROM %1 WHERE type='index' AND name=%2")
                     .arg(MasterTable(databaseName), QuotedStr(indexName)),
                 table) &&
        table.rows > 0 && table.columns > 0)
        tableName = table.Cell(0, 0);
    GetIndexFieldNames(indexName, columns);
    return !tableName.trimmed().isEmpty();
}

// ---------------------------------------------------------------------------
// Tests on names
// ---------------------------------------------------------------------------

bool TBkSqlite3DB::IsSysTable(const QString& tableName) const {
    return fSysTables.contains(AsciiUpper(tableName));
}

bool TBkSqlite3DB::IsTempObj(const QString& databaseName) {
    return SameTextAscii(databaseName, QStringLiteral("Temp"));
}

bool TBkSqlite3DB::IsVirtualTable(const QString& tableName, const QString& databaseName) {
    QStringList tables;
    GetVirtualTables(tables, databaseName);
    return IndexOfAscii(tables, tableName) >= 0;
}

bool TBkSqlite3DB::IsSysIndex(const QString& indexName, const QString& databaseName) {
    return GetSQL(indexName, QStringLiteral("index"), databaseName).trimmed().isEmpty();
}

bool TBkSqlite3DB::Exists(const QString& obj) {
    // The engine's lower() folds ASCII letters only, like AsciiLower.
    return GetIntResult(QStringLiteral("SELECT Count(name) FROM sqlite_master WHERE lower(name)=%1")
                            .arg(QuotedStr(AsciiLower(obj)))) == 1;
}

bool TBkSqlite3DB::IsObjectReference(const QString& reference) {
    qsizetype i = 0;
    SkipBlanks(reference, i);
    if (!SkipName(reference, i)) return false;
    SkipBlanks(reference, i);
    if (i < reference.size() && reference[i] == u'.') {
        ++i;
        SkipBlanks(reference, i);
        if (!SkipName(reference, i)) return false;
        SkipBlanks(reference, i);
    }
    return i == reference.size();
}

bool TBkSqlite3DB::ExistsTableView(const QString& table) {
    if (!IsObjectReference(table)) return false;
    return GetStrResult(QStringLiteral("SELECT Count(*) FROM %1 where 1=0").arg(AsciiLower(table))) ==
           QLatin1String("0");
}
