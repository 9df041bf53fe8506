// Database nodes: opening with the stored settings, extensions and attached
// databases, the verbs and their enabled states, broadcasts, registering,
// editing, unregistering and dropping.
#include "nodetestutil.h"

#include "components/bksqlite3db.h"
#include "components/sqlitemonitor.h"
#include "db/attachednodes.h"
#include "db/dbnode.h"
#include "db/dbnoderegistry.h"
#include "db/foldernodes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>

using namespace nodetest;
using namespace testsupport;

namespace {

// Nodes work with a configuration, a message sink, dialogs and a tree, and the fixture supplies
// all of them. Tests register entries in fConfig, let fRoot build nodes from them, and then read
// fSink.Said and fDialogs.Calls to see what the user would have been told or asked.
class DbNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto root = std::make_unique<TRootNode>();
        // The raw pointer is taken before the move, because afterwards the tree owns the node and
        // root is empty.
        fRoot = root.get();
        AddNodeToTree(&fTree, std::move(root), nullptr);
    }
    // The nodes are freed while the configuration, the dialogs and the folder still exist, since
    // freeing a node with an open database may need them. fRoot dangles from here on.
    void TearDown() override { fTree.Clear(); }

    QString Path(const QString& name) const { return fDir.path() + QLatin1Char('/') + name; }

    // A database file with one table.
    QString MakeDatabase(const QString& name, const QString& sql = QStringLiteral("create table t(a)")) {
        // A separate connection builds the file and is closed again, so the node under test meets
        // a file that nobody holds open.
        TBkSqlite3DB db;
        db.SetDatabase(Path(name));
        db.Open();
        db.SQLite3_ExecSQL(sql);
        db.Close();
        return Path(name);
    }

    // Adds only a configuration entry. No node exists until LoadDatabases runs, and the path is
    // not checked here, so tests can also register files that do not exist.
    TDBItem* Register(const QString& file, const QString& alias) {
        TDBItem* item = fConfig.Config().Databases()->Add();
        item->SetDatabaseName(file);
        item->SetDbAlias(alias);
        return item;
    }

    // The database nodes below the root after LoadDatabases.
    TDBNode* Load(int index = 0) {
        // Entries have to be registered before this call. Children follow the order of the
        // entries, so index 0 is the first one registered.
        fRoot->LoadDatabases();
        // Gives null if the child is a node of another type.
        return dynamic_cast<TDBNode*>(fRoot->Node()->Child(index)->Data());
    }

    QStringList ChildCaptions(TNodeObject* node) {
        QStringList list;
        for (int i = 0; i < node->Node()->ChildCount(); ++i)
            list << node->Node()->Child(i)->Data()->GetCaption(0);
        return list;
    }

    TRecordingSink fSink;
    TConfigFolder fConfig;
    TScriptedDialogs fDialogs;
    QTemporaryDir fDir;
    TNodeTree fTree;
    // Borrowed from the tree, which owns the root.
    TRootNode* fRoot = nullptr;
};

TEST_F(DbNodeTest, LoadDatabasesAddsAndRegistersOneNodePerEntry) {
    Register(Path("a.db"), QStringLiteral("A"));
    Register(QStringLiteral(":memory:"), QStringLiteral("Memory"));
    fRoot->LoadDatabases();
    EXPECT_EQ(ChildCaptions(fRoot), (QStringList{QStringLiteral("A"), QStringLiteral("Memory")}));
    auto* a = dynamic_cast<TDBNode*>(fRoot->Node()->Child(0)->Data());
    ASSERT_NE(a, nullptr);
    // Loading only creates nodes; no database is opened until a verb, a double click or OpenDb
    // asks for it.
    EXPECT_FALSE(a->Connected());
    EXPECT_EQ(a->GetImageIndex(0), eiDatabaseClosed);
    // The alias is found through the database object, which shows that loading also put the node
    // into the registry.
    EXPECT_EQ(GetDbAlias(a->GetNodeDatabase()), QStringLiteral("A"));
    auto* memory = dynamic_cast<TDBNode*>(fRoot->Node()->Child(1)->Data());
    EXPECT_EQ(memory->GetImageIndex(0), eiMemoryDbClosed);
    EXPECT_EQ(memory->GetInformation(), QStringLiteral("Memory Database"));
    EXPECT_EQ(a->GetInformation(), Path("a.db"));
}

TEST_F(DbNodeTest, OpenRunsTheStoredSettingsInOrderThenAttaches) {
    const QString file = MakeDatabase("main.db");
    const QString aux = MakeDatabase("aux.db");
    TDBItem* item = Register(file, QStringLiteral("Main"));
    item->SetJournalMode(QStringLiteral("WAL"));
    item->SetTempDir(fDir.path());
    item->SetAutoVacuum(false);
    item->SetIncreVacuum(true);
    TDBItem* attached = item->Databases()->Add();
    attached->SetDatabaseName(aux);
    attached->SetDbAlias(QStringLiteral("aux"));
    TDBNode* node = Load();

    // Created after Load and just before OpenDb, so the log starts with the first statement of the
    // open.
    TStatementLog log;
    QStringList broadcasts;
    TListener listener(QStringLiteral("l"), &broadcasts);
    node->OpenDb();
    ASSERT_TRUE(node->Connected()) << fSink.Said.join('\n').toStdString();
    EXPECT_TRUE(fSink.Said.isEmpty()) << fSink.Said.join('\n').toStdString();
    // The order is part of the check. The second auto_vacuum line has no value: it reads the
    // setting back after the others were written.
    const QStringList expected{
        QStringLiteral("PRAGMA count_changes = 0"),
        QStringLiteral("PRAGMA empty_result_callbacks = 0"),
        QStringLiteral("PRAGMA full_column_names = 0"),
        QStringLiteral("PRAGMA legacy_file_format = 1"),
        QStringLiteral("PRAGMA automatic_index = 1"),
        QStringLiteral("PRAGMA foreign_keys = 1"),
        QStringLiteral("PRAGMA secure_delete = 0"),
        QStringLiteral("PRAGMA recursive_triggers = 1"),
        QStringLiteral("PRAGMA case_sensitive_like = 0"),
        QStringLiteral("PRAGMA temp_store = 0"),
        QStringLiteral("PRAGMA journal_mode = 'WAL'"),
        QStringLiteral("PRAGMA locking_mode = NORMAL"),
        QStringLiteral("PRAGMA auto_vacuum = 0"),
        QStringLiteral("PRAGMA max_page_count = 1073741823"),
        QStringLiteral("PRAGMA wal_autocheckpoint = 1000"),
        QStringLiteral("PRAGMA auto_vacuum"),
        QStringLiteral("PRAGMA temp_store_directory = '%1'").arg(fDir.path()),
    };
    const QStringList seen = log.Starting({QStringLiteral("PRAGMA"), QStringLiteral("ATTACH")});
    // There must be one statement more than the 17 expected, as the ATTACH is read at index 17
    // below.
    ASSERT_GE(seen.size(), expected.size() + 1) << seen.join('\n').toStdString();
    EXPECT_EQ(seen.mid(0, expected.size()), expected) << seen.join('\n').toStdString();
    EXPECT_TRUE(seen.at(expected.size()).startsWith(QStringLiteral("ATTACH"), Qt::CaseInsensitive))
        << seen.join('\n').toStdString();
    EXPECT_EQ(node->DBItem(), item);
    // The stored text is "WAL", but the engine answers in lower case.
    EXPECT_EQ(node->GetNodeDatabase()->JournalMode(), QStringLiteral("wal"));
    // One open gives exactly one broadcast, even though another database was attached on the way.
    EXPECT_EQ(broadcasts, QStringList{QStringLiteral("l open")});
    EXPECT_EQ(node->GetImageIndex(0), eiDatabase);
}

