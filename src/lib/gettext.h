// The text lookup of the translation engine: glibc gettext with the domain
// "default". Texts in code are written in English; the windows' side of the
// engine (binding the catalogue folder, switching languages, re-translating
// windows) is in ui/translate.h.
#pragma once

#include <QString>

// The translation of an English text in the current language; the text itself
// when the catalogue has none.
QString Tr(const char* text);
QString Tr(const QString& text);

// Marks a text for the message extraction without translating it.
constexpr const char* TrNoop(const char* text) {
    return text;
}
