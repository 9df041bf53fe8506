/*
 * An edit and its popup share one task here: the edit holds the open flag and does the opening and
 * closing, while the popup shows a value and hands one back. Opening makes the popup if needed,
 * places it, lets the edit refresh its choices, passes the text in and then shows it. The popup's
 * buttons, keys and outside clicks lead back to the edit's ClosePopup, which clears the flag first
 * so that hiding the popup cannot enter it again. The check list edit stores checks by object, and
 * changes made in its popup reach that store only on acceptance. The SQL popup gets its editor
 * from an installed factory, or a plain text edit without one.
 */
#include "ui/colpopup.h"

#include "lib/messages.h"
#include "lib/utils.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

void RunGuarded(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        // The message is read as UTF-8, so exception texts must be in that encoding to show
        // correctly.
        MsgError(QString::fromUtf8(e.what()));
    }
}

QIcon ColumnImage(int index) {
    QPixmap pixmap(16, 16);
    // A new pixmap has undefined contents, so it is cleared before the strokes are drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (index == 0) {
        // A green tick.
        painter.setPen(QPen(QColor(0x2e, 0x8b, 0x22), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick;
        tick.moveTo(3, 8.5);
        tick.lineTo(6.5, 12);
        tick.lineTo(13, 4);
        painter.drawPath(tick);
    } else {
        // A red cross.
        painter.setPen(QPen(QColor(0xc6, 0x28, 0x28), 2.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(4, 4), QPointF(12, 12));
        painter.drawLine(QPointF(12, 4), QPointF(4, 12));
    }
    // Painting must be finished before the pixmap is shared with the icon.
    painter.end();
    return QIcon(pixmap);
}

// ---------------------------------------------------------------- popup base

TPopupControl::TPopupControl(TCustomDropDownEdit* edit) : QWidget(edit, Qt::Popup), fEdit(edit) {
    // The edit is the parent and so owns the popup, while the popup flag still makes it a window
    // of its own.
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(1);
    auto* toolbar = new QVBoxLayout;
    toolbar->setContentsMargins(0, 0, 0, 0);
    toolbar->setSpacing(0);
    auto makeButton = [&](int image) {
        auto* button = new QToolButton(this);
        button->setIcon(ColumnImage(image));
        button->setIconSize(QSize(16, 16));
        button->setAutoRaise(true);
        // Without a focus policy, a click on a toolbar button leaves the keyboard focus in the
        // inner control.
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(22, 22);
        toolbar->addWidget(button);
        return button;
    };
    fCancel = makeButton(1);
    fAccept = makeButton(0);
    toolbar->addStretch();
    layout->addLayout(toolbar);
    connect(fCancel, &QToolButton::clicked, this, [this] { RunGuarded([this] { ClosePopUp(false); }); });
    connect(fAccept, &QToolButton::clicked, this, [this] { RunGuarded([this] { ClosePopUp(true); }); });
}

// Index 0 puts the inner control before the toolbar, and the stretch of 1 gives it the remaining
// width: a popup 300 wide leaves 300 - 2 (margins) - 1 (spacing) - 22 (buttons) = 275. The cast
// relies on the layout set by the constructor.
void TPopupControl::SetInner(QWidget* inner) {
    static_cast<QHBoxLayout*>(layout())->insertWidget(0, inner, 1);
}

// The popup does not hide itself here: the edit has to read the value and clear its open flag
// before the window goes.
void TPopupControl::ClosePopUp(bool accept) {
    fEdit->ClosePopup(accept);
}

void TPopupControl::mousePressEvent(QMouseEvent* event) {
    // A press outside closes the popup, and where the platform replays it to
    // the widget under the mouse, a press on the edit's own button would open
    // the popup again: that press is not replayed (QComboBox does the same).
    if (!rect().contains(event->position().toPoint()) && fEdit->Button()) {
        QToolButton* button = fEdit->Button();
        const QPoint onButton = button->mapFromGlobal(event->globalPosition().toPoint());
        // Set or cleared on each outside press, so the result of an earlier press does not linger.
        // It must come before the base handler, which closes a popup on an outside press.
        setAttribute(Qt::WA_NoMouseReplay, button->isVisible() && button->rect().contains(onButton));
    }
    QWidget::mousePressEvent(event);
}

void TPopupControl::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Closed by the window system (an outside click, Escape): not accepted.
    if (fEdit->DroppedDown()) RunGuarded([this] { fEdit->ClosePopup(false); });
}

// ---------------------------------------------------------------- drop-down edit

TCustomDropDownEdit::TCustomDropDownEdit(QWidget* parent)
    : QLineEdit(parent), fButton(new QToolButton(this)) {
    fButton->setArrowType(Qt::DownArrow);
    fButton->setFocusPolicy(Qt::NoFocus);
    fButton->setCursor(Qt::ArrowCursor);
    fButton->setAutoRaise(true);
    // Reacts to the press and not the click, so the popup opens while the mouse button is still
    // down.
    connect(fButton, &QToolButton::pressed, this, [this] { RunGuarded([this] { ButtonPressed(); }); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive && fDroppedDown) RunGuarded([this] { ClosePopup(false); });
    });
    PlaceButton();
}

