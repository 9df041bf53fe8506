// Query and table datasets, the row store, master/detail and BLOB streams on
// real files, checked against the shells.
#include "components/ansitext.h"
#include "components/bksqlite3db.h"
#include "components/blobstream.h"
#include "components/sqlitedatasets.h"
#include "components/sqlitemonitor.h"
#include "errorof.h"
#include "support/testsupport.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// Tests the dataset classes from two sides: a query, table or stream reads or writes, and a
// separately run SQLite shell says what the same file holds. The fixture gives each test a
// temporary directory, a path and a place for one connection; a test fills a database, connects,
// attaches datasets to the connection and compares. The two sides meet in the file alone, so the
// shell sees a dataset's write once it is committed, and a dataset sees the shell's change after a
// refresh or a new opening. Statement logs show which way large BLOBs took. Lines splits shell
// output, giving no lines for empty text.
QStringList Lines(const QString& text) {
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

// The mappings the program's default configuration has for the usual type names.
void AddDefaultMappings(TBkSqliteMapper& mapper) {
    // Each entry pairs a declared column type with the field type it becomes. Later tests depend
    // on several of them: integer as ftLargeint carries keys such as 1099511627776, text as
    // ftWideMemo makes a stream deliver UTF-16, and datetime as ftDateTime makes a field refuse a
    // text like 'soon'.
    const struct {
        const char* type;
        TFieldType field;
    } mappings[] = {
        {"integer", ftLargeint},   {"int", ftLargeint},    {"numeric", ftFloat},
        {"real", ftFloat},         {"float", ftFloat},     {"double", ftFloat},
        {"datetime", ftDateTime},  {"date", ftDate},       {"time", ftTime},
        {"blob", ftBlob},          {"text", ftWideMemo},   {"nvarchar", ftWideString},
        {"varchar", ftWideString}, {"boolean", ftBoolean},
    };
    for (const auto& m : mappings) {
        // Add returns an item that already sits in the mapper's collection, so it is filled in
        // place and not deleted here.
        TMapItem* item = mapper.Mappings()->Add();
        item->SetDataType(QLatin1String(m.type));
        item->SetFieldType(m.field);
    }
    // With these formats a datetime set as 2020-01-02 03:04:05 is stored as exactly that text,
    // which the test of table edits compares literally.
    mapper.SetSQLiteDateFormat(sdfSQLite);
    mapper.SetOutputDateFormat(dof1);
    mapper.SetOutputTimeFormat(dof9);
    mapper.SetOutputDateTimeFormat(dof3);
    mapper.SetFormatSettings(IsoFormatSettings());
}

// GoogleTest builds a new fixture for each test, so no file or connection is shared between tests.
// Datasets declared in a test body are destroyed before the fixture's members, so the raw pointer
// they take from fDb.get() outlives them unless the test itself replaces or resets fDb.
class DatasetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on with a
        // path inside a directory that could not be created.
        ASSERT_TRUE(fDir.isValid());
        fPath = fDir.path() + QStringLiteral("/data.db");
    }
    // Builds a new connection on each call and drops the one held before. The path is a parameter
    // because the Chinook tests work on a file other than fPath. The file need not exist yet: the
    // code page test connects first and creates its table through the connection.
    void OpenDb(const QString& path) {
        fDb = std::make_unique<TBkSqlite3DB>();
        fDb->SetDatabase(path);
        fDb->SetConnected(true);
    }
    // Bound to fPath. Tests on the Chinook database have to call RunShell with their own path, or
    // they would question a different file. The shell has a connection of its own, so changes in a
    // transaction still open on fDb are invisible to it.
    QString Shell(const QString& script) const { return testsupport::RunShell(fPath, script); }

    // Members are destroyed in reverse order of declaration: fDb goes first and lets go of the
    // file, and fDir then removes the directory around it. Keep fDir ahead of fDb.
    QTemporaryDir fDir;
    QString fPath;
    std::unique_ptr<TBkSqlite3DB> fDb;
};

// One query object is given several texts in turn: an empty result, five rows of mixed storage
// classes, and selects that differ in where their columns come from. Record numbers count from 0,
// and -1 stands for no current record.
TEST_F(DatasetTest, QueryNavigationAndFieldDefinitions) {
    Shell("create table t(id integer, name text, v); insert into t values (1, 'a', 1.5), (2, 'b', x'00'), "
          "(3, '', ''), (4, 'd', null), (5, 'e', 7);");
    OpenDb(fPath);
    TASQLite3Query q;
    q.SetConnection(fDb.get());
    q.SetSQL(QStringLiteral("select * from t where id > 100"));
    q.Open();
    // On an empty result Bof and Eof hold at the same time, so a loop that runs until Eof does not
    // run at all.
    EXPECT_EQ(q.RecordCount(), 0);
    EXPECT_EQ(q.RecNo(), -1);
    EXPECT_TRUE(q.Eof());
    EXPECT_TRUE(q.Bof());
    EXPECT_TRUE(q.IsEmpty());

    // The same column is selected three times. The first keeps its name and the repeats get a
    // numbered suffix, so that FieldByName can still tell them apart.
    q.SetSQL(QStringLiteral("select id, id, id, name || '!' as expr, v from t order by id"));
    // Assigning a new text closes an open dataset; its rows are available again only after another
    // Open.
    EXPECT_FALSE(q.Active());
    q.Open();
    ASSERT_EQ(q.FieldCount(), 5);
    EXPECT_EQ(q.Fields(0)->FieldName(), QStringLiteral("id"));
    EXPECT_EQ(q.Fields(1)->FieldName(), QStringLiteral("id_1"));
    EXPECT_EQ(q.Fields(2)->FieldName(), QStringLiteral("id_2"));
    // An expression has no declared type: the default field type with the string size.
    EXPECT_EQ(q.Fields(3)->DataType(), ftWideString);
    EXPECT_EQ(q.Fields(3)->Size(), 8192);
    EXPECT_EQ(q.RecordCount(), 5);
    EXPECT_EQ(q.RecNo(), 0);
    q.SetRecNo(3);
    EXPECT_EQ(q.FieldByName(QStringLiteral("id"))->AsInteger(), 4);
    // From record 3 the first Next reaches record 4, the last of the five rows. The second finds
    // no further row and sets Eof.
    q.Next();
    EXPECT_EQ(q.RecNo(), 4);
    q.Next();
    EXPECT_TRUE(q.Eof());
    q.First();
    EXPECT_TRUE(q.Bof());
    EXPECT_EQ(q.Fields(0)->AsLargeInt(), 1);
    // The expression has no table it could be written back to, and that makes the whole result not
    // editable, although the other columns come from t.
    EXPECT_FALSE(q.Editable());

    // Values keep the engine's storage class; an empty text is empty, not NULL.
    q.SetRecNo(2);
    EXPECT_FALSE(q.FieldByName(QStringLiteral("v"))->IsNull());
    EXPECT_EQ(q.FieldByName(QStringLiteral("v"))->Value().StorageClass(), sclText);
    EXPECT_EQ(q.FieldByName(QStringLiteral("expr"))->AsString(), QStringLiteral("!"));
    q.SetRecNo(1);
    EXPECT_EQ(q.FieldByName(QStringLiteral("v"))->Value().StorageClass(), sclBlob);
    EXPECT_EQ(q.FieldByName(QStringLiteral("v"))->AsBytes(), QByteArray(1, '\0'));
    q.SetRecNo(3);
    EXPECT_TRUE(q.FieldByName(QStringLiteral("v"))->IsNull());

    // Writing while browsing is refused.
    EXPECT_EQ(ErrorOf([&] { q.Fields(0)->SetAsInteger(9); }),
              QStringLiteral("Dataset not in edit or insert mode"));
    EXPECT_EQ(ErrorOf([&] { q.FieldByName(QStringLiteral("nope")); }),
              QStringLiteral("Field 'nope' not found"));

    // One table's columns: editable, with its origin.
    q.SetSQL(QStringLiteral("select id, name from t"));
    q.Open();
    EXPECT_TRUE(q.Editable());
    EXPECT_EQ(q.DbTableName(), QStringLiteral("main.t"));
    q.SetSQL(QStringLiteral("select a.id, b.name from t a, t b"));
    q.Open();
    EXPECT_TRUE(q.Editable()); // both columns come from main.t
    // The shell changes the schema while the query is still open. In SQLite's rollback journal
    // mode a statement that is still reading would block that commit, so an open dataset must not
    // leave its statement standing on a row.
    Shell("create table u(x);");
    q.SetSQL(QStringLiteral("select t.id, u.x from t, u"));
    q.Open();
    EXPECT_FALSE(q.Editable());
    // The name is still that of the first column's table although the result cannot be edited. Ask
    // Editable, not DbTableName, whether writing is possible.
    EXPECT_EQ(q.DbTableName(), QStringLiteral("main.t"));

    // Clearing the text is refused at once.
    EXPECT_EQ(ErrorOf([&] { q.SetSQL(QStringList{QStringLiteral("   ")}); }),
              QStringLiteral("no query specified"));
}

