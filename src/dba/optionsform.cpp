/*
 * Builds the options dialog, loads the configuration into its controls and offers the edited
 * values through getters. The constructor creates the pages first, then the tree that selects
 * them; the first show event runs FormShow, which fills the controls. Edits take two routes:
 * mappings, extensions and tools are changed in the configuration itself, and highlighting in the
 * shared rules, while the other settings stay in the controls until they are read. OK only checks
 * the input and accepts. Cancel loads the configuration again to drop the list edits.
 */
#include "dba/optionsform.h"

#include "db/dmglobal.h"
#include "dba/tooldialogs.h"
#include "editor/sqleditorframe.h"
#include "editor/sqlhighlighter.h"
#include "lib/exception.h"
#include "lib/gettext.h"
#include "lib/messages.h"
#include "parser/format.h"
#include "parser/formatteroptions.h"
#include "ui/fontsizecombo.h"
#include "ui/inputform.h"
#include "ui/translate.h"

#include <Qsci/qsciscintilla.h>

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <climits>
#include <memory>

namespace {

// Kept untranslated here and passed through Tr when the message is shown.
constexpr const char* kInvalidFontSize = TrNoop("ERROR:Invalid Font Size!");

// Used by the list handlers, which edit the configuration directly and can do nothing without one.
// FormShow and the constructor ask Configuration() themselves instead, so the dialog can still be
// built when none is loaded.
TConfiguration& Config() {
    TConfiguration* config = Configuration();
    if (!config) throw Exception(QStringLiteral("The configuration is not loaded"));
    return *config;
}

// The rules the dialog edits: the data module's, or a private copy where
// there is no data module.
THighlighterRules& Rules() {
    if (TdmGlobal* module = dmGlobal()) return module->Highlighter();
    // Created on first use and kept until the program ends, so edits made without a data module
    // survive from one dialog to the next.
    static THighlighterRules own = THighlighterRules::BuiltIn();
    return own;
}

// The caption arrives untranslated, marked with TrNoop at the call; TranslateComponent handles it
// at the end of the constructor. The object name is set so that the widget can be found by it.
QPushButton* Button(const char* caption, const char* name, QWidget* parent) {
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

QCheckBox* CheckBox(const char* caption, const char* name, QWidget* parent) {
    auto* box = new QCheckBox(QString::fromLatin1(caption), parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// A list with "Add", "Delete" and "Edit" beside it.
QWidget* ListWithButtons(QWidget* list, QPushButton* add, QPushButton* remove, QPushButton* edit,
                         QWidget* parent) {
    // The list and the buttons become children of this holder through its layout, whatever parent
    // they were created with. The caller still has to put the returned holder into a layout of its
    // own.
    auto* holder = new QWidget(parent);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(list, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addWidget(edit);
    buttons->addStretch();
    row->addLayout(buttons);
    return holder;
}

// Gives text such as "Courier New, 10" for the caption of the grid font button.
QString FontText(const QFont& font) {
    return QStringLiteral("%1, %2").arg(font.family()).arg(font.pointSize());
}

// A current item that is not selected counts as no row, so the result is -1 and Edit and Delete
// stay off. Callers use the number as an index into the matching collection, which works because
// the rows are top-level items in collection order.
int CurrentRow(const QTreeWidget* tree) {
    const QTreeWidgetItem* item = tree->currentItem();
    return item && item->isSelected() ? tree->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)) : -1;
}

int CurrentRow(const QListWidget* list) {
    const QListWidgetItem* item = list->currentItem();
    return item && item->isSelected() ? list->row(item) : -1;
}

} // namespace

// An empty name or a size of 0 or less leaves the application's default in place, so incomplete
// stored data still gives a usable font.
QFont FontOfData(const TFontData& data) {
    QFont font;
    if (!data.Name().isEmpty()) font.setFamily(data.Name());
    if (data.Size() > 0) font.setPointSize(data.Size());
    font.setBold(data.Style().testFlag(fsBold));
    font.setItalic(data.Style().testFlag(fsItalic));
    font.setUnderline(data.Style().testFlag(fsUnderline));
    font.setStrikeOut(data.Style().testFlag(fsStrikeOut));
    return font;
}

void AssignFontData(TFontData& data, const QFont& font) {
    data.SetName(font.family());
    // QFont reports -1 as point size when the font was set in pixels. The stored size is kept
    // then, instead of being overwritten with a value that is no size.
    if (font.pointSize() > 0) data.SetSize(font.pointSize());
    TFontStyles style;
    style.setFlag(fsBold, font.bold());
    style.setFlag(fsItalic, font.italic());
    style.setFlag(fsUnderline, font.underline());
    style.setFlag(fsStrikeOut, font.strikeOut());
    data.SetStyle(style);
}

// ---------------------------------------------------------------------------
// TColorButton

TColorButton::TColorButton(QWidget* parent) : QPushButton(parent) {
    // The caption is either a colour code or a text already translated, so the later translation
    // pass has to leave it alone.
    setProperty("noTranslate", true);
    SetColor(-1);
    connect(this, &QPushButton::clicked, this, &TColorButton::Choose);
}

// Keeps fColor either at -1, meaning the default colour, or between 0 and 0xFFFFFF. Any negative
// value becomes -1 and bits above the 24 colour bits are cut off. It does not emit ColorChosen, so
// loading a colour from code is not taken for a choice by the user.
void TColorButton::SetColor(int value) {
    fColor = value < 0 ? -1 : value & 0xFFFFFF;
    if (fColor < 0) {
        setText(Tr("Default"));
        setStyleSheet(QString());
    } else {
        const QColor color = QColor::fromRgb(static_cast<QRgb>(fColor) | 0xFF000000u);
        setText(color.name());
        // Picks a text colour that stays readable on the chosen one. White has lightness 255 and
        // gets black text; 0x000080 has lightness 64 and gets white text.
        const QString ink = color.lightness() > 128 ? QStringLiteral("black") : QStringLiteral("white");
        setStyleSheet(QStringLiteral("background-color: %1; color: %2;").arg(color.name(), ink));
    }
}

void TColorButton::Choose() {
    const QColor start = fColor < 0 ? QColor(Qt::black) : QColor::fromRgb(static_cast<QRgb>(fColor));
    const QColor chosen = QColorDialog::getColor(start, this);
    // The colour dialog returns an invalid colour when it is cancelled; the button then keeps its
    // colour and no signal is sent.
    if (!chosen.isValid()) return;
    SetColor(static_cast<int>(chosen.rgb() & 0xFFFFFF));
    // Sent only from here, after the new colour is stored, so a receiver that reads Color() sees
    // the new value.
    emit ColorChosen(fColor);
}

// ---------------------------------------------------------------------------
// TOptionsForm: creation

const QList<QPair<const char*, QString>>& TOptionsForm::Elements() {
    // Pairs the caption shown in the list with the name of the highlighting rule. The list is
    // filled in this order and a row number is used as an index here, so rows must not be sorted
    // or inserted separately. The captions are translated on display, the rule names never.
    static const QList<QPair<const char*, QString>> elements = {
        {TrNoop("Keyword"), TSqlHighlightLexer::kKeywords},
        {TrNoop("Pragma"), TSqlHighlightLexer::kPragma},
        {TrNoop("Operator"), TSqlHighlightLexer::kOperator},
        {TrNoop("DataType"), TSqlHighlightLexer::kDataType},
        {TrNoop("Function"), TSqlHighlightLexer::kFunctions},
        {TrNoop("Identifier"), TSqlHighlightLexer::kIdentifier},
        {TrNoop("String"), TSqlHighlightLexer::kString},
        {TrNoop("Comment "), TSqlHighlightLexer::kComment}};
    return elements;
}

QString TOptionsForm::SampleText() {
    return QStringLiteral("Select * from sqlite_master where a<>1\n"
                          "Pragma auto_vacuum\n"
                          "/*Create Test Table*/\n"
                          "Create Table test(\"F1\" Text default current_date)");
}

QString TOptionsForm::PreviewText() {
    // Four columns and a comparison on one line give the case and comma settings something to act
    // on.
    return QStringLiteral("select Field1, Field2, Field3, Field4 from Table1 where Field1<>Field2");
}

TOptionsForm::TOptionsForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("OptionsForm"));
    setWindowTitle(TrNoop("Options"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(760, 540);

    fTree = new QTreeWidget(this);
    fTree->setObjectName(QStringLiteral("jstOptions"));
    fTree->setHeaderHidden(true);
    fTree->setProperty("noTranslate", true); // captions are set translated
    fTree->setMaximumWidth(200);
    fPages = new QStackedWidget(this);
    fPages->setObjectName(QStringLiteral("jplOptions"));
    // The pages come before the tree, since CreateTree looks up each page's index in fPages. They
    // also come before any call of UpdateButtons, which touches the lists of four different pages.
    fDataTypePage = CreateDataTypePage();
    fExtensionsPage = CreateExtensionsPage();
    fToolsPage = CreateToolsPage();
    fOtherPage = CreateOtherPage();
    fSqlEditorPage = CreateSqlEditorPage();
    fDisplayPage = CreateDisplayPage();
    fFormatterPage = CreateFormatterPage();
    for (QWidget* page : {fDataTypePage, fExtensionsPage, fToolsPage, fOtherPage, fSqlEditorPage,
                          fDisplayPage, fFormatterPage})
        fPages->addWidget(page);
    CreateTree();

    fOk = Button(TrNoop("OK"), "btnOk", this);
    fOk->setDefault(true);
    fCancel = Button(TrNoop("Cancel"), "btnCancel", this);
    fHelp = Button(TrNoop("Help"), "btnHelp", this);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(fOk, QDialogButtonBox::AcceptRole);
    buttons->addButton(fCancel, QDialogButtonBox::RejectRole);
    buttons->addButton(fHelp, QDialogButtonBox::HelpRole);
    connect(fOk, &QPushButton::clicked, this, &TOptionsForm::btnOkClick);
    connect(fCancel, &QPushButton::clicked, this, &TOptionsForm::btnCancelClick);
    connect(fHelp, &QPushButton::clicked, this, [this] {
        // A context of 0 means the current page has no help topic, and the button does nothing.
        const int context = HelpContext();
        if (context == 0) return;
        // The file name is appended directly, so HelpFile() has to end with a directory separator.
        const QString index = TConfiguration::HelpFile() + QLatin1String("index.html");
        if (!QFileInfo::exists(index)) {
            MsgError(Tr("The help pages are missing: %1").arg(index));
            return;
        }
        QUrl url = QUrl::fromLocalFile(index);
        // The topic is passed as the anchor of the page: context 110 opens index.html#context110.
        url.setFragment(QStringLiteral("context%1").arg(context));
        QDesktopServices::openUrl(url);
    });

    auto* body = new QHBoxLayout;
    body->addWidget(fTree);
    body->addWidget(fPages, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(buttons);

    // FormCreate: the sample with the global rules, the grid font, the
    // element list on its first entry, the output lists.
    if (TConfiguration* config = Configuration())
        fGridFont = FontOfData(*config->GeneralOptions()->GridFont());
    ShowGridFont();
    fElements->setCurrentRow(0);
    // Called directly so that the attribute controls are loaded whether or not selecting row 0
    // sent a signal.
    ElementChanged();
    UpdateButtons();
    // Runs last so that it reaches every widget created above with an untranslated caption.
    // Widgets whose text is data, or is translated already, are marked with the noTranslate
    // property.
    TranslateComponent(this);
}

TOptionsForm::~TOptionsForm() = default;

// The position of an entry in the array becomes its number in fNodes, the number SelectNode and
// CurrentNode work with. Inserting or moving an entry therefore changes the meaning of node
// numbers used elsewhere, and of the parent numbers inside the array.
void TOptionsForm::CreateTree() {
    struct TNode {
        const char* caption;
        int parent; // -1: a top node
        QWidget* page;
    };
    // A parent has to stand before its children because fNodes is filled while the loop runs.
    // Parent 0 is the first "General" and parent 5 is "SQL Editor". The two top nodes have no page
    // of their own and show the page of their first child.
    const TNode nodes[] = {{TrNoop("General"), -1, fDataTypePage},
                           {TrNoop("Data Type"), 0, fDataTypePage},
                           {TrNoop("Loadable Extensions"), 0, fExtensionsPage},
                           {TrNoop("Tools"), 0, fToolsPage},
                           {TrNoop("Other"), 0, fOtherPage},
                           {TrNoop("SQL Editor"), -1, fSqlEditorPage},
                           {TrNoop("General"), 5, fSqlEditorPage},
                           {TrNoop("Display"), 5, fDisplayPage},
                           {TrNoop("SQL Formatter"), 5, fFormatterPage}};
    for (const TNode& node : nodes) {
        auto* item = node.parent < 0 ? new QTreeWidgetItem(fTree) : new QTreeWidgetItem(fNodes[node.parent]);
        item->setText(0, Tr(node.caption));
        // The page index is stored with the item, so the handler below and SelectNode can switch
        // pages without knowing the array.
        item->setData(0, Qt::UserRole, fPages->indexOf(node.page));
        fNodes << item;
    }
    fTree->expandAll();
    connect(fTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // The item is null when the tree loses its current item; the page then stays as it is.
        if (item) fPages->setCurrentIndex(item->data(0, Qt::UserRole).toInt());
    });
}

QWidget* TOptionsForm::CreateSqlEditorPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsSqlEditor"));
    fHistoryCount = new QSpinBox(page);
    fHistoryCount->setObjectName(QStringLiteral("udSQLHistoryCount"));
    // setValue clamps to this range, so a stored count of 100 is shown and returned as 50.
    fHistoryCount->setRange(10, 50);
    fHistoryCount->setSingleStep(5);
    // Only the buttons change the number: it stays on the steps of 5.
    if (auto* edit = fHistoryCount->findChild<QLineEdit*>()) edit->setReadOnly(true);
    fBusyTimeout = new QSpinBox(page);
    fBusyTimeout->setObjectName(QStringLiteral("edtBusyTimeout"));
    // The value is in seconds, as the label beside it says. The upper end is the largest int, so a
    // stored timeout is cut only when it is negative.
    fBusyTimeout->setRange(0, INT_MAX);
    auto* timeout = new QHBoxLayout;
    timeout->addWidget(fBusyTimeout);
    timeout->addWidget(new QLabel(TrNoop("Second(s)"), page));
    timeout->addStretch();

    auto* insight = new QGroupBox(TrNoop("Code Insight"), page);
    insight->setObjectName(QStringLiteral("gbCodeInsight"));
    fSyntaxCheck = CheckBox(TrNoop("Syntax Check"), "chkSyntaxCheck", insight);
    fKeywordComplete = CheckBox(TrNoop("Keyword Autocomplete"), "chkKeywordComplete", insight);
    fParenthesisMatch = CheckBox(TrNoop("Parenthesis Match"), "chkParenthesisMatch", insight);
    fSchemaComplete = CheckBox(TrNoop("Schema Complete"), "chkSchemaComplete", insight);
    auto* boxes = new QVBoxLayout(insight);
    for (QCheckBox* box : {fSyntaxCheck, fKeywordComplete, fParenthesisMatch, fSchemaComplete})
        boxes->addWidget(box);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->addRow(TrNoop("SQL History Count"), fHistoryCount);
    form->addRow(TrNoop("Busy timeout"), timeout);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addWidget(insight);
    layout->addStretch();
    return page;
}

QWidget* TOptionsForm::CreateDisplayPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsEditorDisplay"));
    fFont = new QFontComboBox(page);
    fFont->setObjectName(QStringLiteral("cbbFont"));
    // Limits the list to fixed-width fonts. The box is still editable, and FormShow writes the
    // stored name into it even if the list does not offer that name.
    fFont->setFontFilters(QFontComboBox::MonospacedFonts);
    fFont->setProperty("noTranslate", true);
    fFontSize = new TBkFontSizeCombo(page);
    fFontSize->setObjectName(QStringLiteral("cbbFontSize"));
    fFontSize->setProperty("noTranslate", true);
    // Sends the focus events of the size box through eventFilter, which checks the text when the
    // user leaves the box.
    fFontSize->installEventFilter(this);
    fShowLineNumber = CheckBox(TrNoop("Show Line Number"), "chkShowLineNumber", page);
    // These handlers lead to RebuildSample, which uses fSample and fSampleLexer, created further
    // down. Nothing may change the font, size or line number controls before the page is complete.
    connect(fFont, &QFontComboBox::currentTextChanged, this, [this] { FontChanged(); });
    connect(fFontSize, &QComboBox::editTextChanged, this, [this] { SizeEdited(); });
    connect(fShowLineNumber, &QCheckBox::toggled, this, [this] { RebuildSample(); });

