/*
 * Builds the formatter's settings from the editor options as a separate copy, so later option
 * changes do not reach it.
 */
#include "parser/formatteroptions.h"

#include "lib/configuration.h"

namespace sqlparse {

namespace {

// Matches enumerators by name, so the two enumerations may number them differently.
TFormatCase FromConfig(ConfigTypes::TFormatCase value) {
    switch (value) {
    case ConfigTypes::fcUpper:
        return fcUpper;
    case ConfigTypes::fcLower:
        return fcLower;
    case ConfigTypes::fcFirstUpper:
        return fcFirstUpper;
    case ConfigTypes::fcUnchange:
        break;
    }
    // Also catches values outside the enumeration.
    return fcUnchange;
}

} // namespace

TFormatterSettings FormatterSettingsFromOptions(const TSQLEditorOptions& options, TFormatType formatType) {
    TFormatterSettings settings;
    settings.SetKeywordCase(FromConfig(options.KWCase()));
    settings.SetIdentCase(FromConfig(options.IdentCase()));
    settings.SetNewlineAtComma(options.CommaNewline());
    // With 3, OutComma breaks after every third comma; zero or less never matches its count.
    settings.SetCommaNewlineAmount(options.CommaNewlineAmount());
    settings.SetTabAmount(2);
    settings.SetFormatType(formatType);
    return settings;
}

} // namespace sqlparse
