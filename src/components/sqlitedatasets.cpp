#include "components/sqlitedatasets.h"

#include "components/sqlitemonitor.h"
#include "lib/gettext.h"

#include <limits>

// ---------------------------------------------------------------------------
// Query
// ---------------------------------------------------------------------------

TASQLite3Query::TASQLite3Query(QObject* owner) : TSQLite3CustomDataset(owner) {
    SetAutoCommit(false);
}

void TASQLite3Query::SetSQL(const QStringList& lines) {
    Close();
    fSQL = lines;
    Params().Clear();
    if (!Connection()) {
        if (fSQL.join(u'\n').trimmed().isEmpty())
            throw ESQLiteError(QStringLiteral("no query specified"), -1);
        return; // prepared when the dataset opens
    }
    InitSQL();
    FinalizePrepared();
}

void TASQLite3Query::InitSQL() {
    const QString text = fSQL.join(u'\n');
    if (text.trimmed().isEmpty()) throw ESQLiteError(QStringLiteral("no query specified"), -1);
    SetPrepared(text);
    PrepareDataset();
}

// ---------------------------------------------------------------------------
// Table
// ---------------------------------------------------------------------------

TASQLite3Table::TASQLite3Table(QObject* owner) : TSQLite3CustomDataset(owner) {
    SetRecordLimit(1000);
}

void TASQLite3Table::SetTableName(const QString& value) {
    Close();
    fTableName = value;
    if (Connection()) {
        InitSQL();
        FinalizePrepared();
    } else if (value.isEmpty()) {
        throw ESQLiteError(QStringLiteral("no table specified"), -1);
    }
}

void TASQLite3Table::SetOrderBy(const QString& value) {
    if (value == fOrderBy) return;
    Close();
    fOrderBy = value;
}

void TASQLite3Table::InitSQL() {
    if (fTableName.isEmpty()) throw ESQLiteError(QStringLiteral("no table specified"), -1);
    QStringList lines{QStringLiteral("select *, rowid as _sqlite_rowid from ") + fTableName};
    if (MasterLinkActive()) BuildDetailFilter();
    if (!Filter().isEmpty()) lines << QStringLiteral(" where ") + Filter();
    // An expression list as given: "order by a, b desc".
    if (!fOrderBy.isEmpty()) lines << QStringLiteral(" order by ") + fOrderBy;
    if (RecordLimit() != 0) {
        lines << QStringLiteral(" limit %1").arg(RecordLimit());
        if (RecordOffset() != 0) lines << QStringLiteral(" offset %1").arg(RecordOffset());
    }
    SetSQLLines(lines);
    SetPrepared(lines.join(u'\n'));
    PrepareDataset();
}

bool TASQLite3Table::BeginWrite(bool useTransactionType) {
    TASQLite3DB* db = Connection();
    // Inside a transaction the user began, the write joins it.
    if (!AutoCommit() || Engine().sqlite3_get_autocommit(db->DBHandle()) == 0) return false;
    if (useTransactionType)
        db->ExecStartTransaction(TransactionType());
    else
        db->StartTransaction();
    return true;
}

void TASQLite3Table::EndWrite(bool began) {
    if (!began) return;
    try {
        Connection()->Commit();
    } catch (...) {
        try {
            Connection()->RollBack();
        } catch (...) {
        }
        throw;
    }
}

std::int64_t TASQLite3Table::RowIdForWrite() const {
    const std::int64_t rowId = CurrentRowId();
    if (rowId == kNoRowId)
        throw ESQLiteError(Tr("The row has no rowid and cannot be written back to %1").arg(fTableName), -1);
    return rowId;
}

void TASQLite3Table::WritePost() {
    if (ReadOnly()) throw ESQLiteError(Tr("Cannot post into a read-only dataset"), -1);
    TASQLite3DB* db = Connection();
    if (!db || !db->Connected()) return;
    // Only the fields written since the edit began: every other value of the
    // row stays exactly as the database holds it.
    std::vector<TField*> changed;
    for (TField* field : ModifiedFields())
        if (field->IsDataField()) changed.push_back(field);
    TFieldList fields = FieldList();
    TField rowIdField(QStringLiteral("rowid"), ftLargeint);
    fields.push_back(&rowIdField);
    const QString rowIdParam = QStringLiteral(":%1").arg(fields.size() - 1);

    QString sql;
    if (State() == dsEdit) {
        if (changed.empty()) return;
        rowIdField.SetAsLargeInt(RowIdForWrite());
        QStringList sets;
        for (TField* field : changed)
            sets << QuoteIdentifier(field->FieldName()) + QStringLiteral("=:") +
                        QString::number(field->Index());
        SetSQLLines({QStringLiteral("update ") + fTableName + QStringLiteral(" set "), sets.join(u','),
                     QStringLiteral(" where rowid=") + rowIdParam});
    } else {
        QStringList names, values;
        for (TField* field : changed) {
            if (fPrimaryAutoInc && !FieldDefs().empty() && FieldDefs().front().DataType == ftLargeint &&
                field->Index() == 0)
                continue; // the engine numbers it
            names << QuoteIdentifier(field->FieldName());
            values << u':' + QString::number(field->Index());
        }
        if (names.isEmpty())
            SetSQLLines({QStringLiteral("insert into ") + fTableName + QStringLiteral(" default values")});
        else
            SetSQLLines({QStringLiteral("insert into ") + fTableName + QStringLiteral(" ("),
                         names.join(u',') + u')', QStringLiteral(" values ("), values.join(u',') + u')'});
    }
    sql = fSQL.join(u'\n');

    const bool began = BeginWrite(false);
    try {
        db->SQLite3_ExecSQL(sql, &fields);
        if (State() == dsEdit && db->RowsAffected() == 0)
            throw ESQLiteError(
                Tr("The row is no longer in %1: another connection may have deleted it").arg(fTableName), -1);
        if (State() == dsInsert) SetPostedRowId(Engine().sqlite3_last_insert_rowid(db->DBHandle()));
        EndWrite(began);
    } catch (...) {
        if (began) {
            try {
                db->RollBack();
            } catch (...) {
            }
        }
        throw;
    }
}

void TASQLite3Table::AfterPostInMemory() {
    // What the database made of the row: defaults, the engine's numbering,
    // type affinity, triggers.
    if (Connection() && Connection()->Connected()) RereadCurrentRow(fTableName);
}

void TASQLite3Table::WriteDelete() {
    if (ReadOnly()) throw ESQLiteError(QStringLiteral("Cannot delete from a read-only dataset"), -1);
    TASQLite3DB* db = Connection();
    if (!db || !db->Connected()) return;
    TField rowIdField(QStringLiteral("rowid"), ftLargeint);
    rowIdField.SetAsLargeInt(RowIdForWrite());
    TFieldList fields{&rowIdField};
    SetSQLLines({QStringLiteral("delete from ") + fTableName + QStringLiteral(" where rowid=:0")});
    const bool began = BeginWrite(true);
    try {
        db->SQLite3_ExecSQL(fSQL.join(u'\n'), &fields);
    } catch (...) {
        if (began) {
            try {
                db->RollBack();
            } catch (...) {
            }
        }
        throw;
    }
    if (began) {
        try {
            db->Commit();
        } catch (const std::exception&) {
            try {
                db->RollBack();
            } catch (...) {
            }
            throw;
        }
    }
}
