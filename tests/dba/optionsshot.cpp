// Shows the options dialog on its editor, display (highlighting) and
// formatter pages and writes a picture of the whole screen for each; run by
// hand on an X server to look at them:
//   xvfb-run -a build/bin/optionsshot /tmp/options
// writes /tmp/options-editor.png, -display.png and -formatter.png.
#include "db/dmglobal.h"
#include "dba/optionsform.h"
#include "lib/configuration.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

int main(int argc, char** argv) {
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::temp().filePath("options");
    TConfigurationScope configuration;
    TdmGlobal module;
    TOptionsForm form;
    form.show();
    form.move(20, 20);
    if (!QTest::qWaitForWindowExposed(&form)) return 1;
    const struct {
        int node;
        const char* name;
    } pages[] = {{TOptionsForm::onEditorGeneral, "editor"},
                 {TOptionsForm::onEditorDisplay, "display"},
                 {TOptionsForm::onFormatter, "formatter"}};
    for (const auto& page : pages) {
        form.SelectNode(page.node);
        if (page.node == TOptionsForm::onEditorDisplay) form.lstElement()->setCurrentRow(1);
        if (page.node == TOptionsForm::onFormatter) form.cbbIdentCase()->setCurrentIndex(1);
        QTest::qWait(300);
        QApplication::primaryScreen()->grabWindow(0).save(out + u'-' + QString::fromLatin1(page.name) +
                                                          ".png");
    }
    return 0;
}
