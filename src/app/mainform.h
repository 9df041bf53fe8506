// The main window: the multiple-document frame with the menus, the tool bar
// with the data-encoding box, the database explorer docked at its left edge
// and every child window. It forwards the database commands to the explorer,
// routes the edit commands to the active editor frame, keeps the user-tools
// menu, switches the interface language and stores its bounds.
#pragma once

#include "lib/configuration.h"
#include "ui/editorutils.h"
#include "ui/explorerform.h"
#include "ui/translate.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <vector>

class QActionGroup;
class QComboBox;
class QDockWidget;
class QMdiArea;
class QMenu;
class QTimer;
class TOptionsForm;

class TSqliteForm : public QMainWindow, public IMultiLang {
    Q_OBJECT
public:
    // Makes the docked explorer window; the window is parented by the caller.
    using TExplorerFactory = std::function<IExplorerForm*()>;
    // Replaces the explorer that new main windows create (null: the default).
    static void SetExplorerFactory(TExplorerFactory factory);

    // Width of the left dock panel that the explorer is docked into.
    static constexpr int kExplorerWidth = 240;
    // Interval of the step that sets the commands' enabled states.
    static constexpr int kUpdateInterval = 200;

    explicit TSqliteForm(QWidget* parent = nullptr);
    ~TSqliteForm() override;

    // A database file to offer for registration when the window is first shown.
    QString InitDbFile() const { return fInitDbFile; }
    void SetInitDbFile(const QString& file) { fInitDbFile = file; }

    // False when the creation stopped early (Syntaxer missing): the window was
    // neither translated nor given its stored bounds, and does not store them.
    bool CreateCompleted() const { return fCreateCompleted; }

    void Retranslate() override;
    // Re-translates every open form and refreshes the menu captions.
    void RetranslateForms();
    // RefreshConfig on every open form that implements IConfiguration.
    void BroadcastConfigChange(TConfigurationChangeType changeType);
    // The editor frame around the focused code editor or data grid, or null.
    IEditor* GetActiveEditor() const;
    bool QueryEditorStatus(TEditOperation operation) const;
    // Rebuilds the user-tools items after the anchor of the Tools menu.
    void BuildToolsMenu();
    void RegisterFileTypes(const QStringList& extensions);
    void UnregisterFileTypes(const QStringList& extensions);
    // Runs the options dialog on a node of its settings tree (0: none
    // chosen) and, after OK, applies and saves its values.
    void ShowOptions(int page);
    // Starts the update program beside the program, when it is there.
    void LiveUpdate();
    static QString UpdaterFile();

    // The enabled and checked state of every command, as the timer sets it.
    void UpdateActions();
    // A command or menu item by its name ("actOpenDb", "miOpenDb"), or null.
    QAction* FindAction(const QString& name) const;
    QMenu* ToolsMenu() const { return fToolsMenu; }
    QMdiArea* MdiArea() const { return fMdiArea; }
    QDockWidget* ExplorerDock() const { return fExplorerDock; }
    QComboBox* EncodingBox() const { return cbbEncoding; }
    IExplorerForm* Explorer() const;

    // The language codes of the three language commands, by their tag.
    static QString LanguageOfTag(int tag);

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct TCommand {
        QAction* action;
        std::function<bool()> enabled;
    };

    void FormCreate();
    void FormShow();
    void FormDestroy();
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateExplorer();
    void DockExplorer();
    void ApplyLanguage();
    void RestoreBounds();
    void RefreshMenuCaptions();
    void RebuildWindowList();
    bool ExplorerVisible() const;
    bool HasChildWindows() const;

    QAction* AddAction(const char* name, const char* caption, const char* category,
                       std::function<void()> execute, std::function<bool()> enabled);
    QAction* AddMenuItem(QMenu* menu, const char* caption, QAction* action);
    void ForwardToExplorer(void (IExplorerForm::*verb)());
    void ForwardToEditor(void (IEditor::*operation)());
    void ExecuteTool(int index);
    void ApplyOptions(const TOptionsForm& form);
    void SwitchLanguage(int tag);
    void EncodingChanged(int index);
    void TileWindows(Qt::Orientation orientation);
    void ArrangeIcons();
    void CloseAllWindows();
    void ShowHelp();

    QString fInitDbFile;
    bool fCreateCompleted = false;
    bool fShown = false;
    int fEncodingGuard = 0; // while set, a change of the encoding box is no user change

    QMdiArea* fMdiArea = nullptr;
    QDockWidget* fExplorerDock = nullptr;
    IExplorerForm* fExplorer = nullptr;
    QPointer<QWidget> fExplorerWidget;
    QComboBox* cbbEncoding = nullptr;
    QMenu* fToolsMenu = nullptr;
    QMenu* fWindowMenu = nullptr;
    QAction* fToolsAnchor = nullptr;
    QAction* fWindowListSeparator = nullptr;
    QObject* actlstTools = nullptr;
    QActionGroup* fLanguageGroup = nullptr;
    QTimer* tmrUpdate = nullptr;
    std::vector<TCommand> fCommands;
    QList<QPair<QAction*, QAction*>> fMenuLinks; // menu item, its command
};
