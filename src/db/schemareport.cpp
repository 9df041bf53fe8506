/*
 * Reads the schema of a source database into tables of an in-memory database and hands these on as
 * datasets for an RTF template. The constructor creates the tables, Fill loads them in one
 * transaction, and MergeData turns each into a dataset of field names and text rows. Detail rows
 * carry the number of their table, view or index in ParentID, and the datasets are linked through
 * it. WriteSchemaReport stands apart: it merges such data with a template and saves the result.
 */
#include "schemareport.h"

#include "components/asqlite3db.h"
#include "components/bksqlite3db.h"
#include "components/esqliteerror.h"
#include "components/sqliteengine.h"
#include "components/sqlitemapper.h"
#include "components/sqlitemonitor.h"
#include "db/dbnoderegistry.h"
#include "lib/exception.h"
#include "lib/gettext.h"
#include "lib/utils.h"
#include "parser/parserutils.h"

#include <QFile>
#include <QSaveFile>

#include <functional>
#include <vector>

namespace {

using namespace schema;

// One prepared statement of a connection, finalized with the object.
class TStatement {
public:
    TStatement(TASQLite3DB& db, const QString& sql) : fDb(db) {
        // Text without a statement, such as a lone comment, prepares with SQLITE_OK and a null
        // handle, so both are tested. The handle is released here because the destructor does not
        // run when a constructor throws.
        if (db.PrepareStatement(sql, fStmt) != SQLITE_OK || !fStmt) {
            Engine().sqlite3_finalize(fStmt);
            fStmt = nullptr;
            db.ShowError();
        }
    }
    ~TStatement() { Engine().sqlite3_finalize(fStmt); }
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;

    // Steps to the next row; false after the last. Engine errors raise.
    bool Step() {
        const int rc = Engine().sqlite3_step(fStmt);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) fDb.ShowError();
        return false;
    }
    int ColumnCount() const { return Engine().sqlite3_column_count(fStmt); }
    QString Text(int column) const {
        // The text is fetched before its byte count, since the fetch may convert the value and so
        // change its length. NULL comes back as a null string.
        const auto* text = reinterpret_cast<const char*>(Engine().sqlite3_column_text(fStmt, column));
        return text ? fDb.ConvertString(text, Engine().sqlite3_column_bytes(fStmt, column)) : QString();
    }
    int Int(int column) const { return Engine().sqlite3_column_int(fStmt, column); }
    QString Name(int column) const { return fDb.GetColumnName(fStmt, column); }

    // Binds the values as text, in order, runs the statement and resets it.
    void Exec(const QStringList& values) {
        const TSqliteEngine& engine = Engine();
        // Parameters can be bound only while the statement is not running. A reset keeps old
        // bindings, so callers pass one value for every placeholder on each call.
        engine.sqlite3_reset(fStmt);
        for (int i = 0; i < values.size(); ++i) {
            const QByteArray bytes = fDb.ConvertString(values.at(i));
            // The bytes die at the end of this pass of the loop, before the step, so the engine
            // has to take its own copy.
            engine.sqlite3_bind_text(fStmt, i + 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        }
        const int rc = engine.sqlite3_step(fStmt);
        engine.sqlite3_reset(fStmt);
        if (rc != SQLITE_DONE) fDb.ShowError();
    }

private:
    TASQLite3DB& fDb;
    sqlite3_stmt* fStmt = nullptr;
};

// False is written as an empty cell, not as "N".
QString YesNo(bool value) {
    return value ? QStringLiteral("Y") : QString();
}

QString RefactText(TRefact value) {
    switch (value) {
    case rfRestrict:
        return QStringLiteral("Restrict");
    case rfNull:
        return QStringLiteral("Set Null");
    case rfDefault:
        return QStringLiteral("Set Default");
    case rfCascade:
        return QStringLiteral("Cascade");
    case rfNoaction:
        // No Action is also what the engine applies when a foreign key names no action.
        break;
    }
    return QStringLiteral("No Action");
}

QString OrderText(TSortOrder value) {
    switch (value) {
    case soAsc:
        return QStringLiteral("ASC");
    case soDesc:
        return QStringLiteral("DESC");
    case soNone:
        break;
    }
    // An index column without a written order gives an empty cell, not ASC.
    return QString();
}

QString ConflictText(TConflictAlgorithm value) {
    switch (value) {
    case caRollback:
        return QStringLiteral("Rollback");
    case caAbort:
        return QStringLiteral("Abort");
    case caFail:
        return QStringLiteral("Fail");
    case caIgnore:
        return QStringLiteral("Ignore");
    case caReplace:
        return QStringLiteral("Replace");
    case caNone:
        break;
    }
    // Empty when the constraint names no conflict clause.
    return QString();
}

QString EncodingText(TSqliteEncoding value) {
    switch (value) {
    case seUtf8:
        return QStringLiteral("Utf8");
    case seUtf16:
        return QStringLiteral("Utf16");
    case seUtf16le:
        return QStringLiteral("Utf16le");
    case seUtf16be:
        return QStringLiteral("Utf16be");
    case seAnsi:
        break;
    }
    return QStringLiteral("Ansi");
}

QString SyncText(TSqliteSync value) {
    switch (value) {
    case ssNormal:
        return QStringLiteral("Normal");
    case ssOff:
        return QStringLiteral("Off");
    case ssFull:
        break;
    }
    return QStringLiteral("Full");
}

// The model of a statement, or none when the parser gives none: its grammar
// is stricter than the engine's, and the engine has run the statement.
template <class T>
std::shared_ptr<T> TryParse(std::shared_ptr<T> (*parse)(const QString&), const QString& sql) {
    try {
        return parse(sql);
    } catch (const std::exception&) {
        return nullptr;
    }
}

// One column's row of the TableInfo table, in its insert order.
struct TColumnRow {
    // The flags hold "Y" or nothing. IsUnique, CheckExpr and CollateValue come only from a parsed
    // definition, so they stay empty for a virtual table or a statement the parser refused.
    QString Field, DataType, PK, IsNotNull, DefaultValue, IsUnique, CheckExpr, CollateValue;
};

} // namespace

