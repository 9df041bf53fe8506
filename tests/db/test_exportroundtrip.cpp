// Exported files read back by other programs: Python's csv, ElementTree,
// openpyxl and python-docx (tests/db/exportcheck.py, which compares every
// value with the table read by Python's own sqlite3), xmllint, and
// LibreOffice converting a workbook to CSV and a document to text. The
// tables: one of awkward values written by the shell, and Chinook's Track.
#include "components/ansitext.h"
#include "components/bksqlite3db.h"
#include "components/sqlitemonitor.h"
#include "db/gridexport.h"
#include "db/officeexport.h"
#include "db/sqlinsertexport.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Debian's interpreter: a python3 earlier on PATH may lack Debian's modules.
const QString kPython = QStringLiteral("/usr/bin/python3");

// Result of a finished or failed program run.
struct TRun {
    // Stays -1 when the program does not start, runs out of time or crashes, so a check for 0
    // covers all of these.
    int exitCode = -1;
    // Standard output and standard error together, without surrounding white space, or a message
    // naming the program that did not start or finish.
    QString output;
};

// Runs a program to its end and blocks meanwhile. The time limit is in milliseconds, two minutes
// unless the caller gives more, and starting has its own limit of ten seconds.
TRun RunProgram(const QString& program, const QStringList& arguments, int timeoutMs = 120000) {
    QProcess process;
    // With both channels merged, a Python traceback lands in the output, where a comparison with
    // OK fails and shows the reason.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    TRun run;
    if (!process.waitForStarted(10000)) {
        run.output = program + QStringLiteral(" did not start");
        return run;
    }
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // Waits for the killed process to be gone before the QProcess is destroyed.
        process.waitForFinished();
        run.output = program + QStringLiteral(" did not finish");
        return run;
    }
    // Trimming removes the newline after print, so the output can be compared with a bare OK.
    run.output = QString::fromUtf8(process.readAll()).trimmed();
    // The exit code has a meaning only after a normal exit.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

// The awkward values: null, '', quotes, commas, CR LF, tab, CJK, emoji,
// U+0001, a literal escape, 2^63-1, -2^63, 2^53+1, reals, a BLOB.
const char kAwkward[] =
    "CREATE TABLE awkward(id INTEGER, v, b BLOB);\n"
    "INSERT INTO awkward VALUES(1, NULL, NULL), (2, '', x''), (3, 'say \"hi\"', x'00FF'),\n"
    " (4, 'a,b;c|d e', x'01'), (5, 'line1' || char(13,10) || 'line2', NULL), (6, char(9) || 'tab', NULL),\n"
    " (7, '\xe4\xb8\xad\xe6\x96\x87', NULL), (8, '\xf0\x9f\x98\x80', NULL), (9, 'a' || char(1) || 'b', "
    "NULL),\n"
    " (10, 9223372036854775807, NULL), (11, 0.1, NULL), (12, 1e300, NULL), (13, '_x0041_', NULL),\n"
    " (14, 9007199254740993, NULL), (15, -2.5, NULL), (16, '\"starts with a quote', NULL),\n"
    " (17, '2024-01-31 10:00:00', NULL), (18, '<&>', NULL), (19, -9223372036854775808, NULL);\n";

