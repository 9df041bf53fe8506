// The column grid: the editable grid of typed columns in which the object
// editors edit columns, constraints, foreign keys, index columns and
// triggers. Every value is a string per cell (TColGridModel); each data
// column is served by a column object that draws its cells and owns the
// delegate that edits them: a text edit, a check box, a combo box, or an
// edit whose drop-down holds an SQL text or a check list.
#pragma once

#include "ui/colgridmodel.h"
#include "ui/colpopup.h"

#include <QComboBox>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

class TColGridColumn;
class TColGridDelegate;

class TColumnGrid : public QTableView {
    Q_OBJECT
public:
    explicit TColumnGrid(QWidget* parent = nullptr);
    ~TColumnGrid() override;

    TColGridModel* Model() const { return fModel; }

    // The grid's façade in grid coordinates (row 0 the captions, column 0
    // the fixed column); see TColGridModel.
    int ColCount() const { return fModel->ColCount(); }
    int RowCount() const { return fModel->RowCount(); }
    void SetColCount(int value) { fModel->SetColCount(value); }
    void SetRowCount(int value) { fModel->SetRowCount(value); }
    int FixedCols() const { return fModel->FixedCols(); }
    int FixedRows() const { return fModel->FixedRows(); }
    void SetFixedCols(int value);
    void SetFixedRows(int value);
    QString Cells(int col, int row) const { return fModel->Cells(col, row); }
    void SetCells(int col, int row, const QString& value) { fModel->SetCells(col, row, value); }
    QVariant Objects(int col, int row) const { return fModel->Objects(col, row); }
    void SetObjects(int col, int row, const QVariant& value) { fModel->SetObjects(col, row, value); }
    TColGridStrings& Cols(int index) { return fModel->Cols(index); }
    TColGridStrings& Rows(int index) { return fModel->Rows(index); }
    int Col() const { return fModel->Col(); }
    int Row() const { return fModel->Row(); }
    void SetCol(int value) { fModel->SetCol(value); }
    void SetRow(int value) { fModel->SetRow(value); }
    void InsertRow(int atPos) { fModel->InsertRow(atPos); }
    void DeleteRow(int row) { fModel->DeleteRow(row); }
    void ClearRow(int row) { fModel->ClearRow(row); }
    void MoveRow(int fromIndex, int toIndex) { fModel->MoveRow(fromIndex, toIndex); }
    void MoveColumn(int fromIndex, int toIndex) { fModel->MoveColumn(fromIndex, toIndex); }
    TColGridOptions Options() const { return fModel->Options(); }
    void SetOptions(TColGridOptions options);

    // The colour of selected cells and of the editor's background.
    QColor FocusColor() const { return fFocusColor; }
    void SetFocusColor(const QColor& color) { fFocusColor = color; }
    QFont CaptionFont() const { return fCaptionFont; }
    void SetCaptionFont(const QFont& font);
    void SetDefaultColWidth(int width);
    void SetDefaultRowHeight(int height);

    // Column object number i serves grid column FixedCols + i.
    int ColumnsCount() const { return static_cast<int>(fColumns.size()); }
    TColGridColumn* Columns(int index) const;
    void AddColumn(TColGridColumn* column);
    void RemoveColumn(TColGridColumn* column);
    int IndexOfColumn(const TColGridColumn* column) const;
    // The column object that serves a grid column, or none.
    TColGridColumn* ColumnOf(int gridCol) const { return Columns(gridCol - FixedCols()); }

    // Opens the editor of the current cell when it can show.
    void ShowEditor();
    // Commits and closes the open editor.
    void HideEditor();
    bool EditorMode() const { return fEditor != nullptr; }
    QWidget* Editor() const { return fEditor; }
    // Whether an editor may show on the current cell: editing without row
    // selection, a data cell with a column object, and the grid holding the
    // focus unless goAlwaysShowEditor is set.
    bool CanEditShow() const;

    // Keys on the grid before its own handling; set handled to keep one.
    std::function<void(QKeyEvent* event, bool& handled)> OnKeyDown;
    std::function<void()> OnDblClick;

