// A large BLOB through the BLOB stream of a table dataset: written in 1 MB
// pieces (as an editor loads a file) and posted, then read back through a
// stream after the table is opened again. Prints the peak memory the process
// grew by in each direction, per BLOB size (goal: at most 1.2x the value).
//
// The sizes run in one process, smallest first: the first carries what a
// process spends once, on its first BLOB (the engine's page cache of up to
// 2 MB, the allocator's first pages), which later connections reuse. Give
// --benchmark_filter=WriteAndRead/50/ to measure one size in a fresh process.
#include "components/blobstream.h"
#include "components/sqlitedatasets.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "support/goal.h"
#include "support/peakmemory.h"

#include <cstdio>
#include <cstring>
#include <map>

namespace {

constexpr qint64 kMB = 1024 * 1024;

struct Peaks {
    std::int64_t write = 0;
    std::int64_t read = 0;
};
std::map<qint64, Peaks> gPeaks; // by BLOB size in MB

void BM_BlobStreamWriteAndRead(benchmark::State& state) {
    const qint64 megabytes = state.range(0);
    const qint64 size = megabytes * kMB;
    QByteArray piece(int(kMB), '\0');
    for (int i = 0; i < piece.size(); ++i)
        piece[i] = static_cast<char>(i * 131 + 7);
    Peaks& peaks = gPeaks[megabytes];
    for (auto _ : state) {
        QTemporaryDir dir;
        TASQLite3DB db;
        db.SetDatabase(dir.path() + QStringLiteral("/blob.db"));
        db.SetConnected(true);
        db.SQLite3_ExecSQL(QStringLiteral("create table t(id integer primary key, data blob);"
                                          "insert into t(id) values (1);"));
        {
            TASQLite3Table table;
            table.SetConnection(&db);
            table.SetTableName(QStringLiteral("t"));
            table.Open();
            table.Edit();
            benchsupport::ResetPeak();
            const std::int64_t before = benchsupport::StatusBytes("VmRSS:");
            {
                auto stream = table.CreateBlobStream(table.FieldByName(QStringLiteral("data")), bmWrite);
                for (qint64 written = 0; written < size; written += piece.size())
                    stream->write(piece);
            }
            table.Post();
            peaks.write = std::max(peaks.write, benchsupport::StatusBytes("VmHWM:") - before);
        }
        {
            benchsupport::ResetPeak();
            const std::int64_t before = benchsupport::StatusBytes("VmRSS:");
            TASQLite3Table table;
            table.SetConnection(&db);
            table.SetTableName(QStringLiteral("t"));
            table.Open();
            auto stream = table.CreateBlobStream(table.FieldByName(QStringLiteral("data")), bmRead);
            QByteArray chunk(int(kMB), '\0');
            qint64 total = 0;
            for (qint64 n; (n = stream->read(chunk.data(), chunk.size())) > 0;)
                total += n;
            peaks.read = std::max(peaks.read, benchsupport::StatusBytes("VmHWM:") - before);
            if (total != size) state.SkipWithError("the BLOB read back has the wrong size");
        }
        db.SetConnected(false);
    }
    state.SetBytesProcessed(state.iterations() * size * 2);
}
BENCHMARK(BM_BlobStreamWriteAndRead)
    ->Arg(10)
    ->Arg(50)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nPeak memory growth through the BLOB stream, against the value's size\n");
    for (const auto& [megabytes, peaks] : gPeaks)
        std::printf("  BLOB of %4lld MB: write and post %7.1f MB, %s; open and read %7.1f MB, %s\n",
                    static_cast<long long>(megabytes), peaks.write / double(kMB),
                    benchsupport::AtMost(peaks.write / double(megabytes * kMB), 1.2).c_str(),
                    peaks.read / double(kMB),
                    benchsupport::AtMost(peaks.read / double(megabytes * kMB), 1.2).c_str());
    return 0;
}
