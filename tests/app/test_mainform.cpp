// The main window offscreen: the enabled state of every command, stored
// bounds, the language switch with the test catalogue, a missing Syntaxer,
// the user-tools menu, the encoding box and the edit-command routing.
#include "app/mainform.h"
#include "db/dmglobal.h"
#include "dba/exportform.h"
#include "lib/messages.h"
#include "support/testsupport.h"
#include "ui/forms.h"

#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <optional>

namespace {

// Stands in for the desktop's browser: records the addresses it was given.
class TUrlRecorder : public QObject {
    Q_OBJECT
public slots:
    // QDesktopServices finds this by its name, given as a string, so it has to stay a slot that
    // takes one QUrl; a renamed slot would still compile and fail at run time.
    void Open(const QUrl& url) { urls << url.toString(); }

public:
    QStringList urls;
};

// An explorer whose answers the test sets; it records what it was asked to do.
class TFakeExplorer : public QWidget, public IExplorerForm, public IMultiLang {
public:
    // The object name and the title matter: tests elsewhere find the explorer by this name, and
    // the dock takes its caption from the title. The tree is there so that something inside the
    // explorer can have the focus.
    TFakeExplorer() {
        setObjectName(QStringLiteral("ExplorerForm"));
        setWindowTitle(QStringLiteral("DB Explorer"));
        tree = new QTreeView(this);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(tree);
    }
    QWidget* Form() override { return this; }
    void RegisterDb() override { calls << QStringLiteral("RegisterDb()"); }
    void RegisterDb(const QString& file, const QString& alias) override {
        // File and alias are written into the entry, so a test can check the arguments together
        // with the order of the calls.
        calls << QStringLiteral("RegisterDb(%1,%2)").arg(file, alias);
    }
    void CreateDb() override { calls << QStringLiteral("CreateDb"); }
    void CreateMemDb() override { calls << QStringLiteral("CreateMemDb"); }
    void OpenDb() override {
        // Throws before anything is recorded, so a failed opening leaves no entry in the list of
        // calls.
        if (throwOnOpen) throw Exception(QStringLiteral("ERROR:boom"));
        calls << QStringLiteral("OpenDb");
    }
    void CloseDb() override { calls << QStringLiteral("CloseDb"); }
    void EditDb() override { calls << QStringLiteral("EditDb"); }
    void DropDb() override { calls << QStringLiteral("DropDb"); }
    void UnRegisterDb() override { calls << QStringLiteral("UnRegisterDb"); }
    void ImportDb() override { calls << QStringLiteral("ImportDb"); }
    bool CanOpenDb() override { return canOpen; }
    bool CanCloseDb() override { return canClose; }
    // Closing, editing and importing all answer from canClose, so a test that sets this one flag
    // makes three commands available.
    bool CanEditDb() override { return canClose; }
    bool CanDropDb() override { return canDrop; }
    bool CanUnregisterDb() override { return canUnregister; }
    bool CanImportDb() override { return canClose; }
    // There is no database behind this explorer, so commands that need one get null and stay
    // disabled in the expected lists.
    TBkSqlite3DB* CurrentDatabase() override { return nullptr; }
    void Retranslate() override { ++retranslated; }

    QTreeView* tree;
    // These start as false: a new window meets an explorer with which nothing can be done until
    // the test sets a flag.
    bool canOpen = false, canClose = false, canDrop = false, canUnregister = false, throwOnOpen = false;
    QStringList calls;
    int retranslated = 0;
};

// An editor frame around a text control; QueryStatus answers from a set.
class TFakeEditorFrame : public QWidget, public IEditor {
public:
    // The keyboard focus goes to the inner text control and not to the frame, so the window has to
    // find the editor by going from the focused widget to its ancestors.
    TFakeEditorFrame() {
        setObjectName(QStringLiteral("FakeEditorFrame"));
        edit = new QPlainTextEdit(this);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(edit);
    }
    // The editing calls are recorded and leave the text alone, so the list shows exactly which
    // commands were routed here and in what order.
    void Undo() override { calls << QStringLiteral("Undo"); }
    void Redo() override { calls << QStringLiteral("Redo"); }
    void Copy() override { calls << QStringLiteral("Copy"); }
    void Delete() override { calls << QStringLiteral("Delete"); }
    void Paste() override { calls << QStringLiteral("Paste"); }
    void Cut() override { calls << QStringLiteral("Cut"); }
    void SelectAll() override { calls << QStringLiteral("SelectAll"); }
    void Comment() override { calls << QStringLiteral("Comment"); }
    void Uncomment() override { calls << QStringLiteral("Uncomment"); }
    // The test fills the set with the operations that shall be possible; an operation missing from
    // it leaves the matching command disabled, so its method is not reached by a trigger.
    bool QueryStatus(TEditOperation operation) override { return available.contains(operation); }
    void Find() override { calls << QStringLiteral("Find"); }
    void FindNext() override { calls << QStringLiteral("FindNext"); }
    void FindPrev() override { calls << QStringLiteral("FindPrev"); }
    void Replace() override { calls << QStringLiteral("Replace"); }
    void GotoLine() override { calls << QStringLiteral("GotoLine"); }
    void Print() override { calls << QStringLiteral("Print"); }

    QPlainTextEdit* edit;
    QSet<TEditOperation> available;
    QStringList calls;
};

// Counts how often the window asks it to retranslate itself, which shows both a missed call and a
// repeated one.
class TLanguageForm : public QWidget, public IMultiLang {
public:
    void Retranslate() override { ++count; }
    int count = 0;
};

// Keeps the kind of each change in the order received, so a test can check that a broadcast
// arrived exactly once.
class TOptionsListener : public QWidget, public IConfiguration {
public:
    void RefreshConfig(TConfigurationChangeType changeType) override { changes << changeType; }
    QList<TConfigurationChangeType> changes;
};

// The commands that stay enabled with the explorer hidden and no child window open. The expected
// lists of enabledStates are built by adding to this one.
const QStringList kAlways{"actExit",       "actViewExplorer", "actLanguages", "actEnglish", "actJapanese",
                          "actSimChinese", "actHelp",         "actHome",      "actBug",     "actAbout",
                          "actMonitor",    "actOptions",      "actCustomTool"};
// These depend on child windows alone: they join the expected set as soon as the area holds one,
// and go again after the last has closed.
const QStringList kWindowCommands{"actCascade",  "actTileHorz", "actTileVert",
                                  "actMinimize", "actArrange",  "actCloseAll"};

} // namespace

