/*
 * Lets the user edit the generator settings of one data column through a combo box and a stack of
 * pages, one page per generator type. SetSettings hands in the settings and ShowValues copies them
 * into the controls under a lock, so the signals this sets off write nothing back. Once the lock
 * is released, a change to a control runs the write method of its page, which stores the whole
 * page in the settings rather than the one edited field. Picking another generator stores the
 * type, fills the page with defaults, writes those and then emits generatorChanged. List items
 * have no change signal connected, so the list actions call WriteList themselves.
 */
#include "dba/gensettingsframe.h"

#include "editor/sqleditorframe.h"

#include "lib/exception.h"
#include "lib/gettext.h"
#include "lib/messages.h"
#include "ui/inputform.h"
#include "ui/translate.h"
#include <Qsci/qsciscintilla.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleValidator>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTextStream>
#include <QToolBar>
#include <QVBoxLayout>

#include <climits>

namespace {

// Runs a control event's write unless the frame is filling its controls.
class TLock {
public:
    // Counts instead of setting a flag, so with nested scopes writing stays off until the
    // outermost one ends.
    explicit TLock(int& lock) : fLock(lock) { ++fLock; }
    ~TLock() { --fLock; }
    // A copy would lower the counter twice for a single raise and leave it negative, which
    // Writable() also takes as locked.
    TLock(const TLock&) = delete;
    TLock& operator=(const TLock&) = delete;

private:
    // Refers to the frame's own counter, so the lock must not outlive the frame.
    int& fLock;
};

// Each caption is also the object name of its button. ListButton finds buttons by this text, so a
// caption changed here must be changed in the ListButton calls too.
constexpr const char* kListButtons[] = {TrNoop("Add"),  TrNoop("Remove"),  TrNoop("Edit"),   TrNoop("Up"),
                                        TrNoop("Down"), TrNoop("Load..."), TrNoop("Save...")};

} // namespace

// ---- TInt64Edit -------------------------------------------------------------------------

TInt64Edit::TInt64Edit(QWidget* parent) : QLineEdit(parent) {
    // A sign and 19 digits cover the whole range from -9223372036854775808 to 9223372036854775807.
    // The pattern also lets through an empty text and a lone "-", so that a number can be typed
    // from its start.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]{0,19}")), this));
    SetValue(0);
}

// Text the validator admits can still fail to parse: "", "-" and 9999999999999999999, which
// exceeds the 64-bit range, all give 0.
std::int64_t TInt64Edit::Value() const {
    bool ok = false;
    const qint64 value = text().toLongLong(&ok);
    return ok ? value : 0;
}

// setText emits textChanged only when the text differs, so setting the value already shown
// triggers no write in the frame.
void TInt64Edit::SetValue(std::int64_t value) {
    setText(QString::number(static_cast<qint64>(value)));
}

// ---- TFrameGenSettings ------------------------------------------------------------------

TFrameGenSettings::TFrameGenSettings(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrameSettings"));
    BuildPages();
    // Starts disabled on the empty page until a caller supplies settings.
    SetSettings(nullptr);
}

