// The workbench as a person uses it, offscreen with timers and the event loop
// running: double clicks on the real explorer tree, windows that close with
// their database, tool bars in a window 1,024 pixels wide, the SQL monitor and
// the master-detail browser as they open, files named on the command line or
// in the register and create dialogs, the grid font, a broken view met while
// the explorer reads a database, captions after a language switch, and the
// help topics.
#include "app/mainform.h"

#include "db/dbnode.h"
#include "db/dmglobal.h"
#include "db/foldernodes.h"
#include "db/logcollection.h"
#include "dba/dataframe.h"
#include "dba/detailbrowser.h"
#include "dba/explorerform.h"
#include "dba/explorerframe.h"
#include "dba/findform.h"
#include "dba/formedittable.h"
#include "dba/monitorform.h"
#include "dba/nodedialogs.h"
#include "dba/optionsform.h"
#include "dba/queryform.h"
#include "dba/regdbform.h"
#include "lib/configuration.h"
#include "lib/messages.h"
#include "ui/fileframe.h"
#include "ui/helppages.h"
#include "ui/translate.h"

#include "support/modaldialog.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QFile>
#include <QFontDialog>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUrl>

#include <memory>
#include <optional>

using testsupport::OnModalDialog;
using testsupport::TRecordingSink;

namespace {

// Stands in for the desktop's browser: records the addresses it was given.
class TUrlRecorder : public QObject {
    Q_OBJECT
public slots:
    void Open(const QUrl& url) { urls << url; }

public:
    QList<QUrl> urls;
};

// The program's SQL log behind the data module's monitor, as the program has it.
struct TSqlLogScope {
    TSqlLogScope() { SetSqlLog(&LogCollection()); }
    ~TSqlLogScope() { SetSqlLog(nullptr); }
};

// The node of a table in the Tables folder of an open database.
TTreeNode* TableNode(TDBNode* db, const QString& name) {
    TTreeNode* tables = db->TablesNode()->Node();
    for (int i = 0; i < tables->ChildCount(); ++i)
        if (tables->Child(i)->Data()->GetCaption(0) == name) return tables->Child(i);
    return nullptr;
}

// The main window with the real explorer over a private configuration that
// lists the given database files (alias: the file's base name).
class TWorkbench {
public:
    explicit TWorkbench(const QStringList& files = {}, const QString& initFile = QString(),
                        QSize size = QSize(1024, 768)) {
        for (const QString& file : files) {
            TDBItem* item = Configuration()->Databases()->Add();
            item->SetDatabaseName(file);
            item->SetDbAlias(QFileInfo(file).completeBaseName());
        }
        window.emplace();
        window->SetInitDbFile(initFile);
        window->setWindowState(Qt::WindowNoState);
        window->resize(size);
        window->show();
    }
    ~TWorkbench() { window.reset(); }

    TExplorerForm* Explorer() const { return dynamic_cast<TExplorerForm*>(ExplorerForm()); }
    QTreeView* Tree() const { return Explorer()->DbExplorer()->vstExplorer(); }
    TTreeNode* Databases() const { return Explorer()->DbExplorer()->Core().RootNode(); }
    TDBNode* Db(int i) const { return dynamic_cast<TDBNode*>(Databases()->Child(i)->Data()); }
    QModelIndex IndexOf(TTreeNode* node) const { return Explorer()->DbExplorer()->Model()->IndexOf(node); }
    bool Expanded(TTreeNode* node) const { return Tree()->isExpanded(IndexOf(node)); }

    // What a double click brings: a press, a release, and the double click.
    void DoubleClick(TTreeNode* node) const {
        const QModelIndex index = IndexOf(node);
        Tree()->scrollTo(index);
        const QPoint where = Tree()->visualRect(index).center();
        QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, Qt::NoModifier, where);
        QTest::mouseDClick(Tree()->viewport(), Qt::LeftButton, Qt::NoModifier, where);
        QTest::qWait(50);
    }
    void Click(TTreeNode* node) const {
        const QModelIndex index = IndexOf(node);
        Tree()->scrollTo(index);
        QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          Tree()->visualRect(index).center());
    }
    // A menu command as the person chooses it: the item of the menu bar.
    void Choose(const char* item) {
        QAction* action = window->FindAction(QString::fromLatin1(item));
        QVERIFY2(action, item);
        window->UpdateActions();
        QVERIFY2(action->isEnabled(), item);
        action->trigger();
    }
    // Double-clicks the table and clicks the tab of its editor's data page:
    // the table's own grid, its rows read; null when that fails.
    TDataFrame* OpenTableGrid(TDBNode* db, const QString& table) const {
        TTreeNode* node = TableNode(db, table);
        if (!node) return nullptr;
        if (!Expanded(db->TablesNode()->Node())) DoubleClick(db->TablesNode()->Node());
        DoubleClick(node);
        if (!QTest::qWaitFor([this] { return OpenForm<TFormEditTable>() != nullptr; })) return nullptr;
        auto* editor = OpenForm<TFormEditTable>();
        TDataFrame* grid = editor->DataFrame();
        QWidget* page = grid;
        while (page->parentWidget() && page->parentWidget()->objectName() != QLatin1String("jplEdit"))
            page = page->parentWidget();
        QTabBar* tabs = editor->JvTabBar();
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabData(i).toString() == page->property("tabName").toString())
                QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(i).center());
        if (!QTest::qWaitFor(
                [grid] { return grid->isVisible() && grid->Dataset() && grid->Dataset()->Active(); }))
            return nullptr;
        QTest::qWait(300); // the frame's update timer sets what is shown
        return grid;
    }
    QList<QMdiSubWindow*> SubWindows() const { return window->MdiArea()->subWindowList(); }
    template <class T> T* OpenForm() const {
        for (QMdiSubWindow* sub : SubWindows())
            if (auto* form = qobject_cast<T*>(sub->widget())) return form;
        return nullptr;
    }
    // The child windows the Window menu lists when it opens.
    QStringList WindowMenuEntries() const {
        auto* menu = window->findChild<QMenu*>(QStringLiteral("mnuWindow"));
        emit menu->aboutToShow();
        QStringList entries;
        bool list = false;
        for (QAction* action : menu->actions()) {
            if (list) entries << action->text();
            if (action->isSeparator()) list = true;
        }
        return entries;
    }

    TNodeDialogsScope dialogs;
    TdmGlobal dataModule;
    TSqlLogScope log;
    std::optional<TSqliteForm> window;
};

