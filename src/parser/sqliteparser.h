// TSqliteParser: the SQL parser of grammar "Sqlite.g". It reads the on-channel
// tokens of TSqliteLexer through a token stream, decides its alternatives with
// inline lookahead tests, prediction automata and syntactic predicates, and
// builds flat syntax trees of TAntlrCommonTree nodes for the tree walkers.
//
// The rules are written by hand, one translation unit per group of rules
// (sqliteparser_names.cpp, sqliteparser_expr.cpp, ...); each rule follows one
// shape: its result holds the first token, the last token and the tree; trees
// are built only while not backtracking; a recognition error travels to the
// caller as an exception or, while backtracking, sets the failed flag.
//
// Besides the tree a parse leaves: syntax hints (ProcessError), the completion
// state at the caret (OkInputState, NgInputState) and the table aliases of
// every SELECT core (QueryAliasList).
//
// Rules nest at most kMaxNesting deep; deeper input is an ordinary syntax
// error "nesting too deep", so that no input overflows the stack and tree
// walkers only ever meet trees of bounded depth.
#pragma once

#include "parser/follow.h"
#include "parser/runtime/dfa.h"
#include "parser/runtime/parser.h"
#include "parser/runtime/rulereturn.h"
#include "parser/runtime/treeadaptor.h"
#include "parser/vocabulary.h"
// After the runtime's headers: QtCore's keyword macros (emit) would change them.
#include "parser/schema/sqliteclasses.h"

#include <array>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

namespace sqlparse {

using recognizer::Ref;

// Raised where rules nest deeper than the parser allows.
class ENestingTooDeepException : public recognizer::ERecognitionException {
public:
    explicit ENestingTooDeepException(Ref<recognizer::IIntStream> input)
        : ERecognitionException(std::move(input)) {}
    RECOGNIZER_EXCEPTION_CLONE(ENestingTooDeepException)
};

class TSqliteParser;

// One element of an expression's operator structure, in text order: a prefix
// or postfix operator, an operand or a binary operator, with its strength and
// the buffer index of its token.
struct TExprEvent {
    enum class Kind : std::int8_t { PrefixNot, Prefix, Operand, Postfix, Binary, And, Between, Like, Escape };
    Kind kind;
    std::int8_t level;
    int token;
};

// The prediction automata of the parser. Each is created on first use and kept
// for the parser's life; their predictions are coded from the decisions they
// stand for.
class TSqliteDFA : public recognizer::TAntlrDFA {
public:
    TSqliteDFA(TSqliteParser* parser, int decision);

protected:
    // No viable alternative in the given state: sets failed and gives 0 while
    // backtracking, else raises.
    int noViable(int stateNumber, recognizer::IIntStream* input);
    // The same, naming the k-th token ahead (k >= 1); the input stays where it is.
    int noViableAhead(int stateNumber, recognizer::IIntStream* input, int k);
    // The same, naming the token at the buffer index. Out of line, as the
    // others: the exception and the description take no room in the frame of
    // a prediction, which every nesting level of an expression holds.
    [[gnu::noinline]] int noViableAt(int stateNumber, recognizer::IIntStream* input, int index);
    TSqliteParser* parser;
};

// Decision 22 of dbname: a schema-qualified name (1) or a plain one (2).
class TAntlrDFA22 : public TSqliteDFA {
public:
    explicit TAntlrDFA22(TSqliteParser* parser) : TSqliteDFA(parser, 22) {}
    int predict(recognizer::IIntStream* input) override;
    std::u16string getDescription() const override;
};

// Decision 67 of sub_expression: which of the ten operand forms follows.
inline constexpr int kJoinKeywordOperandAlt = 10; // a join keyword as a column name
class TAntlrDFA67 : public TSqliteDFA {
public:
    explicit TAntlrDFA67(TSqliteParser* parser) : TSqliteDFA(parser, 67) {}
    int predict(recognizer::IIntStream* input) override;
    std::u16string getDescription() const override;
};

// Decision 79 of binary_op: which of the twenty-two operators follows.
inline constexpr int kIsOperatorAlt = 22; // IS or IS NOT
class TAntlrDFA79 : public TSqliteDFA {
public:
    explicit TAntlrDFA79(TSqliteParser* parser) : TSqliteDFA(parser, 79) {}
    int predict(recognizer::IIntStream* input) override;
    std::u16string getDescription() const override;
};

// Decision 49 of column_constraint: which kind of column constraint follows.
// Its tables come from src/parser/dfa/parser_dfa49.txt; the two states that
// test a deferral clause run the predicate over defer_subclause.
class TAntlrDFA49 : public recognizer::TAntlrDFA {
public:
    explicit TAntlrDFA49(TSqliteParser* parser);
    std::u16string getDescription() const override;
    int specialStateTransition(int s, recognizer::IIntStream* input) override;

private:
    TSqliteParser* parser;
};

// Decision 112 of alter_stmt: COLUMN as the keyword (1) or as the name of the
// added column (2).
class TAntlrDFA112 : public TSqliteDFA {
public:
    explicit TAntlrDFA112(TSqliteParser* parser) : TSqliteDFA(parser, 112) {}
    int predict(recognizer::IIntStream* input) override;
    std::u16string getDescription() const override;
};

// Decision 154 of sclp: a table's star (1), the star (2) or an expression (3).
class TAntlrDFA154 : public TSqliteDFA {
public:
    explicit TAntlrDFA154(TSqliteParser* parser) : TSqliteDFA(parser, 154) {}
    int predict(recognizer::IIntStream* input) override;
    std::u16string getDescription() const override;
};

// Decision 168 of joinop: the comma (1), a join with two, one or no words
// after the join keyword (2 to 4) or a plain JOIN (5).
class TAntlrDFA168 : public TSqliteDFA {
public:
    explicit TAntlrDFA168(TSqliteParser* parser) : TSqliteDFA(parser, 168) {}
    int predict(recognizer::IIntStream* input) override;
    std::u16string getDescription() const override;
};

// What the name states of decision 67 save while their predicate runs: the
// token after the name and its index. Nested predictions of the same kind of
// operand overwrite the entry of their state; the tests after a failed
// predicate read the overwritten values.
struct TDfa67Slot {
    int la = 0;
    int index = 0;
};
inline constexpr int kDfa67Slots = 55; // the 53 name states, CAST LP and RAISE LP

// The working root of a rule: what the rule's elements add, as one flat list.
// No node is made for the list until a second element needs one: a rule with
// a single element passes that element on as it is, the way a nil root with
// one child collapses into it at the rule's end. While backtracking nothing is
// kept. Rules change it only through these members and the parser's helpers.
class TRuleRoot {
public:
    TRuleRoot() = default; // keeps nothing (backtracking)
    // common: the adaptor is a plain TAntlrCommonTreeAdaptor, so every node
    // is a TAntlrCommonTree.
    TRuleRoot(recognizer::ITreeAdaptor* adaptor, bool common) : adaptor_(adaptor), common_(common) {}
    TRuleRoot(const TRuleRoot&) = delete;
    TRuleRoot& operator=(const TRuleRoot&) = delete;

