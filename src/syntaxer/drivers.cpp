#include "syntaxer/drivers.h"

#include "syntaxer/lexer.h"
#include "syntaxer/parser.h"
#include "syntaxer/rewriteengine.h"
#include "syntaxer/tokens.h"

#include <antlr/ANTLRException.hpp>

#include <algorithm>
#include <cstdio>
#include <exception>

namespace syntaxer {
namespace {

// Lexer, rewrite engine and parser of one call, destroyed in reverse order.
struct Pipeline {
    explicit Pipeline(std::string_view text) : lexer(text), engine(lexer), parser(engine) {
        engine.discard(T_NEW_LINE);
        engine.discard(T_SPACE);
        engine.discard(T_COMMENT);
    }
    SqlLexer lexer;
    RewriteEngine engine;
    SqlParser parser;
};

// Runs body; on any exception writes the failure line (unless quiet) and
// returns false.
template <class Body> bool guarded(Body&& body, bool quiet = false) {
    try {
        body();
        return true;
    } catch (const antlr::ANTLRException& e) {
        if (!quiet) reportFailure(e.getMessage());
    } catch (const std::exception& e) {
        if (!quiet) reportFailure(e.what());
    }
    return false;
}

} // namespace

void reportFailure(std::string_view message) {
    std::string line = "exception: ";
    line += message;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

SyntaxCheckResult syntaxCheckDriver(int checkMode, std::string_view text, int caretLine, int caretColumn) {
    SyntaxCheckResult result;
    bool ok = guarded([&] {
        Pipeline p(text);
        // The token scan: every parenthesis, the characters the lexer had to
        // drop, and the caret moved to the first significant token at or
        // after it.
        SqlLexer scanner(text);
        bool caretMoved = false;
        for (;;) {
            RawToken t = scanner.nextRaw();
            if (t.type == T_EOF) break;
            if (t.type == T_LP || t.type == T_RP)
                p.parser.parentheses.push_back({t.type, t.line, t.column, t.column + 1});
            // The first significant token at or after the caret takes it, except
            // that a token ending exactly at the caret leaves the caret there: it
            // already touches that token, and an error right after it
            // ("FROM main." with the caret after the dot) must still lie at the caret.
            if (!caretMoved && t.type != T_NEW_LINE && t.type != T_SPACE && t.type != T_COMMENT) {
                const int end = t.column + codePointLength(scanner.textOf(t));
                if (t.line > caretLine || (t.line == caretLine && end >= caretColumn)) {
                    if (t.line != caretLine || end != caretColumn) {
                        caretLine = t.line;
                        caretColumn = t.column;
                    }
                    caretMoved = true;
                }
            }
        }
        p.parser.caretLine = caretLine;
        p.parser.caretColumn = caretColumn;
        p.parser.recordScriptErrors = true;
        if (checkMode == SYNTAXER_CHECK_SCRIPT) {
            p.parser.sql_script();
        } else if (checkMode == SYNTAXER_CHECK_TRIGGER_ACTION) {
            p.parser.trigger_body_stmt();
            p.parser.checkEndOfInput();
        }
        std::vector<SyntaxErrorEntry> errors = std::move(p.parser.syntaxErrors);
        if (checkMode == SYNTAXER_CHECK_SCRIPT || checkMode == SYNTAXER_CHECK_TRIGGER_ACTION) {
            // Characters the lexer dropped are errors at their place, too.
            for (const LexFault& fault : scanner.faults())
                errors.push_back({lexFaultMessage(fault), fault.line, fault.column, fault.column + 1});
            std::stable_sort(errors.begin(), errors.end(),
                             [](const SyntaxErrorEntry& a, const SyntaxErrorEntry& b) {
                                 return a.line != b.line ? a.line < b.line : a.beginColumn < b.beginColumn;
                             });
        }
        result.caretContext = p.parser.caretContext;
        result.errors = std::move(errors);
        result.parentheses = std::move(p.parser.parentheses);
        result.scopes = std::move(p.parser.aliasScopes);
    });
    if (!ok) return {};
    return result;
}

int sqlTypeDriver(std::string_view text) {
    int kind = SYNTAXER_KIND_NONE;
    if (!guarded([&] {
            Pipeline p(text);
            p.parser.sql_script();
            kind = p.parser.statementKind;
        }))
        return SYNTAXER_KIND_NONE;
    return kind;
}

int lastTokenTypeDriver(std::string_view text) {
    int last = -1;
    if (!guarded([&] {
            SqlLexer lexer(text);
            lexer.keepComments = true;
            while (!lexer.endOfInput) {
                RawToken t = lexer.nextRaw();
                if (t.type != T_EOF) last = t.type;
            }
        }))
        return -1;
    return last;
}

std::string scriptSplitDriver(std::string_view text) {
    std::string result;
    // The script rule first; when it gives up, the plain scan for ";" tokens.
    if (guarded(
            [&] {
                Pipeline p(text);
                result = p.parser.sql_script();
            },
            true))
        return result;
    if (guarded([&] {
            Pipeline p(text);
            result = p.parser.script_split();
        }))
        return result;
    return {};
}

std::string dropDriver(std::string_view text) {
    std::string name;
    if (!guarded([&] {
            Pipeline p(text);
            name = p.parser.drop_stmt();
        }))
        return {};
    return name;
}

ParsedAlterTable alterDriver(std::string_view text) {
    ParsedAlterTable alter;
    if (!guarded([&] {
            Pipeline p(text);
            alter = p.parser.alter_table_stmt();
        }))
        return {};
    return alter;
}

ParsedView createViewDriver(std::string_view text) {
    ParsedView view;
    if (!guarded([&] {
            Pipeline p(text);
            view = p.parser.create_view_stmt();
        }))
        return {};
    return view;
}

ParsedVirtualTable createVirtualDriver(std::string_view text) {
    ParsedVirtualTable table;
    if (!guarded([&] {
            Pipeline p(text);
            table = p.parser.create_virtual_table_stmt();
        }))
        return {};
    return table;
}

ParsedTrigger createTriggerDriver(std::string_view text) {
    ParsedTrigger trigger;
    if (!guarded([&] {
            Pipeline p(text);
            p.lexer.keepComments = true; // comments stay in the action text
            trigger = p.parser.create_trigger_stmt();
        }))
        return {};
    return trigger;
}

ParsedIndex createIndexDriver(std::string_view text) {
    ParsedIndex index;
    if (!guarded([&] {
            Pipeline p(text);
            index = p.parser.create_index_stmt();
        }))
        return {};
    return index;
}

ParsedTable createTableDriver(std::string_view text) {
    ParsedTable table;
    if (!guarded([&] {
            Pipeline p(text);
            table = p.parser.create_table_stmt();
        }))
        return {};
    return table;
}

std::string ifNotExistsDriver(int kind, std::string_view text) {
    std::string result(text);
    guarded([&] {
        Pipeline p(text);
        try {
            switch (kind) {
            case 0:
                result = p.parser.create_table_stmt_ifnot();
                break;
            case 1:
                result = p.parser.create_view_stmt_ifnot();
                break;
            case 2:
                result = p.parser.create_trigger_stmt_ifnot();
                break;
            case 3:
                result = p.parser.create_index_stmt_ifnot();
                break;
            default:
                result.clear();
                break;
            }
        } catch (const antlr::ANTLRException&) {
            result = std::string(text); // the statement does not fit: unchanged, silently
        }
    });
    return result;
}

} // namespace syntaxer
