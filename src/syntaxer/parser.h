// SqlParser: Syntaxer's recursive-descent parser for SQLite SQL, on the
// LLkParser of the ANTLR 2.7 runtime. Every grammar rule is a member
// function; rule bodies live in the parser_*.cpp files, one per part of the
// language. The parser keeps the syntax-check state (errors, alias scopes,
// caret context) in members that the drivers read after the entry rule.
//
// Decisions test the next one to three tokens against the fixed sets of
// tokensets.h. The few decisions that need a syntactic predicate try the
// rule while "guessing" (no actions run) and remember the outcome per start
// token, so nested predicates cost linear time. Nothing reads a syntax tree
// of a statement, so the rules do not build one.
#pragma once

#include "syntaxer/records.h"
#include "syntaxer/rewriteengine.h"
#include "syntaxer/syntaxer.h"
#include "syntaxer/tokensets.h"

#include <antlr/LLkParser.hpp>
#include <antlr/NoViableAltException.hpp>
#include <antlr/RecognitionException.hpp>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace syntaxer {

// Raised when statements, expressions or FROM lists nest deeper than
// SqlParser::kMaxDepth; the statement handler records it like any syntax error.
class NestingTooDeepException : public antlr::RecognitionException {
public:
    NestingTooDeepException(const std::string& fileName, int line, int column)
        : antlr::RecognitionException("nesting too deep", fileName, line, column) {}
};

// A construct that the grammar reads but the engine refuses as it reads it
// (an unknown join type, a table option other than ROWID, ...): reported at
// the token like a syntax error, with the engine's reason as the message.
class RefusedConstructException : public antlr::NoViableAltException {
public:
    RefusedConstructException(antlr::RefToken token, const std::string& fileName, std::string message)
        : antlr::NoViableAltException(std::move(token), fileName), message_(std::move(message)) {}
    ~RefusedConstructException() noexcept override = default;
    std::string getMessage() const override { return message_; }

private:
    std::string message_;
};

class SqlParser : public antlr::LLkParser {
public:
    static constexpr int kMaxDepth = 1000;

    explicit SqlParser(RewriteEngine& stream);

    // antlr::Parser
    const char* getTokenName(int num) const override;
    const char* const* getTokenNames() const override;
    int getNumTokens() const override;
    antlr::RefAST getAST() override { return antlr::RefAST(); }

    // --- State the drivers set and read -------------------------------------
    RewriteEngine* rewriteStream;
    std::int32_t statementKind = SYNTAXER_KIND_NONE;
    std::int32_t caretContext = SYNTAXER_CARET_NONE;
    std::int32_t pendingContext = SYNTAXER_CARET_NONE;
    std::vector<AliasPair> currentAliases;
    std::vector<AliasScopeEntry> aliasScopes;
    std::vector<ParenthesisEntry> parentheses;
    std::vector<SyntaxErrorEntry> syntaxErrors;
    std::vector<std::string> expectedKeywords;
    std::int32_t caretLine = 0;
    std::int32_t caretColumn = 0;
    // Set by the syntax check only: a token that cannot begin a statement, or a
    // token after a complete statement, is recorded as an error at its place
    // and checking goes on after the next ";", instead of ending the script.
    bool recordScriptErrors = false;

    // --- Entry rules ----------------------------------------------------------
    std::string sql_script();
    std::string script_split();
    void trigger_body_stmt();
    ParsedTable create_table_stmt();
    ParsedIndex create_index_stmt();
    ParsedView create_view_stmt();
    ParsedVirtualTable create_virtual_table_stmt();
    ParsedTrigger create_trigger_stmt();
    ParsedAlterTable alter_table_stmt();
    std::string drop_stmt();
    std::string create_table_stmt_ifnot();
    std::string create_view_stmt_ifnot();
    std::string create_trigger_stmt_ifnot();
    std::string create_index_stmt_ifnot();

    // Records an error for a token after a trigger body that parsed completely
    // (syntax check of a trigger action).
    void checkEndOfInput();

    // The caret test: the token lies on the caret line and the caret stands
    // from its first character up to just after its last.
    bool tokenAtCaret(const antlr::RefToken& token) const;

