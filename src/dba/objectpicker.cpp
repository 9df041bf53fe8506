/*
 * Moves database objects between two trees by copying nodes and deleting the originals.
 * ShowDatabase or ShowOdbcSource fills both trees: the source side with objects, the chosen side
 * with a root whose folders receive copies. A button or a double click then runs MoveLeft or
 * MoveRight, which both call Move; CopyObject decides which kinds of node move and FolderFor where
 * a copy lands. UpdateActions follows the current node of either tree and enables the two actions
 * to match.
 */
#include "dba/objectpicker.h"

#include "components/bksqlite3db.h"
#include "db/dbnode.h"
#include "db/foldernodes.h"
#include "db/odbcnodes.h"
#include "db/odbcsource.h"
#include "dba/explorerframe.h"
#include "lib/gettext.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// A new node of the object's class with its name, schema and connection;
// nullptr for nodes that do not move.
std::unique_ptr<TNodeObject> CopyObject(TNodeObject* object, bool odbcTables) {
    std::unique_ptr<TNodeObject> copy;
    if (auto* table = dynamic_cast<TTableNode*>(object)) {
        auto node = std::make_unique<TTableNode>();
        // Without this the copy would carry the states of a fresh node instead of the table's own.
        node->SetNodeStates(table->NodeStates());
        copy = std::move(node);
    } else if (dynamic_cast<TViewNode*>(object)) {
        copy = std::make_unique<TViewNode>();
    } else if (dynamic_cast<TTriggerNode*>(object)) {
        copy = std::make_unique<TTriggerNode>();
    } else if (auto* index = dynamic_cast<TIndexNode*>(object)) {
        auto node = std::make_unique<TIndexNode>();
        node->SetIsSysIndex(index->IsSysIndex());
        copy = std::move(node);
    } else if (auto* odbcTable = dynamic_cast<TAdoTableNode*>(object); odbcTable && odbcTables) {
        // Reached only with odbcTables set; otherwise an ODBC table falls through to nullptr and
        // stays where it is, like a folder. The copy works on the same connection as the original.
        auto node = std::make_unique<TAdoTableNode>();
        node->SetConnection(odbcTable->Connection());
        copy = std::move(node);
    } else {
        return nullptr;
    }
    copy->SetNodeDatabase(object->GetNodeDatabase());
    copy->SetDatabaseName(object->DatabaseName());
    copy->SetObjectName(object->GetCaption(0));
    return copy;
}

// The folder of the tree's root that takes a copy of the object.
TNodeObject* FolderFor(TNodeObject* root, TNodeObject* object) {
    if (auto* odbc = dynamic_cast<TAdoNode*>(root)) return odbc->TablesNode();
    // The TDummyDbNode that ShowDatabase puts on the selected side has to pass this cast too, or
    // nothing could move there. An ODBC table finds no folder under such a root and gets nullptr.
    auto* db = dynamic_cast<TDBNode*>(root);
    if (!db) return nullptr;
    if (dynamic_cast<TTableNode*>(object)) return db->TablesNode();
    if (dynamic_cast<TViewNode*>(object)) return db->ViewsNode();
    if (dynamic_cast<TTriggerNode*>(object)) return db->TriggersNode();
    if (dynamic_cast<TIndexNode*>(object)) return db->IndexesNode();
    return nullptr;
}

// Lists the node first and then its descendants, so a parent stands before its children. Move
// relies on this order when it deletes backwards: a folder T with A (child a1) and B gives T, A,
// a1, B.
void CollectSubtree(TTreeNode* node, std::vector<TTreeNode*>& nodes) {
    nodes.push_back(node);
    for (int i = 0; i < node->ChildCount(); ++i)
        CollectSubtree(node->Child(i), nodes);
}

TExplorerFrame* NewTree(QWidget* parent) {
    auto* frame = new TExplorerFrame(parent);
    frame->vstExplorer()->setHeaderHidden(true);
    return frame;
}

} // namespace

