// The main window's "Options" and "Configure User Tools" offscreen: the
// options dialog opens on its page, OK copies its values into the
// configuration, writes Config.Xml and the highlighter rule file and tells
// every open editor, Cancel leaves the configuration as its file has it, and
// a file that cannot be written keeps its old content.
#include "app/mainform.h"

#include "db/dmglobal.h"
#include "dba/optionsform.h"
#include "editor/sqleditorframe.h"
#include "lib/configuration.h"
#include "ui/fontsizecombo.h"

#include "support/modaldialog.h"
#include "support/testsupport.h"

#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <optional>
#include <sys/resource.h>

using testsupport::OnModalDialog;
using testsupport::TRecordingSink;

namespace {

// A file that cannot be opened comes back as an empty array, just like an empty file, so two equal
// results prove something only when the content is known to be there. That is why
// failedSaveKeepsTheOldFiles checks the sizes first.
QByteArray FileBytes(const QString& name) {
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Limits the size of the files this process writes while it lives; writing
// more fails (as on a full disk) instead of raising a signal.
class TFileSizeLimit {
public:
    // The signal is ignored before the limit drops, so no write can hit the limit while SIGXFSZ
    // would still end the process. Only the soft limit changes; the hard one stays as read, which
    // lets the destructor raise the soft limit again without privileges.
    explicit TFileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &fOld);
        fOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = fOld;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undoes the constructor in reverse: the limit goes back up first, and only then can the
    // signal act again.
    ~TFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &fOld);
        std::signal(SIGXFSZ, fOldHandler);
    }

private:
    rlimit fOld{};
    void (*fOldHandler)(int) = nullptr;
};

} // namespace

// Qt Test runs the private slots: initTestCase once, then init and cleanup around each test and
// each data row. A test registers a handler with OnModalDialog, triggers the action that opens the
// dialog, and checks the outcome once trigger() has returned.
class TestShowOptions : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void commandsOpenTheirPage_data();
    void commandsOpenTheirPage();
    void okAppliesSavesAndReachesOpenEditors();
    void cancelKeepsWhatTheFileHas();
    void deletedToolLeavesTheMenu();
    void failedSaveKeepsTheOldFiles();

private:
    QAction* Act(const char* name) { return fWindow->FindAction(QString::fromLatin1(name)); }

    // One folder for the whole run, so files written by one test are still there for the next
    // until init removes them.
    QTemporaryDir fHome;
    // The four objects below are declared in the order init builds them; cleanup takes them down
    // from last to first.
    std::unique_ptr<TRecordingSink> fSink;
    std::optional<TConfigurationScope> fScope;
    std::unique_ptr<TdmGlobal> fModule;
    std::unique_ptr<TSqliteForm> fWindow;
};

// Must run before TConfiguration is first asked for a path, so that the tests work in the
// temporary folder and not in the user's own one.
void TestShowOptions::initTestCase() {
    qputenv("XDG_CONFIG_HOME", fHome.path().toUtf8());
    qputenv("XDG_DATA_HOME", (fHome.path() + QStringLiteral("/data")).toUtf8());
}

void TestShowOptions::init() {
    // Removed before the configuration, module and window are built, so that they start with
    // neither file from an earlier test.
    QFile::remove(TConfiguration::GetConfigFile());
    QFile::remove(TConfiguration::GetHighlightFile());
    fSink = std::make_unique<TRecordingSink>();
    fScope.emplace();
    fModule = std::make_unique<TdmGlobal>();
    fWindow = std::make_unique<TSqliteForm>();
    fWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(fWindow.get()));
    // Drops what was recorded during start-up; the tests count and index Errors, so only their own
    // messages may be in it.
    fSink->Clear();
}

void TestShowOptions::cleanup() {
    fWindow.reset();
    fModule.reset();
    fScope.reset();
    fSink.reset();
}

void TestShowOptions::commandsOpenTheirPage_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("node");
    QTest::addColumn<QString>("page");
    // The node is the expected CurrentNode() of the form, the page the object name of the widget
    // its stack shows.
    QTest::newRow("options") << "actOptions" << 0 << "tsDataType";
    QTest::newRow("user-tools") << "actCustomTool" << 3 << "tsTools";
}

void TestShowOptions::commandsOpenTheirPage() {
    QFETCH(QString, command);
    QFETCH(int, node);
    QFETCH(QString, page);
    fWindow->UpdateActions();
    QAction* action = fWindow->FindAction(command);
    QVERIFY(action->isEnabled());
    // Neither row expects -2 or an empty page, so the test also fails if the handler never gets to
    // fill them in. A QVERIFY inside the lambda leaves only the lambda, not the test.
    int shownNode = -2;
    QString shownPage;
    OnModalDialog([&](QWidget* dialog) {
        auto* form = qobject_cast<TOptionsForm*>(dialog);
        QVERIFY(form);
        shownNode = form->CurrentNode();
        shownPage = form->jplOptions()->currentWidget()->objectName();
        form->btnCancel()->click();
    });
    action->trigger();
    QCOMPARE(shownNode, node);
    QCOMPARE(shownPage, page);
}

