// The parser's prediction automata of decisions 22, 49, 67, 79, 112, 154 and
// 168 against reference functions written from the decisions' descriptions,
// over every sequence of two on-channel token types (the end of input
// included; three for decision 168 and after a name and a dot for decision
// 154), and the
// cases of the descriptions that need more tokens.
#include "parsertest.h"

#include <gtest/gtest.h>

#include <set>

using namespace sqlparse;
using recognizer::make;
using recognizer::Ref;

namespace {

// Tokens of the given types, then the end of input.
class TypeSource : public recognizer::ITokenSource {
public:
    explicit TypeSource(std::vector<int> types) : types_(std::move(types)) {}
    Ref<recognizer::IToken> nextToken() override {
        const int type = next_ < types_.size() ? types_[next_] : recognizer::kEOF;
        auto t = recognizer::TAntlrCommonToken::CreateWithText(type, std::u16string(TokenTypeName(type)));
        t->setLine(1);
        t->setCharPositionInLine(static_cast<int>(next_) * 10);
        ++next_;
        return t;
    }
    void reset() override { next_ = 0; }
    void setTypes(std::vector<int> types) {
        types_ = std::move(types);
        next_ = 0;
    }

private:
    std::vector<int> types_;
    std::size_t next_ = 0;
};

// The outcome of one prediction: an alternative, or a failure with the state
// and the index of the token it names.
struct Outcome {
    int alt = 0;
    int state = -1;
    int at = -1;
    bool operator==(const Outcome&) const = default;
};
Outcome alt(int a) {
    return {a, -1, -1};
}
Outcome failure(int state, int at) {
    return {0, state, at};
}
std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    return o.alt ? os << "alt " << o.alt : os << "fails in state " << o.state << " at token " << o.at;
}

// A stream of token types alone, for predictions while backtracking, where a
// failure raises nothing and needs no token.
class TypeStream : public recognizer::IIntStream {
public:
    void setTypes(const std::vector<int>& types) {
        types_ = types;
        p_ = 0;
    }
    void consume() override { ++p_; }
    int LA(int i) override {
        const int at = p_ + i - 1;
        return at >= 0 && at < static_cast<int>(types_.size()) ? types_[static_cast<std::size_t>(at)]
                                                               : recognizer::kEOF;
    }
    int mark() override { return p_; }
    int index() override { return p_; }
    void rewind(int marker) override { p_ = marker; }
    void rewind() override {}
    void release(int) override {}
    void seek(int index) override { p_ = index; }
    int size() override { return static_cast<int>(types_.size()); }

private:
    std::vector<int> types_;
    int p_ = 0;
};

// One prediction on a parser of its own, or on a parser that is used again
// for another sequence (where no predicate keeps outcomes between them).
template <class Dfa>
Outcome predictOn(TSqliteParser& parser_, recognizer::TAntlrCommonTokenStream* tokens,
                  const std::vector<int>& types, Dfa* (TSqliteParser::*getDfa)()) {
    TSqliteParser* parser = &parser_;
    tokens->LT(1);
    try {
        const int a = ((*parser).*getDfa)()->predict(tokens);
        EXPECT_EQ(tokens->index(), 0) << "the prediction moved the input";
        return a ? alt(a) : failure(-1, -1);
    } catch (const recognizer::ENoViableAltException& e) {
        EXPECT_EQ(tokens->index(), 0) << "the prediction moved the input";
        // The end-of-input token stands after the last real one.
        const bool atEnd = e.token && e.token->GetType() == recognizer::kEOF;
        return failure(e.stateNumber, atEnd     ? static_cast<int>(types.size())
                                      : e.token ? e.token->getTokenIndex()
                                                : -1);
    }
}

template <class Dfa> Outcome predict(const std::vector<int>& types, Dfa* (TSqliteParser::*getDfa)()) {
    auto tokens = make<recognizer::TAntlrCommonTokenStream>(make<TypeSource>(types));
    auto parser = make<TSqliteParser>(tokens);
    return predictOn(*parser, tokens.get(), types, getDfa);
}

