// The field editor offscreen on real database files, with the sqlite3 shell
// as the oracle: the pages each field type keeps, a BLOB typed in hex, a
// PNG loaded and saved byte for byte, an HTML text that is written back as
// it was loaded and never fetches anything from outside, and moving to the
// next record with an edit pending.
#include "components/bksqlite3db.h"
#include "components/sqlitedatasets.h"
#include "dba/dataedit.h"
#include "dba/hexeditor.h"
#include "lib/messages.h"

#include "support/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using testsupport::TRecordingSink;

namespace {

// Draws a 7 by 5 picture with an alpha channel and one odd pixel and encodes it as PNG in memory.
// Width and height differ, so a mix-up of the two would fail the QSize(7, 5) check after loading.
QByteArray PngBytes() {
    QImage image(7, 5, QImage::Format_ARGB32);
    image.fill(QColor(10, 200, 30, 128));
    image.setPixelColor(3, 2, Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A file that cannot be opened gives an empty array, the same as an empty file. The callers
// compare the result with bytes that are not empty, so a file that was never written still fails
// the test.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QVERIFY returns only from this helper: a failed open marks the test as failed, but the caller
// runs on. The file is closed when the function ends, so the bytes are in place before the dialog
// reads them.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Lists the object names in tab order, so a comparison with the expected list checks which pages
// are left and also their order.
QStringList PageNames(TDataEditDlg& dialog) {
    QStringList names;
    for (int i = 0; i < dialog.jpcViewField()->count(); ++i)
        names << dialog.jpcViewField()->widget(i)->objectName();
    return names;
}

} // namespace

class TestDataEdit : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> fDir;
    QString fPath;
    // Shared by all the tests and filled once in initTestCase. Each database gets a plain pointer
    // to it; it is declared before fDb and so is destroyed after it.
    TBkSqliteMapper fMapper;
    std::unique_ptr<TBkSqlite3DB> fDb;
    std::unique_ptr<TASQLite3Table> fTable;
    std::unique_ptr<TRecordingSink> fSink;

    QString Sqlite3(const QString& script) { return testsupport::RunSqlite3(fPath, script); }

    // Runs the script through the shell, which creates the file, then connects and opens the table
    // named t, so each script must create a table of that name. fTable owns the dataset and the
    // reference ends with cleanup. Call it once per test, because a second call would replace fDb
    // while the old table still points to it.
    TASQLite3Table& Open(const QString& script) {
        // QCOMPARE leaves its function with a bare return, which does not compile in a function
        // that returns a reference; the lambda gives it a void function to leave. A script that
        // prints anything, such as an error, is recorded as a failure, but Open goes on.
        [&] { QCOMPARE(Sqlite3(script), QString()); }();
        fDb = std::make_unique<TBkSqlite3DB>();
        fDb->SetMapper(&fMapper);
        fDb->SetDatabase(fPath);
        fDb->SetConnected(true);
        fTable = std::make_unique<TASQLite3Table>();
        fTable->SetConnection(fDb.get());
        fTable->SetTableName(QStringLiteral("t"));
        fTable->Open();
        return *fTable;
    }

private slots:
    // Maps the declared column types in the scripts to field types, once before the first test. A
    // column declared "graphic" is a picture field only because of this table. The type "text",
    // used by a neighbour column below, has no entry.
    void initTestCase() {
        for (auto [type, fieldType] : {std::pair{"integer", ftLargeint}, std::pair{"blob", ftBlob},
                                       std::pair{"graphic", ftGraphic}, std::pair{"memo", ftWideMemo}}) {
            TMapItem* item = fMapper.Mappings()->Add();
            item->SetDataType(QString::fromLatin1(type));
            item->SetFieldType(fieldType);
        }
    }

    void init() {
        fDir = std::make_unique<QTemporaryDir>();
        fPath = fDir->path() + QStringLiteral("/edit.db");
        fSink = std::make_unique<TRecordingSink>();
    }

    // The order matters: the table uses the connection, and the connection holds the file open
    // inside the temporary directory, which is deleted last. Qt Test also runs this after a failed
    // test, so pointers that were never set must be fine here, and reset() accepts them.
    void cleanup() {
        fTable.reset();
        fDb.reset();
        fSink.reset();
        fDir.reset();
    }

    // The field types travel as int and are cast back in the test. Blob and graphic fields keep a
    // single page and a memo keeps two, while a type with no page of its own, here the integer
    // key, keeps all four. The last two rows show that read-only does not change the choice.
    void pagesByFieldType_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("fieldType");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QStringList>("pages");
        QTest::newRow("blob") << "b" << int(ftBlob) << false << QStringList{"tsHex"};
        QTest::newRow("graphic") << "g" << int(ftGraphic) << false << QStringList{"tsImage"};
        QTest::newRow("memo") << "m" << int(ftWideMemo) << false << QStringList{"tsText", "tsHtml"};
        QTest::newRow("other") << "id" << int(ftLargeint) << false
                               << QStringList{"tsText", "tsHex", "tsImage", "tsHtml"};
        QTest::newRow("blob-read-only") << "b" << int(ftBlob) << true << QStringList{"tsHex"};
        QTest::newRow("memo-read-only") << "m" << int(ftWideMemo) << true << QStringList{"tsText", "tsHtml"};
    }