void TestShowOptions::okAppliesSavesAndReachesOpenEditors() {
    // Opened before the dialog, because the test is about editors that already exist when OK is
    // pressed. The MDI area takes over the widget, so it goes away with fWindow.
    auto* editor = new TSQLEditorFrame;
    fWindow->MdiArea()->addSubWindow(editor)->show();
    // Differs from the entry put in below, so finding only ".s3db" afterwards shows that the list
    // was replaced and not added to.
    Configuration()->GeneralOptions()->FileAssoc()->SetLines({".db"});

    OnModalDialog([](QWidget* dialog) {
        auto* form = qobject_cast<TOptionsForm*>(dialog);
        QVERIFY(form);
        form->cbbFontSize()->setEditText(QStringLiteral("15"));
        form->chkShowLineNumber()->setChecked(false);
        form->udSQLHistoryCount()->setValue(20);
        form->edtBusyTimeout()->setValue(33);
        form->chkSyntaxCheck()->setChecked(false);
        form->cbbKeywordCase()->setCurrentIndex(2);
        // The check box has the opposite sense of the stored option: unchecked must give
        // NotRememberForm() true.
        form->chkRememberForm()->setChecked(false);
        form->rbSQLite()->setChecked(true);
        form->cbbOutputTimeFormat()->setCurrentIndex(0);
        form->lstAssoc()->clear();
        form->lstAssoc()->addItem(QStringLiteral(".s3db"));
        form->lstElement()->setCurrentRow(0); // Keyword
        // The signals are emitted by hand, as no colour picker is opened here. Two choices are
        // made in a row, 0 and then 0x0A0B0C, and the later one must win.
        emit form->btnForeground()->ColorChosen(0);
        form->btnForeground()->SetColor(0x0A0B0C);
        emit form->btnForeground()->ColorChosen(0x0A0B0C);
        form->btnOk()->click();
    });
    Act("actOptions")->trigger();

    QVERIFY2(fSink->Errors.isEmpty(), qPrintable(fSink->Errors.join(u'\n')));
    // The configuration and its file.
    TConfiguration stored;
    // Read into a separate object, so the loop below checks the same values twice: once in the
    // live configuration and once as they came back from disk.
    QVERIFY(stored.LoadFromFile(TConfiguration::GetConfigFile()));
    const TConfiguration* both[] = {Configuration(), &stored};
    for (const TConfiguration* config : both) {
        const TSQLEditorOptions& o = *config->SQLEditorOptions();
        QCOMPARE(o.FontSize(), 15);
        QVERIFY(!o.ShowLineNumber());
        QCOMPARE(o.SQLHistoryCount(), 20);
        QCOMPARE(o.BusyTimeOut(), 33);
        QVERIFY(!o.SyntaxCheck());
        QCOMPARE(o.KWCase(), fcLower);
        QVERIFY(config->GeneralOptions()->NotRememberForm());
        QCOMPARE(config->GeneralOptions()->FileAssoc()->Lines(), QStringList{".s3db"});
        QCOMPARE(config->DataTypeOptions()->DateFormat(), sdfSQLite);
        QCOMPARE(config->DataTypeOptions()->OutputTimeFormat(), dof8);
    }
    QCOMPARE(fModule->SqliteMapper()->OutputTimeFormat(), dof8);
    // The rule file, with the numbers of plain text keeping their colour.
    THighlighterRules rules;
    rules.LoadFromFile(TConfiguration::GetHighlightFile());
    QCOMPARE(rules.FindRange(QStringLiteral("Keywords"))->DefaultAttributes.Foreground, 0x0A0B0C);
    // The colour chosen for the Keyword element must reach the numbers of that range too, while
    // the first range keeps its built-in number attributes.
    QCOMPARE(rules.FindRange(QStringLiteral("Keywords"))->NumberAttributes.Foreground, 0x0A0B0C);
    QCOMPARE(rules.Ranges.front().NumberAttributes,
             THighlighterRules::BuiltIn().Ranges.front().NumberAttributes);
    // The open editor took the font, the colours and the line numbers.
    QsciLexer* lexer = editor->seSql()->lexer();
    QCOMPARE(lexer->font(QsciLexerSQL::Keyword).pointSize(), 15);
    // 0x0A0B0C is red 0x0A, green 0x0B, blue 0x0C.
    QCOMPARE(lexer->color(QsciLexerSQL::Keyword), QColor(0x0A, 0x0B, 0x0C));
    // A margin of width 0 is how hidden line numbers show in the editor.
    QCOMPARE(editor->seSql()->marginWidth(0), 0);
    // Switching off the syntax check must also disable the worker thread of an editor that is
    // already open.
    QVERIFY(!editor->WorkerThread()->Enabled());
}

