/*
 * Streams the schema script line by line through an encoder or the ANSI conversion into a
 * QSaveFile, which collects the text in a temporary file. Only the final commit puts it in place
 * of the target; an abort or an exception leaves before that, and the temporary file is dropped.
 */
#include "db/schemafile.h"

#include "components/ansitext.h"
#include "db/explorercore.h"
#include "lib/exception.h"
#include "lib/gettext.h"

#include <QSaveFile>
#include <QStringEncoder>

bool WriteSchemaFile(TExplorerCore& core, const QString& fileName, TScriptEncoding encoding,
                     bool extractData) {
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(Tr("Cannot create the file %1: %2").arg(fileName, file.errorString()));
    // Stays empty for sfAnsi, which is how writeLine knows to use the code page.
    std::optional<QStringEncoder> encoder;
    switch (encoding) {
    case sfUtf8:
        encoder.emplace(QStringEncoder::Utf8, QStringEncoder::Flag::WriteBom);
        break;
    case sfUtf16:
        encoder.emplace(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
        break;
    case sfUtf16BE:
        encoder.emplace(QStringEncoder::Utf16BE, QStringEncoder::Flag::WriteBom);
        break;
    case sfAnsi:
        break;
    }
    const QString lineEnd = QStringLiteral("\r\n");
    auto writeLine = [&](const QString& line) {
        // The encoder keeps its state between calls, so the byte-order mark comes out with the
        // first line only.
        const QByteArray bytes =
            encoder ? QByteArray(encoder->encode(line + lineEnd)) : ToAnsi(line + lineEnd);
        // A character the code page lacks would be written as "?": no file then.
        if (!encoder && FromAnsi(bytes.constData(), bytes.size()) != line + lineEnd)
            throw Exception(Tr("The text holds characters that %1 cannot hold; save it as Unicode or UTF-8.")
                                .arg(QStringLiteral("ANSI")));
        if (file.write(bytes) != bytes.size())
            throw Exception(Tr("Cannot write the file %1: %2").arg(fileName, file.errorString()));
    };
    if (!core.WriteSchema(writeLine, extractData)) {
        file.cancelWriting();
        return false;
    }
    // Buffered data may fail to reach the disk only now, so the result of commit counts as a write
    // error too.
    if (!file.commit()) throw Exception(Tr("Cannot write the file %1: %2").arg(fileName, file.errorString()));
    return true;
}