// The commands and controls of a tool bar a person can reach: the buttons and
// widgets shown whole inside the bar, and the entries of its overflow menu.
QStringList Reachable(QToolBar* bar) {
    QStringList names;
    const QRect inside = bar->rect();
    for (QAction* action : bar->actions()) {
        if (action->isSeparator() || !action->isVisible()) continue;
        QWidget* widget = bar->widgetForAction(action);
        if (widget && widget->isVisible() && inside.contains(widget->geometry()))
            names << (action->objectName().isEmpty() ? widget->objectName() : action->objectName());
    }
    auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    if (more && more->isVisible() && more->isEnabled()) {
        QTimer::singleShot(0, [&names] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            for (QAction* action : menu->actions())
                if (!action->isSeparator()) names << action->objectName();
            menu->close();
        });
        QTest::mouseClick(more, Qt::LeftButton);
    }
    return names;
}

QStringList ExpectedCommands(QToolBar* bar) {
    QStringList names;
    for (QAction* action : bar->actions())
        if (!action->isSeparator() && action->isVisible())
            names << (action->objectName().isEmpty() ? bar->widgetForAction(action)->objectName()
                                                     : action->objectName());
    return names;
}

// True when the widget is shown whole inside the window.
bool ShownWhole(QWidget* widget, QWidget* window) {
    if (!widget->isVisible() || widget->width() < 20) return false;
    const QRect r(widget->mapTo(window, QPoint(0, 0)), widget->size());
    return window->rect().contains(r);
}

// The commands of the bar that a person cannot reach; empty when all are.
QString Unreachable(QToolBar* bar) {
    const QStringList expected = ExpectedCommands(bar);
    const QStringList reachable = Reachable(bar);
    QStringList missing;
    for (const QString& name : expected)
        if (!reachable.contains(name)) missing << name;
    if (missing.isEmpty()) return QString();
    return QStringLiteral("%1 out of reach in %2 (%3 pixels wide): %4")
        .arg(missing.join(u','), bar->objectName())
        .arg(bar->width())
        .arg(expected.join(u','));
}

// What of a data grid's commands and paging controls a person cannot reach
// in its window; empty when everything is.
QString GridUnreachable(TDataFrame* grid, QWidget* window) {
    QString missing = Unreachable(grid->tlbData());
    if (!missing.isEmpty() || grid->Dataset()->ReadOnly()) return missing;
    if (!ShownWhole(grid->seLimit(), window)) return QStringLiteral("the page-size box is out of sight");
    for (const char* name : {"actPrevOffset", "actNextOffset", "actFetchall"}) {
        auto* action = grid->findChild<QAction*>(QString::fromLatin1(name));
        if (!action || !action->isVisible()) return QString::fromLatin1(name) + QStringLiteral(" is hidden");
        QWidget* button = nullptr;
        for (QToolBar* any : grid->findChildren<QToolBar*>())
            if (QWidget* w = any->widgetForAction(action)) button = w;
        if (!button || !ShownWhole(button, window))
            return QString::fromLatin1(name) + QStringLiteral(" is out of sight");
    }
    return QString();
}

} // namespace

class TestWorkbenchUse : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void doubleClickDoesOneThingPerNode();
    void windowClosesWithItsSubWindowWhenTheDatabaseCloses();
    void everyToolBarCommandIsReachableAt1024Pixels();
    void monitorShowsTheSelectedRowsText();
    void windowsOpenAtASizeThatShowsTheirContent();
    void missingFileOnTheCommandLineIsReported();
    void fileOnTheCommandLineIsOpenedWithItsFolders();
    void registerDialogRefusesAMissingFileAndHasNoEmptyBand();
    void createDatabaseMakesTheMissingFile();
    void registerAndCreateAreEnabledAtStartUp();
    void gridFontAppliesWithItsBoldAndItalic();
    void brokenViewIsReportedOnceTheDatabaseIsFree();
    void explorerCaptionsFollowTheLanguage();
    void explorerStartsInTheConfiguredLanguage();
    void helpTopicsLeadToTheirText();