    // Whether trees are being built.
    explicit operator bool() const { return adaptor_ != nullptr; }
    // Adds a tree: a nil-rooted one contributes its children in order.
    void add(const Ref<recognizer::ITree>& child);
    // The same for a tree that is handed over.
    [[gnu::always_inline]] void add(Ref<recognizer::ITree>&& child) {
        if (adaptor_ && child && !node_ && (holdsToken(*child) || !child->isNil())) {
            node_ = std::move(child);
            single_ = true;
            return;
        }
        add(static_cast<const Ref<recognizer::ITree>&>(child));
    }
    // Adds a sub-rule's tree, taken from where the rule left it. Not inline:
    // the rules call it at every sub-rule, and its temporaries would
    // otherwise take room in the frames of the recursive rules.
    [[gnu::noinline]] void take(Ref<recognizer::ITree>& child);
    // What was collected, to be put into another tree (addChild, becomeRoot):
    // the single element, the nil-rooted list, the real root, or none.
    const Ref<recognizer::ITree>& flat() const { return node_; }
    // Makes a node the root; later elements become its children.
    TRuleRoot& operator=(Ref<recognizer::ITree> root) {
        node_ = std::move(root);
        single_ = false;
        return *this;
    }
    // The rule's tree: a nil root with one child gives that child, one
    // without children none. A single element is handed over: the root is
    // empty afterwards.
    Ref<recognizer::ITree> result();

private:
    // A common node with a token is not nil (an error node has none and is not nil either).
    bool holdsToken(const recognizer::ITree& node) const {
        return common_ && !static_cast<const recognizer::TAntlrCommonTree&>(node).TAntlrCommonTree::isNil();
    }
    recognizer::ITreeAdaptor* adaptor_ = nullptr;
    Ref<recognizer::ITree> node_;
    bool common_ = false;
    bool single_ = false; // node_ is the only element, not yet under a list
};

class TSqliteParser : public recognizer::TAntlrParser {
public:
    static constexpr int kMaxNesting = 1000;

