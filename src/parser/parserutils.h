// The entry routines through which the rest of the program uses the SQL
// recognizer. Every call builds its own lexer, parser and walker over the
// text and keeps nothing between calls. A text that the parser or the walker
// counted an error in gives no result: no partial list, model or rewrite is
// ever reported as success.
#pragma once

#include "parser/schema/sqliteclasses.h"

#include <QString>
#include <memory>
#include <vector>

// Splits a script into its statements, each as written from its first to its
// last token (comments inside kept, the semicolons and what stands between
// statements left out). False on a syntax error, with the first hint's 1-based
// column and row and its message when the parser left a hint (else col and
// row are -1 and hint stays); statements is not assigned then.
// A long script is read statement by statement: INSERT statements of plain
// values (rows of data, as dumps hold them) by a scan of their own, which
// takes only what the parser takes, and the rest by the parser in runs of
// whole statements, side by side when they hold much text. When any run
// fails, the script is parsed whole, so that the result and the hint are
// always those of the whole text.
bool SplitSqlScript(const QString& sql, int& col, int& row, QString& hint,
                    schema::TStringListRef& statements);
// The same with the number of pieces given (1 or less: the text is parsed
// whole).
bool SplitSqlScript(const QString& sql, int& col, int& row, QString& hint, schema::TStringListRef& statements,
                    int pieces);
// How many threads SplitSqlScript may parse a text on (1: the text is parsed
// whole): one for every 64 KiB, at most one for each processor and at most
// eight; runs are parsed side by side only where the text left to the parser
// gives each thread 64 KiB.
int DefaultSplitPieces(const QString& sql);
// Where SplitSqlScript cuts a script into count pieces: the end of each,
// just after the ";" of a statement (the first one from every count-th part
// of the text on), the last one at the end of the text.
std::vector<qsizetype> SplitScriptPieceEnds(const QString& sql, int count);
// The statements of the pieces up to those ends, their runs parsed side by
// side, on a thread for each piece at most; none when any piece fails to
// parse or to walk, or does not end with its ";".
schema::TStringListRef SplitScriptPieces(const QString& sql, const std::vector<qsizetype>& ends);

// The kind of the first statement of the text; sstUnknown when it does not
// parse or has no kind of its own.
schema::TSQliteSqlType GetStatementKind(const QString& sql);

// The model of one CREATE statement; none when the text is not such a
// statement or holds an error.
std::shared_ptr<schema::TTableDef> ParseTableDef(const QString& sql);
std::shared_ptr<schema::TTriggerDef> ParseTriggerDef(const QString& sql);
std::shared_ptr<schema::TVirtualDef> ParseVirtualDef(const QString& sql);
std::shared_ptr<schema::TViewDef> ParseViewDef(const QString& sql);
std::shared_ptr<schema::TIndexDef> ParseIndexDef(const QString& sql);

// The part of a CREATE VIEW statement that the view editor shows as its
// query: the comments written between VIEW and AS, each on a line of its own,
// then everything after AS as written, comments included, up to the
// statement's semicolon, trimmed. Empty when the lexer finds no AS or an
// error.
QString ViewQueryText(const QString& sql);

// Splits a name as a CREATE statement writes it ("t", "[my t]", main.t,
// "aux"."t") into its schema (empty when it has none) and its name, both
// without their quotes. False for any other text.
bool SplitObjectName(const QString& text, QString& schema, QString& name);
// The table or view a CREATE TRIGGER statement names after ON, split as
// SplitObjectName does; false when the statement names none so.
bool SplitTriggerTable(const QString& createSql, QString& schema, QString& name);

// True when the text's last token is a line comment: a statement that goes
// on after it needs a line break first.
bool EndsInLineComment(const QString& sql);

// Puts the schema alias on the name of every CREATE INDEX and CREATE TRIGGER
// statement of the text (the alias is quoted when it is not a plain name).
// False, with the text unchanged, when the first statement is neither.
bool ApplySchemaAlias(const QString& alias, QString& sql);

// Adds IF NOT EXISTS after the object keyword of a CREATE TABLE, INDEX, VIEW
// or TRIGGER statement; a statement that has it already stays as it is. False,
// with the text unchanged, for any other statement.
bool AddIfNotExists(QString& sql);
