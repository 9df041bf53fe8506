/*
 * Shows a master table and the details below it as a tree of nodes on the left and stacked levels
 * of tabs on the right. A dialog picks the table and, for a detail, the column mappings; AddNode
 * then puts a node in the tree, and AddPage opens its data in the level that matches the node's
 * depth. FPageList holds the level frames in depth order. Removing a node releases its tab through
 * ReleasePage, and RemoveEmptyLevels has to follow to drop the levels left without tabs.
 */
#include "dba/detailbrowser.h"

#include "components/bksqlite3db.h"
#include "components/sqlitedatasets.h"
#include "db/attachednodes.h"
#include "db/nodetree.h"
#include "dba/dataframe.h"
#include "dba/dblistframe.h"
#include "dba/explorerframe.h"
#include "diagram/diagrams.h"
#include "diagram/diagramview.h"
#include "diagram/ertable.h"
#include "diagram/framedesigner.h"
#include "lib/configuration.h"
#include "lib/exception.h"
#include "lib/gettext.h"
#include "lib/messages.h"
#include "ui/forms.h"
#include "ui/helppages.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// A level is at least this high, so that many levels scroll.
constexpr int kLevelHeight = 220;

// Runs a command of a window: errors are shown, never passed on to the
// event loop.
void Guarded(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        MsgError(QString::fromUtf8(e.what()));
    }
}

// The columns of a table or view as the designer's table shape shows them.
TTableColumns ColumnsOf(TBkSqlite3DB* db, const QString& tableName) {
    QStringList lines;
    db->GetFieldNames(QString(), tableName, lines);
    TTableColumns columns;
    for (const QString& line : lines) {
        // A line "id=INTEGER" is cut at 2 into "id" and "INTEGER". Without an equals sign eq is
        // -1, left(-1) gives the whole line as the name and the type stays empty.
        const qsizetype eq = line.indexOf(u'=');
        columns.append({line.left(eq), eq < 0 ? QString() : line.mid(eq + 1)});
    }
    return columns;
}

// The page release of the browser's nodes: a level's handle belongs to the
// level's splitter and goes with the level frame, so only the tab goes here.
void ReleasePage(QObject* page, QObject* /*splitter*/) {
    // Deleted at once and not later: the tab widget drops the tab together with the page, and
    // RemoveEmptyLevels counts the tabs right after a node is deleted.
    delete page;
}

} // namespace

// ---- TFrameDetail ----------------------------------------------------------------------

TFrameDetail::TFrameDetail(QWidget* parent) : QWidget(parent) {
    fPages = new QTabWidget(this);
    fPages->setObjectName(QStringLiteral("pgcData"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fPages);
    setMinimumHeight(kLevelHeight);
}

TDataFrame* TFrameDetail::DataFrame(int index) const {
    // widget gives nullptr for an index outside the tabs. The frame is found by type, as
    // AddDetailPage makes it a child of the page.
    QWidget* page = fPages->widget(index);
    return page ? page->findChild<TDataFrame*>() : nullptr;
}

void TFrameDetail::AddDetailPage(TMasterNode* node) {
    auto* page = new QWidget;
    auto* frame = new TDataFrame(page);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
    // The dataset belongs to the tab.
    auto* dataSet = new TASQLite3Table(page);
    dataSet->SetConnection(node->GetNodeDatabase());
    dataSet->SetTableName(QualifiedObjectName(node->TableName(), QString()));
    fPages->addTab(page, node->GetCaption(0));
    fPages->setCurrentWidget(page);
    // The node gets its page before the data is opened. If opening throws, AddNode deletes the
    // node, and the half-built tab goes with it.
    node->SetPage(page);
    node->SetDataSource(frame->dsData());
    auto* detail = dynamic_cast<TDetailNode*>(node);
    auto* parent = detail ? static_cast<TMasterNode*>(detail->ParentNode()) : nullptr;
    // The parent's source was set when its own page was added, which is why a parent must have its
    // page before its details. For the master itself detail is nullptr, so it is opened without
    // mappings and without a master source.
    auto* masterSource = parent ? qobject_cast<TDataSource*>(parent->DataSource()) : nullptr;
    const QStringList mappings = detail ? detail->Mappings() : QStringList();
    // A view is opened as a query frame, a table as a data frame that is also told its table name.
    if (node->IsView())
        frame->InitQueryFrame(dataSet, detail ? &mappings : nullptr, masterSource);
    else
        frame->InitDataFrame(dataSet, QString(), node->TableName(), detail ? &mappings : nullptr,
                             masterSource);
}

// ---- TTablesFrame ----------------------------------------------------------------------

TTablesFrame::TTablesFrame(QWidget* parent) : QWidget(parent) {
    fDbList = new TDbListFrame(this);
    fDbList->setObjectName(QStringLiteral("DbListFrame"));
    fLabel = new QLabel(TrNoop("Tables/Views"), this);
    fTables = new QComboBox(this);
    fTables->setObjectName(QStringLiteral("cbbTables"));
    fTables->setMinimumContentsLength(24);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fDbList);
    layout->addWidget(fLabel);
    layout->addWidget(fTables);
    connect(fDbList, &TDbListFrame::SelectedDbChanged, this, [this] { DbListFramejcbDatabaseChange(); });
    connect(fTables, &QComboBox::currentIndexChanged, this, [this] { emit TableChanged(); });
}