void TestShowOptions::cancelKeepsWhatTheFileHas() {
    Configuration()->CustomTools()->Add()->SetTitle(QStringLiteral("Shell"));
    Configuration()->SQLEditorOptions()->SetFontSize(11);
    // Saved before the dialog opens, so the file holds the tool and size 11, the state Cancel has
    // to leave in place.
    Configuration()->Save();
    fWindow->BuildToolsMenu();
    const QByteArray before = FileBytes(TConfiguration::GetConfigFile());
    OnModalDialog([this](QWidget* dialog) {
        auto* form = qobject_cast<TOptionsForm*>(dialog);
        QVERIFY(form);
        form->cbbFontSize()->setEditText(QStringLiteral("20"));
        // Set ahead of the delete click, so that a yes is ready if deleting asks for one.
        fSink->Answers = {true};
        form->lstTools()->setCurrentRow(0);
        form->btnDeleteTool()->click();
        form->btnCancel()->click();
    });
    Act("actCustomTool")->trigger();
    QCOMPARE(Configuration()->CustomTools()->Count(), 1);
    QCOMPARE(Configuration()->SQLEditorOptions()->FontSize(), 11);
    QCOMPARE(FileBytes(TConfiguration::GetConfigFile()), before);
    // init removed this file and nothing here saves it, so its presence would mean that Cancel
    // wrote the rules.
    QVERIFY(!QFile::exists(TConfiguration::GetHighlightFile()));
    QCOMPARE(fWindow->ToolsMenu()->actions().last()->text(), QStringLiteral("Shell"));
}

void TestShowOptions::deletedToolLeavesTheMenu() {
    for (const char* title : {"One", "Two", "Three"})
        Configuration()->CustomTools()->Add()->SetTitle(QString::fromLatin1(title));
    fWindow->BuildToolsMenu();
    OnModalDialog([this](QWidget* dialog) {
        auto* form = qobject_cast<TOptionsForm*>(dialog);
        fSink->Answers = {true};
        // Row 1 is "Two", the middle tool, so the one after it has to move up.
        form->lstTools()->setCurrentRow(1);
        form->btnDeleteTool()->click();
        form->btnOk()->click();
    });
    Act("actCustomTool")->trigger();
    const QList<QAction*> items = fWindow->ToolsMenu()->actions();
    // The tools end the menu, so they are counted from its end: "One" keeps Tag 0, "Three" goes
    // from 2 to 1, and the separator right before them shows that "Two" is gone.
    QCOMPARE(items.at(items.size() - 2)->text(), QStringLiteral("One"));
    QCOMPARE(items.at(items.size() - 2)->property("Tag").toInt(), 0);
    QCOMPARE(items.last()->text(), QStringLiteral("Three"));
    QCOMPARE(items.last()->property("Tag").toInt(), 1);
    QVERIFY(items.at(items.size() - 3)->isSeparator());
}

void TestShowOptions::failedSaveKeepsTheOldFiles() {
    Configuration()->Save();
    fModule->SaveHighlighter();
    const QByteArray config = FileBytes(TConfiguration::GetConfigFile());
    const QByteArray rules = FileBytes(TConfiguration::GetHighlightFile());
    // Both files are more than twice the 256 bytes allowed below, so writing similar content again
    // cannot succeed. It also rules out an empty result from a failed read.
    QVERIFY(config.size() > 512 && rules.size() > 512);
    auto* editor = new TSQLEditorFrame;
    fWindow->MdiArea()->addSubWindow(editor)->show();
    {
        // The limit holds for every regular file the process writes, test output redirected to a
        // file included, so the block ends before the checks.
        const TFileSizeLimit limit(256);
        OnModalDialog([](QWidget* dialog) {
            auto* form = qobject_cast<TOptionsForm*>(dialog);
            form->cbbFontSize()->setEditText(QStringLiteral("19"));
            form->lstElement()->setCurrentRow(0);
            form->btnForeground()->SetColor(0x010203);
            emit form->btnForeground()->ColorChosen(0x010203);
            form->btnOk()->click();
        });
        Act("actOptions")->trigger();
    }
    // Both failures are shown; both files are as they were, with nothing left beside them.
    QVERIFY2(fSink->Errors.size() == 2, qPrintable(fSink->Said.join(u'\n')));
    // The order matters: the configuration is reported first, and its failure must not keep the
    // rule file from being tried.
    QVERIFY2(fSink->Errors[0].contains(TConfiguration::GetConfigFile()), qPrintable(fSink->Errors[0]));
    QVERIFY2(fSink->Errors[1].contains(TConfiguration::GetHighlightFile()), qPrintable(fSink->Errors[1]));
    QCOMPARE(FileBytes(TConfiguration::GetConfigFile()), config);
    QCOMPARE(FileBytes(TConfiguration::GetHighlightFile()), rules);
    // A partly written temporary file would show up as a third entry. QDir sorts by name by
    // default, which gives this order.
    QCOMPARE(QDir(TConfiguration::GetAppDataFolder()).entryList(QDir::Files),
             (QStringList{"Config.Xml", "Corvale.hgl"}));
    // The options are in effect all the same.
    QCOMPARE(editor->seSql()->lexer()->font(QsciLexerSQL::Keyword).pointSize(), 19);
    QCOMPARE(editor->seSql()->lexer()->color(QsciLexerSQL::Keyword), QColor(1, 2, 3));
}

// Supplies a main() with a QApplication, which the widgets need.
QTEST_MAIN(TestShowOptions)
#include "test_showoptions.moc"