// Insert, Edit, Post and Delete on a query change the rows it holds in memory. The bookmarks taken
// along the way have to stay with their rows while other rows are edited or deleted around them.
TEST_F(DatasetTest, QueryEditsInMemoryBookmarksAndFilter) {
    Shell("create table t(id integer, name text); insert into t values (1, 'a'), (2, 'b'), (3, 'c');");
    OpenDb(fPath);
    TASQLite3Query q;
    q.SetConnection(fDb.get());
    q.SetSQL(QStringLiteral("select * from t where id > 5"));
    q.Open();
    q.Insert();
    // There was no row to stand on before the insert, and the pending one does not count as a
    // record yet, so the number is still -1.
    EXPECT_EQ(q.RecNo(), -1);
    q.Fields(0)->SetAsInteger(10);
    q.Post();
    EXPECT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.Fields(0)->AsInteger(), 10);
    // Nothing reached the database.
    EXPECT_EQ(Shell("select count(*) from t;"), QStringLiteral("3"));

    q.SetSQL(QStringLiteral("select * from t order by id"));
    q.Open();
    // Ordered by id, record 1 is (2, 'b'), and Last then goes to record 2, (3, 'c').
    q.SetRecNo(1);
    const TBookmark second = q.GetBookmark();
    q.Last();
    const TBookmark third = q.GetBookmark();
    EXPECT_EQ(q.CompareBookmarks(second, third), -1);
    // Zero stands for no bookmark. It compares as greater than a real one and as equal to itself,
    // while two real bookmarks compare by the order of their rows.
    EXPECT_EQ(q.CompareBookmarks(0, third), 1);
    EXPECT_EQ(q.CompareBookmarks(0, 0), 0);
    q.GotoBookmark(second);
    EXPECT_EQ(q.Fields(1)->AsString(), QStringLiteral("b"));
    q.Edit();
    q.Fields(1)->SetAsString(QStringLiteral("bee"));
    q.Post();
    EXPECT_EQ(q.GetBookmark(), second); // an edited row keeps its bookmark
    // Deletes (2, 'bee'). The row with id 3 moves up from record 2 to record 1 and its bookmark
    // stays valid, since a bookmark names a row and not a position.
    q.Delete();
    EXPECT_FALSE(q.BookmarkValid(second));
    EXPECT_TRUE(q.BookmarkValid(third));
    EXPECT_EQ(ErrorOf([&] { q.GotoBookmark(second); }), QStringLiteral("Bookmark not found"));
    // Deleting the last row while on it leaves the new last row current.
    q.Last();
    q.Delete();
    EXPECT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.RecNo(), 0);

    // A filter on an open query reopens it with the same rows.
    q.SetSQL(QStringLiteral("select * from t"));
    q.Open();
    q.SetFilter(QStringLiteral("id = 2"));
    EXPECT_TRUE(q.Active());
    EXPECT_EQ(q.RecordCount(), 3);
}

// The row store keeps every value with its storage class and bytes:
// integers of every width, floats, texts and BLOBs around the lengths where
// its encoding changes, and rowids far beyond 32 bits, as the shell reads the
// same file; values come back whatever order the columns are read in, and
// bookmarks find rows far down the store.
TEST_F(DatasetTest, RowStoreKeepsEveryValueAsStored) {
    // The text rows are built with substr(hex(zeroblob(n)), 1, n): hex gives 2n zero digits, cut
    // to n characters, so n = 30 stores thirty '0' characters. The rowid ranges 100 + n, 200000 +
    // n and 400000 + n do not overlap. At the end y becomes a copy of x, and z the engine's own
    // name for the storage class of x.
    Shell("create table v(x, y, z);"
          "insert into v(rowid, x) values (-9223372036854775808, 0), (-1, -1), (1, 127), (2, 128), (3, -128),"
          " (4, -129), (5, 32767), (6, -32769), (7, 8388608), (8, 2147483648), (9, 9223372036854775807),"
          " (10, -9223372036854775808), (11, 0.5), (12, -2.25), (13, 1048576.125), (14, 3.0), (15, ''),"
          " (16, x''), (17, 'é東'), (18, null), (1099511627776, x'00ff'), (9223372036854775807, 'last');"
          "with n(n) as (values (29), (30), (31), (32), (127), (128), (16383), (16384), (70000))"
          " insert into v(rowid, x) select 100 + n, substr(hex(zeroblob(n)), 1, n) from n;"
          "with n(n) as (values (30), (31), (65535), (65536), (100000))"
          " insert into v(rowid, x) select 200000 + n, randomblob(n) from n;"
          "with recursive n(n) as (select 1 union all select n + 1 from n where n < 300)"
          " insert into v(rowid, x) select 400000 + n, n * 1000003 from n;"
          "update v set y = x, z = typeof(x);");
    // The shell writes each row as rowid|class|value, with BLOBs in hex and NULL as empty text,
    // for example 11|real|0.5 and 18|null|. The loop below builds the same form from the dataset's
    // values.
    const QStringList expected = Lines(
        Shell("select rowid, typeof(x), case typeof(x) when 'blob' then hex(x) when 'null' then '' else x end"
              " from v order by rowid;"));
    // 22 rows come from the first list, 9 texts, 5 BLOBs and 300 generated integers, 336 in all.
    // The loop indexes this list by record number, so a wrong count has to stop the test here.
    ASSERT_EQ(expected.size(), 22 + 9 + 5 + 300);
    OpenDb(fPath);
    TASQLite3Table t;
    t.SetConnection(fDb.get());
    // A limit of 0 means no limit. The default of 1000 would also hold these 336 rows, but the
    // comparison should not depend on that.
    t.SetRecordLimit(0);
    t.SetTableName(QStringLiteral("v"));
    t.Open();
    ASSERT_EQ(t.RecordCount(), expected.size());
    TField* x = t.FieldByName(QStringLiteral("x"));
    TField* y = t.FieldByName(QStringLiteral("y"));
    TField* z = t.FieldByName(QStringLiteral("z"));
    // Indexed by the storage class number, with slot 0 given to NULL by the loop below. The order
    // must therefore follow the numbers of sclInteger, sclFloat, sclText and sclBlob.
    const char* const classes[] = {"null", "integer", "real", "text", "blob"};
    for (int row = 0; row < t.RecordCount(); ++row) {
        // The last column first, then the first, then the one between.
        const TValue kind = t.RowValue(row, *z), value = t.RowValue(row, *x), copy = t.RowValue(row, *y);
        const int storage = value.IsNull() ? 0 : value.StorageClass();
        QString text;
        if (storage == sclBlob)
            text = QString::fromLatin1(value.Data().toByteArray().toHex().toUpper());
        else if (storage == sclFloat) {
            // Fifteen significant digits and a forced decimal point give the shell's spelling of a
            // float: 3.0 formats as "3" and becomes "3.0", while 1048576.125 already has its point
            // and stays as it is.
            text = QString::number(value.Data().toDouble(), 'g', 15);
            if (!text.contains(u'.') && !text.contains(u'e')) text += QStringLiteral(".0");
        } else if (storage != 0)
            text = value.Data().toString();
        EXPECT_EQ(QStringLiteral("%1|%2|%3").arg(t.RowIdOf(row)).arg(QLatin1String(classes[storage]), text),
                  expected[row]);
        // y was stored as a copy of x and z names its class, so a value taken from the wrong
        // column or the wrong place in the row is noticed even where x alone looks right.
        EXPECT_TRUE(copy == value) << row;
        EXPECT_EQ(kind.Data().toString(), QLatin1String(classes[storage])) << row;
    }
    // With 336 rows this is record 286. Going to the first row and back by bookmark has to end on
    // the same record number.
    t.SetRecNo(t.RecordCount() - 50);
    const TBookmark far = t.GetBookmark();
    t.First();
    t.GotoBookmark(far);
    EXPECT_EQ(t.RecNo(), t.RecordCount() - 50);
}

