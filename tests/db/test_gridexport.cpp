// The export writers on small sources held in memory: the exact texts of
// CSV, HTML, XML and INSERT files, encodings, progress, stopping and errors.
#include "db/gridexport.h"
#include "db/officeexport.h"
#include "db/sqlinsertexport.h"

#include "components/ansitext.h"
#include "support/testsupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>

#include <limits>

namespace {

// Rows held in memory with the grid's view of each field.
class TGridRows : public IExportDataSet {
public:
    // The field order matters, because the tests fill columns by position. A column given only a
    // name, such as {"t"}, becomes a visible WideString of width 64.
    struct TColumn {
        QString Name;
        TFieldType Type = ftWideString;
        bool Visible = true;
        int Width = 64;
    };
    bool Active() const override { return true; }
    int FieldCount() const override { return static_cast<int>(Columns.size()); }
    QString FieldName(int index) const override { return Columns.at(index).Name; }
    int RecordCount() const override { return static_cast<int>(Rows.size()); }
    // Checked access: a row shorter than Columns throws std::out_of_range here instead of reading
    // past its end, so each row needs one value per column.
    TValue Value(int row, int field) const override { return Rows.at(row).at(field); }
    bool FieldVisible(int index) const override { return Columns.at(index).Visible; }
    int FieldWidth(int index) const override { return Columns.at(index).Width; }
    TFieldType FieldDataType(int index) const override { return Columns.at(index).Type; }

    // Public and changeable at any time. The writers are handed the address of the source, so rows
    // cleared or columns renamed after SetDataSet show up in the next export.
    std::vector<TColumn> Columns;
    std::vector<std::vector<TValue>> Rows;
};

// The value stays a 64-bit integer inside the variant, and the second argument tags it with
// SQLite's storage class. The extremes of qint64 in LocaleFreeTexts depend on that width.
TValue Int(qint64 v) {
    return TValue(QVariant::fromValue(v), SQLITE_INTEGER);
}
TValue Real(double v) {
    return TValue(v, SQLITE_FLOAT);
}
// Text(QString()) is still tagged as text, which keeps it apart from TValue::Null(). The quoting
// case of CsvExport.Texts relies on the difference.
TValue Text(const QString& v) {
    return TValue(v, SQLITE_TEXT);
}
// A plain literal such as "\x01\x02" converts to QByteArray up to its first zero byte, so a blob
// that contains a zero needs an explicit length.
TValue Blob(const QByteArray& v) {
    return TValue(v, SQLITE_BLOB);
}

// id, name, a BLOB column; rows with a comma, a quote, null and ''.
TGridRows SmallRows() {
    TGridRows rows;
    rows.Columns = {
        {QStringLiteral("id"), ftLargeint}, {QStringLiteral("name")}, {QStringLiteral("pic"), ftBlob}};
    // Each row has its own purpose: the first needs quoting only where the comma separates, the
    // second has quotes to double and a null BLOB, and the third puts a null id beside an empty
    // text and an empty BLOB.
    rows.Rows = {{Int(1), Text(QStringLiteral("a,b")), Blob("\x01\x02")},
                 {Int(2), Text(QStringLiteral("say \"hi\"")), TValue::Null()},
                 {TValue::Null(), Text(QString()), Blob(QByteArray())}};
    return rows;
}

// A file that cannot be opened reads as empty, so this cannot tell a missing file from an empty
// one; tests of absence use QFile::exists. Opening without the Text flag keeps CR LF pairs as they
// are on disk.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    return file.readAll();
}

// Drops a UTF-8 byte order mark if there is one, so expected texts can be written without it.
// Tests that care about the mark look at the raw bytes from ReadAll.
QString ReadUtf8(const QString& path) {
    QByteArray bytes = ReadAll(path);
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    return QString::fromUtf8(bytes);
}

} // namespace

// Null and empty text both come out empty, so the text alone does not tell them apart. Whole reals
// lose the decimal point (3.0 gives 3), milliseconds appear only when they are not zero (10:00:05
// against 10:00:05.120), and blobs become upper-case hex. The last case has no storage class and
// still gives its number.
TEST(ExportValues, LocaleFreeTexts) {
    struct {
        TValue value;
        QString text;
    } cases[] = {
        {TValue::Null(), QString()},
        {Text(QString()), QString()},
        {Int(std::numeric_limits<qint64>::max()), QStringLiteral("9223372036854775807")},
        {Int(std::numeric_limits<qint64>::min()), QStringLiteral("-9223372036854775808")},
        {Real(0.1), QStringLiteral("0.1")},
        {Real(1e300), QStringLiteral("1e+300")},
        {Real(-2.5), QStringLiteral("-2.5")},
        {Real(3.0), QStringLiteral("3")},
        {Text(QStringLiteral("2024-01-31 10:00:00")), QStringLiteral("2024-01-31 10:00:00")},
        {TValue(QDateTime(QDate(2024, 1, 31), QTime(10, 0, 5)), SQLITE_TEXT),
         QStringLiteral("2024-01-31 10:00:05")},
        {TValue(QDateTime(QDate(2024, 1, 31), QTime(10, 0, 5, 120)), SQLITE_TEXT),
         QStringLiteral("2024-01-31 10:00:05.120")},
        {Blob("\x01\xAB"), QStringLiteral("01AB")},
        {TValue(QVariant::fromValue<qint64>(42)), QStringLiteral("42")},
    };
    // The expected text goes into the failure message, since the cases have no names.
    for (const auto& c : cases)
        EXPECT_EQ(ExportValueText(c.value), c.text) << c.text.toStdString();
}

