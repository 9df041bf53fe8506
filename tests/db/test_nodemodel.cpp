// The node object model over the headless tree: tree operations, verb
// images, sorting, naming objects in SQL, and the core of the data module.
#include "nodetestutil.h"

#include "components/bksqlite3db.h"
#include "db/dbnoderegistry.h"
#include "db/dmglobal.h"
#include "db/nodeobject.h"
#include "lib/exception.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nodetest;
using namespace testsupport;

namespace {

// A node with a fixed caption and kind.
class TTestNode : public TNodeObject {
public:
    // Apart from the caption, these values stay fixed for the node's life. The defaults give an
    // ordinary node that takes part in sorting and may be dropped, so a test spells out only the
    // property it is about.
    explicit TTestNode(QString caption, TNodeStates states = {}, bool ordered = true, bool droppable = true)
        : fCaption(std::move(caption)), fStates(states), fOrdered(ordered), fDroppable(droppable) {}
    QString GetCaption(int) override { return fCaption; }
    TNodeStates GetNodeStates() override { return fStates; }
    bool HasOrder() override { return fOrdered; }
    bool CanDrop() override { return fDroppable; }
    // fCaption is the only place this node keeps its name, and nothing else writes it, so a rename
    // shows up in Captions() only if it arrives through this method.
    void SetObjectName(const QString& name) override { fCaption = name; }
    // Appends to the list it is given without clearing it, so a caller that reuses one list has to
    // empty it first. The middle entry is the separator between two verbs.
    void FillVerbs(QStringList& verbs) override {
        verbs << Verb(Verbs::RefreshTables) << Verb(Verbs::Separator) << Verb(Verbs::NewTable);
        ++Fills;
    }
    // Public so that a test can tell a rebuilt verb list from a cached one.
    int Fills = 0;

private:
    QString fCaption;
    TNodeStates fStates;
    bool fOrdered, fDroppable;
};

// GoogleTest builds a new fixture object for each test, so every test starts with its own tree
// holding nothing but the root.
class NodeModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto root = std::make_unique<TTestNode>(QStringLiteral("Root"), TNodeStates{nsNodes}, false);
        // Taken before the move, because the local unique_ptr is null afterwards and the object is
        // handed over with the call below.
        fRoot = root.get();
        AddNodeToTree(&fTree, std::move(root), nullptr);
    }
    // Puts a new node directly below the root and returns a borrowed pointer. The pointer must not
    // be used once the node has been removed from the tree.
    TTestNode* Add(const QString& caption, TNodeStates states = {}, bool ordered = true,
                   bool droppable = true) {
        auto node = std::make_unique<TTestNode>(caption, states, ordered, droppable);
        TTestNode* raw = node.get();
        fRoot->AddNodeToExplorer(std::move(node), fRoot->Node());
        return raw;
    }
    // Lists the root's direct children by position, so comparing the result checks the order as
    // well as the names. Grandchildren do not appear.
    QStringList Captions() const {
        QStringList list;
        for (int i = 0; i < fRoot->Node()->ChildCount(); ++i)
            list << fRoot->Node()->Child(i)->Data()->GetCaption(0);
        return list;
    }
    TNodeTree fTree;
    // Not owned: it points at the object handed over in SetUp and is valid only as long as that
    // node stays in the tree.
    TTestNode* fRoot = nullptr;
};

// Checks the links in both directions: from the object to its tree node and parent, and from the
// tree node back to the object. A root has no parent and answers null.
TEST_F(NodeModelTest, AddedNodesKnowTheirTreeNodeAndParent) {
    TTestNode* child = Add(QStringLiteral("orders"));
    EXPECT_EQ(child->TreeView(), &fTree);
    ASSERT_NE(child->Node(), nullptr);
    EXPECT_EQ(child->Node()->Data(), child);
    EXPECT_EQ(child->ParentNode(), fRoot);
    EXPECT_EQ(fRoot->ParentNode(), nullptr);
    // A node that already sits in a tree refuses to be detached by hand; the attempt throws
    // instead of leaving the tree node pointing at an object that no longer knows it.
    EXPECT_THROW(child->SetNode(nullptr), Exception);
}

