/*
 * Checks the escaping of text for RTF and the filling of RTF templates from variables and
 * datasets. Both are table-driven: a parameterised test runs once per case, and the merge cases
 * share the data that SchemaData builds. Bands such as <<#tables>> to <</tables>> repeat for each
 * row, and a detail band inside its master shows only the matching rows. Further tests make sure
 * that values cannot add control words or groups, and that faulty templates or data raise an
 * Exception.
 */
#include "lib/exception.h"
#include "lib/rtfmerge.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// The name also becomes the last part of the test name, so it must be unique in its table and
// consist of letters, digits or underscores.
struct EscapeCase {
    const char* name;
    QString value;
    QByteArray rtf;
};

// GoogleTest finds this overload through the namespace of the type and prints the short name
// instead of the raw bytes of the struct. It has to stay in the same namespace as EscapeCase.
void PrintTo(const EscapeCase& c, std::ostream* os) {
    *os << c.name;
}

class RtfEscapeTest : public testing::TestWithParam<EscapeCase> {};

TEST_P(RtfEscapeTest, WritesPlainRtfText) {
    EXPECT_EQ(RtfEscape(GetParam().value), GetParam().rtf);
}

INSTANTIATE_TEST_SUITE_P(
    Values, RtfEscapeTest,
    testing::Values(EscapeCase{"Ascii", QStringLiteral("Customer_1 (id)"), "Customer_1 (id)"},
                    EscapeCase{"Backslash", QStringLiteral("a\\b"), "a\\\\b"},
                    EscapeCase{"Braces", QStringLiteral("{x}"), "\\{x\\}"},
                    EscapeCase{"Tab", QStringLiteral("a\tb"), "a\\tab b"},
                    EscapeCase{"CrLfIsOneBreak", QStringLiteral("a\r\nb"), "a\\line b"},
                    EscapeCase{"LfAndLoneCr", QStringLiteral("a\nb\rc"), "a\\line b\\line c"},
                    EscapeCase{"OtherControl", QString(QChar(0x01)), "\\'01"},
                    EscapeCase{"Latin", QStringLiteral("é"), "\\u233?"},
                    // Above 0x7fff the number is negative: 0x8868 (表) is 34920 - 65536.
                    EscapeCase{"Cjk", QStringLiteral("顧客表"), "\\u-26521?\\u23458?\\u-30616?"},
                    // U+1F600 is the pair D83D DE00.
                    EscapeCase{"EmojiBeyondBmp", QStringLiteral("😀"), "\\u-10179?\\u-8704?"},
                    EscapeCase{"InjectedControlWords", QStringLiteral("}\\par{\\rtf1 x}"),
                               "\\}\\\\par\\{\\\\rtf1 x\\}"}),
    [](const testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

// Three datasets cover the cases: tables is a master with three rows, tableinfo its detail, and
// views has a field but no rows.
TRtfMergeData SchemaData() {
    TRtfMergeData data;
    data.Variables.insert(QStringLiteral("DatabaseName"), QStringLiteral("Chinook"));
    data.Datasets.append({QStringLiteral("tables"),
                          {QStringLiteral("ID"), QStringLiteral("Name")},
                          {{"1", "Album"}, {"2", "Artist"}, {"3", "Empty"}},
                          {},
                          {},
                          {}});
    // The last three values link the rows to their master: a row belongs to the tables row whose
    // ID equals its ParentID. Album (1) thus gets AlbumId and Title, Artist (2) gets Name, and
    // Empty (3) gets nothing.
    data.Datasets.append({QStringLiteral("tableinfo"),
                          {QStringLiteral("ID"), QStringLiteral("ParentID"), QStringLiteral("Field")},
                          {{"1", "1", "AlbumId"}, {"2", "1", "Title"}, {"3", "2", "Name"}},
                          QStringLiteral("tables"),
                          QStringLiteral("ID"),
                          QStringLiteral("ParentID")});
    data.Datasets.append({QStringLiteral("views"), {QStringLiteral("Name")}, {}, {}, {}, {}});
    return data;
}

struct MergeCase {
    const char* name;
    QByteArray rtfTemplate;
    QByteArray merged;
};

void PrintTo(const MergeCase& c, std::ostream* os) {
    *os << c.name;
}

class RtfMergeTest : public testing::TestWithParam<MergeCase> {};

TEST_P(RtfMergeTest, FillsTheTemplate) {
    EXPECT_EQ(RtfMerge(GetParam().rtfTemplate, SchemaData()), GetParam().merged);
}

// Outside a band a field takes the first row, so tables.Name gives Album, and without rows it
// gives an empty text. In the nested case the blank before each field belongs to the inner band,
// which is why Empty ends right after its colon.
INSTANTIATE_TEST_SUITE_P(
    Templates, RtfMergeTest,
    testing::Values(
        MergeCase{"TextOnly", "{\\rtf1 plain\\par}", "{\\rtf1 plain\\par}"},
        MergeCase{"Variable", "{\\b <<DatabaseName>>}", "{\\b Chinook}"},
        MergeCase{"FlatBand", "<<#tables>><<tables.Name>>\\par <</tables>>",
                  "Album\\par Artist\\par Empty\\par "},
        MergeCase{"NestedBandsFollowTheMaster",
                  "<<#tables>>[<<tables.Name>>:<<#tableinfo>> <<tableinfo.Field>><</tableinfo>>]<</tables>>",
                  "[Album: AlbumId Title][Artist: Name][Empty:]"},
        MergeCase{"DetailOutsideItsMasterGivesAllRows", "<<#tableinfo>><<tableinfo.Field>>;<</tableinfo>>",
                  "AlbumId;Title;Name;"},
        MergeCase{"EmptyBand", "a<<#views>>never<<views.Name>><</views>>b", "ab"},
        MergeCase{"FieldOutsideBandReadsFirstRow", "<<tables.Name>>/<<views.Name>>", "Album/"},
        MergeCase{"NamesIgnoreCase", "<<#TABLES>><<Tables.NAME>> <</tables>>", "Album Artist Empty "}),
    [](const testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.name); });

TEST(RtfMerge, ValuesCannotInjectRtf) {
    TRtfMergeData data;
    data.Variables.insert(QStringLiteral("DatabaseName"), QStringLiteral("{\\rtf1 evil}"));
    data.Datasets.append({QStringLiteral("t"),
                          {QStringLiteral("DDL")},
                          {{QStringLiteral("CREATE TABLE \"}\\par\" (x)")}},
                          {},
                          {},
                          {}});
    // The value ends up inside the group of the template. An unescaped brace in it would close
    // that group early, and an unescaped \par would become a real paragraph.
    const QByteArray merged = RtfMerge("{\\rtf1 <<DatabaseName>>\\par <<#t>><<t.DDL>><</t>>}", data);
    EXPECT_EQ(merged, "{\\rtf1 \\{\\\\rtf1 evil\\}\\par CREATE TABLE \"\\}\\\\par\" (x)}");
    // The groups still balance: only the template's own braces are unescaped.
    int depth = 0;
    for (qsizetype i = 0; i < merged.size(); ++i) {
        if (merged[i] == '\\') {
            ++i;
            continue;
        }
        if (merged[i] == '{') ++depth;
        if (merged[i] == '}') --depth;
        // A negative depth means that a group was closed before it was opened, which the final
        // check for 0 could miss.
        ASSERT_GE(depth, 0);
    }
    EXPECT_EQ(depth, 0);
}

TEST(RtfMerge, MalformedTemplatesAreRefused) {
    // In order: a band without an end, an end without a band, an end with another name, then an
    // unknown dataset, field and variable, and a band over an unknown dataset.
    const QByteArray broken[] = {
        "<<#tables>>never closed", "<</tables>>",        "<<#tables>><</views>>", "<<nosuch.Name>>",
        "<<tables.NoSuchField>>",  "<<NoSuchVariable>>", "<<#nosuch>><</nosuch>>"};
    for (const QByteArray& text : broken)
        EXPECT_THROW(RtfMerge(text, SchemaData()), Exception) << text.constData();
}

TEST(RtfMerge, UnknownMasterIsRefused) {
    TRtfMergeData data;
    data.Datasets.append({QStringLiteral("d"), {QStringLiteral("ID")}, {}, QStringLiteral("nosuch"), {}, {}});
    // The template "x" does not use the dataset at all, so the link to the master must be checked
    // for all data before or apart from the merging.
    EXPECT_THROW(RtfMerge("x", data), Exception);
}

} // namespace
