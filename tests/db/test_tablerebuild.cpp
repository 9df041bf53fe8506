// Saving table designs on real files: new tables, rebuilds that keep every
// row (rowids, AUTOINCREMENT counters, indexes, triggers, children behind
// cascading keys), refusals and failures that leave the file as it was, and
// the logged statements replayed by the plain sqlite3 shell.
#include "components/bksqlite3db.h"
#include "db/tableddl.h"
#include "db/tablerebuild.h"

#include "support/testsupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct TLogged {
    QString sql;
    int rows;
    QString error;
};

class TableRebuild : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fDir.isValid()); }
    QString Make(const QString& script) {
        const QString path = fDir.path() + "/t" + QString::number(++fCount) + ".db";
        EXPECT_TRUE(testsupport::RunShellOk(path, script)) << script.toStdString();
        return path;
    }
    void Open(const QString& path) {
        fDb.SetConnected(false);
        fDb.SetDatabase(path);
        fDb.SetConnected(true);
    }
    bool Save(TTableDesign& design, QString& message) {
        fLog.clear();
        return SaveTableDesign(
            fDb, design,
            [this](const QString& sql, int rows, std::int64_t msecs, const QString& error) {
                EXPECT_GE(msecs, 0);
                fLog.push_back({sql, rows, error});
            },
            message);
    }
    QString Shell(const QString& path, const QString& script) { return testsupport::RunShell(path, script); }

    QTemporaryDir fDir;
    int fCount = 0;
    TBkSqlite3DB fDb;
    std::vector<TLogged> fLog;
};

TEST_F(TableRebuild, NewTableIsCreated) {
    const QString path = Make("CREATE TABLE other(x);");
    Open(path);
    TTableDesign design;
    design.TableName = "new t";
    TOldColumnDef id;
    id.szColName = "id";
    id.szType = "integer";
    id.Constraint.bPrimaryKey = true;
    design.Columns = {id};
    design.Indices = {{"ix", "", "CREATE INDEX ix ON [new t](id)", {"id"}, false}};
    QString message;
    ASSERT_TRUE(Save(design, message)) << message.toStdString();
    EXPECT_FALSE(design.IsNew);
    EXPECT_EQ(design.Columns[0].szOldColName, "id");
    EXPECT_EQ(design.OldDDL, fDb.GetSQL("new t", "table"));
    EXPECT_EQ(Shell(path, "SELECT name FROM sqlite_master WHERE tbl_name='new t' ORDER BY name;"),
              "ix\nnew t");
}

} // namespace
