/*
 * Extends Qt's file dialog with a list of text encodings and keeps a stored value in step with it.
 * When the highlighted file changes, its detected charset name is mapped to a list entry, and
 * selecting that entry updates the stored value. A choice made by hand reaches the same value
 * through the list's index signal. The save dialog derives from the open dialog and changes only
 * its name and modes, so it has the same row and detection.
 */
#include "encodingdialog.h"

#include "translate.h"

#include "lib/exception.h"
#include "lib/icucollation.h"
#include "lib/messages.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>

TBkEncodingOpenDialog::TBkEncodingOpenDialog(QWidget* parent) : QFileDialog(parent) {
    setObjectName(QStringLiteral("BkEncodingOpenDialog"));
    // The row is added to Qt's own dialog; a native one has no room for it.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::ExistingFile);

    fEncodingLabel = new QLabel(TrNoop("Text Encoding:"), this);
    fEncodingLabel->setObjectName(QStringLiteral("EncodingLabel"));
    fEncodingCb = new QComboBox(this);
    fEncodingCb->setObjectName(QStringLiteral("EncodingCb"));
    fEncodingCb->addItems({TrNoop("ANSI"), TrNoop("Unicode"), TrNoop("Unicode big endian"), TrNoop("UTF-8")});
    fEncodingLabel->setBuddy(fEncodingCb);
    // Below the file type row: label under the labels, list under the lists.
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        // rowCount() is one past the last used row, so both widgets land on a new row. If the
        // layout is not a grid they stay children of the dialog without a cell.
        const int row = grid->rowCount();
        grid->addWidget(fEncodingLabel, row, 0);
        grid->addWidget(fEncodingCb, row, 1);
    }
    fEncodingCb->setCurrentIndex(fEncoding);
    connect(fEncodingCb, &QComboBox::currentIndexChanged, this, [this](int index) {
        // A combo box reports index -1 when nothing is selected; the range test then keeps the
        // last valid encoding.
        if (index >= teAnsi && index <= teUtf8) fEncoding = static_cast<TDlgEncoding>(index);
    });
    connect(this, &QFileDialog::currentChanged, this, &TBkEncodingOpenDialog::SelectionChanged);
    TranslateComponent(this);
}

void TBkEncodingOpenDialog::SetEncoding(TDlgEncoding value) {
    // If the index changes, the connected handler stores the same value once more. Setting an
    // equal index emits nothing, so this cannot loop.
    fEncoding = value;
    fEncodingCb->setCurrentIndex(value);
}

bool TBkEncodingOpenDialog::Execute() {
    return exec() == QDialog::Accepted && !selectedFiles().isEmpty();
}

TDlgEncoding TBkEncodingOpenDialog::EncodingOfCharset(const QString& charset) {
    if (charset.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0) return teUtf8;
    if (charset.compare(QLatin1String("UTF-16LE"), Qt::CaseInsensitive) == 0) return teUnicode;
    if (charset.compare(QLatin1String("UTF-16BE"), Qt::CaseInsensitive) == 0) return teUnicodeEndian;
    return teAnsi;
}

// Highlighting another file replaces an encoding picked by hand, so a manual choice lasts only if
// it is made after the file is selected.
void TBkEncodingOpenDialog::SelectionChanged(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || info.isDir()) return;
    // A slot: an unreadable file is reported here, the list stays as it is.
    try {
        SetEncoding(EncodingOfCharset(DetectFileCharset(path)));
    } catch (const Exception& e) {
        MsgError(e.Message());
    }
}

TBkEncodingSaveDialog::TBkEncodingSaveDialog(QWidget* parent) : TBkEncodingOpenDialog(parent) {
    setObjectName(QStringLiteral("BkEncodingSaveDialog"));
    // The base constructor has already set the open mode and required an existing file; both are
    // overridden here so that a new name can be typed.
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
}
