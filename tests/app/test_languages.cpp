// The interface in Japanese and Simplified Chinese with the program's own
// catalogues, switched from the Languages menu: every command and menu of the
// main window, the texts of the explorer window and Qt's standard buttons change
// language, and switching back restores English; in the open child windows
// and their grids no text that the catalogue translates is left in English.
#include "app/aboutform.h"
#include "app/mainform.h"
#include "components/bksqlite3db.h"
#include "db/attachednodes.h"
#include "db/dbnode.h"
#include "db/dbnoderegistry.h"
#include "dba/backupform.h"
#include "dba/dataframe.h"
#include "dba/dbtooldialogs.h"
#include "dba/detailbrowser.h"
#include "dba/extractform.h"
#include "dba/findform.h"
#include "dba/formeditindex.h"
#include "dba/formedittable.h"
#include "dba/formedittrigger.h"
#include "dba/formeditview.h"
#include "dba/generatorform.h"
#include "dba/importdbform.h"
#include "dba/importform.h"
#include "dba/odbcform.h"
#include "dba/optionsform.h"
#include "dba/regdbform.h"
#include "dba/renameform.h"
#include "lib/configuration.h"
#include "support/testsupport.h"
#include "ui/encodingdialog.h"
#include "ui/fileframe.h"
#include "ui/forms.h"
#include "ui/inputform.h"
#include "ui/searchdialogs.h"
#include "ui/translate.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <optional>

namespace {

// Captions that read the same in a language as in English, on purpose.
const QSet<QString> kSameAsEnglish{};

// One user-visible text of the window: where it is and what it says.
struct TText {
    // Names the control by kind, list index where there is one, and object name. It is the key by
    // which two readings of the same window are paired, so it must not contain text that changes
    // with the language.
    QString where;
    QString text;
};

// Climbs from the object itself through its QObject parents, so one "noTranslate" property on a
// container exempts everything inside it. A null pointer ends the loop at once and counts as
// translatable.
bool Untranslated(const QObject* obj) {
    for (; obj; obj = obj->parent())
        if (obj->property("noTranslate").toBool()) return true;
    return false;
}

// The captions of every command and menu, and the texts of the explorer window.
QList<TText> WindowTexts(QWidget* window) {
    // The order of this list is part of the result: callers compare two lists entry by entry, so
    // the sequence of the collecting steps below has to be the same on each call.
    QList<TText> texts;
    const QList<QAction*> actions = window->findChildren<QAction*>();
    // The index counts skipped actions as well, which keeps a label such as "action 7 miExit" tied
    // to the position in the window and tells actions without an object name apart.
    for (qsizetype i = 0; i < actions.size(); ++i) {
        QAction* action = actions[i];
        // An action that opens a menu is left out because the menu's title is collected in the
        // next loop; separators and actions without a caption have nothing to translate.
        if (action->isSeparator() || action->menu() || action->text().isEmpty() || Untranslated(action))
            continue;
        texts << TText{QStringLiteral("action %1 %2").arg(i).arg(action->objectName()), action->text()};
    }
    for (QMenu* menu : window->findChildren<QMenu*>())
        if (!menu->title().isEmpty() && !Untranslated(menu))
            texts << TText{QStringLiteral("menu ") + menu->objectName(), menu->title()};
    // A window without an explorer still gives a usable list, just without these entries. List
    // items and tab captions are taken whether or not they are visible at the moment.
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

// Walks up the widget parents, starting with the widget itself, because a header view is a
// descendant of the data frame and does not know about it.
bool InDataGrid(const QWidget* widget) {
    for (; widget; widget = widget->parentWidget())
        if (qobject_cast<const TDataFrame*>(widget)) return true;
    return false;
}

// Every text a person reads in the window: captions, labels, buttons, tabs,
// list items, column headers of the grids and lists, and its commands.
QStringList ShownTexts(QWidget* form) {
    QStringList texts;
    // Blank texts are dropped here, so an empty label or an icon button without a caption adds
    // nothing to the result.
    auto add = [&](const QString& text) {
        if (!text.trimmed().isEmpty()) texts << text;
    };
    add(form->windowTitle());
    QList<QWidget*> widgets = form->findChildren<QWidget*>();
    // findChildren returns descendants and leaves out the form itself, which may be a label,
    // button or header in its own right.
    widgets.prepend(form);
    for (QWidget* widget : widgets) {
        if (Untranslated(widget)) continue;
        // The casts form one chain, so a widget is read in one role. An editable combo box fails
        // its condition and adds nothing, since its entries can be data that was typed in and not
        // captions of the program.
        if (auto* label = qobject_cast<QLabel*>(widget))
            add(label->text());
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            add(button->text());
        else if (auto* group = qobject_cast<QGroupBox*>(widget))
            add(group->title());
        else if (auto* box = qobject_cast<QComboBox*>(widget); box && !box->isEditable())
            for (int i = 0; i < box->count(); ++i)
                add(box->itemText(i));
        else if (auto* tabs = qobject_cast<QTabBar*>(widget))
            for (int i = 0; i < tabs->count(); ++i)
                add(tabs->tabText(i));
        // A data grid's headers name the columns of the database.
        else if (auto* header = qobject_cast<QHeaderView*>(widget);
                 header && header->model() && !InDataGrid(header))
            for (int i = 0; i < header->count(); ++i)
                add(header->model()->headerData(i, header->orientation()).toString());
    }
    // Actions are not widgets and so were not met in the loop above; commands shown in menus and
    // on tool bars need this second pass.
    for (QAction* action : form->findChildren<QAction*>())
        if (!action->isSeparator() && !Untranslated(action)) add(action->text());
    return texts;
}

// Builds a fresh message box on each call, without showing it. The button takes its caption from
// the translation installed at that moment, so calls before and after a switch can be compared.
QString YesButtonText() {
    QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::No);
    return box.button(QMessageBox::Yes)->text();
}

} // namespace

