/*
 * Builds the main window from a table of commands, an MDI area and a docked explorer, and routes
 * each command to the explorer, the focused editor or a tool window. A timer reruns the commands'
 * enabled tests; toolbar buttons are the commands themselves, while menu items are separate
 * actions that mirror them. Menus and toolbar look commands up by object name, so the commands
 * must be created first, and FormCreate needs all three. Settings are read from and written to one
 * shared configuration, which is saved after an options or encoding change and when the window is
 * destroyed.
 */
#include "mainform.h"

#include "aboutform.h"
#include "desktop.h"

#include "components/bksqlite3db.h"
#include "db/dbnoderegistry.h"
#include "db/dmglobal.h"
#include "dba/backupform.h"
#include "dba/detailbrowser.h"
#include "dba/explorerform.h"
#include "dba/exportform.h"
#include "dba/extractform.h"
#include "dba/findform.h"
#include "dba/monitorform.h"
#include "dba/optionsform.h"
#include "dba/queryform.h"
#include "dba/reportform.h"
#include "lib/fileassoc.h"
#include "lib/messages.h"
#include "lib/utils.h"
#include "ui/forms.h"
#include "ui/helppages.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QShowEvent>
#include <QTimer>
#include <QToolBar>

namespace {

constexpr const char* kHomePage = "https://corvale.example.org/";
constexpr const char* kBugPage = "https://corvale.example.org/bugs/";

// A function-local static is constructed on first use, so a factory can be set at any point of the
// start-up. While it is empty, CreateExplorer makes a TExplorerForm.
TSqliteForm::TExplorerFactory& ExplorerFactory() {
    static TSqliteForm::TExplorerFactory factory;
    return factory;
}

// The boundary of every user action: no exception reaches the event loop.
void RunUserAction(const std::function<void()>& action) {
    // The program's own exception type supplies its text through Message; for other standard
    // exceptions what() is read as UTF-8, so text outside ASCII stays readable.
    try {
        action();
    } catch (const Exception& e) {
        MsgError(e.Message());
    } catch (const std::exception& e) {
        MsgError(QString::fromUtf8(e.what()));
    }
}

} // namespace

// Call this before the window is constructed: the factory is read once, while the constructor runs
// FormCreate, and a later change affects only windows made after it.
void TSqliteForm::SetExplorerFactory(TExplorerFactory factory) {
    ExplorerFactory() = std::move(factory);
}

// The tags are the row numbers of the language table in CreateActions: 0 is English, 1 Japanese, 2
// Chinese. A new or moved row there needs the matching case here, because an unknown tag quietly
// becomes English.
QString TSqliteForm::LanguageOfTag(int tag) {
    switch (tag) {
    case 1:
        return QStringLiteral("ja");
    case 2:
        return QStringLiteral("zh");
    default:
        return QStringLiteral("en");
    }
}

TSqliteForm::TSqliteForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("SqliteForm"));
    setWindowTitle(QStringLiteral("Corvale"));
    resize(1024, 720);
    fMdiArea = new QMdiArea(this);
    fMdiArea->setObjectName(QStringLiteral("mdiClient"));
    fMdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    fMdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(fMdiArea);
    // Both are registered before FormCreate runs, so code called while the explorer is being made
    // can already find the main window and its MDI area.
    SetApplicationMainWindow(this);
    SetApplicationMdiArea(fMdiArea);
    // The export wizard opens a written file as the program's other windows
    // do, saying so when no program could open it.
    TFormExport::DocumentOpener() = OpenDocument;
    setDockOptions(QMainWindow::AnimatedDocks);
    // Both left corners go to the left dock area, so an explorer docked there takes the full
    // height instead of giving way to a top or bottom area.
    setCorner(Qt::TopLeftCorner, Qt::LeftDockWidgetArea);
    setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);

    actlstTools = new QObject(this);
    actlstTools->setObjectName(QStringLiteral("actlstTools"));
    actlstTools->setProperty("noTranslate", true); // the tools' titles are the user's own
    // CreateMenus and CreateToolBar use the found actions without a null check, so each name they
    // ask for must have been added here. CreateToolBar also makes cbbEncoding, which FormCreate
    // sets.
    CreateActions();
    CreateMenus();
    CreateToolBar();

    tmrUpdate = new QTimer(this);
    tmrUpdate->setObjectName(QStringLiteral("tmrUpdate"));
    tmrUpdate->setInterval(kUpdateInterval);
    // The enabled tests depend on the focus, on connections and on open windows. No signal for
    // these is connected here, so the states are polled.
    connect(tmrUpdate, &QTimer::timeout, this, &TSqliteForm::UpdateActions);

    // The platform's handling of an exception in a creation handler: the
    // message is shown and the rest of the handler is skipped.
    try {
        FormCreate();
        fCreateCompleted = true;
    } catch (const Exception& e) {
        MsgError(e.Message());
    } catch (const std::exception& e) {
        MsgError(QString::fromUtf8(e.what()));
    }
    // A first pass now, so that commands do not look enabled until the first tick. The window is
    // not shown yet, which makes ExplorerVisible false: the explorer's commands start disabled and
    // come alive on a tick after the show.
    UpdateActions();
    tmrUpdate->start();
}

TSqliteForm::~TSqliteForm() {
    // The timer is stopped first, so that no tick runs the command tests while FormDestroy is at
    // work; a failed save there shows a message.
    tmrUpdate->stop();
    FormDestroy();
    // Each global is cleared only if it still refers to this window's object, so a registration
    // made by another window in the meantime is kept. The explorer's widget, a child of the dock,
    // still exists here; child widgets go after this body.
    if (ExplorerForm() == fExplorer) SetExplorerForm(nullptr);
    if (ApplicationMainWindow() == this) SetApplicationMainWindow(nullptr);
}

// ---------------------------------------------------------------------------
// Creation, first show and destruction

void TSqliteForm::FormCreate() {
    // The order matters: the dock needs the explorer's widget, and ApplyLanguage translates the
    // finished window and then the explorer. An exception in any step skips the rest, leaves
    // fCreateCompleted false and so keeps FormDestroy from overwriting the stored bounds.
    CreateExplorer();
    DockExplorer();
    BuildToolsMenu();
    LoadSyntaxerLibrary();
    ApplyLanguage();
    if (TConfiguration* config = Configuration()) {
        // Setting the index emits currentIndexChanged. Without the guard EncodingChanged would
        // take it for the user's choice, save the configuration and show its advice to reopen the
        // forms at start-up.
        ++fEncodingGuard;
        cbbEncoding->setCurrentIndex(static_cast<int>(config->GeneralOptions()->Encoding()));
        --fEncodingGuard;
    }
    RestoreBounds();
}

void TSqliteForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized window
    // returns; they do not count as the first show. With fShown the start-up file is handled once
    // per window.
    if (!fShown && !event->spontaneous()) {
        fShown = true;
        // After the window is on the screen, so that a dialog opens over it.
        QTimer::singleShot(0, this, [this] { RunUserAction([this] { FormShow(); }); });
    }
}

void TSqliteForm::FormShow() {
    if (fInitDbFile.isEmpty()) return;
    // The user asked for this file: one that is not there is said so, and
    // one that is registered is opened at once.
    const QFileInfo file(fInitDbFile);
    // A directory also fails this test and gets the same message as a missing file.
    if (!file.isFile()) {
        MsgError(Tr("ERROR:Can not find the database file %1!").arg(QDir::toNativeSeparators(fInitDbFile)));
        return;
    }
    IExplorerForm* explorer = Explorer();
    if (!explorer) return;
    // The alias is the file name without its last suffix only: sales.2024.db is registered as
    // sales.2024.
    explorer->RegisterAndOpenDb(fInitDbFile, file.completeBaseName());
}

void TSqliteForm::FormDestroy() {
    TConfiguration* config = Configuration();
    if (!config) return;
    // A window whose creation stopped early never got the stored bounds: it
    // must not write its own over them.
    if (fCreateCompleted) {
        TGeneralOptions* options = config->GeneralOptions();
        // Four zeros stand for a maximized window; RestoreBounds reads them back that way, so the
        // size the window had before it was maximized is not stored.
        if (isMaximized()) {
            options->SetFormWidth(0);
            options->SetFormHeight(0);
            options->SetFormLeft(0);
            options->SetFormTop(0);
        } else {
            // geometry() leaves out the window frame, and setGeometry in RestoreBounds expects the
            // same, so the window does not creep by the frame's size from one run to the next.
            const QRect bounds = geometry();
            options->SetFormWidth(bounds.width());
            options->SetFormHeight(bounds.height());
            options->SetFormLeft(bounds.left());
            options->SetFormTop(bounds.top());
        }
    }
    // This runs inside the destructor, where an escaping exception would terminate the program, so
    // a failed save is shown here instead of being passed on.
    try {
        config->Save();
    } catch (const Exception& e) {
        MsgError(e.Message());
    }
}

void TSqliteForm::CreateExplorer() {
    // The first pair of parentheses fetches the stored factory, the second calls it. The interface
    // pointer and its widget are kept side by side because Explorer and ExplorerVisible go by the
    // widget to tell whether the explorer is still there.
    fExplorer = ExplorerFactory() ? ExplorerFactory()() : new TExplorerForm();
    fExplorerWidget = fExplorer->Form();
    SetExplorerForm(fExplorer);
}

void TSqliteForm::DockExplorer() {
    fExplorerDock = new QDockWidget(this);
    fExplorerDock->setObjectName(QStringLiteral("jdsDock"));
    fExplorerDock->setProperty("noTranslate", true); // its title is the explorer's own
    fExplorerDock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    // The dock takes ownership of the explorer's widget, so the explorer is destroyed along with
    // the main window.
    fExplorerDock->setWidget(fExplorerWidget);
    // The signal connected below reports only later changes, so the present title has to be copied
    // once by hand.
    fExplorerDock->setWindowTitle(fExplorerWidget->windowTitle());
    connect(fExplorerWidget, &QWidget::windowTitleChanged, fExplorerDock, &QWidget::setWindowTitle);
    addDockWidget(Qt::LeftDockWidgetArea, fExplorerDock);
    resizeDocks({fExplorerDock}, {kExplorerWidth}, Qt::Horizontal);
    fExplorerDock->show();
    fExplorerWidget->setFocus();
}

void TSqliteForm::ApplyLanguage() {
    TConfiguration* config = Configuration();
    const QString language = config ? config->GeneralOptions()->Language() : QString();
    // English is the fallback mark in the menu. A stored "fr", for example, leaves English checked
    // while UseLanguage below still receives "fr".
    QAction* checked = FindAction(QStringLiteral("actEnglish"));
    if (language == QLatin1String("zh"))
        checked = FindAction(QStringLiteral("actSimChinese"));
    else if (language == QLatin1String("ja"))
        checked = FindAction(QStringLiteral("actJapanese"));
    // setChecked does not emit triggered, so marking the language here does not run SwitchLanguage
    // and leaves the stored setting alone.
    checked->setChecked(true);
    // The stored value itself, also one the menu does not offer.
    UseLanguage(language.isEmpty() ? QStringLiteral("en") : language);
    TranslateComponent(this);
    // The explorer was made before the switch, in the language the program
    // started with.
    if (auto* explorer = dynamic_cast<IMultiLang*>(fExplorerWidget.data())) explorer->Retranslate();
}

void TSqliteForm::RestoreBounds() {
    TConfiguration* config = Configuration();
    if (!config) return;
    // Only four zeros together mean maximized. A window stored at left 0 and top 0 with a width of
    // 1024 still gets its own bounds back, because its width is not 0.
    const TGeneralOptions& o = *config->GeneralOptions();
    if (o.FormWidth() != 0 || o.FormHeight() != 0 || o.FormLeft() != 0 || o.FormTop() != 0)
        setGeometry(o.FormLeft(), o.FormTop(), o.FormWidth(), o.FormHeight());
    else
        setWindowState(windowState() | Qt::WindowMaximized);
}

// Callers must go through this method and test the result: once the widget is gone it returns
// null, although fExplorer itself keeps its old value.
IExplorerForm* TSqliteForm::Explorer() const {
    return fExplorerWidget ? fExplorer : nullptr;
}

bool TSqliteForm::ExplorerVisible() const {
    // isVisible is also false when a parent is hidden, so closing the dock is enough to turn the
    // explorer's commands off.
    return fExplorerWidget && fExplorerWidget->isVisible();
}

bool TSqliteForm::HasChildWindows() const {
    return !fMdiArea->subWindowList().isEmpty();
}