TCustomDropDownEdit::~TCustomDropDownEdit() {
    // The popup is a child window; closing it on the way out must not call back.
    fDroppedDown = false;
}

// Called at construction and after each resize. With a scroll bar extent of 17, an edit 200 wide
// gets its button at x = 183, and the text margin keeps the text out of the last 17 pixels. In a
// right-to-left layout both move to the left side.
void TCustomDropDownEdit::PlaceButton() {
    const int width = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    if (layoutDirection() == Qt::RightToLeft) {
        fButton->setGeometry(0, 0, width, height());
        setTextMargins(width, 0, 0, 0);
    } else {
        fButton->setGeometry(this->width() - width, 0, width, height());
        setTextMargins(0, 0, width, 0);
    }
}

void TCustomDropDownEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    PlaceButton();
}

void TCustomDropDownEdit::ButtonPressed() {
    // The press that closes an open popup lands here only when the popup did
    // not take it; either way the popup ends closed.
    if (fDroppedDown) {
        ClosePopup(false);
        fButton->setDown(false);
        return;
    }
    // Raised by hand before opening, because an open popup takes the mouse input and the button
    // may not see the release.
    fButton->setDown(false);
    DropDown(true);
}

// CreatePopup is virtual, so it has to wait until the derived edit is fully built. The guarded
// pointer turns null if the popup is destroyed, and the next call then makes a new one.
TPopupControl* TCustomDropDownEdit::EnsurePopup() {
    if (!fPopup) {
        fPopup = CreatePopup();
        fPopup->hide();
    }
    return fPopup;
}

void TCustomDropDownEdit::DropDown(bool focus) {
    if (fDroppedDown) return;
    TPopupControl* popup = EnsurePopup();
    // A drop width of 0 or less means as wide as the edit.
    const int width = fDropWidth > 0 ? fDropWidth : this->width();
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    const QRect screen =
        (this->screen() ? this->screen() : QGuiApplication::primaryScreen())->availableGeometry();
    TDropDirection direction = fDropDirection;
    // The second test overrides the first, so below wins when neither side has room. With a screen
    // from 0 to 1079, an edit at y = 1000 with height 24 and a popup of 120 gives 1144 > 1080, so
    // it goes up; 1000 - 120 = 880 is not above the top, and the popup lands at y = 880. The + 1
    // is there because QRect's bottom is the last row inside it.
    if (origin.y() + height() + fDropHeight > screen.bottom() + 1) direction = ddUp;
    if (origin.y() - fDropHeight < screen.top()) direction = ddDown;
    int left = origin.x();
    // A popup 300 wide at x = 1700 on a screen ending at 1919 moves to 1920 - 300 = 1620. The left
    // edge is checked last, so a popup wider than the screen starts at its left edge.
    if (left + width > screen.right() + 1) left = screen.right() + 1 - width;
    if (left < screen.left()) left = screen.left();
    const int top = direction == ddUp ? origin.y() - fDropHeight : origin.y() + height();
    popup->setGeometry(left, top, width, fDropHeight);
    // Must precede SetValue, which builds the popup's contents from choices this call may replace.
    // The open flag is set after both, so an exception in either leaves the edit closed.
    BeforeDropDown();
    popup->SetValue(text());
    fDroppedDown = true;
    popup->show();
    if (focus) popup->FocusInner();
}

void TCustomDropDownEdit::ClosePopup(bool accept) {
    if (!fDroppedDown) return;
    // Cleared before hiding, because hideEvent treats a set flag as a close by the window system
    // and would call back here.
    fDroppedDown = false;
    if (fPopup) {
        if (accept) {
            // Read while the popup is still open. An absent value or one equal to the text skips
            // TakeValue, but AfterAccept still runs.
            const std::optional<QString> value = fPopup->GetValue();
            if (value && *value != text()) TakeValue(*value);
        }
        fPopup->hide();
        if (accept) AfterAccept();
    }
    // Only acceptance brings the focus back explicitly; a cancel may come from a focus move the
    // user made elsewhere.
    if (accept && isVisible()) setFocus(Qt::PopupFocusReason);
    update();
    if (OnClose) OnClose();
}

