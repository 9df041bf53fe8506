// What the main window and the editor frames share: the edit-command
// interface with its operation codes, the binding to the Syntaxer library,
// the line transforms behind "Comment" and "Uncomment", SQL formatting with
// the user's options, and the two small records of the background syntax check.
#pragma once

#include "lib/exception.h"
#include "syntaxer/syntaxer.h"

#include <QString>
#include <QStringList>

// The edit operations, in the order of their numeric values.
enum TEditOperation {
    eoUndo,
    eoRedo,
    eoCopy,
    eoCut,
    eoPaste,
    eoDelete,
    eoClear,
    eoSelectAll,
    eoComment,
    eoUncomment,
    eoFormat,
    eoFind,
    eoFindNext,
    eoFindPrev,
    eoReplace,
    eoGotoLine,
    eoPrevSql,
    eoNextSql,
    eoPrint
};

// The edit commands of an editor frame (the SQL editor frame, the data grid
// frame). The main window looks it up on the live frame for one call.
class IEditor {
public:
    virtual ~IEditor() = default;
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    virtual void Copy() = 0;
    virtual void Delete() = 0;
    virtual void Paste() = 0;
    virtual void Cut() = 0;
    virtual void SelectAll() = 0;
    virtual void Comment() = 0;
    virtual void Uncomment() = 0;
    // Whether the operation is available now.
    virtual bool QueryStatus(TEditOperation operation) = 0;
    virtual void Find() = 0;
    virtual void FindNext() = 0;
    virtual void FindPrev() = 0;
    virtual void Replace() = 0;
    virtual void GotoLine() = 0;
    virtual void Print() = 0;
};

// ---------------------------------------------------------------------------
// Syntaxer binding

// The two entry points the editors use, with the library's own shapes.
using TSyntaxCheckFunc = SyntaxCheckFn;
using TFreeAllocateMemFunc = FreeAllocateMemFn;

class ESyntaxerError : public Exception {
public:
    using Exception::Exception;
};

// "<program folder>/libsyntaxer.so": the library is loaded by this absolute
// path only, never searched for.
QString SyntaxerLibraryFile();
// Points LoadSyntaxerLibrary() at another file (tests); empty restores the default.
void SetSyntaxerLibraryFile(const QString& file);

// Loads the library and binds "FreeAllocateMem" and "SyntaxCheck". Raises
// ESyntaxerError "Can not load Syntaxer DLL!" when the file does not load or
// one of the two is missing; nothing is bound then and the library is
// released. Once bound, the binding lasts until the process ends and further
// calls do nothing.
void LoadSyntaxerLibrary();
void LoadSyntaxerLibrary(const QString& libraryFile);

// The bound entry points; null while nothing is bound.
TSyntaxCheckFunc SyntaxerSyntaxCheck();
TFreeAllocateMemFunc SyntaxerFreeAllocateMem();
bool SyntaxerLoaded();

// ---------------------------------------------------------------------------
// Comment, uncomment and format

// Every line becomes "--" followed by the line.
void CommentLines(QStringList& lines);
// Removes the first "--" of every line, wherever it stands.
void UncommentLines(QStringList& lines);

// What "Comment" (comment true) and "Uncomment" put in place of a selection:
// the selection trimmed, split into lines, transformed, and joined again with a
// line break after every line. A selection of nothing but blanks and line
// breaks comes back unchanged.
QString CommentSelection(const QString& selection, bool comment);

// Formats text (formatType 0: a whole script, 1: a trigger action) with the
// SQL editor options of the configuration. True with the formatted text;
// false, text unchanged, when it does not parse.
bool FormatSqlText(int formatType, QString& text);

// ---------------------------------------------------------------------------
// Records of the background syntax check

// One error mark.
struct TSyntaxHint {
    QString Hint;     // the message
    int Row = 0;      // line, from 1
    int BeginCol = 0; // characters within the line, from 0
    int EndCol = 0;   // exclusive
};

namespace EditorUtils {

// One alias scope of the editor: the aliased table sources of one SELECT core.
// Not the schema model's class of the same name.
class TAliasTable {
public:
    // One line per aliased table source: "alias=table".
    const QStringList& AliasList() const { return fAliasList; }
    void SetAliasList(const QStringList& lines) { fAliasList = lines; }
    int iBeginRow = 0; // from 1
    int iBeginCol = 0; // characters within the line, from 0
    int iEndRow = 0;
    int iEndCol = 0;

private:
    QStringList fAliasList;
};

} // namespace EditorUtils