    auto* fontRow = new QHBoxLayout;
    fontRow->addWidget(new QLabel(TrNoop("Font"), page));
    fontRow->addWidget(fFont, 1);
    fontRow->addWidget(new QLabel(TrNoop("Size"), page));
    fontRow->addWidget(fFontSize);
    fontRow->addWidget(fShowLineNumber);

    fElements = new QListWidget(page);
    fElements->setObjectName(QStringLiteral("lstElement"));
    fElements->setProperty("noTranslate", true);
    // One row for each entry, in the same order, so that the current row leads back to the rule
    // name.
    for (const auto& element : Elements())
        fElements->addItem(Tr(element.first));
    connect(fElements, &QListWidget::currentRowChanged, this, [this] { ElementChanged(); });
    fForeground = new TColorButton(page);
    fForeground->setObjectName(QStringLiteral("btnForeground"));
    fBackground = new TColorButton(page);
    fBackground->setObjectName(QStringLiteral("btnBackground"));
    auto* attributes = new QGroupBox(TrNoop("Text Attribute"), page);
    attributes->setObjectName(QStringLiteral("gbTextAttribute"));
    fBold = CheckBox(TrNoop("Bold"), "chkBold", attributes);
    fItalic = CheckBox(TrNoop("Italic"), "chkItalic", attributes);
    fUnderline = CheckBox(TrNoop("Underline"), "chkUnderline", attributes);
    auto* flags = new QHBoxLayout(attributes);
    for (QCheckBox* box : {fBold, fItalic, fUnderline}) {
        flags->addWidget(box);
        connect(box, &QCheckBox::toggled, this, [this] { AttributeChanged(); });
    }
    // The colour buttons report only choices made by the user, while the check boxes above also
    // signal when code sets them. That difference is why ElementChanged needs its loading flag.
    for (TColorButton* button : {fForeground, fBackground})
        connect(button, &TColorButton::ColorChosen, this, [this] { AttributeChanged(); });

