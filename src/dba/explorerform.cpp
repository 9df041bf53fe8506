/*
 * Wraps one TExplorerFrame in a window and turns menu clicks, keys, drops and outside commands
 * into calls on node objects. The commands keep no target of their own: they ask the frame for the
 * current node object when they run and do nothing when it does not fit. The filter widgets are
 * passed on to the frame as hide states and a filter text. The context menu is built anew from the
 * node's verbs before it pops up, and a verb's text leads back from the menu entry to its
 * execution. Dropped files take the same registration path as the command, but only after the drop
 * event has ended.
 */
#include "dba/explorerform.h"

#include "components/bksqlite3db.h"
#include "db/dbnode.h"
#include "dba/dmglobalview.h"
#include "dba/explorerframe.h"
#include "lib/messages.h"
#include "ui/hintedit.h"

#include <QAction>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

TExplorerForm::TExplorerForm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ExplorerForm"));
    setWindowTitle(QString::fromUtf8(TrNoop("DB Explorer")));
    setWindowIcon(TdmGlobalView::ExtractImage(3));

    fPages = new QTabWidget(this);
    fPages->setObjectName(QStringLiteral("pgcExplorer"));
    auto* page = new QWidget(fPages);
    page->setObjectName(QStringLiteral("tsDefault"));
    fPages->addTab(page, QString::fromUtf8(TrNoop("Databases")));

    fFilter = new TTntHintEdit(page);
    fFilter->setObjectName(QStringLiteral("edtFilter"));
    fFilter->setPlaceholderText(QString::fromUtf8(TrNoop("Type Filter Text")));
    fFilter->setToolTip(QString::fromUtf8(TrNoop("Type Filter Text")));
    fFilter->setClearButtonEnabled(true);
    fKinds = new QComboBox(page);
    fKinds->setObjectName(QStringLiteral("cbbFilter"));
    fKinds->addItems({QString::fromUtf8(TrNoop("All objects")),
                      QString::fromUtf8(TrNoop("All non-system objects")),
                      QString::fromUtf8(TrNoop("All non-system and non-temporary Objects")),
                      QString::fromUtf8(TrNoop("All non-temporary Objects"))});
    fFrame = new TExplorerFrame(page);
    fFrame->setObjectName(QStringLiteral("DbExplorer"));

    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(2, 2, 2, 2);
    pageLayout->setSpacing(2);
    pageLayout->addWidget(fFilter);
    pageLayout->addWidget(fKinds);
    pageLayout->addWidget(fFrame, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fPages);

    fMenu = new QMenu(this);
    fMenu->setObjectName(QStringLiteral("pbDatabase"));
    // Its entries are verbs, translated already.
    fMenu->setProperty("noTranslate", true);

    QTreeView* tree = fFrame->vstExplorer();
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree, &QWidget::customContextMenuRequested, this, &TExplorerForm::ShowContextMenu);
    // Two objects are watched because Qt delivers keys to the view itself but drags and drops to
    // its viewport. The frame installed its own filter on the view earlier, and Qt runs the latest
    // filter first, so TreeKeyDown sees a key before the frame does.
    tree->installEventFilter(this);
    tree->setAcceptDrops(true);
    tree->viewport()->setAcceptDrops(true);
    tree->viewport()->installEventFilter(this);
    tree->setDragDropMode(QAbstractItemView::DropOnly);

    connect(fKinds, &QComboBox::currentIndexChanged, this, &TExplorerForm::cbbFilterChange);
    connect(fFilter, &QLineEdit::textChanged, this, &TExplorerForm::edtFilterChange);
    connect(fFilter, &QLineEdit::returnPressed, tree, [tree] { tree->setFocus(); });

    SetExplorerForm(this);
    auto root = std::make_unique<TRootNode>();
    // The plain pointer is taken before the move, which leaves root empty. The node must be in the
    // tree before LoadDatabases runs on it.
    TRootNode* rootNode = root.get();
    fFrame->AddNode(std::move(root), nullptr);
    rootNode->LoadDatabases();
    fFrame->SetIsExplorer(true);
    TranslateComponent(this);
    fKinds->setCurrentIndex(0);
}

