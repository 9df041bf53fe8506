// The schema report's eleven tables filled from real database files, the
// engine's own answers (through the sqlcipher shell) as the oracle, and the
// written report.
#include "components/bksqlite3db.h"
#include "components/esqliteerror.h"
#include "db/schemareport.h"
#include "lib/exception.h"

#include "support/testsupport.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using testsupport::RunShell;

// The rows of a dataset as "v1|v2|..." lines, with only the named fields.
QStringList Rows(const TRtfMergeData& data, const QString& name, const QStringList& fields) {
    // Fields are looked up by name, so callers may ask for them in another order than the dataset
    // holds them.
    for (const TRtfDataset& ds : data.Datasets) {
        if (ds.Name != name) continue;
        QStringList lines;
        for (const QStringList& row : ds.Rows) {
            QStringList values;
            // An unknown field has index -1, for which value() returns an empty string. A misspelt
            // name therefore reads as an empty value and does not fail by itself.
            for (const QString& field : fields)
                values << row.value(ds.Fields.indexOf(field));
            lines << values.join(u'|');
        }
        return lines;
    }
    // Marks the test as failed but lets it run on with an empty list.
    ADD_FAILURE() << "no dataset " << name.toStdString();
    return {};
}

// Fill works on one file path and one report object, so each test calls it at most once; a test
// that needs several databases makes its own connections and reports.
class SchemaReport : public ::testing::Test {
protected:
    // Builds the database with the shell, then fills the report's tables.
    TRtfMergeData Fill(const QString& script) {
        fPath = fDir.path() + "/schema.db";
        // The script needs an empty database, so a file left at this path is removed first.
        QFile::remove(fPath);
        EXPECT_TRUE(testsupport::RunShellOk(fPath, script));
        fDb.SetDatabase(fPath);
        fDb.SetConnected(true);
        fReport.Fill(fDb);
        // The argument is the name the report shows for the database; the template test finds it
        // in the place of DatabaseName.
        return fReport.MergeData("Sample");
    }

    QTemporaryDir fDir;
    QString fPath;
    TBkSqlite3DB fDb;
    TSchemaReportData fReport;
};

// Each statement feeds particular report tables. The table child has constraints on columns and on
// the table, comp has a composite key, geo is virtual and brings tables of its own, the index has
// a collation and a direction, and the view renames a column.
const char* const kSchema = "CREATE TABLE parent(id INTEGER PRIMARY KEY, code TEXT);"
                            "CREATE TABLE child(a INTEGER NOT NULL DEFAULT 0 UNIQUE,"
                            " b TEXT COLLATE NOCASE CHECK(length(b) > 1),"
                            " pid INTEGER REFERENCES parent(id) ON DELETE CASCADE,"
                            " CONSTRAINT ck CHECK(a >= 0), CONSTRAINT uq UNIQUE(b, pid) ON CONFLICT REPLACE);"
                            "CREATE TABLE comp(x, y, z, PRIMARY KEY(x, y));"
                            "CREATE VIRTUAL TABLE geo USING rtree(id, minX, maxX);"
                            "CREATE INDEX ix_child ON child(b COLLATE NOCASE DESC, pid);"
                            "CREATE VIEW v AS SELECT a, b AS bee FROM child;"
                            "CREATE TRIGGER tr AFTER INSERT ON child BEGIN SELECT 1; END;";

TEST_F(SchemaReport, TheElevenTablesExistInMemory) {
    EXPECT_TRUE(fReport.MemDB()->Connected());
    EXPECT_EQ(fReport.MemDB()->Database(), ":memory:");
    // MergeData works before Fill: the datasets are there with their fields and have no rows.
    const TRtfMergeData empty = fReport.MergeData("x");
    QStringList names;
    for (const TRtfDataset& ds : empty.Datasets) {
        names << ds.Name;
        EXPECT_TRUE(ds.Rows.isEmpty());
    }
    EXPECT_EQ(names, TSchemaReportData::DatasetNames());
    EXPECT_EQ(Rows(empty, "tableinfo", {}).size(), 0);
    // Pins the position of the column table among the datasets as well as the order of its fields.
    EXPECT_EQ(empty.Datasets[5].Fields,
              (QStringList{"ID", "ParentID", "Field", "DataType", "PK", "IsNotNull", "DefaultValue",
                           "IsUnique", "CheckExpr", "CollateValue"}));
}

