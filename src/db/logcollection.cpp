/*
 * Keeps a bounded queue of logged statements behind one shared instance; both AddMonitorLog entry
 * points end in AddLog, which numbers and stores an entry before announcing it.
 */
#include "db/logcollection.h"

QDateTime TLogCollection::LocalNow() {
    const qint64 msecs = QDateTime::currentMSecsSinceEpoch();
    const qint64 second = msecs / 1000;
    if (second != fOffsetSecond) {
        fOffsetFromUtc = QDateTime::fromMSecsSinceEpoch(msecs).offsetFromUtc();
        fOffsetSecond = second;
    }
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::OffsetFromUTC, fOffsetFromUtc);
}

void TLogCollection::AddLog(const QString& database, const QString& statement, std::uint64_t clockTime) {
    // Dropping the oldest first keeps the size within kMaxLogs: with 100 entries held, number 1
    // goes before number 101 comes in.
    if (fLogs.size() >= static_cast<std::size_t>(kMaxLogs)) fLogs.pop_front();
    fLogs.push_back(TSqlLog{fCurrNo, LocalNow(), database, statement, clockTime});
    ++fCurrNo;
    if (OnAdded) OnAdded(fLogs.back());
}

void TLogCollection::DeleteLog(int no) {
    for (auto it = fLogs.rbegin(); it != fLogs.rend(); ++it)
        if (it->No == no) {
            // A reverse iterator's base() lies one element past it, so the base() of the next one
            // is the entry itself.
            fLogs.erase(std::next(it).base());
            break;
        }
    if (fLogs.empty()) fCurrNo = 1;
}

void TLogCollection::ClearAll() {
    fCurrNo = 1;
    fLogs.clear();
}

void TLogCollection::AddMonitorLog(const QString& alias, const QString& statement, std::uint64_t elapsed) {
    AddLog(alias, statement, elapsed);
}

TLogCollection& LogCollection() {
    static TLogCollection log;
    return log;
}

void AddMonitorLog(const QString& database, const QString& statement, std::uint64_t clockTime) {
    LogCollection().AddLog(database, statement, clockTime);
}
