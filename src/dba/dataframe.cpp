/*
 * Shows one dataset as a grid and as cards, both fed by one model through one sorting and
 * filtering proxy, with the commands that edit, page, copy, paste, empty, filter and print it. A
 * row change by the user goes from the view through the proxy to the dataset's record number;
 * moves of the dataset come back through its signals, and the flags fSyncing and fModelChanging
 * keep the two directions from answering each other. Actions run inside Guard, which reports
 * exceptions and refreshes the enabled states. A dataset is bound first, then opened, and only
 * then are the column delegates built, since that step needs an active dataset. Rows in the views
 * are proxy rows and must be mapped before they are used on the dataset.
 */
#include "dba/dataframe.h"

#include "components/bksqlite3db.h"
#include "components/datasetmodel.h"
#include "components/esqliteerror.h"
#include "components/sqlitedatasets.h"
#include "components/sqlitemonitor.h"
#include "db/nodeobject.h"
#include "db/nodeservices.h"
#include "db/tablequery.h"
#include "dba/dataedit.h"
#include "dba/dmglobalview.h"
#include "dba/exportform.h"
#include "dba/generatorform.h"
#include "dba/griddelegates.h"
#include "dba/importform.h"
#include "lib/exception.h"
#include "lib/gettext.h"
#include "lib/messages.h"
#include "ui/inputform.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDataStream>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <utility>

namespace {

// A status bar panel of a set width that gives way in a narrow grid, so that
// the panels never make the grid wider than the room it has.
class TStatusPanel : public QLabel {
public:
    TStatusPanel(int width, QWidget* parent) : QLabel(parent), fWidth(width) {}
    // The set width is only the preferred one; the minimum below is 0, so a layout short of room
    // may squeeze the panel down to nothing.
    QSize sizeHint() const override { return {fWidth, QLabel::sizeHint().height()}; }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

private:
    int fWidth;
};

// Our own copy of records: the columns' names and every value with its
// storage class, so that a paste into a grid brings back NULL, '' and X''
// and the storage classes exactly. The plain text beside it is what the
// shell prints in its tab mode, but that a value holding a tab or a line
// break, or starting with a double quote, is written in double quotes (""
// inside standing for one), so that the text reads back as written.
const QString kRecordsMime = QStringLiteral("application/x-corvale-records");
// The layout of that copy; another layout is not read.
constexpr qint32 kRecordsLayout = 2;

// Must stay the counterpart of ParseRecordsText. The value a, tab, "b" becomes "a, tab, ""b""" in
// one pair of quotes, while 5" pipe stays bare, because the parser gives a quote a meaning only at
// the start of a value.
QString RecordTextValue(const QString& value) {
    if (!value.contains(u'\t') && !value.contains(u'\n') && !value.contains(u'\r') && !value.startsWith(u'"'))
        return value;
    QString quoted = value;
    // The inner quotes are doubled before the outer pair is put on; in the other order the outer
    // pair would be doubled too.
    quoted.replace(u'"', QLatin1String("\"\""));
    return u'"' + quoted + u'"';
}

// The records of a text of tab-separated values, one record a line (ended by
// LF or CR LF). A value that starts with a double quote runs to the lone
// double quote before a tab, a line end or the end of the text; without
// such a quote it is taken as it stands, up to the next tab or line break.
std::vector<QStringList> ParseRecordsText(const QString& text) {
    std::vector<QStringList> records;
    const qsizetype n = text.size();
    // A lone CR ends no line and stays part of its value. An index at or past the end gives false,
    // so callers may ask about the place just behind the last character.
    auto lineEndAt = [&](qsizetype at) {
        return at < n && (text[at] == u'\n' || (text[at] == u'\r' && at + 1 < n && text[at + 1] == u'\n'));
    };
    QStringList record;
    qsizetype i = 0;
    while (i < n) {
        QString value;
        bool quoted = false;
        // A trial reading: i moves on only if the closing quote proves to be a real one. With
        // "ab"c the scan stops at the quote after b, finds c behind it, leaves quoted false, and
        // the value is read again below as it stands, quotes included.
        if (text[i] == u'"') {
            qsizetype j = i + 1;
            while (j < n) {
                if (text[j] == u'"') {
                    // Two quotes inside a quoted value give one and the scan goes on, so "a""b" is
                    // read as a"b.
                    if (j + 1 < n && text[j + 1] == u'"') {
                        value += u'"';
                        j += 2;
                        continue;
                    }
                    break;
                }
                value += text[j++];
            }
            // If j reached n there was no closing quote at all. Otherwise the quote counts only
            // right before a tab, a line end or the end of the text.
            if (j < n && (j + 1 == n || text[j + 1] == u'\t' || lineEndAt(j + 1))) {
                quoted = true;
                i = j + 1;
            }
        }
        if (!quoted) {
            qsizetype j = i;
            while (j < n && text[j] != u'\t' && !lineEndAt(j))
                ++j;
            // This replaces whatever the failed quoted reading had gathered in value.
            value = text.mid(i, j - i);
            i = j;
        }
        record << value;
        if (i < n && text[i] == u'\t') {
            ++i;
            // After a closing tab the loop would end with the record still in hand. The text a,
            // tab thus gives one record of two values, a and an empty one.
            if (i == n) { // the text ends with an empty value
                record << QString();
                records.push_back(std::exchange(record, {}));
            }
            continue;
        }
        // Here i is at a line end or at the end of the text, so CR means CR LF and takes two
        // characters. A final line end starts no further record, but a blank line gives a record
        // with one empty value.
        if (i < n) i += text[i] == u'\r' ? 2 : 1;
        records.push_back(std::exchange(record, {}));
    }
    return records;
}

// The records of our own copy when it is the copy of this text.
struct TCopiedRecords {
    QStringList Names;
    std::vector<std::vector<TValue>> Rows;
};

// The copy carries the plain text it was made with, and it counts only while the clipboard's text
// is still the same; otherwise the caller reads the text itself. The fields must be read in the
// order and with the types CopyRecords writes them.
bool ReadCopiedRecords(const QMimeData* mime, const QString& text, TCopiedRecords& copied) {
    if (!mime || !mime->hasFormat(kRecordsMime)) return false;
    QByteArray records = mime->data(kRecordsMime);
    QDataStream in(&records, QIODevice::ReadOnly);
    qint32 layout = 0;
    in >> layout;
    // The layout number is tested before anything else is read, so data arranged in another way is
    // never taken for names and counts.
    if (in.status() != QDataStream::Ok || layout != kRecordsLayout) return false;
    QString copiedText;
    qint32 rows = 0, columns = 0;
    in >> copiedText >> copied.Names >> rows >> columns;
    // Each row holds one value per name, so a column count that differs from the names, or a
    // negative row count, makes the copy unusable.
    if (in.status() != QDataStream::Ok || copiedText != text || rows < 0 || columns != copied.Names.size())
        return false;
    // The stream's status is asked before each row, so a row count larger than the data behind it
    // ends the loop after the first row that fails instead of filling memory with empty rows.
    for (qint32 r = 0; r < rows && in.status() == QDataStream::Ok; ++r) {
        std::vector<TValue> values;
        for (qint32 c = 0; c < columns; ++c) {
            bool isNull = true;
            QVariant data;
            qint32 storageClass = 0;
            in >> isNull >> data >> storageClass;
            // The null flag decides alone; data and storage class are read for a NULL too, to keep
            // the place in the stream, and then dropped.
            values.push_back(isNull ? TValue::Null() : TValue(data, storageClass));
        }
        copied.Rows.push_back(std::move(values));
    }
    return in.status() == QDataStream::Ok;
}

// The width of the row indicator column.
constexpr int kIndicatorWidth = 45;
// Rows measured when the column widths are fitted.
constexpr int kFitRows = 200;
// The widest a fitted column becomes.
constexpr int kFitMaxWidth = 400;

// The wizards the frame opens unless tests installed their own.
class TDataFrameWindows : public IDataFrameTools {
public:
    // The leading :: is needed: without it the name would find this method first, which would then
    // call itself without end.
    void ShowExportWizard(TDataFrame* frame) override { ::ShowExportWizard(frame); }
    void ShowImportWizard(TDataFrame* frame) override {
        TFormImport::ShowImportWizard(frame->DatabaseName(), frame->InsertTableName(), frame->Dataset());
    }
    void ShowDataGenerator(TDataFrame* frame) override {
        TFormGenerator::ShowDataGenerator(frame->dsData(), frame->DatabaseName(), frame->InsertTableName());
    }
};

// Null means that the built-in wizards are used. The pointer is not owned here, so whoever
// installs tools must keep them alive until they are replaced.
IDataFrameTools* gTools = nullptr;

// The program's own exceptions carry their message as a QString; what() of the others is taken as
// UTF-8.
QString ErrorText(const std::exception& e) {
    if (const auto* own = dynamic_cast<const Exception*>(&e)) return own->Message();
    return QString::fromUtf8(e.what());
}

// Draws a record as a card: one "Name: value" line per visible field.
class TCardDelegate : public QStyledItemDelegate {
public:
    explicit TCardDelegate(TCardView* view) : QStyledItemDelegate(view), fView(view) {}

