// The CSV import wizard, offscreen, against the sqlite3 shell's
// ".import --csv --skip 1" of the same file into an identical table: the rows
// and their storage classes, for UTF-8, UTF-16 LE/BE and CP936 copies; a
// header linked whole; a file without header; a refused row that leaves the
// table as it was and names its line; Cancel with and without keeping the
// rows; bad files refused on Next. With CORVALE_SCREENSHOTS set to a folder
// every page is saved there as PNG.
#include "components/ansitext.h"
#include "components/bksqlite3db.h"
#include "components/sqlitedatasets.h"
#include "dba/importform.h"
#include "diagram/framedesigner.h"
#include "ui/fileframe.h"

#include "screenshot.h"
#include "support/testsupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using testsupport::TRecordingSink;

namespace {

// Writes UTF-16 one code unit at a time and adds no byte order mark, so callers that want one
// prepend it. 中 (U+4E2D) becomes 2D 4E for UTF-16LE and 4E 2D for UTF-16BE; any other name except
// UTF-8 also gets the big-endian order.
QByteArray Encode(const QString& text, const char* charset) {
    if (QByteArray(charset) == "UTF-8") return text.toUtf8();
    QByteArray out;
    for (QChar c : text) {
        const char16_t unit = c.unicode();
        if (QByteArray(charset) == "UTF-16LE")
            out += char(unit & 0xFF), out += char(unit >> 8);
        else
            out += char(unit >> 8), out += char(unit & 0xFF);
    }
    return out;
}

// Quotes, CR LF, a line break inside a field, empty fields, numbers the
// affinity converts and some it cannot, and CJK text.
const char* const kSample = "i,r,t,b\r\n"
                            "1,1.5,plain,x\r\n"
                            "\"2\",\"2e3\",\"say \"\"hi\"\"\",\"a,b\"\r\n"
                            ",,,\r\n"
                            "007,3,\"two\r\nlines\",\r\n"
                            "abc,1.0x,中文テキスト,한국어\r\n"
                            "9223372036854775807,-0.0,\"\",\" \"\r\n";

} // namespace

// Each test makes its tables through the sqlite3 shell, opens the same file through fDb, drives
// the wizard, then reads the result back through the shell. The shell works on the path and not
// through fDb, so it judges what reached the database file.
class TestImportForm : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> fDir;
    QString fPath;
    // Left null by init; each test connects it after the shell has created the schema.
    std::unique_ptr<TBkSqlite3DB> fDb;
    std::unique_ptr<TRecordingSink> fSink;

    QString Shell(const QString& script) { return testsupport::RunSqlite3(fPath, script); }

    // Returns an empty path when the file can't be opened. The QFile closes as it leaves scope, so
    // the bytes are on disk before the caller uses the path. A name used twice is overwritten.
    QString WriteFile(const QString& name, const QByteArray& bytes) {
        const QString path = fDir->filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return QString();
        file.write(bytes);
        return path;
    }

    // The form holds a plain pointer to the table from SetTarget. Members are destroyed in reverse
    // order, so the form goes before the table; keep this order.
    struct TRun {
        std::unique_ptr<TASQLite3Table> table;
        std::unique_ptr<TFormImport> form;
    };

    // A wizard on the table with the file and the settings given, shown.
    TRun Wizard(const QString& tableName, const QString& file, const QString& encoding = "UTF8",
                bool header = true, bool perRecord = false) {
        TRun run;
        run.table = std::make_unique<TASQLite3Table>();
        run.table->SetConnection(fDb.get());
        run.table->SetTableName(tableName);
        run.table->Open();
        run.form = std::make_unique<TFormImport>();
        run.form->SetTarget(QString(), tableName, run.table.get());
        run.form->show();
        // The file comes before the encoding because naming a file can change the encoding box by
        // itself; set afterwards, the encoding passed in is the one that stands.
        run.form->jfeFile()->SetFileName(file);
        run.form->cbbEncoding()->setCurrentText(encoding);
        run.form->jcbHeader()->setChecked(header);
        // Checked means each row is committed on its own; unchecked, the whole file is one
        // transaction.
        run.form->chkTransaction()->setChecked(perRecord);
        return run;
    }

    // Next on the settings and the mapping pages, then waits for the import.
    static bool RunImport(TFormImport& form) {
        form.UpdateNow();
        if (!form.button(QWizard::NextButton)->isEnabled()) return false;
        form.next();
        // next() returns nothing, so the page the wizard stands on is the only sign that the
        // settings were refused.
        if (form.currentId() != form.PageMapping()) return false;
        form.UpdateNow();
        form.next();
        // qWaitFor runs the event loop while it polls, so timers and queued calls are served
        // during the wait.
        return QTest::qWaitFor([&] { return form.Page(form.PageProgress())->WorkDone(); }, 60000);
    }

    // Quote mode keeps NULL, '' and numbers apart, and typeof adds the storage class, so a value
    // that only looks right still differs. Ordering by rowid gives the order of insertion, which
    // makes the text comparable between tables.
    QString Rows(const QString& table) {
        return Shell(
            QStringLiteral(".mode quote\nSELECT typeof(i), i, typeof(r), r, typeof(t), t, typeof(b), b "
                           "FROM %1 ORDER BY rowid;")
                .arg(table));
    }

