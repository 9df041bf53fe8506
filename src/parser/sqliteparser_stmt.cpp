// Script and statement rules: the script, one statement with its EXPLAIN
// prefix and the dispatch to the statement rules; PRAGMA, DROP, VACUUM, ALTER
// TABLE, REINDEX, ANALYZE, ATTACH and DETACH; transactions and conflict
// clauses.
//
// sql_stmt is the only rule that turns recognition errors into hints. A
// statement fails as a whole: a token after it other than ";" or the end, a
// dropped character anywhere in its text, or a recognition error inside it
// leaves a hint and no tree, and the parse goes on after the ";" that ends it
// (for CREATE TRIGGER the ";" after "END", as the engine counts statements).
// Each statement starts with the FOLLOW stack of a fresh parse, so how a
// statement parses never depends on an earlier one that failed.
#include "parser/sqliteparser.h"

#include <climits>

namespace sqlparse {

using namespace recognizer;

namespace {

// Holds the first tokens that sub_sql_stmt dispatches on, plus EXPLAIN. A keyword added there must
// be added here too, or sql_stmt refuses the statement before it gets that far.
bool startsStatement(int t) {
    switch (t) {
    case T_DELETE:
    case T_UPDATE:
    case T_INSERT:
    case T_SELECT:
    case T_EXPLAIN:
    case T_VALUES:
    case T_REPLACE:
    case T_REINDEX:
    case T_ANALYZE:
    case T_ATTACH:
    case T_DETACH:
    case T_CREATE:
    case T_END:
    case T_BEGIN:
    case T_ROLLBACK:
    case T_PRAGMA:
    case T_DROP:
    case T_VACUUM:
    case T_ALTER:
    case T_COMMIT:
    case T_SAVEPOINT:
    case T_RELEASE:
    case T_WITH:
        return true;
    default:
        return false;
    }
}

// Tokens with which a PRAGMA value (nmnum) begins.
bool startsValue(int t) {
    return NameStartSet().Member(t) || t == INT || t == TFLOAT || t == T_ON || t == T_DELETE ||
           t == T_DEFAULT || t == PLUS;
}

// The character index of a token's first or last character; none for a token
// without a character span.
int firstChar(const IToken* t, int none) {
    // dynamic_cast of a null pointer is null, so a null token gives none as well; sql_stmt passes
    // the result of LT(-1) and LT(1) without a test of its own.
    auto* c = dynamic_cast<const ICommonToken*>(t);
    return c ? c->getStart() : none;
}
int lastChar(const IToken* t, int none) {
    auto* c = dynamic_cast<const ICommonToken*>(t);
    return c ? c->getStop() : none;
}

// Makes the statement's keyword the root over what t holds so far. Callers fetch the token with
// LT(1) before they match it, since afterwards LT(1) is the next one, and match it with false so
// that the keyword does not also appear as a child. Nothing happens when t tests false.
void keywordRoot(ITreeAdaptor& adaptor, TRuleRoot& t, const Ref<IToken>& keyword) {
    if (t) t = adaptor.becomeRoot(adaptor.CreateWithToken(keyword), t.flat());
}

} // namespace

// ---------------------------------------------------------------------------
// Script and statement

TSqliteParser::RuleResult TSqliteParser::sql_script() {
    // Statements and semicolons alternate, and empty statements cost nothing: for ";;COMMIT;" the
    // first test is skipped, the loop takes two semicolons, calls sql_stmt once at COMMIT, then
    // takes the last one. A return before finish leaves the result without a tree.
    auto r = begin();
    auto t = root();
    try {
        // Any token but ";" and the end begins a statement: one that cannot
        // begin there fails with a hint like any other, and the script goes on.
        if (LA(1) != SEMI && LA(1) != kEOF &&
            !call(t, &TSqliteParser::sql_stmt, FOLLOW_sql_stmt_in_sql_script))
            return r;
        while (LA(1) == SEMI) {
            // This relies on sql_stmt stopping in front of the ";" both after success and after a
            // failure; if it consumed the ";" the loop would end early and the match of the end
            // would fail.
            if (!token(t, SEMI, FOLLOW_SEMI_in_sql_script, false)) return r;
            if (LA(1) != SEMI && LA(1) != kEOF &&
                !call(t, &TSqliteParser::sql_stmt, FOLLOW_sql_stmt_in_sql_script_next))
                return r;
        }
        // Picks up characters dropped behind the last statement, for example after the final ";".
        // No sql_stmt call covers that range, so without this they would give no hint.
        claimLexicalErrors(INT_MAX, INT_MAX);
        if (!token(t, kEOF, FOLLOW_EOF_in_sql_script)) return r;
        finish(r, t);
    } catch (const ERecognitionException& e) {
        ProcessError(e);
        // The errors that no statement has claimed yet are still reported when the script rule
        // itself fails.
        claimLexicalErrors(INT_MAX, INT_MAX);
    }
    return r;
}

TSqliteParser::RuleResult TSqliteParser::sql_stmt() {
    auto r = begin();
    // Restored in the catch, because an exception leaves the nested rules without the normal
    // return that takes their entries off the FOLLOW stack.
    const int fsp = state->_fsp;
    const int start = input->index();
    Ref<IToken> before = input->LT(-1);
    // First character that belongs to this statement. In "SELECT 1; COMMIT" the token before the
    // second statement is the ";" at index 8, so from is 9 and the blank counts as part of it.
    // With no token before, -1 + 1 gives 0.
    const int from = lastChar(before.get(), -1) + 1;
    // The character range of the statement: up to the ";" or the end after it.
    auto end = [this] { return LA(1) == kEOF ? INT_MAX : firstChar(input->LT(1).get(), INT_MAX); };
    // Clears what an earlier failed statement may have left behind, so that neither the recovery
    // flag nor an old repair is charged to this one. statementRepair_ is read again once the
    // statement has parsed.
    state->errorRecovery = false;
    statementRepair_.reset();
    inStatement_ = true;
    // Resets the flag on every way out, returns and exceptions alike. It is declared outside the
    // try, so inStatement_ is still true while the catch block resynchronizes and reports.
    struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{inStatement_};
    try {
        // Collects the pieces side by side: the EXPLAIN tree, if there is one, and then the
        // statement's own. They go under one SQL_STMT_DEF node at the end.
        auto parts = root();
        const int la = LA(1);
        // After the prefix the next token is not checked against startsStatement; "EXPLAIN
        // EXPLAIN" is refused by the default case of sub_sql_stmt instead.
        if (la == T_EXPLAIN) {
            if (!call(parts, &TSqliteParser::explain, FOLLOW_explain_in_sql_stmt)) return r;
        } else if (!startsStatement(la) && !noViableAlt(4, 0)) {
            return r;
        }
        if (!call(parts, &TSqliteParser::sub_sql_stmt, FOLLOW_sub_sql_stmt_in_sql_stmt)) return r;
        // The rules stop at the first token they cannot use and do not look at it themselves. In
        // "COMMIT 5" the transaction rule succeeds and leaves the 5, which is caught here.
        if (LA(1) != SEMI && LA(1) != kEOF) throw EMismatchedTokenException(SEMI, input);
        // Needed even after a clean parse, because the parser does not see dropped characters:
        // "SELECT ^ 1" reaches it as "SELECT 1". Returning without finish withholds the tree.
        if (claimLexicalErrors(from, end())) return r;
        // A mismatch that a token match repaired fails the statement too; it
        // is counted already.
        if (statementRepair_) {
            RecordHint(*statementRepair_);
            return r;
        }
        auto t = root();
        t.add(adaptor->becomeRoot(imaginary(SQL_STMT_DEF), parts.flat()));
        finish(r, t);
    } catch (const ERecognitionException& e) {
        state->_fsp = fsp;
        // Comes before the claim below, since end() reads the current position: only after the
        // skip does it give the ";" that closes the statement, so that dropped characters behind
        // the point of failure are claimed too.
        resyncStatement(start);
        // A dropped character is the cause of whatever failed after it.
        if (!claimLexicalErrors(from, end())) ProcessError(e);
    }
    return r;
}

// Reports the dropped characters before index to (exclusive) and tells whether one of them lies at
// from or later, which fails the statement. lexicalClaimed_ only moves forward, so each error is
// reported once; this needs the list in ascending index order, as the loop stops at the first
// index not below to. Without a list the answer is false.
bool TSqliteParser::claimLexicalErrors(int from, int to) {
    if (!lexicalErrors_) return false;
    bool inStatement = false;
    while (lexicalClaimed_ < lexicalErrors_->size() && (*lexicalErrors_)[lexicalClaimed_].index < to) {
        const TLexicalError& e = (*lexicalErrors_)[lexicalClaimed_++];
        ProcessLexicalError(e);
        // An error before from still gets its hint above but does not count against this
        // statement.
        inStatement = inStatement || e.index >= from;
    }
    return inStatement;
}

// Turns the lexer's zero-based column into a one-based range of one character with an exclusive
// end: position 4 becomes columns 5 to 6. It fills HintList directly and therefore raises the
// error count itself.
void TSqliteParser::ProcessLexicalError(const TLexicalError& e) {
    auto hint = std::make_unique<schema::TSyntaxCheck>();
    hint->SetHint(QString::fromStdU16String(e.message));
    hint->SetRow(e.line);
    hint->SetBeginCol(e.charPositionInLine + 1);
    hint->SetEndCol(e.charPositionInLine + 2);
    HintList.push_back(std::move(hint));
    ++state->syntaxErrors;
}

// Moves the input to the ";" that ends the failed statement, or to the end of the script. The
// statement is looked at again from start, because the parse may have stopped anywhere and only
// the first tokens tell whether it is a CREATE TRIGGER.
void TSqliteParser::resyncStatement(int start) {
    const int here = input->index();
    input->seek(start);
    int k = 1;
    // Steps over the prefix: k becomes 2 after EXPLAIN and 4 after EXPLAIN QUERY PLAN.
    if (LA(k) == T_EXPLAIN) k += LA(k + 1) == T_QUERY ? 3 : 1;
    bool trigger = LA(k) == T_CREATE;
    // With TEMP in between, k moves onto it, so that k + 1 is the place of TRIGGER in both
    // spellings.
    if (trigger && (LA(k + 1) == T_TEMP || LA(k + 1) == T_TEMPORARY)) ++k;
    trigger = trigger && LA(k + 1) == T_TRIGGER;
    if (!trigger) {
        // Other statements hold no ";" of their own, so the skip can go on from where the parse
        // stopped.
        input->seek(here);
        skipUntilType(input.get(), SEMI);
        return;
    }
    // A trigger's body holds semicolons of its own: it ends at "; END ;".
    enum { kBody, kSemi, kEnd } phase = kBody;
    // Scans from start rather than here, so that phase is right when the point of failure is
    // reached. In "BEGIN SELECT CASE 1 WHEN 1 THEN 2 END; END;" the first END follows a 2 and
    // stays kBody; the second follows a ";" and becomes kEnd, and the next ";" ends the trigger.
    // If that never comes, the rest of the script is skipped.
    for (; LA(1) != kEOF; input->consume()) {
        const int t = LA(1);
        if (t == SEMI) {
            // A match before here does not count, as stopping there would move the input back
            // behind tokens already parsed. The ";" is not consumed; sql_script takes it.
            if (phase == kEnd && input->index() >= here) return;
            phase = kSemi;
        } else {
            phase = t == T_END && phase == kSemi ? kEnd : kBody;
        }
    }
}

// Parses only the prefix; the statement it applies to is parsed by sql_stmt afterwards. QUERY and
// PLAN become children of EXPLAIN, and QUERY without PLAN is an error.
TSqliteParser::RuleResult TSqliteParser::explain() {
    auto r = begin();
    auto t = root();
    Ref<IToken> keyword = input->LT(1);
    if (!token(t, T_EXPLAIN, FOLLOW_T_EXPLAIN_in_explain, false)) return r;
    keywordRoot(*getTreeAdaptor(), t, keyword);
    if (LA(1) == T_QUERY) {
        if (!token(t, T_QUERY, FOLLOW_T_QUERY_in_explain) || !token(t, T_PLAN, FOLLOW_T_PLAN_in_explain))
            return r;
    }
    finish(r, t);
    return r;
}

// Sorts statements into three groups by the first token alone. The group rules switch on the same
// token again, so a new keyword needs a case in both places and in startsStatement.
TSqliteParser::RuleResult TSqliteParser::sub_sql_stmt() {
    auto r = begin();
    auto t = root();
    switch (LA(1)) {
    case T_DELETE:
    case T_UPDATE:
    case T_INSERT:
    case T_SELECT:
    case T_VALUES:
    case T_REPLACE:
    case T_WITH:
        if (!call(t, &TSqliteParser::sql_data_stmt, FOLLOW_sql_data_stmt_in_sub_sql_stmt)) return r;
        break;
    case T_REINDEX:
    case T_ANALYZE:
    case T_ATTACH:
    case T_DETACH:
    case T_CREATE:
    case T_PRAGMA:
    case T_DROP:
    case T_VACUUM:
    case T_ALTER:
        if (!call(t, &TSqliteParser::sql_schema_stmt, FOLLOW_sql_schema_stmt_in_sub_sql_stmt)) return r;
        break;
    case T_END:
    case T_BEGIN:
    case T_ROLLBACK:
    case T_COMMIT:
    case T_SAVEPOINT:
    case T_RELEASE:
        if (!call(t, &TSqliteParser::sql_transaction_stmt, FOLLOW_sql_transaction_stmt_in_sub_sql_stmt))
            return r;
        break;
    default:
        noViableAlt(6, 0);
        return r;
    }
    finish(r, t);
    return r;
}

// Parses a WITH clause on trial and returns the token type behind it, or 0 if the clause does not
// parse. The input position, backtracking depth and FOLLOW stack are put back; failed is cleared,
// so the caller must not depend on an earlier value of it. The clause is parsed a second time by
// the rule then chosen.
int TSqliteParser::tokenAfterWithClause() {
    const int fsp = state->_fsp;
    ++state->backtracking;
    const int marker = input->mark();
    try {
        TRuleRoot none;
        call(none, &TSqliteParser::with_stmt, FOLLOW_with_stmt_in_sql_data_stmt_lookahead);
    } catch (const ERecognitionException&) {
        // Treats a raised error like a failed trial, so that it does not escape from a mere
        // lookahead.
        state->failed = true;
    }
    // Must be read before the rewind, after which LA(1) is WITH again.
    const int next = state->failed ? 0 : LA(1);
    input->rewind(marker);
    --state->backtracking;
    state->failed = false;
    state->_fsp = fsp;
    return next;
}

// The rule is chosen by the first token, or for WITH by the token behind the clause: "WITH a AS
// (SELECT 1) DELETE FROM b" goes to delete_stmt. The input is still at WITH then, so the chosen
// rule parses the clause itself.
TSqliteParser::RuleResult TSqliteParser::sql_data_stmt() {
    auto r = begin();
    int la = LA(1);
    if (la == T_WITH) {
        la = tokenAfterWithClause();
        // A broken clause, reported as 0, also goes to select_stmt, which runs into the error
        // again outside the trial and so gets it reported.
        if (la != T_INSERT && la != T_REPLACE && la != T_UPDATE && la != T_DELETE) la = T_SELECT;
    }
    auto items = root();
    int def = 0;
    switch (la) {
    case T_SELECT:
    case T_VALUES: {
        // A SELECT or VALUES tree is passed on as it is; the other statements get a node of their
        // own kind from finishUnder.
        auto t = root();
        if (!call(t, &TSqliteParser::select_stmt, FOLLOW_select_stmt_in_sql_data_stmt)) return r;
        finish(r, t);
        return r;
    }
    case T_INSERT:
    case T_REPLACE:
        if (!call(items, &TSqliteParser::insert_stmt, FOLLOW_insert_stmt_in_sql_data_stmt)) return r;
        def = INSERT_STMT_DEF;
        break;
    case T_UPDATE:
        if (!call(items, &TSqliteParser::update_stmt, FOLLOW_update_stmt_in_sql_data_stmt)) return r;
        def = UPDATE_STMT_DEF;
        break;
    case T_DELETE:
        if (!call(items, &TSqliteParser::delete_stmt, FOLLOW_delete_stmt_in_sql_data_stmt)) return r;
        def = DELETE_STMT_DEF;
        break;
    default:
        noViableAlt(7, 0);
        return r;
    }
    finishUnder(r, def, items);
    return r;
}

// sub_sql_stmt admits only tokens that have a case here, so the default is reached only by a call
// from elsewhere. ATTACH and DETACH share one rule.
TSqliteParser::RuleResult TSqliteParser::sql_schema_stmt() {
    auto r = begin();
    auto t = root();
    bool ok = true;
    switch (LA(1)) {
    case T_CREATE:
        ok = call(t, &TSqliteParser::create_stmt, FOLLOW_create_stmt_in_sql_schema_stmt);
        break;
    case T_PRAGMA:
        ok = call(t, &TSqliteParser::pragma_stmt, FOLLOW_pragma_stmt_in_sql_schema_stmt);
        break;
    case T_DROP:
        ok = call(t, &TSqliteParser::drop_stmt, FOLLOW_drop_stmt_in_sql_schema_stmt);
        break;
    case T_VACUUM:
        ok = call(t, &TSqliteParser::vacuum_stmt, FOLLOW_vacuum_stmt_in_sql_schema_stmt);
        break;
    case T_ALTER:
        ok = call(t, &TSqliteParser::alter_stmt, FOLLOW_alter_stmt_in_sql_schema_stmt);
        break;
    case T_REINDEX:
        ok = call(t, &TSqliteParser::reindex_stmt, FOLLOW_reindex_stmt_in_sql_schema_stmt);
        break;
    case T_ANALYZE:
        ok = call(t, &TSqliteParser::analyze_stmt, FOLLOW_analyze_stmt_in_sql_schema_stmt);
        break;
    case T_ATTACH:
    case T_DETACH:
        ok = call(t, &TSqliteParser::attach_stmt, FOLLOW_attach_stmt_in_sql_schema_stmt);
        break;
    default:
        noViableAlt(20, 0);
        return r;
    }
    if (!ok) return r;
    finish(r, t);
    return r;
}

// ---------------------------------------------------------------------------
// PRAGMA, DROP, VACUUM and ALTER TABLE

TSqliteParser::RuleResult TSqliteParser::pragma_stmt() {
    // Accepts a bare name, "name = value" and "name(value)". The "=" is kept in the tree and the
    // parentheses are not, so the presence of an EQ node tells the two value forms apart.
    auto r = begin();
    auto t = root();
    Ref<IToken> keyword = input->LT(1);
    if (!token(t, T_PRAGMA, FOLLOW_T_PRAGMA_in_pragma_stmt, false)) return r;
    keywordRoot(*getTreeAdaptor(), t, keyword);
    if (!call(t, &TSqliteParser::dbname, FOLLOW_dbname_in_pragma_stmt)) return r;
    const int form = LA(1);
    if (form == EQ || form == LP) {
        const bool eq = form == EQ;
        if (!token(t, form, eq ? FOLLOW_EQ_in_pragma_stmt : FOLLOW_LP_in_pragma_stmt, eq)) return r;
        const int la = LA(1);
        if (startsValue(la)) {
            if (!call(t, &TSqliteParser::nmnum,
                      eq ? FOLLOW_nmnum_in_pragma_stmt : FOLLOW_nmnum_in_pragma_stmt_paren))
                return r;
        } else if (la == MINUS) {
            if (!call(t, &TSqliteParser::minus_num,
                      eq ? FOLLOW_minus_num_in_pragma_stmt : FOLLOW_minus_num_in_pragma_stmt_paren))
                return r;
        } else {
            // The two forms are separate decisions in the grammar, hence the two numbers.
            noViableAlt(eq ? 106 : 107, 0);
            return r;
        }
        if (!eq && !token(t, RP, FOLLOW_RP_in_pragma_stmt, false)) return r;
    }
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::drop_stmt() {
    auto r = begin();
    auto t = root();
    Ref<IToken> keyword = input->LT(1);
    if (!token(t, T_DROP, FOLLOW_T_DROP_in_drop_stmt, false)) return r;
    keywordRoot(*getTreeAdaptor(), t, keyword);
    // Set in each case that leaves the switch normally; the default returns, so it is not read
    // uninitialized below.
    schema::TInputState kind;
    switch (LA(1)) {
    case T_TABLE:
        kind = schema::isDropTable;
        break;
    case T_VIEW:
        kind = schema::isDropView;
        break;
    case T_TRIGGER:
        kind = schema::isDropTrigger;
        break;
    case T_INDEX:
        kind = schema::isDropIndex;
        break;
    default:
        noViableAlt(109, 0);
        return r;
    }
    // The switch has just vetted this token, so LA(1) serves as the expected type.
    if (!token(t, LA(1), FOLLOW_kind_in_drop_stmt)) return r;
    // A trial parse must not change this state. It is set before the name is parsed and therefore
    // stays set if the rest of the statement fails.
    if (!backtracking()) NgInputState = kind;
    if (LA(1) == T_IF && !call(t, &TSqliteParser::ifexists, FOLLOW_ifexists_in_drop_stmt)) return r;
    if (!objectName(t, FOLLOW_dbname_in_drop_stmt)) return r;
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::vacuum_stmt() {
    auto r = begin();
    auto t = root();
    Ref<IToken> keyword = input->LT(1);
    if (!token(t, T_VACUUM, FOLLOW_T_VACUUM_in_vacuum_stmt, false)) return r;
    keywordRoot(*getTreeAdaptor(), t, keyword);
    // The name is optional: a token that cannot begin one is left alone, and sql_stmt refuses it
    // unless it is ";" or the end.
    if (NameStartSet().Member(LA(1)) && !call(t, &TSqliteParser::nm, FOLLOW_nm_in_vacuum_stmt)) return r;
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::alter_stmt() {
    auto r = begin();
    auto t = root();
    Ref<IToken> keyword = input->LT(1);
    if (!token(t, T_ALTER, FOLLOW_T_ALTER_in_alter_stmt, false)) return r;
    keywordRoot(*getTreeAdaptor(), t, keyword);
    if (!token(t, T_TABLE, FOLLOW_T_TABLE_in_alter_stmt) ||
        !call(t, &TSqliteParser::dbname, FOLLOW_dbname_in_alter_stmt))
        return r;
    if (LA(1) == T_RENAME) {
        if (!token(t, T_RENAME, FOLLOW_T_RENAME_in_alter_stmt) ||
            !token(t, T_TO, FOLLOW_T_TO_in_alter_stmt) ||
            !call(t, &TSqliteParser::nm, FOLLOW_nm_in_alter_stmt))
            return r;
    } else if (LA(1) == T_ADD) {
        if (!token(t, T_ADD, FOLLOW_T_ADD_in_alter_stmt)) return r;
        // COLUMN is optional, so the automaton looks ahead to decide whether to take it as the
        // keyword (alternative 1) or leave it to the column definition. During a trial parse it
        // can fail without an exception, so failed() is tested before alt is used.
        const int alt = GetDfa112()->predict(input.get());
        if (failed()) return r;
        if (alt == 1 && !token(t, T_COLUMN, FOLLOW_T_COLUMN_in_alter_stmt)) return r;
        if (!call(t, &TSqliteParser::column, FOLLOW_column_in_alter_stmt)) return r;
    } else {
        noViableAlt(113, 0);
        return r;
    }
    finish(r, t);
    return r;
}

// ---------------------------------------------------------------------------
// Transactions

TSqliteParser::RuleResult TSqliteParser::sql_transaction_stmt() {
    auto r = begin();
    auto t = root();
    // Kept because LA(1) moves on once the keyword is matched, and the second switch still needs
    // it. The first switch only vets the token.
    const int kind = LA(1);
    switch (kind) {
    case T_BEGIN:
    case T_END:
    case T_COMMIT:
    case T_ROLLBACK:
    case T_SAVEPOINT:
    case T_RELEASE:
        break;
    default:
        noViableAlt(122, 0);
        return r;
    }
    Ref<IToken> keyword = input->LT(1);
    if (!token(t, kind, FOLLOW_keyword_in_sql_transaction_stmt, false)) return r;
    keywordRoot(*getTreeAdaptor(), t, keyword);
    // SAVEPOINT here is always the keyword, as the engine reads it.
    auto savepointName = [&] {
        // "RELEASE s" and "RELEASE SAVEPOINT s" both pass. As the word is taken as the keyword
        // here, "RELEASE SAVEPOINT" alone fails for want of a name.
        if (LA(1) == T_SAVEPOINT && !token(t, T_SAVEPOINT, FOLLOW_T_SAVEPOINT_in_sql_transaction_stmt))
            return false;
        return call(t, &TSqliteParser::nm, FOLLOW_nm_in_sql_transaction_stmt);
    };
    switch (kind) {
    case T_BEGIN:
        if (LA(1) == T_DEFERRED || LA(1) == T_IMMEDIATE || LA(1) == T_EXCLUSIVE) {
            if (!call(t, &TSqliteParser::transtype, FOLLOW_transtype_in_sql_transaction_stmt)) return r;
        }
        // The mode belongs to BEGIN alone; the optional TRANSACTION and its name are shared with
        // END and COMMIT.
        [[fallthrough]];
    case T_END:
    case T_COMMIT:
        if (LA(1) == T_TRANSACTION &&
            !call(t, &TSqliteParser::trans_opt, FOLLOW_trans_opt_in_sql_transaction_stmt))
            return r;
        break;
    case T_ROLLBACK:
        if (LA(1) == T_TRANSACTION &&
            !call(t, &TSqliteParser::trans_opt, FOLLOW_trans_opt_in_sql_transaction_stmt_rollback))
            return r;
        // Tested after trans_opt, so "ROLLBACK TO s" and "ROLLBACK TRANSACTION TO SAVEPOINT s" are
        // both accepted.
        if (LA(1) == T_TO) {
            if (!token(t, T_TO, FOLLOW_T_TO_in_sql_transaction_stmt) || !savepointName()) return r;
        }
        break;
    case T_SAVEPOINT:
        if (!call(t, &TSqliteParser::nm, FOLLOW_nm_in_sql_transaction_stmt)) return r;
        break;
    default: // T_RELEASE
        if (!savepointName()) return r;
        break;
    }
    finish(r, t);
    return r;
}

// Callers test for TRANSACTION first, since the word is required once this rule is entered. The
// name after it is optional.
TSqliteParser::RuleResult TSqliteParser::trans_opt() {
    auto r = begin();
    auto t = root();
    if (!token(t, T_TRANSACTION, FOLLOW_T_TRANSACTION_in_trans_opt)) return r;
    if (NameStartSet().Member(LA(1)) && !call(t, &TSqliteParser::nm, FOLLOW_nm_in_trans_opt)) return r;
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::transtype() {
    auto r = begin();
    auto t = root();
    const int la = LA(1);
    // Matches one token by a ready-made test rather than a set; when it returns false the rule
    // ends without a tree.
    if (!matchSet(t, la == T_DEFERRED || la == T_IMMEDIATE || la == T_EXCLUSIVE)) return r;
    finish(r, t);
    return r;
}

// ---------------------------------------------------------------------------
// Conflict clauses

TSqliteParser::RuleResult TSqliteParser::conflict_clause() {
    // The form "ON CONFLICT REPLACE"; orconf below takes the form "OR REPLACE".
    auto r = begin();
    auto t = root();
    if (!token(t, T_ON, FOLLOW_T_ON_in_conflict_clause) ||
        !token(t, T_CONFLICT, FOLLOW_T_CONFLICT_in_conflict_clause) ||
        !call(t, &TSqliteParser::conflict_algorithm, FOLLOW_conflict_algorithm_in_conflict_clause))
        return r;
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::conflict_algorithm() {
    auto r = begin();
    auto t = root();
    const int la = LA(1);
    if (!matchSet(t, la == T_ROLLBACK || la == T_ABORT || la == T_FAIL || la == T_IGNORE || la == T_REPLACE))
        return r;
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::orconf() {
    auto r = begin();
    auto t = root();
    if (!token(t, T_OR, FOLLOW_T_OR_in_orconf) ||
        !call(t, &TSqliteParser::resolvetype, FOLLOW_resolvetype_in_orconf))
        return r;
    finish(r, t);
    return r;
}

// Accepts the same five words as conflict_algorithm, but ROLLBACK, ABORT and FAIL pass through
// raisetype, so their tree comes from that rule. A new word has to be added to both lists.
TSqliteParser::RuleResult TSqliteParser::resolvetype() {
    auto r = begin();
    auto t = root();
    const int la = LA(1);
    if (la == T_ROLLBACK || la == T_ABORT || la == T_FAIL) {
        if (!call(t, &TSqliteParser::raisetype, FOLLOW_raisetype_in_resolvetype)) return r;
    } else if (la == T_IGNORE || la == T_REPLACE) {
        if (!token(t, la, FOLLOW_keyword_in_resolvetype)) return r;
    } else {
        noViableAlt(124, 0);
        return r;
    }
    finish(r, t);
    return r;
}

// ---------------------------------------------------------------------------
// REINDEX, ANALYZE, ATTACH and DETACH

TSqliteParser::RuleResult TSqliteParser::reindex_stmt() {
    auto r = begin();
    auto t = root();
    Ref<IToken> keyword = input->LT(1);
    if (!token(t, T_REINDEX, FOLLOW_T_REINDEX_in_reindex_stmt, false)) return r;
    keywordRoot(*getTreeAdaptor(), t, keyword);
    // REINDEX may stand alone; the name is parsed only if the next token can begin one. ANALYZE
    // below works the same way.
    if (NameStartSet().Member(LA(1)) && !call(t, &TSqliteParser::dbname, FOLLOW_dbname_in_reindex_stmt))
        return r;
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::analyze_stmt() {
    auto r = begin();
    auto t = root();
    Ref<IToken> keyword = input->LT(1);
    if (!token(t, T_ANALYZE, FOLLOW_T_ANALYZE_in_analyze_stmt, false)) return r;
    keywordRoot(*getTreeAdaptor(), t, keyword);
    if (NameStartSet().Member(LA(1)) && !call(t, &TSqliteParser::dbname, FOLLOW_dbname_in_analyze_stmt))
        return r;
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::attach_stmt() {
    auto r = begin();
    auto t = root();
    const int kind = LA(1);
    if (kind != T_ATTACH && kind != T_DETACH) {
        noViableAlt(26, 0);
        return r;
    }
    Set_LA(26, kind == T_ATTACH ? 1 : 2, LA(2));
    // Decides whether DATABASE follows as the optional keyword. This is settled before the first
    // token is consumed, because LA(2), noted just above, is only then the token behind ATTACH or
    // DETACH.
    const bool database = kind == T_ATTACH ? synpred4_Sqlite() : synpred5_Sqlite();
    Ref<IToken> keyword = input->LT(1);
    if (!token(t, kind, FOLLOW_keyword_in_attach_stmt, false)) return r;
    keywordRoot(*getTreeAdaptor(), t, keyword);
    if (database && !token(t, T_DATABASE, FOLLOW_T_DATABASE_in_attach_stmt)) return r;
    // DETACH takes a single expression, the schema. ATTACH takes the file, AS and the schema, then
    // an optional KEY, as in "ATTACH DATABASE 'a.db' AS aux".
    if (kind == T_DETACH) {
        if (!call(t, &TSqliteParser::expr_opt, FOLLOW_expr_opt_in_attach_stmt_detach)) return r;
    } else {
        if (!call(t, &TSqliteParser::expr_opt, FOLLOW_expr_opt_in_attach_stmt_file) ||
            !token(t, T_AS, FOLLOW_T_AS_in_attach_stmt) ||
            !call(t, &TSqliteParser::expr_opt, FOLLOW_expr_opt_in_attach_stmt_schema))
            return r;
        if (LA(1) == T_KEY && !call(t, &TSqliteParser::key_opt, FOLLOW_key_opt_in_attach_stmt)) return r;
    }
    finish(r, t);
    return r;
}

// Entered only when attach_stmt sees KEY, so from there on the expression is required.
TSqliteParser::RuleResult TSqliteParser::key_opt() {
    auto r = begin();
    auto t = root();
    if (!token(t, T_KEY, FOLLOW_T_KEY_in_key_opt) ||
        !call(t, &TSqliteParser::expr_opt, FOLLOW_expr_opt_in_key_opt))
        return r;
    finish(r, t);
    return r;
}

} // namespace sqlparse
