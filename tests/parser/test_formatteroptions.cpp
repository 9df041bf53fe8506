// The formatter settings taken from the SQL editor options.
#include "lib/configuration.h"
#include "parser/formatteroptions.h"

#include <gtest/gtest.h>

using namespace sqlparse;

// Each value set here differs from a fresh TFormatterSettings, so a field that is not carried over
// fails its check. The tab amount is not set, and the expected 2 equals the formatter's own
// default.
TEST(FormatterSettings, FromEditorOptions) {
    TSQLEditorOptions options;
    options.SetKWCase(ConfigTypes::fcLower);
    options.SetIdentCase(ConfigTypes::fcUpper);
    options.SetCommaNewline(false);
    options.SetCommaNewlineAmount(4);
    const TFormatterSettings s = FormatterSettingsFromOptions(options, ftTriggerAction);
    EXPECT_EQ(s.KeywordCase(), sqlparse::fcLower);
    EXPECT_EQ(s.IdentCase(), sqlparse::fcUpper);
    EXPECT_FALSE(s.NewlineAtComma());
    EXPECT_EQ(s.CommaNewlineAmount(), 4);
    EXPECT_EQ(s.TabAmount(), 2);
    EXPECT_EQ(s.FormatType(), ftTriggerAction);
}
