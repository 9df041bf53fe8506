// The base of the program's wizards: one modal form with pages, a route map
// on the left that shows where the user is but cannot be clicked, and a timer
// that rechecks every 300 ms whether the current page may go on.
//
// A work page runs its work synchronously on the main thread as soon as it is
// shown. Meanwhile Cancel only raises a flag that the work polls through
// ProcessPending(); once the work has returned, a raised flag closes the
// wizard, else Finish is enabled and Cancel disabled.
#pragma once

#include <QElapsedTimer>
#include <QWizard>
#include <QWizardPage>

#include <functional>

class QListWidget;
class QTimer;

class TWizardPage : public QWizardPage {
    Q_OBJECT
public:
    explicit TWizardPage(QWidget* parent = nullptr);

    // The buttons the page shows, in their order; Cancel and Help by default.
    QList<QWizard::WizardButton> Buttons() const { return fButtons; }
    void SetButtons(const QList<QWizard::WizardButton>& buttons) { fButtons = buttons; }

    // Decides whether Next or Finish is enabled; asked by the wizard's timer.
    void SetCompleteRule(std::function<bool()> rule) { fRule = std::move(rule); }
    // A work page: the wizard runs its work when the page is shown, and the
    // page is complete once that work has returned.
    bool IsWorkPage() const { return fWorkPage; }
    void SetWorkPage(bool value) { fWorkPage = value; }
    bool WorkDone() const { return fWorkDone; }

    bool isComplete() const override;
    // Tells the wizard to ask isComplete() again.
    void Recheck() { emit completeChanged(); }

private:
    friend class TWizardForm;
    QList<QWizard::WizardButton> fButtons;
    std::function<bool()> fRule;
    bool fWorkPage = false;
    bool fWorkDone = false;
};

class TWizardForm : public QWizard {
    Q_OBJECT
public:
    explicit TWizardForm(QWidget* parent = nullptr);

    // Adds a page with its title (English, translated here) and its buttons.
    int AddPage(TWizardPage* page, const char* title, const QList<QWizard::WizardButton>& buttons);
    TWizardPage* Page(int id) const;
    TWizardPage* CurrentPage() const;

    // The help topic that Help opens.
    int HelpContext() const { return fHelpContext; }
    void SetHelpContext(int value) { fHelpContext = value; }

    // Cancel was pressed (or the window closed) and not taken back.
    bool Cancelled() const { return fCancel; }
    void SetCancelled(bool value) { fCancel = value; }
    // Stops the running work without the cancel question: the user has
    // decided already (for example by answering No to going on after an
    // error).
    void StopWork() {
        fCancel = true;
        fStopDecided = true;
    }
    // The work of a work page is running.
    bool Working() const { return fWorking; }

    // Keeps the window alive during the work: processes pending events when
    // 30 ms have passed since it last did. Returns Cancelled().
    bool ProcessPending();
    // Asked from the work's progress: when Cancel was pressed, asks "Do you
    // want to cancel the data process?"; Yes answers true (stop), No takes
    // the cancel back. After StopWork it answers true without asking.
    bool ConfirmCancel();

    QListWidget* lstRoute() const { return fRoute; }
    QTimer* tmrUpdate() const { return fTimer; }

    // Runs one timer step at once (as the 300 ms timer does).
    void UpdateNow();

    void reject() override;

signals:
    // The work of a work page has returned.
    void workFinished(int id);

protected:
    // The work of a work page; exceptions are reported with MsgError.
    virtual void Execute(int id) { Q_UNUSED(id); }
    // Run by the timer before the current page is rechecked.
    virtual void UpdateState() {}

    void closeEvent(QCloseEvent* event) override;

private:
    void PageChanged(int id);
    void RunWork(int id);
    void ShowHelp();
    void GoToStart();
    void GoToLast();

    QListWidget* fRoute = nullptr;
    QTimer* fTimer = nullptr;
    QElapsedTimer fPumped;
    int fHelpContext = 0;
    bool fCancel = false;
    bool fStopDecided = false;
    bool fWorking = false;
};
