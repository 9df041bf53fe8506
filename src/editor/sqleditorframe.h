// TSQLEditorFrame: the SQL text editor that the SQL-bearing windows embed. It
// wraps one QScintilla control and adds highlighting, a background syntax
// check with error marks and hints, keyword and schema completion, comment,
// uncomment and formatting, a per-frame SQL history, ten bookmarks, go to
// line, find and replace, a log mode, SQL files with an encoding choice and
// printing. The main window runs its edit commands on it through IEditor.
#pragma once

#include "components/bksqlite3db.h"
#include "ui/editorutils.h"
#include "ui/encodingdialog.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class QTreeWidget;
class QsciScintilla;
class TSQLEditorFrame;

// The pause clock of the background check: started (again) on every change,
// it calls Timeout once when the pause has passed. Tests replace it.
class TCheckTimer {
public:
    virtual ~TCheckTimer() = default;
    virtual void Start(int msec) = 0;
    virtual void Stop() = 0;
    std::function<void()> Timeout;
};

// The background syntax check of one frame. All of it runs on the main thread:
// every change restarts a pause of kPauseMsec, and when the text has rested
// that long the frame's RunSyntaxCheck runs once on the text as it is then. A
// burst of typing thus costs one check after it ends, and typing never waits
// for a check.
class TSyntaxCheckThread {
public:
    static constexpr int kPauseMsec = 100;

    TSyntaxCheckThread(TSQLEditorFrame* frame, std::unique_ptr<TCheckTimer> timer);
    ~TSyntaxCheckThread();

    // The text changed (or the check type did): a check follows the pause.
    void SetModified();
    // While false a check only removes the error marks.
    bool Enabled() const { return fEnabled; }
    void SetEnabled(bool value) { fEnabled = value; }
    // No check runs after this.
    void Shutdown();
    // Runs the waiting check at once (completion needs the caret's context of
    // the text as it is); nothing when no change waits.
    void RunNow();
    // Whether a change waits for its check.
    bool SourceChanged() const { return fSourceChanged; }
    // How many checks have run.
    int ChecksRun() const { return fChecksRun; }

private:
    void Run();

    TSQLEditorFrame* fEditorFrame;
    std::unique_ptr<TCheckTimer> fTimer;
    bool fEnabled = true;
    bool fSourceChanged = false;
    bool fTerminated = false;
    int fChecksRun = 0;
};

// The two-column completion list: the kind of each item and its text. It
// filters its items by the word being typed (case-insensitive, a leading "["
// of an item ignored) and completes from the text column.
class TCompletionList : public QWidget {
    Q_OBJECT
public:
    explicit TCompletionList(QWidget* editor);

    void Clear();
    void Add(const QString& kind, const QString& text);
    int Count() const { return static_cast<int>(fItems.size()); }
    QString Kind(int index) const { return fItems[index].first; }
    QString Text(int index) const { return fItems[index].second; }
    // "kind:text" for every item, in list order.
    QStringList Items() const;

    // Opens at the point (global) filtered by the word; stays closed when no
    // item matches.
    void Popup(const QPoint& globalPos, const QString& word);
    // Filters again; closes when no item matches.
    void Filter(const QString& word);
    // The texts of the rows shown, in order.
    QStringList Shown() const;
    // Handles a key typed in the editor while the list shows; true when the
    // list took it (moving, choosing, closing).
    bool HandleKey(int key);

    // The text of the row chosen; the frame puts it in place of the word.
    std::function<void(const QString&)> Chosen;

    static constexpr int kVisibleLines = 8;

private:
    void Choose();

    std::vector<std::pair<QString, QString>> fItems;
    QTreeWidget* fView;
};

class TSQLEditorFrame : public QWidget, public IEditor {
    Q_OBJECT
public:
    // timer: the pause clock of the background check (a QTimer when none).
    explicit TSQLEditorFrame(QWidget* parent = nullptr, std::unique_ptr<TCheckTimer> timer = nullptr);
    ~TSQLEditorFrame() override;

    QsciScintilla* seSql() const { return fEdit; }
    QStatusBar* jsbStatus() const { return fStatus; }
    QMenu* pbSqlEditor() const { return fPopup; }
    TCompletionList* scpKeyword() const { return fKeywordList; }
    TCompletionList* scpSchema() const { return fSchemaList; }
    TSyntaxCheckThread* WorkerThread() const { return fWorkerThread.get(); }

