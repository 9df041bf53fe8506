// The table designer offscreen on a copy of the Chinook database, with the
// sqlcipher shell as the oracle: opening tables into the grids, renaming a
// column, saving and opening it again, a new table, the key column rule,
// the triggers list, the data page and a CREATE text that does not load.
#include "components/bksqlite3db.h"
#include "components/sqlitedatasets.h"
#include "db/nodeobject.h"
#include "dba/dataframe.h"
#include "dba/formedittable.h"
#include "dba/frametriggers.h"
#include "editor/sqleditorframe.h"
#include "lib/configuration.h"
#include "lib/messages.h"
#include "ui/colgrid.h"
#include "ui/colpopup.h"
#include "ui/forms.h"

#include "databasecopy.h"
#include "support/testsupport.h"
#include "support/typekeys.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using testsupport::TRecordingSink;

// The tests drive the designer from outside: fill the grids through Type() or real keys, call
// Save(), then read the result back through Shell(), which works on the file by itself. An
// assertion on stored text or rows therefore tests what was committed, and not what the window
// believes it wrote.
class TestFormEditTable : public QObject {
    Q_OBJECT
private:
    // Built once for the whole run and used as the source of the copies. fDir is renewed around
    // each test, so changes made by one test do not reach the next.
    QTemporaryDir fSource;
    QString fChinook;
    std::unique_ptr<QTemporaryDir> fDir;
    QString fPath;
    // Editors receive this as a raw pointer. The tests keep their editors as locals or close them
    // before returning, so that no editor is left when cleanup() releases the connection.
    std::unique_ptr<TBkSqlite3DB> fDb;
    std::unique_ptr<TRecordingSink> fSink;
    std::unique_ptr<testsupport::TConfigFolder> fConfig;

    // The shell opens the file on its own, so it sees committed data and nothing that belongs to
    // fDb's connection, such as temporary triggers. Those have to be queried through fDb.
    QString Shell(const QString& script) { return testsupport::RunShell(fPath, script); }
    // The editor is given the CREATE text stored for the table together with the connection. The
    // window is not shown here; tests that need focus, keys or painting call show() themselves.
    std::unique_ptr<TFormEditTable> Open(const QString& table) {
        auto editor = std::make_unique<TFormEditTable>();
        editor->Load(fDb->GetSQL(table, QStringLiteral("table")), fDb.get(), QString());
        return editor;
    }
    // The user typing a value into a cell of the grid.
    static void Type(TColumnGrid* grid, int col, int row, const QString& value) {
        // The value goes in through the model's setData, so no cell editor opens and no focus is
        // needed. Real key presses in the cell editors are covered by typingIntoDropDownCells.
        TColGridModel* model = grid->Model();
        model->setData(model->IndexOf(col, row), value);
    }
    // Reads from row 1, since the tables' data starts there and row 0 is not part of it. The empty
    // last row is included where the grid has one, which is why Album's names join to
    // "AlbumId,Title,ArtistId," with a comma at the end.
    static QStringList Column(TColumnGrid* grid, int col) {
        QStringList cells;
        for (int row = 1; row < grid->RowCount(); ++row)
            cells << grid->Cells(col, row);
        return cells;
    }

private slots:
    void initTestCase() {
        fChinook = testsupport::BuildChinook(fSource.path());
        if (fChinook.isEmpty()) QMISSING_FIXTURE("Chinook_Sqlite.sql");
    }
    void init() {
        // A configuration folder of its own for each test keeps stored settings, such as the place
        // of a designer window, from carrying over into another test.
        fConfig = std::make_unique<testsupport::TConfigFolder>();
        fDir = std::make_unique<QTemporaryDir>();
        fPath = fDir->path() + QStringLiteral("/chinook.db");
        fDb = OpenDatabaseCopy(fChinook, fPath);
        // A failed check inside init() makes Qt Test pass over the test function, so the tests may
        // use fDb without checking it again.
        QVERIFY(fDb);
        // Collects the messages the program reports, so that a test can compare their text;
        // loadFailure depends on this.
        fSink = std::make_unique<TRecordingSink>();
    }
    // The connection is closed before the folder holding its file is removed, because some
    // platforms refuse to delete an open file.
    void cleanup() {
        fDb.reset();
        fSink.reset();
        fDir.reset();
        fConfig.reset();
    }

