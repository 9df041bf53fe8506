// The "SQL Monitor" window: the program-wide SQL log as a list (number, time,
// database alias, statement, the engine's clock time) with the text of the
// chosen statement below it. At most one exists; it follows the log while it
// is open.
#pragma once

#include <QWidget>

class QAction;
class QSplitter;
class QToolBar;
class QTreeWidget;
class TSQLEditorFrame;
struct TSqlLog;

class TMonitorForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxRows = 100;

    // Lists every entry of the log and becomes the program's monitor window.
    explicit TMonitorForm(QWidget* parent = nullptr);
    ~TMonitorForm() override;

    // Appends a row for the entry (the first row goes when 100 are shown).
    void AddLog(const TSqlLog& log);
    // Removes the selected row and its log entry.
    void actDeleteExecute();
    // Empties the log and the list.
    void actClearExecute();
    void UpdateActions();

    QTreeWidget* jlvSql() const { return fList; }
    TSQLEditorFrame* SQLEditorFrame() const { return fEditorFrame; }
    QAction* actDelete() const { return fDelete; }
    QAction* actClear() const { return fClear; }

    // The open monitor window; nullptr while none exists.
    static TMonitorForm* Current();

private:
    void jlvSqlSelectItem();

    QToolBar* fToolBar;
    QTreeWidget* fList;
    QSplitter* fSplitter;
    TSQLEditorFrame* fEditorFrame;
    QAction* fDelete;
    QAction* fClear;
};
