// Texts in the "ANSI" code page: the legacy Windows code page of the interface
// language (1252 English, 936 Chinese, 932 Japanese). Connections whose type
// mapper asks for ANSI texts read and write the engine's bytes in it.
#pragma once

#include <QByteArray>
#include <QString>

// The code page in use: 1252, 936 or 932. Until set, it follows the language of
// the system locale.
int AnsiCodePage();
// Sets the code page; any value other than 936 and 932 means 1252.
void SetAnsiCodePage(int codePage);

// The text in the ANSI code page; characters it cannot hold become "?".
QByteArray ToAnsi(const QString& text);
// The bytes read in the ANSI code page; length -1 reads up to the terminator.
QString FromAnsi(const char* bytes, qsizetype length = -1);

// The engine's UTF-8 text bytes as a text that gives the same bytes back: a
// leading byte-order mark stays (U+FEFF), and each byte that is no part of
// valid UTF-8 becomes the unpaired low surrogate U+DC80 .. U+DCFF of its
// value, which no valid UTF-8 decodes to.
QString FromStoredUtf8(const char* bytes, qsizetype length);
// The bytes FromStoredUtf8 read the text from; any other character as UTF-8.
QByteArray ToStoredUtf8(const QString& text);
// The text holds bytes that are not UTF-8 (read by FromStoredUtf8).
bool HoldsStoredBytes(const QString& text);
// The text as it can be shown: each byte that is not UTF-8 as U+FFFD.
QString ShownStoredText(const QString& text);
