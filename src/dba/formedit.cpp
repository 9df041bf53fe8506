/*
 * The common frame of the object editors: an editing page, a page with the generated DDL and a log
 * page, hosted in an MDI child, a window of its own or a modal dialog. Saving splits the DDL into
 * statements, runs them in order, logs each and refreshes the affected tree nodes. One flag marks
 * running work and holds back a second run, saving and closing. The connection can vanish while
 * the editor lives, so it is checked again before use. A timer keeps the actions in step with all
 * this.
 */
#include "dba/formedit.h"

#include "components/bksqlite3db.h"
#include "components/sqlitemonitor.h"
#include "db/dbnoderegistry.h"
#include "editor/sqleditorframe.h"
#include "lib/exception.h"
#include "lib/messages.h"
#include "lib/utils.h"
#include "parser/parserutils.h"
#include "ui/forms.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QSettings>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Where the semicolon that ends a statement stands when only blanks and
// comments come between it and the statement's end at from; -1 when anything
// else comes first.
qsizetype SemicolonAfterComments(const QString& script, qsizetype from) {
    // In " -- x", a line feed and ";", the blank is skipped, the line comment ends at index 5 and
    // the semicolon is found at 6. A comment that is never closed, or a script that ends first,
    // gives -1.
    qsizetype i = from;
    while (i < script.size()) {
        if (script[i].isSpace()) {
            ++i;
        } else if (script.mid(i, 2) == QLatin1String("--")) {
            const qsizetype end = script.indexOf(u'\n', i);
            if (end < 0) return -1;
            i = end + 1;
        } else if (script.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = script.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0) return -1;
            i = end + 2;
        } else {
            return script[i] == u';' ? i : -1;
        }
    }
    return -1;
}

// The statements with the comments that stand before their semicolons in the
// script; each statement is a piece of the script, found in order.
QStringList WithCommentsBeforeSemicolon(const QString& script, const QStringList& statements) {
    QStringList result;
    qsizetype from = 0;
    for (const QString& statement : statements) {
        const qsizetype at = script.indexOf(statement, from);
        if (at < 0) {
            // A statement not found word for word is passed on as it is. The search position stays
            // put, so the following ones can still be found.
            result.append(statement);
            continue;
        }
        // Moving past the match makes a repeated statement match its own later copy, not the first
        // one again.
        from = at + statement.size();
        const qsizetype semicolon = SemicolonAfterComments(script, from);
        if (semicolon < 0) {
            result.append(statement);
            continue;
        }
        QString extended = script.mid(at, semicolon - at);
        while (!extended.isEmpty() && extended.back().isSpace())
            extended.chop(1);
        result.append(extended);
        from = semicolon + 1;
    }
    return result;
}

// The wait cursor for as long as it lives.
class TWaitCursor {
public:
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. The destructor
    // supplies it even when a statement throws.
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// Sets the flag for as long as it lives.
class TFlagScope {
public:
    explicit TFlagScope(bool& flag) : fFlag(flag) { fFlag = true; }
    // Clears the flag instead of restoring its earlier value. A nested scope on the same flag
    // would end the outer one early, which is why users test the flag before they create a scope.
    ~TFlagScope() { fFlag = false; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& fFlag;
};

// Slashes are encoded too, so a whole file path makes up one level of a settings path: "C:/a.db"
// becomes "C%3A%2Fa.db".
QString PercentEncoded(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// The dialog that holds an editor in virtual mode: closing it asks the
// editor first.
class TVirtualEditDialog : public QDialog {
public:
    TVirtualEditDialog(TFormEdit* editor, QWidget* parent) : QDialog(parent), fEditor(editor) {}
    // Escape and the window's close button both end up here in a QDialog. When the editor refuses,
    // the base is not called and the dialog stays open. accept() does not pass this way.
    void reject() override {
        if (fEditor->CanClose()) QDialog::reject();
    }

private:
    TFormEdit* fEditor;
};

TSQLEditorFrame* NewReadOnlyFrame(QWidget* parent, const char* name) {
    auto* frame = new TSQLEditorFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->SetReadOnly(true);
    return frame;
}

} // namespace

TFormEdit::TFormEdit(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FormEdit"));
    resize(760, 560);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    fToolBar = new QToolBar(this);
    fToolBar->setObjectName(QStringLiteral("jtbTool"));
    fToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    fActSave = fToolBar->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton), TrNoop("Save"));
    fActSave->setObjectName(QStringLiteral("actSave"));
    fActSave->setToolTip(TrNoop("Execute DDL"));
    fActSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    fActSave->setEnabled(false);
    fActExit = fToolBar->addAction(style()->standardIcon(QStyle::SP_DialogCloseButton), TrNoop("Exit"));
    fActExit->setObjectName(QStringLiteral("actExit"));
    fActExit->setToolTip(TrNoop("Exit"));
    layout->addWidget(fToolBar);