// Parameters are found as soon as the text is set, in order of appearance and named without the
// colon. They keep their values over Close and Open, so one can be changed between two openings of
// the same text.
TEST_F(DatasetTest, QueryParameters) {
    Shell("create table t(id integer, name text); insert into t values (1, 'a'), (2, 'b'), (3, 'c');");
    OpenDb(fPath);
    TASQLite3Query q;
    q.SetConnection(fDb.get());
    q.SetSQL(QStringLiteral("select name from t where id >= :low and name <> :skip order by id"));
    ASSERT_EQ(q.Params().Count(), 2);
    EXPECT_EQ(q.Params().Items(0).Name(), QStringLiteral("low"));
    q.Params().ParamByName(QStringLiteral("low")).SetValue(TValue(QStringLiteral("2")));
    q.Params().ParamByName(QStringLiteral("skip")).SetValue(TValue(QStringLiteral("x")));
    // low is bound as the text '2', but id has integer affinity, so SQLite compares it as the
    // number 2. Rows 2 and 3 pass, and neither name equals 'x', which gives 2 records.
    q.Open();
    EXPECT_EQ(q.RecordCount(), 2);
    q.Close();
    // A null parameter stays NULL: nothing compares equal to it.
    q.Params().ParamByName(QStringLiteral("skip")).Clear();
    q.Open();
    EXPECT_EQ(q.RecordCount(), 0);
    EXPECT_EQ(ErrorOf([&] { q.Params().ParamByName(QStringLiteral("none")); }),
              QStringLiteral("Parameter 'none' not found"));
    // Changing the text clears the parameters.
    q.SetSQL(QStringLiteral("select * from t"));
    EXPECT_EQ(q.Params().Count(), 0);
}

// A text without parameters is prepared once for SetSQL and the opening after
// it; whatever runs on the connection in between makes the opening prepare it
// again, so that it sees the schema as it is then.
TEST_F(DatasetTest, QueryPreparedOnceForItsOpening) {
    Shell("create table t(a); insert into t values (1);");
    OpenDb(fPath);
    TASQLite3Query q;
    q.SetConnection(fDb.get());
    q.SetSQL(QStringLiteral("select * from t"));
    q.Open();
    EXPECT_EQ(q.FieldCount(), 1);
    EXPECT_EQ(q.Fields(0)->AsInteger(), 1);

    q.SetSQL(QStringLiteral("select * from t"));
    TASQLite3Query alter;
    alter.SetConnection(fDb.get());
    // Runs on the same connection between SetSQL and Open of the other query. A row that was there
    // before the column reads the default, so after the opening b is 2.
    alter.SetSQL(QStringLiteral("alter table t add column b default 2"));
    alter.ExecSQL();
    q.Open();
    ASSERT_EQ(q.FieldCount(), 2);
    EXPECT_EQ(q.Fields(1)->AsInteger(), 2);

    // A statement kept and never opened goes with Close; the connection then
    // closes and opens cleanly and the file is whole.
    q.SetSQL(QStringLiteral("insert into t values (3, 4)"));
    q.Close();
    // A statement still prepared would keep SQLite from fully closing the connection, so Close has
    // to have finalized the insert by now.
    fDb->SetConnected(false);
    fDb->SetConnected(true);
    // The count is still 1: giving an insert to SetSQL prepares it, but nothing runs it.
    EXPECT_EQ(Shell("select count(*) from t; pragma integrity_check;"), QStringLiteral("1\nok"));
}

// The statement text exists as soon as the table name is set, before any opening, and once the
// table is open it also holds the order and offset set since then. Each clause is a line of its
// own, and a clause that is not needed is left out.
TEST_F(DatasetTest, TableStatementText) {
    Shell("create table t(a integer, b text); insert into t values (1, 'x');");
    OpenDb(fPath);
    TASQLite3Table t;
    t.SetConnection(fDb.get());
    EXPECT_EQ(t.RecordLimit(), 1000);
    t.SetTableName(QStringLiteral("t"));
    EXPECT_EQ(t.SQL(), QStringList({"select *, rowid as _sqlite_rowid from t", " limit 1000"}));
    t.SetRecordLimit(0);
    // Without a limit the offset of 50 is dropped as well, because SQLite accepts offset only as
    // part of a limit clause. With the limit back at 1000 the offset appears.
    t.SetRecordOffset(50);
    t.SetTableName(QStringLiteral("t"));
    EXPECT_EQ(t.SQL(), QStringList({"select *, rowid as _sqlite_rowid from t"}));
    t.SetRecordLimit(1000);
    t.SetOrderBy(QStringLiteral("b desc, a"));
    t.Open();
    EXPECT_EQ(t.SQL(), QStringList({"select *, rowid as _sqlite_rowid from t", " order by b desc, a",
                                    " limit 1000", " offset 50"}));
    // The offset of 50 skips the table's single row, so the opening succeeds with no records.
    EXPECT_EQ(t.RecordCount(), 0);
    t.Close();
    t.SetRecordOffset(0);
    t.Open();
    EXPECT_EQ(t.RecordCount(), 1);
    ASSERT_EQ(t.FieldCount(), 2); // the rowid column is no field
    EXPECT_EQ(t.CurrentRowId(), 1);
    EXPECT_EQ(ErrorOf([&] { t.SetTableName(QString()); }), QStringLiteral("no table specified"));

    // A table without rowid is read without it; unknown tables fail with the
    // engine's message.
    Shell("create table w(k primary key, v) without rowid;");
    t.SetOrderBy(QString());
    t.SetTableName(QStringLiteral("w"));
    // Such a table has no rowid to select, so its rows have to be told apart by the primary key
    // columns, here k alone.
    EXPECT_EQ(t.SQL(), QStringList({"select * from w", " limit 1000"}));
    EXPECT_EQ(t.KeyColumns(), QStringList{"k"});
    // An unknown table is already refused when its name is set, not at the next Open.
    EXPECT_EQ(ErrorOf([&] { t.SetTableName(QStringLiteral("missing")); }),
              QStringLiteral("no such table: missing"));
    EXPECT_FALSE(t.Active());
}

