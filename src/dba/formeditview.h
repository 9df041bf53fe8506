// The view editor: a view's name, optional column names, SELECT statement,
// temporary flag and INSTEAD OF triggers, and its rows. Saving an existing
// view drops it and creates it anew in one transaction together with its
// triggers, which the drop takes with it.
#pragma once

#include "db/objectddl.h"
#include "dba/formedit.h"

#include <memory>

class QCheckBox;
class QLineEdit;
class TASQLite3Table;
class TDataFrame;
class TFrameTriggers;

class TFormEditView : public TFormEdit {
    Q_OBJECT
public:
    explicit TFormEditView(QWidget* parent = nullptr);
    ~TFormEditView() override;

    // The explorer's editor for the CREATE VIEW text (empty: a new view);
    // false after an error message when it cannot be opened.
    static bool ShowViewEditor(const QString& createSql, TBkSqlite3DB* database, const QString& databaseName);
    // Fills the editor; raises Exception when the view cannot be opened.
    void Load(const QString& createSql, TBkSqlite3DB* database, const QString& databaseName);

    QString GetDDL() override;
    void SetIsNew(bool value) override;
    void SetDatabase(TBkSqlite3DB* value) override;
    QString GetSchemaName() const override;
    void SetSchemaName(const QString& value) override;
    TObjectEditorKind EditorKind() const override { return oekView; }
    void RefreshConfig(TConfigurationChangeType changeType) override;

    bool IsTemp() const;
    QString SelectSql() const;
    void SetSelectSql(const QString& value);
    // The column-names box as comma text.
    QString ColNames() const;
    void SetColNames(const QString& value);

    // The record of what the editor shows, without the triggers.
    TViewDesign Design() const;

    // The triggers tab's Add and Edit: the SELECT's columns are read first;
    // true when a trigger was added or changed.
    bool AddTrigger();
    bool EditTrigger();

    QLineEdit* edtName() const { return fName; }
    QCheckBox* chkTemp() const { return fTemp; }
    QLineEdit* edtColumns() const { return fColumns; }
    TSQLEditorFrame* EditFrame() const { return fEdit; }
    TFrameTriggers* FrameTriggers() const { return fTriggers; }
    TDataFrame* DataFrame() const { return fDataFrame; }

protected:
    void actSaveExecute() override;
    bool actSaveUpdate() override;
    void PageChanged(QWidget* page) override;
    void UpdateActions() override;
    void showEvent(QShowEvent* event) override;
    // Comments after the query belong to the view.
    bool KeepsCommentsBeforeSemicolon() const override { return true; }

private:
    bool ReadFields();
    void BindData();
    // The engine's message when the saved view cannot be read; empty when it can.
    QString ReadError();
    void MarkModified();

    QString fOldName;
    QStringList fFields;
    bool fFilling = false;
    bool fShownOnce = false;
    bool fDataShown = false;

    QLineEdit* fName = nullptr;
    QCheckBox* fTemp = nullptr;
    QLineEdit* fColumns = nullptr;
    TSQLEditorFrame* fEdit = nullptr;
    TFrameTriggers* fTriggers = nullptr;
    QWidget* fDataPage = nullptr;
    TDataFrame* fDataFrame = nullptr;
    std::unique_ptr<TASQLite3Table> fData;
};