// The real main window runs here with a substitute explorer, made by a factory. Messages end in a
// recording sink and files in a temporary home, so that a test can check both after a command.
class TestMainForm : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void missingSyntaxerStillOpensTheWindow();
    void menusAndToolBar();
    void enabledStates_data();
    void enabledStates();
    void commandsReachExplorerAndEditor();
    void exceptionsStopAtTheAction();
    void boundsMaximizedWhenAllZero();
    void boundsStoredAndRestored();
    void onlyLeftStoredAppliesBounds();
    void languageSwitchRetranslates();
    void unknownStoredLanguageChecksEnglish();
    void userToolsMenu();
    void userToolRunsWithoutShell();
    void encodingChangeIsSavedAndReported();
    void optionChangesAreBroadcast();
    void fileTypesAreRegisteredAndRemoved();
    void firstShowOffersTheCommandLineFile();
    void explorerDockAndViewCommand();
    void windowCommands();
    void toolBarShowsItsOwnIcons();
    void webPagesSayWhenNoBrowserStarts();
    void exportedFilesOpenThroughTheDesktop();

private:
    std::unique_ptr<TSqliteForm> MakeWindow(bool show = true);
    // Asks for the configuration anew on each call, since every test works in its own scope and a
    // stored reference would outlive it.
    TGeneralOptions& Options() { return *Configuration()->GeneralOptions(); }
    // A misspelt name stops the run with a message that contains it, instead of handing a null
    // pointer to the caller.
    QAction* Act(const QString& name) {
        QAction* a = fWindow->FindAction(name);
        if (!a) qFatal("no action %s", qPrintable(name));
        return a;
    }
    QStringList EnabledCommands() const;

    QTemporaryDir fHome;
    testsupport::TRecordingSink fSink;
    std::optional<TConfigurationScope> fScope;
    std::unique_ptr<TSqliteForm> fWindow;
    // Not owned: the factory sets it when a window is created, and the explorer goes away with
    // that window. After fWindow.reset() it must not be used until the next MakeWindow.
    TFakeExplorer* fExplorer = nullptr;
};

void TestMainForm::initTestCase() {
    // These come before the first use of the configuration and of the file types, so neither
    // touches the real home of the user who runs the tests.
    qputenv("XDG_CONFIG_HOME", fHome.path().toUtf8());
    qputenv("XDG_DATA_HOME", (fHome.path() + QStringLiteral("/data")).toUtf8());
    // LANG alone would not be enough, because the three variables removed below override it; the
    // tests expect to start in English.
    qputenv("LANG", "C");
    qunsetenv("LANGUAGE");
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    InitTranslation(QStringLiteral(TEST_LOCALE));
    // Has to be in place before the first window is made, as the window builds its explorer while
    // it is being created. The lambda also remembers the newest explorer for the tests.
    TSqliteForm::SetExplorerFactory([this] {
        fExplorer = new TFakeExplorer;
        return fExplorer;
    });
}

void TestMainForm::init() {
    // File first, scope second: the new configuration must not see what the previous test saved.
    // The sink is emptied last, so messages from this step do not count either.
    QFile::remove(TConfiguration::GetConfigFile());
    fScope.emplace();
    fSink.Clear();
}

void TestMainForm::cleanup() {
    // The window stores its bounds in the configuration as it is destroyed, so it has to go before
    // the scope; the language is shared by the whole process and is put back for the next test.
    fWindow.reset();
    fScope.reset();
    UseLanguage(QStringLiteral("en"));
}

// With show set to false the window is only constructed, for tests that set or check something
// before the first show.
std::unique_ptr<TSqliteForm> TestMainForm::MakeWindow(bool show) {
    auto window = std::make_unique<TSqliteForm>();
    if (show) {
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get())) qWarning("window not exposed");
        // Focus tests depend on this: QApplication::focusWidget() returns null while no window of
        // the program is active. A platform that does not activate gives a warning here, and tests
        // without focus can still run.
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get())) qWarning("window not active");
    }
    return window;
}

QStringList TestMainForm::EnabledCommands() const {
    QStringList names;
    // Menu items are named "mi" and are left out by the first prefix; names starting with
    // "actTool" are left out by the second. "actCustomTool" does not start that way and stays in.
    for (QAction* action : fWindow->findChildren<QAction*>())
        if (action->objectName().startsWith(QLatin1String("act")) &&
            !action->objectName().startsWith("actTool") && action->isEnabled())
            names << action->objectName();
    // findChildren returns the order of creation, so both sides of the comparison are sorted;
    // callers have to sort their expected list as well.
    names.sort();
    return names;
}

void TestMainForm::missingSyntaxerStillOpensTheWindow() {
    // No library exists at this path, so loading fails in the middle of the window's creation. The
    // options set next differ from the defaults, so that each later step would leave a visible
    // trace if it still ran.
    SetSyntaxerLibraryFile(fHome.path() + QStringLiteral("/nowhere/libsyntaxer.so"));
    Options().SetLanguage(QStringLiteral("ja"));
    Options().SetEncoding(emAnsi);
    Options().SetFormLeft(40);
    Options().SetFormTop(50);
    Options().SetFormWidth(900);
    Options().SetFormHeight(600);
    fWindow = MakeWindow();
    // Compares the whole list, so a second message caused by the first failure would be noticed
    // too.
    QCOMPARE(fSink.Errors, QStringList{QStringLiteral("Can not load Syntaxer DLL!")});
    QVERIFY(fWindow->isVisible());
    QVERIFY(!fWindow->CreateCompleted());
    QVERIFY(!SyntaxerLoaded());
    // The rest of the creation was skipped: no translation, language, encoding or bounds.
    QCOMPARE(fWindow->FindAction(QStringLiteral("miRegisterDb"))->text(),
             QStringLiteral("&Register Database"));
    QVERIFY(!Act("actEnglish")->isChecked() && !Act("actJapanese")->isChecked() &&
            !Act("actSimChinese")->isChecked());
    // -1 means that nothing was selected. Had the encoding step run, the stored ANSI would have
    // given index 1.
    QCOMPARE(fWindow->EncodingBox()->currentIndex(), -1);
    QVERIFY(fWindow->geometry() != QRect(40, 50, 900, 600));
    // The explorer and the tools menu were built before the failure.
    QVERIFY(fWindow->ExplorerDock()->widget() == fExplorer);
    // Moves the window so that there is something wrong to save: with a completed creation,
    // destroying it would store 100, 100, 800 and 500.
    fWindow->setGeometry(100, 100, 800, 500);
    fWindow.reset();
    // The unrestored bounds are not saved over the stored ones.
    QCOMPARE(Options().FormLeft(), 40);
    QCOMPARE(Options().FormTop(), 50);
    QCOMPARE(Options().FormWidth(), 900);
    QCOMPARE(Options().FormHeight(), 600);
    // A second configuration object reads the file itself, because the options in memory could be
    // right while the file was overwritten.
    TConfiguration stored;
    stored.LoadFromFile(TConfiguration::GetConfigFile());
    QCOMPARE(stored.GeneralOptions()->FormWidth(), 900);

    // The library path is shared by the process; the tests that follow need a Syntaxer that loads.
    SetSyntaxerLibraryFile(QStringLiteral(FAKE_SYNTAXER_FULL));
}