// ---------------------------------------------------------------------------
// Commands

QAction* TSqliteForm::AddAction(const char* name, const char* caption, const char* category,
                                std::function<void()> execute, std::function<bool()> enabled) {
    auto* action = new QAction(QString::fromUtf8(caption), this);
    action->setObjectName(QString::fromLatin1(name));
    action->setProperty("category", QString::fromLatin1(category));
    // Each handler is wrapped in RunUserAction, so commands may simply throw to report a failure.
    // A null handler, as actLanguages has, leaves the action without any effect of its own.
    if (execute) connect(action, &QAction::triggered, this, [execute] { RunUserAction(execute); });
    // The test is stored next to the action for UpdateActions. A command added with an empty test
    // would keep whatever enabled state it was given.
    fCommands.push_back({action, std::move(enabled)});
    return action;
}

QAction* TSqliteForm::FindAction(const QString& name) const {
    // The search covers the whole object tree, so command names must be unique in the window. Menu
    // items get the prefix "mi" and user tools the names actTool0, actTool1 and so on, which keeps
    // them apart from the commands. An unknown name gives null.
    return findChild<QAction*>(name);
}

void TSqliteForm::ForwardToExplorer(void (IExplorerForm::*verb)()) {
    if (IExplorerForm* explorer = Explorer()) (explorer->*verb)();
}

void TSqliteForm::ForwardToEditor(void (IEditor::*operation)()) {
    // The editor is looked up again when the command runs, because the focus may have moved since
    // the last tick enabled it. Without an editor the command does nothing.
    if (IEditor* editor = GetActiveEditor()) (editor->*operation)();
}

