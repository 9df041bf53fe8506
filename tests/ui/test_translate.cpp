// The translation engine over glibc gettext with the small test catalogue:
// the system language, switching languages, and re-translating components.
#include "ui/translate.h"

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

// Qt Test runs these slots in the order they are declared, all in one process, so the current
// language and the environment are shared state. initTestCase loads the catalogue once and leaves
// English active. systemLanguage puts the environment back after each row, and each test that
// switches languages ends by selecting "en", because the next one expects English texts at its
// start. The later tests pair UseLanguage, which picks the language, with TranslateComponent,
// which applies it to a tree of widgets.
class TestTranslate : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void systemLanguage_data();
    void systemLanguage();
    void switchingLanguages();
    void qtCatalogueFollowsTheLanguage();
    void componentsAreTranslatedBackAndForth();
    void textChangedByTheProgramIsTheNewOriginal();
    void childFormsAndOptOutsAreLeftAlone();
};

// Fixes the locale variables before InitTranslation, so that the "en" expected at the end does not
// depend on the locale of the machine running the test.
void TestTranslate::initTestCase() {
    // The plain C locale would make gettext ignore LANGUAGE.
    qputenv("LANG", "C");
    // These three take precedence over LANG; a value inherited from the shell would override the
    // "C" just set.
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    qunsetenv("LANGUAGE");
    // TEST_LOCALE has to expand to a plain string literal, because QStringLiteral builds its data
    // at compile time.
    InitTranslation(QStringLiteral(TEST_LOCALE));
    QCOMPARE(CurrentLanguage(), QStringLiteral("en"));
}

// Each row gives LANGUAGE, LC_ALL, LC_MESSAGES and LANG in that order, then the expected code. An
// empty byte array stands for a variable that is not set.
void TestTranslate::systemLanguage_data() {
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QByteArray>("all");
    QTest::addColumn<QByteArray>("messages");
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<QString>("code");
    QTest::newRow("nothing-set") << QByteArray() << QByteArray() << QByteArray() << QByteArray() << "en";
    QTest::newRow("lang-only") << QByteArray() << QByteArray() << QByteArray() << QByteArray("ja_JP.UTF-8")
                               << "ja_JP";
    // The charset after the dot is dropped as well: zh_CN.GB2312 gives zh_CN.
    QTest::newRow("lc-messages-beats-lang")
        << QByteArray() << QByteArray() << QByteArray("zh_CN.GB2312") << QByteArray("de_DE.UTF-8") << "zh_CN";
    // The modifier after the @ is not part of the code, so fr_FR@euro gives fr_FR.
    QTest::newRow("lc-all-beats-lc-messages")
        << QByteArray() << QByteArray("fr_FR@euro") << QByteArray("zh_CN") << QByteArray() << "fr_FR";
    // LANGUAGE is a colon-separated list of preferences. Its first entry wins here, even over
    // LC_ALL, so "ja:en_US" with de_DE gives ja.
    QTest::newRow("language-first-entry")
        << QByteArray("ja:en_US") << QByteArray("de_DE") << QByteArray() << QByteArray() << "ja";
    QTest::newRow("c-means-english") << QByteArray() << QByteArray() << QByteArray() << QByteArray("C")
                                     << "en";
    // A C locale in LC_ALL settles the matter as English; the search must not go on to the ja_JP
    // in LANG.
    QTest::newRow("c-utf8-means-english")
        << QByteArray() << QByteArray("C.UTF-8") << QByteArray() << QByteArray("ja_JP") << "en";
    QTest::newRow("posix-means-english")
        << QByteArray() << QByteArray() << QByteArray("POSIX") << QByteArray() << "en";
}

void TestTranslate::systemLanguage() {
    QFETCH(QByteArray, language);
    QFETCH(QByteArray, all);
    QFETCH(QByteArray, messages);
    QFETCH(QByteArray, lang);
    QFETCH(QString, code);
    // qgetenv returns copies, so these values survive the changes made below. The three arrays
    // must keep the same order, since one index runs through all of them.
    const QByteArray saved[] = {qgetenv("LANGUAGE"), qgetenv("LC_ALL"), qgetenv("LC_MESSAGES"),
                                qgetenv("LANG")};
    const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    const QByteArray values[] = {language, all, messages, lang};
    // Empty values unset the variable instead of setting it to an empty string.
    for (int i = 0; i < 4; ++i)
        values[i].isEmpty() ? qunsetenv(names[i]) : qputenv(names[i], values[i]);
    // Called while the row's values are in place. The rows pass only if the environment is read
    // anew on every call.
    const QString result = SystemLanguageCode();
    for (int i = 0; i < 4; ++i)
        saved[i].isEmpty() ? qunsetenv(names[i]) : qputenv(names[i], saved[i]);
    // Compared only after the environment is restored, because a failing QCOMPARE returns at once
    // and would leave the row's values to the following rows.
    QCOMPARE(result, code);
}

