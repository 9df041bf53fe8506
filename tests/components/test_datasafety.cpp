// What the datasets write is what the user gave: integers with all their
// digits, bytes as bytes, and rows of tables without rowid found by their
// primary key. Every stored value is checked with the sqlcipher shell.
#include "components/bksqlite3db.h"
#include "components/blobstream.h"
#include "components/sqlitedatasets.h"
#include "components/sqliteengine.h"
#include "errorof.h"
#include "support/testsupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The program's default type mappings (the configuration's defaults): the
// integer names map to the 32-bit and smaller integer kinds, the decimal
// names to the float kind.
void AddProgramDefaultMappings(TBkSqliteMapper& mapper) {
    const struct {
        const char* type;
        TFieldType field;
    } mappings[] = {
        {"bigint", ftLargeint},   {"int", ftInteger},     {"integer", ftInteger},   {"smallint", ftSmallint},
        {"tinyint", ftByte},      {"decimal", ftFloat},   {"float", ftFloat},       {"numeric", ftFloat},
        {"currency", ftCurrency}, {"real", ftFloat},      {"datetime", ftDateTime}, {"timestamp", ftDateTime},
        {"date", ftDate},         {"time", ftTime},       {"blob", ftBlob},         {"clob", ftBlob},
        {"image", ftBlob},        {"graphic", ftGraphic}, {"memo", ftWideMemo},
    };
    for (const auto& m : mappings) {
        TMapItem* item = mapper.Mappings()->Add();
        item->SetDataType(QLatin1String(m.type));
        item->SetFieldType(m.field);
        item->SetEnabled(true);
    }
}

class DataSafetyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fDir.isValid());
        fPath = fDir.path() + QStringLiteral("/safety.db");
    }
    void OpenDb() {
        fDb = std::make_unique<TBkSqlite3DB>();
        fDb->SetDatabase(fPath);
        fDb->SetConnected(true);
        AddProgramDefaultMappings(fMapper);
        fDb->SetMapper(&fMapper);
    }
    QString Shell(const QString& script) const { return testsupport::RunShell(fPath, script); }

    QTemporaryDir fDir;
    QString fPath;
    TBkSqliteMapper fMapper;
    std::unique_ptr<TBkSqlite3DB> fDb;
};

TEST_F(DataSafetyTest, TypedIntegersAreStoredWithAllTheirDigitsAsTheShellStoresThem) {
    const QString columns =
        QStringLiteral("(i integer, s smallint, b tinyint, n numeric, r real, d decimal(10,2))");
    Shell(QStringLiteral("create table t%1; create table shell%1;").arg(columns));
    OpenDb();
    struct Case {
        const char* column;
        const char* typed;
    };
    const Case cases[] = {
        {"i", "6000000000"},
        {"i", "-9223372036854775808"},
        {"i", "9223372036854775807"},
        {"s", "70000"},
        {"b", "300"},
        {"n", "9007199254740993"},
        {"r", "9007199254740993"},
        {"d", "9007199254740993"},
        {"n", "1.5"},
        {"r", "-12"},
        {"n", "+42"},
        {"n", "99999999999999999999"},
    };
    TASQLite3Table t;
    t.SetConnection(fDb.get());
    t.SetTableName(QStringLiteral("t"));
    t.Open();
    ASSERT_EQ(t.FieldByName(QStringLiteral("i"))->DataType(), ftInteger);
    ASSERT_EQ(t.FieldByName(QStringLiteral("n"))->DataType(), ftFloat);
    QString shellInserts;
    for (const Case& c : cases) {
        t.Append();
        t.FieldByName(QLatin1String(c.column))->SetAsString(QLatin1String(c.typed));
        t.Post();
        shellInserts += QStringLiteral("insert into shell(%1) values (%2);").arg(c.column, c.typed);
    }
    Shell(shellInserts);
    const QString query = QStringLiteral(
        "select quote(i), typeof(i), quote(s), quote(b), quote(n), typeof(n), quote(r), typeof(r), quote(d) "
        "from %1 order by rowid;");
    const QStringList stored = Shell(query.arg(QStringLiteral("t"))).split(u'\n');
    const QStringList expected = Shell(query.arg(QStringLiteral("shell"))).split(u'\n');
    ASSERT_EQ(stored.size(), static_cast<qsizetype>(std::size(cases)));
    for (qsizetype k = 0; k < stored.size(); ++k)
        EXPECT_EQ(stored[k], expected[k]) << cases[k].column << " = " << cases[k].typed;
    EXPECT_EQ(Shell("select i from t where rowid = 1;"), QStringLiteral("6000000000"));
    EXPECT_EQ(Shell("select n, typeof(n) from t where rowid = 6;"),
              QStringLiteral("9007199254740993|integer"));

    // The value read back is the whole integer, and an edit writes it whole.
    t.First();
    EXPECT_EQ(t.FieldByName(QStringLiteral("i"))->AsLargeInt(), 6000000000LL);
    t.Edit();
    t.FieldByName(QStringLiteral("i"))->SetAsString(QStringLiteral("6000000001"));
    t.Post();
    EXPECT_EQ(Shell("select i from t where rowid = 1;"), QStringLiteral("6000000001"));
    EXPECT_EQ(t.FieldByName(QStringLiteral("i"))->AsLargeInt(), 6000000001LL);

    // A free-standing integer parameter binds 64 bits too.
    TField big(QStringLiteral("v"), ftInteger);
    big.SetAsLargeInt(-6000000000LL);
    TFieldList params{&big};
    fDb->SQLite3_ExecSQL(QStringLiteral("update t set s = :0 where rowid = 2"), &params);
    EXPECT_EQ(Shell("select s from t where rowid = 2;"), QStringLiteral("-6000000000"));
}

TEST_F(DataSafetyTest, BytesWrittenThroughAStreamAreStoredAsABlobWhateverTheDeclaredType) {
    Shell("create table t(id integer primary key, lb longblob, nt, tx text, bl blob, mm memo);"
          "insert into t(id, tx) values (1, 'was text');");
    OpenDb();
    // Not UTF-8, not UTF-16 (odd length, a lone surrogate), with a NUL.
    const QByteArray bytes("\xff\xfe\x00\xd8\x41\x80\x01", 7);
    TASQLite3Table t;
    t.SetConnection(fDb.get());
    t.SetTableName(QStringLiteral("t"));
    t.Open();
    const char* const columns[] = {"lb", "nt", "tx", "bl", "mm"};
    t.Edit();
    for (const char* column : columns) {
        auto stream = t.CreateBlobStream(t.FieldByName(QLatin1String(column)), bmWrite);
        ASSERT_EQ(stream->write(bytes), bytes.size());
    }
    t.Post();
    for (const char* column : columns)
        EXPECT_EQ(Shell(QStringLiteral("select typeof(%1), hex(%1) from t;").arg(column)),
                  QStringLiteral("blob|FFFE00D8418001"))
            << column;
    // In memory too, byte for byte.
    for (const char* column : columns)
        EXPECT_EQ(t.FieldByName(QLatin1String(column))->AsBytes(), bytes) << column;

    // Read and written back: still a BLOB of exactly the stream's bytes.
    t.Edit();
    {
        auto stream = t.CreateBlobStream(t.FieldByName(QStringLiteral("lb")), bmReadWrite);
        EXPECT_EQ(stream->readAll(), bytes);
        stream->write("\x00", 1);
    }
    t.Post();
    EXPECT_EQ(Shell("select typeof(lb), hex(lb) from t;"), QStringLiteral("blob|FFFE00D841800100"));
}

