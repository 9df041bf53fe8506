/*
 * Hosts a diagram view on which tables are placed and linked field to field, either for building a
 * query or for mapping source columns to destination columns. Shapes get their handlers from the
 * frame when they are made, and the view reports back through them: a new link passes a check that
 * can cancel it, and a ticked row adds a column to the query grid. fIsLink picks the handlers, so
 * the mode has to be set before tables are inserted or links started. In mapping mode fMappings is
 * kept in step with the links on screen, so code that removes links must remove their lines too.
 * Context menu actions first look up the shape their menu was opened for and do nothing when it is
 * gone.
 */
#include "framedesigner.h"

#include "components/bksqlite3db.h"
#include "lib/exception.h"
#include "lib/formatsettings.h"
#include "lib/gettext.h"
#include "lib/messages.h"
#include "ui/translate.h"

#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The zoom box's items and their zooms.
struct TZoomItem {
    const char* Text;
    double Zoom;
};
// The order matters: the zoom box is filled from this array and ZoomPicked uses the box's index to
// read it again.
constexpr TZoomItem kZoomItems[] = {{"10%", 0.1},  {"25%", 0.25}, {"50%", 0.5},  {"75%", 0.75},
                                    {"100%", 1.0}, {"150%", 1.5}, {"200%", 2.0}, {"400%", 4.0}};
// Index into kZoomItems, counted from 0, so 4 is the "100%" item.
constexpr int kDefaultZoomItem = 4;

// The Link button's picture: two table boxes joined by an angled line, drawn
// once and kept in the application's pixmap cache.
QIcon LinkIcon() {
    const QString key = QStringLiteral("corvale.designer.link");
    QPixmap pixmap;
    // The cache may drop entries when it is full, so a miss can also occur later and simply draws
    // the picture again.
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = QPixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setPen(QPen(QColor(0x30, 0x30, 0x30), 1));
        painter.setBrush(Qt::white);
        // With a pen one pixel wide the outline covers one pixel more than the given size: this
        // box spans x 0 to 6 and the next one x 9 to 15. The blue line therefore starts on the
        // right edge of the first at x 6 and ends on the left edge of the second at x 9.
        painter.drawRect(0, 1, 6, 8);
        painter.drawRect(9, 6, 6, 8);
        painter.setPen(QPen(QColor(0x00, 0x40, 0xC0), 1));
        painter.drawLine(6, 4, 8, 4);
        painter.drawLine(8, 4, 8, 10);
        painter.drawLine(8, 10, 9, 10);
        // Painting has to end before the pixmap is copied into the cache, because a pixmap should
        // not be copied while a painter is active on it.
        painter.end();
        QPixmapCache::insert(key, pixmap);
    }
    return QIcon(pixmap);
}

// The row positions are written into mapping lines as decimal numbers.
QString MappingLine(int destination, int source) {
    // The destination comes first because it is the key that lookups use: destination row 2 fed by
    // source row 5 gives "2=5".
    return QString::asprintf("%d=%d", destination, source);
}
} // namespace

