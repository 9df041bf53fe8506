/*
 * Builds three modal entry dialogs on one shared frame, which holds the buttons, the layout and
 * the OK logic. A derived constructor creates its fields, adds them as rows, connects the deciding
 * inputs to actOkUpdate() and calls Finish() last. Each such change asks CanOk() again, which sets
 * the action and the button. Pressing the button triggers the action, which asks CanOk() once
 * more, then Confirm(), and only then accepts. The field type table fills the mapping dialog's
 * list, and the ELF header check backs the extension dialog's Confirm().
 */
#include "dba/tooldialogs.h"

#include "lib/gettext.h"
#include "lib/messages.h"
#include "ui/fileframe.h"
#include "ui/translate.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace MapForm {

// Built on the first call and kept until the program ends, so the returned reference stays valid.
const std::vector<std::pair<QString, TFieldType>>& FieldTypeNames() {
    static const std::vector<std::pair<QString, TFieldType>> names = {
        {QStringLiteral("Int64"), ftLargeint},    {QStringLiteral("Integer"), ftInteger},
        {QStringLiteral("Smallint"), ftSmallint}, {QStringLiteral("Word"), ftWord},
        {QStringLiteral("Byte"), ftByte},         {QStringLiteral("Boolean"), ftBoolean},
        {QStringLiteral("Float"), ftFloat},       {QStringLiteral("Currency"), ftCurrency},
        {QStringLiteral("Blob"), ftBlob},         {QStringLiteral("Graphic"), ftGraphic},
        {QStringLiteral("Memo"), ftWideMemo},     {QStringLiteral("Datetime"), ftDateTime},
        {QStringLiteral("Date"), ftDate},         {QStringLiteral("Time"), ftTime},
        {QStringLiteral("Guid"), ftGuid}};
    return names;
}

QString FieldTypeName(TFieldType type) {
    // A linear search: ftWideMemo gives "Memo", while ftUnknown has no entry and gives a null
    // string.
    for (const auto& [name, fieldType] : FieldTypeNames())
        if (fieldType == type) return name;
    return QString();
}

} // namespace MapForm

// Looks at the first 18 bytes only: the magic at the start, the byte order at offset 5 and the
// type at offsets 16 and 17. A missing, unreadable or shorter file answers false.
bool IsSharedLibraryFile(const QString& fileName) {
    QFile file(fileName);
    if (!QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly)) return false;
    const QByteArray header = file.read(18);
    // The literal is in two pieces because a hex escape takes in every hex digit that follows;
    // joined up, the E would become part of it.
    if (header.size() < 18 || !header.startsWith("\x7f"
                                                 "ELF"))
        return false;
    // e_type, in the byte order that EI_DATA names: 3 is a shared object.
    const auto low = static_cast<unsigned char>(header[16]);
    const auto high = static_cast<unsigned char>(header[17]);
    // A little-endian file stores 03 00, which gives (0 << 8) | 3 = 3; a big-endian one stores 00
    // 03, and the first form gives 3 as well. The unsigned casts keep bytes above 127 from turning
    // negative.
    const int type = header[5] == 2 ? (low << 8) | high : (high << 8) | low;
    return type == 3;
}

// ---------------------------------------------------------------------------
// TEntryForm