void TTablesFrame::Init() {
    fDbList->RefreshDatabaseList();
    // RefreshDatabaseList emits nothing, so the table list is filled by a direct call.
    DbListFramejcbDatabaseChange();
}

void TTablesFrame::DbListFramejcbDatabaseChange() {
    {
        // Clearing the box and adding the first item both change the index. With the signals
        // blocked, listeners hear one TableChanged at the end instead of several for states in
        // between.
        const QSignalBlocker blocker(fTables);
        fTables->clear();
        TBkSqlite3DB* db = fDbList->SelectedDb();
        if (db && db->Connected()) {
            QStringList names;
            db->GetTableNames(names);
            // The item data tells the kinds apart for IsView: 1 for a table, 0 for a view. Tables
            // come first in the order delivered, then the views sorted by name.
            for (const QString& name : names)
                fTables->addItem(name, 1);
            QStringList views;
            db->GetViewNames(views);
            views.sort();
            for (const QString& name : views)
                fTables->addItem(name, 0);
        }
        // The box would otherwise stand on its first item. With no selection, OK stays disabled
        // until the user has picked a table or view.
        fTables->setCurrentIndex(-1);
    }
    // Sent even when there is no open database, so that dialogs drop what they derived from the
    // previous table.
    emit TableChanged();
}

TBkSqlite3DB* TTablesFrame::Database() const {
    return fDbList->SelectedDb();
}

void TTablesFrame::SetDatabase(TBkSqlite3DB* db) {
    // The connection need not be in the drop-down list. SelectedDb still returns it, so the tables
    // loaded next are those of db, not those of the entry shown; a closed db gives an empty list.
    fDbList->SetSelectedDb(db);
    DbListFramejcbDatabaseChange();
}

QString TTablesFrame::SelectedTable() const {
    return fTables->currentText();
}

void TTablesFrame::SetSelectedTable(const QString& value) {
    // The whole name must match, including case. An unknown name gives -1 and so clears the
    // selection.
    fTables->setCurrentIndex(fTables->findText(value, Qt::MatchFixedString | Qt::MatchCaseSensitive));
}

bool TTablesFrame::Selected() const {
    return fTables->currentIndex() >= 0;
}

bool TTablesFrame::IsView() const {
    // Selected is tested first because without a selection the item data is invalid and toInt
    // gives 0, the value that marks a view.
    return Selected() && fTables->currentData().toInt() == 0;
}

// ---- the source dialogs -------------------------------------------------------------------