TEST_F(SchemaReport, TablesAndTheirColumns) {
    const TRtfMergeData data = Fill(kSchema);
    // Ordered by name; the rtree's own tables are ordinary tables.
    EXPECT_EQ(Rows(data, "tables", {"ID", "Name", "IsVirtual"}),
              (QStringList{"1|child|", "2|comp|", "3|geo|Y", "4|geo_node|", "5|geo_parent|", "6|geo_rowid|",
                           "7|parent|"}));
    // The row at index 1 is comp. The DDL has no closing semicolon, because the engine stores the
    // statement without it.
    EXPECT_EQ(Rows(data, "tables", {"DDL"}).value(1), "CREATE TABLE comp(x, y, z, PRIMARY KEY(x, y))");
    const QStringList fields{"ParentID",     "Field",    "DataType",  "PK",          "IsNotNull",
                             "DefaultValue", "IsUnique", "CheckExpr", "CollateValue"};
    // ParentID is the ID from the list of tables, so child is 1, comp 2, geo 3 and parent 7.
    const QStringList columns = Rows(data, "tableinfo", fields);
    // For a, the Y after the empty PK is IsNotNull, 0 is the default and the next Y is IsUnique.
    // Column b has no such mark, since its UNIQUE constraint covers two columns. The check of b
    // stands without its parentheses, and the named check on a is absent because it belongs to the
    // table.
    EXPECT_EQ(columns.mid(0, 3), (QStringList{"1|a|INTEGER||Y|0|Y||", "1|b|TEXT|||||length(b) > 1|NOCASE",
                                              "1|pid|INTEGER||||||"}));
    // A composite key marks only the column whose pk is 1.
    EXPECT_EQ(columns.mid(3, 3), (QStringList{"2|x||Y|||||", "2|y|||||||", "2|z|||||||"}));
    // A virtual table: the engine's columns alone.
    EXPECT_EQ(columns.mid(6, 3), (QStringList{"3|id|||||||", "3|minX|||||||", "3|maxX|||||||"}));
    // Looked for anywhere in the list, because the columns of the rtree's own tables come between
    // geo and parent.
    EXPECT_TRUE(columns.contains("7|id|INTEGER|Y|||||"));

    // The missing ON UPDATE is spelt out as No Action, while a key that is not deferred leaves the
    // last field empty.
    EXPECT_EQ(Rows(data, "foreigninfo",
                   {"ParentID", "Keys", "ParentTable", "ForeignKeys", "OnDelete", "OnUpdate", "Deferred"}),
              QStringList{"1|pid|parent|id|Cascade|No Action|"});
    // Only the table's own constraint is listed; the check written on column b is reported with
    // that column. The same split holds for UNIQUE below, where column a does not appear.
    EXPECT_EQ(Rows(data, "checkinfo", {"ParentID", "Name", "Expression"}), QStringList{"1|ck|a >= 0"});
    EXPECT_EQ(Rows(data, "uniqueinfo", {"ParentID", "Name", "ColumnList", "ConflictClause"}),
              QStringList{"1|uq|b,pid|Replace"});
}

TEST_F(SchemaReport, ViewsTriggersAndIndexes) {
    const TRtfMergeData data = Fill(kSchema);
    EXPECT_EQ(Rows(data, "views", {"ID", "Name", "DDL"}),
              QStringList{"1|v|CREATE VIEW v AS SELECT a, b AS bee FROM child"});
    // A view column takes its type from the column it selects, so bee is TEXT like b, under its
    // new name.
    EXPECT_EQ(Rows(data, "viewinfo", {"ParentID", "Field", "DataType"}),
              (QStringList{"1|a|INTEGER", "1|bee|TEXT"}));
    EXPECT_EQ(Rows(data, "triggers", {"ID", "Name"}), QStringList{"1|tr"});
    // The automatic indexes of UNIQUE and of the composite key are left out.
    EXPECT_EQ(Rows(data, "indices", {"ID", "Name"}), QStringList{"1|ix_child"});
    // One row for each key column, in key order. The second key names neither collation nor
    // direction, and both fields stay empty instead of showing the defaults.
    EXPECT_EQ(Rows(data, "indexinfo", {"ParentID", "Field", "CollateValue", "OrderValue"}),
              (QStringList{"1|b|NOCASE|DESC", "1|pid||"}));
}

