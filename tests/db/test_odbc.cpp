// Import sources through ODBC: the SQLite ODBC driver over a plain SQLite
// file, set up by the test itself, in the same process as an encrypted
// database opened through the program's engine.
#include "explorertestutil.h"
#include "nodetestutil.h"

#include "components/bksqlite3db.h"
#include "db/explorercore.h"
#include "db/odbcnodes.h"
#include "db/odbcsource.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nodetest;
using namespace testsupport;

namespace {

// Returns the first of the usual library paths that exists on this machine, or an empty string
// when none does, which SetUp turns into a skipped test.
QString SqliteOdbcDriver() {
    for (const char* path :
         {"/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so", "/usr/lib/odbc/libsqlite3odbc.so",
          "/usr/lib64/libsqlite3odbc.so", "/usr/lib/aarch64-linux-gnu/odbc/libsqlite3odbc.so"})
        if (QFileInfo::exists(QString::fromLatin1(path))) return QString::fromLatin1(path);
    return QString();
}

// Maps each field type to the declared type.
void MapTypes(TBkSqliteMapper& mapper, std::initializer_list<std::pair<const char*, TFieldType>> maps) {
    // Adds one mapping item per pair, in list order. A declared type may therefore be listed
    // several times, as INTEGER is for ftInteger, ftSmallint and ftLargeint.
    for (const auto& [type, field] : maps) {
        TMapItem* item = mapper.Mappings()->Add();
        item->SetDataType(QString::fromLatin1(type));
        item->SetFieldType(field);
        item->SetEnabled(true);
    }
}

// Gives each test its own temporary directory, which holds the driver registration and the
// databases. Nothing is registered on the machine itself, and the directory goes away with the
// fixture.
class OdbcTest : public ::testing::Test {
protected:
    void SetUp() override {
        fDriver = SqliteOdbcDriver();
        if (fDriver.isEmpty() || !TOdbcConnection::Available())
            GTEST_SKIP() << "the SQLite ODBC driver or the driver manager is not installed";
        // The driver is registered in a private odbcinst.ini.
        QFile ini(fDir.path() + QStringLiteral("/odbcinst.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // The section names are what the tests write as DRIVER={...} in their connection strings.
        // %1 becomes the installed SQLite driver and %2 the library path compiled in as
        // TEST_ODBC_DRIVER.
        ini.write(QStringLiteral("[CorvaleTestSQLite3]\nDescription=SQLite3 for the tests\nDriver=%1\n"
                                 "[CorvaleTestTextFile]\nDescription=A table in a text file\nDriver=%2\n")
                      .arg(fDriver, QStringLiteral(TEST_ODBC_DRIVER))
                      .toUtf8());
        // Closing flushes the file, so the driver manager finds both sections when a test
        // connects.
        ini.close();
        fSavedSysIni = qgetenv("ODBCSYSINI");
        // unixODBC looks for odbcinst.ini in the directory named by ODBCSYSINI. It has to be set
        // before a test opens its connection, or the driver names above are not found.
        qputenv("ODBCSYSINI", fDir.path().toUtf8());
    }
    void TearDown() override {
        if (!fDriver.isEmpty()) qputenv("ODBCSYSINI", fSavedSysIni);
    }
    QString Path(const QString& name) const { return fDir.path() + QLatin1Char('/') + name; }

    TRecordingSink fSink;
    QTemporaryDir fDir;
    QString fDriver;
    QByteArray fSavedSysIni;
};

// Follows a source schema from the driver's catalogue through the node tree into Create Table
// text, then runs that text in the shell. The encrypted database stays open the whole time, so the
// checks at the end show whether loading the ODBC driver disturbed the program's own engine.
TEST_F(OdbcTest, SourceTablesBecomeCreateStatementsTheShellAccepts) {
    // The program's engine first, with an encrypted database held open.
    TBkSqlite3DB target;
    target.SetDatabase(Path("target.db"));
    target.SetPassword(QStringLiteral("secret"));
    target.Open();
    // The 42 is written before any ODBC call and read back after the last one.
    target.SQLite3_ExecSQL(QStringLiteral("create table kept(a); insert into kept values(42);"));
    TBkSqliteMapper mapper;
    MapTypes(mapper, {{"INTEGER", ftInteger},
                      {"INTEGER", ftSmallint},
                      {"INTEGER", ftLargeint},
                      {"TEXT", ftMemo},
                      {"TEXT", ftWideMemo},
                      {"VARCHAR", ftString},
                      {"VARCHAR", ftWideString},
                      {"REAL", ftFloat},
                      {"BLOB", ftBlob}});
    target.SetMapper(&mapper);

    int rc = 0;
    const QString source = Path("source.db");
    // The names are chosen to strain quoting: a table name with a closing bracket, a column with a
    // space and one with a double quote. The tables also cover a single key, a two-column key, a
    // unique column and no key at all.
    RunSqlite3(
        source,
        QStringLiteral("create table items(id integer primary key, name text, code varchar(10) unique);"
                       "create table \"odd]name\"(\"a b\" integer, \"c\"\"q\" text, primary key(\"a b\", "
                       "\"c\"\"q\"));"
                       "create table plain(x real, y blob);"
                       "insert into items(name, code) values('one', 'A');"),
        &rc);
    ASSERT_EQ(rc, 0);

    // Declared before the tree, so it is destroyed after it: the source node is given the address
    // of this connection and of the target.
    TOdbcConnection odbc;
    odbc.SetConnectionString(QStringLiteral("DRIVER={CorvaleTestSQLite3};Database=%1").arg(source));
    ASSERT_NO_THROW(odbc.Open()) << fDriver.toStdString();

    TNodeTree tree;
    auto sourceNode = std::make_unique<TAdoNode>();
    sourceNode->SetNodeDatabase(&target);
    sourceNode->SetConnection(&odbc);
    sourceNode->SetDBAlias(QStringLiteral("Source"));
    // The raw pointer is taken before the move, because sourceNode is empty afterwards and the
    // node belongs to the tree.
    TAdoNode* node = sourceNode.get();
    AddNodeToTree(&tree, std::move(sourceNode), nullptr);
    node->RefreshChildren();
    ASSERT_NE(node->TablesNode(), nullptr);
    EXPECT_EQ(node->TablesNode()->GetCaption(0), QStringLiteral("Tables(3)"));
    EXPECT_TRUE(node->GetVerbs().isEmpty());

    QStringList statements;
    for (int i = 0; i < node->TablesNode()->Node()->ChildCount(); ++i) {
        // A child of another node type gives null here and stops the test before the pointer is
        // used.
        auto* table = dynamic_cast<TAdoTableNode*>(node->TablesNode()->Node()->Child(i)->Data());
        ASSERT_NE(table, nullptr);
        statements << table->GetSchema();
    }
    ASSERT_EQ(statements.size(), 3);
    EXPECT_EQ(statements[0],
              QStringLiteral("Create Table MAIN.[items] ( [id] INTEGER,[name] TEXT,[code] VARCHAR "
                             ", Primary Key ([id]) , Unique ([code]))"))
        << statements.join('\n').toStdString();
    // Brackets are the usual quoting, but a name containing ] cannot stand inside them, so
    // odd]name gets double quotes. The columns a b and c"q have no ] and keep their brackets.
    EXPECT_EQ(statements[1],
              QStringLiteral("Create Table MAIN.\"odd]name\" ( [a b] INTEGER,[c\"q] TEXT , Primary "
                             "Key ([a b],[c\"q]) )"))
        << statements[1].toStdString();

    // The shell accepts every statement and builds the same columns.
    const QString copy = Path("copy.db");
    const QString out = RunSqlite3(copy,
                                   statements.join(QStringLiteral(";\n")) +
                                       QStringLiteral(";\nselect name from pragma_table_info('odd]name');"),
                                   &rc);
    EXPECT_EQ(rc, 0) << out.toStdString();
    EXPECT_EQ(out, QStringLiteral("a b\nc\"q"));

    // The program's engine is still the encrypting one, and its data intact.
    EXPECT_FALSE(target.GetStrResult(QStringLiteral("PRAGMA cipher_version")).isEmpty());
    EXPECT_EQ(target.GetIntResult(QStringLiteral("select a from kept")), 42);
    target.Close();
    // Checked after Close, on the file as it lies on disk: a plain SQLite file would begin with
    // the readable format header.
    EXPECT_FALSE(HasPlainHeader(Path("target.db")));
}

TEST_F(OdbcTest, ChinookImportedThroughTheDriverKeepsValuesAndTypes) {
    CHINOOK_OR_SKIP(fDir.path(), chinook);
    TBkSqlite3DB target;
    target.SetDatabase(Path("target.db"));
    target.Open();
    // Declared types that keep each value's storage class.
    TBkSqliteMapper mapper;
    // Strings go to TEXT here, not VARCHAR as in the test above. NUMERIC and DATETIME both have
    // numeric affinity in SQLite, which leaves text that does not look like a number, such as a
    // date with dashes, as text.
    MapTypes(mapper, {{"INTEGER", ftInteger},
                      {"INTEGER", ftSmallint},
                      {"INTEGER", ftLargeint},
                      {"TEXT", ftMemo},
                      {"TEXT", ftWideMemo},
                      {"TEXT", ftString},
                      {"TEXT", ftWideString},
                      {"REAL", ftFloat},
                      {"NUMERIC", ftBCD},
                      {"DATETIME", ftDateTime},
                      {"BLOB", ftBlob},
                      {"BLOB", ftBytes}});
    target.SetMapper(&mapper);

    TOdbcConnection odbc;
    odbc.SetConnectionString(QStringLiteral("DRIVER={CorvaleTestSQLite3};Database=%1").arg(chinook));
    ASSERT_NO_THROW(odbc.Open());
    // A quote inside a name is doubled and the whole is wrapped in quotes: a"b becomes "a""b".
    EXPECT_EQ(odbc.QuoteName(QStringLiteral("a\"b")), QStringLiteral("\"a\"\"b\""));
    TExplorerCore core;
    auto sourceNode = std::make_unique<TAdoNode>();
    sourceNode->SetNodeDatabase(&target);
    sourceNode->SetConnection(&odbc);
    sourceNode->SetDBAlias(QStringLiteral("Ado Data Source"));
    TAdoNode* node = sourceNode.get();
    core.AddNode(std::move(sourceNode), nullptr);
    node->RefreshChildren();
    QStringList log;
    // The error argument also carries the closing message of a table, so dropping the empty ones
    // leaves one "table:message" line for each outcome.
    core.OnImportProgress = [&log](std::uint32_t, std::uint32_t, const QString& text, const QString& error,
                                   bool&) {
        if (!error.isEmpty()) log << text + QLatin1Char(':') + error;
    };
    EXPECT_TRUE(core.ImportDatabase(&target));
    target.Close();
    core.Tree()->Clear();
    // Both counts are needed: the filter alone would still give 11 if extra error lines were
    // logged beside the finished ones.
    EXPECT_EQ(log.size(), 11);
    EXPECT_EQ(log.filter(QStringLiteral(":Importing was finished.")).size(), 11)
        << log.join('\n').toStdString();
    const QString values = ValuesOf(chinook);
    // Guards the comparison below, which would also pass if both listings were empty.
    EXPECT_GT(values.count(u'\n'), 15000);
    const QStringList expected = values.split(u'\n'), got = ValuesOf(Path("target.db")).split(u'\n');
    // Equal sizes are required first, since the loop indexes both lists with the same i.
    ASSERT_EQ(got.size(), expected.size());
    for (qsizetype i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], expected[i]) << "line " << i;
}

TEST(OdbcConnectionString, AttributesAreBracedAndPasswordsMasked) {
    struct {
        const char* key;
        const char* value;
        const char* attribute;
    } attributes[] = {{"Database", "/data/a.db", "Database=/data/a.db"},
                      {"PWD", "a;DSN=other", "PWD={a;DSN=other}"},
                      {"PWD", "x}y", "PWD={x}}y}"},
                      {"UID", " me ", "UID={ me }"}};
    // A plain path stays bare. A semicolon or an outer space forces braces, and a closing brace
    // inside them is doubled, so x}y becomes {x}}y}.
    for (const auto& a : attributes)
        EXPECT_EQ(OdbcAttribute(QString::fromUtf8(a.key), QString::fromUtf8(a.value)),
                  QString::fromUtf8(a.attribute))
            << a.attribute;
    // The masker has to parse braces, not just search for the key. In {se;cr}}et} the semicolon
    // and the doubled brace belong to the password, while the PWD inside DRIVER={a;PWD=b} is part
    // of a driver name and stays. Keys match in any case and keep their spelling.
    struct {
        const char* text;
        const char* shown;
    } masks[] = {
        {"DSN=x;UID=me;PWD=secret", "DSN=x;UID=me;PWD=****"},
        {"DRIVER={SQLite3};pwd={se;cr}}et};Database=a.db", "DRIVER={SQLite3};pwd=****;Database=a.db"},
        {"Password=secret;", "Password=****;"},
        {"DSN=x", "DSN=x"},
        {"DRIVER={a;PWD=b};Database=c", "DRIVER={a;PWD=b};Database=c"},
    };
    for (const auto& m : masks)
        EXPECT_EQ(MaskOdbcPassword(QString::fromUtf8(m.text)), QString::fromUtf8(m.shown)) << m.text;
}

TEST_F(OdbcTest, AMissingSourceReportsTheDriversError) {
    TOdbcConnection odbc;
    odbc.SetConnectionString(QStringLiteral("DRIVER={NoSuchDriver};Database=x"));
    try {
        odbc.Open();
        // Reached only if Open returns normally, which would mean that the unknown driver was
        // accepted.
        ADD_FAILURE() << "opened";
    } catch (const EOdbcError& e) {
        EXPECT_FALSE(e.Message().isEmpty());
    }
    EXPECT_FALSE(odbc.Connected());
}

// DECIMAL and NUMERIC values are read as the source's text and stored with
// the target column's affinity, as the same text written by the shell is:
// a column that keeps text keeps every digit.
TEST_F(OdbcTest, DecimalAndNumericValuesKeepTheSourcesDigits) {
    // The source: a table whose columns the driver reports as DECIMAL(30,2)
    // (3) and NUMERIC(30,2) (2), beside an INTEGER key (4).
    const QString data = Path("money.txt");
    QFile file(data);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Each value is a trap for a detour through double: too many digits, a trailing zero, a plain
    // integer, 2^53 + 1, which double rounds to 9007199254740992, and an exponent beyond its
    // range.
    const QStringList values = {"12345678901234567890.12", "-0.10", "42", "9007199254740993", "1e400"};
    QString text = QStringLiteral("id:4:10:0\tn:3:30:2\tr:2:30:2\tt:3:30:2\tb:2:30:2\n");
    // The second arg fills all four %2 markers at once, so row 2 reads 2, then -0.10 four times.
    for (qsizetype i = 0; i < values.size(); ++i)
        text += QStringLiteral("%1\t%2\t%2\t%2\t%2\n").arg(i + 1).arg(values[i]);
    // One more row, with id 6, holds NULL in the four value columns.
    text += QStringLiteral("%1\t\\N\t\\N\t\\N\t\\N\n").arg(values.size() + 1);
    file.write(text.toUtf8());
    file.close();

    // The target: the same columns with four affinities, and the shell's own
    // copy of the values written as text.
    const QString target = Path("target.db");
    QString script =
        QStringLiteral("create table money(id integer primary key, n numeric, r real, t text, b);"
                       "create table shell(id integer primary key, n numeric, r real, t text, b);");
    for (qsizetype i = 0; i < values.size(); ++i)
        script +=
            QStringLiteral("insert into shell values(%1, '%2', '%2', '%2', '%2');").arg(i + 1).arg(values[i]);
    script += QStringLiteral("insert into shell(id) values(%1);").arg(values.size() + 1);
    int rc = 0;
    RunSqlite3(target, script, &rc);
    ASSERT_EQ(rc, 0);

    TBkSqlite3DB db;
    db.SetDatabase(target);
    db.Open();
    TOdbcConnection odbc;
    odbc.SetConnectionString(QStringLiteral("DRIVER={CorvaleTestTextFile};Database=%1").arg(data));
    ASSERT_NO_THROW(odbc.Open());
    TExplorerCore core;
    auto sourceNode = std::make_unique<TAdoNode>();
    sourceNode->SetNodeDatabase(&db);
    sourceNode->SetConnection(&odbc);
    sourceNode->SetDBAlias(QStringLiteral("Text File"));
    TAdoNode* node = sourceNode.get();
    core.AddNode(std::move(sourceNode), nullptr);
    node->RefreshChildren();
    ASSERT_EQ(node->TablesNode()->GetCaption(0), QStringLiteral("Tables(1)"));
    // The money table already exists in the target with its four affinities. Only rows are to be
    // imported, so these declared types stay and decide how the values are stored.
    core.ImportOptions().ExistConflict = ecOnlyData;
    QStringList log;
    core.OnImportProgress = [&log](std::uint32_t, std::uint32_t, const QString& text, const QString& error,
                                   bool&) {
        if (!error.isEmpty()) log << text + QLatin1Char(':') + error;
    };
    EXPECT_TRUE(core.ImportDatabase(&db));
    // Closed before the shell opens the same file.
    db.Close();
    core.Tree()->Clear();
    EXPECT_EQ(log, QStringList{"money:Importing was finished."});

    // quote() shows text in quotes and numbers without, so '42' and 42 differ in the output, and
    // typeof tells integer from real.
    const QString query = QStringLiteral(
        "select id, quote(n), typeof(n), quote(r), typeof(r), quote(t), quote(b) from %1 order by id;");
    EXPECT_EQ(RunSqlite3(target, query.arg(QLatin1String("money"))),
              RunSqlite3(target, query.arg(QLatin1String("shell"))));
    EXPECT_EQ(RunSqlite3(target, "select t, b from money where id <= 2;"),
              QStringLiteral("12345678901234567890.12|12345678901234567890.12\n-0.10|-0.10"));
    // Numeric affinity turned the text into an exact integer; a value that had passed through
    // double would end in 992.
    EXPECT_EQ(RunSqlite3(target, "select n, typeof(n) from money where id = 4;"),
              QStringLiteral("9007199254740993|integer"));
}

} // namespace
