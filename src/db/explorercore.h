// What the explorer frame does without a window: it holds the tree of node
// objects, sorts it, hides and filters its nodes, decides which nodes may be
// selected together, writes a schema script of the visible objects and
// copies the visible objects with their rows into another database. The
// frame of the windows layer shows this tree; the tool windows and the tests
// drive it directly.
#pragma once

#include "db/nodeobject.h"
#include "db/nodetree.h"
#include "db/sqlinsertexport.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class TBkSqlite3DB;
class TRootNode;

enum TExtractSchemaOption { esoTransaction, esoDrop, esoNotExists };

// A set of extract options.
class TExtractSchemaOptions {
public:
    constexpr TExtractSchemaOptions() = default;
    constexpr TExtractSchemaOptions(std::initializer_list<TExtractSchemaOption> options) {
        for (TExtractSchemaOption o : options)
            fBits |= 1u << o;
    }
    constexpr bool Contains(TExtractSchemaOption option) const { return (fBits & (1u << option)) != 0; }
    constexpr TExtractSchemaOptions& Include(TExtractSchemaOption option) {
        fBits |= 1u << option;
        return *this;
    }

private:
    unsigned fBits = 0;
};

// What an import does when the destination holds an object of the same name.
enum TExistConflict { ecRename, ecDrop, ecOnlyData, ecSkip };

struct TImportOptions {
    bool UseTransaction = true;
    TConflictOption ConflictOption = coRollback;
    TExistConflict ExistConflict = ecRename;
};

// (max, position, text, in-out abort).
using TExtractProgressEvent =
    std::function<void(std::uint32_t max, std::uint32_t position, const QString& text, bool& abort)>;
// (max, position, text, error message, in-out abort).
using TImportProgressEvent =
    std::function<void(std::uint32_t max, std::uint32_t position, const QString& text,
                       const QString& errorMessage, bool& abort)>;

// True for a text that holds exactly one CREATE statement of the node's
// kind (a table node: TABLE or VIRTUAL TABLE; a view node: VIEW; a trigger
// node: TRIGGER; an index node: INDEX), with nothing after it but blanks,
// comments and ";". What an import runs from a source database must pass.
bool IsSingleCreateStatement(TNodeObject* node, const QString& sql);

// The position of the first character from i on that is neither a blank nor
// inside a comment ("--" to the line's end, "/* */").
qsizetype SkipBlanksAndComments(const QString& text, qsizetype i);

// Lets the application handle its pending events during long work, at most
// once every 30 ms however often it is asked.
class TEventPump {
public:
    void Pump();

private:
    QElapsedTimer fLast;
};

class TExplorerCore {
public:
    TExplorerCore();
    ~TExplorerCore();
    TExplorerCore(const TExplorerCore&) = delete;
    TExplorerCore& operator=(const TExplorerCore&) = delete;

    TNodeTree* Tree() { return &fTree; }

    // Adds a tree node carrying the object under the parent (the top when
    // nullptr); the first top-level node becomes the root. Then sorts the
    // parent's children and expands the whole tree.
    TTreeNode* AddNode(std::unique_ptr<TNodeObject> node, TTreeNode* parent);
    TNodeObject* GetNodeObject(TTreeNode* node) const { return node ? node->Data() : nullptr; }
    TNodeObject* GetCurrNodeObject() const { return GetNodeObject(fTree.FocusedNode()); }
    TNodeObject* Root() const { return fRoot; }
    TTreeNode* RootNode() const { return fRootNode; }

    // The register dialog (prefilled) and the create commands of the root.
    void RegisterDb(const QString& fileName, const QString& alias);
    void CreateDb();
    void CreateMemDb();

    // ---- what is shown ------------------------------------------------------
    TNodeStates HideStates() const { return fTree.HideStates(); }
    void SetHideStates(TNodeStates states);
    QString FilterText() const { return fFilterText; }
    // Re-applies visibility; a non-empty text focuses the first match.
    void SetFilterText(const QString& text);
    QStringList FilterObjects() const { return fFilterObjects; }
    void SetFilterObjects(const QStringList& names) { fFilterObjects = names; }
    bool FilterByObjects() const { return fFilterByObjects; }
    void SetFilterByObjects(bool value) { fFilterByObjects = value; }
    // Applies the hide states and the filters to every node.
    void ApplyVisibility();
    // Sibling comparison of the explorer (HasOrder, states, caption).
    static int CompareNodes(TTreeNode* a, TTreeNode* b);
    // May the node join a selection whose range anchor is anchor? Objects
    // that can be dropped go together; any other node only alone.
    static bool CanSelectWith(TTreeNode* node, TTreeNode* anchor);

    // ---- schema script and import -----------------------------------------------
    TExtractSchemaOptions ExtractOptions() const { return fExtractOptions; }
    void SetExtractOptions(TExtractSchemaOptions value) { fExtractOptions = value; }
    TExtractProgressEvent OnExtractProgress;
    TImportOptions& ImportOptions() { return fImportOptions; }
    TImportProgressEvent OnImportProgress;

    // Visible nodes whose object has a connection and can be extracted.
    std::uint32_t GetExtractCount();
    // Appends the schema script of the visible objects (with their rows when
    // extractData) to lines. Errors propagate; an abort keeps what was added.
    void GetSchema(QStringList& lines, bool extractData);
    // The schema script line by line: each line goes to writeLine as soon as
    // it is made, rows included, and none is kept. False when the progress
    // handler aborted; the closing lines are left out then. Errors propagate,
    // also a table whose rows could not all be written.
    bool WriteSchema(const std::function<void(const QString& line)>& writeLine, bool extractData);
    // Copies every visible object (with the rows of tables) into destination,
    // running each row as soon as it is read. Errors are reported per object
    // through OnImportProgress. An abort rolls the current object's
    // transaction back and stops. False when aborted.
    bool ImportDatabase(TBkSqlite3DB* destination);

    // Extractable: tables, views, triggers and indexes.
    static bool IsExtractable(TNodeObject* object);
    // Importable: what is extractable, and the tables of an ODBC source.
    static bool IsImportable(TNodeObject* object);

private:
    void ApplyVisibility(TTreeNode* node);
    void ShowWithAncestors(TTreeNode* node);
    void FocusFirstMatch();
    std::vector<TNodeObject*> VisibleObjects(bool (*accept)(TNodeObject*));
    std::vector<TNodeObject*> VisibleExtractableObjects() { return VisibleObjects(&IsExtractable); }
    void ImportObject(TNodeObject* object, TBkSqlite3DB* destination, bool& abort);
    void ProcessMessages() { fEvents.Pump(); }

    TNodeTree fTree;
    TTreeNode* fRootNode = nullptr;
    TNodeObject* fRoot = nullptr;
    QString fFilterText;
    QStringList fFilterObjects;
    bool fFilterByObjects = false;
    TExtractSchemaOptions fExtractOptions;
    TImportOptions fImportOptions;
    TBkDBGridSQLExport fSqlExport;
    std::uint32_t fExtractMax = 0, fExtractPos = 0;
    std::uint32_t fImportMax = 0, fImportPos = 0;
    TEventPump fEvents;
};
