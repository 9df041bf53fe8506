/*
 * Drives a wizard whose pages can carry long work of their own. A page change updates the route
 * map and the button row, and for a work page still to be done queues RunWork() through the event
 * loop. Execute() then blocks the main thread and keeps the window alive by calling
 * ProcessPending(), so timer steps, cancel clicks and close requests arrive in the middle of it.
 * These handlers share fWorking and fCancel: while fWorking is set they may raise the flag but
 * must not close the window, which RunWork() does after Execute() has returned.
 */
#include "wizardform.h"

#include "helppages.h"
#include "lib/configuration.h"
#include "lib/exception.h"
#include "lib/messages.h"
#include "translate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QTimer>
#include <QUrl>

#include <exception>

namespace {

// Events are processed at most this often while work runs.
constexpr qint64 PumpIntervalMs = 30;

} // namespace

// ---- TWizardPage ------------------------------------------------------------

TWizardPage::TWizardPage(QWidget* parent) : QWizardPage(parent) {
    fButtons = {QWizard::CancelButton, QWizard::HelpButton};
}

// A work page ignores its rule, so it stays incomplete until RunWork() sets fWorkDone. An ordinary
// page without a rule is complete at once.
bool TWizardPage::isComplete() const {
    if (fWorkPage) return fWorkDone;
    return fRule ? fRule() : true;
}

// ---- TWizardForm ------------------------------------------------------------

TWizardForm::TWizardForm(QWidget* parent) : QWizard(parent) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWizardStyle(QWizard::ClassicStyle);
    setOptions(QWizard::HaveHelpButton | QWizard::HaveCustomButton1 | QWizard::HaveCustomButton2 |
               QWizard::HaveFinishButtonOnEarlyPages | QWizard::NoBackButtonOnStartPage |
               QWizard::NoDefaultButton);

    // The route map: the pages' titles, the current one in bold. It follows
    // the wizard and takes no clicks.
    fRoute = new QListWidget(this);
    fRoute->setObjectName(QStringLiteral("lstRoute"));
    fRoute->setEnabled(false);
    fRoute->setFocusPolicy(Qt::NoFocus);
    fRoute->setSelectionMode(QAbstractItemView::NoSelection);
    fRoute->setFixedWidth(150);
    fRoute->setFrameShape(QFrame::NoFrame);
    // Disabled, yet as readable as the pages.
    QPalette palette = fRoute->palette();
    // Qt paints a disabled list with the Disabled colour group, so the Active colours are copied
    // into it.
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::Base})
        palette.setColor(QPalette::Disabled, role, palette.color(QPalette::Active, role));
    fRoute->setPalette(palette);
    setSideWidget(fRoute);

    setButtonText(QWizard::CustomButton1, Tr("To &Start Page"));
    setButtonText(QWizard::CustomButton2, Tr("To &Last Page"));
    setButtonText(QWizard::BackButton, Tr("< &Back"));
    setButtonText(QWizard::NextButton, Tr("&Next >"));
    setButtonText(QWizard::FinishButton, Tr("&Finish"));
    setButtonText(QWizard::CancelButton, Tr("Cancel"));
    setButtonText(QWizard::HelpButton, Tr("&Help"));
    button(QWizard::CustomButton1)->setObjectName(QStringLiteral("btnStart"));
    button(QWizard::CustomButton2)->setObjectName(QStringLiteral("btnLast"));
    button(QWizard::BackButton)->setObjectName(QStringLiteral("btnBack"));
    button(QWizard::NextButton)->setObjectName(QStringLiteral("btnNext"));
    button(QWizard::FinishButton)->setObjectName(QStringLiteral("btnFinish"));
    button(QWizard::CancelButton)->setObjectName(QStringLiteral("btnCancel"));
    button(QWizard::HelpButton)->setObjectName(QStringLiteral("btnHelp"));

    fTimer = new QTimer(this);
    fTimer->setObjectName(QStringLiteral("tmrUpdate"));
    fTimer->setInterval(300);
    connect(fTimer, &QTimer::timeout, this, &TWizardForm::UpdateNow);
    fTimer->start();

    connect(this, &QWizard::currentIdChanged, this, &TWizardForm::PageChanged);
    connect(this, &QWizard::helpRequested, this, &TWizardForm::ShowHelp);
    connect(this, &QWizard::customButtonClicked, this, [this](int which) {
        if (which == QWizard::CustomButton1) GoToStart();
        if (which == QWizard::CustomButton2) GoToLast();
    });
}

int TWizardForm::AddPage(TWizardPage* page, const char* title, const QList<QWizard::WizardButton>& buttons) {
    page->setTitle(Tr(title));
    page->SetButtons(buttons);
    const int id = addPage(page);
    auto* item = new QListWidgetItem(page->title(), fRoute);
    // The route entry carries the page id, so PageChanged() can match by id and does not depend on
    // the row.
    item->setData(Qt::UserRole, id);
    return id;
}

