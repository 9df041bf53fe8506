// The export wizard offscreen on rows held in memory: when Next is enabled,
// moving columns there and back, the file type choosing the writer, an empty
// grid, Cancel during the export, an error that asks whether to go on, and
// pictures of the pages. On database files made by the shell, opened in a
// data grid frame: every writer writes the values as stored (dates and times
// too, read back by Python's readers and, for INSERT statements, run through
// the shell), a query's INSERT statements go into the table the user names,
// or nowhere, and a cell longer than a workbook cell holds asks whether to
// go on.
#include "components/bksqlite3db.h"
#include "components/sqlitedatasets.h"
#include "components/sqlitemapper.h"
#include "dba/dataframe.h"
#include "dba/exportform.h"
#include "ui/inputform.h"

#include "support/modaldialog.h"
#include "support/testsupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sqlcipher/sqlite3.h>

#include <functional>
#include <memory>

namespace {

class TMemoryRows : public IExportDataSet {
public:
    bool Active() const override { return true; }
    int FieldCount() const override { return static_cast<int>(Names.size()); }
    QString FieldName(int index) const override { return Names.at(index); }
    int RecordCount() const override { return Count; }
    TValue Value(int row, int field) const override {
        if (OnRead) OnRead(row, field);
        return TValue(QVariant::fromValue<qint64>(row * 10 + field), SQLITE_INTEGER);
    }
    bool FieldVisible(int index) const override { return index != Hidden; }

    QStringList Names{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
    int Count = 3;
    int Hidden = -1;
    std::function<void(int row, int field)> OnRead;
};

QStringList Items(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs the command as a click does once the timer has enabled it.
void Trigger(TFormExport& form, const char* action) {
    form.UpdateNow();
    form.Action(action)->trigger();
}

// Runs the step on the input dialog that the wizard's work opens.
void OnInputDialog(std::function<void(TFormInput*)> step) {
    QTimer::singleShot(10, [step] {
        if (auto* input = qobject_cast<TFormInput*>(QApplication::activeModalWidget()))
            step(input);
        else
            OnInputDialog(step);
    });
}

// Python's readers compare an exported file with the table
// (tests/db/exportcheck.py); "OK" or the differences.
QString CheckExport(const QString& format, const QString& file, const QString& database, const QString& table,
                    const QString& encoding = QString()) {
    QStringList arguments{QStringLiteral(EXPORT_CHECK_SCRIPT), format, file, database, table};
    if (!encoding.isEmpty()) arguments << encoding;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Debian's interpreter: a python3 earlier on PATH may lack Debian's modules.
    process.start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!process.waitForFinished(120000)) return QStringLiteral("exportcheck did not finish");
    return QString::fromUtf8(process.readAll()).trimmed();
}

// The bytes of a UTF-8 file as text, without its byte-order mark.
QString ReadUtf8(const QString& path) {
    QByteArray bytes = ReadAll(path);
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    return QString::fromUtf8(bytes);
}

// Moves the source list's items at the rows given, one after the other.
void PickColumns(TFormExport& form, std::initializer_list<int> rows) {
    for (int row : rows) {
        form.lstSrc()->item(row)->setSelected(true);
        Trigger(form, "actRight");
    }
}

// Dates and times in date, time and date-time columns in the forms the grid
// reads as dates (ISO texts, Julian day numbers, Unix times), and texts and
// numbers that do not read as dates at all.
const char kDates[] =
    "CREATE TABLE t(id INTEGER PRIMARY KEY, d DATE, tm TIME, dt DATETIME, r REAL, s TEXT, b BLOB, "
    "flag BOOLEAN);\n"
    "INSERT INTO t VALUES(1, '2024-01-31', '10:00:00', '2024-01-31 10:00:00', 2.5, 'plain', x'00FF', 1),\n"
    " (2, 2460000.5, '10:00', 2460000.5, 2460000.5, '2024-01-31', NULL, 5),\n"
    " (3, 'not a date', '25:61:00', '', -0.1, '', x'', 0),\n"
    " (4, 20240131, NULL, '2024-01-31T10:00:00.123Z', 1e300, '10:00:00', NULL, 'yes'),\n"
    " (5, NULL, 0.5, 1706695200, NULL, 'a,\"b\"', NULL, NULL);\n";

void AddMapping(TBkSqliteMapper& mapper, const char* type, TFieldType fieldType) {
    TMapItem* item = mapper.Mappings()->Add();
    item->SetDataType(QString::fromLatin1(type));
    item->SetFieldType(fieldType);
}

} // namespace

class TestExportForm : public QObject {
    Q_OBJECT
private slots:
    void init() {
        fConfig = std::make_unique<testsupport::TConfigFolder>();
        fSink = std::make_unique<testsupport::TRecordingSink>();
        fOpened.clear();
        TFormExport::DocumentOpener() = [this](const QString& file) {
            fOpened << file;
            return true;
        };
    }
    void cleanup() {
        fSink.reset();
        fConfig.reset();
    }

