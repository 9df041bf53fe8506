/*
 * Runs an editable grid on top of Qt's table view, where column objects supply the delegates that
 * paint and edit the cells of their column. The model holds the leading current cell and options;
 * the view is brought into line by SyncCurrent, and moves made in the view go back to the model
 * through currentChanged. A delegate registers the editor it creates with the grid and has it
 * forgotten before it is destroyed. Changes made in an editor are committed as they happen, so the
 * cell already holds the value when the editor closes. Movement keys that an editor ignores travel
 * up to the grid.
 */
#include "ui/colgrid.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionButton>

namespace {

// Draws a check box of the style's indicator size centred in rect.
void DrawCheck(QPainter* painter, const QRect& rect, bool checked, bool enabled, const QWidget* widget) {
    QStyle* style = widget ? widget->style() : QApplication::style();
    const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget);
    const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, widget);
    QStyleOptionButton option;
    // Centred by halving the spare space: a 14 pixel indicator in a cell 64 wide starts 25 pixels
    // from its left edge. In a cell smaller than the indicator the offset turns negative and the
    // box overhangs on both sides.
    option.rect = QRect(rect.left() + (rect.width() - w) / 2, rect.top() + (rect.height() - h) / 2, w, h);
    option.state = (checked ? QStyle::State_On : QStyle::State_Off) |
                   (enabled ? QStyle::State_Enabled : QStyle::State_None);
    if (widget) option.palette = widget->palette();
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, painter, widget);
}

// Climbs the parent chain instead of looking at the direct parent, because an editor sits inside
// the grid's viewport and the line edit of a combo box sits one level deeper still.
TColumnGrid* GridOf(const QWidget* editor) {
    for (QWidget* w = editor ? editor->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* grid = qobject_cast<TColumnGrid*>(w)) return grid;
    return nullptr;
}

// With goAlwaysShowEditor, Left and Home at the start of a line edit (and
// Right and End at its end) move between cells instead of the caret.
bool LeavesEdit(const QLineEdit* edit, const QKeyEvent* event, bool always) {
    const TColumnGrid* grid = GridOf(edit);
    if (!grid || !(grid->Options() & goAlwaysShowEditor)) return false;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // A partial selection keeps the key in the edit, where it first collapses the selection. After
    // a load selects all of "abc" the caret is at 3, so Right leaves the cell at once, while Left
    // still goes to the edit because the caret is not at 0.
    const bool wholeOrNone = !edit->hasSelectedText() || edit->selectedText() == edit->text();
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Home:
        return always || ctrl || (edit->cursorPosition() == 0 && wholeOrNone);
    case Qt::Key_Right:
    case Qt::Key_End:
        return always || ctrl || (edit->cursorPosition() == edit->text().size() && wholeOrNone);
    default:
        return false;
    }
}

// Keys that an editor leaves to the grid.
bool GridKey(const QKeyEvent* event) {
    // Up and Down with Alt stay with the editor, since the combo box opens its list with them.
    // Page Up and Page Down go to the grid whatever the modifiers are.
    const bool alt = event->modifiers() & Qt::AltModifier;
    switch (event->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        return !alt;
    default:
        return false;
    }
}

// The delegate of the columns without a column object: no content, no editor.
class TEmptyDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // Must follow initStyleOption, which fills the text from the model. The item is still
        // drawn through the style, so background and selection look as in the other columns.
        opt.text.clear();
        const QWidget* widget = option.widget;
        (widget ? widget->style() : QApplication::style())
            ->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    }
    // A null editor makes the view open none, even when the edit triggers would allow editing in
    // this column.
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override {
        return nullptr;
    }
};

} // namespace

// ---------------------------------------------------------------- delegates

void TColGridDelegate::Commit(QWidget* editor) {
    // The view answers this signal by calling setModelData for the editor's cell. The signal is
    // not const, which is why the handlers connected in the const createEditor methods cast the
    // const away before calling here.
    emit commitData(editor);
}

// The last step of the createEditor methods here. It colours the editor and registers it with the
// grid; an editor returned without it would be unknown to HideEditor and DropEditor, which work on
// the registered one.
QWidget* TColGridDelegate::Prepare(QWidget* editor) const {
    if (TColumnGrid* grid = Grid()) {
        QPalette palette = editor->palette();
        // Both roles are needed: line edits fill themselves with Base, while the check box editor
        // paints its background with Window.
        palette.setColor(QPalette::Base, grid->FocusColor());
        palette.setColor(QPalette::Window, grid->FocusColor());
        editor->setPalette(palette);
        editor->setAutoFillBackground(true);
        grid->EditorOpened(editor);
    }
    return editor;
}

void TColGridDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
    // The grid has to drop its pointer before the base disposes of the widget, or it would later
    // commit or close an editor that no longer exists.
    if (TColumnGrid* grid = Grid()) grid->EditorClosing(editor);
    QStyledItemDelegate::destroyEditor(editor, index);
}

void TColGridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                            const QModelIndex&) const {
    // The base would fit the editor to the text area that the style computes; here it covers the
    // whole cell, including the margins.
    editor->setGeometry(option.rect);
}

// Runs after the base so that its settings win: a selected cell gets the same colour as an open
// editor, with normal text colour on it, and the alignment is fixed to the left whatever the model
// reports.
void TColGridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (TColumnGrid* grid = Grid()) {
        option->palette.setColor(QPalette::Highlight, grid->FocusColor());
        option->palette.setColor(QPalette::HighlightedText, grid->palette().color(QPalette::Text));
    }
    option->displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
}