namespace {

// The OK button is handed back through the reference so that the dialog can enable and disable it.
QHBoxLayout* OkCancel(QDialog* dialog, QPushButton*& ok) {
    ok = new QPushButton(TrNoop("Ok"), dialog);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(TrNoop("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    return buttons;
}

} // namespace

TFormEditMaster::TFormEditMaster(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormEditMaster"));
    setWindowTitle(TrNoop("Edit Master Datasource"));
    fTables = new TTablesFrame(this);
    fTables->setObjectName(QStringLiteral("FrameTables"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fTables);
    layout->addStretch();
    layout->addLayout(OkCancel(this, fOk));
    connect(fTables, &TTablesFrame::TableChanged, this, &TFormEditMaster::UpdateState);
    resize(410, 130);
    TranslateComponent(this);
    // Init emits TableChanged and so runs UpdateState, which uses fOk. The button and the
    // connection must exist by now.
    fTables->Init();
    UpdateState();
}

void TFormEditMaster::UpdateState() {
    fOk->setEnabled(fTables->Selected());
}

bool EditMasterSource(TBkSqlite3DB*& database, QString& tableName, bool& isView) {
    TFormEditMaster form(ApplicationMainWindow());
    if (form.exec() != QDialog::Accepted || !form.FrameTables()->Selected()) return false;
    database = form.FrameTables()->Database();
    tableName = form.FrameTables()->SelectedTable();
    isView = form.FrameTables()->IsView();
    // The connection can be destroyed while the dialog is open, in which case the list returns
    // nullptr. The caller may use the results only after true.
    return database != nullptr;
}

TFormEditDetail::TFormEditDetail(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormEditDetail"));
    setWindowTitle(TrNoop("Edit Detail Datasource"));
    fMaster = new TTablesFrame(this);
    fMaster->setObjectName(QStringLiteral("FrameMaster"));
    fDetail = new TTablesFrame(this);
    fDetail->setObjectName(QStringLiteral("FrameDetail"));
    fMapping = new TFrameDesigner(this);
    fMapping->setObjectName(QStringLiteral("FrameMapping"));
    auto* sides = new QHBoxLayout;
    auto* masterBox = new QVBoxLayout;
    auto* masterLabel = new QLabel(TrNoop("Master Datasource"), this);
    masterLabel->setObjectName(QStringLiteral("lblMaster"));
    masterBox->addWidget(masterLabel);
    masterBox->addWidget(fMaster);
    auto* detailBox = new QVBoxLayout;
    auto* detailLabel = new QLabel(TrNoop("Detail Datasource"), this);
    detailLabel->setObjectName(QStringLiteral("lblDetail"));
    detailBox->addWidget(detailLabel);
    detailBox->addWidget(fDetail);
    sides->addLayout(masterBox);
    sides->addLayout(detailBox);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(sides);
    layout->addWidget(fMapping, 1);
    layout->addLayout(OkCancel(this, fOk));
    resize(795, 475);
    TranslateComponent(this);
    fMaster->Init();
    fDetail->Init();
    fMapping->SetIsLink(false);
    // Connected after both Init calls, so filling the boxes does not start work on a diagram that
    // has no master table yet.
    connect(fDetail, &TTablesFrame::TableChanged, this, &TFormEditDetail::DetailTableChanged);
    // Links drawn or removed by hand.
    auto* timer = new QTimer(this);
    timer->setInterval(300);
    // The diagram is polled for links, so OK may follow a drawn or removed link up to about 300 ms
    // late. Changes of the detail table update it directly.
    connect(timer, &QTimer::timeout, this, &TFormEditDetail::UpdateState);
    timer->start();
    UpdateState();
}

void TFormEditDetail::SetMaster(TBkSqlite3DB* db, const QString& tableName) {
    fMaster->SetDatabase(db);
    fMaster->SetSelectedTable(tableName);
    // The master is the node selected in the browser and cannot be changed here.
    fMaster->setEnabled(false);
    fMapping->ClearMappings();
    // Reset along with the mappings, so that DetailTableChanged does not try to delete a shape
    // from before.
    FTable = nullptr;
    // Without a database there is no source shape. DetailTableChanged then inserts nothing, and OK
    // remains disabled.
    FSrcTable = db ? fMapping->InsertTable(true, tableName, ColumnsOf(db, tableName), 10, 10) : nullptr;
    fMapping->Database = db;
    if (FSrcTable) fMapping->SetTableKeys(FSrcTable, QString(), tableName);
    UpdateState();
}

void TFormEditDetail::DetailTableChanged() {
    Guarded([this] {
        if (FTable) {
            // The links go before the shape they end at. FTable is cleared right after the
            // deletion, so that an exception further down leaves no pointer to a deleted shape.
            fMapping->UnlinkAll();
            fMapping->dvDesigner->Diagrams()->Delete(FTable);
            FTable = nullptr;
        }
        TBkSqlite3DB* db = fDetail->Database();
        if (db && fDetail->Selected() && FSrcTable) {
            const QString tableName = fDetail->SelectedTable();
            FTable = fMapping->InsertTable(false, tableName, ColumnsOf(db, tableName), 300, 20);
            // SetTableKeys is passed names but no connection, so Database is set first. It changes
            // from the master's database to the detail's, which may be another one.
            fMapping->Database = db;
            fMapping->SetTableKeys(FTable, QString(), tableName);
            fMapping->LinkAll();
        }
    });
    // Outside the guarded part, so OK is brought up to date after an error too: if reading the
    // columns failed, FTable is nullptr and OK is disabled.
    UpdateState();
}

QStringList TFormEditDetail::Mappings() const {
    QStringList mappings;
    if (!FTable || !FSrcTable) return mappings;
    for (int row = 0; row < FTable->Count(); ++row) {
        // Rows are the detail's columns, and the lookup gives the linked master column or an index
        // outside its range when there is none. If detail row 1 is "customer_id" and is linked to
        // master row 0 "id", the entry is "customer_id=id", with the detail column first.
        const int source = fMapping->FindMappingIndex(row);
        if (source >= 0 && source < FSrcTable->Count())
            mappings << QStringLiteral("%1=%2").arg(FTable->GetItems(row)->Field,
                                                    FSrcTable->GetItems(source)->Field);
    }
    return mappings;
}

void TFormEditDetail::UpdateState() {
    fOk->setEnabled(FTable && fMapping->HasLink());
}

bool EditDetailSource(TBkSqlite3DB* masterDatabase, TBkSqlite3DB*& detailDatabase, const QString& masterTable,
                      QStringList& mappings, bool& isView, QString& detailTable) {
    TFormEditDetail form(ApplicationMainWindow());
    form.SetMaster(masterDatabase, masterTable);
    if (form.exec() != QDialog::Accepted) return false;
    // Read while the form exists, because the list is built from its diagram. It is written before
    // the last test, so the caller must not use mappings after false.
    mappings = form.Mappings();
    if (mappings.isEmpty() || !form.FrameDetail()->Database()) return false;
    detailDatabase = form.FrameDetail()->Database();
    detailTable = form.FrameDetail()->SelectedTable();
    isView = form.FrameDetail()->IsView();
    return true;
}

// ---- TFormDetailBrowser ---------------------------------------------------------------------

TFormDetailBrowser::TFormDetailBrowser(QWidget* parent)
    : QWidget(parent), fTree(std::make_unique<TNodeTree>()) {
    setObjectName(QStringLiteral("FormDetailBrowser"));
    setWindowTitle(TrNoop("Master Detail Browser"));
    // The release function is set for the node class as a whole, not for one tree, and has to be
    // in place before a node with a page is deleted.
    TMasterNode::SetPageRelease(&ReleasePage);

    auto* left = new QWidget(this);
    auto* toolBar = new QToolBar(left);
    toolBar->setObjectName(QStringLiteral("tlbBrowser"));
    // Pictures with the captions as tool tips: the captions side by side do
    // not fit the panel, and would hide three of the four commands.
    toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    auto action = [&](const char* name, const char* caption, QStyle::StandardPixmap icon,
                      std::function<void()> run) {
        // The tool tip follows the (translated) caption.
        auto* act = new QAction(style()->standardIcon(icon), QString::fromUtf8(caption), this);
        act->setObjectName(QLatin1String(name));
        // Each command runs inside Guarded, so an exception from a dialog or a dataset ends in a
        // message and not in the event loop.
        connect(act, &QAction::triggered, this, [run = std::move(run)] { Guarded(run); });
        toolBar->addAction(act);
        return act;
    };
    fNewMaster =
        action("actNewMaster", TrNoop("New Master View"), QStyle::SP_FileIcon, [this] { NewMaster(); });
    fNewDetail = action("actNewDetail", TrNoop("New Detail View"), QStyle::SP_FileDialogDetailedView,
                        [this] { NewDetail(); });
    fDelete = action("actDelete", TrNoop("Delete"), QStyle::SP_TrashIcon, [this] { DeleteSelected(); });
    toolBar->addSeparator();
    fHelp = action("actHelp", TrNoop("Help"), QStyle::SP_DialogHelpButton, [] { ShowHelpTopic(200); });

    fModel = new TExplorerTreeModel(fTree.get(), this);
    fView = new QTreeView(left);
    fView->setObjectName(QStringLiteral("vstTree"));
    fView->setModel(fModel);
    fView->header()->hide();
    fView->setSelectionMode(QAbstractItemView::SingleSelection);
    // setModel gives the view a new selection model, so this connection has to come after it.
    connect(fView->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateActions(); });
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(toolBar);
    leftLayout->addWidget(fView);

    fLevels = new QSplitter(Qt::Vertical);
    fLevels->setObjectName(QStringLiteral("splLevels"));
    // A handle cannot be dragged until a level disappears, as its tabs would then be out of reach.
    fLevels->setChildrenCollapsible(false);
    fScroll = new QScrollArea(this);
    fScroll->setObjectName(QStringLiteral("sbData"));
    // The splitter fills the visible area as long as its levels fit. Their minimum heights add up,
    // so three levels need at least 3 x 220 = 660 pixels, and below that the area scrolls.
    fScroll->setWidgetResizable(true);
    fScroll->setWidget(fLevels);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(left);
    split->addWidget(fScroll);
    split->setStretchFactor(1, 1);
    split->setSizes({209, 515});
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);
    resize(724, 573);
    TranslateComponent(this);
    UpdateActions();
}

TFormDetailBrowser::~TFormDetailBrowser() {
    // The tree is emptied while the view, the levels and the actions still exist, since Clear
    // touches all of them.
    Clear();
    // The model watches the tree, which goes before the window's children.
    fView->setModel(nullptr);
    delete fModel;
}

TFormDetailBrowser* TFormDetailBrowser::ShowMasterDetailBrowser() {
    return ShowFormModeless<TFormDetailBrowser>();
}

void TFormDetailBrowser::Retranslate() {
    TranslateComponent(this);
    // The tabs and the tree show the nodes' captions in the new language.
    fTree->IterateNodes([this](TTreeNode* treeNode) {
        auto* node = dynamic_cast<TMasterNode*>(treeNode->Data());
        auto* page = node ? qobject_cast<QWidget*>(node->Page()) : nullptr;
        // The direct parent of a page is the tab widget's inner stack, so the search climbs until
        // it meets the tab widget itself.
        for (QWidget* w = page ? page->parentWidget() : nullptr; w; w = w->parentWidget())
            if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
                tabs->setTabText(tabs->indexOf(page), node->GetCaption(0));
                break;
            }
        fTree->InvalidateNode(treeNode);
        return true;
    });
}

