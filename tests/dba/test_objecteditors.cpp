// The index, trigger, view and virtual-table editors offscreen on a copy of
// the Chinook database, with the sqlite3 shell as the oracle: creating,
// changing and renaming objects, failures that leave the old object, the
// read-only viewers, the attached-database cases, the dialogs inside the
// table designer and the view editor, and screenshots of each editor.
#include "components/bksqlite3db.h"
#include "components/sqlitedatasets.h"
#include "db/nodeobject.h"
#include "dba/dataframe.h"
#include "dba/formeditindex.h"
#include "dba/formedittable.h"
#include "dba/formedittrigger.h"
#include "dba/formeditview.h"
#include "dba/formeditvirtual.h"
#include "dba/frametriggers.h"
#include "editor/sqleditorframe.h"
#include "lib/configuration.h"
#include "lib/messages.h"
#include "ui/colgrid.h"

#include "databasecopy.h"
#include "support/modaldialog.h"
#include "support/testsupport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QScopeGuard>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <Qsci/qsciscintilla.h>

#include <memory>

using testsupport::TRecordingSink;

namespace {

// The user typing a value into a cell of the grid.
void Type(TColumnGrid* grid, int col, int row, const QString& value) {
    // The value goes through the model's setData, the way an in-place editor hands over its text,
    // so the grid's reactions to an edit run too. Rows count the header: row 1 is the first data
    // row.
    TColGridModel* model = grid->Model();
    model->setData(model->IndexOf(col, row), value);
}

// Starts after the fixed rows, so the header text is left out. A grid with nothing but its header
// gives an empty list.
QStringList Column(const TColumnGrid* grid, int col) {
    QStringList cells;
    for (int row = grid->FixedRows(); row < grid->RowCount(); ++row)
        cells << grid->Cells(col, row);
    return cells;
}

// The entries come in the order of the box, so comparing the list checks order and count as well
// as names.
QStringList Items(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// Takes the first column of the top-level items, in the order they stand after sorting.
QStringList Items(const QTreeWidget* tree) {
    QStringList items;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        items << tree->topLevelItem(i)->text(0);
    return items;
}

QStringList Items(const QListWidget* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

// Tabs are matched by the name kept in their data, not by their caption. A name that no tab
// carries counts as not shown.
bool TabShown(TFormEdit* editor, const QString& name) {
    QTabBar* bar = editor->JvTabBar();
    for (int i = 0; i < bar->count(); ++i)
        if (bar->tabData(i).toString() == name) return bar->isTabVisible(i);
    return false;
}

// Waits for the update step of the actions, then says whether Save is on.
bool SaveEnabled(TFormEdit* editor) {
    // A fixed wait, because the callers expect Save to stay off and there is no change to poll
    // for. Where Save should come on, Save and PressSave poll instead and go on as soon as it
    // does.
    QTest::qWait(200);
    return editor->actSave()->isEnabled();
}

// The match is exact and respects case. A name that is not in the list changes nothing, which a
// later check on the saved object has to reveal.
void Check(QListWidget* list, const QString& name) {
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == name) list->item(i)->setCheckState(Qt::Checked);
}

// findChild searches the whole tree below the dialog, so it does not matter how deep the editor
// sits. The result is null when the dialog holds no editor of that type.
template <class T> T* EditorIn(QWidget* dialog) {
    return dialog->findChild<T*>();
}

// Presses the Save button of the editor's toolbar once the update step has
// enabled it.
void PressSave(TFormEdit* editor) {
    // The test macros return from the function they stand in, which must therefore return void. On
    // a failure the test is marked as failed, but the caller goes on with its next line.
    QTRY_VERIFY_WITH_TIMEOUT(editor->actSave()->isEnabled(), 10000);
    // A real click on the toolbar button, not a trigger of the action, also proves that the button
    // is there and takes the mouse.
    QWidget* button = editor->jtbTool()->widgetForAction(editor->actSave());
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Types at the end of the line box.
void TypeAtEnd(QLineEdit* box, const QString& text) {
    // The End key puts the caret behind the existing text, so typing "2" into a box with "i" gives
    // "i2" and does not replace the name.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_End);
    QTest::keyClicks(box, text);
}

void DoubleClick(QTreeWidget* tree, const QString& text) {
    // Without a recursive flag findItems looks at top-level items, in column 0. The list has to be
    // checked before front(), which must not be called on an empty one.
    const QList<QTreeWidgetItem*> found = tree->findItems(text, Qt::MatchExactly);
    QVERIFY(!found.isEmpty());
    // visualItemRect is given in viewport coordinates, so the mouse events are sent to the
    // viewport and not to the tree itself.
    const QPoint at = tree->visualItemRect(found.front()).center();
    // An item view takes a double click on the item its press went to.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
}

// Closes the modal dialog when the step on it ends early, so that a failing
// check does not leave the test waiting on it.
auto RejectOnExit(QWidget* dialog) {
    // The caller must keep the returned guard in a variable, or it would run at once. QPointer
    // turns null if the dialog is deleted first, and a dialog that has already closed after its
    // save is left alone.
    return qScopeGuard([dialog = QPointer<QWidget>(dialog)] {
        auto* shown = qobject_cast<QDialog*>(dialog.data());
        if (!shown || !shown->isVisible()) return;
        // Without its changes, so that it does not ask before closing.
        if (auto* editor = shown->findChild<TFormEdit*>()) editor->SetModified(false);
        shown->reject();
    });
}

// The checked texts in list order; with Items on the same list it tells what is offered from what
// is chosen.
QStringList CheckedItems(const QListWidget* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked) items << list->item(i)->text();
    return items;
}

} // namespace

class TestObjectEditors : public QObject {
    Q_OBJECT
private:
    // Holds the Chinook database built once for the whole run. The tests work on copies, so this
    // one stays as it was built.
    QTemporaryDir fSource;
    QString fChinook;
    std::unique_ptr<QTemporaryDir> fDir;
    QString fPath;
    // The one connection of a test, shared by its editors. Temporary objects live in this
    // connection alone, so they have to be made and read through it and not through Shell.
    std::unique_ptr<TBkSqlite3DB> fDb;
    std::unique_ptr<TRecordingSink> fSink;
    std::unique_ptr<testsupport::TConfigFolder> fConfig;

    // The shell is a connection of its own on the same file. It sees what the editors have
    // committed, and neither their open transactions nor their temporary objects.
    QString Shell(const QString& script) { return testsupport::RunSqlite3(fPath, script); }
    QString Shell(const QString& path, const QString& script) {
        return testsupport::RunSqlite3(path, script);
    }
    // A second database file attached to the connection as aux, with a table.
    QString AttachAux() {
        // The shell makes and fills the file before it is attached. The path is returned so that a
        // test can read the file on its own and see what landed there.
        const QString aux = fDir->path() + QStringLiteral("/aux.db");
        Shell(aux, QStringLiteral("CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT, qty INT);"
                                  "INSERT INTO items(name, qty) VALUES ('a', 1), ('b', 2);"));
        fDb->AttachDb(aux, QStringLiteral("aux"));
        return aux;
    }
    // Saves once the update step has enabled Save, however long a loaded
    // machine keeps it from running.
    void Save(TFormEdit* editor) {
        // On a timeout the macro returns before the trigger, so the checks after the call see an
        // editor that is still modified. The window title tells which editor it was.
        QTRY_VERIFY2_WITH_TIMEOUT(editor->actSave()->isEnabled(), qPrintable(editor->windowTitle()), 10000);
        editor->actSave()->trigger();
    }
    // The Log page holds the engine's message after a failed save, so many checks print it as
    // their failure text.
    QString LogText(TFormEdit* editor) { return editor->LogFrame()->SQL(); }

private slots:
    void initTestCase() {
        // An empty path means that there is no Chinook database to copy, and init could not open
        // anything.
        fChinook = testsupport::BuildChinook(fSource.path());
        if (fChinook.isEmpty()) QMISSING_FIXTURE("Chinook_Sqlite.sql");
    }
    // Runs for every test and every data row, each with a fresh folder and a fresh copy, so a test
    // may drop or rename what it likes.
    void init() {
        fConfig = std::make_unique<testsupport::TConfigFolder>();
        fDir = std::make_unique<QTemporaryDir>();
        fPath = fDir->path() + QStringLiteral("/chinook.db");
        fDb = OpenDatabaseCopy(fChinook, fPath);
        QVERIFY(fDb);
        fSink = std::make_unique<TRecordingSink>();
    }
    void cleanup() {
        // The connection closes first, while its file still exists; the folder deletes its content
        // when it goes.
        fDb.reset();
        fSink.reset();
        fDir.reset();
        fConfig.reset();
    }

    // ---------------------------------------------------------------- index

