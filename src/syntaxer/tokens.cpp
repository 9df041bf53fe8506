// The token-name table and the keyword map, both built once from keywords.inc
// when the library is loaded and read-only afterwards.
#include "syntaxer/tokens.h"

#include <array>
#include <cstring>
#include <string>
#include <unordered_map>

namespace syntaxer {
namespace {

// The text must be in lower case, because keywordType folds its word before looking it up.
struct Keyword {
    const char* text;
    int type;
};

constexpr Keyword kKeywords[] = {
#define SYNTAXER_KEYWORD(name, text, number) {text, number},
#include "syntaxer/keywords.inc"
#undef SYNTAXER_KEYWORD
};
// Ties keywords.inc to the constant in tokens.h: a keyword added or removed there stops the build
// until the count follows.
static_assert(sizeof(kKeywords) / sizeof(kKeywords[0]) == kKeywordCount);

struct NamedType {
    int type;
    const char* name;
};

// Names of the non-keyword types; the quoted-text, identifier and parameter
// rules print as "string", "identifier" and "variable".
constexpr NamedType kOtherNames[] = {
    {1, "EOF"},
    {3, "NULL_TREE_LOOKAHEAD"},
    {268, "COMMENT"},
    {269, "NOT_EQ"},
    {270, "INTEGER"},
    {271, "FLOAT"},
    {272, "DOT"},
    {273, "VARIABLE"},
    {274, "ID"},
    {275, "STRING"},
    {276, "IFEXISTS_DEF"},
    {277, "IFNOTEXISTS_DEF"},
    {278, "AS_DEF"},
    {279, "CAST_DEF"},
    {280, "IDEXP_DEF"},
    {281, "DOTEXP_DEF"},
    {282, "FUNC_DEF"},
    {283, "NULLOP_DEF"},
    {284, "IN_DEF"},
    {285, "ATTACHDB_DEF"},
    {286, "ATTACH_DEF"},
    {287, "DETACHDB_DEF"},
    {288, "DETACH_DEF"},
    {289, "VIEW_DEF"},
    {290, "TRIGGER_DEF"},
    {291, "VIRTUAL_DEF"},
    {292, "COLUMN_DEF"},
    {293, "TCONS_DEF"},
    {294, "SPACE"},
    {295, "NEW_LINE"},
    {296, "SL_COMMENT"},
    {297, "-"},
    {298, "("},
    {299, ")"},
    {300, ";"},
    {301, "+"},
    {302, "*"},
    {303, "ML_COMMENT"},
    {304, "/"},
    {305, "%"},
    {306, "="},
    {307, "<="},
    {308, "<>"},
    {309, "<<"},
    {310, "<"},
    {311, ">="},
    {312, ">>"},
    {313, ">"},
    {314, "!="},
    {315, "||"},
    {316, "|"},
    {317, ","},
    {318, "&"},
    {319, "~"},
    {320, "string"},
    {321, "string"},
    {322, "string"},
    {323, "NUMBERIC"},
    {324, "identifier"},
    {325, "variable"},
    {326, "variable"},
    {327, "BLOB"},
    {328, "identifier"},
    {329, "SIMPLE_LETTER"},
    {330, "ANY"},
};

// The pointers lead into the strings of the same object, so a copied or moved table would still
// point into its source. It is therefore built in place and handed out only by const reference.
struct NameTable {
    std::array<std::string, kTokenCount> text;
    std::array<const char*, kTokenCount> pointers{};

    // Later passes overwrite earlier ones: type 298 starts as "<298>" and ends as "(", while a
    // number that neither table names keeps its placeholder. The type numbers index the array
    // unchecked and must stay below kTokenCount.
    NameTable() {
        for (int i = 0; i < kTokenCount; ++i)
            text[i].append(1, '<').append(std::to_string(i)).append(1, '>');
        for (const Keyword& k : kKeywords)
            text[k.type].assign(1, '"').append(k.text).append(1, '"');
        for (const NamedType& n : kOtherNames)
            text[n.type].assign(n.name, std::strlen(n.name));
        // Comes last, since assigning to a string may move its buffer and leave an earlier pointer
        // dangling.
        for (int i = 0; i < kTokenCount; ++i)
            pointers[i] = text[i].c_str();
    }
};

// The function-local static is built on first use, so an initializer in another source file may
// call this before the load-time reference below is set.
const NameTable& nameTable() {
    static const NameTable table;
    return table;
}

// Built at load time so that concurrent callers only ever read it.
const NameTable& kNameTableAtLoad = nameTable();

// The keys are views of the string literals in kKeywords, which live as long as the program, so
// nothing is copied. If a text occurred twice, emplace would keep the first type.
const std::unordered_map<std::string_view, int>& keywordMap() {
    static const std::unordered_map<std::string_view, int> map = [] {
        std::unordered_map<std::string_view, int> m;
        for (const Keyword& k : kKeywords)
            m.emplace(k.text, k.type);
        return m;
    }();
    return map;
}

const auto& kKeywordMapAtLoad = keywordMap();

} // namespace

const char* const* tokenNames() {
    return nameTable().pointers.data();
}

// Folds the word into a stack buffer and looks it up without allocating: "SeLeCt" becomes "select"
// and gives K_SELECT. Bytes outside A to Z pass unchanged.
int keywordType(std::string_view word) {
    // Keywords are 2 to 17 letters; fold with our own ASCII lower-casing, which
    // does not depend on the process locale.
    if (word.size() < 2 || word.size() > 17) return T_ID;
    // The length check above keeps the loop inside this buffer, so a longer keyword needs both
    // numbers raised. No NUL is written, which is why the lookup passes the size.
    char folded[17];
    for (std::size_t i = 0; i < word.size(); ++i) {
        char c = word[i];
        folded[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    const auto& map = keywordMap();
    auto it = map.find(std::string_view(folded, word.size()));
    return it == map.end() ? T_ID : it->second;
}

} // namespace syntaxer
