/*
 * An empty widget that can take the focus fills the explorer's place; its title is translated at
 * creation and again on each Retranslate, and a registration request ends in a message.
 */
#include "explorerplaceholder.h"

#include "lib/messages.h"

TExplorerPlaceholder::TExplorerPlaceholder(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ExplorerForm"));
    setWindowTitle(QString::fromUtf8(TrNoop("DB Explorer")));
    setFocusPolicy(Qt::StrongFocus);
    TranslateComponent(this);
}

void TExplorerPlaceholder::RegisterDb(const QString& fileName, const QString& alias) {
    MsgInformation(
        Tr("The database explorer is not available yet: %1 was not registered as %2.").arg(fileName, alias));
}

void TExplorerPlaceholder::Retranslate() {
    TranslateComponent(this);
}
