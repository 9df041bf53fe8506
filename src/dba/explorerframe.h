// The object tree frame: a tree view over the explorer's node objects, used
// by the explorer window and by the tool windows that need an object tree.
// What it does without a window (sorting, filters, schema scripts, imports)
// is TExplorerCore's; the frame shows the tree, keeps the view's focus,
// selection, expansion and hidden rows in step with it, and edits the
// focused node on double click and Enter when it is the explorer.
#pragma once

#include "db/explorercore.h"

#include <QAbstractItemModel>
#include <QSet>
#include <QWidget>

#include <memory>

class QMimeData;
class QTreeView;

// A table or view dragged out of an object tree: its database ("" for the
// main one, an attached database's alias, "Temp") and its name as stored.
struct TDraggedObject {
    QString Schema;
    QString Name;
    bool IsView = false;
};
// The private MIME type of dragged tables and views.
inline constexpr char kDraggedObjectMimeType[] = "application/x-corvale-db-object";
// The object a drag carries; false when the data holds none.
bool DecodeDraggedObject(const QMimeData* data, TDraggedObject& object);

// The item model of a node tree: one column, one row per tree node.
class TExplorerTreeModel : public QAbstractItemModel, public ITreeObserver {
    Q_OBJECT
public:
    explicit TExplorerTreeModel(TNodeTree* tree, QObject* parent = nullptr);
    ~TExplorerTreeModel() override;

    TTreeNode* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOf(TTreeNode* node) const;

    // Check boxes in front of the nodes (the tool windows' trees).
    bool CheckBoxes() const { return fCheckBoxes; }
    void SetCheckBoxes(bool value);
    bool Checked(TTreeNode* node) const { return fChecked.contains(node); }
    void SetChecked(TTreeNode* node, bool checked);
    int CheckedCount() const { return static_cast<int>(fChecked.size()); }
    // Table and view nodes can be dragged out of the tree.
    bool DragObjects() const { return fDragObjects; }
    void SetDragObjects(bool value) { fDragObjects = value; }
    // Every row is drawn anew (captions follow the language).
    void RefreshAll() { RefreshBranch(fTree->RootNode()); }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

    // ITreeObserver
    void NodeAboutToBeInserted(TTreeNode* parent, int row) override;
    void NodeInserted(TTreeNode* node) override;
    void NodeAboutToBeRemoved(TTreeNode* node) override;
    void NodeRemoved(TTreeNode* parent, int row) override;
    void NodeChanged(TTreeNode* node) override;
    void ChildrenAboutToBeSorted(TTreeNode* parent) override;
    void ChildrenSorted(TTreeNode* parent) override;
    void NodeStateChanged(TTreeNode* node) override;

signals:
    // Visibility, expansion, focus or selection of the node changed in the tree.
    void TreeStateChanged(TTreeNode* node);
    void NodeCheckChanged(TTreeNode* node);

private:
    void ForgetChecked(TTreeNode* node);
    void RefreshBranch(TTreeNode* parent);

    TNodeTree* fTree;
    bool fCheckBoxes = false;
    bool fDragObjects = false;
    QSet<TTreeNode*> fChecked;
};

class TExplorerFrame : public QWidget {
    Q_OBJECT
public:
    explicit TExplorerFrame(QWidget* parent = nullptr);
    // Frees every node object of the tree (a database node closes the
    // connection it owns).
    ~TExplorerFrame() override;

    TExplorerCore& Core() { return *fCore; }
    TNodeTree* Tree() { return fCore->Tree(); }
    QTreeView* vstExplorer() const { return fView; }
    TExplorerTreeModel* Model() const { return fModel; }

    TTreeNode* AddNode(std::unique_ptr<TNodeObject> node, TTreeNode* parent);
    TNodeObject* GetNodeObject(TTreeNode* node) const { return fCore->GetNodeObject(node); }
    // The object of the view's current node (the tree's focused node when
    // the view has none).
    TNodeObject* GetCurrNodeObject() const;
    TNodeObject* Root() const { return fCore->Root(); }
    void RegisterDb(const QString& fileName, const QString& alias) { fCore->RegisterDb(fileName, alias); }
    void CreateDb() { fCore->CreateDb(); }
    void CreateMemDb() { fCore->CreateMemDb(); }

    TNodeStates HideStates() const { return fCore->HideStates(); }
    void SetHideStates(TNodeStates states) { fCore->SetHideStates(states); }
    QString FilterText() const { return fCore->FilterText(); }
    void SetFilterText(const QString& text) { fCore->SetFilterText(text); }
    void SetFilterObjects(const QStringList& names) { fCore->SetFilterObjects(names); }
    bool FilterByObjects() const { return fCore->FilterByObjects(); }
    void SetFilterByObjects(bool value) { fCore->SetFilterByObjects(value); }
    bool IsExplorer() const { return fIsExplorer; }
    // An explorer edits a node on a double click, and the node's edit decides
    // about its expansion: the view then keeps its own toggle out of it.
    void SetIsExplorer(bool value);
    // Lets the tree start drags of its table and view nodes (kDraggedObjectMimeType).
    void SetDragObjects(bool value);

    std::uint32_t GetExtractCount() { return fCore->GetExtractCount(); }
    void GetSchema(QStringList& lines, bool extractData) { fCore->GetSchema(lines, extractData); }
    void ImportDatabase(TBkSqlite3DB* destination) { fCore->ImportDatabase(destination); }

    // Edits the focused node (double click, Enter); errors are shown as
    // "ERROR:" and the message.
    void EditFocusedNode();
    // Redraws every caption, e.g. after a language switch (captions are
    // asked of the node objects each time they are drawn).
    void RefreshCaptions();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SyncNode(TTreeNode* node);
    void SyncSubtree(TTreeNode* node);
    void ViewCurrentChanged(const QModelIndex& current);
    void ViewSelectionChanged();

    std::unique_ptr<TExplorerCore> fCore;
    TExplorerTreeModel* fModel = nullptr;
    QTreeView* fView = nullptr;
    bool fIsExplorer = false;
    // Set while the frame itself updates one side from the other.
    int fSyncing = 0;
    // Set while a change that the user made in the view reaches the tree.
    int fFromView = 0;
};