    // The height must agree with what paint draws: with 5 visible fields and a line of 16 pixels
    // it is 5 * 16 + 10 = 90. One line is the least, so a record with every column hidden still
    // has a card that can be clicked.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const int lines = std::max(1, VisibleColumns(index.model()));
        return QSize(260, lines * option.fontMetrics.height() + 10);
    }

    // Each visible column takes one line, the caption in its left half and the value in its right
    // half. The columns are walked in the same order and with the same hidden test as in
    // TCardView::mousePressEvent, which turns a click back into a column.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painter->save();
        const QRect card = option.rect.adjusted(1, 1, -2, -2);
        const bool selected = option.state & QStyle::State_Selected;
        painter->fillRect(card, option.palette.color(selected ? QPalette::AlternateBase : QPalette::Base));
        painter->setPen(option.palette.color(selected ? QPalette::Highlight : QPalette::Mid));
        painter->drawRect(card);
        const QAbstractItemModel* model = index.model();
        const int lineHeight = option.fontMetrics.height();
        int y = card.top() + 5;
        QFont bold = option.font;
        bold.setBold(true);
        for (int column = 0; column < model->columnCount(); ++column) {
            if (fView->ColumnHidden && fView->ColumnHidden(column)) continue;
            const QModelIndex cell = model->index(index.row(), column);
            const QString caption = model->headerData(column, Qt::Horizontal).toString() + u':';
            QRect line(card.left() + 5, y, card.width() - 10, lineHeight);
            // The focused field is one number for the whole view, so the row is compared as well;
            // otherwise each selected card would show a marked line.
            if (selected && column == fView->FocusedField() && fView->currentIndex().row() == index.row())
                painter->fillRect(line, option.palette.color(QPalette::Highlight).lighter(170));
            painter->setPen(option.palette.color(QPalette::Text));
            painter->setFont(bold);
            painter->drawText(line.adjusted(0, 0, -line.width() / 2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                              caption);
            // A cell with a placeholder shows it greyed in place of its data, so that it can be
            // told from a value that is spelled the same.
            const QString placeholder = TGridEditorDelegate::PlaceholderText(cell);
            painter->setFont(option.font);
            if (!placeholder.isEmpty())
                painter->setPen(option.palette.color(QPalette::Disabled, QPalette::Text));
            const QRect valueRect = line.adjusted(line.width() / 2, 0, 0, 0);
            painter->drawText(
                valueRect, Qt::AlignLeft | Qt::AlignVCenter,
                option.fontMetrics.elidedText(placeholder.isEmpty() ? cell.data().toString() : placeholder,
                                              Qt::ElideRight, valueRect.width()));
            y += lineHeight;
        }
        painter->restore();
    }

    // Without a ColumnHidden callback each column counts as visible, as in paint.
    int VisibleColumns(const QAbstractItemModel* model) const {
        int count = 0;
        for (int column = 0; column < model->columnCount(); ++column)
            if (!fView->ColumnHidden || !fView->ColumnHidden(column)) ++count;
        return count;
    }

private:
    TCardView* fView;
};

} // namespace

// ---------------------------------------------------------------------------
// Dataset commands

bool DatasetActionEnabled(TDatasetAction action, const TSQLite3CustomDataset* dataSet) {
    // The one place that decides whether a dataset command may run; both the buttons' states and
    // ExecuteDatasetAction ask here. No dataset or a closed one allows nothing.
    if (!dataSet || !dataSet->Active()) return false;
    const TDataSetState state = dataSet->State();
    const bool editing = state == dsEdit || state == dsInsert;
    const bool canModify = !dataSet->ReadOnly();
    const int recNo = dataSet->RecNo();
    const int count = dataSet->RecordCount();
    switch (action) {
    case daFirst:
    case daPrior:
        return recNo > 0;
    case daNext:
    case daLast:
        // RecNo counts from 0: with 10 records Next and Last are allowed at 0 to 8 and not at 9. A
        // negative RecNo means no current record and switches off all four moves.
        return recNo >= 0 && recNo < count - 1;
    case daRefresh:
        // A pending edit must be posted or cancelled before the rows are read again.
        return !editing;
    case daInsert:
        return canModify;
    case daCopy:
    case daDelete:
        return canModify && !dataSet->IsEmpty();
    case daPost:
    case daCancel:
        return editing;
    }
    return false;
}

void ExecuteDatasetAction(TDatasetAction action, TSQLite3CustomDataset* dataSet) {
    // The same test that greys the button is made again at the moment of running, because the
    // button's state may be older than the dataset's. A command not allowed now does nothing and
    // raises no error.
    if (!DatasetActionEnabled(action, dataSet)) return;
    switch (action) {
    case daFirst:
        return dataSet->First();
    case daPrior:
        return dataSet->Prior();
    case daNext:
        return dataSet->Next();
    case daLast:
        return dataSet->Last();
    case daRefresh:
        return dataSet->Refresh();
    case daInsert:
        return dataSet->Insert();
    case daCopy: {
        // A new record with the values of the current one, as they are.
        dataSet->CheckBrowseMode();
        // The values are gathered before Insert, since afterwards the fields stand for the new
        // record and the source values could no longer be read through them.
        std::vector<TValue> values;
        for (int i = 0; i < dataSet->FieldCount(); ++i)
            values.push_back(dataSet->Fields(i)->Value());
        dataSet->Insert();
        // Fields that hold no data of their own or may not be written are passed over. The new
        // record is not posted here; it stays in insert state for the user to change, post or
        // cancel.
        for (int i = 0; i < dataSet->FieldCount(); ++i)
            if (dataSet->Fields(i)->IsDataField() && !dataSet->Fields(i)->ReadOnly())
                dataSet->Fields(i)->SetValue(values[std::size_t(i)]);
        return;
    }
    case daDelete:
        return dataSet->Delete();
    case daPost:
        return dataSet->Post();
    case daCancel:
        return dataSet->Cancel();
    }
}

// Gives the installed tools, or else the built-in ones, which are created at the first call and
// live until the program ends.
IDataFrameTools& DataFrameTools() {
    static TDataFrameWindows windows;
    return gTools ? *gTools : windows;
}

// Returns the tools installed before, so that a caller can put them back; null brings back the
// built-in wizards.
IDataFrameTools* SetDataFrameTools(IDataFrameTools* tools) {
    IDataFrameTools* old = gTools;
    gTools = tools;
    return old;
}

// ---------------------------------------------------------------------------
// Views

TIndicatorHeader::TIndicatorHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {
    // Fixed sections keep the user from dragging the row heights.
    setSectionResizeMode(QHeaderView::Fixed);
    setDefaultAlignment(Qt::AlignCenter);
    setFixedWidth(kIndicatorWidth);
}

void TIndicatorHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    painter->save();
    painter->fillRect(rect, palette().color(QPalette::Button));
    painter->setPen(palette().color(QPalette::Mid));
    painter->drawLine(rect.topLeft(), rect.bottomLeft());
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    // The header's parent is the table view, whose selection model knows the selected rows. With
    // another kind of parent the cast gives null and each row is drawn as not selected.
    const auto* view = qobject_cast<const QAbstractItemView*>(parentWidget());
    const bool selected = view && view->selectionModel() &&
                          view->selectionModel()->isRowSelected(logicalIndex, view->rootIndex());
    // The grid font's family and size; bold only for a selected row.
    QFont font = painter->font();
    font.setBold(selected);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    painter->setFont(font);
    painter->setPen(selected ? QColor(Qt::blue) : QColor(Qt::black));
    // The number is the row's place in the view, counted from 1, not its place in the dataset:
    // after sorting or filtering the rows shown are still numbered 1, 2, 3.
    painter->drawText(rect, Qt::AlignCenter, QString::number(logicalIndex + 1));
    painter->restore();
}

