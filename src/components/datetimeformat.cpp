/*
 * Converts between date-time texts, QDateTime values and day counts under a TFormatSettings.
 * Reading runs a Scanner over the text: ScanDate and ScanTime take what they recognise and move
 * its position on, and the TryStrTo functions accept the result only when nothing but blanks is
 * left. The SafeStrTo functions wrap those and put the zero date-time in place of a failure.
 * Values are built through MakeDateTime, so they share UTC and compare without zone shifts.
 */
#include "components/datetimeformat.h"

#include <cmath>

TFormatSettings IsoFormatSettings() {
    TFormatSettings s;
    s.DateSeparator = u'-';
    s.TimeSeparator = u':';
    s.DecimalSeparator = u'.';
    // Reading takes only the order of year, month and day from this pattern; the separator it
    // expects in the text is DateSeparator, so "2024-03-05" is read and "2024/03/05" is not.
    s.ShortDateFormat = QStringLiteral("YYYY/MM/DD");
    s.LongDateFormat = s.ShortDateFormat;
    s.ShortTimeFormat = QStringLiteral("HH:NN");
    s.LongTimeFormat = QStringLiteral("HH:NN:SS");
    s.TimeAMString = QStringLiteral("AM");
    s.TimePMString = QStringLiteral("PM");
    s.TwoDigitYearCenturyWindow = 50;
    return s;
}

QDateTime MakeDateTime(const QDate& date, const QTime& time) {
    return QDateTime(date, time, Qt::UTC);
}

QDateTime ZeroDateTime() {
    return MakeDateTime(QDate(1899, 12, 30));
}

QString FormatDateTime(const QString& pattern, const QDateTime& value, const TFormatSettings& settings) {
    return value.toString(ToQtPattern(pattern, settings));
}

// ---------------------------------------------------------------------------
// Reading: numbers and separators in the order of the short date pattern.
// ---------------------------------------------------------------------------
namespace {

enum class TDateOrder { doMDY, doDMY, doYMD };

// The first year, month or day letter decides, so "YYYY/MM/DD" gives doYMD at its first character.
// E counts as a year letter, and a pattern without any of these letters reads as month, day, year.
TDateOrder GetDateOrder(const QString& pattern) {
    for (QChar c : pattern) {
        switch (c.toUpper().unicode()) {
        case u'E':
        case u'Y':
            return TDateOrder::doYMD;
        case u'M':
            return TDateOrder::doMDY;
        case u'D':
            return TDateOrder::doDMY;
        default:
            break;
        }
    }
    return TDateOrder::doMDY;
}

struct Scanner {
    // A reference, so the text must outlive the scanner.
    const QString& text;
    qsizetype pos = 0;

