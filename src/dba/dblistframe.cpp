/*
 * Fills a combo box with the open databases of the node registry and keeps the entry shown in step
 * with a remembered connection. Refreshing and presetting both end in Reselect, which moves the
 * index with the combo's signals blocked. A pick in the list goes through jcbDatabaseChange
 * instead and emits SelectedDbChanged, so code that refreshes or presets has to update its own
 * state afterwards.
 */
#include "dba/dblistframe.h"

#include "components/bksqlite3db.h"
#include "db/dbnoderegistry.h"
#include "ui/translate.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

TDbListFrame::TDbListFrame(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DbListFrame"));
    qRegisterMetaType<TBkSqlite3DB*>();
    resize(373, 20);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    fLabel = new QLabel(TrNoop("Databases  "), this);
    fLabel->setObjectName(QStringLiteral("lblDatabase"));
    fList = new QComboBox(this);
    fList->setObjectName(QStringLiteral("jcbDatabase"));
    fList->setEditable(false);
    fList->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    fList->setMinimumContentsLength(16);
    fLabel->setBuddy(fList);
    setFocusProxy(fList);
    layout->addWidget(fLabel);
    layout->addWidget(fList, 1);
    // activated comes from the user's pick, not from setting the index in code, so Reselect cannot
    // be mistaken for a choice.
    connect(fList, &QComboBox::activated, this, [this] { jcbDatabaseChange(); });
    TranslateComponent(this);
}

TBkSqlite3DB* TDbListFrame::ItemDb(int index) const {
    if (index < 0 || index >= fList->count()) return nullptr;
    return qobject_cast<TBkSqlite3DB*>(fList->itemData(index).value<QObject*>());
}

void TDbListFrame::RefreshDatabaseList() {
    {
        const QSignalBlocker blocker(fList);
        fList->clear();
        const TDbNodeRegistry& registry = DbNodeRegistry();
        for (int i = 0; i < registry.Count(); ++i) {
            IRegistryDbNode* node = registry.Node(i);
            TBkSqlite3DB* db = node ? node->GetNodeDatabase() : nullptr;
            // The connection is stored as a QObject pointer because ItemDb reads that type back
            // before casting.
            if (db && db->Connected())
                fList->addItem(node->DBAlias(), QVariant::fromValue(static_cast<QObject*>(db)));
        }
    }
    Reselect();
}

void TDbListFrame::SetSelectedDb(TBkSqlite3DB* db) {
    fSelectedDb = db;
    Reselect();
}

void TDbListFrame::Reselect() {
    const QSignalBlocker blocker(fList);
    // An empty list selects nothing and keeps whatever was chosen.
    if (fList->count() == 0) {
        fList->setCurrentIndex(-1);
        return;
    }
    // Without a match index stays 0 and fSelectedDb is left alone, so a later refresh can select
    // the connection once it is open.
    if (fSelectedDb) {
        int index = 0;
        for (int i = 0; i < fList->count(); ++i)
            if (ItemDb(i) == fSelectedDb) {
                index = i;
                break;
            }
        fList->setCurrentIndex(index);
        return;
    }
    fList->setCurrentIndex(0);
    fSelectedDb = ItemDb(0);
}

QString TDbListFrame::DBAlias() const {
    return fList->currentText();
}

void TDbListFrame::jcbDatabaseChange() {
    fSelectedDb = ItemDb(fList->currentIndex());
    emit SelectedDbChanged(fSelectedDb);
}