    // ---- properties -------------------------------------------------------
    QString SQL() const;
    void SetSQL(const QString& value);
    QString SelectedSql() const;
    QString CurrentSql() const;
    void SetCurrentSql(const QString& value);
    bool IsLogFrame() const { return FIsLogFrame; }
    // A log frame is never checked and offers no completion.
    void SetIsLogFrame(bool value);
    TBkSqlite3DB* Database() const { return FDatabase; }
    void SetDatabase(TBkSqlite3DB* value);
    bool CodeInsightEnabled() const { return FCodeInsightEnabled; }
    void SetCodeInsightEnabled(bool value) { FCodeInsightEnabled = value; }
    int CheckType() const { return FCheckType; }
    void SetCheckType(int value);
    bool ReadOnly() const;
    void SetReadOnly(bool value);

    // ---- methods ----------------------------------------------------------
    void AddLog(const QString& strSql, double fTime, int RowsAffected, const QString& strErr);
    // One statement for the log.
    struct TLogEntry {
        QString Sql;
        double Time = 0;
        int RowsAffected = 0;
        QString Error;
    };
    // Adds the entries, the oldest first, as many calls of AddLog would, with
    // one rewrite of the log's text.
    void AddLog(const std::vector<TLogEntry>& entries);
    // Whether SQL() is not empty, without copying the text in most cases.
    bool HasSQL() const;
    // The chosen file name; empty when the user cancelled or the file could
    // not be read or written (the reason was shown).
    QString LoadSQL();
    QString SaveSQL();
    // Reads or writes the editor's text in the encoding. Raises Exception with
    // a message naming the file when it cannot be read, is not valid text in
    // that encoding (the editor then keeps its text), or cannot be written (an
    // existing file then keeps its old content).
    void LoadFromFile(const QString& fileName, TDlgEncoding encoding);
    void SaveToFile(const QString& fileName, TDlgEncoding encoding);
    // Line and column counted from 1.
    void MarkError(int ACol, int ARow);
    void PreviousSQL();
    void NextSQL();
    void AddToHistory();
    const QStringList& SQLHistory() const { return FSQLHistory; }
    int SQLHistoryIndex() const { return FSQLHistoryIndex; }
    void RefreshConfig();
    void InitConfig();
    void SQLEditorChanged();
    void FormatSQL();
    // Line counted from 0, character (UTF-16 units) counted from 1.
    QPoint GetCaretPos() const;
    QString GetEditorState() const;
    void UpdateStatus();
    void PrintPreview() {}

    // Bookmarks 0 to 9.
    void ToggleBookmark(int index);
    void GotoBookmark(int index);
    // The line (from 0) of a bookmark, -1 when it is not set.
    int BookmarkLine(int index) const;

    // ---- background check and completion ----------------------------------
    void RunSyntaxCheck();
    const std::vector<std::unique_ptr<TSyntaxHint>>& SynHints() const { return fSynHints; }
    const std::vector<std::unique_ptr<EditorUtils::TAliasTable>>& AliasTableList() const {
        return fAliasTableList;
    }
    int ContextCode() const { return fContextCode; }
    // The error mark under a point of the editor's viewport, or null.
    const TSyntaxHint* SyntaxHintAt(const QPoint& viewportPos) const;
    // The editor range, as UTF-8 byte positions, of a mark of SynHints().
    std::pair<int, int> HintRange(int index) const { return fHintRanges.at(index); }
    QLabel* HintWindow() const { return fHint; }

    void FillKeywordProposal(TCompletionList* list, bool clear);
    void FillSchemaProposal(int contextCode, const QString& alias = QString());
    void ShowFieldProposal(const QString& table);
    QString GetWordBeforeCaret() const;
    QString GetTextBeforeCaret() const;
    QString ResolveAlias(const QString& word) const;
    // Whether the caret stands inside a comment or a string literal.
    bool CaretInCommentOrString() const;
    bool FieldComplete() const { return FFieldComplete; }

    // ---- IEditor ----------------------------------------------------------
    void Undo() override;
    void Redo() override;
    void Copy() override;
    void Delete() override;
    void Paste() override;
    void Cut() override;
    void SelectAll() override;
    void Comment() override;
    void Uncomment() override;
    bool QueryStatus(TEditOperation AOperation) override;
    void Find() override;
    void FindNext() override;
    void FindPrev() override;
    void Replace() override;
    void GotoLine() override;
    void Print() override;

