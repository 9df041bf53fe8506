/*
 * Registers file extensions for a program and reads back the two files this produces: a MIME
 * package with the type and its patterns, and a desktop entry with the command. The fixture points
 * XDG_DATA_HOME at a temporary directory first, so the user's own associations stay untouched. The
 * tests then compare text in those files after registering, unregistering and refused calls.
 */
#include "lib/fileassoc.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// A file that cannot be opened reads as empty text. A check that something is absent would then
// pass too, so it needs a check for something present beside it.
QString ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class FileAssociation : public ::testing::Test {
protected:
    void SetUp() override {
        // The old value must be saved before it is overwritten, because TearDown puts it back for
        // whatever runs next in this process.
        saved_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dir_.path().toUtf8());
    }
    void TearDown() override { qputenv("XDG_DATA_HOME", saved_); }
    QString Package() const { return dir_.filePath("mime/packages/corvale-sqlitedatabase.xml"); }
    QString Desktop() const { return dir_.filePath("applications/corvale-sqlitedatabase.desktop"); }

    QTemporaryDir dir_;
    QByteArray saved_;
};
} // namespace

TEST_F(FileAssociation, RegisterWritesTypeAndCommandUnregisterKeepsType) {
    // The extension may come with or without its dot. Both calls name the same type, so the second
    // must add its pattern to the package and keep the first.
    RegisterFileAssociation(".db3", "SQLiteDatabase", "SQLite3 Database", "/opt/my apps/corvale", "Open");
    RegisterFileAssociation("sqlite", "SQLiteDatabase", "SQLite3 Database", "/opt/my apps/corvale", "Open");

    const QString package = ReadAll(Package());
    EXPECT_TRUE(package.contains(R"(<mime-type type="application/x-corvale-sqlitedatabase">)"));
    EXPECT_TRUE(package.contains("<comment>SQLite3 Database</comment>"));
    EXPECT_TRUE(package.contains(R"(<glob pattern="*.db3"/>)"));
    EXPECT_TRUE(package.contains(R"(<glob pattern="*.sqlite"/>)"));

    const QString desktop = ReadAll(Desktop());
    // The path contains a blank and therefore stands in double quotes, while %f stays outside them
    // so that it is still replaced by the file.
    EXPECT_TRUE(desktop.contains("Exec=\"/opt/my apps/corvale\" %f\n")) << desktop.toStdString();
    EXPECT_TRUE(desktop.contains("MimeType=application/x-corvale-sqlitedatabase;\n"));

    UnregisterFileAssociation(".db3");
    const QString after = ReadAll(Package());
    EXPECT_FALSE(after.contains("*.db3"));
    EXPECT_TRUE(after.contains("*.sqlite"));
    EXPECT_TRUE(after.contains("<comment>SQLite3 Database</comment>"));
    EXPECT_TRUE(QFile::exists(Desktop()));

    UnregisterFileAssociation(".sqlite");
    UnregisterFileAssociation(".never-registered"); // quietly nothing
    // Even with its last extension gone, the type itself stays described.
    EXPECT_TRUE(ReadAll(Package()).contains("application/x-corvale-sqlitedatabase"));
}

TEST_F(FileAssociation, ProgramPathIsQuotedForTheDesktopEntry) {
    RegisterFileAssociation("db", "SQLiteDatabase", "SQLite3 Database", "/opt/a\"b$c\\d%e/corvale", "Open");
    EXPECT_TRUE(ReadAll(Desktop()).contains(R"(Exec="/opt/a\\"b\\$c\\\\d%%e/corvale" %f)"))
        << ReadAll(Desktop()).toStdString();
}

TEST_F(FileAssociation, NamesOutsideTheAllowedLettersAreRefused) {
    for (const char* ext : {"../x", "a b", "db;rm", "", "x\ny"})
        EXPECT_THROW(RegisterFileAssociation(ext, "SQLiteDatabase", "d", "/bin/corvale", "Open"),
                     ERegistryError)
            << ext;
    EXPECT_THROW(RegisterFileAssociation("db", "../evil", "d", "/bin/corvale", "Open"), ERegistryError);
    // A line break in the path would begin a new line, and so a new key, in the desktop entry.
    EXPECT_THROW(RegisterFileAssociation("db", "T", "d", "/bin/corvale\nX-Evil=1", "Open"), ERegistryError);
    // The refused calls must leave no package behind, so the names have to be checked before
    // anything is written.
    EXPECT_FALSE(QFile::exists(Package()));
}
