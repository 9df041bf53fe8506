// Date and time patterns: the program's own syntax and Qt's.

#include "lib/formatsettings.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

// Both date formats are set because a pattern may pull them in: DDDDD stands for the short one and
// DDDDDD for the long one.
TFormatSettings Settings(QChar dateSeparator, QChar timeSeparator) {
    TFormatSettings s;
    s.DateSeparator = dateSeparator;
    s.TimeSeparator = timeSeparator;
    s.ShortDateFormat = "DD/MM/YYYY";
    s.LongDateFormat = "DDDD, D MMMM YYYY";
    return s;
}

} // namespace

TEST(FormatSettings, ProgramPatternsBecomeQtPatterns) {
    struct Case {
        const char* name;
        QString pattern;
        QChar dateSeparator, timeSeparator;
        QString qt;
    };
    // A slash or colon in a pattern stands for the configured separator, so DD/MM with a dot gives
    // dd.MM. A separator that is a letter must be quoted, as in hh'h'mm, or Qt would take it for
    // an hour. M means month except after an hour, where it means minutes: H:MM:SS gives h:mm:ss.
    // An apostrophe in quoted text is doubled for Qt.
    const Case cases[] = {
        {"sqlite-date-time", "YYYY-MM-DD HH:NN:SS", u'/', u':', "yyyy-MM-dd hh:mm:ss"},
        {"separators", "DD/MM/YYYY HH:NN", u'.', u'h', "dd.MM.yyyy hh'h'mm"},
        {"lower-case-letters", "dd/mm/yy hh:nn:ss.zzz", u'-', u':', "dd-MM-yy hh:mm:ss.zzz"},
        {"m-after-hour-is-minutes", "H:MM:SS", u'/', u':', "h:mm:ss"},
        {"m-after-hour-with-blank", "HH MM", u'/', u':', "hh mm"},
        {"month-names", "DDD, D MMMM YYYY", u'/', u':', "ddd, d MMMM yyyy"},
        {"am-pm", "H:NN AMPM", u'/', u':', "h:mm AP"},
        {"am-slash-pm", "h:nn am/pm", u'/', u':', "h:mm AP"},
        {"a-slash-p", "h:nn a/p", u'/', u':', "h:mm A"},
        {"quoted-text", "YYYY\"year\" 'at' HH", u'/', u':', "yyyy'year' 'at' hh"},
        {"quote-character", "\"it's\" YY", u'/', u':', "'it''s' yy"},
        {"other-letters-are-literal", "YYYY T Q", u'/', u':', "yyyy 'T' 'Q'"},
        {"short-date-inside", "DDDDD HH", u'.', u':', "dd.MM.yyyy hh"},
        {"long-date-inside", "DDDDDD", u'/', u':', "dddd, d MMMM yyyy"},
        {"null-separator-keeps-character", "DD/MM", QChar(), QChar(), "dd/MM"},
    };
    // The pattern itself does not carry the separators, so the settings have to be passed along
    // with it.
    for (const Case& c : cases)
        EXPECT_EQ(ToQtPattern(c.pattern, Settings(c.dateSeparator, c.timeSeparator)), c.qt) << c.name;
}