    void indexCreatedChangedRenamed() {
        TFormEditIndex editor;
        // An empty statement makes a new object and an empty database name stands for main; the
        // other editors are loaded in the same way.
        editor.Load(QString(), fDb.get(), QString());
        QCOMPARE(editor.windowTitle(), QStringLiteral("New Index"));
        // The name is found whatever its case and taken over in the schema's spelling, which later
        // goes into the statement.
        editor.SetTableName(QStringLiteral("album"));
        QCOMPARE(editor.TableName(), QStringLiteral("Album"));
        QCOMPARE(editor.FieldList(), (QStringList{"AlbumId", "Title", "ArtistId"}));
        editor.edtName()->setText(QStringLiteral("IX Title"));
        editor.AddField(QStringLiteral("Title"));
        editor.AddField(QStringLiteral("ArtistId"));
        // Grid column 1 holds the key, 2 its collation and 3 its order. An order left empty writes
        // no word, as the second key shows.
        Type(editor.cgIndices(), 2, 1, QStringLiteral("NOCASE"));
        Type(editor.cgIndices(), 3, 1, QStringLiteral("DESC"));
        Save(&editor);
        QVERIFY(!editor.Modified());
        // SQLite stores the text from the index name on as it was given, so the carriage returns
        // of the editor's statement come back and are part of the expected value.
        QCOMPARE(Shell("SELECT sql FROM sqlite_master WHERE name='IX Title';"),
                 QStringLiteral("CREATE INDEX [IX Title] On [Album] (\r\n[Title] Collate NOCASE DESC,\r\n"
                                "[ArtistId] )"));
        QCOMPARE(editor.windowTitle(), QStringLiteral("Edit Index [IX Title]"));

        // Changed: unique and partial; then renamed. The old one goes each time.
        editor.chkUnique()->click();
        editor.FrameWhere()->SetSQL(QStringLiteral("where ArtistId > 0"));
        Save(&editor);
        // LIKE ignores the case of ASCII letters, so the pattern also finds UNIQUE written in
        // capitals.
        QCOMPARE(Shell("SELECT count(*) FROM sqlite_master WHERE type='index' AND sql LIKE '%Unique%' AND "
                       "sql LIKE '%where ArtistId > 0%';"),
                 QStringLiteral("1"));
        // The name is set by code, so the change is marked by hand before Save is awaited.
        editor.edtName()->setText(QStringLiteral("IX_Title2"));
        editor.SetModified(true);
        Save(&editor);
        // All indexes on Album are listed, so an "IX Title" left behind by the rename would show
        // up here.
        QCOMPARE(
            Shell("SELECT name FROM sqlite_master WHERE tbl_name='Album' AND type='index' ORDER BY name;"),
            QStringLiteral("IFK_AlbumArtistId\nIX_Title2"));
        // The fields are the rank in the index, the column number in the table and the name: in
        // Album, Title is column 1 and ArtistId column 2.
        QCOMPARE(Shell("PRAGMA index_info('IX_Title2');"), QStringLiteral("0|1|Title\n1|2|ArtistId"));

        // The stored statement opens again into the same grid.
        TFormEditIndex again;
        // Loading from the stored statement checks the way back: what the editor wrote, it must
        // also be able to parse.
        again.Load(fDb->GetSQL(QStringLiteral("IX_Title2"), QStringLiteral("index")), fDb.get(), QString());
        QCOMPARE(Column(again.cgIndices(), 1), (QStringList{"Title", "ArtistId"}));
        QCOMPARE(Column(again.cgIndices(), 2), (QStringList{"NOCASE", ""}));
        QCOMPARE(Column(again.cgIndices(), 3), (QStringList{"DESC", ""}));
        QVERIFY(again.Unique());
        QCOMPARE(again.FrameWhere()->SQL().trimmed(), QStringLiteral("where ArtistId > 0"));
        QCOMPARE(again.GetOnField(), QStringLiteral("Title,ArtistId"));
    }

    void uniqueOverDuplicatesFails() {
        TFormEditIndex editor;
        editor.Load(fDb->GetSQL(QStringLiteral("IFK_AlbumArtistId"), QStringLiteral("index")), fDb.get(),
                    QString());
        // Artists with several albums repeat their ArtistId, so the engine refuses a unique index
        // over that column.
        editor.chkUnique()->click();
        Save(&editor);
        // After a failure the change stays pending and the Log page comes to the front with the
        // reason.
        QVERIFY(editor.Modified());
        QCOMPARE(editor.CurrentTabName(), QStringLiteral("Log"));
        QVERIFY2(LogText(&editor).contains(QStringLiteral("UNIQUE constraint failed")),
                 qPrintable(LogText(&editor)));
        // Still the statement of the database as it was built: a failed save must not cost the
        // user the index being changed.
        QCOMPARE(Shell("SELECT sql FROM sqlite_master WHERE name='IFK_AlbumArtistId';"),
                 QStringLiteral("CREATE INDEX [IFK_AlbumArtistId] ON [Album] ([ArtistId])"));
    }

    void automaticIndexIsReadOnly() {
        TFormEditIndex editor;
        // SQLite makes such an index for a UNIQUE or PRIMARY KEY constraint and stores no
        // statement for it. There is nothing to parse, so it is loaded by its name.
        editor.LoadSystemIndex(QStringLiteral("sqlite_autoindex_PlaylistTrack_1"), fDb.get(), QString());
        QCOMPARE(editor.windowTitle(), QStringLiteral("View Index [sqlite_autoindex_PlaylistTrack_1]"));
        QCOMPARE(editor.TableName(), QStringLiteral("PlaylistTrack"));
        // The connection lists the index's columns last first.
        QCOMPARE(Column(editor.cgIndices(), 1), (QStringList{"TrackId", "PlaylistId"}));
        QVERIFY(editor.Unique());
        QVERIFY(!TabShown(&editor, "DDL"));
        QVERIFY(!TabShown(&editor, "Log"));
        QVERIFY(!editor.edtName()->isEnabled());
        QVERIFY(!editor.cbbTable()->isEnabled());
        // Even with the modified mark set, the viewer keeps Save off.
        editor.SetModified(true);
        QVERIFY(!SaveEnabled(&editor));
        // The removal has no effect: the header and the two keys still make three rows.
        editor.RemoveRow(1);
        QCOMPARE(editor.cgIndices()->RowCount(), 3);

        // A table name outside ASCII is selected as the schema gives it.
        Shell(QStringLiteral("CREATE TABLE \"Überweisung 転送\"(k TEXT UNIQUE);"));
        TFormEditIndex unicode;
        unicode.LoadSystemIndex(QStringLiteral("sqlite_autoindex_Überweisung 転送_1"), fDb.get(), QString());
        QCOMPARE(unicode.TableName(), QStringLiteral("Überweisung 転送"));
        QCOMPARE(Column(unicode.cgIndices(), 1), QStringList{"k"});

        // An unknown name opens no window: the call returns false and the message goes to the
        // sink, which keeps it for the check.
        QVERIFY(!TFormEditIndex::ShowSystemIndex(QStringLiteral("no_such_index"), fDb.get(), QString()));
        QCOMPARE(fSink->Errors, QStringList{"ERROR:can not find index no_such_index"});
        // Takes back the mark set above, so that the editor does not ask about changes when it
        // goes.
        editor.SetModified(false);
    }

    // The WHERE frame shows its text from the first column, with the caret at
    // its start, in the explorer's editor and in the viewer.
    void whereTextShownFromItsStart() {
        // The condition is long enough to make a difference if the frame scrolled to its end. A
        // constraint's index has no condition, so the viewer below covers the empty text.
        Shell(QStringLiteral("CREATE INDEX ix_partial ON Track(Name) WHERE Milliseconds > 100000 AND "
                             "Composer IS NOT NULL;"));
        TFormEditIndex editor;
        editor.Load(fDb->GetSQL(QStringLiteral("ix_partial"), QStringLiteral("index")), fDb.get(), QString());
        TFormEditIndex viewer;
        viewer.LoadSystemIndex(QStringLiteral("sqlite_autoindex_PlaylistTrack_1"), fDb.get(), QString());
        for (TFormEditIndex* shown : {&editor, &viewer}) {
            shown->resize(860, 560);
            shown->show();
            QVERIFY(QTest::qWaitForWindowExposed(shown));
            // Leaves time for work that the frame does after it has been shown and that could
            // still move the text.
            QTest::qWait(100);
            QsciScintilla* where = shown->FrameWhere()->seSql();
            // The horizontal scroll offset in pixels; zero means that the first column is in view.
            QCOMPARE(where->SendScintilla(QsciScintillaBase::SCI_GETXOFFSET), 0L);
            int line = -1, index = -1;
            where->getCursorPosition(&line, &index);
            // Both numbers go into one point, so a failure prints line and column together.
            QCOMPARE(QPoint(index, line), QPoint(0, 0));
        }
        QCOMPARE(editor.FrameWhere()->SQL().trimmed(),
                 QStringLiteral("WHERE Milliseconds > 100000 AND Composer IS NOT NULL"));
    }

    // Every key of an index comes back from the editor: expressions with
    // their order and collation, beside the columns, also when a column is
    // added to an index of expressions only.
    void indexKeepsExpressionKeys_data() {
        // "fields" and "orders" are grid columns 1 and 3 joined by bars, "added" is a column to
        // double-click or empty for none, and "xinfo" is what the engine reports about the index
        // after the save.
        QTest::addColumn<QString>("create");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("orders");
        QTest::addColumn<QString>("added");
        QTest::addColumn<QString>("xinfo");
        // A line of xinfo reads rank, column number, name, descending, collation, key. Column
        // number -2 marks an expression, which has no name, and -1 the rowid that SQLite appends;
        // its last field is 0 because it is no key. So "1|-2||1|BINARY|1" is the second key, a
        // descending expression.
        QTest::newRow("column and expression") << "CREATE INDEX i ON t(a, lower(b) DESC)"
                                               << "a|lower(b)"
                                               << "|DESC"
                                               << ""
                                               << "0|0|a|0|BINARY|1\n1|-2||1|BINARY|1\n2|-1||0|BINARY|0";
        // The collation of an expression stays in its cell and is not split off into column 2. The
        // orders are two empty cells, hence a single bar. The added column a becomes the third
        // key, at rank 2.
        QTest::newRow("expressions only, a column added")
            << "CREATE INDEX i ON t(lower(b), (a + 1) COLLATE NOCASE)"
            << "lower(b)|(a + 1) COLLATE NOCASE"
            << "|"
            << "a"
            << "0|-2||0|BINARY|1\n1|-2||0|NOCASE|1\n2|0|a|0|BINARY|1\n3|-1||0|BINARY|0";
    }
    void indexKeepsExpressionKeys() {
        QFETCH(QString, create);
        QFETCH(QString, fields);
        QFETCH(QString, orders);
        QFETCH(QString, added);
        QFETCH(QString, xinfo);
        // The row is inserted before the index is made, so both the first index and the one made
        // by the save are built over data.
        Shell(QStringLiteral("CREATE TABLE t(a, b); INSERT INTO t VALUES (1, 'X');") + create + u';');
        TFormEditIndex editor;
        editor.Load(fDb->GetSQL(QStringLiteral("i"), QStringLiteral("index")), fDb.get(), QString());
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QCOMPARE(Column(editor.cgIndices(), 1).join(u'|'), fields);
        QCOMPARE(Column(editor.cgIndices(), 3).join(u'|'), orders);
        // Turns i into i2. The query after the save must find i2 alone, so the old index has to be
        // gone.
        TypeAtEnd(editor.edtName(), QStringLiteral("2"));
        if (!added.isEmpty()) DoubleClick(editor.vstFields(), added);
        PressSave(&editor);
        QTRY_VERIFY2(!editor.Modified(), qPrintable(LogText(&editor)));
        QCOMPARE(Shell("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name='t';"),
                 QStringLiteral("i2"));
        QCOMPARE(Shell("PRAGMA index_xinfo(i2);"), xinfo);
        const QString stored = Shell("SELECT sql FROM sqlite_master WHERE name='i2';");
        for (const QString& field : fields.split(u'|'))
            QVERIFY2(stored.contains(field), qPrintable(stored));
    }

