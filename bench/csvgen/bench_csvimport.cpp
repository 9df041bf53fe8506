// A CSV file of a million rows of six columns imported by the import wizard
// (offscreen, one transaction) beside the sqlite3 shell's
// ".import --csv --skip 1" of the same file into an identical table. Prints
// the ratio of the two wall times, held to at most 1.5.
#include "components/bksqlite3db.h"
#include "components/sqlitedatasets.h"
#include "dba/importform.h"
#include "ui/fileframe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include "support/goal.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

// Writes one CSV file and imports it through the wizard and through the sqlite3 shell, each time
// into a fresh table made by the same statement. CsvPath creates the file on first use, and Shell
// both prepares the tables and performs the shell's import. Preparation runs with the benchmark
// clock paused, and separate timers started afterwards feed the file-level minima. main creates
// the QApplication before running the benchmarks, because the wizard is a widget.
constexpr int kRows = 1000000;
const char* const kTable = "CREATE TABLE t(id INTEGER, n INTEGER, x REAL, name TEXT, note TEXT, code TEXT);";
double gOwnMs = std::numeric_limits<double>::max();
double gReadMs = 0; // of the wizard's best run: reading and checking the file
double gShellMs = std::numeric_limits<double>::max();

QTemporaryDir& Dir() {
    // Created on the first call and removed at program exit, so the CSV file and the databases
    // outlive the benchmark that made them.
    static QTemporaryDir dir;
    return dir;
}

// The file, written once: numbers, reals, short texts, quoted texts with commas.
const QString& CsvPath() {
    // The lambda runs once, and later calls return the stored path. It is empty if the file could
    // not be opened for writing.
    static const QString path = [] {
        const QString file = Dir().filePath(QStringLiteral("rows.csv"));
        std::FILE* out = std::fopen(QFile::encodeName(file).constData(), "wb");
        if (!out) return QString();
        std::fputs("id,n,x,name,note,code\n", out);
        // Row 3 reads 3,23757,0.375,name3,"note, with a comma 3",C3. The LL keeps the product in
        // 64 bits, as 1,000,000 * 7919 exceeds a 32-bit int; the remainder is below 100,000 and
        // fits the cast. Eighths need at most three decimals, so %.3f loses nothing.
        for (int i = 1; i <= kRows; ++i)
            std::fprintf(out, "%d,%d,%.3f,name%d,\"note, with a comma %d\",C%d\n", i,
                         static_cast<int>(i * 7919LL % 100000), i / 8.0, i % 5000, i, i % 97);
        std::fclose(out);
        return file;
    }();
    return path;
}

bool Shell(const QString& database, const QString& script) {
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), database});
    shell.write(script.toUtf8());
    // Closing the input gives the shell its end of file. Without it the shell would keep waiting
    // for commands and the unlimited wait below would not return.
    shell.closeWriteChannel();
    shell.waitForFinished(-1);
    // Any text on standard error counts as failure, even with exit code 0.
    return shell.exitCode() == 0 && shell.readAllStandardError().isEmpty();
}

void BM_ImportWizard(benchmark::State& state) {
    const QString& csv = CsvPath();
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString database = Dir().filePath(QStringLiteral("own%1.db").arg(run++));
        if (!Shell(database, kTable)) state.SkipWithError("the table could not be made");
        TBkSqlite3DB db;
        db.SetDatabase(database);
        db.SetConnected(true);
        TASQLite3Table table;
        table.SetConnection(&db);
        table.SetTableName(QStringLiteral("t"));
        table.Open();
        // Declared after db and table, so it is destroyed before them at the end of the iteration;
        // it was handed a pointer to the table.
        TFormImport form;
        form.SetTarget(QString(), QStringLiteral("t"), &table);
        form.show();
        form.jfeFile()->SetFileName(csv);
        form.cbbEncoding()->setCurrentText(QStringLiteral("UTF8"));
        form.UpdateNow();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        form.next(); // reads the whole file
        // An intermediate reading: the timer runs on, so the final time includes this part.
        const double readMs = timer.nsecsElapsed() / 1e6;
        form.next(); // the import
        // qWaitFor keeps processing events while it polls WorkDone, and gives up after 600,000 ms,
        // which is ten minutes.
        if (!QTest::qWaitFor([&] { return form.Page(form.PageProgress())->WorkDone(); }, 600000))
            state.SkipWithError("the import did not end");
        const double ms = timer.nsecsElapsed() / 1e6;
        // Both values are replaced together so that the reading time belongs to the best run; two
        // separate minima could mix two runs.
        if (ms < gOwnMs) {
            gOwnMs = ms;
            gReadMs = readMs;
        }
        if (form.ImportedRows() != kRows) state.SkipWithError("not every row was imported");
    }
}
BENCHMARK(BM_ImportWizard)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ShellImport(benchmark::State& state) {
    const QString& csv = CsvPath();
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString database = Dir().filePath(QStringLiteral("shell%1.db").arg(run++));
        if (!Shell(database, kTable)) state.SkipWithError("the table could not be made");
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        // The table already exists, so .import would store the header line as a row; --skip 1
        // drops it. The quotes keep the path one argument.
        if (!Shell(database, QStringLiteral(".import --csv --skip 1 '%1' t\n").arg(csv)))
            state.SkipWithError("the shell failed");
        gShellMs = std::min(gShellMs, timer.nsecsElapsed() / 1e6);
    }
}
BENCHMARK(BM_ShellImport)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // Has to be set before the QApplication is constructed, because Qt chooses its platform plugin
    // there. With offscreen no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gOwnMs < std::numeric_limits<double>::max() && gShellMs < std::numeric_limits<double>::max())
        std::printf(
            "\nImport of %d rows of six columns: wizard %.0f ms (reading and checking the file %.0f ms), "
            "sqlite3 shell .import %.0f ms, ratio %s\n",
            kRows, gOwnMs, gReadMs, gShellMs, benchsupport::AtMost(gOwnMs / gShellMs, 1.5).c_str());
    return 0;
}
