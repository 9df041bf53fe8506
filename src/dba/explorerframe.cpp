/*
 * Shows the node tree of a TExplorerCore in a QTreeView and keeps the two in step. The model
 * observes the tree and translates each notification into the begin, end and change signals Qt
 * expects, then reports state changes to the frame. The frame copies visibility, expansion, focus
 * and selection into the view, and carries the user's changes back to the tree. Two counters stop
 * this circle: fSyncing makes the view's focus and selection signals be ignored, and fFromView
 * keeps the tree's echo from touching them again. The model also packs a dragged table or view for
 * DecodeDraggedObject to read.
 */
#include "dba/explorerframe.h"

#include "db/foldernodes.h"
#include "dba/dmglobalview.h"
#include "lib/gettext.h"
#include "lib/messages.h"

#include <QDataStream>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QTreeView>
#include <QVBoxLayout>

// ---- the item model -------------------------------------------------------------

TExplorerTreeModel::TExplorerTreeModel(TNodeTree* tree, QObject* parent)
    : QAbstractItemModel(parent), fTree(tree) {
    fTree->SetObserver(this);
}

TExplorerTreeModel::~TExplorerTreeModel() {
    // The tree is read here, so it must still exist. An observer that has replaced this one is
    // left in place.
    if (fTree->Observer() == this) fTree->SetObserver(nullptr);
}

TTreeNode* TExplorerTreeModel::NodeOf(const QModelIndex& index) const {
    // An invalid index stands for the root, as Qt has it for the top level. Other indexes carry
    // the bare node pointer and are good only as long as their node lives.
    return index.isValid() ? static_cast<TTreeNode*>(index.internalPointer()) : fTree->RootNode();
}

QModelIndex TExplorerTreeModel::IndexOf(TTreeNode* node) const {
    // The counterpart of NodeOf: the root has no index of its own, so its children get an invalid
    // parent and appear as the top rows.
    if (!node || node == fTree->RootNode()) return QModelIndex();
    return createIndex(node->Index(), 0, node);
}

QModelIndex TExplorerTreeModel::index(int row, int column, const QModelIndex& parent) const {
    TTreeNode* node = NodeOf(parent);
    if (column != 0 || row < 0 || row >= node->ChildCount()) return QModelIndex();
    return createIndex(row, 0, node->Child(row));
}

QModelIndex TExplorerTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) return QModelIndex();
    return IndexOf(NodeOf(child)->Parent());
}

int TExplorerTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0) return 0;
    return NodeOf(parent)->ChildCount();
}

int TExplorerTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant TExplorerTreeModel::data(const QModelIndex& index, int role) const {
    TTreeNode* node = index.isValid() ? NodeOf(index) : nullptr;
    TNodeObject* object = node ? node->Data() : nullptr;
    if (!object) return QVariant();
    // Captions, images and hints come from node objects, which may ask the
    // database; nothing of that may escape into the view.
    try {
        switch (role) {
        case Qt::DisplayRole:
            return object->GetCaption(index.column());
        case Qt::DecorationRole: {
            const QIcon icon = TdmGlobalView::ExtractImage(object->GetImageIndex(index.column()));
            // An empty variant tells the view that there is no decoration, where a null icon would
            // still count as one.
            return icon.isNull() ? QVariant() : QVariant(icon);
        }
        case Qt::ToolTipRole: {
            const QString hint = object->GetInformation();
            return hint.isEmpty() ? QVariant() : QVariant(hint);
        }
        case Qt::CheckStateRole:
            // An unchecked state would draw an empty box; only an invalid variant makes the box
            // disappear.
            if (!fCheckBoxes) return QVariant();
            return fChecked.contains(node) ? Qt::Checked : Qt::Unchecked;
        default:
            return QVariant();
        }
    } catch (const std::exception&) {
        return QVariant();
    }
}

bool TExplorerTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !fCheckBoxes || !index.isValid()) return false;
    // Anything other than Qt::Checked, a partial check included, removes the mark.
    SetChecked(NodeOf(index), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags TExplorerTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (fCheckBoxes) result |= Qt::ItemIsUserCheckable;
    if (fDragObjects) {
        // Only tables and views can start a drag, the same two kinds that mimeData knows how to
        // pack.
        TNodeObject* object = NodeOf(index)->Data();
        if (dynamic_cast<TTableNode*>(object) || dynamic_cast<TViewNode*>(object))
            result |= Qt::ItemIsDragEnabled;
    }
    return result;
}

