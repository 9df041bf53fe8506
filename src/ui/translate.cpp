#include "translate.h"

#include "colgrid.h"
#include "forms.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTranslator>
#include <QTreeWidget>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <libintl.h>

namespace {

constexpr const char* kDomain = "default";
QString gLanguage;
QString gLocaleFolder;
// Qt's own catalogue (standard buttons and dialogs) of the current language,
// owned by the application object.
QPointer<QTranslator> gQtTranslator;

QString ProgramFolder() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2);
}

// A locale value of the environment reduced to its language part.
QString LanguageOf(QString value) {
    value = value.section(u':', 0, 0);
    value = value.section(u'.', 0, 0).section(u'@', 0, 0);
    if (value == QLatin1String("C") || value == QLatin1String("POSIX")) return QStringLiteral("en");
    return value;
}

// Translates one text property of obj. The English original is kept in a
// dynamic property together with the text last put there; a text that the
// program changed meanwhile becomes the new original.
void TranslateText(QObject* obj, const char* key, const QString& current,
                   const std::function<void(const QString&)>& setter) {
    const QByteArray origKey = QByteArray("trOrig.") + key;
    const QByteArray lastKey = QByteArray("trLast.") + key;
    const QVariant last = obj->property(lastKey.constData());
    QString original = current;
    if (last.isValid() && last.toString() == current)
        original = obj->property(origKey.constData()).toString();
    const QString translated = original.isEmpty() ? original : Tr(original);
    obj->setProperty(origKey.constData(), original);
    obj->setProperty(lastKey.constData(), translated);
    if (translated != current) setter(translated);
}

void TranslateComboItems(QComboBox* box) {
    QStringList current;
    for (int i = 0; i < box->count(); ++i)
        current << box->itemText(i);
    const QVariant last = box->property("trLast.items");
    QStringList original = current;
    if (last.isValid() && last.toStringList() == current)
        original = box->property("trOrig.items").toStringList();
    QStringList translated;
    for (const QString& text : original)
        translated << (text.isEmpty() ? text : Tr(text));
    box->setProperty("trOrig.items", original);
    box->setProperty("trLast.items", translated);
    for (int i = 0; i < box->count() && i < translated.size(); ++i)
        if (box->itemText(i) != translated[i]) box->setItemText(i, translated[i]);
}

void TranslateObject(QObject* obj) {
    if (auto* column = qobject_cast<TColGridColumn*>(obj)) {
        // A column grid's caption row shows its column objects' captions.
        TranslateText(obj, "caption", column->Caption(),
                      [column](const QString& t) { column->SetCaption(t); });
        return;
    }
    if (auto* action = qobject_cast<QAction*>(obj)) {
        if (action->isSeparator() || action->menu()) return; // a menu's own action mirrors its title
        TranslateText(obj, "text", action->text(), [action](const QString& t) { action->setText(t); });
        TranslateText(obj, "statusTip", action->statusTip(),
                      [action](const QString& t) { action->setStatusTip(t); });
        return;
    }
    auto* widget = qobject_cast<QWidget*>(obj);
    if (!widget) return;
    auto* toolButton = qobject_cast<QToolButton*>(widget);
    if (toolButton && toolButton->defaultAction()) return; // shows its action's texts
    TranslateText(obj, "windowTitle", widget->windowTitle(),
                  [widget](const QString& t) { widget->setWindowTitle(t); });
    TranslateText(obj, "toolTip", widget->toolTip(), [widget](const QString& t) { widget->setToolTip(t); });
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        TranslateText(obj, "text", button->text(), [button](const QString& t) { button->setText(t); });
    else if (auto* label = qobject_cast<QLabel*>(widget))
        TranslateText(obj, "text", label->text(), [label](const QString& t) { label->setText(t); });
    else if (auto* group = qobject_cast<QGroupBox*>(widget))
        TranslateText(obj, "title", group->title(), [group](const QString& t) { group->setTitle(t); });
    else if (auto* menu = qobject_cast<QMenu*>(widget))
        TranslateText(obj, "title", menu->title(), [menu](const QString& t) { menu->setTitle(t); });
    else if (auto* edit = qobject_cast<QLineEdit*>(widget))
        TranslateText(obj, "placeholderText", edit->placeholderText(),
                      [edit](const QString& t) { edit->setPlaceholderText(t); });
    else if (auto* box = qobject_cast<QComboBox*>(widget))
        TranslateComboItems(box);
    else if (auto* tabs = qobject_cast<QTabWidget*>(widget))
        for (int i = 0; i < tabs->count(); ++i) {
            const QByteArray key = "tab" + QByteArray::number(i);
            TranslateText(obj, key.constData(), tabs->tabText(i),
                          [tabs, i](const QString& t) { tabs->setTabText(i, t); });
        }
    else if (auto* bar = qobject_cast<QTabBar*>(widget);
             bar && !qobject_cast<QTabWidget*>(bar->parentWidget()))
        for (int i = 0; i < bar->count(); ++i) {
            const QByteArray key = "tab" + QByteArray::number(i);
            TranslateText(obj, key.constData(), bar->tabText(i),
                          [bar, i](const QString& t) { bar->setTabText(i, t); });
        }
    else if (auto* list = qobject_cast<QTreeWidget*>(widget))
        // The column captions of a list, as the design gives them.
        for (int i = 0; i < list->columnCount(); ++i) {
            const QByteArray key = "column" + QByteArray::number(i);
            QTreeWidgetItem* header = list->headerItem();
            TranslateText(obj, key.constData(), header->text(i),
                          [header, i](const QString& t) { header->setText(i, t); });
        }
}

