// The schema operations of TBkSqlite3DB that read a result through a query

#include "lib/gettext.h"
// dataset: the integrity check, the WAL checkpoint and the column lists.
#include "components/bksqlite3db.h"

#include "components/sqlitedatasets.h"
#include "components/sqlitemonitor.h"
#include "lib/messages.h"

namespace {

// The engine's checkpoint modes; the action is written into the statement,
// so nothing else may pass.
bool IsCheckpointMode(const QString& action) {
    // The compare folds case but trims nothing, so "FULL" passes while "full " and an empty text
    // are refused.
    for (const char* mode : {"passive", "full", "restart", "truncate"})
        if (action.compare(QLatin1String(mode), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// An exception of the program's own class gives its Message(); for the others the text of what()
// is read as UTF-8.
QString ErrorText(const std::exception& error) {
    if (const auto* own = dynamic_cast<const Exception*>(&error)) return own->Message();
    return QString::fromUtf8(error.what());
}

} // namespace

// Returns true only when the joined answer is "ok" in either case. On success errMsg therefore
// holds that "ok", not an empty text, and after a failure it holds the problems or the reason the
// check could not run.
bool TBkSqlite3DB::IntegrityCheck(const QString& databaseName, bool quick, QString& errMsg) {
    const QString pragma = quick ? QStringLiteral("quick_check") : QStringLiteral("integrity_check");
    try {
        TASQLite3Query query;
        query.SetConnection(this);
        // Without a schema name the engine checks the attached databases along with the main one.
        query.SetSQL(databaseName.isEmpty()
                         ? QStringLiteral("PRAGMA %1").arg(pragma)
                         : QStringLiteral("PRAGMA %1.%2").arg(DoubleQuoted(databaseName), pragma));
        query.Open();
        if (query.FieldCount() > 0 && !query.IsEmpty()) {
            QStringList rows;
            for (query.First(); !query.Eof(); query.Next())
                rows << query.Fields(0)->AsString();
            // Two or more rows can never compare equal to "ok" once joined, so several messages
            // always count as a failed check.
            errMsg = rows.join(u'\n');
        }
        query.Close();
    } catch (const std::exception& error) {
        // A check that cannot run says why; an empty answer would hide it.
        errMsg = ErrorText(error);
        return false;
    }
    return errMsg.compare(QLatin1String("ok"), Qt::CaseInsensitive) == 0;
}

// The mode is tested before any SQL is built. Both counts are assigned only after the query has
// opened, so an exception from the test or from opening leaves the caller's numbers as they were.
// With logFrames 10 and checkedFrames 7, three frames of the log are still to be copied into the
// database.
void TBkSqlite3DB::CheckpointDb(const QString& databaseName, const QString& action, int& logFrames,
                                int& checkedFrames) {
    if (!IsCheckpointMode(action)) throw ESQLiteError(Tr("Unknown checkpoint mode: %1").arg(action), -1);
    // "[name]", or the name in double quotes when it holds "]".
    const QString sql =
        databaseName.trimmed().isEmpty()
            ? QStringLiteral("PRAGMA wal_checkpoint(%1)").arg(action)
            : QStringLiteral("PRAGMA %1.wal_checkpoint(%2)").arg(QuoteIdentifier(databaseName), action);
    TASQLite3Query query;
    query.SetConnection(this);
    query.SetSQL(sql);
    query.Open();
    query.First();
    logFrames = query.FieldByName(QStringLiteral("log"))->AsInteger();
    checkedFrames = query.FieldByName(QStringLiteral("checkpointed"))->AsInteger();
}

// A blank name leaves the list as it was. A failure is shown to the user, not raised, and the list
// comes back empty.
void TBkSqlite3DB::GetFieldList(const QString& dbObj, QStringList& list) {
    if (dbObj.trimmed().isEmpty()) return;
    list.clear();
    try {
        if (!IsObjectReference(dbObj))
            throw ESQLiteError(Tr("%1 is not the name of an object.").arg(dbObj), -1);
        TASQLite3Query query;
        query.SetTypeLess(true);
        query.SetRecordLimit(1);
        query.SetConnection(this);
        // The condition is never true, so no row is read, yet the statement still has its columns
        // and the fields can be named.
        query.SetSQL(QStringLiteral("Select * from %1  where 1=0").arg(dbObj));
        query.Open();
        for (int i = 0; i < query.FieldCount(); ++i)
            list.append(query.Fields(i)->FieldName());
    } catch (const std::exception& error) {
        list.clear();
        MsgError(Tr("Retriving %1's Field List Failed: %2").arg(dbObj, ErrorText(error)));
    }
}

// Unlike GetFieldList, this lets errors reach the caller, with the list already emptied. The text
// becomes a subquery, so it must be a single SELECT without a closing semicolon.
void TBkSqlite3DB::GetFieldListFromSql(const QString& sql, QStringList& list) {
    if (sql.trimmed().isEmpty()) return;
    list.clear();
    TASQLite3Query query;
    query.SetTypeLess(true);
    query.SetRecordLimit(1);
    query.SetConnection(this);
    query.SetSQL(QStringLiteral("Select A.* from (%1 ) A where 1=0").arg(sql));
    query.Open();
    for (int i = 0; i < query.FieldCount(); ++i)
        list.append(query.Fields(i)->FieldName());
}
