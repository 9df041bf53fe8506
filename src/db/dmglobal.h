// The program-wide data module, core side: the global type mapper that every
// connection opened from the explorer converts types and dates with, the SQL
// monitor whose profile hook feeds the SQL log, and the highlighting rules of
// the SQL editors. The window side (images, grid styles) lives with the
// windows; nothing here needs a window system.
#pragma once

#include "components/sqlitemapper.h"
#include "components/sqlitemonitor.h"
#include "db/gridexport.h"
#include "lib/configuration.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class TASQLite3DB;

// The program-wide SQL log: one entry per executed statement.
class ISqlLog {
public:
    virtual ~ISqlLog() = default;
    // Appends an entry (running number, time, alias, statement, elapsed
    // time as the engine reports it). Never fails.
    virtual void AddMonitorLog(const QString& alias, const QString& statement, std::uint64_t elapsed) = 0;
};

// Installs the log (not owned); nullptr: statements are not logged. Returns
// the log installed before.
ISqlLog* SetSqlLog(ISqlLog* log);
ISqlLog* SqlLog();

// How the SQL editors show one kind of text. Colours are 0x00RRGGBB, -1 for
// the editor's default.
struct THighlightAttributes {
    int Foreground = -1;
    int Background = -1;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool operator==(const THighlightAttributes&) const = default;
};

// One rule range of the highlighter (keywords, comments, strings, ...): its
// default attributes, the attributes of numbers inside it and its words.
struct THighlightRange {
    QString Name;
    THighlightAttributes DefaultAttributes;
    THighlightAttributes NumberAttributes;
    QStringList Keywords;
    bool operator==(const THighlightRange&) const = default;
};

// The highlighting rules of the SQL editors, kept in the highlighter rule
// file (JSON: {"ranges": [{"name", "default", "number", "keywords"}]}).
class THighlighterRules {
public:
    std::vector<THighlightRange> Ranges;

    // The rules that the program brings along.
    static THighlighterRules BuiltIn();
    // Raises Exception when the file cannot be read or holds no rules.
    void LoadFromFile(const QString& fileName);
    // Replaces the file atomically; raises Exception when it cannot be written.
    void SaveToFile(const QString& fileName) const;
    THighlightRange* FindRange(const QString& name);
    const THighlightRange* FindRange(const QString& name) const;
    // The range of that name; a range missing from the rules (an older rule
    // file) is added with the built-in attributes first.
    THighlightRange& Element(const QString& name);
};

class TdmGlobal : public QObject, public IConfiguration {
    Q_OBJECT
public:
    // Loads the highlighter rules (the built-in ones when the rule file is
    // missing or unreadable; an unreadable file is reported), pushes the
    // configuration into the mapper, installs the monitor hook and applies
    // the options. Becomes the program-wide data module.
    explicit TdmGlobal(QObject* owner = nullptr);
    ~TdmGlobal() override;

    TBkSqliteMapper* SqliteMapper() const { return fSqliteMapper.get(); }
    TSQLiteMonitor* sqMonitor() const { return fMonitor.get(); }
    // The shared CSV writer: comma-separated, quoting only where a value needs it.
    TJvDBGridCSVExport& jexpCsv() { return fCsvExport; }
    THighlighterRules& Highlighter() { return fHighlighter; }
    // The problem met with the rule file at creation, empty when none.
    QString HighlighterProblem() const { return fHighlighterProblem; }

    // Options changed: the window side re-reads the grid font and colours.
    void RefreshConfig(TConfigurationChangeType changeType = cctAll) override;
    // Pushes the configuration's type mappings, date formats and encoding
    // into the global mapper.
    void RefreshMappings();
    // Copies the default attributes of each range after the main one onto its
    // number attributes and writes the rule file; file errors are raised.
    void SaveHighlighter();
    // The highlighting rules were edited in place: the editors repaint.
    void HighlighterEdited();
    // The monitor's profile callback: the statement with the alias of its
    // connection (empty for a connection of no registered node) to the SQL log.
    void sqMonitorProfile(TASQLite3DB* sender, const char* statement, std::uint64_t elapsed);

signals:
    void ConfigRefreshed();
    void HighlighterChanged();

private:
    void LoadHighlighter();

    THighlighterRules fHighlighter;
    QString fHighlighterProblem;
    std::unique_ptr<TBkSqliteMapper> fSqliteMapper;
    std::unique_ptr<TSQLiteMonitor> fMonitor;
    TJvDBGridCSVExport fCsvExport;
};

// The program-wide data module; nullptr while none exists.
TdmGlobal* dmGlobal();