    void nextNeedsColumnsAndAFile() {
        TMemoryRows rows;
        rows.Hidden = 1;
        TFormExport form(&rows, TExportFont(), QStringLiteral("t"));
        form.show();
        QCOMPARE(Items(form.lstSrc()), (QStringList{"a", "c", "d"}));
        QCOMPARE(form.cbbEncoding()->currentText(), QStringLiteral("ANSI"));
        auto next = [&] {
            form.UpdateNow();
            return form.button(QWizard::NextButton)->isEnabled();
        };
        QVERIFY(!next());
        form.edtFile()->setText(QStringLiteral("  "));
        form.lstSrc()->item(0)->setSelected(true);
        form.UpdateNow();
        QVERIFY(form.Action("actRight")->isEnabled());
        QVERIFY(!form.Action("actLeft")->isEnabled());
        Trigger(form, "actRight");
        QVERIFY(!next());
        form.edtFile()->setText(QStringLiteral("out.csv"));
        QVERIFY(next());
        // A file name without any selected column is not enough either.
        Trigger(form, "actAllLeft");
        QVERIFY(!next());
        form.lstSrc()->item(0)->setSelected(true);
        Trigger(form, "actRight");
        QVERIFY(next());
        QVERIFY(form.chkCsvColName()->isEnabled());
        form.SetFilterIndex(2);
        form.UpdateNow();
        QVERIFY(!form.chkCsvColName()->isEnabled());
    }

    void allRightAndBackKeepsTheOrderOfMoving() {
        TMemoryRows rows;
        TFormExport form(&rows, TExportFont(), QStringLiteral("t"));
        form.show();
        form.lstSrc()->item(2)->setSelected(true);
        Trigger(form, "actRight");
        Trigger(form, "actAllRight");
        QCOMPARE(Items(form.lstDes()), (QStringList{"c", "a", "b", "d"}));
        QCOMPARE(form.lstSrc()->count(), 0);
        form.UpdateNow();
        QVERIFY(!form.Action("actAllRight")->isEnabled());
        Trigger(form, "actAllLeft");
        QCOMPARE(Items(form.lstSrc()), (QStringList{"c", "a", "b", "d"}));
        QCOMPARE(form.lstDes()->count(), 0);
    }

