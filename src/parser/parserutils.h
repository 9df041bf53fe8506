// The entry routines through which the rest of the program uses the SQL
// recognizer. Every call builds its own lexer, parser and walker over the
// text and keeps nothing between calls. A text that the parser or the walker
// counted an error in gives no result: no partial list, model or rewrite is
// ever reported as success.
#pragma once

#include "parser/schema/sqliteclasses.h"

#include <QString>
#include <memory>

// Splits a script into its statements, each as written from its first to its
// last token (comments inside kept, the semicolons and what stands between
// statements left out). False on a syntax error, with the first hint's 1-based
// column and row and its message when the parser left a hint (else col and
// row are -1 and hint stays); statements is not assigned then.
bool SplitSqlScript(const QString& sql, int& col, int& row, QString& hint,
                    schema::TStringListRef& statements);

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

// Puts the schema alias on the name of every CREATE INDEX and CREATE TRIGGER
// statement of the text (the alias is quoted when it is not a plain name).
// False, with the text unchanged, when the first statement is neither.
bool ApplySchemaAlias(const QString& alias, QString& sql);

// Adds IF NOT EXISTS after the object keyword of a CREATE TABLE, INDEX, VIEW
// or TRIGGER statement; a statement that has it already stays as it is. False,
// with the text unchanged, for any other statement.
bool AddIfNotExists(QString& sql);