    // The result of every rule: first token, last token and tree. It is a
    // value in the caller's frame; its tokens are the token stream's own and
    // stay valid while the stream does.
    class TRuleReturn {
    public:
        const recognizer::IToken* GetStart() const { return start_; }
        void SetStart(const recognizer::IToken* start) { start_ = start; }
        const recognizer::IToken* GetStop() const { return stop_; }
        void SetStop(const recognizer::IToken* stop) { stop_ = stop; }
        const Ref<recognizer::ITree>& getTree() const { return tree_; }
        void setTree(Ref<recognizer::ITree> tree) { tree_ = std::move(tree); }
        // Hands the tree over to a caller that is its only user from now on.
        Ref<recognizer::ITree> takeTree() { return std::move(tree_); }
        // The tree where the rule left it, for a caller that takes it.
        Ref<recognizer::ITree>& treeSlot() { return tree_; }

    private:
        const recognizer::IToken* start_ = nullptr;
        const recognizer::IToken* stop_ = nullptr;
        Ref<recognizer::ITree> tree_;
    };
    class dbname_return : public TRuleReturn {
    public:
        bool getat() const { return Fat; }
        void setat(bool value) { Fat = value; }

    private:
        bool Fat = false;
    };
    class table_as_return : public TRuleReturn {
    public:
        const std::u16string& getalias() const { return Falias; }
        void setalias(std::u16string value) { Falias = std::move(value); }

    private:
        std::u16string Falias;
    };
    using RuleResult = TRuleReturn;

    // CreateWithStream: the state may be null, then the parser makes its own.
    explicit TSqliteParser(Ref<recognizer::ITokenStream> input,
                           recognizer::TRecognizerSharedState* state = nullptr);
    ~TSqliteParser() override;

    const recognizer::TokenNames* GetTokenNames() const override { return &TokenNames(); }
    std::u16string getGrammarFileName() const override { return u"Sqlite.g"; }
    std::u16string GetErrorMessage(const recognizer::ERecognitionException& e,
                                   const recognizer::TokenNames* tokenNames) override;

    const Ref<recognizer::ITreeAdaptor>& getTreeAdaptor();
    void setTreeAdaptor(Ref<recognizer::ITreeAdaptor> adaptor);

    // Records a recognition error as a syntax error (and a hint when its token has text).
    void ProcessError(const recognizer::ERecognitionException& re);
    // The hint of ProcessError alone, without counting.
    void RecordHint(const recognizer::ERecognitionException& re);
    // Counts a mismatch that a token match repaired; inside a statement of a
    // script the first one is kept to become the statement's hint.
    void ReportError(const recognizer::ERecognitionException& e) override;
    // Whether the token lies at the caret (CurrentRow, CurrentCol).
    bool AtCurrPos(const recognizer::IToken* token) const;
    schema::TInputState GetInputState() const {
        return OkInputState != schema::isUnknown ? OkInputState : NgInputState;
    }

    // The automata, created on first use.
    TAntlrDFA22* GetDfa22();
    TAntlrDFA67* GetDfa67() { return dfa67 ? dfa67.get() : newDfa67(); }
    TAntlrDFA79* GetDfa79() { return dfa79 ? dfa79.get() : newDfa79(); }

