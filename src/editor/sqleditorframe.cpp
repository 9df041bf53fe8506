/*
 * Builds a SQL editor widget around a QsciScintilla control: text access, undoable edits, a log
 * mode, a statement history, bookmarks, search, files, printing, a delayed syntax check and two
 * completion lists. A text change invalidates the cached line table and restarts a timer; when it
 * fires, or a list is about to open, the check runs and leaves error ranges, alias scopes and a
 * context code behind. Key events pass through an event filter that serves bookmarks and open
 * lists first, while key releases use the context code to decide which list opens. Scintilla works
 * in UTF-8 bytes, Qt strings in UTF-16 units and the checker in code points, so positions are
 * converted wherever these meet. Lines are counted by line feed alone, except for bookmarks, which
 * keep Scintilla's own line numbers.
 */
#include "sqleditorframe.h"

#include "completionwords.h"
#include "sqlfiles.h"
#include "sqlhighlighter.h"
#include "textpositions.h"

#include "components/bksqlite3db.h"
#include "components/sqlitemonitor.h"
#include "db/dmglobal.h"
#include "lib/configuration.h"
#include "lib/formatsettings.h"
#include "lib/messages.h"
#include "parser/lasttoken.h"
#include "ui/inputform.h"
#include "ui/searchdialogs.h"
#include "ui/translate.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qsciprinter.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace {

// Scintilla leaves indicators below 8 to lexers, so the error mark takes the first one free for
// the application.
constexpr int kErrorIndicator = 8;
// Margin 0 holds the line numbers; the bookmark symbols get the next one.
constexpr int kBookmarkMargin = 1;
// A log longer than this is cut to one line less, so 201 lines become 199 and exactly 200 stay as
// they are.
constexpr int kMaxLogLines = 200;

using Sci = QsciScintillaBase;

// The timer used when the caller supplies none. It fires once per start, so a check follows a
// pause in typing and does not repeat by itself.
class TQtCheckTimer : public TCheckTimer {
public:
    TQtCheckTimer() {
        fTimer.setSingleShot(true);
        QObject::connect(&fTimer, &QTimer::timeout, [this] {
            // The callback is assigned only after construction, so it is tested before the call.
            if (Timeout) Timeout();
        });
    }
    // Starting a running QTimer begins its interval anew. This is what pushes the check back while
    // changes keep coming.
    void Start(int msec) override { fTimer.start(msec); }
    void Stop() override { fTimer.stop(); }

private:
    QTimer fTimer;
};

// Gives null as long as there is no configuration. Each caller has its own default for that case,
// and the three switches below then count as on.
const TSQLEditorOptions* EditorOptions() {
    const TConfiguration* config = Configuration();
    return config ? config->SQLEditorOptions() : nullptr;
}

bool OptionSyntaxCheck() {
    const TSQLEditorOptions* o = EditorOptions();
    return !o || o->SyntaxCheck();
}

bool OptionKeywordComplete() {
    const TSQLEditorOptions* o = EditorOptions();
    return !o || o->KeywordComplete();
}

bool OptionSchemaComplete() {
    const TSQLEditorOptions* o = EditorOptions();
    return !o || o->SchemaComplete();
}

// Lines as a string list sees them: a final line break ends the last line
// and starts no new one.
QStringList ListLines(const QString& text) {
    QString t = text;
    // Only CR LF pairs are folded into a line feed; a lone CR stays inside its line.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = t.split(u'\n');
    // Takes off one empty last item at most: "a\n" gives one line, "a\n\n" gives "a" and an empty
    // line, and an empty text gives no lines at all.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

} // namespace

// ---------------------------------------------------------------------------
// TSyntaxCheckThread

TSyntaxCheckThread::TSyntaxCheckThread(TSQLEditorFrame* frame, std::unique_ptr<TCheckTimer> timer)
    : fEditorFrame(frame), fTimer(timer ? std::move(timer) : std::make_unique<TQtCheckTimer>()) {
    // The timer belongs to this object and goes with it, so the captured pointer outlives every
    // timeout.
    fTimer->Timeout = [this] { Run(); };
}

TSyntaxCheckThread::~TSyntaxCheckThread() {
    Shutdown();
}

// Notes that the text or its settings differ from what was last checked and restarts the pause.
// After a shutdown the flag is still set, but no timer starts any more.
void TSyntaxCheckThread::SetModified() {
    fSourceChanged = true;
    if (!fTerminated) fTimer->Start(kPauseMsec);
}

// Final: once the terminated flag is set, Run and RunNow return at once and SetModified no longer
// starts the timer. Setting the flag before the stop leaves no moment in which a new start could
// slip in.
void TSyntaxCheckThread::Shutdown() {
    fTerminated = true;
    fTimer->Stop();
}

// Brings the results up to date before they are read, for callers that cannot wait for the pause.
// Without a change since the last check it does nothing, so the existing results already match the
// text.
void TSyntaxCheckThread::RunNow() {
    if (fTerminated || !fSourceChanged) return;
    // The pending timeout would only find the work done.
    fTimer->Stop();
    Run();
}

// Runs the check synchronously, in the thread the timer fires in, in spite of the class name. The
// Enabled switch is not looked at here but in RunSyntaxCheck, which must still remove old marks
// when checking is off.
void TSyntaxCheckThread::Run() {
    if (fTerminated || !fSourceChanged) return;
    // Cleared before the check, so that a change made while it runs marks the text for another
    // one.
    fSourceChanged = false;
    ++fChecksRun;
    fEditorFrame->RunSyntaxCheck();
}

// ---------------------------------------------------------------------------
// TCompletionList

// The kinds of the items, as the list shows them.
[[maybe_unused]] const char* const kItemKinds[] = {
    TrNoop("Keyword"),    TrNoop("Pragma"), TrNoop("DataType"), TrNoop("Function"),
    TrNoop("Identifier"), TrNoop("Module"), TrNoop("Table"),    TrNoop("View"),
    TrNoop("Trigger"),    TrNoop("Index"),  TrNoop("Field")};

