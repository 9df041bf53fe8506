// The options dialog offscreen: its tree of pages, every page showing and
// changing its options, the highlighting elements with their sample, the
// formatter preview through the real formatter, OK's checks, Cancel
// re-reading the configuration file, and the tool, mapping and extension
// entry dialogs with their OK rules.
#include "db/dmglobal.h"
#include "dba/optionsform.h"
#include "dba/tooldialogs.h"
#include "editor/sqleditorframe.h"
#include "editor/sqlhighlighter.h"
#include "lib/configuration.h"
#include "ui/fileframe.h"
#include "ui/fontsizecombo.h"
#include "ui/inputform.h"

#include "support/modaldialog.h"
#include "support/testsupport.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QFontComboBox>
#include <QFontDialog>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <memory>

using testsupport::OnModalDialog;
using testsupport::TConfigFolder;
using testsupport::TRecordingSink;

namespace {

// A file that exists, made in the folder.
QString MakeFile(const QString& folder, const QString& name, const QByteArray& content) {
    // The file is closed, and so flushed, when the local QFile goes out of scope at the return, so
    // the caller gets a path whose content is already complete.
    const QString path = folder + u'/' + name;
    QFile file(path);
    // write() returns the number of bytes taken, so a short write is caught as well as a failed
    // one. Empty content passes, since 0 equals 0. A failure ends the whole test program, as a
    // test going on without its file would give misleading results.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// A shared library that is surely there: the Qt core library of this test.
QString QtCoreLibrary() {
    // The file name is the one Qt 6 has on Linux, so the tests that need a real library depend on
    // that layout. extensionsAreEditedInPlace checks that the file exists before using it.
    return QLibraryInfo::path(QLibraryInfo::LibrariesPath) + QStringLiteral("/libQt6Core.so.6");
}

// Reads the editor's text at the moment of the call. After changing an option, call it again,
// since a string taken earlier keeps the old formatting.
QString PreviewText(TOptionsForm& form) {
    return form.frmPreview()->SQL();
}

} // namespace

// Each test builds its own options dialog on top of four fixtures which init creates and cleanup
// destroys. Most tests put values into the configuration, open the dialog through ShowForm, work
// its controls and then compare the controls, the configuration or the messages held by the sink.
// Dialogs that open on top are answered by a handler registered beforehand with OnModalDialog.
class TestOptionsForm : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init before and cleanup after a test function, and does so again for each data
    // row, so rows do not see each other's fixtures.
    void init();
    void cleanup();
    // Qt Test pairs a function ending in _data with the test of the same name and runs that test
    // once per row.
    void treeNodesShowTheirPages_data();
    void treeNodesShowTheirPages();
    void pagesShowTheStoredOptions();
    void controlsGiveTheirValues();
    void historyCountMovesInStepsOfFive();
    void outputListKeepsInitialEntryForUnknownValue();
    void okChecksStandardFieldsInOrder_data();
    void okChecksStandardFieldsInOrder();
    void sqliteModeIgnoresEmptyStandardFields();
    void invalidFontSizeIsRefused();
    void highlighterElementsEditTheRules_data();
    void highlighterElementsEditTheRules();
    void sampleFollowsFontAndLineNumbers();
    void formatterPreviewFollowsTheOptions();
    void mappingsAreEditedInPlace();
    void cancelReloadsTheConfiguration();
    void toolsAreEditedInPlace();
    void extensionsAreEditedInPlace();
    void fileAssociations();
    void gridFontFromTheFontDialog();
    void fieldTypeNames();
    void toolFormOkRule();
    void mapFormOkRule_data();
    void mapFormOkRule();
    void extFormRefusesWhatIsNoLibrary_data();
    void extFormRefusesWhatIsNoLibrary();

private:
    // The caller owns the dialog. As a local of the test function it is destroyed before cleanup
    // runs, also when a failed check returns early, so the dialog does not outlive the module or
    // the configuration.
    std::unique_ptr<TOptionsForm> ShowForm(int node = 0);
    // Valid only between init and cleanup, because fConfig is null outside them.
    TConfiguration& Config() { return fConfig->Config(); }

    // Collects the messages shown during a test in Errors and Warnings, and gives the replies
    // queued in Answers when a question is asked.
    std::unique_ptr<TRecordingSink> fSink;
    std::unique_ptr<TConfigFolder> fConfig;
    std::unique_ptr<TdmGlobal> fModule;
    std::unique_ptr<QTemporaryDir> fFiles;
};

// The sink and the configuration exist before the module is made, and cleanup keeps them until the
// module is gone. Keep both orders in step when adding a fixture.
void TestOptionsForm::init() {
    fSink = std::make_unique<TRecordingSink>();
    fConfig = std::make_unique<TConfigFolder>();
    fModule = std::make_unique<TdmGlobal>();
    fFiles = std::make_unique<QTemporaryDir>();
}

void TestOptionsForm::cleanup() {
    // Reset explicitly rather than left to the member destructors, since Qt Test uses one
    // TestOptionsForm object for the whole run.
    fModule.reset();
    fConfig.reset();
    fSink.reset();
    fFiles.reset();
}

// The node is chosen before the dialog is shown, so the tests also cover the first display of a
// page. A window that is not exposed gives just a warning, because QVERIFY returns without a value
// and cannot be used in a function that returns one.
std::unique_ptr<TOptionsForm> TestOptionsForm::ShowForm(int node) {
    auto form = std::make_unique<TOptionsForm>();
    form->SetDefaultOption(node);
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get())) qWarning("options dialog not exposed");
    return form;
}

void TestOptionsForm::treeNodesShowTheirPages_data() {
    QTest::addColumn<int>("node");
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("help");
    // Nodes are numbered in tree order, parents before their children: 0 is the top node General,
    // 1 to 4 are its children, 5 is the second top node and 6 to 8 are its children. Tools, at
    // child index 2 of the first top node, is therefore 3, and SQL Formatter, at child index 2 of
    // the second, is 8.
    QTest::newRow("general") << 0 << "tsDataType" << 112; // 0 chooses none: the first node shows
    QTest::newRow("data-type") << 1 << "tsDataType" << 112;
    QTest::newRow("extensions") << 2 << "tsExtensions" << 113;
    QTest::newRow("tools") << 3 << "tsTools" << 111;
    // This page is the one expected to report help context 0.
    QTest::newRow("other") << 4 << "tsOther" << 0;
    // A top node has no page of its own: it shows the page of its first child, so 5 and 6 expect
    // the same page, as do 0 and 1.
    QTest::newRow("sql-editor") << 5 << "tsSqlEditor" << 110;
    QTest::newRow("editor-general") << 6 << "tsSqlEditor" << 110;
    QTest::newRow("display") << 7 << "tsEditorDisplay" << 110;
    QTest::newRow("formatter") << 8 << "tsFormatter" << 110;
}