void TestMainForm::menusAndToolBar() {
    fWindow = MakeWindow();
    QVERIFY(fSink.Errors.isEmpty());
    QVERIFY(fWindow->CreateCompleted());
    QVERIFY(SyntaxerLoaded());
    QCOMPARE(fWindow->windowTitle(), QStringLiteral("Corvale"));
    QStringList titles;
    for (QAction* menu : fWindow->menuBar()->actions())
        titles << menu->text();
    QCOMPARE(titles, (QStringList{"&Database", "&Edit", "&Search", "&View", "&Tools", "&Options", "&Window",
                                  "&Help"}));
    // Separators become "-", so one comparison covers the captions, their order and the grouping
    // of a menu.
    const auto captions = [](QMenu* menu) {
        QStringList list;
        for (QAction* a : menu->actions())
            list << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return list;
    };
    QMenu* db = fWindow->findChild<QMenu*>(QStringLiteral("mnuDatabase"));
    QCOMPARE(captions(db),
             (QStringList{"&Register Database", "&Open Database", "-", "&Close Database",
                          "&Database Information", "-", "Cr&eate Database", "Cre&ate Memory Database",
                          "Dro&p Database", "&Unregister Database", "-", "E&xit"}));
    // Twelve entries, the last of them a separator. The user's tools are appended behind it, which
    // is why the tool tests read the menu from index 12.
    QCOMPARE(captions(fWindow->ToolsMenu()),
             (QStringList{"&SQL Editor", "&Master Detail Browser", "S&QL Monitor", "&Database Schema Report",
                          "-", "&Extract Database Schema and Data", "&Import Database", "&Backup Database",
                          "&Restore Database", "-", "&Configure User Tools", "-"}));
    QMenu* languages = fWindow->findChild<QMenu*>(QStringLiteral("mnuLanguages"));
    QCOMPARE(captions(languages),
             (QStringList{"&English", "Japanese(日本語)(&J)", "Simple Chinese(中文)(&S)"}));
    QCOMPARE(fWindow->FindAction(QStringLiteral("miUndo"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    QCOMPARE(fWindow->FindAction(QStringLiteral("miFindPrev"))->shortcut(),
             QKeySequence(Qt::SHIFT | Qt::Key_F3));

    auto* bar = fWindow->findChild<QToolBar*>(QStringLiteral("tlbSql"));
    QStringList buttons;
    // Actions that carry an embedded widget have no object name and are listed as "widget"; this
    // keeps their place in the bar under test without fixing how they are named.
    for (QAction* a : bar->actions()) {
        if (a->isSeparator())
            buttons << QStringLiteral("-");
        else if (!a->objectName().isEmpty())
            buttons << a->objectName();
        else
            buttons << QStringLiteral("widget");
    }
    // Apart from separators and widgets these are 15 named buttons, the number that
    // toolBarShowsItsOwnIcons expects as well. Adding a button means changing both tests.
    QCOMPARE(buttons, (QStringList{"actRegisterDb",
                                   "actUnregisterDb",
                                   "actOpenDb",
                                   "actCloseDb",
                                   "actCreateDb",
                                   "actCreateMemDb",
                                   "-",
                                   "actCut",
                                   "actCopy",
                                   "actPaste",
                                   "actDelete",
                                   "actUndo",
                                   "actRedo",
                                   "-",
                                   "widget",
                                   "widget",
                                   "-",
                                   "actHelp",
                                   "actHome",
                                   "-",
                                   "actExit"}));
    // The positions matter as much as the captions: other tests select ANSI as index 1 and expect
    // index 0 for a new configuration.
    QComboBox* encoding = fWindow->EncodingBox();
    QCOMPARE(encoding->count(), 2);
    QCOMPARE(encoding->itemText(0), QStringLiteral("UNICODE"));
    QCOMPARE(encoding->itemText(1), QStringLiteral("ANSI"));
    QCOMPARE(encoding->currentIndex(), 0);
    QCOMPARE(Act("actOpenDb")->property("category").toString(), QStringLiteral("Database"));
    QCOMPARE(Act("actGotoLine")->property("category").toString(), QStringLiteral("Search"));
}

void TestMainForm::enabledStates_data() {
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QStringList>("expected");
    // Registering and creating need only the explorer on the screen.
    const QStringList explorerShown{"actRegisterDb", "actCreateDb", "actCreateMemDb"};
    // actOpenDb is missing on purpose: with a database open the explorer allows closing, editing
    // and dropping, but not opening again.
    const QStringList explorerVerbs =
        explorerShown + QStringList{"actCloseDb", "actEditDb", "actDropDb", "actUnregisterDb", "actImportDb"};
    // Each row names a situation that enabledStates sets up, and the complete list of commands
    // enabled in it. A command that is enabled without being listed fails the row too.
    QTest::newRow("no-database-open") << "closed" << (kAlways + explorerShown + QStringList{"actOpenDb"});
    QTest::newRow("explorer-focused-database-open") << "explorer" << (kAlways + explorerVerbs);
    QTest::newRow("nothing-focused") << "nothing" << (kAlways + explorerVerbs);
    // The five editor commands correspond one to one to the operations that enabledStates puts
    // into the frame's set. The window commands come in because the editor sits in a child window.
    QTest::newRow("editor-focused") << "editor"
                                    << (kAlways + explorerVerbs + kWindowCommands +
                                        QStringList{"actUndo", "actCopy", "actSelectAll", "actFind",
                                                    "actPrint"});
    // The explorer would still allow closing and dropping in this row, yet none of its commands is
    // expected: a hidden explorer outweighs its own answers.
    QTest::newRow("explorer-hidden") << "hidden" << kAlways;
}

void TestMainForm::enabledStates() {
    QFETCH(QString, situation);
    QFETCH(QStringList, expected);
    // The window comes first, because fExplorer points to this test's explorer only after the
    // factory has run.
    fWindow = MakeWindow();
    if (situation == QLatin1String("closed")) {
        fExplorer->canOpen = true;
    } else {
        fExplorer->canClose = fExplorer->canDrop = fExplorer->canUnregister = true;
    }
    TFakeEditorFrame* frame = nullptr;
    if (situation == QLatin1String("explorer")) {
        // The focus change may take effect later in the event loop, so the check is repeated until
        // it holds or times out.
        fExplorer->tree->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), fExplorer->tree);
    } else if (situation == QLatin1String("nothing")) {
        if (QApplication::focusWidget()) QApplication::focusWidget()->clearFocus();
        QVERIFY(!QApplication::focusWidget());
    } else if (situation == QLatin1String("editor")) {
        frame = new TFakeEditorFrame;
        // Set before the frame is shown, so the window's own timer cannot meet a half prepared
        // editor.
        frame->available = {eoUndo, eoCopy, eoSelectAll, eoFind, eoPrint};
        fWindow->MdiArea()->addSubWindow(frame)->show();
        frame->edit->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), frame->edit);
        // The cast is needed because IEditor is the second base of the frame: QCOMPARE wants both
        // sides to have the same type, and the conversion adjusts the address.
        QCOMPARE(fWindow->GetActiveEditor(), static_cast<IEditor*>(frame));
    } else if (situation == QLatin1String("hidden")) {
        fWindow->ExplorerDock()->close();
    }
    // Updates the states at once instead of waiting for the timer, which is checked separately at
    // the end.
    fWindow->UpdateActions();
    expected.sort();
    QCOMPARE(EnabledCommands(), expected);
    // Menu items follow their commands.
    for (const char* name : {"OpenDb", "CloseDb", "Undo", "SqlEditor", "Exit"})
        QCOMPARE(fWindow->FindAction(QStringLiteral("mi") + name)->isEnabled(),
                 Act(QStringLiteral("act") + name)->isEnabled());
    // The check mark follows what is on the screen, so closing the dock from outside has to clear
    // it, not just the command.
    QCOMPARE(Act("actViewExplorer")->isChecked(), situation != QLatin1String("hidden"));
    // The timer keeps them up to date by itself.
    fExplorer->canOpen = !fExplorer->canOpen;
    QTRY_COMPARE(Act("actOpenDb")->isEnabled(), fExplorer->canOpen && situation != QLatin1String("hidden"));
}

