// Painting and dragging in the diagram view: a full repaint of a 1280 × 800
// view holding 50 tables of 30 fields joined by 49 links, at zoom 1.0 and
// 0.25, and one drag step of a table with 10 links (the move and the repaint).
// Goal: each at most 16 ms, so that the view keeps 60 frames a second.
#include "diagram/diagramview.h"
#include "diagram/ertable.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include "support/goal.h"

#include <chrono>
#include <memory>

namespace {

constexpr int kTables = 50;
constexpr int kFields = 30;

struct TDiagramFixture {
    TDiagramFixture() {
        view.resize(1280, 800);
        view.SetVirtualWidth(6400);
        view.SetVirtualHeight(4800);
        view.show();
        std::vector<TDiagramERTable*> tables;
        for (int t = 0; t < kTables; ++t) {
            auto table = std::make_unique<TDiagramERTable>();
            table->TableName = QStringLiteral("Table%1").arg(t);
            table->TableAlias = QStringLiteral("t%1").arg(t);
            table->Checkable = true;
            for (int f = 0; f < kFields; ++f)
                table->Add(TFieldItem{QStringLiteral("Field%1_%2").arg(t).arg(f),
                                      QStringLiteral("VARCHAR(40)"), f == 0, f == 1, f % 3 == 0});
            const double left = (t % 10) * 300 + 10, top = (t / 10) * 540 + 10;
            table->SetRect(left, top, left + 200, top + table->MinHeight);
            tables.push_back(static_cast<TDiagramERTable*>(view.Diagrams()->Add(std::move(table))));
        }
        // A chain through every table, and table 0 joined to ten others.
        auto join = [&](TDiagramERTable* a, int rowA, TDiagramERTable* b, int rowB) {
            auto link = std::make_unique<TDiagramMappingLink>();
            link->StartLink()->SetDiagram(a);
            link->StartLink()->StoreOffsetXFactor(1);
            link->StartLink()->SetOffsetYFactor((rowA + 1.5) * 16 / (a->Bottom() - a->Top()));
            link->EndLink()->SetDiagram(b);
            link->EndLink()->SetOffsetYFactor((rowB + 1.5) * 16 / (b->Bottom() - b->Top()));
            view.Diagrams()->Add(std::move(link))->SetSelected(false);
        };
        for (int t = 1; t < kTables; ++t)
            join(tables[t - 1], t % kFields, tables[t], (t * 7) % kFields);
        dragged = tables[kTables - 1];
        for (int t = 0; t < 10; ++t)
            join(tables[t], 2, dragged, 3 + t);
        Paint(); // the first drawing fits each table to its content
    }

    void Paint() {
        image.fill(Qt::black);
        QPainter painter(&image);
        view.PaintView(painter);
    }

    TDiagramView view;
    QImage image{1280, 800, QImage::Format_ARGB32_Premultiplied};
    TDiagramERTable* dragged = nullptr;
};

// Made by the first benchmark that runs, and destroyed by main while the
// application still exists: its view is a widget.
std::unique_ptr<TDiagramFixture> gFixture;

TDiagramFixture& Fixture() {
    if (!gFixture) gFixture = std::make_unique<TDiagramFixture>();
    return *gFixture;
}

// The time of one pass beside the frame's 16 ms, as the row's label.
void LabelPerPass(benchmark::State& state, std::chrono::steady_clock::time_point start,
                  const std::string& what) {
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (state.iterations() > 0)
        state.SetLabel(what +
                       benchsupport::AtMost(ms / static_cast<double>(state.iterations()), 16, " ms", 1));
}

void BM_FullRepaint(benchmark::State& state) {
    TDiagramFixture& f = Fixture();
    f.view.SetZoom(state.range(0) / 100.0);
    f.Paint();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        f.Paint();
    LabelPerPass(state, start, QStringLiteral("zoom %1%: ").arg(state.range(0)).toStdString());
}
BENCHMARK(BM_FullRepaint)->Arg(100)->Arg(25)->Unit(benchmark::kMillisecond);

void BM_DragStep(benchmark::State& state) {
    TDiagramFixture& f = Fixture();
    f.view.SetZoom(1.0);
    f.view.horizontalScrollBar()->setValue(0);
    f.view.verticalScrollBar()->setValue(0);
    // Bring the dragged table into view and grab it by its title.
    f.dragged->SetRect(300.0, 100.0, 300.0 + (f.dragged->Right() - f.dragged->Left()),
                       100.0 + (f.dragged->Bottom() - f.dragged->Top()));
    QWidget* viewport = f.view.viewport();
    const QPointF grab(310, 105);
    QMouseEvent press(QEvent::MouseButtonPress, grab, viewport->mapToGlobal(grab), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    int step = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const QPointF to(grab.x() + (step % 40) * 3, grab.y() + (step % 40) * 2);
        ++step;
        QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        f.Paint();
    }
    LabelPerPass(state, start, "");
    QMouseEvent release(QEvent::MouseButtonRelease, grab, viewport->mapToGlobal(grab), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
}
BENCHMARK(BM_DragStep)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gFixture.reset();
    return 0;
}