// A tool-tip window that never takes the focus: the editor keeps receiving the keys, and the frame
// hands the relevant ones to HandleKey.
TCompletionList::TCompletionList(QWidget* editor)
    : QWidget(editor, Qt::ToolTip | Qt::FramelessWindowHint), fView(new QTreeWidget(this)) {
    // Showing the list must not activate its window. The editor would lose the focus, and the
    // frame closes its lists on that event.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    // The kinds are translated in Filter each time the rows are built.
    setProperty("noTranslate", true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(fView);
    fView->setColumnCount(2);
    fView->setHeaderHidden(true);
    fView->setRootIsDecorated(false);
    fView->setFocusPolicy(Qt::NoFocus);
    fView->setUniformRowHeights(true);
    fView->setAlternatingRowColors(true);
    fView->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    fView->header()->setStretchLastSection(true);
    connect(fView, &QTreeWidget::itemClicked, this, [this] { Choose(); });
}

// Empties the items but not the rows on screen; those change with the next Filter.
void TCompletionList::Clear() {
    fItems.clear();
}

void TCompletionList::Add(const QString& kind, const QString& text) {
    fItems.emplace_back(kind, text);
}

// Gives the items as "kind:text" with the untranslated kind, in the order they were added and
// without regard to the filter.
QStringList TCompletionList::Items() const {
    QStringList out;
    for (const auto& [kind, text] : fItems)
        out << kind + u':' + text;
    return out;
}

// Filters by the word typed so far and opens next to the given point, which OpenCompletion places
// at the lower edge of the caret's line. When nothing matches, no window appears.
void TCompletionList::Popup(const QPoint& globalPos, const QString& word) {
    Filter(word);
    if (fView->topLevelItemCount() == 0) return;
    // The view may have no usable size hint for its first row yet; the font's height then stands
    // in.
    const int rowHeight =
        fView->sizeHintForRow(0) > 0 ? fView->sizeHintForRow(0) : fontMetrics().height() + 2;
    // Measured over all items rather than the filtered rows, so the window need not change its
    // width while typing narrows the list.
    int width = 0;
    for (const auto& [kind, text] : fItems)
        width = std::max(width, fontMetrics().horizontalAdvance(kind + QLatin1String("  ") + text));
    // The 48 extra pixels leave room beside the text. A widest item of 300 pixels gives 348, one
    // of 100 is raised to 200 and one of 700 is held at 600.
    resize(std::clamp(width + 48, 200, 600), rowHeight * kVisibleLines + 4);
    QPoint at = globalPos;
    if (const QScreen* screen = QGuiApplication::screenAt(globalPos)) {
        const QRect area = screen->availableGeometry();
        at.setX(std::min(at.x(), area.right() - width));
        // With no room below, the list moves above the caret's line, one row higher than its own
        // height so that the line stays visible. At y 1000 with height 200, row height 20 and the
        // area ending at 1079, it goes to 780.
        if (at.y() + height() > area.bottom()) at.setY(at.y() - height() - rowHeight);
    }
    move(at);
    show();
    raise();
}

// Rebuilds the rows from the items that begin with the word, ignoring case; an empty word keeps
// them all. The items themselves stay, so deleting a character can bring rows back.
void TCompletionList::Filter(const QString& word) {
    fView->clear();
    QList<QTreeWidgetItem*> rows;
    for (const auto& [kind, text] : fItems) {
        // Schema names are stored in brackets. Comparing both forms lets "cu" as well as "[cu"
        // find "[customer]".
        const QStringView bare = text.startsWith(u'[') ? QStringView(text).mid(1) : QStringView(text);
        if (word.isEmpty() || bare.startsWith(word, Qt::CaseInsensitive) ||
            text.startsWith(word, Qt::CaseInsensitive))
            rows << new QTreeWidgetItem(QStringList{Tr(kind), text});
    }
    fView->addTopLevelItems(rows);
    // Hiding is final for this word: FollowCaret filters visible lists only, so the list stays
    // away until it is opened anew.
    if (rows.isEmpty()) {
        hide();
        return;
    }
    // A first row is always current, so that Enter or Tab can choose without a cursor key.
    fView->setCurrentItem(rows.first());
}

// Reads the texts back from the view, so it gives what the last Filter left, visible or not.
QStringList TCompletionList::Shown() const {
    QStringList out;
    for (int i = 0; i < fView->topLevelItemCount(); ++i)
        out << fView->topLevelItem(i)->text(1);
    return out;
}

// Answers whether the list has used the key. False sends it on to the editor, which is how letters
// typed while the list is open reach the text.
bool TCompletionList::HandleKey(int key) {
    if (!isVisible()) return false;
    const int count = fView->topLevelItemCount();
    const int row = fView->currentIndex().row();
    auto go = [this, count](int to) {
        // The target is held within the rows, so Up on row 0 asks for -1 and stays at 0, and a
        // page step stops at the last row.
        if (count > 0) fView->setCurrentItem(fView->topLevelItem(std::clamp(to, 0, count - 1)));
        return true;
    };
    switch (key) {
    case Qt::Key_Up:
        return go(row - 1);
    case Qt::Key_Down:
        return go(row + 1);
    case Qt::Key_PageUp:
        return go(row - kVisibleLines);
    case Qt::Key_PageDown:
        return go(row + kVisibleLines);
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
        Choose();
        return true;
    case Qt::Key_Escape:
        hide();
        return true;
    default:
        return false;
    }
}

// Closes the list and hands on the second column, the text without its kind. It serves both the
// mouse click and the keys.
void TCompletionList::Choose() {
    QTreeWidgetItem* item = fView->currentItem();
    // Hidden before the callback, which changes the editor's text and would otherwise meet a list
    // still open. Hiding keeps the rows, so the item remains valid.
    hide();
    if (item && Chosen) Chosen(item->text(1));
}

// ---------------------------------------------------------------------------
// TSQLEditorFrame: creation

TSQLEditorFrame::TSQLEditorFrame(QWidget* parent, std::unique_ptr<TCheckTimer> timer)
    : QWidget(parent), fEdit(new QsciScintilla(this)), fStatus(new QStatusBar(this)),
      fHint(new QLabel(this, Qt::ToolTip)), fKeywordList(new TCompletionList(fEdit)),
      fSchemaList(new TCompletionList(fEdit)) {
    // A handle of -1 means that the bookmark is not set. This must be in place before anything
    // asks BookmarkLine.
    std::fill(std::begin(fBookmarkHandles), std::end(fBookmarkHandles), -1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(fEdit);
    layout->addWidget(fStatus);
    fEdit->setObjectName(QStringLiteral("seSql"));
    fStatus->setObjectName(QStringLiteral("jsbStatus"));
    fStatus->setSizeGripEnabled(false);
    fStatus->setProperty("noTranslate", true); // refreshed in the current language
    fHint->setProperty("noTranslate", true);
    const int widths[4] = {70, 70, 70, 50};
    for (int i = 0; i < 4; ++i) {
        fPanels[i] = new QLabel(fStatus);
        fPanels[i]->setMinimumWidth(widths[i]);
        fStatus->addWidget(fPanels[i]);
    }

    // Makes Scintilla's document UTF-8. All byte positions in this class and their conversions
    // depend on it.
    fEdit->setUtf8(true);
    fEdit->setLexer(new TSqlHighlightLexer(fEdit));
    fEdit->setEdgeMode(QsciScintilla::EdgeLine);
    fEdit->setEdgeColumn(80);
    fEdit->setBraceMatching(QsciScintilla::SloppyBraceMatch);
    fEdit->setWrapMode(QsciScintilla::WrapNone);
    // The control's own completion stays off, since the two lists of the frame do this work.
    fEdit->setAutoCompletionSource(QsciScintilla::AcsNone);
    fEdit->setMarginType(0, QsciScintilla::NumberMargin);
    fEdit->setMarginType(kBookmarkMargin, QsciScintilla::SymbolMargin);
    fEdit->setMarginWidth(kBookmarkMargin, 16);
    // Ten bits for markers 0 to 9, so the margin shows the bookmarks and nothing else.
    fEdit->setMarginMarkerMask(kBookmarkMargin, 0x3ff);
    fEdit->setMarginSensitivity(kBookmarkMargin, false);
    for (int k = 0; k < 10; ++k) {
        // Marker number, bookmark index and the digit drawn are the same value, which lets
        // ToggleBookmark pass its index straight to markerAdd.
        fEdit->markerDefine(static_cast<char>('0' + k), k);
        fEdit->setMarkerBackgroundColor(QColor(0x20, 0x60, 0xc0), k);
        fEdit->setMarkerForegroundColor(Qt::white, k);
    }
    fEdit->indicatorDefine(QsciScintilla::SquiggleIndicator, kErrorIndicator);
    fEdit->setIndicatorForegroundColor(Qt::red, kErrorIndicator);
    // Lets Qt emit a signal on a right click in place of the control's built-in menu.
    fEdit->setContextMenuPolicy(Qt::CustomContextMenu);

    // The main window owns these keys: its actions reach the frame through
    // IEditor, so the control must not take them for itself.
    const QKeyCombination mainWindowKeys[] = {Qt::CTRL | Qt::Key_Z, Qt::CTRL | Qt::Key_Y,
                                              Qt::CTRL | Qt::Key_X, Qt::CTRL | Qt::Key_C,
                                              Qt::CTRL | Qt::Key_V, Qt::CTRL | Qt::Key_A};
    for (QsciCommand* command : fEdit->standardCommands()->commands()) {
        for (QKeyCombination key : mainWindowKeys) {
            // A command can carry two keys, and either one would keep the shortcut from the main
            // window.
            if (command->key() == key.toCombined()) command->setKey(0);
            if (command->alternateKey() == key.toCombined()) command->setAlternateKey(0);
        }
    }

    // Keys and focus changes arrive at the control, mouse and drop events at its viewport, so both
    // are watched.
    fEdit->installEventFilter(this);
    fEdit->viewport()->installEventFilter(this);
    // Without tracking, moves arrive only while a button is down and the error hints would not
    // appear on hovering.
    fEdit->viewport()->setMouseTracking(true);
    connect(fEdit, &QsciScintilla::textChanged, this, [this] { SQLEditorChanged(); });
    connect(fEdit, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // Focus comes first: QueryStatus refuses every operation without it, and the menu would
        // open with its edit commands disabled.
        fEdit->setFocus();
        UpdateActions();
        fPopup->popup(fEdit->mapToGlobal(pos));
    });
    fKeywordList->Chosen = [this](const QString& text) { InsertCompletion(text); };
    fSchemaList->Chosen = [this](const QString& text) { InsertCompletion(text); };

    fHint->setAutoFillBackground(true);
    fHint->setBackgroundRole(QPalette::ToolTipBase);
    fHint->setForegroundRole(QPalette::ToolTipText);
    fHint->setMargin(2);
    fHint->setWordWrap(false);

    // The menu looks up actions by name, so they must exist by then.
    CreateActions();
    CreatePopupMenu();
    InitConfig();
    // Made after the first InitConfig. Until this point SQLEditorChanged finds a null pointer and
    // starts nothing. The SetModified that follows arranges the first check.
    fWorkerThread = std::make_unique<TSyntaxCheckThread>(this, std::move(timer));
    fWorkerThread->SetModified();
    // Every open editor follows the options and the highlighting colours.
    if (TdmGlobal* module = dmGlobal()) {
        connect(module, &TdmGlobal::ConfigRefreshed, this, [this] { RefreshConfig(); });
        connect(module, &TdmGlobal::HighlighterChanged, this, [this] { InitConfig(); });
    }

    // State such as the clipboard's content, the focus or the caret's position is polled five
    // times a second instead of being followed through signals.
    fUpdateTimer.setInterval(200);
    connect(&fUpdateTimer, &QTimer::timeout, this, [this] {
        UpdateActions();
        UpdateStatus();
    });
    fUpdateTimer.start();
    // Comes last, when the actions and menus it translates have been created.
    TranslateComponent(this);
}

TSQLEditorFrame::~TSQLEditorFrame() {
    // The check goes first: nothing it uses may be freed before.
    fWorkerThread->Shutdown();
    // With the pointer null, SQLEditorChanged no longer has a check to start.
    fWorkerThread.reset();
}

// Creates an action owned by the frame and files it with its condition for UpdateActions. The
// caption is the source text; translation follows at the end of the constructor.
QAction* TSQLEditorFrame::AddAction(const char* name, const char* caption, std::function<void()> run,
                                    std::function<bool()> enabled) {
    auto* action = new QAction(QString::fromUtf8(caption), this);
    action->setObjectName(QString::fromLatin1(name));
    action->setProperty("category", QStringLiteral("Edit"));
    if (run)
        connect(action, &QAction::triggered, this, [run] {
            // The function runs inside a Qt signal, through which an exception must not travel, so
            // it ends here as a message.
            try {
                run();
            } catch (const std::exception& error) {
                MsgError(QString::fromUtf8(error.what()));
            }
        });
    fActions.emplace_back(action, std::move(enabled));
    // Attaching the action to the frame is what makes a shortcut set on it work here, even when no
    // menu shows it.
    addAction(action);
    return action;
}

void TSQLEditorFrame::CreateActions() {
    // The main window holds the shortcuts of the edit commands; these actions
    // serve the popup menu. Only "Format SQL" has a key of its own here.
    struct TCommand {
        const char* name;
        const char* caption;
        std::function<void()> run;
        TEditOperation op;
    };
    // Each row ties a command to the operation that decides when it is enabled. Clear goes through
    // Writable because QueryStatus also allows it in a read-only log.
    const TCommand commands[] = {
        {"actUndo", TrNoop("Undo"), [this] { Undo(); }, eoUndo},
        {"actRedo", TrNoop("Redo"), [this] { Redo(); }, eoRedo},
        {"actComment", TrNoop("Comment"), [this] { Comment(); }, eoComment},
        {"actUncomment", TrNoop("Uncomment"), [this] { Uncomment(); }, eoUncomment},
        {"actCopy", TrNoop("Copy"), [this] { Copy(); }, eoCopy},
        {"actCut", TrNoop("Cut"), [this] { Cut(); }, eoCut},
        {"actPaste", TrNoop("Paste"), [this] { Paste(); }, eoPaste},
        {"actSelectAll", TrNoop("Select All"), [this] { SelectAll(); }, eoSelectAll},
        {"actDelete", TrNoop("Delete"), [this] { Delete(); }, eoDelete},
        {"actClear", TrNoop("Clear"), [this] { Writable([this] { fEdit->clear(); }); }, eoClear},
    };
    for (const TCommand& c : commands) {
        // Copied, since the table is gone when the condition is evaluated later.
        const TEditOperation op = c.op;
        AddAction(c.name, c.caption, c.run, [this, op] { return QueryStatus(op); });
    }
    QAction* format = AddAction(
        "actFormat", TrNoop("Format SQL"), [this] { FormatSQL(); }, [this] { return QueryStatus(eoFormat); });
    format->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    // The key works while the control inside the frame has the focus, and another open editor with
    // the same shortcut does not compete for it.
    format->setShortcutContext(Qt::WidgetWithChildrenShortcut);

    for (int k = 0; k < 10; ++k) {
        // Captions with their number: translated here, left alone by re-translation.
        const QString caption = Tr("Bookmark %1").arg(k);
        fToggleBookmark[k] = new QAction(caption, this);
        fToggleBookmark[k]->setObjectName(QStringLiteral("actToggleBookmark%1").arg(k));
        fToggleBookmark[k]->setCheckable(true);
        fToggleBookmark[k]->setProperty("noTranslate", true);
        fToggleBookmark[k]->setProperty("category", QStringLiteral("Bookmark"));
        // Triggering also flips the action's own check mark. UpdateActions sets it again from the
        // markers, which are the real state.
        connect(fToggleBookmark[k], &QAction::triggered, this, [this, k] { ToggleBookmark(k); });
        fGotoBookmark[k] = new QAction(caption, this);
        fGotoBookmark[k]->setObjectName(QStringLiteral("actGotoBookmark%1").arg(k));
        fGotoBookmark[k]->setProperty("category", QStringLiteral("Bookmark"));
        fGotoBookmark[k]->setProperty("noTranslate", true);
        connect(fGotoBookmark[k], &QAction::triggered, this, [this, k] { GotoBookmark(k); });
    }
}

// Collects the existing actions into the context menu, finding the edit commands by object name. A
// name changed in CreateActions must be changed here as well.
void TSQLEditorFrame::CreatePopupMenu() {
    fPopup = new QMenu(this);
    fPopup->setObjectName(QStringLiteral("pbSqlEditor"));
    auto action = [this](const char* name) { return findChild<QAction*>(QString::fromLatin1(name)); };
    fPopup->addAction(action("actUndo"));
    fPopup->addAction(action("actRedo"));
    fPopup->addSeparator();
    QMenu* toggle = fPopup->addMenu(QString::fromUtf8(TrNoop("Toggle Bookmarks")));
    toggle->setObjectName(QStringLiteral("mnuToggleBookmarks"));
    QMenu* go = fPopup->addMenu(QString::fromUtf8(TrNoop("Goto Bookmarks")));
    go->setObjectName(QStringLiteral("mnuGotoBookmarks"));
    for (int k = 0; k < 10; ++k) {
        toggle->addAction(fToggleBookmark[k]);
        go->addAction(fGotoBookmark[k]);
    }
    fPopup->addSeparator();
    for (const char* name : {"actCut", "actCopy", "actPaste", "actDelete", "actSelectAll", "actClear"})
        fPopup->addAction(action(name));
    fPopup->addSeparator();
    for (const char* name : {"actComment", "actUncomment", "actFormat"})
        fPopup->addAction(action(name));
}

// Evaluates the stored conditions and refreshes the bookmark actions, which are not in that list.
// An action without a condition keeps its state.
void TSQLEditorFrame::UpdateActions() {
    for (auto& [action, enabled] : fActions)
        if (enabled) action->setEnabled(enabled());
    for (int k = 0; k < 10; ++k) {
        const bool set = BookmarkLine(k) >= 0;
        fToggleBookmark[k]->setChecked(set);
        fGotoBookmark[k]->setEnabled(set);
    }
}

// ---------------------------------------------------------------------------
// Properties

QString TSQLEditorFrame::SQL() const {
    // The result may be shorter than the document, so positions in it do not match positions in
    // the editor. Code that needs those reads the control's text directly.
    return fEdit->text().trimmed();
}

// Tells whether SQL() would be non-empty, usually without copying the document. UpdateActions asks
// this with every tick of the timer.
bool TSQLEditorFrame::HasSQL() const {
    // The first character that is not an ASCII blank decides; one outside
    // ASCII may be a blank of its own, which the whole text then tells.
    const long length = fEdit->SendScintilla(Sci::SCI_GETLENGTH);
    for (long pos = 0; pos < length; ++pos) {
        // Scintilla may give bytes above 127 as negative numbers; the cast brings them back to 128
        // to 255 for the comparisons below.
        const auto c =
            static_cast<unsigned char>(fEdit->SendScintilla(Sci::SCI_GETCHARAT, (unsigned long)pos));
        if (c == ' ' || (c >= '\t' && c <= '\r')) continue;
        // A document holding just a no-break space begins with a byte above 0x7f. Trimming removes
        // that character, so SQL() is empty and the answer is false.
        return c < 0x80 || !SQL().isEmpty();
    }
    return false;
}

void TSQLEditorFrame::SetSQL(const QString& value) {
    // A text the program places is not the user's change.
    SetTextUndoable(value.trimmed());
    // Has to follow the replacement, which itself marks the document as modified. The step can
    // still be undone.
    fEdit->setModified(false);
}

// Log mode switches off completion and the check and removes their traces. Leaving it resets the
// flag alone; code insight keeps the state it has.
void TSQLEditorFrame::SetIsLogFrame(bool value) {
    FIsLogFrame = value;
    if (!value) return;
    FCodeInsightEnabled = false;
    HideCompletion();
    ClearErrorMarks();
}

// Runs a change with the read-only state lifted and puts the earlier state back, also when the
// change throws. Calls may be nested, since each level restores what it found.
void TSQLEditorFrame::Writable(const std::function<void()>& change) {
    const bool readOnly = fEdit->isReadOnly();
    fEdit->setReadOnly(false);
    try {
        change();
    } catch (...) {
        fEdit->setReadOnly(readOnly);
        throw;
    }
    fEdit->setReadOnly(readOnly);
}

void TSQLEditorFrame::SetTextUndoable(const QString& text) {
    // Selecting everything and replacing it is an ordinary edit that Undo can take back, whereas
    // setText would empty the undo history. In an empty document the replacement simply inserts.
    Writable([&] {
        fEdit->selectAll();
        fEdit->replaceSelectedText(text);
    });
}

QString TSQLEditorFrame::SelectedSql() const {
    return fEdit->selectedText().trimmed();
}

// A selection made only of blanks trims to nothing and counts as none, so the whole text is used.
QString TSQLEditorFrame::CurrentSql() const {
    const QString selected = SelectedSql();
    return selected.isEmpty() ? SQL() : selected;
}

void TSQLEditorFrame::SetCurrentSql(const QString& value) {
    if (fEdit->hasSelectedText())
        fEdit->replaceSelectedText(value);
    else
        SetTextUndoable(value);
}

// Refills the keyword list, because its functions and modules come from the database. With a null
// database only the fixed words remain; after a failure the items added before it stay.
void TSQLEditorFrame::SetDatabase(TBkSqlite3DB* value) {
    FDatabase = value;
    try {
        FillKeywordProposal(fKeywordList, true);
    } catch (const std::exception&) {
        // The database's functions and modules are offered once it answers.
    }
}

// The same text can give other errors and another context under a new type, so it is treated as
// changed.
void TSQLEditorFrame::SetCheckType(int value) {
    FCheckType = value;
    fWorkerThread->SetModified();
}

bool TSQLEditorFrame::ReadOnly() const {
    return fEdit->isReadOnly();
}

void TSQLEditorFrame::SetReadOnly(bool value) {
    fEdit->setReadOnly(value);
}

// ---------------------------------------------------------------------------
// Options, status

void TSQLEditorFrame::InitConfig() {
    const TSQLEditorOptions* options = EditorOptions();
    // Starts from the lexer's default font each time, so an option that has been cleared falls
    // back to it and not to the font applied last.
    QFont font = fEdit->lexer() ? fEdit->lexer()->defaultFont() : fEdit->font();
    if (options) {
        // An empty name or a size of zero or less leaves that part of the default in place.
        if (!options->FontName().isEmpty()) font.setFamily(options->FontName());
        if (options->FontSize() > 0) font.setPointSize(options->FontSize());
    }
    if (auto* lexer = qobject_cast<TSqlHighlightLexer*>(fEdit->lexer()))
        lexer->ApplyRules(dmGlobal() ? dmGlobal()->Highlighter() : THighlighterRules::BuiltIn(), font);
    else if (QsciLexer* other = fEdit->lexer())
        other->setFont(font);
    fEdit->setFont(font);
    fEdit->setMarginsFont(font);
    const bool lineNumbers = !options || options->ShowLineNumber();
    // Six digits' worth of width for the line numbers; without them the margin closes.
    fEdit->setMarginWidth(0, lineNumbers ? QStringLiteral("000000") : QString());
    fEdit->setMarginLineNumbers(0, lineNumbers);
    fEdit->viewport()->update();
}

// Applies changed options to an open editor. Switching the check on marks the text as changed, so
// that errors appear without an edit; switching it off removes the marks at once.
void TSQLEditorFrame::RefreshConfig() {
    InitConfig();
    const bool check = OptionSyntaxCheck();
    fWorkerThread->SetEnabled(check);
    if (check)
        fWorkerThread->SetModified();
    else
        ClearErrorMarks();
    fEdit->viewport()->update();
}

// Gives the column in x, counted from 1 in UTF-16 units, and the line in y, counted from 0. With
// the caret after the comma of "é,a" there are 3 bytes and 2 units before it, so x is 3. Callers
// that index a string use x - 1.
QPoint TSQLEditorFrame::GetCaretPos() const {
    const int pos = CurrentBytePos();
    const int line = LineOf(pos);
    return QPoint(TextPositions::Utf16UnitsOfUtf8Bytes(LineText(line), pos - LineStart(line)) + 1, line);
}

// Scintilla also ends a line at a lone CR, while the checker counts line feeds only. When the text
// holds such a CR, a table of line starts is built here; otherwise it stays empty, which tells the
// line functions that Scintilla's numbering can be used.
void TSQLEditorFrame::KnowLines() const {
    if (fLinesKnown) return;
    // Set before the early returns, so the answer "no table needed" is remembered too.
    // SQLEditorChanged resets it.
    fLinesKnown = true;
    fLineStarts.clear();
    const long length = fEdit->SendScintilla(Sci::SCI_GETLENGTH);
    if (length <= 0) return;
    // The pointer is valid only until the document next changes, so it is used within this
    // function and not kept.
    const auto* text = static_cast<const char*>(fEdit->SendScintillaPtrResult(Sci::SCI_GETCHARACTERPOINTER));
    if (!text) return;
    const char* end = text + length;
    bool loneCr = false;
    for (const char* cr = text; (cr = static_cast<const char*>(std::memchr(cr, '\r', end - cr))); ++cr) {
        // The end is tested first, so that the byte after a final CR is not read. A CR at the very
        // end counts as a lone one.
        if (cr + 1 == end || cr[1] != '\n') {
            loneCr = true;
            break;
        }
    }
    if (!loneCr) return;
    // For "a\rb\nc" the line feed at 3 gives the starts 0 and 4: two lines, where Scintilla counts
    // three.
    fLineStarts.push_back(0);
    for (const char* lf = text; (lf = static_cast<const char*>(std::memchr(lf, '\n', end - lf))); ++lf)
        fLineStarts.push_back(static_cast<int>(lf - text) + 1);
}

int TSQLEditorFrame::LineCount() const {
    KnowLines();
    return fLineStarts.empty() ? fEdit->lines() : static_cast<int>(fLineStarts.size());
}

// Takes a line counted from 0 and gives a byte position. With the table in use, a line past the
// end yields the start of the last one.
int TSQLEditorFrame::LineStart(int line) const {
    KnowLines();
    if (fLineStarts.empty())
        return static_cast<int>(fEdit->SendScintilla(Sci::SCI_POSITIONFROMLINE, (unsigned long)line));
    return fLineStarts[std::clamp<std::size_t>(line, 0, fLineStarts.size() - 1)];
}

// Gives the position before the line break, so neither the line feed nor the CR of a pair belongs
// to the line. The last line ends with the document.
int TSQLEditorFrame::LineEnd(int line) const {
    KnowLines();
    if (fLineStarts.empty())
        return static_cast<int>(fEdit->SendScintilla(Sci::SCI_GETLINEENDPOSITION, (unsigned long)line));
    const std::size_t k = std::clamp<std::size_t>(line, 0, fLineStarts.size() - 1);
    int end = k + 1 < fLineStarts.size() ? fLineStarts[k + 1] - 1
                                         : static_cast<int>(fEdit->SendScintilla(Sci::SCI_GETLENGTH));
    // The CR of a CR LF ends the line with its line feed.
    if (k + 1 < fLineStarts.size() && end > fLineStarts[k] &&
        fEdit->SendScintilla(Sci::SCI_GETCHARAT, (unsigned long)(end - 1)) == '\r')
        --end;
    return end;
}

int TSQLEditorFrame::LineOf(int pos) const {
    KnowLines();
    if (fLineStarts.empty())
        return static_cast<int>(fEdit->SendScintilla(Sci::SCI_LINEFROMPOSITION, (unsigned long)pos));
    return static_cast<int>(std::upper_bound(fLineStarts.begin(), fLineStarts.end(), pos) -
                            fLineStarts.begin()) -
           1;
}

// The text without its line break. A lone CR can still occur inside it, which is why the word
// functions stop at that character.
QString TSQLEditorFrame::LineText(int line) const {
    return fEdit->text(LineStart(line), LineEnd(line));
}

QString TSQLEditorFrame::GetEditorState() const {
    if (fEdit->isReadOnly()) return Tr("Read Only");
    return fEdit->overwriteMode() ? Tr("Overwrite") : Tr("Insert");
}

void TSQLEditorFrame::UpdateStatus() {
    const QPoint caret = GetCaretPos();
    // The line is counted from 0 and gets one added for display; the column already counts from 1.
    fPanels[0]->setText(QString::asprintf(" %6d:%3d ", caret.y() + 1, caret.x()));
    fPanels[1]->setText(fEdit->isModified() ? Tr("Modified") : QString());
    fPanels[2]->setText(GetEditorState());
    fPanels[3]->clear();
}

// A byte offset into the UTF-8 document. It must not index a QString without conversion.
int TSQLEditorFrame::CurrentBytePos() const {
    return static_cast<int>(fEdit->SendScintilla(Sci::SCI_GETCURRENTPOS));
}

// ---------------------------------------------------------------------------
// IEditor

void TSQLEditorFrame::Undo() {
    fEdit->undo();
}

void TSQLEditorFrame::Redo() {
    fEdit->redo();
}

void TSQLEditorFrame::Copy() {
    fEdit->copy();
}

void TSQLEditorFrame::Cut() {
    fEdit->cut();
}

void TSQLEditorFrame::Paste() {
    fEdit->paste();
}

void TSQLEditorFrame::Delete() {
    if (!fEdit->isReadOnly()) fEdit->removeSelectedText();
}

void TSQLEditorFrame::SelectAll() {
    fEdit->selectAll();
}

// The condition is tested here as well, because the call can also come from outside the popup
// menu. The replacement is a single edit for Undo.
void TSQLEditorFrame::Comment() {
    if (!QueryStatus(eoComment)) return;
    fEdit->replaceSelectedText(CommentSelection(fEdit->selectedText(), true));
}

void TSQLEditorFrame::Uncomment() {
    if (!QueryStatus(eoUncomment)) return;
    fEdit->replaceSelectedText(CommentSelection(fEdit->selectedText(), false));
}

// Decides for the actions and also guards Comment, Uncomment, NextSQL and PreviousSQL. An editor
// without the focus refuses everything.
bool TSQLEditorFrame::QueryStatus(TEditOperation AOperation) {
    if (!fEdit->hasFocus()) return false;
    const bool readOnly = fEdit->isReadOnly();
    const bool selection = fEdit->hasSelectedText();
    switch (AOperation) {
    case eoUndo:
        return fEdit->isUndoAvailable() && !readOnly;
    case eoRedo:
        return fEdit->isRedoAvailable() && !readOnly;
    case eoCopy:
        return selection;
    case eoCut:
    case eoDelete:
    case eoComment:
    case eoUncomment:
        return selection && !readOnly;
    case eoPaste: {
        // The clipboard may offer no data at all, hence the null test.
        const QMimeData* data = QApplication::clipboard()->mimeData();
        return data && data->hasText() && !readOnly;
    }
    case eoClear:
        // A log can be cleared although the user cannot type in it.
        return !readOnly || FIsLogFrame;
    case eoSelectAll:
    case eoFind:
    case eoGotoLine:
    case eoPrint:
        return true;
    case eoFormat:
    case eoNextSql:
        return !readOnly && HasSQL();
    case eoFindNext:
    case eoFindPrev:
        return !SearchState().SearchText.isEmpty();
    case eoReplace:
        return !readOnly;
    case eoPrevSql:
        // An index of 0 means that there is no earlier entry to go to.
        return !FSQLHistory.isEmpty() && FSQLHistoryIndex > 0;
    }
    return false;
}

void TSQLEditorFrame::FormatSQL() {
    QString text = fEdit->text();
    // The formatter writes into the passed string. The editor's text is replaced only on success,
    // so a statement it cannot parse stays as typed.
    if (FormatSqlText(FCheckType, text))
        SetTextUndoable(text.trimmed()); // the user's change
    else
        MsgError(Tr("Can not format incomplete or incorrect sql!"));
}

// ---------------------------------------------------------------------------
// Log mode and history

void TSQLEditorFrame::AddLog(const QString& strSql, double fTime, int RowsAffected, const QString& strErr) {
    // A single entry takes the same path as a batch.
    AddLog(std::vector<TLogEntry>{TLogEntry{strSql, fTime, RowsAffected, strErr}});
}

// Puts the entries in front of the existing log in one replacement. All entries of a batch carry
// the same time stamp, taken once at the start.
void TSQLEditorFrame::AddLog(const std::vector<TLogEntry>& entries) {
    if (entries.empty()) return;
    const TFormatSettings& fs = FormatSettings();
    const QString now =
        QDateTime::currentDateTime().toString(ToQtPattern(fs.ShortDateFormat + u' ' + fs.LongTimeFormat, fs));
    // The newest entry stands first; the log keeps its first lines only.
    QString text;
    // Walked backwards, so the last entry of the batch comes out on top, as it would if they were
    // added one by one.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        QStringList entry;
        entry << QStringLiteral("-- %1 -- ").arg(now) << it->Sql;
        // An error takes the place of the row count. Without an error, a count of 0 or less adds
        // no line.
        if (!it->Error.trimmed().isEmpty())
            entry << QStringLiteral("/* Error message: %1 */ ").arg(it->Error);
        else if (it->RowsAffected > 0)
            entry << QStringLiteral("--%1 row(s) affected --").arg(it->RowsAffected);
        if (it->Time != 0) entry << QString::asprintf("--Execute Time(%.3f sec(s))--", it->Time);
        // The empty item together with the closing line feed leaves a blank line between entries.
        entry << QString();
        text += entry.join(u'\n') + u'\n';
    }
    text += fEdit->text();
    QStringList lines = ListLines(text);
    if (lines.size() > kMaxLogLines) {
        lines = lines.mid(0, kMaxLogLines - 1);
        text = lines.join(u'\n') + u'\n';
    }
    // The log may be read-only for the user, so the change goes through Writable.
    Writable([&] { fEdit->setText(text); });
    fEdit->setModified(false);
}

