// The data grid frame offscreen on real database files, with the sqlite3
// shell as the oracle: the enabled rules of the dataset commands, paging
// and Fetch All, a query frame's hidden commands, an edit that changes one
// cell and nothing else, copying as the shell prints rows, pasting (extra
// values, bad values, a failing constraint, NULL against '' against X''),
// and Empty Table on tables with awkward names.
#include "components/bksqlite3db.h"
#include "components/datasetmodel.h"
#include "components/sqlitedatasets.h"
#include "dba/dataedit.h"
#include "dba/dataframe.h"
#include "dba/exportform.h"
#include "dba/griddelegates.h"
#include "lib/messages.h"
#include "ui/inputform.h"

#include "support/modaldialog.h"
#include "support/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPrinter>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <memory>

using testsupport::OnModalDialog;
using testsupport::TRecordingSink;

namespace {

// Ties a type name, as written in "create table", to the field type the dataset gives to such a
// column. The grid's editors and the paste checks depend on it: a column declared "boolean" takes
// only truth values because it is mapped to ftBoolean.
void AddMapping(TBkSqliteMapper& mapper, const char* type, TFieldType fieldType) {
    TMapItem* item = mapper.Mappings()->Add();
    item->SetDataType(QString::fromLatin1(type));
    item->SetFieldType(fieldType);
}

// Puts only plain text on the clipboard. The grid's own copy carries NULL and storage classes
// through a paste, which plain text cannot, so a test that wants the text alone replaces the
// clipboard with this.
void SetClipboardText(const QString& text) {
    QApplication::clipboard()->setText(text);
}

} // namespace

// Types over the value of a cell as a person does, ends the edit with
// Return and posts when the frame lets it.
void TypeIntoCell(TDataFrame& frame, int row, int column, const QString& text) {
    // The editor closed before is gone first.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TDataGridView* view = frame.dgvView();
    const QModelIndex cell = frame.Proxy()->index(row, column);
    view->setCurrentIndex(cell);
    view->edit(cell);
    // Takes the first line edit below the viewport. Qt deletes a closed editor later, from the
    // event loop, so without the flush above this could find the editor of the previous call and
    // type into the wrong one.
    auto* editor = view->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    frame.UpdateActions();
    // A refused value may leave nothing to post, so the state is refreshed first and a disabled
    // Post is skipped. The caller decides from fSink and from the file whether the value should
    // have been written.
    if (frame.Action("actPost")->isEnabled()) frame.Action("actPost")->trigger();
}

class TestDataFrame : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> fDir;
    QString fPath;
    // Filled once in initTestCase and used by each connection. It must outlive fDb, which its
    // place before fDb ensures.
    TBkSqliteMapper fMapper;
    std::unique_ptr<TBkSqlite3DB> fDb;
    std::unique_ptr<TRecordingSink> fSink;

    QString Sqlite3(const QString& script) { return testsupport::RunSqlite3(fPath, script); }

    // Opens fPath as it is at the moment of the call. The tests create the tables through the
    // shell before this, and a test that works on another file has to change fPath first.
    void Connect() {
        fDb = std::make_unique<TBkSqlite3DB>();
        fDb->SetMapper(&fMapper);
        fDb->SetDatabase(fPath);
        fDb->SetConnected(true);
    }

    // A table frame over a new table dataset on the table.
    std::unique_ptr<TASQLite3Table> OpenTable(TDataFrame& frame, const QString& table) {
        // InitDataFrame gets a dataset that is not open yet and has no table name; the frame sets
        // it up from the name given. The frame does not own it. In the tests the result is
        // declared after the frame, so the dataset is destroyed first, while the frame still
        // exists.
        auto dataSet = std::make_unique<TASQLite3Table>();
        dataSet->SetConnection(fDb.get());
        frame.InitDataFrame(dataSet.get(), QString(), table);
        return dataSet;
    }

    // The action's state as "visible/enabled".
    static QString State(TDataFrame& frame, const char* name) {
        QAction* action = frame.Action(name);
        return QStringLiteral("%1/%2").arg(action->isVisible() ? 'v' : '-', action->isEnabled() ? 'e' : '-');
    }