private:
    QTemporaryDir fDir;
    QString fChinook;
    std::optional<testsupport::TConfigFolder> fConfig;
    std::optional<TRecordingSink> fSink;
    TUrlRecorder fUrls;
};

void TestWorkbenchUse::initTestCase() {
    qputenv("LANG", "C");
    qunsetenv("LANGUAGE");
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    InitTranslation(QStringLiteral(PROGRAM_LOCALE));
    fChinook = testsupport::BuildChinook(fDir.path());
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &fUrls, "Open");
}

void TestWorkbenchUse::cleanupTestCase() {
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

void TestWorkbenchUse::init() {
    if (fChinook.isEmpty()) {
        if (qEnvironmentVariableIsSet("CI")) QFAIL("the Chinook sample (Chinook_Sqlite.sql) is missing");
        QSKIP("the Chinook sample (Chinook_Sqlite.sql) is missing");
    }
    fConfig.emplace();
    fSink.emplace();
    fUrls.urls.clear();
}

void TestWorkbenchUse::cleanup() {
    fSink.reset();
    fConfig.reset();
    UseLanguage(QStringLiteral("en"));
}

// One action per double click: a closed database opens and shows its folders,
// an open one and a folder fold and unfold once, a table opens its editor and
// keeps its columns folded.
void TestWorkbenchUse::doubleClickDoesOneThingPerNode() {
    TWorkbench bench({fChinook});
    QVERIFY(QTest::qWaitForWindowExposed(&*bench.window));
    TDBNode* db = bench.Db(0);
    TTreeNode* dbNode = db->Node();

    bench.DoubleClick(dbNode);
    QTRY_VERIFY(db->Connected());
    QVERIFY(db->TablesNode());
    QVERIFY2(bench.Expanded(dbNode), "an opened database shows its folders");
    TTreeNode* tables = db->TablesNode()->Node();
    QVERIFY(bench.Tree()->visualRect(bench.IndexOf(tables)).isValid());

    for (TTreeNode* node : {dbNode, tables}) {
        for (int round = 0; round < 2; ++round) {
            const bool before = bench.Expanded(node);
            bench.DoubleClick(node);
            QCOMPARE(bench.Expanded(node), !before);
            QCOMPARE(node->Expanded(), !before);
        }
    }

    if (!bench.Expanded(tables)) bench.DoubleClick(tables);
    TTreeNode* album = nullptr;
    for (int i = 0; i < tables->ChildCount(); ++i)
        if (tables->Child(i)->Data()->GetCaption(0) == QLatin1String("Album")) album = tables->Child(i);
    QVERIFY(album);
    const bool albumExpanded = bench.Expanded(album);
    bench.DoubleClick(album);
    QTRY_VERIFY(bench.OpenForm<TFormEditTable>());
    QCOMPARE(bench.Expanded(album), albumExpanded);
    QVERIFY(fSink->Errors.isEmpty() || fSink->Errors.join(u' ').contains(QLatin1String("yntaxer")));
}

// Closing the database closes its SQL editor and find window with their
// sub-windows: the area, the Window menu and the title agree.
void TestWorkbenchUse::windowClosesWithItsSubWindowWhenTheDatabaseCloses() {
    TWorkbench bench({fChinook});
    QVERIFY(QTest::qWaitForWindowExposed(&*bench.window));
    TDBNode* db = bench.Db(0);
    bench.DoubleClick(db->Node());
    QTRY_VERIFY(db->Connected());
    bench.Click(db->Node());
    bench.Choose("miSqlEditor");
    bench.Choose("miFindDb");
    QTRY_COMPARE(bench.SubWindows().size(), 2);
    bench.SubWindows().first()->showMaximized();
    QTRY_VERIFY(bench.window->windowTitle().contains(QLatin1String("SQL Editor")) ||
                bench.window->windowTitle().contains(QLatin1String("Find")));
    QCOMPARE(bench.WindowMenuEntries().size(), 2);

    bench.Click(db->Node());
    bench.Choose("miCloseDb");
    QVERIFY(!db->Connected());
    QTRY_VERIFY(bench.SubWindows().isEmpty());
    QVERIFY(bench.WindowMenuEntries().isEmpty());
    QCOMPARE(bench.window->windowTitle(), QStringLiteral("Corvale"));
}

// At 1,024 pixels every command and control is on its bar or in the bar's
// overflow menu: the main window's tool bar; the SQL editor window as it opens
// and maximised, with its database box in sight and its result grid; the
// table's own grid and the master-detail browser's grid, with the page-size
// box in sight.
void TestWorkbenchUse::everyToolBarCommandIsReachableAt1024Pixels() {
    TWorkbench bench({fChinook});
    QVERIFY(QTest::qWaitForWindowExposed(&*bench.window));
    QCOMPARE(bench.window->width(), 1024);
    auto* mainBar = bench.window->findChild<QToolBar*>(QStringLiteral("tlbSql"));
    QVERIFY(mainBar);
    QString missing = Unreachable(mainBar);
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    QVERIFY(ShownWhole(bench.window->findChild<QComboBox*>(QStringLiteral("cbbEncoding")), &*bench.window));
    TDBNode* db = bench.Db(0);
    bench.DoubleClick(db->Node());
    QTRY_VERIFY(db->Connected());
    bench.Click(db->Node());

    bench.Choose("miSqlEditor");
    QTRY_VERIFY(bench.OpenForm<TQueryForm>());
    auto* query = bench.OpenForm<TQueryForm>();
    auto* querySub = qobject_cast<QMdiSubWindow*>(query->parentWidget());
    auto* databases = query->findChild<QWidget*>(QStringLiteral("DbList"));
    QVERIFY(databases);
    query->EditorFrame()->SetSQL(QStringLiteral("select * from Album"));
    query->UpdateActions();
    QTest::mouseClick(query->tlbQuery()->widgetForAction(query->Action("actQuery")), Qt::LeftButton);
    QTRY_VERIFY(query->FrameData()->isVisible());
    QTest::qWait(300);
    for (bool maximised : {false, true}) {
        if (maximised) querySub->showMaximized();
        QTest::qWait(50);
        const QString where = maximised ? QStringLiteral("maximised") : QStringLiteral("as it opens");
        missing = Unreachable(query->tlbQuery());
        QVERIFY2(missing.isEmpty(), qPrintable(where + u' ' + missing));
        QVERIFY2(ShownWhole(databases, query), qPrintable(where + QStringLiteral(": the database box")));
        missing = GridUnreachable(query->FrameData(), query);
        QVERIFY2(missing.isEmpty(), qPrintable(where + QStringLiteral(", result grid: ") + missing));
    }

    TDataFrame* grid = bench.OpenTableGrid(db, QStringLiteral("Album"));
    QVERIFY(grid);
    auto* editor = bench.OpenForm<TFormEditTable>();
    QVERIFY(!grid->Dataset()->ReadOnly());
    missing = GridUnreachable(grid, editor);
    QVERIFY2(missing.isEmpty(), qPrintable(missing));

    // The master-detail browser over the same table, its grid beside the tree.
    OnModalDialog([](QWidget* dialog) {
        auto* master = qobject_cast<TFormEditMaster*>(dialog);
        QVERIFY(master);
        QComboBox* tables = master->FrameTables()->cbbTables();
        tables->setFocus();
        QTest::keyClick(tables, Qt::Key_Home);
        QTRY_COMPARE(tables->currentText(), QStringLiteral("Album"));
        QTest::mouseClick(master->btnOk(), Qt::LeftButton);
    });
    bench.Choose("miBrowser");
    QTRY_VERIFY(bench.OpenForm<TFormDetailBrowser>());
    auto* browser = bench.OpenForm<TFormDetailBrowser>();
    auto* tools = browser->findChild<QToolBar*>();
    QTest::mouseClick(tools->widgetForAction(browser->actNewMaster()), Qt::LeftButton);
    QTRY_COMPARE(browser->PageCount(), 1);
    TDataFrame* browserGrid = nullptr;
    QTRY_VERIFY((browserGrid = browser->findChild<TDataFrame*>()) && browserGrid->isVisible() &&
                browserGrid->Dataset()->Active());
    QTest::qWait(300);
    QCOMPARE(browserGrid->Dataset()->ReadOnly(), false);
    missing = GridUnreachable(browserGrid, browser);
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("browser: ") + missing));
}