    void SkipBlanks() {
        while (pos < text.size() && text[pos] == u' ')
            ++pos;
    }
    bool AtEnd() {
        SkipBlanks();
        return pos >= text.size();
    }
    // Digits after optional blanks; the digit count tells a two-digit year.
    bool Number(int& value, int& digits) {
        SkipBlanks();
        value = 0;
        digits = 0;
        // isDigit also accepts digits of other scripts, for which subtracting '0' would give a
        // wrong value; the limit of 128 keeps to ASCII.
        while (pos < text.size() && text[pos].isDigit() && text[pos].unicode() < 128) {
            // Nine digits at most, since 999999999 still fits an int and a tenth digit could
            // overflow it.
            if (digits >= 9) return false;
            value = value * 10 + (text[pos].unicode() - u'0');
            ++digits;
            ++pos;
        }
        return digits > 0;
    }
    bool Char(QChar c) {
        SkipBlanks();
        // A null separator matches nothing, so settings without a DateSeparator make ScanDate
        // fail.
        if (!c.isNull() && pos < text.size() && text[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }
    bool Word(const QString& word) {
        SkipBlanks();
        if (!word.isEmpty() && text.mid(pos, word.size()).compare(word, Qt::CaseInsensitive) == 0) {
            pos += word.size();
            return true;
        }
        return false;
    }
};

// Only one or two digits are expanded, so "0024" stays the year 24. The window sets the earliest
// year a short one can mean. If the current year is 2024 and the window 50, the threshold is 1974
// and the century 1900: 74 gives 1974, while 73 would be 1973, below the threshold, and becomes
// 2073. A window of 0 puts the year in the current century.
int ExpandYear(int year, int digits, const TFormatSettings& settings) {
    if (digits > 2) return year;
    const int current = QDate::currentDate().year();
    int century = current - current % 100;
    if (settings.TwoDigitYearCenturyWindow > 0) {
        const int threshold = current - settings.TwoDigitYearCenturyWindow;
        century = threshold - threshold % 100;
        if (century + year < threshold) century += 100;
    }
    return century + year;
}

bool ScanDate(Scanner& s, const TFormatSettings& settings, QDate& date) {
    int n1, n2, n3, l1, l2, l3;
    if (!s.Number(n1, l1) || !s.Char(settings.DateSeparator) || !s.Number(n2, l2)) return false;
    // The third number is optional. If it does not follow, the position returns to here, so a
    // trailing separator as in "3-4-" stays unread and makes the caller's AtEnd check fail.
    const qsizetype afterTwo = s.pos;
    bool three = false;
    if (s.Char(settings.DateSeparator) && s.Number(n3, l3))
        three = true;
    else
        s.pos = afterTwo;
    // With two numbers the year is the current one. Year-first order then reads month and day just
    // as month-first order does: "3-4" is 4 March.
    int y = QDate::currentDate().year(), m = 0, d = 0;
    int yearDigits = 4;
    const TDateOrder order = GetDateOrder(settings.ShortDateFormat);
    if (three) {
        switch (order) {
        case TDateOrder::doMDY:
            m = n1, d = n2, y = n3, yearDigits = l3;
            break;
        case TDateOrder::doDMY:
            d = n1, m = n2, y = n3, yearDigits = l3;
            break;
        case TDateOrder::doYMD:
            y = n1, m = n2, d = n3, yearDigits = l1;
            break;
        }
        y = ExpandYear(y, yearDigits, settings);
    } else if (order == TDateOrder::doDMY) {
        d = n1, m = n2;
    } else {
        m = n1, d = n2;
    }
    // QDate rejects impossible combinations such as month 13 or 30 February, so the numbers need
    // no range checks before this.
    date = QDate(y, m, d);
    return date.isValid();
}

// The AM/PM marker may stand before or after the time, but not both: after a leading marker a
// trailing one stays unread and fails the caller's AtEnd check.
bool ScanTime(Scanner& s, const TFormatSettings& settings, QTime& time) {
    const QString am = settings.TimeAMString.isEmpty() ? QStringLiteral("AM") : settings.TimeAMString;
    const QString pm = settings.TimePMString.isEmpty() ? QStringLiteral("PM") : settings.TimePMString;
    int ampm = 0; // 1 am, 2 pm
    if (s.Word(am))
        ampm = 1;
    else if (s.Word(pm))
        ampm = 2;
    int h, n = 0, sec = 0, ms = 0, digits;
    if (!s.Number(h, digits)) return false;
    const QChar sep = settings.TimeSeparator.isNull() ? QChar(u':') : settings.TimeSeparator;
    if (s.Char(sep)) {
        if (!s.Number(n, digits)) return false;
        if (s.Char(sep)) {
            if (!s.Number(sec, digits)) return false;
            const QChar dec = settings.DecimalSeparator.isNull() ? QChar(u'.') : settings.DecimalSeparator;
            if (s.Char(dec)) {
                if (!s.Number(ms, digits) || digits > 3) return false;
                // The digits are a decimal fraction of a second, so short ones are scaled up: ".5"
                // becomes 50 and then 500 ms, and ".05" becomes 50 ms. More than three digits are
                // refused.
                while (digits++ < 3)
                    ms *= 10;
            }
        }
    } else if (ampm == 0) {
        // A lone number is a time only with an AM/PM marker.
        const qsizetype save = s.pos;
        if (!s.Word(am) && !s.Word(pm)) return false;
        // The marker was only looked for; stepping back lets the common code below read it and set
        // ampm.
        s.pos = save;
    }
    if (ampm == 0) {
        if (s.Word(am))
            ampm = 1;
        else if (s.Word(pm))
            ampm = 2;
    }
    if (ampm != 0) {
        if (h > 12) return false;
        // On the 12-hour clock 12 AM is hour 0 and 12 PM stays 12, while 1 PM to 11 PM move to 13
        // to 23.
        if (ampm == 1 && h == 12)
            h = 0;
        else if (ampm == 2 && h < 12)
            h += 12;
    }
    time = QTime(h, n, sec, ms);
    return time.isValid();
}
} // namespace

// Trailing text such as a time makes this fail, and value is left as it was on failure.
bool TryStrToDate(const QString& text, const TFormatSettings& settings, QDateTime& value) {
    Scanner s{text};
    QDate date;
    if (!ScanDate(s, settings, date) || !s.AtEnd()) return false;
    value = MakeDateTime(date);
    return true;
}

bool TryStrToTime(const QString& text, const TFormatSettings& settings, QDateTime& value) {
    Scanner s{text};
    QTime time;
    if (!ScanTime(s, settings, time) || !s.AtEnd()) return false;
    // The zero date makes the value a pure time of day: DateTimeToDays turns 06:00 into 0.25.
    value = MakeDateTime(QDate(1899, 12, 30), time);
    return true;
}

// A text that does not start with a valid date, such as "10:30" under ISO settings, is read again
// from its start as a time on the zero date. Once a date has been read there is no such second
// try: an unreadable rest fails the whole text.
bool TryStrToDateTime(const QString& text, const TFormatSettings& settings, QDateTime& value) {
    Scanner s{text};
    QDate date;
    if (ScanDate(s, settings, date)) {
        QTime time(0, 0);
        if (!s.AtEnd() && !ScanTime(s, settings, time)) return false;
        if (!s.AtEnd()) return false;
        value = MakeDateTime(date, time);
        return true;
    }
    return TryStrToTime(text, settings, value);
}

// The caller cannot tell a failure from a text that really holds the zero date; use TryStrToDate
// where that matters.
QDateTime SafeStrToDate(const QString& text, const TFormatSettings& settings) {
    QDateTime value;
    return TryStrToDate(text, settings, value) ? value : ZeroDateTime();
}

QDateTime SafeStrToTime(const QString& text, const TFormatSettings& settings) {
    QDateTime value;
    return TryStrToTime(text, settings, value) ? value : ZeroDateTime();
}

QDateTime SafeStrToDateTime(const QString& text, const TFormatSettings& settings) {
    QDateTime value;
    return TryStrToDateTime(text, settings, value) ? value : ZeroDateTime();
}

double DateTimeToDays(const QDateTime& value) {
    // The whole days count from the zero date; the time of day is the fraction,
    // which counts forward also before the zero date: -1.25 is 1899-12-29 06:00.
    const qint64 day = QDate(1899, 12, 30).daysTo(value.date());
    const double fraction = value.time().msecsSinceStartOfDay() / 86400000.0;
    return day >= 0 ? static_cast<double>(day) + fraction : static_cast<double>(day) - fraction;
}

QDateTime DaysToDateTime(double days) {
    const double whole = std::trunc(days);
    // The fraction loses its sign because the time counts forward on both sides of the zero date:
    // -1.25 goes to 1899-12-29 and then adds 21600000 ms, which is 06:00.
    const double fraction = std::fabs(days - whole);
    const QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(whole));
    // Rounding absorbs the binary error of the fraction. If it rounds up to a full day, addMSecs
    // carries into the next date.
    const qint64 ms = std::llround(fraction * 86400000.0);
    return MakeDateTime(date).addMSecs(ms);
}
