// A table of one million rows imported into an empty file and extracted as
// a script, beside the sqlcipher shell's ".dump" (piped into a second shell
// for the import). Prints the ratios of the wall times and the growth of the
// resident memory against the table's size: figures to watch.
#include "../support/peakmemory.h"

#include "components/bksqlite3db.h"
#include "db/dbnode.h"
#include "db/explorercore.h"
#include "db/schemafile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

constexpr int kRows = 1000000;
// Marks a time that was not measured; as the largest double it also loses to any real time in
// std::min.
constexpr double kNone = std::numeric_limits<double>::max();
double gImportMs = kNone, gShellImportMs = kNone, gExtractMs = kNone, gShellDumpMs = kNone;
// Times keep their least value over the passes, memory growth its greatest: the report shows the
// best speed beside the worst footprint.
std::int64_t gImportGrowth = 0, gExtractGrowth = 0;

// One folder for the source, the imported copies and the scripts. It is created at the first call
// and removed with its contents at program exit.
QTemporaryDir& Folder() {
    static QTemporaryDir dir;
    return dir;
}

// The source database, built once: integers, texts, reals and small BLOBs.
const QString& SourcePath() {
    static const QString path = [] {
        const QString file = Folder().path() + QStringLiteral("/source.db");
        TBkSqlite3DB db;
        db.SetDatabase(file);
        db.Open();
        // Row 3, for example, holds n = 21, s = 'row 3', r = 1.0 and eight random bytes; dividing
        // by 3.0 rather than 3 keeps r a real. BEGIN and COMMIT enclose the one INSERT that writes
        // all rows.
        db.SQLite3_ExecSQL(
            QStringLiteral(
                "CREATE TABLE t(id INTEGER PRIMARY KEY, n INTEGER, s TEXT, r REAL, b BLOB); BEGIN;"
                "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < %1) "
                "INSERT INTO t SELECT i, i * 7, 'row ' || i, i / 3.0, randomblob(8) FROM k; COMMIT;")
                .arg(kRows));
        // Closed here so that the shells and TSourceTree open a finished file with no connection
        // left over from the build.
        db.Close();
        return file;
    }();
    return path;
}

// The size of the whole file, schema pages included, which stands for the table's size in the
// memory figures.
std::int64_t TableBytes() {
    return QFileInfo(SourcePath()).size();
}

// A tree that shows the source's tables, as the wizards' trees do.
struct TSourceTree {
    // The order of the two members matters: core is destroyed before db, so the nodes that use the
    // connection do not outlive it.
    TBkSqlite3DB db;
    TExplorerCore core;
    TSourceTree() {
        db.SetDatabase(SourcePath());
        db.Open();
        auto node = std::make_unique<TDBNode>();
        node->SetNodeDatabase(&db);
        // The connection is a member of this struct and the node merely borrows it, so freeing the
        // node must not close it.
        node->SetCloseDbOnFree(false);
        node->SetDBAlias(QStringLiteral("source"));
        node->SetHideStates({nsCollation, nsAttached, nsFields});
        // Taken before the move, which leaves node empty. The object itself stays where it is, so
        // the pointer remains good while the tree holds the node.
        TDBNode* raw = node.get();
        core.AddNode(std::move(node), nullptr);
        raw->RefreshChildren();
        core.SetHideStates({nsSystem, nsTemp, nsCollation, nsFields});
    }
    // Empties the tree while db is still open, since members are destroyed only after this body
    // has run.
    ~TSourceTree() { core.Tree()->Clear(); }
};

