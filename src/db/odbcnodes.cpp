/*
 * Fills the explorer's branch for an ODBC data source: the source node, its tables folder and one
 * node per table. Refreshing the source makes the folder if needed and then refreshes it, which
 * matches the table nodes to the names the connection reports. The connection is handed down from
 * source to folder to table, so it must be set on the source first. A table node uses it to write
 * a Create Table statement from the source's columns and keys.
 */
#include "db/odbcnodes.h"

#include "components/bksqlite3db.h"
#include "components/sqlitemonitor.h"
#include "db/odbcsource.h"
#include "lib/gettext.h"
#include "lib/utils.h"

namespace {

QString QuotedList(const QStringList& names) {
    QStringList quoted;
    for (const QString& name : names)
        quoted << QuoteIdentifier(name, true);
    return quoted.join(QLatin1Char(','));
}

} // namespace

// ---- the source --------------------------------------------------------------------

TAdoTablesNode* TAdoNode::TablesNode() {
    // The tree owns the folder and may have deleted it, so fTblNode can be stale. It is only
    // compared with the children's objects, never dereferenced, and is cleared when no child
    // carries it.
    if (!fTblNode || !Node()) return nullptr;
    for (int i = 0; i < Node()->ChildCount(); ++i)
        if (Node()->Child(i)->Data() == fTblNode) return fTblNode;
    fTblNode = nullptr;
    return nullptr;
}

void TAdoNode::CreateTablesNode() {
    TRepaintScope repaint(this);
    if (TablesNode()) return;
    auto folder = std::make_unique<TAdoTablesNode>();
    folder->SetNodeDatabase(GetNodeDatabase());
    folder->SetConnection(fConnection);
    // Taken before the move below, which leaves the unique_ptr empty.
    fTblNode = folder.get();
    AddNodeToExplorer(std::move(folder), Node());
}

void TAdoNode::RefreshChildren() {
    TRepaintScope repaint(this);
    CreateTablesNode();
    if (TAdoTablesNode* folder = TablesNode()) folder->RefreshChildren();
}

// ---- the tables folder ---------------------------------------------------------------

QString TAdoTablesNode::GetCaption(int) {
    if (!ShowChildCounts()) return Tr("Tables(Counting...)");
    QString caption = Tr("Tables(%d)");
    caption.replace(QStringLiteral("%d"), QString::number(GetVisibleChildCount(Node())));
    return caption;
}

void TAdoTablesNode::RefreshChildren() {
    TRepaintScope repaint(this);
    // Without a connection the existing children stay as they are.
    if (!fConnection) return;
    QStringList names;
    // The names are read before any child is touched, so an exception here leaves the folder
    // unchanged.
    fConnection->GetTableNames(names, false);
    TChildList children;
    ListChildCaptions(Node(), children);
    RemoveStaleChildren(names, children);
    QStringList known;
    for (const auto& child : children)
        known << child.first.toLower();
    for (const QString& name : names) {
        if (known.contains(name.toLower())) continue;
        // Recording each added name keeps a source that lists both Orders and ORDERS from getting
        // two nodes.
        known << name.toLower();
        auto table = std::make_unique<TAdoTableNode>();
        table->SetNodeDatabase(GetNodeDatabase());
        table->SetConnection(fConnection);
        table->SetTableName(name);
        table->SetDatabaseName(DatabaseName());
        AddNodeToExplorer(std::move(table), Node());
    }
    Sort();
}

// ---- one table ---------------------------------------------------------------------------

QString TAdoTableNode::GetSchema() {
    if (!fConnection) throw EOdbcError(Tr("The table %1 has no data source").arg(fTableName));
    // Column types go from ODBC type to field type to the mapper's type name; without a mapper
    // every column becomes varchar.
    TBkSqliteMapper* mapper = GetNodeDatabase() ? GetNodeDatabase()->Mapper() : nullptr;
    QStringList lines;
    for (const TOdbcColumn& column : fConnection->GetColumns(fTableName)) {
        const TFieldType type = OdbcTypeToFieldType(column.SqlType);
        const QString typeName = mapper ? mapper->GetDataTypeByFieldType(type) : QStringLiteral("varchar");
        lines << QuoteIdentifier(column.Name, true) + QLatin1Char(' ') + typeName;
    }
    const QStringList keyColumns = fConnection->GetPrimaryKey(fTableName);
    QStringList uniqueColumns;
    // The lists are compared in order, so beside a key on (a, b) a unique index on (b, a) still
    // counts as separate.
    for (const TOdbcIndex& index : fConnection->GetIndexes(fTableName)) {
        // The key's own index is no second key.
        if (!index.Unique || index.Columns == keyColumns) continue;
        uniqueColumns = index.Columns;
    }
    // The key and unique parts bring their own leading comma, so an empty one leaves no dangling
    // comma after the columns.
    const QString key =
        keyColumns.isEmpty() ? QString() : QStringLiteral(", Primary Key (%1)").arg(QuotedList(keyColumns));
    const QString unique =
        uniqueColumns.isEmpty() ? QString() : QStringLiteral(", Unique (%1)").arg(QuotedList(uniqueColumns));
    return QStringLiteral("Create Table %1 ( %2 %3 %4)")
        .arg(QualifiedObjectName(fTableName, QString()), JoinLines(lines, QLatin1Char(',')), key, unique);
}
