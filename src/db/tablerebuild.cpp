#include "db/tablerebuild.h"

#include "components/bksqlite3db.h"
#include "components/sqlitemonitor.h"
#include "db/nodeobject.h"
#include "db/tableddl.h"
#include "db/tablequery.h"
#include "lib/gettext.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSet>

#include <optional>

namespace {

// Runs the statements of one save and tells the log about each.
class TSaveRunner {
public:
    TSaveRunner(TBkSqlite3DB& database, const TStatementLog& log) : fDatabase(database), fLog(log) {}

    TStatementResult Run(const QString& sql, const QVariantList& params = {}) {
        QElapsedTimer timer;
        timer.start();
        try {
            TStatementResult result = RunStatement(fDatabase, sql, params);
            if (fLog) fLog(sql, result.Changes, timer.elapsed(), QString());
            return result;
        } catch (const ETableDesignError& error) {
            if (fLog) fLog(sql, 0, timer.elapsed(), error.Message());
            throw;
        }
    }

    // A setting's value, or none when the engine does not know the PRAGMA.
    std::optional<bool> Flag(const QString& pragma) {
        const TStatementResult result = Run(QStringLiteral("PRAGMA %1").arg(pragma));
        if (result.Rows.empty() || result.Rows.front().isEmpty()) return std::nullopt;
        return result.Rows.front().front().toLongLong() != 0;
    }

private:
    TBkSqlite3DB& fDatabase;
    const TStatementLog& fLog;
};

bool HasAutoIncrement(const TTableDesign& design) {
    if (design.PkAutoIncrement && !design.PrimaryKeys.isEmpty()) return true;
    for (const TOldColumnDef& column : design.Columns)
        if (!column.szColName.trimmed().isEmpty() && column.Constraint.bPrimaryKey &&
            column.Constraint.bAutoIncrement)
            return true;
    return false;
}

// The stored CREATE statement of the table; empty when there is none.
QString StoredSql(TBkSqlite3DB& database, const TTableDesign& design) {
    const TStatementResult result =
        RunStatement(database,
                     QStringLiteral("SELECT sql FROM %1 WHERE type='table' AND name=? COLLATE NOCASE")
                         .arg(MasterTableSql(design.SchemaForSql())),
                     {design.TableName.trimmed()});
    return result.Rows.empty() || result.Rows.front().isEmpty() ? QString()
                                                                : result.Rows.front()[0].toString();
}

// The AUTOINCREMENT counter of the stored table, when it has one.
std::optional<qint64> StoredSequence(TBkSqlite3DB& database, const TTableDesign& design) {
    try {
        const TStatementResult result = RunStatement(
            database,
            QStringLiteral("SELECT seq FROM %1 WHERE name=? COLLATE NOCASE")
                .arg(QualifiedObjectName(QStringLiteral("sqlite_sequence"), design.SchemaForSql())),
            {design.TableName.trimmed()});
        if (result.Rows.empty() || result.Rows.front().isEmpty() || result.Rows.front()[0].isNull())
            return std::nullopt;
        return result.Rows.front()[0].toLongLong();
    } catch (const ETableDesignError&) {
        return std::nullopt; // no sqlite_sequence: no table of the schema has AUTOINCREMENT
    }
}

// The statements that put the counter back after the rename: the copy sets
// it to the largest key copied, which is below the old counter when the top
// rows were deleted, and leaves a counter of 0 for a table that never had
// one. Written with literals so that the log can be replayed.
QStringList SequenceStatements(const TTableDesign& design, std::optional<qint64> sequence) {
    const QString table = QualifiedObjectName(QStringLiteral("sqlite_sequence"), design.SchemaForSql());
    const QString name = QuotedStr(design.TableName.trimmed());
    if (!sequence) return {QStringLiteral("DELETE FROM %1 WHERE name = %2 AND seq = 0;").arg(table, name)};
    const QString value = QString::number(*sequence);
    return {QStringLiteral("UPDATE %1 SET seq = max(seq, %2) WHERE name = %3;").arg(table, value, name),
            QStringLiteral("INSERT INTO %1(name, seq) SELECT %2, %3 WHERE NOT EXISTS "
                           "(SELECT 1 FROM %1 WHERE name = %2);")
                .arg(table, name, value)};
}

// The table and every table of its schema whose foreign keys point at it.
QStringList KeyCheckedTables(TBkSqlite3DB& database, const TTableDesign& design) {
    const QString schema = design.SchemaForSql();
    const QString table = design.TableName.trimmed();
    QStringList tables{table};
    const TStatementResult names = RunStatement(
        database, QStringLiteral("SELECT name FROM %1 WHERE type='table'").arg(MasterTableSql(schema)));
    for (const QVariantList& row : names.Rows) {
        const QString name = row.value(0).toString();
        if (name.compare(table, Qt::CaseInsensitive) == 0) continue;
        const TStatementResult keys =
            RunStatement(database, QStringLiteral("PRAGMA %1foreign_key_list(%2)")
                                       .arg(PragmaSchemaSql(schema), QuoteIdentifier(name)));
        for (const QVariantList& key : keys.Rows)
            if (key.value(2).toString().compare(table, Qt::CaseInsensitive) == 0) {
                tables.append(name);
                break;
            }
    }
    return tables;
}

// The violations foreign_key_check reports for the tables, one text per row.
QStringList KeyViolations(const QStringList& tables, const QString& schema,
                          const std::function<TStatementResult(const QString&)>& run) {
    QStringList violations;
    for (const QString& table : tables) {
        const TStatementResult result = run(QStringLiteral("PRAGMA %1foreign_key_check(%2);")
                                                .arg(PragmaSchemaSql(schema), QuoteIdentifier(table)));
        for (const QVariantList& row : result.Rows)
            violations.append(
                Tr("row %1 of %2 has no parent row in %3")
                    .arg(row.value(1).toString(), row.value(0).toString(), row.value(2).toString()));
    }
    return violations;
}

qint64 RowCount(TSaveRunner& runner, const QString& table) {
    const TStatementResult result = runner.Run(QStringLiteral("SELECT count(*) FROM %1;").arg(table));
    return result.Rows.empty() || result.Rows.front().isEmpty() ? 0 : result.Rows.front()[0].toLongLong();
}

// The new definition has a clause that lets a row that does not fit be
// skipped, or replaced by another or by defaults, instead of failing.
bool SkipsOrReplaces(const TTableDesign& design) {
    auto skips = [](const QString& word) {
        const QString w = word.trimmed();
        return w.compare(QLatin1String("Ignore"), Qt::CaseInsensitive) == 0 ||
               w.compare(QLatin1String("Replace"), Qt::CaseInsensitive) == 0;
    };
    if (!design.PrimaryKeys.isEmpty() && skips(design.PkConflict)) return true;
    for (const TOldColumnDef& column : design.Columns) {
        if (column.szColName.trimmed().isEmpty()) continue;
        const TColumnConstraintInfo& c = column.Constraint;
        if ((c.bPrimaryKey && skips(c.PkConflict)) || (c.bUnique && skips(c.UniqueConflict)) ||
            (c.bNotNull && skips(c.NotNullConflict)))
            return true;
    }
    for (const TUniqueConstraintDef& unique : design.Uniques)
        if (!unique.Columns.isEmpty() && skips(unique.Conflict)) return true;
    return false;
}

QString DropMessage(const TTableDesign& design, qint64 dropped, qint64 total, const QString& reason) {
    const QString table = design.TableName.trimmed();
    if (reason.isEmpty())
        return Tr("The new definition of %1 would drop %2 of its %3 rows. Nothing was saved.")
            .arg(table)
            .arg(dropped)
            .arg(total);
    // What the new clauses would do with such rows (drop them, put a
    // default in place of a NULL, delete the row they collide with) is not
    // told apart: either way the rows would not stay as they are.
    if (SkipsOrReplaces(design))
        return Tr("%1 of the %2 rows of %3 do not fit its new definition (%4): its IGNORE or REPLACE "
                  "conflict clauses would drop or change rows instead of keeping every row as it is. "
                  "Nothing was saved.")
            .arg(dropped)
            .arg(total)
            .arg(table, reason);
    return Tr("%1 of the %2 rows of %3 do not fit its new definition (%4). Nothing was saved.")
        .arg(dropped)
        .arg(total)
        .arg(table, reason);
}

// Copies the rows into the new table and makes sure that every one arrived.
// The copy runs with OR ABORT, so that no clause of the new definition can
// skip a row or let it replace another; when a row does not fit, a copy
// that skips such rows tells how many there are, and the save fails with
// that number (the transaction is rolled back by the caller).
void CopyRows(TSaveRunner& runner, const TTableDesign& design, const QString& copy) {
    const QString source = QualifiedObjectName(design.TableName.trimmed(), design.SchemaForSql());
    qint64 copied = 0;
    try {
        copied = runner.Run(copy).Changes;
    } catch (const ETableDesignError& error) {
        qint64 total = -1, fitting = -1;
        try {
            fitting = runner.Run(GetCopySql(design, QStringLiteral("Ignore"))).Changes;
            total = RowCount(runner, source);
        } catch (const ETableDesignError&) {
            // The engine's own message says what went wrong.
        }
        if (total < 0 || fitting < 0 || fitting >= total) throw;
        throw ETableDesignError(DropMessage(design, total - fitting, total, error.Message()));
    }
    const qint64 total = RowCount(runner, source);
    if (copied != total) throw ETableDesignError(DropMessage(design, total - copied, total, QString()));
}

// The engine names the temporary copy in its reasons ("NOT NULL constraint
// failed: Temp_N.b"); the user knows the table by its own name.
QString InTableTerms(const TTableDesign& design, const QString& reason) {
    if (design.IsNew || design.RandomName.isEmpty()) return reason;
    const QString wordChar = QStringLiteral("[\\p{L}\\p{N}_$]");
    const QRegularExpression temporary(
        QStringLiteral("(?<!%1)%2(?!%1)").arg(wordChar, QRegularExpression::escape(design.RandomName)));
    // Put in as it is: a name may hold what replace() would read as a
    // back reference.
    QString text;
    qsizetype from = 0;
    for (auto it = temporary.globalMatch(reason); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        text += QStringView(reason).mid(from, match.capturedStart() - from);
        text += design.TableName.trimmed();
        from = match.capturedEnd();
    }
    text += QStringView(reason).mid(from);
    return text;
}

} // namespace

