// The schema model: what a parsed CREATE statement becomes (tables with their
// columns and constraints, indexes, views, triggers, virtual tables), and the
// small value types the SQL recognizer reports (statement kinds, syntax hints,
// the table aliases of a query).
//
// Objects are shared (std::shared_ptr) and lists are handed in by the builder
// and shared, not copied. Names marked "dequoted" pass through
// DequoteIdentifier whenever they are set.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace schema {

enum TSQliteSqlType {
    sstUnknown,
    sstSelect,
    sstInsert,
    sstUpdate,
    sstDelete,
    sstPragma,
    sstExplain,
    sstPragmaSetting,
    sstCreateTable,
    sstCreateView,
    sstCreateTrigger,
    sstCreateIndex,
    sstDropTable,
    sstDropView,
    sstDropTrigger,
    sstDropIndex,
    sstVacuum,
    sstRenameTable,
    sstTransaction,
    sstAttach,
    sstDetach
};
enum TConstraintType {
    ctNull,
    ctNotNull,
    ctPrimary,
    ctUnique,
    ctCheck,
    ctDefault,
    ctCollate,
    ctDefer,
    ctForeign
};
enum TConflictAlgorithm { caNone, caRollback, caAbort, caFail, caIgnore, caReplace };
enum TSortOrder { soNone, soAsc, soDesc };
enum TRefact { rfNoaction, rfRestrict, rfNull, rfDefault, rfCascade };
enum TTriggerEvent { teNone, teBefore, teAfter, teInstead };
enum TDatabaseEvent { deDelete, deInsert, deUpdate, deUpdateOf };
enum TInputState {
    isUnknown,
    isFromTable,
    isFromTableView,
    isExpression,
    isDropTable,
    isDropView,
    isDropTrigger,
    isDropIndex
};

// A shared list of strings, and a shared list of shared model objects.
using TStringListRef = std::shared_ptr<QStringList>;
template <class T> using TObjectList = std::vector<std::shared_ptr<T>>;
template <class T> using TObjectListRef = std::shared_ptr<TObjectList<T>>;

// The items in order separated by "," with no blanks; empty for no list.
QString JoinStringList(const TStringListRef& list);
QString JoinStringList(const QStringList& list);
// Removes prefix once when text starts with it, then suffix once when what is
// left ends with it. Case-sensitive.
QString StripEnclosing(const QString& prefix, const QString& suffix, const QString& text);
// Undoes one quoting of a name: removes one pair of '', "", [] or `` around
// it, and turns a doubled quote character inside '', "" or `` into one. A
// missing closing quote is not an error.
QString DequoteIdentifier(const QString& text);

// One key of an index or of a PRIMARY KEY or UNIQUE table constraint: a
// column with its collation and sort order, or an expression (lower(a),
// a + b COLLATE nocase) with its sort order. An expression key has no column
// name; its text, collation included, is in Expression().
class TColumnNameDef {
public:
    TColumnNameDef(const QString& column, const QString& collate, TSortOrder order);
    // An expression key.
    static std::shared_ptr<TColumnNameDef> FromExpression(const QString& expression, TSortOrder order);
    const QString& Column() const { return fColumn; }
    void SetColumn(const QString& v) { fColumn = DequoteIdentifier(v); }
    const QString& Collate() const { return fCollate; }
    void SetCollate(const QString& v) { fCollate = DequoteIdentifier(v); }
    TSortOrder Order() const { return fOrder; }
    void SetOrder(TSortOrder v) { fOrder = v; }
    const QString& Expression() const { return fExpression; }
    void SetExpression(const QString& v) { fExpression = v; }
    bool IsExpression() const { return !fExpression.isEmpty(); }

private:
    QString fColumn, fCollate, fExpression;
    TSortOrder fOrder;
};