    void pagesByFieldType() {
        QFETCH(QString, field);
        QFETCH(int, fieldType);
        QFETCH(bool, readOnly);
        QFETCH(QStringList, pages);
        // One record serves every row of the table: b holds one byte, g is NULL and m holds a
        // text, so the graphic case also covers opening on a NULL value.
        TASQLite3Table& table = Open("create table t(id integer primary key, b blob, g graphic, m memo);"
                                     "insert into t values(1, x'01', null, 'text');");
        TDataEditDlg dialog;
        dialog.Init(&table, field, TFieldType(fieldType), readOnly);
        dialog.show();
        QCOMPARE(PageNames(dialog), pages);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Field: ") + field);
        // The test itself never makes the table read-only, so this shows that Init hands its flag
        // on to the dataset. Load changes the value and is hidden then, while Save only reads it
        // and stays enabled either way.
        QCOMPARE(table.ReadOnly(), readOnly);
        QCOMPARE(dialog.Action("actLoad")->isVisible(), !readOnly);
        QCOMPARE(dialog.HexEditor()->ReadOnly(), readOnly);
        QCOMPARE(dialog.Memo()->isReadOnly(), readOnly);
        QVERIFY(dialog.Action("actSave")->isEnabled());
        // A read-only view ignores typing.
        if (readOnly && fieldType == ftBlob) {
            // In an editable view these two digits would insert a byte FF. Here the data stays 01,
            // and the dataset must not have been put into edit state either.
            QTest::keyClicks(dialog.HexEditor(), QStringLiteral("ff"));
            QCOMPARE(dialog.HexEditor()->Data(), QByteArray("\x01"));
            QCOMPARE(table.State(), dsBrowse);
        }
    }