TEST_F(DbNodeTest, MissingFrameAndPageLimitsKeepTheEngineDefaults) {
    const QString file = MakeDatabase("limits.db");
    TDBItem* item = Register(file, QStringLiteral("L"));
    item->SetMaxPageCount(INT_MIN);
    item->SetAutoCheckpointFrames(INT_MIN);
    // A temporary folder that does not exist is left out in the same way.
    item->SetTempDir(Path("no-such-folder"));
    TDBNode* node = Load();
    TStatementLog log;
    node->OpenDb();
    ASSERT_TRUE(node->Connected());
    const QStringList seen =
        log.Starting({QStringLiteral("PRAGMA max_page_count"), QStringLiteral("PRAGMA wal_autocheckpoint"),
                      QStringLiteral("PRAGMA temp_store_directory")});
    EXPECT_TRUE(seen.isEmpty()) << seen.join('\n').toStdString();
    // 1000 frames is SQLite's own default, so the value was left alone.
    EXPECT_EQ(node->GetNodeDatabase()->AutoCheckpointFrames(), 1000);
    EXPECT_EQ(log.Starting({QStringLiteral("PRAGMA foreign_keys")}).size(), 1);
}

TEST_F(DbNodeTest, UnregisteredDatabaseWarnsAndStillOpens) {
    const QString file = MakeDatabase("lost.db");
    Register(file, QStringLiteral("Lost"));
    TDBNode* node = Load();
    // Cleared after the node was built: the node still knows its file and alias but no longer
    // finds an entry for them.
    fConfig.Config().Databases()->Clear();
    QStringList broadcasts;
    TListener listener(QStringLiteral("l"), &broadcasts);
    TStatementLog log;
    node->OpenDb();
    EXPECT_TRUE(node->Connected());
    ASSERT_EQ(fSink.Said.size(), 1);
    EXPECT_TRUE(fSink.Said[0].contains(QStringLiteral("Lost"))) << fSink.Said[0].toStdString();
    EXPECT_TRUE(log.Starting({QStringLiteral("PRAGMA count_changes")}).isEmpty());
    EXPECT_EQ(broadcasts, QStringList{QStringLiteral("l open")});
    // Opening goes on to build the child folders; the missing entry costs only the settings and
    // one warning.
    EXPECT_NE(node->TablesNode(), nullptr);
}

TEST_F(DbNodeTest, PathsCompareAfterCanonicalisationAndAliasesWithoutCase) {
    const QString file = MakeDatabase("canon.db");
    // The registered path takes a detour through "sub", while the file itself lies directly in the
    // folder. Both must be recognised as one file when the node looks for its entry.
    Register(fDir.path() + QStringLiteral("/./sub/../canon.db"), QStringLiteral("CANON"));
    fRoot->LoadDatabases();
    auto* node = dynamic_cast<TDBNode*>(fRoot->Node()->Child(0)->Data());
    // The node's alias now differs from the stored one in case only.
    node->SetDBAlias(QStringLiteral("canon"));
    QDir().mkpath(Path("sub"));
    node->OpenDb();
    // A non-null item means that both the path and the alias matched; the test above shows the
    // warning that comes otherwise.
    EXPECT_NE(node->DBItem(), nullptr) << fSink.Said.join('\n').toStdString();

    // The name of the memory database is compared without case, but file names keep theirs, so
    // canon.db and CANON.db are two files.
    EXPECT_TRUE(SameDatabaseFile(QStringLiteral(":MEMORY:"), QStringLiteral(":memory:")));
    EXPECT_FALSE(SameDatabaseFile(QStringLiteral(":memory:"), Path("memory")));
    EXPECT_FALSE(SameDatabaseFile(file, Path("CANON.db")));
    // Neither new.db nor the folder x exists, so the comparison cannot depend on the file system
    // resolving the path; dropping "x/.." has to be enough.
    EXPECT_TRUE(SameDatabaseFile(Path("new.db"), fDir.path() + QStringLiteral("//x/../new.db")));
}

TEST_F(DbNodeTest, ExtensionsLoadInListOrder) {
    const QString file = MakeDatabase("ext.db");
    Register(file, QStringLiteral("E"));
    // The libraries are listed in reverse, second before first, so that sorting by name would give
    // a different result from the list order.
    for (const char* library : {TEST_EXTENSION_SECOND, TEST_EXTENSION_FIRST}) {
        TExtensionItem* ext = fConfig.Config().Extensions()->Add();
        ext->SetLibraryFile(QString::fromUtf8(library));
    }
    // The missing library comes last, and the database must open all the same with the other two
    // loaded.
    TExtensionItem* missing = fConfig.Config().Extensions()->Add();
    missing->SetLibraryFile(Path("missing.so"));
    TDBNode* node = Load();
    node->OpenDb();
    ASSERT_TRUE(node->Connected());
    QStringList names;
    // Rows sorted by rowid come in the order of insertion, which gives the order in which the
    // extensions were loaded.
    node->GetNodeDatabase()->GetDbNames(QStringLiteral("select name from temp.ext_log order by rowid"),
                                        names);
    EXPECT_EQ(names, (QStringList{QStringLiteral("second"), QStringLiteral("first")}));
}