void TFormDetailBrowser::closeEvent(QCloseEvent* event) {
    // Closing drops the nodes with their tabs and datasets, even if the window object lives on and
    // is shown again.
    Clear();
    QWidget::closeEvent(event);
}

void TFormDetailBrowser::Clear() {
    // The order matters: deleting the nodes empties the tabs, the empty levels can then be found,
    // and with no master left New Master is enabled again.
    fTree->Clear();
    RemoveEmptyLevels();
    UpdateActions();
}

int TFormDetailBrowser::Level(const TMasterNode* node) {
    int level = -1;
    // The root is the node without a parent and is not counted. For the master the loop runs once,
    // giving -1 + 1 = 0; its detail gets 1 and a detail of that gets 2. The result is the index
    // into FPageList.
    for (TTreeNode* p = node->Node(); p && p->Parent(); p = p->Parent())
        ++level;
    return level;
}

TFrameDetail* TFormDetailBrowser::GetPage(int index) const {
    if (index < 0 || index >= PageCount()) return nullptr;
    return FPageList[std::size_t(index)];
}

TMasterNode* TFormDetailBrowser::SelectedNode() const {
    TTreeNode* node = fModel->NodeOf(fView->currentIndex());
    return node ? dynamic_cast<TMasterNode*>(node->Data()) : nullptr;
}

