// The program-wide registry of the explorer's database nodes: an ordered list
// of (alias, node) pairs, searched by connection so that other windows can
// label statements with an alias, tell whether any database is open, push a
// busy timeout to every connection and refresh or focus explorer nodes after
// they changed the schema. Also the statement kind to refresh set mapping.
//
// The registry never owns a node; a node leaves it when it is unregistered by
// its connection or when it is destroyed. Main thread only.
#pragma once

#include "db/refreshmode.h"
#include "db/registrynode.h"
#include "parser/schema/sqliteclasses.h"

#include <QString>

#include <memory>
#include <utility>
#include <vector>

class TASQLite3DB;

class TDbNodeRegistry {
public:
    // Adds (node's alias, node) at the end unless the node is already there.
    void RegisterDbNode(IRegistryDbNode* node);
    // Removes every pair whose node shows this connection.
    void UnregisterDbNode(const TASQLite3DB* connection);
    // Removes the node's pair, if any (called when a node is destroyed).
    void Forget(const IRegistryDbNode* node);
    // The alias of the last pair whose node shows this connection; empty
    // when there is none.
    QString GetDbAlias(const TASQLite3DB* connection) const;
    // Any registered node's connection is open.
    bool AnyDatabaseConnected() const;
    // Sets BusyTimeout (seconds) on every registered node's connection.
    void SetAllBusyTimeouts(int seconds) const;
    // Re-reads the branches of every node whose connection is open.
    void RefreshOpenDbNodes() const;
    // RefreshNodes(mode) on every node of this connection, last pair first.
    void RefreshDbNodes(const TASQLite3DB* connection, TRefreshMode mode) const;
    // rmDb alone when it is in the set, otherwise each mode of the set in
    // the order table, view, trigger, index, attach.
    void RefreshDbNodesByModes(TRefreshModes modes, const TASQLite3DB* connection) const;
    // SelectDbNode on every node of this connection, last pair first.
    void SelectDbObjectNode(const TASQLite3DB* connection, TRefreshMode mode, const QString& objectName,
                            const QString& databaseName) const;

    int Count() const { return static_cast<int>(fPairs.size()); }
    const QString& Alias(int index) const { return fPairs.at(index).first; }
    IRegistryDbNode* Node(int index) const { return fPairs.at(index).second; }

private:
    // Calls action on every node of this connection, last pair first. A node's
    // callback may change the registry: the scan goes on below the position
    // it reached.
    template <class Action> void ForEachNodeOf(const TASQLite3DB* connection, Action action) const;

    std::vector<std::pair<QString, IRegistryDbNode*>> fPairs;
};

// The program's registry.
TDbNodeRegistry& DbNodeRegistry();

// The program registry's routines.
void RegisterDbNode(IRegistryDbNode* node);
void UnregisterDbNode(const TASQLite3DB* connection);
QString GetDbAlias(const TASQLite3DB* connection);
bool AnyDatabaseConnected();
void SetAllBusyTimeouts(int seconds);
void RefreshOpenDbNodes();
void RefreshDbNodes(const TASQLite3DB* connection, TRefreshMode mode);
void RefreshDbNodesByModes(TRefreshModes modes, const TASQLite3DB* connection);
void SelectDbObjectNode(const TASQLite3DB* connection, TRefreshMode mode, const QString& objectName,
                        const QString& databaseName);

// The explorer branches that a statement of this kind makes stale.
TRefreshModes GetRefreshModes(schema::TSQliteSqlType kind);

// A new connection with the engine library loaded and the database name
// ":memory:", not yet open; the caller opens it and owns it.
std::unique_ptr<TASQLite3DB> CreateMemoryDatabase();
