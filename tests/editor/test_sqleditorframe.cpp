// The SQL editor frame offscreen: the availability of the edit operations,
// bookmarks, go to line, find and replace, SQL files in their encodings, the
// log mode, the background check with its error marks and hints (real
// Syntaxer, the pause clock driven by the test) and completion over a real
// database with an attached one.
#include "editor/sqleditorframe.h"

#include "components/ansitext.h"
#include "components/bksqlite3db.h"
#include "lib/messages.h"
#include "ui/inputform.h"
#include "ui/searchdialogs.h"

#include "support/modaldialog.h"
#include "support/testsupport.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

#include <csignal>
#include <sys/resource.h>

using testsupport::OnModalDialog;
using testsupport::TRecordingSink;

namespace {

// The pause clock, moved by the test.
class TFakeTimer : public TCheckTimer {
public:
    // Starting again while a pause runs just overwrites it, as a restart of a real clock would. No
    // time passes here: the check waits until the test calls Fire().
    void Start(int msec) override {
        Active = true;
        ++Starts;
        LastPause = msec;
    }
    void Stop() override { Active = false; }
    // The pause ends now.
    void Fire() {
        // A stopped or already fired clock ignores Fire(), so a test can call it to show that no
        // further check is pending.
        if (!Active) return;
        // Cleared before the callback, so that a Start() made from inside Timeout() stays in
        // force.
        Active = false;
        Timeout();
    }
    // True from Start() until Stop() or Fire(). Tests read it to see whether a check is scheduled.
    bool Active = false;
    // Counts restarts too, so 50 keys that each restart the pause add 50.
    int Starts = 0;
    int LastPause = 0;
};

// A file that cannot be opened gives a marker text rather than empty bytes, so that a comparison
// fails with a readable value.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// A short write counts as a failure. The file closes on return, before the frame under test opens
// it.
bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

using Sci = QsciScintillaBase;

} // namespace

// Each test gets a new shown and focused frame from init(), with a fake pause clock in place of
// the real one. Tests that need a schema call MakeDatabase() themselves; the others run without a
// database.
class TestSqlEditorFrame : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void queryStatusTable();
    void mainWindowKeysAreLeftToTheMainWindow();
    void bookmarks();
    void gotoLineMessages();
    void findAndReplace();
    void findThroughTheDialog();
    void utf16BigEndianByteForByte();
    void undecodableFileIsNotOpened();
    void gbkFileThroughTheEncodingDialog();
    void failedSaveKeepsTheFile();
    void logTexts();
    void logInOneWriteAsOneByOne();
    void history();
    void errorMarksOnTheRightCharacters();
    void hoverShowsTheMessage();
    void burstOfKeysGivesOneCheck();
    void disabledCheckOnlyRemovesMarks();
    void completionPerCaretContext();
    void completionAfterDot();
    void nothingOfferedInStringsAndComments();
    void keywordListWithoutDatabase();
    void choosingReplacesTheTypedWord();
    void droppedFileIsLoaded();
    void statusBar();
    void printPreviewCountsPages();

private:
    void MakeFrame();
    void Type(const QString& text);
    void SetTextAndCaret(const QString& text, int caretUnits);
    // The text of the editor between two byte positions.
    QString Bytes(int from, int to) const;
    void MakeDatabase();

    // Holds the options the tests change through Config(). A new one for each test keeps a
    // switched-off check or list from reaching the next test.
    std::unique_ptr<testsupport::TConfigFolder> fConfig;
    std::unique_ptr<TSQLEditorFrame> fFrame;
    // Not owned: the frame owns the clock, so this pointer is good only while fFrame lives.
    // MakeFrame() sets it again for the next test.
    TFakeTimer* fTimer = nullptr;
    // Shared by the tests of this class, so a file written by one is still there for the next;
    // helpers must cope with leftovers.
    QTemporaryDir fDir;
    // Null unless the test called MakeDatabase(). The frame gets a plain pointer to it, so it has
    // to outlive the frame.
    std::unique_ptr<TBkSqlite3DB> fDb;
};

// Qt Test runs this once, before the tests. If it fails, none of them runs, which is right because
// the checks and the completion contexts need the real library.
void TestSqlEditorFrame::initTestCase() {
    LoadSyntaxerLibrary();
    QVERIFY(SyntaxerLoaded());
}

// The config folder comes before the frame, so that the frame is built with it in place.
void TestSqlEditorFrame::init() {
    fConfig = std::make_unique<testsupport::TConfigFolder>();
    // The search state is static and outlives the frame, so the last test's search text would
    // otherwise make eoFindNext available here.
    TSQLEditorFrame::SearchState() = {};
    MakeFrame();
}

// The order matters: the frame goes first because it was given a plain pointer to the database,
// and the config folder goes last because it was there before both.
void TestSqlEditorFrame::cleanup() {
    fFrame.reset();
    fDb.reset();
    fConfig.reset();
}

// A failed QVERIFY in here leaves only this helper, not the test that called it; the failure is
// still recorded.
void TestSqlEditorFrame::MakeFrame() {
    auto timer = std::make_unique<TFakeTimer>();
    // Taken before the move below, which leaves the unique_ptr empty.
    fTimer = timer.get();
    fFrame = std::make_unique<TSQLEditorFrame>(nullptr, std::move(timer));
    fFrame->resize(700, 400);
    fFrame->show();
    // The window has to be active before the editor can hold the focus, and without the focus
    // QueryStatus() reports every operation as unavailable.
    fFrame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(fFrame.get()));
    fFrame->seSql()->setFocus();
    QTRY_VERIFY(fFrame->seSql()->hasFocus());
}

// Sends one key event per character, as a user would, so completion and the check scheduler react
// after each. SetTextAndCaret() by contrast puts the text in at once.
void TestSqlEditorFrame::Type(const QString& text) {
    for (QChar c : text) {
        // A line end goes in as the Return key and not as a character, so it takes the editor's
        // key handling.
        if (c == u'\n')
            QTest::keyClick(fFrame->seSql(), Qt::Key_Return);
        else
            QTest::keyClicks(fFrame->seSql(), QString(c));
    }
}

// The caret is given in UTF-16 units, as QString counts them, and turned into the byte position
// that Scintilla uses. A count beyond the text puts the caret at its end.
void TestSqlEditorFrame::SetTextAndCaret(const QString& text, int caretUnits) {
    fFrame->seSql()->setText(text);
    // The part before the caret is measured in UTF-8. For a quote and an emoji that is 3 units but
    // 1 + 4 = 5 bytes.
    const int pos = static_cast<int>(text.left(caretUnits).toUtf8().size());
    fFrame->seSql()->SendScintilla(Sci::SCI_GOTOPOS, (unsigned long)pos);
}

// Both positions must lie on character boundaries; half a character would decode to a replacement
// character and spoil the comparison.
QString TestSqlEditorFrame::Bytes(int from, int to) const {
    return QString::fromUtf8(fFrame->seSql()->bytes(from, to).chopped(1)); // bytes() adds a terminator
}

// Builds two database files with the shell, opens the first, attaches the second as "aux" and
// hands the connection to the frame. The schema holds at least one table, view, index and trigger,
// so that each completion context has something to list.
void TestSqlEditorFrame::MakeDatabase() {
    const QString main = fDir.filePath(QStringLiteral("main.db"));
    const QString aux = fDir.filePath(QStringLiteral("aux.db"));
    // An earlier test may have left these files in fDir, and "create table" would fail on a table
    // that exists.
    QFile::remove(main);
    QFile::remove(aux);
    QVERIFY(testsupport::RunShellOk(
        main, QStringLiteral("create table Album(AlbumId integer primary key, Title text, ArtistId integer);"
                             "create table artist(ArtistId integer, Name text);"
                             "create view v_album as select * from Album;"
                             "create index ix_title on Album(Title);"
                             "create trigger tr_album after insert on Album begin select 1; end;")));
    QVERIFY(
        testsupport::RunShellOk(aux, QStringLiteral("create table aux_t(x, y); create view aux_v as select x "
                                                    "from aux_t;")));
    // Opened only after the shell has finished with both files, so the connection sees the whole
    // schema.
    fDb = std::make_unique<TBkSqlite3DB>();
    fDb->SetDatabase(main);
    fDb->Open();
    QVERIFY(fDb->Connected());
    // This name is what completionAfterDot() types before the dot.
    fDb->AttachDb(aux, QStringLiteral("aux"));
    // Only lent: fDb keeps the ownership.
    fFrame->SetDatabase(fDb.get());
}

