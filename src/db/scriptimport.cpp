/*
 * Cuts the script at line feeds and gathers lines until the engine accepts them as complete, then
 * executes the gathered text on the destination. The cut is made at line ends, so two statements
 * finished on one line run together in a single call. Each report passes the same abort flag,
 * which is read just before a statement runs.
 */
#include "db/scriptimport.h"

#include "components/asqlite3db.h"
#include "components/sqliteengine.h"
#include "lib/gettext.h"

#include <QElapsedTimer>

namespace {

bool OnlyBlanksAndComments(const QString& text) {
    return SkipBlanksAndComments(text, 0) >= text.size();
}

} // namespace

TScriptResult ImportSqlScript(TASQLite3DB* destination, const QString& script,
                              const TImportProgressEvent& progress) {
    const TSqliteEngine& engine = Engine();
    QElapsedTimer timer;
    timer.start();
    TEventPump events;
    const QString sqlText = QStringLiteral("SQL");
    bool abort = false;
    auto report = [&](std::uint32_t max, std::uint32_t position, const QString& text, const QString& error) {
        if (progress) progress(max, position, text, error, abort);
    };
    // A line ends after a line feed; a carriage return before it is dropped.
    const auto lineCount = static_cast<std::uint32_t>(script.count(QLatin1Char('\n')) + 1);
    // The line number is put in first and the two texts together after it, so a "%1" inside the
    // statement stays as it is.
    auto failure = [&](qsizetype firstLine, const QString& statement, const QString& message) {
        report(lineCount, static_cast<std::uint32_t>(firstLine), sqlText,
               Tr("near line %1 %2:%3").arg(firstLine + 1).arg(statement, message));
        return srFailed;
    };

    QString statement;
    qsizetype firstLine = 0;
    qsizetype lineIndex = 0;
    // The bound includes size: "a;\n" also yields the empty line after its line feed, matching the
    // two lines of lineCount.
    for (qsizetype start = 0; start <= script.size(); ++lineIndex) {
        qsizetype end = script.indexOf(QLatin1Char('\n'), start);
        if (end < 0) end = script.size();
        QStringView line = QStringView(script).mid(start, end - start);
        if (line.endsWith(u'\r')) line.chop(1);
        start = end + 1;
        if (statement.isEmpty()) {
            if (line.trimmed().isEmpty()) continue;
            firstLine = lineIndex;
        }
        statement += line;
        statement += QLatin1Char('\n');
        // The semicolon test spares the engine a look at lines that cannot finish a statement. The
        // engine then rules out semicolons inside strings, comments and trigger bodies.
        if (!line.contains(u';') || !engine.sqlite3_complete16(statement.utf16())) continue;

        events.Pump();
        report(lineCount, static_cast<std::uint32_t>(firstLine), sqlText, QString());
        if (abort) return srAborted;
        const QString text = statement.trimmed();
        statement.clear();
        try {
            destination->SQLite3_ExecSQL(text);
        } catch (const std::exception& e) {
            return failure(firstLine, text, QString::fromUtf8(e.what()));
        }
    }
    // As the shell: a statement without its end is an error, not success.
    if (!OnlyBlanksAndComments(statement))
        return failure(firstLine, statement.trimmed(), Tr("incomplete SQL"));

    report(100, 100, Tr("Executed SQL Script successfully"),
           Tr("Time(%1 sec(s))").arg(static_cast<double>(timer.nsecsElapsed()) / 1e9, 0, 'f', 3));
    return srDone;
}