void AfterSaved(TTableDesign& design) {
    design.OldDDL = GetCreateSqlAs(design, design.TableName);
    design.IsNew = false;
    if (design.IsTemp) design.DatabaseName = QStringLiteral("Temp");
    for (TOldColumnDef& column : design.Columns)
        if (!column.szColName.trimmed().isEmpty()) column.szOldColName = column.szColName;
    for (TOldIndexDef& index : design.Indices)
        index.szOldIndex = index.szIndexName;
    design.OldTableName = QuoteIdentifier(design.TableName, true);
}

bool SaveTableDesign(TBkSqlite3DB& database, TTableDesign& design, const TStatementLog& log,
                     QString& message) {
    message.clear();
    QStringList statements;
    TSaveRunner runner(database, log);
    try {
        if (!database.Connected() || !database.DBHandle())
            throw ETableDesignError(Tr("Database is not connected!"));
        if (database.Running()) throw ETableDesignError(Tr("The connection is busy with another statement."));
        if (database.AutoCommit() == 0)
            throw ETableDesignError(Tr("A transaction is open on this database. Commit or roll it back "
                                       "before saving the table."));
        if (design.TableName.trimmed().isEmpty()) throw ETableDesignError(Tr("The table has no name."));
        if (!design.IsNew && StoredSql(database, design) != design.OldDDL)
            throw ETableDesignError(Tr("The table %1 was changed since it was opened. Open it again "
                                       "and make the changes there.")
                                        .arg(design.TableName.trimmed()));
        statements = GetScriptStatements(design);
        // The script's own transaction statements frame what runs here.
        statements.removeFirst();
        statements.removeLast();
        if (!design.IsNew && HasAutoIncrement(design)) {
            // After CREATE, copy, DROP and the rename.
            qsizetype at = 4;
            for (const QString& statement : SequenceStatements(design, StoredSequence(database, design)))
                statements.insert(at++, statement);
        }
    } catch (const std::exception& error) {
        message = QString::fromUtf8(error.what());
        return false;
    }

    const QString schema = design.SchemaForSql();
    std::optional<bool> keys;
    bool legacy = false;
    bool ok = false;
    try {
        keys = runner.Flag(QStringLiteral("foreign_keys"));
        // An engine that does not know legacy_alter_table renames the old
        // way anyway; the statement is still run (and logged) so that the
        // script does the same on a newer engine.
        legacy = runner.Flag(QStringLiteral("legacy_alter_table")).value_or(false);
        // Both only take effect outside a transaction.
        if (keys.value_or(false)) runner.Run(QStringLiteral("PRAGMA foreign_keys = OFF;"));
        if (!legacy) runner.Run(QStringLiteral("PRAGMA legacy_alter_table = ON;"));
        QStringList checked, before;
        auto run = [&runner](const QString& sql) { return runner.Run(sql); };
        if (keys.value_or(false)) {
            // A new table's children may already hold rows that point at it.
            checked = KeyCheckedTables(database, design);
            before = KeyViolations(design.IsNew ? checked.mid(1) : checked, schema, run);
        }
        runner.Run(QStringLiteral("Begin Transaction;"));
        for (qsizetype i = 0; i < statements.size(); ++i) {
            // The copy follows the CREATE of the temporary table.
            if (!design.IsNew && i == 1)
                CopyRows(runner, design, statements[i]);
            else
                runner.Run(statements[i]);
        }
        if (keys.value_or(false)) {
            const QSet<QString> old(before.begin(), before.end());
            for (const QString& violation : KeyViolations(checked, schema, run))
                if (!old.contains(violation))
                    throw ETableDesignError(Tr("FOREIGN KEY constraint failed: %1").arg(violation));
        }
        runner.Run(QStringLiteral("Commit Transaction;"));
        ok = true;
    } catch (const std::exception& error) {
        message = InTableTerms(design, QString::fromUtf8(error.what()));
        // Only a transaction still open is rolled back: some failures end it.
        if (database.AutoCommit() == 0) {
            try {
                runner.Run(QStringLiteral("Rollback Transaction;"));
            } catch (const std::exception&) {
            }
        }
    }
    // Restored whatever happened. After a commit the table is saved: a
    // setting that could not be put back is told as such, and the design
    // takes the saved state all the same.
    QStringList notRestored;
    auto restore = [&](const QString& sql, const QString& pragma, bool expected) {
        try {
            runner.Run(sql);
            if (runner.Flag(pragma).value_or(expected) != expected)
                notRestored << Tr("%1 is still %2")
                                   .arg(pragma, expected ? QStringLiteral("off") : QStringLiteral("on"));
        } catch (const std::exception& error) {
            notRestored << QStringLiteral("%1: %2").arg(sql, QString::fromUtf8(error.what()));
        }
    };
    if (keys.value_or(false))
        restore(QStringLiteral("PRAGMA foreign_keys = ON;"), QStringLiteral("foreign_keys"), true);
    if (!legacy)
        restore(QStringLiteral("PRAGMA legacy_alter_table = OFF;"), QStringLiteral("legacy_alter_table"),
                false);
    if (!ok) {
        if (message.isEmpty() && !notRestored.isEmpty()) message = notRestored.join(QStringLiteral("; "));
        return false;
    }
    if (!notRestored.isEmpty())
        message = Tr("The table %1 was saved, but a setting of the connection could not be set back: %2")
                      .arg(design.TableName.trimmed(), notRestored.join(QStringLiteral("; ")));
    AfterSaved(design);
    try {
        // The engine keeps its own form of the statement (the name as the
        // rename wrote it); the next save compares with that.
        const QString stored = StoredSql(database, design);
        if (!stored.isEmpty()) design.OldDDL = stored;
    } catch (const std::exception&) {
    }
    return true;
}
