// The delimited-text reader: quoting, line ends, separators, encodings with
// and without a byte-order mark, and the bad files it refuses with their line.
#include "lib/csvreader.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <sys/stat.h>

#include <thread>

namespace {

// Every record as its fields joined by "|", the header first.
QStringList Records(const TCsvReader& reader) {
    // The header goes in first, so element 0 is there even when nothing was read. A value that
    // itself held a bar would look like two fields here.
    QStringList records{reader.FieldNames().join(u'|')};
    for (qsizetype r = 0; r < reader.RecordCount(); ++r) {
        QStringList fields;
        for (int f = 0; f < reader.FieldCount(); ++f)
            fields << reader.Value(r, f);
        records << fields.join(u'|');
    }
    return records;
}

// ICU converts from the string's own UTF-16 units, which are taken as little-endian, so this
// relies on a little-endian host. No byte-order mark is written, and callers put one in front when
// they need it.
QByteArray Encode(const QString& text, const char* charset) {
    UErrorCode status = U_ZERO_ERROR;
    // Four bytes per UTF-16 unit is more than the charsets used here need, since a character of
    // one unit takes at most three bytes in UTF-8. The extra 16 leave room even for an empty text.
    QByteArray out(text.size() * 4 + 16, '\0');
    const int32_t n = ucnv_convert(charset, "UTF-16LE", out.data(), static_cast<int32_t>(out.size()),
                                   reinterpret_cast<const char*>(text.utf16()),
                                   static_cast<int32_t>(text.size() * 2), &status);
    EXPECT_TRUE(U_SUCCESS(status)) << charset;
    // The call returns the number of bytes written. Without the cut, the unused zero bytes would
    // follow the text and be read as part of the file.
    out.resize(n);
    return out;
}

// The text is UTF-8 and ends at its first zero byte, so a case cannot contain a NUL. The name
// appears in a failure message to tell the cases of one loop apart.
struct TParseCase {
    const char* name;
    const char* text;
    char16_t separator;
    QStringList expected; // header, then the records
};

} // namespace

TEST(CsvReader, SplitsRecordsAndFields) {
    // A quote is special when it opens a field: x"y stays as it is, while "x"y gives xy. A doubled
    // quote inside quotes gives one, so """x""" becomes "x" with its quotes kept. CR counts as a
    // line end just before LF; alone it is data. Blank lines at the end are dropped, unlike a
    // blank line between records, which is refused further down.
    const TParseCase cases[] = {
        {"plain", "a,b\n1,2\n", u',', {"a|b", "1|2"}},
        {"no final line end", "a,b\n1,2", u',', {"a|b", "1|2"}},
        {"crlf", "a,b\r\n1,2\r\n3,4", u',', {"a|b", "1|2", "3|4"}},
        {"lone cr stays", "a,b\n1\r2,3\r\n", u',', {"a|b", "1\r2|3"}},
        {"lone cr at the end stays", "a\nx\r", u',', {"a", "x\r"}},
        {"quoted separator", "a,b\n\"1,5\",2\n", u',', {"a|b", "1,5|2"}},
        {"doubled quote", "a\n\"say \"\"hi\"\"\"\n", u',', {"a", "say \"hi\""}},
        {"empty quoted", "a,b\n\"\",x\n", u',', {"a|b", "|x"}},
        {"line breaks inside quotes", "a,b\n\"l1\nl2\r\nl3\",z\n", u',', {"a|b", "l1\nl2\r\nl3|z"}},
        {"quote inside unquoted", "a,b\nx\"y,2\n", u',', {"a|b", "x\"y|2"}},
        {"text after closing quote", "a,b\n\"x\"y,2\n", u',', {"a|b", "xy|2"}},
        {"empty fields", "a,b,c\n,,\n", u',', {"a|b|c", "||"}},
        {"trailing blank lines", "a\n1\n\n\r\n", u',', {"a", "1"}},
        {"header only", "a,b\n", u',', {"a|b"}},
        {"semicolon", "a;b\n1,5;2\n", u';', {"a|b", "1,5|2"}},
        {"bar", "a|b\n1|2\n", u'|', {"a|b", "1|2"}},
        {"tab", "a\tb\n1 x\t2\n", u'\t', {"a|b", "1 x|2"}},
        {"space", "a b\n\"1 2\" 3\n", u' ', {"a|b", "1 2|3"}},
        {"cjk", "名前,値\n東京,\"北京\"\n", u',', {"名前|値", "東京|北京"}},
        {"ideographic comma", "名前、値\n東京、\"北、京\"\n", u'、', {"名前|値", "東京|北、京"}},
        {"values move after a doubled quote",
         "a,b\r\n\"\"\"x\"\"\",yz\r\n\"p\"\"\",q\r\n",
         u',',
         {"a|b", "\"x\"|yz", "p\"|q"}},
    };
    for (const TParseCase& c : cases) {
        // A new reader for each case keeps the separator and records of one case out of the next.
        TCsvReader reader;
        reader.Separator = QChar(c.separator);
        reader.ReadText(QString::fromUtf8(c.text));
        EXPECT_EQ(Records(reader), c.expected) << c.name;
    }
}

