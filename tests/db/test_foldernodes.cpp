// Folders, object and field nodes on the Chinook sample and on small
// databases with hostile names; attached databases with their folders.
#include "nodetestutil.h"

#include "components/bksqlite3db.h"
#include "db/attachednodes.h"
#include "db/dbnode.h"
#include "db/dbnoderegistry.h"
#include "db/foldernodes.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nodetest;
using namespace testsupport;

namespace {

// Reads column 0 of the direct children, in tree order. A null node, or one without a tree node,
// gives an empty list, so a lookup that found nothing shows up as a failed comparison instead of a
// crash.
QStringList Captions(TNodeObject* node) {
    QStringList list;
    if (!node || !node->Node()) return list;
    for (int i = 0; i < node->Node()->ChildCount(); ++i)
        list << node->Node()->Child(i)->Data()->GetCaption(0);
    return list;
}

// The caption must match exactly, case included. The search ends at the first match even when that
// child is not a T, so null means either "no such child" or "child of another type". Unlike
// Captions, it needs a node that is not null and already sits in the tree.
template <class T> T* ChildNamed(TNodeObject* node, const QString& caption) {
    for (int i = 0; i < node->Node()->ChildCount(); ++i) {
        TNodeObject* child = node->Node()->Child(i)->Data();
        if (child->GetCaption(0) == caption) return dynamic_cast<T*>(child);
    }
    return nullptr;
}

// Puts "+" before an enabled verb and "-" before a disabled one, so that one list comparison
// covers names, order and state: a disabled "D&rop Table" becomes "-D&rop Table". A bare "-" is a
// menu separator; it is never validated and stays as it is.
QStringList VerbStates(TNodeObject* node) {
    QStringList list;
    for (const QString& verb : node->GetVerbs())
        list << (verb == QStringLiteral("-") ? verb : (node->ValidateVerb(verb) ? "+" : "-") + verb);
    return list;
}

// Gives each test an empty tree with a root node, its own configuration and a temporary directory.
// Messages and dialogs go to fSink and fDialogs, where a test puts its answers beforehand and
// reads afterwards what was asked.
class FolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto root = std::make_unique<TRootNode>();
        // The raw pointer has to be taken before the move on the next line, which hands the root
        // over to the tree. fRoot does not own the node.
        fRoot = root.get();
        AddNodeToTree(&fTree, std::move(root), nullptr);
    }
    // Frees the nodes while the sink, the dialogs, the configuration and the directory all still
    // exist. fRoot dangles from here on.
    void TearDown() override { fTree.Clear(); }

    QString Path(const QString& name) const { return fDir.path() + QLatin1Char('/') + name; }

    // The script is run by the shell, not through the connection classes, so the starting state
    // does not depend on the code under test. A script that fails marks the test as failed, but
    // the path is still returned and the test goes on.
    QString MakeDatabase(const QString& name, const QString& script) {
        int rc = 0;
        RunShell(Path(name), script, &rc);
        EXPECT_EQ(rc, 0);
        return Path(name);
    }

    // Registers, loads and opens the database; its node.
    TDBNode* Open(const QString& file, const QString& alias = QStringLiteral("Db")) {
        // The configuration entry and the node get the same file and alias. Tests that look at
        // saved settings, such as the list of attached databases, find this entry as item 0 when
        // Open was called once.
        TDBItem* item = fConfig.Config().Databases()->Add();
        item->SetDatabaseName(file);
        item->SetDbAlias(alias);
        auto node = std::make_unique<TDBNode>();
        node->SetDatabaseName(file);
        node->SetDBAlias(alias);
        TDBNode* raw = node.get();
        fRoot->AddNodeToExplorer(std::move(node), fRoot->Node());
        // Registration follows the insertion into the tree and comes before the open.
        // SelectDbObjectNode later starts from the connection and reaches this node through the
        // registry.
        RegisterDbNode(raw);
        raw->OpenDb();
        // ASSERT_TRUE cannot stand here, because it returns without a value and this function
        // returns a pointer. After a failed open the caller therefore still gets the node,
        // unconnected, with the collected messages printed as the reason.
        EXPECT_TRUE(raw->Connected()) << fSink.Said.join('\n').toStdString();
        return raw;
    }

    // Members are destroyed in reverse order, so the tree goes before the directory, the dialogs,
    // the configuration and the sink. Keep fTree below them when adding members.
    TRecordingSink fSink;
    TConfigFolder fConfig;
    TScriptedDialogs fDialogs;
    QTemporaryDir fDir;
    TNodeTree fTree;
    TRootNode* fRoot = nullptr;
};

// ---- Chinook ---------------------------------------------------------------------------

class ChinookTest : public FolderTest {
protected:
    // The sample is built once for the whole suite, and each test then works on its own copy. That
    // keeps the slow script out of SetUp and lets one test drop tables without changing the counts
    // another one expects.
    static void SetUpTestSuite() {
        sDir = new QTemporaryDir;
        sChinook = BuildChinook(sDir->path());
    }
    static void TearDownTestSuite() {
        // Deleting the QTemporaryDir also removes the directory and the sample in it.
        delete sDir;
        sDir = nullptr;
    }
    void SetUp() override {
        FolderTest::SetUp();
        // An empty path from BuildChinook stands for a missing sample script. The check comes
        // before the copy, which would otherwise fail with a less useful message.
        if (sChinook.isEmpty()) MISSING_FIXTURE("Chinook_Sqlite.sql");
        // A fatal failure in SetUp makes the framework skip the test body, so the tests can use
        // fNode without checking it for null.
        ASSERT_TRUE(QFile::copy(sChinook, Path("chinook.db")));
        fNode = Open(Path("chinook.db"), QStringLiteral("Chinook"));
    }
    static QTemporaryDir* sDir;
    static QString sChinook;
    TDBNode* fNode = nullptr;
};
QTemporaryDir* ChinookTest::sDir = nullptr;
QString ChinookTest::sChinook;