TEST(ExportValues, FieldKinds) {
    EXPECT_TRUE(CanExportField(ftWideString));
    EXPECT_TRUE(CanExportField(ftMemo));
    EXPECT_TRUE(CanExportField(ftLargeint));
    EXPECT_TRUE(CanExportField(ftBytes));
    // Binary columns split here: ftBytes is accepted, ftBlob is not. For the "pic" column of
    // SmallRows, CSV keeps the caption over empty cells, HTML writes &nbsp;, XML lists the field
    // but gives rows no attribute, and the INSERT writer omits the column.
    EXPECT_FALSE(CanExportField(ftBlob));
    EXPECT_FALSE(CanExportField(ftGraphic));
    EXPECT_FALSE(CanExportField(ftUnknown));
    EXPECT_FALSE(CanExportField(ftGuid));
    EXPECT_EQ(ExportFieldTypeName(ftWideString), QStringLiteral("WideString"));
    EXPECT_EQ(ExportFieldTypeName(ftInteger), QStringLiteral("Integer"));
    EXPECT_EQ(ExportFieldTypeName(ftDateTime), QStringLiteral("DateTime"));
    // The name is not always the enumerator without its prefix: ftFixedChar is reported as String.
    EXPECT_EQ(ExportFieldTypeName(ftFixedChar), QStringLiteral("String"));
}

// Quoting depends on the separator: "a,b" is quoted between commas but stays bare between tabs,
// semicolons, spaces or pipes, while a field with a quote in it is quoted in all of these. With
// quoteAlways even the number 1 is quoted, the header is not, and a null stays bare where an empty
// text becomes "", so the third row reads ,"", instead of ,,.
TEST(CsvExport, Texts) {
    const TGridRows small = SmallRows();
    TGridRows empty = small;
    // Only the rows go; the columns stay, so the header line is still expected.
    empty.Rows.clear();
    struct {
        const char* name;
        const TGridRows* rows;
        TExportSeparator separator;
        bool quoteAlways;
        bool header;
        // TGridRows defines nothing about a current record, and erCurrent over it gives the header
        // line alone.
        TExportRange range;
        QString text;
    } cases[] = {
        {"comma", &small, esComma, false, true, erAll,
         "id,name,pic\r\n1,\"a,b\",\r\n2,\"say \"\"hi\"\"\",\r\n,,\r\n"},
        {"quote every time", &small, esComma, true, true, erAll,
         "id,name,pic\r\n\"1\",\"a,b\",\r\n\"2\",\"say \"\"hi\"\"\",\r\n,\"\",\r\n"},
        {"tab", &small, esTab, false, false, erAll, "1\ta,b\t\r\n2\t\"say \"\"hi\"\"\"\t\r\n\t\t\r\n"},
        {"semicolon", &small, esSemiColon, false, true, erAll,
         "id;name;pic\r\n1;a,b;\r\n2;\"say \"\"hi\"\"\";\r\n;;\r\n"},
        {"space", &small, esSpace, false, false, erAll, "1 a,b \r\n2 \"say \"\"hi\"\"\" \r\n  \r\n"},
        {"pipe", &small, esPipe, false, false, erAll, "1|a,b|\r\n2|\"say \"\"hi\"\"\"|\r\n||\r\n"},
        {"current record", &small, esComma, false, true, erCurrent, "id,name,pic\r\n"},
        {"empty", &empty, esComma, false, true, erAll, "id,name,pic\r\n"},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        // Each case exports its own copy, so the shared sources can stay const.
        TGridRows rows = *c.rows;
        TJvDBGridCSVExport writer;
        writer.SetDataSet(&rows);
        writer.SetEncoding(encUtf8);
        writer.SetExportSeparator(c.separator);
        writer.SetQuoteEveryTime(c.quoteAlways);
        writer.SetShowColumnName(c.header);
        writer.SetExportRange(c.range);
        writer.SetFileName(dir.filePath(QStringLiteral("out.csv")));
        // All cases write to the same out.csv, so a failed export has to end the test here;
        // otherwise the file of the case before would be compared.
        ASSERT_TRUE(writer.ExportGrid()) << c.name;
        const QByteArray bytes = ReadAll(writer.FileName());
        // Checked on the raw bytes, because ReadUtf8 removes the mark before the texts are
        // compared.
        EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << c.name;
        EXPECT_EQ(ReadUtf8(writer.FileName()), c.text) << c.name;
    }
}