TEST(CsvReader, RecordsKnowTheLineTheyStartOn) {
    TCsvReader reader;
    reader.ReadText("a,b\n1,\"x\ny\"\n2,3\r\n\"\n\n\",4\n5,6");
    ASSERT_EQ(reader.RecordCount(), 4);
    EXPECT_EQ(reader.Line(0), 2);
    EXPECT_EQ(reader.Line(1), 4);
    EXPECT_EQ(reader.Line(2), 5);
    EXPECT_EQ(reader.Line(3), 8);
}

TEST(CsvReader, WithoutHeaderTheDefinedNamesCountTheFields) {
    TCsvReader reader;
    reader.HasHeader = false;
    reader.DefinedNames = {"id", "name"};
    reader.ReadText("1,x\n2,y\n");
    EXPECT_EQ(Records(reader), QStringList({"id|name", "1|x", "2|y"}));
    EXPECT_EQ(reader.Line(0), 1);
    try {
        // Three fields against two defined names must be refused. The same reader is used again,
        // so its settings have to outlast the first read.
        reader.ReadText("1,x,3\n");
        FAIL() << "a record with three fields was read";
    } catch (const ECsvError& e) {
        EXPECT_EQ(e.Line(), 1);
    }
}

TEST(CsvReader, DecodesEachEncodingWithAndWithoutByteOrderMark) {
    // The sample mixes characters of one, two and three UTF-8 bytes and has a CRLF inside quotes,
    // so both decoding and the handling of line ends are tested in each encoding.
    const QString text = QString::fromUtf8("名,v\n\"東京\r\nx\",ü€\n");
    const QStringList expected{"名|v", "東京\r\nx|ü€"};
    struct {
        const char* charset;
        TCsvEncoding encoding;
        // Empty means the file has no mark and the chosen encoding must be enough by itself.
        QByteArray bom;
    } cases[] = {
        {"UTF-8", TCsvEncoding::Utf8, ""},       {"UTF-8", TCsvEncoding::Utf8, "\xEF\xBB\xBF"},
        {"UTF-16LE", TCsvEncoding::Utf16LE, ""}, {"UTF-16LE", TCsvEncoding::Utf16LE, "\xFF\xFE"},
        {"UTF-16BE", TCsvEncoding::Utf16BE, ""}, {"UTF-16BE", TCsvEncoding::Utf16BE, "\xFE\xFF"},
    };
    for (const auto& c : cases) {
        TCsvReader reader;
        reader.Encoding = c.encoding;
        reader.ReadBytes(c.bom + Encode(text, c.charset));
        EXPECT_EQ(Records(reader), expected) << c.charset << " bom " << c.bom.size();
        // The mark decides, whatever encoding was chosen; it never starts the first name.
        if (!c.bom.isEmpty()) {
            // Reading again with the same reader also shows that the new records replace the old
            // ones instead of being added to them.
            reader.Encoding = TCsvEncoding::Ansi;
            reader.ReadBytes(c.bom + Encode(text, c.charset));
            EXPECT_EQ(Records(reader), expected) << c.charset << " chosen as ANSI";
        }
    }
}

