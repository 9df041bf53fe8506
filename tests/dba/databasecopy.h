// A copy of a database file for one test, opened on a connection of its own,
// so that what the test changes never reaches the file it was copied from.
#pragma once

#include "components/bksqlite3db.h"

#include <QFile>
#include <QString>

#include <memory>

// Copies source to path and connects to the copy; null when the copy fails.
inline std::unique_ptr<TBkSqlite3DB> OpenDatabaseCopy(const QString& source, const QString& path) {
    if (!QFile::copy(source, path)) return nullptr;
    auto db = std::make_unique<TBkSqlite3DB>();
    db->SetDatabase(path);
    db->SetConnected(true);
    return db;
}
