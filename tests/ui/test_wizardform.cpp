// The wizard base, offscreen: captions and the route map, the timer that
// enables Next from a page's inputs, and a work page's run with Finish,
// Cancel and the question that takes a cancel back.
#include "ui/wizardform.h"

#include "support/testsupport.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using testsupport::TRecordingSink;

namespace {

// Two pages: settings whose Next waits for a flag, then a work page whose
// work runs a scripted number of steps, pressing Cancel at one of them.
class TTwoPageWizard : public TWizardForm {
public:
    // The rule reads the flag each time it is asked, so a test can change it at any moment. The
    // settings page is added first and is therefore the start page; neither page asks for a Back
    // button.
    explicit TTwoPageWizard(QWidget* parent = nullptr) : TWizardForm(parent) {
        settings = new TWizardPage;
        work = new TWizardPage;
        work->SetWorkPage(true);
        settings->SetCompleteRule([this] { return ready; });
        list = new QComboBox(settings);
        list->addItems({QStringLiteral("UTF8"), QStringLiteral("UTF16"), QStringLiteral("ANSI")});
        (new QVBoxLayout(settings))->addWidget(list);
        settingsId = AddPage(settings, "Backup Settings",
                             {QWizard::NextButton, QWizard::CancelButton, QWizard::HelpButton});
        workId = AddPage(work, "Backup", {QWizard::FinishButton, QWizard::CancelButton, QWizard::HelpButton});
    }

    bool ready = false;
    // Index of the step, 0 to 4, that begins with a click on Cancel; -1 matches no step.
    int cancelAtStep = -1;
    // Chooses between ConfirmCancel, which asks first, and ProcessPending, which stops without a
    // question.
    bool askOnCancel = false;
    // Counts completed steps only; the step at which the run stops is left out.
    int stepsDone = 0;
    bool stoppedByCancel = false;
    TWizardPage* settings;
    TWizardPage* work;
    QComboBox* list;
    int settingsId;
    int workId;

protected:
    // Plays the part of a long job that checks for a cancel after each step. With cancelAtStep 2,
    // steps 0 and 1 are counted, the check in step 2 reports the cancel, and the run ends with
    // stepsDone at 2.
    void Execute(int id) override {
        QCOMPARE(id, workId);
        QVERIFY(Working());
        QVERIFY(!button(QWizard::FinishButton)->isEnabled());
        for (int step = 0; step < 5; ++step) {
            if (step == cancelAtStep) button(QWizard::CancelButton)->click();
            // Waits with the event loop running, so timers and clicks are handled in the middle of
            // the work.
            QTest::qWait(35);
            // True means stop. After a cancel is taken back the result is false and the loop
            // carries on to its fifth step.
            const bool stop = askOnCancel ? ConfirmCancel() : ProcessPending();
            if (stop) {
                stoppedByCancel = true;
                return;
            }
            ++stepsDone;
        }
    }
};

} // namespace

// Every test builds its own wizard, so nothing carries over between them. The wizard is driven
// through its real buttons, while the public fields of TTwoPageWizard script the pages.
class TestWizardForm : public QObject {
    Q_OBJECT
private slots:
    void captionsAndRouteMap();
    void timerEnablesNextFromThePage();
    void listStaysOpenWhileTheTimerRuns_data();
    void listStaysOpenWhileTheTimerRuns();
    void workPageRuns_data();
    void workPageRuns();
};

