// The export wizard offscreen on rows held in memory: when Next is enabled,
// moving columns there and back, the file type choosing the writer, an empty
// grid, Cancel during the export, an error that asks whether to go on, and
// pictures of the pages.
#include "dba/exportform.h"

#include "support/testsupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include <sqlcipher/sqlite3.h>

#include <functional>
#include <memory>

namespace {

class TMemoryRows : public IExportDataSet {
public:
    bool Active() const override { return true; }
    int FieldCount() const override { return static_cast<int>(Names.size()); }
    QString FieldName(int index) const override { return Names.at(index); }
    int RecordCount() const override { return Count; }
    TValue Value(int row, int field) const override {
        if (OnRead) OnRead(row, field);
        return TValue(QVariant::fromValue<qint64>(row * 10 + field), SQLITE_INTEGER);
    }
    bool FieldVisible(int index) const override { return index != Hidden; }

    QStringList Names{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
    int Count = 3;
    int Hidden = -1;
    std::function<void(int row, int field)> OnRead;
};

QStringList Items(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs the command as a click does once the timer has enabled it.
void Trigger(TFormExport& form, const char* action) {
    form.UpdateNow();
    form.Action(action)->trigger();
}

// Moves the source list's items at the rows given, one after the other.
void PickColumns(TFormExport& form, std::initializer_list<int> rows) {
    for (int row : rows) {
        form.lstSrc()->item(row)->setSelected(true);
        Trigger(form, "actRight");
    }
}

} // namespace

class TestExportForm : public QObject {
    Q_OBJECT
private slots:
    void init() {
        fConfig = std::make_unique<testsupport::TConfigFolder>();
        fSink = std::make_unique<testsupport::TRecordingSink>();
        fOpened.clear();
        TFormExport::DocumentOpener() = [this](const QString& file) {
            fOpened << file;
            return true;
        };
    }
    void cleanup() {
        fSink.reset();
        fConfig.reset();
    }

    void nextNeedsColumnsAndAFile() {
        TMemoryRows rows;
        rows.Hidden = 1;
        TFormExport form(&rows, TExportFont(), QStringLiteral("t"));
        form.show();
        QCOMPARE(Items(form.lstSrc()), (QStringList{"a", "c", "d"}));
        QCOMPARE(form.cbbEncoding()->currentText(), QStringLiteral("ANSI"));
        auto next = [&] {
            form.UpdateNow();
            return form.button(QWizard::NextButton)->isEnabled();
        };
        QVERIFY(!next());
        form.edtFile()->setText(QStringLiteral("  "));
        form.lstSrc()->item(0)->setSelected(true);
        form.UpdateNow();
        QVERIFY(form.Action("actRight")->isEnabled());
        QVERIFY(!form.Action("actLeft")->isEnabled());
        Trigger(form, "actRight");
        QVERIFY(!next());
        form.edtFile()->setText(QStringLiteral("out.csv"));
        QVERIFY(next());
        // A file name without any selected column is not enough either.
        Trigger(form, "actAllLeft");
        QVERIFY(!next());
        form.lstSrc()->item(0)->setSelected(true);
        Trigger(form, "actRight");
        QVERIFY(next());
        QVERIFY(form.chkCsvColName()->isEnabled());
        form.SetFilterIndex(2);
        form.UpdateNow();
        QVERIFY(!form.chkCsvColName()->isEnabled());
    }

    void allRightAndBackKeepsTheOrderOfMoving() {
        TMemoryRows rows;
        TFormExport form(&rows, TExportFont(), QStringLiteral("t"));
        form.show();
        form.lstSrc()->item(2)->setSelected(true);
        Trigger(form, "actRight");
        Trigger(form, "actAllRight");
        QCOMPARE(Items(form.lstDes()), (QStringList{"c", "a", "b", "d"}));
        QCOMPARE(form.lstSrc()->count(), 0);
        form.UpdateNow();
        QVERIFY(!form.Action("actAllRight")->isEnabled());
        Trigger(form, "actAllLeft");
        QCOMPARE(Items(form.lstSrc()), (QStringList{"c", "a", "b", "d"}));
        QCOMPARE(form.lstDes()->count(), 0);
    }