    auto* colours = new QFormLayout;
    colours->addRow(TrNoop("Foreground Color:"), fForeground);
    colours->addRow(TrNoop("Background Color:"), fBackground);
    auto* right = new QVBoxLayout;
    right->addLayout(colours);
    right->addWidget(attributes);
    right->addStretch();
    auto* elementRow = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(TrNoop("Element:"), page));
    left->addWidget(fElements);
    elementRow->addLayout(left, 1);
    elementRow->addLayout(right, 1);

    fSample = new QsciScintilla(page);
    fSample->setObjectName(QStringLiteral("seSample"));
    fSample->setUtf8(true);
    // The sample is coloured by the lexer class that also supplies the rule names in Elements().
    // RebuildSample gives it the rules and the font.
    fSampleLexer = new TSqlHighlightLexer(fSample);
    fSample->setLexer(fSampleLexer);
    fSample->setReadOnly(true);
    fSample->setMarginType(0, QsciScintilla::NumberMargin);
    fSample->setMinimumHeight(110);

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(fontRow);
    layout->addLayout(elementRow);
    layout->addWidget(fSample, 1);
    return page;
}

QWidget* TOptionsForm::CreateDataTypePage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsDataType"));
    fDataTypeTabs = new QTabWidget(page);
    fDataTypeTabs->setObjectName(QStringLiteral("pcDataType"));

    // Tab "Data Type"
    auto* types = new QWidget(fDataTypeTabs);
    fMaxDataSize = new QSpinBox(types);
    fMaxDataSize->setObjectName(QStringLiteral("edtMaxDataSize"));
    // A stored size below 1 is raised to 1 by setValue.
    fMaxDataSize->setRange(1, INT_MAX);
    auto* dates = new QGroupBox(TrNoop("DateTime Setting"), types);
    dates->setObjectName(QStringLiteral("gbDateTime"));
    fStandard = new QRadioButton(TrNoop("Standard"), dates);
    fStandard->setObjectName(QStringLiteral("rbStandard"));
    fSQLite = new QRadioButton(TrNoop("SQLite"), dates);
    fSQLite->setObjectName(QStringLiteral("rbSQLite"));
    // Checked before the signal is connected, because UpdateDateMode uses fDateModePages, which
    // does not exist yet at this point.
    fStandard->setChecked(true);
    // One connection is enough: the two radio buttons share a parent and exclude each other, so
    // choosing either of them toggles fStandard.
    connect(fStandard, &QRadioButton::toggled, this, [this] { UpdateDateMode(); });
    fDateModePages = new QStackedWidget(dates);
    fDateModePages->setObjectName(QStringLiteral("pcDateMode"));

    auto* standard = new QWidget(fDateModePages);
    fAM = new QLineEdit(standard);
    fAM->setObjectName(QStringLiteral("edtAM"));
    fPM = new QLineEdit(standard);
    fPM->setObjectName(QStringLiteral("edtPM"));
    fDateFormat = new QComboBox(standard);
    fDateFormat->setObjectName(QStringLiteral("cbbDateFormat"));
    fDateFormat->setEditable(true);
    // The entries are format patterns that DateFormat() returns as shown, so a translated text
    // would end up as a pattern.
    fDateFormat->setProperty("noTranslate", true);
    fDateFormat->addItems({"yyyy/MM/dd", "yy/MM/dd", "yy/M/d", "yyyy/M/d", "yy/MM/dd' ('ddd')'",
                           "yy/M/d' ('ddd')'", "yyyy/MM/dd' ('ddd')'", "yyyy-MM-dd"});
    fDateSeparator = new QLineEdit(standard);
    fDateSeparator->setObjectName(QStringLiteral("edtDateSeparator"));
    // One character at most, matching DateSeparator(), which returns only the first.
    fDateSeparator->setMaxLength(1);
    fTimeFormat = new QComboBox(standard);
    fTimeFormat->setObjectName(QStringLiteral("cbbTimeFormat"));
    fTimeFormat->setEditable(true);
    fTimeFormat->setProperty("noTranslate", true);
    fTimeFormat->addItems({"H:mm:ss", "HH:mm:ss", "tt h:mm:ss", "tt hh:mm:ss"});
    fTimeSeparator = new QLineEdit(standard);
    fTimeSeparator->setObjectName(QStringLiteral("edtTimeSeparator"));
    fTimeSeparator->setMaxLength(1);
    fCentury = new QLineEdit(standard);
    fCentury->setObjectName(QStringLiteral("edtCentury"));
    // Limits typing to a number from 0 to 99. The validator does not rule out an empty field;
    // btnOkClick checks for that.
    fCentury->setValidator(new QIntValidator(0, 99, fCentury));
    auto* standardForm = new QFormLayout(standard);
    standardForm->addRow(TrNoop("AM Designator:"), fAM);
    standardForm->addRow(TrNoop("PM Designator:"), fPM);
    standardForm->addRow(TrNoop("Date Format:"), fDateFormat);
    standardForm->addRow(TrNoop("Date Separator:"), fDateSeparator);
    standardForm->addRow(TrNoop("Time Format:"), fTimeFormat);
    standardForm->addRow(TrNoop("Time Separator:"), fTimeSeparator);
    standardForm->addRow(TrNoop("Two Digit Year Century Window"), fCentury);

    auto* output = new QWidget(fDateModePages);
    // Builds a box whose entries carry their TOutputDateFormat value as item data. The getters and
    // FormShow go by that data and not by the row, so entries can be reordered or left out, as the
    // date and time boxes do by offering only some of the formats. The initial value has to be
    // among the entries, or the box starts without a selection.
    const auto outputList = [output](const char* name, std::initializer_list<QPair<const char*, int>> entries,
                                     int initial) {
        auto* box = new QComboBox(output);
        box->setObjectName(QString::fromLatin1(name));
        box->setProperty("noTranslate", true);
        for (const auto& [text, value] : entries)
            box->addItem(QString::fromLatin1(text), value);
        box->setCurrentIndex(box->findData(initial));
        return box;
    };
    fOutputFormat = outputList("cbbOutputFormat",
                               {{"YYYY-MM-DD HH:MM", dof2},
                                {"YYYY-MM-DD HH:MM:SS", dof3},
                                {"YYYY-MM-DD HH:MM:SS.SSS", dof4},
                                {"YYYY-MM-DDTHH:MM", dof5},
                                {"YYYY-MM-DDTHH:MM:SS", dof6},
                                {"YYYY-MM-DDTHH:MM:SS.SSS", dof7},
                                {"DDDDDDDDDD", dof12}},
                               dof6);
    fOutputDateFormat =
        outputList("cbbOutputDateFormat", {{"YYYY-MM-DD", dof1}, {"DDDDDDDDDD", dof12}}, dof1);
    fOutputTimeFormat = outputList("cbbOutputTimeFormat",
                                   {{"HH:MM", dof8}, {"HH:MM:SS", dof9}, {"HH:MM:SS.SSS", dof10}}, dof9);
    auto* outputForm = new QFormLayout(output);
    outputForm->addRow(TrNoop("Output Datetime Format"), fOutputFormat);
    outputForm->addRow(TrNoop("Output Date Format"), fOutputDateFormat);
    outputForm->addRow(TrNoop("Output Time Format"), fOutputTimeFormat);
    // The order matters: UpdateDateMode shows page 0 for the standard mode and page 1 for the
    // SQLite mode.
    fDateModePages->addWidget(standard);
    fDateModePages->addWidget(output);

    auto* modes = new QHBoxLayout;
    modes->addWidget(fStandard);
    modes->addWidget(fSQLite);
    modes->addStretch();
    auto* datesLayout = new QVBoxLayout(dates);
    datesLayout->addLayout(modes);
    datesLayout->addWidget(fDateModePages);
    auto* size = new QFormLayout;
    size->addRow(TrNoop("Max String Size"), fMaxDataSize);
    auto* typesLayout = new QVBoxLayout(types);
    typesLayout->addLayout(size);
    typesLayout->addWidget(dates);
    typesLayout->addStretch();

    // Tab "Data Mapping"
    auto* mapping = new QWidget(fDataTypeTabs);
    auto* mappingGroup = new QGroupBox(TrNoop("Data Type Mapping"), mapping);
    fMappings = new QTreeWidget(mappingGroup);
    fMappings->setObjectName(QStringLiteral("lvMapping"));
    fMappings->setRootIsDecorated(false);
    fMappings->setHeaderLabels({Tr("Declared Type"), Tr("Mapped To")});
    fAddMap = Button(TrNoop("Add"), "btnAddMap", mappingGroup);
    fDeleteMap = Button(TrNoop("Delete"), "btnDeleteMap", mappingGroup);
    fEditMap = Button(TrNoop("Edit"), "btnEditMap", mappingGroup);
    auto* mappingBox = new QVBoxLayout(mappingGroup);
    mappingBox->addWidget(ListWithButtons(fMappings, fAddMap, fDeleteMap, fEditMap, mappingGroup));
    auto* mappingLayout = new QVBoxLayout(mapping);
    mappingLayout->addWidget(mappingGroup);
    connect(fAddMap, &QPushButton::clicked, this, &TOptionsForm::AddMapping);
    connect(fEditMap, &QPushButton::clicked, this, &TOptionsForm::EditMapping);
    connect(fDeleteMap, &QPushButton::clicked, this, &TOptionsForm::DeleteMapping);
    // The signal passes an item and a column that EditMapping does not take, so a lambda drops
    // them. EditMapping finds the row itself.
    connect(fMappings, &QTreeWidget::itemDoubleClicked, this, [this] { EditMapping(); });
    // Keeps Edit and Delete in step with the selection; the extension, tool and association lists
    // do the same.
    connect(fMappings, &QTreeWidget::itemSelectionChanged, this, &TOptionsForm::UpdateButtons);

    fDataTypeTabs->addTab(types, TrNoop("Data Type"));
    fDataTypeTabs->addTab(mapping, TrNoop("Data Mapping"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(fDataTypeTabs);
    return page;
}

QWidget* TOptionsForm::CreateExtensionsPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsExtensions"));
    auto* group = new QGroupBox(TrNoop("Loadable Extension"), page);
    fExtensions = new QTreeWidget(group);
    fExtensions->setObjectName(QStringLiteral("lvExtension"));
    fExtensions->setRootIsDecorated(false);
    fExtensions->setHeaderLabels({Tr("Extension"), Tr("Library File")});
    fAddExt = Button(TrNoop("Add"), "btnAddExt", group);
    fDeleteExt = Button(TrNoop("Delete"), "btnDeleteExt", group);
    fEditExt = Button(TrNoop("Edit"), "btnEditExt", group);
    auto* box = new QVBoxLayout(group);
    box->addWidget(ListWithButtons(fExtensions, fAddExt, fDeleteExt, fEditExt, group));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(group);
    connect(fAddExt, &QPushButton::clicked, this, &TOptionsForm::AddExtension);
    connect(fEditExt, &QPushButton::clicked, this, &TOptionsForm::EditExtension);
    connect(fDeleteExt, &QPushButton::clicked, this, &TOptionsForm::DeleteExtension);
    // A double click makes the row current and selected first, so EditExtension finds it through
    // CurrentRow.
    connect(fExtensions, &QTreeWidget::itemDoubleClicked, this, [this] { EditExtension(); });
    connect(fExtensions, &QTreeWidget::itemSelectionChanged, this, &TOptionsForm::UpdateButtons);
    return page;
}

