#include "utils.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cfenv>

std::int64_t GetFileSize64(const QString& path) {
    QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) return 0;
    return info.size();
}

std::int32_t GetFileSize32(const QString& path) {
    if (path.isEmpty()) return 0;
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
    text.toInt(&ok);
    return ok;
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
