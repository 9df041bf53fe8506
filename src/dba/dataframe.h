// The data grid frame: the rows of one dataset in a table view and a card
// view, with paging for tables, editing, copying and pasting rows, the field
// editor for BLOB cells, emptying the table and printing.
//
// A table frame (InitDataFrame) edits a table dataset page by page: the limit
// box sets the page size, Previous and Next Offset move by it, Fetch All drops
// the limit. A query frame (InitQueryFrame) shows a read-only dataset and
// hides every command that would change it.
#pragma once

#include "components/dataset.h"
#include "ui/editorutils.h"
#include "ui/translate.h"

#include <QFrame>
#include <QHeaderView>
#include <QListView>
#include <QPointer>
#include <QTableView>

#include <functional>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QPrinter;
class QSortFilterProxyModel;
class QSpinBox;
class QStatusBar;
class QTabWidget;
class QTimer;
class QToolBar;
class TDataFrame;
class TDatasetModel;
class TGridEditorDelegate;

// The dataset commands of grids and the field editor, and when each one is
// enabled: the navigation while the current record is not the first (First,
// Prior) or not the last (Next, Last); Insert when the dataset may be
// modified; Copy and Delete when it may be modified and is not empty; Post
// and Cancel while a record is being edited or inserted; Refresh while open
// and not editing.
enum TDatasetAction {
    daFirst,
    daPrior,
    daNext,
    daLast,
    daRefresh,
    daInsert,
    daCopy,
    daDelete,
    daPost,
    daCancel
};
bool DatasetActionEnabled(TDatasetAction action, const TSQLite3CustomDataset* dataSet);
// Runs the command on the dataset (Copy inserts a new record with the current
// record's values).
void ExecuteDatasetAction(TDatasetAction action, TSQLite3CustomDataset* dataSet);

// The export, CSV import and test-data wizards that the frame opens; tests
// install their own.
class IDataFrameTools {
public:
    virtual ~IDataFrameTools() = default;
    virtual void ShowExportWizard(TDataFrame* frame) = 0;
    virtual void ShowImportWizard(TDataFrame* frame) = 0;
    virtual void ShowDataGenerator(TDataFrame* frame) = 0;
};
IDataFrameTools& DataFrameTools();
// Installs the tools (not owned); nullptr restores the stand-ins. Returns the old ones.
IDataFrameTools* SetDataFrameTools(IDataFrameTools* tools);

// The table view with the row indicator column: each row's number, blue and
// bold while the row is selected.
class TIndicatorHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TIndicatorHeader(QWidget* parent = nullptr);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

class TDataGridView : public QTableView {
    Q_OBJECT
public:
    explicit TDataGridView(QWidget* parent = nullptr);
    // Writes an open cell editor's text into the model and closes the editor.
    void CommitEditor();
};

// The card view: one card a record with a line per visible field. Clicking a
// line makes its field the focused card row.
class TCardView : public QListView {
    Q_OBJECT
public:
    explicit TCardView(QWidget* parent = nullptr);
    int FocusedField() const { return fFocusedField; }
    void SetFocusedField(int column) { fFocusedField = column; }
    std::function<bool(int column)> ColumnHidden;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    int fFocusedField = 0;
};

class TDataFrame : public QFrame, public IEditor, public IMultiLang {
    Q_OBJECT
public:
    explicit TDataFrame(QWidget* parent = nullptr);
    ~TDataFrame() override;

    // A table frame over an editable table dataset: the table is the quoted
    // tableName in the schema databaseName (MAIN when empty). With mappings
    // ("detail=master" lines) the dataset follows masterSource.
    void InitDataFrame(TSQLite3CustomDataset* dataSet, const QString& databaseName, const QString& tableName,
                       const QStringList* mappings = nullptr, TDataSource* masterSource = nullptr);
    // A query frame: the dataset becomes read-only.
    void InitQueryFrame(TSQLite3CustomDataset* dataSet, const QStringList* mappings = nullptr,
                        TDataSource* masterSource = nullptr);
    void RefreshConfig() {}