void TCustomDropDownEdit::TakeValue(const QString& value) {
    setText(value);
    // setText resets the modified flag, so it has to be set afterwards.
    setModified(true);
}

void TCustomDropDownEdit::keyPressEvent(QKeyEvent* event) {
    const bool alt = event->modifiers() & Qt::AltModifier;
    // Alt with Down or Up toggles: it opens a closed popup and accepts an open one.
    if ((event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) && alt) {
        RunGuarded([this] {
            if (fDroppedDown)
                ClosePopup(true);
            else
                DropDown(true);
        });
        event->accept();
        return;
    }
    // F4 only opens, as DropDown returns at once when already open. Alt+F4 is passed on to the
    // base class.
    if (event->key() == Qt::Key_F4 && !alt) {
        RunGuarded([this] { DropDown(true); });
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TCustomDropDownEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // The focus went elsewhere than into the popup: close it, after this
    // focus change has run its course.
    if (fDroppedDown && event->reason() != Qt::PopupFocusReason) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Checked again when the queued call runs, since the popup may have closed
                // meanwhile or the focus may have settled inside it. No focus widget at all also
                // closes it.
                QWidget* focus = QApplication::focusWidget();
                if (fDroppedDown && !(focus && fPopup && (focus == fPopup || fPopup->isAncestorOf(focus))))
                    RunGuarded([this] { ClosePopup(false); });
            },
            Qt::QueuedConnection);
    }
}

// ---------------------------------------------------------------- check list

TPopupCheckList::TPopupCheckList(TCustomDropDownEdit* edit)
    : TPopupControl(edit), fList(new QListWidget(this)) {
    fList->setFrameShape(QFrame::NoFrame);
    fList->installEventFilter(this);
    SetInner(fList);
}

void TPopupCheckList::Fill(const QList<TCheckListItem>& items, const std::function<bool(int)>& check) {
    fList->clear();
    for (int i = 0; i < items.size(); ++i) {
        // Skipped blanks make list rows differ from item indexes: for "A", "", "B" the rows are 0
        // and 1, but check receives 0 and 2.
        if (items[i].text.trimmed().isEmpty()) continue;
        auto* item = new QListWidgetItem(items[i].text, fList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // The object travels with the row, so AfterAccept can store the check without knowing the
        // item's index.
        item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(items[i].object)));
        item->setCheckState(check && check(i) ? Qt::Checked : Qt::Unchecked);
    }
    if (fList->count() > 0) fList->setCurrentRow(0);
}

// Only adds checks: items not named keep their state, and parts that match nothing are ignored.
void TPopupCheckList::CheckByText(const QString& commaText) {
    for (const QString& part : ReadCommaText(commaText)) {
        for (int i = 0; i < fList->count(); ++i) {
            QListWidgetItem* item = fList->item(i);
            if (item->text().compare(part, Qt::CaseInsensitive) != 0) continue;
            item->setCheckState(Qt::Checked);
            break;
        }
    }
}

// The text is ignored; the checks come from the edit's store by object. Refilling on each opening
// also discards checks left from a cancelled popup.
void TPopupCheckList::SetValue(const QString&) {
    auto* edit = qobject_cast<TDropDownCheckList*>(Edit());
    if (!edit) return;
    Fill(edit->AllItems(), [edit](int index) { return edit->Checked(index); });
}

// With nothing checked this is still a value, the comma text of an empty list, so unchecking
// everything can be accepted.
std::optional<QString> TPopupCheckList::GetValue() const {
    QStringList checked;
    for (int i = 0; i < fList->count(); ++i)
        if (fList->item(i)->checkState() == Qt::Checked) checked << fList->item(i)->text();
    return WriteCommaText(checked);
}

void TPopupCheckList::FocusInner() {
    fList->setFocus(Qt::PopupFocusReason);
}

bool TPopupCheckList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == fList && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            // The key is consumed here, so Enter and Escape close through the edit and never reach
            // the list.
            RunGuarded([this, key] { ClosePopUp(key != Qt::Key_Escape); });
            return true;
        }
    }
    return TPopupControl::eventFilter(watched, event);
}

TDropDownCheckList::TDropDownCheckList(QWidget* parent) : TCustomDropDownEdit(parent) {
    setReadOnly(true);
    SetDropHeight(120);
}

// Looked up by object, so two items with the same object share one check. An index out of range or
// an object never stored counts as unchecked.
bool TDropDownCheckList::Checked(int index) const {
    if (index < 0 || index >= fAllItems.size()) return false;
    const auto found = fChecks.find(fAllItems[index].object);
    return found != fChecks.end() && found->second;
}