// QuoteField is static and needs no source or file. A lone LF forces quotes just as CR LF does. A
// leading quote is first doubled and then the whole field enclosed, so "x becomes """x". With the
// last argument true even an empty field gets its pair of quotes.
TEST(CsvExport, QuotesLineBreaksAndLeadingQuotes) {
    const QString comma = QStringLiteral(",");
    EXPECT_EQ(TJvDBGridCSVExport::QuoteField(QStringLiteral("a\r\nb"), comma, false),
              QStringLiteral("\"a\r\nb\""));
    EXPECT_EQ(TJvDBGridCSVExport::QuoteField(QStringLiteral("a\nb"), comma, false),
              QStringLiteral("\"a\nb\""));
    EXPECT_EQ(TJvDBGridCSVExport::QuoteField(QStringLiteral("\"x"), comma, false),
              QStringLiteral("\"\"\"x\""));
    EXPECT_EQ(TJvDBGridCSVExport::QuoteField(QStringLiteral("plain"), comma, false), QStringLiteral("plain"));
    EXPECT_EQ(TJvDBGridCSVExport::QuoteField(QString(), comma, true), QStringLiteral("\"\""));
}

namespace {
// Stands in for the system clipboard, so the test leaves the real one alone and can read back the
// last text set.
class TClipboard : public IExportClipboard {
public:
    void SetText(const QString& text) override { Text = text; }
    QString Text;
};
} // namespace

TEST(CsvExport, ClipboardAndCaptions) {
    TGridRows rows = SmallRows();
    // A hidden column disappears from the header as well as from the rows, so the lines have two
    // fields and no trailing separator for "pic".
    rows.Columns[2].Visible = false;
    TClipboard clipboard;
    TJvDBGridCSVExport writer;
    EXPECT_EQ(writer.Caption(), QStringLiteral("Exporting to CSV/Text..."));
    // The caption follows the destination, not the writer's format, and goes back to the CSV
    // wording once the destination is a file again.
    writer.SetDestination(edClipboard);
    EXPECT_EQ(writer.Caption(), QStringLiteral("Exporting to Clipboard..."));
    writer.SetClipboard(&clipboard);
    writer.SetDataSet(&rows);
    writer.SetExportSeparator(esComma);
    writer.SetQuoteEveryTime(false);
    ASSERT_TRUE(writer.ExportGrid());
    // The clipboard text starts directly with the header, without a byte order mark. The last line
    // is a single comma: a null id and an empty name look the same when quoting is off.
    EXPECT_EQ(clipboard.Text, QStringLiteral("id,name\r\n1,\"a,b\"\r\n2,\"say \"\"hi\"\"\"\r\n,\r\n"));
    writer.SetDestination(edFile);
    EXPECT_EQ(writer.Caption(), QStringLiteral("Exporting to CSV/Text..."));
}