// Creates the controls and connects them. While it runs, no connected control may change its
// value: the handlers call UpdateEnabled, which dereferences controls from several pages, and some
// of those are not created yet.
void TFrameGenSettings::BuildPages() {
    auto* toolBar = new QToolBar(this);
    toolBar->addWidget(new QLabel(TrNoop("Generator"), toolBar));
    fGen = new QComboBox(toolBar);
    fGen->setObjectName(QStringLiteral("cbbGen"));
    // The combo index is cast straight to TGeneratorType and is also the page index. The pages
    // below must therefore be added in the order of the enum, with gtNone first.
    for (int type = gtNone; type <= gtReference; ++type)
        fGen->addItem(TDataGenSettings::GeneratorTypeText(TGeneratorType(type)));
    toolBar->addWidget(fGen);
    fPages = new QStackedWidget(this);
    fPages->setObjectName(QStringLiteral("plSettings"));

    // no generator
    auto* none = new QWidget;
    none->setObjectName(QStringLiteral("pgNone"));
    fPages->addWidget(none);

    // a fixed value
    auto* fixed = new QWidget;
    fixed->setObjectName(QStringLiteral("pgConst"));
    // The captions, the edits array and fConstKind share one index, which WriteConst casts to
    // TGeneratorDataType. All three must keep the order of that enum.
    const char* kinds[] = {TrNoop("String"), TrNoop("Integer"), TrNoop("Float"), TrNoop("Datetime")};
    auto* fixedForm = new QFormLayout(fixed);
    fString = new QLineEdit(fixed);
    fString->setObjectName(QStringLiteral("edtString"));
    fInteger = new TInt64Edit(fixed);
    fInteger->setObjectName(QStringLiteral("edtInteger"));
    fFloat = new QLineEdit(fixed);
    fFloat->setObjectName(QStringLiteral("edtFloat"));
    auto* floatValidator = new QDoubleValidator(fFloat);
    // WriteConst parses the text in the C locale, so the validator must accept the same form:
    // "1.5" is valid even where the system uses a decimal comma.
    floatValidator->setLocale(QLocale::c());
    fFloat->setValidator(floatValidator);
    fDate = new QDateTimeEdit(fixed);
    fDate->setObjectName(QStringLiteral("edtDate"));
    fDate->setCalendarPopup(true);
    QWidget* edits[] = {fString, fInteger, fFloat, fDate};
    auto* kindGroup = new QButtonGroup(fixed);
    for (int i = 0; i < 4; ++i) {
        fConstKind[i] = new QRadioButton(kinds[i], fixed);
        kindGroup->addButton(fConstKind[i], i);
        fixedForm->addRow(fConstKind[i], edits[i]);
    }
    // Changing the kind toggles two buttons, the old one off and the new one on. Reacting only to
    // the one switched on gives a single write per change.
    connect(kindGroup, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked) WriteConst();
    });
    connect(fString, &QLineEdit::textChanged, this, [this] { WriteConst(); });
    connect(fInteger, &QLineEdit::textChanged, this, [this] { WriteConst(); });
    connect(fFloat, &QLineEdit::textChanged, this, [this] { WriteConst(); });
    connect(fDate, &QDateTimeEdit::dateTimeChanged, this, [this] { WriteConst(); });
    fPages->addWidget(fixed);

    // a list
    auto* listPage = new QWidget;
    listPage->setObjectName(QStringLiteral("pgList"));
    fList = new QListWidget(listPage);
    fList->setObjectName(QStringLiteral("lstList"));
    fListButtons = new QWidget(listPage);
    auto* buttonColumn = new QVBoxLayout(fListButtons);
    buttonColumn->setContentsMargins(0, 0, 0, 0);
    for (const char* caption : kListButtons) {
        auto* button = new QPushButton(caption, fListButtons);
        button->setObjectName(QString::fromLatin1(caption));
        buttonColumn->addWidget(button);
    }
    buttonColumn->addStretch();
    auto* listLayout = new QHBoxLayout(listPage);
    listLayout->addWidget(fList);
    listLayout->addWidget(fListButtons);
    connect(ListButton("Add"), &QPushButton::clicked, this, &TFrameGenSettings::AddListValue);
    connect(ListButton("Remove"), &QPushButton::clicked, this, &TFrameGenSettings::RemoveListValue);
    connect(ListButton("Edit"), &QPushButton::clicked, this, &TFrameGenSettings::EditListValue);
    connect(ListButton("Up"), &QPushButton::clicked, this, [this] { MoveListValue(-1); });
    connect(ListButton("Down"), &QPushButton::clicked, this, [this] { MoveListValue(1); });
    // A cancelled dialog returns an empty name, and the list then stays as it is.
    connect(ListButton("Load..."), &QPushButton::clicked, this, [this] {
        const QString name =
            QFileDialog::getOpenFileName(this, QString(), QString(), Tr("Text Files(*.txt) (*.txt)"));
        if (!name.isEmpty()) LoadList(name);
    });
    connect(ListButton("Save..."), &QPushButton::clicked, this, [this] {
        const QString name =
            QFileDialog::getSaveFileName(this, QString(), QString(), Tr("Text Files(*.txt) (*.txt)"));
        if (!name.isEmpty()) SaveList(name);
    });
    // Moving the current row changes no values, only which buttons apply, so nothing is written
    // here.
    connect(fList, &QListWidget::currentRowChanged, this, [this] { UpdateEnabled(); });
    fPages->addWidget(listPage);

    // a random value
    auto* randomPage = new QWidget;
    randomPage->setObjectName(QStringLiteral("pgRandom"));
    fRandString = new QRadioButton(TrNoop("String"), randomPage);
    fRandInteger = new QRadioButton(TrNoop("Integer"), randomPage);
    fStrPanel = new QWidget(randomPage);
    auto* strForm = new QFormLayout(fStrPanel);
    fStrMin = new QSpinBox(fStrPanel);
    fStrMin->setObjectName(QStringLiteral("edtStrMin"));
    fStrMax = new QSpinBox(fStrPanel);
    fStrMax->setObjectName(QStringLiteral("edtStrMax"));
    // A random string never repeats a character of the alphabet.
    for (QSpinBox* box : {fStrMin, fStrMax})
        box->setRange(0, static_cast<int>(kRandomAlphabet.size()));
    strForm->addRow(new QLabel(TrNoop("Length(Min)"), fStrPanel), fStrMin);
    strForm->addRow(new QLabel(TrNoop("Length(Max)"), fStrPanel), fStrMax);
    fIntPanel = new QWidget(randomPage);
    auto* intForm = new QFormLayout(fIntPanel);
    fIntMin = new TInt64Edit(fIntPanel);
    fIntMin->setObjectName(QStringLiteral("edtIntMin"));
    fIntMax = new TInt64Edit(fIntPanel);
    fIntMax->setObjectName(QStringLiteral("edtIntMax"));
    intForm->addRow(new QLabel(TrNoop("Min"), fIntPanel), fIntMin);
    intForm->addRow(new QLabel(TrNoop("Max"), fIntPanel), fIntMax);
    auto* randomLayout = new QVBoxLayout(randomPage);
    randomLayout->addWidget(fRandString);
    randomLayout->addWidget(fStrPanel);
    randomLayout->addWidget(fRandInteger);
    randomLayout->addWidget(fIntPanel);
    randomLayout->addStretch();
    // The two radio buttons share a parent and exclude each other, so switching either way toggles
    // this one. A second connection on fRandInteger would only write twice.
    connect(fRandString, &QRadioButton::toggled, this, [this] { WriteRandom(); });
    for (QSpinBox* box : {fStrMin, fStrMax})
        connect(box, &QSpinBox::valueChanged, this, [this] { WriteRandom(); });
    for (TInt64Edit* edit : {fIntMin, fIntMax})
        connect(edit, &QLineEdit::textChanged, this, [this] { WriteRandom(); });
    fPages->addWidget(randomPage);

    // a sequence
    auto* sequencePage = new QWidget;
    sequencePage->setObjectName(QStringLiteral("pgSequence"));
    auto* sequenceForm = new QFormLayout(sequencePage);
    fSeqMin = new TInt64Edit(sequencePage);
    fSeqMin->setObjectName(QStringLiteral("edtSeqMin"));
    fSeqMax = new TInt64Edit(sequencePage);
    fSeqMax->setObjectName(QStringLiteral("edtSeqMax"));
    sequenceForm->addRow(new QLabel(TrNoop("Min"), sequencePage), fSeqMin);
    sequenceForm->addRow(new QLabel(TrNoop("Max"), sequencePage), fSeqMax);
    for (TInt64Edit* edit : {fSeqMin, fSeqMax})
        connect(edit, &QLineEdit::textChanged, this, [this] { WriteSequence(); });
    fPages->addWidget(sequencePage);

    // a query
    auto* referencePage = new QWidget;
    referencePage->setObjectName(QStringLiteral("pgReference"));
    fSql = new TSQLEditorFrame(referencePage);
    fSql->setObjectName(QStringLiteral("FrameSql"));
    auto* referenceLayout = new QVBoxLayout(referencePage);
    referenceLayout->addWidget(new QLabel(TrNoop("Input SQL"), referencePage));
    referenceLayout->addWidget(fSql);
    // Loading SQL into the editor also emits textChanged. The Writable check keeps ShowValues from
    // writing the text back into the settings it came from.
    connect(fSql->seSql(), &QsciScintilla::textChanged, this, [this] {
        if (Writable()) fSettings->SetSQL(fSql->SQL());
    });
    fPages->addWidget(referencePage);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolBar);
    layout->addWidget(fPages);
    // Connected after the combo is filled: the first addItem moves the index from -1 to 0, and
    // GeneratorPicked would then run while fPages is still null.
    connect(fGen, &QComboBox::currentIndexChanged, this, &TFrameGenSettings::GeneratorPicked);
}