void TestOptionsForm::treeNodesShowTheirPages() {
    QFETCH(int, node);
    QFETCH(QString, page);
    QFETCH(int, help);
    auto form = ShowForm(node);
    QCOMPARE(form->windowTitle(), QStringLiteral("Options"));
    QCOMPARE(form->jplOptions()->currentWidget()->objectName(), page);
    // The node must come back as given even where two nodes share a page, so the current node
    // cannot be worked out from the visible page alone.
    QCOMPARE(form->CurrentNode(), node);
    QCOMPARE(form->HelpContext(), help);
    // The tree: two top nodes with four and three children, in tree order.
    QTreeWidget* tree = form->jstOptions();
    QCOMPARE(tree->topLevelItemCount(), 2);
    QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("General"));
    QCOMPARE(tree->topLevelItem(0)->child(2)->text(0), QStringLiteral("Tools"));
    QCOMPARE(tree->topLevelItem(1)->child(2)->text(0), QStringLiteral("SQL Formatter"));
}

// The values are stored before the dialog is made, and the checks then read the controls without
// touching them, so they prove that opening the dialog fills its pages.
void TestOptionsForm::pagesShowTheStoredOptions() {
    TSQLEditorOptions& editor = *Config().SQLEditorOptions();
    editor.SetShowLineNumber(false);
    editor.SetSQLHistoryCount(45);
    editor.SetFontName(QString()); // falls back to "Courier New"
    editor.SetFontSize(13);
    editor.SetMaxDataSize(4096);
    editor.SetBusyTimeOut(77);
    editor.SetSyntaxCheck(false);
    editor.SetKeywordComplete(true);
    editor.SetParenthesisMatch(false);
    editor.SetSchemaComplete(true);
    editor.SetKWCase(fcLower);
    editor.SetIdentCase(fcFirstUpper);
    editor.SetCommaNewline(false);
    // The amount is stored although breaking at commas is off. The page must still show 4, in a
    // disabled box, so the number is not lost when the option is switched on again.
    editor.SetCommaNewlineAmount(4);
    TGeneralOptions& general = *Config().GeneralOptions();
    general.FileAssoc()->SetLines({".db3", ".sqlite"});
    // The stored flag has the opposite sense of the check box: true here must leave
    // chkRememberForm unchecked.
    general.SetNotRememberForm(true);
    TDataTypeOptions& dates = *Config().DataTypeOptions();
    // One stored mode drives two controls: the SQLite radio button and the page at index 1 of
    // pcDateMode.
    dates.SetDateFormat(sdfSQLite);
    // The three output lists are filled from one enumeration, each with its own entries: dof3 is
    // found in the date-and-time list, dof12 in the date list and dof10 in the time list.
    dates.SetOutputFormat(dof3);
    dates.SetOutputDateFormat(dof12);
    dates.SetOutputTimeFormat(dof10);
    dates.SetTimeAMString(QStringLiteral("vorm."));
    dates.SetShortDateFormat(QStringLiteral("DD.MM.YYYY"));
    dates.SetDateSeparator(u'.');
    dates.SetTwoDigitYearCenturyWindow(30);
    Config().CustomTools()->Add()->SetTitle(QStringLiteral("Shell"));

    auto form = ShowForm();
    QVERIFY(!form->chkShowLineNumber()->isChecked());
    QCOMPARE(form->udSQLHistoryCount()->value(), 45);
    QCOMPARE(form->FontName(), QStringLiteral("Courier New"));
    QCOMPARE(form->cbbFontSize()->currentText(), QStringLiteral("13"));
    QCOMPARE(form->edtMaxDataSize()->value(), 4096);
    QCOMPARE(form->edtBusyTimeout()->value(), 77);
    QCOMPARE(form->FileAssociations(), (QStringList{".db3", ".sqlite"}));
    QVERIFY(!form->chkRememberForm()->isChecked());
    QVERIFY(!form->chkSyntaxCheck()->isChecked());
    QVERIFY(form->chkKeywordComplete()->isChecked());
    QVERIFY(!form->chkParenthesisMatch()->isChecked());
    QVERIFY(form->chkSchemaComplete()->isChecked());
    QCOMPARE(form->cbbKeywordCase()->currentText(), QStringLiteral("Lowercase"));
    QCOMPARE(form->cbbIdentCase()->currentText(), QStringLiteral("First char uppercase"));
    QCOMPARE(form->cbbIdentCase()->itemText(0), QStringLiteral("Unchanged"));
    QVERIFY(!form->chkCommaNewline()->isChecked());
    QVERIFY(!form->edtCommaAmount()->isEnabled());
    QCOMPARE(form->edtCommaAmount()->value(), 4);
    QVERIFY(form->rbSQLite()->isChecked());
    QCOMPARE(form->pcDateMode()->currentIndex(), 1);
    QCOMPARE(form->cbbOutputFormat()->currentText(), QStringLiteral("YYYY-MM-DD HH:MM:SS"));
    QCOMPARE(form->cbbOutputDateFormat()->currentText(), QStringLiteral("DDDDDDDDDD"));
    QCOMPARE(form->cbbOutputTimeFormat()->currentText(), QStringLiteral("HH:MM:SS.SSS"));
    QCOMPARE(form->edtAM()->text(), QStringLiteral("vorm."));
    QCOMPARE(form->cbbDateFormat()->currentText(), QStringLiteral("DD.MM.YYYY"));
    QCOMPARE(form->edtDateSeparator()->text(), QStringLiteral("."));
    QCOMPARE(form->edtCentury()->text(), QStringLiteral("30"));
    QCOMPARE(form->lstTools()->count(), 1);
    QCOMPARE(form->lstTools()->item(0)->text(), QStringLiteral("Shell"));
    QCOMPARE(form->lstElement()->currentRow(), 0);
    // The visible label ends in a blank, while the highlighter knows the element as "Comment"
    // without one. Look rules up by the name in TOptionsForm::Elements(), not by the list text.
    QCOMPARE(form->lstElement()->item(7)->text(), QStringLiteral("Comment "));
    QCOMPARE(form->seSample()->text(), TOptionsForm::SampleText());
    QVERIFY(form->seSample()->isReadOnly());

    // "Standard" shows the standard page.
    form->rbStandard()->setChecked(true);
    QCOMPARE(form->pcDateMode()->currentIndex(), 0);
}