    fTabBar = new QTabBar(this);
    fTabBar->setObjectName(QStringLiteral("JvTabBar"));
    fTabBar->setDrawBase(true);
    fTabBar->setExpanding(false);
    layout->addWidget(fTabBar);
    fPages = new QStackedWidget(this);
    fPages->setObjectName(QStringLiteral("jplEdit"));
    layout->addWidget(fPages, 1);

    fEditPage = new QWidget(fPages);
    fEditPage->setObjectName(QStringLiteral("jspEdit"));
    fEditLayout = new QVBoxLayout(fEditPage);
    fEditLayout->setContentsMargins(4, 4, 4, 4);
    fEditPanel = new QWidget(fEditPage);
    fEditPanel->setObjectName(QStringLiteral("jpEdit"));
    fEditPanel->setMinimumHeight(92);
    fEditLayout->addWidget(fEditPanel);

    fDdlPage = new QWidget(fPages);
    fDdlPage->setObjectName(QStringLiteral("jspDDL"));
    auto* ddlLayout = new QVBoxLayout(fDdlPage);
    ddlLayout->setContentsMargins(0, 0, 0, 0);
    fDdlTabs = new QTabWidget(fDdlPage);
    fDdlTabs->setObjectName(QStringLiteral("jpcDdl"));
    fDdlTabs->setTabPosition(QTabWidget::South);
    fDdlFrame = NewReadOnlyFrame(fDdlTabs, "DdlFrame");
    fOldDdlFrame = NewReadOnlyFrame(fDdlTabs, "OldDdlFrame");
    fDdlTabs->addTab(fDdlFrame, TrNoop("DDL"));
    fDdlTabs->addTab(fOldDdlFrame, TrNoop("Old DDL"));
    ddlLayout->addWidget(fDdlTabs);

    fLogPage = new QWidget(fPages);
    fLogPage->setObjectName(QStringLiteral("jspLog"));
    auto* logLayout = new QVBoxLayout(fLogPage);
    logLayout->setContentsMargins(0, 0, 0, 0);
    fLogFrame = NewReadOnlyFrame(fLogPage, "LogFrame");
    fLogFrame->SetIsLogFrame(true);
    logLayout->addWidget(fLogFrame);

    AddPage(TrNoop("Edit"), fEditPage);
    AddPage(TrNoop("DDL"), fDdlPage);
    AddPage(TrNoop("Log"), fLogPage);
    // Connected only after the pages are in place, so building the tabs does not run page changes
    // on a half-built editor.
    connect(fTabBar, &QTabBar::currentChanged, this, &TFormEdit::TabSelected);

    connect(fActSave, &QAction::triggered, this, [this] {
        // The update step may lag behind: check again before saving.
        if (fExecuting || !DatabaseUsable()) return;
        try {
            actSaveExecute();
        } catch (const std::exception& e) {
            MsgError(QString::fromUtf8(e.what()));
        }
    });
    connect(fActExit, &QAction::triggered, this, [this] { CloseEditor(false); });

    // FormCreate: the editing page and the "DDL" sheet.
    fTabBar->setCurrentIndex(0);
    fDdlTabs->setCurrentIndex(0);
    SetIsNew(false);

    fUpdateTimer = new QTimer(this);
    // The state of the actions is polled about seven times a second. It can therefore be out of
    // date for a moment, and slots must not rely on it alone.
    fUpdateTimer->setInterval(150);
    connect(fUpdateTimer, &QTimer::timeout, this, &TFormEdit::RunUpdate);
    fUpdateTimer->start();
    AddNotifyListener(this);
}

