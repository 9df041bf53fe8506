// The file-name edit with a browse button, and the file frame: a label over
// such an edit, embedded by the dialogs and wizards that read or write one
// file.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

// A line edit for a file or folder name with a button that opens the file
// dialog. The dialog starts in the folder of the name in the edit, else in
// the folder last visited; quotes are never added around the chosen name.
class TFileNameEdit : public QWidget {
    Q_OBJECT
public:
    enum TDialogKind { dkOpen, dkSave, dkFolder };

    explicit TFileNameEdit(QWidget* parent = nullptr);

    // The text as it stands in the edit.
    QString FileName() const;
    void SetFileName(const QString& value);
    TDialogKind DialogKind() const { return fKind; }
    void SetDialogKind(TDialogKind value) { fKind = value; }
    // The file dialog's name filters ("SQLite Database (*.db);;All Files (*)").
    QString Filter() const { return fFilter; }
    void SetFilter(const QString& value) { fFilter = value; }
    // Appended by the save dialog to a name typed without extension ("db").
    QString DefaultExt() const { return fDefaultExt; }
    void SetDefaultExt(const QString& value) { fDefaultExt = value; }
    QString DialogTitle() const { return fTitle; }
    void SetDialogTitle(const QString& value) { fTitle = value; }
    void SetReadOnly(bool value);
    bool IsReadOnly() const;

    QLineEdit* Edit() const { return fEdit; }
    QToolButton* Button() const { return fButton; }

    // The folder the dialog starts in.
    QString StartFolder() const;
    // Runs the dialog; a chosen name replaces the text.
    void Browse();

signals:
    void textChanged(const QString& text);
    // A name was chosen in the dialog.
    void fileChosen(const QString& fileName);

private:
    QLineEdit* fEdit = nullptr;
    QToolButton* fButton = nullptr;
    TDialogKind fKind = dkOpen;
    QString fFilter;
    QString fDefaultExt;
    QString fTitle;
};

class TFileFrame : public QWidget {
    Q_OBJECT
public:
    explicit TFileFrame(QWidget* parent = nullptr);

    // The edit's file name without surrounding blanks.
    QString FileName() const;
    void SetFileName(const QString& value);

    QLabel* lbl1() const { return fLabel; }
    TFileNameEdit* jfeFile() const { return fFile; }

private:
    QLabel* fLabel = nullptr;
    TFileNameEdit* fFile = nullptr;
};
