// The SQL editor frame as a person uses it: key clicks on the real editor,
// offscreen, with the frame's own check timer and the event loop running,
// over a real database with an Album table. Completion that leaves the keys
// to the text once the word has ended, keys typed while a list opens, a dot
// after a name that names nothing, the modified flag after a text was
// placed, double-quoted names coloured as names, and lines that hold a lone
// CR.
#include "editor/sqleditorframe.h"
#include "editor/sqlhighlighter.h"

#include "components/bksqlite3db.h"
#include "components/sqlitemonitor.h"
#include "lib/messages.h"
#include "ui/inputform.h"

#include "support/modaldialog.h"
#include "support/testsupport.h"

#include <Qsci/qsciscintilla.h>

#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using testsupport::OnModalDialog;
using testsupport::TRecordingSink;

namespace {

using Sci = QsciScintillaBase;

// About 50 keys a second, as a quick typist: the pause comes before each
// press and each release.
constexpr int kKeyDelayMsec = 10;

// Types the text key by key with the event loop running between the keys.
void TypeLikeAPerson(QWidget* editor, const QString& text, int delay = kKeyDelayMsec) {
    for (QChar c : text) {
        if (c == u'\n')
            QTest::keyClick(editor, Qt::Key_Return, Qt::NoModifier, delay);
        else
            QTest::keyClicks(editor, QString(c), Qt::NoModifier, delay);
    }
}

// Queues the key presses and releases of the text at once, as the window
// system hands over keys typed while the program was busy.
void QueueKeys(QWidget* editor, const QString& text) {
    for (QChar c : text) {
        int key = c.unicode();
        QString typed(c);
        if (c == u'\n') {
            key = Qt::Key_Return;
            typed = QStringLiteral("\r");
        } else if (c.isLetter()) {
            key = c.toUpper().unicode();
        }
        QCoreApplication::postEvent(editor, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, typed));
        QCoreApplication::postEvent(editor, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, typed));
    }
}

} // namespace

class TestSqlEditorUse : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void enterAfterTheWordEndedBreaksTheLine();
    void openListFollowsTheCaret();
    void keysTypedWhileTheListOpensReachTheText();
    void dotAfterANameThatNamesNothingOffersNothing();
    void placedTextIsNotModified();
    void logFrameIsNeverChecked();
    void doubleQuotedNamesAreColouredAsNames();
    void marksAndGotoLineAgreeOnLinesWithALoneCr();

private:
    QString Text() const { return fFrame->seSql()->text(); }
    bool ListShown() const { return fFrame->scpSchema()->isVisible() || fFrame->scpKeyword()->isVisible(); }
    QString StatusPanel(int index) const {
        return fFrame->jsbStatus()->findChildren<QLabel*>().at(index)->text();
    }

    QTemporaryDir fDir;
    std::unique_ptr<testsupport::TConfigFolder> fConfig;
    std::unique_ptr<TBkSqlite3DB> fDb;
    std::unique_ptr<TSQLEditorFrame> fFrame;
};

void TestSqlEditorUse::initTestCase() {
    LoadSyntaxerLibrary();
    QVERIFY(SyntaxerLoaded());
    // Many tables, so that reading the schema runs long enough for the
    // engine's progress handler to fire.
    QString script =
        QStringLiteral("begin;create table Album(AlbumId integer primary key, Title text, ArtistId "
                       "integer);"
                       "create table Artist(ArtistId integer primary key, Name text);"
                       "create table Gone(x);create view Broken as select x from Gone;"
                       "drop table Gone;");
    for (int i = 0; i < 300; ++i)
        script += QStringLiteral("create table filler%1(a, b, c);").arg(i);
    script += QStringLiteral("commit;");
    QVERIFY(testsupport::RunShellOk(fDir.filePath(QStringLiteral("music.db")), script));
}

void TestSqlEditorUse::init() {
    fConfig = std::make_unique<testsupport::TConfigFolder>();
    fDb = std::make_unique<TBkSqlite3DB>();
    fDb->SetDatabase(fDir.filePath(QStringLiteral("music.db")));
    fDb->Open();
    QVERIFY(fDb->Connected());
    fFrame = std::make_unique<TSQLEditorFrame>(); // the frame's own check timer
    fFrame->SetDatabase(fDb.get());
    fFrame->resize(800, 400);
    fFrame->show();
    fFrame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(fFrame.get()));
    fFrame->seSql()->setFocus();
    QTRY_VERIFY(fFrame->seSql()->hasFocus());
}