// Files this engine cannot read, made by the sqlite3 shell, which is newer:
// one error that names the engine's version and says what it read, and the
// node stays closed.
TEST_F(DbNodeTest, ADatabaseOfANewerEngineGivesOneErrorAndStaysClosed) {
    // Each case uses one piece of SQL that the loaded engine cannot parse, with the exact message
    // it gives. The name in brackets is that of the schema object, and the word after "near" is
    // where parsing stopped.
    const struct {
        const char* name;
        const char* script;
        const char* engineMessage;
    } cases[] = {
        {"strict", "CREATE TABLE s(a INTEGER, b TEXT) STRICT; INSERT INTO s VALUES (1, 'x');",
         "malformed database schema (s) - near \"STRICT\": syntax error"},
        {"generated", "CREATE TABLE ok(x); CREATE TABLE g(a INT, b INT GENERATED ALWAYS AS (a * 2));",
         "malformed database schema (g) - near \"AS\": syntax error"},
        {"window", "CREATE TABLE t(a); CREATE VIEW w AS SELECT a, rank() OVER (ORDER BY a) FROM t;",
         "malformed database schema (w) - near \"(\": syntax error"},
        {"upsert",
         "CREATE TABLE t(a PRIMARY KEY, n); CREATE TRIGGER u AFTER INSERT ON t BEGIN "
         "INSERT INTO t VALUES (new.a + 1, 1) ON CONFLICT (a) DO UPDATE SET n = n + 1; END;",
         "malformed database schema (u) - near \"ON\": syntax error"},
    };
    // Reads the whole file, so that the bytes before and after the failed open can be compared. A
    // file that cannot be opened gives an empty array.
    auto contents = [](const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    std::vector<QByteArray> before;
    for (const auto& c : cases) {
        const QString file = Path(QString::fromLatin1(c.name) + QStringLiteral(".db"));
        QProcess shell;
        shell.start(QStringLiteral("sqlite3"), {file, QString::fromLatin1(c.script)});
        ASSERT_TRUE(shell.waitForFinished(60000));
        ASSERT_EQ(shell.exitCode(), 0) << c.name;
        // Stored in the order of the cases. The same index is used below for the case, for its
        // node and for these bytes.
        before.push_back(contents(file));
        Register(file, QString::fromLatin1(c.name));
    }
    fRoot->LoadDatabases();
    QStringList broadcasts;
    TListener listener(QStringLiteral("l"), &broadcasts);
    // One listener watches all the cases, and it must still have heard nothing when the loop is
    // over.
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const auto& c = cases[i];
        auto* node = dynamic_cast<TDBNode*>(fRoot->Node()->Child(i)->Data());
        // Messages would pile up from case to case, and each case must produce exactly one.
        fSink.Said.clear();
        node->Edit(); // a double click
        EXPECT_FALSE(node->Connected()) << c.name;
        // No half-built folders may stay under a node whose database could not be read.
        EXPECT_EQ(node->Node()->ChildCount(), 0) << c.name;
        EXPECT_EQ(node->GetImageIndex(0), eiDatabaseClosed);
        ASSERT_EQ(fSink.Said.size(), 1) << fSink.Said.join('\n').toStdString();
        EXPECT_EQ(fSink.Said[0],
                  QStringLiteral("Error: ERROR:SQLite %1 cannot read the database %2; it may use SQL of a "
                                 "newer SQLite: %3")
                      .arg(node->GetNodeDatabase()->Version(), QString::fromLatin1(c.name),
                           QString::fromUtf8(c.engineMessage)));
        // Pins the version of the loaded engine. Loading another one changes this text and
        // possibly which of the cases still fail.
        EXPECT_TRUE(fSink.Said[0].contains(QStringLiteral("3.15.2")));
        // The failed open must not have written to the file, so its bytes are compared with those
        // read earlier.
        EXPECT_EQ(contents(Path(QString::fromLatin1(c.name) + QStringLiteral(".db"))), before[i]) << c.name;
    }
    EXPECT_TRUE(broadcasts.isEmpty());
}

// Another process holds the file locked: the open gives up after the busy
// timeout with the engine's "database is locked", tries nothing else, and
// the node stays closed; once the lock is gone it opens.
TEST_F(DbNodeTest, ALockedDatabaseGivesUpAfterTheBusyTimeoutAndStaysClosed) {
    const QString file = MakeDatabase("locked.db");
    TDBItem* item = Register(file, QStringLiteral("Locked"));
    // Gives the open a setting that it would send if it went on after the failed read. The empty
    // statement log below shows that it did not.
    item->SetJournalMode(QStringLiteral("WAL"));
    // The timeout is kept short, since the open has to wait it out before it gives up.
    fConfig.Config().SQLEditorOptions()->SetBusyTimeOut(1);
    TDBNode* node = Load();
    QStringList broadcasts;
    TListener listener(QStringLiteral("l"), &broadcasts);
    {
        // Held until the end of the block. The open after the block therefore meets an unlocked
        // file.
        TLockHolder lock(file);
        TStatementLog log;
        node->OpenDb();
        EXPECT_FALSE(node->Connected());
        // One message only: the steps after the failed read must not add errors of their own.
        EXPECT_EQ(fSink.Said, QStringList{QStringLiteral("Error: ERROR:database is locked!")});
        EXPECT_EQ(node->Node()->ChildCount(), 0);
        // Nothing after the schema read was tried.
        EXPECT_TRUE(log.Starting({QStringLiteral("PRAGMA")}).isEmpty())
            << log.Statements.join('\n').toStdString();
    }
    EXPECT_TRUE(broadcasts.isEmpty());
    fSink.Said.clear();
    // The same node is used again, which shows that a failed open leaves nothing behind that
    // blocks the next one.
    node->OpenDb();
    EXPECT_TRUE(node->Connected()) << fSink.Said.join('\n').toStdString();
    EXPECT_NE(node->TablesNode(), nullptr);
    EXPECT_EQ(broadcasts, QStringList{QStringLiteral("l open")});
}

// A registered file that was deleted or moved is reported missing, and no
// empty database takes its place; a database made through the create
// dialog may still be created by the open.
TEST_F(DbNodeTest, AMissingRegisteredFileIsReportedAndNothingIsCreated) {
    const QString gone = Path("gone.db");
    Register(gone, QStringLiteral("Gone"));
    TDBNode* node = Load();
    QStringList broadcasts;
    TListener listener(QStringLiteral("l"), &broadcasts);
    // The file is tried twice, by a direct open and by a double click, and both must refuse. This
    // is why two equal messages are expected.
    node->OpenDb();
    node->Edit();
    EXPECT_FALSE(node->Connected());
    EXPECT_FALSE(QFileInfo::exists(gone));
    EXPECT_EQ(fSink.Said, QStringList(2, QStringLiteral("Error: Database %1 does not exist").arg(gone)));
    EXPECT_TRUE(broadcasts.isEmpty());
    // The demand that the file exists is not left switched on in the database object after the
    // failed open.
    EXPECT_FALSE(node->GetNodeDatabase()->MustExist());

    const QString made = Path("made.db");
    // The scripted dialog fills in the values a user would type and returns true for OK. Only what
    // it sets here differs from the defaults.
    fDialogs.DatabaseDialog = [&](TSqliteDBDialogType type, TBkSqlite3DB*, TEdtDbValues& v) {
        EXPECT_EQ(type, sdtCreate);
        v.DatabaseName = made;
        v.DBAlias = QStringLiteral("Made");
        return true;
    };
    fSink.Said.clear();
    fRoot->ExecuteVerb(Verb(Verbs::CreateDatabase));
    // Child 0 is the node of the missing file, so the created database comes second.
    auto* created = dynamic_cast<TDBNode*>(fRoot->Node()->Child(1)->Data());
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(created->Connected()) << fSink.Said.join('\n').toStdString();
    // SQLite answers 0 for a database whose schema was never changed: the open made the database
    // but put nothing into it.
    EXPECT_EQ(RunShell(made, QStringLiteral("PRAGMA schema_version;")), QStringLiteral("0"));
}

// Overwrites bytes of the file behind an open connection, and moves the
// file's change counter (and the schema cookie) on so that the connection
// reads the file (and the schema) again.
void Damage(const QString& file, qint64 offset, const QByteArray& bytes) {
    // ReadWrite keeps the existing contents; WriteOnly alone would cut the file to nothing.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(offset));
    f.write(bytes);
    // Both counters are big-endian numbers of four bytes, so the lowest byte lies 3 bytes after
    // the start: a counter of 5 is stored as 0 0 0 5 and becomes 0 0 0 6. From 255 the byte wraps
    // to 0, which still differs from the value the connection remembers.
    for (qint64 counterAt : {24, 40}) {
        ASSERT_TRUE(f.seek(counterAt + 3));
        const char low = f.read(1).at(0);
        // Reading moved the position on by one, so it is set back before the same byte is written.
        ASSERT_TRUE(f.seek(counterAt + 3));
        f.write(QByteArray(1, char(low + 1)));
    }
}