TFormEdit::~TFormEdit() {
    RemoveNotifyListener(this);
}

// Takes the script from the DDL frame itself. With this version PageChanged() merely writes the
// frame's own text back, trimmed.
QString TFormEdit::GetDDL() {
    return fDdlFrame->SQL().trimmed();
}

void TFormEdit::SetIsNew(bool value) {
    FIsNew = value;
    // Index 1 is the "Old DDL" sheet, which is hidden for a new object.
    fDdlTabs->setTabVisible(1, !value);
}

void TFormEdit::SetDatabase(TBkSqlite3DB* value) {
    FDatabase = value;
}

TBkSqlite3DB* TFormEdit::Database() const {
    return FDatabase.data();
}

bool TFormEdit::DatabaseUsable() const {
    return FDatabase && FDatabase->Connected();
}

void TFormEdit::SetOldDDL(const QString& value) {
    FOldDDL = value;
    fOldDdlFrame->SetSQL(value);
}

void TFormEdit::SetDDL(const QString& value) {
    fDdlFrame->SetSQL(value);
}

void TFormEdit::SetCaption(const QString& caption) {
    fCaption = caption;
    // fCaption keeps the name without the star; the star is added only to the window title.
    setWindowTitle(FModified ? caption + u'*' : caption);
}

// Works on the title as shown and tests for the star first, so repeated calls never add a second
// one.
void TFormEdit::SetModified(bool value) {
    QString caption = windowTitle();
    if (value) {
        if (!caption.endsWith(u'*')) caption += u'*';
    } else if (caption.endsWith(u'*')) {
        caption.chop(1);
    }
    setWindowTitle(caption);
    FModified = value;
}

// The key joins database file and object name, so objects of the same name in different files keep
// separate placements.
QString TFormEdit::StoredPath() const {
    const QString file = FDatabase ? FDatabase->Database() : QString();
    return QStringLiteral("Form/") + PercentEncoded(file) + u'/' + PercentEncoded(SchemaName());
}

QString TFormEdit::PlacementFile() {
    return ConfigurationFolder() + QStringLiteral("FormPlacement.ini");
}

namespace {

bool RememberForms() {
    const TConfiguration* config = Configuration();
    // Without a configuration the placement is remembered; only an explicit setting turns this
    // off.
    return !(config && config->GeneralOptions() && config->GeneralOptions()->NotRememberForm());
}

// The widget whose placement counts: the MDI child window or the editor's
// own window.
QWidget* PlacedWidget(QWidget* editor) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(editor->parentWidget())) return sub;
    return editor->window();
}

} // namespace

void TFormEdit::SaveForm() {
    if (!RememberForms() || !FDatabase) return;
    QWidget* placed = PlacedWidget(this);
    QSettings settings(PlacementFile(), QSettings::IniFormat);
    settings.beginGroup(StoredPath());
    const bool maximized = placed->isMaximized();
    settings.setValue(QStringLiteral("Maximized"), maximized);
    // While maximized, the stored geometry is left as it was, so the last normal size survives for
    // the day the window is restored.
    if (!maximized) settings.setValue(QStringLiteral("Geometry"), placed->geometry());
    settings.endGroup();
    settings.sync();
}