TEST_F(ChinookTest, FoldersShowCaptionsAndCounts) {
    // System objects count too: 11 ordinary tables and 2 system tables give 13. The main database
    // is not counted among the attached ones; the one shown here is temp.
    EXPECT_EQ(Captions(fNode),
              (QStringList{QStringLiteral("Attached Databases(1)"), QStringLiteral("Tables(13)"),
                           QStringLiteral("Views(0)"), QStringLiteral("Triggers(0)"),
                           QStringLiteral("Indices(12)"), QStringLiteral("Collations(3)")}));
    // Ordinary tables by name, then the system tables.
    const QStringList tables = Captions(fNode->TablesNode());
    // This has to be fatal, since the lines below index into the list. Positions 0 to 10 hold the
    // 11 ordinary tables, and mid(11) is what remains, the two system tables.
    ASSERT_EQ(tables.size(), 13);
    EXPECT_EQ(tables.first(), QStringLiteral("Album"));
    EXPECT_EQ(tables.at(10), QStringLiteral("Track"));
    EXPECT_EQ(tables.mid(11),
              (QStringList{QStringLiteral("sqlite_master"), QStringLiteral("sqlite_temp_master")}));
    EXPECT_EQ(Captions(fNode->CollationsNdoe()),
              (QStringList{QStringLiteral("BINARY"), QStringLiteral("NOCASE"), QStringLiteral("RTRIM")}));

    // Hidden system objects are not counted.
    fTree.SetHideStates({nsSystem});
    fNode->RefreshNodes(rmDb);
    // Nodes that exist keep their visibility; new ones follow the hide set.
    fNode->CloseDb();
    fNode->OpenDb();
    // Tables fall from 13 to 11 without the two master tables. Indices fall from 12 to 11 because
    // just one of them is automatic, the one behind the key of PlaylistTrack.
    EXPECT_EQ(fNode->TablesNode()->GetCaption(0), QStringLiteral("Tables(11)"));
    EXPECT_EQ(fNode->IndexesNode()->GetCaption(0), QStringLiteral("Indices(11)"));
}

TEST_F(ChinookTest, CompositePrimaryKeyColumnsCarryTheKeyImage) {
    auto* playlistTrack = ChildNamed<TTableNode>(fNode->TablesNode(), QStringLiteral("PlaylistTrack"));
    ASSERT_NE(playlistTrack, nullptr);
    EXPECT_EQ(Captions(playlistTrack),
              (QStringList{QStringLiteral("PlaylistId"), QStringLiteral("TrackId")}));
    // Both columns belong to the primary key, so the second must carry the key image as well. A
    // reading that marks only the first key column would fail at i = 1.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(playlistTrack->Node()->Child(i)->Data()->GetImageIndex(0), eiKeyField);
    auto* album = ChildNamed<TTableNode>(fNode->TablesNode(), QStringLiteral("Album"));
    EXPECT_EQ(Captions(album),
              (QStringList{QStringLiteral("AlbumId"), QStringLiteral("Title"), QStringLiteral("ArtistId")}));
    // The counterpart with a single key column: AlbumId has the key image, while Title beside it
    // has the plain field image.
    EXPECT_EQ(album->Node()->Child(0)->Data()->GetImageIndex(0), eiKeyField);
    EXPECT_EQ(album->Node()->Child(1)->Data()->GetImageIndex(0), eiField);
    EXPECT_EQ(album->GetInformation(), QStringLiteral("Physical Table"));
    EXPECT_EQ(album->GetImageIndex(0), eiTable);
    QStringList foreign;
    auto* track = ChildNamed<TTableNode>(fNode->TablesNode(), QStringLiteral("Track"));
    track->GetForeignTables(foreign);
    // The order in which the referenced tables are reported is not part of what is tested, so the
    // list is sorted before it is compared.
    foreign.sort();
    EXPECT_EQ(foreign,
              (QStringList{QStringLiteral("Album"), QStringLiteral("Genre"), QStringLiteral("MediaType")}));

    // SQLite creates this index by itself to enforce the composite key. A single INTEGER PRIMARY
    // KEY is the rowid and needs no such index, which is why a table like Album adds none.
    auto* autoIndex =
        ChildNamed<TIndexNode>(fNode->IndexesNode(), QStringLiteral("sqlite_autoindex_PlaylistTrack_1"));
    ASSERT_NE(autoIndex, nullptr);
    EXPECT_TRUE(autoIndex->IsSysIndex());
    EXPECT_EQ(autoIndex->GetImageIndex(0), eiSystemIndex);
    EXPECT_EQ(autoIndex->GetInformation(), QStringLiteral("System Index"));
}

TEST_F(ChinookTest, DroppingATableRefreshesItsFolder) {
    auto* table = ChildNamed<TTableNode>(fNode->TablesNode(), QStringLiteral("PlaylistTrack"));
    ASSERT_NE(table, nullptr);
    // One answer for the one question the drop asks. The question itself is checked below through
    // value(0), which gives an empty string rather than failing hard if nothing was said.
    fSink.Answers = {true};
    table->ExecuteVerb(Verb(Verbs::DropTable));
    EXPECT_EQ(fSink.Said.value(0), QStringLiteral("Warning: Delete table MAIN.[PlaylistTrack]?"));
    // The drop has already refreshed the folder, with no refresh verb from the test. The node
    // behind the table pointer has left the tree by now, so the next check looks the table up by
    // name again.
    EXPECT_EQ(fNode->TablesNode()->GetCaption(0), QStringLiteral("Tables(12)"));
    EXPECT_EQ(ChildNamed<TTableNode>(fNode->TablesNode(), QStringLiteral("PlaylistTrack")), nullptr);
    // Its indexes went with it.
    EXPECT_EQ(fNode->IndexesNode()->GetCaption(0), QStringLiteral("Indices(9)"));
}

TEST_F(ChinookTest, ATableDroppedOutsideGoesAtTheNextRefresh) {
    // The statement goes straight to the connection, past the node's own drop verb. The refresh
    // verb on the next line is what brings the folder up to date.
    fNode->GetNodeDatabase()->SQLite3_ExecSQL(QStringLiteral("DROP TABLE InvoiceLine"));
    fNode->TablesNode()->ExecuteVerb(Verb(Verbs::RefreshTables));
    EXPECT_EQ(ChildNamed<TTableNode>(fNode->TablesNode(), QStringLiteral("InvoiceLine")), nullptr);
    EXPECT_EQ(fNode->TablesNode()->GetCaption(0), QStringLiteral("Tables(12)"));
}