// Here the direction is reversed: the controls are changed and the form's getters are read, with
// no OK in between. The getters thus have to take their values from the controls and not from the
// configuration.
void TestOptionsForm::controlsGiveTheirValues() {
    auto form = ShowForm();
    form->edtAM()->setText(QStringLiteral("  AM  "));
    // An empty separator box has no first character to return, so the getter must give the null
    // character, which is checked below.
    form->edtTimeSeparator()->setText(QString());
    form->edtDateSeparator()->setText(QStringLiteral("-"));
    form->cbbTimeFormat()->setEditText(QStringLiteral(" HH:mm:ss "));
    form->edtCentury()->setText(QStringLiteral("42"));
    form->cbbOutputTimeFormat()->setCurrentIndex(0);
    form->rbSQLite()->setChecked(true);
    form->chkRememberForm()->setChecked(true);
    // This is the largest 32-bit signed integer. It must come back unchanged, so the spin box
    // range may not be narrower than the option's type.
    form->edtBusyTimeout()->setValue(2147483647);
    // Surrounding blanks are trimmed for the AM text and for the time format: "  AM  " gives "AM".
    QCOMPARE(form->TimeAM(), QStringLiteral("AM"));
    QCOMPARE(form->TimeSeparator(), QChar(0));
    QCOMPARE(form->DateSeparator(), QChar(u'-'));
    QCOMPARE(form->TimeFormat(), QStringLiteral("HH:mm:ss"));
    QCOMPARE(form->TwoCentuaryDigit(), 42);
    // Index 0 of the time list stands for dof8, so the value comes from the chosen entry and is
    // not the list index itself.
    QCOMPARE(form->OutputTimeFormat(), dof8);
    QVERIFY(!form->StandardDateMode());
    QVERIFY(form->RememberForm());
    QCOMPARE(form->QueryTimeout(), 2147483647);
    // The century window takes two digits at most.
    form->edtCentury()->clear();
    QTest::keyClicks(form->edtCentury(), QStringLiteral("123"));
    QCOMPARE(form->edtCentury()->text(), QStringLiteral("12"));
}

// Starts at the lower limit, so the first step down has to leave 10 in place. Going up, eight
// steps of five lead from 10 to 50, and the last two of the ten show that the value stops there.
void TestOptionsForm::historyCountMovesInStepsOfFive() {
    Config().SQLEditorOptions()->SetSQLHistoryCount(10);
    auto form = ShowForm(TOptionsForm::onEditorGeneral);
    QSpinBox* count = form->udSQLHistoryCount();
    // With the inner edit read-only a number between the steps, such as 12, cannot be typed, while
    // stepping still works.
    QVERIFY(count->findChild<QLineEdit*>()->isReadOnly());
    count->stepDown();
    QCOMPARE(count->value(), 10);
    QList<int> seen;
    for (int i = 0; i < 10; ++i) {
        count->stepUp();
        seen << count->value();
    }
    QCOMPARE(seen, (QList<int>{15, 20, 25, 30, 35, 40, 45, 50, 50, 50}));
}

// A stored value that a list does not contain must not leave that list blank. The dialog opens
// with the list's initial entry still chosen.
void TestOptionsForm::outputListKeepsInitialEntryForUnknownValue() {
    Config().DataTypeOptions()->SetOutputDateFormat(dof5); // not a date entry
    Config().DataTypeOptions()->SetOutputFormat(dof1);     // not a date-and-time entry
    auto form = ShowForm();
    QCOMPARE(form->cbbOutputDateFormat()->currentText(), QStringLiteral("YYYY-MM-DD"));
    QCOMPARE(form->cbbOutputFormat()->currentText(), QStringLiteral("YYYY-MM-DDTHH:MM:SS"));
}

void TestOptionsForm::okChecksStandardFieldsInOrder_data() {
    // The cleared column holds object names of controls. The prefix "blank:" asks for spaces
    // instead of an empty text.
    QTest::addColumn<QStringList>("cleared");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focused");
    // Rows that clear several fields fix the order of the checks: time format, time separator,
    // date format, date separator, century. With the time separator and the century both empty,
    // for instance, just the time separator is reported.
    QTest::newRow("all-empty") << QStringList{"cbbTimeFormat", "edtTimeSeparator", "cbbDateFormat",
                                              "edtDateSeparator", "edtCentury"}
                               << "Time Format must be specified!"
                               << "cbbTimeFormat";
    QTest::newRow("time-separator") << QStringList{"edtTimeSeparator", "edtCentury"}
                                    << "Time Separator must be specified!"
                                    << "edtTimeSeparator";
    QTest::newRow("date-format") << QStringList{"cbbDateFormat", "edtDateSeparator"}
                                 << "Date Format must be specified!"
                                 << "cbbDateFormat";
    QTest::newRow("date-separator") << QStringList{"edtDateSeparator"} << "Date Separator must be specified!"
                                    << "edtDateSeparator";
    QTest::newRow("century") << QStringList{"edtCentury"} << "Two Digit must be specified!"
                             << "edtCentury";
    QTest::newRow("blanks-count-as-empty")
        << QStringList{"blank:cbbTimeFormat"} << "Time Format must be specified!"
        << "cbbTimeFormat";
}

void TestOptionsForm::okChecksStandardFieldsInOrder() {
    QFETCH(QStringList, cleared);
    QFETCH(QString, message);
    QFETCH(QString, focused);
    // The dialog starts on the formatter page, and the inner tab is set to 1 as well, so that OK
    // has to bring the user back to node 1 and tab 0 where the missing field is.
    auto form = ShowForm(TOptionsForm::onFormatter);
    form->activateWindow();
    // QApplication::focusWidget() is null while no window of the program is active, so the focus
    // check at the end needs this wait.
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    form->pcDataType()->setCurrentIndex(1);
    form->rbStandard()->setChecked(true);
    // Taken by value, since the prefix is cut off the name below.
    for (QString name : cleared) {
        const bool blank = name.startsWith(QLatin1String("blank:"));
        if (blank) name = name.mid(6);
        const QString text = blank ? QStringLiteral("   ") : QString();
        // findChild looks by type as well as by name and returns null for a name that belongs to a
        // line edit, which sends such fields to the second branch.
        if (auto* box = form->findChild<QComboBox*>(name))
            box->setEditText(text);
        else
            form->findChild<QLineEdit*>(name)->setText(text);
    }
    // Drops messages from the setup, so the comparison below counts what OK reports and nothing
    // else.
    fSink->Clear();
    form->btnOk()->click();
    // Comparing the whole list shows that the checks stop at the first missing field and do not
    // report the later ones too.
    QCOMPARE(fSink->Errors, QStringList{message});
    QVERIFY(form->isVisible());
    QCOMPARE(form->result(), 0);
    QCOMPARE(form->CurrentNode(), 1);
    QCOMPARE(form->pcDataType()->currentIndex(), 0);
    QTRY_VERIFY(QApplication::focusWidget());
    QWidget* focus = QApplication::focusWidget();
    // For an editable combo box the focus may be on the box or on the line edit inside it, so the
    // parent's name is accepted as well.
    QVERIFY2(focus->objectName() == focused || focus->parentWidget()->objectName() == focused,
             qPrintable(focus->objectName()));
}