void TFormEdit::RestoreForm() {
    if (!RememberForms() || !FDatabase) return;
    QSettings settings(PlacementFile(), QSettings::IniFormat);
    settings.beginGroup(StoredPath());
    const QRect stored = settings.value(QStringLiteral("Geometry")).toRect();
    const bool maximized = settings.value(QStringLiteral("Maximized")).toBool();
    settings.endGroup();
    QWidget* placed = PlacedWidget(this);
    // Without a stored geometry the value is an invalid rectangle, and the window keeps the place
    // it has.
    if (stored.isValid()) {
        QRect rect = stored;
        // Inside the visible part of the MDI area (or the screen), so that a
        // window saved on a larger desktop is never out of reach.
        QRect bounds;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(placed); sub && sub->mdiArea())
            bounds = sub->mdiArea()->viewport()->rect();
        else if (placed->screen())
            bounds = placed->screen()->availableGeometry();
        if (bounds.isValid()) {
            // The size is reduced before the position, which keeps the upper limit of clamp() from
            // falling below the lower one. In an area from 0 to 999, a window 1200 wide at 300
            // becomes 1000 wide, and its left edge may only be 0.
            rect.setWidth(std::min(rect.width(), bounds.width()));
            rect.setHeight(std::min(rect.height(), bounds.height()));
            rect.moveLeft(std::clamp(rect.left(), bounds.left(), bounds.right() - rect.width() + 1));
            rect.moveTop(std::clamp(rect.top(), bounds.top(), bounds.bottom() - rect.height() + 1));
        }
        auto* sub = qobject_cast<QMdiSubWindow*>(placed);
        if (sub && sub->isMaximized()) {
            // The area maximized the new child because the active one was:
            // the stored place is where it goes when it is restored, and it
            // stays maximized and drawn whole.
            sub->showNormal();
            sub->setGeometry(rect);
            sub->showMaximized();
        } else {
            placed->setGeometry(rect);
        }
    }
    if (maximized) placed->showMaximized();
}

// Adds the page at the end, or in front of the tab named by before when there is one. Tab and page
// are linked by the caption stored in both, not by index, because an inserted tab stands elsewhere
// than its page in the stack.
void TFormEdit::AddPage(const QString& caption, QWidget* page, const QString& before) {
    if (fPages->indexOf(page) < 0) fPages->addWidget(page);
    int position = fTabBar->count();
    for (int i = 0; i < fTabBar->count(); ++i)
        if (!before.isEmpty() && fTabBar->tabData(i).toString() == before) position = i;
    // The first tab inserted becomes current and would signal that before its data is set, so
    // signals are held back.
    const QSignalBlocker block(fTabBar);
    const int index = fTabBar->insertTab(position, caption);
    fTabBar->setTabData(index, caption);
    page->setProperty("tabName", caption);
}

// Gives the caption as it was at creation; a later change of the visible text does not affect it.
QString TFormEdit::CurrentTabName() const {
    return fTabBar->tabData(fTabBar->currentIndex()).toString();
}

void TFormEdit::SetTabVisible(const QString& name, bool visible) {
    for (int i = 0; i < fTabBar->count(); ++i)
        if (fTabBar->tabData(i).toString() == name) fTabBar->setTabVisible(i, visible);
}

// Accepts the visible text as well as the stored name, so both a translated and an untranslated
// name find the tab. An unknown name changes nothing.
void TFormEdit::SelectTab(const QString& name) {
    for (int i = 0; i < fTabBar->count(); ++i)
        if (fTabBar->tabText(i).compare(name, Qt::CaseInsensitive) == 0 ||
            fTabBar->tabData(i).toString().compare(name, Qt::CaseInsensitive) == 0) {
            fTabBar->setCurrentIndex(i);
            // Called directly because setCurrentIndex() sends no signal when the tab is already
            // current. If it did change, this second pass finds the page in front and does nothing
            // more, except on the DDL page, which is generated again.
            TabSelected(i);
            return;
        }
}

void TFormEdit::SwapToLog() {
    SelectTab(Tr("Log"));
}

void TFormEdit::TabSelected(int index) {
    if (index < 0) return;
    const QString name = fTabBar->tabData(index).toString();
    for (int i = 0; i < fPages->count(); ++i) {
        QWidget* page = fPages->widget(i);
        if (page->property("tabName").toString() == name) {
            const bool changed = fPages->currentWidget() != page;
            fPages->setCurrentWidget(page);
            // The DDL page is renewed even when it is already in front, since the editing page may
            // have changed meanwhile.
            if (changed || page == fDdlPage) PageChanged(page);
            return;
        }
    }
}

void TFormEdit::PageChanged(QWidget* page) {
    // The DDL page always shows the script of the editing page as it is now;
    // without a usable connection there is nothing to generate it for.
    if (page != fDdlPage || !DatabaseUsable()) return;
    try {
        SetDDL(GetDDL());
    } catch (const std::exception& e) {
        // An old script must not stand there as if it were current, so the page is emptied before
        // the error is shown in the log.
        SetDDL(QString());
        LogError(QString(), QString::fromUtf8(e.what()));
    }
}

