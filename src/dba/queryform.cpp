#include "dba/queryform.h"

#include "components/bksqlite3db.h"
#include "components/esqliteerror.h"
#include "components/sqlitedatasets.h"
#include "components/sqliteengine.h"
#include "components/sqlitemonitor.h"
#include "db/dbnoderegistry.h"
#include "db/explorercore.h"
#include "dba/dataframe.h"
#include "dba/dblistframe.h"
#include "dba/paramsform.h"
#include "dba/qrybuilderform.h"
#include "diagram/qrybuilderengine.h"
#include "editor/sqleditorframe.h"
#include "lib/exception.h"
#include "lib/messages.h"
#include "parser/parserutils.h"
#include "ui/forms.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <iterator>
#include <vector>

namespace {

int gWindowCount = 0;

constexpr int kUpdateInterval = 300;
// How often a run writes its log entries, and how many of the newest it keeps
// until then: every entry takes at least three lines of the log page, which
// keeps fewer than 200, so older ones would be pushed out by these anyway.
constexpr int kLogFlushMsec = 250;
constexpr std::size_t kPendingLogEntries = 200 / 3 + 1;

void Merge(TRefreshModes& into, TRefreshModes modes) {
    for (TRefreshMode mode : {rmDb, rmTable, rmView, rmTrigger, rmIndex, rmAttach})
        if (modes.Contains(mode)) into.Include(mode);
}

QString MessageOf(const std::exception& error) {
    if (const auto* e = dynamic_cast<const Exception*>(&error)) return e->Message();
    return QString::fromUtf8(error.what());
}

// Marks the window as running for the life of the scope; while it runs, a
// connection that has no progress handler of its own gets one that keeps the
// windows alive, so that the statement can be cancelled.
class TRunScope {
public:
    TRunScope(bool& running, TASQLite3DB* db) : fRunning(running), fDb(db) {
        fRunning = true;
        if (fDb && !fDb->OnProgress) {
            fDb->OnProgress = [](TASQLite3DB*, int&) { QCoreApplication::processEvents(); };
            fInstalled = true;
        }
    }
    ~TRunScope() {
        if (fInstalled && fDb) fDb->OnProgress = nullptr;
        fRunning = false;
    }
    TRunScope(const TRunScope&) = delete;
    TRunScope& operator=(const TRunScope&) = delete;

private:
    bool& fRunning;
    QPointer<TASQLite3DB> fDb;
    bool fInstalled = false;
};

// For the life of the scope the views of the dataset hear of its rows once:
// one reset around every closing and opening of its statements, instead of a
// reset of the grid for each of them.
class TQuietRows {
public:
    explicit TQuietRows(TSQLite3CustomDataset& dataSet) : fDataSet(dataSet) {
        emit fDataSet.DataAboutToReset();
        fBlocked = fDataSet.blockSignals(true);
    }
    ~TQuietRows() {
        fDataSet.blockSignals(fBlocked);
        try {
            emit fDataSet.DataReset();
        } catch (const std::exception& e) {
            HandleAppException(e);
        }
    }
    TQuietRows(const TQuietRows&) = delete;
    TQuietRows& operator=(const TQuietRows&) = delete;

private:
    TSQLite3CustomDataset& fDataSet;
    bool fBlocked = false;
};

// A statement that begins with one of these words (no comment before it) is
// parsed as that statement or not at all: either way it changes no folder of
// the explorer and shows no result, so it needs no parse of its own.
bool ChangesRowsOnly(const QString& statement) {
    static const QLatin1String kDataWords[] = {QLatin1String("insert"), QLatin1String("replace"),
                                               QLatin1String("update"), QLatin1String("delete")};
    qsizetype start = 0;
    while (start < statement.size() && statement.at(start).isSpace())
        ++start;
    for (const QLatin1String word : kDataWords) {
        const qsizetype end = start + word.size();
        if (end > statement.size()) continue;
        if (QStringView(statement).mid(start, word.size()).compare(word, Qt::CaseInsensitive) != 0) continue;
        if (end == statement.size()) return true;
        const QChar next = statement.at(end);
        return !(next.isLetterOrNumber() || next == u'_' || next == u'$' || next.unicode() >= 0x80);
    }
    return false;
}

// Whether the statement is an INSERT, REPLACE, UPDATE or DELETE, the only
// statements whose changed rows the engine counts (its count stays that of the
// last such statement while others run). A statement that begins with another
// word is none; one that begins with WITH or a comment is what the parser says.
bool DataStatement(const QString& statement) {
    if (ChangesRowsOnly(statement)) return true;
    qsizetype start = 0;
    while (start < statement.size() && statement.at(start).isSpace())
        ++start;
    if (start < statement.size() && statement.at(start).isLetter()) {
        const QStringView rest = QStringView(statement).mid(start);
        const bool with = rest.startsWith(QLatin1String("with"), Qt::CaseInsensitive) &&
                          (rest.size() == 4 || !(rest.at(4).isLetterOrNumber() || rest.at(4) == u'_'));
        if (!with) return false;
    }
    const schema::TSQliteSqlType kind = GetStatementKind(statement);
    return kind == schema::sstInsert || kind == schema::sstUpdate || kind == schema::sstDelete;
}

// The rows the statement that just ran changed.
int RowsChangedBy(TASQLite3DB* db, const QString& statement) {
    return DataStatement(statement) ? db->RowsAffected() : 0;
}

// A piece of a script that holds nothing the engine runs (only comments).
bool RunsNothing(TASQLite3DB* db, const QString& statement) {
    sqlite3_stmt* prepared = nullptr;
    const int rc = db->PrepareStatement(statement, prepared);
    if (prepared) {
        db->FinalizeStatement(prepared);
        return false;
    }
    return rc == 0;
}

// The statements of a script cut where the engine ends them: at each ";"
// that completes a statement for sqlite3_complete (a trigger body holds
// semicolons of its own), and the rest of the text when it holds more than
// blanks and comments. Each runs from its first token to its end, without
// its ";"; starts holds where each begins in the script.
QStringList EngineStatements(const TSqliteEngine& engine, const QString& script,
                             std::vector<qsizetype>& starts) {
    QStringList statements;
    auto add = [&](qsizetype from, qsizetype to) {
        const qsizetype first = std::min(SkipBlanksAndComments(script, from), to);
        qsizetype last = to;
        while (last > first && script.at(last - 1).isSpace())
            --last;
        if (last == first) return;
        statements << script.mid(first, last - first);
        starts.push_back(first);
    };
    qsizetype start = 0;
    for (qsizetype p = script.indexOf(u';'); p >= 0; p = script.indexOf(u';', p + 1)) {
        const QString part = script.mid(start, p - start + 1);
        if (!engine.sqlite3_complete16(part.utf16())) continue;
        add(start, p);
        start = p + 1;
    }
    add(start, script.size());
    return statements;
}

// The engine's message when it refuses the syntax of a statement (the
// tokenizer's or the grammar's), else empty: a statement that names a table
// an earlier statement creates is refused now, but not for its syntax.
// A connection that cannot be asked now leaves the judging to the run.
QString EngineSyntaxError(TASQLite3DB* db, const QString& statement) {
    sqlite3_stmt* prepared = nullptr;
    int rc = 0;
    try {
        rc = db->PrepareStatement(statement, prepared);
        if (prepared) db->FinalizeStatement(prepared);
    } catch (const std::exception&) {
        return QString();
    }
    if (rc == 0) return QString();
    const auto* message = static_cast<const char16_t*>(Engine().sqlite3_errmsg16(db->DBHandle()));
    const QString text = message ? QString::fromUtf16(message) : QString();
    for (const char* syntax : {"syntax error", "incomplete input", "unrecognized token"})
        if (text.contains(QLatin1String(syntax))) return text;
    return QString();
}

// The 1-based column (in UTF-16 units) and row of a position of the text.
void ColumnAndRow(const QString& text, qsizetype position, int& col, int& row) {
    const qsizetype lineStart = text.lastIndexOf(u'\n', position - 1) + 1;
    row = static_cast<int>(QStringView(text).left(position).count(u'\n')) + 1;
    col = static_cast<int>(position - lineStart) + 1;
}

} // namespace