    void fileTypeChoosesTheWriter_data() {
        QTest::addColumn<int>("filterIndex");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QByteArray>("start");
        QTest::newRow("csv") << 1 << "UTF8"
                             << QByteArray("\xEF\xBB\xBF"
                                           "c,a\r\n2,0\r\n");
        QTest::newRow("xlsx") << 2 << "ANSI" << QByteArray("PK");
        QTest::newRow("docx") << 3 << "ANSI" << QByteArray("PK");
        QTest::newRow("html") << 4 << "ANSI" << QByteArray("<html><head><title>Grid to HTML Export</title>");
        QTest::newRow("xml as .txt") << 5 << "UTF16BE" << QByteArray("\xFE\xFF\0<\0?\0x\0m\0l", 12);
        QTest::newRow("sql") << 6 << "ANSI"
                             << QByteArray("Insert  Into [my table] ([c],[a]) Values(2,0);\r\n");
    }
    void fileTypeChoosesTheWriter() {
        QFETCH(int, filterIndex);
        QFETCH(QString, encoding);
        QFETCH(QByteArray, start);
        TMemoryRows rows;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.txt"));
        TFormExport form(&rows, TExportFont(), QStringLiteral("my table"));
        form.show();
        PickColumns(form, {2, 0});
        form.edtFile()->setText(path);
        form.SetFilterIndex(filterIndex);
        form.cbbEncoding()->setCurrentText(encoding);
        form.UpdateNow();
        form.button(QWizard::NextButton)->click();
        QCOMPARE(form.currentId(), form.FormatPage());
        form.button(QWizard::NextButton)->click();
        QVERIFY(QTest::qWaitFor([&] { return form.Page(form.ExportPage())->WorkDone(); }, 20000));
        QVERIFY2(fSink->Said.isEmpty(), qPrintable(fSink->Said.join('\n')));
        QVERIFY2(ReadAll(path).startsWith(start), ReadAll(path).left(60).toHex().constData());
        QCOMPARE(form.lblCurr()->text(), QStringLiteral("3/3"));
        QVERIFY(form.jcbOpenFile()->isVisible());
        QCOMPARE(form.jcbOpenFile()->text(), QStringLiteral("Open File %1").arg(path));
        QVERIFY(form.button(QWizard::FinishButton)->isEnabled());
        form.button(QWizard::FinishButton)->click();
        QCOMPARE(fOpened, QStringList{path});
    }

    void emptyGridFinishesAtOnce() {
        TMemoryRows rows;
        rows.Count = 0;
        QTemporaryDir dir;
        TFormExport form(&rows, TExportFont(), QStringLiteral("t"));
        form.show();
        Trigger(form, "actAllRight");
        form.edtFile()->setText(dir.filePath(QStringLiteral("e.csv")));
        form.UpdateNow();
        form.button(QWizard::NextButton)->click();
        form.button(QWizard::NextButton)->click();
        QVERIFY(QTest::qWaitFor([&] { return form.Page(form.ExportPage())->WorkDone(); }, 20000));
        QCOMPARE(form.lblCurr()->text(), QStringLiteral("0/0"));
        QVERIFY(form.button(QWizard::FinishButton)->isEnabled());
        QVERIFY(form.jcbOpenFile()->isVisible());
        QCOMPARE(ReadAll(dir.filePath(QStringLiteral("e.csv"))), QByteArray("a,b,c,d\r\n"));
        form.jcbOpenFile()->setChecked(false);
        form.button(QWizard::FinishButton)->click();
        QVERIFY(fOpened.isEmpty());
    }

    void cancelLeavesAnOldFileUnchanged() {
        TMemoryRows rows;
        rows.Count = 5000;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.csv"));
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old rows");
        }
        // The user confirms that the export is to stop.
        fSink->Answers = {true};
        TFormExport form(&rows, TExportFont(), QStringLiteral("t"));
        rows.OnRead = [&](int row, int) {
            if (row == 100 && !form.Cancelled()) form.reject();
        };
        form.show();
        Trigger(form, "actAllRight");
        form.edtFile()->setText(path);
        form.UpdateNow();
        form.button(QWizard::NextButton)->click();
        form.button(QWizard::NextButton)->click();
        QVERIFY(QTest::qWaitFor([&] { return !form.isVisible(); }, 20000));
        QCOMPARE(ReadAll(path), QByteArray("old rows"));
        QVERIFY(fSink->Errors.isEmpty());
    }

