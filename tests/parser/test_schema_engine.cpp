// The models of the CREATE statements of real databases against what the
// engine reads from the same statements (the sqlite3 shell as the oracle):
// PRAGMA table_info, foreign_key_list, index_list and index_xinfo.
//
// Normalisations applied before comparing:
// - declared types: the model's type name with "(size)" or "(size,precision)"
//   appended when it has a size; blanks dropped and letters upper-cased on
//   both sides (the engine keeps the declaration's own spacing);
// - names: the model dequotes them, the engine reports them without quotes;
//   the parent table of a foreign key, which the model keeps as written, is
//   dequoted here;
// - a default written in parentheses: the engine reports it without them;
// - the key columns of a WITHOUT ROWID table are NOT NULL for the engine;
// - an index column without COLLATE is BINARY, the engine's default;
// - foreign keys are compared as sets, as the engine lists them newest first.
#include "parser/parserutils.h"
#include "support/testsupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <set>
#include <sstream>

using namespace schema;

namespace {

QJsonArray Query(const QString& db, const QString& sql) {
    int code = 0;
    const QString out = testsupport::RunSqlite3(db, QStringLiteral(".mode json\n") + sql + u';', &code);
    EXPECT_EQ(code, 0) << out.toStdString();
    return QJsonDocument::fromJson(out.toUtf8()).array();
}

QString Norm(QString text) {
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text.toUpper();
}

QString DeclaredType(const TColumnDef& c) {
    QString type = c.ColumnType();
    if (c.TypeSize() >= 0) {
        type += u'(' + QString::number(c.TypeSize());
        if (c.TypePrecision() >= 0) type += u',' + QString::number(c.TypePrecision());
        type += u')';
    }
    return Norm(type);
}

QString Action(TRefact action) {
    static const char* const names[] = {"NO ACTION", "RESTRICT", "SET NULL", "SET DEFAULT", "CASCADE"};
    return QString::fromLatin1(names[action]);
}

void CheckTable(const QString& db, const QString& name, const QString& sql) {
    SCOPED_TRACE(sql.toStdString());
    const auto table = ParseTableDef(sql);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->TableName(), name);

    // Primary-key positions: a column constraint or the table constraint's list.
    QStringList keyColumns;
    for (int i = 0; i < table->ColCount(); ++i)
        if (table->Column(i)->FindLastConstraint(ctPrimary)) keyColumns << table->Column(i)->ColumnName();
    if (const auto pk = table->FindConstraint(ctPrimary)) keyColumns = *pk->ColList();

    const QJsonArray columns = Query(db, QStringLiteral("PRAGMA table_info(\"%1\")").arg(name));
    ASSERT_EQ(columns.size(), table->ColCount());
    for (int i = 0; i < table->ColCount(); ++i) {
        const auto c = table->Column(i);
        const QJsonObject e = columns[i].toObject();
        EXPECT_EQ(c->ColumnName(), e[u"name"].toString());
        EXPECT_EQ(DeclaredType(*c), Norm(e[u"type"].toString())) << c->ColumnName().toStdString();
        const bool key = keyColumns.contains(c->ColumnName());
        EXPECT_EQ(c->FindLastConstraint(ctNotNull) != nullptr || (key && table->WithoutRowId()),
                  e[u"notnull"].toInt() == 1);
        const auto def = c->FindLastConstraint(ctDefault);
        QString value = def ? def->Value() : QString();
        if (value.startsWith(u'(') && value.endsWith(u')')) value = value.mid(1, value.size() - 2);
        EXPECT_EQ(value, e[u"dflt_value"].toString());
        EXPECT_EQ(keyColumns.indexOf(c->ColumnName()) + 1, e[u"pk"].toInt()) << c->ColumnName().toStdString();
    }