    // Names, identifiers and keyword fallback
    RuleResult did();
    RuleResult fallback();
    RuleResult like_kw();
    RuleResult ctime_kw();
    RuleResult ids();
    RuleResult nm();
    RuleResult join_kw();
    RuleResult ifexists();
    RuleResult ifnotexists();
    RuleResult dbnm();
    dbname_return dbname();
    // Types, numbers and literals
    RuleResult type_name();
    RuleResult typetoken();
    RuleResult signed_num();
    RuleResult plus_num();
    RuleResult minus_num();
    RuleResult number();
    RuleResult nmnum();
    RuleResult term();
    RuleResult sign();
    // DISTINCT, operator fragments and CASE parts
    RuleResult distinct();
    RuleResult likeop();
    RuleResult between_op();
    RuleResult in_op();
    RuleResult case_exprlist();
    RuleResult case_else();
    // REFERENCES arguments
    RuleResult refargs();
    RuleResult refarg();
    RuleResult refact();
    // Small clause rules
    RuleResult collate();
    RuleResult sortorder();
    RuleResult raisetype();
    RuleResult where_opt();
    RuleResult groupby_opt();
    RuleResult having_opt();
    RuleResult orderby_opt();
    RuleResult sortlist();
    RuleResult sortitem();
    RuleResult limit_opt();
    RuleResult collist();
    RuleResult itemlist();
    RuleResult setlist();
    RuleResult setitem();
    // Expressions
    RuleResult expr_opt();
    RuleResult expr();
    RuleResult compound_expression();
    RuleResult sub_expression_opt();
    RuleResult sub_expression();
    RuleResult post_fix();
    RuleResult in_stmt();
    RuleResult dfunction();
    RuleResult cast_function();
    RuleResult case_function();
    RuleResult sub_select();
    RuleResult unary_op();
    RuleResult null_op();
    RuleResult binary_op();
    RuleResult exprlist();
    // Queries: SELECT and VALUES, compound operators, result columns, FROM
    // and its table sources, joins, common table expressions.
    RuleResult select_stmt();
    RuleResult oneselect();
    RuleResult selcollist();
    RuleResult sclp();
    RuleResult sub_select_as();
    RuleResult multiselect_op();
    RuleResult from();
    RuleResult seltablist();
    RuleResult seltabitem();
    RuleResult seltablist_paren();
    table_as_return table_as();
    RuleResult tableview_name();
    RuleResult indexed_opt();
    RuleResult joinop();
    RuleResult on_opt();
    RuleResult using_opt();
    RuleResult with_stmt();
    RuleResult wqlist();
    RuleResult wq_stmt();
    bool synpred12_Sqlite();
    bool knownJoinType(int count);
    TAntlrDFA154* GetDfa154();
    TAntlrDFA168* GetDfa168();
    // The table references of the simple SELECTs being parsed, innermost last.
    struct Toneselect_scope {
        schema::TObjectListRef<schema::TAliasTable> AliasList;
    };
    std::vector<Toneselect_scope> oneselect_stack;

    // Scripts and statements (sqliteparser_stmt.cpp)
    RuleResult sql_script();
    RuleResult sql_stmt();
    RuleResult explain();
    RuleResult sub_sql_stmt();
    RuleResult sql_data_stmt();
    RuleResult sql_schema_stmt();
    RuleResult pragma_stmt();
    RuleResult drop_stmt();
    RuleResult vacuum_stmt();
    RuleResult alter_stmt();
    RuleResult sql_transaction_stmt();
    RuleResult trans_opt();
    RuleResult transtype();
    RuleResult conflict_clause();
    RuleResult conflict_algorithm();
    RuleResult orconf();
    RuleResult resolvetype();
    RuleResult reindex_stmt();
    RuleResult analyze_stmt();
    RuleResult attach_stmt();
    RuleResult key_opt();
    // INSERT, UPDATE and DELETE (sqliteparser_dml.cpp)
    RuleResult insert_stmt();
    RuleResult values_stmt();
    RuleResult insert_cmd();
    RuleResult inscollist_opt();
    RuleResult update_stmt();
    RuleResult delete_stmt();
    RuleResult table_name();
    bool orderAndLimit(TRuleRoot& t, FollowId orderFollow, FollowId limitFollow);
    // CREATE statements (sqliteparser_create.cpp)
    RuleResult create_stmt();
    RuleResult create_virtual_table_stmt();
    RuleResult vtabarglist_opt();
    RuleResult vtabarglist();
    RuleResult create_table_stmt();
    RuleResult table_column_stmt();
    RuleResult table_options();
    RuleResult column_list();
    RuleResult tcons_list();
    RuleResult column_constraint();
    RuleResult default_value_opt();
    RuleResult default_value();
    RuleResult tcons();
    RuleResult column();
    RuleResult carglist();
    RuleResult carg();
    RuleResult defer_subclause();
    RuleResult init_deferred_pred_opt();
    RuleResult table_select_stmt();
    RuleResult create_view_stmt();
    RuleResult eidlist_opt();
    RuleResult idxlist();
    RuleResult keylist();
    // Whether the key ahead (an index column, a PRIMARY KEY or UNIQUE key) is
    // a name with an optional collation rather than an expression.
    bool keyIsName();
    RuleResult temp();
    RuleResult create_trigger_stmt();
    RuleResult trigger_event();
    RuleResult database_event();
    RuleResult for_stmt();
    RuleResult trigger_action();
    RuleResult trigger_cmd_list();
    RuleResult trigger_cmd();
    RuleResult create_index_stmt();
    RuleResult column_name();
    TAntlrDFA49* GetDfa49();
    TAntlrDFA112* GetDfa112();
    bool synpred4_Sqlite();
    bool synpred5_Sqlite();
    bool synpred6_Sqlite();
    // The lexer's errors of the text being parsed. The statement rules make
    // each one the error of the statement it lies in; the errors from
    // LexicalErrorsClaimed() on are left to the caller.
    void SetLexicalErrors(const std::vector<recognizer::TLexicalError>* errors) { lexicalErrors_ = errors; }
    std::size_t LexicalErrorsClaimed() const { return lexicalClaimed_; }
    // Records a character the lexer dropped as a syntax error with a hint.
    void ProcessLexicalError(const recognizer::TLexicalError& e);