// Appends the editor's text as it stands, untrimmed, and places the index behind the last entry.
// Clearing the modified flag tells NextSQL and PreviousSQL that this text is already kept.
void TSQLEditorFrame::AddToHistory() {
    const TSQLEditorOptions* options = EditorOptions();
    // A limit below 1 still keeps the latest entry.
    const int limit = std::max(1, options ? options->SQLHistoryCount() : 30);
    // A loop and not a single removal, since the option may have been lowered by several entries
    // since the last call.
    while (!FSQLHistory.isEmpty() && FSQLHistory.size() >= limit)
        FSQLHistory.removeFirst();
    FSQLHistory.append(fEdit->text());
    FSQLHistoryIndex = static_cast<int>(FSQLHistory.size());
    fEdit->setModified(false);
}

// Keeps a new text, then moves to the next entry or to an empty editor. With no history and a
// typed text, that text becomes entry 1, the index is 1 and the editor is cleared for the next
// statement.
void TSQLEditorFrame::NextSQL() {
    if (!QueryStatus(eoNextSql)) return;
    // Index 0 means that the oldest entry is showing. Moving to 1 first makes the step below lead
    // to the second entry and not to the same one.
    if (!FSQLHistory.isEmpty() && FSQLHistoryIndex == 0) FSQLHistoryIndex = 1;
    const int count = static_cast<int>(FSQLHistory.size());
    if (FSQLHistory.isEmpty() || (fEdit->isModified() && FSQLHistoryIndex == count))
        AddToHistory();
    else if (fEdit->isModified() && count > FSQLHistoryIndex)
        FSQLHistory[FSQLHistoryIndex - 1] = fEdit->text();
    if (FSQLHistory.size() > FSQLHistoryIndex) {
        ++FSQLHistoryIndex;
        fEdit->setText(FSQLHistory[FSQLHistoryIndex - 1]);
    } else {
        fEdit->clear();
    }
    // A text taken from the history is not an edit; otherwise the next step would store it again.
    fEdit->setModified(false);
}