// The view installs the delegate as event filter on each editor it opens, so this sees keys before
// the editor does. Returning true consumes the event; a break from the switch hands it on to the
// base filter.
bool TColGridDelegate::eventFilter(QObject* watched, QEvent* event) {
    auto* editor = qobject_cast<QWidget*>(watched);
    TColumnGrid* grid = Grid();
    if (editor && grid && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool alt = key->modifiers() & Qt::AltModifier;
        const bool shift = key->modifiers() & Qt::ShiftModifier;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (alt) break;
            // Enter commits and moves to the next cell, with Shift to the previous one, where the
            // base would commit and close the editor.
            RunGuarded([&] { grid->EditorTab(editor, !shift); });
            return true;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            if (alt) break;
            if (grid->Options() & goTabs) {
                // Qt usually reports Shift+Tab as Key_Backtab, so forward requires Key_Tab and no
                // Shift; both ways of reporting it go backwards.
                RunGuarded([&] { grid->EditorTab(editor, key->key() == Qt::Key_Tab && !shift); });
                return true;
            }
            // Without goTabs, Tab leaves the grid.
            Commit(editor);
            // The same event object goes to the grid's own key handling, which passes Tab on to
            // the base view when goTabs is off. The commit comes first, while the editor still has
            // its place.
            QCoreApplication::sendEvent(grid, event);
            return true;
        case Qt::Key_Escape:
            // The value is in the cell already; Escape keeps the editor.
            return true;
        default:
            break;
        }
    }
    // While its popup is open the editor keeps its place, wherever the
    // window system moves the focus meanwhile.
    // With goAlwaysShowEditor it also stays while another window or a popup
    // is active; the value is in the cell already.
    if (event->type() == QEvent::FocusOut && grid) {
        // Returning false here lets the editor process the focus event itself but skips the base
        // filter, which would commit and close the editor on losing the focus.
        if (auto* drop = qobject_cast<TCustomDropDownEdit*>(editor); drop && drop->DroppedDown())
            return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if ((grid->Options() & goAlwaysShowEditor) &&
            (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason))
            return false;
    }
    bool result = false;
    // The base result is carried out through the captured variable; it stays false, meaning not
    // consumed, unless the guarded call sets it.
    RunGuarded([&] { result = QStyledItemDelegate::eventFilter(watched, event); });
    return result;
}

// Edits a cell as plain text and commits on each text change. fLoading marks changes that come
// from the cell itself, so that loading a value does not write it straight back.
class TColGridEditDelegate : public TColGridDelegate {
public:
    using TColGridDelegate::TColGridDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* edit = new TGridInplaceEdit(parent);
        edit->setFrame(false);
        connect(edit, &QLineEdit::textChanged, this, [this, edit] {
            if (!fLoading) const_cast<TColGridEditDelegate*>(this)->Commit(edit);
        });
        return Prepare(edit);
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* edit = static_cast<QLineEdit*>(editor);
        RunGuarded([&] {
            const QString value = Grid()->Model()->GetEditText(Grid()->Model()->GridCol(index),
                                                               Grid()->Model()->GridRow(index));
            // When the editor already shows the value nothing is touched. A reload that follows
            // the editor's own commit would otherwise move the caret and select everything, and
            // the next typed letter would replace the whole text.
            if (edit->text() == value) return;
            fLoading = true;
            edit->setText(value);
            fLoading = false;
            edit->selectAll();
        });
        // Repeated outside the guarded call because a flag left set would make the textChanged
        // handler skip all later commits.
        fLoading = false;
    }
    // The cast to QLineEdit also holds for the drop-down editors, so the derived delegate can use
    // this method and setEditorData unchanged.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        RunGuarded([&] { model->setData(index, static_cast<QLineEdit*>(editor)->text()); });
    }
};

// Draws and edits a cell as a check box. The state being edited lives in the column object, not in
// the editor widget, so one flag serves whichever row is being edited.
class TColGridCheckDelegate : public TColGridDelegate {
public:
    explicit TColGridCheckDelegate(TColGridCheckColumn* column) : TColGridDelegate(column), fCheck(column) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        opt.text.clear();
        const QWidget* widget = option.widget;
        (widget ? widget->style() : QApplication::style())
            ->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        // The drawn state comes from the display text alone, checked for "1" and unchecked for
        // everything else. The text was cleared from the option above so that it does not show
        // beside the box.
        DrawCheck(painter, option.rect, index.data().toString() == QLatin1String("1"), true, widget);
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        return Prepare(new TGridInplaceCheckBox(fCheck, parent));
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        RunGuarded([&] {
            TColGridModel* model = Grid()->Model();
            const bool checked = model->GetEditText(model->GridCol(index), model->GridRow(index)).trimmed() ==
                                 QLatin1String("1");
            // A state that differs from the check box's is written back at once,
            // normalised to "1" or the empty string.
            if (checked != fCheck->fChecked) {
                fCheck->fChecked = checked;
                model->setData(index, checked ? QStringLiteral("1") : QString());
            }
        });
        // The editor paints the column's flag and gets no change signal of its own, so it has to
        // be told to repaint.
        editor->update();
    }
    void setModelData(QWidget*, QAbstractItemModel* model, const QModelIndex& index) const override {
        RunGuarded([&] { model->setData(index, fCheck->Checked() ? QStringLiteral("1") : QString()); });
    }
    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        // A click toggles at once, also the click that makes the cell current.
        if (event->type() != QEvent::MouseButtonRelease) return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        TColumnGrid* grid = Grid();
        // The release must fall inside the cell, so a press that is dragged off the cell before
        // release toggles nothing.
        if (mouse->button() != Qt::LeftButton || !grid || !option.rect.contains(mouse->position().toPoint()))
            return false;
        if (!(grid->Options() & goEditing) || (grid->Options() & goRowSelect)) return false;
        RunGuarded([&] { fCheck->Toggle(index); });
        // True tells the view that the click has been used, so it does not also start an edit for
        // it.
        return true;
    }

