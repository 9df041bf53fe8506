// The explorer's node objects: every node of the database tree carries one.
// A node object knows its caption, image, kind, the connection it belongs to,
// how to (re)build its children and its own commands, the verbs. A verb is a
// translated menu caption: the explorer builds its context menu from
// GetVerbs, enables each entry with ValidateVerb and runs it with
// ExecuteVerb; a double click calls Edit, the Delete key Delete.
#pragma once

#include "lib/gettext.h"

#include "db/nodetree.h"
#include "db/nodetypes.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

class TBkSqlite3DB;

// The operations through which the explorer asks a node object.
class INodeObject {
public:
    virtual ~INodeObject() = default;
    virtual QString GetCaption(int columnIndex) = 0;
    virtual int GetImageIndex(int columnIndex) = 0;
    virtual const QStringList& GetVerbs() = 0;
    virtual void ExecuteVerb(const QString& verb) = 0;
    virtual int GetVerbImageIndex(const QString& verb) = 0;
    virtual bool ValidateVerb(const QString& verb) = 0;
    virtual void Edit() = 0;
    virtual void Delete() = 0;
    virtual bool HasOrder() = 0;
    virtual TNodeStates GetNodeStates() = 0;
    virtual QString GetInformation() = 0;
    virtual QString GetSql(TSqlType sqlType) = 0;
};

// The verb captions, untranslated. Verb() gives the caption the menus show.
namespace Verbs {
// Defined in nodeobject.cpp, where the message extraction finds them.
extern const char* const Separator;
extern const char* const RegisterDatabase;
extern const char* const CreateDatabase;
extern const char* const CreateMemoryDatabase;
extern const char* const OpenDatabase;
extern const char* const OpenEncryptedDatabase;
extern const char* const ClearEncryptionKey;
extern const char* const SetEncryptionKey;
extern const char* const UnRegisterDatabase;
extern const char* const CloseDatabase;
extern const char* const QueryData;
extern const char* const NewTable;
extern const char* const NewView;
extern const char* const NewTrigger;
extern const char* const NewIndex;
extern const char* const NewVirtualTable;
extern const char* const RefreshDatabase;
extern const char* const DropDatabase;
extern const char* const DatabaseInformation;
extern const char* const CompactDatabase;
extern const char* const IntegrityCheck;
extern const char* const AnalyzeDatabase;
extern const char* const DatabaseStatistics;
extern const char* const ReindexDatabase;
extern const char* const CheckpointDatabase;
extern const char* const ImportDatabase;
extern const char* const BackupDatabase;
extern const char* const RestoreDatabase;
extern const char* const RefreshAttachedDatabases;
extern const char* const AttachDatabase;
extern const char* const DetachDatabase;
extern const char* const RefreshTables;
extern const char* const RefreshFields;
extern const char* const EditTable;
extern const char* const ViewVirtual;
extern const char* const DropTable;
extern const char* const DropTables;
extern const char* const EmptyTable;
extern const char* const EmptyTables;
extern const char* const RenameTable;
extern const char* const Reindex;
extern const char* const AnalyzeTable;
extern const char* const RefreshViews;
extern const char* const EditView;
extern const char* const DropView;
extern const char* const DropViews;
extern const char* const RefreshTrigger;
extern const char* const EditTrigger;
extern const char* const DropTrigger;
extern const char* const DropTriggers;
extern const char* const RefreshIndices;
extern const char* const EditIndex;
extern const char* const ViewIndex;
extern const char* const DropIndex;
extern const char* const DropIndices;
extern const char* const RefreshCollations;
extern const char* const NewCollation;
extern const char* const ReindexCollation;
} // namespace Verbs

// A verb's caption as menus show it: translated, except the separator "-".
QString Verb(const char* caption);
// True when the given (translated) verb is exactly the caption's translation.
bool IsVerb(const QString& verb, const char* caption);

// The base of every node object. Node objects live as long as their tree node:
// the tree owns them and frees them when the node is deleted.
class TNodeObject : public INodeObject {
public:
    TNodeObject();
    ~TNodeObject() override;
    TNodeObject(const TNodeObject&) = delete;
    TNodeObject& operator=(const TNodeObject&) = delete;

    // ---- properties ----------------------------------------------------------
    TNodeTree* TreeView() const { return fTreeView; }
    void SetTreeView(TNodeTree* tree) { fTreeView = tree; }
    // The schema of the node's objects: empty for the main database, the alias
    // of an attached database, "Temp" for the temporary database.
    QString DatabaseName() const { return fDatabaseName; }
    virtual void SetDatabaseName(const QString& value) { fDatabaseName = value; }
    int Tag() const { return fTag; }
    void SetTag(int value) { fTag = value; }
    TTreeNode* Node() const { return fNode; }
    // Raises Exception "can not set nil to Node!" for nullptr.
    void SetNode(TTreeNode* node);
    // The node object of the parent tree node; nullptr at the top.
    TNodeObject* ParentNode() const;

    // ---- virtual operations --------------------------------------------------
    virtual TBkSqlite3DB* GetNodeDatabase() const { return fDatabase; }
    // Takes the connection (not owned; a database node overrides this).
    virtual void SetNodeDatabase(TBkSqlite3DB* value) { fDatabase = value; }
    virtual bool CanDrop() { return false; }
    // Builds or re-reads the node's children. Nodes without children do nothing.
    virtual void RefreshChildren() {}
    // Gives the node its new object name (RenameNode); nodes without one ignore it.
    virtual void SetObjectName(const QString& /*name*/) {}

