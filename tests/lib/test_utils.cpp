/*
 * Covers the small helpers for text, files, folders, messages and field type names. Most text
 * tests run through a table of cases and print the case on failure. The message tests install a
 * RecordingSink, let the message functions run through it and compare what was said, in order.
 * SetMessageSink returns the sink that was active before, and each of these tests puts it back at
 * its end.
 */
#include "lib/exception.h"
#include "lib/messages.h"
#include "lib/utils.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

// A line without text is still copied, only its separator is dropped: "a", " ", "b" gives "a",
// then the blank, then ",b". An empty first line therefore leaves a comma at the start when text
// follows.
TEST(JoinLines, SeparatorOnlyBeforeLinesWithText) {
    struct Case {
        QStringList lines;
        QString joined;
    };
    const Case cases[] = {
        {{}, ""},
        {{"a"}, "a"},
        {{"a", " ", "b"}, "a ,b"}, // the blank line stays, no separator before it
        {{"a", "b", ""}, "a,b"},
        {{"a", "\t\r", "b"}, "a\t\r,b"}, // control characters count as blank
        {{"", "a"}, ",a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JoinLines(c.lines, u','), c.joined) << c.lines.join('|').toStdString();
}

TEST(TextTests, TrueAndIntegerTexts) {
    struct Case {
        const char* text;
        bool isTrue;
        bool isInteger;
    };
    // The two tests are independent of each other: "1" passes both, while " 1" is an integer but
    // not a true text. Integers must fit 32 bits, so -2147483648 passes and 2147483648 does not.
    const Case cases[] = {
        {"True", true, false},        {"TRUE", true, false}, {"1", true, true},
        {"yes", false, false},        {" 1", false, true},   {"true ", false, false},
        {"0", false, true},           {"12", false, true},   {"1.0", false, false},
        {"1a", false, false},         {"", false, false},    {"-2147483648", false, true},
        {"2147483648", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsTrueText(QString::fromLatin1(c.text)), c.isTrue) << c.text;
        // " 1" converts: the integer conversion skips leading blanks.
        EXPECT_EQ(IsIntegerText(QString::fromLatin1(c.text)), c.isInteger) << c.text;
    }
}

TEST(CommaText, ReadAndWrite) {
    // text: what a cell or a check list holds; items: what the reader gives;
    // written: what the writer makes of those items (empty: the text itself).
    struct Case {
        const char* name;
        const char* text;
        QStringList items;
        const char* written;
    };
    const Case cases[] = {
        {"empty", "", {}, ""},
        {"plain", "a,b", {"a", "b"}, ""},
        {"blank after comma separates", "a, b", {"a", "b"}, "a,b"},
        {"unquoted blank separates", "a b", {"a", "b"}, "a,b"},
        {"blank name quoted", "\"first name\",x", {"first name", "x"}, ""},
        {"comma inside quotes", "\"a,b\",c", {"a,b", "c"}, ""},
        {"doubled quote", "\"say \"\"hi\"\"\"", {"say \"hi\""}, ""},
        {"tab quoted", "\"a\tb\"", {"a\tb"}, ""},
        {"trailing comma gives an empty item", "a,", {"a", ""}, "a,"},
        {"bracketed name stays as typed", "[a]b],c", {"[a]b]", "c"}, ""},
        {"non-ASCII", "\"名 前\",列", {"名 前", "列"}, ""},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(ReadCommaText(text), c.items) << c.name;
        // An empty written text stands for "same as the input". It is filled in only where the
        // writer normalises, as with "a b", which comes back as "a,b".
        const QString written = *c.written ? QString::fromUtf8(c.written) : text;
        EXPECT_EQ(WriteCommaText(c.items), written) << c.name;
        // Whatever the writer produces must read back as the same items, even where the text
        // itself has changed.
        EXPECT_EQ(ReadCommaText(WriteCommaText(c.items)), c.items) << c.name;
    }
}

TEST(LowerAsciiChar, OnlyAsciiCapitals) {
    EXPECT_EQ(LowerAsciiChar('A'), 'a');
    EXPECT_EQ(LowerAsciiChar('Z'), 'z');
    EXPECT_EQ(LowerAsciiChar('a'), 'a');
    // The characters directly before A and after Z in ASCII catch a range that is one too wide.
    EXPECT_EQ(LowerAsciiChar('@'), '@');
    EXPECT_EQ(LowerAsciiChar('['), '[');
    // A byte above 127 must pass unchanged. The casts are needed because char may be signed, so
    // that 0xC4 does not fit it directly.
    EXPECT_EQ(LowerAsciiChar(static_cast<char>(0xC4)), static_cast<char>(0xC4));
}

TEST(FileSize, MissingPathsGiveZero) {
    QTemporaryDir dir;
    const QString path = dir.filePath("data.bin");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1234, 'x'));
    // Closing flushes the buffered bytes. Before that the size on disk could still be less than
    // 1234.
    file.close();
    EXPECT_EQ(GetFileSize64(path), 1234);
    EXPECT_EQ(GetFileSize32(path), 1234);
    EXPECT_EQ(GetFileSize64(dir.filePath("missing")), 0);
    EXPECT_EQ(GetFileSize32(""), 0);

    // Makes the temporary folder the current one, so that the bare file name below leads to the
    // same file.
    QDir::setCurrent(dir.path());
    EXPECT_EQ(GetFileSize32("data.bin"), 1234); // relative paths are made absolute
}

