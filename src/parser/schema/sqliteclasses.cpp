/*
 * Supplies the parts of the schema model that are more than plain getters and setters.
 * Constructors pass names through DequoteIdentifier but store SQL text (a WHERE, a SELECT, a
 * trigger action, module arguments) as it comes, so names are held bare and text as given. Lists
 * stay shared with whoever built them. The indexed accessors go through ItemAt, which throws
 * std::out_of_range, while the Find methods answer null when nothing matches. A list pointer may
 * be null and then counts as empty.
 */
#include "sqliteclasses.h"

#include <stdexcept>
#include <string>

namespace schema {

namespace {
// Checked access to a shared list that the builder may have left out.
template <class List> const auto& ItemAt(const std::shared_ptr<List>& list, int index) {
    // The negative test comes first and the size is cast to int, so the comparison stays signed.
    // With three items 0 to 2 pass and 3 throws; a null list throws for every index.
    if (!list || index < 0 || index >= static_cast<int>(list->size()))
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    // This is a reference into the list. The accessors below return by value, so their callers get
    // a copy that outlives changes to the list.
    return (*list)[index];
}

// Zero for a null list lets the Find loops below dereference the pointer without a test of their
// own: their body does not run.
template <class List> int CountOf(const std::shared_ptr<List>& list) {
    return list ? static_cast<int>(list->size()) : 0;
}
} // namespace

// Items are not quoted or escaped, so a name that itself contains a comma cannot be told from two
// names in the result.
QString JoinStringList(const QStringList& list) {
    return list.join(u',');
}

QString JoinStringList(const TStringListRef& list) {
    return list ? JoinStringList(*list) : QString();
}

// The two ends are handled independently: a suffix goes even when the prefix was absent. The
// suffix is tested on what remains, so a text that is just one quote character is used up as
// prefix and gives an empty string.
QString StripEnclosing(const QString& prefix, const QString& suffix, const QString& text) {
    QString result = text;
    if (result.startsWith(prefix)) result.remove(0, prefix.size());
    if (result.endsWith(suffix)) result.chop(suffix.size());
    return result;
}

// Apply this once to a name as written. A second pass can take away quotes that belong to the
// name: """a""" becomes "a" and would then become a.
QString DequoteIdentifier(const QString& text) {
    // One quoting is undone: the enclosing pair goes, and inside '', "" and ``
    // a doubled quote character stands for one (brackets have no escape).
    QChar open;
    QString result;
    if (text.startsWith(u'\'')) {
        open = u'\'';
        result = StripEnclosing(QStringLiteral("'"), QStringLiteral("'"), text);
    } else if (text.startsWith(u'"')) {
        open = u'"';
        result = StripEnclosing(QStringLiteral("\""), QStringLiteral("\""), text);
    } else if (text.startsWith(u'[')) {
        return StripEnclosing(QStringLiteral("["), QStringLiteral("]"), text);
    } else if (text.startsWith(u'`')) {
        open = u'`';
        result = StripEnclosing(QStringLiteral("`"), QStringLiteral("`"), text);
    } else {
        return text;
    }
    // The pair must be gone before doubled quotes are joined. For """" the strip leaves "" and
    // this leaves one quote; the other way round nothing would be left.
    result.replace(QString(2, open), QString(open));
    return result;
}

TColumnNameDef::TColumnNameDef(const QString& column, const QString& collate, TSortOrder order)
    : fColumn(DequoteIdentifier(column)), fCollate(DequoteIdentifier(collate)), fOrder(order) {}

// Column and collation stay empty, and IsExpression() looks only at the expression text, so that
// text must not be empty if the key is to count as an expression.
std::shared_ptr<TColumnNameDef> TColumnNameDef::FromExpression(const QString& expression, TSortOrder order) {
    auto key = std::make_shared<TColumnNameDef>(QString(), QString(), order);
    key->SetExpression(expression);
    return key;
}

TIndexDef::TIndexDef(const QString& indexName, const QString& tableName, bool unique, const QString& where,
                     TObjectListRef<TColumnNameDef> columns)
    : fIndexName(DequoteIdentifier(indexName)), fTableName(DequoteIdentifier(tableName)), fWhere(where),
      fIsUnique(unique), fColumns(std::move(columns)) {}

std::shared_ptr<TColumnNameDef> TIndexDef::Column(int index) const {
    return ItemAt(fColumns, index);
}
int TIndexDef::ColCount() const {
    return CountOf(fColumns);
}

// The column names are not a constructor argument: ColNames() is null until SetColNames is called.
TViewDef::TViewDef(const QString& viewName, bool isTemp, const QString& selectSql)
    : fViewName(DequoteIdentifier(viewName)), fIsTemp(isTemp), fSelectSql(selectSql) {}

// The names in columns are stored as they are, unlike the trigger and table names, so the builder
// has to dequote them beforehand.
TTriggerDef::TTriggerDef(const QString& triggerName, bool isTemp, TTriggerEvent triggerEvent,
                         TDatabaseEvent databaseEvent, const QString& tableViewName, bool forEachRow,
                         const QString& triggerAction, TStringListRef columns)
    : fTriggerName(DequoteIdentifier(triggerName)), fIsTemp(isTemp), fTriggerEvent(triggerEvent),
      fDatabaseEvent(databaseEvent), fTableViewName(DequoteIdentifier(tableViewName)),
      fForEachRow(forEachRow), fTriggerAction(triggerAction), fColumns(std::move(columns)) {}

QString TTriggerDef::Column(int index) const {
    return ItemAt(fColumns, index);
}

TVirtualDef::TVirtualDef(const QString& virtualName, const QString& extension, const QString& vtabList)
    : fVirtualName(DequoteIdentifier(virtualName)), fExtension(DequoteIdentifier(extension)),
      fVtabList(vtabList) {}

// Size and precision are stored without a check, negative values included.
TColumnDef::TColumnDef(const QString& columnName, const QString& columnType, int typeSize, int typePrecision,
                       TObjectListRef<TColumnConstraint> constraints)
    : fColumnName(DequoteIdentifier(columnName)), fColumnType(DequoteIdentifier(columnType)),
      fTypeSize(typeSize), fTypePrecision(typePrecision), fConstraints(std::move(constraints)) {}

std::shared_ptr<TColumnConstraint> TColumnDef::Constraint(int index) const {
    return ItemAt(fConstraints, index);
}
int TColumnDef::ConstraintCount() const {
    return CountOf(fConstraints);
}

// Searches from the back, so the later of two clauses of one kind wins: for DEFAULT 1 DEFAULT 2 it
// returns the second.
std::shared_ptr<TColumnConstraint> TColumnDef::FindLastConstraint(TConstraintType type) const {
    for (int i = ConstraintCount() - 1; i >= 0; --i)
        if ((*fConstraints)[i]->ConstraintType() == type) return (*fConstraints)[i];
    return nullptr;
}

QString TConstraintDef::Column(int index) const {
    return ItemAt(fColList, index);
}

// False for (a, b), true for (a DESC) or (a COLLATE nocase). An explicit ASC counts as a detail
// too, because soAsc differs from soNone.
bool TConstraintDef::HasKeyDetails() const {
    if (!fKeys) return false;
    for (const auto& key : *fKeys)
        if (key->IsExpression() || !key->Collate().isEmpty() || key->Order() != soNone) return true;
    return false;
}

TTableDef::TTableDef(const QString& tableName, bool isTemp, bool withoutRowId,
                     TObjectListRef<TColumnDef> columns, TObjectListRef<TConstraintDef> constraints,
                     TObjectListRef<TForeignKeyDef> foreignKeys)
    : fTableName(DequoteIdentifier(tableName)), fIsTemp(isTemp), fWithoutRowId(withoutRowId),
      fColumns(std::move(columns)), fConstraints(std::move(constraints)),
      fForeignKeys(std::move(foreignKeys)) {}

std::shared_ptr<TColumnDef> TTableDef::Column(int index) const {
    return ItemAt(fColumns, index);
}
int TTableDef::ColCount() const {
    return CountOf(fColumns);
}
std::shared_ptr<TConstraintDef> TTableDef::Constraint(int index) const {
    return ItemAt(fConstraints, index);
}
int TTableDef::ConstraintCount() const {
    return CountOf(fConstraints);
}
std::shared_ptr<TForeignKeyDef> TTableDef::ForeignKey(int index) const {
    return ItemAt(fForeignKeys, index);
}
int TTableDef::ForeignKeyCount() const {
    return CountOf(fForeignKeys);
}

// Searches from the front, the opposite of TColumnDef::FindLastConstraint, so the first of several
// constraints of one kind is returned.
std::shared_ptr<TConstraintDef> TTableDef::FindConstraint(TConstraintType type) const {
    for (int i = 0; i < ConstraintCount(); ++i)
        if ((*fConstraints)[i]->ConstraintType() == type) return (*fConstraints)[i];
    return nullptr;
}

TAliasTable::TAliasTable(const QString& table, const QString& alias)
    : fTable(DequoteIdentifier(table)), fAlias(alias) {}

// The list exists from the start, so aliases can be appended through AliasList() at once. The
// reserve only sets memory aside; AliasCount() is still 0.
TQueryAlias::TQueryAlias() : fAliasList(std::make_shared<TObjectList<TAliasTable>>()) {
    fAliasList->reserve(16);
}

std::shared_ptr<TAliasTable> TQueryAlias::Alias(int index) const {
    return ItemAt(fAliasList, index);
}

} // namespace schema
