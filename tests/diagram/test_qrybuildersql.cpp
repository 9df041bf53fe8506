// The query builder's statement, assembled from grid columns, tables and
// links: exact texts.
#include "diagram/qrybuildersql.h"

#include <gtest/gtest.h>

namespace {

// Makes a visible column. The alias ties it to its table: most tests leave the table name empty
// and still get the right prefix. The alias comes first here, while a table entry has it last.
TQBColumn Col(const QString& alias, const QString& field, const QString& table = QString()) {
    TQBColumn column;
    column.Field = field;
    column.Table = table;
    column.Alias = alias;
    column.Show = QStringLiteral("Show");
    return column;
}

// An empty Show keeps a column out of the SELECT list while its sorting or grouping still counts.
// The helpers take and return a column by value, so they can be nested, as in
// Hidden(Sorted(Col(...))).
TQBColumn Hidden(TQBColumn column) {
    column.Show.clear();
    return column;
}

// An empty function means a plain column; a name such as "Count" makes it an aggregate.
TQBColumn Sorted(TQBColumn column, const char* sort, const char* function = "") {
    column.Sort = QString::fromLatin1(sort);
    column.Function = QString::fromLatin1(function);
    return column;
}

TQBColumn Grouped(TQBColumn column) {
    column.Group = QStringLiteral("Group");
    return column;
}

// The table numbers are positions in the list of tables passed along with the links. The arguments
// read as table, field, table, field, but the structure holds both tables first, so they are
// reordered here.
TQBLink Link(int table1, const QString& field1, int table2, const QString& field2, int type = qltInner,
             int op = 0) {
    return TQBLink{table1, table2, field1, field2, type, op};
}

TQBTable Main(const QString& name, const QString& alias) {
    return TQBTable{QStringLiteral("main"), name, alias};
}

// Runs both steps, assembling the clauses and then writing them out. A refusal comes back as text
// such as "<refused 1>", so a test that expects a statement fails with the reason in view.
QString Sql(const QList<TQBColumn>& columns, const QList<TQBTable>& tables, const QList<TQBLink>& links,
            bool aliases = true) {
    TQBStatementParts parts;
    const TQBAssembleResult result = AssembleQueryParts(columns, tables, links, aliases, parts);
    if (result != TQBAssembleResult::Ok) return QStringLiteral("<refused %1>").arg(static_cast<int>(result));
    return GenerateQuerySql(parts);
}

} // namespace

// Lets GoogleTest show a QString as readable text when a comparison fails. It has to stand outside
// the unnamed namespace, because the lookup goes by the namespace of QString, the global one.
void PrintTo(const QString& text, std::ostream* os) {
    *os << text.toStdString();
}

// The plain case sets the layout for all the others: two spaces after the keyword, a carriage
// return and line feed after each clause, and no JOIN for an inner link, whose condition goes to
// WHERE.
TEST(QueryBuilderSql, InnerLinkStandsInWhereAndBothTablesInFrom) {
    const QList<TQBTable> tables{Main("Album", "A"), Main("Artist", "A2")};
    EXPECT_EQ(Sql({Col("A", "Title", "Album"), Col("A2", "Name", "Artist")}, tables,
                  {Link(0, "ArtistId", 1, "ArtistId")}),
              "SELECT  [A].[Title], [A2].[Name]\r\n"
              "FROM  main.[Album] [A], main.[Artist] [A2]\r\n"
              "WHERE  [A].[ArtistId]=[A2].[ArtistId]\r\n");
}

TEST(QueryBuilderSql, LongClausesWrapAfterSeventyCharacters) {
    const QList<TQBTable> tables{Main("Customer", "C")};
    QList<TQBColumn> columns;
    for (const char* field : {"CustomerId", "FirstName", "LastName", "Company", "Address", "City", "State"})
        columns << Col("C", field);
    // The keyword and the separators count towards the length. Three columns bring the line to 59
    // characters and the fourth to 74, past 70, so the break comes after the fourth. The comma and
    // blank stay at the end of the line, and the next one is indented by two spaces.
    EXPECT_EQ(Sql(columns, tables, {}),
              "SELECT  [C].[CustomerId], [C].[FirstName], [C].[LastName], [C].[Company], \r\n"
              "  [C].[Address], [C].[City], [C].[State]\r\n"
              "FROM  main.[Customer] [C]\r\n");
}