// The tests share one process, and with it the current language and the environment. Each test
// therefore gets a new configuration scope and builds its own window, and cleanup puts the
// language back to English.
class TestLanguages : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void everyCaptionChanges_data();
    void everyCaptionChanges();
    void openWindowsSpeakTheLanguage_data();
    void openWindowsSpeakTheLanguage();
    void screenshots();

private:
    // Holds the configuration directory and the sample databases; it is removed together with the
    // test object.
    QTemporaryDir fHome;
    // Optional so that it is made in initTestCase, after the translation has been set up, and not
    // already when the test object is constructed.
    std::optional<testsupport::TRecordingSink> fSink;
    QString fShots;
    std::optional<TConfigurationScope> fScope;
    // Declared after the configuration scope, so that it would also be destroyed before it: the
    // window still uses the configuration while it goes away.
    std::unique_ptr<TSqliteForm> fWindow;
};

void TestLanguages::initTestCase() {
    // Has to come before the first question for the configuration file, so that the tests work in
    // the temporary folder and not on the user's own settings.
    qputenv("XDG_CONFIG_HOME", fHome.path().toUtf8());
    // Pictures are taken in the language of the environment; the checks
    // choose their languages themselves.
    fShots = qEnvironmentVariable("CORVALE_SCREENSHOTS");
    // LANGUAGE, LC_ALL and LC_MESSAGES take precedence over LANG, so setting LANG to C would have
    // no effect while one of them is still present.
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
    // The file goes first and the scope is made second, so the new configuration cannot start from
    // what the previous test or data row saved.
    QFile::remove(TConfiguration::GetConfigFile());
    fScope.emplace();
}

void TestLanguages::cleanup() {
    // The order matters: the window writes its bounds to the configuration when it is destroyed,
    // so the scope has to outlive it.
    fWindow.reset();
    fScope.reset();
    // The language belongs to the process and not to the window; without this the next data row
    // would start in the language of the last one.
    UseLanguage(QStringLiteral("en"));
}

void TestLanguages::everyCaptionChanges_data() {
    // The first column is the object name of the command in the Languages menu, the second the
    // code that the program and its configuration must then report.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("code");
    QTest::newRow("ja") << "actJapanese"
                        << "ja";
    QTest::newRow("zh") << "actSimChinese"
                        << "zh";
}

// Takes three readings of the same window, in English, in the language of the row and in English
// again, and compares them position by position.
void TestLanguages::everyCaptionChanges() {
    QFETCH(QString, action);
    QFETCH(QString, code);
    fWindow = std::make_unique<TSqliteForm>();
    fWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(fWindow.get()));
    // English is chosen through its command even though the window may already show it. The first
    // reading then comes from the same switching path as the last one, and the two can be compared
    // exactly.
    fWindow->FindAction(QStringLiteral("actEnglish"))->trigger();
    const QList<TText> english = WindowTexts(fWindow.get());
    // Guards against an empty pass: if the search found no controls, the loops below would compare
    // nothing and the test would succeed.
    QVERIFY(english.size() > 100);
    const QString englishYes = YesButtonText();

    fWindow->FindAction(action)->trigger();
    QCOMPARE(CurrentLanguage(), code);
    QCOMPARE(Configuration()->GeneralOptions()->Language(), code);
    const QList<TText> translated = WindowTexts(fWindow.get());
    // The sizes have to agree before the loop uses one index for both lists. A difference would
    // mean that the switch added or removed controls.
    QCOMPARE(translated.size(), english.size());
    // Unchanged captions are gathered and reported in one message, so one run shows the whole list
    // and does not stop at the first.
    QStringList same;
    for (qsizetype i = 0; i < english.size(); ++i) {
        // Makes sure that both texts belong to the same control; otherwise a changed order would
        // look like a translation.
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
    // The place is joined to the text so that a failure message says which control kept the wrong
    // caption.
    for (qsizetype i = 0; i < english.size(); ++i)
        QCOMPARE(back[i].where + QLatin1Char(' ') + back[i].text,
                 english[i].where + QLatin1Char(' ') + english[i].text);
    QCOMPARE(YesButtonText(), englishYes);
}

