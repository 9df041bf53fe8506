// The SQL monitor component, through which every statement that any
// connection executes is reported, and the small routines that the access
// layer shares: identifier quoting, safe number reading, key masking.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>

class TASQLite3DB;

// Sender: the connection that ran the statement; Statement: its text (UTF-8)
// as the engine reports it, with any key masked; ClockTime: the elapsed time
// the engine reports, in nanoseconds.
using TSQLiteProfileEvent =
    std::function<void(TASQLite3DB* sender, const char* statement, std::uint64_t clockTime)>;

// Every live monitor receives every statement of every connection, the oldest
// monitor first. Monitors without a callback are skipped.
class TSQLiteMonitor : public QObject {
    Q_OBJECT
public:
    explicit TSQLiteMonitor(QObject* owner = nullptr);
    ~TSQLiteMonitor() override;

    const TSQLiteProfileEvent& OnProfile() const { return fOnProfile; }
    void SetOnProfile(TSQLiteProfileEvent value);

    // True when at least one live monitor has a callback.
    static bool AnyListening();
    // Hands the statement to every live monitor with a callback, in creation order.
    static void Notify(TASQLite3DB* sender, const char* statement, std::uint64_t clockTime);

private:
    TSQLiteProfileEvent fOnProfile;
};

// The name as an identifier for generated SQL: trimmed of blanks when asked,
// then in square brackets ("[my table]"); a name that holds "]", or that is
// itself written in brackets ("[odd]"), goes in double quotes with every inner
// double quote doubled. No name can end its quoting early.
QString QuoteIdentifier(const QString& name, bool trim = false);

// The name in double quotes with inner double quotes doubled ("a""b").
QString DoubleQuoted(const QString& name);
// The text as an SQL string literal, inner single quotes doubled ('it''s').
QString QuotedStr(const QString& text);

// The decimal value of the text; 0 when it does not convert completely.
std::int64_t SafeStrToInt64(const QString& text);

// Reports an exception that a callback cannot pass on (it would cross the
// event loop): its message goes to MsgError.
void HandleAppException(const std::exception& error);

// The text with the value of every key PRAGMA (key, rekey, hexkey, hexrekey,
// textkey, textrekey, also schema-qualified or quoted) and of every ATTACH ...
// KEY replaced by '********', wherever it stands: after EXPLAIN, among other
// statements, in a statement the engine refuses. So no key reaches a log. A
// text without a key comes back unchanged.
QByteArray MaskKeyInStatement(const QByteArray& statement);
QString MaskKeysInSql(const QString& sql);
// A message about the SQL text (an engine error may repeat the token it
// stopped at) with every piece of a key that the text holds masked.
QString MaskKeysInMessage(const QString& sql, const QString& message);
