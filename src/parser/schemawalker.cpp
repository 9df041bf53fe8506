/*
 * Turns the syntax tree of SQL statements into schema model objects and a statement kind. A public
 * rule puts a TNodes cursor on the tree and runs the walking rules inside guarded, which turns a
 * mismatch into a counted error and an empty result. The walking rules consume children strictly
 * from left to right, so the order of calls in them mirrors the order of nodes in the tree; a
 * nested node gets a cursor of its own. Names and expressions are not rebuilt from nodes but cut
 * from the token stream by the token range of a node.
 */
#include "parser/schemawalker.h"

#include <charconv>

namespace sqlparse {

using namespace recognizer;
using namespace schema;

namespace {

// Token types that stand for the end of a child list while walking.
constexpr int kEnd = -1000;

// The length is passed explicitly, so the text needs no terminating zero.
QString ToQString(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// This is a numeric range, so it rests on the order in which the token constants are numbered.
// When they are renumbered, both bounds have to be checked again.
bool IsName(int type) {
    // Any node but the placeholder of a missing schema name and the ends.
    return type >= NOT_EQ && type <= ID_2 && type != TNOP;
}

} // namespace

// The children of one node (or the top-level nodes of a rule's result) read
// from left to right.
class TSchema::TNodes {
public:
    // Keeps a bare pointer and reads the child count once, so the tree must stay alive and keep
    // its shape while a cursor is on it. A null owner gives an empty cursor.
    explicit TNodes(const ITree* owner) : owner_(owner), count_(owner ? owner->getChildCount() : 0) {}
    // A rule's result: a nil root holds the top-level nodes, any other root
    // is the one top-level node.
    static TNodes Top(const Ref<ITree>& tree) {
        // A nil root is only a holder, so the cursor goes over its children. A null tree falls
        // through to a cursor with no nodes, and the first match on it fails.
        if (tree && tree->isNil()) return TNodes(tree.get());
        TNodes nodes(nullptr);
        nodes.lone_ = tree;
        nodes.count_ = tree ? 1 : 0;
        return nodes;
    }