void TestSqlEditorUse::cleanup() {
    fFrame.reset();
    fDb.reset();
    fConfig.reset();
}

void TestSqlEditorUse::enterAfterTheWordEndedBreaksTheLine() {
    TRecordingSink sink;
    QsciScintilla* e = fFrame->seSql();
    const QString statements[] = {
        QStringLiteral("select * from Album;"),
        QStringLiteral("select * from Album where Title is null;"),
        QStringLiteral("select * from Album "),
        QStringLiteral("select count(*) from Album;"),
    };
    for (const QString& statement : statements) {
        e->clear();
        TypeLikeAPerson(e, statement);
        QVERIFY2(!ListShown(), qPrintable(statement)); // the last word has ended
        QTest::keyClick(e, Qt::Key_Return);
        QCOMPARE(Text(), statement + u'\n');
        // The arrows move the caret.
        QTest::keyClick(e, Qt::Key_Up);
        int line = -1, index = -1;
        e->getCursorPosition(&line, &index);
        QCOMPARE(line, 0);
    }
    QVERIFY(sink.Said.isEmpty());
}

void TestSqlEditorUse::openListFollowsTheCaret() {
    QsciScintilla* e = fFrame->seSql();
    TCompletionList* list = fFrame->scpSchema();
    const auto allStartWith = [&](const QString& word) {
        const QStringList shown = list->Shown();
        if (shown.isEmpty()) return false;
        for (const QString& item : shown) {
            const QString bare = item.startsWith(u'[') ? item.mid(1) : item;
            if (!bare.startsWith(word, Qt::CaseInsensitive)) return false;
        }
        return true;
    };
    TypeLikeAPerson(e, QStringLiteral("select * from Al"));
    QVERIFY(list->isVisible());
    QVERIFY(allStartWith(QStringLiteral("al")));
    // Each key filters by the word as it stands after the key.
    TypeLikeAPerson(e, QStringLiteral("b"));
    QVERIFY(allStartWith(QStringLiteral("alb")));
    QCOMPARE(list->Shown().first(), QStringLiteral("[Album]"));
    QTest::keyClick(e, Qt::Key_Backspace);
    QVERIFY(list->isVisible());
    QVERIFY(allStartWith(QStringLiteral("al")));
    QVERIFY(list->Shown().contains(QStringLiteral("alter"))); // the keyword items follow
    // A word no item starts with closes the list; the keys stay in the text.
    TypeLikeAPerson(e, QStringLiteral("zz"));
    QVERIFY(!ListShown());
    QCOMPARE(Text(), QStringLiteral("select * from Alzz"));
    // Before the word's start the list closes.
    e->clear();
    TypeLikeAPerson(e, QStringLiteral("select * from Ar"));
    QVERIFY(list->isVisible());
    QTest::keyClick(e, Qt::Key_Left);
    QVERIFY(allStartWith(QStringLiteral("a")));
    QTest::keyClick(e, Qt::Key_Home);
    QVERIFY(!ListShown());
    // A blank ends the word and the list.
    e->clear();
    TypeLikeAPerson(e, QStringLiteral("select * from Art"));
    QVERIFY(list->isVisible());
    TypeLikeAPerson(e, QStringLiteral(" "));
    QVERIFY(!ListShown());
    // While the list is open, Down and Enter choose from it.
    e->clear();
    TypeLikeAPerson(e, QStringLiteral("select * from Ar"));
    QVERIFY(list->isVisible());
    QCOMPARE(list->Shown().first(), QStringLiteral("[Artist]"));
    QTest::keyClick(e, Qt::Key_Return);
    QCOMPARE(Text(), QStringLiteral("select * from [Artist]"));
    QVERIFY(!ListShown());
    // A click elsewhere closes it.
    TypeLikeAPerson(e, QStringLiteral(" where Na"));
    QVERIFY(ListShown());
    QTest::mouseClick(e->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QVERIFY(!ListShown());
}

void TestSqlEditorUse::keysTypedWhileTheListOpensReachTheText() {
    TRecordingSink sink;
    QsciScintilla* e = fFrame->seSql();
    const QString statement = QStringLiteral("select count(*) from Album where Title is null;\n");
    // At about 50 keys a second.
    TypeLikeAPerson(e, statement);
    QCOMPARE(Text(), statement);
    QVERIFY(!ListShown());
    // All at once, while the connection keeps the windows alive during its
    // statements, as the explorer's connections do: the keys that arrive
    // while a list is being filled go to the text, in order.
    int progressCalls = 0;
    fDb->OnProgress = [&progressCalls](TASQLite3DB*, int&) {
        ++progressCalls;
        QCoreApplication::processEvents();
    };
    e->clear();
    QTest::qWait(50);
    const QString burst =
        QStringLiteral("select count(*) from Album where Title is null;\nselect Title from Al");
    QueueKeys(e, burst);
    QTRY_COMPARE(Text(), burst);
    QVERIFY(progressCalls > 0);                    // keys did arrive while a list was filled
    QTRY_VERIFY(fFrame->scpSchema()->isVisible()); // the last word is still being typed
    QCOMPARE(fFrame->scpSchema()->Shown().first(), QStringLiteral("[Album]"));
    QVERIFY(sink.Said.isEmpty());
    fDb->OnProgress = nullptr;
    // A dot is in the text before the database is read for the fields, so
    // that keys arriving during those reads come after it.
    e->setText(QStringLiteral("select  from Album a"));
    e->SendScintilla(Sci::SCI_GOTOPOS, 7UL);
    QTest::qWait(200);
    TypeLikeAPerson(e, QStringLiteral("a"));
    QStringList textsWhileReading;
    TSQLiteMonitor monitor;
    monitor.SetOnProfile([&](TASQLite3DB*, const char*, std::uint64_t) { textsWhileReading << Text(); });
    TypeLikeAPerson(e, QStringLiteral("."));
    QTRY_VERIFY(fFrame->scpSchema()->isVisible());
    QVERIFY(!textsWhileReading.isEmpty());
    for (const QString& text : textsWhileReading)
        QCOMPARE(text, QStringLiteral("select a. from Album a"));
}

void TestSqlEditorUse::dotAfterANameThatNamesNothingOffersNothing() {
    TRecordingSink sink;
    QsciScintilla* e = fFrame->seSql();
    struct TCase {
        const char* name;
        QString before, after; // around the caret
        QString typed;
    };
    const TCase cases[] = {
        {"alias of a missing table", QStringLiteral("select "), QStringLiteral(" from Missing m"),
         QStringLiteral("m.")},
        {"alias of a broken view", QStringLiteral("select "), QStringLiteral(" from Broken b"),
         QStringLiteral("b.")},
        {"name of a broken view", QStringLiteral("select "), QStringLiteral(" from Broken"),
         QStringLiteral("Broken.")},
        {"name of nothing", QStringLiteral("select "), QStringLiteral(" from Album"),
         QStringLiteral("nosuch.")},
    };
    for (const TCase& c : cases) {
        e->setText(c.before + c.after);
        e->SendScintilla(Sci::SCI_GOTOPOS, (unsigned long)c.before.size());
        QTest::qWait(200); // the check has run
        TypeLikeAPerson(e, c.typed);
        QTest::qWait(50);
        QVERIFY2(!ListShown(), c.name);
        TypeLikeAPerson(e, QStringLiteral("x"));
        QCOMPARE(Text(), c.before + c.typed + u'x' + c.after);
        QVERIFY2(sink.Said.isEmpty(), qPrintable(sink.Said.join(u'\n')));
    }
    // The alias of a table that exists still offers its columns.
    e->setText(QStringLiteral("select  from Album a"));
    e->SendScintilla(Sci::SCI_GOTOPOS, 7UL);
    QTest::qWait(200);
    TypeLikeAPerson(e, QStringLiteral("a."));
    QTRY_VERIFY(fFrame->scpSchema()->isVisible());
    QCOMPARE(fFrame->scpSchema()->Shown(), QStringList({"[AlbumId]", "[Title]", "[ArtistId]"}));
    TypeLikeAPerson(e, QStringLiteral("t"));
    QCOMPARE(fFrame->scpSchema()->Shown(), QStringList({"[Title]"}));
}

void TestSqlEditorUse::placedTextIsNotModified() {
    QsciScintilla* e = fFrame->seSql();
    const auto modified = [&] {
        QTest::qWait(300); // the status bar follows on its timer
        return StatusPanel(1) == QLatin1String("Modified");
    };
    fFrame->SetSQL(QStringLiteral("select * from Album"));
    QVERIFY(!modified());
    TypeLikeAPerson(e, QStringLiteral("x"));
    QVERIFY(modified());
    const QString file = fDir.filePath(QStringLiteral("query.sql"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write("select 1;\n");
    out.close();
    fFrame->LoadFromFile(file, teUtf8);
    QCOMPARE(Text(), QStringLiteral("select 1;\n"));
    QVERIFY(!modified());
    // Formatting is the user's change.
    fFrame->FormatSQL();
    QVERIFY(modified());
}

void TestSqlEditorUse::logFrameIsNeverChecked() {
    TSQLEditorFrame log;
    log.SetReadOnly(true);
    log.SetIsLogFrame(true);
    log.show();
    // Entries without semicolons between them would not parse as a script.
    log.AddLog(QStringLiteral("select * from Album"), 0.001, 0, QString());
    log.AddLog(QStringLiteral("update Album set Title = Title"), 0.002, 3, QString());
    log.RefreshConfig();
    QTest::qWait(300); // past the check's pause
    QVERIFY(log.SynHints().empty());
    QCOMPARE(log.seSql()->SendScintilla(Sci::SCI_INDICATOREND, 8UL, 0L), 0L);
    QCOMPARE(log.jsbStatus()->findChildren<QLabel*>().at(1)->text(), QString());
}

void TestSqlEditorUse::doubleQuotedNamesAreColouredAsNames() {
    QsciScintilla* e = fFrame->seSql();
    auto* lexer = qobject_cast<TSqlHighlightLexer*>(e->lexer());
    QVERIFY(lexer);
    const QString text = QStringLiteral("select \"Title\", [Name], `ArtistId`, 'text' from \"Album\"");
    e->setText(text);
    e->SendScintilla(Sci::SCI_COLOURISE, 0UL, -1L);
    const auto styleOf = [&](const QString& word) {
        const int pos = static_cast<int>(text.indexOf(word));
        return static_cast<int>(e->SendScintilla(Sci::SCI_GETSTYLEAT, (unsigned long)pos));
    };
    const QColor name = lexer->color(QsciLexerSQL::Identifier);
    const QColor string = lexer->color(styleOf(QStringLiteral("text")));
    QVERIFY(name != string);
    for (const QString& word :
         {QStringLiteral("Title"), QStringLiteral("ArtistId"), QStringLiteral("Album")}) {
        QCOMPARE(lexer->color(styleOf(word)), name);
        QCOMPARE(lexer->font(styleOf(word)), lexer->font(QsciLexerSQL::Identifier));
    }
}

void TestSqlEditorUse::marksAndGotoLineAgreeOnLinesWithALoneCr() {
    TRecordingSink sink;
    QsciScintilla* e = fFrame->seSql();
    // Two lines: the CR inside the first does not end it.
    const QString text = QStringLiteral("select 1; -- a\rb\nselect * frm Album;");
    const QString file = fDir.filePath(QStringLiteral("cr.sql"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(text.toUtf8());
    out.close();
    fFrame->LoadFromFile(file, teUtf8);
    QTRY_VERIFY(!fFrame->SynHints().empty());
    const TSyntaxHint& hint = *fFrame->SynHints().front();
    QCOMPARE(hint.Row, 2);
    const int markStart = fFrame->HintRange(0).first;
    QCOMPARE(e->text(markStart, markStart + 3), QStringLiteral("frm"));
    // The error's position as the script runner reports it leads to the mark.
    fFrame->MarkError(hint.BeginCol + 1, hint.Row);
    QCOMPARE(static_cast<int>(e->SendScintilla(Sci::SCI_GETCURRENTPOS)), markStart);
    QTRY_COMPARE(StatusPanel(0), QStringLiteral("      2: 10 "));
    // Go to line 2 is the mark's line; there is no line 3.
    e->SendScintilla(Sci::SCI_GOTOPOS, 0UL);
    QStringList inputs{QStringLiteral("3"), QStringLiteral("2")};
    std::function<void(QWidget*)> answer = [&](QWidget* dialog) {
        auto* input = qobject_cast<TFormInput*>(dialog);
        QVERIFY(input);
        input->edtInput()->setText(inputs.takeFirst());
        if (!inputs.isEmpty()) OnModalDialog(answer);
        input->btnOk()->click();
    };
    OnModalDialog(answer);
    fFrame->GotoLine();
    QCOMPARE(sink.Errors, QStringList({"ERROR:Line number must between 1 and 2"}));
    QCOMPARE(static_cast<int>(e->SendScintilla(Sci::SCI_GETCURRENTPOS)),
             static_cast<int>(text.indexOf(u'\n')) + 1);
    QTRY_COMPARE(StatusPanel(0), QStringLiteral("      2:  1 "));
}

QTEST_MAIN(TestSqlEditorUse)
#include "test_sqleditoruse.moc"