    // Follows one value through the hex editor: 0102 becomes ab0102 by typing at the start,
    // ab0102ff by typing at the end, ab0102 by undo, ab0102ff again by redo, and ab7102ff by
    // overwriting one digit.
    void blobTypedInHexReadsBackWithHex() {
        TASQLite3Table& table = Open("create table t(id integer primary key, b blob, s text);"
                                     "insert into t values(1, x'0102', 'keep');");
        TDataEditDlg dialog;
        dialog.Init(&table, QStringLiteral("b"), ftBlob, false);
        dialog.show();
        THexEditor* hex = dialog.HexEditor();
        QCOMPARE(hex->Data(), QByteArray("\x01\x02"));
        QCOMPARE(table.State(), dsBrowse);
        // Insert mode: "ab" inserts a byte before 01.
        QTest::keyClicks(hex, QStringLiteral("a"));
        QCOMPARE(table.State(), dsEdit); // the first change already edits
        QTest::keyClicks(hex, QStringLiteral("b"));
        QTest::keyClick(hex, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(hex, QStringLiteral("FF"));
        QCOMPARE(hex->Data().toHex(), QByteArray("ab0102ff"));
        // One undo step takes back the whole last byte.
        hex->Undo();
        QCOMPARE(hex->Data().toHex(), QByteArray("ab0102"));
        hex->Redo();
        // Overwrite mode replaces the digit under the caret.
        hex->SetInsertMode(false);
        // The caret position counts bytes, not digits: at position 1 the typed 7 replaces the
        // first digit of the second byte, so 01 becomes 71 and the length stays four.
        hex->SetCaretPos(1);
        QTest::keyClicks(hex, QStringLiteral("7"));
        QCOMPARE(hex->Data().toHex(), QByteArray("ab7102ff"));
        hex->SetInsertMode(true);
        dialog.Action("actPost")->trigger();
        QVERIFY2(fSink->Said.isEmpty(), qPrintable(fSink->Said.join(u'\n')));
        QCOMPARE(table.State(), dsBrowse);
        // typeof shows that the value is still a BLOB and was not stored as a text of hex digits,
        // and s shows that the post left the other column alone.
        QCOMPARE(Sqlite3("select typeof(b), hex(b), s from t;"), QStringLiteral("blob|AB7102FF|keep"));

        // Deleting every byte stores an empty BLOB, not NULL.
        hex->SelectAll();
        QTest::keyClick(hex, Qt::Key_Delete);
        QVERIFY(hex->Data().isEmpty());
        dialog.Action("actPost")->trigger();
        // A NULL would read "null|NULL" here, so typeof and quote together tell the two apart.
        QCOMPARE(Sqlite3("select typeof(b), quote(b) from t;"), QStringLiteral("blob|X''"));
    }

    void hexClipboardAndCancel() {
        TASQLite3Table& table = Open("create table t(id integer primary key, b blob);"
                                     "insert into t values(1, x'00112233');");
        TDataEditDlg dialog;
        dialog.Init(&table, QStringLiteral("b"), ftBlob, false);
        dialog.show();
        THexEditor* hex = dialog.HexEditor();
        // The end of the selection is exclusive: 1 to 3 takes the bytes at 1 and 2, which are 11
        // and 22.
        hex->Select(1, 3);
        dialog.UpdateActions();
        QVERIFY(dialog.Action("actHexCopy")->isEnabled());
        dialog.Action("actHexCopy")->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("11 22"));
        // Position 4 lies behind the last of the four bytes, so the paste appends 11 22 and the
        // value grows to six bytes.
        hex->SetCaretPos(4);
        dialog.Action("actHexPaste")->trigger();
        QCOMPARE(hex->Data().toHex(), QByteArray("001122331122"));
        dialog.Action("actHexCut")->trigger(); // nothing selected: nothing cut
        QCOMPARE(hex->Data().size(), 6);
        QCOMPARE(table.State(), dsEdit);
        // Cancel has to do two things: end the edit in the dataset and load the stored four bytes
        // into the editor again. Without the second, the view would go on showing six bytes that
        // were never written.
        dialog.Action("actCancel")->trigger();
        QCOMPARE(table.State(), dsBrowse);
        QCOMPARE(hex->Data().toHex(), QByteArray("00112233"));
        QCOMPARE(Sqlite3("select hex(b) from t;"), QStringLiteral("00112233"));
    }

