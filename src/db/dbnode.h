// The top of the explorer tree ("Databases") and one node per registered
// database. A database node owns the connection of its database, opens it
// with the stored settings of its configuration entry, builds the folders
// below it, runs the database-level verbs and tells every listening window
// when its database was opened, closed or edited.
#pragma once

#include "db/foldernodes.h"
#include "db/nodeobject.h"
#include "db/nodeservices.h"
#include "db/registrynode.h"
#include "lib/configuration.h"

#include <QPointer>
#include <QString>

#include <memory>

class TBkSqlite3DB;
class TAttachedDbsNode;
class TTablesNode;
class TViewsNode;
class TTriggersNode;
class TIndexesNode;
class TCollationsNode;

// True when the two database file names name the same database: ":memory:"
// only equals itself (any case); files compare case-sensitively after
// canonicalisation, a file that does not exist yet by its absolute clean path.
bool SameDatabaseFile(const QString& a, const QString& b);

// Whether opening a database node may create its file.
enum TOpenFileMode { ofmMustExist, ofmMayCreate };

class TRootNode : public TNodeObject {
public:
    QString GetCaption(int columnIndex) override;
    int GetImageIndex(int columnIndex) override;
    TNodeStates GetNodeStates() override;
    TBkSqlite3DB* GetNodeDatabase() const override { return nullptr; }
    void ExecuteVerb(const QString& verb) override;

    // One database node per configured database, in list order, each
    // registered; nothing is opened.
    void LoadDatabases();
    // The register dialog preset with the name and alias; a file that is
    // registered already is refused.
    void RegisterDb(const QString& dbName, const QString& dbAlias);
    void CreateDb();
    void CreateMemDb();

protected:
    void FillVerbs(QStringList& verbs) override;

private:
    void CreateDatabaseNode(TSqliteDBDialogType dialogType);
};

class TDBNode : public TNodeObject, public IRegistryDbNode {
public:
    // Creates the node's own connection; CloseDbOnFree is set.
    TDBNode();
    ~TDBNode() override;

    // ---- properties ----------------------------------------------------------
    QString DBAlias() const override { return fDBAlias; }
    void SetDBAlias(const QString& value) { fDBAlias = value; }
    bool CloseDbOnFree() const { return fCloseDbOnFree; }
    void SetCloseDbOnFree(bool value) { fCloseDbOnFree = value; }
    TNodeStates HideStates() const { return fHideStates; }
    void SetHideStates(TNodeStates value) { fHideStates = value; }
    TTablesNode* TablesNode();
    TViewsNode* ViewsNode();
    TTriggersNode* TriggersNode();
    TIndexesNode* IndexesNode();
    TCollationsNode* CollationsNdoe();
    TAttachedDbsNode* AttachedNode();
    bool Connected() const;
    void SetConnected(bool value);
    // The configuration entry found by the last open; nullptr when none.
    TDBItem* DBItem() const { return fDBItem; }
    void SetDBItem(TDBItem* value) { fDBItem = value; }
    // The database is ":memory:" (any case).
    bool IsMemoryDatabase() const;
    // Set when the user cancelled reading the database's objects; an open
    // that was cancelled closes the database again.
    bool ReadCancelled() const { return fReadCancelled; }
    void SetReadCancelled(bool value) { fReadCancelled = value; }

    // ---- node operations -----------------------------------------------------
    TBkSqlite3DB* GetNodeDatabase() const override { return fDatabase; }
    // Closes and frees the node's own connection and shows the given one,
    // which the node borrows (CloseDbOnFree then closes it without freeing it).
    void SetNodeDatabase(TBkSqlite3DB* value) override;
    void SetObjectName(const QString& name) override { fDBAlias = name; }
    void RefreshChildren() override;
    QString GetCaption(int columnIndex) override;
    int GetImageIndex(int columnIndex) override;
    void ExecuteVerb(const QString& verb) override;
    bool ValidateVerb(const QString& verb) override;
    void Edit() override;
    void Delete() override;
    TNodeStates GetNodeStates() override;
    QString GetInformation() override;

    // ---- registry ---------------------------------------------------------------
    void RefreshNodes(TRefreshMode mode) override;
    void SelectDbNode(TRefreshMode mode, const QString& nodeName, const QString& databaseName) override;

    // ---- broadcasts ----------------------------------------------------------
    void NotifyOpenDb();
    void NotifyCloseDb();
    void NotifyEditDb();

    // ---- verbs -----------------------------------------------------------------
    // Opens the database with its stored settings. A registered file that no
    // longer exists is reported and not created; ofmMayCreate (a database
    // just created through the dialog) lets the engine create it.
    void OpenDb(TOpenFileMode mode = ofmMustExist);
    void OpenEncryptedDb();
    void CloseDb();
    void EditDb();
    void UnRegister();
    void DropDb();
    void SetKey();
    void ClearKey();
    void CompactDb();
    void IntegrityCheck();
    void AnalyzeDb();
    void DbStat();
    void ReindexDb();
    void CheckpointDb();

protected:
    void FillVerbs(QStringList& verbs) override;
    // Creates the folder of the kind below the node when it is missing and
    // not hidden.
    template <class Folder> Folder* EnsureFolder(Folder*& field, TNodeState state);
    // The field when it still names a child of this node, else nullptr.
    template <class Folder> Folder* Checked(Folder*& field);

    TAttachedDbsNode* fAttachedNode = nullptr;
    TObjectFolders fFolders{this};
    TCollationsNode* fCollationNode = nullptr;

private:
    // Unregister or drop: the question, then close, broadcast, leave the
    // registry, delete the node and the configuration entry.
    void RemoveDatabase(bool dropFile);
    // Reads the schema of the opened database; on failure says why once,
    // closes the connection and answers false.
    bool CheckReadable();
    // Writes the stored settings of the entry to the open connection.
    void ApplyStoredSettings(TDBItem& item);
    // The position of this node among the root's children.
    int PositionInRoot() const;

    // Closes the connection and removes the folders.
    void CloseConnection();

    QString fDBAlias;
    bool fCloseDbOnFree = true;
    bool fReadCancelled = false;
    TNodeStates fHideStates;
    QPointer<TDBItem> fDBItem;
    std::unique_ptr<TBkSqlite3DB> fOwnDatabase;
};

// A database node of the tool windows: its folders (Tables, Views, Triggers,
// Indices) are created once and stay empty.
class TDummyDbNode : public TDBNode {
public:
    void RefreshChildren() override;
};

// The owning database node of a node: the first TDBNode up the tree.
TDBNode* OwningDbNode(TNodeObject* node);