// Rewrites the text but does not raise OnChange. An index out of range is ignored.
void TDropDownCheckList::SetChecked(int index, bool value) {
    if (index < 0 || index >= fAllItems.size()) return;
    fChecks[fAllItems[index].object] = value;
    setText(CheckedText());
}

QString TDropDownCheckList::CheckedText() const {
    QStringList checked;
    for (int i = 0; i < fAllItems.size(); ++i)
        if (Checked(i) && !fAllItems[i].text.trimmed().isEmpty()) checked << fAllItems[i].text;
    return WriteCommaText(checked);
}

// Changes the first item with this object only. The stored check is not erased, so the object is
// checked again if it is listed later.
void TDropDownCheckList::UpdateText(const QString& text, const void* object, bool remove) {
    for (int i = 0; i < fAllItems.size(); ++i) {
        if (fAllItems[i].object != object) continue;
        if (remove)
            fAllItems.removeAt(i);
        else
            fAllItems[i].text = text;
        // Stopping here also matters after a removal, which shifts the later items down by one.
        break;
    }
    setText(CheckedText());
}

TPopupControl* TDropDownCheckList::CreatePopup() {
    return new TPopupCheckList(this);
}

void TDropDownCheckList::AfterAccept() {
    // Every listed item's check is stored for its object.
    if (auto* popup = qobject_cast<TPopupCheckList*>(Popup())) {
        QListWidget* list = popup->List();
        for (int i = 0; i < list->count(); ++i) {
            const auto object =
                reinterpret_cast<const void*>(list->item(i)->data(Qt::UserRole).value<quintptr>());
            // Unchecked rows are stored as false, so they replace an earlier true. Blank items are
            // not in the list and keep their stored check.
            fChecks[object] = list->item(i)->checkState() == Qt::Checked;
        }
    }
    // By now the text and the stored checks are both up to date, so a handler can read either.
    if (OnChange) OnChange();
}

void TDropDownCheckList::BeforeDropDown() {
    if (OnClickBtn) OnClickBtn();
}

// ---------------------------------------------------------------- SQL text

namespace {
// A function-local static is built on first use, so a factory can be installed even during static
// initialisation.
TSqlTextEditorFactory& InstalledFactory() {
    static TSqlTextEditorFactory factory;
    return factory;
}
} // namespace

// Affects editors created from now on; popups already made keep theirs.
void SetSqlTextEditorFactory(TSqlTextEditorFactory factory) {
    InstalledFactory() = std::move(factory);
}

TSqlTextEditor CreateSqlTextEditor(QWidget* parent, QObject* highlighter) {
    if (InstalledFactory()) {
        TSqlTextEditor editor = InstalledFactory()(parent, highlighter);
        // A result lacking its widget or either function is not used, and the plain editor below
        // takes its place.
        if (editor.widget && editor.text && editor.setText) return editor;
    }
    auto* edit = new QPlainTextEdit(parent);
    edit->setFrameShape(QFrame::NoFrame);
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Both functions hold a bare pointer to the edit, so they may be called only while the widget
    // lives.
    return {edit, [edit] { return edit->toPlainText(); },
            [edit](const QString& text) { edit->setPlainText(text); }};
}

TPopupSqlText::TPopupSqlText(TCustomDropDownEdit* edit, QObject* highlighter)
    : TPopupControl(edit), fEditor(CreateSqlTextEditor(this, highlighter)) {
    SetInner(fEditor.widget);
    // The editor's keys may arrive at an inner widget (a scroll area's viewport).
    fEditor.widget->installEventFilter(this);
    for (QWidget* child : fEditor.widget->findChildren<QWidget*>())
        child->installEventFilter(this);
}

// ClosePopup compares the trimmed text: "select 1" with a line break added equals the old "select
// 1" and changes nothing, while an old text with outer blanks is replaced even if the user typed
// nothing.
std::optional<QString> TPopupSqlText::GetValue() const {
    return fEditor.text().trimmed();
}

void TPopupSqlText::SetValue(const QString& value) {
    fEditor.setText(value);
}

void TPopupSqlText::FocusInner() {
    fEditor.widget->setFocus(Qt::PopupFocusReason);
}

bool TPopupSqlText::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Enter without Ctrl falls through to the editor as a new line. Escape leaves enter false,
        // so the same call cancels.
        if ((enter && (key->modifiers() & Qt::ControlModifier)) || key->key() == Qt::Key_Escape) {
            RunGuarded([this, enter] { ClosePopUp(enter); });
            return true;
        }
    }
    return TPopupControl::eventFilter(watched, event);
}
