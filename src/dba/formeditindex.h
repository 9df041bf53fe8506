// The index editor: an index's name, table, uniqueness, indexed columns with
// collation and sort order, and the WHERE clause of a partial index. It opens
// as an MDI child from the explorer (saving drops the old index and creates
// the new one in one transaction), as a modal dialog inside the table
// designer (it only hands back the CREATE INDEX statement), or read-only for
// an automatic index, which has no statement.
#pragma once

#include "db/objectddl.h"
#include "dba/formedit.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QToolButton;
class QTreeWidget;
class TColGridComboboxColumn;
class TColumnGrid;

class TFormEditIndex : public TFormEdit {
    Q_OBJECT
public:
    explicit TFormEditIndex(QWidget* parent = nullptr);
    ~TFormEditIndex() override;

    // The explorer's editor for the CREATE INDEX text (empty: a new index);
    // false after an error message when it cannot be opened.
    static bool ShowIndexEditor(const QString& createSql, TBkSqlite3DB* database,
                                const QString& databaseName);
    // The designer's modal dialog over the table's current columns (fields).
    // On OK the statement, the WHERE text, the name, the indexed columns and
    // the unique flag come back and the result is true.
    static bool EditTableIndex(QString& createSql, const QString& tableName, TBkSqlite3DB* database,
                               QString& whereText, QString& indexName, QStringList& columns, bool& unique,
                               const QStringList& fields, const QString& databaseName);
    // An automatic index, read-only.
    static bool ShowSystemIndex(const QString& indexName, TBkSqlite3DB* database,
                                const QString& databaseName);

    // The fillings of the three ways; each raises Exception when the index
    // cannot be opened.
    void Load(const QString& createSql, TBkSqlite3DB* database, const QString& databaseName);
    void LoadForTable(const QString& createSql, const QString& tableName, TBkSqlite3DB* database,
                      const QString& indexName, const QStringList& fields, const QString& databaseName);
    void LoadSystemIndex(const QString& indexName, TBkSqlite3DB* database, const QString& databaseName);

    QString GetDDL() override;
    QString GetSchemaName() const override;
    void SetSchemaName(const QString& value) override;
    TObjectEditorKind EditorKind() const override { return oekIndex; }

    // ---- properties ---------------------------------------------------------
    bool Unique() const;
    void SetUnique(bool value);
    QString TableName() const;
    // Selects the equal table (ASCII letters in any case); outside virtual
    // mode the fields of the table are loaded and the grid emptied.
    void SetTableName(const QString& value);
    bool IsView() const { return fIsView; }
    void SetIsView(bool value);
    bool VirtualMode() const { return fVirtualMode; }
    // A line break, the trimmed WHERE text and a line break.
    QString WhereOpt() const;
    void SetWhereOpt(const QString& value);
    // The trimmed "Field" cells joined with ",".
    QString GetOnField() const;
    // The non-empty trimmed "Field" cells.
    QStringList IndexedColumns() const;
    // Grid rows from a parsed index, expression keys included; with fields, a
    // column that is not among them leaves its row empty.
    void SetColumns(const schema::TIndexDef& index);
    void SetColumns(const schema::TIndexDef& index, const QStringList& fields);
    void SetColumns(const QStringList& columns);
    // The record of what the editor shows.
    TIndexDesign Design() const;
    // The names in the field list, in the order shown.
    QStringList FieldList() const;

    // ---- components ---------------------------------------------------------
    QLineEdit* edtName() const { return fName; }
    QComboBox* cbbTable() const { return fTable; }
    QCheckBox* chkUnique() const { return fUnique; }
    QTreeWidget* vstFields() const { return fFields; }
    QAction* actLeft() const { return fLeft; }
    QAction* actRight() const { return fRight; }
    TColumnGrid* cgIndices() const { return fGrid; }
    TSQLEditorFrame* FrameWhere() const { return fWhere; }

    // Appends a grid row for the field (the Left command).
    void AddField(const QString& field);
    // Deletes the grid row (the Right command).
    void RemoveRow(int row);

protected:
    void actSaveExecute() override;
    bool actSaveUpdate() override;
    void UpdateActions() override;
    void showEvent(QShowEvent* event) override;

private:
    void Prepare(TBkSqlite3DB* database, const QString& databaseName);
    void FillTables(const QStringList& tables);
    void FillCollations();
    void FillFields(const QStringList& fields);
    void TableChanged();
    void ClearGrid();
    void SortFields();
    void SetGridRow(int row, const QString& field, const QString& collate, schema::TSortOrder order);
    // A row for the key: a column shown as field, or an expression marked as
    // one, so that it goes back into the statement as SQL.
    void SetKeyRow(int row, const schema::TColumnNameDef& key, const QString& field);
    bool IsExpressionRow(int row) const;
    void MarkModified();

    QString fOldName;
    QStringList fFieldList;
    bool fIsView = false;
    bool fVirtualMode = false;
    bool fFilling = false;
    bool fShownOnce = false;
    bool fSortAscending = true;

    QLineEdit* fName = nullptr;
    QComboBox* fTable = nullptr;
    QCheckBox* fUnique = nullptr;
    QTreeWidget* fFields = nullptr;
    QAction* fLeft = nullptr;
    QAction* fRight = nullptr;
    TColumnGrid* fGrid = nullptr;
    TColGridComboboxColumn* fCollate = nullptr;
    TSQLEditorFrame* fWhere = nullptr;
};
