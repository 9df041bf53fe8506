/*
 * Manages registered databases as tree nodes: the root node registers, creates and loads them, and
 * a database node opens, closes, maintains and removes its connection. Opening runs from the file
 * through a readability check, stored settings, extensions and attached databases to the folders,
 * and tells the listeners last. A node owns a connection until another is set. Its index below the
 * root doubles as the index of its configuration entry, so nodes and entries have to stay in the
 * same order. Commands arrive as verbs, which ValidateVerb enables and ExecuteVerb carries out.
 */
#include "db/dbnode.h"

#include "components/bksqlite3db.h"
#include "components/esqliteerror.h"
#include "components/sqliteengine.h"
#include "db/attachednodes.h"
#include "db/dbnoderegistry.h"
#include "db/dmglobal.h"
#include "db/foldernodes.h"
#include "lib/configuration.h"
#include "lib/messages.h"
#include "lib/utils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <climits>

namespace {

// Gives the connection back its MustExist setting when the scope ends.
struct TMustExistScope {
    TBkSqlite3DB& db;
    bool value;
    // Being a destructor, this also restores the setting when Open throws.
    ~TMustExistScope() { db.SetMustExist(value); }
};

bool IsMemoryName(const QString& name) {
    return name.trimmed().compare(QStringLiteral(":memory:"), Qt::CaseInsensitive) == 0;
}

// canonicalFilePath resolves links and relative parts but is empty for a file that does not exist.
// In that case the cleaned absolute path is used, so two spellings of a missing file can still
// compare equal.
QString CanonicalDatabasePath(const QString& name) {
    const QFileInfo info(name.trimmed());
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

void SaveConfiguration() {
    if (TConfiguration* config = Configuration()) config->Save();
}

// The settings the dialog chose into the stored entry, all but incremental
// vacuum, which the callers store on their own terms.
void StoreDialogSettings(const TEdtDbValues& v, TDBItem& item) {
    item.SetCountChanges(v.CountChanges);
    item.SetEmptyResultCallbacks(v.EmptyResultCallbacks);
    item.SetFullColumnNames(v.FullColNames);
    item.SetLegacyFileFormat(v.LegacyFileFormat);
    item.SetAutoIndex(v.AutoIndex);
    item.SetJournalMode(v.JournalMode);
    item.SetForeignKey(v.ForeignKey);
    item.SetSecureDelete(v.SecureDelete);
    item.SetRecursiveTriggers(v.RecursiveTriggers);
    item.SetCaseSensitiveLike(v.CaseSensitiveLike);
    item.SetTempStore(v.TempStore);
    item.SetTempDir(v.TempStoreDir);
    item.SetEncoding(v.Encoding);
    item.SetLockingMode(v.LockingMode);
    item.SetAutoVacuum(v.AutoVacuum);
    item.SetMaxPageCount(v.MaxPageCount);
    item.SetAutoCheckpointFrames(v.AutoCheckPointFrames);
}

// A new configuration entry with everything the dialog chose.
void AddDbItemFromDialog(const TEdtDbValues& v) {
    TConfiguration* config = Configuration();
    if (!config) return;
    TDBItem* item = config->Databases()->Add();
    item->SetDatabaseName(v.DatabaseName);
    item->SetDbAlias(v.DBAlias);
    StoreDialogSettings(v, *item);
    item->SetIncreVacuum(v.IncreVacuum);
    SaveConfiguration();
}

// Configuration writes can fail (a full disk); the user hears of it, the
// tree stays as it is.
void SaveConfigurationReporting() {
    RunReported(SaveConfiguration);
}

} // namespace

// Memory databases match one another by name, since they have no path to resolve, and do not match
// a file. Blank names match nothing, not even each other; otherwise two entries without a file
// would pass for one database.
bool SameDatabaseFile(const QString& a, const QString& b) {
    const bool memoryA = IsMemoryName(a);
    const bool memoryB = IsMemoryName(b);
    if (memoryA || memoryB) return memoryA && memoryB;
    if (a.trimmed().isEmpty() || b.trimmed().isEmpty()) return false;
    return CanonicalDatabasePath(a) == CanonicalDatabasePath(b);
}

// Starts at the node itself, so a TDBNode is its own owner. A null node, or one outside any
// database, gives null.
TDBNode* OwningDbNode(TNodeObject* node) {
    for (TNodeObject* n = node; n; n = n->ParentNode())
        if (auto* db = dynamic_cast<TDBNode*>(n)) return db;
    return nullptr;
}

// ---- TRootNode -----------------------------------------------------------------

QString TRootNode::GetCaption(int) {
    return Tr("Databases");
}

int TRootNode::GetImageIndex(int) {
    return eiDatabases;
}

TNodeStates TRootNode::GetNodeStates() {
    return {nsNodes};
}

void TRootNode::FillVerbs(QStringList& verbs) {
    verbs << Verb(Verbs::RegisterDatabase) << Verb(Verbs::CreateDatabase)
          << Verb(Verbs::CreateMemoryDatabase);
}

void TRootNode::ExecuteVerb(const QString& verb) {
    if (IsVerb(verb, Verbs::RegisterDatabase))
        RegisterDb(QString(), QString());
    else if (IsVerb(verb, Verbs::CreateDatabase))
        CreateDb();
    else if (IsVerb(verb, Verbs::CreateMemoryDatabase))
        CreateMemDb();
}

// Adds one closed node per stored entry, in the order of the entries; nothing is opened here.
// EditDb and RemoveDatabase rely on that order when they take a node's position as the index of
// its entry.
void TRootNode::LoadDatabases() {
    TConfiguration* config = Configuration();
    if (!config) return;
    for (int i = 0; i < config->Databases()->Count(); ++i) {
        TDBItem* item = config->Databases()->Items(i);
        auto node = std::make_unique<TDBNode>();
        node->SetDatabaseName(item->DatabaseName());
        node->SetDBAlias(item->DbAlias());
        // Ownership moves to the tree in the next call, so the plain pointer must be taken first.
        TDBNode* raw = node.get();
        AddNodeToExplorer(std::move(node), Node());
        RegisterDbNode(raw);
    }
}

// The names passed in only prefill the dialog; what the user confirms is what gets registered. The
// duplicate check compares resolved files and not aliases, so one file cannot be registered a
// second time under another alias.
void TRootNode::RegisterDb(const QString& dbName, const QString& dbAlias) {
    TEdtDbValues values;
    values.DatabaseName = dbName;
    values.DBAlias = dbAlias;
    if (!NodeDialogs().ShowDatabaseDialog(sdtRegister, nullptr, values)) return;
    if (TConfiguration* config = Configuration()) {
        for (int i = 0; i < config->Databases()->Count(); ++i) {
            if (SameDatabaseFile(config->Databases()->Items(i)->DatabaseName(), values.DatabaseName)) {
                MsgError(Tr("ERROR:%1 has already been registered!").arg(values.DatabaseName));
                return;
            }
        }
    }
    auto node = std::make_unique<TDBNode>();
    node->SetDatabaseName(values.DatabaseName);
    node->SetDBAlias(values.DBAlias);
    TDBNode* raw = node.get();
    AddNodeToExplorer(std::move(node), Node());
    RegisterDbNode(raw);
    // The node is in the tree before its entry is saved, and a failed save is reported without
    // taking the node out again.
    RunReported([&] { AddDbItemFromDialog(values); });
}

void TRootNode::CreateDb() {
    CreateDatabaseNode(sdtCreate);
}

void TRootNode::CreateMemDb() {
    CreateDatabaseNode(sdtCreateMem);
}

void TRootNode::CreateDatabaseNode(TSqliteDBDialogType dialogType) {
    TEdtDbValues values;
    if (dialogType == sdtCreateMem) values.DatabaseName = QStringLiteral(":memory:");
    if (!NodeDialogs().ShowDatabaseDialog(dialogType, nullptr, values)) return;
    auto node = std::make_unique<TDBNode>();
    node->SetDatabaseName(values.DatabaseName);
    node->SetDBAlias(values.DBAlias);
    TDBNode* raw = node.get();
    AddNodeToExplorer(std::move(node), Node());
    RegisterDbNode(raw);
    // The entry must exist before OpenDb runs, because OpenDb looks it up by file and alias. In
    // the other order it would report a missing registration and apply none of the settings just
    // chosen.
    RunReported([&] { AddDbItemFromDialog(values); });
    // The create dialog made the file; a file it could not make yet is made here.
    raw->OpenDb(ofmMayCreate);
}

// ---- TDBNode ---------------------------------------------------------------------

TDBNode::TDBNode() : fOwnDatabase(std::make_unique<TBkSqlite3DB>()) {
    fDatabase = fOwnDatabase.get();
}

TDBNode::~TDBNode() {
    if (fCloseDbOnFree && fDatabase) {
        // An exception leaving a destructor would end the program, so a failing close is
        // swallowed.
        try {
            if (fDatabase->Connected()) fDatabase->Close();
        } catch (...) {
            // A destructor reports nothing; the handle is closed by the connection itself.
        }
    }
    // Cleared before the owned connection is freed, so the node holds no pointer to it during its
    // destruction.
    fDatabase = nullptr;
    fOwnDatabase.reset();
}

// After this call the node borrows the connection: it is not freed with the node, though the
// destructor still closes it when fCloseDbOnFree is set.
void TDBNode::SetNodeDatabase(TBkSqlite3DB* value) {
    if (fOwnDatabase) {
        if (fOwnDatabase->Connected()) fOwnDatabase->Close();
        fOwnDatabase.reset();
    }
    fDatabase = value;
}

// A folder may have been deleted through the tree without this node hearing of it. The stored
// pointer is therefore only compared with the objects of the current children and not followed; if
// none matches, the field is cleared. A node outside the tree has no children to match, so its
// field is cleared as well.
template <class Folder> Folder* TDBNode::Checked(Folder*& field) {
    if (!field) return nullptr;
    TTreeNode* node = Node();
    if (node)
        for (int i = 0; i < node->ChildCount(); ++i)
            if (node->Child(i)->Data() == field) return field;
    field = nullptr;
    return nullptr;
}

// Returns the existing folder, or creates it unless its kind is hidden. For a hidden kind without
// a folder the result is null, so callers have to check it. Calling it again does not add a second
// folder.
template <class Folder> Folder* TDBNode::EnsureFolder(Folder*& field, TNodeState state) {
    if (Checked(field) || fHideStates.Contains(state)) return field;
    auto folder = std::make_unique<Folder>();
    folder->SetNodeDatabase(fDatabase);
    folder->SetDatabaseName(QString());
    // Checked finds the folder by this address later, so it is stored before ownership passes to
    // the tree.
    field = folder.get();
    AddNodeToExplorer(std::move(folder), Node());
    return field;
}

TTablesNode* TDBNode::TablesNode() {
    return fFolders.Tables();
}
TViewsNode* TDBNode::ViewsNode() {
    return fFolders.Views();
}
TTriggersNode* TDBNode::TriggersNode() {
    return fFolders.Triggers();
}
TIndexesNode* TDBNode::IndexesNode() {
    return fFolders.Indexes();
}
TCollationsNode* TDBNode::CollationsNdoe() {
    return Checked(fCollationNode);
}
TAttachedDbsNode* TDBNode::AttachedNode() {
    return Checked(fAttachedNode);
}

bool TDBNode::Connected() const {
    return fDatabase && fDatabase->Connected();
}

void TDBNode::SetConnected(bool value) {
    if (fDatabase) fDatabase->SetConnected(value);
}

bool TDBNode::IsMemoryDatabase() const {
    return DatabaseName().compare(QStringLiteral(":memory:"), Qt::CaseInsensitive) == 0;
}

void TDBNode::FillVerbs(QStringList& verbs) {
    // A memory database has no file to encrypt or compact, so those verbs are not offered for it.
    const bool file = !IsMemoryDatabase();
    verbs << Verb(Verbs::RefreshDatabase) << Verb(Verbs::Separator) << Verb(Verbs::UnRegisterDatabase)
          << Verb(Verbs::DropDatabase) << Verb(Verbs::OpenDatabase);
    if (file)
        verbs << Verb(Verbs::OpenEncryptedDatabase) << Verb(Verbs::SetEncryptionKey)
              << Verb(Verbs::ClearEncryptionKey);
    verbs << Verb(Verbs::CloseDatabase) << Verb(Verbs::DatabaseInformation) << Verb(Verbs::Separator);
    if (file) verbs << Verb(Verbs::CompactDatabase);
    verbs << Verb(Verbs::IntegrityCheck) << Verb(Verbs::AnalyzeDatabase) << Verb(Verbs::DatabaseStatistics)
          << Verb(Verbs::ReindexDatabase) << Verb(Verbs::CheckpointDatabase) << Verb(Verbs::Separator)
          << Verb(Verbs::ImportDatabase) << Verb(Verbs::BackupDatabase) << Verb(Verbs::RestoreDatabase);
}

// Decides which verbs are enabled. Opening needs a closed connection and most other verbs an open
// one, while information, unregistering and dropping work either way. A verb that is not named
// here is enabled, so a new verb that needs a connection must be added to the list below.
bool TDBNode::ValidateVerb(const QString& verb) {
    const bool connected = Connected();
    if (IsVerb(verb, Verbs::OpenDatabase) || IsVerb(verb, Verbs::OpenEncryptedDatabase)) return !connected;
    // The connection state is tested first, so the password is not asked of a missing or closed
    // connection.
    if (IsVerb(verb, Verbs::ClearEncryptionKey)) return connected && !fDatabase->Password().isEmpty();
    // Checkpoints concern the write-ahead log, which exists only in WAL journal mode.
    if (IsVerb(verb, Verbs::CheckpointDatabase))
        return connected && fDatabase->JournalMode().compare(QStringLiteral("wal"), Qt::CaseInsensitive) == 0;
    if (IsVerb(verb, Verbs::DatabaseInformation) || IsVerb(verb, Verbs::UnRegisterDatabase) ||
        IsVerb(verb, Verbs::DropDatabase))
        return true;
    for (const char* caption :
         {Verbs::SetEncryptionKey, Verbs::CloseDatabase, Verbs::CompactDatabase, Verbs::IntegrityCheck,
          Verbs::RefreshDatabase, Verbs::AnalyzeDatabase, Verbs::DatabaseStatistics, Verbs::ReindexDatabase,
          Verbs::BackupDatabase, Verbs::RestoreDatabase, Verbs::ImportDatabase})
        if (IsVerb(verb, caption)) return connected;
    return true;
}

void TDBNode::ExecuteVerb(const QString& verb) {
    if (IsVerb(verb, Verbs::OpenDatabase))
        OpenDb();
    else if (IsVerb(verb, Verbs::OpenEncryptedDatabase))
        OpenEncryptedDb();
    else if (IsVerb(verb, Verbs::ClearEncryptionKey))
        ClearKey();
    else if (IsVerb(verb, Verbs::SetEncryptionKey))
        SetKey();
    else if (IsVerb(verb, Verbs::DatabaseInformation))
        EditDb();
    else if (IsVerb(verb, Verbs::CloseDatabase))
        CloseDb();
    else if (IsVerb(verb, Verbs::UnRegisterDatabase))
        UnRegister();
    else if (IsVerb(verb, Verbs::DropDatabase))
        DropDb();
    else if (IsVerb(verb, Verbs::CompactDatabase))
        CompactDb();
    else if (IsVerb(verb, Verbs::IntegrityCheck))
        IntegrityCheck();
    else if (IsVerb(verb, Verbs::RefreshDatabase))
        RefreshChildren();
    else if (IsVerb(verb, Verbs::AnalyzeDatabase))
        AnalyzeDb();
    else if (IsVerb(verb, Verbs::DatabaseStatistics))
        DbStat();
    else if (IsVerb(verb, Verbs::ReindexDatabase))
        ReindexDb();
    else if (IsVerb(verb, Verbs::CheckpointDatabase))
        CheckpointDb();
    else if (IsVerb(verb, Verbs::BackupDatabase))
        NodeDialogs().ShowBackupWizard(fDatabase);
    else if (IsVerb(verb, Verbs::RestoreDatabase))
        NodeDialogs().ShowRestoreWizard(fDatabase);
    else if (IsVerb(verb, Verbs::ImportDatabase))
        NodeDialogs().ShowImportDbWizard(fDatabase);
}

QString TDBNode::GetCaption(int) {
    return fDBAlias;
}

int TDBNode::GetImageIndex(int) {
    const bool connected = Connected();
    if (IsMemoryDatabase()) return connected ? eiMemoryDb : eiMemoryDbClosed;
    return connected ? eiDatabase : eiDatabaseClosed;
}

void TDBNode::Edit() {
    if (!Connected()) OpenDb();
    TNodeObject::Edit();
}

void TDBNode::Delete() {
    // Deleting the node means dropping the database together with its file, after the question
    // that RemoveDatabase asks.
    if (ValidateVerb(Verb(Verbs::DropDatabase))) DropDb();
}

TNodeStates TDBNode::GetNodeStates() {
    return {nsNodes};
}

QString TDBNode::GetInformation() {
    return IsMemoryDatabase() ? Tr("Memory Database") : DatabaseName();
}

void TDBNode::RefreshChildren() {
    TRepaintScope repaint(this);
    // Errors met while reading (a view over a dropped table) are shown once
    // the read transaction has ended: no box waits for the user while the
    // file is locked for other programs. The same holds wherever a folder
    // reads in a transaction of its own.
    TDeferredMessages messages;
    // Declared after messages on purpose: locals are destroyed in reverse order, so the read
    // transaction ends before the collected messages are shown.
    TSchemaReadScope reading(fDatabase);
    // These three calls create the folders in the order attached databases, object folders,
    // collations. They are filled only afterwards, so the basic tree stands before the longer
    // reading starts.
    EnsureFolder(fAttachedNode, nsAttached);
    fFolders.Ensure(fHideStates, QString());
    EnsureFolder(fCollationNode, nsCollation);
    fFolders.Refresh();
    if (TCollationsNode* f = CollationsNdoe()) f->RefreshChildren();
    if (TAttachedDbsNode* f = AttachedNode()) f->RefreshChildren();
}

void TDBNode::RefreshNodes(TRefreshMode mode) {
    if (mode == rmDb) {
        RefreshChildren();
    } else {
        // The attached folder is a member of this node and not one of the object folders, so it is
        // looked up separately. A hidden or missing folder gives null and is skipped.
        TNodeObject* folder = mode == rmAttach ? AttachedNode() : ObjectFolder(*this, mode);
        if (folder) folder->RefreshChildren();
    }
    Sort();
    Invalidate();
}

void TDBNode::SelectDbNode(TRefreshMode mode, const QString& nodeName, const QString& databaseName) {
    // A name here means an attached database, and its folder takes over the search. An empty name
    // means the main database.
    if (!databaseName.isEmpty()) {
        if (TAttachedDbsNode* attached = AttachedNode()) attached->SelectDbNode(mode, nodeName, databaseName);
        return;
    }
    if (TNodeObject* folder = ObjectFolder(*this, mode)) folder->SelectNode(nodeName);
}

// A listener that unregisters during a broadcast is not called any more.
void TDBNode::NotifyOpenDb() {
    for (INotify* listener : NotifyListeners())
        if (IsNotifyListener(listener)) listener->OnOpenDb(fDatabase);
}

void TDBNode::NotifyCloseDb() {
    for (INotify* listener : NotifyListeners())
        if (IsNotifyListener(listener)) listener->OnCloseDB(fDatabase);
}

void TDBNode::NotifyEditDb() {
    for (INotify* listener : NotifyListeners())
        if (IsNotifyListener(listener)) listener->OnEditDb(fDatabase);
}

// Stored values of 32-bit settings that are missing from the file read as
// INT_MIN; such a PRAGMA is left out so that the engine keeps its default
// (written as it stands, -2147483648 would turn WAL checkpoints off).
void TDBNode::ApplyStoredSettings(TDBItem& item) {
    TBkSqlite3DB& db = *fDatabase;
    db.SetCountChanges(item.CountChanges());
    db.SetEmptyResultCallbacks(item.EmptyResultCallbacks());
    db.SetFullColumnNames(item.FullColumnNames());
    db.SetLegacyFileFormat(item.LegacyFileFormat());
    db.SetAutoIndex(item.AutoIndex());
    db.SetForeignKey(item.ForeignKey());
    db.SetSecureDelete(item.SecureDelete());
    db.SetRecursiveTriggers(item.RecursiveTriggers());
    db.SetCaseSensitiveLike(item.CaseSensitiveLike());
    db.SetEncoding(item.Encoding());
    db.SetTempStoreFlag(item.TempStore());
    db.SetJournalMode(item.JournalMode());
    db.SetLockingMode(item.LockingMode());
    db.SetAutoVacuum(item.AutoVacuum());
    if (item.MaxPageCount() != INT_MIN) db.SetMaxPageCount(item.MaxPageCount());
    if (item.AutoCheckpointFrames() != INT_MIN) db.SetAutoCheckpointFrames(item.AutoCheckpointFrames());
    // The connection's own auto-vacuum state decides here, not the stored entry, since incremental
    // vacuum has a meaning only with auto-vacuum on.
    if (db.AutoVacuum()) db.SetIncreVacuum(item.IncreVacuum());
    // A stored directory that has since been removed is skipped, and the engine keeps its own
    // choice.
    if (!item.TempDir().isEmpty() && QDir(item.TempDir()).exists()) db.SetTempStoreDir(item.TempDir());
}

// Reads the schema once: a file that this engine cannot read (a lock held by
// another process past the busy timeout, the wrong key, SQL of a newer
// engine) is reported once and closed again, before anything else is tried.
bool TDBNode::CheckReadable() {
    TBkSqlite3DB* db = fDatabase;
    try {
        // SQLite opens files lazily, so a wrong key or a file that is no database shows up at the
        // first read and not in Open. Reading the schema table forces that read.
        db->SQLite3_ExecSQL(QStringLiteral("SELECT count(*) FROM main.sqlite_master"));
        return true;
    } catch (const Exception& e) {
        const auto* sqlError = dynamic_cast<const ESQLiteError*>(&e);
        // Errors that did not come from SQLite count as -1 and are shown plainly, like locks,
        // refused access and wrong keys. Other codes may come from a schema this engine cannot
        // parse, so their message also names the engine version.
        switch (sqlError ? sqlError->ErrorCode() : -1) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_NOTADB:
        case SQLITE_CANTOPEN:
        case SQLITE_AUTH:
        case -1:
            MsgError(Tr("ERROR:%1!").arg(e.Message()));
            break;
        default:
            MsgError(Tr("ERROR:SQLite %1 cannot read the database %2; it may use SQL of a newer SQLite: %3")
                         .arg(db->Version(), fDBAlias, e.Message()));
            break;
        }
        // Closed here so that a database that failed the check does not stay behind as an open
        // one.
        db->Close();
        return false;
    }
}