// Builds the parts in the order they depend on each other: actions first, then the bar and the
// view, then the menu and the connections that use them. The table and link menus are left to
// pbTable and pbLink.
TFrameDesigner::TFrameDesigner(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrameDesigner"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    actLink = MakeAction(TrNoop("Link"), "Link");
    // Set before the action becomes the tool button's default action, from which the button takes
    // its icon and text.
    actLink->setIcon(LinkIcon());
    actLinkOptions = MakeAction(TrNoop("Link Options"), "Link");
    actCloseLink = MakeAction(TrNoop("Close"), "Link");
    actSelectAll = MakeAction(TrNoop("Select All"), "Table");
    actUnSelect = MakeAction(TrNoop("UnSelect All"), "Table");
    actUnlink = MakeAction(TrNoop("Unlink"), "Table");
    actCloseTable = MakeAction(TrNoop("Close"), "Table");
    actAutoLink = MakeAction(TrNoop("Auto Link"), "Table");
    actSelectAllView = MakeAction(TrNoop("Select All"), "View");
    actUnSelectAllView = MakeAction(TrNoop("UnSelect All"), "View");
    actUp = MakeAction(TrNoop("Up"), "Diagram");
    actDown = MakeAction(TrNoop("Down"), "Diagram");
    actBringToFront = MakeAction(TrNoop("Bring To Front"), "Diagram");
    actSendToBack = MakeAction(TrNoop("Send To Back"), "Diagram");
    actLock = MakeAction(TrNoop("Lock"), "Diagram");
    actUnlock = MakeAction(TrNoop("Unlock"), "Diagram");

    // The tool bar is a row of the Link button and the zoom box, spaced as
    // the style spaces a tool bar's: it never overflows, so a QToolBar's
    // overflow menu, whose picture the style decodes anew for every QToolBar
    // made, is not needed.
    tlbDesign = new QWidget(this);
    tlbDesign->setObjectName(QStringLiteral("tlbDesign"));
    tlbDesign->setFixedHeight(25);
    auto* barLayout = new QHBoxLayout(tlbDesign);
    const int barMargin = style()->pixelMetric(QStyle::PM_ToolBarFrameWidth) +
                          style()->pixelMetric(QStyle::PM_ToolBarItemMargin);
    barLayout->setContentsMargins(barMargin, 0, barMargin, 0);
    barLayout->setSpacing(style()->pixelMetric(QStyle::PM_ToolBarItemSpacing));
    auto* linkButton = new QToolButton(tlbDesign);
    linkButton->setObjectName(QStringLiteral("btnLink"));
    linkButton->setAutoRaise(true);
    // A click on the button leaves the keyboard focus where it was.
    linkButton->setFocusPolicy(Qt::NoFocus);
    linkButton->setIconSize(QSize(16, 16));
    linkButton->setDefaultAction(actLink);
    barLayout->addWidget(linkButton);
    barLayout->addSpacing(8);
    cbbZooming = new QComboBox(tlbDesign);
    cbbZooming->setObjectName(QStringLiteral("cbbZooming"));
    QStringList zooms;
    for (const TZoomItem& item : kZoomItems)
        zooms << QString::fromLatin1(item.Text);
    cbbZooming->addItems(zooms);
    cbbZooming->setCurrentIndex(kDefaultZoomItem);
    // Editable through its own line edit: the list's pop-up is made when it
    // first opens, not with the frame. Typing a zoom completes nothing: the
    // line edit brings an empty completer, so that the box makes none over
    // its items, and then none is used.
    auto* zoomEdit = new QLineEdit(cbbZooming);
    zoomEdit->setCompleter(new QCompleter(zoomEdit));
    cbbZooming->setLineEdit(zoomEdit);
    cbbZooming->setCompleter(nullptr);
    // A typed zoom such as 130% must not become a new item, or the list would no longer match
    // kZoomItems index for index.
    cbbZooming->setInsertPolicy(QComboBox::NoInsert);
    cbbZooming->setFixedWidth(74);
    cbbZooming->setToolTip(QString::fromUtf8(TrNoop("Zooming")));
    barLayout->addWidget(cbbZooming);
    barLayout->addStretch(1);
    layout->addWidget(tlbDesign);

    dvDesigner = new TDiagramView(this);
    dvDesigner->setObjectName(QStringLiteral("dvDesigner"));
    dvDesigner->SetVirtualWidth(6400);
    dvDesigner->SetVirtualHeight(4800);
    dvDesigner->GridVisible = false;
    dvDesigner->MarginVisible = true;
    // Starts with every key option except copying; SetIsLink(false) later takes deletion away as
    // well.
    dvDesigner->KeyOptions = kAllDiagramKeyOptions & ~TDiagramKeyOptions(dkoCopy);
    // Snapshots hold the shapes only, not the mapping lines, the remembered
    // tables or the builder's columns: an undo would bring back links whose
    // lines are gone, or take away tables the frame still names.
    dvDesigner->UndoEnabled = false;
    dvDesigner->SetModified(false);
    layout->addWidget(dvDesigner, 1);

    // This menu is built at once, unlike the other two, because it belongs to the view itself and
    // not to a shape.
    pbView = BuildMenu("pbView", {actSelectAllView, actUnSelectAllView, nullptr, actAutoLink, actUnlink});
    dvDesigner->PopupMenu = pbView;

    connect(actLink, &QAction::triggered, this, &TFrameDesigner::StartLink);
    // PopupLink gives null when the link has gone since the menu opened. The result of the dialog
    // is not needed here: a cancelled edit leaves the link as it was.
    connect(actLinkOptions, &QAction::triggered, this, [this] {
        if (TDiagramMappingLink* link = PopupLink()) EditLinkOptions(link);
    });
    connect(actCloseLink, &QAction::triggered, this, &TFrameDesigner::CloseLink);
    connect(actSelectAll, &QAction::triggered, this, &TFrameDesigner::SelectAllRows);
    connect(actUnSelect, &QAction::triggered, this, &TFrameDesigner::UnSelectAllRows);
    connect(actUnlink, &QAction::triggered, this, &TFrameDesigner::UnlinkAll);
    connect(actCloseTable, &QAction::triggered, this, &TFrameDesigner::CloseTable);
    connect(actAutoLink, &QAction::triggered, this, &TFrameDesigner::LinkAll);
    connect(actSelectAllView, &QAction::triggered, dvDesigner, &TCustomDiagramView::SelectAll);
    connect(actUnSelectAllView, &QAction::triggered, dvDesigner, &TCustomDiagramView::UnSelectAll);
    connect(actUp, &QAction::triggered, dvDesigner, &TCustomDiagramView::Up);
    connect(actDown, &QAction::triggered, dvDesigner, &TCustomDiagramView::Down);
    connect(actBringToFront, &QAction::triggered, dvDesigner, &TCustomDiagramView::GoTop);
    connect(actSendToBack, &QAction::triggered, dvDesigner, &TCustomDiagramView::GoBottom);
    connect(actLock, &QAction::triggered, dvDesigner, &TCustomDiagramView::Lock);
    connect(actUnlock, &QAction::triggered, dvDesigner, &TCustomDiagramView::UnLock);
    // activated and returnPressed come from the user's actions, not from setEditText, so the text
    // that ZoomChanged writes into the box does not come back as a new zoom request.
    connect(cbbZooming, &QComboBox::activated, this, &TFrameDesigner::ZoomPicked);
    connect(cbbZooming->lineEdit(), &QLineEdit::returnPressed, this, &TFrameDesigner::ZoomEntered);
    connect(dvDesigner, &TCustomDiagramView::ZoomChanged, this, &TFrameDesigner::ZoomChanged);

    fUpdateTimer.setInterval(250);
    connect(&fUpdateTimer, &QTimer::timeout, this, &TFrameDesigner::UpdateActions);
    fUpdateTimer.start();
    // Called once directly so that the actions are right before the first timer tick, 250 ms
    // later.
    UpdateActions();
    // The drawing surface holds no texts to translate.
    dvDesigner->setProperty("noTranslate", true);
    // Comes after the actions, the bar and the view have been made, and after the view has been
    // marked to be left out.
    TranslateComponent(this);
}

