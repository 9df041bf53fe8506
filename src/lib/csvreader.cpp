#include "lib/csvreader.h"

#include "lib/gettext.h"
#include "lib/utils.h"

#include <QFile>

#include <unicode/ucnv.h>

#ifdef __linux__
#include <sys/mman.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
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

// Asks for huge pages under a large buffer about to be filled: with 4 KiB
// pages, the page faults of a file of some ten megabytes and more cost more
// than reading it. Only advice; nothing changes where the kernel ignores it.
void AdviseHugePages([[maybe_unused]] void* data, [[maybe_unused]] qsizetype size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr quintptr kHuge = quintptr(2) << 20;
    const quintptr from = (reinterpret_cast<quintptr>(data) + kHuge - 1) & ~(kHuge - 1);
    const quintptr to = (reinterpret_cast<quintptr>(data) + static_cast<quintptr>(size)) & ~(kHuge - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
}

// The end of the UTF-8 sequence that starts at p, a byte of 0x80 or more;
// nullptr when it is not well-formed (an overlong form, a surrogate, a code
// point above U+10FFFF, a sequence cut short).
const char* Utf8SequenceEnd(const char* p, const char* end) {
    auto byte = [](const char* at) { return static_cast<unsigned char>(*at); };
    const unsigned lead = byte(p);
    int size;
    unsigned low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        size = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        size = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        size = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return nullptr;
    }
    if (end - p < size || byte(p + 1) < low || byte(p + 1) > high) return nullptr;
    for (int i = 2; i < size; ++i)
        if ((byte(p + i) & 0xC0) != 0x80) return nullptr;
    return p + size;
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

TCsvEncoding TCsvReader::EncodingOfFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(Tr("Can not open the file %1: %2").arg(path, file.errorString()));
    // Read in pieces; a sequence cut by the end of a piece is carried over.
    constexpr qint64 kPiece = qint64(1) << 20;
    QByteArray carry;
    bool first = true;
    bool beyondAscii = false;
    while (true) {
        QByteArray piece = file.read(kPiece);
        if (file.error() != QFileDevice::NoError)
            throw Exception(Tr("Can not read the file %1: %2").arg(path, file.errorString()));
        const bool atEnd = piece.isEmpty();
        if (first) {
            if (piece.startsWith("\xEF\xBB\xBF")) return TCsvEncoding::Utf8;
            if (piece.startsWith("\xFF\xFE")) return TCsvEncoding::Utf16LE;
            if (piece.startsWith("\xFE\xFF")) return TCsvEncoding::Utf16BE;
            first = false;
        }
        QByteArray bytes = carry + piece;
        carry.clear();
        const char* p = bytes.constData();
        const char* end = p + bytes.size();
        while (p < end) {
            if (static_cast<unsigned char>(*p) < 0x80) {
                ++p;
                continue;
            }
            const char* next = Utf8SequenceEnd(p, end);
            if (!next) {
                // Perhaps only cut short by the end of the piece.
                if (!atEnd && end - p < 4) {
                    carry = QByteArray(p, end - p);
                    break;
                }
                return TCsvEncoding::Ansi;
            }
            beyondAscii = true;
            p = next;
        }
        if (atEnd) break;
    }
    return beyondAscii ? TCsvEncoding::Utf8 : TCsvEncoding::Ansi;
}

void TCsvReader::ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(Tr("Can not open the file %1: %2").arg(path, file.errorString()));
    QByteArray bytes;
    const qint64 size = file.isSequential() ? 0 : file.size();
    if (size > 0 && size < std::numeric_limits<qsizetype>::max()) {
        bytes.resize(static_cast<qsizetype>(size));
        AdviseHugePages(bytes.data(), bytes.size());
        qsizetype got = 0;
        while (got < bytes.size()) {
            const qint64 n = file.read(bytes.data() + got, bytes.size() - got);
            if (n <= 0) break;
            got += static_cast<qsizetype>(n);
        }
        bytes.truncate(got); // a file that became shorter meanwhile
    }
    if (file.error() == QFileDevice::NoError) {
        // A file that became longer meanwhile, or one of unknown size.
        const QByteArray rest = file.readAll();
        if (!rest.isEmpty()) bytes += rest;
    }
    if (file.error() != QFileDevice::NoError)
        throw Exception(Tr("Can not read the file %1: %2").arg(path, file.errorString()));
    ReadBytes(std::move(bytes));
}