// MergeData reads most of these tables with Select *, so the column names and their order here are
// also the field names and order of the datasets. ID in a master table is supplied by the fill
// methods; in the detail tables the engine numbers the rows itself, and ParentID does the linking.
const QStringList& TSchemaReportData::CreateStatements() {
    static const QStringList statements{
        QStringLiteral("Create Table DB(Information, Value)"),
        QStringLiteral("Create Table Tables(ID , Name, IsVirtual, DDL)"),
        QStringLiteral(
            "Create Table TableInfo(ID Integer PRIMARY KEY AUTOINCREMENT , ParentID, Field, DataType, "
            "PK, IsNotNull, DefaultValue, IsUnique, CheckExpr, CollateValue)"),
        QStringLiteral("Create Table ForeignInfo(ID Integer PRIMARY KEY AUTOINCREMENT , ParentID, Keys, "
                       "ParentTable, ForeignKeys, OnDelete, OnUpdate, Deferred)"),
        QStringLiteral(
            "Create Table CheckInfo(ID Integer PRIMARY KEY AUTOINCREMENT , ParentID, Name, Expression)"),
        QStringLiteral(
            "Create Table UniqueInfo(ID Integer PRIMARY KEY AUTOINCREMENT , ParentID, Name, ColumnList, "
            "ConflictClause)"),
        QStringLiteral("Create Table Views(ID , Name, DDL)"),
        QStringLiteral(
            "Create Table ViewInfo(ID Integer PRIMARY KEY AUTOINCREMENT , ParentID, Field, DataType)"),
        QStringLiteral("Create Table Triggers(ID , Name, DDL)"),
        QStringLiteral("Create Table Indices(ID , Name, DDL)"),
        QStringLiteral("Create Table IndexInfo(ID Integer PRIMARY KEY AUTOINCREMENT , ParentID, Field, "
                       "CollateValue, OrderValue)")};
    return statements;
}

// The same names, in the same order, as the sources table in MergeData; a dataset added to one
// list belongs in the other as well.
const QStringList& TSchemaReportData::DatasetNames() {
    static const QStringList names{
        QStringLiteral("db"),          QStringLiteral("tables"),    QStringLiteral("views"),
        QStringLiteral("triggers"),    QStringLiteral("indices"),   QStringLiteral("tableinfo"),
        QStringLiteral("foreigninfo"), QStringLiteral("checkinfo"), QStringLiteral("uniqueinfo"),
        QStringLiteral("viewinfo"),    QStringLiteral("indexinfo")};
    return names;
}

// Prepares everything Fill needs: the database has to be open before the tables can be created.
// The mapper is owned here and only lent to the database as a plain pointer.
TSchemaReportData::TSchemaReportData() : fMapper(std::make_unique<TBkSqliteMapper>()) {
    fMapper->SetEncoding(emUnicode);
    fMemDB = CreateMemoryDatabase();
    fMemDB->SetMapper(fMapper.get());
    fMemDB->Open();
    if (!fMemDB->Connected()) throw ESQLiteError(Tr("The in-memory database could not be opened"), -1);
    for (const QString& sql : CreateStatements())
        fMemDB->SQLite3_ExecSQL(sql);
}