TFrameDesigner::~TFrameDesigner() {
    // The shapes hold handlers that call back into the frame: free them first,
    // after the zoom box, which reports a last edit when it loses the focus.
    disconnect(cbbZooming, nullptr, this, nullptr);
    disconnect(cbbZooming->lineEdit(), nullptr, this, nullptr);
    // Left to the QWidget destructor, the view would go only after fMappings and the frame's other
    // members had been destroyed, while shape handlers still refer to the frame.
    delete dvDesigner;
    dvDesigner = nullptr;
}

// Captions repeat, such as "Close" for links and for tables, and the category property tells such
// actions apart. The frame is the parent and frees the action.
QAction* TFrameDesigner::MakeAction(const char* caption, const char* category) {
    auto* action = new QAction(QString::fromUtf8(caption), this);
    action->setProperty("category", QString::fromLatin1(category));
    return action;
}

// The actions in order, a separator for each null.
QMenu* TFrameDesigner::BuildMenu(const char* name, const QList<QAction*>& items) {
    auto* menu = new QMenu(this);
    menu->setObjectName(QString::fromLatin1(name));
    for (QAction* action : items)
        if (action)
            menu->addAction(action);
        else
            menu->addSeparator();
    return menu;
}

// Builds the menu on the first call and returns the same one afterwards. Code that only wants to
// know whether a menu was opened tests fTableMenu instead, so as not to build it.
QMenu* TFrameDesigner::pbTable() {
    if (!fTableMenu)
        fTableMenu = BuildMenu("pbTable", {actSelectAll, actUnSelect, nullptr, actLock, actUnlock, nullptr,
                                           actUp, actDown, actBringToFront, actSendToBack, nullptr,
                                           actAutoLink, actUnlink, actCloseTable});
    return fTableMenu;
}

QMenu* TFrameDesigner::pbLink() {
    if (!fLinkMenu)
        fLinkMenu = BuildMenu("pbLink", {actLinkOptions, nullptr, actUp, actDown, actBringToFront,
                                         actSendToBack, nullptr, actCloseLink});
    return fLinkMenu;
}

// Depends on fIsLink alone, so it can be called at any time. Actions that are not listed, such as
// closing a link, stay visible in both modes.
void TFrameDesigner::UpdateActions() {
    actLinkOptions->setVisible(fIsLink);
    actSelectAll->setVisible(fIsLink);
    actUnSelect->setVisible(fIsLink);
    actCloseTable->setVisible(fIsLink);
    actUnlink->setVisible(!fIsLink);
    actAutoLink->setVisible(!fIsLink);
}

// Shapes already placed keep the handlers and check boxes they were made with, so choose the mode
// before filling the view.
void TFrameDesigner::SetIsLink(bool value) {
    fIsLink = value;
    // In mapping mode a link has to go through CloseLink or UnlinkAll, which also drop its mapping
    // line; deleting the shape by key would leave the line behind.
    if (!value) dvDesigner->KeyOptions &= ~TDiagramKeyOptions(dkoDeleteEnabled);
    UpdateActions();
}