// The two fields emptied here would each stop OK in standard mode, as
// okChecksStandardFieldsInOrder shows. With SQLite chosen the dialog must close without a message.
void TestOptionsForm::sqliteModeIgnoresEmptyStandardFields() {
    auto form = ShowForm();
    form->rbSQLite()->setChecked(true);
    form->cbbTimeFormat()->setEditText(QString());
    form->edtCentury()->clear();
    form->btnOk()->click();
    QVERIFY(fSink->Errors.isEmpty());
    QCOMPARE(form->result(), int(QDialog::Accepted));
    QCOMPARE(form->TimeFormat(), QString()); // still copied by the apply step
}

// A size is valid when it is a whole number above zero. The rule is tested on two ways out,
// leaving the box and pressing OK, because OK can be pressed while another page is showing.
void TestOptionsForm::invalidFontSizeIsRefused() {
    const struct {
        const char* text;
        bool valid;
    } cases[] = {{"12", true}, {"9.5", false}, {"abc", false}, {"", false}, {"0", false}};
    for (const auto& c : cases) {
        // A fresh dialog per case, because an accepted one has closed and a refused one still
        // holds the bad text.
        auto form = ShowForm(7);
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        // The check runs when the box loses the focus, so the box must really have it before the
        // text is changed and the focus is moved on.
        form->cbbFontSize()->setFocus();
        QTRY_VERIFY(form->cbbFontSize()->hasFocus());
        form->cbbFontSize()->setEditText(QString::fromLatin1(c.text));
        fSink->Clear();
        form->chkShowLineNumber()->setFocus(); // leaving the box
        QCOMPARE(fSink->Errors, c.valid ? QStringList() : QStringList{"ERROR:Invalid Font Size!"});
        // The focus comes back through the event loop and not necessarily at once, so the check is
        // repeated until it holds or times out.
        if (!c.valid) QTRY_VERIFY(form->cbbFontSize()->hasFocus());
        // OK refuses it too, on the display page.
        form->SelectNode(1);
        fSink->Clear();
        form->btnOkClick();
        QCOMPARE(form->result() == QDialog::Accepted, c.valid);
        if (!c.valid) {
            // value(0) gives an empty string for an empty list, so a missing message fails the
            // comparison instead of reading past the end.
            QCOMPARE(fSink->Errors.value(0), QStringLiteral("ERROR:Invalid Font Size!"));
            QCOMPARE(form->CurrentNode(), 7);
        }
    }
}

void TestOptionsForm::highlighterElementsEditTheRules_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("range");
    QTest::addColumn<int>("style");
    // A row ties together the position in the element list, the name of the highlighter rule and
    // the lexer style in which the change must become visible.
    QTest::newRow("keyword") << 0 << "Keywords" << int(QsciLexerSQL::Keyword);
    QTest::newRow("pragma") << 1 << "Pragma" << int(QsciLexerSQL::KeywordSet5);
    QTest::newRow("operator") << 2 << "Operator" << int(QsciLexerSQL::Operator);
    QTest::newRow("datatype") << 3 << "DataType" << int(QsciLexerSQL::KeywordSet6);
    QTest::newRow("function") << 4 << "Functions" << int(QsciLexerSQL::KeywordSet7);
    QTest::newRow("identifier") << 5 << "Identifier" << int(QsciLexerSQL::Identifier);
    QTest::newRow("string") << 6 << "String" << int(QsciLexerSQL::SingleQuotedString);
    QTest::newRow("comment") << 7 << "Comment" << int(QsciLexerSQL::CommentLine);
}

void TestOptionsForm::highlighterElementsEditTheRules() {
    QFETCH(int, row);
    QFETCH(QString, range);
    QFETCH(int, style);
    // An open editor takes the change at once.
    TSQLEditorFrame editor;
    auto form = ShowForm(7);
    form->lstElement()->setCurrentRow(row);
    // A copy, not a reference, so it keeps the old attributes for comparison after the rule has
    // been edited.
    const THighlightAttributes before = fModule->Highlighter().Element(range).DefaultAttributes;
    QCOMPARE(form->btnForeground()->Color(), before.Foreground);
    QCOMPARE(form->chkBold()->isChecked(), before.Bold);

    // The handler has to be registered before the click, because the click does not return until
    // the modal dialog is closed. For the same reason the handler must close the dialog itself. A
    // failed check inside it leaves just the handler, not the test function.
    OnModalDialog([](QWidget* dialog) {
        auto* colours = qobject_cast<QColorDialog*>(dialog);
        QVERIFY(colours);
        colours->setCurrentColor(QColor(0x12, 0x34, 0x56));
        colours->accept();
    });
    form->btnForeground()->click();
    // Bold is inverted rather than set, since some elements may be bold to begin with and setting
    // it would then change nothing.
    form->chkBold()->setChecked(!before.Bold);
    form->chkUnderline()->setChecked(true);

    const THighlightAttributes after = fModule->Highlighter().Element(range).DefaultAttributes;
    // Colours are stored as one number with red in the highest of three bytes: 0x12, 0x34 and 0x56
    // become 0x123456.
    QCOMPARE(after.Foreground, 0x123456);
    QCOMPARE(after.Bold, !before.Bold);
    QVERIFY(after.Underline);
    // The background was not edited and must be unchanged, so an edit may not rewrite the other
    // attributes.
    QCOMPARE(after.Background, before.Background);
    // The sample in the dialog and the editor outside it have separate lexers, and both must show
    // the new colour and font flags without OK being pressed.
    for (QsciLexer* lexer : {form->seSample()->lexer(), editor.seSql()->lexer()}) {
        QCOMPARE(lexer->color(style), QColor(0x12, 0x34, 0x56));
        QCOMPARE(lexer->font(style).bold(), !before.Bold);
        QVERIFY(lexer->font(style).underline());
    }
    // Another element shows its own attributes, and back.
    form->lstElement()->setCurrentRow((row + 1) % 8);
    QCOMPARE(form->btnForeground()->Color(), fModule->Highlighter()
                                                 .Element(TOptionsForm::Elements()[(row + 1) % 8].second)
                                                 .DefaultAttributes.Foreground);
    // Returning to the row proves that the edited colour is read back from the rule and was not
    // just left standing in the button.
    form->lstElement()->setCurrentRow(row);
    QCOMPARE(form->btnForeground()->Color(), 0x123456);
}

void TestOptionsForm::sampleFollowsFontAndLineNumbers() {
    Config().SQLEditorOptions()->SetShowLineNumber(true);
    auto form = ShowForm(7);
    // Margin 0 is where the line numbers are drawn, so its width tells whether they show: above
    // zero when on, exactly zero when off.
    QVERIFY(form->seSample()->marginWidth(0) > 0);
    form->chkShowLineNumber()->setChecked(false);
    QCOMPARE(form->seSample()->marginWidth(0), 0);
    form->cbbFontSize()->setEditText(QStringLiteral("17"));
    QCOMPARE(form->seSample()->lexer()->font(QsciLexerSQL::Keyword).pointSize(), 17);
    form->cbbFontSize()->setEditText(QStringLiteral("17.5")); // no size: the sample stays
    QCOMPARE(form->seSample()->lexer()->font(QsciLexerSQL::Keyword).pointSize(), 17);
    // The last family is read from the list itself, so the test names no font that would have to
    // be installed.
    const QString family = form->cbbFont()->itemText(form->cbbFont()->count() - 1);
    form->cbbFont()->setCurrentIndex(form->cbbFont()->count() - 1);
    QCOMPARE(form->FontName(), family);
    // One choice of family has to reach three places: the form's getter, the size box and the
    // sample's lexer.
    QCOMPARE(form->cbbFontSize()->FontName(), family);
    QCOMPARE(form->seSample()->lexer()->font(QsciLexerSQL::Keyword).family(), QFont(family).family());
}

