// The prediction automata of the parser's decisions 22, 67, 79, 154 and 168,
// coded from
// the decisions they stand for. Each looks at no more than two tokens; where
// that does not decide, a syntactic predicate does. A prediction leaves the
// input where it found it. When no alternative is viable the exception names
// the token where the automaton stopped.
#include "parser/sqliteparser.h"

namespace sqlparse {

using namespace recognizer;

namespace {

const TDfaTables& noTables() {
    static const TDfaTables tables;
    return tables;
}

// Raises no viable alternative at the token with the given buffer index, or
// sets failed while backtracking; the input stays where it is.
// A failure after a predicate that passed the nesting limit is reported as
// that.
int failAt(TSqliteParser& parser, const std::u16string& description, int decision, int stateNumber,
           IIntStream* input, int index) {
    if (parser.getState()->backtracking > 0) {
        parser.getState()->failed = true;
        return 0;
    }
    const int here = input->index();
    input->seek(index);
    if (parser.nestingExceeded()) {
        ENestingTooDeepException e{Ref<IIntStream>(input)};
        input->seek(here);
        throw e;
    }
    ENoViableAltException e(description, decision, stateNumber, Ref<IIntStream>(input));
    input->seek(here);
    throw e;
}

// The buffer index of the k-th on-channel token ahead (k >= 1).
int indexAhead(IIntStream* input, int k) {
    const int here = input->index();
    for (int i = 1; i < k; ++i)
        input->consume();
    const int at = input->index();
    input->seek(here);
    return at;
}

bool isCtimeKw(int t) {
    return t == T_CURR_DATE || t == T_CURR_TIME || t == T_CURR_TIMESTAMP;
}

// Tokens that may follow an operand (decision 67) or a plain object name
// (decision 22), among those the lexer delivers.
bool isLexerType(int t) {
    return (t >= NOT_EQ && t <= STRINGLITERAL) || (t >= T_ACTION && t <= T_WITHOUT) ||
           (t >= SEMI && t <= BLOB);
}

const TAntlrBitset& OperandFollowSet() {
    static const TAntlrBitset s = [] {
        TAntlrBitset set;
        for (int t = 0; t < kTokenTypeCount; ++t)
            if (isLexerType(t)) set.Add(t);
        for (int t : {DOT,          LP,        INT,         TFLOAT,   VARIABLE,     T_DISTINCT, T_ALL,
                      T_ON,         T_DELETE,  T_UPDATE,    T_INSERT, T_SET,        T_NULL,     T_DEFAULT,
                      T_SELECT,     T_INTO,    T_VALUES,    T_CREATE, T_TABLE,      T_UNIQUE,   T_INDEX,
                      T_CONSTRAINT, T_PRIMARY, T_AUTOINCRE, T_CHECK,  T_REFERENCES, T_FOREIGN,  T_CASE,
                      T_EXISTS,     T_DROP,    T_ALTER,     T_TO,     T_ADD,        T_COMMIT,   T_TRANSACTION,
                      T_DEFERRABLE, BITNOT,    BLOB})
            set.Remove(t);
        return set;
    }();
    return s;
}

const TAntlrBitset& NameFollowSet() {
    static const TAntlrBitset s = [] {
        TAntlrBitset set;
        for (int t = NOT_EQ; t <= CONCAT; ++t)
            set.Add(t);
        for (int t :
             {INT,      TFLOAT,       VARIABLE,      T_DISTINCT,   T_ALL,        T_NULL,    T_INTO,
              T_CREATE, T_TABLE,      T_UNIQUE,      T_INDEX,      T_CONSTRAINT, T_PRIMARY, T_AUTOINCRE,
              T_CHECK,  T_REFERENCES, T_FOREIGN,     T_CASE,       T_EXISTS,     T_DROP,    T_ALTER,
              T_TO,     T_COMMIT,     T_TRANSACTION, T_DEFERRABLE, BITNOT})
            set.Remove(t);
        for (int t = 0; t < kTokenTypeCount; ++t)
            if (ImaginaryTypeSet().Member(t)) set.Remove(t);
        return set;
    }();
    return s;
}

// Decision 67's name states, one per token type that may begin a plain name
// or a function call: their slot numbers. -1: no name state.
const std::array<std::int8_t, kTokenTypeCount>& NameStates() {
    static const std::array<std::int8_t, kTokenTypeCount> states = [] {
        std::array<std::int8_t, kTokenTypeCount> a;
        a.fill(-1);
        const std::initializer_list<std::initializer_list<int>> order = {
            {ID, T_WITH, T_RECURSIVE, T_WITHOUT},
            {T_EXPLAIN},
            {T_QUERY},
            {T_PLAN},
            {T_NO},
            {T_ACTION},
            {T_BEGIN},
            {T_DEFERRED},
            {T_IMMEDIATE},
            {T_EXCLUSIVE},
            {T_END},
            {T_IF},
            {T_TEMP},
            {T_TEMPORARY},
            {T_ABORT},
            {T_AFTER},
            {T_ANALYZE},
            {T_ASC},
            {T_ATTACH},
            {T_BEFORE},
            {T_CASCADE},
            {T_CONFLICT},
            {T_DATABASE},
            {T_DESC},
            {T_DETACH},
            {T_EACH},
            {T_FAIL},
            {T_FOR},
            {T_IGNORE},
            {T_INITIALLY},
            {T_INSTEAD},
            {T_LIKE, T_GLOB, T_REGEXP},
            {T_MATCH},
            {T_KEY},
            {T_OF},
            {T_OFFSET},
            {T_PRAGMA},
            {T_REPLACE},
            {T_RESTRICT},
            {T_ROW},
            {T_TRIGGER},
            {T_VACUUM},
            {T_VIEW},
            {T_VIRTUAL},
            {T_REINDEX},
            {T_RENAME},
            {T_INDEXED},
            {T_CURR_DATE, T_CURR_TIME, T_CURR_TIMESTAMP},
            {T_ROLLBACK},
            {T_SAVEPOINT},
            {T_RELEASE},
            {T_BY},
            {T_COLUMN}};
        std::int8_t slot = 0;
        for (const auto& types : order) {
            for (int t : types)
                a[static_cast<std::size_t>(t)] = slot;
            ++slot;
        }
        return a;
    }();
    return states;
}

constexpr int kCastSlot = 53;  // after CAST (
constexpr int kRaiseSlot = 54; // after RAISE (
// The ordinary states that can fail, numbered as the decision's tables do.
constexpr int kStateStart = 0;
constexpr int kStateCast = 1;
constexpr int kStateRaise = 39;
constexpr int kStateString = 56;

} // namespace

// Decision 67's name states and its slot count must agree.
static_assert(kDfa67Slots == 55);

TSqliteDFA::TSqliteDFA(TSqliteParser* p, int decision) : TAntlrDFA(p, decision, noTables()), parser(p) {}

int TSqliteDFA::noViable(int stateNumber, IIntStream* input) {
    return noViableAt(stateNumber, input, input->index());
}

int TSqliteDFA::noViableAhead(int stateNumber, IIntStream* input, int k) {
    return noViableAt(stateNumber, input, indexAhead(input, k));
}

int TSqliteDFA::noViableAt(int stateNumber, IIntStream* input, int index) {
    return failAt(*parser, getDescription(), decisionNumber, stateNumber, input, index);
}

// ---------------------------------------------------------------------------
// Decision 22

std::u16string TAntlrDFA22::getDescription() const {
    return u"477:1: dbname returns [Boolean at] : ( nm DOT n1= nm -> ^( DBNAME_DEF nm nm ) | n2= nm -> ^( "
           u"DBNAME_DEF TNOP nm ) );";
}

int TAntlrDFA22::predict(IIntStream* input) {
    if (!NameStartSet().Member(input->LA(1))) return noViable(0, input);
    const int next = input->LA(2);
    if (next == DOT) return 1;
    if (next == kEOF || NameFollowSet().Member(next)) return 2;
    return noViableAt(1, input, indexAhead(input, 2));
}

// ---------------------------------------------------------------------------
// Decision 67

std::u16string TAntlrDFA67::getDescription() const {
    return u"624:1: sub_expression options {k=2; } : ( ( cast_function )=> cast_function -> ^( CAST_FUNC_DEF "
           u"cast_function ) | ( dfunction )=> dfunction -> ^( DFUNC_DEF dfunction ) | T_RAISE LP ( T_IGNORE "
           u"| "
           u"raisetype COMMA nm ) RP | nm DOT nm ( DOT nm )? | sub_select | case_function | did | term | "
           u"VARIABLE "
           u");";
}

int TAntlrDFA67::predict(IIntStream* input) {
    // The parser's own stream is read directly.
    const int first = input == parser->input.get() ? parser->LA(1) : input->LA(1);
    auto fail = [&](int stateNumber, int index) { return noViableAt(stateNumber, input, index); };
    // Saves the token after the first k tokens in the slot, as the special
    // states do before they rewind to the decision's start.
    auto save = [&](int slot, int k) {
        const int at = indexAhead(input, k + 1);
        TDfa67Slot& s = parser->dfa67Slot(slot);
        s.la = input->LA(k + 1);
        s.index = at;
    };
    auto slot = [&](int n) { return parser->dfa67Slots_[static_cast<std::size_t>(n)]; };

    // At the start of an operand CAST and RAISE are the keywords, as the
    // engine takes them: CAST ( ... AS type ) and RAISE ( ... ) only, never a
    // name, a qualified name or a function call.
    if (first == T_CAST || first == T_RAISE) {
        if (input->LA(2) == LP) {
            if (first == T_CAST) {
                save(kCastSlot, 2);
                if (parser->synpred7_Sqlite()) return 1;
                return fail(kCastSlot, slot(kCastSlot).index);
            }
            // RAISE ( IGNORE ) or RAISE ( ROLLBACK | ABORT | FAIL , nm ) and
            // nothing else; a text of that form is read as a call, as ever.
            const int what = input->LA(3);
            int bad = 0; // the token ahead where the form breaks
            if (what == T_IGNORE)
                bad = input->LA(4) == RP ? 0 : 4;
            else if (what == T_ROLLBACK || what == T_ABORT || what == T_FAIL)
                bad = input->LA(4) != COMMA                  ? 4
                      : !NameStartSet().Member(input->LA(5)) ? 5
                      : input->LA(6) != RP                   ? 6
                                                             : 0;
            else
                bad = 3;
            if (bad) return fail(kRaiseSlot, indexAhead(input, bad));
            save(kRaiseSlot, 2);
            return parser->synpred8_Sqlite() ? 2 : 3;
        }
        return fail(first == T_CAST ? kStateCast : kStateRaise, indexAhead(input, 2));
    }
    if (first >= 0 && first < kTokenTypeCount) {
        if (const int state = NameStates()[static_cast<std::size_t>(first)]; state >= 0) {
            // CURRENT_TIME and its kin are values here: no qualifier, no call.
            if (isCtimeKw(first) && (input->LA(2) == DOT || input->LA(2) == LP))
                return fail(state, indexAhead(input, 2));
            save(state, 1);
            if (slot(state).la == DOT) return 4;
            if (slot(state).la == LP && parser->synpred8_Sqlite()) return 2;
            // A failed predicate may have left a nested prediction's token in
            // the slot; the tests after it read what is there now.
            const int after = slot(state).la;
            if (after == kEOF || OperandFollowSet().Member(after)) return 7;
            return fail(state, slot(state).index);
        }
    }
    switch (first) {
    case STRINGLITERAL: {
        const int next = input->LA(2);
        if (next == DOT) return 4;
        if (next == kEOF || OperandFollowSet().Member(next)) return 8;
        // A name in double quotes or backquotes may name a function.
        if (next == LP && parser->quotedIdentifierAt(1)) return 2;
        return fail(kStateString, indexAhead(input, 2));
    }
    case T_RIGHT:
    case T_LEFT:
    case T_CROSS:
    case T_FULL:
    case T_INNER:
    case T_NATURAL:
    case T_OUTER: {
        // A join keyword names a column, alone or qualified, but no function.
        const int next = input->LA(2);
        if (next == DOT) return 4;
        if (next == kEOF || (next != LP && OperandFollowSet().Member(next))) return kJoinKeywordOperandAlt;
        return fail(kStateStart, indexAhead(input, 2));
    }
    case T_EXISTS:
    case LP:
        return 5;
    case T_CASE:
        return 6;
    case INT:
    case TFLOAT:
    case T_NULL:
    case BLOB:
        return 8;
    case VARIABLE:
        return 9;
    default:
        return fail(kStateStart, input->index());
    }
}

// ---------------------------------------------------------------------------
// Decision 79

std::u16string TAntlrDFA79::getDescription() const {
    return u"681:1: binary_op : ( ( likeop )=> likeop -> ^( LIKE_OP_DEF likeop ) | ( between_op )=> "
           u"between_op "
           u"-> ^( BETWEEN_OP_DEF between_op ) | LESS_THAN | GT | GE | LE | EQ | NOT_EQ | BITAND | BITOR | "
           u"LSHIFT | "
           u"RSHIFT | PLUS | MINUS | STAR | SLASH | REM | CONCAT | T_AND | T_OR | T_ESCAPE | T_IS ( T_NOT )? "
           u");";
}

int TAntlrDFA79::predict(IIntStream* input) {
    auto fail = [&](int stateNumber, int k) { return noViableAt(stateNumber, input, indexAhead(input, k)); };
    // The LIKE and BETWEEN words, at the k-th token (after an optional NOT).
    auto words = [&](int stateNumber, int k) {
        const int t = input->LA(k);
        if (t == T_LIKE || t == T_GLOB || t == T_REGEXP || t == T_MATCH)
            return parser->synpred9_Sqlite() ? 1 : fail(stateNumber, k);
        if (t == T_BETWEEN) return parser->synpred10_Sqlite() ? 2 : fail(stateNumber, k);
        return -1;
    };
    const int first = input->LA(1);
    if (first == T_NOT) {
        const int alt = words(1, 2);
        return alt >= 0 ? alt : fail(1, 2);
    }
    if (const int alt = words(0, 1); alt >= 0) return alt;
    static constexpr int kOperators[] = {LESS_THAN, GT,     GE,     LE,   EQ,      NOT_EQ, BITAND,
                                         BITOR,     LSHIFT, RSHIFT, PLUS, MINUS,   STAR,   SLASH,
                                         REM,       CONCAT, T_AND,  T_OR, T_ESCAPE};
    for (int i = 0; i < static_cast<int>(std::size(kOperators)); ++i)
        if (first == kOperators[i]) return i + 3;
    if (first == T_IS) return kIsOperatorAlt;
    return fail(0, 1);
}

// ---------------------------------------------------------------------------
// Decision 154

std::u16string TAntlrDFA154::getDescription() const {
    return u"1014:1: sclp options {backtrack=true; } : ( ( nm DOT STAR )=> nm DOT STAR -> ^( STAR_DEF nm ) | "
           u"STAR | expr_opt ( sub_select_as )? );";
}

int TAntlrDFA154::predict(IIntStream* input) {
    const int first = input->LA(1);
    if (first == STAR) return 2;
    switch (first) {
    case INT:
    case TFLOAT:
    case VARIABLE:
    case T_NOT:
    case T_NULL:
    case T_CASE:
    case T_EXISTS:
    case LP:
    case PLUS:
    case MINUS:
    case BITNOT:
    case BLOB:
        return 3;
    default:
        break;
    }
    // A name: a table's star after the dot, else an expression that begins
    // with the name. A join keyword is a name here only before a dot.
    const bool join = JoinKeywordSet().Member(first);
    if (!join && first != STRINGLITERAL && !IdStartSet().Member(first)) return noViable(0, input);
    // CAST and RAISE begin expressions here, never a table's star.
    if (first == T_CAST || first == T_RAISE) return 3;
    const int next = input->LA(2);
    // CURRENT_TIME and its kin begin an expression as values, never as names.
    if (isCtimeKw(first) && (next == DOT || next == LP)) return noViableAhead(1, input, 2);
    if (next == DOT) {
        // The special state after the dot: the predicate decides the star.
        const int third = input->LA(3);
        if (third == STAR && parser->synpred12_Sqlite()) return 1;
        if (NameStartSet().Member(third)) return 3;
        return noViableAhead(0, input, 3);
    }
    if (next == kEOF || OperandFollowSet().Member(next)) return 3;
    if (join) return noViableAhead(3, input, 2);
    if (next == LP && (first != STRINGLITERAL || parser->quotedIdentifierAt(1))) return 3;
    return noViableAhead(first == STRINGLITERAL ? 2 : 1, input, 2);
}

// ---------------------------------------------------------------------------
// Decision 168

std::u16string TAntlrDFA168::getDescription() const {
    return u"1080:1: joinop : ( COMMA | join_kw nm nm T_JOIN | join_kw nm T_JOIN | join_kw T_JOIN | T_JOIN "
           u");";
}

int TAntlrDFA168::predict(IIntStream* input) {
    const int first = input->LA(1);
    if (first == COMMA) return 1;
    if (first == T_JOIN) return 5;
    if (!JoinKeywordSet().Member(first)) return noViable(0, input);
    const int second = input->LA(2);
    if (second == T_JOIN) return 4;
    if (!NameStartSet().Member(second)) return noViableAhead(1, input, 2);
    const int third = input->LA(3);
    if (third == T_JOIN) return 3;
    if (NameStartSet().Member(third)) return 2;
    return noViableAhead(2, input, 3);
}

} // namespace sqlparse
