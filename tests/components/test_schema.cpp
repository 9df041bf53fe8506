// Schema queries and PRAGMA properties, checked against the shell on the
// same files.
#include "components/bksqlite3db.h"
#include "components/sqlitemonitor.h"
#include "support/testsupport.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Compares what TBkSqlite3DB reports about a database with what a sqlite3 shell reads from the
// same file. Lines turns shell output into a list that can be compared with the ones the component
// fills; it treats empty text separately, because splitting it would give one empty entry instead
// of none. Settings stored in the file are written on one side and read on the other. Settings
// that belong to a connection are invisible to the shell, so those are written and read back
// through the component and through direct queries. The fixture supplies the folder in which the
// tests make their files.
QStringList Lines(const QString& text) {
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

// The sqlite3 shell answers the queries over the PRAGMA table functions, which
// the engine's own shell is too old for; both read the same plain file.
QString Oracle(const QString& path, const QString& script) {
    return testsupport::RunShell(path, script, nullptr, QStringLiteral("sqlite3"));
}

class SchemaTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works with a folder
    // that could not be made.
    void SetUp() override { ASSERT_TRUE(fDir.isValid()); }
    // GoogleTest builds a new fixture object for each test, so the folder starts empty. It is
    // removed with the fixture, after the connections local to the test body are gone.
    QTemporaryDir fDir;
};

TEST_F(SchemaTest, ChinookListsWhatTheShellLists) {
    CHINOOK_OR_SKIP(fDir.path(), path);
    TBkSqlite3DB db;
    db.SetDatabase(path);
    // The leftover entry proves that the call replaces the contents of the list and does not
    // append to them.
    QStringList list{QStringLiteral("stale entry")};
    db.GetTableNames(list); // connects by itself
    EXPECT_TRUE(db.Connected());
    // In LIKE an underscore matches any character, so it is escaped to exclude just the names that
    // begin with sqlite_.
    EXPECT_EQ(list, Lines(testsupport::RunShell(
                        path, "select name from sqlite_master where type = 'table' and name "
                              "not like 'sqlite\\_%' escape '\\' order by name;")));
    EXPECT_EQ(list.size(), 11);

    // Indexes that SQLite makes by itself for a key or unique constraint have a null sql column in
    // sqlite_master. By default they are left out; the second argument brings them in.
    db.GetIndexNames(list);
    EXPECT_EQ(list,
              Lines(testsupport::RunShell(path, "select name from sqlite_master where type = 'index' and sql "
                                                "is not null order by name;")));
    db.GetIndexNames(list, true);
    EXPECT_EQ(list, Lines(testsupport::RunShell(
                        path, "select name from sqlite_master where type = 'index' order by "
                              "name;")));
    EXPECT_TRUE(list.contains(QStringLiteral("sqlite_autoindex_PlaylistTrack_1")));

    for (const QString& table :
         {QStringLiteral("Track"), QStringLiteral("Invoice"), QStringLiteral("PlaylistTrack")}) {
        QStringList expected;
        for (const QString& row : Lines(Oracle(
                 path,
                 QStringLiteral("select name || '=' || type from pragma_table_info('%1');").arg(table))))
            expected << row;
        // An empty schema name and "main" must give the same fields here.
        db.GetFieldNames(QString(), table, list);
        EXPECT_EQ(list, expected) << qPrintable(table);
        db.GetFieldNames(QStringLiteral("main"), table, list);
        EXPECT_EQ(list, expected) << qPrintable(table);

        // Key columns come in the order of the table's columns (cid), not in their order within
        // the key (pk). The two can differ when a key lists its columns in another order.
        db.GetPrimaryKeys(QString(), table, list);
        EXPECT_EQ(list,
                  Lines(Oracle(
                      path, QStringLiteral("select name from pragma_table_info('%1') where pk > 0 order by "
                                           "cid;")
                                .arg(table))))
            << qPrintable(table);

        db.GetForeignKeys(QString(), table, list);
        EXPECT_EQ(
            list,
            Lines(Oracle(path,
                         QStringLiteral("select \"from\" from pragma_foreign_key_list('%1');").arg(table))))
            << qPrintable(table);

        // This overload fills a vector that owns its key objects. They are joined with a bar
        // because the shell puts the same sign between the columns of a row, which makes the two
        // sides comparable as text.
        std::vector<std::unique_ptr<TForeignKey>> keys;
        db.GetForeignKeys(QString(), table, keys);
        QStringList described;
        for (const auto& key : keys)
            described << key->Column() + u'|' + key->ForeignTable() + u'|' + key->Keys();
        EXPECT_EQ(described, Lines(Oracle(path, QStringLiteral("select \"from\", \"table\", \"to\" from "
                                                               "pragma_foreign_key_list('%1');")
                                                    .arg(table))))
            << qPrintable(table);

        // Index lists come in the reverse of the engine's order.
        QStringList indexes;
        for (const QString& row : Lines(
                 Oracle(path, QStringLiteral("select name || '=' || \"unique\" from pragma_index_list('%1');")
                                  .arg(table))))
            indexes.prepend(row);
        db.GetTableIndexNames(table, QString(), list);
        EXPECT_EQ(list, indexes) << qPrintable(table);
    }
    // The names are written out here as well, so that the check does not rest on the shell's
    // answer alone. The key has two columns.
    db.GetPrimaryKeys(QString(), QStringLiteral("PlaylistTrack"), list);
    EXPECT_EQ(list, QStringList({QStringLiteral("PlaylistId"), QStringLiteral("TrackId")}));

    // The fields of an index come back in reverse: the index is on PlaylistId, TrackId, and the
    // list starts with TrackId.
    db.GetIndexFieldNames(QStringLiteral("sqlite_autoindex_PlaylistTrack_1"), list);
    EXPECT_EQ(list, QStringList({QStringLiteral("TrackId"), QStringLiteral("PlaylistId")}));
    EXPECT_EQ(db.GetUserVersion(), 0);
}

