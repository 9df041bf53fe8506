#include "lib/csvreader.h"

#include "lib/gettext.h"
#include "lib/utils.h"

#include <QFile>

#include <unicode/ucnv.h>

#include <algorithm>
#include <memory>

namespace {

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

const char* ConverterName(TCsvEncoding encoding, int ansiCodePage) {
    switch (encoding) {
    case TCsvEncoding::Utf8:
        return "UTF-8";
    case TCsvEncoding::Utf16LE:
        return "UTF-16LE";
    case TCsvEncoding::Utf16BE:
        return "UTF-16BE";
    case TCsvEncoding::Ansi:
        break;
    }
    return AnsiConverterName(ansiCodePage);
}

QString EncodingName(TCsvEncoding encoding, int ansiCodePage) {
    switch (encoding) {
    case TCsvEncoding::Utf8:
        return QStringLiteral("UTF-8");
    case TCsvEncoding::Utf16LE:
        return QStringLiteral("UTF-16LE");
    case TCsvEncoding::Utf16BE:
        return QStringLiteral("UTF-16BE");
    case TCsvEncoding::Ansi:
        break;
    }
    return QStringLiteral("ANSI (%1)").arg(ansiCodePage == 936 || ansiCodePage == 932 ? ansiCodePage : 1252);
}

// The line that a position of the decoded text lies on.
int LineAt(const char16_t* begin, const char16_t* at) {
    return 1 + static_cast<int>(std::count(begin, at, u'\n'));
}

} // namespace

ECsvError::ECsvError(int line, const QString& reason)
    : Exception(Tr("line %1: %2").arg(line).arg(reason)), fLine(line) {}

QString TCsvReader::Decode(const QByteArray& bytes, TCsvEncoding encoding, int ansiCodePage) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    qsizetype skip = 0;
    if (bytes.size() >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
        encoding = TCsvEncoding::Utf8;
        skip = 3;
    } else if (bytes.size() >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        encoding = TCsvEncoding::Utf16LE;
        skip = 2;
    } else if (bytes.size() >= 2 && data[0] == 0xFE && data[1] == 0xFF) {
        encoding = TCsvEncoding::Utf16BE;
        skip = 2;
    }
    const bool utf16 = encoding == TCsvEncoding::Utf16LE || encoding == TCsvEncoding::Utf16BE;
    // An odd byte at the end of UTF-16 text is decoded without it first, so
    // that the error names the line it is on.
    const bool odd = utf16 && (bytes.size() - skip) % 2 != 0;
    const char* source = bytes.constData() + skip;
    const char* sourceEnd = bytes.constData() + bytes.size() - (odd ? 1 : 0);

    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr converter(ucnv_open(ConverterName(encoding, ansiCodePage), &status));
    if (U_FAILURE(status))
        throw Exception(Tr("The encoding %1 is not available.").arg(EncodingName(encoding, ansiCodePage)));
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);

    // No encoding here makes more than one UTF-16 unit of a byte.
    QString text(sourceEnd - source, Qt::Uninitialized);
    auto* begin = reinterpret_cast<UChar*>(text.data());
    UChar* target = begin;
    status = U_ZERO_ERROR;
    ucnv_toUnicode(converter.get(), &target, begin + text.size(), &source, sourceEnd, nullptr, true, &status);
    const auto* decodedEnd = reinterpret_cast<const char16_t*>(target);
    const auto* decodedBegin = reinterpret_cast<const char16_t*>(begin);
    if (U_FAILURE(status))
        throw ECsvError(LineAt(decodedBegin, decodedEnd),
                        Tr("the bytes are not valid %1 text").arg(EncodingName(encoding, ansiCodePage)));
    if (odd) throw ECsvError(LineAt(decodedBegin, decodedEnd), Tr("the UTF-16 text ends with an odd byte"));
    text.truncate(target - begin);
    return text;
}