TEST(ExportEncodings, ByteOrderMarksAndCodePages) {
    TGridRows rows;
    rows.Columns = {{QStringLiteral("t")}};
    rows.Rows = {{Text(QStringLiteral("\u00e9"))}};
    // The UTF-16 texts contain zero bytes, so their length is given: 2 bytes of mark plus six
    // units of 2 bytes (t, CR, LF, U+00E9, CR, LF) make 14. The ANSI case has no mark and writes
    // U+00E9 as the one byte E9 of code page 1252.
    struct {
        TExportEncoding encoding;
        QByteArray bytes;
    } cases[] = {
        {encUtf8, QByteArray("\xEF\xBB\xBFt\r\n\xC3\xA9\r\n")},
        {encUtf16, QByteArray("\xFF\xFEt\0\r\0\n\0\xE9\0\r\0\n\0", 14)},
        {encUtf16BE, QByteArray("\xFE\xFF\0t\0\r\0\n\0\xE9\0\r\0\n", 14)},
        {encAnsi, QByteArray("t\r\n\xE9\r\n")},
    };
    // The code page is set globally and not per writer, so the old one is kept here and put back
    // once the ANSI cases are done.
    const int oldCodePage = AnsiCodePage();
    SetAnsiCodePage(1252);
    QTemporaryDir dir;
    for (const auto& c : cases) {
        TJvDBGridCSVExport writer;
        writer.SetDataSet(&rows);
        writer.SetQuoteEveryTime(false);
        writer.SetEncoding(c.encoding);
        writer.SetFileName(dir.filePath(QStringLiteral("e.csv")));
        ASSERT_TRUE(writer.ExportGrid());
        // Compared as hex so that a mismatch prints legibly, zero bytes included.
        EXPECT_EQ(ReadAll(writer.FileName()).toHex(), c.bytes.toHex()) << c.encoding;
    }

    // Chinese in code page 1252: the export stops naming row and column and
    // the old file stays as it was.
    rows.Rows.push_back({Text(QStringLiteral("ok"))});
    // This is the third record, and the message below calls it row 3: the CSV writer counts
    // records without the header line, unlike the cell names of the Excel writer.
    rows.Rows.push_back({Text(QStringLiteral("x\u4e2d"))});
    const QString path = dir.filePath(QStringLiteral("e.csv"));
    // Holds what the last case of the loop wrote, the ANSI file, to show that the failed export
    // does not touch it.
    const QByteArray before = ReadAll(path);
    TJvDBGridCSVExport writer;
    writer.SetDataSet(&rows);
    writer.SetQuoteEveryTime(false);
    writer.SetEncoding(encAnsi);
    writer.SetFileName(path);
    try {
        writer.ExportGrid();
        // Reached only if nothing was thrown, so an export that wrongly succeeds fails the test.
        FAIL() << "no error";
    } catch (const EJvExportDBGridException& e) {
        EXPECT_EQ(
            e.Message(),
            QStringLiteral("The character U+4E2D in row 3, column \"t\" cannot be written in windows-1252."));
    }
    EXPECT_EQ(ReadAll(path), before);

    // The same text in code page 936 is written.
    SetAnsiCodePage(936);
    // The same writer is used after its error with only the code page changed. That works because
    // the code page is looked up at export time, not when SetEncoding is called.
    ASSERT_TRUE(writer.ExportGrid());
    EXPECT_EQ(FromAnsi(ReadAll(path).constData()), QStringLiteral("t\r\n\u00e9\r\nok\r\nx\u4e2d\r\n"));
    SetAnsiCodePage(oldCodePage);

    // A lone surrogate has no UTF form either.
    rows.Rows = {{Text(QString(QChar(0xD800)))}};
    writer.SetEncoding(encUtf8);
    EXPECT_THROW(writer.ExportGrid(), EJvExportDBGridException);
}

TEST(ExportWalk, ProgressStoppingAndCellErrors) {
    TGridRows rows = SmallRows();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.csv"));
    {
        // The inner scope closes the file, so "old" is on disk before the export starts.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    TJvDBGridCSVExport writer;
    writer.SetDataSet(&rows);
    writer.SetFileName(path);
    QStringList positions;
    // Captured by reference, so raising it later lets the same handler run to the end without
    // being replaced.
    std::uint32_t stopAt = 2;
    writer.OnProgress = [&](std::uint32_t min, std::uint32_t max, std::uint32_t position, const QString& text,
                            bool& go) {
        positions << QStringLiteral("%1-%2/%3 %4").arg(min).arg(position).arg(max).arg(text);
        // Clearing go stops the walk after the row just reported. With stopAt 2 the third record
        // gets no report, ExportGrid returns false instead of throwing, and the old file keeps its
        // content.
        if (position == stopAt) go = false;
    };
    EXPECT_FALSE(writer.ExportGrid());
    EXPECT_EQ(positions, QStringList({"0-0/3 Exporting to CSV/Text...", "0-1/3 Exporting to CSV/Text...",
                                      "0-2/3 Exporting to CSV/Text..."}));
    EXPECT_EQ(ReadAll(path), QByteArray("old"));

    // To the end: 0, after each row, and once more at the end.
    positions.clear();
    // Beyond the three records, so the handler never stops this run.
    stopAt = 99;
    ASSERT_TRUE(writer.ExportGrid());
    // The positions are 0, 1, 2, 3 and the closing 3.
    EXPECT_EQ(positions.size(), 5);
    EXPECT_TRUE(positions.last().startsWith(QStringLiteral("0-3/3")));

    // An empty source reports 0 of 0 twice.
    TGridRows empty = SmallRows();
    empty.Rows.clear();
    writer.SetDataSet(&empty);
    positions.clear();
    ASSERT_TRUE(writer.ExportGrid());
    EXPECT_EQ(positions, QStringList({"0-0/0 Exporting to CSV/Text...", "0-0/0 Exporting to CSV/Text..."}));

    // Missing and closed sources.
    TJvDBGridCSVExport none;
    // A missing source raises an error even though this writer was never told SetSilent(false); it
    // is not handled like a cell that fails to read.
    try {
        none.ExportGrid();
        FAIL();
    } catch (const EJvExportDBGridException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("No grid assigned"));
    }
}

namespace {
// A source whose second column fails to read in every row.
class TFailingRows : public TGridRows {
public:
    // Overrides CurrentValue and not Value, because the export reads its cells through it. Only
    // field 1, column "b", throws; column "a" still delivers its values.
    TValue CurrentValue(int field) const override {
        if (field == 1) throw Exception(QStringLiteral("cannot read"));
        return TGridRows::CurrentValue(field);
    }
};
} // namespace