class TIndexDef {
public:
    TIndexDef(const QString& indexName, const QString& tableName, bool unique, const QString& where,
              TObjectListRef<TColumnNameDef> columns);
    const QString& IndexName() const { return fIndexName; }
    void SetIndexName(const QString& v) { fIndexName = DequoteIdentifier(v); }
    bool IsUnique() const { return fIsUnique; }
    void SetIsUnique(bool v) { fIsUnique = v; }
    const QString& TableName() const { return fTableName; }
    void SetTableName(const QString& v) { fTableName = DequoteIdentifier(v); }
    const QString& Where() const { return fWhere; }
    void SetWhere(const QString& v) { fWhere = v; }
    std::shared_ptr<TColumnNameDef> Column(int index) const;
    int ColCount() const;

private:
    QString fIndexName, fTableName, fWhere;
    bool fIsUnique;
    TObjectListRef<TColumnNameDef> fColumns;
};

class TViewDef {
public:
    TViewDef(const QString& viewName, bool isTemp, const QString& selectSql);
    const QString& ViewName() const { return fViewName; }
    void SetViewName(const QString& v) { fViewName = DequoteIdentifier(v); }
    bool IsTemp() const { return fIsTemp; }
    void SetIsTemp(bool v) { fIsTemp = v; }
    const QString& SelectSql() const { return fSelectSql; }
    void SetSelectSql(const QString& v) { fSelectSql = v; }
    const TStringListRef& ColNames() const { return fColNames; }
    void SetColNames(TStringListRef v) { fColNames = std::move(v); }

private:
    QString fViewName;
    bool fIsTemp;
    QString fSelectSql;
    TStringListRef fColNames;
};

class TTriggerDef {
public:
    TTriggerDef(const QString& triggerName, bool isTemp, TTriggerEvent triggerEvent,
                TDatabaseEvent databaseEvent, const QString& tableViewName, bool forEachRow,
                const QString& triggerAction, TStringListRef columns);
    const QString& TriggerName() const { return fTriggerName; }
    void SetTriggerName(const QString& v) { fTriggerName = DequoteIdentifier(v); }
    bool IsTemp() const { return fIsTemp; }
    void SetIsTemp(bool v) { fIsTemp = v; }
    TTriggerEvent TriggerEvent() const { return fTriggerEvent; }
    void SetTriggerEvent(TTriggerEvent v) { fTriggerEvent = v; }
    TDatabaseEvent DatabaseEvent() const { return fDatabaseEvent; }
    void SetDatabaseEvent(TDatabaseEvent v) { fDatabaseEvent = v; }
    const QString& TableViewName() const { return fTableViewName; }
    void SetTableViewName(const QString& v) { fTableViewName = DequoteIdentifier(v); }
    bool ForEachRow() const { return fForEachRow; }
    void SetForEachRow(bool v) { fForEachRow = v; }
    const QString& TriggerAction() const { return fTriggerAction; }
    void SetTriggerAction(const QString& v) { fTriggerAction = v; }
    QString Column(int index) const;
    int ColCount() const { return fColumns ? static_cast<int>(fColumns->size()) : 0; }

private:
    QString fTriggerName;
    bool fIsTemp;
    TTriggerEvent fTriggerEvent;
    TDatabaseEvent fDatabaseEvent;
    QString fTableViewName;
    bool fForEachRow;
    QString fTriggerAction;
    TStringListRef fColumns;
};

class TVirtualDef {
public:
    TVirtualDef(const QString& virtualName, const QString& extension, const QString& vtabList);
    const QString& VirtualName() const { return fVirtualName; }
    void SetVirtualName(const QString& v) { fVirtualName = DequoteIdentifier(v); }
    const QString& Extension() const { return fExtension; }
    void SetExtension(const QString& v) { fExtension = DequoteIdentifier(v); }
    const QString& VtabList() const { return fVtabList; }
    void SetVtabList(const QString& v) { fVtabList = v; }

private:
    QString fVirtualName, fExtension, fVtabList;
};