QWidget* TOptionsForm::CreateToolsPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsTools"));
    auto* group = new QGroupBox(TrNoop("User Custom Tools"), page);
    fTools = new QListWidget(group);
    fTools->setObjectName(QStringLiteral("lstTools"));
    fTools->setProperty("noTranslate", true); // the tools' titles are the user's own
    fAddTool = Button(TrNoop("Add"), "btnAddTool", group);
    fDeleteTool = Button(TrNoop("Delete"), "btnDeleteTool", group);
    fEditTool = Button(TrNoop("Edit"), "btnEditTool", group);
    auto* box = new QVBoxLayout(group);
    box->addWidget(new QLabel(TrNoop("Tools"), group));
    box->addWidget(ListWithButtons(fTools, fAddTool, fDeleteTool, fEditTool, group));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(group);
    connect(fAddTool, &QPushButton::clicked, this, &TOptionsForm::AddTool);
    connect(fEditTool, &QPushButton::clicked, this, &TOptionsForm::EditTool);
    connect(fDeleteTool, &QPushButton::clicked, this, &TOptionsForm::DeleteTool);
    connect(fTools, &QListWidget::itemDoubleClicked, this, [this] { EditTool(); });
    connect(fTools, &QListWidget::itemSelectionChanged, this, &TOptionsForm::UpdateButtons);
    return page;
}

