/*
 * Fills the explorer's folders of tables, views, triggers, indexes and collations from the schema
 * and runs the commands on the objects listed there. A folder's RefreshChildren collects the names
 * and passes them to RefreshFolder, which keeps the nodes still listed, creates the others through
 * a callback and has tables and views read their fields through RefreshFields. Commands arrive as
 * verbs or as Edit and Delete calls and run inside Guarded, so what they throw ends up as a
 * message. Dropping a single object deletes its own tree node, and with it the object whose method
 * is running, so no member may be used afterwards. TObjectFolders keeps plain pointers to four of
 * the folders and checks them against the tree before it hands one out.
 */
#include "db/foldernodes.h"

#include "components/bksqlite3db.h"
#include "components/sqlitemonitor.h"
#include "db/dbnode.h"
#include "db/dbnoderegistry.h"
#include "db/nodeservices.h"
#include "lib/exception.h"
#include "lib/messages.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>

#include <functional>

namespace {

// The text is translated before the number goes in, so the constant with its "%d" is what gets
// looked up. Untranslated, "Views(%d)" with 12 gives "Views(12)".
QString CountCaption(const char* text, int count) {
    QString caption = Tr(text);
    caption.replace(QStringLiteral("%d"), QString::number(count));
    return caption;
}

// Counts the visible children, so the number follows the hide states and filters and can be lower
// than the number of objects in the schema.
QString FolderCaption(TNodeObject* folder, const char* text) {
    return CountCaption(text, folder->GetVisibleChildCount(folder->Node()));
}

// Field nodes are built unless the owning database node hides them.
bool BuildFields(TNodeObject* node) {
    // A folder without an owning database node has no hide states to ask, so its fields are built.
    TDBNode* owner = OwningDbNode(node);
    return !owner || !owner->HideStates().Contains(nsFields);
}

// The progress of reading a folder's fields: the window is asked at most
// every 30 ms; once the user cancelled, the reading of the owning database
// node counts as cancelled.
class TFieldProgress {
public:
    // The owner is looked up once and may be null. The cancelled state then lives only in the
    // return value of Step, and the caller has to remember it.
    explicit TFieldProgress(TNodeObject* folder) : fOwner(OwningDbNode(folder)) {}

