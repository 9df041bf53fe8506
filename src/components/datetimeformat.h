// Dates and times as the access layer formats and reads them. Patterns keep the
// program's stored syntax (lib/formatsettings.h) and are turned into Qt
// patterns by ToQtPattern where Qt formats the value.
//
// A date-time value is a QDateTime without time zone (held in UTC so that no
// daylight-saving gap can move it); the "zero" date-time is 1899-12-30 00:00.
#pragma once

#include "lib/formatsettings.h"

#include <QChar>
#include <QDateTime>
#include <QString>

// ISO settings: "-" and ":" separators, YYYY-MM-DD and HH:NN:SS patterns.
TFormatSettings IsoFormatSettings();

// 1899-12-30 00:00:00, the value that an unreadable text reads as.
QDateTime ZeroDateTime();
// A date and a time as a value without time zone.
QDateTime MakeDateTime(const QDate& date, const QTime& time = QTime(0, 0));

// The value formatted with a stored pattern ("YYYY/MM/DD HH:NN").
QString FormatDateTime(const QString& pattern, const QDateTime& value, const TFormatSettings& settings);

// The text read as a date, a time or a date and time in the order of the
// settings' short date pattern and with their separators. False when the text
// does not read completely as one.
bool TryStrToDate(const QString& text, const TFormatSettings& settings, QDateTime& value);
bool TryStrToTime(const QString& text, const TFormatSettings& settings, QDateTime& value);
bool TryStrToDateTime(const QString& text, const TFormatSettings& settings, QDateTime& value);

// As above; an empty text or one that does not convert gives ZeroDateTime().
QDateTime SafeStrToDate(const QString& text, const TFormatSettings& settings);
QDateTime SafeStrToTime(const QString& text, const TFormatSettings& settings);
QDateTime SafeStrToDateTime(const QString& text, const TFormatSettings& settings);

// The value as the days since 1899-12-30 with the time as the fraction, and back.
double DateTimeToDays(const QDateTime& value);
QDateTime DaysToDateTime(double days);