// Each step depends on the ones before: a readable file comes before its settings, and extensions
// and attached databases come before the tree that shows them. An early return closes the
// connection first, and listeners hear of the database only when everything has succeeded.
void TDBNode::OpenDb(TOpenFileMode mode) {
    TRepaintScope repaint(this);
    TBkSqlite3DB* db = fDatabase;
    if (!db) return;
    RunReported([&] {
        db->SetDatabase(DatabaseName());
        if (TdmGlobal* module = dmGlobal()) db->SetMapper(module->SqliteMapper());
        // Keeps the windows alive while a statement runs, so that it can be cancelled.
        db->OnProgress = [](TASQLite3DB*, int&) {
            // Handling events here lets other user actions run in the middle of a statement, so
            // state shared with the interface may change while a call on the connection is under
            // way.
            if (QCoreApplication::instance()) QCoreApplication::processEvents();
        };
        {
            // A registered file that is gone is reported, not recreated empty.
            const bool mustExist = db->MustExist();
            // A memory database has no file, so requiring one would make it impossible to open.
            db->SetMustExist(mode == ofmMustExist && !IsMemoryDatabase());
            TMustExistScope restore{*db, mustExist};
            db->Open();
        }
        TConfiguration* config = Configuration();
        // Set before CheckReadable, so that a file locked by another program is waited for as long
        // as configured before it is reported as busy.
        if (config) db->SetBusyTimeout(config->SQLEditorOptions()->BusyTimeOut());
        if (!CheckReadable()) return;

        // Cleared first, so that an entry found by an earlier open is not used again when nothing
        // matches now.
        fDBItem = nullptr;
        if (config) {
            for (int i = 0; i < config->Databases()->Count(); ++i) {
                TDBItem* item = config->Databases()->Items(i);
                // Both file and alias must match. An entry for the same file with another alias is
                // passed over, and its settings are not applied.
                if (SameDatabaseFile(item->DatabaseName(), db->Database()) &&
                    item->DbAlias().compare(fDBAlias, Qt::CaseInsensitive) == 0) {
                    fDBItem = item;
                    break;
                }
            }
        }
        if (fDBItem) {
            try {
                // A setting that fails is reported, and opening goes on without the settings that
                // come after it. SQLITE_NOTADB is the exception, because then no later read could
                // succeed.
                ApplyStoredSettings(*fDBItem);
            } catch (const Exception& e) {
                MsgError(Tr("ERROR:%1!").arg(e.Message()));
                const auto* sqlError = dynamic_cast<const ESQLiteError*>(&e);
                if (sqlError && sqlError->ErrorCode() == SQLITE_NOTADB && db->Connected()) {
                    // Not a database, or the wrong key: nothing more can be read.
                    db->Close();
                    return;
                }
            }
        }

        // Extensions come before the attached databases and the schema, since views and virtual
        // tables may need functions or modules that an extension provides.
        if (config)
            for (int i = 0; i < config->Extensions()->Count(); ++i)
                db->LoadExtension(config->Extensions()->Items(i)->LibraryFile());

        if (!fDBItem) {
            MsgError(
                Tr("The registration of database %1 was not found; its stored settings were not applied.")
                    .arg(fDBAlias));
        } else {
            TDBCollection* attached = fDBItem->Databases();
            // Attached before RefreshChildren, so that the attached folder already finds them in
            // the connection's database list.
            for (int i = 0; i < attached->Count(); ++i)
                db->AttachDb(attached->Items(i)->DatabaseName(), attached->Items(i)->DbAlias());
        }

        // Reset before reading, so that a cancellation left from an earlier read does not close
        // this connection.
        fReadCancelled = false;
        RefreshChildren();
        if (fReadCancelled) {
            // The user stopped the open: nobody has heard of it yet.
            fReadCancelled = false;
            // CloseDb would also notify the listeners, who would then hear of a close without an
            // open before it.
            CloseConnection();
            return;
        }
        NotifyOpenDb();
    });
}