TObjectPicker::TObjectPicker(QWidget* parent) : QWidget(parent) {
    fSourceLabel = new QLabel(Tr("Available Objects"), this);
    fSelectedLabel = new QLabel(Tr("Selected Objects"), this);
    fSource = NewTree(this);
    fSelected = NewTree(this);
    // Despite its name, this action moves objects to the right: ">" calls MoveLeft, which takes
    // them out of the left tree.
    fLeft = new QAction(QStringLiteral(">"), this);
    fLeft->setObjectName(QStringLiteral("actLeft"));
    fLeft->setToolTip(Tr("Add the objects to the selection"));
    fRight = new QAction(QStringLiteral("<"), this);
    fRight->setObjectName(QStringLiteral("actRight"));
    fRight->setToolTip(Tr("Remove the objects from the selection"));
    auto* leftButton = new QToolButton(this);
    leftButton->setDefaultAction(fLeft);
    auto* rightButton = new QToolButton(this);
    rightButton->setDefaultAction(fRight);

    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    buttons->addWidget(leftButton);
    buttons->addWidget(rightButton);
    buttons->addStretch();
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(fSourceLabel, 0, 0);
    grid->addWidget(fSelectedLabel, 0, 2);
    grid->addWidget(fSource, 1, 0);
    grid->addLayout(buttons, 1, 1);
    grid->addWidget(fSelected, 1, 2);

    connect(fLeft, &QAction::triggered, this, &TObjectPicker::MoveLeft);
    connect(fRight, &QAction::triggered, this, &TObjectPicker::MoveRight);
    connect(fSource->vstExplorer(), &QTreeView::doubleClicked, this, [this] {
        if (fSource->GetCurrNodeObject()) MoveLeft();
    });
    connect(fSelected->vstExplorer(), &QTreeView::doubleClicked, this, [this] {
        if (fSelected->GetCurrNodeObject()) MoveRight();
    });
    // The connection belongs to the selection model the view has now. A view that gets another
    // model also gets another selection model, and the buttons would stop following it.
    for (TExplorerFrame* frame : {fSource, fSelected})
        connect(frame->vstExplorer()->selectionModel(), &QItemSelectionModel::currentChanged, this,
                &TObjectPicker::UpdateActions);
    UpdateActions();
}

void TObjectPicker::Clear() {
    fSource->Tree()->Clear();
    fSelected->Tree()->Clear();
    UpdateActions();
}

void TObjectPicker::ShowDatabase(TBkSqlite3DB* database, const QString& alias) {
    Clear();
    if (!database) return;
    auto available = std::make_unique<TDBNode>();
    available->SetNodeDatabase(database);
    // Both roots work on the caller's database, so neither may close it when Clear frees the
    // nodes.
    available->SetCloseDbOnFree(false);
    available->SetDBAlias(alias);
    available->SetHideStates({nsCollation, nsAttached, nsFields});
    // Taken before the move, because AddNode receives the unique_ptr and the local one is empty
    // afterwards.
    TDBNode* source = available.get();
    fSource->AddNode(std::move(available), nullptr);
    source->RefreshChildren();
    fSource->SetHideStates({nsSystem, nsTemp, nsCollation, nsFields});
    fSource->Tree()->FullExpand();

    auto selected = std::make_unique<TDummyDbNode>();
    selected->SetNodeDatabase(database);
    selected->SetCloseDbOnFree(false);
    selected->SetDBAlias(alias);
    TDummyDbNode* target = selected.get();
    fSelected->AddNode(std::move(selected), nullptr);
    target->RefreshChildren();
    fSelected->Tree()->FullExpand();
    UpdateActions();
}

