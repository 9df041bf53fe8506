// A database file given on the command line, as a new user starts the
// program with one: the main window offers it for registration, the user
// confirms the register dialog, and a double click opens it with its tables.
#include "app/mainform.h"

#include "db/dbnode.h"
#include "db/dmglobal.h"
#include "db/foldernodes.h"
#include "dba/explorerform.h"
#include "dba/explorerframe.h"
#include "dba/nodedialogs.h"
#include "dba/regdbform.h"
#include "lib/configuration.h"
#include "lib/messages.h"

#include "support/modaldialog.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QDockWidget>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <memory>

using testsupport::OnModalDialog;
using testsupport::TRecordingSink;

namespace {} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void fileOnTheCommandLineIsRegisteredAndOpened();
};

void TestCommandLine::fileOnTheCommandLineIsRegisteredAndOpened() {
    const QString fixtures = qEnvironmentVariable("CORVALE_FIXTURES");
    QFile script(fixtures + QStringLiteral("/Chinook_Sqlite.sql"));
    if (fixtures.isEmpty() || !script.open(QIODevice::ReadOnly)) QSKIP("CORVALE_FIXTURES is not set");
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    const QString chinook = home.path() + QStringLiteral("/chinook.db");
    QProcess shell;
    shell.start(QStringLiteral("sqlcipher"), {QStringLiteral("-batch"), chinook});
    shell.write(script.readAll());
    shell.closeWriteChannel();
    QVERIFY(shell.waitForFinished(60000) && shell.exitCode() == 0);

    TRecordingSink sink;
    {
        TNodeDialogsScope dialogs;
        TConfigurationScope configuration;
        TdmGlobal dataModule;
        TSqliteForm window;
        window.SetInitDbFile(chinook);
        const QString shots = qEnvironmentVariable("CORVALE_SCREENSHOT_DIR");
        QString preset;
        OnModalDialog([&](QWidget* dialog) {
            auto* form = qobject_cast<TEdtDbForm*>(dialog);
            QVERIFY(form);
            preset = form->DatabaseName() + u'|' + form->DBAlias();
            if (!shots.isEmpty())
                form->grab().save(shots + QStringLiteral("/commandline-register-dialog.png"));
            QTest::mouseClick(form->btnOK(), Qt::LeftButton);
        });
        window.show();
        auto* explorer = dynamic_cast<TExplorerForm*>(ExplorerForm());
        QVERIFY(explorer);
        TTreeNode* root = explorer->DbExplorer()->Core().RootNode();
        QTRY_COMPARE(root->ChildCount(), 1);
        QCOMPARE(preset, chinook + QStringLiteral("|chinook"));
        QCOMPARE(Configuration()->Databases()->Count(), 1);
        QCOMPARE(Configuration()->Databases()->Items(0)->DatabaseName(), chinook);

        // A double click on the new node opens it and lists its tables.
        TTreeNode* node = root->Child(0);
        QTreeView* tree = explorer->DbExplorer()->vstExplorer();
        const QModelIndex index = explorer->DbExplorer()->Model()->IndexOf(node);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        tree->scrollTo(index);
        tree->setCurrentIndex(index);
        QVERIFY2(tree->visualRect(index).isValid(), "the new node is on the screen");
        // What a double click brings: a press, a release, and the double click.
        const QPoint where = tree->visualRect(index).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, where);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, where);
        auto* db = dynamic_cast<TDBNode*>(node->Data());
        QTRY_VERIFY2(db->Connected(), qPrintable(sink.Said.join(u'\n')));
        QVERIFY(db->TablesNode());
        QStringList tables;
        for (int i = 0; i < db->TablesNode()->Node()->ChildCount(); ++i)
            tables << db->TablesNode()->Node()->Child(i)->Data()->GetCaption(0);
        QVERIFY2(tables.contains(QStringLiteral("Album")) && tables.contains(QStringLiteral("Track")),
                 qPrintable(tables.join(u',')));
        // The register and create commands stand enabled beside it.
        window.UpdateActions();
        for (const char* name : {"actRegisterDb", "actCreateDb", "actCreateMemDb", "actEditDb"})
            QVERIFY2(window.FindAction(QString::fromLatin1(name))->isEnabled(), name);
        if (!shots.isEmpty()) {
            tree->expand(explorer->DbExplorer()->Model()->IndexOf(db->TablesNode()->Node()));
            QTest::qWait(100);
            window.grab().save(shots + QStringLiteral("/commandline-main-window.png"));
        }
    }
    // Nothing went wrong on the way, apart from a Syntaxer that a test folder may lack.
    for (const QString& said : sink.Said)
        QVERIFY2(said.contains(QLatin1String("yntaxer")), qPrintable(said));
}

QTEST_MAIN(TestCommandLine)
#include "test_commandline.moc"
