// Small, stateless helpers that every layer of Corvale uses: file sizes, text
// tests, the user's special folders, the message routines and shell open.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

class QByteArray;
class QSaveFile;

// ICU's converter name of a Windows ANSI code page: 936 and 932 by their own
// names, every other code page as windows-1252.
const char* AnsiConverterName(int codePage);

// Size of the file or folder entry at path; 0 when nothing is there.
std::int64_t GetFileSize64(const QString& path);
// The same, after making the path absolute, truncated to 32 bits.
std::int32_t GetFileSize32(const QString& path);

// Concatenates the lines; after a line the separator is appended only when the
// next line, trimmed of blanks and control characters, is not empty.
QString JoinLines(const QStringList& lines, QChar separator);

// 'A'..'Z' to 'a'..'z'; every other byte unchanged.
char LowerAsciiChar(char c);

// True for "TRUE" in any letter case and for exactly "1".
bool IsTrueText(const QString& text);

// True when the text holds no "." and converts to a 32-bit integer.
bool IsIntegerText(const QString& text);

// Comma text, the one format in which name lists travel between the grids,
// the check lists and the DDL generator. Reading: items are separated by
// commas or by blanks (any character up to the space) outside double quotes;
// a double quote groups an item, a doubled one inside stands for itself.
// "a, b" gives a and b; "\"first name\",x" gives first name and x.
QStringList ReadCommaText(const QString& text);
// Writing: the items joined by commas without spaces; an item that holds a
// blank, a comma or a double quote is written in double quotes with inner
// double quotes doubled, so ReadCommaText gives the items back.
QString WriteCommaText(const QStringList& items);

// The user's special folders that the program keeps files in.
enum class TShellFolder {
    sfAppData,      // configuration: $XDG_CONFIG_HOME
    sfLocalAppData, // data: $XDG_DATA_HOME
    sfPersonal,     // documents
};

// The folder's path followed by exactly one "/"; "/" alone when it is unknown.
QString GetShellFolderPath(TShellFolder folder);

// Corvale's configuration folder: "Brannock/Corvale/" under the user's
// configuration folder, ending in "/".
QString ConfigurationFolder();

// Writes all of data into the file and flushes it. False when any part could
// not be written: a full disk or a size limit may take only the first part
// without an error, and such a file must not be committed.
bool WriteWhole(QSaveFile& file, const QByteArray& data);

// Keeps floating-point faults quiet for the whole run (they give infinities or NaNs).
void MaskFPUExceptions();