    // False once the reading was cancelled (also by an earlier folder).
    bool Step(int position, int max) {
        // Asked before the clock, so that after a cancel in one folder the next folder stops at
        // its first object instead of opening a window of its own.
        if (fOwner && fOwner->ReadCancelled()) return false;
        // The clock is not valid on the first call, so that call goes straight on to the window.
        // Afterwards a call 10 ms after the last look returns true at once, and one 30 ms after it
        // looks again.
        if (fClock.isValid() && fClock.elapsed() < 30) return true;
        fClock.start();
        // Created on the first step that gets here, so a folder that reads no fields opens no
        // progress window.
        if (!fWindow) fWindow = NodeDialogs().StartReadProgress(Tr("Reading the database's objects..."));
        // Without a window there is nobody to cancel, and the reading goes on.
        if (!fWindow || fWindow->Step(position, max)) return true;
        if (fOwner) fOwner->SetReadCancelled(true);
        return false;
    }

private:
    TDBNode* fOwner;
    QElapsedTimer fClock;
    std::unique_ptr<IReadProgress> fWindow;
};

// Rebuilds a folder from the listed names: children no longer listed go,
// new names get a node of the folder's kind (set up by init), tables and
// views read their fields, and the folder sorts itself. A table or view
// reads its fields when fieldsChanged says so (always without it). The whole
// folder is read in one read transaction. When the user cancels the reading,
// the remaining objects are listed without reading their fields.
void RefreshFolder(TNodeObject* folder, const QStringList& names,
                   const std::function<std::unique_ptr<TNodeObject>(const QString&)>& create, bool withFields,
                   const std::function<bool(TNodeObject*)>& fieldsChanged = nullptr) {
    // Locals are destroyed in reverse order: the read scope ends first, then the held messages
    // appear, then the repaint scope closes. Reordering these three lines would let a message wait
    // for the user while the read transaction is still open.
    TRepaintScope repaint(folder);
    TDeferredMessages messages; // shown after the read transaction
    TSchemaReadScope reading(folder->GetNodeDatabase());
    TNodeObject::TChildList children;
    TNodeObject::ListChildCaptions(folder->Node(), children);
    folder->RemoveStaleChildren(names, children);
    // Cleared by readFields when the user cancels. The loop below then still lists the remaining
    // names, but no further field is read in this refresh.
    bool fields = withFields && BuildFields(folder);
    TFieldProgress progress(folder);
    auto readFields = [&](TNodeObject* object, int position) {
        if (!fields || !object) return;
        // The step comes before fieldsChanged, because that callback may record the table's new
        // CREATE text. A table skipped by a cancel keeps its old text and so still counts as
        // changed at the next refresh.
        if (!progress.Step(position, static_cast<int>(names.size()))) {
            fields = false;
            return;
        }
        if (!fieldsChanged || fieldsChanged(object)) object->RefreshChildren();
    };
    // Nodes by case-folded caption, since SQLite compares object names without regard to case:
    // "Users" in the list finds the node "users". New nodes are entered as well, so a name listed
    // twice gets one node.
    QHash<QString, TTreeNode*> existing;
    existing.reserve(static_cast<qsizetype>(children.size()) + names.size());
    for (const auto& [caption, node] : children)
        existing.insert(caption.toCaseFolded(), node);
    for (int position = 0; position < names.size(); ++position) {
        const QString& name = names[position];
        const QString key = name.toCaseFolded();
        // A node that already exists keeps its object and its visibility. Only its fields may be
        // read again.
        if (TTreeNode* node = existing.value(key)) {
            readFields(node->Data(), position);
            continue;
        }
        // The callback makes the object and sets its name. Connection and schema are set here for
        // every kind, so a callback needs to set them itself only when it uses them earlier, as
        // the one for tables does.
        std::unique_ptr<TNodeObject> child = create(name);
        child->SetNodeDatabase(folder->GetNodeDatabase());
        child->SetDatabaseName(folder->DatabaseName());
        // Taken before the move, which leaves child empty. The tree holds the object from then on.
        TNodeObject* raw = child.get();
        TTreeNode* node = folder->AddNodeToExplorer(std::move(child), folder->Node());
        existing.insert(key, node);
        readFields(raw, position);
        // Has to follow the adding, since UpdateVisible does nothing for an object that has no
        // tree node yet.
        UpdateVisible(raw);
    }
    // Sorted once after the loop, because new nodes were added in the order of the name list.
    folder->Sort();
}

// The field nodes of a table or view: the columns in column order, key
// columns marked (tables only); existing nodes keep their key flag.
void RefreshFields(TNodeObject* node, const QString& objectName, bool readKeys) {
    // Only what changed is touched: nodes of vanished columns go and nodes of new columns are
    // added. When a table with columns a and b gains c, one node is created and the other two stay
    // as they are.
    TRepaintScope repaint(node);
    TBkSqlite3DB* db = node->GetNodeDatabase();
    if (!db) return;
    TNodeObject::TChildList children;
    TNodeObject::ListChildCaptions(node->Node(), children);
    // The temporary master table lives in the temp schema, whichever folder lists it.
    const bool tempMaster =
        objectName.compare(QStringLiteral("sqlite_temp_master"), Qt::CaseInsensitive) == 0;
    // Used for reading the columns only. The field nodes below get the schema of their parent
    // node, also for the temporary master table.
    const QString schema = tempMaster ? QStringLiteral("temp") : node->DatabaseName();
    QStringList columns;
    QStringList keys;
    QString error;
    // Both values go in with a single arg call. With two calls in a row, a "%2" inside the
    // object's name would be replaced by the error text.
    if (!db->GetColumns(schema, objectName, columns, keys, error))
        MsgError(
            Tr("Retriving %1's Field List Failed: %2").arg(QualifiedObjectName(objectName, schema), error));
    if (!readKeys) keys.clear();
    node->RemoveStaleChildren(columns, children);
    QSet<QString> existing;
    for (const auto& [caption, child] : children)
        existing.insert(caption.toCaseFolded());
    // Key names are folded like the column names, so a key reported as "id" marks the column "ID".
    QSet<QString> keySet;
    for (const QString& key : keys)
        keySet.insert(key.toCaseFolded());
    // The folded name is entered after each addition, so two columns that differ only in case
    // share one node.
    for (const QString& column : columns) {
        const QString folded = column.toCaseFolded();
        if (existing.contains(folded)) continue;
        auto field = std::make_unique<TFieldNode>();
        field->SetNodeDatabase(db);
        field->SetFieldName(column);
        field->SetDatabaseName(node->DatabaseName());
        field->SetIsPK(keySet.contains(folded));
        node->AddNodeToExplorer(std::move(field), node->Node());
        existing.insert(folded);
    }
}

// Runs a verb and shows what it raised.
template <class Action> void Guarded(Action action, const char* format = nullptr) {
    // The format is translated here, so callers pass the plain constant marked with TrNoop.
    // Without a format an empty string is handed on.
    RunReported(action, QString(), format ? Tr(format) : QString());
}

// Turns the selection into objects of one kind and throws at the first node of another kind.
// Callers loop over the finished list, so a mixed selection fails before anything is dropped or
// emptied.
template <class Node> std::vector<Node*> SelectedOf(const std::vector<TTreeNode*>& selection) {
    std::vector<Node*> nodes;
    for (TTreeNode* treeNode : selection) {
        auto* node = dynamic_cast<Node*>(treeNode->Data());
        if (!node) throw Exception(QStringLiteral("Invalid class typecast"));
        nodes.push_back(node);
    }
    return nodes;
}

// The limit keeps the opened query from asking for all rows of a large table.
void OpenQuery(TNodeObject* node, const QString& objectName) {
    NodeDialogs().OpenQueryWindow(
        node->GetNodeDatabase(),
        QStringLiteral("Select * From %1 Limit 1000").arg(node->GetQuotedName(objectName)));
}

// Drops every selected node of the kind with its quoted name; the first error
// ends the loop. Afterwards the connection's branches are re-read.
template <class Node>
void DropSelected(TNodeObject* self, const char* question, std::initializer_list<TRefreshMode> refresh,
                  void (TBkSqlite3DB::*drop)(const QString&), QString (Node::*name)() const) {
    // The question comes before anything is read or changed, so declining it also skips the
    // refresh at the end.
    if (!MsgWarningYesNo(Tr(question))) return;
    // Held in a local because the refresh may delete self. The one connection serves all selected
    // nodes, so the selection has to lie within it.
    TBkSqlite3DB* db = self->GetNodeDatabase();
    // A copy of the selection, taken before the refresh rebuilds the tree.
    const std::vector<TTreeNode*> selection = self->TreeView()->SelectedNodes();
    try {
        for (Node* node : SelectedOf<Node>(selection))
            (db->*drop)(node->GetQuotedName((node->*name)()));
    } catch (const Exception& e) {
        // Caught here rather than in Guarded so that the refresh still runs. If the second of
        // three drops fails, the first object is already gone, the third is untouched, and the
        // tree has to show that.
        MsgError(e.Message());
    }
    // The refresh deletes the dropped nodes, this one among them.
    for (TRefreshMode mode : refresh)
        RefreshDbNodes(db, mode);
}

// The format is a prefix without a placeholder, and the quoted name is put after it. "Drop View If
// Exists " and the name v give a complete statement, in which no schema is named.
QString DropStatement(const char* format, const QString& name) {
    return QString::fromLatin1(format) + QuoteIdentifier(name);
}

} // namespace

