// The database-node registry over stand-in nodes, and the statement kind to
// refresh set mapping.
#include "components/bksqlite3db.h"
#include "db/dbnoderegistry.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A node that records the calls the registry makes.
class TStandInNode : public IRegistryDbNode {
public:
    // The node keeps the two pointers and owns neither, so the connection and the log must outlive
    // it. Nodes of one test share a log, which is how the tests see the order of calls across
    // nodes.
    TStandInNode(QString alias, TBkSqlite3DB* db, QStringList* log)
        : fAlias(std::move(alias)), fDb(db), fLog(log) {}
    TBkSqlite3DB* GetNodeDatabase() const override { return fDb; }
    QString DBAlias() const override { return fAlias; }
    void RefreshChildren() override { Log(QStringLiteral("children")); }
    // The call is logged before the hook runs, so a hook that throws or unregisters nodes still
    // leaves its own entry behind. The mode is written as its number: rmDb gives 0, rmTable 1 and
    // rmView 2.
    void RefreshNodes(TRefreshMode mode) override {
        Log(QStringLiteral("refresh %1").arg(mode));
        if (OnRefresh) OnRefresh();
    }
    void SelectDbNode(TRefreshMode mode, const QString& nodeName, const QString& databaseName) override {
        // The two strings go in through one arg() call, so a percent sign in the node name is not
        // taken as a place marker for the database name.
        Log(QStringLiteral("select %1 %2 %3").arg(mode).arg(nodeName, databaseName));
    }
    // Empty unless a test sets it; it lets a test act in the middle of a registry scan.
    std::function<void()> OnRefresh;

private:
    void Log(const QString& text) { fLog->append(fAlias + QLatin1Char(':') + text); }
    QString fAlias;
    TBkSqlite3DB* fDb;
    QStringList* fLog;
};

// Each test starts with an empty registry, two connections that have no database yet, and an empty
// log. The nodes are locals of the test bodies, so the members here outlive them.
class RegistryTest : public ::testing::Test {
protected:
    TDbNodeRegistry fRegistry;
    TBkSqlite3DB fDbA, fDbB;
    QStringList fLog;
};

// A node is known by its pointer, not by its alias: the second registration of a adds nothing,
// null adds nothing, and b gets an entry of its own although its alias is the same.
TEST_F(RegistryTest, RegistersEachNodeOnceAndKeepsEqualAliases) {
    TStandInNode a(QStringLiteral("Same"), &fDbA, &fLog), b(QStringLiteral("Same"), &fDbB, &fLog);
    fRegistry.RegisterDbNode(&a);
    fRegistry.RegisterDbNode(&a);
    fRegistry.RegisterDbNode(&b);
    fRegistry.RegisterDbNode(nullptr);
    // An assertion that ends the test, because the lookups by index below need two entries.
    ASSERT_EQ(fRegistry.Count(), 2);
    EXPECT_EQ(fRegistry.Node(0), &a);
    EXPECT_EQ(fRegistry.Node(1), &b);
    EXPECT_EQ(fRegistry.Alias(1), QStringLiteral("Same"));
}

// Two of the three nodes show fDbA, so the lookup has to choose, and the one registered later
// wins. A connection that no node shows, and null, give an empty alias.
TEST_F(RegistryTest, AliasOfTheLastPairThatShowsTheConnection) {
    TStandInNode first(QStringLiteral("First"), &fDbA, &fLog), other(QStringLiteral("Other"), &fDbB, &fLog),
        last(QStringLiteral("Last"), &fDbA, &fLog);
    for (auto* node : {&first, &other, &last})
        fRegistry.RegisterDbNode(node);
    EXPECT_EQ(fRegistry.GetDbAlias(&fDbA), QStringLiteral("Last"));
    EXPECT_EQ(fRegistry.GetDbAlias(&fDbB), QStringLiteral("Other"));
    TBkSqlite3DB stranger;
    EXPECT_EQ(fRegistry.GetDbAlias(&stranger), QString());
    EXPECT_EQ(fRegistry.GetDbAlias(nullptr), QString());

    // Unregistering goes by connection, so this one call removes both first and last, and other
    // moves from index 1 to index 0.
    fRegistry.UnregisterDbNode(&fDbA);
    ASSERT_EQ(fRegistry.Count(), 1);
    EXPECT_EQ(fRegistry.Node(0), &other);
    EXPECT_EQ(fRegistry.GetDbAlias(&fDbA), QString());
}

