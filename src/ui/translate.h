// The translation engine: glibc gettext with the text domain "default", its
// catalogues in "<folder>/<lang>/LC_MESSAGES/default.mo" (the "locale" folder
// beside the program), and the re-translation of a window's components.
//
// Texts in code are written in English and looked up through Tr(); windows set
// their captions in English and call TranslateComponent(), which remembers each
// original text so that a later language switch can translate it again.
#pragma once

#include "lib/gettext.h"

#include <QString>

class QObject;
class QWidget;

// Implemented by windows that re-translate themselves after a language switch.
class IMultiLang {
public:
    virtual ~IMultiLang() = default;
    virtual void Retranslate() = 0;
};

// Starts the engine: takes the user's locale, makes the messages locale honour
// LANGUAGE (the plain "C" locale would ignore it), binds the domain "default"
// to localeFolder and switches to the system language. May be called again
// (a new QApplication resets the process locale); the current language stays.
void InitTranslation(const QString& localeFolder);

// The program's own catalogue folder: "<program folder>/locale".
QString ProgramLocaleFolder();

// The user's language from the environment, as the engine chooses it: the
// first of LANGUAGE (its first entry), LC_ALL, LC_MESSAGES and LANG that is set;
// "C" and "POSIX" (with or without a code set) mean English. Returns the code
// as written up to the code set, e.g. "ja_JP", "zh_CN", "en".
QString SystemLanguageCode();

// Switches the engine to a language code ("en", "ja", "zh", or anything else,
// which finds no catalogue and leaves the English texts). For a language with a
// catalogue of the program, Qt's own catalogue (standard buttons and dialogs)
// of that language is installed as well; otherwise Qt speaks English.
void UseLanguage(const QString& code);

// The code the engine uses at this moment.
QString CurrentLanguage();

// Translates the user-visible texts of root and of every object below it
// (window titles, tool tips, button and label texts, actions, menu titles,
// combo box items, tab texts, placeholder texts, the captions of column grid
// columns) from the English text each had when first translated. Child
// windows (MDI children, docked forms, separate windows) are left to
// themselves. An object whose property
// "noTranslate" is true is skipped with everything below it.
void TranslateComponent(QObject* root);