// The options are set through the controls and the preview is read after each change, so a control
// that fails to trigger formatting again shows up as old text. Choices add up: later patterns
// expect the effect of the earlier ones too.
void TestOptionsForm::formatterPreviewFollowsTheOptions() {
    Config().SQLEditorOptions()->SetKWCase(fcUpper);
    Config().SQLEditorOptions()->SetCommaNewline(true);
    Config().SQLEditorOptions()->SetCommaNewlineAmount(1);
    auto form = ShowForm(8);
    QVERIFY(form->frmPreview()->ReadOnly());
    // Formatted while its page was hidden, the text still shows from its first column.
    QsciScintilla* edit = form->frmPreview()->seSql();
    // Compared with 0L because SendScintilla returns a long and QCOMPARE wants both sides to have
    // the same type.
    QCOMPARE(edit->SendScintilla(QsciScintillaBase::SCI_GETXOFFSET), 0L);
    QCOMPARE(edit->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE), 0L);
    QString text = PreviewText(*form);
    QVERIFY2(text.startsWith(QLatin1String("SELECT")), qPrintable(text));
    // An amount of 1 puts a line break after each comma, so Field1, its comma and the line end
    // must follow one another. Blanks around the comma and both kinds of line end are accepted.
    QVERIFY2(text.contains(QRegularExpression(QStringLiteral("Field1 *, *\r?\n"))), qPrintable(text));
    QVERIFY(text.contains(QLatin1String("WHERE")));

    form->cbbKeywordCase()->setCurrentIndex(2); // Lowercase
    text = PreviewText(*form);
    QVERIFY2(text.startsWith(QLatin1String("select")) && text.contains(QLatin1String("where")),
             qPrintable(text));
    form->cbbIdentCase()->setCurrentIndex(1); // Uppercase
    QVERIFY2(PreviewText(*form).contains(QLatin1String("FIELD1")), qPrintable(PreviewText(*form)));
    form->chkCommaNewline()->setChecked(false);
    QVERIFY(!form->edtCommaAmount()->isEnabled());
    // With the option off, no comma may be the last thing on a line.
    QVERIFY2(!PreviewText(*form).contains(QRegularExpression(QStringLiteral(", *\r?\n"))),
             qPrintable(PreviewText(*form)));
    form->chkCommaNewline()->setChecked(true);
    QVERIFY(form->edtCommaAmount()->isEnabled());
    form->edtCommaAmount()->setValue(2);
    text = PreviewText(*form);
    // An amount of 2 keeps two fields on a line and breaks after the second comma. The names are
    // in capitals because the identifier choice made above still holds.
    QVERIFY2(text.contains(QRegularExpression(QStringLiteral("FIELD1 *, *FIELD2 *, *\r?\n"))),
             qPrintable(text));
    QCOMPARE(form->KeywordCase(), fcLower);
    QCOMPARE(form->IdentifierCase(), fcUpper);
    QCOMPARE(form->CommaAmount(), 2);
}

// Mappings are changed directly in the configuration while the dialog is open, so its contents are
// checked after each step although OK is never pressed in this test.
void TestOptionsForm::mappingsAreEditedInPlace() {
    TMapItem* integer = Config().Mappings()->Add();
    integer->SetDataType(QStringLiteral("int"));
    integer->SetFieldType(ftInteger);
    TMapItem* memo = Config().Mappings()->Add();
    memo->SetDataType(QStringLiteral("clob"));
    // The list shows an empty type name for it. The name "Memo" belongs to ftWideMemo, as the
    // entry added below shows.
    memo->SetFieldType(ftMemo); // not among the names
    memo->SetEnabled(false);
    auto form = ShowForm(1);
    QTreeWidget* list = form->lvMapping();
    QCOMPARE(list->topLevelItemCount(), 2);
    QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("Integer"));
    QCOMPARE(list->topLevelItem(1)->text(1), QString());
    QCOMPARE(list->topLevelItem(1)->checkState(0), Qt::Unchecked);
    QVERIFY(form->btnAddMap()->isEnabled());
    // Nothing is selected when the page opens, and editing or deleting needs a selected row.
    QVERIFY(!form->btnEditMap()->isEnabled() && !form->btnDeleteMap()->isEnabled());

    // Ticking in the list is an edit in itself and writes to the entry at once, with no dialog in
    // between.
    list->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    QVERIFY(!Config().Mappings()->Items(0)->Enabled());

    OnModalDialog([](QWidget* dialog) {
        auto* map = qobject_cast<TFormMap*>(dialog);
        QVERIFY(map);
        QCOMPARE(map->windowTitle(), QStringLiteral("Edit Data Type Mapping "));
        // The blanks are there to be trimmed: the stored entry must read "text".
        map->SetDataType(QStringLiteral(" text "));
        map->SetFieldType(ftWideMemo);
        // Set explicitly, since a new mapping dialog starts with the box unticked.
        map->SetMappingEnabled(true);
        map->btnOk()->click();
    });
    form->btnAddMap()->click();
    QCOMPARE(Config().Mappings()->Count(), 3);
    QCOMPARE(Config().Mappings()->Items(2)->DataType(), QStringLiteral("text"));
    QCOMPARE(Config().Mappings()->Items(2)->FieldType(), ftWideMemo);
    QCOMPARE(list->topLevelItem(2)->text(1), QStringLiteral("Memo"));

    list->setCurrentItem(list->topLevelItem(0));
    QVERIFY(form->btnEditMap()->isEnabled() && form->btnDeleteMap()->isEnabled());
    OnModalDialog([](QWidget* dialog) {
        auto* map = qobject_cast<TFormMap*>(dialog);
        QCOMPARE(map->DataType(), QStringLiteral("int"));
        QCOMPARE(map->FieldType(), ftInteger);
        // The dialog has to show the state left by unticking the row earlier, not the one the
        // entry was created with.
        QVERIFY(!map->MappingEnabled());
        map->SetFieldType(ftLargeint);
        map->btnOk()->click();
    });
    form->btnEditMap()->click();
    QCOMPARE(Config().Mappings()->Items(0)->FieldType(), ftLargeint);
    QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("Int64"));

    // Replies are used up in the order given, so the first click is refused and the second
    // confirmed.
    fSink->Answers = {false, true};
    form->btnDeleteMap()->click(); // No
    QCOMPARE(Config().Mappings()->Count(), 3);
    form->btnDeleteMap()->click(); // Yes
    QCOMPARE(fSink->Warnings, (QStringList{"Delete the int?", "Delete the int?"}));
    // Both questions must offer No as the default, so that pressing Enter by reflex deletes
    // nothing.
    QCOMPARE(fSink->Defaults, (std::vector<TDefaultAnswer>{daNo, daNo}));
    QCOMPARE(Config().Mappings()->Count(), 2);
    QCOMPARE(list->topLevelItemCount(), 2);
    // After the deletion the second entry moves up to row 0, so list and configuration keep the
    // same order.
    QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("clob"));
}