TEST_F(ChinookTest, VerbsOfEachNodeKind) {
    TTablesNode* tables = fNode->TablesNode();
    auto* album = ChildNamed<TTableNode>(tables, QStringLiteral("Album"));
    auto* master = ChildNamed<TTableNode>(tables, QStringLiteral("sqlite_master"));
    auto* tempMaster = ChildNamed<TTableNode>(tables, QStringLiteral("sqlite_temp_master"));
    auto* index = ChildNamed<TIndexNode>(fNode->IndexesNode(), QStringLiteral("IFK_AlbumArtistId"));
    auto* autoIndex =
        ChildNamed<TIndexNode>(fNode->IndexesNode(), QStringLiteral("sqlite_autoindex_PlaylistTrack_1"));
    auto* collation = ChildNamed<TCollationNode>(fNode->CollationsNdoe(), QStringLiteral("NOCASE"));
    // The full menu of an ordinary table. The system tables below offer the same verbs in the same
    // order and differ only in the signs, so a verb that does not apply is disabled, not left out.
    const QStringList tableVerbs{"+R&efresh Fields", "+E&dit Table",    "-",
                                 "+D&rop Table",     "+Emp&ty Table",   "+R&ename Table",
                                 "+Rei&ndex",        "+&Analyze Table", "+&Query Data"};
    // Each row holds a node and its whole expected menu. Both master tables refuse edit, drop,
    // empty and rename, and sqlite_temp_master refuses reindex too. The automatic index offers
    // "V&iew Index" where an ordinary one has "E&dit Index", and a field node has no verbs.
    struct Case {
        const char* name;
        TNodeObject* node;
        QStringList expected;
    } cases[] = {
        {"tables folder", tables, {"+Re&fresh Tables", "-", "+N&ew Table", "+New V&irtual Table"}},
        {"views folder", fNode->ViewsNode(), {"+Re&fresh Views", "-", "+N&ew View"}},
        {"triggers folder", fNode->TriggersNode(), {"+Re&fresh Trigger", "-", "+N&ew Trigger"}},
        {"indexes folder", fNode->IndexesNode(), {"+Re&fresh Indices", "-", "+N&ew Index"}},
        {"collations folder", fNode->CollationsNdoe(), {"+Re&fresh Collations", "-", "+N&ew Collation"}},
        {"attached folder",
         fNode->AttachedNode(),
         {"+Re&fresh Attached Databases", "-", "+At&tach Database"}},
        {"table", album, tableVerbs},
        {"sqlite_master",
         master,
         {"+R&efresh Fields", "-E&dit Table", "-", "-D&rop Table", "-Emp&ty Table", "-R&ename Table",
          "+Rei&ndex", "+&Analyze Table", "+&Query Data"}},
        {"sqlite_temp_master",
         tempMaster,
         {"+R&efresh Fields", "-E&dit Table", "-", "-D&rop Table", "-Emp&ty Table", "-R&ename Table",
          "-Rei&ndex", "+&Analyze Table", "+&Query Data"}},
        {"index", index, {"+E&dit Index", "-", "+D&rop Index", "+Rei&ndex"}},
        {"automatic index", autoIndex, {"+V&iew Index", "-", "-D&rop Index", "+Rei&ndex"}},
        {"collation", collation, {"+Re&index Collation"}},
        {"field", album->Node()->Child(0)->Data(), {}},
    };
    for (const Case& c : cases) {
        // The lookups above are not checked one by one. This line catches a null and names the row
        // before the node is used.
        ASSERT_NE(c.node, nullptr) << c.name;
        EXPECT_EQ(VerbStates(c.node), c.expected) << c.name << "\n"
                                                  << VerbStates(c.node).join(' ').toStdString();
    }
    // CanDrop has to agree with the sign of the drop verb in the table above.
    EXPECT_TRUE(album->CanDrop());
    EXPECT_FALSE(master->CanDrop());
    EXPECT_FALSE(autoIndex->CanDrop());

    // Several selected tables; a system table among them disables the drop.
    auto* artist = ChildNamed<TTableNode>(tables, QStringLiteral("Artist"));
    fTree.SetSelected(album->Node(), true);
    fTree.SetSelected(artist->Node(), true);
    // With more than one table selected the menu of album changes: only the two plural verbs
    // remain, and single-table verbs such as edit or rename are no longer offered.
    EXPECT_EQ(VerbStates(album), (QStringList{"+D&rop Tables", "+Emp&ty Tables"}));
    fTree.SetSelected(master->Node(), true);
    EXPECT_EQ(VerbStates(album), (QStringList{"-D&rop Tables", "-Emp&ty Tables"}));
    fTree.ClearSelection();
}

TEST_F(ChinookTest, EditOpensTheEditorOnlyWhenNoneIsOpen) {
    auto* album = ChildNamed<TTableNode>(fNode->TablesNode(), QStringLiteral("Album"));
    album->Edit();
    // An edit makes two calls: it first looks for an open editor for the object, and only when
    // none is found does it open one. The count is fatal because both entries are read below.
    ASSERT_EQ(fDialogs.Calls.size(), 2);
    EXPECT_EQ(fDialogs.Calls[0], QStringLiteral("find editor 0 [Album] []"));
    EXPECT_TRUE(fDialogs.Calls[1].startsWith(QStringLiteral("table editor [CREATE TABLE [Album]")))
        << fDialogs.Calls[1].toStdString();
    fDialogs.Calls.clear();
    // Now the lookup reports an open editor, so the same edit must stop after the first call.
    // Executing the verb takes the same path as calling Edit directly.
    fDialogs.EditorOpen = true;
    album->ExecuteVerb(Verb(Verbs::EditTable));
    EXPECT_EQ(fDialogs.Calls, QStringList{QStringLiteral("find editor 0 [Album] []")});
    fDialogs.EditorOpen = false;
    fDialogs.Calls.clear();
    auto* autoIndex =
        ChildNamed<TIndexNode>(fNode->IndexesNode(), QStringLiteral("sqlite_autoindex_PlaylistTrack_1"));
    // For an automatic index the second call opens the view for system indexes instead of an
    // editor. Entry 0 is again the lookup.
    autoIndex->Edit();
    EXPECT_EQ(fDialogs.Calls.value(1), QStringLiteral("system index [sqlite_autoindex_PlaylistTrack_1] []"));
    fDialogs.Calls.clear();
    album->ExecuteVerb(Verb(Verbs::QueryData));
    EXPECT_EQ(fDialogs.Calls,
              QStringList{QStringLiteral("query window [Select * From MAIN.[Album] Limit 1000]")});
}

TEST_F(ChinookTest, EmptyAnalyzeReindexAndRenameReport) {
    auto* table = ChildNamed<TTableNode>(fNode->TablesNode(), QStringLiteral("InvoiceLine"));
    // Two answers for three verbs: emptying and analyzing ask first, reindexing does not. The
    // expected list below shows this as two Warning lines, each followed by its Information line,
    // and a lone Information line for Reindex.
    fSink.Answers = {true, true};
    table->ExecuteVerb(Verb(Verbs::EmptyTable));
    table->ExecuteVerb(Verb(Verbs::AnalyzeTable));
    table->ExecuteVerb(Verb(Verbs::Reindex));
    EXPECT_EQ(fSink.Said, (QStringList{QStringLiteral("Warning: Empty TABLE MAIN.[InvoiceLine]"),
                                       QStringLiteral("Information: Empty Table MAIN.[InvoiceLine] Ok!"),
                                       QStringLiteral("Warning: Analyze MAIN.[InvoiceLine]"),
                                       QStringLiteral("Information: Analyze MAIN.[InvoiceLine] Ok!"),
                                       QStringLiteral("Information: Reindex MAIN.[InvoiceLine] Ok!")}));
    EXPECT_EQ(fNode->GetNodeDatabase()->GetIntResult(QStringLiteral("select count(*) from InvoiceLine")), 0);

    // NewName is what the scripted rename dialog returns. It must be set before the verb runs,
    // because the dialog is answered from within it.
    fDialogs.NewName = QStringLiteral("Lines");
    table->ExecuteVerb(Verb(Verbs::RenameTable));
    EXPECT_EQ(fDialogs.Calls.last(),
              QStringLiteral("rename Enter new name for Table InvoiceLine InvoiceLine"));
    // The same node object now carries the new name, so the pointer is still usable after a
    // rename, unlike after a drop. The checks that follow make sure the folder and the schema of
    // the database agree with it.
    EXPECT_EQ(table->TableName(), QStringLiteral("Lines"));
    EXPECT_TRUE(Captions(fNode->TablesNode()).contains(QStringLiteral("Lines")));
    EXPECT_EQ(fNode->GetNodeDatabase()->GetIntResult(
                  QStringLiteral("select count(*) from sqlite_master where name='Lines'")),
              1);
}