QStringList TExplorerTreeModel::mimeTypes() const {
    return {QString::fromLatin1(kDraggedObjectMimeType)};
}

QMimeData* TExplorerTreeModel::mimeData(const QModelIndexList& indexes) const {
    // One object a drag: the first table or view of the dragged rows.
    for (const QModelIndex& index : indexes) {
        TNodeObject* object = NodeOf(index)->Data();
        TDraggedObject dragged;
        if (auto* table = dynamic_cast<TTableNode*>(object)) {
            dragged.Name = table->TableName();
        } else if (auto* view = dynamic_cast<TViewNode*>(object)) {
            dragged.Name = view->ViewName();
            dragged.IsView = true;
        } else {
            continue;
        }
        dragged.Schema = object->DatabaseName();
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        // DecodeDraggedObject reads the fields in this order and with these types; both sides must
        // change together.
        stream << dragged.Schema << dragged.Name << dragged.IsView;
        auto* data = new QMimeData;
        data->setData(QString::fromLatin1(kDraggedObjectMimeType), bytes);
        return data;
    }
    // Without a table or view among the rows there is nothing to pack, and Qt starts no drag on a
    // null result. Otherwise the caller owns the returned data.
    return nullptr;
}

bool DecodeDraggedObject(const QMimeData* data, TDraggedObject& object) {
    if (!data || !data->hasFormat(QString::fromLatin1(kDraggedObjectMimeType))) return false;
    QDataStream stream(data->data(QString::fromLatin1(kDraggedObjectMimeType)));
    stream >> object.Schema >> object.Name >> object.IsView;
    // Data that is cut short or has no name is refused. The fields may have been overwritten by
    // then, so the object is of use only when the result is true.
    return stream.status() == QDataStream::Ok && !object.Name.isEmpty();
}

void TExplorerTreeModel::SetCheckBoxes(bool value) {
    if (fCheckBoxes == value) return;
    // The boxes change every row at once, hence the reset. The set of checked nodes is kept, so
    // the marks return when the boxes are switched on again.
    beginResetModel();
    fCheckBoxes = value;
    endResetModel();
}

void TExplorerTreeModel::SetChecked(TTreeNode* node, bool checked) {
    // Setting the state a node already has ends here, so NodeCheckChanged is sent for real changes
    // only.
    if (!node || fChecked.contains(node) == checked) return;
    if (checked)
        fChecked.insert(node);
    else
        fChecked.remove(node);
    const QModelIndex index = IndexOf(node);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    emit NodeCheckChanged(node);
}

void TExplorerTreeModel::ForgetChecked(TTreeNode* node) {
    // The set holds bare pointers. The whole branch is taken out before it goes, or a later node
    // at the same address would show up as checked. No NodeCheckChanged is sent for this.
    fChecked.remove(node);
    for (int i = 0; i < node->ChildCount(); ++i)
        ForgetChecked(node->Child(i));
}

void TExplorerTreeModel::NodeAboutToBeInserted(TTreeNode* parent, int row) {
    // Must run before the tree changes: Qt wants the old state at the begin call and the new one
    // at the end call. The row is the place the node is going to take.
    beginInsertRows(IndexOf(parent), row, row);
}

void TExplorerTreeModel::NodeInserted(TTreeNode* node) {
    endInsertRows();
    // Sent after endInsertRows, because the frame answers by asking the view about the node's
    // index, which the view has to know by then.
    emit TreeStateChanged(node);
}

void TExplorerTreeModel::NodeAboutToBeRemoved(TTreeNode* node) {
    ForgetChecked(node);
    // Row and parent can be read only while the node still hangs in the tree, so both are taken
    // before the removal.
    const int row = node->Index();
    beginRemoveRows(IndexOf(node->Parent()), row, row);
}

void TExplorerTreeModel::NodeRemoved(TTreeNode*, int) {
    endRemoveRows();
}

void TExplorerTreeModel::RefreshBranch(TTreeNode* parent) {
    const int count = parent->ChildCount();
    if (count == 0) return;
    // One signal covers a range of rows under a single parent, so every level needs its own; that
    // is why the branch is walked down recursively.
    emit dataChanged(IndexOf(parent->Child(0)), IndexOf(parent->Child(count - 1)));
    for (int i = 0; i < count; ++i)
        RefreshBranch(parent->Child(i));
}

void TExplorerTreeModel::NodeChanged(TTreeNode* node) {
    const QModelIndex index = IndexOf(node);
    if (index.isValid()) emit dataChanged(index, index);
}