// Each test gets a new directory with the awkward table in it. Export writes a file through one of
// the grid writers, and Check lets Python compare that file with the database it came from.
class ExportRoundTrip : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fDir.isValid());
        fDatabase = fDir.filePath(QStringLiteral("awkward.db"));
        // Passed on as UTF-8, since the script spells its CJK text and emoji as bytes.
        ASSERT_TRUE(testsupport::RunShellOk(fDatabase, QString::fromUtf8(kAwkward)));
        fCheck = QStringLiteral(EXPORT_CHECK_SCRIPT);
    }

    // Exports the table with the writer into file; the writer's result.
    bool Export(TJvCustomDBGridExport& writer, const QString& database, const QString& table,
                const QString& file) {
        TBkSqlite3DB db;
        db.SetDatabase(database);
        db.Open();
        // Declared after the database it reads from, so it is destroyed first.
        TTableRows rows;
        rows.Open(&db, QuoteIdentifier(table));
        writer.SetDataSet(&rows);
        writer.SetFileName(file);
        const bool result = writer.ExportGrid();
        // The writer belongs to the caller and outlives these rows, so its pointer to them is
        // taken away before they go.
        writer.SetDataSet(nullptr);
        return result;
    }

    // The encoding is a Python codec name and is added only when given; the XML, workbook and
    // document checks do without it.
    TRun Check(const QString& format, const QString& file, const QString& database, const QString& table,
               const QString& encoding = QString()) {
        QStringList arguments{fCheck, format, file, database, table};
        if (!encoding.isEmpty()) arguments << encoding;
        return RunProgram(kPython, arguments);
    }

    QString Path(const QString& name) const { return fDir.filePath(name); }

    // Removes the directory and the exported files when the test ends.
    QTemporaryDir fDir;
    QString fDatabase;
    QString fCheck;
};

} // namespace

// Three encodings, five separators and two ways of quoting make 30 exports. The codec utf-8-sig
// drops the byte-order mark, and utf-16 takes the byte order from it, which is why both UTF-16
// forms share one codec.
TEST_F(ExportRoundTrip, CsvInEveryEncoding) {
    struct {
        TExportEncoding encoding;
        const char* codec;
    } cases[] = {{encUtf8, "utf-8-sig"}, {encUtf16, "utf-16"}, {encUtf16BE, "utf-16"}};
    for (const auto& c : cases)
        for (TExportSeparator separator : {esComma, esTab, esSemiColon, esPipe, esSpace})
            for (bool quoteAlways : {false, true}) {
                TJvDBGridCSVExport writer;
                writer.SetEncoding(c.encoding);
                writer.SetExportSeparator(separator);
                writer.SetQuoteEveryTime(quoteAlways);
                // The same file is written again in each round and read before the next.
                const QString file = Path(QStringLiteral("awkward.csv"));
                ASSERT_TRUE(Export(writer, fDatabase, QStringLiteral("awkward"), file));
                // Python's csv reads commas by default; other separators by name.
                const QString delimiter = ExportSeparatorText(separator);
                // The comma files go through the full comparison. The others are checked for
                // shape: 20 records are the header and 19 rows, with three fields each. As the
                // header is rows[0], rows[5] is the row with id 5, whose CR LF must survive, and
                // rows[16] the one that begins with a quote. Opening with newline='' keeps Python
                // from changing the CR LF.
                const TRun run =
                    delimiter == QStringLiteral(",")
                        ? Check(QStringLiteral("csv"), file, fDatabase, QStringLiteral("awkward"),
                                QString::fromLatin1(c.codec))
                        : RunProgram(
                              kPython,
                              {QStringLiteral("-c"),
                               QStringLiteral("import csv,sys\n"
                                              "rows=list(csv.reader(open(sys.argv[1],newline='',"
                                              "encoding=sys.argv[2]),delimiter=sys.argv[3]))\n"
                                              "assert len(rows)==20 and all(len(r)==3 for r in rows), rows\n"
                                              "assert rows[5][1]=='line1\\r\\nline2' and "
                                              "rows[16][1]=='\"starts with a quote', rows\n"
                                              "print('OK')"),
                               file, QString::fromLatin1(c.codec), delimiter});
                EXPECT_EQ(run.output, QStringLiteral("OK")) << c.codec << " " << delimiter.toStdString();
            }
}