class TColumnConstraint {
public:
    const QString& Name() const { return fName; }
    void SetName(const QString& v) { fName = DequoteIdentifier(v); }
    TConstraintType ConstraintType() const { return fConstraintType; }
    void SetConstraintType(TConstraintType v) { fConstraintType = v; }
    TSortOrder Order() const { return fOrder; }
    void SetOrder(TSortOrder v) { fOrder = v; }
    TConflictAlgorithm Conflict() const { return fConflict; }
    void SetConflict(TConflictAlgorithm v) { fConflict = v; }
    bool AutoIncre() const { return fAutoIncre; }
    void SetAutoIncre(bool v) { fAutoIncre = v; }
    const QString& Expression() const { return fExpression; }
    void SetExpression(const QString& v) { fExpression = v; }
    const QString& Value() const { return fValue; }
    void SetValue(const QString& v) { fValue = v; }
    const QString& Collate() const { return fCollate; }
    void SetCollate(const QString& v) { fCollate = DequoteIdentifier(v); }

private:
    QString fName;
    TConstraintType fConstraintType = ctNull;
    TSortOrder fOrder = soNone;
    TConflictAlgorithm fConflict = caNone;
    bool fAutoIncre = false;
    QString fExpression, fValue, fCollate;
};

class TColumnDef {
public:
    TColumnDef(const QString& columnName, const QString& columnType, int typeSize, int typePrecision,
               TObjectListRef<TColumnConstraint> constraints);
    const QString& ColumnName() const { return fColumnName; }
    void SetColumnName(const QString& v) { fColumnName = DequoteIdentifier(v); }
    const QString& ColumnType() const { return fColumnType; }
    void SetColumnType(const QString& v) { fColumnType = DequoteIdentifier(v); }
    int TypeSize() const { return fTypeSize; }
    void SetTypeSize(int v) { fTypeSize = v; }
    int TypePrecision() const { return fTypePrecision; }
    void SetTypePrecision(int v) { fTypePrecision = v; }
    std::shared_ptr<TColumnConstraint> Constraint(int index) const;
    int ConstraintCount() const;
    // The last constraint of the given kind, or null.
    std::shared_ptr<TColumnConstraint> FindLastConstraint(TConstraintType type) const;

private:
    QString fColumnName, fColumnType;
    int fTypeSize, fTypePrecision;
    TObjectListRef<TColumnConstraint> fConstraints;
};

class TConstraintDef {
public:
    TConstraintType ConstraintType() const { return fConstraintType; }
    void SetConstraintType(TConstraintType v) { fConstraintType = v; }
    TConflictAlgorithm Conflict() const { return fConflict; }
    void SetConflict(TConflictAlgorithm v) { fConflict = v; }
    const QString& Name() const { return fName; }
    void SetName(const QString& v) { fName = DequoteIdentifier(v); }
    const QString& Expression() const { return fExpression; }
    void SetExpression(const QString& v) { fExpression = v; }
    bool AutoIncre() const { return fAutoIncre; }
    void SetAutoIncre(bool v) { fAutoIncre = v; }
    const TStringListRef& ColList() const { return fColList; }
    void SetColList(TStringListRef v) { fColList = std::move(v); }
    QString Column(int index) const;
    int ColCount() const { return fColList ? static_cast<int>(fColList->size()) : 0; }
    QString ColListValue() const { return JoinStringList(fColList); }
    // The keys of PRIMARY KEY and UNIQUE in full, one for each entry of
    // ColList (which holds a key's column name, or the text of an
    // expression key): collation, sort order, expression. Null for the other
    // kinds.
    const TObjectListRef<TColumnNameDef>& Keys() const { return fKeys; }
    void SetKeys(TObjectListRef<TColumnNameDef> v) { fKeys = std::move(v); }
    // Whether a key has more than a column name: a collation, a sort order
    // or an expression.
    bool HasKeyDetails() const;

private:
    TConstraintType fConstraintType = ctNull;
    TConflictAlgorithm fConflict = caNone;
    QString fName, fExpression;
    bool fAutoIncre = false;
    TStringListRef fColList;
    TObjectListRef<TColumnNameDef> fKeys;
};