private:
    TColGridCheckColumn* fCheck;
};

// Edits a cell with a combo box, either as free text with suggestions (csDropDown) or as a choice
// from the list (csDropDownList). As in the text delegate, fLoading keeps changes made while
// loading from being committed.
class TColGridComboDelegate : public TColGridDelegate {
public:
    explicit TColGridComboDelegate(TColGridComboboxColumn* column)
        : TColGridDelegate(column), fCombo(column) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* combo = new TGridInplaceCombo(fCombo, parent);
        auto commit = [this, combo] {
            if (!fLoading) const_cast<TColGridComboDelegate*>(this)->Commit(combo);
        };
        connect(combo, &QComboBox::editTextChanged, this, commit);
        // Both signals are needed: without a line edit the combo box reports a new choice through
        // its index, while typing in an editable one may change the text without changing the
        // index.
        connect(combo, &QComboBox::currentIndexChanged, this, commit);
        return Prepare(combo);
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* combo = static_cast<QComboBox*>(editor);
        RunGuarded([&] {
            TColGridModel* model = Grid()->Model();
            // For a pure list the handler runs before the value is looked up, because it may fill
            // the items and findText below can select just what is already in them.
            if (fCombo->Style() == csDropDownList && fCombo->OnDropDown) fCombo->OnDropDown();
            const QString value = model->GetEditText(model->GridCol(index), model->GridRow(index));
            fLoading = true;
            // The list is rebuilt when its items or their order differ. Clearing empties the edit
            // as well, so the text is saved and put back for an editable combo box.
            if (Items(combo) != fCombo->Items()) {
                const QString text = combo->currentText();
                combo->clear();
                combo->addItems(fCombo->Items());
                if (combo->isEditable()) combo->setEditText(text);
            }
            if (fCombo->Style() == csDropDownList) {
                // The match is exact and case-sensitive: with the items "a" and "b", the value "B"
                // gives -1 and the combo box shows no choice.
                combo->setCurrentIndex(combo->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive));
            } else if (combo->currentText() != value) {
                // A value loaded is selected whole, so that typing replaces it.
                combo->setEditText(value);
                combo->lineEdit()->selectAll();
            }
            fLoading = false;
        });
        fLoading = false;
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        RunGuarded([&] { model->setData(index, static_cast<QComboBox*>(editor)->currentText()); });
    }
    static QStringList Items(const QComboBox* combo) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }

private:
    TColGridComboboxColumn* fCombo;
};

// The drop-down kinds load and store their edit's text as the text column does.
class TColGridDropDownDelegate : public TColGridEditDelegate {
public:
    explicit TColGridDropDownDelegate(TColGridDropDownColumn* column)
        : TColGridEditDelegate(column), fDrop(column) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        TGridInplaceEditList* edit = nullptr;
        // The kind of column selects the editor. Whatever is not a TColGridSynEditColumn is cast
        // to the check list column without a test, so another kind of drop-down column needs its
        // own branch here before it may use this delegate.
        if (auto* sql = qobject_cast<TColGridSynEditColumn*>(fDrop))
            edit = new TGridInplaceSynEdit(sql, parent);
        else
            edit = new TGridInplaceCheckList(static_cast<TColGridCheckListColumn*>(fDrop), parent);
        edit->setFrame(false);
        edit->SetDropWidth(fDrop->DropWidth());
        connect(edit, &QLineEdit::textChanged, this, [this, edit] {
            if (!fLoading) const_cast<TColGridDropDownDelegate*>(this)->Commit(edit);
        });
        return Prepare(edit);
    }

private:
    TColGridDropDownColumn* fDrop;
};

// ---------------------------------------------------------------- editors

void TGridInplaceEdit::keyPressEvent(QKeyEvent* event) {
    // An ignored key event is offered by Qt to the parent widget, which is how it climbs to the
    // grid. Keys handled by the line edit stop there.
    if (GridKey(event) || LeavesEdit(this, event, false)) {
        event->ignore(); // the grid moves
        return;
    }
    QLineEdit::keyPressEvent(event);
}

TGridInplaceCheckBox::TGridInplaceCheckBox(TColGridCheckColumn* column, QWidget* parent)
    : QWidget(parent), fColumn(column) {
    // A plain QWidget takes no focus by default; without this Space would never reach the editor.
    setFocusPolicy(Qt::StrongFocus);
}

void TGridInplaceCheckBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Prepare set the Window role to the grid's focus colour, so this fill makes the editor look
    // like the other kinds of editor.
    painter.fillRect(rect(), palette().color(QPalette::Window));
    DrawCheck(&painter, rect(), fColumn->Checked(), isEnabled(), this);
}

