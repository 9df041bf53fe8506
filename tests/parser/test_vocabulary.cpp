// The SQL token vocabulary and its keyword classes, checked against the
// numbering and the lists of the grammar; and the generated packed tables.
#include "parser/dfa/parser_dfa49.inc"
#include "parser/vocabulary.h"

#include <gtest/gtest.h>

#include <set>

using namespace sqlparse;

namespace {

// Texts are compared as UTF-8 so that a failed EXPECT_EQ prints readable words instead of char16_t
// units.
std::string s8(std::u16string_view s) {
    return recognizer::Utf16ToUtf8(s);
}

// Turning the bitset into an ordered set makes comparisons depend on membership alone. The array
// is kept in a local because begin() and end() must come from the same container.
std::set<int> members(const recognizer::TAntlrBitset& set) {
    const auto v = set.toArray();
    return std::set<int>(v.begin(), v.end());
}

TEST(Vocabulary, NamesAsMessagesPrintThem) {
    const auto& names = TokenNames();
    // This is an ASSERT because the fixed indexes below reach 207; with a shorter table they would
    // read past its end. Types 0 to 207 make 208 names.
    ASSERT_EQ(names.size(), 208u);
    EXPECT_EQ(s8(names[0]), "<invalid>");
    EXPECT_EQ(s8(names[1]), "<EOR>");
    EXPECT_EQ(s8(names[2]), "<DOWN>");
    EXPECT_EQ(s8(names[3]), "<UP>");
    EXPECT_EQ(s8(names[4]), "\"NOT_EQ\"");
    EXPECT_EQ(s8(names[172]), "\"SEMI\"");
    EXPECT_EQ(s8(names[207]), "\"ID_2\"");
    // Types 0 to 3 have names in angle brackets, so the quoted ones start at 4. The size is tested
    // first, which keeps front() and back() off an empty name and also rejects a bare pair of
    // quotes.
    for (std::size_t t = 4; t < names.size(); ++t)
        EXPECT_TRUE(names[t].size() > 2 && names[t].front() == u'"' && names[t].back() == u'"') << t;
}

TEST(Vocabulary, FixedNumbers) {
    // Many of these numbers sit at the edges of a run, so a token inserted or dropped inside the
    // run shifts its far end. The keywords, for example, run from T_ACTION at 13 to T_WITHOUT at
    // 136, which is 13 + 124 - 1, and CREATE_INDEX_DEF follows at 137.
    const std::pair<int, int> fixed[] = {
        {NOT_EQ, 4},         {INT, 5},
        {TFLOAT, 6},         {DOT, 7},
        {VARIABLE, 8},       {ID, 9},
        {STRINGLITERAL, 10}, {TNOP, 11},
        {DBNAME_DEF, 12},    {T_ACTION, 13},
        {T_SELECT, 36},      {T_AUTOINCRE, 64},
        {T_WITHOUT, 136},    {CREATE_INDEX_DEF, 137},
        {DFUNC_DEF, 171},    {SEMI, 172},
        {BITOR, 186},        {CONCAT, 191},
        {BLOB, 192},         {NEW_LINE, 193},
        {SPACE, 194},        {SL_COMMENT, 195},
        {ML_COMMENT, 196},   {ID_2, 207},
    };
    for (auto [type, number] : fixed)
        EXPECT_EQ(type, number);
}

TEST(Vocabulary, KeywordsAndTheirNames) {
    ASSERT_EQ(kKeywordCount, 124);
    // The token names of these four are not simply T_ plus the keyword in capitals, so the
    // derived-name check skips them. Two of them have their texts checked by index after the loop.
    const std::set<int> renamed = {T_CURR_DATE, T_CURR_TIME, T_CURR_TIMESTAMP, T_AUTOINCRE};
    int expectedType = T_ACTION;
    for (const auto& k : kKeywords) {
        // Row i must hold type 13 + i, without gaps. The counter advances before the skip below,
        // so the renamed keywords are counted too.
        EXPECT_EQ(k.type, expectedType++) << "keywords in type order";
        if (renamed.count(k.type) != 0) continue;
        // The expected name is derived from the keyword text: select gives T_SELECT within double
        // quotes, which must be the entry at index 36 of the token names.
        std::u16string name = u"\"T_";
        for (char16_t c : k.text)
            name += static_cast<char16_t>(c >= u'a' && c <= u'z' ? c - 32 : c);
        name += u"\"";
        EXPECT_EQ(s8(TokenNames()[static_cast<std::size_t>(k.type)]), s8(name));
    }
    // Subtracting T_ACTION turns a type into a row number, which works only because the rows are
    // in type order. T_AUTOINCRE, for example, is row 64 - 13 = 51.
    EXPECT_EQ(s8(kKeywords[T_CURR_TIMESTAMP - T_ACTION].text), "current_timestamp");
    EXPECT_EQ(s8(kKeywords[T_AUTOINCRE - T_ACTION].text), "autoincrement");
}

TEST(Vocabulary, KeywordClassesPartitionTheKeywords) {
    const auto fallback = members(FallbackKeywordSet());
    const auto join = members(JoinKeywordSet());
    const auto reserved = members(ReservedKeywordSet());
    EXPECT_EQ(fallback.size(), 61u);
    EXPECT_EQ(join.size(), 7u);
    EXPECT_EQ(reserved.size(), 56u);
    // The union is built by insertion, and insert() returns false in second when the type is
    // already there, so an overlap is reported with its number. With no overlap the sizes add up:
    // 61 + 7 + 56 = 124.
    std::set<int> all;
    for (const auto* part : {&fallback, &join, &reserved})
        for (int t : *part)
            EXPECT_TRUE(all.insert(t).second) << "type " << t << " in two classes";
    EXPECT_EQ(all, members(KeywordSet()));
    EXPECT_EQ(all.size(), 124u);
    // The class stored in each row must agree with the bitset of that class. A class that is
    // neither Fallback nor Join is looked up among the reserved keywords.
    for (const auto& k : kKeywords) {
        const auto& set = k.keywordClass == KeywordClass::Fallback ? fallback
                          : k.keywordClass == KeywordClass::Join   ? join
                                                                   : reserved;
        EXPECT_EQ(set.count(k.type), 1u) << s8(k.text);
    }
}

TEST(Vocabulary, FallbackKeywordsAreTheRuleFallback) {
    // The 55 single keywords of rule fallback (WITH, RECURSIVE and WITHOUT
    // among them, as the engine takes them as names), like_kw's three and
    // ctime_kw's three.
    const std::set<int> expected = {T_EXPLAIN,   T_QUERY,
                                    T_PLAN,      T_NO,
                                    T_ACTION,    T_BEGIN,
                                    T_DEFERRED,  T_IMMEDIATE,
                                    T_EXCLUSIVE, T_END,
                                    T_IF,        T_TEMP,
                                    T_TEMPORARY, T_ABORT,
                                    T_AFTER,     T_ANALYZE,
                                    T_ASC,       T_ATTACH,
                                    T_BEFORE,    T_CASCADE,
                                    T_CAST,      T_CONFLICT,
                                    T_DATABASE,  T_DESC,
                                    T_DETACH,    T_EACH,
                                    T_FAIL,      T_FOR,
                                    T_IGNORE,    T_INITIALLY,
                                    T_INSTEAD,   T_MATCH,
                                    T_KEY,       T_OF,
                                    T_OFFSET,    T_PRAGMA,
                                    T_RAISE,     T_REPLACE,
                                    T_RESTRICT,  T_ROW,
                                    T_TRIGGER,   T_VACUUM,
                                    T_VIEW,      T_VIRTUAL,
                                    T_REINDEX,   T_RENAME,
                                    T_INDEXED,   T_ROLLBACK,
                                    T_SAVEPOINT, T_RELEASE,
                                    T_BY,        T_COLUMN,
                                    T_LIKE,      T_GLOB,
                                    T_REGEXP,    T_CURR_DATE,
                                    T_CURR_TIME, T_CURR_TIMESTAMP,
                                    T_WITH,      T_RECURSIVE,
                                    T_WITHOUT};
    // The members are compared one by one because the size check in the partition test would miss
    // one keyword exchanged for another.
    EXPECT_EQ(members(FallbackKeywordSet()), expected);
    EXPECT_EQ(members(JoinKeywordSet()),
              (std::set<int>{T_RIGHT, T_LEFT, T_CROSS, T_FULL, T_INNER, T_NATURAL, T_OUTER}));
}

TEST(Vocabulary, NameSets) {
    // The 70 types at which a name can begin, as the parser lists them.
    const std::set<int> nameStart = {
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
    // A std::set swallows duplicates, so a type listed twice above would make this count fall
    // short. The 70 are the 61 fallback keywords, the 7 join keywords, ID and STRINGLITERAL.
    ASSERT_EQ(nameStart.size(), 70u);
    EXPECT_EQ(members(NameStartSet()), nameStart);
    std::set<int> did = members(FallbackKeywordSet());
    did.insert(ID);
    EXPECT_EQ(members(IdStartSet()), did);
    // ids: did's set but INDEXED, which the engine takes in no place that
    // also takes a string, and STRINGLITERAL.
    std::set<int> ids = did;
    // One type leaves and one enters, so ids has 62 members just as did has. Only a comparison of
    // the members can tell the two sets apart.
    ids.erase(T_INDEXED);
    ids.insert(STRINGLITERAL);
    EXPECT_EQ(members(IdsStartSet()), ids);
    const auto imaginary = members(ImaginaryTypeSet());
    EXPECT_EQ(imaginary.size(), 37u);
    EXPECT_EQ(imaginary.count(TNOP), 1u);
    EXPECT_EQ(imaginary.count(SQL_STMT_DEF), 1u);
}

TEST(Vocabulary, KeywordTableFindsEveryKeywordInAnyAsciiCase) {
    const auto& table = KeywordTable();
    EXPECT_EQ(table.size(), 124u);
    for (const auto& k : kKeywords) {
        std::u16string upper(k.text), mixed(k.text);
        for (std::size_t i = 0; i < upper.size(); ++i) {
            // The capital must be stored in upper before the next line copies it into mixed. Even
            // positions take the capital and odd ones keep the original, so select is tried as
            // SELECT and SeLeCt.
            if (upper[i] >= u'a' && upper[i] <= u'z') upper[i] = static_cast<char16_t>(upper[i] - 32);
            if (i % 2 == 0) mixed[i] = upper[i];
        }
        for (const auto& form : {std::u16string(k.text), upper, mixed})
            EXPECT_EQ(table.Find(form, ID), k.type) << s8(form);
    }
    // The second argument of Find is the type expected back when the text is no keyword. A word
    // that merely begins with a keyword must not match, so selects stays an ID.
    EXPECT_EQ(table.Find(u"selects", ID), ID);
    EXPECT_EQ(table.Find(u"", ID), ID);
}

TEST(GeneratedTables, Dfa49EqualsThePackedTextsOfTheGrammar) {
    namespace t = tables::parser_dfa49;
    EXPECT_EQ(t::kDecision, 49);
    // The raw literals keep each backslash as a character, so the packed text is compared as it is
    // spelled, not the characters its escapes would stand for.
    EXPECT_EQ(t::kEot, R"(\13\uffff)");
    EXPECT_EQ(t::kEof, R"(\13\uffff)");
    EXPECT_EQ(t::kMin, R"(\1\24\1\40\11\uffff)");
    EXPECT_EQ(t::kMax, R"(\2\u0081\11\uffff)");
    EXPECT_EQ(t::kAccept, R"(\2\uffff\1\1\1\2\1\4\1\5\1\6\1\7\1\10\1\11\1\3)");
    EXPECT_EQ(t::kSpecial, R"(\1\0\1\1\11\uffff)");
    // The checks below index entries 0 to 10, so a wrong size has to end the test here. Only the
    // first two entries hold transitions; the other nine must be empty.
    ASSERT_EQ(std::size(t::kTransition), 11u);
    EXPECT_EQ(t::kTransition[0],
              R"(\1\1\13\uffff\1\3\1\10\32\uffff\1\5\2\uffff\1\4\1\uffff\1\6\1\7\71\uffff\1\11\4\uffff\1\2)");
    EXPECT_EQ(t::kTransition[1], R"(\1\12\140\uffff\1\2)");
    for (std::size_t s = 2; s < 11; ++s)
        EXPECT_TRUE(t::kTransition[s].empty()) << s;
    // Only the first 39 characters are compared, so a change later in the description goes
    // unnoticed here.
    EXPECT_EQ(s8(t::kDescription).substr(0, 39), "554:4: ( ( defer_subclause )=> defer_su");
}

} // namespace