TEntryForm::TEntryForm(QWidget* parent)
    : QDialog(parent), fRows(new QFormLayout), fActOk(new QAction(TrNoop("Ok"), this)),
      fOk(new QPushButton(TrNoop("Ok"), this)), fCancel(new QPushButton(TrNoop("Cancel"), this)) {
    fActOk->setObjectName(QStringLiteral("actOk"));
    fOk->setObjectName(QStringLiteral("btnOk"));
    fCancel->setObjectName(QStringLiteral("btnCancel"));
    fOk->setDefault(true);
    // The button follows the action, so code that switches actOk() directly reaches the button
    // too.
    connect(fActOk, &QAction::changed, fOk, [this] { fOk->setEnabled(fActOk->isEnabled()); });
    connect(fOk, &QPushButton::clicked, fActOk, &QAction::trigger);
    connect(fActOk, &QAction::triggered, this, [this] {
        // CanOk() is asked again at the press: a file that was there at the last input change may
        // be gone by now.
        if (CanOk() && Confirm()) accept();
    });
    connect(fCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TEntryForm::AddRow(const char* label, QWidget* field) {
    // Without a label the field spans both columns, as the check box and the file frame do with
    // their own captions.
    if (label)
        fRows->addRow(QString::fromLatin1(label), field);
    else
        fRows->addRow(field);
}

// Belongs at the end of a derived constructor: the rows must exist before they are translated, and
// actOkUpdate() calls the virtual CanOk(), which needs the derived fields.
void TEntryForm::Finish() {
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(fOk, QDialogButtonBox::AcceptRole);
    buttons->addButton(fCancel, QDialogButtonBox::RejectRole);
    auto* layout = new QVBoxLayout(this);
    // This gives fRows, created without a parent, its owner.
    layout->addLayout(fRows);
    layout->addStretch();
    layout->addWidget(buttons);
    setMinimumWidth(420);
    TranslateComponent(this);
    actOkUpdate();
}

void TEntryForm::actOkUpdate() {
    fActOk->setEnabled(CanOk());
    // Set directly as well, because the action sends no changed signal when its state stays the
    // same.
    fOk->setEnabled(fActOk->isEnabled());
}

// ---------------------------------------------------------------------------
// TFormTool

TFormTool::TFormTool(QWidget* parent)
    : TEntryForm(parent), fTitle(new QLineEdit(this)), fFileName(new TFileNameEdit(this)),
      fWorkingDir(new TFileNameEdit(this)), fParameters(new QLineEdit(this)) {
    setObjectName(QStringLiteral("FormTool"));
    setWindowTitle(TrNoop("Tool Properties"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    fTitle->setObjectName(QStringLiteral("edtTitle"));
    fFileName->setObjectName(QStringLiteral("edtFileName"));
    fWorkingDir->setObjectName(QStringLiteral("edtWorkingDir"));
    fWorkingDir->SetDialogKind(TFileNameEdit::dkFolder);
    fParameters->setObjectName(QStringLiteral("edtParameters"));
    AddRow(TrNoop("Title:"), fTitle);
    AddRow(TrNoop("Program:"), fFileName);
    AddRow(TrNoop("Working Directory:"), fWorkingDir);
    AddRow(TrNoop("Parameters:"), fParameters);
    // Only the title and the program decide CanOk(), so the other two fields need no connection.
    connect(fTitle, &QLineEdit::textChanged, this, &TEntryForm::actOkUpdate);
    connect(fFileName, &TFileNameEdit::textChanged, this, &TEntryForm::actOkUpdate);
    Finish();
}

QString TFormTool::Title() const {
    // The getters trim and the setters do not: " Editor " is shown with its blanks but read back
    // as "Editor".
    return fTitle->text().trimmed();
}

void TFormTool::SetTitle(const QString& value) {
    fTitle->setText(value);
}

QString TFormTool::FileName() const {
    return fFileName->FileName().trimmed();
}

void TFormTool::SetFileName(const QString& value) {
    fFileName->SetFileName(value);
}

QString TFormTool::WorkingDir() const {
    return fWorkingDir->FileName().trimmed();
}

void TFormTool::SetWorkingDir(const QString& value) {
    fWorkingDir->SetFileName(value);
}

QString TFormTool::Parameters() const {
    return fParameters->text().trimmed();
}

void TFormTool::SetParameters(const QString& value) {
    fParameters->setText(value);
}

bool TFormTool::CanOk() const {
    // A bare command name is looked up in the current directory, not along the search path.
    return !Title().isEmpty() && QFileInfo(FileName()).isFile();
}

// ---------------------------------------------------------------------------
// TFormMap

TFormMap::TFormMap(QWidget* parent)
    : TEntryForm(parent), fDataType(new QComboBox(this)), fFieldType(new QComboBox(this)),
      fEnabled(new QCheckBox(TrNoop("Enabled"), this)) {
    setObjectName(QStringLiteral("FormMap"));
    setWindowTitle(TrNoop("Edit Data Type Mapping "));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    fDataType->setObjectName(QStringLiteral("cbbDataType"));
    fDataType->setEditable(true);
    fDataType->setProperty("noTranslate", true);
    fDataType->addItems({"bigint", "int", "integer", "smallint", "tinyint", "decimal", "float", "currency",
                         "numeric", "real", "datetime", "timestamp", "blob", "clob", "image", "guid"});
    // Filling an empty combo box selects its first entry; clearing the index and the text lets the
    // dialog start blank.
    fDataType->setCurrentIndex(-1);
    fDataType->setEditText(QString());
    fFieldType->setObjectName(QStringLiteral("cbbFieldType"));
    fFieldType->setProperty("noTranslate", true);
    for (const auto& [name, type] : MapForm::FieldTypeNames())
        fFieldType->addItem(name, static_cast<int>(type));
    fFieldType->setCurrentIndex(-1);
    fEnabled->setObjectName(QStringLiteral("chkEnabled"));
    AddRow(TrNoop("Declared Type:"), fDataType);
    AddRow(TrNoop("Mapped To:"), fFieldType);
    AddRow(nullptr, fEnabled);
    // Connected after the boxes are filled and reset, so that the set-up does not run
    // actOkUpdate().
    connect(fDataType, &QComboBox::editTextChanged, this, &TEntryForm::actOkUpdate);
    connect(fFieldType, &QComboBox::currentIndexChanged, this, &TEntryForm::actOkUpdate);
    Finish();
}

QString TFormMap::DataType() const {
    return fDataType->currentText().trimmed();
}

void TFormMap::SetDataType(const QString& value) {
    // The text need not be one of the listed suggestions: "varchar(20)" is kept as it is.
    fDataType->setEditText(value.trimmed());
}

TFieldType TFormMap::FieldType() const {
    return fFieldType->currentIndex() < 0 ? ftUnknown
                                          : static_cast<TFieldType>(fFieldType->currentData().toInt());
}

void TFormMap::SetFieldType(TFieldType value) {
    // findData() gives -1 for a type outside the list; that clears the selection, FieldType()
    // answers ftUnknown and OK is disabled.
    fFieldType->setCurrentIndex(fFieldType->findData(static_cast<int>(value)));
}

bool TFormMap::MappingEnabled() const {
    return fEnabled->isChecked();
}

void TFormMap::SetMappingEnabled(bool value) {
    fEnabled->setChecked(value);
}

bool TFormMap::CanOk() const {
    // The check box plays no part: a mapping that is switched off must still be complete.
    return !DataType().isEmpty() && FieldType() != ftUnknown;
}

// ---------------------------------------------------------------------------
// TFormExt

TFormExt::TFormExt(QWidget* parent)
    : TEntryForm(parent), fExtension(new QLineEdit(this)), fLibrary(new TFileFrame(this)) {
    setObjectName(QStringLiteral("FormExt"));
    setWindowTitle(TrNoop("Edit Extension"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    fExtension->setObjectName(QStringLiteral("edtExtension"));
    fLibrary->setObjectName(QStringLiteral("frmLibrary"));
    fLibrary->lbl1()->setText(TrNoop("Library File:"));
    fLibrary->jfeFile()->SetFilter(TrNoop("Library files (*.so)"));
    AddRow(TrNoop("Extension:"), fExtension);
    AddRow(nullptr, fLibrary);
    connect(fExtension, &QLineEdit::textChanged, this, &TEntryForm::actOkUpdate);
    connect(fLibrary->jfeFile(), &TFileNameEdit::textChanged, this, &TEntryForm::actOkUpdate);
    Finish();
}

QString TFormExt::Extension() const {
    return fExtension->text().trimmed();
}

void TFormExt::SetExtension(const QString& value) {
    fExtension->setText(value);
}

QString TFormExt::LibraryFile() const {
    return fLibrary->FileName();
}

void TFormExt::SetLibraryFile(const QString& value) {
    fLibrary->SetFileName(value);
}

bool TFormExt::CanOk() const {
    // Typing only tests that the file exists; its header is read in Confirm(), when OK is pressed.
    return !Extension().isEmpty() && QFileInfo(LibraryFile()).isFile();
}

// The engine would load whatever file it is given: a file that is not a
// shared library never reaches the configuration.
bool TFormExt::Confirm() {
    if (IsSharedLibraryFile(LibraryFile())) return true;
    MsgError(Tr("The file \"%1\" is not a shared library!").arg(LibraryFile()));
    fLibrary->jfeFile()->Edit()->setFocus();
    return false;
}
