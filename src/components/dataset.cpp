/*
 * Holds the result of a query in memory as a set of records that can be scrolled, edited and
 * posted. Opening prepares the statement, derives the fields from its columns, runs it into
 * fRecordset and then releases it, so that later reads come from memory. While a record is edited
 * or inserted, its values live in fWork until Post has them written to the database and then
 * copies them into the stored row. Moving to another record posts pending changes first through
 * CheckBrowseMode. A detail dataset listens to its master's signals and closes and reopens itself
 * when the master moves. Signals sent before and after a change let attached views follow it, so
 * state must change between the two.
 */
#include "components/dataset.h"

#include "components/ansitext.h"
#include "components/blobstream.h"
#include "components/sqlitemapper.h"
#include "components/sqlitemonitor.h"
#include "lib/gettext.h"

#include <QDateTime>

// ---------------------------------------------------------------------------
// Parameters and data sources
// ---------------------------------------------------------------------------

TParam* TParams::FindParam(const QString& name) {
    // The first parameter whose name matches in either case wins; null means there is none.
    for (TParam& p : fItems)
        if (p.Name().compare(name, Qt::CaseInsensitive) == 0) return &p;
    return nullptr;
}

// For callers that need the parameter to exist: a missing name raises where FindParam would return
// null.
TParam& TParams::ParamByName(const QString& name) {
    if (TParam* p = FindParam(name)) return *p;
    throw EDatabaseError(Tr("Parameter '%1' not found").arg(name));
}

// Values are matched by name, not by position. A source parameter without a counterpart here is
// passed over, and a parameter here that the source lacks keeps its value.
void TParams::AssignValues(const TParams& other) {
    for (const TParam& source : other.fItems)
        if (TParam* p = FindParam(source.Name())) p->SetValue(source.Value());
}

// Setting the same dataset again sends no signal, which spares the detail datasets from rebuilding
// their connections in ConnectMaster.
void TDataSource::SetDataSet(TSQLite3CustomDataset* dataSet) {
    if (fDataSet == dataSet) return;
    fDataSet = dataSet;
    emit DataSetChanged();
}

// ---------------------------------------------------------------------------
// Construction, opening and closing
// ---------------------------------------------------------------------------

TSQLite3CustomDataset::TSQLite3CustomDataset(QObject* owner) : QObject(owner) {}

// The master's signals are cut off first, so that none of them can call into this object while its
// members are being destroyed.
TSQLite3CustomDataset::~TSQLite3CustomDataset() {
    for (const auto& c : fMasterConnections)
        disconnect(c);
    FinalizePrepared();
}

// Built anew on each call, so it follows the connection's present ANSI setting; without a
// connection the ANSI flag is false.
TRowTextCodec TSQLite3CustomDataset::Codec() const {
    return TRowTextCodec(fConnection && fConnection->IsAnsi());
}

void TSQLite3CustomDataset::SetActive(bool value) {
    if (value == Active()) {
        // A closed dataset gives back the statement it kept for its opening.
        if (!value) FinalizePrepared();
        // Setting the present state again sends no signals, so asking an open dataset to open does
        // not read its rows again.
        return;
    }
    if (fConnection && fConnection->Running()) fConnection->CheckIdle();
    if (value)
        DoOpen();
    else
        DoClose();
}

// Either the dataset ends up open on its first row, or an exception leaves it inactive with no
// fields and no rows. In both cases DataReset follows DataAboutToReset, so a view is never left
// waiting in the middle of a reset.
void TSQLite3CustomDataset::DoOpen() {
    if (!fConnection) throw ESQLiteError(Tr("The dataset has no database connection"), -1);
    emit DataAboutToReset();
    try {
        // Detail queries take the master's current values for the parameters
        // named like its fields.
        if (fMasterSource && fMasterSource->DataSet() && fMasterSource->DataSet()->Active()) {
            // A master that is empty or inserting gives NULL, not the values of the record it
            // showed before. Parameters whose names match no master field keep what the caller
            // assigned.
            TSQLite3CustomDataset* master = fMasterSource->DataSet();
            for (int i = 0; i < fParams.Count(); ++i)
                if (TField* field = master->FindField(fParams.Items(i).Name()))
                    fParams.Items(i).SetValue(MasterWithoutRecord() ? TValue::Null() : field->Value());
        }
        InitSQL();
        CreateFields();
        // The record set takes its width from FieldCount(), so it can be made only after the
        // fields have been built.
        fRecordset = std::make_unique<TSQLiteRecordset>(FieldCount());
        // A detail whose master has no record still opens, with its columns but without rows.
        if (fConnection->Connected() && fStatement && !MasterWithoutRecord())
            fConnection->SQLite3_Execute(*this);
        // After execution the rows are in fRecordset, and the statement is no longer needed for
        // showing or moving through them.
        FinalizePrepared();
    } catch (...) {
        // Fields and rows are dropped before DataReset, so a listener that reacts to the signal
        // finds a closed dataset and not a half-built one.
        FinalizePrepared();
        fRecordset.reset();
        fFields.clear();
        fState = dsInactive;
        emit DataReset();
        throw;
    }
    // State and position are settled before the signals go out, because listeners read them at
    // once. For an empty result the position is -1 and both fBof and fEof are true.
    fState = dsBrowse;
    fRecordset->SetRecNo(fRecordset->RecordCount() > 0 ? 0 : -1);
    fBof = true;
    fEof = fRecordset->RecordCount() == 0;
    emit DataReset();
    emit StateChanged();
    emit AfterScroll();
}

// Discards pending edits without posting them; callers that want to keep them must post first, as
// Refresh and MasterChanged do. Clearing fDetailFilter makes the next BuildDetailFilter report a
// change even when the master's values are the same.
void TSQLite3CustomDataset::DoClose() {
    emit DataAboutToReset();
    FinalizePrepared();
    fWork.clear();
    fModifiedFields.clear();
    fRecordset.reset();
    fFields.clear();
    fDetailFilter.clear();
    fState = dsInactive;
    fBof = fEof = true;
    emit DataReset();
    emit StateChanged();
}

void TSQLite3CustomDataset::Refresh() {
    if (!Active()) return;
    // Closing would throw away an unposted edit, so it is posted here. If posting raises, the
    // dataset stays open as it was.
    CheckBrowseMode();
    const int position = RecNo();
    DoClose();
    DoOpen();
    // The place is restored by number, not by record: from position 7 with 5 rows left, it goes to
    // min(7, 4) = 4. Positions 0 and -1 need no move, since DoOpen has already gone to the first
    // row.
    if (position > 0 && RecordCount() > 0) SetRecNo(std::min(position, RecordCount() - 1));
}

void TSQLite3CustomDataset::SetFilter(const QString& value) {
    // An open dataset is closed and opened around the assignment, so that the rows are read again
    // with the new filter. A closed one only remembers it for its next opening.
    if (Active()) {
        Close();
        fFilter = value;
        Open();
    } else {
        fFilter = value;
    }
}

void TSQLite3CustomDataset::CheckActive() const {
    if (!Active()) throw EDatabaseError(Tr("Cannot perform this operation on a closed dataset"));
}

