/*
 * Builds the modal dialogs behind the database commands and the routines that run them. A routine
 * puts its dialog on the stack, runs exec and copies the fields to the caller's variables after
 * OK, so a cancelled dialog leaves those variables as they were. In the attach and key dialogs the
 * OK state lives in an action: an edit calls actOkUpdate, and BindOk carries the result to the
 * button. The collation dialog does its work itself while it is still open, so it needs its
 * database before exec.
 */
#include "dba/dbtooldialogs.h"

#include "components/bksqlite3db.h"
#include "lib/icucollation.h"
#include "lib/messages.h"
#include "ui/fileframe.h"
#include "ui/forms.h"
#include "ui/inputform.h"
#include "ui/translate.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// CustomizeWindowHint switches off the default title bar buttons and leaves the title, so a dialog
// ends through its own buttons or Escape.
constexpr Qt::WindowFlags DialogFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

QPushButton* NewButton(const char* text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(TrNoop(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    // Buttons in a dialog are auto-default, which would let a focused Cancel take the Enter key.
    // With this off, Enter goes to the button that ButtonRow makes the default.
    button->setAutoDefault(false);
    return button;
}

// OK (default) and Cancel at the right of a row.
QHBoxLayout* ButtonRow(QPushButton* ok, QPushButton* cancel) {
    ok->setDefault(true);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

// The OK button follows its action.
void BindOk(QAction* action, QPushButton* button) {
    // Nothing is copied at the moment of binding. The first sync comes from the actOkUpdate call
    // that ends the constructors: the action starts enabled, the empty fields disable it, and that
    // change reaches the button.
    QObject::connect(action, &QAction::changed, button, [action, button] {
        button->setEnabled(action->isEnabled());
        button->setText(action->text());
    });
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
}

} // namespace

// ---- attach ---------------------------------------------------------------------

TFormAttach::TFormAttach(QWidget* parent) : QDialog(parent, DialogFlags) {
    setObjectName(QStringLiteral("FormAttach"));
    setWindowTitle(TrNoop("Attach Database..."));
    fFile = new TFileFrame(this);
    fFile->setObjectName(QStringLiteral("FrameFile"));
    fFile->lbl1()->setText(TrNoop("Database File:"));
    auto* aliasLabel = new QLabel(TrNoop("Database Alias:"), this);
    fAlias = new QLineEdit(this);
    fAlias->setObjectName(QStringLiteral("edtAlias"));
    aliasLabel->setBuddy(fAlias);
    fAutoload = new QCheckBox(TrNoop("Automatic load the database  laterly"), this);
    fAutoload->setObjectName(QStringLiteral("chkAutoload"));
    fAutoload->setChecked(true);

    fActOk = new QAction(TrNoop("Ok"), this);
    fActOk->setObjectName(QStringLiteral("actOk"));
    fOk = NewButton(TrNoop("Ok"), "btnOk", this);
    auto* cancel = NewButton(TrNoop("Cancel"), "btnCancel", this);
    BindOk(fActOk, fOk);
    connect(fActOk, &QAction::triggered, this, [this] {
        if (fActOk->isEnabled()) accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(fFile->jfeFile(), &TFileNameEdit::textChanged, this, &TFormAttach::actOkUpdate);
    connect(fAlias, &QLineEdit::textChanged, this, &TFormAttach::actOkUpdate);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fFile);
    layout->addWidget(aliasLabel);
    layout->addWidget(fAlias);
    layout->addWidget(fAutoload);
    layout->addStretch(1);
    layout->addLayout(ButtonRow(fOk, cancel));
    resize(380, 164);

    TranslateComponent(this);
    actOkUpdate();
}

QString TFormAttach::DatabaseFile() const {
    return fFile->FileName();
}

QString TFormAttach::DBAlias() const {
    // Trimming here makes an alias of blanks count as empty in actOkUpdate, and the caller gets
    // the same trimmed text that was checked.
    return fAlias->text().trimmed();
}

bool TFormAttach::Autoload() const {
    return fAutoload->isChecked();
}

void TFormAttach::actOkUpdate() {
    const QString file = DatabaseFile();
    // isFile refuses a folder as well as a missing path. The test runs again at each edit of
    // either field, and BindOk passes the new state to the button.
    fActOk->setEnabled(!file.isEmpty() && QFileInfo(file).isFile() && !DBAlias().isEmpty());
}

// ---- new collation -----------------------------------------------------------

TFormNewCollation::TFormNewCollation(QWidget* parent) : QDialog(parent, DialogFlags) {
    setObjectName(QStringLiteral("FormNewCollation"));
    setWindowTitle(TrNoop("New Collation"));
    auto* listLabel = new QLabel(TrNoop("Locale List:"), this);
    fCollation = new QComboBox(this);
    fCollation->setObjectName(QStringLiteral("cbbCollation"));
    fCollation->setProperty("noTranslate", true);
    listLabel->setBuddy(fCollation);
    auto* nameLabel = new QLabel(TrNoop("Collation Name:"), this);
    fName = new QLineEdit(this);
    fName->setObjectName(QStringLiteral("edtName"));
    nameLabel->setBuddy(fName);
    fOk = NewButton(TrNoop("Ok"), "btnOk", this);
    auto* cancel = NewButton(TrNoop("Cancel"), "btnCancel", this);
    connect(fOk, &QPushButton::clicked, this, &TFormNewCollation::btnOkClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(fCollation, &QComboBox::currentIndexChanged, this, &TFormNewCollation::cbbCollationChange);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(listLabel);
    layout->addWidget(fCollation);
    layout->addWidget(nameLabel);
    layout->addWidget(fName);
    layout->addStretch(1);
    layout->addLayout(ButtonRow(fOk, cancel));
    resize(412, 204);
    TranslateComponent(this);
}

void TFormNewCollation::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The locales are loaded at the first show and not in the constructor. A later show event must
    // not refill the list, as that would overwrite a name the user has typed.
    if (fFilled) return;
    fFilled = true;
    QStringList entries;
    // Without the library the list stays empty, and OK then ends in the error message because the
    // locale is empty.
    if (LoadIcuLibrary()) ListIcuCollations(entries);
    // Clearing and filling move the current index, which would call cbbCollationChange on the way.
    // The signals are held back and the handler is called once when the list is complete.
    const QSignalBlocker block(fCollation);
    fCollation->clear();
    fCollation->addItems(entries);
    if (fCollation->count() > 0) fCollation->setCurrentIndex(0);
    cbbCollationChange();
}

void TFormNewCollation::cbbCollationChange() {
    const int index = fCollation->currentIndex();
    if (index < 0) return;
    // The entry reads "code(display name)".
    const QString entry = fCollation->itemText(index);
    // An entry "de(German)" has its bracket at 2, so the name becomes "de". Without a bracket
    // indexOf gives -1 and left(-1) returns the whole entry. Changing the locale replaces a typed
    // name; the proposal is selected so that typing replaces it in turn.
    fName->setText(entry.left(entry.indexOf(u'(')));
    fName->selectAll();
    fName->setFocus();
}

void TFormNewCollation::btnOkClick() {
    const QString entry = fCollation->currentText();
    // The locale is read from the entry again, since the name field may hold something else by
    // now: locale "de" can be created under the name "german".
    const QString locale = entry.left(entry.indexOf(u'('));
    const QString name = fName->text().trimmed();
    bool created = false;
    // A missing database, an empty locale or name, a refusal and an exception all end in the same
    // message with the dialog still open. The exception has to stop here because it must not
    // travel through Qt's event loop.
    try {
        created = fDatabase && !locale.isEmpty() && !name.isEmpty() && fDatabase->NewCollation(locale, name);
    } catch (...) {
        created = false;
    }
    if (created) {
        accept();
        return;
    }
    MsgError(Tr("ERROR:Can not create collation!"));
}

// ---- key ------------------------------------------------------------------------

TFormKey::TFormKey(QWidget* parent) : QDialog(parent, DialogFlags) {
    setObjectName(QStringLiteral("FormKey"));
    setWindowTitle(TrNoop("Input Database Key"));
    fHex = new QCheckBox(TrNoop("Hex Password"), this);
    fHex->setObjectName(QStringLiteral("chkHex"));
    auto* inputLabel = new QLabel(TrNoop("Input New Key"), this);
    fInput = new QLineEdit(this);
    fInput->setObjectName(QStringLiteral("edtInput"));
    auto* reinputLabel = new QLabel(TrNoop("Confirm New Key"), this);
    fReinput = new QLineEdit(this);
    fReinput->setObjectName(QStringLiteral("edtReinput"));
    inputLabel->setBuddy(fInput);
    reinputLabel->setBuddy(fReinput);
    for (QLineEdit* edit : {fInput, fReinput}) {
        edit->setEchoMode(QLineEdit::Password);
        // The key stays out of the clipboard and the input method's memory.
        edit->setAttribute(Qt::WA_InputMethodEnabled, false);
        // The filter sees a key press before the field does, which lets eventFilter drop it.
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textChanged, this, &TFormKey::actOkUpdate);
    }
    // Text typed under one setting would mean another key under the other, so both fields start
    // again. Clearing them also disables OK through actOkUpdate.
    connect(fHex, &QCheckBox::toggled, this, [this] {
        fInput->clear();
        fReinput->clear();
    });

    fActOk = new QAction(TrNoop("Ok"), this);
    fActOk->setObjectName(QStringLiteral("actOk"));
    fOk = NewButton(TrNoop("Ok"), "btnOk", this);
    auto* cancel = NewButton(TrNoop("Cancel"), "btnCancel", this);
    BindOk(fActOk, fOk);
    connect(fActOk, &QAction::triggered, this, &TFormKey::actOkExecute);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fHex);
    layout->addWidget(inputLabel);
    layout->addWidget(fInput);
    layout->addWidget(reinputLabel);
    layout->addWidget(fReinput);
    layout->addStretch(1);
    layout->addLayout(ButtonRow(fOk, cancel));
    resize(379, 204);
    TranslateComponent(this);
    actOkUpdate();
}

QString TFormKey::Key() const {
    // The key is not trimmed, unlike the alias and the collation name: blanks at its ends are part
    // of it.
    return fInput->text();
}

bool TFormKey::IsHex() const {
    return fHex->isChecked();
}

void TFormKey::actOkUpdate() {
    // Only emptiness is tested while typing. Differing entries and bad hex digits wait for
    // actOkExecute, which can explain them in a message.
    fActOk->setEnabled(!fInput->text().isEmpty() && !fReinput->text().isEmpty());
}

void TFormKey::actOkExecute() {
    if (!fActOk->isEnabled()) return;
    // The entries are compared first, so that the hex check needs to look at one of them only.
    // With "ABC" in both fields and hex on, the comparison passes, the odd length of 3 fails, and
    // the dialog stays open with the text intact.
    if (fInput->text() != fReinput->text()) {
        MsgError(Tr("Key is not consistent, please check your key"));
        return;
    }
    // The engine would take an odd or overlong hex key only in part, or not
    // at all while the key is remembered.
    if (IsHex() && !IsValidHexKey(Key())) {
        MsgError(Tr("A hexadecimal key has an even number of 2 to 80 digits (0-9, A-F)."));
        return;
    }
    accept();
}

bool TFormKey::eventFilter(QObject* watched, QEvent* event) {
    // Returning true swallows the key press. This applies just while the hex box is checked, and
    // text pasted from the context menu causes no key press, so actOkExecute still has to check
    // the whole key.
    if ((watched == fInput || watched == fReinput) && event->type() == QEvent::KeyPress &&
        fHex->isChecked() && IsDiscardedHexKey(*static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

bool IsValidHexKey(const QString& key) {
    // Two digits make one byte, so 80 digits are 40 bytes. "0aFF" passes, "0aF" fails on its
    // length and "0aGG" fails in the loop; an empty key fails here too.
    if (key.size() < 2 || key.size() > 80 || key.size() % 2 != 0) return false;
    for (const QChar c : key) {
        // The ranges are spelled out because QChar::isDigit would also accept the decimal digits
        // of other scripts.
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!hex) return false;
    }
    return true;
}

// ---- integrity check and checkpoint ---------------------------------------------

namespace {

// A group of radio buttons, the first one selected.
QGroupBox* RadioGroup(const char* title, std::initializer_list<const char*> items,
                      QList<QRadioButton*>& buttons, QWidget* parent) {
    auto* group = new QGroupBox(TrNoop(title), parent);
    auto* layout = new QVBoxLayout(group);
    for (const char* item : items) {
        auto* button = new QRadioButton(TrNoop(item), group);
        layout->addWidget(button);
        // Buttons are appended in the order of the captions, and callers use that position as the
        // meaning of a choice. Reordering the captions changes what QuickCheck and ItemIndex
        // report.
        buttons << button;
    }
    // Needs at least one caption, since first on an empty list is invalid. Radio buttons with the
    // same parent exclude each other, so one stays checked from here on.
    buttons.first()->setChecked(true);
    return group;
}

// The group, then OK and Cancel.
void RadioDialogLayout(QDialog* dialog, QGroupBox* group) {
    auto* ok = NewButton(TrNoop("Ok"), "btnOk", dialog);
    auto* cancel = NewButton(TrNoop("Cancel"), "btnCancel", dialog);
    // A choice is checked from the start, so OK has nothing to test and closes the dialog
    // directly.
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(group);
    layout->addLayout(ButtonRow(ok, cancel));
}

} // namespace

TFormCheck::TFormCheck(QWidget* parent) : QDialog(parent, DialogFlags) {
    setObjectName(QStringLiteral("FormCheck"));
    setWindowTitle(TrNoop("Integrity Check"));
    QList<QRadioButton*> buttons;
    QGroupBox* group = RadioGroup(
        TrNoop("Option"),
        {TrNoop("Normal Check"), TrNoop("Quick Check(Skipping the verification of index content)")}, buttons,
        this);
    group->setObjectName(QStringLiteral("rgOption"));
    // The positions match the captions passed above: 0 is the normal check, 1 the quick one.
    fNormal = buttons[0];
    fQuick = buttons[1];
    RadioDialogLayout(this, group);
    resize(329, 143);
    TranslateComponent(this);
}

bool TFormCheck::QuickCheck() const {
    return fQuick->isChecked();
}

TFormCheckPoint::TFormCheckPoint(QWidget* parent) : QDialog(parent, DialogFlags) {
    setObjectName(QStringLiteral("FormCheckPoint"));
    setWindowTitle(TrNoop("CheckPoint Database"));
    QGroupBox* group = RadioGroup(TrNoop("CheckPoint Action"),
                                  {TrNoop("Passive"), TrNoop("Full"), TrNoop("Restart")}, fItems, this);
    group->setObjectName(QStringLiteral("rgCheck"));
    RadioDialogLayout(this, group);
    TranslateComponent(this);
}

int TFormCheckPoint::ItemIndex() const {
    for (int i = 0; i < fItems.size(); ++i)
        if (fItems[i]->isChecked()) return i;
    return -1;
}

void TFormCheckPoint::SetItemIndex(int value) {
    // A value outside the list is ignored and the present choice stays. Checking one button
    // unchecks the others by itself.
    if (value >= 0 && value < fItems.size()) fItems[value]->setChecked(true);
}

// ---- routines -------------------------------------------------------------------

bool ShowNewCollation(TBkSqlite3DB* database) {
    TFormNewCollation form(ApplicationMainWindow());
    // Must come before exec: without a database btnOkClick can only report an error.
    form.SetDatabase(database);
    return form.exec() == QDialog::Accepted;
}

int InputDatabaseKey(QString& key) {
    TFormKey form(ApplicationMainWindow());
    // The caller has to test for 2 before it uses key, which keeps its old content in that case.
    if (form.exec() != QDialog::Accepted) return 2;
    key = form.Key();
    return form.IsHex() ? 5 : 1;
}

bool AskIntegrityCheckMode(bool& quick) {
    TFormCheck form(ApplicationMainWindow());
    if (form.exec() != QDialog::Accepted) return false;
    quick = form.QuickCheck();
    return true;
}

bool AskCheckpointMode(int& itemIndex) {
    TFormCheckPoint form(ApplicationMainWindow());
    if (form.exec() != QDialog::Accepted) return false;
    itemIndex = form.ItemIndex();
    return true;
}

bool AskAttachDatabase(QString& databaseFile, QString& alias, bool& autoload) {
    TFormAttach form(ApplicationMainWindow());
    if (form.exec() != QDialog::Accepted) return false;
    databaseFile = form.DatabaseFile();
    alias = form.DBAlias();
    autoload = form.Autoload();
    return true;
}
