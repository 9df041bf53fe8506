// The options dialog: a tree of pages over the options of the configuration
// (SQL editor and code insight, editor font and highlighting colours, data
// types and dates, type mappings, extensions, user tools, the formatter with
// a preview, file associations, the grid font and the placement memory of
// the object editors). The main window copies the values of the simple
// controls after OK (ShowOptions); tools, mappings and extensions are edited
// in the configuration itself while the dialog is open, and Cancel re-reads
// the configuration file.
#pragma once

#include "lib/configuration.h"

#include <QDialog>
#include <QFont>
#include <QPushButton>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QsciScintilla;
class TBkFontSizeCombo;
class TSQLEditorFrame;
class TSqlHighlightLexer;
struct THighlightAttributes;

// The grid font of the configuration as a QFont, and back (the colour stays).
QFont FontOfData(const TFontData& data);
void AssignFontData(TFontData& data, const QFont& font);

// A button that shows a colour and lets the user choose another.
class TColorButton : public QPushButton {
    Q_OBJECT
public:
    explicit TColorButton(QWidget* parent = nullptr);
    // 0x00RRGGBB, or -1 for the editor's default.
    int Color() const { return fColor; }
    void SetColor(int value);
    // Runs the colour dialog; a chosen colour is set and reported.
    void Choose();

signals:
    void ColorChosen(int value);

private:
    int fColor = -1;
};

class TOptionsForm : public QDialog {
    Q_OBJECT
public:
    // Node indexes of the settings tree, in tree order.
    enum TOptionNode {
        onGeneral,
        onDataType,
        onExtensions,
        onTools,
        onOther,
        onSqlEditor,
        onEditorGeneral,
        onEditorDisplay,
        onFormatter
    };
    // The editable highlighting elements, in list order, with the rule range
    // each one edits.
    static const QList<QPair<const char*, QString>>& Elements();
    // The four lines of the display page's sample.
    static QString SampleText();
    static QString PreviewText();

    explicit TOptionsForm(QWidget* parent = nullptr);
    ~TOptionsForm() override;

    // The node selected when the dialog is shown; 0 selects nothing.
    void SetDefaultOption(int node) { fDefaultOption = node; }
    int DefaultOption() const { return fDefaultOption; }

    // ---- the values for the apply step -------------------------------------
    bool ShowLineNumber() const;
    int SQLHistoryCount() const;
    QString FontName() const;
    // Raises Exception when the size box holds no whole number.
    int FontSize() const;
    int MaxDataSize() const;
    int QueryTimeout() const;
    bool RememberForm() const;
    bool SyntaxCheck() const;
    bool KeywordComplete() const;
    bool ParenthesisMatch() const;
    bool SchemaComplete() const;
    TFormatCase KeywordCase() const;
    TFormatCase IdentifierCase() const;
    bool CommaNewline() const;
    int CommaAmount() const;
    QString TimeAM() const;
    QString TimePM() const;
    QString DateFormat() const;
    QString TimeFormat() const;
    // The first character of the box, or the character 0 when it is empty.
    QChar TimeSeparator() const;
    QChar DateSeparator() const;
    int TwoCentuaryDigit() const;
    TOutputDateFormat OutputFormat() const;
    TOutputDateFormat OutputDateFormat() const;
    TOutputDateFormat OutputTimeFormat() const;
    QStringList FileAssociations() const;
    bool StandardDateMode() const;
    // The font chosen for the data grids.
    QFont GridFont() const { return fGridFont; }