    void databaseWithoutTablesIsRefused() {
        const QString empty = fDir->path() + QStringLiteral("/empty.db");
        Shell(empty, QStringLiteral("PRAGMA user_version = 1;"));
        TBkSqlite3DB db;
        db.SetDatabase(empty);
        db.SetConnected(true);
        // There would be nothing to choose as the index's table, so the call returns false before
        // any editor is shown.
        QVERIFY(!TFormEditIndex::ShowIndexEditor(QString(), &db, QString()));
        QCOMPARE(fSink->Errors,
                 QStringList{"Because there is no table in database, you can not new a index!"});
    }

    void fieldHeaderSortsDescendingFirst() {
        // The comparison follows the locale: in English letters come before
        // their case.
        const QLocale locale;
        // The default locale belongs to the whole process; the guard below puts it back even when
        // a check ends the test early.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const auto restore = qScopeGuard([locale] { QLocale::setDefault(locale); });
        // By character code the capitals would come first, as C, D, a, b. The expected a, b, C, D
        // therefore shows that the locale's order is used.
        Shell(QStringLiteral("CREATE TABLE s(b, C, a, D);"));
        TFormEditIndex editor;
        editor.Load(QString(), fDb.get(), QString());
        editor.SetTableName(QStringLiteral("s"));
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QHeaderView* header = editor.vstFields()->header();
        // A spot well inside the first section, away from its edge, where a press would resize the
        // column instead of sorting.
        const QPoint inside(header->sectionPosition(0) + 10, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, inside);
        // The first click sorts downwards and the second, on the same spot, upwards.
        QCOMPARE(Items(editor.vstFields()), (QStringList{"D", "C", "b", "a"}));
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, inside);
        QCOMPARE(Items(editor.vstFields()), (QStringList{"a", "b", "C", "D"}));
        // Changing the table empties the grid.
        editor.AddField(QStringLiteral("a"));
        // Keys of the old table mean nothing in the new one. One row left is the header alone.
        editor.SetTableName(QStringLiteral("Genre"));
        QCOMPARE(editor.cgIndices()->RowCount(), 1);
        editor.SetModified(false);
    }

    void indexLandsInAttachedDatabase() {
        const QString aux = AttachAux();
        TFormEditIndex editor;
        // The third argument names the attached database: the table list shows its table and none
        // of Chinook's.
        editor.Load(QString(), fDb.get(), QStringLiteral("aux"));
        QCOMPARE(Items(editor.cbbTable()), QStringList{"items"});
        editor.edtName()->setText(QStringLiteral("ix_name"));
        editor.AddField(QStringLiteral("name"));
        Save(&editor);
        // Each file is read on its own: the index must be in aux.db and must not have slipped into
        // the main one.
        QCOMPARE(Shell(aux, "SELECT name FROM sqlite_master WHERE type='index';"), QStringLiteral("ix_name"));
        QCOMPARE(Shell("SELECT count(*) FROM sqlite_master WHERE name='ix_name';"), QStringLiteral("0"));
    }

    // ---------------------------------------------------------------- trigger

    void updateOfTriggerFires() {
        TFormEditTrigger editor;
        editor.Load(QString(), fDb.get(), QString());
        // A new trigger starts with a body to fill in, the delete event and no timing, which are
        // also the values used when a test leaves them alone.
        QCOMPARE(editor.Statement(), QStringLiteral("--when\r\nbegin\r\nend"));
        QCOMPARE(editor.DatabaseEvent(), schema::deDelete);
        QCOMPARE(editor.TriggerEvent(), schema::teNone);
        editor.edtName()->setText(QStringLiteral("trk_price"));
        editor.SetTarget(QStringLiteral("track"));
        QCOMPARE(editor.Target(), QStringLiteral("Track"));
        QVERIFY(Items(editor.jclbColumns()).contains(QStringLiteral("UnitPrice")));
        // The enum values serve as positions in the box, so the box entries and the enum have to
        // keep the same order.
        editor.cbbTriggerEvent()->setCurrentIndex(schema::teAfter);
        editor.cbbDbEvent()->setCurrentIndex(schema::deUpdateOf);
        editor.SetStatement(
            QStringLiteral("begin\n  insert into Genre(Name) values ('price changed');\nend"));
        // UPDATE OF needs at least one column. The list is now open for choosing, but Save stays
        // off until something in it is checked.
        QVERIFY(editor.jclbColumns()->isEnabled());
        QVERIFY(!SaveEnabled(&editor));
        Check(editor.jclbColumns(), QStringLiteral("UnitPrice"));
        Save(&editor);
        QVERIFY2(!editor.Modified(), qPrintable(LogText(&editor)));
        QCOMPARE(editor.windowTitle(), QStringLiteral("Edit Trigger [trk_price]"));
        // The same shell run counts twice: changing Composer must not fire the trigger, which
        // gives 0, and changing UnitPrice fires it once for the one row, which gives 1.
        QCOMPARE(Shell("UPDATE Track SET Composer = 'x' WHERE TrackId = 1;"
                       "SELECT count(*) FROM Genre WHERE Name = 'price changed';"
                       "UPDATE Track SET UnitPrice = 2 WHERE TrackId = 1;"
                       "SELECT count(*) FROM Genre WHERE Name = 'price changed';"),
                 QStringLiteral("0\n1"));

        // Saved again it is dropped and made anew.
        editor.chkFor()->click();
        Save(&editor);
        QVERIFY(Shell("SELECT sql FROM sqlite_master WHERE name='trk_price';").contains("FOR EACH ROW"));
    }

    void insteadOfSwitchesToViews() {
        // The first view renames a column, which shows below that the list offers the view's own
        // column names.
        Shell(QStringLiteral("CREATE VIEW v_artist AS SELECT ArtistId AS id, Name FROM Artist;"
                             "CREATE VIEW v_genre AS SELECT * FROM Genre;"));
        TFormEditTrigger editor;
        editor.Load(QString(), fDb.get(), QString());
        QVERIFY(Items(editor.cbbTarget()).contains(QStringLiteral("Album")));
        // INSTEAD OF is allowed on views alone, so the target list changes to the views. The first
        // of them becomes the target and its columns fill the list.
        editor.cbbTriggerEvent()->setCurrentIndex(schema::teInstead);
        QCOMPARE(Items(editor.cbbTarget()), (QStringList{"v_artist", "v_genre"}));
        QCOMPARE(Items(editor.jclbColumns()), (QStringList{"id", "Name"}));
        QCOMPARE(editor.TargetType(), ttView);
        // Any other timing belongs to tables, so the list goes back to them.
        editor.cbbTriggerEvent()->setCurrentIndex(schema::teBefore);
        QCOMPARE(editor.TargetType(), ttTable);
        QVERIFY(Items(editor.cbbTarget()).contains(QStringLiteral("Album")));
        editor.SetModified(false);
    }

    void newTriggerFailureShowsTheEnginesMessage() {
        // The name is taken by a trigger on another table, since trigger names are shared by the
        // whole schema and not by one table.
        Shell(QStringLiteral("CREATE TRIGGER taken AFTER INSERT ON Genre BEGIN SELECT 1; END;"));
        TFormEditTrigger editor;
        editor.Load(QString(), fDb.get(), QString());
        editor.edtName()->setText(QStringLiteral("taken"));
        editor.SetTarget(QStringLiteral("Album"));
        editor.SetStatement(QStringLiteral("begin select 2; end"));
        editor.SetModified(true);
        Save(&editor);
        QVERIFY(editor.Modified());
        QVERIFY2(LogText(&editor).contains(QStringLiteral("trigger [taken] already exists")),
                 qPrintable(LogText(&editor)));
        // A rollback without an open transaction brings an error of its own. It must not stand in
        // the log beside the real reason.
        QVERIFY(!LogText(&editor).contains(QStringLiteral("no transaction")));
    }

