// The SQL editor frame's two costs while the user types: the background check
// from the end of the pause to the error marks on a 100 KB script with errors
// (the real Syntaxer, loaded from beside the program; goal: at most 30 ms), and a completion list
// opening on a database with 1,000 tables (the check of the text as typed,
// the schema and keyword items, the popup).
#include "components/bksqlite3db.h"
#include "editor/sqleditorframe.h"
#include "ui/editorutils.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "support/goal.h"

#include <chrono>

namespace {

// The pause clock, ended by the benchmark.
class TManualTimer : public TCheckTimer {
public:
    void Start(int) override { Active = true; }
    void Stop() override { Active = false; }
    void Fire() {
        Active = false;
        Timeout();
    }
    bool Active = false;
};

// About 100 KB of statements of several kinds; every 40th is broken.
QString ScriptWithErrors(int bytes, int* broken) {
    const QString statements[] = {
        QStringLiteral("SELECT a.Name, b.Title, count(*) AS n FROM Artist a JOIN Album b ON a.ArtistId = "
                       "b.ArtistId WHERE b.Title LIKE '%rock%' GROUP BY a.Name ORDER BY n DESC;\n"),
        QStringLiteral("INSERT INTO Track (TrackId, Name, AlbumId, Milliseconds) VALUES (1, 'For Those "
                       "About To Rock (We Salute You)', 1, 343719);\n"),
        QStringLiteral(
            "UPDATE Invoice SET Total = (SELECT sum(UnitPrice * Quantity) FROM InvoiceLine l WHERE "
            "l.InvoiceId = Invoice.InvoiceId) WHERE BillingCountry = '日本';\n"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS t_%1 (id INTEGER PRIMARY KEY, name TEXT NOT NULL, price "
                       "REAL CHECK (price >= 0));\n"),
    };
    QString script;
    int n = 0;
    *broken = 0;
    while (script.toUtf8().size() < bytes) {
        QString s = statements[n % 4];
        if (s.contains(QLatin1String("%1"))) s = s.arg(n);
        if (n % 40 == 39) {
            s.replace(QLatin1String("FROM"), QLatin1String("FRM"));
            s.replace(QLatin1String("VALUES"), QLatin1String("VALUE"));
            s.replace(QLatin1String("SET"), QLatin1String("SETT"));
            s.replace(QLatin1String("TABLE"), QLatin1String("TABEL"));
            ++*broken;
        }
        script += s;
        ++n;
    }
    return script;
}

void BM_CheckToMarks(benchmark::State& state) {
    int broken = 0;
    const QString script = ScriptWithErrors(100 * 1024, &broken);
    auto timer = std::make_unique<TManualTimer>();
    TManualTimer* clock = timer.get();
    TSQLEditorFrame frame(nullptr, std::move(timer));
    frame.seSql()->setText(script);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        frame.WorkerThread()->SetModified(); // a change; its pause ends now
        clock->Fire();
        benchmark::DoNotOptimize(frame.SynHints().size());
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (frame.SynHints().size() < static_cast<std::size_t>(broken))
        state.SkipWithError("fewer marks than broken statements");
    state.counters["bytes"] = static_cast<double>(script.toUtf8().size());
    state.counters["marks"] = static_cast<double>(frame.SynHints().size());
    if (state.iterations() > 0)
        state.SetLabel("to the marks " +
                       benchsupport::AtMost(ms / static_cast<double>(state.iterations()), 30, " ms", 1));
}
BENCHMARK(BM_CheckToMarks)->Unit(benchmark::kMillisecond);

void BM_CompletionPopup(benchmark::State& state) {
    QTemporaryDir dir;
    TBkSqlite3DB db;
    db.SetDatabase(dir.filePath(QStringLiteral("many.db")));
    db.Open();
    db.SQLite3_ExecSQL(QStringLiteral("BEGIN"));
    for (int i = 0; i < 1000; ++i)
        db.SQLite3_ExecSQL(
            QStringLiteral("CREATE TABLE table_%1 (id INTEGER PRIMARY KEY, name TEXT, value REAL)").arg(i));
    db.SQLite3_ExecSQL(QStringLiteral("COMMIT"));
    TSQLEditorFrame frame(nullptr, std::make_unique<TManualTimer>());
    frame.SetDatabase(&db);
    frame.resize(600, 400);
    frame.show();
    QsciScintilla* edit = frame.seSql();
    edit->setText(QStringLiteral("SELECT * FROM ta"));
    edit->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    for (auto _ : state) {
        // The second letter of a word comes up: check, fill, open.
        frame.scpSchema()->hide();
        frame.WorkerThread()->SetModified();
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(edit, &release);
        benchmark::DoNotOptimize(frame.scpSchema()->Count());
    }
    if (!frame.scpSchema()->isVisible() || frame.ContextCode() != 2)
        state.SkipWithError("the schema list did not open");
    state.counters["items"] = frame.scpSchema()->Count();
    state.counters["shown"] = static_cast<double>(frame.scpSchema()->Shown().size());
}
BENCHMARK(BM_CompletionPopup)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    LoadSyntaxerLibrary();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
