/*
 * Asks for one line of text in a modal dialog and returns it with a result code. InputQueryEx
 * creates the form, fills it, runs it and reads it back. The OK action holds the enabled state: a
 * text change goes through actOkUpdate to the action, and the button copies the action. In hex
 * mode an event filter on the edit drops unwanted key presses before the edit sees them.
 */
#include "inputform.h"

#include "forms.h"
#include "translate.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

TFormInput::TFormInput(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormInput"));
    setWindowTitle(TrNoop("Input..."));
    // A fixed dialog without system buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    fPrompt = new QLabel(this);
    fPrompt->setObjectName(QStringLiteral("lblPrompt"));
    fInput = new QLineEdit(this);
    fInput->setObjectName(QStringLiteral("edtInput"));
    fPrompt->setBuddy(fInput);
    fHex = new QCheckBox(TrNoop("Hex Password"), this);
    fHex->setObjectName(QStringLiteral("chkHex"));
    fHex->setVisible(false);

    fActOk = new QAction(TrNoop("Ok"), this);
    fActOk->setObjectName(QStringLiteral("actOk"));
    fOk = new QPushButton(this);
    fOk->setObjectName(QStringLiteral("btnOk"));
    fOk->setText(fActOk->text());
    fOk->setDefault(true);
    fOk->setAutoDefault(true);
    fCancel = new QPushButton(TrNoop("Cancel"), this);
    fCancel->setObjectName(QStringLiteral("btnCancel"));
    fCancel->setAutoDefault(false);

    // The button follows its action.
    connect(fActOk, &QAction::changed, fOk, [this] {
        fOk->setEnabled(fActOk->isEnabled());
        fOk->setText(fActOk->text());
    });
    connect(fOk, &QPushButton::clicked, fActOk, &QAction::trigger);
    connect(fActOk, &QAction::triggered, this, &QDialog::accept);
    connect(fCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(fInput, &QLineEdit::textChanged, this, [this] { actOkUpdate(); });
    // The clicked signal fires for the user's clicks, not for setChecked, so ticking the box from
    // code keeps the text. Clearing a filled edit also emits textChanged, which disables OK.
    connect(fHex, &QCheckBox::clicked, fInput, &QLineEdit::clear);
    fInput->installEventFilter(this);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(fHex);
    buttons->addStretch(1);
    buttons->addWidget(fOk);
    buttons->addWidget(fCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fPrompt);
    layout->addWidget(fInput);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    fInput->setMinimumWidth(320);

    TranslateComponent(this);
    // Inside the constructor this reaches only this class's actOkUpdate, even when a derived
    // dialog overrides it; showEvent runs it again on the finished object.
    actOkUpdate();
}

QString TFormInput::Prompt() const {
    return fPrompt->text();
}

void TFormInput::SetPrompt(const QString& value) {
    fPrompt->setText(value);
}

QString TFormInput::Input() const {
    return fInput->text().trimmed();
}

void TFormInput::SetDefaultInput(const QString& value) {
    fDefaultInput = value;
    fInput->setText(value);
}

void TFormInput::SetIsPassword(bool value) {
    fIsPassword = value;
    if (value) {
        fHex->setVisible(true);
        fInput->setEchoMode(QLineEdit::Password);
    }
}

void TFormInput::actOkUpdate() {
    // Input() is trimmed, so a text of spaces alone keeps OK disabled.
    fActOk->setEnabled(!Input().isEmpty());
}

void TFormInput::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    actOkUpdate();
}

bool TFormInput::DiscardInHexMode(const QKeyEvent& key) const {
    return fHex->isChecked() && IsDiscardedHexKey(key);
}

bool IsDiscardedHexKey(const QKeyEvent& key) {
    if (key.key() == Qt::Key_Backspace) return true;
    // Keys that move between controls or close the dialog type nothing here.
    switch (key.key()) {
    // Return and Tab carry control characters as their text, which the loop below would discard,
    // so these keys have to leave here first.
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return false;
    default:
        break;
    }
    const QString text = key.text();
    if (text.isEmpty()) return false; // Delete, the arrows: no character
    for (const QChar c : text) {
        const bool hexLetter = (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!hexLetter && !c.isDigit()) return true;
    }
    return false;
}

bool TFormInput::eventFilter(QObject* watched, QEvent* event) {
    // The type check comes before the cast, and returning true ends the event here, so the
    // character does not reach the edit.
    if (watched == fInput && event->type() == QEvent::KeyPress &&
        DiscardInHexMode(*static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

int InputQueryEx(const QString& prompt, const QString& defaultInput, bool isPassword, QString& value) {
    // The main window is the form's parent, but unique_ptr deletes the form on return; otherwise
    // each query would leave a hidden dialog behind until the main window goes.
    auto form = std::make_unique<TFormInput>(ApplicationMainWindow());
    form->SetPrompt(prompt);
    form->SetDefaultInput(defaultInput);
    form->SetIsPassword(isPassword);
    if (form->exec() != QDialog::Accepted) return iqCancel;
    value = form->Input();
    // Without isPassword the box stays hidden and unticked, so the answer is iqOk.
    return form->chkHex()->isChecked() ? iqOkHex : iqOk;
}
