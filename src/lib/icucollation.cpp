/*
 * Lists ICU collation locales with their English names, and guesses a file's charset with
 * uchardet. The chardet functions wrap one detector per handle and remember the first bytes fed,
 * so that a byte-order mark can overrule the detector's answer. They are used in the order create,
 * feed, end, get, destroy, as DetectFileCharset does.
 */
#include "icucollation.h"

#include "exception.h"
#include "gettext.h"

#include <QFile>
#include <cstring>
#include <memory>
#include <uchardet.h>
#include <unicode/ucol.h>

namespace {
const char* const kLocales[] = {
#include "icu_locales.inc"
};
} // namespace

std::span<const char* const> IcuCollationLocales() {
    return kLocales;
}

bool LoadIcuLibrary() {
    return true;
}

void ListIcuCollations(QStringList& list) {
    list.clear();
    for (const char* locale : kLocales) {
        UErrorCode status = U_ZERO_ERROR;
        // A call without a buffer yields the length needed, and ICU reports it as an overflow.
        int32_t length = ucol_getDisplayName(locale, "en_US", nullptr, 0, &status);
        // Only a name that did not fit into no buffer at all is a name.
        if (status != U_BUFFER_OVERFLOW_ERROR) continue;
        // ICU functions return at once when status already holds a failure, so the expected
        // overflow has to be cleared.
        status = U_ZERO_ERROR;
        // One more than the length leaves room for the terminating zero.
        std::unique_ptr<UChar[]> buffer(new UChar[length + 1]);
        length = ucol_getDisplayName(locale, "en_US", buffer.get(), length + 1, &status);
        if (U_FAILURE(status)) continue;
        list << QStringLiteral("%1(%2)").arg(
            QLatin1String(locale),
            QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer.get()), length));
    }
}

// uchardet names files with a byte-order mark only "UTF-16"; the callers need
// the byte order, so the mark at the start of the data decides first.
struct chardet_t {
    // Owned by this struct; chardet_destroy frees both.
    uchardet_t detector;
    QByteArray head; // the first bytes fed, up to three
};

namespace {
const char* ByteOrderMarkCharset(const QByteArray& head) {
    if (head.startsWith("\xEF\xBB\xBF")) return "UTF-8";
    if (head.startsWith("\xFF\xFE")) return "UTF-16LE";
    if (head.startsWith("\xFE\xFF")) return "UTF-16BE";
    return nullptr;
}
} // namespace

extern "C" {
int chardet_create(chardet_t** detector) {
    if (!detector) return -1;
    *detector = new chardet_t{uchardet_new(), {}};
    return 0;
}

int chardet_handle_data(chardet_t* detector, const char* data, unsigned int length) {
    if (!detector) return -1;
    // The mark may arrive in pieces: after a first call with 2 bytes, the next adds 1 more. The
    // detector still gets all the data.
    if (detector->head.size() < 3)
        detector->head.append(data, std::min<qsizetype>(length, 3 - detector->head.size()));
    return uchardet_handle_data(detector->detector, data, length);
}

int chardet_data_end(chardet_t* detector) {
    if (!detector) return -1;
    uchardet_data_end(detector->detector);
    return 0;
}

int chardet_get_charset(chardet_t* detector, char* name, unsigned int size) {
    if (!detector || !name || size == 0) return -1;
    // The mark wins even when the detector came to another result.
    const char* charset = ByteOrderMarkCharset(detector->head);
    if (!charset) charset = uchardet_get_charset(detector->detector);
    std::strncpy(name, charset ? charset : "", size - 1);
    // strncpy leaves out the terminator when the name fills the space. With size 64 up to 63
    // characters fit, and longer names are cut.
    name[size - 1] = '\0';
    return 0;
}

void chardet_destroy(chardet_t* detector) {
    if (!detector) return;
    uchardet_delete(detector->detector);
    delete detector;
}
}

QString DetectFileCharset(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(Tr("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    // The start of the file is enough for a guess and keeps large files cheap.
    const QByteArray head = file.read(4097);
    file.close();

    chardet_t* detector = nullptr;
    chardet_create(&detector);
    // Frees the detector on every way out, also when building the result throws.
    std::unique_ptr<chardet_t, void (*)(chardet_t*)> guard(detector, chardet_destroy);
    chardet_handle_data(detector, head.constData(), static_cast<unsigned int>(head.size()));
    chardet_data_end(detector);
    char name[64] = {};
    chardet_get_charset(detector, name, sizeof name);
    return QString::fromLatin1(name, qstrnlen(name, sizeof name));
}
