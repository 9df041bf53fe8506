// The trigger editor: one trigger's name, timing, event, UPDATE OF columns,
// target table or view and action. From the explorer it is an MDI child
// whose Save drops the old trigger and creates the new one; inside the table
// designer and the view editor it is a modal dialog (virtual mode) that only
// hands back the CREATE TRIGGER statement.
#pragma once

#include "db/objectddl.h"
#include "dba/formedit.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

enum TTargetType { ttTable, ttView };

class TFormEditTrigger : public TFormEdit {
    Q_OBJECT
public:
    explicit TFormEditTrigger(QWidget* parent = nullptr);
    ~TFormEditTrigger() override;

    // The explorer's editor for the CREATE TRIGGER text (empty: a new
    // trigger); false after an error message when it cannot be opened.
    static bool ShowTriggerEditor(const QString& createSql, TBkSqlite3DB* database,
                                  const QString& databaseName);
    // The modal dialog for a table or view being designed, over its current
    // columns (fields). On OK the statement, the name and the temporary flag
    // come back and the result is true.
    static bool EditTableTrigger(QString& createSql, TBkSqlite3DB* database, const QString& tableName,
                                 QString& triggerName, bool& isTemp, bool isView, const QStringList& fields,
                                 const QString& databaseName);

    // The fillings of the two ways; each raises Exception when the trigger
    // cannot be opened.
    void Load(const QString& createSql, TBkSqlite3DB* database, const QString& databaseName);
    void LoadForTable(const QString& createSql, TBkSqlite3DB* database, const QString& tableName,
                      const QString& triggerName, bool isTemp, bool isView, const QStringList& fields,
                      const QString& databaseName);
    // Virtual mode over the one table or view and its fields.
    void InitVirtual(const QString& tableName, const QStringList& fields, bool isView);

    QString GetDDL() override;
    QString GetSchemaName() const override;
    void SetSchemaName(const QString& value) override;
    void SetDatabase(TBkSqlite3DB* value) override;
    TObjectEditorKind EditorKind() const override { return oekTrigger; }
    void RefreshConfig(TConfigurationChangeType changeType) override;

    // ---- properties ---------------------------------------------------------
    bool IsTemp() const;
    void SetIsTemp(bool value);
    QString Statement() const;
    void SetStatement(const QString& value);
    // teInstead while the target is a view, else the selected timing.
    schema::TTriggerEvent TriggerEvent() const;
    void SetTriggerEvent(schema::TTriggerEvent value);
    schema::TDatabaseEvent DatabaseEvent() const;
    void SetDatabaseEvent(schema::TDatabaseEvent value);
    bool ForEachRow() const;
    void SetForEachRow(bool value);
    // The plain name of the selected table or view.
    QString Target() const;
    // The schema it lives in; in virtual mode, the one the loaded statement
    // names for its table, else empty.
    QString TargetSchema() const;
    // Selects the first item of the name (ASCII letters in any case; a
    // name qualified with a schema, only in that schema); no match keeps the
    // selection.
    void SetTarget(const QString& value);
    TTargetType TargetType() const { return fTargetType; }
    // Outside virtual mode the "On" list is refilled with the database's
    // views or tables, the first selected and its columns loaded.
    void SetTargetType(TTargetType value);
    // Checks every listed column.
    void SetColumnList(const QStringList& columns);
    // The checked columns in list order.
    QStringList CheckedColumns() const;
    bool VirtualMode() const { return fVirtualMode; }
    void SetVirtualMode(bool value);
    TTriggerDesign Design() const;

    // ---- components ---------------------------------------------------------
    QLineEdit* edtName() const { return fName; }
    QCheckBox* chkTemp() const { return fTemp; }
    QComboBox* cbbTriggerEvent() const { return fTriggerEvent; }
    QComboBox* cbbDbEvent() const { return fDbEvent; }
    QComboBox* cbbTarget() const { return fTarget; }
    QListWidget* jclbColumns() const { return fColumns; }
    QCheckBox* chkFor() const { return fFor; }
    TSQLEditorFrame* EditFrame() const { return fEdit; }

protected:
    void actSaveExecute() override;
    bool actSaveUpdate() override;
    void UpdateActions() override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Selects the first item of the name in the schema (any schema when
    // empty); false when there is none.
    bool SelectTarget(const QString& schema, const QString& name);
    void Prepare(TBkSqlite3DB* database, const QString& databaseName);
    void TriggerEventChanged();
    void TargetChanged();
    void SetColumnItems(const QStringList& names);
    void LoadParsed(const schema::TTriggerDef& trigger);
    void StartNew();
    void MarkModified();

    QString fOldName;
    TTargetType fTargetType = ttTable;
    bool fVirtualMode = false;
    bool fFilling = false;
    bool fShownOnce = false;

    QLineEdit* fName = nullptr;
    QCheckBox* fTemp = nullptr;
    QComboBox* fTriggerEvent = nullptr;
    QComboBox* fDbEvent = nullptr;
    QComboBox* fTarget = nullptr;
    QLabel* fColumnsLabel = nullptr;
    QListWidget* fColumns = nullptr;
    QCheckBox* fFor = nullptr;
    TSQLEditorFrame* fEdit = nullptr;
};
