// Helpers of the access-layer tests: temporary folders, the command-line
// shells as independent oracles (run as separate processes) and the Chinook
// sample database built by the shell.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

// Shows texts as texts in test failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace testutil {

// Runs the shell ("sqlcipher" or "sqlite3") on the database with the script on
// standard input; returns standard output, trimmed. exitCode gets the status.
inline QString RunShell(const QString& database, const QString& script, int* exitCode = nullptr,
                        const QString& shell = QStringLiteral("sqlcipher")) {
    QProcess process;
    process.start(shell, {QStringLiteral("-batch"), database});
    process.write(script.toUtf8());
    process.closeWriteChannel();
    process.waitForFinished(60000);
    if (exitCode) *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The shell's answer with the key applied first.
inline QString RunShellKeyed(const QString& database, const QString& keyPragma, const QString& script,
                             int* exitCode = nullptr) {
    return RunShell(database, keyPragma + QStringLiteral(";\n") + script, exitCode);
}

inline QByteArray FileHeader(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    return file.read(16);
}

inline bool HasPlainHeader(const QString& path) {
    return FileHeader(path) == QByteArray("SQLite format 3\0", 16);
}

// The fixtures folder, or empty when the sample data is not available.
inline QString FixturesDir() {
    return qEnvironmentVariable("CORVALE_FIXTURES");
}

// Builds the Chinook database in dir with the shell; empty when the script is
// missing.
inline QString BuildChinook(const QString& dir) {
    const QString fixtures = FixturesDir();
    if (fixtures.isEmpty()) return QString();
    QFile script(fixtures + QStringLiteral("/Chinook_Sqlite.sql"));
    if (!script.open(QIODevice::ReadOnly)) return QString();
    const QString path = dir + QStringLiteral("/chinook.db");
    int rc = 0;
    RunShell(path, QString::fromUtf8(script.readAll()), &rc);
    return rc == 0 ? path : QString();
}

} // namespace testutil

#define CHINOOK_OR_SKIP(dir, var)                                                                            \
    const QString var = testutil::BuildChinook(dir);                                                         \
    if (var.isEmpty()) GTEST_SKIP() << "the Chinook sample (CORVALE_FIXTURES) is not available"
