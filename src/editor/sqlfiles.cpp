/*
 * Converts whole SQL files to and from QString. Both directions verify the conversion before
 * handing anything on: ReadText rejects bytes that do not decode, and WriteText finishes encoding
 * before it opens the target. Failures leave as an Exception whose message is ready to be shown.
 * DetectEncoding serves to pick the encoding that ReadText then takes.
 */
#include "sqlfiles.h"

#include "components/ansitext.h"
#include "lib/exception.h"
#include "lib/icucollation.h"
#include "ui/translate.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace SqlFiles {

namespace {

QString EncodingName(TDlgEncoding encoding) {
    switch (encoding) {
    case teUnicode:
        return QStringLiteral("UTF-16LE");
    case teUnicodeEndian:
        return QStringLiteral("UTF-16BE");
    case teUtf8:
        return QStringLiteral("UTF-8");
    case teAnsi:
        break;
    }
    return QStringLiteral("ANSI");
}

QByteArray ByteOrderMark(TDlgEncoding encoding) {
    switch (encoding) {
    case teUnicode:
        return QByteArrayLiteral("\xFF\xFE");
    case teUnicodeEndian:
        return QByteArrayLiteral("\xFE\xFF");
    case teUtf8:
        return QByteArrayLiteral("\xEF\xBB\xBF");
    case teAnsi:
        break;
    }
    return QByteArray();
}

QStringConverter::Encoding UnicodeEncoding(TDlgEncoding encoding) {
    return encoding == teUnicode         ? QStringConverter::Utf16LE
           : encoding == teUnicodeEndian ? QStringConverter::Utf16BE
                                         : QStringConverter::Utf8;
}

} // namespace

QString ReadText(const QString& fileName, TDlgEncoding encoding) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(Tr("Cannot read the file %1: %2").arg(fileName, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Exception(Tr("Cannot read the file %1: %2").arg(fileName, file.errorString()));
    const QByteArray mark = ByteOrderMark(encoding);
    // The mark is optional on reading. A UTF-8 file starting EF BB BF loses those three bytes,
    // while a mark of another encoding stays and is decoded as content.
    if (!mark.isEmpty() && bytes.startsWith(mark)) bytes.remove(0, mark.size());

    QString text;
    bool valid;
    if (encoding == teAnsi) {
        text = FromAnsi(bytes.constData(), bytes.size());
        // Bytes that are no character of the code page do not come back.
        valid = ToAnsi(text) == bytes;
    } else {
        // Stateless makes a sequence cut off at the end of the file an error instead of a
        // remainder kept for a next call.
        QStringDecoder decoder(UnicodeEncoding(encoding), QStringConverter::Flag::Stateless);
        text = decoder.decode(bytes);
        // The UTF-16 check catches lone surrogates, and the size check a stray last byte: 5 bytes
        // are two units and one left over.
        valid = !decoder.hasError() && text.isValidUtf16() && (encoding == teUtf8 || bytes.size() % 2 == 0);
    }
    if (!valid)
        throw Exception(Tr("The file %1 is not valid %2 text; choose the encoding it was written in.")
                            .arg(fileName, EncodingName(encoding)));
    return text;
}

void WriteText(const QString& fileName, TDlgEncoding encoding, const QString& text) {
    QByteArray bytes;
    if (encoding == teAnsi) {
        bytes = ToAnsi(text);
        // Converting back shows whether a character was lost, since one the code page lacks does
        // not return as itself.
        if (FromAnsi(bytes.constData(), bytes.size()) != text)
            throw Exception(Tr("The text holds characters that %1 cannot hold; save it as Unicode or UTF-8.")
                                .arg(EncodingName(encoding)));
    } else {
        QStringEncoder encoder(UnicodeEncoding(encoding), QStringConverter::Flag::Stateless);
        bytes = encoder.encode(text);
        // The encoder writes no mark unless its WriteBom flag is set, so UTF-16 gets it here;
        // UTF-8 files are written without one.
        if (encoding != teUtf8) bytes.prepend(ByteOrderMark(encoding));
    }
    QSaveFile file(fileName);
    // The order matters: commit, which replaces the target, is reached only after every byte was
    // accepted. Without it QSaveFile discards its temporary file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(Tr("Cannot write the file %1: %2").arg(fileName, file.errorString()));
}

TDlgEncoding DetectEncoding(const QString& fileName) {
    return TBkEncodingOpenDialog::EncodingOfCharset(DetectFileCharset(fileName));
}

} // namespace SqlFiles