// ---------------------------------------------------------------------------

void TestSqlEditorFrame::queryStatusTable() {
    TSQLEditorFrame& f = *fFrame;
    QsciScintilla* e = f.seSql();
    // Paste depends on the clipboard as well as on the editor, so a text is put there for all
    // states.
    QApplication::clipboard()->setText(QStringLiteral("x"));
    TSQLEditorFrame::SearchState() = {};

    // One row of the table: how to bring the frame into a state, and the full list of operations
    // it must then offer. An operation missing from the list is checked to be unavailable.
    struct TState {
        const char* name;
        std::function<void()> setUp;
        QList<TEditOperation> available; // every other operation is not
    };
    // A text without undo history.
    const auto reset = [e](const QString& text) {
        // Emptying the undo buffer makes eoUndo and eoRedo depend only on what the state does
        // after this call.
        e->setText(text);
        e->SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
    };
    // These hold in each state below, read-only and empty ones included, as long as the editor has
    // the focus.
    const QList<TEditOperation> always{eoSelectAll, eoFind, eoGotoLine, eoPrint};
    // The rows show the rules: Format and Next need something other than blanks, Copy needs a
    // selection, the changing operations need an editable text, and Clear comes back for a
    // read-only log. Replace and Clear are offered even on an empty editor.
    const TState states[] = {
        {"empty", [&] { reset(QString()); }, always + QList{eoPaste, eoClear, eoReplace}},
        {"blanks only", [&] { reset(QStringLiteral("  \n\t \n")); },
         always + QList{eoPaste, eoClear, eoReplace}},
        {"text", [&] { reset(QStringLiteral("select 1")); },
         always + QList{eoPaste, eoClear, eoReplace, eoFormat, eoNextSql}},
        {"selection",
         [&] {
             // The selection covers "select", six characters. It adds the five operations that
             // work on selected text.
             reset(QStringLiteral("select 1"));
             e->setSelection(0, 0, 0, 6);
         },
         always + QList{eoPaste, eoClear, eoReplace, eoFormat, eoNextSql, eoCopy, eoCut, eoDelete, eoComment,
                        eoUncomment}},
        {"typed, so undo",
         [&] {
             reset(QString());
             QTest::keyClicks(e, QStringLiteral("ab"));
         },
         always + QList{eoPaste, eoClear, eoReplace, eoFormat, eoNextSql, eoUndo}},
        {"undone, so redo",
         [&] {
             reset(QString());
             QTest::keyClicks(e, QStringLiteral("ab"));
             // One undo takes back both letters. The text is empty again, so Format, Next and Undo
             // disappear and only Redo is gained.
             f.Undo();
         },
         always + QList{eoPaste, eoClear, eoReplace, eoRedo}},
        {"read-only with selection",
         [&] {
             reset(QStringLiteral("select 1"));
             e->selectAll();
             // Of the selection's operations only Copy is left, since it does not change the text.
             f.SetReadOnly(true);
         },
         always + QList{eoCopy}},
        {"read-only log frame",
         [&] {
             reset(QStringLiteral("select 1"));
             f.SetReadOnly(true);
             // The log flag is the only difference that brings Clear back; paste and replace stay
             // unavailable.
             f.SetIsLogFrame(true);
         },
         always + QList{eoClear}},
        {"search text set",
         [&] {
             reset(QString());
             // Find next and previous need a search text, not a match: the editor is empty here
             // and both are available.
             TSQLEditorFrame::SearchState().SearchText = QStringLiteral("x");
         },
         always + QList{eoPaste, eoClear, eoReplace, eoFindNext, eoFindPrev}},
        {"blanks outside ASCII only", [&] { reset(QString::fromUtf8("\u00a0\u3000 \n\u2003")); },
         always + QList{eoPaste, eoClear, eoReplace}},
        {"text after blanks outside ASCII", [&] { reset(QString::fromUtf8("\u3000\n\u00a0select 1")); },
         always + QList{eoPaste, eoClear, eoReplace, eoFormat, eoNextSql}},
        {"text after many blanks", [&] { reset(QString(5000, u' ') + QStringLiteral("\n\t\r\n x")); },
         always + QList{eoPaste, eoClear, eoReplace, eoFormat, eoNextSql}},
        {"text outside ASCII", [&] { reset(QString::fromUtf8("\t\u00e9")); },
         always + QList{eoPaste, eoClear, eoReplace, eoFormat, eoNextSql}},
        {"history behind",
         [&] {
             reset(QStringLiteral("select 1"));
             // The text stays in the editor, so Format and Next are still offered, and the stored
             // entry makes Previous available.
             f.AddToHistory();
         },
         always + QList{eoPaste, eoClear, eoReplace, eoFormat, eoNextSql, eoPrevSql}},
    };
    for (const TState& s : states) {
        // The states share one frame, so flags and search text left by the row before are taken
        // back first; a read-only editor would also refuse the keys some rows type.
        f.SetReadOnly(false);
        f.SetIsLogFrame(false);
        TSQLEditorFrame::SearchState() = {};
        s.setUp();
        // HasSQL() has to agree with the emptiness of SQL() in each state, the rows with blanks
        // outside ASCII and with 5000 leading blanks included.
        QVERIFY2(f.HasSQL() == !f.SQL().isEmpty(), s.name);
        // Walks the enumeration by number, so it relies on eoUndo being the first value, eoPrint
        // the last and none missing between them. An operation added outside that range would go
        // unchecked.
        for (int op = eoUndo; op <= eoPrint; ++op) {
            const bool expected = s.available.contains(TEditOperation(op));
            if (f.QueryStatus(TEditOperation(op)) != expected)
                QFAIL(qPrintable(QStringLiteral("%1: operation %2 should be %3")
                                     .arg(QLatin1String(s.name))
                                     .arg(op)
                                     .arg(expected)));
        }
    }
    // Without the focus nothing is available.
    QLineEdit other;
    // A window of its own takes the focus away. The frame's text and selection stay as the last
    // row left them, so only the focus can explain the change.
    other.show();
    other.activateWindow();
    other.setFocus();
    // The focus moves when the events are handled, not in setFocus(), so this waits for it.
    QTRY_VERIFY(!e->hasFocus());
    for (int op = eoUndo; op <= eoPrint; ++op)
        QVERIFY(!f.QueryStatus(TEditOperation(op)));
}

