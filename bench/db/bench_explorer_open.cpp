// Opening a database with thousands of tables through its database node, as
// the explorer does (every folder, every table's columns and key columns),
// beside the sqlcipher shell reading sqlite_master and the table_info PRAGMA
// of every table in one process. Prints the ratio of the two wall times and
// how the open grows from 1,000 to 10,000 tables, next to the growth of the
// engine's own share: a bare connection of this process that loads the
// schema and steps the table_info PRAGMA of every table in one transaction.
// The open cannot grow more slowly than that share.
#include "components/bksqlite3db.h"
#include "components/sqliteengine.h"
#include "db/dbnode.h"
#include "db/foldernodes.h"
#include "db/nodetree.h"
#include "lib/configuration.h"
#include "lib/messages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "support/goal.h"

#include <cstdio>
#include <map>
#include <vector>

namespace {

std::map<int, double> gOpenMs;
std::map<int, double> gShellMs;
std::map<int, double> gEngineMs;

void KeepLeast(std::map<int, double>& times, int tables, double ms) {
    const auto found = times.find(tables);
    if (found == times.end() || ms < found->second) times[tables] = ms;
}

// Says nothing and answers every question with No.
class TQuietSink : public IMessageSink {
public:
    void Error(const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    void Information(const QString&) override {}
    bool WarningYesNo(const QString&, TDefaultAnswer) override { return false; }
};

QTemporaryDir& Folder() {
    static QTemporaryDir dir;
    return dir;
}

// A database of the given number of tables (three columns, every second one
// with an index), ten views and ten triggers; built once per size. The
// Tables folder lists them and the two schema tables.
QString SchemaDatabase(int tables) {
    static std::map<int, QString> built;
    auto found = built.find(tables);
    if (found != built.end()) return found->second;
    const QString file = Folder().path() + QStringLiteral("/schema%1.db").arg(tables);
    TASQLite3DB db;
    db.SetDatabase(file);
    db.SetConnected(true);
    QString sql = QStringLiteral("BEGIN;");
    for (int i = 0; i < tables; ++i) {
        sql += QStringLiteral("CREATE TABLE t%1(id INTEGER PRIMARY KEY, name TEXT, value REAL);").arg(i);
        if (i % 2 == 0) sql += QStringLiteral("CREATE INDEX i%1 ON t%1(name);").arg(i);
    }
    for (int i = 0; i < 10; ++i) {
        sql += QStringLiteral("CREATE VIEW v%1 AS SELECT id, name FROM t%1;").arg(i);
        sql += QStringLiteral("CREATE TRIGGER r%1 AFTER INSERT ON t%1 BEGIN SELECT 1; END;").arg(i);
    }
    sql += QStringLiteral("COMMIT;");
    db.SQLite3_ExecSQL(sql);
    db.Close();
    built[tables] = file;
    return file;
}

void BM_OpenThroughDatabaseNode(benchmark::State& state) {
    const int tables = int(state.range(0));
    const QString file = SchemaDatabase(tables);
    TQuietSink sink;
    IMessageSink* old = SetMessageSink(&sink);
    TDBItem* item = Configuration()->Databases()->Add();
    item->SetDatabaseName(file);
    item->SetDbAlias(QStringLiteral("schema"));
    for (auto _ : state) {
        TNodeTree tree;
        auto owned = std::make_unique<TDBNode>();
        TDBNode* node = owned.get();
        node->SetDatabaseName(file);
        node->SetDBAlias(QStringLiteral("schema"));
        AddNodeToTree(&tree, std::move(owned), nullptr);
        QElapsedTimer timer;
        timer.start();
        node->OpenDb();
        KeepLeast(gOpenMs, tables, timer.nsecsElapsed() / 1e6);
        if (!node->TablesNode() || node->TablesNode()->Node()->ChildCount() != tables + 2)
            state.SkipWithError("the tree does not hold every table");
    }
    Configuration()->Databases()->Delete(Configuration()->Databases()->Count() - 1);
    SetMessageSink(old);
}
BENCHMARK(BM_OpenThroughDatabaseNode)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

void BM_ShellTableInfo(benchmark::State& state) {
    const int tables = int(state.range(0));
    const QString file = SchemaDatabase(tables);
    QString script = QStringLiteral("SELECT name FROM sqlite_master;\n");
    for (int i = 0; i < tables; ++i)
        script += QStringLiteral("PRAGMA table_info(t%1);\n").arg(i);
    const QByteArray input = script.toUtf8();
    for (auto _ : state) {
        QProcess shell;
        QElapsedTimer timer;
        timer.start();
        shell.start(QStringLiteral("sqlcipher"), {QStringLiteral("-batch"), file});
        shell.write(input);
        shell.closeWriteChannel();
        shell.waitForFinished(-1);
        KeepLeast(gShellMs, tables, timer.nsecsElapsed() / 1e6);
        if (shell.exitCode() != 0) state.SkipWithError("the shell failed");
    }
}
BENCHMARK(BM_ShellTableInfo)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// Steps every row of the statement; the number of rows.
int StepAll(const TSqliteEngine& engine, sqlite3* handle, const QByteArray& sql) {
    sqlite3_stmt* statement = nullptr;
    int rows = 0;
    if (engine.sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), &statement, nullptr) == SQLITE_OK)
        while (engine.sqlite3_step(statement) == SQLITE_ROW)
            ++rows;
    engine.sqlite3_finalize(statement);
    return rows;
}