// ---- tables ------------------------------------------------------------------

TDiagramERTable* TFrameDesigner::InsertTable(const QString& tableName, const QString& alias,
                                             const TTableColumns& fields, int x, int y) {
    // Sets up a table shape completely, handlers and menu included, before giving it to the view,
    // because what ends up in the diagram is a placed copy of it.
    auto table = std::make_unique<TDiagramERTable>();
    table->TableName = tableName;
    table->TableAlias = alias;
    for (const auto& field : fields) {
        TFieldItem item;
        item.Field = field.first;
        // A name given twice keeps the type of its first appearance.
        for (const auto& first : fields)
            if (first.first == field.first) {
                // With the fields id INTEGER, name TEXT and id TEXT, the third row also gets
                // INTEGER. Names are compared exactly here, so "ID" and "id" count as two names.
                item.DataType = first.second;
                break;
            }
        table->Add(item);
    }
    if (fIsLink) {
        // Check boxes feed the query grid, and a link may come back to the same table, which a
        // self-join needs.
        table->Checkable = true;
        table->AllowLinkToSelf = true;
        table->OnCheckClicked = [this](TDiagramERTable* sender, int index) {
            RowCheckClicked(sender, index);
        };
        table->OnDestroy = [this](TCustomDiagram* sender) { TableDestroyed(sender); };
    } else {
        // A mapping always runs between two different tables.
        table->AllowLinkToSelf = false;
    }
    table->SetPopupMenu(pbTable());
    dvDesigner->InsertDiagram(std::move(table), x, y);
    // The local pointer was moved into the view, so the placed shape is fetched as the last entry
    // of the list.
    return qobject_cast<TDiagramERTable*>(dvDesigner->Diagrams()->Last());
}

TDiagramERTable* TFrameDesigner::InsertTable(bool isSrcTable, const QString& tableName,
                                             const TTableColumns& fields, int x, int y) {
    // The alias names the table's role, and the shape is remembered for the mapping checks. A
    // second call for the same role replaces the remembered table but does not remove the earlier
    // shape.
    TDiagramERTable* table = InsertTable(
        tableName, isSrcTable ? QStringLiteral("Source") : QStringLiteral("Destination"), fields, x, y);
    if (isSrcTable)
        fSrcTable = table;
    else
        fDesTable = table;
    return table;
}

// Matches the key names against the rows without regard to case. Marks are only set, never
// cleared, and a column that is in both key lists gets both. If reading the primary keys fails,
// the foreign keys are not read either, and the message is shown to the user.
void TFrameDesigner::SetTableKeys(TDiagramERTable* table, const QString& databaseName,
                                  const QString& tableName) {
    if (!table || !Database) return;
    auto mark = [table](const QStringList& names, bool primary) {
        for (int i = 0; i < table->Count(); ++i) {
            TFieldItem* item = table->GetItems(i);
            if (!names.contains(item->Field, Qt::CaseInsensitive)) continue;
            if (primary)
                item->IsPk = true;
            else
                item->IsFk = true;
        }
    };
    try {
        QStringList keys;
        Database->GetPrimaryKeys(databaseName, tableName, keys);
        mark(keys, true);
        // Emptied between the two reads so that no primary-key name is left over to be marked as a
        // foreign key.
        keys.clear();
        Database->GetForeignKeys(databaseName, tableName, keys);
        mark(keys, false);
    } catch (const Exception& e) {
        MsgError(e.Message());
    }
    dvDesigner->viewport()->update();
}

// Searches from the last shape to the first and stops after one row. A table of the right name
// without the field is passed over. The tick is changed directly and ColumnGrid is not called, so
// the caller looks after the query column.
void TFrameDesigner::RemoveField(const QString& tableName, const QString& fieldName) {
    TDiagrams* diagrams = dvDesigner->Diagrams();
    for (int i = diagrams->Count() - 1; i >= 0; --i) {
        auto* table = qobject_cast<TDiagramERTable*>(diagrams->GetDiagram(i));
        if (!table || table->TableName.compare(tableName, Qt::CaseInsensitive) != 0) continue;
        const int row = table->IndexOf(fieldName);
        if (row < 0) continue;
        table->GetItems(row)->Checked = false;
        dvDesigner->viewport()->update();
        return;
    }
}

// ---- context menus -------------------------------------------------------------

TCustomDiagram* TFrameDesigner::PopupShape(QMenu* menu) const {
    // Compared by address only: the shape may have gone since the menu opened.
    const int index = dvDesigner->Diagrams()->IndexOf(PopupComponent(menu));
    return index >= 0 ? dvDesigner->Diagrams()->GetDiagram(index) : nullptr;
}