void TSqliteForm::CreateActions() {
    using E = IExplorerForm;
    const auto always = [] { return true; };
    // Builds an enabled test from one of the explorer's Can methods. The explorer is fetched on
    // every call of the test, not captured, so the test turns false when its widget goes. Register
    // and the two create commands have no Can method and use explorerShown.
    const auto explorerVerb = [this](bool (E::*can)()) {
        return [this, can] {
            IExplorerForm* explorer = Explorer();
            return explorer && ExplorerVisible() && (explorer->*can)();
        };
    };
    const auto editorOp = [this](TEditOperation op) { return [this, op] { return QueryEditorStatus(op); }; };
    const auto hasChildren = [this] { return HasChildWindows(); };
    const auto explorerShown = [this] { return Explorer() && ExplorerVisible(); };

    // Database
    AddAction(
        "actRegisterDb", "Register Database", "Database", [this] { ForwardToExplorer(&E::RegisterDb); },
        explorerShown);
    AddAction(
        "actOpenDb", "Open Database", "Database", [this] { ForwardToExplorer(&E::OpenDb); },
        explorerVerb(&E::CanOpenDb));
    AddAction(
        "actCloseDb", "Close Database", "Database", [this] { ForwardToExplorer(&E::CloseDb); },
        explorerVerb(&E::CanCloseDb));
    AddAction(
        "actEditDb", "Database Information", "Database", [this] { ForwardToExplorer(&E::EditDb); },
        explorerVerb(&E::CanEditDb));
    AddAction(
        "actCreateDb", "Create Database", "Database", [this] { ForwardToExplorer(&E::CreateDb); },
        explorerShown);
    AddAction(
        "actCreateMemDb", "Create Memory Database", "Database",
        [this] { ForwardToExplorer(&E::CreateMemDb); }, explorerShown);
    AddAction(
        "actDropDb", "Drop Database", "Database", [this] { ForwardToExplorer(&E::DropDb); },
        explorerVerb(&E::CanDropDb));
    AddAction(
        "actUnregisterDb", "Unregister Database", "Database", [this] { ForwardToExplorer(&E::UnRegisterDb); },
        explorerVerb(&E::CanUnregisterDb));
    AddAction(
        "actImportDb", "Import Database", "Database", [this] { ForwardToExplorer(&E::ImportDb); },
        explorerVerb(&E::CanImportDb));
    AddAction(
        "actExit", "Exit", "Database", [this] { close(); }, always);

    // Edit, Search, Print
    struct TEditCommand {
        const char* name;
        const char* caption;
        const char* category;
        void (IEditor::*run)();
        TEditOperation op;
    };
    // Each row ties a command to the editor method it runs and to the operation its enabled test
    // asks about. The two must belong together, or a command would be enabled by the state of
    // another.
    const TEditCommand editCommands[] = {
        {"actUndo", TrNoop("Undo"), "Edit", &IEditor::Undo, eoUndo},
        {"actRedo", TrNoop("Redo"), "Edit", &IEditor::Redo, eoRedo},
        {"actCut", TrNoop("Cut"), "Edit", &IEditor::Cut, eoCut},
        {"actCopy", TrNoop("Copy"), "Edit", &IEditor::Copy, eoCopy},
        {"actPaste", TrNoop("Paste"), "Edit", &IEditor::Paste, eoPaste},
        {"actDelete", TrNoop("Delete"), "Edit", &IEditor::Delete, eoDelete},
        {"actSelectAll", TrNoop("SelectAll"), "Edit", &IEditor::SelectAll, eoSelectAll},
        {"actComment", TrNoop("Comment"), "Edit", &IEditor::Comment, eoComment},
        {"actUncomment", TrNoop("Uncomment"), "Edit", &IEditor::Uncomment, eoUncomment},
        {"actFind", TrNoop("Find"), "Search", &IEditor::Find, eoFind},
        {"actReplace", TrNoop("Replace"), "Search", &IEditor::Replace, eoReplace},
        {"actFindNext", TrNoop("Find Next"), "Search", &IEditor::FindNext, eoFindNext},
        {"actFindPrev", TrNoop("Find Previous"), "Search", &IEditor::FindPrev, eoFindPrev},
        {"actGotoLine", TrNoop("Go to Line Number..."), "Search", &IEditor::GotoLine, eoGotoLine},
        {"actPrint", TrNoop("Print"), "Print", &IEditor::Print, eoPrint},
    };
    for (const TEditCommand& c : editCommands) {
        // The table is local to this method while the handlers live as long as the window, so the
        // method pointer is copied out of the row and captured by value.
        auto run = c.run;
        AddAction(
            c.name, c.caption, c.category, [this, run] { ForwardToEditor(run); }, editorOp(c.op));
    }
    AddAction(
        "actFindDb", "Find in Database...", "Search", [] { ShowFindDbForm(); }, AnyDatabaseConnected);

    // View
    QAction* viewExplorer = AddAction(
        "actViewExplorer", "DB Explorer", "View",
        [this] {
            // Closing a dock widget only hides it, so the same dock can be shown again. raise()
            // brings it forward when it shares its place with another dock as a tab.
            if (ExplorerVisible())
                fExplorerDock->close();
            else if (fExplorerDock) {
                fExplorerDock->show();
                fExplorerDock->raise();
            }
        },
        always);
    // The check mark follows UpdateActions, which reads the real visibility; closing the dock with
    // its own button therefore clears the mark at the next tick.
    viewExplorer->setCheckable(true);

    // Tools
    AddAction(
        "actSqlEditor", "SQL Editor", "Tools",
        [this] {
            // The form is opened first and then given the explorer's current database, but only if
            // that one is connected. The command is enabled by any connected database, so the
            // current one may be closed or absent.
            TQueryForm* form = ShowFormModeless<TQueryForm>();
            IExplorerForm* explorer = Explorer();
            TBkSqlite3DB* db = explorer ? explorer->CurrentDatabase() : nullptr;
            if (db && db->Connected()) form->SetDatabase(db);
        },
        AnyDatabaseConnected);
    AddAction(
        "actBrowser", "Master Detail Browser", "Tools", [] { TFormDetailBrowser::ShowMasterDetailBrowser(); },
        AnyDatabaseConnected);
    AddAction(
        "actMonitor", "SQL Monitor", "Tools", [] { ShowOrActivateForm<TMonitorForm>(); }, always);
    AddAction(
        "actDBReport", "Database Schema Report", "Tools",
        [] {
            // The opener is set on each run, before the report is shown; the wrapper drops the
            // success flag, since OpenDocument has already told the user about a failure.
            TFormReport::SetDocumentOpener([](const QString& fileName) { OpenDocument(fileName); });
            TFormReport::ShowSchemaReport();
        },
        AnyDatabaseConnected);
    AddAction(
        "actExtract", "Extract Database Schema and Data", "Tools",
        [this] {
            if (IExplorerForm* explorer = Explorer())
                TFormExtract::ShowExtractWizard(explorer->CurrentDatabase());
        },
        AnyDatabaseConnected);
    AddAction(
        "actBackup", "Backup Database", "Tools", [] { ShowBackupWizard(nullptr); }, AnyDatabaseConnected);
    AddAction(
        "actRestore", "Restore Database", "Tools", [] { ShowRestoreWizard(nullptr); }, AnyDatabaseConnected);
    AddAction(
        "actCustomTool", "Configure User Tools", "Tools", [this] { ShowOptions(TOptionsForm::onTools); },
        always);

    // Options
    AddAction(
        "actOptions", "Options", "Options", [this] { ShowOptions(0); }, always);
    AddAction("actLanguages", "Languages", "Options", nullptr, always);
    // The exclusive group keeps one language checked at a time, so choosing one clears the mark of
    // the previous one without further code.
    fLanguageGroup = new QActionGroup(this);
    fLanguageGroup->setExclusive(true);
    const char* languages[][2] = {{"actEnglish", TrNoop("English")},
                                  {"actJapanese", TrNoop("Japanese(日本語)")},
                                  {"actSimChinese", TrNoop("Simple Chinese(中文)")}};
    // The row number is captured as the tag that LanguageOfTag translates into a language code,
    // which fixes the order of the table.
    for (int tag = 0; tag < 3; ++tag) {
        QAction* action = AddAction(
            languages[tag][0], languages[tag][1], "Options", [this, tag] { SwitchLanguage(tag); }, always);
        action->setCheckable(true);
        action->setProperty("Tag", tag);
        fLanguageGroup->addAction(action);
    }

    // Window
    AddAction(
        "actCascade", "&Cascade", "Window", [this] { fMdiArea->cascadeSubWindows(); }, hasChildren);
    AddAction(
        "actTileHorz", "Tile &Horizontally", "Window", [this] { TileWindows(Qt::Horizontal); }, hasChildren);
    AddAction(
        "actTileVert", "&Tile Vertically", "Window", [this] { TileWindows(Qt::Vertical); }, hasChildren);
    AddAction(
        "actMinimize", "&Minimize All", "Window",
        [this] {
            for (QMdiSubWindow* sub : fMdiArea->subWindowList())
                sub->showMinimized();
        },
        hasChildren);
    AddAction(
        "actArrange", "&Arrange Icons", "Window", [this] { ArrangeIcons(); }, hasChildren);
    AddAction(
        "actCloseAll", "Close All", "Window", [this] { CloseAllWindows(); }, hasChildren);

    // Help
    AddAction(
        "actHelp", "Help", "Help", [this] { ShowHelp(); }, always);
    AddAction(
        "actHome", "Homepage", "Help", [] { OpenDocument(QString::fromLatin1(kHomePage)); }, always);
    AddAction(
        "actBug", "Bug Report", "Help", [] { OpenDocument(QString::fromLatin1(kBugPage)); }, always);
    // The test looks at the file on each tick, so the command becomes available or unavailable
    // while the program runs as the updater appears or goes.
    AddAction(
        "actUpdate", "LiveUpdate", "Help", [this] { LiveUpdate(); },
        [] { return QFileInfo(UpdaterFile()).isExecutable(); });
    AddAction(
        "actAbout", "About", "Help",
        [this] {
            TAboutForm about(this);
            about.exec();
        },
        always);
}

QAction* TSqliteForm::AddMenuItem(QMenu* menu, const char* caption, QAction* action) {
    // A menu item has a caption of its own (with its accelerator) and runs
    // its command; it mirrors the command's state.
    auto* item = new QAction(QString::fromUtf8(caption), menu);
    // Dropping the first three letters takes off "act": actUndo gives the item miUndo. Every name
    // passed to AddAction for a menu command must keep that prefix.
    item->setObjectName(QLatin1String("mi") + action->objectName().mid(3));
    // Text and icon are left out on purpose of the mirrored state: the item keeps a caption with
    // an accelerator, and the icons set by CreateToolBar stay on the toolbar.
    const auto sync = [item, action] {
        item->setEnabled(action->isEnabled());
        item->setCheckable(action->isCheckable());
        item->setChecked(action->isChecked());
        item->setVisible(action->isVisible());
        item->setStatusTip(action->statusTip());
    };
    sync();
    // UpdateActions touches only the commands; their changed signal carries each new state over to
    // the menu item.
    connect(action, &QAction::changed, item, sync);
    // Clicking a checkable item flips its own mark before this handler runs. If English is chosen
    // while already checked, the exclusive group keeps the command checked and no changed signal
    // follows, so the item would stay unchecked; the closing sync puts its mark back.
    connect(item, &QAction::triggered, action, [action, sync] {
        action->trigger();
        sync();
    });
    menu->addAction(item);
    fMenuLinks.append(qMakePair(item, action));
    return item;
}

