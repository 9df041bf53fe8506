// Date and time format settings, and their patterns.
//
// Patterns are kept in the program's own syntax wherever they are stored or
// shown to the user, letters in any case:
//   YYYY, YY  year          MM, M  month (after H or HH: minutes)
//   DD, D     day           HH, H  hour (12-hour when AMPM is in the pattern)
//   NN, N     minutes       SS, S  seconds       ZZZ, Z  milliseconds
//   MMM, MMMM, DDD, DDDD    short and long month and day names
//   AMPM, AM/PM             the AM or PM text (Qt's "AP": the locale's texts)
//   A/P                     Qt's "A"
//   /  and  :               the date and the time separator of the settings
//   "text" or 'text'        literal text
// ToQtPattern turns them into Qt's patterns where Qt formats or parses dates.
#pragma once

#include <QChar>
#include <QLocale>
#include <QString>

struct TFormatSettings {
    QString ShortDateFormat;
    QString LongDateFormat;
    QString ShortTimeFormat;
    QString LongTimeFormat;
    QString TimeAMString;
    QString TimePMString;
    QChar DateSeparator;
    QChar TimeSeparator;
    QChar DecimalSeparator;
    int TwoDigitYearCenturyWindow = 0;

    bool operator==(const TFormatSettings&) const = default;
};

// The settings of a locale: its short date format, its long time format as
// both time formats, its separators and AM and PM strings; century window 50.
TFormatSettings LocaleFormatSettings(const QLocale& locale);

// The process-wide settings that the program's date and time conversions use.
// They start as the system locale's; the configuration updates them.
TFormatSettings& FormatSettings();

// Converts a pattern of the program's syntax into a QDateTime format string,
// with "/" and ":" replaced by the separators of the settings (a separator
// that is character 0 keeps the pattern's own character).
QString ToQtPattern(const QString& pattern, const TFormatSettings& settings);

// Converts a Qt date or time format (as QLocale gives them) into the program's
// syntax. When dateSeparator is given, the single character that stands
// between two date fields is stored there and written as "/"; likewise the
// time separator as ":". Without them, all text between fields stays literal.
// Qt's time-zone markers have no counterpart and are dropped.
QString FromQtPattern(const QString& qtPattern, QChar* dateSeparator, QChar* timeSeparator);