void TestMainForm::commandsReachExplorerAndEditor() {
    fWindow = MakeWindow();
    fExplorer->canClose = fExplorer->canDrop = true;
    // An action ignores trigger() while it is disabled, so the new answers have to reach the
    // commands before the first one is triggered.
    fWindow->UpdateActions();
    // This one goes through the menu item and the next through the command itself; both have to
    // end in the same explorer call.
    fWindow->FindAction(QStringLiteral("miCloseDb"))->trigger();
    Act("actDropDb")->trigger();
    Act("actOpenDb")->trigger(); // disabled: nothing happens
    Act("actRegisterDb")->trigger();
    // Enabled through canClose, which also answers for editing. Opening is the one call missing
    // from the list compared below.
    Act("actEditDb")->trigger();
    Act("actCreateDb")->trigger();
    Act("actCreateMemDb")->trigger();
    QCOMPARE(fExplorer->calls,
             (QStringList{"CloseDb", "DropDb", "RegisterDb()", "EditDb", "CreateDb", "CreateMemDb"}));

    auto* frame = new TFakeEditorFrame;
    // Three operations from different menus are possible and pasting is not, so actPaste below is
    // disabled and must leave no entry in the calls.
    frame->available = {eoUndo, eoComment, eoGotoLine};
    fWindow->MdiArea()->addSubWindow(frame)->show();
    frame->edit->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), frame->edit);
    fWindow->UpdateActions();
    fWindow->FindAction(QStringLiteral("miUndo"))->trigger();
    Act("actComment")->trigger();
    Act("actGotoLine")->trigger();
    Act("actPaste")->trigger();
    QCOMPARE(frame->calls, (QStringList{"Undo", "Comment", "GotoLine"}));

    // Focus on the explorer tree: no active editor, although the tree is a scroll area too.
    fExplorer->tree->setFocus();
    // The editor frame still exists and would still answer yes to eoUndo; the status is false
    // because the question goes to the focused editor alone.
    QTRY_COMPARE(QApplication::focusWidget(), fExplorer->tree);
    QVERIFY(!fWindow->GetActiveEditor());
    QVERIFY(!fWindow->QueryEditorStatus(eoUndo));
}

void TestMainForm::exceptionsStopAtTheAction() {
    fWindow = MakeWindow();
    fExplorer->canOpen = true;
    // Opening must be allowed as well, or the disabled command would not reach the method that
    // throws.
    fExplorer->throwOnOpen = true;
    fWindow->UpdateActions();
    // trigger() runs the handler directly. An exception that escaped it would end this test, so
    // reaching the next line already shows that it was caught, and the text must arrive unchanged.
    Act("actOpenDb")->trigger();
    QCOMPARE(fSink.Errors, QStringList{QStringLiteral("ERROR:boom")});
    QVERIFY(fWindow->isVisible());
}

