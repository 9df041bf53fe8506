// 100,000 inserts in one transaction through SQLite3_ExecSQL with numbered
// parameters, beside the sqlcipher shell running the same inserts as a
// script. Prints the ratio of the two wall times (target: within 1.2x).
#include "components/asqlite3db.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

namespace {

constexpr int kRows = 100000;
double gBestOwnMs = std::numeric_limits<double>::max();
double gBestShellMs = std::numeric_limits<double>::max();

QString RowText(int i) {
    return QStringLiteral("row number %1 of the benchmark").arg(i);
}

void BM_ExecSqlInserts(benchmark::State& state) {
    for (auto _ : state) {
        QTemporaryDir dir;
        TASQLite3DB db;
        db.SetDatabase(dir.path() + QStringLiteral("/own.db"));
        db.SetConnected(true);
        db.SQLite3_ExecSQL(QStringLiteral("create table t(id integer, name text, price real)"));
        TField id(QStringLiteral("id"), ftLargeint), name(QStringLiteral("name"), ftWideString),
            price(QStringLiteral("price"), ftFloat);
        TFieldList fields{&id, &name, &price};
        const QString insert = QStringLiteral("insert into t values (:0, :1, :2)");
        // The values are made beforehand, as the shell's script is.
        std::vector<QString> names;
        names.reserve(kRows);
        for (int i = 0; i < kRows; ++i)
            names.push_back(RowText(i));
        QElapsedTimer timer;
        timer.start();
        db.StartTransaction();
        for (int i = 0; i < kRows; ++i) {
            id.SetAsLargeInt(i);
            name.SetAsString(names[i]);
            price.SetAsFloat(i * 0.25);
            db.SQLite3_ExecSQL(insert, &fields);
        }
        db.Commit();
        gBestOwnMs = std::min(gBestOwnMs, timer.nsecsElapsed() / 1e6);
        db.SetConnected(false);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ExecSqlInserts)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ShellInserts(benchmark::State& state) {
    QTemporaryDir dir;
    const QString scriptPath = dir.path() + QStringLiteral("/inserts.sql");
    {
        QFile script(scriptPath);
        script.open(QIODevice::WriteOnly);
        script.write("create table t(id integer, name text, price real);\nbegin;\n");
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
        const QString db = dir.path() + QStringLiteral("/shell%1.db").arg(run++);
        QProcess shell;
        shell.setStandardInputFile(scriptPath);
        QElapsedTimer timer;
        timer.start();
        shell.start(QStringLiteral("sqlcipher"), {QStringLiteral("-batch"), db});
        shell.waitForFinished(-1);
        gBestShellMs = std::min(gBestShellMs, timer.nsecsElapsed() / 1e6);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ShellInserts)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gBestOwnMs < std::numeric_limits<double>::max() && gBestShellMs < std::numeric_limits<double>::max())
        std::printf("\n%d inserts in one transaction: SQLite3_ExecSQL %.1f ms, sqlcipher shell %.1f ms, "
                    "ratio %.2fx (target 1.2x)\n",
                    kRows, gBestOwnMs, gBestShellMs, gBestOwnMs / gBestShellMs);
    return 0;
}