// A visible aggregate is sorted by its place in the SELECT list: COUNT is column 2 and SUM column
// 3. The plain Country column is sorted by name, and "Asc" adds no word because ascending is the
// default in SQL.
TEST(QueryBuilderSql, GroupedAggregatesAreOrderedByResultColumn) {
    const QList<TQBTable> tables{Main("Customer", "C"), Main("Invoice", "I")};
    const QList<TQBColumn> columns{
        Grouped(Col("C", "Country")), Sorted(Col("I", "InvoiceId"), "Desc", "Count"),
        Sorted(Col("I", "Total"), "Asc", "Sum"), Sorted(Col("C", "Country"), "Asc")};
    EXPECT_EQ(Sql(columns, tables, {Link(0, "CustomerId", 1, "CustomerId")}),
              "SELECT  [C].[Country], COUNT([I].[InvoiceId]), SUM([I].[Total]), [C].[Country]\r\n"
              "FROM  main.[Customer] [C], main.[Invoice] [I]\r\n"
              "WHERE  [C].[CustomerId]=[I].[CustomerId]\r\n"
              "GROUP BY  [C].[Country]\r\n"
              "ORDER BY  2 DESC, 3, [C].[Country]\r\n");
}

// A hidden column has no place in the SELECT list that a number could point to, so ORDER BY
// repeats the whole COUNT expression.
TEST(QueryBuilderSql, HiddenSortedAggregateIsOrderedByItsExpression) {
    const QList<TQBTable> tables{Main("Track", "T")};
    const QList<TQBColumn> columns{Grouped(Col("T", "AlbumId")),
                                   Hidden(Sorted(Col("T", "TrackId"), "Desc", "Count"))};
    EXPECT_EQ(Sql(columns, tables, {}), "SELECT  [T].[AlbumId]\r\n"
                                        "FROM  main.[Track] [T]\r\n"
                                        "GROUP BY  [T].[AlbumId]\r\n"
                                        "ORDER BY  COUNT([T].[TrackId]) DESC\r\n");
}

TEST(QueryBuilderSql, NothingToSelectIsRefused) {
    const QList<TQBTable> tables{Main("Track", "T")};
    TQBStatementParts parts;
    EXPECT_EQ(AssembleQueryParts({}, tables, {}, true, parts), TQBAssembleResult::NoColumns);
    // One hidden column gives the same result as no columns at all: what counts is whether
    // anything is left to select.
    EXPECT_EQ(AssembleQueryParts({Hidden(Col("T", "Name"))}, tables, {}, true, parts),
              TQBAssembleResult::NoColumns);
    EXPECT_TRUE(parts.SQLcolumns.isEmpty());
}

// Walks through the operator numbers 0 to 5, which stand for =, <, >, <=, >= and <>, and then the
// outer joins. For outer joins "where" is null, because the condition moves into the ON part and
// no WHERE clause is written.
TEST(QueryBuilderSql, EachJoinKindAndOperator) {
    struct Case {
        const char* name;
        int type;
        int op;
        const char* from;
        const char* where;
    };
    const Case cases[] = {
        {"inner =", qltInner, 0, "main.[Artist] [A], main.[Album] [A2]", "[A].[ArtistId]=[A2].[ArtistId]"},
        {"inner <", qltInner, 1, "main.[Artist] [A], main.[Album] [A2]", "[A].[ArtistId]<[A2].[ArtistId]"},
        {"inner >", qltInner, 2, "main.[Artist] [A], main.[Album] [A2]", "[A].[ArtistId]>[A2].[ArtistId]"},
        {"inner <=", qltInner, 3, "main.[Artist] [A], main.[Album] [A2]", "[A].[ArtistId]<=[A2].[ArtistId]"},
        {"inner >=", qltInner, 4, "main.[Artist] [A], main.[Album] [A2]", "[A].[ArtistId]>=[A2].[ArtistId]"},
        {"inner <>", qltInner, 5, "main.[Artist] [A], main.[Album] [A2]", "[A].[ArtistId]<>[A2].[ArtistId]"},
        {"left outer", qltLeftOuter, 0,
         "main.[Artist] [A] LEFT OUTER JOIN main.[Album] [A2] ON [A].[ArtistId]=[A2].[ArtistId]", nullptr},
        {"right outer is a swapped left outer", qltRightOuter, 3,
         "main.[Album] [A2] LEFT OUTER JOIN main.[Artist] [A] ON [A].[ArtistId]<=[A2].[ArtistId]", nullptr},
        {"full outer", qltFullOuter, 5,
         "main.[Artist] [A] FULL OUTER JOIN main.[Album] [A2] ON [A].[ArtistId]<>[A2].[ArtistId]", nullptr},
    };
    // Only the order of the tables changes for a right outer link. Its condition keeps both sides
    // and the operator as given, so [A]<=[A2] must not be turned round with the tables.
    const QList<TQBTable> tables{Main("Artist", "A"), Main("Album", "A2")};
    for (const Case& c : cases) {
        QString expected = QStringLiteral("SELECT  [A].[Name]\r\nFROM  %1\r\n").arg(QLatin1String(c.from));
        if (c.where) expected += QStringLiteral("WHERE  %1\r\n").arg(QLatin1String(c.where));
        EXPECT_EQ(Sql({Col("A", "Name")}, tables, {Link(0, "ArtistId", 1, "ArtistId", c.type, c.op)}),
                  expected)
            << c.name;
    }
}