// Any key typed on a cell opens its editor, which is what later puts the record into edit state
// through the delegate's EditingStarted signal.
TDataGridView::TDataGridView(QWidget* parent) : QTableView(parent) {
    setVerticalHeader(new TIndicatorHeader(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    // Limits how many rows resizeColumnsToContents looks at, so that fitting a large result stays
    // quick; a wider value further down may then be cut off.
    horizontalHeader()->setResizeContentsPrecision(kFitRows);
    setWordWrap(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
}

// Brings a value still being typed into the model. Commands that read, move or post must call this
// first, or they would work on the record without its last input. With no editor open it does
// nothing.
void TDataGridView::CommitEditor() {
    if (state() != QAbstractItemView::EditingState) return;
    // The open cell editor: the grid's editors carry their kind's name.
    for (QWidget* editor :
         viewport()->findChildren<QWidget*>(TGridEditorDelegate::EditorName(), Qt::FindDirectChildrenOnly)) {
        // A closed editor is hidden at once but may remain a child until the event loop deletes
        // it; only the visible one holds current input.
        if (editor->isHidden()) continue;
        commitData(editor);
        // NoHint closes the editor without opening the next cell or submitting the record.
        closeEditor(editor, QAbstractItemDelegate::NoHint);
        return;
    }
}

TCardView::TCardView(QWidget* parent) : QListView(parent) {
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setSpacing(7);
    // One measured card stands for all of them, which is correct because TCardDelegate::sizeHint
    // depends only on the number of visible columns and the font, not on the record.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new TCardDelegate(this));
}

void TCardView::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid()) {
        const QRect rect = visualRect(index);
        // The 6 pixels are the card's inset of 1 and its padding of 5 in TCardDelegate::paint, and
        // must change with them. With a line height of 16, a click 40 pixels below the top gives
        // (40 - 6) / 16 = 2, the third visible field.
        const int line = (event->position().toPoint().y() - rect.top() - 6) / fontMetrics().height();
        int visible = 0;
        for (int column = 0; column < model()->columnCount(); ++column) {
            if (ColumnHidden && ColumnHidden(column)) continue;
            // Hidden columns are not counted, so the line number leads to the right model column.
            // A click below the last line matches none and keeps the field focused before.
            if (visible++ == line) fFocusedField = column;
        }
    }
    QListView::mousePressEvent(event);
    // A click on another field of the card already current changes no selection, so the mark would
    // not move without this repaint.
    viewport()->update();
}

// ---------------------------------------------------------------------------
// The frame

TDataFrame::TDataFrame(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("TDataFrame"));
    fDataSource = new TDataSource(this);
    fDataSource->setObjectName(QStringLiteral("dsData"));
    fModel = new TDatasetModel(nullptr, this);
    fProxy = new QSortFilterProxyModel(this);
    fProxy->setSourceModel(fModel);
    fProxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    // With -1 the filter looks into all columns, and a record stays if one of them contains the
    // text.
    fProxy->setFilterKeyColumn(-1);
    // Sorting compares the raw values and not the text shown; compared as text, 10 would come
    // before 9.
    fProxy->setSortRole(TDatasetModel::RawValueRole);
    // The proxy does not sort or filter again when a value changes, so a record being edited
    // neither jumps to another place nor vanishes under the user's hands.
    fProxy->setDynamicSortFilter(false);
    connect(fModel, &TDatasetModel::ErrorOccurred, this, [](const QString& message) { MsgError(message); });

    fToolBar = new QToolBar(this);
    fToolBar->setObjectName(QStringLiteral("tlbData"));
    fToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The paging controls stand in a bar of their own beside it: when the
    // frame is narrow the other commands go to the overflow menu, which can
    // not hold the page-size box.
    fPageBar = new QToolBar(this);
    fPageBar->setObjectName(QStringLiteral("tlbPage"));
    // Pictures with the hints as tool tips: the bar stays narrow enough for
    // a grid beside the master-detail browser's tree.
    fPageBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    fPageBar->setIconSize(QSize(16, 16));
    // It never gives its commands to an overflow menu, which could not show
    // the page-size box.
    fPageBar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    fLimit = new QSpinBox(this);
    fLimit->setObjectName(QStringLiteral("seLimit"));
    fLimit->setToolTip(TrNoop("Limit Count"));
    // A page size: 0 reads every row, a negative one would mean nothing.
    fLimit->setRange(0, INT_MAX);
    fLimit->setSingleStep(1000);
    fLimit->setValue(1000);

    fLevels = new QTabWidget(this);
    fLevels->setObjectName(QStringLiteral("dgData"));
    fLevels->setTabPosition(QTabWidget::North);
    fView = new TDataGridView(fLevels);
    fView->setObjectName(QStringLiteral("dgvView"));
    fView->setModel(fProxy);
    // Must come before sorting is switched on, because setSortingEnabled sorts at once by the
    // section marked. With none marked the rows keep the dataset's order.
    fView->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    fView->setSortingEnabled(true);
    fCard = new TCardView(fLevels);
    fCard->setObjectName(QStringLiteral("dgvCard"));
    fCard->setModel(fProxy);
    // The grid's hidden columns are the only record of what is hidden; the cards ask for them, so
    // the field chooser needs to change only the grid.
    fCard->ColumnHidden = [this](int column) { return fView->isColumnHidden(column); };
    fLevels->addTab(fView, TrNoop(" Table"));
    fLevels->addTab(fCard, TrNoop(" Card"));

    fStatus = new QStatusBar(this);
    fStatus->setObjectName(QStringLiteral("statGrid"));
    fStatus->setSizeGripEnabled(false);
    const int widths[4] = {150, 150, 150, 100};
    for (int i = 0; i < 4; ++i) {
        fPanels[i] = new TStatusPanel(widths[i], fStatus);
        fPanels[i]->setObjectName(QStringLiteral("statGridPanel%1").arg(i));
        // UpdateActions fills the panels with texts that are translated already and hold numbers,
        // so they are marked as not to be translated here.
        fPanels[i]->setProperty("noTranslate", true);
        fStatus->addWidget(fPanels[i]);
    }

    fPopup = new QMenu(this);
    fPopup->setObjectName(QStringLiteral("pbGrid"));
    CreateActions();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* toolRow = new QHBoxLayout;
    toolRow->setContentsMargins(0, 0, 0, 0);
    toolRow->setSpacing(0);
    toolRow->addWidget(fToolBar, 1);
    toolRow->addWidget(fPageBar);
    layout->addLayout(toolRow);
    layout->addWidget(fLevels, 1);
    layout->addWidget(fStatus);

    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(fView), static_cast<QAbstractItemView*>(fCard)}) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& pos) {
            // The states may be up to one timer interval old, so they are brought up to date
            // before the menu opens.
            UpdateActions();
            fPopup->exec(view->viewport()->mapToGlobal(pos));
        });
        // The frame posts a pending record itself when the user moves to
        // another row; the views' own submit would also post a new record
        // the moment it becomes the current row.
        disconnect(view->selectionModel(), SIGNAL(currentRowChanged(QModelIndex, QModelIndex)), fProxy,
                   SLOT(submit()));
        connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex& current) { CurrentViewRowChanged(current); });
    }
    // The sync is put off to the event loop, so that it runs after the view has sorted the proxy
    // and finds the current record in its new row.
    connect(fView->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this] { QTimer::singleShot(0, this, [this] { SyncViewToDataset(); }); });

    ApplyContentStyle();
    connect(dmGlobalView(), &TdmGlobalView::ContentStyleChanged, this, [this] { ApplyContentStyle(); });

    fUpdateTimer = new QTimer(this);
    fUpdateTimer->setObjectName(QStringLiteral("tmrUpdate"));
    // The states also depend on things that send this frame no signal, such as the clipboard's
    // content, so they are computed again five times a second.
    fUpdateTimer->setInterval(200);
    connect(fUpdateTimer, &QTimer::timeout, this, &TDataFrame::UpdateActions);
    fUpdateTimer->start();

    TranslateComponent(this);
    UpdateActions();
}

