// An explorer tree without a window, with a root node and databases opened
// into it from files the shell made.
#pragma once

#include "nodetestutil.h"

#include "components/bksqlite3db.h"
#include "db/dbnode.h"
#include "db/explorercore.h"
#include "db/foldernodes.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace nodetest {

// Every table's rows as quote() and typeof() of each column, in rowid order.
inline QString ValuesOf(const QString& file) {
    // The pattern leaves out SQLite's own tables, such as sqlite_sequence, and with them user
    // tables whose names start with sqlite.
    const QStringList tables =
        testsupport::RunSqlite3(
            file, "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite%' "
                  "ORDER BY name;")
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QString script;
    for (const QString& table : tables) {
        QStringList parts;
        for (const QString& column :
             testsupport::RunSqlite3(file,
                                     QStringLiteral("SELECT name FROM pragma_table_info('%1');").arg(table))
                 .split(QLatin1Char('\n')))
            parts << QStringLiteral("quote(\"%1\")").arg(column)
                  << QStringLiteral("typeof(\"%1\")").arg(column);
        // For a table t with columns a and b this adds SELECT 't',
        // quote("a"),typeof("a"),quote("b"),typeof("b") FROM "t" ORDER BY rowid. Names go in as
        // they are, so they must hold no quotes, and the table needs a rowid.
        script +=
            QStringLiteral("SELECT '%1', %2 FROM \"%1\" ORDER BY rowid;\n").arg(table, parts.join(u','));
    }
    return testsupport::RunSqlite3(file, script);
}

// Sorted by type and name and without root pages, so two files with the same objects give the same
// text whatever the order of creation.
inline QString SchemaOf(const QString& file) {
    return testsupport::RunSqlite3(
        file, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name;");
}

class ExplorerCoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto root = std::make_unique<TRootNode>();
        // Taken before the move below, which leaves the unique pointer empty.
        fRoot = root.get();
        fCore.AddNode(std::move(root), nullptr);
    }
    void TearDown() override { fCore.Tree()->Clear(); }

    QString Path(const QString& name) const { return fDir.path() + QLatin1Char('/') + name; }
    QString MakeDatabase(const QString& name, const QString& script) {
        int rc = 0;
        testsupport::RunShell(Path(name), script, &rc);
        EXPECT_EQ(rc, 0);
        return Path(name);
    }
    // Adds the database to the configuration and to the tree under the same file and alias, and
    // opens it once the node hangs below the root. The returned pointer is borrowed: the node was
    // handed to the core.
    TDBNode* Open(const QString& file, const QString& alias) {
        TDBItem* item = fConfig.Config().Databases()->Add();
        item->SetDatabaseName(file);
        item->SetDbAlias(alias);
        auto node = std::make_unique<TDBNode>();
        node->SetDatabaseName(file);
        node->SetDBAlias(alias);
        TDBNode* raw = node.get();
        fCore.AddNode(std::move(node), fCore.RootNode());
        raw->OpenDb();
        EXPECT_TRUE(raw->Connected()) << fSink.Said.join('\n').toStdString();
        return raw;
    }
    // The captions of the visible nodes below node, depth first, indented.
    QStringList VisibleCaptions(TTreeNode* node, int depth = 0) {
        QStringList list;
        for (int i = 0; i < node->ChildCount(); ++i) {
            TTreeNode* child = node->Child(i);
            // Skips the whole branch, so a visible node under a hidden one is not listed.
            if (!child->Visible()) continue;
            list << QString(depth * 2, u' ') + child->Data()->GetCaption(0);
            list << VisibleCaptions(child, depth + 1);
        }
        return list;
    }

    // Members are destroyed from the last to the first, so the message sink, configuration and
    // dialogs outlast the core that is declared after them.
    testsupport::TRecordingSink fSink;
    testsupport::TConfigFolder fConfig;
    TScriptedDialogs fDialogs;
    QTemporaryDir fDir;
    TExplorerCore fCore;
    TRootNode* fRoot = nullptr;
};

} // namespace nodetest