void TExplorerTreeModel::ChildrenAboutToBeSorted(TTreeNode* parent) {
    // The view and its selection store their positions as persistent indexes on this signal, so it
    // has to come before the order changes.
    emit layoutAboutToBeChanged({QPersistentModelIndex(IndexOf(parent))},
                                QAbstractItemModel::VerticalSortHint);
}

void TExplorerTreeModel::ChildrenSorted(TTreeNode* parent) {
    // Every persistent index carries its node: it moves with it.
    const QModelIndexList old = persistentIndexList();
    // A node sorted from row 4 to row 1 is found in old with row 4 and gets a new index with row 1
    // and the same pointer. Each old index yields one new one in the same place of the list, as
    // changePersistentIndexList requires.
    QModelIndexList moved;
    moved.reserve(old.size());
    for (const QModelIndex& index : old)
        moved << createIndex(NodeOf(index)->Index(), index.column(), NodeOf(index));
    changePersistentIndexList(old, moved);
    emit layoutChanged({QPersistentModelIndex(IndexOf(parent))}, QAbstractItemModel::VerticalSortHint);
}

void TExplorerTreeModel::NodeStateChanged(TTreeNode* node) {
    emit TreeStateChanged(node);
}

// ---- the frame ---------------------------------------------------------------------

TExplorerFrame::TExplorerFrame(QWidget* parent) : QWidget(parent), fCore(std::make_unique<TExplorerCore>()) {
    setObjectName(QStringLiteral("ExplorerFrame"));
    fModel = new TExplorerTreeModel(fCore->Tree(), this);
    fView = new QTreeView(this);
    fView->setObjectName(QStringLiteral("vstExplorer"));
    fView->setModel(fModel);
    fView->setHeaderHidden(true);
    fView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    fView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Lets the view measure one row and take its height for all, which holds only while no row is
    // drawn taller than the others.
    fView->setUniformRowHeights(true);
    fView->setIconSize(QSize(16, 16));
    fView->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fView);

    connect(fModel, &TExplorerTreeModel::TreeStateChanged, this, &TExplorerFrame::SyncNode);
    // A sort sends no signal for single nodes, so the state of the whole tree is compared with the
    // view afterwards.
    connect(fModel, &QAbstractItemModel::layoutChanged, this, [this] { SyncSubtree(Tree()->RootNode()); });
    // The view also expands the parents of a node it scrolls to: the tree
    // always learns the expansion, echoes of its own included (they change
    // nothing).
    connect(fView, &QTreeView::expanded, this,
            [this](const QModelIndex& index) { Tree()->SetExpanded(fModel->NodeOf(index), true); });
    connect(fView, &QTreeView::collapsed, this,
            [this](const QModelIndex& index) { Tree()->SetExpanded(fModel->NodeOf(index), false); });
    // setModel gives the view a new selection model, so these connections have to be made after
    // it.
    connect(fView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { ViewCurrentChanged(current); });
    connect(fView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { ViewSelectionChanged(); });
    connect(fView, &QTreeView::doubleClicked, this, [this] {
        if (fIsExplorer) EditFocusedNode();
    });
}

TExplorerFrame::~TExplorerFrame() {
    // The view and the model forget the tree before the node objects go: the
    // model, a child that Qt would delete only after this body, still reads
    // the tree when it unhooks itself from it.
    fView->setModel(nullptr);
    delete fModel;
    fModel = nullptr;
    fCore.reset();
}

void TExplorerFrame::SetDragObjects(bool value) {
    fModel->SetDragObjects(value);
    // Both switches are needed: the model's flags say which rows may be dragged, while the view
    // decides whether a drag starts at all.
    fView->setDragEnabled(value);
    fView->setDragDropMode(value ? QAbstractItemView::DragOnly : QAbstractItemView::NoDragDrop);
}

void TExplorerFrame::SetIsExplorer(bool value) {
    fIsExplorer = value;
    // In the explorer a double click edits the node, so it must not expand it as well.
    fView->setExpandsOnDoubleClick(!value);
}

void TExplorerFrame::RefreshCaptions() {
    fModel->RefreshAll();
}

TNodeObject* TExplorerFrame::GetCurrNodeObject() const {
    // The view's current row comes first; the core's own answer serves when the view has none.
    const QModelIndex current = fView->currentIndex();
    if (current.isValid()) return fModel->NodeOf(current)->Data();
    return fCore->GetCurrNodeObject();
}

