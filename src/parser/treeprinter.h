// Syntax trees as text, for tests, tools and messages: "(ROOT child child)",
// a flat list as its items separated by blanks. Each node is written either
// as its text (the token as written; an imaginary node's name) or as the name
// of its token type.
#pragma once

#include "parser/runtime/tree.h"

#include <string>
#include <string_view>

namespace sqlparse {

enum class TreeForm { Text, Type };

// The bare name of a token type ("ID", "EXPR_DEF"); "EOF" for the end of input.
std::u16string_view TokenTypeName(int type);

std::u16string PrintTree(const recognizer::ITree* tree, TreeForm form);
std::string PrintTreeUtf8(const recognizer::ITree* tree, TreeForm form);

} // namespace sqlparse