    // Cancel pressed during the export asks first, No preselected: No lets
    // the export run to its end, Yes stops it and closes the wizard.
    void cancelDuringTheExportAsksBeforeStopping() {
        for (bool stop : {false, true}) {
            fSink->Clear();
            fSink->Answers = {stop};
            TMemoryRows rows;
            rows.Count = 3000;
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("rows.csv"));
            TFormExport form(&rows, TExportFont(), QStringLiteral("t"));
            rows.OnRead = [&](int row, int field) {
                if (row == 100 && field == 0 && !form.Cancelled())
                    QTest::mouseClick(form.button(QWizard::CancelButton), Qt::LeftButton);
            };
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            Trigger(form, "actAllRight");
            form.edtFile()->setText(path);
            form.UpdateNow();
            QTest::mouseClick(form.button(QWizard::NextButton), Qt::LeftButton);
            QTest::mouseClick(form.button(QWizard::NextButton), Qt::LeftButton);
            QVERIFY(QTest::qWaitFor(
                [&] { return !form.isVisible() || form.lblCurr()->text() == "3000/3000"; }, 20000));
            QCOMPARE(fSink->Warnings, QStringList{QStringLiteral("Do you want to cancel the data process?")});
            QCOMPARE(fSink->Defaults.size(), size_t(1));
            QCOMPARE(fSink->Defaults.front(), daNo);
            if (stop) {
                QVERIFY(QTest::qWaitFor([&] { return !form.isVisible(); }, 20000));
                QVERIFY(!QFile::exists(path) || ReadAll(path).count('\n') < 3001);
            } else {
                QVERIFY(form.isVisible());
                QVERIFY(form.button(QWizard::FinishButton)->isEnabled());
                QCOMPARE(ReadAll(path).count('\n'), 3001);
            }
        }
    }

    // A value that cannot be read asks whether to go on, in every writer
    // that asks: Yes asks again at the next one, No stops and closes; either
    // way no file is written with an empty cell in place of the value.
    void errorAsksWhetherToGoOn_data() {
        QTest::addColumn<int>("filterIndex");
        QTest::newRow("csv") << 1;
        QTest::newRow("xlsx") << 2;
        QTest::newRow("docx") << 3;
        QTest::newRow("sql") << 6;
    }
    void errorAsksWhetherToGoOn() {
        QFETCH(int, filterIndex);
        TMemoryRows rows;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("e.out"));
        rows.OnRead = [](int row, int field) {
            if (field == 1 && row < 2) throw Exception(QStringLiteral("bad value"));
        };
        for (bool goOn : {true, false}) {
            fSink->Clear();
            fSink->Answers = {goOn, goOn};
            TFormExport form(&rows, TExportFont(), QStringLiteral("t"));
            form.show();
            Trigger(form, "actAllRight");
            form.edtFile()->setText(path);
            form.SetFilterIndex(filterIndex);
            form.UpdateNow();
            form.button(QWizard::NextButton)->click();
            form.button(QWizard::NextButton)->click();
            QVERIFY(QTest::qWaitFor(
                [&] { return form.Page(form.ExportPage())->WorkDone() || !form.isVisible(); }, 20000));
            QCOMPARE(fSink->Warnings.value(0),
                     QStringLiteral("ERROR:bad value\r\nDo you want to continue data exporting?"));
            // Yes asks again at the next error; No stops the export and closes.
            QCOMPARE(fSink->Warnings.size(), goOn ? 2 : 1);
            QCOMPARE(form.isVisible(), goOn);
            // A failed value saves nothing.
            QVERIFY(!QFile::exists(path));
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
            QVERIFY(!form.jcbOpenFile()->isVisible());
        }
    }

    void csvToTheClipboard() {
        TMemoryRows rows;
        rows.Count = 2;
        TFormExport form(&rows, TExportFont(), QStringLiteral("t"));
        form.jexpCsv.SetDestination(edClipboard);
        form.jexpCsv.SetDataSet(&rows);
        QVERIFY(form.jexpCsv.ExportGrid());
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("a,b,c,d\r\n0,1,2,3\r\n10,11,12,13\r\n"));
    }

    // Every writer writes what the engine stored, whatever the grid shows:
    // a TIME '10:00:00' stays '10:00:00', a REAL 2460000.5 in a date column
    // stays that number, and INSERT statements give back the same values of
    // the same storage classes. With the standard and the engine's date format.
    void gridExportWritesStoredValues_data() {
        QTest::addColumn<int>("filterIndex");
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("sqliteDates");
        const struct {
            int index;
            const char* format;
        } writers[] = {{1, "csv"}, {2, "xlsx"}, {3, "docx"}, {4, "html"}, {5, "xml"}, {6, "sql"}};
        for (bool sqliteDates : {false, true})
            for (const auto& writer : writers)
                QTest::addRow("%s %s", writer.format, sqliteDates ? "sqlite dates" : "standard dates")
                    << writer.index << QString::fromLatin1(writer.format) << sqliteDates;
    }
    void gridExportWritesStoredValues() {
        QFETCH(int, filterIndex);
        QFETCH(QString, format);
        QFETCH(bool, sqliteDates);
        QTemporaryDir dir;
        const QString database = dir.filePath(QStringLiteral("dates.db"));
        QVERIFY(testsupport::RunShellOk(database, QString::fromLatin1(kDates)));
        TBkSqliteMapper mapper;
        AddMapping(mapper, "integer", ftLargeint);
        AddMapping(mapper, "date", ftDate);
        AddMapping(mapper, "time", ftTime);
        AddMapping(mapper, "datetime", ftDateTime);
        AddMapping(mapper, "real", ftFloat);
        AddMapping(mapper, "blob", ftBlob);
        AddMapping(mapper, "boolean", ftBoolean);
        mapper.SetSQLiteDateFormat(sqliteDates ? sdfSQLite : sdfStandard);
        TBkSqlite3DB db;
        db.SetMapper(&mapper);
        db.SetDatabase(database);
        db.SetConnected(true);
        TDataFrame frame;
        frame.show();
        TASQLite3Table table;
        table.SetConnection(&db);
        frame.InitDataFrame(&table, QString(), QStringLiteral("t"));
        // The grid reads the time as a time.
        QCOMPARE(table.Fields(2)->DataType(), ftTime);
        QCOMPARE(table.RowValue(0, *table.Fields(2)).Data().typeId(), int(QMetaType::QDateTime));

        const QString file = dir.filePath(QStringLiteral("out.") + format);
        ExportFromFrame(frame, filterIndex, file);
        QVERIFY2(fSink->Said.isEmpty(), qPrintable(fSink->Said.join('\n')));
        if (format == QStringLiteral("sql")) {
            // The statements run in the shell into a new file with the same table.
            const QString copy = dir.filePath(QStringLiteral("copy.db"));
            const QString create =
                testsupport::RunShell(database, QStringLiteral("SELECT sql FROM sqlite_master;"));
            QVERIFY(testsupport::RunShellOk(copy, create + QStringLiteral(";\n") + ReadUtf8(file)));
            QCOMPARE(CheckExport(QStringLiteral("sqlite"), copy, database, QStringLiteral("t")),
                     QStringLiteral("OK"));
            QCOMPARE(testsupport::RunShell(
                         copy, QStringLiteral("SELECT typeof(d), typeof(dt) FROM t WHERE id = 2;")),
                     QStringLiteral("real|real"));
        } else {
            QCOMPARE(CheckExport(format, file, database, QStringLiteral("t"),
                                 format == QStringLiteral("xml") || format == QStringLiteral("xlsx") ||
                                         format == QStringLiteral("docx")
                                     ? QString()
                                     : QStringLiteral("utf-8-sig")),
                     QStringLiteral("OK"));
        }
    }

    // A query's rows have no table: the SQL export asks for one. Cancel
    // writes nothing, keeps the old file and closes the wizard; a name with
    // quotes and a bracket goes into the statements as a quoted identifier,
    // and the shell runs them into a table of that name.
    void sqlExportOfAQueryAsksForTheTableName() {
        QTemporaryDir dir;
        const QString database = dir.filePath(QStringLiteral("q.db"));
        QVERIFY(testsupport::RunShellOk(database, QString::fromLatin1(kDates)));
        TBkSqlite3DB db;
        db.SetDatabase(database);
        db.SetConnected(true);
        TDataFrame frame;
        frame.show();
        TASQLite3Query query;
        query.SetConnection(&db);
        query.SetSQL(QStringLiteral("SELECT s, r, b FROM t ORDER BY id"));
        frame.InitQueryFrame(&query);
        QCOMPARE(frame.InsertTableName(), QString());

        const QString path = dir.filePath(QStringLiteral("q.sql"));
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old statements");
        }
        QString caption, prompt, offered;
        ExportFromFrame(frame, 6, path, [&](TFormInput* input) {
            caption = input->windowTitle();
            prompt = input->lblPrompt()->text();
            offered = input->edtInput()->text();
            QVERIFY(!input->btnOk()->isEnabled());
            QTest::mouseClick(input->btnCancel(), Qt::LeftButton);
        });
        QCOMPARE(caption, QStringLiteral("Input..."));
        QCOMPARE(prompt, QStringLiteral("Please input the table name of sql:"));
        QCOMPARE(offered, QString());
        QCOMPARE(ReadAll(path), QByteArray("old statements"));
        QVERIFY2(fSink->Said.isEmpty(), qPrintable(fSink->Said.join('\n')));

        const QString name = QStringLiteral("my \"odd] name");
        ExportFromFrame(frame, 6, path, [&](TFormInput* input) {
            QTest::keyClicks(input->edtInput(), name);
            QTest::mouseClick(input->btnOk(), Qt::LeftButton);
        });
        const QString script = ReadUtf8(path);
        QVERIFY2(script.startsWith(QStringLiteral(
                     "Insert  Into \"my \"\"odd] name\" ([s],[r],[b]) Values('plain',2.5,X'00FF');\r\n")),
                 qPrintable(script.left(200)));
        QCOMPARE(script.count(QStringLiteral("Insert  Into ")), 5);
        const QString copy = dir.filePath(QStringLiteral("copy.db"));
        QVERIFY(testsupport::RunShellOk(
            copy, QStringLiteral("CREATE TABLE \"my \"\"odd] name\"(s TEXT, r REAL, b BLOB);\n") + script));
        const QString rows = QStringLiteral("SELECT quote(s), quote(r), quote(b) FROM %1;");
        QCOMPARE(testsupport::RunShell(copy, rows.arg(QStringLiteral("\"my \"\"odd] name\""))),
                 testsupport::RunShell(database, rows.arg(QStringLiteral("t ORDER BY id"))));
    }

    // Texts whose bytes are not UTF-8, or that begin with a byte-order mark,
    // go into the INSERT statements byte for byte: the shell runs them into
    // a table that holds the same bytes.
    void sqlExportKeepsTheBytesOfEveryText() {
        QTemporaryDir dir;
        const QString database = dir.filePath(QStringLiteral("bytes.db"));
        const QString schema = QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, s TEXT);\n");
        QVERIFY(testsupport::RunShellOk(
            database, schema + QStringLiteral("INSERT INTO t VALUES (1, CAST(X'FF' AS TEXT)),"
                                              " (2, CAST(X'EFBBBF41' AS TEXT)), (3, CAST(X'41C3' AS TEXT)),"
                                              " (4, 'caf' || char(233)), (5, CAST(X'EDA080' AS TEXT));")));
        TBkSqlite3DB db;
        db.SetDatabase(database);
        db.SetConnected(true);
        TDataFrame frame;
        frame.show();
        TASQLite3Table table;
        table.SetConnection(&db);
        frame.InitDataFrame(&table, QString(), QStringLiteral("t"));
        const QString file = dir.filePath(QStringLiteral("out.sql"));
        ExportFromFrame(frame, 6, file);
        QVERIFY2(fSink->Said.isEmpty(), qPrintable(fSink->Said.join('\n')));
        const QString copy = dir.filePath(QStringLiteral("copy.db"));
        QVERIFY(testsupport::RunShellOk(copy, schema + ReadUtf8(file)));
        const QString rows = QStringLiteral("SELECT id, typeof(s), hex(s) FROM t ORDER BY id;");
        QCOMPARE(testsupport::RunShell(copy, rows), testsupport::RunShell(database, rows));
    }

    // A BLOB of 16 KB or more is a hexadecimal text longer than a workbook
    // cell holds: each such cell asks whether to go on; no workbook is
    // written and the old file stays. One byte less fits.
    void excelAsksAtACellLongerThanACellHolds() {
        QTemporaryDir dir;
        const QString database = dir.filePath(QStringLiteral("blobs.db"));
        QVERIFY(
            testsupport::RunShellOk(database, QStringLiteral("CREATE TABLE t(id INTEGER, b BLOB);\n"
                                                             "INSERT INTO t VALUES(1, x'00FF'), "
                                                             "(2, randomblob(20000)), (3, zeroblob(16384)), "
                                                             "(4, zeroblob(16383));")));
        const QString path = dir.filePath(QStringLiteral("blobs.xlsx"));
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old workbook");
        }
        const QString question =
            QStringLiteral("ERROR:%1: The text of %2 characters is longer than a cell holds (32767)\r\n"
                           "Do you want to continue data exporting?");
        auto exportTable = [&] {
            TBkSqlite3DB db;
            db.SetDatabase(database);
            db.SetConnected(true);
            TDataFrame frame;
            frame.show();
            TASQLite3Table table;
            table.SetConnection(&db);
            frame.InitDataFrame(&table, QString(), QStringLiteral("t"));
            ExportFromFrame(frame, 2, path);
        };
        for (bool goOn : {true, false}) {
            fSink->Clear();
            fSink->Answers = {goOn, goOn};
            exportTable();
            QStringList asked{question.arg(QStringLiteral("B3")).arg(40000)};
            if (goOn) asked << question.arg(QStringLiteral("B4")).arg(32768);
            QCOMPARE(fSink->Warnings, asked);
            QCOMPARE(ReadAll(path), QByteArray("old workbook"));
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
                     (QStringList{QStringLiteral("blobs.db"), QStringLiteral("blobs.xlsx")}));
        }

        QVERIFY(testsupport::RunShellOk(database, QStringLiteral("DELETE FROM t WHERE length(b) > 16383;")));
        fSink->Clear();
        exportTable();
        QVERIFY2(fSink->Said.isEmpty(), qPrintable(fSink->Said.join('\n')));
        QCOMPARE(CheckExport(QStringLiteral("xlsx"), path, database, QStringLiteral("t")),
                 QStringLiteral("OK"));
    }

    void screenshots() {
        const QString folder = qEnvironmentVariable("CORVALE_SCREENSHOTS");
        if (folder.isEmpty()) QSKIP("CORVALE_SCREENSHOTS names no folder");
        TMemoryRows rows;
        rows.Names = {QStringLiteral("TrackId"), QStringLiteral("Name"), QStringLiteral("Composer"),
                      QStringLiteral("Milliseconds")};
        rows.Count = 3503;
        QTemporaryDir dir;
        TFormExport form(&rows, TExportFont(), QStringLiteral("Track"));
        form.show();
        PickColumns(form, {1, 0});
        form.edtFile()->setText(dir.filePath(QStringLiteral("track.csv")));
        form.UpdateNow();
        QTest::qWait(50);
        form.grab().save(folder + QStringLiteral("/export-settings.png"));
        form.button(QWizard::NextButton)->click();
        QTest::qWait(50);
        form.grab().save(folder + QStringLiteral("/export-formats.png"));
        form.button(QWizard::NextButton)->click();
        QVERIFY(QTest::qWaitFor([&] { return form.Page(form.ExportPage())->WorkDone(); }, 20000));
        QTest::qWait(50);
        form.grab().save(folder + QStringLiteral("/export-done.png"));
    }