// The source tree is built once, outside the timed loop, and each pass imports into a new file.
// Success needs both a progress callback without errors and the full row count in the destination.
void BM_ImportTable(benchmark::State& state) {
    TSourceTree tree;
    int run = 0;
    for (auto _ : state) {
        TBkSqlite3DB destination;
        destination.SetDatabase(Folder().path() + QStringLiteral("/import%1.db").arg(run++));
        destination.Open();
        // The peak is reset first, or a higher one from earlier work would hide this pass. Growth
        // is then the new peak (VmHWM) less the resident size before the import: 60 MB before and
        // a peak of 85 MB count as 25 MB.
        benchsupport::ResetPeak();
        const std::int64_t before = benchsupport::StatusBytes("VmRSS:");
        QElapsedTimer timer;
        timer.start();
        bool ok = true;
        // Set again in each pass because it captures that pass's ok by reference.
        tree.core.OnImportProgress = [&ok](std::uint32_t, std::uint32_t, const QString&, const QString& error,
                                           bool&) {
            // The closing message also arrives in the error argument, so a text containing
            // "finished" does not count as a failure.
            if (!error.isEmpty() && !error.contains(QStringLiteral("finished"))) ok = false;
        };
        tree.core.ImportDatabase(&destination);
        gImportMs = std::min(gImportMs, timer.nsecsElapsed() / 1e6);
        gImportGrowth = std::max(gImportGrowth, benchsupport::StatusBytes("VmHWM:") - before);
        // The count runs after gImportMs is taken, so it does not enter the printed ratio, though
        // the benchmark's own row includes it.
        if (!ok || destination.GetIntResult(QStringLiteral("SELECT count(*) FROM t")) != kRows)
            state.SkipWithError("the import failed");
    }
}
BENCHMARK(BM_ImportTable)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_ShellDumpIntoShell(benchmark::State& state) {
    const QString& source = SourcePath();
    int run = 0;
    for (auto _ : state) {
        const QString copy = Folder().path() + QStringLiteral("/shell%1.db").arg(run++);
        QProcess dump, load;
        // The pipe has to be set up before either process starts. Both shells then run at the same
        // time, so the measured time is that of the overlapped pair and not a sum.
        dump.setStandardOutputProcess(&load);
        QElapsedTimer timer;
        timer.start();
        dump.start(QStringLiteral("sqlcipher"), {QStringLiteral("-batch"), source, QStringLiteral(".dump")});
        load.start(QStringLiteral("sqlcipher"), {QStringLiteral("-batch"), copy});
        // The dump is awaited first because the loading shell reads until its input ends.
        dump.waitForFinished(-1);
        load.closeWriteChannel();
        load.waitForFinished(-1);
        gShellImportMs = std::min(gShellImportMs, timer.nsecsElapsed() / 1e6);
        if (dump.exitCode() != 0 || load.exitCode() != 0) state.SkipWithError("the shell failed");
    }
}
BENCHMARK(BM_ShellDumpIntoShell)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// Measures time and memory as BM_ImportTable does, but writes a script file; the tree and its
// options are set once and serve every pass.
void BM_ExtractTable(benchmark::State& state) {
    TSourceTree tree;
    tree.core.SetExtractOptions({esoTransaction, esoDrop});
    int run = 0;
    for (auto _ : state) {
        const QString file = Folder().path() + QStringLiteral("/extract%1.sql").arg(run++);
        benchsupport::ResetPeak();
        const std::int64_t before = benchsupport::StatusBytes("VmRSS:");
        QElapsedTimer timer;
        timer.start();
        const bool ok = WriteSchemaFile(tree.core, file, sfUtf8, true);
        gExtractMs = std::min(gExtractMs, timer.nsecsElapsed() / 1e6);
        gExtractGrowth = std::max(gExtractGrowth, benchsupport::StatusBytes("VmHWM:") - before);
        if (!ok) state.SkipWithError("the extract failed");
        // Each script holds a million rows, so it is deleted once measured, after the timer has
        // been read.
        QFile::remove(file);
    }
}
BENCHMARK(BM_ExtractTable)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_ShellDump(benchmark::State& state) {
    const QString& source = SourcePath();
    int run = 0;
    for (auto _ : state) {
        const QString file = Folder().path() + QStringLiteral("/dump%1.sql").arg(run++);
        QProcess dump;
        // The shell writes straight to the file; otherwise QProcess would collect the whole dump
        // in this process's memory.
        dump.setStandardOutputFile(file);
        QElapsedTimer timer;
        timer.start();
        dump.start(QStringLiteral("sqlcipher"), {QStringLiteral("-batch"), source, QStringLiteral(".dump")});
        dump.waitForFinished(-1);
        gShellDumpMs = std::min(gShellDumpMs, timer.nsecsElapsed() / 1e6);
        if (dump.exitCode() != 0) state.SkipWithError("the shell failed");
        QFile::remove(file);
    }
}
BENCHMARK(BM_ShellDump)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Builds the source database if a filter kept every benchmark from running, as TableBytes goes
    // through SourcePath.
    const double tableMb = TableBytes() / (1024.0 * 1024.0);
    // Each line needs both of its times, so a filtered run prints just the complete pairs. The
    // last figure divides growth by file size: 30 MB on a 40 MB file reads 0.75x.
    if (gImportMs < kNone && gShellImportMs < kNone)
        std::printf(
            "\nImport of %d rows (%.0f MB): %.0f ms, shell .dump piped into the shell %.0f ms, ratio %.2fx; "
            "memory growth %.1f MB (%.2fx the table)\n",
            kRows, tableMb, gImportMs, gShellImportMs, gImportMs / gShellImportMs,
            gImportGrowth / (1024.0 * 1024.0), gImportGrowth / double(TableBytes()));
    if (gExtractMs < kNone && gShellDumpMs < kNone)
        std::printf(
            "Extract of %d rows (%.0f MB): %.0f ms, shell .dump %.0f ms, ratio %.2fx; memory growth %.1f MB "
            "(%.2fx the table)\n",
            kRows, tableMb, gExtractMs, gShellDumpMs, gExtractMs / gShellDumpMs,
            gExtractGrowth / (1024.0 * 1024.0), gExtractGrowth / double(TableBytes()));
    return 0;
}
