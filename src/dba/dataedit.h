// The field editor: one field of a dataset's current record as text, as hex
// bytes, as an image or as rendered HTML, edited in place, loaded from a file
// or saved to one, while moving through the records.
//
// Edits go into the dataset's current record (which goes into edit state at
// the first change) and are stored when the record is posted. BLOB bytes and
// pictures are written through the dataset's BLOB stream exactly as they are:
// a picture keeps its own format, byte for byte. The HTML view loads nothing
// from outside the document (only data: URIs) and writes back only a text it
// loaded itself, never its own rendering of it.
#pragma once

#include "components/dataset.h"
#include "dba/hexeditor.h"
#include "ui/translate.h"

#include <QDialog>
#include <QPointer>
#include <QTextBrowser>

#include <functional>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QTabWidget;
class QToolBar;

// The hex page's editor.
class TBkDbHexEditor : public THexEditor {
    Q_OBJECT
public:
    using THexEditor::THexEditor;
};

// The HTML page's view. Links are not followed; images and style sheets load
// only from data: URIs.
class TBkDbBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit TBkDbBrowser(QWidget* parent = nullptr);
    // Shows the text as a document and remembers it as the loaded text.
    void SetDocumentText(const QString& text);
    const QString& LoadedText() const { return fLoaded; }

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    QString fLoaded;
};

class TDataEditDlg : public QDialog, public IMultiLang {
    Q_OBJECT
public:
    explicit TDataEditDlg(QWidget* parent = nullptr);
    ~TDataEditDlg() override;

    // The pages that stay, what they are bound to and whether they may be
    // edited, by the field's type: a BLOB shows the hex page alone, a graphic
    // the image page alone, a wide memo the text and HTML pages; any other
    // field keeps every page and binds none.
    void Init(TSQLite3CustomDataset* dataSet, const QString& fieldName, TFieldType fieldType, bool readOnly);

    // Loads the file into the active page (the dataset goes into edit state).
    // Returns false when it could not be read or is not a picture the image
    // page can show (said with MsgError; the content stays as it was).
    bool LoadFromFile(const QString& fileName);
    // Saves the active page's content: the text, the bytes, the picture in
    // its own format, or the HTML document.
    bool SaveToFile(const QString& fileName);
    // Writes a pending edit of the pages into the dataset's record.
    void UpdateRecord();
    // Shows the field's value of the current record on the pages.
    void LoadContent();

    QTabWidget* jpcViewField() const { return fPages; }
    QWidget* tsText() const { return fText; }
    QWidget* tsHex() const { return fHex; }
    QWidget* tsImage() const { return fImage; }
    QWidget* tsHtml() const { return fHtml; }
    QPlainTextEdit* Memo() const { return fMemo; }
    TBkDbHexEditor* HexEditor() const { return fHexEditor; }
    QLabel* imgDb() const { return fImageLabel; }
    QCheckBox* chkStretch() const { return fStretch; }
    TBkDbBrowser* BkDbBrowser() const { return fBrowser; }
    QToolBar* tbDataEdit() const { return fToolBar; }
    QAction* Action(const char* name) const;
    // The bytes of the picture shown.
    const QByteArray& ImageBytes() const { return fImageBytes; }
    // The file filter of the load or save dialog for the active page.
    QString FileFilter(bool forSave) const;

    void UpdateActions();
    void Retranslate() override;

protected:
    void done(int result) override;

private:
    QAction* AddAction(const char* name, const char* caption, const char* hint, std::function<void()> run);
    // The same for a popup menu's action.
    QAction* AddActionTo(QWidget* owner, const char* name, const char* caption, const char* hint,
                         std::function<void()> run);
    void CreateActions();
    void Navigate(const std::function<void()>& step);
    void ContentEdited();
    void ShowImage(const QByteArray& bytes);
    void UpdateImageView();
    void EnterHtmlPage();
    void LoadFile();
    void SaveFile();
    void Guard(const std::function<void()>& action);
    // The memo's text: SetMemoText shows a text and remembers how each of
    // its lines ended (LF, CR LF, a lone CR, ...), which the memo cannot
    // hold; MemoText gives the text shown with those line ends kept where
    // the lines around them were not changed.
    void SetMemoText(const QString& text);
    QString MemoText() const;

    QPointer<TSQLite3CustomDataset> fDataSet;
    QString fFieldName;
    TFieldType fFieldType = ftUnknown;
    bool fReadOnly = true;
    bool fLoading = false;
    bool fModified = false;
    bool fHtmlBound = false;
    QByteArray fImageBytes;
    QStringList fMemoBlocks; // the memo's lines as last set
    QStringList fMemoLines;  // the same lines in the text
    QStringList fMemoBreaks; // what ended each of them in the text
    std::vector<QMetaObject::Connection> fConnections;

    QToolBar* fToolBar;
    QTabWidget* fPages;
    QWidget* fText;
    QWidget* fHex;
    QWidget* fImage;
    QWidget* fHtml;
    QPlainTextEdit* fMemo;
    TBkDbHexEditor* fHexEditor;
    QScrollArea* fImageArea;
    QLabel* fImageLabel;
    QCheckBox* fStretch;
    TBkDbBrowser* fBrowser;
};

// Shows the field editor modally on the dataset's current record: sets the
// dataset's read-only flag to readOnly, binds the field by its type and
// shows the dialog titled "Field: <name>".
void ShowDataEditor(TSQLite3CustomDataset* dataSet, const QString& fieldName, TFieldType fieldType,
                    bool readOnly);
