/*
 * Parses a Windows version resource, lets its strings and translations be changed, and writes it
 * back as bytes. The resource is a tree of nested blocks with a length, a value length, a type and
 * a key; Reader and ReadHeader take the blocks apart, and Writer builds them. Parsing is lazy: the
 * accessors call Parse, which works once and keeps the outcome in fParsed and fValid. fKeys and
 * fValues are parallel lists, so a key and its value share one index. A format error is a
 * ParseError that stays inside Parse; callers see an empty result or an Exception.
 */
#include "versioninfo.h"

#include <QBuffer>
#include <QtEndian>

namespace {

// A bounds-checked reader over the resource image. Every read past the end of
// the data, or past the end of the block being read, throws.
struct ParseError {};

// Holds a reference to the bytes, not a copy, so the array must outlive the reader and keep its
// size.
class Reader {
public:
    explicit Reader(const QByteArray& data) : fData(data) {}

    qsizetype Pos() const { return fPos; }
    void Seek(qsizetype pos) {
        if (pos < 0 || pos > fData.size()) throw ParseError{};
        fPos = pos;
    }
    // Rounds up to a multiple of 4 counted from the start of the image: 5 gives 8, and 8 stays.
    // The cap at the data size lets a last block without padding pass instead of throwing.
    void Align4() { Seek(std::min<qsizetype>((fPos + 3) & ~qsizetype(3), fData.size())); }

    std::uint16_t Word() {
        Need(2);
        std::uint16_t v = static_cast<std::uint16_t>(Byte(fPos) | Byte(fPos + 1) << 8);
        fPos += 2;
        return v;
    }
    std::uint32_t DWord() {
        Need(4);
        // Low byte first. Byte returns an unsigned 32-bit number, so the shift by 24 cannot run
        // into a sign bit.
        std::uint32_t v = Byte(fPos) | Byte(fPos + 1) << 8 | Byte(fPos + 2) << 16 | Byte(fPos + 3) << 24;
        fPos += 4;
        return v;
    }
    // A NUL-terminated UTF-16 text that must end before limit.
    QString Text(qsizetype limit) {
        QString text;
        for (;;) {
            // Tested before each character, so a text without its NUL stops at the block's end and
            // does not run into the next block.
            if (fPos + 2 > limit) throw ParseError{};
            std::uint16_t c = Word();
            if (c == 0) return text;
            text += QChar(c);
        }
    }
    QByteArray Bytes(qsizetype count) {
        Need(count);
        QByteArray bytes = fData.mid(fPos, count);
        fPos += count;
        return bytes;
    }

private:
    std::uint32_t Byte(qsizetype at) const { return static_cast<unsigned char>(fData[at]); }
    void Need(qsizetype count) const {
        if (count < 0 || fPos + count > fData.size()) throw ParseError{};
    }
    const QByteArray& fData;
    qsizetype fPos = 0;
};

// Both offsets are absolute positions in the image; end leaves out the padding after the block.
struct Header {
    qsizetype start = 0;
    qsizetype end = 0; // start + total length
    std::uint16_t valueLength = 0;
    std::uint16_t type = 0;
    QString key;
};

// Reads a block header; the block must lie inside its parent (ending at limit).
Header ReadHeader(Reader& r, qsizetype limit) {
    Header h;
    h.start = r.Pos();
    std::uint16_t length = r.Word();
    h.valueLength = r.Word();
    h.type = r.Word();
    h.end = h.start + length;
    // Six bytes are the three words just read, so a smaller length would put the end before the
    // current position. The second test keeps a child inside its parent.
    if (length < 6 || h.end > limit) throw ParseError{};
    h.key = r.Text(h.end);
    // The padding can move the position up to 3 bytes past h.end. Loops over children therefore
    // test with "<", and Parse seeks to a block's end before it aligns again.
    r.Align4();
    return h;
}

// A writer that patches block lengths in place.
class Writer {
public:
    qsizetype Pos() const { return fData.size(); }
    void Align4() {
        while (fData.size() % 4)
            fData.append('\0');
    }
    void Word(std::uint16_t v) {
        char b[2];
        qToLittleEndian(v, b);
        fData.append(b, 2);
    }
    void DWord(std::uint32_t v) {
        char b[4];
        qToLittleEndian(v, b);
        fData.append(b, 4);
    }
    void Text(const QString& text) {
        for (QChar c : text)
            Word(c.unicode());
        Word(0);
    }
    void Bytes(const QByteArray& bytes) { fData.append(bytes); }
    // Starts a block; returns its start for EndBlock.
    qsizetype BeginBlock(std::uint16_t valueLength, std::uint16_t type, const QString& key) {
        Align4();
        qsizetype start = Pos();
        // Holds the place of the length until EndBlock knows it. Aligning comes before the start
        // is taken, so the padding counts for the parent but not for the block before.
        Word(0);
        Word(valueLength);
        Word(type);
        Text(key);
        Align4();
        return start;
    }
    void EndBlock(qsizetype start) {
        qsizetype length = Pos() - start;
        // The length field has 16 bits; a larger block would be written with a cut-off length that
        // no longer reaches its end.
        if (length > 0xFFFF) throw Exception(QStringLiteral("Invalid version resource"));
        qToLittleEndian(static_cast<std::uint16_t>(length), fData.data() + start);
    }
    const QByteArray& Data() const { return fData; }

private:
    QByteArray fData;
};

// Keeps the low 16 bits as exactly four digits: 1033 gives "0409".
QString Hex4(std::int32_t value) {
    return QStringLiteral("%1").arg(value & 0xFFFF, 4, 16, QChar(u'0')).toUpper();
}

} // namespace