// Integrity Check on a damaged file shows what the engine found: every row
// of the check's report, or the engine's message when the check cannot run.
TEST_F(DbNodeTest, IntegrityCheckOfACorruptDatabaseShowsTheReportOrTheEnginesMessage) {
    const QString file = Path("corrupt.db");
    int rc = -1;
    RunShell(file,
             QStringLiteral("CREATE TABLE t(a INTEGER PRIMARY KEY, b TEXT); CREATE INDEX tb ON t(b);"
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)"
                            " INSERT INTO t SELECT i, printf('row-%04d-xyz', i) FROM n;"),
             &rc);
    ASSERT_EQ(rc, 0);
    Register(file, QStringLiteral("Corrupt"));
    TDBNode* node = Load();
    node->OpenDb();
    ASSERT_TRUE(node->Connected()) << fSink.Said.join('\n').toStdString();

    // One text of the table or the index changed: rows go missing from the index.
    QFile original(file);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    // The text is searched in the raw file. It occurs in both the table and the index, and it does
    // not matter which of the two is hit first.
    const qint64 at = original.readAll().indexOf("row-0017-xyz");
    original.close();
    // indexOf gives -1 when nothing is found, and a write at such an offset would damage the wrong
    // place or fail.
    ASSERT_GT(at, 0);
    // Three letters replace three letters, so the page structure stays valid. The check can run to
    // its end and report a mismatch between table and index.
    Damage(file, at, "ROW");
    const QString report = RunShell(file, QStringLiteral("PRAGMA integrity_check;"));
    // The report must have more than one line, or the comparison below could not show that all
    // rows are passed on and not just the first.
    ASSERT_GT(report.count(u'\n'), 0) << report.toStdString();
    fSink.Said.clear();
    node->ExecuteVerb(Verb(Verbs::IntegrityCheck));
    EXPECT_EQ(fSink.Said, QStringList{QStringLiteral("Error: ") + report});

    // The schema page overwritten: the check itself fails.
    Damage(file, 100, QByteArray(1000, '\xff'));
    // The overwrite began at offset 100, just behind the file header. The file therefore still
    // looks like a database, but the page holding its schema cannot be read.
    RunShell(file, QStringLiteral("PRAGMA integrity_check;"), &rc);
    // Makes sure that the check itself fails now, which separates this half of the test from the
    // one above.
    ASSERT_NE(rc, 0);
    fSink.Said.clear();
    node->ExecuteVerb(Verb(Verbs::IntegrityCheck));
    EXPECT_EQ(fSink.Said, QStringList{QStringLiteral("Error: database disk image is malformed")});
}

TEST_F(DbNodeTest, HexAnswersOfTheKeyDialogsGiveHexKeys) {
    const QString file = Path("hex.db");
    // The file is keyed with text and opened below with hex digits. Both have to end up as the
    // same key bytes for this to work.
    ASSERT_TRUE(RunShellOk(file, QStringLiteral("PRAGMA key='ABC'; create table t(a);")));
    Register(file, QStringLiteral("Hex"));
    TDBNode* node = Load();
    // "414243" are the bytes of ABC.
    fDialogs.InputResult = mrOkHex;
    // mrOkHex as the dialog's result says that the text is to be read as hex digits and not as a
    // passphrase.
    fDialogs.InputText = QStringLiteral("414243");
    node->ExecuteVerb(Verb(Verbs::OpenEncryptedDatabase));
    ASSERT_TRUE(node->Connected()) << fSink.Said.join('\n').toStdString();
    // The kind of answer must reach the database object, not only the text of the key.
    EXPECT_TRUE(node->GetNodeDatabase()->HexPassword());
    // These are the bytes of XYZ: 58 is X, 59 is Y and 5A is Z. The shell therefore opens the file
    // with the text key at the end.
    fDialogs.InputText = QStringLiteral("58595A");
    node->ExecuteVerb(Verb(Verbs::SetEncryptionKey));
    EXPECT_TRUE(fSink.Said.isEmpty()) << fSink.Said.join('\n').toStdString();
    // Closed before the shell reads the file, so the result comes from what is on disk.
    node->CloseDb();
    EXPECT_EQ(
        RunShellKeyed(file, QStringLiteral("PRAGMA key='XYZ';"), QStringLiteral("select count(*) from t;")),
        QStringLiteral("0"));
}

// "Set Encryption Key" while another process reads the file: the person is
// told that the key was not changed, and the database goes on with its old
// key; once the reader is gone the same change goes through.
TEST_F(DbNodeTest, AKeyChangeThatDidNotHappenIsSaid) {
    const QString file = Path("read.db");
    ASSERT_TRUE(
        RunShellOk(file, QStringLiteral("PRAGMA key='old'; create table t(a); insert into t values (1);")));
    Register(file, QStringLiteral("Read"));
    TDBNode* node = Load();
    fDialogs.InputResult = mrOk;
    fDialogs.InputText = QStringLiteral("old");
    node->ExecuteVerb(Verb(Verbs::OpenEncryptedDatabase));
    ASSERT_TRUE(node->Connected()) << fSink.Said.join('\n').toStdString();
    // Keeps the wait for the reader short; the change is expected to fail in any case.
    node->GetNodeDatabase()->SetBusyTimeout(1);
    // The bytes of "new": 6e, 65 and 77. Opening the file with that text at the end proves that
    // the digits were decoded.
    fDialogs.InputText = QStringLiteral("6e6577");
    fDialogs.InputResult = mrOkHex;
    {
        // Changing the key rewrites every page, which cannot be done while another connection is
        // reading the file.
        TReadHolder reader(file, QStringLiteral("PRAGMA key='old'"));
        // Without an active reader the key change would succeed and the message below would not
        // appear.
        ASSERT_TRUE(reader.Reading);
        node->ExecuteVerb(Verb(Verbs::SetEncryptionKey));
        EXPECT_EQ(fSink.Said, QStringList{QStringLiteral("Error: ERROR:The database is in use by another "
                                                         "connection; the key was not changed")});
    }
    // The connection must still read with its old key; if it had switched to the new one, it could
    // not decrypt the unchanged pages.
    EXPECT_EQ(node->GetNodeDatabase()->GetStrResult(QStringLiteral("select count(*) from t")),
              QStringLiteral("1"));
    // Reads the file from outside with the old key, to show that the change was not partly
    // written.
    EXPECT_EQ(
        RunShellKeyed(file, QStringLiteral("PRAGMA key='old';"), QStringLiteral("select count(*) from t;")),
        QStringLiteral("1"));
    fSink.Said.clear();
    // The dialog still gives the same hex answer, so the only difference from the failed attempt
    // is that the reader is gone.
    node->ExecuteVerb(Verb(Verbs::SetEncryptionKey));
    EXPECT_TRUE(fSink.Said.isEmpty()) << fSink.Said.join('\n').toStdString();
    node->CloseDb();
    EXPECT_EQ(
        RunShellKeyed(file, QStringLiteral("PRAGMA key='new';"), QStringLiteral("select count(*) from t;")),
        QStringLiteral("1"));
}