int TQueryForm::WindowCount() {
    return gWindowCount;
}

TQueryForm::TQueryForm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("QueryForm"));
    fNumber = ++gWindowCount;
    resize(800, 600);

    fQuery = std::make_unique<TASQLite3Query>();
    fQuery->setObjectName(QStringLiteral("qryExec"));
    fQuery->SetAutoCommit(false);
    fQuery->SetSQLiteDateFormat(false);
    fQuery->SetTypeLess(true);
    fQuery->SetSQLCursor(true);
    fQuery->SetReadOnly(true);
    fQuery->SetEditable(false);
    fQuery->SetRecordLimit(0);
    fQuery->SetRecordOffset(0);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    fToolBar = new QToolBar(this);
    fToolBar->setObjectName(QStringLiteral("tlbQuery"));
    fToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // In a narrow window the commands give way to the tool bar's overflow
    // menu; the database box beside them stays in sight.
    auto* toolRow = new QHBoxLayout;
    toolRow->setContentsMargins(0, 0, 4, 0);
    toolRow->setSpacing(2);
    toolRow->addWidget(fToolBar, 1);
    layout->addLayout(toolRow);

    fSplitter = new QSplitter(Qt::Vertical, this);
    fSplitter->setObjectName(QStringLiteral("splResult"));
    fSplitter->setChildrenCollapsible(false);
    fEditorFrame = new TSQLEditorFrame(fSplitter);
    fEditorFrame->setObjectName(QStringLiteral("EditorFrame"));
    fPages = new QTabWidget(fSplitter);
    fPages->setObjectName(QStringLiteral("jpcResult"));
    fPages->setMinimumHeight(125);
    fResultPage = new QWidget(fPages);
    fResultPage->setObjectName(QStringLiteral("tsResult"));
    auto* resultLayout = new QVBoxLayout(fResultPage);
    resultLayout->setContentsMargins(0, 0, 0, 0);
    fFrameData = new TDataFrame(fResultPage);
    fFrameData->setObjectName(QStringLiteral("FrameData"));
    resultLayout->addWidget(fFrameData);
    fLogsPage = new QWidget(fPages);
    fLogsPage->setObjectName(QStringLiteral("tsLogs"));
    auto* logsLayout = new QVBoxLayout(fLogsPage);
    logsLayout->setContentsMargins(0, 0, 0, 0);
    fLogFrame = new TSQLEditorFrame(fLogsPage);
    fLogFrame->setObjectName(QStringLiteral("LogFrame"));
    fLogFrame->SetReadOnly(true);
    logsLayout->addWidget(fLogFrame);
    fPages->addTab(fResultPage, TrNoop("Results"));
    fPages->addTab(fLogsPage, TrNoop("Logs"));
    fSplitter->addWidget(fEditorFrame);
    fSplitter->addWidget(fPages);
    fSplitter->setStretchFactor(0, 3);
    fSplitter->setStretchFactor(1, 2);
    layout->addWidget(fSplitter, 1);

    fDbList = new TDbListFrame(this);
    fDbList->setObjectName(QStringLiteral("DbList"));
    toolRow->addWidget(fDbList);
    CreateActions();
    connect(fDbList, &TDbListFrame::SelectedDbChanged, this,
            [this](TBkSqlite3DB* db) { fEditorFrame->SetDatabase(db); });

    tmrUpdate = new QTimer(this);
    tmrUpdate->setObjectName(QStringLiteral("tmrUpdate"));
    tmrUpdate->setInterval(kUpdateInterval);
    connect(tmrUpdate, &QTimer::timeout, this, &TQueryForm::UpdateActions);

    // Creation: the options, the "Logs" page alone, the log mode, the
    // captions, the open databases.
    RefreshConfig(cctAll);
    ShowResults(false);
    fPages->setCurrentWidget(fLogsPage);
    fLogFrame->SetIsLogFrame(true);
    TranslateComponent(this);
    UpdateCaption();
    fDbList->RefreshDatabaseList();
    fEditorFrame->SetDatabase(fDbList->SelectedDb());
    AddNotifyListener(this);
    UpdateActions();
    tmrUpdate->start();
}

