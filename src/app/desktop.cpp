/*
 * Hands a target to the desktop, reading text without a scheme as a local path relative to the
 * current directory, and names that path or address in the message on failure.
 */
#include "desktop.h"

#include "lib/gettext.h"
#include "lib/messages.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

bool OpenDocument(const QString& target) {
    const QUrl url = QUrl::fromUserInput(target, QDir::currentPath(), QUrl::AssumeLocalFile);
    if (QDesktopServices::openUrl(url)) return true;
    MsgError(Tr("No program could be started to open %1. Install a web browser, or choose the "
                "desktop's default program for it.")
                 .arg(url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : url.toString()));
    return false;
}