void TSQLEditorFrame::PreviousSQL() {
    if (!QueryStatus(eoPrevSql)) return;
    // A text that was changed and is not blank is kept before it is replaced.
    if (fEdit->isModified() && !fEdit->text().trimmed().isEmpty()) {
        if (FSQLHistoryIndex == FSQLHistory.size()) {
            AddToHistory();
            // The entry just added is the text being left, so it is skipped. With A and B stored
            // and C typed, the index goes to 3, then 2; B is shown and the index ends at 1.
            --FSQLHistoryIndex;
        } else {
            // After a step back the index is that of the entry showing, so an edit to it is
            // written back in place.
            FSQLHistory[FSQLHistoryIndex] = fEdit->text();
        }
    }
    fEdit->setText(FSQLHistory[FSQLHistoryIndex - 1]);
    fEdit->setModified(false);
    --FSQLHistoryIndex;
}

// ---------------------------------------------------------------------------
// Go to line, bookmarks, error position

void TSQLEditorFrame::GotoLine() {
    const int count = LineCount();
    QString value;
    for (;;) {
        // The lowest bit of the result stands for acceptance. The text entered last is offered
        // again after an error, and the loop ends with a valid number or a cancelled dialog.
        if ((InputQueryEx(Tr("Enter new line number"), value, false, value) & 1) == 0) return;
        bool ok = false;
        const int line = value.toInt(&ok);
        if (!ok) {
            MsgError(Tr("ERROR:Invalid line number!"));
            continue;
        }
        if (line < 1 || line > count) {
            MsgError(Tr("ERROR:Line number must between 1 and %1").arg(count));
            continue;
        }
        fEdit->setFocus();
        const int pos = LineStart(line - 1);
        fEdit->SendScintilla(Sci::SCI_GOTOPOS, (unsigned long)pos);
        // The entered number counts line feeds, but scrolling needs Scintilla's own line, which is
        // higher when lone CRs come before it.
        const int shown =
            static_cast<int>(fEdit->SendScintilla(Sci::SCI_LINEFROMPOSITION, (unsigned long)pos));
        const int visible = static_cast<int>(fEdit->SendScintilla(Sci::SCI_LINESONSCREEN));
        fEdit->setFirstVisibleLine(std::max(0, shown - visible / 2));
        return;
    }
}

