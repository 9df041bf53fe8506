// The workbench as a person uses it, offscreen with timers and the event loop
// running: double clicks on the real explorer tree, windows that close with
// their database, tool bars in a window 1,024 pixels wide, the SQL monitor and
// the master-detail browser as they open, files named on the command line or
// in the register dialog, a broken view met while the explorer reads a
// database, captions after a language switch, and the help topics.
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
#include <QDesktopServices>
#include <QDockWidget>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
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

// The main window with the real explorer over a private configuration that
// lists the given database files (alias: the file's base name).
class TWorkbench {
public:
    explicit TWorkbench(const QStringList& files = {}, const QString& initFile = QString()) {
        for (const QString& file : files) {
            TDBItem* item = Configuration()->Databases()->Add();
            item->SetDatabaseName(file);
            item->SetDbAlias(QFileInfo(file).completeBaseName());
        }
        window.emplace();
        window->SetInitDbFile(initFile);
        window->setWindowState(Qt::WindowNoState);
        window->resize(1024, 768);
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
    void registerAndCreateAreEnabledAtStartUp();
    void brokenViewIsReportedOnceTheDatabaseIsFree();
    void explorerCaptionsFollowTheLanguage();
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

// At 1,024 pixels every command of the SQL editor window's tool bar and of the
// table grid's tool bar is on the bar or in its overflow menu, and the
// database box and the page-size box are in sight.
void TestWorkbenchUse::everyToolBarCommandIsReachableAt1024Pixels() {
    TWorkbench bench({fChinook});
    QVERIFY(QTest::qWaitForWindowExposed(&*bench.window));
    QCOMPARE(bench.window->width(), 1024);
    TDBNode* db = bench.Db(0);
    bench.DoubleClick(db->Node());
    QTRY_VERIFY(db->Connected());
    bench.Click(db->Node());

    bench.Choose("miSqlEditor");
    QTRY_VERIFY(bench.OpenForm<TQueryForm>());
    auto* query = bench.OpenForm<TQueryForm>();
    qobject_cast<QMdiSubWindow*>(query->parentWidget())->showMaximized();
    QTest::qWait(50);
    QToolBar* bar = query->tlbQuery();
    QStringList expected = ExpectedCommands(bar);
    QStringList reachable = Reachable(bar);
    for (const QString& name : expected)
        QVERIFY2(reachable.contains(name), qPrintable(name + QStringLiteral(" of ") + expected.join(u',')));
    auto* databases = query->findChild<QWidget*>(QStringLiteral("DbList"));
    QVERIFY(databases);
    QVERIFY2(ShownWhole(databases, query), "the database box is in sight");

    // The table's own grid: the table editor's data page.
    TTreeNode* tables = db->TablesNode()->Node();
    TTreeNode* album = nullptr;
    for (int i = 0; i < tables->ChildCount(); ++i)
        if (tables->Child(i)->Data()->GetCaption(0) == QLatin1String("Album")) album = tables->Child(i);
    QVERIFY(album);
    bench.DoubleClick(album);
    QTRY_VERIFY(bench.OpenForm<TFormEditTable>());
    auto* editor = bench.OpenForm<TFormEditTable>();
    qobject_cast<QMdiSubWindow*>(editor->parentWidget())->showMaximized();
    TDataFrame* grid = editor->DataFrame();
    QVERIFY(grid);
    // The person clicks the tab of the page that holds the grid.
    QWidget* page = grid;
    while (page->parentWidget() && page->parentWidget()->objectName() != QLatin1String("jplEdit"))
        page = page->parentWidget();
    QTabBar* tabs = editor->JvTabBar();
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabData(i).toString() == page->property("tabName").toString())
            QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(i).center());
    QTRY_VERIFY(grid->isVisible());
    QTRY_VERIFY(grid->Dataset() && grid->Dataset()->Active());
    QTest::qWait(300);
    QVERIFY2(ShownWhole(grid->seLimit(), editor), "the page-size box is in sight");
    bar = grid->tlbData();
    expected = ExpectedCommands(bar);
    reachable = Reachable(bar);
    for (const QString& name : expected)
        QVERIFY2(reachable.contains(name), qPrintable(name + QStringLiteral(" of ") + expected.join(u',')));
    for (const char* name : {"actPrevOffset", "actNextOffset", "actFetchall"}) {
        auto* action = grid->findChild<QAction*>(QString::fromLatin1(name));
        QVERIFY2(action && action->isVisible(), name);
        QWidget* button = nullptr;
        for (QToolBar* any : grid->findChildren<QToolBar*>())
            if (QWidget* w = any->widgetForAction(action)) button = w;
        QVERIFY2(button && ShownWhole(button, editor), name);
    }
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
// columns and pages (as far as the area lets them).
void TestWorkbenchUse::windowsOpenAtASizeThatShowsTheirContent() {
    TWorkbench bench({fChinook});
    QVERIFY(QTest::qWaitForWindowExposed(&*bench.window));
    TDBNode* db = bench.Db(0);
    bench.DoubleClick(db->Node());
    QTRY_VERIFY(db->Connected());
    const QSize room = bench.window->MdiArea()->viewport()->size();
    struct TCase {
        const char* command;
        QSize least;
    };
    for (const TCase& c : {TCase{"miMonitor", QSize(700, 450)}, TCase{"miBrowser", QSize(700, 520)}}) {
        bench.Choose(c.command);
        QTest::qWait(50);
        QMdiSubWindow* sub = bench.window->MdiArea()->activeSubWindow();
        QVERIFY2(sub, c.command);
        const QSize least = c.least.boundedTo(room);
        QVERIFY2(sub->width() >= least.width() && sub->height() >= least.height(),
                 qPrintable(QStringLiteral("%1 opens at %2x%3 in %4x%5")
                                .arg(QLatin1String(c.command))
                                .arg(sub->width())
                                .arg(sub->height())
                                .arg(room.width())
                                .arg(room.height())));
        QVERIFY(sub->width() <= room.width() && sub->height() <= room.height());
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

void TestWorkbenchUse::registerAndCreateAreEnabledAtStartUp() {
    TWorkbench bench;
    QVERIFY(QTest::qWaitForWindowExposed(&*bench.window));
    auto* bar = bench.window->findChild<QToolBar*>(QStringLiteral("tlbSql"));
    for (const char* name : {"actRegisterDb", "actCreateDb", "actCreateMemDb"}) {
        QWidget* button = bar->widgetForAction(bench.window->FindAction(QString::fromLatin1(name)));
        QTRY_VERIFY2(button->isEnabled(), name);
    }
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
