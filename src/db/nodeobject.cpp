/*
 * Gives the explorer's tree nodes their common ground: default answers, menu captions with their
 * images, and helpers that add, find, rename, sort and delete nodes. AddNodeToTree hands a node
 * object over to the tree and then tells it its view and its tree node; several helpers do nothing
 * until that has happened. Children are looked up by their first caption, ignoring case.
 * DeleteNode keeps ShowChildCounts false while it works. The functions at the end build quoted
 * names for SQL text and pass editor lookups on to the dialog service.
 */
#include "db/nodeobject.h"

#include "components/bksqlite3db.h"
#include "components/sqlitemonitor.h"
#include "db/nodeservices.h"
#include "lib/exception.h"
#include "lib/utils.h"

#include <QRegularExpression>
#include <QSet>

namespace Verbs {
// These constants hold the source texts, not the shown ones: Verb passes them through Tr at each
// use. Code should compare verbs through IsVerb instead of against these texts.
const char* const Separator = "-";
const char* const RegisterDatabase = TrNoop("&Register Database");
const char* const CreateDatabase = TrNoop("&Create Database");
const char* const CreateMemoryDatabase = TrNoop("Create &Memory Database");
const char* const OpenDatabase = TrNoop("&Open Database");
const char* const OpenEncryptedDatabase = TrNoop("Open &Encrypted Database");
const char* const ClearEncryptionKey = TrNoop("Clear Encryption &Key");
const char* const SetEncryptionKey = TrNoop("Set Encryption Ke&y");
const char* const UnRegisterDatabase = TrNoop("&UnRegister Database");
const char* const CloseDatabase = TrNoop("&Close Database");
const char* const QueryData = TrNoop("&Query Data");
const char* const NewTable = TrNoop("N&ew Table");
const char* const NewView = TrNoop("N&ew View");
const char* const NewTrigger = TrNoop("N&ew Trigger");
const char* const NewIndex = TrNoop("N&ew Index");
const char* const NewVirtualTable = TrNoop("New V&irtual Table");
const char* const RefreshDatabase = TrNoop("Re&fresh Database");
const char* const DropDatabase = TrNoop("&Drop Database");
const char* const DatabaseInformation = TrNoop("Database &Information");
const char* const CompactDatabase = TrNoop("Co&mpact Database");
const char* const IntegrityCheck = TrNoop("I&ntegrity Check");
const char* const AnalyzeDatabase = TrNoop("&Analyze Database");
const char* const DatabaseStatistics = TrNoop("Database &Statistics");
const char* const ReindexDatabase = TrNoop("&Reindex Database");
const char* const CheckpointDatabase = TrNoop("Check&point Database");
const char* const ImportDatabase = TrNoop("Im&port Database");
const char* const BackupDatabase = TrNoop("&Backup Database");
const char* const RestoreDatabase = TrNoop("&Restore Database");
const char* const RefreshAttachedDatabases = TrNoop("Re&fresh Attached Databases");
const char* const AttachDatabase = TrNoop("At&tach Database");
const char* const DetachDatabase = TrNoop("D&etach Database");
const char* const RefreshTables = TrNoop("Re&fresh Tables");
const char* const RefreshFields = TrNoop("R&efresh Fields");
const char* const EditTable = TrNoop("E&dit Table");
const char* const ViewVirtual = TrNoop("V&iew Virtual");
const char* const DropTable = TrNoop("D&rop Table");
const char* const DropTables = TrNoop("D&rop Tables");
const char* const EmptyTable = TrNoop("Emp&ty Table");
const char* const EmptyTables = TrNoop("Emp&ty Tables");
const char* const RenameTable = TrNoop("R&ename Table");
const char* const Reindex = TrNoop("Rei&ndex");
const char* const AnalyzeTable = TrNoop("&Analyze Table");
const char* const RefreshViews = TrNoop("Re&fresh Views");
const char* const EditView = TrNoop("E&dit View");
const char* const DropView = TrNoop("D&rop View");
const char* const DropViews = TrNoop("D&rop Views");
const char* const RefreshTrigger = TrNoop("Re&fresh Trigger");
const char* const EditTrigger = TrNoop("E&dit Trigger");
const char* const DropTrigger = TrNoop("D&rop Trigger");
const char* const DropTriggers = TrNoop("D&rop Triggers");
const char* const RefreshIndices = TrNoop("Re&fresh Indices");
const char* const EditIndex = TrNoop("E&dit Index");
const char* const ViewIndex = TrNoop("V&iew Index");
const char* const DropIndex = TrNoop("D&rop Index");
const char* const DropIndices = TrNoop("D&rop Indices");
const char* const RefreshCollations = TrNoop("Re&fresh Collations");
const char* const NewCollation = TrNoop("N&ew Collation");
const char* const ReindexCollation = TrNoop("Re&index Collation");
} // namespace Verbs