// Asks the marker for its current line, since markers move with the text when lines are added or
// removed above them. The result is -1 for an index out of range and for a bookmark that is not
// set.
int TSQLEditorFrame::BookmarkLine(int index) const {
    if (index < 0 || index > 9 || fBookmarkHandles[index] < 0) return -1;
    return fEdit->markerLine(fBookmarkHandles[index]);
}

// Sets, moves or removes a bookmark at the caret's line, so that a line carries at most one and
// each number stands on at most one line. Lines here are Scintilla's, as the markers need them.
void TSQLEditorFrame::ToggleBookmark(int index) {
    if (index < 0 || index > 9) return;
    int line = 0, column = 0;
    fEdit->getCursorPosition(&line, &column);
    for (int k = 0; k < 10; ++k) {
        // With bookmark 2 on this line, toggling 2 removes it and ends. Toggling 3 removes it as
        // well, then goes on to put 3 in its place.
        if (BookmarkLine(k) != line) continue;
        fEdit->markerDeleteHandle(fBookmarkHandles[k]);
        fBookmarkHandles[k] = -1;
        if (k == index) return;
    }
    // The number may be set on another line; it moves here instead of standing twice.
    if (fBookmarkHandles[index] >= 0) fEdit->markerDeleteHandle(fBookmarkHandles[index]);
    fBookmarkHandles[index] = fEdit->markerAdd(line, index);
}

void TSQLEditorFrame::GotoBookmark(int index) {
    const int line = BookmarkLine(index);
    if (line < 0) return;
    fEdit->setCursorPosition(line, 0);
    fEdit->ensureLineVisible(line);
}

// Takes a column and a row counted from 1, the column in UTF-16 units. A row outside the text goes
// to the nearest existing line. Column 3 in "é,a" means two units, which are 3 bytes after the
// line's start.
void TSQLEditorFrame::MarkError(int ACol, int ARow) {
    const int line = std::clamp(ARow - 1, 0, std::max(0, LineCount() - 1));
    const int pos = LineStart(line) + TextPositions::Utf8BytesBefore(LineText(line), std::max(0, ACol - 1));
    fEdit->SendScintilla(Sci::SCI_GOTOPOS, (unsigned long)pos);
    fEdit->SendScintilla(Sci::SCI_SCROLLCARET);
}

// ---------------------------------------------------------------------------
// Find and replace

TSQLEditorFrame::TSearchState& TSQLEditorFrame::SearchState() {
    // One state for all editors, so a search begun in one can be continued in another.
    static TSearchState state;
    return state;
}

void TSQLEditorFrame::Find() {
    RunSearch(false);
}

void TSQLEditorFrame::Replace() {
    if (fEdit->isReadOnly()) return;
    RunSearch(true);
}

// Runs either dialog, preset from the shared state. The state is written back only after
// acceptance, so a cancelled dialog changes nothing.
void TSQLEditorFrame::RunSearch(bool replace) {
    TSearchState& s = SearchState();
    std::unique_ptr<TTextSearchDialog> dialog(replace ? new TTextReplaceDialog(window())
                                                      : new TTextSearchDialog(window()));
    dialog->SetSearchBackwards(s.Backwards);
    dialog->SetSearchCaseSensitive(s.CaseSensitive);
    dialog->SetSearchFromCursor(s.FromCaret);
    dialog->SetSearchInSelectionOnly(s.SelectedOnly);
    dialog->SetSearchTextHistory(s.SearchTextHistory);
    const QString selected = fEdit->selectedText();
    // A selection within one line is offered as the search text. One that spans lines is more
    // likely a range to search in, and the last text is offered instead.
    dialog->SetSearchText(!selected.isEmpty() && !selected.contains(u'\n') ? selected : s.SearchText);
    dialog->SetSearchWholeWords(s.WholeWords);
    // Null for the plain search dialog; this decides below between searching and replacing.
    auto* replaceDialog = dynamic_cast<TTextReplaceDialog*>(dialog.get());
    if (replaceDialog) {
        replaceDialog->SetReplaceTextHistory(s.ReplaceTextHistory);
        replaceDialog->SetReplaceText(s.ReplaceText);
    }
    if (dialog->exec() != QDialog::Accepted) return;
    s.Backwards = dialog->SearchBackwards();
    s.CaseSensitive = dialog->SearchCaseSensitive();
    s.FromCaret = dialog->SearchFromCursor();
    s.SelectedOnly = dialog->SearchInSelectionOnly();
    s.WholeWords = dialog->SearchWholeWords();
    s.RegularExpression = dialog->SearchRegularExpression();
    s.SearchText = dialog->SearchText();
    s.SearchTextHistory = dialog->SearchTextHistory();
    if (replaceDialog) {
        s.ReplaceText = replaceDialog->ReplaceText();
        s.ReplaceTextHistory = replaceDialog->ReplaceTextHistory();
    }
    // Applies to this one run. The searches set it back to true, so that FindNext goes on from the
    // caret and does not start over.
    fSearchFromCaret = s.FromCaret;
    if (s.SearchText.isEmpty()) return;
    if (replaceDialog)
        DoReplace();
    else
        DoSearch(s.Backwards);
    fSearchFromCaret = true;
}

void TSQLEditorFrame::FindNext() {
    if (!SearchState().SearchText.isEmpty()) DoSearch(false);
}

void TSQLEditorFrame::FindPrev() {
    if (!SearchState().SearchText.isEmpty()) DoSearch(true);
}

// Selects the next occurrence, or tells the user that there is none. Outside a selection the
// search wraps around, so it also finds an occurrence on the other side of its start.
bool TSQLEditorFrame::DoSearch(bool backwards) {
    const TSearchState& s = SearchState();
    bool found;
    if (s.SelectedOnly && fEdit->hasSelectedText()) {
        found = fEdit->findFirstInSelection(s.SearchText, s.RegularExpression, s.CaseSensitive, s.WholeWords,
                                            !backwards, true, false, true);
    } else {
        // The search starts at the caret, the whole text otherwise; backwards
        // from the start of the selection, so that the occurrence found last
        // is not found again.
        long start = fEdit->SendScintilla(backwards ? Sci::SCI_GETSELECTIONSTART : Sci::SCI_GETSELECTIONEND);
        if (!fSearchFromCaret) start = backwards ? fEdit->SendScintilla(Sci::SCI_GETLENGTH) : 0;
        // Without an explicit position findFirst begins at the caret, so the caret is placed at
        // the start that was chosen.
        fEdit->SendScintilla(Sci::SCI_SETEMPTYSELECTION, (unsigned long)start);
        found = fEdit->findFirst(s.SearchText, s.RegularExpression, s.CaseSensitive, s.WholeWords, true,
                                 !backwards, -1, -1, true, false, true);
    }
    fSearchFromCaret = true;
    if (!found) MsgInformation(Tr("Search text '%1' not found.").arg(s.SearchText));
    return found;
}

// Replaces every occurrence from the start point on and gives their number. It always runs
// forwards, whatever direction the dialog has stored.
int TSQLEditorFrame::DoReplace() {
    const TSearchState& s = SearchState();
    if (fEdit->isReadOnly() || s.SearchText.isEmpty()) return 0;
    int replaced = 0;
    // Groups all replacements into one step for Undo. The early return stands above it, so each
    // begin meets its end.
    fEdit->beginUndoAction();
    bool found;
    if (s.SelectedOnly && fEdit->hasSelectedText()) {
        found = fEdit->findFirstInSelection(s.SearchText, s.RegularExpression, s.CaseSensitive, s.WholeWords,
                                            true, false, false, true);
    } else {
        if (!fSearchFromCaret) fEdit->SendScintilla(Sci::SCI_SETEMPTYSELECTION, 0UL);
        // The search must not wrap here. Replacing "a" by "aa" puts new matches into the text, and
        // a second pass over them would not end.
        found = fEdit->findFirst(s.SearchText, s.RegularExpression, s.CaseSensitive, s.WholeWords, false,
                                 true, -1, -1, false, false, true);
    }
    while (found) {
        const long before = fEdit->SendScintilla(Sci::SCI_GETTARGETEND);
        fEdit->replace(s.ReplaceText);
        ++replaced;
        // An empty match would be found again at the same place.
        if (fEdit->SendScintilla(Sci::SCI_GETTARGETSTART) == before && fEdit->selectedText().isEmpty()) break;
        // Goes on behind the inserted text, so a replacement that contains the search text is not
        // replaced again.
        found = fEdit->findNext();
    }
    fEdit->endUndoAction();
    fSearchFromCaret = true;
    if (replaced == 0) MsgInformation(Tr("Search text '%1' not found.").arg(s.SearchText));
    return replaced;
}

// ---------------------------------------------------------------------------
// Files

QString TSQLEditorFrame::LoadSQL() {
    // Gives the chosen file's name. An empty result means that the dialog was cancelled or the
    // file could not be loaded; in the second case the message has already been shown.
    TBkEncodingOpenDialog dialog(window());
    dialog.setWindowTitle(Tr("Open SQL File..."));
    dialog.setNameFilters({Tr("SQL Files(*.sql)"), Tr("All Files(*.*)")});
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (!dialog.Execute()) return QString();
    const QString file = dialog.selectedFiles().value(0);
    try {
        LoadFromFile(file, dialog.Encoding());
    } catch (const std::exception& error) {
        MsgError(QString::fromUtf8(error.what()));
        return QString();
    }
    return file;
}

QString TSQLEditorFrame::SaveSQL() {
    // Reports like LoadSQL: the file's name on success, an empty string after a cancel or a
    // failure the user has been told of.
    TBkEncodingSaveDialog dialog(window());
    dialog.setWindowTitle(Tr("Save SQL File..."));
    dialog.setNameFilters({Tr("SQL Files(*.sql)"), Tr("All Files(*.*)")});
    dialog.setDefaultSuffix(QStringLiteral("sql"));
    if (!dialog.Execute()) return QString();
    const QString file = dialog.selectedFiles().value(0);
    try {
        SaveToFile(file, dialog.Encoding());
    } catch (const std::exception& error) {
        MsgError(QString::fromUtf8(error.what()));
        return QString();
    }
    return file;
}

