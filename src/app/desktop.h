// Opening files and web pages with the desktop's own programs.
#pragma once

#include <QString>

// Opens a file, folder or URL with the desktop's associated program (a web
// page in the browser). When no program could be started for it, as on a
// machine without a browser, says so with MsgError and returns false.
bool OpenDocument(const QString& target);
