// The dockable "DB Explorer" window: the program-wide tree of registered
// databases and their objects, with a name filter, a filter of object kinds,
// a context menu rebuilt from the focused node's verbs, file drops that
// register a database, and the main window's database commands.
#pragma once

#include "lib/configuration.h"
#include "ui/explorerform.h"
#include "ui/translate.h"

#include <QList>
#include <QUrl>
#include <QWidget>

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QTabWidget;
class TDBNode;
class TExplorerFrame;
class TNodeObject;
class TTreeNode;

class TExplorerForm : public QWidget, public IExplorerForm, public IMultiLang, public IConfiguration {
    Q_OBJECT
public:
    // Builds the tree of the configured databases (none opened) and becomes
    // the program-wide explorer window.
    explicit TExplorerForm(QWidget* parent = nullptr);
    ~TExplorerForm() override;

    QWidget* Form() override { return this; }
    TExplorerFrame* DbExplorer() const { return fFrame; }
    QLineEdit* edtFilter() const { return fFilter; }
    QComboBox* cbbFilter() const { return fKinds; }
    QMenu* pbDatabase() const { return fMenu; }

    void RegisterDb() override;
    void RegisterDb(const QString& fileName, const QString& alias) override;
    void RegisterAndOpenDb(const QString& fileName, const QString& alias) override;
    void CreateDb() override;
    void CreateMemDb() override;
    void OpenDb() override;
    void CloseDb() override;
    void EditDb() override;
    void DropDb() override;
    void UnRegisterDb() override;
    void ImportDb() override;
    bool CanOpenDb() override;
    bool CanCloseDb() override;
    bool CanEditDb() override;
    bool CanDropDb() override;
    bool CanUnregisterDb() override;
    bool CanImportDb() override;
    TBkSqlite3DB* CurrentDatabase() override;

    TNodeObject* GetNodeObject(TTreeNode* node) const;
    TNodeObject* GetCurrNodeObject() const;

    // Rebuilds the context menu from the focused node's verbs.
    void RebuildContextMenu();
    // A drop of these files is accepted: exactly one local file.
    static bool AcceptsFiles(const QList<QUrl>& urls);
    // Offers the first file for registration under its base name.
    void DropFiles(const QList<QUrl>& urls);

    void Retranslate() override;
    void RefreshConfig(TConfigurationChangeType) override {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cbbFilterChange(int index);
    void edtFilterChange(const QString& text);
    void actContextExecute(QAction* action);
    void ShowContextMenu(const QPoint& position);
    bool TreeKeyDown(int key);
    TDBNode* FocusedDbNode() const;
    bool CanDbVerb(const char* caption);
    template <class Action> void OnFocusedDb(Action action);

    QTabWidget* fPages = nullptr;
    QLineEdit* fFilter = nullptr;
    QComboBox* fKinds = nullptr;
    TExplorerFrame* fFrame = nullptr;
    QMenu* fMenu = nullptr;
    QList<QAction*> fActions; // actlstDb
};
