// Appends rows to a table through one prepared INSERT of the columns given:
// the values are bound as parameters, the statement is run once per row.
// Columns not named get their defaults.
#pragma once

#include "lib/exception.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

#include <vector>

class TASQLite3DB;
struct sqlite3_stmt;

// A row the engine refused: the engine's message.
class ERowInsertError : public Exception {
public:
    using Exception::Exception;
};

class TRowInserter {
public:
    // Prepares INSERT INTO the table of the schema (main when empty); raises
    // ERowInsertError with the engine's message, also for a closed or busy
    // connection.
    TRowInserter(TASQLite3DB& database, const QString& databaseName, const QString& tableName,
                 const QStringList& columns);
    ~TRowInserter();
    TRowInserter(const TRowInserter&) = delete;
    TRowInserter& operator=(const TRowInserter&) = delete;

    int ColumnCount() const { return fColumnCount; }
    // Binds the value of column i (from 0) as text. The text must stay
    // unchanged until Insert returns.
    void BindText(int i, QStringView text);
    // The same for UTF-8 text, which the engine takes as it is.
    void BindUtf8(int i, QByteArrayView text);
    // Binds a value: integers as integers, double as real, QByteArray as blob,
    // a date and time as text "yyyy-MM-dd hh:mm:ss", null as NULL, anything
    // else as its text.
    void Bind(int i, const QVariant& value);
    // Runs the statement with the bound values, then clears them (NULL).
    // Raises ERowInsertError with the engine's message.
    void Insert();

private:
    void Check(int rc);
    QString EngineMessage() const;

    TASQLite3DB& fDatabase;
    sqlite3_stmt* fStatement = nullptr;
    int fColumnCount = 0;
    bool fAnsi = false;
    // Columns bound since the last row; the others are set to NULL before the
    // next one runs.
    std::vector<char> fBound;
    std::vector<QByteArray> fHeldBytes;
    std::vector<QString> fHeldTexts;
};