void TObjectPicker::ShowOdbcSource(TOdbcConnection* source, TBkSqlite3DB* destination) {
    Clear();
    for (TExplorerFrame* frame : {fSource, fSelected}) {
        auto node = std::make_unique<TAdoNode>();
        node->SetNodeDatabase(destination);
        node->SetConnection(source);
        node->SetDBAlias(Tr("Ado Data Source"));
        TAdoNode* raw = node.get();
        frame->AddNode(std::move(node), nullptr);
        // The selected side gets only its tables folder, with no tables read into it. FolderFor
        // needs that folder as the destination. The tables themselves move only if
        // SetMovesOdbcTables(true) was called.
        if (frame == fSource)
            raw->RefreshChildren();
        else
            raw->CreateTablesNode();
    }
    fSource->SetHideStates({nsSystem, nsTemp, nsCollation, nsFields});
    fSource->Tree()->FullExpand();
    fSelected->Tree()->FullExpand();
    UpdateActions();
}

bool TObjectPicker::HasSelection() const {
    TNodeObject* root = fSelected->Root();
    if (auto* odbc = dynamic_cast<TAdoNode*>(root)) {
        TAdoTablesNode* tables = odbc->TablesNode();
        return tables && tables->Node()->ChildCount() > 0;
    }
    auto* db = dynamic_cast<TDBNode*>(root);
    if (!db) return false;
    // The element type is spelled out so that folders of different classes fit in one list. Only
    // direct children of the folders count, so empty folders are no selection.
    for (TNodeObject* folder : std::initializer_list<TNodeObject*>{db->TablesNode(), db->ViewsNode(),
                                                                   db->TriggersNode(), db->IndexesNode()})
        if (folder && folder->Node()->ChildCount() > 0) return true;
    return false;
}

void TObjectPicker::MoveLeft() {
    Move(fSource, fSelected);
}

void TObjectPicker::MoveRight() {
    Move(fSelected, fSource);
}

bool TObjectPicker::CanMove(TExplorerFrame* from) const {
    TNodeObject* object = from->GetCurrNodeObject();
    if (!object || !object->Node()) return false;
    // The copy is made just to ask whether this kind of node moves, and is dropped at once. This
    // keeps the button on the same rule as Move.
    if (CopyObject(object, fMovesOdbcTables)) return true;
    // A folder can move when it has children; the root does not enable the button even when it has
    // some.
    return object != from->Root() && object->Node()->ChildCount() > 0;
}

void TObjectPicker::UpdateActions() {
    fLeft->setEnabled(CanMove(fSource));
    fRight->setEnabled(CanMove(fSelected));
}

// Works in two passes: first every movable node of the focused subtree is copied to the other
// tree, then the originals are deleted. Deleting during the first pass would leave dangling
// pointers in the collected list.
void TObjectPicker::Move(TExplorerFrame* from, TExplorerFrame* to) {
    TNodeObject* focused = from->GetCurrNodeObject();
    if (!focused || !focused->Node()) return;
    std::vector<TTreeNode*> nodes;
    CollectSubtree(focused->Node(), nodes);
    std::vector<TTreeNode*> moved;
    for (TTreeNode* node : nodes) {
        TNodeObject* object = node->Data();
        // Nodes the tree hides, such as those matching its hide states, stay behind when their
        // folder is moved.
        if (!object || !from->Tree()->IsEffectivelyVisible(node)) continue;
        std::unique_ptr<TNodeObject> copy = CopyObject(object, fMovesOdbcTables);
        if (!copy) continue;
        TNodeObject* folder = FolderFor(to->Root(), object);
        // An object without a destination folder is left in its tree, since only nodes whose copy
        // was added are listed for deletion.
        if (!folder || !folder->Node()) continue;
        to->AddNode(std::move(copy), folder->Node());
        moved.push_back(node);
    }
    // The deepest first, so that no node is deleted with its parent before.
    for (auto it = moved.rbegin(); it != moved.rend(); ++it)
        from->Tree()->DeleteNode(*it);
    from->Tree()->FullExpand();
    to->Tree()->FullExpand();
    UpdateActions();
}