TEST(ShellFolder, EndsInExactlyOneSlash) {
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    // The value ends in two slashes and the result must end in one, which shows that surplus
    // slashes are removed and not just a missing one added.
    qputenv("XDG_CONFIG_HOME", "/tmp/corvale-test-config//");
    EXPECT_EQ(GetShellFolderPath(TShellFolder::sfAppData), "/tmp/corvale-test-config/");
    EXPECT_EQ(ConfigurationFolder(), "/tmp/corvale-test-config/Brannock/Corvale/");
    qputenv("XDG_CONFIG_HOME", saved);
    for (TShellFolder f : {TShellFolder::sfAppData, TShellFolder::sfLocalAppData, TShellFolder::sfPersonal}) {
        const QString path = GetShellFolderPath(f);
        EXPECT_TRUE(path.endsWith('/') && !path.endsWith("//")) << path.toStdString();
    }
}

namespace {
// Stores each message as one line with its kind in front, so a test can compare kind, text and
// order in a single list. For questions it also notes the default answer and returns whatever
// answer is set to.
struct RecordingSink : IMessageSink {
    QStringList said;
    bool answer = true;
    void Error(const QString& t) override { said << "Error:" + t; }
    void Information(const QString& t) override { said << "Information:" + t; }
    bool WarningYesNo(const QString& t, TDefaultAnswer defaultAnswer) override {
        said << "Warning:" + t + (defaultAnswer == daNo ? " [No]" : " [Yes]");
        return answer;
    }
};
} // namespace

TEST(Messages, GoThroughTheInstalledSink) {
    RecordingSink sink;
    // The sink lives on the stack of the test, so the previous one must be installed again before
    // the function ends, or the global pointer would outlast it.
    IMessageSink* previous = SetMessageSink(&sink);
    MsgError("ERROR:x!");
    MsgInformation("Ok!");
    EXPECT_TRUE(MsgWarningYesNo("Drop?"));
    sink.answer = false;
    EXPECT_FALSE(MsgWarningYesNo("Analyze?", daYes));
    // A question without a default answer defaults to No.
    EXPECT_EQ(sink.said, QStringList({"Error:ERROR:x!", "Information:Ok!", "Warning:Drop? [No]",
                                      "Warning:Analyze? [Yes]"}));
    SetMessageSink(previous);
    // Runs after the recording sink has been removed, so the answer here does not come from its
    // answer field.
    EXPECT_FALSE(MsgWarningYesNo("no sink: always No"));
}

// RunReported returns true when the action ends normally and false when it throws an Exception.
// The success text is said only in the first case, and without one a success stays silent, so the
// second call adds nothing to the list.
TEST(Messages, RunReportedSaysTheOutcomeOfAnAction) {
    RecordingSink sink;
    IMessageSink* previous = SetMessageSink(&sink);
    const auto fail = [] { throw Exception(QStringLiteral("disk full")); };
    EXPECT_TRUE(RunReported([] {}, QStringLiteral("Saved Ok!")));
    EXPECT_TRUE(RunReported([] {}));
    EXPECT_FALSE(RunReported(fail, QStringLiteral("Saved Ok!")));
    // The third argument is a pattern for the error message, where %1 is replaced by the text of
    // the exception.
    EXPECT_FALSE(RunReported(fail, QString(), QStringLiteral("ERROR:%1")));
    // Only the program's own exceptions are reported here.
    EXPECT_THROW(RunReported([] { throw std::runtime_error("other"); }), std::runtime_error);
    EXPECT_EQ(sink.said, QStringList({"Information:Saved Ok!", "Error:disk full", "Error:ERROR:disk full"}));
    SetMessageSink(previous);
}

#include "lib/fieldtype.h"

TEST(FieldType, NamesRoundTrip) {
    EXPECT_EQ(FieldTypeName(ftInteger), "ftInteger");
    EXPECT_EQ(FieldTypeName(ftSingle), "ftSingle");
    TFieldType type = ftUnknown;
    EXPECT_TRUE(FieldTypeFromName("ftWideMemo", type));
    EXPECT_EQ(type, ftWideMemo);
    EXPECT_FALSE(FieldTypeFromName("ftNothing", type));
    // A failed lookup leaves the output argument as it was, so callers have to look at the return
    // value and not at the type.
    EXPECT_EQ(type, ftWideMemo);
}