TEST(FormatSettings, QtPatternsBecomeProgramPatterns) {
    struct Case {
        const char* name;
        QString qt;
        QString pattern;
        QChar dateSeparator, timeSeparator; // null: none found
    };
    // The separator found is handed back and replaced by the general sign: yyyy-MM-dd gives
    // YYYY/MM/DD and a dash. Qt's minutes become N, since M would be read as a month. The time
    // zone is dropped with the blank beside it, at either end. Literal characters are quoted one
    // by one, which is why the o'clock case has so many quotes.
    const Case cases[] = {
        {"us-short-date", "M/d/yy", "M/D/YY", u'/', QChar()},
        {"german-short-date", "dd.MM.yy", "DD/MM/YY", u'.', QChar()},
        {"iso-date", "yyyy-MM-dd", "YYYY/MM/DD", u'-', QChar()},
        {"korean-trailing-dot", "yy. M. d.", "YY/ M/ D/", u'.', QChar()},
        {"long-time-with-zone", "h:mm:ss AP t", "H:NN:SS AMPM", QChar(), u':'},
        {"zone-first", "t HH:mm:ss", "HH:NN:SS", QChar(), u':'},
        {"24-hour", "HH:mm:ss", "HH:NN:SS", QChar(), u':'},
        {"dotted-time", "HH.mm", "HH:NN", QChar(), u'.'},
        {"chinese-literals", QString::fromUtf8("yyyy'年'M'月'd'日'"),
         QString::fromUtf8("YYYY\"年\"M\"月\"D\"日\""), QChar(), QChar()},
        {"quoted-quote", "h 'o''clock'", "H \"o\"\"'\"\"c\"\"l\"\"o\"\"c\"\"k\"", QChar(), QChar()},
        {"milliseconds", "ss.zzz", "SS:ZZZ", QChar(), u'.'},
    };
    for (const Case& c : cases) {
        // These start as null for each case, so a separator left over from the case before cannot
        // hide that none was found.
        QChar date, time;
        EXPECT_EQ(FromQtPattern(c.qt, &date, &time), c.pattern) << c.name;
        EXPECT_EQ(date, c.dateSeparator) << c.name;
        EXPECT_EQ(time, c.timeSeparator) << c.name;
    }
    // Without separators to fill, text between fields stays literal.
    EXPECT_EQ(FromQtPattern("dddd, MMMM d, yyyy", nullptr, nullptr), "DDDD, MMMM D, YYYY");
    // The slash is quoted here because a bare one would turn into the configured separator on the
    // way back. Commas and blanks have no such meaning and stay bare.
    EXPECT_EQ(FromQtPattern("dd/MM/yyyy", nullptr, nullptr), "DD\"/\"MM\"/\"YYYY");
}

// A locale's own formats, taken into the program's syntax and back, format
// dates exactly as Qt formats them with the locale.
TEST(FormatSettings, LocaleFormatsSurviveTheRoundTrip) {
    // Month, day, minute and second have one digit, so missing or extra padding shows. Hour 15
    // tells the 12-hour clock from the 24-hour one, and the fields all have different values, so a
    // swap shows too.
    const QDateTime when(QDate(2024, 3, 7), QTime(15, 4, 5, 60));
    const QLocale::Language languages[] = {QLocale::English, QLocale::German, QLocale::Japanese,
                                           QLocale::Chinese, QLocale::French, QLocale::Korean};
    for (QLocale::Language language : languages) {
        QLocale locale(language);
        TFormatSettings s = LocaleFormatSettings(locale);
        // Adds the locale's name to failures inside the loop.
        SCOPED_TRACE(locale.name().toStdString());
        // The same settings must be used for the way back, since the separators taken out of the
        // locale's format are kept there and not in the pattern.
        EXPECT_EQ(locale.toString(when.date(), ToQtPattern(s.ShortDateFormat, s)),
                  locale.toString(when.date(), QLocale::ShortFormat));
        EXPECT_EQ(locale.toString(when.date(), ToQtPattern(s.LongDateFormat, s)),
                  locale.toString(when.date(), QLocale::LongFormat));
        // The long time format loses only Qt's time zone.
        QString qtLong = locale.timeFormat(QLocale::LongFormat);
        // Taking out the letter t can leave a blank at the start or end, which the converted
        // pattern does not have, so it is trimmed before comparing.
        qtLong = qtLong.remove(u't').trimmed();
        EXPECT_EQ(locale.toString(when.time(), ToQtPattern(s.LongTimeFormat, s)),
                  locale.toString(when.time(), qtLong));
        EXPECT_EQ(s.TwoDigitYearCenturyWindow, 50);
        EXPECT_EQ(s.TimeAMString, locale.amText());
        EXPECT_EQ(locale.toString(when.time(), ToQtPattern(s.ShortTimeFormat, s)),
                  locale.toString(when.time(), QLocale::ShortFormat));
        // A quote here would mean the character between hours and minutes was kept as literal text
        // instead of being recognised as the time separator.
        EXPECT_FALSE(s.ShortTimeFormat.contains(u'"')) << s.ShortTimeFormat.toStdString();
    }
}
