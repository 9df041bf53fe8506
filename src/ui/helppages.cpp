/*
 * Hands the local help page, with a topic's fragment if asked, to the desktop; either failure
 * reaches the caller as an Exception.
 */
#include "helppages.h"

#include "lib/configuration.h"
#include "lib/exception.h"
#include "lib/gettext.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

QString HelpIndexFile() {
    // Nothing is put between the two parts, so HelpFile() has to end with a slash.
    return TConfiguration::HelpFile() + QLatin1String("index.html");
}

QString HelpTopicAnchor(int context) {
    return QStringLiteral("context%1").arg(context);
}

void ShowHelpTopic(int context) {
    const QString index = HelpIndexFile();
    if (!QFileInfo::exists(index)) throw Exception(Tr("The help pages are missing: %1").arg(index));
    QUrl url = QUrl::fromLocalFile(index);
    // In the path itself a "#" would be read as part of the file name.
    if (context > 0) url.setFragment(HelpTopicAnchor(context));
    if (!QDesktopServices::openUrl(url))
        throw Exception(Tr("No program could be started to open %1. Install a web browser, or choose the "
                           "desktop's default program for it.")
                            .arg(QDir::toNativeSeparators(index)));
}