// Follows Post from the statement it sends to the values in the file: an edit of one field, a key
// beyond 32 bits, a refused write that is corrected and posted again, and dates that cannot be
// parsed.
TEST_F(DatasetTest, TablePostWritesOnlyChangedFields) {
    Shell("create table t(id integer primary key, a integer not null, b text, c real, d);"
          "insert into t values (12, 1, 'one', 1.5, x'01');"
          "insert into t values (1099511627776, 2, 'two', 2.5, '2');"
          "insert into t values (13, 3, 'three', 3.5, 3);");
    OpenDb(fPath);
    TBkSqliteMapper mapper;
    AddDefaultMappings(mapper);
    fDb->SetMapper(&mapper);
    TSQLiteMonitor monitor;
    QStringList log;
    // SQLite hands a statement's text to the profile callback when the statement finishes. The log
    // is cleared just before Post, so what it holds afterwards was run by Post.
    monitor.SetOnProfile([&](TASQLite3DB*, const char* s, std::uint64_t) { log << QString::fromUtf8(s); });
    TASQLite3Table t;
    t.SetConnection(fDb.get());
    t.SetTableName(QStringLiteral("t"));
    t.Open();
    ASSERT_EQ(t.RecordCount(), 3);

    // Row 12: only column b changes.
    const QString before =
        Shell("select quote(id), quote(a), quote(b), quote(c), quote(d) from t where id <> 12;");
    t.SetRecNo(0);
    EXPECT_EQ(t.CurrentRowId(), 12);
    t.Edit();
    t.FieldByName(QStringLiteral("b"))->SetAsString(QStringLiteral("ONE"));
    log.clear();
    t.Post();
    // Parameter numbers come from field positions counted from 0. With 5 fields the new values
    // have :0 to :4, so b, field 2, is :2; the rowid is :5; the values as read start at :6, so d,
    // field 4, is 6 + 4 = :10. IS takes the place of = because NULL = NULL is not true, and a row
    // with a NULL would never be found.
    ASSERT_FALSE(log.isEmpty());
    // Found by rowid, and written only while every value is still the one read.
    EXPECT_TRUE(
        log.contains(QStringLiteral("update t set \n[b]=:2\n where rowid=:5 and [id] IS :6 and [a] IS :7 "
                                    "and [b] IS :8 and [c] IS :9 and [d] IS :10")))
        << qPrintable(log.join(u'|'));
    EXPECT_EQ(Shell("select quote(id), quote(a), quote(b), quote(c), quote(d) from t where id = 12;"),
              QStringLiteral("12|1|'ONE'|1.5|X'01'"));
    EXPECT_EQ(Shell("select quote(id), quote(a), quote(b), quote(c), quote(d) from t where id <> 12;"),
              before);
    EXPECT_FALSE(fDb->InTransaction());

    // A rowid of 2^40 is written back by its full value.
    t.SetRecNo(2);
    EXPECT_EQ(t.CurrentRowId(), 1099511627776LL);
    EXPECT_EQ(t.FieldByName(QStringLiteral("id"))->AsLargeInt(), 1099511627776LL);
    t.Edit();
    t.FieldByName(QStringLiteral("a"))->SetAsInteger(20);
    t.Post();
    // d has no declared type and holds the text '2'. It stays text because Post leaves unchanged
    // fields out of the update. The check of the old value must bind text too, since '2' IS 2 is
    // false in a column without affinity and the row would not be found.
    EXPECT_EQ(Shell("select a, typeof(d), d from t where id = 1099511627776;"), QStringLiteral("20|text|2"));

    // A constraint failure keeps the record being edited and no transaction.
    t.Edit();
    t.FieldByName(QStringLiteral("a"))->Clear();
    const QString error = ErrorOf([&] { t.Post(); });
    EXPECT_TRUE(error.contains(QStringLiteral("NOT NULL constraint failed"))) << qPrintable(error);
    EXPECT_EQ(t.State(), dsEdit);
    EXPECT_FALSE(fDb->InTransaction());
    // A nonzero flag means that no transaction is open. It is asked for beside InTransaction, so
    // one left behind by the failed Post would show in either. The same edit is then corrected and
    // posted without starting over.
    EXPECT_NE(fDb->AutoCommit(), 0);
    t.FieldByName(QStringLiteral("a"))->SetAsInteger(21);
    t.Post();
    EXPECT_EQ(t.State(), dsBrowse);
    EXPECT_EQ(Shell("select a from t where id = 1099511627776;"), QStringLiteral("21"));

    // Dates: an unchanged date text is never rewritten; a changed one is
    // written in the mapper's shape.
    Shell("create table e(n text, d datetime); insert into e values ('x', 'not a date'), ('y', '2014-03-05 "
          "07:08:09');");
    TASQLite3Table e;
    e.SetConnection(fDb.get());
    e.SetTableName(QStringLiteral("e"));
    e.Open();
    // Text that is no date converts to the zero date, while the display keeps the stored text.
    // Post has to compare with the stored text as well: a converted zero date would not match 'not
    // a date', and changing n would find no row.
    EXPECT_EQ(e.FieldByName(QStringLiteral("d"))->AsDateTime(), ZeroDateTime());
    EXPECT_EQ(e.DisplayText(*e.FieldByName(QStringLiteral("d")), e.FieldByName(QStringLiteral("d"))->Value()),
              QStringLiteral("not a date"));
    e.Edit();
    e.FieldByName(QStringLiteral("n"))->SetAsString(QStringLiteral("x2"));
    e.Post();
    e.Next();
    EXPECT_EQ(e.FieldByName(QStringLiteral("d"))->AsDateTime(),
              MakeDateTime(QDate(2014, 3, 5), QTime(7, 8, 9)));
    e.Edit();
    e.FieldByName(QStringLiteral("d"))->SetAsString(QStringLiteral("2020-01-02 03:04:05"));
    e.Post();
    EXPECT_EQ(testsupport::RunShell(fPath, "select n, d from e order by rowid;"),
              QStringLiteral("x2|not a date\ny|2020-01-02 03:04:05"));
    // The text is refused at the assignment, so nothing is posted, and Cancel ends the edit that
    // was begun.
    EXPECT_EQ(ErrorOf([&] {
                  e.Edit();
                  e.FieldByName(QStringLiteral("d"))->SetAsString(QStringLiteral("soon"));
              }),
              QStringLiteral("'soon' is not a valid date and time"));
    e.Cancel();
}

// After a write that fails, the rows in memory, the transaction state and the file must all be as
// they were. The steps build on each other: the row added with key 6 is the one that later
// disappears behind the dataset's back.
TEST_F(DatasetTest, TableInsertDeleteAndConflicts) {
    Shell("create table t(id integer primary key, name text default 'unnamed', n integer not null default 0);"
          "insert into t(id, name) values (5, 'five');");
    OpenDb(fPath);
    TBkSqliteMapper mapper;
    AddDefaultMappings(mapper);
    fDb->SetMapper(&mapper);
    TASQLite3Table t;
    t.SetConnection(fDb.get());
    // Lets id stay unset in a new row. For an integer primary key SQLite then takes the largest
    // rowid plus one, 5 + 1 = 6, and Post reads the stored row back so that the fields show that
    // key and the default name.
    t.SetPrimaryAutoInc(true);
    t.SetTableName(QStringLiteral("t"));
    t.Open();
    t.Append();
    t.FieldByName(QStringLiteral("n"))->SetAsInteger(7);
    t.Post();
    // The engine numbered the key and filled the default.
    EXPECT_EQ(t.FieldByName(QStringLiteral("id"))->AsLargeInt(), 6);
    EXPECT_EQ(t.FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("unnamed"));
    EXPECT_EQ(t.CurrentRowId(), 6);
    EXPECT_EQ(Shell("select id, name, n from t order by id;"), QStringLiteral("5|five|0\n6|unnamed|7"));

    // Deleting by rowid.
    t.First();
    t.Delete();
    EXPECT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(Shell("select group_concat(id) from t;"), QStringLiteral("6"));

    // A row deleted by someone else before posting: an error, the edit stays.
    Shell("delete from t where id = 6;");
    // The update will match no row, and SQLite does not treat that as an error. The dataset has to
    // look at the number of changed rows itself to raise one.
    t.Edit();
    t.FieldByName(QStringLiteral("name"))->SetAsString(QStringLiteral("ghost"));
    const QString error = ErrorOf([&] { t.Post(); });
    EXPECT_TRUE(error.contains(QStringLiteral("No row of t was changed: the row is no longer there")))
        << qPrintable(error);
    EXPECT_EQ(t.State(), dsEdit);
    EXPECT_EQ(Shell("select count(*) from t;"), QStringLiteral("0"));
    t.Cancel();
    EXPECT_EQ(t.FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("unnamed"));
    // Deleting it is no success either: the row stays until a refresh.
    EXPECT_TRUE(ErrorOf([&] { t.Delete(); }).contains(QStringLiteral("No row of t was changed")));
    EXPECT_EQ(t.RecordCount(), 1);
    EXPECT_FALSE(fDb->InTransaction());
    // Reads the table again. The row that could be neither updated nor deleted leaves the dataset
    // here.
    t.Refresh();
    EXPECT_TRUE(t.IsEmpty());
    // Deleting the only row leaves an empty dataset.
    Shell("insert into t(id, name) values (7, 'seven');");
    t.Refresh();
    ASSERT_EQ(t.RecordCount(), 1);
    t.Delete();
    EXPECT_EQ(t.RecordCount(), 0);
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_EQ(Shell("select count(*) from t;"), QStringLiteral("0"));

    // A delete the engine refuses keeps the row.
    Shell("create table parent(id integer primary key); create table child(p references parent(id));"
          "insert into parent values (1); insert into child values (1);");
    // SQLite enforces foreign keys per connection and by default leaves them off, so without this
    // the delete below would succeed and leave the child row without a parent.
    fDb->SetForeignKey(true);
    TASQLite3Table p;
    p.SetConnection(fDb.get());
    p.SetTableName(QStringLiteral("parent"));
    p.Open();
    EXPECT_TRUE(ErrorOf([&] { p.Delete(); }).contains(QStringLiteral("FOREIGN KEY constraint failed")));
    EXPECT_EQ(p.RecordCount(), 1);
    EXPECT_FALSE(fDb->InTransaction());
    EXPECT_EQ(Shell("select count(*) from parent;"), QStringLiteral("1"));

    // Read-only datasets refuse to write.
    p.SetReadOnly(true);
    EXPECT_EQ(ErrorOf([&] { p.Delete(); }), QStringLiteral("Cannot delete from a read-only dataset"));
    // A read-only dataset still lets a record be edited in memory. The refusal comes with Post, so
    // the edit has to be cancelled before the test goes on.
    p.Edit();
    p.Fields(0)->SetAsInteger(2);
    EXPECT_EQ(ErrorOf([&] { p.Post(); }), QStringLiteral("Cannot post into a read-only dataset"));
    p.Cancel();

    // A write inside the user's own transaction joins it.
    p.SetReadOnly(false);
    // Post must not commit a transaction it did not begin. It is still open after Post, and
    // rolling it back removes the new row 2, so the shell counts the one parent it had before.
    fDb->StartTransaction();
    p.Append();
    p.Fields(0)->SetAsInteger(2);
    p.Post();
    EXPECT_TRUE(fDb->InTransaction());
    fDb->RollBack();
    EXPECT_EQ(Shell("select count(*) from parent;"), QStringLiteral("1"));
}

