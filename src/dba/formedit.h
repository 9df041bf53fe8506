// The base of every schema-object editor: an editing page that the
// descendant fills, a DDL page with the generated statement and the one the
// object was created with, and a log page. It runs the generated script
// statement by statement with a log of rows and time, keeps the modified
// marker and the close question, follows the database-close broadcast and
// remembers the window placement per database file and object.
//
// An editor lives in an MDI child window of the main window, or (virtual
// mode) inside a modal dialog of another editor.
#pragma once

#include "db/nodeobject.h"
#include "db/nodeservices.h"
#include "lib/configuration.h"
#include "ui/translate.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QAction;
class QDialog;
class QStackedWidget;
class QTabBar;
class QTabWidget;
class QTimer;
class QToolBar;
class QVBoxLayout;
class TBkSqlite3DB;
class TSQLEditorFrame;

class TFormEdit : public QWidget, public INotify, public IConfiguration, public IMultiLang {
    Q_OBJECT
public:
    explicit TFormEdit(QWidget* parent = nullptr);
    ~TFormEdit() override;

    // ---- the descendant's part ---------------------------------------------
    // The script to run; the base gives the DDL page's trimmed text.
    virtual QString GetDDL();
    // Stores the flag; the "Old DDL" sheet shows only for an existing object.
    virtual void SetIsNew(bool value);
    virtual void SetDatabase(TBkSqlite3DB* value);
    // The edited object's name, trimmed and quoted ("[name]").
    virtual QString GetSchemaName() const = 0;
    virtual void SetSchemaName(const QString& value) = 0;
    // The kind FindOpenObjectEditor looks for.
    virtual TObjectEditorKind EditorKind() const = 0;

    // ---- properties ---------------------------------------------------------
    bool IsNew() const { return FIsNew; }
    // The connection, or nullptr once it was freed.
    TBkSqlite3DB* Database() const;
    QString OldDDL() const { return FOldDDL; }
    void SetOldDDL(const QString& value);
    QString DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const QString& value) { FDatabaseName = value; }
    QString OldDatabaseName() const { return FOldDatabaseName; }
    void SetOldDatabaseName(const QString& value) { FOldDatabaseName = value; }
    bool Modified() const { return FModified; }
    void SetModified(bool value);
    QString DDL() { return GetDDL(); }
    void SetDDL(const QString& value);
    QString SchemaName() const { return GetSchemaName(); }
    // The window's caption without the modified marker.
    void SetCaption(const QString& caption);
    // Where the placement is stored: "Form/", the percent-encoded database
    // file, "/" and the percent-encoded object name.
    QString StoredPath() const;
    // True while ExecSql runs a script.
    bool Executing() const { return fExecuting; }
    // True while the connection exists and is open.
    bool DatabaseUsable() const;

    // ---- operations ---------------------------------------------------------
    // Runs GetDDL statement by statement; true when every one succeeded.
    bool ExecSql(bool refreshSchema);
    // Appends a line to the log page.
    void AddLog(const QString& text);
    // Selects the tab whose caption equals the name (any case).
    void SelectTab(const QString& name);
    void SwapToLog();
    // Window placement (nothing when the option NotRememberForm is set).
    void SaveForm();
    void RestoreForm();
    // The file the placements are stored in.
    static QString PlacementFile();

    // Shows the editor as an MDI child of the main window (or a window of
    // its own when there is no MDI area); it frees itself when closed.
    void ShowAsChild();
    // Virtual mode: shows the editor inside a modal dialog and returns the
    // dialog's result; the editor is not freed on closing.
    int ExecVirtual();
    bool IsVirtual() const { return fVirtualDialog != nullptr; }
    // Closes the host window (a virtual dialog with the result accepted or
    // not); the close question applies.
    void CloseEditor(bool accepted = false);
    // Asks what closing needs: false while a script runs or when the user
    // keeps unsaved changes.
    bool CanClose();

    // ---- INotify, IConfiguration, IMultiLang --------------------------------
    void OnCloseDB(TASQLite3DB* database) override;
    void OnOpenDb(TASQLite3DB*) override {}
    void OnEditDb(TASQLite3DB*) override {}
    void RefreshConfig(TConfigurationChangeType changeType) override;
    void Retranslate() override;

    // ---- components -----------------------------------------------------------
    QTabBar* JvTabBar() const { return fTabBar; }
    QStackedWidget* jplEdit() const { return fPages; }
    QWidget* jspEdit() const { return fEditPage; }
    QWidget* jpEdit() const { return fEditPanel; }
    QVBoxLayout* EditLayout() const { return fEditLayout; }
    QWidget* jspDDL() const { return fDdlPage; }
    QWidget* jspLog() const { return fLogPage; }
    QTabWidget* jpcDdl() const { return fDdlTabs; }
    TSQLEditorFrame* DdlFrame() const { return fDdlFrame; }
    TSQLEditorFrame* OldDdlFrame() const { return fOldDdlFrame; }
    TSQLEditorFrame* LogFrame() const { return fLogFrame; }
    QToolBar* jtbTool() const { return fToolBar; }
    QAction* actSave() const { return fActSave; }
    QAction* actExit() const { return fActExit; }
    // The caption of the current tab, untranslated.
    QString CurrentTabName() const;
    // Shows or hides a tab (by its untranslated caption).
    void SetTabVisible(const QString& name, bool visible);