QWidget* TOptionsForm::CreateFormatterPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsFormatter"));
    const auto caseBox = [page](const char* name) {
        auto* box = new QComboBox(page);
        box->setObjectName(QString::fromLatin1(name));
        // The order of the entries has to match the values of TFormatCase, because FormShow uses
        // the value as the row and KeywordCase and IdentifierCase turn the row back into the
        // value. A new case needs the same position in both.
        for (const char* text :
             {TrNoop("Unchanged"), TrNoop("Uppercase"), TrNoop("Lowercase"), TrNoop("First char uppercase")})
            box->addItem(QString::fromLatin1(text));
        return box;
    };
    fKeywordCase = caseBox("cbbKeywordCase");
    fIdentCase = caseBox("cbbIdentCase");
    fCommaNewline = CheckBox(TrNoop("Output newline after comma of every"), "chkCommaNewline", page);
    fCommaAmount = new QSpinBox(page);
    fCommaAmount->setObjectName(QStringLiteral("edtCommaAmount"));
    fCommaAmount->setRange(1, 15);
    fPreview = new TSQLEditorFrame(page);
    fPreview->setObjectName(QStringLiteral("frmPreview"));
    // The preview shows a fixed statement, so the editor's code insight and its worker thread are
    // switched off for it.
    fPreview->SetCodeInsightEnabled(false);
    fPreview->WorkerThread()->SetEnabled(false);
    fPreview->SetReadOnly(true);
    // Each of the four controls runs FormatPreview directly, so the preview follows a change at
    // once. FormShow blocks these signals while it loads the stored values.
    for (QComboBox* box : {fKeywordCase, fIdentCase})
        connect(box, &QComboBox::currentIndexChanged, this, &TOptionsForm::FormatPreview);
    connect(fCommaNewline, &QCheckBox::toggled, this, &TOptionsForm::FormatPreview);
    connect(fCommaAmount, &QSpinBox::valueChanged, this, &TOptionsForm::FormatPreview);

    auto* form = new QFormLayout;
    form->addRow(TrNoop("Keyword case"), fKeywordCase);
    form->addRow(TrNoop("Identifier case"), fIdentCase);
    auto* comma = new QHBoxLayout;
    comma->addWidget(fCommaNewline);
    comma->addWidget(fCommaAmount);
    comma->addWidget(new QLabel(TrNoop("columns in column list"), page));
    comma->addStretch();
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addLayout(comma);
    layout->addWidget(new QLabel(TrNoop("Preview"), page));
    layout->addWidget(fPreview, 1);
    return page;
}

QWidget* TOptionsForm::CreateOtherPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsOther"));
    auto* group = new QGroupBox(TrNoop("File Associations"), page);
    fAssoc = new QListWidget(group);
    fAssoc->setObjectName(QStringLiteral("lstAssoc"));
    fAssoc->setProperty("noTranslate", true);
    fAddAssoc = Button(TrNoop("Add"), "btnAddAssoc", group);
    fDeleteAssoc = Button(TrNoop("Delete"), "btnDeleteAssoc", group);
    fEditAssoc = Button(TrNoop("Edit"), "btnEditAssoc", group);
    auto* box = new QVBoxLayout(group);
    box->addWidget(ListWithButtons(fAssoc, fAddAssoc, fDeleteAssoc, fEditAssoc, group));
    fRememberForm = CheckBox(TrNoop("Remember Schema Window Placement"), "chkRememberForm", page);
    fGridFontButton = new QPushButton(page);
    fGridFontButton->setObjectName(QStringLiteral("btnGridFont"));
    fGridFontButton->setProperty("noTranslate", true); // shows the font; the caption is set translated
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(group, 1);
    layout->addWidget(fRememberForm);
    layout->addWidget(fGridFontButton);
    layout->addStretch();
    connect(fAddAssoc, &QPushButton::clicked, this, &TOptionsForm::AddAssociation);
    connect(fEditAssoc, &QPushButton::clicked, this, &TOptionsForm::EditAssociation);
    connect(fDeleteAssoc, &QPushButton::clicked, this, &TOptionsForm::DeleteAssociation);
    connect(fAssoc, &QListWidget::itemDoubleClicked, this, [this] { EditAssociation(); });
    connect(fAssoc, &QListWidget::itemSelectionChanged, this, &TOptionsForm::UpdateButtons);
    connect(fGridFontButton, &QPushButton::clicked, this, &TOptionsForm::ChooseGridFont);
    return page;
}

// ---------------------------------------------------------------------------
// Showing

void TOptionsForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Showing the dialog again after it was hidden must not load the configuration over what the
    // user has entered, so the filling runs only once.
    if (fShownOnce) return;
    fShownOnce = true;
    FormShow();
}

// Copies the configuration into the controls. Without a configuration it returns at once and the
// controls keep the values they were created with. Where a control would start work on each
// change, its signals are blocked and the work is done once after loading.
void TOptionsForm::FormShow() {
    TConfiguration* config = Configuration();
    if (!config) return;
    const TSQLEditorOptions& editor = *config->SQLEditorOptions();
    const TGeneralOptions& general = *config->GeneralOptions();
    const TDataTypeOptions& dates = *config->DataTypeOptions();

    fShowLineNumber->setChecked(editor.ShowLineNumber());
    fHistoryCount->setValue(editor.SQLHistoryCount());
    const QString fontName = editor.FontName().isEmpty() ? QStringLiteral("Courier New") : editor.FontName();
    {
        // setCurrentFont and setEditText would each run FontChanged, the first perhaps with a
        // substitute name. The size box and the sample are updated below instead, once the final
        // name is in place.
        const QSignalBlocker block(fFont);
        fFont->setCurrentFont(QFont(fontName));
        fFont->setEditText(fontName); // the stored name, also where the system substitutes another
    }
    fFontSize->SetFontName(fontName);
    fFontSize->SetFontSize(editor.FontSize());
    RebuildSample();
    fMaxDataSize->setValue(editor.MaxDataSize());
    fBusyTimeout->setValue(editor.BusyTimeOut());
    fAssoc->clear();
    fAssoc->addItems(general.FileAssoc()->Lines());
    // The configuration stores the opposite of what the box shows, so the value is inverted here.
    // RememberForm() returns the state of the box, not the stored form.
    fRememberForm->setChecked(!general.NotRememberForm());
    fSyntaxCheck->setChecked(editor.SyntaxCheck());
    fKeywordComplete->setChecked(editor.KeywordComplete());
    fParenthesisMatch->setChecked(editor.ParenthesisMatch());
    fSchemaComplete->setChecked(editor.SchemaComplete());
    {
        // Without the blocks FormatPreview could run up to four times with partly loaded settings.
        // The blocks end with the braces, and a single run follows after the preview text is set.
        const QSignalBlocker b1(fKeywordCase), b2(fIdentCase), b3(fCommaNewline), b4(fCommaAmount);
        fKeywordCase->setCurrentIndex(static_cast<int>(editor.KWCase()));
        fIdentCase->setCurrentIndex(static_cast<int>(editor.IdentCase()));
        fCommaNewline->setChecked(editor.CommaNewline());
        fCommaAmount->setValue(editor.CommaNewlineAmount());
    }
    (dates.DateFormat() == sdfStandard ? fStandard : fSQLite)->setChecked(true);
    // Called directly because setChecked sends no signal when the button already has that state,
    // as with the standard mode after creation.
    UpdateDateMode();
    const auto select = [](QComboBox* box, TOutputDateFormat value) {
        const int index = box->findData(static_cast<int>(value));
        // A stored format that this box does not offer gives -1 and leaves the box on its initial
        // entry, instead of clearing the selection.
        if (index >= 0) box->setCurrentIndex(index);
    };
    select(fOutputFormat, dates.OutputFormat());
    select(fOutputDateFormat, dates.OutputDateFormat());
    select(fOutputTimeFormat, dates.OutputTimeFormat());
    fPreview->SetSQL(PreviewText());
    // Has to follow SetSQL, since it formats the text that the preview holds.
    FormatPreview();
    FillTools();
    fAM->setText(dates.TimeAMString());
    fPM->setText(dates.TimePMString());
    fDateFormat->setEditText(dates.ShortDateFormat());
    fTimeFormat->setEditText(dates.ShortTimeFormat());
    // A null character stands for "no separator" and is shown as an empty field. DateSeparator()
    // makes the reverse step and returns QChar(0) for an empty field.
    fDateSeparator->setText(dates.DateSeparator().isNull() ? QString() : QString(dates.DateSeparator()));
    fTimeSeparator->setText(dates.TimeSeparator().isNull() ? QString() : QString(dates.TimeSeparator()));
    fCentury->setText(QString::number(dates.TwoDigitYearCenturyWindow()));
    FillMappings();
    FillExtensions();
    // Without a node asked for, the first one shows.
    SelectNode(fDefaultOption);
    UpdateButtons();
}