void TSQLEditorFrame::LoadFromFile(const QString& fileName, TDlgEncoding encoding) {
    // The file is read before the editor is touched, so a failed read leaves the current text in
    // place.
    const QString text = SqlFiles::ReadText(fileName, encoding);
    Writable([&] { fEdit->setText(text); });
    fEdit->setModified(false);
}

void TSQLEditorFrame::SaveToFile(const QString& fileName, TDlgEncoding encoding) {
    // Writes the complete text, with the blanks at both ends that SQL() would cut off.
    SqlFiles::WriteText(fileName, encoding, fEdit->text());
}

// ---------------------------------------------------------------------------
// Printing

namespace {

// Prints the header (document name, date and time) and the footer (program,
// page of pages) around every page.
class TFramePrinter : public QsciPrinter {
public:
    QString DocumentName;
    // Must be set before printing, because the first footer already names the total.
    int PageCount = 0;
    // The highest page number seen so far. A counting run reads it as the number of pages.
    int LastPage = 0;
    // QsciPrinter calls this for every page, with drawing false when the page is only measured.
    // The area has to shrink by the same amount in both cases, or the text would break elsewhere
    // than measured.
    void formatPage(QPainter& painter, bool drawing, QRect& area, int pagenr) override {
        LastPage = std::max(LastPage, pagenr);
        const int line = painter.fontMetrics().height() + 4;
        if (drawing) {
            const QRect header(area.left(), area.top(), area.width(), line);
            const QRect footer(area.left(), area.bottom() - line, area.width(), line);
            painter.save();
            painter.setPen(Qt::black);
            painter.drawText(header, Qt::AlignLeft | Qt::AlignVCenter, DocumentName);
            painter.drawText(header, Qt::AlignRight | Qt::AlignVCenter,
                             QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
            painter.drawLine(header.bottomLeft(), header.bottomRight());
            painter.drawLine(footer.topLeft(), footer.topRight());
            painter.drawText(footer, Qt::AlignLeft | Qt::AlignVCenter,
                             Tr("Printed by") + u' ' + QApplication::applicationDisplayName());
            painter.drawText(footer, Qt::AlignRight | Qt::AlignVCenter,
                             Tr("Page: %1 of %2").arg(pagenr).arg(PageCount));
            painter.restore();
        }
        // Takes a band off the top and bottom. A font height of 16 makes the band 20 high, and
        // with a gap of 4 the text loses 24 at each end.
        area.adjust(0, line + 4, 0, -(line + 4));
    }
};

} // namespace

void TSQLEditorFrame::Print() {
    TFramePrinter printer;
    printer.setWrapMode(QsciScintilla::WrapNone);
    printer.setMagnification(0);
    QPrintPreviewDialog preview(&printer, window());
    preview.setWindowTitle(Tr("Print Preview"));
    // The preview asks again whenever its settings change, and each request counts the pages anew
    // because the page layout may have changed.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this, &printer](QPrinter*) {
        // A first run into a scratch file counts the pages for the footer.
        QTemporaryDir scratch;
        TFramePrinter counter;
        // Layout, resolution, wrap mode and magnification must equal those of the real printer;
        // any difference could move the page breaks and falsify the count.
        counter.setPageLayout(printer.pageLayout());
        counter.setResolution(printer.resolution());
        counter.setOutputFormat(QPrinter::PdfFormat);
        counter.setOutputFileName(scratch.filePath(QStringLiteral("count.pdf")));
        counter.setWrapMode(QsciScintilla::WrapNone);
        counter.setMagnification(0);
        counter.printRange(fEdit);
        printer.PageCount = std::max(1, counter.LastPage);
        printer.printRange(fEdit);
    });
    preview.exec();
}

// ---------------------------------------------------------------------------
// Background syntax check

void TSQLEditorFrame::SQLEditorChanged() {
    // Every change makes the table of line starts stale, so this comes before anything that could
    // ask for a line.
    fLinesKnown = false;
    if (FCodeInsightEnabled && fWorkerThread) fWorkerThread->SetModified();
    // A key follows the caret once it has moved; any other change (a paste,
    // an undo) ends the completion.
    if (!fForwardingKey) HideCompletion();
}

// Drops the hints together with their ranges, as the two lists are paired by index, and takes the
// squiggles out of the whole document.
void TSQLEditorFrame::ClearErrorMarks() {
    fSynHints.clear();
    fHintRanges.clear();
    fHint->hide();
    // Clearing and filling both act on Scintilla's current indicator, so it is chosen before each.
    fEdit->SendScintilla(Sci::SCI_SETINDICATORCURRENT, (unsigned long)kErrorIndicator);
    fEdit->SendScintilla(Sci::SCI_INDICATORCLEARRANGE, 0UL, fEdit->SendScintilla(Sci::SCI_GETLENGTH));
}

// The range includes its first byte and not its last. An empty one draws nothing, which
// RunSyntaxCheck relies on for errors that have no place in the text.
void TSQLEditorFrame::MarkRange(int beginByte, int endByte) {
    if (endByte <= beginByte) return;
    fEdit->SendScintilla(Sci::SCI_SETINDICATORCURRENT, (unsigned long)kErrorIndicator);
    fEdit->SendScintilla(Sci::SCI_INDICATORFILLRANGE, (unsigned long)beginByte, (long)(endByte - beginByte));
}

void TSQLEditorFrame::RunSyntaxCheck() {
    // Stands before the test, so marks also disappear when checking has been turned off.
    ClearErrorMarks();
    if (!fWorkerThread->Enabled() || FIsLogFrame) return;
    const TSyntaxCheckFunc check = SyntaxerSyntaxCheck();
    const TFreeAllocateMemFunc freeMem = SyntaxerFreeAllocateMem();
    int errorCount = 0, parenCount = 0, scopeCount = 0;
    SyntaxErrorInfo* errors = nullptr;
    ParenthesisInfo* parens = nullptr;
    AliasScopeInfo* scopes = nullptr;
    try {
        // Ends in the handler below without a message. A missing library thus costs the marks and
        // the context lists, while typing goes on.
        if (!check || !freeMem) throw Exception(Tr("Can not load Syntaxer DLL!"));
        const QString text = fEdit->text();
        const QByteArray utf8 = text.toUtf8();
        // Lines as Syntaxer counts them: a line feed ends a line. Their starts
        // in UTF-16 units and in bytes.
        std::vector<int> starts{0};
        for (int i = 0; i < text.size(); ++i)
            if (text[i] == u'\n') starts.push_back(i + 1);
        // Takes a row counted from 1. A row outside the text gives an empty view, so offsets in it
        // come out without reading past the string.
        const auto lineText = [&](int row) -> QStringView {
            if (row < 1 || row > static_cast<int>(starts.size())) return {};
            const int from = starts[row - 1];
            int to = row < static_cast<int>(starts.size()) ? starts[row] - 1 : static_cast<int>(text.size());
            return QStringView(text).mid(from, to - from);
        };
        // Scintilla's positions are bytes of the same UTF-8 text; the lines'
        // starts in bytes are counted once, when there is a record to place.
        std::vector<int> byteStarts;
        // The row must lie within the text; the caller tests that first. The result is the line's
        // start in bytes plus the bytes of the units before the given one.
        const auto bytePos = [&](int row, int units) {
            if (byteStarts.empty()) {
                byteStarts.reserve(starts.size());
                for (std::size_t line = 0; line < starts.size(); ++line) {
                    const int from = line == 0 ? 0 : starts[line - 1];
                    const int before = line == 0 ? 0 : byteStarts.back();
                    // Each start builds on the one before, so the text is walked only once. For
                    // "é\nb" the UTF-16 starts are 0 and 2, the byte starts 0 and 3.
                    byteStarts.push_back(before + TextPositions::Utf8BytesBefore(QStringView(text).mid(from),
                                                                                 starts[line] - from));
                }
            }
            return byteStarts[row - 1] + TextPositions::Utf8BytesBefore(lineText(row), units);
        };
        const int caretByte = CurrentBytePos();
        // Decoding the bytes before the caret and counting the result turns its byte position into
        // UTF-16 units.
        const int caretUnits = static_cast<int>(
            QString::fromUtf8(utf8.constData(), std::min<int>(caretByte, utf8.size())).size());
        // The number of line starts at or before the caret is its row counted from 1. With starts
        // 0 and 2, a caret at 2 is in row 2.
        const int caretRow =
            static_cast<int>(std::upper_bound(starts.begin(), starts.end(), caretUnits) - starts.begin());
        const int caretCol =
            TextPositions::CodePointsBefore(lineText(caretRow), caretUnits - starts[caretRow - 1]) + 1;

        fContextCode = check(FCheckType, utf8.constData(), caretRow, caretCol, &errorCount, &errors,
                             &parenCount, &parens, &scopeCount, &scopes);
        // Turns a column counted from 1 in code points into an offset from 0 in UTF-16 units.
        // After a leading character outside the basic plane, column 3 means 2 code points but 3
        // units.
        const auto offset = [&](int row, int column) {
            return TextPositions::Utf16UnitsOfCodePoints(lineText(row), column - 1);
        };
        for (int i = 0; i < errorCount && errors; ++i) {
            const SyntaxErrorInfo& e = errors[i];
            auto hint = std::make_unique<TSyntaxHint>();
            hint->Hint = QString::fromUtf8(e.Message ? e.Message : "");
            hint->Row = e.Line;
            hint->BeginCol = offset(e.Line, e.BeginColumn);
            hint->EndCol = offset(e.Line, e.EndColumn);
            // An error outside the text keeps this empty range, which no pointer position falls
            // into. It is stored all the same, so that hints and ranges stay paired.
            std::pair<int, int> range{0, 0};
            if (e.Line >= 1 && e.Line <= static_cast<int>(starts.size())) {
                int begin = hint->BeginCol, end = hint->EndCol;
                const int length = static_cast<int>(lineText(e.Line).size());
                // An error at the end of the input has no width: the character
                // before it carries the mark.
                if (end <= begin) {
                    // In a line of 5 units, an empty range at 2 becomes 2 to 3 and one at 5
                    // becomes 4 to 5. In an empty line it stays empty and nothing is drawn.
                    if (begin < length)
                        end = begin + 1;
                    else if (length > 0)
                        begin = length - 1, end = length;
                }
                range = {bytePos(e.Line, begin), bytePos(e.Line, end)};
                MarkRange(range.first, range.second);
            }
            fSynHints.push_back(std::move(hint));
            fHintRanges.push_back(range);
        }
        fAliasTableList.clear();
        for (int i = 0; i < scopeCount && scopes; ++i) {
            const AliasScopeInfo& s = scopes[i];
            auto scope = std::make_unique<EditorUtils::TAliasTable>();
            scope->iBeginRow = s.BeginLine;
            scope->iBeginCol = offset(s.BeginLine, s.BeginColumn);
            scope->iEndRow = s.EndLine;
            scope->iEndCol = offset(s.EndLine, s.EndColumn);
            // One alias per line, as "name=table"; ResolveAlias takes the lines apart again.
            scope->SetAliasList(
                QString::fromUtf8(s.AliasText ? s.AliasText : "").split(u'\n', Qt::SkipEmptyParts));
            fAliasTableList.push_back(std::move(scope));
        }
        if (!fWorkerThread->Enabled()) ClearErrorMarks();
    } catch (...) {
        // Context 0 means that no schema list fits, so HandleKeyRelease falls back to the plain
        // keyword list.
        fContextCode = 0;
    }
    if (freeMem) {
        // Stands after the handler, so the memory is given back after a failure too. The texts go
        // before the arrays, because their pointers are stored in the arrays' elements.
        for (int i = 0; i < errorCount && errors; ++i)
            freeMem(reinterpret_cast<void**>(&errors[i].Message));
        for (int i = 0; i < scopeCount && scopes; ++i)
            freeMem(reinterpret_cast<void**>(&scopes[i].AliasText));
        freeMem(reinterpret_cast<void**>(&errors));
        freeMem(reinterpret_cast<void**>(&parens));
        freeMem(reinterpret_cast<void**>(&scopes));
    }
    fEdit->viewport()->update();
}

