#include "parser/sqlparse.h"

namespace sqlparse {

using namespace recognizer;

TSqlParse::TSqlParse(std::u16string text)
    : lexer_(make<TSqliteLexer>(make<TAntlrStringStream>(std::move(text)))),
      tokens_(make<TAntlrCommonTokenStream>(lexer_)), parser_(make<TSqliteParser>(tokens_)) {
    parser_->SetLexicalErrors(&lexer_->getLexicalErrors());
}

Ref<ITree> TSqlParse::run(const std::function<TSqliteParser::RuleResult()>& rule) {
    Ref<ITree> tree;
    try {
        auto r = rule();
        tree = r.takeTree();
    } catch (const ERecognitionException& e) {
        parser_->ProcessError(e);
    }
    tokens_->LT(1); // the whole text is lexed by now, also when the rule read nothing
    // The statement rules have made the errors inside statements the errors of
    // their statements; the others make the whole parse fail.
    const auto& errors = lexer_->getLexicalErrors();
    const std::size_t claimed = parser_->LexicalErrorsClaimed();
    for (std::size_t i = claimed; i < errors.size(); ++i)
        parser_->ProcessLexicalError(errors[i]);
    if (errors.size() > claimed) tree = nullptr;
    return tree;
}

} // namespace sqlparse