// Null when no table menu was ever built, when its shape has gone, or when the shape is not a
// table.
TDiagramERTable* TFrameDesigner::PopupTable() const {
    return fTableMenu ? qobject_cast<TDiagramERTable*>(PopupShape(fTableMenu)) : nullptr;
}

TDiagramMappingLink* TFrameDesigner::PopupLink() const {
    return fLinkMenu ? qobject_cast<TDiagramMappingLink*>(PopupShape(fLinkMenu)) : nullptr;
}

// Adds a query column only for rows not ticked before, so no column is doubled: with id ticked and
// name not, only name is appended. Without a ColumnGrid the rows are still ticked.
void TFrameDesigner::SelectAllRows() {
    TDiagramERTable* table = PopupTable();
    if (!table) return;
    // Row 0 is the all-columns row.
    for (int i = 1; i < table->Count(); ++i) {
        TFieldItem* item = table->GetItems(i);
        if (item->Checked) continue;
        item->Checked = true;
        if (ColumnGrid)
            ColumnGrid->Insert(ColumnGrid->ColCount(), item->Field, table->TableName, table->TableAlias);
    }
    if (ColumnGrid) ColumnGrid->Refresh();
    dvDesigner->viewport()->update();
}

// Starts at row 0, so the all-columns row is cleared too. The columns are removed by alias in one
// call, which leaves those of another copy of the same table alone if its alias differs.
void TFrameDesigner::UnSelectAllRows() {
    TDiagramERTable* table = PopupTable();
    if (!table) return;
    for (int i = 0; i < table->Count(); ++i)
        table->GetItems(i)->Checked = false;
    if (ColumnGrid) {
        ColumnGrid->RemoveColumn4Tbl(table->TableAlias);
        ColumnGrid->Refresh();
    }
    dvDesigner->viewport()->update();
}

// In link mode the table's OnDestroy handler leads to TableDestroyed, which takes the attached
// links away as well.
void TFrameDesigner::CloseTable() {
    if (TDiagramERTable* table = PopupTable()) dvDesigner->Diagrams()->Delete(table);
    dvDesigner->viewport()->update();
}

// Runs after the tick has changed, so Checked already holds the new state. A tick appends a column
// at the end; an untick removes every column of that field and alias.
void TFrameDesigner::RowCheckClicked(TDiagramERTable* table, int itemIndex) {
    if (!ColumnGrid || itemIndex < 0 || itemIndex >= table->Count()) return;
    const TFieldItem* item = table->GetItems(itemIndex);
    if (item->Checked) {
        ColumnGrid->Insert(ColumnGrid->ColCount(), item->Field, table->TableName, table->TableAlias);
    } else {
        // The same field may have been added more than once. It is looked up anew after each
        // removal, because the positions of the columns behind the removed one may have changed.
        for (int column = ColumnGrid->FindColumn(item->Field, table->TableAlias); column >= 0;
             column = ColumnGrid->FindColumn(item->Field, table->TableAlias))
            ColumnGrid->RemoveColumn(column);
    }
    ColumnGrid->Refresh();
}

void TFrameDesigner::RemoveLinksOf(const TCustomDiagram* table) {
    TDiagrams* diagrams = dvDesigner->Diagrams();
    for (int i = diagrams->Count() - 1; i >= 0; --i) {
        // A deletion can shrink the list by more than one entry. If five shapes become two after
        // deleting index 4, indexes 3 and 2 no longer exist and are skipped.
        if (i >= diagrams->Count()) continue;
        auto* link = qobject_cast<TDiagramMappingLink*>(diagrams->GetDiagram(i));
        if (link && link->IsConnected(table)) diagrams->Delete(i);
    }
}

void TFrameDesigner::TableDestroyed(TCustomDiagram* table) {
    RemoveLinksOf(table);
    dvDesigner->viewport()->update();
}

// ---- links ---------------------------------------------------------------------

void TFrameDesigner::StartLink() {
    // Prepares a template link and lets the view draw it with the mouse. The user may drop it
    // anywhere; OnAfterInsert then runs the check of the current mode, which refuses the link by
    // setting cancel.
    auto link = std::make_unique<TDiagramMappingLink>();
    if (fIsLink) {
        link->OnAfterInsert = [this](TCustomDiagram* sender, bool& cancel) {
            QueryLinkCheck(sender, cancel);
        };
        link->OnDblClick = [this](TCustomDiagram* sender) {
            if (auto* l = qobject_cast<TDiagramMappingLink*>(sender)) EditLinkOptions(l);
        };
    } else {
        link->OnAfterInsert = [this](TCustomDiagram* sender, bool& cancel) {
            MappingLinkCheck(sender, cancel);
        };
    }
    link->SetPopupMenu(pbLink());
    dvDesigner->StartDrawingDiagram(std::move(link));
}

