// The cell editors that every data grid gives its columns by field type: a
// date and time editor, a BLOB cell with a button that opens the field editor,
// a text editor, and read-only variants for grids over read-only datasets.
//
// Every kind paints a NULL as a grey "(NULL)" and an empty BLOB as
// "(empty BLOB)", so NULL, '' and X'' never look alike. A cell editor writes
// its value back only when the user changed it: a value keeps its storage
// class unless the user types a new one.
#pragma once

#include "lib/fieldtype.h"

#include <QStyledItemDelegate>

enum TGridEditorKind {
    gekDefault,      // the view's plain editor
    gekDateTime,     // edtDateTime
    gekBlob,         // edtBlob
    gekText,         // edtText
    gekBlobView,     // edtBlobView
    gekDateTimeView, // edtDateTimeView
    gekDateView,     // edtDateView
    gekTimeView,     // edtTimeView
    gekCurrencyView, // edtCurrencyView
    gekBoolView,     // chkBoolView
    gekIntView,      // edtIntView
    gekFloatView,    // edtFloatView
    gekTextView      // edtTextView
};

// The editor a grid gives a field of the type: editable grids use date and
// time, BLOB and text editors; read-only grids the view kinds.
TGridEditorKind GridEditorKind(TFieldType type, bool readOnly);

class TGridEditorDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TGridEditorDelegate(TGridEditorKind kind, QObject* parent = nullptr);

    TGridEditorKind Kind() const { return fKind; }
    bool ReadOnly() const;
    bool HasButton() const { return fKind == gekBlob || fKind == gekBlobView; }
    // The button of a BLOB cell: a square at the cell's right edge.
    static QRect ButtonRect(const QRect& cell);
    // The text a cell shows in place of its value: "(NULL)", "(empty BLOB)",
    // or empty when the value shows itself.
    static QString PlaceholderText(const QModelIndex& index);
    // The object name of every cell editor the delegates open.
    static QString EditorName() { return QStringLiteral("gridCellEditor"); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

signals:
    // The button of a BLOB cell was pressed.
    void ButtonClicked(const QModelIndex& index);
    // The user changed the text of a cell editor for the first time.
    void EditingStarted(const QModelIndex& index);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    TGridEditorKind fKind;
};
