/*
 * Translates date and time patterns between the program's own syntax and Qt's, and builds the
 * settings of a locale from its Qt patterns. FromQtPattern brings a locale's formats in and picks
 * out their separators; ToQtPattern goes the other way and puts the separators of the given
 * settings back. Both walk the pattern from left to right, treating a run of one letter as a field
 * and other text as literal. FormatSettings holds the one shared instance, which callers may
 * change through the reference.
 */
#include "formatsettings.h"

namespace {

// Appends literal text to a Qt pattern: letters and quotes are quoted, so Qt
// never takes them for a field.
void AppendQtLiteral(QString& out, const QString& text) {
    // Letters and quotes gather in run until another character ends it, so they share one pair of
    // quotes: o'clock 5 becomes 'o''clock' 5.
    QString run;
    auto flush = [&] {
        if (!run.isEmpty()) out += u'\'' + run + u'\'';
        run.clear();
    };
    for (QChar c : text) {
        if (c == u'\'') {
            run += QLatin1String("''"); // a doubled quote inside quotes is one quote
        } else if (c.isLetter()) {
            run += c;
        } else {
            flush();
            out += c;
        }
    }
    flush();
}

// Ignores case, so "YyYy-MM" gives 4 from index 0. The index must lie inside the text.
int RunLength(const QString& text, int from) {
    QChar c = text[from].toUpper();
    int n = from;
    while (n < text.size() && text[n].toUpper() == c)
        ++n;
    return n - from;
}

// Near the end of the text the piece compared is shorter than the word, which counts as no match.
bool StartsWithAt(const QString& text, int at, QLatin1String word) {
    return QStringView(text).mid(at, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

} // namespace

TFormatSettings LocaleFormatSettings(const QLocale& locale) {
    TFormatSettings s;
    s.ShortDateFormat = FromQtPattern(locale.dateFormat(QLocale::ShortFormat), &s.DateSeparator, nullptr);
    s.LongDateFormat = FromQtPattern(locale.dateFormat(QLocale::LongFormat), nullptr, nullptr);
    s.LongTimeFormat = FromQtPattern(locale.timeFormat(QLocale::LongFormat), nullptr, &s.TimeSeparator);
    // A variable of its own lets the short pattern have its separator written as ":" without
    // overwriting TimeSeparator, which comes from the long pattern.
    QChar shortTimeSeparator;
    s.ShortTimeFormat = FromQtPattern(locale.timeFormat(QLocale::ShortFormat), nullptr, &shortTimeSeparator);
    // FromQtPattern leaves a separator null when it finds none between two fields of the same
    // kind.
    if (s.DateSeparator.isNull()) s.DateSeparator = u'/';
    if (s.TimeSeparator.isNull()) s.TimeSeparator = u':';
    s.TimeAMString = locale.amText();
    s.TimePMString = locale.pmText();
    s.DecimalSeparator = locale.decimalPoint().isEmpty() ? QChar(u'.') : locale.decimalPoint().at(0);
    s.TwoDigitYearCenturyWindow = 50;
    return s;
}

TFormatSettings& FormatSettings() {
    // Set up from the system locale on the first call; later calls return the same object with
    // whatever changes were made to it.
    static TFormatSettings settings = LocaleFormatSettings(QLocale::system());
    return settings;
}

// With "." as the date separator, "DD/MM/YYYY" becomes "dd.MM.yyyy".
QString ToQtPattern(const QString& pattern, const TFormatSettings& settings) {
    QString out;
    bool afterHour = false; // an M right after an hour field means minutes
    int i = 0;
    while (i < pattern.size()) {
        QChar c = pattern[i];
        if (c == u'"' || c == u'\'') {
            int end = pattern.indexOf(c, i + 1);
            // A quote that is not closed takes the rest of the pattern as literal text, and i then
            // lies past the end.
            if (end < 0) end = pattern.size();
            AppendQtLiteral(out, pattern.mid(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        // Tested before the separators and letter runs, which would otherwise take the "/" for a
        // date separator and the M for a month.
        if (StartsWithAt(pattern, i, QLatin1String("AMPM")) ||
            StartsWithAt(pattern, i, QLatin1String("AM/PM"))) {
            out += QLatin1String("AP");
            i += StartsWithAt(pattern, i, QLatin1String("AMPM")) ? 4 : 5;
            afterHour = false;
            continue;
        }
        if (StartsWithAt(pattern, i, QLatin1String("A/P"))) {
            out += u'A';
            i += 3;
            afterHour = false;
            continue;
        }
        // Leaves afterHour as it is, so the M in "HH:MM" still means minutes.
        if (c == u'/' || c == u':') {
            QChar separator = c == u'/' ? settings.DateSeparator : settings.TimeSeparator;
            AppendQtLiteral(out, QString(separator.isNull() ? c : separator));
            ++i;
            continue;
        }
        const int n = RunLength(pattern, i);
        switch (c.toUpper().unicode()) {
        case 'Y':
            out += n >= 3 ? QLatin1String("yyyy") : QLatin1String("yy");
            break;
        case 'M':
            // "HH:MM" gives "hh:mm", but three or more M's remain a month name even after an hour.
            if (afterHour && n <= 2)
                out += QString(n, u'm');
            else
                out += QString(qMin(n, 4), u'M');
            break;
        case 'D':
            if (n == 5)
                out += ToQtPattern(settings.ShortDateFormat, settings);
            else if (n >= 6)
                out += ToQtPattern(settings.LongDateFormat, settings);
            else
                out += QString(n, u'd');
            break;
        case 'H':
            // Qt reads a lowercase h as a 12-hour field when the pattern has an AM/PM marker and
            // as a 24-hour field otherwise, so one letter serves both.
            out += QString(qMin(n, 2), u'h');
            break;
        case 'N':
            out += QString(qMin(n, 2), u'm');
            break;
        case 'S':
            out += QString(qMin(n, 2), u's');
            break;
        case 'Z':
            out += n >= 3 ? QLatin1String("zzz") : QLatin1String("z");
            break;
        default:
            // Punctuation passes through unchanged, while letters that are no field get quoted: T
            // becomes 'T'.
            AppendQtLiteral(out, pattern.mid(i, n));
            break;
        }
        // Punctuation and blanks keep the flag and a letter field resets it, so "HH:MM DD MM" has
        // minutes first and a month last: "hh:mm dd MM".
        if (c.isLetter()) afterHour = c.toUpper() == u'H';
        i += n;
    }
    return out;
}

QString FromQtPattern(const QString& qtPattern, QChar* dateSeparator, QChar* timeSeparator) {
    // Text between fields waits in literal until the next field shows whether it stands between
    // two of the same kind. "dd.MM.yyyy" gives "DD/MM/YYYY" with "." as the date separator when
    // that is asked for.
    QString out;
    QChar dateSep, timeSep;
    enum { None, Date, Time } last = None; // the kind of the last field
    QString literal;                       // text between two fields
    auto flushLiteral = [&](bool betweenSameKind) {
        // A single non-blank character between two date fields (or two time
        // fields) is the separator; later occurrences of it are written as
        // the separator too, as in "yy. M. d.".
        const QString trimmed = literal.trimmed();
        // At this point last is still the field before the literal, so that field decides which
        // separator applies.
        QChar* separator = last == Date ? &dateSep : last == Time ? &timeSep : nullptr;
        bool detect = (last == Date && dateSeparator) || (last == Time && timeSeparator);
        for (QChar ch : literal) {
            bool candidate = detect && trimmed.size() == 1 && ch == trimmed[0] && !ch.isLetterOrNumber();
            if (candidate && separator->isNull() && betweenSameKind) *separator = ch;
            if (candidate && ch == *separator)
                out += last == Date ? u'/' : u':';
            else if (ch.isLetter() || ch == u'/' || ch == u':' || ch == u'\'')
                out += u'"' + QString(ch) + u'"';
            else if (ch == u'"')
                out += QLatin1String("'\"'");
            else
                out += ch;
        }
        literal.clear();
    };
    int i = 0;
    while (i < qtPattern.size()) {
        QChar c = qtPattern[i];
        if (c == u'\'') {
            // Inside quotes a doubled quote stands for one: 'o''clock' adds o'clock to the
            // literal. Without a closing quote the rest of the pattern is taken.
            int end = i + 1;
            while (end < qtPattern.size()) {
                if (qtPattern[end] == u'\'') {
                    if (end + 1 < qtPattern.size() && qtPattern[end + 1] == u'\'') {
                        literal += u'\'';
                        end += 2;
                        continue;
                    }
                    break;
                }
                literal += qtPattern[end++];
            }
            if (end == i + 1 && end < qtPattern.size()) literal += u'\''; // '' outside quotes is one quote
            i = end + 1;
            continue;
        }
        int n = 1;
        // Compares with case, since M is a month and m a minute in Qt.
        while (i + n < qtPattern.size() && qtPattern[i + n] == c)
            ++n;
        QString field;
        bool isDate = true;
        switch (c.unicode()) {
        case 'y':
            field = n >= 3 ? QStringLiteral("YYYY") : QStringLiteral("YY");
            break;
        case 'M':
            field = QString(qMin(n, 4), u'M');
            break;
        case 'd':
            field = QString(qMin(n, 4), u'D');
            break;
        case 'h':
        case 'H':
            // Both hour letters become H; the AMPM field is what marks a 12-hour clock in the
            // program's syntax.
            field = QString(qMin(n, 2), u'H');
            isDate = false;
            break;
        case 'm':
            // Minutes are written as N, which does not depend on a preceding hour field as M does.
            field = QString(qMin(n, 2), u'N');
            isDate = false;
            break;
        case 's':
            field = QString(qMin(n, 2), u'S');
            isDate = false;
            break;
        case 'z':
            field = n >= 3 ? QStringLiteral("ZZZ") : QStringLiteral("Z");
            isDate = false;
            break;
        case 'A':
        case 'a':
            field = QStringLiteral("AMPM");
            isDate = false;
            // "AP" is one field of two different letters, so the run length of 1 is raised to 2 to
            // keep the P out of the literal text.
            if (i + 1 < qtPattern.size() && (qtPattern[i + 1] == u'P' || qtPattern[i + 1] == u'p')) n = 2;
            break;
        case 't':
            // No time-zone field: drop it with the blanks around it.
            while (!literal.isEmpty() && literal.back().isSpace())
                literal.chop(1);
            i += n;
            // Blanks after the marker are dropped only at the start of the pattern. Elsewhere
            // those before it are already gone, and the ones after it stay to part the
            // neighbouring fields.
            while (i < qtPattern.size() && qtPattern[i].isSpace() && literal.isEmpty() && last == None)
                ++i;
            continue;
        default:
            literal += QString(n, c);
            i += n;
            continue;
        }
        // False for the first field, so text ahead of it cannot set a separator.
        bool sameKind = (last == Date && isDate) || (last == Time && !isDate);
        // Must run before last changes and before the field is appended, as the literal belongs in
        // front of it.
        flushLiteral(sameKind);
        out += field;
        last = isDate ? Date : Time;
        i += n;
    }
    // Trailing text cannot set a separator, but one already found is still replaced: "yy. M. d."
    // ends up as "YY/ M/ D/".
    flushLiteral(false);
    // Without a find the caller's variable is left untouched.
    if (dateSeparator && !dateSep.isNull()) *dateSeparator = dateSep;
    if (timeSeparator && !timeSep.isNull()) *timeSeparator = timeSep;
    return out;
}