TQueryForm::~TQueryForm() {
    RemoveNotifyListener(this);
    tmrUpdate->stop();
    // The grid goes before the dataset it shows.
    delete fFrameData;
}

QAction* TQueryForm::AddAction(const char* name, const char* caption, const char* hint,
                               std::function<void()> run) {
    auto* action = new QAction(QString::fromUtf8(caption ? caption : hint), this);
    action->setObjectName(QString::fromLatin1(name));
    if (hint) action->setToolTip(QString::fromUtf8(hint));
    connect(action, &QAction::triggered, this, [this, run] { RunGuarded(run); });
    return action;
}

QAction* TQueryForm::Action(const char* name) const {
    return findChild<QAction*>(QString::fromLatin1(name));
}

void TQueryForm::CreateActions() {
    QAction* query = AddAction("actQuery", "Query", nullptr, [this] { QueryData(); });
    query->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    query->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QAction* cancel = AddAction("actInterrupt", nullptr, TrNoop("Cancel Query"), [this] {
        if (fRunning && fRunningDb) fRunningDb->Interrupt();
    });
    QAction* format = AddAction("actFormat", "Format SQL", nullptr, [this] { fEditorFrame->FormatSQL(); });
    format->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    format->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QAction* builder = AddAction("actQryBuilder", "Query Builder", nullptr, [this] { RunQueryBuilder(); });
    QAction* explain = AddAction("actExplain", "Explain", nullptr,
                                 [this] { ThreadQuery(QStringLiteral("Explain %1").arg(CurrentSql())); });
    QAction* plan = AddAction("actQryPlan", "Query Plan", nullptr, [this] {
        ThreadQuery(QStringLiteral("Explain Query Plan %1").arg(CurrentSql()));
    });
    QAction* next = AddAction("actNextSql", "Next Query", nullptr, [this] { fEditorFrame->NextSQL(); });
    QAction* previous =
        AddAction("actPrevSql", "Previous Query", nullptr, [this] { fEditorFrame->PreviousSQL(); });
    QAction* load = AddAction("actLoadSQL", "Load SQL File", nullptr, [this] {
        const QString file = fEditorFrame->LoadSQL();
        if (!file.isEmpty()) {
            fCaptionName = file;
            UpdateCaption();
        }
    });
    QAction* save = AddAction("actSaveSQL", "Save SQL File", nullptr, [this] {
        const QString file = fEditorFrame->SaveSQL();
        if (!file.isEmpty()) {
            fCaptionName = file;
            UpdateCaption();
        }
    });
    QAction* begin = AddAction("actBeginTrans", "Begin Transaction", TrNoop("Begin Deferred Transaction"),
                               [this] { ThreadNonQuery(QStringLiteral("Begin DEFERRED Transaction")); });
    QAction* commit = AddAction("actCommit", "Commit Transaction", nullptr,
                                [this] { ThreadNonQuery(QStringLiteral("Commit")); });
    QAction* rollback = AddAction("actRollback", "Rollback Transaction", nullptr,
                                  [this] { ThreadNonQuery(QStringLiteral("Rollback")); });

    fTransMenu = new QMenu(this);
    fTransMenu->setObjectName(QStringLiteral("pmTrans"));
    QAction* deferred = AddAction("mniDefered", "Deferred Transaction", nullptr,
                                  [this] { ThreadNonQuery(QStringLiteral("Begin DEFERRED Transaction")); });
    QAction* immediate = AddAction("mniImmediate", "Immediate Transaction", nullptr,
                                   [this] { ThreadNonQuery(QStringLiteral("Begin IMMEDIATE Transaction")); });
    QAction* exclusive = AddAction("mniExclusive", "Exclusive Transaction", nullptr,
                                   [this] { ThreadNonQuery(QStringLiteral("Begin EXCLUSIVE Transaction")); });
    fTransMenu->addActions({deferred, immediate, exclusive});

    fToolBar->addActions({query, cancel, format});
    fToolBar->addSeparator();
    fToolBar->addActions({builder, explain, plan, next, previous, load, save});
    fToolBar->addSeparator();
    // A command with a menu, not a widget of its own, so that the overflow
    // menu can offer it too.
    begin->setMenu(fTransMenu);
    fToolBar->addAction(begin);
    fBeginButton = qobject_cast<QToolButton*>(fToolBar->widgetForAction(begin));
    fBeginButton->setObjectName(QStringLiteral("btnBeginTrans"));
    fBeginButton->setPopupMode(QToolButton::MenuButtonPopup);
    fToolBar->addActions({commit, rollback});
    // The window's shortcuts work wherever the focus is inside it.
    addActions({query, format});
}