    // The search state shared by every frame of the process.
    struct TSearchState {
        bool Backwards = false;
        bool CaseSensitive = false;
        bool FromCaret = false;
        bool SelectedOnly = false;
        bool WholeWords = false;
        bool RegularExpression = false;
        QString SearchText, SearchTextHistory, ReplaceText, ReplaceTextHistory;
    };
    static TSearchState& SearchState();
    // Whether the next search starts at the caret (else it covers the whole text).
    void SetSearchFromCaret(bool value) { fSearchFromCaret = value; }
    // Runs the shared search once (backwards or forwards); true when found,
    // with the occurrence selected.
    bool DoSearch(bool backwards);
    // Replaces every occurrence of the shared search by the replace text;
    // returns how many were replaced.
    int DoReplace();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateActions();
    void CreatePopupMenu();
    QAction* AddAction(const char* name, const char* caption, std::function<void()> run,
                       std::function<bool()> enabled);
    void UpdateActions();
    void ClearErrorMarks();
    void MarkRange(int beginByte, int endByte);
    bool HandleKeyPress(QKeyEvent* key);
    void HandleKeyRelease(QKeyEvent* key);
    void OpenCompletion(TCompletionList* list);
    void InsertCompletion(const QString& text);
    void MouseMoved(const QPoint& viewportPos, const QPoint& globalPos);
    int CurrentBytePos() const;
    void SetTextUndoable(const QString& text);
    // Runs a change of the text also while the editor is read-only (a log).
    void Writable(const std::function<void()>& change);
    void RunSearch(bool replace);
    // The characters typed since the last delimiter or blank left of the caret.
    QString TypedPrefix() const;
    bool IsDelimiter(QChar c) const;
    // Completion after a dot, before the dot is typed: the word before it and
    // the table that word stands for as an alias; false when no list is due.
    bool DotWord(QString& word, QString& aliased);
    // After the dot: fills the field list that opens when the key comes up;
    // nothing when the name before the dot names nothing.
    void DotFields(const QString& word, const QString& aliased);
    // The open list follows the caret: filtered by the word from its start to
    // the caret, closed when that word has ended or the caret left it.
    void FollowCaret();
    void HideCompletion();
    // Lines as the program counts them: a line ends after a line feed; a lone
    // CR stays inside its line. Lines from 0, positions in bytes.
    void KnowLines() const;
    int LineCount() const;
    int LineStart(int line) const;
    int LineEnd(int line) const;
    int LineOf(int pos) const;
    QString LineText(int line) const;

    QsciScintilla* fEdit;
    QStatusBar* fStatus;
    QLabel* fPanels[4] = {};
    QMenu* fPopup = nullptr;
    QLabel* fHint;
    TCompletionList* fKeywordList;
    TCompletionList* fSchemaList;
    QTimer fUpdateTimer;
    std::vector<std::pair<QAction*, std::function<bool()>>> fActions;
    QAction* fToggleBookmark[10] = {};
    QAction* fGotoBookmark[10] = {};
    int fBookmarkHandles[10];

    int FCheckType = 0;
    int fContextCode = 0;
    std::vector<std::unique_ptr<TSyntaxHint>> fSynHints;
    std::vector<std::pair<int, int>> fHintRanges;
    std::vector<std::unique_ptr<EditorUtils::TAliasTable>> fAliasTableList;
    std::unique_ptr<TSyntaxCheckThread> fWorkerThread;
    bool FFieldComplete = false;
    QStringList FSQLHistory;
    int FSQLHistoryIndex = 0;
    bool fSearchFromCaret = false;
    bool FIsLogFrame = false;
    QPointer<TBkSqlite3DB> FDatabase;
    bool FCodeInsightEnabled = true;
    bool fSettingText = false;
    // A key that an open list did not take is on its way to the editor.
    bool fForwardingKey = false;
    // A list is being filled and opened (the engine may run pending events meanwhile).
    bool fOpening = false;
    // Where the word of the open list begins (bytes).
    int fCompletionStart = 0;
    // The starts of the lines where the text holds a lone CR; empty where
    // Scintilla's lines are the program's.
    mutable std::vector<int> fLineStarts;
    mutable bool fLinesKnown = false;
};
