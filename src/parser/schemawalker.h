// The schema walker: reads the syntax tree that TSqliteParser builds and
// derives from it the statement texts of a script (sql_script), the kind of
// one statement (sql_stmt) or the schema model object of one CREATE statement
// (create_table_stmt and its siblings). It never changes the tree and writes
// no SQL.
//
// The walker matches the tree strictly: a node where the tree's shape does not
// allow it is a walk error. The rule that was called counts it, gives up and
// returns what it has; callers check ErrorCount() and take no result from a
// walk that counted an error. The trees of statements that the parser
// accepted always match.
#pragma once

#include "parser/runtime/streams.h"
#include "parser/runtime/tree.h"
#include "parser/vocabulary.h"
// After the runtime's headers: QtCore's keyword macros (emit) would change them.
#include "parser/schema/sqliteclasses.h"

#include <memory>
#include <stdexcept>

namespace sqlparse {

// A tree node at a place where the tree's shape does not allow it.
class ESchemaWalkError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TSchema {
public:
    // The texts of the nodes are cut out of this token stream, which must be
    // the one the parser read.
    explicit TSchema(recognizer::Ref<recognizer::ITokenStream> tokens);

    // The statement texts of a script tree (the result of the parser's
    // sql_script): one entry per statement, as written, without the
    // separating semicolons and the blanks and comments around it.
    schema::TStringListRef sql_script(const recognizer::Ref<recognizer::ITree>& tree);
    // The kind of the statement of a tree of the parser's sql_stmt, also
    // left in SqliteSqlType().
    schema::TSQliteSqlType sql_stmt(const recognizer::Ref<recognizer::ITree>& tree);

    // The model of one CREATE statement, from the tree of the parser's rule of
    // the same name; none after a walk error or for CREATE TABLE ... AS.
    std::shared_ptr<schema::TTableDef> create_table_stmt(const recognizer::Ref<recognizer::ITree>& tree);
    std::shared_ptr<schema::TIndexDef> create_index_stmt(const recognizer::Ref<recognizer::ITree>& tree);
    std::shared_ptr<schema::TViewDef> create_view_stmt(const recognizer::Ref<recognizer::ITree>& tree);
    std::shared_ptr<schema::TTriggerDef> create_trigger_stmt(const recognizer::Ref<recognizer::ITree>& tree);
    std::shared_ptr<schema::TVirtualDef>
    create_virtual_table_stmt(const recognizer::Ref<recognizer::ITree>& tree);

    // The first statement kind that a rule recorded; sstUnknown before.
    schema::TSQliteSqlType SqliteSqlType() const { return fSqliteSqlType; }
    int ErrorCount() const { return fErrors; }
    const QString& LastError() const { return fLastError; }

private:
    class TNodes;
    struct TTableScope;
    struct TTypeToken {
        QString name;
        int size = -1;
        int precision = -1;
    };

    template <class F> auto guarded(F&& walk) -> decltype(walk());
    // One CREATE rule over the top-level nodes of a parser rule's tree.
    template <class Model>
    std::shared_ptr<Model> walkTop(const recognizer::Ref<recognizer::ITree>& tree,
                                   std::shared_ptr<Model> (TSchema::*rule)(TNodes&));

    QString text(const recognizer::ITree* node) const;
    QString text(int start, int stop) const;
    void SetSqliteSqlType(schema::TSQliteSqlType kind);

    void walk_sql_stmt(TNodes& in);
    void sub_sql_stmt(TNodes& in);
    void sql_data_stmt(TNodes& in);
    void sql_schema_stmt(TNodes& in);
    void create_stmt(TNodes& in);
    void pragma_stmt(TNodes& in);
    void drop_stmt(TNodes& in);
    void alter_stmt(TNodes& in);

    QString dbname(TNodes& in);
    recognizer::Ref<recognizer::ITree> nm(TNodes& in);
    void ifnotexists(TNodes& in);
    bool temp(TNodes& in);
    std::shared_ptr<schema::TColumnNameDef> column_name(TNodes& in);
    // One key: a name with its collation, or an expression; then its sort order.
    std::shared_ptr<schema::TColumnNameDef> key_item(TNodes& in);
    // The keys of PRIMARY KEY or UNIQUE into the constraint's ColList and Keys.
    void keylist(TNodes& in, schema::TConstraintDef& c);
    QString collate(TNodes& in);
    schema::TSortOrder sortorder(TNodes& in);
    schema::TConflictAlgorithm conflict_clause(TNodes& in);
    schema::TDatabaseEvent database_event(TNodes& in, QStringList& columns);

    std::shared_ptr<schema::TTableDef> walk_create_table(TNodes& in);
    std::shared_ptr<schema::TIndexDef> walk_create_index(TNodes& in);
    std::shared_ptr<schema::TViewDef> walk_create_view(TNodes& in);
    std::shared_ptr<schema::TTriggerDef> walk_create_trigger(TNodes& in);
    std::shared_ptr<schema::TVirtualDef> walk_create_virtual(TNodes& in);

    std::shared_ptr<schema::TColumnDef> column(TNodes& in, TTableScope* table);
    TTypeToken typetoken(TNodes& in);
    int signed_num(TNodes& in, bool& fits, int& stop);
    std::shared_ptr<schema::TColumnConstraint> column_constraint(TNodes& in,
                                                                 std::shared_ptr<schema::TForeignKeyDef>& fk);
    std::shared_ptr<schema::TConstraintDef> tcons(TNodes& in, TTableScope& table);
    bool defer_subclause(TNodes& in);
    void refargs(TNodes& in, schema::TForeignKeyDef* fk);
    schema::TRefact refact(TNodes& in);
    schema::TStringListRef idxlist(TNodes& in);

    recognizer::Ref<recognizer::ITokenStream> fTokens;
    schema::TSQliteSqlType fSqliteSqlType = schema::sstUnknown;
    int fErrors = 0;
    QString fLastError;
};

} // namespace sqlparse