private slots:
    void initTestCase() {
        AddMapping(fMapper, "integer", ftLargeint);
        AddMapping(fMapper, "real", ftFloat);
        AddMapping(fMapper, "blob", ftBlob);
        AddMapping(fMapper, "graphic", ftGraphic);
        AddMapping(fMapper, "memo", ftWideMemo);
        AddMapping(fMapper, "boolean", ftBoolean);
    }

    void init() {
        fDir = std::make_unique<QTemporaryDir>();
        fPath = fDir->path() + QStringLiteral("/grid.db");
        fSink = std::make_unique<TRecordingSink>();
    }

    // Frames and datasets are locals of the tests and are gone by now, so the connection can close
    // before its directory is deleted. The clipboard belongs to the application and would carry
    // the text of one test into the next.
    void cleanup() {
        fDb.reset();
        fSink.reset();
        fDir.reset();
        QApplication::clipboard()->clear();
    }

    // Each string has one place per action, in the order given below, with a dash for a disabled
    // one. P and C occur twice and are told apart by place: Prior and Post, Copy and Cancel. In
    // "FPNL-ICDPC" the dash is Refresh, which is off while an edit is pending, and Post and Cancel
    // are on.
    void datasetActionRules_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("readOnly");
        // First Prior Next Last Refresh Insert Copy Delete Post Cancel
        QTest::addColumn<QString>("enabled");
        QTest::newRow("empty") << "" << false << "----RI----";
        QTest::newRow("first-of-three") << "first" << false << "--NLRICD--";
        QTest::newRow("middle") << "middle" << false << "FPNLRICD--";
        QTest::newRow("last") << "last" << false << "FP--RICD--";
        QTest::newRow("read-only") << "middle" << true << "FPNLR-----";
        QTest::newRow("editing") << "edit" << false << "FPNL-ICDPC";
        QTest::newRow("inserting") << "insert" << false << "-----ICDPC";
        QTest::newRow("one-row") << "one" << false << "----RICD--";
    }

    void datasetActionRules() {
        QFETCH(QString, setup);
        QFETCH(bool, readOnly);
        QFETCH(QString, enabled);
        // Only the empty setup gives no rows and only "one" gives a single row; any other word
        // gives three, so that first, middle and last are different records.
        const int rows = setup.isEmpty() ? 0 : setup == QLatin1String("one") ? 1 : 3;
        QString script = QStringLiteral("create table t(id integer primary key, name text);");
        for (int i = 1; i <= rows; ++i)
            script += QStringLiteral("insert into t values(%1, 'n%1');").arg(i);
        QCOMPARE(Sqlite3(script), QString());
        Connect();
        TASQLite3Table table;
        table.SetConnection(fDb.get());
        table.SetTableName(QStringLiteral("t"));
        table.SetReadOnly(readOnly);
        table.Open();
        // RecNo counts from 0, so 1 is the middle of the three rows. The edit also starts there,
        // which is why all four moves stay enabled in that row. The setups "first" and "one" need
        // no step, as an opened table stands on its first record.
        if (setup == QLatin1String("middle") || setup == QLatin1String("edit")) table.SetRecNo(1);
        if (setup == QLatin1String("last")) table.Last();
        if (setup == QLatin1String("edit")) table.Edit();
        if (setup == QLatin1String("insert")) table.Insert();
        const TDatasetAction actions[] = {daFirst,  daPrior, daNext,   daLast, daRefresh,
                                          daInsert, daCopy,  daDelete, daPost, daCancel};
        // Runs parallel to the actions above, so the two lists must keep the same order and length
        // as the loop's ten.
        const char letters[] = "FPNLRICDPC";
        QString got;
        for (int i = 0; i < 10; ++i)
            got += DatasetActionEnabled(actions[i], &table) ? QChar::fromLatin1(letters[i]) : u'-';
        QCOMPARE(got, enabled);
        // With no dataset at all the rule must answer false and not touch the pointer.
        QVERIFY(!DatasetActionEnabled(daFirst, nullptr));
    }

    // With 2500 rows and pages of 1000 there are two full pages and a last one of 500. The ids run
    // from 1 without gaps, so the first and last id shown tell which offset the page was read
    // with.
    void pagingOf2500RowsAndFetchAll() {
        QCOMPARE(Sqlite3("create table t(id integer primary key, name text);"
                         "with recursive c(i) as (select 1 union all select i + 1 from c where i < 2500) "
                         "insert into t select i, 'row ' || i from c;"),
                 QString());
        Connect();
        TDataFrame frame;
        frame.resize(800, 600);
        frame.show();
        auto table = OpenTable(frame, QStringLiteral("t"));
        // Both helpers read the model anew at each call, so they can be used again after each
        // change of page.
        auto firstId = [&] { return frame.Model()->index(0, 0).data().toString(); };
        auto lastId = [&] {
            return frame.Model()->index(frame.Model()->rowCount() - 1, 0).data().toString();
        };
        QCOMPARE(frame.seLimit()->value(), 1000);
        QCOMPARE(frame.Model()->rowCount(), 1000);
        QCOMPARE(firstId(), QStringLiteral("1"));
        frame.UpdateActions();
        QCOMPARE(frame.StatusText(0), QStringLiteral("Fetched Records:1000"));
        QCOMPARE(frame.StatusText(1), QStringLiteral("Current Record:1"));
        QCOMPARE(frame.StatusText(2), QStringLiteral("Limit:1000 Offset:0"));

        frame.Action("actNextOffset")->trigger();
        QCOMPARE(frame.Model()->rowCount(), 1000);
        QCOMPARE(firstId(), QStringLiteral("1001"));
        QCOMPARE(lastId(), QStringLiteral("2000"));
        // The offset is now 2000, which leaves 500 rows, 2001 to 2500, for this page.
        frame.Action("actNextOffset")->trigger();
        QCOMPARE(frame.Model()->rowCount(), 500);
        QCOMPARE(lastId(), QStringLiteral("2500"));
        frame.Action("actPrevOffset")->trigger();
        QCOMPARE(firstId(), QStringLiteral("1001"));
        QCOMPARE(frame.StatusText(2), QStringLiteral("Limit:1000 Offset:1000"));

        // Fetch All drops the limit and keeps the offset setting; a table's
        // statement takes an offset only with a limit, so every row shows.
        frame.Action("actFetchall")->trigger();
        QCOMPARE(table->RecordLimit(), 0);
        // The stored offset stays at 1000 although row 1 is shown again: it is a setting that
        // waits for the next limit, not the place of the first row on screen.
        QCOMPARE(table->RecordOffset(), 1000);
        QCOMPARE(frame.Model()->rowCount(), 2500);
        QCOMPARE(firstId(), QStringLiteral("1"));
        QCOMPARE(lastId(), QStringLiteral("2500"));

        // The limit box sets the page; the offset never goes below 0.
        frame.seLimit()->setValue(1000);
        // Going back one page of 1000 from offset 500 would give -500. It has to stop at 0, so the
        // first page is shown again.
        table->SetRecordOffset(500);
        frame.Action("actPrevOffset")->trigger();
        QCOMPARE(table->RecordOffset(), 0);
        QCOMPARE(firstId(), QStringLiteral("1"));
        QVERIFY(fSink->Said.isEmpty());
    }

    // A query's rows cannot be written back to a table, so the frame makes the query read-only
    // itself and hides the commands that write, along with paging. Moving, refreshing, exporting,
    // printing and filtering only read and stay.
    void queryFrameHidesWhatWouldChangeRows() {
        QCOMPARE(Sqlite3("create table t(id integer primary key, name text);"
                         "insert into t values(1,'a'),(2,'b');"),
                 QString());
        Connect();
        TDataFrame frame;
        frame.show();
        TASQLite3Query query;
        query.SetConnection(fDb.get());
        query.SetSQL(QStringLiteral("select * from t"));
        frame.InitQueryFrame(&query);
        frame.UpdateActions();
        QVERIFY(query.ReadOnly());
        for (const char* hidden :
             {"actInsert", "actCopy", "actDelete", "actPost", "actCancel", "actEmptyTable", "actImport",
              "actGenerator", "actPrevOffset", "actNextOffset", "actFetchall"})
            QVERIFY2(!frame.Action(hidden)->isVisible(), hidden);
        for (const char* shown : {"actFirst", "actNext", "actRefresh", "actExport", "actPrint", "actFilter"})
            QVERIFY2(frame.Action(shown)->isVisible(), shown);
        // isVisibleTo asks whether the box would be visible with the frame, so the answer does not
        // depend on what else is on screen. Without a limit there is no page either, and the third
        // status text is empty.
        QVERIFY(!frame.seLimit()->isVisibleTo(&frame));
        QCOMPARE(frame.StatusText(0), QStringLiteral("Fetched Records:2"));
        QCOMPARE(frame.StatusText(2), QString());
        QVERIFY(frame.QueryStatus(eoPrint));
        QVERIFY(!frame.QueryStatus(eoCopy));
        QVERIFY(!(frame.Model()->flags(frame.Model()->index(0, 1)) & Qt::ItemIsEditable));
        // The view kinds of editors.
        auto* delegate = qobject_cast<TGridEditorDelegate*>(frame.dgvView()->itemDelegateForColumn(0));
        // The cells cannot be edited, yet each column still has a delegate of a view kind. This
        // checks that the query frame picked that kind and not the editable one.
        QVERIFY(delegate);
        QVERIFY(delegate->ReadOnly());

        // Apply BestFit is for the table view only.
        QVERIFY(frame.Action("actBestFit")->isEnabled());
        // Page 1 of this tab widget holds the cards, which have no columns to fit.
        frame.dgData()->setCurrentIndex(1);
        frame.UpdateActions();
        QVERIFY(!frame.Action("actBestFit")->isEnabled());
    }

    // The values are ones that a careless write would change: 9007199254740993 is 2^53 + 1 and has
    // no exact double, '007' would lose its zeros as a number, and x'00ff' begins with a zero
    // byte. Row 2 holds a NULL, an empty text and an empty BLOB side by side.
    void editChangesOneCellAndNothingElse() {
        QCOMPARE(Sqlite3("create table t(id integer primary key, i integer, r real, s text, b blob, n);"
                         "insert into t values(1, 9007199254740993, 0.1, '007', x'00ff', null),"
                         "(2, null, 2.5, '', x'', 'x');"),
                 QString());
        // typeof stands next to each value, so a change of storage class shows even where the
        // printed value stays the same.
        const QString query = QStringLiteral("select id, typeof(i), i, typeof(r), r, typeof(s), quote(s), "
                                             "typeof(b), hex(b), typeof(n), n from t;");
        const QString before = Sqlite3(query);
        Connect();
        TDataFrame frame;
        frame.resize(900, 400);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        auto table = OpenTable(frame, QStringLiteral("t"));
        // Type into the cell of row 2, column s, as a user does, and post.
        TDataGridView* view = frame.dgvView();
        // Rows and columns count from 0: this is the record with id 2 and the column s.
        const QModelIndex cell = frame.Proxy()->index(1, 3);
        view->setCurrentIndex(cell);
        view->edit(cell);
        auto* editor = view->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        QCOMPARE(editor->text(), QString());
        QTest::keyClicks(editor, QStringLiteral("new"));
        QCOMPARE(table->State(), dsEdit); // the first key edits
        frame.UpdateActions();
        frame.Action("actPost")->trigger();
        QCOMPARE(table->State(), dsBrowse);
        QVERIFY2(fSink->Said.isEmpty(), qPrintable(fSink->Said.join(u'\n')));
        QString expected = before;
        expected.replace(QStringLiteral("2|null||real|2.5|text|''|blob||text|x"),
                         QStringLiteral("2|null||real|2.5|text|'new'|blob||text|x"));
        // Makes sure that the replacement found its text. If the shell's line looked different,
        // expected would equal before, and the next check would ask for an unchanged file instead
        // of one changed cell.
        QVERIFY(expected != before);
        QCOMPARE(Sqlite3(query), expected);

        // Opening an editor and leaving it unchanged writes nothing.
        const QModelIndex nullCell = frame.Proxy()->index(1, 1);
        view->setCurrentIndex(nullCell);
        view->edit(nullCell);
        // The cell holds NULL and its editor is empty. Taking that empty text as input would store
        // '' in place of NULL and start an edit, so the commit has to compare with what was shown
        // at first.
        view->CommitEditor();
        QCOMPARE(table->State(), dsBrowse);
        QCOMPARE(Sqlite3(query), expected);
    }

    // The three values look alike in a plain cell. The grid tells them apart by a placeholder for
    // NULL and for an empty BLOB, while an empty text gets none. The second half sends the same
    // rows through the clipboard into a table with the same columns.
    void nullEmptyTextAndEmptyBlobStayApart() {
        QCOMPARE(
            Sqlite3("create table t(id integer primary key, s text, b blob, m memo);"
                    "create table u(id integer primary key, s text, b blob, m memo);"
                    "insert into t values(1, null, null, null), (2, '', x'', ''), (3, 'x', x'00', 'y');"),
            QString());
        Connect();
        TDataFrame source;
        source.show();
        auto t = OpenTable(source, QStringLiteral("t"));
        auto placeholder = [&](int row, int column) {
            return TGridEditorDelegate::PlaceholderText(source.Proxy()->index(row, column));
        };
        QCOMPARE(placeholder(0, 1), QStringLiteral("(NULL)"));
        QCOMPARE(placeholder(0, 2), QStringLiteral("(NULL)"));
        QCOMPARE(placeholder(1, 1), QString());
        QCOMPARE(placeholder(1, 2), QStringLiteral("(empty BLOB)"));
        QCOMPARE(placeholder(2, 2), QString());

        source.Action("actCopyGridAll")->trigger();
        TDataFrame target;
        target.show();
        auto u = OpenTable(target, QStringLiteral("u"));
        target.UpdateActions();
        QVERIFY(target.Action("actPaste")->isEnabled());
        target.Action("actPaste")->trigger();
        QVERIFY2(fSink->Said.isEmpty(), qPrintable(fSink->Said.join(u'\n')));
        const QString values = QStringLiteral(
            "select id, typeof(s), quote(s), typeof(b), quote(b), typeof(m), quote(m) from %1;");
        QCOMPARE(Sqlite3(values.arg(QLatin1String("u"))), Sqlite3(values.arg(QLatin1String("t"))));
        // The comparison before this would also hold if both tables were wrong in the same way, so
        // the expected rows are written out too.
        QCOMPARE(Sqlite3(values.arg(QLatin1String("u"))),
                 QStringLiteral("1|null|NULL|null|NULL|null|NULL\n2|text|''|blob|X''|text|''\n"
                                "3|text|'x'|blob|X'00'|text|'y'"));
    }

    // A boolean cell takes a truth value and stores it as 1 or 0; any other
    // text is refused with a message and the row keeps its value.
    void aBooleanCellRefusesATextThatIsNoTruthValue() {
        QCOMPARE(Sqlite3("create table t(id integer primary key, flag boolean); insert into t values(1, 1);"),
                 QString());
        Connect();
        TDataFrame frame;
        frame.resize(600, 300);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        auto table = OpenTable(frame, QStringLiteral("t"));
        QCOMPARE(table->FieldByName(QStringLiteral("flag"))->DataType(), ftBoolean);
        auto type = [&](const QString& text) { TypeIntoCell(frame, 0, 1, text); };
        type(QStringLiteral("5"));
        // The message names the typed text, and it is the only error: the refused value must not
        // reach the post and cause a second one.
        QCOMPARE(fSink->Errors, QStringList{"'5' is not a valid boolean value"});
        // The refusal may or may not leave the record in edit state; both are accepted here.
        // Cancel then makes sure that the next input starts from the stored row.
        if (table->State() != dsBrowse) table->Cancel();
        QCOMPARE(Sqlite3("select quote(flag) from t;"), QStringLiteral("1"));
        fSink->Clear();
        type(QStringLiteral("false"));
        QVERIFY2(fSink->Said.isEmpty(), qPrintable(fSink->Said.join(u'\n')));
        // quote would print a stored word in quotes, as 'false'. The bare 0 shows that the truth
        // value was written as a number.
        QCOMPARE(Sqlite3("select quote(flag) from t;"), QStringLiteral("0"));
    }

    // Typed into the grid: a key edit that makes the engine replace another
    // row leaves the grid showing what the file holds, and a row another
    // connection changed since the grid read it is not written: the grid
    // says so and shows the row as the file holds it.
    void aGridWriteShowsTheRowsTheFileHoldsAndReachesOnlyTheRowShown() {
        // "on conflict replace" makes SQLite delete the row in the way instead of refusing the
        // update. Changing id 1 to 2 therefore removes the old row 2, and only 2|a and 3|c are
        // left, so the grid must lose a row it did not delete itself.
        QCOMPARE(Sqlite3("create table t(id integer primary key on conflict replace, name text);"
                         "insert into t values (1, 'a'), (2, 'b'), (3, 'c');"),
                 QString());
        Connect();
        TDataFrame frame;
        frame.resize(600, 300);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        auto table = OpenTable(frame, QStringLiteral("t"));
        auto shown = [&] {
            QStringList rows;
            for (int row = 0; row < frame.Proxy()->rowCount(); ++row)
                rows << frame.Proxy()->index(row, 0).data().toString() + u'|' +
                            frame.Proxy()->index(row, 1).data().toString();
            return rows.join(u'\n');
        };
        auto type = [&](int row, int column, const QString& text) { TypeIntoCell(frame, row, column, text); };
        type(0, 0, QStringLiteral("2"));
        QVERIFY2(fSink->Said.isEmpty(), qPrintable(fSink->Said.join(u'\n')));
        QCOMPARE(Sqlite3("select id, name from t;"), QStringLiteral("2|a\n3|c"));
        QCOMPARE(shown(), QStringLiteral("2|a\n3|c"));

        // The shell is a second connection, so the grid does not notice this change and still
        // holds the small c.
        QCOMPARE(Sqlite3("update t set name = 'C' where id = 3;"), QString());
        // After the replace above the grid has two rows, so row 1 is the record with id 3. The
        // write must reach that record only if it still holds what the grid read; as its name is
        // now C, nothing is written.
        type(1, 1, QStringLiteral("mine"));
        QCOMPARE(fSink->Errors,
                 QStringList{"The row of MAIN.[t] was changed in the file since it was read, so it "
                             "was not written. It is shown now as the file holds it."});
        QCOMPARE(Sqlite3("select id, name from t;"), QStringLiteral("2|a\n3|C"));
        frame.UpdateActions();
        // The refused post may leave the edit pending. Cancel ends it, and the grid must then show
        // the C from the file and neither "mine" nor the old c.
        frame.Action("actCancel")->trigger();
        QCOMPARE(table->State(), dsBrowse);
        QCOMPARE(shown(), QStringLiteral("2|a\n3|C"));
    }

    // Texts whose bytes are not UTF-8, or begin with a byte-order mark: the
    // grid shows them as well as a text can, an editor left unchanged writes
    // nothing, and a character typed after them keeps every byte before it.
    void aTextThatIsNotUtf8KeepsItsBytesInTheGrid() {
        // efbbbf is the UTF-8 form of the byte-order mark, and ff can never occur in UTF-8. The
        // cast to text stores both values with their bytes as they are.
        QCOMPARE(Sqlite3("create table t(id integer primary key, s text);"
                         "insert into t values (1, cast(x'efbbbf41' as text)), (2, cast(x'41ff' as text));"),
                 QString());
        Connect();
        TDataFrame frame;
        frame.resize(600, 300);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        auto table = OpenTable(frame, QStringLiteral("t"));
        QCOMPARE(frame.Proxy()->index(0, 1).data().toString(), QStringLiteral("\uFEFFA"));
        // U+FFFD stands in for the byte that cannot be decoded. The text shown is then not the
        // text stored, so writing it back as shown would change the value.
        QCOMPARE(frame.Proxy()->index(1, 1).data().toString(), QStringLiteral("A\uFFFD"));
        TDataGridView* view = frame.dgvView();
        for (int row : {0, 1}) {
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            const QModelIndex cell = frame.Proxy()->index(row, 1);
            view->setCurrentIndex(cell);
            view->edit(cell);
            view->CommitEditor();
            QCOMPARE(table->State(), dsBrowse);
        }
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QModelIndex cell = frame.Proxy()->index(1, 1);
        view->setCurrentIndex(cell);
        view->edit(cell);
        auto* editor = view->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        // Moves the caret to the end without a selection, so that the Z is added and does not
        // replace the text.
        editor->end(false);
        QTest::keyClicks(editor, QStringLiteral("Z"));
        QTest::keyClick(editor, Qt::Key_Return);
        frame.UpdateActions();
        if (frame.Action("actPost")->isEnabled()) frame.Action("actPost")->trigger();
        QVERIFY2(fSink->Said.isEmpty(), qPrintable(fSink->Said.join(u'\n')));
        // 41FF5A is the old A, the untouched byte FF and the new Z. Had the text shown been
        // encoded again, the middle would read EFBFBD, the UTF-8 form of U+FFFD. The first row was
        // opened and left, and keeps its mark.
        QCOMPARE(Sqlite3("select hex(s) from t order by id;"), QStringLiteral("EFBBBF41\n41FF5A"));
    }

    // A table whose columns take every name of the rowid and that has no
    // primary key opens read-only, and the frame says why.
    void aTableWhoseRowsCannotBeToldApartOpensReadOnlyWithAMessage() {
        // SQLite reaches a row by rowid, _rowid_ or oid. Here all three names belong to ordinary
        // columns, and there is no primary key, so no statement can name exactly one row and a
        // write could reach others.
        QCOMPARE(Sqlite3("create table n(rowid, _rowid_, oid, v text); insert into n values(1, 1, 1, 'a');"),
                 QString());
        Connect();
        TDataFrame frame;
        frame.show();
        auto table = OpenTable(frame, QStringLiteral("n"));
        QCOMPARE(fSink->Infos, QStringList{table->ReadOnlyReason()});
        QVERIFY(table->ReadOnly());
        frame.UpdateActions();
        // Either way of withholding the command is accepted, hidden or disabled. What counts is
        // that none of the four can be used.
        for (const char* name : {"actInsert", "actDelete", "actPost", "actPaste"})
            QVERIFY2(!frame.Action(name)->isVisible() || !frame.Action(name)->isEnabled(), name);
        QVERIFY(!(frame.Proxy()->flags(frame.Proxy()->index(0, 3)) & Qt::ItemIsEditable));
        QCOMPARE(Sqlite3("select v from n;"), QStringLiteral("a"));
    }

    void copyGivesTheShellsTabText() {
        QREQUIRE_FIXTURE(script, "Chinook_Sqlite.sql");
        // fPath now names the built database, and both Connect and the shell helper use it, so
        // this has to come before either of them.
        fPath = testsupport::BuildChinook(fDir->path());
        QVERIFY(!fPath.isEmpty());
        Connect();
        TDataFrame frame;
        frame.show();
        auto table = OpenTable(frame, QStringLiteral("Track"));
        frame.Action("actCopyGridAll")->trigger();
        const QString copied = QApplication::clipboard()->text();
        // The limit matches the page of 1000 that a table frame starts with, and "headers on"
        // gives the line of captions that the copy begins with.
        const QString shell = Sqlite3(".headers on\n.mode tabs\nselect * from Track limit 1000;");
        QCOMPARE(copied.trimmed(), shell);

        // The selected rows only, in the grid's order.
        frame.dgvView()->selectRow(4);
        // Grid row 4 is the fifth record, which has TrackId 5. A copy of a selection also begins
        // with the captions.
        frame.Action("actCopySelected")->trigger();
        QCOMPARE(QApplication::clipboard()->text().trimmed(),
                 Sqlite3(".headers on\n.mode tabs\nselect * from Track where TrackId = 5;"));
    }

    // Each row gives the clipboard text, the answers waiting for the questions, the rows in the
    // file afterwards and all that was said. With no answer waiting, a question counts as answered
    // No, which is how "constraint-stops-at-that-row" ends after row 15.
    void pasteCases_data() {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("said");
        QTest::newRow("extra-values-dropped") << "10\tten\textra\n11\televen\n"
                                              << QList<bool>{} << "1|one\n10|ten\n11|eleven"
                                              << "";
        // The first line consists of the column names, so it is taken as captions and not as a
        // record. Otherwise "id" would fail as an integer and raise a question.
        QTest::newRow("caption-line-skipped") << "id\tname\n12\ttwelve\n"
                                              << QList<bool>{} << "1|one\n12|twelve"
                                              << "";
        QTest::newRow("missing-values-left-empty") << "13\n"
                                                   << QList<bool>{} << "1|one\n13|"
                                                   << "";
        QTest::newRow("bad-number-yes-goes-on")
            << "abc\tbad\n14\tfourteen\n"
            << QList<bool>{true} << "1|one\n14|fourteen"
            << "Warning: Paste Failed:'abc' is not a valid integer value\nDo you want to continue?";
        QTest::newRow("constraint-stops-at-that-row")
            << "15\tfifteen\n16\tone\n17\tseventeen\n"
            << QList<bool>{} << "1|one\n15|fifteen"
            << "Warning: Paste Failed:UNIQUE constraint failed: t.name\nDo you want to continue?";
        // Of the three lines only the second breaks the unique name, as 'one' is already in the
        // table. Yes skips it and goes on with 17. With No the paste stops there, but 15 stays,
        // because each row is posted by itself.
        QTest::newRow("constraint-yes-skips-only-that-row")
            << "15\tfifteen\n16\tone\n17\tseventeen\n"
            << QList<bool>{true} << "1|one\n15|fifteen\n17|seventeen"
            << "Warning: Paste Failed:UNIQUE constraint failed: t.name\nDo you want to continue?";
        QTest::newRow("empty-clipboard") << "" << QList<bool>{} << "1|one"
                                         << "Error: invalid clipboard data!";
    }

    void pasteCases() {
        QFETCH(QString, clipboard);
        QFETCH(QList<bool>, answers);
        QFETCH(QString, rows);
        QFETCH(QString, said);
        QCOMPARE(Sqlite3("create table t(id integer primary key, name text unique);"
                         "insert into t values(1, 'one');"),
                 QString());
        Connect();
        TDataFrame frame;
        frame.show();
        auto table = OpenTable(frame, QStringLiteral("t"));
        SetClipboardText(clipboard);
        // The questions come up while PasteRecords is running, so the answers must be waiting in
        // the sink before the call.
        for (bool answer : answers)
            fSink->Answers.push_back(answer);
        frame.PasteRecords(true);
        QCOMPARE(fSink->Said.join(u'\n'), said);
        QCOMPARE(Sqlite3("select id, name from t order by id;"), rows);
        // A line that failed halfway must not leave its record open in insert state, whether the
        // paste went on or stopped.
        QCOMPARE(table->State(), dsBrowse);
        // Each question has to offer No as its default, so that a careless Enter does not continue
        // a paste that has failed.
        for (TDefaultAnswer answer : fSink->Defaults)
            QCOMPARE(answer, daNo);
    }

    // Copy All then Paste Records through the clipboard keeps every row, value,
    // storage class and NULL, also for values with line breaks, tabs and
    // quotes; the text alone reads back as the values were written.
    void aPasteOfTheGridsOwnCopyKeepsEveryValue() {
        // The rows hold what the tab text uses to separate values: line feeds, tabs, a lone CR, CR
        // LF, and quotes at the start, in the middle and alone. Column n has no type, so SQLite
        // keeps integer, real, text and BLOB in it as they were inserted.
        QCOMPARE(Sqlite3("create table t(s text, n);"
                         "create table u(s text, n);"
                         "create table w(s text, n);"
                         "insert into t values('a' || char(10) || 'b', 'x'), (null, 1.5),"
                         "('tab' || char(9) || 'in', 9007199254740993), ('cr' || char(13) || 'lf' || "
                         "char(13,10), 0.1),"
                         "('\"quoted\"', x'0a09'), ('mid\"quote', ''), ('', -1e308), ('\"', null),"
                         "(char(10), 'end' || char(9));"),
                 QString());
        Connect();
        TDataFrame source;
        source.show();
        auto t = OpenTable(source, QStringLiteral("t"));
        source.UpdateActions();
        source.Action("actCopyGridAll")->trigger();
        // Kept as text for the second half, where it goes back to the clipboard without whatever
        // else the grid's copy placed there.
        const QString copied = QApplication::clipboard()->text();

        TDataFrame target;
        target.show();
        auto u = OpenTable(target, QStringLiteral("u"));
        target.UpdateActions();
        QVERIFY(target.Action("actPaste")->isEnabled());
        target.Action("actPaste")->trigger();
        QVERIFY2(fSink->Said.isEmpty(), qPrintable(fSink->Said.join(u'\n')));
        const QString values =
            QStringLiteral("select typeof(s), quote(s), typeof(n), quote(n) from %1 order by rowid;");
        // Rows are paired by rowid, so a paste in another order would fail as well as a changed
        // value.
        QCOMPARE(Sqlite3(values.arg("u")), Sqlite3(values.arg("t")));

        // The text by itself: the same rows, each value as its text.
        SetClipboardText(copied);
        TDataFrame plain;
        plain.show();
        auto w = OpenTable(plain, QStringLiteral("w"));
        plain.UpdateActions();
        plain.Action("actPaste")->trigger();
        QVERIFY2(fSink->Said.isEmpty(), qPrintable(fSink->Said.join(u'\n')));
        // Nine records must come back as nine, although several hold line breaks: a break inside a
        // quoted value must not start a new record.
        QCOMPARE(Sqlite3("select count(*) from w;"), QStringLiteral("9"));
        // Plain text cannot tell NULL from an empty text, so coalesce puts both on the same
        // footing. The storage classes of n are lost in the text too, and only s is compared.
        const QString texts = QStringLiteral("select quote(coalesce(s, '')) from %1 order by rowid;");
        QCOMPARE(Sqlite3(texts.arg("w")), Sqlite3(texts.arg("t")));
    }

    // Values go to the columns their captions name, whatever the order and
    // the hidden columns of the grid copied; a name the table lacks is said.
    void pastedValuesGoToTheColumnsTheirCaptionsName_data() {
        // The source hides its column a, so the clipboard names only id and b, and a stays NULL in
        // a target that has it. In "other-order" the caption id must find the column ID, so the
        // case of names does not count. Where only some names are missing the frame asks; where
        // none match it reports an error and pastes nothing.
        QTest::addColumn<QString>("target");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("said");
        QTest::newRow("same-columns") << "u(id, a, b)" << QList<bool>{} << "1|NULL|'b1'\n2|NULL|'b2'"
                                      << "";
        QTest::newRow("other-order") << "u(b, x, ID)" << QList<bool>{} << "'b1'|NULL|1\n'b2'|NULL|2"
                                     << "";
        QTest::newRow("lacks-b-no") << "u(id, a, c)" << QList<bool>{false} << ""
                                    << "Warning: The table has no column of these names: b\n"
                                       "Do you want to paste the other columns?";
        QTest::newRow("lacks-b-yes") << "u(id, a, c)" << QList<bool>{true} << "1|NULL|NULL\n2|NULL|NULL"
                                     << "Warning: The table has no column of these names: b\n"
                                        "Do you want to paste the other columns?";
        QTest::newRow("lacks-all") << "u(x, y)" << QList<bool>{} << ""
                                   << "Error: The table has none of the columns pasted: id, b";
    }

    void pastedValuesGoToTheColumnsTheirCaptionsName() {
        QFETCH(QString, target);
        QFETCH(QList<bool>, answers);
        QFETCH(QString, rows);
        QFETCH(QString, said);
        QCOMPARE(Sqlite3(QStringLiteral("create table t(id, a, b); insert into t values(1, 'a1', 'b1'), "
                                        "(2, 'a2', 'b2'); create table %1;")
                             .arg(target)),
                 QString());
        Connect();
        TDataFrame source;
        source.show();
        auto t = OpenTable(source, QStringLiteral("t"));
        // Column a hidden in the field chooser, as a person does it.
        source.UpdateActions();
        source.Action("actFieldChooser")->trigger();
        auto* chooser = source.findChild<QListWidget*>(QStringLiteral("lstFields"));
        QVERIFY(chooser);
        QListWidgetItem* a = chooser->item(1);
        QCOMPARE(a->text(), QStringLiteral("a"));
        const QRect box = chooser->visualItemRect(a);
        // Aims at the check box, which sits at the left end of the item: half a row height in from
        // the edge and halfway down.
        QTest::mouseClick(chooser->viewport(), Qt::LeftButton, {},
                          QPoint(box.left() + box.height() / 2, box.center().y()));
        // Polls for a while, because the column may be hidden only after the event loop has run.
        QTRY_VERIFY(source.dgvView()->isColumnHidden(1));
        source.Action("actCopyGridAll")->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("id\tb\n1\tb1\n2\tb2\n"));

        TDataFrame frame;
        frame.show();
        auto u = OpenTable(frame, QStringLiteral("u"));
        for (bool answer : answers)
            fSink->Answers.push_back(answer);
        frame.UpdateActions();
        frame.Action("actPaste")->trigger();
        QCOMPARE(fSink->Said.join(u'\n'), said);
        for (TDefaultAnswer answer : fSink->Defaults)
            QCOMPARE(answer, daNo);
        QStringList columns;
        // Builds the select list from the target's own fields, so the expected rows follow the
        // column order of each target. quote makes a column that was not pasted show as NULL.
        for (int i = 0; i < u->FieldCount(); ++i)
            columns << QStringLiteral("quote(%1)").arg(u->Fields(i)->FieldName());
        QCOMPARE(Sqlite3(QStringLiteral("select %1 from u order by rowid;").arg(columns.join(u", "))), rows);
    }

    // Clone must fill a new record and leave the posting to the user, who has to change the key
    // first. The test reads the open record through the dataset and counts the rows in the file,
    // which stay at two until the post.
    void cloneLeavesOneUnpostedCopy() {
        QCOMPARE(Sqlite3("create table t(id integer primary key, name text, b blob);"
                         "insert into t values(1, 'one', x'01'), (2, 'two', null);"),
                 QString());
        Connect();
        TDataFrame frame;
        frame.show();
        auto table = OpenTable(frame, QStringLiteral("t"));
        frame.dgvView()->selectRow(1);
        frame.UpdateActions();
        frame.Action("actClone")->trigger();
        QCOMPARE(table->State(), dsInsert);
        QCOMPARE(table->FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("two"));
        QVERIFY(table->FieldByName(QStringLiteral("b"))->IsNull());
        QCOMPARE(Sqlite3("select count(*) from t;"), QStringLiteral("2"));
        // The new record needs a key of its own. This sets 3 in place of whatever the clone left
        // there, so the post adds a row and does not collide with row 2.
        table->FieldByName(QStringLiteral("id"))->SetAsLargeInt(3);
        frame.Action("actPost")->trigger();
        QCOMPARE(Sqlite3("select id, name, quote(b) from t order by id;"),
                 QStringLiteral("1|one|X'01'\n2|two|NULL\n3|two|NULL"));
    }

    // Each name breaks one way of quoting. If [x] were taken as already quoted, the table x would
    // be emptied in its place; a closing bracket would end a bracket quote early; the last name
    // would drop the table keep if it were put into the statement bare.
    void emptyTableEmptiesExactlyThatTable_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("brackets") << "[x]";
        QTest::newRow("closing-bracket") << "a]b";
        QTest::newRow("quotes") << "it's \"q\"";
        QTest::newRow("semicolon") << "x; drop table keep";
    }

    void emptyTableEmptiesExactlyThatTable() {
        QFETCH(QString, name);
        QString quoted = name;
        // In SQL a double quote inside a quoted name is written twice: it's "q" becomes "it's
        // ""q""". Only the shell scripts use this form; the frame gets the bare name and has to
        // quote it itself.
        quoted.replace(u'"', QLatin1String("\"\""));
        quoted = u'"' + quoted + u'"';
        QCOMPARE(Sqlite3(QStringLiteral("create table %1(v); insert into %1 values(1),(2);"
                                        "create table x(v); insert into x values(1);"
                                        "create table keep(v); insert into keep values(1);")
                             .arg(quoted)),
                 QString());
        Connect();
        TDataFrame frame;
        frame.show();
        auto table = OpenTable(frame, name);
        QCOMPARE(frame.Model()->rowCount(), 2);
        frame.UpdateActions();
        // The question defaults to No, and No keeps every row.
        frame.Action("actEmptyTable")->trigger();
        QCOMPARE(fSink->Warnings, QStringList{QStringLiteral("Do you want to empty the table?")});
        QCOMPARE(fSink->Defaults.back(), daNo);
        // No answer is waiting in the sink, so the first question counts as No and both rows must
        // still be in the file.
        QCOMPARE(Sqlite3(QStringLiteral("select count(*) from %1;").arg(quoted)), QStringLiteral("2"));
        fSink->Answers.push_back(true);
        frame.Action("actEmptyTable")->trigger();
        QCOMPARE(frame.Model()->rowCount(), 0);
        // x and keep are counted along with the table, so a delete that reached the wrong one
        // shows as a 0 in the second or third place.
        QCOMPARE(Sqlite3(QStringLiteral("select (select count(*) from %1), (select count(*) from x), "
                                        "(select count(*) from keep);")
                             .arg(quoted)),
                 QStringLiteral("0|1|1"));
    }

    // The question names the tables whose rows go with the table's rows
    // (cascading keys, followed on) or are left without their parent row
    // (foreign keys off); No keeps everything.
    void emptyTableNamesTheTablesItTouches_data() {
        // The counts stand for p, c, g, the rows of other that still have a parent, and e. With
        // keys on, c goes with p and g goes with c, while other is not named because its rows stay
        // and only lose their value. With keys off nothing cascades: c and other lose their
        // parent, but g keeps its row in c and is not named.
        QTest::addColumn<bool>("keysOn");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("counts");
        QTest::addColumn<QString>("orphans");
        QTest::newRow("keys-on") << true
                                 << "Rows of these tables are deleted with it (ON DELETE CASCADE): c, g\n"
                                    "Do you want to empty the table?"
                                 << "0|0|0|0|0"
                                 << "";
        QTest::newRow("keys-off") << false
                                  << "Rows of these tables are left without their parent row (foreign keys "
                                     "are off): c, other\nDo you want to empty the table?"
                                  << "0|2|1|1|0"
                                  << "c|p\nc|p\nother|p";
    }

    void emptyTableNamesTheTablesItTouches() {
        QFETCH(bool, keysOn);
        QFETCH(QString, question);
        QFETCH(QString, counts);
        QFETCH(QString, orphans);
        // e has a cascading key to p but no rows, so there is nothing to lose and the question
        // must not name it. The table unrelated has a column pid without a key and must not be
        // named either, even though its value matches a parent row.
        QCOMPARE(
            Sqlite3(
                "create table p(id integer primary key);"
                "create table c(id integer primary key, pid references p on delete cascade);"
                "create table g(cid references c(id) on delete cascade);"
                "create table other(pid references p on delete set null);"
                "create table e(pid references p on delete cascade);"
                "create table unrelated(pid);"
                "insert into p values(1), (2); insert into c values(10, 1), (11, 2);"
                "insert into g values(10); insert into other values(2); insert into unrelated values(1);"),
            QString());
        const QString count = QStringLiteral(
            "select (select count(*) from p), (select count(*) from c), (select count(*) from g), "
            "(select count(*) from other where pid is not null), (select count(*) from e);");
        Connect();
        // SQLite keeps this setting per connection, so it has to be made on the frame's own
        // connection; the shell's checks are not affected by it.
        fDb->SetForeignKey(keysOn);
        TDataFrame frame;
        frame.show();
        auto table = OpenTable(frame, QStringLiteral("p"));
        frame.UpdateActions();
        frame.Action("actEmptyTable")->trigger();
        QCOMPARE(fSink->Warnings, QStringList{question});
        QCOMPARE(fSink->Defaults, std::vector<TDefaultAnswer>{daNo});
        QCOMPARE(Sqlite3(count), QStringLiteral("2|2|1|1|0"));
        // Drops the first question, so that the next check sees only the second one. The answer
        // has to be queued after this, or it could be cleared as well.
        fSink->Clear();
        fSink->Answers.push_back(true);
        frame.UpdateActions();
        frame.Action("actEmptyTable")->trigger();
        QCOMPARE(fSink->Warnings, QStringList{question});
        QCOMPARE(Sqlite3(count), counts);
        QCOMPARE(Sqlite3("select \"table\", parent from pragma_foreign_key_check order by 1;"), orphans);
    }

    // Two frames are open at once on tables with the same column name but different bytes. The
    // second is clicked first, so an editor bound to the wrong dataset, or to the frame opened
    // last, shows the wrong bytes in one of the two rounds.
    void blobButtonOpensTheFieldEditorOnItsOwnDataset() {
        QCOMPARE(Sqlite3("create table a(id integer primary key, data blob);"
                         "create table b(id integer primary key, data blob);"
                         "insert into a values(1, x'0a0b'); insert into b values(1, x'0c0d0e');"),
                 QString());
        Connect();
        TDataFrame first, second;
        first.resize(500, 300);
        second.resize(500, 300);
        first.show();
        second.show();
        QVERIFY(QTest::qWaitForWindowExposed(&second));
        auto a = OpenTable(first, QStringLiteral("a"));
        auto b = OpenTable(second, QStringLiteral("b"));
        for (auto [frame, title, bytes] : {std::tuple{&second, "Field: data", QByteArray("\x0c\x0d\x0e")},
                                           std::tuple{&first, "Field: data", QByteArray("\x0a\x0b")}}) {
            TDataGridView* view = frame->dgvView();
            const QRect cell = view->visualRect(frame->Proxy()->index(0, 1));
            QByteArray shown;
            QStringList pages;
            // Has to be set up before the click, because the click does not return until the modal
            // dialog has closed. The reject at the end of the handler is what lets the test go on.
            OnModalDialog([&](QWidget* dialog) {
                auto* editor = qobject_cast<TDataEditDlg*>(dialog);
                QVERIFY(editor);
                QCOMPARE(editor->windowTitle(), QString::fromLatin1(title));
                shown = editor->HexEditor()->Data();
                for (int i = 0; i < editor->jpcViewField()->count(); ++i)
                    pages << editor->jpcViewField()->widget(i)->objectName();
                editor->reject();
            });
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                              TGridEditorDelegate::ButtonRect(cell).center());
            // Checked out here because a QVERIFY inside the handler leaves only the handler. If no
            // editor came up, shown would still be empty and this would fail.
            QCOMPARE(shown, bytes);
            QCOMPARE(pages, QStringList{QStringLiteral("tsHex")});
        }
        QVERIFY(fSink->Said.isEmpty());
    }

    // Each field type has one kind for editing and one for viewing. Several types share gekDefault
    // while editable but have a view kind of their own, so the read-only column is the one that
    // tells integer, float, currency and boolean apart.
    void gridEditorKinds_data() {
        QTest::addColumn<int>("fieldType");
        QTest::addColumn<int>("editable");
        QTest::addColumn<int>("readOnly");
        QTest::newRow("date-time") << int(ftDateTime) << int(gekDateTime) << int(gekDateTimeView);
        QTest::newRow("date") << int(ftDate) << int(gekDefault) << int(gekDateView);
        QTest::newRow("time") << int(ftTime) << int(gekDefault) << int(gekTimeView);
        QTest::newRow("currency") << int(ftCurrency) << int(gekDefault) << int(gekCurrencyView);
        QTest::newRow("boolean") << int(ftBoolean) << int(gekDefault) << int(gekBoolView);
        QTest::newRow("large-integer") << int(ftLargeint) << int(gekDefault) << int(gekIntView);
        QTest::newRow("float") << int(ftFloat) << int(gekDefault) << int(gekFloatView);
        QTest::newRow("wide-string") << int(ftWideString) << int(gekText) << int(gekTextView);
        QTest::newRow("guid") << int(ftGuid) << int(gekText) << int(gekTextView);
        QTest::newRow("blob") << int(ftBlob) << int(gekBlob) << int(gekBlobView);
        QTest::newRow("graphic") << int(ftGraphic) << int(gekBlob) << int(gekBlobView);
        QTest::newRow("wide-memo") << int(ftWideMemo) << int(gekBlob) << int(gekBlobView);
    }

    void gridEditorKinds() {
        QFETCH(int, fieldType);
        QFETCH(int, editable);
        QFETCH(int, readOnly);
        QCOMPARE(int(GridEditorKind(TFieldType(fieldType), false)), editable);
        QCOMPARE(int(GridEditorKind(TFieldType(fieldType), true)), readOnly);
        // The delegate gets nothing but the kind here, so its ReadOnly answer has to follow from
        // the kind alone.
        QVERIFY(TGridEditorDelegate(TGridEditorKind(readOnly)).ReadOnly());
        QVERIFY(!TGridEditorDelegate(TGridEditorKind(editable)).ReadOnly());
    }

    void bookmarkFilterAndFieldChooser() {
        QCOMPARE(
            Sqlite3("create table t(id integer primary key, name text, note text);"
                    "insert into t values(1,'alpha','a'),(2,'beta','b'),(3,'gamma','c'),(4,'alphabet','d');"),
            QString());
        Connect();
        TDataFrame frame;
        frame.show();
        auto table = OpenTable(frame, QStringLiteral("t"));
        frame.UpdateActions();
        QVERIFY(!frame.Action("actGotoBookmark")->isEnabled());
        // RecNo 2 is the third row, id 3. The bookmark is saved there and the table moved back to
        // the top, so the jump has somewhere to return from.
        table->SetRecNo(2);
        frame.Action("actSaveBookmark")->trigger();
        table->First();
        QCOMPARE(frame.dgvView()->currentIndex().row(), 0);
        QVERIFY(frame.Action("actGotoBookmark")->isEnabled());
        frame.Action("actGotoBookmark")->trigger();
        QCOMPARE(table->RecNo(), 2);
        QCOMPARE(frame.dgvView()->currentIndex().row(), 2);

        // The filter shows the records that contain the text.
        OnModalDialog([](QWidget* dialog) {
            auto* input = qobject_cast<TFormInput*>(dialog);
            QVERIFY(input);
            input->edtInput()->setText(QStringLiteral("ALPHA"));
            input->btnOk()->click();
        });
        frame.Action("actFilter")->trigger();
        QCOMPARE(frame.Proxy()->rowCount(), 2);
        // The text ALPHA matches alpha and alphabet, so case does not count. Row numbers now refer
        // to the filtered rows: row 1 is the record with id 4, not id 2.
        QCOMPARE(frame.RecordsText({0, 1}), QStringLiteral("id\tname\tnote\n1\talpha\ta\n4\talphabet\td\n"));

        // The field chooser hides a column from the view and from copies.
        frame.Action("actFieldChooser")->trigger();
        auto* chooser = frame.findChild<QListWidget*>(QStringLiteral("lstFields"));
        QVERIFY(chooser && chooser->isVisible());
        frame.UpdateActions();
        // While the chooser is open its action is off, so it cannot be opened a second time.
        QVERIFY(!frame.Action("actFieldChooser")->isEnabled());
        chooser->item(2)->setCheckState(Qt::Unchecked);
        QVERIFY(frame.dgvView()->isColumnHidden(2));
        frame.Action("actCopyGridAll")->trigger();
        // The copy follows the view in both directions: only the two rows the filter lets through,
        // and without the column just hidden.
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("id\tname\n1\talpha\n4\talphabet\n"));

        // Cards copy the selected cards.
        frame.dgData()->setCurrentIndex(1);
        // The cards use the same filtered rows as the table, so index 1 is again alphabet. The
        // copy that follows also leaves out the hidden column, although it was hidden in the table
        // view.
        frame.dgvCard()->selectionModel()->select(frame.Proxy()->index(1, 0),
                                                  QItemSelectionModel::ClearAndSelect);
        frame.Action("actCopySelected")->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("id\tname\n4\talphabet\n"));
    }

    void printsTheGrid() {
        QCOMPARE(Sqlite3("create table t(id integer primary key, name text);"
                         "insert into t values(1,'<b>not markup</b>');"),
                 QString());
        Connect();
        TDataFrame frame;
        frame.show();
        auto table = OpenTable(frame, QStringLiteral("t"));
        QVERIFY(frame.QueryStatus(eoPrint));
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString pdf = fDir->path() + QStringLiteral("/grid.pdf");
        printer.setOutputFileName(pdf);
        frame.PrintReport(&printer);
        // Only shows that a file with some content was written; what is on the page is not
        // checked.
        QVERIFY(QFileInfo(pdf).size() > 0);
        frame.Action("actEmptyTable")->setEnabled(true);
        fSink->Answers.push_back(true);
        frame.EmptyTable();
        // Printing depends on there being rows: it was allowed with the one row above and is
        // refused once the table is empty.
        QVERIFY(!frame.QueryStatus(eoPrint));
    }

    void queryFrameOpensTheFieldEditorReadOnlyFromACard() {
        QCOMPARE(Sqlite3("create table t(id integer primary key, data blob);"
                         "insert into t values(1, x'01'), (2, x'0203');"),
                 QString());
        Connect();
        TDataFrame frame;
        frame.show();
        TASQLite3Query query;
        query.SetConnection(fDb.get());
        query.SetSQL(QStringLiteral("select * from t"));
        frame.InitQueryFrame(&query);
        frame.dgData()->setCurrentIndex(1);
        // Choosing a card has to move the dataset as well, because the field editor reads the
        // current record. The check after this makes sure of that before the editor opens.
        frame.dgvCard()->setCurrentIndex(frame.Proxy()->index(1, 0));
        QCOMPARE(query.RecNo(), 1);
        frame.dgvCard()->SetFocusedField(1);
        // The checks in the handler run only if a dialog comes up. Without this flag the test
        // would pass when EditBlobField opened nothing.
        bool checked = false;
        OnModalDialog([&](QWidget* dialog) {
            auto* editor = qobject_cast<TDataEditDlg*>(dialog);
            QVERIFY(editor);
            QCOMPARE(editor->HexEditor()->Data(), QByteArray("\x02\x03"));
            // The query itself is read-only, and the editor has to take that over: no typing in
            // the hex view, Load hidden and Post disabled.
            QVERIFY(editor->HexEditor()->ReadOnly());
            QVERIFY(!editor->Action("actLoad")->isVisible());
            QVERIFY(!editor->Action("actPost")->isEnabled());
            checked = true;
            editor->reject();
        });
        frame.EditBlobField();
        QVERIFY(checked);
        QVERIFY(query.ReadOnly());
    }

    void toolsOpenTheirWindows() {
        QCOMPARE(Sqlite3("create table t(v); insert into t values(1);"), QString());
        Connect();
        TDataFrame frame;
        frame.show();
        auto table = OpenTable(frame, QStringLiteral("t"));
        frame.UpdateActions();
        // Export opens the export wizard over the grid's columns.
        QStringList offered;
        // The wizard must offer the columns of the grid it was opened from, so the list is read
        // before the dialog is closed and compared after the action has returned.
        OnModalDialog([&](QWidget* dialog) {
            auto* wizard = qobject_cast<TFormExport*>(dialog);
            QVERIFY(wizard);
            for (int i = 0; i < wizard->lstSrc()->count(); ++i)
                offered << wizard->lstSrc()->item(i)->text();
            wizard->reject();
        });
        frame.Action("actExport")->trigger();
        QCOMPARE(offered, QStringList{QStringLiteral("v")});
        QStringList opened;
        auto closeWizard = [&opened](QWidget* dialog) {
            // Records the object name together with the title, so the final comparison shows that
            // each action opened its own window, and in which order.
            opened << dialog->objectName() + QLatin1Char(' ') + dialog->windowTitle();
            qobject_cast<QDialog*>(dialog)->reject();
        };
        OnModalDialog(closeWizard);
        frame.Action("actImport")->trigger();
        // The handler is set again for the second window, since each call serves one dialog.
        OnModalDialog(closeWizard);
        frame.Action("actGenerator")->trigger();
        // The extra parentheses keep the macro from taking the comma between the two strings as
        // one between its own arguments.
        QCOMPARE(opened, (QStringList{QStringLiteral("FormImport Import Data..."),
                                      QStringLiteral("FormGenerator Test Data Generator")}));
        QCOMPARE(fSink->Errors, QStringList());
    }
};

QTEST_MAIN(TestDataFrame)
#include "test_dataframe.moc"