// Returns null for a name that is not in kListButtons. The callers here use the result unchecked,
// so they must pass one of those captions exactly, dots included.
QPushButton* TFrameGenSettings::ListButton(const char* name) const {
    return fListButtons->findChild<QPushButton*>(QString::fromLatin1(name));
}

// The frame keeps only the pointer and writes through it on later edits. The owner must pass null
// or other settings before destroying the object.
void TFrameGenSettings::SetSettings(TDataGenSettings* value) {
    fSettings = value;
    ShowValues();
}

// Copies the settings into the controls. The lock covers the whole method, so handlers set off by
// these calls may update enabled states and pages but cannot store half-loaded values.
void TFrameGenSettings::ShowValues() {
    TLock lock(fLock);
    const TGeneratorType type = fSettings ? fSettings->GeneratorType() : gtNone;
    fGen->setCurrentIndex(type);
    fPages->setCurrentIndex(type);
    setEnabled(fSettings != nullptr);
    if (!fSettings) return;
    // Clears what the previously shown settings left on the page. Without it, list items would
    // pile up, since the list case only appends. Under the lock the defaults reach the controls
    // but not the settings.
    ResetPage(type);
    switch (type) {
    case gtConst: {
        const QVariant value = fSettings->ConstValue();
        const TGeneratorDataType kind = fSettings->DataType();
        fConstKind[kind]->setChecked(true);
        // With no value stored, the page keeps showing the defaults from ResetPage.
        if (!value.isValid()) break;
        if (kind == dtString) fString->setText(value.toString());
        if (kind == dtInteger) fInteger->SetValue(value.toLongLong());
        // 17 significant digits bring any double back unchanged when parsed again. The price is a
        // longer text: 0.1 shows as 0.10000000000000001.
        if (kind == dtFloat) fFloat->setText(QString::number(value.toDouble(), 'g', 17));
        if (kind == dtDateTime) fDate->setDateTime(value.toDateTime());
        break;
    }
    case gtList:
        for (const QVariant& value : fSettings->ValueList())
            fList->addItem(value.toString());
        break;
    // Any data type other than dtInteger selects the string option.
    case gtRandom:
        (fSettings->RandDataType() == dtInteger ? fRandInteger : fRandString)->setChecked(true);
        // The spin boxes clamp to their range, so a length beyond the size of the alphabet is
        // shown as that size. The settings keep their own number until the page is next written.
        fStrMin->setValue(fSettings->RandStrMin());
        fStrMax->setValue(fSettings->RandStrMax());
        fIntMin->SetValue(fSettings->RandIntMin());
        fIntMax->SetValue(fSettings->RandIntMax());
        break;
    case gtSequence:
        fSeqMin->SetValue(fSettings->SeqMin());
        fSeqMax->SetValue(fSettings->SeqMax());
        break;
    case gtReference:
        fSql->SetDatabase(fSettings->DB());
        fSql->SetSQL(fSettings->SQL());
        break;
    case gtNone:
        break;
    }
    // Needed although ResetPage has already called it: the list was empty then, and adding items
    // does not change the current row, so "Save..." would stay disabled.
    UpdateEnabled();
}

