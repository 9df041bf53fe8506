// Loading the engine library. This program must not load the real engine
// before its first tests: the engine table is published once per process.
#include "components/asqlite3db.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Opens a connection with the library and returns what was raised.
QString OpenWith(const QString& library, int* code = nullptr) {
    TASQLite3DB db;
    db.SetDatabase(QStringLiteral(":memory:"));
    db.SetDriverDLL(library);
    try {
        db.SetConnected(true);
    } catch (const ESQLiteError& e) {
        EXPECT_FALSE(db.Connected());
        if (code) *code = e.ErrorCode();
        return QStringLiteral("ESQLiteError: ") + e.Message();
    } catch (const Exception& e) {
        EXPECT_FALSE(db.Connected());
        return QStringLiteral("Exception: ") + e.Message();
    }
    const bool connected = db.Connected();
    db.SetConnected(false);
    return connected ? QStringLiteral("connected") : QStringLiteral("closed");
}

TEST(EngineLoad, MissingLibraryThenMissingEntryPointsThenTheRealEngine) {
    int code = 0;
    EXPECT_EQ(OpenWith(QStringLiteral("libno-such-engine.so.0"), &code),
              QStringLiteral("ESQLiteError: Could not load SQLite library(libno-such-engine.so.0)"));
    EXPECT_EQ(code, -1);
    EXPECT_EQ(SqliteEngine(), nullptr);

    // A library that lacks one entry point: nothing is published.
    EXPECT_EQ(OpenWith(QStringLiteral(FAKE_ENGINE_WITHOUT_REKEY)),
              QStringLiteral("Exception: Load sqlite3_rekey failed!"));
    EXPECT_EQ(SqliteEngine(), nullptr);
    EXPECT_EQ(OpenWith(QStringLiteral(FAKE_ENGINE_WITHOUT_KEY_V2)),
              QStringLiteral("Exception: Load sqlite3_key_v2 failed!"));
    EXPECT_EQ(SqliteEngine(), nullptr);
    EXPECT_EQ(OpenWith(QStringLiteral(FAKE_ENGINE_WITHOUT_BIND_BLOB), &code),
              QStringLiteral("ESQLiteError: DLL::SQlite3BindBlob not found"));
    EXPECT_EQ(code, -1);
    EXPECT_EQ(SqliteEngine(), nullptr);

    // The real engine loads after the failures, and stays.
    EXPECT_EQ(OpenWith(QStringLiteral("libsqlcipher.so.0")), QStringLiteral("connected"));
    ASSERT_NE(SqliteEngine(), nullptr);
    const TSqliteEngine* published = SqliteEngine();
    EXPECT_EQ(OpenWith(QStringLiteral("libsqlcipher.so.0")), QStringLiteral("connected"));
    EXPECT_EQ(SqliteEngine(), published);

    // A second, different engine library is refused with a clear error.
    const QString refused = OpenWith(QStringLiteral(FAKE_ENGINE_WITHOUT_REKEY), &code);
    EXPECT_TRUE(refused.startsWith(QStringLiteral("ESQLiteError: Could not load SQLite library(")))
        << qPrintable(refused);
    EXPECT_TRUE(refused.contains(QStringLiteral("libsqlcipher.so.0"))) << qPrintable(refused);
    EXPECT_EQ(SqliteEngine(), published);
    EXPECT_EQ(OpenWith(QStringLiteral("libsqlcipher.so.0")), QStringLiteral("connected"));
}

} // namespace