void TGridInplaceCheckBox::Toggle() {
    TColumnGrid* grid = GridOf(this);
    if (!grid) return;
    // Toggles the grid's current cell, which is the one this editor stands on. The column writes
    // the cell and keeps the new state; the widget then repaints from it.
    RunGuarded([&] { fColumn->Toggle(grid->currentIndex()); });
    update();
}

void TGridInplaceCheckBox::keyPressEvent(QKeyEvent* event) {
    // Auto-repeat is left out so that holding Space down toggles once instead of flickering
    // between the states.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        Toggle();
        return;
    }
    event->ignore(); // arrows and the rest go to the grid
}

void TGridInplaceCheckBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Toggle();
}

TGridInplaceCombo::TGridInplaceCombo(TColGridComboboxColumn* column, QWidget* parent)
    : QComboBox(parent), fColumn(column) {
    setFrame(false);
    // The style decides whether a line edit exists at all, and the methods below test lineEdit()
    // to tell the two styles apart. NoInsert keeps Enter from adding typed text to the item list.
    setEditable(column->Style() == csDropDown);
    setInsertPolicy(QComboBox::NoInsert);
    // The cell completes typed text itself (CompleteInline): the combo box's
    // own completer would put the item's letters in place of the typed ones.
    if (lineEdit()) setCompleter(nullptr);
    // The delegate connects its commit handlers after this constructor has run, so the index
    // change caused by filling the list writes nothing to the cell.
    addItems(column->Items());
    // While the list is open the keys go to its view rather than to the combo box; the filter is
    // what lets typing continue in the edit.
    view()->installEventFilter(this);
}

