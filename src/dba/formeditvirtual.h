// The virtual-table editor: a new virtual table from a module name and the
// module's arguments, or an existing one shown read-only (a virtual table
// cannot be changed, only dropped and made anew).
#pragma once

#include "dba/formedit.h"

class QComboBox;
class QLineEdit;

class TFormEditVirtual : public TFormEdit {
    Q_OBJECT
public:
    explicit TFormEditVirtual(QWidget* parent = nullptr);
    ~TFormEditVirtual() override;

    // The explorer's editor: a new table for an empty text, else the stored
    // CREATE VIRTUAL TABLE statement read-only; false after an error message
    // when it cannot be opened.
    static bool ShowVirtualTableEditor(const QString& createSql, TBkSqlite3DB* database,
                                       const QString& databaseName);
    // Fills the editor; raises Exception when the statement cannot be opened.
    void Load(const QString& createSql, TBkSqlite3DB* database, const QString& databaseName);

    QString GetDDL() override;
    void SetIsNew(bool value) override;
    QString GetSchemaName() const override;
    void SetSchemaName(const QString& value) override;
    TObjectEditorKind EditorKind() const override { return oekVirtualTable; }
    void RefreshConfig(TConfigurationChangeType changeType) override;

    QString ModuleName() const;
    void SetModuleName(const QString& value);
    // The module arguments, trimmed.
    QString SelectSql() const;
    void SetSelectSql(const QString& value);

    QLineEdit* edtName() const { return fName; }
    QComboBox* cbbModule() const { return fModule; }
    TSQLEditorFrame* EditFrame() const { return fEdit; }

protected:
    void actSaveExecute() override;
    bool actSaveUpdate() override;
    void showEvent(QShowEvent* event) override;

private:
    void MarkModified();

    bool fFilling = false;
    bool fShownOnce = false;
    QLineEdit* fName = nullptr;
    QComboBox* fModule = nullptr;
    TSQLEditorFrame* fEdit = nullptr;
};