// Every type the lexer delivers on the default channel, and the end of input.
std::vector<int> onChannelTypes() {
    std::vector<int> out{recognizer::kEOF};
    for (int t = NOT_EQ; t <= STRINGLITERAL; ++t)
        out.push_back(t);
    for (int t = T_ACTION; t <= T_WITHOUT; ++t)
        out.push_back(t);
    for (int t = SEMI; t <= BLOB; ++t)
        out.push_back(t);
    return out;
}

std::set<int> setOf(std::initializer_list<int> l) {
    return std::set<int>(l);
}

// The name-start set, as the parser's core lists it.
const std::set<int> kNameStart = {
    ID,          STRINGLITERAL, T_ACTION,    T_NO,        T_LIKE,      T_GLOB,           T_REGEXP,
    T_MATCH,     T_CASCADE,     T_RESTRICT,  T_CURR_DATE, T_CURR_TIME, T_CURR_TIMESTAMP, T_EXPLAIN,
    T_QUERY,     T_PLAN,        T_REPLACE,   T_REINDEX,   T_ANALYZE,   T_ATTACH,         T_DATABASE,
    T_DETACH,    T_KEY,         T_VIRTUAL,   T_VIEW,      T_TRIGGER,   T_RAISE,          T_IGNORE,
    T_CAST,      T_END,         T_CONFLICT,  T_BEGIN,     T_BEFORE,    T_AFTER,          T_INSTEAD,
    T_OF,        T_FOR,         T_EACH,      T_ROW,       T_ROLLBACK,  T_ABORT,          T_FAIL,
    T_TEMP,      T_TEMPORARY,   T_RIGHT,     T_LEFT,      T_CROSS,     T_FULL,           T_INNER,
    T_NATURAL,   T_OUTER,       T_PRAGMA,    T_VACUUM,    T_RENAME,    T_COLUMN,         T_DEFERRED,
    T_IMMEDIATE, T_EXCLUSIVE,   T_IF,        T_BY,        T_ASC,       T_DESC,           T_OFFSET,
    T_INITIALLY, T_INDEXED,     T_SAVEPOINT, T_RELEASE,   T_WITH,      T_RECURSIVE,      T_WITHOUT};
const std::set<int> kJoin = {T_RIGHT, T_LEFT, T_CROSS, T_FULL, T_INNER, T_NATURAL, T_OUTER};

TEST(SqlParserDfa, NameStartSetHas70Types) {
    EXPECT_EQ(kNameStart.size(), 70u);
    for (int t = 0; t < kTokenTypeCount; ++t)
        EXPECT_EQ(NameStartSet().Member(t), kNameStart.count(t) == 1) << t;
}

// Decision 22: a qualified name (1) or a plain one (2).
Outcome reference22(int t1, int t2) {
    if (!kNameStart.count(t1)) return failure(0, 0);
    if (t2 == DOT) return alt(1);
    const std::set<int> refused = {
        INT,      TFLOAT,       VARIABLE,      T_DISTINCT,   T_ALL,        T_NULL,    T_INTO,
        T_CREATE, T_TABLE,      T_UNIQUE,      T_INDEX,      T_CONSTRAINT, T_PRIMARY, T_AUTOINCRE,
        T_CHECK,  T_REFERENCES, T_FOREIGN,     T_CASE,       T_EXISTS,     T_DROP,    T_ALTER,
        T_TO,     T_COMMIT,     T_TRANSACTION, T_DEFERRABLE, BITNOT};
    const bool imaginary = t2 == TNOP || t2 == DBNAME_DEF || (t2 >= CREATE_INDEX_DEF && t2 <= DFUNC_DEF);
    if (t2 == recognizer::kEOF || (t2 >= NOT_EQ && t2 <= CONCAT && !refused.count(t2) && !imaginary))
        return alt(2);
    return failure(1, 1);
}