void TGridInplaceCombo::showPopup() {
    RunGuarded([this] {
        if (fColumn->OnDropDown) fColumn->OnDropDown();
        const QStringList items = fColumn->Items();
        bool same = items.size() == count();
        for (int i = 0; same && i < count(); ++i)
            same = itemText(i) == items[i];
        // Rebuilt when the items differ. The blocker matters: clear() changes index and text, and
        // without it the commit handlers would store those passing values in the cell. The choice
        // is restored by text, since its position may have changed.
        if (!same) {
            const QString text = currentText();
            const QSignalBlocker blocker(this);
            clear();
            addItems(items);
            if (isEditable())
                setEditText(text);
            else
                setCurrentIndex(findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
        }
    });
    if (!lineEdit()) {
        QComboBox::showPopup();
        return;
    }
    // Opening the list changes nothing in the edit: the typed text, the caret
    // and the completed part stay as they are.
    const QString text = lineEdit()->text();
    const int start = lineEdit()->selectionStart();
    const int length = lineEdit()->selectionLength();
    const int cursor = lineEdit()->cursorPosition();
    QComboBox::showPopup();
    // The text goes first because setText drops any selection. Restoring selection or caret before
    // it would be lost.
    if (lineEdit()->text() != text) lineEdit()->setText(text);
    if (length > 0)
        lineEdit()->setSelection(start, length);
    else
        lineEdit()->setCursorPosition(cursor);
    // The list marks the item that the text names, or none.
    MarkItem(findText(text, Qt::MatchFixedString), false);
}

// Sets which item the open list treats as chosen. With scrollOnly the item is brought to the top
// but nothing becomes current. The difference counts in eventFilter, where a valid current index
// makes Enter take the marked item and an invalid one keeps the typed text. A negative row means
// no item.
void TGridInplaceCombo::MarkItem(int row, bool scrollOnly) {
    QAbstractItemView* list = view();
    const QModelIndex index = row < 0 ? QModelIndex() : model()->index(row, modelColumn(), rootModelIndex());
    if (scrollOnly) {
        list->selectionModel()->clear();
        list->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        if (index.isValid()) list->scrollTo(index, QAbstractItemView::PositionAtTop);
        return;
    }
    if (index.isValid()) {
        list->setCurrentIndex(index);
    } else {
        list->selectionModel()->clear();
        list->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
}

int TGridInplaceCombo::FirstMatch() const {
    const QString text = lineEdit() ? lineEdit()->text() : QString();
    // An empty prefix would match the first item, so it is answered with -1. Otherwise the search
    // ignores case: with "Alpha" and "beta", the text "B" gives 1.
    if (text.isEmpty()) return -1;
    return findText(text, Qt::MatchStartsWith);
}

void TGridInplaceCombo::TypeIntoEdit(QKeyEvent* event) {
    QLineEdit* edit = lineEdit();
    const QString before = edit->text();
    // Straight to the edit, as the combo box itself does: a key the edit
    // leaves must not come back to the combo box as its parent.
    static_cast<QObject*>(edit)->event(event);
    const QString text = event->text();
    const bool typed = !text.isEmpty() && text[0].isPrint() && !(event->modifiers() & Qt::ControlModifier);
    // Completion follows typed letters and not deletions. After "al" was completed to "alpha",
    // Backspace removes the selected "pha"; completing again at that point would put it straight
    // back.
    if (typed && edit->text() != before) CompleteInline();
    // Accepted in any case, so that a key the edit has no use for does not climb on to the grid
    // and move the cell.
    event->accept();
}

void TGridInplaceCombo::CompleteInline() {
    // Only at the end of the text: the first item that starts with the typed
    // letters (in their case) adds its remaining letters, selected, so that
    // the next key replaces them.
    QLineEdit* edit = lineEdit();
    const QString text = edit->text();
    if (text.isEmpty() || edit->hasSelectedText() || edit->cursorPosition() != text.size()) return;
    for (int i = 0; i < count(); ++i) {
        const QString item = itemText(i);
        // An item equal to the text has nothing to add and is skipped, but a longer one after it
        // can still match.
        if (item.size() > text.size() && item.startsWith(text, Qt::CaseSensitive)) {
            edit->setText(item);
            // The negative length selects backwards and leaves the caret after the typed part.
            // Typing "al" with the item "alpha" sets the selection to (5, -3): "pha" is selected,
            // the caret is at 2, and a following "p" gives "alp". Since setText reports a change,
            // the completed word is committed too.
            edit->setSelection(item.size(), int(text.size()) - int(item.size()));
            return;
        }
    }
}

void TGridInplaceCombo::keyPressEvent(QKeyEvent* event) {
    const bool alt = event->modifiers() & Qt::AltModifier;
    if (((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && alt) || event->key() == Qt::Key_F4) {
        showPopup();
        return;
    }
    if (GridKey(event) ||
        (lineEdit() ? LeavesEdit(lineEdit(), event, false) : LeavesEdit(nullptr, event, true))) {
        event->ignore();
        return;
    }
    const QString text = event->text();
    const bool typed = !text.isEmpty() && text[0].isPrint() && !(event->modifiers() & Qt::ControlModifier);
    if (lineEdit())
        TypeIntoEdit(event);
    else
        QComboBox::keyPressEvent(event);
    // Typing opens the list.
    if (typed && !view()->isVisible()) showPopup();
}

bool TGridInplaceCombo::eventFilter(QObject* watched, QEvent* event) {
    if (watched != view() || event->type() != QEvent::KeyPress) return QComboBox::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool alt = key->modifiers() & Qt::AltModifier;
    switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Tab leaves the cell with its value, also while the list is open.
        if (alt) break;
        hidePopup();
        // Sent to the combo box itself, so that it passes through the delegate's filter on the
        // editor, which commits and moves to the next cell. The list is closed first because the
        // delegate would otherwise act with the popup still open.
        QCoreApplication::sendEvent(this, event);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Alt+arrow closes the list with the marked item; a plain arrow with
        // nothing marked starts at the item the typed text begins.
        if (!lineEdit() || alt || view()->currentIndex().isValid()) break;
        MarkItem(std::max(FirstMatch(), key->key() == Qt::Key_Down ? 0 : count() - 1), false);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With nothing chosen the list closes and the typed text stays.
        if (view()->currentIndex().isValid()) break;
        hidePopup();
        return true;
    default:
        break;
    }
    // While the list is open, typing goes on in the edit: the list shows the
    // first item that starts with the text but chooses none.
    if (QLineEdit* edit = lineEdit()) {
        const QString text = key->text();
        const bool typed = !text.isEmpty() && text[0].isPrint() && !(key->modifiers() & Qt::ControlModifier);
        const bool editing = key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete ||
                             key->key() == Qt::Key_Left || key->key() == Qt::Key_Right ||
                             key->key() == Qt::Key_Home || key->key() == Qt::Key_End ||
                             key->matches(QKeySequence::SelectAll);
        if (typed || editing) {
            const QString before = edit->text();
            TypeIntoEdit(key);
            // Scrolls without choosing, so that a following Enter keeps what was typed. Caret keys
            // leave the text equal and so do not disturb the list.
            if (edit->text() != before) MarkItem(FirstMatch(), true);
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

TGridInplaceEditList::TGridInplaceEditList(TColGridDropDownColumn* column, QWidget* parent)
    : TCustomDropDownEdit(parent), fColumn(column) {}

void TGridInplaceEditList::BeforeDropDown() {
    if (fColumn->OnDropDown) fColumn->OnDropDown();
}

void TGridInplaceEditList::keyPressEvent(QKeyEvent* event) {
    // While the popup is open these keys belong to the drop-down edit; passing them on would move
    // the grid away from under the open popup.
    if ((GridKey(event) || LeavesEdit(this, event, false)) && !DroppedDown()) {
        event->ignore();
        return;
    }
    TCustomDropDownEdit::keyPressEvent(event);
}

TGridInplaceSynEdit::TGridInplaceSynEdit(TColGridSynEditColumn* column, QWidget* parent)
    : TGridInplaceEditList(column, parent) {}

TPopupControl* TGridInplaceSynEdit::CreatePopup() {
    // The cast holds because the constructor accepts no other kind of column than
    // TColGridSynEditColumn.
    return new TPopupSqlText(this, static_cast<TColGridSynEditColumn*>(Column())->Highlighter());
}

TGridInplaceCheckList::TGridInplaceCheckList(TColGridCheckListColumn* column, QWidget* parent)
    : TGridInplaceEditList(column, parent) {
    // Typing and pasting are blocked, but setText still works, so a value can be loaded from the
    // cell and set by code.
    setReadOnly(true);
}

TPopupControl* TGridInplaceCheckList::CreatePopup() {
    return new TGridPopupCheckList(this, static_cast<TColGridCheckListColumn*>(Column()));
}

TGridPopupCheckList::TGridPopupCheckList(TGridInplaceCheckList* edit, TColGridCheckListColumn* column)
    : TPopupCheckList(edit), fColumn(column) {}

void TGridPopupCheckList::SetValue(const QString& value) {
    QList<TCheckListItem> items;
    for (const QString& text : fColumn->AllItems())
        items.append({text, nullptr});
    // The items are taken from the column anew each time a value is set. Filling has to come
    // before checking, because CheckByText marks entries of the list that Fill has just built.
    Fill(items, {});
    CheckByText(value);
}

// ---------------------------------------------------------------- column objects

TColGridColumn::TColGridColumn(QObject* parent) : QObject(parent) {}

TColGridColumn::~TColGridColumn() {
    // Detaches while the delegate still exists: RemoveColumn closes the editor and takes the
    // delegate out of the view, which does not own it. The delegate itself goes after this body,
    // with the members.
    SetGrid(nullptr);
}

// The column owns its delegate. The derived constructors call this, so the delegate is in place
// before the finished column is added to a grid and ApplyDelegates asks for it.
void TColGridColumn::SetDelegate(std::unique_ptr<TColGridDelegate> delegate) {
    fDelegate = std::move(delegate);
}

void TColGridColumn::SetCaption(const QString& caption) {
    fCaption = caption;
    if (!fGrid || fGrid->FixedRows() < 1) return;
    // Index counts column objects and grid columns include the fixed ones: with one fixed column,
    // the object at index 2 writes its caption to column 3 of row 0. Without a grid, a fixed row
    // or such a column the caption is just stored.
    const int col = fGrid->FixedCols() + Index();
    if (col < fGrid->ColCount()) fGrid->SetCells(col, 0, caption);
}

// Moving a column between grids belongs here, since the old grid is left before the new one is
// entered; AddColumn alone does not detach it from a former grid. The early return makes setting
// the same grid harmless.
void TColGridColumn::SetGrid(TColumnGrid* grid) {
    if (grid == fGrid) return;
    if (fGrid) fGrid->RemoveColumn(this);
    fGrid = grid;
    if (fGrid) fGrid->AddColumn(this);
}

int TColGridColumn::Index() const {
    return fGrid ? fGrid->IndexOfColumn(this) : -1;
}

TColGridEditColumn::TColGridEditColumn(QObject* parent) : TColGridColumn(parent) {
    SetDelegate(std::make_unique<TColGridEditDelegate>(this));
}

TColGridCheckColumn::TColGridCheckColumn(QObject* parent) : TColGridColumn(parent) {
    SetDelegate(std::make_unique<TColGridCheckDelegate>(this));
}

void TColGridCheckColumn::Toggle(const QModelIndex& index) {
    TColumnGrid* grid = Grid();
    if (!grid || !index.isValid()) return;
    TColGridModel* model = grid->Model();
    // Reads the cell instead of flipping fChecked, because the flag may belong to another row when
    // a click hits a cell that was not being edited. "1" becomes empty, anything else becomes "1".
    fChecked = model->Cells(model->GridCol(index), model->GridRow(index)).trimmed() != QLatin1String("1");
    // The flag is already new at this point, so a reload of the open editor during the write finds
    // cell and flag in agreement and does not write again.
    model->setData(index, fChecked ? QStringLiteral("1") : QString());
    if (OnChanged) OnChanged();
}

TColGridComboboxColumn::TColGridComboboxColumn(QObject* parent) : TColGridColumn(parent) {
    SetDelegate(std::make_unique<TColGridComboDelegate>(this));
}

TColGridSynEditColumn::TColGridSynEditColumn(QObject* parent) : TColGridDropDownColumn(parent) {
    SetDelegate(std::make_unique<TColGridDropDownDelegate>(this));
}

TColGridCheckListColumn::TColGridCheckListColumn(QObject* parent) : TColGridDropDownColumn(parent) {
    SetDelegate(std::make_unique<TColGridDropDownDelegate>(this));
}

// ---------------------------------------------------------------- grid

TColumnGrid::TColumnGrid(QWidget* parent) : QTableView(parent), fModel(new TColGridModel(this)) {
    setModel(fModel);
    setItemDelegate(new TEmptyDelegate(this));
    horizontalHeader()->setDefaultSectionSize(64);
    verticalHeader()->setDefaultSectionSize(24);
    verticalHeader()->setMinimumSectionSize(8);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    connect(fModel, &TColGridModel::CurrentMoved, this, &TColumnGrid::SyncCurrent);
    connect(fModel, &TColGridModel::EditorModeOff, this, &TColumnGrid::HideEditor);
    // Inserting, removing or moving rows and columns can shift the view's current index away from
    // the model's current cell, so each of these signals is followed by a sync.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved,
                        &QAbstractItemModel::columnsInserted, &QAbstractItemModel::columnsRemoved})
        connect(fModel, signal, this, &TColumnGrid::SyncCurrent);
    connect(fModel, &QAbstractItemModel::rowsMoved, this, &TColumnGrid::SyncCurrent);
    connect(fModel, &QAbstractItemModel::columnsMoved, this, &TColumnGrid::SyncCurrent);
    // A reset can change the fixed rows and columns as well as the column count, and it
    // invalidates the view's current index. Header visibility, delegates and current cell are
    // therefore all set again.
    connect(fModel, &QAbstractItemModel::modelReset, this, [this] {
        horizontalHeader()->setVisible(fModel->FixedRows() > 0);
        verticalHeader()->setVisible(fModel->FixedCols() > 0);
        ApplyDelegates();
        SyncCurrent();
    });
    connect(verticalHeader(), &QHeaderView::sectionMoved, this, &TColumnGrid::RowSectionMoved);
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, &TColumnGrid::ColumnSectionMoved);
    SetOptions(fModel->Options());
    SyncCurrent();
}

// Columns are not owned and may outlive the grid. With the pointer cleared, SetGrid(nullptr) in
// their destructor returns at once instead of calling into a destroyed grid.
TColumnGrid::~TColumnGrid() {
    for (TColGridColumn* column : fColumns)
        column->fGrid = nullptr;
}

void TColumnGrid::SetFixedCols(int value) {
    fModel->SetFixedCols(value);
}

void TColumnGrid::SetFixedRows(int value) {
    fModel->SetFixedRows(value);
}

void TColumnGrid::SetOptions(TColGridOptions options) {
    fModel->SetOptions(options);
    // goRowSelect outweighs goEditing: with both set, no edit trigger remains and an open editor
    // is closed below.
    const bool editing = (options & goEditing) && !(options & goRowSelect);
    setSelectionBehavior(options & goRowSelect ? SelectRows : SelectItems);
    setSelectionMode(options & goRangeSelect ? ContiguousSelection : SingleSelection);
    EditTriggers triggers = NoEditTriggers;
    if (editing) {
        triggers = DoubleClicked | EditKeyPressed | AnyKeyPressed | SelectedClicked;
        // CurrentChanged makes the view open the editor whenever the current cell changes, which
        // is what keeps one showing as the user moves.
        if (options & goAlwaysShowEditor) triggers |= CurrentChanged;
    }
    setEditTriggers(triggers);
    // QTableView has one switch for its grid lines, so either of the two options shows both
    // directions.
    setShowGrid(options & (goVertLine | goHorzLine));
    setTabKeyNavigation(options & goTabs);
    // Fixed stops the user from dragging the section borders; sizes set from code still apply.
    horizontalHeader()->setSectionResizeMode(options & goColSizing ? QHeaderView::Interactive
                                                                   : QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(options & goRowSizing ? QHeaderView::Interactive
                                                                 : QHeaderView::Fixed);
    verticalHeader()->setSectionsMovable(options & goRowMoving);
    horizontalHeader()->setSectionsMovable(options & goColMoving);
    horizontalHeader()->setVisible(fModel->FixedRows() > 0);
    verticalHeader()->setVisible(fModel->FixedCols() > 0);
    if (!editing) HideEditor();
}

void TColumnGrid::SetCaptionFont(const QFont& font) {
    fCaptionFont = font;
    horizontalHeader()->setFont(font);
    viewport()->update();
}

void TColumnGrid::SetDefaultColWidth(int width) {
    horizontalHeader()->setDefaultSectionSize(width);
}

void TColumnGrid::SetDefaultRowHeight(int height) {
    verticalHeader()->setDefaultSectionSize(height);
}

// Out-of-range indexes give null, which ApplyDelegates uses to clear the slots behind the last
// column object.
TColGridColumn* TColumnGrid::Columns(int index) const {
    return index >= 0 && index < ColumnsCount() ? fColumns[index] : nullptr;
}

int TColumnGrid::IndexOfColumn(const TColGridColumn* column) const {
    const auto found = std::find(fColumns.begin(), fColumns.end(), column);
    return found == fColumns.end() ? -1 : static_cast<int>(found - fColumns.begin());
}

// The position in fColumns decides which data column the object serves, so adding is always at the
// end and an object already present is ignored. The grid keeps a plain pointer and takes no
// ownership.
void TColumnGrid::AddColumn(TColGridColumn* column) {
    if (!column || IndexOfColumn(column) >= 0) return;
    fColumns.push_back(column);
    if (column->fGrid != this) column->fGrid = this;
    ApplyDelegates();
}

void TColumnGrid::RemoveColumn(TColGridColumn* column) {
    const int index = IndexOfColumn(column);
    if (index < 0) return;
    // A column leaving as it is destroyed can no longer read its editor; the
    // value is in the cell already, as every change is committed at once.
    DropEditor();
    column->fGrid = nullptr;
    fColumns.erase(fColumns.begin() + index);
    // Later columns move one place to the left, so the delegates have to be assigned afresh after
    // the erase.
    ApplyDelegates();
}

void TColumnGrid::ApplyDelegates() {
    const int columns = fModel->columnCount();
    // Goes one past the column objects to clear the slot that a removal frees. With 2 model
    // columns and 3 objects of which one was just removed, the limit is max(2, 3) = 3, so slot 2
    // gets null too. A null delegate makes the view fall back to the empty one.
    for (int i = 0; i < std::max(columns, ColumnsCount() + 1); ++i) {
        TColGridColumn* column = Columns(i);
        setItemDelegateForColumn(i, column ? column->Delegate() : nullptr);
    }
}

// An editor may show if editing is on without row selection and the current cell exists and has a
// column object. Without goAlwaysShowEditor the focus must also be in the grid or in one of its
// children.
bool TColumnGrid::CanEditShow() const {
    const TColGridOptions options = fModel->Options();
    if (!(options & goEditing) || (options & goRowSelect)) return false;
    if (!fModel->IndexOf(Col(), Row()).isValid() || !ColumnOf(Col())) return false;
    return (options & goAlwaysShowEditor) || hasFocus() || isAncestorOf(QApplication::focusWidget());
}

void TColumnGrid::ShowEditor() {
    if (!CanEditShow()) return;
    const QModelIndex index = fModel->IndexOf(Col(), Row());
    if (currentIndex() != index) SyncCurrent();
    // Checked after the sync, because changing the current index can already have opened the
    // editor through the CurrentChanged trigger; a second edit call would then be one too many.
    if (!fEditor) edit(index);
}

// Commits before closing, whereas DropEditor closes without storing. RemoveColumn uses the latter
// because the column may be half destroyed.
void TColumnGrid::HideEditor() {
    if (fEditor) commitData(fEditor);
    DropEditor();
}

void TColumnGrid::DropEditor() {
    if (!fEditor) return;
    QWidget* editor = fEditor;
    // Cleared before closing, so that a nested call made while the editor closes finds no editor
    // and returns.
    fEditor = nullptr;
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TColumnGrid::EditorOpened(QWidget* editor) {
    fEditor = editor;
}

void TColumnGrid::EditorClosing(QWidget* editor) {
    // Compared first, because a new editor may have registered before the old one is destroyed;
    // the new one must not be forgotten.
    if (fEditor == editor) fEditor = nullptr;
}

void TColumnGrid::EditorTab(QWidget* editor, bool forward) {
    // Stored before the move, so that whatever the move sets off already finds the new value in
    // the cell.
    commitData(editor);
    fModel->TabMove(forward);
}

void TColumnGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // Tab from an editor wraps as the grid's own Tab does.
    if (hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem) {
        // Closed without a hint, so that the view does not make a move of its own in addition to
        // TabMove.
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        RunGuarded([&] { fModel->TabMove(hint == QAbstractItemDelegate::EditNextItem); });
        return;
    }
    QTableView::closeEditor(editor, hint);
}

// Brings the view's current index to the model's cell. Nothing happens when they agree, so it can
// be connected to many signals at once. If the model has no valid current cell, the selection is
// cleared.
void TColumnGrid::SyncCurrent() {
    const QModelIndex index = fModel->IndexOf(Col(), Row());
    if (index == currentIndex()) return;
    // The flag tells currentChanged that this change comes from the model; without it the move
    // would be sent back through MoveCurrent.
    fSyncing = true;
    if (index.isValid()) {
        QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
        if (fModel->Options() & goRowSelect) flags |= QItemSelectionModel::Rows;
        selectionModel()->setCurrentIndex(index, flags);
    } else {
        selectionModel()->clear();
    }
    fSyncing = false;
}

void TColumnGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // Changes made by Qt itself while rows or columns are being inserted or removed are not user
    // moves, so they are kept from the model; the sync that follows sets the index right.
    if (!fSyncing && !fModel->ChangingStructure() && current.isValid()) {
        const int col = fModel->GridCol(current);
        const int row = fModel->GridRow(current);
        if (col != Col() || row != Row()) {
            RunGuarded([&] { fModel->MoveCurrent(col, row); });
            // Refused by OnSelectCell: go back once this change is over.
            if (col != Col() || row != Row())
                QMetaObject::invokeMethod(this, &TColumnGrid::SyncCurrent, Qt::QueuedConnection);
        }
    }
    QTableView::currentChanged(current, previous);
}

void TColumnGrid::keyPressEvent(QKeyEvent* event) {
    bool handled = false;
    // The handler sees the key first and can set handled to stop everything after it, including
    // Enter, Tab and starting an edit.
    if (OnKeyDown) RunGuarded([&] { OnKeyDown(event, handled); });
    if (handled) return;
    const bool alt = event->modifiers() & Qt::AltModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (alt) break;
        // Enter moves in the same way as Tab but does not depend on goTabs.
        RunGuarded([&] { fModel->TabMove(!shift); });
        event->accept();
        return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (alt || !(fModel->Options() & goTabs)) break;
        RunGuarded([&] { fModel->TabMove(event->key() == Qt::Key_Tab && !shift); });
        event->accept();
        return;
    default:
        break;
    }
    RunGuarded([&] { QTableView::keyPressEvent(event); });
}

void TColumnGrid::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    if (fModel->Options() & goAlwaysShowEditor)
        QMetaObject::invokeMethod(this, &TColumnGrid::ShowEditor, Qt::QueuedConnection);
}