    // k counts from 1, the next unread node. With three children and two of them read, LT(1) is
    // the third and LT(2) is null.
    Ref<ITree> LT(int k = 1) const {
        const int at = pos_ + k - 1;
        if (at >= count_) return nullptr;
        return lone_ ? lone_ : owner_->getChild(at);
    }
    // Gives kEnd past the last child, so rules can compare types without a null test.
    int LA(int k = 1) const {
        const auto node = LT(k);
        return node ? node->getType() : kEnd;
    }
    bool atEnd() const { return pos_ >= count_; }
    // Steps over one child together with everything below it. To read what is below, the caller
    // opens a new cursor on the returned node.
    Ref<ITree> any() {
        auto node = LT();
        if (!node) fail("a node");
        ++pos_;
        return node;
    }
    // On a mismatch fail throws before the position moves. The null test has to come first, since
    // LT gives null at the end of the list.
    Ref<ITree> match(int type) {
        auto node = LT();
        if (!node || node->getType() != type) fail(TokenNameAt(&TokenNames(), type));
        ++pos_;
        return node;
    }
    // The end of the child list.
    void end() const {
        if (!atEnd()) fail("the end of the list");
    }
    // Names the next unread node as the one found, so it has to be called before that node is
    // consumed. Does not return, which lets a switch end in it without a value.
    [[noreturn]] void fail(const std::string& expected) const {
        const auto node = LT();
        std::string found = node ? recognizer::Utf16ToUtf8(TokenNameAt(&TokenNames(), node->getType()))
                                 : "the end of the list";
        throw ESchemaWalkError("expected " + expected + ", found " + found);
    }
    [[noreturn]] void fail(const std::u16string& expected) const { fail(recognizer::Utf16ToUtf8(expected)); }

private:
    // Not owned, unlike lone_, which holds a reference to the single top-level node.
    const ITree* owner_;
    Ref<ITree> lone_;
    int count_;
    // Index of the next unread child; equal to count_ when the list is used up.
    int pos_ = 0;
};

// What the rules of one CREATE TABLE collect.
struct TSchema::TTableScope {
    TObjectListRef<TColumnDef> columns = std::make_shared<TObjectList<TColumnDef>>();
    TObjectListRef<TConstraintDef> constraints = std::make_shared<TObjectList<TConstraintDef>>();
    // Filled both by REFERENCES on a column and by FOREIGN KEY table constraints. Columns are
    // walked first, so their keys come first.
    TObjectListRef<TForeignKeyDef> foreignKeys = std::make_shared<TObjectList<TForeignKeyDef>>();
};

// The stream must be the one the tree was parsed from, because nodes refer to their text by token
// index. With a null stream text() gives empty strings.
TSchema::TSchema(Ref<ITokenStream> tokens) : fTokens(std::move(tokens)) {}

// Runs a walk and supplies a default value when it fails: a null pointer for a model, 0 for the
// walks that only check. Exceptions of other types pass through.
template <class F> auto TSchema::guarded(F&& walk) -> decltype(walk()) {
    try {
        return walk();
    } catch (const ESchemaWalkError& e) {
        ++fErrors;
        // Only the first message is kept while fErrors counts on: after two failed walks the count
        // is up by 2 and the text is that of the first.
        if (fLastError.isEmpty()) fLastError = QString::fromUtf8(e.what());
        return {};
    }
}

// Both ends belong to the range: start 4 and stop 4 is one token. A negative start or a stop
// before start gives an empty string.
QString TSchema::text(int start, int stop) const {
    if (!fTokens || start < 0 || stop < start) return {};
    return ToQString(fTokens->toString(start, stop));
}

QString TSchema::text(const ITree* node) const {
    return node ? text(node->getTokenStartIndex(), node->getTokenStopIndex()) : QString();
}

// The first kind to be set stays. In a script of a SELECT and then an INSERT the kind remains
// sstSelect.
void TSchema::SetSqliteSqlType(TSQliteSqlType kind) {
    if (fSqliteSqlType == sstUnknown) fSqliteSqlType = kind;
}

// ---- statements -----------------------------------------------------------------

TStringListRef TSchema::sql_script(const Ref<ITree>& tree) {
    // The list is created outside the guarded walk, so statements read before an error are still
    // returned: if the second of three fails, the list holds one.
    auto list = std::make_shared<QStringList>();
    guarded([&] {
        auto in = TNodes::Top(tree);
        while (in.LA() == SQL_STMT_DEF) {
            // The node is fetched before the walk moves the cursor past it, and its text is added
            // only after the walk has succeeded.
            const auto stmt = in.LT();
            walk_sql_stmt(in);
            list->append(text(stmt.get()));
        }
        if (in.LA() == kEOF) in.any();
        in.end();
        // The value means nothing; guarded needs a return type that it can default-construct with
        // {}, which void does not allow.
        return 0;
    });
    return list;
}

TSQliteSqlType TSchema::sql_stmt(const Ref<ITree>& tree) {
    guarded([&] {
        auto in = TNodes::Top(tree);
        walk_sql_stmt(in);
        return 0;
    });
    // The result of the walk is not looked at: after a failure this is whatever kind was set
    // before it, or sstUnknown if none was.
    return fSqliteSqlType;
}

void TSchema::walk_sql_stmt(TNodes& in) {
    TNodes stmt(in.match(SQL_STMT_DEF).get());
    if (stmt.LA() == T_EXPLAIN) {
        TNodes explain(stmt.any().get()); // QUERY PLAN, when written, below it
        // Set before the inner statement is walked. As the first kind stays, EXPLAIN SELECT is
        // reported as sstExplain and not as sstSelect.
        SetSqliteSqlType(sstExplain);
    }
    sub_sql_stmt(stmt);
    // A statement node holds one statement, so a further child is an error.
    stmt.end();
}

void TSchema::sub_sql_stmt(TNodes& in) {
    switch (in.LA()) {
    case SELECT_STMT_DEF:
    case INSERT_STMT_DEF:
    case DELETE_STMT_DEF:
    case UPDATE_STMT_DEF:
        sql_data_stmt(in);
        break;
    case T_END:
    case T_BEGIN:
    case T_ROLLBACK:
    case T_COMMIT:
    case T_SAVEPOINT:
    case T_RELEASE:
        in.any();
        SetSqliteSqlType(sstTransaction);
        break;
    default:
        // Takes the remaining types as well as an empty list; sql_schema_stmt raises the error for
        // what it does not know.
        sql_schema_stmt(in);
    }
}

// Data statements are recognised by their root alone; the tree below it is not examined here.
void TSchema::sql_data_stmt(TNodes& in) {
    switch (in.LA()) {
    case SELECT_STMT_DEF:
        in.any();
        SetSqliteSqlType(sstSelect);
        break;
    case INSERT_STMT_DEF:
        in.any();
        SetSqliteSqlType(sstInsert);
        break;
    case UPDATE_STMT_DEF:
        in.any();
        SetSqliteSqlType(sstUpdate);
        break;
    default:
        // Reached with whatever is none of the three above, so match also checks that it really is
        // a DELETE.
        in.match(DELETE_STMT_DEF);
        SetSqliteSqlType(sstDelete);
    }
}

void TSchema::sql_schema_stmt(TNodes& in) {
    switch (in.LA()) {
    case CREATE_INDEX_DEF:
    case CREATE_VIEW_DEF:
    case CREATE_TRIGGER_DEF:
    case CREATE_VIRTUAL_DEF:
    case CREATE_TABLE_DEF:
        create_stmt(in);
        break;
    case T_PRAGMA:
        pragma_stmt(in);
        break;
    case T_DROP:
        drop_stmt(in);
        break;
    case T_VACUUM:
        in.any();
        SetSqliteSqlType(sstVacuum);
        break;
    case T_ALTER:
        alter_stmt(in);
        break;
    case T_REINDEX:
    case T_ANALYZE:
        // Sets no kind: on its own such a statement leaves sstUnknown.
        in.any();
        break;
    case T_ATTACH:
        in.any();
        SetSqliteSqlType(sstAttach);
        break;
    case T_DETACH:
        in.any();
        SetSqliteSqlType(sstDetach);
        break;
    default:
        in.fail("a statement");
    }
}

void TSchema::create_stmt(TNodes& in) {
    // Read before in.any() moves on, since the type still has to pick the rule afterwards.
    const int type = in.LA();
    TNodes body(in.any().get());
    switch (type) {
    case CREATE_INDEX_DEF:
        // The model is dropped here; the walk serves to check the shape. The kind is set after it,
        // so a malformed CREATE leaves the kind as it was.
        walk_create_index(body);
        SetSqliteSqlType(sstCreateIndex);
        break;
    case CREATE_VIRTUAL_DEF:
        walk_create_virtual(body);
        // A virtual table has no kind of its own and is reported as a table.
        SetSqliteSqlType(sstCreateTable);
        break;
    case CREATE_VIEW_DEF:
        walk_create_view(body);
        SetSqliteSqlType(sstCreateView);
        break;
    case CREATE_TRIGGER_DEF:
        walk_create_trigger(body);
        SetSqliteSqlType(sstCreateTrigger);
        break;
    default:
        walk_create_table(body);
        SetSqliteSqlType(sstCreateTable);
    }
    body.end();
}

void TSchema::pragma_stmt(TNodes& in) {
    TNodes pragma(in.match(T_PRAGMA).get());
    dbname(pragma);
    // Only an EQ directly after the name makes this a setting. Other nodes after the name are read
    // over and the kind is sstPragma.
    const bool setting = pragma.LA() == EQ;
    if (setting) pragma.any();
    // The value: a name, a number (sign and digits are two nodes), a string or
    // a keyword.
    while (!pragma.atEnd() && pragma.LA() != EQ)
        pragma.any();
    // The loop above also halts at a further EQ, which then fails here, before any kind is set.
    pragma.end();
    SetSqliteSqlType(setting ? sstPragmaSetting : sstPragma);
}

void TSchema::drop_stmt(TNodes& in) {
    // The kind follows from the first child alone; the children after it are not read.
    TNodes drop(in.match(T_DROP).get());
    switch (drop.LA()) {
    case T_TABLE:
        SetSqliteSqlType(sstDropTable);
        break;
    case T_VIEW:
        SetSqliteSqlType(sstDropView);
        break;
    case T_TRIGGER:
        SetSqliteSqlType(sstDropTrigger);
        break;
    case T_INDEX:
        SetSqliteSqlType(sstDropIndex);
        break;
    default:
        drop.fail("TABLE, VIEW, TRIGGER or INDEX");
    }
}

void TSchema::alter_stmt(TNodes& in) {
    TNodes alter(in.match(T_ALTER).get());
    alter.match(T_TABLE);
    dbname(alter);
    if (alter.LA() == T_RENAME) {
        alter.any();
        alter.match(T_TO);
        nm(alter);
        SetSqliteSqlType(sstRenameTable);
    } else {
        // Adding a column sets no kind; of the ALTER forms only the renaming of a table does.
        alter.match(T_ADD);
        if (alter.LA() == T_COLUMN) alter.any();
        // The new column's foreign key has no table to go to; it is dropped
        // with the column.
        column(alter, nullptr);
    }
    alter.end();
}

// ---- leaf rules ------------------------------------------------------------------

QString TSchema::dbname(TNodes& in) {
    // Two children are expected: the schema name or its placeholder TNOP, then the object name.
    // For main.t they are main and t, for a plain t they are TNOP and t.
    const auto node = in.match(DBNAME_DEF);
    TNodes name(node.get());
    if (name.LA() == TNOP)
        name.any();
    else
        nm(name);
    nm(name);
    name.end();
    // Cut by the range of the DBNAME_DEF node itself; the two children have only been checked.
    return text(node.get());
}

Ref<ITree> TSchema::nm(TNodes& in) {
    // At the end of the list LA gives kEnd, which is no name, so a missing name is reported here
    // too.
    if (!IsName(in.LA())) in.fail("a name");
    return in.any();
}

void TSchema::ifnotexists(TNodes& in) {
    // Callers look for T_IF first; once it is there, the other two words are required.
    in.match(T_IF);
    in.match(T_NOT);
    in.match(T_EXISTS);
}

// Consumes a node only when it is one of the two words, so it can be called where the word is
// optional.
bool TSchema::temp(TNodes& in) {
    if (in.LA() != T_TEMP && in.LA() != T_TEMPORARY) return false;
    in.any();
    return true;
}

std::shared_ptr<TColumnNameDef> TSchema::column_name(TNodes& in) {
    TNodes col(in.match(COLUMN_NAME_DEF).get());
    auto key = key_item(col);
    col.end();
    return key;
}

// Reads from the caller's cursor and opens none for the key itself. That way it serves an index
// column, which has a node of its own, and a key list, where the parts of all keys lie side by
// side.
std::shared_ptr<TColumnNameDef> TSchema::key_item(TNodes& in) {
    if (in.LA() == EXPR_DEF) {
        // The collation of an expression key is part of this text, so no COLLATE is looked for
        // before the sort order.
        const QString expression = text(in.any().get());
        TSortOrder order = soNone;
        if (in.LA() == T_ASC || in.LA() == T_DESC) order = sortorder(in);
        return TColumnNameDef::FromExpression(expression, order);
    }
    // Kept as written here, because the TColumnNameDef constructor dequotes name and collation.
    const QString name = text(nm(in).get());
    QString collation;
    if (in.LA() == T_COLLATE) collation = collate(in);
    // soNone records that no order was written, which the model keeps apart from an explicit ASC.
    TSortOrder order = soNone;
    if (in.LA() == T_ASC || in.LA() == T_DESC) order = sortorder(in);
    return std::make_shared<TColumnNameDef>(name, collation, order);
}

// Builds two lists of equal length, so an index is valid for both. (a DESC, lower(b)) gives the
// names a and lower(b), and two keys that carry the order and the expression. The loop runs at
// least once, so an empty list fails in key_item.
void TSchema::keylist(TNodes& in, TConstraintDef& c) {
    TNodes list(in.match(IDXLIST_DEF).get());
    auto names = std::make_shared<QStringList>();
    auto keys = std::make_shared<TObjectList<TColumnNameDef>>();
    do {
        keys->push_back(key_item(list));
        names->append(keys->back()->IsExpression() ? keys->back()->Expression() : keys->back()->Column());
    } while (!list.atEnd());
    c.SetColList(names);
    c.SetKeys(keys);
}

// Returns the name with its quotes; the setters and constructors that take it do the dequoting.
QString TSchema::collate(TNodes& in) {
    in.match(T_COLLATE);
    return text(in.any().get());
}

TSortOrder TSchema::sortorder(TNodes& in) {
    if (in.LA() == T_ASC) {
        in.any();
        return soAsc;
    }
    in.match(T_DESC);
    return soDesc;
}

TConflictAlgorithm TSchema::conflict_clause(TNodes& in) {
    in.match(T_ON);
    in.match(T_CONFLICT);
    switch (in.LA()) {
    case T_ROLLBACK:
        in.any();
        return caRollback;
    case T_ABORT:
        in.any();
        return caAbort;
    case T_FAIL:
        in.any();
        return caFail;
    case T_IGNORE:
        in.any();
        return caIgnore;
    case T_REPLACE:
        in.any();
        return caReplace;
    default:
        // fail does not return, so the function needs no value after the switch.
        in.fail("a conflict algorithm");
    }
}

TDatabaseEvent TSchema::database_event(TNodes& in, QStringList& columns) {
    switch (in.LA()) {
    case T_DELETE:
        in.any();
        return deDelete;
    case T_INSERT:
        in.any();
        return deInsert;
    case T_UPDATE:
        // UPDATE leaves the switch because the next node decides between two events: with OF it is
        // deUpdateOf and a column list must follow, without it deUpdate.
        break;
    default:
        in.fail("DELETE, INSERT or UPDATE");
    }
    in.any();
    if (in.LA() != T_OF) return deUpdate;
    in.any();
    // The names are dequoted in this loop because TTriggerDef stores its list unchanged. UPDATE OF
    // "a", b appends a and b.
    TNodes list(in.match(COLLIST_DEF).get());
    do
        columns.append(DequoteIdentifier(text(nm(list).get())));
    while (!list.atEnd());
    return deUpdateOf;
}

// ---- CREATE INDEX, VIEW, TRIGGER, VIRTUAL TABLE ----------------------------------------

std::shared_ptr<TIndexDef> TSchema::walk_create_index(TNodes& in) {
    auto columns = std::make_shared<TObjectList<TColumnNameDef>>();
    in.match(T_CREATE);
    // Remembered before the node is consumed; the cursor cannot go back.
    const bool unique = in.LA() == T_UNIQUE;
    if (unique) in.any();
    in.match(T_INDEX);
    if (in.LA() == T_IF) ifnotexists(in);
    const QString name = dbname(in);
    in.match(T_ON);
    const QString table = text(nm(in).get());
    while (in.LA() == COLUMN_NAME_DEF)
        columns->push_back(column_name(in));
    QString where;
    if (in.LA() == T_WHERE) where = text(in.any().get());
    return std::make_shared<TIndexDef>(name, table, unique, where, columns);
}

std::shared_ptr<TViewDef> TSchema::walk_create_view(TNodes& in) {
    in.match(T_CREATE);
    const bool isTemp = temp(in);
    in.match(T_VIEW);
    if (in.LA() == T_IF) ifnotexists(in);
    const QString name = dbname(in);
    // Stays null when the view has no column list.
    TStringListRef colNames;
    if (in.LA() == IDXLIST_DEF) colNames = idxlist(in);
    in.match(T_AS);
    // The SELECT is kept as text and its tree is not entered.
    const QString select = text(in.match(SELECT_STMT_DEF).get());
    auto view = std::make_shared<TViewDef>(name, isTemp, select);
    view->SetColNames(colNames);
    return view;
}

std::shared_ptr<TTriggerDef> TSchema::walk_create_trigger(TNodes& in) {
    in.match(T_CREATE);
    const bool isTemp = temp(in);
    in.match(T_TRIGGER);
    if (in.LA() == T_IF) ifnotexists(in);
    const QString name = dbname(in);
    // Stays teNone when the trigger names no timing; database_event then reads the same node.
    TTriggerEvent timing = teNone;
    switch (in.LA()) {
    case T_BEFORE:
        in.any();
        timing = teBefore;
        break;
    case T_AFTER:
        in.any();
        timing = teAfter;
        break;
    case T_INSTEAD:
        in.any();
        // This OF belongs to INSTEAD and must be consumed here, before database_event looks for
        // the OF of a column list.
        in.match(T_OF);
        timing = teInstead;
        break;
    default:
        break;
    }
    // The list exists for every trigger, but it gets entries only from UPDATE OF.
    auto columns = std::make_shared<QStringList>();
    const TDatabaseEvent event = database_event(in, *columns);
    in.match(T_ON);
    const QString table = dbname(in);
    // The clause may be left out, but after FOR both EACH and ROW are required.
    const bool forEachRow = in.LA() == T_FOR;
    if (forEachRow) {
        in.any();
        in.match(T_EACH);
        in.match(T_ROW);
    }
    const QString action = text(in.match(TRIGGER_ACTION_DEF).get());
    return std::make_shared<TTriggerDef>(name, isTemp, timing, event, table, forEachRow, action, columns);
}

std::shared_ptr<TVirtualDef> TSchema::walk_create_virtual(TNodes& in) {
    in.match(T_CREATE);
    in.match(T_VIRTUAL);
    in.match(T_TABLE);
    if (in.LA() == T_IF) ifnotexists(in);
    const QString name = dbname(in);
    in.match(T_USING);
    const QString module = text(nm(in).get());
    // Stays empty when the module is named without arguments.
    QString args;
    if (in.LA() == VTABARGLIST_OPT_DEF) args = text(in.any().get());
    return std::make_shared<TVirtualDef>(name, module, args);
}

// ---- CREATE TABLE ------------------------------------------------------------------

std::shared_ptr<TTableDef> TSchema::walk_create_table(TNodes& in) {
    TTableScope table;
    in.match(T_CREATE);
    const bool isTemp = temp(in);
    in.match(T_TABLE);
    if (in.LA() == T_IF) ifnotexists(in);
    const QString name = dbname(in);
    if (in.LA() == T_AS) {
        in.any();
        in.match(SELECT_STMT_DEF);
        // CREATE TABLE ... AS has no column definitions to model. The null is no error: fErrors
        // does not change, which tells this case from a failed walk.
        return nullptr;
    }
    {
        TNodes list(in.match(COLUMN_LIST_DEF).get());
        do
            table.columns->push_back(column(list, &table));
        while (!list.atEnd());
    }
    if (in.LA() == TCONS_LIST_DEF) {
        // tcons gives null for a constraint that is only a name, and such an entry is skipped. It
        // puts foreign keys into the table scope itself.
        TNodes list(in.any().get());
        do
            if (auto c = tcons(list, table)) table.constraints->push_back(std::move(c));
        while (!list.atEnd());
    }
    bool withoutRowId = false;
    if (in.LA() == T_WITHOUT) {
        in.any();
        nm(in);
        withoutRowId = true;
    }
    // The lists outlive the local scope because the model shares them.
    return std::make_shared<TTableDef>(name, isTemp, withoutRowId, table.columns, table.constraints,
                                       table.foreignKeys);
}

std::shared_ptr<TColumnDef> TSchema::column(TNodes& in, TTableScope* table) {
    TNodes col(in.match(COLUMN_DEF).get());
    const QString name = text(nm(col).get());
    TTypeToken type;
    // The CARGLIST_DEF node is required even for a column without constraints, so any other node
    // after the name must begin a type.
    if (col.LA() != CARGLIST_DEF) type = typetoken(col);
    auto constraints = std::make_shared<TObjectList<TColumnConstraint>>();
    // Lives across the whole loop because REFERENCES and a following DEFERRABLE clause are two
    // constraint nodes, and the second changes the key made by the first.
    std::shared_ptr<TForeignKeyDef> fk;
    {
        TNodes list(col.match(CARGLIST_DEF).get());
        while (!list.atEnd()) {
            TNodes carg(list.match(COL_CONSTRAINT_DEF).get());
            if (auto c = column_constraint(carg, fk)) constraints->push_back(std::move(c));
            carg.end();
        }
    }
    col.end();
    // Added once the loop is done, so a column contributes at most one key: a second REFERENCES
    // replaces the first.
    if (fk && table) {
        // Like the names of a table constraint's column list, dequoted.
        fk->SetIdxList(std::make_shared<QStringList>(QStringList{DequoteIdentifier(name)}));
        table->foreignKeys->push_back(fk);
    }
    return std::make_shared<TColumnDef>(name, type.name, type.size, type.precision, constraints);
}

// Reads one or more name nodes and then up to two numbers. VARCHAR(20) gives the name VARCHAR and
// size 20; DECIMAL(10, -2) gives size 10 and precision -2.
TSchema::TTypeToken TSchema::typetoken(TNodes& in) {
    TTypeToken type;
    const auto first = in.LT();
    Ref<ITree> last;
    auto isNumber = [&] {
        const int t = in.LA();
        return t == INT || t == TFLOAT || t == PLUS || t == MINUS;
    };
    while (!in.atEnd() && in.LA() != CARGLIST_DEF && !isNumber())
        last = nm(in);
    // Nothing was read if the type starts with a number. The check is needed before last is used
    // below.
    if (!last) in.fail("a type name");
    // Index of the last token that belongs to the type so far; signed_num moves it on to each
    // number it reads.
    int stop = last->getTokenStopIndex();
    bool fits = true;
    if (isNumber()) {
        // fits is shared by both calls and can only go from true to false, so one bad number is
        // enough to choose the fallback.
        type.size = signed_num(in, fits, stop);
        if (isNumber()) type.precision = signed_num(in, fits, stop);
    }
    if (fits) {
        // Runs from the first name to the last, so a type of several words stays together and the
        // size is left out.
        type.name = text(first->getTokenStartIndex(), last->getTokenStopIndex());
        return type;
    }
    // A size that is no 32-bit integer (10.5, 1e3, 99999999999) is kept in
    // the declared type as written, with its parentheses, so that nothing of
    // the declaration is lost.
    for (int i = stop + 1;; ++i) {
        const auto token = fTokens->get(i);
        if (!token || token->GetType() == kEOF) break;
        // Tokens off the default channel are passed over. The first one on it decides: a closing
        // parenthesis joins the type, anything else ends the search and stays out.
        if (token->GetChannel() != kDefaultChannel) continue;
        if (token->GetType() == RP) stop = i;
        break;
    }
    type.name = text(first->getTokenStartIndex(), stop);
    // Both become -1 even if only one number did not fit, since the text now carries the two of
    // them.
    type.size = -1;
    type.precision = -1;
    return type;
}

int TSchema::signed_num(TNodes& in, bool& fits, int& stop) {
    bool negative = false;
    // The sign is a node of its own in front of the digits; a plus is read and has no effect.
    if (in.LA() == PLUS || in.LA() == MINUS) negative = in.any()->getType() == MINUS;
    const auto number = in.LT();
    if (in.LA() != INT && in.LA() != TFLOAT) in.fail("a number");
    in.any();
    // Moved before the digits are converted, so a number that does not fit is still covered by the
    // type's text.
    stop = number->getTokenStopIndex();
    const std::string digits = recognizer::Utf16ToUtf8(number->getText());
    long long value = 0;
    // The conversion stops at the first character that is no digit: 10.5 yields 10 with end at the
    // point, which the test below rejects. 99999999999 converts but fails the range test.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Negated before the range test, so -2147483648 fits while 2147483648 does not.
    if (negative) value = -value;
    if (error != std::errc() || end != digits.data() + digits.size() || value < INT32_MIN ||
        value > INT32_MAX) {
        fits = false;
        // A written -1 returns the same value, so the caller has to go by fits.
        return -1;
    }
    return static_cast<int>(value);
}

std::shared_ptr<TColumnConstraint> TSchema::column_constraint(TNodes& in,
                                                              std::shared_ptr<TForeignKeyDef>& fk) {
    auto c = std::make_shared<TColumnConstraint>();
    if (in.LA() == T_CONSTRAINT) {
        in.any();
        c->SetName(text(nm(in).get()));
        if (in.atEnd()) return nullptr; // a name alone constrains nothing
    }
    switch (in.LA()) {
    case DEFER_SUBCLAUSE_DEF:
        c->SetConstraintType(ctDefer);
        // The call stands first in the condition so that the clause is consumed even when there is
        // no foreign key to mark. The ctDefer constraint is recorded either way.
        if (defer_subclause(in) && fk) fk->SetDeferred(true);
        break;
    case T_NULL:
        in.any();
        c->SetConstraintType(ctNull);
        if (in.LA() == T_ON) c->SetConflict(conflict_clause(in));
        break;
    case T_NOT:
        in.any();
        in.match(T_NULL);
        c->SetConstraintType(ctNotNull);
        if (in.LA() == T_ON) c->SetConflict(conflict_clause(in));
        break;
    case T_PRIMARY:
        in.any();
        in.match(T_KEY);
        c->SetConstraintType(ctPrimary);
        // The optional parts are looked for in a fixed order, with AUTOINCREMENT after the
        // conflict clause. In a table constraint it comes before.
        if (in.LA() == T_ASC || in.LA() == T_DESC) c->SetOrder(sortorder(in));
        if (in.LA() == T_ON) c->SetConflict(conflict_clause(in));
        if (in.LA() == T_AUTOINCRE) {
            in.any();
            c->SetAutoIncre(true);
        }
        break;
    case T_UNIQUE:
        in.any();
        c->SetConstraintType(ctUnique);
        if (in.LA() == T_ON) c->SetConflict(conflict_clause(in));
        break;
    case T_CHECK:
        in.any();
        c->SetConstraintType(ctCheck);
        c->SetExpression(text(in.match(EXPR_DEF).get()));
        if (in.LA() == T_ON) c->SetConflict(conflict_clause(in));
        break;
    case T_REFERENCES: {
        in.any();
        c->SetConstraintType(ctForeign);
        // Handed back through fk; the column rule fills in the child column and adds the key to
        // the table. The constraint itself records just the type and any name.
        fk = std::make_shared<TForeignKeyDef>();
        fk->SetParent(text(nm(in).get()));
        // The parent's column names come dequoted from idxlist, while the table name above keeps
        // its quotes. Without a list ParentIdxList() stays null.
        if (in.LA() == IDXLIST_DEF) fk->SetParentIdxList(idxlist(in));
        if (in.LA() == T_MATCH || in.LA() == T_ON) refargs(in, fk.get());
        break;
    }
    case T_DEFAULT:
        in.any();
        c->SetConstraintType(ctDefault);
        c->SetValue(text(in.match(DEFAULT_VALUE_DEF).get()));
        break;
    case T_COLLATE:
        c->SetConstraintType(ctCollate);
        c->SetCollate(collate(in));
        break;
    default:
        in.fail("a column constraint");
    }
    return c;
}

// Table constraints lie side by side in one list without a node around each, so a rule must
// consume exactly its own nodes or the next constraint starts in the wrong place.
std::shared_ptr<TConstraintDef> TSchema::tcons(TNodes& in, TTableScope& table) {
    auto c = std::make_shared<TConstraintDef>();
    if (in.LA() == T_CONSTRAINT) {
        in.any();
        c->SetName(text(nm(in).get()));
        // A name alone constrains nothing; a comma after it stays in the tree.
        if (in.LA() == COMMA) {
            in.any();
            return nullptr;
        }
        // For CONSTRAINT a CONSTRAINT b CHECK (x) the first call returns null here and the next
        // one yields the CHECK named b.
        if (in.atEnd() || in.LA() == T_CONSTRAINT) return nullptr;
    }
    switch (in.LA()) {
    case T_PRIMARY:
        in.any();
        in.match(T_KEY);
        c->SetConstraintType(ctPrimary);
        keylist(in, *c);
        if (in.LA() == T_AUTOINCRE) {
            in.any();
            c->SetAutoIncre(true);
        }
        if (in.LA() == T_ON) c->SetConflict(conflict_clause(in));
        break;
    case T_UNIQUE:
        in.any();
        c->SetConstraintType(ctUnique);
        keylist(in, *c);
        if (in.LA() == T_ON) c->SetConflict(conflict_clause(in));
        break;
    case T_CHECK:
        in.any();
        c->SetConstraintType(ctCheck);
        c->SetExpression(text(in.match(EXPR_DEF).get()));
        if (in.LA() == T_ON) c->SetConflict(conflict_clause(in));
        break;
    case T_FOREIGN: {
        in.any();
        in.match(T_KEY);
        c->SetConstraintType(ctForeign);
        // The columns go into this object and not into c, whose ColList() stays null. One FOREIGN
        // KEY thus appears in both lists of the table: as a ctForeign constraint and as a key.
        auto fk = std::make_shared<TForeignKeyDef>();
        auto children = idxlist(in);
        in.match(T_REFERENCES);
        const QString parent = text(nm(in).get());
        TStringListRef parents;
        if (in.LA() == IDXLIST_DEF) parents = idxlist(in);
        if (in.LA() == T_MATCH || in.LA() == T_ON) refargs(in, fk.get());
        // Part of the same constraint here, whereas for a column the clause arrives as a separate
        // constraint.
        if (in.LA() == DEFER_SUBCLAUSE_DEF) fk->SetDeferred(defer_subclause(in));
        fk->SetIdxList(children);
        fk->SetParentIdxList(parents);
        fk->SetParent(parent);
        table.foreignKeys->push_back(fk);
        break;
    }
    default:
        in.fail("a table constraint");
    }
    return c;
}

bool TSchema::defer_subclause(TNodes& in) {
    TNodes clause(in.match(DEFER_SUBCLAUSE_DEF).get());
    const bool negated = clause.LA() == T_NOT;
    if (negated) clause.any();
    clause.match(T_DEFERRABLE);
    bool deferred = false;
    if (clause.LA() == T_INITIALLY) {
        clause.any();
        if (clause.LA() == T_DEFERRED) {
            clause.any();
            deferred = true;
        } else {
            clause.match(T_IMMEDIATE);
        }
    }
    clause.end();
    // True only for DEFERRABLE INITIALLY DEFERRED. DEFERRABLE alone, INITIALLY IMMEDIATE and every
    // form with NOT give false.
    return deferred && !negated;
}

void TSchema::refargs(TNodes& in, TForeignKeyDef* fk) {
    // The clauses may come in any order and may repeat; for a repeated ON DELETE or ON UPDATE the
    // last action stays.
    while (in.LA() == T_MATCH || in.LA() == T_ON) {
        if (in.any()->getType() == T_MATCH) {
            // The name after MATCH is checked and dropped, as the model has no place for it.
            nm(in);
            continue;
        }
        switch (in.LA()) {
        case T_DELETE:
            in.any();
            fk->SetOnDelete(refact(in));
            break;
        case T_UPDATE:
            in.any();
            fk->SetOnUpdate(refact(in));
            break;
        case T_INSERT:
            // The engine accepts ON INSERT and ignores it; so does the model.
            in.any();
            // The action still has to be read, or the loop would stop at it.
            refact(in);
            break;
        default:
            in.fail("DELETE or UPDATE");
        }
    }
}

TRefact TSchema::refact(TNodes& in) {
    switch (in.LA()) {
    case T_SET:
        in.any();
        if (in.LA() == T_NULL) {
            in.any();
            return rfNull;
        }
        in.match(T_DEFAULT);
        return rfDefault;
    case T_CASCADE:
        in.any();
        return rfCascade;
    case T_RESTRICT:
        in.any();
        return rfRestrict;
    default:
        in.match(T_NO);
        in.match(T_ACTION);
        // Also the default in TForeignKeyDef, so a written NO ACTION cannot be told from no
        // clause.
        return rfNoaction;
    }
}

// For lists of bare names; keylist is the counterpart for keys with collation, order or
// expression. The names are dequoted here because the setters that take the list store it
// unchanged.
TStringListRef TSchema::idxlist(TNodes& in) {
    TNodes list(in.match(IDXLIST_DEF).get());
    auto names = std::make_shared<QStringList>();
    do
        names->append(DequoteIdentifier(text(nm(list).get())));
    while (!list.atEnd());
    return names;
}

// ---- public CREATE rules -------------------------------------------------------------

template <class Model>
std::shared_ptr<Model> TSchema::walkTop(const Ref<ITree>& tree,
                                        std::shared_ptr<Model> (TSchema::*rule)(TNodes&)) {
    return guarded([&] {
        auto in = TNodes::Top(tree);
        auto model = (this->*rule)(in);
        // Nodes left over after the rule raise an error, and the model already built is then given
        // up for a null result.
        in.end();
        return model;
    });
}

// Like the four rules below it, builds the model without setting a statement kind; that happens
// when the statement is reached through create_stmt.
std::shared_ptr<TTableDef> TSchema::create_table_stmt(const Ref<ITree>& tree) {
    return walkTop(tree, &TSchema::walk_create_table);
}

std::shared_ptr<TIndexDef> TSchema::create_index_stmt(const Ref<ITree>& tree) {
    return walkTop(tree, &TSchema::walk_create_index);
}

std::shared_ptr<TViewDef> TSchema::create_view_stmt(const Ref<ITree>& tree) {
    return walkTop(tree, &TSchema::walk_create_view);
}

std::shared_ptr<TTriggerDef> TSchema::create_trigger_stmt(const Ref<ITree>& tree) {
    return walkTop(tree, &TSchema::walk_create_trigger);
}

std::shared_ptr<TVirtualDef> TSchema::create_virtual_table_stmt(const Ref<ITree>& tree) {
    return walkTop(tree, &TSchema::walk_create_virtual);
}

} // namespace sqlparse