    std::multiset<QString> engineKeys, modelKeys;
    for (const auto& v : Query(db, QStringLiteral("PRAGMA foreign_key_list(\"%1\")").arg(name))) {
        const QJsonObject e = v.toObject();
        engineKeys.insert(QStringLiteral("%1 %2 %3 %4 %5 %6")
                              .arg(e[u"id"].toInt())
                              .arg(e[u"table"].toString(), e[u"from"].toString(), e[u"to"].toString(),
                                   e[u"on_update"].toString(), e[u"on_delete"].toString()));
    }
    // The engine numbers the keys from the last one written.
    for (int i = 0; i < table->ForeignKeyCount(); ++i) {
        const auto fk = table->ForeignKey(i);
        const int id = table->ForeignKeyCount() - 1 - i;
        for (int k = 0; k < fk->IdxList()->size(); ++k)
            modelKeys.insert(QStringLiteral("%1 %2 %3 %4 %5 %6")
                                 .arg(id)
                                 .arg(DequoteIdentifier(fk->Parent()),
                                      DequoteIdentifier(fk->IdxList()->at(k)),
                                      fk->ParentIdxList() ? fk->ParentIdxList()->at(k) : QString(),
                                      Action(fk->OnUpdate()), Action(fk->OnDelete())));
    }
    EXPECT_EQ(modelKeys, engineKeys);
}

void CheckIndex(const QString& db, const QString& name, const QString& tableName, const QString& sql) {
    SCOPED_TRACE(sql.toStdString());
    const auto index = ParseIndexDef(sql);
    ASSERT_TRUE(index);
    EXPECT_EQ(index->IndexName(), name);
    EXPECT_EQ(index->TableName().compare(tableName, Qt::CaseInsensitive), 0);
    for (const auto& v : Query(db, QStringLiteral("PRAGMA index_list(\"%1\")").arg(tableName))) {
        const QJsonObject e = v.toObject();
        if (e[u"name"].toString() != name) continue;
        EXPECT_EQ(index->IsUnique(), e[u"unique"].toInt() == 1);
        EXPECT_EQ(!index->Where().isEmpty(), e[u"partial"].toInt() == 1);
    }
    int key = 0;
    for (const auto& v : Query(db, QStringLiteral("PRAGMA index_xinfo(\"%1\")").arg(name))) {
        const QJsonObject e = v.toObject();
        if (e[u"key"].toInt() != 1) continue;
        ASSERT_LT(key, index->ColCount());
        const auto c = index->Column(key++);
        EXPECT_EQ(c->Column().compare(e[u"name"].toString(), Qt::CaseInsensitive), 0);
        EXPECT_EQ(c->Order() == soDesc, e[u"desc"].toInt() == 1);
        const QString collation = c->Collate().isEmpty() ? QStringLiteral("BINARY") : c->Collate();
        EXPECT_EQ(collation.compare(e[u"coll"].toString(), Qt::CaseInsensitive), 0);
    }
    EXPECT_EQ(key, index->ColCount());
}

// Every CREATE TABLE and CREATE INDEX of the database; returns how many
// statements of each kind were checked, so that an empty schema fails.
void CheckSchema(const QString& db) {
    int tables = 0, indexes = 0, virtuals = 0;
    for (const auto& v : Query(db, QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master "
                                                  "WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite_%'"))) {
        const QJsonObject e = v.toObject();
        const QString type = e[u"type"].toString(), sql = e[u"sql"].toString(), name = e[u"name"].toString();
        const auto kind = GetStatementKind(sql);
        if (type == QLatin1String("table") && sql.contains(QLatin1String("VIRTUAL"), Qt::CaseInsensitive)) {
            EXPECT_EQ(kind, sstCreateTable);
            const auto vtab = ParseVirtualDef(sql);
            ASSERT_TRUE(vtab) << sql.toStdString();
            EXPECT_EQ(vtab->VirtualName(), name);
            ++virtuals;
        } else if (type == QLatin1String("table")) {
            EXPECT_EQ(kind, sstCreateTable);
            CheckTable(db, name, sql);
            ++tables;
        } else if (type == QLatin1String("view")) {
            EXPECT_EQ(kind, sstCreateView);
            const auto view = ParseViewDef(sql);
            ASSERT_TRUE(view) << sql.toStdString();
            EXPECT_EQ(view->ViewName(), name);
        } else if (type == QLatin1String("trigger")) {
            EXPECT_EQ(kind, sstCreateTrigger);
            const auto trigger = ParseTriggerDef(sql);
            ASSERT_TRUE(trigger) << sql.toStdString();
            EXPECT_EQ(trigger->TriggerName(), name);
            EXPECT_EQ(trigger->TableViewName(), e[u"tbl_name"].toString());
        } else if (type == QLatin1String("index")) {
            EXPECT_EQ(kind, sstCreateIndex);
            CheckIndex(db, name, e[u"tbl_name"].toString(), sql);
            ++indexes;
        }
    }
    EXPECT_GT(tables, 0);
    EXPECT_GT(indexes, 0);
}