// Hides a node that falls under the hide states and never shows one again, so it suits nodes just
// added. The kind decides what counts: system and temporary for tables, temporary for views and
// triggers, the automatic flag for indexes. Other kinds are left alone.
void UpdateVisible(TNodeObject* node) {
    TNodeTree* tree = node ? node->TreeView() : nullptr;
    if (!tree || !node->Node()) return;
    const TNodeStates hide = tree->HideStates();
    // Taken from the schema and not from the node states, because a system or virtual table in the
    // temp schema does not carry nsTemp.
    const bool temp = TBkSqlite3DB::IsTempObj(node->DatabaseName());
    if (auto* table = dynamic_cast<TTableNode*>(node)) {
        if (table->NodeStates().Contains(nsSystem) && hide.Contains(nsSystem))
            tree->SetVisible(node->Node(), false);
        else if (temp && hide.Contains(nsTemp))
            tree->SetVisible(node->Node(), false);
    } else if (dynamic_cast<TViewNode*>(node) || dynamic_cast<TTriggerNode*>(node)) {
        if (temp && hide.Contains(nsTemp)) tree->SetVisible(node->Node(), false);
    } else if (auto* index = dynamic_cast<TIndexNode*>(node)) {
        if (index->IsSysIndex() && hide.Contains(nsSystem)) tree->SetVisible(node->Node(), false);
    }
}

// ---- folders ------------------------------------------------------------------------

QString TTablesNode::GetCaption(int) {
    // While the counts are held back, a fixed text stands in for the number.
    if (!ShowChildCounts()) return Tr("Tables(Counting...)");
    return FolderCaption(this, TrNoop("Tables(%d)"));
}

// Only lists what the menu offers. A verb added here also needs a branch in ExecuteVerb, which
// passes over verbs it does not know.
void TTablesNode::FillVerbs(QStringList& verbs) {
    verbs << Verb(Verbs::RefreshTables) << Verb(Verbs::Separator) << Verb(Verbs::NewTable)
          << Verb(Verbs::NewVirtualTable);
}

void TTablesNode::ExecuteVerb(const QString& verb) {
    Guarded([&] {
        if (IsVerb(verb, Verbs::RefreshTables))
            RefreshChildren();
        else if (IsVerb(verb, Verbs::NewTable))
            NodeDialogs().ShowTableEditor(QString(), fDatabase, DatabaseName());
        else if (IsVerb(verb, Verbs::NewVirtualTable))
            NodeDialogs().ShowVirtualTableEditor(QString(), fDatabase, DatabaseName());
    });
}

void TTablesNode::RefreshChildren() {
    // Without a connection this list stays empty, and RefreshFolder then removes the children that
    // are there.
    QStringList names;
    // The CREATE text of every table, read in one statement: virtual tables
    // have no root page, and a table whose text did not change since its
    // fields were read keeps them.
    QHash<QString, TBkSqlite3DB::TSchemaEntry> entries;
    TDeferredMessages messages; // shown after the read transaction
    // Opened before the first query, so that the names, the CREATE texts and the fields read
    // further down belong to one state of the schema. RefreshFolder opens scopes of its own inside
    // these, so both kinds have to nest.
    TSchemaReadScope reading(fDatabase);
    if (fDatabase) {
        fDatabase->GetAllTables(names, true, DatabaseName());
        std::vector<TBkSqlite3DB::TSchemaEntry> rows;
        fDatabase->GetSchemaEntries(QStringLiteral("table"), DatabaseName(), rows);
        entries.reserve(static_cast<qsizetype>(rows.size()));
        for (auto& row : rows)
            entries.insert(row.Name.toCaseFolded(), std::move(row));
    }
    // An empty text means that there is no entry, or an entry without CREATE text. The comparison
    // below treats both as changed.
    auto schemaSql = [&entries](const QString& name) {
        const auto found = entries.constFind(name.toCaseFolded());
        return found == entries.cend() ? QString() : found->Sql;
    };
    RefreshFolder(
        this, names,
        [&](const QString& name) {
            // Connection, schema and name must be set before InitNodeStates, which reads all
            // three. RefreshFolder sets the first two again, but only after this callback has
            // returned.
            auto table = std::make_unique<TTableNode>();
            table->SetNodeDatabase(fDatabase);
            table->SetDatabaseName(DatabaseName());
            table->SetTableName(name);
            const auto found = entries.constFind(name.toCaseFolded());
            // Passing the flag from the rows already read spares one IsVirtualTable call for each
            // table. A name without an entry counts as not virtual.
            table->InitNodeStates(found != entries.cend() && found->RootPage == 0);
            return table;
        },
        true,
        [&](TNodeObject* object) {
            auto* table = dynamic_cast<TTableNode*>(object);
            if (!table) return true;
            const QString sql = schemaSql(table->TableName());
            // The schema tables have no CREATE text of their own: always re-read.
            if (sql.isEmpty() || sql != table->SchemaSql()) {
                // Recorded before the fields are read, so the next refresh compares with this
                // text. After an ALTER TABLE that adds a column the stored text differs once, the
                // fields are read, and later refreshes skip them again.
                table->SetSchemaSql(sql);
                return true;
            }
            return false;
        });
}

QString TViewsNode::GetCaption(int) {
    return FolderCaption(this, TrNoop("Views(%d)"));
}

void TViewsNode::FillVerbs(QStringList& verbs) {
    verbs << Verb(Verbs::RefreshViews) << Verb(Verbs::Separator) << Verb(Verbs::NewView);
}

void TViewsNode::ExecuteVerb(const QString& verb) {
    Guarded([&] {
        if (IsVerb(verb, Verbs::RefreshViews))
            RefreshChildren();
        else if (IsVerb(verb, Verbs::NewView))
            NodeDialogs().ShowViewEditor(QString(), fDatabase, DatabaseName());
    });
}