// Listeners hear of real changes only. Methods that must emit row signals before StateChanged set
// fState directly instead of calling this.
void TSQLite3CustomDataset::SetState(TDataSetState state) {
    if (fState == state) return;
    fState = state;
    emit StateChanged();
}

// ---------------------------------------------------------------------------
// Preparing: parameters, field definitions, rowid column, editability
// ---------------------------------------------------------------------------

void TSQLite3CustomDataset::FinalizePrepared() {
    // The pointer is cleared afterwards, so a repeated call does not finalize the same statement
    // twice. The engine is tested because its functions cannot be called when it is not there.
    if (fStatement && SqliteEngine()) SqliteEngine()->sqlite3_finalize(fStatement);
    fStatement = nullptr;
    fKeptPrepared = false;
}

// Notes the connection's RunCount() beside the statement, so that TakeKeptPrepared can tell
// whether the count has moved since.
void TSQLite3CustomDataset::KeepPrepared() {
    fKeptPrepared = fStatement && fConnection;
    if (fKeptPrepared) fKeptRunCount = fConnection->RunCount();
}

bool TSQLite3CustomDataset::TakeKeptPrepared() {
    // A statement kept at count 12 is accepted while RunCount() is still 12 and refused at 13. The
    // flag is cleared in both cases, so one call of KeepPrepared serves at most one opening.
    const bool kept = fKeptPrepared && fStatement && fConnection && fConnection->RunCount() == fKeptRunCount;
    fKeptPrepared = false;
    return kept;
}

// Tries to replace the prepared statement by one that can leave large BLOBs out of the rows. On
// failure it returns false and the old statement stays in place, so the caller can still run the
// query the ordinary way.
bool TSQLite3CustomDataset::FetchLargeBlobsByHandle(const QString& sql,
                                                    TASQLite3DB::TLargeBlobColumns columns) {
    if (!fStatement || !fConnection || columns.Columns.empty()) return false;
    const TSqliteEngine& engine = Engine();
    sqlite3_stmt* statement = nullptr;
    if (fConnection->PrepareStatement(sql, statement) != SQLITE_OK || !statement) {
        if (statement) engine.sqlite3_finalize(statement);
        return false;
    }
    // The values, the rowid, and a column for each BLOB that may be left out;
    // the parameters of the filter at the same places.
    bool fits =
        columns.Values == int(fFieldDefs.size()) && fRowIdCol == columns.Values &&
        engine.sqlite3_column_count(statement) == columns.Values + 1 + int(columns.Columns.size()) &&
        engine.sqlite3_bind_parameter_count(statement) == engine.sqlite3_bind_parameter_count(fStatement);
    // With 3 values and one such BLOB the new statement must have 3 + 1 + 1 = 5 columns: values 0
    // to 2, the rowid at 3 and the extra column at 4. Value must then lie in 0 to 2, and Left must
    // be 4.
    for (const auto& column : columns.Columns)
        fits = fits && column.Value >= 0 && column.Value < columns.Values && column.Left > columns.Values &&
               column.Left < engine.sqlite3_column_count(statement);
    if (!fits) {
        engine.sqlite3_finalize(statement);
        return false;
    }
    // The old statement is given up only now that the new one has passed the tests.
    engine.sqlite3_finalize(fStatement);
    fStatement = statement;
    fLargeBlobs = std::make_unique<TASQLite3DB::TLargeBlobColumns>(std::move(columns));
    return true;
}

// Prepares fPrepared and derives from the statement everything the dataset needs before it runs:
// the parameters, the field definitions, the place of the rowid and whether the rows can be
// edited. Nothing is executed here.
void TSQLite3CustomDataset::PrepareDataset() {
    FinalizePrepared();
    fLargeBlobs.reset();
    if (!fConnection) throw ESQLiteError(Tr("The dataset has no database connection"), -1);
    TASQLite3DB& db = *fConnection;
    db.CheckIdle();
    if (!db.EnsureConnected()) throw ESQLiteError(Tr("Database is not connected!"), -1);
    sqlite3_stmt* statement = nullptr;
    if (db.PrepareStatement(fPrepared, statement) != SQLITE_OK) db.ShowError();
    fStatement = statement;
    if (!statement) // only blanks or comments
        return;
    const TSqliteEngine& engine = Engine();

    // Parameters: one per position; a parameter keeps its value while its
    // position and name stay the same.
    TParams params;
    const int count = engine.sqlite3_bind_parameter_count(statement);
    for (int i = 1; i <= count; ++i) {
        // The engine counts parameters from 1 and fParams from 0. The name comes with its prefix,
        // which mid(1) drops: ":id" is stored as "id".
        const QString name = db.ConvertString(engine.sqlite3_bind_parameter_name(statement, i)).mid(1);
        TParam& param = params.Add(name);
        if (i - 1 < fParams.Count() && fParams.Items(i - 1).Name() == name)
            param.SetValue(fParams.Items(i - 1).Value());
    }
    // Assigned only after the loop, because the loop still reads the old values from fParams. If
    // the names change from a, b to b alone, b now stands at position 0 where a was, and so starts
    // without a value.
    fParams = params;

    fRowIdCol = -1;
    const int columns = engine.sqlite3_column_count(statement);
    // A statement without result columns leaves the earlier field definitions in place.
    if (columns > 0) fFieldDefs.clear();
    fDbTableName.clear();
    fEditable = false;
    for (int j = 0; j < columns; ++j) {
        const QString name = db.GetColumnName(statement, j);
        const QString origin = db.GetColumnOrigin(statement, j).trimmed();
        // The table of the first column becomes the dataset's table, and a later column from
        // another table, or from none, makes the rows read-only. An expression such as count(*)
        // has no origin, so adding one to a plain select turns editing off, and no later column
        // turns it on again.
        if (j == 0) {
            fDbTableName = origin;
            fEditable = !origin.isEmpty();
        } else if (fEditable && origin.compare(fDbTableName, Qt::CaseInsensitive) != 0) {
            fEditable = false;
        }
        // The rowid column is noted but gets no field definition, so it does not appear among the
        // fields. Its origin has already taken part in the test for editing.
        if (name.compare(QLatin1String("_sqlite_rowid"), Qt::CaseInsensitive) == 0) {
            fRowIdCol = j;
            continue;
        }
        QString unique = name;
        auto taken = [&](const QString& candidate) {
            for (const TFieldDef& def : fFieldDefs)
                if (def.Name.compare(candidate, Qt::CaseInsensitive) == 0) return true;
            return false;
        };
        // Field names must be unique because fields are looked up by name. Three columns called id
        // become id, id_1 and id_2; a name already taken by another column is skipped in the same
        // way.
        for (int n = 1; taken(unique); ++n)
            unique = name + u'_' + QString::number(n);
        TFieldDef def;
        def.Name = unique;
        // The engine gives a declared type only for columns that come straight from a table;
        // expressions get null here and are treated as strings.
        const void* declared = engine.sqlite3_column_decltype16(statement, j);
        const QString declType =
            declared ? QString::fromUtf16(static_cast<const char16_t*>(declared)) : QStringLiteral("string");
        int length = 0, decimals = 0;
        db.GetFieldInfo(declType, def.DataType, length, decimals);
        if (def.DataType == ftString || def.DataType == ftWideString)
            def.Size = length;
        else if (def.DataType == ftFloat)
            def.Precision = decimals;
        else if (def.DataType == ftGuid)
            def.Size = 38;
        // Numbers start at 1 and leave out the rowid column. The reading methods use FieldNo() - 1
        // as the column in the stored row, so both must keep the same order.
        def.FieldNo = static_cast<int>(fFieldDefs.size()) + 1;
        fFieldDefs.push_back(def);
    }
}