// ---- hostile names -----------------------------------------------------------------------

TEST_F(FolderTest, HostileNamesReachOnlyTheirOwnObject) {
    // The names contain what ends or escapes SQL quoting: a closing bracket, a double quote, a
    // semicolon and a comment start. The third table is really called x"; drop table t; -- and
    // would take t with it if its name were ever pasted into a statement unquoted.
    const QString file = MakeDatabase(
        "hostile.db", QStringLiteral("create table t(a);"
                                     "create table \"a]b\"(x integer primary key, \"c]\" text);"
                                     "create table \"x\"\"; drop table t; --\"(y);"
                                     "create view \"v]\" as select * from t;"
                                     "create index \"i]\" on t(a);"
                                     "create trigger \"tr;\" after insert on t begin select 1; end;"));
    TDBNode* node = Open(file);
    auto* odd = ChildNamed<TTableNode>(node->TablesNode(), QStringLiteral("a]b"));
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(Captions(odd), (QStringList{QStringLiteral("x"), QStringLiteral("c]")}));
    // SQLite has no way to escape a closing bracket inside a bracketed name, so such names are put
    // in double quotes. Plain names keep the brackets, as in Drop View If Exists [v].
    EXPECT_EQ(odd->GetSql(stDrop), QStringLiteral("Drop Table If Exists \"a]b\""));
    auto* index = ChildNamed<TIndexNode>(node->IndexesNode(), QStringLiteral("i]"));
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->GetSql(stDrop), QStringLiteral("Drop Index  If Exists \"i]\""));
    auto* view = ChildNamed<TViewNode>(node->ViewsNode(), QStringLiteral("v]"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Captions(view), QStringList{QStringLiteral("a")});

    // One answer for each of the five verbs below: one empty and four drops.
    fSink.Answers = {true, true, true, true, true};
    odd->ExecuteVerb(Verb(Verbs::EmptyTable));
    ChildNamed<TTableNode>(node->TablesNode(), QStringLiteral("x\"; drop table t; --"))
        ->ExecuteVerb(Verb(Verbs::DropTable));
    index->ExecuteVerb(Verb(Verbs::DropIndex));
    ChildNamed<TTriggerNode>(node->TriggersNode(), QStringLiteral("tr;"))
        ->ExecuteVerb(Verb(Verbs::DropTrigger));
    view->ExecuteVerb(Verb(Verbs::DropView));
    for (const QString& said : fSink.Said)
        EXPECT_FALSE(said.startsWith(QStringLiteral("Error"))) << said.toStdString();
    // Read through the shell, independent of the tree. The table a]b was only emptied and t was
    // never named by a verb, so exactly these two remain. The INTEGER PRIMARY KEY of a]b adds no
    // automatic index that would show up as a further row.
    EXPECT_EQ(RunShell(file, QStringLiteral("select name from sqlite_master order by name;")),
              QStringLiteral("a]b\nt"));
    // Only the first two entries are compared, since the system tables follow the ordinary ones in
    // the folder.
    EXPECT_EQ(Captions(node->TablesNode()).mid(0, 2),
              (QStringList{QStringLiteral("a]b"), QStringLiteral("t")}));
    EXPECT_EQ(node->IndexesNode()->GetCaption(0), QStringLiteral("Indices(0)"));
    EXPECT_EQ(node->TriggersNode()->GetCaption(0), QStringLiteral("Triggers(0)"));

    // The new name goes through quoting as well, here with a double quote, a bracket, a single
    // quote and a comment start together. It has to arrive in the schema character for character.
    fDialogs.NewName = QStringLiteral("n\"]'; --");
    ChildNamed<TTableNode>(node->TablesNode(), QStringLiteral("t"))->ExecuteVerb(Verb(Verbs::RenameTable));
    EXPECT_EQ(
        RunShell(file, QStringLiteral("select name from sqlite_master where type='table' order by name;")),
        QStringLiteral("a]b\nn\"]'; --"));
}

// Every question whose Yes destroys data defaults to No, so Delete then Enter
// keeps everything; questions that destroy nothing keep Yes.
TEST_F(FolderTest, EnterOnADestructiveQuestionKeepsEverything) {
    const QString script = QStringLiteral("create table t(a); create table u(b);"
                                          "insert into t values (1), (2); insert into u values (3);"
                                          "create view v as select a from t;"
                                          "create trigger g after insert on t begin select 1; end;"
                                          "create index i on t(a);");
    const QString file = MakeDatabase("keep.db", script);
    // The dump holds the schema and the rows as text, so comparing it before and after reveals a
    // lost object as well as a lost row.
    const QString oracle = QStringLiteral(".dump");
    const QString before = RunShell(file, oracle);
    TDBNode* node = Open(file);
    // From here on each question is answered with its own default, the same as pressing Enter.
    fSink.AnswerDefault = true;

    auto* t = ChildNamed<TTableNode>(node->TablesNode(), QStringLiteral("t"));
    auto* u = ChildNamed<TTableNode>(node->TablesNode(), QStringLiteral("u"));
    // The nodes are looked up once and used across all rows. That works only because every
    // question ends in No: a drop that went through would leave later rows with a dangling
    // pointer.
    const struct {
        TNodeObject* node;
        const char* verb;
        bool select; // with both tables selected
    } destructive[] = {
        {t, Verbs::DropTable, false},
        {t, Verbs::EmptyTable, false},
        {t, Verbs::DropTables, true},
        {t, Verbs::EmptyTables, true},
        {ChildNamed<TNodeObject>(node->ViewsNode(), QStringLiteral("v")), Verbs::DropView, false},
        {ChildNamed<TNodeObject>(node->TriggersNode(), QStringLiteral("g")), Verbs::DropTrigger, false},
        {ChildNamed<TNodeObject>(node->IndexesNode(), QStringLiteral("i")), Verbs::DropIndex, false},
        {node, Verbs::DropDatabase, false},
    };
    for (const auto& c : destructive) {
        ASSERT_NE(c.node, nullptr) << c.verb;
        // A selection left over from the row before would change the menu, as several selected
        // tables offer only the plural verbs.
        fTree.ClearSelection();
        if (c.select) {
            fTree.SetSelected(t->Node(), true);
            fTree.SetSelected(u->Node(), true);
        }
        // Cleared for each row, so the comparison below demands exactly one question with the
        // default No. A verb that destroys without asking fails here too, because the list would
        // stay empty.
        fSink.Defaults.clear();
        ASSERT_TRUE(c.node->ValidateVerb(Verb(c.verb))) << c.verb;
        c.node->ExecuteVerb(Verb(c.verb));
        EXPECT_EQ(fSink.Defaults, std::vector<TDefaultAnswer>{daNo}) << c.verb;
    }
    fTree.ClearSelection();
    // The explorer's Delete key.
    fSink.Defaults.clear();
    // The key has its own entry point, so it is checked apart from the DropDatabase verb. It must
    // ask the same kind of question and leave the database connected.
    node->Delete();
    EXPECT_EQ(fSink.Defaults, std::vector<TDefaultAnswer>{daNo});
    EXPECT_TRUE(node->Connected());
    EXPECT_EQ(RunShell(file, oracle), before);

    fSink.Defaults.clear();
    fSink.AnswerDefault = false;
    t->ExecuteVerb(Verb(Verbs::AnalyzeTable));
    node->ExecuteVerb(Verb(Verbs::UnRegisterDatabase));
    // Only the defaults offered are checked here, one question for each verb, and not what the
    // verbs did afterwards.
    EXPECT_EQ(fSink.Defaults, (std::vector<TDefaultAnswer>{daYes, daYes}));
}

