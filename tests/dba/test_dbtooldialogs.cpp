// The database commands' small dialogs offscreen, driven through the
// explorer's verbs on real files: keys checked with the shell, attaching
// with autoload across a reopen, an ICU collation, integrity checks and
// checkpoints.
#include "components/bksqlite3db.h"
#include "components/sqlitedatasets.h"
#include "components/sqlitemonitor.h"
#include "db/attachednodes.h"
#include "db/dbnode.h"
#include "db/foldernodes.h"
#include "db/nodeservices.h"
#include "dba/dbtooldialogs.h"
#include "dba/nodedialogs.h"
#include "dbtoolfixture.h"
#include "support/modaldialog.h"
#include "support/testsupport.h"
#include "ui/fileframe.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using testsupport::OnModalDialog;
using testsupport::RunShell;
using testsupport::RunShellKeyed;
using testsupport::RunShellOk;

namespace {

// Types the key twice (hex box as asked) and presses OK.
void AnswerKeyDialog(const QString& key, bool hex) {
    // The key and the flag are captured by value because the handler runs later, when a verb opens
    // the dialog, and by then this function has returned.
    OnModalDialog([key, hex](QWidget* dialog) {
        auto* form = qobject_cast<TFormKey*>(dialog);
        QVERIFY(form);
        // The box is set before typing, because switching it clears both fields.
        form->chkHex()->setChecked(hex);
        QTest::keyClicks(form->edtInput(), key);
        QTest::keyClicks(form->edtReinput(), key);
        form->btnOk()->click();
    });
}

} // namespace

class TestDbToolDialogs : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    // Qt Test runs this function first and then calls keyDialogAnswers once for each row it adds.
    void keyDialogAnswers_data();
    void keyDialogAnswers();
    void keysSetChangedAndClearedThroughTheExplorer();
    void attachOkNeedsAFileAndAnAlias();
    void autoloadAttachSurvivesReopen();
    void collationFromALocaleSortsLikeIt();
    void integrityAndCheckpointChoices();

private:
    QString Path(const QString& name) const { return fFixture->Path(name); }
    TDBNode* RegisterAndOpen(const QString& file, const QString& alias) {
        return fFixture->RegisterAndOpen(file, alias);
    }

    std::unique_ptr<dbtooltest::TDbToolFixture> fFixture;
    // Borrowed from the fixture, so it is valid only between init and cleanup.
    testsupport::TRecordingSink* fSink = nullptr;
};

void TestDbToolDialogs::init() {
    fFixture = std::make_unique<dbtooltest::TDbToolFixture>();
    fSink = &fFixture->Sink();
}

void TestDbToolDialogs::cleanup() {
    fFixture.reset();
}

// ---- key dialog -------------------------------------------------------------------

void TestDbToolDialogs::keyDialogAnswers_data() {
    // The result column is what InputDatabaseKey returns. In these rows 1 goes with an accepted
    // text key, 5 with an accepted hexadecimal key and 2 with a dialog cancelled after a refusal,
    // when the key comes back empty.
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("said");
    const QString mismatch = QStringLiteral("Error: Key is not consistent, please check your key");
    const QString badHex =
        QStringLiteral("Error: A hexadecimal key has an even number of 2 to 80 digits (0-9, A-F).");
    QTest::newRow("text") << false << "s3cret key"
                          << "s3cret key" << 1 << "s3cret key"
                          << "";
    // The entries differ only in the case of the last letter, so the comparison has to be
    // case-sensitive.
    QTest::newRow("text differs") << false << "abc"
                                  << "abC" << 2 << "" << mismatch;
    // The digits come back in the case they were typed in; the dialog does not normalise them.
    QTest::newRow("hex") << true << "0a1B"
                         << "0a1B" << 5 << "0a1B"
                         << "";
    // Typed characters other than hex digits never arrive.
    QTest::newRow("hex filters typing") << true << "0x1g2h3"
                                        << "0123" << 5 << "0123"
                                        << "";
    // Three valid digits pass the typing filter and both entries agree, so the odd count alone
    // causes the refusal.
    QTest::newRow("hex odd count") << true << "abc"
                                   << "abc" << 2 << "" << badHex;
    QTest::newRow("hex one digit") << true << "7"
                                   << "7" << 2 << "" << badHex;
    // Eighty digits is the upper limit and is accepted. The next row uses 82, the next even count,
    // so it is refused for its length and not for being odd.
    QTest::newRow("hex 80 digits") << true << QString(80, u'f') << QString(80, u'f') << 5 << QString(80, u'f')
                                   << "";
    QTest::newRow("hex 82 digits") << true << QString(82, u'f') << QString(82, u'f') << 2 << "" << badHex;
}