void TestMainForm::boundsMaximizedWhenAllZero() {
    // Not shown yet: the maximized state has to be there right after construction, and the show
    // that follows must keep it.
    fWindow = MakeWindow(false);
    QVERIFY(fWindow->windowState() & Qt::WindowMaximized);
    fWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(fWindow.get()));
    QVERIFY(fWindow->isMaximized());
    // All four values are 0 already, so without this change the test could not tell whether the
    // window wrote them. The 123 has to be replaced by 0 when the maximized window is destroyed.
    Options().SetFormWidth(123);
    fWindow.reset();
    QCOMPARE(Options().FormWidth(), 0);
    QCOMPARE(Options().FormHeight(), 0);
    QCOMPARE(Options().FormLeft(), 0);
    QCOMPARE(Options().FormTop(), 0);
}

void TestMainForm::boundsStoredAndRestored() {
    Options().SetFormLeft(40);
    Options().SetFormTop(50);
    Options().SetFormWidth(900);
    Options().SetFormHeight(600);
    fWindow = MakeWindow();
    QVERIFY(!fWindow->isMaximized());
    // geometry() leaves out the window frame. Saving and restoring use the same rectangle, so the
    // window does not drift by the size of its frame from one start to the next.
    QCOMPARE(fWindow->geometry(), QRect(40, 50, 900, 600));
    // All four numbers differ from the stored ones, so a value that was not saved, or was swapped
    // with another, shows up below.
    fWindow->setGeometry(60, 70, 880, 620);
    fWindow.reset();
    QCOMPARE(Options().FormLeft(), 60);
    QCOMPARE(Options().FormTop(), 70);
    QCOMPARE(Options().FormWidth(), 880);
    QCOMPARE(Options().FormHeight(), 620);
    // Saved with the window's destruction.
    TConfiguration stored;
    stored.LoadFromFile(TConfiguration::GetConfigFile());
    QCOMPARE(stored.GeneralOptions()->FormWidth(), 880);

    // Maximized at the end: all four 0.
    fWindow = MakeWindow();
    fWindow->showMaximized();
    QTRY_VERIFY(fWindow->isMaximized());
    fWindow.reset();
    QCOMPARE(Options().FormLeft(), 0);
    QCOMPARE(Options().FormWidth(), 0);
}

void TestMainForm::onlyLeftStoredAppliesBounds() {
    // One value other than 0 is enough for the stored bounds to be used: left is 30 and top is
    // taken as the stored 0, not as missing.
    Options().SetFormLeft(30);
    fWindow = MakeWindow(false);
    QVERIFY(!(fWindow->windowState() & Qt::WindowMaximized));
    QCOMPARE(fWindow->geometry().left(), 30);
    QCOMPARE(fWindow->geometry().top(), 0);
}