void TestWizardForm::captionsAndRouteMap() {
    TTwoPageWizard wizard;
    // Showing the wizard starts it on its first page. The isVisible() checks below need it too,
    // since a button in a hidden window never counts as visible.
    wizard.show();
    QCOMPARE(wizard.buttonText(QWizard::BackButton), QStringLiteral("< &Back"));
    QCOMPARE(wizard.buttonText(QWizard::NextButton), QStringLiteral("&Next >"));
    QCOMPARE(wizard.buttonText(QWizard::FinishButton), QStringLiteral("&Finish"));
    QCOMPARE(wizard.buttonText(QWizard::CancelButton), QStringLiteral("Cancel"));
    QCOMPARE(wizard.buttonText(QWizard::HelpButton), QStringLiteral("&Help"));
    QCOMPARE(wizard.buttonText(QWizard::CustomButton1), QStringLiteral("To &Start Page"));
    QCOMPARE(wizard.buttonText(QWizard::CustomButton2), QStringLiteral("To &Last Page"));
    // The waits in the other tests build on this interval: 2000 ms leaves room for about six
    // checks.
    QCOMPARE(wizard.tmrUpdate()->interval(), 300);

    // The route map lists the titles, marks the current page and takes no clicks.
    QListWidget* route = wizard.lstRoute();
    QVERIFY(!route->isEnabled());
    QCOMPARE(route->count(), 2);
    QCOMPARE(route->item(0)->text(), QStringLiteral("Backup Settings"));
    QCOMPARE(route->item(1)->text(), QStringLiteral("Backup"));
    QVERIFY(route->item(0)->font().bold());
    QVERIFY(!route->item(1)->font().bold());

    // The settings page shows exactly its own buttons.
    QVERIFY(wizard.button(QWizard::NextButton)->isVisible());
    QVERIFY(wizard.button(QWizard::CancelButton)->isVisible());
    QVERIFY(wizard.button(QWizard::HelpButton)->isVisible());
    QVERIFY(!wizard.button(QWizard::BackButton)->isVisible());
    QVERIFY(!wizard.button(QWizard::FinishButton)->isVisible());
    QVERIFY(!wizard.button(QWizard::CustomButton1)->isVisible());
}

void TestWizardForm::timerEnablesNextFromThePage() {
    TTwoPageWizard wizard;
    wizard.show();
    QAbstractButton* next = wizard.button(QWizard::NextButton);
    QVERIFY(!next->isEnabled());
    wizard.ready = true;
    // Nothing but the timer tells the wizard that the input changed.
    QTRY_VERIFY_WITH_TIMEOUT(next->isEnabled(), 2000);
    // The recheck has to work in both directions, taking Next away again when the input is no
    // longer complete.
    wizard.ready = false;
    QTRY_VERIFY_WITH_TIMEOUT(!next->isEnabled(), 2000);
}

// A list opened on a page stays open through the wizard's rechecks until
// the person chooses or leaves it.
void TestWizardForm::listStaysOpenWhileTheTimerRuns_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("mouse") << "mouse";
    QTest::newRow("Space") << "space";
    QTest::newRow("Alt+Down") << "alt";
}

// Opens the list in the row's way, lets the timer run, then chooses an entry by keyboard and
// expects the checks to resume.
void TestWizardForm::listStaysOpenWhileTheTimerRuns() {
    QFETCH(QString, how);
    TTwoPageWizard wizard;
    wizard.show();
    // Keyboard focus needs an active window; without one the wait for hasFocus() would time out.
    QApplication::setActiveWindow(&wizard);
    QVERIFY(QTest::qWaitForWindowActive(&wizard));
    QComboBox* list = wizard.list;
    if (how == QLatin1String("mouse")) {
        QTest::mouseClick(list, Qt::LeftButton);
    } else {
        list->setFocus();
        // The key goes to the window and from there to the focused widget, so sending it earlier
        // could reach another control.
        QTRY_VERIFY(list->hasFocus());
        QTest::keyClick(wizard.windowHandle(), how == QLatin1String("space") ? Qt::Key_Space : Qt::Key_Down,
                        how == QLatin1String("space") ? Qt::NoModifier : Qt::AltModifier);
    }
    QTRY_VERIFY(list->view()->isVisible());
    // Four runs of the timer (over a second) pass with the list open; then
    // the page is checked again as before.
    int runs = 0;
    connect(wizard.tmrUpdate(), &QTimer::timeout, &wizard, [&] { ++runs; });
    // Changed while the list is open, so the rechecks have something new to pick up. Next is
    // looked at only after the list has closed.
    wizard.ready = true;
    QTRY_VERIFY_WITH_TIMEOUT(runs >= 4, 10000);
    QVERIFY(list->view()->isVisible());
    // The open list is a popup window of its own, so keys are sent to whichever window has the
    // focus. Down moves from UTF8 to UTF16 and Return picks it.
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Down);
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Return);
    QTRY_VERIFY(!list->view()->isVisible());
    QCOMPARE(list->currentText(), QStringLiteral("UTF16"));
    QTRY_VERIFY_WITH_TIMEOUT(wizard.button(QWizard::NextButton)->isEnabled(), 5000);
}