void TSqliteForm::CreateMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("mbMain"));
    const auto a = [this](const char* name) { return FindAction(QString::fromLatin1(name)); };
    const auto menu = [this, bar](const char* name, const char* title) {
        QMenu* m = bar->addMenu(QString::fromUtf8(title));
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };
    const auto item = [this, &a](QMenu* m, const char* caption, const char* action,
                                 QKeySequence shortcut = QKeySequence()) {
        QAction* i = AddMenuItem(m, caption, a(action));
        // The shortcut belongs to the menu item alone. Giving the command the same key as well
        // would make it ambiguous, and Qt would then run neither.
        if (!shortcut.isEmpty()) i->setShortcut(shortcut);
        return i;
    };

    QMenu* db = menu("mnuDatabase", "&Database");
    item(db, "&Register Database", "actRegisterDb");
    item(db, "&Open Database", "actOpenDb");
    db->addSeparator();
    item(db, "&Close Database", "actCloseDb");
    item(db, "&Database Information", "actEditDb");
    db->addSeparator();
    item(db, "Cr&eate Database", "actCreateDb");
    item(db, "Cre&ate Memory Database", "actCreateMemDb");
    item(db, "Dro&p Database", "actDropDb");
    item(db, "&Unregister Database", "actUnregisterDb");
    db->addSeparator();
    item(db, "E&xit", "actExit");

    QMenu* edit = menu("mnuEdit", "&Edit");
    item(edit, "&Undo", "actUndo", QKeySequence(Qt::CTRL | Qt::Key_Z));
    item(edit, "&Redo", "actRedo", QKeySequence(Qt::CTRL | Qt::Key_Y));
    edit->addSeparator();
    item(edit, "&Cut", "actCut", QKeySequence(Qt::CTRL | Qt::Key_X));
    item(edit, "C&opy", "actCopy", QKeySequence(Qt::CTRL | Qt::Key_C));
    item(edit, "&Paste", "actPaste", QKeySequence(Qt::CTRL | Qt::Key_V));
    item(edit, "&Delete", "actDelete");
    item(edit, "&SelectAll", "actSelectAll", QKeySequence(Qt::CTRL | Qt::Key_A));
    edit->addSeparator();
    item(edit, "Co&mment", "actComment");
    item(edit, "U&ncomment", "actUncomment");
    edit->addSeparator();
    item(edit, "Prin&t", "actPrint");

    QMenu* search = menu("mnuSearch", "&Search");
    item(search, "&Find", "actFind", QKeySequence(Qt::CTRL | Qt::Key_F));
    item(search, "&Replace", "actReplace", QKeySequence(Qt::CTRL | Qt::Key_H));
    item(search, "F&ind Next", "actFindNext", QKeySequence(Qt::Key_F3));
    item(search, "Fi&nd Previous", "actFindPrev", QKeySequence(Qt::SHIFT | Qt::Key_F3));
    item(search, "Fin&d in Database...", "actFindDb");
    search->addSeparator();
    item(search, "&Go to Line Number...", "actGotoLine", QKeySequence(Qt::CTRL | Qt::Key_G));

    QMenu* view = menu("mnuView", "&View");
    item(view, "&DB Explorer", "actViewExplorer");

    fToolsMenu = menu("mnuTools", "&Tools");
    item(fToolsMenu, "&SQL Editor", "actSqlEditor");
    item(fToolsMenu, "&Master Detail Browser", "actBrowser");
    item(fToolsMenu, "S&QL Monitor", "actMonitor");
    item(fToolsMenu, "&Database Schema Report", "actDBReport");
    fToolsMenu->addSeparator();
    item(fToolsMenu, "&Extract Database Schema and Data", "actExtract");
    item(fToolsMenu, "&Import Database", "actImportDb");
    item(fToolsMenu, "&Backup Database", "actBackup");
    item(fToolsMenu, "&Restore Database", "actRestore");
    fToolsMenu->addSeparator();
    item(fToolsMenu, "&Configure User Tools", "actCustomTool");
    // This separator must stay the last fixed entry: BuildToolsMenu clears whatever follows it and
    // appends the user's tools there.
    fToolsAnchor = fToolsMenu->addSeparator();
    fToolsAnchor->setObjectName(QStringLiteral("miToolsAnchor"));

    QMenu* options = menu("mnuOptions", "&Options");
    item(options, "&Options", "actOptions");
    QMenu* languages = options->addMenu(QString::fromUtf8(TrNoop("&Languages")));
    languages->setObjectName(QStringLiteral("mnuLanguages"));
    item(languages, "&English", "actEnglish");
    item(languages, "Japanese(日本語)(&J)", "actJapanese");
    item(languages, "Simple Chinese(中文)(&S)", "actSimChinese");

    fWindowMenu = menu("mnuWindow", "&Window");
    item(fWindowMenu, "&Cascade", "actCascade");
    item(fWindowMenu, "Tile &Horizontally", "actTileHorz");
    item(fWindowMenu, "&Tile Vertically", "actTileVert");
    item(fWindowMenu, "&Minimize All", "actMinimize");
    item(fWindowMenu, "&Arrange Icons", "actArrange");
    item(fWindowMenu, "C&lose All", "actCloseAll");
    // Everything behind this separator belongs to the window list and is deleted each time the
    // menu is about to open, so fixed entries must be added above it.
    fWindowListSeparator = fWindowMenu->addSeparator();
    connect(fWindowMenu, &QMenu::aboutToShow, this, &TSqliteForm::RebuildWindowList);

    QMenu* help = menu("mnuHelp", "&Help");
    item(help, "&Help", "actHelp");
    help->addSeparator();
    item(help, "H&omepage", "actHome");
    item(help, "&LiveUpdate", "actUpdate");
    item(help, "&Bug Report", "actBug");
    help->addSeparator();
    item(help, "&About", "actAbout");
}

