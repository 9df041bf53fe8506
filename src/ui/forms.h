// Showing windows by their class: modal, modeless, or activating one that is
// already open. Forms are QWidget classes constructible from a parent widget.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>
#include <memory>

// The window that owns the program's forms; null until the main window exists.
QWidget* ApplicationMainWindow();
void SetApplicationMainWindow(QWidget* window);

// The multiple-document area that modeless forms open in, if there is one.
QMdiArea* ApplicationMdiArea();
void SetApplicationMdiArea(QMdiArea* area);

// A form: a window of its own, an MDI child's widget or a docked window's widget.
bool IsFormWidget(const QWidget* widget);

// Every open form: the top-level windows (menus and tool tips excluded), the
// MDI children and the docked windows, in that order.
QList<QWidget*> ScreenForms();

// Creates a T owned by the main window, shows it modally and frees it again,
// whatever happened. Returns the modal result.
template <class T> int ShowModalForm() {
    std::unique_ptr<T> form(new T(ApplicationMainWindow()));
    if constexpr (std::is_base_of_v<QDialog, T>) {
        return form->exec();
    } else {
        form->setWindowModality(Qt::ApplicationModal);
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->show();
        QPointer<T> guard(form.get());
        while (guard && form->isVisible())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return 0;
    }
}

// Closes a form together with the MDI sub-window that holds it, so that no
// empty frame stays behind in the area and in the Window menu.
void CloseForm(QWidget* form);

// Puts a form into a new sub-window of the area, sized so that the form keeps
// the size it asked for (as far as the area's viewport allows).
QMdiSubWindow* AddFormSubWindow(QMdiArea* area, QWidget* form);

// Creates a T and shows it modeless; it frees itself when closed.
template <class T> T* ShowFormModeless() {
    if (QMdiArea* area = ApplicationMdiArea()) {
        auto* form = new T(nullptr);
        form->setAttribute(Qt::WA_DeleteOnClose);
        QMdiSubWindow* sub = AddFormSubWindow(area, form);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        form->show();
        return form;
    }
    auto* form = new T(ApplicationMainWindow());
    form->setWindowFlag(Qt::Window);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->show();
    return form;
}

// The first open form of class T or of a class derived from it, in the order
// the forms were created; null when there is none.
template <class T> T* FindForm() {
    if (QMdiArea* area = ApplicationMdiArea())
        for (QMdiSubWindow* sub : area->subWindowList(QMdiArea::CreationOrder))
            if (T* form = qobject_cast<T*>(sub->widget())) return form;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (T* form = qobject_cast<T*>(widget)) return form;
        if (T* child = widget->findChild<T*>(QString(), Qt::FindDirectChildrenOnly))
            if (child->isWindow()) return child;
    }
    return nullptr;
}

// Brings an open form of class T (or derived) to the front, or shows a new one.
template <class T> T* ShowOrActivateForm() {
    if (T* form = FindForm<T>()) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget())) {
            sub->mdiArea()->setActiveSubWindow(sub);
        } else {
            form->show();
            form->raise();
            form->activateWindow();
        }
        return form;
    }
    return ShowFormModeless<T>();
}