// The steps column holds the expected stepsDone, and closed tells whether the run should end with
// the wizard dismissed.
void TestWizardForm::workPageRuns_data() {
    QTest::addColumn<int>("cancelAtStep");
    QTest::addColumn<bool>("ask");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<int>("steps");
    QTest::addColumn<bool>("closed");
    QTest::newRow("to the end") << -1 << false << QList<bool>{} << 5 << false;
    QTest::newRow("cancel stops and closes") << 2 << false << QList<bool>{} << 2 << true;
    // The question comes up in step 1 and is answered yes, so only step 0 is counted.
    QTest::newRow("cancel confirmed") << 1 << true << QList<bool>{true} << 1 << true;
    // Same click, answered no: all five steps finish and the wizard stays open.
    QTest::newRow("cancel taken back") << 1 << true << QList<bool>{false} << 5 << false;
}

void TestWizardForm::workPageRuns() {
    QFETCH(int, cancelAtStep);
    QFETCH(bool, ask);
    QFETCH(QList<bool>, answers);
    QFETCH(int, steps);
    QFETCH(bool, closed);
    // Supplies the scripted answers and records the questions. Declared before the wizard, it is
    // also destroyed after it.
    TRecordingSink sink;
    for (bool a : answers)
        sink.Answers.push_back(a);
    TTwoPageWizard wizard;
    wizard.cancelAtStep = cancelAtStep;
    wizard.askOnCancel = ask;
    wizard.ready = true;
    int rejected = 0;
    connect(&wizard, &QDialog::rejected, [&] { ++rejected; });
    wizard.show();
    // Runs the check at once instead of waiting for the timer; a click on a Next that is still
    // disabled would do nothing.
    wizard.UpdateNow();
    wizard.button(QWizard::NextButton)->click();
    QCOMPARE(wizard.currentId(), wizard.workId);
    // WorkDone() has to become true for cancelled runs as well, because every row waits here.
    QTRY_VERIFY_WITH_TIMEOUT(wizard.work->WorkDone(), 5000);
    QCOMPARE(wizard.stepsDone, steps);
    // One question per scripted answer. In the "cancel taken back" row ConfirmCancel is called in
    // all five steps, yet it may ask only once, for the single click.
    QCOMPARE(sink.Warnings.size(), int(answers.size()));
    if (!answers.isEmpty())
        QCOMPARE(sink.Warnings.first(), QStringLiteral("Do you want to cancel the data process?"));
    // A cancelled run must reject the dialog exactly once, and a completed one not at all.
    QCOMPARE(rejected, closed ? 1 : 0);
    QCOMPARE(wizard.isVisible(), !closed);
    if (closed) return;
    // Done: Finish enabled, Cancel disabled, no way back.
    QVERIFY(wizard.button(QWizard::FinishButton)->isEnabled());
    QVERIFY(!wizard.button(QWizard::CancelButton)->isEnabled());
    // Back may be either hidden or disabled; both keep the person on the finished page.
    QVERIFY(!wizard.button(QWizard::BackButton)->isVisible() ||
            !wizard.button(QWizard::BackButton)->isEnabled());
    wizard.button(QWizard::FinishButton)->click();
    QCOMPARE(wizard.result(), int(QDialog::Accepted));
}

// As the test class is declared in this source file, its moc code is included after it.
QTEST_MAIN(TestWizardForm)
#include "test_wizardform.moc"