// A FROM entry is one item: a long chain stays on one line.
TEST(QueryBuilderSql, OuterLinksSharingATableAreOneChain) {
    const QList<TQBTable> tables{Main("Track", "T"), Main("Album", "A"), Main("Genre", "G")};
    const QList<TQBColumn> columns{Col("T", "Name"), Col("A", "Title"), Col("G", "Name")};
    // The second link is a right outer one from Genre to Track, so it keeps all rows of Track.
    // Track is also the kept side of the first link, which lets both joins hang on it in one
    // chain, with Genre added as a left outer join.
    EXPECT_EQ(Sql(columns, tables,
                  {Link(0, "AlbumId", 1, "AlbumId", qltLeftOuter),
                   Link(2, "GenreId", 0, "GenreId", qltRightOuter)}),
              "SELECT  [T].[Name], [A].[Title], [G].[Name]\r\n"
              "FROM  main.[Track] [T] LEFT OUTER JOIN main.[Album] [A] ON [T].[AlbumId]=[A].[AlbumId] "
              "LEFT OUTER JOIN main.[Genre] [G] ON [G].[GenreId]=[T].[GenreId]\r\n");
}

TEST(QueryBuilderSql, ChainStartsAtThePreservedTable) {
    // The first link names Album first, but Album is preserved by no link.
    const QList<TQBTable> tables{Main("Album", "A"), Main("Artist", "A2"), Main("Track", "T")};
    // The two right outer links keep Artist, and the left outer link keeps Album against Track.
    // Artist is the one table that is not the optional side of a link, so the chain starts there,
    // then adds Album and then Track. The first and third links join the same two tables and share
    // one ON part with AND, although another link stands between them in the list.
    EXPECT_EQ(
        Sql({Col("A2", "Name")}, tables,
            {Link(0, "ArtistId", 1, "ArtistId", qltRightOuter),
             Link(0, "AlbumId", 2, "AlbumId", qltLeftOuter), Link(0, "Title", 1, "Name", qltRightOuter)}),
        "SELECT  [A2].[Name]\r\n"
        "FROM  main.[Artist] [A2] LEFT OUTER JOIN main.[Album] [A] ON [A].[ArtistId]=[A2].[ArtistId] AND "
        "[A].[Title]=[A2].[Name] LEFT OUTER JOIN main.[Track] [T] ON [A].[AlbumId]=[T].[AlbumId]\r\n");
}

// Album and Customer both want all their rows kept against Artist. Neither can come first without
// making the other optional, so no chain of left joins fits and the query is refused.
TEST(QueryBuilderSql, OuterLinksWithoutACommonPreservedTableAreRefused) {
    const QList<TQBTable> tables{Main("Album", "A"), Main("Artist", "A2"), Main("Customer", "C")};
    TQBStatementParts parts;
    EXPECT_EQ(AssembleQueryParts({Col("A", "Title")}, tables,
                                 {Link(0, "ArtistId", 1, "ArtistId", qltLeftOuter),
                                  Link(2, "FirstName", 1, "Name", qltLeftOuter)},
                                 true, parts),
              TQBAssembleResult::OuterLinksUnordered);
}