// The selected row of the monitor shows its text in the colours of a
// selection, not an empty bar.
void TestWorkbenchUse::monitorShowsTheSelectedRowsText() {
    TWorkbench bench({fChinook});
    QVERIFY(QTest::qWaitForWindowExposed(&*bench.window));
    TDBNode* db = bench.Db(0);
    bench.DoubleClick(db->Node());
    QTRY_VERIFY(db->Connected());
    QVERIFY(LogCollection().Count() > 0);
    bench.Choose("miMonitor");
    QTRY_VERIFY(bench.OpenForm<TMonitorForm>());
    auto* monitor = bench.OpenForm<TMonitorForm>();
    QTreeWidget* list = monitor->jlvSql();
    QTRY_VERIFY(list->topLevelItemCount() > 0);
    QTreeWidgetItem* row = list->topLevelItem(0);
    const QRect rowRect = list->visualItemRect(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rowRect.center());
    QTRY_VERIFY(row->isSelected());
    const QImage picture = list->viewport()->grab().toImage();
    // The statement column: text pixels stand out from the selection colour.
    const QRect cell = list->visualRect(list->model()->index(0, 3)).intersected(picture.rect());
    const QColor selection = list->palette().color(QPalette::Active, QPalette::Highlight);
    int background = 0, text = 0;
    for (int y = cell.top() + 2; y < cell.bottom() - 1; ++y) {
        for (int x = cell.left() + 2; x < cell.right() - 1; ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            const int distance = std::abs(pixel.red() - selection.red()) +
                                 std::abs(pixel.green() - selection.green()) +
                                 std::abs(pixel.blue() - selection.blue());
            if (distance < 30)
                ++background;
            else if (distance > 200)
                ++text;
        }
    }
    QVERIFY2(background > cell.width() * cell.height() / 3, "the row is drawn in the selection colour");
    QVERIFY2(text > 20, qPrintable(QStringLiteral("text pixels: %1").arg(text)));
}

