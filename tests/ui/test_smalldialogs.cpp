// The small dialogs and edits that the editors and wizards embed, offscreen:
// the input dialog with its hex filter, the search and replace histories,
// the hint edit, the file frame and the encoding dialog's guesses on real
// files.
#include "lib/messages.h"
#include "ui/encodingdialog.h"
#include "ui/fileframe.h"
#include "ui/hintedit.h"
#include "ui/inputform.h"
#include "ui/searchdialogs.h"

#include "support/modaldialog.h"
#include "support/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using testsupport::OnModalDialog;
using testsupport::TRecordingSink;

namespace {

// Joins with CRLF, the form in which the search dialogs return their histories.
QString Lines(std::initializer_list<const char*> entries) {
    QStringList list;
    for (const char* e : entries)
        list << QString::fromUtf8(e);
    return list.join(QStringLiteral("\r\n"));
}

// True only if the file opened and every byte was taken. The file is closed on return, so a dialog
// can read the full content afterwards.
bool WriteFile(const QString& name, const QByteArray& bytes) {
    QFile file(name);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestSmallDialogs : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void inputOkNeedsText();
    void inputQueryResults_data();
    void inputQueryResults();
    void hexModeKeepsHexDigitsOnly();
    void hexClickClearsInput();

    void searchHistoryKeepsOneCopyAtTop();
    void searchHistoryReadsTenEntries();
    void searchCancelKeepsHistory();
    void searchOptionsRoundTrip();
    void replaceRemembersBothTexts();

    void hintShowsOnlyEmptyAndUnfocused();
    void fileFrameTrimsName();

    void encodingOfCharset_data();
    void encodingOfCharset();
    void encodingGuessOnRealFiles_data();
    void encodingGuessOnRealFiles();
    void encodingFollowsSelectionInDialog();
    void encodingUnreadableFileIsReported();

private:
    // Collects the messages that the dialogs report. It is renewed for each test, so Said starts
    // empty and its size can be checked exactly.
    std::unique_ptr<TRecordingSink> fSink;
};

void TestSmallDialogs::init() {
    fSink = std::make_unique<TRecordingSink>();
}

void TestSmallDialogs::cleanup() {
    fSink.reset();
}

// ---- input dialog ----------------------------------------------------------------

void TestSmallDialogs::inputOkNeedsText() {
    TFormInput form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Input..."));
    QVERIFY(!form.actOk()->isEnabled());
    // Blanks alone do not count as input; the button follows the enabled state of its action.
    form.edtInput()->setText(QStringLiteral("   "));
    QVERIFY(!form.actOk()->isEnabled());
    QVERIFY(!form.btnOk()->isEnabled());
    form.edtInput()->setText(QStringLiteral(" key "));
    QVERIFY(form.btnOk()->isEnabled());
    // Input() drops the outer blanks, so " key " gives "key".
    QCOMPARE(form.Input(), QStringLiteral("key"));
    // Without a password the hex choice stays hidden and the text readable.
    form.show();
    QVERIFY(!form.chkHex()->isVisible());
    QCOMPARE(form.edtInput()->echoMode(), QLineEdit::Normal);
    // Switching on a form that is already visible must reveal the hex choice and mask the text at
    // once.
    form.SetIsPassword(true);
    QVERIFY(form.chkHex()->isVisible());
    QCOMPARE(form.edtInput()->echoMode(), QLineEdit::Password);
}

// The result is 1 for a plain confirmation, 5 for one with the hex choice ticked, that is 1 + 4,
// and 2 for a cancel. The last row ticks hex and cancels: it still gives 2, so the hex bit is
// reported only on confirmation.
void TestSmallDialogs::inputQueryResults_data() {
    QTest::addColumn<bool>("password");
    QTest::addColumn<bool>("tickHex");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("value");
    QTest::newRow("ok-trims") << false << false << "  line 12  " << true << 1 << "line 12";
    QTest::newRow("cancel-keeps-value") << false << false << "other" << false << 2 << "before";
    QTest::newRow("password-plain") << true << false << "s3cret" << true << 1 << "s3cret";
    QTest::newRow("password-hex") << true << true << "0a1B" << true << 5 << "0a1B";
    QTest::newRow("password-cancel") << true << true << "0a" << false << 2 << "before";
}

void TestSmallDialogs::inputQueryResults() {
    QFETCH(bool, password);
    QFETCH(bool, tickHex);
    QFETCH(QString, typed);
    QFETCH(bool, confirm);
    QFETCH(int, result);
    QFETCH(QString, value);
    bool hexVisible = false;
    QString prompt;
    // The handler is set up before InputQueryEx opens its dialog and blocks. What it sees is kept
    // in outer variables and checked after the call, since a failing check in here would leave
    // only the handler.
    OnModalDialog([&](QWidget* dialog) {
        auto* form = qobject_cast<TFormInput*>(dialog);
        QVERIFY(form);
        prompt = form->lblPrompt()->text();
        hexVisible = form->chkHex()->isVisible();
        // The tick has to come before the typing, because a click on the hex choice clears the
        // input.
        if (tickHex) QTest::mouseClick(form->chkHex(), Qt::LeftButton);
        QTest::keyClicks(form->edtInput(), typed);
        QTest::mouseClick(confirm ? form->btnOk() : form->btnCancel(), Qt::LeftButton);
    });
    // A recognisable starting value: the cancel rows expect it to be unchanged.
    QString entered = QStringLiteral("before");
    QCOMPARE(InputQueryEx(QStringLiteral("Input Database Key"), QString(), password, entered), result);
    QCOMPARE(entered, value);
    QCOMPARE(prompt, QStringLiteral("Input Database Key"));
    QCOMPARE(hexVisible, password);
    // Confirming is the lowest bit.
    QCOMPARE((result & 1) != 0, confirm);
}

void TestSmallDialogs::hexModeKeepsHexDigitsOnly() {
    TFormInput form;
    form.SetIsPassword(true);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.chkHex()->setChecked(true);
    // The "x" is swallowed while the digits around it get through, so a typed "0x" prefix leaves
    // only its zero.
    QTest::keyClicks(form.edtInput(), QStringLiteral("0x1F"));
    QCOMPARE(form.edtInput()->text(), QStringLiteral("01F"));
    // Of these six characters only "A", "b" and "9" are hex digits; they are appended with their
    // case kept.
    QTest::keyClicks(form.edtInput(), QStringLiteral("g-Ab 9"));
    QCOMPARE(form.edtInput()->text(), QStringLiteral("01FAb9"));
    // Backspace is discarded too; Delete types nothing and still works.
    QTest::keyClick(form.edtInput(), Qt::Key_Backspace);
    QCOMPARE(form.edtInput()->text(), QStringLiteral("01FAb9"));
    // Home puts the caret before the first character, so Delete removes the leading "0" of
    // "01FAb9".
    QTest::keyClick(form.edtInput(), Qt::Key_Home);
    QTest::keyClick(form.edtInput(), Qt::Key_Delete);
    QCOMPARE(form.edtInput()->text(), QStringLiteral("1FAb9"));
    // Enter still reaches the OK button.
    QTest::keyClick(form.edtInput(), Qt::Key_Return);
    QCOMPARE(form.result(), int(QDialog::Accepted));

    // Without the hex choice every character is typed.
    TFormInput plain;
    plain.show();
    // The same keys as above, now with "x" kept and Backspace working: "0x1F" becomes "0x1".
    QTest::keyClicks(plain.edtInput(), QStringLiteral("0x1F"));
    QTest::keyClick(plain.edtInput(), Qt::Key_Backspace);
    QCOMPARE(plain.edtInput()->text(), QStringLiteral("0x1"));
}

void TestSmallDialogs::hexClickClearsInput() {
    TFormInput form;
    form.SetIsPassword(true);
    // Text that was set before the switch may hold characters that are not hex digits, so ticking
    // the choice must empty the field. That also disables OK again.
    form.SetDefaultInput(QStringLiteral("typed before"));
    form.show();
    QTest::mouseClick(form.chkHex(), Qt::LeftButton);
    QCOMPARE(form.edtInput()->text(), QString());
    QVERIFY(!form.actOk()->isEnabled());
    // Fresh text gives the second click something to clear: turning the choice off empties the
    // field just as turning it on does.
    form.edtInput()->setText(QStringLiteral("ab"));
    QTest::mouseClick(form.chkHex(), Qt::LeftButton);
    QVERIFY(!form.chkHex()->isChecked());
    QCOMPARE(form.edtInput()->text(), QString());
}

// ---- search and replace -------------------------------------------------------------

void TestSmallDialogs::searchHistoryKeepsOneCopyAtTop() {
    QString history = Lines({"select", "where"});
    // The second round starts with the history of the first, where "from" is already at the top.
    // Confirming it again must not add another copy.
    for (int round = 0; round < 2; ++round) {
        TTextSearchDialog dialog;
        dialog.SetSearchTextHistory(history);
        dialog.SetSearchText(QStringLiteral("from"));
        dialog.accept();
        history = dialog.SearchTextHistory();
    }
    QCOMPARE(history, Lines({"from", "select", "where"}));

    // An entry further down moves to the top.
    TTextSearchDialog dialog;
    dialog.SetSearchTextHistory(history);
    // "where" is the third entry here; it is moved rather than copied, so the list keeps three
    // entries.
    dialog.SetSearchText(QStringLiteral("where"));
    dialog.accept();
    QCOMPARE(dialog.SearchTextHistory(), Lines({"where", "from", "select"}));
    QCOMPARE(dialog.SearchText(), QStringLiteral("where"));

    // An empty search text leaves the history alone; case counts.
    TTextSearchDialog empty;
    empty.SetSearchTextHistory(history);
    empty.accept();
    QCOMPARE(empty.SearchTextHistory(), history);
    TTextSearchDialog upper;
    upper.SetSearchTextHistory(Lines({"from"}));
    // Entries that differ only in case are different texts, so both stay in the list.
    upper.SetSearchText(QStringLiteral("FROM"));
    upper.accept();
    QCOMPARE(upper.SearchTextHistory(), Lines({"FROM", "from"}));
}

void TestSmallDialogs::searchHistoryReadsTenEntries() {
    QStringList twelve;
    for (int i = 1; i <= 12; ++i)
        twelve << QStringLiteral("t%1").arg(i);
    TTextSearchDialog dialog;
    // A line break at the end opens no empty entry.
    dialog.SetSearchTextHistory(twelve.join(QStringLiteral("\n")) + QStringLiteral("\r\n"));
    QCOMPARE(dialog.cbSearchText()->count(), 12);
    // The box holds all twelve entries, but the history handed back stops after the first ten.
    QCOMPARE(dialog.SearchTextHistory(), twelve.mid(0, 10).join(QStringLiteral("\r\n")));
    QCOMPARE(TTextSearchDialog().SearchTextHistory(), QString());
    // Confirming adds at the top without cutting the list.
    dialog.SetSearchText(QStringLiteral("new"));
    dialog.accept();
    // Twelve entries and the new one make thirteen; the limit of ten does not shorten the box
    // itself.
    QCOMPARE(dialog.cbSearchText()->count(), 13);
    QVERIFY(dialog.SearchTextHistory().startsWith(QStringLiteral("new\r\nt1\r\n")));
}

void TestSmallDialogs::searchCancelKeepsHistory() {
    TTextSearchDialog dialog;
    dialog.SetSearchTextHistory(Lines({"a", "b"}));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Something is typed first, so that Escape has a text it must not carry into the history.
    QTest::keyClicks(dialog.cbSearchText(), QStringLiteral("c"));
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(dialog.SearchTextHistory(), Lines({"a", "b"}));

    // Enter in the search box confirms with the typed text.
    TTextSearchDialog typed;
    typed.SetSearchTextHistory(Lines({"a"}));
    typed.show();
    QVERIFY(QTest::qWaitForWindowExposed(&typed));
    // The key goes to the search box itself, which must pass Enter on to the dialog instead of
    // using it up.
    typed.cbSearchText()->setFocus();
    QTest::keyClicks(typed.cbSearchText(), QStringLiteral("b"));
    QTest::keyClick(typed.cbSearchText(), Qt::Key_Return);
    QCOMPARE(typed.result(), int(QDialog::Accepted));
    QCOMPARE(typed.SearchTextHistory(), Lines({"b", "a"}));
}

void TestSmallDialogs::searchOptionsRoundTrip() {
    TTextSearchDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Search Text"));
    QVERIFY(!dialog.SearchBackwards());
    // The direction is switched both ways, since one setter call has to choose between forwards
    // and backwards.
    dialog.SetSearchBackwards(true);
    QVERIFY(dialog.SearchBackwards());
    dialog.SetSearchBackwards(false);
    QVERIFY(!dialog.SearchBackwards());
    // Just two options are switched on. The three others are then expected to be off, which would
    // expose a setter tied to the wrong box.
    dialog.SetSearchCaseSensitive(true);
    dialog.SetSearchRegularExpression(true);
    QVERIFY(dialog.SearchCaseSensitive());
    QVERIFY(!dialog.SearchWholeWords());
    QVERIFY(!dialog.SearchFromCursor());
    QVERIFY(!dialog.SearchInSelectionOnly());
    QVERIFY(dialog.SearchRegularExpression());
    // The box is found by its object name, so renaming the widget breaks this test. The "&" in its
    // caption marks the following "a" as the shortcut letter.
    auto* caseBox = dialog.findChild<QCheckBox*>(QStringLiteral("cbSearchCaseSensitive"));
    QVERIFY(caseBox && caseBox->isChecked());
    QCOMPARE(caseBox->text(), QStringLiteral("C&ase sensitivity"));
}

void TestSmallDialogs::replaceRemembersBothTexts() {
    TTextReplaceDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Replace text"));
    dialog.SetSearchTextHistory(Lines({"x"}));
    dialog.SetReplaceTextHistory(Lines({"y", "z"}));
    dialog.SetSearchText(QStringLiteral("a"));
    // "z" already stands second in the replace history and must move to the top, while "a" is new
    // to the search history. One accept() updates both lists.
    dialog.SetReplaceText(QStringLiteral("z"));
    QCOMPARE(dialog.SearchText(), QStringLiteral("a"));
    dialog.accept();
    QCOMPARE(dialog.SearchTextHistory(), Lines({"a", "x"}));
    QCOMPARE(dialog.ReplaceTextHistory(), Lines({"z", "y"}));
    QCOMPARE(dialog.ReplaceText(), QStringLiteral("z"));
    auto* label = dialog.findChild<QLabel*>(QStringLiteral("lblReplaceText"));
    // A label passes its shortcut to its buddy, so this link is what lets the keyboard reach the
    // replace box.
    QVERIFY(label && label->buddy() == dialog.cbReplaceText());
}

// ---- hint edit and file frame ------------------------------------------------------

void TestSmallDialogs::hintShowsOnlyEmptyAndUnfocused() {
    // The caret does not blink, so that two focused edits look alike.
    const int flashTime = QApplication::cursorFlashTime();
    // This setting belongs to the whole application, so the old value is put back at the end of
    // the test.
    QApplication::setCursorFlashTime(0);
    QWidget window;
    auto* hinted = new TTntHintEdit(&window);
    hinted->SetHint(QStringLiteral("Type Filter Text"));
    // The same edit without a hint: what "no grey text" looks like.
    auto* blank = new TTntHintEdit(&window);
    // A plain edit that takes the focus whenever the two others must be without it.
    auto* other = new QLineEdit(&window);
    // All three edits have the same size, so that grabbed images can be compared pixel by pixel.
    hinted->setGeometry(0, 0, 200, 24);
    blank->setGeometry(0, 30, 200, 24);
    other->setGeometry(0, 60, 200, 24);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A widget gets the keyboard focus only while its window is active.
    QApplication::setActiveWindow(&window);
    // Waits until the focus has really arrived, because setFocus() may take effect later. Returns
    // false when the wait times out.
    const auto focus = [](QWidget* widget) {
        widget->setFocus();
        return QTest::qWaitFor([widget] { return widget->hasFocus(); });
    };
    QVERIFY(focus(other));
    // Two reference pictures of the edit without a hint are taken, one for each focus state, as
    // the focus alone can change how an edit is drawn.
    const QImage blankUnfocused = blank->grab().toImage();
    QVERIFY(focus(blank));
    const QImage blankFocused = blank->grab().toImage();
    QVERIFY(focus(other));

    QVERIFY(hinted->HintShown());
    // A difference from the blank edit in the same state can come only from the hint.
    QVERIFY(hinted->grab().toImage() != blankUnfocused);

    QVERIFY(focus(hinted));
    QVERIFY(!hinted->HintShown());
    // With the focus, the edit must look exactly like the one that has no hint.
    QCOMPARE(hinted->grab().toImage(), blankFocused);
    // The hint survives the focus: it shows again once the focus has gone.
    QCOMPARE(hinted->Hint(), QStringLiteral("Type Filter Text"));

    // Once there is text, losing the focus must not bring the hint back.
    hinted->setText(QStringLiteral("Alb"));
    QVERIFY(focus(other));
    QVERIFY(!hinted->HintShown());
    // Cleared while unfocused: the hint is back at the next paint.
    hinted->clear();
    QVERIFY(hinted->HintShown());
    QVERIFY(hinted->grab().toImage() != blankUnfocused);
    QApplication::setCursorFlashTime(flashTime);
}

void TestSmallDialogs::fileFrameTrimsName() {
    TFileFrame frame;
    QCOMPARE(frame.lbl1()->text(), QStringLiteral("Export File:"));
    frame.SetFileName(QStringLiteral("  /tmp/out file.csv  "));
    // The frame trims when the name is read; the edit inside it keeps the text as given, blanks
    // included.
    QCOMPARE(frame.FileName(), QStringLiteral("/tmp/out file.csv"));
    QCOMPARE(frame.jfeFile()->FileName(), QStringLiteral("  /tmp/out file.csv  "));
    // The browse dialog starts in the folder of the name, when it exists.
    QTemporaryDir dir;
    // The file itself does not exist. Only its folder has to, and that folder becomes the starting
    // point.
    frame.SetFileName(dir.path() + QStringLiteral("/new.db"));
    QCOMPARE(frame.jfeFile()->StartFolder(), dir.path());
    frame.SetFileName(QStringLiteral("/no/such/folder/new.db"));
    // For a missing folder the start folder is empty rather than a path that cannot be opened.
    QCOMPARE(frame.jfeFile()->StartFolder(), QString());
}

// ---- encoding dialogs ----------------------------------------------------------------

void TestSmallDialogs::encodingOfCharset_data() {
    QTest::addColumn<QString>("charset");
    QTest::addColumn<int>("encoding");
    // Charset names are matched without regard to case, as the rows in lower and mixed case show.
    QTest::newRow("utf-8") << "UTF-8" << int(teUtf8);
    QTest::newRow("utf-8-lower") << "utf-8" << int(teUtf8);
    QTest::newRow("utf-16le") << "UTF-16LE" << int(teUnicode);
    QTest::newRow("utf-16le-mixed") << "Utf-16le" << int(teUnicode);
    QTest::newRow("utf-16be") << "UTF-16BE" << int(teUnicodeEndian);
    // Every name in the rows from here on, the empty one included, falls back to ANSI.
    QTest::newRow("gb18030") << "GB18030" << int(teAnsi);
    QTest::newRow("ascii") << "ASCII" << int(teAnsi);
    QTest::newRow("none") << "" << int(teAnsi);
}

void TestSmallDialogs::encodingOfCharset() {
    QFETCH(QString, charset);
    QFETCH(int, encoding);
    QCOMPARE(int(TBkEncodingOpenDialog::EncodingOfCharset(charset)), encoding);
}

// In each row the preset differs from the expected entry, so a dialog that left its setting alone
// would fail.
void TestSmallDialogs::encodingGuessOnRealFiles_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("preset");
    QTest::addColumn<QString>("entry");
    // The text mixes ASCII, umlauts and Chinese characters and is repeated to give the detection
    // enough material.
    const QString text = QStringLiteral("Gr\u00fc\u00dfe aus K\u00f6ln, \u4e2d\u6587\u5b57\u7b26 -- "
                                        "select * from \u00e4rger;\n")
                             .repeated(20);
    // Each array starts with its byte order mark: FF FE for little endian, FE FF for big endian.
    QByteArray le("\xff\xfe"), be("\xfe\xff");
    for (const QChar c : text) {
        // The low byte goes first here and the high byte first in the next line. U+4E2D is written
        // as 2D 4E, then as 4E 2D.
        le.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
        be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xff));
    }
    // Given as hex, so the bytes do not depend on the encoding of this source; the adjacent
    // literals form one string.
    const QByteArray gbk =
        QByteArray::fromHex("d5e2cac7d2bbb8f6d3c3d3dab2e2cad4d7d6b7fbbcafbcecb2e2b5c4d6d0cec4cec4b1becec4bcfe"
                            "a1a3cafdbeddbfe2e4afc0"
                            "c0c6f7d3a6b8c3c4dcb9bbcab6b1f0cbfca3acb2a2c7d2d1a1d4f1d5fdc8b7b5c4b1e0c2eba1a3");
    QTest::newRow("utf-8") << text.toUtf8() << int(teAnsi) << "UTF-8";
    QTest::newRow("utf-16le") << le << int(teAnsi) << "Unicode";
    QTest::newRow("utf-16be") << be << int(teUtf8) << "Unicode big endian";
    QTest::newRow("gbk-is-ansi") << gbk.repeated(8) << int(teUtf8) << "ANSI";
    // Plain ASCII is a result too: it must select ANSI and not leave the UTF-8 preset standing.
    QTest::newRow("ascii-overrides-preset")
        << QByteArray("select 1;\n").repeated(30) << int(teUtf8) << "ANSI";
}

