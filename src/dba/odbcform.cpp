/*
 * Collects the parts of an ODBC connection string in a modal dialog and joins them. Each change of
 * an input runs UpdateState, which enables the fields of the chosen mode, refreshes the masked
 * preview and allows OK only with a data source or driver chosen. Execute wraps the whole run and
 * hands over the unmasked string.
 */
#include "dba/odbcform.h"

#include "db/odbcsource.h"
#include "lib/gettext.h"
#include "lib/messages.h"
#include "ui/translate.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFormOdbcSource::TFormOdbcSource(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormOdbcSource"));
    setWindowTitle(TrNoop("ODBC Data Source"));
    fDsnButton = new QRadioButton(TrNoop("Data source name:"), this);
    fDsnButton->setChecked(true);
    fDriverButton = new QRadioButton(TrNoop("Driver:"), this);
    fDsn = new QComboBox(this);
    fDriver = new QComboBox(this);
    fDatabase = new QLineEdit(this);
    fUser = new QLineEdit(this);
    fPassword = new QLineEdit(this);
    fPassword->setEchoMode(QLineEdit::Password);
    fOther = new QLineEdit(this);
    fOther->setPlaceholderText(TrNoop("KEY=value;KEY=value"));
    fPreview = new QLineEdit(this);
    fPreview->setReadOnly(true);
    // One try covers both lists: if reading the data sources throws, the drivers are not read
    // either. The error is shown and the dialog still opens, with OK disabled while the chosen
    // list is empty.
    try {
        fDsn->addItems(TOdbcConnection::DataSources());
        fDriver->addItems(TOdbcConnection::Drivers());
    } catch (const std::exception& e) {
        MsgError(QString::fromUtf8(e.what()));
    }
    // With no data source but some driver, the dialog starts in the mode that can be completed.
    if (fDsn->count() == 0 && fDriver->count() > 0) fDriverButton->setChecked(true);

    auto* form = new QFormLayout;
    form->addRow(fDsnButton, fDsn);
    form->addRow(fDriverButton, fDriver);
    form->addRow(new QLabel(TrNoop("Database:"), this), fDatabase);
    form->addRow(new QLabel(TrNoop("User name:"), this), fUser);
    form->addRow(new QLabel(TrNoop("Password:"), this), fPassword);
    form->addRow(new QLabel(TrNoop("Other attributes:"), this), fOther);
    form->addRow(new QLabel(TrNoop("Connection string:"), this), fPreview);
    fButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    fButtons->button(QDialogButtonBox::Ok)->setText(TrNoop("Ok"));
    fButtons->button(QDialogButtonBox::Cancel)->setText(TrNoop("Cancel"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(fButtons);
    connect(fButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(fButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    for (QRadioButton* button : {fDsnButton, fDriverButton})
        connect(button, &QRadioButton::toggled, this, &TFormOdbcSource::UpdateState);
    for (QComboBox* box : {fDsn, fDriver})
        connect(box, &QComboBox::currentTextChanged, this, &TFormOdbcSource::UpdateState);
    for (QLineEdit* edit : {fDatabase, fUser, fPassword, fOther})
        connect(edit, &QLineEdit::textChanged, this, &TFormOdbcSource::UpdateState);
    resize(480, sizeHint().height());
    TranslateComponent(this);
    // The lists and radio buttons were set before their signals were connected, so the first state
    // has to be worked out here.
    UpdateState();
}

// Holds the real password; only the preview passes through MaskOdbcPassword. A database typed in
// driver mode is ignored once the data source mode is chosen.
QString TFormOdbcSource::ConnectionString() const {
    QStringList parts;
    if (fDsnButton->isChecked()) {
        if (!fDsn->currentText().isEmpty())
            parts << OdbcAttribute(QStringLiteral("DSN"), fDsn->currentText());
    } else if (!fDriver->currentText().isEmpty()) {
        // A driver's name stands in braces whatever it holds.
        QString driver = fDriver->currentText();
        // A closing brace inside the braces is doubled so that it does not end the value: a driver
        // named a}b gives DRIVER={a}}b}.
        driver.replace(QStringLiteral("}"), QStringLiteral("}}"));
        parts << QStringLiteral("DRIVER={%1}").arg(driver);
        if (!fDatabase->text().isEmpty())
            parts << OdbcAttribute(QStringLiteral("Database"), fDatabase->text());
    }
    if (!fUser->text().isEmpty()) parts << OdbcAttribute(QStringLiteral("UID"), fUser->text());
    if (!fPassword->text().isEmpty()) parts << OdbcAttribute(QStringLiteral("PWD"), fPassword->text());
    QString result = parts.join(u';');
    const QString other = fOther->text().trimmed();
    // Appended as typed, without quoting, so the user is responsible for its form. The semicolon
    // is added only after earlier parts: X=1 alone stays X=1, but after DRIVER={a} the result is
    // DRIVER={a};X=1.
    if (!other.isEmpty()) result += (result.isEmpty() ? QString() : QStringLiteral(";")) + other;
    return result;
}

void TFormOdbcSource::UpdateState() {
    fDsn->setEnabled(fDsnButton->isChecked());
    fDriver->setEnabled(fDriverButton->isChecked());
    fDatabase->setEnabled(fDriverButton->isChecked());
    fPreview->setText(MaskOdbcPassword(ConnectionString()));
    const bool chosen =
        fDsnButton->isChecked() ? !fDsn->currentText().isEmpty() : !fDriver->currentText().isEmpty();
    fButtons->button(QDialogButtonBox::Ok)->setEnabled(chosen);
}

// On Cancel connectionString keeps the value the caller passed in.
bool TFormOdbcSource::Execute(QWidget* parent, QString& connectionString) {
    TFormOdbcSource form(parent);
    if (form.exec() != QDialog::Accepted) return false;
    connectionString = form.ConnectionString();
    return true;
}