    void temporaryTriggerListedSecond() {
        // Gives Genre a permanent trigger too, so that the frame below has both kinds to put in
        // order.
        Shell(QStringLiteral("CREATE TRIGGER g_main AFTER INSERT ON Genre BEGIN SELECT 1; END;"));
        TFormEditTrigger editor;
        editor.Load(QString(), fDb.get(), QString());
        editor.edtName()->setText(QStringLiteral("g_temp"));
        editor.chkTemp()->click();
        editor.SetTarget(QStringLiteral("Genre"));
        editor.cbbDbEvent()->setCurrentIndex(schema::deInsert);
        editor.SetStatement(QStringLiteral("begin select 2; end"));
        // SQLite does not take a schema name in front of a temporary trigger's name, so the
        // keyword stands alone.
        QVERIFY(editor.GetDDL().startsWith(QStringLiteral("Create Temp Trigger [g_temp] ")));
        Save(&editor);
        // After the save the editor belongs to the temp schema and the choice is locked; the next
        // save looks for the trigger there.
        QCOMPARE(editor.DatabaseName(), QStringLiteral("Temp"));
        QVERIFY(!editor.chkTemp()->isEnabled());

        TFrameTriggers frame;
        frame.LoadTriggers(fDb.get(), QStringLiteral("Genre"));
        QCOMPARE(Column(frame.cgTriggers(), 1), (QStringList{"g_main", "g_temp"}));
        // Column 2 marks a temporary trigger with "1" and leaves the cell empty for one in the
        // file.
        QCOMPARE(Column(frame.cgTriggers(), 2), (QStringList{"", "1"}));
    }

    // UPDATE OF names its columns in any case, as the engine matches them:
    // the explorer's editor and the designer's dialog keep every one.
    void updateOfColumnsInAnotherCase_data() {
        QTest::addColumn<bool>("inDesigner");
        QTest::newRow("explorer") << false;
        QTest::newRow("designer") << true;
    }
    void updateOfColumnsInAnotherCase() {
        QFETCH(bool, inDesigner);
        // The trigger writes A where the table has a. A comparison that respects case would leave
        // that column unchecked and lose it with the save.
        Shell(QStringLiteral("CREATE TABLE t(a, b); CREATE TABLE log(n); INSERT INTO t VALUES (1, 2);"
                             "CREATE TRIGGER t_upd AFTER UPDATE OF A, b ON t BEGIN INSERT INTO log "
                             "VALUES (new.a); END;"));
        // Filled from inside the dialog. A check that fails there ends the callback and not the
        // test, so the results are carried out and compared here, and "asked" proves that the
        // dialog came up at all.
        bool asked = false;
        QStringList checked;
        // The part common to both ways: note what is checked, change the row clause so that there
        // is something to save, then save.
        auto edit = [&asked, &checked](TFormEditTrigger* trigger) {
            asked = true;
            checked = CheckedItems(trigger->jclbColumns());
            QTest::mouseClick(trigger->chkFor(), Qt::LeftButton);
            PressSave(trigger);
        };
        const QString trigger = fDb->GetSQL(QStringLiteral("t_upd"), QStringLiteral("trigger"));
        if (inDesigner) {
            TFormEditTable designer;
            designer.Load(fDb->GetSQL(QStringLiteral("t"), QStringLiteral("table")), fDb.get(), QString());
            designer.show();
            QVERIFY(QTest::qWaitForWindowExposed(&designer));
            // The handler has to be set before the action is triggered: the modal dialog blocks
            // that call until it is closed.
            testsupport::OnModalDialog([&edit](QWidget* dialog) {
                const auto close = RejectOnExit(dialog);
                edit(EditorIn<TFormEditTrigger>(dialog));
            });
            // Row 1 is the first trigger. The action follows the current row in the update step,
            // so its state is polled.
            designer.FrameTriggers()->cgTriggers()->SetRow(1);
            QTRY_VERIFY(designer.FrameTriggers()->actEdtTrigger()->isEnabled());
            designer.FrameTriggers()->actEdtTrigger()->trigger();
            QVERIFY(asked);
            QCOMPARE(checked, (QStringList{"a", "b"}));
            // The dialog's own save hands the trigger to the designer; this second save brings it
            // into the database.
            PressSave(&designer);
            QTRY_VERIFY2(!designer.Modified(), qPrintable(LogText(&designer)));
        } else {
            TFormEditTrigger editor;
            editor.Load(trigger, fDb.get(), QString());
            editor.show();
            QVERIFY(QTest::qWaitForWindowExposed(&editor));
            edit(&editor);
            QCOMPARE(checked, (QStringList{"a", "b"}));
            QTRY_VERIFY2(!editor.Modified(), qPrintable(LogText(&editor)));
        }
        QVERIFY(Shell("SELECT sql FROM sqlite_master WHERE name='t_upd';").contains("FOR EACH ROW"));
        // Both updates have to fire. Each logs new.a, which is 5 after the first and still 5 when
        // b changes.
        QCOMPARE(Shell("UPDATE t SET a = 5; UPDATE t SET b = 6; SELECT n FROM log;"), QStringLiteral("5\n5"));
    }

    // A temporary trigger on a table of main stays on that table, with or
    // without temporary tables beside it, one of them of the same name.
    void temporaryTriggerKeepsItsTable_data() {
        // "temp" is run on the connection first and may be empty; "on" is the table as the
        // trigger's statement names it.
        QTest::addColumn<QString>("temp");
        QTest::addColumn<QString>("on");
        QTest::newRow("no temporary table") << ""
                                            << "t";
        QTest::newRow("another temporary table") << "CREATE TEMP TABLE scratch(x);"
                                                 << "t";
        // Where a temporary t exists, a bare t would mean that one, so the trigger has to name
        // main.
        QTest::newRow("a temporary table of the same name") << "CREATE TEMP TABLE t(a, b);"
                                                            << "main.t";
        QTest::newRow("quoted names, a temporary table of the same name") << "CREATE TEMP TABLE t(a, b);"
                                                                          << "\"main\".\"t\"";
    }
    void temporaryTriggerKeepsItsTable() {
        QFETCH(QString, temp);
        QFETCH(QString, on);
        Shell(QStringLiteral("CREATE TABLE t(a, b); CREATE TABLE log(n);"));
        // Temporary objects are made on the editor's connection, since those of the shell end with
        // its process.
        if (!temp.isEmpty()) fDb->SQLite3_ExecSQL(temp);
        fDb->SQLite3_ExecSQL(QStringLiteral("CREATE TEMP TRIGGER tt AFTER INSERT ON %1 BEGIN INSERT INTO log "
                                            "VALUES (new.a); END")
                                 .arg(on));
        TFormEditTrigger editor;
        editor.Load(fDb->GetSQL(QStringLiteral("tt"), QStringLiteral("trigger"), QStringLiteral("Temp")),
                    fDb.get(), QStringLiteral("Temp"));
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        // The target carries its schema in every case, also where the statement said a bare t, so
        // the saved statement cannot slide over to a temporary table.
        QCOMPARE(editor.cbbTarget()->currentText(), QStringLiteral("main.t"));
        QCOMPARE(Items(editor.jclbColumns()), (QStringList{"a", "b"}));
        QTest::mouseClick(editor.chkFor(), Qt::LeftButton);
        PressSave(&editor);
        QTRY_VERIFY2(!editor.Modified(), qPrintable(LogText(&editor)));
        QCOMPARE(fDb->GetStrResult(QStringLiteral("SELECT sql LIKE '%FOR EACH ROW%' FROM sqlite_temp_master "
                                                  "WHERE name='tt'")),
                 QStringLiteral("1"));
        fDb->SQLite3_ExecSQL(QStringLiteral("INSERT INTO main.t VALUES (7, 0)"));
        // The leading space picks the rows that create t: "scratch(" does not match. The 8 goes
        // into the temporary table and must not be logged.
        if (temp.contains(QStringLiteral(" t(")))
            fDb->SQLite3_ExecSQL(QStringLiteral("INSERT INTO temp.t VALUES (8, 0)"));
        QCOMPARE(fDb->GetStrResult(QStringLiteral("SELECT group_concat(n) FROM log")), QStringLiteral("7"));
        // The save must not have turned the temporary trigger into a permanent one.
        QCOMPARE(Shell("SELECT count(*) FROM sqlite_master WHERE type='trigger';"), QStringLiteral("0"));
    }

    void triggerLandsInAttachedDatabase() {
        const QString aux = AttachAux();
        TFormEditTrigger editor;
        editor.Load(QString(), fDb.get(), QStringLiteral("aux"));
        // A temporary object lives in temp and cannot also live in the attached database, so the
        // choice is off.
        QVERIFY(!editor.chkTemp()->isEnabled());
        QCOMPARE(Items(editor.cbbTarget()), QStringList{"items"});
        QCOMPARE(Items(editor.jclbColumns()), (QStringList{"id", "name", "qty"}));
        editor.edtName()->setText(QStringLiteral("items_del"));
        // The event was left alone, so this becomes a delete trigger.
        editor.SetStatement(QStringLiteral("begin select 1; end"));
        Save(&editor);
        QCOMPARE(Shell(aux, "SELECT name FROM sqlite_master WHERE type='trigger';"),
                 QStringLiteral("items_del"));
        QCOMPARE(Shell("SELECT count(*) FROM sqlite_master WHERE type='trigger';"), QStringLiteral("0"));
    }

    // ---------------------------------------------------------------- view

