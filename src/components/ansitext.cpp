#include "components/ansitext.h"

#include "lib/utils.h"

#include <QLocale>

#include <unicode/ucnv.h>

#include <cstring>
#include <memory>

namespace {
int gCodePage = 0; // 0: not chosen yet

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

ConverterPtr OpenConverter() {
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr converter(ucnv_open(AnsiConverterName(AnsiCodePage()), &status));
    if (U_FAILURE(status)) converter.reset();
    return converter;
}
} // namespace

int AnsiCodePage() {
    if (gCodePage == 0) {
        switch (QLocale::system().language()) {
        case QLocale::Chinese:
            gCodePage = 936;
            break;
        case QLocale::Japanese:
            gCodePage = 932;
            break;
        default:
            gCodePage = 1252;
            break;
        }
    }
    return gCodePage;
}

void SetAnsiCodePage(int codePage) {
    gCodePage = (codePage == 936 || codePage == 932) ? codePage : 1252;
}

QByteArray ToAnsi(const QString& text) {
    ConverterPtr converter = OpenConverter();
    if (!converter || text.isEmpty()) return converter ? QByteArray() : text.toLatin1();
    const auto* source = reinterpret_cast<const UChar*>(text.utf16());
    QByteArray result(UCNV_GET_MAX_BYTES_FOR_STRING(text.size(), ucnv_getMaxCharSize(converter.get())), '\0');
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setSubstChars(converter.get(), "?", 1, &status);
    status = U_ZERO_ERROR;
    int32_t length = ucnv_fromUChars(converter.get(), result.data(), static_cast<int32_t>(result.size()),
                                     source, static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status)) return text.toLatin1();
    result.truncate(length);
    return result;
}

QString FromAnsi(const char* bytes, qsizetype length) {
    if (!bytes) return QString();
    if (length < 0) length = static_cast<qsizetype>(std::strlen(bytes));
    if (length == 0) return QString();
    ConverterPtr converter = OpenConverter();
    if (!converter) return QString::fromLatin1(bytes, length);
    QString result(length, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    int32_t count =
        ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(result.data()),
                      static_cast<int32_t>(result.size()), bytes, static_cast<int32_t>(length), &status);
    if (U_FAILURE(status)) return QString::fromLatin1(bytes, length);
    result.truncate(count);
    return result;
}
