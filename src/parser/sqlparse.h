// One parse of one text: its string stream, lexer, token stream and parser,
// made together so that nothing is shared between parses.
//
// Run calls one rule of the parser as an entry rule. A recognition error that
// leaves the rule is recorded as a syntax error (ProcessError), and every
// character the lexer dropped while recovering is a syntax error at that
// character too, with a hint of its own: a text that did not lex cleanly never
// parses cleanly, so nothing is ever rebuilt without the dropped character.
#pragma once

#include "parser/sqliteparser.h"
#include "parser/sqllexer.h"

#include <functional>

namespace sqlparse {

class TSqlParse {
public:
    using Rule = TSqliteParser::RuleResult (TSqliteParser::*)();

    explicit TSqlParse(std::u16string text);

    // The tree of the rule, or none when it failed.
    template <class R> Ref<recognizer::ITree> Run(R (TSqliteParser::*rule)()) {
        return run([this, rule] { return TSqliteParser::RuleResult(((*parser_).*rule)()); });
    }

    TSqliteParser& parser() { return *parser_; }
    recognizer::TAntlrCommonTokenStream& tokens() { return *tokens_; }
    TSqliteLexer& lexer() { return *lexer_; }
    int errorCount() const { return parser_->getNumberOfSyntaxErrors(); }

private:
    Ref<recognizer::ITree> run(const std::function<TSqliteParser::RuleResult()>& rule);

    Ref<TSqliteLexer> lexer_;
    Ref<recognizer::TAntlrCommonTokenStream> tokens_;
    Ref<TSqliteParser> parser_;
};

} // namespace sqlparse