TEST_F(FolderTest, DroppingSeveralViewsAndTriggersRefreshesTheirBranches) {
    const QString file =
        MakeDatabase("many.db", QStringLiteral("create table t(a);"
                                               "create view v1 as select 1;"
                                               "create view v2 as select 2;"
                                               "create view v3 as select 3;"
                                               "create trigger g1 after insert on t begin select 1; end;"
                                               "create trigger g2 after insert on t begin select 1; end;"));
    TDBNode* node = Open(file);
    TViewsNode* views = node->ViewsNode();
    // v1 and v3 are selected and v2 between them is not, so the test shows that the drop goes by
    // the selection and not by a range or the whole folder.
    fTree.SetSelected(ChildNamed<TNodeObject>(views, QStringLiteral("v1"))->Node(), true);
    fTree.SetSelected(ChildNamed<TNodeObject>(views, QStringLiteral("v3"))->Node(), true);
    auto* v1 = ChildNamed<TViewNode>(views, QStringLiteral("v1"));
    EXPECT_EQ(VerbStates(v1), QStringList{QStringLiteral("+D&rop Views")});
    // A single answer covers the whole batch; the drop asks once for all selected views, not once
    // for each.
    fSink.Answers = {true};
    v1->ExecuteVerb(Verb(Verbs::DropViews));
    EXPECT_EQ(Captions(node->ViewsNode()), QStringList{QStringLiteral("v2")});
    EXPECT_EQ(fSink.Said.value(0), QStringLiteral("Warning: Delete all selected views?"));

    TTriggersNode* triggers = node->TriggersNode();
    fTree.ClearSelection();
    fTree.SetSelected(ChildNamed<TNodeObject>(triggers, QStringLiteral("g1"))->Node(), true);
    fTree.SetSelected(ChildNamed<TNodeObject>(triggers, QStringLiteral("g2"))->Node(), true);
    fSink.Answers = {true};
    // Delete is called on g2 alone, yet g1 goes as well: with several triggers selected it acts on
    // the selection. The folder count drops from 2 to 0 after one answer.
    ChildNamed<TTriggerNode>(triggers, QStringLiteral("g2"))->Delete();
    EXPECT_EQ(node->TriggersNode()->GetCaption(0), QStringLiteral("Triggers(0)"));
}

TEST_F(FolderTest, VerbsOfViewsTriggersAndAttachedDatabases) {
    const QString aux = MakeDatabase("aux2.db", QStringLiteral("create table z(a);"));
    const QString file =
        MakeDatabase("vt.db", QStringLiteral("create table t(a);"
                                             "create view v as select a from t;"
                                             "create trigger g after insert on t begin select 1; end;"));
    TDBNode* node = Open(file);
    node->GetNodeDatabase()->AttachDb(aux, QStringLiteral("aux"));
    node->GetNodeDatabase()->SQLite3_ExecSQL(
        QStringLiteral("create temp table tt(b); create temp view tv as select 1;"));
    // The attachment and the temporary objects were made directly on the connection, so the tree
    // learns of them only through this refresh. The lookups below depend on it.
    node->RefreshNodes(rmAttach);
    auto* view = ChildNamed<TViewNode>(node->ViewsNode(), QStringLiteral("v"));
    auto* trigger = ChildNamed<TTriggerNode>(node->TriggersNode(), QStringLiteral("g"));
    auto* auxNode = ChildNamed<TAttachedDbNode>(node->AttachedNode(), QStringLiteral("aux"));
    auto* temp = ChildNamed<TAttachedDbNode>(node->AttachedNode(), QStringLiteral("temp"));
    ASSERT_NE(temp, nullptr);
    struct Case {
        const char* name;
        TNodeObject* node;
        QStringList expected;
    } cases[] = {
        {"view", view, {"+R&efresh Fields", "+E&dit View", "-", "+D&rop View", "+&Query Data"}},
        {"trigger", trigger, {"+E&dit Trigger", "-", "+D&rop Trigger"}},
        {"attached", auxNode, {"+Re&fresh Database", "-", "+D&etach Database", "-", "+I&ntegrity Check"}},
        {"temp", temp, {"+Re&fresh Database", "-", "-D&etach Database", "-", "+I&ntegrity Check"}},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.node, nullptr) << c.name;
        EXPECT_EQ(VerbStates(c.node), c.expected) << c.name << "\n"
                                                  << VerbStates(c.node).join(' ').toStdString();
    }
    EXPECT_EQ(view->GetSql(stDrop), QStringLiteral("Drop View If Exists [v]"));
    EXPECT_EQ(trigger->GetSql(stDrop), QStringLiteral("Drop Trigger If Exists [g]"));
    EXPECT_EQ(view->GetInformation(), QStringLiteral("Physical View"));
    EXPECT_EQ(node->AttachedNode()->GetCaption(0), QStringLiteral("Attached Databases(2)"));

    // Objects of the temporary database carry the temporary kind.
    auto* tempView = ChildNamed<TViewNode>(temp->ViewsNode(), QStringLiteral("tv"));
    ASSERT_NE(tempView, nullptr);
    // The state set holds nsTemp and nothing else. The image, the information text and the temp.
    // prefix of the quoted name, all checked below, differ in the same way from those of objects
    // in the main database.
    EXPECT_EQ(tempView->GetNodeStates(), TNodeStates{nsTemp});
    EXPECT_EQ(tempView->GetImageIndex(0), eiTempView);
    auto* tempTable = ChildNamed<TTableNode>(temp->TablesNode(), QStringLiteral("tt"));
    ASSERT_NE(tempTable, nullptr);
    EXPECT_EQ(tempTable->GetImageIndex(0), eiTempTable);
    EXPECT_EQ(tempTable->GetInformation(), QStringLiteral("Temporary Table"));
    EXPECT_EQ(tempTable->GetQuotedName(tempTable->TableName()), QStringLiteral("temp.[tt]"));

    fDialogs.QuickCheck = true;
    auxNode->ExecuteVerb(Verb(Verbs::IntegrityCheck));
    EXPECT_EQ(fSink.Said.last(), QStringLiteral("Information: aux Intergrity Check Ok!"));
    view->ExecuteVerb(Verb(Verbs::QueryData));
    EXPECT_EQ(fDialogs.Calls.last(), QStringLiteral("query window [Select * From MAIN.[v] Limit 1000]"));
}

