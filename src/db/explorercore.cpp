/*
 * Builds and filters the explorer's node tree, writes the visible schema objects as an SQL script
 * and copies them into another database. Script and import both start from VisibleObjects, so what
 * the filters hide is left out, and both sort tables so that a parent precedes its children where
 * no cycle prevents it. Rows pass through the one shared writer fSqlExport, which is attached to a
 * row source for one table at a time and detached before that source is destroyed. Foreign keys
 * are switched outside transactions, since SQLite ignores the switch inside one. Progress
 * callbacks can set an abort flag that ends the run with false.
 */
#include "db/explorercore.h"

#include "components/bksqlite3db.h"
#include "components/sqliteengine.h"
#include "components/sqlitemonitor.h"
#include "db/dbnode.h"
#include "db/foldernodes.h"
#include "db/odbcnodes.h"
#include "db/odbcsource.h"
#include "db/tablequery.h"
#include "lib/gettext.h"
#include "parser/parserutils.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <map>

// ---- statement checks ------------------------------------------------------------

namespace {

// The kind keyword that a node's stored statement must create, with the
// type name of the schema table; empty for nodes that are not extractable.
struct TObjectKind {
    // Compared with the word after CREATE in the stored statement; nullptr marks a node that
    // cannot be extracted.
    const char* keyword;
    // Passed to GetSQL to look the object up in the schema table.
    const char* type;
};

// A null object fails each cast and so yields the pair of null pointers; callers need no check of
// their own.
TObjectKind KindOf(TNodeObject* object) {
    if (dynamic_cast<TTableNode*>(object)) return {"TABLE", "table"};
    if (dynamic_cast<TViewNode*>(object)) return {"VIEW", "view"};
    if (dynamic_cast<TTriggerNode*>(object)) return {"TRIGGER", "trigger"};
    if (dynamic_cast<TIndexNode*>(object)) return {"INDEX", "index"};
    return {nullptr, nullptr};
}

// The positions of the semicolons that stand outside quotes and comments.
std::vector<qsizetype> StatementSemicolons(const QString& text) {
    // Walks the text once, jumping over comments and quoted parts. For "x ';' ; y;" the result is
    // 6 and 9: the semicolon at 3 lies between quotes and is passed over.
    std::vector<qsizetype> result;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype next = SkipBlanksAndComments(text, i);
        // Restarts the loop instead of going on, because the skip may have reached the end of the
        // text.
        if (next != i) {
            i = next;
            continue;
        }
        const QChar c = text[i];
        // Stays null unless a quote or bracket opens here; it then holds the character that ends
        // the quoted part.
        QChar close;
        if (c == u'\'' || c == u'"' || c == u'`')
            close = c;
        else if (c == u'[')
            close = u']';
        if (!close.isNull()) {
            // A doubled closing quote stays inside; brackets have no escape.
            ++i;
            while (i < n) {
                if (text[i] == close) {
                    if (close != u']' && i + 1 < n && text[i + 1] == close) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            // Steps over the closing quote. If the quote is never closed, i ends up beyond n and
            // the outer loop stops.
            ++i;
            continue;
        }
        if (c == u';') result.push_back(i);
        ++i;
    }
    return result;
}

} // namespace

qsizetype SkipBlanksAndComments(const QString& text, qsizetype i) {
    const qsizetype n = text.size();
    while (i < n) {
        if (text[i].isSpace()) {
            ++i;
        } else if (text[i] == u'-' && i + 1 < n && text[i + 1] == u'-') {
            while (i < n && text[i] != u'\n')
                ++i;
        } else if (text[i] == u'/' && i + 1 < n && text[i + 1] == u'*') {
            const qsizetype end = text.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else {
            break;
        }
    }
    return i;
}

// Lets events through at most about every 30 milliseconds, so that calling it for each row stays
// cheap. The first call always goes through because the timer has not been started.
void TEventPump::Pump() {
    if (fLast.isValid() && fLast.elapsed() < 30) return;
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
    // Started after the events have run, so the pause counts from their end and slow handlers do
    // not use it up.
    fLast.start();
}

// Checks the head of the statement against the node's kind, lets the engine find where the first
// statement ends, and then accepts nothing but blanks, comments and semicolons behind it.
// ImportObject relies on this before it runs SQL taken from a source database.
bool IsSingleCreateStatement(TNodeObject* node, const QString& sql) {
    const TObjectKind kind = KindOf(node);
    if (!kind.keyword) return false;
    const QString text = sql.mid(SkipBlanksAndComments(sql, 0));
    // Group 1 is UNIQUE, group 2 VIRTUAL and group 3 the kind word. "CREATE UNIQUE INDEX i" gives
    // "UNIQUE", "" and "INDEX". The text was cut to its first real character before, as the
    // pattern is anchored there.
    static const QRegularExpression head(
        QStringLiteral("^CREATE\\s+(?:(?:TEMP|TEMPORARY)\\s+)?(?:(UNIQUE)\\s+)?(?:(VIRTUAL)\\s+)?(\\w+)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = head.match(text);
    if (!match.hasMatch()) return false;
    if (match.captured(3).compare(QLatin1String(kind.keyword), Qt::CaseInsensitive) != 0) return false;
    // UNIQUE is accepted for an index only, and VIRTUAL, in the next check, for a table only.
    if (!match.captured(1).isEmpty() && qstrcmp(kind.keyword, "INDEX") != 0) return false;
    if (!match.captured(2).isEmpty() && qstrcmp(kind.keyword, "TABLE") != 0) return false;

    // The statement ends at the first semicolon where the engine sees a
    // complete statement (a trigger body holds semicolons of its own).
    const TSqliteEngine* engine = SqliteEngine();
    if (!engine) return false;
    // Used when no semicolon completes the statement: the whole text then counts as one statement,
    // the usual case for SQL stored in the schema table.
    qsizetype end = text.size();
    for (qsizetype semicolon : StatementSemicolons(text)) {
        const QString part = text.left(semicolon + 1);
        // For "CREATE TRIGGER ... BEGIN DELETE FROM a; END;" the engine finds the text up to the
        // first semicolon incomplete and the text up to the second complete, so the end lies
        // behind END.
        if (engine->sqlite3_complete16(part.utf16())) {
            end = semicolon + 1;
            break;
        }
    }
    qsizetype i = end;
    // Passes over trailing blanks, comments and spare semicolons. For "CREATE TABLE a(x); DROP
    // TABLE b" it stops at the D of DROP, before the end, and the result is false.
    while (true) {
        i = SkipBlanksAndComments(text, i);
        if (i < text.size() && text[i] == u';')
            ++i;
        else
            break;
    }
    return i >= text.size();
}

// ---- the core ---------------------------------------------------------------------

TExplorerCore::TExplorerCore() {
    // Installed before any node exists, because AddNode sorts with it.
    fTree.SetCompare(&TExplorerCore::CompareNodes);
}

TExplorerCore::~TExplorerCore() {
    // Removes the nodes while the other members of the core still exist.
    fTree.Clear();
}

int TExplorerCore::CompareNodes(TTreeNode* a, TTreeNode* b) {
    return CompareNodeObjects(a ? a->Data() : nullptr, b ? b->Data() : nullptr);
}

// A node added without a parent, or directly under the tree's own root, becomes the explorer's
// root and replaces the one remembered before. Visibility, script and import start from that node.
TTreeNode* TExplorerCore::AddNode(std::unique_ptr<TNodeObject> node, TTreeNode* parent) {
    // Taken before the move below, which leaves the unique_ptr empty.
    TNodeObject* object = node.get();
    TTreeNode* treeNode = AddNodeToTree(&fTree, std::move(node), parent);
    if (!parent || parent == fTree.RootNode()) {
        fRootNode = treeNode;
        fRoot = object;
    }
    // Only the new node's siblings need sorting; the other levels are already in order.
    fTree.Sort(treeNode->Parent());
    fTree.FullExpand();
    return treeNode;
}

// Like the two methods below, it hands the request to the root node and does nothing while the
// root is missing or of another class.
void TExplorerCore::RegisterDb(const QString& fileName, const QString& alias) {
    if (auto* root = dynamic_cast<TRootNode*>(fRoot)) root->RegisterDb(fileName, alias);
}

void TExplorerCore::CreateDb() {
    if (auto* root = dynamic_cast<TRootNode*>(fRoot)) root->CreateDb();
}

void TExplorerCore::CreateMemDb() {
    if (auto* root = dynamic_cast<TRootNode*>(fRoot)) root->CreateMemDb();
}

// ---- visibility -------------------------------------------------------------------

void TExplorerCore::SetHideStates(TNodeStates states) {
    fTree.SetHideStates(states);
    ApplyVisibility();
}

void TExplorerCore::SetFilterText(const QString& text) {
    fFilterText = text;
    // Visibility has to be settled first, since FocusFirstMatch looks only at nodes that are
    // effectively visible. An empty filter leaves the focus where it is.
    ApplyVisibility();
    if (!fFilterText.isEmpty()) FocusFirstMatch();
}

void TExplorerCore::ApplyVisibility() {
    if (fRootNode) ApplyVisibility(fRootNode);
}

// Also shows the parents, because a parent whose own caption fails the filter was hidden just
// before its children were visited. The climb ends below the tree's own root node.
void TExplorerCore::ShowWithAncestors(TTreeNode* node) {
    for (; node && node != fTree.RootNode(); node = node->Parent())
        fTree.SetVisible(node, true);
}

// Works from the top down: it decides about the node, then about its children. With the filter
// "id", a table "orders" is hidden first and shown again once a child "id" matches. The order of
// the checks matters: hide states win over the text filter, and the text filter over the object
// filter.
void TExplorerCore::ApplyVisibility(TTreeNode* node) {
    if (TNodeObject* object = node->Data()) {
        const TNodeStates states = object->GetNodeStates();
        const TNodeStates hide = fTree.HideStates();
        // Folders are exempt from the text and object filters; only the hide states can hide them
        // here.
        const bool folder = states.Contains(nsNodes);
        // Upper case makes the text filter ignore case. The captions in fFilterObjects have to be
        // upper case as well to be found.
        const QString caption = object->GetCaption(0).toUpper();
        if ((states.Contains(nsSystem) && hide.Contains(nsSystem)) ||
            (states.Contains(nsTemp) && hide.Contains(nsTemp))) {
            // The subtree stays hidden with it: a column of a hidden system
            // table must not bring its table back.
            fTree.SetVisible(node, false);
            return;
        } else if (!folder && !fFilterText.isEmpty() && !caption.contains(fFilterText.toUpper())) {
            fTree.SetVisible(node, false);
        } else if (!fFilterByObjects || folder) {
            ShowWithAncestors(node);
        } else if (!fFilterObjects.contains(caption)) {
            fTree.SetVisible(node, false);
        } else {
            ShowWithAncestors(node);
        }
    }
    // The children are visited even when the node was hidden by a filter, since one of them may
    // match and bring it back.
    for (int i = 0; i < node->ChildCount(); ++i)
        ApplyVisibility(node->Child(i));
}

// Takes the first match in the tree's iteration order and passes over the root, folders, hidden
// nodes and nodes without data. Without a match, selection and focus stay as they are.
void TExplorerCore::FocusFirstMatch() {
    if (!fRootNode) return;
    const QString filter = fFilterText.toUpper();
    TTreeNode* found = nullptr;
    fTree.IterateNodes([&](TTreeNode* node) {
        if (node == fRootNode || !fTree.IsEffectivelyVisible(node) || !node->Data()) return true;
        TNodeObject* object = node->Data();
        if (object->GetNodeStates().Contains(nsNodes)) return true;
        if (!object->GetCaption(0).toUpper().contains(filter)) return true;
        // Returning false ends the iteration at the first match.
        found = node;
        return false;
    });
    if (!found) return;
    fTree.ClearSelection();
    fTree.SetSelected(found, true);
    fTree.SetFocusedNode(found);
}

// A selection of several nodes is limited to siblings that can all be dropped. A first node, or
// the anchor itself, is accepted whatever its kind.
bool TExplorerCore::CanSelectWith(TTreeNode* node, TTreeNode* anchor) {
    if (!node) return false;
    if (!anchor || node == anchor) return true;
    if (node->Parent() != anchor->Parent()) return false;
    TNodeObject* object = node->Data();
    TNodeObject* anchorObject = anchor->Data();
    if (object && object->CanDrop()) return anchorObject && anchorObject->CanDrop();
    return false;
}

// ---- schema script ----------------------------------------------------------------

bool TExplorerCore::IsExtractable(TNodeObject* object) {
    return object && KindOf(object).keyword != nullptr;
}

// ODBC tables can be imported but not extracted: they have no stored CREATE statement, so
// ImportObject asks the node for a generated one.
bool TExplorerCore::IsImportable(TNodeObject* object) {
    return IsExtractable(object) || dynamic_cast<TAdoTableNode*>(object);
}

std::vector<TNodeObject*> TExplorerCore::VisibleObjects(bool (*accept)(TNodeObject*)) {
    // Collects in tree order the nodes that are effectively visible, belong to a database and pass
    // accept. Without a root the list is empty.
    std::vector<TNodeObject*> objects;
    if (!fRootNode) return objects;
    auto visit = [&](TTreeNode* node) {
        TNodeObject* object = node->Data();
        if (fTree.IsEffectivelyVisible(node) && object && object->GetNodeDatabase() && accept(object))
            objects.push_back(object);
        return true;
    };
    // The root is visited here and left out of the iteration below, so it cannot be counted twice.
    visit(fRootNode);
    fTree.IterateNodes([&](TTreeNode* node) {
        if (node == fRootNode) return true;
        // Climbs to the top to make sure that the node lies below the current root; nodes under
        // another top-level node are ignored.
        for (TTreeNode* p = node; p; p = p->Parent())
            if (p == fRootNode) return visit(node);
        return true;
    });
    return objects;
}

// Walks the whole tree on each call, so keep the result instead of asking in a loop.
std::uint32_t TExplorerCore::GetExtractCount() {
    return static_cast<std::uint32_t>(VisibleExtractableObjects().size());
}

namespace {

// A referenced table comes before the tables that reference it, tables that
// reference nothing come early, otherwise the tree order holds; other objects
// keep their places. (A pairwise comparison cannot be handed to a sort here:
// "references" is not an order, and a chain of references needs the whole
// picture.)
std::vector<TNodeObject*> ExtractOrder(const std::vector<TNodeObject*>& objects) {
    // The tables are taken out, ordered and put back into the positions that tables held. Take
    // table A referencing B, view V, then tables B and C without references: B and C are picked
    // first, then A, and the result is B, V, C, A.
    struct TTable {
        TNodeObject* object;
        QString name;
        QStringList references;
        bool done = false;
    };
    std::vector<TTable> tables;
    // The index in objects at which each table stood; other objects are not moved.
    std::vector<size_t> tableSlots;
    for (size_t i = 0; i < objects.size(); ++i) {
        if (auto* table = dynamic_cast<TTableNode*>(objects[i])) {
            TTable entry{table, table->TableName(), {}};
            table->GetForeignTables(entry.references);
            tables.push_back(entry);
            tableSlots.push_back(i);
        }
    }
    // A table waits only for tables of this list that are not yet placed. A reference to itself or
    // to a table outside the list does not hold it back, as neither could ever be resolved by
    // waiting.
    auto waitsFor = [&](const TTable& t) {
        for (const QString& ref : t.references) {
            if (ref.compare(t.name, Qt::CaseInsensitive) == 0) continue;
            for (const TTable& other : tables)
                if (!other.done && other.name.compare(ref, Qt::CaseInsensitive) == 0) return true;
        }
        return false;
    };
    std::vector<TNodeObject*> sortedTables;
    // Each round places exactly one table, so the loop ends even when the references form a cycle.
    while (sortedTables.size() < tables.size()) {
        TTable* pick = nullptr;
        // Ready tables without references first, then ready ones in tree order;
        // a cycle is broken by the first table left in tree order.
        for (TTable& t : tables)
            if (!t.done && t.references.isEmpty()) {
                pick = &t;
                break;
            }
        if (!pick)
            for (TTable& t : tables)
                if (!t.done && !waitsFor(t)) {
                    pick = &t;
                    break;
                }
        // Reached only when each table left waits for another. With A and B referencing each
        // other, A is taken as the first in tree order, and B is then free. The loop condition
        // guarantees that a table is left to pick.
        if (!pick)
            for (TTable& t : tables)
                if (!t.done) {
                    pick = &t;
                    break;
                }
        pick->done = true;
        sortedTables.push_back(pick->object);
    }
    std::vector<TNodeObject*> result = objects;
    // Both lists have one entry per table, so the sorted tables fill the slots from first to last.
    for (size_t i = 0; i < tableSlots.size(); ++i)
        result[tableSlots[i]] = sortedTables[i];
    return result;
}

// The import's order: the tables, each after the tables it references (so a
// child never waits for its parent), then the views, the indexes and the
// triggers, each kind in tree order.
std::vector<TNodeObject*> ImportOrder(const std::vector<TNodeObject*>& objects) {
    // With the triggers last, those created by the import do not fire for the rows it copies. The
    // final else can take them unchecked, because IsImportable lets no other kind through.
    std::vector<TNodeObject*> tables, views, indexes, triggers;
    for (TNodeObject* object : objects) {
        if (dynamic_cast<TTableNode*>(object) || dynamic_cast<TAdoTableNode*>(object))
            tables.push_back(object);
        else if (dynamic_cast<TViewNode*>(object))
            views.push_back(object);
        else if (dynamic_cast<TIndexNode*>(object))
            indexes.push_back(object);
        else
            triggers.push_back(object);
    }
    // ExtractOrder moves only the TTableNode entries; ODBC tables keep their places in the list.
    std::vector<TNodeObject*> result = ExtractOrder(tables);
    for (const auto* kind : {&views, &indexes, &triggers})
        result.insert(result.end(), kind->begin(), kind->end());
    return result;
}

// The rows that foreign_key_check finds without a parent, counted per child
// table and parent table.
std::map<std::pair<QString, QString>, qint64> OrphanCounts(TBkSqlite3DB* database) {
    std::map<std::pair<QString, QString>, qint64> counts;
    for (const QVariantList& row : RunStatement(*database, QStringLiteral("PRAGMA foreign_key_check")).Rows)
        ++counts[{row.value(0).toString(), row.value(2).toString()}];
    return counts;
}

// True when a table of the main schema, the table itself included, has a
// foreign key whose parent is the table.
bool IsReferenced(TBkSqlite3DB* database, const QString& table) {
    const TStatementResult tables =
        RunStatement(*database, QStringLiteral("SELECT name FROM main.sqlite_master WHERE type='table'"));
    for (const QVariantList& row : tables.Rows) {
        // Asks each table for its foreign keys and compares the parent, column 2, without regard
        // to case. The child's name is quoted because it may hold any character.
        const TStatementResult keys = RunStatement(
            *database,
            QStringLiteral("PRAGMA main.foreign_key_list(%1)").arg(QuoteIdentifier(row.value(0).toString())));
        for (const QVariantList& key : keys.Rows)
            if (key.value(2).toString().compare(table, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

// The rows of the engine's own tables that belong to the tables of a script,
// written as the shell's .dump writes them: the AUTOINCREMENT counters
// (sqlite_sequence) and the statistics of ANALYZE (sqlite_stat1). The rows
// of these tables that the database the script runs on holds for them are
// replaced; those of other tables stay.
void WriteEngineRows(const std::vector<TNodeObject*>& objects,
                     const std::function<void(const QString& line)>& writeLine) {
    // Tables are grouped by connection and schema, because each attached schema keeps engine
    // tables of its own.
    struct TSchemaTables {
        TBkSqlite3DB* db;
        QString schema;
        QStringList tables;
    };
    std::vector<TSchemaTables> groups;
    for (TNodeObject* object : objects) {
        auto* table = dynamic_cast<TTableNode*>(object);
        // The engine's own tables are left out, as are objects other than tables.
        if (!table || object->GetNodeStates().Contains(nsSystem) || !object->GetNodeDatabase()) continue;
        auto group = std::find_if(groups.begin(), groups.end(), [&](const TSchemaTables& g) {
            return g.db == object->GetNodeDatabase() && g.schema == object->DatabaseName();
        });
        if (group == groups.end())
            group = groups.insert(groups.end(), {object->GetNodeDatabase(), object->DatabaseName(), {}});
        group->tables << table->TableName();
    }
    struct TEngineTable {
        const char* name;
        const char* key;    // the column naming the table a row belongs to
        const char* values; // the row as the values of an INSERT
        const char* before; // what makes the table where it is missing
    };
    // sqlite_sequence needs no preparation: the engine makes it with the first AUTOINCREMENT table
    // that the script creates. sqlite_stat1 appears only through ANALYZE, and naming sqlite_master
    // creates it without gathering statistics for the user's tables.
    const TEngineTable engineTables[] = {
        {"sqlite_sequence", "name", "quote(name) || ',' || quote(seq)", nullptr},
        {"sqlite_stat1", "tbl", "quote(tbl) || ',' || quote(idx) || ',' || quote(stat)",
         "ANALYZE sqlite_master;"},
    };
    for (const TSchemaTables& group : groups) {
        for (const TEngineTable& engineTable : engineTables) {
            const QString name = QLatin1String(engineTable.name);
            // Reading an engine table that does not exist would fail, so its presence in this
            // schema is checked first.
            const TStatementResult exists =
                RunStatement(*group.db,
                             QStringLiteral("SELECT count(*) FROM %1 WHERE type='table' AND name=?1")
                                 .arg(MasterTableSql(group.schema)),
                             {name});
            if (exists.Rows.empty() || exists.Rows.front().value(0).toInt() == 0) continue;
            const QString source =
                (group.schema.isEmpty() ? QStringLiteral("main") : QuoteIdentifier(group.schema)) + u'.' +
                name;
            QStringList keys, inserts;
            for (const QString& table : group.tables) {
                // The engine itself builds the INSERT text, and quote() takes care of apostrophes
                // and NULL. A counter row (orders, 12) yields the key 'orders' and "INSERT INTO
                // sqlite_sequence VALUES('orders',12);". NOCASE finds rows whose spelling of the
                // table name differs in case.
                const TStatementResult rows = RunStatement(
                    *group.db,
                    QStringLiteral("SELECT quote(%1), 'INSERT INTO %2 VALUES(' || %3 || ');' FROM %4 "
                                   "WHERE %1 = ?1 COLLATE NOCASE ORDER BY rowid")
                        .arg(QLatin1String(engineTable.key), name, QLatin1String(engineTable.values), source),
                    {table});
                for (const QVariantList& row : rows.Rows) {
                    // sqlite_stat1 can hold several rows for one table, one per index, but its
                    // name is needed only once in the DELETE. The key is already quoted by the
                    // query.
                    if (!keys.contains(row.value(0).toString())) keys << row.value(0).toString();
                    inserts << row.value(1).toString();
                }
            }
            // Without rows to write, the target's own rows are not deleted either.
            if (inserts.isEmpty()) continue;
            if (engineTable.before) writeLine(QLatin1String(engineTable.before));
            // Runs before the inserts because the rows that the script inserted may already have
            // set a counter; the old entry would otherwise stand beside the new one.
            writeLine(QStringLiteral("DELETE FROM %1 WHERE %2 IN (%3);")
                          .arg(name, QLatin1String(engineTable.key), keys.join(u',')));
            for (const QString& insert : inserts)
                writeLine(insert);
        }
    }
}

} // namespace

// Appends to lines without clearing them. After an abort the lines written so far remain.
void TExplorerCore::GetSchema(QStringList& lines, bool extractData) {
    WriteSchema([&lines](const QString& line) { lines << line; }, extractData);
}

// Writes the script line by line through the callback, so the rows need not be held in memory.
// Returns false as soon as a progress callback asks to stop; the output then ends without the
// closing lines. An export error is raised as an exception.
bool TExplorerCore::WriteSchema(const std::function<void(const QString& line)>& writeLine, bool extractData) {
    fExtractPos = 0;
    fExtractMax = GetExtractCount();
    std::vector<TNodeObject*> objects = VisibleExtractableObjects();
    // The tag keeps the position in tree order, so it has to be set before ExtractOrder rearranges
    // the list.
    for (size_t i = 0; i < objects.size(); ++i)
        objects[i]->SetTag(static_cast<int>(i));
    objects = ExtractOrder(objects);

    writeLine(QStringLiteral("Pragma foreign_keys=false;"));
    if (fExtractOptions.Contains(esoTransaction)) writeLine(QStringLiteral("Begin Transaction;"));
    for (TNodeObject* object : objects) {
        // Counted before system objects are skipped, so that the position reaches fExtractMax,
        // which includes them.
        ++fExtractPos;
        const QString caption = object->GetCaption(0);
        if (OnExtractProgress) {
            // Pending events run first, so that a click on a cancel button can take effect in the
            // callback that follows.
            ProcessMessages();
            bool abort = false;
            OnExtractProgress(fExtractMax, fExtractPos, caption, abort);
            if (abort) return false;
        }
        // The engine's own tables and indexes are made by the engine: their
        // rows that belong to the script's tables follow below.
        if (object->GetNodeStates().Contains(nsSystem)) continue;
        if (fExtractOptions.Contains(esoDrop)) {
            const QString drop = object->GetSql(stDrop);
            if (!drop.trimmed().isEmpty()) writeLine(drop + QLatin1Char(';'));
        }
        TBkSqlite3DB* db = object->GetNodeDatabase();
        QString sql = db->GetSQL(caption, QLatin1String(KindOf(object).type), object->DatabaseName());
        if (!sql.trimmed().isEmpty()) {
            if (fExtractOptions.Contains(esoNotExists)) {
                // Works on a copy, so the stored statement is written as it is when the rewrite
                // does not succeed.
                QString rewritten = sql;
                if (AddIfNotExists(rewritten)) sql = rewritten;
            }
            writeLine(sql + QLatin1Char(';'));
        }
        if (extractData && dynamic_cast<TTableNode*>(object)) {
            // Declared before detach and therefore destroyed after it: the shared writer has let
            // go of the cursor by the time the cursor ends.
            TTableCursor rows;
            rows.Open(db, QualifiedObjectName(caption, object->DatabaseName()));
            fSqlExport.SetDataSet(&rows);
            fSqlExport.SetTableName(caption);
            fSqlExport.SetConflictOption(coAbort);
            fSqlExport.SetForceBlob(false);
            bool abort = false;
            // Captures the local abort by reference, so the callback must not outlive this block;
            // detach clears it on every way out.
            fSqlExport.OnProgress = [this, &abort](std::uint32_t, std::uint32_t, std::uint32_t,
                                                   const QString&, bool& continueExport) {
                ProcessMessages();
                if (!OnExtractProgress) return;
                OnExtractProgress(fExtractMax, fExtractPos, QString(), abort);
                continueExport = !abort;
            };
            struct TDetach {
                TBkDBGridSQLExport& writer;
                ~TDetach() {
                    writer.SetDataSet(nullptr);
                    writer.OnProgress = nullptr;
                }
            } detach{fSqlExport};
            const bool ok = fSqlExport.ExportRows(writeLine);
            // Checked before ok, so that a stop asked for by the user is not raised as an export
            // error.
            if (abort) return false;
            if (!ok)
                throw EExportDataSetError(Tr("The rows of %1 could not be written: %2")
                                              .arg(caption, fSqlExport.LastExceptionMessage()));
        }
    }
    // Follows all the tables, because the inserted rows themselves advance the AUTOINCREMENT
    // counters and would overwrite values set earlier.
    if (extractData) WriteEngineRows(objects, writeLine);
    if (fExtractOptions.Contains(esoTransaction)) writeLine(QStringLiteral("Commit Transaction;"));
    writeLine(QStringLiteral("Pragma foreign_keys=true;"));
    return true;
}

// ---- import -----------------------------------------------------------------------

bool TExplorerCore::ImportDatabase(TBkSqlite3DB* destination) {
    // Copies the objects one by one. An object that fails is reported and the walk goes on; an
    // abort or a problem with the foreign key switch ends it. Objects imported before an abort
    // stay in the destination.
    const std::vector<TNodeObject*> objects = ImportOrder(VisibleObjects(&IsImportable));
    fImportPos = 0;
    fImportMax = static_cast<std::uint32_t>(objects.size());

    // The import runs with foreign keys off, as the schema script does: with
    // them on, dropping or replacing a parent would delete its children
    // through their cascading keys. What the import leaves without a parent
    // is reported afterwards.
    const bool keys = destination->ForeignKey();
    if (keys) {
        // An autocommit state of 0 means that a transaction is open, and in it the switch below
        // would have no effect.
        if (destination->AutoCommit() == 0)
            throw Exception(Tr("A transaction is open on the destination database. Commit or roll it back "
                               "before importing."));
        destination->SetForeignKey(false);
    }
    // Turns the keys on again when an abort or an exception leaves the function early. Exceptions
    // are held back here because one leaving a destructor during unwinding would end the program.
    struct TRestoreKeys {
        TBkSqlite3DB* database;
        bool keys;
        ~TRestoreKeys() {
            if (!keys) return;
            try {
                // Every object has ended its own transaction by now.
                database->SetForeignKey(true);
            } catch (const std::exception&) {
                // Reported by the run below when it gets that far.
            }
        }
    } restore{destination, keys};
    if (keys && destination->ForeignKey())
        throw Exception(Tr("Foreign keys could not be turned off on the destination database."));

    // Taken before the first object so that rows already lacking a parent are not blamed on the
    // import. With 3 before and 5 afterwards, 2 are reported.
    const auto before = OrphanCounts(destination);
    bool abort = false;
    for (TNodeObject* object : objects) {
        ImportObject(object, destination, abort);
        if (abort) return false;
    }
    auto report = [&](const QString& table, const QString& message) {
        if (OnImportProgress) OnImportProgress(fImportMax, fImportPos, table, message, abort);
    };
    for (const auto& [key, count] : OrphanCounts(destination)) {
        const auto old = before.find(key);
        const qint64 added = count - (old == before.end() ? 0 : old->second);
        if (added > 0)
            report(
                key.first,
                Tr("%1 rows have no parent row in %2 (FOREIGN KEY constraint)").arg(added).arg(key.second));
    }
    if (keys) {
        // Done here as well as in the guard, because at this point a failure can still be
        // reported.
        try {
            destination->SetForeignKey(true);
        } catch (const std::exception& e) {
            report(Tr("Foreign keys"),
                   Tr("the import is done, but foreign keys could not be turned on again: %1")
                       .arg(QString::fromUtf8(e.what())));
        }
        if (!destination->ForeignKey())
            report(Tr("Foreign keys"),
                   Tr("the import is done, but foreign keys could not be turned on again"));
    }
    // The reports above pass abort too, so a listener can still set it after the last object.
    return !abort;
}

// Works in stages: settle a name conflict, collect the statements, run them, copy the rows,
// commit. Up to the try block the destination is only read, so the early returns need no rollback.
// Failures are reported rather than raised, which lets ImportDatabase go on with the next object.
void TExplorerCore::ImportObject(TNodeObject* object, TBkSqlite3DB* destination, bool& abort) {
    const QString sourceName = object->GetCaption(0);
    auto* odbcTable = dynamic_cast<TAdoTableNode*>(object);
    auto report = [&](const QString& text, const QString& error) {
        if (OnImportProgress) OnImportProgress(fImportMax, fImportPos, text, error, abort);
    };
    auto reportException = [&](const QString& message) {
        report(sourceName, Tr("exception was occured (%1)").arg(message));
    };
    ++fImportPos;
    if (OnImportProgress) {
        ProcessMessages();
        report(sourceName, QString());
        // Nothing has been changed yet, so there is nothing to undo.
        if (abort) return;
    }

    // The schema statements: few and short, so they are collected first.
    QStringList statements;
    const TExistConflict conflict = fImportOptions.ExistConflict;
    QString name = sourceName;
    // Skip, data only and drop each leave the loop in the first round. Otherwise a free name is
    // sought for the existing object, with the suffixes adding up: orders, then orders_1, then
    // orders_1_2. The imported object keeps the source name.
    for (int attempt = 1; destination->Exists(name); ++attempt) {
        if (conflict == ecSkip) return;
        if (conflict == ecOnlyData) break;
        if (conflict == ecDrop) {
            const QString drop =
                odbcTable ? QStringLiteral("Drop Table If Exists %1").arg(QuoteIdentifier(sourceName))
                          : object->GetSql(stDrop);
            if (!drop.trimmed().isEmpty()) statements << drop + QLatin1Char(';');
            break;
        }
        name += QLatin1Char('_') + QString::number(attempt);
    }
    auto renameSql = [](const QString& from, const QString& to) {
        return QStringLiteral("ALTER TABLE %1 RENAME TO %2;").arg(QuoteIdentifier(from), QuoteIdentifier(to));
    };
    // The import runs with foreign keys off, and with them off the engine
    // leaves the REFERENCES clauses of other tables as they are when a table
    // is renamed: the user's tables would then point at the imported table
    // that takes the old name. A table that is referenced is therefore
    // renamed on its own, outside the object's transaction, with foreign
    // keys on, and renamed back when the rest of the object fails.
    bool renameApart = false;
    if (name != sourceName) {
        try {
            renameApart = IsReferenced(destination, sourceName);
        } catch (const std::exception& e) {
            reportException(QString::fromUtf8(e.what()));
            return;
        }
        // An unreferenced table can be renamed within the transaction. The statement is added
        // before the CREATE, which needs the old name to be free.
        if (!renameApart) statements << renameSql(sourceName, name);
    }

    TBkSqlite3DB* source = object->GetNodeDatabase();
    if (conflict != ecOnlyData) {
        if (odbcTable) {
            try {
                // Building the schema can fail; this happens before the destination is touched.
                statements << odbcTable->GetSchema() + QLatin1Char(';');
            } catch (const std::exception& e) {
                reportException(QString::fromUtf8(e.what()));
                return;
            }
        } else {
            const QString sql =
                source->GetSQL(sourceName, QLatin1String(KindOf(object).type), object->DatabaseName());
            if (!sql.trimmed().isEmpty()) {
                // Only what the source should hold is run: one CREATE
                // statement of the object's kind.
                if (!IsSingleCreateStatement(object, sql)) {
                    reportException(
                        Tr("the stored statement of %1 is not a single CREATE statement").arg(sourceName));
                    return;
                }
                statements << sql + QLatin1Char(';');
            }
        }
    }

    // Renames with foreign keys on, and turns them off again for the rest of
    // the import; when they stay on, the walk stops (a DROP would delete
    // child rows).
    auto renameKeepingReferences = [&](const QString& from, const QString& to) {
        // Called both before the transaction begins and after its rollback; inside one, the
        // foreign key switch would be ignored.
        if (destination->AutoCommit() == 0)
            throw Exception(Tr("A transaction is open on the destination database. Commit or roll it back "
                               "before importing."));
        destination->SetForeignKey(true);
        // Holds an error until the keys are off again, so that the rest of the import does not run
        // with them on after a failed rename.
        std::exception_ptr failure;
        try {
            if (!destination->ForeignKey())
                throw Exception(Tr("Foreign keys could not be turned on to rename %1 together with the "
                                   "references of other tables to it; it was left as it is.")
                                    .arg(from));
            destination->SQLite3_ExecSQL(renameSql(from, to));
        } catch (...) {
            failure = std::current_exception();
        }
        destination->SetForeignKey(false);
        if (destination->ForeignKey()) {
            // Set as well as throwing, because the exception is caught and reported within
            // ImportObject; only the flag stops ImportDatabase.
            abort = true;
            throw Exception(Tr("Foreign keys could not be turned off on the destination database."));
        }
        if (failure) std::rethrow_exception(failure);
    };
    // Becomes true only after the rename has succeeded, so rollBack does not undo one that never
    // took place.
    bool renamedApart = false;
    bool inTransaction = false;
    // The transaction is rolled back first: that removes the new table from the old name and makes
    // the foreign key switch effective again. Only then can the earlier table get its name back.
    auto rollBack = [&] {
        if (inTransaction) {
            // Cleared before the attempt, so a second call does not roll back again.
            inTransaction = false;
            try {
                destination->SQLite3_ExecSQL(QStringLiteral("Rollback Transaction;"));
            } catch (const std::exception&) {
                // An ON CONFLICT ROLLBACK has ended the transaction already.
            }
        }
        // What ran in the transaction is gone; so goes the rename before it.
        if (renamedApart && fImportOptions.UseTransaction) {
            renamedApart = false;
            try {
                renameKeepingReferences(name, sourceName);
            } catch (const std::exception& e) {
                report(sourceName, Tr("exception was occured (%1)").arg(QString::fromUtf8(e.what())));
            }
        }
    };
    struct TDetach {
        TBkDBGridSQLExport& writer;
        ~TDetach() {
            writer.SetDataSet(nullptr);
            writer.OnProgress = nullptr;
        }
    };
    try {
        if (renameApart) {
            // Has to precede Begin Transaction, since the helper refuses to work inside a
            // transaction.
            renameKeepingReferences(sourceName, name);
            renamedApart = true;
        }
        if (fImportOptions.UseTransaction) {
            destination->SQLite3_ExecSQL(QStringLiteral("Begin Transaction;"));
            inTransaction = true;
        }
        for (const QString& statement : statements) {
            destination->SQLite3_ExecSQL(statement);
            report(sourceName, QString());
            // The report just made may have set abort, so it is checked after each statement.
            if (abort) {
                rollBack();
                return;
            }
        }
        if (odbcTable || dynamic_cast<TTableNode*>(object)) {
            // The rows are read one at a time and each is run as soon as it
            // is written.
            std::unique_ptr<IExportDataSet> rows;
            if (odbcTable) {
                auto odbcRows = std::make_unique<TOdbcRows>();
                odbcRows->Open(odbcTable->Connection(), sourceName);
                rows = std::move(odbcRows);
            } else {
                auto cursor = std::make_unique<TTableCursor>();
                cursor->Open(source, QualifiedObjectName(sourceName, object->DatabaseName()));
                rows = std::move(cursor);
            }
            // Declared after rows, so the writer is detached before the row source is destroyed.
            TDetach detach{fSqlExport};
            fSqlExport.SetDataSet(rows.get());
            // The inserts use the source name: a conflicting table has by now been dropped,
            // renamed or, for data only, kept to receive the rows.
            fSqlExport.SetTableName(sourceName);
            fSqlExport.SetConflictOption(fImportOptions.ConflictOption);
            fSqlExport.SetForceBlob(false);
            fSqlExport.OnProgress = [&](std::uint32_t, std::uint32_t, std::uint32_t, const QString&,
                                        bool& continueExport) {
                ProcessMessages();
                if (!OnImportProgress) return;
                OnImportProgress(fImportMax, fImportPos, QString(), QString(), abort);
                continueExport = !abort;
            };
            const bool ok = fSqlExport.ExportRows(
                [destination](const QString& insert) { destination->SQLite3_ExecSQL(insert); });
            // Tested before ok, so that a stop by the user is rolled back without being reported
            // as a failure.
            if (abort) {
                rollBack();
                return;
            }
            if (!ok) {
                rollBack();
                report(sourceName, Tr("importing data was failed"));
                return;
            }
        }
        if (inTransaction) {
            destination->SQLite3_ExecSQL(QStringLiteral("Commit Transaction;"));
            // Cleared only after the commit has succeeded; if it fails, the catch below still
            // finds the flag set and rolls back.
            inTransaction = false;
        }
        report(sourceName, Tr("Importing was finished."));
    } catch (const std::exception& e) {
        // Undone before the report, so the listener is called when the destination is out of the
        // failed transaction.
        rollBack();
        reportException(QString::fromUtf8(e.what()));
    }
}
