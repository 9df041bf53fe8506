/*
 * Mirrors the log behind LogCollection() in a tree and shows the selected statement in a read-only
 * editor. The constructor first replays the entries already logged through AddLog, then hooks
 * AddLog to the log's OnAdded for those still to come. The destructor undoes that hook. Rows and
 * entries are tied together only by the number in column 0, which is what a deletion hands back to
 * the log. UpdateActions has to follow changes of the selection or of the row count that affect
 * the two buttons.
 */
#include "dba/monitorform.h"

#include "db/logcollection.h"
#include "editor/sqleditorframe.h"
#include "ui/translate.h"

#include <QAction>
#include <QDateTime>
#include <QHeaderView>
#include <QLocale>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Set by the constructor and cleared by the destructor; it does not own the window.
TMonitorForm* gMonitorForm = nullptr;

} // namespace

TMonitorForm* TMonitorForm::Current() {
    return gMonitorForm;
}

TMonitorForm::TMonitorForm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MonitorForm"));
    setWindowTitle(TrNoop("SQL Monitor"));
    resize(800, 500);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    fToolBar = new QToolBar(this);
    fToolBar->setObjectName(QStringLiteral("tlbMonitor"));
    fToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    fDelete = new QAction(TrNoop("Delete current item"), this);
    fDelete->setObjectName(QStringLiteral("actDelete"));
    fClear = new QAction(TrNoop("Clear all"), this);
    fClear->setObjectName(QStringLiteral("actClear"));
    connect(fDelete, &QAction::triggered, this, &TMonitorForm::actDeleteExecute);
    connect(fClear, &QAction::triggered, this, &TMonitorForm::actClearExecute);
    fToolBar->addActions({fDelete, fClear});
    layout->addWidget(fToolBar);

    fSplitter = new QSplitter(Qt::Vertical, this);
    fList = new QTreeWidget(fSplitter);
    fList->setObjectName(QStringLiteral("jlvSql"));
    fList->setRootIsDecorated(false);
    fList->setUniformRowHeights(true);
    fList->setAllColumnsShowFocus(true);
    fList->setSelectionMode(QAbstractItemView::SingleSelection);
    fList->setSelectionBehavior(QAbstractItemView::SelectRows);
    fList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The order is relied on elsewhere: AddLog fills the cells in it, actDeleteExecute reads the
    // number from column 0 and jlvSqlSelectItem the statement from column 3.
    fList->setHeaderLabels(
        {TrNoop("#"), TrNoop("TimeStamp"), TrNoop("Database"), TrNoop("Statement"), TrNoop("Clock Time")});
    // The time stamp's column is widened where the locale's format needs
    // more room in this font.
    int widths[] = {50, 120, 100, 400, 100};
    // A sample with two digits in day, month, hour and minute stands for a wide stamp. If it
    // measures 130 pixels, the column gets 146 instead of 120; a narrow one leaves the 120.
    const QString stamp =
        QLocale().toString(QDateTime(QDate(2000, 12, 28), QTime(23, 58, 58)), QLocale::ShortFormat);
    widths[1] = std::max(widths[1], fList->fontMetrics().horizontalAdvance(stamp) + 16);
    for (int i = 0; i < 5; ++i)
        fList->setColumnWidth(i, widths[i]);
    // Grid lines between the cells. A style sheet that styles the items must
    // also say how a selected one is drawn, or its text is lost in the bar.
    fList->setStyleSheet(QStringLiteral("QTreeView::item { border-right: 1px solid palette(midlight); "
                                        "border-bottom: 1px solid palette(midlight); }"
                                        "QTreeView::item:selected { background: palette(highlight); "
                                        "color: palette(highlighted-text); }"));
    fEditorFrame = new TSQLEditorFrame(fSplitter);
    fEditorFrame->setObjectName(QStringLiteral("SQLEditorFrame"));
    fEditorFrame->SetReadOnly(true);
    fSplitter->addWidget(fList);
    fSplitter->addWidget(fEditorFrame);
    fSplitter->setStretchFactor(0, 3);
    fSplitter->setStretchFactor(1, 1);
    layout->addWidget(fSplitter, 1);
    connect(fList, &QTreeWidget::itemSelectionChanged, this, [this] {
        jlvSqlSelectItem();
        UpdateActions();
    });

    gMonitorForm = this;
    TLogCollection& log = LogCollection();
    // Painting is held back during the replay, so a long log does not redraw the list for each
    // row.
    fList->setUpdatesEnabled(false);
    // AddLog trims as it goes: of 250 entries the last 100 remain listed, while the log keeps them
    // all.
    for (int i = 0; i < log.Count(); ++i)
        AddLog(log.Log(i));
    fList->setUpdatesEnabled(true);
    // The hook captures this, so it must not outlive the window; the destructor clears it.
    log.OnAdded = [this](const TSqlLog& entry) { AddLog(entry); };
    TranslateComponent(this);
    UpdateActions();
}

TMonitorForm::~TMonitorForm() {
    // A window created later takes over both the pointer and the hook. An older one that closes
    // afterwards must leave them alone.
    if (gMonitorForm == this) {
        gMonitorForm = nullptr;
        LogCollection().OnAdded = nullptr;
    }
}

void TMonitorForm::AddLog(const TSqlLog& log) {
    // Makes room before adding, so the list never exceeds kMaxRows. takeTopLevelItem hands the
    // item over to the caller, hence the delete.
    while (fList->topLevelItemCount() >= kMaxRows)
        delete fList->takeTopLevelItem(0);
    auto* item = new QTreeWidgetItem(
        QStringList{QString::number(log.No), QLocale().toString(log.Time, QLocale::ShortFormat), log.Database,
                    log.Statement, QString::number(log.ClockTime)});
    fList->addTopLevelItem(item);
    // Only the step from empty to one row changes what the buttons allow, so later rows skip the
    // update.
    if (fList->topLevelItemCount() == 1) UpdateActions();
}

void TMonitorForm::jlvSqlSelectItem() {
    const QList<QTreeWidgetItem*> selected = fList->selectedItems();
    // With nothing selected the editor keeps its text; the methods that remove rows therefore
    // empty it themselves.
    if (!selected.isEmpty()) fEditorFrame->SetSQL(selected.first()->text(3));
}

void TMonitorForm::actDeleteExecute() {
    const QList<QTreeWidgetItem*> selected = fList->selectedItems();
    if (selected.isEmpty()) return;
    // Read before the item is deleted. The number is used rather than the row's position, because
    // the list may have dropped older rows: with 250 entries logged, row 0 shows the 151st.
    const int no = selected.first()->text(0).toInt();
    // Deleting a tree item also takes it out of its tree.
    delete selected.first();
    fEditorFrame->SetSQL(QString());
    LogCollection().DeleteLog(no);
    UpdateActions();
}

void TMonitorForm::actClearExecute() {
    // Empties the whole log, including entries too old to be listed.
    LogCollection().ClearAll();
    fList->clear();
    fEditorFrame->SetSQL(QString());
    UpdateActions();
}

void TMonitorForm::UpdateActions() {
    fDelete->setEnabled(!fList->selectedItems().isEmpty());
    fClear->setEnabled(fList->topLevelItemCount() > 0);
}
