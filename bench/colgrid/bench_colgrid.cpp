// The column grid's cell store against QStandardItemModel: filling 2,000
// rows of 10 columns cell by cell (a table of 2,000 columns opened in the
// designer), then inserting and deleting rows in the middle.
#include "ui/colgridmodel.h"

#include <QStandardItemModel>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 2000;
constexpr int kCols = 10;
constexpr int kEdits = 200;

QString Text(int col, int row) {
    return QStringLiteral("c%1_%2").arg(col).arg(row);
}

void ColumnGrid(benchmark::State& state) {
    for (auto _ : state) {
        TColGridModel grid;
        grid.SetColCount(kCols + 1);
        grid.SetRowCount(kRows + 1);
        for (int row = 1; row <= kRows; ++row)
            for (int col = 1; col <= kCols; ++col)
                grid.SetCells(col, row, Text(col, row));
        for (int i = 0; i < kEdits; ++i)
            grid.InsertRow(kRows / 2);
        for (int i = 0; i < kEdits; ++i)
            grid.DeleteRow(kRows / 2);
        benchmark::DoNotOptimize(grid.Cells(kCols, kRows));
    }
}
BENCHMARK(ColumnGrid)->Unit(benchmark::kMillisecond);

void StandardItemModel(benchmark::State& state) {
    for (auto _ : state) {
        QStandardItemModel model(kRows, kCols);
        for (int row = 0; row < kRows; ++row)
            for (int col = 0; col < kCols; ++col)
                model.setData(model.index(row, col), Text(col + 1, row + 1));
        for (int i = 0; i < kEdits; ++i)
            model.insertRow(kRows / 2);
        for (int i = 0; i < kEdits; ++i)
            model.removeRow(kRows / 2);
        benchmark::DoNotOptimize(model.data(model.index(kRows - 1, kCols - 1)));
    }
}
BENCHMARK(StandardItemModel)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