namespace {

// False only while a TCountingScope lives, so captions asked for during a deletion can tell
// through ShowChildCounts that the counts should be left out.
bool gShowChildCounts = true;

// Sets ShowChildCounts false for its lifetime (also when an exception passes).
class TCountingScope {
public:
    TCountingScope() { gShowChildCounts = false; }
    ~TCountingScope() { gShowChildCounts = true; }
};

struct TVerbImage {
    const char* caption;
    TExplorerImage image;
};

// A verb missing from this table gets eiNone from GetVerbImageIndex, so a new verb needs an entry
// only when it has an image. Several verbs may share one image.
const TVerbImage kVerbImages[] = {
    {Verbs::RegisterDatabase, eiRegisterDb},
    {Verbs::CreateDatabase, eiCreateDb},
    {Verbs::CreateMemoryDatabase, eiMemoryDb},
    {Verbs::OpenDatabase, eiOpenDb},
    {Verbs::OpenEncryptedDatabase, eiOpenDb},
    {Verbs::ClearEncryptionKey, eiIndex},
    {Verbs::SetEncryptionKey, eiIndex},
    {Verbs::UnRegisterDatabase, eiUnregisterDb},
    {Verbs::CloseDatabase, eiDatabaseClosed},
    {Verbs::QueryData, eiQuery},
    {Verbs::NewTable, eiTable},
    {Verbs::NewView, eiView},
    {Verbs::NewTrigger, eiTrigger},
    {Verbs::NewIndex, eiIndex},
    {Verbs::NewVirtualTable, eiVirtualTable},
};

} // namespace

QString Verb(const char* caption) {
    // The separator is matched by content and returned without going through Tr, so no translation
    // can change it.
    if (qstrcmp(caption, Verbs::Separator) == 0) return QStringLiteral("-");
    return Tr(caption);
}

bool IsVerb(const QString& verb, const char* caption) {
    // The comparison is with the translated caption, so the verb must have come from Verb under
    // the same translation. The untranslated constant itself matches only where Tr leaves it
    // unchanged.
    return verb == Verb(caption);
}

bool ShowChildCounts() {
    return gShowChildCounts;
}

// ---- TNodeObject ---------------------------------------------------------------

TNodeObject::TNodeObject() = default;
TNodeObject::~TNodeObject() = default;

void TNodeObject::SetNode(TTreeNode* node) {
    // Refusing null means that a node object, once placed, cannot lose its tree node through this
    // setter.
    if (!node) throw Exception(QStringLiteral("can not set nil to Node!"));
    fNode = node;
}

TNodeObject* TNodeObject::ParentNode() const {
    // The result is null for an object not yet placed and for a node without a parent; it can also
    // be null when the parent carries no object, so callers must check it.
    if (!fNode || !fNode->Parent()) return nullptr;
    return fNode->Parent()->Data();
}

QString TNodeObject::GetCaption(int) {
    return QString();
}

int TNodeObject::GetImageIndex(int) {
    return eiNone;
}

const QStringList& TNodeObject::GetVerbs() {
    // The list is rebuilt on each call, so the verbs follow the node's current state. The returned
    // reference is to this member: the next call overwrites it, and a caller that needs the old
    // list must copy it.
    fVerbs.clear();
    FillVerbs(fVerbs);
    return fVerbs;
}

void TNodeObject::FillVerbs(QStringList&) {}

void TNodeObject::ExecuteVerb(const QString&) {}

int TNodeObject::GetVerbImageIndex(const QString& verb) {
    for (const TVerbImage& entry : kVerbImages)
        if (IsVerb(verb, entry.caption)) return entry.image;
    return eiNone;
}

bool TNodeObject::ValidateVerb(const QString&) {
    return true;
}

void TNodeObject::Edit() {
    if (fTreeView && fNode) fTreeView->ToggleNode(fNode);
}

void TNodeObject::Delete() {}

// With this default CompareNodeObjects returns 0 for the node, so sorting has no preference
// between it and its siblings.
bool TNodeObject::HasOrder() {
    return false;
}

TNodeStates TNodeObject::GetNodeStates() {
    return {};
}

QString TNodeObject::GetInformation() {
    return QString();
}