// The monitor and the master-detail browser open large enough for their
// columns and pages, as far as the area lets them, on a small and a large
// screen, and whole inside the area also beside a window already open there.
void TestWorkbenchUse::windowsOpenAtASizeThatShowsTheirContent() {
    for (const QSize screen : {QSize(1024, 768), QSize(1920, 1080)}) {
        TWorkbench bench({fChinook}, QString(), screen);
        QVERIFY(QTest::qWaitForWindowExposed(&*bench.window));
        TDBNode* db = bench.Db(0);
        bench.DoubleClick(db->Node());
        QTRY_VERIFY(db->Connected());
        bench.Click(db->Node());
        bench.Choose("miSqlEditor");
        QTRY_VERIFY(bench.OpenForm<TQueryForm>());
        QWidget* area = bench.window->MdiArea()->viewport();
        const QSize room = area->size();
        struct TCase {
            const char* command;
            QSize least;
        };
        for (const TCase& c : {TCase{"miMonitor", QSize(700, 450)}, TCase{"miBrowser", QSize(700, 520)}}) {
            bench.Choose(c.command);
            QTest::qWait(50);
            QMdiSubWindow* sub = bench.window->MdiArea()->activeSubWindow();
            QVERIFY2(sub, c.command);
            const QString where = QStringLiteral("%1 opens at %2,%3 %4x%5 in %6x%7")
                                      .arg(QLatin1String(c.command))
                                      .arg(sub->x())
                                      .arg(sub->y())
                                      .arg(sub->width())
                                      .arg(sub->height())
                                      .arg(room.width())
                                      .arg(room.height());
            const QSize least = c.least.boundedTo(room);
            QVERIFY2(sub->width() >= least.width() && sub->height() >= least.height(), qPrintable(where));
            QVERIFY2(area->rect().contains(sub->geometry()), qPrintable(where));
        }
        // The monitor's time stamps are shown whole.
        auto* monitor = bench.OpenForm<TMonitorForm>();
        QTreeWidget* list = monitor->jlvSql();
        QTRY_VERIFY(list->topLevelItemCount() > 0);
        const QString stamp = list->topLevelItem(0)->text(1);
        QVERIFY2(list->columnWidth(1) > list->fontMetrics().horizontalAdvance(stamp), qPrintable(stamp));
    }
}

void TestWorkbenchUse::missingFileOnTheCommandLineIsReported() {
    const QString missing = fDir.filePath(QStringLiteral("nowhere/shop.db"));
    TWorkbench bench({}, missing);
    QTRY_VERIFY(!fSink->Errors.isEmpty());
    QVERIFY2(fSink->Errors.last().contains(missing), qPrintable(fSink->Errors.join(u'\n')));
    QCOMPARE(bench.Databases()->ChildCount(), 0);
}

// A database registered from the command line is opened and shown with its
// folders, as the person asked to open it.
void TestWorkbenchUse::fileOnTheCommandLineIsOpenedWithItsFolders() {
    OnModalDialog([](QWidget* dialog) {
        auto* form = qobject_cast<TEdtDbForm*>(dialog);
        QVERIFY(form);
        QTest::mouseClick(form->btnOK(), Qt::LeftButton);
    });
    TWorkbench bench({}, fChinook);
    QTRY_COMPARE(bench.Databases()->ChildCount(), 1);
    TDBNode* db = bench.Db(0);
    QTRY_VERIFY(db->Connected());
    QVERIFY(db->TablesNode());
    QTRY_VERIFY(bench.Expanded(db->Node()));
    QVERIFY(bench.Tree()->visualRect(bench.IndexOf(db->TablesNode()->Node())).isValid());
    QCOMPARE(bench.Tree()->currentIndex(), bench.IndexOf(db->Node()));
}

// The register dialog: a file that is not there is refused with a message
// and the dialog stays; the dialog shows no empty band below the alias.
void TestWorkbenchUse::registerDialogRefusesAMissingFileAndHasNoEmptyBand() {
    TWorkbench bench;
    QVERIFY(QTest::qWaitForWindowExposed(&*bench.window));
    const QString missing = fDir.filePath(QStringLiteral("missing.db"));
    int gap = -1;
    bool stayed = false;
    OnModalDialog([&](QWidget* dialog) {
        auto* form = qobject_cast<TEdtDbForm*>(dialog);
        QVERIFY(form);
        auto* file = form->findChild<TFileNameEdit*>(QStringLiteral("edtDB"));
        auto* alias = form->findChild<QLineEdit*>(QStringLiteral("jeAlias"));
        QVERIFY(file && alias);
        QLineEdit* fileText = file->findChild<QLineEdit*>();
        QVERIFY(fileText);
        QTest::keyClicks(fileText, missing);
        QTest::keyClicks(alias, QStringLiteral("missing"));
        gap = form->btnOK()->mapTo(form, QPoint(0, 0)).y() -
              (alias->mapTo(form, QPoint(0, 0)).y() + alias->height());
        QTest::mouseClick(form->btnOK(), Qt::LeftButton);
        stayed = form->isVisible();
        QTest::mouseClick(form->btnCancel(), Qt::LeftButton);
    });
    // The person clicks the tool bar's Register button.
    auto* bar = bench.window->findChild<QToolBar*>(QStringLiteral("tlbSql"));
    bench.window->UpdateActions();
    QTest::mouseClick(bar->widgetForAction(bench.window->FindAction(QStringLiteral("actRegisterDb"))),
                      Qt::LeftButton);
    QTRY_VERIFY(gap >= 0);
    QVERIFY(stayed);
    QCOMPARE(fSink->Errors.size(), 1);
    QVERIFY2(fSink->Errors.first().contains(missing), qPrintable(fSink->Errors.first()));
    QCOMPARE(bench.Databases()->ChildCount(), 0);
    QVERIFY2(gap < 40, qPrintable(QStringLiteral("%1 pixels between the alias and the buttons").arg(gap)));
}