void TSqliteForm::CreateToolBar() {
    QToolBar* bar = addToolBar(QString::fromUtf8(TrNoop("Tools")));
    bar->setObjectName(QStringLiteral("tlbSql"));
    bar->setMovable(false);
    // The program's own icons (src/app/icons), the same on every desktop; the
    // larger picture serves screens of twice the density.
    const auto button = [this, bar](const char* name, const char* icon) {
        QIcon picture;
        picture.addFile(QStringLiteral(":/icons/%1.png").arg(QLatin1String(icon)));
        picture.addFile(QStringLiteral(":/icons/%1@2x.png").arg(QLatin1String(icon)));
        // The button is the command's own action, so enabled state and clicks need no copying as
        // they do for menu items.
        QAction* action = FindAction(QString::fromLatin1(name));
        action->setIcon(picture);
        bar->addAction(action);
    };
    button("actRegisterDb", "register-database");
    button("actUnregisterDb", "unregister-database");
    button("actOpenDb", "open-database");
    button("actCloseDb", "close-database");
    button("actCreateDb", "create-database");
    button("actCreateMemDb", "create-memory-database");
    bar->addSeparator();
    button("actCut", "cut");
    button("actCopy", "copy");
    button("actPaste", "paste");
    button("actDelete", "delete");
    button("actUndo", "undo");
    button("actRedo", "redo");
    bar->addSeparator();
    auto* label = new QLabel(QString::fromUtf8(TrNoop("Data Encoding:")), bar);
    label->setObjectName(QStringLiteral("lblEncoding"));
    label->setContentsMargins(4, 0, 4, 0);
    bar->addWidget(label);
    cbbEncoding = new QComboBox(bar);
    cbbEncoding->setObjectName(QStringLiteral("cbbEncoding"));
    // The position of an entry is cast to and from TEncodingMap in FormCreate and EncodingChanged,
    // so the order of the entries must match the enumeration's values.
    cbbEncoding->addItems({QStringLiteral("UNICODE"), QStringLiteral("ANSI")});
    // Adding entries selects the first one. The selection is cleared before the signal is
    // connected, so nothing is reported, and the box stays blank if there is no configuration to
    // set it from.
    cbbEncoding->setCurrentIndex(-1);
    connect(cbbEncoding, &QComboBox::currentIndexChanged, this, &TSqliteForm::EncodingChanged);
    bar->addWidget(cbbEncoding);
    bar->addSeparator();
    button("actHelp", "help");
    button("actHome", "homepage");
    bar->addSeparator();
    button("actExit", "exit");
}

void TSqliteForm::UpdateActions() {
    // Setting an unchanged state emits no signal, so a tick on which nothing happened does not
    // disturb the menu items.
    for (const TCommand& command : fCommands)
        if (command.enabled) command.action->setEnabled(command.enabled());
    FindAction(QStringLiteral("actViewExplorer"))->setChecked(ExplorerVisible());
}

// ---------------------------------------------------------------------------
// Edit commands

IEditor* TSqliteForm::GetActiveEditor() const {
    // The code editor and the data grid are scroll areas; the focus may sit
    // in one of them or in a cell editor inside it.
    QWidget* control = QApplication::focusWidget();
    // Climbs from the focused widget to the nearest scroll area. Meeting a top-level window first
    // means that the focus is in some other control, and then there is no active editor.
    while (control && !qobject_cast<QAbstractScrollArea*>(control)) {
        if (control->isWindow()) return nullptr;
        control = control->parentWidget();
    }
    // The MDI area is itself a scroll area. A focused button in a child window climbs up to it,
    // and that must not count as an editor.
    if (!control || control == fMdiArea) return nullptr;
    // The editor interface is looked for in the widgets around the scroll area, starting at its
    // parent. The form itself is still asked before the search stops, so nothing outside that form
    // can answer.
    for (QWidget* frame = control->parentWidget(); frame; frame = frame->parentWidget()) {
        if (auto* editor = dynamic_cast<IEditor*>(frame)) return editor;
        if (IsFormWidget(frame)) break;
    }
    return nullptr;
}

bool TSqliteForm::QueryEditorStatus(TEditOperation operation) const {
    IEditor* editor = GetActiveEditor();
    return editor && editor->QueryStatus(operation);
}

// ---------------------------------------------------------------------------
// User tools

void TSqliteForm::BuildToolsMenu() {
    // The list is copied because deleting an action removes it from the parent's own list, which
    // must not change while it is being walked.
    const QList<QObject*> old = actlstTools->children();
    qDeleteAll(old); // a deleted action leaves every menu
    // This second snapshot is taken after the deletion, so it holds no deleted action. The walk
    // goes from the end down to the anchor; with the anchor at index 11 and two more entries it
    // removes 13 and 12.
    QList<QAction*> items = fToolsMenu->actions();
    for (qsizetype i = items.size() - 1; i > items.indexOf(fToolsAnchor); --i)
        fToolsMenu->removeAction(items[i]);
    TConfiguration* config = Configuration();
    if (!config) return;
    TToolCollection& tools = *config->CustomTools();
    for (int i = 0; i < tools.Count(); ++i) {
        auto* action = new QAction(tools.Items(i)->Title(), actlstTools);
        action->setObjectName(QStringLiteral("actTool%1").arg(i));
        action->setProperty("Tag", i);
        // The action remembers the tool's position, not the tool. The menu must therefore be
        // rebuilt after the tools change, as ApplyOptions does.
        connect(action, &QAction::triggered, this,
                [this, i] { RunUserAction([this, i] { ExecuteTool(i); }); });
        fToolsMenu->addAction(action);
    }
}

// The range is checked again because the list may have become shorter since the menu was built; a
// stale index does nothing. The parameters are split as a command line with quotes respected: -o
// "my file.txt" becomes the two arguments -o and my file.txt.
void TSqliteForm::ExecuteTool(int index) {
    TConfiguration* config = Configuration();
    if (!config || index < 0 || index >= config->CustomTools()->Count()) return;
    const TToolItem& tool = *config->CustomTools()->Items(index);
    // The program is started directly with its arguments; no shell sees them.
    const QStringList arguments = QProcess::splitCommand(tool.Parameters());
    // startDetached tells only whether the program could be launched; what it does afterwards is
    // not followed. The exception is shown by the RunUserAction around the menu handler.
    if (!QProcess::startDetached(tool.FileName(), arguments, tool.WorkingDir()))
        throw Exception(Tr("Could not start %1").arg(tool.FileName()));
}