TEST(SchemaModels, AgreeWithTheEngineOnChinook) {
    QTemporaryDir dir;
    REQUIRE_FIXTURE(script, "Chinook_Sqlite.sql");
    const QString db = testsupport::BuildChinook(dir.path());
    ASSERT_FALSE(db.isEmpty());
    CheckSchema(db);
}

// Keys with every action, partial and collated indexes, odd types, virtual
// tables, a view with a CTE and triggers.
const char* const kFixture = R"sql(
CREATE TABLE parent (id INTEGER PRIMARY KEY AUTOINCREMENT, code TEXT UNIQUE, "two words" VARCHAR ( 20 , 2 ));
CREATE TABLE child (
  id INTEGER NOT NULL,
  p REFERENCES parent(id) ON DELETE CASCADE ON UPDATE SET NULL,
  q INT REFERENCES parent (code) ON DELETE SET DEFAULT ON UPDATE RESTRICT DEFERRABLE INITIALLY DEFERRED,
  r UNSIGNED BIG INT DEFAULT -1 REFERENCES parent ON INSERT CASCADE,
  s DECIMAL(10.5) DEFAULT 'x' COLLATE NOCASE,
  t NUMERIC(99999999999) DEFAULT (1 + 2) CHECK (t > 0),
  [u v] TEXT,
  CONSTRAINT pk PRIMARY KEY (id, [u v]),
  FOREIGN KEY (s, t) REFERENCES parent(code, "two words") ON DELETE NO ACTION ON UPDATE CASCADE,
  CONSTRAINT fk2 FOREIGN KEY ([u v]) REFERENCES [parent] ([id]) ON DELETE RESTRICT NOT DEFERRABLE
);
CREATE TABLE plain (a PRIMARY KEY, b) WITHOUT ROWID;
CREATE UNIQUE INDEX child_p ON child (p DESC, q COLLATE NOCASE ASC) WHERE p IS NOT NULL;
CREATE INDEX "child q" ON child ("u v", t);
CREATE VIRTUAL TABLE docs USING fts4(title, body, tokenize=porter);
CREATE VIRTUAL TABLE boxes USING rtree(id, minX, maxX);
CREATE VIEW recent (id, label) AS WITH r AS (SELECT id, code FROM parent WHERE id > 10) SELECT * FROM r
  UNION ALL SELECT id, code FROM parent WHERE id < 0;
CREATE TRIGGER child_touch AFTER UPDATE OF p, q ON child FOR EACH ROW WHEN new.p IS NOT NULL
BEGIN
  UPDATE parent SET code = CASE WHEN code IS NULL THEN 'x' ELSE code END WHERE id = new.p;
  DELETE FROM plain WHERE a = old.id;
END;
CREATE TRIGGER recent_insert INSTEAD OF INSERT ON recent BEGIN INSERT INTO parent (id, code) VALUES (new.id, new.label); END;
)sql";

