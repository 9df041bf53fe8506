// The small entry dialogs of the options dialog: one user tool, one type
// mapping and one SQLite extension, each filled through its properties,
// shown modally and read back after OK; and the names of the field types
// that a declared type can be mapped to.
#pragma once

#include "lib/fieldtype.h"

#include <QDialog>
#include <QString>

#include <utility>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class TFileFrame;
class TFileNameEdit;

namespace MapForm {

// The 15 field types a mapping can name, in list order, with their names.
const std::vector<std::pair<QString, TFieldType>>& FieldTypeNames();
// The name of the field type, empty when it is not in the list.
QString FieldTypeName(TFieldType type);

} // namespace MapForm

// True when the file is a shared library by its header (an ELF shared
// object). The file is only read, never loaded.
bool IsSharedLibraryFile(const QString& fileName);

// The frame of the three dialogs: the fields above, "Ok" (bound to actOk,
// enabled while CanOk answers true) and "Cancel" below.
class TEntryForm : public QDialog {
    Q_OBJECT
public:
    explicit TEntryForm(QWidget* parent);

    QAction* actOk() const { return fActOk; }
    QPushButton* btnOk() const { return fOk; }
    QPushButton* btnCancel() const { return fCancel; }
    // Sets the enabled state of actOk; run whenever an input changes.
    void actOkUpdate();

protected:
    virtual bool CanOk() const = 0;
    // Runs when "Ok" is pressed; false keeps the dialog open.
    virtual bool Confirm() { return true; }
    // Adds a labelled row above the buttons.
    void AddRow(const char* label, QWidget* field);
    // Finishes the layout and translates the dialog.
    void Finish();

private:
    class QFormLayout* fRows;
    QAction* fActOk;
    QPushButton* fOk;
    QPushButton* fCancel;
};

class TFormTool : public TEntryForm {
    Q_OBJECT
public:
    explicit TFormTool(QWidget* parent = nullptr);

    QString Title() const;
    void SetTitle(const QString& value);
    QString FileName() const;
    void SetFileName(const QString& value);
    QString WorkingDir() const;
    void SetWorkingDir(const QString& value);
    QString Parameters() const;
    void SetParameters(const QString& value);

    QLineEdit* edtTitle() const { return fTitle; }
    TFileNameEdit* edtFileName() const { return fFileName; }
    TFileNameEdit* edtWorkingDir() const { return fWorkingDir; }
    QLineEdit* edtParameters() const { return fParameters; }

protected:
    bool CanOk() const override;

private:
    QLineEdit* fTitle;
    TFileNameEdit* fFileName;
    TFileNameEdit* fWorkingDir;
    QLineEdit* fParameters;
};

class TFormMap : public TEntryForm {
    Q_OBJECT
public:
    explicit TFormMap(QWidget* parent = nullptr);

    QString DataType() const;
    void SetDataType(const QString& value);
    // ftUnknown when no entry is chosen.
    TFieldType FieldType() const;
    // Chooses the entry of that type; none when it is not in the list.
    void SetFieldType(TFieldType value);
    bool MappingEnabled() const;
    void SetMappingEnabled(bool value);

    QComboBox* cbbDataType() const { return fDataType; }
    QComboBox* cbbFieldType() const { return fFieldType; }
    QCheckBox* chkEnabled() const { return fEnabled; }

protected:
    bool CanOk() const override;

private:
    QComboBox* fDataType;
    QComboBox* fFieldType;
    QCheckBox* fEnabled;
};

class TFormExt : public TEntryForm {
    Q_OBJECT
public:
    explicit TFormExt(QWidget* parent = nullptr);

    QString Extension() const;
    void SetExtension(const QString& value);
    QString LibraryFile() const;
    void SetLibraryFile(const QString& value);

    QLineEdit* edtExtension() const { return fExtension; }
    TFileFrame* frmLibrary() const { return fLibrary; }

protected:
    bool CanOk() const override;
    // Refuses a file that is not a shared library, with a message.
    bool Confirm() override;

private:
    QLineEdit* fExtension;
    TFileFrame* fLibrary;
};