void TOptionsForm::SelectNode(int node) {
    // A number outside the tree is ignored and the page stays as it is.
    if (node < 0 || node >= fNodes.size()) return;
    fTree->setCurrentItem(fNodes[node]);
    // setCurrentItem changes the page only when the current item changes. Setting the page here as
    // well covers a node that was already current.
    fPages->setCurrentIndex(fNodes[node]->data(0, Qt::UserRole).toInt());
}

int TOptionsForm::CurrentNode() const {
    // Gives -1 when the tree has no current item.
    return fNodes.indexOf(fTree->currentItem());
}

// Goes by the visible page and not by the tree node, so a top node gives the same topic as the
// page it shows. The three editor pages share one topic, and the page of file associations has
// none and gives 0.
int TOptionsForm::HelpContext() const {
    QWidget* page = fPages->currentWidget();
    if (page == fSqlEditorPage || page == fDisplayPage || page == fFormatterPage) return 110;
    if (page == fToolsPage) return 111;
    if (page == fDataTypePage) return 112;
    if (page == fExtensionsPage) return 113;
    return 0;
}

// Covers all four lists at once, whichever of them changed. Adding needs no selection, so those
// buttons are never touched.
void TOptionsForm::UpdateButtons() {
    fEditMap->setEnabled(CurrentRow(fMappings) >= 0);
    fDeleteMap->setEnabled(CurrentRow(fMappings) >= 0);
    fEditExt->setEnabled(CurrentRow(fExtensions) >= 0);
    fDeleteExt->setEnabled(CurrentRow(fExtensions) >= 0);
    fEditTool->setEnabled(CurrentRow(fTools) >= 0);
    fDeleteTool->setEnabled(CurrentRow(fTools) >= 0);
    fEditAssoc->setEnabled(CurrentRow(fAssoc) >= 0);
    fDeleteAssoc->setEnabled(CurrentRow(fAssoc) >= 0);
}

void TOptionsForm::UpdateDateMode() {
    fDateModePages->setCurrentIndex(fStandard->isChecked() ? 0 : 1);
}

// ---------------------------------------------------------------------------
// Editor display: font, sample and highlighting

void TOptionsForm::FontChanged() {
    // The size box gets the new font name before the sample is built, because RebuildSample reads
    // the size from that box.
    fFontSize->SetFontName(FontName());
    RebuildSample();
}

// Runs on each keystroke, so an unfinished entry is normal here and is passed over without a
// message: "12" rebuilds the sample, while "", "x" and "0" leave it as it was. The complaint comes
// from CheckFontSize when the box is left or OK is pressed.
void TOptionsForm::SizeEdited() {
    bool ok = false;
    const int size = fFontSize->currentText().trimmed().toInt(&ok);
    if (ok && size > 0) RebuildSample();
}

// Accepts only a whole number above 0. Otherwise it shows the error, moves the focus to the size
// box and returns false, so the caller only has to stop.
bool TOptionsForm::CheckFontSize() {
    bool ok = false;
    const int size = fFontSize->currentText().trimmed().toInt(&ok);
    if (ok && size > 0) return true;
    MsgError(Tr(kInvalidFontSize));
    fFontSize->setFocus();
    return false;
}

bool TOptionsForm::eventFilter(QObject* watched, QEvent* event) {
    // Leaving the size box with a text that is no size takes the focus back.
    if (watched == fFontSize && event->type() == QEvent::FocusOut && isVisible() && !fCheckingSize) {
        // The message box opened by the check can itself cause focus events on the size box.
        // Without the flag these would start the check again from inside the first one.
        fCheckingSize = true;
        CheckFontSize();
        fCheckingSize = false;
    }
    // The event is passed on in any case; the check adds to the normal handling of the focus
    // change and does not replace it.
    return QDialog::eventFilter(watched, event);
}

// Applies the rules, the font and the line number setting to the sample and then colours it anew.
// Called after a change to any of these, since the lexer does not follow the controls by itself.
void TOptionsForm::RebuildSample() {
    QFont font(FontName());
    // If the named font is missing, the system is asked for another fixed-width one.
    font.setStyleHint(QFont::Monospace);
    bool ok = false;
    const int size = fFontSize->currentText().trimmed().toInt(&ok);
    // An invalid size leaves the font at its default size, so the sample can be drawn while the
    // user is still typing.
    if (ok && size > 0) font.setPointSize(size);
    fSampleLexer->ApplyRules(Rules(), font);
    // Set before the margin width, which is measured from the text "0000" in the margin's font.
    fSample->setMarginsFont(font);
    const bool lineNumbers = fShowLineNumber->isChecked();
    fSample->setMarginWidth(0, lineNumbers ? QStringLiteral("0000") : QString());
    fSample->setMarginLineNumbers(0, lineNumbers);
    // Scintilla refuses changes to a read-only document, so the lock is lifted just while the text
    // is set.
    fSample->setReadOnly(false);
    fSample->setText(SampleText());
    fSample->setReadOnly(true);
    fSample->recolor();
}

THighlightAttributes TOptionsForm::CurrentAttributes() const {
    THighlightAttributes a;
    a.Foreground = fForeground->Color();
    a.Background = fBackground->Color();
    a.Bold = fBold->isChecked();
    a.Italic = fItalic->isChecked();
    a.Underline = fUnderline->isChecked();
    return a;
}

// Loads the attributes of the chosen rule into the colour buttons and check boxes. With no current
// row nothing is loaded.
void TOptionsForm::ElementChanged() {
    const int row = fElements->currentRow();
    if (row < 0 || row >= Elements().size()) return;
    const THighlightAttributes a = Rules().Element(Elements()[row].second).DefaultAttributes;
    // Each setChecked that changes a box runs AttributeChanged. Without the flag the first one,
    // for bold, would write the new colours together with the old element's italic and underline
    // into the new element's rule.
    fLoadingElement = true;
    fForeground->SetColor(a.Foreground);
    fBackground->SetColor(a.Background);
    fBold->setChecked(a.Bold);
    fItalic->setChecked(a.Italic);
    fUnderline->setChecked(a.Underline);
    fLoadingElement = false;
}

// In effect at once, in every editor; written to the rule file only on OK.
void TOptionsForm::AttributeChanged() {
    const int row = fElements->currentRow();
    // Stops while ElementChanged is loading, so only changes by the user reach the rules.
    if (fLoadingElement || row < 0 || row >= Elements().size()) return;
    Rules().Element(Elements()[row].second).DefaultAttributes = CurrentAttributes();
    // Tells the data module that its rules have changed. Without a module the private copy from
    // Rules() was edited, and only the sample below shows the result.
    if (TdmGlobal* module = dmGlobal()) module->HighlighterEdited();
    RebuildSample();
}

// ---------------------------------------------------------------------------
// Formatter preview

void TOptionsForm::FormatPreview() {
    // The number of columns has no meaning while the line break after commas is off.
    fCommaAmount->setEnabled(fCommaNewline->isChecked());
    // A temporary options object carries the current choices to the formatter, so the
    // configuration is not touched by trying out settings.
    TSQLEditorOptions options;
    options.SetKWCase(KeywordCase());
    options.SetIdentCase(IdentifierCase());
    options.SetCommaNewline(CommaNewline());
    options.SetCommaNewlineAmount(CommaAmount());
    const sqlparse::TFormatterSettings settings =
        sqlparse::FormatterSettingsFromOptions(options, sqlparse::ftSql);
    std::u16string text = fPreview->SQL().toStdU16String();
    // When the text cannot be formatted, the preview keeps what it shows.
    if (!sqlparse::FormatSql(settings, text)) return;
    fPreview->SetSQL(QString::fromStdU16String(text));
    // The text shows from its start, also where it was set while the page was hidden.
    QsciScintilla* edit = fPreview->seSql();
    edit->setCursorPosition(0, 0);
    edit->SendScintilla(QsciScintillaBase::SCI_SETXOFFSET, (unsigned long)0);
    // Replacing the text is not an edit by the user, so the editor must not count as changed.
    edit->setModified(false);
}

// ---------------------------------------------------------------------------
// Type mappings, extensions, tools