// SQLCipher 4 writes its files with a 4096-byte page and 256,000 key
// derivation rounds (and SHA-512 where SQLCipher 3 uses SHA-1): the loaded
// SQLCipher 3 cannot open such a file even with the right key. Made here by
// the sqlcipher shell with the settings it has of those.
TEST_F(DbNodeTest, AFileEncryptedWithSqlcipher4SettingsStaysClosed) {
    const QString file = Path("four.db");
    // The cipher settings come before the first statement that writes, because they must be in
    // force when the file is created.
    QProcess shell;
    shell.start(
        QStringLiteral("sqlcipher"),
        {file, QStringLiteral("PRAGMA key = 'right'; PRAGMA cipher_page_size = 4096; "
                              "PRAGMA kdf_iter = 256000; CREATE TABLE t(a); INSERT INTO t VALUES (1);")});
    ASSERT_TRUE(shell.waitForFinished(60000));
    // If the shell failed, there would be no such file, and the node would stay closed for another
    // reason.
    ASSERT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
    Register(file, QStringLiteral("Four"));
    TDBNode* node = Load();
    // The passphrase is correct on purpose, so the failure can only come from the other settings.
    fDialogs.InputText = QStringLiteral("right");
    node->ExecuteVerb(Verb(Verbs::OpenEncryptedDatabase));
    EXPECT_FALSE(node->Connected());
    // Only the number of messages is fixed here, not the text.
    EXPECT_EQ(fSink.Said.size(), 1) << fSink.Said.join('\n').toStdString();
    EXPECT_EQ(node->GetImageIndex(0), eiDatabaseClosed);
}

TEST_F(DbNodeTest, WrongKeyClosesTheDatabaseWithoutBroadcast) {
    const QString file = Path("secret.db");
    {
        // This connection has its own scope, so it is closed and gone before the node opens the
        // file.
        TBkSqlite3DB db;
        db.SetDatabase(file);
        db.SetPassword(QStringLiteral("right"));
        db.Open();
        db.SQLite3_ExecSQL(QStringLiteral("create table t(a)"));
        db.Close();
    }
    Register(file, QStringLiteral("Secret"));
    TDBNode* node = Load();
    QStringList broadcasts;
    TListener listener(QStringLiteral("l"), &broadcasts);
    fDialogs.InputText = QStringLiteral("wrong");
    node->ExecuteVerb(Verb(Verbs::OpenEncryptedDatabase));
    EXPECT_FALSE(node->Connected());
    EXPECT_TRUE(broadcasts.isEmpty());
    // The access to Said[0] below needs at least one entry, and a second one would mean that the
    // failure was reported twice.
    ASSERT_EQ(fSink.Said.size(), 1);
    EXPECT_EQ(fSink.Said[0], QStringLiteral("Error: ERROR:file is encrypted or is not a database!"));
    EXPECT_EQ(node->Node()->ChildCount(), 0);
    EXPECT_EQ(node->GetImageIndex(0), eiDatabaseClosed);

    fSink.Said.clear();
    // A second attempt on the same node must use the new answer; the wrong key may not stick to
    // the database object.
    fDialogs.InputText = QStringLiteral("right");
    node->ExecuteVerb(Verb(Verbs::OpenEncryptedDatabase));
    EXPECT_TRUE(node->Connected()) << fSink.Said.join('\n').toStdString();
    EXPECT_EQ(broadcasts, QStringList{QStringLiteral("l open")});
    // Clearing a key makes sense only for a database that was opened with one, so the verb is
    // enabled here, while it is disabled for the open plain file in the test of the verb states.
    EXPECT_TRUE(node->ValidateVerb(Verb(Verbs::ClearEncryptionKey)));
    // One question for each attempt: after a wrong key the user is not asked again automatically.
    EXPECT_EQ(fDialogs.Calls, (QStringList{QStringLiteral("input Input Database Key 1"),
                                           QStringLiteral("input Input Database Key 1")}));
}

// The verbs of a database node, with "+" for enabled and "-" for disabled.
QStringList VerbStates(TNodeObject* node) {
    QStringList list;
    // A lone "-" is a separator of the menu and is passed through without a sign. With text after
    // it, the same character marks a disabled verb, so "-Im&port Database" is disabled.
    for (const QString& verb : node->GetVerbs())
        list << (verb == QStringLiteral("-") ? verb : (node->ValidateVerb(verb) ? "+" : "-") + verb);
    return list;
}

TEST_F(DbNodeTest, VerbsAndTheirStatesByKindAndConnection) {
    const QString file = MakeDatabase("verbs.db");
    Register(file, QStringLiteral("F"));
    Register(QStringLiteral(":memory:"), QStringLiteral("M"));
    fRoot->LoadDatabases();
    auto* fileNode = dynamic_cast<TDBNode*>(fRoot->Node()->Child(0)->Data());
    auto* memNode = dynamic_cast<TDBNode*>(fRoot->Node()->Child(1)->Data());
    // The menu depends on the kind of database as well as on the connection. A memory database
    // does not list the entries for keys, encrypted opening and compacting at all, where a closed
    // file shows its unusable entries as disabled.
    struct Case {
        const char* name;
        TDBNode* node;
        bool open;
        QStringList expected;
    } cases[] = {
        {"file closed",
         fileNode,
         false,
         {"-Re&fresh Database",
          "-",
          "+&UnRegister Database",
          "+&Drop Database",
          "+&Open Database",
          "+Open &Encrypted Database",
          "-Set Encryption Ke&y",
          "-Clear Encryption &Key",
          "-&Close Database",
          "+Database &Information",
          "-",
          "-Co&mpact Database",
          "-I&ntegrity Check",
          "-&Analyze Database",
          "-Database &Statistics",
          "-&Reindex Database",
          "-Check&point Database",
          "-",
          "-Im&port Database",
          "-&Backup Database",
          "-&Restore Database"}},
        {"file open",
         fileNode,
         true,
         {"+Re&fresh Database",
          "-",
          "+&UnRegister Database",
          "+&Drop Database",
          "-&Open Database",
          "-Open &Encrypted Database",
          "+Set Encryption Ke&y",
          "-Clear Encryption &Key",
          "+&Close Database",
          "+Database &Information",
          "-",
          "+Co&mpact Database",
          "+I&ntegrity Check",
          "+&Analyze Database",
          "+Database &Statistics",
          "+&Reindex Database",
          "-Check&point Database",
          "-",
          "+Im&port Database",
          "+&Backup Database",
          "+&Restore Database"}},
        {"memory open",
         memNode,
         true,
         {"+Re&fresh Database", "-", "+&UnRegister Database", "+&Drop Database", "-&Open Database",
          "+&Close Database", "+Database &Information", "-", "+I&ntegrity Check", "+&Analyze Database",
          "+Database &Statistics", "+&Reindex Database", "-Check&point Database", "-", "+Im&port Database",
          "+&Backup Database", "+&Restore Database"}},
    };
    for (Case& c : cases) {
        // Nodes are only ever opened here, not closed, so a case for a closed database has to
        // stand before the one that opens the same node.
        if (c.open && !c.node->Connected()) c.node->OpenDb();
        ASSERT_EQ(c.node->Connected(), c.open) << c.name;
        EXPECT_EQ(VerbStates(c.node), c.expected) << c.name << "\n"
                                                  << VerbStates(c.node).join(' ').toStdString();
    }
    // In the table above the checkpoint verb is disabled even for open databases. Switching to
    // write-ahead logging is what enables it.
    fileNode->GetNodeDatabase()->SetJournalMode(QStringLiteral("WAL"));
    // Puts a change into the log, so that the checkpoint has something to work on.
    fileNode->GetNodeDatabase()->SQLite3_ExecSQL(QStringLiteral("insert into t values(1)"));
    EXPECT_TRUE(fileNode->ValidateVerb(Verb(Verbs::CheckpointDatabase)));
    // Stands for the user's choice in the checkpoint dialog.
    fDialogs.CheckpointItem = 1;
    fileNode->ExecuteVerb(Verb(Verbs::CheckpointDatabase));
    ASSERT_FALSE(fSink.Said.isEmpty());
    // Only the start of the message is compared, because the frame count depends on how many pages
    // were written.
    EXPECT_TRUE(fSink.Said.last().startsWith(QStringLiteral("Information: The wal log frame count is ")))
        << fSink.Said.last().toStdString();

    // The root's verbs.
    EXPECT_EQ(VerbStates(fRoot),
              (QStringList{QStringLiteral("+&Register Database"), QStringLiteral("+&Create Database"),
                           QStringLiteral("+Create &Memory Database")}));
}

