/*
 * Collects the options of a text search or replacement; the searching itself is left to the
 * caller. The setters and getters work straight on the widgets, so there is no second copy of the
 * state to keep in step. Histories travel as one string: SetHistoryOf splits it into combo
 * entries, accept puts the current text on top through RememberText, and HistoryOf joins the
 * entries again. The replace dialog builds on the finished search dialog, adding a row and its own
 * accept.
 */
#include "searchdialogs.h"

#include "translate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

QCheckBox* NewCheckBox(const char* name, const QString& caption, QWidget* parent) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QComboBox* NewHistoryCombo(const char* name, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setEditable(true);
    // The history is kept by the dialog itself when it closes with OK.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMinimumWidth(280);
    // Entries are the user's own texts.
    combo->setProperty("noTranslate", true);
    return combo;
}

} // namespace

TTextSearchDialog::TTextSearchDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TextSearchDialog"));
    setWindowTitle(TrNoop("Search Text"));
    // The title bar's close button rejects the dialog like Cancel, so the histories stay
    // unchanged.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    fSearchText = NewHistoryCombo("cbSearchText", this);
    fRows = new QGridLayout;
    AddRow(TrNoop("&Search for:"), fSearchText);

    auto* options = new QGroupBox(TrNoop("Options"), this);
    options->setObjectName(QStringLiteral("gbSearchOptions"));
    fCaseSensitive = NewCheckBox("cbSearchCaseSensitive", TrNoop("C&ase sensitivity"), options);
    fWholeWords = NewCheckBox("cbSearchWholeWords", TrNoop("&Whole words only"), options);
    fFromCursor = NewCheckBox("cbSearchFromCursor", TrNoop("Search from &caret"), options);
    fSelectedOnly = NewCheckBox("cbSearchSelectedOnly", TrNoop("&Selected text only"), options);
    fRegularExpression = NewCheckBox("cbRegularExpression", TrNoop("&Regular expression"), options);
    auto* optionsLayout = new QVBoxLayout(options);
    for (QCheckBox* box : {fCaseSensitive, fWholeWords, fFromCursor, fSelectedOnly, fRegularExpression})
        optionsLayout->addWidget(box);
    optionsLayout->addStretch(1);

    auto* direction = new QGroupBox(TrNoop("Direction"), this);
    direction->setObjectName(QStringLiteral("rgSearchDirection"));
    fForward = new QRadioButton(TrNoop("&Forward"), direction);
    fForward->setObjectName(QStringLiteral("rbForward"));
    fBackward = new QRadioButton(TrNoop("&Backward"), direction);
    fBackward->setObjectName(QStringLiteral("rbBackward"));
    fForward->setChecked(true);
    auto* directionLayout = new QVBoxLayout(direction);
    directionLayout->addWidget(fForward);
    directionLayout->addWidget(fBackward);
    directionLayout->addStretch(1);

    fOk = new QPushButton(TrNoop("OK"), this);
    fOk->setObjectName(QStringLiteral("btnOK"));
    fOk->setDefault(true);
    fCancel = new QPushButton(TrNoop("Cancel"), this);
    fCancel->setObjectName(QStringLiteral("btnCancel"));
    fCancel->setAutoDefault(false);
    // accept is virtual, so this connection also runs the replace dialog's override.
    connect(fOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(fCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* groups = new QHBoxLayout;
    groups->addWidget(options, 1);
    groups->addWidget(direction, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(fOk);
    buttons->addWidget(fCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fRows);
    layout->addLayout(groups);
    layout->addLayout(buttons);
    // The window follows its layout's size hint, so it grows by itself when the replace dialog
    // adds a row.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    TranslateComponent(this);
}

// Appends a label and its combo below the rows already there. The name "cbSearchText" loses its
// first two characters and gives "lblSearchText", so combo names need a two-letter prefix. The
// buddy lets the caption's "&" shortcut focus the combo.
void TTextSearchDialog::AddRow(const QString& caption, QComboBox* combo) {
    auto* label = new QLabel(caption, this);
    label->setObjectName(QStringLiteral("lbl") + combo->objectName().mid(2));
    label->setBuddy(combo);
    // A new grid already counts one row, so the search text goes to row 1 and the replacement to
    // row 2; the empty row 0 takes no space.
    const int row = fRows->rowCount();
    fRows->addWidget(label, row, 0);
    fRows->addWidget(combo, row, 1);
}

QString TTextSearchDialog::SearchText() const {
    return fSearchText->currentText();
}

void TTextSearchDialog::SetSearchText(const QString& value) {
    fSearchText->setEditText(value);
}

QString TTextSearchDialog::SearchTextHistory() const {
    return HistoryOf(fSearchText);
}

void TTextSearchDialog::SetSearchTextHistory(const QString& value) {
    SetHistoryOf(fSearchText, value);
}

bool TTextSearchDialog::SearchBackwards() const {
    return fBackward->isChecked();
}

// The two buttons share a parent and exclude each other, so checking one unchecks the other;
// setChecked(false) on the checked one would have no effect.
void TTextSearchDialog::SetSearchBackwards(bool value) {
    (value ? fBackward : fForward)->setChecked(true);
}

bool TTextSearchDialog::SearchCaseSensitive() const {
    return fCaseSensitive->isChecked();
}

void TTextSearchDialog::SetSearchCaseSensitive(bool value) {
    fCaseSensitive->setChecked(value);
}

bool TTextSearchDialog::SearchWholeWords() const {
    return fWholeWords->isChecked();
}

void TTextSearchDialog::SetSearchWholeWords(bool value) {
    fWholeWords->setChecked(value);
}

bool TTextSearchDialog::SearchFromCursor() const {
    return fFromCursor->isChecked();
}

void TTextSearchDialog::SetSearchFromCursor(bool value) {
    fFromCursor->setChecked(value);
}

bool TTextSearchDialog::SearchInSelectionOnly() const {
    return fSelectedOnly->isChecked();
}

void TTextSearchDialog::SetSearchInSelectionOnly(bool value) {
    fSelectedOnly->setChecked(value);
}

bool TTextSearchDialog::SearchRegularExpression() const {
    return fRegularExpression->isChecked();
}

void TTextSearchDialog::SetSearchRegularExpression(bool value) {
    fRegularExpression->setChecked(value);
}

// The limit applies to the returned string, not to the list: with ten entries and a new text on
// top the combo holds eleven, and the last one is left out here.
QString TTextSearchDialog::HistoryOf(const QComboBox* combo) {
    QStringList entries;
    for (int i = 0; i < combo->count() && i < kHistoryLength; ++i)
        entries << combo->itemText(i);
    return entries.join(QStringLiteral("\r\n"));
}

// Lines end at CR LF, LF or CR; a line break at the very end opens no new
// entry. The text being edited stays.
void TTextSearchDialog::SetHistoryOf(QComboBox* combo, const QString& lines) {
    const QString text = combo->currentText();
    // The pair "\r\n" stands first so that it counts as one break. "a\r\nb\r\n" splits into "a",
    // "b" and "", and the last is dropped; an empty string gives one empty entry, also dropped,
    // and so an empty history.
    QStringList entries = lines.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    if (!entries.isEmpty() && entries.last().isEmpty()) entries.removeLast();
    // Clearing and refilling an editable combo changes its edit text, hence the copy taken above
    // and put back below.
    combo->clear();
    combo->addItems(entries);
    combo->setEditText(text);
}

void TTextSearchDialog::RememberText(QComboBox* combo) {
    const QString text = combo->currentText();
    // An empty text, which is a valid replacement, leaves no blank entry in the list.
    if (text.isEmpty()) return;
    // Case counts, so "Name" and "name" remain two entries. With "b", "a" in the list, accepting
    // "a" gives "a", "b".
    const int found = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found >= 0) combo->removeItem(found);
    combo->insertItem(0, text);
    combo->setEditText(text);
}

void TTextSearchDialog::accept() {
    RememberText(fSearchText);
    QDialog::accept();
}

// ---- TTextReplaceDialog ------------------------------------------------------

TTextReplaceDialog::TTextReplaceDialog(QWidget* parent) : TTextSearchDialog(parent) {
    setObjectName(QStringLiteral("TextReplaceDialog"));
    setWindowTitle(TrNoop("Replace text"));
    fReplaceText = NewHistoryCombo("cbReplaceText", this);
    AddRow(TrNoop("&Replace with:"), fReplaceText);
    // The base constructor translated before this title and row existed. A second pass does not
    // translate twice, since TranslateText keeps the original beside the text it last set.
    TranslateComponent(this);
}

QString TTextReplaceDialog::ReplaceText() const {
    return fReplaceText->currentText();
}

void TTextReplaceDialog::SetReplaceText(const QString& value) {
    fReplaceText->setEditText(value);
}

QString TTextReplaceDialog::ReplaceTextHistory() const {
    return HistoryOf(fReplaceText);
}

void TTextReplaceDialog::SetReplaceTextHistory(const QString& value) {
    SetHistoryOf(fReplaceText, value);
}

void TTextReplaceDialog::accept() {
    // The base class's accept is bypassed, so both histories are updated here; a step added to
    // TTextSearchDialog::accept has to be repeated.
    RememberText(cbSearchText());
    RememberText(fReplaceText);
    QDialog::accept();
}