TExplorerForm::~TExplorerForm() {
    // Withdraws only its own registration: when another window has taken the place since, that one
    // stays registered.
    if (ExplorerForm() == this) SetExplorerForm(nullptr);
}

// ---- database commands --------------------------------------------------------

TNodeObject* TExplorerForm::GetNodeObject(TTreeNode* node) const {
    return fFrame->GetNodeObject(node);
}

TNodeObject* TExplorerForm::GetCurrNodeObject() const {
    return fFrame->GetCurrNodeObject();
}

TDBNode* TExplorerForm::FocusedDbNode() const {
    // The cast fits the database node itself. For a table or folder below it, and for no node at
    // all, the result is null.
    return dynamic_cast<TDBNode*>(GetCurrNodeObject());
}

void TExplorerForm::RegisterDb() {
    RegisterDb(QString(), QString());
}

void TExplorerForm::RegisterDb(const QString& fileName, const QString& alias) {
    fFrame->RegisterDb(fileName, alias);
}

void TExplorerForm::RegisterAndOpenDb(const QString& fileName, const QString& alias) {
    TTreeNode* databases = fFrame->Core().RootNode();
    if (!databases) return;
    // RegisterDb returns nothing, so success is read from the child count. With 3 databases before
    // and 4 after, Child(3) is the new one; with 3 after, nothing was added and the focus stays
    // where it is.
    const int before = databases->ChildCount();
    RegisterDb(fileName, alias);
    // A new database node comes last; none when the dialog was cancelled or
    // the file was registered already.
    if (databases->ChildCount() <= before) return;
    TTreeNode* node = databases->Child(databases->ChildCount() - 1);
    auto* db = dynamic_cast<TDBNode*>(node->Data());
    if (!db) return;
    db->OpenDb();
    // A database that could not be opened stays registered but gets neither focus nor selection.
    if (!db->Connected()) return;
    TNodeTree* tree = fFrame->Tree();
    // These calls go to the tree, not to the view, which follows through the model's
    // notifications. Clearing first leaves the new node as the single selected one.
    tree->ClearSelection();
    tree->SetFocusedNode(node);
    tree->SetSelected(node, true);
    tree->SetExpanded(node, true);
}

void TExplorerForm::CreateDb() {
    fFrame->CreateDb();
}

void TExplorerForm::CreateMemDb() {
    fFrame->CreateMemDb();
}

template <class Action> void TExplorerForm::OnFocusedDb(Action action) {
    // Without a focused database node the command silently does nothing, so callers need not check
    // first.
    if (TDBNode* node = FocusedDbNode()) action(node);
}

void TExplorerForm::OpenDb() {
    OnFocusedDb([](TDBNode* node) { node->OpenDb(); });
}

void TExplorerForm::CloseDb() {
    OnFocusedDb([](TDBNode* node) { node->CloseDb(); });
}

void TExplorerForm::EditDb() {
    OnFocusedDb([](TDBNode* node) { node->EditDb(); });
}

void TExplorerForm::DropDb() {
    OnFocusedDb([](TDBNode* node) { node->DropDb(); });
}

void TExplorerForm::UnRegisterDb() {
    OnFocusedDb([](TDBNode* node) { node->UnRegister(); });
}

void TExplorerForm::ImportDb() {
    OnFocusedDb([](TDBNode* node) { node->ExecuteVerb(Verb(Verbs::ImportDatabase)); });
}

bool TExplorerForm::CanDbVerb(const char* caption) {
    // While the window or one of its parents is hidden, the answer is no for every database
    // command, whatever node has the focus.
    if (!isVisible()) return false;
    TDBNode* node = FocusedDbNode();
    return node && node->ValidateVerb(Verb(caption));
}

