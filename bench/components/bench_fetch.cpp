// Opening a 1,000,000-row, 5-column table with a query dataset, beside the
// sqlcipher shell's SELECT * of the same table to /dev/null; and the memory
// the rows take against the table's size in the file.
// Goals: at most the shell's time (wall and processor time) and at most 1.5x
// the file size.
#include "components/sqlitedatasets.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "support/goal.h"
#include "support/peakmemory.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>

#include <sys/resource.h>

namespace {

// Builds a table of 1,000,000 rows on first use, then times reading all of it through a query
// dataset and through a sqlcipher child process. Both benchmarks and main reach the file through
// Data, and the benchmarks call it before their timers start, so building it is not measured. The
// lowest times and the greatest memory growth gather in file-level variables, and main prints a
// result only when the values behind it were filled in.
constexpr int kRows = 1000000;

struct Fixture {
    QTemporaryDir dir;
    QString path;
    Fixture() {
        path = dir.path() + QStringLiteral("/fetch.db");
        TASQLite3DB db;
        db.SetDatabase(path);
        db.SetConnected(true);
        // The recursive part stops at i = kRows, so ids run from 1 to 1,000,000. Row 1234 gets
        // 'customer name 1234', qty 34, price 308.5 and 'note 234'. The SQL remainder signs are
        // followed by a space, so arg replaces %1 alone.
        db.SQLite3_ExecSQL(
            QStringLiteral("create table t(id integer, name text, qty integer, price real, note text);"
                           "with recursive c(i) as (select 1 union all select i + 1 from c where i < %1) "
                           "insert into t select i, 'customer name ' || i, i % 100, i * 0.25, 'note ' || (i "
                           "% 1000) from c;")
                .arg(kRows));
        db.SetConnected(false);
    }
};

Fixture& Data() {
    // A function-local static is built on the first call and lives until the program exits, when
    // its QTemporaryDir removes the file.
    static Fixture fixture;
    return fixture;
}

double gBestOwnMs = std::numeric_limits<double>::max();
double gBestShellMs = std::numeric_limits<double>::max();
// Processor time beside the wall times: on a loaded machine the wall time
// mostly measures the wait for a processor.
double gBestOwnCpuMs = std::numeric_limits<double>::max();
double gBestShellCpuMs = std::numeric_limits<double>::max();
// Kept as a maximum, unlike the times: the iteration that grew most is the one held against the
// goal.
std::int64_t gPeakGrowth = 0;

// The processor time (user and system) of this process or of its waited-for children.
double CpuMs(int who) {
    // The total since the process began, or over all children waited for so far; only the
    // difference of two readings means anything here.
    rusage usage{};
    getrusage(who, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

void BM_QueryDatasetOpen(benchmark::State& state) {
    Fixture& data = Data();
    for (auto _ : state) {
        TASQLite3DB db;
        db.SetDatabase(data.path);
        db.SetConnected(true);
        auto query = std::make_unique<TASQLite3Query>();
        query->SetConnection(&db);
        query->SetSQL(QStringLiteral("select * from t"));
        // The peak is reset and the baseline read just before Open, so that connecting and earlier
        // iterations stay out of the growth. With 60 MB resident here and a peak of 150 MB after
        // Open, the growth is 90 MB.
        benchsupport::ResetPeak();
        const std::int64_t before = benchsupport::StatusBytes("VmRSS:");
        QElapsedTimer timer;
        const double cpu = CpuMs(RUSAGE_SELF);
        timer.start();
        query->Open();
        // Taken straight after Open, before the processor time and memory readings can add to it.
        const double ms = timer.nsecsElapsed() / 1e6;
        gBestOwnMs = std::min(gBestOwnMs, ms);
        gBestOwnCpuMs = std::min(gBestOwnCpuMs, CpuMs(RUSAGE_SELF) - cpu);
        gPeakGrowth = std::max(gPeakGrowth, benchsupport::StatusBytes("VmHWM:") - before);
        if (query->RecordCount() != kRows) state.SkipWithError("wrong row count");
        // The query holds a pointer to db, so it is destroyed before the connection is closed;
        // this also releases it before the next iteration takes its baseline.
        query.reset();
        db.SetConnected(false);
    }
}
BENCHMARK(BM_QueryDatasetOpen)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ShellSelectAll(benchmark::State& state) {
    Fixture& data = Data();
    for (auto _ : state) {
        QProcess shell;
        // The child writes straight to the null device, so this process spends no time draining a
        // pipe.
        shell.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer timer;
        const double cpu = CpuMs(RUSAGE_CHILDREN);
        timer.start();
        shell.start(QStringLiteral("sqlcipher"),
                    {QStringLiteral("-batch"), data.path, QStringLiteral("select * from t")});
        // Waits without a limit; both readings below need the child to have ended.
        shell.waitForFinished(-1);
        gBestShellMs = std::min(gBestShellMs, timer.nsecsElapsed() / 1e6);
        gBestShellCpuMs = std::min(gBestShellCpuMs, CpuMs(RUSAGE_CHILDREN) - cpu);
    }
}
BENCHMARK(BM_ShellSelectAll)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Data builds the table here if neither benchmark has called it.
    const double fileMb = QFileInfo(Data().path).size() / 1048576.0;
    constexpr double kNone = std::numeric_limits<double>::max();
    if (gBestOwnMs < kNone && gBestShellMs < kNone) {
        std::printf("\n%d rows x 5 columns: query dataset open %.0f ms, sqlcipher shell SELECT * %.0f ms, "
                    "fetch time %s\n",
                    kRows, gBestOwnMs, gBestShellMs,
                    benchsupport::AtMost(gBestOwnMs / gBestShellMs, 1.0).c_str());
        std::printf("processor time: query dataset open %.0f ms, shell %.0f ms, fetch processor time %s\n",
                    gBestOwnCpuMs, gBestShellCpuMs,
                    benchsupport::AtMost(gBestOwnCpuMs / gBestShellCpuMs, 1.0).c_str());
    }
    // Zero means that the dataset benchmark did not run. Both sizes are divided by 1048576, so 90
    // MB of growth against a 60 MB file gives 1.5, exactly the limit.
    if (gPeakGrowth > 0)
        std::printf("peak memory growth while opening %.1f MB, table file %.1f MB, fetch memory against the "
                    "file %s\n",
                    gPeakGrowth / 1048576.0, fileMb,
                    benchsupport::AtMost(gPeakGrowth / 1048576.0 / fileMb, 1.5).c_str());
    return 0;
}
