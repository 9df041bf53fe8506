// The folders below a database node (Tables, Views, Triggers, Indices,
// Collations), their object nodes and the field nodes of tables and views,
// with the verbs of each object kind. A folder and its objects share the
// folder's connection and schema name (DatabaseName).
#pragma once

#include "db/nodeobject.h"

#include <QString>
#include <QStringList>

// ---- folders ---------------------------------------------------------------------

// A folder of one kind of object under a database node.
class TFolderNode : public TNodeObject {
public:
    int GetImageIndex(int) override { return eiFolder; }
    TNodeStates GetNodeStates() override { return {nsNodes}; }
};

class TTablesNode : public TFolderNode {
public:
    QString GetCaption(int columnIndex) override;
    void ExecuteVerb(const QString& verb) override;
    void RefreshChildren() override;

protected:
    void FillVerbs(QStringList& verbs) override;
};

class TViewsNode : public TFolderNode {
public:
    QString GetCaption(int columnIndex) override;
    void ExecuteVerb(const QString& verb) override;
    void RefreshChildren() override;

protected:
    void FillVerbs(QStringList& verbs) override;
};

class TTriggersNode : public TFolderNode {
public:
    QString GetCaption(int columnIndex) override;
    void ExecuteVerb(const QString& verb) override;
    void RefreshChildren() override;

protected:
    void FillVerbs(QStringList& verbs) override;
};

class TIndexesNode : public TFolderNode {
public:
    QString GetCaption(int columnIndex) override;
    void ExecuteVerb(const QString& verb) override;
    void RefreshChildren() override;

protected:
    void FillVerbs(QStringList& verbs) override;
};

class TCollationsNode : public TFolderNode {
public:
    QString GetCaption(int columnIndex) override;
    void ExecuteVerb(const QString& verb) override;
    void RefreshChildren() override;

protected:
    void FillVerbs(QStringList& verbs) override;
};

// The four object folders (Tables, Views, Triggers, Indices) that a database
// node and an attached database node keep below themselves. A folder that is
// no longer a child of the owner reads as nullptr.
class TObjectFolders {
public:
    explicit TObjectFolders(TNodeObject* owner) : fOwner(owner) {}
    TTablesNode* Tables();
    TViewsNode* Views();
    TTriggersNode* Triggers();
    TIndexesNode* Indexes();
    // Adds the missing folders that are not hidden below the owner, in the
    // order above, with the owner's connection and the schema name.
    void Ensure(TNodeStates hidden, const QString& databaseName);
    // Re-reads the folders that exist, in the same order.
    void Refresh();
    // Forgets the folders (after their nodes were deleted).
    void Clear();

private:
    template <class Folder> Folder* Checked(Folder*& field) const;
    template <class Folder>
    void EnsureOne(Folder*& field, TNodeState state, TNodeStates hidden, const QString& databaseName);

    TNodeObject* fOwner;
    TTablesNode* fTables = nullptr;
    TViewsNode* fViews = nullptr;
    TTriggersNode* fTriggers = nullptr;
    TIndexesNode* fIndexes = nullptr;
};

// ---- objects ---------------------------------------------------------------------

class TTableNode : public TNodeObject {
public:
    QString TableName() const { return fTableName; }
    void SetTableName(const QString& value) { fTableName = value; }
    TNodeStates NodeStates() const { return fNodeStates; }
    void SetNodeStates(TNodeStates value) { fNodeStates = value; }
    void SetObjectName(const QString& name) override { fTableName = name; }

    // System, else virtual, else temporary, else nothing.
    void InitNodeStates();
    // The same when the caller knows already whether the table is virtual.
    void InitNodeStates(bool isVirtual);
    // The CREATE text the field nodes were read for: a refresh re-reads the
    // fields only when the stored text differs.
    QString SchemaSql() const { return fSchemaSql; }
    void SetSchemaSql(const QString& value) { fSchemaSql = value; }
    // The tables referenced by the table's foreign keys, one entry per key row.
    void GetForeignTables(QStringList& list);

    QString GetCaption(int) override { return fTableName; }
    int GetImageIndex(int columnIndex) override;
    TNodeStates GetNodeStates() override { return fNodeStates; }
    bool HasOrder() override { return true; }
    QString GetInformation() override;
    QString GetSql(TSqlType sqlType) override;
    bool CanDrop() override;
    bool ValidateVerb(const QString& verb) override;
    void ExecuteVerb(const QString& verb) override;
    void Edit() override;
    void Delete() override;
    void RefreshChildren() override;

protected:
    void FillVerbs(QStringList& verbs) override;

private:
    bool IsSystem() const { return fNodeStates.Contains(nsSystem); }
    bool IsVirtual() const { return fNodeStates.Contains(nsVirtual); }
    void DoEdit();
    void DoDrop();
    void DoDropSelected();
    void DoEmpty();
    void DoEmptySelected();
    void DoAnalyze();
    void DoRename();
    void DoReindex();