// No fieldsChanged callback is passed, so the fields of every view are read at each refresh.
// Comparing texts would not do here: the columns of a view over "Select *" can change with the
// table while its own CREATE text stays the same.
void TViewsNode::RefreshChildren() {
    QStringList names;
    if (fDatabase) fDatabase->GetViewNames(names, DatabaseName());
    RefreshFolder(
        this, names,
        [](const QString& name) {
            auto view = std::make_unique<TViewNode>();
            view->SetViewName(name);
            return view;
        },
        true);
}

QString TTriggersNode::GetCaption(int) {
    return FolderCaption(this, TrNoop("Triggers(%d)"));
}

void TTriggersNode::FillVerbs(QStringList& verbs) {
    verbs << Verb(Verbs::RefreshTrigger) << Verb(Verbs::Separator) << Verb(Verbs::NewTrigger);
}

void TTriggersNode::ExecuteVerb(const QString& verb) {
    Guarded([&] {
        if (IsVerb(verb, Verbs::RefreshTrigger))
            RefreshChildren();
        else if (IsVerb(verb, Verbs::NewTrigger))
            NodeDialogs().ShowTriggerEditor(QString(), fDatabase, DatabaseName());
    });
}

// Triggers have no field nodes, so the refresh only brings the list of names up to date, and no
// progress window comes up.
void TTriggersNode::RefreshChildren() {
    QStringList names;
    if (fDatabase) fDatabase->GetTriggerNames(names, DatabaseName());
    RefreshFolder(
        this, names,
        [](const QString& name) {
            auto trigger = std::make_unique<TTriggerNode>();
            trigger->SetTriggerName(name);
            return trigger;
        },
        false);
}

QString TIndexesNode::GetCaption(int) {
    return FolderCaption(this, TrNoop("Indices(%d)"));
}

void TIndexesNode::FillVerbs(QStringList& verbs) {
    verbs << Verb(Verbs::RefreshIndices) << Verb(Verbs::Separator) << Verb(Verbs::NewIndex);
}

void TIndexesNode::ExecuteVerb(const QString& verb) {
    Guarded([&] {
        if (IsVerb(verb, Verbs::RefreshIndices))
            RefreshChildren();
        else if (IsVerb(verb, Verbs::NewIndex))
            NodeDialogs().ShowIndexEditor(QString(), fDatabase, DatabaseName());
    });
}

void TIndexesNode::RefreshChildren() {
    QStringList names;
    // Automatic indexes have no CREATE text: one statement tells them all.
    QSet<QString> automatic;
    TDeferredMessages messages; // shown after the read transaction
    // The list of indexes and the rows that tell the automatic ones apart must come from the same
    // state of the schema. Otherwise an index created in between would be missing from one of
    // them.
    TSchemaReadScope reading(fDatabase);
    if (fDatabase) {
        fDatabase->GetAllIndexes(names, true, DatabaseName());
        std::vector<TBkSqlite3DB::TSchemaEntry> rows;
        fDatabase->GetSchemaEntries(QStringLiteral("index"), DatabaseName(), rows);
        for (const auto& row : rows)
            if (row.Sql.trimmed().isEmpty()) automatic.insert(row.Name);
    }
    RefreshFolder(
        this, names,
        [&](const QString& name) {
            auto index = std::make_unique<TIndexNode>();
            index->SetIndexName(name);
            // Set before the node joins the tree, because UpdateVisible reads the flag right after
            // the adding and hides automatic indexes along with the system objects.
            index->SetIsSysIndex(automatic.contains(name));
            return index;
        },
        false);
}

QString TCollationsNode::GetCaption(int) {
    return FolderCaption(this, TrNoop("Collations(%d)"));
}

void TCollationsNode::FillVerbs(QStringList& verbs) {
    verbs << Verb(Verbs::RefreshCollations) << Verb(Verbs::Separator) << Verb(Verbs::NewCollation);
}

void TCollationsNode::ExecuteVerb(const QString& verb) {
    Guarded([&] {
        // The list is read again after the dialog only when it reports success. A cancelled dialog
        // leaves the folder alone.
        if (IsVerb(verb, Verbs::RefreshCollations))
            RefreshChildren();
        else if (IsVerb(verb, Verbs::NewCollation) && NodeDialogs().ShowNewCollation(fDatabase))
            RefreshChildren();
    });
}

void TCollationsNode::RefreshChildren() {
    QStringList names;
    if (fDatabase) fDatabase->GetCollations(names, QString());
    RefreshFolder(
        this, names,
        [](const QString& name) {
            auto collation = std::make_unique<TCollationNode>();
            collation->SetCollationName(name);
            return collation;
        },
        false);
}

// ---- the folder set -----------------------------------------------------------------

template <class Folder> Folder* TObjectFolders::Checked(Folder*& field) const {
    // The stored pointer may point to a folder the tree has already deleted, so it is compared by
    // address with the owner's direct children and not followed. A pointer that is not found is
    // set to null, and EnsureOne can then create the folder anew.
    if (!field) return nullptr;
    if (TTreeNode* node = fOwner->Node())
        for (int i = 0; i < node->ChildCount(); ++i)
            if (node->Child(i)->Data() == field) return field;
    field = nullptr;
    return nullptr;
}

TTablesNode* TObjectFolders::Tables() {
    return Checked(fTables);
}
TViewsNode* TObjectFolders::Views() {
    return Checked(fViews);
}
TTriggersNode* TObjectFolders::Triggers() {
    return Checked(fTriggers);
}
TIndexesNode* TObjectFolders::Indexes() {
    return Checked(fIndexes);
}