QString TNodeObject::GetSql(TSqlType) {
    return QString();
}

TTreeNode* AddNodeToTree(TNodeTree* tree, std::unique_ptr<TNodeObject> node, TTreeNode* parent) {
    // The plain pointer is taken before the move, because node is empty afterwards. A null node is
    // allowed and gives a tree node without an object, which is why the setters below are guarded.
    TNodeObject* object = node.get();
    TTreeNode* treeNode = tree->AddChild(parent, std::move(node));
    if (object) {
        object->SetTreeView(tree);
        object->SetNode(treeNode);
    }
    return treeNode;
}

TTreeNode* TNodeObject::AddNodeToExplorer(std::unique_ptr<TNodeObject> node, TTreeNode* parent) {
    // A null parent stands for the focused node, not for the top of the tree.
    if (!parent) parent = fTreeView->FocusedNode();
    return AddNodeToTree(fTreeView, std::move(node), parent);
}

// The tree runs on the main thread only, so no iteration can be running
// while a node is deleted (the caller is never an iteration callback).
void TNodeObject::DeleteNode(TTreeNode* node) {
    if (!node || !fTreeView) return;
    // The node may be the one that holds this object, so the view is copied to a local first and
    // no member is used once the deletion has begun.
    TNodeTree* tree = fTreeView;
    TCountingScope counting;
    tree->DeleteNode(node);
}

void TNodeObject::FreeNodeObject(TTreeNode* node) {
    if (node && fTreeView) fTreeView->FreeData(node);
}

namespace {
TTreeNode* FindChildByCaption(TTreeNode* parent, const QString& caption) {
    if (!parent) return nullptr;
    for (int i = 0; i < parent->ChildCount(); ++i) {
        TTreeNode* child = parent->Child(i);
        // The whole first caption must match, apart from case: "Users" finds "users" but not
        // "Users2". Nodes without an object are passed over, only direct children are searched,
        // and the first match wins.
        if (child->Data() && child->Data()->GetCaption(0).compare(caption, Qt::CaseInsensitive) == 0)
            return child;
    }
    return nullptr;
}
} // namespace

void TNodeObject::RemoveNode(const QString& nodeName) {
    if (TTreeNode* child = FindChildByCaption(fNode, nodeName)) DeleteNode(child);
}

void TNodeObject::RenameNode(const QString& oldName, const QString& newName) {
    if (TTreeNode* child = FindChildByCaption(fNode, oldName)) {
        // The object is renamed before the repaint is requested, so that the new caption is what
        // gets drawn.
        child->Data()->SetObjectName(newName);
        InvalidateTreeNode(child);
    }
    // The new name may belong elsewhere among its siblings, so sorting comes after the rename. It
    // runs even when no child matched.
    Sort();
}

void TNodeObject::SelectNode(const QString& nodeName) {
    TTreeNode* child = FindChildByCaption(fNode, nodeName);
    if (!child) return;
    // The old selection is cleared first so that the child ends up as the only selected node.
    fTreeView->ClearSelection();
    fTreeView->SetSelected(child, true);
    fTreeView->SetFocusedNode(child);
}

void TNodeObject::Sort() {
    if (fTreeView && fNode) fTreeView->Sort(fNode);
}

QString TNodeObject::GetQuotedName(const QString& name) const {
    return QualifiedObjectName(name, fDatabaseName);
}

std::vector<TTreeNode*> TNodeObject::SelectedNodes() const {
    if (!fTreeView) return {};
    return fTreeView->SelectedNodes();
}

int TNodeObject::SelectedCount() const {
    return fTreeView ? fTreeView->SelectedCount() : 0;
}

bool TNodeObject::AllSelectionDropable() const {
    // One node without an object, or one that refuses CanDrop, makes the answer false. An empty
    // selection gives true, so callers that need at least one node must also check SelectedCount.
    for (TTreeNode* node : SelectedNodes()) {
        TNodeObject* object = node->Data();
        if (!object || !object->CanDrop()) return false;
    }
    return true;
}

int TNodeObject::GetVisibleChildCount(TTreeNode* node) const {
    if (!node) return 0;
    int count = 0;
    for (int i = 0; i < node->ChildCount(); ++i) {
        TTreeNode* child = node->Child(i);
        if (!child->Visible()) continue;
        // Nodes in the nsFields state do not count as children. With five children, one hidden and
        // one in that state, the result is 3.
        if (child->Data() && child->Data()->GetNodeStates().Contains(nsFields)) continue;
        ++count;
    }
    return count;
}