TEST_F(SchemaTest, SystemTablesTempSchemasAndOddNames) {
    const QString path = fDir.path() + QStringLiteral("/odd.db");
    // The first column of Order Details is named key"1, with the quote doubled inside its quoted
    // form. The analyze at the end creates sqlite_stat1, which gives the listing a system table to
    // hide or show.
    testsupport::RunShell(
        path, "create table a(x); create table b(y); insert into a values (1); create index ix on a(x);"
              "create table \"Order Details\"(\"key\"\"1\", [second key], c, primary key(\"key\"\"1\", "
              "[second key]));"
              "create table z(q, r, s); create index ixyz on z(s, q, r); analyze;");
    TBkSqlite3DB db;
    db.SetDatabase(path);
    db.SetConnected(true);
    QStringList list;
    db.GetTableNames(list);
    EXPECT_EQ(list, QStringList({"Order Details", "a", "b", "z"}));
    // With system tables included, sqlite_stat1 is sorted in among the others, while the two
    // master tables are added at the end, outside the sorting.
    db.GetTableNames(list, true);
    EXPECT_EQ(list, QStringList({"Order Details", "a", "b", "sqlite_stat1", "z", "sqlite_master",
                                 "sqlite_temp_master"}));

    // Temporary tables exist only for this connection and the shell cannot see them, so the
    // expected names are written out. The schema name is accepted in either case, and the temp
    // schema adds sqlite_temp_master alone.
    db.SQLite3_ExecSQL(QStringLiteral("create temp table tt(a); create temp table \"t t2\"(b)"));
    db.GetTableNames(list, false, QStringLiteral("TEMP"));
    EXPECT_EQ(list, QStringList({"t t2", "tt"}));
    db.GetTableNames(list, true, QStringLiteral("temp"));
    EXPECT_EQ(list, QStringList({"t t2", "tt", "sqlite_temp_master"}));

    // These columns were declared without a type, so the part after the equals sign is empty. The
    // sign itself stays.
    db.GetFieldNames(QString(), QStringLiteral("Order Details"), list);
    EXPECT_EQ(list, QStringList({"key\"1=", "second key=", "c="}));
    db.GetPrimaryKeys(QString(), QStringLiteral("Order Details"), list);
    EXPECT_EQ(list, QStringList({"key\"1", "second key"}));
    // The index was made on s, q, r, which again comes back reversed.
    db.GetIndexFieldNames(QStringLiteral("ixyz"), list);
    EXPECT_EQ(list, QStringList({"r", "q", "s"}));

    // An attached database under an awkward alias.
    const QString other = fDir.path() + QStringLiteral("/other.db");
    testsupport::RunShell(
        other, "create table o1(a); create virtual table v using fts4(body); PRAGMA user_version = 9;");
    // The path is bound as parameter :0 and so needs no quoting inside the SQL. The list holds a
    // pointer to this local field, which must live until the statement has run.
    TField file(QStringLiteral("file"), ftWideString);
    file.SetAsString(other);
    TFieldList fields{&file};
    db.SQLite3_ExecSQL(QStringLiteral("attach database :0 as \"my \"\"db\""), &fields);
    db.GetTableNames(list, false, QStringLiteral("my \"db"));
    // An fts4 table brings helper tables of its own, so the test looks for the two names and does
    // not compare the whole list.
    EXPECT_TRUE(list.contains(QStringLiteral("o1")));
    EXPECT_TRUE(list.contains(QStringLiteral("v")));
    db.GetVirtualTables(list, QStringLiteral("my \"db"));
    EXPECT_EQ(list, QStringList({"v"}));
    // Without a schema name the virtual table in the attached database is not found.
    db.GetVirtualTables(list);
    EXPECT_EQ(list, QStringList());
    EXPECT_EQ(db.GetUserVersion(QStringLiteral("my \"db")), 9);
    // The version is written to the attached file, not to the main one. After the detach the shell
    // reads 12 from that file.
    db.SetUserVersion(12, QStringLiteral("my \"db"));
    db.SQLite3_ExecSQL(QStringLiteral("detach database \"my \"\"db\""));
    EXPECT_EQ(testsupport::RunShell(other, "PRAGMA user_version;"), QStringLiteral("12"));

    // Unknown names: empty lists, no error.
    db.GetFieldNames(QString(), QStringLiteral("no such"), list);
    EXPECT_TRUE(list.isEmpty());
    db.GetTableNames(list, false, QStringLiteral("nodb"));
    EXPECT_TRUE(list.isEmpty());
    // Reading from an unknown schema is quiet, but writing to one raises, so a lost setting does
    // not go unnoticed.
    EXPECT_THROW(db.SetUserVersion(1, QStringLiteral("nodb")), ESQLiteError);

    // A closed connection whose file cannot be opened reports the open error.
    TBkSqlite3DB missing;
    // SQLite's plain open would create the absent file. MustExist turns that into an error, which
    // the two reads below meet when they try to connect.
    missing.SetMustExist(true);
    missing.SetDatabase(fDir.path() + QStringLiteral("/missing.db"));
    EXPECT_THROW(missing.GetUserVersion(), ESQLiteError);
    EXPECT_THROW(missing.GetTableNames(list), ESQLiteError);
}