protected:
    // Adds a tab with its page before the tab named before (at the end when
    // empty). The caption is the untranslated text.
    void AddPage(const QString& caption, QWidget* page, const QString& before = QString());
    // The handlers of Save that a descendant binds.
    virtual void actSaveExecute() {}
    virtual bool actSaveUpdate() { return false; }
    // Runs work with the editor marked as executing (closing refused, Save
    // off) while the connection is usable; false when it is not, or when
    // something runs already.
    bool RunExclusive(const std::function<bool()>& work);
    // Called whenever a page becomes the active page.
    virtual void PageChanged(QWidget* page);
    // Called every update step, after the base updated its actions.
    virtual void UpdateActions() {}
    // True when the comments between a statement of the script and its
    // semicolon are part of what the statement makes (the engine stores them
    // with the object), so that ExecSql runs them with it.
    virtual bool KeepsCommentsBeforeSemicolon() const { return false; }
    // The update step of the actions, run on a short timer.
    void RunUpdate();

    void closeEvent(QCloseEvent* event) override;

    bool FIsNew = false;
    QString FOldDDL;
    QString FDatabaseName;
    bool FModified = false;
    QString FOldDatabaseName;

private:
    void TabSelected(int index);
    void LogError(const QString& statement, const QString& message);

    QPointer<TBkSqlite3DB> FDatabase;
    QString fCaption;
    bool fExecuting = false;
    QDialog* fVirtualDialog = nullptr;

    QToolBar* fToolBar = nullptr;
    QAction* fActSave = nullptr;
    QAction* fActExit = nullptr;
    QTabBar* fTabBar = nullptr;
    QStackedWidget* fPages = nullptr;
    QWidget* fEditPage = nullptr;
    QWidget* fEditPanel = nullptr;
    QVBoxLayout* fEditLayout = nullptr;
    QWidget* fDdlPage = nullptr;
    QWidget* fLogPage = nullptr;
    QTabWidget* fDdlTabs = nullptr;
    TSQLEditorFrame* fDdlFrame = nullptr;
    TSQLEditorFrame* fOldDdlFrame = nullptr;
    TSQLEditorFrame* fLogFrame = nullptr;
    QTimer* fUpdateTimer = nullptr;
};

// The open editor of the kind for the object (the same connection, the name
// in brackets and the schema compared without case), or nullptr.
TFormEdit* FindObjectEditor(TBkSqlite3DB* database, TObjectEditorKind kind, const QString& objectName,
                            const QString& databaseName);