void TestSqlEditorFrame::mainWindowKeysAreLeftToTheMainWindow() {
    // A window action with the main window's key fires once through the
    // editor's focus, and the control does not act on the key itself.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // Built here rather than taken from fFrame because it has to sit inside the window that owns
    // the actions. The window is its parent and deletes it.
    auto* frame = new TSQLEditorFrame(&window, std::make_unique<TFakeTimer>());
    layout->addWidget(frame);
    int undos = 0, copies = 0;
    auto* undo = new QAction(&window);
    // The window's actions only count, they do not touch the text. Any change to the text would
    // therefore come from the editor itself.
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    QObject::connect(undo, &QAction::triggered, [&] { ++undos; });
    window.addAction(undo);
    auto* copy = new QAction(&window);
    copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    QObject::connect(copy, &QAction::triggered, [&] { ++copies; });
    window.addAction(copy);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    frame->seSql()->setFocus();
    QTRY_VERIFY(frame->seSql()->hasFocus());
    // Gives the editor something to undo. If the control handled Ctrl+Z too, "abc" would be gone
    // by the comparison below.
    QTest::keyClicks(frame->seSql(), QStringLiteral("abc"));
    QTest::keyClick(frame->seSql(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(frame->seSql(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(undos, 1);
    QCOMPARE(copies, 1);
    QCOMPARE(frame->seSql()->text(), QStringLiteral("abc"));
    // Ctrl+B formats: the frame's own key.
    QVERIFY(frame->findChild<QAction*>(QStringLiteral("actFormat"))->shortcut() ==
            QKeySequence(Qt::CTRL | Qt::Key_B));
    // The frame has its own actions for these commands but they carry no key; with one they would
    // compete with the window's actions for the same shortcut.
    for (const char* name : {"actUndo", "actRedo", "actCopy", "actCut", "actPaste", "actSelectAll"})
        QVERIFY2(frame->findChild<QAction*>(QLatin1String(name))->shortcut().isEmpty(), name);
}

// A line holds one bookmark at most and a number marks one line at most. Lines count from 0 here,
// as in setCursorPosition().
void TestSqlEditorFrame::bookmarks() {
    TSQLEditorFrame& f = *fFrame;
    QsciScintilla* e = f.seSql();
    e->setText(QStringLiteral("l0\nl1\nl2\nl3\nl4\n"));
    e->setCursorPosition(2, 0);
    // On an unmarked line the number is set; BookmarkLine() then gives the line, or -1 for a
    // number not in use.
    f.ToggleBookmark(5);
    QCOMPARE(f.BookmarkLine(5), 2);
    f.ToggleBookmark(3); // the line's bookmark 5 goes, 3 comes
    QCOMPARE(f.BookmarkLine(5), -1);
    QCOMPARE(f.BookmarkLine(3), 2);
    // The same number on the same line removes the bookmark.
    f.ToggleBookmark(3);
    QCOMPARE(f.BookmarkLine(3), -1);

    // Keys: Ctrl+Alt+digit toggles, Ctrl+digit goes; a keypad digit does nothing.
    e->setCursorPosition(4, 0);
    QTest::keyClick(e, Qt::Key_7, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(f.BookmarkLine(7), 4);
    e->setCursorPosition(0, 0);
    QTest::keyClick(e, Qt::Key_7, Qt::ControlModifier);
    int line = -1, index = -1;
    e->getCursorPosition(&line, &index);
    QCOMPARE(line, 4);
    QCOMPARE(e->text(), QStringLiteral("l0\nl1\nl2\nl3\nl4\n")); // the keys typed nothing
    e->setCursorPosition(0, 0);
    QTest::keyClick(e, Qt::Key_7, Qt::ControlModifier | Qt::KeypadModifier); // not a bookmark key
    e->getCursorPosition(&line, &index);
    QCOMPARE(line, 0);
    QCOMPARE(f.BookmarkLine(7), 4);
    e->setText(QStringLiteral("l0\nl1\nl2\nl3\nl4\n"));
    QCOMPARE(f.BookmarkLine(7), -1); // a new text drops the marks
    e->setCursorPosition(4, 0);
    f.ToggleBookmark(7);
    // The bookmark follows its line when lines are inserted above it.
    e->setCursorPosition(0, 0);
    e->insert(QStringLiteral("new\n"));
    QCOMPARE(f.BookmarkLine(7), 5);
    // The menu items follow the bookmarks.
    QTest::qWait(250);
    // The wait above gives the event loop time to bring the menu items up to date. Number 1 was
    // never set, so its item must stay disabled.
    QVERIFY(f.findChild<QAction*>(QStringLiteral("actToggleBookmark7"))->isChecked());
    QVERIFY(f.findChild<QAction*>(QStringLiteral("actGotoBookmark7"))->isEnabled());
    QVERIFY(!f.findChild<QAction*>(QStringLiteral("actGotoBookmark1"))->isEnabled());
}

// One call of GotoLine() keeps asking until it gets a usable number. The four answers go through
// that loop, and the first three each cost one error message.
void TestSqlEditorFrame::gotoLineMessages() {
    TRecordingSink sink;
    fFrame->seSql()->setText(QStringLiteral("a\nb\nc\nd"));
    // The text has four lines: 0 and 5 are just outside the range, "x1" is no number, and 3 is
    // accepted.
    QStringList inputs{QStringLiteral("0"), QStringLiteral("5"), QStringLiteral("x1"), QStringLiteral("3")};
    // A std::function rather than auto, because the lambda names itself to serve the next dialog.
    std::function<void(QWidget*)> answer = [&](QWidget* dialog) {
        auto* input = qobject_cast<TFormInput*>(dialog);
        QVERIFY(input);
        QCOMPARE(input->Prompt(), QStringLiteral("Enter new line number"));
        input->edtInput()->setText(inputs.takeFirst());
        // Set up before the click, since accepting this answer can bring up the next dialog at
        // once. After the last answer nothing is set up, so no handler is left over for the cancel
        // step below.
        if (!inputs.isEmpty()) OnModalDialog(answer);
        input->btnOk()->click();
    };
    OnModalDialog(answer);
    fFrame->GotoLine();
    QCOMPARE(sink.Errors,
             QStringList({"ERROR:Line number must between 1 and 4", "ERROR:Line number must between 1 and 4",
                          "ERROR:Invalid line number!"}));
    int line = -1, index = -1;
    fFrame->seSql()->getCursorPosition(&line, &index);
    QCOMPARE(line, 2);

    // Cancel leaves the caret where it was.
    OnModalDialog([](QWidget* dialog) { qobject_cast<TFormInput*>(dialog)->btnCancel()->click(); });
    fFrame->GotoLine();
    fFrame->seSql()->getCursorPosition(&line, &index);
    QCOMPARE(line, 2);
}

void TestSqlEditorFrame::findAndReplace() {
    TRecordingSink sink;
    TSQLEditorFrame& f = *fFrame;
    QsciScintilla* e = f.seSql();
    // A reference to the shared state: writing to it is all it takes for DoSearch() and
    // DoReplace() to use the new values.
    auto& s = TSQLEditorFrame::SearchState();
    // The matches of "t1" without regard to case start at 7, 11, 15 (inside t12), 24 and 38
    // (inside the quotes). The expected lists and positions below follow from these.
    e->setText(QStringLiteral("select t1, T1, t12 from t1 where x = 't1';"));

    struct TCase {
        const char* name;
        QString search;
        bool regex, cs, words;
        QStringList found; // selections in order, from the start
    };
    // Whole words drop the hit inside t12, so five become four. The regular expression takes all
    // of t12 instead of its first two characters. Matching case with "T1" leaves one hit.
    const TCase cases[] = {
        {"plain", "t1", false, false, false, {"t1", "T1", "t1", "t1", "t1"}},
        {"case", "T1", false, true, false, {"T1"}},
        {"words", "t1", false, false, true, {"t1", "T1", "t1", "t1"}},
        {"regex", "t[0-9]+", true, false, false, {"t1", "T1", "t12", "t1", "t1"}},
        {"quoted", "'[a-z0-9]+'", true, true, false, {"'t1'"}},
    };
    for (const TCase& c : cases) {
        s = {};
        s.SearchText = c.search;
        s.RegularExpression = c.regex;
        s.CaseSensitive = c.cs;
        s.WholeWords = c.words;
        // The next search starts from the edge of the text, not the caret; the searches after it
        // go on from the match before. Without this each case would start where the last one
        // ended.
        f.SetSearchFromCaret(false);
        QStringList found;
        long first = -1;
        // Stops at the expected number of hits, because a further search would wrap around and
        // succeed again.
        for (int i = 0; i < c.found.size() && f.DoSearch(false); ++i) {
            // Kept to recognise the first hit after the wrap, as equal texts alone would not tell
            // the occurrences apart.
            if (i == 0) first = e->SendScintilla(Sci::SCI_GETSELECTIONSTART);
            found << e->selectedText();
        }
        QVERIFY2(found == c.found, c.name);
        // One more search wraps around to the first occurrence.
        QVERIFY(f.DoSearch(false));
        QCOMPARE(e->SendScintilla(Sci::SCI_GETSELECTIONSTART), first);
    }
    // Backwards from the end finds the last occurrence first.
    s = {};
    s.SearchText = QStringLiteral("t1");
    // With the direction reversed, the edge to start from is the end of the text, so the hit at 38
    // inside the quotes comes first.
    f.SetSearchFromCaret(false);
    QVERIFY(f.DoSearch(true));
    QCOMPARE(e->selectedText(), QStringLiteral("t1"));
    QCOMPARE(e->SendScintilla(Sci::SCI_GETSELECTIONSTART), 38L);
    // Nothing found says so.
    sink.Clear();
    // The failed search must return false and name the text in one information message. The sink
    // is emptied just before, so nothing older can match.
    s.SearchText = QStringLiteral("zzz");
    QVERIFY(!f.DoSearch(false));
    QCOMPARE(sink.Infos, QStringList{"Search text 'zzz' not found."});

    // Replace: every occurrence, one undo step; regular expressions with groups.
    s = {};
    s.SearchText = QStringLiteral("t1");
    s.ReplaceText = QStringLiteral("tab");
    s.WholeWords = true;
    f.SetSearchFromCaret(false);
    // Whole words without regard to case hit t1, T1, t1 and t1, but not t12. A single Undo() below
    // must bring all four back.
    QCOMPARE(f.DoReplace(), 4);
    QCOMPARE(e->text(), QStringLiteral("select tab, tab, t12 from tab where x = 'tab';"));
    f.Undo();
    QCOMPARE(e->text(), QStringLiteral("select t1, T1, t12 from t1 where x = 't1';"));
    s = {};
    s.SearchText = QStringLiteral("t([0-9]+)");
    s.ReplaceText = QStringLiteral("n\\1");
    s.RegularExpression = true;
    s.CaseSensitive = true;
    f.SetSearchFromCaret(false);
    // Four again but a different four: matching case skips T1, while the pattern takes t12. The
    // group carries the digits over, so t12 becomes n12.
    QCOMPARE(f.DoReplace(), 4);
    QCOMPARE(e->text(), QStringLiteral("select n1, T1, n12 from n1 where x = 'n1';"));
    // Within the selection only.
    e->setText(QStringLiteral("a a a\na a a"));
    // Selects the whole second line. The three hits on the first line must stay as they are.
    e->setSelection(1, 0, 1, 5);
    s = {};
    s.SearchText = QStringLiteral("a");
    s.ReplaceText = QStringLiteral("b");
    s.SelectedOnly = true;
    QCOMPARE(f.DoReplace(), 3);
    QCOMPARE(e->text(), QStringLiteral("a a a\nb b b"));
    // A replace text holding the search text ends.
    e->setText(QStringLiteral("x x"));
    s = {};
    s.SearchText = QStringLiteral("x");
    s.ReplaceText = QStringLiteral("xx");
    f.SetSearchFromCaret(false);
    // Each replacement holds the search text twice, so the search has to go on behind what it
    // inserted; otherwise it would find its own output for ever.
    QCOMPARE(f.DoReplace(), 2);
    QCOMPARE(e->text(), QStringLiteral("xx xx"));
}

void TestSqlEditorFrame::findThroughTheDialog() {
    TSQLEditorFrame& f = *fFrame;
    QsciScintilla* e = f.seSql();
    // The second "select a" starts at 17: sixteen characters up to the semicolon and one blank.
    e->setText(QStringLiteral("select a from b; select a from c"));
    OnModalDialog([](QWidget* dialog) {
        auto* search = qobject_cast<TTextSearchDialog*>(dialog);
        // The replace dialog also passes as a search dialog in the cast, so it has to be ruled out
        // by its own type.
        QVERIFY(search && !qobject_cast<TTextReplaceDialog*>(dialog));
        QCOMPARE(search->windowTitle(), QStringLiteral("Search Text"));
        search->SetSearchText(QStringLiteral("select a"));
        search->SetSearchRegularExpression(true);
        search->btnOK()->click();
    });
    // Blocks until the dialog closes, which is why the handler is set up before this call.
    f.Find();
    QCOMPARE(e->selectedText(), QStringLiteral("select a"));
    QCOMPARE(e->SendScintilla(Sci::SCI_GETSELECTIONSTART), 0L);
    // What was entered has to end up in the shared state, since FindNext() and FindPrev() take it
    // from there without asking.
    QCOMPARE(TSQLEditorFrame::SearchState().SearchText, QStringLiteral("select a"));
    QVERIFY(TSQLEditorFrame::SearchState().RegularExpression);
    f.FindNext(); // from the caret on
    QCOMPARE(e->SendScintilla(Sci::SCI_GETSELECTIONSTART), 17L);
    // Goes back from the hit at 17 to the one at 0.
    f.FindPrev();
    QCOMPARE(e->SendScintilla(Sci::SCI_GETSELECTIONSTART), 0L);

    OnModalDialog([](QWidget* dialog) {
        auto* replace = qobject_cast<TTextReplaceDialog*>(dialog);
        QVERIFY(replace);
        QCOMPARE(replace->windowTitle(), QStringLiteral("Replace text"));
        QCOMPARE(replace->SearchText(), QStringLiteral("select a")); // preset from the shared state
        QVERIFY(!replace->SearchRegularExpression());                // never preset
        replace->SetReplaceText(QStringLiteral("SELECT A"));
        replace->btnOK()->click();
    });
    f.Replace();
    QCOMPARE(e->text(), QStringLiteral("SELECT A from b; SELECT A from c"));
    // The replacement is kept in the shared state as the search text is.
    QCOMPARE(TSQLEditorFrame::SearchState().ReplaceText, QStringLiteral("SELECT A"));
    // Cancel changes nothing.
    OnModalDialog([](QWidget* dialog) { qobject_cast<TTextSearchDialog*>(dialog)->btnCancel()->click(); });
    f.Replace();
    QCOMPARE(e->text(), QStringLiteral("SELECT A from b; SELECT A from c"));
}

// Loads a file in each Unicode encoding and saves it again; the bytes must match exactly, byte
// order mark and CR LF line ends included. The emoji makes sure that surrogate pairs survive.
void TestSqlEditorFrame::utf16BigEndianByteForByte() {
    const QString text = QStringLiteral("select '日本語 😀', \"col\"\r\nfrom t;\r\n");
    // The length is given because these are raw bytes, and the mark is followed by the units in
    // the same byte order.
    QByteArray bytes("\xFE\xFF", 2);
    // Writes the high byte of each unit first. The emoji is two units, D83D and DE00, and so
    // becomes D8 3D DE 00.
    for (QChar c : text) {
        bytes.append(char(c.unicode() >> 8));
        bytes.append(char(c.unicode() & 0xff));
    }
    const QString in = fDir.filePath(QStringLiteral("be.sql"));
    const QString out = fDir.filePath(QStringLiteral("be-out.sql"));
    QVERIFY(WriteAll(in, bytes));
    fFrame->LoadFromFile(in, teUnicodeEndian);
    QCOMPARE(fFrame->seSql()->text(), text);
    fFrame->SaveToFile(out, teUnicodeEndian);
    QCOMPARE(ReadAll(out), bytes);
    // The other encodings write what they read too.
    struct TCase {
        TDlgEncoding encoding;
        QByteArray bytes;
    };
    // The UTF-8 bytes carry no mark, and saving must not add one. The UTF-16 row takes the units
    // as they lie in memory, which fits the FF FE mark on a little-endian machine.
    const TCase cases[] = {
        {teUtf8, text.toUtf8()},
        {teUnicode, QByteArray("\xFF\xFE", 2) +
                        QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2)},
    };
    for (const TCase& c : cases) {
        QVERIFY(WriteAll(in, c.bytes));
        fFrame->LoadFromFile(in, c.encoding);
        QCOMPARE(fFrame->seSql()->text(), text);
        fFrame->SaveToFile(out, c.encoding);
        QCOMPARE(ReadAll(out), c.bytes);
    }
}

void TestSqlEditorFrame::undecodableFileIsNotOpened() {
    const QString path = fDir.filePath(QStringLiteral("bad.sql"));
    struct TCase {
        QByteArray bytes;
        TDlgEncoding encoding;
    };
    // C3 announces a second byte that 28 cannot be. Seven bytes are the mark, two whole units and
    // half of a third. D83D needs a low surrogate after it but gets the letter A.
    const TCase cases[] = {
        {QByteArray("select '\xC3\x28'"), teUtf8},                    // a broken sequence
        {QByteArray("\xFF\xFEs\0e\0l", 7), teUnicode},                // an odd byte count
        {QByteArray("\xFE\xFF\xD8\x3D\x00\x41", 6), teUnicodeEndian}, // a lone surrogate
    };
    for (const TCase& c : cases) {
        // Set again for each case, to show that a failed load leaves the editor untouched and does
        // not clear it first.
        fFrame->seSql()->setText(QStringLiteral("kept"));
        QVERIFY(WriteAll(path, c.bytes));
        bool raised = false;
        try {
            fFrame->LoadFromFile(path, c.encoding);
        } catch (const std::exception& error) {
            raised = true;
            // The message has to name the file, as it is what the user gets to see.
            QVERIFY(QString::fromUtf8(error.what()).contains(path));
        }
        QVERIFY(raised);
        QCOMPARE(fFrame->seSql()->text(), QStringLiteral("kept"));
    }
    // Through the dialog the reason is shown and no file name comes back.
    TRecordingSink sink;
    QVERIFY(WriteAll(path, QByteArray("select '\xC3\x28'")));
    OnModalDialog([path](QWidget* dialog) {
        auto* open = qobject_cast<TBkEncodingOpenDialog*>(dialog);
        open->selectFile(path);
        open->SetEncoding(teUtf8);
        // Called through QDialog, where accept() is public; it is virtual, so the dialog's own
        // handling still runs.
        static_cast<QDialog*>(open)->accept();
    });
    // Here the failure does not come out as an exception: LoadSQL() reports it as one error
    // message and returns an empty name.
    QCOMPARE(fFrame->LoadSQL(), QString());
    QCOMPARE(sink.Errors.size(), 1);
    QCOMPARE(fFrame->seSql()->text(), QStringLiteral("kept"));
}

void TestSqlEditorFrame::gbkFileThroughTheEncodingDialog() {
    // The code page is one setting for the whole program, so the old value is kept and put back at
    // the end.
    const int saved = AnsiCodePage();
    // Has to come before ToAnsi(), which converts by the page in force at the call.
    SetAnsiCodePage(936);
    const QString text = QStringLiteral(
        "-- 中文注释：查询所有的专辑和艺术家名称\nselect * from 专辑 where 名称 = '测试数据';\n");
    const QByteArray gbk = ToAnsi(text);
    // The Chinese characters take two bytes in this code page and three in UTF-8. A shorter result
    // shows that the conversion took place and did not fall back to UTF-8.
    QVERIFY(gbk.size() < text.toUtf8().size()); // two bytes a character
    const QString path = fDir.filePath(QStringLiteral("gbk.sql"));
    QVERIFY(WriteAll(path, gbk));
    OnModalDialog([path](QWidget* dialog) {
        auto* open = qobject_cast<TBkEncodingOpenDialog*>(dialog);
        QVERIFY(open);
        QCOMPARE(open->windowTitle(), QStringLiteral("Open SQL File..."));
        open->selectFile(path);
        open->SelectionChanged(path); // the guess the dialog makes for the selection
        // The bytes carry no mark and are not valid UTF-8, so the guess has to be the code page.
        QCOMPARE(open->Encoding(), teAnsi);
        static_cast<QDialog*>(open)->accept();
    });
    QCOMPARE(fFrame->LoadSQL(), path);
    QCOMPARE(fFrame->seSql()->text(), text);
    // And saved back the same way.
    const QString out = fDir.filePath(QStringLiteral("gbk-out.sql"));
    fFrame->SaveToFile(out, teAnsi);
    QCOMPARE(ReadAll(out), gbk);
    // A text the code page cannot hold is not saved in it.
    fFrame->seSql()->setText(QStringLiteral("select 'ñ😀';"));
    // The emoji has no place in the code page. The save must throw instead of writing substitutes,
    // and the file from the save before must keep its bytes.
    QVERIFY_THROWS_EXCEPTION(std::exception, fFrame->SaveToFile(out, teAnsi));
    QCOMPARE(ReadAll(out), gbk);
    SetAnsiCodePage(saved);
}

void TestSqlEditorFrame::failedSaveKeepsTheFile() {
    // A folder of its own instead of fDir, so that the listing at the end shows only what this
    // save left behind.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keep.sql"));
    const QByteArray old("select 'the old script';\n");
    QVERIFY(WriteAll(path, old));
    // 20000 bytes in UTF-8, well beyond the limit set below, so the save must fail part way.
    fFrame->seSql()->setText(QString(20000, u'x'));
    // Writes beyond 4 KB fail while the limit holds.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Only the soft limit goes down. The hard one stays, so the process may raise the soft limit
    // again afterwards. With the signal ignored, a write beyond the limit returns an error instead
    // of ending the program.
    rlimit small = saved;
    small.rlim_cur = 4096;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool raised = false;
    // Caught here so that the limit is lifted before any check can leave the test.
    try {
        fFrame->SaveToFile(path, teUtf8);
    } catch (const std::exception& error) {
        raised = true;
        QVERIFY(QString::fromUtf8(error.what()).contains(path));
    }
    // Lifted before the comparisons, as the limit holds for every file the process writes.
    setrlimit(RLIMIT_FSIZE, &saved);
    QVERIFY(raised);
    QCOMPARE(ReadAll(path), old);
    // No temporary file may remain beside the old one; hidden files are listed as well for that
    // reason.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"keep.sql"});
}

void TestSqlEditorFrame::logTexts() {
    TSQLEditorFrame& f = *fFrame;
    QsciScintilla* e = f.seSql();
    f.SetIsLogFrame(true);
    f.SetReadOnly(true);
    // The arguments are the statement, the seconds, the number of rows and the error. With an
    // error the row count is not written, although 5 is passed here.
    f.AddLog(QStringLiteral("delete from t"), 0.25, 5, QStringLiteral("no such table: t"));
    QStringList lines = e->text().split(u'\n');
    // Splitting a text of five ended lines gives a sixth, empty part.
    QCOMPARE(lines.size(), 6); // five lines, each ended
    QVERIFY(lines[0].startsWith(QLatin1String("-- ")) && lines[0].endsWith(QLatin1String(" -- ")));
    QCOMPARE(lines.mid(1), QStringList({"delete from t", "/* Error message: no such table: t */ ",
                                        "--Execute Time(0.250 sec(s))--", "", ""}));
    f.findChild<QAction*>(QStringLiteral("actClear"))->trigger(); // a read-only log can be cleared
    QCOMPARE(e->text(), QString());
    f.AddLog(QStringLiteral("update t set a=1"), 0, 3, QString());
    // The first line holds the time of day and is cut off. A time of 0 gives no time line, and
    // without an error the rows are shown.
    QCOMPARE(e->text().section(u'\n', 1), QStringLiteral("update t set a=1\n--3 row(s) affected --\n\n"));
    // No error, no rows, no time: the header, the statement, the empty line;
    // the newest entry comes first.
    f.AddLog(QStringLiteral("select 1"), 0, 0, QString());
    QCOMPARE(e->text().section(u'\n', 1, 2), QStringLiteral("select 1\n"));
    QCOMPARE(e->text().section(u'\n', 4, 4), QStringLiteral("update t set a=1"));
    QVERIFY(e->isReadOnly());

    // The 200-line rule: an entry of three lines on 197 lines leaves 200; on
    // 198 lines the text would have 201 and keeps the first 199.
    for (int existing : {197, 198}) {
        QString old;
        for (int i = 0; i < existing; ++i)
            old += QStringLiteral("old %1\n").arg(i);
        // Editable only while the old lines are put in; AddLog() then has to write to a read-only
        // editor, as it does in use.
        f.SetReadOnly(false);
        e->setText(old);
        f.SetReadOnly(true);
        f.AddLog(QStringLiteral("select 2"), 0, 0, QString());
        const QStringList now = e->text().split(u'\n');
        // The last part of the split is the empty rest behind the final line end, so it is not
        // counted.
        const int count = static_cast<int>(now.size()) - 1; // each line ended
        QCOMPARE(now.last(), QString());
        if (existing == 197) {
            QCOMPARE(count, 200);
            QCOMPARE(now[199], QStringLiteral("old 196"));
        } else {
            QCOMPARE(count, 199);
            // 3 + 198 = 201 lines are too many. 199 are kept, so the last is index 198 with "old
            // 195", and the three oldest lines are gone.
            QCOMPARE(now[198], QStringLiteral("old 195"));
        }
    }
}

void TestSqlEditorFrame::logInOneWriteAsOneByOne() {
    // Entries written together give the text that writing them one by one
    // gives, up to the time in their first lines: on an empty log, below the
    // 200-line rule and past it, with line ends of both kinds.
    const auto withoutTimes = [](QString text) {
        // The multi-line option lets the pattern match at each line. Only the header has text
        // between the two pairs of dashes and a blank at its end.
        static const QRegularExpression time(QStringLiteral("(?m)^-- .* -- $"));
        return text.replace(time, QStringLiteral("-- T -- "));
    };
    std::vector<TSQLEditorFrame::TLogEntry> entries;
    // The remainders mix the kinds of entry: each seventh statement has two lines, each third a
    // time, each fifth an error, and three in four affect rows. Both ways of writing thus meet
    // entries of different lengths.
    for (int i = 0; i < 45; ++i)
        entries.push_back({QStringLiteral("insert into t values(%1)%2")
                               .arg(i)
                               .arg(i % 7 == 0 ? QLatin1String("\r\n-- note") : QLatin1String()),
                           i % 3 == 0 ? 0.001 * i : 0, i % 4,
                           i % 5 == 0 ? QStringLiteral("busy %1").arg(i) : QString()});
    // The sizes cover an empty log, one with room to spare and one close to the limit, where even
    // the first entry goes past it.
    for (int existing : {0, 20, 197}) {
        for (int count : {1, 3, 45}) {
            QString old;
            for (int i = 0; i < existing; ++i)
                old += QStringLiteral("old %1\r\n").arg(i);
            const std::vector<TSQLEditorFrame::TLogEntry> some(entries.begin(), entries.begin() + count);
            // New frames for each combination, so no text carries over. Their fake clocks keep a
            // background check from starting during the comparison.
            TSQLEditorFrame together(nullptr, std::make_unique<TFakeTimer>());
            TSQLEditorFrame oneByOne(nullptr, std::make_unique<TFakeTimer>());
            for (TSQLEditorFrame* frame : {&together, &oneByOne}) {
                frame->SetIsLogFrame(true);
                frame->seSql()->setText(old);
                frame->SetReadOnly(true);
            }
            together.AddLog(some);
            for (const TSQLEditorFrame::TLogEntry& entry : some)
                oneByOne.AddLog(entry.Sql, entry.Time, entry.RowsAffected, entry.Error);
            const QString expected = withoutTimes(oneByOne.seSql()->text());
            QCOMPARE(withoutTimes(together.seSql()->text()), expected);
            // The reference itself has to keep the limit; otherwise both ways could be wrong
            // alike.
            QVERIFY(expected.count(u'\n') <= 200);
            QVERIFY(together.ReadOnly());
        }
    }
    // Nothing to write leaves the text alone.
    TSQLEditorFrame frame(nullptr, std::make_unique<TFakeTimer>());
    frame.seSql()->setText(QStringLiteral("kept\n"));
    // An empty list must not write a header or shorten the text.
    frame.AddLog(std::vector<TSQLEditorFrame::TLogEntry>{});
    QCOMPARE(frame.seSql()->text(), QStringLiteral("kept\n"));
}

// NextSQL() on a new text stores it, clears the editor and leaves the index one past the last
// entry; PreviousSQL() steps back from there.
void TestSqlEditorFrame::history() {
    TSQLEditorFrame& f = *fFrame;
    QsciScintilla* e = f.seSql();
    for (const char* sql : {"A", "B", "C"}) {
        e->setText(QLatin1String(sql));
        f.NextSQL();
    }
    QCOMPARE(f.SQLHistory(), QStringList({"A", "B", "C"}));
    QCOMPARE(f.SQLHistoryIndex(), 3);
    QCOMPARE(e->text(), QString());
    f.PreviousSQL();
    QCOMPARE(e->text(), QStringLiteral("C"));
    f.PreviousSQL();
    QCOMPARE(e->text(), QStringLiteral("B"));
    // The first step forward after going back shows B again, the second shows C, and the third
    // gives the empty editor. Users see this order, so a change to the index handling has to keep
    // it.
    f.NextSQL();
    QCOMPARE(e->text(), QStringLiteral("B"));
    f.NextSQL();
    QCOMPARE(e->text(), QStringLiteral("C"));
    f.NextSQL();
    QCOMPARE(e->text(), QString());
    // The limit drops the oldest entries; a limit below 1 keeps one.
    fConfig->Config().SQLEditorOptions()->SetSQLHistoryCount(0);
    // The limit is set to 0 and works as 1: adding D drops A, B and C.
    e->setText(QStringLiteral("D"));
    f.AddToHistory();
    QCOMPARE(f.SQLHistory(), QStringList{"D"});
}

void TestSqlEditorFrame::errorMarksOnTheRightCharacters() {
    TSQLEditorFrame& f = *fFrame;
    QsciScintilla* e = f.seSql();
    // 300 characters of three bytes each, so columns and byte positions lie 600 apart behind them.
    const QString cjk(300, QChar(0x6F22));
    struct TCase {
        const char* name;
        QString text;
        QString token; // the marked text
        int row;
    };
    // In the emoji row the last "t" is at column 21 but at byte 25, as each emoji is two units and
    // four bytes. The tab row has its mark at column 15 of row 2, where a tab counts as one
    // column.
    const TCase cases[] = {
        {"first line", QStringLiteral("selct 1"), QStringLiteral("selct"), 1},
        {"after an emoji", QStringLiteral("select '😀😀', x frm t;"), QStringLiteral("t"), 1},
        {"after a tab", QStringLiteral("select 1;\n\tselect\t* from where;"), QStringLiteral("where"), 2},
        {"long CJK line", QStringLiteral("select '%1' from 表 where )").arg(cjk), QStringLiteral(")"), 1},
    };
    for (const TCase& c : cases) {
        e->setText(c.text);
        // Runs the check at once, without the pause clock, so the hints are ready on return.
        f.RunSyntaxCheck();
        QVERIFY2(!f.SynHints().empty(), c.name);
        const TSyntaxHint& hint = *f.SynHints().front();
        QCOMPARE(hint.Row, c.row);
        // Rows count from 1 but columns from 0, in UTF-16 units, with the end column not included.
        const QString line = c.text.split(u'\n').at(c.row - 1);
        QCOMPARE(line.mid(hint.BeginCol, hint.EndCol - hint.BeginCol), c.token);
        // Gives the same hint as byte positions, which is what the indicator and Bytes() work
        // with.
        const auto [from, to] = f.HintRange(0);
        QCOMPARE(Bytes(from, to), c.token);
        // The indicator covers exactly those bytes.
        const auto marked = [&](int pos) {
            return e->SendScintilla(Sci::SCI_INDICATORVALUEAT, 8UL, (long)pos) != 0;
        };
        // Both ends must be marked and both neighbours not. At the start or end of the text there
        // is no neighbour to look at.
        QVERIFY2(marked(from) && marked(to - 1) && (from == 0 || !marked(from - 1)) &&
                     (to == e->SendScintilla(Sci::SCI_GETLENGTH) || !marked(to)),
                 c.name);
    }
    // A correct text clears the marks.
    e->setText(QStringLiteral("select 1;"));
    f.RunSyntaxCheck();
    QVERIFY(f.SynHints().empty());
    // With no marked stretch in the text, the search for the indicator's end gives 0.
    QCOMPARE(e->SendScintilla(Sci::SCI_INDICATOREND, 8UL, 0L), 0L);
}

void TestSqlEditorFrame::hoverShowsTheMessage() {
    TSQLEditorFrame& f = *fFrame;
    QsciScintilla* e = f.seSql();
    e->setText(QStringLiteral("select 1;\nselect * frm t;"));
    f.RunSyntaxCheck();
    QVERIFY(!f.SynHints().empty());
    const auto [from, to] = f.HintRange(0);
    // The pixel position of the first marked character, moved a little to the right and down so
    // that the pointer is inside it and not on its edge.
    const int x = static_cast<int>(e->SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, (long)from)) + 2;
    const int y = static_cast<int>(e->SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, (long)from)) + 3;
    QTest::mouseMove(e->viewport(), QPoint(x, y));
    QTRY_VERIFY(f.HintWindow()->isVisible());
    QCOMPARE(f.HintWindow()->text(), f.SynHints().front()->Hint);
    QVERIFY(!f.HintWindow()->text().isEmpty());
    // The same column but near the top, so the pointer is on the first line, which has no error.
    QTest::mouseMove(e->viewport(), QPoint(x, 1)); // the first line holds no mark
    QTRY_VERIFY(!f.HintWindow()->isVisible());
    // With the option off no hint shows.
    fConfig->Config().SQLEditorOptions()->SetSyntaxCheck(false);
    // The option is looked up at the call: the mark is still there and RefreshConfig() has not
    // run, yet no hint comes back.
    QCOMPARE(f.SyntaxHintAt(QPoint(x, y)), nullptr);
}

void TestSqlEditorFrame::burstOfKeysGivesOneCheck() {
    TSQLEditorFrame& f = *fFrame;
    fTimer->Fire(); // the check of the new frame's empty text
    // A new frame schedules one check by itself. It is run first, so that the counts below start
    // from a known value.
    const int before = f.WorkerThread()->ChecksRun();
    QCOMPARE(before, 1);
    // Only the scheduler here: completion checks the text when a list opens.
    fConfig->Config().SQLEditorOptions()->SetKeywordComplete(false);
    // An opening list would run checks of its own and spoil the count.
    fConfig->Config().SQLEditorOptions()->SetSchemaComplete(false);
    const QString burst = QStringLiteral("select * frm t where a = 10 and b = 20 order by 1;");
    QCOMPARE(burst.size(), 50);
    const int starts = fTimer->Starts;
    // The fake clock never fires by itself, so the checks stay at the old count however long the
    // typing takes.
    QTest::keyClicks(f.seSql(), burst);
    QCOMPARE(fTimer->Starts - starts, 50); // every key restarts the pause
    QCOMPARE(fTimer->LastPause, TSyntaxCheckThread::kPauseMsec);
    QCOMPARE(f.WorkerThread()->ChecksRun(), before); // nothing checked while typing
    fTimer->Fire();
    // All 50 keys together cost a single check.
    QCOMPARE(f.WorkerThread()->ChecksRun(), before + 1);
    QVERIFY(!f.SynHints().empty());
    const auto [from, to] = f.HintRange(0);
    QCOMPARE(Bytes(from, to), QStringLiteral("frm")); // on the final text
    fTimer->Fire();                                   // nothing changed since: no further check
    QCOMPARE(f.WorkerThread()->ChecksRun(), before + 1);
    // With code insight off, typing starts no check.
    f.SetCodeInsightEnabled(false);
    // The clock has fired and is at rest, so an active clock here could only come from these two
    // keys.
    QTest::keyClicks(f.seSql(), QStringLiteral("xx"));
    QVERIFY(!fTimer->Active);
}

void TestSqlEditorFrame::disabledCheckOnlyRemovesMarks() {
    TSQLEditorFrame& f = *fFrame;
    f.seSql()->setText(QStringLiteral("select * from t;\nselct 1"));
    // Byte 15 is just before the first semicolon. The caret's context comes from the first
    // statement, while the error is in the second.
    f.seSql()->SendScintilla(Sci::SCI_GOTOPOS, 15UL);
    f.RunSyntaxCheck();
    QCOMPARE(f.ContextCode(), 2);
    QVERIFY(!f.SynHints().empty());
    fConfig->Config().SQLEditorOptions()->SetSyntaxCheck(false);
    // Applies the changed option: it takes away the marks and switches off the background check.
    f.RefreshConfig();
    QVERIFY(f.SynHints().empty());
    QVERIFY(!f.WorkerThread()->Enabled());
    f.seSql()->setText(QStringLiteral("selct"));
    // The caret goes to a place whose context differs from 2, so the old value below shows that no
    // check renewed it.
    f.seSql()->SendScintilla(Sci::SCI_GOTOPOS, 0UL);
    fTimer->Fire();
    QVERIFY(f.SynHints().empty());
    QCOMPARE(f.ContextCode(), 2); // not renewed
    fConfig->Config().SQLEditorOptions()->SetSyntaxCheck(true);
    f.RefreshConfig();
    // Switching the check on again schedules one by itself, without a key being typed.
    QVERIFY(fTimer->Active);
    fTimer->Fire();
    QVERIFY(!f.SynHints().empty());
}

void TestSqlEditorFrame::completionPerCaretContext() {
    MakeDatabase();
    TSQLEditorFrame& f = *fFrame;
    QsciScintilla* e = f.seSql();
    struct TCase {
        const char* name;
        QString before, after; // around the caret, at the check
        // The code picks the schema groups: 1 lists tables, 2 and 7 tables and views, 3 views, 4
        // triggers, 5 tables without the engine's own, 6 indexes.
        int context;
        QStringList first; // the first items of the schema list
        QStringList absent;
    };
    // The tables of both databases stand in one list, ordered without regard to case: Album,
    // artist, aux_t. The engine's own tables follow by the same order.
    const QStringList allTables{"Table:[Album]", "Table:[artist]", "Table:[aux_t]", "Table:[sqlite_master]",
                                "Table:[sqlite_temp_master]"};
    const TCase cases[] = {
        {"from",
         "select * from ",
         "",
         2,
         allTables + QStringList{"View:[aux_v]", "View:[v_album]", "Keyword:abort"},
         {}},
        {"insert",
         "insert into ",
         " values (1)",
         1,
         allTables + QStringList{"Keyword:abort"},
         {"View:[v_album]"}},
        {"drop view",
         "drop view ",
         "",
         3,
         {"View:[aux_v]", "View:[v_album]", "Keyword:abort"},
         {"Table:[Album]"}},
        {"drop trigger", "drop trigger ", "", 4, {"Trigger:[tr_album]", "Keyword:abort"}, {}},
        {"drop table",
         "drop table ",
         "",
         5,
         {"Table:[Album]", "Table:[artist]", "Table:[aux_t]", "Keyword:abort"},
         {"Table:[sqlite_master]"}},
        {"drop index", "drop index ", "", 6, {"Index:[ix_title]"}, {}},
        {"expression", "select ", " from Album", 7, allTables + QStringList{"View:[aux_v]"}, {}},
    };
    for (const TCase& c : cases) {
        // A list left open by the row before would make the check for one letter fail.
        f.scpSchema()->hide();
        SetTextAndCaret(c.before + c.after, c.before.size());
        // The first letter must open nothing; the second makes a word long enough. "au" fits some
        // contexts' names and not others, but the unfiltered items are there either way.
        Type(QStringLiteral("a"));
        QVERIFY2(!f.scpSchema()->isVisible() && !f.scpKeyword()->isVisible(), c.name); // one letter: nothing
        Type(QStringLiteral("u"));
        QVERIFY2(f.ContextCode() == c.context, c.name); // of the text as typed
        QVERIFY2(f.scpSchema()->isVisible(), c.name);
        const QStringList items = f.scpSchema()->Items();
        // Only the start of the list is compared, since the keywords follow the schema names.
        QVERIFY2(items.mid(0, c.first.size()) == c.first,
                 qPrintable(QLatin1String(c.name) + u' ' + items.join(u',')));
        for (const QString& item : c.absent)
            QVERIFY2(!items.contains(item), c.name);
        // The list filters by the typed word.
        for (const QString& shown : f.scpSchema()->Shown())
            QVERIFY2(shown.startsWith(QLatin1String("au"), Qt::CaseInsensitive) ||
                         shown.startsWith(QLatin1String("[au"), Qt::CaseInsensitive),
                     c.name);
        QTest::keyClick(e, Qt::Key_Escape);
        QVERIFY(!f.scpSchema()->isVisible());
    }
    // Shift with a digit opens nothing; Shift with a letter may.
    SetTextAndCaret(QStringLiteral("select * from a"), 15);
    // Adds a second letter to the "a" already there, which is enough to open the list.
    QTest::keyClick(e, Qt::Key_R, Qt::ShiftModifier);
    QVERIFY(f.scpSchema()->isVisible());
    QTest::keyClick(e, Qt::Key_Escape);
    SetTextAndCaret(QStringLiteral("select * from a"), 15);
    QTest::keyClick(e, Qt::Key_1, Qt::ShiftModifier);
    QVERIFY(!f.scpSchema()->isVisible() && !f.scpKeyword()->isVisible());
    // The keyword group: keywords, PRAGMAs, types, no functions (this engine
    // lists none), identifiers, the engine's modules.
    const QStringList keywords = f.scpKeyword()->Items();
    QCOMPARE(keywords.size(), 124 + 79 + 4 + 7 + 3);
    QCOMPARE(keywords.first(), QStringLiteral("Keyword:abort"));
    QCOMPARE(keywords[124], QStringLiteral("Pragma:cell_size_check"));
    QCOMPARE(keywords.mid(124 + 79, 4),
             QStringList({"DataType:blob", "DataType:integer", "DataType:real", "DataType:text"}));
    QCOMPARE(keywords.last(3), QStringList({"Module:fts3", "Module:fts4", "Module:rtree"}));
}

void TestSqlEditorFrame::completionAfterDot() {
    MakeDatabase();
    TSQLEditorFrame& f = *fFrame;
    // An alias of the caret's SELECT: the columns of its table.
    const QString head = QStringLiteral("select ");
    // The caret stands before FROM, so the alias can only be resolved by reading the part of the
    // statement behind it.
    SetTextAndCaret(head + QStringLiteral(" from Album al"), head.size());
    Type(QStringLiteral("al."));
    QCOMPARE(f.ContextCode(), 7);
    // The list opens some time after the dot and not within the key event, so this waits for it.
    QTRY_VERIFY(f.scpSchema()->isVisible());
    QCOMPARE(f.scpSchema()->Items(), QStringList({"Field:[AlbumId]", "Field:[Title]", "Field:[ArtistId]"}));
    QCOMPARE(f.scpSchema()->Shown().size(), 3); // nothing typed after the dot yet
    QTest::keyClick(f.seSql(), Qt::Key_Escape);
    // A table's own name.
    SetTextAndCaret(head + QStringLiteral(" from artist"), head.size());
    // Brings the context up to date with the new text before anything is typed.
    f.RunSyntaxCheck();
    Type(QStringLiteral("artist."));
    QTRY_VERIFY(f.scpSchema()->isVisible());
    // The columns come in the order of the table's definition, not sorted.
    QCOMPARE(f.scpSchema()->Items(), QStringList({"Field:[ArtistId]", "Field:[Name]"}));
    QTest::keyClick(f.seSql(), Qt::Key_Escape);
    // An attached database: its tables and views only.
    SetTextAndCaret(head + QStringLiteral(" from Album"), head.size());
    f.RunSyntaxCheck();
    Type(QStringLiteral("aux."));
    QTRY_VERIFY(f.scpSchema()->isVisible());
    // Album belongs to the main database and must be missing, although the statement reads from
    // it.
    QCOMPARE(f.scpSchema()->Items(), QStringList({"Table:[aux_t]", "Table:[sqlite_master]",
                                                  "Table:[sqlite_temp_master]", "View:[aux_v]"}));
}

void TestSqlEditorFrame::nothingOfferedInStringsAndComments() {
    MakeDatabase();
    TSQLEditorFrame& f = *fFrame;
    // The four openings that stay unclosed: a string, a line comment, a block comment and a quoted
    // name. The blank before the caret makes "ab" a word of its own.
    for (const QString& before :
         {QStringLiteral("select * from t where a = 'x "), QStringLiteral("select * from t -- x "),
          QStringLiteral("select * /* x "), QStringLiteral("select \"x ")}) {
        SetTextAndCaret(before, before.size());
        f.RunSyntaxCheck();
        Type(QStringLiteral("ab"));
        QVERIFY2(!f.scpSchema()->isVisible() && !f.scpKeyword()->isVisible(), qPrintable(before));
        QVERIFY(f.CaretInCommentOrString());
    }
    // After the comment is closed, the list opens again.
    SetTextAndCaret(QStringLiteral("select /* x */ "), 15);
    // The caret is at 15, right behind the blank that follows the closed comment.
    f.RunSyntaxCheck();
    Type(QStringLiteral("ab"));
    // Either list will do, since the point is only that the comment no longer blocks them.
    QVERIFY(f.scpSchema()->isVisible() || f.scpKeyword()->isVisible());
}

void TestSqlEditorFrame::keywordListWithoutDatabase() {
    TSQLEditorFrame& f = *fFrame;
    // Never given a database: the keyword list is empty, nothing opens at context 0.
    QCOMPARE(f.scpKeyword()->Count(), 0);
    SetTextAndCaret(QStringLiteral(""), 0);
    // Two letters would be enough for a list, but context 0 has no schema list and the keyword
    // list has no items.
    Type(QStringLiteral("se"));
    QCOMPARE(f.ContextCode(), 0);
    QVERIFY(!f.scpKeyword()->isVisible() && !f.scpSchema()->isVisible());
    // Context 2 without a database: the keyword items only, the same from key to key.
    SetTextAndCaret(QStringLiteral("select * from "), 14);
    Type(QStringLiteral("ab"));
    QCOMPARE(f.ContextCode(), 2);
    QVERIFY(f.scpSchema()->isVisible());
    const int count = f.scpSchema()->Count();
    // 214 items: the 217 of a connected frame less the 3 modules, which come from the database.
    QCOMPARE(count, 124 + 79 + 4 + 7);
    QTest::keyClick(f.seSql(), Qt::Key_Escape);
    // Typing on must not add the keyword items a second time.
    Type(QStringLiteral("c"));
    QCOMPARE(f.scpSchema()->Count(), count);
}

void TestSqlEditorFrame::choosingReplacesTheTypedWord() {
    MakeDatabase();
    TSQLEditorFrame& f = *fFrame;
    QsciScintilla* e = f.seSql();
    SetTextAndCaret(QStringLiteral("select * from "), 14);
    f.RunSyntaxCheck();
    Type(QStringLiteral("alb"));
    QVERIFY(f.scpSchema()->isVisible());
    // The filter ignores case and the bracket, so "alb" finds [Album].
    QCOMPARE(f.scpSchema()->Shown().first(), QStringLiteral("[Album]"));
    // Return takes the choice and must not also insert a line end. The three typed letters are
    // replaced by the name with its brackets.
    QTest::keyClick(e, Qt::Key_Return);
    QCOMPARE(e->text(), QStringLiteral("select * from [Album]"));
    QVERIFY(!f.scpSchema()->isVisible());
    // Down moves in the list; the typed bracket is not doubled.
    SetTextAndCaret(QStringLiteral("select * from "), 14);
    f.RunSyntaxCheck();
    // The bracket counts as part of the typed word, so choosing replaces "[ar" and the result has
    // a single opening bracket.
    Type(QStringLiteral("[a"));
    Type(QStringLiteral("r"));
    QVERIFY(f.scpSchema()->isVisible());
    QCOMPARE(f.scpSchema()->Shown().first(), QStringLiteral("[artist]"));
    // Tab takes the choice as Return does.
    QTest::keyClick(e, Qt::Key_Tab);
    QCOMPARE(e->text(), QStringLiteral("select * from [artist]"));
    // Undo takes the completion back as one step.
    f.Undo();
    // The typed "[ar" comes back whole, so removing the word and inserting the name count as one
    // change.
    QCOMPARE(e->text(), QStringLiteral("select * from [ar"));
}

void TestSqlEditorFrame::statusBar() {
    TSQLEditorFrame& f = *fFrame;
    // findChildren() gives the labels in the order they were added, so the numbers below are
    // position, modified, mode and the last panel.
    const QList<QLabel*> panels = f.jsbStatus()->findChildren<QLabel*>();
    QCOMPARE(panels.size(), 4);
    f.seSql()->setText(QStringLiteral("select 1;\n\t😀 x"));
    // Cleared so that the second panel starts empty and only the typing below can fill it.
    f.seSql()->setModified(false);
    // The editor's index counts characters: the tab and the emoji are 2. The panel counts UTF-16
    // units from 1, so 1 + 2 units before the caret show as column 4.
    f.seSql()->setCursorPosition(1, 2); // after the tab and the emoji
    f.UpdateStatus();
    QCOMPARE(panels[0]->text(), QStringLiteral("      2:  4 ")); // line 2, UTF-16 column 4
    QCOMPARE(panels[1]->text(), QString());
    QCOMPARE(panels[2]->text(), QStringLiteral("Insert"));
    // Switches to overwriting, and the "y" typed next replaces the blank behind the emoji.
    QTest::keyClick(f.seSql(), Qt::Key_Insert);
    QTest::keyClicks(f.seSql(), QStringLiteral("y"));
    f.UpdateStatus();
    QCOMPARE(panels[1]->text(), QStringLiteral("Modified"));
    QCOMPARE(panels[2]->text(), QStringLiteral("Overwrite"));
    QCOMPARE(f.seSql()->text(), QStringLiteral("select 1;\n\t😀yx")); // the blank was overwritten
    f.SetReadOnly(true);
    f.UpdateStatus();
    // Read-only takes precedence over the overwrite mode, which is still on.
    QCOMPARE(panels[2]->text(), QStringLiteral("Read Only"));
    QCOMPARE(panels[3]->text(), QString());
}

void TestSqlEditorFrame::droppedFileIsLoaded() {
    const QString path = fDir.filePath(QStringLiteral("dropped.sql"));
    const QString text = QStringLiteral("select '日本語';\n");
    QVERIFY(WriteAll(path, QByteArray("\xFF\xFE") +
                               QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2)));
    // Lives to the end of the test; the events only point to it.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    // Drag events go to the viewport, the widget inside the editor that lies under the mouse.
    QWidget* viewport = fFrame->seSql()->viewport();
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    // A widget that does not accept the enter event would get no drop in use, so this is checked
    // as well as the drop.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    QCOMPARE(fFrame->seSql()->text(), text); // the encoding as detected
}

void TestSqlEditorFrame::printPreviewCountsPages() {
    QString text;
    for (int i = 0; i < 300; ++i)
        text += QStringLiteral("select %1;\n").arg(i);
    fFrame->seSql()->setText(text);
    // Stays 0 if the preview has no page widget, so the last check fails then too.
    int pages = 0;
    OnModalDialog([&](QWidget* dialog) {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(dialog);
        QVERIFY(preview);
        QCOMPARE(preview->windowTitle(), QStringLiteral("Print Preview"));
        if (auto* widget = preview->findChild<QPrintPreviewWidget*>()) pages = widget->pageCount();
        // Closes the preview without printing and lets Print() return.
        preview->reject();
    });
    fFrame->Print();
    QVERIFY(pages > 1); // 300 lines do not fit on one page
}

// Supplies main() with a QApplication and runs the slots. The moc output is included below because
// the class with Q_OBJECT is declared in a source file, not a header.
QTEST_MAIN(TestSqlEditorFrame)
#include "test_sqleditorframe.moc"
