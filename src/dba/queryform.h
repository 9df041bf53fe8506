// The SQL editor window: an SQL editor bound to one open database (chosen in
// the database box), a log of the statements it ran and a read-only grid of
// the last result. A run splits the selection or the whole text into
// statements and runs them in turn on the main thread; the engine's progress
// hook keeps the window alive meanwhile, so that Cancel Query can interrupt
// the statement, and the window refuses to close until the run ends.
#pragma once

#include "db/nodeservices.h"
#include "editor/sqleditorframe.h"
#include "lib/configuration.h"
#include "ui/encodingdialog.h"
#include "ui/translate.h"

#include <QString>
#include <QWidget>

#include <QElapsedTimer>
#include <QPointer>

#include <deque>
#include <memory>

class QAction;
class QMenu;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class TASQLite3Query;
class TBkSqlite3DB;
class TDataFrame;
class TDbListFrame;
class TOQBEngineSqlite;
class TOQBuilderDialog;

class TQueryForm : public QWidget, public INotify, public IConfiguration, public IMultiLang {
    Q_OBJECT
public:
    explicit TQueryForm(QWidget* parent = nullptr);
    ~TQueryForm() override;

    // ---- properties -------------------------------------------------------
    // The editor's whole text, trimmed.
    QString SQL() const;
    void SetSQL(const QString& value);
    QString SelectedSql() const;
    // The selection when there is one, else the whole text.
    QString CurrentSql() const;
    void SetCurrentSql(const QString& value);
    // The database chosen in the database box (nullptr when none).
    TBkSqlite3DB* Database() const;
    void SetDatabase(TBkSqlite3DB* database);
    // A run is in progress.
    bool Running() const { return fRunning; }

    // ---- operations -------------------------------------------------------
    // Runs CurrentSql as a script.
    void QueryData();
    // Puts the file's text (read in the encoding) into the editor; raises
    // Exception when it cannot be read.
    void LoadSQL(const QString& fileName, TDlgEncoding encoding);
    // The visual query builder on the window's database; a confirmed
    // statement replaces CurrentSql as one undo step.
    void RunQueryBuilder();
    // Runs the script, or the single command, unless a run is in progress.
    void ThreadQuery(const QString& sql);
    void ThreadNonQuery(const QString& sql);

    void OnCloseDB(TASQLite3DB* database) override;
    void OnOpenDb(TASQLite3DB* database) override;
    void OnEditDb(TASQLite3DB* database) override;
    void RefreshConfig(TConfigurationChangeType changeType) override;
    void Retranslate() override;
    // Brings the commands' enabled states up to date (done on a timer).
    void UpdateActions();

    // ---- parts ------------------------------------------------------------
    TSQLEditorFrame* EditorFrame() const { return fEditorFrame; }
    TSQLEditorFrame* LogFrame() const { return fLogFrame; }
    TDataFrame* FrameData() const { return fFrameData; }
    TDbListFrame* DbList() const { return fDbList; }
    QTabWidget* jpcResult() const { return fPages; }
    QWidget* tsResult() const { return fResultPage; }
    QWidget* tsLogs() const { return fLogsPage; }
    TASQLite3Query* qryExec() const { return fQuery.get(); }
    QToolBar* tlbQuery() const { return fToolBar; }
    QAction* Action(const char* name) const;
    // Whether the "Results" page is offered.
    bool ResultVisible() const;

    // The number the last window of this run was given.
    static int WindowCount();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* AddAction(const char* name, const char* caption, const char* hint, std::function<void()> run);
    void CreateActions();
    void UpdateCaption();
    // Runs a script statement by statement; never raises.
    void ExecSql(const QString& script);
    // Runs one command without a result set; never raises.
    void ExecNonSql(const QString& command);
    void RunGuarded(const std::function<void()>& run);
    // Adds an entry to the log page. During a run the entries are written in
    // batches, a few times a second: the page keeps only its newest lines, so
    // entries that a batch pushes out again are never written at all.
    void Log(const QString& statement, double seconds, int rowsAffected, const QString& error);
    void FlushLog();
    void ShowResults(bool visible);
    void ShowLogs();

    TSQLEditorFrame* fEditorFrame = nullptr;
    TSQLEditorFrame* fLogFrame = nullptr;
    TDataFrame* fFrameData = nullptr;
    TDbListFrame* fDbList = nullptr;
    QToolBar* fToolBar = nullptr;
    QToolButton* fBeginButton = nullptr;
    QMenu* fTransMenu = nullptr;
    QSplitter* fSplitter = nullptr;
    QTabWidget* fPages = nullptr;
    QWidget* fResultPage = nullptr;
    QWidget* fLogsPage = nullptr;
    QTimer* tmrUpdate = nullptr;
    std::unique_ptr<TASQLite3Query> fQuery;
    std::unique_ptr<TOQBEngineSqlite> fQbEngine;
    std::unique_ptr<TOQBuilderDialog> fQbDialog;
    QString fCaptionName; // a loaded or saved file's name; empty: the window's number
    int fNumber = 0;
    bool fRunning = false;
    QPointer<TBkSqlite3DB> fRunningDb; // the connection of the run in progress
    bool fCloseAfterRun = false;
    std::deque<TSQLEditorFrame::TLogEntry> fPendingLog;
    QElapsedTimer fLogClock;
};