    void viewKeepsItsInsteadOfTriggers() {
        // SQLite drops a view's triggers together with the view. An editor that saves by dropping
        // and making anew has to make them again, or they would be lost without a word.
        Shell(QStringLiteral(
            "CREATE VIEW v_genre AS SELECT GenreId, Name FROM Genre;"
            "CREATE TRIGGER v_genre_ins INSTEAD OF INSERT ON v_genre BEGIN INSERT INTO Genre(Name) "
            "VALUES (new.Name); END;"
            "CREATE TRIGGER v_genre_del INSTEAD OF DELETE ON v_genre BEGIN DELETE FROM Genre WHERE GenreId = "
            "old.GenreId; END;"));
        TFormEditView editor;
        editor.Load(fDb->GetSQL(QStringLiteral("v_genre"), QStringLiteral("view")), fDb.get(), QString());
        // An empty database name is shown as MAIN.
        QCOMPARE(editor.windowTitle(), QStringLiteral("Edit View MAIN.[v_genre]"));
        // The query comes out of the statement without the part before it.
        QCOMPARE(editor.SelectSql(), QStringLiteral("SELECT GenreId, Name FROM Genre"));
        QCOMPARE(Column(editor.FrameTriggers()->cgTriggers(), 1),
                 (QStringList{"v_genre_ins", "v_genre_del"}));
        QVERIFY(TabShown(&editor, "Data"));
        // The rows on show do not hold the view against its drop.
        editor.SelectTab(QStringLiteral("Data"));
        // Opening the page reads the view, so a dataset with the 25 genres is open while the view
        // is saved.
        QVERIFY(editor.DataFrame()->Dataset());
        QCOMPARE(editor.DataFrame()->Dataset()->RecordCount(), 25);
        // The quotes let a column name hold a space; the engine reports it below as Genre Id.
        editor.SetColNames(QStringLiteral("\"Genre Id\",Name"));
        editor.SetModified(true);
        Save(&editor);
        QVERIFY2(!editor.Modified(), qPrintable(LogText(&editor)));
        QCOMPARE(Shell("SELECT name FROM sqlite_master WHERE type='trigger' ORDER BY name;"),
                 QStringLiteral("v_genre_del\nv_genre_ins"));
        // The lines of table_info read number, name, type, not null, default, primary key. The
        // name is new, while the type still comes from the table behind the view.
        QCOMPARE(Shell("SELECT count(*) FROM v_genre; PRAGMA table_info(v_genre);"),
                 QStringLiteral("25\n0|Genre Id|INTEGER|0||0\n1|Name|NVARCHAR(120)|0||0"));
        // Inserting into the view works through its trigger alone: 25 genres become 26, so the
        // trigger was made again and also runs.
        QCOMPARE(Shell("INSERT INTO v_genre(Name) VALUES ('Polka'); SELECT count(*) FROM Genre;"),
                 QStringLiteral("26"));
    }

    void viewTriggerAddedThroughTheDialog() {
        Shell(QStringLiteral("CREATE VIEW v_media AS SELECT MediaTypeId, Name FROM MediaType;"));
        TFormEditView editor;
        editor.Load(fDb->GetSQL(QStringLiteral("v_media"), QStringLiteral("view")), fDb.get(), QString());
        bool asked = false;
        testsupport::OnModalDialog([&asked](QWidget* dialog) {
            auto* trigger = EditorIn<TFormEditTrigger>(dialog);
            QVERIFY(trigger);
            asked = true;
            // Opened from a view, the dialog offers a single timing and a fixed target, so the
            // result cannot be a trigger that fits no view.
            QCOMPARE(Items(trigger->cbbTriggerEvent()), QStringList{"INSTEAD OF"});
            QCOMPARE(Items(trigger->jclbColumns()), (QStringList{"MediaTypeId", "Name"}));
            QVERIFY(!trigger->cbbTarget()->isEnabled());
            trigger->edtName()->setText(QStringLiteral("v_media_del"));
            trigger->SetStatement(QStringLiteral("begin delete from MediaType where MediaTypeId = "
                                                 "old.MediaTypeId; end"));
            trigger->SetModified(true);
            QTRY_VERIFY_WITH_TIMEOUT(trigger->actSave()->isEnabled(), 10000);
            trigger->actSave()->trigger();
        });
        // Blocks while the handler above works on the dialog; true means that the dialog was
        // saved.
        QVERIFY(editor.AddTrigger());
        QVERIFY(asked);
        // The trigger is so far known to the view editor alone, which counts as a change of the
        // view; the save below makes it in the database.
        QVERIFY(editor.Modified());
        Save(&editor);
        QVERIFY2(!editor.Modified(), qPrintable(LogText(&editor)));
        // The deletion goes through the new trigger and takes one of the five media types away.
        QCOMPARE(Shell("DELETE FROM v_media WHERE MediaTypeId = 5; SELECT count(*) FROM MediaType;"),
                 QStringLiteral("4"));
    }

    // Saving a view makes its triggers again where they lived: a temporary
    // one stays out of the file.
    void viewKeepsTemporaryTriggers() {
        Shell(QStringLiteral("CREATE VIEW v AS SELECT GenreId, Name FROM Genre;"
                             "CREATE TRIGGER v_del INSTEAD OF DELETE ON v BEGIN DELETE FROM Genre WHERE "
                             "GenreId = old.GenreId; END;"));
        // Made on the connection of the editor, so the view has one trigger in the file and one in
        // temp.
        fDb->SQLite3_ExecSQL(QStringLiteral("CREATE TEMP TRIGGER v_ins INSTEAD OF INSERT ON v BEGIN INSERT "
                                            "INTO Genre(Name) VALUES (new.Name); END"));
        TFormEditView editor;
        editor.Load(fDb->GetSQL(QStringLiteral("v"), QStringLiteral("view")), fDb.get(), QString());
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QCOMPARE(Column(editor.FrameTriggers()->cgTriggers(), 1), (QStringList{"v_del", "v_ins"}));
        QCOMPARE(Column(editor.FrameTriggers()->cgTriggers(), 2), (QStringList{"", "1"}));
        // Naming the columns changes the view's statement, which forces it and its triggers to be
        // made again.
        TypeAtEnd(editor.edtColumns(), QStringLiteral("id,Name"));
        PressSave(&editor);
        QTRY_VERIFY2(!editor.Modified(), qPrintable(LogText(&editor)));
        QVERIFY(fSink->Said.isEmpty());
        // The file holds the permanent trigger alone; the temporary one is looked up through the
        // connection, the only place where it can be seen.
        QCOMPARE(Shell("SELECT name FROM sqlite_master WHERE type='trigger';"), QStringLiteral("v_del"));
        QCOMPARE(
            fDb->GetStrResult(QStringLiteral("SELECT tbl_name FROM sqlite_temp_master WHERE name='v_ins'")),
            QStringLiteral("v"));
        // The row is inserted through the connection, because the shell does not know the
        // temporary trigger. The shell then finds it in the file.
        fDb->SQLite3_ExecSQL(QStringLiteral("INSERT INTO v(Name) VALUES ('Polka')"));
        QCOMPARE(Shell("SELECT count(*) FROM Genre WHERE Name = 'Polka';"), QStringLiteral("1"));
    }

    // The comments around the query are saved with it; a query that names a
    // missing column is saved too, and the editor says so.
    void viewKeepsCommentsAndSaysWhatHappened() {
        // The line break before the semicolon ends the "--" comment; without it the semicolon
        // would belong to the comment and the statement would not end.
        Shell(QStringLiteral("CREATE TABLE t(a, b); INSERT INTO t VALUES (1, 2);"
                             "CREATE VIEW vc /* before */ AS /* head */ SELECT a FROM t -- tail\n;"));
        TFormEditView editor;
        editor.Load(fDb->GetSQL(QStringLiteral("vc"), QStringLiteral("view")), fDb.get(), QString());
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        TypeAtEnd(editor.edtColumns(), QStringLiteral("x"));
        PressSave(&editor);
        QTRY_VERIFY2(!editor.Modified(), qPrintable(LogText(&editor)));
        const QString stored = Shell("SELECT sql FROM sqlite_master WHERE name='vc';");
        // The three comments stand before AS, before the query and at its end, so a loss at any of
        // these places is seen.
        for (const char* comment : {"/* before */", "/* head */", "-- tail"})
            QVERIFY2(stored.contains(QLatin1String(comment)), qPrintable(stored));
        QCOMPARE(Shell("SELECT x FROM vc;"), QStringLiteral("1"));
        // A trigger can be added over such a query.
        QStringList offered;
        // Notes the columns offered and gives the dialog up, so AddTrigger returns false.
        testsupport::OnModalDialog([&offered](QWidget* dialog) {
            offered = Items(EditorIn<TFormEditTrigger>(dialog)->jclbColumns());
            qobject_cast<QDialog*>(dialog)->reject();
        });
        QVERIFY(!editor.AddTrigger());
        QCOMPARE(offered, QStringList{"a"});
        QVERIFY(fSink->Said.isEmpty());

        editor.SelectTab(QStringLiteral("Data"));
        // SQLite stores a view without looking up the columns it names. The save succeeds, and the
        // mistake shows when the view is read.
        editor.SetSelectSql(QStringLiteral("SELECT nosuch FROM t"));
        PressSave(&editor);
        QTRY_VERIFY(!editor.Modified());
        QCOMPARE(Shell("SELECT sql FROM sqlite_master WHERE name='vc';"),
                 QStringLiteral("CREATE VIEW [vc] ([x]) As SELECT nosuch FROM t"));
        // The view is saved, so this is told as a message and not treated as a failed save.
        QCOMPARE(fSink->Errors,
                 QStringList{"The view [vc] was saved, but it cannot be read: no such column: nosuch"});
        // It opens again, to be mended.
        TFormEditView again;
        again.Load(fDb->GetSQL(QStringLiteral("vc"), QStringLiteral("view")), fDb.get(), QString());
        QCOMPARE(again.SelectSql(), QStringLiteral("SELECT nosuch FROM t"));
    }

    void invalidSelectBlocksAddingATrigger() {
        TFormEditView editor;
        editor.Load(QString(), fDb.get(), QString());
        // A view that does not exist yet has no rows to show.
        QVERIFY(!TabShown(&editor, "Data"));
        editor.edtName()->setText(QStringLiteral("v"));
        editor.SetSelectSql(QStringLiteral("select from"));
        // The trigger dialog needs the query's columns, which a broken query cannot give. No
        // handler is set here, so a dialog that opened all the same would block the test.
        QVERIFY(!editor.AddTrigger());
        QCOMPARE(fSink->Errors, QStringList{"Invalid Sql:\nselect from"});
        editor.SetModified(false);
    }