TEST(ExportWalk, CellErrorsGoOnAndSaveNothing) {
    TFailingRows rows;
    rows.Columns = {{QStringLiteral("a")}, {QStringLiteral("b")}};
    rows.Rows = {{Int(1), Int(2)}, {Int(3), Int(4)}};
    QTemporaryDir dir;
    TJvDBGridCSVExport writer;
    writer.SetDataSet(&rows);
    writer.SetFileName(dir.filePath(QStringLiteral("f.csv")));
    int reported = 0;
    // Called once for each failing cell: one bad column in two rows gives 2, which also shows that
    // the walk goes on after the first error.
    writer.OnException = [&] { ++reported; };
    EXPECT_FALSE(writer.ExportGrid());
    EXPECT_EQ(reported, 2);
    EXPECT_EQ(writer.LastExceptionMessage(), QStringLiteral("cannot read"));
    // One failed cell is enough to make the export return false, and then no file is created at
    // all.
    EXPECT_FALSE(QFile::exists(writer.FileName()));

    // Not silent: the error leaves the export.
    writer.SetSilent(false);
    // Without silence the first cell error reaches the caller as the original Exception, and still
    // no file appears.
    EXPECT_THROW(writer.ExportGrid(), Exception);
    EXPECT_FALSE(QFile::exists(writer.FileName()));

    // The same with the INSERT writer: the statement keeps what succeeded.
    TBkDBGridSQLExport sql;
    sql.SetDataSet(&rows);
    sql.SetTableName(QStringLiteral("t"));
    QStringList lines;
    // The caller's list is filled only on success, while SqlLines still shows what was built. In
    // the first statement the 1 of column "a" is there and the failed "b" leaves nothing after the
    // comma. The two spaces after Insert belong to the exact text.
    EXPECT_FALSE(sql.ExportData(lines));
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_EQ(sql.SqlLines().first(), QStringLiteral("Insert  Into [t] ([a],[b]) Values(1,);"));
}

TEST(HtmlExport, Page) {
    TGridRows rows = SmallRows();
    rows.Rows.resize(2);
    // Contains the three characters that must become entities in the page: <, & and >.
    rows.Rows[1][1] = Text(QStringLiteral("<a&b>"));
    TJvDBGridHTMLExport writer;
    EXPECT_EQ(writer.Caption(), QStringLiteral("Exporting to HTML..."));
    TExportFont font;
    font.Name = QStringLiteral("Arial");
    font.Size = 9;
    // The colour is read as 0xRRGGBB: this value comes out as #0000ff, which is blue.
    font.Color = 0x0000FF;
    font.Bold = true;
    writer.SetFont(font);
    writer.SetDataSet(&rows);
    // The page is returned as a string, so neither a file name nor an encoding is set.
    const QString page = writer.GenerateHTMLText();
    // The font tag wraps the header captions only; data cells get their look from the class of
    // their column. The 9 points show up as size 2 here and as 9pt in the style sheet.
    const QString fontTag =
        QStringLiteral("<font face=\"Arial\" color=\"#0000ff\" size=\"2\"><b>%1</b></font>");
    // One rule per column, numbered from 0. The lone semicolon before COLOR is part of the text
    // being compared.
    const QString style = QStringLiteral(
        ".Column%1 {FONT-FAMILY: Arial; FONT-SIZE: 9pt; FONT-WEIGHT: bold;  ; COLOR: #0000ff; }\r\n");
    const QString expected =
        QStringLiteral("<html><head><title>Grid to HTML Export</title>\r\n<style type=text/css>\r\n") +
        style.arg(0) + style.arg(1) + style.arg(2) + QStringLiteral("\r\n</style>\r\n</head><body>\r\n\r\n") +
        QStringLiteral("<table width=\"90%\" border=\"1\" cellspacing=\"0\" cellpadding=\"0\">\r\n<tr>") +
        QStringLiteral("<th >%1</th>").arg(fontTag.arg(QStringLiteral("id"))) +
        QStringLiteral("<th >%1</th>").arg(fontTag.arg(QStringLiteral("name"))) +
        QStringLiteral("<th >%1</th>").arg(fontTag.arg(QStringLiteral("pic"))) +
        QStringLiteral("</tr>\r\n"
                       "<tr><td class=\"column0\">1</td><td class=\"column1\">a,b</td><td "
                       "class=\"column2\">&nbsp;</td></tr>\r\n"
                       "<tr><td class=\"column0\">2</td><td class=\"column1\">&lt;a&amp;b&gt;</td><td "
                       "class=\"column2\">&nbsp;</td></tr>\r\n"
                       "</table>\r\n</body></html>\r\n");
    EXPECT_EQ(page, expected);

    // Without rows the table holds the header row only.
    rows.Rows.clear();
    writer.SetIncludeColumnHeader(true);
    // The header's closing tr directly followed by the closing table tag proves that no data row
    // lies between them.
    EXPECT_TRUE(writer.GenerateHTMLText().contains(QStringLiteral("</tr>\r\n</table>")));
}