// ---- attached databases -----------------------------------------------------------------

TEST_F(FolderTest, AutoloadedAttachmentComesBackAtTheNextOpenUntilDetached) {
    const QString mainFile = MakeDatabase("main.db", QStringLiteral("create table t(a);"));
    const QString auxFile =
        MakeDatabase("aux.db", QStringLiteral("create table items(id integer primary key);"
                                              "create view iv as select * from items;"));
    TDBNode* node = Open(mainFile);
    fDialogs.AttachFile = auxFile;
    // The alias is typed with blanks around it and must be trimmed before it is used, since both
    // the saved entry and the node are expected to be called aux.
    fDialogs.AttachAlias = QStringLiteral("  aux ");
    fDialogs.AttachAutoload = true;
    node->AttachedNode()->ExecuteVerb(Verb(Verbs::AttachDatabase));
    EXPECT_TRUE(fSink.Said.isEmpty()) << fSink.Said.join('\n').toStdString();
    TDBItem* item = fConfig.Config().Databases()->Items(0);
    // Autoload stores the attachment under the entry of the owning database. The count is fatal
    // because item 0 is read on the next line.
    ASSERT_EQ(item->Databases()->Count(), 1);
    EXPECT_EQ(item->Databases()->Items(0)->DbAlias(), QStringLiteral("aux"));
    auto* aux = ChildNamed<TAttachedDbNode>(node->AttachedNode(), QStringLiteral("aux"));
    ASSERT_NE(aux, nullptr);
    EXPECT_EQ(fTree.FocusedNode(), aux->Node());
    EXPECT_EQ(aux->GetInformation(), auxFile);
    // The attached branch has the four object folders and no folder for collations or further
    // attachments. Three tables are items and the two system tables, and its INTEGER PRIMARY KEY
    // creates no index, hence Indices(0).
    EXPECT_EQ(Captions(aux), (QStringList{QStringLiteral("Tables(3)"), QStringLiteral("Views(1)"),
                                          QStringLiteral("Triggers(0)"), QStringLiteral("Indices(0)")}));
    auto* items = ChildNamed<TTableNode>(aux->TablesNode(), QStringLiteral("items"));
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->GetQuotedName(items->TableName()), QStringLiteral("aux.[items]"));
    EXPECT_EQ(Captions(items), QStringList{QStringLiteral("id")});

    // Selecting through the registry reaches the attached database's branch.
    SelectDbObjectNode(node->GetNodeDatabase(), rmView, QStringLiteral("IV"), QStringLiteral("AUX"));
    EXPECT_EQ(fTree.FocusedNode()->Data()->GetCaption(0), QStringLiteral("iv"));

    node->CloseDb();
    node->OpenDb();
    // Closing throws away the nodes below the database, so the old pointer must not be used and
    // aux is looked up again. Nothing attached it by hand this time; the open did so from the
    // saved entry.
    aux = ChildNamed<TAttachedDbNode>(node->AttachedNode(), QStringLiteral("aux"));
    ASSERT_NE(aux, nullptr) << Captions(node->AttachedNode()).join(',').toStdString();
    const QString caption = node->AttachedNode()->GetCaption(0);
    EXPECT_TRUE(caption == QStringLiteral("Attached Databases(2)")) << caption.toStdString();
    auto* temp = ChildNamed<TAttachedDbNode>(node->AttachedNode(), QStringLiteral("temp"));
    ASSERT_NE(temp, nullptr);
    EXPECT_FALSE(temp->ValidateVerb(Verb(Verbs::DetachDatabase)));
    EXPECT_TRUE(aux->ValidateVerb(Verb(Verbs::DetachDatabase)));
    EXPECT_EQ(temp->GetNodeStates(), (TNodeStates{nsNodes, nsTemp}));

    fSink.Answers = {true};
    // One confirmed Delete has to undo the attachment in three places, checked in turn below: the
    // saved configuration, the tree and the connection's own list of databases.
    aux->Delete();
    EXPECT_EQ(item->Databases()->Count(), 0);
    EXPECT_EQ(ChildNamed<TAttachedDbNode>(node->AttachedNode(), QStringLiteral("aux")), nullptr);
    QStringList list;
    node->GetNodeDatabase()->GetDatabaseList(list, true);
    EXPECT_FALSE(list.contains(QStringLiteral("aux")));
}

TEST_F(FolderTest, AttachedFoldersFollowTheOwnersHideStates) {
    const QString mainFile = MakeDatabase("m.db", QStringLiteral("create table t(a);"));
    const QString auxFile = MakeDatabase("a.db", QStringLiteral("create table u(b);"));
    TDBItem* item = fConfig.Config().Databases()->Add();
    item->SetDatabaseName(mainFile);
    item->SetDbAlias(QStringLiteral("M"));
    // The attachment is written into the configuration by hand, nested in the entry of its owner,
    // so that opening the database attaches it without any dialog.
    TDBItem* attached = item->Databases()->Add();
    attached->SetDatabaseName(auxFile);
    attached->SetDbAlias(QStringLiteral("other"));
    fRoot->LoadDatabases();
    auto* node = dynamic_cast<TDBNode*>(fRoot->Node()->Child(0)->Data());
    // The hide set has to be in place before the open, because new nodes take their visibility
    // from it when they are created.
    node->SetHideStates({nsView, nsFields});
    node->OpenDb();
    auto* other = ChildNamed<TAttachedDbNode>(node->AttachedNode(), QStringLiteral("other"));
    ASSERT_NE(other, nullptr);
    // The Views folder is missing although the set was given to the owner and not to the attached
    // node. Hiding nsFields has the same reach, so the table u below has no children.
    EXPECT_EQ(Captions(other), (QStringList{QStringLiteral("Tables(3)"), QStringLiteral("Triggers(0)"),
                                            QStringLiteral("Indices(0)")}));
    auto* u = ChildNamed<TTableNode>(other->TablesNode(), QStringLiteral("u"));
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->Node()->ChildCount(), 0);
    // An unknown attached name selects nothing.
    fTree.SetFocusedNode(nullptr);
    node->SelectDbNode(rmTable, QStringLiteral("u"), QStringLiteral("nothing"));
    EXPECT_EQ(fTree.FocusedNode(), nullptr);
}

