// Started by the key tests in a process of its own: changes the key of a
// database and kills itself in the middle of the copy, while the new file and
// its journal stand beside the database, as a crash or a kill leaves them.
//
//   keychange_child <database> clear     the database's key on standard input
//   keychange_child <database> encrypt   the new key on standard input
//
// Exits with 3 when the copy ended before its journal was seen.
#include "components/bksqlite3db.h"
#include "components/sqlitemonitor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <csignal>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    const std::string mode = argv[2];
    std::string key;
    std::getline(std::cin, key);

    TBkSqlite3DB db;
    db.SetDatabase(path);
    if (mode == "clear") db.SetPassword(QString::fromStdString(key));
    db.SetConnected(true);

    const QFileInfo info(path);
    const QStringList journal{info.fileName() + QStringLiteral(".rekey-*-journal")};
    bool copying = false;
    // The copy has begun once its first table stands in the new file. From
    // then on every step of the engine's progress hook looks for the journal
    // (the hook hands over at most every 30 ms, so each look waits longer).
    TSQLiteMonitor monitor;
    monitor.SetOnProfile([&](TASQLite3DB*, const char* statement, std::uint64_t) {
        if (QByteArray(statement).startsWith("CREATE TABLE corvale_export.")) copying = true;
        if (copying) QThread::msleep(40);
    });
    db.OnProgress = [&](TASQLite3DB*, int&) {
        if (!copying) return;
        if (!QDir(info.absolutePath()).entryList(journal, QDir::Files).isEmpty()) std::raise(SIGKILL);
        QThread::msleep(40);
    };
    if (mode == "clear")
        db.ClearKey();
    else
        db.SetKey(QString::fromStdString(key));
    return 3;
}