void TCsvReader::ReadBytes(QByteArray bytes) {
    // UTF-8 is checked and split where it lies; anything else is decoded first.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        Parse(std::move(bytes), 3);
    } else if (Encoding == TCsvEncoding::Utf8 && !bytes.startsWith("\xFF\xFE") &&
               !bytes.startsWith("\xFE\xFF")) {
        Parse(std::move(bytes), 0);
    } else {
        Parse(Decode(bytes, Encoding, AnsiCodePage).toUtf8(), 0);
    }
}

void TCsvReader::ReadText(const QString& text) {
    Parse(text.toUtf8(), 0);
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

void TCsvReader::Parse(QByteArray text, qsizetype start) {
    Clear();
    // The separator as UTF-8: a single byte for every separator offered, but
    // any character works.
    const QByteArray sepBytes = QString(Separator).toUtf8();
    const char sepLead = sepBytes.isEmpty() ? ',' : sepBytes.front();
    const qsizetype sepSize = std::max<qsizetype>(1, sepBytes.size());
    char* const base = text.data(); // detaches: the values are written over the text
    char* w = base;                 // where the next byte of a value goes
    const char* p = base + start;
    const char* const end = base + text.size();
    auto isSep = [&](const char* q) {
        return *q == sepLead && (sepSize == 1 || (end - q >= sepSize &&
                                                  std::equal(q + 1, q + sepSize, sepBytes.constData() + 1)));
    };
    // Blank lines at the very end hold no record.
    const char* last = end;
    while (last > p && last[-1] == '\n') {
        --last;
        if (last > p && last[-1] == '\r') --last;
    }
    int line = 1;               // the line at p
    int recordLine = 1;         // the line the current record started on
    qsizetype fieldsBefore = 0; // fields of the records before this one
    // Each byte is looked at once: checked as UTF-8 and moved down to w,
    // values only ever moving towards the start.
    auto copyCharacter = [&] {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x80) {
            *w++ = *p++;
            return;
        }
        const char* next = Utf8SequenceEnd(p, end);
        if (!next) {
            throw ECsvError(
                line,
                Tr("the bytes are not valid %1 text").arg(EncodingName(TCsvEncoding::Utf8, AnsiCodePage)));
        }
        while (p < next)
            *w++ = *p++;
    };
    // Copies up to the next separator or line end, without the CR of a CR LF.
    auto copyUnquoted = [&] {
        const char* const from = w;
        while (p < end && *p != '\n' && !isSep(p))
            copyCharacter();
        if (p < end && *p == '\n' && w > from && w[-1] == '\r') --w;
    };
    // Guesses how many fields the file holds from its first line (usually
    // the shortest), so that their ends are seldom moved; memory reserved
    // and never written costs nothing.
    if (const char* firstEnd = std::find(p, last, '\n'); firstEnd < last) {
        const qsizetype guess = (end - p) / (firstEnd - p + 1) * (std::count(p, firstEnd, sepLead) + 1);
        fEnds.reserve(static_cast<size_t>(std::min<qsizetype>(guess, (end - p) / 4) + 16));
        AdviseHugePages(fEnds.data(), static_cast<qsizetype>(fEnds.capacity() * sizeof(qsizetype)));
    }
    while (p < last) {
        if (*p == '"') {
            const int quoteLine = line;
            ++p;
            for (;;) {
                while (p < end && *p != '"') {
                    if (*p == '\n') ++line;
                    copyCharacter();
                }
                if (p == end) throw ECsvError(quoteLine, Tr("a quoted field is never closed"));
                if (p + 1 < end && p[1] == '"') {
                    *w++ = '"';
                    p += 2;
                    continue;
                }
                ++p;
                break;
            }
        }
        // Text after a closing quote belongs to the field as it stands.
        copyUnquoted();
        fEnds.push_back(w - base);
        if (p < end && *p != '\n') { // a separator
            p += sepSize;
            if (p >= last) { // a separator at the end: one more empty field
                fEnds.push_back(w - base);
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
    text.truncate(w - base);
    fText = std::move(text);
    if (HasHeader && !fLines.empty()) {
        for (int i = 0; i < fFieldCount; ++i)
            fNames << Value(-1, i);
    } else if (HasHeader) {
        fFirst = 0;
    } else if (fNames.isEmpty()) {
        for (int i = 1; i <= fFieldCount; ++i)
            fNames << QStringLiteral("Field%1").arg(i);
    }
}

QByteArrayView TCsvReader::Utf8Value(qsizetype record, int field) const {
    const qsizetype index = (record + fFirst) * fFieldCount + field;
    const qsizetype start = index == 0 ? 0 : fEnds[index - 1];
    return QByteArrayView(fText.constData() + start, fEnds[index] - start);
}