// Finds the rows from the heights of the link's two ends, taking Top for the start and Bottom for
// the end. On false the table names and row numbers may already have been written, so callers must
// drop the link and not use them.
bool TFrameDesigner::ReadLinkEnds(TDiagramMappingLink* link, int& startRow, int& endRow) {
    auto* start = qobject_cast<TDiagramERTable*>(link->StartLink()->Diagram());
    auto* end = qobject_cast<TDiagramERTable*>(link->EndLink()->Diagram());
    // An end that hangs free or sits on another kind of shape gives null here.
    if (!start || !end) return false;
    link->TableName1 = start->TableName;
    link->TableName2 = end->TableName;
    startRow = start->GetItemAt(QPoint(10, RoundInt(link->Top())));
    endRow = end->GetItemAt(QPoint(10, RoundInt(link->Bottom())));
    if (startRow < 0 || endRow < 0) return false;
    link->FieldName1 = start->GetItems(startRow)->Field;
    link->FieldName2 = end->GetItems(endRow)->Field;
    return true;
}

namespace {
// Another link joins the same two fields, in either direction.
bool JoinsSameFields(const TDiagramMappingLink* a, const TDiagramMappingLink* b) {
    const TCustomDiagram* as = a->StartLink()->Diagram();
    const TCustomDiagram* ae = a->EndLink()->Diagram();
    const TCustomDiagram* bs = b->StartLink()->Diagram();
    const TCustomDiagram* be = b->EndLink()->Diagram();
    // The second half covers a link drawn the other way round: orders.customer to customers.id
    // equals customers.id to orders.customer. Tables are compared by address, so two shapes of one
    // table count as different.
    return (as == bs && a->FieldName1 == b->FieldName1 && ae == be && a->FieldName2 == b->FieldName2) ||
           (as == be && a->FieldName1 == b->FieldName2 && ae == bs && a->FieldName2 == b->FieldName1);
}

// Another link has an end on one of the two fields.
bool UsesEitherField(const TDiagramMappingLink* a, const TDiagramMappingLink* b) {
    const TCustomDiagram* as = a->StartLink()->Diagram();
    const TCustomDiagram* ae = a->EndLink()->Diagram();
    auto onField = [b](const TCustomDiagram* table, const QString& field) {
        return (b->StartLink()->Diagram() == table && b->FieldName1 == field) ||
               (b->EndLink()->Diagram() == table && b->FieldName2 == field);
    };
    return onField(as, a->FieldName1) || onField(ae, a->FieldName2);
}

// Runs the test against each link in the list but the given one, which has to be left out because
// it would match itself.
template <class Test> bool AnyOtherLink(TDiagrams* diagrams, const TDiagramMappingLink* link, Test test) {
    for (int i = 0; i < diagrams->Count(); ++i) {
        auto* other = qobject_cast<TDiagramMappingLink*>(diagrams->GetDiagram(i));
        if (other && other != link && test(link, other)) return true;
    }
    return false;
}
} // namespace

// Accepts a link between the source and the destination table if neither of its fields is linked
// yet, then records its line. Each source row and each destination row thus takes part in one
// mapping at most, which is why lookups may stop at the first match.
void TFrameDesigner::MappingLinkCheck(TCustomDiagram* sender, bool& cancel) {
    auto* link = qobject_cast<TDiagramMappingLink*>(sender);
    // These are the rows at the link's start and end, in the order it was drawn, not source and
    // destination.
    int s = -1, d = -1;
    if (!link || !ReadLinkEnds(link, s, d)) {
        cancel = true;
        return;
    }
    TDiagrams* diagrams = dvDesigner->Diagrams();
    const TCustomDiagram* start = link->StartLink()->Diagram();
    const TCustomDiagram* end = link->EndLink()->Diagram();
    // Only a link between the source and the destination table maps a field;
    // a copy of either table (Insert duplicates shapes) maps nothing.
    const bool sourceToDestination =
        fSrcTable && fDesTable &&
        ((start == fSrcTable && end == fDesTable) || (start == fDesTable && end == fSrcTable));
    if (!sourceToDestination) {
        MsgError(Tr("Link a field of the source table to a field of the destination table."));
        cancel = true;
    } else if (AnyOtherLink(diagrams, link, JoinsSameFields)) {
        // Tested before the wider rule below, which would also match the same pair and show a less
        // exact message.
        MsgError(Tr("These tables are already linked."));
        cancel = true;
    } else if (AnyOtherLink(diagrams, link, UsesEitherField)) {
        MsgError(Tr("The target field is already linked."));
        cancel = true;
    } else if (start == end && link->FieldName1 == link->FieldName2) {
        MsgError(Tr("Can not link one field to it self."));
        cancel = true;
    } else {
        // Puts the destination row first whichever way the link was drawn. From source row 1 to
        // destination row 3, or back from 3 to 1, the line is "3=1".
        fMappings.append(start == fSrcTable ? MappingLine(d, s) : MappingLine(s, d));
    }
}