bool TExplorerForm::CanOpenDb() {
    return CanDbVerb(Verbs::OpenDatabase);
}

bool TExplorerForm::CanCloseDb() {
    return CanDbVerb(Verbs::CloseDatabase);
}

bool TExplorerForm::CanEditDb() {
    return CanDbVerb(Verbs::DatabaseInformation);
}

bool TExplorerForm::CanDropDb() {
    return CanDbVerb(Verbs::DropDatabase);
}

bool TExplorerForm::CanUnregisterDb() {
    return CanDbVerb(Verbs::UnRegisterDatabase);
}

bool TExplorerForm::CanImportDb() {
    return CanDbVerb(Verbs::ImportDatabase);
}

TBkSqlite3DB* TExplorerForm::CurrentDatabase() {
    // Unlike the commands above, this works from any node that can name its database, not just
    // from the database node. A database that is not connected counts as none.
    TNodeObject* object = GetCurrNodeObject();
    TBkSqlite3DB* db = object ? object->GetNodeDatabase() : nullptr;
    return db && db->Connected() ? db : nullptr;
}

// ---- filters ---------------------------------------------------------------------

void TExplorerForm::cbbFilterChange(int index) {
    // The numbers are the positions of the entries added in the constructor; a change of their
    // order there must be made here too. Any other index, such as the -1 of an empty box, leaves
    // the current hide states alone.
    switch (index) {
    case 0:
        fFrame->SetHideStates({});
        break;
    case 1:
        fFrame->SetHideStates({nsSystem});
        break;
    case 2:
        fFrame->SetHideStates({nsSystem, nsTemp});
        break;
    case 3:
        fFrame->SetHideStates({nsTemp});
        break;
    default:
        break;
    }
}

void TExplorerForm::edtFilterChange(const QString& text) {
    // Blanks and control characters around the text do not count.
    qsizetype begin = 0, end = text.size();
    // For two blanks, "ab" and one blank, begin stops at 2 and end at 4, so mid(2, 2) gives "ab".
    // When there are only blanks, begin reaches end, the second loop does not run and the filter
    // text is empty.
    while (begin < end && text[begin] <= u' ')
        ++begin;
    while (end > begin && text[end - 1] <= u' ')
        --end;
    fFrame->SetFilterText(text.mid(begin, end - begin));
}

// ---- context menu ----------------------------------------------------------------

void TExplorerForm::RebuildContextMenu() {
    // clear() deletes the separators, which the menu owns, but merely detaches the verb actions,
    // whose parent is this window. The loop below must delete those, or they would pile up with
    // every rebuild.
    fMenu->clear();
    while (!fActions.isEmpty())
        delete fActions.takeLast();
    TNodeObject* object = GetCurrNodeObject();
    if (!object) return;
    try {
        const QStringList verbs = object->GetVerbs();
        for (const QString& verb : verbs) {
            if (verb == QLatin1String("-")) {
                fMenu->addSeparator();
                continue;
            }
            auto* action = new QAction(verb, this);
            action->setIcon(TdmGlobalView::ExtractImage(object->GetVerbImageIndex(verb)));
            action->setEnabled(object->ValidateVerb(verb));
            // The action is captured but the node object is not: it is looked up again on the
            // click, because the tree may have changed while the menu was open.
            connect(action, &QAction::triggered, this, [this, action] { actContextExecute(action); });
            fActions << action;
            fMenu->addAction(action);
        }
    } catch (const std::exception& e) {
        MsgError(QString::fromUtf8(e.what()));
    }
}

void TExplorerForm::actContextExecute(QAction* action) {
    TNodeObject* object = GetCurrNodeObject();
    if (!object) return;
    try {
        // The entry's text is the key of the verb, so it must stay exactly as GetVerbs gave it.
        object->ExecuteVerb(action->text());
    } catch (const std::exception& e) {
        MsgError(QString::fromUtf8(e.what()));
    }
}