void TestMainForm::languageSwitchRetranslates() {
    // ANSI is not the default, so a box that lost its selection while its texts were changed would
    // be noticed: index 1 would have become 0 or -1.
    Options().SetEncoding(emAnsi);
    fWindow = MakeWindow();
    QVERIFY(Act("actEnglish")->isChecked());
    QCOMPARE(fWindow->EncodingBox()->currentIndex(), 1);
    // Writes the file once, so that it exists and its bytes can be compared after the switch.
    Configuration()->Save();
    QFile file(TConfiguration::GetConfigFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    // Child forms: one re-translates itself, one is translated by its components,
    // one without a name is skipped.
    auto* own = new TLanguageForm;
    own->setObjectName(QStringLiteral("OwnForm"));
    fWindow->MdiArea()->addSubWindow(own)->show();
    auto* plain = new QWidget;
    plain->setObjectName(QStringLiteral("PlainForm"));
    // "Exit" is in the test catalogue. The same text is used in the form with a name and in the
    // one without, so a difference between them comes from the name alone.
    auto* plainLabel = new QLabel(QStringLiteral("Exit"), plain);
    fWindow->MdiArea()->addSubWindow(plain)->show();
    auto* nameless = new QWidget;
    auto* namelessLabel = new QLabel(QStringLiteral("Exit"), nameless);
    fWindow->MdiArea()->addSubWindow(nameless)->show();

    // The explorer may already have been retranslated during creation, so the test looks at the
    // increase and not at the total.
    const int explorerTranslations = fExplorer->retranslated;
    fWindow->FindAction(QStringLiteral("miJapanese"))->trigger();
    QCOMPARE(CurrentLanguage(), QStringLiteral("ja"));
    QCOMPARE(Options().Language(), QStringLiteral("ja"));
    QVERIFY(Act("actJapanese")->isChecked());
    QVERIFY(!Act("actEnglish")->isChecked());
    QVERIFY(fWindow->FindAction(QStringLiteral("miJapanese"))->isChecked());
    // Menu items carry the translated captions of their commands.
    QCOMPARE(Act("actRegisterDb")->text(), QStringLiteral("データベースの登録"));
    QCOMPARE(fWindow->FindAction(QStringLiteral("miRegisterDb"))->text(),
             QStringLiteral("データベースの登録"));
    QCOMPARE(fWindow->FindAction(QStringLiteral("miExit"))->text(), QStringLiteral("終了"));
    QCOMPARE(fWindow->FindAction(QStringLiteral("miOpenDb"))->text(), QStringLiteral("データベースを開く"));
    QCOMPARE(fWindow->findChild<QMenu*>(QStringLiteral("mnuDatabase"))->title(),
             QStringLiteral("データベース(&D)"));
    QCOMPARE(fWindow->findChild<QLabel*>(QStringLiteral("lblEncoding"))->text(),
             QStringLiteral("データエンコード:"));
    // Exactly one more call for one switch; the form that translates itself was added after
    // creation and therefore starts at 0.
    QCOMPARE(fExplorer->retranslated, explorerTranslations + 1);
    QCOMPARE(own->count, 1);
    QCOMPARE(plainLabel->text(), QStringLiteral("終了"));
    QCOMPARE(namelessLabel->text(), QStringLiteral("Exit"));
    // The encoding box keeps its selection; nothing is saved or reported.
    QCOMPARE(fWindow->EncodingBox()->currentIndex(), 1);
    QVERIFY(fSink.Infos.isEmpty());
    // The same bytes as before, although the option in memory is now "ja": switching the language
    // changes the configuration without saving it.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    file.close();

    fWindow->FindAction(QStringLiteral("miEnglish"))->trigger();
    QCOMPARE(Options().Language(), QStringLiteral("en"));
    // There is no "&" here, unlike in menusAndToolBar. After a switch the item shows the caption
    // of its command, "Register Database", and no longer the one with which it was built.
    QCOMPARE(fWindow->FindAction(QStringLiteral("miRegisterDb"))->text(),
             QStringLiteral("Register Database"));
    QCOMPARE(fWindow->findChild<QMenu*>(QStringLiteral("mnuDatabase"))->title(), QStringLiteral("&Database"));
    QCOMPARE(plainLabel->text(), QStringLiteral("Exit"));
    QCOMPARE(own->count, 2);

    // A window created with Japanese stored starts translated.
    fWindow.reset();
    Options().SetLanguage(QStringLiteral("ja"));
    fWindow = MakeWindow();
    QVERIFY(Act("actJapanese")->isChecked());
    // At creation the item's own caption, with its access key, is translated and gives "(&R)".
    // After the switch above it had the command's caption, which has no key.
    QCOMPARE(fWindow->FindAction(QStringLiteral("miRegisterDb"))->text(),
             QStringLiteral("データベースの登録(&R)"));
}

void TestMainForm::unknownStoredLanguageChecksEnglish() {
    // The program has no menu command for "de". The stored code stays in force as the current
    // language, and the mark falls back to English so that one of the items is checked.
    Options().SetLanguage(QStringLiteral("de"));
    fWindow = MakeWindow();
    QVERIFY(Act("actEnglish")->isChecked());
    QCOMPARE(CurrentLanguage(), QStringLiteral("de"));
}

void TestMainForm::userToolsMenu() {
    // The tools are added before the window is made, so the first reading of the menu shows what
    // creation built without a call to BuildToolsMenu.
    for (const char* title : {"Editor", "Diff", "Shell"}) {
        TToolItem* tool = Configuration()->CustomTools()->Add();
        tool->SetTitle(QString::fromLatin1(title));
        tool->SetFileName(QStringLiteral("/usr/bin/true"));
    }
    fWindow = MakeWindow();
    const auto toolItems = [this] {
        const QList<QAction*> items = fWindow->ToolsMenu()->actions();
        // QVERIFY contains a plain return, which a lambda that returns a list cannot hold; the
        // inner lambda without a result takes it.
        [&] { QVERIFY(items.size() >= 12 && items[11]->isSeparator()); }();
        return items.mid(12);
    };
    QList<QAction*> items = toolItems();
    QCOMPARE(items.size(), 3);
    // The tag is the tool's position in the configuration, by which a menu item finds the tool to
    // start.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(items[i]->property("Tag").toInt(), i);
    QCOMPARE(items[2]->text(), QStringLiteral("Shell"));

    // Removes "Diff". Rebuilding must replace the old items, giving 2 and not 5, and number them
    // again: "Shell" goes from tag 2 to 1, as the old one would point past the end.
    Configuration()->CustomTools()->Delete(1);
    fWindow->BuildToolsMenu();
    items = toolItems();
    QCOMPARE(items.size(), 2);
    QCOMPARE(items[0]->text(), QStringLiteral("Editor"));
    QCOMPARE(items[1]->text(), QStringLiteral("Shell"));
    QCOMPARE(items[0]->property("Tag").toInt(), 0);
    QCOMPARE(items[1]->property("Tag").toInt(), 1);
    // The user's titles are not translated.
    fWindow->FindAction(QStringLiteral("miJapanese"))->trigger();
    QCOMPARE(toolItems()[0]->text(), QStringLiteral("Editor"));
}

void TestMainForm::userToolRunsWithoutShell() {
    QTemporaryDir work;
    TToolItem* tool = Configuration()->CustomTools()->Add();
    tool->SetTitle(QStringLiteral("Touch"));
    tool->SetFileName(QStringLiteral("/usr/bin/touch"));
    // Has to arrive as three arguments: the quotes keep "a b.txt" together, while "x;y" and
    // "$(id)" would mean something to a shell. touch creates one file per argument, so the file
    // names show what it received.
    tool->SetParameters(QStringLiteral("\"a b.txt\" x;y $(id)"));
    // The arguments are relative names, so the files appear in this folder only if the tool was
    // started with it as its working directory.
    tool->SetWorkingDir(work.path());
    TToolItem* missing = Configuration()->CustomTools()->Add();
    missing->SetTitle(QStringLiteral("Missing"));
    missing->SetFileName(work.path() + QStringLiteral("/no-such-tool"));
    fWindow = MakeWindow();
    // Skips the twelve fixed entries of the Tools menu; the two that remain are in the order in
    // which the tools were added.
    const QList<QAction*> items = fWindow->ToolsMenu()->actions().mid(12);
    QCOMPARE(items.size(), 2);
    items[0]->trigger();
    // Each argument reaches the program as it is; no shell splits or expands it.
    QTRY_VERIFY(QFileInfo::exists(work.filePath(QStringLiteral("a b.txt"))));
    // The tool runs as a separate process and trigger() does not wait for it, so the files are
    // looked for repeatedly.
    QTRY_VERIFY(QFileInfo::exists(work.filePath(QStringLiteral("x;y"))));
    QTRY_VERIFY(QFileInfo::exists(work.filePath(QStringLiteral("$(id)"))));
    QVERIFY(fSink.Errors.isEmpty());
    items[1]->trigger();
    // A program that cannot be started is reported before trigger() returns, so this check needs
    // no waiting.
    QCOMPARE(fSink.Errors.size(), 1);
    QVERIFY(fSink.Errors[0].startsWith(QStringLiteral("Could not start ")));
}

void TestMainForm::encodingChangeIsSavedAndReported() {
    // Made before the change, so that there is a mapper to receive it; the comparison below fixes
    // its starting value.
    TdmGlobal dataModule;
    QCOMPARE(dataModule.SqliteMapper()->Encoding(), emUnicode);
    fWindow = MakeWindow();
    QCOMPARE(fWindow->EncodingBox()->currentIndex(), 0);
    // Setting the index in code emits the same change signal as a choice by hand, so the window's
    // handler runs here.
    fWindow->EncodingBox()->setCurrentIndex(1);
    QCOMPARE(Options().Encoding(), emAnsi);
    QCOMPARE(dataModule.SqliteMapper()->Encoding(), emAnsi);
    // Read while the window is still open, which shows that the encoding is saved at once and not
    // just when the window is destroyed.
    TConfiguration stored;
    stored.LoadFromFile(TConfiguration::GetConfigFile());
    QCOMPARE(stored.GeneralOptions()->Encoding(), emAnsi);
    QCOMPARE(fSink.Infos,
             QStringList{QStringLiteral(
                 "You'd better close and reopen all the forms to take the encoding into effect!")});
}

void TestMainForm::optionChangesAreBroadcast() {
    TdmGlobal dataModule;
    fWindow = MakeWindow();
    // Two listeners, so that a broadcast that stops after the first window is noticed.
    auto* first = new TOptionsListener;
    fWindow->MdiArea()->addSubWindow(first)->show();
    auto* second = new TOptionsListener;
    fWindow->MdiArea()->addSubWindow(second)->show();
    int moduleRefreshed = 0;
    // The lambda runs in the middle of the broadcast. If the data module were served first, the
    // second listener's list would still be empty at this point.
    connect(&dataModule, &TdmGlobal::ConfigRefreshed, this, [&] {
        // The data module comes after the windows.
        QCOMPARE(second->changes.size(), 1);
        ++moduleRefreshed;
    });
    fWindow->BroadcastConfigChange(cctAll);
    QCOMPARE(first->changes, QList<TConfigurationChangeType>{cctAll});
    QCOMPARE(second->changes, QList<TConfigurationChangeType>{cctAll});
    // The order check sits in the lambda and would be skipped without notice if the signal did not
    // come; the count shows that it ran once.
    QCOMPARE(moduleRefreshed, 1);
}

void TestMainForm::fileTypesAreRegisteredAndRemoved() {
    fWindow = MakeWindow(false);
    // Below the XDG_DATA_HOME that initTestCase sets, where the desktop's shared MIME database
    // expects packages of a single user.
    const QString packages = fHome.path() + QStringLiteral("/data/mime/packages");
    // Reads the folder again on each call and joins the contents of its files, so the checks do
    // not depend on how the files are named or how the types are spread over them.
    const auto globs = [&packages] {
        QString all;
        for (const QFileInfo& info : QDir(packages).entryInfoList(QDir::Files)) {
            QFile file(info.filePath());
            if (file.open(QIODevice::ReadOnly)) all += QString::fromUtf8(file.readAll());
        }
        return all;
    };
    fWindow->RegisterFileTypes({QStringLiteral("db3"), QStringLiteral("sqlite")});
    QVERIFY(globs().contains(QStringLiteral("*.db3")));
    QVERIFY(globs().contains(QStringLiteral("*.sqlite")));
    QVERIFY(globs().contains(QStringLiteral("SQLite3 Database")));
    QVERIFY(QFileInfo::exists(fHome.path() + QStringLiteral("/data/applications")));
    // Takes away one of the two types; the other must survive, so removing cannot simply delete
    // everything that was registered.
    fWindow->UnregisterFileTypes({QStringLiteral("db3")});
    QVERIFY(!globs().contains(QStringLiteral("*.db3")));
    QVERIFY(globs().contains(QStringLiteral("*.sqlite")));
}

void TestMainForm::firstShowOffersTheCommandLineFile() {
    const QString file = fHome.path() + QStringLiteral("/shop.db3");
    // The temporary QFile closes when the statement ends and leaves an empty file, which is enough
    // because the explorer here only records the path.
    QFile(file).open(QIODevice::WriteOnly);
    fWindow = MakeWindow(false);
    // Has to come before show(), since the first show is what hands the file over.
    fWindow->SetInitDbFile(file);
    fWindow->show();
    // The alias is the file name without folder and extension, "shop" for "shop.db3". The request
    // may arrive after show() has returned, hence the repeated check.
    QTRY_COMPARE(fExplorer->calls, QStringList{QStringLiteral("RegisterDb(%1,shop)").arg(file)});
    // Only on the first show.
    fWindow->hide();
    fWindow->show();
    // Something that must not happen cannot be waited for, so the event loop gets a short time in
    // which a second request would turn up.
    QTest::qWait(50);
    QCOMPARE(fExplorer->calls.size(), 1);
}

void TestMainForm::explorerDockAndViewCommand() {
    // Fixed bounds keep the window from starting maximized and make it wide enough for the dock to
    // get its intended width.
    Options().SetFormLeft(10);
    Options().SetFormTop(10);
    Options().SetFormWidth(1000);
    Options().SetFormHeight(700);
    fWindow = MakeWindow();
    QDockWidget* dock = fWindow->ExplorerDock();
    QCOMPARE(fWindow->dockWidgetArea(dock), Qt::LeftDockWidgetArea);
    QVERIFY(dock->widget() == fExplorer);
    // The global pointer has the type of the interface, so the explorer is converted to it before
    // the addresses are compared.
    QCOMPARE(ExplorerForm(), static_cast<IExplorerForm*>(fExplorer));
    QCOMPARE(dock->windowTitle(), QStringLiteral("DB Explorer"));
    QTRY_COMPARE(dock->width(), TSqliteForm::kExplorerWidth);
    QVERIFY(fExplorer->isVisible());

    // The same command hides and shows in turn. The check mark is read after UpdateActions, since
    // that is what derives it from the visible state.
    Act("actViewExplorer")->trigger();
    QVERIFY(!fExplorer->isVisible());
    fWindow->UpdateActions();
    QVERIFY(!Act("actViewExplorer")->isChecked());
    Act("actViewExplorer")->trigger();
    QVERIFY(fExplorer->isVisible());
    fWindow->UpdateActions();
    QVERIFY(Act("actViewExplorer")->isChecked());
    fWindow.reset();
    // The global pointer must be null once the window is gone, otherwise other code would go on
    // using a destroyed explorer.
    QVERIFY(!ExplorerForm());
}

void TestMainForm::windowCommands() {
    fWindow = MakeWindow();
    QMdiArea* area = fWindow->MdiArea();
    QStringList closed;
    for (int i = 0; i < 3; ++i) {
        auto* child = new QWidget;
        child->setWindowTitle(QStringLiteral("Child %1").arg(i));
        QMdiSubWindow* sub = area->addSubWindow(child);
        // Closing then deletes the child window, so the destroyed signal can be used to record
        // that it was closed. The number is captured by value, the list by reference.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        connect(sub, &QObject::destroyed, this, [&closed, i] { closed << QString::number(i); });
        sub->show();
    }
    fWindow->UpdateActions();
    for (const QString& name : kWindowCommands)
        QVERIFY2(Act(name)->isEnabled(), qPrintable(name));

    Act("actTileVert")->trigger();
    const QList<QMdiSubWindow*> subs = area->subWindowList(QMdiArea::StackingOrder);
    // Sets drop repeated values: three different left edges with a common top of 0 mean three
    // columns side by side. The horizontal case below exchanges the two edges.
    QSet<int> lefts;
    for (QMdiSubWindow* sub : subs) {
        QCOMPARE(sub->geometry().top(), 0);
        lefts << sub->geometry().left();
    }
    QCOMPARE(lefts.size(), 3);
    Act("actTileHorz")->trigger();
    QSet<int> tops;
    for (QMdiSubWindow* sub : subs) {
        QCOMPARE(sub->geometry().left(), 0);
        tops << sub->geometry().top();
    }
    QCOMPARE(tops.size(), 3);

    // The Window menu lists the children after its commands.
    QMenu* windowMenu = fWindow->findChild<QMenu*>(QStringLiteral("mnuWindow"));
    // The list of children is brought up to date when the menu is about to open; emitting the
    // signal does this without showing the menu.
    emit windowMenu->aboutToShow();
    // The numbers in the menu start at 1 and the titles here at 0, so the last of the three
    // children appears as "&3 Child 2".
    QCOMPARE(windowMenu->actions().last()->text(), QStringLiteral("&3 Child 2"));

    Act("actCloseAll")->trigger();
    // The children go in the reverse order of their creation. Deletion on close is put off to the
    // event loop, which is why the comparison is repeated.
    QTRY_COMPARE(closed, (QStringList{"2", "1", "0"}));
    fWindow->UpdateActions();
    QVERIFY(!Act("actCloseAll")->isEnabled());
}

void TestMainForm::toolBarShowsItsOwnIcons() {
    // No icon theme is consulted: every button shows the program's own
    // picture, and no two buttons look the same.
    QIcon::setThemeName(QStringLiteral("no-such-theme"));
    fWindow = MakeWindow();
    auto* bar = fWindow->findChild<QToolBar*>(QStringLiteral("tlbSql"));
    QList<QImage> images;
    for (QAction* action : bar->actions()) {
        // The embedded widgets have no object name and no picture, and are passed over together
        // with the separators.
        if (action->isSeparator() || action->objectName().isEmpty()) continue;
        const QIcon icon = action->icon();
        // An icon taken from a theme carries its theme name, so an empty name shows that the
        // picture does not come from there.
        QVERIFY2(icon.name().isEmpty(), qPrintable(action->objectName()));
        // 24 pixels, and 48 on a screen of twice the density.
        for (qreal ratio : {1.0, 2.0}) {
            // The size is given in logical pixels: a ratio of 2.0 must yield an image of 48 by 48,
            // not one of 24 by 24 to be enlarged later.
            const QImage image = icon.pixmap(QSize(24, 24), ratio).toImage();
            QVERIFY2(!image.isNull(), qPrintable(action->objectName()));
            QCOMPARE(image.size(), QSize(24, 24) * ratio);
        }
        const QImage image = icon.pixmap(QSize(24, 24)).toImage();
        // Images are compared by their pixels, so two actions that use the same picture under
        // different names are found as well.
        QVERIFY2(!images.contains(image), qPrintable(action->objectName()));
        images << image;
    }
    // Without the count, buttons that the loop passed over for lack of a name would go unnoticed.
    QCOMPARE(images.size(), 15);
}

void TestMainForm::webPagesSayWhenNoBrowserStarts() {
    fWindow = MakeWindow();
    TUrlRecorder browser;
    // Redirects https addresses for the whole process, so no browser starts; the slot is named by
    // a string and looked up when an address is opened.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "Open");
    Act("actHome")->trigger();
    Act("actBug")->trigger();
    QCOMPARE(browser.urls.size(), 2);
    // Both commands could open a page and still share one address by mistake; the test compares
    // them without fixing the addresses themselves.
    QVERIFY(browser.urls[0] != browser.urls[1]);
    QVERIFY(fSink.Errors.isEmpty());

    // A handler that cannot take the address fails as a missing browser does.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "NoSuchSlot");
    for (const char* name : {"actHome", "actBug"}) {
        // Emptied for each command, so the count of 1 belongs to the one just triggered.
        fSink.Errors.clear();
        Act(name)->trigger();
        QCOMPARE(fSink.Errors.size(), 1);
        QVERIFY2(fSink.Errors[0].startsWith(QStringLiteral("No program could be started to open https://")),
                 qPrintable(fSink.Errors[0]));
    }
    // The handler is a local object, so it has to be taken out before the function ends; otherwise
    // later https addresses would go on being sent through this handler entry.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

void TestMainForm::exportedFilesOpenThroughTheDesktop() {
    fWindow = MakeWindow();
    // The file is not created: the opener turns the path into a file address and hands it over,
    // and the recorder does not look at the disk.
    const QString path = fHome.filePath(QStringLiteral("rows.csv"));
    TUrlRecorder desktop;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "Open");
    // The first pair of parentheses fetches the opener, the second calls it. It is asked for after
    // the window has been made, and its result tells the caller whether a program took the file.
    QVERIFY(TFormExport::DocumentOpener()(path));
    QCOMPARE(desktop.urls, QStringList{QUrl::fromLocalFile(path).toString()});
    QVERIFY(fSink.Errors.isEmpty());

    // No program takes the file: the wizard's Finish says so.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "NoSuchSlot");
    // A failure shows twice: as false for the caller and as one message for the user. The message
    // must contain the plain path and not the file address.
    QVERIFY(!TFormExport::DocumentOpener()(path));
    QCOMPARE(fSink.Errors.size(), 1);
    QVERIFY2(fSink.Errors[0].startsWith(QStringLiteral("No program could be started to open ") + path),
             qPrintable(fSink.Errors[0]));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

QTEST_MAIN(TestMainForm)
#include "test_mainform.moc"
