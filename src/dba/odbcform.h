// The dialog that builds the connection string of an ODBC data source: a
// data source name or a driver with its database, a user and a password.
// The password never shows: the string is shown with it masked.
#pragma once

#include <QDialog>

class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QRadioButton;

class TFormOdbcSource : public QDialog {
    Q_OBJECT
public:
    explicit TFormOdbcSource(QWidget* parent = nullptr);

    // The connection string that OK gives.
    QString ConnectionString() const;

    // Runs the dialog; on OK the connection string goes to connectionString.
    static bool Execute(QWidget* parent, QString& connectionString);

    QRadioButton* rbDsn() const { return fDsnButton; }
    QRadioButton* rbDriver() const { return fDriverButton; }
    QComboBox* cbbDsn() const { return fDsn; }
    QComboBox* cbbDriver() const { return fDriver; }
    QLineEdit* edtDatabase() const { return fDatabase; }
    QLineEdit* edtUser() const { return fUser; }
    QLineEdit* edtPassword() const { return fPassword; }
    QLineEdit* edtOther() const { return fOther; }
    QLineEdit* edtPreview() const { return fPreview; }

private:
    void UpdateState();

    QRadioButton* fDsnButton = nullptr;
    QRadioButton* fDriverButton = nullptr;
    QComboBox* fDsn = nullptr;
    QComboBox* fDriver = nullptr;
    QLineEdit* fDatabase = nullptr;
    QLineEdit* fUser = nullptr;
    QLineEdit* fPassword = nullptr;
    QLineEdit* fOther = nullptr;
    QLineEdit* fPreview = nullptr;
    QDialogButtonBox* fButtons = nullptr;
};
