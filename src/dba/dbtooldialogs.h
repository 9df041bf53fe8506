// The small dialogs behind the explorer's database commands: attach a
// database, new ICU collation, encryption key, integrity check and WAL
// checkpoint. Each collects a few values; the command that opens it does the
// work, except the collation dialog, which creates the collation itself.
#pragma once

#include <QDialog>
#include <QString>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TBkSqlite3DB;
class TFileFrame;

// "Attach Database...": file, alias and whether to attach it at every open.
class TFormAttach : public QDialog {
    Q_OBJECT
public:
    explicit TFormAttach(QWidget* parent = nullptr);

    QString DatabaseFile() const;
    QString DBAlias() const;
    bool Autoload() const;

    TFileFrame* FrameFile() const { return fFile; }
    QLineEdit* edtAlias() const { return fAlias; }
    QCheckBox* chkAutoload() const { return fAutoload; }
    QAction* actOk() const { return fActOk; }
    QPushButton* btnOk() const { return fOk; }

    // OK is enabled exactly when the file exists and the alias is not blank.
    void actOkUpdate();

private:
    TFileFrame* fFile = nullptr;
    QLineEdit* fAlias = nullptr;
    QCheckBox* fAutoload = nullptr;
    QAction* fActOk = nullptr;
    QPushButton* fOk = nullptr;
};

// "New Collation": an ICU locale and the name of the collation to create.
class TFormNewCollation : public QDialog {
    Q_OBJECT
public:
    explicit TFormNewCollation(QWidget* parent = nullptr);

    TBkSqlite3DB* Database() const { return fDatabase; }
    void SetDatabase(TBkSqlite3DB* value) { fDatabase = value; }

    QComboBox* cbbCollation() const { return fCollation; }
    QLineEdit* edtName() const { return fName; }
    QPushButton* btnOk() const { return fOk; }

    // Creates the collation; closes with OK on success, else reports and stays.
    void btnOkClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void cbbCollationChange();

    TBkSqlite3DB* fDatabase = nullptr;
    QComboBox* fCollation = nullptr;
    QLineEdit* fName = nullptr;
    QPushButton* fOk = nullptr;
    bool fFilled = false;
};

// "Input Database Key": a new key typed twice, as text or hexadecimal digits.
class TFormKey : public QDialog {
    Q_OBJECT
public:
    explicit TFormKey(QWidget* parent = nullptr);

    QString Key() const;
    bool IsHex() const;

    QCheckBox* chkHex() const { return fHex; }
    QLineEdit* edtInput() const { return fInput; }
    QLineEdit* edtReinput() const { return fReinput; }
    QAction* actOk() const { return fActOk; }
    QPushButton* btnOk() const { return fOk; }

    void actOkUpdate();
    // Closes with OK when both entries agree (and make a valid hex key).
    void actOkExecute();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCheckBox* fHex = nullptr;
    QLineEdit* fInput = nullptr;
    QLineEdit* fReinput = nullptr;
    QAction* fActOk = nullptr;
    QPushButton* fOk = nullptr;
};

// "Integrity Check": normal or quick.
class TFormCheck : public QDialog {
    Q_OBJECT
public:
    explicit TFormCheck(QWidget* parent = nullptr);
    bool QuickCheck() const;
    QRadioButton* rbNormal() const { return fNormal; }
    QRadioButton* rbQuick() const { return fQuick; }

private:
    QRadioButton* fNormal = nullptr;
    QRadioButton* fQuick = nullptr;
};

// "CheckPoint Database": passive, full or restart.
class TFormCheckPoint : public QDialog {
    Q_OBJECT
public:
    explicit TFormCheckPoint(QWidget* parent = nullptr);
    // 0 passive, 1 full, 2 restart.
    int ItemIndex() const;
    void SetItemIndex(int value);

private:
    QList<QRadioButton*> fItems;
};

// True for a hexadecimal key the engine takes whole: an even number of 2 to
// 80 digits 0-9, A-F, a-f.
bool IsValidHexKey(const QString& key);

// The dialogs' routines; results as the node dialogs answer them.
bool ShowNewCollation(TBkSqlite3DB* database);
// 2 when cancelled; 1 with the key, or 5 for a hexadecimal key.
int InputDatabaseKey(QString& key);
bool AskIntegrityCheckMode(bool& quick);
bool AskCheckpointMode(int& itemIndex);
bool AskAttachDatabase(QString& databaseFile, QString& alias, bool& autoload);