TEST_F(DataSafetyTest, WithoutRowIdTableRowsAreFoundByTheirPrimaryKey) {
    // A two-column key (one column descending); a column named rowid that is
    // an ordinary column here; and rows that agree on everything but the key.
    Shell(
        "create table w(grp text, n integer, rowid text, note text, primary key(grp, n desc)) without rowid;"
        "insert into w values ('a', 1, 'x', 'first'), ('a', 2, 'x', 'second'), ('b', 1, 'x', 'third');"
        "create table plain(id integer primary key, v text); insert into plain values (7, 'seven');");
    OpenDb();
    TASQLite3Table w;
    w.SetConnection(fDb.get());
    w.SetTableName(QStringLiteral("w"));
    w.Open();
    EXPECT_EQ(w.KeyColumns(), QStringList({"grp", "n"}));
    ASSERT_EQ(w.RecordCount(), 3);
    ASSERT_EQ(w.FieldCount(), 4);

    // One changed field: only that field of that row.
    const QString before = Shell(".dump w");
    w.First();
    ASSERT_EQ(w.FieldByName(QStringLiteral("note"))->AsString(), QStringLiteral("second"));
    w.Edit();
    w.FieldByName(QStringLiteral("note"))->SetAsString(QStringLiteral("2nd"));
    w.Post();
    EXPECT_EQ(w.SQL().join(u'\n'),
              QStringLiteral(
                  "update w set \n[note]=:3\n where [grp]=:4 and [n]=:5 and [rowid] IS :6 and [note] IS :7"));
    EXPECT_EQ(Shell("select grp, n, rowid, note from w order by grp, n;"),
              QStringLiteral("a|1|x|first\na|2|x|2nd\nb|1|x|third"));
    EXPECT_NE(Shell(".dump w"), before);

    // Changing the key moves the row; it is found again by its new key.
    w.Edit();
    w.FieldByName(QStringLiteral("n"))->SetAsString(QStringLiteral("5"));
    w.Post();
    EXPECT_EQ(Shell("select grp, n, note from w order by grp, n;"),
              QStringLiteral("a|1|first\na|5|2nd\nb|1|third"));
    w.Edit();
    w.FieldByName(QStringLiteral("note"))->SetAsString(QStringLiteral("fifth"));
    w.Post();
    EXPECT_EQ(Shell("select note from w where grp = 'a' and n = 5;"), QStringLiteral("fifth"));

    // Insert, then edit the new row; delete another.
    w.Append();
    w.FieldByName(QStringLiteral("grp"))->SetAsString(QStringLiteral("c"));
    w.FieldByName(QStringLiteral("n"))->SetAsString(QStringLiteral("9"));
    w.Post();
    w.Edit();
    w.FieldByName(QStringLiteral("note"))->SetAsString(QStringLiteral("new"));
    w.Post();
    w.First();
    while (w.FieldByName(QStringLiteral("note"))->AsString() != QLatin1String("third"))
        w.Next();
    w.Delete();
    EXPECT_EQ(Shell("select grp, n, rowid, note from w order by grp, n;"),
              QStringLiteral("a|1|x|first\na|5|x|fifth\nc|9||new"));

    // A row deleted by another connection: an error, nothing else changes.
    Shell("delete from w where grp = 'c';");
    w.Last();
    w.Edit();
    w.FieldByName(QStringLiteral("note"))->SetAsString(QStringLiteral("ghost"));
    EXPECT_THROW(w.Post(), Exception);
    w.Cancel();
    EXPECT_EQ(Shell("select count(*) from w;"), QStringLiteral("2"));

    // A table with a rowid keeps being written by rowid.
    TASQLite3Table plain;
    plain.SetConnection(fDb.get());
    plain.SetTableName(QStringLiteral("plain"));
    plain.Open();
    EXPECT_TRUE(plain.KeyColumns().isEmpty());
    plain.Edit();
    plain.FieldByName(QStringLiteral("v"))->SetAsString(QStringLiteral("SEVEN"));
    plain.Post();
    EXPECT_TRUE(
        plain.SQL().join(u'\n').endsWith(QLatin1String(" where rowid=:2 and [id] IS :3 and [v] IS :4")));
    EXPECT_EQ(Shell("select id, v from plain;"), QStringLiteral("7|SEVEN"));
}

TEST_F(DataSafetyTest, WithoutRowIdKeysMatchByStorageClassNotByFieldType) {
    // Keys that are equal as texts or as numbers but differ in storage class,
    // and a text in an INTEGER key column: each edit reaches its own row only.
    Shell("create table m(k primary key, v text) without rowid;"
          "insert into m values (1, 'int'), ('1', 'text'), (x'31', 'blob'), (1.5, 'real');"
          "create table n(k integer primary key, v text) without rowid;"
          "insert into n values (0, 'zero'), ('abc', 'word');");
    OpenDb();
    TASQLite3Table m;
    m.SetConnection(fDb.get());
    m.SetTableName(QStringLiteral("m"));
    m.Open();
    ASSERT_EQ(m.RecordCount(), 4);
    for (int row = 0; row < m.RecordCount(); ++row) {
        m.SetRecNo(row);
        m.Edit();
        TField* v = m.FieldByName(QStringLiteral("v"));
        v->SetAsString(v->AsString() + QStringLiteral("!"));
        m.Post();
    }
    EXPECT_EQ(Shell("select typeof(k), quote(k), v from m order by typeof(k), k;"),
              QStringLiteral("blob|X'31'|blob!\ninteger|1|int!\nreal|1.5|real!\ntext|'1'|text!"));
    m.First();
    m.Delete();
    EXPECT_EQ(Shell("select count(*) from m;"), QStringLiteral("3"));

    TASQLite3Table n;
    n.SetConnection(fDb.get());
    n.SetTableName(QStringLiteral("n"));
    n.Open();
    ASSERT_EQ(n.FieldByName(QStringLiteral("k"))->DataType(), ftInteger);
    n.Last();
    ASSERT_EQ(n.FieldByName(QStringLiteral("v"))->AsString(), QStringLiteral("word"));
    n.Edit();
    n.FieldByName(QStringLiteral("v"))->SetAsString(QStringLiteral("WORD"));
    n.Post();
    n.Delete();
    EXPECT_EQ(Shell("select quote(k), v from n;"), QStringLiteral("0|zero"));
}

