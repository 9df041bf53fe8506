// Runs an SQL script file's text against a database, statement by statement,
// the way the shell reads a script: lines are collected until the engine
// calls the text a complete statement, which then runs at once. The first
// failing statement ends the script; what ran before it stays applied.
#pragma once

#include "db/explorercore.h"

#include <QString>

class TASQLite3DB;

enum TScriptResult { srDone, srFailed, srAborted };

// Reports through progress: before each statement (max the number of lines,
// position the statement's first line, text "SQL"); a failing statement or
// text left after the last complete statement as text "SQL" with the error
// "near line %1 %2:%3" (the 1-based first line, the statement, the message;
// "incomplete SQL" for the text left over); the end as "Executed SQL Script
// successfully" with "Time(%.3f sec(s))". An abort set by progress stops
// before the next statement.
TScriptResult ImportSqlScript(TASQLite3DB* destination, const QString& script,
                              const TImportProgressEvent& progress);
