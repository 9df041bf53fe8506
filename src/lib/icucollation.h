// ICU collation locales with their English display names, and charset
// detection for files chosen with an encoding.
#pragma once

#include <QString>
#include <QStringList>
#include <span>

// The locale identifiers offered for collations, in display order.
std::span<const char* const> IcuCollationLocales();

// ICU is linked into the program, so it is always available; kept as a call so
// the dialogs do not need to know.
bool LoadIcuLibrary();

// Clears the list and adds "locale(display name)" for every locale of the table
// whose English display name ICU knows.
void ListIcuCollations(QStringList& list);

// The name the charset detector gives the first 4097 bytes of the file.
// Raises Exception when the file cannot be opened.
QString DetectFileCharset(const QString& fileName);

// The charset detector's interface: create, feed, finish, name, destroy.
struct chardet_t;
extern "C" {
int chardet_create(chardet_t** detector);
int chardet_handle_data(chardet_t* detector, const char* data, unsigned int length);
int chardet_data_end(chardet_t* detector);
int chardet_get_charset(chardet_t* detector, char* name, unsigned int size);
void chardet_destroy(chardet_t* detector);
}