TEST_F(FolderTest, RefreshRereadsTheFieldsOfChangedTablesOnlyInOneReadTransaction) {
    const QString file = MakeDatabase("r.db", QStringLiteral("create table a(x integer primary key);"
                                                             "create table b(y); create index iy on b(y);"
                                                             "create view v as select * from a;"));
    // The log has to exist before the open, because the first checks count the statements that the
    // open itself runs.
    TStatementLog log;
    TDBNode* node = Open(file);
    // The whole open reads the schema in one transaction.
    EXPECT_EQ(log.Starting({QStringLiteral("BEGIN")}).size(), 1) << log.Statements.join('\n').toStdString();
    // The quoted name in parentheses is the argument of a call that reads the columns. One match
    // for each object means that no table or view had its fields read twice during the open.
    for (const char* object : {"(\"a\")", "(\"b\")", "(\"v\")"})
        EXPECT_EQ(log.Statements.filter(QLatin1String(object)).size(), 1) << object;
    // The tree nodes themselves are kept, not their captions. Comparing the pointers after the
    // refresh tells untouched nodes from nodes that were deleted and built again with the same
    // text.
    TTreeNode* bNode = ChildNamed<TTableNode>(node->TablesNode(), QStringLiteral("b"))->Node();
    TTreeNode* yNode = bNode->Child(0);

    // Another process adds a column to a.
    ASSERT_TRUE(RunShellOk(file, QStringLiteral("alter table a add column z text;")));
    // Emptied so that the counts below cover the refresh alone and not the open before it.
    log.Statements.clear();
    node->RefreshNodes(rmDb);
    const QStringList infos = log.Statements.filter(QStringLiteral("table_info"));
    EXPECT_TRUE(infos.filter(QStringLiteral("\"a\"")).size() == 1) << infos.join('\n').toStdString();
    EXPECT_TRUE(infos.filter(QStringLiteral("\"b\"")).isEmpty()) << infos.join('\n').toStdString();
    EXPECT_EQ(log.Starting({QStringLiteral("BEGIN")}).size(), 1);
    EXPECT_EQ(log.Starting({QStringLiteral("COMMIT")}).size(), 1);

    auto* a = ChildNamed<TTableNode>(node->TablesNode(), QStringLiteral("a"));
    EXPECT_EQ(Captions(a), (QStringList{QStringLiteral("x"), QStringLiteral("z")}));
    EXPECT_TRUE(ChildNamed<TFieldNode>(a, QStringLiteral("x"))->IsPK());
    // The view over a follows, b kept its nodes, the index is still there.
    EXPECT_EQ(Captions(ChildNamed<TViewNode>(node->ViewsNode(), QStringLiteral("v"))),
              (QStringList{QStringLiteral("x"), QStringLiteral("z")}));
    EXPECT_EQ(ChildNamed<TTableNode>(node->TablesNode(), QStringLiteral("b"))->Node(), bNode);
    EXPECT_EQ(bNode->Child(0), yNode);
    EXPECT_EQ(Captions(node->IndexesNode()), QStringList{QStringLiteral("iy")});
    // The connection is out of the read transaction again: a write goes through.
    node->GetNodeDatabase()->SQLite3_ExecSQL(QStringLiteral("insert into b values(1)"));
    // The shell uses a connection of its own and can see the row only once it is committed. A
    // transaction still open after the refresh would have kept the insert hidden and the count at
    // 0.
    EXPECT_EQ(RunShell(file, QStringLiteral("select count(*) from b;")), QStringLiteral("1"));
}

TEST_F(FolderTest, CancellingTheReadingClosesAnOpenAndKeepsARefreshOpen) {
    const QString file = MakeDatabase("c.db", QStringLiteral("create table a(x); create table b(y);"));
    TDBItem* item = fConfig.Config().Databases()->Add();
    item->SetDatabaseName(file);
    item->SetDbAlias(QStringLiteral("C"));
    fRoot->LoadDatabases();
    auto* node = dynamic_cast<TDBNode*>(fRoot->Node()->Child(0)->Data());
    QStringList broadcasts;
    // The listener writes each broadcast into the list with its name in front, which is why a
    // successful open later appears as "w open".
    TListener listener(QStringLiteral("w"), &broadcasts);
    fDialogs.CancelReading = true;
    node->OpenDb();
    EXPECT_TRUE(fDialogs.Progress.contains(QStringLiteral("window [Reading the database's objects...]")));
    // A cancelled open leaves nothing behind: no connection, no child nodes, no broadcast to
    // listeners and no message, since the user asked for it.
    EXPECT_FALSE(node->Connected());
    EXPECT_EQ(node->Node()->ChildCount(), 0);
    EXPECT_TRUE(broadcasts.isEmpty());
    EXPECT_TRUE(fSink.Said.isEmpty()) << fSink.Said.join('\n').toStdString();

    // Without a cancel it opens; a cancelled refresh lists every table and
    // leaves the database open.
    fDialogs.CancelReading = false;
    node->OpenDb();
    ASSERT_TRUE(node->Connected());
    EXPECT_EQ(broadcasts, QStringList{QStringLiteral("w open")});
    // The table is added from outside, so the refresh below finds something whose fields have not
    // been read yet and there is reading left to cancel.
    ASSERT_TRUE(RunShellOk(file, QStringLiteral("create table c(z);")));
    fDialogs.CancelReading = true;
    node->RefreshNodes(rmTable);
    EXPECT_TRUE(node->Connected());
    auto* c = ChildNamed<TTableNode>(node->TablesNode(), QStringLiteral("c"));
    ASSERT_NE(c, nullptr);
    // The table is in the list, but its columns were skipped. A cancel gives up the field lists,
    // not the list of tables.
    EXPECT_EQ(Captions(c), QStringList{});
    // The next refresh reads what the cancelled one left out.
    fDialogs.CancelReading = false;
    // The node keeps a cancelled flag of its own apart from the dialog's answer, so both are reset
    // before the next refresh. The second OpenDb above worked without this call.
    node->SetReadCancelled(false);
    node->RefreshNodes(rmTable);
    EXPECT_EQ(Captions(ChildNamed<TTableNode>(node->TablesNode(), QStringLiteral("c"))), QStringList{"z"});
}