void TestTranslate::switchingLanguages() {
    UseLanguage(QStringLiteral("ja"));
    QCOMPARE(CurrentLanguage(), QStringLiteral("ja"));
    QCOMPARE(Tr("Register Database"), QStringLiteral("データベースの登録"));
    QCOMPARE(Tr(QStringLiteral("Exit")), QStringLiteral("終了"));
    // A text without an entry comes back unchanged, so a missing translation shows up as English
    // and not as a blank.
    QCOMPARE(Tr("Not in the catalogue"), QStringLiteral("Not in the catalogue"));
    // gettext answers an empty msgid with the catalogue's header entry, which must never appear as
    // a caption.
    QCOMPARE(Tr(QString()), QString());
    // A language without a catalogue shows the English texts.
    UseLanguage(QStringLiteral("de"));
    // The requested code is reported even though the texts fall back to English.
    QCOMPARE(CurrentLanguage(), QStringLiteral("de"));
    QCOMPARE(Tr("Register Database"), QStringLiteral("Register Database"));
    UseLanguage(QStringLiteral("ja"));
    QCOMPARE(Tr("Exit"), QStringLiteral("終了"));
    UseLanguage(QStringLiteral("en"));
    QCOMPARE(Tr("Exit"), QStringLiteral("Exit"));
}

// Standard buttons speak the program's language, and only languages the
// program has a catalogue for: Qt knows German, the program does not.
void TestTranslate::qtCatalogueFollowsTheLanguage() {
    // Builds a new box on each call, so the caption comes from the language active at that moment
    // and does not depend on an existing box being updated.
    const auto yes = [] {
        QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::No);
        return box.button(QMessageBox::Yes)->text();
    };
    const QString english = yes();
    QCOMPARE(english, QStringLiteral("&Yes"));
    UseLanguage(QStringLiteral("ja"));
    const QString japanese = yes();
    // The Japanese wording belongs to Qt, so only two things are required of it: it differs from
    // the English and still has a mnemonic. The text is printed on failure.
    QVERIFY2(japanese != english && japanese.contains(QLatin1Char('&')), qPrintable(japanese));
    UseLanguage(QStringLiteral("de"));
    QCOMPARE(yes(), english);
    // A code with a region uses the plain language's texts: ja_JP gives the same caption as ja.
    UseLanguage(QStringLiteral("ja_JP"));
    QCOMPARE(yes(), japanese);
    UseLanguage(QStringLiteral("en"));
    QCOMPARE(yes(), english);
}

