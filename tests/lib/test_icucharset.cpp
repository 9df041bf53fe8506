/*
 * Checks the list of ICU collations shown by name and the guessing of a text file's character set.
 * The collation test fills a string list and looks for entries made of a locale identifier with
 * its English name in brackets. The charset tests write sample bytes to a temporary directory and
 * pass the path to the detector, which reads the file itself.
 */
#include "lib/exception.h"
#include "lib/icucollation.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unicode/ucnv.h>

TEST(IcuCollations, EveryLocaleOfTheTableInOrderWithEnglishNames) {
    EXPECT_EQ(IcuCollationLocales().size(), 316u);
    // The list starts with an entry of its own to show that filling it replaces what was there.
    QStringList list{"stale"};
    ListIcuCollations(list);
    EXPECT_TRUE(list.contains("de_DE(German (Germany))"));
    EXPECT_TRUE(list.contains("ja_JP(Japanese (Japan))"));
    EXPECT_TRUE(list.contains("zh_Hans_CN(Chinese (Simplified, China))"));
    EXPECT_TRUE(list.contains("de@collation=phonebook(German (Sort Order=Phonebook Sort Order))"));
    // Checking the first entry covers the order of the table as well as the removal of the old
    // content.
    EXPECT_EQ(list.first(), "af_ZA(Afrikaans (South Africa))");
    EXPECT_EQ(list.count("fa_AF(Persian (Afghanistan))"), 3); // listed three times in the table
    EXPECT_FALSE(list.contains("stale"));
}

namespace {
// The file closes when this returns, so the bytes are on disk before the caller hands the path on.
QString WriteFile(const QTemporaryDir& dir, const char* name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

QByteArray Encode(const QString& text, const char* charset) {
    UErrorCode status = U_ZERO_ERROR;
    QByteArray out(text.size() * 4 + 16, '\0');
    int32_t n = ucnv_convert(charset, "UTF-16LE", out.data(), out.size(),
                             reinterpret_cast<const char*>(text.utf16()), text.size() * 2, &status);
    EXPECT_TRUE(U_SUCCESS(status));
    out.resize(n);
    return out;
}
} // namespace

TEST(Charset, DetectsUtfAndChineseFiles) {
    QTemporaryDir dir;
    // A file in a Chinese encoding has no mark, so the detector has to judge by how often byte
    // patterns occur. A short text would give it too little to go on.
    const QString chinese =
        QString::fromUtf8("数据库是按照数据结构来组织、存储和管理数据的仓库。这是一个简体中文的文本文件，"
                          "用于测试字符集检测功能是否能够正确识别国家标准编码。我们在这里写更多的句子，"
                          "以便检测器有足够的数据进行判断。表格、索引、视图和触发器都是数据库中的对象。");
    const QString latin =
        "CREATE TABLE [Album] ( [AlbumId] INTEGER NOT NULL, [Title] NVARCHAR(160) ); -- Ünïcödé ✓\n";

    QByteArray le("\xFF\xFE", 2), be("\xFE\xFF", 2);
    le += QByteArray(reinterpret_cast<const char*>(latin.utf16()), latin.size() * 2);
    // Big-endian puts the high byte first: the check mark, U+2713, becomes 27 13. The
    // little-endian file above can take the string's memory as it is on a little-endian host.
    for (QChar c : latin) {
        be += char(c.unicode() >> 8);
        be += char(c.unicode() & 0xFF);
    }
    EXPECT_EQ(DetectFileCharset(WriteFile(dir, "utf8.sql", (latin + chinese).toUtf8())), "UTF-8");
    EXPECT_EQ(DetectFileCharset(WriteFile(dir, "le.sql", le)), "UTF-16LE");
    EXPECT_EQ(DetectFileCharset(WriteFile(dir, "be.sql", be)), "UTF-16BE");
    // GB18030 extends GBK, so GBK bytes are reported under the wider name.
    EXPECT_EQ(DetectFileCharset(WriteFile(dir, "gbk.sql", Encode(chinese, "GBK"))), "GB18030");
    EXPECT_THROW(DetectFileCharset(dir.filePath("missing.sql")), Exception);
}

TEST(Charset, OnlyTheFirst4097BytesAreRead) {
    QTemporaryDir dir;
    // ASCII for 4097 bytes, then UTF-8 that the detector must never see.
    QByteArray bytes(4097, 'a');
    // The two files share their first 4097 bytes and differ from the next one on. Equal answers,
    // whatever the name is, show that the Japanese text had no influence.
    EXPECT_EQ(DetectFileCharset(
                  WriteFile(dir, "ascii.txt", bytes + QString::fromUtf8("日本語").toUtf8().repeated(50))),
              DetectFileCharset(WriteFile(dir, "plain.txt", bytes)));
    DetectFileCharset(WriteFile(dir, "empty.txt", {})); // no data still gives an answer
}