TEST_F(ExportRoundTrip, CsvIntoTheShell) {
    // The shell's import reads the same number of fields in every record.
    TJvDBGridCSVExport writer;
    writer.SetEncoding(encUtf8);
    writer.SetExportSeparator(esComma);
    writer.SetQuoteEveryTime(false);
    // The target table is created beforehand, so the shell would import a header line as one more
    // row.
    writer.SetShowColumnName(false);
    const QString file = Path(QStringLiteral("plain.csv"));
    ASSERT_TRUE(Export(writer, fDatabase, QStringLiteral("awkward"), file));
    // Without the byte-order mark, which the shell would keep in the first field.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The UTF-8 mark is three bytes long.
    QByteArray bytes = f.readAll().mid(3);
    f.close();
    // Truncating matters because the new content is shorter than the old.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    const QString target = Path(QStringLiteral("import.db"));
    // The comparison yields 1 for a match, so the sum counts the rows whose text came back with
    // its leading quote. The answer 19,1 has a comma because csv mode is still on.
    const QString out = testsupport::RunSqlite3(
        target, QStringLiteral("CREATE TABLE t(id, v, b);\n.mode csv\n.import '%1' t\n"
                               "SELECT count(*), sum(v = '\"starts with a quote') FROM t;")
                    .arg(file));
    EXPECT_EQ(out, QStringLiteral("19,1"));
}

TEST_F(ExportRoundTrip, XmlAcceptedByXmllintAndReadBack) {
    for (TExportEncoding encoding : {encUtf8, encUtf16, encUtf16BE}) {
        TJvDBGridXMLExport writer;
        writer.SetEncoding(encoding);
        const QString file = Path(QStringLiteral("awkward.xml"));
        ASSERT_TRUE(Export(writer, fDatabase, QStringLiteral("awkward"), file));
        // With --noout xmllint only parses, so its exit code tells whether the file is well
        // formed.
        const TRun lint = RunProgram(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file});
        EXPECT_EQ(lint.exitCode, 0) << lint.output.toStdString();
        EXPECT_EQ(Check(QStringLiteral("xml"), file, fDatabase, QStringLiteral("awkward")).output,
                  QStringLiteral("OK"))
            << encoding;
    }

    // Column names that are no XML names.
    const QString odd = Path(QStringLiteral("odd.db"));
    // The first name begins with a digit and has spaces, the second holds a control character, and
    // the third already looks like an escape, so it must not be read back as the letter A.
    ASSERT_TRUE(testsupport::RunShellOk(
        odd,
        QStringLiteral(
            "CREATE TABLE t(\"1 bad name\", \"a\u0001\", \"_x0041_\"); INSERT INTO t VALUES(1, 2, 3);")));
    TJvDBGridXMLExport writer;
    writer.SetEncoding(encUtf8);
    const QString file = Path(QStringLiteral("odd.xml"));
    ASSERT_TRUE(Export(writer, odd, QStringLiteral("t"), file));
    EXPECT_EQ(RunProgram(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file}).exitCode, 0);
    EXPECT_EQ(Check(QStringLiteral("xml"), file, odd, QStringLiteral("t")).output, QStringLiteral("OK"));
}

// The export works through the rows in order: the first six fit windows-1252, and row 7 holds the
// first CJK character. The error names the character, the row counted from 1 and the column.
TEST_F(ExportRoundTrip, AnsiStopsAtACharacterTheCodePageLacks) {
    // The code page is shared by the whole program, so the old one is kept and put back at the
    // end.
    const int old = AnsiCodePage();
    SetAnsiCodePage(1252);
    TJvDBGridCSVExport writer;
    writer.SetEncoding(encAnsi);
    try {
        Export(writer, fDatabase, QStringLiteral("awkward"), Path(QStringLiteral("ansi.csv")));
        // Records the failure without leaving the test, so the code page is still restored below.
        ADD_FAILURE() << "no error";
    } catch (const EJvExportDBGridException& e) {
        EXPECT_EQ(
            e.Message(),
            QStringLiteral("The character U+4E2D in row 7, column \"v\" cannot be written in windows-1252."));
    }
    // A failed export leaves no partial file behind.
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("ansi.csv"))));
    SetAnsiCodePage(old);
}

