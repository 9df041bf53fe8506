/*
 * Keeps a list of alias and node pairs and uses it to reach the nodes that show a given
 * connection. Nodes enter through RegisterDbNode and leave by connection or, at the latest, in
 * their base destructor. Refresh and selection calls find their targets by asking each node for
 * its current database, so one connection may lead to several nodes. The free functions forward to
 * a single shared registry, and GetRefreshModes turns a kind of SQL statement into the modes that
 * RefreshDbNodesByModes carries out.
 */
#include "db/dbnoderegistry.h"

#include "components/bksqlite3db.h"

#include <algorithm>

// Touching the registry first makes it outlive every node.
IRegistryDbNode::IRegistryDbNode() {
    DbNodeRegistry();
}

// The derived node is already destroyed here, so Forget may only compare the pointer; a virtual
// call such as GetNodeDatabase would no longer reach the derived class.
IRegistryDbNode::~IRegistryDbNode() {
    DbNodeRegistry().Forget(this);
}

namespace {
// A null connection matches no node, not even one whose own database is null.
bool Shows(const IRegistryDbNode* node, const TASQLite3DB* connection) {
    return connection != nullptr && node->GetNodeDatabase() == connection;
}
} // namespace

// The action may remove entries, so the walk goes backwards by index and is cut to the new size
// after each call. With five entries, if the action at index 4 leaves two, i becomes 2 and the
// next node visited is at index 1.
template <class Action>
void TDbNodeRegistry::ForEachNodeOf(const TASQLite3DB* connection, Action action) const {
    for (std::size_t i = fPairs.size(); i > 0;) {
        --i;
        IRegistryDbNode* node = fPairs[i].second;
        if (Shows(node, connection)) action(node);
        i = std::min(i, fPairs.size());
    }
}

void TDbNodeRegistry::RegisterDbNode(IRegistryDbNode* node) {
    if (node == nullptr) return;
    const bool known =
        std::any_of(fPairs.begin(), fPairs.end(), [node](const auto& p) { return p.second == node; });
    // The alias is stored as it reads now; registering a known node again does not update it.
    if (!known) fPairs.emplace_back(node->DBAlias(), node);
}

// Matches by the database a node shows at this moment, so call it before the node lets go of the
// connection.
void TDbNodeRegistry::UnregisterDbNode(const TASQLite3DB* connection) {
    std::erase_if(fPairs, [connection](const auto& p) { return Shows(p.second, connection); });
}

void TDbNodeRegistry::Forget(const IRegistryDbNode* node) {
    std::erase_if(fPairs, [node](const auto& p) { return p.second == node; });
}

// With several nodes on one connection the alias registered last wins; with none the result is
// empty.
QString TDbNodeRegistry::GetDbAlias(const TASQLite3DB* connection) const {
    QString alias;
    for (const auto& [name, node] : fPairs)
        if (Shows(node, connection)) alias = name;
    return alias;
}

bool TDbNodeRegistry::AnyDatabaseConnected() const {
    return std::any_of(fPairs.begin(), fPairs.end(), [](const auto& p) {
        const TBkSqlite3DB* db = p.second->GetNodeDatabase();
        return db != nullptr && db->Connected();
    });
}

void TDbNodeRegistry::SetAllBusyTimeouts(int seconds) const {
    for (const auto& pair : fPairs)
        if (TBkSqlite3DB* db = pair.second->GetNodeDatabase()) db->SetBusyTimeout(seconds);
}

void TDbNodeRegistry::RefreshOpenDbNodes() const {
    // The size is read again on each turn and no iterator is held, because RefreshChildren may add
    // entries.
    for (std::size_t i = 0; i < fPairs.size(); ++i) {
        IRegistryDbNode* node = fPairs[i].second;
        const TBkSqlite3DB* db = node->GetNodeDatabase();
        if (db != nullptr && db->Connected()) node->RefreshChildren();
    }
}