void TDBNode::OpenEncryptedDb() {
    QString key;
    const int result = NodeDialogs().InputQueryEx(Tr("Input Database Key"), QString(), true, key);
    if (result != mrOk && result != mrOkHex) return;
    // The flag is set for plain keys as well, so that a hexadecimal key entered earlier does not
    // change how this one is read. Flag and key must both be in place before OpenDb, which reads
    // the file.
    fDatabase->SetHexPassword(result == mrOkHex);
    fDatabase->SetPassword(key);
    OpenDb();
}

void TDBNode::SetKey() {
    QString key;
    const int result = NodeDialogs().InputDatabaseKey(key);
    if (result == mrCancel) return;
    RunReported(
        [&] {
            fDatabase->SetHexPassword(result == mrOkHex);
            fDatabase->SetKey(key);
        },
        QString(), Tr("ERROR:%1"));
}

void TDBNode::ClearKey() {
    RunReported([this] { fDatabase->ClearKey(); }, QString(), Tr("ERROR:%1"));
}

void TDBNode::CloseDb() {
    TRepaintScope repaint(this);
    RunReported([this] {
        // Listeners are told after the folders are gone. If closing throws, they are not told at
        // all.
        CloseConnection();
        NotifyCloseDb();
    });
}

// Closes the connection and takes down the subtree without telling the listeners, which is what a
// cancelled open needs. CloseDb adds the notification.
void TDBNode::CloseConnection() {
    fDatabase->Close();
    // Removes the last child each time, so no index shifts during the loop.
    if (TTreeNode* node = Node())
        while (node->ChildCount() > 0)
            DeleteNode(node->Child(node->ChildCount() - 1));
    // The folder objects went with their tree nodes, so the pointers to them must be dropped
    // before anything asks for a folder.
    fAttachedNode = nullptr;
    fFolders.Clear();
    fCollationNode = nullptr;
}

