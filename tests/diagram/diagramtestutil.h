// Helpers of the diagram tests: an application object for the shapes and
// views, and shapes placed by their edges.
#pragma once

#include "diagram/customdiagram.h"
#include "diagram/diagrams.h"

#include <QApplication>

#include <memory>

namespace diagramtest {

// The application object that fonts and widgets need; created once.
inline void EnsureApplication() {
    if (QApplication::instance()) return;
    static int argc = 1;
    static char name[] = "test_diagram";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
}

// A rectangle shape with the given edges (integer form, no size limits).
inline std::unique_ptr<TDiagramRectangle> MakeRectangle(int left, int top, int right, int bottom) {
    auto shape = std::make_unique<TDiagramRectangle>();
    shape->SetRect(TDiagramRect{left, top, right, bottom});
    return shape;
}

inline TCustomDiagram* AddRectangle(TDiagrams& diagrams, int left, int top, int right, int bottom) {
    return diagrams.Add(MakeRectangle(left, top, right, bottom));
}

} // namespace diagramtest