    void fileTypeChoosesTheWriter_data() {
        QTest::addColumn<int>("filterIndex");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QByteArray>("start");
        QTest::newRow("csv") << 1 << "UTF8"
                             << QByteArray("\xEF\xBB\xBF"
                                           "c,a\r\n2,0\r\n");
        QTest::newRow("xlsx") << 2 << "ANSI" << QByteArray("PK");
        QTest::newRow("docx") << 3 << "ANSI" << QByteArray("PK");
        QTest::newRow("html") << 4 << "ANSI" << QByteArray("<html><head><title>Grid to HTML Export</title>");
        QTest::newRow("xml as .txt") << 5 << "UTF16BE" << QByteArray("\xFE\xFF\0<\0?\0x\0m\0l", 12);
        QTest::newRow("sql") << 6 << "ANSI"
                             << QByteArray("Insert  Into [my table] ([c],[a]) Values(2,0);\r\n");
    }
    void fileTypeChoosesTheWriter() {
        QFETCH(int, filterIndex);
        QFETCH(QString, encoding);
        QFETCH(QByteArray, start);
        TMemoryRows rows;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.txt"));
        TFormExport form(&rows, TExportFont(), QStringLiteral("my table"));
        form.show();
        PickColumns(form, {2, 0});
        form.edtFile()->setText(path);
        form.SetFilterIndex(filterIndex);
        form.cbbEncoding()->setCurrentText(encoding);
        form.UpdateNow();
        form.button(QWizard::NextButton)->click();
        QCOMPARE(form.currentId(), form.FormatPage());
        form.button(QWizard::NextButton)->click();
        QVERIFY(QTest::qWaitFor([&] { return form.Page(form.ExportPage())->WorkDone(); }, 20000));
        QVERIFY2(fSink->Said.isEmpty(), qPrintable(fSink->Said.join('\n')));
        QVERIFY2(ReadAll(path).startsWith(start), ReadAll(path).left(60).toHex().constData());
        QCOMPARE(form.lblCurr()->text(), QStringLiteral("3/3"));
        QVERIFY(form.jcbOpenFile()->isVisible());
        QCOMPARE(form.jcbOpenFile()->text(), QStringLiteral("Open File %1").arg(path));
        QVERIFY(form.button(QWizard::FinishButton)->isEnabled());
        form.button(QWizard::FinishButton)->click();
        QCOMPARE(fOpened, QStringList{path});
    }

    void emptyGridFinishesAtOnce() {
        TMemoryRows rows;
        rows.Count = 0;
        QTemporaryDir dir;
        TFormExport form(&rows, TExportFont(), QStringLiteral("t"));
        form.show();
        Trigger(form, "actAllRight");
        form.edtFile()->setText(dir.filePath(QStringLiteral("e.csv")));
        form.UpdateNow();
        form.button(QWizard::NextButton)->click();
        form.button(QWizard::NextButton)->click();
        QVERIFY(QTest::qWaitFor([&] { return form.Page(form.ExportPage())->WorkDone(); }, 20000));
        QCOMPARE(form.lblCurr()->text(), QStringLiteral("0/0"));
        QVERIFY(form.button(QWizard::FinishButton)->isEnabled());
        QVERIFY(form.jcbOpenFile()->isVisible());
        QCOMPARE(ReadAll(dir.filePath(QStringLiteral("e.csv"))), QByteArray("a,b,c,d\r\n"));
        form.jcbOpenFile()->setChecked(false);
        form.button(QWizard::FinishButton)->click();
        QVERIFY(fOpened.isEmpty());
    }

    void cancelLeavesAnOldFileUnchanged() {
        TMemoryRows rows;
        rows.Count = 5000;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.csv"));
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old rows");
        }
        // The user confirms that the export is to stop.
        fSink->Answers = {true};
        TFormExport form(&rows, TExportFont(), QStringLiteral("t"));
        rows.OnRead = [&](int row, int) {
            if (row == 100 && !form.Cancelled()) form.reject();
        };
        form.show();
        Trigger(form, "actAllRight");
        form.edtFile()->setText(path);
        form.UpdateNow();
        form.button(QWizard::NextButton)->click();
        form.button(QWizard::NextButton)->click();
        QVERIFY(QTest::qWaitFor([&] { return !form.isVisible(); }, 20000));
        QCOMPARE(ReadAll(path), QByteArray("old rows"));
        QVERIFY(fSink->Errors.isEmpty());
    }

