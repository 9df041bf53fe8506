// The type of the last token of a text, as the SQL lexer alone sees it: the
// SQL editor asks it whether the caret stands inside a comment or a string.
#pragma once

#include <string>

namespace sqlparse {

// Runs only the SQL lexer over the text and returns the type of the last token
// it produced, blanks and comments included (SPACE, SL_COMMENT, ML_COMMENT,
// STRINGLITERAL, ...); -1 for a text without tokens. The first lexical error
// ends the scan: the type found before it is the answer.
int GetLastTokenKind(const std::u16string& sql);

// Whether the end of the text (the text before the editor's caret) lies inside
// a line comment, a block comment or a quoted string: the text ends in a line
// comment, or ends in a block comment once "*/" is added, or ends in a string
// literal once a backquote, an apostrophe and a double quote are added.
bool EndsInCommentOrString(const std::u16string& textBeforeCaret);

} // namespace sqlparse