void TestDbToolDialogs::keyDialogAnswers() {
    QFETCH(bool, hex);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(int, result);
    QFETCH(QString, key);
    QFETCH(QString, said);
    // Both flags start as false and are set inside the handler, so the checks at the end also fail
    // if the handler did not get that far.
    bool okWasDisabled = false;
    bool echoHidden = false;
    OnModalDialog([&](QWidget* dialog) {
        auto* form = qobject_cast<TFormKey*>(dialog);
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), QStringLiteral("Input Database Key"));
        echoHidden = form->edtInput()->echoMode() == QLineEdit::Password &&
                     form->edtReinput()->echoMode() == QLineEdit::Password;
        // Switching the box empties what was typed.
        QTest::keyClicks(form->edtInput(), QStringLiteral("12"));
        // The box is set to the opposite value and then to the wanted one. Whatever its starting
        // state, at least one of the calls is a real change, and it ends as the row asks.
        form->chkHex()->setChecked(!hex);
        form->chkHex()->setChecked(hex);
        QVERIFY(form->edtInput()->text().isEmpty());
        QTest::keyClicks(form->edtInput(), first);
        // Sampled while only the first field is filled, which must not be enough to enable OK.
        okWasDisabled = !form->btnOk()->isEnabled();
        QTest::keyClicks(form->edtReinput(), second);
        form->btnOk()->click();
        // Still open after a refusal: cancel it.
        if (form->isVisible()) form->reject();
    });
    QString answer;
    // The call blocks in the modal dialog, so the handler has to be in place beforehand. By the
    // time it returns, the handler has accepted or cancelled the dialog.
    QCOMPARE(InputDatabaseKey(answer), result);
    QCOMPARE(answer, key);
    QVERIFY(okWasDisabled);
    QVERIFY(echoHidden);
    QCOMPARE(fSink->Said.join(u'\n'), said);
}

