// The written report opened by LibreOffice: converted to plain text, it
// names every table, column and index of the Chinook database and of a
// generated schema of 170 tables, CJK names and names holding RTF included.
#include "components/bksqlite3db.h"
#include "db/schemareport.h"
#include "reportschema.h"

#include "support/testsupport.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// The report of the database as LibreOffice reads it, as plain text.
QString ReportAsText(const QString& database, const QString& dir) {
    TBkSqlite3DB db;
    db.SetDatabase(database);
    db.SetConnected(true);
    TSchemaReportData report;
    report.Fill(db);
    const QString rtf = dir + "/report.rtf";
    WriteSchemaReport(REPORT_TEMPLATE, rtf, report.MergeData("Report 报告"));
    QProcess office;
    office.start(QStandardPaths::findExecutable("soffice"),
                 {"-env:UserInstallation=" + QUrl::fromLocalFile(dir + "/profile").toString(), "--headless",
                  "--convert-to", "txt:Text (encoded):UTF8", "--outdir", dir, rtf});
    EXPECT_TRUE(office.waitForFinished(180000));
    QFile text(dir + "/report.txt");
    if (!text.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << office.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(text.readAll());
}

// Every name the shell lists for the query must stand in the text.
void ExpectNamed(const QString& text, const QString& database, const char* query) {
    const QStringList names = testsupport::RunShell(database, query, nullptr, QStringLiteral("sqlite3"))
                                  .split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(names.isEmpty()) << query;
    for (const QString& name : names)
        EXPECT_TRUE(text.contains(name)) << name.toStdString();
}

class ReportDocument : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable("soffice").isEmpty()) {
            if (qEnvironmentVariableIsSet("CI")) FAIL() << "soffice is missing";
            GTEST_SKIP() << "LibreOffice (soffice) is not installed";
        }
    }
    QTemporaryDir fDir;
};

const char* const kTables = "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite%';";
const char* const kColumns = "SELECT p.name FROM sqlite_master m, pragma_table_info(m.name) p "
                             "WHERE m.type IN ('table','view');";
const char* const kIndexes = "SELECT name FROM sqlite_master WHERE type='index' AND sql IS NOT NULL;";

TEST_F(ReportDocument, Chinook) {
    CHINOOK_OR_SKIP(fDir.path(), chinook);
    const QString text = ReportAsText(chinook, fDir.path());
    EXPECT_TRUE(text.contains("Database Schema Report"));
    EXPECT_TRUE(text.contains("Report 报告"));
    ExpectNamed(text, chinook, kTables);
    ExpectNamed(text, chinook, kColumns);
    ExpectNamed(text, chinook, kIndexes);
}

TEST_F(ReportDocument, GeneratedSchemaWithCjkNames) {
    const QString path = fDir.path() + "/generated.db";
    ASSERT_TRUE(testsupport::RunShellOk(path, GeneratedSchema(170) +
                                                  "CREATE TABLE [顧客表] ([名前] TEXT, \"😀\" INTEGER);"
                                                  "CREATE INDEX [索引] ON [顧客表]([名前]);"
                                                  // RTF in a name is text like any other.
                                                  "CREATE TABLE [x}\\par{\\rtf1 y] (\"{\\b\" TEXT);"));
    const QString text = ReportAsText(path, fDir.path());
    ExpectNamed(text, path, kTables);
    ExpectNamed(text, path, kColumns);
    ExpectNamed(text, path, kIndexes);
    EXPECT_TRUE(text.contains("顧客表"));
    EXPECT_TRUE(text.contains("😀"));
    EXPECT_TRUE(text.contains("x}\\par{\\rtf1 y"));
}

} // namespace