// Runs for a choice by the user and also for the index change made by ShowValues.
void TFrameGenSettings::GeneratorPicked(int index) {
    fPages->setCurrentIndex(index);
    // Under the lock, or without settings, only the page follows the combo.
    if (!Writable()) return;
    const auto type = TGeneratorType(index);
    // The type is stored first, then ResetPage writes the defaults that go with it. The signal
    // comes last, so listeners find the settings complete.
    fSettings->SetGeneratorType(type);
    fSettings->ResetGenerator();
    ResetPage(type);
    emit generatorChanged();
}

// When unlocked, each control that changes here already triggers a write, which mixes new defaults
// with old values of the controls not yet reset. The explicit write at the end of each case stores
// the final state.
void TFrameGenSettings::ResetPage(TGeneratorType type) {
    switch (type) {
    case gtConst:
        fConstKind[dtString]->setChecked(true);
        fString->clear();
        fInteger->SetValue(0);
        fFloat->setText(QStringLiteral("0"));
        fDate->setDateTime(QDateTime::currentDateTime());
        // Controls that already hold their default emit no signal, so without this call freshly
        // picked settings might receive no value at all.
        WriteConst();
        break;
    case gtList:
        fList->clear();
        WriteList();
        break;
    case gtRandom:
        fRandString->setChecked(true);
        fStrMin->setValue(1);
        fStrMax->setValue(20);
        fIntMin->SetValue(0);
        fIntMax->SetValue(65535);
        WriteRandom();
        break;
    case gtSequence:
        fSeqMin->SetValue(0);
        fSeqMax->SetValue(2147483647);
        WriteSequence();
        break;
    case gtReference:
        if (fSettings) fSql->SetDatabase(fSettings->DB());
        fSql->SetSQL(QString());
        // An editor that is already empty may report no change, so the empty query is stored
        // directly.
        if (Writable()) fSettings->SetSQL(QString());
        break;
    case gtNone:
        break;
    }
    UpdateEnabled();
}