void TQueryForm::RunGuarded(const std::function<void()>& run) {
    try {
        run();
    } catch (const std::exception& e) {
        MsgError(MessageOf(e));
    }
}

void TQueryForm::Log(const QString& typed, double seconds, int rowsAffected, const QString& engineError) {
    // Keys stay out of the log, also where the engine's message repeats one.
    const QString statement = MaskKeysInSql(typed);
    const QString error = MaskKeysInMessage(typed, engineError);
    if (!fRunning) {
        fLogFrame->AddLog(statement, seconds, rowsAffected, error);
        return;
    }
    if (fPendingLog.empty()) fLogClock.start();
    fPendingLog.push_back(TSQLEditorFrame::TLogEntry{statement, seconds, rowsAffected, error});
    if (fPendingLog.size() > kPendingLogEntries) fPendingLog.pop_front();
    if (fLogClock.elapsed() >= kLogFlushMsec) FlushLog();
}

void TQueryForm::FlushLog() {
    if (fPendingLog.empty()) return;
    std::vector<TSQLEditorFrame::TLogEntry> entries(std::make_move_iterator(fPendingLog.begin()),
                                                    std::make_move_iterator(fPendingLog.end()));
    fPendingLog.clear();
    fLogFrame->AddLog(entries);
}

void TQueryForm::UpdateCaption() {
    if (fCaptionName.isEmpty())
        setWindowTitle(Tr("SQL Editor-%1").arg(fNumber));
    else
        setWindowTitle(Tr("SQL Editor-%1").arg(fCaptionName));
}