void TCsvReader::ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(Tr("Can not open the file %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Exception(Tr("Can not read the file %1: %2").arg(path, file.errorString()));
    ReadBytes(bytes);
}

void TCsvReader::ReadBytes(const QByteArray& bytes) {
    ReadText(Decode(bytes, Encoding, AnsiCodePage));
}

void TCsvReader::Clear() {
    fNames.clear();
    fText.clear();
    fEnds.clear();
    fLines.clear();
    fFirst = HasHeader ? 1 : 0;
    fFieldCount = HasHeader || DefinedNames.isEmpty() ? -1 : static_cast<int>(DefinedNames.size());
    if (!HasHeader) fNames = DefinedNames;
}

void TCsvReader::EndRecord(qsizetype fieldsBefore, int line) {
    const auto count = static_cast<qsizetype>(fEnds.size()) - fieldsBefore;
    if (fFieldCount < 0) fFieldCount = static_cast<int>(count);
    if (count != fFieldCount) {
        const QString reason = HasHeader ? Tr("the record has %1 fields where the header has %2")
                                         : Tr("the record has %1 fields where %2 are defined");
        throw ECsvError(line, reason.arg(count).arg(fFieldCount));
    }
    fLines.push_back(line);
}

void TCsvReader::ReadText(const QString& input) {
    Clear();
    fText.reserve(input.size());
    const char16_t sep = Separator.unicode();
    const char16_t* p = reinterpret_cast<const char16_t*>(input.constData());
    const char16_t* const end = p + input.size();
    // Blank lines at the very end hold no record.
    const char16_t* last = end;
    while (last > p && last[-1] == u'\n') {
        --last;
        if (last > p && last[-1] == u'\r') --last;
    }
    int line = 1;               // the line at p
    int recordLine = 1;         // the line the current record started on
    qsizetype fieldsBefore = 0; // fields of the records before this one
    // Appends the text up to stop, without the CR of a CR LF at stop.
    auto appendUnquoted = [&](const char16_t* from, const char16_t* stop) {
        const char16_t* to = stop;
        if (stop < end && *stop == u'\n' && to > from && to[-1] == u'\r') --to;
        fText.append(QStringView(from, to - from));
    };
    auto scanUnquoted = [&](const char16_t* from) {
        const char16_t* q = from;
        while (q < end && *q != sep && *q != u'\n')
            ++q;
        return q;
    };
    while (p < last) {
        if (*p == u'"') {
            const int quoteLine = line;
            ++p;
            for (;;) {
                const char16_t* q = std::find(p, end, u'"');
                line += static_cast<int>(std::count(p, q, u'\n'));
                fText.append(QStringView(p, q - p));
                if (q == end) throw ECsvError(quoteLine, Tr("a quoted field is never closed"));
                if (q + 1 < end && q[1] == u'"') {
                    fText.append(u'"');
                    p = q + 2;
                    continue;
                }
                p = q + 1;
                break;
            }
            // Text after the closing quote belongs to the field as it stands.
            const char16_t* q = scanUnquoted(p);
            appendUnquoted(p, q);
            p = q;
        } else {
            const char16_t* q = scanUnquoted(p);
            appendUnquoted(p, q);
            p = q;
        }
        fEnds.push_back(fText.size());
        if (p < end && *p == sep) {
            ++p;
            if (p >= last) { // a separator at the end: one more empty field
                fEnds.push_back(fText.size());
                break;
            }
            continue;
        }
        // The end of the line or of the file ends the record.
        EndRecord(fieldsBefore, recordLine);
        fieldsBefore = static_cast<qsizetype>(fEnds.size());
        if (p < end) {
            ++p;
            ++line;
        }
        recordLine = line;
    }
    if (static_cast<qsizetype>(fEnds.size()) > fieldsBefore) EndRecord(fieldsBefore, recordLine);
    if (HasHeader && !fLines.empty()) {
        for (int i = 0; i < fFieldCount; ++i)
            fNames << Value(-1, i).toString();
    } else if (HasHeader) {
        fFirst = 0;
    } else if (fNames.isEmpty()) {
        for (int i = 1; i <= fFieldCount; ++i)
            fNames << QStringLiteral("Field%1").arg(i);
    }
}

QStringView TCsvReader::Value(qsizetype record, int field) const {
    const qsizetype index = (record + fFirst) * fFieldCount + field;
    const qsizetype start = index == 0 ? 0 : fEnds[index - 1];
    return QStringView(fText).mid(start, fEnds[index] - start);
}
