// Saving an unchanged 1,000,000-row table through the table designer's
// rebuild (copy into a temporary table, drop, rename, indexes, counter),
// beside the sqlcipher shell running the statements the save logged on a
// fresh copy of the same file. Prints the ratio of the best wall times; the
// goal is at most 1.2.
#include "components/bksqlite3db.h"
#include "db/tabledesign.h"
#include "db/tablerebuild.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "support/goal.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

constexpr int kRows = 1000000;
double gOwnMs = std::numeric_limits<double>::max();
double gShellMs = std::numeric_limits<double>::max();
// Carries the statements from BM_SaveTableDesign to BM_ShellRunsTheSameStatements, so the save has
// to run first; the order of the BENCHMARK lines sees to that.
QString gScript; // the statements of the last save

QTemporaryDir& Folder() {
    static QTemporaryDir dir;
    return dir;
}

// The source database, built once.
const QString& SourcePath() {
    static const QString path = [] {
        const QString file = Folder().path() + QStringLiteral("/source.db");
        TBkSqlite3DB db;
        db.SetDatabase(file);
        db.SetConnected(true);
        // The index exists before the rows, so the INSERT maintains it as it goes. The trailing
        // BEGIN is closed by the COMMIT of the next batch.
        db.SQLite3_ExecSQL(QStringLiteral("CREATE TABLE big(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT "
                                          "NOT NULL, qty INTEGER, price REAL);"
                                          "CREATE INDEX big_name ON big(name); BEGIN;"));
        // 7919 shares no factor with 1,000,000, so every name is different while the order is
        // scattered: i = 1 gives 'name 7919', i = 127 gives 'name 5713'. Both %1 marks receive
        // kRows; the space in "% 97" keeps arg() from taking it for a placeholder.
        db.SQLite3_ExecSQL(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                           "i < %1) INSERT INTO big SELECT i, 'name ' || (i * 7919 % %1), i % 97, "
                           "i / 100.0 FROM n; COMMIT;")
                .arg(kRows));
        return file;
    }();
    return path;
}

// Gives each pass an untouched copy, since a save rewrites the table. The old file is removed
// first because QFile::copy does not overwrite.
QString FreshCopy(int run) {
    const QString copy = Folder().path() + QStringLiteral("/copy%1.db").arg(run);
    QFile::remove(copy);
    QFile::copy(SourcePath(), copy);
    return copy;
}

void BM_SaveTableDesign(benchmark::State& state) {
    int run = 0;
    for (auto _ : state) {
        // Copying the file and opening it are preparation, kept out of the benchmark's time; the
        // separate timer starts after them too.
        state.PauseTiming();
        const QString copy = FreshCopy(run++);
        TBkSqlite3DB db;
        db.SetDatabase(copy);
        db.SetConnected(true);
        QString script;
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        // Reading the design back from the stored CREATE statement is part of the measured save.
        // The design is passed on unchanged.
        TTableDesign design =
            LoadTableDesign(db.GetSQL(QStringLiteral("big"), QStringLiteral("table")), db, {});
        QString message;
        const bool ok = SaveTableDesign(
            db, design,
            [&script](const QString& sql, int, std::int64_t, const QString&) {
                // Ends each logged statement with exactly one semicolon and a line break, adding
                // the semicolon where it is missing, so that the shell can tell the statements
                // apart.
                script += sql + (sql.endsWith(u';') ? QStringLiteral("\n") : QStringLiteral(";\n"));
            },
            message);
        gOwnMs = std::min(gOwnMs, timer.nsecsElapsed() / 1e6);
        if (!ok) state.SkipWithError(message.toUtf8().constData());
        // Each pass overwrites the script, and the shell benchmark replays the last one.
        gScript = script;
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_SaveTableDesign)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ShellRunsTheSameStatements(benchmark::State& state) {
    // Starts at 100 to keep its copies apart from copy0 to copy2 of the save benchmark in the same
    // folder.
    int run = 100;
    for (auto _ : state) {
        state.PauseTiming();
        const QString copy = FreshCopy(run++);
        state.ResumeTiming();
        QProcess shell;
        QElapsedTimer timer;
        timer.start();
        shell.start(QStringLiteral("sqlcipher"), {QStringLiteral("-batch"), copy});
        shell.write(gScript.toUtf8());
        // Ends the input once the buffered script has been written; the shell reads statements
        // until then, and the wait below would not return without it.
        shell.closeWriteChannel();
        shell.waitForFinished(-1);
        gShellMs = std::min(gShellMs, timer.nsecsElapsed() / 1e6);
        // With no script the shell would do nothing and still exit with 0, so an empty gScript
        // counts as a failure.
        if (shell.exitCode() != 0 || gScript.isEmpty()) state.SkipWithError("the shell failed");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ShellRunsTheSameStatements)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Needs both times, so a filtered run prints no ratio. A save of 2,400 ms against 2,000 ms in
    // the shell gives 1.2, just at the goal.
    if (gOwnMs < std::numeric_limits<double>::max() && gShellMs < std::numeric_limits<double>::max())
        std::printf("\nRebuilding a %d-row table: designer save %.0f ms, sqlcipher shell %.0f ms, ratio %s\n",
                    kRows, gOwnMs, gShellMs, benchsupport::AtMost(gOwnMs / gShellMs, 1.2).c_str());
    return 0;
}
