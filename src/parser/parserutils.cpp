#include "parser/schemawalker.h"
#include "parser/sqlparse.h"
#include "parser/tweak.h"
#include "parser/vocabulary.h"
// After the runtime's headers: QtCore's keyword macros (emit) would change them.
#include "parser/parserutils.h"

namespace {

using namespace recognizer;
using namespace sqlparse;

std::u16string ToU16(const QString& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                          static_cast<std::size_t>(text.size()));
}

QString FromU16(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Parses the text with one CREATE rule and walks its tree with the walker
// rule of the same name.
template <class Model, class ParserRule>
std::shared_ptr<Model> ParseDef(const QString& sql, ParserRule parserRule,
                                std::shared_ptr<Model> (TSchema::*walkerRule)(const Ref<ITree>&)) {
    try {
        TSqlParse parse(ToU16(sql));
        const auto tree = parse.Run(parserRule);
        if (!tree || parse.errorCount() > 0) return nullptr;
        TSchema walker(Ref<ITokenStream>(&parse.tokens()));
        auto model = (walker.*walkerRule)(tree);
        return walker.ErrorCount() > 0 ? nullptr : model;
    } catch (const std::exception&) {
        return nullptr;
    }
}

// The alias as it goes into SQL: a plain name as it is, anything else quoted
// (brackets, or double quotes when the name holds "]").
std::u16string AliasSql(const QString& alias) {
    const std::u16string text = ToU16(alias);
    TSqliteLexer lexer(make<TAntlrStringStream>(text));
    const auto token = lexer.nextToken();
    const bool plain = token && token->GetType() == ID && token->getText() == text && !text.empty() &&
                       text.front() != u'[' && text.front() != u'"' && text.front() != u'`' &&
                       lexer.getLexicalErrors().empty();
    if (plain) return text;
    if (alias.contains(u']') || (alias.startsWith(u'[') && alias.endsWith(u']'))) {
        QString quoted = alias;
        quoted.replace(u'"', QStringLiteral("\"\""));
        return ToU16(u'"' + quoted + u'"');
    }
    return ToU16(u'[' + alias + u']');
}

// Runs one edit of TTweak over the text; the text is replaced only when the
// edit went through.
template <class Edit> bool Rewrite(QString& sql, Edit edit) {
    try {
        auto lexer = make<TSqliteLexer>(make<TAntlrStringStream>(ToU16(sql)));
        auto tokens = make<TTokenRewriteStream>(lexer);
        TTweak tweak(tokens);
        // A text the lexer could not read cleanly is not rewritten.
        if (!lexer->getLexicalErrors().empty()) return false;
        edit(tweak);
        sql = FromU16(tokens->toString());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

bool SplitSqlScript(const QString& sql, int& col, int& row, QString& hint,
                    schema::TStringListRef& statements) {
    col = -1;
    row = -1;
    TSqlParse parse(ToU16(sql));
    const auto tree = parse.Run(&TSqliteParser::sql_script);
    if (!tree || parse.errorCount() > 0) {
        const auto& hints = parse.parser().HintList;
        if (!hints.empty()) {
            col = hints.front()->BeginCol();
            row = hints.front()->Row();
            hint = hints.front()->Hint();
        }
        return false;
    }
    try {
        TSchema walker(Ref<ITokenStream>(&parse.tokens()));
        auto list = walker.sql_script(tree);
        if (walker.ErrorCount() > 0) return false;
        statements = std::move(list);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

schema::TSQliteSqlType GetStatementKind(const QString& sql) {
    TSqlParse parse(ToU16(sql));
    const auto tree = parse.Run(&TSqliteParser::sql_stmt);
    if (!tree || parse.errorCount() > 0) return schema::sstUnknown;
    TSchema walker(Ref<ITokenStream>(&parse.tokens()));
    const auto kind = walker.sql_stmt(tree);
    return walker.ErrorCount() > 0 ? schema::sstUnknown : kind;
}

std::shared_ptr<schema::TTableDef> ParseTableDef(const QString& sql) {
    return ParseDef(sql, &TSqliteParser::create_table_stmt, &TSchema::create_table_stmt);
}

std::shared_ptr<schema::TTriggerDef> ParseTriggerDef(const QString& sql) {
    return ParseDef(sql, &TSqliteParser::create_trigger_stmt, &TSchema::create_trigger_stmt);
}

std::shared_ptr<schema::TVirtualDef> ParseVirtualDef(const QString& sql) {
    return ParseDef(sql, &TSqliteParser::create_virtual_table_stmt, &TSchema::create_virtual_table_stmt);
}

std::shared_ptr<schema::TViewDef> ParseViewDef(const QString& sql) {
    return ParseDef(sql, &TSqliteParser::create_view_stmt, &TSchema::create_view_stmt);
}

std::shared_ptr<schema::TIndexDef> ParseIndexDef(const QString& sql) {
    return ParseDef(sql, &TSqliteParser::create_index_stmt, &TSchema::create_index_stmt);
}

bool ApplySchemaAlias(const QString& alias, QString& sql) {
    if (alias.isEmpty()) return false;
    const std::u16string quoted = AliasSql(alias);
    return Rewrite(sql, [&](TTweak& tweak) { tweak.create_alias_stmt(quoted); });
}

bool AddIfNotExists(QString& sql) {
    return Rewrite(sql, [](TTweak& tweak) { tweak.create_stmt(); });
}