// Unlike the mapping check, it lets a field take part in several links and lets a table be linked
// to itself on two different fields. It writes no mapping line.
void TFrameDesigner::QueryLinkCheck(TCustomDiagram* sender, bool& cancel) {
    auto* link = qobject_cast<TDiagramMappingLink*>(sender);
    int s = -1, d = -1;
    if (!link || !ReadLinkEnds(link, s, d)) {
        cancel = true;
        return;
    }
    if (AnyOtherLink(dvDesigner->Diagrams(), link, JoinsSameFields)) {
        MsgError(Tr("These tables are already linked."));
        cancel = true;
    } else if (link->StartLink()->Diagram() == link->EndLink()->Diagram() &&
               link->FieldName1 == link->FieldName2) {
        MsgError(Tr("Can not link one field to it self."));
        cancel = true;
    } else if (!EditLinkOptions(link)) {
        // A new link stays only when its options are confirmed; without a LinkOptionsEditor it is
        // dropped as well.
        cancel = true;
    }
}

bool TFrameDesigner::EditLinkOptions(TDiagramMappingLink* link) {
    if (!LinkOptionsEditor) return false;
    // The dialog works on copies, so cancelling leaves the link's own values untouched.
    int linkOpt = link->LinkOpt, linkType = link->LinkType;
    if (!LinkOptionsEditor->EditLinkOptions(link->TableName1, link->FieldName1, link->TableName2,
                                            link->FieldName2, linkOpt, linkType))
        return false;
    link->LinkOpt = linkOpt;
    link->LinkType = linkType;
    return true;
}

// In mapping mode removes the mapping line and then the link, because the line is found through
// the link's field names, which are gone after the deletion.
void TFrameDesigner::CloseLink() {
    TDiagramMappingLink* link = PopupLink();
    if (!link) return;
    if (!fIsLink && fDesTable) {
        // Stays -1 when the destination field is not found. No line begins with "-1", since
        // recorded rows are never negative, so nothing is removed then.
        int row = -1;
        if (link->EndLink()->Diagram() == fDesTable)
            row = fDesTable->IndexOf(link->FieldName2);
        else if (link->StartLink()->Diagram() == fDesTable)
            row = fDesTable->IndexOf(link->FieldName1);
        const QString name = QString::number(row);
        for (int i = 0; i < fMappings.size(); ++i)
            if (fMappings[i].section(QLatin1Char('='), 0, 0) == name) {
                fMappings.removeAt(i);
                break;
            }
    }
    dvDesigner->Diagrams()->Delete(link);
    dvDesigner->viewport()->update();
}

TDiagramMappingLink* TFrameDesigner::InsertMapLink(TDiagramERTable* tbl1, TDiagramERTable* tbl2, int fld1,
                                                   int fld2) {
    // Makes the same link a user would draw, from the right side of the source to the left side of
    // the destination, and has the view insert it.
    if (!tbl1 || !tbl2 || !fSrcTable || !fDesTable) return nullptr;
    auto link = std::make_unique<TDiagramMappingLink>();
    link->SetPopupMenu(pbLink());
    int sourceRow = fld1, destinationRow = fld2;
    // Tables and rows are swapped together: destination row 4 with source row 2 becomes source row
    // 2 with destination row 4.
    if (tbl1 == fDesTable) {
        std::swap(tbl1, tbl2);
        std::swap(sourceRow, destinationRow);
    }
    if (sourceRow < 0 || sourceRow >= fSrcTable->Count() || destinationRow < 0 ||
        destinationRow >= fDesTable->Count())
        return nullptr;
    // Gives the middle of a row as a share of the table's height. For a table from 100 to 300 with
    // a row of height 20 starting at 140, that is (140 + 10 - 100) / 200 = 0.25. A table without
    // height gives 0 instead of a division by zero.
    auto factor = [](const TDiagramERTable* table, int row) {
        const double height = table->Bottom() - table->Top();
        return height != 0 ? (table->GetItemRect(row).Top + table->ItemHeight / 2 - table->Top()) / height
                           : 0.0;
    };
    link->StartLink()->SetDiagram(tbl1);
    link->StartLink()->StoreOffsetXFactor(1);
    link->StartLink()->SetOffsetYFactor(factor(fSrcTable, sourceRow));
    link->EndLink()->SetDiagram(tbl2);
    link->EndLink()->StoreOffsetXFactor(0);
    link->EndLink()->SetOffsetYFactor(factor(fDesTable, destinationRow));
    // The check for drawn links serves here too, so this link also gets its mapping line, or is
    // refused for the same reasons.
    link->OnAfterInsert = [this](TCustomDiagram* sender, bool& cancel) { MappingLinkCheck(sender, cancel); };
    // InsertDiagram takes a client point of the view, so the row's rectangle is converted first;
    // the added 1 moves the point just inside the row's corner.
    const TDiagramRect row = dvDesigner->VirtualToScreen(fDesTable->GetItemRect(destinationRow));
    dvDesigner->InsertDiagram(std::move(link), row.Left + 1, row.Top + 1);
    return qobject_cast<TDiagramMappingLink*>(dvDesigner->DrawingTemplate());
}