TEST_F(SchemaReport, NoViewsTriggersOrIndexes) {
    const TRtfMergeData data = Fill("CREATE TABLE only(a);");
    EXPECT_EQ(Rows(data, "tables", {"Name"}), QStringList{"only"});
    // Object kinds that the schema does not contain must leave their tables empty, without
    // stopping Fill.
    for (const char* name : {"views", "viewinfo", "triggers", "indices", "indexinfo", "foreigninfo"})
        EXPECT_TRUE(Rows(data, name, {"ID"}).isEmpty()) << name;
}

// Every settings row against the shell's answer to the same PRAGMA, for each
// text encoding a database file can hold.
TEST_F(SchemaReport, SettingsAreTheEnginesAnswers) {
    struct Case {
        const char* encoding;
        const char* autoVacuum;
        int pageSize;
        int userVersion;
    };
    // The values differ from case to case, so that a fixed answer cannot pass: each auto_vacuum
    // mode, three page sizes, and a negative user version.
    const Case cases[] = {{"UTF-8", "1", 2048, 7}, {"UTF-16le", "0", 4096, 0}, {"UTF-16be", "2", 1024, -3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        // Each encoding needs a file of its own, since the encoding cannot be changed once a
        // database has content.
        const QString path = fDir.path() + "/settings-" + c.encoding + ".db";
        // The encoding, page size and auto_vacuum must be set before CREATE TABLE writes the first
        // pages. The 5000 byte blob takes overflow pages, and deleting it frees them, so the
        // freelist count is above zero in the modes that do not shrink the file at commit.
        ASSERT_TRUE(testsupport::RunShellOk(
            path, QStringLiteral("PRAGMA encoding='%1'; PRAGMA page_size=%2; PRAGMA auto_vacuum=%3;"
                                 "CREATE TABLE a(x); PRAGMA user_version=%4;"
                                 "INSERT INTO a VALUES(randomblob(5000)); DELETE FROM a;")
                      .arg(QLatin1String(c.encoding))
                      .arg(c.pageSize)
                      .arg(QLatin1String(c.autoVacuum))
                      .arg(c.userVersion)));
        TBkSqlite3DB db;
        db.SetDatabase(path);
        db.SetConnected(true);
        TSchemaReportData report;
        report.Fill(db);
        const TRtfMergeData data = report.MergeData("Sample");

        const QStringList shell =
            RunShell(path, "PRAGMA auto_vacuum; PRAGMA default_cache_size; PRAGMA page_size;"
                           "PRAGMA synchronous; PRAGMA encoding; PRAGMA page_count; PRAGMA freelist_count;"
                           "PRAGMA schema_version; PRAGMA user_version; PRAGMA database_list;")
                .split(u'\n');
        // The lines are used by index from here on, so a missing or extra one must end the test.
        ASSERT_EQ(shell.size(), 10);
        // The report's words for the engine's numbers and names.
        const QString sync = shell[3] == "0" ? "Off" : shell[3] == "1" ? "Normal" : "Full";
        const QMap<QString, QString> encodings{
            {"UTF-8", "Utf8"}, {"UTF-16le", "Utf16le"}, {"UTF-16be", "Utf16be"}};
        // An unknown encoding would give an empty word from the map, so it is ruled out first.
        ASSERT_TRUE(encodings.contains(shell[4])) << shell[4].toStdString();
        const QStringList rows = Rows(data, "db", {"Information", "Value"});
        // The database list line reads number, name, path; section from field 2 takes the rest of
        // the line, so a bar inside the path would not cut it. AutoVacuum shows Y for modes 1 and
        // 2 alike, and nothing for 0.
        EXPECT_EQ(rows, (QStringList{"Location|" + shell[9].section(u'|', 2),
                                     "AutoVacuum|" + QString(shell[0] != "0" ? "Y" : ""),
                                     "Default Cache Size|" + shell[1], "Page Size|" + shell[2],
                                     "SyncFlag|" + sync, "Encoding|" + encodings.value(shell[4]),
                                     "Page Count|" + shell[5], "Freelist Count|" + shell[6],
                                     "Schema Version|" + shell[7], "User Version|" + shell[8]}));
        // The shell answers what the script asked for.
        EXPECT_EQ(shell[0], c.autoVacuum);
        EXPECT_EQ(shell[2], QString::number(c.pageSize));
        EXPECT_EQ(shell[4], c.encoding);
        EXPECT_EQ(shell[8], QString::number(c.userVersion));
    }
}

// Statements the engine takes and our stricter grammar does not: the report
// describes them with the engine's rows and goes on.
TEST_F(SchemaReport, OrderedKeysAndExpressionIndexes) {
    const TRtfMergeData data =
        Fill("CREATE TABLE sorted(a INT PRIMARY KEY, b, CONSTRAINT uq UNIQUE(a COLLATE NOCASE DESC, b),"
             " CHECK(a > 0));"
             "CREATE INDEX ix_expr ON sorted(a + 1, b DESC);");
    // Neither constraint marks a column here: uq covers two columns and the check belongs to the
    // table. Both appear in their own tables below.
    EXPECT_EQ(Rows(data, "tableinfo", {"ParentID", "Field", "PK", "IsNotNull", "IsUnique", "CheckExpr"}),
              (QStringList{"1|a|Y|||", "1|b||||"}));
    // The column list holds bare names; the collation and direction of the key a are dropped.
    EXPECT_EQ(Rows(data, "uniqueinfo", {"ParentID", "Name", "ColumnList"}), QStringList{"1|uq|a,b"});
    EXPECT_EQ(Rows(data, "checkinfo", {"ParentID", "Expression"}), QStringList{"1|a > 0"});
    EXPECT_EQ(Rows(data, "indices", {"Name"}), QStringList{"ix_expr"});
    // An expression key is named by its text.
    EXPECT_EQ(Rows(data, "indexinfo", {"Field", "CollateValue", "OrderValue"}),
              (QStringList{"a + 1||", "b||DESC"}));
}

TEST_F(SchemaReport, ReportIsWrittenWholeOrNotAtAll) {
    // The brace and the backslash in the name would end a group and start a control word if they
    // went into the RTF unescaped.
    const TRtfMergeData data = Fill("CREATE TABLE [x}\\par y](a);");
    const QString templatePath = fDir.path() + "/t.rtf";
    {
        // The block closes the file, so the template is complete on disk before the report reads
        // it.
        QFile file(templatePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\\rtf1 <<DatabaseName>><<#tables>>\\par <<tables.Name>><</tables>>}");
    }
    const QString out = fDir.path() + "/out.rtf";
    WriteSchemaReport(templatePath, out, data);
    QFile written(out);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The section is repeated once for the one table. In the file the brace of the name has one
    // backslash before it, and the name's own backslash is doubled.
    EXPECT_EQ(written.readAll(), "{\\rtf1 Sample\\par x\\}\\\\par y}");

    // Three failures follow: a template that does not exist, a folder that does not exist, and a
    // template that cannot be processed.
    EXPECT_THROW(WriteSchemaReport(fDir.path() + "/missing.rtf", out, data), Exception);
    EXPECT_THROW(WriteSchemaReport(templatePath, fDir.path() + "/no/such/folder/out.rtf", data), Exception);
    // Replaces the template with a section that is opened and never closed.
    QFile bad(templatePath);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("<<#tables>>");
    bad.close();
    EXPECT_THROW(WriteSchemaReport(templatePath, out, data), Exception);
    // The first readAll left the position at the end, so the handle is rewound before the text is
    // compared again.
    written.seek(0);
    EXPECT_EQ(written.readAll(), "{\\rtf1 Sample\\par x\\}\\\\par y}");
}

} // namespace