// The call is made on the root, yet with a null parent the new node must land below the folder,
// because the focus decides and not the object whose method is called.
TEST_F(NodeModelTest, AddWithoutParentGoesBelowTheFocusedNode) {
    TTestNode* folder = Add(QStringLiteral("folder"));
    fTree.SetFocusedNode(folder->Node());
    fRoot->AddNodeToExplorer(std::make_unique<TTestNode>(QStringLiteral("inner")), nullptr);
    ASSERT_EQ(folder->Node()->ChildCount(), 1);
    EXPECT_EQ(folder->Node()->Child(0)->Data()->GetCaption(0), QStringLiteral("inner"));
}

TEST_F(NodeModelTest, VerbListIsTheNodesOwnListRebuiltOnEachCall) {
    TTestNode* node = Add(QStringLiteral("t"));
    // Addresses are kept instead of copies to show that both calls hand out the same list object.
    // A caller holding the reference therefore sees its content rewritten by the next call.
    const QStringList* first = &node->GetVerbs();
    const QStringList* second = &node->GetVerbs();
    EXPECT_EQ(first, second);
    // Two fills of three verbs each would leave six entries if the list were not emptied in
    // between, so the size of 3 below proves the clearing.
    EXPECT_EQ(node->Fills, 2);
    EXPECT_EQ(second->size(), 3);
    EXPECT_EQ(second->at(1), QStringLiteral("-"));
}

// Several verbs share one picture: opening a plain and an encrypted database look alike, and both
// key verbs use the index image. Verbs without a picture of their own must answer eiNone.
TEST(VerbImages, TableOfCaptions) {
    TNodeObject node;
    struct Case {
        const char* verb;
        TExplorerImage image;
    } cases[] = {{Verbs::RegisterDatabase, eiRegisterDb},
                 {Verbs::CreateDatabase, eiCreateDb},
                 {Verbs::CreateMemoryDatabase, eiMemoryDb},
                 {Verbs::OpenDatabase, eiOpenDb},
                 {Verbs::OpenEncryptedDatabase, eiOpenDb},
                 {Verbs::ClearEncryptionKey, eiIndex},
                 {Verbs::SetEncryptionKey, eiIndex},
                 {Verbs::UnRegisterDatabase, eiUnregisterDb},
                 {Verbs::CloseDatabase, eiDatabaseClosed},
                 {Verbs::QueryData, eiQuery},
                 {Verbs::NewTable, eiTable},
                 {Verbs::NewView, eiView},
                 {Verbs::NewTrigger, eiTrigger},
                 {Verbs::NewIndex, eiIndex},
                 {Verbs::NewVirtualTable, eiVirtualTable},
                 {Verbs::DropDatabase, eiNone},
                 {Verbs::RefreshTables, eiNone}};
    // EXPECT_EQ lets the loop go on after a mismatch, so the verb is added to the message to tell
    // which row failed.
    for (const Case& c : cases)
        EXPECT_EQ(node.GetVerbImageIndex(Verb(c.verb)), c.image) << c.verb;
    // Verbs compare exactly: another letter case is another verb.
    EXPECT_EQ(node.GetVerbImageIndex(QStringLiteral("n&ew index")), eiNone);
}

// The base class can be created by itself and used outside a tree. These are the answers a derived
// node inherits for whatever it does not override: it accepts any verb, but has no order, no
// states and cannot be dropped.
TEST(BaseNode, DefaultAnswers) {
    TNodeObject node;
    EXPECT_EQ(node.GetCaption(0), QString());
    EXPECT_EQ(node.GetImageIndex(0), eiNone);
    EXPECT_TRUE(node.ValidateVerb(QStringLiteral("anything")));
    EXPECT_FALSE(node.HasOrder());
    EXPECT_TRUE(node.GetNodeStates().Empty());
    EXPECT_FALSE(node.CanDrop());
    EXPECT_TRUE(node.GetVerbs().isEmpty());
    // QString() compares equal to an empty string, so this holds for a null as well as an empty
    // answer.
    EXPECT_EQ(node.GetSql(stDrop), QString());
}