TDataFrame::~TDataFrame() {
    fUpdateTimer->stop();
    // The chooser's handler works on fView and fCard, so the chooser goes while both still exist.
    if (fFieldChooser) delete fFieldChooser;
}

void TDataFrame::Retranslate() {
    TranslateComponent(this);
    UpdateActions();
}

void TDataFrame::ApplyContentStyle() {
    TdmGlobalView* style = dmGlobalView();
    QFont font = style->stylContentFont();
    // An empty family means that no content style is set; the colour is then left alone as well.
    if (font.family().isEmpty()) return;
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(fView), static_cast<QAbstractItemView*>(fCard)}) {
        view->setFont(font);
        QPalette palette = view->palette();
        if (style->stylContentColor().isValid()) palette.setColor(QPalette::Text, style->stylContentColor());
        view->setPalette(palette);
    }
}

// Each action's handler runs in here: an exception must not pass through Qt's event loop. The
// states are refreshed after a failure too, since the action may have changed the dataset before
// it threw.
void TDataFrame::Guard(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        HandleAppException(e);
    }
    UpdateActions();
}

// Without a caption the hint serves as the text as well, so one of the two must be given. The
// object name is the key by which Action and UpdateActions find the action later.
QAction* TDataFrame::AddAction(const char* name, const char* caption, const char* hint,
                               std::function<void()> run) {
    auto* action = new QAction(QString::fromUtf8(caption ? caption : hint), this);
    action->setObjectName(QString::fromLatin1(name));
    if (hint) action->setToolTip(QString::fromUtf8(hint));
    connect(action, &QAction::triggered, this, [this, run] { Guard(run); });
    return action;
}

QAction* TDataFrame::Action(const char* name) const {
    return findChild<QAction*>(QString::fromLatin1(name));
}

void TDataFrame::CreateActions() {
    // Makes the handler of a dataset command: the open cell is committed first, so that a Post or
    // a move takes along what was just typed. fDataset is read when the command runs, so the
    // handlers stay valid when another dataset is bound.
    auto datasetAction = [this](TDatasetAction action) {
        return [this, action] {
            fView->CommitEditor();
            ExecuteDatasetAction(action, fDataset);
            if (action == daRefresh) FitColumns();
        };
    };
    QAction* first = AddAction("actFirst", TrNoop("First"), nullptr, datasetAction(daFirst));
    QAction* previous = AddAction("actPrevious", TrNoop("Previous"), nullptr, datasetAction(daPrior));
    QAction* next = AddAction("actNext", TrNoop("Next"), nullptr, datasetAction(daNext));
    QAction* last = AddAction("actLast", TrNoop("Last"), nullptr, datasetAction(daLast));
    QAction* refresh = AddAction("actRefresh", TrNoop("Refresh"), nullptr, datasetAction(daRefresh));
    QAction* saveBookmark = AddAction("actSaveBookmark", TrNoop("Save Bookmark"), nullptr, [this] {
        fView->CommitEditor();
        // A bookmark of 0 means none; BindDataset sets it back to that, since a bookmark belongs
        // to the dataset it came from.
        if (fDataset) fBookmark = fDataset->GetBookmark();
    });
    QAction* gotoBookmark = AddAction("actGotoBookmark", TrNoop("Goto Bookmark"), nullptr, [this] {
        if (fDataset && fBookmark) fDataset->GotoBookmark(fBookmark);
    });
    QAction* filter = AddAction("actFilter", TrNoop("Filter Data"), nullptr, [this] { FilterData(); });
    QAction* copy = AddAction("actCopy", TrNoop("Copy"), nullptr, datasetAction(daCopy));
    QAction* remove = AddAction("actDelete", TrNoop("Delete"), nullptr, datasetAction(daDelete));
    QAction* insert = AddAction("actInsert", TrNoop("Insert"), nullptr, datasetAction(daInsert));
    QAction* post = AddAction("actPost", TrNoop("Post"), nullptr, datasetAction(daPost));
    QAction* cancel = AddAction("actCancel", TrNoop("Cancel"), nullptr, datasetAction(daCancel));
    QAction* emptyTable =
        AddAction("actEmptyTable", nullptr, TrNoop("Empty Table"), [this] { EmptyTable(); });
    QAction* import = AddAction("actImport", nullptr, TrNoop("Import Data"),
                                [this] { DataFrameTools().ShowImportWizard(this); });
    QAction* exportData = AddAction("actExport", TrNoop("Export"), TrNoop("Export..."),
                                    [this] { DataFrameTools().ShowExportWizard(this); });
    QAction* generator = AddAction("actGenerator", TrNoop("Test Data Generator"), nullptr,
                                   [this] { DataFrameTools().ShowDataGenerator(this); });
    QAction* print = AddAction("actPrint", TrNoop("Print"), nullptr, [this] { Print(); });
    // The step is taken from the box at the moment of the click, so a page size just changed
    // already counts.
    QAction* prevOffset = AddAction("actPrevOffset", nullptr, TrNoop("Previous Offset"),
                                    [this] { MoveOffset(-fLimit->value()); });
    QAction* nextOffset =
        AddAction("actNextOffset", nullptr, TrNoop("Next Offset"), [this] { MoveOffset(fLimit->value()); });
    QAction* fetchAll = AddAction("actFetchall", nullptr, TrNoop("Fetch All Data"), [this] { FetchAll(); });
    QAction* copyAll =
        AddAction("actCopyGridAll", TrNoop("Copy All To ClipBoard"), nullptr, [this] { CopyRecords(true); });
    QAction* copySelected = AddAction("actCopySelected", TrNoop("Copy Selected To Clipboard"), nullptr,
                                      [this] { CopyRecords(false); });
    QAction* paste = AddAction("actPaste", TrNoop("Paste Records"), nullptr, [this] { PasteRecords(true); });
    // Goes through the clipboard and so replaces its content. Of several selected records only the
    // first in the view's order is cloned, and it stays unposted so that the user can change its
    // key first.
    QAction* clone = AddAction("actClone", TrNoop("Clone Record"), nullptr, [this] {
        CopyRecords(false);
        PasteRecords(false);
    });
    QAction* clearSorting = AddAction("actClearSorting", TrNoop("Clear Sorting"), nullptr, [this] {
        fView->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        // Sorting by column -1 puts the proxy back into the order of the dataset's rows.
        fProxy->sort(-1);
        SyncViewToDataset();
    });
    QAction* bestFit = AddAction("actBestFit", TrNoop("Apply BestFit"), nullptr, [this] { FitColumns(); });
    QAction* fieldChooser =
        AddAction("actFieldChooser", TrNoop("Field Chooser"), nullptr, [this] { ToggleFieldChooser(); });

    fToolBar->addActions({first, previous, next, last, refresh, saveBookmark, gotoBookmark, filter});
    fToolBar->addSeparator();
    fToolBar->addActions({copy, remove, insert, post, cancel, emptyTable, import, exportData});
    fToolBar->addSeparator();
    fToolBar->addAction(generator);
    fGeneratorSeparator = fToolBar->addSeparator();
    fToolBar->addAction(print);
    prevOffset->setIcon(style()->standardIcon(QStyle::SP_MediaSeekBackward));
    nextOffset->setIcon(style()->standardIcon(QStyle::SP_MediaSeekForward));
    fetchAll->setIcon(style()->standardIcon(QStyle::SP_MediaSkipForward));
    fPageBar->addAction(prevOffset);
    // A widget in a toolbar is shown and hidden through the action that addWidget returns, so that
    // action is kept for UpdateActions.
    fLimitAction = fPageBar->addWidget(fLimit);
    fPageBar->addActions({nextOffset, fetchAll});

    fPopup->addActions({copyAll, copySelected, paste});
    fPopup->addSeparator();
    fPopup->addAction(clone);
    fPopup->addSeparator();
    fPopup->addActions({clearSorting, bestFit});
    fPopup->addSeparator();
    fPopup->addAction(fieldChooser);
    // The frame's own commands while the focus is in it.
    addActions({copyAll, copySelected, paste});
}

// ---------------------------------------------------------------------------
// Binding

