// The program-wide SQL log: the newest statements that any connection ran,
// as the monitor hook reports them, numbered in the order they arrived. The
// SQL monitor window shows it; the log lives for the whole run whether or not
// that window is open. Main thread only.
#pragma once

#include "db/dmglobal.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <limits>

// One logged statement.
struct TSqlLog {
    int No = 0;                  // running number, from 1
    QDateTime Time;              // local time at which it was logged (as an offset from UTC)
    QString Database;            // alias of the connection's database
    QString Statement;           // the text as the engine reported it (keys masked)
    std::uint64_t ClockTime = 0; // elapsed time as the engine reported it (ns)
};

class TLogCollection : public ISqlLog {
public:
    static constexpr int kMaxLogs = 100;

    // Appends an entry numbered with the next number; the oldest entry goes
    // when the log is full. OnAdded then sees the new entry.
    void AddLog(const QString& database, const QString& statement, std::uint64_t clockTime);
    // Removes the newest entry with this number (nothing when there is none);
    // an emptied log numbers from 1 again.
    void DeleteLog(int no);
    // Removes every entry; numbering starts again at 1.
    void ClearAll();

    int Count() const { return static_cast<int>(fLogs.size()); }
    const TSqlLog& Log(int index) const { return fLogs.at(index); }
    // The number the next entry gets.
    int CurrNo() const { return fCurrNo; }

    void AddMonitorLog(const QString& alias, const QString& statement, std::uint64_t elapsed) override;

    // Called after each added entry (the open monitor window); may be empty.
    std::function<void(const TSqlLog&)> OnAdded;

private:
    // The local time now. Reading the zone's rules costs file system calls
    // on every call, so the offset from UTC is read once per second.
    QDateTime LocalNow();

    std::deque<TSqlLog> fLogs;
    int fCurrNo = 1;
    qint64 fOffsetSecond = std::numeric_limits<qint64>::min();
    int fOffsetFromUtc = 0;
};

// The program's log (never nullptr). The program installs it with SetSqlLog.
TLogCollection& LogCollection();

// Appends to the program's log.
void AddMonitorLog(const QString& database, const QString& statement, std::uint64_t clockTime);