    QString fTableName;
    TNodeStates fNodeStates;
    QString fSchemaSql;
};

class TViewNode : public TNodeObject {
public:
    QString ViewName() const { return fViewName; }
    void SetViewName(const QString& value) { fViewName = value; }
    void SetObjectName(const QString& name) override { fViewName = name; }

    QString GetCaption(int) override { return fViewName; }
    int GetImageIndex(int columnIndex) override;
    TNodeStates GetNodeStates() override;
    bool HasOrder() override { return true; }
    QString GetInformation() override;
    QString GetSql(TSqlType sqlType) override;
    bool CanDrop() override { return true; }
    void ExecuteVerb(const QString& verb) override;
    void Edit() override;
    void Delete() override;
    void RefreshChildren() override;

protected:
    void FillVerbs(QStringList& verbs) override;

private:
    void DoEdit();
    void DoDrop();
    QString fViewName;
};

class TTriggerNode : public TNodeObject {
public:
    QString TriggerName() const { return fTriggerName; }
    void SetTriggerName(const QString& value) { fTriggerName = value; }
    void SetObjectName(const QString& name) override { fTriggerName = name; }

    QString GetCaption(int) override { return fTriggerName; }
    int GetImageIndex(int columnIndex) override;
    TNodeStates GetNodeStates() override;
    bool HasOrder() override { return true; }
    QString GetInformation() override;
    QString GetSql(TSqlType sqlType) override;
    bool CanDrop() override { return true; }
    void ExecuteVerb(const QString& verb) override;
    void Edit() override;
    void Delete() override;

protected:
    void FillVerbs(QStringList& verbs) override;

private:
    void DoEdit();
    void DoDrop();
    QString fTriggerName;
};

class TIndexNode : public TNodeObject {
public:
    QString IndexName() const { return fIndexName; }
    void SetIndexName(const QString& value) { fIndexName = value; }
    bool IsSysIndex() const { return fIsSysIndex; }
    void SetIsSysIndex(bool value) { fIsSysIndex = value; }
    void SetObjectName(const QString& name) override { fIndexName = name; }

    QString GetCaption(int) override { return fIndexName; }
    int GetImageIndex(int columnIndex) override;
    TNodeStates GetNodeStates() override;
    bool HasOrder() override { return true; }
    QString GetInformation() override;
    QString GetSql(TSqlType sqlType) override;
    bool CanDrop() override;
    bool ValidateVerb(const QString& verb) override;
    void ExecuteVerb(const QString& verb) override;
    void Edit() override;
    void Delete() override;

protected:
    void FillVerbs(QStringList& verbs) override;

private:
    void DoEdit();
    void DoDrop();
    QString fIndexName;
    bool fIsSysIndex = false;
};

class TCollationNode : public TNodeObject {
public:
    QString CollationName() const { return fCollationName; }
    void SetCollationName(const QString& value) { fCollationName = value; }
    void SetObjectName(const QString& name) override { fCollationName = name; }

    QString GetCaption(int) override { return fCollationName; }
    int GetImageIndex(int) override { return eiCollation; }
    bool HasOrder() override { return true; }
    void ExecuteVerb(const QString& verb) override;

protected:
    void FillVerbs(QStringList& verbs) override;

private:
    QString fCollationName;
};

class TFieldNode : public TNodeObject {
public:
    QString FieldName() const { return fFieldName; }
    void SetFieldName(const QString& value) { fFieldName = value; }
    bool IsPK() const { return fIsPK; }
    void SetIsPK(bool value) { fIsPK = value; }
    void SetObjectName(const QString& name) override { fFieldName = name; }

    QString GetCaption(int) override { return fFieldName; }
    int GetImageIndex(int) override { return fIsPK ? eiKeyField : eiField; }
    TNodeStates GetNodeStates() override { return {nsFields}; }

private:
    QString fFieldName;
    bool fIsPK = false;
};

// Hides a new table, view, trigger or index node when the tree hides its
// kind (system or temporary objects).
void UpdateVisible(TNodeObject* node);

// The object folder of a database node (TDBNode or TAttachedDbNode) that a
// refresh mode names: tables, views, triggers or indexes; null for any other mode.
template <class DbNode> TNodeObject* ObjectFolder(DbNode& db, TRefreshMode mode) {
    switch (mode) {
    case rmTable:
        return db.TablesNode();
    case rmView:
        return db.ViewsNode();
    case rmTrigger:
        return db.TriggersNode();
    case rmIndex:
        return db.IndexesNode();
    default:
        return nullptr;
    }
}