// Derives the enabled states from the controls alone, not from the settings, so it can run with or
// without the lock.
void TFrameGenSettings::UpdateEnabled() {
    const QWidget* edits[] = {fString, fInteger, fFloat, fDate};
    for (int i = 0; i < 4; ++i)
        const_cast<QWidget*>(edits[i])->setEnabled(fConstKind[i]->isChecked());
    fStrPanel->setEnabled(fRandString->isChecked());
    fIntPanel->setEnabled(fRandInteger->isChecked());
    const int row = fList->currentRow();
    // A row can be current without being selected, for instance after its selection is cleared, so
    // both are checked.
    const bool selected = row >= 0 && fList->currentItem() && fList->currentItem()->isSelected();
    ListButton("Remove")->setEnabled(selected);
    ListButton("Edit")->setEnabled(selected);
    ListButton("Up")->setEnabled(selected && row > 0);
    // With three items the last row is 2, and 2 < 3 - 1 is false, so "Down" is off there. On row 1
    // it is on.
    ListButton("Down")->setEnabled(selected && row < fList->count() - 1);
    ListButton("Save...")->setEnabled(fList->count() > 0);
}

// Stores the checked kind and the value of the edit belonging to it. Text in the other edits stays
// in the controls but is not stored.
void TFrameGenSettings::WriteConst() {
    UpdateEnabled();
    if (!Writable()) return;
    // Falls back to a string while no kind is checked.
    int kind = dtString;
    for (int i = 0; i < 4; ++i)
        if (fConstKind[i]->isChecked()) kind = i;
    fSettings->SetDataType(TGeneratorDataType(kind));
    switch (kind) {
    case dtInteger:
        fSettings->SetConstValue(QVariant(static_cast<qint64>(fInteger->Value())));
        break;
    case dtFloat:
        // Text that is no complete number, such as an empty field, converts to 0.
        fSettings->SetConstValue(QVariant(QLocale::c().toDouble(fFloat->text())));
        break;
    case dtDateTime:
        fSettings->SetConstValue(QVariant(fDate->dateTime()));
        break;
    default:
        fSettings->SetConstValue(QVariant(fString->text()));
    }
    fSettings->ResetGenerator();
}

// Rebuilds the whole value list from the item texts in their display order. Every value is stored
// as a string, whatever type it had when ShowValues loaded it.
void TFrameGenSettings::WriteList() {
    UpdateEnabled();
    if (!Writable()) return;
    QVariantList values;
    for (int i = 0; i < fList->count(); ++i)
        values << QVariant(fList->item(i)->text());
    fSettings->SetValueList(values);
}