TEST(QueryBuilderSql, SelfJoinAndLinksWithoutTables) {
    const QList<TQBTable> tables{Main("Employee", "E"), Main("Employee", "E2")};
    // The aliases E and E2 keep the two copies of one table apart. Links with table number -1 or 7
    // point outside the list and are passed over without spoiling the rest.
    EXPECT_EQ(Sql({Col("E", "LastName"), Col("E2", "LastName")}, tables,
                  {Link(0, "ReportsTo", 1, "EmployeeId", qltLeftOuter), Link(-1, "x", 1, "y"),
                   Link(0, "x", 7, "y", qltLeftOuter)}),
              "SELECT  [E].[LastName], [E2].[LastName]\r\n"
              "FROM  main.[Employee] [E] LEFT OUTER JOIN main.[Employee] [E2] ON "
              "[E].[ReportsTo]=[E2].[EmployeeId]\r\n");
    // Two fields of one table instance only filter its rows.
    EXPECT_EQ(Sql({Col("E", "LastName")}, {Main("Employee", "E")},
                  {Link(0, "ReportsTo", 0, "EmployeeId", qltLeftOuter, 5)}),
              "SELECT  [E].[LastName]\r\n"
              "FROM  main.[Employee] [E]\r\n"
              "WHERE  [E].[ReportsTo]<>[E].[EmployeeId]\r\n");
}

TEST(QueryBuilderSql, NamesAreQuotedAsStoredAndTablesQualified) {
    // Square brackets are the usual quotes, but a name that contains "]" would end them early and
    // gets double quotes instead. The schemas main, temp and aux stay bare, while "my db" is
    // bracketed.
    const QList<TQBTable> tables{
        TQBTable{"aux", "Artist", "X"},
        Main("a]b", "a"),
        Main("Order Details", "O"),
        Main("1st", "1"),
        TQBTable{"my db", QString::fromUtf8("\xF0\x9F\x98\x80tbl"), QString::fromUtf8("\xF0\x9F\x98\x80")},
        TQBTable{"temp", "k", "group"}};
    // The star stays unquoted, or it would be read as a column name. A double quote inside a name
    // is harmless within brackets. Letters outside ASCII are written as UTF-8 escapes, and the
    // character after such an escape must not be a hex digit, or it would become part of it.
    const QList<TQBColumn> columns{
        Col("X", "*"),
        Col("a", "first name"),
        Col("a", "first"),
        Grouped(Col("O", "Group")),
        Sorted(Col("1", "a=b"), "Desc"),
        Col(QString::fromUtf8("\xF0\x9F\x98\x80"), QString::fromUtf8("\xC3\x84name")),
        Col("group", "x\"y")};
    EXPECT_EQ(Sql(columns, tables, {Link(1, "a]b", 2, "Order Id")}),
              QString::fromUtf8(
                  "SELECT  [X].*, [a].[first name], [a].[first], [O].[Group], [1].[a=b], "
                  "[\xF0\x9F\x98\x80].[\xC3\x84name], \r\n"
                  "  [group].[x\"y]\r\n"
                  "FROM  aux.[Artist] [X], main.\"a]b\" [a], main.[Order Details] [O], main.[1st] [1], \r\n"
                  "  [my db].[\xF0\x9F\x98\x80tbl] [\xF0\x9F\x98\x80], temp.[k] [group]\r\n"
                  "WHERE  [a].\"a]b\"=[O].[Order Id]\r\n"
                  "GROUP BY  [O].[Group]\r\n"
                  "ORDER BY  [1].[a=b] DESC\r\n"));
}

// With aliases off, the schema and table name take their place before each column, in SELECT and
// in ON alike, and FROM lists the tables without an alias.
TEST(QueryBuilderSql, WithoutAliasesTablesNameThemselves) {
    const QList<TQBTable> tables{Main("Album", "A"), TQBTable{"aux", "Artist", "A2"}};
    EXPECT_EQ(Sql({Col("A", "Title", "Album"), Col("A2", "Name", "Artist")}, tables,
                  {Link(0, "ArtistId", 1, "ArtistId", qltLeftOuter)}, false),
              "SELECT  main.[Album].[Title], aux.[Artist].[Name]\r\n"
              "FROM  main.[Album] LEFT OUTER JOIN aux.[Artist] ON "
              "main.[Album].[ArtistId]=aux.[Artist].[ArtistId]\r\n");
}

TEST(QueryBuilderSql, TablePlacedTwiceWithOneAliasIsOneFromEntry) {
    // "G" and "g" differ only in case and so count as one alias. The table is listed once, with
    // the spelling of the first entry.
    const QList<TQBTable> tables{Main("Genre", "G"), Main("Genre", "g")};
    EXPECT_EQ(Sql({Col("G", "Name")}, tables, {}), "SELECT  [G].[Name]\r\nFROM  main.[Genre] [G]\r\n");
}