    // Syntactic predicates: each tries its fragment from the current token
    // without any effect and tells whether it matched. Outcomes are kept per
    // start position for the rest of the parse, so nested calls cost linear time.
    bool synpred7_Sqlite();
    bool synpred8_Sqlite();
    bool synpred9_Sqlite();
    bool synpred10_Sqlite();

    // Read after a parse.
    std::vector<std::unique_ptr<schema::TSyntaxCheck>> HintList;
    std::vector<std::shared_ptr<schema::TQueryAlias>> QueryAliasList;
    schema::TInputState OkInputState = schema::isUnknown;
    schema::TInputState NgInputState = schema::isUnknown;
    // The caret, for completion states; 0 until a caller sets it.
    int CurrentRow = 0;
    int CurrentCol = 0;

    // The slots of decision 67's name states (see TDfa67Slot).
    TDfa67Slot& dfa67Slot(int slot);
    // Whether the k-th token ahead is a name in double quotes or backquotes:
    // the lexer makes it a STRINGLITERAL like a text in single quotes, but the
    // engine reads it as an identifier, so that it may also name a function.
    bool quotedIdentifierAt(int k);
    // Whether a rule passed the nesting limit while a predicate ran: a
    // prediction that fails afterwards reports that instead.
    bool nestingExceeded() const { return nestingExceeded_; }

protected:
    // Helpers that every rule uses.
    bool backtracking() const { return state->backtracking > 0; }
    bool failed() const { return state->failed; }
    // Starts a rule's result with LT(1) as its first token.
    template <class R = TRuleReturn> [[gnu::always_inline]] R begin();
    // The rule's working root: collecting while building, nothing while backtracking.
    TRuleRoot root() {
        if (backtracking()) return TRuleRoot();
        return TRuleRoot(adaptor ? adaptor.get() : getTreeAdaptor().get(), commonAdaptor_);
    }
    // Stop token, tree and token span of a rule that ran to its end.
    void finish(TRuleReturn& r, TRuleRoot& root);
    void finish(TRuleReturn& r, const Ref<recognizer::ITree>& root);
    // The same for a rule whose tree is a node of an imaginary type over what
    // items collected (the items become its children).
    void finishUnder(TRuleReturn& r, int type, TRuleRoot& items);
    // Matches a token against its FOLLOW set and adds its node to root.
    // Returns false when the rule must return (failed while backtracking).
    bool token(TRuleRoot& root, int ttype, FollowId follow, bool keep = true);
    // Calls a sub-rule with its FOLLOW set pushed and adds its tree to root.
    // Returns false when the rule must return. Inlined, so that the rule is
    // called directly rather than through its member pointer.
    template <class Rule> [[gnu::always_inline]] bool call(TRuleRoot& root, Rule rule, FollowId follow);
    // Calls dbname for the name of an object and adds its tree to root; when
    // the name reached the caret, the completion state in NgInputState holds
    // (OkInputState). Returns false when the rule must return.
    bool objectName(TRuleRoot& root, FollowId follow);
    // A token-set match: LA(1) in set is consumed and kept.
    bool matchSet(TRuleRoot& root, bool inSet);
    // No viable alternative: false (failed) while backtracking, else raises
    // naming the k-th token ahead, the one the decision tested last.
    bool noViableAlt(int decision, int stateNumber, int k = 1);
    // The same for a text that parses but that the engine refuses while it
    // reads it: names the token at the buffer index at.
    bool refuseAt(int decision, int at);
    // The types of the on-channel tokens from the buffer index from to the
    // buffer index to (both included).
    std::vector<int> typesBetween(int from, int to);
    // Whether the key of PRIMARY KEY or UNIQUE from the buffer index from to
    // the buffer index to, a name, is one in double quotes that names none
    // of the columns of its table: the engine then reads it as a string,
    // which it refuses as a key.
    bool keyIsStrayString(int from, int to);
    bool earlyExit(int decision);
    int LA(int i) { return commonInput_ ? commonInput_->LA(i) : input->LA(i); }
    void consume() {
        if (commonInput_)
            commonInput_->consume();
        else
            input->consume();
    }
    // The FOLLOW set of id.
    const recognizer::TAntlrBitset* followSet(FollowId id) const {
        return followSets_ + static_cast<std::size_t>(id);
    }
    // Sets a node's token span; a common node's without virtual calls.
    void stampSpan(recognizer::ITree& node, int start, int stop) {
        if (commonAdaptor_) {
            stampCommonSpan(static_cast<recognizer::TAntlrCommonTree&>(node), start, stop);
        } else {
            node.setTokenStartIndex(start);
            node.setTokenStopIndex(stop);
        }
    }
    static void stampCommonSpan(recognizer::TAntlrCommonTree& node, int start, int stop) {
        node.recognizer::TAntlrCommonTree::setTokenStartIndex(start);
        node.recognizer::TAntlrCommonTree::setTokenStopIndex(stop);
    }
    // What the common adaptor stamps on a rule's tree, without its references:
    // the span of the rule's first and last token, a missing one giving index 0.
    static void stampRuleSpan(recognizer::TAntlrCommonTree& node, const TRuleReturn& r) {
        stampCommonSpan(node, r.GetStart() ? r.GetStart()->getTokenIndex() : 0,
                        r.GetStop() ? r.GetStop()->getTokenIndex() : 0);
    }
    // A node of an imaginary type, its name as text.
    Ref<recognizer::ITree> imaginary(int type) {
        if (commonAdaptor_ && type >= 0 && type < kTokenTypeCount)
            if (const auto& token = imaginaryTokens_[static_cast<std::size_t>(type)]) return leaf(token);
        return newImaginary(type);
    }
    // A node for a token.
    [[gnu::always_inline]] Ref<recognizer::ITree> leaf(const Ref<recognizer::IToken>& token) {
        if (commonAdaptor_)
            return static_cast<recognizer::TAntlrCommonTreeAdaptor*>(adaptor.get())
                ->recognizer::TAntlrCommonTreeAdaptor::CreateWithToken(token);
        return adaptor->CreateWithToken(token);
    }