void TestOptionsForm::cancelReloadsTheConfiguration() {
    TMapItem* integer = Config().Mappings()->Add();
    integer->SetDataType(QStringLiteral("int"));
    integer->SetFieldType(ftInteger);
    Config().CustomTools()->Add()->SetTitle(QStringLiteral("Shell"));
    // Gives Cancel a file to go back to, holding one enabled mapping and one tool. The passes of
    // the loop below depend on this state.
    Config().Save();
    // A change made outside the dialog and not yet saved goes too.
    Config().GeneralOptions()->SetLanguage(QStringLiteral("xx"));

    // The Cancel button and the Escape key must act alike. The second pass works only if the first
    // has brought the deleted tool and the ticked mapping back.
    const struct { const char* how; } ways[] = {{"cancel"}, {"escape"}};
    for (const auto& way : ways) {
        auto form = ShowForm(1);
        form->lvMapping()->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        fSink->Answers = {true};
        form->lstTools()->setCurrentRow(0);
        form->btnDeleteTool()->click();
        // Shows that the edits have already reached the configuration, so Cancel cannot just drop
        // the dialog's own copies but must undo them.
        QCOMPARE(Config().CustomTools()->Count(), 0);
        QVERIFY(!Config().Mappings()->Items(0)->Enabled());
        if (QLatin1String(way.how) == QLatin1String("cancel"))
            form->btnCancel()->click();
        else
            QTest::keyClick(form.get(), Qt::Key_Escape);
        QCOMPARE(form->result(), int(QDialog::Rejected));
        // The entry is looked up again through Config() and not through the pointer from the
        // start, so the check does not depend on re-reading keeping the same objects.
        QVERIFY2(Config().Mappings()->Items(0)->Enabled(), way.how);
        QCOMPARE(Config().CustomTools()->Count(), 1);
        // The value "xx" was set after Save, so the file does not contain it and re-reading gives
        // the system language again.
        QCOMPARE(Config().GeneralOptions()->Language(), TGeneralOptions::SystemLanguage());
    }
}

void TestOptionsForm::toolsAreEditedInPlace() {
    // A real file is needed, because OK in the tool dialog stays disabled for a path that does not
    // exist.
    const QString program = MakeFile(fFiles->path(), QStringLiteral("tool.sh"), "#!/bin/sh\n");
    auto form = ShowForm(3);
    QVERIFY(!form->btnEditTool()->isEnabled() && !form->btnDeleteTool()->isEnabled());
    OnModalDialog([program](QWidget* dialog) {
        auto* tool = qobject_cast<TFormTool*>(dialog);
        QVERIFY(tool);
        tool->SetTitle(QStringLiteral(" Backup "));
        tool->SetFileName(program);
        tool->SetWorkingDir(QStringLiteral("/tmp"));
        // Quotes and the blank between them must be stored exactly as typed, since they decide how
        // the line is later split into arguments.
        tool->SetParameters(QStringLiteral("--all \"a b\""));
        tool->btnOk()->click();
    });
    form->btnAddTool()->click();
    QCOMPARE(Config().CustomTools()->Count(), 1);
    // This reference points at the stored entry and is valid only until the tool is deleted at the
    // end of the test.
    const TToolItem& added = *Config().CustomTools()->Items(0);
    QCOMPARE(added.Title(), QStringLiteral("Backup"));
    QCOMPARE(added.FileName(), program);
    QCOMPARE(added.WorkingDir(), QStringLiteral("/tmp"));
    QCOMPARE(added.Parameters(), QStringLiteral("--all \"a b\""));
    QCOMPARE(form->lstTools()->item(0)->text(), QStringLiteral("Backup"));

    form->lstTools()->setCurrentRow(0);
    OnModalDialog([](QWidget* dialog) {
        auto* tool = qobject_cast<TFormTool*>(dialog);
        QCOMPARE(tool->Title(), QStringLiteral("Backup"));
        // Just the title is changed. The file name filled in from the entry must still be valid,
        // or OK would be disabled and the dialog would stay open.
        tool->SetTitle(QStringLiteral("Nightly"));
        tool->btnOk()->click();
    });
    form->btnEditTool()->click();
    QCOMPARE(Config().CustomTools()->Items(0)->Title(), QStringLiteral("Nightly"));
    QCOMPARE(form->lstTools()->item(0)->text(), QStringLiteral("Nightly"));
    // A cancelled edit changes nothing.
    OnModalDialog([](QWidget* dialog) {
        // The new title is typed and then cancelled, so the entry may change only when the dialog
        // is confirmed and not while its fields are edited.
        qobject_cast<TFormTool*>(dialog)->SetTitle(QStringLiteral("Other"));
        qobject_cast<TFormTool*>(dialog)->btnCancel()->click();
    });
    form->btnEditTool()->click();
    QCOMPARE(Config().CustomTools()->Items(0)->Title(), QStringLiteral("Nightly"));

    fSink->Answers = {true};
    form->btnDeleteTool()->click();
    QCOMPARE(fSink->Warnings, QStringList{"Delete the Nightly?"});
    QCOMPARE(Config().CustomTools()->Count(), 0);
    QCOMPARE(form->lstTools()->count(), 0);
}