    // ---- components --------------------------------------------------------
    QTreeWidget* jstOptions() const { return fTree; }
    QStackedWidget* jplOptions() const { return fPages; }
    QPushButton* btnOk() const { return fOk; }
    QPushButton* btnCancel() const { return fCancel; }
    QPushButton* btnHelp() const { return fHelp; }
    QSpinBox* udSQLHistoryCount() const { return fHistoryCount; }
    QSpinBox* edtBusyTimeout() const { return fBusyTimeout; }
    QCheckBox* chkSyntaxCheck() const { return fSyntaxCheck; }
    QCheckBox* chkKeywordComplete() const { return fKeywordComplete; }
    QCheckBox* chkParenthesisMatch() const { return fParenthesisMatch; }
    QCheckBox* chkSchemaComplete() const { return fSchemaComplete; }
    QFontComboBox* cbbFont() const { return fFont; }
    TBkFontSizeCombo* cbbFontSize() const { return fFontSize; }
    QCheckBox* chkShowLineNumber() const { return fShowLineNumber; }
    QListWidget* lstElement() const { return fElements; }
    TColorButton* btnForeground() const { return fForeground; }
    TColorButton* btnBackground() const { return fBackground; }
    QCheckBox* chkBold() const { return fBold; }
    QCheckBox* chkItalic() const { return fItalic; }
    QCheckBox* chkUnderline() const { return fUnderline; }
    QsciScintilla* seSample() const { return fSample; }
    QTabWidget* pcDataType() const { return fDataTypeTabs; }
    QSpinBox* edtMaxDataSize() const { return fMaxDataSize; }
    QRadioButton* rbStandard() const { return fStandard; }
    QRadioButton* rbSQLite() const { return fSQLite; }
    QStackedWidget* pcDateMode() const { return fDateModePages; }
    QLineEdit* edtAM() const { return fAM; }
    QLineEdit* edtPM() const { return fPM; }
    QComboBox* cbbDateFormat() const { return fDateFormat; }
    QLineEdit* edtDateSeparator() const { return fDateSeparator; }
    QComboBox* cbbTimeFormat() const { return fTimeFormat; }
    QLineEdit* edtTimeSeparator() const { return fTimeSeparator; }
    QLineEdit* edtCentury() const { return fCentury; }
    QComboBox* cbbOutputFormat() const { return fOutputFormat; }
    QComboBox* cbbOutputDateFormat() const { return fOutputDateFormat; }
    QComboBox* cbbOutputTimeFormat() const { return fOutputTimeFormat; }
    QTreeWidget* lvMapping() const { return fMappings; }
    QPushButton* btnAddMap() const { return fAddMap; }
    QPushButton* btnDeleteMap() const { return fDeleteMap; }
    QPushButton* btnEditMap() const { return fEditMap; }
    QTreeWidget* lvExtension() const { return fExtensions; }
    QPushButton* btnAddExt() const { return fAddExt; }
    QPushButton* btnDeleteExt() const { return fDeleteExt; }
    QPushButton* btnEditExt() const { return fEditExt; }
    QListWidget* lstTools() const { return fTools; }
    QPushButton* btnAddTool() const { return fAddTool; }
    QPushButton* btnDeleteTool() const { return fDeleteTool; }
    QPushButton* btnEditTool() const { return fEditTool; }
    QComboBox* cbbKeywordCase() const { return fKeywordCase; }
    QComboBox* cbbIdentCase() const { return fIdentCase; }
    QCheckBox* chkCommaNewline() const { return fCommaNewline; }
    QSpinBox* edtCommaAmount() const { return fCommaAmount; }
    TSQLEditorFrame* frmPreview() const { return fPreview; }
    QListWidget* lstAssoc() const { return fAssoc; }
    QPushButton* btnAddAssoc() const { return fAddAssoc; }
    QPushButton* btnDeleteAssoc() const { return fDeleteAssoc; }
    QPushButton* btnEditAssoc() const { return fEditAssoc; }
    QCheckBox* chkRememberForm() const { return fRememberForm; }
    QPushButton* btnGridFont() const { return fGridFontButton; }

    // ---- commands ----------------------------------------------------------
    // Shows the page of a node of the settings tree.
    void SelectNode(int node);
    // The node whose page is visible.
    int CurrentNode() const;
    // The help page's context number of the visible page; 0 for none.
    int HelpContext() const;
    void AddMapping();
    void EditMapping();
    void DeleteMapping();
    void AddExtension();
    void EditExtension();
    void DeleteExtension();
    void AddTool();
    void EditTool();
    void DeleteTool();
    void AddAssociation();
    void EditAssociation();
    void DeleteAssociation();
    void ChooseGridFont();
    // Formats the preview's text with the formatter options as chosen.
    void FormatPreview();
    // The validation of "OK"; closes with OK when it passes.
    void btnOkClick();
    // Re-reads the configuration file and closes with Cancel.
    void btnCancelClick();
    // Leaving the dialog by any way but OK discards as Cancel does.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* CreateSqlEditorPage();
    QWidget* CreateDisplayPage();
    QWidget* CreateDataTypePage();
    QWidget* CreateExtensionsPage();
    QWidget* CreateToolsPage();
    QWidget* CreateFormatterPage();
    QWidget* CreateOtherPage();
    void CreateTree();
    void FormShow();
    void UpdateButtons();
    void RebuildSample();
    void FontChanged();
    void SizeEdited();
    bool CheckFontSize();
    void ElementChanged();
    void AttributeChanged();
    THighlightAttributes CurrentAttributes() const;
    void FillMappings();
    void FillExtensions();
    void FillTools();
    void ShowGridFont();
    void UpdateDateMode();

