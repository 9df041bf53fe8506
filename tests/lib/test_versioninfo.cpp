/*
 * Checks reading, changing and writing of version resources held in memory. SampleResource builds
 * a valid resource through TVersionInfo itself, and the tests read it back, edit it or damage
 * single bytes of it. Where the class cannot produce the needed layout, a test assembles the
 * blocks by hand. Data that cannot be read gives an object without keys whose further use throws.
 */
#include "lib/versioninfo.h"

#include <QBuffer>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {
// All fields are zero except the signature in the first four bytes, stored in little-endian order
// whatever the machine uses.
QByteArray FixedInfo() {
    QByteArray fixed(TVersionInfo::kFixedInfoSize, '\0');
    qToLittleEndian<std::uint32_t>(TVersionInfo::kFixedInfoSignature, fixed.data());
    return fixed;
}

QByteArray SampleResource() {
    TVersionInfo info = TVersionInfo::WithFixedInfo(FixedInfo());
    info.SetKeyValue("FileVersion", "1.2.3.4");
    info.SetKeyValue("ProductName", "Corvale 日本");
    info.SetTranslations({0x04B00409, 0x03A80804});
    return info.SaveToBytes();
}
} // namespace

TEST(VersionInfo, ProgramResourceHasTheBuildVersion) {
    const QString version = GetFileVersion();
    EXPECT_TRUE(version.startsWith(QStringLiteral("%1.").arg(CORVALE_VERSION_MAJOR)))
        << version.toStdString();
    // Three dots mean four numbers, as in 1.2.3.4.
    EXPECT_EQ(version.count('.'), 3);
}

TEST(VersionInfo, RoundTripAndCaseInsensitiveLookup) {
    const QByteArray blob = SampleResource();
    TVersionInfo info(blob);
    ASSERT_EQ(info.KeyCount(), 2);
    EXPECT_EQ(info.KeyName(0), "FileVersion");
    EXPECT_EQ(info.KeyValue("fileversion"), "1.2.3.4");
    EXPECT_EQ(info.KeyValue("PRODUCTNAME"), "Corvale 日本");
    EXPECT_EQ(info.Translations(), QList<std::uint32_t>({0x04B00409, 0x03A80804}));
    EXPECT_EQ(info.SaveToBytes(), blob); // writing what was read gives the same bytes
    EXPECT_EQ(blob.size() % 4, 0);

    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    // Leaves the stream positioned after the old text. As the data must then begin with the
    // resource, SaveToStream has to write from the start and not from the current position.
    stream.write("old contents that get overwritten");
    info.SaveToStream(stream);
    EXPECT_TRUE(stream.data().startsWith(blob));
}

TEST(VersionInfo, BlankValueRemovesKey) {
    TVersionInfo info(SampleResource());
    info.SetKeyValue("ProductName", "   ");
    EXPECT_EQ(info.KeyCount(), 1);
    EXPECT_THROW(info.KeyValue("ProductName"), Exception);
    // With one key left only index 0 is valid.
    EXPECT_THROW(info.KeyName(1), Exception);
    info.SetKeyValue("Comments", "new");
    EXPECT_EQ(TVersionInfo(info.SaveToBytes()).KeyValue("Comments"), "new");
}

TEST(VersionInfo, OnlyTheLastStringTableCounts) {
    // Two string tables, built by hand: "040904B0" with A, then "080403A8" with B.
    auto block = [](QByteArray key16, QByteArray value, std::uint16_t valueLength, std::uint16_t type) {
        // Room for three 16-bit numbers: block length, value length and type. Key and value
        // follow, each padded with zeros to a multiple of 4. For "A" with "1" that is 6 + 4 = 10,
        // padded to 12, plus 4 bytes of value, so 16.
        QByteArray b(6, '\0');
        b += key16;
        while (b.size() % 4)
            b += '\0';
        b += value;
        while (b.size() % 4)
            b += '\0';
        // Can be filled in only now, since the length covers the header, the key, the value and
        // all padding.
        qToLittleEndian<std::uint16_t>(b.size(), b.data());
        qToLittleEndian<std::uint16_t>(valueLength, b.data() + 2);
        qToLittleEndian<std::uint16_t>(type, b.data() + 4);
        return b;
    };
    auto u16 = [](const QString& s) {
        // The extra character is the terminating zero that utf16() provides, so "A" takes 4 bytes.
        QByteArray b(reinterpret_cast<const char*>(s.utf16()), (s.size() + 1) * 2);
        return b;
    };
    QByteArray tableA = block(u16("040904B0"), block(u16("A"), u16("1"), 2, 1), 0, 1);
    QByteArray tableB = block(u16("080403A8"), block(u16("B"), u16("2"), 2, 1), 0, 1);
    // The child blocks are passed as the value, but with a value length of 0, so a reader takes
    // them as children. Each one is already padded to 4 bytes, so the second table starts aligned.
    QByteArray info = block(u16("StringFileInfo"), tableA + tableB, 0, 1);
    QByteArray root = block(u16("VS_VERSION_INFO"), info, 0, 0);

    TVersionInfo v(root);
    ASSERT_EQ(v.KeyCount(), 1);
    EXPECT_EQ(v.KeyValue("B"), "2");
    EXPECT_THROW(v.KeyValue("A"), Exception);
}

TEST(VersionInfo, DamagedResourcesFailCleanly) {
    const QByteArray blob = SampleResource();
    QList<QByteArray> damaged;
    for (int cut : {0, 1, 5, 40, 100, int(blob.size()) - 1})
        damaged << blob.left(cut); // truncated
    QByteArray oversized = blob;
    qToLittleEndian<std::uint16_t>(0xFFF0, oversized.data()); // root longer than the data
    damaged << oversized;
    QByteArray badChild = blob;
    // The root has 6 header bytes and 32 for its key with the terminating zero, padded to 40. The
    // fixed info takes the next 52 bytes, and the first child starts right after it.
    qToLittleEndian<std::uint16_t>(0xFFF0, badChild.data() + 40 + 52); // first child too long
    damaged << badChild;
    QByteArray badSignature = blob;
    // Byte 40 is the first byte of the fixed info and so belongs to its signature.
    badSignature[40] = 0;
    damaged << badSignature;

    for (const QByteArray& data : damaged) {
        // The constructor itself does not throw. The damage shows in the empty key list and in the
        // exceptions below, and even setting a key is refused, so such an object cannot be filled
        // and saved.
        TVersionInfo info(data);
        EXPECT_EQ(info.KeyCount(), 0) << data.size();
        EXPECT_THROW(info.KeyValue("FileVersion"), Exception);
        EXPECT_THROW(info.SetKeyValue("FileVersion", "1"), Exception);
        EXPECT_THROW(info.SaveToBytes(), Exception);
    }
}