private slots:
    void init() {
        fDir = std::make_unique<QTemporaryDir>();
        fPath = fDir->filePath("import.db");
        fSink = std::make_unique<TRecordingSink>();
    }
    // The connection is closed before the temporary folder is deleted, since an open database file
    // can keep the folder from being removed on some systems. Wizards local to a test are already
    // gone by now, so no table outlives fDb.
    void cleanup() {
        fDb.reset();
        fSink.reset();
        fDir.reset();
    }

    void rowsAndStorageClassesAsTheShellImportsThem() {
        const QString sample = QString::fromUtf8(kSample);
        QString script;
        // Five identical tables: one for the shell's own import as the reference, and one for each
        // encoding.
        for (const char* table : {"shell", "utf8", "le", "be", "ansi"})
            script += QStringLiteral("CREATE TABLE %1(i INTEGER, r REAL, t TEXT, b BLOB);").arg(table);
        const QString utf8 = WriteFile("sample.csv", sample.toUtf8());
        // A dot command must start its own line, hence the line break in front of it.
        script += QStringLiteral("\n.import --csv --skip 1 '%1' shell\n").arg(utf8);
        QCOMPARE(Shell(script), QString());
        fDb = std::make_unique<TBkSqlite3DB>();
        fDb->SetDatabase(fPath);
        fDb->SetConnected(true);
        const QString expected = Rows("shell");
        // These two checks guard the reference itself: if the shell had altered the line break or
        // the CJK text, comparing against it would prove little.
        QVERIFY(expected.contains(QStringLiteral("'two\r\nlines'")));
        QVERIFY(expected.contains(QString::fromUtf8("'中文テキスト'")));

        const int oldCodePage = AnsiCodePage();
        // Both ToAnsi and the wizard's ANSI case depend on this code page, so it is set before
        // either and put back at the end.
        SetAnsiCodePage(936);
        // ICU writes the GBK copy; Korean has no place in it.
        QString chinese = sample;
        // The same two replacements are made in the expected rows of the ANSI case, so the shell's
        // result still serves as its reference.
        chinese.replace(QString::fromUtf8("テキスト"), QString::fromUtf8("文本"))
            .replace(QString::fromUtf8("한국어"), "k");
        const QByteArray gbk = ToAnsi(chinese);
        // The little-endian copy starts with a byte order mark and the big-endian one has none, so
        // the imports cover both forms.
        struct {
            const char* table;
            QByteArray bytes;
            const char* encoding;
            QString expected;
        } cases[] = {
            {"utf8", sample.toUtf8(), "UTF8", expected},
            {"le", "\xFF\xFE" + Encode(sample, "UTF-16LE"), "UTF16", expected},
            {"be", Encode(sample, "UTF-16BE"), "UTF16BE", expected},
            {"ansi", gbk, "ANSI",
             QString(expected)
                 .replace(QString::fromUtf8("テキスト"), QString::fromUtf8("文本"))
                 .replace(QString::fromUtf8("한국어"), "k")},
        };
        for (auto& c : cases) {
            const QString file = WriteFile(QStringLiteral("%1.csv").arg(c.table), c.bytes);
            TRun run = Wizard(c.table, file, c.encoding);
            QVERIFY2(RunImport(*run.form), c.table);
            QCOMPARE(fSink->Errors, QStringList());
            QCOMPARE(Rows(c.table), c.expected);
            // Records are counted, not lines: the sample has seven lines below the header, but the
            // quoted line break joins two of them, and the row of empty fields counts as one.
            QCOMPARE(run.form->lblCurr()->text(), QStringLiteral("6/6"));
            QVERIFY(run.form->button(QWizard::FinishButton)->isEnabled());
            QVERIFY(!run.form->button(QWizard::CancelButton)->isEnabled());
            // The grid's dataset shows the new rows.
            QCOMPARE(run.table->RecordCount(), 6);
        }
        SetAnsiCodePage(oldCodePage);
    }

    void headerLinkedWholeIgnoringCase() {
        QCOMPARE(
            Shell("CREATE TABLE t(id INTEGER PRIMARY KEY, Name TEXT, other TEXT DEFAULT 'dflt', extra);"),
            QString());
        fDb = std::make_unique<TBkSqlite3DB>();
        fDb->SetDatabase(fPath);
        fDb->SetConnected(true);
        const QString file = WriteFile("h.csv", "NAME;ID;unknown\n\"x;y\";5;z\n");
        TRun run = Wizard("t", file);
        run.form->cbbSeparator()->setCurrentText(";");
        Shot(run.form.get(), "import-1-settings");
        run.form->UpdateNow();
        run.form->next();
        QCOMPARE(run.form->currentId(), run.form->PageMapping());
        TFrameDesigner* frame = run.form->FrameMapping();
        // NAME is first in the file and second in the table, ID the other way round, so 0 pairs
        // with 1 and 1 with 0. The third columns, unknown and other, share no name and give -1.
        QCOMPARE(frame->FindMappingIndex(0), 1);
        QCOMPARE(frame->FindMappingIndex(1), 0);
        QCOMPARE(frame->FindMappingIndex(2), -1);
        // The source is named after the file without its folder.
        QCOMPARE(frame->SourceTable()->TableName, QStringLiteral("h.csv"));
        run.form->UpdateNow();
        QVERIFY(run.form->button(QWizard::NextButton)->isEnabled());
        Shot(run.form.get(), "import-2-mapping");
        run.form->next();
        QVERIFY(QTest::qWaitFor([&] { return run.form->Page(run.form->PageProgress())->WorkDone(); }, 20000));
        Shot(run.form.get(), "import-3-import");
        QCOMPARE(fSink->Errors, QStringList());
        // Columns without a link must be left out of the insert: other then takes its default,
        // where an explicit NULL would have replaced it. quote() makes the NULL in extra visible.
        QCOMPARE(Shell("SELECT id, Name, other, quote(extra) FROM t;"), QStringLiteral("5|x;y|dflt|NULL"));
    }

    void noHeaderAgainstAFloatColumn() {
        QCOMPARE(Shell("CREATE TABLE t(n INTEGER, x REAL, s TEXT);"), QString());
        fDb = std::make_unique<TBkSqlite3DB>();
        fDb->SetDatabase(fPath);
        fDb->SetConnected(true);
        // With the header box off, the first line is data and the columns pair by position. The 3
        // must arrive as real 3.0 in x, while 1e2 stays text in s.
        const QString file = WriteFile("n.csv", "1,2.5,a\n2,3,1e2\n");
        TRun run = Wizard("t", file, "UTF8", false);
        QVERIFY(RunImport(*run.form));
        QCOMPARE(fSink->Errors, QStringList());
        QCOMPARE(Shell("SELECT typeof(n), n, typeof(x), x, typeof(s), s FROM t;"),
                 QStringLiteral("integer|1|real|2.5|text|a\ninteger|2|real|3.0|text|1e2"));
    }

    void aRefusedRowNamesItsLineAndLeavesTheTable() {
        QCOMPARE(Shell("CREATE TABLE t(id INTEGER UNIQUE, v TEXT); INSERT INTO t VALUES (-1, 'old');"),
                 QString());
        fDb = std::make_unique<TBkSqlite3DB>();
        fDb->SetDatabase(fPath);
        fDb->SetConnected(true);
        QByteArray csv = "id,v\n";
        for (int line = 2; line <= 6000; ++line)
            csv += QByteArray::number(line == 5000 ? 10 : line) + ",v\n";
        const QString file = WriteFile("u.csv", csv);
        {
            TRun run = Wizard("t", file);
            QVERIFY(RunImport(*run.form));
            QCOMPARE(fSink->Errors, QStringList{"line 5000: UNIQUE constraint failed: t.id"});
            QCOMPARE(Shell("SELECT count(*), group_concat(v) FROM t;"), QStringLiteral("1|old"));
            QCOMPARE(run.form->ImportedRows(), 0);
            QVERIFY(run.form->button(QWizard::FinishButton)->isEnabled());
        }
        fSink->Clear();
        // Each row on its own (a commit each, so a shorter file): the rows
        // before the refused one stay.
        QByteArray shortCsv = "id,v\n";
        for (int line = 2; line <= 60; ++line)
            shortCsv += QByteArray::number(line == 50 ? 10 : line) + ",v\n";
        TRun run = Wizard("t", WriteFile("s.csv", shortCsv), "UTF8", true, true);
        QVERIFY(RunImport(*run.form));
        QCOMPARE(fSink->Errors, QStringList{"line 50: UNIQUE constraint failed: t.id"});
        QCOMPARE(Shell("SELECT count(*), max(id) FROM t;"), QStringLiteral("49|49"));
        QCOMPARE(run.form->ImportedRows(), 48);
    }

    // Rows the engine refuses as a whole transaction: a deferred key checked
    // only at the commit, and a conflict clause that rolls back by itself.
    // The error is shown, nothing stays, and the connection is left outside
    // any transaction.
    void aTransactionTheEngineRefusesLeavesTheTable() {
        QCOMPARE(
            Shell("CREATE TABLE p(id INTEGER PRIMARY KEY); INSERT INTO p VALUES (1);"
                  "CREATE TABLE c(id INTEGER, pid INTEGER REFERENCES p(id) DEFERRABLE INITIALLY DEFERRED);"
                  "CREATE TABLE r(id INTEGER UNIQUE ON CONFLICT ROLLBACK);"),
            QString());
        fDb = std::make_unique<TBkSqlite3DB>();
        fDb->SetDatabase(fPath);
        fDb->SetConnected(true);
        // SQLite keeps this setting per connection, so it has to be made on fDb, which does the
        // import; setting it in the shell would have no effect here.
        fDb->SQLite3_ExecSQL(QStringLiteral("PRAGMA foreign_keys = ON"));
        struct {
            const char* table;
            QByteArray csv;
            QString error;
        } cases[] = {
            {"c", "id,pid\n1,1\n2,5\n3,1\n", "FOREIGN KEY constraint failed"},
            {"r", "id\n1\n2\n1\n3\n", "line 4: UNIQUE constraint failed: r.id"},
        };
        for (auto& c : cases) {
            fSink->Clear();
            TRun run = Wizard(c.table, WriteFile(QStringLiteral("%1.csv").arg(c.table), c.csv));
            QVERIFY2(RunImport(*run.form), c.table);
            QCOMPARE(fSink->Errors, QStringList{c.error});
            // Autocommit is 1 only outside a transaction; InTransaction must agree with it.
            QCOMPARE(fDb->AutoCommit(), 1);
            QVERIFY(!fDb->InTransaction());
            QCOMPARE(run.form->ImportedRows(), 0);
            QCOMPARE(run.table->RecordCount(), 0);
            QCOMPARE(Shell(QStringLiteral("SELECT count(*) FROM %1;").arg(c.table)), QStringLiteral("0"));
            QVERIFY(run.form->button(QWizard::FinishButton)->isEnabled());
        }
    }

    void cancelKeepsTheRowsOnlyWhenAsked() {
        QCOMPARE(Shell("CREATE TABLE t(a INTEGER, b TEXT);"), QString());
        fDb = std::make_unique<TBkSqlite3DB>();
        fDb->SetDatabase(fPath);
        fDb->SetConnected(true);
        QByteArray csv = "a,b\n";
        // Enough rows that the import is still running when the cancel arrives.
        for (int i = 0; i < 300000; ++i)
            csv += QByteArray::number(i) + ",row\n";
        const QString file = WriteFile("c.csv", csv);
        for (bool keep : {true, false}) {
            fSink->Clear();
            // The answer given to the question whether to keep the rows, one for each round.
            fSink->Answers = {keep};
            QCOMPARE(Shell("DELETE FROM t;"), QString());
            TRun run = Wizard("t", file);
            // The steps of RunImport are written out here because the cancel has to be queued
            // between the last next() and the wait.
            run.form->UpdateNow();
            run.form->next();
            run.form->UpdateNow();
            run.form->next();
            // Pressed while the rows go in.
            QTimer::singleShot(0, run.form.get(), [&] { run.form->reject(); });
            QVERIFY(
                QTest::qWaitFor([&] { return run.form->Page(run.form->PageProgress())->WorkDone(); }, 60000));
            QCOMPARE(fSink->Warnings.size(), 1);
            QVERIFY(fSink->Warnings[0].startsWith("Keep the "));
            // The question must default to No, so that an unthinking Enter does not keep half a
            // file.
            QCOMPARE(fSink->Defaults, std::vector<TDefaultAnswer>{daNo});
            const int count = Shell("SELECT count(*) FROM t;").toInt();
            if (keep) {
                // Both bounds are strict: a count of 0 or 300000 would mean the cancel did not
                // land in the middle of the import.
                QVERIFY(count > 0 && count < 300000);
                QCOMPARE(count, run.form->ImportedRows());
            } else {
                QCOMPARE(count, 0);
            }
            // Cancelling a running import stops the work but leaves the wizard open, to be closed
            // with Finish.
            QVERIFY(run.form->isVisible());
            QVERIFY(run.form->button(QWizard::FinishButton)->isEnabled());
        }
    }

    void badFilesAreRefusedOnNext() {
        QCOMPARE(Shell("CREATE TABLE t(a, b);"), QString());
        fDb = std::make_unique<TBkSqlite3DB>();
        fDb->SetDatabase(fPath);
        fDb->SetConnected(true);
        struct {
            const char* name;
            QByteArray bytes;
            const char* encoding;
            QString error;
        } cases[] = {
            {"ragged", "a,b\n1,2\n3\n", "UTF8",
             "EXCEPTION:line 3: the record has 1 fields where the header has 2"},
            {"quote", "a,b\n1,\"2\n3,4\n", "UTF8", "EXCEPTION:line 2: a quoted field is never closed"},
            {"bytes", "a,b\n1,\xFF\n", "UTF8", "EXCEPTION:line 2: the bytes are not valid UTF-8 text"},
            {"odd", QByteArray("a\0,\0b\0\n\0x", 9), "UTF16",
             "EXCEPTION:line 2: the UTF-16 text ends with an odd byte"},
        };
        for (auto& c : cases) {
            fSink->Clear();
            TRun run = Wizard("t", WriteFile(QStringLiteral("%1.csv").arg(c.name), c.bytes), c.encoding);
            run.form->UpdateNow();
            run.form->next();
            // Still on the settings page: the file is checked before the mapping is offered.
            QCOMPARE(run.form->currentId(), run.form->PageOption());
            QCOMPARE(fSink->Errors, QStringList{c.error});
        }
        // A missing file offers no Next.
        TRun run = Wizard("t", fDir->filePath("missing.csv"));
        run.form->UpdateNow();
        QVERIFY(!run.form->button(QWizard::NextButton)->isEnabled());
        // The table is not emptied between the cases, so this one count covers them all.
        QCOMPARE(Shell("SELECT count(*) FROM t;"), QStringLiteral("0"));
    }

    // The encoding box shows what the file's bytes say as soon as the file is
    // typed in, and the import reads it so; a choice made in the box stays.
    void theEncodingBoxStartsAtTheEncodingOfTheFile() {
        QCOMPARE(Shell("CREATE TABLE t(a TEXT, b TEXT);"), QString());
        fDb = std::make_unique<TBkSqlite3DB>();
        fDb->SetDatabase(fPath);
        fDb->SetConnected(true);
        const int oldCodePage = AnsiCodePage();
        // In this code page é is the single byte E9, which the cp1252 cases below rely on.
        SetAnsiCodePage(1252);
        const QString text = QString::fromUtf8("a,b\ncafé,中\n");
        // Past the first MiB that is read at once: a long ASCII field first.
        const QByteArray longField = "a,b\n" + QByteArray((1 << 20) - 5, 'x') + ",y\n";
        // The same count leaves one byte of the first MiB free: the C3 of é fills it and the A9
        // falls in the next. A split character must not be taken for invalid UTF-8.
        QByteArray cut = "a,b\n" + QByteArray((1 << 20) - 5, 'x'); // "é" across the first MiB's end
        cut += QString::fromUtf8("é,y\ncafé,中\n").toUtf8();
        const QString rows = QString::fromUtf8("café|中");
        const QString longRows = QString(QByteArray((1 << 20) - 5, 'x')) + "|y\n";
        // Plain ASCII bytes fit either reading and leave the box at ANSI. A byte order mark must
        // not end up in the imported text or in the name of the first column.
        struct {
            const char* name;
            QByteArray bytes;
            const char* shown;
            QString rows;
        } cases[] = {
            {"utf8", text.toUtf8(), "UTF8", rows},
            {"utf8-bom", "\xEF\xBB\xBF" + text.toUtf8(), "UTF8", rows},
            {"utf16le-bom", "\xFF\xFE" + Encode(text, "UTF-16LE"), "UTF16", rows},
            {"utf16be-bom", "\xFE\xFF" + Encode(text, "UTF-16BE"), "UTF16BE", rows},
            {"cp1252", "a,b\ncaf\xE9,x\n", "ANSI", QString::fromUtf8("café|x")},
            {"ascii", "a,b\ncafe,x\n", "ANSI", "cafe|x"},
            {"utf8-after-a-mib", longField + QString::fromUtf8("café,中\n").toUtf8(), "UTF8",
             longRows + rows},
            {"cp1252-after-a-mib", longField + "caf\xE9,x\n", "ANSI", longRows + QString::fromUtf8("café|x")},
            {"utf8-across-the-mib", cut, "UTF8",
             QString(QByteArray((1 << 20) - 5, 'x')) + QString::fromUtf8("é|y\n") + rows},
        };
        for (auto& c : cases) {
            QCOMPARE(Shell("DELETE FROM t;"), QString());
            const QString file = WriteFile(QStringLiteral("%1.csv").arg(c.name), c.bytes);
            // Built by hand, since Wizard() would set the encoding box itself. The table is
            // declared before the form so that it is destroyed after it.
            TASQLite3Table table;
            table.SetConnection(fDb.get());
            table.SetTableName("t");
            table.Open();
            TFormImport form;
            form.SetTarget(QString(), "t", &table);
            form.show();
            // The box starts at ANSI, so a different text after the typing is due to the file.
            QCOMPARE(form.cbbEncoding()->currentText(), QStringLiteral("ANSI"));
            // Typed key by key, so the box has to follow edits of the path rather than a single
            // assignment.
            QTest::keyClicks(form.jfeFile()->jfeFile()->Edit(), file);
            QCOMPARE(form.cbbEncoding()->currentText(), QString::fromLatin1(c.shown));
            QVERIFY2(RunImport(form), c.name);
            QCOMPARE(fSink->Errors, QStringList());
            QCOMPARE(Shell("SELECT a, b FROM t ORDER BY rowid;"), c.rows);
        }

        // Chosen in the box, the encoding stays for the next file named.
        TFormImport form;
        form.show();
        QTest::keyClicks(form.jfeFile()->jfeFile()->Edit(), fDir->filePath("utf8.csv"));
        QCOMPARE(form.cbbEncoding()->currentText(), QStringLiteral("UTF8"));
        // A key press stands for a choice by the user, which setting the text from code would not.
        // It relies on ANSI being the entry directly above UTF8.
        QTest::keyClick(form.cbbEncoding(), Qt::Key_Up);
        QCOMPARE(form.cbbEncoding()->currentText(), QStringLiteral("ANSI"));
        form.jfeFile()->jfeFile()->Edit()->clear();
        // This file is left from the loop above and showed UTF16BE there, so ANSI now proves that
        // the choice wins over the bytes.
        QTest::keyClicks(form.jfeFile()->jfeFile()->Edit(), fDir->filePath("utf16be-bom.csv"));
        QCOMPARE(form.cbbEncoding()->currentText(), QStringLiteral("ANSI"));
        SetAnsiCodePage(oldCodePage);
    }

    void anEmptyFileCommitsNothingAndOffersFinish() {
        QCOMPARE(Shell("CREATE TABLE t(a, b);"), QString());
        fDb = std::make_unique<TBkSqlite3DB>();
        fDb->SetDatabase(fPath);
        fDb->SetConnected(true);
        // Only a header and no records: the import still has to finish without an error and leave
        // no transaction open.
        TRun run = Wizard("t", WriteFile("e.csv", "a,b\n"));
        QVERIFY(RunImport(*run.form));
        QCOMPARE(fSink->Errors, QStringList());
        QVERIFY(!fDb->InTransaction());
        QVERIFY(run.form->button(QWizard::FinishButton)->isEnabled());
        QCOMPARE(Shell("SELECT count(*) FROM t;"), QStringLiteral("0"));
    }
};

// Supplies main() with an application object and runs the private slots as tests, with init and
// cleanup around each. The moc include after it is needed because the Q_OBJECT class is declared
// in a .cpp file.
QTEST_MAIN(TestImportForm)
#include "test_importform.moc"