void TDataFrame::BindDataset(TSQLite3CustomDataset* dataSet, const QStringList* mappings,
                             TDataSource* masterSource) {
    // Cuts only the old dataset's connections to this frame; left in place, they would keep moving
    // the views. It also lets InitDataFrame bind the same dataset twice without each handler
    // running twice. The dataset may be null, but not together with mappings.
    if (fDataset) disconnect(fDataset, nullptr, this, nullptr);
    fDataset = dataSet;
    fDataSource->SetDataSet(dataSet);
    fBookmark = 0;
    if (mappings) {
        QStringList masters, details;
        for (const QString& line : *mappings) {
            // A line reads detail=master: order_id=id adds order_id to the detail fields and id to
            // the master fields. Both lists grow together, so the joined names match by position;
            // a line without an equals sign is passed over.
            const qsizetype eq = line.indexOf(u'=');
            if (eq < 0) continue;
            details << line.left(eq);
            masters << line.mid(eq + 1);
        }
        dataSet->SetMasterSource(masterSource);
        dataSet->SetMasterFields(masters.join(u';'));
        dataSet->SetDetailFields(details.join(u';'));
    }
    // While rows come and go the views move their current row themselves;
    // that is no move of the user's. The flag is up before the model hears of
    // the change and down after it has passed it on.
    using DS = TSQLite3CustomDataset;
    if (dataSet)
        for (auto signal : {&DS::RowAboutToBeInserted, &DS::RowAboutToBeRemoved})
            connect(dataSet, signal, this, [this] { fModelChanging = true; });
    if (dataSet) connect(dataSet, &DS::DataAboutToReset, this, [this] { fModelChanging = true; });
    // Qt calls the handlers of a signal in the order they were connected, so this call must stay
    // between the two groups of connections around it.
    fModel->SetDataSet(dataSet);
    if (!dataSet) return;
    for (auto signal : {&DS::RowInserted, &DS::RowRemoved})
        connect(dataSet, signal, this, [this] { fModelChanging = false; });
    connect(dataSet, &DS::DataReset, this, [this] { fModelChanging = false; });
    connect(dataSet, &TSQLite3CustomDataset::AfterScroll, this, [this] { SyncViewToDataset(); });
    connect(dataSet, &TSQLite3CustomDataset::StateChanged, this, [this] { SyncViewToDataset(); });
    connect(dataSet, &TSQLite3CustomDataset::DataReset, this, [this] {
        // The delegates are built anew only when the number of columns has changed; an ordinary
        // refresh keeps them, and with them the hidden columns and the widths.
        if (fDataset && fDataset->Active() && fModel->columnCount() != int(fDelegates.size())) RebuildViews();
        SyncViewToDataset();
    });
}

void TDataFrame::InitDataFrame(TSQLite3CustomDataset* dataSet, const QString& databaseName,
                               const QString& tableName, const QStringList* mappings,
                               TDataSource* masterSource) {
    // The dataset is bound before the table name is set and once more with the mappings, so that
    // the link to the master is in place when Open reads the rows.
    BindDataset(dataSet, nullptr, nullptr);
    if (auto* table = qobject_cast<TASQLite3Table*>(dataSet))
        table->SetTableName(QualifiedObjectName(tableName, databaseName));
    if (mappings) BindDataset(dataSet, mappings, masterSource);
    dataSet->Open();
    RebuildViews();
    fTableName = tableName;
    fDatabaseName = databaseName;
    SyncViewToDataset();
    UpdateActions();
    // Told last, when the records are already on view, since the message waits for the user.
    if (auto* table = qobject_cast<TASQLite3Table*>(dataSet); table && !table->ReadOnlyReason().isEmpty())
        MsgInformation(table->ReadOnlyReason());
}

void TDataFrame::InitQueryFrame(TSQLite3CustomDataset* dataSet, const QStringList* mappings,
                                TDataSource* masterSource) {
    BindDataset(dataSet, mappings, masterSource);
    // Set before RebuildViews, which picks each column's kind of editor by the read-only flag.
    dataSet->SetReadOnly(true);
    dataSet->Open();
    RebuildViews();
    SyncViewToDataset();
    UpdateActions();
}

void TDataFrame::RebuildViews() {
    // The larger of the old and new column counts, so that a delegate is also taken off a column
    // that the new dataset no longer has.
    const int oldColumns = std::max(int(fDelegates.size()), fModel->columnCount());
    for (TGridEditorDelegate* delegate : fDelegates) {
        for (int column = 0; column < oldColumns; ++column)
            if (fView->itemDelegateForColumn(column) == delegate)
                fView->setItemDelegateForColumn(column, nullptr);
        // Deleted later and not at once, because a signal of this very delegate may have led here.
        delegate->deleteLater();
    }
    fDelegates.clear();
    // With no active dataset the list stays empty, and the next reset that brings columns sees the
    // difference in number and builds the delegates.
    if (!fDataset || !fDataset->Active()) return;
    const bool readOnly = fDataset->ReadOnly();
    for (int column = 0; column < fDataset->FieldCount(); ++column) {
        auto* delegate =
            new TGridEditorDelegate(GridEditorKind(fDataset->Fields(column)->DataType(), readOnly), this);
        // The first key typed into a cell already edits the record.
        connect(delegate, &TGridEditorDelegate::EditingStarted, this, [this](const QModelIndex& index) {
            Guard([this, index] {
                // A record already in edit or insert state is left as it is; only the first change
                // has to start the edit.
                if (!fDataset || fDataset->State() != dsBrowse) return;
                // The index comes from the proxy: with sorting on, the view's first row may be the
                // dataset's row 7, and without the mapping the wrong record would be edited.
                fDataset->SetRecNo(fProxy->mapToSource(index).row());
                fDataset->Edit();
            });
        });
        connect(delegate, &TGridEditorDelegate::ButtonClicked, this, [this](const QModelIndex& index) {
            // The button may belong to a cell that is not current, and EditBlobField works on the
            // current one.
            fView->setCurrentIndex(index);
            Guard([this] { EditBlobField(); });
        });
        fView->setItemDelegateForColumn(column, delegate);
        fView->setColumnHidden(column, false);
        fDelegates.push_back(delegate);
    }
    FitColumns();
}

void TDataFrame::FitColumns() {
    // The fit concerns the grid alone, so nothing is measured while the cards are in front.
    if (CardViewVisible()) return;
    fView->resizeColumnsToContents();
    for (int column = 0; column < fProxy->columnCount(); ++column) {
        int width = std::min(fView->columnWidth(column), kFitMaxWidth);
        // Room for "(empty BLOB)" beside the button of a BLOB cell.
        const auto* delegate = qobject_cast<TGridEditorDelegate*>(fView->itemDelegateForColumn(column));
        // Applied after the upper limit, so the placeholder's room wins over it. The 32 pixels are
        // added to the text's width for the button.
        if (delegate && delegate->HasButton())
            width = std::max(width, fView->fontMetrics().horizontalAdvance(Tr("(empty BLOB)")) + 32);
        fView->setColumnWidth(column, width);
    }
}

bool TDataFrame::CardViewVisible() const {
    return fLevels->currentWidget() == fCard;
}

// The view's current row follows the dataset's current record.
void TDataFrame::SyncViewToDataset() {
    if (fSyncing || !fDataset || !fDataset->Active()) return;
    // A record being inserted has a row of its own in the model, which InsertRow gives; in the
    // other states the current record's number is its row.
    const int row = fDataset->State() == dsInsert ? fDataset->InsertRow() : fDataset->RecNo();
    if (row < 0 || row >= fModel->rowCount()) return;
    // Moving a view's current row calls CurrentViewRowChanged, which returns at once while this
    // flag is up; otherwise the sync would move the dataset in turn.
    fSyncing = true;
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(fView), static_cast<QAbstractItemView*>(fCard)}) {
        // Each view keeps its own column, so the cursor does not jump to the first cell when the
        // record changes.
        const int column = view->currentIndex().isValid() ? view->currentIndex().column() : 0;
        const QModelIndex index = fProxy->mapFromSource(fModel->index(row, column));
        // A record the filter hides has no row in the proxy; the index is then invalid and the
        // view stays where it was.
        if (index.isValid() && view->currentIndex() != index)
            view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                               QItemSelectionModel::Rows);
    }
    fSyncing = false;
}