// The whole sequence is in one lambda because it does not matter which step refuses. What counts
// is that some step raises an error, since ErrorOf returns "(no error)" when nothing is thrown,
// and that the table under the view keeps its value.
TEST_F(DatasetTest, ViewRowsCannotBeWrittenBack) {
    Shell("create table t(a); insert into t values (1); create view v as select a from t;");
    OpenDb(fPath);
    TASQLite3Table v;
    v.SetConnection(fDb.get());
    const QString error = ErrorOf([&] {
        v.SetTableName(QStringLiteral("v"));
        v.Open();
        v.Edit();
        v.Fields(0)->SetAsInteger(2);
        v.Post();
    });
    EXPECT_NE(error, QStringLiteral("(no error)"));
    EXPECT_EQ(Shell("select a from t;"), QStringLiteral("1"));
}

// Moving the master is all it takes to reload a detail. The test does so for a detail table,
// linked by field names, and for a detail query, linked by a parameter name, both on the same data
// source.
TEST_F(DatasetTest, MasterDetailOnChinook) {
    // The macro declares path, which this test uses in place of fPath. The Shell helper would look
    // at the wrong file here.
    CHINOOK_OR_SKIP(fDir.path(), path);
    OpenDb(path);
    TASQLite3Table albums;
    albums.SetConnection(fDb.get());
    albums.SetRecordLimit(0);
    albums.SetTableName(QStringLiteral("Album"));
    albums.Open();
    TDataSource source;
    source.SetDataSet(&albums);
    TASQLite3Table tracks;
    tracks.SetConnection(fDb.get());
    tracks.SetRecordLimit(0);
    // The link is complete before the table is opened, so its first opening is already restricted
    // to the master's current album.
    tracks.SetMasterSource(&source);
    tracks.SetMasterFields(QStringLiteral("AlbumId"));
    tracks.SetDetailFields(QStringLiteral("AlbumId"));
    tracks.SetTableName(QStringLiteral("Track"));
    tracks.Open();

    // Takes the first two records, two further on and the last one. No call on tracks follows the
    // move: its count must already match the album, and the inner loop checks that no row of
    // another album got in.
    for (int recNo : {0, 1, 9, 150, albums.RecordCount() - 1}) {
        albums.SetRecNo(recNo);
        const QString albumId = albums.FieldByName(QStringLiteral("AlbumId"))->AsString();
        const int expected =
            testsupport::RunShell(
                path, QStringLiteral("select count(*) from Track where AlbumId = %1;").arg(albumId))
                .toInt();
        EXPECT_EQ(tracks.RecordCount(), expected) << "album " << qPrintable(albumId);
        for (tracks.First(); !tracks.Eof(); tracks.Next())
            ASSERT_EQ(tracks.FieldByName(QStringLiteral("AlbumId"))->AsString(), albumId);
    }
    // The link works through the detail table's own Filter. The master still stands on its last
    // record, so the filter holds that album's key, unquoted because it is a number.
    EXPECT_EQ(tracks.Filter(),
              QStringLiteral("[AlbumId]=%1").arg(albums.FieldByName(QStringLiteral("AlbumId"))->AsString()));

    // A new detail row takes the master's key.
    albums.SetRecNo(0);
    tracks.Append();
    EXPECT_EQ(tracks.FieldByName(QStringLiteral("AlbumId"))->AsString(),
              albums.FieldByName(QStringLiteral("AlbumId"))->AsString());
    tracks.Cancel();

    // A master without a current record shows no detail rows.
    albums.Append();
    EXPECT_EQ(tracks.RecordCount(), 0);
    albums.Cancel();
    EXPECT_GT(tracks.RecordCount(), 0);

    // Through this source albums would be its own master, the shortest possible cycle. The source
    // lives only inside the lambda, so the link must not be made.
    EXPECT_EQ(ErrorOf([&] {
                  TDataSource self;
                  self.SetDataSet(&albums);
                  albums.SetMasterSource(&self);
              }),
              QStringLiteral("Circular datalinks are not allowed"));
    // The link needs the Filter property for itself, so a table that already has a filter cannot
    // be given master fields.
    TASQLite3Table filtered;
    filtered.SetFilter(QStringLiteral("1 = 1"));
    EXPECT_EQ(ErrorOf([&] { filtered.SetMasterFields(QStringLiteral("AlbumId")); }),
              QStringLiteral("Filter property cannot be used for detail tables"));

    // A detail query takes parameters named like the master's fields.
    TASQLite3Query detail;
    detail.SetConnection(fDb.get());
    detail.SetMasterSource(&source);
    detail.SetSQL(QStringLiteral("select Name from Track where AlbumId = :AlbumId"));
    detail.Open();
    // The query runs again with the new key in :AlbumId; it is not reopened by hand.
    albums.SetRecNo(2);
    EXPECT_EQ(detail.RecordCount(),
              testsupport::RunShell(path, QStringLiteral("select count(*) from Track where AlbumId = %1;")
                                              .arg(albums.FieldByName(QStringLiteral("AlbumId"))->AsString()))
                  .toInt());
}

// Editing one cell of Chinook changes that cell and nothing else: the shell's
// full dump differs in exactly that line, types included.
TEST_F(DatasetTest, OneCellEditOnChinookChangesOnlyThatCell) {
    CHINOOK_OR_SKIP(fDir.path(), path);
    // A dump writes values as SQL literals, so a changed storage class shows up as well as a
    // changed value: 1, 1.0 and '1' are three different texts.
    const QString before = testsupport::RunShell(path, ".dump", nullptr, QStringLiteral("sqlite3"));
    OpenDb(path);
    TBkSqliteMapper mapper;
    AddDefaultMappings(mapper);
    fDb->SetMapper(&mapper);
    TASQLite3Table invoices;
    invoices.SetConnection(fDb.get());
    invoices.SetRecordLimit(0);
    invoices.SetTableName(QStringLiteral("Invoice"));
    invoices.Open();
    invoices.SetRecNo(4);
    const QString id = invoices.FieldByName(QStringLiteral("InvoiceId"))->AsString();
    invoices.Edit();
    // The text has both kinds of quotes and a letter outside ASCII. The dump doubles the single
    // quotes, as SQL requires inside a literal, and leaves the double quotes alone.
    invoices.FieldByName(QStringLiteral("BillingCity"))
        ->SetAsString(QStringLiteral("Zürich \"quoted\" 'city'"));
    invoices.Post();
    fDb->SetConnected(false);

    const QStringList a = Lines(before);
    const QStringList b = Lines(testsupport::RunShell(path, ".dump", nullptr, QStringLiteral("sqlite3")));
    // Has to be fatal, because the loop below uses the positions of one list to index the other.
    ASSERT_EQ(a.size(), b.size());
    QStringList changed;
    for (int i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) changed << b[i];
    ASSERT_EQ(changed.size(), 1) << qPrintable(changed.join(u'\n'));
    EXPECT_TRUE(changed[0].startsWith(QStringLiteral("INSERT INTO Invoice VALUES(%1,").arg(id)))
        << qPrintable(changed[0]);
    EXPECT_TRUE(changed[0].contains(QStringLiteral("'Zürich \"quoted\" ''city'''")))
        << qPrintable(changed[0]);
}