// Decision 79: the binary operator.
Outcome reference79(int t1, int t2) {
    auto likeWord = [](int t) { return t == T_LIKE || t == T_GLOB || t == T_REGEXP || t == T_MATCH; };
    if (t1 == T_NOT) {
        if (likeWord(t2)) return alt(1);
        if (t2 == T_BETWEEN) return alt(2);
        return failure(1, 1);
    }
    if (likeWord(t1)) return alt(1);
    if (t1 == T_BETWEEN) return alt(2);
    const int singles[] = {LESS_THAN, GT,    GE,   LE,    EQ,  NOT_EQ, BITAND, BITOR, LSHIFT,  RSHIFT,
                           PLUS,      MINUS, STAR, SLASH, REM, CONCAT, T_AND,  T_OR,  T_ESCAPE};
    for (int i = 0; i < 19; ++i)
        if (t1 == singles[i]) return alt(i + 3);
    if (t1 == T_IS) return alt(22); // IS and IS NOT
    return failure(0, 0);
}

// Decision 67's name states in handler order, from the description.
int nameState(int t) {
    const std::vector<std::set<int>> order = {setOf({ID, T_WITH, T_RECURSIVE, T_WITHOUT}),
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
                                              setOf({T_LIKE, T_GLOB, T_REGEXP}),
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
                                              setOf({T_CURR_DATE, T_CURR_TIME, T_CURR_TIMESTAMP}),
                                              {T_ROLLBACK},
                                              {T_SAVEPOINT},
                                              {T_RELEASE},
                                              {T_BY},
                                              {T_COLUMN}};
    for (std::size_t i = 0; i < order.size(); ++i)
        if (order[i].count(t)) return static_cast<int>(i);
    return -1;
}

bool operandFollow(int t) {
    if (t == recognizer::kEOF) return true;
    const bool lexed =
        (t >= NOT_EQ && t <= STRINGLITERAL) || (t >= T_ACTION && t <= T_WITHOUT) || (t >= SEMI && t <= BLOB);
    const std::set<int> out = {
        DOT,      LP,           INT,           TFLOAT,       VARIABLE, T_DISTINCT,   T_ALL,     T_ON,
        T_DELETE, T_UPDATE,     T_INSERT,      T_SET,        T_NULL,   T_DEFAULT,    T_SELECT,  T_INTO,
        T_VALUES, T_CREATE,     T_TABLE,       T_UNIQUE,     T_INDEX,  T_CONSTRAINT, T_PRIMARY, T_AUTOINCRE,
        T_CHECK,  T_REFERENCES, T_FOREIGN,     T_CASE,       T_EXISTS, T_DROP,       T_ALTER,   T_TO,
        T_ADD,    T_COMMIT,     T_TRANSACTION, T_DEFERRABLE, BITNOT,   BLOB};
    return lexed && !out.count(t);
}

bool isCtime(int t) {
    return t == T_CURR_DATE || t == T_CURR_TIME || t == T_CURR_TIMESTAMP;
}

// Decision 67 over two tokens and the end of input: no call can parse there,
// so every predicate after LP fails.
Outcome reference67(int t1, int t2) {
    // CAST and RAISE begin their own forms only; after LP the form is cut off.
    if (t1 == T_CAST || t1 == T_RAISE) {
        if (t2 == LP) return failure(t1 == T_CAST ? 53 : 54, 2);
        return failure(t1 == T_CAST ? 1 : 39, 1);
    }
    if (const int h = nameState(t1); h >= 0) {
        if (isCtime(t1) && (t2 == DOT || t2 == LP)) return failure(h, 1); // a value, never a name
        if (t2 == DOT) return alt(4);
        if (operandFollow(t2)) return alt(7);
        return failure(h, 1);
    }
    if (t1 == STRINGLITERAL) {
        if (t2 == DOT) return alt(4);
        if (operandFollow(t2)) return alt(8);
        return failure(56, 1);
    }
    if (kJoin.count(t1)) {
        if (t2 == DOT) return alt(4);
        return operandFollow(t2) ? alt(10) : failure(0, 1);
    }
    if (t1 == T_EXISTS || t1 == LP) return alt(5);
    if (t1 == T_CASE) return alt(6);
    if (t1 == INT || t1 == TFLOAT || t1 == T_NULL || t1 == BLOB) return alt(8);
    if (t1 == VARIABLE) return alt(9);
    return failure(0, 0);
}

