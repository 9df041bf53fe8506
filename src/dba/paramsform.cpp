/*
 * Asks the user for the values of a statement's parameters and puts them into the dataset.
 * InputQueryParams opens the modal dialog, the dialog builds its rows from the dataset's parameter
 * list, and OK copies the rows back into that list by position. The list therefore has to keep its
 * order while the dialog is open. Cancel leaves the parameters as they were.
 */
#include "dba/paramsform.h"

#include "components/dataset.h"
#include "ui/forms.h"
#include "ui/translate.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

TFrameParam::TFrameParam(const QString& caption, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrameParam"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    fLabel = new QLabel(caption, this);
    fLabel->setObjectName(QStringLiteral("lblParam"));
    fLabel->setProperty("noTranslate", true); // the parameter's own name
    fLabel->setMinimumWidth(100);
    fEdit = new QLineEdit(this);
    fEdit->setObjectName(QStringLiteral("edtParam"));
    fEdit->setMinimumWidth(220);
    fLabel->setBuddy(fEdit);
    fNull = new QCheckBox(TrNoop("Null"), this);
    fNull->setObjectName(QStringLiteral("chkNull"));
    layout->addWidget(fLabel);
    layout->addWidget(fEdit, 1);
    layout->addWidget(fNull);
    // The text stays in the disabled box, so unticking the box brings back what was typed.
    connect(fNull, &QCheckBox::toggled, fEdit, [this](bool checked) { fEdit->setEnabled(!checked); });
}

TFormInputParam::TFormInputParam(TSQLite3CustomDataset* query, QWidget* parent)
    : QDialog(parent), fQuery(query) {
    setObjectName(QStringLiteral("FormInputParam"));
    setWindowTitle(TrNoop("Params"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    TParams& params = query->Params();
    for (int i = 0; i < params.Count(); ++i) {
        const QString name = params.Items(i).Name();
        // A parameter without a name is labelled by its place counted from 1: the one at index 0
        // becomes Param1.
        auto* row = new TFrameParam(name.isEmpty() ? QStringLiteral("Param%1").arg(i + 1) : name, this);
        layout->addWidget(row);
        fRows.push_back(row);
    }
    auto* buttons = new QDialogButtonBox(this);
    fOk = buttons->addButton(TrNoop("Ok"), QDialogButtonBox::AcceptRole);
    fOk->setObjectName(QStringLiteral("btnOK"));
    fOk->setDefault(true);
    fCancel = buttons->addButton(TrNoop("Cancel"), QDialogButtonBox::RejectRole);
    fCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(fOk, &QPushButton::clicked, this, &TFormInputParam::actOkExecute);
    connect(fCancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The dialog keeps to its layout's size hint: it is as tall as its rows need and cannot be
    // resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    TranslateComponent(this);
    if (!fRows.empty()) fRows.front()->edtParam()->setFocus();
}

void TFormInputParam::actOkExecute() {
    TParams& params = fQuery->Params();
    // Rows and parameters are matched by index; testing both counts keeps the loop inside the
    // shorter list.
    for (int i = 0; i < static_cast<int>(fRows.size()) && i < params.Count(); ++i) {
        TParam& param = params.Items(i);
        // An empty box without the tick gives an empty text, which SQL does not treat as NULL.
        if (fRows[i]->chkNull()->isChecked())
            param.SetValue(TValue::Null());
        else
            param.SetValue(TValue(QVariant(fRows[i]->edtParam()->text())));
    }
    accept();
}

bool InputQueryParams(TSQLite3CustomDataset* query) {
    // False can mean that there was nothing to ask or that the user cancelled; a caller that must
    // tell them apart has to test the parameter count itself.
    if (!query || query->Params().Count() == 0) return false;
    auto form = std::make_unique<TFormInputParam>(query, ApplicationMainWindow());
    return form->exec() == QDialog::Accepted;
}