// Takes one BLOB column through its states: NULL, a few bytes, several megabytes, and the same
// bytes read back over a new connection. The stream works on the field's value in memory; Post is
// what brings it into the file.
TEST_F(DatasetTest, BlobStreams) {
    CHINOOK_OR_SKIP(fDir.path(), path);
    testsupport::RunShell(path, "alter table Track add column Cover blob;");
    // Taken after the column was added, so the schema is the same in both dumps. Cover is the last
    // column and still NULL, which makes every Track line end in NULL);.
    const QString before = testsupport::RunShell(path, ".dump", nullptr, QStringLiteral("sqlite3"));
    OpenDb(path);
    TBkSqliteMapper mapper;
    AddDefaultMappings(mapper);
    fDb->SetMapper(&mapper);
    TASQLite3Table tracks;
    tracks.SetConnection(fDb.get());
    tracks.SetTableName(QStringLiteral("Track"));
    tracks.Open();
    TField* cover = tracks.FieldByName(QStringLiteral("Cover"));
    ASSERT_EQ(cover->DataType(), ftBlob);

    // A NULL BLOB reads as an empty stream; writing needs edit mode.
    tracks.SetRecNo(10);
    EXPECT_EQ(tracks.CreateBlobStream(cover, bmRead)->size(), 0);
    EXPECT_EQ(ErrorOf([&] { tracks.CreateBlobStream(cover, bmWrite); }),
              QStringLiteral("Dataset not in edit or insert mode"));

    // Three bytes in, exactly those three bytes in the field; a stream that was
    // only read changes nothing.
    tracks.Edit();
    // Counts the change notifications of the dataset. A stream that was only read must cause none,
    // and one that was written must cause exactly one.
    int changes = 0;
    QObject::connect(&tracks, &TSQLite3CustomDataset::FieldChanged, [&](TField*) { ++changes; });
    { auto stream = tracks.CreateBlobStream(cover, bmRead); }
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(tracks.Modified());
    {
        // The block destroys the stream before the field is looked at, so the checks see the value
        // after the stream has finished with it.
        auto stream = tracks.CreateBlobStream(cover, bmWrite);
        stream->write("abc", 3);
    }
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(tracks.Modified());
    EXPECT_EQ(cover->AsBytes(), QByteArray("abc"));

    // Several megabytes of random bytes, written through the stream and posted.
    QByteArray big(5 * 1024 * 1024 + 7, '\0');
    // The fixed seed gives the same 5 * 1024 * 1024 + 7 = 5242887 bytes on each run, so a failure
    // can be repeated.
    std::mt19937 random(42);
    for (char& c : big)
        c = static_cast<char>(random());
    {
        auto stream = tracks.CreateBlobStream(cover, bmReadWrite);
        // The stream starts out with "abc". The first write covers it from position 0, then
        // Truncate has to discard everything and go back to the start. Otherwise the second write
        // would add to the first and the shell would report twice the length.
        stream->seek(0);
        ASSERT_EQ(stream->write(big), big.size());
        stream->Truncate();
        ASSERT_EQ(stream->write(big), big.size());
    }
    tracks.Post();
    const QString id = tracks.FieldByName(QStringLiteral("TrackId"))->AsString();
    fDb->SetConnected(false);
    EXPECT_EQ(
        testsupport::RunShell(path,
                              QStringLiteral("select length(Cover), typeof(Cover), hex(substr(Cover, 1, 4)) "
                                             "from Track where TrackId = %1;")
                                  .arg(id)),
        QStringLiteral("%1|blob|%2").arg(big.size()).arg(QString::fromLatin1(big.left(4).toHex().toUpper())));

    // Read back through a stream, byte for byte.
    fDb->SetConnected(true);
    tracks.Open();
    tracks.SetRecNo(10);
    auto stream = tracks.CreateBlobStream(tracks.FieldByName(QStringLiteral("Cover")), bmRead);
    // Comparing digests keeps a failure message to 32 bytes a side, where the values themselves
    // have over five million.
    EXPECT_EQ(QCryptographicHash::hash(stream->readAll(), QCryptographicHash::Sha256),
              QCryptographicHash::hash(big, QCryptographicHash::Sha256));
    stream.reset();

    // Only that row's new column changed.
    tracks.Close();
    fDb->SetConnected(false);
    const QStringList a = Lines(before);
    const QStringList b = Lines(testsupport::RunShell(path, ".dump", nullptr, QStringLiteral("sqlite3")));
    ASSERT_EQ(a.size(), b.size());
    int changedLines = 0;
    for (int i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) {
            ++changedLines;
            EXPECT_TRUE(b[i].startsWith(QStringLiteral("INSERT INTO Track VALUES(%1,").arg(id)));
            // The old line ends in NULL);, which is 6 characters. Cutting them off leaves
            // everything up to and including the comma before Cover, and the new line must begin
            // with the same text.
            EXPECT_EQ(a[i].left(a[i].size() - 6), b[i].left(a[i].size() - 6)); // all but the new value
        }
    EXPECT_EQ(changedLines, 1);
}

// Keeps apart the two kinds of nothing. Row 1 holds an empty text and an empty BLOB, row 2 holds
// NULL in both columns, and neither kind may turn into the other when read or when written through
// a stream.
TEST_F(DatasetTest, EmptyTextAndBlobStayEmptyThroughAStream) {
    Shell("create table t(id integer primary key, body text, data blob);"
          "insert into t values (1, '', x''), (2, null, null);");
    OpenDb(fPath);
    TBkSqliteMapper mapper;
    AddDefaultMappings(mapper);
    fDb->SetMapper(&mapper);
    TASQLite3Table t;
    t.SetConnection(fDb.get());
    t.SetTableName(QStringLiteral("t"));
    t.Open();
    EXPECT_FALSE(t.FieldByName(QStringLiteral("body"))->IsNull());
    EXPECT_FALSE(t.FieldByName(QStringLiteral("data"))->IsNull());
    t.Next();
    EXPECT_TRUE(t.FieldByName(QStringLiteral("body"))->IsNull());
    // An empty stream written into a NULL wide memo and BLOB makes them empty
    // (BLOBs, as everything written through a stream), not NULL.
    t.Edit();
    // Nothing is written. Creating the stream in bmWrite mode and destroying it is enough to
    // replace NULL by an empty value. Row 1 was not edited, so its body is still an empty text and
    // not a BLOB.
    t.CreateBlobStream(t.FieldByName(QStringLiteral("body")), bmWrite).reset();
    t.CreateBlobStream(t.FieldByName(QStringLiteral("data")), bmWrite).reset();
    t.Post();
    EXPECT_EQ(Shell("select typeof(body), length(body), typeof(data), length(data) from t order by id;"),
              QStringLiteral("text|0|blob|0\nblob|0|blob|0"));
    // A wide memo's text reads as UTF-16.
    t.First();
    Shell("update t set body = 'Grüße' where id = 1;");
    t.Refresh();
    auto stream = t.CreateBlobStream(t.FieldByName(QStringLiteral("body")), bmRead);
    const QString text = QStringLiteral("Grüße");
    // "Grüße" has 5 UTF-16 units, so the stream delivers 10 bytes in the machine's byte order,
    // although the file itself holds UTF-8.
    EXPECT_EQ(stream->readAll(), QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2));
}