// Takes one file through a text key, a hexadecimal key, another text key and finally no key, using
// the same open connection. After each change the shell reads the file independently, so the test
// does not rely on the program's own view of it.
void TestDbToolDialogs::keysSetChangedAndClearedThroughTheExplorer() {
    const QString file = Path("keys.db");
    QVERIFY(RunShellOk(file, QStringLiteral("create table t(a); insert into t values('kept');")));
    QStringList statements;
    // The monitor is set up before the database is opened, so statements run while opening are
    // collected as well. The list is declared before the monitor and so outlives the callback that
    // appends to it.
    TSQLiteMonitor monitor;
    monitor.SetOnProfile(
        [&](TASQLite3DB*, const char* sql, std::uint64_t) { statements << QString::fromUtf8(sql); });
    TDBNode* node = RegisterAndOpen(file, QStringLiteral("Keys"));
    QVERIFY(node && node->Connected());
    const QString count = QStringLiteral("select a from t;");

    struct Step {
        QString key;
        bool hex;
        QString shellPragma;
    };
    // The steps build on each other: the first encrypts a plain file, and the later ones replace
    // the key before them. The hexadecimal step is typed in mixed case but checked with lower-case
    // digits, which shows that the case of the digits does not change the key.
    const QList<Step> steps{
        {QStringLiteral("Text Key 1"), false, QStringLiteral("PRAGMA key='Text Key 1';")},
        {QStringLiteral("00A1b2C3d4"), true, QStringLiteral("PRAGMA hexkey='00a1b2c3d4';")},
        {QStringLiteral("second text"), false, QStringLiteral("PRAGMA key='second text';")},
    };
    for (const Step& step : steps) {
        // The answer must be prepared first, because ExecuteVerb does not return until the dialog
        // is closed.
        AnswerKeyDialog(step.key, step.hex);
        node->ExecuteVerb(Verb(Verbs::SetEncryptionKey));
        QVERIFY2(fSink->Said.isEmpty(), qPrintable(fSink->Said.join(u'\n')));
        // The header shows that the file on disk is encrypted; the shell's answer then shows that
        // it is encrypted with this key and that the row survived.
        QVERIFY(!testsupport::HasPlainHeader(file));
        QCOMPARE(RunShellKeyed(file, step.shellPragma, count), QStringLiteral("kept"));
        // The connection goes on working with its new key.
        QStringList tables;
        node->GetNodeDatabase()->GetAllDbObjects(tables, QStringLiteral("table"));
        QCOMPARE(tables, QStringList{QStringLiteral("t")});
    }
    QVERIFY(node->ValidateVerb(Verb(Verbs::ClearEncryptionKey)));
    node->ExecuteVerb(Verb(Verbs::ClearEncryptionKey));
    QVERIFY2(fSink->Said.isEmpty(), qPrintable(fSink->Said.join(u'\n')));
    // The file has its plain header again, and the shell reads the row without being given a key.
    QVERIFY(testsupport::HasPlainHeader(file));
    QCOMPARE(RunShell(file, count), QStringLiteral("kept"));

    // No key reached the monitor or the stored configuration.
    fFixture->Config().Config().Save();
    // The configuration was saved just above, so the file holds the current settings and not an
    // earlier state.
    QFile config(TConfiguration::GetConfigFile());
    QVERIFY(config.open(QIODevice::ReadOnly));
    const QString stored = QString::fromUtf8(config.readAll());
    // With an empty list the inner loop below would check nothing and still pass.
    QVERIFY(!statements.isEmpty());
    for (const Step& step : steps) {
        // The search ignores case because a hexadecimal key could turn up with its digits in
        // another case than the one typed.
        for (const QString& sql : statements)
            QVERIFY2(!sql.contains(step.key, Qt::CaseInsensitive), qPrintable(sql));
        QVERIFY(!stored.contains(step.key, Qt::CaseInsensitive));
    }
}

// ---- attach ----------------------------------------------------------------------

void TestDbToolDialogs::attachOkNeedsAFileAndAnAlias() {
    const QString existing = Path("other.db");
    QVERIFY(RunShellOk(existing, QStringLiteral("create table x(a);")));
    struct Case {
        QString file, alias;
        bool ok;
    };
    // Surrounding blanks are tolerated in both fields, but an alias made only of blanks counts as
    // empty. A missing file, a path without a file name and an empty path each keep OK disabled.
    const QList<Case> cases{
        {existing, QStringLiteral("other"), true},
        {QStringLiteral("  ") + existing + QStringLiteral(" "), QStringLiteral(" other "), true},
        {Path("missing.db"), QStringLiteral("other"), false},
        {existing, QStringLiteral("   "), false},
        {Path(QString()), QStringLiteral("folder"), false},
        {QString(), QStringLiteral("other"), false},
    };
    TFormAttach form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Attach Database..."));
    QVERIFY(form.chkAutoload()->isChecked());
    QCOMPARE(form.chkAutoload()->text(), QStringLiteral("Automatic load the database  laterly"));
    // One form serves all the cases, so OK must also go back to disabled after a valid pair. Each
    // check comes after both fields are set, as the state depends on the pair.
    for (const Case& c : cases) {
        form.FrameFile()->SetFileName(c.file);
        form.edtAlias()->setText(c.alias);
        QVERIFY2(form.btnOk()->isEnabled() == c.ok, qPrintable(c.file + QLatin1Char('|') + c.alias));
    }
    // The last case left the file field empty, and the getter reports that as an empty string.
    QCOMPARE(form.DatabaseFile(), QString());
    form.FrameFile()->SetFileName(QStringLiteral("  ") + existing + QStringLiteral(" "));
    form.edtAlias()->setText(QStringLiteral(" other "));
    // The getters return trimmed text, so callers receive the real path and alias although the
    // fields still hold the blanks.
    QCOMPARE(form.DatabaseFile(), existing);
    QCOMPARE(form.DBAlias(), QStringLiteral("other"));
}