// Gives the node's index among its siblings, or -1 when it is not below a parent, which callers
// must rule out before using it as an index.
int TDBNode::PositionInRoot() const {
    TTreeNode* node = Node();
    if (!node || !node->Parent()) return -1;
    return node->Index();
}

void TDBNode::EditDb() {
    TEdtDbValues v;
    v.DatabaseName = DatabaseName();
    v.DBAlias = fDBAlias;
    const bool connected = Connected();
    // Without an open connection the dialog gets null and has no live settings to show, so only
    // name and alias are stored below. Writing the other values then would replace the stored
    // settings with ones that were not read from the database.
    if (!NodeDialogs().ShowDatabaseDialog(sdtEdit, connected ? fDatabase : nullptr, v)) return;
    fDBAlias = v.DBAlias;
    SetDatabaseName(v.DatabaseName);
    Invalidate();

    TConfiguration* config = Configuration();
    const int position = PositionInRoot();
    // The range check covers a node that is outside the tree or has no entry, for example after a
    // failed save of a new one; such an edit changes the node only.
    if (config && position >= 0 && position < config->Databases()->Count()) {
        TDBItem* item = config->Databases()->Items(position);
        item->SetDatabaseName(v.DatabaseName);
        item->SetDbAlias(v.DBAlias);
        if (connected) {
            StoreDialogSettings(v, *item);
            // With auto-vacuum off the earlier stored value is kept instead of being overwritten.
            // The test reads the entry after StoreDialogSettings, so it sees the new choice.
            if (item->AutoVacuum()) item->SetIncreVacuum(v.IncreVacuum);
        }
    }
    SaveConfigurationReporting();
    NotifyEditDb();
}