// Starts afresh, so links made by hand are lost, even when one of the tables is missing. With
// source fields id, name, city and destination fields name, id, the lines become "1=0" and "0=1",
// and city stays unlinked.
void TFrameDesigner::LinkAll() {
    UnlinkAll();
    if (!fSrcTable || !fDesTable) return;
    for (int i = 0; i < fSrcTable->Count(); ++i) {
        const int j = fDesTable->IndexOf(fSrcTable->GetItems(i)->Field);
        if (j >= 0) InsertMapLink(fSrcTable, fDesTable, i, j);
    }
}

// Leaves the tables in place. The lines are cleared together at the end, as no link goes through
// CloseLink here.
void TFrameDesigner::UnlinkAll() {
    TDiagrams* diagrams = dvDesigner->Diagrams();
    for (int i = diagrams->Count() - 1; i >= 0; --i) {
        if (i >= diagrams->Count()) continue;
        if (qobject_cast<TDiagramMappingLink*>(diagrams->GetDiagram(i))) diagrams->Delete(i);
    }
    fMappings.clear();
    dvDesigner->viewport()->update();
}

// The tables go too. fSrcTable and fDesTable turn null by themselves once their shapes are
// destroyed, so new tables have to be inserted before anything can be linked.
void TFrameDesigner::ClearMappings() {
    fMappings.clear();
    dvDesigner->Clear();
}

// Compares the whole text before the equals sign, so row 1 does not match "12=0". With the line
// "3=1", asking for 3 gives 1.
int TFrameDesigner::FindMappingIndex(int desIndex) const {
    const QString name = QString::number(desIndex);
    for (const QString& line : fMappings)
        if (line.section(QLatin1Char('='), 0, 0) == name) {
            bool ok = false;
            const int source = line.section(QLatin1Char('='), 1).toInt(&ok);
            return ok ? source : -1;
        }
    return -1;
}

// Looks at the shapes and not at fMappings, because links made in link mode write no lines.
bool TFrameDesigner::HasLink() const {
    TDiagrams* diagrams = dvDesigner->Diagrams();
    for (int i = 0; i < diagrams->Count(); ++i)
        if (qobject_cast<TDiagramMappingLink*>(diagrams->GetDiagram(i))) return true;
    return false;
}

// ---- zoom box ------------------------------------------------------------------

void TFrameDesigner::ZoomPicked(int index) {
    // The index can be used directly because the box was filled in the order of kZoomItems.
    if (index >= 0 && index < static_cast<int>(std::size(kZoomItems)))
        dvDesigner->SetZoom(kZoomItems[index].Zoom);
}

// Accepts whole percentages above zero, with or without the percent sign: "150%" sets a zoom of
// 1.5. Empty text, "12.5" and "0" bring the message, and the zoom stays as it is.
void TFrameDesigner::ZoomEntered() {
    QString text = cbbZooming->currentText().trimmed();
    text.remove(QLatin1Char('%'));
    bool ok = !text.contains(QLatin1Char('.'));
    const int percent = ok ? text.toInt(&ok) : 0;
    if (!ok || percent <= 0) {
        MsgError(Tr("Invalid Percent Value!"));
        // Puts the user back into the box to correct the entry, which is left as typed.
        cbbZooming->setFocus();
        return;
    }
    dvDesigner->SetZoom(percent / 100.0);
}

void TFrameDesigner::ZoomChanged() {
    // Fifteen digits hide the rounding noise of the multiplication: a zoom of 1.1 times 100 is
    // slightly above 110 in a double but shows as "110".
    QString text = QString::asprintf("%.15g", dvDesigner->Zoom() * 100);
    const QChar separator = FormatSettings().DecimalSeparator;
    // asprintf writes a point whatever the locale, so the user's separator is put in afterwards:
    // with a comma, a zoom of 0.125 shows as "12,5%".
    if (!separator.isNull()) text.replace(QLatin1Char('.'), separator);
    cbbZooming->setEditText(text + QLatin1Char('%'));
}
