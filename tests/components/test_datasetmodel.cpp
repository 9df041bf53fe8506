// The table model over datasets, checked by Qt's model tester while rows are
// read, edited, inserted, removed and reread.
#include "components/bksqlite3db.h"
#include "components/datasetmodel.h"
#include "components/sqlitedatasets.h"
#include "support/testsupport.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Drives a TDatasetModel through Qt's model interface and checks two views of the result: what the
// model shows, and what a separate shell run on the same database file reads back. Comparing the
// two tells a pending edit from one that has been written. QtTest calls init before and cleanup
// after each test slot, so every test starts from a newly built three-row table and its own
// connection. The tests then attach a table or query to fDb and put the model on top of it.
class TestDatasetModel : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object, so the directory is shared by the tests and only the
    // database file is replaced between them.
    QTemporaryDir fDir;
    QString fPath;
    std::unique_ptr<TBkSqlite3DB> fDb;
    // fDb is given this object's address. Members are destroyed in reverse order, which would end
    // the mapper before fDb, so cleanup resets fDb first.
    TBkSqliteMapper fMapper;

    // Goes by file path and not through fDb, so it sees only what has reached the database, not
    // edits still held in a dataset.
    QString Shell(const QString& script) { return testsupport::RunShell(fPath, script); }

private slots:
    void init() {
        QVERIFY(fDir.isValid());
        fPath = fDir.path() + QStringLiteral("/model.db");
        // The previous test leaves its file behind, and "create table t" would fail on it.
        QFile::remove(fPath);
        // Row 2 has NULL in price and data, while row 3 has an empty blob, so the tests can tell
        // NULL from empty.
        Shell("create table t(id integer primary key, name text not null, price real, data blob);"
              "insert into t values (1, 'one', 1.5, x'0102'), (2, 'two', null, null), (3, 'three', 3.25, "
              "x'');");
        TMapItem* item = fMapper.Mappings()->Add();
        item->SetDataType(QStringLiteral("integer"));
        item->SetFieldType(ftLargeint);
        item = fMapper.Mappings()->Add();
        item->SetDataType(QStringLiteral("real"));
        item->SetFieldType(ftFloat);
        item = fMapper.Mappings()->Add();
        item->SetDataType(QStringLiteral("blob"));
        item->SetFieldType(ftBlob);
        fDb = std::make_unique<TBkSqlite3DB>();
        fDb->SetMapper(&fMapper);
        fDb->SetDatabase(fPath);
        // Connecting comes last, once the mapper and the path are set.
        fDb->SetConnected(true);
    }

    void cleanup() {
        fDb.reset();
        // init adds three mappings per test; without clearing them the second test would run with
        // six.
        fMapper.Mappings()->Clear();
    }

    void readsRowsAndResetsOnOpenCloseRefresh() {
        TASQLite3Table table;
        table.SetConnection(fDb.get());
        table.SetTableName(QStringLiteral("t"));
        // Declared after the table and before the tester, so destruction runs tester, model, table
        // and none outlives what it points to.
        TDatasetModel model(&table);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 0);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        table.Open();
        // Only a lower bound is checked, so opening may reset the model more than once.
        QVERIFY(resets.count() >= 1);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.columnCount(), 4);
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("name"));
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("one"));
        QCOMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("1.5"));
        // The display role gives a placeholder for a blob; the bytes themselves come through
        // RawValueRole.
        QCOMPARE(model.data(model.index(0, 3)).toString(), QStringLiteral("(BLOB)"));
        QCOMPARE(model.data(model.index(0, 3), TDatasetModel::RawValueRole).toByteArray(),
                 QByteArray("\x01\x02"));
        QCOMPARE(model.data(model.index(0, 0), TDatasetModel::StorageClassRole).toInt(), int(sclInteger));
        QCOMPARE(model.data(model.index(1, 2), TDatasetModel::IsNullRole).toBool(), true);
        // NULL reaches an editor as an invalid QVariant, not as 0 or an empty string.
        QVERIFY(!model.data(model.index(1, 2), Qt::EditRole).isValid());
        QCOMPARE(model.data(model.index(2, 3), TDatasetModel::IsNullRole).toBool(), false); // empty, not NULL
        QCOMPARE(model.data(model.index(2, 3), TDatasetModel::StorageClassRole).toInt(), int(sclBlob));

        Shell("insert into t values (4, 'four', 4, null);");
        // The shell added row 4 behind the dataset's back, so the table has to be reread before
        // the model can count it.
        table.Refresh();
        QCOMPARE(model.rowCount(), 4);
        table.Close();
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 0);
    }

    void editsInsertsAndRemovesThroughTheModel() {
        TASQLite3Table table;
        table.SetConnection(fDb.get());
        table.SetTableName(QStringLiteral("t"));
        table.Open();
        // Here the table is already open when the model is attached, so the model must pick up
        // existing rows without seeing the open happen.
        TDatasetModel model(&table);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

        // Edit a cell: written when the row is submitted.
        QVERIFY(model.setData(model.index(1, 2), 9.75));
        QCOMPARE(table.State(), dsEdit);
        QCOMPARE(model.data(model.index(1, 2)).toString(), QStringLiteral("9.75"));
        // The model already shows 9.75 while the file still holds NULL, because nothing has been
        // posted yet.
        QCOMPARE(Shell("select quote(price) from t where id = 2;"), QStringLiteral("NULL"));
        QVERIFY(model.submit());
        QCOMPARE(Shell("select price, typeof(price) from t where id = 2;"), QStringLiteral("9.75|real"));
        // Posting the price must leave the untouched blob NULL, not turn it into an empty value.
        QCOMPARE(Shell("select quote(data) from t where id = 2;"), QStringLiteral("NULL"));

        // Moving to another row posts the pending edit first.
        QVERIFY(model.setData(model.index(0, 1), QStringLiteral("uno")));
        QVERIFY(model.setData(model.index(2, 1), QStringLiteral("tres")));
        // Editing the row at index 2 posted the one at index 0. The "tres" edit is itself still
        // pending, so the revert below brings back "three" and leaves "uno" in place.
        QCOMPARE(Shell("select name from t where id = 1;"), QStringLiteral("uno"));
        model.revert();
        QCOMPARE(model.data(model.index(2, 1)).toString(), QStringLiteral("three"));

        // A failing post reports its error and keeps the row being edited.
        QSignalSpy errors(&model, &TDatasetModel::ErrorOccurred);
        // An invalid QVariant sets the field to NULL. The cell accepts it; the column's not null
        // constraint is only hit when the row is submitted.
        QVERIFY(model.setData(model.index(0, 1), QVariant()));
        QVERIFY(!model.submit());
        QCOMPARE(errors.count(), 1);
        QVERIFY(model.LastError().contains(QStringLiteral("NOT NULL")));
        QCOMPARE(table.State(), dsEdit);
        // The failed row is still in edit state, so it has to be cancelled before the insert that
        // follows.
        model.revert();
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("uno"));

        // Insert a row in the middle, fill it, submit: it stays where it showed.
        QVERIFY(model.insertRows(1, 1));
        // The new row counts as soon as it is inserted, before it has a key or has been written.
        QCOMPARE(model.rowCount(), 4);
        QVERIFY(model.setData(model.index(1, 0), 10));
        QVERIFY(model.setData(model.index(1, 1), QStringLiteral("ten")));
        QVERIFY(model.submit());
        QCOMPARE(model.rowCount(), 4);
        // By key, 10 would sort after 3. Finding "ten" still at index 1 shows that submitting
        // neither moved the row nor reread the table in key order.
        QCOMPARE(model.data(model.index(1, 1)).toString(), QStringLiteral("ten"));
        QCOMPARE(Shell("select name from t where id = 10;"), QStringLiteral("ten"));

        // Append, then cancel: the row goes away again.
        QVERIFY(model.insertRows(model.rowCount(), 1));
        QCOMPARE(model.rowCount(), 5);
        model.revert();
        QCOMPARE(model.rowCount(), 4);

        // Remove rows: deleted by rowid.
        QVERIFY(model.removeRows(0, 2));
        // The rows stood as ids 1, 10, 2, 3, so removing two from index 0 deletes ids 1 and 10 and
        // leaves 2 and 3.
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(Shell("select group_concat(id) from t order by id;"), QStringLiteral("2,3"));

        // A value that is not a number for a number field is refused.
        QVERIFY(!model.setData(model.index(0, 2), QStringLiteral("abc")));
        // The refusal comes from setData itself, not from a later submit, and the reason is left
        // in LastError.
        QCOMPARE(model.LastError(), QStringLiteral("'abc' is not a valid floating point value"));
        model.revert();
    }

    // With a query in place of a table, submit succeeds and the model keeps the new value, but the
    // database row stays as it was.
    void queryModelEditsInMemoryAndReadOnlyHasNoEditor() {
        TASQLite3Query query;
        query.SetConnection(fDb.get());
        query.SetSQL(QStringLiteral("select id, name from t"));
        query.Open();
        TDatasetModel model(&query);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
        QVERIFY(model.setData(model.index(0, 1), QStringLiteral("changed")));
        QVERIFY(model.submit());
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("changed"));
        QCOMPARE(Shell("select name from t where id = 1;"), QStringLiteral("one"));
        query.SetReadOnly(true);
        // Read-only is switched on while the query is open, and both the item flags and setData
        // have to follow it.
        QVERIFY(!(model.flags(model.index(0, 1)) & Qt::ItemIsEditable));
        QVERIFY(!model.setData(model.index(0, 1), QStringLiteral("again")));

        // Switching datasets and destroying one resets the model.
        auto other = std::make_unique<TASQLite3Query>();
        other->SetConnection(fDb.get());
        other->SetSQL(QStringLiteral("select 1 as x, 2 as y, 3 as z"));
        other->Open();
        model.SetDataSet(other.get());
        QCOMPARE(model.columnCount(), 3);
        // The dataset is destroyed while the model is still attached to it; the model must let go
        // and report no rows instead of reading through a dangling pointer.
        other.reset();
        QCOMPARE(model.rowCount(), 0);
    }
};

// Runs under QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestDatasetModel)
#include "test_datasetmodel.moc"