class TForeignKeyDef {
public:
    // The referenced table, kept as written (brackets and quotes stay).
    const QString& Parent() const { return fParent; }
    void SetParent(const QString& v) { fParent = v; }
    bool Deferred() const { return fDeferred; }
    void SetDeferred(bool v) { fDeferred = v; }
    const TStringListRef& IdxList() const { return fIdxList; }
    void SetIdxList(TStringListRef v) { fIdxList = std::move(v); }
    const TStringListRef& ParentIdxList() const { return fParentIdxList; }
    void SetParentIdxList(TStringListRef v) { fParentIdxList = std::move(v); }
    TRefact OnDelete() const { return fOnDelete; }
    void SetOnDelete(TRefact v) { fOnDelete = v; }
    TRefact OnUpdate() const { return fOnUpdate; }
    void SetOnUpdate(TRefact v) { fOnUpdate = v; }
    QString Keys() const { return JoinStringList(fIdxList); }
    QString ForeignKeys() const { return JoinStringList(fParentIdxList); }

private:
    QString fParent;
    bool fDeferred = false;
    TStringListRef fIdxList, fParentIdxList;
    TRefact fOnDelete = rfNoaction, fOnUpdate = rfNoaction;
};

class TTableDef {
public:
    TTableDef(const QString& tableName, bool isTemp, bool withoutRowId, TObjectListRef<TColumnDef> columns,
              TObjectListRef<TConstraintDef> constraints, TObjectListRef<TForeignKeyDef> foreignKeys);
    const QString& TableName() const { return fTableName; }
    void SetTableName(const QString& v) { fTableName = DequoteIdentifier(v); }
    bool IsTemp() const { return fIsTemp; }
    void SetIsTemp(bool v) { fIsTemp = v; }
    bool WithoutRowId() const { return fWithoutRowId; }
    void SetWithoutRowId(bool v) { fWithoutRowId = v; }
    std::shared_ptr<TColumnDef> Column(int index) const;
    int ColCount() const;
    std::shared_ptr<TConstraintDef> Constraint(int index) const;
    int ConstraintCount() const;
    std::shared_ptr<TForeignKeyDef> ForeignKey(int index) const;
    int ForeignKeyCount() const;
    // The first table constraint of the given kind, or null.
    std::shared_ptr<TConstraintDef> FindConstraint(TConstraintType type) const;

private:
    QString fTableName;
    bool fIsTemp, fWithoutRowId;
    TObjectListRef<TColumnDef> fColumns;
    TObjectListRef<TConstraintDef> fConstraints;
    TObjectListRef<TForeignKeyDef> fForeignKeys;
};

// One syntax error hint: line from 1, begin and end column, message.
class TSyntaxCheck {
public:
    int Row() const { return fRow; }
    void SetRow(int v) { fRow = v; }
    int BeginCol() const { return fBeginCol; }
    void SetBeginCol(int v) { fBeginCol = v; }
    int EndCol() const { return fEndCol; }
    void SetEndCol(int v) { fEndCol = v; }
    const QString& Hint() const { return fHint; }
    void SetHint(const QString& v) { fHint = v; }

private:
    int fRow = 0, fBeginCol = 0, fEndCol = 0;
    QString fHint;
};

// One table reference of a query: the table (dequoted) and its alias (as written).
class TAliasTable {
public:
    TAliasTable(const QString& table, const QString& alias);
    const QString& Table() const { return fTable; }
    void SetTable(const QString& v) { fTable = DequoteIdentifier(v); }
    const QString& Alias() const { return fAlias; }
    void SetAlias(const QString& v) { fAlias = v; }

private:
    QString fTable, fAlias;
};

// The table references of one SELECT and the text range they are valid in.
class TQueryAlias {
public:
    TQueryAlias();
    int BeginRow() const { return fBeginRow; }
    void SetBeginRow(int v) { fBeginRow = v; }
    int BeginCol() const { return fBeginCol; }
    void SetBeginCol(int v) { fBeginCol = v; }
    int EndRow() const { return fEndRow; }
    void SetEndRow(int v) { fEndRow = v; }
    int EndCol() const { return fEndCol; }
    void SetEndCol(int v) { fEndCol = v; }
    std::shared_ptr<TAliasTable> Alias(int index) const;
    int AliasCount() const { return fAliasList ? static_cast<int>(fAliasList->size()) : 0; }
    const TObjectListRef<TAliasTable>& AliasList() const { return fAliasList; }
    void SetAliasList(TObjectListRef<TAliasTable> v) { fAliasList = std::move(v); }

private:
    int fBeginRow = 0, fBeginCol = 0, fEndRow = 0, fEndCol = 0;
    TObjectListRef<TAliasTable> fAliasList;
};

} // namespace schema