    void temporaryViewOfMainSaved() {
        TFormEditView editor;
        editor.Load(QString(), fDb.get(), QString());
        editor.edtName()->setText(QStringLiteral("tv"));
        editor.chkTemp()->click();
        editor.SetSelectSql(QStringLiteral("select Name from Artist"));
        Save(&editor);
        QVERIFY2(!editor.Modified(), qPrintable(LogText(&editor)));
        // The view lives in temp, so it is counted through the connection.
        QCOMPARE(fDb->GetIntResult(QStringLiteral("select count(*) from sqlite_temp_master where name='tv'")),
                 1);
        QCOMPARE(editor.DatabaseName(), QStringLiteral("Temp"));
        QVERIFY(TabShown(&editor, "Data"));
        // Saved again: dropped from temp and made anew there.
        editor.SetSelectSql(QStringLiteral("select Name from Artist where ArtistId < 3"));
        Save(&editor);
        // Two artists have an id below 3, which shows that the new query is the one stored.
        QCOMPARE(fDb->GetIntResult(QStringLiteral("select count(*) from temp.tv")), 2);

        // A trigger added before the first save goes to temp with its view.
        TFormEditView fresh;
        fresh.Load(QString(), fDb.get(), QString());
        fresh.edtName()->setText(QStringLiteral("tv2"));
        fresh.chkTemp()->click();
        fresh.SetSelectSql(QStringLiteral("select ArtistId, Name from Artist"));
        testsupport::OnModalDialog([](QWidget* dialog) {
            auto* trigger = EditorIn<TFormEditTrigger>(dialog);
            trigger->edtName()->setText(QStringLiteral("tv2_del"));
            trigger->SetStatement(QStringLiteral("begin select 1; end"));
            QTRY_VERIFY_WITH_TIMEOUT(trigger->actSave()->isEnabled(), 10000);
            trigger->actSave()->trigger();
        });
        // The view is not in the database yet, so the dialog takes the columns from the query as
        // typed.
        QVERIFY(fresh.AddTrigger());
        Save(&fresh);
        QVERIFY2(!fresh.Modified(), qPrintable(LogText(&fresh)));
        QCOMPARE(
            fDb->GetStrResult(QStringLiteral("select tbl_name from sqlite_temp_master where name='tv2_del'")),
            QStringLiteral("tv2"));
    }

    void viewAndTriggerLandInAttachedDatabase() {
        const QString aux = AttachAux();
        TFormEditView editor;
        editor.Load(QString(), fDb.get(), QStringLiteral("aux"));
        QVERIFY(!editor.chkTemp()->isEnabled());
        editor.edtName()->setText(QStringLiteral("v_items"));
        editor.SetSelectSql(QStringLiteral("select id, name from items"));
        // Saved once before the trigger is added, so the trigger below joins a view that already
        // exists in aux.
        Save(&editor);
        QVERIFY2(!editor.Modified(), qPrintable(LogText(&editor)));
        testsupport::OnModalDialog([](QWidget* dialog) {
            auto* trigger = EditorIn<TFormEditTrigger>(dialog);
            trigger->edtName()->setText(QStringLiteral("v_items_del"));
            trigger->SetStatement(QStringLiteral("begin delete from items where id = old.id; end"));
            trigger->SetModified(true);
            QTRY_VERIFY_WITH_TIMEOUT(trigger->actSave()->isEnabled(), 10000);
            trigger->actSave()->trigger();
        });
        QVERIFY(editor.AddTrigger());
        Save(&editor);
        QVERIFY2(!editor.Modified(), qPrintable(LogText(&editor)));
        // Two files are compared: aux holds the view and its trigger, in that order by name, and
        // the main file neither.
        QCOMPARE(Shell(aux, "SELECT type, name FROM sqlite_master WHERE type <> 'table' ORDER BY name;"),
                 QStringLiteral("view|v_items\ntrigger|v_items_del"));
        QCOMPARE(Shell("SELECT count(*) FROM sqlite_master WHERE name LIKE 'v_items%';"),
                 QStringLiteral("0"));
        // The shell opens aux.db on its own, where the schema name aux does not exist. The trigger
        // still finds its table, and two rows become one.
        QCOMPARE(Shell(aux, "DELETE FROM v_items WHERE id = 1; SELECT count(*) FROM items;"),
                 QStringLiteral("1"));
    }

    // ---------------------------------------------------------------- virtual table

    void virtualTablesMadeInTheEditor() {
        QStringList modules;
        {
            TFormEditVirtual editor;
            editor.Load(QString(), fDb.get(), QString());
            modules = Items(editor.cbbModule());
            // An editable box also takes a module that is not in the list, for the engine to
            // judge.
            QVERIFY(editor.cbbModule()->isEditable());
        }
        // The cases below need fts4 and rtree, so a missing module is reported here with the list
        // of those that are present.
        for (const char* module : {"fts3", "fts4", "rtree"})
            QVERIFY2(modules.contains(QLatin1String(module)), qPrintable(modules.join(u',')));

        // "check" is a shell script that fills the new table and queries it, and "expected" is its
        // output. A table that exists but does not work would fail here.
        struct Case {
            QString name, module, arguments, check, expected;
        };
        const Case cases[] = {
            {"ft", "fts4", "title, body",
             "INSERT INTO ft VALUES ('one', 'red apple'), ('two', 'green pear');"
             "SELECT title FROM ft WHERE ft MATCH 'pear';",
             "two"},
            {"rt", "rtree", "id, minX, maxX, minY, maxY",
             "INSERT INTO rt VALUES (1, 0, 10, 0, 10), (2, 20, 30, 20, 30);"
             "SELECT id FROM rt WHERE minX >= 15 AND maxX <= 35;",
             "2"},
        };
        // In the rtree case the first box spans 0 to 10 and the second 20 to 30 in x; between 15
        // and 35 lies the second alone.
        for (const Case& c : cases) {
            // This editor closes after a successful save, unlike the others, and then deletes
            // itself. So it has to be made with new, and the watching pointer turning null is the
            // sign of success.
            auto* editor = new TFormEditVirtual();
            editor->setAttribute(Qt::WA_DeleteOnClose);
            QPointer<TFormEditVirtual> alive(editor);
            editor->Load(QString(), fDb.get(), QString());
            editor->edtName()->setText(c.name);
            editor->SetModuleName(c.module);
            // A name and a module are not enough; the arguments must be there too.
            QVERIFY(!SaveEnabled(editor));
            editor->SetSelectSql(c.arguments);
            editor->show();
            Save(editor);
            // Deletion on close happens later, from the event loop, so the pointer is polled.
            QTRY_VERIFY2(!alive, qPrintable(c.name));
            QCOMPARE(Shell(c.check), c.expected);
        }

        // An existing one is only looked at.
        TFormEditVirtual existing;
        // Uses the table made by the first case above. The schema lists virtual tables under the
        // type "table", hence that word.
        existing.Load(fDb->GetSQL(QStringLiteral("ft"), QStringLiteral("table")), fDb.get(), QString());
        QCOMPARE(existing.windowTitle(), QStringLiteral("View Virtual Table MAIN.[ft]"));
        QCOMPARE(existing.SelectSql(), QStringLiteral("title, body"));
        QCOMPARE(existing.ModuleName(), QStringLiteral("fts4"));
        QVERIFY(!existing.actSave()->isVisible());
        QVERIFY(existing.edtName()->isReadOnly());
        QVERIFY(!existing.cbbModule()->isEnabled());
        QVERIFY(!TabShown(&existing, "Log"));
        // As with the viewer of automatic indexes, a modified mark does not bring Save on.
        existing.SetModified(true);
        QVERIFY(!SaveEnabled(&existing));
        existing.SetModified(false);
    }

    void unknownModuleIsLoggedAndKeepsTheEditor() {
        TFormEditVirtual editor;
        editor.Load(QString(), fDb.get(), QString());
        editor.edtName()->setText(QStringLiteral("vx"));
        editor.SetModuleName(QStringLiteral("nosuchmodule"));
        editor.SetSelectSql(QStringLiteral("a"));
        // The fields are filled in, so Save comes on and the engine itself has to refuse the
        // module.
        Save(&editor);
        QVERIFY(editor.Modified());
        QVERIFY2(LogText(&editor).contains(QStringLiteral("no such module")), qPrintable(LogText(&editor)));
        editor.SetModified(false);
    }

    // ---------------------------------------------------------------- in the designer