void TOptionsForm::FillMappings() {
    // Setting flags and check states sends itemChanged for each row. Once the handler below is
    // attached, these signals would write back into the collection while the list is still being
    // filled.
    const QSignalBlocker block(fMappings);
    fMappings->clear();
    const TMapCollection& mappings = *Config().Mappings();
    for (int i = 0; i < mappings.Count(); ++i) {
        const TMapItem& map = *mappings.Items(i);
        auto* row = new QTreeWidgetItem(fMappings, {map.DataType(), MapForm::FieldTypeName(map.FieldType())});
        // The check box in column 0 stands for the mapping's Enabled state.
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, map.Enabled() ? Qt::Checked : Qt::Unchecked);
    }
    // Attached once, after the first filling: a checked row is its mapping's state.
    static const char* kAttached = "checkHandler";
    // FillMappings runs again after each add, edit and delete. The property on the widget
    // remembers that the handler is attached, so it is not connected a second time.
    if (!fMappings->property(kAttached).toBool()) {
        fMappings->setProperty(kAttached, true);
        connect(fMappings, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* row, int column) {
            // Only column 0 carries a check box; a change in the other column says nothing about
            // the state.
            if (column != 0) return;
            const int index = fMappings->indexOfTopLevelItem(row);
            TMapCollection& mappings = *Config().Mappings();
            // The row number is the index in the collection. The range check covers an item that
            // is no top-level row, for which the index is -1.
            if (index >= 0 && index < mappings.Count())
                mappings.Items(index)->SetEnabled(row->checkState(0) == Qt::Checked);
        });
    }
}

// The collection gets its new item only after the form was accepted, so Cancel leaves no empty
// mapping behind.
void TOptionsForm::AddMapping() {
    auto form = std::make_unique<TFormMap>(this);
    if (form->exec() != QDialog::Accepted) return;
    TMapItem* map = Config().Mappings()->Add();
    map->SetDataType(form->DataType());
    map->SetFieldType(form->FieldType());
    map->SetEnabled(form->MappingEnabled());
    FillMappings();
    // The list was rebuilt and has lost its selection. Add appends the item, so the last row is
    // the new one; making it current also enables Edit and Delete.
    fMappings->setCurrentItem(fMappings->topLevelItem(fMappings->topLevelItemCount() - 1));
}

void TOptionsForm::EditMapping() {
    const int index = CurrentRow(fMappings);
    TMapCollection& mappings = *Config().Mappings();
    if (index < 0 || index >= mappings.Count()) return;
    TMapItem& map = *mappings.Items(index);
    auto form = std::make_unique<TFormMap>(this);
    form->SetDataType(map.DataType());
    form->SetFieldType(map.FieldType());
    form->SetMappingEnabled(map.Enabled());
    // Called after the fields are filled, so that it works on the loaded values and not on an
    // empty form.
    form->actOkUpdate();
    if (form->exec() != QDialog::Accepted) return;
    map.SetDataType(form->DataType());
    map.SetFieldType(form->FieldType());
    map.SetEnabled(form->MappingEnabled());
    FillMappings();
    // Selects the edited row again, which the rebuild had cleared. Editing does not change the
    // order, so the old index still fits.
    fMappings->setCurrentItem(fMappings->topLevelItem(index));
}

void TOptionsForm::DeleteMapping() {
    const int index = CurrentRow(fMappings);
    TMapCollection& mappings = *Config().Mappings();
    if (index < 0 || index >= mappings.Count()) return;
    // The name is read for the question before the item is deleted, and answering no leaves the
    // collection as it is.
    if (!MsgWarningYesNo(Tr("Delete the %1?").arg(mappings.Items(index)->DataType()))) return;
    mappings.Delete(index);
    FillMappings();
    // The signals were blocked while the list was refilled, so the buttons have to be updated by
    // hand.
    UpdateButtons();
}

// Rebuilds the list from the collection, so that row and index agree again after each change.
// Extension rows have no check box, so no signals need blocking as in FillMappings. The tree owns
// the new items.
void TOptionsForm::FillExtensions() {
    fExtensions->clear();
    const TExtensionCollection& extensions = *Config().Extensions();
    for (int i = 0; i < extensions.Count(); ++i)
        new QTreeWidgetItem(fExtensions,
                            {extensions.Items(i)->Extension(), extensions.Items(i)->LibraryFile()});
}

void TOptionsForm::AddExtension() {
    auto form = std::make_unique<TFormExt>(this);
    if (form->exec() != QDialog::Accepted) return;
    // Goes straight into the configuration, like the mappings; Cancel of the options dialog
    // removes it again by loading the configuration anew.
    TExtensionItem* extension = Config().Extensions()->Add();
    extension->SetExtension(form->Extension());
    extension->SetLibraryFile(form->LibraryFile());
    FillExtensions();
}

void TOptionsForm::EditExtension() {
    // Double clicks arrive here too, so the index is checked again and not only through the
    // enabled state of the button.
    const int index = CurrentRow(fExtensions);
    TExtensionCollection& extensions = *Config().Extensions();
    if (index < 0 || index >= extensions.Count()) return;
    TExtensionItem& extension = *extensions.Items(index);
    auto form = std::make_unique<TFormExt>(this);
    form->SetExtension(extension.Extension());
    form->SetLibraryFile(extension.LibraryFile());
    form->actOkUpdate();
    if (form->exec() != QDialog::Accepted) return;
    // Both values are written only after the form was accepted, so cancelling it leaves the item
    // unchanged.
    extension.SetExtension(form->Extension());
    extension.SetLibraryFile(form->LibraryFile());
    FillExtensions();
    fExtensions->setCurrentItem(fExtensions->topLevelItem(index));
}

void TOptionsForm::DeleteExtension() {
    const int index = CurrentRow(fExtensions);
    TExtensionCollection& extensions = *Config().Extensions();
    if (index < 0 || index >= extensions.Count()) return;
    if (!MsgWarningYesNo(Tr("Delete the %1?").arg(extensions.Items(index)->Extension()))) return;
    extensions.Delete(index);
    FillExtensions();
    UpdateButtons();
}

// Only the title is shown. The row number is the only link from a title back to its tool, so the
// list must stay in the order of the collection.
void TOptionsForm::FillTools() {
    fTools->clear();
    const TToolCollection& tools = *Config().CustomTools();
    for (int i = 0; i < tools.Count(); ++i)
        fTools->addItem(tools.Items(i)->Title());
}

void TOptionsForm::AddTool() {
    auto form = std::make_unique<TFormTool>(this);
    if (form->exec() != QDialog::Accepted) return;
    TToolItem* tool = Config().CustomTools()->Add();
    tool->SetTitle(form->Title());
    tool->SetFileName(form->FileName());
    tool->SetWorkingDir(form->WorkingDir());
    tool->SetParameters(form->Parameters());
    // The new tool is last in the collection, and its title is appended as the last row. Rows and
    // indexes stay in step without filling the list again.
    fTools->addItem(tool->Title());
}

void TOptionsForm::EditTool() {
    const int index = CurrentRow(fTools);
    TToolCollection& tools = *Config().CustomTools();
    if (index < 0 || index >= tools.Count()) return;
    TToolItem& tool = *tools.Items(index);
    auto form = std::make_unique<TFormTool>(this);
    form->SetTitle(tool.Title());
    form->SetFileName(tool.FileName());
    form->SetWorkingDir(tool.WorkingDir());
    form->SetParameters(tool.Parameters());
    form->actOkUpdate();
    if (form->exec() != QDialog::Accepted) return;
    tool.SetTitle(form->Title());
    tool.SetFileName(form->FileName());
    tool.SetWorkingDir(form->WorkingDir());
    tool.SetParameters(form->Parameters());
    // Only the text of the row changes, so the selection stays and the buttons need no update.
    fTools->item(index)->setText(tool.Title());
}

void TOptionsForm::DeleteTool() {
    const int index = CurrentRow(fTools);
    TToolCollection& tools = *Config().CustomTools();
    if (index < 0 || index >= tools.Count()) return;
    if (!MsgWarningYesNo(Tr("Delete the %1?").arg(tools.Items(index)->Title()))) return;
    tools.Delete(index);
    // Removed at the same index as in the collection, so that the rows below move up together with
    // their tools. takeItem hands the item to the caller, who has to delete it.
    delete fTools->takeItem(index);
    UpdateButtons();
}