    // Leading white space removed: space, tab, LF, VT, FF, CR.
    static std::string trimLeft(std::string_view text);
    // One pair of enclosing single quotes, double quotes or brackets removed,
    // after trimming white space at both ends.
    static void unquoteName(std::string& name);

private:
    friend class DepthGuard;
    friend class KindSuppressor;
    friend class StoredQuery;

    // --- Frame helpers --------------------------------------------------------
    bool guessing() const { return inputState->guessing != 0; }
    [[noreturn]] void noViableAlt();
    [[noreturn]] void refuse(const antlr::RefToken& at, const std::string& message);
    void require(const TokenSet& follow) {
        if (!follow.contains(LA(1))) noViableAlt();
    }
    static std::size_t tokenIndex(const antlr::RefToken& token);
    // Source text of the token list entries [from, to), leading white space removed.
    std::string sourceText(std::size_t from, std::size_t to) const;
    void setStatementKind(std::int32_t kind);
    // A syntactic predicate: runs the trial with actions off, rewinds, and
    // remembers the outcome for this start token.
    template <class Trial> bool predicate(int id, Trial&& trial);
    enum class ErrorKind { NoViableAlt, MismatchedToken, Other };
    void handleStatementError(const antlr::RecognitionException& e, ErrorKind kind,
                              const std::string& tokenText, const antlr::MismatchedTokenException* mismatch);
    template <class Body> void withStatementHandler(Body&& body);
    void recordScriptError();
    // After a statement of a script, before the token with list index next:
    // lets go of what the finished statement kept.
    void statementDone(std::size_t next);
    static constexpr std::size_t kMemoKept = 1024;

    // --- Names and identifiers -----------------------------------------------
    void fallback();
    // Whether the k-th token ahead is a name in double quotes or backquotes:
    // a T_STRING like a text in single quotes, but an identifier to the
    // engine, which may also name a function.
    bool quotedIdentifierAt(int k);
    std::string id();
    std::string nm();
    void ids();
    std::string schema_prefix();
    std::string tableview_name();
    void column_name_list(std::vector<std::string>* names);
    void paren_name_list();
    void like_kw();
    void ctime_kw();
    void join_kw();

    // --- Script and statements -----------------------------------------------
    void sql_stmt();
    void explain();
    void sql_data_stmt();
    void sql_schema_stmt();
    void create_stmt();
    void non_semi_tokens();
    void sql_transaction_stmt();
    void savepoint_name();
    void trans_opt();
    void pragma_stmt();
    void pragma_value();
    void nmnum();
    void attach_stmt();
    void key_opt();
    void vacuum_stmt();
    void reindex_or_analyze_stmt();

    // --- Expressions -----------------------------------------------------------
    void expr();
    void operand_chain(int waiting);
    void operator_tail(int t, int level);
    void like_tail();
    void between_tail();
    void in_tail();
    void prefixed_operand();
    void operand();
    void dotted_name();
    void numbered_parameter_check();
    void name_operand();
    void raise_function();
    void dfunction();
    void exprlist();
    void cast_function();
    void typetoken();
    void type_name();
    void case_function();
    std::string collate();
    void raisetype();
    std::string term();
    std::string number();
    std::string plus_num();
    std::string minus_num();
    std::string signed_num();
    void distinct();
    std::string sign();

    // --- SELECT ----------------------------------------------------------------
    // Returns the source text of the query when wantText is set (and not guessing).
    std::string select_stmt(bool wantText = false);
    // Returns 1 when the simple select has ORDER BY, 2 when it has LIMIT only, else 0.
    int oneselect();
    void multiselect_op();
    void selcollist();
    void result_column();
    void as_alias();
    std::string table_alias();
    void from_clause();
    void on_clause();
    void seltablist();
    void seltablist_item(bool first);
    void subquery_or_join();
    void joinop();
    void checkJoinType(const antlr::RefToken (&words)[3]);
    void using_clause();
    void idlist();
    void where_clause();
    void groupby_clause();
    void having_clause();
    void orderby_clause();
    void sortlist();
    void sortitem();
    void limit_clause();
    void values_clause();
    void values_row(bool mayBeEmpty);
    void with_clause();
    void cte();
    void indexed_clause();
    std::int32_t sortorder();

