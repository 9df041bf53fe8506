// A registered database node for tests of windows that list the open
// databases: it answers its alias and connection and refreshes nothing.
#pragma once

#include "db/dbnoderegistry.h"

#include <QString>

#include <utility>

class TBkSqlite3DB;

class TListedNode : public IRegistryDbNode {
public:
    TListedNode(QString alias, TBkSqlite3DB* db) : Alias(std::move(alias)), fDb(db) {}
    TBkSqlite3DB* GetNodeDatabase() const override { return fDb; }
    QString DBAlias() const override { return Alias; }
    void RefreshChildren() override {}
    void RefreshNodes(TRefreshMode) override {}
    void SelectDbNode(TRefreshMode, const QString&, const QString&) override {}
    // Changed by tests that rename a database.
    QString Alias;

private:
    TBkSqlite3DB* fDb;
};