void TestLanguages::openWindowsSpeakTheLanguage_data() {
    everyCaptionChanges_data();
}

// The child windows open on the Chinook database, then the language is
// switched: no text of theirs that the catalogue translates is still shown
// in English, the grids' column headers included.
void TestLanguages::openWindowsSpeakTheLanguage() {
    QFETCH(QString, action);
    QFETCH(QString, code);
    // Each row gets its own folder, for example "ja" below the temporary home, so the second row
    // does not meet the database to which the first has already added a view and a trigger.
    const QString folder = fHome.filePath(code);
    QVERIFY(QDir().mkpath(folder));
    const QString chinook = testsupport::BuildChinook(folder);
    if (chinook.isEmpty()) QMISSING_FIXTURE("Chinook_Sqlite.sql");
    // The database is registered before the window is made, because the test then looks up its
    // node by the alias "Chinook" instead of going through the register dialog.
    TDBItem* item = Configuration()->Databases()->Add();
    item->SetDatabaseName(chinook);
    item->SetDbAlias(QStringLiteral("Chinook"));
    fWindow = std::make_unique<TSqliteForm>();
    fWindow->resize(1024, 700);
    fWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(fWindow.get()));
    fWindow->FindAction(QStringLiteral("actEnglish"))->trigger();
    TDBNode* node = nullptr;
    for (int i = 0; i < DbNodeRegistry().Count(); ++i)
        if (DbNodeRegistry().Alias(i) == QLatin1String("Chinook"))
            node = dynamic_cast<TDBNode*>(DbNodeRegistry().Node(i));
    QVERIFY(node);
    // The node is opened before its database is asked for, and the connection is checked before
    // SQL is run on it.
    node->OpenDb();
    TBkSqlite3DB* db = node->GetNodeDatabase();
    QVERIFY(db && db->Connected());
    // The view and trigger editors further down are opened on these two objects, so they have to
    // exist first.
    db->SQLite3_ExecSQL(QStringLiteral("CREATE VIEW AlbumTitles AS SELECT Title FROM Album;"
                                       "CREATE TRIGGER AlbumLog AFTER INSERT ON Album BEGIN SELECT 1; END;"));

    fWindow->FindAction(QStringLiteral("actSqlEditor"))->trigger();
    fWindow->FindAction(QStringLiteral("actMonitor"))->trigger();
    QVERIFY(TFormEditTable::ShowTableEditor(db->GetSQL(QStringLiteral("Album"), QStringLiteral("table")), db,
                                            QString()));
    QVERIFY(TFormEditIndex::ShowIndexEditor(
        db->GetSQL(QStringLiteral("IFK_AlbumArtistId"), QStringLiteral("index")), db, QString()));
    QVERIFY(TFormEditTrigger::ShowTriggerEditor(
        db->GetSQL(QStringLiteral("AlbumLog"), QStringLiteral("trigger")), db, QString()));
    QVERIFY(TFormEditView::ShowViewEditor(db->GetSQL(QStringLiteral("AlbumTitles"), QStringLiteral("view")),
                                          db, QString()));
    TFormDetailBrowser* browser = TFormDetailBrowser::ShowMasterDetailBrowser();
    QVERIFY(browser);
    // The master comes first because the detail is attached to the node that this call returns.
    // The pair given to AddDetail links Album to Artist by ArtistId.
    TMasterNode* master = browser->AddMaster(db, QStringLiteral("Artist"), false);
    QVERIFY(master);
    QVERIFY(browser->AddDetail(master, db, QStringLiteral("Album"), false,
                               {QStringLiteral("ArtistId=ArtistId")}));
    QTest::qWait(50);

    // The windows above were built in English and must be retranslated while open. The dialogs
    // below are built after the switch, so both ways of getting a translated form are covered.
    fWindow->FindAction(action)->trigger();
    QCOMPARE(CurrentLanguage(), code);
    // The dialogs and wizards, made in the language as the commands make them.
    std::vector<std::unique_ptr<QWidget>> dialogs;
    // The dialogs have the main window as parent but are owned by this vector. It is destroyed
    // when the function ends, before cleanup resets the window, and a deleted child leaves its
    // parent's list, so nothing is deleted twice.
    dialogs.emplace_back(new TFormBackup(fWindow.get()));
    dialogs.emplace_back(new TFormRestore(fWindow.get()));
    dialogs.emplace_back(new TFormExtract(fWindow.get()));
    dialogs.emplace_back(new TImportDbForm(fWindow.get()));
    dialogs.emplace_back(new TFormImport(fWindow.get()));
    dialogs.emplace_back(new TFormGenerator(fWindow.get()));
    dialogs.emplace_back(new TFormFindDb(fWindow.get()));
    dialogs.emplace_back(new TFormAttach(fWindow.get()));
    dialogs.emplace_back(new TFormKey(fWindow.get()));
    dialogs.emplace_back(new TFormOdbcSource(fWindow.get()));
    dialogs.emplace_back(new TFormEditMaster(fWindow.get()));
    dialogs.emplace_back(new TFormEditDetail(fWindow.get()));
    dialogs.emplace_back(new TOptionsForm(fWindow.get()));
    // Kept under its own type because Prepare is not part of QWidget; it is called before the form
    // is shown, and the vector then takes ownership like that of the others.
    auto* database = new TEdtDbForm(fWindow.get());
    database->Prepare(sdtCreate, nullptr);
    dialogs.emplace_back(database);
    for (const auto& dialog : dialogs)
        dialog->show();
    QTest::qWait(50);
    QStringList english;
    int forms = 0;
    for (QWidget* form : ScreenForms()) {
        if (!form->isVisible()) continue;
        ++forms;
        // A text counts as left in English if the catalogue has a different wording for it. With
        // "Exit" translated as "終了", a shown "Exit" is reported; a table name without an entry
        // comes back from Tr unchanged and passes.
        for (const QString& text : ShownTexts(form))
            if (Tr(text) != text && !kSameAsEnglish.contains(text))
                english << form->objectName() + QStringLiteral(": ") + text;
    }
    // The vector holds 14 dialogs, so 20 can be reached only if further forms, such as the windows
    // opened before the switch, were visited too.
    QVERIFY(forms >= 20);
    english.removeDuplicates();
    QVERIFY2(english.isEmpty(),
             qPrintable(QStringLiteral("still English: ") + english.join(QStringLiteral("; "))));
    // The browser's tabs and tree name the tables in the language too.
    QStringList captions;
    for (QTabWidget* tabs : browser->findChildren<QTabWidget*>())
        for (int i = 0; i < tabs->count(); ++i)
            captions << tabs->tabText(i);
    // The search goes through the whole tree and -1 lifts the limit on hits. It looks for the
    // colon and not for the English word, so it finds the prefixed captions in either language.
    for (QTreeView* tree : browser->findChildren<QTreeView*>())
        for (const QModelIndex& index :
             tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, QStringLiteral(":"), -1,
                                  Qt::MatchContains | Qt::MatchRecursive))
            captions << index.data().toString();
    // If the catalogue had no entry for this prefix, Tr would return the English word and the two
    // counts below would pass without a translation.
    QVERIFY(Tr("Master:") != QLatin1String("Master:"));
    // Tabs and tree were collected into one list, so a count of 2 stands for one caption in each
    // of them.
    QCOMPARE(captions.count(Tr("Master:") + QStringLiteral("Artist")), 2);
    QCOMPARE(captions.count(Tr("Detail:") + QStringLiteral("Album")), 2);
    // The child windows are closed here, ahead of cleanup, which then destroys the main window
    // without them.
    if (QMdiArea* area = ApplicationMdiArea()) area->closeAllSubWindows();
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
    // Every picture name starts with folder and language: with the folder "shots" and the language
    // "ja", the first one is "shots/ja-main.png".
    const QString prefix = fShots + u'/' + CurrentLanguage() + u'-';

    fWindow = std::make_unique<TSqliteForm>();
    fWindow->resize(1100, 720);
    // Without stored bounds the window is created maximized, which would override the size just
    // given; showNormal takes that state away.
    fWindow->showNormal();
    QVERIFY(QTest::qWaitForWindowExposed(fWindow.get()));
    auto* tree = fWindow->findChild<QTreeView*>(QStringLiteral("vstExplorer"));
    QVERIFY(tree);
    // One hit is enough, and matching the start allows for a caption that continues after the
    // alias.
    const QModelIndexList found =
        tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, QStringLiteral("Chinook"), 1,
                             Qt::MatchRecursive | Qt::MatchStartsWith);
    QVERIFY(!found.isEmpty());
    // OpenDb takes no argument, so the database is selected in the tree first. Expanding comes
    // after opening, when the node has its children; row 1 is the second of them.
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
        // popup returns at once, whereas exec would wait for a person to close the menu and the
        // picture would not be taken.
        menu->popup(fWindow->mapToGlobal(QPoint(40, 40)));
        QTest::qWait(150);
        QVERIFY(menu->grab().save(prefix + QStringLiteral("menu-") + menu->objectName() +
                                  QStringLiteral(".png")));
        menu->hide();
    }
    // The signal is emitted by hand in place of a right click. Its position is the middle of the
    // database's row, in the coordinates of the tree's viewport.
    emit tree->customContextMenuRequested(tree->visualRect(found.first()).center());
    QTest::qWait(300);
    QWidget* popup = QApplication::activePopupWidget();
    QVERIFY(popup);
    QVERIFY(popup->grab().save(prefix + QStringLiteral("explorer-menu.png")));
    popup->close();

    // The dialogs, one after the other.
    const auto shot = [&](QWidget* dialog, const QString& name) {
        // The dialog is shown without exec, so control returns here for the picture. The wait lets
        // layout and painting finish before the window is grabbed.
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
    // The frame is not a window of its own, so a plain dialog carries it. That dialog has no
    // translating code, hence the explicit call to TranslateComponent once the frame is inside.
    auto* frame = new TFileFrame(&frameHost);
    frame->resize(400, 60);
    TranslateComponent(&frameHost);
    shot(&frameHost, QStringLiteral("fileframe"));
    TBkEncodingOpenDialog open(fWindow.get());
    // A fixed starting folder keeps the picture independent of the directory from which the test
    // was started.
    open.setDirectory(fHome.path());
    shot(&open, QStringLiteral("encoding-open"));
    TBkEncodingSaveDialog save(fWindow.get());
    save.setDirectory(fHome.path());
    shot(&save, QStringLiteral("encoding-save"));

    // The table designer maximized in the main window, filling the screen,
    // with a wizard in front; the whole screen as the window system shows it
    // (on a real X server), named by the screen's width.
    TDBNode* node = nullptr;
    for (int i = 0; i < DbNodeRegistry().Count(); ++i)
        if (DbNodeRegistry().Alias(i) == QLatin1String("Chinook"))
            node = dynamic_cast<TDBNode*>(DbNodeRegistry().Node(i));
    QVERIFY(node && node->GetNodeDatabase());
    TBkSqlite3DB* db = node->GetNodeDatabase();
    // The language of the environment, chosen as a person does.
    if (CurrentLanguage().startsWith(QLatin1String("ja")))
        fWindow->FindAction(QStringLiteral("actJapanese"))->trigger();
    else if (CurrentLanguage().startsWith(QLatin1String("zh")))
        fWindow->FindAction(QStringLiteral("actSimChinese"))->trigger();
    // The whole screen, also where no window manager maximizes it.
    fWindow->showMaximized();
    fWindow->setGeometry(fWindow->screen()->availableGeometry());
    QVERIFY(TFormEditTable::ShowTableEditor(db->GetSQL(QStringLiteral("Track"), QStringLiteral("table")), db,
                                            QString()));
    // The editor that was just opened is the active child window; there may be no area or no
    // active window, and then the picture is taken without maximizing.
    if (QMdiArea* area = ApplicationMdiArea(); area && area->activeSubWindow())
        area->activeSubWindow()->showMaximized();
    TImportDbForm wizard(fWindow.get());
    wizard.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));
    QTest::qWait(500);
    const QString width = QString::number(fWindow->screen()->geometry().width());
    QVERIFY(fWindow->grab().save(prefix + QStringLiteral("designer-") + width + QStringLiteral(".png")));
    // Window 0 stands for the whole screen. Some platforms return a null picture for it, so this
    // file is written only if there is something to save.
    const QPixmap screen = fWindow->screen()->grabWindow(0);
    if (!screen.isNull())
        QVERIFY(screen.save(prefix + QStringLiteral("screen-") + width + QStringLiteral(".png")));
    wizard.close();
    if (QMdiArea* area = ApplicationMdiArea()) area->closeAllSubWindows();
}

QTEST_MAIN(TestLanguages)
#include "test_languages.moc"