// Attaches two databases through the dialog, one with autoload and one without, then reopens the
// owner to see which is attached again.
void TestDbToolDialogs::autoloadAttachSurvivesReopen() {
    const QString owner = Path("owner.db");
    QVERIFY(RunShellOk(owner, QStringLiteral("create table o(a);")));
    const QString kept = Path("kept.db");
    const QString once = Path("once.db");
    QVERIFY(RunShellOk(kept, QStringLiteral("create table k(a);")));
    QVERIFY(RunShellOk(once, QStringLiteral("create table n(a);")));
    TDBNode* node = RegisterAndOpen(owner, QStringLiteral("Owner"));
    QVERIFY(node && node->Connected());
    TAttachedDbsNode* folder = node->AttachedNode();
    QVERIFY(folder);

    // Capturing the loop variables by reference works here because the verb opens and closes the
    // dialog within the same pass of the loop.
    for (const auto& [file, alias, autoload] :
         {std::tuple{kept, QStringLiteral("kept"), true}, std::tuple{once, QStringLiteral("once"), false}}) {
        OnModalDialog([&](QWidget* dialog) {
            auto* form = qobject_cast<TFormAttach*>(dialog);
            QVERIFY(form);
            form->FrameFile()->SetFileName(file);
            QTest::keyClicks(form->edtAlias(), alias);
            form->chkAutoload()->setChecked(autoload);
            form->btnOk()->click();
        });
        folder->ExecuteVerb(Verb(Verbs::AttachDatabase));
    }
    QVERIFY2(fSink->Said.isEmpty(), qPrintable(fSink->Said.join(u'\n')));
    QStringList names;
    // Only the presence of the two aliases is checked, so other entries in the list do no harm.
    node->GetNodeDatabase()->GetDatabaseList(names, true);
    QVERIFY2(names.contains(QStringLiteral("kept")) && names.contains(QStringLiteral("once")),
             qPrintable(names.join(u' ')));

    // Closed and opened again: only the autoload one comes back.
    node->CloseDb();
    // SQLite drops attachments when their connection closes, so finding kept afterwards means that
    // OpenDb attached it again.
    node->OpenDb();
    QVERIFY(node->Connected());
    // The list still holds the names from before, so the check that once is gone relies on this
    // call replacing the contents instead of adding to them.
    node->GetNodeDatabase()->GetDatabaseList(names, true);
    QVERIFY2(names.contains(QStringLiteral("kept")) && !names.contains(QStringLiteral("once")),
             qPrintable(names.join(u' ')));
    // Stored in the configuration file too.
    QFile config(TConfiguration::GetConfigFile());
    QVERIFY(config.open(QIODevice::ReadOnly));
    const QByteArray stored = config.readAll();
    QVERIFY(stored.contains(kept.toUtf8()));
    // The entry without autoload must leave no trace, or it could be attached again in a later
    // session.
    QVERIFY(!stored.contains(once.toUtf8()));
}

// ---- collation -------------------------------------------------------------------

