// 100,000 inserts in one transaction through SQLite3_ExecSQL with numbered
// parameters, beside the sqlcipher shell running the same inserts as a
// script. Prints the ratios of the two wall times and of the two processor
// times (goal: at most 1.0x). Besides: the same inserts with the row's number
// written into each statement's text, so that no two texts are the same.
#include "components/asqlite3db.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "support/goal.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

#include <sys/resource.h>

namespace {

// Times 100,000 inserts in one transaction, in process and through the sqlcipher shell, and keeps
// the lowest figures in file-level variables that main turns into ratios after the benchmarks have
// run. RunInserts serves both in-process variants and opens a new database per iteration;
// BM_ShellInserts writes one script and gives it to a new child process per iteration. Both sides
// take names from RowText and prices from i * 0.25, so the rows hold the same values. The largest
// double is the start value of the minima and also tells main that a benchmark did not run.
constexpr int kRows = 100000;
double gBestOwnMs = std::numeric_limits<double>::max();
double gBestShellMs = std::numeric_limits<double>::max();
double gBestOwnCpuMs = std::numeric_limits<double>::max();
double gBestShellCpuMs = std::numeric_limits<double>::max();
double gBestDistinctMs = std::numeric_limits<double>::max();
double gBestDistinctCpuMs = std::numeric_limits<double>::max();

// The processor time (user and system) of this process or of its waited-for children.
double CpuMs(int who) {
    // Both sums are brought to milliseconds: 1 s plus 250,000 us of user time and 50,000 us of
    // system time give 1000 + 300 = 1300 ms. The result is a running total, so callers subtract an
    // earlier reading.
    rusage usage{};
    getrusage(who, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// The text holds no quote and no percent sign: BM_ShellInserts puts it between single quotes in
// SQL and calls arg again after inserting it.
QString RowText(int i) {
    return QStringLiteral("row number %1 of the benchmark").arg(i);
}

// distinct: each statement's text holds its row's number, as the table
// dataset's UPDATE of one row after another does.
void RunInserts(benchmark::State& state, bool distinct, double& bestMs, double& bestCpuMs) {
    for (auto _ : state) {
        // A new directory per iteration means that create table never meets an existing table.
        QTemporaryDir dir;
        TASQLite3DB db;
        db.SetDatabase(dir.path() + QStringLiteral("/own.db"));
        db.SetConnected(true);
        db.SQLite3_ExecSQL(QStringLiteral("create table t(id integer, name text, price real)"));
        // The list holds the addresses of these three fields, so setting a field in the loop below
        // changes what the next statement receives without rebuilding the list.
        TField id(QStringLiteral("id"), ftLargeint), name(QStringLiteral("name"), ftWideString),
            price(QStringLiteral("price"), ftFloat);
        TFieldList fields{&id, &name, &price};
        const QString insert = QStringLiteral("insert into t values (:0, :1, :2)");
        // The values are made beforehand, as the shell's script is.
        std::vector<QString> names, texts;
        names.reserve(kRows);
        for (int i = 0; i < kRows; ++i) {
            names.push_back(RowText(i));
            // For i = 42 the text is "insert into t values (42, :1, :2)". The name and price keep
            // the numbers they have in the shared text, so the same field list serves both
            // variants. Without distinct, texts stays empty and is not indexed.
            if (distinct) texts.push_back(QStringLiteral("insert into t values (%1, :1, :2)").arg(i));
        }
        QElapsedTimer timer;
        // Read before the timer starts, so this call does not count towards the wall time.
        const double cpu = CpuMs(RUSAGE_SELF);
        timer.start();
        db.StartTransaction();
        for (int i = 0; i < kRows; ++i) {
            id.SetAsLargeInt(i);
            name.SetAsString(names[i]);
            price.SetAsFloat(i * 0.25);
            db.SQLite3_ExecSQL(distinct ? texts[i] : insert, &fields);
        }
        // The commit belongs inside the measured span, because that is when the transaction's work
        // is made final; the shell's script ends with its own commit.
        db.Commit();
        // The two minima are kept independently and may come from different iterations.
        bestMs = std::min(bestMs, timer.nsecsElapsed() / 1e6);
        bestCpuMs = std::min(bestCpuMs, CpuMs(RUSAGE_SELF) - cpu);
        db.SetConnected(false);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_ExecSqlInserts(benchmark::State& state) {
    RunInserts(state, false, gBestOwnMs, gBestOwnCpuMs);
}
// The benchmark library's own figure also covers the setup in the loop body; the ratios in main
// rest on the QElapsedTimer readings instead.
BENCHMARK(BM_ExecSqlInserts)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ExecSqlDistinctInserts(benchmark::State& state) {
    RunInserts(state, true, gBestDistinctMs, gBestDistinctCpuMs);
}
BENCHMARK(BM_ExecSqlDistinctInserts)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ShellInserts(benchmark::State& state) {
    QTemporaryDir dir;
    const QString scriptPath = dir.path() + QStringLiteral("/inserts.sql");
    {
        // The inner block destroys the QFile, which flushes and closes the script before a shell
        // reads it.
        QFile script(scriptPath);
        script.open(QIODevice::WriteOnly);
        script.write("create table t(id integer, name text, price real);\nbegin;\n");
        // Seventeen significant digits are enough to carry a double through text unchanged; i = 3
        // gives 0.75.
        for (int i = 0; i < kRows; ++i)
            script.write(QStringLiteral("insert into t values (%1, '%2', %3);\n")
                             .arg(i)
                             .arg(RowText(i))
                             .arg(i * 0.25, 0, 'g', 17)
                             .toUtf8());
        script.write("commit;\n");
    }
    int run = 0;
    for (auto _ : state) {
        // The directory is shared by the runs, so the counter gives each one a new file for the
        // script's create table.
        const QString db = dir.path() + QStringLiteral("/shell%1.db").arg(run++);
        QProcess shell;
        shell.setStandardInputFile(scriptPath);
        QElapsedTimer timer;
        const double cpu = CpuMs(RUSAGE_CHILDREN);
        timer.start();
        shell.start(QStringLiteral("sqlcipher"), {QStringLiteral("-batch"), db});
        // -1 waits without a time limit. The child has to be finished and waited for before
        // RUSAGE_CHILDREN includes its time, so the second reading must come after this.
        shell.waitForFinished(-1);
        gBestShellMs = std::min(gBestShellMs, timer.nsecsElapsed() / 1e6);
        gBestShellCpuMs = std::min(gBestShellCpuMs, CpuMs(RUSAGE_CHILDREN) - cpu);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ShellInserts)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    constexpr double kNone = std::numeric_limits<double>::max();
    // A benchmark left out by a filter leaves its minimum at kNone, and a ratio needs both sides.
    if (gBestOwnMs < kNone && gBestShellMs < kNone) {
        std::printf("\n%d inserts in one transaction: SQLite3_ExecSQL %.1f ms, sqlcipher shell %.1f ms, "
                    "ratio %s\n",
                    kRows, gBestOwnMs, gBestShellMs,
                    benchsupport::AtMost(gBestOwnMs / gBestShellMs, 1.0).c_str());
        std::printf("processor time: SQLite3_ExecSQL %.1f ms, shell %.1f ms, ratio %s\n", gBestOwnCpuMs,
                    gBestShellCpuMs, benchsupport::AtMost(gBestOwnCpuMs / gBestShellCpuMs, 1.0).c_str());
    }
    if (gBestDistinctMs < kNone && gBestShellMs < kNone)
        std::printf("with a text of its own for every insert: %.1f ms (ratio %.2fx), processor time %.1f ms "
                    "(ratio %.2fx)\n",
                    gBestDistinctMs, gBestDistinctMs / gBestShellMs, gBestDistinctCpuMs,
                    gBestDistinctCpuMs / gBestShellCpuMs);
    return 0;
}