// ---------------------------------------------------------------------------
// PRAGMA properties
// ---------------------------------------------------------------------------

TEST_F(SchemaTest, FileSettingsAgreeWithTheShell) {
    const QString path = fDir.path() + QStringLiteral("/pragmas.db");
    TBkSqlite3DB db;
    db.SetDatabase(path);
    db.SetConnected(true);
    // A new, empty file: its layout can still be chosen.
    EXPECT_FALSE(db.IsCreated());
    EXPECT_TRUE(db.CanAutoVacuum());
    EXPECT_TRUE(db.CanSetPageSize());
    EXPECT_TRUE(db.CanChgEncoding());
    // Page size and vacuum mode have to be set before the first table is written, since that fixes
    // the layout of the file. WAL comes after them because the page size cannot be changed in that
    // mode.
    db.SetPageSize(8192);
    db.SetAutoVacuum(true);
    db.SetIncreVacuum(true);
    db.SetDefaultCacheSize(1234);
    // A value of 20000 bytes does not fit into one page of 8192, so it spills over and the page
    // counts compared below are not trivial.
    db.SQLite3_ExecSQL(QStringLiteral("create table t(a); insert into t values (randomblob(20000))"));
    db.SetUserVersion(77);
    db.SetJournalMode(QStringLiteral("WAL"));
    EXPECT_TRUE(db.IsCreated());
    EXPECT_FALSE(db.CanAutoVacuum());
    EXPECT_FALSE(db.CanSetPageSize());

    // Each call asks the file through a connection of its own, so it confirms what was stored and
    // not what the component remembers.
    auto shell = [&](const char* pragma) {
        return testsupport::RunShell(path, QStringLiteral("PRAGMA %1;").arg(QLatin1String(pragma)));
    };
    EXPECT_EQ(QString::number(db.PageSize()), shell("page_size"));
    EXPECT_EQ(db.PageSize(), 8192);
    EXPECT_EQ(QString::number(db.PageCount()), shell("page_count"));
    EXPECT_EQ(QString::number(db.FreelistCount()), shell("freelist_count"));
    // SQLite numbers the modes 0 for none, 1 for full and 2 for incremental. AutoVacuum is true
    // for both 1 and 2, IncreVacuum for 2 alone.
    EXPECT_EQ(shell("auto_vacuum"), QStringLiteral("2"));
    EXPECT_TRUE(db.AutoVacuum());
    EXPECT_TRUE(db.IncreVacuum());
    EXPECT_EQ(db.JournalMode(), QStringLiteral("wal"));
    EXPECT_EQ(shell("journal_mode"), QStringLiteral("wal"));
    EXPECT_EQ(QString::number(db.GetUserVersion()), shell("user_version"));
    EXPECT_EQ(QString::number(db.SchemaVersion()), shell("schema_version"));
    EXPECT_EQ(QString::number(db.DefaultCacheSize()), shell("default_cache_size"));
    EXPECT_EQ(db.DefaultCacheSize(), 1234);

    // Written here, read by the shell.
    db.SetIncreVacuum(false); // full, not none
    EXPECT_EQ(shell("auto_vacuum"), QStringLiteral("1"));
    EXPECT_TRUE(db.AutoVacuum());
    EXPECT_FALSE(db.IncreVacuum());
    db.SetSchemaVersion(db.SchemaVersion() + 5);
    EXPECT_EQ(QString::number(db.SchemaVersion()), shell("schema_version"));
    // A blank mode is ignored, so the journal stays in WAL.
    db.SetJournalMode(QStringLiteral("   "));
    EXPECT_EQ(db.JournalMode(), QStringLiteral("wal"));
    // Leaving WAL needs this connection to be alone on the file; another one open at this point
    // would make the change fail.
    db.SetJournalMode(QStringLiteral("delete"));
    EXPECT_EQ(shell("journal_mode"), QStringLiteral("delete"));
    db.SetDefaultCacheSize(-500); // the engine keeps the size without its sign
    EXPECT_EQ(shell("default_cache_size"), QStringLiteral("500"));
    EXPECT_EQ(db.DefaultCacheSize(), 500);

    // Settings of a file written by the shell are read back the same.
    const QString other = fDir.path() + QStringLiteral("/shell.db");
    // The same order applies in the shell: page size and vacuum mode come before the first table.
    // The negative user version checks that the value is read as a signed number.
    testsupport::RunShell(other, "PRAGMA page_size = 2048; PRAGMA auto_vacuum = 1; create table t(a); "
                                 "PRAGMA user_version = -3; PRAGMA journal_mode = wal;");
    TBkSqlite3DB reader;
    reader.SetDatabase(other);
    reader.SetConnected(true);
    EXPECT_EQ(reader.PageSize(), 2048);
    EXPECT_TRUE(reader.AutoVacuum());
    EXPECT_FALSE(reader.IncreVacuum());
    EXPECT_EQ(reader.GetUserVersion(), -3);
    EXPECT_EQ(reader.JournalMode(), QStringLiteral("wal"));
    EXPECT_TRUE(reader.IsCreated());
    EXPECT_FALSE(reader.CanChgEncoding());
}