    void pngLoadedAndSavedIsByteIdentical() {
        TASQLite3Table& table = Open("create table t(id integer primary key, g graphic);"
                                     "insert into t values(1, null);");
        const QByteArray png = PngBytes();
        const QString in = fDir->path() + QStringLiteral("/in.png");
        WriteAll(in, png);
        TDataEditDlg dialog;
        dialog.Init(&table, QStringLiteral("g"), ftGraphic, false);
        dialog.show();
        QVERIFY(dialog.imgDb()->pixmap().isNull());
        QVERIFY(dialog.LoadFromFile(in));
        QCOMPARE(table.State(), dsEdit);
        QCOMPARE(dialog.imgDb()->pixmap().size(), QSize(7, 5));
        dialog.Action("actPost")->trigger();
        // The column must hold the bytes of the file itself. A picture decoded and encoded again
        // could look the same and still differ here.
        QCOMPARE(Sqlite3("select typeof(g), hex(g) from t;"),
                 QStringLiteral("blob|") + QString::fromLatin1(png.toHex().toUpper()));
        const QString out = fDir->path() + QStringLiteral("/out.bmp"); // the picture keeps its own format
        QVERIFY(dialog.SaveToFile(out));
        QCOMPARE(ReadAll(out), png);

        // A file that is no picture is refused; the picture stays.
        const QString text = fDir->path() + QStringLiteral("/not.png");
        WriteAll(text, "not a picture");
        // The name ends in .png, so the refusal must come from the content. It returns false,
        // reports one error, keeps the old bytes and starts no edit. As the sink is new for each
        // test, the count of one also shows that the steps before reported no error.
        QVERIFY(!dialog.LoadFromFile(text));
        QCOMPARE(fSink->Errors.size(), 1);
        QVERIFY(fSink->Errors.first().startsWith(QStringLiteral("ERROR:")));
        QCOMPARE(dialog.ImageBytes(), png);
        QCOMPARE(table.State(), dsBrowse);
    }