void TDBNode::UnRegister() {
    RemoveDatabase(false);
}

void TDBNode::DropDb() {
    RemoveDatabase(true);
}

// Errors are not reported (the node and its entry may be gone already),
// except a database file that could not be deleted: the user must know the
// file is still there.
void TDBNode::RemoveDatabase(bool dropFile) {
    // Dropping deletes the file; unregistering leaves it and can be undone.
    const QString question = dropFile ? Tr("Drop Database %1?") : Tr("UnRegister Database %1?");
    // The default answer differs: No before deleting a file, Yes for unregistering, which leaves
    // the file in place.
    if (!MsgWarningYesNo(question.arg(fDBAlias), dropFile ? daNo : daYes)) return;
    try {
        TBkSqlite3DB* db = fDatabase;
        // The connection must let go of the file first, because Windows refuses to delete an open
        // file.
        db->Close();
        NotifyCloseDb();
        if (dropFile && !IsMemoryDatabase()) {
            const QString file = DatabaseName();
            // A file that is already gone counts as deleted. If removal fails, the user is told
            // and the registration is still taken out below.
            if (QFileInfo::exists(file) && !QFile::remove(file))
                MsgError(Tr("ERROR:The database file %1 could not be deleted!").arg(file));
        }
        UnregisterDbNode(db);
        // Read before the node is deleted, since afterwards there is no node to ask. From that
        // call on, only locals and free functions are used.
        const int position = PositionInRoot();
        DeleteNode(Node()); // this object is gone from here on
        if (TConfiguration* config = Configuration()) {
            if (position >= 0 && position < config->Databases()->Count())
                config->Databases()->Delete(position);
            config->Save();
        }
    } catch (...) {
    }
}

