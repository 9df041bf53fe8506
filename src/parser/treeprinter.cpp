/*
 * Writes a syntax tree as one line by walking it depth first: each node's text or type name is
 * appended to a single output string before its children. A null tree gives an empty string.
 */
#include "parser/treeprinter.h"

#include "parser/vocabulary.h"

namespace sqlparse {

std::u16string_view TokenTypeName(int type) {
    if (type == recognizer::kEOF) return u"EOF";
    if (type < 0 || type >= kTokenTypeCount) return u"<unknown>";
    std::u16string_view name = kTokenNameTable[type];
    // A name stored as "SELECT" with its double quotes comes back as SELECT; the size check keeps
    // a lone quote whole.
    if (name.size() >= 2 && name.front() == u'"' && name.back() == u'"')
        name = name.substr(1, name.size() - 2);
    return name;
}

namespace {

void print(const recognizer::ITree* t, TreeForm form, std::u16string& out) {
    const int n = t->getChildCount();
    const bool nil = t->isNil();
    if (!nil) {
        if (n > 0) out += u'(';
        if (form == TreeForm::Text)
            out += t->getText();
        else
            out += TokenTypeName(t->getType());
    }
    for (int i = 0; i < n; ++i) {
        // A nil root writes nothing itself, so its first child gets no blank: "a b", against "(r a
        // b)" under a root r.
        if (i > 0 || !nil) out += u' ';
        print(t->getChild(i).get(), form, out);
    }
    if (!nil && n > 0) out += u')';
}

} // namespace

std::u16string PrintTree(const recognizer::ITree* tree, TreeForm form) {
    std::u16string out;
    if (tree) print(tree, form, out);
    return out;
}

std::string PrintTreeUtf8(const recognizer::ITree* tree, TreeForm form) {
    return recognizer::Utf16ToUtf8(PrintTree(tree, form));
}

} // namespace sqlparse