private:
    // Runs the wizard that the frame's Export opens over every column, into
    // the file as UTF-8 with the writer of the file type, and closes it.
    // answer, when given, runs on the input dialog that the export opens.
    void ExportFromFrame(TDataFrame& frame, int filterIndex, const QString& path,
                         std::function<void(TFormInput*)> answer = nullptr) {
        bool ran = false;
        testsupport::OnModalDialog([&](QWidget* dialog) {
            auto* form = qobject_cast<TFormExport*>(dialog);
            QVERIFY(form);
            Trigger(*form, "actAllRight");
            form->edtFile()->setText(path);
            form->SetFilterIndex(filterIndex);
            form->cbbEncoding()->setCurrentText(QStringLiteral("UTF8"));
            form->UpdateNow();
            form->button(QWizard::NextButton)->click();
            if (answer) OnInputDialog(answer);
            form->button(QWizard::NextButton)->click();
            QVERIFY(QTest::qWaitFor(
                [&] { return !form->isVisible() || form->Page(form->ExportPage())->WorkDone(); }, 20000));
            if (form->isVisible()) {
                form->jcbOpenFile()->setChecked(false);
                form->button(QWizard::FinishButton)->click();
            }
            ran = true;
        });
        frame.UpdateActions();
        frame.Action("actExport")->trigger();
        QVERIFY(ran);
    }

    std::unique_ptr<testsupport::TConfigFolder> fConfig;
    std::unique_ptr<testsupport::TRecordingSink> fSink;
    QStringList fOpened;
};

QTEST_MAIN(TestExportForm)
#include "test_exportform.moc"
