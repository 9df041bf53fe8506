#include "forms.h"

namespace {
QPointer<QWidget> gMainWindow;
QPointer<QMdiArea> gMdiArea;
} // namespace

QWidget* ApplicationMainWindow() { return gMainWindow; }
void SetApplicationMainWindow(QWidget* window) { gMainWindow = window; }
QMdiArea* ApplicationMdiArea() { return gMdiArea; }
void SetApplicationMdiArea(QMdiArea* area) { gMdiArea = area; }