void TExplorerForm::ShowContextMenu(const QPoint& position) {
    QTreeView* tree = fFrame->vstExplorer();
    // A right click selects the node under the mouse.
    const QModelIndex index = tree->indexAt(position);
    // A click on a row that is selected already keeps a selection of several rows intact.
    if (index.isValid() && !tree->selectionModel()->isSelected(index))
        tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    RebuildContextMenu();
    // popup() returns at once, so the actions have to outlive this call; they are deleted at the
    // next rebuild. The position is in viewport coordinates and is mapped from there.
    if (!fMenu->isEmpty()) fMenu->popup(tree->viewport()->mapToGlobal(position));
}

// ---- keys and drops --------------------------------------------------------------

bool TExplorerForm::TreeKeyDown(int key) {
    TNodeObject* object = GetCurrNodeObject();
    if (!object) return false;
    try {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Opens a closed database, then lets the key pass on, so the frame's filter goes on to
            // edit the node.
            if (auto* db = dynamic_cast<TDBNode*>(object); db && !db->Connected()) db->OpenDb();
            return false;
        }
        if (key == Qt::Key_Delete) {
            object->Delete();
            return true;
        }
    } catch (const std::exception& e) {
        MsgError(QString::fromUtf8(e.what()));
        // After a failure the key counts as used up. A database that failed to open is therefore
        // not handed on to the frame for editing.
        return true;
    }
    return false;
}

bool TExplorerForm::AcceptsFiles(const QList<QUrl>& urls) {
    return urls.size() == 1 && urls.first().isLocalFile();
}

void TExplorerForm::DropFiles(const QList<QUrl>& urls) {
    if (urls.isEmpty() || !urls.first().isLocalFile()) return;
    const QFileInfo file(urls.first().toLocalFile());
    // The alias loses just the last suffix: "stock.old.db" is offered as "stock.old".
    RegisterDb(file.absoluteFilePath(), file.completeBaseName());
}

bool TExplorerForm::eventFilter(QObject* watched, QEvent* event) {
    QTreeView* tree = fFrame->vstExplorer();
    if (watched == tree && event->type() == QEvent::KeyPress) {
        if (TreeKeyDown(static_cast<QKeyEvent*>(event)->key())) return true;
    } else if (watched == tree->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // Enter and move events both derive from QDropEvent, so one cast serves the two.
            // Returning true keeps the view's own drag handling from overruling the answer given
            // here.
            auto* drag = static_cast<QDropEvent*>(event);
            const QMimeData* data = drag->mimeData();
            if (data && data->hasUrls() && AcceptsFiles(data->urls())) {
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            } else {
                drag->setDropAction(Qt::IgnoreAction);
                drag->ignore();
            }
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QMimeData* data = drop->mimeData();
            if (data && data->hasUrls() && AcceptsFiles(data->urls())) {
                drop->acceptProposedAction();
                // The register dialog is modal: not from inside the drop.
                const QList<QUrl> urls = data->urls();
                // The URLs are copied because the mime data belongs to the drop and may be gone
                // when the queued call runs. With this as context, Qt discards the call if the
                // window is destroyed first.
                QMetaObject::invokeMethod(
                    this, [this, urls] { DropFiles(urls); }, Qt::QueuedConnection);
            } else {
                drop->ignore();
            }
            return true;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- languages ----------------------------------------------------------------------

void TExplorerForm::Retranslate() {
    const int item = fKinds->currentIndex();
    // With signals blocked, no change of the current entry reaches cbbFilterChange, so the hide
    // states stay as they are while the texts are exchanged.
    const QSignalBlocker block(fKinds);
    TranslateComponent(this);
    fKinds->setCurrentIndex(item);
    // Folder captions such as "Tables(13)" are the nodes' own texts.
    fFrame->RefreshCaptions();
}