    // While alive, the queries read are stored, not built.
    class TStoredQuery {
    public:
        explicit TStoredQuery(TSqliteParser& parser) : parser_(parser) { ++parser_.storedQuery_; }
        ~TStoredQuery() { --parser_.storedQuery_; }
        TStoredQuery(const TStoredQuery&) = delete;
        TStoredQuery& operator=(const TStoredQuery&) = delete;

    private:
        TSqliteParser& parser_;
    };

    // Nesting guard of the recursive rules.
    class TDepth {
    public:
        explicit TDepth(TSqliteParser& parser) : parser_(parser) {
            if (++parser_.depth_ > kMaxNesting) tooDeep();
        }
        ~TDepth() { --parser_.depth_; }
        TDepth(const TDepth&) = delete;
        TDepth& operator=(const TDepth&) = delete;
        // False when the limit was passed: failed is set while backtracking.
        bool ok() const { return ok_; }

    private:
        void tooDeep();
        TSqliteParser& parser_;
        bool ok_ = true;
    };

private:
    friend class TAntlrDFA67;
    [[gnu::always_inline]] void finishTree(TRuleReturn& r, Ref<recognizer::ITree>&& tree);
    // imaginary for a type whose token is not made yet, or for another adaptor.
    Ref<recognizer::ITree> newImaginary(int type);
    // The text of the tokens from start to stop; empty without both.
    std::u16string textOf(const recognizer::IToken* start, const recognizer::IToken* stop);
    // Runs a predicate's fragment in backtracking mode, or takes its kept outcome.
    template <class Fragment> bool synpred(int number, Fragment fragment);
    // The body of expr, and its outcomes kept while backtracking: a nested
    // expression that a predicate has parsed once is not parsed again.
    void exprBody(TRuleReturn& r);
    // The buffer of the operator structure of an expression one level deeper.
    [[gnu::noinline]] std::vector<TExprEvent>& enterExprEvents();
    // The alternatives of sub_expression that hold no expression.
    [[gnu::noinline]] void plainOperand(int alt, TRuleReturn& r);
    bool replaySpeculative(std::uint64_t key);
    void keepSpeculative(std::uint64_t key, bool matched, int stop, std::uint64_t outerTouched);