template <class Folder>
void TObjectFolders::EnsureOne(Folder*& field, TNodeState state, TNodeStates hidden,
                               const QString& databaseName) {
    // Leaves an existing folder in place even when its state is now hidden: hiding prevents
    // creation here and removes nothing. The check runs first, so an outdated pointer is cleared
    // in either case.
    if (Checked(field) || hidden.Contains(state)) return;
    auto folder = std::make_unique<Folder>();
    folder->SetNodeDatabase(fOwner->GetNodeDatabase());
    folder->SetDatabaseName(databaseName);
    // Taken before the move, after which folder is empty. The tree owns the object, and this
    // pointer only observes it.
    field = folder.get();
    fOwner->AddNodeToExplorer(std::move(folder), fOwner->Node());
}

// May be called repeatedly: folders that are present stay, and only missing ones that are not
// hidden are added. New folders start empty until Refresh fills them.
void TObjectFolders::Ensure(TNodeStates hidden, const QString& databaseName) {
    EnsureOne(fTables, nsTable, hidden, databaseName);
    EnsureOne(fViews, nsView, hidden, databaseName);
    EnsureOne(fTriggers, nsTrigger, hidden, databaseName);
    EnsureOne(fIndexes, nsIndex, hidden, databaseName);
}

void TObjectFolders::Refresh() {
    // Each folder is looked up right before its own refresh, so one that was never created, or
    // that has left the tree by then, is skipped.
    if (TTablesNode* f = Tables()) f->RefreshChildren();
    if (TViewsNode* f = Views()) f->RefreshChildren();
    if (TTriggersNode* f = Triggers()) f->RefreshChildren();
    if (TIndexesNode* f = Indexes()) f->RefreshChildren();
}

// Forgets the pointers and deletes nothing. If the folders were still in the tree, the next Ensure
// would add a second set beside them.
void TObjectFolders::Clear() {
    fTables = nullptr;
    fViews = nullptr;
    fTriggers = nullptr;
    fIndexes = nullptr;
}

// ---- tables -------------------------------------------------------------------------

void TTableNode::InitNodeStates() {
    // Asks the database about this one table. The tables folder uses the other overload with an
    // answer it already has.
    InitNodeStates(fDatabase && fDatabase->IsVirtualTable(fTableName, DatabaseName()));
}

// Sets at most one state, in the order system, virtual, temporary. A virtual table in the temp
// schema therefore carries nsVirtual alone, and without a connection the set stays empty, which
// shows as a plain table.
void TTableNode::InitNodeStates(bool isVirtual) {
    fNodeStates = {};
    if (!fDatabase) return;
    if (fDatabase->IsSysTable(fTableName))
        fNodeStates = {nsSystem};
    else if (isVirtual)
        fNodeStates = {nsVirtual};
    else if (TBkSqlite3DB::IsTempObj(DatabaseName()))
        fNodeStates = {nsTemp};
}

void TTableNode::GetForeignTables(QStringList& list) {
    // Cleared before the connection is checked, so the caller never sees old entries.
    list.clear();
    if (!fDatabase) return;
    std::vector<std::unique_ptr<TForeignKey>> keys;
    fDatabase->GetForeignKeys(DatabaseName(), fTableName, keys);
    // One entry per key, without merging: two keys that refer to the same table give its name
    // twice.
    for (const auto& key : keys)
        list << key->ForeignTable();
}

int TTableNode::GetImageIndex(int) {
    if (fNodeStates.Contains(nsSystem)) return eiSystemTable;
    if (fNodeStates.Contains(nsTemp)) return eiTempTable;
    if (fNodeStates.Contains(nsVirtual)) return eiVirtualTable;
    return eiTable;
}

QString TTableNode::GetInformation() {
    if (fNodeStates.Contains(nsSystem)) return Tr("System Table");
    if (fNodeStates.Contains(nsTemp)) return Tr("Temporary Table");
    if (fNodeStates.Contains(nsVirtual)) return Tr("Virtual Table");
    return Tr("Physical Table");
}

QString TTableNode::GetSql(TSqlType sqlType) {
    // Only the drop statement is made here; any other type gives an empty text.
    return sqlType == stDrop ? DropStatement("Drop Table If Exists ", fTableName) : QString();
}

bool TTableNode::CanDrop() {
    // Goes through ValidateVerb so that the menu, Delete and the rules for selections share one
    // answer to whether a table may be dropped.
    return ValidateVerb(Verb(Verbs::DropTable));
}

void TTableNode::FillVerbs(QStringList& verbs) {
    // From two selected nodes on, only verbs that work on the whole selection are offered, since
    // the others act on this node alone.
    if (SelectedCount() >= 2) {
        verbs << Verb(Verbs::DropTables) << Verb(Verbs::EmptyTables);
        return;
    }
    verbs << Verb(Verbs::RefreshFields) << Verb(IsVirtual() ? Verbs::ViewVirtual : Verbs::EditTable)
          << Verb(Verbs::Separator) << Verb(Verbs::DropTable) << Verb(Verbs::EmptyTable)
          << Verb(Verbs::RenameTable) << Verb(Verbs::Reindex) << Verb(Verbs::AnalyzeTable)
          << Verb(Verbs::QueryData);
}

bool TTableNode::ValidateVerb(const QString& verb) {
    // These verbs change the table itself and are refused for system tables. ViewVirtual is not
    // among them and falls through to true.
    if (IsVerb(verb, Verbs::DropTable) || IsVerb(verb, Verbs::EmptyTable) || IsVerb(verb, Verbs::EditTable) ||
        IsVerb(verb, Verbs::RenameTable))
        return !IsSystem();
    if (IsVerb(verb, Verbs::Reindex))
        return fTableName.compare(QStringLiteral("sqlite_temp_master"), Qt::CaseInsensitive) != 0;
    // These depend on all selected nodes, not just on this one.
    if (IsVerb(verb, Verbs::DropTables) || IsVerb(verb, Verbs::EmptyTables)) return AllSelectionDropable();
    return true;
}

