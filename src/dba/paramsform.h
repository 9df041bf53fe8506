// The parameter dialog of the SQL editor window: one row per parameter of a
// statement, each with an edit box and a "Null" check box. Values are bound
// as text, or as NULL; they never become part of the statement's text.
#pragma once

#include <QDialog>
#include <QWidget>

#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class TSQLite3CustomDataset;

// One parameter's row.
class TFrameParam : public QWidget {
    Q_OBJECT
public:
    TFrameParam(const QString& caption, QWidget* parent = nullptr);
    QLabel* lblParam() const { return fLabel; }
    QLineEdit* edtParam() const { return fEdit; }
    QCheckBox* chkNull() const { return fNull; }

private:
    QLabel* fLabel;
    QLineEdit* fEdit;
    QCheckBox* fNull;
};

class TFormInputParam : public QDialog {
    Q_OBJECT
public:
    // One row per parameter of the dataset, in order.
    explicit TFormInputParam(TSQLite3CustomDataset* query, QWidget* parent = nullptr);

    const std::vector<TFrameParam*>& Rows() const { return fRows; }
    QPushButton* btnOk() const { return fOk; }
    QPushButton* btnCancel() const { return fCancel; }

    // Writes each row's value into the dataset's parameters (NULL for a row
    // whose "Null" is checked, else the text), then closes with OK.
    void actOkExecute();

private:
    TSQLite3CustomDataset* fQuery;
    std::vector<TFrameParam*> fRows;
    QPushButton* fOk;
    QPushButton* fCancel;
};

// Shows the dialog for a dataset with parameters; true when it closed with
// OK (the values are then in the dataset's parameters).
bool InputQueryParams(TSQLite3CustomDataset* query);