TVersionInfo::TVersionInfo(QByteArray data) : fData(std::move(data)) {}

TVersionInfo TVersionInfo::ForProgram() {
    QByteArray data = ProgramVersionResource();
    if (data.isEmpty()) throw Exception(QStringLiteral("Unable to load version info resource"));
    return TVersionInfo(data);
}

TVersionInfo TVersionInfo::WithFixedInfo(const QByteArray& fixedInfo) {
    TVersionInfo info{QByteArray()};
    // There are no bytes to parse here; without both flags, Parse would read the empty array and
    // call the resource invalid.
    info.fParsed = info.fValid = true;
    if (!fixedInfo.isEmpty())
        info.fFixedInfo = fixedInfo.left(kFixedInfoSize).leftJustified(kFixedInfoSize, '\0');
    return info;
}

bool TVersionInfo::Parse() {
    if (fParsed) return fValid;
    // Set before the work starts, so that a failed parse is remembered as well and not tried
    // again.
    fParsed = true;
    fValid = false;
    fKeys.clear();
    fValues.clear();
    fTranslations.clear();
    fFixedInfo.reset();
    try {
        Reader r(fData);
        Header root = ReadHeader(r, fData.size());
        if (root.valueLength != 0) {
            qsizetype at = r.Pos();
            if (at + root.valueLength > root.end) throw ParseError{};
            // Reading the signature moves the position, so the next line goes back to store the
            // fixed block with its signature.
            if (r.DWord() != kFixedInfoSignature) throw ParseError{};
            r.Seek(at);
            fFixedInfo = r.Bytes(root.valueLength);
            r.Align4();
        }
        while (r.Pos() < root.end) {
            Header child = ReadHeader(r, root.end);
            if (child.key == QLatin1String("StringFileInfo")) {
                while (r.Pos() < child.end) {
                    Header table = ReadHeader(r, child.end);
                    bool okLang = false, okCode = false;
                    // The key is eight hex digits, language before code page: "040904E4" gives
                    // 1033 and 1252.
                    std::int32_t lang = table.key.left(4).toInt(&okLang, 16);
                    std::int32_t code = table.key.mid(4, 4).toInt(&okCode, 16);
                    if (table.key.size() != 8 || !okLang || !okCode) throw ParseError{};
                    // Only the last string table of the resource stays.
                    fKeys.clear();
                    fValues.clear();
                    while (r.Pos() < table.end) {
                        Header str = ReadHeader(r, table.end);
                        QString value = str.valueLength != 0 ? r.Text(str.end) : QString();
                        // The header decides where the string ends: bytes after the NUL are
                        // skipped, and the next string is found whatever the value held.
                        r.Seek(str.end);
                        r.Align4();
                        fKeys << str.key;
                        fValues << TVersionStringValue{value, lang, code};
                    }
                    r.Seek(table.end);
                    r.Align4();
                }
            } else if (child.key == QLatin1String("VarFileInfo")) {
                while (r.Pos() < child.end) {
                    Header var = ReadHeader(r, child.end);
                    if (r.Pos() + var.valueLength > var.end) throw ParseError{};
                    // A later entry replaces the list of an earlier one. Whole groups of 4 bytes
                    // are taken, so a value of 10 bytes gives two translations.
                    fTranslations.clear();
                    for (int i = 0; i + 4 <= var.valueLength; i += 4)
                        fTranslations << r.DWord();
                    r.Seek(var.end);
                    r.Align4();
                }
            } else {
                // An unknown block ends the walk without an error; what was read before it stays
                // valid.
                break;
            }
            r.Seek(child.end);
            r.Align4();
        }
        fValid = true;
    } catch (const ParseError&) {
        // Clears what was collected before the error, so an invalid resource does not show half of
        // its content.
        fKeys.clear();
        fValues.clear();
        fTranslations.clear();
        fFixedInfo.reset();
    }
    return fValid;
}