// ---------------------------------------------------------------------------
// Options

void TSqliteForm::ShowOptions(int page) {
    auto form = std::make_unique<TOptionsForm>(this);
    form->SetDefaultOption(page);
    // Any result but Accepted returns before ApplyOptions, so the settings copied there keep their
    // values.
    if (form->exec() != QDialog::Accepted) return;
    ApplyOptions(*form);
}

void TSqliteForm::ApplyOptions(const TOptionsForm& form) {
    TConfiguration* config = Configuration();
    if (!config) return;
    TSQLEditorOptions& editor = *config->SQLEditorOptions();
    editor.SetShowLineNumber(form.ShowLineNumber());
    editor.SetSQLHistoryCount(form.SQLHistoryCount());
    editor.SetFontName(form.FontName());
    editor.SetFontSize(form.FontSize());
    editor.SetMaxDataSize(form.MaxDataSize());
    editor.SetBusyTimeOut(form.QueryTimeout());
    TGeneralOptions& general = *config->GeneralOptions();
    general.SetNotRememberForm(!form.RememberForm());
    // The old extensions have to be unregistered before SetLines replaces the list, or those the
    // user removed would no longer be known. Going from db and sqlite to db alone removes both
    // associations and then registers db again.
    UnregisterFileTypes(general.FileAssoc()->Lines());
    general.FileAssoc()->SetLines(form.FileAssociations());
    RegisterFileTypes(general.FileAssoc()->Lines());
    editor.SetSyntaxCheck(form.SyntaxCheck());
    editor.SetKeywordComplete(form.KeywordComplete());
    editor.SetParenthesisMatch(form.ParenthesisMatch());
    editor.SetSchemaComplete(form.SchemaComplete());
    editor.SetKWCase(form.KeywordCase());
    editor.SetIdentCase(form.IdentifierCase());
    editor.SetCommaNewline(form.CommaNewline());
    editor.SetCommaNewlineAmount(form.CommaAmount());
    // Connections that are already open get the new timeout too, not only those opened later.
    SetAllBusyTimeouts(editor.BusyTimeOut());
    TDataTypeOptions& dates = *config->DataTypeOptions();
    dates.SetTimeAMString(form.TimeAM());
    dates.SetTimePMString(form.TimePM());
    dates.SetShortDateFormat(form.DateFormat());
    dates.SetShortTimeFormat(form.TimeFormat());
    dates.SetTimeSeparator(form.TimeSeparator());
    dates.SetDateSeparator(form.DateSeparator());
    dates.SetTwoDigitYearCenturyWindow(static_cast<ushort>(form.TwoCentuaryDigit()));
    // In standard mode the output formats are not touched, so they are still there when the user
    // returns to the other mode.
    if (form.StandardDateMode()) {
        dates.SetDateFormat(sdfStandard);
    } else {
        dates.SetDateFormat(sdfSQLite);
        dates.SetOutputFormat(form.OutputFormat());
        dates.SetOutputDateFormat(form.OutputDateFormat());
        dates.SetOutputTimeFormat(form.OutputTimeFormat());
    }
    AssignFontData(*general.GridFont(), form.GridFont());
    // Each file is replaced atomically; one that cannot be written keeps its
    // old content, the failure is shown, and the new options still take effect.
    RunUserAction([config] { config->Save(); });
    // Saving the highlighter has a boundary of its own, so a failure to save the configuration
    // does not keep it from being tried, and each failure gets its own message.
    RunUserAction([] {
        if (TdmGlobal* dm = dmGlobal()) dm->SaveHighlighter();
    });
    // The broadcast comes after every setting has been stored, because the listeners are told only
    // the kind of change and have to find the new values in the configuration.
    BroadcastConfigChange(cctAll);
    BuildToolsMenu();
    if (TdmGlobal* dm = dmGlobal()) dm->RefreshMappings();
}

// All extensions share one file type, whose command is the program file now running. An empty list
// registers nothing.
void TSqliteForm::RegisterFileTypes(const QStringList& extensions) {
    for (const QString& extension : extensions)
        RegisterFileAssociation(extension, QStringLiteral("SQLiteDatabase"),
                                QStringLiteral("SQLite3 Database"), QCoreApplication::applicationFilePath(),
                                QStringLiteral("Open"));
}

void TSqliteForm::UnregisterFileTypes(const QStringList& extensions) {
    for (const QString& extension : extensions)
        UnregisterFileAssociation(extension);
}

QString TSqliteForm::UpdaterFile() {
    return QCoreApplication::applicationDirPath() + QLatin1String("/Updater");
}

void TSqliteForm::LiveUpdate() {
    const QString program = UpdaterFile();
    // The file may have gone since the last tick enabled the command; in that case nothing
    // happens. A launch that fails is reported by the exception.
    if (!QFileInfo(program).isExecutable()) return;
    if (!QProcess::startDetached(program, {}, QCoreApplication::applicationDirPath()))
        throw Exception(Tr("Could not start %1").arg(program));
}

void TSqliteForm::ShowHelp() {
    const QString index = HelpIndexFile();
    // A missing page is caught here because OpenDocument would put the failure down to a missing
    // program, while this message names the file that is absent.
    if (!QFileInfo::exists(index)) throw Exception(Tr("The help pages are missing: %1").arg(index));
    OpenDocument(index);
}

// ---------------------------------------------------------------------------
// Language and encoding

void TSqliteForm::SwitchLanguage(int tag) {
    const QString code = LanguageOfTag(tag);
    // The new language has to be in use before RetranslateForms asks the forms to translate
    // themselves. The choice is only noted in the configuration; the file is written by the next
    // save, at the latest in FormDestroy.
    UseLanguage(code);
    if (TConfiguration* config = Configuration()) config->GeneralOptions()->SetLanguage(code);
    RetranslateForms();
}