    // Keys typed into the memo change what they change and nothing else: CR
    // LF, a lone CR, a no-break space, U+2028 and U+2029 stay as stored; a
    // value typed over and restored is not written (a BLOB, NULL stay).
    void theMemoWritesBackExactlyTheTextShown() {
        // a CR LF b CR c NBSP d U+2028 e LF f U+2029 g U+FFFC TAB U+0001 CR LF
        const QByteArray stored = QByteArray::fromHex("610d0a620d63c2a064e280a8650a66e280a967efbfbc09010d0a");
        // Qt's toPlainText() turns a no-break space into a space and U+2028 and U+2029 into line
        // feeds, so a memo stored from that text alone would lose them. Row 2 holds the letter A
        // as a BLOB and row 3 a NULL, for the loop below.
        TASQLite3Table& table =
            Open(QStringLiteral("create table t(id integer primary key, m memo);"
                                "insert into t values(1, cast(x'%1' as text)), (2, x'41'), (3, null);")
                     .arg(QString::fromLatin1(stored.toHex())));
        TDataEditDlg dialog;
        dialog.Init(&table, QStringLiteral("m"), ftWideMemo, false);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QPlainTextEdit* memo = dialog.Memo();
        QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(memo, QStringLiteral("Z"));
        QCOMPARE(table.State(), dsEdit);
        dialog.Action("actPost")->trigger();
        QVERIFY2(fSink->Said.isEmpty(), qPrintable(fSink->Said.join(u'\n')));
        QCOMPARE(Sqlite3("select typeof(m), hex(m) from t where id = 1;"),
                 QStringLiteral("text|") + QString::fromLatin1((stored + "Z").toHex().toUpper()));

        // A line typed in the middle: the line ends around it stay.
        QTest::keyClick(memo, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(memo, Qt::Key_End);
        QTest::keyClick(memo, Qt::Key_Return);
        QTest::keyClicks(memo, QStringLiteral("new"));
        dialog.Action("actPost")->trigger();
        // The expected value is the first line, the new one, and the old text from its fourth byte
        // on: mid(3) skips the letter a and its CR LF. The typed line break is therefore stored as
        // CR LF, like the one beside it.
        QCOMPARE(Sqlite3("select hex(m) from t where id = 1;"),
                 QString::fromLatin1(("a\r\nnew\r\n" + stored.mid(3) + "Z").toHex().toUpper()));

        for (int id : {2, 3}) {
            const QString query = QStringLiteral("select typeof(m), quote(m) from t where id = %1;").arg(id);
            const QString before = Sqlite3(query);
            dialog.Action("actNext")->trigger();
            // RecNo counts from 0, so the record with id 2 is number 1.
            QCOMPARE(table.RecNo(), id - 1);
            QTest::keyClicks(memo, QStringLiteral("Z"));
            // The text is now what it was when the record was loaded, so the post must write
            // nothing. A write would turn the BLOB X'41' into the text 'A', and the NULL into an
            // empty text.
            QTest::keyClick(memo, Qt::Key_Backspace);
            dialog.Action("actPost")->trigger();
            QVERIFY2(fSink->Said.isEmpty(), qPrintable(fSink->Said.join(u'\n')));
            QCOMPARE(table.State(), dsBrowse);
            QCOMPARE(Sqlite3(query), before);
        }

        // A text file loaded and saved back is the same file, and is stored so.
        const QByteArray bytes = "line 1\r\nline 2\rline\xC2\xA0"
                                 "3\xE2\x80\xA8"
                                 "end\r\n\r\n";
        // The literal above is split because a hex escape takes every hex digit that follows it:
        // the 3 after A0 and the e after A8 would otherwise be read as part of the escape.
        const QString file = fDir->path() + QStringLiteral("/memo.txt");
        const QString copy = fDir->path() + QStringLiteral("/copy.txt");
        WriteAll(file, bytes);
        QVERIFY(dialog.LoadFromFile(file));
        QVERIFY(dialog.SaveToFile(copy));
        QCOMPARE(ReadAll(copy), bytes);
        dialog.Action("actPost")->trigger();
        QCOMPARE(Sqlite3("select typeof(m), hex(m) from t where id = 3;"),
                 QStringLiteral("text|") + QString::fromLatin1(bytes.toHex().toUpper()));
    }

    void htmlWritesBackOnlyWhatItLoaded() {
        const QString picture = fDir->path() + QStringLiteral("/local.png");
        WriteAll(picture, PngBytes());
        TASQLite3Table& table = Open("create table t(id integer primary key, m memo);"
                                     "insert into t values(1, '<p>old</p>'), (2, 'second');");
        TDataEditDlg dialog;
        dialog.Init(&table, QStringLiteral("m"), ftWideMemo, false);
        dialog.show();
        QCOMPARE(dialog.Memo()->toPlainText(), QStringLiteral("<p>old</p>"));
        dialog.jpcViewField()->setCurrentWidget(dialog.tsHtml());
        QCOMPARE(dialog.BkDbBrowser()->LoadedText(), QStringLiteral("<p>old</p>"));
        QCOMPARE(table.State(), dsBrowse);

        // Nothing from outside the document: no file, no network; data: URIs only.
        QTextBrowser* browser = dialog.BkDbBrowser();
        const QString dataUri =
            QStringLiteral("data:image/png;base64,") + QString::fromLatin1(PngBytes().toBase64());
        // The picture does exist at this path, so an invalid result means that the browser refused
        // it and not that the file was missing. The data URI further down carries a picture of the
        // same kind and must load.
        QVERIFY(!browser->loadResource(QTextDocument::ImageResource, QUrl::fromLocalFile(picture)).isValid());
        QVERIFY(
            !browser
                 ->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("http://127.0.0.1/x.png")))
                 .isValid());
        QVERIFY(browser->loadResource(QTextDocument::ImageResource, QUrl(dataUri)).isValid());

        const QString html =
            QStringLiteral("<html><body><b>new</b> <img src=\"%1\"></body></html>\n").arg(dataUri);
        const QString file = fDir->path() + QStringLiteral("/page.html");
        WriteAll(file, html.toUtf8());
        // The HTML page is the current one, so the file goes through it, and loading alone already
        // starts the edit. There is no actPost in this test; the move to the next record has to
        // write the value.
        QVERIFY(dialog.LoadFromFile(file));
        QCOMPARE(table.State(), dsEdit);
        // Moving on posts the pending edit, as the dataset does.
        dialog.Action("actNext")->trigger();
        QVERIFY2(fSink->Said.isEmpty(), qPrintable(fSink->Said.join(u'\n')));
        QCOMPARE(table.RecNo(), 1);
        // The shell helper's output is compared without a final line end throughout, so the
        // newline at the end of the page is trimmed from the expected text as well and is not
        // checked here.
        QCOMPARE(Sqlite3("select m from t where id = 1;"), html.trimmed());
        QCOMPARE(dialog.Memo()->toPlainText(), QStringLiteral("second"));
    }
};

QTEST_MAIN(TestDataEdit)
#include "test_dataedit.moc"
