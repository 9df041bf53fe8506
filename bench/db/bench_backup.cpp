// Online backup of a 20 MB database with the program's steps (about 100 ms of
// copying each) and pauses (20 ms), beside the sqlcipher shell's ".backup" of
// the same file. Prints the ratio of the two wall times, held to at
// most 2 (the pauses are there to let other connections at the source).
#include "components/asqlite3db.h"
#include "db/onlinebackup.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "support/goal.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

// A budget for the BLOB contents alone: SourcePath divides it by the 1,000 bytes of a row, and
// record and page overhead make the file larger. That is why the report reads the real size from
// the file.
constexpr qint64 kDatabaseBytes = 20 * 1024 * 1024;
// Both times start at the largest double, so the first run replaces it through std::min. A value
// still at the maximum tells main that the benchmark did not run.
double gOwnMs = std::numeric_limits<double>::max();
double gShellMs = std::numeric_limits<double>::max();

// The source database, built once.
const QString& SourcePath() {
    // Declared before path because the lambda below puts the file in it. Being static, the folder
    // outlives both benchmarks and is removed when the program exits.
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.path() + QStringLiteral("/source.db");
        TASQLite3DB db;
        db.SetDatabase(file);
        db.SetConnected(true);
        // The batch ends with an open BEGIN, and the INSERT batch ends with the COMMIT, so table
        // and rows go in as one transaction.
        db.SQLite3_ExecSQL(QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, b BLOB); BEGIN;"));
        // 20,971,520 / 1,000 gives 20,971 rows; the fraction is dropped.
        const int rows = int(kDatabaseBytes / 1000);
        db.SQLite3_ExecSQL(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                           "i < %1) INSERT INTO t SELECT i, randomblob(1000) FROM n; COMMIT;")
                .arg(rows));
        return file;
    }();
    return path;
}

void BM_BackupDatabase(benchmark::State& state) {
    const QString& source = SourcePath();
    TASQLite3DB db;
    db.SetDatabase(source);
    db.SetConnected(true);
    QTemporaryDir dir;
    int run = 0;
    for (auto _ : state) {
        // A new name for each pass, so that no backup starts on the copy left by the one before.
        const QString copy = dir.path() + QStringLiteral("/copy%1.db").arg(run++);
        QElapsedTimer timer;
        timer.start();
        const int rc = BackupDatabase(db.DBHandle(), copy, nullptr, QByteArray(), 0);
        gOwnMs = std::min(gOwnMs, timer.nsecsElapsed() / 1e6);
        if (rc != 0) state.SkipWithError("the backup failed");
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(source).size());
}
// The pauses use no processor time, so only the wall clock shows the full cost of the stepped
// backup.
BENCHMARK(BM_BackupDatabase)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_ShellBackup(benchmark::State& state) {
    const QString& source = SourcePath();
    QTemporaryDir dir;
    int run = 0;
    for (auto _ : state) {
        const QString copy = dir.path() + QStringLiteral("/shell%1.db").arg(run++);
        QProcess shell;
        QElapsedTimer timer;
        timer.start();
        // QProcess passes each list entry as one argument without a command shell. The single
        // quotes are for sqlcipher's own dot-command parser and keep a path with spaces together.
        shell.start(QStringLiteral("sqlcipher"),
                    {QStringLiteral("-batch"), source, QStringLiteral(".backup '%1'").arg(copy)});
        // -1 lifts the default limit of 30 seconds. The measured time includes starting the
        // process.
        shell.waitForFinished(-1);
        gShellMs = std::min(gShellMs, timer.nsecsElapsed() / 1e6);
        if (shell.exitCode() != 0) state.SkipWithError("the shell failed");
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(source).size());
}
// The work happens in a child process, which this process's CPU time would leave out, hence real
// time. The least of the three passes goes into the ratio.
BENCHMARK(BM_ShellBackup)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // When a command-line filter leaves out one of the benchmarks, its time is still the maximum
    // and no ratio is printed.
    if (gOwnMs < std::numeric_limits<double>::max() && gShellMs < std::numeric_limits<double>::max())
        std::printf("\nBackup of a %lld MB database: steps of %d ms with %d ms pauses %.0f ms, sqlcipher "
                    "shell .backup %.0f ms, ratio %s\n",
                    static_cast<long long>(QFileInfo(SourcePath()).size() / (1024 * 1024)), kBackupStepMs,
                    kBackupPauseMs, gOwnMs, gShellMs, benchsupport::AtMost(gOwnMs / gShellMs, 2).c_str());
    return 0;
}
