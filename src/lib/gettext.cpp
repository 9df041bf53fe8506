/*
 * Looks up texts in one fixed gettext domain, passing them in and out as UTF-8.
 */
#include "gettext.h"

#include <libintl.h>

namespace {
const char kDomain[] = "default";
} // namespace

QString Tr(const char* text) {
    // gettext answers an empty text with the catalogue's header, so such a text is not looked up.
    if (!text || !*text) return QString();
    return QString::fromUtf8(dgettext(kDomain, text));
}

QString Tr(const QString& text) {
    if (text.isEmpty()) return text;
    const QByteArray utf8 = text.toUtf8();
    return Tr(utf8.constData());
}