TEST_F(SchemaTest, ConnectionSettingsReadBackWhatWasWritten) {
    TBkSqlite3DB db;
    db.SetDatabase(fDir.path() + QStringLiteral("/conn.db"));
    db.SetConnected(true);
    const struct {
        const char* name;
        bool (TBkSqlite3DB::*get)();
        void (TBkSqlite3DB::*set)(bool);
    } flags[] = {
        {"count_changes", &TBkSqlite3DB::CountChanges, &TBkSqlite3DB::SetCountChanges},
        {"empty_result_callbacks", &TBkSqlite3DB::EmptyResultCallbacks,
         &TBkSqlite3DB::SetEmptyResultCallbacks},
        {"full_column_names", &TBkSqlite3DB::FullColumnNames, &TBkSqlite3DB::SetFullColumnNames},
        {"legacy_file_format", &TBkSqlite3DB::LegacyFileFormat, &TBkSqlite3DB::SetLegacyFileFormat},
        {"automatic_index", &TBkSqlite3DB::AutoIndex, &TBkSqlite3DB::SetAutoIndex},
        {"foreign_keys", &TBkSqlite3DB::ForeignKey, &TBkSqlite3DB::SetForeignKey},
        {"secure_delete", &TBkSqlite3DB::SecureDelete, &TBkSqlite3DB::SetSecureDelete},
        {"recursive_triggers", &TBkSqlite3DB::RecursiveTriggers, &TBkSqlite3DB::SetRecursiveTriggers},
    };
    for (const auto& f : flags) {
        // Going true, false, true makes a flag change in both directions, so a setter without
        // effect cannot pass because the default happens to match.
        for (bool value : {true, false, true}) {
            (db.*f.set)(value);
            EXPECT_EQ((db.*f.get)(), value) << f.name;
            // The direct query goes around the getter. A getter that merely repeated the last
            // value set would pass the line above but not this one.
            EXPECT_EQ(db.GetIntResult(QStringLiteral("PRAGMA %1").arg(QLatin1String(f.name))), value ? 1 : 0)
                << f.name;
        }
    }
    for (TSqliteSync s : {ssOff, ssNormal, ssFull}) {
        db.SetSyncFlag(s);
        EXPECT_EQ(db.SyncFlag(), s);
    }
    db.SQLite3_ExecSQL(QStringLiteral("PRAGMA synchronous = 2"));
    EXPECT_EQ(db.SyncFlag(), ssFull);
    for (TSqliteTempStore s : {stsFile, stsMemory, stsDefault}) {
        db.SetTempStoreFlag(s);
        EXPECT_EQ(db.TempStoreFlag(), s);
    }
    db.SetLockingMode(slExclusive);
    EXPECT_EQ(db.LockingMode(), slExclusive);
    // Going back to normal matters further down: in exclusive mode this connection would keep its
    // lock after a write, and the second connection could not start its transaction.
    db.SetLockingMode(slNormal);
    EXPECT_EQ(db.LockingMode(), slNormal);
    db.SetMaxPageCount(123456);
    EXPECT_EQ(db.MaxPageCount(), 123456);
    db.SetAutoCheckpointFrames(250);
    EXPECT_EQ(db.AutoCheckpointFrames(), 250);

    // A folder holding a quote reaches the engine unchanged.
    const QString folder = fDir.path() + QStringLiteral("/it's temp");
    // SQLite accepts only a folder that exists and can be written to, so it is made first.
    QDir().mkpath(folder);
    db.SetTempStoreDir(folder);
    EXPECT_EQ(db.TempStoreDir(), folder);
    // SQLite holds this folder for the whole process, not per connection. Clearing it keeps later
    // tests from pointing at a folder that is deleted with this fixture.
    db.SetTempStoreDir(QString());
    EXPECT_EQ(db.TempStoreDir(), QString());

    // CaseSensitiveLike is remembered, not read; it does change LIKE.
    EXPECT_FALSE(db.CaseSensitiveLike());
    db.SetCaseSensitiveLike(true);
    EXPECT_TRUE(db.CaseSensitiveLike());
    EXPECT_EQ(db.GetStrResult(QStringLiteral("select 'a' like 'A'")), QStringLiteral("0"));
    db.SetCaseSensitiveLike(false);
    EXPECT_EQ(db.GetStrResult(QStringLiteral("select 'a' like 'A'")), QStringLiteral("1"));

    // BusyTimeout is held in seconds and given to the engine in milliseconds:
    // a locked file is waited for about that long.
    db.SetBusyTimeout(1);
    EXPECT_EQ(db.BusyTimeout(), 1);
    // The table is made before the other connection takes its lock, so the insert below fails
    // because of the lock and not for want of a table.
    db.SQLite3_ExecSQL(QStringLiteral("create table t(a)"));
    TBkSqlite3DB locker;
    locker.SetDatabase(db.Database());
    locker.SetConnected(true);
    locker.StartExclusiveTransaction();
    QElapsedTimer timer;
    timer.start();
    EXPECT_THROW(db.SQLite3_ExecSQL(QStringLiteral("insert into t values (1)")), ESQLiteError);
    // The limit lies a little below the full second to allow for coarse timers. There is no upper
    // limit, as a busy machine may take longer.
    EXPECT_GE(timer.elapsed(), 900);
    // Rolling back releases the exclusive lock, which would otherwise block the transaction steps
    // that follow on db.
    locker.RollBack();

    EXPECT_NE(db.AutoCommit(), 0);
    db.StartTransaction();
    EXPECT_EQ(db.AutoCommit(), 0);
    db.RollBack();
    EXPECT_FALSE(db.CanVacuum());
    db.SetConnected(false);
    // A closed connection also reports 0, so 0 alone does not prove that a transaction is open.
    EXPECT_EQ(db.AutoCommit(), 0);
    EXPECT_EQ(db.CaseSensitiveLike(), false);
}