const TSyntaxHint* TSQLEditorFrame::SyntaxHintAt(const QPoint& viewportPos) const {
    if (!OptionSyntaxCheck()) return nullptr;
    // Gives -1 when the point is not close to any character, so the empty area beside the text
    // shows no hint.
    const long pos = fEdit->SendScintilla(Sci::SCI_POSITIONFROMPOINTCLOSE, (unsigned long)viewportPos.x(),
                                          (long)viewportPos.y());
    if (pos < 0) return nullptr;
    // Where ranges overlap, the error reported first wins. The index into the ranges is also the
    // index of the hint.
    for (std::size_t i = 0; i < fHintRanges.size(); ++i)
        if (pos >= fHintRanges[i].first && pos < fHintRanges[i].second) return fSynHints[i].get();
    return nullptr;
}

void TSQLEditorFrame::MouseMoved(const QPoint& viewportPos, const QPoint& globalPos) {
    const TSyntaxHint* hint = SyntaxHintAt(viewportPos);
    if (!hint) {
        fHint->hide();
        return;
    }
    // An open hint stays where it appeared instead of following the pointer.
    if (fHint->isVisible()) return;
    fHint->setText(hint->Hint);
    fHint->adjustSize();
    int width = fHint->width();
    if (const QScreen* screen = QGuiApplication::screenAt(globalPos))
        width = std::min(width, screen->geometry().width());
    fHint->resize(width, fHint->height());
    fHint->move(globalPos + QPoint(10, 0));
    fHint->show();
}

// ---------------------------------------------------------------------------
// Keys, mouse, drops

bool TSQLEditorFrame::eventFilter(QObject* watched, QEvent* event) {
    // Nothing may be thrown through Qt's event dispatch, so errors end here as messages and the
    // event counts as handled.
    try {
        if (watched == fEdit) {
            switch (event->type()) {
            case QEvent::ShortcutOverride: {
                // Bookmark keys belong to the frame, whatever else is bound to them.
                auto* key = static_cast<QKeyEvent*>(event);
                const auto mods = key->modifiers() & ~Qt::KeypadModifier;
                if (key->key() >= Qt::Key_0 && key->key() <= Qt::Key_9 &&
                    !(key->modifiers() & Qt::KeypadModifier) &&
                    (mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::AltModifier))) {
                    // Accepting makes Qt deliver the key as a normal key press and not trigger a
                    // shortcut. HandleKeyPress then acts on it.
                    event->accept();
                    return true;
                }
                break;
            }
            case QEvent::KeyPress:
                // HandleKeyPress sends the event to the editor again, and it passes through this
                // filter a second time. Without this test the two would call each other endlessly.
                if (fForwardingKey) break;
                return HandleKeyPress(static_cast<QKeyEvent*>(event));
            case QEvent::KeyRelease:
                HandleKeyRelease(static_cast<QKeyEvent*>(event));
                break;
            case QEvent::FocusOut:
                HideCompletion();
                fHint->hide();
                break;
            default:
                break;
            }
        } else if (watched == fEdit->viewport()) {
            if (event->type() == QEvent::MouseMove) {
                auto* mouse = static_cast<QMouseEvent*>(event);
                MouseMoved(mouse->position().toPoint(), mouse->globalPosition().toPoint());
            } else if (event->type() == QEvent::MouseButtonPress) {
                HideCompletion(); // the caret goes elsewhere
            } else if (event->type() == QEvent::Leave) {
                fHint->hide();
            } else if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
                auto* drag = static_cast<QDropEvent*>(event);
                // Files are taken here; a drag of plain text goes on to the control, which handles
                // it itself.
                if (drag->mimeData() && drag->mimeData()->hasUrls()) {
                    drag->acceptProposedAction();
                    return true;
                }
            } else if (event->type() == QEvent::Drop) {
                auto* drop = static_cast<QDropEvent*>(event);
                const QList<QUrl> urls = drop->mimeData() ? drop->mimeData()->urls() : QList<QUrl>();
                // Only the first file is loaded, in the encoding detected from it.
                if (!urls.isEmpty() && urls.first().isLocalFile()) {
                    const QString file = urls.first().toLocalFile();
                    try {
                        LoadFromFile(file, SqlFiles::DetectEncoding(file));
                    } catch (const std::exception& error) {
                        MsgError(QString::fromUtf8(error.what()));
                    }
                    drop->acceptProposedAction();
                    return true;
                }
            }
        }
    } catch (const std::exception& error) {
        MsgError(QString::fromUtf8(error.what()));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// True means that the key is used up. Bookmarks are tried first, then an open list, then the cases
// where the frame must act after the editor; every other key goes to the control untouched.
bool TSQLEditorFrame::HandleKeyPress(QKeyEvent* key) {
    const auto mods = key->modifiers();
    const int code = key->key();
    // Bookmarks: Ctrl+digit goes, Ctrl+Alt+digit toggles (main keyboard only).
    if (code >= Qt::Key_0 && code <= Qt::Key_9 && !(mods & Qt::KeypadModifier)) {
        if (mods == Qt::ControlModifier) {
            GotoBookmark(code - Qt::Key_0);
            return true;
        }
        if (mods == (Qt::ControlModifier | Qt::AltModifier)) {
            ToggleBookmark(code - Qt::Key_0);
            return true;
        }
    }
    // The list takes plain keys only: Ctrl+Enter and the like keep their own meaning.
    if ((mods & ~Qt::KeypadModifier) == Qt::NoModifier)
        for (TCompletionList* list : {fSchemaList, fKeywordList})
            if (list->isVisible() && list->HandleKey(code)) return true;
    const bool dot = code == Qt::Key_Period && (mods & ~Qt::KeypadModifier) == Qt::NoModifier;
    QString word, aliased;
    // Asked before the dot enters the text, so that the word, the context and the alias scopes all
    // belong to the text the user has typed up to here.
    const bool fields = dot && DotWord(word, aliased);
    if (!dot && !fSchemaList->isVisible() && !fKeywordList->isVisible()) return false;
    // The editor takes the key first: an open list then follows the caret,
    // and the keys that arrive while the database is read for the fields
    // come after the dot.
    fForwardingKey = true;
    try {
        QCoreApplication::sendEvent(fEdit, key);
    } catch (...) {
        fForwardingKey = false;
        throw;
    }
    fForwardingKey = false;
    // A dot closes an open list by this path: the text since the start of completion is then
    // "cust.", which holds a delimiter.
    FollowCaret();
    if (fields) DotFields(word, aliased);
    return true;
}

// Tells whether the dot about to be typed may offer fields, and gives the word before it along
// with the table it may be an alias for.
bool TSQLEditorFrame::DotWord(QString& word, QString& aliased) {
    if (!FCodeInsightEnabled || fEdit->isReadOnly() || !OptionSchemaComplete()) return false;
    word = GetWordBeforeCaret();
    if (word.isEmpty() || CaretInCommentOrString()) return false;
    // The context and the aliases of the text as typed.
    fWorkerThread->RunNow();
    if (fContextCode != 7) return false;
    // Resolved now, while the caret still matches the positions the check has just reported.
    aliased = ResolveAlias(word);
    return true;
}

// Fills the schema list for the name before the dot. A table or view of that name comes first,
// then a database, then the table behind an alias. The list is not opened here: FFieldComplete
// leaves that to the next key release.
void TSQLEditorFrame::DotFields(const QString& word, const QString& aliased) {
    // Keys that arrive meanwhile go to the text only.
    if (fOpening) return;
    fOpening = true;
    // Whatever the name before the dot is, typing goes on: a name that names
    // nothing, or a database that cannot answer now, offers no list.
    try {
        const bool connected = FDatabase && FDatabase->Connected();
        if (connected && FDatabase->ExistsTableView(QuoteIdentifier(word))) {
            ShowFieldProposal(QuoteIdentifier(word));
        } else if (connected && FDatabase->ExistsDb(word)) {
            FillSchemaProposal(7, word);
            FFieldComplete = fSchemaList->Count() > 0;
        } else if (connected && !aliased.isEmpty() && FDatabase->ExistsTableView(aliased)) {
            ShowFieldProposal(aliased);
        }
    } catch (const std::exception&) {
        // A failure may have left part of the items behind, so they are dropped along with the
        // request to open.
        fSchemaList->Clear();
        FFieldComplete = false;
    }
    fOpening = false;
}

void TSQLEditorFrame::HideCompletion() {
    fKeywordList->hide();
    fSchemaList->hide();
}

// Narrows the open list to the text between the start of completion and the caret, and closes it
// when the caret has left that word.
void TSQLEditorFrame::FollowCaret() {
    TCompletionList* list =
        fSchemaList->isVisible() ? fSchemaList : (fKeywordList->isVisible() ? fKeywordList : nullptr);
    if (!list) return;
    const int caret = CurrentBytePos();
    // The caret went back past the start, for instance by deleting, so the word the list was
    // opened for is gone.
    if (caret < fCompletionStart) {
        HideCompletion();
        return;
    }
    const QString word = fEdit->text(fCompletionStart, caret);
    for (QChar c : word) {
        // A delimiter or blank ends the word; what follows is a new one.
        if (IsDelimiter(c) || c.isSpace()) {
            HideCompletion();
            return;
        }
    }
    list->Filter(word);
}

// Opens the lists once the key has reached the text. A pending field list comes first; otherwise
// only letters and digits can open one, and only when none is visible.
void TSQLEditorFrame::HandleKeyRelease(QKeyEvent* key) {
    if (!FCodeInsightEnabled) return;
    if (FFieldComplete) {
        FFieldComplete = false;
        // Opens at the dot, unless the keys typed meanwhile left it behind.
        if (TypedPrefix().isEmpty() && CurrentBytePos() > 0 &&
            fEdit->SendScintilla(Sci::SCI_GETCHARAT, (unsigned long)(CurrentBytePos() - 1)) == '.')
            OpenCompletion(fSchemaList);
        return;
    }
    if (fEdit->isReadOnly()) return;
    const int code = key->key();
    const bool letter = code >= Qt::Key_A && code <= Qt::Key_Z;
    const bool digit = code >= Qt::Key_0 && code <= Qt::Key_9;
    const auto mods = key->modifiers() & ~Qt::KeypadModifier;
    if (!letter && !digit) return;
    if (mods & (Qt::ControlModifier | Qt::AltModifier)) return;
    // Shift with a digit key types a symbol on many keyboards, so just shifted letters count.
    if ((mods & Qt::ShiftModifier) && !letter) return;
    if (fKeywordList->isVisible() || fSchemaList->isVisible()) return; // already filtering
    // Keys that arrive while a list is being filled go to the text only.
    if (fOpening) return;
    // One letter is not enough: "s" opens nothing, "se" does.
    if (GetWordBeforeCaret().size() < 2 || CaretInCommentOrString()) return;
    fOpening = true;
    try {
        // A list is about to open: the context must be that of the text as typed.
        if (OptionSchemaComplete()) fWorkerThread->RunNow();
        TCompletionList* list = nullptr;
        if (OptionSchemaComplete() && fContextCode != 0) {
            FillSchemaProposal(fContextCode);
            // Appended without clearing, so schema names stand first and the keywords follow in
            // the same list.
            if (OptionKeywordComplete()) FillKeywordProposal(fSchemaList, false);
            list = fSchemaList;
        } else if (OptionKeywordComplete()) {
            // Filled in advance by SetDatabase, so nothing has to be read from the database here.
            list = fKeywordList;
        }
        // The keys typed meanwhile may have ended the word.
        if (list && !TypedPrefix().isEmpty()) OpenCompletion(list);
    } catch (const std::exception&) {
        // A database that cannot answer now offers no list.
        fSchemaList->Clear();
    }
    fOpening = false;
}

// ---------------------------------------------------------------------------
// Completion

void TSQLEditorFrame::OpenCompletion(TCompletionList* list) {
    // Places the list under the caret's line and remembers where the word begins. The other list
    // is closed, so at most one is visible and FollowCaret has a single one to follow.
    const long pos = fEdit->SendScintilla(Sci::SCI_GETCURRENTPOS);
    const int x = static_cast<int>(fEdit->SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, pos));
    const int y = static_cast<int>(fEdit->SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, pos));
    const int height = static_cast<int>(fEdit->SendScintilla(Sci::SCI_TEXTHEIGHT, 0UL));
    (list == fSchemaList ? fKeywordList : fSchemaList)->hide();
    const QString word = TypedPrefix();
    // The word's length is taken in UTF-8 bytes because the start is a byte position. With the
    // caret at 10 and "é1" typed, which is 3 bytes, the word starts at 7.
    fCompletionStart = static_cast<int>(pos) - static_cast<int>(word.toUtf8().size());
    list->Popup(fEdit->viewport()->mapToGlobal(QPoint(x, y + height)), word);
}

