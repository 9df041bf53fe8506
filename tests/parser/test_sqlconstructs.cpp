// The table of SQL constructs (tests/support/sql_constructs.tsv) holds the
// engine's verdict on every row: the engine, on the schema the rows refer to,
// accepts or refuses each statement's syntax as the row says, and never
// stops at a name before it read the whole statement.
#include "differ.h"
#include "sqlgrammar.h"

#include "support/sqlconstructs.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(SqlConstructs, TheEngineGivesEveryRowsVerdict) {
    sqldiff::TEngineJudge engine(sqldiff::SchemaScript());
    const auto rows = testsupport::SqlConstructs();
    ASSERT_FALSE(rows.empty());
    std::set<std::string> names;
    for (const auto& row : rows) {
        EXPECT_TRUE(names.insert(row.name).second)
            << "line " << row.line << ": the name is taken: " << row.name;
        std::string message;
        const sqldiff::TVerdict verdict = engine.judge(row.sql, &message);
        EXPECT_EQ(sqldiff::VerdictName(verdict), std::string(row.accept ? "accepts" : "refuses"))
            << "line " << row.line << ": " << row.name << ": " << row.sql << "\n  engine: " << message;
    }
}

} // namespace
