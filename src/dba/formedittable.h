// The table designer: a new table or an existing one with its columns and
// their constraints, the table's unique and check constraints, indexes,
// foreign keys and triggers, the generated DDL, the table's rows and the
// log. Its state is a TTableDesign; saving creates the table or rebuilds it
// through a temporary copy without losing a row.
#pragma once

#include "db/tabledesign.h"
#include "dba/formedit.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class TASQLite3Table;
class TColGridCheckColumn;
class TColGridCheckListColumn;
class TColGridComboboxColumn;
class TColumnGrid;
class TDataFrame;
class TDropDownCheckList;
class TFrameTriggers;

class TFormEditTable : public TFormEdit {
    Q_OBJECT
public:
    explicit TFormEditTable(QWidget* parent = nullptr);
    ~TFormEditTable() override;

    // Creates the designer for the CREATE text (empty: a new table) on the
    // connection and schema, as an MDI child; false (after an error message)
    // when the table cannot be loaded.
    static bool ShowTableEditor(const QString& createSql, TBkSqlite3DB* database,
                                const QString& databaseName);
    // Fills the designer; raises Exception when the table cannot be loaded.
    void Load(const QString& createSql, TBkSqlite3DB* database, const QString& databaseName);

    QString GetDDL() override;
    QString GetSchemaName() const override;
    void SetSchemaName(const QString& value) override;
    TObjectEditorKind EditorKind() const override { return oekTable; }

    // The design as the controls show it now.
    const TTableDesign& Design();
    // Saves the design (the Save command); true when it was written.
    bool Save();

    // ---- components ---------------------------------------------------------
    QLineEdit* edtName() const { return fName; }
    QCheckBox* chkTemp() const { return fTemp; }
    TDropDownCheckList* drpPrimary() const { return fPrimary; }
    QComboBox* cbbKeyConflict() const { return fKeyConflict; }
    QCheckBox* chkWithouRId() const { return fWithoutRowId; }
    TColumnGrid* cgFields() const { return fFields; }
    TColumnGrid* cgUnique() const { return fUnique; }
    TColumnGrid* cgCheck() const { return fCheck; }
    TColumnGrid* cgIndices() const { return fIndices; }
    TColumnGrid* cgForeign() const { return fForeign; }
    TFrameTriggers* FrameTriggers() const { return fTriggers; }
    TDataFrame* DataFrame() const { return fDataFrame; }
    QCheckBox* chkAutoIncre() const { return fAutoIncrement; }
    QComboBox* jcbOrder() const { return fOrder; }
    QComboBox* jcbConflict() const { return fConflict; }

    // The columns grid's layout: the grid column of each field.
    enum TFieldCol {
        fcKey = 1,
        fcName,
        fcType,
        fcLength,
        fcPrecision,
        fcUnique,
        fcNotNull,
        fcDefault,
        fcCollate,
        fcCheck
    };

protected:
    void actSaveExecute() override;
    bool actSaveUpdate() override;
    void PageChanged(QWidget* page) override;
    void UpdateActions() override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildEditPage();
    QWidget* BuildConstraintsPage();
    QWidget* BuildIndicesPage();
    QWidget* BuildForeignPage();
    void FillControls();
    void FillFieldRow(int row, const TOldColumnDef& column);
    void FillIndexRow(int row, const TOldIndexDef& index);
    void ReadControls();
    void FieldCellChanged(int col, int row, const QString& value);
    void LoadDetail();
    void DetailChanged();
    void PrimaryChanged();
    void FillPrimaryItems();
    void MoveField(int step);
    void InsertField();
    void DropField();
    TColumnGrid* FocusedConstraintGrid() const;
    void AfterSave();
    void ShowData();
    QStringList ColumnNames() const;

    TTableDesign fDesign;
    // One id per column record, for the primary-key box's items.
    std::vector<quintptr> fColumnIds;
    quintptr fNextId = 1;
    bool fFilling = false;
    bool fIsEditing = false;
    bool fDataShown = false;
    bool fShownOnce = false;
    TColumnGrid* fLastConstraintGrid = nullptr;

    QLineEdit* fName = nullptr;
    QCheckBox* fTemp = nullptr;
    TDropDownCheckList* fPrimary = nullptr;
    QComboBox* fKeyConflict = nullptr;
    QLabel* fKeyConflictLabel = nullptr;
    QCheckBox* fWithoutRowId = nullptr;
    TColumnGrid* fFields = nullptr;
    TColGridComboboxColumn* fTypeColumn = nullptr;
    TColGridComboboxColumn* fCollateColumn = nullptr;
    QCheckBox* fAutoIncrement = nullptr;
    QComboBox* fOrder = nullptr;
    QComboBox* fConflict = nullptr;
    QLabel* fOrderLabel = nullptr;
    QLabel* fConflictLabel = nullptr;
    TColumnGrid* fUnique = nullptr;
    TColGridCheckListColumn* fUniqueColumns = nullptr;
    TColumnGrid* fCheck = nullptr;
    TColumnGrid* fIndices = nullptr;
    TColumnGrid* fForeign = nullptr;
    TColGridCheckListColumn* fForeignColumns = nullptr;
    TColGridComboboxColumn* fForeignTable = nullptr;
    TColGridCheckListColumn* fForeignKeys = nullptr;
    TFrameTriggers* fTriggers = nullptr;
    QWidget* fDataPage = nullptr;
    TDataFrame* fDataFrame = nullptr;
    std::unique_ptr<TASQLite3Table> fDataSet;
    QAction* fMoveUp = nullptr;
    QAction* fMoveDown = nullptr;
    QAction* fInsertField = nullptr;
    QAction* fDropField = nullptr;
    QAction* fConMoveUp = nullptr;
    QAction* fConMoveDown = nullptr;
    QAction* fConInsert = nullptr;
    QAction* fConDrop = nullptr;
    QAction* fAddIndex = nullptr;
    QAction* fEditIndex = nullptr;
    QAction* fDeleteIndex = nullptr;
};