// Create Database on a file that is not there makes it: a new, empty
// database with the dialog's settings, registered and opened at once.
void TestWorkbenchUse::createDatabaseMakesTheMissingFile() {
    TWorkbench bench;
    QVERIFY(QTest::qWaitForWindowExposed(&*bench.window));
    const QString file = fDir.filePath(QStringLiteral("made.db"));
    QFile::remove(file);
    OnModalDialog([&](QWidget* dialog) {
        auto* form = qobject_cast<TEdtDbForm*>(dialog);
        QVERIFY(form);
        QLineEdit* fileText =
            form->findChild<TFileNameEdit*>(QStringLiteral("edtDB"))->findChild<QLineEdit*>();
        QTest::keyClicks(fileText, file);
        // The typed path names the alias.
        QCOMPARE(form->findChild<QLineEdit*>(QStringLiteral("jeAlias"))->text(), QStringLiteral("made"));
        QTest::mouseClick(form->btnOK(), Qt::LeftButton);
    });
    auto* bar = bench.window->findChild<QToolBar*>(QStringLiteral("tlbSql"));
    bench.window->UpdateActions();
    QTest::mouseClick(bar->widgetForAction(bench.window->FindAction(QStringLiteral("actCreateDb"))),
                      Qt::LeftButton);
    QTRY_COMPARE(bench.Databases()->ChildCount(), 1);
    QVERIFY2(fSink->Errors.isEmpty(), qPrintable(fSink->Errors.join(u'\n')));
    TDBNode* db = bench.Db(0);
    QCOMPARE(db->DBAlias(), QStringLiteral("made"));
    QTRY_VERIFY(db->Connected());
    QVERIFY(db->TablesNode());
    QVERIFY(QFileInfo(file).isFile());
    QCOMPARE(
        testsupport::RunShell(file, QStringLiteral("PRAGMA page_size; SELECT count(*) FROM sqlite_master;")),
        QStringLiteral("1024\n0"));
}

void TestWorkbenchUse::registerAndCreateAreEnabledAtStartUp() {
    TWorkbench bench;
    QVERIFY(QTest::qWaitForWindowExposed(&*bench.window));
    auto* bar = bench.window->findChild<QToolBar*>(QStringLiteral("tlbSql"));
    for (const char* name : {"actRegisterDb", "actCreateDb", "actCreateMemDb"}) {
        QWidget* button = bar->widgetForAction(bench.window->FindAction(QString::fromLatin1(name)));
        QTRY_VERIFY2(button->isEnabled(), name);
    }
}

// The grid font chosen in the options, bold and italic, is the font of the
// grids' cells, also in a grid that was open while the options were set.
void TestWorkbenchUse::gridFontAppliesWithItsBoldAndItalic() {
    TWorkbench bench({fChinook});
    QVERIFY(QTest::qWaitForWindowExposed(&*bench.window));
    TDBNode* db = bench.Db(0);
    bench.DoubleClick(db->Node());
    QTRY_VERIFY(db->Connected());
    TDataFrame* grid = bench.OpenTableGrid(db, QStringLiteral("Album"));
    QVERIFY(grid);
    QTableView* view = grid->dgvView();
    // The ink of an unselected row's title, in the cell's own text colour.
    const auto ink = [view] {
        const QImage picture = view->viewport()->grab().toImage();
        const QRect cell = view->visualRect(view->model()->index(1, 1)).intersected(picture.rect());
        int dark = 0;
        for (int y = cell.top() + 1; y < cell.bottom(); ++y)
            for (int x = cell.left() + 1; x < cell.right(); ++x)
                if (qGray(picture.pixel(x, y)) < 100) ++dark;
        return dark;
    };
    QVERIFY(!view->font().bold() && !view->font().italic());
    const int regularInk = ink();
    QVERIFY(regularInk > 20);

    // The person goes through the settings tree to the page with the font,
    // picks the bold italic style of the font in the font dialog and
    // confirms both dialogs.
    QString chosenStyle;
    QFont chosen;
    OnModalDialog([&](QWidget* dialog) {
        auto* options = qobject_cast<TOptionsForm*>(dialog);
        if (!options) {
            dialog->close();
            return;
        }
        QTreeWidget* tree = options->jstOptions();
        for (QTreeWidgetItemIterator it(tree); *it && !options->btnGridFont()->isVisible(); ++it) {
            tree->scrollToItem(*it);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                              tree->visualItemRect(*it).center());
        }
        std::function<void()> onFonts = [&] {
            auto* fonts = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
            if (!fonts) return QTimer::singleShot(10, onFonts);
            // A click on the first entry of a list that matches.
            const auto pick = [fonts](const QRegularExpression& entry) {
                for (QListView* list : fonts->findChildren<QListView*>()) {
                    for (int row = 0; row < list->model()->rowCount(); ++row) {
                        const QModelIndex index = list->model()->index(row, 0);
                        if (!entry.match(index.data().toString()).hasMatch()) continue;
                        list->scrollTo(index);
                        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                                          list->visualRect(index).center());
                        return index.data().toString();
                    }
                }
                return QString();
            };
            pick(QRegularExpression(QStringLiteral("^DejaVu Sans$")));
            chosenStyle = pick(QRegularExpression(QStringLiteral("^Bold (Italic|Oblique)$")));
            QTest::mouseClick(fonts->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                              Qt::LeftButton);
        };
        if (options->btnGridFont()->isVisible()) {
            QTimer::singleShot(10, onFonts);
            QTest::mouseClick(options->btnGridFont(), Qt::LeftButton);
        }
        chosen = options->GridFont();
        QTest::mouseClick(options->btnOk(), Qt::LeftButton);
    });
    bench.Choose("miOptions");
    QVERIFY2(!chosenStyle.isEmpty(), "the font dialog offers a bold italic style");
    QVERIFY2(chosen.bold() && chosen.italic(),
             qPrintable(chosenStyle + QStringLiteral(": ") + chosen.toString()));
    const TFontStyles stored = Configuration()->GeneralOptions()->GridFont()->Style();
    QVERIFY(stored.testFlag(fsBold) && stored.testFlag(fsItalic));
    QTRY_VERIFY(view->font().bold() && view->font().italic());
    QTest::qWait(50);
    const int boldInk = ink();
    QVERIFY2(boldInk > regularInk * 6 / 5,
             qPrintable(QStringLiteral("%1 -> %2").arg(regularInk).arg(boldInk)));
}