TEST_F(NodeModelTest, SelectRemoveRenameByCaptionIgnoringCase) {
    Add(QStringLiteral("Orders"));
    TTestNode* items = Add(QStringLiteral("Items"));
    // Selecting by name sets the focus and the selection together, which the next two checks
    // confirm separately.
    fRoot->SelectNode(QStringLiteral("ITEMS"));
    EXPECT_EQ(fTree.FocusedNode(), items->Node());
    ASSERT_EQ(fTree.SelectedCount(), 1);

    // An unknown name changes neither focus nor selection.
    fRoot->SelectNode(QStringLiteral("nothing"));
    EXPECT_EQ(fTree.FocusedNode(), items->Node());
    EXPECT_EQ(fTree.SelectedCount(), 1);

    // The old name is matched without regard to case, so "orders" finds "Orders". The renamed node
    // keeps its position as first child.
    fRoot->RenameNode(QStringLiteral("orders"), QStringLiteral("Archive"));
    EXPECT_EQ(Captions(), (QStringList{QStringLiteral("Archive"), QStringLiteral("Items")}));

    fRoot->RemoveNode(QStringLiteral("ITEMS"));
    EXPECT_EQ(Captions(), QStringList{QStringLiteral("Archive")});
    // The removed node was both focused and selected. Both references have to go with it, or the
    // tree would keep pointing at a deleted node.
    EXPECT_EQ(fTree.FocusedNode(), nullptr);
    EXPECT_EQ(fTree.SelectedCount(), 0);
}

// The kind is compared before the name. By name alone "fts" would come before "zeta", but as a
// virtual table it follows all ordinary ones; names decide only between "Alpha" and "zeta", which
// are of the same kind.
TEST_F(NodeModelTest, SortOrdersTemporaryOrdinaryVirtualSystemThenByName) {
    Add(QStringLiteral("sqlite_master"), {nsSystem});
    Add(QStringLiteral("zeta"));
    Add(QStringLiteral("fts"), {nsVirtual});
    Add(QStringLiteral("Alpha"));
    Add(QStringLiteral("tmp"), {nsTemp});
    fRoot->Sort();
    EXPECT_EQ(Captions(), (QStringList{QStringLiteral("tmp"), QStringLiteral("Alpha"), QStringLiteral("zeta"),
                                       QStringLiteral("fts"), QStringLiteral("sqlite_master")}));
}

