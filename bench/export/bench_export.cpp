// A million rows of six columns (integers, reals, texts, a date text, nulls)
// read into memory once, then written as UTF-8 CSV by the export writer,
// beside the sqlcipher shell's ".mode csv" output of the same table. Prints
// both wall times and their ratio, held to at most 1.2, and the
// time of the same rows written as an .xlsx workbook.
#include "components/bksqlite3db.h"
#include "db/gridexport.h"
#include "db/officeexport.h"
#include "db/sqlinsertexport.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "support/goal.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

constexpr int kRows = 1000000;
// Each best time starts at the largest double, so std::min takes the first sample whatever it is.
// A value still at that maximum in main means that its benchmark did not run, for instance because
// a command-line filter left it out.
double gCsvMs = std::numeric_limits<double>::max();
double gShellMs = std::numeric_limits<double>::max();
double gXlsxMs = std::numeric_limits<double>::max();

// Created on the first call and kept for the whole process, because the source database and the
// three output files share it. The QTemporaryDir removes the folder with its contents when the
// static is destroyed at exit.
QTemporaryDir& Dir() {
    static QTemporaryDir dir;
    return dir;
}

const QString& SourcePath() {
    static const QString path = [] {
        const QString file = Dir().path() + QStringLiteral("/source.db");
        TBkSqlite3DB db;
        db.SetDatabase(file);
        db.Open();
        db.SQLite3_ExecSQL(QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, qty INTEGER, price REAL, "
                                          "name TEXT, made TEXT, note TEXT);"));
        // The recursion stops at i = kRows, so ids run from 1 to 1000000 without gaps. Row 3001
        // gets qty 1, the date 2020-01-02 (3001 % 3000 = 1 day) and a note; row 3 gets a null
        // note. Dividing by 7.0 keeps price a real, and the comma in the note makes a CSV writer
        // quote that field. Keep the space after each SQL % sign: QString::arg would take "%1000"
        // for a place marker.
        db.SQLite3_ExecSQL(
            QStringLiteral(
                "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                "INSERT INTO t SELECT i, i % 1000, i / 7.0, 'name ' || i, date('2020-01-01', '+' || (i % "
                "3000) || ' days'), "
                "CASE WHEN i % 3 = 0 THEN NULL ELSE 'a note, with a comma' END FROM n; COMMIT;")
                .arg(kRows));
        return file;
    }();
    return path;
}

// Both export benchmarks read this one row set, so the table is opened by whichever runs first,
// before its timed loop. The connection is declared ahead of the rows so that it outlives them at
// exit.
TTableRows& Rows() {
    static TBkSqlite3DB db;
    static TTableRows rows;
    if (!rows.Active()) {
        db.SetDatabase(SourcePath());
        db.Open();
        rows.Open(&db, QStringLiteral("[t]"));
    }
    return rows;
}

void BM_CsvExport(benchmark::State& state) {
    TTableRows& rows = Rows();
    const QString file = Dir().path() + QStringLiteral("/out.csv");
    for (auto _ : state) {
        TJvDBGridCSVExport writer;
        writer.SetExportSeparator(esComma);
        writer.SetQuoteEveryTime(false);
        writer.SetEncoding(encUtf8);
        // Setting up the writer stays ahead of the timer, so gCsvMs covers ExportGrid alone. The
        // time that the benchmark library itself reports covers the whole loop body.
        writer.SetDataSet(&rows);
        writer.SetFileName(file);
        QElapsedTimer timer;
        timer.start();
        if (!writer.ExportGrid()) state.SkipWithError("the export failed");
        gCsvMs = std::min(gCsvMs, timer.nsecsElapsed() / 1e6);
    }
    // Each pass writes the same file name, so the size of the last file times the number of passes
    // gives the bytes written.
    state.SetBytesProcessed(state.iterations() * QFileInfo(file).size());
}
BENCHMARK(BM_CsvExport)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ShellCsv(benchmark::State& state) {
    const QString& source = SourcePath();
    const QString file = Dir().path() + QStringLiteral("/shell.csv");
    for (auto _ : state) {
        QProcess shell;
        // The shell writes straight into the file, so no time goes into piping its output through
        // this process. Its time does include starting the process and reading the table from the
        // database, while the export writer begins with rows already in memory.
        shell.setStandardOutputFile(file);
        QElapsedTimer timer;
        timer.start();
        shell.start(QStringLiteral("sqlcipher"),
                    {QStringLiteral("-batch"), QStringLiteral("-csv"), QStringLiteral("-header"), source,
                     QStringLiteral("SELECT * FROM t")});
        // -1 turns off the default limit of 30 seconds, which a slow machine could pass with a
        // million rows.
        shell.waitForFinished(-1);
        gShellMs = std::min(gShellMs, timer.nsecsElapsed() / 1e6);
        if (shell.exitCode() != 0) state.SkipWithError("the shell failed");
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(file).size());
}
// The work happens in a child process, whose processor time is not counted here, so only wall time
// is meaningful.
BENCHMARK(BM_ShellCsv)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_XlsxExport(benchmark::State& state) {
    TTableRows& rows = Rows();
    const QString file = Dir().path() + QStringLiteral("/out.xlsx");
    for (auto _ : state) {
        TJvDBGridExcelExport writer;
        writer.SetDataSet(&rows);
        writer.SetFileName(file);
        QElapsedTimer timer;
        timer.start();
        if (!writer.ExportGrid()) state.SkipWithError("the export failed");
        gXlsxMs = std::min(gXlsxMs, timer.nsecsElapsed() / 1e6);
    }
}
BENCHMARK(BM_XlsxExport)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double none = std::numeric_limits<double>::max();
    // The ratio needs both times. With 900 ms for the writer and 800 ms for the shell it is 1.125,
    // within the limit of 1.2.
    if (gCsvMs < none && gShellMs < none)
        std::printf("\n%d rows of six columns to UTF-8 CSV: export writer %.0f ms, sqlcipher shell .mode csv "
                    "%.0f ms, ratio %s\n",
                    kRows, gCsvMs, gShellMs, benchsupport::AtMost(gCsvMs / gShellMs, 1.2).c_str());
    if (gXlsxMs < none) std::printf("The same rows to .xlsx (constant memory): %.0f ms\n", gXlsxMs);
    return 0;
}