TEST_F(ExportRoundTrip, ExcelReadByOpenpyxl) {
    TJvDBGridExcelExport writer;
    // Makes the column widths follow the content, which the last value printed below checks for
    // column B.
    writer.SetAutoFit(true);
    const QString file = Path(QStringLiteral("awkward.xlsx"));
    ASSERT_TRUE(Export(writer, fDatabase, QStringLiteral("awkward"), file));
    EXPECT_EQ(Check(QStringLiteral("xlsx"), file, fDatabase, QStringLiteral("awkward")).output,
              QStringLiteral("OK"));
    // Numbers are numbers, the integers past 2^53 and below -2^53 are text,
    // and null is empty.
    const TRun types = RunProgram(
        kPython, {QStringLiteral("-c"),
                  QStringLiteral("import openpyxl,sys\n"
                                 "s=openpyxl.load_workbook(sys.argv[1]).active\n"
                                 "print(type(s['A2'].value).__name__, s['B2'].value,"
                                 " type(s['B12'].value).__name__, s['B15'].value,"
                                 " type(s['B15'].value).__name__, s['B20'].value,"
                                 " type(s['B20'].value).__name__, round(s.column_dimensions['B'].width))"),
                  file});
    EXPECT_EQ(types.output, QStringLiteral("int None float 9007199254740993 str -9223372036854775808 str 25"))
        << types.output.toStdString();
}

TEST_F(ExportRoundTrip, WordReadByPythonDocx) {
    TJvDBGridWordExport writer;
    const QString file = Path(QStringLiteral("awkward.docx"));
    ASSERT_TRUE(Export(writer, fDatabase, QStringLiteral("awkward"), file));
    EXPECT_EQ(Check(QStringLiteral("docx"), file, fDatabase, QStringLiteral("awkward")).output,
              QStringLiteral("OK"));
}