TEST(CsvReader, AnsiIsTheLegacyCodePage) {
    TCsvReader reader;
    reader.Encoding = TCsvEncoding::Ansi;
    reader.AnsiCodePage = 1252;
    // In code page 1252 the byte E9 is é, 80 is the euro sign, and 93 and 94 are curly quotes.
    // Curly quotes do not quote a field, so they stay in the value.
    reader.ReadBytes("caf\xE9,\x80\n\x93q\x94,x\n");
    EXPECT_EQ(Records(reader), QStringList({"café|€", "“q”|x"}));
    // A code page changed between two reads must apply to the next one. In this one a Chinese
    // character takes two bytes, and the comma inside quotes must still be told from a separator.
    reader.AnsiCodePage = 936;
    const QString chinese = QString::fromUtf8("名称,数量\n北京,\"上海,广州\"\n");
    reader.ReadBytes(Encode(chinese, "windows-936"));
    EXPECT_EQ(Records(reader), QStringList({"名称|数量", "北京|上海,广州"}));
}

TEST(CsvReader, RefusesBadFilesWithTheirLine) {
    struct {
        const char* name;
        QByteArray bytes;
        TCsvEncoding encoding;
        int codePage;
        int line;
    } cases[] = {
        {"short record", "a,b\n1,2\n3\n4,5\n", TCsvEncoding::Utf8, 1252, 3},
        {"long record", "a,b\n1,2,3\n", TCsvEncoding::Utf8, 1252, 2},
        {"blank line inside", "a,b\n1,2\n\n3,4\n", TCsvEncoding::Utf8, 1252, 3},
        {"ragged after a multi-line field", "a,b\n\"x\ny\",2\n3\n", TCsvEncoding::Utf8, 1252, 4},
        {"quote never closed", "a,b\n1,2\n\"open,3\n4,5\n", TCsvEncoding::Utf8, 1252, 3},
        {"invalid utf-8", "a,b\n1,2\n3,\xC3\x28\n", TCsvEncoding::Utf8, 1252, 3},
        {"overlong utf-8", "a\n\xC0\xAF\n", TCsvEncoding::Utf8, 1252, 2},
        {"odd utf-16le", QByteArray("a\0\n\0b\0\n\0c", 9), TCsvEncoding::Utf16LE, 1252, 3},
        {"odd utf-16be", QByteArray("\0a\0\n\0", 5), TCsvEncoding::Utf16BE, 1252, 2},
        {"lone surrogate", QByteArray("a\0\n\0\x00\xD8x\0", 8), TCsvEncoding::Utf16LE, 1252, 2},
        {"invalid cp936", "a\n\xB1\xB1\n\x81\x20\n", TCsvEncoding::Ansi, 936, 3},
    };
    for (const auto& c : cases) {
        TCsvReader reader;
        reader.Encoding = c.encoding;
        reader.AnsiCodePage = c.codePage;
        try {
            reader.ReadBytes(c.bytes);
            // This records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << c.name << ": read without an error";
        } catch (const ECsvError& e) {
            EXPECT_EQ(e.Line(), c.line) << c.name << ": " << e.what();
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("line %1: ").arg(c.line))) << e.what();
        }
    }
}

