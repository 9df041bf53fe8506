#include "forms.h"

#include <QDockWidget>

#include <algorithm>

namespace {
QPointer<QWidget> gMainWindow;
QPointer<QMdiArea> gMdiArea;
} // namespace

QWidget* ApplicationMainWindow() {
    return gMainWindow;
}
void SetApplicationMainWindow(QWidget* window) {
    gMainWindow = window;
}
QMdiArea* ApplicationMdiArea() {
    return gMdiArea;
}
void SetApplicationMdiArea(QMdiArea* area) {
    gMdiArea = area;
}

void CloseForm(QWidget* form) {
    if (!form) return;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget())) {
        sub->close();
        return;
    }
    form->close();
}

QMdiSubWindow* AddFormSubWindow(QMdiArea* area, QWidget* form) {
    // A form that set no size of its own asks for its size hint.
    const QSize wanted = form->testAttribute(Qt::WA_Resized) ? form->size() : form->sizeHint();
    QMdiSubWindow* sub = area->addSubWindow(form);
    // The frame around the form: title bar and borders.
    sub->ensurePolished();
    const QSize frame = sub->sizeHint() - form->sizeHint().expandedTo(form->minimumSizeHint());
    const QSize room = area->viewport()->size();
    QSize size = (wanted + frame.expandedTo(QSize(0, 0)));
    if (room.width() > 0 && room.height() > 0) size = size.boundedTo(room);
    sub->resize(size.expandedTo(sub->minimumSizeHint()));
    // The area chose the place for the size the window had before: a window
    // that now reaches past the area's edge moves back inside it.
    if (room.width() > 0 && room.height() > 0) {
        QPoint place = sub->pos();
        place.setX(std::max(0, std::min(place.x(), room.width() - sub->width())));
        place.setY(std::max(0, std::min(place.y(), room.height() - sub->height())));
        sub->move(place);
    }
    return sub;
}

bool IsFormWidget(const QWidget* widget) {
    if (!widget) return false;
    if (widget->isWindow()) {
        // Menus and tool tips are windows of their own but belong to their form.
        const Qt::WindowType type = widget->windowType();
        return type != Qt::Popup && type != Qt::ToolTip;
    }
    const QWidget* parent = widget->parentWidget();
    return qobject_cast<const QMdiSubWindow*>(parent) || qobject_cast<const QDockWidget*>(parent);
}

QList<QWidget*> ScreenForms() {
    QList<QWidget*> forms;
    QList<QWidget*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = widget->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop) continue;
        if (qobject_cast<QMdiSubWindow*>(widget)) continue;
        windows << widget;
    }
    forms << windows;
    for (QWidget* window : windows) {
        for (QMdiArea* area : window->findChildren<QMdiArea*>())
            for (QMdiSubWindow* sub : area->subWindowList(QMdiArea::CreationOrder))
                if (sub->widget()) forms << sub->widget();
        for (QDockWidget* dock : window->findChildren<QDockWidget*>())
            if (dock->widget()) forms << dock->widget();
    }
    return forms;
}