TWizardPage* TWizardForm::Page(int id) const {
    return qobject_cast<TWizardPage*>(page(id));
}

TWizardPage* TWizardForm::CurrentPage() const {
    return qobject_cast<TWizardPage*>(currentPage());
}

// Runs on each change of page. An id without a TWizardPage, such as the -1 Qt sends when no page
// is current, just clears the bold entries and leaves the buttons alone.
void TWizardForm::PageChanged(int id) {
    for (int i = 0; i < fRoute->count(); ++i) {
        QListWidgetItem* item = fRoute->item(i);
        QFont font = item->font();
        font.setBold(item->data(Qt::UserRole).toInt() == id);
        item->setFont(font);
    }
    TWizardPage* page = Page(id);
    if (!page) return;
    QList<QWizard::WizardButton> layout{QWizard::Stretch};
    layout += page->Buttons();
    setButtonLayout(layout);
    // A page whose work is done is not run again when it is shown once more.
    if (page->IsWorkPage() && !page->fWorkDone) {
        // Back is never offered once the work has begun.
        button(QWizard::BackButton)->setEnabled(false);
        // Run once the page has been painted.
        QTimer::singleShot(0, this, [this, id] { RunWork(id); });
    }
}

void TWizardForm::RunWork(int id) {
    TWizardPage* page = Page(id);
    // The call was queued, so things may have changed since: the user may have left the page, or
    // other work may be running. Work skipped because the page was left is queued again on the
    // next visit, as fWorkDone is still false.
    if (!page || currentId() != id || fWorking) return;
    fCancel = false;
    fStopDecided = false;
    fWorking = true;
    fPumped.start();
    // A reported exception ends the run like a normal return: after the message the page counts as
    // done, unless a cancel was raised.
    try {
        Execute(id);
    } catch (const Exception& e) {
        MsgError(e.Message());
    } catch (const std::exception& e) {
        MsgError(QString::fromLocal8Bit(e.what()));
    }
    fWorking = false;
    page->fWorkDone = true;
    // Copied before the signal goes out, so a slot that calls SetCancelled() cannot change how
    // this run ends.
    const bool cancelled = fCancel;
    emit workFinished(id);
    if (cancelled) {
        QWizard::reject();
        return;
    }
    page->Recheck();
    button(QWizard::CancelButton)->setEnabled(false);
    button(QWizard::BackButton)->setEnabled(false);
}

// With calls at 10, 29 and 31 ms after the last pump, only the third processes events. The clock
// restarts after the events are handled, so their own duration does not count. The flag is read
// last and thus includes a cancel handled in this very call.
bool TWizardForm::ProcessPending() {
    if (!fPumped.isValid() || fPumped.elapsed() >= PumpIntervalMs) {
        QApplication::processEvents();
        fPumped.start();
    }
    return fCancel;
}

// Yes leaves fCancel raised, which makes RunWork() close the wizard later. The answer itself is
// not stored, so the work has to stop at the first true; a further call would ask again.
bool TWizardForm::ConfirmCancel() {
    if (!fCancel) return false;
    if (fStopDecided) return true;
    if (MsgWarningYesNo(Tr("Do you want to cancel the data process?"))) return true;
    fCancel = false;
    return false;
}

void TWizardForm::UpdateNow() {
    // Checking the page again lays out the wizard's buttons anew, which
    // closes an open list or menu: while one is open the person is choosing,
    // and the check waits until it has closed.
    if (QApplication::activePopupWidget()) return;
    // UpdateState() comes first so that the page's rule judges the fresh state.
    UpdateState();
    if (TWizardPage* page = CurrentPage()) page->Recheck();
}

void TWizardForm::reject() {
    if (fWorking) {
        // The work sees the flag and returns; the wizard closes then.
        fCancel = true;
        return;
    }
    QWizard::reject();
}

// The window must outlive Execute(), which is still on the call stack below this event, so the
// close is refused and turned into a cancel.
void TWizardForm::closeEvent(QCloseEvent* event) {
    if (fWorking) {
        fCancel = true;
        event->ignore();
        return;
    }
    QWizard::closeEvent(event);
}

void TWizardForm::ShowHelp() {
    // Caught here because an exception must not pass through Qt's signal delivery.
    try {
        ShowHelpTopic(fHelpContext);
    } catch (const Exception& e) {
        MsgError(e.Message());
    }
}

// Goes back page by page. If back() does not move, the comparison with the former id ends the
// loop, which would otherwise spin forever.
void TWizardForm::GoToStart() {
    while (currentId() != startId() && !fWorking) {
        const int before = currentId();
        back();
        if (currentId() == before) break;
    }
}

// Stops at the first incomplete page, at the last one, or where next() is refused. A work page
// halts it too: its work is only queued at that point, so fWorking is still false, but
// isComplete() answers false until the work is done.
void TWizardForm::GoToLast() {
    while (!fWorking && nextId() != -1 && currentPage() && currentPage()->isComplete()) {
        const int before = currentId();
        next();
        if (currentId() == before) break;
    }
}