    void openTable_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("names");
        QTest::addColumn<QString>("types");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("notNull");
        QTest::addColumn<QString>("primary");
        QTest::addColumn<QString>("foreign");
        QTest::addColumn<QString>("indices");
        // Every list ends with the empty row after the table's own.
        // Chinook's keys are table constraints: no column carries one.
        QTest::newRow("Album") << "Album"
                               << "AlbumId,Title,ArtistId,"
                               << "INTEGER,NVARCHAR,INTEGER,"
                               << ",,,"
                               << "1,1,1,"
                               << "AlbumId"
                               << "ArtistId>Artist.ArtistId,"
                               << "IFK_AlbumArtistId";
        QTest::newRow("PlaylistTrack")
            << "PlaylistTrack"
            << "PlaylistId,TrackId,"
            << "INTEGER,INTEGER,"
            << ",,"
            << "1,1,"
            << "PlaylistId,TrackId"
            << "PlaylistId>Playlist.PlaylistId,TrackId>Track.TrackId,"
            << "IFK_PlaylistTrackPlaylistId,IFK_PlaylistTrackTrackId,sqlite_autoindex_PlaylistTrack_1";
        // Genre covers the empty cases: a column that may be null gives an empty cell after the 1
        // of GenreId, and a table with neither foreign keys nor indices gives empty strings.
        QTest::newRow("Genre") << "Genre"
                               << "GenreId,Name,"
                               << "INTEGER,NVARCHAR,"
                               << ",,"
                               << "1,,"
                               << "GenreId"
                               << ""
                               << "";
    }
    void openTable() {
        QFETCH(QString, table);
        QFETCH(QString, names);
        QFETCH(QString, types);
        QFETCH(QString, keys);
        QFETCH(QString, notNull);
        QFETCH(QString, primary);
        QFETCH(QString, foreign);
        QFETCH(QString, indices);
        auto editor = Open(table);
        TColumnGrid* fields = editor->cgFields();
        QCOMPARE(Column(fields, TFormEditTable::fcName).join(u','), names);
        // Types are compared in upper case, so the spelling in the schema does not matter. The
        // length is not part of this cell: NVARCHAR(120) shows as NVARCHAR.
        QCOMPARE(Column(fields, TFormEditTable::fcType).join(u',').toUpper(), types);
        QCOMPARE(Column(fields, TFormEditTable::fcKey).join(u',').left(keys.size()), keys);
        QCOMPARE(Column(fields, TFormEditTable::fcNotNull).join(u','), notNull);
        QCOMPARE(editor->Design().PrimaryKeys.join(u','), primary);
        QStringList keysShown;
        // Each filled row becomes child column, parent table and parent column, as in
        // "ArtistId>Artist.ArtistId". The empty row at the end is skipped, otherwise it would add
        // a stray ">.".
        for (int row = 1; row < editor->cgForeign()->RowCount(); ++row)
            if (!editor->cgForeign()->Cells(1, row).isEmpty())
                keysShown << editor->cgForeign()->Cells(1, row) + u'>' + editor->cgForeign()->Cells(2, row) +
                                 u'.' + editor->cgForeign()->Cells(3, row);
        // A closing comma is added to match the form of the other lists, except when there are no
        // keys, where the expected text is empty.
        QCOMPARE(keysShown.join(u',') + (keysShown.isEmpty() ? QString() : QStringLiteral(",")), foreign);
        QStringList indexNames = Column(editor->cgIndices(), 1);
        indexNames.sort();
        // Sorting moves the empty last row to the front, so the joined text starts with a comma:
        // ",IFK_AlbumArtistId". The expression takes that one away and leaves the separators
        // between names.
        QCOMPARE(indexNames.join(u',').remove(QRegularExpression(QStringLiteral("^,"))), indices);
        QCOMPARE(editor->windowTitle(), QStringLiteral("Edit Table MAIN.[%1]").arg(table));
        // For a table that exists already, the name and the temporary flag are locked. newTable
        // checks the opposite state before its first save.
        QVERIFY(!editor->edtName()->isEnabled());
        QVERIFY(!editor->chkTemp()->isEnabled());
        QVERIFY(!editor->Modified());
        QVERIFY(!editor->IsNew());
        // The old text must equal the stored one exactly, not a version written anew from the
        // parsed design.
        QCOMPARE(editor->OldDDL(), fDb->GetSQL(table, QStringLiteral("table")));
    }

    // Rename a column, save, open again: the same design, every row kept.
    void renameSaveReopen() {
        const QString before =
            Shell(QStringLiteral("select AlbumId, Title, ArtistId from Album order by 1;"));
        QStringList saved;
        // Declared outside the block because the editor is destroyed at its end. The design is
        // copied out and compared later with the one a second editor reads from the database.
        TTableDesign design;
        {
            auto editor = Open(QStringLiteral("Album"));
            // Row 2 is Title. The new name has a space in it, so every statement the save writes
            // has to quote it.
            Type(editor->cgFields(), TFormEditTable::fcName, 2, QStringLiteral("Album Title"));
            QVERIFY(editor->Modified());
            QVERIFY(editor->windowTitle().endsWith(u'*'));
            QVERIFY(editor->Save());
            // Save() returning true is not taken as enough: the modified mark must go as well,
            // both the flag and the star in the title. The log is printed on failure because it
            // holds the statements that ran.
            QVERIFY2(!editor->Modified(), qPrintable(editor->LogFrame()->SQL()));
            QVERIFY(!editor->windowTitle().endsWith(u'*'));
            const QString log = editor->LogFrame()->SQL();
            QVERIFY2(log.contains(QStringLiteral("Alter Table")) ||
                         log.contains(QStringLiteral("ALTER TABLE")),
                     qPrintable(log));
            // The log also records errors, so its text is checked for the error heading in
            // addition to the result of Save().
            QVERIFY(!log.contains(QStringLiteral("Error message")));
            design = editor->Design();
        }
        // The same rows in the same order must come back under the new column name, so the two
        // outputs can be compared as plain text.
        QCOMPARE(Shell(QStringLiteral("select AlbumId, \"Album Title\", ArtistId from Album order by 1;")),
                 before);
        // The key's name and the foreign key's place as a table constraint stay.
        const QString stored = Shell(QStringLiteral("select sql from sqlite_master where name = 'Album';"));
        QVERIFY2(stored.contains(QStringLiteral("CONSTRAINT [PK_Album] Primary Key([AlbumId])")),
                 qPrintable(stored));
        QVERIFY2(
            stored.contains(QStringLiteral(" FOREIGN KEY ([ArtistId])  REFERENCES [Artist] ([ArtistId])")),
            qPrintable(stored));
        // foreign_key_check prints a line for each violation and nothing when there is none, so
        // the whole output is the single "ok" of integrity_check.
        QCOMPARE(Shell(QStringLiteral("pragma foreign_key_check; pragma integrity_check;")),
                 QStringLiteral("ok"));
        auto reopened = Open(QStringLiteral("Album"));
        const TTableDesign& again = reopened->Design();
        QCOMPARE(again.TableName, design.TableName);
        QVERIFY(again.Columns == design.Columns);
        QCOMPARE(again.PrimaryKeys, design.PrimaryKeys);
        QVERIFY(again.ForeignKeys == design.ForeignKeys);
        QVERIFY(again.Uniques == design.Uniques);
        QVERIFY(again.Checks == design.Checks);
        QCOMPARE(again.Indices.size(), design.Indices.size());
        QCOMPARE(Column(reopened->cgFields(), TFormEditTable::fcName).join(u','),
                 QStringLiteral("AlbumId,Album Title,ArtistId,"));
    }

    // The collations and orders of table-level keys, which the grids do not
    // show, stay through a save from the window.
    void keyDetailsSurviveTheGrids() {
        // As a table constraint, PRIMARY KEY (id DESC) on an INTEGER column still makes id the
        // rowid; written into the column's definition, the same DESC would not. The ids 4 and 8
        // differ from the row numbers 1 and 2, so rows that were numbered anew would show up.
        fDb->SQLite3_ExecSQL(
            QStringLiteral("CREATE TABLE k(id INTEGER, a TEXT, b, CONSTRAINT pk PRIMARY KEY (id DESC),"
                           " CONSTRAINT u UNIQUE (a COLLATE NOCASE DESC, b)); INSERT INTO k VALUES (4, 'x', "
                           "1), (8, 'y', 2);"));
        // index_xinfo gives the order and collation of each index column, and the last query pairs
        // rowid with id, here "4:4,8:8". Together they show a lost DESC, a lost NOCASE or a key
        // that stopped being the rowid.
        const QString pragmas = QStringLiteral(
            "PRAGMA index_xinfo(sqlite_autoindex_k_1); PRAGMA index_xinfo(sqlite_autoindex_k_2);"
            "SELECT group_concat(rowid || ':' || id) FROM k;");
        const QString before = Shell(pragmas);
        auto editor = Open(QStringLiteral("k"));
        QCOMPARE(editor->cgUnique()->Cells(1, 1), QStringLiteral("u"));
        Type(editor->cgFields(), TFormEditTable::fcDefault, 3, QStringLiteral("0"));
        QVERIFY2(editor->Save(), qPrintable(editor->LogFrame()->SQL()));
        QCOMPARE(Shell(pragmas), before);
        QVERIFY(Shell(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'k';"))
                    .contains(QStringLiteral("CONSTRAINT [u] UNIQUE([a] COLLATE [NOCASE] DESC,[b])")));
    }

    // A foreign key dropped from its grid and typed anew is a new key: it
    // goes into its column's definition, with nothing of the dropped row.
    void foreignKeyTypedAnew() {
        auto editor = Open(QStringLiteral("Album"));
        editor->resize(900, 500);
        // The window is shown because the drop action looks at the focused grid, and a hidden
        // window cannot give a grid the focus.
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
        editor->SelectTab(QStringLiteral("Foreign Keys"));
        TColumnGrid* grid = editor->cgForeign();
        grid->setFocus();
        QTRY_VERIFY(grid->hasFocus());
        // The action works on the current row, so the row of the one foreign key is selected first
        // and its content checked before it is dropped.
        grid->SetRow(1);
        QCOMPARE(grid->Cells(1, 1), QStringLiteral("ArtistId"));
        auto* drop = editor->findChild<QAction*>(QStringLiteral("actDropConstraint"));
        QVERIFY(drop);
        // The actions' update step enables it for the focused grid.
        QTRY_VERIFY(drop->isEnabled());
        drop->trigger();
        // The key's row is gone: what remains is row 0 and one empty row for input.
        QCOMPARE(grid->RowCount(), 2);
        QCOMPARE(grid->Cells(1, 1), QString());
        // With three rows the new key can be typed into row 2, which leaves row 1 empty above it.
        // The save has to pass over that gap and still find the key.
        grid->SetRowCount(3);
        Type(grid, 1, 2, QStringLiteral("ArtistId"));
        Type(grid, 2, 2, QStringLiteral("Artist"));
        Type(grid, 3, 2, QStringLiteral("ArtistId"));
        QVERIFY2(editor->Save(), qPrintable(editor->LogFrame()->SQL()));
        const QString stored = Shell(QStringLiteral("select sql from sqlite_master where name = 'Album';"));
        // A key written with its column uses REFERENCES alone, so the words FOREIGN KEY would mean
        // that the old table constraint had survived. An untouched key keeps that form, as
        // renameSaveReopen shows.
        QVERIFY2(!stored.contains(QStringLiteral("FOREIGN KEY")), qPrintable(stored));
        QVERIFY2(
            stored.contains(QStringLiteral("[ArtistId] INTEGER NOT NULL REFERENCES [Artist] ([ArtistId])")),
            qPrintable(stored));
        // Album's 347 rows are all kept. The foreign key check adds no line when nothing is
        // violated, so the count is the whole output.
        QCOMPARE(Shell(QStringLiteral("select count(*) from Album; pragma foreign_key_check;")),
                 QStringLiteral("347"));
    }

    // Keys typed one by one into the drop-down cells of the grids are the
    // values saved; Tab leaves a cell while its list is open.
    void typingIntoDropDownCells_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("grid");
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("stored");
        // A first letter is typed, then everything is selected and the full word typed over it,
        // and Tab leaves the cell. Only the type changes: the length 120 of the former
        // NVARCHAR(120) stays and gives TEXT(120).
        QTest::newRow("data type, Ctrl+A and again")
            << "Genre"
            << "Edit"
            << "cgFields" << int(TFormEditTable::fcType) << 2 << "T^TEXT\t"
            << "TEXT"
            << "pragma table_info(Genre);"
            << "0|GenreId|INTEGER|1||1\n1|Name|TEXT(120)|0||0";
        // The first letter already matches an entry of the list. The letters after it must still
        // arrive, so that the cell ends as INTEGER and not as something picked or doubled on the
        // way.
        QTest::newRow("data type whose first letter names an item")
            << "Genre"
            << "Edit"
            << "cgFields" << int(TFormEditTable::fcType) << 2 << "INTEGER\t"
            << "INTEGER"
            << "pragma table_info(Genre);"
            << "0|GenreId|INTEGER|1||1\n1|Name|INTEGER(120)|0||0";
        // The name is kept in small letters as typed. LIKE ignores the case of ASCII letters in
        // SQLite, so the query proves the place of the clause, while the comparison of the cell
        // proves the spelling.
        QTest::newRow("collation") << "Genre"
                                   << "Edit"
                                   << "cgFields" << int(TFormEditTable::fcCollate) << 2 << "nocase\t"
                                   << "nocase"
                                   << "select sql like '%[Name] NVARCHAR(120) COLLATE [nocase]%' from "
                                      "sqlite_master where name = 'Genre';"
                                   << "1";
        // Here the three letters CAS are completed to CASCADE, Enter takes the entry and Tab
        // leaves the cell. foreign_key_list prints the update action before the delete action, so
        // "NO ACTION|CASCADE" shows that column 4 of the grid is the delete action.
        QTest::newRow("foreign key action") << "Album"
                                            << "Foreign Keys"
                                            << "cgForeign" << 4 << 1 << "CAS\n\t"
                                            << "CASCADE"
                                            << "pragma foreign_key_list(Album);"
                                            << "0|0|Artist|ArtistId|ArtistId|NO ACTION|CASCADE|NONE";
    }
    void typingIntoDropDownCells() {
        QFETCH(QString, table);
        QFETCH(QString, tab);
        QFETCH(QString, grid);
        QFETCH(int, col);
        QFETCH(int, row);
        QFETCH(QString, keys);
        QFETCH(QString, cell);
        QFETCH(QString, query);
        QFETCH(QString, stored);
        auto editor = Open(table);
        editor->resize(1000, 520);
        editor->show();
        // Being exposed is not enough here: the keys go to the focused widget, so the window must
        // be active before the click and the typing.
        QVERIFY(QTest::qWaitForWindowActive(editor.get()));
        // The page has to be in front before the cell's rectangle is asked for, since the click is
        // aimed at its position on the screen.
        editor->SelectTab(tab);
        auto* cells = editor->findChild<TColumnGrid*>(grid);
        QVERIFY(cells);
        // A click on the cell, then the keys, the first of which opens the
        // cell's editor.
        const QPoint centre = cells->visualRect(cells->Model()->IndexOf(col, row)).center();
        QTest::mouseClick(cells->viewport(), Qt::LeftButton, {}, centre);
        QTRY_VERIFY(cells->hasFocus());
        // The click must have landed on the intended cell; otherwise the keys would change another
        // one and the failure would be hard to read.
        QCOMPARE(cells->Col(), col);
        QCOMPARE(cells->Row(), row);
        testsupport::TypeKeys(keys);
        // Tab puts the value into the cell and moves one column to the right. The check is
        // repeated for a while because closing the editor and its list can take some turns of the
        // event loop.
        QTRY_COMPARE(cells->Col(), col + 1);
        QCOMPARE(cells->Cells(col, row), cell);
        // A list still open here would hold the keyboard and mouse, so leaving the cell must have
        // closed it too.
        QVERIFY(!QApplication::activePopupWidget());
        QVERIFY2(editor->Save(), qPrintable(editor->LogFrame()->SQL()));
        QCOMPARE(Shell(query), stored);
    }

    void newTable() {
        QMdiArea area;
        SetApplicationMdiArea(&area);
        // An empty CREATE text asks for a new table. The window is placed in the registered MDI
        // area, which is why the area is set first and taken back at the end, before the local
        // object goes.
        QVERIFY(TFormEditTable::ShowTableEditor(QString(), fDb.get(), QString()));
        auto* editor = qobject_cast<TFormEditTable*>(area.subWindowList().value(0)->widget());
        QVERIFY(editor);
        QCOMPARE(editor->windowTitle(), QStringLiteral("New Table"));
        QVERIFY(editor->edtName()->isEnabled());
        QVERIFY(editor->IsNew());
        // In SQLite a name in brackets ends at the first "]", so this name cannot be written in
        // brackets and the save must quote it in another way.
        editor->edtName()->setText(QStringLiteral("odd ] name"));
        Type(editor->cgFields(), TFormEditTable::fcName, 1, QStringLiteral("id"));
        Type(editor->cgFields(), TFormEditTable::fcType, 1, QStringLiteral("integer"));
        Type(editor->cgFields(), TFormEditTable::fcKey, 1, QStringLiteral("1"));
        // Three rows are row 0 and two columns, which makes room for the second column in row 2.
        editor->cgFields()->SetRowCount(3);
        Type(editor->cgFields(), TFormEditTable::fcName, 2, QStringLiteral("note"));
        QVERIFY(editor->Save());
        // table_info prints position, name, type, not null, default and key place. The 1 typed
        // into the key cell makes id the key; note was given no type, so its field is empty.
        QCOMPARE(Shell(QStringLiteral("pragma table_info('odd ] name');")),
                 QStringLiteral("0|id|integer|0||1\n1|note||0||0"));
        // After the first save the same window edits an existing table: its name is locked and its
        // title names the table, with the quoting that QualifiedObjectName chooses.
        QVERIFY(!editor->IsNew());
        QVERIFY(!editor->edtName()->isEnabled());
        QCOMPARE(editor->windowTitle(), QStringLiteral("Edit Table ") +
                                            QualifiedObjectName(QStringLiteral("odd ] name"), QString()));
        editor->CloseEditor();
        SetApplicationMdiArea(nullptr);
    }

    // One column at most carries the column-level key.
    // A designer opened while another child is maximized is maximized and
    // drawn whole, also when it has a stored place of its own.
    void opensMaximizedOverAMaximizedChild() {
        QMainWindow main;
        auto* area = new QMdiArea;
        main.setCentralWidget(area);
        main.resize(1000, 700);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        SetApplicationMdiArea(area);
        // The sub-window is looked up anew on each call, because the first one is deleted when it
        // closes and a kept pointer would dangle. The result is null while no designer is open,
        // which the waits below make use of.
        auto designer = [&] {
            QMdiSubWindow* sub = nullptr;
            for (QMdiSubWindow* each : area->subWindowList())
                if (qobject_cast<TFormEditTable*>(each->widget())) sub = each;
            return sub;
        };
        // Its place is stored when it closes.
        QVERIFY(TFormEditTable::ShowTableEditor(fDb->GetSQL(QStringLiteral("Album"), QStringLiteral("table")),
                                                fDb.get(), QString()));
        QTRY_VERIFY(designer() && designer()->isVisible());
        // This size is the one the last step expects back, after the window has been closed,
        // opened again and maximized in between.
        designer()->setGeometry(30, 30, 694, 576);
        designer()->close();
        // Closing removes the sub-window through the event loop, so the test waits until the area
        // no longer lists it. Without the wait, the lookup could find the old window.
        QTRY_VERIFY(!designer());
        // Another child, maximized.
        auto* other = new QWidget;
        other->setAttribute(Qt::WA_DeleteOnClose);
        QMdiSubWindow* otherSub = area->addSubWindow(other);
        otherSub->setAttribute(Qt::WA_DeleteOnClose);
        otherSub->showMaximized();
        QTRY_VERIFY(otherSub->isMaximized());
        QVERIFY(TFormEditTable::ShowTableEditor(fDb->GetSQL(QStringLiteral("Album"), QStringLiteral("table")),
                                                fDb.get(), QString()));
        QTRY_VERIFY(designer() && designer()->isVisible());
        QMdiSubWindow* sub = designer();
        QTRY_COMPARE(area->activeSubWindow(), sub);
        QTRY_VERIFY(sub->isMaximized());
        // The state flag alone could be set while the window still has its old size, so the
        // geometry must cover the area's viewport, and the designer must fill the space inside the
        // frame.
        QTRY_COMPARE(sub->geometry(), area->viewport()->rect());
        QCOMPARE(sub->widget()->geometry(), sub->contentsRect());
        // Restored, it takes its stored place.
        sub->showNormal();
        QTRY_COMPARE(sub->size(), QSize(694, 576));
        // The children are closed while the area is still registered, and the registration is
        // cleared before the main window destroys the area.
        area->closeAllSubWindows();
        SetApplicationMdiArea(nullptr);
    }

    void keyColumnRule() {
        auto editor = Open(QStringLiteral("Genre"));
        // Genre's key is a table constraint, so it stands in the PrimaryKeys list while the key
        // cell of GenreId is empty.
        QCOMPARE(editor->Design().PrimaryKeys, QStringList{QStringLiteral("GenreId")});
        Type(editor->cgFields(), TFormEditTable::fcKey, 1, QStringLiteral("1"));
        // A key set on the column replaces the one of the table: two primary keys in one table
        // would be refused by SQLite, so the list is emptied at once.
        QCOMPARE(editor->Design().PrimaryKeys, QStringList());
        Type(editor->cgFields(), TFormEditTable::fcKey, 2, QStringLiteral("1"));
        // Setting the key on row 2 clears the cell of row 1, which keeps the mark on one column.
        // The design follows: grid rows count from 1 and Columns from 0, so row 2 is Columns[1].
        QCOMPARE(editor->cgFields()->Cells(TFormEditTable::fcKey, 1), QString());
        const TTableDesign& design = editor->Design();
        QVERIFY(!design.Columns[0].Constraint.bPrimaryKey);
        QVERIFY(design.Columns[1].Constraint.bPrimaryKey);
        QVERIFY(editor->Modified());
    }

    // The triggers of the table, its temporary ones after them; a save keeps both.
    void triggersListed() {
        fDb->SQLite3_ExecSQL(
            QStringLiteral("CREATE TRIGGER \"genre log\" AFTER INSERT ON Genre BEGIN SELECT 1; END;"
                           "CREATE TEMP TRIGGER genre_temp AFTER DELETE ON main.Genre BEGIN SELECT 2; END;"));
        // Opened after the triggers are made, since the list is filled from the database when the
        // table is loaded.
        auto editor = Open(QStringLiteral("Genre"));
        TColumnGrid* grid = editor->FrameTriggers()->cgTriggers();
        // This grid has no empty row at its end, so the list holds exactly the two names. The
        // second column is the mark for temporary triggers.
        QCOMPARE(Column(grid, 1), QStringList({QStringLiteral("genre log"), QStringLiteral("genre_temp")}));
        QCOMPARE(Column(grid, 2), QStringList({QString(), QStringLiteral("1")}));
        Type(editor->cgFields(), TFormEditTable::fcName, 2, QStringLiteral("GenreName"));
        QVERIFY2(editor->Save(), qPrintable(editor->LogFrame()->SQL()));
        // Temporary triggers belong to the connection, so they are asked for through fDb. In
        // SQLite, dropping a table drops its triggers as well, the temporary ones included, so a
        // save that builds the table anew must create both again.
        QCOMPARE(fDb->GetStrResult(QStringLiteral("SELECT group_concat(name) FROM sqlite_temp_master "
                                                  "WHERE type = 'trigger'")),
                 QStringLiteral("genre_temp"));
        QCOMPARE(Shell(QStringLiteral("select name from sqlite_master where type = 'trigger';")),
                 QStringLiteral("genre log"));
    }

    void dataPage() {
        auto editor = Open(QStringLiteral("Artist"));
        QVERIFY(editor->JvTabBar()->isTabVisible(6));
        editor->SelectTab(QStringLiteral("Data"));
        // The dataset is checked after the page has been selected, and its record count must be
        // all 275 artists.
        QVERIFY(editor->DataFrame()->Dataset());
        QCOMPARE(editor->DataFrame()->Dataset()->RecordCount(), 275);
        // A table without rowid still opens in the designer, but its data page is hidden.
        fDb->SQLite3_ExecSQL(QStringLiteral("CREATE TABLE w(a INTEGER PRIMARY KEY, b) WITHOUT ROWID"));
        auto without = Open(QStringLiteral("w"));
        QVERIFY(!without->JvTabBar()->isTabVisible(6));
    }

    void loadFailure() {
        QMdiArea area;
        SetApplicationMdiArea(&area);
        QVERIFY(
            !TFormEditTable::ShowTableEditor(QStringLiteral("CREATE TABLE broken("), fDb.get(), QString()));
        // One failure gives one message, and no empty window is left behind in the area.
        QCOMPARE(fSink->Errors.size(), 1);
        QVERIFY(fSink->Errors.first().startsWith(QStringLiteral("ERROR:can not parse")));
        QVERIFY(area.subWindowList().isEmpty());
        SetApplicationMdiArea(nullptr);
    }

    // With CORVALE_SCREENSHOTS naming a folder, the designer on Track is
    // drawn into it.
    void screenshot() {
        const QString folder = qEnvironmentVariable("CORVALE_SCREENSHOTS");
        // A variable set to an empty text counts as not set, so the test is skipped in both cases.
        if (folder.isEmpty()) QSKIP("CORVALE_SCREENSHOTS is not set");
        auto editor = Open(QStringLiteral("Track"));
        editor->resize(1000, 560);
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
        // Gives the window time to finish its layout and painting before it is grabbed.
        QTest::qWait(300);
        QVERIFY(editor->grab().save(QDir(folder).filePath(QStringLiteral("designer-track.png"))));
        editor->SelectTab(QStringLiteral("DDL"));
        QTest::qWait(300);
        QVERIFY(editor->grab().save(QDir(folder).filePath(QStringLiteral("designer-track-ddl.png"))));
    }
};

// The generated moc code is included after this line because the class with Q_OBJECT is declared
// in a .cpp file and not in a header.
QTEST_MAIN(TestFormEditTable)
#include "test_formedittable.moc"