void TTableNode::ExecuteVerb(const QString& verb) {
    Guarded([&] {
        // The verb runs without a call to ValidateVerb. DoDrop deletes this object, so nothing
        // that uses a member may follow the chain inside the lambda.
        if (IsVerb(verb, Verbs::DropTable))
            DoDrop();
        else if (IsVerb(verb, Verbs::EmptyTable))
            DoEmpty();
        else if (IsVerb(verb, Verbs::EditTable) || IsVerb(verb, Verbs::ViewVirtual))
            DoEdit();
        else if (IsVerb(verb, Verbs::RenameTable))
            DoRename();
        else if (IsVerb(verb, Verbs::Reindex))
            DoReindex();
        else if (IsVerb(verb, Verbs::DropTables))
            DoDropSelected();
        else if (IsVerb(verb, Verbs::EmptyTables))
            DoEmptySelected();
        else if (IsVerb(verb, Verbs::RefreshFields))
            RefreshChildren();
        else if (IsVerb(verb, Verbs::AnalyzeTable))
            DoAnalyze();
        else if (IsVerb(verb, Verbs::QueryData))
            OpenQuery(this, fTableName);
    });
}

void TTableNode::Edit() {
    Guarded([&] {
        // A system table that is not virtual has no editor and gets the base class's handling.
        if (IsVirtual() || ValidateVerb(Verb(Verbs::EditTable)))
            DoEdit();
        else
            TNodeObject::Edit();
    });
}

void TTableNode::Delete() {
    Guarded([&] {
        // The plural verb is validated against the whole selection, the single verb against this
        // node.
        if (SelectedCount() > 1 && ValidateVerb(Verb(Verbs::DropTables)))
            DoDropSelected();
        else if (ValidateVerb(Verb(Verbs::DropTable)))
            DoDrop();
    });
}

void TTableNode::RefreshChildren() {
    RefreshFields(this, fTableName, true);
}

void TTableNode::DoEdit() {
    const TObjectEditorKind kind = IsVirtual() ? oekVirtualTable : oekTable;
    // An editor that is already open for this table ends the call, so the same object is not
    // edited in two places. Kind, name and schema together identify it.
    if (FindOpenObjectEditor(fDatabase, kind, fTableName, DatabaseName())) return;
    // Read from the database at this moment and not taken from SchemaSql, which is only as recent
    // as the last folder refresh.
    const QString sql = fDatabase->GetSQL(fTableName, QStringLiteral("table"), DatabaseName());
    if (IsVirtual())
        NodeDialogs().ShowVirtualTableEditor(sql, fDatabase, DatabaseName());
    else
        NodeDialogs().ShowTableEditor(sql, fDatabase, DatabaseName());
}

void TTableNode::DoDrop() {
    const QString quoted = GetQuotedName(fTableName);
    if (!MsgWarningYesNo(Tr("Delete table %1?").arg(quoted))) return;
    // Copied to a local because fDatabase disappears with this object in DeleteNode, while the
    // refresh still needs the connection.
    TBkSqlite3DB* db = fDatabase;
    // Comes before the node is deleted: when the drop throws, the node stays in the tree and
    // Guarded shows the error.
    db->DropTable(quoted);
    DeleteNode(Node()); // this object is gone from here on
    // SQLite removes a table's indexes and triggers together with it, so more than the tables
    // folder has to be read again.
    RefreshDbNodes(db, rmDb);
}

void TTableNode::DoDropSelected() {
    DropSelected<TTableNode>(this, TrNoop("Delete all selected tables?"), {rmDb}, &TBkSqlite3DB::DropTable,
                             &TTableNode::TableName);
}

void TTableNode::DoEmpty() {
    const QString quoted = GetQuotedName(fTableName);
    if (!MsgWarningYesNo(Tr("Empty TABLE %1").arg(quoted))) return;
    // A failure throws past the success message, and Guarded shows the error instead.
    fDatabase->EmptyTable(quoted);
    MsgInformation(Tr("Empty Table %1 Ok!").arg(quoted));
}

void TTableNode::DoEmptySelected() {
    if (!MsgWarningYesNo(Tr("Empty all selected tables?"))) return;
    // The first error ends the loop and skips the message below. The loop does not undo the tables
    // emptied before it.
    for (TTableNode* node : SelectedOf<TTableNode>(SelectedNodes()))
        fDatabase->EmptyTable(node->GetQuotedName(node->TableName()));
    MsgInformation(Tr("Empty Tables Ok!"));
}

void TTableNode::DoAnalyze() {
    const QString quoted = GetQuotedName(fTableName);
    // Yes is passed as the default answer, unlike in the questions before dropping and emptying:
    // analyzing gathers statistics and leaves the rows alone.
    if (!MsgWarningYesNo(Tr("Analyze %1").arg(quoted), daYes)) return;
    fDatabase->AnalyzeTable(quoted);
    MsgInformation(Tr("Analyze %1 Ok!").arg(quoted));
}

void TTableNode::DoRename() {
    QString newName;
    if (!NodeDialogs().ShowRenameForm(Tr("Enter new name for Table %1").arg(fTableName), fTableName, newName))
        return;
    // The database goes first. If it refuses the name, the exception leaves fTableName and the
    // tree as they were.
    fDatabase->RenameTable(GetQuotedName(fTableName), newName);
    fTableName = newName;
    Invalidate();
    // The siblings are ordered by caption among other things, so the new name can belong in
    // another place. SchemaSql still holds the text with the old name, so the next folder refresh
    // finds a difference and reads the fields once more.
    if (TNodeObject* folder = ParentNode()) folder->Sort();
}

void TTableNode::DoReindex() {
    const QString quoted = GetQuotedName(fTableName);
    fDatabase->ReIndex(quoted);
    MsgInformation(Tr("Reindex %1 Ok!").arg(quoted));
}

// ---- views --------------------------------------------------------------------------

int TViewNode::GetImageIndex(int) {
    return TBkSqlite3DB::IsTempObj(DatabaseName()) ? eiTempView : eiView;
}