void TDbNodeRegistry::RefreshDbNodes(const TASQLite3DB* connection, TRefreshMode mode) const {
    ForEachNodeOf(connection, [mode](IRegistryDbNode* node) { node->RefreshNodes(mode); });
}

void TDbNodeRegistry::RefreshDbNodesByModes(TRefreshModes modes, const TASQLite3DB* connection) const {
    // rmDb replaces all other modes, so each node gets one refresh instead of several.
    if (modes.Contains(rmDb)) {
        RefreshDbNodes(connection, rmDb);
        return;
    }
    // The order of this list decides the order of the passes, and each pass looks up the nodes
    // anew.
    for (TRefreshMode mode : {rmTable, rmView, rmTrigger, rmIndex, rmAttach})
        if (modes.Contains(mode)) RefreshDbNodes(connection, mode);
}

void TDbNodeRegistry::SelectDbObjectNode(const TASQLite3DB* connection, TRefreshMode mode,
                                         const QString& objectName, const QString& databaseName) const {
    ForEachNodeOf(connection,
                  [&](IRegistryDbNode* node) { node->SelectDbNode(mode, objectName, databaseName); });
}

TDbNodeRegistry& DbNodeRegistry() {
    static TDbNodeRegistry registry;
    return registry;
}

void RegisterDbNode(IRegistryDbNode* node) {
    DbNodeRegistry().RegisterDbNode(node);
}
void UnregisterDbNode(const TASQLite3DB* connection) {
    DbNodeRegistry().UnregisterDbNode(connection);
}
QString GetDbAlias(const TASQLite3DB* connection) {
    return DbNodeRegistry().GetDbAlias(connection);
}
bool AnyDatabaseConnected() {
    return DbNodeRegistry().AnyDatabaseConnected();
}
void SetAllBusyTimeouts(int seconds) {
    DbNodeRegistry().SetAllBusyTimeouts(seconds);
}
void RefreshOpenDbNodes() {
    DbNodeRegistry().RefreshOpenDbNodes();
}
void RefreshDbNodes(const TASQLite3DB* connection, TRefreshMode mode) {
    DbNodeRegistry().RefreshDbNodes(connection, mode);
}
void RefreshDbNodesByModes(TRefreshModes modes, const TASQLite3DB* connection) {
    DbNodeRegistry().RefreshDbNodesByModes(modes, connection);
}
void SelectDbObjectNode(const TASQLite3DB* connection, TRefreshMode mode, const QString& objectName,
                        const QString& databaseName) {
    DbNodeRegistry().SelectDbObjectNode(connection, mode, objectName, databaseName);
}

// The caller owns the result, which is given its library and file name but no explicit open call.
std::unique_ptr<TASQLite3DB> CreateMemoryDatabase() {
    auto db = std::make_unique<TASQLite3DB>();
    db->LoadLibs();
    db->SetDatabase(QStringLiteral(":memory:"));
    return db;
}

TRefreshModes GetRefreshModes(schema::TSQliteSqlType kind) {
    using namespace schema;
    switch (kind) {
    case sstCreateTable:
        // Indexes are included because PRIMARY KEY and UNIQUE constraints can create them along
        // with the table.
        return {rmTable, rmIndex, rmAttach};
    case sstCreateView:
    case sstDropView:
        // Views can carry INSTEAD OF triggers, which SQLite drops together with the view.
        return {rmView, rmTrigger, rmAttach};
    case sstCreateTrigger:
    case sstDropTrigger:
        return {rmTrigger, rmAttach};
    case sstCreateIndex:
    case sstDropIndex:
        return {rmIndex, rmAttach};
    case sstDropTable:
    case sstTransaction:
        // Dropping a table also removes its indexes and triggers, and a transaction may have
        // touched any kind of object.
        return {rmDb};
    case sstRenameTable:
        return {rmTable, rmAttach};
    case sstAttach:
    case sstDetach:
        return {rmAttach};
    default:
        // An empty set makes RefreshDbNodesByModes do nothing.
        return {};
    }
}