void TFormEdit::AddLog(const QString& text) {
    fLogFrame->AddLog(text, 0, 0, QString());
}

void TFormEdit::LogError(const QString& statement, const QString& message) {
    fLogFrame->AddLog(statement, 0, 0, message);
    SwapToLog();
}

// Returns false without a log entry when work is already running or the connection is not usable;
// the failures after that are logged and bring the log page forward. Statements run one by one and
// the first error ends the run.
bool TFormEdit::ExecSql(bool refreshSchema) {
    if (fExecuting || !DatabaseUsable()) return false;
    // Held until the function returns, so events handled during a statement can neither start a
    // second run nor close the editor.
    TFlagScope executing(fExecuting);
    TBkSqlite3DB* db = FDatabase.data();
    const QString script = GetDDL();
    int col = -1, row = -1;
    QString hint;
    schema::TStringListRef statements;
    if (!SplitSqlScript(script, col, row, hint, statements)) {
        LogError(script, Tr("SQL script is wrong %1").arg(u'\n' + hint));
        return false;
    }
    // The script brings its own transaction: inside the user's open one its
    // BEGIN would fail, and the rollback after it would throw away the
    // user's uncommitted work.
    if (db->AutoCommit() == 0) {
        LogError(script, Tr("A transaction is open on this database. Commit or roll it back first; "
                            "nothing was executed."));
        return false;
    }
    TRefreshModes modes;
    // A script that splits into no statements passes the loop untouched and counts as success.
    QStringList list = statements ? *statements : QStringList();
    if (KeepsCommentsBeforeSemicolon()) list = WithCommentsBeforeSemicolon(script, list);
    for (const QString& statement : list) {
        if (!FDatabase) return false; // freed while the progress hook ran events
        try {
            double seconds = 0;
            {
                TWaitCursor cursor;
                QElapsedTimer timer;
                timer.start();
                db->SQLite3_ExecSQL(statement);
                seconds = timer.nsecsElapsed() / 1e9;
            }
            fLogFrame->AddLog(statement, seconds, db->RowsAffected(), QString());
            // The stale parts are only collected here and refreshed once after the loop. Two
            // statements that both touch tables thus lead to a single table refresh.
            const TRefreshModes stale = GetRefreshModes(GetStatementKind(statement));
            for (TRefreshMode mode : {rmDb, rmTable, rmView, rmTrigger, rmIndex, rmAttach})
                if (stale.Contains(mode)) modes.Include(mode);
        } catch (const std::exception& e) {
            QString message = QString::fromUtf8(e.what());
            // Roll back only what this script opened; a script without a
            // transaction keeps the engine's own message.
            if (FDatabase && db->Connected() && db->AutoCommit() == 0) {
                try {
                    db->RollBack();
                } catch (const std::exception& rollback) {
                    message += u'\n' + QString::fromUtf8(rollback.what());
                }
            }
            // Statements before the failing one may have taken effect in a script without a
            // transaction, so the nodes they touched are refreshed as well. The failing
            // statement's own modes are not included.
            if (refreshSchema && FDatabase) RefreshDbNodesByModes(modes, db);
            LogError(statement, message);
            return false;
        }
    }
    if (refreshSchema) RefreshDbNodesByModes(modes, db);
    // Reached only when every statement succeeded; after a failure the editor still counts as
    // modified and asks before closing.
    SetModified(false);
    return true;
}

// Runs other work under the same flag as ExecSql(). The work must not call ExecSql() or this
// method itself, as both return false at once while the flag is set.
bool TFormEdit::RunExclusive(const std::function<bool()>& work) {
    if (fExecuting || !DatabaseUsable()) return false;
    TFlagScope executing(fExecuting);
    return work();
}

void TFormEdit::RunUpdate() {
    // The flag and the connection are tested first, so actSaveUpdate() is not asked while work
    // runs or the database is closed.
    fActSave->setEnabled(!fExecuting && DatabaseUsable() && actSaveUpdate());
    UpdateActions();
}

bool TFormEdit::CanClose() {
    // Refused without a question during a run, because the running statement loop still uses this
    // object.
    if (fExecuting) return false;
    if (FModified && !MsgWarningYesNo(Tr("Close without saving changes?"))) return false;
    return true;
}

