// The nodes through which the import wizard shows an outside data source:
// the source, its tables folder and one node per table, which can write a
// CREATE TABLE statement for the table.
#pragma once

#include "db/nodeobject.h"

#include <QPointer>
#include <QString>

class TOdbcConnection;
class TAdoTablesNode;

class TAdoNode : public TNodeObject {
public:
    QString DBAlias() const { return fDBAlias; }
    void SetDBAlias(const QString& value) { fDBAlias = value; }
    void SetObjectName(const QString& name) override { fDBAlias = name; }
    // The source's connection (not owned).
    TOdbcConnection* Connection() const { return fConnection; }
    void SetConnection(TOdbcConnection* value) { fConnection = value; }
    TAdoTablesNode* TablesNode();

    QString GetCaption(int) override { return fDBAlias; }
    int GetImageIndex(int) override { return eiDatabase; }
    TNodeStates GetNodeStates() override { return {nsNodes}; }
    // The node offers no verbs.
    bool ValidateVerb(const QString&) override { return false; }
    // Creates the tables folder once and lists the source's tables.
    void RefreshChildren() override;
    // Creates the empty tables folder when it is missing.
    void CreateTablesNode();

private:
    TAdoTablesNode* fTblNode = nullptr;
    QString fDBAlias;
    QPointer<TOdbcConnection> fConnection;
};

class TAdoTablesNode : public TNodeObject {
public:
    TOdbcConnection* Connection() const { return fConnection; }
    void SetConnection(TOdbcConnection* value) { fConnection = value; }

    QString GetCaption(int columnIndex) override;
    int GetImageIndex(int) override { return eiFolder; }
    TNodeStates GetNodeStates() override { return {nsNodes}; }
    // The source's tables (system tables left out) as table nodes; errors of
    // the source propagate.
    void RefreshChildren() override;

private:
    QPointer<TOdbcConnection> fConnection;
};

class TAdoTableNode : public TNodeObject {
public:
    QString TableName() const { return fTableName; }
    void SetTableName(const QString& value) { fTableName = value; }
    void SetObjectName(const QString& name) override { fTableName = name; }
    TOdbcConnection* Connection() const { return fConnection; }
    void SetConnection(TOdbcConnection* value) { fConnection = value; }

    QString GetCaption(int) override { return fTableName; }
    int GetImageIndex(int) override { return eiTable; }
    bool HasOrder() override { return true; }

    // A CREATE TABLE statement for the source table: every column with the
    // type name that the SQLite connection's mapper gives its field type, the
    // primary key and a unique key; every name quoted. Errors of the source
    // propagate.
    QString GetSchema();

private:
    QString fTableName;
    QPointer<TOdbcConnection> fConnection;
};
