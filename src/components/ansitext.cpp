/*
 * Converts texts to and from bytes in two independent ways. One goes through ICU with a
 * process-wide legacy code page; each call opens its own converter, so a changed page applies from
 * the next call on, and Latin-1 is the fallback when ICU fails. The other handles UTF-8 and
 * carries invalid bytes through a QString as unpaired low surrogates, so that writing the text
 * returns the bytes that were read. HoldsStoredBytes looks for such marks and lets the writing and
 * display functions skip their slow path when there are none.
 */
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

// Returns null when ICU cannot open the converter; both callers then fall back to Latin-1.
ConverterPtr OpenConverter() {
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr converter(ucnv_open(AnsiConverterName(AnsiCodePage()), &status));
    if (U_FAILURE(status)) converter.reset();
    return converter;
}
} // namespace

// The locale is consulted once and the answer kept, so a later locale change has no effect.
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
    // ICU's worst-case size: 3 characters at 2 bytes each reserve (3 + 10) * 2 = 26 bytes. The
    // surplus is cut off below.
    QByteArray result(UCNV_GET_MAX_BYTES_FOR_STRING(text.size(), ucnv_getMaxCharSize(converter.get())), '\0');
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setSubstChars(converter.get(), "?", 1, &status);
    // ICU functions do nothing when entered with a failed status, so an error from the previous
    // call must not carry over.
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
    // Each character of these code pages takes at least one byte, so one unit per byte is enough
    // room.
    QString result(length, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    int32_t count =
        ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(result.data()),
                      static_cast<int32_t>(result.size()), bytes, static_cast<int32_t>(length), &status);
    if (U_FAILURE(status)) return QString::fromLatin1(bytes, length);
    result.truncate(count);
    return result;
}

// ---------------------------------------------------------------------------
// The engine's UTF-8 bytes, kept exactly
// ---------------------------------------------------------------------------

namespace {
constexpr char16_t kByteEscape = 0xDC00;

// Looks at one unit only. The same range also occurs as the second half of ordinary pairs, for
// example U+1F480 is D83D DC80, so callers must step over whole pairs first.
bool IsByteEscape(char16_t c) {
    return c >= kByteEscape + 0x80 && c <= kByteEscape + 0xFF;
}

// The length of the valid UTF-8 sequence at p (end: one past the last
// byte); 0 when the byte there does not start one.
int SequenceLength(const unsigned char* p, const unsigned char* end) {
    const unsigned char b = p[0];
    int length;
    unsigned char low = 0x80, high = 0xBF; // the second byte's range
    if (b < 0x80) return 1;
    // C0 and C1 are left out because they could only start overlong forms of ASCII.
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        if (b == 0xE0) low = 0xA0;
        if (b == 0xED) high = 0x9F; // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        // These limits keep the value between U+10000 and U+10FFFF.
        if (b == 0xF0) low = 0x90;
        if (b == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // The length is tested first, so a sequence cut off at the end is refused without reading past
    // it.
    if (end - p < length || p[1] < low || p[1] > high) return 0;
    for (int i = 2; i < length; ++i)
        if (p[i] < 0x80 || p[i] > 0xBF) return 0;
    return length;
}
} // namespace

QString FromStoredUtf8(const char* bytes, qsizetype length) {
    if (!bytes || length <= 0) return QString();
    const QByteArrayView view(bytes, length);
    // Qt drops a leading byte-order mark; valid text without one is read
    // by Qt as it stands.
    if (view.isValidUtf8() && !view.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(view);
    QString text;
    text.reserve(length);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    const auto* end = p + length;
    while (p < end) {
        const int n = SequenceLength(p, end);
        if (n == 0) {
            // Only one byte is consumed and the next is tried afresh: a truncated E2 82 becomes
            // U+DCE2 U+DC82.
            text += QChar(char16_t(kByteEscape + *p));
            ++p;
            continue;
        }
        // The mask strips the length bits of the first byte. For E2 82 AC it leaves 2, then the
        // loop gives 0x82 and finally 0x20AC.
        char32_t c = n == 1 ? p[0] : p[0] & (0x7F >> n);
        for (int i = 1; i < n; ++i)
            c = (c << 6) | (p[i] & 0x3F);
        if (QChar::requiresSurrogates(c)) {
            text += QChar(QChar::highSurrogate(c));
            text += QChar(QChar::lowSurrogate(c));
        } else {
            text += QChar(char16_t(c));
        }
        p += n;
    }
    return text;
}

bool HoldsStoredBytes(const QString& text) {
    const auto* s = reinterpret_cast<const char16_t*>(text.utf16());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (QChar::isHighSurrogate(s[i]) && i + 1 < text.size() && QChar::isLowSurrogate(s[i + 1])) {
            ++i;
            continue;
        }
        if (IsByteEscape(s[i])) return true;
    }
    return false;
}

QByteArray ToStoredUtf8(const QString& text) {
    if (!HoldsStoredBytes(text)) return text.toUtf8();
    QByteArray bytes;
    bytes.reserve(text.size() * 3);
    const auto* s = reinterpret_cast<const char16_t*>(text.utf16());
    qsizetype from = 0; // the start of the run of characters not yet written
    // Runs are converted whole, so a surrogate pair inside one is never split.
    auto flush = [&](qsizetype to) {
        if (to > from) bytes += QStringView(s + from, to - from).toUtf8();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (QChar::isHighSurrogate(s[i]) && i + 1 < text.size() && QChar::isLowSurrogate(s[i + 1])) {
            ++i;
            continue;
        }
        if (!IsByteEscape(s[i])) continue;
        flush(i);
        // The offset gives the byte back: "a", U+DCFF, "b" is written as 61 FF 62.
        bytes += char(s[i] - kByteEscape);
        from = i + 1;
    }
    flush(text.size());
    return bytes;
}

QString ShownStoredText(const QString& text) {
    if (!HoldsStoredBytes(text)) return text;
    QString shown = text;
    // data() detaches the copy, so the caller's text stays unchanged.
    char16_t* s = reinterpret_cast<char16_t*>(shown.data());
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (QChar::isHighSurrogate(s[i]) && i + 1 < shown.size() && QChar::isLowSurrogate(s[i + 1])) {
            ++i;
            continue;
        }
        // One unit replaces one unit, so length and positions stay the same, but the original byte
        // can no longer be recovered from this text.
        if (IsByteEscape(s[i])) s[i] = 0xFFFD;
    }
    return shown;
}
