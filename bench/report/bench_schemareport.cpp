// The schema report of a generated schema of 170 tables (13 columns, two
// indexes, a foreign key, CHECK and UNIQUE each, views and triggers): the
// eleven tables filled, merged into the template and written, beside the
// sqlcipher shell running the same PRAGMA queries in one process. Prints the
// ratio of the two wall times (goal: at most 10).
#include "components/bksqlite3db.h"
#include "db/schemareport.h"
#include "reportschema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "support/goal.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

constexpr int kTables = 170;
// Best times in milliseconds, at the largest double until a first pass lowers them.
double gReportMs = std::numeric_limits<double>::max();
double gShellMs = std::numeric_limits<double>::max();

// Made at first use and kept until the program ends, so the database and the report share one
// folder that is then removed.
QTemporaryDir& Folder() {
    static QTemporaryDir dir;
    return dir;
}

const QString& SchemaDatabase() {
    // The schema is built once, at the first call. The connection that writes it is local to the
    // lambda and gone before any caller gets the path.
    static const QString path = [] {
        const QString file = Folder().path() + QStringLiteral("/schema.db");
        TASQLite3DB db;
        db.SetDatabase(file);
        db.SetConnected(true);
        db.SQLite3_ExecSQL(GeneratedSchema(kTables));
        return file;
    }();
    return path;
}

void BM_SchemaReport(benchmark::State& state) {
    TBkSqlite3DB db;
    db.SetDatabase(SchemaDatabase());
    db.SetConnected(true);
    const QString out = Folder().path() + QStringLiteral("/report.rtf");
    for (auto _ : state) {
        // Covers filling, merging and writing, but not opening the database, which is done before
        // the loop. Each pass starts with an empty report and writes over the same file.
        QElapsedTimer timer;
        timer.start();
        TSchemaReportData report;
        report.Fill(db);
        WriteSchemaReport(QStringLiteral(REPORT_TEMPLATE), out, report.MergeData(QStringLiteral("schema")));
        gReportMs = std::min(gReportMs, timer.nsecsElapsed() / 1e6);
    }
}
BENCHMARK(BM_SchemaReport)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_ShellPragmas(benchmark::State& state) {
    QString script =
        QStringLiteral("PRAGMA auto_vacuum; PRAGMA default_cache_size; PRAGMA page_size; PRAGMA synchronous;"
                       "PRAGMA encoding; PRAGMA page_count; PRAGMA freelist_count; PRAGMA schema_version; "
                       "PRAGMA user_version;\n"
                       "SELECT name, sql FROM sqlite_master ORDER BY name;\n");
    for (int i = 0; i < kTables; ++i) {
        const QString t = TableName(i);
        script += QStringLiteral(
                      "PRAGMA table_info(%1); PRAGMA index_xinfo(ix_%1_a); PRAGMA index_xinfo(ix_%1_b);\n")
                      .arg(t);
        if (i % 10 == 0) script += QStringLiteral("PRAGMA table_info(v_%1);\n").arg(t);
    }
    const QByteArray input = script.toUtf8();
    for (auto _ : state) {
        QProcess shell;
        QElapsedTimer timer;
        // Unlike the report's time, this one includes starting the process and opening the
        // database.
        timer.start();
        shell.start(QStringLiteral("sqlcipher"), {QStringLiteral("-batch"), SchemaDatabase()});
        shell.write(input);
        // End of input makes the shell exit once the script is done; the wait below has no time
        // limit and depends on it.
        shell.closeWriteChannel();
        shell.waitForFinished(-1);
        gShellMs = std::min(gShellMs, timer.nsecsElapsed() / 1e6);
        if (shell.exitCode() != 0) state.SkipWithError("the shell failed");
    }
}
BENCHMARK(BM_ShellPragmas)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The test for zero keeps the division defined. A report of 500 ms beside a shell of 100 ms
    // reads 5.00x (goal: at most 10x).
    std::printf("%d tables: report %.1f ms, shell %.1f ms, ratio %s\n", kTables, gReportMs, gShellMs,
                benchsupport::AtMost(gShellMs > 0 ? gReportMs / gShellMs : 0.0, 10).c_str());
    benchmark::Shutdown();
    return 0;
}