void TestSmallDialogs::encodingGuessOnRealFiles() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, preset);
    QFETCH(QString, entry);
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/script.sql");
    QVERIFY(WriteFile(file, bytes));
    TBkEncodingOpenDialog dialog;
    // The preset comes before the selection, so that the guess is what decides the final entry.
    dialog.SetEncoding(TDlgEncoding(preset));
    dialog.SelectionChanged(file);
    QCOMPARE(dialog.EncodingCb()->currentText(), entry);
    // The entries of the box stand in the order of the encoding constants, so an index and an
    // encoding are interchangeable. The next step relies on this when it picks an entry by
    // constant.
    QCOMPARE(int(dialog.Encoding()), dialog.EncodingCb()->currentIndex());
    // A folder changes nothing; a hand-picked entry stays until the next file.
    dialog.EncodingCb()->setCurrentIndex(teUnicodeEndian);
    QCOMPARE(dialog.Encoding(), teUnicodeEndian);
    dialog.SelectionChanged(dir.path());
    QCOMPARE(dialog.Encoding(), teUnicodeEndian);
    // Neither the readable file nor the folder may cause a message.
    QVERIFY2(fSink->Said.isEmpty(), qPrintable(fSink->Said.join('\n')));
}

void TestSmallDialogs::encodingFollowsSelectionInDialog() {
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.path() + QStringLiteral("/a_utf8.sql"),
                      QStringLiteral("-- K\u00f6ln \u4e2d\u6587\nselect 1;\n").repeated(20).toUtf8()));
    QVERIFY(WriteFile(dir.path() + QStringLiteral("/b_plain.sql"), QByteArray("select 1;\n").repeated(20)));
    TBkEncodingSaveDialog save;
    QCOMPARE(save.acceptMode(), QFileDialog::AcceptSave);
    QCOMPARE(save.EncodingLabel()->text(), QStringLiteral("Text Encoding:"));
    QCOMPARE(save.EncodingCb()->count(), 4);

    TBkEncodingOpenDialog dialog;
    dialog.setDirectory(dir.path());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(dialog.EncodingCb()->isVisible());
    // A click on a file in the dialog's list.
    auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
    QVERIFY(list);
    // Makes the named file current in the list. Returns false while the model does not show the
    // name yet, so the caller can try again.
    const auto select = [list](const QString& name) {
        // The search starts at the first child of the folder shown and stops at the first exact
        // match.
        const QModelIndexList found = list->model()->match(
            list->rootIndex().isValid() ? list->model()->index(0, 0, list->rootIndex()) : QModelIndex(),
            Qt::DisplayRole, name, 1, Qt::MatchExactly);
        if (found.isEmpty()) return false;
        list->setCurrentIndex(found.first());
        return true;
    };
    // The file model fills its list in the background, so the selection is retried until the file
    // appears.
    QTRY_VERIFY(select(QStringLiteral("a_utf8.sql")));
    QTRY_COMPARE(dialog.EncodingCb()->currentText(), QStringLiteral("UTF-8"));
    QVERIFY(select(QStringLiteral("b_plain.sql")));
    // The change from UTF-8 back to ANSI shows that each new selection is examined afresh.
    QTRY_COMPARE(dialog.EncodingCb()->currentText(), QStringLiteral("ANSI"));
    dialog.reject();
}

void TestSmallDialogs::encodingUnreadableFileIsReported() {
    TBkEncodingOpenDialog dialog;
    // A value other than ANSI is set, so that keeping it after the failure can be told from a fall
    // back to ANSI.
    dialog.SetEncoding(teUtf8);
    dialog.SelectionChanged(QStringLiteral("/no/such/folder/script.sql"));
    QCOMPARE(dialog.Encoding(), teUtf8);
    // Exactly one message is expected: the failure is reported once and not thrown to the caller.
    QCOMPARE(fSink->Said.size(), 1);
    QVERIFY(fSink->Said.first().startsWith(QStringLiteral("Error: Cannot open file")));
}

QTEST_MAIN(TestSmallDialogs)
#include "test_smalldialogs.moc"