TEST_F(SchemaTest, FailedReadsAreZeroAndFailedWritesRaise) {
    TBkSqlite3DB db;
    db.SetDatabase(QStringLiteral(":memory:"));
    db.SetConnected(true);
    // Text that is not a number and a query that fails both give 0 without an error, so a caller
    // cannot tell either from a stored zero.
    EXPECT_EQ(db.GetIntResult(QStringLiteral("select 'abc'")), 0);
    EXPECT_EQ(db.GetIntResult(QStringLiteral("select * from nowhere")), 0);
    // This is 2 to the power 53, plus 1, the first whole number a double cannot hold. It comes
    // back intact only if the value stays a 64-bit integer all the way.
    EXPECT_EQ(db.GetIntResult(QStringLiteral("select 9007199254740993")), 9007199254740993LL);
    // The exception is caught by hand because its code and message are checked too. FAIL is
    // reached only when nothing was thrown.
    try {
        db.SQLite3_ExecSQL(QStringLiteral("PRAGMA nodb.user_version = 1"));
        FAIL();
    } catch (const ESQLiteError& e) {
        EXPECT_EQ(e.ErrorCode(), SQLITE_ERROR);
        EXPECT_EQ(e.Message(), QStringLiteral("unknown database nodb"));
    }
    // Reading a setting opens a closed connection; BusyTimeout does not.
    TBkSqlite3DB closed;
    closed.SetDatabase(QStringLiteral(":memory:"));
    closed.SetBusyTimeout(10);
    EXPECT_FALSE(closed.Connected());
    EXPECT_FALSE(closed.IsCreated());
    EXPECT_FALSE(closed.CanSetPageSize());
    // The size comes from the engine, so the call has to open the in-memory database first, as the
    // next check confirms.
    EXPECT_EQ(closed.PageSize(), 4096);
    EXPECT_TRUE(closed.Connected());
    // No database name is set here, so the write raises and is not silently dropped.
    EXPECT_THROW(TBkSqlite3DB().SetForeignKey(true), ESQLiteError);
}

TEST_F(SchemaTest, IsCreatedOnLargeFiles) {
    // A sparse file over 2 GB: its size does not fit 32 bits, yet it exists.
    const QString path = fDir.path() + QStringLiteral("/big.db");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The size is 2 to the power 32, or 4294967296 bytes. Its lower 32 bits are all zero, so a
    // size cut down to 32 bits would read as 0 and the file would look empty. Where the file
    // system refuses the size, the test is skipped.
    if (!file.resize(qint64(1) << 32)) GTEST_SKIP() << "no sparse files here";
    file.close();
    TBkSqlite3DB db;
    db.SetDatabase(path);
    // SetConnected is not called, and the file holds only zeros, not a SQLite header, so its size
    // is what there is to judge by.
    EXPECT_TRUE(db.IsCreated());
}

} // namespace
