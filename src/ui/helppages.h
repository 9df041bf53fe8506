// The help pages beside the program: "Help/corvalehelp/index.html" in the
// program's folder, one page with a section per topic. A dialog opens its own
// topic by its context number; the section's anchor is "context" followed by
// the number (for example "#context151" for the export wizard).
#pragma once

#include <QString>

// The page's file; it may be missing.
QString HelpIndexFile();

// The anchor of a topic's section: "context" and the number.
QString HelpTopicAnchor(int context);

// Opens the page in the desktop's browser, at the topic's section when the
// context is above 0. Raises an Exception when the page is missing or no
// program could open it.
void ShowHelpTopic(int context = 0);