// Writes the limits of both kinds whichever is selected, so switching between string and integer
// keeps the numbers entered for the other.
void TFrameGenSettings::WriteRandom() {
    UpdateEnabled();
    if (!Writable()) return;
    fSettings->SetRandDataType(fRandInteger->isChecked() ? dtInteger : dtString);
    fSettings->SetRandStrMin(fStrMin->value());
    fSettings->SetRandStrMax(fStrMax->value());
    fSettings->SetRandIntMin(fIntMin->Value());
    fSettings->SetRandIntMax(fIntMax->Value());
    fSettings->ResetGenerator();
}

// Skips UpdateEnabled, since no control on this page depends on another.
void TFrameGenSettings::WriteSequence() {
    if (!Writable()) return;
    fSettings->SetSeqMin(fSeqMin->Value());
    fSettings->SetSeqMax(fSeqMax->Value());
    fSettings->ResetGenerator();
}

void TFrameGenSettings::AddListValue() {
    QString value;
    // The result is tested as a bit mask: without iqOk the input is dropped and the list stays
    // unchanged.
    if (!(InputQueryEx(Tr("Input List Value"), QString(), false, value) & iqOk)) return;
    if (value.isEmpty()) {
        MsgError(Tr("List Value can not be empty"));
        return;
    }
    fList->addItem(value);
    // Selects the new item, so the buttons act on it at once.
    fList->setCurrentRow(fList->count() - 1);
    WriteList();
}

void TFrameGenSettings::EditListValue() {
    QListWidgetItem* item = fList->currentItem();
    if (!item) return;
    // Works on a copy, so a cancelled or empty input leaves the item untouched.
    QString value = item->text();
    if (!(InputQueryEx(Tr("Edit List Value"), item->text(), false, value) & iqOk)) return;
    if (value.isEmpty()) {
        MsgError(Tr("List Value can not be empty"));
        return;
    }
    item->setText(value);
    WriteList();
}

void TFrameGenSettings::RemoveListValue() {
    // Deleting a QListWidgetItem also takes it out of its list, and deleting null does nothing, so
    // no check for a current item is needed.
    delete fList->currentItem();
    WriteList();
}

// Moves the current item by step rows, -1 for up and 1 for down, and does nothing if that would
// leave the list.
void TFrameGenSettings::MoveListValue(int step) {
    const int row = fList->currentRow();
    const int to = row + step;
    // The row needs its own check: with no current item row is -1, and a step of 1 would give the
    // valid-looking target 0.
    if (row < 0 || to < 0 || to >= fList->count()) return;
    // The item is taken out before the insert runs, so the target counts in the shortened list.
    // Moving A down in A, B, C leaves B, C, and inserting at 1 gives B, A, C.
    fList->insertItem(to, fList->takeItem(row));
    // Taking the item out moved the current row elsewhere. Restoring it lets repeated clicks carry
    // the same item along.
    fList->setCurrentRow(to);
    WriteList();
}

// Replaces the list with the lines of a text file, one value per line. The list is cleared only
// after the file has opened, so a failed open keeps the old values.
void TFrameGenSettings::LoadList(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        MsgError(Tr("Can not open the file %1: %2").arg(fileName, file.errorString()));
        return;
    }
    QTextStream in(&file);
    // A byte order mark selects UTF-16 or UTF-32; otherwise the stream reads its default, UTF-8.
    in.setAutoDetectUnicode(true);
    fList->clear();
    while (!in.atEnd())
        fList->addItem(in.readLine());
    WriteList();
}

// Writes one item per line, the layout LoadList reads.
void TFrameGenSettings::SaveList(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate)) {
        MsgError(Tr("Can not open the file %1: %2").arg(fileName, file.errorString()));
        return;
    }
    QTextStream out(&file);
    for (int i = 0; i < fList->count(); ++i)
        out << fList->item(i)->text() << '\n';
    // The stream buffers its output, so a write may fail only when flushed. Checking the file's
    // error before this could miss a full disk.
    out.flush();
    if (file.error() != QFileDevice::NoError) MsgError(file.errorString());
}
