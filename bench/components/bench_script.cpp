// A long upgrade script (about 12 MB, 160,000 statements: tables, inserts,
// updates and deletes in one transaction) run through SQLite3_ExecSQL, beside
// the sqlcipher shell's ".read" of the same file in a separate process.
// Prints the ratio of the two wall times (goal: at most 1.5x). Running the
// script must take time in proportion to its length: each statement is
// prepared from the rest of the text in place, never from a copy of it.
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

namespace {

// Generates one long SQL script, keeps it both in memory and in a file, and compares the best wall
// time of running it in process with that of the shell reading it. TheScript builds it on first
// use, and both benchmarks call it before their loops, so generating it is not timed. The script
// creates its own tables, so each iteration works on a new database file. main prints the ratio
// only when both minima have been set.
constexpr int kStatements = 160000;
constexpr int kTables = 20;
double gBestOwnMs = std::numeric_limits<double>::max();
double gBestShellMs = std::numeric_limits<double>::max();
qint64 gScriptBytes = 0;

struct Script {
    QTemporaryDir dir;
    QString path;
    QByteArray text;
    Script() {
        path = dir.path() + QStringLiteral("/upgrade.sql");
        // Room for the whole text up front, so that appending 160,000 statements does not keep
        // moving the buffer.
        text.reserve(13 * 1024 * 1024);
        for (int t = 0; t < kTables; ++t)
            text += QStringLiteral("CREATE TABLE item_%1(id INTEGER PRIMARY KEY, name TEXT NOT NULL, "
                                   "price REAL, note TEXT);\n")
                        .arg(t)
                        .toUtf8();
        text += "BEGIN;\n";
        // The bounds make the total come out at kStatements: 20 CREATE statements, BEGIN, 159,978
        // passes of this loop and COMMIT are 160,000.
        for (int i = kTables; i < kStatements - 2; ++i) {
            const int table = i % kTables;
            // The last digit of i picks the kind of statement: of i = 40 to 49, 47 gives an
            // UPDATE, 49 a DELETE and the other eight give INSERTs.
            switch (i % 10) {
            case 7:
                text +=
                    QStringLiteral("UPDATE item_%1 SET price = price * 1.05, note = 'repriced in step %2' "
                                   "WHERE id = %3;\n")
                        .arg(table)
                        .arg(i)
                        .arg(i - 7)
                        .toUtf8();
                break;
            case 9:
                text += QStringLiteral("DELETE FROM item_%1 WHERE id = %2 AND note IS NULL;\n")
                            .arg(table)
                            .arg(i - 20)
                            .toUtf8();
                break;
            default:
                // One arg call fills both places of %2. For i = 45 the row goes into item_5 with
                // id 45, name 'article 45' and price 11.25. Since i only grows, no id is inserted
                // twice and the primary key holds.
                text += QStringLiteral("INSERT INTO item_%1(id, name, price, note) VALUES (%2, 'article "
                                       "%2', %3, NULL);\n")
                            .arg(table)
                            .arg(i)
                            .arg(i * 0.25, 0, 'g', 17)
                            .toUtf8();
                break;
            }
        }
        text += "COMMIT;\n";
        QFile file(path);
        // The file object is local, so it is flushed and closed when the constructor returns,
        // before a shell opens the path.
        if (file.open(QIODevice::WriteOnly)) file.write(text);
        gScriptBytes = text.size();
    }
};

Script& TheScript() {
    static Script script;
    return script;
}

void BM_ExecSqlScript(benchmark::State& state) {
    Script& script = TheScript();
    // Converted once, outside the loop, so the timed call starts from a ready QString.
    const QString text = QString::fromUtf8(script.text);
    int run = 0;
    for (auto _ : state) {
        TASQLite3DB db;
        // Both benchmarks put their databases in the script's directory; the prefixes own and
        // shell keep the names apart.
        db.SetDatabase(script.dir.path() + QStringLiteral("/own%1.db").arg(run++));
        db.SetConnected(true);
        QElapsedTimer timer;
        timer.start();
        // No transaction is started here, because the text brings its own BEGIN and COMMIT. The
        // CREATE statements stand before that BEGIN.
        db.SQLite3_ExecSQL(text);
        gBestOwnMs = std::min(gBestOwnMs, timer.nsecsElapsed() / 1e6);
        db.SetConnected(false);
    }
    // Both benchmarks count the same UTF-8 length per iteration, so their byte rates can be
    // compared.
    state.SetBytesProcessed(state.iterations() * script.text.size());
}
BENCHMARK(BM_ExecSqlScript)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ShellReadScript(benchmark::State& state) {
    Script& script = TheScript();
    int run = 0;
    for (auto _ : state) {
        const QString db = script.dir.path() + QStringLiteral("/shell%1.db").arg(run++);
        QProcess shell;
        QElapsedTimer timer;
        timer.start();
        // The single quotes keep the path one argument of .read even if it contains spaces. The
        // measured time includes starting the process.
        shell.start(QStringLiteral("sqlcipher"),
                    {QStringLiteral("-batch"), db, QStringLiteral(".read '%1'").arg(script.path)});
        shell.waitForFinished(-1);
        gBestShellMs = std::min(gBestShellMs, timer.nsecsElapsed() / 1e6);
        // The exit code is meaningful only once the process has finished, hence after the wait.
        if (shell.exitCode() != 0) state.SkipWithError("the shell failed");
    }
    state.SetBytesProcessed(state.iterations() * script.text.size());
}
BENCHMARK(BM_ShellReadScript)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Both sides are required: with one filtered out, the ratio would be formed with the largest
    // double.
    if (gBestOwnMs < std::numeric_limits<double>::max() && gBestShellMs < std::numeric_limits<double>::max())
        std::printf("\nScript of %d statements (%.1f MB): SQLite3_ExecSQL %.1f ms, sqlcipher shell .read "
                    "%.1f ms, ratio %s\n",
                    kStatements, gScriptBytes / (1024.0 * 1024.0), gBestOwnMs, gBestShellMs,
                    benchsupport::AtMost(gBestOwnMs / gBestShellMs, 1.5).c_str());
    return 0;
}
