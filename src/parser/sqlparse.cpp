#include "parser/sqlparse.h"

namespace sqlparse {

using namespace recognizer;

TSqlParse::TSqlParse(std::u16string text)
    : lexer_(make<TSqliteLexer>(make<TAntlrStringStream>(std::move(text)))),
      tokens_(make<TAntlrCommonTokenStream>(lexer_)), parser_(make<TSqliteParser>(tokens_)) {}

Ref<ITree> TSqlParse::run(const std::function<TSqliteParser::RuleResult()>& rule) {
    Ref<ITree> tree;
    try {
        auto r = rule();
        tree = r->getTree();
    } catch (const ERecognitionException& e) {
        parser_->ProcessError(e);
    }
    tokens_->LT(1); // the whole text is lexed by now, also when the rule read nothing
    for (const TLexicalError& e : lexer_->getLexicalErrors()) {
        auto hint = std::make_unique<schema::TSyntaxCheck>();
        hint->SetHint(QString::fromStdU16String(e.message));
        hint->SetRow(e.line);
        hint->SetBeginCol(e.charPositionInLine + 1);
        hint->SetEndCol(e.charPositionInLine + 2);
        parser_->HintList.push_back(std::move(hint));
        ++parser_->getState()->syntaxErrors;
    }
    if (!lexer_->getLexicalErrors().empty()) tree = nullptr;
    return tree;
}

} // namespace sqlparse