void TestDbToolDialogs::collationFromALocaleSortsLikeIt() {
    const QString file = Path("words.db");
    // By plain byte order ä would sort after z, giving a, b, z, ä. That makes the row order a
    // clear sign of whether the new collation is used.
    QVERIFY(
        RunShellOk(file, QStringLiteral("create table w(x); insert into w values('b'),('ä'),('a'),('z');")));
    TDBNode* node = RegisterAndOpen(file, QStringLiteral("Words"));
    QVERIFY(node && node->Connected());
    TBkSqlite3DB* db = node->GetNodeDatabase();

    QString firstName;
    OnModalDialog([&](QWidget* dialog) {
        auto* form = qobject_cast<TFormNewCollation*>(dialog);
        QVERIFY(form);
        QVERIFY(form->cbbCollation()->count() > 100);
        // Taken before another locale is picked, so it is the name offered for the entry the
        // dialog starts on.
        firstName = form->edtName()->text();
        // The opening bracket is part of the search text, so entries such as de_AT are not matched
        // by mistake.
        const int de = form->cbbCollation()->findText(QStringLiteral("de("), Qt::MatchStartsWith);
        QVERIFY(de >= 0);
        form->cbbCollation()->setCurrentIndex(de);
        // The locale code is offered as the name, selected for overtyping.
        QCOMPARE(form->edtName()->text(), QStringLiteral("de"));
        QVERIFY(form->edtName()->hasSelectedText());
        // Typing replaces the selected text. If the selection were lost, the name would become
        // degerman and the query below would not find its collation.
        QTest::keyClicks(form->edtName(), QStringLiteral("german"));
        form->btnOk()->click();
    });
    QVERIFY(ShowNewCollation(db));
    QCOMPARE(firstName, QStringLiteral("af_ZA"));
    QVERIFY(fSink->Said.isEmpty());
    // The collation is used by name in SQL on the same connection, which proves that it was
    // registered there and not merely described in the dialog.
    QCOMPARE(dbtooltest::Column(db, QStringLiteral("select x from w order by x collate german")),
             QStringList({"a", "ä", "b", "z"}));
}

// ---- integrity check and checkpoint ----------------------------------------------

void TestDbToolDialogs::integrityAndCheckpointChoices() {
    // In pick, 0 is the normal check and 1 the quick one; quick is the value expected in the
    // output argument.
    struct Case {
        int pick;
        bool accept;
        bool result;
        bool quick;
    };
    // The last case picks the quick check and then cancels: the function returns false and quick
    // keeps the false it was given.
    for (const Case& c :
         {Case{0, true, true, false}, Case{1, true, true, true}, Case{1, false, false, false}}) {
        OnModalDialog([&](QWidget* dialog) {
            auto* form = qobject_cast<TFormCheck*>(dialog);
            QVERIFY(form);
            // Normal is preselected at every opening, including the one after the quick check was
            // accepted, so the earlier choice is not remembered.
            QVERIFY(form->rbNormal()->isChecked());
            (c.pick ? form->rbQuick() : form->rbNormal())->setChecked(true);
            c.accept ? form->accept() : form->reject();
        });
        bool quick = false;
        QCOMPARE(AskIntegrityCheckMode(quick), c.result);
        QCOMPARE(quick, c.quick);
    }
    for (int pick : {0, 1, 2}) {
        OnModalDialog([pick](QWidget* dialog) {
            auto* form = qobject_cast<TFormCheckPoint*>(dialog);
            QVERIFY(form);
            // The first item is preselected again even after another one was accepted in the
            // previous round.
            QCOMPARE(form->ItemIndex(), 0);
            form->SetItemIndex(pick);
            form->accept();
        });
        // The start value of -1 is not among the picks, so a match below shows that the function
        // really wrote its answer.
        int item = -1;
        QVERIFY(AskCheckpointMode(item));
        QCOMPARE(item, pick);
    }
}

QTEST_MAIN(TestDbToolDialogs)
#include "test_dbtooldialogs.moc"