TEST_F(DataSafetyTest, WithoutRowIdTableInAnAttachedDatabase) {
    const QString other = fDir.path() + QStringLiteral("/other.db");
    testsupport::RunShell(
        other, "create table w(k text primary key, v) without rowid; insert into w values ('a', 1);");
    Shell("create table w(k text primary key, v) without rowid; insert into w values ('a', 100);");
    OpenDb();
    fDb->SQLite3_ExecSQL(QStringLiteral("attach database '%1' as other").arg(other));
    TASQLite3Table w;
    w.SetConnection(fDb.get());
    w.SetTableName(QStringLiteral("other.[w]"));
    w.Open();
    EXPECT_EQ(w.KeyColumns(), QStringList{"k"});
    w.Edit();
    w.FieldByName(QStringLiteral("v"))->SetAsString(QStringLiteral("2"));
    w.Post();
    fDb->SetConnected(false);
    EXPECT_EQ(testsupport::RunShell(other, "select k, v from w;"), QStringLiteral("a|2"));
    EXPECT_EQ(Shell("select k, v from w;"), QStringLiteral("a|100"));
}

TEST_F(DataSafetyTest, ANullWrittenIntoAWideMemoColumnStaysNull) {
    Shell("create table t(id integer primary key, mm memo, tx text);"
          "insert into t values (1, 'was text', 'a'), (2, '', 'b');");
    OpenDb();
    TASQLite3Table t;
    t.SetConnection(fDb.get());
    t.SetTableName(QStringLiteral("t"));
    t.Open();
    ASSERT_EQ(t.FieldByName(QStringLiteral("mm"))->DataType(), ftWideMemo);
    // Cleared to NULL in an edit, and given NULL in a new row.
    t.First();
    t.Edit();
    t.FieldByName(QStringLiteral("mm"))->Clear();
    t.Post();
    t.Append();
    t.FieldByName(QStringLiteral("id"))->SetAsString(QStringLiteral("3"));
    t.FieldByName(QStringLiteral("mm"))->Clear();
    t.FieldByName(QStringLiteral("tx"))->SetAsString(QStringLiteral("c"));
    t.Post();
    // The empty text of row 2 stays an empty text.
    EXPECT_EQ(Shell("select id, typeof(mm), quote(mm), tx from t order by id;"),
              QStringLiteral("1|null|NULL|a\n2|text|''|b\n3|null|NULL|c"));
    EXPECT_TRUE(t.FieldByName(QStringLiteral("mm"))->IsNull());
}

TEST_F(DataSafetyTest, ABooleanFieldStoresWhatWasTypedOrRefusesIt) {
    Shell("create table b(id integer primary key, flag boolean); insert into b values (1, 1), (2, 5);");
    TMapItem* item = fMapper.Mappings()->Add();
    item->SetDataType(QStringLiteral("boolean"));
    item->SetFieldType(ftBoolean);
    item->SetEnabled(true);
    OpenDb();
    TASQLite3Table b;
    b.SetConnection(fDb.get());
    b.SetTableName(QStringLiteral("b"));
    b.Open();
    ASSERT_EQ(b.FieldByName(QStringLiteral("flag"))->DataType(), ftBoolean);
    struct {
        const char* typed;
        const char* stored; // nullptr: refused, the row keeps its value
    } cases[] = {{"5", nullptr}, {"yes", nullptr}, {"-1", nullptr}, {"0.5", nullptr}, {"true", "1"},
                 {"FALSE", "0"}, {"1", "1"},       {" 0 ", "0"},    {"", "NULL"}};
    for (const auto& c : cases) {
        Shell("update b set flag = 1 where id = 1;");
        b.Refresh();
        b.First();
        b.Edit();
        TField* flag = b.FieldByName(QStringLiteral("flag"));
        if (!c.stored) {
            try {
                flag->SetAsString(QLatin1String(c.typed));
                ADD_FAILURE() << c.typed << " was taken";
            } catch (const EDatabaseError& e) {
                EXPECT_EQ(e.Message(), QStringLiteral("'%1' is not a valid boolean value").arg(c.typed));
            }
            b.Cancel();
            EXPECT_EQ(Shell("select quote(flag) from b where id = 1;"), QStringLiteral("1")) << c.typed;
            continue;
        }
        flag->SetAsString(QLatin1String(c.typed));
        b.Post();
        EXPECT_EQ(Shell("select quote(flag) from b where id = 1;"), QLatin1String(c.stored)) << c.typed;
    }
    // A number the file holds is written back as that number, not as 1.
    b.Last();
    TField* id = b.FieldByName(QStringLiteral("id"));
    ASSERT_EQ(id->AsInteger(), 2);
    b.Edit();
    id->SetAsString(QStringLiteral("20"));
    TField* flag = b.FieldByName(QStringLiteral("flag"));
    flag->SetValue(flag->Value());
    b.Post();
    EXPECT_EQ(Shell("select id, quote(flag) from b order by id;"), QStringLiteral("1|NULL\n20|5"));
}