// Worked out from the schema on each call, so unlike a table's states nothing has to be
// initialized after the schema is set.
TNodeStates TViewNode::GetNodeStates() {
    return TBkSqlite3DB::IsTempObj(DatabaseName()) ? TNodeStates{nsTemp} : TNodeStates{};
}

QString TViewNode::GetInformation() {
    return TBkSqlite3DB::IsTempObj(DatabaseName()) ? Tr("Temporary View") : Tr("Physical View");
}

QString TViewNode::GetSql(TSqlType sqlType) {
    return sqlType == stDrop ? DropStatement("Drop View If Exists ", fViewName) : QString();
}

void TViewNode::FillVerbs(QStringList& verbs) {
    if (SelectedCount() >= 2) {
        verbs << Verb(Verbs::DropViews);
        return;
    }
    verbs << Verb(Verbs::RefreshFields) << Verb(Verbs::EditView) << Verb(Verbs::Separator)
          << Verb(Verbs::DropView) << Verb(Verbs::QueryData);
}

void TViewNode::ExecuteVerb(const QString& verb) {
    Guarded([&] {
        if (IsVerb(verb, Verbs::EditView))
            DoEdit();
        else if (IsVerb(verb, Verbs::QueryData))
            OpenQuery(this, fViewName);
        else if (IsVerb(verb, Verbs::DropView))
            DoDrop();
        else if (IsVerb(verb, Verbs::DropViews))
            DropSelected<TViewNode>(this, TrNoop("Delete all selected views?"), {rmView, rmTrigger, rmAttach},
                                    &TBkSqlite3DB::DropView, &TViewNode::ViewName);
        else if (IsVerb(verb, Verbs::RefreshFields))
            RefreshChildren();
    });
}

void TViewNode::Edit() {
    Guarded([&] { DoEdit(); });
}

void TViewNode::Delete() {
    Guarded([&] {
        if (SelectedCount() >= 2)
            DropSelected<TViewNode>(this, TrNoop("Delete all selected views?"), {rmView, rmTrigger, rmAttach},
                                    &TBkSqlite3DB::DropView, &TViewNode::ViewName);
        else
            DoDrop();
    });
}

void TViewNode::RefreshChildren() {
    // Views have no key columns, so no field is marked as one.
    RefreshFields(this, fViewName, false);
}

void TViewNode::DoEdit() {
    if (FindOpenObjectEditor(fDatabase, oekView, fViewName, DatabaseName())) return;
    NodeDialogs().ShowViewEditor(fDatabase->GetSQL(fViewName, QStringLiteral("view"), DatabaseName()),
                                 fDatabase, DatabaseName());
}

void TViewNode::DoDrop() {
    const QString quoted = GetQuotedName(fViewName);
    if (!MsgWarningYesNo(Tr("Delete view %1?").arg(quoted))) return;
    // Kept for the two refreshes, which run after this object is gone.
    TBkSqlite3DB* db = fDatabase;
    db->DropView(quoted);
    DeleteNode(Node()); // this object is gone from here on
    // SQLite drops the triggers of a view together with it, so the trigger folder may hold nodes
    // that no longer exist in the schema.
    RefreshDbNodes(db, rmTrigger);
    RefreshDbNodes(db, rmAttach);
}

// ---- triggers -----------------------------------------------------------------------

int TTriggerNode::GetImageIndex(int) {
    return TBkSqlite3DB::IsTempObj(DatabaseName()) ? eiTempTrigger : eiTrigger;
}

TNodeStates TTriggerNode::GetNodeStates() {
    return TBkSqlite3DB::IsTempObj(DatabaseName()) ? TNodeStates{nsTemp} : TNodeStates{};
}

QString TTriggerNode::GetInformation() {
    return TBkSqlite3DB::IsTempObj(DatabaseName()) ? Tr("Temporary Trigger") : Tr("Physical Trigger");
}

QString TTriggerNode::GetSql(TSqlType sqlType) {
    return sqlType == stDrop ? DropStatement("Drop Trigger If Exists ", fTriggerName) : QString();
}

void TTriggerNode::FillVerbs(QStringList& verbs) {
    if (SelectedCount() >= 2) {
        verbs << Verb(Verbs::DropTriggers);
        return;
    }
    verbs << Verb(Verbs::EditTrigger) << Verb(Verbs::Separator) << Verb(Verbs::DropTrigger);
}

void TTriggerNode::ExecuteVerb(const QString& verb) {
    Guarded([&] {
        if (IsVerb(verb, Verbs::EditTrigger))
            DoEdit();
        else if (IsVerb(verb, Verbs::DropTrigger))
            DoDrop();
        else if (IsVerb(verb, Verbs::DropTriggers))
            DropSelected<TTriggerNode>(this, TrNoop("Delete all selected triggers?"), {rmTrigger, rmAttach},
                                       &TBkSqlite3DB::DropTrigger, &TTriggerNode::TriggerName);
    });
}

void TTriggerNode::Edit() {
    Guarded([&] { DoEdit(); });
}

void TTriggerNode::Delete() {
    Guarded([&] {
        // From two nodes on, the whole selection is dropped after one question. Otherwise only
        // this trigger goes, after a question that names it.
        if (SelectedCount() >= 2)
            DropSelected<TTriggerNode>(this, TrNoop("Delete all selected triggers?"), {rmTrigger, rmAttach},
                                       &TBkSqlite3DB::DropTrigger, &TTriggerNode::TriggerName);
        else
            DoDrop();
    });
}

void TTriggerNode::DoEdit() {
    if (FindOpenObjectEditor(fDatabase, oekTrigger, fTriggerName, DatabaseName())) return;
    NodeDialogs().ShowTriggerEditor(
        fDatabase->GetSQL(fTriggerName, QStringLiteral("trigger"), DatabaseName()), fDatabase,
        DatabaseName());
}