// Both nodes answer false from HasOrder, so sorting must leave "b" before "a", although their
// names would swap them.
TEST_F(NodeModelTest, NodesWithoutOrderKeepTheirPlace) {
    Add(QStringLiteral("b"), {}, false);
    Add(QStringLiteral("a"), {}, false);
    fRoot->Sort();
    EXPECT_EQ(Captions(), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
}

// Of three children only "a" counts. One is hidden through the tree, while "col" is never hidden
// and is left out for its nsFields state alone.
TEST_F(NodeModelTest, VisibleChildCountLeavesOutHiddenAndFieldNodes) {
    Add(QStringLiteral("a"));
    TTestNode* hidden = Add(QStringLiteral("sqlite_sequence"), {nsSystem});
    Add(QStringLiteral("col"), {nsFields});
    fTree.SetVisible(hidden->Node(), false);
    EXPECT_EQ(fRoot->GetVisibleChildCount(fRoot->Node()), 1);
}

TEST_F(NodeModelTest, AllSelectionDropable) {
    TTestNode* a = Add(QStringLiteral("a"));
    TTestNode* sys = Add(QStringLiteral("s"), {nsSystem}, true, false);
    // An empty selection counts as droppable: no selected node objects. Callers that need
    // something to drop have to check the selection count themselves.
    EXPECT_TRUE(fRoot->AllSelectionDropable());
    fTree.SetSelected(a->Node(), true);
    EXPECT_TRUE(fRoot->AllSelectionDropable());
    // The node "s" was built to answer false from CanDrop, and one such node is enough to turn the
    // answer for the selection.
    fTree.SetSelected(sys->Node(), true);
    EXPECT_FALSE(fRoot->AllSelectionDropable());
}

TEST_F(NodeModelTest, ShowChildCountsIsOffOnlyWhileANodeIsDeleted) {
    // A node whose destructor looks at the flag.
    class TWatcher : public TTestNode {
    public:
        TWatcher(bool* seen) : TTestNode(QStringLiteral("w")), fSeen(seen) {}
        // The object is gone by the time the test can look, so the destructor writes what it saw
        // into a variable that belongs to the test.
        ~TWatcher() override { *fSeen = ShowChildCounts(); }

    private:
        bool* fSeen;
    };
    // Starts as true so that only a destructor running with the flag off can make it false. If the
    // destructor never ran, the check below would fail.
    bool seen = true;
    auto watcher = std::make_unique<TWatcher>(&seen);
    TTreeNode* node = fRoot->AddNodeToExplorer(std::move(watcher), fRoot->Node());
    EXPECT_TRUE(ShowChildCounts());
    fRoot->DeleteNode(node);
    EXPECT_FALSE(seen);
    // Deleting must switch the flag back on, or the counts would stay off for everything that
    // follows.
    EXPECT_TRUE(ShowChildCounts());
}

// The names passed in are the ones that should survive, compared without regard to case: "KEEP"
// keeps "keep" and "also" keeps "Also". Only "gone" matches nothing and is deleted.
TEST_F(NodeModelTest, StaleChildrenGoAndTheRestStay) {
    Add(QStringLiteral("keep"));
    Add(QStringLiteral("gone"));
    Add(QStringLiteral("Also"));
    TNodeObject::TChildList children;
    TNodeObject::ListChildCaptions(fRoot->Node(), children);
    ASSERT_EQ(children.size(), 3u);
    fRoot->RemoveStaleChildren({QStringLiteral("KEEP"), QStringLiteral("also")}, children);
    // The caller's list shrinks from 3 to 2 along with the tree, so it can be used further without
    // an entry for the deleted child.
    EXPECT_EQ(children.size(), 2u);
    EXPECT_EQ(Captions(), (QStringList{QStringLiteral("keep"), QStringLiteral("Also")}));
}

TEST_F(NodeModelTest, DeletingANodeFreesItsWholeSubtree) {
    // Static because the member functions of a local class cannot use an automatic variable of the
    // enclosing function. It counts up in each constructor and down in each destructor.
    static int alive = 0;
    class TCounted : public TTestNode {
    public:
        TCounted() : TTestNode(QStringLiteral("c")) { ++alive; }
        ~TCounted() override { --alive; }
    };
    TTreeNode* parent = fRoot->AddNodeToExplorer(std::make_unique<TCounted>(), fRoot->Node());
    TNodeObject* parentObject = parent->Data();
    parentObject->AddNodeToExplorer(std::make_unique<TCounted>(), parent);
    parentObject->AddNodeToExplorer(std::make_unique<TCounted>(), parent);
    EXPECT_EQ(alive, 3);
    // After this call both parent and parentObject are dangling. DeleteNode destroys the very
    // object it runs on, so nothing may touch that object's members once the node is gone.
    parentObject->DeleteNode(parent); // the object deletes its own node
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(fRoot->Node()->ChildCount(), 0);
}

// ---- naming objects -----------------------------------------------------------

TEST(ObjectNames, QualifiedObjectNameQuotesInsteadOfStripping) {
    // An empty schema becomes MAIN, and a plain schema word is written bare in its own letter
    // case. Names go into brackets, except that a name containing "]" goes into double quotes with
    // inner quotes doubled, since the bracket form cannot express "]". So a]b becomes "a]b", and
    // x"] starts as "x""].
    struct Case {
        const char* name;
        const char* schema;
        const char* expected;
    } cases[] = {
        {"orders", "", "MAIN.[orders]"},
        {"t", "aux", "aux.[t]"},
        {"my table", "", "MAIN.[my table]"},
        {"t", "Temp", "Temp.[t]"},
        // Hostile names stay the names they are.
        {"a]b", "", "MAIN.\"a]b\""},
        {"[t]", "", "MAIN.\"[t]\""},
        {"x\"]; DROP TABLE t; --", "", "MAIN.\"x\"\"]; DROP TABLE t; --\""},
        {"t", "my db", "[my db].[t]"},
        {"t", "a]b", "\"a]b\".[t]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QualifiedObjectName(QString::fromUtf8(c.name), QString::fromUtf8(c.schema)),
                  QString::fromUtf8(c.expected))
            << c.name << " in " << c.schema;
}

TEST(ObjectNames, RemoveBracketsAndQuoteNameList) {
    // Every bracket is dropped, not just the outer pair, so the result can differ from the name
    // that was put in.
    EXPECT_EQ(RemoveBrackets(QStringLiteral("[a]b]")), QStringLiteral("ab"));
    struct Case {
        const char* names;
        const char* expected;
    };
    // Both commas and blanks separate names unless they stand inside double quotes: "a,b" c gives
    // two names, the first with its comma. A doubled quote inside quotes is one quote character.
    // Empty input gives empty output, not an empty pair of brackets.
    const Case cases[] = {
        {"a, b", "[a],[b]"},    {"\"first name\",x", "[first name],[x]"}, {"\"a,b\" c", "[a,b],[c]"},
        {"\"a]b\"", "\"a]b\""}, {"\"say \"\"hi\"\"\"", "[say \"hi\"]"},   {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuoteNameList(QString::fromUtf8(c.names)), QString::fromUtf8(c.expected)) << c.names;
}

TEST(ObjectNames, QuoteNameListNamesTheColumnsInUniqueAndReferences) {
    // The engine takes the list in a UNIQUE constraint and a REFERENCES
    // clause, and the constraint covers exactly the named columns.
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/names.db");
    // One name ends up in brackets and the other in double quotes, so the engine has to accept
    // both forms in the same list.
    const QString list = QuoteNameList(QStringLiteral("\"first name\", \"a]b\""));
    int rc = -1;
    // The list fills both places marked %1, because arg() replaces every occurrence of the marker.
    RunShell(path,
             QStringLiteral("CREATE TABLE p(\"first name\", \"a]b\", UNIQUE(%1));"
                            "CREATE TABLE c(x, y, FOREIGN KEY (x, y) REFERENCES p(%1));")
                 .arg(list),
             &rc);
    ASSERT_EQ(rc, 0);
    // sqlite_autoindex_p_1 is the index SQLite makes for the first UNIQUE constraint of table p.
    // Each row gives the position in the index, the position in the table and the column name.
    EXPECT_EQ(RunShell(path, QStringLiteral("PRAGMA index_info(sqlite_autoindex_p_1);")),
              QStringLiteral("0|0|first name\n1|1|a]b"));
    // The child's key refers to the parent's unique columns: a row whose
    // parent exists is taken with foreign keys enforced, one without is not.
    EXPECT_EQ(RunShell(path,
                       QStringLiteral("PRAGMA foreign_keys = ON; INSERT INTO p VALUES (1, 2);"
                                      "INSERT INTO c VALUES (1, 2); SELECT count(*) FROM c;"),
                       &rc),
              QStringLiteral("1"));
    EXPECT_EQ(rc, 0);
    // No row (3, 4) exists in p. Enforcing foreign keys is a setting of the connection and is not
    // stored in the file, so it is switched on again for this run.
    RunShell(path, QStringLiteral("PRAGMA foreign_keys = ON; INSERT INTO c VALUES (3, 4);"), &rc);
    EXPECT_NE(rc, 0);
}

// The schema comes from the node and the name from the argument, so a rename can quote the new
// name before the node carries it. No tree is needed.
TEST(ObjectNames, RenameWithGetQuotedNameUsesTheNodesSchema) {
    TNodeObject node;
    node.SetDatabaseName(QStringLiteral("aux"));
    EXPECT_EQ(node.GetQuotedName(QStringLiteral("t")), QStringLiteral("aux.[t]"));
}

// ---- window services -----------------------------------------------------------

TEST(NodeServices, UnavailableDialogsSaySo) {
    TRecordingSink sink;
    TEdtDbValues values;
    EXPECT_FALSE(NodeDialogs().ShowDatabaseDialog(sdtRegister, nullptr, values));
    NodeDialogs().ShowBackupWizard(nullptr);
    ASSERT_EQ(sink.Said.size(), 2);
    EXPECT_EQ(sink.Said[0], QStringLiteral("Information: The database dialog is not available yet."));
    EXPECT_EQ(sink.Said[1], QStringLiteral("Information: The backup wizard is not available yet."));
    // A search that finds nothing is an ordinary answer, not a missing feature, so it must add no
    // message; the count stays at 2.
    EXPECT_FALSE(FindOpenObjectEditor(nullptr, oekTable, QStringLiteral("t"), QString()));
    EXPECT_EQ(sink.Said.size(), 2);
}

TEST(NodeServices, ListenersInRegistrationOrder) {
    QStringList log;
    // Constructing a listener is enough to register it. The exact size checked below also needs
    // every listener of earlier tests to be gone.
    TListener a(QStringLiteral("a"), &log), b(QStringLiteral("b"), &log);
    auto listeners = NotifyListeners();
    ASSERT_EQ(listeners.size(), 2u);
    EXPECT_EQ(listeners[0], &a);
    EXPECT_EQ(listeners[1], &b);
}

// ---- the data module -------------------------------------------------------------

TEST(DataModule, MappingsAndDateFormatsFromTheConfiguration) {
    TRecordingSink sink;
    TConfigFolder folder;
    TConfiguration& config = folder.Config();
    // Emptied first so that the entry added next is the only mapping and the lookup below cannot
    // be answered by another one.
    config.Mappings()->Clear();
    TMapItem* item = config.Mappings()->Add();
    item->SetDataType(QStringLiteral("MONEY"));
    item->SetFieldType(ftCurrency);
    item->SetEnabled(true);
    config.DataTypeOptions()->SetShortDateFormat(QStringLiteral("DD/MM/YYYY"));
    config.DataTypeOptions()->SetShortTimeFormat(QStringLiteral("HH:NN"));
    config.DataTypeOptions()->SetOutputFormat(dof6);
    config.GeneralOptions()->SetEncoding(emAnsi);

    // All settings above are made before the module exists; the mapper must show them without a
    // call to RefreshMappings.
    TdmGlobal module;
    EXPECT_EQ(dmGlobal(), &module);
    TBkSqliteMapper* mapper = module.SqliteMapper();
    // The mapping was entered as "MONEY", so the lookup ignores case.
    EXPECT_EQ(mapper->GetFieldTypeByDataType(QStringLiteral("money")), ftCurrency);
    EXPECT_EQ(mapper->DateFormat(), QStringLiteral("DD/MM/YYYY"));
    EXPECT_EQ(mapper->DateTimeFormat(), QStringLiteral("DD/MM/YYYY HH:NN"));
    EXPECT_EQ(mapper->OutputDateTimeFormat(), dof6);
    EXPECT_EQ(mapper->Encoding(), emAnsi);

    // Choosing the SQLite format overrides the custom date and time formats, although those are
    // still in the configuration. The mapper pointer fetched earlier stays in use, so the refresh
    // has to update that object in place.
    config.DataTypeOptions()->SetDateFormat(sdfSQLite);
    module.RefreshMappings();
    EXPECT_EQ(mapper->DateTimeFormat(), QStringLiteral("YYYY-MM-DD HH:NN:SS"));
    EXPECT_EQ(mapper->FormatSettings().DateSeparator, QLatin1Char('-'));
    EXPECT_EQ(mapper->FormatSettings().ShortTimeFormat, QStringLiteral("HH:NN:SS"));
    EXPECT_TRUE(mapper->FormatSettings().TimeAMString.isEmpty());
}

TEST(DataModule, MissingRuleFileUsesBuiltInRulesAndStillHooksTheMonitor) {
    TRecordingSink sink;
    TConfigFolder folder;
    TTestSqlLog log;
    TdmGlobal module;
    // A missing file is a normal first start: rules are there, no problem is recorded and the user
    // is told nothing.
    EXPECT_FALSE(module.Highlighter().Ranges.empty());
    EXPECT_TRUE(module.HighlighterProblem().isEmpty());
    EXPECT_TRUE(sink.Said.isEmpty());

    TBkSqlite3DB db;
    db.SetDatabase(QStringLiteral(":memory:"));
    db.Open();
    db.SQLite3_ExecSQL(QStringLiteral("create table t(a)"));
    // A connection of no registered node is logged with an empty alias.
    EXPECT_TRUE(log.Entries.contains(QStringLiteral(" | create table t(a)")))
        << log.Entries.join('\n').toStdString();
}

TEST(DataModule, BrokenRuleFileIsReportedAndTheModuleStillWorks) {
    TRecordingSink sink;
    TConfigFolder folder;
    QFile file(TConfiguration::GetHighlightFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not json");
    // Closing writes the buffered text to disk, which must happen before the module is constructed
    // and reads the file.
    file.close();
    TTestSqlLog log;
    TdmGlobal module;
    EXPECT_FALSE(module.HighlighterProblem().isEmpty());
    // The failure is kept in HighlighterProblem and also shown, exactly once.
    ASSERT_EQ(sink.Said.size(), 1);
    EXPECT_TRUE(sink.Said[0].startsWith(QStringLiteral("Error: ")));
    TBkSqlite3DB db;
    db.SetDatabase(QStringLiteral(":memory:"));
    db.Open();
    // The statement must still reach the log, which shows that the error did not cut the module's
    // set-up short.
    db.SQLite3_ExecSQL(QStringLiteral("select 1"));
    EXPECT_FALSE(log.Entries.isEmpty());
}

TEST(DataModule, SaveHighlighterCopiesDefaultsToNumbersAndReadsBack) {
    TRecordingSink sink;
    TConfigFolder folder;
    TdmGlobal module;
    // The pointer leads into the module's own rules, so the changes below are what SaveHighlighter
    // writes.
    THighlightRange* range = module.Highlighter().FindRange(QStringLiteral("Keywords"));
    ASSERT_NE(range, nullptr);
    range->DefaultAttributes.Foreground = 0x123456;
    // Deliberately different from the default colour, so the value read back shows that saving
    // overwrote it.
    range->NumberAttributes.Foreground = 0x654321;
    range->Keywords << QStringLiteral("SELECT");
    module.SaveHighlighter();

    THighlighterRules loaded;
    loaded.LoadFromFile(TConfiguration::GetHighlightFile());
    THighlightRange* back = loaded.FindRange(QStringLiteral("Keywords"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->NumberAttributes.Foreground, 0x123456);
    // The exact comparison also relies on the built-in Keywords range starting without words of
    // its own.
    EXPECT_EQ(back->Keywords, QStringList{QStringLiteral("SELECT")});
    EXPECT_EQ(loaded.Ranges, module.Highlighter().Ranges);
}

} // namespace
