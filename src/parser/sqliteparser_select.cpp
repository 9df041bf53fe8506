// SELECT statements as operands of expressions (sub-selects, IN lists, EXISTS).
#include "parser/sqliteparser.h"

namespace sqlparse {

using namespace recognizer;

// Queries are not parsed yet: a sub-select is a syntax error at its first token.
TSqliteParser::RuleResult TSqliteParser::select_stmt() {
    auto r = begin();
    noViableAlt(0, 0);
    return r;
}

} // namespace sqlparse