    QString GetCaption(int columnIndex) override;
    int GetImageIndex(int columnIndex) override;
    // Rebuilds and returns the node's own verb list (the same list every time).
    const QStringList& GetVerbs() override;
    void ExecuteVerb(const QString& verb) override;
    int GetVerbImageIndex(const QString& verb) override;
    bool ValidateVerb(const QString& verb) override;
    // Toggles the expansion of the node's tree node.
    void Edit() override;
    void Delete() override;
    bool HasOrder() override;
    TNodeStates GetNodeStates() override;
    QString GetInformation() override;
    QString GetSql(TSqlType sqlType) override;

    // ---- tree operations -----------------------------------------------------
    // Adds a tree node carrying the object under parent (under the tree's
    // focused node when parent is nullptr, the top when nothing is focused)
    // and tells the object its tree and node. Returns the new tree node.
    TTreeNode* AddNodeToExplorer(std::unique_ptr<TNodeObject> node, TTreeNode* parent);
    // Deletes the tree node with its subtree, freeing the node objects. When
    // it is this object's own node, this object no longer exists afterwards.
    void DeleteNode(TTreeNode* node);
    // Frees the node object that the tree node carries.
    void FreeNodeObject(TTreeNode* node);
    // Deletes the first direct child whose caption equals the name ignoring case.
    void RemoveNode(const QString& nodeName);
    // Gives the first direct child whose caption equals oldName (ignoring
    // case) the new name, then sorts.
    void RenameNode(const QString& oldName, const QString& newName);
    // Makes the first direct child whose caption equals the name (ignoring
    // case) the only selected and the focused node; nothing when none does.
    void SelectNode(const QString& nodeName);
    // Sorts the direct children.
    void Sort();
    // QualifiedObjectName(name, DatabaseName()).
    QString GetQuotedName(const QString& name) const;
    // True when every selected node's object can be dropped (also with none).
    bool AllSelectionDropable() const;
    // Visible direct children of the node that are not field nodes.
    int GetVisibleChildCount(TTreeNode* node) const;

    // ---- helpers of the branch builders -------------------------------------
    using TChildList = std::vector<std::pair<QString, TTreeNode*>>;
    static TNodeObject* NodeObjectOf(TTreeNode* node);
    // The captions of the node's direct children, in tree order.
    static void ListChildCaptions(TTreeNode* node, TChildList& list);
    // Deletes (from the last to the first) every listed child whose caption is
    // not among the names (ignoring case), and drops it from the list.
    void RemoveStaleChildren(const QStringList& names, TChildList& children);
    void InvalidateTreeNode(TTreeNode* node) const;
    // Repaints the node's own tree node.
    void Invalidate() const { InvalidateTreeNode(fNode); }

protected:
    virtual void FillVerbs(QStringList& verbs);
    // The selected tree nodes (none when the node has no tree).
    std::vector<TTreeNode*> SelectedNodes() const;
    int SelectedCount() const;

    TBkSqlite3DB* fDatabase = nullptr;

private:
    QStringList fVerbs;
    TTreeNode* fNode = nullptr;
    TNodeTree* fTreeView = nullptr;
    bool fShowSysObjects = true;
    QString fDatabaseName;
    int fTag = 0;
};

// Repaints the node when the scope ends, also when an exception passes.
class TRepaintScope {
public:
    explicit TRepaintScope(const TNodeObject* node) : fNode(node) {}
    ~TRepaintScope() { fNode->Invalidate(); }
    TRepaintScope(const TRepaintScope&) = delete;
    TRepaintScope& operator=(const TRepaintScope&) = delete;

private:
    const TNodeObject* fNode;
};

// Adds a top-level (or child) node to a tree and tells the object its tree and
// node; what the hosting frame does for its top node.
TTreeNode* AddNodeToTree(TNodeTree* tree, std::unique_ptr<TNodeObject> node, TTreeNode* parent);

// False while a node is being deleted: table folders show "Counting..." then.
bool ShowChildCounts();

// The comparison of two sibling node objects used for sorting: kept in
// insertion order when either has no order; by caption (ignoring case) when
// their states are equal; otherwise temporary objects first, then ordinary
// ones, virtual tables, system objects.
int CompareNodeObjects(TNodeObject* a, TNodeObject* b);

// ---- naming objects in SQL -------------------------------------------------
// The name with every "[" and "]" removed.
QString RemoveBrackets(const QString& name);
// A reference to the object for generated SQL: the schema ("MAIN" when
// empty; written as it is when it is a plain name, else quoted), a dot and
// the quoted name. "orders" in MAIN gives MAIN.[orders]; a name that holds
// "]" is written in double quotes, so no name can change the statement.
QString QualifiedObjectName(const QString& name, const QString& schema);
// Comma text of names (double quotes group a name that holds blanks or
// commas), each quoted with QuoteIdentifier (trimmed) and joined by commas:
// "a, b" gives [a],[b]; "\"first name\",x" gives [first name],[x].
QString QuoteNameList(const QString& names);
// The kinds of object editor FindOpenObjectEditor looks for.
enum TObjectEditorKind { oekTable = 0, oekView = 1, oekTrigger = 2, oekIndex = 3, oekVirtualTable = 4 };
// Brings an open editor of the object (same connection, schema and name) to
// the front; false when there is none.
bool FindOpenObjectEditor(TBkSqlite3DB* database, TObjectEditorKind kind, const QString& objectName,
                          const QString& databaseName);