    // --- INSERT, UPDATE, DELETE ------------------------------------------------
    void insert_stmt();
    std::int32_t insert_cmd();
    void orconf();
    void or_resolvetype();
    void inscollist();
    void update_stmt();
    void setlist();
    void delete_stmt();
    void order_and_limit(const char* statement);
    void qualified_table_name();
    void trigger_cmd();

    // --- Constraints and CREATE TABLE ------------------------------------------
    void column_constraint(ParsedColumn& column);
    std::string default_value();
    std::int32_t conflict_clause();
    std::int32_t resolvetype();
    void refargs();
    void refarg();
    void refact();
    // A table's FOREIGN KEY may be followed by the next table constraint
    // without a comma.
    void deferrable_clause(bool tableConstraint = false);
    void initially_clause();
    void alter_column_constraints();
    void table_column_stmt(ParsedTable& table);
    void column_def(ParsedTable& table);
    void column_type(ParsedColumn& column);
    void tcons(ParsedTable& table);
    static bool isTableConstraintStart(int t);
    void key_list(std::vector<std::string>* names);
    std::string key_item(std::string* collation, bool* bare);
    void table_options();
    void table_select_stmt();
    void temp();
    void ifnotexists();
    void ifexists();

    // --- CREATE INDEX, VIEW, VIRTUAL TABLE, TRIGGER; ALTER and DROP -------------
    void indexed_column(ParsedIndex& index);
    void trigger_time(ParsedTrigger& trigger);
    void trigger_event(ParsedTrigger& trigger);
    void update_columns(ParsedTrigger& trigger);
    void for_each_row(ParsedTrigger& trigger);
    std::string trigger_action();
    void trigger_cmd_list();
    void alter_column_def();
    std::string drop_name();

    // --- IF NOT EXISTS rewriting ----------------------------------------------
    std::string rewrittenText() const;

    // The last COLLATE that an expression took: its token, the token after
    // its name (indices in the token list) and the name as written.
    struct LastCollate {
        std::size_t begin = 0, end = 0;
        std::string name;
    } lastCollate_;
    // The count of result columns (or values of a VALUES row) of the query
    // that ended last.
    int selectWidth_ = 0;
    // The last parenthesised list of values or query an expression took: its
    // "(", the token after its ")" and its count of values (a single value in
    // parentheses takes the count of a list or query it holds).
    struct LastRow {
        std::size_t begin = 0, end = 0;
        int size = 0;
    } lastRow_;
    // The last operand that was a name alone: its first token (or the first
    // "(" of parentheses around it only), the token after it, and its text.
    struct LastName {
        std::size_t outer = 0, end = 0;
        std::string text;
    } lastName_;
    // The names of the columns of the table being created as the engine
    // reads them (unquoted), for the keys of its constraints.
    std::vector<std::string> columnNames_;

    const TokenSets& sets_;
    int depth_ = 0;
    int kindSuppressed_ = 0;
    int storedQuery_ = 0;
    std::unordered_map<std::uint64_t, bool> predicateMemo_;
};

// Counts the nesting of the rules that recurse (expressions, queries, FROM
// lists) and turns a nesting deeper than kMaxDepth into a syntax error.
class DepthGuard {
public:
    explicit DepthGuard(SqlParser& parser);
    ~DepthGuard() { --parser_.depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    SqlParser& parser_;
};

// While alive, statements nested in a trigger action or an index's WHERE
// clause do not change the statement kind of the statement around them.
class KindSuppressor {
public:
    explicit KindSuppressor(SqlParser& parser) : parser_(parser) { ++parser_.kindSuppressed_; }
    ~KindSuppressor() { --parser_.kindSuppressed_; }
    KindSuppressor(const KindSuppressor&) = delete;
    KindSuppressor& operator=(const KindSuppressor&) = delete;

private:
    SqlParser& parser_;
};

// While alive, the queries read are stored, not built: those of a view and of
// a trigger's action. The engine checks the order of a compound's clauses
// only when it builds a query.
class StoredQuery {
public:
    explicit StoredQuery(SqlParser& parser) : parser_(parser) { ++parser_.storedQuery_; }
    ~StoredQuery() { --parser_.storedQuery_; }
    StoredQuery(const StoredQuery&) = delete;
    StoredQuery& operator=(const StoredQuery&) = delete;

private:
    SqlParser& parser_;
};

} // namespace syntaxer