// UTF-8 is checked without ICU: every sequence must be refused exactly when
// ICU refuses it, at the same line.
TEST(CsvReader, RefusesTheUtf8ThatIcuRefuses) {
    // Many of these sit on either side of a limit. ED 9F BF is U+D7FF, the last character before
    // the surrogates, and ED A0 80 would be the first surrogate. F4 8F BF BF is U+10FFFF, and F4
    // 90 80 80 lies just beyond. Others are overlong, cut short or start with a continuation byte;
    // the last is broken by a line end.
    const QByteArray sequences[] = {
        "\x7F",
        "\xC2\x80",
        "\xDF\xBF",
        "\xC1\xBF",
        "\xC2",
        "\xC2\x7F",
        "\xE0\xA0\x80",
        "\xE0\x9F\xBF",
        "\xED\x9F\xBF",
        "\xED\xA0\x80",
        "\xED\xBF\xBF",
        "\xEE\x80\x80",
        "\xEF\xBF\xBF",
        "\xEF\xBF",
        "\xF0\x90\x80\x80",
        "\xF0\x8F\xBF\xBF",
        "\xF4\x8F\xBF\xBF",
        "\xF4\x90\x80\x80",
        "\xF5\x80\x80\x80",
        "\xF8\x88\x80\x80\x80",
        "\x80",
        "\xBF",
        "\xFE",
        "\xFF",
        "\xE2\x82\n\xAC",
    };
    for (const QByteArray& sequence : sequences) {
        // At the start, in the middle of a run of ASCII longer than eight
        // bytes, and at the very end of the file.
        const QByteArray files[] = {"a\n" + sequence + "\n",
                                    "a\n0123456789abcdef" + sequence + "0123456789abcdef\n",
                                    "a\nxy" + sequence};
        for (const QByteArray& bytes : files) {
            // Lines count from 1, so 0 can stand for "read without an error" on both sides.
            int icuLine = 0;
            try {
                TCsvReader::Decode(bytes, TCsvEncoding::Utf8, 1252);
            } catch (const ECsvError& e) {
                icuLine = e.Line();
            }
            int line = 0;
            TCsvReader reader;
            try {
                reader.ReadBytes(bytes);
            } catch (const ECsvError& e) {
                line = e.Line();
            }
            // One comparison covers both questions: whether the two agree to refuse the bytes, and
            // at which line. The hex dump shows bytes that could not be printed as text.
            EXPECT_EQ(line, icuLine) << bytes.toHex(' ').constData();
            if (line == 0) {
                // The header is the first line of the decoded text and the only value is the
                // second, which section number 1 picks out, with or without a line end after it.
                EXPECT_EQ(reader.Value(0, 0),
                          TCsvReader::Decode(bytes, TCsvEncoding::Utf8, 1252).section(u'\n', 1, 1));
            }
        }
    }
}

TEST(CsvReader, ReadsAFileAndReportsOneItCannotOpen) {
    QTemporaryDir dir;
    const QString path = dir.filePath("t.csv");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x;y\r\n1;2\r\n");
    // Closing writes out any buffered bytes before the reader opens the same path.
    file.close();
    TCsvReader reader;
    reader.Separator = u';';
    reader.ReadFile(path);
    EXPECT_EQ(Records(reader), QStringList({"x|y", "1|2"}));
    EXPECT_THROW(reader.ReadFile(dir.filePath("missing.csv")), Exception);
}

// A pipe has no size: its text is read to the end all the same.
TEST(CsvReader, ReadsAPipe) {
    QTemporaryDir dir;
    const QString path = dir.filePath("pipe.csv");
    ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // Opening a pipe for writing waits until someone opens it for reading, so the writer needs a
    // thread of its own. The file closes as the lambda ends, which gives the reader its end of
    // file.
    std::thread writer([&] {
        QFile out(path);
        if (out.open(QIODevice::WriteOnly)) out.write("a,b\n1,\"x\ny\"\n");
    });
    TCsvReader reader;
    reader.ReadFile(path);
    // The thread uses the local path by reference and must be joined before both go out of scope.
    writer.join();
    EXPECT_EQ(Records(reader), QStringList({"a|b", "1|x\ny"}));
}

TEST(CsvReader, EmptyFileHasNoRecords) {
    TCsvReader reader;
    // No bytes means no header either: this is not an error, and the field count is zero.
    reader.ReadBytes(QByteArray());
    EXPECT_EQ(reader.RecordCount(), 0);
    EXPECT_EQ(reader.FieldCount(), 0);
}
