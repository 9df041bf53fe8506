// Helpers shared by the tests of the Qt layers: the command-line shells as
// independent oracles (run as separate processes, never linked), the Chinook
// sample database built by the shell, a recorder of what the message routines
// would show, and a private configuration folder.
#pragma once

#include "support/fixtures.h"

#include "lib/configuration.h"
#include "lib/messages.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <memory>
#include <ostream>
#include <vector>

// Shows texts as texts in GoogleTest's failure messages.
void PrintTo(const QString& text, std::ostream* os);

namespace testsupport {

// Runs the shell ("sqlcipher" or "sqlite3") on the database with the script on
// standard input; returns standard output, trimmed. exitCode gets the status
// (-1 when the shell crashed or could not be started).
QString RunShell(const QString& database, const QString& script, int* exitCode = nullptr,
                 const QString& shell = QStringLiteral("sqlcipher"));

// The plain sqlite3 shell (no codec): standard output, then standard error,
// trimmed, so that an unexpected message shows in the result.
QString RunSqlite3(const QString& database, const QString& script, int* exitCode = nullptr);

// True when the shell ran the whole script without an error.
bool RunShellOk(const QString& database, const QString& script);

// The shell's answer with the key PRAGMA applied first.
QString RunShellKeyed(const QString& database, const QString& keyPragma, const QString& script,
                      int* exitCode = nullptr);

// The first 16 bytes of the file; empty when it cannot be read.
QByteArray FileHeader(const QString& path);
// True for the header of a plain (not encrypted) database file.
bool HasPlainHeader(const QString& path);

// The path of a sample file (fixtures.h), empty when it is missing.
QString Fixture(const QString& name);

// Builds "<dir>/chinook.db" from the Chinook script with the shell; empty when
// the script is missing or the shell failed.
QString BuildChinook(const QString& dir);

// Holds an exclusive lock on a database from another process (the shell)
// until it is destroyed.
class TLockHolder {
public:
    explicit TLockHolder(const QString& path);
    ~TLockHolder();
    TLockHolder(const TLockHolder&) = delete;
    TLockHolder& operator=(const TLockHolder&) = delete;

private:
    QProcess fShell;
};

// Holds a read transaction on a database (table t) from another process (the
// shell), after the key PRAGMA when one is given, until it is destroyed.
// Reading tells whether the shell read the table.
class TReadHolder {
public:
    TReadHolder(const QString& path, const QString& keyPragma);
    ~TReadHolder();
    TReadHolder(const TReadHolder&) = delete;
    TReadHolder& operator=(const TReadHolder&) = delete;
    bool Reading = false;

private:
    QProcess fShell;
};

// Records what the message routines would show, as "Error: ...",
// "Information: ..." and "Warning: ..." in Said, the bare texts in the list
// of their kind and the default answer of every question in Defaults. A
// question is answered from Answers (front first), then No, or with its
// default answer (the user pressing Enter) when AnswerDefault is set.
// Installs itself as the message sink while it lives.
class TRecordingSink : public IMessageSink {
public:
    TRecordingSink();
    ~TRecordingSink() override;
    void Error(const QString& text) override;
    void Information(const QString& text) override;
    bool WarningYesNo(const QString& text, TDefaultAnswer defaultAnswer) override;
    // Forgets what was said (the answers and AnswerDefault stay).
    void Clear();

    QStringList Said;
    QStringList Errors, Infos, Warnings;
    std::vector<TDefaultAnswer> Defaults;
    std::deque<bool> Answers;
    bool AnswerDefault = false;

private:
    IMessageSink* fOld;
};

// A private configuration folder (XDG_CONFIG_HOME) and the program-wide
// configuration in it, for as long as it lives.
class TConfigFolder {
public:
    TConfigFolder();
    ~TConfigFolder();
    QString Path() const { return fHome.path(); }
    TConfiguration& Config() const { return *Configuration(); }

private:
    QTemporaryDir fHome;
    QByteArray fSaved;
    bool fHadSaved = false;
    std::unique_ptr<TConfigurationScope> fScope;
};

} // namespace testsupport

// Declares `const QString var` with the Chinook database built in dir, or ends
// the test: skipped outside CI, failed in CI (see fixtures.h).
#define CHINOOK_OR_SKIP(dir, var)                                                                            \
    const QString var = ::testsupport::BuildChinook(dir);                                                    \
    if (var.isEmpty()) MISSING_FIXTURE("Chinook_Sqlite.sql")