void TDBNode::CompactDb() {
    RunReported([this] {
        const QString file = fDatabase->Database();
        // Whole kilobytes, rounded down: a file of 10239 bytes is shown as 9.
        const qint64 before = GetFileSize64(file) / 1024;
        fDatabase->Vacuum();
        const qint64 after = GetFileSize64(file) / 1024;
        MsgInformation(
            Tr("Database %1 is compacted from %2 kbytes to %3 kbytes").arg(fDBAlias).arg(before).arg(after));
    });
}

void TDBNode::IntegrityCheck() {
    bool quick = false;
    if (!NodeDialogs().AskIntegrityCheckMode(quick)) return;
    QString message;
    // The empty name stands for this node's own database, where an attached node passes its alias.
    if (fDatabase->IntegrityCheck(QString(), quick, message))
        MsgInformation(Tr("Intergrity Check Ok!"));
    else
        MsgError(message);
}

void TDBNode::AnalyzeDb() {
    RunReported([this] { fDatabase->AnalyzeDb(); }, Tr("Analyze Database Ok!"), Tr("ERROR:%1"));
}

void TDBNode::ReindexDb() {
    RunReported([this] { fDatabase->ReindexDb(); }, Tr("Reindex Database Ok!"), Tr("ERROR:%1"));
}

