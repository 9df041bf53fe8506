// The interface in Japanese and Simplified Chinese with the program's own
// catalogues, switched from the Languages menu: every command and menu of the
// main window, the texts of the explorer window and Qt's standard buttons change
// language, and switching back restores English.
#include "app/aboutform.h"
#include "app/mainform.h"
#include "dba/renameform.h"
#include "lib/configuration.h"
#include "support/testsupport.h"
#include "ui/encodingdialog.h"
#include "ui/fileframe.h"
#include "ui/inputform.h"
#include "ui/searchdialogs.h"
#include "ui/translate.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <optional>

namespace {

// Captions that read the same in a language as in English, on purpose.
const QSet<QString> kSameAsEnglish{};

// One user-visible text of the window: where it is and what it says.
struct TText {
    QString where;
    QString text;
};

bool Untranslated(const QObject* obj) {
    for (; obj; obj = obj->parent())
        if (obj->property("noTranslate").toBool()) return true;
    return false;
}

// The captions of every command and menu, and the texts of the explorer window.
QList<TText> WindowTexts(QWidget* window) {
    QList<TText> texts;
    const QList<QAction*> actions = window->findChildren<QAction*>();
    for (qsizetype i = 0; i < actions.size(); ++i) {
        QAction* action = actions[i];
        if (action->isSeparator() || action->menu() || action->text().isEmpty() || Untranslated(action))
            continue;
        texts << TText{QStringLiteral("action %1 %2").arg(i).arg(action->objectName()), action->text()};
    }
    for (QMenu* menu : window->findChildren<QMenu*>())
        if (!menu->title().isEmpty() && !Untranslated(menu))
            texts << TText{QStringLiteral("menu ") + menu->objectName(), menu->title()};
    if (auto* explorer = window->findChild<QWidget*>(QStringLiteral("ExplorerForm"))) {
        texts << TText{QStringLiteral("explorer title"), explorer->windowTitle()};
        for (auto* tabs : explorer->findChildren<QTabWidget*>())
            for (int i = 0; i < tabs->count(); ++i)
                texts << TText{QStringLiteral("explorer tab %1").arg(i), tabs->tabText(i)};
        for (auto* edit : explorer->findChildren<QLineEdit*>())
            if (!edit->placeholderText().isEmpty())
                texts << TText{QStringLiteral("explorer filter"), edit->placeholderText()};
        for (auto* box : explorer->findChildren<QComboBox*>())
            for (int i = 0; i < box->count(); ++i)
                texts << TText{QStringLiteral("explorer kind %1").arg(i), box->itemText(i)};
    }
    return texts;
}

QString YesButtonText() {
    QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::No);
    return box.button(QMessageBox::Yes)->text();
}

} // namespace

class TestLanguages : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void everyCaptionChanges_data();
    void everyCaptionChanges();
    void screenshots();

private:
    QTemporaryDir fHome;
    std::optional<testsupport::TRecordingSink> fSink;
    QString fShots;
    std::optional<TConfigurationScope> fScope;
    std::unique_ptr<TSqliteForm> fWindow;
};

void TestLanguages::initTestCase() {
    qputenv("XDG_CONFIG_HOME", fHome.path().toUtf8());
    // Pictures are taken in the language of the environment; the checks
    // choose their languages themselves.
    fShots = qEnvironmentVariable("CORVALE_SCREENSHOTS");
    if (fShots.isEmpty()) {
        qputenv("LANG", "C");
        qunsetenv("LANGUAGE");
        qunsetenv("LC_ALL");
        qunsetenv("LC_MESSAGES");
    }
    InitTranslation(QStringLiteral(PROGRAM_LOCALE));
    fSink.emplace();
}

void TestLanguages::init() {
    QFile::remove(TConfiguration::GetConfigFile());
    fScope.emplace();
}

void TestLanguages::cleanup() {
    fWindow.reset();
    fScope.reset();
    UseLanguage(QStringLiteral("en"));
}

void TestLanguages::everyCaptionChanges_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("code");
    QTest::newRow("ja") << "actJapanese"
                        << "ja";
    QTest::newRow("zh") << "actSimChinese"
                        << "zh";
}

void TestLanguages::everyCaptionChanges() {
    QFETCH(QString, action);
    QFETCH(QString, code);
    fWindow = std::make_unique<TSqliteForm>();
    fWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(fWindow.get()));
    fWindow->FindAction(QStringLiteral("actEnglish"))->trigger();
    const QList<TText> english = WindowTexts(fWindow.get());
    QVERIFY(english.size() > 100);
    const QString englishYes = YesButtonText();

    fWindow->FindAction(action)->trigger();
    QCOMPARE(CurrentLanguage(), code);
    QCOMPARE(Configuration()->GeneralOptions()->Language(), code);
    const QList<TText> translated = WindowTexts(fWindow.get());
    QCOMPARE(translated.size(), english.size());
    QStringList same;
    for (qsizetype i = 0; i < english.size(); ++i) {
        QCOMPARE(translated[i].where, english[i].where);
        if (translated[i].text == english[i].text && !kSameAsEnglish.contains(english[i].text))
            same << english[i].where + QStringLiteral(": ") + english[i].text;
    }
    QVERIFY2(same.isEmpty(), qPrintable(QStringLiteral("still English: ") + same.join(QStringLiteral("; "))));
    // Qt's standard buttons speak the same language.
    QVERIFY2(YesButtonText() != englishYes, qPrintable(YesButtonText()));

    fWindow->FindAction(QStringLiteral("actEnglish"))->trigger();
    const QList<TText> back = WindowTexts(fWindow.get());
    QCOMPARE(back.size(), english.size());
    for (qsizetype i = 0; i < english.size(); ++i)
        QCOMPARE(back[i].where + QLatin1Char(' ') + back[i].text,
                 english[i].where + QLatin1Char(' ') + english[i].text);
    QCOMPARE(YesButtonText(), englishYes);
}