void TQueryForm::Retranslate() {
    TranslateComponent(this);
    UpdateCaption();
}

void TQueryForm::UpdateActions() {
    auto set = [this](const char* name, bool enabled) {
        if (QAction* action = Action(name)) action->setEnabled(enabled);
    };
    set("actInterrupt", fRunning);
    // The run keeps its database until it ends.
    fDbList->setEnabled(!fRunning);
    // While a run goes on nothing else changes here: the states that read the
    // editor's whole text are set again when it ends.
    if (fRunning) {
        for (const char* name : {"actQuery", "actExplain", "actQryPlan", "actLoadSQL", "actBeginTrans",
                                 "mniDefered", "mniImmediate", "mniExclusive", "actCommit", "actRollback"})
            set(name, false);
        return;
    }
    const bool hasText = fEditorFrame->HasSQL();
    TBkSqlite3DB* db = Database();
    const bool open = db && db->Connected() && db->DBHandle();
    const bool autoCommit = open && db->AutoCommit() != 0;
    set("actQuery", hasText && !fRunning);
    set("actExplain", hasText && !fRunning);
    set("actQryPlan", hasText && !fRunning);
    set("actFormat", fEditorFrame->QueryStatus(eoFormat));
    set("actQryBuilder", open && !fRunning);
    set("actPrevSql", fEditorFrame->QueryStatus(eoPrevSql));
    set("actNextSql", fEditorFrame->QueryStatus(eoNextSql));
    set("actLoadSQL", !fRunning);
    set("actSaveSQL", hasText);
    set("actBeginTrans", !fRunning && open && autoCommit);
    set("mniDefered", !fRunning && open && autoCommit);
    set("mniImmediate", !fRunning && open && autoCommit);
    set("mniExclusive", !fRunning && open && autoCommit);
    set("actCommit", !fRunning && open && !autoCommit);
    set("actRollback", !fRunning && open && !autoCommit);
}