// Index() is the place of the field in fFields and fWork, counted from 0, while FieldNo() counts
// from 1: the first field has index 0 and number 1. The old field objects are destroyed here, so
// pointers to them must not be used afterwards.
void TSQLite3CustomDataset::CreateFields() {
    fFields.clear();
    for (const TFieldDef& def : fFieldDefs) {
        auto field = std::make_unique<TField>(def.Name, def.DataType, def.Size);
        field->SetPrecision(def.Precision);
        field->SetFieldNo(def.FieldNo);
        field->SetIndex(static_cast<int>(fFields.size()));
        field->SetValueSource(this);
        fFields.push_back(std::move(field));
    }
}

// Returns null when no field has the name. The field belongs to the dataset and lives only until
// the dataset closes or its fields are created again.
TField* TSQLite3CustomDataset::FindField(const QString& name) const {
    for (const auto& field : fFields)
        if (field->FieldName().compare(name, Qt::CaseInsensitive) == 0) return field.get();
    return nullptr;
}

TField* TSQLite3CustomDataset::FieldByName(const QString& name) const {
    if (TField* field = FindField(name)) return field;
    throw EDatabaseError(Tr("Field '%1' not found").arg(name));
}

// The pointers do not own the fields, so the list must not outlive the present opening.
TFieldList TSQLite3CustomDataset::FieldList() const {
    TFieldList list;
    list.reserve(fFields.size());
    for (const auto& field : fFields)
        list.push_back(field.get());
    return list;
}

// ---------------------------------------------------------------------------
// Navigation and bookmarks
// ---------------------------------------------------------------------------

int TSQLite3CustomDataset::RecordCount() const {
    return fRecordset ? fRecordset->RecordCount() : 0;
}

int TSQLite3CustomDataset::RecNo() const {
    // A record being inserted is not in fRecordset yet, so it has no number and the answer is -1,
    // as it is for an empty dataset.
    if (!fRecordset || fState == dsInsert || !fRecordset->OnRow()) return -1;
    return fRecordset->RecNo();
}

void TSQLite3CustomDataset::Scrolled() {
    emit AfterScroll();
}

void TSQLite3CustomDataset::SetRecNo(int value) {
    CheckActive();
    // A number outside the rows, or the present one, is ignored without an error and without
    // posting a pending edit.
    if (value == RecNo() || value < 0 || value >= RecordCount()) return;
    CheckBrowseMode();
    fRecordset->SetRecNo(value);
    fBof = fEof = false;
    Scrolled();
}

void TSQLite3CustomDataset::First() {
    CheckActive();
    CheckBrowseMode();
    // On an empty dataset the position becomes -1, which is how the record set says that it is on
    // no row; fBof and fEof are then both true.
    fRecordset->SetRecNo(RecordCount() > 0 ? 0 : -1);
    fBof = true;
    fEof = RecordCount() == 0;
    Scrolled();
}

void TSQLite3CustomDataset::Last() {
    CheckActive();
    CheckBrowseMode();
    // For an empty dataset RecordCount() - 1 is -1, the same mark for no row that First uses.
    fRecordset->SetRecNo(RecordCount() - 1);
    fEof = true;
    fBof = RecordCount() == 0;
    Scrolled();
}

void TSQLite3CustomDataset::Next() {
    CheckActive();
    CheckBrowseMode();
    // On the last row the position stays and only fEof changes, so a loop that runs until Eof ends
    // without another AfterScroll. With 3 rows, the third call after First leaves the position at
    // 2 and sets fEof.
    if (fRecordset->RecNo() < RecordCount() - 1) {
        fRecordset->MoveNext();
        fBof = fEof = false;
        Scrolled();
    } else {
        fEof = true;
    }
}

void TSQLite3CustomDataset::Prior() {
    CheckActive();
    CheckBrowseMode();
    // The mirror of Next: on the first row only fBof is set, and no scroll is announced.
    if (fRecordset->RecNo() > 0) {
        fRecordset->MovePrevious();
        fBof = fEof = false;
        Scrolled();
    } else {
        fBof = true;
    }
}

TBookmark TSQLite3CustomDataset::GetBookmark() const {
    // Zero stands for no bookmark: nothing open, no current row, or a new record that is not
    // stored yet.
    if (!fRecordset || !fRecordset->OnRow() || fState == dsInsert) return 0;
    return TSQLiteRecordset::Bookmark(fRecordset->Current());
}

void TSQLite3CustomDataset::GotoBookmark(TBookmark bookmark) {
    CheckActive();
    // A bookmark belongs to the record and not to its position, so its place has to be searched
    // for. RereadCurrentRow stores a row again under the same bookmark for this reason.
    const int index = bookmark ? fRecordset->IndexOfBookmark(bookmark) : -1;
    if (index < 0) throw EDatabaseError(QStringLiteral("Bookmark not found"));
    CheckBrowseMode();
    fRecordset->SetRecNo(index);
    fBof = fEof = false;
    Scrolled();
}