    TAntlrDFA67* newDfa67();
    TAntlrDFA79* newDfa79();

    const recognizer::TAntlrBitset* followSets_; // in the order of FollowId
    Ref<recognizer::ITreeAdaptor> adaptor;
    // The adaptor is a plain TAntlrCommonTreeAdaptor: every node it makes is a
    // TAntlrCommonTree, which the helpers then fill without virtual calls.
    bool commonAdaptor_ = false;
    Ref<TAntlrDFA22> dfa22;
    Ref<TAntlrDFA67> dfa67;
    Ref<TAntlrDFA79> dfa79;
    // Statement rules
    Ref<TAntlrDFA49> dfa49;
    Ref<TAntlrDFA112> dfa112;
    const std::vector<recognizer::TLexicalError>* lexicalErrors_ = nullptr;
    // The names of the columns of the table being created, without quotes,
    // for keyIsStrayString.
    std::vector<std::u16string> tableColumns_;
    std::size_t lexicalClaimed_ = 0;
    bool inStatement_ = false;
    std::shared_ptr<recognizer::ERecognitionException> statementRepair_;
    // Records the lexical errors before character index to as hints; true when
    // one of them lies at or after from, in the statement that spans [from, to).
    bool claimLexicalErrors(int from, int to);
    // The type of the token after the WITH clause ahead (0 when the clause
    // does not parse), found without building or reporting anything.
    int tokenAfterWithClause();
    // After a failed statement that began at the token index start: skips to
    // the semicolon that ends it.
    void resyncStatement(int start);
    Ref<TAntlrDFA154> dfa154;
    Ref<TAntlrDFA168> dfa168;
    int depth_ = 0;
    bool nestingExceeded_ = false;
    // Whether the simple SELECT parsed last ended with ORDER BY or LIMIT.
    bool selectOrdered_ = false;
    // Above 0 while the queries read are stored, not built: those of a view
    // and of a trigger's action. The engine checks the order of a compound's
    // clauses only when it builds a query.
    int storedQuery_ = 0;
    // Whether the table source about to be parsed follows a join operator.
    bool afterJoin_ = false;
    // Whether the table constraint parsed last was a name alone.
    bool tconsNameAlone_ = false;
    // The operator structure of the innermost expression being parsed, and
    // the buffers of the expressions being parsed, one per nesting level.
    std::vector<TExprEvent>* exprEvents_ = nullptr;
    std::deque<std::vector<TExprEvent>> exprEventBuffers_;
    std::size_t exprEventDepth_ = 0;

    // Kept outcomes of the predicates and of expressions parsed while
    // backtracking, by kind and start index, with the token index where they
    // ended and what they left in decision 67's slots.
    struct TPredicateOutcome {
        bool matched = false;
        int stop = -1;
        std::uint64_t touched = 0;
        std::vector<std::pair<int, TDfa67Slot>> saved;
    };
    std::unordered_map<std::uint64_t, TPredicateOutcome> predicateMemo_;
    std::array<TDfa67Slot, kDfa67Slots> dfa67Slots_{};
    std::array<Ref<recognizer::IToken>, kTokenTypeCount> imaginaryTokens_; // made on first use
    std::uint64_t dfa67Touched_ = 0; // slots written since the innermost predicate began
};

template <class R> inline R TSqliteParser::begin() {
    R r;
    r.SetStart(peek(1));
    return r;
}

template <class Rule> inline bool TSqliteParser::call(TRuleRoot& root, Rule rule, FollowId follow) {
    pushFollowSet(followSet(follow));
    auto r = (this->*rule)();
    --state->_fsp;
    if (state->failed) return false;
    if (root) root.take(r.treeSlot()); // the result goes now: its tree has no other user
    return true;
}

} // namespace sqlparse