// A table of ordinary data goes through each writer, and every file is read back by Python. The
// workbook and a shorter document are then converted by LibreOffice as a second reader.
TEST(ExportChinook, TrackToEveryFormatAndLibreOffice) {
    QTemporaryDir dir;
    const QString database = testsupport::BuildChinook(dir.path());
    if (database.isEmpty()) {
        // On a build server a missing sample is a failure, so the test cannot drop out unnoticed;
        // elsewhere it is skipped.
        if (qEnvironmentVariableIsSet("CI")) FAIL() << "the Chinook sample is missing";
        GTEST_SKIP() << "the Chinook sample is missing";
    }
    const QString check = QStringLiteral(EXPORT_CHECK_SCRIPT);
    TBkSqlite3DB db;
    db.SetDatabase(database);
    db.Open();
    TTableRows rows;
    rows.Open(&db, QStringLiteral("[Track]"));
    // All writers read the same open rows one after another, so each export has to start again
    // from the first row. The rows are declared before the writers and outlive them.
    auto exportTo = [&](TJvCustomDBGridExport& writer, const QString& name) {
        writer.SetDataSet(&rows);
        writer.SetFileName(dir.filePath(name));
        EXPECT_TRUE(writer.ExportGrid()) << name.toStdString();
        return dir.filePath(name);
    };
    auto checkFile = [&](const QString& format, const QString& file, const QString& encoding = QString()) {
        QStringList arguments{check, format, file, database, QStringLiteral("Track")};
        if (!encoding.isEmpty()) arguments << encoding;
        EXPECT_EQ(RunProgram(kPython, arguments).output, QStringLiteral("OK")) << file.toStdString();
    };

    const int old = AnsiCodePage();
    // Needed for the encAnsi round, which succeeds only if windows-1252 has every character in the
    // table.
    SetAnsiCodePage(1252);
    struct {
        TExportEncoding encoding;
        const char* codec;
    } encodings[] = {
        {encUtf8, "utf-8-sig"}, {encUtf16, "utf-16"}, {encUtf16BE, "utf-16"}, {encAnsi, "cp1252"}};
    for (const auto& e : encodings) {
        TJvDBGridCSVExport csv;
        csv.SetExportSeparator(esComma);
        csv.SetQuoteEveryTime(false);
        csv.SetEncoding(e.encoding);
        checkFile(QStringLiteral("csv"), exportTo(csv, QStringLiteral("track.csv")),
                  QString::fromLatin1(e.codec));
        TJvDBGridXMLExport xml;
        xml.SetEncoding(e.encoding);
        const QString xmlFile = exportTo(xml, QStringLiteral("track.xml"));
        EXPECT_EQ(RunProgram(QStringLiteral("xmllint"), {QStringLiteral("--noout"), xmlFile}).exitCode, 0)
            << e.codec;
        // No codec is passed, as an XML parser finds the encoding from the file itself.
        checkFile(QStringLiteral("xml"), xmlFile);
    }
    SetAnsiCodePage(old);

    TJvDBGridExcelExport excel;
    const QString xlsx = exportTo(excel, QStringLiteral("track.xlsx"));
    checkFile(QStringLiteral("xlsx"), xlsx);
    TJvDBGridWordExport word;
    const QString docx = exportTo(word, QStringLiteral("track.docx"));
    checkFile(QStringLiteral("docx"), docx);

    // LibreOffice: the workbook as CSV and the document as text. Writer takes
    // minutes to lay out a table of every track, so it reads a document of the
    // first 300 (python-docx above has read the whole one).
    db.SQLite3_ExecSQL(QStringLiteral("CREATE TABLE TrackPart AS SELECT * FROM Track WHERE TrackId <= 300"));
    TTableRows part;
    part.Open(&db, QStringLiteral("[TrackPart]"));
    TJvDBGridWordExport partWord;
    partWord.SetDataSet(&part);
    partWord.SetFileName(dir.filePath(QStringLiteral("trackpart.docx")));
    EXPECT_TRUE(partWord.ExportGrid());
    const QString partDocx = dir.filePath(QStringLiteral("trackpart.docx"));
    // A private profile keeps the run apart from a LibreOffice the user may have open. The setting
    // expects a URL, not a plain path.
    const QString profile = QUrl::fromLocalFile(dir.filePath(QStringLiteral("lo-profile"))).toString();
    const QString out = dir.filePath(QStringLiteral("lo"));
    // The conversion may take five minutes instead of the usual two.
    const TRun calc = RunProgram(QStringLiteral("soffice"),
                                 {QStringLiteral("-env:UserInstallation=") + profile,
                                  QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                                  QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"),
                                  QStringLiteral("--outdir"), out, xlsx},
                                 300000);
    // Stops here on failure, because the next check needs the converted file.
    ASSERT_EQ(calc.exitCode, 0) << calc.output.toStdString();
    // LibreOffice names its output after the input, so this track.csv is in the lo directory and
    // is not the one exported above.
    checkFile(QStringLiteral("csv"), out + QStringLiteral("/track.csv"), QStringLiteral("utf-8-sig"));
    const TRun writer =
        RunProgram(QStringLiteral("soffice"),
                   {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
                    QStringLiteral("--convert-to"), QStringLiteral("txt:Text (encoded):UTF8"),
                    QStringLiteral("--outdir"), out, partDocx},
                   300000);
    ASSERT_EQ(writer.exitCode, 0) << writer.output.toStdString();
    // The text holds every cell, in order.
    const TRun text =
        RunProgram(kPython, {QStringLiteral("-c"),
                             QStringLiteral("import sqlite3,sys\n"
                                            "text=open(sys.argv[1],encoding='utf-8-sig').read()\n"
                                            "con=sqlite3.connect(sys.argv[2])\n"
                                            "at=0\n"
                                            "for row in con.execute('SELECT * FROM TrackPart'):\n"
                                            "  for v in row:\n"
                                            "    if v is None: continue\n"
                                            "    s=str(v)\n"
                                            "    i=text.find(s,at)\n"
                                            "    if i<0: print('missing',repr(s),'after',at); sys.exit(1)\n"
                                            "    at=i+len(s)\n"
                                            "print('OK')"),
                             out + QStringLiteral("/trackpart.txt"), database});
    EXPECT_EQ(text.output, QStringLiteral("OK"));
}