// Large BLOBs written through a stream keep every byte, whether the table
// lets them be written into the row in pieces or a trigger, CHECK
// constraint, index or enforced foreign key needs the whole value in the
// statement; and the row in memory holds exactly what was stored.
TEST_F(DatasetTest, LargeBlobsKeepTheirBytesThroughAStream) {
    constexpr int kMB = 1024 * 1024;
    // One schema for the same round of writes. In the statement log a write in place is recognized
    // by zeroblob(: the statement reserves the space and the bytes follow through the handle.
    // Whatever looks at the value while the statement runs would see zeros, which is why triggers
    // and CHECK constraints rule it out.
    struct Case {
        const char* name;
        const char* schema;
        bool foreignKeys;
        bool inPlace; // written into the row through the BLOB handle
    };
    const Case cases[] = {
        {"plain", "create table t(id integer primary key, data blob, other blob, tail text);", false, true},
        {"trigger",
         "create table t(id integer primary key, data blob, other blob, tail text);"
         "create table log(n, head);"
         "create trigger tl after update on t begin "
         "insert into log values (length(new.data), hex(substr(new.data, 1, 4))); end;"
         "create trigger ti after insert on t begin "
         "insert into log values (length(new.data), hex(substr(new.data, 1, 4))); end;",
         false, false},
        {"check",
         "create table t(id integer primary key, data blob check (substr(data, 1, 1) <> x'00'), "
         "other blob, tail text);",
         false, false},
        {"unique", "create table t(id integer primary key, data blob unique, other blob, tail text);", false,
         false},
        {"foreign key",
         "create table p(k blob primary key);"
         "create table t(id integer primary key, data blob references p(k), other blob, tail text);",
         true, false},
        {"parent of a foreign key",
         "create table t(id integer primary key, data blob, other blob, tail text);"
         "create table c(x references t(id) on update cascade);",
         true, false},
        {"foreign keys elsewhere",
         "create table p(k blob primary key); create table c(x references p(k));"
         "create table t(id integer primary key, data blob, other blob, tail text);",
         true, true},
    };
    // The sizes lie around the one mebibyte from which a BLOB may be written in place: 1048575
    // still travels in the statement, 1048576 does not. The empty value and 2097155 bytes are the
    // two ends.
    const int sizes[] = {0, kMB - 1, kMB, kMB + 1, 2 * kMB + 3};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with a new file. In the first there is nothing to remove, and the
        // result is ignored.
        QFile::remove(fPath);
        Shell(QString::fromLatin1(c.schema));
        OpenDb(fPath);
        // The setting belongs to the connection, so it is made after each OpenDb and not by the
        // shell.
        if (c.foreignKeys) fDb->SQLite3_ExecSQL(QStringLiteral("pragma foreign_keys = on"));
        TSQLiteMonitor monitor;
        QStringList log;
        monitor.SetOnProfile(
            [&](TASQLite3DB*, const char* s, std::uint64_t) { log << QString::fromUtf8(s); });
        TASQLite3Table t;
        t.SetConnection(fDb.get());
        t.SetTableName(QStringLiteral("t"));
        t.Open();
        std::vector<QByteArray> values;
        for (int size : sizes) {
            QByteArray bytes(size, '\0');
            // The formula gives values from 1 to 251 and never 0, so the first byte passes the
            // CHECK constraint in both directions. For size 1048576, byte 0 is 1048576 % 251 + 1 =
            // 150. The largest product, 2097154 * 131, is about 275 million and fits an int.
            for (int i = 0; i < size; ++i)
                bytes[i] = static_cast<char>((i * 131 + size) % 251 + 1);
            values.push_back(bytes);
            QByteArray reversed = bytes;
            std::reverse(reversed.begin(), reversed.end());
            // A column that references p(k) can take a value only once p has it, so both versions
            // are put there first. At size 0 the two are the same empty BLOB, and "or ignore"
            // passes over the duplicate key.
            if (c.foreignKeys)
                Shell(QStringLiteral("insert or ignore into p values (x'%1'), (x'%2');")
                          .arg(QLatin1String(bytes.toHex()), QLatin1String(reversed.toHex())));
            // Inserted, then written again in an edit, the second time with
            // other bytes of the same length.
            t.Append();
            t.FieldByName(QStringLiteral("tail"))->SetAsString(QStringLiteral("after"));
            {
                auto stream = t.CreateBlobStream(t.FieldByName(QStringLiteral("data")), bmWrite);
                // Writes in pieces of 307200 bytes: 1048576 bytes take four writes, the last of
                // 126976, because mid stops at the end. At size 0 nothing is written, and the new
                // row still gets an empty BLOB.
                for (int at = 0; at < size; at += 300 * 1024)
                    stream->write(reversed.mid(at, 300 * 1024));
            }
            t.Post();
            t.Edit();
            {
                auto stream = t.CreateBlobStream(t.FieldByName(QStringLiteral("data")), bmWrite);
                stream->write(bytes);
            }
            // Cleared between the insert and the update, so the count below covers the second Post
            // alone.
            log.clear();
            t.Post();
            // The row in memory is compared before anything is read again: after a write in place
            // it must hold the real bytes and not the reserved zeros.
            EXPECT_EQ(t.FieldByName(QStringLiteral("data"))->Value().Data().toByteArray(), bytes) << size;
            EXPECT_EQ(log.filter(QStringLiteral("zeroblob(")).size(), c.inPlace && size >= kMB ? 1 : 0)
                << size;
        }
        // The rows were added in order without a key, so SQLite numbered them from 1 and values[i]
        // is the row with id i + 1. other and tail are checked too, since they lie behind the BLOB
        // in the row.
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ(
                Shell(QStringLiteral("select typeof(data), length(data), typeof(other), tail, hex(data) "
                                     "from t where id = %1;")
                          .arg(i + 1)),
                QStringLiteral("blob|%1|null|after|%2")
                    .arg(values[i].size())
                    .arg(QLatin1String(values[i].toHex().toUpper())))
                << sizes[i];
        // 2097155 is the largest size, 2 * 1048576 + 3. It was logged twice, by the insert with
        // the reversed bytes and by the update with the final ones. Zeros in head would mean that
        // a trigger ran before the bytes were in place.
        if (QString::fromLatin1(c.name) == QStringLiteral("trigger")) {
            QByteArray reversed = values.back();
            std::reverse(reversed.begin(), reversed.end());
            EXPECT_EQ(Shell("select n, head from log where n = 2097155 order by rowid;"),
                      QStringLiteral("2097155|%1\n2097155|%2")
                          .arg(QLatin1String(reversed.left(4).toHex().toUpper()))
                          .arg(QLatin1String(values.back().left(4).toHex().toUpper())));
        }
        // A row whose rowid an edit changes takes the BLOB with it.
        QByteArray moved = values[2];
        std::reverse(moved.begin(), moved.end());
        t.Last();
        t.Edit();
        t.FieldByName(QStringLiteral("id"))->SetAsLargeInt(100);
        // The temporary stream ends with this statement, ahead of Post, so the field has its new
        // value when the row is posted under its new rowid.
        t.CreateBlobStream(t.FieldByName(QStringLiteral("data")), bmWrite)->write(moved);
        t.Post();
        EXPECT_EQ(Shell("select hex(data) from t where id = 100;"),
                  QString::fromLatin1(moved.toHex().toUpper()));
        // The last row went from id 5 to 100 and is still the highest, so reading in rowid order
        // gives the values in the order of this list.
        values.back() = moved;
        // Read back in a dataset of its own.
        TASQLite3Table again;
        again.SetConnection(fDb.get());
        again.SetTableName(QStringLiteral("t"));
        again.Open();
        for (const QByteArray& bytes : values) {
            auto stream = again.CreateBlobStream(again.FieldByName(QStringLiteral("data")), bmRead);
            EXPECT_EQ(stream->readAll(), bytes);
            again.Next();
        }
        // Both tables are still in scope when the connection is dropped, so they are closed first.
        // The next turn then removes a file that nothing holds open.
        t.Close();
        again.Close();
        fDb.reset();
    }
}

