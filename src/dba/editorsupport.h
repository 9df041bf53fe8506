// What the object editors share when they are opened from the explorer and
// when they save.
#pragma once

#include "dba/formedit.h"
#include "editor/sqleditorframe.h"
#include "lib/messages.h"

#include <exception>
#include <functional>
#include <memory>

// Creates the editor, fills it with load and shows it as an MDI child. When
// load raises, the editor is freed, the message shown with MsgError and the
// result is false.
template <class Editor> bool ShowObjectEditor(const std::function<void(Editor&)>& load) {
    auto editor = std::make_unique<Editor>();
    try {
        load(*editor);
    } catch (const std::exception& e) {
        MsgError(QString::fromUtf8(e.what()));
        return false;
    }
    Editor* shown = editor.release();
    shown->ShowAsChild();
    shown->SetModified(false);
    return true;
}

// Generates the CREATE statement and runs the editor's script without
// refreshing the explorer. An exception outside the statement loop is logged
// with the statement and shows the log. True when every statement succeeded;
// created then holds the CREATE statement.
inline bool ExecCreate(TFormEdit& editor, QString& created, const std::function<QString()>& createSql) {
    try {
        created = createSql();
        return editor.ExecSql(false);
    } catch (const std::exception& e) {
        editor.LogFrame()->AddLog(created, 0, 0, QString::fromUtf8(e.what()));
        editor.SwapToLog();
        return false;
    }
}