// Decision 49: the column constraint by its first token, or by the token
// after NOT; DEFERRABLE only when the whole deferral clause parses (here it
// fails only on INITIALLY at the end of input).
Outcome reference49(int t1, int t2) {
    switch (t1) {
    case T_NULL:
        return alt(2);
    case T_PRIMARY:
        return alt(4);
    case T_UNIQUE:
        return alt(5);
    case T_CHECK:
        return alt(6);
    case T_REFERENCES:
        return alt(7);
    case T_DEFAULT:
        return alt(8);
    case T_COLLATE:
        return alt(9);
    case T_DEFERRABLE:
        return t2 == T_INITIALLY ? failure(0, 0) : alt(1);
    case T_NOT:
        if (t2 == T_NULL) return alt(3);
        if (t2 == T_DEFERRABLE) return alt(1);
        return failure(1, 1);
    default:
        return failure(0, 0);
    }
}

// Decision 112: COLUMN right after ADD is always the keyword, as the engine
// reads it; any other name begins the column.
Outcome reference112(int t1, int) {
    if (t1 == T_COLUMN) return alt(1);
    return kNameStart.count(t1) ? alt(2) : failure(0, 0);
}

// Decision 154, the result column: a table's star (1), the star (2) or an
// expression (3). Only a name followed by a dot looks at a third token.
Outcome reference154(int t1, int t2, int t3) {
    if (t1 == STAR) return alt(2);
    const std::set<int> operandStarts = {INT,      TFLOAT, VARIABLE, T_NOT, T_NULL, T_CASE,
                                         T_EXISTS, LP,     PLUS,     MINUS, BITNOT, BLOB};
    if (operandStarts.count(t1)) return alt(3);
    if (!kNameStart.count(t1)) return failure(0, 0);
    if (t1 == T_CAST || t1 == T_RAISE) return alt(3);
    if (isCtime(t1) && (t2 == DOT || t2 == LP)) return failure(1, 1);
    if (t2 == DOT) {
        if (t3 == STAR) return alt(1);
        if (kNameStart.count(t3)) return alt(3);
        return failure(0, 2);
    }
    if (kJoin.count(t1)) return operandFollow(t2) ? alt(3) : failure(3, 1);
    if (operandFollow(t2) || (t2 == LP && t1 != STRINGLITERAL)) return alt(3);
    return failure(t1 == STRINGLITERAL ? 2 : 1, 1);
}

// Decision 168, the join operator.
Outcome reference168(int t1, int t2, int t3) {
    if (t1 == COMMA) return alt(1);
    if (t1 == T_JOIN) return alt(5);
    if (!kJoin.count(t1)) return failure(0, 0);
    if (t2 == T_JOIN) return alt(4);
    if (!kNameStart.count(t2)) return failure(1, 1);
    if (t3 == T_JOIN) return alt(3);
    if (kNameStart.count(t3)) return alt(2);
    return failure(2, 2);
}

