// The query builder window: an object tree of the database on the left, the
// designer on which tables and views are dropped, ticked and linked, and
// below it the column grid, the SQL editor and the result rows. The link
// options dialog edits one link; TOQBuilderDialog runs the window for an SQL
// editor and keeps the statement confirmed last.
#pragma once

#include "diagram/framedesigner.h"
#include "diagram/qrybuilderengine.h"
#include "diagram/qrybuildersql.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QTableWidget>

class QAction;
class QActionGroup;
class QButtonGroup;
class QLineEdit;
class QMenu;
class QSplitter;
class QTabWidget;
class QTableView;
class QRadioButton;
class TDatasetModel;
class TExplorerFrame;
class TOQBuilderDialog;
class TSQLEditorFrame;

// The column grid: row titles in the fixed column 0, one query column after
// it for each ticked field. Nothing can be selected or edited in place; a
// click on a cell opens the menu of its row.
class TOQBGrid : public QTableWidget, public IQueryColumnGrid {
    Q_OBJECT
public:
    enum TRow { rowField, rowTable, rowAlias, rowShow, rowSort, rowFunction, rowGroup };

    explicit TOQBGrid(QWidget* parent = nullptr);

    // The menus of the rows, made when first asked for (a click on the grid):
    // "Remove" for the Field row, then the Function, Group, Sort and Show menus.
    QMenu* mnuTbl();
    QMenu* mnuFunc();
    QMenu* mnuGroup();
    QMenu* mnuSort();
    QMenu* mnuShow();

    bool IsEmpty() const { return fIsEmpty; }
    // The column last clicked.
    int CurrCol() const { return fCurrCol; }
    QString Cell(int column, int row) const;
    void SetCell(int column, int row, const QString& text);
    // The query columns as the statement assembly reads them.
    QList<TQBColumn> Columns() const;

    // IQueryColumnGrid
    int ColCount() const override { return columnCount(); }
    void Insert(int column, const QString& field, const QString& tableName, const QString& alias) override;
    int FindColumn(const QString& field, const QString& alias) const override;
    void RemoveColumn(int column) override;
    void RemoveColumn4Tbl(const QString& alias) override;
    void Refresh() override;

    // Whether another column has the same Field and Alias.
    bool FindSameColumn(int column) const;
    // The larger of the two texts' widths.
    int MaxSW(const QString& a, const QString& b) const;

    // "Remove" asks the window to untick the column's field and remove it.
    std::function<void(int column)> OnRemove;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QMenu* MakeMenu(QMenu*& menu, const char* name, const QList<const char*>& captions, bool radio);
    void FitColumn(int column);
    void FitRows();
    void MenuPicked(QMenu* menu, QAction* action);

    bool fIsEmpty = true;
    int fCurrCol = 0;
    QMenu* fTbl = nullptr;
    QMenu* fFunc = nullptr;
    QMenu* fGroup = nullptr;
    QMenu* fSort = nullptr;
    QMenu* fShow = nullptr;
};

// The link options dialog: the two sides of a link, its comparison operator
// and its join kind.
class TFormQBLink : public QDialog {
    Q_OBJECT
public:
    explicit TFormQBLink(QWidget* parent = nullptr);

    QString TableName1() const;
    void SetTableName1(const QString& value);
    QString TableName2() const;
    void SetTableName2(const QString& value);
    QString FieldName1() const;
    void SetFieldName1(const QString& value);
    QString FieldName2() const;
    void SetFieldName2(const QString& value);
    int LinkOpt() const;
    void SetLinkOpt(int value);
    int LinkType() const;
    void SetLinkType(int value);
    // "Full Outer" is offered only when the engine can run it.
    void SetFullOuterAllowed(bool value);

    QButtonGroup* JoinOperator() const { return fOperators; }
    QButtonGroup* JoinType() const { return fTypes; }

private:
    QLineEdit* fTexts[4] = {};
    QButtonGroup* fOperators = nullptr;
    QButtonGroup* fTypes = nullptr;
};