TEST_F(DbNodeTest, DatabaseVerbsReportTheirOutcome) {
    const QString file = MakeDatabase("tools.db");
    Register(file, QStringLiteral("T"));
    TDBNode* node = Load();
    node->OpenDb();
    fSink.Said.clear();
    struct Case {
        const char* verb;
        QString said;
    } cases[] = {
        {Verbs::IntegrityCheck, QStringLiteral("Information: Intergrity Check Ok!")},
        {Verbs::AnalyzeDatabase, QStringLiteral("Information: Analyze Database Ok!")},
        {Verbs::ReindexDatabase, QStringLiteral("Information: Reindex Database Ok!")},
        // Not in WAL mode: the engine answers -1.
        {Verbs::CheckpointDatabase,
         QStringLiteral(
             "Error: Checkpoint Operation failed , maybe the database is not in wal journal mode")},
    };
    for (const Case& c : cases) {
        // Each verb must give exactly one message, so those of the verb before are removed first.
        fSink.Said.clear();
        node->ExecuteVerb(Verb(c.verb));
        EXPECT_EQ(fSink.Said, QStringList{c.said}) << c.verb;
    }
    fSink.Said.clear();
    node->ExecuteVerb(Verb(Verbs::CompactDatabase));
    ASSERT_EQ(fSink.Said.size(), 1);
    // Measured after the verb ran. The file is so small that compacting does not change its size
    // in kbytes, and arg() fills both places marked %1 with the same number.
    const qint64 kbytes = QFileInfo(file).size() / 1024;
    EXPECT_EQ(fSink.Said[0],
              QStringLiteral("Information: Database T is compacted from %1 kbytes to %1 kbytes").arg(kbytes));
    fDialogs.Calls.clear();
    // The wizards are only recorded by the scripted dialogs. What is checked is that each verb
    // leads to its own wizard, in this order.
    for (const char* verb : {Verbs::BackupDatabase, Verbs::RestoreDatabase, Verbs::ImportDatabase})
        node->ExecuteVerb(Verb(verb));
    EXPECT_EQ(fDialogs.Calls, (QStringList{QStringLiteral("backup wizard"), QStringLiteral("restore wizard"),
                                           QStringLiteral("import wizard")}));
}

TEST_F(DbNodeTest, StatisticsOfAnEngineWithoutDbstatSaySoInOneMessage) {
    const QString file = MakeDatabase("stat.db");
    Register(file, QStringLiteral("T"));
    TDBNode* node = Load();
    node->OpenDb();
    ASSERT_TRUE(node->Connected());
    // The loaded engine has no dbstat module.
    try {
        // Asks the engine directly first, because whether dbstat exists depends on how the loaded
        // library was built. If the query works, the test is skipped, as its message cannot occur.
        node->GetNodeDatabase()->SQLite3_ExecSQL(QStringLiteral("Select * From DbStat"));
        GTEST_SKIP() << "this engine has dbstat";
    } catch (const ESQLiteError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("no such table: DbStat"));
    }
    fSink.Said.clear();
    fDialogs.Calls.clear();
    node->ExecuteVerb(Verb(Verbs::DatabaseStatistics));
    // The statistics window must not be opened at all; the missing module is noticed before that.
    EXPECT_TRUE(fDialogs.Calls.isEmpty()) << fDialogs.Calls.join(u'|').toStdString();
    EXPECT_EQ(fSink.Said,
              QStringList(QStringLiteral("Information: Database statistics need the dbstat module, "
                                         "which the loaded SQLite %1 does not have.")
                              .arg(node->GetNodeDatabase()->Version())));
}

TEST_F(DbNodeTest, UnavailableWindowsSaySoThroughTheVerbs) {
    // With no dialogs installed, a verb that needs one must answer with a message and not use a
    // null pointer. The pointer is global, so it is set back at the end of the test.
    SetNodeDialogs(nullptr);
    const QString file = MakeDatabase("plain.db");
    Register(file, QStringLiteral("P"));
    TDBNode* node = Load();
    node->OpenDb();
    fSink.Said.clear();
    node->ExecuteVerb(Verb(Verbs::BackupDatabase));
    EXPECT_EQ(fSink.Said,
              QStringList{QStringLiteral("Information: The backup wizard is not available yet.")});
    SetNodeDialogs(&fDialogs);
}

TEST_F(DbNodeTest, CloseRemovesTheFoldersAndBroadcastsToEveryListenerInOrder) {
    const QString file = MakeDatabase("close.db");
    Register(file, QStringLiteral("C"));
    TDBNode* node = Load();
    QStringList broadcasts;
    // Both listeners write into one list with their name in front, which makes the order among
    // them visible.
    TListener first(QStringLiteral("first"), &broadcasts);
    TListener second(QStringLiteral("second"), &broadcasts);
    node->OpenDb();
    // Reading the temporary master table's columns makes the engine list temp.
    EXPECT_EQ(ChildCaptions(node),
              (QStringList{QStringLiteral("Attached Databases(1)"), QStringLiteral("Tables(3)"),
                           QStringLiteral("Views(0)"), QStringLiteral("Triggers(0)"),
                           QStringLiteral("Indices(0)"), QStringLiteral("Collations(3)")}));
    // Closing frees the folder nodes but keeps the database node itself, which is still used
    // below.
    node->CloseDb();
    EXPECT_FALSE(node->Connected());
    EXPECT_EQ(node->Node()->ChildCount(), 0);
    // The node keeps a pointer to each folder. All of them must be null after closing, or a later
    // refresh would reach freed nodes.
    EXPECT_EQ(node->TablesNode(), nullptr);
    EXPECT_EQ(node->ViewsNode(), nullptr);
    EXPECT_EQ(node->TriggersNode(), nullptr);
    EXPECT_EQ(node->IndexesNode(), nullptr);
    EXPECT_EQ(node->CollationsNdoe(), nullptr);
    EXPECT_EQ(node->AttachedNode(), nullptr);
    // Listeners are called in the order in which they were created, and all of them hear of one
    // event before the next one begins.
    EXPECT_EQ(broadcasts, (QStringList{QStringLiteral("first open"), QStringLiteral("second open"),
                                       QStringLiteral("first close"), QStringLiteral("second close")}));
    // The broadcast carries the database object, so a listener that serves several databases can
    // tell which one was closed.
    EXPECT_EQ(first.LastDatabase, node->GetNodeDatabase());
}

TEST_F(DbNodeTest, HiddenFoldersAreNotBuilt) {
    const QString file = MakeDatabase("hidden.db");
    Register(file, QStringLiteral("H"));
    TDBNode* node = Load();
    // Set before the open, because the folders are built during it.
    node->SetHideStates({nsAttached, nsCollation, nsView});
    node->OpenDb();
    EXPECT_EQ(ChildCaptions(node), (QStringList{QStringLiteral("Tables(3)"), QStringLiteral("Triggers(0)"),
                                                QStringLiteral("Indices(0)")}));
    // Refreshing a hidden folder only sorts.
    node->RefreshNodes(rmView);
    // The refresh must not create the folder that was hidden, so the pointer stays null.
    EXPECT_EQ(node->ViewsNode(), nullptr);
}

