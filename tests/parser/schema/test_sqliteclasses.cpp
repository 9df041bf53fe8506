/*
 * Pins down what the schema objects do with the names, texts and lists given to them. The first
 * two tests cover the free functions that take quotes off; the rest check which properties apply
 * that dequoting, in constructors as well as setters, and which keep the text as written. Lists
 * are held through shared pointers: an absent one counts as empty, and one that is handed in stays
 * shared with its builder. The tests share no state, so they can run in any order.
 */
#include "parser/schema/sqliteclasses.h"

#include <gtest/gtest.h>

using namespace schema;

// The opening character decides everything: it selects the closing character and which doubled
// quote is reduced. One layer is removed, so "[[x]]" keeps its inner brackets, and a text that
// only ends in a bracket is left alone.
TEST(DequoteIdentifier, UndoesExactlyOneQuoting) {
    struct Case {
        QString text, expected;
    };
    const Case cases[] = {
        {"[My Table]", "My Table"},
        {R"("a""b""c")", R"(a"b"c)"}, // a doubled quote inside stands for one
        {R"("a""b")", R"(a"b)"},
        {"'it''s'", "it's"},
        {"`a``b`", "a`b"},
        {"[a\"\"b]", "a\"\"b"},  // brackets have no escape
        {R"("it''s")", "it''s"}, // only the enclosing quote's doubles
        {R"("""")", R"(")"},
        {R"("""x""")", R"("x")"}, // quotes kept from the name itself
        {"[abc", "abc"},          // no closing bracket
        {R"("a""b)", R"(a"b)"},   // no closing quote
        {"'", ""},                // a lone apostrophe
        {"abc", "abc"},
        {R"(a""b)", R"(a""b)"}, // not quoted: unchanged
        {"", ""},
        {"`t`", "t"},
        {"'s'", "s"},
        {"[[x]]", "[x]"},
        {"\"x]", "x]"},
        {"a]", "a]"},
    };
    // The input is added to the message, since a failure would otherwise not tell which row it
    // came from; the remaining rows still run.
    for (const Case& c : cases)
        EXPECT_EQ(DequoteIdentifier(c.text), c.expected) << c.text.toStdString();
}

// Prefix and suffix are removed independently, so "x)" loses its suffix without having the prefix.
// The prefix goes first: for a lone apostrophe it takes the only character and leaves nothing for
// the suffix to match.
TEST(StripEnclosing, PrefixThenSuffixOnce) {
    EXPECT_EQ(StripEnclosing("((", "))", "((x))"), "x");
    EXPECT_EQ(StripEnclosing("(", ")", "x)"), "x");
    EXPECT_EQ(StripEnclosing("A", "a", "abc"), "abc"); // case-sensitive
    EXPECT_EQ(StripEnclosing("'", "'", "'"), "");
}

// Shows which properties drop the quotes: a foreign key's parent and a table's alias keep them,
// while the table name, the index names, the column and its collation lose them.
TEST(SchemaModel, DequotedAndVerbatimProperties) {
    TForeignKeyDef fk;
    fk.SetParent("[Artist]");
    EXPECT_EQ(fk.Parent(), "[Artist]");
    EXPECT_EQ(fk.OnDelete(), rfNoaction);
    // No list has been set yet, and the joined text is then empty rather than an error.
    EXPECT_EQ(fk.Keys(), "");
    fk.SetIdxList(std::make_shared<QStringList>(QStringList{"a", "b"}));
    EXPECT_EQ(fk.Keys(), "a,b");

    TAliasTable alias("[Album]", "[al]");
    EXPECT_EQ(alias.Table(), "Album");
    EXPECT_EQ(alias.Alias(), "[al]");

    TIndexDef index("\"ix\"", "[t]", true, "x > 0",
                    std::make_shared<TObjectList<TColumnNameDef>>(TObjectList<TColumnNameDef>{
                        std::make_shared<TColumnNameDef>("[c]", "`NOCASE`", soDesc)}));
    EXPECT_EQ(index.IndexName(), "ix");
    EXPECT_EQ(index.TableName(), "t");
    ASSERT_EQ(index.ColCount(), 1);
    EXPECT_EQ(index.Column(0)->Column(), "c");
    EXPECT_EQ(index.Column(0)->Collate(), "NOCASE");
    // The only valid index is 0; one past the end throws instead of reading outside the list.
    EXPECT_THROW(index.Column(1), std::out_of_range);
}

// A null list behaves like an empty one: the counts are 0 and access by index throws, so callers
// can loop up to the count without testing for null.
TEST(SchemaModel, AbsentListsCountZero) {
    TTriggerDef trigger("tr", false, teBefore, deUpdate, "t", true, "BEGIN SELECT 1; END", nullptr);
    EXPECT_EQ(trigger.ColCount(), 0);
    EXPECT_THROW(trigger.Column(0), std::out_of_range);
    TConstraintDef constraint;
    EXPECT_EQ(constraint.ColCount(), 0);
    EXPECT_EQ(constraint.ColListValue(), "");
    TTableDef table("t", false, false, nullptr, nullptr, nullptr);
    EXPECT_EQ(table.ColCount() + table.ConstraintCount() + table.ForeignKeyCount(), 0);
    // A lookup without a match returns null, so its result needs a test before use.
    EXPECT_EQ(table.FindConstraint(ctPrimary), nullptr);
    TQueryAlias query;
    EXPECT_EQ(query.AliasCount(), 0);
}

TEST(SchemaModel, FirstAndLastConstraintLookups) {
    auto makeDefault = [](const QString& value) {
        auto c = std::make_shared<TColumnConstraint>();
        c->SetConstraintType(ctDefault);
        c->SetValue(value);
        return c;
    };
    // Two defaults with another constraint between them: the search for the last one must give
    // "2", where a search from the front would give "1".
    auto constraints = std::make_shared<TObjectList<TColumnConstraint>>(TObjectList<TColumnConstraint>{
        makeDefault("1"), std::make_shared<TColumnConstraint>(), makeDefault("2")});
    TColumnDef column("[c]", "[INTEGER]", 10, 2, constraints);
    EXPECT_EQ(column.ColumnType(), "INTEGER");
    EXPECT_EQ(column.FindLastConstraint(ctDefault)->Value(), "2");
    EXPECT_EQ(column.FindLastConstraint(ctCheck), nullptr);

    auto unique1 = std::make_shared<TConstraintDef>();
    unique1->SetConstraintType(ctUnique);
    unique1->SetName("[first]");
    auto unique2 = std::make_shared<TConstraintDef>();
    unique2->SetConstraintType(ctUnique);
    unique2->SetColList(std::make_shared<QStringList>(QStringList{"a", "b"}));
    TTableDef table(
        "t", false, true, nullptr,
        std::make_shared<TObjectList<TConstraintDef>>(TObjectList<TConstraintDef>{unique1, unique2}),
        nullptr);
    // Both constraints are UNIQUE, but only the first has a name, so the name shows that the
    // table's lookup returns the earliest match, unlike the column's lookup above.
    EXPECT_EQ(table.FindConstraint(ctUnique)->Name(), "first");
    EXPECT_EQ(unique2->ColListValue(), "a,b");
    EXPECT_EQ(unique2->Column(1), "b");
}

TEST(SchemaModel, SettersDequoteAndListSettersShare) {
    // Every dequoted property dequotes what its setter is given, too.
    TTableDef table("t", false, false, nullptr, nullptr, nullptr);
    table.SetTableName("[Order Details]");
    EXPECT_EQ(table.TableName(), "Order Details");
    TColumnDef column("c", "", 0, 0, nullptr);
    column.SetColumnName("`c 1`");
    column.SetColumnType("\"VARCHAR\"");
    EXPECT_EQ(column.ColumnName(), "c 1");
    EXPECT_EQ(column.ColumnType(), "VARCHAR");
    TColumnConstraint constraint;
    constraint.SetName("[pk]");
    constraint.SetCollate("'NOCASE'");
    // Dequoting would damage an expression: by the rule for a missing closing bracket, "[a] > 0"
    // would lose its first character and become "a] > 0".
    constraint.SetExpression("[a] > 0"); // texts are kept as written
    EXPECT_EQ(constraint.Name(), "pk");
    EXPECT_EQ(constraint.Collate(), "NOCASE");
    EXPECT_EQ(constraint.Expression(), "[a] > 0");
    TTriggerDef trigger("tr", false, teAfter, deInsert, "t", false, "", nullptr);
    trigger.SetTriggerName("[tr 1]");
    trigger.SetTableViewName("\"v\"");
    EXPECT_EQ(trigger.TriggerName(), "tr 1");
    EXPECT_EQ(trigger.TableViewName(), "v");
    TVirtualDef virt("[v]", "[fts4]", "body, tokenize=porter");
    virt.SetExtension("`rtree`");
    EXPECT_EQ(virt.VirtualName(), "v");
    EXPECT_EQ(virt.Extension(), "rtree");
    TViewDef view("[w]", true, "SELECT 1");
    view.SetViewName("'w 2'");
    EXPECT_EQ(view.ViewName(), "w 2");
    // The two setters differ just as the constructor's arguments do: the table is dequoted, the
    // alias is not.
    TAliasTable alias("t", "a");
    alias.SetTable("[t 2]");
    alias.SetAlias("[a 2]");
    EXPECT_EQ(alias.Table(), "t 2");
    EXPECT_EQ(alias.Alias(), "[a 2]");

    // A list handed in is shared: the builder's later additions show.
    auto columns = std::make_shared<QStringList>(QStringList{"a"});
    // The column is appended after the list was set. Had the setter copied the list, the count
    // would still be 1 and the text "a".
    TConstraintDef unique;
    unique.SetColList(columns);
    columns->append("b");
    EXPECT_EQ(unique.ColCount(), 2);
    EXPECT_EQ(unique.ColListValue(), "a,b");
    TQueryAlias query;
    auto aliases = std::make_shared<TObjectList<TAliasTable>>();
    query.SetAliasList(aliases);
    aliases->push_back(std::make_shared<TAliasTable>("[x]", "y"));
    // An assertion rather than an expectation, since the next line reads the first alias and makes
    // sense only if the late addition arrived.
    ASSERT_EQ(query.AliasCount(), 1);
    EXPECT_EQ(query.Alias(0)->Table(), "x");
}
