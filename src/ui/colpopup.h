// Edits with a drop-down button whose popup chooses the value: the popup
// window base with its cancel and accept buttons, the drop-down edit that
// opens, places and closes it, and the drop-down check list whose text is the
// comma text of the checked choices. The column grid's SQL-text and
// check-list cells use the same machinery.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <unordered_map>

class QListWidget;
class QToolButton;

enum TDropDirection { ddDown, ddUp };

// Runs what a slot or an event handler does for the user: an exception is
// shown as an error message and goes no further into Qt's event loop.
void RunGuarded(const std::function<void()>& action);

// The two 16 x 16 images of the popup toolbars: 0 accept, 1 cancel.
QIcon ColumnImage(int index);

class TCustomDropDownEdit;

// The popup window: the inner control at the left, a narrow toolbar with a
// cancel and an accept button at the right. It closes without accepting on
// a click outside it; a click on its edit's button then stays with the popup,
// so that the button closes the popup instead of opening it again.
class TPopupControl : public QWidget {
    Q_OBJECT
public:
    explicit TPopupControl(TCustomDropDownEdit* edit);

    // The value the popup holds (nothing when it has none) and the one it shows.
    virtual std::optional<QString> GetValue() const = 0;
    virtual void SetValue(const QString& value) = 0;
    // Gives the focus to the inner control.
    virtual void FocusInner() = 0;
    // Asks the edit to close the popup.
    void ClosePopUp(bool accept);

    QToolButton* AcceptButton() const { return fAccept; }
    QToolButton* CancelButton() const { return fCancel; }

protected:
    void SetInner(QWidget* inner);
    void mousePressEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    TCustomDropDownEdit* Edit() const { return fEdit; }

private:
    TCustomDropDownEdit* fEdit;
    QToolButton* fCancel = nullptr;
    QToolButton* fAccept = nullptr;
};

// A line edit with a drop-down button at its right edge. The popup is made
// on the first drop-down and kept; it opens below the edit, or above it when
// it would pass the bottom of the screen, and stays inside the screen's right
// edge. It closes without accepting when the application turns inactive or
// the edit loses the focus to anything but the popup.
class TCustomDropDownEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TCustomDropDownEdit(QWidget* parent = nullptr);
    ~TCustomDropDownEdit() override;

    int DropWidth() const { return fDropWidth; }
    void SetDropWidth(int value) { fDropWidth = value; }
    int DropHeight() const { return fDropHeight; }
    void SetDropHeight(int value) { fDropHeight = value; }
    TDropDirection DropDirection() const { return fDropDirection; }
    void SetDropDirection(TDropDirection value) { fDropDirection = value; }
    bool DroppedDown() const { return fDroppedDown; }
    TPopupControl* Popup() const { return fPopup; }
    QToolButton* Button() const { return fButton; }

    void DropDown(bool focus);
    void ClosePopup(bool accept);

    // After the popup closed, accepted or not.
    std::function<void()> OnClose;

protected:
    virtual TPopupControl* CreatePopup() = 0;
    // Raised before the popup takes the value, so the choices can be refilled.
    virtual void BeforeDropDown() {}
    // An accepted value that differs from the text; the default puts it
    // into the text.
    virtual void TakeValue(const QString& value);
    // After an accepted popup closed.
    virtual void AfterAccept() {}
    // Makes the popup when there is none.
    TPopupControl* EnsurePopup();
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ButtonPressed();
    void PlaceButton();

    QToolButton* fButton;
    QPointer<TPopupControl> fPopup;
    int fDropWidth = 0;
    int fDropHeight = 120;
    TDropDirection fDropDirection = ddDown;
    bool fDroppedDown = false;
};

// One choice of a drop-down check list: its text and the object it stands
// for. The check belongs to the object, so a refill in another order or
// under new names keeps it.
struct TCheckListItem {
    QString text;
    const void* object = nullptr;
};

// A read-only drop-down edit whose popup checks several choices; its text
// is the comma text of the checked choices that are not blank.
class TDropDownCheckList : public TCustomDropDownEdit {
    Q_OBJECT
public:
    explicit TDropDownCheckList(QWidget* parent = nullptr);

    const QList<TCheckListItem>& AllItems() const { return fAllItems; }
    void SetAllItems(const QList<TCheckListItem>& items) { fAllItems = items; }
    bool CanEdit() const { return fCanEdit; }
    void SetCanEdit(bool value) { fCanEdit = value; }
    // The check stored for the object of the item at index.
    bool Checked(int index) const;
    void SetChecked(int index, bool value);
    // Renames (or, with remove, deletes) the item of the object and rewrites the text.
    void UpdateText(const QString& text, const void* object, bool remove);
    // The comma text of the checked, non-blank items in list order.
    QString CheckedText() const;

    // Before the popup is filled: a handler may refill AllItems.
    std::function<void()> OnClickBtn;
    // After an accepted popup stored its checks.
    std::function<void()> OnChange;

protected:
    TPopupControl* CreatePopup() override;
    void BeforeDropDown() override;
    void AfterAccept() override;

private:
    QList<TCheckListItem> fAllItems;
    std::unordered_map<const void*, bool> fChecks;
    bool fCanEdit = true;
};

// The check list popup: a checkable list beside the toolbar; Enter accepts
// and Escape cancels. Items with blank text are never listed.
class TPopupCheckList : public TPopupControl {
    Q_OBJECT
public:
    explicit TPopupCheckList(TCustomDropDownEdit* edit);

    std::optional<QString> GetValue() const override;
    void FocusInner() override;
    QListWidget* List() const { return fList; }
    // Lists the non-blank items, checked by check(index into items).
    void Fill(const QList<TCheckListItem>& items, const std::function<bool(int)>& check);
    // Checks the first item equal to each part of the comma text, ignoring case.
    void CheckByText(const QString& commaText);

    void SetValue(const QString& value) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QListWidget* fList;
};

// The text editor inside the SQL text popup: its widget and how its text
// is read and written. The windows layer installs a factory that gives the
// program's SQL editor with its highlighter; without one a plain multi-line
// text edit serves.
struct TSqlTextEditor {
    QWidget* widget = nullptr;
    std::function<QString()> text;
    std::function<void(const QString&)> setText;
};
using TSqlTextEditorFactory = std::function<TSqlTextEditor(QWidget* parent, QObject* highlighter)>;
void SetSqlTextEditorFactory(TSqlTextEditorFactory factory);
TSqlTextEditor CreateSqlTextEditor(QWidget* parent, QObject* highlighter);

// The SQL text popup: Enter starts a new line, Ctrl+Enter accepts the text
// trimmed, Escape cancels.
class TPopupSqlText : public TPopupControl {
    Q_OBJECT
public:
    TPopupSqlText(TCustomDropDownEdit* edit, QObject* highlighter);

    std::optional<QString> GetValue() const override;
    void SetValue(const QString& value) override;
    void FocusInner() override;
    QWidget* Editor() const { return fEditor.widget; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TSqlTextEditor fEditor;
};
