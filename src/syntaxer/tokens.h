// Syntaxer's token vocabulary: the 331 numbered token types that the lexer
// produces and the parser names in its messages. The numbers cross the C
// interface (GetLastTokenType, ParenthesisInfo), so they never change.
#pragma once

#include <string_view>

namespace syntaxer {

// Keyword token types, K_<WORD>, from keywords.inc.
enum KeywordType : int {
#define SYNTAXER_KEYWORD(name, text, number) K_##name = number,
#include "syntaxer/keywords.inc"
#undef SYNTAXER_KEYWORD
};

// Every other token type. The imaginary types 276..293 name tree nodes of the
// grammar; the lexer never produces them, and neither do the rule numbers
// (296, 303, 308, 314, 320..326, 328..330), whose tokens carry another type.
enum TokenType : int {
    T_EOF = 1,
    T_NULL_TREE_LOOKAHEAD = 3,
    T_COMMENT = 268,
    T_NOT_EQ = 269,
    T_INTEGER = 270,
    T_FLOAT = 271,
    T_DOT = 272,
    T_VARIABLE = 273,
    T_ID = 274,
    T_STRING = 275,
    T_IFEXISTS_DEF = 276,
    T_IFNOTEXISTS_DEF = 277,
    T_AS_DEF = 278,
    T_CAST_DEF = 279,
    T_IDEXP_DEF = 280,
    T_DOTEXP_DEF = 281,
    T_FUNC_DEF = 282,
    T_NULLOP_DEF = 283,
    T_IN_DEF = 284,
    T_ATTACHDB_DEF = 285,
    T_ATTACH_DEF = 286,
    T_DETACHDB_DEF = 287,
    T_DETACH_DEF = 288,
    T_VIEW_DEF = 289,
    T_TRIGGER_DEF = 290,
    T_VIRTUAL_DEF = 291,
    T_COLUMN_DEF = 292,
    T_TCONS_DEF = 293,
    T_SPACE = 294,
    T_NEW_LINE = 295,
    T_SL_COMMENT = 296,
    T_MINUS = 297,
    T_LP = 298,
    T_RP = 299,
    T_SEMI = 300,
    T_PLUS = 301,
    T_STAR = 302,
    T_ML_COMMENT = 303,
    T_SLASH = 304,
    T_REM = 305,
    T_EQ = 306,
    T_LE = 307,
    T_LT_GT = 308, // rule of "<>", whose tokens carry T_NOT_EQ
    T_LSHIFT = 309,
    T_LT = 310,
    T_GE = 311,
    T_RSHIFT = 312,
    T_GT = 313,
    T_BANG_EQ = 314, // rule of "!=", whose tokens carry T_NOT_EQ
    T_CONCAT = 315,
    T_BITOR = 316,
    T_COMMA = 317,
    T_BITAND = 318,
    T_BITNOT = 319,
    T_BLOB = 327,
};

// Number of entries of the token-name table (types 0..330).
inline constexpr int kTokenCount = 331;
inline constexpr int kKeywordCount = 124;

// The token-name table: keywords in double quotes ("select"), operators as
// written, other tokens by name (ID), unassigned numbers as "<n>".
const char* const* tokenNames();

// Keyword type of a word (any letter case, ASCII only), or T_ID.
int keywordType(std::string_view word);

} // namespace syntaxer
