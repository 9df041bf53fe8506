// The find-in-database window: the tables, views, triggers and indexes whose
// stored SQL contains a text, in the main, temporary and attached databases
// of one open connection, shown in an object tree that edits like the
// explorer's.
#pragma once

#include "db/nodeservices.h"
#include "lib/configuration.h"

#include <QPointer>
#include <QWidget>

class QAction;
class QCheckBox;
class QLineEdit;
class QPushButton;
class TBkSqlite3DB;
class TDbListFrame;
class TExplorerFrame;

class TFormFindDb : public QWidget, public INotify, public IConfiguration {
    Q_OBJECT
public:
    explicit TFormFindDb(QWidget* parent = nullptr);
    ~TFormFindDb() override;

    // The chosen database.
    TBkSqlite3DB* Database() const;

    // The text without surrounding blanks and control characters is not
    // empty, and a kind of object is ticked.
    bool CanSearch() const;
    // Runs the search; errors are shown and the tree keeps what it showed.
    void actSearchExecute();
    // Rebuilds the result tree from the names that the last search found.
    void RefreshSchema();

    void OnCloseDB(TASQLite3DB* database) override;
    void OnOpenDb(TASQLite3DB* database) override;
    void OnEditDb(TASQLite3DB* database) override;
    void RefreshConfig(TConfigurationChangeType changeType) override;

    TDbListFrame* DbListFrame() const { return fDbList; }
    QLineEdit* edtSearch() const { return fSearch; }
    QPushButton* btnSearch() const { return fSearchButton; }
    QAction* actSearch() const { return fActSearch; }
    QCheckBox* chkTables() const { return fTables; }
    QCheckBox* chkViews() const { return fViews; }
    QCheckBox* chkTriggers() const { return fTriggers; }
    QCheckBox* chkIndexes() const { return fIndexes; }
    TExplorerFrame* FindExplorer() const { return fExplorer; }

    // The newest window, while it is open.
    static TFormFindDb* Newest();

private:
    void UpdateActions();

    TDbListFrame* fDbList = nullptr;
    QLineEdit* fSearch = nullptr;
    QPushButton* fSearchButton = nullptr;
    QAction* fActSearch = nullptr;
    QCheckBox* fTables = nullptr;
    QCheckBox* fViews = nullptr;
    QCheckBox* fTriggers = nullptr;
    QCheckBox* fIndexes = nullptr;
    TExplorerFrame* fExplorer = nullptr;

    static QPointer<TFormFindDb> fNewest;
};

// Opens a new find window (the main window's command).
TFormFindDb* ShowFindDbForm();