// ---------------------------------------------------------------------------
// Other: file associations and the grid font

void TOptionsForm::AddAssociation() {
    QString extension;
    // The answer is a set of flags, so the OK bit is tested with & and not by comparison.
    if (!(InputQueryEx(Tr("Please input file extension"), QString(), false, extension) & iqOk)) return;
    if (extension.isEmpty()) return;
    // Entries always begin with a dot: "sql" becomes ".sql", while ".sql" stays as typed.
    if (!extension.startsWith(u'.')) extension.prepend(u'.');
    fAssoc->addItem(extension);
}

void TOptionsForm::EditAssociation() {
    const int index = CurrentRow(fAssoc);
    if (index < 0) return;
    QString extension = fAssoc->item(index)->text();
    if (!(InputQueryEx(Tr("Please input file extension"), extension, false, extension) & iqOk)) return;
    // An emptied text cancels the edit and keeps the old entry; removing one is left to Delete.
    if (extension.isEmpty()) return;
    if (!extension.startsWith(u'.')) extension.prepend(u'.');
    fAssoc->item(index)->setText(extension);
}

void TOptionsForm::DeleteAssociation() {
    const int index = CurrentRow(fAssoc);
    if (index < 0) return;
    // The list gives up the item here, so deleting it is up to this code.
    delete fAssoc->takeItem(index);
    UpdateButtons();
}

void TOptionsForm::ChooseGridFont() {
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, fGridFont, this);
    // A cancelled font dialog leaves both fGridFont and the button as they were.
    if (!ok) return;
    fGridFont = font;
    ShowGridFont();
}

// Shows the choice twice: as text, for example "Data Grid Font (Courier New, 10)", and by drawing
// the caption in that font. Called after each change to fGridFont, since the button does not
// follow it by itself.
void TOptionsForm::ShowGridFont() {
    fGridFontButton->setText(Tr("Data Grid Font") + QStringLiteral(" (") + FontText(fGridFont) +
                             QStringLiteral(")"));
    fGridFontButton->setFont(fGridFont);
}

// ---------------------------------------------------------------------------
// OK and Cancel

void TOptionsForm::btnOkClick() {
    if (!CheckFontSize()) {
        SelectNode(onEditorDisplay);
        // The focus is set again because the size box may have been on a hidden page when
        // CheckFontSize set it.
        fFontSize->setFocus();
        return;
    }
    // These fields are used only in the standard mode. In the SQLite mode they are hidden, and an
    // empty one must not block OK.
    if (fStandard->isChecked()) {
        // The order of the entries is the order in which missing values are reported, one for each
        // press of OK. The values are trimmed, so a field with only spaces counts as empty.
        const struct {
            QWidget* control;
            QString value;
            const char* message;
        } required[] = {
            {fTimeFormat, TimeFormat(), TrNoop("Time Format must be specified!")},
            {fTimeSeparator, fTimeSeparator->text().trimmed(), TrNoop("Time Separator must be specified!")},
            {fDateFormat, DateFormat(), TrNoop("Date Format must be specified!")},
            {fDateSeparator, fDateSeparator->text().trimmed(), TrNoop("Date Separator must be specified!")},
            {fCentury, fCentury->text().trimmed(), TrNoop("Two Digit must be specified!")}};
        for (const auto& field : required) {
            if (!field.value.isEmpty()) continue;
            MsgError(Tr(field.message));
            SelectNode(onDataType);
            // The fields are on the first tab, which may be covered by the mapping tab.
            fDataTypeTabs->setCurrentIndex(0);
            field.control->setFocus();
            return;
        }
    }
    accept();
}

void TOptionsForm::btnCancelClick() {
    // The lists were edited in the configuration itself: the file has the
    // values as they were before.
    if (TConfiguration* config = Configuration()) config->Load();
    // Calls the base class by name. A plain reject() would end in the override below, which calls
    // this method again without end.
    QDialog::reject();
}

// Escape closes a dialog through reject(), so it takes the same way as the Cancel button and the
// list edits are dropped there too.
void TOptionsForm::reject() {
    btnCancelClick();
}

// ---------------------------------------------------------------------------
// Values

bool TOptionsForm::ShowLineNumber() const {
    return fShowLineNumber->isChecked();
}

int TOptionsForm::SQLHistoryCount() const {
    return fHistoryCount->value();
}

QString TOptionsForm::FontName() const {
    // Returns the edited text and not the font the system found for it, so a stored name survives
    // on a machine without that font.
    return fFont->currentText().trimmed();
}

int TOptionsForm::FontSize() const {
    return fFontSize->FontSize();
}

int TOptionsForm::MaxDataSize() const {
    return fMaxDataSize->value();
}

int TOptionsForm::QueryTimeout() const {
    return fBusyTimeout->value();
}

bool TOptionsForm::RememberForm() const {
    return fRememberForm->isChecked();
}

bool TOptionsForm::SyntaxCheck() const {
    return fSyntaxCheck->isChecked();
}

bool TOptionsForm::KeywordComplete() const {
    return fKeywordComplete->isChecked();
}

bool TOptionsForm::ParenthesisMatch() const {
    return fParenthesisMatch->isChecked();
}

bool TOptionsForm::SchemaComplete() const {
    return fSchemaComplete->isChecked();
}

TFormatCase TOptionsForm::KeywordCase() const {
    // A box without a selection has index -1, which is raised to 0, the "Unchanged" entry.
    return static_cast<TFormatCase>(std::max(0, fKeywordCase->currentIndex()));
}

TFormatCase TOptionsForm::IdentifierCase() const {
    return static_cast<TFormatCase>(std::max(0, fIdentCase->currentIndex()));
}

bool TOptionsForm::CommaNewline() const {
    return fCommaNewline->isChecked();
}

int TOptionsForm::CommaAmount() const {
    return fCommaAmount->value();
}

QString TOptionsForm::TimeAM() const {
    return fAM->text().trimmed();
}

QString TOptionsForm::TimePM() const {
    return fPM->text().trimmed();
}

QString TOptionsForm::DateFormat() const {
    return fDateFormat->currentText().trimmed();
}

QString TOptionsForm::TimeFormat() const {
    return fTimeFormat->currentText().trimmed();
}

QChar TOptionsForm::TimeSeparator() const {
    const QString text = fTimeSeparator->text();
    // An empty field gives the null character, which FormShow shows as an empty field again. In
    // the standard mode btnOkClick has already refused an empty separator.
    return text.isEmpty() ? QChar(0) : text.at(0);
}

QChar TOptionsForm::DateSeparator() const {
    const QString text = fDateSeparator->text();
    return text.isEmpty() ? QChar(0) : text.at(0);
}

int TOptionsForm::TwoCentuaryDigit() const {
    // An empty field gives 0, which can occur after OK only in the SQLite mode, where the field is
    // not checked.
    return fCentury->text().trimmed().toInt();
}

TOutputDateFormat TOptionsForm::OutputFormat() const {
    // Reads the value stored with the entry, not the row: the row numbers of the three format
    // boxes stand for different formats.
    return static_cast<TOutputDateFormat>(fOutputFormat->currentData().toInt());
}

TOutputDateFormat TOptionsForm::OutputDateFormat() const {
    return static_cast<TOutputDateFormat>(fOutputDateFormat->currentData().toInt());
}

TOutputDateFormat TOptionsForm::OutputTimeFormat() const {
    return static_cast<TOutputDateFormat>(fOutputTimeFormat->currentData().toInt());
}

// Returns the entries in list order, with the leading dot that adding and editing ensure.
QStringList TOptionsForm::FileAssociations() const {
    QStringList lines;
    for (int i = 0; i < fAssoc->count(); ++i)
        lines << fAssoc->item(i)->text();
    return lines;
}

bool TOptionsForm::StandardDateMode() const {
    // Tells the caller which group of date settings applies: the patterns and separators when
    // true, the three output formats when false. The getters of both groups return values in
    // either mode.
    return fStandard->isChecked();
}