    TSQLite3CustomDataset* Dataset() const { return fDataset; }
    TDataSource* dsData() const { return fDataSource; }
    QString InsertTableName() const { return fTableName; }
    QString DatabaseName() const { return fDatabaseName; }

    // Moves the page by step rows (limit: the limit box's value; the offset
    // never goes below 0) and reads it.
    void MoveOffset(int step);
    // Reads every row from the current offset on.
    void FetchAll();
    // Pastes the clipboard's records: every line, posting each, or (for a
    // clone) at most two lines, the last record left unposted.
    void PasteRecords(bool allLines);
    // Copies all or the selected records of the visible view: a line of
    // captions, then a line per record, the values separated by tabs.
    void CopyRecords(bool all);
    // Asks, then deletes every row of the table.
    void EmptyTable();
    // Opens the field editor on the focused field of the visible view.
    void EditBlobField();
    // Brings the commands and the status bar up to date (done on a timer).
    void UpdateActions();
    // The text the records would be copied as.
    QString RecordsText(const std::vector<int>& rows) const;

    QAction* Action(const char* name) const;
    QToolBar* tlbData() const { return fToolBar; }
    QSpinBox* seLimit() const { return fLimit; }
    TDataGridView* dgvView() const { return fView; }
    TCardView* dgvCard() const { return fCard; }
    QTabWidget* dgData() const { return fLevels; }
    QStatusBar* statGrid() const { return fStatus; }
    QMenu* pbGrid() const { return fPopup; }
    QString StatusText(int panel) const;
    TDatasetModel* Model() const { return fModel; }
    QSortFilterProxyModel* Proxy() const { return fProxy; }
    bool CardViewVisible() const;

    // IEditor: only printing.
    void Undo() override {}
    void Redo() override {}
    void Copy() override {}
    void Delete() override {}
    void Paste() override {}
    void Cut() override {}
    void SelectAll() override {}
    void Comment() override {}
    void Uncomment() override {}
    bool QueryStatus(TEditOperation operation) override;
    void Find() override {}
    void FindNext() override {}
    void FindPrev() override {}
    void Replace() override {}
    void GotoLine() override {}
    void Print() override;
    // Draws the grid's report (every record, the visible columns) on the printer.
    void PrintReport(QPrinter* printer) const;

    void Retranslate() override;

private:
    QAction* AddAction(const char* name, const char* caption, const char* hint, std::function<void()> run);
    void CreateActions();
    void BindDataset(TSQLite3CustomDataset* dataSet, const QStringList* mappings, TDataSource* masterSource);
    void RebuildViews();
    void FitColumns();
    void ApplyContentStyle();
    void SyncViewToDataset();
    void CurrentViewRowChanged(const QModelIndex& current);
    std::vector<int> SelectedRows() const;
    std::vector<int> AllRows() const;
    void ToggleFieldChooser();
    void FilterData();
    void Guard(const std::function<void()>& action);

    QPointer<TSQLite3CustomDataset> fDataset;
    TDataSource* fDataSource;
    QString fTableName;
    QString fDatabaseName;
    bool fPastingCancel = false;
    bool fSyncing = false;
    bool fModelChanging = false;
    TBookmark fBookmark = 0;

    QToolBar* fToolBar;
    QSpinBox* fLimit;
    QAction* fLimitAction = nullptr;
    QToolBar* fPageBar = nullptr;
    QAction* fGeneratorSeparator = nullptr;
    QTabWidget* fLevels;
    TDataGridView* fView;
    TCardView* fCard;
    QStatusBar* fStatus;
    QLabel* fPanels[4];
    QMenu* fPopup;
    QTimer* fUpdateTimer;
    TDatasetModel* fModel;
    QSortFilterProxyModel* fProxy;
    std::vector<TGridEditorDelegate*> fDelegates;
    QPointer<QWidget> fFieldChooser;
};