// The dataset's current record follows the row the user moved to.
void TDataFrame::CurrentViewRowChanged(const QModelIndex& current) {
    // Only moves made by the user pass: those of the sync, and those the views make while rows
    // come and go, are turned away here.
    if (fSyncing || fModelChanging || !fDataset || !fDataset->Active() || !current.isValid()) return;
    const int row = fProxy->mapToSource(current).row();
    // A move between the cells of one record ends here, so a pending edit is not posted until the
    // user leaves the row.
    if (fDataset->State() == dsInsert && row == fDataset->InsertRow()) return;
    if (fDataset->State() != dsInsert && row == fDataset->RecNo()) return;
    fSyncing = true;
    try {
        // Posts the pending record before the move. The flag is up because posting and moving both
        // make the dataset send signals that would sync the views halfway through.
        fDataset->CheckBrowseMode();
        fDataset->SetRecNo(row);
    } catch (const std::exception& e) {
        fSyncing = false;
        HandleAppException(e);
        // The record could not be left, so the views are put back on it. The flag had to come down
        // first, or this call would return without doing anything.
        SyncViewToDataset();
        return;
    }
    fSyncing = false;
    SyncViewToDataset();
}

// ---------------------------------------------------------------------------
// Status and enabled states

QString TDataFrame::StatusText(int panel) const {
    return panel >= 0 && panel < 4 ? fPanels[panel]->text() : QString();
}

void TDataFrame::UpdateActions() {
    const TSQLite3CustomDataset* ds = fDataset;
    const bool active = ds && ds->Active();
    const bool readOnly = !ds || ds->ReadOnly();
    const bool hasRecords = active && !ds->IsEmpty();
    const bool browsing = active && ds->State() == dsBrowse;

    // Each name must be one that CreateActions gave, since the action found is used without a test
    // for null. A hidden action is disabled too, so that it cannot be triggered by other means.
    auto set = [this](const char* name, bool enabled, bool visible = true) {
        QAction* action = Action(name);
        action->setVisible(visible);
        action->setEnabled(enabled && visible);
    };
    set("actFirst", DatasetActionEnabled(daFirst, ds));
    set("actPrevious", DatasetActionEnabled(daPrior, ds));
    set("actNext", DatasetActionEnabled(daNext, ds));
    set("actLast", DatasetActionEnabled(daLast, ds));
    set("actRefresh", DatasetActionEnabled(daRefresh, ds));
    set("actInsert", DatasetActionEnabled(daInsert, ds), !readOnly);
    set("actCopy", DatasetActionEnabled(daCopy, ds) && browsing, !readOnly);
    set("actDelete", DatasetActionEnabled(daDelete, ds), !readOnly);
    set("actPost", DatasetActionEnabled(daPost, ds), !readOnly);
    set("actCancel", DatasetActionEnabled(daCancel, ds), !readOnly);
    set("actSaveBookmark", hasRecords);
    set("actGotoBookmark", active && fBookmark != 0);
    set("actFilter", true);
    set("actEmptyTable", hasRecords && browsing, !readOnly);
    set("actImport", active, !readOnly);
    set("actExport", hasRecords);
    set("actGenerator", active, !readOnly);
    set("actPrint", hasRecords);
    set("actPrevOffset", active, !readOnly);
    set("actNextOffset", active, !readOnly);
    set("actFetchall", active, !readOnly);
    if (fLimitAction) fLimitAction->setVisible(!readOnly);
    fPageBar->setVisible(!readOnly);
    // Without the generator its two separators would stand side by side.
    fGeneratorSeparator->setVisible(!readOnly);
    set("actCopyGridAll", hasRecords && browsing);
    set("actCopySelected", hasRecords && browsing);
    // Any text on the clipboard offers Paste; whether it fits the table is decided in
    // PasteRecords. Reading the whole content here would be too much for a call made five times a
    // second.
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    set("actPaste", browsing && !readOnly && mime && mime->hasText());
    set("actClone", hasRecords && browsing && !readOnly);
    set("actClearSorting", fProxy->sortColumn() >= 0 && !CardViewVisible());
    set("actBestFit", !CardViewVisible());
    set("actFieldChooser", !fFieldChooser || !fFieldChooser->isVisible());

    if (active) {
        fPanels[0]->setText(Tr("Fetched Records:%1").arg(ds->RecordCount()));
        // RecNo counts from 0, and -1 for no current record is shown as 0.
        fPanels[1]->setText(Tr("Current Record:%1").arg(ds->RecNo() + 1));
        fPanels[2]->setText(
            readOnly ? QString() : Tr("Limit:%1 Offset:%2").arg(ds->RecordLimit()).arg(ds->RecordOffset()));
    } else {
        for (int i = 0; i < 3; ++i)
            fPanels[i]->clear();
    }
}

bool TDataFrame::QueryStatus(TEditOperation operation) {
    // Printing is the only operation the frame answers for; each other one gives false.
    return operation == eoPrint && fDataset && fDataset->Active() && !fDataset->IsEmpty();
}

// ---------------------------------------------------------------------------
// Paging

void TDataFrame::MoveOffset(int step) {
    if (!fDataset) return;
    fView->CommitEditor();
    // A pending record is posted before the rows are read again. If that fails, the exception
    // leaves here with limit and offset unchanged.
    fDataset->CheckBrowseMode();
    fDataset->SetRecordLimit(fLimit->value());
    // Added up in 64 bits, since offset and step may both be near INT_MAX. With a page of 1000,
    // going back from offset 500 gives -500, which becomes 0; with a page of 0 the step is 0 and
    // the offset stays.
    const long long offset = static_cast<long long>(fDataset->RecordOffset()) + step;
    fDataset->SetRecordOffset(int(std::clamp<long long>(offset, 0, INT_MAX)));
    fDataset->Refresh();
    FitColumns();
}

void TDataFrame::FetchAll() {
    if (!fDataset) return;
    fView->CommitEditor();
    fDataset->CheckBrowseMode();
    // A limit of 0 reads without an end. The offset is not touched, and the box keeps its page
    // size for the next paging step.
    fDataset->SetRecordLimit(0);
    fDataset->Refresh();
    FitColumns();
}

// ---------------------------------------------------------------------------
// Clipboard

std::vector<int> TDataFrame::AllRows() const {
    // Rows of the proxy: records filtered out are not among them, and the order is the one on
    // screen.
    std::vector<int> rows;
    for (int row = 0; row < fProxy->rowCount(); ++row)
        rows.push_back(row);
    return rows;
}

