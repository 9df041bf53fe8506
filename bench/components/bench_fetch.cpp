// Opening a 1,000,000-row, 5-column table with a query dataset, beside the
// sqlcipher shell's SELECT * of the same table to /dev/null; and the memory
// the rows take against the table's size in the file.
// Targets: within 2x of the shell's time and 3x of the file size.
#include "components/sqlitedatasets.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "support/peakmemory.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>

namespace {

constexpr int kRows = 1000000;

struct Fixture {
    QTemporaryDir dir;
    QString path;
    Fixture() {
        path = dir.path() + QStringLiteral("/fetch.db");
        TASQLite3DB db;
        db.SetDatabase(path);
        db.SetConnected(true);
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
    static Fixture fixture;
    return fixture;
}

double gBestOwnMs = std::numeric_limits<double>::max();
double gBestShellMs = std::numeric_limits<double>::max();
std::int64_t gPeakGrowth = 0;

void BM_QueryDatasetOpen(benchmark::State& state) {
    Fixture& data = Data();
    for (auto _ : state) {
        TASQLite3DB db;
        db.SetDatabase(data.path);
        db.SetConnected(true);
        auto query = std::make_unique<TASQLite3Query>();
        query->SetConnection(&db);
        query->SetSQL(QStringLiteral("select * from t"));
        benchsupport::ResetPeak();
        const std::int64_t before = benchsupport::StatusBytes("VmRSS:");
        QElapsedTimer timer;
        timer.start();
        query->Open();
        const double ms = timer.nsecsElapsed() / 1e6;
        gBestOwnMs = std::min(gBestOwnMs, ms);
        gPeakGrowth = std::max(gPeakGrowth, benchsupport::StatusBytes("VmHWM:") - before);
        if (query->RecordCount() != kRows) state.SkipWithError("wrong row count");
        query.reset();
        db.SetConnected(false);
    }
}
BENCHMARK(BM_QueryDatasetOpen)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ShellSelectAll(benchmark::State& state) {
    Fixture& data = Data();
    for (auto _ : state) {
        QProcess shell;
        shell.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer timer;
        timer.start();
        shell.start(QStringLiteral("sqlcipher"),
                    {QStringLiteral("-batch"), data.path, QStringLiteral("select * from t")});
        shell.waitForFinished(-1);
        gBestShellMs = std::min(gBestShellMs, timer.nsecsElapsed() / 1e6);
    }
}
BENCHMARK(BM_ShellSelectAll)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double fileMb = QFileInfo(Data().path).size() / 1048576.0;
    if (gBestOwnMs < std::numeric_limits<double>::max() && gBestShellMs < std::numeric_limits<double>::max())
        std::printf("\n%d rows x 5 columns: query dataset open %.0f ms, sqlcipher shell SELECT * %.0f ms, "
                    "ratio %.2fx (target 2x)\n",
                    kRows, gBestOwnMs, gBestShellMs, gBestOwnMs / gBestShellMs);
    if (gPeakGrowth > 0)
        std::printf("peak memory growth while opening %.1f MB, table file %.1f MB, ratio %.2fx (target 3x)\n",
                    gPeakGrowth / 1048576.0, fileMb, gPeakGrowth / 1048576.0 / fileMb);
    return 0;
}