void TTriggerNode::DoDrop() {
    const QString quoted = GetQuotedName(fTriggerName);
    if (!MsgWarningYesNo(Tr("Delete trigger %1?").arg(quoted))) return;
    // When this throws, the line below is not reached and the node stays. No other branch is read
    // again, since removing a trigger takes no other object with it.
    fDatabase->DropTrigger(quoted);
    DeleteNode(Node()); // this object is gone from here on
}

// ---- indexes ------------------------------------------------------------------------

int TIndexNode::GetImageIndex(int) {
    // The automatic flag is tested before the schema, so an automatic index of a temporary table
    // shows as a system index. GetNodeStates and GetInformation keep the same order.
    if (fIsSysIndex) return eiSystemIndex;
    if (TBkSqlite3DB::IsTempObj(DatabaseName())) return eiTempIndex;
    return eiIndex;
}

TNodeStates TIndexNode::GetNodeStates() {
    if (fIsSysIndex) return {nsSystem};
    if (TBkSqlite3DB::IsTempObj(DatabaseName())) return {nsTemp};
    return {};
}

QString TIndexNode::GetInformation() {
    if (fIsSysIndex) return Tr("System Index");
    if (TBkSqlite3DB::IsTempObj(DatabaseName())) return Tr("Temporary Index");
    return Tr("Physical Index");
}

QString TIndexNode::GetSql(TSqlType sqlType) {
    return sqlType == stDrop ? DropStatement("Drop Index  If Exists ", fIndexName) : QString();
}

bool TIndexNode::CanDrop() {
    return ValidateVerb(Verb(Verbs::DropIndex));
}

void TIndexNode::FillVerbs(QStringList& verbs) {
    if (SelectedCount() >= 2) {
        verbs << Verb(Verbs::DropIndices);
        return;
    }
    // An automatic index can be viewed but not edited, because SQLite makes it for a constraint
    // and stores no CREATE text for it.
    verbs << Verb(fIsSysIndex ? Verbs::ViewIndex : Verbs::EditIndex) << Verb(Verbs::Separator)
          << Verb(Verbs::DropIndex) << Verb(Verbs::Reindex);
}

bool TIndexNode::ValidateVerb(const QString& verb) {
    // Looking at an index and rebuilding it are allowed for automatic ones too.
    if (IsVerb(verb, Verbs::EditIndex) || IsVerb(verb, Verbs::ViewIndex) || IsVerb(verb, Verbs::Reindex))
        return true;
    if (IsVerb(verb, Verbs::DropIndices)) return AllSelectionDropable();
    // Everything else, dropping above all, is refused for automatic indexes: SQLite does not let
    // them be dropped apart from their table.
    return !fIsSysIndex;
}

void TIndexNode::ExecuteVerb(const QString& verb) {
    Guarded([&] {
        if (IsVerb(verb, Verbs::EditIndex) || IsVerb(verb, Verbs::ViewIndex)) {
            DoEdit();
        } else if (IsVerb(verb, Verbs::Reindex)) {
            // Runs without a question, since rebuilding an index leaves the data as it is.
            const QString quoted = GetQuotedName(fIndexName);
            fDatabase->ReIndex(quoted);
            MsgInformation(Tr("Reindex %1 Ok!").arg(quoted));
        } else if (IsVerb(verb, Verbs::DropIndices)) {
            DropSelected<TIndexNode>(this, TrNoop("Delete all selected indices?"), {rmIndex, rmAttach},
                                     &TBkSqlite3DB::DropIndex, &TIndexNode::IndexName);
        } else if (IsVerb(verb, Verbs::DropIndex)) {
            DoDrop();
        }
    });
}

void TIndexNode::Edit() {
    Guarded([&] { DoEdit(); });
}

void TIndexNode::Delete() {
    Guarded([&] {
        if (SelectedCount() > 1 && ValidateVerb(Verb(Verbs::DropIndices)))
            DropSelected<TIndexNode>(this, TrNoop("Delete all selected indices?"), {rmIndex, rmAttach},
                                     &TBkSqlite3DB::DropIndex, &TIndexNode::IndexName);
        else if (ValidateVerb(Verb(Verbs::DropIndex)))
            DoDrop();
    });
}

void TIndexNode::DoEdit() {
    if (FindOpenObjectEditor(fDatabase, oekIndex, fIndexName, DatabaseName())) return;
    // There is no CREATE text to fetch for an automatic index, so the window gets its name instead
    // of a statement.
    if (fIsSysIndex) {
        NodeDialogs().ShowSystemIndex(fIndexName, fDatabase, DatabaseName());
        return;
    }
    NodeDialogs().ShowIndexEditor(fDatabase->GetSQL(fIndexName, QStringLiteral("index"), DatabaseName()),
                                  fDatabase, DatabaseName());
}

void TIndexNode::DoDrop() {
    const QString quoted = GetQuotedName(fIndexName);
    if (!MsgWarningYesNo(Tr("Delete index %1?").arg(quoted))) return;
    // The node is deleted only after the database has dropped the index, so a failed drop leaves
    // the tree as it was.
    fDatabase->DropIndex(quoted);
    DeleteNode(Node()); // this object is gone from here on
}

// ---- collations ---------------------------------------------------------------------

void TCollationNode::FillVerbs(QStringList& verbs) {
    // The only verb offered, so ExecuteVerb below does not look at which one it is given.
    verbs << Verb(Verbs::ReindexCollation);
}

void TCollationNode::ExecuteVerb(const QString&) {
    Guarded(
        [&] {
            // Quoted without a schema, unlike table and index names: a collation belongs to the
            // connection, not to one of its databases. SQLite then rebuilds the indexes that use
            // it.
            fDatabase->ReIndex(QuoteIdentifier(fCollationName));
            MsgInformation(Tr("Reindex Collation Ok!"));
        },
        TrNoop("ERROR:%1"));
}