void TSqliteForm::RetranslateForms() {
    for (QWidget* form : ScreenForms()) {
        if (form->objectName().isEmpty()) continue;
        // A form that implements IMultiLang does its own translation, as this window does to keep
        // its encoding choice; the others get the general treatment.
        if (auto* multiLang = dynamic_cast<IMultiLang*>(form))
            multiLang->Retranslate();
        else
            TranslateComponent(form);
    }
    // This comes last because the menu items take their text from the commands, which have to be
    // translated by then.
    RefreshMenuCaptions();
}

void TSqliteForm::RefreshMenuCaptions() {
    for (const auto& [item, action] : fMenuLinks)
        item->setText(action->text());
}

void TSqliteForm::Retranslate() {
    // The selected entry is noted before the translation and put back after it, so the choice
    // survives whatever happens to the entries in between. The guard keeps the restoring from
    // being taken for a choice of the user.
    const int encoding = cbbEncoding->currentIndex();
    TranslateComponent(this);
    ++fEncodingGuard;
    cbbEncoding->setCurrentIndex(encoding);
    --fEncodingGuard;
}

void TSqliteForm::BroadcastConfigChange(TConfigurationChangeType changeType) {
    // Forms that do not implement IConfiguration are passed over. The global data module is not
    // among the screen's forms, so it is told separately.
    for (QWidget* form : ScreenForms())
        if (auto* listener = dynamic_cast<IConfiguration*>(form)) listener->RefreshConfig(changeType);
    if (TdmGlobal* dm = dmGlobal()) dm->RefreshConfig(changeType);
}

void TSqliteForm::EncodingChanged(int index) {
    // An index of -1 means that the box has been cleared, which is not a choice. The guard is a
    // counter, so code that raises it may be nested.
    if (fEncodingGuard || index < 0) return;
    RunUserAction([index] {
        TConfiguration* config = Configuration();
        if (!config) return;
        const auto encoding = static_cast<TEncodingMap>(index);
        config->GeneralOptions()->SetEncoding(encoding);
        // The save comes before the mapper and the open nodes are updated: if it throws, both keep
        // the encoding they had and the user sees the reason.
        config->Save();
        if (TdmGlobal* dm = dmGlobal()) dm->SqliteMapper()->SetEncoding(encoding);
        RefreshOpenDbNodes();
        MsgInformation(Tr("You'd better close and reopen all the forms to take the encoding into effect!"));
    });
}

// ---------------------------------------------------------------------------
// Child windows

void TSqliteForm::RebuildWindowList() {
    QList<QAction*> items = fWindowMenu->actions();
    // Deleting an action takes it out of the menu. The loop works on a copy of the list and never
    // deletes the separator, so looking up its position stays valid throughout.
    for (qsizetype i = items.size() - 1; i > items.indexOf(fWindowListSeparator); --i)
        delete items[i];
    // Creation order keeps each window's number the same when the user switches between windows;
    // stacking order would renumber them at each activation.
    const QList<QMdiSubWindow*> windows = fMdiArea->subWindowList(QMdiArea::CreationOrder);
    fWindowListSeparator->setVisible(!windows.isEmpty());
    for (int i = 0; i < windows.size(); ++i) {
        QMdiSubWindow* sub = windows[i];
        // The first window's entry reads "&1" and its title, so the digit is its accelerator. The
        // title is inserted last, which leaves a %1 or %2 inside it as it is.
        auto* action = fWindowMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(sub->windowTitle()));
        action->setProperty("noTranslate", true);
        action->setCheckable(true);
        action->setChecked(sub == fMdiArea->activeSubWindow());
        // The window can be closed while its entry still exists, since the list is rebuilt only
        // when the menu opens. The guarded pointer is null by then and the entry does nothing.
        connect(action, &QAction::triggered, this, [this, sub = QPointer<QMdiSubWindow>(sub)] {
            if (sub) fMdiArea->setActiveSubWindow(sub);
        });
    }
}

void TSqliteForm::TileWindows(Qt::Orientation orientation) {
    QList<QMdiSubWindow*> windows;
    // Minimized and hidden windows take no share of the area. If none is left the method returns
    // early, which also keeps the divisions below from dividing by zero.
    for (QMdiSubWindow* sub : fMdiArea->subWindowList(QMdiArea::StackingOrder))
        if (!sub->isMinimized() && sub->isVisible()) windows << sub;
    if (windows.isEmpty()) return;
    const QRect area = fMdiArea->viewport()->rect();
    const int n = static_cast<int>(windows.size());
    for (int i = 0; i < n; ++i) {
        // A maximized window has to return to its normal state first, or it would not take its
        // tile.
        windows[i]->showNormal();
        if (orientation == Qt::Horizontal) {
            // One above the other, each as wide as the area.
            const int h = area.height() / n;
            // Integer division leaves the remainder free at the bottom: an area 605 high with
            // three windows gives tiles of 201 at 0, 201 and 402, and the last 2 pixels stay
            // empty.
            windows[i]->setGeometry(0, i * h, area.width(), h);
        } else {
            // The same along the width: 900 pixels and three windows give columns of 300 starting
            // at 0, 300 and 600.
            const int w = area.width() / n;
            windows[i]->setGeometry(i * w, 0, w, area.height());
        }
    }
}

void TSqliteForm::ArrangeIcons() {
    const QRect area = fMdiArea->viewport()->rect();
    int x = 0;
    // Rows fill from the bottom left. In an area of 500 by 400 bottom() is 399, so icons of 200 by
    // 30 get their top at 399 - 30 + 1 = 370 and touch the lower edge. The third would reach 600,
    // so it starts a new row at x 0 with its top at 340.
    int y = area.bottom();
    for (QMdiSubWindow* sub : fMdiArea->subWindowList(QMdiArea::CreationOrder)) {
        if (!sub->isMinimized()) continue;
        const QSize size = sub->size();
        // The test for x > 0 lets an icon wider than the whole area stay on the row it is on;
        // otherwise it would leave an empty row below it.
        if (x > 0 && x + size.width() > area.width()) {
            x = 0;
            y -= size.height();
        }
        sub->move(x, y - size.height() + 1);
        x += size.width();
    }
}

void TSqliteForm::CloseAllWindows() {
    // The list is a copy, so windows that disappear while closing do not shift the indexes. The
    // newest is closed first, and one that refuses to close does not stop the others.
    const QList<QMdiSubWindow*> windows = fMdiArea->subWindowList(QMdiArea::CreationOrder);
    for (qsizetype i = windows.size() - 1; i >= 0; --i)
        windows[i]->close();
}
