// Opening the query builder window on databases of 1,000 and 10,000 tables (making the
// window, reading the engine's table list, filling the object tree and
// expanding it) beside an object tree frame alone that fills and expands the
// same database node. Prints the ratio of the two best wall times of ten
// openings each (goal: at most 2x), and the first paint of each, shown
// offscreen, apart: the builder paints a whole window of designer, grid and
// tool bar.
#include "components/bksqlite3db.h"
#include "db/dbnode.h"
#include "db/nodetree.h"
#include "dba/explorerframe.h"
#include "dba/qrybuilderform.h"
#include "diagram/qrybuilderengine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "support/goal.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>

namespace {

// Every row of the tree model.
int CountRows(const QAbstractItemModel* model, const QModelIndex& parent = QModelIndex()) {
    // Direct children are counted first and each recursive call adds the rows below one child, so
    // the parent itself is left out. A root with one row that holds two childless rows gives 1 +
    // (2 + 0 + 0) = 3.
    int count = model->rowCount(parent);
    for (int r = 0; r < model->rowCount(parent); ++r)
        count += CountRows(model, model->index(r, 0, parent));
    return count;
}
// Best wall times by table count.
struct TBest {
    // Milliseconds. The largest double marks a figure not measured yet: std::min replaces it at
    // the first pass, and main tests for it before printing.
    double Builder = std::numeric_limits<double>::max();
    double Frame = std::numeric_limits<double>::max();
    double BuilderPaint = std::numeric_limits<double>::max();
    double FramePaint = std::numeric_limits<double>::max();
};
// Filled by both benchmarks and read by main after they have run; being ordered, it prints the
// smaller table count first.
std::map<int, TBest> gBest;

// The database of that many tables, made once by the sqlcipher shell.
QString Database(int tables) {
    static QTemporaryDir dir;
    static std::map<int, QString> files;
    // A failed build is remembered too, as an empty path, so the second benchmark skips at once
    // instead of running the shell again.
    if (files.count(tables)) return files[tables];
    const QString file = dir.path() + QStringLiteral("/tables%1.db").arg(tables);
    // One transaction around the whole script spares a commit for each of up to 10,000 tables.
    QString script = QStringLiteral("begin;\n");
    // Each table refers to the one before it, t5 to t4; std::max makes t0 refer to itself, as
    // there is no t-1.
    for (int i = 0; i < tables; ++i)
        script += QStringLiteral("create table t%1(id integer primary key, name text, parent integer "
                                 "references t%2(id), amount real);\n")
                      .arg(i)
                      .arg(std::max(0, i - 1));
    script += QStringLiteral("commit;\n");
    QProcess shell;
    shell.start(QStringLiteral("sqlcipher"), {file});
    shell.waitForStarted();
    shell.write(script.toUtf8());
    // The shell reads its script from standard input and exits at its end; with the channel left
    // open, the unlimited wait below would not return.
    shell.closeWriteChannel();
    shell.waitForFinished(-1);
    files[tables] = shell.exitCode() == 0 ? file : QString();
    return files[tables];
}

void BM_BuilderOpens(benchmark::State& state) {
    const int tables = static_cast<int>(state.range(0));
    const QString file = Database(tables);
    if (file.isEmpty()) return state.SkipWithError("the sqlcipher shell could not build the database");
    // Connection, engine and dialog are made once, outside the timed loop, and are declared before
    // the form, so they outlive every form that uses them.
    TBkSqlite3DB db;
    db.SetDatabase(file);
    db.SetConnected(true);
    TOQBEngineSqlite engine;
    engine.SetDatabase(&db);
    TOQBuilderDialog dialog;
    dialog.SetOQBEngine(&engine);
    for (auto _ : state) {
        // The summary uses this timer, not the benchmark's own time, which also takes in the
        // painting, the row count and the destruction of the form.
        QElapsedTimer timer;
        timer.start();
        TFormQryBuilder form(&dialog);
        form.OpenDatabase();
        TBest& best = gBest[tables];
        best.Builder = std::min(best.Builder, timer.nsecsElapsed() / 1e6);
        // Opening and first paint are kept apart: the clock starts again before the window is
        // shown.
        timer.restart();
        form.show();
        // Showing only queues the paint; handling the pending events here brings it inside the
        // measured time.
        QApplication::processEvents();
        best.BuilderPaint = std::min(best.BuilderPaint, timer.nsecsElapsed() / 1e6);
        // Checked after both times are taken, so counting costs them nothing. The tree may hold
        // rows other than tables, hence a lower bound and not an exact count.
        if (engine.TableList.size() < tables || CountRows(form.ExplorerFrame->Model()) < tables)
            state.SkipWithError("the tree is short");
    }
}
BENCHMARK(BM_BuilderOpens)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->UseRealTime();

void BM_ExplorerFrameFillsAndExpands(benchmark::State& state) {
    const int tables = static_cast<int>(state.range(0));
    const QString file = Database(tables);
    if (file.isEmpty()) return state.SkipWithError("the sqlcipher shell could not build the database");
    TBkSqlite3DB db;
    db.SetDatabase(file);
    db.SetConnected(true);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        TExplorerFrame frame;
        auto node = std::make_unique<TDBNode>();
        node->SetNodeDatabase(&db);
        // The node goes with its frame at the end of each pass, while the connection serves all
        // ten passes and has to stay open.
        node->SetCloseDbOnFree(false);
        node->SetDBAlias(QStringLiteral("Database"));
        // The builder's tree and this one must show the same kinds of rows, or the ratio would
        // compare trees of different size.
        node->SetHideStates({nsTrigger, nsIndex, nsCollation, nsFields});
        // Taken before the move below, which leaves node empty; the frame then owns the object.
        TDBNode* raw = node.get();
        frame.AddNode(std::move(node), nullptr);
        // The children have to be there before the tree is expanded, since expanding reaches only
        // rows that exist.
        raw->RefreshChildren();
        frame.Tree()->FullExpand();
        TBest& best = gBest[tables];
        best.Frame = std::min(best.Frame, timer.nsecsElapsed() / 1e6);
        timer.restart();
        // A fixed size gives every pass the same area to paint.
        frame.resize(200, 640);
        frame.show();
        QApplication::processEvents();
        best.FramePaint = std::min(best.FramePaint, timer.nsecsElapsed() / 1e6);
        if (CountRows(frame.Model()) < tables) state.SkipWithError("the tree is short");
    }
}
BENCHMARK(BM_ExplorerFrameFillsAndExpands)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // Has to come before QApplication is constructed, which picks its platform then; a value set
    // by the caller is kept.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A table count is printed only when both sides ran, which a benchmark filter can prevent.
    // With 300 ms and 200 ms the ratio reads 1.50x (goal: at most 2.0x).
    for (const auto& [tables, best] : gBest)
        if (best.Builder < std::numeric_limits<double>::max() &&
            best.Frame < std::numeric_limits<double>::max())
            std::printf(
                "\n%d tables: query builder opens in %.1f ms, the object tree frame fills and expands in "
                "%.1f ms: %s; first paint %.1f ms and %.1f ms\n",
                tables, best.Builder, best.Frame, benchsupport::AtMost(best.Builder / best.Frame, 2).c_str(),
                best.BuilderPaint, best.FramePaint);
    return 0;
}
