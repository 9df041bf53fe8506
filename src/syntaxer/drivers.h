// The parse drivers behind the exported functions: each builds a fresh
// lexer, rewrite engine and parser over one text, runs one entry rule and
// returns the result by value. Every exception of the parse is caught here:
// the driver writes one "exception: " line to standard error (except where a
// driver retries or swallows on purpose) and returns its failure value.
#pragma once

#include "syntaxer/records.h"
#include "syntaxer/syntaxer.h"

#include <string>
#include <string_view>
#include <vector>

namespace syntaxer {

struct SyntaxCheckResult {
    int caretContext = SYNTAXER_CARET_NONE;
    std::vector<SyntaxErrorEntry> errors;
    std::vector<ParenthesisEntry> parentheses;
    std::vector<AliasScopeEntry> scopes;
};

// checkMode is a SyntaxerCheckMode: a script, a trigger action, or (any
// other value) only the parentheses.
SyntaxCheckResult syntaxCheckDriver(int checkMode, std::string_view text, int caretLine, int caretColumn);
int sqlTypeDriver(std::string_view text);
int lastTokenTypeDriver(std::string_view text);
std::string scriptSplitDriver(std::string_view text);
std::string dropDriver(std::string_view text);
ParsedAlterTable alterDriver(std::string_view text);
ParsedView createViewDriver(std::string_view text);
ParsedVirtualTable createVirtualDriver(std::string_view text);
ParsedTrigger createTriggerDriver(std::string_view text);
ParsedIndex createIndexDriver(std::string_view text);
ParsedTable createTableDriver(std::string_view text);
// kind 0 table, 1 view, 2 trigger, 3 index.
std::string ifNotExistsDriver(int kind, std::string_view text);

// Writes "exception: <message>" and a line feed to standard error in one write.
void reportFailure(std::string_view message);

} // namespace syntaxer
