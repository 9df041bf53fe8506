// A hundred thousand rows of four generated columns (a sequence, random
// strings, random integers, values from a list) written by the test-data
// generator wizard (offscreen, one transaction), beside the sqlite3 shell
// running the same rows as INSERT statements in one transaction. Prints the
// ratio of the two wall times, held to at most 2.
#include "components/bksqlite3db.h"
#include "components/sqlitedatasets.h"
#include "datagen/datagensettings.h"
#include "dba/generatorform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QProcess>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include "support/goal.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

// Fills a four-column table through the generator wizard, then has the sqlite3 shell insert the
// same rows from a script. BM_ShellInserts takes its rows from the database named in gLastOwn, so
// BM_GeneratorWizard has to run before it; registering it first gives that order. Shell serves to
// create the table, to read the rows back and to replay them. The lowest wall time of each side
// goes to main for the ratio.
constexpr int kRows = 100000;
const char* const kTable = "CREATE TABLE t(id INTEGER, name TEXT, n INTEGER, kind TEXT);";
double gOwnMs = std::numeric_limits<double>::max();
double gShellMs = std::numeric_limits<double>::max();
QString gLastOwn; // the database the wizard filled last

QTemporaryDir& Dir() {
    // Lives until the program exits, so the wizard's last database is still there when the second
    // benchmark reads it.
    static QTemporaryDir dir;
    return dir;
}

QByteArray Shell(const QString& database, const QByteArray& script, bool* ok = nullptr) {
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), database});
    shell.write(script);
    // Ends the shell's input; it would otherwise wait for more commands while this process waits
    // for it.
    shell.closeWriteChannel();
    shell.waitForFinished(-1);
    // Standard error is read apart from standard output, so the returned bytes hold query output
    // alone. Callers that pass no ok get no word of a failure.
    if (ok) *ok = shell.exitCode() == 0 && shell.readAllStandardError().isEmpty();
    return shell.readAllStandardOutput();
}

void BM_GeneratorWizard(benchmark::State& state) {
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        gLastOwn = Dir().filePath(QStringLiteral("own%1.db").arg(run++));
        bool ok = false;
        Shell(gLastOwn, kTable, &ok);
        if (!ok) state.SkipWithError("the table could not be made");
        TBkSqlite3DB db;
        db.SetDatabase(gLastOwn);
        db.SetConnected(true);
        TASQLite3Table table;
        table.SetConnection(&db);
        table.SetTableName(QStringLiteral("t"));
        table.Open();
        TFormGenerator form;
        form.SetTable(&table, QString(), QStringLiteral("t"));
        // run was already raised when the file was named, so the seeds are 1, 2 and 3, and
        // repeating the benchmark uses the same ones.
        form.SetEngine(std::make_shared<std::mt19937_64>(run));
        // The indexes follow the columns of kTable: 0 is id, 1 name, 2 n and 3 kind.
        form.Settings(0)->SetGeneratorType(gtSequence);
        form.Settings(1)->SetGeneratorType(gtRandom);
        form.Settings(2)->SetGeneratorType(gtRandom);
        form.Settings(2)->SetRandDataType(dtInteger);
        form.Settings(2)->SetRandIntMax(1000000000000LL);
        form.Settings(3)->SetGeneratorType(gtList);
        form.Settings(3)->SetValueList({"alpha", "beta", "gamma", "delta", "epsilon"});
        // One item per column of kTable; a change in the number of columns must be carried over to
        // this bound and to the settings above.
        for (int i = 0; i < 4; ++i)
            form.FrameTable()->topLevelItem(i)->setCheckState(0, Qt::Checked);
        form.show();
        form.UpdateNow();
        form.next();
        // Set after the first next and before the timer, so that only the step that generates and
        // writes the rows is measured.
        form.edtRecordCnt()->setValue(kRows);
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        form.next();
        // Events are processed during the wait, for up to ten minutes.
        if (!QTest::qWaitFor([&] { return form.Page(form.pgGen())->WorkDone(); }, 600000))
            state.SkipWithError("the run did not end");
        gOwnMs = std::min(gOwnMs, timer.nsecsElapsed() / 1e6);
        // An entry in the log means that a row was refused, and the run is reported as failed.
        if (form.lstLog()->count() != 0) state.SkipWithError("rows were refused");
    }
}
BENCHMARK(BM_GeneratorWizard)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ShellInserts(benchmark::State& state) {
    // The wizard's last rows as INSERT statements.
    const QByteArray inserts = Shell(gLastOwn, ".mode insert t\nSELECT * FROM t;\n");
    // The shell's insert mode prints each row as an INSERT statement for t, so the replay stores
    // the generated values themselves. BEGIN and COMMIT put them in one transaction; without them
    // SQLite would commit after every row.
    const QByteArray script = QByteArray(kTable) + "\nBEGIN;\n" + inserts + "COMMIT;\n";
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The script starts with CREATE TABLE, so it needs a new file each time. Creating the
        // table and starting the process fall inside the measured time.
        const QString database = Dir().filePath(QStringLiteral("shell%1.db").arg(run++));
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        bool ok = false;
        Shell(database, script, &ok);
        gShellMs = std::min(gShellMs, timer.nsecsElapsed() / 1e6);
        if (!ok) state.SkipWithError("the shell failed");
    }
}
BENCHMARK(BM_ShellInserts)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // Read when the QApplication is constructed, so it must come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The ratio is printed only if both benchmarks stored a time; a filter can leave either one at
    // its start value.
    if (gOwnMs < std::numeric_limits<double>::max() && gShellMs < std::numeric_limits<double>::max())
        std::printf("\n%d generated rows of four columns: wizard %.0f ms, sqlite3 shell INSERTs in one "
                    "transaction %.0f ms, ratio %s\n",
                    kRows, gOwnMs, gShellMs, benchsupport::AtMost(gOwnMs / gShellMs, 2).c_str());
    return 0;
}
