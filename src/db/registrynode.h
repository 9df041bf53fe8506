// What the database-node registry needs of an explorer database node.
//
// The registry (db/dbnoderegistry.h) maps aliases to the database nodes of
// the explorer tree. It never owns a node and only ever makes the calls
// below, so the node class (TDBNode) implements this interface and the
// registry can be tested with small stand-ins.
#pragma once

#include "db/refreshmode.h"

#include <QString>

class TBkSqlite3DB;

class IRegistryDbNode {
public:
    IRegistryDbNode();
    IRegistryDbNode(const IRegistryDbNode&) = delete;
    IRegistryDbNode& operator=(const IRegistryDbNode&) = delete;
    // A node that is destroyed while still registered leaves the
    // program-wide registry, so it never holds a dangling node.
    virtual ~IRegistryDbNode();

    // The connection the node shows (the node's own TBkSqlite3DB). The
    // registry finds nodes by this pointer and reads its Connected state;
    // it may be nullptr, which matches no connection.
    virtual TBkSqlite3DB* GetNodeDatabase() const = 0;
    // The alias under which the node is registered (its caption).
    virtual QString DBAlias() const = 0;
    // Reads all branches of the node again.
    virtual void RefreshChildren() = 0;
    // Reads one branch again: rmDb everything, the other modes their folder.
    virtual void RefreshNodes(TRefreshMode mode) = 0;
    // Focuses the node of the named object: in the attached database's branch
    // when databaseName is not empty, otherwise in the folder of the mode.
    virtual void SelectDbNode(TRefreshMode mode, const QString& nodeName, const QString& databaseName) = 0;
};