// Pictures of the windows in the language of the environment, for a person to
// look at: CORVALE_SCREENSHOTS names the folder, CORVALE_FIXTURES the sample data.
void TestLanguages::screenshots() {
    if (fShots.isEmpty()) QSKIP("CORVALE_SCREENSHOTS is not set");
    const QString chinook = testsupport::BuildChinook(fHome.path());
    if (chinook.isEmpty()) QSKIP("the Chinook sample (CORVALE_FIXTURES) is not available");
    TDBItem* item = Configuration()->Databases()->Add();
    item->SetDatabaseName(chinook);
    item->SetDbAlias(QStringLiteral("Chinook"));
    QDir().mkpath(fShots);
    const QString prefix = fShots + u'/' + CurrentLanguage() + u'-';

    fWindow = std::make_unique<TSqliteForm>();
    fWindow->resize(1100, 720);
    fWindow->showNormal();
    QVERIFY(QTest::qWaitForWindowExposed(fWindow.get()));
    auto* tree = fWindow->findChild<QTreeView*>(QStringLiteral("vstExplorer"));
    QVERIFY(tree);
    const QModelIndexList found =
        tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, QStringLiteral("Chinook"), 1,
                             Qt::MatchRecursive | Qt::MatchStartsWith);
    QVERIFY(!found.isEmpty());
    tree->setCurrentIndex(found.first());
    fWindow->Explorer()->OpenDb();
    tree->expand(found.first());
    tree->expand(tree->model()->index(1, 0, found.first())); // the tables
    QTest::qWait(300);
    QVERIFY(fWindow->grab().save(prefix + QStringLiteral("main.png")));

    // The menus of the menu bar, and the explorer's context menu.
    for (QAction* top : fWindow->menuBar()->actions()) {
        QMenu* menu = top->menu();
        if (!menu) continue;
        menu->popup(fWindow->mapToGlobal(QPoint(40, 40)));
        QTest::qWait(150);
        QVERIFY(menu->grab().save(prefix + QStringLiteral("menu-") + menu->objectName() +
                                  QStringLiteral(".png")));
        menu->hide();
    }
    emit tree->customContextMenuRequested(tree->visualRect(found.first()).center());
    QTest::qWait(300);
    QWidget* popup = QApplication::activePopupWidget();
    QVERIFY(popup);
    QVERIFY(popup->grab().save(prefix + QStringLiteral("explorer-menu.png")));
    popup->close();

    // The dialogs, one after the other.
    const auto shot = [&](QWidget* dialog, const QString& name) {
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QTest::qWait(300);
        QVERIFY(dialog->grab().save(prefix + name + QStringLiteral(".png")));
        dialog->close();
    };
    TAboutForm about(fWindow.get());
    shot(&about, QStringLiteral("about"));
    QMessageBox question(QMessageBox::Question, Tr("Warning"), Tr("Drop Database %1?").arg("Chinook"),
                         QMessageBox::Yes | QMessageBox::No, fWindow.get());
    shot(&question, QStringLiteral("question"));
    TTextSearchDialog search(fWindow.get());
    shot(&search, QStringLiteral("search"));
    TTextReplaceDialog replace(fWindow.get());
    shot(&replace, QStringLiteral("replace"));
    TFormInput input(fWindow.get());
    input.SetPrompt(Tr("Input Database Key"));
    input.SetIsPassword(true);
    shot(&input, QStringLiteral("input"));
    TFormRename rename(fWindow.get());
    rename.SetPrompt(Tr("Enter new name for Table %1").arg("Album"));
    rename.SetDefaultInput(QStringLiteral("Album"));
    shot(&rename, QStringLiteral("rename"));
    QDialog frameHost(fWindow.get());
    frameHost.resize(420, 80);
    auto* frame = new TFileFrame(&frameHost);
    frame->resize(400, 60);
    TranslateComponent(&frameHost);
    shot(&frameHost, QStringLiteral("fileframe"));
    TBkEncodingOpenDialog open(fWindow.get());
    open.setDirectory(fHome.path());
    shot(&open, QStringLiteral("encoding-open"));
    TBkEncodingSaveDialog save(fWindow.get());
    save.setDirectory(fHome.path());
    shot(&save, QStringLiteral("encoding-save"));
}

QTEST_MAIN(TestLanguages)
#include "test_languages.moc"
