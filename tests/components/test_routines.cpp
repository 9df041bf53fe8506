// The type mapper, identifier quoting, number reading and the date patterns.
#include "components/asqlite3db.h"
#include "components/sqlitemapper.h"
#include "components/sqlitemonitor.h"
#include "support/testsupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Checks the routines that turn names, types, numbers and dates into text and back. The mapper
// tests fill a mapper through AddMapping, which appends to the mapper's own collection, so the
// order of calls is the order in which entries are searched. Quoting is tested twice: first as
// plain text, then by running SQL built from awkward names and comparing the result with what the
// shell finds in the same file. The date tests pass format settings explicitly, with
// GermanSettings as the shared set, so their results do not depend on the locale of the machine.
void AddMapping(TBkSqliteMapper& mapper, const char* dataType, TFieldType type, bool enabled = true) {
    TMapItem* item = mapper.Mappings()->Add();
    item->SetDataType(QString::fromUtf8(dataType));
    item->SetFieldType(type);
    item->SetEnabled(enabled);
}

// With no mappings at all the lookup gives the default type, ftWideString. Case folding has to
// reach beyond ASCII, since "ära" must find "ÄRA".
TEST(Mapper, FirstEnabledMatchWithoutRegardToCase) {
    TBkSqliteMapper mapper;
    EXPECT_EQ(mapper.GetFieldTypeByDataType(QStringLiteral("integer")), ftWideString);
    AddMapping(mapper, "INTEGER", ftInteger);
    AddMapping(mapper, "integer", ftLargeint);
    AddMapping(mapper, "text", ftWideMemo, false);
    AddMapping(mapper, "TEXT", ftWideMemo);
    AddMapping(mapper, "name", ftWideString);
    AddMapping(mapper, "ÄRA", ftDate);
    EXPECT_EQ(mapper.GetFieldTypeByDataType(QStringLiteral("integer")), ftInteger);
    EXPECT_EQ(mapper.GetFieldTypeByDataType(QStringLiteral("text")), ftWideMemo);
    EXPECT_EQ(mapper.GetFieldTypeByDataType(QStringLiteral("unknown")), ftWideString);
    EXPECT_EQ(mapper.GetFieldTypeByDataType(QStringLiteral("ära")), ftDate);

    // The encoding is applied when a type is looked up: entries added as ftWideMemo and
    // ftWideString now come back as ftMemo and ftString, and the default narrows in the same way.
    mapper.SetEncoding(emAnsi);
    EXPECT_EQ(mapper.GetDefaultFieldType(), ftString);
    EXPECT_EQ(mapper.GetFieldTypeByDataType(QStringLiteral("text")), ftMemo);
    EXPECT_EQ(mapper.GetFieldTypeByDataType(QStringLiteral("name")), ftString);
    EXPECT_EQ(mapper.GetFieldTypeByDataType(QStringLiteral("unknown")), ftString);
    // Item 0 is the "INTEGER" entry. Once it is disabled, the search goes on to the second one,
    // "integer", and gives ftLargeint.
    mapper.Mappings()->Items(0)->SetEnabled(false);
    EXPECT_EQ(mapper.GetFieldTypeByDataType(QStringLiteral("INTEGER")), ftLargeint);
}

TEST(Mapper, DataTypeByFieldType) {
    TBkSqliteMapper mapper;
    AddMapping(mapper, "bigint", ftLargeint);
    AddMapping(mapper, "int", ftInteger, false);
    AddMapping(mapper, "INTEGER", ftInteger);
    // ftAutoInc has no entry of its own and still yields INTEGER. For ftInteger the disabled "int"
    // is passed over, and ftBlob, which nothing maps, falls back to varchar.
    EXPECT_EQ(mapper.GetDataTypeByFieldType(ftAutoInc), QStringLiteral("INTEGER"));
    EXPECT_EQ(mapper.GetDataTypeByFieldType(ftInteger), QStringLiteral("INTEGER"));
    EXPECT_EQ(mapper.GetDataTypeByFieldType(ftLargeint), QStringLiteral("bigint"));
    EXPECT_EQ(mapper.GetDataTypeByFieldType(ftBlob), QStringLiteral("varchar"));

    // Writing the mappings copies the items; the mapper keeps its own.
    TMapCollection other;
    TMapItem* item = other.Add();
    item->SetDataType(QStringLiteral("real"));
    item->SetFieldType(ftFloat);
    mapper.SetMappings(&other);
    item->SetFieldType(ftCurrency);
    // A count of 1 shows that the collection was replaced: the three entries added before are
    // gone, not joined by the new one.
    ASSERT_EQ(mapper.Mappings()->Count(), 1);
    EXPECT_EQ(mapper.GetFieldTypeByDataType(QStringLiteral("REAL")), ftFloat);
}