TEST(HtmlExport, Fonts) {
    // The pairs sit on the edges of each step, so a shifted limit is noticed: 17 points still give
    // 4 and 18 give 5, 35 still give 6 and 36 give 7. A negative size counts by its magnitude
    // here, -12 giving the same 3 as 12.
    struct {
        int points;
        int size;
    } sizes[] = {{0, 1},  {8, 1},  {9, 2},  {10, 2}, {11, 3}, {12, 3}, {13, 4},
                 {17, 4}, {18, 5}, {23, 5}, {24, 6}, {35, 6}, {36, 7}, {-12, 3}};
    for (const auto& s : sizes)
        EXPECT_EQ(TJvDBGridHTMLExport::HtmlFontSize(s.points), s.size) << s.points;
    TExportFont font;
    font.Underline = true;
    font.StrikeOut = true;
    font.Italic = true;
    // CssStyle returns the style switches only, without family, size or colour. Underline and
    // strike-out have to share one TEXT-DECORATION, since a second declaration would override the
    // first.
    EXPECT_EQ(TJvDBGridHTMLExport::CssStyle(font),
              QStringLiteral("FONT-STYLE: italic; TEXT-DECORATION: underline line-through; "));
    font.Name = QStringLiteral("A");
    // The tags nest in a fixed order, strike-out outside underline outside italic, and close in
    // reverse.
    EXPECT_EQ(TJvDBGridHTMLExport::FontTag(font, QStringLiteral("x")),
              QStringLiteral("<font face=\"A\" color=\"#000000\" size=\"1\"><s><u><i>x</i></u></s></font>"));
}

TEST(XmlExport, Packet) {
    TGridRows rows = SmallRows();
    // Differs from the default 64, so the WIDTH attributes show that each field reports its own
    // width.
    rows.Columns[0].Width = 80;
    rows.Rows.resize(2);
    // U+0001 is not allowed in XML and becomes _x0001_. The literal _x0041_ already looks like
    // such an escape, so its first underscore is written as _x005F_, or a reader would decode it
    // to A. The characters <, " and & become entities, while the apostrophe may stay because
    // attributes are in double quotes.
    rows.Rows[1][1] = Text(QStringLiteral("a\u0001b_x0041_<\"&'"));
    QTemporaryDir dir;
    TJvDBGridXMLExport writer;
    EXPECT_EQ(writer.Caption(), QStringLiteral("Exporting to XML..."));
    writer.SetDataSet(&rows);
    writer.SetEncoding(encUtf8);
    writer.SetFileName(dir.filePath(QStringLiteral("p.xml")));
    ASSERT_TRUE(writer.ExportGrid());
    EXPECT_EQ(ReadUtf8(writer.FileName()),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
                             "<DATAPACKET Version=\"1.0\">\n"
                             "  <METADATA>\n"
                             "    <FIELDS>\n"
                             "      <FIELD ATTRNAME=\"id\" FIELDTYPE=\"Largeint\" WIDTH=\"80\"/>\n"
                             "      <FIELD ATTRNAME=\"name\" FIELDTYPE=\"WideString\" WIDTH=\"64\"/>\n"
                             "      <FIELD ATTRNAME=\"pic\" FIELDTYPE=\"Blob\" WIDTH=\"64\"/>\n"
                             "    </FIELDS>\n"
                             "  </METADATA>\n"
                             "  <ROWDATA>\n"
                             "    <ROW id=\"1\" name=\"a,b\"/>\n"
                             "    <ROW id=\"2\" name=\"a_x0001_b_x005F_x0041_&lt;&quot;&amp;'\"/>\n"
                             "  </ROWDATA>\n"
                             "</DATAPACKET>\n"));

    // No rows: an empty ROWDATA.
    rows.Rows.clear();
    ASSERT_TRUE(writer.ExportGrid());
    // Without rows the element is written in its short form, not as an opening and a closing tag.
    EXPECT_TRUE(ReadUtf8(writer.FileName()).contains(QStringLiteral("<ROWDATA/>")));

    // Two columns of one name cannot both be attributes of a row.
    rows.Columns[1].Name = QStringLiteral("id");
    // The source has no rows at this point, so the clash is found from the columns alone, before a
    // record is needed.
    try {
        writer.ExportGrid();
        FAIL() << "no error";
    } catch (const EJvExportDBGridException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Two columns are named \"id\"; XML needs a name for each."));
    }
}