// A view over a dropped table fails to list its columns while the explorer
// reads the database: the error is shown once the explorer has let go of the
// file, so that another program can write while the box is up.
void TestWorkbenchUse::brokenViewIsReportedOnceTheDatabaseIsFree() {
    const QString file = fDir.filePath(QStringLiteral("broken.db"));
    QVERIFY(testsupport::RunShellOk(file, QStringLiteral("CREATE TABLE t(a); CREATE TABLE w(x);"
                                                         "CREATE VIEW v AS SELECT a FROM t; DROP TABLE t;")));
    class TWriteWhileShown : public IMessageSink {
    public:
        explicit TWriteWhileShown(QString file) : fFile(std::move(file)) {}
        void Error(const QString& text) override {
            errors << text;
            int code = -1;
            testsupport::RunShell(fFile, QStringLiteral(".timeout 0\nINSERT INTO w VALUES(1);"), &code);
            written << (code == 0);
        }
        void Information(const QString&) override {}
        bool WarningYesNo(const QString&, TDefaultAnswer) override { return false; }
        QString fFile;
        QStringList errors;
        QList<bool> written;
    } sink(file);
    TWorkbench bench({file});
    QVERIFY(QTest::qWaitForWindowExposed(&*bench.window));
    IMessageSink* old = SetMessageSink(&sink);
    TDBNode* db = bench.Db(0);
    bench.DoubleClick(db->Node());
    QTRY_VERIFY(db->Connected());
    SetMessageSink(old);
    QVERIFY2(!sink.errors.isEmpty(), "the broken view is reported");
    QVERIFY2(sink.errors.first().contains(QLatin1String("v")), qPrintable(sink.errors.first()));
    QCOMPARE(sink.written, QList<bool>(sink.errors.size(), true));
    QCOMPARE(testsupport::RunShell(file, QStringLiteral("SELECT count(*) FROM w;")),
             QString::number(sink.errors.size()));
}

// After a switch of language the explorer redraws its folder captions in
// the new language.
void TestWorkbenchUse::explorerCaptionsFollowTheLanguage() {
    TWorkbench bench({fChinook});
    QVERIFY(QTest::qWaitForWindowExposed(&*bench.window));
    TDBNode* db = bench.Db(0);
    bench.DoubleClick(db->Node());
    QTRY_VERIFY(db->Connected());
    const QModelIndex tables = bench.IndexOf(db->TablesNode()->Node());
    const QRegularExpressionMatch english =
        QRegularExpression(QStringLiteral("^Tables\\((\\d+)\\)$")).match(tables.data().toString());
    QVERIFY2(english.hasMatch(), qPrintable(tables.data().toString()));
    const QString count = english.captured(1);
    QSignalSpy redrawn(bench.Explorer()->DbExplorer()->Model(), &QAbstractItemModel::dataChanged);
    const auto redrawnRow = [&] {
        for (const QList<QVariant>& signal : redrawn) {
            const QModelIndex first = signal.at(0).toModelIndex(), last = signal.at(1).toModelIndex();
            if (first.parent() == tables.parent() && first.row() <= tables.row() &&
                tables.row() <= last.row())
                return true;
        }
        return false;
    };
    struct TCase {
        const char* command;
        const char* caption;
    };
    for (const TCase& c : {TCase{"miJapanese", "テーブル(%1)"}, TCase{"miSimChinese", "表(%1)"},
                           TCase{"miEnglish", "Tables(%1)"}}) {
        redrawn.clear();
        bench.Choose(c.command);
        QVERIFY2(redrawnRow(), c.command);
        QCOMPARE(tables.data().toString(), QString::fromUtf8(c.caption).arg(count));
    }
}