TEST_F(DataSafetyTest, ARowidHiddenByAColumnIsReadUnderANameNoColumnTakes) {
    // Column values that collide (5, 5), a NULL, and values that are other
    // rows' rowids: none of them may pick the row an edit reaches.
    Shell("create table a(rowid integer, v text);"
          "insert into a values (5, 'a'), (5, 'b'), (null, 'c'), (1, 'd');"
          "create table b(rowid integer, _rowid_ integer, v text);"
          "insert into b values (2, 2, 'a'), (1, 1, 'b');"
          "create table k(rowid, _rowid_, oid, code text primary key, v text);"
          "insert into k values (1, 1, 1, 'x', 'a'), (1, 1, 1, 'y', 'b');"
          "create table n(rowid, _rowid_, oid, v text);"
          "insert into n values (1, 1, 1, 'a'), (1, 1, 1, 'b');");
    OpenDb();
    struct {
        const char* table;
        const char* rowIdName;
        QStringList keys;
        const char* query;
        const char* stored;
    } cases[] = {
        {"a", "_rowid_", {}, "select quote(rowid), v from a order by _rowid_;", "5|A\nNULL|c\n1|d\nNULL|NEW"},
        {"b",
         "oid",
         {},
         "select quote(rowid), quote(_rowid_), v from b order by oid;",
         "2|2|A\nNULL|NULL|NEW"},
        {"k",
         "rowid",
         {"code"},
         "select quote(rowid), quote(oid), code, v from k order by code;",
         "1|1|x|A\nNULL|NULL|z|NEW"},
    };
    for (const auto& c : cases) {
        TASQLite3Table t;
        t.SetConnection(fDb.get());
        t.SetTableName(QLatin1String(c.table));
        t.Open();
        EXPECT_EQ(t.KeyColumns(), c.keys) << c.table;
        if (c.keys.isEmpty()) {
            EXPECT_EQ(t.RowIdName(), QLatin1String(c.rowIdName)) << c.table;
        }
        EXPECT_FALSE(t.ReadOnly()) << c.table;
        EXPECT_TRUE(t.ReadOnlyReason().isEmpty()) << c.table;
        // Edit the first row ('a'), delete the second ('b'), add one and edit it.
        t.First();
        ASSERT_EQ(t.FieldByName(QStringLiteral("v"))->AsString(), QStringLiteral("a")) << c.table;
        t.Edit();
        t.FieldByName(QStringLiteral("v"))->SetAsString(QStringLiteral("A"));
        t.Post();
        t.Next();
        ASSERT_EQ(t.FieldByName(QStringLiteral("v"))->AsString(), QStringLiteral("b")) << c.table;
        t.Delete();
        t.Append();
        if (!c.keys.isEmpty()) t.FieldByName(QStringLiteral("code"))->SetAsString(QStringLiteral("z"));
        t.FieldByName(QStringLiteral("v"))->SetAsString(QStringLiteral("new"));
        t.Post();
        t.Edit();
        t.FieldByName(QStringLiteral("v"))->SetAsString(QStringLiteral("NEW"));
        t.Post();
        EXPECT_EQ(Shell(QLatin1String(c.query)), QLatin1String(c.stored)) << c.table;
    }

    // All three names taken and no key: read-only, said why, nothing written.
    TASQLite3Table n;
    n.SetConnection(fDb.get());
    n.SetTableName(QStringLiteral("n"));
    n.Open();
    EXPECT_TRUE(n.ReadOnly());
    EXPECT_EQ(
        n.ReadOnlyReason(),
        QStringLiteral("The columns of n take every name of the rowid (rowid, _rowid_ and oid) and it has "
                       "no primary key: its rows cannot be told apart, so it is shown read-only."));
    EXPECT_EQ(n.RecordCount(), 2);
    n.First();
    EXPECT_THROW(n.Delete(), ESQLiteError);
    n.SetReadOnly(false);
    n.Edit();
    n.FieldByName(QStringLiteral("v"))->SetAsString(QStringLiteral("A"));
    EXPECT_THROW(n.Post(), ESQLiteError);
    n.Cancel();
    EXPECT_EQ(Shell("select v from n;"), QStringLiteral("a\nb"));
    // Another table on the same dataset is told apart again.
    n.Close();
    n.SetTableName(QStringLiteral("b"));
    n.Open();
    EXPECT_FALSE(n.ReadOnly());
    EXPECT_TRUE(n.ReadOnlyReason().isEmpty());
    EXPECT_EQ(n.RowIdName(), QStringLiteral("oid"));
}

TASQLite3Table* OpenTable(TASQLite3Table& t, TBkSqlite3DB* db, const char* name) {
    t.SetConnection(db);
    t.SetTableName(QLatin1String(name));
    t.Open();
    return &t;
}

// Moves to the first row whose v is value.
bool GoToV(TASQLite3Table& t, const char* value) {
    for (t.First(); !t.Eof(); t.Next())
        if (t.FieldByName(QStringLiteral("v"))->AsString() == QLatin1String(value)) return true;
    return false;
}

TEST_F(DataSafetyTest, ARowWhoseKeyIsNullIsFoundByItsValuesAndRefusedWhenOthersHoldThemToo) {
    // Every name of the rowid is a column: rows are found by the primary
    // key, which a key other than INTEGER PRIMARY KEY lets be NULL, and
    // several times where NULL is part of it. Such a row is found by all its
    // values, NULL by IS.
    Shell("create table k(rowid, _rowid_, oid, code text primary key, v text);"
          "insert into k values (1, 1, 1, 'x', 'a'), (2, 2, 2, null, 'b'), (3, 3, 3, null, 'c');"
          "create table d(rowid, _rowid_, oid, code text, n integer, v text, primary key (code, n));"
          "insert into d values (1, 1, 1, null, 1, 'a'), (1, 1, 1, null, 1, 'b'), (1, 1, 1, null, 1, 'b'),"
          " (1, 1, 1, 'y', 1, 'c');");
    OpenDb();

    // Rows with a NULL key that differ elsewhere are edited and deleted
    // like any other, each its own.
    TASQLite3Table k;
    OpenTable(k, fDb.get(), "k");
    ASSERT_EQ(k.KeyColumns(), QStringList{QStringLiteral("code")});
    ASSERT_TRUE(GoToV(k, "b"));
    for (const char* value : {"B", "BB"}) {
        k.Edit();
        k.FieldByName(QStringLiteral("v"))->SetAsString(QLatin1String(value));
        k.Post();
        EXPECT_EQ(k.FieldByName(QStringLiteral("v"))->AsString(), QLatin1String(value));
    }
    EXPECT_EQ(Shell("select quote(code), v from k order by v;"), QStringLiteral("NULL|BB\n'x'|a\nNULL|c"));
    ASSERT_TRUE(GoToV(k, "BB"));
    k.Delete();
    EXPECT_EQ(k.RecordCount(), 2);
    EXPECT_EQ(Shell("select quote(code), v from k order by v;"), QStringLiteral("'x'|a\nNULL|c"));

    // Two rows alike in every value: neither is written, both stay.
    TASQLite3Table d;
    OpenTable(d, fDb.get(), "d");
    ASSERT_EQ(d.KeyColumns(), (QStringList{QStringLiteral("code"), QStringLiteral("n")}));
    const QString refused =
        QStringLiteral("2 rows of d hold the same values as this row, whose key has NULL in it: the row "
                       "cannot be told apart from the others, so it is left as it is.");
    ASSERT_TRUE(GoToV(d, "b"));
    d.Edit();
    d.FieldByName(QStringLiteral("v"))->SetAsString(QStringLiteral("B"));
    EXPECT_EQ(ErrorOf([&] { d.Post(); }), refused);
    EXPECT_EQ(d.State(), dsEdit);
    d.Cancel();
    EXPECT_EQ(ErrorOf([&] { d.Delete(); }), refused);
    EXPECT_EQ(d.RecordCount(), 4);
    EXPECT_FALSE(fDb->InTransaction());
    EXPECT_EQ(fDb->AutoCommit(), 1);
    // Inside the user's own transaction too, which stays open.
    fDb->StartTransaction();
    EXPECT_EQ(ErrorOf([&] { d.Delete(); }), refused);
    EXPECT_EQ(fDb->AutoCommit(), 0);
    fDb->Commit();
    // The one row with its values goes; a key without NULL is found as before.
    ASSERT_TRUE(GoToV(d, "a"));
    d.Delete();
    ASSERT_TRUE(GoToV(d, "c"));
    d.Delete();
    EXPECT_EQ(d.RecordCount(), 2);
    EXPECT_EQ(Shell("select quote(code), n, v from d order by v;"), QStringLiteral("NULL|1|b\nNULL|1|b"));
}