    // Used by the delegates.
    void EditorOpened(QWidget* editor);
    void EditorClosing(QWidget* editor);
    // Enter, Shift+Enter and, with goTabs, Tab and Shift+Tab from an editor.
    void EditorTab(QWidget* editor, bool forward);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    // Closes the open editor without committing it.
    void DropEditor();
    void SyncCurrent();
    void ApplyDelegates();
    void RowSectionMoved(int logical, int oldVisual, int newVisual);
    void ColumnSectionMoved(int logical, int oldVisual, int newVisual);

    TColGridModel* fModel;
    std::vector<TColGridColumn*> fColumns;
    QPointer<QWidget> fEditor;
    QColor fFocusColor = QColor(0xA6, 0xCA, 0xF0);
    QFont fCaptionFont;
    bool fSyncing = false;
    bool fMovingSection = false;
};

// ---------------------------------------------------------------- column objects

class TColGridColumn : public QObject {
    Q_OBJECT
public:
    explicit TColGridColumn(QObject* parent = nullptr);
    ~TColGridColumn() override;

    QString Caption() const { return fCaption; }
    // Stores the caption and writes it into the caption row of the grid.
    void SetCaption(const QString& caption);
    TColumnGrid* Grid() const { return fGrid; }
    // Leaves the old grid and joins the new one (none: only leaves).
    void SetGrid(TColumnGrid* grid);
    // Its position in the grid's columns; -1 without a grid.
    int Index() const;
    TColGridDelegate* Delegate() const { return fDelegate.get(); }

protected:
    void SetDelegate(std::unique_ptr<TColGridDelegate> delegate);

private:
    friend class TColumnGrid;
    QString fCaption;
    QPointer<TColumnGrid> fGrid;
    std::unique_ptr<TColGridDelegate> fDelegate;
};

class TColGridEditColumn : public TColGridColumn {
    Q_OBJECT
public:
    explicit TColGridEditColumn(QObject* parent = nullptr);
};

// A check box, checked when the cell holds exactly "1"; the editor's check
// is kept by the column, so a cell loaded into it keeps the state the check
// box had when they agree and is rewritten as "1" or "" when they do not.
class TColGridCheckColumn : public TColGridColumn {
    Q_OBJECT
public:
    explicit TColGridCheckColumn(QObject* parent = nullptr);
    bool Checked() const { return fChecked; }
    // Flips the cell's check and writes "1" or "".
    void Toggle(const QModelIndex& index);
    std::function<void()> OnChanged;

private:
    friend class TColGridCheckDelegate;
    bool fChecked = false;
};

enum TColGridComboStyle { csDropDown, csDropDownList };

class TColGridComboboxColumn : public TColGridColumn {
    Q_OBJECT
public:
    explicit TColGridComboboxColumn(QObject* parent = nullptr);
    QStringList Items() const { return fItems; }
    void SetItems(const QStringList& items) { fItems = items; }
    TColGridComboStyle Style() const { return fStyle; }
    void SetStyle(TColGridComboStyle style) { fStyle = style; }
    int DropDownRows() const { return fDropDownRows; }
    void SetDropDownRows(int rows) { fDropDownRows = rows; }
    // Before the list opens, and before a drop-down-list cell loads: a
    // handler may refill Items.
    std::function<void()> OnDropDown;

private:
    QStringList fItems;
    TColGridComboStyle fStyle = csDropDown;
    int fDropDownRows = 7;
};

// Base of the kinds whose editor is an edit with a drop-down.
class TColGridDropDownColumn : public TColGridColumn {
    Q_OBJECT
public:
    using TColGridColumn::TColGridColumn;
    int DropWidth() const { return fDropWidth; }
    void SetDropWidth(int width) { fDropWidth = width; }
    // Before the drop-down opens: a handler may refill the choices.
    std::function<void()> OnDropDown;

private:
    int fDropWidth = 0;
};