TTreeNode* TExplorerFrame::AddNode(std::unique_ptr<TNodeObject> node, TTreeNode* parent) {
    return fCore->AddNode(std::move(node), parent);
}

void TExplorerFrame::EditFocusedNode() {
    TNodeObject* object = GetCurrNodeObject();
    if (!object) return;
    // This runs from signals and an event filter, and Qt does not support exceptions passing
    // through its event handling, so they end here in a message.
    try {
        object->Edit();
    } catch (const std::exception& e) {
        MsgError(Tr("ERROR:%1").arg(QString::fromUtf8(e.what())));
    }
}

bool TExplorerFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == fView && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && fIsExplorer) {
            EditFocusedNode();
            return false; // the window's own key handler sees it too
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The tree is the truth; the view follows it. Changes the user makes in the
// view go to the tree, whose echo is ignored while fSyncing is set.
void TExplorerFrame::SyncNode(TTreeNode* node) {
    if (!node || node == Tree()->RootNode()) return;
    // A counter and not a flag, because the calls below make the view emit signals at once, which
    // can lead back into this method. The inner call's decrement then leaves the outer one still
    // guarded.
    ++fSyncing;
    const QModelIndex index = fModel->IndexOf(node);
    fView->setRowHidden(index.row(), index.parent(), !node->Visible());
    if (fView->isExpanded(index) != node->Expanded()) fView->setExpanded(index, node->Expanded());
    QItemSelectionModel* selection = fView->selectionModel();
    // Focus and selection that came from the view are in the view already.
    if (fFromView) {
        // The early way out must give its count back too. Left above zero, fSyncing would make
        // both View handlers ignore the user from then on.
        --fSyncing;
        return;
    }
    // NoUpdate moves the focus alone; the selection is compared and set separately below.
    if (Tree()->FocusedNode() == node && selection->currentIndex() != index)
        selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    if (selection->isSelected(index) != node->Selected())
        selection->select(index,
                          node->Selected() ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
    --fSyncing;
}

void TExplorerFrame::SyncSubtree(TTreeNode* node) {
    for (int i = 0; i < node->ChildCount(); ++i) {
        // The parent is brought in step before its children, level by level.
        SyncNode(node->Child(i));
        SyncSubtree(node->Child(i));
    }
}

void TExplorerFrame::ViewCurrentChanged(const QModelIndex& current) {
    if (fSyncing) return;
    ++fFromView;
    // An invalid index means that the view has no current row, and the tree's focus is cleared
    // with it.
    Tree()->SetFocusedNode(current.isValid() ? fModel->NodeOf(current) : nullptr);
    --fFromView;
}

// Several nodes are selected together only as TExplorerCore::CanSelectWith
// allows; refused nodes are taken out of the view's selection again.
void TExplorerFrame::ViewSelectionChanged() {
    if (fSyncing) return;
    ++fFromView;
    QItemSelectionModel* selection = fView->selectionModel();
    QModelIndexList selected = selection->selectedRows();
    // The view reports a new selection before it moves the focus: a focus
    // outside the selection is the old one, and the selection starts anew.
    TTreeNode* anchor = Tree()->FocusedNode();
    bool focusSelected = false;
    for (const QModelIndex& index : selected)
        focusSelected = focusSelected || fModel->NodeOf(index) == anchor;
    // With the focus on A, a plain click on B reports just B; A is not in it, so B becomes the
    // anchor and is checked against itself. Adding B to a selected A reports both, and A remains
    // the anchor.
    if (!focusSelected && !selected.isEmpty()) anchor = fModel->NodeOf(selected.first());
    QList<TTreeNode*> accepted;
    for (const QModelIndex& index : selected) {
        TTreeNode* node = fModel->NodeOf(index);
        if (TExplorerCore::CanSelectWith(node, anchor)) {
            accepted << node;
        } else {
            // Deselecting sends selectionChanged at once and would start this method again from
            // within; the raised count makes that nested call return. The loop goes on over its
            // own copy of the rows.
            ++fSyncing;
            selection->select(index, QItemSelectionModel::Deselect);
            --fSyncing;
        }
    }
    // SetSelected changes the tree's selection, so the loop runs over a copy. With A and B
    // selected in the tree and B and C accepted, A is dropped here, and the next loop selects B
    // and C.
    for (TTreeNode* node : std::vector<TTreeNode*>(Tree()->SelectedNodes()))
        if (!accepted.contains(node)) Tree()->SetSelected(node, false);
    for (TTreeNode* node : accepted)
        Tree()->SetSelected(node, true);
    --fFromView;
}
