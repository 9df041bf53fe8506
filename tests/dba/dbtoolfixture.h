// What the tests of the database tool windows share: a private configuration
// with the windows' node dialogs, an explorer tree of registered databases
// opened through their nodes, and the first column of a query's rows.
#pragma once

#include "components/bksqlite3db.h"
#include "components/sqlitedatasets.h"
#include "db/dbnode.h"
#include "dba/nodedialogs.h"
#include "support/testsupport.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace dbtooltest {

class TDbToolFixture {
public:
    TDbToolFixture() {
        auto root = std::make_unique<TRootNode>();
        fRoot = root.get();
        AddNodeToTree(&fTree, std::move(root), nullptr);
    }
    ~TDbToolFixture() { fTree.Clear(); }

    QString Path(const QString& name) const { return fDir.path() + QLatin1Char('/') + name; }

    // Registers the file under the alias and opens its node; nullptr when
    // the node is missing.
    TDBNode* RegisterAndOpen(const QString& file, const QString& alias, const QString& password = QString()) {
        TDBItem* item = fConfig.Config().Databases()->Add();
        item->SetDatabaseName(file);
        item->SetDbAlias(alias);
        fRoot->LoadDatabases();
        TTreeNode* root = fRoot->Node();
        auto* node = dynamic_cast<TDBNode*>(root->Child(root->ChildCount() - 1)->Data());
        if (!node) return nullptr;
        if (!password.isEmpty()) node->GetNodeDatabase()->SetPassword(password);
        node->OpenDb();
        return node;
    }

    testsupport::TConfigFolder& Config() { return fConfig; }
    testsupport::TRecordingSink& Sink() { return fSink; }
    TRootNode* Root() const { return fRoot; }

private:
    QTemporaryDir fDir;
    testsupport::TConfigFolder fConfig;
    testsupport::TRecordingSink fSink;
    TNodeDialogsScope fDialogs;
    TNodeTree fTree;
    TRootNode* fRoot = nullptr;
};

// The first column of every row of the query, as text.
inline QStringList Column(TBkSqlite3DB* db, const QString& sql) {
    QStringList values;
    TASQLite3Query query;
    query.SetConnection(db);
    query.SetSQL(sql);
    query.Open();
    for (; !query.Eof(); query.Next())
        values << query.Fields(0)->AsString();
    return values;
}

} // namespace dbtooltest