TEST(SqlParserDfa, EveryTwoTokenSequence) {
    const auto types = onChannelTypes();
    EXPECT_EQ(types.size(), 153u); // 152 types and the end of input
    int mismatches = 0;
    for (int t1 : types) {
        for (int t2 : types) {
            std::vector<int> seq;
            if (t1 != recognizer::kEOF) seq.push_back(t1);
            if (t1 != recognizer::kEOF && t2 != recognizer::kEOF) seq.push_back(t2);
            const int second = t1 == recognizer::kEOF ? recognizer::kEOF : t2;
            const struct {
                const char* name;
                Outcome got, expected;
            } checks[] = {
                {"22", predict(seq, &TSqliteParser::GetDfa22), reference22(t1, second)},
                {"67", predict(seq, &TSqliteParser::GetDfa67), reference67(t1, second)},
                {"79", predict(seq, &TSqliteParser::GetDfa79), reference79(t1, second)},
                {"49", predict(seq, &TSqliteParser::GetDfa49), reference49(t1, second)},
                {"112", predict(seq, &TSqliteParser::GetDfa112), reference112(t1, second)},
                {"154", predict(seq, &TSqliteParser::GetDfa154), reference154(t1, second, recognizer::kEOF)},
                {"168", predict(seq, &TSqliteParser::GetDfa168), reference168(t1, second, recognizer::kEOF)},
            };
            for (const auto& c : checks) {
                if (c.got == c.expected) continue;
                if (++mismatches <= 20)
                    ADD_FAILURE() << "decision " << c.name << " on "
                                  << recognizer::Utf16ToUtf8(TokenTypeName(t1)) << " "
                                  << recognizer::Utf16ToUtf8(TokenTypeName(second)) << ": " << c.got
                                  << ", expected " << c.expected;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Every sequence of three tokens. Decision 168 runs on one parser, while
// backtracking where only the third token can make it fail (no exception to
// build, the failure is the failed flag); decision 154 looks at a third token
// only after a name and a dot.
TEST(SqlParserDfa, EveryThreeTokenSequence) {
    const auto types = onChannelTypes();
    int mismatches = 0;
    auto check = [&](const char* name, const std::vector<int>& seq, Outcome got, Outcome expected) {
        if (got == expected || ++mismatches > 20) return;
        std::string text;
        for (int t : seq)
            text += recognizer::Utf16ToUtf8(TokenTypeName(t)) + " ";
        ADD_FAILURE() << "decision " << name << " on " << text << ": " << got << ", expected " << expected;
    };
    auto parser = make<TSqliteParser>(make<recognizer::TAntlrCommonTokenStream>());
    auto types168 = make<TypeStream>();
    // Where the third token cannot make the prediction fail, on the bare
    // types while backtracking; elsewhere on a token stream of its own.
    auto predict168 = [&](const std::vector<int>& seq, bool backtracking) {
        if (!backtracking) return predict(seq, &TSqliteParser::GetDfa168);
        types168->setTypes(seq);
        parser->getState()->backtracking = 1;
        parser->getState()->failed = false;
        const int a = parser->GetDfa168()->predict(types168.get());
        EXPECT_EQ(types168->index(), 0) << "the prediction moved the input";
        EXPECT_EQ(parser->getState()->failed, a == 0);
        return a ? alt(a) : failure(-1, -1);
    };
    // Only sequences that end in the end of input can hold it.
    auto sequence = [](int t1, int t2, int t3) {
        std::vector<int> seq;
        for (int t : {t1, t2, t3}) {
            if (t == recognizer::kEOF) break;
            seq.push_back(t);
        }
        return seq;
    };
    for (int t1 : types) {
        for (int t2 : types) {
            if (t1 == recognizer::kEOF && t2 != recognizer::kEOF) continue;
            const bool thirdCounts = kJoin.count(t1) && kNameStart.count(t2);
            for (int t3 : types) {
                if (t2 == recognizer::kEOF && t3 != recognizer::kEOF) continue;
                const auto seq = sequence(t1, t2, t3);
                Outcome expected = reference168(t1, t2, t3);
                if (!thirdCounts && expected.alt == 0) expected = failure(-1, -1);
                check("168", seq, predict168(seq, !thirdCounts), expected);
                if (t2 == DOT)
                    check("154", seq, predict(seq, &TSqliteParser::GetDfa154), reference154(t1, t2, t3));
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Decision 67 where the predicates see a whole call.
TEST(SqlParserDfa, Decision67WithCalls) {
    struct Case {
        const char16_t* text;
        Outcome expected;
    };
    const Case cases[] = {
        {u"CAST(x AS INTEGER)", alt(1)},
        {u"CAST(x)", failure(53, 2)},
        {u"CAST(x AS)", alt(1)}, // the type may be empty
        {u"CAST(x AS", failure(53, 2)},
        {u"CAST(", failure(53, -1)},
        {u"f(x)", alt(2)},
        {u"f()", alt(2)},
        {u"f(*)", alt(2)},
        {u"f(DISTINCT x)", alt(2)},
        {u"count(ALL x)", alt(2)},
        {u"like(a, b)", alt(2)},
        {u"glob(a, b)", alt(2)},
        {u"RAISE(IGNORE)", alt(2)},
        {u"RAISE(ABORT, 'text')", alt(2)},
        {u"RAISE(FAIL, LEFT)", alt(2)},
        {u"RAISE(ABORT)", failure(54, 3)},
        {u"RAISE(x)", failure(54, 2)},
        {u"RAISE(IGNORE, 1)", failure(54, 3)},
        {u"CURRENT_TIMESTAMP()", failure(47, 1)}, // a value, never a function
        {u"f.c.d", alt(4)},
        {u"(SELECT 1)", alt(5)},
        {u"(1 + 2)", alt(5)},
        {u"f(a", alt(7)},        // the nested prediction's end of input decides
        {u"f(1", failure(0, 1)}, // f's slot still holds LP
        {u"f(g(a", alt(7)},
    };
    for (const auto& c : cases) {
        TSqlParse p(c.text);
        p.tokens().LT(1);
        Outcome got;
        try {
            got = alt(p.parser().GetDfa67()->predict(&p.tokens()));
        } catch (const recognizer::ENoViableAltException& e) {
            got = failure(e.stateNumber,
                          e.token->GetType() == recognizer::kEOF ? -1 : e.token->getTokenIndex());
        }
        EXPECT_EQ(got, c.expected) << recognizer::Utf16ToUtf8(c.text);
        EXPECT_EQ(p.tokens().index(), 0);
    }
}

TEST(SqlParserDfa, WhileBacktrackingFailureSetsTheFlag) {
    auto tokens = make<recognizer::TAntlrCommonTokenStream>(make<TypeSource>(std::vector<int>{MINUS}));
    auto parser = make<TSqliteParser>(tokens);
    tokens->LT(1);
    parser->getState()->backtracking = 1;
    EXPECT_EQ(parser->GetDfa67()->predict(tokens.get()), 0);
    EXPECT_TRUE(parser->getState()->failed);
    EXPECT_EQ(parser->GetDfa67(), parser->GetDfa67()); // made once
}

TEST(SqlParserDfa, Descriptions) {
    TSqlParse p(u"");
    EXPECT_EQ(p.parser().GetDfa79()->getDescription().substr(0, 19), u"681:1: binary_op : ");
    EXPECT_EQ(p.parser().GetDfa67()->getDecisionNumber(), 67);
    EXPECT_EQ(p.parser().GetDfa22()->getDecisionNumber(), 22);
    EXPECT_EQ(p.parser().GetDfa49()->getDescription().substr(0, 33), u"554:4: ( ( defer_subclause )=> de");
    EXPECT_EQ(p.parser().GetDfa112()->getDescription(), u"835:14: ( T_COLUMN )?");
    EXPECT_EQ(p.parser().GetDfa112()->getDecisionNumber(), 112);
    EXPECT_EQ(p.parser().GetDfa154()->getDescription().substr(0, 14), u"1014:1: sclp o");
    EXPECT_EQ(p.parser().GetDfa168()->getDescription().substr(0, 16), u"1080:1: joinop :");
    EXPECT_EQ(p.parser().GetDfa168(), p.parser().GetDfa168());
}

} // namespace
