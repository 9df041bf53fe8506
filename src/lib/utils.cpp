/*
 * Gives other code a set of independent helpers that keep no state between calls. A few build on
 * one another: the 32-bit file size narrows the 64-bit one, the configuration folder is a suffix
 * on a shell folder path, and ReadCommaText undoes the quoting that WriteCommaText adds. Odd input
 * ends in a plain result such as 0, false or "/" and raises no exception here.
 */
#include "utils.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>
#include <cfenv>

std::int64_t GetFileSize64(const QString& path) {
    QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) return 0;
    return info.size();
}

std::int32_t GetFileSize32(const QString& path) {
    if (path.isEmpty()) return 0;
    // The low 32 bits stay: a file of 4294967301 bytes (2^32 + 5) gives 5.
    return static_cast<std::int32_t>(GetFileSize64(QFileInfo(path).absoluteFilePath()));
}

namespace {
// Trimming as the line joiner does it: blanks and every control character.
bool IsBlankLine(const QString& line) {
    for (QChar c : line)
        if (c.unicode() > u' ') return false;
    return true;
}
} // namespace

QString JoinLines(const QStringList& lines, QChar separator) {
    QString result;
    // The separator depends on the line that follows, not on the current one. "a", "", "b" with a
    // comma gives "a,b": nothing is added before the empty line, and the comma comes before "b".
    for (qsizetype i = 0; i < lines.size(); ++i) {
        result += lines[i];
        if (i + 1 < lines.size() && !IsBlankLine(lines[i + 1])) result += separator;
    }
    return result;
}

char LowerAsciiChar(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsTrueText(const QString& text) {
    return text.toUpper() == QLatin1String("TRUE") || text == QLatin1String("1");
}

bool IsIntegerText(const QString& text) {
    if (text.contains(u'.')) return false;
    bool ok = false;
    // toInt also fails for an empty text and for a value outside the range, such as 2147483648.
    text.toInt(&ok);
    return ok;
}

QStringList ReadCommaText(const QString& text) {
    QStringList items;
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < n && text[i] <= QLatin1Char(' '))
            ++i;
    };
    skipBlanks();
    // One round reads one item and at most one comma after it, so "a,,b" gives a, an empty text
    // and b.
    while (i < n) {
        QString item;
        if (text[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text[i] == QLatin1Char('"')) {
                    // A doubled quote stays in the item as one quote; a single one closes it. The
                    // end of the text closes an open item too.
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            while (i < n && text[i] > QLatin1Char(' ') && text[i] != QLatin1Char(','))
                item += text[i++];
        }
        items << item;
        skipBlanks();
        if (i < n && text[i] == QLatin1Char(',')) {
            ++i;
            skipBlanks();
            // The loop would stop here without the empty item that a final comma announces: "a,"
            // gives a and an empty text.
            if (i >= n) items << QString();
        }
    }
    return items;
}

QString WriteCommaText(const QStringList& items) {
    QString text;
    for (qsizetype k = 0; k < items.size(); ++k) {
        const QString& item = items[k];
        if (k > 0) text += QLatin1Char(',');
        // These are the characters that could end or regroup an item if ReadCommaText met them
        // outside quotes.
        const bool quote = std::any_of(item.begin(), item.end(), [](QChar c) {
            return c <= QLatin1Char(' ') || c == QLatin1Char(',') || c == QLatin1Char('"');
        });
        if (!quote) {
            text += item;
            continue;
        }
        text += QLatin1Char('"');
        for (QChar c : item) {
            if (c == QLatin1Char('"')) text += QLatin1Char('"');
            text += c;
        }
        text += QLatin1Char('"');
    }
    return text;
}

QString GetShellFolderPath(TShellFolder folder) {
    QStandardPaths::StandardLocation location = QStandardPaths::GenericConfigLocation;
    switch (folder) {
    case TShellFolder::sfAppData:
        location = QStandardPaths::GenericConfigLocation;
        break;
    case TShellFolder::sfLocalAppData:
        location = QStandardPaths::GenericDataLocation;
        break;
    case TShellFolder::sfPersonal:
        location = QStandardPaths::DocumentsLocation;
        break;
    }
    QString path = QStandardPaths::writableLocation(location);
    // Trailing slashes go first, so that the one added below stands alone; an empty path and "/"
    // both end as "/".
    while (path.endsWith(u'/'))
        path.chop(1);
    return path + u'/';
}

QString ConfigurationFolder() {
    return GetShellFolderPath(TShellFolder::sfAppData) + QLatin1String("Brannock/Corvale/");
}

void MaskFPUExceptions() {
    // glibc starts with every exception masked; make sure nothing unmasked them.
    fedisableexcept(FE_ALL_EXCEPT);
}

bool WriteWhole(QSaveFile& file, const QByteArray& data) {
    // write() may only fill a buffer, so flush() brings out a disk error before the sizes are
    // compared. The size test counts the whole file, so the file must be empty before the call.
    if (file.write(data) != data.size() || !file.flush()) return false;
    return file.size() == data.size();
}

const char* AnsiConverterName(int codePage) {
    switch (codePage) {
    case 936:
        return "windows-936";
    case 932:
        return "windows-31j";
    default:
        return "windows-1252";
    }
}