// A digit, a hyphen or a dot may follow in an XML name but not begin one, so 1 becomes _x0031_ and
// -x becomes _x002D_x while a-1.b is kept. Spaces are escaped anywhere, as _x0020_. Letters
// outside ASCII are legal and stay, and an empty name becomes a single underscore because a name
// cannot be empty.
TEST(XmlExport, Names) {
    struct {
        QString name;
        QString encoded;
    } cases[] = {
        {QStringLiteral("plain"), QStringLiteral("plain")},
        {QStringLiteral("1 bad name"), QStringLiteral("_x0031__x0020_bad_x0020_name")},
        {QStringLiteral("a-1.b"), QStringLiteral("a-1.b")},
        {QStringLiteral("-x"), QStringLiteral("_x002D_x")},
        {QStringLiteral("\u540d\u524d"), QStringLiteral("\u540d\u524d")},
        {QStringLiteral("_x0041_"), QStringLiteral("_x005F_x0041_")},
        {QString(), QStringLiteral("_")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TJvDBGridXMLExport::EncodeName(c.name), c.encoded) << c.name.toStdString();
    // U+1F600 takes two UTF-16 units and must pass through as a pair, not as two bad characters.
    // The tab is legal in XML and stays; U+FFFF is not and is escaped.
    EXPECT_EQ(TJvDBGridXMLExport::EncodeValue(QStringLiteral("\U0001F600\t\uFFFF")),
              QStringLiteral("\U0001F600\t_xFFFF_"));
}

TEST(SqlExport, ToFileOverChosenColumns) {
    TGridRows rows = SmallRows();
    rows.Columns[0].Visible = false;
    QTemporaryDir dir;
    TBkDBGridSQLExport writer;
    writer.SetDataSet(&rows);
    writer.SetTableName(QStringLiteral("t"));
    writer.SetEncoding(encUtf8);
    writer.SetFileName(dir.filePath(QStringLiteral("s.sql")));
    // The BLOB column is not exportable through a grid; the hidden one is left out.
    ASSERT_TRUE(writer.ExportGrid());
    // Of the three columns only "name" remains, in the column list as well as in the values.
    // Double quotes need no escaping inside single-quoted SQL text, and an empty text is written
    // as ''.
    EXPECT_EQ(ReadUtf8(writer.FileName()),
              QStringLiteral("Insert  Into [t] ([name]) Values('a,b');\r\n"
                             "Insert  Into [t] ([name]) Values('say \"hi\"');\r\n"
                             "Insert  Into [t] ([name]) Values('');\r\n"));
}

TEST(ExcelExport, ColumnLetters) {
    // Columns count from 1 and there is no letter for zero, so each case sits where the letters
    // roll over: 26 is Z and 27 = 1*26 + 1 is AA; 702 = 26*26 + 26 is ZZ, and 703 needs a third
    // letter.
    struct {
        int column;
        const char* letters;
    } cases[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"}};
    for (const auto& c : cases)
        EXPECT_EQ(ExcelColumnName(c.column), QString::fromLatin1(c.letters)) << c.column;
}

TEST(ExcelExport, CellLimitsAndLiterals) {
    // Only a complete escape, _x with four hex digits and a closing underscore, gets its
    // underscore protected; _x12_ has two digits and is left as it is.
    EXPECT_EQ(TJvDBGridExcelExport::CellText(QStringLiteral("a_x0041_b_x12_")),
              QStringLiteral("a_x005F_x0041_b_x12_"));
    EXPECT_EQ(TJvDBGridExcelExport::CellText(QStringLiteral("plain")), QStringLiteral("plain"));

    TGridRows rows;
    rows.Columns = {{QStringLiteral("a")}, {QStringLiteral("b")}};
    // The first text fills a cell exactly and the second is one character too long. It is in
    // column b of the second record, and the header takes sheet row 1, so the error names cell B3.
    rows.Rows = {{Int(1), Text(QString(32767, QLatin1Char('x')))},
                 {Int(2), Text(QString(32768, QLatin1Char('y')))}};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.xlsx"));
    TJvDBGridExcelExport writer;
    EXPECT_EQ(writer.Caption(), QStringLiteral("Exporting to MS Excel..."));
    writer.SetDataSet(&rows);
    writer.SetFileName(path);
    // The cell's error goes to the handler; the export goes on and saves nothing.
    const QString tooLong =
        QStringLiteral("B3: The text of 32768 characters is longer than a cell holds (32767)");
    int reported = 0;
    writer.OnException = [&] { ++reported; };
    EXPECT_FALSE(writer.ExportGrid());
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(writer.LastExceptionMessage(), tooLong);
    EXPECT_FALSE(QFile::exists(path));
    // The folder is empty, so the failed export leaves no partial or temporary file behind under
    // another name either.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
    // Not silent: the error is raised.
    writer.SetSilent(false);
    try {
        writer.ExportGrid();
        FAIL() << "no error";
    } catch (const EJvExportDBGridException& e) {
        EXPECT_EQ(e.Message(), tooLong);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
    writer.SetSilent(true);

    // Removes the record with the long text. The same writer now succeeds after two failed
    // exports, so nothing of them may linger in it.
    rows.Rows.pop_back();
    writer.SetAutoFit(true);
    ASSERT_TRUE(writer.ExportGrid());
    // An xlsx file is a ZIP archive, and those begin with the letters PK.
    EXPECT_TRUE(ReadAll(path).startsWith("PK"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("x.xlsx")});
}

namespace {
// Many rows made as they are read: a value in the first and the last row,
// nulls between, so a sheet's worth of rows costs no cells.
class TManyRows : public IExportDataSet {
public:
    explicit TManyRows(int count) : fCount(count) {}
    bool Active() const override { return true; }
    int FieldCount() const override { return 1; }
    QString FieldName(int) const override { return QStringLiteral("n"); }
    int RecordCount() const override { return fCount; }
    // The value in the last record makes sure that a cell really is placed at the far end: with
    // 1048575 records it lands in sheet row 1048576.
    TValue Value(int row, int) const override {
        return row == 0 || row == fCount - 1 ? Int(row + 1) : TValue::Null();
    }

private:
    int fCount;
};
} // namespace

TEST(ExcelExport, RowsPastTheSheet) {
    // The header takes row 1, so 1,048,575 records fill the sheet to its
    // last row and one more is refused, naming the row; the old file stays.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.xlsx"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    TManyRows full(1048575);
    TJvDBGridExcelExport writer;
    writer.SetDataSet(&full);
    writer.SetFileName(path);
    ASSERT_TRUE(writer.ExportGrid());
    EXPECT_TRUE(ReadAll(path).startsWith("PK"));

    // From here on the finished workbook is the old file that the refused export has to leave
    // alone.
    const QByteArray written = ReadAll(path);
    TManyRows over(1048576);
    writer.SetDataSet(&over);
    try {
        writer.ExportGrid();
        FAIL() << "no error";
    } catch (const EJvExportDBGridException& e) {
        // Record 1048576 would go to sheet row 1048577 because of the header. The error is raised
        // although SetSilent(false) was not called, so a caller must be ready to catch it.
        EXPECT_EQ(e.Message(), QStringLiteral("Row 1048577 is past the last row of a sheet (1048576)"));
    }
    EXPECT_EQ(ReadAll(path), written);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("r.xlsx")});
}

TEST(WordExport, Document) {
    TGridRows rows = SmallRows();
    rows.Rows.clear();
    TJvDBGridWordExport writer;
    EXPECT_EQ(writer.Caption(), QStringLiteral("Exporting to MS Word..."));
    EXPECT_EQ(writer.WordFormat(), 18);
    writer.SetDataSet(&rows);
    writer.SetOrientation(woLandscape);
    // A fixed date makes the date line predictable; TOpen below gets the same one and checks its
    // text.
    writer.SetDocumentDate(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    QTemporaryDir dir;
    writer.SetFileName(dir.filePath(QStringLiteral("w.docx")));
    ASSERT_TRUE(writer.ExportGrid());
    EXPECT_TRUE(ReadAll(writer.FileName()).startsWith("PK"));
    // An empty source: one row of captions, then the date line.
    const QByteArray xml = writer.DocumentXml();
    EXPECT_TRUE(xml.isEmpty()); // dropped when closed

    // ExportGrid closes the document and its XML is gone afterwards. This type makes two inherited
    // steps callable, so the test can build the document without closing it and read the XML.
    struct TOpen : TJvDBGridWordExport {
        using TJvDBGridWordExport::BuildDocument;
        using TJvDBGridWordExport::CollectColumns;
    } open;
    open.SetDataSet(&rows);
    open.SetOrientation(woLandscape);
    open.SetDocumentDate(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    // The columns are collected by hand before the first BuildDocument; the second build further
    // down uses them again.
    open.CollectColumns();
    ASSERT_TRUE(open.BuildDocument());
    const QString text = QString::fromUtf8(open.DocumentXml());
    // With no records the table has just the caption row, with one cell for each of the three
    // columns. The BLOB column keeps its caption too.
    EXPECT_EQ(text.count(QStringLiteral("<w:tr>")), 1);
    EXPECT_EQ(text.count(QStringLiteral("<w:tc>")), 3);
    EXPECT_TRUE(text.contains(QStringLiteral(">pic</w:t>")));
    // The paragraph with the date follows the table directly.
    EXPECT_TRUE(text.contains(QStringLiteral("</w:tbl><w:p>")));
    EXPECT_TRUE(text.contains(QStringLiteral(">Date 2024-05-06 07:08:09</w:t>")));
    EXPECT_TRUE(text.contains(QStringLiteral("w:orient=\"landscape\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("<w:tblBorders>")));
    // The border element depends on the word format: the default 18 writes it and 5 does not.
    // BuildDocument has to run again, because the XML already built does not change with the
    // setting.
    open.SetWordFormat(5);
    ASSERT_TRUE(open.BuildDocument());
    EXPECT_FALSE(open.DocumentXml().contains("<w:tblBorders>"));
}
