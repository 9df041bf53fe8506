// CREATE statements: the dispatch, CREATE TABLE with its columns, column and
// table constraints and deferral clauses, CREATE VIRTUAL TABLE with its module
// arguments, CREATE VIEW, CREATE TRIGGER with its body, and CREATE INDEX.
#include "parser/sqliteparser.h"

#include <algorithm>
#include <functional>

#include "parser/dfa/parser_dfa49.inc"

namespace sqlparse {

using namespace recognizer;

namespace {

// These rules parse the CREATE statements into syntax trees. create_stmt only looks ahead to find
// the kind of object, then hands over to a rule that matches the statement again from CREATE, and
// puts the result under an imaginary root for that kind. Within CREATE TABLE the columns are
// parsed before the table constraints, and their names are collected in tableColumns_, against
// which the keys of PRIMARY KEY and UNIQUE are checked. The flag tconsNameAlone_ passes from tcons
// to tcons_list whether a constraint was a bare name. Imaginary nodes are built only when the
// parser is not backtracking, and a failed step leaves its rule before finish.
bool isTemp(int t) {
    return t == T_TEMP || t == T_TEMPORARY;
}

// Tokens with which a column constraint begins (carglist's loop).
bool isRowid(const IToken& token) {
    // The type must be plain ID, so a token of another type with the same letters does not pass.
    // Sizes are compared first because this form of std::equal reads as many characters from rowid
    // as text has. Only A to Z are folded: R is 82, plus 32 gives 114, which is r.
    if (token.GetType() != ID) return false;
    const std::u16string text = token.getText();
    const std::u16string_view rowid = u"rowid";
    return text.size() == rowid.size() &&
           std::equal(text.begin(), text.end(), rowid.begin(),
                      [](char16_t a, char16_t b) { return (a >= u'A' && a <= u'Z' ? a + 32 : a) == b; });
}

// Whether a key of PRIMARY KEY or UNIQUE (its token types) is what the engine
// takes there: a column's name, in parentheses or not, with collations. The
// engine refuses every other expression there, a function call, CAST or a
// qualified name among them.
bool keyNamesColumn(const std::vector<int>& types) {
    // One cursor is shared by all levels of the recursion; each level moves it past what it has
    // accepted.
    std::size_t at = 0;
    // The lambda calls itself for nested parentheses, which needs a named std::function. For ((a)
    // COLLATE nocase), seven tokens, the inner levels move the cursor to 3 and then 4, the
    // collation to 6 and the last RP to 7, so the key is accepted.
    std::function<bool()> key = [&]() {
        if (at < types.size() && types[at] == LP) {
            ++at;
            if (!key() || at >= types.size() || types[at] != RP) return false;
            ++at;
        } else if (at < types.size() && NameStartSet().Member(types[at])) {
            ++at;
        } else {
            return false;
        }
        // The loop takes any number of collations after a name or a closed parenthesis. The bound
        // on at + 1 keeps the look at the collation's name inside the vector.
        while (at + 1 < types.size() && types[at] == T_COLLATE && IdsStartSet().Member(types[at + 1]))
            at += 2;
        return true;
    };
    // Leftover tokens mean a larger expression: in a + 1 the name is accepted but the cursor stops
    // at 1 of 3, so the result is false.
    return key() && at == types.size();
}

bool startsTableConstraint(int t) {
    // tcons has a branch for each of these; tcons_list relies on the same set to see that another
    // constraint follows without a comma.
    return t == T_CONSTRAINT || t == T_PRIMARY || t == T_UNIQUE || t == T_CHECK || t == T_FOREIGN;
}

bool startsColumnConstraint(int t) {
    // carglist loops as long as this holds, so a type missing here would end the column's
    // constraints early. NOT stands for both NOT NULL and NOT DEFERRABLE, which decision 49 tells
    // apart.
    switch (t) {
    case T_NOT:
    case T_NULL:
    case T_DEFAULT:
    case T_UNIQUE:
    case T_CONSTRAINT:
    case T_PRIMARY:
    case T_CHECK:
    case T_REFERENCES:
    case T_COLLATE:
    case T_DEFERRABLE:
        return true;
    default:
        return false;
    }
}

// Tokens with which a command of a trigger body begins.
bool startsTriggerCommand(int t) {
    // The set has to agree with the cases of trigger_cmd: a type added only here would enter the
    // loop of trigger_cmd_list and then fail in that rule's default branch.
    switch (t) {
    case T_DELETE:
    case T_UPDATE:
    case T_INSERT:
    case T_SELECT:
    case T_VALUES:
    case T_REPLACE:
    case T_WITH:
        return true;
    default:
        return false;
    }
}

// The items of a flat list under an imaginary root.
Ref<ITree> underRoot(ITreeAdaptor& adaptor, Ref<ITree> def, const Ref<ITree>& items) {
    return adaptor.becomeRoot(std::move(def), items);
}

namespace dfa49 = tables::parser_dfa49;

const TDfaTables& Dfa49Tables() {
    // The tables are unpacked on the first call and then shared by the decision objects of all
    // parsers; the language makes this initialization safe across threads.
    static const TDfaTables tables = TDfaTables::Unpack(dfa49::kEot, dfa49::kEof, dfa49::kMin, dfa49::kMax,
                                                        dfa49::kAccept, dfa49::kSpecial, dfa49::kTransition);
    return tables;
}

} // namespace

// ---------------------------------------------------------------------------
// Decision 49

TAntlrDFA49::TAntlrDFA49(TSqliteParser* p) : TAntlrDFA(p, dfa49::kDecision, Dfa49Tables()), parser(p) {}

std::u16string TAntlrDFA49::getDescription() const {
    return std::u16string(dfa49::kDescription);
}

int TAntlrDFA49::specialStateTransition(int s, IIntStream* input) {
    // State 0 tests the first token, state 1 the token after NOT; DEFERRABLE
    // is taken only when the whole deferral clause parses from the start.
    beginSpecialState(s, input);
    const int la = specialLA(s);
    // A value of -1 means that no transition fits. The numbers assigned below are states of the
    // automaton, not alternatives: NULL leads to state 3, while column_constraint handles it as
    // alternative 2.
    int next = -1;
    if (s == 0) {
        switch (la) {
        case T_NOT:
            next = 1;
            break;
        case T_DEFERRABLE:
            // If the trial parse fails, next stays -1 and the decision ends in specialStateFailed.
            if (parser->synpred6_Sqlite()) next = 2;
            break;
        case T_NULL:
            next = 3;
            break;
        case T_PRIMARY:
            next = 4;
            break;
        case T_UNIQUE:
            next = 5;
            break;
        case T_CHECK:
            next = 6;
            break;
        case T_REFERENCES:
            next = 7;
            break;
        case T_DEFAULT:
            next = 8;
            break;
        case T_COLLATE:
            next = 9;
            break;
        default:
            break;
        }
    } else if (la == T_NULL) {
        // NOT NULL therefore goes from state 0 to 1 and then to 10, apart from the state 3 of a
        // lone NULL.
        next = 10;
    } else if (la == T_DEFERRABLE && parser->synpred6_Sqlite()) {
        // NOT DEFERRABLE ends in the same state as DEFERRABLE alone, since one rule parses both
        // forms.
        next = 2;
    }
    // This pairs with beginSpecialState and runs on success and failure alike, before either
    // result is returned.
    endSpecialState(s, input);
    if (next >= 0) return next;
    return specialStateFailed(s, input);
}

TAntlrDFA49* TSqliteParser::GetDfa49() {
    // Created at first use and then kept by the parser; the caller gets a plain pointer and must
    // not delete it.
    if (!dfa49) dfa49 = make<TAntlrDFA49>(this);
    return dfa49.get();
}

// ---------------------------------------------------------------------------
// Decision 112

std::u16string TAntlrDFA112::getDescription() const {
    return u"835:14: ( T_COLUMN )?";
}

int TAntlrDFA112::predict(IIntStream* input) {
    // COLUMN right after ADD is always the keyword, as the engine reads it.
    const int first = input->LA(1);
    // One token settles this choice, so no tables are walked. 1 means the keyword is present.
    if (first == T_COLUMN) return 1;
    // 2 means the keyword is absent and the column's name begins here. A token that cannot begin a
    // name is reported as an error, and the result of noViable becomes the prediction.
    return NameStartSet().Member(first) ? 2 : noViable(0, input);
}

TAntlrDFA112* TSqliteParser::GetDfa112() {
    // Same lazy creation and ownership as for decision 49.
    if (!dfa112) dfa112 = make<TAntlrDFA112>(this);
    return dfa112.get();
}

// ---------------------------------------------------------------------------
// CREATE dispatch and CREATE VIRTUAL TABLE

TSqliteParser::RuleResult TSqliteParser::create_stmt() {
    auto r = begin();
    if (LA(1) != T_CREATE) {
        noViableAlt(27, 0);
        return r;
    }
    // The switch fills in these three together: the rule to run, its follow set and the imaginary
    // root for its tree. A new kind of object needs all of them.
    RuleResult (TSqliteParser::*rule)() = nullptr;
    FollowId follow{};
    int def = 0;
    // Nothing is consumed while choosing. In CREATE TEMP TRIGGER the second token is TEMP, so the
    // kind comes from the third; the chosen rule then starts at CREATE itself.
    int kind = LA(2);
    if (isTemp(kind)) {
        kind = LA(3);
        // TEMP is accepted before three kinds only. Without this test CREATE TEMP INDEX would
        // reach create_index_stmt, which has no step for TEMP and would fail there instead of at
        // this decision.
        if (kind != T_TABLE && kind != T_VIEW && kind != T_TRIGGER) {
            noViableAlt(27, 3);
            return r;
        }
    }
    switch (kind) {
    case T_TABLE:
        rule = &TSqliteParser::create_table_stmt;
        follow = FOLLOW_create_table_stmt_in_create_stmt;
        def = CREATE_TABLE_DEF;
        break;
    case T_VIRTUAL:
        rule = &TSqliteParser::create_virtual_table_stmt;
        follow = FOLLOW_create_virtual_table_stmt_in_create_stmt;
        def = CREATE_VIRTUAL_DEF;
        break;
    case T_VIEW:
        rule = &TSqliteParser::create_view_stmt;
        follow = FOLLOW_create_view_stmt_in_create_stmt;
        def = CREATE_VIEW_DEF;
        break;
    case T_TRIGGER:
        rule = &TSqliteParser::create_trigger_stmt;
        follow = FOLLOW_create_trigger_stmt_in_create_stmt;
        def = CREATE_TRIGGER_DEF;
        break;
    // UNIQUE can only introduce an index here, so both words lead to the same rule, which matches
    // the optional UNIQUE itself.
    case T_UNIQUE:
    case T_INDEX:
        rule = &TSqliteParser::create_index_stmt;
        follow = FOLLOW_create_index_stmt_in_create_stmt;
        def = CREATE_INDEX_DEF;
        break;
    default:
        noViableAlt(27, 1);
        return r;
    }
    auto items = root();
    if (!call(items, rule, follow)) return r;
    Ref<ITree> t;
    // While backtracking t stays null, because a trial parse needs only success or failure and no
    // tree. The other rules with an imaginary root follow the same pattern.
    if (!backtracking()) t = underRoot(*adaptor, imaginary(def), items.flat());
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::create_virtual_table_stmt() {
    auto r = begin();
    auto t = root();
    if (!token(t, T_CREATE, FOLLOW_T_CREATE_in_create_virtual_table_stmt) ||
        !token(t, T_VIRTUAL, FOLLOW_T_VIRTUAL_in_create_virtual_table_stmt) ||
        !token(t, T_TABLE, FOLLOW_T_TABLE_in_create_virtual_table_stmt))
        return r;
    // Optional parts are guarded by one token of lookahead: the rule is called only if its first
    // token is there, and a failure inside it fails the statement.
    if (LA(1) == T_IF &&
        !call(t, &TSqliteParser::ifnotexists, FOLLOW_ifnotexists_in_create_virtual_table_stmt))
        return r;
    if (!call(t, &TSqliteParser::dbname, FOLLOW_dbname_in_create_virtual_table_stmt) ||
        !token(t, T_USING, FOLLOW_T_USING_in_create_virtual_table_stmt) ||
        !call(t, &TSqliteParser::nm, FOLLOW_nm_in_create_virtual_table_stmt))
        return r;
    // The arguments may be missing altogether, as in USING m; then no argument node is added.
    if (LA(1) == LP &&
        !call(t, &TSqliteParser::vtabarglist_opt, FOLLOW_vtabarglist_opt_in_create_virtual_table_stmt))
        return r;
    finish(r, t);
    return r;
}

namespace {

// A real token type other than ";": one argument token of a virtual table.
bool isArgumentToken(int t) {
    // The test is a numeric range, so it depends on the token types being numbered between NOT_EQ
    // and ID_2. A type numbered outside that range would be refused as an argument.
    return t >= NOT_EQ && t <= ID_2 && t != SEMI;
}

} // namespace

TSqliteParser::RuleResult TSqliteParser::vtabarglist_opt() {
    auto r = begin();
    auto items = root();
    // Only the opening parenthesis is matched here. vtabarglist consumes the closing one, so no RP
    // may be expected after the call.
    if (!token(items, LP, FOLLOW_LP_in_vtabarglist_opt, false) ||
        !call(items, &TSqliteParser::vtabarglist, FOLLOW_vtabarglist_in_vtabarglist_opt))
        return r;
    Ref<ITree> t;
    if (!backtracking()) t = underRoot(*adaptor, imaginary(VTABARGLIST_OPT_DEF), items.flat());
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::vtabarglist() {
    auto r = begin();
    auto t = root();
    // The argument tokens up to the parenthesis that closes the list, which
    // is the last node; parentheses inside must balance, as the engine reads
    // them.
    for (int depth = 0;;) {
        const int type = LA(1);
        // End of input and ";" arrive here, so an unclosed list ends in an error rather than
        // running on into the next statement.
        if (!isArgumentToken(type)) {
            earlyExit(31);
            return r;
        }
        // The token is fetched first because matchAny moves the input past it. Commas are added
        // like other tokens, so splitting the list into arguments is left to the reader of the
        // tree.
        Ref<IToken> arg = input->LT(1);
        matchAny(input.get());
        if (t) t.add(adaptor->CreateWithToken(arg));
        if (type == LP) ++depth;
        // The comparison uses depth before it is lowered. In (a, f(b)) the LP of f raises depth to
        // 1, its RP compares 1 with 0 and lowers it to 0, and the last RP finds 0 and ends the
        // loop.
        if (type == RP && depth-- == 0) break;
    }
    finish(r, t);
    return r;
}

// ---------------------------------------------------------------------------
// CREATE TABLE

TSqliteParser::RuleResult TSqliteParser::create_table_stmt() {
    auto r = begin();
    auto t = root();
    if (!token(t, T_CREATE, FOLLOW_T_CREATE_in_create_table_stmt)) return r;
    if (isTemp(LA(1)) && !call(t, &TSqliteParser::temp, FOLLOW_temp_in_create_table_stmt)) return r;
    if (!token(t, T_TABLE, FOLLOW_T_TABLE_in_create_table_stmt)) return r;
    if (LA(1) == T_IF && !call(t, &TSqliteParser::ifnotexists, FOLLOW_ifnotexists_in_create_table_stmt))
        return r;
    if (!call(t, &TSqliteParser::dbname, FOLLOW_dbname_in_create_table_stmt)) return r;
    // The token after the name decides the form: a parenthesis opens a column list, AS a query.
    // WITHOUT is looked for only after a column list, so a table made from a query takes no table
    // options.
    if (LA(1) == LP) {
        if (!call(t, &TSqliteParser::table_column_stmt, FOLLOW_table_column_stmt_in_create_table_stmt))
            return r;
        if (LA(1) == T_WITHOUT &&
            !call(t, &TSqliteParser::table_options, FOLLOW_table_options_in_create_table_stmt))
            return r;
    } else if (LA(1) == T_AS) {
        if (!call(t, &TSqliteParser::table_select_stmt, FOLLOW_table_select_stmt_in_create_table_stmt))
            return r;
    } else {
        noViableAlt(35, 0);
        return r;
    }
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::table_column_stmt() {
    auto r = begin();
    auto t = root();
    // Names of an earlier table must go before column adds new ones, or a quoted key could match a
    // column this table does not have.
    tableColumns_.clear();
    if (!token(t, LP, FOLLOW_LP_in_table_column_stmt, false) ||
        !call(t, &TSqliteParser::column_list, FOLLOW_column_list_in_table_column_stmt))
        return r;
    // column_list stops at a comma that is not followed by a name, so a comma still waiting here
    // must lead to table constraints. A trailing comma, as in (a, ), fails inside tcons_list.
    if (LA(1) == COMMA) {
        if (!token(t, COMMA, FOLLOW_COMMA_in_table_column_stmt, false) ||
            !call(t, &TSqliteParser::tcons_list, FOLLOW_tcons_list_in_table_column_stmt))
            return r;
    }
    if (!token(t, RP, FOLLOW_RP_in_table_column_stmt, false)) return r;
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::table_options() {
    auto r = begin();
    auto t = root();
    if (!token(t, T_WITHOUT, FOLLOW_T_WITHOUT_in_table_options)) return r;
    // ROWID, written as a plain word, is the only table option.
    const Ref<IToken> option = input->LT(1);
    if (NameStartSet().Member(option->GetType()) && !isRowid(*option) &&
        !refuseAt(34, option->getTokenIndex()))
        return r;
    if (!call(t, &TSqliteParser::nm, FOLLOW_nm_in_table_options)) return r;
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::column_list() {
    auto r = begin();
    auto items = root();
    if (!call(items, &TSqliteParser::column, FOLLOW_column_in_column_list)) return r;
    // Columns and table constraints share the comma, so the second token decides. In (a, b, CHECK
    // (a > 0)) the loop takes the comma before b but leaves the one before CHECK to
    // table_column_stmt.
    while (LA(1) == COMMA && NameStartSet().Member(LA(2))) {
        if (!token(items, COMMA, FOLLOW_COMMA_in_column_list, false) ||
            !call(items, &TSqliteParser::column, FOLLOW_column_in_column_list))
            return r;
    }
    Ref<ITree> t;
    if (!backtracking()) t = underRoot(*adaptor, imaginary(COLUMN_LIST_DEF), items.flat());
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::tcons_list() {
    auto r = begin();
    auto items = root();
    if (!call(items, &TSqliteParser::tcons, FOLLOW_tcons_in_tcons_list)) return r;
    // The engine takes table constraints with or without commas between them.
    // After a name alone the comma stays in the tree: it tells that the name
    // does not belong to the constraint after it.
    while (LA(1) == COMMA || startsTableConstraint(LA(1))) {
        // The flag must be read before the next tcons call overwrites it. In CONSTRAINT a, CHECK
        // (x), UNIQUE (y) the first comma is kept, because a stood alone, and the second is
        // dropped, because CHECK reset the flag.
        if (LA(1) == COMMA && !token(items, COMMA, FOLLOW_COMMA_in_tcons_list, tconsNameAlone_)) return r;
        if (!call(items, &TSqliteParser::tcons, FOLLOW_tcons_in_tcons_list)) return r;
    }
    Ref<ITree> t;
    if (!backtracking()) t = underRoot(*adaptor, imaginary(TCONS_LIST_DEF), items.flat());
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::column() {
    auto r = begin();
    auto items = root();
    // The token is held before nm moves past it, because its text is needed for the list of
    // columns.
    const Ref<IToken> name = input->LT(1);
    if (!call(items, &TSqliteParser::nm, FOLLOW_nm_in_column)) return r;
    // Names are stored without their quotes, so that "a" and a count as the same column. All
    // columns are in the list before the first table constraint is parsed, since column_list runs
    // ahead of tcons_list.
    tableColumns_.push_back(
        schema::DequoteIdentifier(QString::fromStdU16String(name->getText())).toStdU16String());
    // The type is optional: in a PRIMARY KEY the token after the name begins a constraint, not a
    // type, and no type node is added.
    if (IdsStartSet().Member(LA(1)) && !call(items, &TSqliteParser::typetoken, FOLLOW_typetoken_in_column))
        return r;
    // Called even if no constraint follows; the loop in carglist then runs zero times, and the
    // column still gets an empty CARGLIST_DEF node.
    if (!call(items, &TSqliteParser::carglist, FOLLOW_carglist_in_column)) return r;
    Ref<ITree> t;
    if (!backtracking()) t = underRoot(*adaptor, imaginary(COLUMN_DEF), items.flat());
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::carglist() {
    auto r = begin();
    auto items = root();
    while (startsColumnConstraint(LA(1))) {
        if (!call(items, &TSqliteParser::carg, FOLLOW_carg_in_carglist)) return r;
    }
    Ref<ITree> t;
    if (!backtracking()) t = underRoot(*adaptor, imaginary(CARGLIST_DEF), items.flat());
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::carg() {
    auto r = begin();
    auto items = root();
    // Each constraint gets a COL_CONSTRAINT_DEF root of its own, which keeps the flat nodes of
    // neighbouring constraints apart.
    if (!call(items, &TSqliteParser::column_constraint, FOLLOW_column_constraint_in_carg)) return r;
    Ref<ITree> t;
    if (!backtracking()) t = underRoot(*adaptor, imaginary(COL_CONSTRAINT_DEF), items.flat());
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::column_constraint() {
    auto r = begin();
    auto t = root();
    if (LA(1) == T_CONSTRAINT) {
        if (!token(t, T_CONSTRAINT, FOLLOW_T_CONSTRAINT_in_column_constraint) ||
            !call(t, &TSqliteParser::nm, FOLLOW_nm_in_column_constraint_name))
            return r;
        // A name alone names nothing: the engine keeps it for the
        // constraint after it, if any.
        if (!startsColumnConstraint(LA(1)) || LA(1) == T_CONSTRAINT) {
            finish(r, t);
            return r;
        }
    }
    // One token is not enough here, because NOT begins two different constraints; the prediction
    // looks further without consuming anything.
    const int alt = GetDfa49()->predict(input.get());
    // Whether the prediction failed is told by the parser's state, not by the number returned, so
    // it is checked before the switch, whose default would otherwise try a COLLATE.
    if (failed()) return r;
    // Yields true if there is no ON, so an absent conflict clause does not break the chain of &&
    // in the cases below.
    auto conflict = [&](FollowId follow) {
        return LA(1) != T_ON || call(t, &TSqliteParser::conflict_clause, follow);
    };
    bool ok = true;
    switch (alt) {
    case 1:
        ok = call(t, &TSqliteParser::defer_subclause, FOLLOW_defer_subclause_in_column_constraint);
        break;
    case 2:
        ok = token(t, T_NULL, FOLLOW_T_NULL_in_column_constraint) &&
             conflict(FOLLOW_conflict_clause_in_column_constraint);
        break;
    case 3:
        ok = token(t, T_NOT, FOLLOW_T_NOT_in_column_constraint) &&
             token(t, T_NULL, FOLLOW_T_NULL_in_column_constraint) &&
             conflict(FOLLOW_conflict_clause_in_column_constraint);
        break;
    case 4:
        // The order is fixed: direction, conflict clause, AUTOINCREMENT. PRIMARY KEY DESC ON
        // CONFLICT IGNORE is accepted, whereas a direction after the conflict clause is not taken
        // by this rule.
        ok = token(t, T_PRIMARY, FOLLOW_T_PRIMARY_in_column_constraint) &&
             token(t, T_KEY, FOLLOW_T_KEY_in_column_constraint) &&
             (!(LA(1) == T_ASC || LA(1) == T_DESC) ||
              call(t, &TSqliteParser::sortorder, FOLLOW_sortorder_in_column_constraint)) &&
             conflict(FOLLOW_conflict_clause_in_column_constraint_key) &&
             (LA(1) != T_AUTOINCRE || token(t, T_AUTOINCRE, FOLLOW_T_AUTOINCRE_in_column_constraint));
        break;
    case 5:
        ok = token(t, T_UNIQUE, FOLLOW_T_UNIQUE_in_column_constraint) &&
             conflict(FOLLOW_conflict_clause_in_column_constraint);
        break;
    case 6:
        // No conflict clause after a column's CHECK, as the engine reads it.
        ok = token(t, T_CHECK, FOLLOW_T_CHECK_in_column_constraint) &&
             token(t, LP, FOLLOW_LP_in_column_constraint, false) &&
             call(t, &TSqliteParser::expr_opt, FOLLOW_expr_opt_in_column_constraint) &&
             token(t, RP, FOLLOW_RP_in_column_constraint, false);
        break;
    case 7:
        // The parent's columns and the actions are both optional. A deferral after them is not
        // matched here: carglist meets it as a constraint of its own, under alternative 1, unlike
        // in a table's FOREIGN KEY.
        ok = token(t, T_REFERENCES, FOLLOW_T_REFERENCES_in_column_constraint) &&
             call(t, &TSqliteParser::nm, FOLLOW_nm_in_column_constraint_parent) &&
             (LA(1) != LP || call(t, &TSqliteParser::eidlist_opt, FOLLOW_eidlist_opt_in_column_constraint)) &&
             (!(LA(1) == T_MATCH || LA(1) == T_ON) ||
              call(t, &TSqliteParser::refargs, FOLLOW_refargs_in_column_constraint));
        break;
    case 8:
        ok = token(t, T_DEFAULT, FOLLOW_T_DEFAULT_in_column_constraint) &&
             call(t, &TSqliteParser::default_value_opt, FOLLOW_default_value_opt_in_column_constraint);
        break;
    default:
        // Alternative 9, COLLATE, is what remains after the cases above.
        ok = call(t, &TSqliteParser::collate, FOLLOW_collate_in_column_constraint);
        break;
    }
    if (!ok) return r;
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::default_value_opt() {
    auto r = begin();
    auto items = root();
    if (!call(items, &TSqliteParser::default_value, FOLLOW_default_value_in_default_value_opt)) return r;
    Ref<ITree> t;
    if (!backtracking()) t = underRoot(*adaptor, imaginary(DEFAULT_VALUE_DEF), items.flat());
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::default_value() {
    auto r = begin();
    auto t = root();
    // The first token is remembered so that comparing it with the next one, after the optional
    // sign, tells whether a sign was consumed. For -5 la is MINUS and value is INT, so they
    // differ; for 5 both are INT.
    const int la = LA(1);
    if (la == INT || la == TFLOAT || la == STRINGLITERAL || la == T_NULL || la == PLUS || la == MINUS ||
        la == BLOB) {
        if ((la == PLUS || la == MINUS) && !call(t, &TSqliteParser::sign, FOLLOW_sign_in_default_value))
            return r;
        // After a sign the engine also takes CURRENT_TIME and its kin.
        const int value = LA(1);
        if (la != value && (value == T_CURR_DATE || value == T_CURR_TIME || value == T_CURR_TIMESTAMP)) {
            // These words go through did rather than term, although the follow set is that of
            // term, because they stand in a literal's place after the sign.
            if (!call(t, &TSqliteParser::did, FOLLOW_term_in_default_value)) return r;
        } else if (la != value && quotedIdentifierAt(1)) {
            // A name in double quotes or backquotes is no literal to sign.
            noViableAlt(51, 0);
            return r;
        } else if (!call(t, &TSqliteParser::term, FOLLOW_term_in_default_value)) {
            return r;
        }
    } else if (la == LP) {
        // Unlike those of CHECK, these parentheses stay in the tree, so an expression as default
        // can be told from a bare literal or word.
        if (!token(t, LP, FOLLOW_LP_in_default_value) ||
            !call(t, &TSqliteParser::expr_opt, FOLLOW_expr_opt_in_default_value) ||
            !token(t, RP, FOLLOW_RP_in_default_value))
            return r;
    } else if (IdStartSet().Member(la)) {
        if (!call(t, &TSqliteParser::did, FOLLOW_did_in_default_value)) return r;
    } else {
        noViableAlt(51, 0);
        return r;
    }
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::tcons() {
    auto r = begin();
    auto t = root();
    if (LA(1) == T_CONSTRAINT) {
        if (!token(t, T_CONSTRAINT, FOLLOW_T_CONSTRAINT_in_tcons) ||
            !call(t, &TSqliteParser::nm, FOLLOW_nm_in_tcons_name))
            return r;
        // A name alone, as in a column's constraints.
        tconsNameAlone_ = !startsTableConstraint(LA(1)) || LA(1) == T_CONSTRAINT;
        if (tconsNameAlone_) {
            finish(r, t);
            return r;
        }
    }
    // Reset for unnamed constraints as well; a true left over from an earlier bare name would keep
    // the comma after this constraint in the tree.
    tconsNameAlone_ = false;
    auto conflict = [&](FollowId follow) {
        return LA(1) != T_ON || call(t, &TSqliteParser::conflict_clause, follow);
    };
    bool ok = true;
    switch (LA(1)) {
    case T_PRIMARY:
        // AUTOINCREMENT belongs inside the parentheses here, after the last key, as in PRIMARY KEY
        // (a AUTOINCREMENT), and the conflict clause comes after them.
        ok = token(t, T_PRIMARY, FOLLOW_T_PRIMARY_in_tcons) && token(t, T_KEY, FOLLOW_T_KEY_in_tcons) &&
             token(t, LP, FOLLOW_LP_in_tcons, false) &&
             call(t, &TSqliteParser::keylist, FOLLOW_keylist_in_tcons_primary) &&
             (LA(1) != T_AUTOINCRE || token(t, T_AUTOINCRE, FOLLOW_T_AUTOINCRE_in_tcons)) &&
             token(t, RP, FOLLOW_RP_in_tcons, false) && conflict(FOLLOW_conflict_clause_in_tcons);
        break;
    case T_UNIQUE:
        ok = token(t, T_UNIQUE, FOLLOW_T_UNIQUE_in_tcons) && token(t, LP, FOLLOW_LP_in_tcons, false) &&
             call(t, &TSqliteParser::keylist, FOLLOW_keylist_in_tcons) &&
             token(t, RP, FOLLOW_RP_in_tcons, false) && conflict(FOLLOW_conflict_clause_in_tcons);
        break;
    case T_CHECK:
        // A table's CHECK takes a conflict clause, which the column form does not.
        ok = token(t, T_CHECK, FOLLOW_T_CHECK_in_tcons) && token(t, LP, FOLLOW_LP_in_tcons_check, false) &&
             call(t, &TSqliteParser::expr_opt, FOLLOW_expr_opt_in_tcons) &&
             token(t, RP, FOLLOW_RP_in_tcons, false) && conflict(FOLLOW_conflict_clause_in_tcons);
        break;
    case T_FOREIGN:
        // The child columns go through idxlist, which takes bare names only, not through keylist
        // with its collations and sort orders. The deferral is part of this constraint, and NOT
        // can mean nothing else at this point, so one token of lookahead is enough.
        ok = token(t, T_FOREIGN, FOLLOW_T_FOREIGN_in_tcons) && token(t, T_KEY, FOLLOW_T_KEY_in_tcons) &&
             token(t, LP, FOLLOW_LP_in_tcons, false) &&
             call(t, &TSqliteParser::idxlist, FOLLOW_idxlist_in_tcons) &&
             token(t, RP, FOLLOW_RP_in_tcons_foreign, false) &&
             token(t, T_REFERENCES, FOLLOW_T_REFERENCES_in_tcons) &&
             call(t, &TSqliteParser::nm, FOLLOW_nm_in_tcons_parent) &&
             (LA(1) != LP || call(t, &TSqliteParser::eidlist_opt, FOLLOW_eidlist_opt_in_tcons)) &&
             (!(LA(1) == T_MATCH || LA(1) == T_ON) ||
              call(t, &TSqliteParser::refargs, FOLLOW_refargs_in_tcons)) &&
             (!(LA(1) == T_NOT || LA(1) == T_DEFERRABLE) ||
              call(t, &TSqliteParser::defer_subclause, FOLLOW_defer_subclause_in_tcons));
        break;
    default:
        noViableAlt(61, 0);
        return r;
    }
    if (!ok) return r;
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::defer_subclause() {
    auto r = begin();
    auto items = root();
    // NOT stays in the tree as the first child, which is what tells NOT DEFERRABLE from
    // DEFERRABLE. Both column and table constraints use this rule.
    if (LA(1) == T_NOT && !token(items, T_NOT, FOLLOW_T_NOT_in_defer_subclause)) return r;
    if (!token(items, T_DEFERRABLE, FOLLOW_T_DEFERRABLE_in_defer_subclause)) return r;
    if (LA(1) == T_INITIALLY && !call(items, &TSqliteParser::init_deferred_pred_opt,
                                      FOLLOW_init_deferred_pred_opt_in_defer_subclause))
        return r;
    Ref<ITree> t;
    if (!backtracking()) t = underRoot(*adaptor, imaginary(DEFER_SUBCLAUSE_DEF), items.flat());
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::init_deferred_pred_opt() {
    auto r = begin();
    auto t = root();
    // INITIALLY must be followed by one of the two words; there is no default if neither is
    // written.
    if (!token(t, T_INITIALLY, FOLLOW_T_INITIALLY_in_init_deferred_pred_opt) ||
        !matchSet(t, LA(1) == T_DEFERRED || LA(1) == T_IMMEDIATE))
        return r;
    finish(r, t);
    return r;
}

// ---------------------------------------------------------------------------
// CREATE VIEW and the shared small rules

TSqliteParser::RuleResult TSqliteParser::table_select_stmt() {
    auto r = begin();
    auto t = root();
    // The query of CREATE TABLE AS is parsed without the TStoredQuery guard that a view's query
    // gets.
    if (!token(t, T_AS, FOLLOW_T_AS_in_table_select_stmt) ||
        !call(t, &TSqliteParser::select_stmt, FOLLOW_select_stmt_in_table_select_stmt))
        return r;
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::create_view_stmt() {
    auto r = begin();
    auto t = root();
    if (!token(t, T_CREATE, FOLLOW_T_CREATE_in_create_view_stmt)) return r;
    if (isTemp(LA(1)) && !call(t, &TSqliteParser::temp, FOLLOW_temp_in_create_view_stmt)) return r;
    if (!token(t, T_VIEW, FOLLOW_T_VIEW_in_create_view_stmt)) return r;
    if (LA(1) == T_IF && !call(t, &TSqliteParser::ifnotexists, FOLLOW_ifnotexists_in_create_view_stmt))
        return r;
    if (!call(t, &TSqliteParser::dbname, FOLLOW_dbname_in_create_view_stmt)) return r;
    if (LA(1) == LP && !call(t, &TSqliteParser::eidlist_opt, FOLLOW_eidlist_opt_in_create_view_stmt))
        return r;
    if (!token(t, T_AS, FOLLOW_T_AS_in_create_view_stmt)) return r;
    {
        // The block limits the guard's lifetime to the view's query: it is released when the
        // SELECT is done, also if the rule returns early.
        TStoredQuery stored(*this);
        if (!call(t, &TSqliteParser::select_stmt, FOLLOW_select_stmt_in_create_view_stmt)) return r;
    }
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::eidlist_opt() {
    auto r = begin();
    auto t = root();
    // Callers test for the parenthesis first. Both parentheses are dropped, so what remains is the
    // IDXLIST_DEF node of idxlist.
    if (!token(t, LP, FOLLOW_LP_in_eidlist_opt, false) ||
        !call(t, &TSqliteParser::idxlist, FOLLOW_idxlist_in_eidlist_opt) ||
        !token(t, RP, FOLLOW_RP_in_eidlist_opt, false))
        return r;
    finish(r, t);
    return r;
}

bool TSqliteParser::keyIsStrayString(int from, int to) {
    // Both ends are included, and the indexes count hidden tokens too, which are skipped here
    // along with opening parentheses. The first token left decides the answer, so nothing after it
    // is looked at.
    for (int i = from; i <= to; ++i) {
        const Ref<IToken> token = input->get(i);
        if (!token || token->GetChannel() != kDefaultChannel || token->GetType() == LP) continue;
        const std::u16string& text = token->getText();
        // A key that is not a string in double quotes is never stray: a plain name and a string in
        // single quotes both give false.
        if (token->GetType() != STRINGLITERAL || text.empty() || text[0] != u'"') return false;
        // The engine compares names with ASCII letters folded, and no others.
        auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
        // Unquoted in the same way as the names that column stores, so the two sides are
        // comparable.
        const std::u16string key =
            schema::DequoteIdentifier(QString::fromStdU16String(text)).toStdU16String();
        // With a column A, the key "a" matches and the result is false; "b" matches nothing and
        // gives true. An empty column list also gives true.
        return std::none_of(tableColumns_.begin(), tableColumns_.end(), [&](const std::u16string& column) {
            // Both ranges are passed with their ends, so names of different length are unequal and
            // a mere prefix does not match.
            return std::equal(column.begin(), column.end(), key.begin(), key.end(),
                              [&](char16_t a, char16_t b) { return fold(a) == fold(b); });
        });
    }
    return false;
}

TSqliteParser::RuleResult TSqliteParser::idxlist() {
    auto r = begin();
    auto items = root();
    // Each entry must be a name, so an empty list fails here, as does an expression.
    if (!call(items, &TSqliteParser::nm, FOLLOW_nm_in_idxlist)) return r;
    while (LA(1) == COMMA) {
        if (!token(items, COMMA, FOLLOW_COMMA_in_idxlist, false) ||
            !call(items, &TSqliteParser::nm, FOLLOW_nm_in_idxlist))
            return r;
    }
    Ref<ITree> t;
    if (!backtracking()) t = underRoot(*adaptor, imaginary(IDXLIST_DEF), items.flat());
    finish(r, t);
    return r;
}

bool TSqliteParser::keyIsName() {
    // CAST and RAISE begin expressions there, as the engine reads them.
    if (!NameStartSet().Member(LA(1)) || LA(1) == T_CAST || LA(1) == T_RAISE) return false;
    auto ends = [](int t) {
        // End of input counts as an end, so a statement that breaks off after a name is still read
        // as a name.
        return t == COMMA || t == RP || t == T_ASC || t == T_DESC || t == T_AUTOINCRE || t == kEOF;
    };
    // In a COLLATE nocase DESC the fourth token is DESC, so this is a name with its collation. In
    // a + 1 the second token ends nothing, and with two collations the fourth is COLLATE, so both
    // go to the expression rule. Only lookahead is used; nothing is consumed.
    return ends(LA(2)) || (LA(2) == T_COLLATE && IdsStartSet().Member(LA(3)) && ends(LA(4)));
}

// The keys of PRIMARY KEY and UNIQUE: (IDXLIST_DEF key+), each key a name
// with its collation (nm T_COLLATE ids) or an expression (EXPR_DEF), then its
// sort order. A list of plain names gives the tree of idxlist.
TSqliteParser::RuleResult TSqliteParser::keylist() {
    auto r = begin();
    auto items = root();
    // The flag lets the body run once before a comma is required, so an empty key list fails
    // inside the body.
    for (bool first = true; first || LA(1) == COMMA; first = false) {
        if (!first && !token(items, COMMA, FOLLOW_COMMA_in_keylist, false)) return r;
        if (keyIsName()) {
            const int at = input->LT(1)->getTokenIndex();
            // A name is a single token, so the range starts and ends at the same index. The check
            // comes before nm, while that token is still ahead.
            if (keyIsStrayString(at, at) && !refuseAt(62, at)) return r;
            if (!call(items, &TSqliteParser::nm, FOLLOW_nm_in_keylist)) return r;
            if (LA(1) == T_COLLATE && !call(items, &TSqliteParser::collate, FOLLOW_collate_in_keylist))
                return r;
        } else {
            // The two indexes frame the expression: the first is taken before the call, the last
            // from LT(-1), the token just consumed.
            const int from = input->LT(1)->getTokenIndex();
            if (!call(items, &TSqliteParser::expr_opt, FOLLOW_expr_opt_in_keylist)) return r;
            const int to = input->LT(-1)->getTokenIndex();
            // The expression rule accepts more than a key may be, so its tokens are checked
            // afterwards: (a) passes as a parenthesized column, a + 1 is refused. The string check
            // runs only on keys whose shape has passed.
            if ((!keyNamesColumn(typesBetween(from, to)) || keyIsStrayString(from, to)) &&
                !refuseAt(62, from))
                return r;
        }
        if ((LA(1) == T_ASC || LA(1) == T_DESC) &&
            !call(items, &TSqliteParser::sortorder, FOLLOW_sortorder_in_keylist))
            return r;
    }
    Ref<ITree> t;
    // The root is the same as that of idxlist, so code that reads key lists must also expect
    // collation, expression and sort order nodes among the children.
    if (!backtracking()) t = underRoot(*adaptor, imaginary(IDXLIST_DEF), items.flat());
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::temp() {
    auto r = begin();
    auto t = root();
    if (!matchSet(t, isTemp(LA(1)))) return r;
    finish(r, t);
    return r;
}

// ---------------------------------------------------------------------------
// CREATE TRIGGER

TSqliteParser::RuleResult TSqliteParser::create_trigger_stmt() {
    auto r = begin();
    auto t = root();
    if (!token(t, T_CREATE, FOLLOW_T_CREATE_in_create_trigger_stmt)) return r;
    if (isTemp(LA(1)) && !call(t, &TSqliteParser::temp, FOLLOW_temp_in_create_trigger_stmt)) return r;
    if (!token(t, T_TRIGGER, FOLLOW_T_TRIGGER_in_create_trigger_stmt)) return r;
    if (LA(1) == T_IF && !call(t, &TSqliteParser::ifnotexists, FOLLOW_ifnotexists_in_create_trigger_stmt))
        return r;
    if (!call(t, &TSqliteParser::tableview_name, FOLLOW_tableview_name_in_create_trigger_stmt)) return r;
    // BEFORE, AFTER and INSTEAD OF are optional. If none is written no node is added, and the
    // event must follow at once.
    const int when = LA(1);
    if ((when == T_BEFORE || when == T_AFTER || when == T_INSTEAD) &&
        !call(t, &TSqliteParser::trigger_event, FOLLOW_trigger_event_in_create_trigger_stmt))
        return r;
    if (!call(t, &TSqliteParser::database_event, FOLLOW_database_event_in_create_trigger_stmt) ||
        !token(t, T_ON, FOLLOW_T_ON_in_create_trigger_stmt) ||
        !call(t, &TSqliteParser::dbname, FOLLOW_dbname_in_create_trigger_stmt))
        return r;
    if (LA(1) == T_FOR && !call(t, &TSqliteParser::for_stmt, FOLLOW_for_stmt_in_create_trigger_stmt))
        return r;
    // WHEN is not matched here: it belongs to trigger_action, together with the body.
    if (!call(t, &TSqliteParser::trigger_action, FOLLOW_trigger_action_in_create_trigger_stmt)) return r;
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::trigger_event() {
    auto r = begin();
    auto t = root();
    switch (LA(1)) {
    case T_BEFORE:
    case T_AFTER:
        // The token to match is the lookahead itself, so the two keywords share one branch and the
        // tree keeps the one that was written.
        if (!token(t, LA(1), FOLLOW_keyword_in_trigger_event)) return r;
        break;
    case T_INSTEAD:
        if (!token(t, T_INSTEAD, FOLLOW_T_INSTEAD_in_trigger_event) ||
            !token(t, T_OF, FOLLOW_T_OF_in_trigger_event))
            return r;
        break;
    default:
        noViableAlt(98, 0);
        return r;
    }
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::database_event() {
    auto r = begin();
    auto t = root();
    const int la = LA(1);
    if (la == T_DELETE || la == T_INSERT) {
        if (!token(t, la, FOLLOW_keyword_in_database_event)) return r;
    } else if (la == T_UPDATE) {
        // UPDATE alone does not settle the form, so the second token is read before anything is
        // consumed: OF brings a list of columns, as in UPDATE OF a, b ON t, and ON means that no
        // columns are named.
        const int next = LA(2);
        Set_LA(99, 3, next);
        if (next == T_OF) {
            if (!token(t, T_UPDATE, FOLLOW_T_UPDATE_in_database_event_of) ||
                !token(t, T_OF, FOLLOW_T_OF_in_database_event) ||
                !call(t, &TSqliteParser::collist, FOLLOW_collist_in_database_event))
                return r;
        } else if (next == T_ON) {
            if (!token(t, T_UPDATE, FOLLOW_keyword_in_database_event)) return r;
        } else {
            noViableAlt(99, 3);
            return r;
        }
    } else {
        noViableAlt(99, 0);
        return r;
    }
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::for_stmt() {
    auto r = begin();
    auto t = root();
    if (!token(t, T_FOR, FOLLOW_T_FOR_in_for_stmt) || !token(t, T_EACH, FOLLOW_T_EACH_in_for_stmt) ||
        !token(t, T_ROW, FOLLOW_T_ROW_in_for_stmt))
        return r;
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::trigger_action() {
    auto r = begin();
    // The guard lives until the rule returns, so it covers the WHEN condition as well as the
    // commands of the body.
    TStoredQuery stored(*this);
    auto items = root();
    if (LA(1) == T_WHEN) {
        // The condition is built in a root of its own, so that WHEN becomes the parent of the
        // condition alone. The finished subtree is then added in front of the command list.
        auto when = root();
        Ref<IToken> keyword = input->LT(1);
        if (!token(when, T_WHEN, FOLLOW_T_WHEN_in_trigger_action, false)) return r;
        if (when) when = adaptor->becomeRoot(adaptor->CreateWithToken(keyword), when.flat());
        if (!call(when, &TSqliteParser::expr_opt, FOLLOW_expr_opt_in_trigger_action)) return r;
        items.add(when.flat());
    }
    // BEGIN and END are matched but left out of the tree; TRIGGER_ACTION_DEF marks the extent of
    // the body instead.
    if (!token(items, T_BEGIN, FOLLOW_T_BEGIN_in_trigger_action, false) ||
        !call(items, &TSqliteParser::trigger_cmd_list, FOLLOW_trigger_cmd_list_in_trigger_action) ||
        !token(items, T_END, FOLLOW_T_END_in_trigger_action, false))
        return r;
    Ref<ITree> t;
    if (!backtracking()) t = underRoot(*adaptor, imaginary(TRIGGER_ACTION_DEF), items.flat());
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::trigger_cmd_list() {
    auto r = begin();
    auto items = root();
    int count = 0;
    while (startsTriggerCommand(LA(1))) {
        // The semicolon is required after each command, including the last one before END.
        if (!call(items, &TSqliteParser::trigger_cmd, FOLLOW_trigger_cmd_in_trigger_cmd_list) ||
            !token(items, SEMI, FOLLOW_SEMI_in_trigger_cmd_list, false))
            return r;
        ++count;
    }
    // A body needs at least one command. If earlyExit returns true, the rule goes on and yields a
    // list node without children.
    if (count == 0 && !earlyExit(90)) return r;
    Ref<ITree> t;
    if (!backtracking()) t = underRoot(*adaptor, imaginary(TRIGGER_CMD_LIST_DEF), items.flat());
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::trigger_cmd() {
    auto r = begin();
    auto t = root();
    // Inside a trigger the engine takes neither a schema before the table's
    // name nor INDEXED BY or NOT INDEXED after it.
    auto table = [&](FollowId follow) {
        // A name followed by a dot is a schema prefix: for main.t the refusal points at main. If
        // refuseAt returns true, table_name goes on to parse the name.
        if (NameStartSet().Member(LA(1)) && LA(2) == DOT && !refuseAt(98, input->LT(1)->getTokenIndex()))
            return false;
        return call(t, &TSqliteParser::table_name, follow);
    };
    auto indexed = [&](FollowId) {
        // The follow set is not used, since no rule is called and no token is consumed; the
        // parameter keeps the calls in line with those of the other helpers.
        return !(LA(1) == T_NOT || LA(1) == T_INDEXED) || refuseAt(99, input->LT(1)->getTokenIndex());
    };
    auto where = [&](FollowId follow) {
        return LA(1) != T_WHERE || call(t, &TSqliteParser::where_opt, follow);
    };
    bool ok = true;
    switch (LA(1)) {
    case T_UPDATE: {
        Ref<IToken> keyword = input->LT(1);
        if (!token(t, T_UPDATE, FOLLOW_T_UPDATE_in_trigger_cmd, false)) return r;
        // UPDATE becomes the root of its command, like the keyword of a clause, and the parts
        // parsed next are added below it.
        if (t) t = adaptor->becomeRoot(adaptor->CreateWithToken(keyword), t.flat());
        ok = (LA(1) != T_OR || call(t, &TSqliteParser::orconf, FOLLOW_orconf_in_trigger_cmd)) &&
             table(FOLLOW_table_name_in_trigger_cmd_update) &&
             indexed(FOLLOW_indexed_opt_in_trigger_cmd_update) &&
             token(t, T_SET, FOLLOW_T_SET_in_trigger_cmd) &&
             call(t, &TSqliteParser::setlist, FOLLOW_setlist_in_trigger_cmd) &&
             where(FOLLOW_where_opt_in_trigger_cmd_update);
        break;
    }
    case T_INSERT:
    case T_REPLACE:
        // insert_cmd stands for both INSERT and REPLACE. The column list is optional, but the rows
        // must come from select_stmt, so INSERT ... DEFAULT VALUES is not taken here.
        ok = call(t, &TSqliteParser::insert_cmd, FOLLOW_insert_cmd_in_trigger_cmd) &&
             token(t, T_INTO, FOLLOW_T_INTO_in_trigger_cmd) &&
             table(FOLLOW_table_name_in_trigger_cmd_insert) &&
             (LA(1) != LP || call(t, &TSqliteParser::inscollist_opt, FOLLOW_inscollist_opt_in_trigger_cmd)) &&
             call(t, &TSqliteParser::select_stmt, FOLLOW_select_stmt_in_trigger_cmd_insert);
        break;
    case T_DELETE:
        // Here DELETE and FROM stay as plain nodes in front of the table, whereas UPDATE is made a
        // root; code that reads the commands has to handle both shapes.
        ok = token(t, T_DELETE, FOLLOW_T_DELETE_in_trigger_cmd) &&
             token(t, T_FROM, FOLLOW_T_FROM_in_trigger_cmd) &&
             table(FOLLOW_table_name_in_trigger_cmd_delete) &&
             indexed(FOLLOW_indexed_opt_in_trigger_cmd_delete) &&
             where(FOLLOW_where_opt_in_trigger_cmd_delete);
        break;
    case T_SELECT:
    case T_VALUES:
    case T_WITH:
        ok = call(t, &TSqliteParser::select_stmt, FOLLOW_select_stmt_in_trigger_cmd);
        break;
    default:
        noViableAlt(97, 0);
        return r;
    }
    // The cases only record failure in ok, so this one test keeps an incomplete command from
    // reaching finish.
    if (!ok) return r;
    finish(r, t);
    return r;
}

// ---------------------------------------------------------------------------
// CREATE INDEX

TSqliteParser::RuleResult TSqliteParser::create_index_stmt() {
    auto r = begin();
    auto t = root();
    if (!token(t, T_CREATE, FOLLOW_T_CREATE_in_create_index_stmt)) return r;
    if (LA(1) == T_UNIQUE && !token(t, T_UNIQUE, FOLLOW_T_UNIQUE_in_create_index_stmt)) return r;
    if (!token(t, T_INDEX, FOLLOW_T_INDEX_in_create_index_stmt)) return r;
    if (LA(1) == T_IF && !call(t, &TSqliteParser::ifnotexists, FOLLOW_ifnotexists_in_create_index_stmt))
        return r;
    // The index may carry a schema, as dbname is used for it, but the table is a bare nm: in
    // CREATE INDEX s.i ON t the schema goes with the index.
    if (!call(t, &TSqliteParser::dbname, FOLLOW_dbname_in_create_index_stmt) ||
        !token(t, T_ON, FOLLOW_T_ON_in_create_index_stmt) ||
        !call(t, &TSqliteParser::nm, FOLLOW_nm_in_create_index_stmt) ||
        !token(t, LP, FOLLOW_LP_in_create_index_stmt, false) ||
        !call(t, &TSqliteParser::column_name, FOLLOW_column_name_in_create_index_stmt))
        return r;
    // Indexed columns are added straight to the statement's nodes without a list root; each is
    // recognized by its own COLUMN_NAME_DEF.
    while (LA(1) == COMMA) {
        if (!token(t, COMMA, FOLLOW_COMMA_in_create_index_stmt, false) ||
            !call(t, &TSqliteParser::column_name, FOLLOW_column_name_in_create_index_stmt))
            return r;
    }
    if (!token(t, RP, FOLLOW_RP_in_create_index_stmt, false)) return r;
    // An index may cover part of the table: the condition is parsed by the same rule as the WHERE
    // of a query.
    if (LA(1) == T_WHERE && !call(t, &TSqliteParser::where_opt, FOLLOW_where_opt_in_create_index_stmt))
        return r;
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::column_name() {
    auto r = begin();
    auto items = root();
    // A name with its collation, or an expression (its collation inside it).
    if (keyIsName()) {
        // The choice by keyIsName is shared with keylist, but the checks of keylist are not made
        // here, because an index may have expressions as keys, such as lower(a).
        if (!call(items, &TSqliteParser::nm, FOLLOW_nm_in_column_name)) return r;
        if (LA(1) == T_COLLATE && !call(items, &TSqliteParser::collate, FOLLOW_collate_in_column_name))
            return r;
    } else if (!call(items, &TSqliteParser::expr_opt, FOLLOW_expr_opt_in_column_name)) {
        return r;
    }
    // Tested after both forms, so a direction follows a name with its collation as well as an
    // expression: a COLLATE nocase DESC and lower(a) DESC both end here.
    if ((LA(1) == T_ASC || LA(1) == T_DESC) &&
        !call(items, &TSqliteParser::sortorder, FOLLOW_sortorder_in_column_name))
        return r;
    Ref<ITree> t;
    if (!backtracking()) t = underRoot(*adaptor, imaginary(COLUMN_NAME_DEF), items.flat());
    finish(r, t);
    return r;
}

} // namespace sqlparse