TEST_F(DatasetTest, LargeBlobsReadIntoATableKeepEveryValue) {
    // Values of every storage class, large and small, in columns declared
    // for BLOBs and in others: a table reads each exactly as a query of the
    // same rows does, and as the shell shows it.
    Shell(
        "create table t(id integer primary key, data blob, plain, other integer, \"we\"\"ird\" mediumblob);"
        "insert into t values (1, randomblob(1048576 + 7), randomblob(2097152), randomblob(1048576), x'01');"
        "insert into t values (2, randomblob(1048575), null, 42, randomblob(1048576));"
        "insert into t values (3, replace(hex(zeroblob(600000)), '00', 'xy'), x'', 1.5, null);"
        "insert into t values (4, null, 7, 'text', 2.5);"
        "insert into t values (5, x'', randomblob(3000000), null, randomblob(1048576));"
        "create table w(k primary key, data blob) without rowid; insert into w select id, data from t;"
        "create table r(rowid, data blob); insert into r select id, data from t;");
    OpenDb(fPath);
    // A temporary table belongs to this connection and the shell cannot see it. The query used as
    // reference runs on the same connection, so it can.
    fDb->SQLite3_ExecSQL(
        QStringLiteral("create temp table tt(id integer primary key, data blob, plain, other integer, "
                       "\"we\"\"ird\" mediumblob); insert into tt select * from t"));
    // One way of opening a table. The same clauses are put together by hand for a plain query, and
    // the two results must agree in rows, order, values and storage classes.
    struct Case {
        const char* table;
        const char* filter;
        const char* orderBy;
        int limit;
        int offset;
        bool inTransaction; // the BLOBs changed in a transaction not yet committed
        bool byHandle;      // large BLOBs are read through the BLOB handle
    };
    const Case cases[] = {
        {"t", "", "", 0, 0, false, true},                        // every row
        {"main.t", "id >= 2", "data desc", 0, 0, false, true},   // a filter and an order
        {"t", "", "2", 0, 0, false, false},                      // a column number
        {"t", "", "id desc", 2, 1, false, true},                 // a page
        {"\"t\"", "plain is not null", "", 1000, 0, true, true}, // in a transaction
        {"temp.tt", "", "", 0, 0, false, true},                  // a temporary table
        {"w", "", "", 0, 0, false, false},                       // without rowid
        {"r", "", "", 0, 0, false, true},                        // the rowid under another name
    };
    TSQLiteMonitor monitor;
    QStringList log;
    monitor.SetOnProfile([&](TASQLite3DB*, const char* s, std::uint64_t) { log << QString::fromUtf8(s); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        SCOPED_TRACE(c.orderBy);
        // Enlarges two BLOBs without committing. The table has to read them on this connection,
        // within the transaction, because the file as others see it still has the old ones.
        if (c.inTransaction) {
            fDb->StartTransaction();
            fDb->SQLite3_ExecSQL(
                QStringLiteral("update t set data = randomblob(1048576 * 2) where id in (1, 5)"));
        }
        TASQLite3Table table;
        table.SetConnection(fDb.get());
        table.SetRecordLimit(c.limit);
        table.SetRecordOffset(c.offset);
        table.SetOrderBy(QString::fromLatin1(c.orderBy));
        table.SetFilter(QString::fromLatin1(c.filter));
        table.SetTableName(QString::fromLatin1(c.table));
        log.clear();
        table.Open();
        // A statement with typeof( in it is the mark of the reading that leaves large BLOBs to the
        // handle. It has to be run once where that is possible and not at all otherwise.
        EXPECT_EQ(log.filter(QStringLiteral("typeof(")).size(), c.byHandle ? 1 : 0);
        QString sql = QStringLiteral("select * from ") + QString::fromLatin1(c.table);
        if (*c.filter) sql += QStringLiteral(" where ") + QString::fromLatin1(c.filter);
        if (*c.orderBy) sql += QStringLiteral(" order by ") + QString::fromLatin1(c.orderBy);
        if (c.limit) sql += QStringLiteral(" limit %1 offset %2").arg(c.limit).arg(c.offset);
        TASQLite3Query query;
        query.SetConnection(fDb.get());
        query.SetSQL(sql);
        query.Open();
        ASSERT_EQ(table.RecordCount(), query.RecordCount());
        ASSERT_EQ(table.FieldCount(), query.FieldCount());
        // Without rows the loop below would compare nothing and the case would pass unnoticed.
        ASSERT_GT(table.RecordCount(), 0);
        for (; !query.Eof(); query.Next(), table.Next()) {
            for (int f = 0; f < query.FieldCount(); ++f) {
                const TValue expected = query.Fields(f)->Value();
                const TValue value = table.Fields(f)->Value();
                EXPECT_TRUE(value == expected)
                    << query.Fields(f)->FieldName().toStdString() << " of row " << table.RecNo();
                EXPECT_EQ(value.StorageClass(), expected.StorageClass());
            }
        }
        if (c.inTransaction) {
            // The table reads what the transaction wrote, not yet in the file.
            for (table.First(); !table.Eof(); table.Next()) {
                const std::int64_t id = table.FieldByName(QStringLiteral("id"))->AsLargeInt();
                auto stream = table.CreateBlobStream(table.FieldByName(QStringLiteral("data")), bmRead);
                // These are the two rows the update gave 1048576 * 2 = 2097152 bytes. Both pass
                // this case's filter, because their plain column is not NULL.
                if (id == 1 || id == 5) {
                    EXPECT_EQ(stream->readAll().size(), 2 * 1024 * 1024);
                }
            }
            // Puts the shorter BLOBs back. Row 1 again has 1048576 + 7 bytes for the checks after
            // the loop.
            fDb->RollBack();
        }
    }
    // The shell confirms the bytes of the large values read by the table.
    TASQLite3Table table;
    table.SetConnection(fDb.get());
    table.SetTableName(QStringLiteral("t"));
    table.Open();
    for (; !table.Eof(); table.Next())
        for (const char* column : {"data", "plain", "we\"ird"}) {
            const TValue value = table.FieldByName(QString::fromLatin1(column))->Value();
            QByteArray bytes = value.Data().toByteArray();
            // The shell's hex() shows the UTF-8 bytes of a text, so a QString has to be encoded
            // before it is compared. This matters for row 3, whose data is text in a BLOB column:
            // 600000 zero bytes give 1200000 hex digits, and replacing each 00 by xy keeps the
            // length.
            if (value.Data().typeId() == QMetaType::QString) bytes = value.Data().toString().toUtf8();
            // The third column has a quote in its name, which SQL wants doubled inside a quoted
            // name: we"ird becomes "we""ird". FieldByName above takes the plain name.
            const QString expected =
                Shell(QStringLiteral("select typeof(\"%1\"), hex(\"%1\") from t where id = %2;")
                          .arg(QString::fromLatin1(column).replace(u'"', QStringLiteral("\"\"")))
                          .arg(table.FieldByName(QStringLiteral("id"))->AsLargeInt()));
            const char* type = value.IsNull()                       ? "null"
                               : value.StorageClass() == sclBlob    ? "blob"
                               : value.StorageClass() == sclText    ? "text"
                               : value.StorageClass() == sclInteger ? "integer"
                                                                    : "real";
            // Numbers are left out, because hex() of a number shows the digits of its text and not
            // its stored bytes. NULL stays in: hex(NULL) is empty, and both sides give "null|".
            if (value.IsNull() || value.StorageClass() == sclBlob || value.StorageClass() == sclText) {
                EXPECT_EQ(
                    QStringLiteral("%1|%2").arg(QLatin1String(type), QLatin1String(bytes.toHex().toUpper())),
                    expected)
                    << column;
            }
        }
    // A row read back after an edit keeps the large BLOB that did not change,
    // and takes the one a trigger changed.
    table.First();
    TField* data = table.FieldByName(QStringLiteral("data"));
    const QByteArray before = data->Value().Data().toByteArray();
    ASSERT_GE(before.size(), 1024 * 1024);
    table.Edit();
    table.FieldByName(QStringLiteral("other"))->SetAsLargeInt(5);
    log.clear();
    table.Post();
    EXPECT_EQ(log.filter(QStringLiteral("typeof(")).size(), 1);
    // QByteArray shares its data between copies, so an equal address proves that the row read back
    // after Post reused the buffer already in memory. Equal bytes alone would not show that.
    EXPECT_EQ(data->Value().Data().toByteArray().constData(), before.constData()); // the same bytes, shared
    table.Close();
    // The trigger replaces data by other bytes of the same length, so comparing lengths is not
    // enough to notice the change. It fires only when other becomes -1, and its own update sets
    // data alone, so it does not set itself off again.
    fDb->SQLite3_ExecSQL(
        QStringLiteral("create trigger tr after update of other on t when new.other = -1 begin "
                       "update t set data = randomblob(length(old.data)) where id = new.id; end"));
    table.Open();
    // The table was closed and opened again, so the field is looked up anew and the earlier
    // pointer is not used.
    data = table.FieldByName(QStringLiteral("data"));
    table.Edit();
    table.FieldByName(QStringLiteral("other"))->SetAsLargeInt(-1);
    table.Post();
    const QByteArray after = data->Value().Data().toByteArray();
    EXPECT_EQ(after.size(), before.size());
    EXPECT_NE(after, before);
    EXPECT_EQ(QString::fromLatin1(after.toHex().toUpper()), Shell("select hex(data) from t where id = 1;"));
}

// Disconnecting closes the query that has the same owner as the connection and leaves alone the
// one without an owner. Its rows were read into memory by Open, so they can still be read with the
// connection gone.
TEST_F(DatasetTest, ClosingTheConnectionClosesItsDatasets) {
    Shell("create table t(a); insert into t values (1);");
    QObject owner;
    auto* db = new TBkSqlite3DB(&owner);
    db->SetDatabase(fPath);
    db->SetConnected(true);
    auto* q = new TASQLite3Query(&owner);
    q->SetConnection(db);
    q->SetSQL(QStringLiteral("select * from t"));
    q->Open();
    // Declared after owner and therefore destroyed before it, while the connection it points to
    // still exists.
    TASQLite3Query elsewhere;
    elsewhere.SetConnection(db);
    elsewhere.SetSQL(QStringLiteral("select * from t"));
    elsewhere.Open();
    db->SetConnected(false);
    EXPECT_FALSE(q->Active());
    EXPECT_TRUE(elsewhere.Active()); // its window closes it
    EXPECT_EQ(elsewhere.Fields(0)->AsInteger(), 1);
}

} // namespace

namespace {

// In this mode text goes into the file as code page bytes, without conversion to UTF-8, and a text
// column becomes ftString where the first test gets ftWideString.
TEST_F(DatasetTest, AnsiModeReadsAndWritesTheCodePage) {
    // The code page is a setting of the whole process, so it is remembered here and restored at
    // the end. The checks in between are EXPECT and not ASSERT, so that a failed one does not
    // return before the restoring line.
    const int previous = AnsiCodePage();
    SetAnsiCodePage(1252);
    OpenDb(fPath);
    TBkSqliteMapper mapper;
    mapper.SetEncoding(emAnsi);
    fDb->SetMapper(&mapper);
    fDb->SQLite3_ExecSQL(QStringLiteral("create table t(name text); insert into t values ('Café')"));
    // In code page 1252 é is the single byte E9, which gives 43 61 66 E9. UTF-8 would have stored
    // C3 A9 in its place.
    EXPECT_EQ(Shell("select hex(name) from t;"), QStringLiteral("436166E9"));
    TASQLite3Query q;
    q.SetConnection(fDb.get());
    q.SetSQL(QStringLiteral("select name from t"));
    q.Open();
    EXPECT_EQ(q.Fields(0)->DataType(), ftString);
    EXPECT_EQ(q.Fields(0)->AsString(), QStringLiteral("Café"));
    SetAnsiCodePage(previous);
}

} // namespace