void TDBNode::DbStat() {
    RunReported([this] {
        // The statistics come from the engine's dbstat module, which not every
        // build of the engine has.
        QStringList modules;
        fDatabase->GetModules(modules);
        if (!modules.contains(QStringLiteral("dbstat"))) {
            MsgInformation(Tr("Database statistics need the dbstat module, which the loaded SQLite %1 does "
                              "not have.")
                               .arg(fDatabase->Version()));
            return;
        }
        NodeDialogs().OpenQueryWindow(fDatabase, QStringLiteral("Select * From DbStat"));
    });
}

void TDBNode::CheckpointDb() {
    int item = 0;
    if (!NodeDialogs().AskCheckpointMode(item)) return;
    // The order must match the choices of the dialog, whose index picks the entry: 1 gives full.
    // An index outside 0 to 2 falls back to passive, the mode that does not wait for readers or
    // writers.
    static const char* const actions[] = {"passive", "full", "restart"};
    if (item < 0 || item > 2) item = 0;
    int logFrames = 0;
    int checkedFrames = 0;
    fDatabase->CheckpointDb(QString(), QString::fromLatin1(actions[item]), logFrames, checkedFrames);
    // SQLite reports -1 for both counts when the database is not in WAL mode, whereas 0 is a valid
    // result for an empty log.
    if (logFrames == -1 || checkedFrames == -1)
        MsgError(Tr("Checkpoint Operation failed , maybe the database is not in wal journal mode"));
    else
        MsgInformation(Tr("The wal log frame count is %1 , checkpointed frame count is %2")
                           .arg(logFrames)
                           .arg(checkedFrames));
}

// ---- TDummyDbNode ------------------------------------------------------------------

void TDummyDbNode::RefreshChildren() {
    // An existing tables folder is taken as a sign that all folders were made before. Otherwise
    // they are created with nothing hidden and left empty, because Refresh is not called and
    // nothing is read from a database.
    if (TablesNode()) return;
    fFolders.Ensure({}, QString());
}