TEST_F(DbNodeTest, RegisterRefusesAFileThatIsRegisteredAlready) {
    const QString file = MakeDatabase("reg.db");
    Register(file, QStringLiteral("First"));
    fRoot->LoadDatabases();
    // The alias is different but the file is the same: the file alone is enough for the refusal.
    fDialogs.DatabaseDialog = [&](TSqliteDBDialogType, TBkSqlite3DB*, TEdtDbValues& v) {
        v.DatabaseName = file;
        v.DBAlias = QStringLiteral("Other alias");
        return true;
    };
    fRoot->ExecuteVerb(Verb(Verbs::RegisterDatabase));
    EXPECT_EQ(fSink.Said,
              QStringList{QStringLiteral("Error: ERROR:%1 has already been registered!").arg(file)});
    // The refused entry leaves no second node in the tree.
    EXPECT_EQ(fRoot->Node()->ChildCount(), 1);

    fSink.Said.clear();
    const QString other = MakeDatabase("other.db");
    fDialogs.DatabaseDialog = [&](TSqliteDBDialogType type, TBkSqlite3DB* db, TEdtDbValues& v) {
        EXPECT_EQ(type, sdtRegister);
        // There is no database object yet when a file is being registered, so the dialog gets
        // null. Editing passes the node's own database.
        EXPECT_EQ(db, nullptr);
        v.DatabaseName = other;
        v.DBAlias = QStringLiteral("Other");
        // Differs from the default, so the check on the stored entry shows that the dialog's
        // values were really taken over.
        v.ForeignKey = false;
        return true;
    };
    // Called directly with neither file nor alias; both come from the dialog.
    fRoot->RegisterDb(QString(), QString());
    ASSERT_EQ(fRoot->Node()->ChildCount(), 2);
    auto* node = dynamic_cast<TDBNode*>(fRoot->Node()->Child(1)->Data());
    EXPECT_EQ(node->DBAlias(), QStringLiteral("Other"));
    // Registering does not open the database, unlike creating one.
    EXPECT_FALSE(node->Connected());
    ASSERT_EQ(fConfig.Config().Databases()->Count(), 2);
    EXPECT_FALSE(fConfig.Config().Databases()->Items(1)->ForeignKey());
    EXPECT_EQ(GetDbAlias(node->GetNodeDatabase()), QStringLiteral("Other"));
    // Saved: a fresh configuration reads the entry back.
    TConfiguration reread;
    // Reads from the file and not from memory, which shows that registering saves the
    // configuration at once.
    reread.LoadFromFile(TConfiguration::GetConfigFile());
    EXPECT_EQ(reread.Databases()->Count(), 2);
}

TEST_F(DbNodeTest, CreateMemoryDatabaseOpensIt) {
    fDialogs.DatabaseDialog = [&](TSqliteDBDialogType type, TBkSqlite3DB*, TEdtDbValues& v) {
        EXPECT_EQ(type, sdtCreateMem);
        // The file name is filled in before the dialog appears, so the user has only an alias to
        // choose.
        EXPECT_EQ(v.DatabaseName, QStringLiteral(":memory:"));
        v.DBAlias = QStringLiteral("Scratch");
        return true;
    };
    fRoot->ExecuteVerb(Verb(Verbs::CreateMemoryDatabase));
    ASSERT_EQ(fRoot->Node()->ChildCount(), 1);
    auto* node = dynamic_cast<TDBNode*>(fRoot->Node()->Child(0)->Data());
    EXPECT_TRUE(node->Connected()) << fSink.Said.join('\n').toStdString();
    EXPECT_EQ(node->GetImageIndex(0), eiMemoryDb);
    // The node points at the entry in the configuration itself, not at a copy of it.
    EXPECT_EQ(node->DBItem(), fConfig.Config().Databases()->Items(0));
}

TEST_F(DbNodeTest, EditStoresTheDialogsValuesAndBroadcasts) {
    const QString file = MakeDatabase("edit.db");
    // A first entry that must not change. The edited one is second, so code that always wrote to
    // the first entry would be noticed.
    Register(Path("old.db"), QStringLiteral("Old"));
    Register(file, QStringLiteral("Edit"));
    fRoot->LoadDatabases();
    auto* node = dynamic_cast<TDBNode*>(fRoot->Node()->Child(1)->Data());
    node->OpenDb();
    QStringList broadcasts;
    TListener listener(QStringLiteral("l"), &broadcasts);
    fDialogs.DatabaseDialog = [&](TSqliteDBDialogType type, TBkSqlite3DB* db, TEdtDbValues& v) {
        EXPECT_EQ(type, sdtEdit);
        // The dialog gets the open database of the node, so it can show live values.
        EXPECT_EQ(db, node->GetNodeDatabase());
        EXPECT_EQ(v.DBAlias, QStringLiteral("Edit"));
        v.DBAlias = QStringLiteral("Renamed");
        v.JournalMode = QStringLiteral("WAL");
        // The answer turns automatic vacuum off but leaves incremental vacuum on. The second
        // depends on the first, so it is stored as off below.
        v.AutoVacuum = false;
        v.IncreVacuum = true;
        return true;
    };
    node->ExecuteVerb(Verb(Verbs::DatabaseInformation));
    // The caption follows the alias right away, without loading the tree again.
    EXPECT_EQ(node->GetCaption(0), QStringLiteral("Renamed"));
    TDBItem* item = fConfig.Config().Databases()->Items(1);
    EXPECT_EQ(item->DbAlias(), QStringLiteral("Renamed"));
    EXPECT_EQ(item->JournalMode(), QStringLiteral("WAL"));
    EXPECT_FALSE(item->IncreVacuum());
    EXPECT_EQ(fConfig.Config().Databases()->Items(0)->DbAlias(), QStringLiteral("Old"));
    EXPECT_EQ(broadcasts, QStringList{QStringLiteral("l edit")});
}