void TFormEdit::closeEvent(QCloseEvent* event) {
    if (!CanClose()) {
        event->ignore();
        return;
    }
    // The placement is saved only once closing is certain, while the widget still has its window
    // and geometry.
    SaveForm();
    event->accept();
}

// Closes whatever holds the editor: the modal dialog, the MDI child or its own window. The
// accepted flag matters only for the dialog, where accept() skips the question about unsaved
// changes and reject() asks it.
void TFormEdit::CloseEditor(bool accepted) {
    if (fVirtualDialog) {
        if (accepted) {
            fVirtualDialog->accept();
        } else {
            fVirtualDialog->reject();
        }
        return;
    }
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        sub->close();
        return;
    }
    close();
}

void TFormEdit::ShowAsChild() {
    // Set on the editor and, further down, on the MDI child around it, so that closing frees both.
    // A pointer to an editor shown this way is invalid after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    if (QMdiArea* area = ApplicationMdiArea()) {
        QMdiSubWindow* sub = area->addSubWindow(this);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        show();
        return;
    }
    setParent(ApplicationMainWindow(), Qt::Window);
    show();
}

int TFormEdit::ExecVirtual() {
    TVirtualEditDialog dialog(this, ApplicationMainWindow());
    dialog.setWindowTitle(windowTitle());
    // Keeps the dialog's title in step, including the star that marks changes.
    connect(this, &QWidget::windowTitleChanged, &dialog, &QWidget::setWindowTitle);
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    // Noted before addWidget(), which makes the dialog the editor's parent.
    QWidget* oldParent = parentWidget();
    layout->addWidget(this);
    dialog.resize(size());
    // Set only while the modal loop runs. CloseEditor() uses it to end the dialog instead of
    // closing the editor widget.
    fVirtualDialog = &dialog;
    const int result = dialog.exec();
    fVirtualDialog = nullptr;
    layout->removeWidget(this);
    // The editor leaves the dialog before the dialog goes out of scope, since a parent deletes its
    // children. The caller still has the editor and can read its values.
    setParent(oldParent);
    return result;
}

void TFormEdit::OnCloseDB(TASQLite3DB* database) {
    if (!database || database != FDatabase.data()) return;
    // Takes the usual closing path, so a modified editor still asks, and the user can keep it
    // open.
    CloseEditor(false);
}

void TFormEdit::RefreshConfig(TConfigurationChangeType changeType) {
    // Only a change of the whole configuration reloads the three text frames; partial changes are
    // ignored.
    if (changeType != cctAll) return;
    fDdlFrame->RefreshConfig();
    fOldDdlFrame->RefreshConfig();
    fLogFrame->RefreshConfig();
}

void TFormEdit::Retranslate() {
    TranslateComponent(this);
}

TFormEdit* FindObjectEditor(TBkSqlite3DB* database, TObjectEditorKind kind, const QString& objectName,
                            const QString& databaseName) {
    // MDI children are gathered before top-level windows, so an editor in the main window is found
    // first.
    QList<QWidget*> candidates;
    if (QMdiArea* area = ApplicationMdiArea())
        for (QMdiSubWindow* sub : area->subWindowList())
            candidates << sub->widget();
    for (QWidget* widget : QApplication::topLevelWidgets())
        candidates << widget;
    // Editors report their object name in quoted form, so the plain name is quoted before the
    // comparison. Upper and lower case make no difference for either name.
    const QString quoted = QuoteIdentifier(objectName);
    for (QWidget* widget : candidates) {
        auto* editor = qobject_cast<TFormEdit*>(widget);
        // Widgets of other classes and empty MDI children fail the cast. Editors in a modal dialog
        // are passed over, as they are not there to be brought forward for a second request.
        if (!editor || editor->IsVirtual() || editor->Database() != database || editor->EditorKind() != kind)
            continue;
        if (editor->SchemaName().compare(quoted, Qt::CaseInsensitive) != 0) continue;
        if (editor->DatabaseName().compare(databaseName, Qt::CaseInsensitive) != 0) continue;
        return editor;
    }
    return nullptr;
}