// Brackets are the normal form. They have no way to escape a closing bracket, so a name holding
// one is put in double quotes, with inner double quotes doubled: a"]b becomes "a""]b". An opening
// bracket alone does no harm and stays in brackets. Trimming comes before this choice and happens
// only on request.
TEST(QuoteIdentifierText, Forms) {
    const struct {
        const char* name;
        bool trim;
        const char* quoted;
    } cases[] = {
        {"my table", false, "[my table]"},
        {"  padded  ", true, "[padded]"},
        {"  padded  ", false, "[  padded  ]"},
        {"[odd]", false, "\"[odd]\""},
        {" [odd] ", true, "\"[odd]\""},
        {"a]b", false, "\"a]b\""},
        {"a\"]b", false, "\"a\"\"]b\""},
        {"a\"b", false, "[a\"b]"},
        {"", false, "[]"},
        {"[", false, "[[]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuoteIdentifier(QString::fromUtf8(c.name), c.trim), QString::fromUtf8(c.quoted)) << c.name;
}

// Every hostile name, used as a table and a column name in generated SQL,
// reaches exactly the object it names: the shell sees the same names.
TEST(QuoteIdentifierText, HostileNamesHitTheirObject) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/names.db");
    TASQLite3DB db;
    db.SetDatabase(path);
    db.SetConnected(true);
    // The victim table is the control: one of the names below carries a drop statement for it,
    // which would run if quoting let the name end early.
    db.SQLite3_ExecSQL(QStringLiteral("create table victim(a); insert into victim values (1)"));
    const char* const names[] = {
        "plain",
        "with space",
        "quote\"inside",
        "single'quote",
        "[bracketed]",
        "close]bracket",
        "open[",
        "semi;drop table victim;--",
        "Grüße",
        "名前",
        "tab\tname",
        "\"]\"",
        "[x",
        "x]",
        "select",
        "`tick`",
    };
    int n = 0;
    for (const char* raw : names) {
        const QString name = QString::fromUtf8(raw);
        // The suffix goes on before quoting, so it becomes part of the name. Added afterwards it
        // would stand outside the closing bracket or quote.
        const QString table = QuoteIdentifier(name + QStringLiteral("_t"));
        const QString column = QuoteIdentifier(name);
        db.SQLite3_ExecSQL(QStringLiteral("create table %1 (%2 integer, other text)").arg(table, column));
        db.SQLite3_ExecSQL(QStringLiteral("insert into %1 (%2, other) values (7, 'x')").arg(table, column));
        // In an expression the quoted name is the column, never a text.
        db.SQLite3_ExecSQL(
            QStringLiteral("update %1 set %2 = %2 + 1, other = 'y' where %2 = '7'").arg(table, column));
        // The row starts as 7 and x. Comparing the integer column with '7' converts the text to a
        // number, so the row matches and becomes 8 and y. Were the quoted name taken as a text,
        // the condition would be false and the result would not be 8y.
        EXPECT_EQ(db.GetStrResult(QStringLiteral("select %2 || other from %1").arg(table, column)),
                  QStringLiteral("8y"))
            << raw;
        QStringList fields;
        // The name is passed here unquoted; quoting it is the job of GetFieldNames. Entries come
        // back as name=type.
        db.GetFieldNames(QString(), name + QStringLiteral("_t"), fields);
        EXPECT_EQ(fields, QStringList({name + QStringLiteral("=integer"), QStringLiteral("other=text")}))
            << raw;
        ++n;
    }
    db.SetConnected(false);
    // The shell lists exactly the tables made, and the victim is untouched.
    QStringList expected{QStringLiteral("victim")};
    for (const char* raw : names)
        expected << QString::fromUtf8(raw) + QStringLiteral("_t");
    // Both lists are sorted by the same Qt comparison, because the query gives no order and
    // SQLite's collation need not agree with Qt's.
    expected.sort();
    QStringList listed =
        testsupport::RunShell(path, "select name from sqlite_master where type = 'table';").split(u'\n');
    // A name holding a line break would split; none does here.
    listed.sort();
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(testsupport::RunShell(path, "select count(*) from victim;"), QStringLiteral("1"));
    EXPECT_EQ(n, int(std::size(names)));
}

// The whole text must be a number within 64 bits. One past the maximum gives 0, not the nearest
// limit, so a caller cannot tell a failed read from a real zero.
TEST(SafeConversions, Int64) {
    EXPECT_EQ(SafeStrToInt64(QStringLiteral("12a")), 0);
    EXPECT_EQ(SafeStrToInt64(QStringLiteral("9223372036854775807")), INT64_MAX);
    EXPECT_EQ(SafeStrToInt64(QStringLiteral("-9223372036854775808")), INT64_MIN);
    EXPECT_EQ(SafeStrToInt64(QStringLiteral("9223372036854775808")), 0);
    EXPECT_EQ(SafeStrToInt64(QString()), 0);
    EXPECT_EQ(SafeStrToInt64(QStringLiteral("1.5")), 0);
    EXPECT_EQ(SafeStrToInt64(QStringLiteral("-42")), -42);
}

TFormatSettings GermanSettings() {
    TFormatSettings s;
    s.DateSeparator = u'.';
    s.TimeSeparator = u':';
    s.DecimalSeparator = u',';
    // The slash in a pattern is a placeholder for DateSeparator, so this one writes and reads
    // 05.03.2014.
    s.ShortDateFormat = QStringLiteral("DD/MM/YYYY");
    s.LongTimeFormat = QStringLiteral("HH:NN:SS");
    s.ShortTimeFormat = QStringLiteral("HH:NN");
    s.TwoDigitYearCenturyWindow = 50;
    return s;
}

TEST(DatePatterns, FormatWithStoredPatterns) {
    // Single-digit parts show whether padding is applied, and an hour past noon tells the 12-hour
    // form from the 24-hour form.
    const QDateTime value = MakeDateTime(QDate(2014, 3, 5), QTime(17, 8, 9, 4));
    TFormatSettings us;
    us.DateSeparator = u'/';
    us.TimeSeparator = u':';
    us.ShortDateFormat = QStringLiteral("M/D/YYYY");
    us.LongTimeFormat = QStringLiteral("h:nn:ss AM/PM");
    // A slash turns into the date separator while a hyphen is copied as it is, as is text in
    // either kind of quotes. An AM/PM mark switches the hour to twelve-hour form, so 17 becomes 5,
    // and ddddd stands for the whole short date pattern.
    const struct {
        const char* pattern;
        const TFormatSettings settings;
        const char* text;
    } cases[] = {
        {"YYYY/MM/DD", GermanSettings(), "2014.03.05"},
        {"DD/MM/YY HH:NN:SS.ZZZ", GermanSettings(), "05.03.14 17:08:09.004"},
        {"hh:mm", GermanSettings(), "17:08"}, // MM right after an hour is minutes
        {"YYYY-MM-DD\"T\"HH:NN", GermanSettings(), "2014-03-05T17:08"},
        {"'Year' YYYY", GermanSettings(), "Year 2014"},
        {"h:nn AMPM", us, "5:08 PM"},
        {"ddddd", us, "3/5/2014"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTime(QLatin1String(c.pattern), value, c.settings), QLatin1String(c.text))
            << c.pattern;
}

TEST(DatePatterns, ReadInTheOrderOfTheShortDatePattern) {
    const TFormatSettings de = GermanSettings();
    const TFormatSettings iso = IsoFormatSettings();
    TFormatSettings us;
    us.DateSeparator = u'/';
    us.TimeSeparator = u':';
    us.ShortDateFormat = QStringLiteral("M/D/YYYY");
    QDateTime v;
    ASSERT_TRUE(TryStrToDate(QStringLiteral("05.03.2014"), de, v));
    EXPECT_EQ(v, MakeDateTime(QDate(2014, 3, 5)));
    ASSERT_TRUE(TryStrToDate(QStringLiteral("3/5/2014"), us, v));
    EXPECT_EQ(v, MakeDateTime(QDate(2014, 3, 5)));
    ASSERT_TRUE(TryStrToDateTime(QStringLiteral("2014-03-05 07:08:09"), iso, v));
    EXPECT_EQ(v, MakeDateTime(QDate(2014, 3, 5), QTime(7, 8, 9)));
    // The fraction is a decimal part of a second: .5 means 500 milliseconds, not 5.
    ASSERT_TRUE(TryStrToDateTime(QStringLiteral("2014-03-05 07:08:09.5"), iso, v));
    EXPECT_EQ(v.time(), QTime(7, 8, 9, 500));
    ASSERT_TRUE(TryStrToTime(QStringLiteral("5:08 PM"), us, v));
    EXPECT_EQ(v.time(), QTime(17, 8));
    ASSERT_TRUE(TryStrToDate(QStringLiteral("05.03.14"), de, v));
    // Just the last two digits are compared, which leaves the choice of century open.
    EXPECT_EQ(v.date().year() % 100, 14);

    // Unreadable texts: no error, the zero date.
    for (const char* text :
         {"", "2014-02-30", "05/03/2014", "yesterday", "12:99", "2014-03-05 7", "1.2.3.4"}) {
        EXPECT_FALSE(TryStrToDateTime(QLatin1String(text), de, v)) << text;
        EXPECT_EQ(SafeStrToDate(QLatin1String(text), de), ZeroDateTime()) << text;
    }
    EXPECT_EQ(ZeroDateTime(), MakeDateTime(QDate(1899, 12, 30)));
}

// The whole part counts days and the fraction is the time of day, even before the zero date. So
// 6:00 on 29 December 1899 is one day back plus a quarter written as -1.25, not -0.75 as plain
// subtraction would give.
TEST(DatePatterns, DaysSinceTheZeroDate) {
    EXPECT_EQ(DateTimeToDays(ZeroDateTime()), 0.0);
    EXPECT_EQ(DateTimeToDays(MakeDateTime(QDate(1900, 1, 1), QTime(6, 0))), 2.25);
    EXPECT_EQ(DateTimeToDays(MakeDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);
    EXPECT_EQ(DaysToDateTime(-1.25), MakeDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    const QDateTime v = MakeDateTime(QDate(2014, 3, 5), QTime(7, 8, 9, 4));
    // The value carries 4 milliseconds, so the way through a floating-point day count must round
    // back to the exact millisecond.
    EXPECT_EQ(DaysToDateTime(DateTimeToDays(v)), v);
}

} // namespace