class TFormQryBuilder : public QDialog, public ILinkOptionsEditor {
    Q_OBJECT
public:
    TFormQryBuilder(TOQBuilderDialog* dialog, QWidget* parent = nullptr);
    ~TFormQryBuilder() override;

    TOQBuilderDialog* QBDialog() const { return fDialog; }
    TOQBEngine* Engine() const;

    // The tool bar: a tool button for each command.
    QWidget* QBBar = nullptr;
    QAction* btnNew = nullptr;
    QAction* btnPages = nullptr;
    QAction* btnTables = nullptr;
    QAction* btnSQL = nullptr;
    QAction* actRun = nullptr;
    QAction* actStop = nullptr;
    QAction* actOk = nullptr;
    QAction* btnCancel = nullptr;
    TExplorerFrame* ExplorerFrame = nullptr;
    QSplitter* VSplitter = nullptr;
    QSplitter* HSplitter = nullptr;
    TFrameDesigner* FrameDesigner = nullptr;
    QTabWidget* Pages = nullptr;
    QWidget* TabColumns = nullptr;
    QWidget* TabSQL = nullptr;
    QWidget* TabResults = nullptr;
    TOQBGrid* Grid = nullptr;
    // Made on first use (Editor()).
    TSQLEditorFrame* SQLEditorFrame = nullptr;
    // Made on first use (ResultsGrid()).
    QTableView* ResDBGrid = nullptr;
    TDatasetModel* ResDataSource = nullptr;

    // Fills the object tree from the engine's database; errors leave it empty.
    void OpenDatabase();
    // "New Model": no tables, columns, statement or result.
    void ClearAll();
    // "Generate SQL": the statement of the grid, the tables and the links.
    void GenerateSql();
    // "Run Current SQL": the rows of the editor's statement.
    void RunSql();
    // Places a table or view of the database at a client point of the designer.
    TDiagramERTable* DropObject(const QString& schema, const QString& name, QPoint at);
    // The editor's text.
    QString SQL() const;
    // The SQL editor, made when first asked for.
    TSQLEditorFrame* Editor();
    // The results grid, made when first asked for.
    QTableView* ResultsGrid();
    bool Running() const { return fRunning; }

    bool EditLinkOptions(const QString& tableName1, const QString& fieldName1, const QString& tableName2,
                         const QString& fieldName2, int& linkOpt, int& linkType) override;

    void UpdateActions();

public slots:
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RemoveGridColumn(int column);
    void ShowPart(QSplitter* splitter, QWidget* part, bool visible);
    // The tables on the designer and the links between them, as the assembly reads them.
    void CollectModel(QList<TQBTable>& tables, QList<TQBLink>& links) const;

    QPointer<TOQBuilderDialog> fDialog;
    // The schema of each alias handed out in this window.
    QHash<QString, QString> fSchemaOfAlias;
    QHash<QSplitter*, QList<int>> fSplitterSizes;
    bool fRunning = false;
    bool fStopped = false;
};

// Runs the builder window for its engine and keeps the statement confirmed last.
class TOQBuilderDialog : public QObject {
    Q_OBJECT
public:
    explicit TOQBuilderDialog(QObject* parent = nullptr);
    ~TOQBuilderDialog() override;

    TOQBEngine* OQBEngine() const { return fEngine; }
    void SetOQBEngine(TOQBEngine* engine);
    // The statement confirmed last, as lines.
    QStringList SQL;
    // The window while it is open.
    TFormQryBuilder* Form() const { return fForm; }

    // Shows the builder modally; true when it was closed with OK, SQL then
    // holding the statement. False at once when a builder is open already or
    // no engine is set.
    bool Execute(QWidget* parent = nullptr);

private:
    QPointer<TOQBEngine> fEngine;
    QPointer<TFormQryBuilder> fForm;
};
