/*
 * Shows one field of a dataset's current record as text, hex, picture or HTML and takes changes
 * back into the record. Init binds the dialog to a dataset and keeps the tabs that suit the field
 * type; the dataset's signals then make LoadContent read the field again. An edit goes to
 * ContentEdited, which sets fModified and asks for edit mode, but the new value stays in the page
 * until UpdateRecord writes it to the field. UpdateRecord therefore has to run before a move, a
 * post or closing, as a reload discards what the page holds.
 */
#include "dba/dataedit.h"

#include "components/blobstream.h"
#include "components/sqlitemonitor.h"
#include "dba/dataframe.h"
#include "lib/exception.h"
#include "lib/gettext.h"
#include "lib/messages.h"
#include "ui/forms.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// An empty file gives an empty array; a file that cannot be opened raises an exception with the
// system's reason.
QByteArray ReadFileBytes(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(Tr("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    return file.readAll();
}

void WriteFileBytes(const QString& fileName, const QByteArray& bytes) {
    QFile file(fileName);
    // Opening already empties an existing file, so its old content is gone even if the write then
    // fails. Fewer bytes written than given counts as a failure too.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw Exception(Tr("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
}

// The captions of the file dialogs' filters.
const char* const kTextFilter = TrNoop("Text files");
const char* const kRtfFilter = TrNoop("RichText files");
const char* const kHtmlFilter = TrNoop("HTML files");
const char* const kBmpFilter = TrNoop("Bitmap files");
const char* const kGifFilter = TrNoop("Gif files");
const char* const kJpegFilter = TrNoop("JPEG files");
const char* const kGifFilter2 = TrNoop("GIF files");
const char* const kPngFilter = TrNoop("PNG files");
const char* const kAllFilter = TrNoop("All files");

// A filter as Qt's dialogs read it: the caption, then its patterns in both cases.
QString Filter(const char* caption, const QString& patterns) {
    // Both cases are listed because some platforms match file names by case: "*.html *.htm"
    // becomes "*.html *.HTML *.htm *.HTM". A pattern without letters would come out twice, hence
    // the removal of duplicates.
    QStringList both;
    for (const QString& pattern : patterns.split(u' '))
        both << pattern.toLower() << pattern.toUpper();
    both.removeDuplicates();
    return Tr(caption) + QStringLiteral(" (") + both.join(u' ') + u')';
}

// The length of what ends a line of a plain text at i in the memo's view:
// the characters its document takes as the end of a block.
qsizetype BlockBreakLength(const QString& text, qsizetype i) {
    switch (text[i].unicode()) {
    case u'\r':
        // A CR LF pair is one break of length 2, so "a\r\nb" makes two lines. Counted singly it
        // would make three, and the lines would no longer match the memo's blocks. The size is
        // tested first, as the CR may be the last character.
        return i + 1 < text.size() && text[i + 1] == u'\n' ? 2 : 1;
    case u'\n':
    case QChar::ParagraphSeparator:
    case 0xFDD0: // the document's marks of a frame's start and end
    case 0xFDD1:
        return 1;
    default:
        return 0;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// HTML view

TBkDbBrowser::TBkDbBrowser(QWidget* parent) : QTextBrowser(parent) {
    // A click on a link must not replace the field's text with another document.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setReadOnly(true);
}

void TBkDbBrowser::SetDocumentText(const QString& text) {
    // The source is kept beside the rendered document, because toHtml would return markup written
    // by Qt instead of the text given here.
    fLoaded = text;
    setHtml(text);
}

QVariant TBkDbBrowser::loadResource(int type, const QUrl& name) {
    // Only what the document carries itself; never a file or the network.
    if (name.scheme() != QLatin1String("data")) return QVariant();
    // Drops the five characters "data:". From "data:text/css,p%7B%7D" the header becomes
    // "text/css" and the payload "p{}". The fully encoded form makes sure that the escapes are
    // decoded just once, below.
    const QString path = name.toString(QUrl::FullyEncoded).mid(5);
    const qsizetype comma = path.indexOf(u',');
    if (comma < 0) return QVariant();
    const QString header = path.left(comma);
    // Escapes are undone before the base64 step, since characters such as "=" may arrive as "%3D".
    const QByteArray payload = QByteArray::fromPercentEncoding(path.mid(comma + 1).toLatin1());
    const QByteArray bytes =
        header.endsWith(QLatin1String(";base64")) ? QByteArray::fromBase64(payload) : payload;
    if (type == QTextDocument::ImageResource) {
        QImage image;
        // Bytes that are no readable picture give an empty variant, not the raw data.
        if (image.loadFromData(bytes)) return image;
        return QVariant();
    }
    return bytes;
}

// ---------------------------------------------------------------------------
// The dialog

TDataEditDlg::TDataEditDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TDataEditDlg"));
    resize(640, 480);
    fToolBar = new QToolBar(this);
    fToolBar->setObjectName(QStringLiteral("tbDataEdit"));
    fToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    fPages = new QTabWidget(this);
    fPages->setObjectName(QStringLiteral("jpcViewField"));

    fText = new QWidget(fPages);
    fText->setObjectName(QStringLiteral("tsText"));
    fMemo = new QPlainTextEdit(fText);
    fMemo->setObjectName(QStringLiteral("Memo"));
    // Both editors start read-only; Init opens them if the field may be changed.
    fMemo->setReadOnly(true);
    (new QVBoxLayout(fText))->addWidget(fMemo);

    fHex = new QWidget(fPages);
    fHex->setObjectName(QStringLiteral("tsHex"));
    fHexEditor = new TBkDbHexEditor(fHex);
    fHexEditor->setObjectName(QStringLiteral("HexEditor"));
    fHexEditor->SetReadOnly(true);
    fHexEditor->setContextMenuPolicy(Qt::CustomContextMenu);
    (new QVBoxLayout(fHex))->addWidget(fHexEditor);

    fImage = new QWidget(fPages);
    fImage->setObjectName(QStringLiteral("tsImage"));
    fImageArea = new QScrollArea(fImage);
    fImageLabel = new QLabel(fImageArea);
    fImageLabel->setObjectName(QStringLiteral("imgDb"));
    fImageLabel->setAlignment(Qt::AlignCenter);
    fImageLabel->setContextMenuPolicy(Qt::CustomContextMenu);
    fImageArea->setWidget(fImageLabel);
    fImageArea->setAlignment(Qt::AlignCenter);
    fStretch = new QCheckBox(TrNoop("Stretch"), fImage);
    fStretch->setObjectName(QStringLiteral("chkStretch"));
    fStretch->setChecked(true);
    auto* imageLayout = new QVBoxLayout(fImage);
    imageLayout->addWidget(fImageArea, 1);
    imageLayout->addWidget(fStretch);

    fHtml = new QWidget(fPages);
    fHtml->setObjectName(QStringLiteral("tsHtml"));
    fBrowser = new TBkDbBrowser(fHtml);
    fBrowser->setObjectName(QStringLiteral("BkDbBrowser"));
    (new QVBoxLayout(fHtml))->addWidget(fBrowser);

    fPages->addTab(fText, TrNoop("As Text"));
    fPages->addTab(fHex, TrNoop("As Hex"));
    fPages->addTab(fImage, TrNoop("As Image"));
    fPages->addTab(fHtml, TrNoop("As Html"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fToolBar);
    layout->addWidget(fPages, 1);

    // The popups belong to the picture label and the hex editor, so those have to exist by now.
    CreateActions();
    connect(fMemo, &QPlainTextEdit::textChanged, this, [this] { ContentEdited(); });
    connect(fHexEditor, &THexEditor::Changed, this, [this] { ContentEdited(); });
    connect(fStretch, &QCheckBox::toggled, this, [this] { UpdateImageView(); });
    // The HTML page is filled when it is opened, so markup is not parsed for a user who stays on
    // the text page.
    connect(fPages, &QTabWidget::currentChanged, this, [this] {
        if (fPages->currentWidget() == fHtml) EnterHtmlPage();
        UpdateActions();
    });
    TranslateComponent(this);
}

TDataEditDlg::~TDataEditDlg() {
    // The handlers use this dialog's members, and the dataset may outlive it. QObject would
    // disconnect them by itself, but after those members are destroyed.
    for (const auto& c : fConnections)
        disconnect(c);
}

void TDataEditDlg::Retranslate() {
    TranslateComponent(this);
    // The title contains the field's name, so it is built again here; before Init there is no name
    // to show.
    if (!fFieldName.isEmpty()) setWindowTitle(Tr("Field: %1").arg(fFieldName));
}

void TDataEditDlg::Guard(const std::function<void()>& action) {
    // An exception must not pass through Qt's signal dispatch, so it is reported here. The actions
    // are brought up to date after a failure too, as part of the work may have been done.
    try {
        action();
    } catch (const std::exception& e) {
        HandleAppException(e);
    }
    UpdateActions();
}

QAction* TDataEditDlg::AddAction(const char* name, const char* caption, const char* hint,
                                 std::function<void()> run) {
    return AddActionTo(this, name, caption, hint, std::move(run));
}

QAction* TDataEditDlg::AddActionTo(QWidget* owner, const char* name, const char* caption, const char* hint,
                                   std::function<void()> run) {
    // An action without a caption shows its hint as its text. The owner is the parent, so a
    // popup's actions go away with their menu.
    auto* action = new QAction(QString::fromUtf8(caption ? caption : hint), owner);
    action->setObjectName(QString::fromLatin1(name));
    if (hint) action->setToolTip(QString::fromUtf8(hint));
    connect(action, &QAction::triggered, this, [this, run] { Guard(run); });
    return action;
}

QAction* TDataEditDlg::Action(const char* name) const {
    // The search covers all descendants and so finds the popups' actions as well. Names must be
    // unique in the dialog; an unknown one gives null.
    return findChild<QAction*>(QString::fromLatin1(name));
}

void TDataEditDlg::CreateActions() {
    // Builds the handler of a move: Guard runs it, Navigate saves the page, and the dataset action
    // follows.
    auto navigate = [this](TDatasetAction action) {
        return [this, action] { Navigate([this, action] { ExecuteDatasetAction(action, fDataSet); }); };
    };
    fToolBar->addAction(AddAction("actFirst", TrNoop("&First"), nullptr, navigate(daFirst)));
    fToolBar->addAction(AddAction("actPrior", TrNoop("&Prior"), nullptr, navigate(daPrior)));
    fToolBar->addAction(AddAction("actNext", TrNoop("&Next"), nullptr, navigate(daNext)));
    fToolBar->addAction(AddAction("actLast", TrNoop("&Last"), nullptr, navigate(daLast)));
    fToolBar->addAction(AddAction("actRefresh", TrNoop("&Refresh"), nullptr, navigate(daRefresh)));
    fToolBar->addAction(AddAction("actPost", TrNoop("P&ost"), nullptr, [this] {
        // The page's value has to be in the record before Post, or the change would not be stored.
        UpdateRecord();
        if (fDataSet) fDataSet->Post();
    }));
    fToolBar->addAction(AddAction("actCancel", TrNoop("&Cancel"), nullptr, [this] {
        // The typed content is dropped together with the record's changes. LoadContent is called
        // directly so that the page returns to the field's value even if Cancel sends no signal.
        fModified = false;
        if (fDataSet) fDataSet->Cancel();
        LoadContent();
    }));
    fToolBar->addSeparator();
    fToolBar->addAction(AddAction("actLoad", nullptr, TrNoop("Load from file"), [this] { LoadFile(); }));
    fToolBar->addAction(AddAction("actSave", nullptr, TrNoop("Save as file"), [this] { SaveFile(); }));
    fToolBar->addSeparator();
    fToolBar->addAction(AddAction("actClose", TrNoop("C&lose"), nullptr, [this] { close(); }));

    // The picture's popup.
    auto* imageMenu = new QMenu(fImageLabel);
    imageMenu->setObjectName(QStringLiteral("pmImage"));
    QAction* copyImage = AddActionTo(imageMenu, "actCopyImage", TrNoop("Copy to clipboard"), nullptr, [this] {
        QImage image;
        // The picture is decoded from the stored bytes, not taken from the label. Bytes that
        // cannot be decoded leave the clipboard as it was.
        if (image.loadFromData(fImageBytes)) QApplication::clipboard()->setImage(image);
    });
    copyImage->setShortcut(QKeySequence::Copy);
    QAction* cutImage = AddActionTo(imageMenu, "actCutImage", TrNoop("Cut to clipboard"), nullptr, [this] {
        QImage image;
        if (image.loadFromData(fImageBytes)) QApplication::clipboard()->setImage(image);
        // With fImageBytes empty, UpdateRecord will truncate the field and write nothing into it.
        ShowImage(QByteArray());
        ContentEdited();
    });
    cutImage->setShortcut(QKeySequence::Cut);
    QAction* pasteImage =
        AddActionTo(imageMenu, "actPasteImage", TrNoop("Paste from clipboard"), nullptr, [this] {
            const QImage image = QApplication::clipboard()->image();
            if (image.isNull()) return;
            // A picture from the clipboard has no file format of its own: it is stored as PNG.
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            ShowImage(bytes);
            ContentEdited();
        });
    pasteImage->setShortcut(QKeySequence::Paste);
    imageMenu->addActions({copyImage, cutImage, pasteImage});
    connect(fImageLabel, &QWidget::customContextMenuRequested, this, [this, imageMenu](const QPoint& pos) {
        // Another program may have changed the clipboard since the last update, and Paste depends
        // on it.
        UpdateActions();
        imageMenu->exec(fImageLabel->mapToGlobal(pos));
    });

    // The hex editor's popup.
    auto* hexMenu = new QMenu(fHexEditor);
    hexMenu->setObjectName(QStringLiteral("pmHex"));
    // These handlers just call the editor; its Changed signal leads to ContentEdited, which the
    // picture's actions call themselves.
    hexMenu->addAction(
        AddActionTo(hexMenu, "actHexUndo", TrNoop("Undo"), nullptr, [this] { fHexEditor->Undo(); }));
    hexMenu->addAction(
        AddActionTo(hexMenu, "actHexRedo", TrNoop("Redo"), nullptr, [this] { fHexEditor->Redo(); }));
    hexMenu->addSeparator();
    hexMenu->addAction(
        AddActionTo(hexMenu, "actHexCut", TrNoop("Cut"), nullptr, [this] { fHexEditor->Cut(); }));
    hexMenu->addAction(
        AddActionTo(hexMenu, "actHexCopy", TrNoop("Copy"), nullptr, [this] { fHexEditor->Copy(); }));
    hexMenu->addAction(
        AddActionTo(hexMenu, "actHexPaste", TrNoop("Paste"), nullptr, [this] { fHexEditor->Paste(); }));
    hexMenu->addAction(AddActionTo(hexMenu, "actHexDelete", TrNoop("Delete"), nullptr,
                                   [this] { fHexEditor->DeleteSelection(); }));
    hexMenu->addAction(AddActionTo(hexMenu, "actHexSelectAll", TrNoop("Select All"), nullptr,
                                   [this] { fHexEditor->SelectAll(); }));
    connect(fHexEditor, &QWidget::customContextMenuRequested, this, [this, hexMenu](const QPoint& pos) {
        UpdateActions();
        // A scroll area reports the position in its viewport's coordinates, so the viewport does
        // the mapping.
        hexMenu->exec(fHexEditor->viewport()->mapToGlobal(pos));
    });
}

void TDataEditDlg::Init(TSQLite3CustomDataset* dataSet, const QString& fieldName, TFieldType fieldType,
                        bool readOnly) {
    // Init may be called again; without this, the former dataset would go on reloading the page.
    for (const auto& c : fConnections)
        disconnect(c);
    fConnections.clear();
    fDataSet = dataSet;
    fFieldName = fieldName;
    fFieldType = fieldType;
    fReadOnly = readOnly;
    // The setting reaches the dataset itself, not just this dialog's editors.
    if (dataSet) dataSet->SetReadOnly(readOnly);
    // removeTab takes the page off the tabs but does not delete it, so code that touches the hex
    // editor or the picture works whichever tabs are left.
    auto remove = [this](QWidget* page) {
        const int index = fPages->indexOf(page);
        if (index >= 0) fPages->removeTab(index);
    };
    // A blob keeps the hex page, a graphic the image page, and a memo the text and HTML pages.
    // Another type keeps all four, but LoadContent reads no value for it.
    switch (fieldType) {
    case ftBlob:
        remove(fImage);
        remove(fText);
        remove(fHtml);
        fPages->setCurrentWidget(fHex);
        fHexEditor->setFocus();
        break;
    case ftGraphic:
        remove(fText);
        remove(fHtml);
        remove(fHex);
        fImageLabel->setFocus();
        break;
    case ftWideMemo:
        remove(fImage);
        remove(fHex);
        fPages->setCurrentWidget(fText);
        fMemo->setFocus();
        break;
    default:
        break;
    }
    fMemo->setReadOnly(readOnly);
    fHexEditor->SetReadOnly(readOnly);
    setWindowTitle(Tr("Field: %1").arg(fieldName));
    if (dataSet) {
        using DS = TSQLite3CustomDataset;
        fConnections.push_back(connect(dataSet, &DS::AfterScroll, this, [this] { LoadContent(); }));
        fConnections.push_back(connect(dataSet, &DS::DataReset, this, [this] { LoadContent(); }));
        // Reloads on the return to browsing, after a post or cancel. The step into edit mode must
        // be left out: ContentEdited causes it at the first typed character, and a reload would
        // wipe that character.
        fConnections.push_back(connect(dataSet, &DS::StateChanged, this, [this] {
            if (fDataSet && fDataSet->State() == dsBrowse) LoadContent();
        }));
    }
    LoadContent();
    UpdateActions();
}

void TDataEditDlg::LoadContent() {
    // The page is about to show the record's own value, so earlier edits no longer count and the
    // HTML page has to be filled afresh.
    fModified = false;
    fHtmlBound = false;
    // Filling the editors sends the same signals as typing. Without this flag, merely scrolling to
    // a record would put the dataset into edit mode.
    fLoading = true;
    QByteArray bytes;
    QString text;
    // Without an open dataset or a field of this name, the value stays empty and the page is
    // cleared.
    TField* field = fDataSet && fDataSet->Active() ? fDataSet->FindField(fFieldName) : nullptr;
    try {
        if (field && (fFieldType == ftBlob || fFieldType == ftGraphic)) {
            TSQLiteBlobStream stream(field, bmRead);
            bytes = stream.Data();
        } else if (field && fFieldType == ftWideMemo) {
            text = field->AsString();
        }
    } catch (const std::exception& e) {
        // Reset on this path too, or ContentEdited would ignore the edits that follow.
        fLoading = false;
        HandleAppException(e);
        return;
    }
    if (fFieldType == ftBlob) fHexEditor->SetData(bytes);
    if (fFieldType == ftGraphic) ShowImage(bytes);
    if (fFieldType == ftWideMemo) {
        SetMemoText(text);
        // The page is already open, so no tab change will come to fill it.
        if (fPages->currentWidget() == fHtml) EnterHtmlPage();
    }
    fLoading = false;
    UpdateActions();
}

// Splits the text as the memo's document will, and records the lines, the breaks between them and
// the resulting blocks for MemoText. "a\r\nb\nc" gives the lines a, b, c and the breaks "\r\n",
// "\n", one fewer than the lines.
void TDataEditDlg::SetMemoText(const QString& text) {
    fMemoBreaks.clear();
    fMemoLines.clear();
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = BlockBreakLength(text, i);
        if (length == 0) {
            ++i;
            continue;
        }
        fMemoLines << text.mid(lineStart, i - lineStart);
        fMemoBreaks << text.mid(i, length);
        i += length;
        lineStart = i;
    }
    // The rest after the last break is a line even when empty: "a\n" has two lines and an empty
    // text has one, like the document's blocks.
    fMemoLines << text.mid(lineStart);
    fMemo->setPlainText(text);
    // The raw text keeps what the plain text turns into blanks and line feeds
    // (no-break spaces, line separators); only the ends of blocks are lost.
    fMemoBlocks = fMemo->document()->toRawText().split(QChar::ParagraphSeparator);
}

// Rebuilds the text from the memo without changing line ends the user did not touch. If b becomes
// x in "a\r\nb\nc", the first and last lines match the loaded blocks, so both breaks are found
// again and the result is "a\r\nx\nc".
QString TDataEditDlg::MemoText() const {
    const QStringList blocks = fMemo->document()->toRawText().split(QChar::ParagraphSeparator);
    // The lines unchanged at the start and at the end keep the line ends
    // between them; a line end typed anew is the text's usual one.
    const qsizetype oldCount = fMemoBlocks.size(), count = blocks.size();
    qsizetype prefix = 0;
    while (prefix < count && prefix < oldCount && blocks[prefix] == fMemoBlocks[prefix])
        ++prefix;
    qsizetype suffix = 0;
    // The bounds keep the suffix off the lines of the prefix. When "a", "a" is cut to one "a",
    // that line counts as prefix and the suffix stays 0.
    while (suffix < count - prefix && suffix < oldCount - prefix &&
           blocks[count - 1 - suffix] == fMemoBlocks[oldCount - 1 - suffix])
        ++suffix;
    // Two "\r\n" against one "\n" choose "\r\n"; a tie, or a text without breaks, chooses "\n".
    const QString typed = fMemoBreaks.count(QStringLiteral("\r\n")) > fMemoBreaks.count(QStringLiteral("\n"))
                              ? QStringLiteral("\r\n")
                              : QStringLiteral("\n");
    // An unchanged line is the line of the text as it was, also where the
    // memo shows a character otherwise than the text holds it.
    const bool lined = fMemoLines.size() == oldCount;
    QString text;
    for (qsizetype i = 0; i < count; ++i) {
        if (lined && i < prefix)
            text += fMemoLines[i];
        else if (lined && i >= count - suffix)
            text += fMemoLines[i - (count - oldCount)];
        else
            text += blocks[i];
        if (i + 1 == count) break;
        // The end of line i, between lines i and i + 1.
        qsizetype old = -1;
        // A break is known if the line before it is in the prefix or the line after it is in the
        // suffix; between two changed lines it counts as new.
        if (i < prefix)
            old = i;
        else if (i + 1 >= count - suffix)
            old = i - (count - oldCount);
        // Both bounds are needed. A line put before a single old line gives 0 - (2 - 1) = -1, and
        // one added after it gives index 0 into an empty list; each gets the usual break.
        text += old >= 0 && old < fMemoBreaks.size() ? fMemoBreaks[old] : typed;
    }
    return text;
}

void TDataEditDlg::EnterHtmlPage() {
    // Once filled, the page is left alone until the next LoadContent, so a file loaded into it
    // survives a change of tabs.
    if (fHtmlBound || fFieldType != ftWideMemo || !fDataSet || !fDataSet->Active()) return;
    TField* field = fDataSet->FindField(fFieldName);
    if (!field) return;
    fBrowser->SetDocumentText(field->AsString());
    fHtmlBound = true;
}

void TDataEditDlg::ContentEdited() {
    if (fLoading || fReadOnly || !fDataSet || !fDataSet->Active()) return;
    fModified = true;
    // In edit or insert mode the record is already open to changes.
    if (fDataSet->State() == dsBrowse) {
        // The editors' signals arrive here without Guard, so the exception has to be caught on the
        // spot.
        try {
            fDataSet->Edit();
        } catch (const std::exception& e) {
            HandleAppException(e);
        }
    }
    UpdateActions();
}

void TDataEditDlg::UpdateRecord() {
    // Without a change there is nothing to write, so callers may call this before any step that
    // leaves the record.
    if (!fModified || !fDataSet || fReadOnly) return;
    TField* field = fDataSet->FindField(fFieldName);
    if (!field) return;
    if (fFieldType == ftWideMemo) {
        const QString text =
            fPages->currentWidget() == fHtml && fHtmlBound ? fBrowser->LoadedText() : MemoText();
        // A text as it was leaves the value alone (its storage class, NULL).
        fModified = false;
        if (field->IsNull() ? text.isEmpty() : text == field->AsString()) return;
        // Edit mode was requested at the first change; if that failed, it is tried again here and
        // the exception goes to the caller.
        if (fDataSet->State() == dsBrowse) fDataSet->Edit();
        field->SetAsString(text);
        return;
    }
    if (fDataSet->State() == dsBrowse) fDataSet->Edit();
    if (fFieldType == ftBlob || fFieldType == ftGraphic) {
        TSQLiteBlobStream stream(field, bmWrite);
        // Without this, a shorter value would keep the old tail: 4 bytes written over 10 would
        // leave 6 of the old ones.
        stream.Truncate();
        stream.write(fFieldType == ftBlob ? fHexEditor->Data() : fImageBytes);
        stream.Flush();
    }
    // Reached after the write has gone through, so an exception leaves the change marked as
    // pending.
    fModified = false;
}

void TDataEditDlg::Navigate(const std::function<void()>& step) {
    // If this throws, the step is skipped and the user stays on the record that could not be
    // updated.
    UpdateRecord();
    step();
}

void TDataEditDlg::ShowImage(const QByteArray& bytes) {
    // These bytes are the value that gets stored and saved; the pixmap is just a view of them.
    // Marking an edit is left to the caller, as LoadContent comes through here too.
    fImageBytes = bytes;
    UpdateImageView();
}

void TDataEditDlg::UpdateImageView() {
    QPixmap pixmap;
    // Bytes that cannot be decoded leave the pixmap null, which clears the label while fImageBytes
    // keeps them.
    if (!fImageBytes.isEmpty()) pixmap.loadFromData(fImageBytes);
    fImageLabel->setPixmap(pixmap);
    const bool stretch = fStretch->isChecked();
    // When stretched, the scroll area sizes the label and the label scales the picture to fit.
    // Otherwise the label must take the picture's own size, so that the area can scroll over it.
    fImageArea->setWidgetResizable(stretch);
    fImageLabel->setScaledContents(stretch && !pixmap.isNull());
    if (!stretch) fImageLabel->adjustSize();
}

// ---------------------------------------------------------------------------
// Files

QString TDataEditDlg::FileFilter(bool forSave) const {
    const QString text = Filter(kTextFilter, QStringLiteral("*.txt"));
    const QString rtf = Filter(kRtfFilter, QStringLiteral("*.rtf"));
    const QString html = Filter(kHtmlFilter, QStringLiteral("*.html *.htm"));
    const QString all = Tr(kAllFilter) + QStringLiteral(" (*)");
    QStringList filters;
    // The open page decides the filters, as it also decides how LoadFromFile and SaveToFile treat
    // the bytes.
    QWidget* page = fPages->currentWidget();
    if (page == fText)
        filters = forSave ? QStringList{text} : QStringList{text, rtf, html, all};
    else if (page == fHex)
        filters = {text,
                   rtf,
                   html,
                   Filter(kBmpFilter, QStringLiteral("*.bmp")),
                   Filter(kGifFilter, QStringLiteral("*.gif")),
                   Filter(kJpegFilter, QStringLiteral("*.jpg")),
                   all};
    else if (page == fImage)
        filters = {Filter(kBmpFilter, QStringLiteral("*.bmp")), Filter(kJpegFilter, QStringLiteral("*.jpg")),
                   Filter(kGifFilter2, QStringLiteral("*.gif")), Filter(kPngFilter, QStringLiteral("*.png"))};
    else
        filters = forSave ? QStringList{text, html} : QStringList{text, html, all};
    return filters.join(QLatin1String(";;"));
}

void TDataEditDlg::LoadFile() {
    const QString fileName =
        QFileDialog::getOpenFileName(this, Tr("Load text file"), QString(), FileFilter(false));
    if (!fileName.isEmpty()) LoadFromFile(fileName);
}

void TDataEditDlg::SaveFile() {
    QString selected;
    const QString fileName =
        QFileDialog::getSaveFileName(this, Tr("Save as"), QString(), FileFilter(true), &selected);
    if (fileName.isEmpty()) return;
    QString name = fileName;
    // "notes" becomes "notes.TXT" while "notes.md" stays as it is. The image page is left out,
    // since its bytes are not text.
    if (QFileInfo(name).suffix().isEmpty() && fPages->currentWidget() != fImage)
        name += QStringLiteral(".TXT");
    SaveToFile(name);
}

bool TDataEditDlg::LoadFromFile(const QString& fileName) {
    if (fReadOnly) return false;
    QWidget* page = fPages->currentWidget();
    if (page == fImage) {
        QByteArray bytes;
        QImage image;
        try {
            bytes = ReadFileBytes(fileName);
        } catch (const Exception& e) {
            MsgError(Tr("ERROR:%1").arg(e.Message()));
            return false;
        }
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer);
        // Decoding is a test made before anything is replaced: a file that is no readable picture
        // leaves the current one in place.
        if (!reader.read(&image)) {
            MsgError(Tr("ERROR:%1").arg(reader.errorString()));
            return false;
        }
        // The file's bytes, not a picture written anew: the format stays.
        ShowImage(bytes);
        ContentEdited();
        return true;
    }
    // On these pages a read error goes on to the caller; for the toolbar's action, Guard reports
    // it.
    const QByteArray bytes = ReadFileBytes(fileName);
    if (page == fHex) {
        fHexEditor->SetData(bytes);
        ContentEdited();
    } else if (page == fHtml) {
        fBrowser->SetDocumentText(QString::fromUtf8(bytes));
        // Marks the page as filled, so that returning to its tab does not put the field's value
        // over the file's text.
        fHtmlBound = true;
        ContentEdited();
    } else {
        // Going through SetMemoText records the file's own line ends, which MemoText needs to give
        // them back.
        SetMemoText(QString::fromUtf8(bytes));
        ContentEdited();
    }
    return true;
}

bool TDataEditDlg::SaveToFile(const QString& fileName) {
    // What is saved is the open page's content, including edits not yet in the record. Text goes
    // out as UTF-8 with its line ends restored, a picture with the bytes it is stored in.
    QWidget* page = fPages->currentWidget();
    if (page == fImage) {
        try {
            WriteFileBytes(fileName, fImageBytes);
        } catch (const Exception& e) {
            MsgError(Tr("ERROR:%1").arg(e.Message()));
            return false;
        }
        return true;
    }
    if (page == fHex)
        WriteFileBytes(fileName, fHexEditor->Data());
    else if (page == fHtml)
        WriteFileBytes(fileName, fBrowser->LoadedText().toUtf8());
    else
        WriteFileBytes(fileName, MemoText().toUtf8());
    return true;
}

// ---------------------------------------------------------------------------

void TDataEditDlg::UpdateActions() {
    const TSQLite3CustomDataset* ds = fDataSet;
    // Changes still in the page count beside the dataset's own state: fModified enables Post and
    // Cancel, and disables Refresh.
    auto set = [this](const char* name, bool enabled, bool visible = true) {
        if (QAction* action = Action(name)) {
            action->setVisible(visible);
            action->setEnabled(enabled);
        }
    };
    set("actFirst", DatasetActionEnabled(daFirst, ds));
    set("actPrior", DatasetActionEnabled(daPrior, ds));
    set("actNext", DatasetActionEnabled(daNext, ds));
    set("actLast", DatasetActionEnabled(daLast, ds));
    set("actRefresh", DatasetActionEnabled(daRefresh, ds) && !fModified);
    set("actPost", DatasetActionEnabled(daPost, ds) || fModified);
    set("actCancel", DatasetActionEnabled(daCancel, ds) || fModified);
    set("actLoad", !fReadOnly, !fReadOnly);
    set("actSave", true);
    set("actClose", true);
    const bool hasPicture = !fImageBytes.isEmpty();
    set("actCopyImage", hasPicture);
    set("actCutImage", !fReadOnly && hasPicture);
    set("actPasteImage", !fReadOnly && QApplication::clipboard()->mimeData() &&
                             QApplication::clipboard()->mimeData()->hasImage());
    set("actHexUndo", !fReadOnly && fHexEditor->CanUndo());
    set("actHexRedo", !fReadOnly && fHexEditor->CanRedo());
    set("actHexCut", fHexEditor->CanCut());
    set("actHexCopy", fHexEditor->CanCopy());
    set("actHexPaste", fHexEditor->CanPaste());
    set("actHexDelete", fHexEditor->CanCut());
    set("actHexSelectAll", true);
}

void TDataEditDlg::done(int result) {
    // A pending edit stays in the record, to be posted or cancelled in the grid.
    try {
        UpdateRecord();
    } catch (const std::exception& e) {
        HandleAppException(e);
    }
    QDialog::done(result);
}

void ShowDataEditor(TSQLite3CustomDataset* dataSet, const QString& fieldName, TFieldType fieldType,
                    bool readOnly) {
    TDataEditDlg dialog(ApplicationMainWindow());
    dialog.Init(dataSet, fieldName, fieldType, readOnly);
    // Blocks until the dialog is closed, so the dataset has to stay alive that long.
    dialog.exec();
}
