// The formatter settings that the SQL editor options of the configuration
// give.
#pragma once

#include "parser/formatparser.h"

class TSQLEditorOptions;

namespace sqlparse {

// Keyword and identifier case and the comma line breaks from the options,
// two blanks per level, the given format type.
TFormatterSettings FormatterSettingsFromOptions(const TSQLEditorOptions& options, TFormatType formatType);

} // namespace sqlparse