TEST_F(DataSafetyTest, AWriteThatChangesNoRowIsReportedAndTheRowStays) {
    // Each table has rows 'a' and 'b'; something makes the write to 'a'
    // reach no row of the file.
    struct Case {
        const char* what;
        const char* schema;
        const char* before; // run by another connection once the grid is open
        bool edit;          // an edit of 'a' to NULL, else a delete of 'a'
        const char* stored;
    };
    const Case cases[] = {
        {"deleted by another connection, by rowid",
         "create table t(v text); insert into t values ('a'), ('b');", "delete from t where v = 'a';", false,
         "b"},
        {"deleted by another connection, by key",
         "create table t(rowid, _rowid_, oid, code text primary key, v text);"
         "insert into t(code, v) values ('x', 'a'), ('y', 'b');",
         "delete from t where v = 'a';", false, "b"},
        {"deleted by another connection, by a key that is NULL in both rows",
         "create table t(rowid, _rowid_, oid, code text primary key, v text);"
         "insert into t(v) values ('a'), ('b');",
         "delete from t where v = 'a';", false, "b"},
        {"a trigger that ignores the delete",
         "create table t(v text); create trigger keep before delete on t when old.v = 'a' "
         "begin select raise(ignore); end; insert into t values ('a'), ('b');",
         "", false, "a\nb"},
        {"a NOT NULL clause that ignores the edit",
         "create table t(v text not null on conflict ignore); insert into t values ('a'), ('b');", "", true,
         "a\nb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(fPath);
        Shell(QLatin1String(c.schema));
        OpenDb();
        TASQLite3Table t;
        OpenTable(t, fDb.get(), "t");
        Shell(QLatin1String(c.before));
        ASSERT_TRUE(GoToV(t, "a"));
        QString error;
        if (c.edit) {
            t.Edit();
            t.FieldByName(QStringLiteral("v"))->Clear();
            error = ErrorOf([&] { t.Post(); });
            EXPECT_EQ(t.State(), dsEdit);
            t.Cancel();
        } else {
            error = ErrorOf([&] { t.Delete(); });
        }
        EXPECT_EQ(error, QStringLiteral("No row of t was changed: the row is no longer there (another "
                                        "connection may have deleted it), or a conflict clause or a trigger "
                                        "of the table skipped the change."));
        EXPECT_EQ(t.RecordCount(), 2);
        EXPECT_TRUE(GoToV(t, "a"));
        EXPECT_FALSE(fDb->InTransaction());
        EXPECT_EQ(Shell("select v from t order by v;"), QLatin1String(c.stored));
        fDb.reset();
    }

    // An added row that a conflict clause skips is not shown as added.
    QFile::remove(fPath);
    Shell("create table u(v text unique on conflict ignore); insert into u values ('a');");
    OpenDb();
    TASQLite3Table u;
    OpenTable(u, fDb.get(), "u");
    u.Append();
    u.FieldByName(QStringLiteral("v"))->SetAsString(QStringLiteral("a"));
    EXPECT_EQ(
        ErrorOf([&] { u.Post(); }),
        QStringLiteral("No row was added to u: a conflict clause or a trigger of the table skipped it."));
    EXPECT_EQ(u.State(), dsInsert);
    u.Cancel();
    EXPECT_EQ(u.RecordCount(), 1);
    EXPECT_FALSE(fDb->InTransaction());
    EXPECT_EQ(Shell("select count(*) from u;"), QStringLiteral("1"));
}

TEST_F(DataSafetyTest, ARowAddedWithoutItsIntegerKeyCarriesTheKeyTheEngineGave) {
    // Every name of the rowid is a column, so rows are found by the primary
    // key. An INTEGER PRIMARY KEY is the rowid and the engine numbers it; a
    // key declared otherwise (INT, or INTEGER PRIMARY KEY DESC in the
    // column) is not, and a row added without one keeps NULL there.
    struct Case {
        const char* table;
        const char* key;
        const char* added; // the key of the added row as the shell quotes it
    };
    const Case cases[] = {
        {"c", "id integer primary key", "11"},
        {"t", "id integer, primary key (id desc)", "11"},
        {"i", "id int primary key", "NULL"},
        {"x", "id integer primary key desc", "NULL"},
    };
    QString schema;
    for (const Case& c : cases)
        schema += QStringLiteral("create table %1(rowid, _rowid_, oid, v text, %2);"
                                 "insert into %1 values (1, 1, 1, 'a', 10);")
                      .arg(QLatin1String(c.table), QLatin1String(c.key));
    Shell(schema);
    OpenDb();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        TASQLite3Table t;
        OpenTable(t, fDb.get(), c.table);
        ASSERT_EQ(t.KeyColumns(), QStringList{QStringLiteral("id")});
        t.Append();
        t.FieldByName(QStringLiteral("v"))->SetAsString(QStringLiteral("new"));
        t.Post();
        TField* id = t.FieldByName(QStringLiteral("id"));
        EXPECT_EQ(id->IsNull() ? QStringLiteral("NULL") : id->AsString(), QLatin1String(c.added));
        // Edited at once, and again.
        for (const char* value : {"NEW", "newer"}) {
            t.Edit();
            t.FieldByName(QStringLiteral("v"))->SetAsString(QLatin1String(value));
            t.Post();
        }
        EXPECT_EQ(
            Shell(QStringLiteral("select quote(id), v from %1 order by v;").arg(QLatin1String(c.table))),
            QStringLiteral("10|a\n%1|newer").arg(QLatin1String(c.added)));
        t.Refresh();
        EXPECT_EQ(t.RecordCount(), 2);
    }
}

