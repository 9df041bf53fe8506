// Opening the query builder window on a database of 1,000 tables (reading
// the engine's table list, filling the object tree, expanding it, showing
// the window) beside an object tree frame alone that fills and expands the
// same database node. Prints the ratio of the two best wall times (target:
// within 2x).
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

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

constexpr int kTables = 1000;

// Every row of the tree model.
int CountRows(const QAbstractItemModel* model, const QModelIndex& parent = QModelIndex()) {
    int count = model->rowCount(parent);
    for (int r = 0; r < model->rowCount(parent); ++r)
        count += CountRows(model, model->index(r, 0, parent));
    return count;
}
double gBestBuilderMs = std::numeric_limits<double>::max();
double gBestFrameMs = std::numeric_limits<double>::max();

// The database, made once by the sqlcipher shell.
QString Database() {
    static QTemporaryDir dir;
    static QString file;
    if (!file.isEmpty()) return file;
    QString script = QStringLiteral("begin;\n");
    for (int i = 0; i < kTables; ++i)
        script += QStringLiteral("create table t%1(id integer primary key, name text, parent integer "
                                 "references t%2(id), amount real);\n")
                      .arg(i)
                      .arg(std::max(0, i - 1));
    script += QStringLiteral("commit;\n");
    QProcess shell;
    shell.start(QStringLiteral("sqlcipher"), {dir.path() + QStringLiteral("/tables.db")});
    shell.waitForStarted();
    shell.write(script.toUtf8());
    shell.closeWriteChannel();
    shell.waitForFinished(-1);
    if (shell.exitCode() == 0) file = dir.path() + QStringLiteral("/tables.db");
    return file;
}

void BM_BuilderOpens(benchmark::State& state) {
    const QString file = Database();
    if (file.isEmpty()) return state.SkipWithError("the sqlcipher shell could not build the database");
    TBkSqlite3DB db;
    db.SetDatabase(file);
    db.SetConnected(true);
    TOQBEngineSqlite engine;
    engine.SetDatabase(&db);
    TOQBuilderDialog dialog;
    dialog.SetOQBEngine(&engine);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        TFormQryBuilder form(&dialog);
        if (getenv("QB_PHASES")) std::fprintf(stderr, "construct %.1f ms\n", timer.nsecsElapsed() / 1e6);
        form.OpenDatabase();
        if (getenv("QB_PHASES")) std::fprintf(stderr, "open %.1f ms\n", timer.nsecsElapsed() / 1e6);
        form.show();
        QApplication::processEvents();
        gBestBuilderMs = std::min(gBestBuilderMs, timer.nsecsElapsed() / 1e6);
        if (engine.TableList.size() < kTables || CountRows(form.ExplorerFrame->Model()) < kTables)
            state.SkipWithError("the tree is short");
    }
}
BENCHMARK(BM_BuilderOpens)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ExplorerFrameFillsAndExpands(benchmark::State& state) {
    const QString file = Database();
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
        node->SetCloseDbOnFree(false);
        node->SetDBAlias(QStringLiteral("Database"));
        node->SetHideStates({nsTrigger, nsIndex, nsCollation, nsFields});
        TDBNode* raw = node.get();
        frame.AddNode(std::move(node), nullptr);
        raw->RefreshChildren();
        frame.Tree()->FullExpand();
        frame.resize(250, 600);
        frame.show();
        QApplication::processEvents();
        gBestFrameMs = std::min(gBestFrameMs, timer.nsecsElapsed() / 1e6);
        if (CountRows(frame.Model()) < kTables) state.SkipWithError("the tree is short");
    }
}
BENCHMARK(BM_ExplorerFrameFillsAndExpands)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gBestBuilderMs < std::numeric_limits<double>::max() &&
        gBestFrameMs < std::numeric_limits<double>::max())
        std::printf("\n%d tables: query builder opens in %.1f ms, the object tree frame fills and expands in "
                    "%.1f ms: %.2fx (target: within 2x)\n",
                    kTables, gBestBuilderMs, gBestFrameMs, gBestBuilderMs / gBestFrameMs);
    return 0;
}