// Defined in this file, where the included mapper header supplies the complete type that
// unique_ptr needs to delete it.
TSchemaReportData::~TSchemaReportData() = default;

// Appends to the tables without clearing them, and the numbering starts at 1 on each call, so a
// second Fill would add rows with IDs already in use.
void TSchemaReportData::Fill(TBkSqlite3DB& source) {
    fMemDB->StartTransaction();
    try {
        FillSettings(source);
        FillTables(source);
        FillViews(source);
        FillTriggers(source);
        FillIndexes(source);
        fMemDB->Commit();
    } catch (...) {
        // Any failure, even at the last index, takes back all rows of this call, so a half-read
        // schema is never left for MergeData.
        fMemDB->RollBack();
        throw;
    }
}

// Each setting is a row of its own, not a column, with numbers stored as their decimal text.
void TSchemaReportData::FillSettings(TBkSqlite3DB& source) {
    TStatement insert(*fMemDB, QStringLiteral("Insert into DB(Information, Value) values (?, ?)"));
    insert.Exec({QStringLiteral("Location"), source.DatabasePath()});
    insert.Exec({QStringLiteral("AutoVacuum"), YesNo(source.AutoVacuum())});
    insert.Exec({QStringLiteral("Default Cache Size"), QString::number(source.DefaultCacheSize())});
    insert.Exec({QStringLiteral("Page Size"), QString::number(source.PageSize())});
    insert.Exec({QStringLiteral("SyncFlag"), SyncText(source.SyncFlag())});
    insert.Exec({QStringLiteral("Encoding"), EncodingText(source.Encoding())});
    insert.Exec({QStringLiteral("Page Count"), QString::number(source.PageCount())});
    insert.Exec({QStringLiteral("Freelist Count"), QString::number(source.FreelistCount())});
    insert.Exec({QStringLiteral("Schema Version"), QString::number(source.SchemaVersion())});
    insert.Exec({QStringLiteral("User Version"), QString::number(source.GetUserVersion())});
}

