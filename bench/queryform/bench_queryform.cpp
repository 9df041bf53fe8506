// The Chinook dump (15,607 INSERT statements in one transaction) run from an
// SQL editor window as the user runs it: split into statements, each one run,
// logged in the window's log and in the program's SQL log through the monitor
// hook, the explorer refreshed after the run. Beside it the sqlcipher shell's
// ".read" of the same file in a separate process, run right after each run of
// the window as well as on its own, so that both meet the same load of the
// machine; and the split into statements alone. Prints the ratios of the
// window's and the shell's best wall times and processor times (goal: at most
// 1.5x each). Besides: the dump as a second run of a window
// whose grid shows a result, and the dump's INSERT statements alone in a
// transaction begun from the window.
#include "components/bksqlite3db.h"
#include "db/dmglobal.h"
#include "db/logcollection.h"
#include "dba/queryform.h"
#include "editor/sqleditorframe.h"
#include "parser/parserutils.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "support/goal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include <sys/resource.h>

namespace {

double gBestWindowMs = std::numeric_limits<double>::max();
double gBestShellMs = std::numeric_limits<double>::max();
double gBestSplitMs = std::numeric_limits<double>::max();
// Processor time (every thread, user and system) beside the wall times: on a
// loaded machine the wall time mostly measures the wait for a processor.
double gBestWindowCpuMs = std::numeric_limits<double>::max();
double gBestShellCpuMs = std::numeric_limits<double>::max();
double gBestSplitCpuMs = std::numeric_limits<double>::max();

double Ms(const timeval& t) {
    return t.tv_sec * 1e3 + t.tv_usec / 1e3;
}

// The processor time of this process, or of its waited-for children.
double CpuMs(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return Ms(usage.ru_utime) + Ms(usage.ru_stime);
}

QString DumpPath() {
    const QByteArray folder = qgetenv("CORVALE_FIXTURES");
    return QString::fromUtf8(folder.isEmpty() ? QByteArray(CORVALE_FIXTURES_DEFAULT) : folder) +
           QStringLiteral("/Chinook_Sqlite_dump.sql");
}

struct Dump {
    QTemporaryDir dir;
    QString text;
    Dump() {
        QFile file(DumpPath());
        if (file.open(QIODevice::ReadOnly)) text = QString::fromUtf8(file.readAll());
    }
};

Dump& TheDump() {
    static Dump dump;
    return dump;
}

// One ".read" of the dump by the sqlcipher shell into a new database; false
// when the shell failed.
bool ShellReadsDump(Dump& dump) {
    static int run = 0;
    const QString db = dump.dir.path() + QStringLiteral("/shell%1.db").arg(run++);
    QProcess shell;
    QElapsedTimer timer;
    const double cpu = CpuMs(RUSAGE_CHILDREN);
    timer.start();
    shell.start(QStringLiteral("sqlcipher"),
                {QStringLiteral("-batch"), db, QStringLiteral(".read '%1'").arg(DumpPath())});
    shell.waitForFinished(-1);
    gBestShellMs = std::min(gBestShellMs, timer.nsecsElapsed() / 1e6);
    gBestShellCpuMs = std::min(gBestShellCpuMs, CpuMs(RUSAGE_CHILDREN) - cpu);
    return shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0;
}

void BM_QueryWindowRunsDump(benchmark::State& state) {
    Dump& dump = TheDump();
    if (dump.text.isEmpty()) return state.SkipWithError("Chinook_Sqlite_dump.sql missing");
    TdmGlobal dataModule;
    ISqlLog* old = SetSqlLog(&LogCollection());
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            TBkSqlite3DB db;
            db.SetDatabase(dump.dir.path() + QStringLiteral("/window%1.db").arg(run++));
            db.SetConnected(true);
            TQueryForm form;
            form.SetDatabase(&db);
            form.SetSQL(dump.text);
            form.show();
            // The editor's background check of the new text has run before the
            // user presses Query.
            while (form.EditorFrame()->WorkerThread()->SourceChanged())
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            state.ResumeTiming();
            QElapsedTimer timer;
            const double cpu = CpuMs(RUSAGE_SELF);
            timer.start();
            form.QueryData();
            gBestWindowMs = std::min(gBestWindowMs, timer.nsecsElapsed() / 1e6);
            gBestWindowCpuMs = std::min(gBestWindowCpuMs, CpuMs(RUSAGE_SELF) - cpu);
            state.PauseTiming();
            if (db.GetStrResult(QStringLiteral("select count(*) from Track")) != QLatin1String("3503"))
                state.SkipWithError("the window did not run the whole dump");
        }
        // The shell under the load of the same moment.
        if (!ShellReadsDump(dump)) state.SkipWithError("the shell failed");
        state.ResumeTiming();
    }
    SetSqlLog(old);
}
BENCHMARK(BM_QueryWindowRunsDump)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The same, as a second run of a window whose grid shows the result of a
// query run before (the dump then goes into another database).
void BM_QueryWindowRunsDumpAgain(benchmark::State& state) {
    Dump& dump = TheDump();
    if (dump.text.isEmpty()) return state.SkipWithError("Chinook_Sqlite_dump.sql missing");
    TdmGlobal dataModule;
    ISqlLog* old = SetSqlLog(&LogCollection());
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TBkSqlite3DB first;
        first.SetDatabase(QStringLiteral(":memory:"));
        first.SetConnected(true);
        TBkSqlite3DB db;
        db.SetDatabase(dump.dir.path() + QStringLiteral("/again%1.db").arg(run++));
        db.SetConnected(true);
        TQueryForm form;
        form.SetDatabase(&first);
        form.SetSQL(QStringLiteral("select 1 as a, 'x' as b union all select 2, 'y'"));
        form.show();
        form.QueryData();
        form.SetDatabase(&db);
        form.SetSQL(dump.text);
        while (form.EditorFrame()->WorkerThread()->SourceChanged())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.ResumeTiming();
        form.QueryData();
        if (db.GetStrResult(QStringLiteral("select count(*) from Track")) != QLatin1String("3503"))
            state.SkipWithError("the window did not run the whole dump");
    }
    SetSqlLog(old);
}
BENCHMARK(BM_QueryWindowRunsDumpAgain)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The dump's INSERT statements alone, run into its tables inside a
// transaction that the window's Begin Transaction command began, as rows are
// added to an existing schema: no statement of the script changes a folder
// of the explorer.
void BM_QueryWindowRunsInserts(benchmark::State& state) {
    Dump& dump = TheDump();
    if (dump.text.isEmpty()) return state.SkipWithError("Chinook_Sqlite_dump.sql missing");
    QString schema, inserts;
    for (const QString& line : dump.text.split(u'\n'))
        (line.startsWith(QLatin1String("INSERT INTO ")) ? inserts : schema) += line + u'\n';
    TdmGlobal dataModule;
    ISqlLog* old = SetSqlLog(&LogCollection());
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TBkSqlite3DB db;
        db.SetDatabase(dump.dir.path() + QStringLiteral("/inserts%1.db").arg(run++));
        db.SetConnected(true);
        TQueryForm form;
        form.SetDatabase(&db);
        form.show();
        form.ThreadQuery(schema);
        form.ThreadNonQuery(QStringLiteral("Begin DEFERRED Transaction"));
        form.SetSQL(inserts);
        while (form.EditorFrame()->WorkerThread()->SourceChanged())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.ResumeTiming();
        form.QueryData();
        state.PauseTiming();
        form.ThreadNonQuery(QStringLiteral("Commit"));
        if (db.GetStrResult(QStringLiteral("select count(*) from Track")) != QLatin1String("3503"))
            state.SkipWithError("the window did not run every INSERT statement");
        state.ResumeTiming();
    }
    SetSqlLog(old);
}
BENCHMARK(BM_QueryWindowRunsInserts)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The split into statements alone, which every run begins with: as the
// window splits (argument 0) and with the script cut into a given number of
// pieces (1: parsed whole).
void BM_SplitDump(benchmark::State& state) {
    Dump& dump = TheDump();
    if (dump.text.isEmpty()) return state.SkipWithError("Chinook_Sqlite_dump.sql missing");
    const int pieces = static_cast<int>(state.range(0));
    for (auto _ : state) {
        int col = -1, row = -1;
        QString hint;
        schema::TStringListRef statements;
        QElapsedTimer timer;
        const double cpu = CpuMs(RUSAGE_SELF);
        timer.start();
        const bool ok = pieces == 0 ? SplitSqlScript(dump.text, col, row, hint, statements)
                                    : SplitSqlScript(dump.text, col, row, hint, statements, pieces);
        if (!ok) state.SkipWithError("the split failed");
        if (pieces == 0) {
            gBestSplitMs = std::min(gBestSplitMs, timer.nsecsElapsed() / 1e6);
            gBestSplitCpuMs = std::min(gBestSplitCpuMs, CpuMs(RUSAGE_SELF) - cpu);
        }
    }
}
BENCHMARK(BM_SplitDump)->Arg(0)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SplitDump)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ShellReadsDump(benchmark::State& state) {
    Dump& dump = TheDump();
    if (dump.text.isEmpty()) return state.SkipWithError("Chinook_Sqlite_dump.sql missing");
    for (auto _ : state)
        if (!ShellReadsDump(dump)) state.SkipWithError("the shell failed");
}
BENCHMARK(BM_ShellReadsDump)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    constexpr double kNone = std::numeric_limits<double>::max();
    if (gBestWindowMs < kNone && gBestShellMs < kNone) {
        const auto alone = [](double ms) {
            return ms < kNone ? QStringLiteral(" (the split alone %1 ms)").arg(ms, 0, 'f', 1) : QString();
        };
        std::printf("\nChinook dump: SQL editor window %.1f ms%s, sqlcipher shell .read %.1f ms, ratio %s\n"
                    "Processor time, every thread: window %.1f ms%s, shell %.1f ms, ratio %s\n",
                    gBestWindowMs, qPrintable(alone(gBestSplitMs)), gBestShellMs,
                    benchsupport::AtMost(gBestWindowMs / gBestShellMs, 1.5).c_str(), gBestWindowCpuMs,
                    qPrintable(alone(gBestSplitCpuMs)), gBestShellCpuMs,
                    benchsupport::AtMost(gBestWindowCpuMs / gBestShellCpuMs, 1.5).c_str());
    }
    return 0;
}