void TColumnGrid::showEvent(QShowEvent* event) {
    QTableView::showEvent(event);
    if (fModel->Options() & goAlwaysShowEditor)
        QMetaObject::invokeMethod(this, &TColumnGrid::ShowEditor, Qt::QueuedConnection);
}

void TColumnGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    if (OnDblClick) RunGuarded([this] { OnDblClick(); });
}

void TColumnGrid::RowSectionMoved(int, int oldVisual, int newVisual) {
    // Dragging a row header moves the row's data; the sections stay in order.
    if (fMovingSection) return;
    fMovingSection = true;
    // Moving the section back emits sectionMoved again, and the flag swallows that second call.
    // With one fixed row, dragging section 0 to 2 first moves section 2 back to 0 and then calls
    // MoveRow(1, 3), since the header counts without the fixed rows.
    verticalHeader()->moveSection(newVisual, oldVisual);
    fMovingSection = false;
    RunGuarded([&] { fModel->MoveRow(fModel->FixedRows() + oldVisual, fModel->FixedRows() + newVisual); });
}

void TColumnGrid::ColumnSectionMoved(int, int oldVisual, int newVisual) {
    if (fMovingSection) return;
    fMovingSection = true;
    horizontalHeader()->moveSection(newVisual, oldVisual);
    fMovingSection = false;
    // Works like the row version: with one fixed column, dragging header 2 to 0 ends in
    // MoveColumn(3, 1).
    RunGuarded([&] { fModel->MoveColumn(fModel->FixedCols() + oldVisual, fModel->FixedCols() + newVisual); });
}