    void designerIndexBeforeFirstSave() {
        TFormEditTable designer;
        designer.Load(QString(), fDb.get(), QString());
        designer.edtName()->setText(QStringLiteral("people"));
        Type(designer.cgFields(), TFormEditTable::fcName, 1, QStringLiteral("id"));
        Type(designer.cgFields(), TFormEditTable::fcType, 1, QStringLiteral("integer"));
        // The header and two fields make three rows. The new row is cleared before the name is
        // typed, so it starts with empty cells.
        designer.cgFields()->SetRowCount(3);
        designer.cgFields()->ClearRow(2);
        Type(designer.cgFields(), TFormEditTable::fcName, 2, QStringLiteral("name"));
        // The table is not in the database yet. The dialog gets its name and fields from the
        // designer's grid and may not choose another table.
        testsupport::OnModalDialog([](QWidget* dialog) {
            auto* index = EditorIn<TFormEditIndex>(dialog);
            QVERIFY(index);
            QVERIFY(!index->cbbTable()->isEnabled());
            QCOMPARE(Items(index->cbbTable()), QStringList{"people"});
            QCOMPARE(index->FieldList(), (QStringList{"id", "name"}));
            index->edtName()->setText(QStringLiteral("ix_people_name"));
            index->AddField(QStringLiteral("name"));
            QTRY_VERIFY_WITH_TIMEOUT(index->actSave()->isEnabled(), 10000);
            index->actSave()->trigger();
        });
        // The call returns after the dialog has closed, so the designer's page can be read right
        // away.
        designer.findChild<QAction*>(QStringLiteral("actAddIndex"))->trigger();
        QCOMPARE(Column(designer.cgIndices(), 1), QStringList{"ix_people_name"});
        QCOMPARE(Column(designer.cgIndices(), 2), QStringList{"name"});
        // A table's trigger dialog offers no INSTEAD OF.
        testsupport::OnModalDialog([](QWidget* dialog) {
            auto* trigger = EditorIn<TFormEditTrigger>(dialog);
            QVERIFY(trigger);
            // The empty entry stands for a trigger without a timing.
            QCOMPARE(Items(trigger->cbbTriggerEvent()), (QStringList{"", "BEFORE", "AFTER"}));
            QCOMPARE(Items(trigger->jclbColumns()), (QStringList{"id", "name"}));
            trigger->edtName()->setText(QStringLiteral("people_ins"));
            trigger->cbbTriggerEvent()->setCurrentIndex(schema::teAfter);
            trigger->cbbDbEvent()->setCurrentIndex(schema::deInsert);
            // The body shows that it ran: it turns the inserted name into capitals, so 'ann' comes
            // back as ANN below.
            trigger->SetStatement(QStringLiteral(
                "begin update people set name = upper(new.name) where rowid = new.rowid; end"));
            QTRY_VERIFY_WITH_TIMEOUT(trigger->actSave()->isEnabled(), 10000);
            trigger->actSave()->trigger();
        });
        designer.FrameTriggers()->actAddTrigger()->trigger();
        QCOMPARE(Column(designer.FrameTriggers()->cgTriggers(), 1), QStringList{"people_ins"});
        // One save makes the table first known to the database together with the index and the
        // trigger collected so far.
        QVERIFY(designer.Save());
        QCOMPARE(Shell("SELECT tbl_name FROM sqlite_master WHERE name='ix_people_name';"),
                 QStringLiteral("people"));
        QCOMPARE(Shell("PRAGMA index_info(ix_people_name);"), QStringLiteral("0|1|name"));
        QCOMPARE(Shell("INSERT INTO people(name) VALUES ('ann'); SELECT name FROM people;"),
                 QStringLiteral("ANN"));
    }