    int fDefaultOption = 0;
    bool fShownOnce = false;
    bool fLoadingElement = false;
    bool fCheckingSize = false;
    QFont fGridFont;

    QTreeWidget* fTree = nullptr;
    QList<QTreeWidgetItem*> fNodes;
    QStackedWidget* fPages = nullptr;
    QPushButton* fOk = nullptr;
    QPushButton* fCancel = nullptr;
    QPushButton* fHelp = nullptr;
    QWidget* fSqlEditorPage = nullptr;
    QWidget* fDisplayPage = nullptr;
    QWidget* fDataTypePage = nullptr;
    QWidget* fExtensionsPage = nullptr;
    QWidget* fToolsPage = nullptr;
    QWidget* fFormatterPage = nullptr;
    QWidget* fOtherPage = nullptr;

    QSpinBox* fHistoryCount = nullptr;
    QSpinBox* fBusyTimeout = nullptr;
    QCheckBox* fSyntaxCheck = nullptr;
    QCheckBox* fKeywordComplete = nullptr;
    QCheckBox* fParenthesisMatch = nullptr;
    QCheckBox* fSchemaComplete = nullptr;

    QFontComboBox* fFont = nullptr;
    TBkFontSizeCombo* fFontSize = nullptr;
    QCheckBox* fShowLineNumber = nullptr;
    QListWidget* fElements = nullptr;
    TColorButton* fForeground = nullptr;
    TColorButton* fBackground = nullptr;
    QCheckBox* fBold = nullptr;
    QCheckBox* fItalic = nullptr;
    QCheckBox* fUnderline = nullptr;
    QsciScintilla* fSample = nullptr;
    TSqlHighlightLexer* fSampleLexer = nullptr;

    QTabWidget* fDataTypeTabs = nullptr;
    QSpinBox* fMaxDataSize = nullptr;
    QRadioButton* fStandard = nullptr;
    QRadioButton* fSQLite = nullptr;
    QStackedWidget* fDateModePages = nullptr;
    QLineEdit* fAM = nullptr;
    QLineEdit* fPM = nullptr;
    QComboBox* fDateFormat = nullptr;
    QLineEdit* fDateSeparator = nullptr;
    QComboBox* fTimeFormat = nullptr;
    QLineEdit* fTimeSeparator = nullptr;
    QLineEdit* fCentury = nullptr;
    QComboBox* fOutputFormat = nullptr;
    QComboBox* fOutputDateFormat = nullptr;
    QComboBox* fOutputTimeFormat = nullptr;
    QTreeWidget* fMappings = nullptr;
    QPushButton* fAddMap = nullptr;
    QPushButton* fDeleteMap = nullptr;
    QPushButton* fEditMap = nullptr;

    QTreeWidget* fExtensions = nullptr;
    QPushButton* fAddExt = nullptr;
    QPushButton* fDeleteExt = nullptr;
    QPushButton* fEditExt = nullptr;

    QListWidget* fTools = nullptr;
    QPushButton* fAddTool = nullptr;
    QPushButton* fDeleteTool = nullptr;
    QPushButton* fEditTool = nullptr;

    QComboBox* fKeywordCase = nullptr;
    QComboBox* fIdentCase = nullptr;
    QCheckBox* fCommaNewline = nullptr;
    QSpinBox* fCommaAmount = nullptr;
    TSQLEditorFrame* fPreview = nullptr;

    QListWidget* fAssoc = nullptr;
    QPushButton* fAddAssoc = nullptr;
    QPushButton* fDeleteAssoc = nullptr;
    QPushButton* fEditAssoc = nullptr;
    QCheckBox* fRememberForm = nullptr;
    QPushButton* fGridFontButton = nullptr;
};