void BM_EngineTableInfo(benchmark::State& state) {
    const int tables = int(state.range(0));
    const QString file = SchemaDatabase(tables);
    for (auto _ : state) {
        TASQLite3DB db;
        db.SetDatabase(file);
        QElapsedTimer timer;
        timer.start();
        db.SetConnected(true);
        const TSqliteEngine& engine = *SqliteEngine();
        sqlite3* handle = db.DBHandle();
        StepAll(engine, handle, "BEGIN");
        std::vector<QByteArray> names;
        sqlite3_stmt* statement = nullptr;
        engine.sqlite3_prepare_v2(handle, "SELECT name FROM sqlite_master WHERE type='table'", -1, &statement,
                                  nullptr);
        while (engine.sqlite3_step(statement) == SQLITE_ROW)
            names.emplace_back(reinterpret_cast<const char*>(engine.sqlite3_column_text(statement, 0)));
        engine.sqlite3_finalize(statement);
        int columns = 0;
        for (const QByteArray& name : names)
            columns += StepAll(engine, handle, "PRAGMA table_info(\"" + name + "\")");
        StepAll(engine, handle, "COMMIT");
        KeepLeast(gEngineMs, tables, timer.nsecsElapsed() / 1e6);
        if (columns != 3 * tables) state.SkipWithError("the engine did not list every column");
    }
}
BENCHMARK(BM_EngineTableInfo)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    qputenv("XDG_CONFIG_HOME", Folder().path().toUtf8());
    TConfigurationScope configuration;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (const auto& [tables, ms] : gOpenMs) {
        const double shell = gShellMs.count(tables) ? gShellMs[tables] : 0;
        std::printf("%d tables: open %.1f ms, shell %.1f ms, ratio %s\n", tables, ms, shell,
                    benchsupport::AtMost(shell > 0 ? ms / shell : 0.0, 3).c_str());
    }
    if (gOpenMs.count(1000) && gOpenMs.count(10000))
        std::printf("growth from 1,000 to 10,000 tables: %s\n",
                    benchsupport::AtMost(gOpenMs[10000] / gOpenMs[1000], 12, "x", 1).c_str());
    for (const auto& [tables, ms] : gEngineMs)
        std::printf("%d tables: the engine's schema load and table_info alone %.1f ms\n", tables, ms);
    if (gEngineMs.count(1000) && gEngineMs.count(10000))
        std::printf("growth of the engine's share from 1,000 to 10,000 tables: %.1fx\n",
                    gEngineMs[10000] / gEngineMs[1000]);
    benchmark::Shutdown();
    return 0;
}
