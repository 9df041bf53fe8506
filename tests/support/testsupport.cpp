/*
 * Runs the command-line shells as child processes, feeds them SQL on standard input and hands
 * their output or exit status to the tests. The one-shot helpers share one routine that closes the
 * input and waits for the end, while the two lock holders keep the input open so that their
 * transaction lasts as long as the object. The message recorder and the private configuration
 * folder replace program-wide state in their constructors and put it back in their destructors, so
 * nested ones must end in reverse order.
 */
#include "support/testsupport.h"

#include <QFile>
#include <QProcess>

// It stands outside testsupport because GoogleTest finds PrintTo through the namespace of the
// argument's type.
void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace testsupport {

namespace {

// Runs the shell with the script on standard input and waits for it (the
// Chinook script takes a while under the sanitizers).
void Run(QProcess& process, const QString& shell, const QString& database, const QString& script,
         int* exitCode) {
    process.start(shell, {QStringLiteral("-batch"), database});
    process.write(script.toUtf8());
    // End of input is what makes the shell finish; without it the wait below would run to its
    // limit of 180 seconds.
    process.closeWriteChannel();
    process.waitForFinished(180000);
    // An exit code means something only after a normal exit, so a crash gives -1, which RunShellOk
    // cannot take for success.
    if (exitCode) *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

QString RunShell(const QString& database, const QString& script, int* exitCode, const QString& shell) {
    QProcess process;
    Run(process, shell, database, script, exitCode);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString RunSqlite3(const QString& database, const QString& script, int* exitCode) {
    QProcess process;
    Run(process, QStringLiteral("sqlite3"), database, script, exitCode);
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError()).trimmed();
}

bool RunShellOk(const QString& database, const QString& script) {
    int rc = -1;
    RunShell(database, script, &rc);
    return rc == 0;
}

QString RunShellKeyed(const QString& database, const QString& keyPragma, const QString& script,
                      int* exitCode) {
    return RunShell(database, keyPragma + QStringLiteral(";\n") + script, exitCode);
}

QByteArray FileHeader(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    return file.read(16);
}

bool HasPlainHeader(const QString& path) {
    // The explicit length keeps the closing zero byte: 15 characters plus the zero make 16. A
    // shorter file yields fewer bytes and compares unequal.
    return FileHeader(path) == QByteArray("SQLite format 3\0", 16);
}

QString Fixture(const QString& name) {
    return QString::fromStdString(FixturePath(name.toStdString()));
}

QString BuildChinook(const QString& dir) {
    QFile script(Fixture(QStringLiteral("Chinook_Sqlite.sql")));
    if (script.fileName().isEmpty() || !script.open(QIODevice::ReadOnly)) return QString();
    const QString path = dir + QStringLiteral("/chinook.db");
    return RunShellOk(path, QString::fromUtf8(script.readAll())) ? path : QString();
}

TRecordingSink::TRecordingSink() : fOld(SetMessageSink(this)) {}

TRecordingSink::~TRecordingSink() {
    SetMessageSink(fOld);
}

void TRecordingSink::Error(const QString& text) {
    Said << QStringLiteral("Error: ") + text;
    Errors << text;
}

void TRecordingSink::Information(const QString& text) {
    Said << QStringLiteral("Information: ") + text;
    Infos << text;
}

bool TRecordingSink::WarningYesNo(const QString& text, TDefaultAnswer defaultAnswer) {
    Said << QStringLiteral("Warning: ") + text;
    Warnings << text;
    Defaults.push_back(defaultAnswer);
    // Queued answers come first. Once they run out, the result is yes only if AnswerDefault is set
    // and the question defaults to daYes.
    if (Answers.empty()) return AnswerDefault && defaultAnswer == daYes;
    const bool answer = Answers.front();
    Answers.pop_front();
    return answer;
}

void TRecordingSink::Clear() {
    Said.clear();
    Errors.clear();
    Infos.clear();
    Warnings.clear();
    Defaults.clear();
}

TLockHolder::TLockHolder(const QString& path) {
    fShell.start(QStringLiteral("sqlcipher"), {QStringLiteral("-batch"), path});
    // The input stays open after this, so the shell waits for more with its transaction unfinished
    // until the destructor sends ROLLBACK.
    fShell.write("BEGIN EXCLUSIVE; SELECT 'locked';\n");
    while (!fShell.readAllStandardOutput().contains("locked") && fShell.waitForReadyRead(10000)) {
    }
}

TLockHolder::~TLockHolder() {
    fShell.write("ROLLBACK;\n");
    fShell.closeWriteChannel();
    fShell.waitForFinished(10000);
}

TReadHolder::TReadHolder(const QString& path, const QString& keyPragma) {
    fShell.start(QStringLiteral("sqlcipher"), {QStringLiteral("-batch"), path});
    if (!keyPragma.isEmpty()) fShell.write(keyPragma.toUtf8() + ";\n");
    // A plain BEGIN takes no lock yet; the SELECT starts the read. If it fails, no row with the
    // marker arrives and Reading stays false.
    fShell.write("BEGIN; SELECT 'reading ' || count(*) FROM t;\n");
    QByteArray out;
    // The chunks are gathered in out, so a marker split between two reads is still found.
    while (!out.contains("reading") && fShell.waitForReadyRead(60000))
        out += fShell.readAllStandardOutput();
    Reading = out.contains("reading");
}

TReadHolder::~TReadHolder() {
    fShell.write("COMMIT;\n");
    fShell.closeWriteChannel();
    fShell.waitForFinished(60000);
}

TConfigFolder::TConfigFolder() {
    fSaved = qgetenv("XDG_CONFIG_HOME");
    // An unset variable and an empty one both read as empty, so this flag decides whether the
    // destructor restores or unsets it.
    fHadSaved = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", fHome.path().toUtf8());
    fScope = std::make_unique<TConfigurationScope>();
}

TConfigFolder::~TConfigFolder() {
    // The scope must end while the variable still names the private folder; left to member
    // destruction, it would end after the restore.
    fScope.reset();
    if (fHadSaved)
        qputenv("XDG_CONFIG_HOME", fSaved);
    else
        qunsetenv("XDG_CONFIG_HOME");
}

} // namespace testsupport