std::vector<int> TDataFrame::SelectedRows() const {
    const QAbstractItemView* view = CardViewVisible() ? static_cast<const QAbstractItemView*>(fCard) : fView;
    std::vector<int> rows;
    // The selection lists cells, so a row comes once per selected cell: rows 4 and 2 in a grid of
    // three columns give 4, 4, 4, 2, 2, 2, and the sorting and removal below leave 2, 4.
    for (const QModelIndex& index : view->selectionModel()->selectedIndexes())
        rows.push_back(index.row());
    // With nothing selected the current row is taken, so the command still has a record to copy.
    if (rows.empty() && view->currentIndex().isValid()) rows.push_back(view->currentIndex().row());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// Writes the caption line and then one line per record, visible columns only, in the form
// ParseRecordsText reads. The rows are proxy rows, as AllRows and SelectedRows give them.
QString TDataFrame::RecordsText(const std::vector<int>& rows) const {
    QStringList lines;
    QStringList captions;
    std::vector<int> columns;
    for (int column = 0; column < fProxy->columnCount(); ++column) {
        if (fView->isColumnHidden(column)) continue;
        columns.push_back(column);
        captions << fProxy->headerData(column, Qt::Horizontal).toString();
    }
    for (QString& caption : captions)
        caption = RecordTextValue(caption);
    lines << captions.join(u'\t');
    for (int row : rows) {
        QStringList values;
        for (int column : columns)
            values << RecordTextValue(fProxy->index(row, column).data(Qt::DisplayRole).toString());
        lines << values.join(u'\t');
    }
    // The last line is ended too, so that a final record of one empty value is kept: caption a and
    // that record give a, LF, LF, read as two lines, while a, LF alone would be read as one.
    return lines.join(u'\n') + u'\n';
}

void TDataFrame::CopyRecords(bool all) {
    if (!fDataset || !fDataset->Active()) return;
    fView->CommitEditor();
    const std::vector<int> rows = all ? AllRows() : SelectedRows();
    // No parent is given, because the clipboard takes ownership of the data at setMimeData.
    auto* mime = new QMimeData;
    const QString text = RecordsText(rows);
    mime->setText(text);
    QByteArray records;
    QDataStream out(&records, QIODevice::WriteOnly);
    std::vector<int> columns;
    QStringList names;
    for (int column = 0; column < fProxy->columnCount(); ++column)
        if (!fView->isColumnHidden(column)) {
            columns.push_back(column);
            // The field name is stored, not the caption, because the paste looks for its target by
            // FieldName. The proxy does not reorder columns, so a column's number is also the
            // field's index.
            names << fDataset->Fields(column)->FieldName();
        }
    // This order and these types are the layout that ReadCopiedRecords expects; a change here
    // needs a change there and a new kRecordsLayout. The text is included so that the reader can
    // tell whether both still belong together.
    out << kRecordsLayout << text << names << qint32(rows.size()) << qint32(columns.size());
    for (int row : rows)
        for (int column : columns) {
            const QModelIndex index = fProxy->index(row, column);
            const bool isNull = index.data(TDatasetModel::IsNullRole).toBool();
            out << isNull << (isNull ? QVariant() : index.data(TDatasetModel::RawValueRole))
                << qint32(index.data(TDatasetModel::StorageClassRole).toInt());
        }
    mime->setData(kRecordsMime, records);
    QGuiApplication::clipboard()->setMimeData(mime);
}

// With allLines each record is posted as it is added and a progress window can stop the work;
// without it the new record is left in insert state, as Clone Record needs.
void TDataFrame::PasteRecords(bool allLines) {
    if (!fDataset || !fDataset->Active()) return;
    TSQLite3CustomDataset& ds = *fDataset;
    fView->CommitEditor();
    ds.CheckBrowseMode();
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    const QString text = mime ? mime->text() : QString();
    // Our own copy brings its values with their kinds and the names of their
    // columns; any other text is read as tab-separated values.
    TCopiedRecords copied;
    const bool typed = ReadCopiedRecords(mime, text, copied);
    std::vector<QStringList> lines;
    if (!typed) {
        lines = ParseRecordsText(text);
        if (lines.empty()) {
            MsgError(Tr("invalid clipboard data!"));
            return;
        }
    }
    auto fieldNamed = [&ds](const QString& name) {
        // A first pass looks for the exact spelling over all fields and only then is the case
        // ignored, so an exact match further back wins over a loose one in front.
        for (Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive})
            for (int i = 0; i < ds.FieldCount(); ++i)
                if (ds.Fields(i)->FieldName().compare(name, cs) == 0) return i;
        return -1;
    };
    // A first line that names fields of the table (every value of it, each
    // once) is the line of the column captions, not a record.
    QStringList header = copied.Names;
    if (!typed) {
        std::vector<int> named;
        for (const QString& name : lines.front()) {
            const int field = fieldNamed(name);
            // The first name that is unknown or repeated ends the test, and the line then counts
            // as a record. In a table with id and name, the line name, id holds captions, while
            // id, Bob and id, id are data.
            if (field < 0 || std::find(named.begin(), named.end(), field) != named.end()) break;
            named.push_back(field);
        }
        if (int(named.size()) == lines.front().size()) header = lines.front();
    }
    const bool hasHeader = typed || !header.isEmpty();
    // The field each value goes into: by the caption's name, else by place.
    std::vector<int> targets;
    QStringList missing;
    if (hasHeader) {
        for (const QString& name : header) {
            // A missing column keeps its place with -1, so the later values still meet their own
            // fields; the paste loop skips those places.
            targets.push_back(fieldNamed(name));
            if (targets.back() < 0) missing << name;
        }
        if (!missing.isEmpty()) {
            const QString list = missing.join(QLatin1String(", "));
            // With no column in common nothing could be filled in, so there is no question to ask.
            // If only some are missing the user decides, and the default answer is No.
            if (int(missing.size()) == int(header.size())) {
                MsgError(Tr("The table has none of the columns pasted: %1").arg(list));
                return;
            }
            if (!MsgWarningYesNo(Tr("The table has no column of these names: %1").arg(list) + u'\n' +
                                     Tr("Do you want to paste the other columns?"),
                                 daNo))
                return;
        }
    }
    const int recordCount = typed ? int(copied.Rows.size()) : int(lines.size()) - (hasHeader ? 1 : 0);
    // A typed copy has no caption line among its rows but is counted as if it had, so that one
    // loop serves both. Three typed records give lineCount 4, and i runs from 1 to 3 for the rows
    // 0 to 2.
    const int lineCount = recordCount + (hasHeader ? 1 : 0);
    const int last = allLines ? lineCount : std::min(2, lineCount);
    const int firstRecord = hasHeader ? 1 : 0;

    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The loop lets events through so that the window repaints and Cancel works; the disabled
    // views keep the user from changing the dataset meanwhile.
    fView->setEnabled(false);
    fCard->setEnabled(false);
    std::unique_ptr<QProgressDialog> progress;
    if (allLines) {
        progress =
            std::make_unique<QProgressDialog>(Tr("Inserting Data..."), Tr("Cancel"), 0, lineCount, this);
        progress->setWindowTitle(Tr("Inserting Data..."));
        progress->setWindowModality(Qt::WindowModal);
        // Only a flag is set here; the loop reads it after each record, so a record is either
        // added whole or not at all.
        connect(progress.get(), &QProgressDialog::canceled, this, [this] { fPastingCancel = true; });
    }
    fPastingCancel = false;
    for (int i = firstRecord; i < last; ++i) {
        try {
            ds.Append();
            const int record = i - firstRecord;
            const int count = typed ? int(copied.Rows[std::size_t(record)].size()) : int(lines[i].size());
            for (int j = 0; j < count; ++j) {
                // By caption where there is one, else by place. Values beyond the last field give
                // -1 and are dropped; fields the line has no value for are left as Append made
                // them.
                const int field = hasHeader ? (j < int(targets.size()) ? targets[std::size_t(j)] : -1)
                                            : (j < ds.FieldCount() ? j : -1);
                if (field < 0) continue;
                ds.Fields(field)->SetValue(typed ? copied.Rows[std::size_t(record)][std::size_t(j)]
                                                 : TValue(lines[i][j]));
            }
            if (allLines) ds.Post();
        } catch (const std::exception& e) {
            // The failed record is not kept half-made: it is reported and dropped.
            if (ds.State() == dsInsert) ds.Cancel();
            // A No ends the paste; the records posted before the failure stay in the table.
            if (!MsgWarningYesNo(Tr("Paste Failed:") + ErrorText(e) + u'\n' + Tr("Do you want to continue?")))
                break;
        }
        if (progress) progress->setValue(i + 1);
        QApplication::processEvents();
        if (fPastingCancel) break;
    }
    if (progress) progress->hide();
    // Errors were caught inside the loop, so a cancelled or failed paste comes through here as
    // well and the override set before it is taken back exactly once.
    QApplication::restoreOverrideCursor();
    fView->setEnabled(true);
    fCard->setEnabled(true);
    fPastingCancel = false;
    SyncViewToDataset();
}

// ---------------------------------------------------------------------------
// Table commands

