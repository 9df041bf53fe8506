// The SQL formatter walker: writes the parse tree of a script or of a
// trigger body again as text through the output operations of TFormatParser.
// Keywords and names are re-cased by the settings, each clause starts its
// own line, nested parts are indented, lists break after commas, and the
// comments of the source are carried over.
//
// The walker writes the tree's tokens in tree order and adds what the tree
// leaves out: the parentheses of lists and sub-queries, the dots of qualified
// names, the semicolons after statements, BEGIN and END of a trigger body.
// A node that does not fit the rule that meets it counts as an error; the
// walk goes on with the next statement, and FormatSql then leaves the text
// as it was.
#pragma once

#include "parser/formatparser.h"

#include <functional>

namespace sqlparse {

class TFormat : public TFormatParser {
public:
    using TFormatParser::TFormatParser;

    // After a word, blanks, semicolons, parentheses and commas are skipped
    // while comments are looked for; line and block comments are written.
    bool IgnoredToken(int type) const override;
    bool CommentToken(int type) const override;
    bool EndsStatement(int type) const override;

    // The start rules over the tree of the node stream: a script (the
    // statements, each ended by ";" and a line break) or a trigger body.
    void sql_script();
    void trigger_action();

    int ErrorCount() const { return FErrors; }

private:
    using Node = Ref<recognizer::ITree>;
    class Cursor;

    void Walk(const std::function<void()>& rule);
    // Whether the text has a comma right before the node's first token.
    bool CommaBefore(const Node& node);

    void sql_stmt(const Node& stmt);
    void sub_sql_stmt(Cursor& c);
    void select_stmt(const Node& node);
    void oneselect(Cursor& c);
    void selcollist(Cursor& c);
    void from(const Node& node);
    void seltablist(Cursor& c);
    void seltabitem(Cursor& c);
    void joinop(Cursor& c);
    void sub_select_as(Cursor& c);
    void orderby_opt(Cursor& c);
    void limit_opt(const Node& node);
    void with_stmt(Cursor& c);
    void values_stmt(Cursor& c);
    void exprlist(Cursor& c);
    void delete_stmt(const Node& node);
    void insert_stmt(Cursor& c);
    void update_stmt(const Node& node);
    void where_opt(const Node& node);
    void inscollist_opt(const Node& node);
    void itemlist(const Node& node);
    void insert_cmd(Cursor& c);
    void orconf(Cursor& c);
    void indexed_opt(Cursor& c);
    void setlist(const Node& node);
    void pragma_stmt(const Node& node);
    void nmnum(Cursor& c);
    void attach_stmt(const Node& node);
    void alter_stmt(const Node& node);
    void drop_stmt(const Node& node);
    void sql_transaction_stmt(const Node& node);
    void trans_opt(Cursor& c);
    void create_stmt(const Node& node);
    void create_table_stmt(Cursor& c);
    void column_list(const Node& node);
    void tcons_list(const Node& node);
    void column(const Node& node);
    void column_constraint(Cursor& c);
    void tcons(Cursor& c);
    void check_clause(Cursor& c);
    void typetoken(Cursor& c);
    void signed_num(Cursor& c);
    void eidlist_opt(const Node& node);
    void idxlist(const Node& node);
    void keylist(const Node& node);
    void key_item(Cursor& c);
    void refargs(Cursor& c);
    void defer_subclause(const Node& node);
    void default_value(Cursor& c);
    void term(const Node& node);
    void conflict_clause(Cursor& c);
    void create_trigger_stmt(Cursor& c);
    void trigger_action(const Node& node);
    void trigger_cmd(Cursor& c);
    void create_virtual_table_stmt(Cursor& c);
    void create_index_stmt(Cursor& c);
    void create_view_stmt(Cursor& c);
    void dbname(const Node& node);
    void collist(const Node& node);
    void expr_opt(const Node& node);
    void compound_expression(const Node& node);
    void sub_expression(Cursor& c);
    void post_fix(Cursor& c);
    void binary_op(const Node& node);
    void dfunction(const Node& node);
    void cast_function(const Node& node);
    void case_function(Cursor& c);
    void sub_select(Cursor& c);
    void collate(Cursor& c);

    int FErrors = 0;
};

// Formats sql (a script, or a trigger body for ftTriggerAction) with the
// settings. False, with sql unchanged, when the text does not parse cleanly or
// the walker could not follow its tree.
bool FormatSql(const TFormatterSettings& settings, std::u16string& sql);

} // namespace sqlparse
