// Rules of names, types, literals, operator words, CASE parts and REFERENCES
// arguments: the leaves of the grammar. Every rule follows the common shape
// (see sqliteparser.h); decisions are made on one or two tokens.
#include "parser/sqliteparser.h"

namespace sqlparse {

using namespace recognizer;

namespace {

// These three are kept apart from MATCH, which likeop also accepts but matches as a token of its
// own. The same test serves fallback, where the words stand as names.
bool isLikeKw(int t) {
    return t == T_LIKE || t == T_GLOB || t == T_REGEXP;
}
bool isCtimeKw(int t) {
    return t == T_CURR_DATE || t == T_CURR_TIME || t == T_CURR_TIMESTAMP;
}
bool isNumber(int t) {
    return t == INT || t == TFLOAT;
}

} // namespace

// ---------------------------------------------------------------------------
// Names, identifiers and keyword fallback

TSqliteParser::RuleResult TSqliteParser::did() {
    // The tests run from plain to special: an ID, then a string in name quotes, then a keyword
    // allowed as a name. An apostrophe string such as 'a' fails the second test and falls through
    // to the later ones. Both token branches share one follow set, because the same tokens may
    // come after either form of name.
    auto r = begin();
    auto t = root();
    const int la = LA(1);
    if (la == ID) {
        if (!token(t, ID, FOLLOW_ID_in_did)) return r;
    } else if (la == STRINGLITERAL && quotedIdentifierAt(1)) {
        if (!token(t, STRINGLITERAL, FOLLOW_ID_in_did)) return r;
    } else if (FallbackKeywordSet().Member(la)) {
        if (!call(t, &TSqliteParser::fallback, FOLLOW_fallback_in_did)) return r;
    } else if (!noViableAlt(125, 0)) {
        return r;
    }
    finish(r, t);
    return r;
}

// Looks k tokens ahead and consumes nothing, so it can be asked before a branch is chosen. The
// token text still carries its quotes, and the first character decides: "a" in double quotes or in
// backquotes is a name, 'a' in apostrophes is not. Empty text gives false.
bool TSqliteParser::quotedIdentifierAt(int k) {
    if (input->LA(k) != STRINGLITERAL) return false;
    const std::u16string& text = input->LT(k)->getText();
    return !text.empty() && (text[0] == u'"' || text[0] == u'`');
}

// The LIKE words and the CURRENT_ words are tested before the general set so that they go through
// their own rules, which other rules can call as well. did comes here only after its own
// FallbackKeywordSet test; the noViableAlt branch serves a call made without that test.
TSqliteParser::RuleResult TSqliteParser::fallback() {
    auto r = begin();
    auto t = root();
    const int la = LA(1);
    if (isLikeKw(la)) {
        if (!call(t, &TSqliteParser::like_kw, FOLLOW_like_kw_in_fallback)) return r;
    } else if (isCtimeKw(la)) {
        if (!call(t, &TSqliteParser::ctime_kw, FOLLOW_ctime_kw_in_fallback)) return r;
    } else if (FallbackKeywordSet().Member(la)) {
        // la is both the tested and the expected type, so this one call covers the whole set:
        // whichever keyword is ahead becomes the node.
        if (!token(t, la, FOLLOW_keyword_in_fallback)) return r;
    } else if (!noViableAlt(184, 0)) {
        return r;
    }
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::like_kw() {
    auto r = begin();
    auto t = root();
    // The set test runs on LA(1) before matchSet is entered, so matchSet gets a plain yes or no
    // and needs no token set of its own. The other one-token rules here work the same way.
    if (!matchSet(t, isLikeKw(LA(1)))) return r;
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::ctime_kw() {
    auto r = begin();
    auto t = root();
    if (!matchSet(t, isCtimeKw(LA(1)))) return r;
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::ids() {
    auto r = begin();
    auto t = root();
    const int la = LA(1);
    // INDEXED is a name to the engine, but not where it wants a name or a
    // string: IdsStartSet leaves it out.
    if (la != STRINGLITERAL && IdsStartSet().Member(la)) {
        if (!call(t, &TSqliteParser::did, FOLLOW_did_in_ids)) return r;
    } else if (la == STRINGLITERAL) {
        // A string is taken directly and never sent to did, so the kind of quotes does not matter:
        // 'x' and "x" both pass here, while did would turn 'x' away.
        if (!token(t, STRINGLITERAL, FOLLOW_STRINGLITERAL_in_ids)) return r;
    } else if (!noViableAlt(126, 0)) {
        return r;
    }
    finish(r, t);
    return r;
}

// The widest of the name rules: did, ids and this one differ in what they admit. Only nm has a
// branch for join keywords, so a rule must call it just where a join cannot begin, for example
// after AS or after a DOT.
TSqliteParser::RuleResult TSqliteParser::nm() {
    auto r = begin();
    auto t = root();
    const int la = LA(1);
    if (IdStartSet().Member(la)) {
        if (!call(t, &TSqliteParser::did, FOLLOW_did_in_nm)) return r;
    } else if (la == STRINGLITERAL) {
        if (!token(t, STRINGLITERAL, FOLLOW_STRINGLITERAL_in_nm)) return r;
    } else if (JoinKeywordSet().Member(la)) {
        // joinop relies on this branch too: in LEFT OUTER JOIN the word OUTER is read through nm.
        if (!call(t, &TSqliteParser::join_kw, FOLLOW_join_kw_in_nm)) return r;
    } else if (!noViableAlt(128, 0)) {
        return r;
    }
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::join_kw() {
    auto r = begin();
    auto t = root();
    if (!matchSet(t, JoinKeywordSet().Member(LA(1)))) return r;
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::ifexists() {
    auto r = begin();
    auto t = root();
    if (!token(t, T_IF, FOLLOW_T_IF_in_ifexists) || !token(t, T_EXISTS, FOLLOW_T_EXISTS_in_ifexists))
        return r;
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::ifnotexists() {
    auto r = begin();
    auto t = root();
    if (!token(t, T_IF, FOLLOW_T_IF_in_ifnotexists) || !token(t, T_NOT, FOLLOW_T_NOT_in_ifnotexists) ||
        !token(t, T_EXISTS, FOLLOW_T_EXISTS_in_ifnotexists))
        return r;
    finish(r, t);
    return r;
}

// Unlike dbname, this rule keeps the DOT as a node and stops after it, leaving the object name to
// the caller.
TSqliteParser::RuleResult TSqliteParser::dbnm() {
    auto r = begin();
    auto t = root();
    if (!call(t, &TSqliteParser::nm, FOLLOW_nm_in_dbnm) || !token(t, DOT, FOLLOW_DOT_in_dbnm)) return r;
    finish(r, t);
    return r;
}

TSqliteParser::dbname_return TSqliteParser::dbname() {
    auto r = begin<dbname_return>();
    // A name alone and a name before a DOT begin alike, so the choice is made by prediction before
    // anything is consumed. Alternative 1 is name.name; the other branch takes a single name.
    const int alt = GetDfa22()->predict(input.get());
    if (failed()) return r;
    auto names = root(); // the names; the DOT is matched but not kept
    Ref<IToken> objectStart;
    if (alt == 1) {
        if (!call(names, &TSqliteParser::nm, FOLLOW_nm_in_dbname) ||
            !token(names, DOT, FOLLOW_DOT_in_dbname, false))
            return r;
        // Taken after the DOT and before nm, because nm consumes the token. The position stored in
        // the result is thus that of the object: for main.t it is t, not main.
        objectStart = input->LT(1);
        if (!call(names, &TSqliteParser::nm, FOLLOW_nm_in_dbname_after_dot)) return r;
    } else {
        objectStart = input->LT(1);
        if (!call(names, &TSqliteParser::nm, FOLLOW_nm_in_dbname_alone)) return r;
    }
    Ref<ITree> t;
    if (!backtracking()) {
        r.setat(AtCurrPos(objectStart.get()));
        t = imaginary(DBNAME_DEF);
        // TNOP fills the place of the absent database name, so the object name is the second child
        // in both forms: main.t gives DBNAME_DEF with main and t, while t alone gives DBNAME_DEF
        // with TNOP and t.
        if (alt == 2) adaptor->addChild(t, imaginary(TNOP));
        adaptor->addChild(t, names.flat());
    }
    finish(r, t);
    return r;
}

// ---------------------------------------------------------------------------
// Types, numbers and literals

TSqliteParser::RuleResult TSqliteParser::type_name() {
    auto r = begin();
    auto t = root();
    int count = 0;
    // A type may have several words, as in DOUBLE PRECISION, which takes two passes and adds two
    // nodes. The loop ends at the first token that cannot start ids, such as the parenthesis that
    // typetoken looks for next.
    while (IdsStartSet().Member(LA(1))) {
        if (!call(t, &TSqliteParser::ids, FOLLOW_ids_in_type_name)) return r;
        ++count;
    }
    // The grammar asks for at least one word. An empty run goes to earlyExit, whose result decides
    // whether the rule stops or still finishes.
    if (count == 0 && !earlyExit(127)) return r;
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::typetoken() {
    auto r = begin();
    auto t = root();
    if (!call(t, &TSqliteParser::type_name, FOLLOW_type_name_in_typetoken)) return r;
    // One or two numbers may follow the words, never an empty pair of parentheses. The parentheses
    // and the comma are matched but dropped, so DECIMAL(10,2) leaves just DECIMAL, 10 and 2 in the
    // tree.
    if (LA(1) == LP) {
        if (!token(t, LP, FOLLOW_LP_in_typetoken, false) ||
            !call(t, &TSqliteParser::signed_num, FOLLOW_signed_num_in_typetoken))
            return r;
        if (LA(1) == COMMA) {
            if (!token(t, COMMA, FOLLOW_COMMA_in_typetoken, false) ||
                !call(t, &TSqliteParser::signed_num, FOLLOW_signed_num_in_typetoken_second))
                return r;
        }
        if (!token(t, RP, FOLLOW_RP_in_typetoken, false)) return r;
    }
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::signed_num() {
    auto r = begin();
    auto t = root();
    const int la = LA(1);
    // A bare number goes to plus_num, where the sign is optional, so minus_num is left with the
    // one case in which the sign is required.
    if (isNumber(la) || la == PLUS) {
        if (!call(t, &TSqliteParser::plus_num, FOLLOW_plus_num_in_signed_num)) return r;
    } else if (la == MINUS) {
        if (!call(t, &TSqliteParser::minus_num, FOLLOW_minus_num_in_signed_num)) return r;
    } else if (!noViableAlt(133, 0)) {
        return r;
    }
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::plus_num() {
    auto r = begin();
    auto t = root();
    // A written PLUS stays in the tree: +3 gives two nodes and 3 gives one. Code that reads the
    // number must allow for both shapes.
    if (LA(1) == PLUS && !token(t, PLUS, FOLLOW_PLUS_in_plus_num)) return r;
    if (!call(t, &TSqliteParser::number, FOLLOW_number_in_plus_num)) return r;
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::minus_num() {
    auto r = begin();
    auto t = root();
    if (!token(t, MINUS, FOLLOW_MINUS_in_minus_num) ||
        !call(t, &TSqliteParser::number, FOLLOW_number_in_minus_num))
        return r;
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::number() {
    auto r = begin();
    auto t = root();
    if (!matchSet(t, isNumber(LA(1)))) return r;
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::nmnum() {
    auto r = begin();
    auto t = root();
    const int la = LA(1);
    // Only plus_num is offered here, so a value with a leading MINUS matches no branch and ends in
    // decision 129.
    if (isNumber(la) || la == PLUS) {
        if (!call(t, &TSqliteParser::plus_num, FOLLOW_plus_num_in_nmnum)) return r;
    } else if (NameStartSet().Member(la)) {
        if (!call(t, &TSqliteParser::nm, FOLLOW_nm_in_nmnum)) return r;
    } else if (la == T_ON || la == T_DELETE || la == T_DEFAULT) {
        if (!token(t, la, FOLLOW_keyword_in_nmnum)) return r;
    } else if (!noViableAlt(129, 0)) {
        return r;
    }
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::term() {
    auto r = begin();
    auto t = root();
    const int la = LA(1);
    // Literals are unsigned here: in -1 the MINUS is not part of the term and has to be read by
    // another rule.
    if (!matchSet(t, isNumber(la) || la == STRINGLITERAL || la == T_NULL || la == BLOB)) return r;
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::sign() {
    auto r = begin();
    auto t = root();
    if (!matchSet(t, LA(1) == PLUS || LA(1) == MINUS)) return r;
    finish(r, t);
    return r;
}

// ---------------------------------------------------------------------------
// DISTINCT, operator fragments and CASE parts

TSqliteParser::RuleResult TSqliteParser::distinct() {
    auto r = begin();
    auto t = root();
    if (!matchSet(t, LA(1) == T_DISTINCT || LA(1) == T_ALL)) return r;
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::likeop() {
    auto r = begin();
    auto t = root();
    // NOT is consumed before the operator word is checked, so la must be read afterwards. NOT
    // followed by BETWEEN would fail at decision 136 with NOT already gone; a caller therefore has
    // to look past NOT before it chooses among likeop, between_op and in_op.
    if (LA(1) == T_NOT && !token(t, T_NOT, FOLLOW_T_NOT_in_likeop)) return r;
    const int la = LA(1);
    if (isLikeKw(la)) {
        if (!call(t, &TSqliteParser::like_kw, FOLLOW_like_kw_in_likeop)) return r;
    } else if (la == T_MATCH) {
        if (!token(t, T_MATCH, FOLLOW_T_MATCH_in_likeop)) return r;
    } else if (!noViableAlt(136, 0)) {
        return r;
    }
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::between_op() {
    auto r = begin();
    auto t = root();
    if (LA(1) == T_BETWEEN) {
        if (!token(t, T_BETWEEN, FOLLOW_T_BETWEEN_in_between_op)) return r;
    } else if (LA(1) == T_NOT) {
        // Only the first token picks the branch. If NOT is not followed by BETWEEN, the second
        // token call reports the mismatch, not decision 137.
        if (!token(t, T_NOT, FOLLOW_T_NOT_in_between_op) ||
            !token(t, T_BETWEEN, FOLLOW_T_BETWEEN_in_between_op))
            return r;
    } else if (!noViableAlt(137, 0)) {
        return r;
    }
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::in_op() {
    auto r = begin();
    auto t = root();
    if (LA(1) == T_IN) {
        if (!token(t, T_IN, FOLLOW_T_IN_in_in_op)) return r;
    } else if (LA(1) == T_NOT) {
        if (!token(t, T_NOT, FOLLOW_T_NOT_in_in_op) || !token(t, T_IN, FOLLOW_T_IN_in_in_op)) return r;
    } else if (!noViableAlt(138, 0)) {
        return r;
    }
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::case_exprlist() {
    auto r = begin();
    auto t = root();
    int count = 0;
    // Each pass adds a WHEN, its condition, a THEN and its result to one flat list, so two arms
    // follow each other without a node to group them. The two expr_opt calls have separate follow
    // sets because THEN comes after the condition, while another WHEN may come after the result.
    while (LA(1) == T_WHEN) {
        if (!token(t, T_WHEN, FOLLOW_T_WHEN_in_case_exprlist) ||
            !call(t, &TSqliteParser::expr_opt, FOLLOW_expr_opt_in_case_exprlist) ||
            !token(t, T_THEN, FOLLOW_T_THEN_in_case_exprlist) ||
            !call(t, &TSqliteParser::expr_opt, FOLLOW_expr_opt_in_case_exprlist_result))
            return r;
        ++count;
    }
    if (count == 0 && !earlyExit(139)) return r;
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::case_else() {
    auto r = begin();
    auto t = root();
    if (!token(t, T_ELSE, FOLLOW_T_ELSE_in_case_else) ||
        !call(t, &TSqliteParser::expr_opt, FOLLOW_expr_opt_in_case_else))
        return r;
    finish(r, t);
    return r;
}

// ---------------------------------------------------------------------------
// REFERENCES arguments

TSqliteParser::RuleResult TSqliteParser::refargs() {
    auto r = begin();
    auto t = root();
    int count = 0;
    // The clauses may come in any order and may repeat; no check for duplicates is made here. ON
    // DELETE CASCADE ON UPDATE SET NULL takes two passes, and each pass starts at a token that
    // refarg has a branch for.
    while (LA(1) == T_MATCH || LA(1) == T_ON) {
        if (!call(t, &TSqliteParser::refarg, FOLLOW_refarg_in_refargs)) return r;
        ++count;
    }
    if (count == 0 && !earlyExit(134)) return r;
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::refarg() {
    auto r = begin();
    auto t = root();
    if (LA(1) == T_MATCH) {
        if (!token(t, T_MATCH, FOLLOW_T_MATCH_in_refarg) || !call(t, &TSqliteParser::nm, FOLLOW_nm_in_refarg))
            return r;
    } else if (LA(1) == T_ON) {
        // The event is looked at before ON is consumed, since the follow set given for ON depends
        // on it. With a wrong event the rule leaves with ON still unread; the comma expression
        // drops the result of noViableAlt and returns r.
        const int event = LA(2);
        FollowId on;
        if (event == T_DELETE)
            on = FOLLOW_T_ON_in_refarg_delete;
        else if (event == T_UPDATE)
            on = FOLLOW_T_ON_in_refarg_update;
        else if (event == T_INSERT)
            on = FOLLOW_T_ON_in_refarg_insert;
        else
            return noViableAlt(140, 2, 2), r;
        if (!token(t, T_ON, on) || !token(t, event, FOLLOW_event_in_refarg) ||
            !call(t, &TSqliteParser::refact, FOLLOW_refact_in_refarg))
            return r;
    } else if (!noViableAlt(140, 0)) {
        return r;
    }
    finish(r, t);
    return r;
}

TSqliteParser::RuleResult TSqliteParser::refact() {
    auto r = begin();
    auto t = root();
    const int la = LA(1);
    if (la == T_SET) {
        // SET is only half an action, so the second word is checked before SET is consumed: SET
        // NULL and SET DEFAULT pass, anything else is reported at the second token ahead.
        const int second = LA(2);
        if (second != T_NULL && second != T_DEFAULT) return noViableAlt(141, 1, 2), r;
        if (!token(t, T_SET,
                   second == T_NULL ? FOLLOW_T_SET_in_refact_null : FOLLOW_T_SET_in_refact_default) ||
            !token(t, second, FOLLOW_action_in_refact))
            return r;
    } else if (la == T_CASCADE || la == T_RESTRICT) {
        if (!token(t, la, FOLLOW_action_in_refact)) return r;
    } else if (la == T_NO) {
        // NO has a single continuation, so no second look ahead is needed: a missing ACTION is
        // caught by the second token call, after NO is consumed.
        if (!token(t, T_NO, FOLLOW_T_NO_in_refact) || !token(t, T_ACTION, FOLLOW_action_in_refact)) return r;
    } else if (!noViableAlt(141, 0)) {
        return r;
    }
    finish(r, t);
    return r;
}

} // namespace sqlparse