namespace {

// The tables of the schema whose rows go when every row of the table is
// deleted (through ON DELETE CASCADE, followed on, with foreign keys on), or
// whose rows are left without their parent row (foreign keys off): those
// holding a row whose key to it is set.
QStringList TablesTouchedByEmptying(TBkSqlite3DB& db, const QString& schema, const QString& table) {
    // One foreign key of a table: the child holds it, the parent is what it points to, and a key
    // over several columns has all of them in columns.
    struct TKey {
        QString child;
        QString parent;
        QStringList columns;
        bool cascade;
    };
    std::vector<TKey> keys;
    const TStatementResult tables = RunStatement(
        db, QStringLiteral("SELECT name FROM %1 WHERE type='table'").arg(MasterTableSql(schema)));
    for (const QVariantList& row : tables.Rows) {
        const QString child = row.value(0).toString();
        TStatementResult list;
        try {
            list = RunStatement(db, QStringLiteral("PRAGMA %1foreign_key_list(%2)")
                                        .arg(PragmaSchemaSql(schema), QuoteIdentifier(child)));
        } catch (const std::exception&) {
            continue; // a table the engine cannot read here (a virtual table's missing module)
        }
        // id, seq, table, from, to, on_update, on_delete, match
        for (const QVariantList& key : list.Rows) {
            // A key over two columns is listed as two rows, with seq 0 and 1. The second is added
            // to the key just made, which relies on the rows of one key following each other.
            if (key.value(1).toInt() != 0 && !keys.empty() && keys.back().child == child) {
                keys.back().columns << key.value(3).toString();
                continue;
            }
            keys.push_back(
                {child,
                 key.value(2).toString(),
                 {key.value(3).toString()},
                 key.value(6).toString().compare(QLatin1String("CASCADE"), Qt::CaseInsensitive) == 0});
        }
    }
    const bool keysOn = db.ForeignKey();
    QStringList touched;
    QStringList parents{table};
    // The list grows while it is walked, so this goes by index. Each child enters it at most once,
    // guarded by touched, and therefore tables that refer to each other in a ring do not keep the
    // loop going.
    for (qsizetype next = 0; next < parents.size(); ++next) {
        for (const TKey& key : keys) {
            if (key.parent.compare(parents[next], Qt::CaseInsensitive) != 0) continue;
            // With foreign keys on, only a cascading key deletes the child's rows; a key with
            // another action adds no table here.
            if (keysOn && !key.cascade) continue;
            // The table being emptied is never listed, even if it refers to itself, and a child
            // found through another key is not asked for again.
            if (key.child.compare(table, Qt::CaseInsensitive) == 0 ||
                touched.contains(key.child, Qt::CaseInsensitive))
                continue;
            QStringList set;
            // A key with a NULL in one of its columns refers to no parent row. For the columns a
            // and b the condition is "a" IS NOT NULL AND "b" IS NOT NULL.
            for (const QString& column : key.columns)
                set << QuoteIdentifier(column) + QStringLiteral(" IS NOT NULL");
            const TStatementResult rows = RunStatement(
                db, QStringLiteral("SELECT EXISTS(SELECT 1 FROM %1 WHERE %2)")
                        .arg(QualifiedObjectName(key.child, schema), set.join(QLatin1String(" AND "))));
            // No row uses this key, so it carries nothing on; another key of the same child may
            // still add it.
            if (rows.Rows.empty() || rows.Rows.front().value(0).toInt() == 0) continue;
            touched << key.child;
            // Without foreign keys nothing follows on from the children.
            if (keysOn) parents << key.child;
        }
    }
    return touched;
}

} // namespace

void TDataFrame::EmptyTable() {
    if (!fDataset || !fDataset->Active() || fDataset->ReadOnly()) return;
    TASQLite3DB* db = fDataset->Connection();
    if (!db) return;
    QString question = Tr("Do you want to empty the table?");
    // The tables concerned can only be found for this kind of connection; for another one the
    // plain question is asked.
    if (auto* bk = dynamic_cast<TBkSqlite3DB*>(db)) {
        const QStringList touched = TablesTouchedByEmptying(*bk, fDatabaseName, fTableName);
        if (!touched.isEmpty())
            question =
                (bk->ForeignKey() ? Tr("Rows of these tables are deleted with it (ON DELETE CASCADE): %1")
                                  : Tr("Rows of these tables are left without their parent row (foreign keys "
                                       "are off): %1"))
                    .arg(touched.join(QLatin1String(", "))) +
                u'\n' + question;
    }
    if (!MsgWarningYesNo(question, daNo)) return;
    // Deletes all rows of the table, including those that the page limit, the filter or a master
    // record keeps out of view.
    db->SQLite3_ExecSQL(QStringLiteral("Delete from ") + QualifiedObjectName(fTableName, fDatabaseName));
    fDataset->Refresh();
    FitColumns();
}

// The cards have no current cell, so there the field last clicked decides, and in the grid the
// current column. Without either the column is negative and nothing opens.
void TDataFrame::EditBlobField() {
    if (!fDataset || !fDataset->Active()) return;
    int column = -1;
    if (CardViewVisible()) {
        column = fCard->FocusedField();
    } else {
        fView->CommitEditor();
        column = fView->currentIndex().column();
    }
    if (column < 0 || column >= fDataset->FieldCount()) return;
    const TField* field = fDataset->Fields(column);
    ShowDataEditor(fDataset, field->FieldName(), field->DataType(), fDataset->ReadOnly());
}

void TDataFrame::FilterData() {
    // The last text is kept as a property of the proxy, so that the question offers it again.
    // Leaving the box without OK changes nothing, while an empty text matches each record and so
    // lifts the filter.
    QString text = fProxy->property("filterText").toString();
    if (InputQueryEx(Tr("Show the records that contain:"), text, false, text) != iqOk) return;
    fProxy->setProperty("filterText", text);
    fProxy->setFilterFixedString(text);
    // The current record may have come back into view or changed its row, so the views look for it
    // again.
    SyncViewToDataset();
}

void TDataFrame::ToggleFieldChooser() {
    // Only shows the chooser; it is closed from its own window. It is built once and kept, while
    // its list is filled anew each time, since the dataset may have changed.
    if (fFieldChooser && fFieldChooser->isVisible()) return;
    if (!fFieldChooser) {
        auto* dialog = new QDialog(this, Qt::Tool);
        dialog->setObjectName(QStringLiteral("FieldChooser"));
        dialog->setWindowTitle(TrNoop("Field Chooser"));
        auto* list = new QListWidget(dialog);
        list->setObjectName(QStringLiteral("lstFields"));
        list->setProperty("noTranslate", true);
        auto* layout = new QVBoxLayout(dialog);
        layout->addWidget(list);
        connect(list, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
            fView->setColumnHidden(item->data(Qt::UserRole).toInt(), item->checkState() != Qt::Checked);
            fCard->viewport()->update();
            // The card height depends on the number of visible columns, so the cards must be laid
            // out again and not only repainted.
            fCard->doItemsLayout();
        });
        TranslateComponent(dialog);
        fFieldChooser = dialog;
    }
    auto* list = fFieldChooser->findChild<QListWidget*>(QStringLiteral("lstFields"));
    // Filling the list must not reach the handler above. At setData a new item has no check state
    // yet and reads as unchecked, so the handler would hide the column, and isColumnHidden below
    // would then confirm it.
    const QSignalBlocker blocker(list);
    list->clear();
    for (int column = 0; column < fProxy->columnCount(); ++column) {
        auto* item = new QListWidgetItem(fProxy->headerData(column, Qt::Horizontal).toString(), list);
        item->setData(Qt::UserRole, column);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(fView->isColumnHidden(column) ? Qt::Unchecked : Qt::Checked);
    }
    fFieldChooser->show();
}

// ---------------------------------------------------------------------------
// Printing

void TDataFrame::PrintReport(QPrinter* printer) const {
    // Builds one HTML table from the rows the proxy shows, so the print has the filter, the order
    // and the visible columns of the grid, and only the records fetched so far.
    QString html = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\"><tr>");
    std::vector<int> columns;
    for (int column = 0; column < fProxy->columnCount(); ++column) {
        if (fView->isColumnHidden(column)) continue;
        columns.push_back(column);
        // Captions and values are escaped, so that a value such as <b> is printed as typed and
        // does not change the table.
        html += QStringLiteral("<th>%1</th>")
                    .arg(fProxy->headerData(column, Qt::Horizontal).toString().toHtmlEscaped());
    }
    html += QStringLiteral("</tr>");
    for (int row = 0; row < fProxy->rowCount(); ++row) {
        html += QStringLiteral("<tr>");
        for (int column : columns)
            html += QStringLiteral("<td>%1</td>")
                        .arg(fProxy->index(row, column).data().toString().toHtmlEscaped());
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table>");
    QTextDocument document;
    document.setDefaultFont(fView->font());
    document.setMetaInformation(QTextDocument::DocumentTitle, Tr("Report"));
    document.setHtml(html);
    document.print(printer);
}

void TDataFrame::Print() {
    if (!QueryStatus(eoPrint)) return;
    QPrinter printer;
    printer.setDocName(Tr("Report"));
    printer.setPageSize(QPageSize(QPageSize::Letter));
    // 12.7 mm is half an inch on each side.
    printer.setPageMargins(QMarginsF(12.7, 12.7, 12.7, 12.7), QPageLayout::Millimeter);
    QPrintPreviewDialog preview(&printer, this);
    // The preview asks for the pages again whenever the paper or the layout changes, so
    // PrintReport may run several times and starts from the records each time.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* target) { PrintReport(target); });
    preview.exec();
}