TEST_F(RegistryTest, ConnectedStateAndBusyTimeoutsReachEveryConnection) {
    TStandInNode a(QStringLiteral("A"), &fDbA, &fLog), b(QStringLiteral("B"), &fDbB, &fLog);
    fRegistry.RegisterDbNode(&a);
    fRegistry.RegisterDbNode(&b);
    EXPECT_FALSE(fRegistry.AnyDatabaseConnected());

    // Neither connection has been opened at this point, yet both must report the new value.
    fRegistry.SetAllBusyTimeouts(7); // open or not
    EXPECT_EQ(fDbA.BusyTimeout(), 7);
    EXPECT_EQ(fDbB.BusyTimeout(), 7);

    // Only B is opened. One open connection is enough for AnyDatabaseConnected, while
    // RefreshOpenDbNodes has to pass over A, whose connection is still closed.
    fDbB.SetDatabase(QStringLiteral(":memory:"));
    fDbB.SetConnected(true);
    ASSERT_TRUE(fDbB.Connected());
    EXPECT_TRUE(fRegistry.AnyDatabaseConnected());
    fRegistry.RefreshOpenDbNodes();
    EXPECT_EQ(fLog, QStringList{QStringLiteral("B:children")});
}

// The registry walks backwards and picks by connection: last comes before first, and other never
// appears because it shows fDbB.
TEST_F(RegistryTest, RefreshesAndSelectionsGoToTheConnectionsNodesLastFirst) {
    TStandInNode first(QStringLiteral("First"), &fDbA, &fLog), other(QStringLiteral("Other"), &fDbB, &fLog),
        last(QStringLiteral("Last"), &fDbA, &fLog);
    for (auto* node : {&first, &other, &last})
        fRegistry.RegisterDbNode(node);

    fRegistry.RefreshDbNodes(&fDbA, rmView);
    EXPECT_EQ(fLog, (QStringList{QStringLiteral("Last:refresh 2"), QStringLiteral("First:refresh 2")}));

    fLog.clear();
    // The double quote in the table name must reach the nodes unchanged; the registry passes names
    // on without quoting them.
    fRegistry.SelectDbObjectNode(&fDbA, rmTable, QStringLiteral("t\"1"), QStringLiteral("aux"));
    EXPECT_EQ(fLog, (QStringList{QStringLiteral("Last:select 1 t\"1 aux"),
                                 QStringLiteral("First:select 1 t\"1 aux")}));
}

TEST_F(RegistryTest, RefreshByModesTakesRmDbAloneOrEachModeInOrder) {
    TStandInNode a(QStringLiteral("A"), &fDbA, &fLog);
    fRegistry.RegisterDbNode(&a);
    struct Case {
        const char* name;
        TRefreshModes modes;
        QStringList calls;
    };
    // An empty set makes no call. With rmDb in the set, the other two modes are dropped and one
    // refresh with mode 0 remains. Without it, the modes arrive by ascending value, 1, 4, 5,
    // although the case lists rmAttach first.
    const Case cases[] = {
        {"empty", {}, {}},
        {"db-wins", {rmAttach, rmDb, rmTable}, {QStringLiteral("A:refresh 0")}},
        {"ordered",
         {rmAttach, rmIndex, rmTable},
         {QStringLiteral("A:refresh 1"), QStringLiteral("A:refresh 4"), QStringLiteral("A:refresh 5")}},
    };
    for (const Case& c : cases) {
        // The cases share one node and one log, so each must start from an empty log.
        fLog.clear();
        fRegistry.RefreshDbNodesByModes(c.modes, &fDbA);
        EXPECT_EQ(fLog, c.calls) << c.name;
    }
}