TEST_F(DbNodeTest, UnregisterAndDropRemoveNodeEntryAndRegistration) {
    const QString keep = MakeDatabase("keep.db");
    const QString drop = MakeDatabase("drop.db");
    Register(keep, QStringLiteral("Keep"));
    Register(drop, QStringLiteral("Drop"));
    Register(QStringLiteral(":memory:"), QStringLiteral("Mem"));
    fRoot->LoadDatabases();
    auto* keepNode = dynamic_cast<TDBNode*>(fRoot->Node()->Child(0)->Data());
    auto* dropNode = dynamic_cast<TDBNode*>(fRoot->Node()->Child(1)->Data());
    auto* memNode = dynamic_cast<TDBNode*>(fRoot->Node()->Child(2)->Data());
    dropNode->OpenDb();
    QStringList broadcasts;
    TListener listener(QStringLiteral("l"), &broadcasts);

    // "No" leaves everything.
    dropNode->ExecuteVerb(Verb(Verbs::DropDatabase));
    // No answer was scripted, and the sink takes that as a "No": the node stays, although the
    // question was asked.
    EXPECT_EQ(fRoot->Node()->ChildCount(), 3);
    EXPECT_EQ(fSink.Said.last(), QStringLiteral("Warning: Drop Database Drop?"));

    // Holds the answer for a single question. It is set again before each removal below.
    fSink.Answers = {true};
    // Taken before the deletion, because dropNode is gone afterwards and must not be used any
    // more.
    TBkSqlite3DB* dropDb = dropNode->GetNodeDatabase();
    dropNode->Delete();
    EXPECT_FALSE(QFile::exists(drop));
    // The database was open, so it is closed before its file is deleted, and the listeners are
    // told.
    EXPECT_EQ(broadcasts, QStringList{QStringLiteral("l close")});
    EXPECT_EQ(ChildCaptions(fRoot), (QStringList{QStringLiteral("Keep"), QStringLiteral("Mem")}));
    // An empty alias means that the registry no longer knows the database.
    EXPECT_EQ(GetDbAlias(dropDb), QString());
    ASSERT_EQ(fConfig.Config().Databases()->Count(), 2);
    // The entry removed is the one that belongs to the node: "Mem" has moved up from index 2 to
    // index 1.
    EXPECT_EQ(fConfig.Config().Databases()->Items(1)->DbAlias(), QStringLiteral("Mem"));

    fSink.Answers = {true};
    // A memory database has no file to delete, but the node and its entry must go in the same way.
    memNode->DropDb();
    EXPECT_EQ(ChildCaptions(fRoot), QStringList{QStringLiteral("Keep")});

    fSink.Answers = {true};
    keepNode->UnRegister();
    // Unregistering forgets the database and keeps the file; only dropping deletes it.
    EXPECT_TRUE(QFile::exists(keep));
    EXPECT_EQ(fRoot->Node()->ChildCount(), 0);
    EXPECT_EQ(fConfig.Config().Databases()->Count(), 0);
    // Three nodes left the tree in three ways, and each must have taken its registration with it.
    EXPECT_EQ(DbNodeRegistry().Count(), 0);
}

TEST_F(DbNodeTest, ADropThatCannotDeleteTheFileSaysSo) {
    // A folder in place of the file: it cannot be removed as a file.
    const QString path = Path("folder.db");
    // A folder inside keeps the path from being removed even by a call that can delete an empty
    // folder.
    QDir().mkpath(path + QStringLiteral("/inside"));
    Register(path, QStringLiteral("Folder"));
    TDBNode* node = Load();
    fSink.Answers = {true};
    node->DropDb();
    EXPECT_TRUE(QFileInfo::exists(path));
    // The first message is the question whether to drop, the second the error about the file.
    ASSERT_EQ(fSink.Said.size(), 2);
    EXPECT_TRUE(fSink.Said[1].startsWith(QStringLiteral("Error: "))) << fSink.Said[1].toStdString();
    // The node is removed in spite of the error, so the user has only the message to learn that
    // something is still on disk.
    EXPECT_EQ(fRoot->Node()->ChildCount(), 0);
}

TEST_F(DbNodeTest, ABorrowedConnectionStaysOpenAfterTheToolTreeIsFreed) {
    // Declared outside the block, so it outlives the tree that borrows it.
    TBkSqlite3DB shared;
    shared.SetDatabase(MakeDatabase("shared.db"));
    shared.Open();
    {
        TNodeTree toolTree;
        auto node = std::make_unique<TDummyDbNode>();
        node->SetNodeDatabase(&shared);
        // Tells the node that the connection is not its own. Without this, freeing the tree would
        // close a database that others are still using.
        node->SetCloseDbOnFree(false);
        TDummyDbNode* raw = node.get();
        AddNodeToTree(&toolTree, std::move(node), nullptr);
        raw->RefreshChildren();
        // The second refresh must replace the folders and not add four more; the list below would
        // show them twice.
        raw->RefreshChildren();
        EXPECT_EQ(ChildCaptions(raw),
                  (QStringList{QStringLiteral("Tables(0)"), QStringLiteral("Views(0)"),
                               QStringLiteral("Triggers(0)"), QStringLiteral("Indices(0)")}));
    }
    EXPECT_TRUE(shared.Connected());
}

TEST_F(DbNodeTest, DoubleClickOpensAndExpands) {
    const QString file = MakeDatabase("click.db");
    Register(file, QStringLiteral("Click"));
    TDBNode* node = Load();
    node->Edit();
    EXPECT_TRUE(node->Connected());
    EXPECT_TRUE(node->Node()->Expanded());
    // On an open database a further double click changes only the expansion, here back to
    // collapsed.
    node->Edit();
    EXPECT_FALSE(node->Node()->Expanded());
}

} // namespace

// The dialog starts from the defaults of a new registration.
TEST(DbSettingsTable, DialogValuesStartFromTheStoredDefaults) {
    // The dialog values and the stored entry each define their own defaults. A default changed in
    // one of them has to be changed in the other too, or a new registration would start with
    // values that differ from those of an entry without settings.
    const TEdtDbValues v;
    const TDBItem item;
    EXPECT_EQ(v.CountChanges, item.CountChanges());
    EXPECT_EQ(v.EmptyResultCallbacks, item.EmptyResultCallbacks());
    EXPECT_EQ(v.FullColNames, item.FullColumnNames());
    EXPECT_EQ(v.LegacyFileFormat, item.LegacyFileFormat());
    EXPECT_EQ(v.AutoIndex, item.AutoIndex());
    EXPECT_EQ(v.ForeignKey, item.ForeignKey());
    EXPECT_EQ(v.SecureDelete, item.SecureDelete());
    EXPECT_EQ(v.RecursiveTriggers, item.RecursiveTriggers());
    EXPECT_EQ(v.CaseSensitiveLike, item.CaseSensitiveLike());
    EXPECT_EQ(v.TempStore, item.TempStore());
    EXPECT_EQ(v.TempStoreDir, item.TempDir());
    EXPECT_EQ(v.Encoding, item.Encoding());
    EXPECT_EQ(v.LockingMode, item.LockingMode());
    EXPECT_EQ(v.AutoVacuum, item.AutoVacuum());
    EXPECT_EQ(v.IncreVacuum, item.IncreVacuum());
    EXPECT_EQ(v.MaxPageCount, item.MaxPageCount());
    EXPECT_EQ(v.AutoCheckPointFrames, item.AutoCheckpointFrames());
    EXPECT_EQ(v.JournalMode, item.JournalMode());
}

// Every PRAGMA of the table is one the engine knows: the shell answers it (an
// unknown PRAGMA answers nothing), or, for those that only write, shows its
// effect.
TEST(DbSettingsTable, EveryPragmaIsKnownToTheShell) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("settings.db"));
    ASSERT_TRUE(RunShellOk(file, QStringLiteral("create table t(a);")));
    EXPECT_EQ(RunShell(file, QStringLiteral("PRAGMA no_such_setting;")), QString());
    for (const TDbSetting& row : DbSettings) {
        // The name is given with its length because it need not end with a null character.
        const QString pragma =
            QString::fromLatin1(row.Pragma.data(), static_cast<qsizetype>(row.Pragma.size()));
        SCOPED_TRACE(pragma.toStdString());
        if (pragma == QLatin1String("case_sensitive_like"))
            EXPECT_EQ(RunShell(file, QStringLiteral("PRAGMA case_sensitive_like = 1; SELECT 'a' LIKE 'A';")),
                      QStringLiteral("0"));
        else if (pragma == QLatin1String("temp_store_directory"))
            EXPECT_EQ(RunShell(file, QStringLiteral("PRAGMA temp_store_directory = '%1'; PRAGMA %2;")
                                         .arg(dir.path(), pragma)),
                      dir.path());
        else
            EXPECT_NE(RunShell(file, QStringLiteral("PRAGMA %1;").arg(pragma)), QString());
    }
}