TNodeObject* TNodeObject::NodeObjectOf(TTreeNode* node) {
    return node ? node->Data() : nullptr;
}

void TNodeObject::ListChildCaptions(TTreeNode* node, TChildList& list) {
    list.clear();
    if (!node) return;
    for (int i = 0; i < node->ChildCount(); ++i) {
        TTreeNode* child = node->Child(i);
        // A child without an object is listed with an empty caption, so the list keeps one entry
        // per child in tree order. The stored pointers hold only until their nodes are deleted.
        list.emplace_back(child->Data() ? child->Data()->GetCaption(0) : QString(), child);
    }
}

void TNodeObject::RemoveStaleChildren(const QStringList& names, TChildList& children) {
    QSet<QString> listed;
    listed.reserve(names.size());
    for (const QString& name : names)
        listed.insert(name.toCaseFolded());
    TChildList kept;
    kept.reserve(children.size());
    // Walking from the last child to the first fills kept in reverse. For children A, B, C and
    // names a, c, it keeps C, deletes B and keeps A. An empty names list removes every child.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (listed.contains(it->first.toCaseFolded()))
            kept.push_back(*it);
        else
            DeleteNode(it->second);
    }
    // Reading kept backwards restores the tree order, here C, A to A, C. The caller's list then
    // holds no pointer to a deleted node.
    children.assign(kept.rbegin(), kept.rend());
}

void TNodeObject::InvalidateTreeNode(TTreeNode* node) const {
    if (fTreeView && node) fTreeView->InvalidateNode(node);
}

// ---- sorting -------------------------------------------------------------------

int CompareNodeObjects(TNodeObject* a, TNodeObject* b) {
    if (!a || !b) return 0;
    if (!a->HasOrder() || !b->HasOrder()) return 0;
    const TNodeStates s1 = a->GetNodeStates();
    const TNodeStates s2 = b->GetNodeStates();
    // Captions decide only between nodes with equal state sets; otherwise the states alone set the
    // order.
    if (s1 == s2) return a->GetCaption(0).compare(b->GetCaption(0), Qt::CaseInsensitive);
    // The tests put temporary objects first, then ordinary ones, virtual ones and system ones. An
    // ordinary object compared with a temporary one passes every test and reaches the final 1, so
    // it comes after.
    if (s1.Contains(nsSystem)) return 1;
    if (s1.Contains(nsTemp)) return -1;
    // This test must stay ahead of the one for a virtual first node: virtual against system has to
    // give -1 here, not 1 below.
    if (s2.Contains(nsSystem)) return -1;
    if (s1.Contains(nsVirtual)) return 1;
    if (s2.Contains(nsVirtual)) return -1;
    return 1;
}

// ---- naming objects in SQL ----------------------------------------------------

QString RemoveBrackets(const QString& name) {
    QString result = name;
    // Every bracket goes, not just an enclosing pair: "[a]b" becomes "ab".
    result.remove(QLatin1Char('['));
    result.remove(QLatin1Char(']'));
    return result;
}

QString QualifiedObjectName(const QString& name, const QString& schema) {
    // The pattern is compiled once and kept. Only the schema is tested against it: "aux1" stays
    // bare, while "2nd" and "my db" are quoted. An empty schema becomes MAIN, and the object name
    // is quoted in every case.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    QString prefix;
    if (schema.isEmpty())
        prefix = QStringLiteral("MAIN");
    else if (plain.match(schema).hasMatch())
        prefix = schema;
    else
        prefix = QuoteIdentifier(schema);
    return prefix + QLatin1Char('.') + QuoteIdentifier(name);
}

QString QuoteNameList(const QString& names) {
    // Each name is quoted on its own and the quoted names are joined by plain
    // commas: the result goes into SQL as it stands, so no second quoting
    // (the comma text's double quotes) may wrap a quoted name.
    QStringList items = ReadCommaText(names);
    // Quoting each item before joining keeps a comma inside a name apart from the commas between
    // names.
    for (QString& item : items)
        item = QuoteIdentifier(item, true);
    return items.join(QLatin1Char(','));
}

bool FindOpenObjectEditor(TBkSqlite3DB* database, TObjectEditorKind kind, const QString& objectName,
                          const QString& databaseName) {
    // The kind crosses to the dialog service as a plain number, so renumbering TObjectEditorKind
    // changes what the service is asked for.
    return NodeDialogs().FindOpenObjectEditor(database, static_cast<int>(kind), objectName, databaseName);
}