// Covers each kind of text holder in one form, going from English to Japanese, through a repeated
// pass, and back to English.
void TestTranslate::componentsAreTranslatedBackAndForth() {
    QWidget form;
    form.setWindowTitle(QStringLiteral("DB Explorer"));
    auto* label = new QLabel(QStringLiteral("Filter"), &form);
    label->setToolTip(QStringLiteral("Type Filter Text"));
    auto* button = new QPushButton(QStringLiteral("OK"), &form);
    auto* combo = new QComboBox(&form);
    combo->addItems({QStringLiteral("All objects"), QStringLiteral("Tables")});
    // Selects the second entry, because a selection lost while the items are rewritten would fall
    // back to another index and be noticed below.
    combo->setCurrentIndex(1);
    auto* tabs = new QTabWidget(&form);
    tabs->addTab(new QWidget, QStringLiteral("Tables"));
    tabs->addTab(new QWidget, QStringLiteral("Views"));
    auto* menu = new QMenu(QStringLiteral("&Database"), &form);
    auto* action = new QAction(QStringLiteral("Exit"), &form);
    menu->addAction(action);
    // A tab bar of its own (an object editor's pages) and a list's columns.
    auto* bar = new QTabBar(&form);
    bar->addTab(QStringLiteral("Views"));
    bar->addTab(QStringLiteral("Tables"));
    auto* list = new QTreeWidget(&form);
    // "#" is expected to stay as it is, while its neighbours are translated.
    list->setHeaderLabels({QStringLiteral("#"), QStringLiteral("Filter"), QStringLiteral("Views")});

    UseLanguage(QStringLiteral("ja"));
    TranslateComponent(&form);
    QCOMPARE(form.windowTitle(), QStringLiteral("DB エクスプローラ"));
    QCOMPARE(label->text(), QStringLiteral("フィルタ"));
    QCOMPARE(label->toolTip(), QStringLiteral("フィルタ文字列を入力"));
    QCOMPARE(button->text(), QStringLiteral("了解"));
    QCOMPARE(combo->itemText(0), QStringLiteral("すべてのオブジェクト"));
    QCOMPARE(combo->itemText(1), QStringLiteral("テーブル"));
    QCOMPARE(combo->currentIndex(), 1);
    QCOMPARE(tabs->tabText(0), QStringLiteral("テーブル"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("ビュー"));
    // Japanese menus put the mnemonic letter in brackets after the text, so the ampersand moves
    // from the front to the end.
    QCOMPARE(menu->title(), QStringLiteral("データベース(&D)"));
    QCOMPARE(action->text(), QStringLiteral("終了"));
    QCOMPARE(bar->tabText(0), QStringLiteral("ビュー"));
    QCOMPARE(bar->tabText(1), QStringLiteral("テーブル"));
    QCOMPARE(list->headerItem()->text(0), QStringLiteral("#"));
    QCOMPARE(list->headerItem()->text(1), QStringLiteral("フィルタ"));
    QCOMPARE(list->headerItem()->text(2), QStringLiteral("ビュー"));
    // The tab bar inside a tab widget follows the widget's own texts.
    QCOMPARE(tabs->tabBar()->tabText(0), QStringLiteral("テーブル"));

    // Again in the same language: nothing is translated twice.
    TranslateComponent(&form);
    QCOMPARE(action->text(), QStringLiteral("終了"));

    UseLanguage(QStringLiteral("en"));
    TranslateComponent(&form);
    // The originals return after two Japanese passes, so the second pass cannot have taken the
    // displayed Japanese for a new original.
    QCOMPARE(form.windowTitle(), QStringLiteral("DB Explorer"));
    QCOMPARE(label->text(), QStringLiteral("Filter"));
    QCOMPARE(button->text(), QStringLiteral("OK"));
    QCOMPARE(combo->itemText(0), QStringLiteral("All objects"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Views"));
    QCOMPARE(menu->title(), QStringLiteral("&Database"));
    QCOMPARE(action->text(), QStringLiteral("Exit"));
    QCOMPARE(bar->tabText(0), QStringLiteral("Views"));
    QCOMPARE(list->headerItem()->text(1), QStringLiteral("Filter"));
    QCOMPARE(list->headerItem()->text(2), QStringLiteral("Views"));
}

// Follows one label: "Filter" is shown in Japanese, the program then sets "Views", and from there
// on "Views" is the text that gets translated.
void TestTranslate::textChangedByTheProgramIsTheNewOriginal() {
    QWidget form;
    auto* label = new QLabel(QStringLiteral("Filter"), &form);
    UseLanguage(QStringLiteral("ja"));
    TranslateComponent(&form);
    QCOMPARE(label->text(), QStringLiteral("フィルタ"));
    label->setText(QStringLiteral("Views"));
    UseLanguage(QStringLiteral("en"));
    TranslateComponent(&form);
    // Putting back the remembered "Filter" here would overwrite what the program set.
    QCOMPARE(label->text(), QStringLiteral("Views"));
    UseLanguage(QStringLiteral("ja"));
    TranslateComponent(&form);
    QCOMPARE(label->text(), QStringLiteral("ビュー"));
    UseLanguage(QStringLiteral("en"));
}

void TestTranslate::childFormsAndOptOutsAreLeftAlone() {
    QMainWindow main;
    auto* own = new QLabel(QStringLiteral("Tables"), &main);
    auto* dock = new QDockWidget(&main);
    // Created without a parent; setWidget hands it to the dock, which then deletes it.
    auto* docked = new QLabel(QStringLiteral("Views"));
    dock->setWidget(docked);
    main.addDockWidget(Qt::LeftDockWidgetArea, dock);
    auto* optOut = new QLabel(QStringLiteral("Filter"), &main);
    // The opt-out is a dynamic property on the widget itself, so its name must match exactly.
    optOut->setProperty("noTranslate", true);

    UseLanguage(QStringLiteral("ja"));
    TranslateComponent(&main);
    // Shows that the pass did run; without this check, the two unchanged labels below would also
    // pass if nothing had been translated.
    QCOMPARE(own->text(), QStringLiteral("テーブル"));
    QCOMPARE(docked->text(), QStringLiteral("Views")); // a form of its own
    QCOMPARE(optOut->text(), QStringLiteral("Filter"));
    // The same label is translated once it is passed in directly, so the owner of a docked form
    // has to make this call for it.
    TranslateComponent(docked);
    QCOMPARE(docked->text(), QStringLiteral("ビュー"));
    UseLanguage(QStringLiteral("en"));
}

// QTEST_MAIN creates the QApplication that widgets need. The moc include has to follow the class,
// which is declared in this source file.
QTEST_MAIN(TestTranslate)
#include "test_translate.moc"