// A start in the configured language shows the explorer in it too: its
// title, page, filter box and kinds of objects, not only the main window.
void TestWorkbenchUse::explorerStartsInTheConfiguredLanguage() {
    Configuration()->GeneralOptions()->SetLanguage(QStringLiteral("ja"));
    TWorkbench bench({fChinook});
    QVERIFY(QTest::qWaitForWindowExposed(&*bench.window));
    auto* dock = bench.window->findChild<QDockWidget*>();
    QVERIFY(dock);
    QCOMPARE(dock->windowTitle(), QString::fromUtf8("DB エクスプローラ"));
    auto* pages = bench.Explorer()->findChild<QTabWidget*>(QStringLiteral("pgcExplorer"));
    QCOMPARE(pages->tabText(0), QString::fromUtf8("データベース"));
    auto* filter = bench.Explorer()->findChild<QLineEdit*>(QStringLiteral("edtFilter"));
    QCOMPARE(filter->placeholderText(), QString::fromUtf8("フィルタ文字列を入力"));
    auto* kinds = bench.Explorer()->findChild<QComboBox*>(QStringLiteral("cbbFilter"));
    QCOMPARE(kinds->itemText(0), QString::fromUtf8("すべてのオブジェクト"));
    QCOMPARE(bench.IndexOf(bench.Databases()).data().toString(), QString::fromUtf8("データベース"));
}

// Each Help command opens the help page at a section that is there and says
// something; every topic the dialogs use has its section.
void TestWorkbenchUse::helpTopicsLeadToTheirText() {
    QFile page(HelpIndexFile());
    QVERIFY2(page.open(QIODevice::ReadOnly), qPrintable(HelpIndexFile()));
    const QString html = QString::fromUtf8(page.readAll());
    const auto sectionText = [&html](const QString& anchor) {
        const QRegularExpression section(
            QStringLiteral("<section id=\"%1\">(.*?)</section>").arg(QRegularExpression::escape(anchor)),
            QRegularExpression::DotMatchesEverythingOption);
        QString text = section.match(html).captured(1);
        return text.remove(QRegularExpression(QStringLiteral("<[^>]*>"))).simplified();
    };
    for (int context : {110, 111, 112, 113, 114, 141, 151, 161, 200, 230, 241, 641, 661})
        QVERIFY2(sectionText(HelpTopicAnchor(context)).size() > 40, qPrintable(HelpTopicAnchor(context)));

    TWorkbench bench({fChinook});
    QVERIFY(QTest::qWaitForWindowExposed(&*bench.window));
    TDBNode* db = bench.Db(0);
    bench.DoubleClick(db->Node());
    QTRY_VERIFY(db->Connected());

    // Help, Help from the menu bar: the page itself.
    bench.Choose("miHelp");
    QTRY_COMPARE(fUrls.urls.size(), 1);
    // The options dialog on its first page.
    int optionsTopic = 0;
    OnModalDialog([&optionsTopic](QWidget* dialog) {
        auto* options = qobject_cast<TOptionsForm*>(dialog);
        QVERIFY(options);
        optionsTopic = options->HelpContext();
        QTest::mouseClick(options->btnHelp(), Qt::LeftButton);
        QTest::mouseClick(options->btnCancel(), Qt::LeftButton);
    });
    bench.Choose("miOptions");
    QTRY_COMPARE(fUrls.urls.size(), 2);
    // The create dialog.
    OnModalDialog([](QWidget* dialog) {
        auto* form = qobject_cast<TEdtDbForm*>(dialog);
        QVERIFY(form);
        QTest::mouseClick(form->btnHelp(), Qt::LeftButton);
        QTest::mouseClick(form->btnCancel(), Qt::LeftButton);
    });
    bench.Choose("miCreateDb");
    QTRY_COMPARE(fUrls.urls.size(), 3);
    // The master-detail browser's tool bar.
    bench.Choose("miBrowser");
    QTRY_VERIFY(bench.OpenForm<TFormDetailBrowser>());
    auto* browser = bench.OpenForm<TFormDetailBrowser>();
    auto* tools = browser->findChild<QToolBar*>();
    QVERIFY(tools);
    QTest::mouseClick(tools->widgetForAction(browser->actHelp()), Qt::LeftButton);
    QTRY_COMPARE(fUrls.urls.size(), 4);

    QCOMPARE(fUrls.urls.at(0).fragment(), QString());
    QVERIFY(optionsTopic >= 110 && optionsTopic <= 113);
    QCOMPARE(fUrls.urls.at(1).fragment(), HelpTopicAnchor(optionsTopic));
    QCOMPARE(fUrls.urls.at(2).fragment(), HelpTopicAnchor(241));
    QCOMPARE(fUrls.urls.at(3).fragment(), HelpTopicAnchor(200));
    for (const QUrl& url : fUrls.urls) {
        QCOMPARE(QFileInfo(url.toLocalFile()).canonicalFilePath(),
                 QFileInfo(HelpIndexFile()).canonicalFilePath());
        if (!url.fragment().isEmpty())
            QVERIFY2(!sectionText(url.fragment()).isEmpty(), qPrintable(url.toString()));
    }
}

QTEST_MAIN(TestWorkbenchUse)
#include "test_workbenchuse.moc"