TEST_F(FolderTest, FieldNodesShowDeclaredColumnNamesAndKeysWhateverTheColumnNameSetting) {
    // The table gone is dropped after the view that reads it. SQLite allows that and keeps the
    // view, which then fails as soon as its columns are asked for.
    const QString file = MakeDatabase("f.db", QStringLiteral("create table t(a integer primary key, b);"
                                                             "create view v as select b from t;"
                                                             "create table gone(x); create view broken as "
                                                             "select x from gone; drop table gone;"));
    TDBItem* item = fConfig.Config().Databases()->Add();
    item->SetDatabaseName(file);
    item->SetDbAlias(QStringLiteral("F"));
    // With full column names switched on, SQLite can report a result column as t.a. The field
    // nodes must still show the declared name a, and the key must still be recognised.
    item->SetFullColumnNames(true);
    fRoot->LoadDatabases();
    auto* node = dynamic_cast<TDBNode*>(fRoot->Node()->Child(0)->Data());
    node->OpenDb();
    ASSERT_TRUE(node->Connected());
    auto* t = ChildNamed<TTableNode>(node->TablesNode(), QStringLiteral("t"));
    EXPECT_EQ(Captions(t), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_TRUE(ChildNamed<TFieldNode>(t, QStringLiteral("a"))->IsPK());
    EXPECT_EQ(Captions(ChildNamed<TViewNode>(node->ViewsNode(), QStringLiteral("v"))), QStringList{"b"});
    // A view that cannot be read says why and stays without fields.
    EXPECT_EQ(fSink.Errors, QStringList{QStringLiteral("Retriving MAIN.[broken]'s Field List Failed: "
                                                       "no such table: main.gone")});
    EXPECT_TRUE(Captions(ChildNamed<TViewNode>(node->ViewsNode(), QStringLiteral("broken"))).isEmpty());
}

TEST_F(FolderTest, IndexAndTableKindsComeFromOneSchemaReading) {
    // The text primary key and the unique column each make SQLite create an index of its own,
    // numbered in order, so sqlite_autoindex_p_1 belongs to the key. The index pv is on v as well
    // but was created by name, so it counts as ordinary.
    const QString file = MakeDatabase("k.db", QStringLiteral("create table p(id text primary key, v unique);"
                                                             "create index pv on p(v);"
                                                             "create virtual table ft using fts4(body);"));
    TDBNode* node = Open(file);
    auto* auto1 = ChildNamed<TIndexNode>(node->IndexesNode(), QStringLiteral("sqlite_autoindex_p_1"));
    auto* pv = ChildNamed<TIndexNode>(node->IndexesNode(), QStringLiteral("pv"));
    ASSERT_NE(auto1, nullptr);
    ASSERT_NE(pv, nullptr);
    EXPECT_TRUE(auto1->IsSysIndex());
    EXPECT_FALSE(pv->IsSysIndex());
    // The node took its kind from the schema reading, while the connection works it out on
    // request; both must agree.
    EXPECT_EQ(auto1->IsSysIndex(), node->GetNodeDatabase()->IsSysIndex(auto1->IndexName(), QString()));
    auto* ft = ChildNamed<TTableNode>(node->TablesNode(), QStringLiteral("ft"));
    ASSERT_NE(ft, nullptr);
    EXPECT_TRUE(ft->NodeStates().Contains(nsVirtual));
    // An FTS4 table also declares hidden columns, among them one with the name of the table
    // itself. Only the declared column may appear.
    EXPECT_EQ(Captions(ft), QStringList{QStringLiteral("body")});
    EXPECT_TRUE(ChildNamed<TTableNode>(node->TablesNode(), QStringLiteral("sqlite_master"))
                    ->NodeStates()
                    .Contains(nsSystem));
    // An ordinary table has an empty state set, the counterpart to the virtual and system tables
    // above.
    EXPECT_TRUE(ChildNamed<TTableNode>(node->TablesNode(), QStringLiteral("p"))->NodeStates().Empty());
}

// These nodes are used here without a tree. Captions and images come from their own fields, so no
// parent or connection is needed.
TEST(ToolNodes, MasterDetailAndGeneratorNodes) {
    TMasterNode master;
    master.SetTableName(QStringLiteral("orders"));
    EXPECT_EQ(master.GetCaption(0), QStringLiteral("Master:orders"));
    EXPECT_EQ(master.GetImageIndex(0), eiDocument);
    TDetailNode detail;
    detail.SetTableName(QStringLiteral("lines"));
    detail.SetMappings({QStringLiteral("id=order_id")});
    EXPECT_EQ(detail.GetCaption(0), QStringLiteral("Detail:lines"));
    EXPECT_EQ(detail.GetImageIndex(0), eiQuery);
    EXPECT_EQ(detail.Mappings(), QStringList{QStringLiteral("id=order_id")});

    // A QPointer turns null when its object is deleted, which makes it possible to see what the
    // node destroys. The page has a parent and the splitter has none, so both cases are covered.
    QPointer<QObject> control = new QObject;
    QPointer<QObject> page = new QObject(control);
    QPointer<QObject> splitter = new QObject;
    {
        TMasterNode withPage;
        withPage.SetPage(page);
        withPage.SetSplitter(splitter);
    }
    // Leaving the block destroyed the node, and the page and splitter given to it went too. The
    // page also took itself off its parent's child list, so deleting control below does not delete
    // it a second time.
    EXPECT_TRUE(page.isNull());
    EXPECT_TRUE(splitter.isNull());
    delete control.data();

    TTableFieldNode field;
    field.SetFieldName(QStringLiteral("id"));
    field.SetIsPK(true);
    EXPECT_EQ(field.GetCaption(0), QStringLiteral("id"));
    // Only column 0 has content; for any further column the caption is expected to be empty and
    // the image eiNone.
    EXPECT_EQ(field.GetCaption(1), QString());
    EXPECT_EQ(field.GetImageIndex(0), eiKeyField);
    EXPECT_EQ(field.GetImageIndex(1), eiNone);
    EXPECT_EQ(field.GetNodeStates(), TNodeStates{nsFields});
}

} // namespace

// This test stands after the end of the unnamed namespace. The fixture and the helpers are still
// found, since names from it are visible in the rest of the same source file.
TEST_F(FolderTest, FieldNodesKeepNamesAsStoredAndMarkEveryColumnOfACompositeKey) {
    const QString file = MakeDatabase(
        "n.db", QStringLiteral("create table \"we\"\"ird tä\"(\"größe\" text, \"b b\", c integer, "
                               "primary key (c, \"größe\"));"));
    TDBNode* node = Open(file);
    auto* table = ChildNamed<TTableNode>(node->TablesNode(), QStringLiteral("we\"ird tä"));
    ASSERT_NE(table, nullptr);
    // The columns come in the order of their declaration, not in that of the key, which names c
    // first. Both key columns are marked wherever they stand, and "b b" between them is not.
    EXPECT_EQ(Captions(table),
              (QStringList{QStringLiteral("größe"), QStringLiteral("b b"), QStringLiteral("c")}));
    EXPECT_TRUE(ChildNamed<TFieldNode>(table, QStringLiteral("größe"))->IsPK());
    EXPECT_FALSE(ChildNamed<TFieldNode>(table, QStringLiteral("b b"))->IsPK());
    EXPECT_TRUE(ChildNamed<TFieldNode>(table, QStringLiteral("c"))->IsPK());
}