    // Cancel pressed during the export asks first, No preselected: No lets
    // the export run to its end, Yes stops it and closes the wizard.
    void cancelDuringTheExportAsksBeforeStopping() {
        for (bool stop : {false, true}) {
            fSink->Clear();
            fSink->Answers = {stop};
            TMemoryRows rows;
            rows.Count = 3000;
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("rows.csv"));
            TFormExport form(&rows, TExportFont(), QStringLiteral("t"));
            rows.OnRead = [&](int row, int field) {
                if (row == 100 && field == 0 && !form.Cancelled())
                    QTest::mouseClick(form.button(QWizard::CancelButton), Qt::LeftButton);
            };
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            Trigger(form, "actAllRight");
            form.edtFile()->setText(path);
            form.UpdateNow();
            QTest::mouseClick(form.button(QWizard::NextButton), Qt::LeftButton);
            QTest::mouseClick(form.button(QWizard::NextButton), Qt::LeftButton);
            QVERIFY(QTest::qWaitFor(
                [&] { return !form.isVisible() || form.lblCurr()->text() == "3000/3000"; }, 20000));
            QCOMPARE(fSink->Warnings, QStringList{QStringLiteral("Do you want to cancel the data process?")});
            QCOMPARE(fSink->Defaults.size(), size_t(1));
            QCOMPARE(fSink->Defaults.front(), daNo);
            if (stop) {
                QVERIFY(QTest::qWaitFor([&] { return !form.isVisible(); }, 20000));
                QVERIFY(!QFile::exists(path) || ReadAll(path).count('\n') < 3001);
            } else {
                QVERIFY(form.isVisible());
                QVERIFY(form.button(QWizard::FinishButton)->isEnabled());
                QCOMPARE(ReadAll(path).count('\n'), 3001);
            }
        }
    }

    void errorAsksWhetherToGoOn() {
        TMemoryRows rows;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("e.csv"));
        rows.OnRead = [](int row, int field) {
            if (field == 1 && row < 2) throw Exception(QStringLiteral("bad value"));
        };
        for (bool goOn : {true, false}) {
            fSink->Clear();
            fSink->Answers = {goOn, goOn};
            TFormExport form(&rows, TExportFont(), QStringLiteral("t"));
            form.show();
            Trigger(form, "actAllRight");
            form.edtFile()->setText(path);
            form.UpdateNow();
            form.button(QWizard::NextButton)->click();
            form.button(QWizard::NextButton)->click();
            QVERIFY(QTest::qWaitFor(
                [&] { return form.Page(form.ExportPage())->WorkDone() || !form.isVisible(); }, 20000));
            QCOMPARE(fSink->Warnings.value(0),
                     QStringLiteral("ERROR:bad value\r\nDo you want to continue data exporting?"));
            // Yes asks again at the next error; No stops the export and closes.
            QCOMPARE(fSink->Warnings.size(), goOn ? 2 : 1);
            QCOMPARE(form.isVisible(), goOn);
            // A failed value saves nothing.
            QVERIFY(!QFile::exists(path));
            QVERIFY(!form.jcbOpenFile()->isVisible());
        }
    }

    void csvToTheClipboard() {
        TMemoryRows rows;
        rows.Count = 2;
        TFormExport form(&rows, TExportFont(), QStringLiteral("t"));
        form.jexpCsv.SetDestination(edClipboard);
        form.jexpCsv.SetDataSet(&rows);
        QVERIFY(form.jexpCsv.ExportGrid());
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("a,b,c,d\r\n0,1,2,3\r\n10,11,12,13\r\n"));
    }

    void screenshots() {
        const QString folder = qEnvironmentVariable("CORVALE_SCREENSHOTS");
        if (folder.isEmpty()) QSKIP("CORVALE_SCREENSHOTS names no folder");
        TMemoryRows rows;
        rows.Names = {QStringLiteral("TrackId"), QStringLiteral("Name"), QStringLiteral("Composer"),
                      QStringLiteral("Milliseconds")};
        rows.Count = 3503;
        QTemporaryDir dir;
        TFormExport form(&rows, TExportFont(), QStringLiteral("Track"));
        form.show();
        PickColumns(form, {1, 0});
        form.edtFile()->setText(dir.filePath(QStringLiteral("track.csv")));
        form.UpdateNow();
        QTest::qWait(50);
        form.grab().save(folder + QStringLiteral("/export-settings.png"));
        form.button(QWizard::NextButton)->click();
        QTest::qWait(50);
        form.grab().save(folder + QStringLiteral("/export-formats.png"));
        form.button(QWizard::NextButton)->click();
        QVERIFY(QTest::qWaitFor([&] { return form.Page(form.ExportPage())->WorkDone(); }, 20000));
        QTest::qWait(50);
        form.grab().save(folder + QStringLiteral("/export-done.png"));
    }

private:
    std::unique_ptr<testsupport::TConfigFolder> fConfig;
    std::unique_ptr<testsupport::TRecordingSink> fSink;
    QStringList fOpened;
};

QTEST_MAIN(TestExportForm)
#include "test_exportform.moc"