    // The designer's index dialog shows every key of the index, columns
    // named in another case and expressions, and the saved table keeps them.
    void designerIndexKeepsEveryKey_data() {
        // "fields" is what the dialog must show in its key column, and "xinfo" the engine's report
        // after the designer's save, read as in indexKeepsExpressionKeys_data.
        QTest::addColumn<QString>("create");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("xinfo");
        QTest::newRow("column and expression") << "CREATE INDEX i ON t(a, lower(b) DESC)"
                                               << "a|lower(b)"
                                               << "0|0|a|0|BINARY|1\n1|-2||1|BINARY|1\n2|-1||0|BINARY|0";
        // The index says A and the table a. The dialog shows the table's spelling, and the engine
        // reports column 0 either way.
        QTest::newRow("column in another case") << "CREATE INDEX i ON t(A, b)"
                                                << "a|b"
                                                << "0|0|a|0|BINARY|1\n1|1|b|0|BINARY|1\n2|-1||0|BINARY|0";
        QTest::newRow("expression only") << "CREATE INDEX i ON t(lower(b) COLLATE NOCASE)"
                                         << "lower(b) COLLATE NOCASE"
                                         << "0|-2||0|NOCASE|1\n1|-1||0|BINARY|0";
    }
    void designerIndexKeepsEveryKey() {
        QFETCH(QString, create);
        QFETCH(QString, fields);
        QFETCH(QString, xinfo);
        Shell(QStringLiteral("CREATE TABLE t(a, b); INSERT INTO t VALUES (1, 'X');") + create + u';');
        TFormEditTable designer;
        designer.Load(fDb->GetSQL(QStringLiteral("t"), QStringLiteral("table")), fDb.get(), QString());
        designer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&designer));
        bool asked = false;
        QString shown;
        testsupport::OnModalDialog([&](QWidget* dialog) {
            // If a step below fails, this closes the dialog and lets the blocked trigger call
            // return.
            const auto close = RejectOnExit(dialog);
            auto* index = EditorIn<TFormEditIndex>(dialog);
            asked = true;
            // Carried out of the callback and compared after it, so a difference ends the test
            // itself.
            shown = Column(index->cgIndices(), 1).join(u'|');
            TypeAtEnd(index->edtName(), QStringLiteral("2"));
            PressSave(index);
        });
        designer.cgIndices()->SetRow(1);
        QAction* editIndex = designer.findChild<QAction*>(QStringLiteral("actEditIndex"));
        QTRY_VERIFY(editIndex->isEnabled());
        editIndex->trigger();
        QVERIFY(asked);
        QCOMPARE(shown, fields);
        // The designer's page lists the same keys joined by commas. replace works on the string it
        // is called on, so it gets a copy.
        QCOMPARE(Column(designer.cgIndices(), 2), QStringList{QString(fields).replace(u'|', u',')});
        PressSave(&designer);
        QTRY_VERIFY2(!designer.Modified(), qPrintable(LogText(&designer)));
        // The rename inside the dialog must reach the database as a rename too: i2 is there and i
        // is not.
        QCOMPARE(Shell("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name='t';"),
                 QStringLiteral("i2"));
        QCOMPARE(Shell("PRAGMA index_xinfo(i2);"), xinfo);
    }

    // A trigger made temporary in the designer's dialog is made in temp, on
    // the table of main, when the designer saves.
    void designerTemporaryTriggerFromTheDialog() {
        Shell(QStringLiteral("CREATE TABLE t(a, b); CREATE TABLE log(n);"));
        TFormEditTable designer;
        designer.Load(fDb->GetSQL(QStringLiteral("t"), QStringLiteral("table")), fDb.get(), QString());
        designer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&designer));
        testsupport::OnModalDialog([](QWidget* dialog) {
            const auto close = RejectOnExit(dialog);
            auto* trigger = EditorIn<TFormEditTrigger>(dialog);
            // A new trigger's name box is empty, so the typed text is the whole name.
            TypeAtEnd(trigger->edtName(), QStringLiteral("t_ins"));
            QTest::mouseClick(trigger->chkTemp(), Qt::LeftButton);
            trigger->cbbDbEvent()->setCurrentIndex(schema::deInsert);
            trigger->SetStatement(QStringLiteral("begin insert into log values (new.a); end"));
            PressSave(trigger);
        });
        QTRY_VERIFY(designer.FrameTriggers()->actAddTrigger()->isEnabled());
        designer.FrameTriggers()->actAddTrigger()->trigger();
        // The designer's page marks the trigger as temporary before anything is saved.
        QCOMPARE(Column(designer.FrameTriggers()->cgTriggers(), 2), QStringList{"1"});
        PressSave(&designer);
        QTRY_VERIFY2(!designer.Modified(), qPrintable(LogText(&designer)));
        // None in the file; the next check finds the trigger in temp, tied to t.
        QCOMPARE(Shell("SELECT count(*) FROM sqlite_master WHERE type='trigger';"), QStringLiteral("0"));
        QCOMPARE(
            fDb->GetStrResult(QStringLiteral("SELECT tbl_name FROM sqlite_temp_master WHERE name='t_ins'")),
            QStringLiteral("t"));
        // Inserted through the connection that owns the trigger. Its body writes to a permanent
        // table, so the shell can read the result.
        fDb->SQLite3_ExecSQL(QStringLiteral("INSERT INTO t VALUES (3, 4)"));
        QCOMPARE(Shell("SELECT n FROM log;"), QStringLiteral("3"));
    }

    // A temporary trigger that names the designer's table with its schema,
    // beside a temporary table of the same name, stays on the table it names
    // when it is changed in the designer's dialog.
    void designerTemporaryTriggerKeepsItsTable_data() {
        QTest::addColumn<QString>("on");
        // Both spellings mean the same table. The quoted one fails if the names are compared with
        // their brackets on.
        QTest::newRow("plain") << "main.t";
        QTest::newRow("quoted") << "[main].[t]";
    }
    void designerTemporaryTriggerKeepsItsTable() {
        QFETCH(QString, on);
        Shell(QStringLiteral("CREATE TABLE t(a, b); CREATE TABLE log(n);"));
        // From here on a bare t means the temporary table on this connection, so losing the schema
        // name in the save would move the trigger.
        fDb->SQLite3_ExecSQL(QStringLiteral("CREATE TEMP TABLE t(a, b)"));
        fDb->SQLite3_ExecSQL(QStringLiteral("CREATE TEMP TRIGGER tt AFTER INSERT ON %1 BEGIN INSERT INTO log "
                                            "VALUES (new.a); END")
                                 .arg(on));
        TFormEditTable designer;
        designer.Load(fDb->GetSQL(QStringLiteral("t"), QStringLiteral("table")), fDb.get(), QString());
        designer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&designer));
        // The designer works on main's t and lists the trigger, although that trigger lives in
        // temp.
        QCOMPARE(Column(designer.FrameTriggers()->cgTriggers(), 1), QStringList{"tt"});
        bool asked = false;
        testsupport::OnModalDialog([&asked](QWidget* dialog) {
            const auto close = RejectOnExit(dialog);
            auto* trigger = EditorIn<TFormEditTrigger>(dialog);
            asked = true;
            QVERIFY(trigger->IsTemp());
            QTest::mouseClick(trigger->chkFor(), Qt::LeftButton);
            PressSave(trigger);
        });
        designer.FrameTriggers()->cgTriggers()->SetRow(1);
        QTRY_VERIFY(designer.FrameTriggers()->actEdtTrigger()->isEnabled());
        designer.FrameTriggers()->actEdtTrigger()->trigger();
        QVERIFY(asked);
        PressSave(&designer);
        QTRY_VERIFY2(!designer.Modified(), qPrintable(LogText(&designer)));
        QCOMPARE(fDb->GetStrResult(QStringLiteral("SELECT sql LIKE '%FOR EACH ROW%' FROM sqlite_temp_master "
                                                  "WHERE name='tt'")),
                 QStringLiteral("1"));
        // This row must not be logged. If the trigger had moved, the log would hold 8 instead of
        // 7.
        fDb->SQLite3_ExecSQL(QStringLiteral("INSERT INTO temp.t VALUES (8, 0)"));
        fDb->SQLite3_ExecSQL(QStringLiteral("INSERT INTO main.t VALUES (7, 0)"));
        QCOMPARE(Shell("SELECT group_concat(n) FROM log;"), QStringLiteral("7"));
    }

    void designerDroppedColumnLeavesAnEmptyRow() {
        TFormEditIndex editor;
        // The index names a and b, while the table is said to have b and c.
        editor.LoadForTable(QStringLiteral("CREATE INDEX ix ON t (a COLLATE NOCASE, b DESC)"),
                            QStringLiteral("t"), fDb.get(), QStringLiteral("ix"), QStringList{"b", "c"},
                            QString());
        QVERIFY(editor.VirtualMode());
        QCOMPARE(editor.windowTitle(), QStringLiteral("Edit Index [ix]"));
        // The key a keeps its place as an empty row, and its collation goes with it; b stays in
        // the second row with its order.
        QCOMPARE(Column(editor.cgIndices(), 1), (QStringList{"", "b"}));
        QCOMPARE(Column(editor.cgIndices(), 3), (QStringList{"", "DESC"}));
        // Empty rows are left out of the statement, so b is the single key and no stray comma
        // remains.
        QCOMPARE(editor.GetDDL(), QStringLiteral("CREATE  INDEX MAIN.[ix] On [t] (\r\n[b] DESC) \r\n\r\n;"));
    }

    // An existing table loses a column in the designer: its index and its
    // UPDATE OF trigger are opened from the designer's pages and offer only
    // what is left; the saved table keeps its rows, the index and the trigger.
    void designerEditsAfterAColumnIsDropped() {
        Shell(QStringLiteral("CREATE TABLE t(a TEXT, b INT, c TEXT); CREATE TABLE log(n);"
                             "CREATE INDEX ix_ab ON t(a COLLATE NOCASE, b DESC);"
                             "CREATE TRIGGER t_upd AFTER UPDATE OF a, b ON t BEGIN INSERT INTO log "
                             "VALUES (new.b); END;"
                             "INSERT INTO t VALUES ('x', 1, 'y');"));
        TFormEditTable designer;
        designer.Load(fDb->GetSQL(QStringLiteral("t"), QStringLiteral("table")), fDb.get(), QString());
        // Row 1 is the column a, on which both the index and the trigger depend.
        designer.cgFields()->SetRow(1);
        designer.findChild<QAction*>(QStringLiteral("actDropField"))->trigger();
        // Compares the first two names and leaves out any row that follows them.
        QCOMPARE(Column(designer.cgFields(), TFormEditTable::fcName).mid(0, 2), (QStringList{"b", "c"}));

        bool asked = false;
        testsupport::OnModalDialog([&asked](QWidget* dialog) {
            auto* index = EditorIn<TFormEditIndex>(dialog);
            QVERIFY(index);
            asked = true;
            // The dialog works from the designer's present fields and not from the table in the
            // file, which still has a.
            QCOMPARE(index->FieldList(), (QStringList{"b", "c"}));
            QCOMPARE(Column(index->cgIndices(), 1), (QStringList{"", "b"}));
            QCOMPARE(Column(index->cgIndices(), 2), (QStringList{"", ""}));
            QCOMPARE(Column(index->cgIndices(), 3), (QStringList{"", "DESC"}));
            index->SetModified(true);
            QTRY_VERIFY_WITH_TIMEOUT(index->actSave()->isEnabled(), 10000);
            index->actSave()->trigger();
        });
        designer.cgIndices()->SetRow(1);
        designer.findChild<QAction*>(QStringLiteral("actEditIndex"))->trigger();
        QVERIFY(asked);
        QCOMPARE(Column(designer.cgIndices(), 1), QStringList{"ix_ab"});
        // The page now lists b alone, as the dialog's statement does.
        QCOMPARE(Column(designer.cgIndices(), 2), QStringList{"b"});

        // Cleared so that the second dialog has to set it again.
        asked = false;
        testsupport::OnModalDialog([&asked](QWidget* dialog) {
            auto* trigger = EditorIn<TFormEditTrigger>(dialog);
            QVERIFY(trigger);
            asked = true;
            QCOMPARE(trigger->edtName()->text(), QStringLiteral("t_upd"));
            QCOMPARE(trigger->DatabaseEvent(), schema::deUpdateOf);
            // Of the trigger's columns a is gone and b is still checked; c is offered but was not
            // part of the trigger.
            QCOMPARE(Items(trigger->jclbColumns()), (QStringList{"b", "c"}));
            QCOMPARE(trigger->jclbColumns()->item(0)->checkState(), Qt::Checked);
            QCOMPARE(trigger->jclbColumns()->item(1)->checkState(), Qt::Unchecked);
            trigger->SetModified(true);
            QTRY_VERIFY_WITH_TIMEOUT(trigger->actSave()->isEnabled(), 10000);
            trigger->actSave()->trigger();
        });
        designer.FrameTriggers()->cgTriggers()->SetRow(1);
        designer.FrameTriggers()->actEdtTrigger()->trigger();
        QVERIFY(asked);

        QVERIFY2(designer.Save(), qPrintable(LogText(&designer)));
        // The row kept its values of b and c. b has moved up to column 0 of the table, and it is
        // the index's single key.
        QCOMPARE(Shell("SELECT b, c FROM t; PRAGMA index_info(ix_ab);"), QStringLiteral("1|y\n0|0|b"));
        // Updating c leaves the log empty and updating b writes its new value, so the column list
        // of the trigger came through.
        QCOMPARE(Shell("UPDATE t SET c = 'z'; UPDATE t SET b = 5; SELECT n FROM log;"), QStringLiteral("5"));
    }

    // With CORVALE_SCREENSHOTS naming a folder, each editor is drawn into it.
    void screenshots() {
        const QString folder = qEnvironmentVariable("CORVALE_SCREENSHOTS");
        if (folder.isEmpty()) QSKIP("CORVALE_SCREENSHOTS is not set");
        // Fills every editor with something to see: a view with a trigger, a trigger on two
        // columns, a virtual table and an index with a collation and an order.
        Shell(QStringLiteral(
            "CREATE VIEW v_genre AS SELECT GenreId, Name FROM Genre;"
            "CREATE TRIGGER v_genre_ins INSTEAD OF INSERT ON v_genre BEGIN INSERT INTO Genre(Name) "
            "VALUES (new.Name); END;"
            "CREATE TRIGGER trk_price AFTER UPDATE OF UnitPrice, Name ON Track FOR EACH ROW "
            "BEGIN SELECT 1; END;"
            "CREATE VIRTUAL TABLE ft USING fts4(title, body);"
            "CREATE INDEX ix_track ON Track (Name COLLATE NOCASE DESC, AlbumId);"));
        // A common size makes the pictures comparable. The wait lets painting settle, and a
        // failing check inside ends this helper and not the test.
        auto shoot = [&](TFormEdit* editor, const QString& file) {
            editor->resize(860, 560);
            editor->show();
            QVERIFY(QTest::qWaitForWindowExposed(editor));
            QTest::qWait(300);
            QVERIFY(editor->grab().save(QDir(folder).filePath(file)));
            editor->SetModified(false);
        };
        TFormEditIndex index;
        index.Load(fDb->GetSQL(QStringLiteral("ix_track"), QStringLiteral("index")), fDb.get(), QString());
        shoot(&index, QStringLiteral("index-editor.png"));
        TFormEditIndex system;
        system.LoadSystemIndex(QStringLiteral("sqlite_autoindex_PlaylistTrack_1"), fDb.get(), QString());
        shoot(&system, QStringLiteral("index-viewer.png"));
        TFormEditTrigger trigger;
        trigger.Load(fDb->GetSQL(QStringLiteral("trk_price"), QStringLiteral("trigger")), fDb.get(),
                     QString());
        shoot(&trigger, QStringLiteral("trigger-editor.png"));
        TFormEditView view;
        view.Load(fDb->GetSQL(QStringLiteral("v_genre"), QStringLiteral("view")), fDb.get(), QString());
        shoot(&view, QStringLiteral("view-editor.png"));
        // The same editor is drawn again with another page in front.
        view.SelectTab(QStringLiteral("Triggers"));
        shoot(&view, QStringLiteral("view-editor-triggers.png"));
        view.SelectTab(QStringLiteral("Data"));
        shoot(&view, QStringLiteral("view-editor-data.png"));
        TFormEditVirtual virt;
        virt.Load(fDb->GetSQL(QStringLiteral("ft"), QStringLiteral("table")), fDb.get(), QString());
        shoot(&virt, QStringLiteral("virtual-editor.png"));
    }
};

QTEST_MAIN(TestObjectEditors)
#include "test_objecteditors.moc"