TEST_F(DataSafetyTest, ARowWhoseIntegerKeyWasEditedIsWrittenUnderItsNewRowid) {
    // The INTEGER PRIMARY KEY is the rowid: after an edit of it the row in
    // memory is found by the new one, and a row that takes the old rowid
    // afterwards is never reached through it.
    Shell("create table t(id integer primary key, v text); insert into t values (1, 'a'), (2, 'b');"
          "create table h(rowid text, id integer primary key, v text);"
          "insert into h values ('x', 1, 'a'), ('y', 2, 'b');");
    OpenDb();
    for (const char* table : {"t", "h"}) {
        SCOPED_TRACE(table);
        TASQLite3Table t;
        OpenTable(t, fDb.get(), table);
        ASSERT_TRUE(t.KeyColumns().isEmpty());
        ASSERT_TRUE(GoToV(t, "a"));
        t.Edit();
        t.FieldByName(QStringLiteral("id"))->SetAsInteger(5);
        t.Post();
        EXPECT_EQ(t.CurrentRowId(), 5);
        Shell(QStringLiteral("insert into %1(id, v) values (1, 'other');").arg(QLatin1String(table)));
        ASSERT_TRUE(GoToV(t, "a"));
        t.Edit();
        t.FieldByName(QStringLiteral("v"))->SetAsString(QStringLiteral("A"));
        t.Post();
        ASSERT_TRUE(GoToV(t, "A"));
        t.Delete();
        EXPECT_EQ(Shell(QStringLiteral("select id, v from %1 order by id;").arg(QLatin1String(table))),
                  QStringLiteral("1|other\n2|b"));
    }
}

TEST_F(DataSafetyTest, LargeBlobsBesideOneWrittenInPlaceReadBackWhole) {
    // Each row holds its own mix of large (a megabyte and more) and small
    // BLOBs in a, b and c; every large one is written in place in turn, and
    // after each post the row holds every value the file holds.
    constexpr int kMB = 1024 * 1024;
    const char* columns[] = {"a", "b", "c"};
    auto shellValue = [&](int mask, int column) {
        return mask & (1 << column) ? QStringLiteral("cast(x'%1%1' || zeroblob(%2) as blob)")
                                          .arg(column + 1)
                                          .arg(kMB + 1000 * mask)
                                    : QStringLiteral("x'0%1'").arg(column + 1);
    };
    QString schema =
        QStringLiteral("create table t(id integer primary key, a blob, b blob, c blob, d text);");
    for (int mask = 1; mask < 8; ++mask)
        schema += QStringLiteral("insert into t values (%1, %2, %3, %4, 'tail');")
                      .arg(mask)
                      .arg(shellValue(mask, 0), shellValue(mask, 1), shellValue(mask, 2));
    Shell(schema);
    OpenDb();
    TASQLite3Table t;
    OpenTable(t, fDb.get(), "t");
    ASSERT_EQ(t.RecordCount(), 7);
    // What the shell reads of every BLOB of a row: its length and first byte.
    auto stored = [&](int id) {
        return Shell(
            QStringLiteral("select length(a), hex(substr(a, 1, 1)), length(b), hex(substr(b, 1, 1)), "
                           "length(c), hex(substr(c, 1, 1)), d from t where id = %1;")
                .arg(id));
    };
    auto shown = [&]() {
        QStringList values;
        for (const char* column : columns) {
            const QByteArray bytes = t.FieldByName(QLatin1String(column))->AsBytes();
            values << QString::number(bytes.size()) << QString::fromLatin1(bytes.left(1).toHex().toUpper());
        }
        return values.join(u'|') + u'|' + t.FieldByName(QStringLiteral("d"))->AsString();
    };
    for (int mask = 1; mask < 8; ++mask) {
        for (int written = 0; written < 3; ++written) {
            if (!(mask & (1 << written))) continue;
            SCOPED_TRACE(QStringLiteral("large columns %1, written %2").arg(mask).arg(written).toStdString());
            t.First();
            while (!t.Eof() && t.FieldByName(QStringLiteral("id"))->AsLargeInt() != mask)
                t.Next();
            ASSERT_FALSE(t.Eof());
            t.Edit();
            t.FieldByName(QLatin1String(columns[written]))
                ->SetAsBytes(QByteArray(kMB + 100 * mask, char(0x40 + written)));
            t.Post();
            EXPECT_EQ(shown(), stored(mask));
        }
    }
    EXPECT_EQ(Shell("select count(*) from t where a is null or b is null or c is null;"),
              QStringLiteral("0"));
}
// Every row of the dataset as "value|value|..." lines, in its order; NULL as
// "NULL".
QString Rows(TASQLite3Table& t) {
    QStringList lines;
    for (t.First(); !t.Eof(); t.Next()) {
        QStringList values;
        for (int i = 0; i < t.FieldCount(); ++i) {
            TField* field = t.Fields(i);
            values << (field->IsNull() ? QStringLiteral("NULL") : field->AsString());
        }
        lines << values.join(u'|');
    }
    return lines.join(u'\n');
}

// Moves to the first row whose field holds value.
bool GoTo(TASQLite3Table& t, const char* field, const char* value) {
    for (t.First(); !t.Eof(); t.Next())
        if (t.FieldByName(QLatin1String(field))->AsString() == QLatin1String(value)) return true;
    return false;
}