void TFormDetailBrowser::SelectNode(TMasterNode* node) {
    fView->setCurrentIndex(node ? fModel->IndexOf(node->Node()) : QModelIndex());
    // The actions are updated here as well, because setting the index that is already current
    // sends no currentChanged.
    UpdateActions();
}

void TFormDetailBrowser::UpdateActions() {
    // The tree takes one master. A detail needs a selected node to hang under, which can be the
    // master or another detail.
    fNewMaster->setEnabled(fTree->RootNode()->ChildCount() == 0);
    const bool selected = SelectedNode() != nullptr;
    fNewDetail->setEnabled(selected);
    fDelete->setEnabled(selected);
}

void TFormDetailBrowser::NewMaster() {
    // Tested before the dialog opens so that the user does not fill it in for nothing. AddMaster
    // tests again, as it can be called directly.
    if (fTree->RootNode()->ChildCount() > 0) return;
    TBkSqlite3DB* db = nullptr;
    QString table;
    bool isView = false;
    if (EditMasterSource(db, table, isView)) AddMaster(db, table, isView);
}

void TFormDetailBrowser::NewDetail() {
    TMasterNode* parent = SelectedNode();
    if (!parent) return;
    TBkSqlite3DB* db = nullptr;
    QString table;
    QStringList mappings;
    bool isView = false;
    // The dialog gets the parent's table as its fixed master side, so the mappings it returns
    // refer to the columns of that table.
    if (EditDetailSource(parent->GetNodeDatabase(), db, parent->TableName(), mappings, isView, table))
        AddDetail(parent, db, table, isView, mappings);
}