// Replaces the typed beginning by the whole item instead of adding the rest, so the item's own
// letter case and brackets end up in the text.
void TSQLEditorFrame::InsertCompletion(const QString& text) {
    const QString word = TypedPrefix();
    const int caret = CurrentBytePos();
    // For "[cu" the word is "cu", because the bracket is a delimiter. Choosing "[customer]" must
    // also replace that bracket, or the text would read "[[customer]".
    int begin = caret - static_cast<int>(word.toUtf8().size());
    // The typed word may only be what follows an opening bracket.
    if (text.startsWith(u'[') && begin > 0 &&
        fEdit->SendScintilla(Sci::SCI_GETCHARAT, (unsigned long)(begin - 1)) == '[')
        --begin;
    fEdit->SendScintilla(Sci::SCI_SETSEL, (unsigned long)begin, (long)caret);
    fEdit->replaceSelectedText(text);
    fEdit->setFocus();
}

// Blanks are not among these, so callers test them separately. Underscore, $ and @ are missing as
// well and therefore belong to words.
bool TSQLEditorFrame::IsDelimiter(QChar c) const {
    static const QString delimiters = QStringLiteral("!\"'()*+,-./:;<=>?[\\]^{|}");
    return c.unicode() <= 255 && delimiters.contains(c);
}

// Gives the word that ends at the caret, stepping over one delimiter directly before it: "cust."
// still yields "cust". The name before a dot can thus be read on either side of typing it.
QString TSQLEditorFrame::GetWordBeforeCaret() const {
    const QPoint caret = GetCaretPos();
    int line = caret.y(), column = caret.x() - 1; // UTF-16 units before the caret
    const QString text = LineText(line);
    if (column <= 0 || column > text.size()) return QString();
    int end = column;
    if (IsDelimiter(text[end - 1])) --end;
    int begin = end;
    while (begin > 0) {
        const QChar c = text[begin - 1];
        if (IsDelimiter(c) || c == u'\t' || c == u' ' || c == u'\r') break;
        --begin;
    }
    return text.mid(begin, end - begin);
}

// Unlike GetWordBeforeCaret it does not step over a delimiter, so right after "cust." the result
// is empty. This is the part that filtering uses and InsertCompletion replaces.
QString TSQLEditorFrame::TypedPrefix() const {
    const QPoint caret = GetCaretPos();
    const QString text = LineText(caret.y());
    const int end = std::min<int>(caret.x() - 1, text.size());
    int begin = end;
    while (begin > 0) {
        const QChar c = text[begin - 1];
        if (IsDelimiter(c) || c == u'\t' || c == u' ' || c == u'\r') break;
        --begin;
    }
    return text.mid(begin, end - begin);
}

QString TSQLEditorFrame::GetTextBeforeCaret() const {
    // The column counts from 1, so cutting at it includes the character right of the caret. With
    // the caret after "ab" in "abc" the result is "abc".
    const QPoint caret = GetCaretPos();
    QString result;
    for (int line = 0; line < caret.y(); ++line)
        result += LineText(line) + u'\n';
    return result + LineText(caret.y()).left(caret.x());
}

bool TSQLEditorFrame::CaretInCommentOrString() const {
    // The text up to the caret, without the character right of it.
    const QPoint caret = GetCaretPos();
    QString before;
    for (int line = 0; line < caret.y(); ++line)
        before += LineText(line) + u'\n';
    // One less than the column gives just the units before the caret; a quote to the right of it
    // must not count.
    before += LineText(caret.y()).left(caret.x() - 1);
    return sqlparse::EndsInCommentOrString(before.toStdU16String());
}

// Looks for a scope around the caret that knows the word and gives the table it stands for, or an
// empty string. The first match in the stored order wins.
QString TSQLEditorFrame::ResolveAlias(const QString& word) const {
    const QPoint caret = GetCaretPos();
    const int row = caret.y() + 1, column = caret.x();
    for (const auto& scope : fAliasTableList) {
        if (row < scope->iBeginRow || row > scope->iEndRow) continue;
        if (row == scope->iBeginRow && column < scope->iBeginCol) continue;
        if (row == scope->iEndRow && column > scope->iEndCol + 1) continue;
        for (const QString& line : scope->AliasList()) {
            const int eq = line.indexOf(u'=');
            // The name is compared without regard to case: "C" finds "c=customer" and gives
            // "customer".
            if (eq >= 0 && line.left(eq).compare(word, Qt::CaseInsensitive) == 0) return line.mid(eq + 1);
        }
    }
    return QString();
}

// Adds the fixed words and, with a database, its functions and modules. The order of the groups is
// the order in the list, as Filter does not sort. With clear false they go behind the items
// already there.
void TSQLEditorFrame::FillKeywordProposal(TCompletionList* list, bool clear) {
    if (clear) list->Clear();
    for (const char* word : CompletionWords::Keywords())
        list->Add(QStringLiteral("Keyword"), QString::fromLatin1(word));
    for (const char* word : CompletionWords::Pragmas())
        list->Add(QStringLiteral("Pragma"), QString::fromLatin1(word));
    for (const char* word : CompletionWords::DataTypes())
        list->Add(QStringLiteral("DataType"), QString::fromLatin1(word));
    // Takes its own copy, so the caller's list stays in the order the database gave.
    const auto sorted = [](QStringList names) {
        std::sort(names.begin(), names.end(),
                  [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        return names;
    };
    if (FDatabase) {
        QStringList functions;
        FDatabase->GetFunctions(functions);
        for (const QString& name : sorted(functions))
            list->Add(QStringLiteral("Function"), name.toLower());
    }
    for (const char* word : CompletionWords::Identifiers())
        list->Add(QStringLiteral("Identifier"), QString::fromLatin1(word));
    if (FDatabase) {
        QStringList modules;
        FDatabase->GetModules(modules);
        for (const QString& name : sorted(modules))
            list->Add(QStringLiteral("Module"), name.toLower());
    }
}

// Fills the schema list with the kinds of objects that fit the context code. Without a connection,
// or with a code not named below, it stays empty. The alias goes to the database call; DotFields
// passes the database name before the dot.
void TSQLEditorFrame::FillSchemaProposal(int contextCode, const QString& alias) {
    fSchemaList->Clear();
    if (!FDatabase || !FDatabase->Connected()) return;
    const auto group = [&](const QString& kind, const char* type, bool system) {
        QStringList names;
        FDatabase->GetAllDbObjects(names, QString::fromLatin1(type), system, alias);
        // A name can be reported more than once, and the list should offer it once.
        names.removeDuplicates();
        std::sort(names.begin(), names.end(),
                  [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        for (const QString& name : names)
            fSchemaList->Add(kind, QStringLiteral("[%1]").arg(name));
    };
    // Code 7 also covers DotFields listing the tables and views of a named database, and it is the
    // code DotWord requires.
    switch (contextCode) {
    case 1:
        group(QStringLiteral("Table"), "table", true);
        break;
    case 2:
    case 7:
        group(QStringLiteral("Table"), "table", true);
        group(QStringLiteral("View"), "view", false);
        break;
    case 3:
        group(QStringLiteral("View"), "view", false);
        break;
    case 4:
        group(QStringLiteral("Trigger"), "trigger", false);
        break;
    case 5:
        group(QStringLiteral("Table"), "table", false);
        break;
    case 6:
        group(QStringLiteral("Index"), "index", true);
        break;
    default:
        break;
    }
}

// Loads the columns in the order the database gives them, without sorting, and asks
// HandleKeyRelease to open the list if there are any.
void TSQLEditorFrame::ShowFieldProposal(const QString& table) {
    fSchemaList->Clear();
    // Reset before the query, so that a query which throws leaves no request to open behind.
    FFieldComplete = false;
    if (!FDatabase) return;
    QStringList columns;
    FDatabase->GetFieldList(table, columns);
    for (const QString& column : columns)
        fSchemaList->Add(QStringLiteral("Field"), QStringLiteral("[%1]").arg(column));
    FFieldComplete = !columns.isEmpty();
}