TEST_F(DataSafetyTest, AfterAWriteThatTouchesOtherRowsTheDatasetShowsWhatTheFileHolds) {
    // Each step writes one row through the dataset; the schema makes the
    // engine change or delete other rows too, or move the row written.
    struct Step {
        const char* find; // the row written: its field and value
        const char* value;
        const char* field; // the field set, or nullptr to delete the row
        const char* to;
    };
    struct Case {
        const char* what;
        const char* schema;
        std::vector<Step> steps;
        const char* stored; // what the file holds at the end, as the shell lists it
    };
    const Case cases[] = {
        {"an INTEGER PRIMARY KEY that replaces",
         "create table t(id integer primary key on conflict replace, name text);"
         "insert into t values (1, 'a'), (2, 'b'), (3, 'c');",
         {{"name", "a", "id", "2"}, {"name", "a", "name", "edited"}, {"name", "c", "id", "2"}},
         "2|c"},
        {"a UNIQUE column that replaces",
         "create table t(id integer primary key, name text unique on conflict replace);"
         "insert into t values (1, 'a'), (2, 'b'), (3, 'c');",
         {{"name", "a", "name", "b"}, {"name", "c", "name", "b"}},
         "3|b"},
        {"a WITHOUT ROWID key that replaces",
         "create table t(k text primary key on conflict replace, v text) without rowid;"
         "insert into t values ('a', 'x'), ('b', 'y'), ('c', 'z');",
         {{"k", "a", "k", "b"}, {"k", "b", "v", "edited"}},
         "b|edited\nc|z"},
        {"a trigger that moves the row again",
         "create table t(id integer primary key, v text);"
         "create trigger mv after update of v on t begin update t set id = new.id + 100 where id = new.id; "
         "end;"
         "insert into t values (1, 'a'), (2, 'b');",
         {{"v", "a", "v", "A"}, {"v", "A", "v", "AA"}},
         "2|b\n201|AA"},
        {"a trigger that writes another row",
         "create table t(id integer primary key, v text);"
         "create trigger other after update on t begin update t set v = v || '+' where id <> new.id; end;"
         "insert into t values (1, 'a'), (2, 'b');",
         {{"v", "a", "v", "A"}, {"v", "b+", "v", "B"}},
         "1|A+\n2|B"},
        {"a foreign key that cascades",
         "create table t(id integer primary key, up integer references t(id) on delete cascade, v text);"
         "insert into t values (1, null, 'a'), (2, 1, 'b'), (3, 2, 'c'), (4, null, 'd');",
         {{"v", "b", nullptr, nullptr}},
         "1||a\n4||d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(fPath);
        Shell(QLatin1String(c.schema));
        OpenDb();
        fDb->SQLite3_ExecSQL(QStringLiteral("pragma foreign_keys = on"));
        TASQLite3Table t;
        OpenTable(t, fDb.get(), "t");
        for (const Step& step : c.steps) {
            SCOPED_TRACE(QStringLiteral("%1 = %2")
                             .arg(QLatin1String(step.find), QLatin1String(step.value))
                             .toStdString());
            ASSERT_TRUE(GoTo(t, step.find, step.value));
            if (step.field) {
                t.Edit();
                t.FieldByName(QLatin1String(step.field))->SetAsString(QLatin1String(step.to));
                t.Post();
            } else {
                t.Delete();
            }
            EXPECT_EQ(Rows(t).replace(QStringLiteral("NULL"), QString()), Shell("select * from t;"));
        }
        EXPECT_EQ(Shell("select * from t;"), QLatin1String(c.stored));
        fDb.reset();
    }
}

TEST_F(DataSafetyTest, ARowChangedInTheFileSinceItWasReadIsNotWrittenAndIsReadAgain) {
    const QString message = QStringLiteral(
        "The row of t was changed in the file since it was read, so it was not written. It is shown now as "
        "the file holds it.");
    struct Case {
        const char* what;
        const char* schema;
        const char* other;  // what another connection does after the dataset read the rows
        const char* stored; // after the refused edit
    };
    const Case cases[] = {
        {"by rowid", "create table t(id integer primary key, name text, v text);",
         "update t set v = 'other' where id = 2;", "1|a|1\n2|b|other"},
        {"a row that took the rowid of a deleted one",
         "create table t(id integer primary key, name text, v text);",
         "delete from t where id = 2; insert into t values (2, 'new', 'other');", "1|a|1\n2|new|other"},
        {"by key", "create table t(name text primary key, id integer, v text) without rowid;",
         "update t set v = 'other' where name = 'b';", "1|a|1\n2|b|other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(fPath);
        Shell(QLatin1String(c.schema) +
              QStringLiteral("insert into t(id, name, v) values (1, 'a', '1'), (2, 'b', '2');"));
        OpenDb();
        TASQLite3Table t;
        OpenTable(t, fDb.get(), "t");
        Shell(QLatin1String(c.other));
        const QString list = QStringLiteral("select id, name, v from t order by id;");
        ASSERT_TRUE(GoTo(t, "id", "2"));
        t.Edit();
        t.FieldByName(QStringLiteral("v"))->SetAsString(QStringLiteral("mine"));
        EXPECT_EQ(ErrorOf([&] { t.Post(); }), message);
        EXPECT_FALSE(fDb->InTransaction());
        EXPECT_EQ(Shell(list), QLatin1String(c.stored));
        // The record keeps the user's value; the others are the file's.
        EXPECT_EQ(t.State(), dsEdit);
        EXPECT_EQ(t.FieldByName(QStringLiteral("v"))->AsString(), QStringLiteral("mine"));
        t.Cancel();
        EXPECT_EQ(t.FieldByName(QStringLiteral("v"))->AsString(), QStringLiteral("other"));
        Shell("update t set v = 'again' where id = 2;");
        EXPECT_EQ(ErrorOf([&] { t.Delete(); }), message);
        EXPECT_EQ(t.FieldByName(QStringLiteral("v"))->AsString(), QStringLiteral("again"));
        // Read as the file holds it, the row is written.
        t.Edit();
        t.FieldByName(QStringLiteral("v"))->SetAsString(QStringLiteral("mine"));
        t.Post();
        EXPECT_EQ(Shell("select v from t where id = 2;"), QStringLiteral("mine"));
        t.Delete();
        EXPECT_EQ(Shell(list), QStringLiteral("1|a|1"));
        fDb.reset();
    }
}

TEST_F(DataSafetyTest, ARowIsFoundByTheBytesItHoldsNotByTheirDecoding) {
    // Texts whose bytes decode to the text of another row: a leading BOM,
    // bytes that are not UTF-8.
    Shell("create table u(k text primary key, v text) without rowid;"
          "insert into u values (cast(x'efbbbf41' as text), 'bom'), ('A', 'plain'),"
          " (cast(x'41ff' as text), 'bad'), ('A' || char(65533), 'replacement');"
          "create table r(s text, v text);"
          "insert into r values (cast(x'efbbbf41' as text), 'bom'), (cast(x'41ff' as text), 'bad');");
    OpenDb();
    const QString keys = QStringLiteral("select hex(k), v from u order by hex(k);");
    TASQLite3Table u;
    OpenTable(u, fDb.get(), "u");
    for (const char* v : {"bom", "bad"}) {
        SCOPED_TRACE(v);
        ASSERT_TRUE(GoToV(u, v));
        u.Edit();
        u.FieldByName(QStringLiteral("v"))->SetAsString(QString::fromLatin1(v).toUpper());
        u.Post();
    }
    EXPECT_EQ(Shell(keys), QStringLiteral("41|plain\n41EFBFBD|replacement\n41FF|BAD\nEFBBBF41|BOM"));
    // The grid shows the mark, and each byte that is not UTF-8 as well as a
    // text can.
    TField* k = u.FieldByName(QStringLiteral("k"));
    ASSERT_TRUE(GoToV(u, "BOM"));
    EXPECT_EQ(u.DisplayText(*k, k->Value()), QStringLiteral("\uFEFFA"));
    u.Delete();
    ASSERT_TRUE(GoToV(u, "BAD"));
    EXPECT_EQ(u.DisplayText(*k, k->Value()), QStringLiteral("A\uFFFD"));
    u.Delete();
    EXPECT_EQ(Shell(keys), QStringLiteral("41|plain\n41EFBFBD|replacement"));

    // Written back unchanged beside another value, the text keeps its bytes.
    TASQLite3Table r;
    OpenTable(r, fDb.get(), "r");
    for (const char* v : {"bom", "bad"}) {
        SCOPED_TRACE(v);
        ASSERT_TRUE(GoToV(r, v));
        r.Edit();
        r.FieldByName(QStringLiteral("v"))->SetAsString(QString::fromLatin1(v).toUpper());
        r.FieldByName(QStringLiteral("s"))->SetValue(r.FieldByName(QStringLiteral("s"))->Value());
        r.Post();
    }
    EXPECT_EQ(Shell("select hex(s), v from r order by rowid;"), QStringLiteral("EFBBBF41|BOM\n41FF|BAD"));
}

TEST_F(DataSafetyTest, AWriteReportedAsFailedLeavesNothingBehind) {
    // A trigger logs, then skips the write: the write fails, and the log row
    // goes with it, in autocommit and inside the user's transaction.
    Shell("create table t(id integer primary key, v text); create table log(what text);"
          "create trigger skip before update on t begin insert into log values ('update'); "
          "select raise(ignore); end;"
          "create trigger keep before delete on t begin insert into log values ('delete'); "
          "select raise(ignore); end;"
          "insert into t values (1, 'a');");
    OpenDb();
    TASQLite3Table t;
    OpenTable(t, fDb.get(), "t");
    for (bool own : {false, true}) {
        SCOPED_TRACE(own ? "in the user's transaction" : "autocommit");
        if (own) fDb->StartTransaction();
        t.Edit();
        t.FieldByName(QStringLiteral("v"))->SetAsString(QStringLiteral("b"));
        EXPECT_FALSE(ErrorOf([&] { t.Post(); }).isEmpty());
        t.Cancel();
        EXPECT_FALSE(ErrorOf([&] { t.Delete(); }).isEmpty());
        EXPECT_EQ(fDb->AutoCommit(), own ? 0 : 1);
        if (own) fDb->Commit();
        EXPECT_EQ(Shell("select count(*) from log;"), QStringLiteral("0"));
        EXPECT_EQ(Shell("select * from t;"), QStringLiteral("1|a"));
    }
}

TEST_F(DataSafetyTest, AViewIsWrittenThroughItsInsteadOfTriggersOrNotAtAll) {
    // The view's rows are found by the key of the table behind it (whose
    // columns take every name of the rowid).
    Shell("create table b(rowid, _rowid_, oid, k text primary key, v text);"
          "create table log(what text);"
          "create view vw as select * from b;"
          "create trigger vu instead of update on vw begin insert into log values ('u ' || new.v);"
          " update b set v = new.v where k = old.k and new.v <> 'none'; end;"
          "create trigger vd instead of delete on vw begin delete from b where k = old.k; end;"
          "create trigger vi instead of insert on vw begin insert into b(k, v) values (new.k, new.v); end;"
          "create view plain as select * from b;");
    OpenDb();
    TASQLite3Table vw;
    for (bool own : {false, true}) {
        SCOPED_TRACE(own ? "in the user's transaction" : "autocommit");
        Shell("delete from log; delete from b; insert into b(k, v) values ('x', '1'), ('y', '2');");
        OpenTable(vw, fDb.get(), "vw");
        ASSERT_EQ(vw.KeyColumns(), QStringList{QStringLiteral("k")});
        if (own) fDb->StartTransaction();
        ASSERT_TRUE(GoTo(vw, "k", "x"));
        vw.Edit();
        vw.FieldByName(QStringLiteral("v"))->SetAsString(QStringLiteral("10"));
        vw.Post();
        vw.Append();
        vw.FieldByName(QStringLiteral("k"))->SetAsString(QStringLiteral("z"));
        vw.FieldByName(QStringLiteral("v"))->SetAsString(QStringLiteral("3"));
        vw.Post();
        ASSERT_TRUE(GoTo(vw, "k", "y"));
        vw.Delete();
        if (own) fDb->Commit();
        EXPECT_FALSE(fDb->InTransaction());
        EXPECT_EQ(Shell("select k, v from b order by k;"), QStringLiteral("x|10\nz|3"));
        EXPECT_EQ(Rows(vw), QStringLiteral("NULL|NULL|NULL|x|10\nNULL|NULL|NULL|z|3"));
    }
    // The trigger's log row counts as what it changed.
    ASSERT_TRUE(GoTo(vw, "k", "x"));
    vw.Edit();
    vw.FieldByName(QStringLiteral("v"))->SetAsString(QStringLiteral("none"));
    vw.Post();
    EXPECT_EQ(Shell("select what from log order by rowid desc limit 1;"), QStringLiteral("u none"));
    // A view without such triggers is refused before anything runs.
    TASQLite3Table plain;
    OpenTable(plain, fDb.get(), "plain");
    ASSERT_TRUE(GoTo(plain, "k", "x"));
    plain.Edit();
    plain.FieldByName(QStringLiteral("v"))->SetAsString(QStringLiteral("20"));
    EXPECT_EQ(ErrorOf([&] { plain.Post(); }), QStringLiteral("cannot modify plain because it is a view"));
    plain.Cancel();
    EXPECT_FALSE(fDb->InTransaction());
    EXPECT_EQ(Shell("select k, v from b order by k;"), QStringLiteral("x|10\nz|3"));
}

TEST_F(DataSafetyTest, ALargeBlobIsWrittenInPlaceOnlyWhenNoTriggerWaitsForItUnderTheWriteLock) {
    // Another connection holds the write lock and adds a trigger; it commits
    // while the post waits for the lock. The trigger then sees the bytes
    // written, never zeros standing in for them.
    Shell("create table t(id integer primary key, data blob); create table log(n, head);"
          "insert into t values (1, x'00');");
    OpenDb();
    TASQLite3Table t;
    OpenTable(t, fDb.get(), "t");
    const TSqliteEngine& engine = Engine();
    sqlite3* other = nullptr;
    ASSERT_EQ(engine.sqlite3_open(fPath.toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(
        engine.sqlite3_exec(other,
                            "begin immediate; create trigger tl after update on t begin insert into log "
                            "values (length(new.data), hex(substr(new.data, 1, 4))); end;",
                            nullptr, nullptr, nullptr),
        SQLITE_OK);
    struct Waiting {
        const TSqliteEngine* engine;
        sqlite3* other;
        int calls = 0;
    } waiting{&engine, other};
    // Called while the post waits for the lock: the other connection commits.
    engine.sqlite3_busy_handler(
        fDb->DBHandle(),
        [](void* data, int) {
            auto* w = static_cast<Waiting*>(data);
            if (w->calls++ == 0) w->engine->sqlite3_exec(w->other, "commit", nullptr, nullptr, nullptr);
            return w->calls < 1000 ? 1 : 0;
        },
        &waiting);
    const QByteArray bytes(1024 * 1024 + 5, 'Z');
    t.Edit();
    t.FieldByName(QStringLiteral("data"))->SetAsBytes(bytes);
    t.Post();
    EXPECT_GT(waiting.calls, 0);
    engine.sqlite3_close(other);
    EXPECT_EQ(Shell("select n, head from log;"), QStringLiteral("1048581|5A5A5A5A"));
    EXPECT_EQ(Shell("select length(data), hex(substr(data, -2)) from t;"), QStringLiteral("1048581|5A5A"));
    EXPECT_EQ(t.FieldByName(QStringLiteral("data"))->AsBytes(), bytes);
}

} // namespace