TMasterNode* TFormDetailBrowser::AddMaster(TBkSqlite3DB* database, const QString& tableName, bool isView) {
    if (fTree->RootNode()->ChildCount() > 0) return nullptr;
    auto node = std::make_unique<TMasterNode>();
    node->SetNodeDatabase(database);
    node->SetTableName(tableName);
    node->SetIsView(isView);
    return AddNode(std::move(node), nullptr);
}

TMasterNode* TFormDetailBrowser::AddDetail(TMasterNode* parent, TBkSqlite3DB* database,
                                           const QString& tableName, bool isView,
                                           const QStringList& mappings) {
    if (!parent) return nullptr;
    auto node = std::make_unique<TDetailNode>();
    node->SetNodeDatabase(database);
    node->SetTableName(tableName);
    node->SetIsView(isView);
    node->SetMappings(mappings);
    return AddNode(std::move(node), parent->Node());
}

TMasterNode* TFormDetailBrowser::AddNode(std::unique_ptr<TMasterNode> node, TTreeNode* parent) {
    // Kept because the node moves into the tree, which owns it from then on. The pointer stays
    // valid until the tree deletes the node.
    TMasterNode* added = node.get();
    // The node enters the tree before its page is made, since AddPage takes the level from the
    // node's place there and a detail needs its parent's data source.
    TTreeNode* treeNode = AddNodeToTree(fTree.get(), std::move(node), parent);
    if (parent) fTree->SetExpanded(parent, true);
    fView->expandAll();
    try {
        AddPage(added);
    } catch (const std::exception& e) {
        // A table dropped meanwhile, a view that no longer runs: no node then.
        fTree->DeleteNode(treeNode);
        // AddPage may already have opened a new level for the failed node. It has no tab any more
        // and goes here, which leaves tree and levels as they were before the call.
        RemoveEmptyLevels();
        UpdateActions();
        MsgError(QString::fromUtf8(e.what()));
        return nullptr;
    }
    SelectNode(added);
    return added;
}

void TFormDetailBrowser::AddPage(TMasterNode* node) {
    const int level = Level(node);
    // A parent has its page in the level above, so level is at most PageCount and one new frame is
    // enough. A second detail of the same master finds level 1 present and becomes another tab in
    // it. Frames are added at the end of both the splitter and FPageList, which keeps the two in
    // the same order.
    if (level >= PageCount()) {
        auto* frame = new TFrameDetail;
        frame->setObjectName(QString());
        fLevels->addWidget(frame);
        FPageList.emplace_back(frame);
        // The handle above the level goes with the level's frame.
        node->SetSplitter(fLevels->handle(fLevels->indexOf(frame)));
    }
    GetPage(level)->AddDetailPage(node);
}

void TFormDetailBrowser::DeleteSelected() {
    TMasterNode* node = SelectedNode();
    if (!node) return;
    // The nodes below go too, as a detail cannot stand without its master, so several levels may
    // lose their tabs at once.
    fTree->DeleteNode(node->Node());
    RemoveEmptyLevels();
    // Clears the current row, which may have moved to a neighbour, and updates the actions. After
    // deleting the master, New Master is available again.
    SelectNode(nullptr);
}

void TFormDetailBrowser::RemoveEmptyLevels() {
    // Starts at the count, so that nothing is removed when no level is empty.
    int first = PageCount();
    for (int i = 0; i < PageCount(); ++i)
        if (!GetPage(i) || GetPage(i)->pgcData()->count() == 0) {
            // The levels below an empty one are empty too, because a tab there would need a parent
            // in this level. With 1, 0 and 0 tabs, first is 1 and the last two levels go.
            first = i;
            break;
        }
    while (PageCount() > first) {
        // Removed from the end so that the remaining indexes still equal the node levels. Deleting
        // the frame also takes it out of the splitter, and a frame that is already gone is a
        // harmless nullptr here.
        delete FPageList.back().data();
        FPageList.pop_back();
    }
}