// This is more than a test: when the bookmark is found, the dataset has moved to that row, with a
// pending edit posted and AfterScroll sent. False can also mean that the posting failed.
bool TSQLite3CustomDataset::BookmarkValid(TBookmark bookmark) {
    if (!bookmark || !fRecordset) return false;
    try {
        GotoBookmark(bookmark);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

int TSQLite3CustomDataset::CompareBookmarks(TBookmark a, TBookmark b) const {
    // A missing bookmark sorts after a present one, so comparing 0 with 5 gives 1. Two present
    // ones compare by their numbers, not by where their rows now stand.
    if (!a && !b) return 0;
    if (!a) return 1;
    if (!b) return -1;
    return a < b ? -1 : (a > b ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Values
// ---------------------------------------------------------------------------

TValue TSQLite3CustomDataset::StoredValue(const TField& field) const {
    // Fields without a column number have nothing in the stored row and read as NULL, as does a
    // dataset that is on no row. Edits waiting in fWork are not seen here.
    if (!fRecordset || !fRecordset->OnRow() || field.FieldNo() <= 0) return TValue::Null();
    return fRecordset->Value(fRecordset->Current(), field.FieldNo() - 1, Codec());
}

TValue TSQLite3CustomDataset::StoredBytes(const TField& field) const {
    // Like StoredValue, but no codec is passed.
    if (!fRecordset || !fRecordset->OnRow() || field.FieldNo() <= 0) return TValue::Null();
    return fRecordset->Bytes(fRecordset->Current(), field.FieldNo() - 1);
}

// Reads the rows again without closing, so the field objects and an edit in progress survive. This
// works only while the query still gives the same columns.
void TSQLite3CustomDataset::ReloadRows(const std::function<bool(TRowHandle)>& isCurrent) {
    if (!Active() || !fRecordset || !fConnection || !fConnection->Connected()) return;
    const int position = fRecordset->RecNo();
    // Preparing again can rewrite fFieldDefs, while fFields was built from the present ones. The
    // copy serves both for the comparison and for putting the definitions back.
    const std::vector<TFieldDef> defs = fFieldDefs;
    std::unique_ptr<TSQLiteRecordset> rows;
    emit DataAboutToReset();
    try {
        InitSQL();
        // Existing fields find their values by column number. A renamed, retyped or missing column
        // would make them read another column's data, so the names and types must match one by
        // one.
        bool same = fStatement && fFieldDefs.size() == defs.size();
        for (std::size_t i = 0; same && i < defs.size(); ++i)
            same = fFieldDefs[i].Name == defs[i].Name && fFieldDefs[i].DataType == defs[i].DataType;
        if (same) {
            rows = std::make_unique<TSQLiteRecordset>(FieldCount());
            // SQLite3_Execute fills fRecordset, so the new set has to stand there while it runs.
            // The old rows wait in the local variable and are put back if execution raises.
            std::swap(rows, fRecordset);
            try {
                fConnection->SQLite3_Execute(*this);
            } catch (...) {
                std::swap(rows, fRecordset);
                throw;
            }
        }
    } catch (const std::exception&) {
        // The rows stay as they were.
    }
    FinalizePrepared();
    fFieldDefs = defs;
    if (!rows) {
        emit DataReset();
        return;
    }
    // The row that isCurrent recognizes becomes the current one. When none is recognized the old
    // number is used, cut to the new size: position 9 with 6 rows gives 5, and an empty set gives
    // -1.
    int at = -1;
    for (int i = 0; at < 0 && i < fRecordset->RecordCount(); ++i)
        if (isCurrent && isCurrent(fRecordset->Row(i))) at = i;
    if (at < 0) at = std::min(position, fRecordset->RecordCount() - 1);
    fRecordset->SetRecNo(fRecordset->RecordCount() > 0 ? std::max(at, 0) : -1);
    // Slots of fields the user has not changed are emptied, so GetFieldValue loads them from the
    // new row at the next read. Changed fields keep what was typed.
    if (fState == dsEdit)
        for (std::size_t i = 0; i < fWork.size() && i < fFields.size(); ++i)
            if (std::find(fModifiedFields.begin(), fModifiedFields.end(), fFields[i].get()) ==
                fModifiedFields.end())
                fWork[i] = TValue();
    fEof = fRecordset->RecordCount() == 0;
    rows.reset();
    emit DataReset();
    emit AfterScroll();
}

TValue TSQLite3CustomDataset::ConvertForField(const TField& field, TValue raw) const {
    // Only stored dates need work; NULL, other field types and values that already are dates pass
    // through unchanged.
    if (raw.IsNull() || !field.IsDateTime() || raw.Data().typeId() == QMetaType::QDateTime) return raw;
    // Dates are stored as text (or as numbers the engine can read as dates);
    // a value that does not read as a date keeps its text.
    const TBkSqliteMapper* mapper = fConnection ? fConnection->Mapper() : nullptr;
    if (!mapper) return raw;
    QString text = raw.Data().toString();
    TFormatSettings settings = mapper->FormatSettings();
    if (mapper->SQLiteDateFormat() == sdfSQLite) {
        // The engine turns the stored form into a normal date text, which needs a query of its
        // own. That cannot be done while the connection is running another statement, so the
        // stored text is then parsed directly.
        if (fConnection->Connected() && !fConnection->Running()) {
            const QString normal = field.DataType() == ftDate   ? fConnection->GetDateString(text)
                                   : field.DataType() == ftTime ? fConnection->GetTimeString(text)
                                                                : fConnection->GetDateTimeString(text);
            if (!normal.isEmpty()) text = normal;
        }
        if (settings.DateSeparator.isNull() || settings.ShortDateFormat.isEmpty())
            settings = IsoFormatSettings();
    }
    QDateTime value;
    const bool ok = field.DataType() == ftDate   ? TryStrToDate(text, settings, value)
                    : field.DataType() == ftTime ? TryStrToTime(text, settings, value)
                                                 : TryStrToDateTime(text, settings, value);
    // The storage class of the stored value goes along with the converted date, so it is still
    // known how the value was kept.
    return ok ? TValue(value, raw.StorageClass()) : raw;
}

TValue TSQLite3CustomDataset::RowValue(int row, const TField& field) const {
    if (!fRecordset || field.FieldNo() <= 0) return TValue::Null();
    // During an insert the rows are counted as a view shows them, with the new record among them.
    // With 5 stored rows and an insert at 2, row 2 comes from fWork, rows 0 and 1 are unchanged,
    // and row 4 is stored row 3.
    if (fState == dsInsert) {
        if (row == fInsertAt)
            return fWork[static_cast<std::size_t>(field.Index())].IsEmpty()
                       ? TValue::Null()
                       : fWork[static_cast<std::size_t>(field.Index())];
        if (row > fInsertAt) --row;
    } else if (fState == dsEdit && row == fRecordset->RecNo()) {
        return GetFieldValue(field);
    }
    if (row < 0 || row >= RecordCount()) return TValue::Null();
    return ConvertForField(field, fRecordset->Value(fRecordset->Row(row), field.FieldNo() - 1, Codec()));
}

// Counts rows as RowValue does but leaves stored values unconverted, so a date keeps its stored
// form. In the record being edited, only fields already changed give their edited value.
TValue TSQLite3CustomDataset::StoredRowValue(int row, const TField& field) const {
    if (!fRecordset || field.FieldNo() <= 0) return TValue::Null();
    if (fState == dsInsert) {
        if (row == fInsertAt) return RowValue(row, field);
        if (row > fInsertAt) --row;
    } else if (fState == dsEdit && row == fRecordset->RecNo() &&
               std::find(fModifiedFields.begin(), fModifiedFields.end(), &field) != fModifiedFields.end()) {
        return RowValue(row, field);
    }
    if (row < 0 || row >= RecordCount()) return TValue::Null();
    return fRecordset->Value(fRecordset->Row(row), field.FieldNo() - 1, Codec());
}

std::int64_t TSQLite3CustomDataset::RowIdOf(int row) const {
    // An invalid row gives 0. The number is that of a stored row and is not shifted for a record
    // being inserted.
    if (!fRecordset || row < 0 || row >= RecordCount()) return 0;
    return TSQLiteRecordset::RowId(fRecordset->Row(row));
}

std::int64_t TSQLite3CustomDataset::CurrentRowId() const {
    return fRecordset && fRecordset->OnRow() ? TSQLiteRecordset::RowId(fRecordset->Current()) : 0;
}

TValue TSQLite3CustomDataset::GetFieldValue(const TField& field) const {
    switch (fState) {
    case dsEdit:
    case dsInsert: {
        // An empty TValue means not loaded yet, which is different from NULL. In an edit the slot
        // is filled from the stored row on first use and read from fWork after that; the cast
        // allows this filling in a const method.
        auto& slot = const_cast<TValue&>(fWork[static_cast<std::size_t>(field.Index())]);
        if (slot.IsEmpty())
            slot = fState == dsEdit ? ConvertForField(field, StoredValue(field)) : TValue::Null();
        return slot;
    }
    case dsBrowse:
        return ConvertForField(field, StoredValue(field));
    default:
        return TValue::Null();
    }
}

void TSQLite3CustomDataset::CheckEditing(const TField& field) const {
    if (fState != dsEdit && fState != dsInsert)
        throw EDatabaseError(Tr("Dataset not in edit or insert mode"));
    if (field.ReadOnly()) throw EDatabaseError(Tr("Field '%1' cannot be modified").arg(field.DisplayName()));
}

namespace {
// A value typed in as text, read as the field's type.
TValue TextToFieldValue(const TField& field, const QString& text, const TBkSqliteMapper* mapper) {
    // The trimmed text is what gets parsed, while error messages quote the text as it was typed.
    const QString trimmed = text.trimmed();
    switch (field.DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftByte:
    case ftShortint:
    case ftLargeint:
    case ftAutoInc: {
        // A blank entry in a number, boolean or date field means NULL; for text fields an empty
        // text stays a text.
        if (trimmed.isEmpty()) return TValue::Null();
        bool ok = false;
        const qint64 n = trimmed.toLongLong(&ok);
        if (!ok) throw EDatabaseError(Tr("'%1' is not a valid integer value").arg(text));
        return TValue(QVariant::fromValue<qint64>(n));
    }
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
    case ftExtended:
    case ftSingle: {
        if (trimmed.isEmpty()) return TValue::Null();
        bool ok = false;
        // An exact integer keeps every digit (a double holds 53 bits); the
        // column's affinity decides what the engine stores, as for a literal.
        const qint64 n = trimmed.toLongLong(&ok);
        if (ok) return TValue(QVariant::fromValue<qint64>(n));
        const double d = trimmed.toDouble(&ok);
        if (!ok) throw EDatabaseError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
        return TValue(d);
    }
    case ftBoolean:
        // Only a text that names a truth value: any other would be stored as
        // a value the user did not type.
        if (trimmed.isEmpty()) return TValue::Null();
        // "TRUE" and " 1 " are accepted, "yes" and "2" raise an error.
        if (trimmed.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || trimmed == u'1')
            return TValue(true);
        if (trimmed.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || trimmed == u'0')
            return TValue(false);
        throw EDatabaseError(Tr("'%1' is not a valid boolean value").arg(text));
    case ftDate:
    case ftTime:
    case ftDateTime: {
        if (trimmed.isEmpty()) return TValue::Null();
        TFormatSettings settings = mapper ? mapper->FormatSettings() : IsoFormatSettings();
        if (settings.DateSeparator.isNull() || settings.ShortDateFormat.isEmpty())
            settings = IsoFormatSettings();
        QDateTime value;
        bool ok = field.DataType() == ftDate   ? TryStrToDate(trimmed, settings, value)
                  : field.DataType() == ftTime ? TryStrToTime(trimmed, settings, value)
                                               : TryStrToDateTime(trimmed, settings, value);
        // A date in ISO form is accepted as well when the user's own format does not fit. The
        // second try is left out when the first has already used ISO.
        if (!ok && settings != IsoFormatSettings())
            ok = TryStrToDateTime(trimmed, IsoFormatSettings(), value);
        if (!ok) throw EDatabaseError(QStringLiteral("'%1' is not a valid date and time").arg(text));
        return TValue(value);
    }
    case ftBlob:
    case ftGraphic:
    case ftVariant:
    case ftBytes:
    case ftVarBytes:
    case ftTypedBinary:
        // Text typed into a binary field is stored as its UTF-8 bytes, with surrounding blanks
        // kept.
        return TValue(text.toUtf8());
    default:
        return TValue(text);
    }
}
} // namespace

void TSQLite3CustomDataset::SetFieldValue(TField& field, const TValue& value) {
    // Checks and conversion come before fWork is touched, so a refused value leaves the old one in
    // place.
    CheckEditing(field);
    // An empty slot in fWork would be read as not loaded and be filled from the stored row, so an
    // empty value is written as NULL.
    TValue typed = value.IsEmpty() ? TValue::Null() : value;
    if (!typed.IsNull() && typed.Data().typeId() == QMetaType::QString)
        typed =
            TextToFieldValue(field, typed.Data().toString(), fConnection ? fConnection->Mapper() : nullptr);
    fWork[static_cast<std::size_t>(field.Index())] = typed;
    // A field enters the list once, however often it is set. Post copies just the listed fields
    // into the stored row, so a change made past this method would not get there.
    if (field.IsDataField() &&
        std::find(fModifiedFields.begin(), fModifiedFields.end(), &field) == fModifiedFields.end())
        fModifiedFields.push_back(&field);
    emit FieldChanged(&field);
    emit RowChanged(fState == dsInsert ? fInsertAt : fRecordset->RecNo());
}

QString TSQLite3CustomDataset::DisplayText(const TField& field, const TValue& value) const {
    if (value.IsNull()) return QString();
    const QVariant& data = value.Data();
    switch (data.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = data.toDateTime();
        const TBkSqliteMapper* mapper = fConnection ? fConnection->Mapper() : nullptr;
        const TFormatSettings settings = mapper ? mapper->FormatSettings() : TFormatSettings();
        QString pattern;
        // In this date mode the text follows fixed patterns and ignores the user's formats.
        if (mapper && mapper->SQLiteDateFormat() == sdfSQLite) {
            pattern = field.DataType() == ftDate   ? QStringLiteral("YYYY-MM-DD")
                      : field.DataType() == ftTime ? QStringLiteral("HH:NN:SS")
                                                   : QStringLiteral("YYYY-MM-DD HH:NN:SS");
            return FormatDateTime(pattern, dt, TFormatSettings());
        }
        // The mapper's own pattern is tried first, then the format settings, and last the ISO
        // form.
        if (mapper)
            pattern = field.DataType() == ftDate   ? mapper->DateFormat()
                      : field.DataType() == ftTime ? mapper->TimeFormat()
                                                   : mapper->DateTimeFormat();
        if (pattern.isEmpty())
            pattern = field.DataType() == ftDate ? settings.ShortDateFormat
                      : field.DataType() == ftTime
                          ? settings.LongTimeFormat
                          : settings.ShortDateFormat + u' ' + settings.LongTimeFormat;
        // Two empty formats joined by a blank give " ", which is not empty, so the test has to
        // trim.
        if (pattern.trimmed().isEmpty())
            return FormatDateTime(QStringLiteral("YYYY-MM-DD HH:NN:SS"), dt, IsoFormatSettings());
        return FormatDateTime(pattern, dt, settings);
    }
    case QMetaType::Double:
        // Fifteen digits hide the rounding of binary fractions: the sum of 0.1 and 0.2 is shown as
        // 0.3. SqlLiteral uses 17, where the exact value matters.
        return QString::number(data.toDouble(), 'g', 15);
    case QMetaType::QByteArray:
        // A BLOB can sit in a column declared as text, and its bytes are then shown as UTF-8 text.
        // In other fields only a mark is shown.
        if (field.DataType() == ftMemo || field.DataType() == ftWideMemo || field.DataType() == ftString ||
            field.DataType() == ftWideString)
            return QString::fromUtf8(data.toByteArray());
        return QStringLiteral("(BLOB)");
    case QMetaType::Bool:
        return data.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QString:
        return ShownStoredText(data.toString());
    default:
        return data.toString();
    }
}

// ---------------------------------------------------------------------------
// Editing
// ---------------------------------------------------------------------------

void TSQLite3CustomDataset::Edit() {
    CheckActive();
    if (fState == dsEdit || fState == dsInsert) return;
    // With no record to edit, a new one is started instead, so afterwards the state can be
    // dsInsert.
    if (RecordCount() == 0) {
        Append();
        return;
    }
    // The slots start empty, not NULL, so that each value is loaded from the stored row when it is
    // first read.
    fWork.assign(fFields.size(), TValue());
    fModifiedFields.clear();
    SetState(dsEdit);
}

void TSQLite3CustomDataset::StartNewRecord(bool append) {
    CheckActive();
    CheckBrowseMode();
    // Insert puts the new record before the current one, Append after the last. When there is no
    // current row both use the end.
    const int at = append || !fRecordset->OnRow() ? RecordCount() : fRecordset->RecNo();
    emit RowAboutToBeInserted(at);
    fInsertAt = at;
    // Here the slots start as NULL, since there is no stored row to load from. Place, slots and
    // state are all set before RowInserted, because a view may ask RowValue for the new row at
    // once.
    fWork.assign(fFields.size(), TValue::Null());
    fModifiedFields.clear();
    fState = dsInsert;
    emit RowInserted(at);
    emit StateChanged();
    try {
        // A new detail record starts with the master's link values.
        if (MasterLinkActive() && !MasterWithoutRecord()) {
            TSQLite3CustomDataset* master = fMasterSource->DataSet();
            for (int i = 0; i < fMasterFields.size(); ++i) {
                // Names are paired by position, and a missing detail name falls back to the
                // master's. With master fields id and year and the single detail field order_id,
                // id goes to order_id and year to year.
                TField* masterField = master->FindField(fMasterFields[i]);
                const QString detailName =
                    i < fDetailFieldList.size() ? fDetailFieldList[i] : fMasterFields[i];
                if (TField* detail = FindField(detailName); detail && masterField)
                    detail->SetValue(masterField->Value());
            }
        }
        // The handler runs after the link values are in, so it can read or replace them. If it
        // raises, the new record is cancelled and the error passed on.
        if (OnNewRecord) OnNewRecord(this);
    } catch (...) {
        Cancel();
        throw;
    }
}

void TSQLite3CustomDataset::Insert() {
    StartNewRecord(false);
}

void TSQLite3CustomDataset::Append() {
    StartNewRecord(true);
}

void TSQLite3CustomDataset::Cancel() {
    if (fState == dsInsert) {
        // The place is copied and the state goes back to browsing between the two row signals, so
        // that RowRemoved finds the rows counted without the new record.
        const int at = fInsertAt;
        emit RowAboutToBeRemoved(at);
        fWork.clear();
        fModifiedFields.clear();
        fState = dsBrowse;
        emit RowRemoved(at);
        emit StateChanged();
    } else if (fState == dsEdit) {
        fWork.clear();
        fModifiedFields.clear();
        SetState(dsBrowse);
        // The views still show the discarded edits and need to read the row again.
        emit RowChanged(fRecordset->RecNo());
    }
}

// An exception from Post passes through, which stops the caller's move and leaves the user on the
// record with its changes.
void TSQLite3CustomDataset::CheckBrowseMode() {
    if (fState == dsEdit || fState == dsInsert) Post();
}

void TSQLite3CustomDataset::Post() {
    if (fState != dsEdit && fState != dsInsert) return;
    // The handler runs before the required fields are tested, so it may still fill them in.
    if (BeforePost) BeforePost(this);
    for (const auto& field : fFields)
        if (field->Required() && field->IsNull())
            throw EDatabaseError(QStringLiteral("%1 is required.").arg(field->DisplayName()));
    // Zero means that the rowid is not known yet. It is reset so that an insert does not take the
    // number left by an earlier post.
    fPostedRowId = 0;
    WritePost(); // an exception leaves the record as it is

    // The modified values go to the stored row.
    const TRowTextCodec codec = Codec();
    std::vector<std::pair<int, TValue>> values;
    for (TField* field : fModifiedFields)
        if (field->FieldNo() > 0)
            values.emplace_back(field->FieldNo() - 1, fWork[static_cast<std::size_t>(field->Index())]);
    int row;
    if (fState == dsEdit) {
        row = fRecordset->RecNo();
        // The current row is stored again with the changed columns replaced; columns not in the
        // list keep their stored values.
        fRecordset->SetRow(row, fRecordset->Replace(fRecordset->Current(), values, codec));
    } else {
        // A new row starts with NULL in each column, and then receives the changed values in one
        // Replace. Columns that were never set stay NULL in memory.
        TRowBuilder empty;
        empty.Begin(FieldCount());
        for (int i = 0; i < FieldCount(); ++i)
            empty.AddNull();
        std::int64_t rowId = fPostedRowId;
        // Without a rowid from WritePost, the one of the connection's last insert is used.
        if (rowId == 0 && fConnection && fConnection->DBHandle())
            rowId = Engine().sqlite3_last_insert_rowid(fConnection->DBHandle());
        TRowHandle stored = fRecordset->Replace(fRecordset->Store(empty, rowId), values, codec);
        row = fInsertAt;
        // The position must be set first, because Insert is given only the row and not its place.
        fRecordset->SetRecNo(row);
        fRecordset->Insert(stored);
    }
    // A posted detail row whose link values no longer match its master goes
    // away at the next refresh.
    if (MasterLinkActive() && !MasterWithoutRecord()) {
        TSQLite3CustomDataset* master = fMasterSource->DataSet();
        for (int i = 0; i < fMasterFields.size() && !fMasterChanged; ++i) {
            const QString detailName = i < fDetailFieldList.size() ? fDetailFieldList[i] : fMasterFields[i];
            TField* detail = FindField(detailName);
            TField* masterField = master->FindField(fMasterFields[i]);
            if (detail && masterField &&
                std::find(fModifiedFields.begin(), fModifiedFields.end(), detail) != fModifiedFields.end() &&
                detail->AsString() != masterField->AsString())
                fMasterChanged = true;
        }
    }
    fWork.clear();
    fModifiedFields.clear();
    fState = dsBrowse;
    fBof = fEof = false;
    // Runs once the record counts as posted, so it may move or read rows. That is why the row
    // number is taken again before it is announced.
    AfterPostInMemory();
    // Rows read again after the write: the posted row is the current one.
    if (fRecordset->OnRow()) row = fRecordset->RecNo();
    emit RowChanged(row);
    emit StateChanged();
    emit AfterPost();
    if (fMasterChanged) {
        // Cleared before the call, so the mark does not remain for the next post if reopening
        // raises.
        fMasterChanged = false;
        MasterChanged();
    }
}

void TSQLite3CustomDataset::Delete() {
    CheckActive();
    // A record that was never posted exists only in fWork, so deleting it means cancelling it, and
    // no WriteDelete is needed.
    if (fState == dsInsert) {
        Cancel();
        return;
    }
    // Unposted changes to a row about to be deleted are dropped, not written.
    if (fState == dsEdit) Cancel();
    if (!fRecordset->OnRow()) throw EDatabaseError(Tr("Cannot perform this operation on an empty dataset"));
    WriteDelete(); // an exception keeps the row
    const int row = fRecordset->RecNo();
    emit RowAboutToBeRemoved(row);
    fRecordset->Delete();
    fEof = RecordCount() == 0;
    emit RowRemoved(row);
    AfterDeleteInMemory();
    emit AfterDelete();
    Scrolled();
}

// Reads the current row back from the database after a write, so that values the engine has
// converted or filled in appear in memory. If it cannot be read, the row in memory simply stays.
void TSQLite3CustomDataset::RereadCurrentRow(const QString& sql, const TFieldList& params, bool withRowId,
                                             const std::vector<std::pair<int, QByteArray>>& kept,
                                             bool largeBlobsByHandle) {
    const TASQLite3DB::TLargeBlobColumns* large =
        largeBlobsByHandle && withRowId ? fLargeBlobs.get() : nullptr;
    if (largeBlobsByHandle && !large) return;
    if (!fConnection || !fConnection->Connected() || !fRecordset || !fRecordset->OnRow()) return;
    std::int64_t rowId = TSQLiteRecordset::RowId(fRecordset->Current());
    sqlite3_stmt* statement = nullptr;
    if (fConnection->PrepareStatement(sql, statement) != SQLITE_OK || !statement) return;
    const TSqliteEngine& engine = Engine();
    TRowBuilder builder;
    // A large BLOB that reads back unchanged shares the bytes already held.
    for (int c = 0; c < fRecordset->Columns(); ++c)
        if (fRecordset->Tag(fRecordset->Current(), c) == TRowTag::rtLargeBlob)
            builder.SetReusable(c, fRecordset->LargeBlob(fRecordset->Current(), c));
    // For these columns the caller hands over the bytes itself.
    for (const auto& [column, bytes] : kept)
        builder.SetKept(column, bytes);
    bool found = false;
    // Declared outside the try block, so that the bytes bound to the statement live until after it
    // has been finalized.
    std::vector<QByteArray> held;
    try {
        fConnection->BindParameters(statement, &params, held);
        TASQLite3DB::TRunScope running(*fConnection);
        // The row is taken only if its shape is the expected one: 4 fields with a rowid and one
        // large BLOB need 4 + 1 + 1 = 6 columns.
        if (engine.sqlite3_step(statement) == SQLITE_ROW &&
            engine.sqlite3_column_count(statement) ==
                FieldCount() + (withRowId ? 1 : 0) + (large ? int(large->Columns.size()) : 0) &&
            (!large || large->Values == FieldCount())) {
            fConnection->ReadRow(statement, builder, withRowId ? FieldCount() : -1, rowId, large);
            found = true;
        }
    } catch (const std::exception&) {
        // The row in memory stays as it was posted.
    }
    engine.sqlite3_finalize(statement);
    // Stored under the old bookmark, so bookmarks taken before the reread still find the record.
    if (found)
        fRecordset->SetRow(
            fRecordset->RecNo(),
            fRecordset->StoreAs(builder, rowId, TSQLiteRecordset::Bookmark(fRecordset->Current())));
}

// Gives the first column of the first row as a number. The result is -1 without a connection or
// when the query has no row, so a caller must not take -1 for a count.
std::int64_t TSQLite3CustomDataset::CountRows(const QString& sql, const TFieldList& params) {
    if (!fConnection || !fConnection->Connected()) return -1;
    sqlite3_stmt* statement = nullptr;
    if (fConnection->PrepareStatement(sql, statement) != SQLITE_OK || !statement) {
        if (statement) Engine().sqlite3_finalize(statement);
        fConnection->ShowError();
    }
    const TSqliteEngine& engine = Engine();
    std::int64_t count = -1;
    std::vector<QByteArray> held;
    try {
        fConnection->BindParameters(statement, &params, held);
        TASQLite3DB::TRunScope running(*fConnection);
        const int rc = engine.sqlite3_step(statement);
        if (rc == SQLITE_ROW && engine.sqlite3_column_count(statement) > 0)
            count = engine.sqlite3_column_int64(statement, 0);
        else if (rc != SQLITE_DONE)
            fConnection->ShowError();
    } catch (...) {
        // The statement has to be released on the way out of an error too.
        engine.sqlite3_finalize(statement);
        throw;
    }
    engine.sqlite3_finalize(statement);
    return count;
}

// ---------------------------------------------------------------------------
// Master and detail
// ---------------------------------------------------------------------------

void TSQLite3CustomDataset::SetMasterSource(TDataSource* source) {
    // Follows the chain of masters upwards. If B is the detail of A and C the detail of B, giving
    // A the master C walks from C to B to A and raises; without this, one move would reopen the
    // datasets in an endless circle.
    for (TDataSource* s = source; s; s = s->DataSet() ? s->DataSet()->MasterSource() : nullptr)
        if (s->DataSet() == this) throw EDatabaseError(QStringLiteral("Circular datalinks are not allowed"));
    fMasterSource = source;
    ConnectMaster();
}

// Drops all connections and makes them anew, so it can be called whenever the source or its
// dataset changes without a signal arriving twice.
void TSQLite3CustomDataset::ConnectMaster() {
    for (const auto& c : fMasterConnections)
        disconnect(c);
    fMasterConnections.clear();
    if (!fMasterSource) return;
    // Connected before the master is looked at, so that a source without a dataset brings the link
    // to life as soon as it gets one.
    fMasterConnections.push_back(
        connect(fMasterSource, &TDataSource::DataSetChanged, this, [this] { ConnectMaster(); }));
    TSQLite3CustomDataset* master = fMasterSource->DataSet();
    if (!master) return;
    auto changed = [this] {
        // Exceptions must not pass out of a slot into the signal that called it, so they are
        // reported here.
        try {
            MasterChanged();
        } catch (const std::exception& e) {
            HandleAppException(e);
        }
    };
    fMasterConnections.push_back(connect(master, &TSQLite3CustomDataset::AfterScroll, this, changed));
    fMasterConnections.push_back(connect(master, &TSQLite3CustomDataset::DataReset, this, changed));
    fMasterConnections.push_back(connect(master, &TSQLite3CustomDataset::AfterPost, this, changed));
    // Entering or leaving an insert changes whether the master has a record.
    auto lastState = std::make_shared<TDataSetState>(master->State());
    fMasterConnections.push_back(
        connect(master, &TSQLite3CustomDataset::StateChanged, this, [this, changed, lastState] {
            TSQLite3CustomDataset* m = fMasterSource ? fMasterSource->DataSet() : nullptr;
            if (!m) return;
            const TDataSetState previous = *lastState;
            *lastState = m->State();
            if (m->State() == dsInactive)
                MasterDisabled();
            else if ((m->State() == dsInsert) != (previous == dsInsert))
                changed();
        }));
}

void TSQLite3CustomDataset::SetMasterFields(const QString& value) {
    // The link is carried out through fFilter, which BuildDetailFilter overwrites, so a filter of
    // the user's own would be lost. A filter equal to fDetailFilter came from the link itself and
    // is accepted.
    if (!value.isEmpty() && !fFilter.isEmpty() && fFilter != fDetailFilter)
        throw EDatabaseError(QStringLiteral("Filter property cannot be used for detail tables"));
    fMasterFields = value.isEmpty() ? QStringList() : value.split(u';', Qt::SkipEmptyParts);
    for (QString& name : fMasterFields)
        name = name.trimmed();
}

void TSQLite3CustomDataset::SetDetailFields(const QString& value) {
    fDetailFields = value;
    // "a; b" gives a and b. The order matters, since each name is paired with the master field at
    // the same position.
    fDetailFieldList = value.isEmpty() ? QStringList() : value.split(u';', Qt::SkipEmptyParts);
    for (QString& name : fDetailFieldList)
        name = name.trimmed();
}

bool TSQLite3CustomDataset::MasterLinkActive() const {
    return fMasterSource && fMasterSource->DataSet() && fMasterSource->DataSet()->Active();
}

bool TSQLite3CustomDataset::MasterWithoutRecord() const {
    if (!MasterLinkActive()) return false;
    const TSQLite3CustomDataset* master = fMasterSource->DataSet();
    // True only for an active master that is inserting or empty; without an active master the
    // answer is false and a detail opens normally.
    return master->State() == dsInsert || master->RecordCount() == 0;
}

void TSQLite3CustomDataset::MasterChanged() {
    if (!Active()) return;
    // Closing would lose an edit in progress, so it is posted first. If that fails, the edit is
    // cancelled and the error raised, and the detail keeps its present rows.
    if (fState == dsEdit || fState == dsInsert) {
        try {
            Post();
        } catch (...) {
            Cancel();
            throw;
        }
    }
    DoClose();
    DoOpen();
}

namespace {
// The value as an SQL literal of its own storage class.
QString SqlLiteral(const TValue& value) {
    if (value.IsNull()) return QStringLiteral("NULL");
    const QVariant& data = value.Data();
    switch (data.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
        return QString::number(data.toLongLong());
    case QMetaType::Bool:
        return data.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
        // Seventeen digits are enough to read back exactly the same double.
        return QString::number(data.toDouble(), 'g', 17);
    case QMetaType::QByteArray:
        // The bytes 01 AB become X'01ab', which the engine compares as a BLOB and not as text.
        return QStringLiteral("X'%1'").arg(QString::fromLatin1(data.toByteArray().toHex()));
    case QMetaType::QDateTime:
        return QuotedStr(data.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    default:
        return QuotedStr(data.toString());
    }
}
} // namespace

// Turns the master's current values into a condition and returns true only when it differs from
// the last one. Master fields id and name holding 7 and O'Brien give id=7 AND name='O''Brien',
// with the field names quoted.
bool TSQLite3CustomDataset::BuildDetailFilter() {
    if (!MasterLinkActive() || fMasterFields.isEmpty()) return false;
    TSQLite3CustomDataset* master = fMasterSource->DataSet();
    QStringList conditions;
    for (int i = 0; i < fMasterFields.size(); ++i) {
        TField* masterField = master->FieldByName(fMasterFields[i]);
        const QString detailName = i < fDetailFieldList.size() ? fDetailFieldList[i] : fMasterFields[i];
        // The master's value as it is stored, so that it compares like for like.
        const TValue value =
            master->State() == dsBrowse ? master->StoredValue(*masterField) : masterField->Value();
        conditions << QuoteIdentifier(detailName) + u'=' + SqlLiteral(value);
    }
    const QString filter = conditions.join(QLatin1String(" AND "));
    if (filter == fDetailFilter) return false;
    fDetailFilter = filter;
    fFilter = filter;
    return true;
}

// ---------------------------------------------------------------------------
// Streams, statements and transactions
// ---------------------------------------------------------------------------

std::unique_ptr<TSQLiteBlobStream> TSQLite3CustomDataset::CreateBlobStream(TField* field,
                                                                           TBlobStreamMode mode) {
    // The caller owns the stream, which holds a plain pointer to the field. It must be closed
    // before the dataset is, because closing destroys the fields.
    return std::make_unique<TSQLiteBlobStream>(field, mode);
}

// Runs the whole text of fSQL, which may hold several statements. Parameters are not bound and
// result rows are not kept. The return value is always 0 and is not a count of changed rows.
int TSQLite3CustomDataset::ExecSQL() {
    if (!fConnection) throw ESQLiteError(Tr("The dataset has no database connection"), -1);
    TASQLite3DB& db = *fConnection;
    db.CheckIdle();
    FinalizePrepared();
    if (!db.EnsureConnected()) throw ESQLiteError(Tr("Database is not connected!"), -1);
    const QByteArray text = fSQL.join(u'\n').toUtf8();
    char* error = nullptr;
    int rc;
    {
        // The scope ends before the error is handled, so the connection no longer counts as
        // running when ShowError is called.
        TASQLite3DB::TRunScope running(db);
        rc = Engine().sqlite3_exec(db.DBHandle(), text.constData(), nullptr, nullptr, &error);
    }
    if (error) Engine().sqlite3_free(error);
    if (rc != SQLITE_OK) db.ShowError();
    return 0;
}

void TSQLite3CustomDataset::StartTransaction() {
    // Starts the kind of transaction set in fTransactionType. It belongs to the connection, so it
    // also covers other datasets that use the same one. Without a connection this and the methods
    // below do nothing.
    if (fConnection) fConnection->ExecStartTransaction(fTransactionType);
}
void TSQLite3CustomDataset::StartDeferredTransaction() {
    if (fConnection) fConnection->StartDeferredTransaction();
}
void TSQLite3CustomDataset::StartImmediateTransaction() {
    if (fConnection) fConnection->StartImmediateTransaction();
}
void TSQLite3CustomDataset::StartExclusiveTransaction() {
    if (fConnection) fConnection->StartExclusiveTransaction();
}
void TSQLite3CustomDataset::Commit() {
    if (fConnection) fConnection->Commit();
}
void TSQLite3CustomDataset::RollBack() {
    if (fConnection) fConnection->RollBack();
}