// ---- properties -------------------------------------------------------------

QString TQueryForm::SQL() const {
    return fEditorFrame->SQL().trimmed();
}
void TQueryForm::SetSQL(const QString& value) {
    fEditorFrame->SetSQL(value);
}
QString TQueryForm::SelectedSql() const {
    return fEditorFrame->SelectedSql();
}
QString TQueryForm::CurrentSql() const {
    const QString selected = SelectedSql();
    return selected.isEmpty() ? SQL() : selected;
}
void TQueryForm::SetCurrentSql(const QString& value) {
    fEditorFrame->SetCurrentSql(value);
}
void TQueryForm::RunQueryBuilder() {
    TBkSqlite3DB* db = Database();
    if (!db || fRunning) return;
    if (!fQbEngine) {
        fQbEngine = std::make_unique<TOQBEngineSqlite>();
        fQbDialog = std::make_unique<TOQBuilderDialog>();
        fQbDialog->SetOQBEngine(fQbEngine.get());
    }
    try {
        fQbEngine->SetDatabase(db);
        fQbEngine->SetDatabaseName(db->Database());
        fQbDialog->SQL = CurrentSql().split(u'\n');
        if (!fQbDialog->Execute(this)) return;
        // The statement in the editor's own line ends.
        QString eol = QStringLiteral("\r\n");
        if (fEditorFrame->seSql()->eolMode() == QsciScintilla::EolUnix)
            eol = QStringLiteral("\n");
        else if (fEditorFrame->seSql()->eolMode() == QsciScintilla::EolMac)
            eol = QStringLiteral("\r");
        SetCurrentSql(fQbDialog->SQL.join(eol) + eol);
    } catch (const std::exception& e) {
        MsgError(MessageOf(e));
    }
}

TBkSqlite3DB* TQueryForm::Database() const {
    return fDbList->SelectedDb();
}

void TQueryForm::SetDatabase(TBkSqlite3DB* database) {
    fDbList->SetSelectedDb(database);
    fEditorFrame->SetDatabase(fDbList->SelectedDb());
    UpdateActions();
}

bool TQueryForm::ResultVisible() const {
    return fPages->isTabVisible(fPages->indexOf(fResultPage));
}

void TQueryForm::ShowResults(bool visible) {
    fPages->setTabVisible(fPages->indexOf(fResultPage), visible);
    if (visible) fPages->setCurrentWidget(fResultPage);
}

void TQueryForm::ShowLogs() {
    fPages->setCurrentWidget(fLogsPage);
}

// ---- notifications ------------------------------------------------------------

void TQueryForm::OnCloseDB(TASQLite3DB* database) {
    if (database && database == Database()) {
        if (fRunning)
            fCloseAfterRun = true;
        else
            QTimer::singleShot(0, this, [this] { CloseForm(this); });
        return;
    }
    fDbList->RefreshDatabaseList();
}

void TQueryForm::OnOpenDb(TASQLite3DB*) {
    fDbList->RefreshDatabaseList();
}

void TQueryForm::OnEditDb(TASQLite3DB*) {
    fDbList->RefreshDatabaseList();
}

void TQueryForm::RefreshConfig(TConfigurationChangeType changeType) {
    if (changeType != cctAll) return;
    fEditorFrame->RefreshConfig();
    fLogFrame->RefreshConfig();
}

