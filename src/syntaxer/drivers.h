// The parse drivers behind the exported functions: each builds a fresh
// lexer, rewrite engine and parser over one text, runs one entry rule and
// returns the result by value. Every exception of the parse is caught here:
// the driver writes one "exception: " line to standard error (except where a
// driver retries or swallows on purpose) and returns its failure value.
#pragma once

#include "syntaxer/records.h"

#include <string>
#include <string_view>
#include <vector>

namespace syntaxer {

struct SyntaxCheckResult {
    int caretContext = 0;
    std::vector<SyntaxErrorEntry> errors;
    std::vector<ParenthesisEntry> parentheses;
    std::vector<AliasScopeEntry> scopes;
};

// checkMode 0 checks a script, 1 a trigger action; any other mode only lists
// the parentheses.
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
