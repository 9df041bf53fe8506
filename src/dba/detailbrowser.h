// The master-detail browser: a tree of one master table or view with detail
// tables and views below it. Every level of the tree is a tab strip on the
// right, one tab a node, each tab a data grid on the node's table; a detail
// follows the current row of its parent through the column pairs the user
// links in the mapping designer.
#pragma once

#include "ui/translate.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTabWidget;
class QTreeView;
class TBkSqlite3DB;
class TDataFrame;
class TDbListFrame;
class TDiagramERTable;
class TExplorerTreeModel;
class TFrameDesigner;
class TMasterNode;
class TNodeTree;
class TTreeNode;

// The nodes of one tree level: a tab a node.
class TFrameDetail : public QWidget {
    Q_OBJECT
public:
    explicit TFrameDetail(QWidget* parent = nullptr);

    // Adds the node's tab with a data grid on its table, following the parent
    // node's rows when the node is a detail. Errors of the data layer raise.
    void AddDetailPage(TMasterNode* node);

    QTabWidget* pgcData() const { return fPages; }
    // The data grid of a tab.
    TDataFrame* DataFrame(int index) const;

private:
    QTabWidget* fPages = nullptr;
};

// A database box over the table box of that database: its tables, then its
// views.
class TTablesFrame : public QWidget {
    Q_OBJECT
public:
    explicit TTablesFrame(QWidget* parent = nullptr);

    // Refills the database box, then the table box.
    void Init();
    // Selects the database in the box and lists its tables and views.
    void DbListFramejcbDatabaseChange();

    TBkSqlite3DB* Database() const;
    void SetDatabase(TBkSqlite3DB* db);
    QString SelectedTable() const;
    void SetSelectedTable(const QString& value);
    bool Selected() const;
    bool IsView() const;

    TDbListFrame* FrameDbList() const { return fDbList; }
    QComboBox* cbbTables() const { return fTables; }
    QLabel* lblTables() const { return fLabel; }

signals:
    // The user chose another table or view (or the list was refilled).
    void TableChanged();

private:
    TDbListFrame* fDbList = nullptr;
    QLabel* fLabel = nullptr;
    QComboBox* fTables = nullptr;
};

class TFormEditMaster : public QDialog {
    Q_OBJECT
public:
    explicit TFormEditMaster(QWidget* parent = nullptr);
    TTablesFrame* FrameTables() const { return fTables; }
    QPushButton* btnOk() const { return fOk; }
    void UpdateState();

private:
    TTablesFrame* fTables = nullptr;
    QPushButton* fOk = nullptr;
};

class TFormEditDetail : public QDialog {
    Q_OBJECT
public:
    explicit TFormEditDetail(QWidget* parent = nullptr);

    // Fixes the master side and shows its columns as the source table.
    void SetMaster(TBkSqlite3DB* db, const QString& tableName);
    // Shows the detail side's chosen table as the destination and links the
    // columns of equal names.
    void DetailTableChanged();
    // "detail=master" lines of the drawn links, in the detail's column order.
    QStringList Mappings() const;
    void UpdateState();

    TTablesFrame* FrameMaster() const { return fMaster; }
    TTablesFrame* FrameDetail() const { return fDetail; }
    TFrameDesigner* FrameMapping() const { return fMapping; }
    QPushButton* btnOk() const { return fOk; }

private:
    TTablesFrame* fMaster = nullptr;
    TTablesFrame* fDetail = nullptr;
    TFrameDesigner* fMapping = nullptr;
    QPushButton* fOk = nullptr;
    TDiagramERTable* FSrcTable = nullptr;
    TDiagramERTable* FTable = nullptr;
};

// Shows "Edit Master Datasource"; true on Ok with the chosen source.
bool EditMasterSource(TBkSqlite3DB*& database, QString& tableName, bool& isView);
// Shows "Edit Detail Datasource" for the master; true on Ok with the chosen
// detail and its column pairs in mappings.
bool EditDetailSource(TBkSqlite3DB* masterDatabase, TBkSqlite3DB*& detailDatabase, const QString& masterTable,
                      QStringList& mappings, bool& isView, QString& detailTable);

class TFormDetailBrowser : public QWidget, public IMultiLang {
    Q_OBJECT
public:
    explicit TFormDetailBrowser(QWidget* parent = nullptr);
    ~TFormDetailBrowser() override;

    // Opens a new browser window.
    static TFormDetailBrowser* ShowMasterDetailBrowser();

    // What the commands do after their dialogs: add the root, or a detail
    // under the parent node. Data-layer errors are shown and leave no node.
    TMasterNode* AddMaster(TBkSqlite3DB* database, const QString& tableName, bool isView);
    TMasterNode* AddDetail(TMasterNode* parent, TBkSqlite3DB* database, const QString& tableName, bool isView,
                           const QStringList& mappings);
    // Deletes the selected node with its details, and the levels left empty.
    void DeleteSelected();

    // The frame of a tree level; nullptr outside the list.
    TFrameDetail* GetPage(int index) const;
    int PageCount() const { return static_cast<int>(FPageList.size()); }
    TMasterNode* SelectedNode() const;
    void SelectNode(TMasterNode* node);

    QTreeView* vstTree() const { return fView; }
    TNodeTree* Tree() const { return fTree.get(); }
    QScrollArea* sbData() const { return fScroll; }
    QSplitter* LevelSplitter() const { return fLevels; }
    QAction* actNewMaster() const { return fNewMaster; }
    QAction* actNewDetail() const { return fNewDetail; }
    QAction* actDelete() const { return fDelete; }
    QAction* actHelp() const { return fHelp; }
    void UpdateActions();

    void Retranslate() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void NewMaster();
    void NewDetail();
    TMasterNode* AddNode(std::unique_ptr<TMasterNode> node, TTreeNode* parent);
    void AddPage(TMasterNode* node);
    void RemoveEmptyLevels();
    void Clear();
    static int Level(const TMasterNode* node);

    std::unique_ptr<TNodeTree> fTree;
    TExplorerTreeModel* fModel = nullptr;
    QTreeView* fView = nullptr;
    QScrollArea* fScroll = nullptr;
    QSplitter* fLevels = nullptr;
    std::vector<QPointer<TFrameDetail>> FPageList;
    QAction* fNewMaster = nullptr;
    QAction* fNewDetail = nullptr;
    QAction* fDelete = nullptr;
    QAction* fHelp = nullptr;
};
