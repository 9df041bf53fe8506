/*
 * Exercises the form helpers and the message boxes against a real main window with an MDI area,
 * which is built and registered before each test and destroyed after it. Small widget classes
 * stand in for application forms: a base, a form derived from it for lookups by base type, and a
 * dialog that closes itself. Modal calls block their caller, so every answer is queued on a zero
 * timer beforehand and runs inside the event loop of the open dialog.
 */
#include "ui/forms.h"
#include "ui/messagebox.h"

#include <QAbstractButton>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class BaseForm : public QWidget {
    Q_OBJECT
public:
    explicit BaseForm(QWidget* parent) : QWidget(parent) {}
};

class DerivedForm : public BaseForm {
    Q_OBJECT
public:
    explicit DerivedForm(QWidget* parent) : BaseForm(parent) {}
};

class ModalDialog : public QDialog {
    Q_OBJECT
public:
    explicit ModalDialog(QWidget* parent) : QDialog(parent) {
        ++alive;
        // The timer fires once the modal loop runs and ends it with 42, a value that differs from
        // the usual Accepted and Rejected. With this as context, the timer is dropped if the
        // dialog dies first.
        QTimer::singleShot(0, this, [this] { done(42); });
    }
    ~ModalDialog() override { --alive; }
    static inline int alive = 0;
};

class TestForms : public QObject {
    Q_OBJECT
private slots:
    void init() {
        main_ = std::make_unique<QMainWindow>();
        area_ = new QMdiArea;
        // The main window takes ownership of the area, so cleanup() need only reset main_.
        main_->setCentralWidget(area_);
        SetApplicationMainWindow(main_.get());
        SetApplicationMdiArea(area_);
        main_->show();
    }
    void cleanup() { main_.reset(); }

    void modalFormIsFreedAndGivesItsResult() {
        QCOMPARE(ShowModalForm<ModalDialog>(), 42);
        // The count falls only in the destructor, so zero proves that the dialog was deleted and
        // not merely hidden.
        QCOMPARE(ModalDialog::alive, 0);
    }

    void activatesAnOpenDerivedFormInsteadOfCreatingOne() {
        DerivedForm* derived = ShowFormModeless<DerivedForm>();
        // A second window opened afterwards takes the activation, so the lookup must bring the
        // derived form back to the front.
        ShowFormModeless<QWidget>();
        QCOMPARE(area_->subWindowList().size(), 2);
        BaseForm* found = ShowOrActivateForm<BaseForm>();
        QCOMPARE(found, static_cast<BaseForm*>(derived));
        QCOMPARE(area_->subWindowList().size(), 2);
        QCOMPARE(area_->activeSubWindow()->widget(), static_cast<QWidget*>(derived));
    }

    void createsAFormWhenNoneIsOpen() {
        QVERIFY(FindForm<BaseForm>() == nullptr);
        BaseForm* form = ShowOrActivateForm<BaseForm>();
        QVERIFY(form);
        QCOMPARE(FindForm<BaseForm>(), form);
        area_->closeAllSubWindows();
        // Closing leaves the deletion as a posted event. No event loop runs here, so it is
        // delivered by hand before the form is looked up again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(FindForm<BaseForm>() == nullptr);
    }

    void messageBoxesHaveTheirCaptionsAndAnswers() {
        TMessageBoxSink sink;
        QStringList captions;
        // Call this before opening the box. The handler clicks the given button in the visible
        // box, or accepts the box if it has no such button.
        auto answer = [&](QMessageBox::StandardButton button) {
            QTimer::singleShot(0, [&captions, button] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                        captions << box->windowTitle();
                        box->button(button) ? box->button(button)->click() : box->accept();
                    }
            });
        };
        answer(QMessageBox::Yes);
        // The default passed is the opposite of the button clicked, here and in the next call, so
        // the result must come from the click.
        QVERIFY(sink.WarningYesNo("Drop table?", daNo));
        answer(QMessageBox::No);
        QVERIFY(!sink.WarningYesNo("Drop table?", daYes));
        answer(QMessageBox::Ok);
        sink.Error("ERROR:x");
        answer(QMessageBox::Ok);
        sink.Information("Ok!");
        QCOMPARE(captions, QStringList({"Warning", "Warning", "Error", "Information"}));
    }

    // Enter takes the default answer, Escape always No: Delete then Enter
    // must not drop anything.
    void enterTakesTheDefaultAnswerAndEscapeNo() {
        TMessageBoxSink sink;
        const struct {
            TDefaultAnswer defaultAnswer;
            Qt::Key key;
            bool expected;
        } cases[] = {
            {daNo, Qt::Key_Return, false},  {daNo, Qt::Key_Enter, false},  {daYes, Qt::Key_Return, true},
            {daYes, Qt::Key_Escape, false}, {daNo, Qt::Key_Escape, false},
        };
        for (const auto& c : cases) {
            QMessageBox::StandardButton preselected = QMessageBox::NoButton;
            // Capturing locals by reference works because WarningYesNo does not return until this
            // handler has closed the box. The preselected button is read before the key press ends
            // the dialog.
            QTimer::singleShot(0, [&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                        preselected = box->standardButton(box->defaultButton());
                        QTest::keyClick(box, c.key);
                    }
            });
            QCOMPARE(sink.WarningYesNo("Drop Database Sample?", c.defaultAnswer), c.expected);
            QCOMPARE(preselected, c.defaultAnswer == daNo ? QMessageBox::No : QMessageBox::Yes);
        }
    }

private:
    std::unique_ptr<QMainWindow> main_;
    QMdiArea* area_ = nullptr;
};

QTEST_MAIN(TestForms)
#include "test_forms.moc"