void TQueryForm::closeEvent(QCloseEvent* event) {
    if (fRunning) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

// ---- running ----------------------------------------------------------------

void TQueryForm::QueryData() {
    ThreadQuery(CurrentSql());
}

void TQueryForm::LoadSQL(const QString& fileName, TDlgEncoding encoding) {
    fEditorFrame->LoadFromFile(fileName, encoding);
}

void TQueryForm::ThreadQuery(const QString& sql) {
    if (fRunning) return;
    {
        TRunScope scope(fRunning, Database());
        fRunningDb = Database();
        UpdateActions();
        ExecSql(sql);
        FlushLog();
    }
    UpdateActions();
    if (fCloseAfterRun) QTimer::singleShot(0, this, [this] { CloseForm(this); });
}

void TQueryForm::ThreadNonQuery(const QString& sql) {
    if (fRunning) return;
    {
        TRunScope scope(fRunning, Database());
        fRunningDb = Database();
        UpdateActions();
        ExecNonSql(sql);
        FlushLog();
    }
    UpdateActions();
    if (fCloseAfterRun) QTimer::singleShot(0, this, [this] { CloseForm(this); });
}

void TQueryForm::ExecSql(const QString& script) {
    int col = -1, row = -1;
    QString hint;
    schema::TStringListRef statements;
    TBkSqlite3DB* db = Database();
    auto refuse = [&](int errorCol, int errorRow, const QString& message) {
        if (errorCol != -1 && errorRow != -1) fEditorFrame->MarkError(errorCol, errorRow);
        ShowResults(false);
        Log(script, 0, 0, Tr("SQL script is wrong %1").arg(QStringLiteral("\r\n") + message));
        ShowLogs();
    };
    // Where this parser cannot split the script, the engine's own statement
    // ends cut it and the engine judges each statement: the script runs
    // unless the engine refuses the syntax of one of its statements.
    bool engineSplit = false;
    QStringList list;
    if (SplitSqlScript(script, col, row, hint, statements)) {
        if (statements) list = *statements;
    } else if (const TSqliteEngine* engine = SqliteEngine(); engine && db && db->Connected()) {
        std::vector<qsizetype> starts;
        list = EngineStatements(*engine, script, starts);
        engineSplit = true;
        for (qsizetype k = 0; k < list.size(); ++k) {
            const QString message = EngineSyntaxError(db, list.at(k));
            if (message.isEmpty()) continue;
            // The parser's mark when it lies in this statement, else the statement's start.
            int errorCol = col, errorRow = row;
            int firstCol = 0, firstRow = 0, endCol = 0, endRow = 0;
            ColumnAndRow(script, starts[k], firstCol, firstRow);
            ColumnAndRow(script, starts[k] + list.at(k).size(), endCol, endRow);
            const auto inside = [&](int c, int r) {
                return (r > firstRow || (r == firstRow && c >= firstCol)) &&
                       (r < endRow || (r == endRow && c <= endCol));
            };
            if (!inside(errorCol, errorRow)) {
                errorCol = firstCol;
                errorRow = firstRow;
            }
            refuse(errorCol, errorRow, message);
            return;
        }
    } else {
        refuse(col, row, hint);
        return;
    }
    QLabel* timePanel = fFrameData->findChild<QLabel*>(QStringLiteral("statGridPanel3"));
    TRefreshModes modes;
    schema::TSQliteSqlType lastKind = schema::sstUnknown;
    int i = 0;
    try {
        if (!db || !db->Connected()) throw Exception(Tr("No database is selected."));
        if (const TConfiguration* config = Configuration())
            db->SetMaxStringSize(config->SQLEditorOptions()->MaxDataSize());
        fQuery->SetConnection(db);
        QElapsedTimer total;
        total.start();
        {
            TQuietRows quiet(*fQuery);
            for (i = 0; i < list.size(); ++i) {
                const QString& statement = list.at(i);
                const bool inTransaction = db->AutoCommit() == 0;
                try {
                    if (fQuery->Active()) fQuery->Close();
                    fQuery->SetSQL(statement);
                    if (fQuery->Params().Count() > 0) {
                        FlushLog();
                        if (!InputQueryParams(fQuery.get())) break;
                    }
                    QElapsedTimer timer;
                    timer.start();
                    fQuery->Open();
                    const double seconds = timer.nsecsElapsed() / 1e9;
                    Log(statement, seconds, RowsChangedBy(db, statement), QString());
                } catch (const std::exception& e) {
                    if (RunsNothing(db, statement)) continue;
                    // The engine ends the user's transaction itself after some
                    // failures (an interrupt, a full disk): that is said, not hidden.
                    if (inTransaction && db->Connected() && db->AutoCommit() != 0)
                        throw Exception(MessageOf(e) + QLatin1Char('\n') +
                                        Tr("The transaction was rolled back."));
                    throw;
                }
                if (i == list.size() - 1 || !modes.Contains(rmDb)) {
                    lastKind = ChangesRowsOnly(statement) ? schema::sstUnknown : GetStatementKind(statement);
                    Merge(modes, GetRefreshModes(lastKind));
                    // A statement this parser cannot read: its columns say
                    // whether it has a result, and it may have changed anything.
                    if (engineSplit && lastKind == schema::sstUnknown && !ChangesRowsOnly(statement)) {
                        if (fQuery->FieldCount() > 0)
                            lastKind = schema::sstSelect;
                        else
                            modes.Include(rmDb);
                    }
                }
            }
        }
        const double totalSeconds = total.nsecsElapsed() / 1e9;
        if (timePanel) timePanel->clear();
        if (totalSeconds != 0 && timePanel) {
            timePanel->setText(Tr("Execute Time(%1 sec(s))").arg(QString::number(totalSeconds, 'f', 3)));
            const int needed = timePanel->fontMetrics().horizontalAdvance(timePanel->text()) + 8;
            if (timePanel->width() < needed) timePanel->setFixedWidth(needed);
        }
        if (!modes.IsEmpty()) RefreshDbNodesByModes(modes, db);
        fQuery->SetReadOnly(true);
        // Binding opens the dataset: a statement that did not run (its
        // parameters were cancelled) must not run that way.
        if (fQuery->Active()) fFrameData->InitQueryFrame(fQuery.get());
        const bool resultKind =
            lastKind == schema::sstSelect || lastKind == schema::sstPragma || lastKind == schema::sstExplain;
        if (resultKind && fQuery->FieldCount() > 0) {
            if (fQuery->Active()) ShowResults(true);
        } else {
            ShowResults(false);
            ShowLogs();
        }
    } catch (const std::exception& e) {
        ShowResults(false);
        if (!modes.IsEmpty()) {
            try {
                RefreshDbNodesByModes(modes, db);
            } catch (const std::exception& refresh) {
                MsgError(MessageOf(refresh));
            }
        }
        const QString statement = list.isEmpty() ? script : list.at(std::min<qsizetype>(i, list.size() - 1));
        Log(statement, 0, 0, MessageOf(e));
        ShowLogs();
    }
}

void TQueryForm::ExecNonSql(const QString& command) {
    TBkSqlite3DB* db = Database();
    try {
        if (!db || !db->Connected()) throw Exception(Tr("No database is selected."));
        TASQLite3Query query;
        query.SetConnection(db);
        query.SetSQL(command);
        QElapsedTimer timer;
        timer.start();
        query.ExecSQL();
        const double seconds = timer.nsecsElapsed() / 1e9;
        const TRefreshModes modes = GetRefreshModes(GetStatementKind(command));
        if (!modes.IsEmpty()) RefreshDbNodesByModes(modes, db);
        Log(command, seconds, RowsChangedBy(db, command), QString());
    } catch (const std::exception& e) {
        Log(command, 0, 0, MessageOf(e));
        ShowLogs();
    }
}