void TSchemaReportData::FillTables(TBkSqlite3DB& source) {
    TStatement tables(*fMemDB,
                      QStringLiteral("Insert into Tables(ID, Name, IsVirtual, DDL) values (?, ?, ?, ?)"));
    TStatement columns(*fMemDB,
                       QStringLiteral("Insert into TableInfo(ParentID, Field, DataType, PK, IsNotNull, "
                                      "DefaultValue, IsUnique, CheckExpr, CollateValue) "
                                      "values (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    TStatement foreign(*fMemDB,
                       QStringLiteral("Insert into ForeignInfo(ParentID, Deferred, OnDelete, OnUpdate, "
                                      "ParentTable, Keys, ForeignKeys) values (?, ?, ?, ?, ?, ?, ?)"));
    TStatement checks(*fMemDB,
                      QStringLiteral("Insert into CheckInfo(ParentID, Name, Expression) values (?, ?, ?)"));
    TStatement uniques(*fMemDB, QStringLiteral("Insert into UniqueInfo(ParentID, Name, ColumnList, "
                                               "ConflictClause) values (?, ?, ?, ?)"));
    QStringList names;
    source.GetTableNames(names);
    int id = 0;
    for (const QString& name : names) {
        // A running number in the order of the name list, not an id of the engine. The second
        // table gets "2", and so do its columns, keys and constraints in ParentID. Both columns
        // are declared without a type, so the text is stored unchanged on both sides.
        const QString parentId = QString::number(++id);
        const bool isVirtual = source.IsVirtualTable(name);
        const QString ddl = source.GetSQL(name, QStringLiteral("table"));
        // The arguments of a virtual table belong to its module and need not be column
        // definitions, so its statement is not parsed.
        const std::shared_ptr<TTableDef> def = isVirtual ? nullptr : TryParse(&ParseTableDef, ddl);

        TStatement info(source, QStringLiteral("PRAGMA table_info(%1)").arg(QuoteIdentifier(name)));
        int position = 0;
        while (info.Step()) {
            // cid, name, type, notnull, dflt_value, pk
            TColumnRow row;
            row.Field = info.Text(1);
            row.DataType = info.Text(2);
            row.IsNotNull = YesNo(info.Int(3) == 1);
            row.DefaultValue = info.Text(4);
            row.PK = YesNo(info.Int(5) == 1);
            if (def) {
                const std::shared_ptr<TColumnDef> column =
                    position < def->ColCount() ? def->Column(position) : nullptr;
                // Position and name must both agree, the name without regard to case. Otherwise
                // the constraints below would be reported for the wrong column, so a difference
                // ends the whole Fill.
                if (!column || column->ColumnName().compare(row.Field, Qt::CaseInsensitive) != 0)
                    throw Exception(
                        Tr("The columns of table %1 as parsed differ from the database's at column %2")
                            .arg(name, row.Field));
                for (int c = 0; c < column->ConstraintCount(); ++c) {
                    const std::shared_ptr<TColumnConstraint> constraint = column->Constraint(c);
                    switch (constraint->ConstraintType()) {
                    case ctUnique:
                        row.IsUnique = YesNo(true);
                        break;
                    case ctCheck:
                        row.CheckExpr = constraint->Expression();
                        break;
                    case ctCollate:
                        row.CollateValue = constraint->Collate();
                        break;
                    default:
                        break;
                    }
                }
            }
            ++position;
            columns.Exec({parentId, row.Field, row.DataType, row.PK, row.IsNotNull, row.DefaultValue,
                          row.IsUnique, row.CheckExpr, row.CollateValue});
        }
        tables.Exec({parentId, name, YesNo(isVirtual), ddl});
        // Without a parsed definition the table still has its own row and its column rows, but no
        // foreign key, check or unique rows.
        if (!def) continue;
        for (int f = 0; f < def->ForeignKeyCount(); ++f) {
            const std::shared_ptr<TForeignKeyDef> key = def->ForeignKey(f);
            // The values follow the column list of the INSERT above, which differs from the order
            // in the table: Deferred comes second here but last there.
            foreign.Exec({parentId, YesNo(key->Deferred()), RefactText(key->OnDelete()),
                          RefactText(key->OnUpdate()), key->Parent(), key->Keys(), key->ForeignKeys()});
        }
        // These are the constraints written at table level; those written with a column went into
        // its TableInfo row. Kinds other than check and unique are passed over.
        for (int c = 0; c < def->ConstraintCount(); ++c) {
            const std::shared_ptr<TConstraintDef> constraint = def->Constraint(c);
            if (constraint->ConstraintType() == ctCheck)
                checks.Exec({parentId, constraint->Name(), constraint->Expression()});
            else if (constraint->ConstraintType() == ctUnique)
                uniques.Exec({parentId, constraint->Name(), constraint->ColListValue(),
                              ConflictText(constraint->Conflict())});
        }
    }
}

// The engine answers table_info for views too, so names and types of the result columns need no
// parsing. Views are numbered from 1 again, which does not clash with tables because ViewInfo is
// linked to Views alone.
void TSchemaReportData::FillViews(TBkSqlite3DB& source) {
    TStatement views(*fMemDB, QStringLiteral("Insert into Views(ID, Name, DDL) values (?, ?, ?)"));
    TStatement columns(*fMemDB,
                       QStringLiteral("Insert into ViewInfo(ParentID, Field, DataType) values (?, ?, ?)"));
    QStringList names;
    source.GetViewNames(names);
    int id = 0;
    for (const QString& name : names) {
        const QString parentId = QString::number(++id);
        views.Exec({parentId, name, source.GetSQL(name, QStringLiteral("view"))});
        TStatement info(source, QStringLiteral("PRAGMA table_info(%1)").arg(QuoteIdentifier(name)));
        while (info.Step())
            columns.Exec({parentId, info.Text(1), info.Text(2)});
    }
}

// Triggers have no detail table, so their number serves only as the ID.
void TSchemaReportData::FillTriggers(TBkSqlite3DB& source) {
    TStatement triggers(*fMemDB, QStringLiteral("Insert into Triggers(ID, Name, DDL) values (?, ?, ?)"));
    QStringList names;
    source.GetTriggerNames(names);
    int id = 0;
    for (const QString& name : names)
        triggers.Exec({QString::number(++id), name, source.GetSQL(name, QStringLiteral("trigger"))});
}

// The key columns come from the parsed statement where possible and from the engine otherwise, so
// an index the parser cannot read is still reported with its columns.
void TSchemaReportData::FillIndexes(TBkSqlite3DB& source) {
    TStatement indexes(*fMemDB, QStringLiteral("Insert into Indices(ID, Name, DDL) values (?, ?, ?)"));
    TStatement columns(*fMemDB,
                       QStringLiteral("Insert into IndexInfo(ParentID, Field, CollateValue, OrderValue) "
                                      "values (?, ?, ?, ?)"));
    QStringList names;
    source.GetIndexNames(names);
    int id = 0;
    for (const QString& name : names) {
        const QString parentId = QString::number(++id);
        const QString ddl = source.GetSQL(name, QStringLiteral("index"));
        // The engine stores no SQL for the indexes it makes itself for UNIQUE and PRIMARY KEY
        // constraints. Such a name in the list ends the Fill here.
        if (ddl.trimmed().isEmpty()) throw Exception(Tr("The index %1 has no CREATE statement").arg(name));
        indexes.Exec({parentId, name, ddl});
        if (const std::shared_ptr<TIndexDef> def = TryParse(&ParseIndexDef, ddl)) {
            for (int c = 0; c < def->ColCount(); ++c) {
                const std::shared_ptr<TColumnNameDef> column = def->Column(c);
                // An expression key is reported by its text: it has no column name.
                const QString field = column->IsExpression() ? column->Expression() : column->Column();
                columns.Exec({parentId, field, column->Collate(), OrderText(column->Order())});
            }
            continue;
        }
        // seqno, cid, name, desc, coll, key: the key columns are the indexed ones.
        TStatement info(source, QStringLiteral("PRAGMA index_xinfo(%1)").arg(QuoteIdentifier(name)));
        while (info.Step())
            if (info.Int(5) == 1)
                columns.Exec(
                    {parentId, info.Text(2), info.Text(4), info.Int(3) == 1 ? OrderText(soDesc) : QString()});
    }
}

// Copies all tables out as text, so the result no longer depends on the in-memory database. Before
// Fill the datasets exist with their fields but have no rows.
TRtfMergeData TSchemaReportData::MergeData(const QString& databaseName) const {
    struct TSource {
        const char* name;
        const char* sql;
        // The dataset whose ID the ParentID of this one refers to; null for a dataset that stands
        // alone.
        const char* master;
    };
    // Each master stands before its details. The db query names its columns, while the others take
    // all columns of their table.
    static const TSource sources[] = {{"db", "Select Information, Value from Db", nullptr},
                                      {"tables", "Select * from tables", nullptr},
                                      {"views", "Select * from views", nullptr},
                                      {"triggers", "Select * from triggers", nullptr},
                                      {"indices", "Select * from indices", nullptr},
                                      {"tableinfo", "Select * from TableInfo", "tables"},
                                      {"foreigninfo", "Select * from ForeignInfo", "tables"},
                                      {"checkinfo", "Select * from CheckInfo", "tables"},
                                      {"uniqueinfo", "Select * from UniqueInfo", "tables"},
                                      {"viewinfo", "Select * from ViewInfo", "views"},
                                      {"indexinfo", "Select * from IndexInfo", "indices"}};
    TRtfMergeData data;
    data.Variables.insert(QStringLiteral("DatabaseName"), databaseName);
    for (const TSource& source : sources) {
        TRtfDataset dataset;
        dataset.Name = QLatin1String(source.name);
        if (source.master) {
            dataset.Master = QLatin1String(source.master);
            dataset.MasterField = QStringLiteral("ID");
            dataset.DetailField = QStringLiteral("ParentID");
        }
        TStatement query(*fMemDB, QLatin1String(source.sql));
        const int count = query.ColumnCount();
        // The names are read from the prepared statement before any step, so an empty table still
        // yields its full field list.
        for (int c = 0; c < count; ++c)
            dataset.Fields.append(query.Name(c));
        while (query.Step()) {
            QStringList row;
            row.reserve(count);
            // Each row gets exactly one cell per field, with NULL as a null string, so cells and
            // Fields match by index.
            for (int c = 0; c < count; ++c)
                row.append(query.Text(c));
            dataset.Rows.append(row);
        }
        data.Datasets.append(std::move(dataset));
    }
    return data;
}

// Template and result are both held in memory as a whole. Failures raise with the path and the
// file's own error text.
void WriteSchemaReport(const QString& templatePath, const QString& reportPath, const TRtfMergeData& data) {
    QFile input(templatePath);
    if (!input.open(QIODevice::ReadOnly))
        throw Exception(
            Tr("The report template %1 cannot be read: %2").arg(templatePath, input.errorString()));
    // Merged before the output is opened, so an error in the merge does not touch an existing
    // report.
    const QByteArray merged = RtfMerge(input.readAll(), data);
    QSaveFile output(reportPath);
    // The steps run in this order and stop at the first failure. Until commit succeeds the text is
    // only in a temporary file, and a report already at that path keeps its old content.
    if (!output.open(QIODevice::WriteOnly) || !WriteWhole(output, merged) || !output.commit())
        throw Exception(Tr("The report %1 cannot be written: %2").arg(reportPath, output.errorString()));
}
