#include "parser/lasttoken.h"

#include "parser/sqllexer.h"

namespace sqlparse {

using namespace recognizer;

int GetLastTokenKind(const std::u16string& sql) {
    int result = -1;
    try {
        auto lexer = make<TSqliteLexer>(make<TAntlrStringStream>(sql));
        // Every token consumes at least one character, so the text's length
        // bounds the loop even if the lexer misbehaved.
        for (std::size_t guard = 0; guard <= sql.size(); ++guard) {
            Ref<IToken> token = lexer->nextToken();
            if (lexer->getNumberOfLexicalErrors() > 0) break;
            if (!token || token->GetType() == kEOF) break;
            result = token->GetType();
        }
    } catch (...) {
        // the scan ends here; the last type seen stands
    }
    return result;
}

bool EndsInCommentOrString(const std::u16string& textBeforeCaret) {
    return GetLastTokenKind(textBeforeCaret) == SL_COMMENT ||
           GetLastTokenKind(textBeforeCaret + u"*/") == ML_COMMENT ||
           GetLastTokenKind(textBeforeCaret + u"`'\"") == STRINGLITERAL;
}

} // namespace sqlparse