void TestOptionsForm::extensionsAreEditedInPlace() {
    const QString library = QtCoreLibrary();
    QVERIFY(QFileInfo::exists(library));
    // The name ends in .so but the content is text, so a check of the name alone would let it
    // through.
    const QString text = MakeFile(fFiles->path(), QStringLiteral("notes.so"), "not a library");
    auto form = ShowForm(2);
    // A file that is no library is refused, and nothing is added.
    OnModalDialog([text, this](QWidget* dialog) {
        auto* ext = qobject_cast<TFormExt*>(dialog);
        QVERIFY(ext);
        ext->SetExtension(QStringLiteral("notes"));
        ext->SetLibraryFile(text);
        // OK is enabled as soon as a name and an existing file are given. What the file contains
        // is examined when OK is pressed, which then reports the problem and keeps the dialog
        // open.
        QVERIFY(ext->btnOk()->isEnabled());
        ext->btnOk()->click();
        QVERIFY(ext->isVisible());
        QCOMPARE(fSink->Errors,
                 QStringList{QStringLiteral("The file \"%1\" is not a shared library!").arg(text)});
        // The refused dialog is still running and has to be cancelled, otherwise the click on Add
        // would not return.
        ext->btnCancel()->click();
    });
    form->btnAddExt()->click();
    QCOMPARE(Config().Extensions()->Count(), 0);

    OnModalDialog([library](QWidget* dialog) {
        auto* ext = qobject_cast<TFormExt*>(dialog);
        ext->SetExtension(QStringLiteral("core"));
        ext->SetLibraryFile(library);
        ext->btnOk()->click();
    });
    form->btnAddExt()->click();
    QCOMPARE(Config().Extensions()->Count(), 1);
    QCOMPARE(Config().Extensions()->Items(0)->LibraryFile(), library);
    QCOMPARE(form->lvExtension()->topLevelItem(0)->text(1), library);

    form->lvExtension()->setCurrentItem(form->lvExtension()->topLevelItem(0));
    OnModalDialog([](QWidget* dialog) {
        auto* ext = qobject_cast<TFormExt*>(dialog);
        QCOMPARE(ext->Extension(), QStringLiteral("core"));
        // Renames the entry and leaves the library as filled in, which must pass the library check
        // a second time.
        ext->SetExtension(QStringLiteral("qtcore"));
        ext->btnOk()->click();
    });
    form->btnEditExt()->click();
    QCOMPARE(form->lvExtension()->topLevelItem(0)->text(0), QStringLiteral("qtcore"));
    fSink->Answers = {true};
    form->btnDeleteExt()->click();
    QCOMPARE(fSink->Warnings, QStringList{"Delete the qtcore?"});
    QCOMPARE(Config().Extensions()->Count(), 0);
}

void TestOptionsForm::fileAssociations() {
    Config().GeneralOptions()->FileAssoc()->SetLines({".db"});
    auto form = ShowForm(4);
    // Opens the dialog through the Add button, types the text and confirms or cancels. The handler
    // takes its values by copy, so it does not depend on the parameters of this call.
    const auto add = [&](const QString& typed, bool confirm) {
        OnModalDialog([typed, confirm](QWidget* dialog) {
            auto* input = qobject_cast<TFormInput*>(dialog);
            QVERIFY(input);
            QCOMPARE(input->Prompt(), QStringLiteral("Please input file extension"));
            input->edtInput()->setText(typed);
            (confirm ? input->btnOk() : input->btnCancel())->click();
        });
        form->btnAddAssoc()->click();
    };
    // A missing dot is added and an existing one is not doubled: "db3" becomes ".db3", while
    // ".sqlite" stays as typed.
    add(QStringLiteral("db3"), true);
    add(QStringLiteral(".sqlite"), true);
    add(QStringLiteral("cancelled"), false);
    QCOMPARE(form->FileAssociations(), (QStringList{".db", ".db3", ".sqlite"}));
    // Only OK's apply step copies the list.
    QCOMPARE(Config().GeneralOptions()->FileAssoc()->Lines(), QStringList{".db"});

    form->lstAssoc()->setCurrentRow(1);
    OnModalDialog([](QWidget* dialog) {
        auto* input = qobject_cast<TFormInput*>(dialog);
        // The edit starts from the stored form with its dot. Typing "s3db" without one must give
        // ".s3db", in the same position in the list.
        QCOMPARE(input->edtInput()->text(), QStringLiteral(".db3"));
        input->edtInput()->setText(QStringLiteral("s3db"));
        input->btnOk()->click();
    });
    form->btnEditAssoc()->click();
    QCOMPARE(form->FileAssociations(), (QStringList{".db", ".s3db", ".sqlite"}));
    form->lstAssoc()->setCurrentRow(0);
    form->btnDeleteAssoc()->click(); // without asking
    // Unlike tools, mappings and extensions, an association is deleted without a question. Those
    // are changed in the configuration at once, whereas this list is still just the dialog's own.
    QVERIFY(fSink->Warnings.isEmpty());
    QCOMPARE(form->FileAssociations(), (QStringList{".s3db", ".sqlite"}));
}

void TestOptionsForm::gridFontFromTheFontDialog() {
    TFontData& stored = *Config().GeneralOptions()->GridFont();
    // The checks look at the point size alone, so the test also holds where this family is not
    // installed.
    stored.SetName(QStringLiteral("DejaVu Sans"));
    stored.SetSize(11);
    auto form = ShowForm(4);
    QCOMPARE(form->GridFont().pointSize(), 11);
    QVERIFY(form->btnGridFont()->text().contains(QLatin1String("11")));
    OnModalDialog([](QWidget* dialog) {
        auto* fonts = qobject_cast<QFontDialog*>(dialog);
        QVERIFY(fonts);
        // Starts from the font the dialog was opened with, so that the size is the one thing that
        // changes.
        QFont font = fonts->currentFont();
        font.setPointSize(15);
        fonts->setCurrentFont(font);
        fonts->accept();
    });
    form->btnGridFont()->click();
    QCOMPARE(form->GridFont().pointSize(), 15);
    QVERIFY(form->btnGridFont()->text().contains(QLatin1String("15")));
    TFontData copy;
    QFont chosen = form->GridFont();
    // Changes a local copy. The form's own font is not made bold by this.
    chosen.setBold(true);
    AssignFontData(copy, chosen);
    QCOMPARE(copy.Size(), 15);
    QVERIFY(copy.Style().testFlag(fsBold));
    // Converts to TFontData and back. The size must survive both ways as 15 points, which a mix-up
    // of points and pixels would break.
    QCOMPARE(FontOfData(copy).pointSize(), 15);
}

void TestOptionsForm::fieldTypeNames() {
    QStringList names;
    for (const auto& entry : MapForm::FieldTypeNames())
        names << entry.first;
    // The order is part of the check, since the mapping dialog offers the names in just this
    // sequence.
    QCOMPARE(names, (QStringList{"Int64", "Integer", "Smallint", "Word", "Byte", "Boolean", "Float",
                                 "Currency", "Blob", "Graphic", "Memo", "Datetime", "Date", "Time", "Guid"}));
    const struct {
        TFieldType type;
        const char* name;
    } cases[] = {{ftLargeint, "Int64"}, {ftWideMemo, "Memo"}, {ftGuid, "Guid"}, {ftDateTime, "Datetime"},
                 {ftMemo, ""},          {ftString, ""},       {ftUnknown, ""},  {ftWideString, ""}};
    // A type without a name gives an empty string. ftMemo is such a type even though "Memo" is
    // listed, because that name stands for ftWideMemo.
    for (const auto& c : cases)
        QCOMPARE(MapForm::FieldTypeName(c.type), QString::fromLatin1(c.name));
    TFormMap form;
    QStringList listed;
    for (int i = 0; i < form.cbbFieldType()->count(); ++i)
        listed << form.cbbFieldType()->itemText(i);
    // The combo box must hold the same names and no extra entry, such as an empty one at the top.
    QCOMPARE(listed, names);
}

