// Helpers of the SQL parser's tests: parse a text with one rule and read the
// tree in either printed form, the error count and the hints.
#pragma once

#include "parser/sqlparse.h"
#include "parser/treeprinter.h"

#include <string>
#include <vector>

namespace parsertest {

struct Parsed {
    std::string types; // the tree with token type names
    std::string texts; // the tree with token texts
    int errors = 0;
    std::vector<std::string> hints; // "row:begin-end message"
    ::schema::TInputState inputState = ::schema::isUnknown;
    int nextIndex = 0; // token index after the rule
};

inline std::string hintText(const ::schema::TSyntaxCheck& h) {
    return std::to_string(h.Row()) + ":" + std::to_string(h.BeginCol()) + "-" + std::to_string(h.EndCol()) +
           " " + h.Hint().toStdString();
}

template <class Rule> Parsed parse(Rule rule, const std::string& text) {
    sqlparse::TSqlParse p(recognizer::Utf8ToUtf16(text));
    auto tree = p.Run(rule);
    Parsed out;
    out.types = sqlparse::PrintTreeUtf8(tree.get(), sqlparse::TreeForm::Type);
    out.texts = sqlparse::PrintTreeUtf8(tree.get(), sqlparse::TreeForm::Text);
    out.errors = p.errorCount();
    for (const auto& h : p.parser().HintList)
        out.hints.push_back(hintText(*h));
    out.inputState = p.parser().GetInputState();
    out.nextIndex = p.tokens().index();
    return out;
}

} // namespace parsertest