TEST_F(RegistryTest, ANodeThatUnregistersDuringTheScanIsNotCalledAgain) {
    TStandInNode first(QStringLiteral("First"), &fDbA, &fLog), last(QStringLiteral("Last"), &fDbA, &fLog);
    fRegistry.RegisterDbNode(&first);
    fRegistry.RegisterDbNode(&last);
    // Last is called first and unregisters fDbA from inside its own refresh, which removes first
    // as well. The scan must notice that: first was registered when the scan began but must not be
    // called any more.
    last.OnRefresh = [this] { fRegistry.UnregisterDbNode(&fDbA); };
    fRegistry.RefreshDbNodes(&fDbA, rmDb);
    EXPECT_EQ(fLog, QStringList{QStringLiteral("Last:refresh 0")});
    EXPECT_EQ(fRegistry.Count(), 0);
}

TEST_F(RegistryTest, ARefreshErrorStopsTheScan) {
    TStandInNode first(QStringLiteral("First"), &fDbA, &fLog), last(QStringLiteral("Last"), &fDbA, &fLog);
    fRegistry.RegisterDbNode(&first);
    fRegistry.RegisterDbNode(&last);
    // The exception has to pass through the registry to the caller. First, which would be next,
    // gets no call, so the log holds only the entry written before the throw.
    last.OnRefresh = [] { throw std::runtime_error("broken"); };
    EXPECT_THROW(fRegistry.RefreshDbNodes(&fDbA, rmTable), std::runtime_error);
    EXPECT_EQ(fLog, QStringList{QStringLiteral("Last:refresh 1")});
}

TEST(ProgramRegistry, ADestroyedNodeLeavesTheRegistry) {
    QStringList log;
    TBkSqlite3DB db;
    // This test uses the registry shared by the whole program, so it compares with the count found
    // at the start instead of assuming zero.
    const int before = DbNodeRegistry().Count();
    {
        // The block ends the node's life while db and log still exist. Nothing here unregisters
        // the node, so its destruction alone must take it out; otherwise the registry would keep a
        // dangling pointer.
        auto node = std::make_unique<TStandInNode>(QStringLiteral("Gone"), &db, &log);
        RegisterDbNode(node.get());
        EXPECT_EQ(GetDbAlias(&db), QStringLiteral("Gone"));
    }
    EXPECT_EQ(DbNodeRegistry().Count(), before);
    EXPECT_EQ(GetDbAlias(&db), QString());
}

TEST(RefreshModes, StatementKindsMapToTheirBranches) {
    using namespace schema;
    struct Case {
        TSQliteSqlType kind;
        TRefreshModes modes;
    };
    // Dropping a table and transaction statements ask for rmDb alone, which RefreshDbNodesByModes
    // turns into one refresh. Creating a table includes rmIndex, whereas renaming one does not.
    // Views bring rmTrigger with them.
    const Case cases[] = {
        {sstCreateTable, {rmTable, rmIndex, rmAttach}},
        {sstCreateView, {rmView, rmTrigger, rmAttach}},
        {sstDropView, {rmView, rmTrigger, rmAttach}},
        {sstCreateTrigger, {rmTrigger, rmAttach}},
        {sstDropTrigger, {rmTrigger, rmAttach}},
        {sstCreateIndex, {rmIndex, rmAttach}},
        {sstDropIndex, {rmIndex, rmAttach}},
        {sstDropTable, {rmDb}},
        {sstTransaction, {rmDb}},
        {sstRenameTable, {rmTable, rmAttach}},
        {sstAttach, {rmAttach}},
        {sstDetach, {rmAttach}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetRefreshModes(c.kind), c.modes) << c.kind;
    // These kinds give an empty set, and an empty set leads to no refresh call at all.
    for (TSQliteSqlType kind : {sstUnknown, sstSelect, sstInsert, sstUpdate, sstDelete, sstPragma, sstExplain,
                                sstPragmaSetting, sstVacuum})
        EXPECT_TRUE(GetRefreshModes(kind).IsEmpty()) << kind;
}

} // namespace