TEST(SchemaModels, AgreeWithTheEngineOnKeysIndexesAndTypes) {
    QTemporaryDir dir;
    const QString db = dir.path() + QStringLiteral("/fixture.db");
    int code = 0;
    const QString out = testsupport::RunSqlite3(db, QString::fromUtf8(kFixture), &code);
    ASSERT_EQ(code, 0) << out.toStdString();
    ASSERT_TRUE(out.isEmpty()) << out.toStdString();
    CheckSchema(db);
}

// Every CREATE statement with IF NOT EXISTS added runs twice: the second run
// changes nothing.
TEST(AddIfNotExists, StatementsRunTwiceInTheShell) {
    QTemporaryDir dir;
    const QString source = dir.path() + QStringLiteral("/source.db");
    ASSERT_EQ(testsupport::RunSqlite3(source, QString::fromUtf8(kFixture)), QString());
    const QString objects =
        QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL AND "
                       "sql NOT LIKE 'CREATE VIRTUAL%' AND tbl_name NOT IN ('docs', 'boxes') "
                       "AND tbl_name NOT LIKE 'docs%' AND tbl_name NOT LIKE 'boxes%' "
                       "AND name NOT LIKE 'sqlite_%' ORDER BY rowid");
    QString script;
    for (const auto& v : Query(source, objects)) {
        QString sql = v.toObject()[u"sql"].toString();
        ASSERT_TRUE(AddIfNotExists(sql)) << sql.toStdString();
        EXPECT_TRUE(sql.contains(QLatin1String(" IF NOT EXISTS "))) << sql.toStdString();
        script += sql + QStringLiteral(";\n");
    }
    ASSERT_FALSE(script.isEmpty());
    const QString target = dir.path() + QStringLiteral("/target.db");
    int code = 0;
    EXPECT_EQ(testsupport::RunSqlite3(target, script + script, &code), QString());
    EXPECT_EQ(code, 0);
    const QString names = QStringLiteral(".mode list\nSELECT type, name FROM (%1)").arg(objects);
    EXPECT_EQ(testsupport::RunSqlite3(target, names), testsupport::RunSqlite3(source, names));
}

} // namespace

namespace {

// The split of the Chinook dump against the engine's own statement ends: lines
// are gathered until sqlite3_complete (the engine loaded with dlopen) says a
// statement is complete; the text up to its semicolon is one statement.
TEST(SplitSqlScript, ChinookDumpAtTheEnginesStatementEnds) {
    REQUIRE_FIXTURE(path, "Chinook_Sqlite_dump.sql");
    void* engine = dlopen("libsqlcipher.so.0", RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(engine);
    const auto complete = reinterpret_cast<int (*)(const char*)>(dlsym(engine, "sqlite3_complete"));
    ASSERT_TRUE(complete);
    const std::string dump = testsupport::ReadFile(path);
    QStringList expected;
    std::string statement, line;
    std::istringstream in(dump);
    while (std::getline(in, line)) {
        statement += line + "\n";
        if (!complete(statement.c_str())) continue;
        QString text = QString::fromUtf8(statement).trimmed();
        text.chop(1); // the semicolon
        expected << text.trimmed();
        statement.clear();
    }
    dlclose(engine);

    int col = 0, row = 0;
    QString hint;
    TStringListRef list;
    ASSERT_TRUE(SplitSqlScript(QString::fromUtf8(dump), col, row, hint, list))
        << row << ":" << col << " " << hint.toStdString();
    ASSERT_EQ(list->size(), expected.size());
    EXPECT_GT(list->size(), 15000);
    for (qsizetype i = 0; i < list->size(); ++i) {
        const QString& text = list->at(i);
        ASSERT_EQ(text, expected.at(i)) << i;
        TSQliteSqlType kind = sstUnknown;
        if (text.startsWith(QLatin1String("CREATE TABLE"))) kind = sstCreateTable;
        if (text.startsWith(QLatin1String("INSERT"))) kind = sstInsert;
        EXPECT_TRUE(kind == sstUnknown || GetStatementKind(text) == kind) << i;
    }
}

} // namespace