// Does not parse by itself, so callers run Parse first. The first match counts, in any letter
// case.
int TVersionInfo::IndexOfKey(const QString& name) const {
    for (int i = 0; i < fKeys.size(); ++i)
        if (fKeys[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

int TVersionInfo::KeyCount() {
    return Parse() ? static_cast<int>(fKeys.size()) : 0;
}

QString TVersionInfo::KeyName(int index) {
    if (index < 0 || index >= KeyCount()) throw Exception(QStringLiteral("Index out of range"));
    return fKeys[index];
}

QString TVersionInfo::KeyValue(const QString& name) {
    // An invalid resource and a missing key end in the same exception.
    int index = Parse() ? IndexOfKey(name) : -1;
    if (index < 0) throw Exception(QStringLiteral("Key not found"));
    return fValues[index].fValue;
}

void TVersionInfo::SetKeyValue(const QString& name, const QString& value) {
    if (!Parse()) throw Exception(QStringLiteral("Invalid version resource"));
    int index = IndexOfKey(name);
    // A blank value means removal, and both lists must lose the same index to stay parallel. Any
    // other value is stored untrimmed.
    if (value.trimmed().isEmpty()) {
        if (index >= 0) {
            fKeys.removeAt(index);
            fValues.removeAt(index);
        }
        return;
    }
    if (index < 0) {
        fKeys << name;
        fValues << TVersionStringValue{value, 0, 0};
    } else {
        fValues[index].fValue = value;
    }
}

const QList<std::uint32_t>& TVersionInfo::Translations() {
    Parse();
    return fTranslations;
}

void TVersionInfo::SetTranslations(const QList<std::uint32_t>& translations) {
    if (!Parse()) throw Exception(QStringLiteral("Invalid version resource"));
    fTranslations = translations;
}

QByteArray TVersionInfo::SaveToBytes() {
    if (!Parse()) throw Exception(QStringLiteral("Invalid version resource"));
    Writer w;
    qsizetype root = w.BeginBlock(fFixedInfo ? kFixedInfoSize : 0, 0, QStringLiteral("VS_VERSION_INFO"));
    if (fFixedInfo) w.Bytes(*fFixedInfo);
    if (!fKeys.isEmpty()) {
        qsizetype info = w.BeginBlock(0, 1, QStringLiteral("StringFileInfo"));
        // One table is written, as Parse keeps one. Its key comes from the first entry: 1033 and
        // 1252 give "040904E4".
        qsizetype table = w.BeginBlock(0, 1, Hex4(fValues.first().fLangID) + Hex4(fValues.first().fCodePage));
        for (int i = 0; i < fKeys.size(); ++i) {
            const QString& value = fValues[i].fValue;
            // The value length of a string counts UTF-16 units with the NUL, so "1.0" gives 4,
            // while the translation block below counts bytes. A value too long for the cast also
            // makes its block exceed 65535 bytes, so EndBlock throws.
            qsizetype str = w.BeginBlock(static_cast<std::uint16_t>(value.size() + 1), 1, fKeys[i]);
            w.Text(value);
            w.EndBlock(str);
        }
        w.EndBlock(table);
        w.EndBlock(info);
    }
    if (!fTranslations.isEmpty()) {
        qsizetype info = w.BeginBlock(0, 1, QStringLiteral("VarFileInfo"));
        qsizetype var = w.BeginBlock(static_cast<std::uint16_t>(fTranslations.size() * 4), 0,
                                     QStringLiteral("Translation"));
        for (std::uint32_t t : fTranslations)
            w.DWord(t);
        w.EndBlock(var);
        w.EndBlock(info);
    }
    w.EndBlock(root);
    return w.Data();
}

void TVersionInfo::SaveToStream(QIODevice& stream) {
    // Built before the stream is touched, so an exception in SaveToBytes leaves the stream as it
    // was.
    QByteArray bytes = SaveToBytes();
    stream.seek(0);
    if (stream.write(bytes) != bytes.size()) throw Exception(QStringLiteral("Invalid version resource"));
}

QString GetFileVersion() {
    return TVersionInfo::ForProgram().KeyValue(QStringLiteral("FileVersion"));
}