class TColGridSynEditColumn : public TColGridDropDownColumn {
    Q_OBJECT
public:
    explicit TColGridSynEditColumn(QObject* parent = nullptr);
    // Handed to the SQL text editor factory when a popup is built.
    void SetHighlighter(QObject* highlighter) { fHighlighter = highlighter; }
    QObject* Highlighter() const { return fHighlighter; }

private:
    QPointer<QObject> fHighlighter;
};

class TColGridCheckListColumn : public TColGridDropDownColumn {
    Q_OBJECT
public:
    explicit TColGridCheckListColumn(QObject* parent = nullptr);
    QStringList AllItems() const { return fAllItems; }
    void SetAllItems(const QStringList& items) { fAllItems = items; }
    bool CanEdit() const { return fCanEdit; }
    void SetCanEdit(bool value) { fCanEdit = value; }

private:
    QStringList fAllItems;
    bool fCanEdit = true;
};

// ---------------------------------------------------------------- delegates and editors

// The delegate base: paints selected cells in the grid's focus colour,
// hands Enter (and Tab with goTabs) to the grid, and commits the editor's
// value on every change, so that a command pressed while a value is half
// typed sees it.
class TColGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TColGridDelegate(TColGridColumn* column) : fColumn(column) {}
    TColGridColumn* Column() const { return fColumn; }
    TColumnGrid* Grid() const { return fColumn->Grid(); }
    // Stores the editor's value into its cell now.
    void Commit(QWidget* editor);

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Registers the editor with the grid and paints it in the focus colour.
    QWidget* Prepare(QWidget* editor) const;
    // True while an editor loads a value, so the load is not committed back.
    mutable bool fLoading = false;

private:
    TColGridColumn* fColumn;
};

class TGridInplaceEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class TGridInplaceCheckBox : public QWidget {
    Q_OBJECT
public:
    TGridInplaceCheckBox(TColGridCheckColumn* column, QWidget* parent);
    bool Checked() const { return fColumn->Checked(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Toggle();
    TColGridCheckColumn* fColumn;
};

class TGridInplaceCombo : public QComboBox {
    Q_OBJECT
public:
    TGridInplaceCombo(TColGridComboboxColumn* column, QWidget* parent);
    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Gives a key to the edit part, then completes typed letters inline.
    void TypeIntoEdit(QKeyEvent* event);
    void CompleteInline();
    // The first item that starts with the edit's text (any case), or -1.
    int FirstMatch() const;
    // Makes row the list's current item (none for -1); scrollOnly shows it
    // at the top of the list and leaves no item current.
    void MarkItem(int row, bool scrollOnly);

    TColGridComboboxColumn* fColumn;
};

// An edit with a drop-down in a grid cell: accepting the popup puts the
// value into the edit, which commits it to the cell.
class TGridInplaceEditList : public TCustomDropDownEdit {
    Q_OBJECT
public:
    TGridInplaceEditList(TColGridDropDownColumn* column, QWidget* parent);
    TColGridDropDownColumn* Column() const { return fColumn; }

protected:
    void BeforeDropDown() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TColGridDropDownColumn* fColumn;
};

class TGridInplaceSynEdit : public TGridInplaceEditList {
    Q_OBJECT
public:
    TGridInplaceSynEdit(TColGridSynEditColumn* column, QWidget* parent);

protected:
    TPopupControl* CreatePopup() override;
};

class TGridInplaceCheckList : public TGridInplaceEditList {
    Q_OBJECT
public:
    TGridInplaceCheckList(TColGridCheckListColumn* column, QWidget* parent);

protected:
    TPopupControl* CreatePopup() override;
};

// The check list of a grid cell: the column's choices, checked by the
// names in the cell's comma text.
class TGridPopupCheckList : public TPopupCheckList {
    Q_OBJECT
public:
    TGridPopupCheckList(TGridInplaceCheckList* edit, TColGridCheckListColumn* column);
    void SetValue(const QString& value) override;

private:
    TColGridCheckListColumn* fColumn;
};