void TestOptionsForm::toolFormOkRule() {
    const QString program = MakeFile(fFiles->path(), QStringLiteral("run.sh"), "#!/bin/sh\n");
    TFormTool form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Tool Properties"));
    // One form serves the whole table, so OK has to be worked out again after each change, in both
    // directions. The last row leaves it enabled, which the steps after the loop need.
    const struct {
        const char* title;
        QString file;
        bool enabled;
    } cases[] = {{"", program, false},
                 {"   ", program, false},
                 {"Run", QString(), false},
                 {"Run", fFiles->path(), false}, // a folder is no program
                 {"Run", program + QStringLiteral("x"), false},
                 {"Run", QStringLiteral("  ") + program + QStringLiteral(" "), true},
                 {"Run", program, true}};
    for (const auto& c : cases) {
        form.SetTitle(QString::fromLatin1(c.title));
        form.SetFileName(c.file);
        // The action and the button are checked separately, as either one could be used to
        // confirm.
        QCOMPARE(form.actOk()->isEnabled(), c.enabled);
        QCOMPARE(form.btnOk()->isEnabled(), c.enabled);
    }
    // A program deleted after it was chosen: OK does not close the dialog,
    // and a dialog filled with it cannot be confirmed until another is chosen.
    form.show();
    // The form is not told of the deletion and still holds the path it accepted before, so OK must
    // look at the file again when it is pressed.
    QFile::remove(program);
    form.btnOk()->click();
    QVERIFY(form.isVisible());
    TFormTool edit;
    edit.SetTitle(QStringLiteral("Run"));
    edit.SetFileName(program);
    QVERIFY(!edit.btnOk()->isEnabled());
    // An existing file is enough for this rule, so the library can stand in for a program.
    edit.SetFileName(QtCoreLibrary());
    QVERIFY(edit.btnOk()->isEnabled());
}

void TestOptionsForm::mapFormOkRule_data() {
    QTest::addColumn<QString>("dataType");
    // Field types travel through the table as plain integers and are cast back in the test.
    QTest::addColumn<int>("fieldType");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("both") << "bigint" << int(ftLargeint) << true;
    QTest::newRow("no-declared-type") << "  " << int(ftLargeint) << false;
    QTest::newRow("no-field-type") << "bigint" << int(ftUnknown) << false;
    QTest::newRow("field-type-not-listed") << "clob" << int(ftMemo) << false;
}

void TestOptionsForm::mapFormOkRule() {
    QFETCH(QString, dataType);
    QFETCH(int, fieldType);
    QFETCH(bool, enabled);
    TFormMap form;
    // A new mapping dialog is unticked and cannot be confirmed until both a data type and a listed
    // field type are given.
    QVERIFY(!form.MappingEnabled());
    QVERIFY(!form.btnOk()->isEnabled());
    form.SetDataType(dataType);
    form.SetFieldType(static_cast<TFieldType>(fieldType));
    QCOMPARE(form.btnOk()->isEnabled(), enabled);
    QCOMPARE(form.DataType(), dataType.trimmed());
    // A type that the list does not offer reads back as ftUnknown. In the row with "clob" and
    // ftMemo, OK is disabled, the type is not ftUnknown and the data type is not blank, so
    // ftUnknown is expected. With a blank data type and ftLargeint, the choice itself stays
    // ftLargeint.
    QCOMPARE(form.FieldType(), enabled || fieldType == ftUnknown || dataType.trimmed().isEmpty()
                                   ? static_cast<TFieldType>(fieldType)
                                   : ftUnknown);
}

void TestOptionsForm::extFormRefusesWhatIsNoLibrary_data() {
    // The two flags separate the stages of the check. okEnabled tells whether the path names an
    // existing file, accepted whether its content is a shared library.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("okEnabled");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("shared-library") << "library" << true << true;
    QTest::newRow("missing-file") << "missing" << false << false;
    QTest::newRow("folder") << "folder" << false << false;
    QTest::newRow("text-file") << "text" << true << false;
    // Six bytes that begin like an ELF file but stop inside its header, so comparing the leading
    // signature is not enough to accept a file.
    QTest::newRow("truncated-elf") << "truncated" << true << false;
    QTest::newRow("empty-file") << "empty" << true << false;
}

void TestOptionsForm::extFormRefusesWhatIsNoLibrary() {
    QFETCH(QString, kind);
    QFETCH(bool, okEnabled);
    QFETCH(bool, accepted);
    // The text, truncated and empty cases use names ending in .so, so the outcome must come from
    // the content. The leading \x7f is kept in a literal of its own because the E of ELF is a
    // hexadecimal digit and would be read as part of the escape.
    QString file;
    if (kind == QLatin1String("library"))
        file = QtCoreLibrary();
    else if (kind == QLatin1String("missing"))
        file = fFiles->path() + QStringLiteral("/gone.so");
    else if (kind == QLatin1String("folder"))
        file = fFiles->path();
    else if (kind == QLatin1String("text"))
        file = MakeFile(fFiles->path(), QStringLiteral("ext.so"), "select 1;\n");
    else if (kind == QLatin1String("truncated"))
        file = MakeFile(fFiles->path(), QStringLiteral("cut.so"),
                        QByteArray("\x7f"
                                   "ELF\x02\x01",
                                   6));
    else
        file = MakeFile(fFiles->path(), QStringLiteral("empty.so"), QByteArray());
    // The function is tested directly first and through the dialog afterwards, so a failure shows
    // which of the two is at fault.
    QCOMPARE(IsSharedLibraryFile(file), accepted);

    TFormExt form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Edit Extension"));
    QCOMPARE(form.frmLibrary()->jfeFile()->Filter(), QStringLiteral("Library files (*.so)"));
    form.show();
    form.SetExtension(QStringLiteral("ext"));
    form.SetLibraryFile(file);
    QCOMPARE(form.btnOk()->isEnabled(), okEnabled);
    // Clicking a disabled button does nothing, so the rows for a missing file and a folder pass
    // here without a message.
    form.btnOk()->click();
    QCOMPARE(form.result() == QDialog::Accepted, accepted);
    // A message is due just when OK could be pressed and the content was refused. For the text
    // file accepted is false and okEnabled is true, so the list must not be empty. For the folder
    // okEnabled is false and it stays empty.
    QCOMPARE(fSink->Errors.isEmpty(), accepted || !okEnabled);
    // Without a name OK stays disabled.
    form.SetExtension(QStringLiteral("  "));
    QVERIFY(!form.btnOk()->isEnabled());
}

// Creates the QApplication that the widgets need and runs the test slots. The .moc include after
// it is required because a class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(TestOptionsForm)
#include "test_optionsform.moc"
