// Opening a 1,000,000-row, 5-column table in the data grid frame: the time
// until the first page is in the grid's model, beside the sqlcipher shell's
// SELECT * FROM t LIMIT <page size> of the same table; and the memory that
// a page of the large table holds against a page of a 10,000-row one.
// Goals: the first page within 0.1 s and within 2x of the shell's time; a
// page's memory independent of the table's size.
#include "components/bksqlite3db.h"
#include "components/datasetmodel.h"
#include "components/sqlitedatasets.h"
#include "dba/dataframe.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSpinBox>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "support/goal.h"

#include "support/peakmemory.h"

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

namespace {

constexpr int kLargeRows = 1000000;
constexpr int kSmallRows = 10000;
constexpr int kPageSize = 1000;

QString MakeTable(const QString& path, int rows) {
    TASQLite3DB db;
    db.SetDatabase(path);
    db.SetConnected(true);
    db.SQLite3_ExecSQL(
        QStringLiteral("create table t(id integer, name text, qty integer, price real, note text);"
                       "with recursive c(i) as (select 1 union all select i + 1 from c where i < %1) "
                       "insert into t select i, 'customer name ' || i, i % 100, i * 0.25, 'note ' || (i "
                       "% 1000) from c;")
            .arg(rows));
    db.SetConnected(false);
    return path;
}

struct Fixture {
    QTemporaryDir dir;
    QString large = MakeTable(dir.path() + QStringLiteral("/large.db"), kLargeRows);
    QString small = MakeTable(dir.path() + QStringLiteral("/small.db"), kSmallRows);
};

Fixture& Data() {
    static Fixture fixture;
    return fixture;
}

// Bytes of the heap in use.
std::int64_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return std::int64_t(info.uordblks + info.hblkhd);
}

double gBestFrameMs = std::numeric_limits<double>::max();
double gBestShellMs = std::numeric_limits<double>::max();
std::int64_t gPeak[2] = {0, 0};
std::int64_t gHeld[2] = {0, 0};

// Connection, table dataset and frame, from nothing to the first page in the model.
void OpenInFrame(benchmark::State& state, const QString& path, int slot, bool timed) {
    for (auto _ : state) {
        benchsupport::ResetPeak();
        const std::int64_t before = benchsupport::StatusBytes("VmRSS:");
        const std::int64_t heapBefore = HeapInUse();
        QElapsedTimer timer;
        timer.start();
        auto db = std::make_unique<TBkSqlite3DB>();
        db->SetDatabase(path);
        db->SetConnected(true);
        auto table = std::make_unique<TASQLite3Table>();
        table->SetConnection(db.get());
        auto frame = std::make_unique<TDataFrame>();
        frame->seLimit()->setValue(kPageSize);
        table->SetRecordLimit(kPageSize);
        frame->InitDataFrame(table.get(), QString(), QStringLiteral("t"));
        const double ms = timer.nsecsElapsed() / 1e6;
        if (timed) gBestFrameMs = std::min(gBestFrameMs, ms);
        gPeak[slot] = std::max(gPeak[slot], benchsupport::StatusBytes("VmHWM:") - before);
        gHeld[slot] = std::max(gHeld[slot], HeapInUse() - heapBefore);
        if (frame->Model()->rowCount() != kPageSize) state.SkipWithError("wrong page size");
        frame.reset();
        table.reset();
        db.reset();
    }
}

// Fonts, styles and the engine library load once per process: not part of a page.
void BM_WarmUp(benchmark::State& state) {
    OpenInFrame(state, Data().small, 1, false);
    gPeak[1] = gHeld[1] = 0;
}
BENCHMARK(BM_WarmUp)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_FrameFirstPage1M(benchmark::State& state) {
    OpenInFrame(state, Data().large, 0, true);
}
BENCHMARK(BM_FrameFirstPage1M)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_FrameFirstPage10k(benchmark::State& state) {
    OpenInFrame(state, Data().small, 1, false);
}
BENCHMARK(BM_FrameFirstPage10k)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_ShellFirstPage1M(benchmark::State& state) {
    for (auto _ : state) {
        QProcess shell;
        shell.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer timer;
        timer.start();
        shell.start(QStringLiteral("sqlcipher"), {QStringLiteral("-batch"), Data().large,
                                                  QStringLiteral("SELECT * FROM t LIMIT %1").arg(kPageSize)});
        shell.waitForFinished(-1);
        gBestShellMs = std::min(gBestShellMs, timer.nsecsElapsed() / 1e6);
    }
}
BENCHMARK(BM_ShellFirstPage1M)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gBestFrameMs < std::numeric_limits<double>::max() &&
        gBestShellMs < std::numeric_limits<double>::max())
        std::printf("\n%d rows x 5 columns, page of %d: first page in the frame %s, sqlcipher shell "
                    "SELECT * FROM t LIMIT %d %.1f ms, ratio %s\n",
                    kLargeRows, kPageSize, benchsupport::AtMost(gBestFrameMs, 100, " ms", 1).c_str(),
                    kPageSize, gBestShellMs, benchsupport::AtMost(gBestFrameMs / gBestShellMs, 2).c_str());
    std::printf("memory a page holds in the frame: %.2f MB for %d rows, %.2f MB for %d rows; peak resident "
                "growth %.2f MB and %.2f MB (goal: the same for both)\n",
                gHeld[0] / 1048576.0, kLargeRows, gHeld[1] / 1048576.0, kSmallRows, gPeak[0] / 1048576.0,
                gPeak[1] / 1048576.0);
    return 0;
}