void TranslateTree(QObject* obj, bool isRoot) {
    if (obj->property("noTranslate").toBool()) return;
    if (!isRoot) {
        if (auto* widget = qobject_cast<QWidget*>(obj); widget && IsFormWidget(widget)) return;
    }
    TranslateObject(obj);
    for (QObject* child : obj->children())
        TranslateTree(child, false);
}

// Whether the program has a catalogue for code ("ja_JP" falls back to "ja", as
// gettext does).
bool HasCatalogue(const QString& code) {
    if (gLocaleFolder.isEmpty() || code.isEmpty()) return false;
    for (const QString& name : {code, code.section(u'_', 0, 0)})
        if (QFileInfo::exists(gLocaleFolder + u'/' + name + QLatin1String("/LC_MESSAGES/default.mo")))
            return true;
    return false;
}

// Loads Qt's catalogue for the language, so that standard buttons and dialogs
// speak it too; only for languages the program itself has a catalogue for,
// so that they never speak another language than the rest of the program.
void UseQtCatalogue(const QString& code) {
    if (gQtTranslator) {
        QCoreApplication::removeTranslator(gQtTranslator);
        delete gQtTranslator;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !HasCatalogue(code)) return;
    auto* translator = new QTranslator(app);
    if (translator->load(QLocale(code), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
        gQtTranslator = translator;
    } else {
        delete translator;
    }
}

} // namespace

QString ProgramLocaleFolder() {
    return ProgramFolder() + QLatin1String("/locale");
}

QString SystemLanguageCode() {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty()) {
            const QString language = LanguageOf(value);
            if (!language.isEmpty()) return language;
        }
    }
    return QStringLiteral("en");
}

void InitTranslation(const QString& localeFolder) {
    std::setlocale(LC_ALL, "");
    // glibc ignores LANGUAGE under the plain C locale: use its UTF-8 variant.
    const char* messages = std::setlocale(LC_MESSAGES, nullptr);
    if (!messages || std::strcmp(messages, "C") == 0 || std::strcmp(messages, "POSIX") == 0)
        std::setlocale(LC_MESSAGES, "C.UTF-8");
    gLocaleFolder = localeFolder;
    bindtextdomain(kDomain, QFile::encodeName(localeFolder).constData());
    bind_textdomain_codeset(kDomain, "UTF-8");
    textdomain(kDomain);
    UseLanguage(gLanguage.isEmpty() ? SystemLanguageCode() : gLanguage);
}

void UseLanguage(const QString& code) {
    gLanguage = code;
    qputenv("LANGUAGE", code.toLocal8Bit());
    // Setting the domain again makes gettext drop the translations it cached.
    textdomain(kDomain);
    UseQtCatalogue(code);
}

QString CurrentLanguage() {
    return gLanguage;
}

void TranslateComponent(QObject* root) {
    if (root) TranslateTree(root, true);
}
